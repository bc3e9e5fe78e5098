#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cp437/cp437.h"

namespace foliant::cp437 {
namespace {

// Python's cp437 codec, an independent table, for 80h-FFh: one hex code
// point a line, or "" when python3 is not there.
std::string PythonCodePoints() {
  FILE* pipe = popen(
      "python3 -c \"import sys; sys.stdout.write(''.join('%04X\\n' % "
      "ord(bytes([b]).decode('cp437'))"
      " for b in range(0x80, 0x100)))\" 2>/dev/null",
      "r");
  if (pipe == nullptr) {
    return {};
  }
  std::string output;
  char buffer[512];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    output.append(buffer, count);
  }
  pclose(pipe);
  return output;
}

TEST(GlyphTable, UpperHalfMatchesPythonsCodec) {
  const std::string expected = PythonCodePoints();
  if (expected.empty()) {
    GTEST_SKIP() << "python3 is not available";
  }
  std::string ours;
  for (int code = 0x80; code <= 0xFF; ++code) {
    char line[8];
    std::snprintf(line, sizeof line, "%04X\n",
                  static_cast<unsigned>(Cp437Glyph(static_cast<uint8_t>(code))));
    ours += line;
  }
  EXPECT_EQ(ours, expected);
}

// The PC shows symbols for the control codes; none of them may reach a
// terminal as a control character.
TEST(GlyphTable, NoCodeIsAControlCharacter) {
  for (int code = 0; code <= 0xFF; ++code) {
    const char32_t glyph = Cp437Glyph(static_cast<uint8_t>(code));
    EXPECT_GE(glyph, U' ') << code;
    EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0) << code;
  }
  EXPECT_EQ(Cp437Glyph(0x00), U' ');
  EXPECT_EQ(Cp437Glyph(0x01), U'\u263A');  // smiling face
  EXPECT_EQ(Cp437Glyph(0x0D), U'\u266A');  // note
  EXPECT_EQ(Cp437Glyph(0x1B), U'\u2190');  // left arrow
  EXPECT_EQ(Cp437Glyph(0x7F), U'\u2302');  // house
}

TEST(GlyphTable, CodeOfIsTheInverseForTheUpperHalf) {
  for (int code = 0x80; code <= 0xFF; ++code) {
    EXPECT_EQ(Cp437CodeOf(Cp437Glyph(static_cast<uint8_t>(code))), code);
  }
  EXPECT_EQ(Cp437CodeOf(U'A'), std::nullopt);
  EXPECT_EQ(Cp437CodeOf(U'\u20AC'), std::nullopt);
}

}  // namespace
}  // namespace foliant::cp437
