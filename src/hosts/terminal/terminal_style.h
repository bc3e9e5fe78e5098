// How a PC attribute byte looks on a terminal of a given colour depth.
#pragma once

#include <cstdint>

namespace foliant::terminal {

// What the terminal can show, from its description.
enum class ColourDepth : uint8_t {
  kMonochrome,  // no colours: shown as the monochrome adapter shows attributes
  kAnsi8,       // eight colours; bright foregrounds by bold
  kAnsi16,      // sixteen colours
  k256,         // the 256-colour palette
};

// The look of one cell: palette entries (-1 for the terminal's default) and
// the renditions that go with them.
struct TerminalStyle {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool hidden = false;  // the character is not shown at all (a blank cell)
  friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};

// Bit 7 of the attribute blinks, as on the PC by default, so the background
// is bits 4-6. With colours, the 256-colour palette takes its fixed entries
// nearest to the VGA colours (a theme cannot change them) and the ANSI
// depths take the ANSI colours; without, the monochrome adapter's rules.
TerminalStyle StyleOf(uint8_t attribute, ColourDepth depth);

}  // namespace foliant::terminal
