// The one-line prompts on the status row.
#pragma once

#include <string_view>

#include "platform/machine.h"

namespace foliant::prompts {

inline constexpr int kPromptRow = 24;

// Writes a prompt over the status row by teletype, so the cells keep the
// status bar's attribute: a CR, the text and spaces to 79 characters in all.
// Column 79 is left alone, so the row never wraps or scrolls the screen.
void WriteStatusPrompt(platform::Machine& machine, std::string_view text);

}  // namespace foliant::prompts
