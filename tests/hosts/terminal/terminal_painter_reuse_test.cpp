// A painter that takes over the last paint's work sends, paint by paint,
// exactly what one that works everything out anew sends: on the line scrolls
// it is quick for and their awkward corners, and on a long walk of random
// screen changes over every description and layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_description.h"
#include "hosts/terminal/terminal_painter.h"
#include "support/described_terminal.h"
#include "support/viewer_pages.h"
#include "terminal_model/terminal_screen.h"

namespace foliant::terminal {
namespace {

using testing::CompareWithGrid;
using testing::Describe;
using testing::Page;
using testing::TerminalScreen;
using testing::Told;
using testing::ToldOfWindow;
using testing::Write;
using testing::WriteLine;

using Grid = std::array<platform::Cell, platform::kCellCount>;
constexpr int kColumns = platform::kColumns;

struct Frame {
  Grid grid;
  platform::CursorPosition cursor{24, 79};
};

struct Layout {
  int rows;
  int columns;
  Viewport viewport;
};

constexpr Layout kFull{platform::kRows, kColumns, Viewport{0, platform::kRows, 1, 23}};
constexpr Layout kShort{platform::kRows - 1, kColumns, Viewport{1, platform::kRows - 1, 1, 23}};
constexpr Layout kWide{30, 100, Viewport{0, platform::kRows, 1, 23}};
constexpr Layout kNoWindow{platform::kRows, kColumns, Viewport{0, platform::kRows, 0, -1}};

// Paints the frames with three painters: one that takes over the last
// paint's work, one told too how the frames changed, one that works it all
// out anew; each paint must send the same bytes, and those must show the
// frame. Returns what the last paint sent.
std::string PaintBoth(const char* term, const Layout& layout, const std::vector<Frame>& frames) {
  SCOPED_TRACE(term);
  const TerminalDescription description = Describe(term);
  TerminalPainter reusing(description.controls, PaintWork::kReuse);
  TerminalPainter told(description.controls, PaintWork::kReuse);
  TerminalPainter anew(description.controls, PaintWork::kFromScratch);
  for (TerminalPainter* painter : {&reusing, &told, &anew}) {
    painter->SetLayout(layout.rows, layout.columns, layout.viewport);
  }
  TerminalScreen screen(layout.rows, layout.columns);
  std::string out;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    out.clear();
    std::string expected;
    std::string out_told;
    reusing.Paint(frames[i].grid, frames[i].cursor, out);
    told.Paint(
        frames[i].grid, frames[i].cursor,
        i == 0 ? platform::ScreenChanges{} : ToldOfWindow(frames[i - 1].grid, frames[i].grid),
        out_told);
    anew.Paint(frames[i].grid, frames[i].cursor, expected);
    EXPECT_EQ(out, expected) << "frame " << i;
    EXPECT_EQ(out_told, expected) << "frame " << i;
    screen.Feed(out);
    EXPECT_EQ(CompareWithGrid(screen, frames[i].grid, description.controls.depth,
                              layout.viewport.first_row, layout.viewport.rows),
              "")
        << "frame " << i;
  }
  return out;
}

std::vector<Frame> Pages(std::initializer_list<int> firsts) {
  std::vector<Frame> frames;
  for (const int first : firsts) {
    frames.push_back(Frame{Page(first)});
  }
  return frames;
}

// The line scrolls a reader sends most, each way, and the corners where the
// painter's shortcuts must still give way to the whole weighing.
TEST(TerminalPainterReuse, LineScrollsSendWhatTheWholeWeighingSends) {
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    Layout layout = kFull;
  };
  std::vector<Case> cases = {
      {"Down", Pages({10, 11, 12, 13})},
      {"Up", Pages({13, 12, 11, 10})},
      {"DownAndUp", Pages({10, 11, 10, 11, 12, 11})},
      // Line 17 and 24 are blank, and come in at the bottom or the top.
      {"BlankRowComesInAtTheBottom", Pages({0, 1, 2})},
      {"BlankRowComesInAtTheTop", Pages({18, 17, 16})},
      {"TwoLines", Pages({10, 12, 10})},
      {"ShortTerminal", Pages({10, 11, 12, 11}), kShort},
      {"WiderTerminal", Pages({10, 11, 12, 11}), kWide},
      {"NoWindow", Pages({10, 11, 12, 11}), kNoWindow},
  };
  // The title changes with the scroll; the status bar changes alone.
  {
    std::vector<Frame> frames = Pages({10, 11});
    frames.push_back(Frame{Page(12, "Other Title")});
    frames.push_back(Frame{Page(11, "Title")});
    cases.push_back({"TitleChangesToo", frames});
    Frame status = frames.back();
    Write(status.grid, 24, 0, "Enter string: fox", 0x70);
    frames.push_back(status);
    frames.push_back(Frame{Page(12, "Title")});
    cases.push_back({"StatusChangesToo", frames});
  }
  // The last paint wrote the last column of a row and left the cursor
  // waiting there, unseen on the title row of a short terminal: the next
  // scroll starts from the deferred wrap. Line 4 is a full row.
  {
    std::vector<Frame> frames;
    for (const int first : {0, 1, 2, 1, 0}) {
      frames.push_back(Frame{Page(first), platform::CursorPosition{0, 0}});
    }
    cases.push_back({"FromTheDeferredWrap", frames, kShort});
    Frame full_row = frames.back();
    WriteLine(full_row.grid, 24, 4);
    frames.push_back(full_row);
    Frame after = Frame{Page(1), platform::CursorPosition{0, 0}};
    WriteLine(after.grid, 24, 4);
    frames.push_back(after);
    cases.push_back({"FromTheDeferredWrapAtTheStatusBar", frames, kShort});
  }
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    for (const char* term : {"xterm-256color", "tmux-256color", "screen", "vt100"}) {
      PaintBoth(term, test.layout, test.frames);
    }
  }
}

// A long walk of changes a viewer makes and a few it never does, with the
// terminal forgotten now and then: every paint sends the same bytes both
// ways.
TEST(TerminalPainterReuse, RandomChangesSendTheSameBytes) {
  std::mt19937 random(20240611);
  std::mt19937 telling(20270102);
  const auto below = [&random](int limit) {
    return static_cast<int>(random() % static_cast<unsigned>(limit));
  };
  const char* const terms[] = {"xterm-256color", "tmux-256color", "screen",
                               "linux",          "rxvt-unicode",  "vt100"};
  const Layout layouts[] = {kFull, kShort, kWide, kNoWindow};
  for (int walk = 0; walk < 48; ++walk) {
    const char* term = terms[walk % std::size(terms)];
    const Layout& layout = layouts[(walk / std::size(terms)) % std::size(layouts)];
    SCOPED_TRACE(std::string(term) + " walk " + std::to_string(walk));
    const TerminalDescription description = Describe(term);
    TerminalPainter reusing(description.controls, PaintWork::kReuse);
    TerminalPainter told(description.controls, PaintWork::kReuse);
    TerminalPainter anew(description.controls, PaintWork::kFromScratch);
    for (TerminalPainter* painter : {&reusing, &told, &anew}) {
      painter->SetLayout(layout.rows, layout.columns, layout.viewport);
    }
    int first = below(200);
    Grid grid = Page(first);
    platform::CursorPosition cursor{24, 79};
    // How the grid changed since the last paint, as a machine tells it; and
    // now and then rows counted as written that were written the same.
    platform::ScreenChanges changes;
    for (int step = 0; step < 80; ++step) {
      const Grid before = grid;
      platform::ScreenChanges change = platform::ScreenChanges::None();
      switch (below(10)) {
        case 0:
        case 1:
        case 2: {
          const int lines = below(2) == 0 ? 1 : -1;
          first = std::max(first + lines, 0);
          grid = Page(first);
          change = Told(before, grid, 1, 23, lines);
          break;
        }
        case 3: {
          const int lines = below(7) - 3;
          first = std::max(first + lines, 0);
          grid = Page(first);
          change = Told(before, grid, 1, 23, lines);
          break;
        }
        case 4:
          first = below(300);
          grid = Page(first);
          change.Write(0, platform::kRows - 1);
          break;
        case 5: {  // a run of cells, in any colour, with any code
          const int row = below(platform::kRows);
          const int column = below(kColumns);
          const int length = 1 + below(kColumns - column);
          const auto code = static_cast<uint8_t>(below(256));
          const auto attribute = static_cast<uint8_t>(below(4) == 0 ? below(256) : 0x1F);
          for (int i = 0; i < length; ++i) {
            grid[static_cast<std::size_t>(row * kColumns + column + i)] =
                platform::Cell{static_cast<uint8_t>(code + i), attribute};
          }
          change.Write(row, row);
          break;
        }
        case 6: {  // a band of rows moved by a few lines
          const int top = below(platform::kRows - 1);
          const int bottom = top + 1 + below(platform::kRows - 1 - top);
          const int lines = (1 + below(3)) * (below(2) == 0 ? 1 : -1);
          for (int row = top; row <= bottom; ++row) {
            const int from = row + lines;
            WriteLine(grid, row, 1000 + row);
            if (from >= top && from <= bottom) {
              std::copy_n(before.begin() + from * kColumns, kColumns,
                          grid.begin() + row * kColumns);
            }
          }
          change.Move(top, bottom, lines);
          break;
        }
        case 7:
          cursor = platform::CursorPosition{below(platform::kRows), below(kColumns)};
          break;
        case 8:
          if (below(3) == 0) {
            for (TerminalPainter* painter : {&reusing, &told, &anew}) {
              painter->Invalidate();
            }
          } else {
            for (TerminalPainter* painter : {&reusing, &told, &anew}) {
              painter->ForgetCursor();
            }
          }
          break;
        default: {  // the counter
          Write(grid, 24, 36, std::to_string(1000 + below(9000)), 0x70);
          change.Write(24, 24);
          break;
        }
      }
      if (telling() % 4 == 0) {
        const auto row = static_cast<int>(telling() % platform::kRows);
        change.Write(row, row);
      }
      changes.Then(change);
      std::string out;
      std::string out_told;
      std::string expected;
      reusing.Paint(grid, cursor, out);
      told.Paint(grid, cursor, changes, out_told);
      anew.Paint(grid, cursor, expected);
      ASSERT_EQ(out, expected) << "step " << step;
      ASSERT_EQ(out_told, expected) << "step " << step;
      changes = platform::ScreenChanges::None();
    }
  }
}

}  // namespace
}  // namespace foliant::terminal
