// Writes the machine's screen as text, JSON, ANSI colour text or an HTML page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace foliant::headless {

enum class DumpFormat { kText, kJson, kAnsi, kHtml };

std::optional<DumpFormat> DumpFormatNamed(std::string_view name);

struct DumpStatus {
  bool ended = false;
  std::optional<int> exit_code;
};

std::string DumpScreen(const platform::Machine& machine, DumpFormat format, DumpStatus status);

}  // namespace foliant::headless
