/*
 * Checks the painter by its effect: the bytes it produces are fed to a simulated terminal, whose
 * cells and cursor are then compared with the grid that was painted. A terminal type is first
 * looked up to get its control strings and colour depth, the painter is built from those, and its
 * layout is set before the first paint. The painter remembers what it has already sent, so tests
 * that paint twice clear the output string in between and go on feeding the same simulated screen.
 * The last tests examine the terminal descriptions themselves.
 */
#include "platform/terminal_painter.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/terminal_description.h"
#include "support/terminal_screen.h"

namespace foliant::platform {
namespace {

using testing::CompareWithGrid;
using testing::TerminalScreen;

using Grid = std::array<Cell, kCellCount>;

// Every character code in every corner of the attribute byte, the title and
// status bar attributes among them.
Grid EveryCode() {
  // Codes repeat every 256 cells and attributes change every 7, so a code meets several attributes
  // over the 2000 cells. Code 0 has 70h at cell 0, and at cell 512, where 512 / 7 = 73 and 73 % 9
  // = 1, it has 1Fh.
  Grid grid;
  const uint8_t attributes[] = {0x70, 0x1F, 0x9E, 0x07, 0x00, 0x01, 0xF0, 0x4A, 0x17};
  for (int i = 0; i < kCellCount; ++i) {
    grid[static_cast<std::size_t>(i)] =
        Cell{static_cast<uint8_t>(i % 256), attributes[(i / 7) % std::size(attributes)]};
  }
  return grid;
}

// Looks up a type that the test needs. A failed lookup is recorded as a test failure with its
// reason, and an empty description is returned so that the caller never dereferences an empty
// optional.
TerminalDescription Describe(const char* term) {
  std::string error;
  std::optional<TerminalDescription> description = DescribeTerminal(term, error);
  EXPECT_TRUE(description) << term << ": " << error;
  return description ? *description : TerminalDescription{};
}

// What a terminal shows after the painter's output, for real descriptions:
// the same cells as the grid, and no byte of a cell ever taken as a control.
TEST(TerminalPainter, ShowsTheGridWithEveryDescription) {
  for (const char* term :
       {"xterm-256color", "tmux-256color", "screen", "linux", "rxvt-unicode", "vt100"}) {
    const TerminalDescription description = Describe(term);
    TerminalPainter painter(description.controls);
    // The viewport gives the first grid row to show and the number of rows; here it is the whole
    // grid.
    painter.SetLayout(kRows, kColumns, Viewport{0, kRows});
    const Grid grid = EveryCode();
    std::string out;
    painter.Paint(grid, CursorPosition{23, 0}, out);
    TerminalScreen screen(kRows, kColumns);
    screen.Feed(out);
    // The grid includes codes 00h to 1Fh, escape among them, so a code sent as a raw byte would
    // act as a control and be counted here.
    EXPECT_EQ(screen.stray_controls(), 0) << term;
    // The comparison is made at the terminal's own depth, because a terminal with fewer colours
    // cannot show all attributes apart.
    EXPECT_EQ(CompareWithGrid(screen, grid, description.controls.depth, 0, kRows), "") << term;
    EXPECT_EQ(screen.cursor(), (CursorPosition{23, 0})) << term;
  }
}

// Other tests pass these depths to the comparison as constants, so a change here affects them too.
TEST(TerminalPainter, ColourDepthOfEachDescription) {
  EXPECT_EQ(Describe("xterm-256color").controls.depth, ColourDepth::k256);
  EXPECT_EQ(Describe("tmux-256color").controls.depth, ColourDepth::k256);
  EXPECT_EQ(Describe("rxvt-unicode").controls.depth, ColourDepth::kAnsi16);
  EXPECT_EQ(Describe("screen").controls.depth, ColourDepth::kAnsi8);
  EXPECT_EQ(Describe("linux").controls.depth, ColourDepth::kAnsi8);
  EXPECT_EQ(Describe("vt100").controls.depth, ColourDepth::kMonochrome);
}

TEST(TerminalPainter, RepaintSendsOnlyTheCellsThatChanged) {
  const TerminalDescription description = Describe("xterm-256color");
  TerminalPainter painter(description.controls);
  painter.SetLayout(kRows, kColumns, Viewport{0, kRows});
  Grid grid = EveryCode();
  TerminalScreen screen(kRows, kColumns);
  std::string out;
  painter.Paint(grid, CursorPosition{23, 0}, out);
  screen.Feed(out);
  // The glyph counter runs on over the life of the screen, so the later check subtracts this
  // value.
  const int first = screen.glyphs_written();

  out.clear();
  painter.Paint(grid, CursorPosition{23, 0}, out);
  EXPECT_EQ(out, "") << "nothing changed, nothing is sent";

  // Two neighbouring cells and one in the last column, so both a run of changes and a change at
  // the edge of a row are covered.
  grid[5 * kColumns + 10] = Cell{'X', 0x1F};
  grid[5 * kColumns + 11] = Cell{'Y', 0x1F};
  grid[20 * kColumns + 79] = Cell{'Z', 0x4E};
  out.clear();
  painter.Paint(grid, CursorPosition{5, 12}, out);
  screen.Feed(out);
  EXPECT_EQ(screen.glyphs_written() - first, 3);
  EXPECT_EQ(CompareWithGrid(screen, grid, ColourDepth::k256, 0, kRows), "");
  EXPECT_EQ(screen.cursor(), (CursorPosition{5, 12}));
}

TEST(TerminalPainter, InvalidateClearsAndPaintsEverything) {
  const TerminalDescription description = Describe("screen");
  TerminalPainter painter(description.controls);
  painter.SetLayout(kRows, kColumns, Viewport{0, kRows});
  const Grid grid = EveryCode();
  std::string out;
  painter.Paint(grid, CursorPosition{0, 0}, out);
  TerminalScreen screen(kRows, kColumns);
  screen.Feed(out);
  // Goes to the screen behind the painter's back, so what the painter remembers is no longer what
  // is shown.
  screen.Feed("\x1b[0m\x1b[H\x1b[2Jgarbage left by another program");
  // The grid has not changed since the last paint, so without this call the next one would send
  // nothing and the garbage would stay.
  painter.Invalidate();
  out.clear();
  painter.Paint(grid, CursorPosition{0, 0}, out);
  screen.Feed(out);
  EXPECT_EQ(CompareWithGrid(screen, grid, ColourDepth::kAnsi8, 0, kRows), "");
}

// 24 rows: the window and the status bar; a cursor on the title row is hidden.
TEST(TerminalPainter, ShortTerminalShowsRowsOneToTwentyFour) {
  const TerminalDescription description = Describe("xterm-256color");
  TerminalPainter painter(description.controls);
  // The terminal has 24 rows and its top row shows grid row 1, so every grid row appears one row
  // higher: a cursor on grid row 23 is at terminal row 22.
  painter.SetLayout(kRows - 1, kColumns, Viewport{1, kRows - 1});
  const Grid grid = EveryCode();
  TerminalScreen screen(kRows - 1, kColumns);
  std::string out;
  painter.Paint(grid, CursorPosition{23, 5}, out);
  screen.Feed(out);
  EXPECT_EQ(CompareWithGrid(screen, grid, ColourDepth::k256, 1, kRows - 1), "");
  EXPECT_EQ(screen.cursor(), (CursorPosition{22, 5}));
  EXPECT_TRUE(screen.cursor_visible());
  out.clear();
  // Grid row 0 is above the viewport and has no place on this terminal, so the cursor must be
  // hidden, not put on a wrong row.
  painter.Paint(grid, CursorPosition{0, 0}, out);
  screen.Feed(out);
  EXPECT_FALSE(screen.cursor_visible());
}

// Where writing the last cell would scroll the screen, it is left alone.
TEST(TerminalPainter, NeverScrollsTheScreen) {
  TerminalDescription description = Describe("xterm-256color");
  // Set by hand in this copy of the description, so the test does not depend on what the terminal
  // type itself says.
  description.controls.scrolls_at_last_cell = true;
  TerminalPainter painter(description.controls);
  painter.SetLayout(kRows, kColumns, Viewport{0, kRows});
  Grid grid;
  grid.fill(Cell{'#', 0x1F});
  std::string out;
  painter.Paint(grid, CursorPosition{0, 0}, out);
  TerminalScreen screen(kRows, kColumns);
  screen.Feed(out);
  // The layout is exactly as large as the grid, so cell (24, 79) is the corner of the terminal; it
  // is skipped and 1999 of the 2000 cells are written.
  EXPECT_EQ(screen.glyphs_written(), kCellCount - 1);
  EXPECT_EQ(screen.RowText(0), std::string(kColumns, '#'));
}

TEST(TerminalPainter, WiderTerminalKeepsTheGridAtTheTopLeft) {
  const TerminalDescription description = Describe("xterm-256color");
  TerminalPainter painter(description.controls);
  // Rows end at column 80 of 120, so the terminal does not wrap there by itself and the painter
  // has to move to the start of each row.
  painter.SetLayout(40, 120, Viewport{0, kRows});
  const Grid grid = EveryCode();
  std::string out;
  painter.Paint(grid, CursorPosition{24, 79}, out);
  TerminalScreen screen(40, 120);
  screen.Feed(out);
  EXPECT_EQ(CompareWithGrid(screen, grid, ColourDepth::k256, 0, kRows), "");
  // A cell beyond the grid in both directions must still be in its initial state.
  EXPECT_EQ(screen.At(30, 100), testing::ScreenCell{});
  EXPECT_EQ(screen.cursor(), (CursorPosition{24, 79}));
}

// Padding is a delay written as $<...>, and its digits, star and slash go with it. A dollar that
// does not open a complete group is ordinary text and is kept.
TEST(TerminalDescription, PaddingIsRemoved) {
  EXPECT_EQ(WithoutPadding("\x1b[H\x1b[J$<50>"), "\x1b[H\x1b[J");
  EXPECT_EQ(WithoutPadding("a$<2*/>b$"), "ab$");
  EXPECT_EQ(WithoutPadding("$<unterminated"), "$<unterminated");
}

// A refusal returns no description and explains itself in the error text. "dumb" is refused for a
// different reason than an unknown name: it lacks the cursor movement that painting needs.
TEST(TerminalDescription, UnknownTypesAreRefused) {
  std::string error;
  EXPECT_FALSE(DescribeTerminal("no-such-terminal-type", error));
  EXPECT_NE(error.find("no-such-terminal-type"), std::string::npos);
  EXPECT_FALSE(DescribeTerminal("", error));
  EXPECT_FALSE(DescribeTerminal("dumb", error));
  EXPECT_NE(error.find("cannot move its cursor"), std::string::npos);
}

// The string that opens a window title differs between types, and an empty one means that no title
// can be set, as on the Linux console.
TEST(TerminalDescription, WindowTitles) {
  EXPECT_EQ(Describe("xterm-256color").title_start, "\x1b]2;");
  EXPECT_EQ(Describe("tmux-256color").title_start, "\x1b]0;");
  EXPECT_EQ(Describe("rxvt-unicode").title_start, "\x1b]2;");
  EXPECT_EQ(Describe("linux").title_start, "");
  EXPECT_TRUE(Describe("screen").xterm_like);
  EXPECT_FALSE(Describe("linux").xterm_like);
}

}  // namespace
}  // namespace foliant::platform
