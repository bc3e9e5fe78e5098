// The 16 colours of the PC text attribute, as RGB and as terminal palette entries.
#pragma once

#include <cstdint>

namespace foliant::platform {

struct Rgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// The VGA palette: index 0-15 of the attribute's nibbles.
Rgb PcColourRgb(int pc_colour);

// The fixed entry (16-255) of the xterm 256-colour palette nearest to a PC colour.
int Xterm256Of(int pc_colour);

// The ANSI colour (0-7) and brightness of a PC colour; PC and ANSI number the
// colours differently (PC 1 is blue, ANSI 1 is red).
int AnsiColourOf(int pc_colour);
inline bool IsBright(int pc_colour) {
  return (pc_colour & 0x08) != 0;
}

}  // namespace foliant::platform
