#include "hosts/terminal/terminal_capabilities.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdio>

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

// Standard error sent into a pipe for a scope, for the words a library
// would print there; nothing is caught when the pipe cannot be made.
class CaughtStandardError {
 public:
  CaughtStandardError() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
      return;
    }
    read_end_ = ends[0];
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (saved_ < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
      close(ends[1]);
      Restore();
      return;
    }
    close(ends[1]);
  }
  CaughtStandardError(const CaughtStandardError&) = delete;
  CaughtStandardError& operator=(const CaughtStandardError&) = delete;
  ~CaughtStandardError() { Restore(); }

  // Gives standard error back; whether anything was written to it meanwhile.
  bool Restore() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
    bool said = false;
    if (read_end_ >= 0) {
      char byte = 0;
      said = read(read_end_, &byte, 1) == 1;
      close(read_end_);
      read_end_ = -1;
    }
    return said;
  }

 private:
  int read_end_ = -1;
  int saved_ = -1;
};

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

std::optional<TerminalCapabilities> ReadTerminfoCapabilities(const std::string& name,
                                                             TerminfoEntry* entry) {
  TerminfoEntry found = TerminfoEntry::kMissing;
  if (entry == nullptr) {
    entry = &found;
  }
  *entry = TerminfoEntry::kMissing;
  int status = 0;
  if (name.empty()) {
    return std::nullopt;
  }
  // ncurses says on standard error, in its own words, that an entry is
  // damaged, and may go on with what it could read of it.
  CaughtStandardError caught;
  const bool set_up = setupterm(name.c_str(), STDOUT_FILENO, &status) == OK;
  const bool complained = caught.Restore();
  if (complained) {
    *entry = TerminfoEntry::kDamaged;
  }
  if (!set_up || complained) {
    if (set_up) {
      del_curterm(cur_term);
    }
    return std::nullopt;
  }
  *entry = TerminfoEntry::kFound;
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
