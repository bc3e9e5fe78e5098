// The plain text a bound executable or view writes where standard output is
// not a terminal: what the screen shows of each line, with command escapes
// left out.
#include <gtest/gtest.h>

#include "cp437/cp437.h"
#include "support/case_names.h"
#include "support/test_support.h"
#include "viewer/plain_text.h"

namespace foliant::testing {
namespace {

using foliant::testing::PrintTo;

struct PlainCase {
  const char* name;
  std::string text;      // the stored text (packed as it is)
  std::string expected;  // the plain text, UTF-8
};

// Texts whose first page shows the same as the plain text, row for row.
const PlainCase kDrawnAlike[] = {
    {"Plain", "one\ntwo\r\n", "one\ntwo\n"},
    {"Empty", "", ""},
    {"EmptyLines", "\n\nx\n", "\n\nx\n"},
    {"Tildes", "a~~b ~ c ~x\n", "a~b ~ c ~x\n"},
    {"Colours", "~1Fwhite~4E yellow\n", "white yellow\n"},
    {"DroppedTildes", "~{brace} ~5 min\n", "{brace} 5 min\n"},
    {"Labels", "~#1Intro ~#xhidden\n", "Intro hidden\n"},
    {"TitleAndStatus", "~/H{Title}~/F{Keys}text ~/Hxyz\n", "text yz\n"},
    {"Requests", "a~/Sb~/Qc\n", "abc\n"},
    {"HiddenText", "x~/Oabc~/Nz\n", "x   z\n"},
    {"HiddenAcrossLines", "~/Oab\ncd~/Ne\n", "  \n  e\n"},
    {"UnknownLetter", "~/.bashrc\n", "bashrc\n"},
    {"TildeSlashAtTheEnd", "ab~/\ncd\n", "ab\ncd\n"},
    {"LoneCarriageReturn", "shown\rnot shown\n", "shown\n"},
    {"CodePage437", "\xC9\xCD\xBB \x82t\x82 \x01\x1A\x09\x7F\n",
     "\u2554\u2550\u2557 \u00E9t\u00E9 \u263A\u2192\u25CB\u2302\n"},
    {"NulAsBlank", std::string("a\0b\n", 4), "a b\n"},
};

// Texts whose first page leaves the drawing (a command runs, a find or a
// wait stops it, a line is wider than the screen): the plain text is not
// what the screen shows.
const PlainCase kLeavingTheDrawing[] = {
    {"RunEscape", "before ~/X{echo hi} after\n", "before  after\n"},
    {"RunWithoutBrace", "a~/Xb\n", "ab\n"},
    {"FindEscape", "a~/{word}b\n", "ab\n"},
    {"WaitEscape", "a~/Wb\n", "ab\n"},
    {"LongLine", std::string(100, 'x') + "~/X{cmd}" + std::string(5, 'y') + "\n",
     std::string(100, 'x') + std::string(5, 'y') + "\n"},
};

class PlainTextTest : public ::testing::TestWithParam<PlainCase> {};
class DrawnAlikeTest : public PlainTextTest {};

TEST_P(PlainTextTest, RendersAsTheViewerDoes) {
  const PlainCase& c = GetParam();
  const std::unique_ptr<document::DocumentImage> image = ImageFromText(c.text);
  ASSERT_TRUE(image);
  EXPECT_EQ(viewer::PlainText(*image), c.expected);
}

// The same rules as the renderer: each line of the plain text is what the
// screen's row shows, up to trailing blanks.
TEST_P(DrawnAlikeTest, EachLineIsItsRowOnTheScreen) {
  const PlainCase& c = GetParam();
  const HeadlessRun run(c.text, "");
  const std::vector<std::string> lines = SplitLines(c.expected);
  ASSERT_LE(lines.size(), 23u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string row;
    for (const char code : run.Row(static_cast<int>(i) + 1)) {
      cp437::AppendCp437AsUtf8(row, static_cast<uint8_t>(code));
    }
    const auto trimmed = [](std::string text) {
      return text.erase(text.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(trimmed(row), trimmed(lines[i])) << "line " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Escapes, PlainTextTest, ::testing::ValuesIn(kDrawnAlike), CaseName());
INSTANTIATE_TEST_SUITE_P(LeavingTheDrawing,
                         PlainTextTest,
                         ::testing::ValuesIn(kLeavingTheDrawing),
                         CaseName());
INSTANTIATE_TEST_SUITE_P(Escapes, DrawnAlikeTest, ::testing::ValuesIn(kDrawnAlike), CaseName());

}  // namespace
}  // namespace foliant::testing
