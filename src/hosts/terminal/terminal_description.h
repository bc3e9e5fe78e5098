// What the terminfo database says about a terminal type, in the terms the
// terminal host uses: control strings, colour depth, key sequences, title.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/terminal_capabilities.h"
#include "hosts/terminal/terminal_controls.h"

namespace foliant::terminal {

struct TerminalDescription {
  std::string name;
  TerminalControls controls;
  // The key sequences the description names (cursor and editing keys, F1-F10).
  std::vector<KeySequence> keys;
  // Backspace, when the description gives it as one byte.
  std::vector<uint8_t> backspace_bytes;
  std::string beep;
  // The sequence that sets the window title, around the title's text; empty
  // when the terminal has no window title.
  std::string title_start;
  std::string title_end;
  // The terminal follows xterm in what this host asks beyond terminfo: the
  // title stack, mouse wheel reports, Alt sent as an Esc prefix.
  bool xterm_like = false;
  // What makes the line-drawing set usable (enacs), sent before it is used.
  std::string enable_line_drawing;
  // Said once to the user when the description is a stand-in for the type.
  std::string notice;
};

// A terminal type's description: from the terminfo database, else the one
// built in for the type, else the built-in one that the type follows, else
// (TERM unset, or a type nothing knows) the built-in plain ANSI one, with a
// notice whenever it is not the database's; none, with the reason, when the
// description cannot address the cursor.
std::optional<TerminalDescription> DescribeTerminal(const std::string& name, std::string& error);

// The description that a terminal type's capabilities give.
std::optional<TerminalDescription> DescribeCapabilities(const std::string& name,
                                                        const TerminalCapabilities& capabilities,
                                                        std::string& error);

// Whether the terminal is tmux, which erases, clears, scrolls and inserts in
// the current background and repeats a character (REP) whatever its terminfo
// entry says (tmux-256color's and screen's have neither bce nor rep): a
// terminal of tmux's own types, or of screen's
// where the environment says tmux runs the program (TMUX set) and GNU screen
// does not (STY unset). GNU screen erases in the terminal's own background
// and repeats nothing, as its entry says. `environment`: NAME=value strings.
bool IsTmux(const std::string& term, const std::vector<std::string>& environment);

// A terminfo string without its padding delays ($<5>), which only a
// character-counting output routine would act on.
std::string WithoutPadding(const std::string& control);

}  // namespace foliant::terminal
