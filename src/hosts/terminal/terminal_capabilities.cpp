#include "hosts/terminal/terminal_capabilities.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>

// term.h defines a macro for every capability name, so it comes last and
// nothing here is named after a capability.
#include <curses.h>
#include <term.h>

namespace foliant::terminal {

namespace {

template <std::size_t kCount>
bool Listed(const std::array<const char*, kCount>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [name](const char* listed) { return name == listed; });
}

}  // namespace

// A capability the lists lack would be missing from the built-in
// descriptions without a word, so asking for one is a fault of the caller.
std::string TerminalCapabilities::String(std::string_view name) const {
  assert(Listed(kStringCapabilities, name));
  const auto found = strings.find(name);
  return found == strings.end() ? std::string() : found->second;
}

bool TerminalCapabilities::Flag(std::string_view name) const {
  assert(Listed(kFlagCapabilities, name));
  return flags.contains(name);
}

int TerminalCapabilities::Number(std::string_view name) const {
  assert(Listed(kNumberCapabilities, name));
  const auto found = numbers.find(name);
  return found == numbers.end() ? -1 : found->second;
}

std::optional<TerminalCapabilities> ReadTerminfoCapabilities(const std::string& name) {
  int status = 0;
  if (name.empty() || setupterm(name.c_str(), STDOUT_FILENO, &status) != OK) {
    return std::nullopt;
  }
  TerminalCapabilities capabilities;
  for (const char* capability : kStringCapabilities) {
    const char* value = tigetstr(const_cast<char*>(capability));
    if (value != nullptr && value != reinterpret_cast<const char*>(-1)) {
      capabilities.strings.emplace(capability, value);
    }
  }
  for (const char* capability : kFlagCapabilities) {
    if (tigetflag(const_cast<char*>(capability)) > 0) {
      capabilities.flags.emplace(capability);
    }
  }
  for (const char* capability : kNumberCapabilities) {
    const int value = tigetnum(const_cast<char*>(capability));
    if (value >= 0) {
      capabilities.numbers.emplace(capability, value);
    }
  }
  del_curterm(cur_term);
  return capabilities;
}

}  // namespace foliant::terminal
