/*
 * Finds a terminal description by exact name in the built-in table and copies its strings, flags
 * and numbers into a TerminalCapabilities. BuiltInStandIn yields only a name, which still has to
 * be looked up with BuiltInCapabilities.
 */
#include "hosts/terminal/built_in_terminals.h"

#include <algorithm>

namespace foliant::terminal {

std::optional<TerminalCapabilities> BuiltInCapabilities(std::string_view name) {
  const std::span<const BuiltInTerminal> terminals = BuiltInTerminals();
  const auto found = std::find_if(terminals.begin(), terminals.end(),
                                  [name](const BuiltInTerminal& t) { return name == t.name; });
  if (found == terminals.end()) {
    return std::nullopt;
  }
  TerminalCapabilities capabilities;
  for (const BuiltInString& string : found->strings) {
    capabilities.strings.emplace(string.name, string.value);
  }
  for (const char* flag : found->flags) {
    capabilities.flags.emplace(flag);
  }
  for (const BuiltInNumber& number : found->numbers) {
    capabilities.numbers.emplace(number.name, number.value);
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
  // Something must follow the prefix: "xterm-kitty" passes, while "xterm-" and plain "xterm" do
  // not.
  if (name.size() > kXtermFamily.size() && name.substr(0, kXtermFamily.size()) == kXtermFamily) {
    return "xterm-256color";
  }
  return std::nullopt;
}

}  // namespace foliant::terminal
