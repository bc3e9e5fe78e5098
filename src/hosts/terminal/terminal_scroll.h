// Finds where a new frame is the old one moved up or down within a band of
// rows, so that the terminal can move those rows itself (a scroll region and
// a line feed at its edge) instead of being sent every cell again.
//
// Pure: it sees each row as a key (equal keys for rows that look alike) and
// the number of cells a plain repaint would send for it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace foliant::terminal {

// Rows top..bottom move by `lines`: up (the row at top + lines comes to top)
// when positive, down when negative. The rows that leave the band are lost,
// the ones that enter it at the other edge are new.
struct RowScroll {
  int top = 0;
  int bottom = 0;
  int lines = 0;
  friend bool operator==(const RowScroll&, const RowScroll&) = default;
};

// Which ways the terminal can scroll a band.
enum class ScrollWays : uint8_t { kNone, kUp, kDown, kBoth };

// The scroll that saves the most cells of a repaint, when one saves any.
// shown_rows and wanted_rows hold a key per row, what the terminal shows and
// what it is to show; changed_cells[row] is how many cells of that row differ
// between the two; columns is the width of a row. The rows a scroll empties,
// and the rows that were right before it and are not after, count as
// refill_cells[row] to paint (the cells of the row that are not blank, where
// the emptied rows take the background they need), or a whole row when it is
// empty. Bands move by at most half the rows.
std::optional<RowScroll> FindRowScroll(std::span<const uint64_t> shown_rows,
                                       std::span<const uint64_t> wanted_rows,
                                       std::span<const int> changed_cells,
                                       int columns,
                                       ScrollWays ways,
                                       std::span<const int> refill_cells = {});

// A row as the search sees it: the keys of what the terminal shows there
// and of what it is to show, the cells that differ between the two, and the
// cells to paint when it shows something else (refill_cells above).
struct ScrollSearchRow {
  uint64_t shown_key = 0;
  uint64_t wanted_key = 0;
  int changed_cells = 0;
  int refill_cells = 0;
};

// The room the search works in, kept by a caller that searches often so
// that no search allocates.
struct RowScrollScratch {
  std::vector<ScrollSearchRow> rows;
  std::vector<int> gains;
  std::vector<int> emptied;
  std::vector<int> within;
};

// Whether the search passes over the shifts that cannot save more than the
// best found before them (the same answer, found sooner), or tries them all;
// kDownFirst passes over them too, looking at the shifts down first, where
// rows moved down (the same answer again, found sooner still there).
enum class ShiftSearch : uint8_t { kPassOverHopeless, kDownFirst, kEveryShift };

// The same search, on the rows as the search sees them, in `scratch`.
std::optional<RowScroll> FindRowScroll(std::span<const ScrollSearchRow> rows,
                                       ScrollWays ways,
                                       ShiftSearch search,
                                       RowScrollScratch& scratch);

// The same, from rows given apart (refill_cells empty: `columns` each).
std::optional<RowScroll> FindRowScroll(std::span<const uint64_t> shown_rows,
                                       std::span<const uint64_t> wanted_rows,
                                       std::span<const int> changed_cells,
                                       int columns,
                                       ScrollWays ways,
                                       std::span<const int> refill_cells,
                                       ShiftSearch search,
                                       RowScrollScratch& scratch);

}  // namespace foliant::terminal
