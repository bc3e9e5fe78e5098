// The descriptions of common terminals that the program carries, for a
// machine whose terminfo database lacks them or that has none. They are
// made when the program is built, from the build machine's terminfo entries.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "hosts/terminal/terminal_capabilities.h"

namespace foliant::terminal {

// One built-in description, by the places of the capabilities in the lists
// of terminal_capabilities.h, so that it holds no name and no pointer but
// its own: each string as where its value starts in BuiltInValues(), plus
// one (0 where the description lacks it); the flags as bits; the numbers,
// -1 where it lacks them.
struct BuiltInTerminal {
  const char* name;
  std::array<uint16_t, kStringCapabilities.size()> strings;
  uint8_t flags;
  std::array<int32_t, kNumberCapabilities.size()> numbers;
};
static_assert(kFlagCapabilities.size() <= 8);

// Every built-in description (generated at build time).
std::span<const BuiltInTerminal> BuiltInTerminals();

// The values of the built-in descriptions' strings, each ended by a zero
// byte, each value once (generated at build time).
std::span<const char> BuiltInValues();

// A built-in description by its terminal type; none when there is none.
std::optional<TerminalCapabilities> BuiltInCapabilities(std::string_view name);

// The built-in description that terminals reporting the type follow, when
// the type is not built in itself: xterm-256color for the current
// xterm-compatible emulators (xterm-kitty, foot, xterm-ghostty, wezterm, any
// xterm-*), whose entries a machine reached over ssh often lacks.
std::optional<std::string_view> BuiltInStandIn(std::string_view name);

}  // namespace foliant::terminal
