// The key script of the headless machine: keys in groups, held back by waits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine_types.h"

namespace foliant::headless {

// Keys typed ahead together, arriving `wait_ticks` after the buffer was last
// emptied. A group without keys is a trailing wait.
struct KeyGroup {
  uint32_t wait_ticks = 0;
  std::vector<platform::Key> keys;
};

struct KeyScript {
  std::vector<KeyGroup> groups;
};

// Parses a script; on failure returns false and says why in `error`.
bool ParseKeyScript(std::string_view text, KeyScript& script, std::string& error);

}  // namespace foliant::headless
