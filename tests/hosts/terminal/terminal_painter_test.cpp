#include "hosts/terminal/terminal_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "cp437/cp437.h"
#include "hosts/terminal/terminal_description.h"
#include "hosts/terminal/terminal_glyphs.h"
#include "support/described_terminal.h"
#include "terminal_model/terminal_screen.h"

namespace foliant::terminal {
namespace {

using testing::CompareWithGrid;
using testing::Describe;
using testing::TerminalScreen;

using Grid = std::array<platform::Cell, platform::kCellCount>;

// Every character code in every corner of the attribute byte, the title and
// status bar attributes among them.
Grid EveryCode() {
  Grid grid;
  const uint8_t attributes[] = {0x70, 0x1F, 0x9E, 0x07, 0x00, 0x01, 0xF0, 0x4A, 0x17};
  for (int i = 0; i < platform::kCellCount; ++i) {
    grid[static_cast<std::size_t>(i)] =
        platform::Cell{static_cast<uint8_t>(i % 256), attributes[(i / 7) % std::size(attributes)]};
  }
  return grid;
}

// What a terminal shows after the painter's output, for real descriptions:
// the same cells as the grid, and no byte of a cell ever taken as a control.
TEST(TerminalPainter, ShowsTheGridWithEveryDescription) {
  for (const char* term :
       {"xterm-256color", "tmux-256color", "screen", "linux", "rxvt-unicode", "vt100"}) {
    const TerminalDescription description = Describe(term);
    TerminalPainter painter(description.controls);
    painter.SetLayout(platform::kRows, platform::kColumns, Viewport{0, platform::kRows});
    const Grid grid = EveryCode();
    std::string out;
    painter.Paint(grid, platform::CursorPosition{23, 0}, out);
    TerminalScreen screen(platform::kRows, platform::kColumns);
    screen.Feed(out);
    EXPECT_EQ(screen.stray_controls(), 0) << term;
    EXPECT_EQ(CompareWithGrid(screen, grid, description.controls.depth, 0, platform::kRows), "")
        << term;
    EXPECT_EQ(screen.cursor(), (platform::CursorPosition{23, 0})) << term;
  }
}

// Without a UTF-8 locale only ASCII goes out, so that no byte can be taken
// for a C1 control (9Bh is CSI) by a terminal of 8-bit characters: the line
// and box characters through the line-drawing set where the description has
// one, a close ASCII form for the rest.
TEST(TerminalPainter, WithoutUtf8OnlyAsciiGoesOut) {
  struct Case {
    const char* term;
    bool line_drawing;  // whether the description's line-drawing set is kept
  };
  for (const Case& c :
       {Case{"xterm-256color", true}, Case{"tmux-256color", true}, Case{"vt100", true},
        Case{"linux", true}, Case{"screen", true}, Case{"xterm-256color", false}}) {
    SCOPED_TRACE(std::string(c.term) + (c.line_drawing ? "" : " without a line-drawing set"));
    TerminalDescription description = Describe(c.term);
    description.controls.utf8 = false;
    if (!c.line_drawing) {
      description.controls.line_drawing = {};
    }
    TerminalPainter painter(description.controls);
    painter.SetLayout(platform::kRows, platform::kColumns, Viewport{0, platform::kRows});
    // Every code, each at its own number, in light grey on black.
    Grid grid;
    for (int i = 0; i < platform::kCellCount; ++i) {
      grid[static_cast<std::size_t>(i)] = platform::Cell{static_cast<uint8_t>(i % 256), 0x07};
    }
    std::string out = description.enable_line_drawing;
    painter.Paint(grid, platform::CursorPosition{23, 0}, out);
    out += painter.RestoreBytes();
    EXPECT_EQ(std::count_if(out.begin(), out.end(),
                            [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }),
              0);
    TerminalScreen screen(platform::kRows, platform::kColumns);
    screen.Feed(out);
    EXPECT_EQ(screen.stray_controls(), 0);
    // Cell i holds code i % 256.
    const auto shown = [&screen](int code) { return screen.At(0, code % 80).glyph; };
    const auto shown_code = [&screen](int code) { return screen.At(code / 80, code % 80).glyph; };
    EXPECT_EQ(shown('A'), U'A');
    EXPECT_EQ(shown_code(0x82), U'e');                               // é
    EXPECT_EQ(shown_code(0x18), U'^');                               // ↑
    EXPECT_EQ(shown_code(0x03), U'*');                               // ♥
    EXPECT_EQ(shown_code(0xE1), U'B');                               // ß
    EXPECT_EQ(shown_code(0xC4), c.line_drawing ? U'\u2500' : U'-');  // ─
    EXPECT_EQ(shown_code(0xCD), c.line_drawing ? U'\u2500' : U'-');  // ═
    EXPECT_EQ(shown_code(0xC9), c.line_drawing ? U'\u250C' : U'+');  // ╔
    EXPECT_EQ(shown_code(0xBA), c.line_drawing ? U'\u2502' : U'|');  // ║
    EXPECT_EQ(shown_code(0xDB), U'#');                               // █
    EXPECT_EQ(c.line_drawing, screen.line_drawing_written() > 0);
    // Whatever comes next is in the ordinary set.
    screen.Feed(description.controls.move_cursor(23, 0) + "q");
    EXPECT_EQ(screen.At(23, 0).glyph, U'q');
  }
}

TEST(TerminalPainter, RepaintSendsOnlyTheCellsThatChanged) {
  const TerminalDescription description = Describe("xterm-256color");
  TerminalPainter painter(description.controls);
  painter.SetLayout(platform::kRows, platform::kColumns, Viewport{0, platform::kRows});
  Grid grid = EveryCode();
  TerminalScreen screen(platform::kRows, platform::kColumns);
  std::string out;
  painter.Paint(grid, platform::CursorPosition{23, 0}, out);
  screen.Feed(out);
  const int first = screen.glyphs_written();

  out.clear();
  painter.Paint(grid, platform::CursorPosition{23, 0}, out);
  EXPECT_EQ(out, "") << "nothing changed, nothing is sent";

  grid[5 * platform::kColumns + 10] = platform::Cell{'X', 0x1F};
  grid[5 * platform::kColumns + 11] = platform::Cell{'Y', 0x1F};
  grid[20 * platform::kColumns + 79] = platform::Cell{'Z', 0x4E};
  out.clear();
  painter.Paint(grid, platform::CursorPosition{5, 12}, out);
  screen.Feed(out);
  EXPECT_EQ(screen.glyphs_written() - first, 3);
  EXPECT_EQ(CompareWithGrid(screen, grid, ColourDepth::k256, 0, platform::kRows), "");
  EXPECT_EQ(screen.cursor(), (platform::CursorPosition{5, 12}));
}

TEST(TerminalPainter, InvalidateClearsAndPaintsEverything) {
  const TerminalDescription description = Describe("screen");
  TerminalPainter painter(description.controls);
  painter.SetLayout(platform::kRows, platform::kColumns, Viewport{0, platform::kRows});
  const Grid grid = EveryCode();
  std::string out;
  painter.Paint(grid, platform::CursorPosition{0, 0}, out);
  TerminalScreen screen(platform::kRows, platform::kColumns);
  screen.Feed(out);
  screen.Feed("\x1b[0m\x1b[H\x1b[2Jgarbage left by another program");
  painter.Invalidate();
  out.clear();
  painter.Paint(grid, platform::CursorPosition{0, 0}, out);
  screen.Feed(out);
  EXPECT_EQ(CompareWithGrid(screen, grid, ColourDepth::kAnsi8, 0, platform::kRows), "");
}

// 24 rows: the window and the status bar; a cursor on the title row is hidden.
TEST(TerminalPainter, ShortTerminalShowsRowsOneToTwentyFour) {
  const TerminalDescription description = Describe("xterm-256color");
  TerminalPainter painter(description.controls);
  painter.SetLayout(platform::kRows - 1, platform::kColumns, Viewport{1, platform::kRows - 1});
  const Grid grid = EveryCode();
  TerminalScreen screen(platform::kRows - 1, platform::kColumns);
  std::string out;
  painter.Paint(grid, platform::CursorPosition{23, 5}, out);
  screen.Feed(out);
  EXPECT_EQ(CompareWithGrid(screen, grid, ColourDepth::k256, 1, platform::kRows - 1), "");
  EXPECT_EQ(screen.cursor(), (platform::CursorPosition{22, 5}));
  EXPECT_TRUE(screen.cursor_visible());
  out.clear();
  painter.Paint(grid, platform::CursorPosition{0, 0}, out);
  screen.Feed(out);
  EXPECT_FALSE(screen.cursor_visible());
}

// Where writing the last cell would scroll the screen, it is left alone.
TEST(TerminalPainter, NeverScrollsTheScreen) {
  TerminalDescription description = Describe("xterm-256color");
  description.controls.scrolls_at_last_cell = true;
  TerminalPainter painter(description.controls);
  painter.SetLayout(platform::kRows, platform::kColumns, Viewport{0, platform::kRows});
  Grid grid;
  grid.fill(platform::Cell{'#', 0x1F});
  std::string out;
  painter.Paint(grid, platform::CursorPosition{0, 0}, out);
  TerminalScreen screen(platform::kRows, platform::kColumns);
  screen.Feed(out);
  EXPECT_EQ(screen.glyphs_written(), platform::kCellCount - 1);
  EXPECT_EQ(screen.RowText(0), std::string(platform::kColumns, '#'));
}

TEST(TerminalPainter, WiderTerminalKeepsTheGridAtTheTopLeft) {
  const TerminalDescription description = Describe("xterm-256color");
  TerminalPainter painter(description.controls);
  painter.SetLayout(40, 120, Viewport{0, platform::kRows});
  const Grid grid = EveryCode();
  std::string out;
  painter.Paint(grid, platform::CursorPosition{24, 79}, out);
  TerminalScreen screen(40, 120);
  screen.Feed(out);
  EXPECT_EQ(CompareWithGrid(screen, grid, ColourDepth::k256, 0, platform::kRows), "");
  EXPECT_EQ(screen.At(30, 100), testing::ScreenCell{});
  EXPECT_EQ(screen.cursor(), (platform::CursorPosition{24, 79}));
}

// A page of the viewer: the title bar, 23 lines of prose from `first_line`
// on (a coloured word now and then), and the status bar with the line number.
Grid ViewerPage(int first_line) {
  static const char* const kWords[] = {"the",  "viewer", "moves", "one",    "line",   "at",
                                       "a",    "time",   "text",  "window", "status", "bar",
                                       "page", "holds",  "every", "scroll", "reader", "screen"};
  Grid grid;
  grid.fill(platform::Cell{0x20, 0x1F});
  const auto write = [&grid](int row, int column, const std::string& text, uint8_t attribute) {
    for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) < platform::kColumns;
         ++i) {
      grid[static_cast<std::size_t>(row * platform::kColumns + column) + i] =
          platform::Cell{static_cast<uint8_t>(text[i]), attribute};
    }
  };
  for (int column = 0; column < platform::kColumns; ++column) {
    grid[static_cast<std::size_t>(column)] = platform::Cell{0x20, 0x70};
    grid[static_cast<std::size_t>(24 * platform::kColumns + column)] = platform::Cell{0x20, 0x70};
  }
  write(0, 34, "Painter Test", 0x70);
  for (int row = 1; row <= 23; ++row) {
    const int line = first_line + row - 1;
    const int width = 40 + (line * 7) % 38;
    int column = 0;
    for (int word = 0; column < width; ++word) {
      const std::string text = kWords[(line * 5 + word * 3) % std::size(kWords)];
      write(row, column, text, line % 5 == 2 && word == 3 ? 0x1E : 0x1F);
      column += static_cast<int>(text.size()) + 1;
    }
  }
  std::string number = std::to_string(first_line + 1);
  number.insert(0, 4 - std::min<std::size_t>(number.size(), 4), '0');
  write(24, 0, "Esc=Quit,Keys=Up,Down,PgUp,PgDn,Row=" + number + ",Col=001", 0x70);
  return grid;
}

// Rows top..bottom of a grid moved by `lines` (up when positive), the rows
// that come in filled with a pattern of their own.
Grid Moved(Grid grid, int top, int bottom, int lines) {
  Grid moved = grid;
  for (int row = top; row <= bottom; ++row) {
    const int from = row + lines;
    for (int column = 0; column < platform::kColumns; ++column) {
      moved[static_cast<std::size_t>(row * platform::kColumns + column)] =
          from >= top && from <= bottom
              ? grid[static_cast<std::size_t>(from * platform::kColumns + column)]
              : platform::Cell{static_cast<uint8_t>('a' + (row + column) % 26), 0x4E};
    }
  }
  return moved;
}

TerminalControls WithoutScrollRegion(TerminalControls controls) {
  controls.scroll_region = {};
  return controls;
}

// What the same paints send when the terminal cannot scroll a band.
std::string PlainPaint(const TerminalControls& controls,
                       int terminal_rows,
                       Viewport viewport,
                       const std::vector<Grid>& frames,
                       platform::CursorPosition cursor) {
  TerminalPainter painter(WithoutScrollRegion(controls));
  painter.SetLayout(terminal_rows, platform::kColumns, viewport);
  std::string out;
  for (const Grid& frame : frames) {
    out.clear();
    painter.Paint(frame, cursor, out);
  }
  return out;
}

struct ScrollCase {
  const char* name;
  const char* term;
  int terminal_rows;
  Viewport viewport;
  std::vector<Grid> frames;  // painted one after another; each but the first is checked
  int lines_scrolled;        // by the terminal over all the frames
  // The band of the last frame's scroll on the terminal, as its scroll region.
  int region_top = -1;
  int region_bottom = -1;
  std::size_t most_bytes = 0;  // for the last frame, when it matters
  bool without_scroll_region = false;
};

std::vector<ScrollCase> ScrollCases() {
  const Viewport full{0, platform::kRows};
  const Grid page = ViewerPage(10);
  const auto pages = [](std::initializer_list<int> first_lines) {
    std::vector<Grid> frames;
    for (int first_line : first_lines) {
      frames.push_back(ViewerPage(first_line));
    }
    return frames;
  };
  // clang-format off
  return {
      {.name = "UpOne", .term = "xterm-256color", .terminal_rows = 25, .viewport = full,
       .frames = pages({10, 11}), .lines_scrolled = 1, .region_top = 1, .region_bottom = 23,
       .most_bytes = 400},
      {.name = "DownOne", .term = "xterm-256color", .terminal_rows = 25, .viewport = full,
       .frames = pages({11, 10}), .lines_scrolled = 1, .region_top = 1, .region_bottom = 23,
       .most_bytes = 400},
      {.name = "UpThree", .term = "xterm-256color", .terminal_rows = 25, .viewport = full,
       .frames = pages({10, 13}), .lines_scrolled = 3, .region_top = 1, .region_bottom = 23,
       .most_bytes = 700},
      {.name = "DownFive", .term = "xterm-256color", .terminal_rows = 25, .viewport = full,
       .frames = pages({15, 10}), .lines_scrolled = 5, .region_top = 1, .region_bottom = 23},
      {.name = "StepAfterStep", .term = "tmux-256color", .terminal_rows = 25, .viewport = full,
       .frames = pages({10, 11, 12, 11, 13}), .lines_scrolled = 5, .region_top = 1,
       .region_bottom = 23},
      {.name = "BandNotTheWholeScreen", .term = "xterm-256color", .terminal_rows = 25,
       .viewport = full, .frames = {page, Moved(page, 5, 15, 1)}, .lines_scrolled = 1,
       .region_top = 5, .region_bottom = 15},
      {.name = "BandMovedDown", .term = "screen", .terminal_rows = 25, .viewport = full,
       .frames = {page, Moved(page, 8, 20, -2)}, .lines_scrolled = 2, .region_top = 8,
       .region_bottom = 20},
      {.name = "NothingMatching", .term = "xterm-256color", .terminal_rows = 25,
       .viewport = full, .frames = pages({10, 100}), .lines_scrolled = 0},
      // 80 x 24: grid rows 1-24 on terminal rows 0-23, so the window is rows 0-22.
      {.name = "ShortTerminal", .term = "xterm-256color", .terminal_rows = 24,
       .viewport = Viewport{1, platform::kRows - 1}, .frames = pages({10, 11}), .lines_scrolled = 1,
       .region_top = 0, .region_bottom = 22, .most_bytes = 400},
      {.name = "TallerTerminal", .term = "xterm-256color", .terminal_rows = 40,
       .viewport = full, .frames = pages({11, 10}), .lines_scrolled = 1, .region_top = 1,
       .region_bottom = 23, .most_bytes = 400},
      {.name = "EightColoursWithBackgroundErase", .term = "linux", .terminal_rows = 25,
       .viewport = full, .frames = pages({10, 11}), .lines_scrolled = 1, .region_top = 1,
       .region_bottom = 23, .most_bytes = 400},
      {.name = "Monochrome", .term = "vt100", .terminal_rows = 25, .viewport = full,
       .frames = pages({10, 12}), .lines_scrolled = 2, .region_top = 1, .region_bottom = 23},
      {.name = "WithoutScrollRegion", .term = "xterm-256color", .terminal_rows = 25,
       .viewport = full, .frames = pages({10, 11}), .lines_scrolled = 0,
       .without_scroll_region = true},
  };
  // clang-format on
}

// Each frame as a terminal shows it after the painter's output: the same
// cells and renditions as the grid, the cursor in place, and never more
// bytes than a plain repaint (but for the scroll region the first paint
// sets). The region stays the band of the last scroll until the terminal is
// given back.
TEST(TerminalPainterScroll, MovesRowsOnTheTerminalAndPaintsTheRest) {
  for (const ScrollCase& test : ScrollCases()) {
    SCOPED_TRACE(test.name);
    TerminalDescription description = Describe(test.term);
    if (test.without_scroll_region) {
      description.controls = WithoutScrollRegion(description.controls);
    }
    const ColourDepth depth = description.controls.depth;
    const platform::CursorPosition cursor{24, 79};
    TerminalPainter painter(description.controls);
    painter.SetLayout(test.terminal_rows, platform::kColumns, test.viewport);
    TerminalScreen screen(test.terminal_rows, platform::kColumns);
    std::string out;
    for (std::size_t i = 0; i < test.frames.size(); ++i) {
      out.clear();
      painter.Paint(test.frames[i], cursor, out);
      screen.Feed(out);
      ASSERT_EQ(CompareWithGrid(screen, test.frames[i], depth, test.viewport.first_row,
                                test.viewport.rows),
                "")
          << "frame " << i;
      EXPECT_EQ(screen.cursor(),
                (platform::CursorPosition{cursor.row - test.viewport.first_row, 79}));
      EXPECT_EQ(screen.stray_controls(), 0);
      const std::vector<Grid> so_far(test.frames.begin(),
                                     test.frames.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      const std::size_t region_set =
          i == 0 && !test.without_scroll_region
              ? description.controls.scroll_region(0, test.terminal_rows - 1).size()
              : 0;
      EXPECT_LE(out.size(),
                PlainPaint(description.controls, test.terminal_rows, test.viewport, so_far, cursor)
                        .size() +
                    region_set)
          << "frame " << i;
    }
    EXPECT_EQ(screen.lines_scrolled(), test.lines_scrolled);
    if (test.region_top >= 0) {
      EXPECT_EQ(screen.region_top(), test.region_top);
      EXPECT_EQ(screen.region_bottom(), test.region_bottom);
    } else {
      EXPECT_EQ(screen.region_top(), 0);
      EXPECT_EQ(screen.region_bottom(), test.terminal_rows - 1);
    }
    if (test.most_bytes > 0) {
      EXPECT_LT(out.size(), test.most_bytes);
    }
    // What the painter knows of the terminal is what it shows.
    out.clear();
    painter.Paint(test.frames.back(), cursor, out);
    EXPECT_EQ(out, "");
    // Given back, the whole screen scrolls again.
    painter.GiveBack(out);
    screen.Feed(out);
    EXPECT_EQ(screen.region_top(), 0);
    EXPECT_EQ(screen.region_bottom(), test.terminal_rows - 1);
  }
}

// A step of the viewer's window on a full page of prose: the plain repaint
// sends nearly every cell, the scroll little more than the new line.
TEST(TerminalPainterScroll, OneLineStepSendsTheNewLineOnly) {
  const TerminalDescription description = Describe("xterm-256color");
  const platform::CursorPosition cursor{24, 79};
  const std::vector<Grid> frames = {ViewerPage(10), ViewerPage(11)};
  const std::string plain =
      PlainPaint(description.controls, platform::kRows, Viewport{}, frames, cursor);
  TerminalPainter painter(description.controls);
  std::string out;
  painter.Paint(frames[0], cursor, out);
  out.clear();
  painter.Paint(frames[1], cursor, out);
  EXPECT_GT(plain.size(), 1500u);
  EXPECT_LT(out.size(), 120u);
  // The band as the region, the cursor to its bottom, one line feed; the
  // region stays.
  EXPECT_EQ(out.find("\x1b[2;24r\x1b[38;5;231;48;5;19m\x1b[24H\n"), 0u) << out;
}

// The rows right of the grid move with the band and come in blank in the
// terminal's own colours, as the clear left them.
TEST(TerminalPainterScroll, WiderTerminalKeepsTheRestBlank) {
  const TerminalDescription description = Describe("xterm-256color");
  TerminalPainter painter(description.controls);
  painter.SetLayout(30, 120, Viewport{0, platform::kRows});
  TerminalScreen screen(30, 120);
  for (const int first_line : {10, 11, 12, 9}) {
    std::string out;
    painter.Paint(ViewerPage(first_line), platform::CursorPosition{24, 79}, out);
    screen.Feed(out);
    ASSERT_EQ(
        CompareWithGrid(screen, ViewerPage(first_line), ColourDepth::k256, 0, platform::kRows), "");
    for (int row = 0; row < 30; ++row) {
      for (int column = platform::kColumns; column < 120; ++column) {
        ASSERT_EQ(screen.At(row, column), testing::ScreenCell{}) << row << "," << column;
      }
    }
  }
  EXPECT_EQ(screen.lines_scrolled(), 5);
  std::string out;
  painter.GiveBack(out);
  screen.Feed(out);
  EXPECT_EQ(screen.region_bottom(), 29);
}

// Many random moves and edits in a row: the painter's idea of the screen
// never drifts from what the terminal shows.
TEST(TerminalPainterScroll, StaysExactOverManySteps) {
  for (const char* term : {"xterm-256color", "vt100"}) {
    SCOPED_TRACE(term);
    const TerminalDescription description = Describe(term);
    TerminalPainter painter(description.controls);
    TerminalScreen screen(platform::kRows, platform::kColumns);
    unsigned seed = 7;
    const auto random = [&seed](int below) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 16) % static_cast<unsigned>(below));
    };
    Grid grid = ViewerPage(0);
    int scrolled = 0;
    for (int step = 0; step < 300; ++step) {
      const int top = random(platform::kRows - 1);
      const int bottom = top + 1 + random(platform::kRows - 1 - top);
      const int lines = (1 + random(3)) * (random(2) == 0 ? 1 : -1);
      grid = Moved(grid, top, bottom, lines);
      for (int edits = random(3); edits > 0; --edits) {
        grid[static_cast<std::size_t>(random(platform::kCellCount))] =
            platform::Cell{static_cast<uint8_t>(random(256)), static_cast<uint8_t>(random(256))};
      }
      std::string out;
      const platform::CursorPosition cursor{random(platform::kRows), random(platform::kColumns)};
      painter.Paint(grid, cursor, out);
      screen.Feed(out);
      ASSERT_EQ(CompareWithGrid(screen, grid, description.controls.depth, 0, platform::kRows), "")
          << "step " << step;
      ASSERT_EQ(screen.cursor(), cursor) << "step " << step;
      ASSERT_EQ(screen.stray_controls(), 0);
      scrolled = screen.lines_scrolled();
    }
    EXPECT_GT(scrolled, 100) << "the steps were mostly scrolls";
    std::string out;
    painter.GiveBack(out);
    screen.Feed(out);
    EXPECT_EQ(screen.region_top(), 0);
    EXPECT_EQ(screen.region_bottom(), platform::kRows - 1);
  }
}

}  // namespace
}  // namespace foliant::terminal

namespace foliant::terminal {
namespace {

// A screen in the viewer's colours: the bars in 70h, the window in 1Fh, and
// the texts a case puts on it.
struct Text {
  int row;
  int column;
  std::string text;
  uint8_t attribute = 0x1F;
};

Grid Screen(const std::vector<Text>& texts) {
  Grid grid;
  grid.fill(platform::Cell{0x20, 0x1F});
  for (int column = 0; column < platform::kColumns; ++column) {
    grid[static_cast<std::size_t>(column)] = platform::Cell{0x20, 0x70};
    grid[static_cast<std::size_t>(24 * platform::kColumns + column)] = platform::Cell{0x20, 0x70};
  }
  for (const Text& text : texts) {
    for (std::size_t i = 0; i < text.text.size(); ++i) {
      grid[static_cast<std::size_t>(text.row * platform::kColumns + text.column) + i] =
          platform::Cell{static_cast<uint8_t>(text.text[i]), text.attribute};
    }
  }
  return grid;
}

// The window's 23 rows of lines from `first` on (a few words that differ
// from one line to the next), and the counter.
Grid Lines(int first, const std::string& prefix = "") {
  static const char* const kWords[] = {"one", "two", "three", "four", "five", "six", "seven"};
  std::vector<Text> texts = {{0, 38, "Test", 0x70}};
  for (int row = 1; row <= 23; ++row) {
    const int line = first + row - 1;
    std::string text = prefix;
    for (int word = 0; word < 3 + line % 4; ++word) {
      text += std::string(kWords[(line * 3 + word) % 7]) + " ";
    }
    text.pop_back();
    texts.push_back({row, 0, text});
  }
  std::string counter = std::to_string(first);
  counter.insert(0, 4 - counter.size(), '0');
  texts.push_back({24, 0, "Row=" + counter, 0x70});
  return Screen(texts);
}

// Numbered lines of the same words: from one to the next only the numbers
// differ.
Grid Numbered(int first) {
  std::vector<Text> texts = {{0, 38, "Test", 0x70}};
  for (int row = 1; row <= 23; ++row) {
    texts.push_back({row, 0, "line " + std::to_string(first + row - 1) + " of the text"});
  }
  texts.push_back({24, 0, "Row=000" + std::to_string(first), 0x70});
  return Screen(texts);
}

// Control bytes spelled out, so that a difference reads.
std::string Spelled(const std::string& bytes) {
  std::string spelled;
  for (const char c : bytes) {
    if (c == '\x1b') {
      spelled += "\\e";
    } else if (c == '\n') {
      spelled += "\\n";
    } else if (c == '\r') {
      spelled += "\\r";
    } else if (c == '\b') {
      spelled += "\\b";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      constexpr const char* kHex = "0123456789abcdef";
      spelled += std::string("\\x") + kHex[(c >> 4) & 0xF] + kHex[c & 0xF];
    } else {
      spelled += c;
    }
  }
  return spelled;
}

struct BytesCase {
  const char* name;
  const char* term;
  std::vector<Grid> before;  // painted first
  Grid after;                // whose paint must send exactly `expected`
  std::string expected;
  int terminal_rows = platform::kRows;
};

// The screen pairs a viewer sends most, each with the bytes the painter
// sends for the second: no more than these, and exactly these, so that any
// change in what the terminal receives shows here. The cursor stands after
// the status bar, where the machine leaves it.
TEST(TerminalPainterBytes, ExactBytesForScreenPairs) {
  const Grid first =
      Screen({{0, 38, "Test", 0x70}, {1, 0, "hello world"}, {24, 0, "Row=0001", 0x70}});
  const auto with = [&](std::vector<Text> texts) {
    texts.insert(texts.begin(), {{0, 38, "Test", 0x70}, {24, 0, "Row=0001", 0x70}});
    return Screen(texts);
  };
  // clang-format off
  const BytesCase cases[] = {
      // Cleared in the window's colour (back-colour erase), the window's rows
      // as the scroll region; each bar erased in its colour, the text alone.
      {"FirstScreen", "xterm-256color", {}, first,
       "\033(B\033[m\033[48;5;19m\033[2;24r\033[H\033[2J\033[38;5;16;48;5;248m\033[K\033[38CTest\n\r"
       "\033[38;5;231;48;5;19m\0337hello world\033[25H\033[38;5;16;48;5;248mRow=0001\033[K\033[71C"
       "\033[?12l\033[?25h"},
      // 80 x 24: rows 1-24, the window's rows 0-22 as the region.
      {"FirstScreenOnTwentyFourRows", "xterm-256color", {}, first,
       "\033(B\033[m\033[38;5;231;48;5;19m\033[1;23r\033[H\033[2Jhello world\033[24H\033[38;5;16;48;5;248m\0337"
       "Row=0001\033[K\033[71C\033[?12l\033[?25h", platform::kRows - 1},
      // Without back-colour erase every coloured blank is written.
      {"FirstScreenWithoutBackColourErase", "tmux-256color", {}, with({}),
       "\033[m\x0f\033[2;24r\033[H\033[J\033[38;5;16;48;5;248m" + std::string(38, ' ') + "Test" +
       std::string(38, ' ') + "\r\n\033[48;5;19m\0337" + std::string(23 * 80, ' ') +
       "\033[25H\033[48;5;248mRow=0001" + std::string(72, ' ') + "\r\033[79C\033[34h\033[?25h"},
      // Unchanged cells between two changes are written again when that is
      // shorter than moving over them, moved over when it is not.
      {"ShortRunWrittenAgain", "xterm-256color", {first},
       with({{1, 0, "hXllY world"}}), "\0338\033[CXllY\033[25;80H"},
      {"LongRunMovedOver", "xterm-256color", {first},
       with({{1, 0, "hello world"}, {1, 1, "X"}, {1, 30, "Y"}}), "\0338\033[CX\033[28CY\033[25;80H"},
      // Both colours in one sequence.
      {"OneSequenceForARendition", "xterm-256color", {first},
       with({{1, 0, "hello world"}, {1, 6, "w", 0x4E}}),
       "\033[2;7H\033[38;5;227;48;5;124m\0337w\033[25;80H"},
      // Bold ends by itself where the terminal has the code for it.
      {"BoldEndsAlone", "screen", {first},
       with({{1, 0, "hello world"}, {1, 6, "w", 0x17}}), "\0338\033[6C\033[22m\0337w\033[25;80H"},
      // A blank tail is erased in the current background...
      {"TailErased", "xterm-256color", {first}, with({{1, 0, "hello"}}),
       "\0338\033[6C\033[K\033[25;80H"},
      // ...or written, where an erase would leave the terminal's own colour.
      {"TailWrittenWithoutBackColourErase", "tmux-256color", {first}, with({{1, 0, "hello"}}),
       "\0338\033[6C     \033[25;80H"},
      // The counter: a column address on the cursor's row, and back.
      {"Counter", "xterm-256color", {first},
       Screen({{0, 38, "Test", 0x70}, {1, 0, "hello world"}, {24, 0, "Row=0002", 0x70}}),
       "\033[8G2\033[71C"},
      // The lines' numbers alone changed: the window scrolls all the same,
      // since a row it brings in needs its text alone.
      {"NumbersOnly", "xterm-256color", {Numbered(1)}, Numbered(2),
       "\033[38;5;231;48;5;19m\033M\r\nline 24 of the text\0338\033[7C2\033[71C"},
      // A line down: the window scrolls (a reverse index up to its last row,
      // a line feed there), the new row's text, the counter from the saved
      // place.
      {"Down", "xterm-256color", {Lines(1)}, Lines(2),
       "\033[38;5;231;48;5;19m\033M\r\nthree four five\0338\033[7C2\033[71C"},
      {"Up", "xterm-256color", {Lines(2)}, Lines(1),
       "\033[38;5;231;48;5;19m\033[2H\033Mfour five six seven\0338\033[7C1\033[71C"},
      {"DownWithoutBackColourErase", "tmux-256color", {Lines(1)}, Lines(2),
       "\033[49m\033M\r\n\033[38;5;231;48;5;19mthree four five" + std::string(65, ' ') +
       "\0338\033[7C2\033[71C"},
      {"DownInMonochrome", "vt100", {Lines(1)}, Lines(2),
       "\033[0;1m\033M\r\nthree four five\0338\033[7C2\033[71C"},
      // A new page: the window blanked at once in its colour, then its text.
      {"Page", "xterm-256color", {Lines(1)}, Numbered(30),
       "\033[38;5;231;48;5;19m\033[23S\033[2H" +
           [] {
             std::string lines;
             for (int line = 30; line < 52; ++line) {
               lines += "line " + std::to_string(line) + " of the text\n\r";
             }
             return lines;
           }() +
           "line 52 of the text\0338\033[7C30\033[70C"},
  };
  // clang-format on
  for (const BytesCase& test : cases) {
    SCOPED_TRACE(test.name);
    const TerminalDescription description = Describe(test.term);
    const bool short_terminal = test.terminal_rows < platform::kRows;
    const Viewport viewport = short_terminal ? Viewport{1, platform::kRows - 1, 1, 23}
                                             : Viewport{0, platform::kRows, 1, 23};
    TerminalPainter painter(description.controls);
    painter.SetLayout(test.terminal_rows, platform::kColumns, viewport);
    TerminalScreen screen(test.terminal_rows, platform::kColumns);
    const platform::CursorPosition cursor{24, 79};
    std::string out;
    for (const Grid& grid : test.before) {
      out.clear();
      painter.Paint(grid, cursor, out);
      screen.Feed(out);
    }
    out.clear();
    painter.Paint(test.after, cursor, out);
    EXPECT_EQ(Spelled(out), Spelled(test.expected));
    screen.Feed(out);
    EXPECT_EQ(CompareWithGrid(screen, test.after, description.controls.depth, viewport.first_row,
                              viewport.rows),
              "");
    EXPECT_EQ(screen.cursor(), (platform::CursorPosition{cursor.row - viewport.first_row, 79}));
  }
}

}  // namespace
}  // namespace foliant::terminal

namespace foliant::terminal {
namespace {

// A reader's session on every description, the window kept as the scroll
// region: lines down and up, pages, a jump to the end and back, a prompt on
// the status bar. Every frame replays to the grid, and painting it again
// sends nothing.
TEST(TerminalPainter, AReadersSessionOnEveryDescription) {
  std::vector<Grid> frames;
  for (const int first_line : {10, 11, 12, 11, 10, 33, 56, 33, 300, 10, 11}) {
    frames.push_back(ViewerPage(first_line));
  }
  Grid prompt = frames.back();
  const std::string text = "Enter string: fox";
  for (std::size_t i = 0; i < text.size(); ++i) {
    prompt[24 * platform::kColumns + i] = platform::Cell{static_cast<uint8_t>(text[i]), 0x70};
  }
  frames.push_back(prompt);
  for (const char* term :
       {"xterm-256color", "tmux-256color", "screen", "linux", "rxvt-unicode", "vt100"}) {
    for (const int rows : {platform::kRows, platform::kRows - 1}) {
      SCOPED_TRACE(std::string(term) + " " + std::to_string(rows));
      const TerminalDescription description = Describe(term);
      const Viewport viewport =
          rows < platform::kRows ? Viewport{1, rows, 1, 23} : Viewport{0, rows, 1, 23};
      TerminalPainter painter(description.controls);
      painter.SetLayout(rows, platform::kColumns, viewport);
      TerminalScreen screen(rows, platform::kColumns);
      for (std::size_t i = 0; i < frames.size(); ++i) {
        const platform::CursorPosition cursor{24, i + 1 == frames.size() ? 17 : 79};
        std::string out;
        painter.Paint(frames[i], cursor, out);
        screen.Feed(out);
        ASSERT_EQ(CompareWithGrid(screen, frames[i], description.controls.depth, viewport.first_row,
                                  rows),
                  "")
            << "frame " << i;
        ASSERT_EQ(screen.cursor(),
                  (platform::CursorPosition{cursor.row - viewport.first_row, cursor.column}));
        ASSERT_EQ(screen.stray_controls(), 0);
        out.clear();
        painter.Paint(frames[i], cursor, out);
        ASSERT_EQ(out, "") << "frame " << i;
      }
      EXPECT_EQ(screen.region_top(), 1 - viewport.first_row);
      EXPECT_EQ(screen.region_bottom(), 23 - viewport.first_row);
    }
  }
}

// Where the terminal repeats a character (tmux, and screen inside it, as the
// terminal host takes them) but erases in its own background, a coloured
// blank tail is a blank and a repeat instead of every blank: the same cells
// for fewer bytes.
TEST(TerminalPainter, RepeatsColouredBlanksWhereTheTerminalRepeats) {
  std::vector<Grid> frames;
  for (const int first_line : {10, 11, 12, 11, 10, 33, 56, 33, 300, 10}) {
    frames.push_back(ViewerPage(first_line));
  }
  for (const char* term : {"tmux-256color", "screen"}) {
    SCOPED_TRACE(term);
    const TerminalDescription writing = Describe(term);
    TerminalDescription repeating = writing;
    repeating.controls.repeats_character = true;
    TerminalPainter written(writing.controls);
    TerminalPainter repeated(repeating.controls);
    TerminalScreen screen(platform::kRows, platform::kColumns);
    std::size_t written_bytes = 0;
    std::size_t repeated_bytes = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      std::string out;
      written.Paint(frames[i], platform::CursorPosition{24, 79}, out);
      written_bytes += out.size();
      out.clear();
      repeated.Paint(frames[i], platform::CursorPosition{24, 79}, out);
      repeated_bytes += out.size();
      EXPECT_NE(out.find("b"), std::string::npos);
      screen.Feed(out);
      ASSERT_EQ(CompareWithGrid(screen, frames[i], writing.controls.depth, 0, platform::kRows), "")
          << "frame " << i;
      ASSERT_EQ(screen.stray_controls(), 0);
    }
    EXPECT_LT(repeated_bytes, written_bytes);
  }
}

// The way out: the default rendition and the whole screen as the region.
// After it, and after the cursor, the rendition and the saved place were
// changed by someone else, the next paint sets what it needs again.
TEST(TerminalPainter, GivesTheTerminalBackAndForgets) {
  const TerminalDescription description = Describe("xterm-256color");
  TerminalPainter painter(description.controls);
  painter.SetLayout(platform::kRows, platform::kColumns, Viewport{0, platform::kRows, 1, 23});
  EXPECT_EQ(painter.RestoreBytes(), "\x1b(B\x1b[m\x1b[1;25r");
  TerminalScreen screen(platform::kRows, platform::kColumns);
  const platform::CursorPosition cursor{24, 79};
  std::string out;
  painter.Paint(ViewerPage(10), cursor, out);
  painter.Paint(ViewerPage(11), cursor, out);
  painter.GiveBack(out);
  screen.Feed(out);
  EXPECT_EQ(screen.region_top(), 0);
  EXPECT_EQ(screen.region_bottom(), platform::kRows - 1);
  // A command moved the cursor, saved another place and left a colour.
  screen.Feed("\033[5;5H\033[41m\0337\033[3;3H");
  painter.ForgetCursor();
  for (const int first_line : {12, 13, 40}) {
    out.clear();
    painter.Paint(ViewerPage(first_line), cursor, out);
    screen.Feed(out);
    ASSERT_EQ(
        CompareWithGrid(screen, ViewerPage(first_line), ColourDepth::k256, 0, platform::kRows), "")
        << first_line;
    EXPECT_EQ(screen.cursor(), cursor);
    EXPECT_EQ(screen.region_bottom(), 23);
  }
}

}  // namespace
}  // namespace foliant::terminal
