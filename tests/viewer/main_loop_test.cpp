// The viewer on the headless machine: start-up, the first page, the keys of
// the main loop, line rendering and the exit.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/case_names.h"
#include "support/test_support.h"

namespace foliant::testing {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

using platform::Cell;
using platform::CursorPosition;

constexpr CursorPosition kAfterStatusBar{24, 79};  // the firmware path's last cell
constexpr CursorPosition kStatusBarStart{23, 0};   // where the status bar puts the cursor

std::string Repeat(std::string_view item, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) {
    keys += std::string(item) + " ";
  }
  return keys;
}

// Sixty lines of lengths 40 to 120, each starting with its number, so that
// every horizontal offset up to 100 shows something different.
std::string LongLines() {
  std::string text;
  for (int i = 0; i < 60; ++i) {
    std::string line = "Line " + std::to_string(i) + ":";
    const std::size_t length = 40 + static_cast<std::size_t>(i % 5) * 20;
    for (std::size_t j = line.size(); j < length; ++j) {
      line.push_back(static_cast<char>('a' + (i + j) % 26));
    }
    text += line + "\n";
  }
  return text;
}

ExpectedScreen ScreenOf(const platform::Machine& machine) {
  ExpectedScreen screen;
  for (int row = 0; row < platform::kRows; ++row) {
    for (int column = 0; column < platform::kColumns; ++column) {
      screen.At(row, column) = machine.At(row, column);
    }
  }
  return screen;
}

TEST(FirstPage, ShowsTitleWindowAndStatusBar) {
  RunConfig config;
  config.pack.title = "A Title";
  const std::string text = NumberedLines(30);
  HeadlessRun run(text, "", config);
  EXPECT_TRUE(ScreenIs(run.machine(), ViewerPage(text, 0, 0, 0x1F, "A Title")));
  EXPECT_EQ(run.cursor(), kAfterStatusBar);
  EXPECT_FALSE(run.outcome().ended);
  EXPECT_EQ(run.outcome().exit_code, std::nullopt);
}

TEST(FirstPage, WindowTakesTheStoredColour) {
  RunConfig config;
  config.pack.text_attribute = 0x4E;
  const std::string text = NumberedLines(5);
  HeadlessRun run(text, "", config);
  EXPECT_TRUE(ScreenIs(run.machine(), ViewerPage(text, 0, 0, 0x4E)));
}

TEST(FirstPage, EmptyDocumentShowsAnEmptyWindow) {
  HeadlessRun run("", "End PgDn Down Up PgUp");
  EXPECT_TRUE(ScreenIs(run.machine(), ViewerPage("", 0, 0)));
}

struct NavigationCase {
  const char* name;
  const char* keys;
  int top_line;
  int horizontal_offset;
};

class NavigationTest : public ::testing::TestWithParam<NavigationCase> {};

// Every key leaves the screen a full redraw at the new position would show,
// one-line scrolls included.
TEST_P(NavigationTest, ShowsThePageAtTheNewPosition) {
  const NavigationCase& c = GetParam();
  const std::string text = LongLines();
  HeadlessRun run(text, c.keys);
  EXPECT_TRUE(ScreenIs(run.machine(), ViewerPage(text, c.top_line, c.horizontal_offset)));
  EXPECT_EQ(run.cursor(), kAfterStatusBar);
  EXPECT_FALSE(run.outcome().ended);
}

INSTANTIATE_TEST_SUITE_P(
    Keys,
    NavigationTest,
    ::testing::Values(NavigationCase{"NoKey", "", 0, 0},
                      NavigationCase{"PgDn", "PgDn", 23, 0},
                      NavigationCase{"PgDnTwiceStopsAtTheLastPage", "PgDn PgDn", 37, 0},
                      NavigationCase{"PgDnAtTheEnd", "PgDn PgDn PgDn", 37, 0},
                      NavigationCase{"PgDnPgUp", "PgDn PgUp", 0, 0},
                      NavigationCase{"PgUpFromLine24", "Down PgDn PgUp", 1, 0},
                      NavigationCase{"PgUpStopsAtTheTop", "Down Down PgUp", 0, 0},
                      NavigationCase{"End", "End", 37, 0},
                      NavigationCase{"EndPgUp", "End PgUp", 14, 0},
                      NavigationCase{"EndPgUpPgUp", "End PgUp PgUp", 0, 0},
                      NavigationCase{"Down", "Down", 1, 0},
                      NavigationCase{"DownsAndUp", "Down Down Down Up", 2, 0},
                      NavigationCase{"DownAtTheEnd", "End Down", 37, 0},
                      NavigationCase{"UpFromTheEnd", "End Up", 36, 0},
                      NavigationCase{"UpAtTheTop", "Up", 0, 0},
                      NavigationCase{"Right", "Right", 0, 20},
                      NavigationCase{"RightsAndLeft", "Right Right Right Left", 0, 40},
                      NavigationCase{"RightPastTheLongestLine",
                                     "Right Right Right Right Right Right", 0, 120},
                      NavigationCase{"LeftAtZero", "Left", 0, 0},
                      NavigationCase{"PagingKeepsTheOffset", "Right Right PgDn", 23, 40},
                      NavigationCase{"ScrollingKeepsTheOffset", "Right Down Down", 2, 20},
                      NavigationCase{"UpKeepsTheOffset", "End Right Up", 36, 20},
                      NavigationCase{"Home", "PgDn Right Down Home", 0, 0},
                      NavigationCase{"EndResetsTheOffset", "Right Right End", 37, 0}),
    CaseName());

struct OffsetCapCase {
  int rights;
  int horizontal_offset;
};

void PrintTo(const OffsetCapCase& c, std::ostream* out) {
  *out << c.rights << " x Right";
}

class OffsetCapTest : public ::testing::TestWithParam<OffsetCapCase> {};

// The column field shows the offset + 1 in three digits: 001 at 1000 and
// 021 at the cap of 1020.
TEST_P(OffsetCapTest, RightStopsAt1020) {
  const OffsetCapCase& c = GetParam();
  const std::string text = "short\n" + std::string(1100, 'w') + "0123456789\n";
  HeadlessRun run(text, Repeat("Right", c.rights));
  EXPECT_TRUE(ScreenIs(run.machine(), ViewerPage(text, 0, c.horizontal_offset)));
}

INSTANTIATE_TEST_SUITE_P(Steps,
                         OffsetCapTest,
                         ::testing::Values(OffsetCapCase{50, 1000},
                                           OffsetCapCase{51, 1020},
                                           OffsetCapCase{52, 1020},
                                           OffsetCapCase{60, 1020}));

TEST(OffsetCap, LeftFromTheCapStepsBackBy20) {
  const std::string text = std::string(1100, 'w') + "\n";
  HeadlessRun run(text, Repeat("Right", 55) + "Left");
  EXPECT_TRUE(ScreenIs(run.machine(), ViewerPage(text, 0, 1000)));
}

struct LengthCase {
  int lines;
  const char* keys;
  int top_line;
};

void PrintTo(const LengthCase& c, std::ostream* out) {
  *out << c.lines << " lines, " << c.keys;
}

class DocumentLengthTest : public ::testing::TestWithParam<LengthCase> {};

// The last page shows the last 23 lines; a document of 23 lines or fewer
// never moves, and the line table's last entry is never shown as a line.
TEST_P(DocumentLengthTest, KeysKeepTheLastPageFull) {
  const LengthCase& c = GetParam();
  const std::string text = NumberedLines(c.lines);
  HeadlessRun run(text, c.keys);
  EXPECT_TRUE(ScreenIs(run.machine(), ViewerPage(text, c.top_line, 0)));
}

INSTANTIATE_TEST_SUITE_P(Lengths,
                         DocumentLengthTest,
                         ::testing::Values(LengthCase{30, "End", 7},
                                           LengthCase{20, "End", 0},
                                           LengthCase{23, "End", 0},
                                           LengthCase{24, "End", 1},
                                           LengthCase{24, "Down Down", 1},
                                           LengthCase{47, "PgDn PgDn", 24},
                                           LengthCase{10, "End", 0},
                                           LengthCase{10, "Down", 0},
                                           LengthCase{10, "PgDn", 0},
                                           LengthCase{10, "PgDn Down End Up PgUp", 0},
                                           LengthCase{1, "End", 0}));

TEST(DocumentLength, RowFieldShowsTheLastFourDigitsOfLongDocuments) {
  const std::string text(12000, '\n');
  HeadlessRun run(text, "End");
  EXPECT_TRUE(ScreenIs(run.machine(), ViewerPage(text, 11977, 0)));
  EXPECT_EQ(run.RowCol(), "1978/001");
}

// What a key redraws, told apart by two marks. The document's second line
// ends with a colour escape, so every window blanked after the first page
// is blanked in 4Eh, while the first page's blank cells are 1Fh. And S
// puts the viewer on the direct path first: there the status bar leaves
// the hardware cursor at (23, 0), where the first page left it at (24, 79).
enum class Drawn { kNothing, kStatusBar, kFullRedraw };

struct RedrawCase {
  const char* name;
  const char* key;
  Drawn drawn;
  const char* row_1;  // the start of row 1 afterwards
};

class RedrawTest : public ::testing::TestWithParam<RedrawCase> {};

TEST_P(RedrawTest, RedrawsWhatTheKeyAsks) {
  const RedrawCase& c = GetParam();
  std::string text = NumberedLines(60);
  text.replace(text.find("Line 1\n"), 7, "Line 1~4E\n");
  HeadlessRun first_page(text, "");
  HeadlessRun run(text, std::string("S ") + c.key);
  EXPECT_EQ(run.Text(1, 0, 6), c.row_1);
  switch (c.drawn) {
    case Drawn::kNothing:
      EXPECT_TRUE(ScreenIs(run.machine(), ScreenOf(first_page.machine())));
      EXPECT_EQ(run.cursor(), kAfterStatusBar);
      break;
    case Drawn::kStatusBar:
      EXPECT_EQ(run.cursor(), kStatusBarStart);
      EXPECT_EQ(run.Attribute(12, 79), 0x1F) << "the window was blanked again";
      break;
    case Drawn::kFullRedraw:
      EXPECT_EQ(run.cursor(), kStatusBarStart);
      EXPECT_EQ(run.Attribute(12, 79), 0x4E) << "the window was not blanked again";
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys,
    RedrawTest,
    ::testing::Values(RedrawCase{"PgUpAtTheTop", "PgUp", Drawn::kNothing, "Line 0"},
                      RedrawCase{"UpAtTheTop", "Up", Drawn::kNothing, "Line 0"},
                      RedrawCase{"Enter", "Enter", Drawn::kNothing, "Line 0"},
                      RedrawCase{"Tab", "Tab", Drawn::kNothing, "Line 0"},
                      RedrawCase{"Space", "Space", Drawn::kNothing, "Line 0"},
                      RedrawCase{"Backspace", "Bksp", Drawn::kNothing, "Line 0"},
                      RedrawCase{"Insert", "Ins", Drawn::kNothing, "Line 0"},
                      RedrawCase{"Delete", "Del", Drawn::kNothing, "Line 0"},
                      RedrawCase{"LetterA", "a", Drawn::kNothing, "Line 0"},
                      RedrawCase{"LetterQ", "Q", Drawn::kNothing, "Line 0"},
                      RedrawCase{"LetterZ", "z", Drawn::kNothing, "Line 0"},
                      RedrawCase{"Digit", "5", Drawn::kNothing, "Line 0"},
                      RedrawCase{"Tilde", "~", Drawn::kNothing, "Line 0"},
                      RedrawCase{"CtrlA", "Ctrl+A", Drawn::kNothing, "Line 0"},
                      RedrawCase{"AltX", "Alt+X", Drawn::kNothing, "Line 0"},
                      RedrawCase{"Down", "Down", Drawn::kStatusBar, "Line 1"},
                      RedrawCase{"LeftAtZero", "Left", Drawn::kFullRedraw, "Line 0"},
                      RedrawCase{"Right", "Right", Drawn::kFullRedraw, "      "},
                      RedrawCase{"HomeAtTheTop", "Home", Drawn::kFullRedraw, "Line 0"},
                      RedrawCase{"End", "End", Drawn::kFullRedraw, "Line 3"},
                      RedrawCase{"PgDn", "PgDn", Drawn::kFullRedraw, "Line 2"}),
    CaseName());

TEST(ScreenPath, SFlipsThePathWithoutDrawing) {
  const std::string text = NumberedLines(60);
  HeadlessRun firmware(text, "PgDn");
  for (const char* keys : {"S PgDn", "s PgDn", "S S S PgDn"}) {
    HeadlessRun direct(text, keys);
    EXPECT_TRUE(ScreenIs(direct.machine(), ScreenOf(firmware.machine()))) << keys;
    EXPECT_EQ(direct.cursor(), kStatusBarStart) << keys;
  }
  for (const char* keys : {"S S PgDn", "S s PgDn", "s S S s PgDn"}) {
    HeadlessRun back(text, keys);
    EXPECT_TRUE(ScreenIs(back.machine(), ScreenOf(firmware.machine()))) << keys;
    EXPECT_EQ(back.cursor(), kAfterStatusBar) << keys;
  }
}

// S shares its scan code with Ctrl+S and Alt+S, which scroll by themselves;
// the letter itself only flips the path and never reaches the action table.
TEST(ScreenPath, SNeverReachesTheActionTable) {
  const std::string text = NumberedLines(60);
  for (const char* keys : {"S wait:20", "s wait:20"}) {
    HeadlessRun run(text, keys);
    EXPECT_EQ(run.Text(1, 0, 7), "Line 0 ") << keys;
  }
  HeadlessRun scrolling(text, "Ctrl+S wait:20");
  EXPECT_NE(scrolling.Text(1, 0, 7), "Line 0 ");
}

// A document whose line 23 ends in an O escape (hidden text, never shown
// again by the document): Up keeps the text hidden, every other key shows it.
class HiddenTextKeysTest : public ::testing::Test {
 protected:
  HiddenTextKeysTest() : plain_(NumberedLines(60)), text_(plain_) {
    text_.replace(text_.find("Line 23\n"), 8, "Line 23~/O\n");
  }
  std::string plain_;
  std::string text_;
};

TEST_F(HiddenTextKeysTest, UpScrollsInABlankRow) {
  HeadlessRun run(text_, "Down Up");
  ExpectedScreen expected = ViewerPage(plain_, 0, 0);
  expected.BlankRow(1, 0x1F);
  EXPECT_TRUE(ScreenIs(run.machine(), expected));
}

TEST_F(HiddenTextKeysTest, DownAndPgUpShowTextAgain) {
  HeadlessRun down(text_, "Down Down");
  EXPECT_TRUE(ScreenIs(down.machine(), ViewerPage(plain_, 2, 0)));
  HeadlessRun page_up(text_, "Down PgUp");
  EXPECT_TRUE(ScreenIs(page_up.machine(), ViewerPage(plain_, 0, 0)));
}

struct ModeCase {
  uint8_t mode;
  bool accepted;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << "mode " << int{c.mode};
}

class VideoModeTest : public ::testing::TestWithParam<ModeCase> {};

// Only the 80-column text modes 2, 3 and 7 are shown; any other mode gets
// the message with its bell through the console, and the program ends with
// return code 0 before drawing anything of its own.
TEST_P(VideoModeTest, AcceptsOnlyTheTextModes) {
  const ModeCase& c = GetParam();
  RunConfig config;
  config.host.video_mode = c.mode;
  const std::string text = NumberedLines(60);
  HeadlessRun run(text, "PgDn", config);
  if (c.accepted) {
    EXPECT_TRUE(ScreenIs(run.machine(), ViewerPage(text, 23, 0)));
    EXPECT_FALSE(run.outcome().ended);
    EXPECT_EQ(run.host().beeps(), 0);
    // The direct path writes into the adapter that the mode uses.
    HeadlessRun direct(text, "S PgDn", config);
    EXPECT_TRUE(ScreenIs(direct.machine(), ViewerPage(text, 23, 0)));
    EXPECT_EQ(direct.cursor(), kStatusBarStart);
    return;
  }
  ExpectedScreen expected;
  expected.Text(0, 0, "Wrong video mode, cannot display text", 0x07);
  EXPECT_TRUE(ScreenIs(run.machine(), expected));
  EXPECT_EQ(run.cursor(), (CursorPosition{1, 0}));
  EXPECT_EQ(run.host().beeps(), 1);
  EXPECT_TRUE(run.outcome().ended);
  EXPECT_EQ(run.outcome().exit_code, 0);
  EXPECT_EQ(run.machine().GetVideoMode(), c.mode);
}

INSTANTIATE_TEST_SUITE_P(Modes,
                         VideoModeTest,
                         ::testing::Values(ModeCase{2, true},
                                           ModeCase{3, true},
                                           ModeCase{7, true},
                                           ModeCase{0, false},
                                           ModeCase{1, false},
                                           ModeCase{4, false},
                                           ModeCase{5, false},
                                           ModeCase{6, false},
                                           ModeCase{8, false},
                                           ModeCase{0x0D, false},
                                           ModeCase{0x13, false},
                                           ModeCase{0xFF, false}),
                         [](const auto& p) { return "Mode" + std::to_string(p.param.mode); });

TEST(Exit, EscBlanksTheStatusRowAndKeepsTheWindow) {
  const std::string text = NumberedLines(60);
  HeadlessRun run(text, "PgDn Esc PgDn");
  ExpectedScreen expected = ViewerPage(text, 23, 0);
  expected.BlankRow(24, 0x17);
  EXPECT_TRUE(ScreenIs(run.machine(), expected));
  EXPECT_EQ(run.cursor(), kStatusBarStart);
  EXPECT_TRUE(run.outcome().ended);
  EXPECT_EQ(run.outcome().exit_code, 0);
}

// Esc and a quit escape end the program by returning from the main loop,
// with its exit code: nothing is thrown to unwind the viewer (which, in a
// program linked statically, first sorted the whole unwind table).
TEST(Exit, EndsByReturningFromTheMainLoop) {
  const std::string text = "~/Q\n" + NumberedLines(60);
  for (const char* keys : {"PgDn Esc", "Down Down"}) {
    SCOPED_TRACE(keys);
    const std::string shown = keys[0] == 'P' ? NumberedLines(60) : text;
    document::PackResult packed = document::PackImage(
        std::span(reinterpret_cast<const uint8_t*>(shown.data()), shown.size()), {});
    ASSERT_EQ(packed.error, "");
    document::LoadResult loaded = document::DocumentImage::FromFileBytes(packed.file);
    ASSERT_NE(loaded.image, nullptr) << loaded.error;
    headless::KeyScript script;
    std::string error;
    ASSERT_TRUE(headless::ParseKeyScript(keys, script, error));
    headless::HeadlessHost host(std::move(script), {});
    platform::Machine machine(host);
    viewer::Viewer viewer(machine, *loaded.image);
    int code = -1;
    EXPECT_NO_THROW(code = viewer.Run());
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(machine.Ended());
  }
}

// On the direct path placing the cursor for the prompt after the program
// does not move it: it stays where the first page's status bar left it.
TEST(Exit, OnTheDirectPathTheCursorStays) {
  const std::string text = NumberedLines(60);
  HeadlessRun run(text, "S Esc");
  ExpectedScreen expected = ViewerPage(text, 0, 0);
  expected.BlankRow(24, 0x17);
  EXPECT_TRUE(ScreenIs(run.machine(), expected));
  EXPECT_EQ(run.cursor(), kAfterStatusBar);
  EXPECT_TRUE(run.outcome().ended);
}

// --- Line rendering ---

// Expected cells of a row: text in one attribute after another.
struct Span {
  std::string text;
  uint8_t attribute;
};

struct RenderCase {
  const char* name;
  std::string line;         // drawn as line 1, on row 2
  std::vector<Span> shown;  // row 2 from column 0
  uint8_t next_attribute;   // the colour of line 2, "next", on row 3
  bool next_shown = true;
};

class RenderTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderTest, DrawsTheLineAndActsOnItsEscapes) {
  const RenderCase& c = GetParam();
  const std::string text = "top\n" + c.line + "\nnext\n";
  HeadlessRun run(text, "");
  ExpectedScreen expected = ViewerPage("top\n", 0, 0);
  int column = 0;
  for (const Span& span : c.shown) {
    expected.Text(2, column, span.text, span.attribute);
    column += static_cast<int>(span.text.size());
  }
  if (c.next_shown) {
    expected.Text(3, 0, "next", c.next_attribute);
  }
  EXPECT_TRUE(ScreenIs(run.machine(), expected));
}

INSTANTIATE_TEST_SUITE_P(
    Lines,
    RenderTest,
    ::testing::Values(
        RenderCase{"Plain", "abc", {{"abc", 0x1F}}, 0x1F},
        RenderCase{"TwoTildesShowOne", "a~~b", {{"a~b", 0x1F}}, 0x1F},
        RenderCase{"TildeBeforeBraceDisappears", "a~{b}", {{"a{b}", 0x1F}}, 0x1F},
        RenderCase{"TildeBeforeOneHexDigit", "a~5z", {{"a5z", 0x1F}}, 0x1F},
        RenderCase{"TildeAndHexDigitAtLineEnd", "a~5", {{"a5", 0x1F}}, 0x1F},
        RenderCase{"TildeHexDigitThenHighByte", "~5\xC4", {{"5\xC4", 0x1F}}, 0x1F},
        RenderCase{"TildeBeforeOtherCharacter", "a~qb", {{"a~qb", 0x1F}}, 0x1F},
        RenderCase{"TildeBeforeSpace", "~ x", {{"~ x", 0x1F}}, 0x1F},
        RenderCase{"TildeBeforeHighByte", "~\xAB", {{"~\xAB", 0x1F}}, 0x1F},
        RenderCase{"TildeAtLineEnd", "ab~", {{"ab~", 0x1F}}, 0x1F},
        RenderCase{"LabelAtLineStart", "~#3Intro", {{"Intro", 0x1F}}, 0x1F},
        RenderCase{"LabelMidLine", "a~#xb", {{"ab", 0x1F}}, 0x1F},
        RenderCase{"LabelAtLineEnd", "ab~#", {{"ab", 0x1F}}, 0x1F},
        RenderCase{"ColourMidLine", "ab~4Ecd", {{"ab", 0x1F}, {"cd", 0x4E}}, 0x4E},
        RenderCase{"ColourLowerCaseDigits", "~4eab", {{"ab", 0x4E}}, 0x4E},
        RenderCase{"TwoColours", "a~4Eb~2Ac", {{"a", 0x1F}, {"b", 0x4E}, {"c", 0x2A}}, 0x2A},
        RenderCase{"ColourCutByTheLineEnd", "ab~4", {{"ab4", 0x1F}}, 0x1F},
        RenderCase{"ColourWithOneHexDigit", "~4Gx", {{"4Gx", 0x1F}}, 0x1F},
        RenderCase{"EscapesTakeNoColumn", "~#1~4E~~", {{"~", 0x4E}}, 0x4E},
        RenderCase{"LowerCaseCommandDoesNothing", "a~/qb", {{"ab", 0x1F}}, 0x1F},
        RenderCase{"SlashAtLineEnd", "ab~/", {{"ab", 0x1F}}, 0x1F},
        RenderCase{"ControlBytesAreCharacters", "\x1B[1m\a\t\b", {{"\x1B[1m\a\t\b", 0x1F}}, 0x1F},
        RenderCase{"NulIsACharacter",
                   std::string("a\0b", 3),
                   {{std::string("a\0b", 3), 0x1F}},
                   0x1F},
        RenderCase{"HiddenTextKeepsItsColumns", "x~/Oabc~/Nz", {{"x   z", 0x1F}}, 0x1F},
        RenderCase{"HiddenTextStaysHidden", "x~/Oabc", {{"x", 0x1F}}, 0x1F, false},
        RenderCase{"LongLineIsCut", std::string(100, 'L'), {{std::string(80, 'L'), 0x1F}}, 0x1F},
        RenderCase{"EscapeAfterColumn80Unread",
                   std::string(80, 'x') + "~4Eyz",
                   {{std::string(80, 'x'), 0x1F}},
                   0x1F},
        RenderCase{"EscapeBeforeColumn80Acts",
                   std::string(79, 'x') + "~4Eyz",
                   {{std::string(79, 'x'), 0x1F}, {"y", 0x4E}},
                   0x4E}),
    CaseName());

// With an offset of 20 the skipped bytes are not interpreted: an escape
// among them does nothing, one cut by the offset is read from where it ends.
// The first page, at offset 0, acts on every escape and ends in 4Eh.
TEST(RenderOffset, SkippedBytesAreNotInterpreted) {
  const std::string x18(18, 'x');
  const std::string lines[] = {
      "fifteen chars..",           // row 1: blank
      std::string(20, 'a'),        // row 2: exactly 20, blank
      std::string(20, 'a') + "b",  // row 3: one character
      x18 + "~2Aabc",              // row 4: "Aabc", the escape skipped
      x18 + "x~3Babc",             // row 5: "3Babc", the tilde skipped
      x18 + "x~#1abc",             // row 6: "#1abc"
      x18 + "~/Oabc",              // row 7: "Oabc", nothing hidden
      x18 + "xx~5Cabc",            // row 8: "abc" in 5Ch, the escape acts
      "after",                     // row 9: blank, too short
      std::string(20, 'c') + "d",  // row 10: "d" in 5Ch
      "~4E",                       // row 11: blank
  };
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  HeadlessRun run(text, "Right");
  ExpectedScreen expected = ViewerPage("", 0, 20, 0x4E);
  expected.Text(3, 0, "b", 0x4E)
      .Text(4, 0, "Aabc", 0x4E)
      .Text(5, 0, "3Babc", 0x4E)
      .Text(6, 0, "#1abc", 0x4E)
      .Text(7, 0, "Oabc", 0x4E)
      .Text(8, 0, "abc", 0x5C)
      .Text(10, 0, "d", 0x5C);
  EXPECT_TRUE(ScreenIs(run.machine(), expected));
}

// Images come from outside: a lone LF inside a stored line (the packer never
// writes one) ends the line for the renderer and for the offset's skip.
TEST(RenderLoneLineFeed, EndsTheLineWhereverItStands) {
  const std::string line = "ab#" + std::string(30, 'z');
  const std::string text = line + "\n" + line + "\n";
  document::PackResult packed = document::PackImage(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), {});
  ASSERT_EQ(packed.error, "");
  std::replace(packed.file.end() - 80, packed.file.end(), uint8_t{'#'}, uint8_t{'\n'});
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(packed.file);
  ASSERT_NE(loaded.image, nullptr) << loaded.error;

  for (const auto& [keys, offset] : {std::pair{"", 0}, std::pair{"Right", 20}}) {
    headless::KeyScript script;
    std::string error;
    ASSERT_TRUE(headless::ParseKeyScript(keys, script, error));
    headless::HeadlessHost host(std::move(script), {});
    platform::Machine machine(host);
    viewer::RunViewer(machine, *loaded.image);
    EXPECT_TRUE(ScreenIs(machine, ViewerPage(offset == 0 ? "ab\nab\n" : "", 0, offset)))
        << "offset " << offset;
  }
}

// A colour escape stays in force: for the rest of the page, and for the
// blank window of the next redraw, which starts again from the top.
TEST(RenderColour, StaysInForceForTheNextRedraw) {
  const std::string text = "top\nab~4Ecd\n" + NumberedLines(10);
  HeadlessRun run(text, "Left");
  ExpectedScreen expected = ViewerPage("top\nabcd\n" + NumberedLines(10), 0, 0, 0x4E);
  EXPECT_TRUE(ScreenIs(run.machine(), expected));
}

// The stored colour is never restored: Home draws the first page in the
// colour that the last drawn escape set.
TEST(RenderColour, HomeKeepsTheLastColourWithoutALeadingOne) {
  std::string text = NumberedLines(60);
  text.replace(text.find("Line 30\n"), 8, "~4ELine 30\n");
  HeadlessRun run(text, "PgDn Home");
  EXPECT_TRUE(ScreenIs(run.machine(), ViewerPage(NumberedLines(60), 0, 0, 0x4E)));
}

struct LeadingCase {
  const char* name;
  const char* text;
  const char* row_1;
  uint8_t window;
};

class LeadingColourTest : public ::testing::TestWithParam<LeadingCase> {};

// A tilde and two hex digits at the very start of the text colour the window
// before it is first blanked; anything else leaves the stored colour.
TEST_P(LeadingColourTest, ColoursTheWholeFirstWindow) {
  const LeadingCase& c = GetParam();
  HeadlessRun run(c.text, "");
  ExpectedScreen expected = ViewerPage("", 0, 0, c.window);
  expected.Text(1, 0, c.row_1, c.window);
  EXPECT_TRUE(ScreenIs(run.machine(), expected));
}

INSTANTIATE_TEST_SUITE_P(Texts,
                         LeadingColourTest,
                         ::testing::Values(LeadingCase{"Colour", "~2EFirst\n", "First", 0x2E},
                                           LeadingCase{"ColourAlone", "~2E\n", "", 0x2E},
                                           LeadingCase{"OneDigit", "~2xFirst\n", "2xFirst", 0x1F},
                                           LeadingCase{"TwoTildes", "~~2E\n", "~2E", 0x1F},
                                           LeadingCase{"NotAtTheStart", " ~2E\n", " ", 0x1F},
                                           LeadingCase{"Label", "~#2E\n", "E", 0x1F}),
                         CaseName());

// The leading colour is applied at start-up and by Home, not by reaching
// line 0 otherwise: PgUp blanks the window in the colour in force, and only
// line 0's own escape turns its text back.
TEST(LeadingColour, HomeAppliesItPagingDoesNot) {
  std::string text = NumberedLines(60);
  text.replace(0, 7, "~2ELine 0\n");
  text.replace(text.find("Line 30\n"), 8, "~4ELine 30\n");
  const std::string plain = NumberedLines(60);

  HeadlessRun home(text, "PgDn Home");
  EXPECT_TRUE(ScreenIs(home.machine(), ViewerPage(plain, 0, 0, 0x2E)));

  HeadlessRun page_up(text, "PgDn PgUp");
  ExpectedScreen expected = ViewerPage(plain, 0, 0, 0x4E);
  for (int row = 1; row <= 23; ++row) {
    const std::string line = "Line " + std::to_string(row - 1);
    expected.SetAttribute(row, 0, static_cast<int>(line.size()) - 1, 0x2E);
  }
  EXPECT_TRUE(ScreenIs(page_up.machine(), expected));
}

}  // namespace
}  // namespace foliant::testing
