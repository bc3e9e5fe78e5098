// The descriptions of common terminals that the program carries, for a
// machine whose terminfo database lacks them or that has none. They are
// made when the program is built, from the build machine's terminfo entries.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "hosts/terminal/terminal_capabilities.h"

namespace foliant::terminal {

struct BuiltInString {
  const char* name;
  const char* value;
};

struct BuiltInNumber {
  const char* name;
  int value;
};

struct BuiltInTerminal {
  const char* name;
  std::span<const BuiltInString> strings;
  std::span<const char* const> flags;
  std::span<const BuiltInNumber> numbers;
};

// Every built-in description (generated at build time).
std::span<const BuiltInTerminal> BuiltInTerminals();

// A built-in description by its terminal type; none when there is none.
std::optional<TerminalCapabilities> BuiltInCapabilities(std::string_view name);

// The built-in description that terminals reporting the type follow, when
// the type is not built in itself: xterm-256color for the current
// xterm-compatible emulators (xterm-kitty, foot, xterm-ghostty, wezterm, any
// xterm-*), whose entries a machine reached over ssh often lacks.
std::optional<std::string_view> BuiltInStandIn(std::string_view name);

}  // namespace foliant::terminal
