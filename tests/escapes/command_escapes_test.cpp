// The command escapes of a document, each seen on the screen it leaves.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "support/viewer_harness.h"

namespace foliant::testing {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

// The status bar after key help `help` (cut or padded to 63 columns) and a
// refresh at row 1, column 1.
std::string StatusWithHelp(std::string help) {
  help.resize(63, ' ');
  return help + "Row=0001,Col=001 ";
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

const std::string kDigits100 = Repeat("0123456789", 10);
const std::string kLetters90 = Repeat("abcdefghij", 9);

// The long status text with the row and column digits written over it.
std::string LongStatus() {
  std::string status = kLetters90.substr(0, 80);
  status.replace(67, 4, "0001");
  status.replace(76, 3, "001");
  return status;
}

struct EscapeCase {
  const char* name;
  std::string text;
  const char* keys;
  std::vector<std::pair<int, std::string>> rows;  // whole rows, padded to 80 columns
  const char* row_col;                            // the status fields, or "" when not looked at
  bool ended;
};

const EscapeCase kEscapeCases[] = {
    // U: one line up, then a full redraw; the escape on row 23 pulls the view
    // up until its line has left the window.
    {"UpBouncesADownBack",
     LinesWith(60, {{23, "~/U"}}),
     "Down",
     {{1, "Line 0"}, {23, "Line 22"}},
     "0001/001",
     false},
    {"UpRepeatsWhileItsLineIsShown",
     LinesWith(60, {{30, "~/U"}}),
     "PgDn",
     {{1, "Line 7"}, {23, "Line 29"}},
     "0008/001",
     false},
    // D: one line down, then a full redraw.
    {"DownScrollsOneLine",
     LinesWith(60, {{0, "~/D"}}),
     "",
     {{1, "Line 1"}, {23, "Line 23"}},
     "0002/001",
     false},
    // T: back to the top, the horizontal offset included.
    {"TopGoesToTheFirstLine",
     LinesWith(60, {{30, std::string(20, 'x') + "~/T"}}),
     "Right PgDn",
     {{1, "Line 0"}},
     "0001/001",
     false},
    // Z: the page is drawn to its end, then the loop goes to the top.
    {"ZeroGoesToTheTopAfterThePass",
     LinesWith(60, {{30, "~/Z"}}),
     "PgDn",
     {{1, "Line 0"}},
     "0001/001",
     false},
    // S: steps at ticks 8, 16 and 24; the key check at 24 sees Enter.
    {"ScrollStartsForwards",
     LinesWith(60, {{0, "~/S"}}),
     "wait:20 Enter",
     {{1, "Line 3"}},
     "0004/001",
     false},
    // B: from top line 23, steps at 8, 16 and 24.
    {"BackStartsBackwards",
     LinesWith(60, {{30, "~/B"}}),
     "PgDn wait:20 Enter",
     {{1, "Line 20"}},
     "0021/001",
     false},
    // Q: the rest of its line is drawn, nothing after it, and the program ends.
    {"QuitEndsAfterItsLine",
     LinesWith(30, {{1, "ab~/Qcd"}}),
     "",
     {{1, "Line 0"}, {2, "abcd"}, {3, ""}},
     "",
     true},
    // O and N: hidden characters keep their columns.
    {"HiddenTextKeepsItsColumns", "x~/Oabc~/Nz\n", "", {{1, "x   z"}}, "0001/001", false},
    {"HiddenTextGoesOnNextLine", "x~/Oabc\nLine 1\n", "", {{1, "x"}, {2, ""}}, "0001/001", false},
    // P and R: restricted keys do nothing; R on the same page lifts it again.
    {"RestrictStopsPagingKeys",
     LinesWith(60, {{0, "~/PLine 0"}}),
     "PgDn Down End Right Home U",
     {{1, "Line 0"}},
     "0001/001",
     false},
    {"ReleaseLiftsTheRestriction",
     LinesWith(60, {{0, "~/P"}, {5, "~/R"}}),
     "PgDn",
     {{1, "Line 23"}},
     "0024/001",
     false},
    // H: the title line is replaced as a whole.
    {"TitleWithBracedText",
     "~/H{My title}rest\n",
     "",
     {{0, "My title"}, {1, "rest"}},
     "0001/001",
     false},
    {"TitleWithoutBraceBlanksIt", "~/Hxrest\n", "", {{0, ""}, {1, "rest"}}, "0001/001", false},
    {"TitleLongerThanTheBarIsCut",
     "~/H{" + kDigits100 + "}after\n",
     "",
     {{0, kDigits100.substr(0, 80)}, {1, "after"}},
     "0001/001",
     false},
    {"TitleEndsAtTheLineEnd",
     "~/H{open title\nLine 1\n",
     "",
     {{0, "open title"}, {1, ""}, {2, "Line 1"}},
     "0001/001",
     false},
    // F: the key help is replaced; the digits are still written.
    {"StatusWithBracedText",
     "~/F{Help}rest\n",
     "",
     {{24, StatusWithHelp("Help")}, {1, "rest"}},
     "0001/001",
     false},
    {"StatusWithoutBraceBlanksIt",
     "~/Fxrest\n",
     "",
     {{24, StatusWithHelp("")}, {1, "rest"}},
     "0001/001",
     false},
    {"StatusLongerThanTheBarIsCut",
     "~/F{" + kLetters90 + "}after\n",
     "",
     {{24, LongStatus()}, {1, "after"}},
     "",
     false},
    // Letters that are not commands do nothing; a slash at the line end takes the CR.
    {"LowerCaseLettersDoNothing", "a~/qb~/uc~/td\n", "", {{1, "abcd"}}, "0001/001", false},
    {"UnknownLettersDoNothing", "a~/Yb~/!c\n", "", {{1, "abc"}}, "0001/001", false},
    {"SlashAtTheLineEnd", "ab~/\nLine 1\n", "", {{1, "ab"}, {2, "Line 1"}}, "0001/001", false},
    // X: the command, then the top of the document.
    {"RunGoesToTheTop",
     LinesWith(60, {{30, "~/X{true}"}}),
     "PgDn wait:1 x",
     {{1, "Line 0"}},
     "0001/001",
     false},
};

class CommandEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(CommandEscape, LeavesTheScreenItShould) {
  const EscapeCase& c = GetParam();
  ViewerHarness run(c.text, c.keys);
  for (const auto& [row, text] : c.rows) {
    EXPECT_EQ(run.Row(row), Padded(text)) << "row " << row;
  }
  if (*c.row_col != '\0') {
    EXPECT_EQ(run.RowCol(), c.row_col);
  }
  EXPECT_EQ(run.ended(), c.ended);
}

INSTANTIATE_TEST_SUITE_P(Letters, CommandEscape, ::testing::ValuesIn(kEscapeCases), CaseName());

// The bars keep their attribute whatever text an escape puts there.
TEST(CommandEscapeBars, TitleAndStatusTextAreDrawnInTheBarAttribute) {
  ViewerHarness run("~/H{Title}~/F{Help}text\n", "");
  for (int column = 0; column < platform::kColumns; ++column) {
    EXPECT_EQ(run.machine().At(0, column).attribute, 0x70) << column;
    EXPECT_EQ(run.machine().At(24, column).attribute, 0x70) << column;
  }
}

// The find escape's text replaces the whole search text: nothing of a longer
// earlier text stays behind its end. The second escape's line comes into
// view whether or not the first one's text is found (either way the top
// line becomes 1).
TEST(CommandEscapeFind, BracedTextReplacesTheWholeSearchText) {
  ViewerHarness run("~/{a much longer text}\n a much longer text ~/{ab}\n ab\n", "");
  const auto chars = run.viewer().search().text.chars();
  ASSERT_EQ(chars.size(), 63u);
  EXPECT_TRUE(chars[0] == 'a' || chars[0] == 'A');
  EXPECT_TRUE(chars[1] == 'b' || chars[1] == 'B');
  for (std::size_t i = 2; i < chars.size(); ++i) {
    EXPECT_EQ(chars[i], 0) << "byte " << i;
  }
  EXPECT_EQ(run.viewer().view().top_line, 2);
}

// At most 63 bytes of braced text are taken.
TEST(CommandEscapeFind, BracedTextIsCutAt63Bytes) {
  ViewerHarness run("~/{" + kDigits100 + "}\nLine 1\n", "");
  EXPECT_EQ(run.viewer().search().text.Text(), kDigits100.substr(0, 63));
}

// W empties the keyboard buffer first: keys typed ahead before it are gone.
TEST(CommandEscapeWait, KeysTypedAheadAreDropped) {
  ViewerHarness flushed("~/Wtext\n", "Esc PgDn wait:1 x");
  EXPECT_FALSE(flushed.ended());
  EXPECT_EQ(flushed.Row(1), Padded("text"));
  EXPECT_EQ(flushed.RowCol(), "0001/001");
}

// W on the first line holds the rest of the page back until a key comes;
// Esc then ends the program.
TEST(CommandEscapeWait, WaitsBeforeTheRestOfThePage) {
  ViewerHarness waiting(LinesWith(30, {{0, "~/WLine 0"}}), "");
  EXPECT_FALSE(waiting.ended());
  EXPECT_EQ(waiting.Row(1), Padded(""));  // the run ended inside the wait
  EXPECT_EQ(waiting.Row(2), Padded(""));

  ViewerHarness escaped(LinesWith(30, {{0, "~/WLine 0"}}), "wait:1 Esc");
  EXPECT_TRUE(escaped.ended());
  EXPECT_EQ(escaped.Row(2), Padded(""));

  ViewerHarness went_on(LinesWith(30, {{0, "~/WLine 0"}}), "wait:1 x");
  EXPECT_FALSE(went_on.ended());
  EXPECT_EQ(went_on.Row(1), Padded("Line 0"));
  EXPECT_EQ(went_on.Row(23), Padded("Line 22"));
}

// A W escape met while the text scrolls by itself, with no key waiting,
// removes nothing: the space held back by wait:70 still counts its ticks from
// the removal of Ctrl+S at tick 3, so it comes at tick 73 during the wait,
// Esc at 78, and the scrolling stops after the step at tick 80; then Esc ends.
TEST(CommandEscapeWait, AnEmptyBufferKeepsTheCountOfAWait) {
  ViewerHarness run(LinesWith(60, {{30, "wait here ~/W"}}),
                    "wait:3 Ctrl+S wait:70 Space wait:5 Esc");
  EXPECT_TRUE(run.ended());
  EXPECT_EQ(run.viewer().view().top_line, 9);
}

// A D escape scrolls in a line with a W escape: the line is drawn by the
// scroll and again by the full redraw after it, so the wait comes twice.
TEST(CommandEscapeWait, LineScrolledInByAnEscapeWaitsTwice) {
  const std::string text = LinesWith(40, {{0, "~/D"}, {23, "~/WLine 23"}});
  ViewerHarness one_key(text, "wait:1 x");
  EXPECT_FALSE(one_key.ended());
  EXPECT_EQ(one_key.RowCol(), "    /   ");  // still in the second wait: no status bar yet

  ViewerHarness two_keys(text, "wait:1 x wait:1 y");
  EXPECT_EQ(two_keys.RowCol(), "0002/001");
  EXPECT_EQ(two_keys.Row(1), Padded("Line 1"));
  EXPECT_EQ(two_keys.Row(23), Padded("Line 23"));

  ViewerHarness esc_second(text, "wait:1 x wait:1 Esc");
  EXPECT_TRUE(esc_second.ended());

  // The same with a U escape pulling the line back in from above: after
  // Down, one key is not enough for the page to be drawn again.
  const std::string up = LinesWith(40, {{0, "~/WLine 0"}, {23, "~/U"}});
  ViewerHarness up_one(up, "wait:1 a wait:1 Down wait:1 b");
  EXPECT_EQ(up_one.Row(2), Padded(""));
  ViewerHarness up_two(up, "wait:1 a wait:1 Down wait:1 b wait:1 c");
  EXPECT_EQ(up_two.Row(2), Padded("Line 1"));
  EXPECT_EQ(up_two.RowCol(), "0001/001");
}

// Among escapes of one kind on a page, the last one drawn sets the value;
// a quit comes before everything else.
TEST(CommandEscapeOrder, QuitComesBeforeALabelJump) {
  ViewerHarness run(LinesWith(60, {{0, "~/5~/QLine 0"}, {1, "Line 1"}, {40, "~#5Label five"}}), "");
  EXPECT_TRUE(run.ended());
  EXPECT_EQ(run.Row(1), Padded("Line 0"));
  EXPECT_EQ(run.Row(2), Padded(""));
}

TEST(CommandEscapeOrder, LastAutoModeOfThePageWins) {
  // S then Z: back to the top, no scrolling.
  ViewerHarness to_top(LinesWith(60, {{30, "~/S~/ZLine 30"}}), "PgDn wait:30 Enter");
  EXPECT_EQ(to_top.viewer().requests().auto_mode, escapes::AutoMode::kNone);
  EXPECT_EQ(to_top.Row(1), Padded("Line 0"));
  EXPECT_EQ(to_top.RowCol(), "0001/001");
  // Z then S: scrolling forwards from line 23, steps at ticks 8, 16 and 24.
  ViewerHarness scrolls(LinesWith(60, {{30, "~/Z~/SLine 30"}}), "PgDn wait:20 Enter");
  EXPECT_EQ(scrolls.Row(1), Padded("Line 26"));
}

// A label jump request clears the scrolling request of the same page.
TEST(CommandEscapeOrder, LabelJumpComesBeforeScrolling) {
  const std::string text = LinesWith(80, {{0, "~/5~/SLine 0"}, {40, "~#5Label five"}});
  ViewerHarness run(text, "wait:20 Enter");
  // Without scrolling the view is at the label: never a step further.
  EXPECT_EQ(run.viewer().view().top_line, 40);
  EXPECT_EQ(run.viewer().requests().auto_mode, escapes::AutoMode::kNone);
  EXPECT_EQ(run.Row(1), Padded("Label five"));
}

// A digit escape on a visible line jumps to its label once the page is drawn.
TEST(CommandEscapeOrder, DigitJumpsAfterThePage) {
  ViewerHarness run(LinesWith(80, {{3, "~/5Line 3"}, {50, "~#5Label five"}}), "");
  EXPECT_EQ(run.viewer().requests().pending_label, 0);
  EXPECT_EQ(run.RowCol(), "0051/001");
  EXPECT_EQ(run.Row(1), Padded("Label five"));
}

// P on the first page: only a function key gets away, to a page whose R
// escape gives the other keys back.
TEST(CommandEscapeRestrict, FunctionKeyToAPageThatReleases) {
  const std::string text =
      LinesWith(100, {{0, "~/PMenu: F2 for part two"}, {40, "~#2Part two"}, {41, "~/RLine 41"}});
  ViewerHarness stuck(text, "PgDn Down End Right U Ctrl+S");
  EXPECT_EQ(stuck.RowCol(), "0001/001");

  ViewerHarness run(text, "PgDn Down F2 PgDn");
  EXPECT_EQ(run.viewer().requests().restrict_keys, escapes::RestrictKeys::kAllKeys);
  EXPECT_EQ(run.RowCol(), "0064/001");
}

}  // namespace
}  // namespace foliant::testing
