#include "hosts/terminal/terminal_style.h"

#include "platform/pc_colours.h"

namespace foliant::terminal {

namespace {

constexpr uint8_t kBlinkBit = 0x80;

// The monochrome adapter: foreground and background both black (00h, 08h,
// 80h, 88h) hide the character, 70h is reverse video, a foreground of 1 is
// underlined, bit 3 is bright and bit 7 blinks.
TerminalStyle MonochromeStyle(uint8_t attribute) {
  TerminalStyle style;
  style.blink = (attribute & kBlinkBit) != 0;
  if ((attribute & 0x77) == 0x00) {
    style.hidden = true;
    style.blink = false;
    return style;
  }
  if ((attribute & 0x77) == 0x70) {
    style.reverse = true;
    return style;
  }
  style.underline = (attribute & 0x07) == 0x01;
  style.bold = (attribute & 0x08) != 0;
  return style;
}

}  // namespace

TerminalStyle StyleOf(uint8_t attribute, ColourDepth depth) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  TerminalStyle style;
  style.blink = (attribute & kBlinkBit) != 0;
  switch (depth) {
    case ColourDepth::kMonochrome:
      return MonochromeStyle(attribute);
    case ColourDepth::kAnsi8:
      style.foreground = platform::AnsiColourOf(foreground);
      style.bold = platform::IsBright(foreground);
      style.background = platform::AnsiColourOf(background);
      return style;
    case ColourDepth::kAnsi16:
      style.foreground =
          platform::AnsiColourOf(foreground) + (platform::IsBright(foreground) ? 8 : 0);
      style.background = platform::AnsiColourOf(background);
      return style;
    case ColourDepth::k256:
      style.foreground = platform::Xterm256Of(foreground);
      style.background = platform::Xterm256Of(background);
      return style;
  }
  return style;
}

}  // namespace foliant::terminal
