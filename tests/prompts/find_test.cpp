// Find and continue: the F prompt, the search's passes, C, and the find escape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prompts/finder.h"
#include "support/case_names.h"
#include "support/test_support.h"

namespace foliant::testing {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

using namespace std::string_literals;

// Checks the find feature at three levels: whole key scripts run through HeadlessRun, single lines
// passed to MatchInLine, and Search with ContinueFind on a SearchState. A key script ends in a
// status bar position and a first window row, which the cases compare. Later keys depend on
// earlier ones, because the text entered at one F prompt is kept for the next prompt and for C.
// The status bar counts rows and columns from 1, while ViewPosition and the numbers in the
// generated lines count from 0.
std::span<const uint8_t> Bytes(std::string_view text) {
  // The span borrows the caller's characters and copies nothing, so the text has to outlive every
  // use of the result.
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Numbered lines with a word added to some of them.
std::string LinesWith(int count, const std::vector<int>& marked, std::string_view word) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "Line " + std::to_string(i);
    if (std::find(marked.begin(), marked.end(), i) != marked.end()) {
      text += " ";
      text += word;
    }
    text += "\n";
  }
  return text;
}

const std::string kRows = "alpha\nThe Row here\nnothing\nmixed rOw\nrow lower\n";
// Six runs of ten letters plus three make 63, as many as the find field has cells. The case that
// types a further z still finds the line, because the field takes no 64th character.
const std::string kLong63 = "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabc";

struct FindCase {
  const char* name;
  // This is a std::string and not a char pointer because one case has NULs inside its text; its
  // literal needs the s suffix, or the text would stop at the first NUL.
  std::string text;
  std::string keys;
  const char* row_col;  // the status bar's row and column after the keys
  const char* row1;     // how row 1 begins then
};

// At offset 0, F starts one byte into the top line, goes on through the lines below and then wraps
// to the first line. In "row here" that leaves "ow here", so a second F moves on to "c row". In
// "xx row and row" a hit is still ahead and the page stays.
const std::vector<FindCase>& FindCases() {
  static const std::vector<FindCase> kCases = {
      {"FindIgnoresTheCaseOfLetters", kRows, "F str:row Enter", "0002/001", "The Row here"},
      {"ContinueFindsTheNextLine", kRows, "F str:row Enter C", "0004/001", "mixed rOw"},
      {"ContinueAgain", kRows, "F str:row Enter C C", "0005/001", "row lower"},
      {"ContinueWrapsToTheFirstHitFromTheTop", kRows, "F str:row Enter C C C", "0002/001",
       "The Row here"},
      {"WrappedPassFindsTopLineStart", "row first and more text\nb\nc\n", "F str:row Enter",
       "0001/001", "row first"},
      {"TheWrappedPassResetsTheOffset", "row first and more text here, and more\nb\nc\n",
       "Right F str:row Enter", "0001/001", "row first"},
      {"FindAgainStaysForALaterHit", "a\nxx row and row\nc row\n", "F str:row Enter F Enter",
       "0002/001", "xx row"},
      {"FindAgainLeavesAFirstByteHit", "a\nrow here\nc row\n", "F str:row Enter F Enter",
       "0003/001", "c row"},
      {"ContinueSearchesBelowTheNewTop", LinesWith(40, {1, 5, 10}, "target"),
       "F str:target Enter Down Down Down Down Down C", "0011/001", "Line 10 target"},
      {"ContinueOnASingleHitStays", LinesWith(40, {7}, "target"), "F str:target Enter C",
       "0008/001", "Line 7 target"},
      {"FindPastTheEndSearchesAll", "row\nb\nc\nd\ne\n", "N str:6 Enter F str:row Enter",
       "0001/001", "row"},
      {"ContinuePastTheEndSearchesAll", "row\nb\nc\nd\ne\n", "F str:row Enter N str:6 Enter C",
       "0001/001", "row"},
      {"TheFirstLineIsFoundFromAnywhere", LinesWith(60, {0}, "unique"),
       "PgDn PgDn F str:unique Enter", "0001/001", "Line 0 unique"},
      {"ATextOf63Characters", "a\nb\nx " + kLong63 + " y\n", "F str:" + kLong63 + "z Enter",
       "0003/001", "x abcdefghij"},
      {"EscAtThePromptLeavesThePage", kRows, "F str:row Enter F Esc", "0002/001", "The Row here"},
      {"EnterOnAnEmptyFieldLeavesThePage", kRows, "F str:row Enter F Home Enter", "0002/001",
       "The Row here"},
      {"NothingFoundKeepsTopAndOffset", NumberedLines(40), "PgDn Right F str:zzz Enter", "0018/021",
       ""},
      {"TheLineFoundIsNotClamped", NumberedLines(40), "F str:39 Enter", "0040/001", "Line 39"},
      // A first pass that would start past the top line's CR looks at nothing
      // there, instead of running into the next line and leaving the top line.
      {"OffsetPastTheTopLinesEnd", "short\n0123456789abcdefghij target\nmore\n",
       "Right F str:target Enter", "0002/001", "0123456789"},
      {"EmptyTopLine", "\ntarget\nb\n", "F str:target Enter", "0002/001", "target"},
      {"OffsetPastTheLastLinesEnd", "target here\nb\nlast\n",
       "N str:3 Enter Right F str:target Enter", "0001/001", "target here"},
      {"ContinueWithoutASearchFindsNothing", kRows, "C", "0001/001", "alpha"},
      // Esc empties the field, and an empty field finds nothing, not even NULs.
      {"ContinueAfterEscFindsNothing", "alpha\nThe Row here\nx\0\0\0y\n"s,
       "F str:row Enter F Esc C", "0002/001", "The Row here"},
      // The find escape: the text replaces the search text, the top line moves
      // one down and the search runs from there.
      {"EscapeSearchesFromTheLineBelow", "~/{gamma}\nalpha\ngamma here\nend\n", "", "0003/001",
       "gamma here"},
      {"EscapeWithAnEmptyText", "~/{}\nalpha\nb\n", "", "0002/001", "alpha"},
  };
  return kCases;
}

class FindTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindTest, MovesTheWindow) {
  const FindCase& c = GetParam();
  HeadlessRun run(c.text, c.keys);
  EXPECT_EQ(run.RowCol(), c.row_col);
  // Only as many characters as row1 has are compared, so a case can give just the beginning of a
  // row. An empty row1 compares nothing and leaves the decision to the status bar.
  EXPECT_EQ(run.Row(1).substr(0, std::string_view(c.row1).size()), c.row1);
  EXPECT_FALSE(run.outcome().ended);
}

INSTANTIATE_TEST_SUITE_P(Passes, FindTest, ::testing::ValuesIn(FindCases()), CaseName());

TEST(FindPrompt, AsksOnTheStatusRow) {
  HeadlessRun run(kRows, "F");
  // The 13 characters of the prompt and 66 blanks cover columns 0 to 78; column 79 is left out
  // because the prompt does not own it.
  EXPECT_EQ(run.Text(24, 0, 79), "Enter string:" + std::string(66, ' '));
  for (int column = 0; column < 15; ++column) {
    EXPECT_EQ(run.Attribute(24, column), 0x70) << column;
  }
  // The entry field is columns 15 to 77, which is 63 cells. Its attribute makes the width visible
  // while the field is still empty.
  for (int column = 15; column < 78; ++column) {
    EXPECT_EQ(run.Attribute(24, column), 0x71) << column;
  }
  // Column 79 keeps the status bar's cell.
  EXPECT_EQ(run.Attribute(24, 79), 0x70);
  EXPECT_EQ(run.machine().Cursor(), (platform::CursorPosition{24, 15}));
}

TEST(FindPrompt, TheNextPromptShowsTheTextInCapitals) {
  HeadlessRun run(kRows, "F str:rOw Enter F");
  EXPECT_EQ(run.Text(24, 15, 4), "ROW ");
  // 0x70 marks text kept from an earlier prompt; a character typed now, or an empty cell, would
  // have 0x71.
  EXPECT_EQ(run.Attribute(24, 15), 0x70);
}

TEST(FindPrompt, TheEscapeTextIsWhatTheNextPromptShows) {
  // The escape in the first line acts before F is pressed, and it stores its text where the prompt
  // finds its previous entry.
  HeadlessRun run("~/{gamma}\nalpha\ngamma here\nend\n", "F");
  EXPECT_EQ(run.Text(24, 15, 6), "GAMMA ");
}

struct MatchCase {
  const char* name;
  std::string line;
  std::string text;  // as the search leaves it, in capitals
  bool found;
};

std::string MatchName(const ::testing::TestParamInfo<MatchCase>& info) {
  return info.param.name;
}

class MatchInLineTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchInLineTest, LooksAtOneLine) {
  const MatchCase& c = GetParam();
  // The second line is a trap: a comparison that ran over the end of the first line would find ABC
  // there. It would turn "xx ab" against ABC, and the empty line against A, into matches.
  const auto image = ImageFromText(c.line + "\nnext line ABC\n");
  ASSERT_TRUE(image);
  EXPECT_EQ(prompts::MatchInLine(*image, image->LineStart(0), Bytes(c.text)), c.found);
}

// The brace and bracket codes differ by 0x20, just as small and capital letters do, so folding by
// that bit alone would wrongly match them. For "aab" against AB, the attempt at byte 0 fails on
// the second a, and the next one has to begin at byte 1, not after the failed byte.
INSTANTIATE_TEST_SUITE_P(Cases,
                         MatchInLineTest,
                         ::testing::ValuesIn(std::vector<MatchCase>{
                             {"LowerCaseLettersMatchCapitals", "xx abc", "ABC", true},
                             {"OnlyLettersAreFolded", "{x}", "[X]", false},
                             {"EscapesAreText", "a ~/q~#3 b", "~/Q~#3", true},
                             {"OtherBytesCompareRaw", "caf\x82", "CAF\x82", true},
                             {"AccentedCapitalsDoNotMatch", "caf\x82", "CAF\x90", false},
                             {"APartialMatchResumesOneByteOn", "aab", "AB", true},
                             {"TheLineEndsTheComparison", "xx ab", "ABC", false},
                             {"AnEmptyLine", "", "A", false},
                         }),
                         MatchName);

TEST(MatchInLine, AtTheLinesCrNothingMatches) {
  const auto image = ImageFromText("abc\n");
  ASSERT_TRUE(image);
  // Byte 3 is the CR after "abc". The line is over there, so even a search for the CR itself
  // fails, while a start at byte 2 still sees the last letter.
  EXPECT_FALSE(prompts::MatchInLine(*image, image->LineStart(0) + 3, Bytes("\r")));
  EXPECT_FALSE(prompts::MatchInLine(*image, image->LineStart(0) + 3, Bytes("C")));
  EXPECT_TRUE(prompts::MatchInLine(*image, image->LineStart(0) + 2, Bytes("C")));
}

// The search through its interface: the text is upper-cased in place and its
// length kept for the continues after it.
TEST(Search, UpperCasesTheTextAndSetsTheLength) {
  const auto image = ImageFromText(kRows);
  ASSERT_TRUE(image);
  prompts::SearchState search;
  search.text.Assign(Bytes("rOw"));
  const auto found = prompts::Search(*image, search, {0, 0});
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, (prompts::ViewPosition{1, 0}));
  EXPECT_EQ(search.text.Text(), "ROW");
  EXPECT_EQ(search.length, 3);
  EXPECT_EQ(prompts::ContinueFind(*image, search, *found), (prompts::ViewPosition{3, 0}));
}

TEST(Search, AnEmptyDocumentHoldsNothing) {
  const auto image = ImageFromText("");
  ASSERT_TRUE(image);
  prompts::SearchState search;
  search.text.Assign(Bytes("A"));
  EXPECT_FALSE(prompts::Search(*image, search, {0, 0}));
  // The state still holds its text from the call above, so the empty document is what makes the
  // continue fail.
  EXPECT_FALSE(prompts::ContinueFind(*image, search, {0, 0}));
}

}  // namespace
}  // namespace foliant::testing
