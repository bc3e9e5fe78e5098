#include "hosts/terminal/terminal_style.h"

#include <gtest/gtest.h>

#include "platform/pc_colours.h"

namespace foliant::terminal {
namespace {

// The 256-colour entries nearest to the VGA colours, worked out by hand from
// the palette's cube (0, 95, 135, 175, 215, 255) and grey ramp (8 + 10n).
TEST(TerminalStyle, Palette256EntriesNearestToVga) {
  const int expected[16] = {
      16,   // black 000000
      19,   // blue 0000AA -> 0000AF
      34,   // green 00AA00 -> 00AF00
      37,   // cyan 00AAAA -> 00AFAF
      124,  // red AA0000 -> AF0000
      127,  // magenta AA00AA -> AF00AF
      130,  // brown AA5500 -> AF5F00
      248,  // light grey AAAAAA -> A8A8A8
      240,  // dark grey 555555 -> 585858
      63,   // light blue 5555FF -> 5F5FFF
      83,   // light green 55FF55 -> 5FFF5F
      87,   // light cyan 55FFFF -> 5FFFFF
      203,  // light red FF5555 -> FF5F5F
      207,  // light magenta FF55FF -> FF5FFF
      227,  // yellow FFFF55 -> FFFF5F
      231,  // white FFFFFF
  };
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(platform::Xterm256Of(colour), expected[colour]) << colour;
  }
}

struct StyleCase {
  uint8_t attribute;
  ColourDepth depth;
  TerminalStyle style;
  const char* what;
};

TerminalStyle Colours(int foreground, int background) {
  TerminalStyle style;
  style.foreground = foreground;
  style.background = background;
  return style;
}

TerminalStyle With(TerminalStyle style, bool TerminalStyle::*rendition) {
  style.*rendition = true;
  return style;
}

TEST(TerminalStyle, AttributesAtEachDepth) {
  const std::vector<StyleCase> cases = {
      {0x1F, ColourDepth::k256, Colours(231, 19), "text: bright white on blue"},
      {0x70, ColourDepth::k256, Colours(16, 248), "bars: black on light grey"},
      {0x17, ColourDepth::k256, Colours(248, 19), "the exit row"},
      {0x9F, ColourDepth::k256, With(Colours(231, 19), &TerminalStyle::blink),
       "bit 7 blinks and leaves the background blue"},
      {0x1F, ColourDepth::kAnsi16, Colours(15, 4), "ANSI numbers blue 4, bright white 15"},
      {0x46, ColourDepth::kAnsi16, Colours(3, 1), "brown on red: ANSI yellow on red"},
      {0x1E, ColourDepth::kAnsi16, Colours(11, 4), "yellow is bright ANSI yellow"},
      {0x1F, ColourDepth::kAnsi8, With(Colours(7, 4), &TerminalStyle::bold),
       "eight colours: bright by bold"},
      {0x13, ColourDepth::kAnsi8, Colours(6, 4), "cyan on blue"},
      {0x07, ColourDepth::kMonochrome, TerminalStyle{}, "normal"},
      {0x0F, ColourDepth::kMonochrome, With(TerminalStyle{}, &TerminalStyle::bold), "bright"},
      {0x70, ColourDepth::kMonochrome, With(TerminalStyle{}, &TerminalStyle::reverse), "reverse"},
      {0x01, ColourDepth::kMonochrome, With(TerminalStyle{}, &TerminalStyle::underline),
       "underline"},
      {0x87, ColourDepth::kMonochrome, With(TerminalStyle{}, &TerminalStyle::blink), "blinking"},
      {0x00, ColourDepth::kMonochrome, With(TerminalStyle{}, &TerminalStyle::hidden), "hidden"},
      {0x88, ColourDepth::kMonochrome, With(TerminalStyle{}, &TerminalStyle::hidden),
       "hidden, blink or not"},
      {0x1F, ColourDepth::kMonochrome, With(TerminalStyle{}, &TerminalStyle::bold),
       "the text attribute on a monochrome screen"},
  };
  for (const StyleCase& test : cases) {
    const TerminalStyle style = StyleOf(test.attribute, test.depth);
    EXPECT_EQ(style.foreground, test.style.foreground) << test.what;
    EXPECT_EQ(style.background, test.style.background) << test.what;
    EXPECT_EQ(style.bold, test.style.bold) << test.what;
    EXPECT_EQ(style.blink, test.style.blink) << test.what;
    EXPECT_EQ(style.reverse, test.style.reverse) << test.what;
    EXPECT_EQ(style.underline, test.style.underline) << test.what;
    EXPECT_EQ(style.hidden, test.style.hidden) << test.what;
  }
}

// PC and ANSI number the colours differently: every PC colour lands on the
// ANSI colour of the same hue.
TEST(TerminalStyle, AnsiOrderForEveryColour) {
  const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int colour = 0; colour < 16; ++colour) {
    const TerminalStyle style = StyleOf(static_cast<uint8_t>(colour), ColourDepth::kAnsi16);
    EXPECT_EQ(style.foreground, ansi[colour & 7] + (colour >= 8 ? 8 : 0)) << colour;
    const TerminalStyle eight = StyleOf(static_cast<uint8_t>(colour << 4), ColourDepth::kAnsi8);
    EXPECT_EQ(eight.background, ansi[colour & 7]) << colour;
  }
}

}  // namespace
}  // namespace foliant::terminal
