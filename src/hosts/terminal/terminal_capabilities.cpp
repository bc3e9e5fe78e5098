#include "hosts/terminal/terminal_capabilities.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <utility>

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

// The capabilities of the terminal set up last, read from term.h's
// variables (terminfo's own C names for them), not looked up by name:
// tigetstr and its kin would bring ncurses' tables of every capability's
// terminfo and termcap names into the program, 20 KB of a viewer. The one
// extended capability, XT, is found among the entry's extended names.
TerminalCapabilities CurrentCapabilities() {
  struct Named {
    const char* name;
    const char* value;
  };
  // clang-format off
  const Named strings[] = {
      {"cup", cursor_address}, {"setaf", set_a_foreground}, {"setab", set_a_background},
      {"sgr0", exit_attribute_mode}, {"bold", enter_bold_mode}, {"blink", enter_blink_mode},
      {"rev", enter_reverse_mode}, {"smul", enter_underline_mode}, {"cnorm", cursor_normal},
      {"civis", cursor_invisible}, {"clear", clear_screen}, {"ed", clr_eos},
      {"csr", change_scroll_region}, {"ind", scroll_forward}, {"ri", scroll_reverse},
      {"indn", parm_index}, {"rin", parm_rindex}, {"bel", bell}, {"tsl", to_status_line},
      {"fsl", from_status_line}, {"kbs", key_backspace}, {"kcuu1", key_up}, {"kcud1", key_down},
      {"kcub1", key_left}, {"kcuf1", key_right}, {"kpp", key_ppage}, {"knp", key_npage},
      {"khome", key_home}, {"kend", key_end}, {"kich1", key_ic}, {"kdch1", key_dc},
      {"kcbt", key_btab}, {"kent", key_enter}, {"kf1", key_f1}, {"kf2", key_f2}, {"kf3", key_f3},
      {"kf4", key_f4}, {"kf5", key_f5}, {"kf6", key_f6}, {"kf7", key_f7}, {"kf8", key_f8},
      {"kf9", key_f9}, {"kf10", key_f10}, {"rmul", exit_underline_mode}, {"op", orig_pair},
      {"el", clr_eol}, {"cr", carriage_return}, {"cuu1", cursor_up}, {"cud1", cursor_down},
      {"cub1", cursor_left}, {"cuf1", cursor_right}, {"cuu", parm_up_cursor},
      {"cud", parm_down_cursor}, {"cub", parm_left_cursor}, {"cuf", parm_right_cursor},
      {"hpa", column_address}, {"vpa", row_address}, {"home", cursor_home}, {"sc", save_cursor},
      {"rc", restore_cursor}, {"ht", tab}, {"acsc", acs_chars},
      {"smacs", enter_alt_charset_mode}, {"rmacs", exit_alt_charset_mode}, {"enacs", ena_acs}};
  // clang-format on
  static_assert(std::size(strings) == kStringCapabilities.size());
  TerminalCapabilities capabilities;
  for (const Named& string : strings) {
    assert(Listed(kStringCapabilities, string.name));
    if (string.value != nullptr && string.value != reinterpret_cast<const char*>(-1)) {
      capabilities.strings.emplace(string.name, string.value);
    }
  }
  const TERMTYPE& entry = cur_term->type;
  bool xterm_titles = false;
  // The extended flags are the last of the flags, named by the first
  // extended names.
  const unsigned extended = entry.ext_Booleans <= entry.num_Booleans ? entry.ext_Booleans : 0;
  const unsigned first_extended = entry.num_Booleans - extended;
  for (unsigned i = 0; i < extended && entry.ext_Names != nullptr; ++i) {
    if (entry.ext_Names[i] != nullptr && std::string_view(entry.ext_Names[i]) == "XT") {
      xterm_titles = entry.Booleans[first_extended + i] > 0;
    }
  }
  const std::pair<const char*, bool> flags[] = {{"am", auto_right_margin > 0},
                                                {"xenl", eat_newline_glitch > 0},
                                                {"XT", xterm_titles},
                                                {"bce", back_color_erase > 0}};
  static_assert(std::size(flags) == kFlagCapabilities.size());
  for (const auto& [name, set] : flags) {
    assert(Listed(kFlagCapabilities, name));
    if (set) {
      capabilities.flags.emplace(name);
    }
  }
  const std::pair<const char*, int> numbers[] = {{"colors", max_colors}, {"it", init_tabs}};
  static_assert(std::size(numbers) == kNumberCapabilities.size());
  for (const auto& [name, value] : numbers) {
    assert(Listed(kNumberCapabilities, name));
    if (value >= 0) {
      capabilities.numbers.emplace(name, value);
    }
  }
  return capabilities;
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
  TERMINAL* const before = cur_term;
  const bool set_up = setupterm(name.c_str(), STDOUT_FILENO, &status) == OK;
  const bool complained = caught.Restore();
  if (complained) {
    *entry = TerminfoEntry::kDamaged;
  }
  if (!set_up || complained) {
    // ncurses keeps the entry it refuses for some reasons (a hardcopy
    // terminal): it is given back as one it took.
    if (cur_term != nullptr && cur_term != before) {
      del_curterm(cur_term);
    }
    return std::nullopt;
  }
  *entry = TerminfoEntry::kFound;
  TerminalCapabilities capabilities = CurrentCapabilities();
  del_curterm(cur_term);
  return capabilities;
}

}  // namespace foliant::terminal
