// Screens as the viewer shows a document, made up for the painter's tests:
// a title bar, the window's 23 lines of words, a status bar with the counter.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "platform/machine_types.h"

namespace foliant::testing {

using Grid = std::array<platform::Cell, platform::kCellCount>;

inline void Write(Grid& grid, int row, int column, const std::string& text, uint8_t attribute) {
  for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) < platform::kColumns;
       ++i) {
    grid[static_cast<std::size_t>(row * platform::kColumns + column) + i] =
        platform::Cell{static_cast<uint8_t>(text[i]), attribute};
  }
}

// Line `line` of a document: words to a width of its own, a word in another
// colour now and then, every seventh line blank and every ninth a full row.
inline void WriteLine(Grid& grid, int row, int line) {
  static const char* const kWords[] = {"the", "page", "moves", "a", "line", "down", "and", "up"};
  for (int column = 0; column < platform::kColumns; ++column) {
    grid[static_cast<std::size_t>(row * platform::kColumns + column)] = platform::Cell{0x20, 0x1F};
  }
  if (line % 7 == 3) {
    return;
  }
  const int width = line % 9 == 4 ? platform::kColumns : 20 + (line * 13) % 55;
  int column = 0;
  for (int word = 0; column < width; ++word) {
    const std::string text = kWords[(line * 3 + word * 5) % std::size(kWords)];
    Write(grid, row, column, text + " ", line % 4 == 1 && word == 2 ? 0x1E : 0x1F);
    column += static_cast<int>(text.size()) + 1;
  }
}

// The viewer's screen from line `first` on: the title, the window's 23
// lines, the status bar with the counter.
inline Grid Page(int first, const std::string& title = "Reuse Test") {
  Grid grid;
  grid.fill(platform::Cell{0x20, 0x70});
  Write(grid, 0, 34, title, 0x70);
  for (int row = 1; row <= 23; ++row) {
    WriteLine(grid, row, first + row - 1);
  }
  std::string counter = std::to_string(first + 1);
  counter.insert(0, 4 - std::min<std::size_t>(counter.size(), 4), '0');
  Write(grid, 24, 0, "Esc=Quit,Keys=Up,Down,PgUp,PgDn,Row=" + counter + ",Col=001", 0x70);
  return grid;
}

inline bool SameRows(const Grid& a, int row_a, const Grid& b, int row_b) {
  return std::equal(a.begin() + row_a * platform::kColumns,
                    a.begin() + (row_a + 1) * platform::kColumns,
                    b.begin() + row_b * platform::kColumns);
}

// How `after` came from `before` as a machine tells it: rows top..bottom
// moved by `lines` (none when 0), then the rows that differ from where they
// came from written.
inline platform::ScreenChanges Told(const Grid& before,
                                    const Grid& after,
                                    int top,
                                    int bottom,
                                    int lines) {
  platform::ScreenChanges changes = platform::ScreenChanges::None();
  if (lines != 0) {
    changes.Move(top, bottom, lines);
  }
  for (int row = 0; row < platform::kRows; ++row) {
    if (!changes.Written(row) && !SameRows(before, changes.SourceOf(row), after, row)) {
      changes.Write(row, row);
    }
  }
  return changes;
}

// The telling of a viewer's change of the window that writes fewest rows.
inline platform::ScreenChanges ToldOfWindow(const Grid& before, const Grid& after) {
  platform::ScreenChanges best = Told(before, after, 0, -1, 0);
  for (const int lines : {1, -1, 2, -2, 5, -5}) {
    const platform::ScreenChanges moved = Told(before, after, 1, 23, lines);
    if (std::popcount(moved.written) < std::popcount(best.written)) {
      best = moved;
    }
  }
  return best;
}

}  // namespace foliant::testing
