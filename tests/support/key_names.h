// A PC key as the key tests print it: its character and scan code in hex
// ("1B/01"), or "(none)" where no key comes.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "platform/machine_types.h"

namespace foliant::testing {

inline std::string KeyName(platform::Key key) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X/%02X", key.character, key.scan);
  return text;
}

inline std::string KeyName(std::optional<platform::Key> key) {
  return key ? KeyName(*key) : "(none)";
}

}  // namespace foliant::testing
