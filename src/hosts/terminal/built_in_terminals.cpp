/*
 * Finds a terminal type by exact name in the built-in table and unpacks its offsets, flag bits and
 * numbers into named capabilities; a separate lookup only names a substitute type, which the
 * caller must look up itself.
 */
#include "hosts/terminal/built_in_terminals.h"

#include <algorithm>
#include <cstring>

namespace foliant::terminal {

std::optional<TerminalCapabilities> BuiltInCapabilities(std::string_view name) {
  const std::span<const BuiltInTerminal> terminals = BuiltInTerminals();
  const auto found = std::find_if(terminals.begin(), terminals.end(),
                                  [name](const BuiltInTerminal& t) { return name == t.name; });
  if (found == terminals.end()) {
    return std::nullopt;
  }
  const std::span<const char> values = BuiltInValues();
  TerminalCapabilities capabilities;
  for (std::size_t i = 0; i < kStringCapabilities.size(); ++i) {
    // A place of 1 means offset 0, hence the minus one below; a place past the end is skipped like
    // a missing one.
    if (const std::size_t at = found->strings[i]; at != 0 && at <= values.size()) {
      const std::span<const char> rest = values.subspan(at - 1);
      capabilities.strings.emplace(kStringCapabilities[i],
                                   std::string(rest.data(), strnlen(rest.data(), rest.size())));
    }
  }
  for (std::size_t i = 0; i < kFlagCapabilities.size(); ++i) {
    // Flags of 5 give the names at 0 and 2.
    if ((found->flags >> i & 1) != 0) {
      capabilities.flags.emplace(kFlagCapabilities[i]);
    }
  }
  for (std::size_t i = 0; i < kNumberCapabilities.size(); ++i) {
    // Zero is a value and is kept.
    if (found->numbers[i] >= 0) {
      capabilities.numbers.emplace(kNumberCapabilities[i], found->numbers[i]);
    }
  }
  return capabilities;
}

std::optional<std::string_view> BuiltInStandIn(std::string_view name) {
  constexpr std::string_view kXtermFamily = "xterm-";
  for (std::string_view emulator : {"foot", "foot-direct", "wezterm", "alacritty", "ghostty"}) {
    if (name == emulator) {
      return "xterm-256color";
    }
  }
  // Something must follow the prefix, so a bare "xterm-" gets none, while xterm-256color gets its
  // own name back.
  if (name.size() > kXtermFamily.size() && name.substr(0, kXtermFamily.size()) == kXtermFamily) {
    return "xterm-256color";
  }
  return std::nullopt;
}

}  // namespace foliant::terminal
