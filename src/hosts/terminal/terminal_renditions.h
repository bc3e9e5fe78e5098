// The shortest control that takes the terminal's rendition from one look to
// another.
//
// Where every rendition control of the description is one ECMA-48 select
// graphic rendition (CSI parameters m), a change is one such sequence: either
// the differences alone (with the codes that end a single rendition, where
// the terminal has them) or a reset followed by the new look, whichever is
// shorter. Other terminals get the description's own strings one after
// another, from a reset.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_controls.h"
#include "hosts/terminal/terminal_style.h"

namespace foliant::terminal {

class RenditionChanges {
 public:
  explicit RenditionChanges(const TerminalControls& controls);

  // Appends what changes the rendition from `from` to `to`; nothing when
  // they are equal.
  void Append(const TerminalStyle& from, const TerminalStyle& to, std::string& out);
  // Appends what selects `to` from a rendition that is not known: the
  // description's full reset (which may also reset the character set), then
  // the rest of the look.
  void AppendFromUnknown(const TerminalStyle& to, std::string& out);
  // What Append would send, in bytes.
  std::size_t Cost(const TerminalStyle& from, const TerminalStyle& to);
  // What AppendFromUnknown would send, in bytes.
  std::size_t CostFromUnknown(const TerminalStyle& to);

 private:
  class Sgr;
  void AppendParameters(const TerminalStyle& from, const TerminalStyle& to, std::string& out);
  Sgr ChooseParameters(const TerminalStyle& from, const TerminalStyle& to);
  void AppendStrings(const TerminalStyle& to, std::string& out) const;
  // A palette entry's parameters, worked out the first time it is asked for.
  const std::string& ColourParameters(bool foreground, int colour);

  std::string reset_;
  std::string bold_control_;
  std::string blink_control_;
  std::string reverse_control_;
  std::string underline_control_;
  std::function<std::string(int)> foreground_colour_;
  std::function<std::string(int)> background_colour_;
  bool combined_ = false;         // every control is one CSI ... m: changes go in one sequence
  bool single_off_ = false;       // 22, 24, 25 and 27 end one rendition each
  bool default_colours_ = false;  // 39 and 49 give the terminal's own colours back
  std::string bold_;
  std::string blink_;
  std::string reverse_;
  std::string underline_;
  // The parameters of each palette entry, once worked out.
  std::vector<std::string> foreground_;
  std::vector<std::string> background_;
  std::string scratch_;  // where a cost is worked out by writing the sequence
};

// The parameters of a control that is one ECMA-48 select graphic rendition
// (CSI parameters m); false when it is anything else. A reset that also
// shifts or designates the character set counts as the reset alone.
bool SgrParameters(const std::string& control, std::string& parameters);

}  // namespace foliant::terminal
