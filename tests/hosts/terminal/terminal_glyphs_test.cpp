// How a cell's glyph becomes bytes for the terminal.
#include "hosts/terminal/terminal_glyphs.h"

#include <gtest/gtest.h>

#include <string>

#include "cp437/cp437.h"
#include "support/described_terminal.h"

namespace foliant::terminal {
namespace {

using testing::Describe;

// Each glyph's bytes are as many as the cost the painter weighs them at.
TEST(GlyphOutput, BytesAreWhatAppendWrites) {
  const TerminalDescription xterm = Describe("xterm-256color");
  const GlyphOutput outputs[] = {GlyphOutput(), GlyphOutput(false, xterm.controls.line_drawing),
                                 GlyphOutput(false, LineDrawing{})};
  for (const GlyphOutput& output : outputs) {
    for (int code = 0; code <= 0xFF; ++code) {
      const char32_t glyph = cp437::Cp437Glyph(static_cast<uint8_t>(code));
      std::string out;
      output.Append(glyph, out);
      EXPECT_EQ(out.size(), output.Bytes(glyph)) << code;
      EXPECT_FALSE(out.empty()) << code;
    }
  }
  EXPECT_EQ(GlyphOutput::AsciiForm(U'\u4E00'), '?');  // no form
  EXPECT_EQ(GlyphOutput::AsciiForm(U'\u2302'), '^');  // ⌂
}
}  // namespace
}  // namespace foliant::terminal
