// Fuzzes the terminal painter: any sequence of screens, on the descriptions of
// real terminals and in every layout the host uses. What the painter sends,
// replayed through a model of a terminal, must show exactly the new screen
// with the cursor where the machine has it, must never write a control byte
// as text, and painting the same screen again must send nothing; and a
// painter that works every paint out from scratch, weighing every way in
// full, must send the same bytes, as must one told how the screen changed
// since its last paint, as the machine tells it.
//
// The input: one byte for the terminal and the layout, then steps that change
// the screen (a band of rows moved, runs and blocks of cells, a row's colour,
// a new page, the cursor), forget what the terminal shows, or paint.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "hosts/terminal/terminal_description.h"
#include "hosts/terminal/terminal_painter.h"
#include "platform/machine_types.h"
#include "terminal_model/terminal_screen.h"

namespace {

using foliant::platform::Cell;
using foliant::platform::CursorPosition;
using foliant::platform::kCellCount;
using foliant::platform::kColumns;
using foliant::platform::kRows;
using foliant::platform::ScreenChanges;
using foliant::terminal::PaintWork;
using foliant::terminal::TerminalDescription;
using foliant::terminal::TerminalPainter;
using foliant::terminal::Viewport;
using Grid = std::array<Cell, kCellCount>;

constexpr const char* kTerminals[] = {"xterm-256color", "tmux-256color", "screen",
                                      "linux",          "rxvt-unicode",  "vt100"};
// tmux's, and screen's inside tmux, as the terminal host takes them: blanks
// repeated (REP), whatever the entries say.
constexpr const char* kRepeating[] = {"tmux-256color", "screen"};

struct Layout {
  int rows;
  int columns;
  Viewport viewport;
};

// As the host lays the screen out: all of it, rows 1-24 on a terminal of 24
// rows, a larger terminal with the screen in its corner or in its middle;
// the window's rows scroll together, or nothing does.
constexpr Layout kLayouts[] = {
    {kRows, kColumns, Viewport{0, kRows, 1, kRows - 2}},
    {kRows - 1, kColumns, Viewport{1, kRows - 1, 1, kRows - 2}},
    {30, 100, Viewport{0, kRows, 1, kRows - 2}},
    {kRows, kColumns, Viewport{0, kRows, 0, -1}},
    {31, 101, Viewport{0, kRows, 1, kRows - 2, 3, 10}},
    {kRows + 1, kColumns, Viewport{0, kRows, 1, kRows - 2, 1, 0}},
};

const std::vector<TerminalDescription>& Descriptions() {
  static const std::vector<TerminalDescription> kDescriptions = [] {
    std::vector<TerminalDescription> descriptions;
    for (const char* name : kTerminals) {
      std::string error;
      const auto description = foliant::terminal::DescribeTerminal(name, error);
      FOLIANT_FUZZ_CHECK(description.has_value());
      descriptions.push_back(*description);
    }
    for (const char* name : kRepeating) {
      std::string error;
      auto description = foliant::terminal::DescribeTerminal(name, error);
      FOLIANT_FUZZ_CHECK(description.has_value());
      description->controls.repeats_character = true;
      descriptions.push_back(*description);
    }
    return descriptions;
  }();
  return kDescriptions;
}

// Reads the input a byte at a time, 0 once it is used up.
class Bytes {
 public:
  Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Left() const { return at_ < size_; }
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  int Below(int limit) { return Next() % limit; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A viewer's screen: a title bar, a window of text, a status bar.
Grid FirstScreen(uint8_t seed) {
  Grid grid;
  for (int row = 0; row < kRows; ++row) {
    const bool bar = row == 0 || row == kRows - 1;
    for (int column = 0; column < kColumns; ++column) {
      const int code = (row * 7 + column * 3 + seed) % 40;
      const uint8_t character = code < 26 ? static_cast<uint8_t>('a' + code) : ' ';
      grid[static_cast<std::size_t>(row * kColumns + column)] =
          Cell{character, static_cast<uint8_t>(bar ? 0x70 : 0x1F)};
    }
  }
  return grid;
}

Cell& At(Grid& grid, int row, int column) {
  return grid[static_cast<std::size_t>(row * kColumns + column)];
}

const Cell& At(const Grid& grid, int row, int column) {
  return grid[static_cast<std::size_t>(row * kColumns + column)];
}

// Moves rows top..bottom up (lines > 0) or down, filling the rows that come in.
void MoveBand(Grid& grid, int top, int bottom, int lines, Cell fill) {
  Grid moved = grid;
  for (int row = top; row <= bottom; ++row) {
    const int from = row + lines;
    for (int column = 0; column < kColumns; ++column) {
      At(moved, row, column) = from >= top && from <= bottom ? At(grid, from, column) : fill;
    }
  }
  grid = moved;
}

// Changes the screen, and adds the change to `changes` as a machine tells it.
void Change(Bytes& bytes, Grid& grid, CursorPosition& cursor, ScreenChanges& changes) {
  ScreenChanges change = ScreenChanges::None();
  switch (bytes.Below(6)) {
    case 0: {  // a band of rows moved, as a scroll of the window
      const int top = bytes.Below(kRows);
      const int bottom = top + bytes.Below(kRows - top);
      const int lines = bytes.Below(5) - 2;
      MoveBand(grid, top, bottom, lines == 0 ? 1 : lines, Cell{' ', bytes.Next()});
      change.Move(top, bottom, lines == 0 ? 1 : lines);
      break;
    }
    case 1: {  // a run of characters in one colour
      const int row = bytes.Below(kRows);
      const int column = bytes.Below(kColumns);
      const int length = 1 + bytes.Below(kColumns);
      const uint8_t attribute = bytes.Next();
      for (int i = 0; i < length && column + i < kColumns; ++i) {
        At(grid, row, column + i) = Cell{bytes.Next(), attribute};
      }
      change.Write(row, row);
      break;
    }
    case 2: {  // a block of one cell
      const int top = bytes.Below(kRows);
      const int left = bytes.Below(kColumns);
      const int height = 1 + bytes.Below(kRows - top);
      const int width = 1 + bytes.Below(kColumns - left);
      const Cell cell{bytes.Next(), bytes.Next()};
      for (int row = top; row < top + height; ++row) {
        for (int column = left; column < left + width; ++column) {
          At(grid, row, column) = cell;
        }
      }
      change.Write(top, top + height - 1);
      break;
    }
    case 3: {  // a row's colour
      const int row = bytes.Below(kRows);
      const uint8_t attribute = bytes.Next();
      for (int column = 0; column < kColumns; ++column) {
        At(grid, row, column).attribute = attribute;
      }
      change.Write(row, row);
      break;
    }
    case 4: {  // a new page of the window
      const uint8_t seed = bytes.Next();
      const Grid page = FirstScreen(seed);
      for (int row = 1; row < kRows - 1; ++row) {
        for (int column = 0; column < kColumns; ++column) {
          At(grid, row, column) = At(page, row, column);
        }
      }
      change.Write(1, kRows - 2);
      break;
    }
    default:
      cursor = CursorPosition{bytes.Below(kRows), bytes.Below(kColumns)};
      break;
  }
  changes.Then(change);
}

void CheckShown(const foliant::testing::TerminalScreen& screen,
                const Grid& grid,
                const TerminalDescription& description,
                const Layout& layout,
                CursorPosition cursor,
                int paint) {
  const Viewport& viewport = layout.viewport;
  const std::string differences = foliant::testing::CompareWithGrid(
      screen, grid, description.controls.depth, viewport.first_row, viewport.rows, viewport.top,
      viewport.left);
  if (!differences.empty()) {
    std::fprintf(stderr, "%s, %d x %d, paint %d:\n%s", description.name.c_str(), layout.rows,
                 layout.columns, paint, differences.c_str());
  }
  FOLIANT_FUZZ_CHECK(differences.empty());
  FOLIANT_FUZZ_CHECK(screen.stray_controls() == 0);
  if (cursor.row >= viewport.first_row && cursor.row < viewport.first_row + viewport.rows) {
    FOLIANT_FUZZ_CHECK(screen.cursor() ==
                       (CursorPosition{viewport.top + cursor.row - viewport.first_row,
                                       viewport.left + cursor.column}));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Bytes bytes(data, size);
  const uint8_t choice = bytes.Next();
  const std::vector<TerminalDescription>& descriptions = Descriptions();
  const TerminalDescription& description = descriptions[choice % descriptions.size()];
  const Layout& layout = kLayouts[(choice / descriptions.size()) % std::size(kLayouts)];

  TerminalPainter painter(description.controls);
  TerminalPainter told(description.controls);
  TerminalPainter reference(description.controls, PaintWork::kFromScratch);
  for (TerminalPainter* each : {&painter, &told, &reference}) {
    each->SetLayout(layout.rows, layout.columns, layout.viewport);
  }
  foliant::testing::TerminalScreen screen(layout.rows, layout.columns);
  Grid grid = FirstScreen(bytes.Next());
  CursorPosition cursor{kRows - 1, kColumns - 1};
  ScreenChanges changes;  // since the last paint: at first, everything
  int paint = 0;
  const auto paint_and_check = [&] {
    std::string out;
    painter.Paint(grid, cursor, out);
    std::string expected;
    reference.Paint(grid, cursor, expected);
    FOLIANT_FUZZ_CHECK(out == expected);
    std::string out_told;
    told.Paint(grid, cursor, changes, out_told);
    FOLIANT_FUZZ_CHECK(out_told == expected);
    changes = ScreenChanges::None();
    screen.Feed(out);
    CheckShown(screen, grid, description, layout, cursor, paint);
    out.clear();
    painter.Paint(grid, cursor, out);
    FOLIANT_FUZZ_CHECK(out.empty());
    expected.clear();
    reference.Paint(grid, cursor, expected);
    out_told.clear();
    told.Paint(grid, cursor, ScreenChanges::None(), out_told);
    FOLIANT_FUZZ_CHECK(out_told.empty());
    ++paint;
  };
  paint_and_check();
  while (bytes.Left() && paint < 64) {
    const uint8_t step = bytes.Next();
    if (step < 0xC0) {
      Change(bytes, grid, cursor, changes);
    } else if (step < 0xF8) {
      paint_and_check();
    } else if (step < 0xFC) {
      painter.ForgetCursor();
      told.ForgetCursor();
      reference.ForgetCursor();
    } else {
      painter.Invalidate();
      told.Invalidate();
      reference.Invalidate();
    }
  }
  paint_and_check();
  // The way out leaves the default rendition and the whole screen as the region.
  screen.Feed(painter.RestoreBytes());
  FOLIANT_FUZZ_CHECK(screen.region_top() == 0 && screen.region_bottom() == layout.rows - 1);
  return 0;
}
