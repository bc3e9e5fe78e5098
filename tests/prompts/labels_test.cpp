// Labels (F1-F10 and the digit escapes) and the line number prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prompts/labels.h"
#include "support/case_names.h"
#include "support/test_support.h"

namespace foliant::testing {
namespace {

using foliant::testing::PrintTo;

// Numbered lines, with extra text put at the end of some of them.
std::string LinesWithText(int count, const std::vector<std::pair<int, std::string>>& extra) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "Line " + std::to_string(i);
    // The pairs need no order: each line tries all of them, and several pairs for one line are
    // added in the order given.
    for (const auto& [line, addition] : extra) {
      if (line == i) {
        text += addition;
      }
    }
    text += "\n";
  }
  return text;
}

// 60 lines whose line 39 (line number 40) is given.
std::string WithLine39(const std::string& line39) {
  std::string text;
  for (int i = 0; i < 60; ++i) {
    // The parentheses make the line end apply to both branches. Without them the given line would
    // get none and would run together with the line after it.
    text += (i == 39 ? line39 : "Line " + std::to_string(i)) + "\n";
  }
  return text;
}

// One line to scan for label 3, and where its tilde is expected.
struct FindLabelCase {
  const char* name;
  std::string line;
  int tilde;  // where the label 3 found starts, or -1
};

std::string FindLabelName(const ::testing::TestParamInfo<FindLabelCase>& info) {
  return info.param.name;
}

class FindLabelTest : public ::testing::TestWithParam<FindLabelCase> {};

TEST_P(FindLabelTest, ReadsTheLineAsTheRendererDoes) {
  const FindLabelCase& c = GetParam();
  // The second line holds a real label 3, so a scan that does not stop at the end of the first
  // line fails the cases that expect none.
  const auto image = ImageFromText(c.line + "\n~#3 on the next line\n");
  ASSERT_TRUE(image);
  const uint32_t start = image->LineStart(0);
  const std::optional<uint32_t> after = prompts::FindLabel(*image, start, '3');
  if (c.tilde < 0) {
    // A line without the label gives an empty result, not a position at the line's end.
    EXPECT_FALSE(after);
  } else {
    ASSERT_TRUE(after);
    // The result points behind the label's three bytes, tilde, hash and digit. In "some text ~#3"
    // the tilde is at byte 10, so the answer is the line start plus 13.
    EXPECT_EQ(*after, start + static_cast<uint32_t>(c.tilde) + 3);
  }
}

// The cases turn on which bytes an escape uses up. In "~~#3" the two tildes belong together and
// "#3" is plain text; in "~~~#3" the third tilde is free to open the label. In "~#~#3" the byte
// after the hash is itself a tilde and is read again as the start of an escape, which puts the
// label at byte 2.
INSTANTIATE_TEST_SUITE_P(Lines,
                         FindLabelTest,
                         ::testing::ValuesIn(std::vector<FindLabelCase>{
                             {"AtTheStart", "~#3 text", 0},
                             {"InsideTheLine", "some text ~#3", 10},
                             {"AnEscapedTildeIsNoLabel", "~~#3", -1},
                             {"ATildeAfterAnEscapedOne", "~~~#3", 2},
                             {"ATildeAsLabelOpensAnEscape", "~#~#3", 2},
                             {"ALabelWithALetterIsPassed", "~#A~#3", 3},
                             {"ALabelOfAnotherDigitPassed", "~#4 ~#3", 4},
                             {"ByteAfterTildeIsReadAgain", "~x~#3", 2},
                             {"ACommandDigitIsNoLabel", "~/3", -1},
                             {"AColourEscapeIsNoLabel", "~3 text", -1},
                             {"ATildeAtTheEnd", "text ~", -1},
                             {"AHashAtTheEnd", "text ~#", -1},
                             {"NoLabel", "plain text", -1},
                         }),
                         FindLabelName);

struct JumpCase {
  const char* name;
  std::string text;
  std::string keys;
  const char* row_col;
  const char* row1;  // how row 1 begins
};

std::string JumpName(const ::testing::TestParamInfo<JumpCase>& info) {
  return info.param.name;
}

class LabelJumpTest : public ::testing::TestWithParam<JumpCase> {};

TEST_P(LabelJumpTest, MovesTheWindow) {
  const JumpCase& c = GetParam();
  HeadlessRun run(c.text, c.keys);
  EXPECT_EQ(run.RowCol(), c.row_col);
  // As the label's own bytes are not displayed, row 1 has to begin with the text that follows the
  // label, once the view is moved to that column.
  EXPECT_EQ(run.Row(1).substr(0, std::string_view(c.row1).size()), c.row1);
}

const std::string kThrees = LinesWithText(60, {{5, " ~#3five"}, {30, " ~#3thirty"}});

INSTANTIATE_TEST_SUITE_P(
    Keys,
    LabelJumpTest,
    ::testing::ValuesIn(std::vector<JumpCase>{
        {"ALabelAtTheStartOfLine40", WithLine39("~#3Section three"), "F3", "0040/001",
         "Section three"},
        {"ALabelAtByte12", WithLine39("Line 39 and ~#3Section"), "F3", "0040/013", "Section"},
        {"F3AgainGoesToTheNextLabel3", kThrees, "F3 F3", "0031/009", "thirty"},
        {"F3AgainWrapsToTheFirst", kThrees, "F3 F3 F3", "0006/008", "five"},
        {"ASingleLabelKeepsTheView", WithLine39("~#3Only"), "F3 F3", "0040/001", "Only"},
        {"F10LooksForLabel0", LinesWithText(40, {{12, "~#1one"}, {20, "~#0zero"}}), "F10",
         "0021/008", "zero"},
        {"F1LooksForLabel1", LinesWithText(40, {{12, "~#1one"}, {20, "~#0zero"}}), "F1", "0013/008",
         "one"},
        {"AFirstLineLabelIsAlwaysReached", LinesWithText(60, {{0, "~#7first"}}), "PgDn PgDn F7",
         "0001/007", "first"},
        {"NoMatchingLabelLeavesThePage", LinesWithText(60, {{5, "~#2"}}), "PgDn F4", "0024/001",
         "Line 23"},
        {"ALabelInTheLastLineIsNotClamped", LinesWithText(40, {{39, "~#9end"}}), "F9", "0040/008",
         "end"},
        {"AFarLabelSetsAnOffsetPast1020", WithLine39(std::string(1500, '.') + "~#5far"), "F5",
         "0040/501", "far"},
        // A first pass that would start past the top line's CR looks at nothing
        // there, rather than finding a label in the next line.
        {"OffsetPastTheTopLinesEnd", "short\n0123456789abcdefghij~#5x\nmore\n", "Right F5",
         "0002/021", "x"},
        {"EmptyTopLine", "\n~#5x\nmore\n", "F5", "0002/001", "x"},
        {"TheDigitEscapeJumps", LinesWithText(60, {{2, " ~/5"}, {45, "~#5there"}}), "", "0046/008",
         "there"},
    }),
    JumpName);

// What is typed at the prompt and the status bar expected after it.
struct NumberCase {
  const char* name;
  const char* typed;  // a key script for the field
  const char* row_col;
};

std::string NumberName(const ::testing::TestParamInfo<NumberCase>& info) {
  return info.param.name;
}

class LineNumberTest : public ::testing::TestWithParam<NumberCase> {};

// On 50 lines (51 entries), from top line 17 and offset 20, so that a
// rejected entry shows as nothing moving.
TEST_P(LineNumberTest, ReadsTheEntry) {
  const NumberCase& c = GetParam();
  HeadlessRun run(NumberedLines(50), std::string("PgDn Right N ") + c.typed);
  // 0024/021 means the entry was turned down. An accepted number changes the row only and leaves
  // the column at 021.
  EXPECT_EQ(run.RowCol(), c.row_col);
}

// Leading spaces are skipped, and a space after the digits ends the number, so "12 9" goes to 12
// and "1 a" to 1; a letter directly next to the digits rejects the entry. 0 and 1 both lead to the
// first line. The upper limit is one more than the number of lines: 51 is accepted for 50 lines,
// 52 is not.
INSTANTIATE_TEST_SUITE_P(Entries,
                         LineNumberTest,
                         ::testing::ValuesIn(std::vector<NumberCase>{
                             {"Digits", "str:12 Enter", "0012/021"},
                             {"ASpaceFirst", "Space str:7 Enter", "0007/021"},
                             {"TwoSpacesFirst", "Space Space str:7 Enter", "0007/021"},
                             {"ThreeSpacesFirst", "Space Space Space str:7 Enter", "0007/021"},
                             {"FourSpaces", "Space Space Space Space Enter", "0024/021"},
                             {"Zero", "str:0 Enter", "0001/021"},
                             {"One", "str:1 Enter", "0001/021"},
                             {"ASpaceEndsTheNumber", "str:12 Space str:9 Enter", "0012/021"},
                             {"ATrailingSpace", "str:7 Space Enter", "0007/021"},
                             {"FourDigits", "str:0012 Enter", "0012/021"},
                             {"ALetterAfterTheDigits", "str:1a Enter", "0024/021"},
                             {"ALetterBeforeTheDigits", "str:a1 Enter", "0024/021"},
                             {"ALetterAmongTheDigits", "str:1a2 Enter", "0024/021"},
                             {"ALetterAfterTheEndingSpace", "str:1 Space str:a Enter", "0001/021"},
                             {"SpacesOnly", "Space Space Enter", "0024/021"},
                             {"TheLastLine", "str:50 Enter", "0050/021"},
                             {"OneBeyondTheLastLine", "str:51 Enter", "0051/021"},
                             {"TwoBeyondTheLastLine", "str:52 Enter", "0024/021"},
                             {"ALargeNumber", "str:9999 Enter", "0024/021"},
                             {"AnEmptyField", "Enter", "0024/021"},
                             {"Esc", "str:12 Esc", "0024/021"},
                         }),
                         NumberName);

TEST(LineNumberPrompt, AsksOnTheStatusRow) {
  HeadlessRun run(NumberedLines(50), "N");
  // The prompt's 18 characters and 61 blanks fill columns 0 to 78.
  EXPECT_EQ(run.Text(24, 0, 79), "Enter line number:" + std::string(61, ' '));
  EXPECT_EQ(run.Attribute(24, 18), 0x70);
  // The field has four cells, columns 19 to 22, so no entry can exceed 9999. The cells on both
  // sides keep the prompt's attribute, which fixes the width exactly.
  for (int column = 19; column < 23; ++column) {
    EXPECT_EQ(run.Attribute(24, column), 0x71) << column;
  }
  EXPECT_EQ(run.Attribute(24, 23), 0x70);
  EXPECT_EQ(run.machine().Cursor(), (platform::CursorPosition{24, 19}));
}

TEST(LineNumberPrompt, TheLastLineShowsAloneAndOneBeyondShowsNothing) {
  {
    HeadlessRun run(NumberedLines(50), "N str:50 Enter");
    EXPECT_EQ(run.Text(1, 0, 7), "Line 49");
    // The top line is not held back to keep the window full: the last line stands in row 1 with
    // nothing below it.
    EXPECT_EQ(run.Row(2), std::string(80, ' '));
  }
  {
    HeadlessRun run(NumberedLines(50), "N str:51 Enter");
    // Entry 51 lies behind the last line, so all 23 window rows are blank.
    for (int row = 1; row <= 23; ++row) {
      EXPECT_EQ(run.Row(row), std::string(80, ' ')) << row;
    }
  }
}

}  // namespace
}  // namespace foliant::testing
