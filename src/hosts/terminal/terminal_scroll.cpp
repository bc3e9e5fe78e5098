#include "hosts/terminal/terminal_scroll.h"

#include <algorithm>
#include <vector>

namespace foliant::terminal {

namespace {

// The rows as the search sees them, top first or, to find a scroll down as a
// scroll up, bottom first.
struct Rows {
  std::span<const ScrollSearchRow> rows;
  int count = 0;
  bool reversed = false;

  [[gnu::always_inline]] std::size_t At(int row) const {
    return static_cast<std::size_t>(reversed ? count - 1 - row : row);
  }
  [[gnu::always_inline]] bool Matches(int row, int lines) const {
    return rows[At(row)].wanted_key == rows[At(row + lines)].shown_key;
  }
  [[gnu::always_inline]] int Changed(int row) const { return rows[At(row)].changed_cells; }
  [[gnu::always_inline]] int Refill(int row) const { return rows[At(row)].refill_cells; }
};

struct Best {
  RowScroll scroll;
  int saved = 0;  // cells a repaint after the scroll sends fewer
};

// The best band to scroll up by `lines`. Row r of a band top..bottom then
// shows what row r + lines showed, for r up to bottom - lines, and the last
// `lines` rows of the band are empty. Prefix sums make each band's saving a
// difference: rows that take the right content save their changed cells,
// rows that were right and are not any more cost a row, emptied rows cost
// the cells a repaint would have left alone.
// `gains` and `emptied` are scratch space of count + 1 each.
void FindUpBy(const Rows& rows,
              int lines,
              Best& best,
              std::vector<int>& gains,
              std::vector<int>& emptied) {
  const int count = rows.count;
  gains[0] = 0;
  emptied[0] = 0;
  for (int row = 0; row < count; ++row) {
    const auto at = static_cast<std::size_t>(row);
    const int changed = rows.Changed(row);
    int gain = 0;
    if (row + lines < count) {
      if (rows.Matches(row, lines)) {
        gain = changed;
      } else if (changed == 0) {
        gain = -rows.Refill(row);
      }
    }
    gains[at + 1] = gains[at] + gain;
    emptied[at + 1] = emptied[at] + rows.Refill(row) - changed;
  }
  int least_before_top = gains[0];
  int top_of_least = 0;
  for (int bottom = lines; bottom < count; ++bottom) {
    // The band may start at bottom - lines at the latest; a later top of
    // the same saving makes the smaller band.
    const int latest_top = bottom - lines;
    if (gains[static_cast<std::size_t>(latest_top)] <= least_before_top) {
      least_before_top = gains[static_cast<std::size_t>(latest_top)];
      top_of_least = latest_top;
    }
    const auto kept_end = static_cast<std::size_t>(bottom - lines + 1);
    const int saved = gains[kept_end] - least_before_top -
                      (emptied[static_cast<std::size_t>(bottom + 1)] - emptied[kept_end]);
    if (saved > best.saved) {
      best.saved = saved;
      best.scroll = RowScroll{top_of_least, bottom, lines};
    }
  }
}

// Whether some band moved up by `lines` may save more than `saved`: each row
// saves at most its changed cells where it takes the right content, or,
// emptied, the changed cells beyond its refill (`unmatched` is the sum of
// the latter, which no row can beat unless it matches). `within` holds the
// sums of the first of those over the rows before each, so that the rows
// still to come bound what they can add, and the answer is known as soon as
// the sum so far is over `saved` or can no longer get there.
bool MaySaveMore(const Rows& rows,
                 int lines,
                 int unmatched,
                 std::span<const int> within,
                 int saved) {
  int most = unmatched;
  // Row r takes what row r + lines showed (r - lines, taken bottom first).
  const int step = rows.reversed ? -lines : lines;
  const int first = rows.reversed ? lines : 0;
  const int end = rows.reversed ? rows.count : rows.count - lines;
  const int rest_end = within[static_cast<std::size_t>(end)];
  for (int row = first; row < end; ++row) {
    const auto at = static_cast<std::size_t>(row);
    if (most > saved) {
      return true;
    }
    if (most + rest_end - within[at] <= saved) {
      return false;
    }
    const ScrollSearchRow& facts = rows.rows[at];
    if (facts.wanted_key == rows.rows[static_cast<std::size_t>(row + step)].shown_key) {
      most += std::min(facts.changed_cells, facts.refill_cells);
    }
  }
  return most > saved;
}

}  // namespace

std::optional<RowScroll> FindRowScroll(std::span<const uint64_t> shown_rows,
                                       std::span<const uint64_t> wanted_rows,
                                       std::span<const int> changed_cells,
                                       int columns,
                                       ScrollWays ways,
                                       std::span<const int> refill_cells) {
  RowScrollScratch scratch;
  return FindRowScroll(shown_rows, wanted_rows, changed_cells, columns, ways, refill_cells,
                       ShiftSearch::kEveryShift, scratch);
}

std::optional<RowScroll> FindRowScroll(std::span<const uint64_t> shown_rows,
                                       std::span<const uint64_t> wanted_rows,
                                       std::span<const int> changed_cells,
                                       int columns,
                                       ScrollWays ways,
                                       std::span<const int> refill_cells,
                                       ShiftSearch search,
                                       RowScrollScratch& scratch) {
  if (shown_rows.size() != wanted_rows.size() || changed_cells.size() != wanted_rows.size() ||
      (!refill_cells.empty() && refill_cells.size() != wanted_rows.size())) {
    return std::nullopt;
  }
  scratch.rows.resize(wanted_rows.size());
  for (std::size_t row = 0; row < wanted_rows.size(); ++row) {
    scratch.rows[row] = ScrollSearchRow{shown_rows[row], wanted_rows[row], changed_cells[row],
                                        refill_cells.empty() ? columns : refill_cells[row]};
  }
  return FindRowScroll(scratch.rows, ways, search, scratch);
}

std::optional<RowScroll> FindRowScroll(std::span<const ScrollSearchRow> search_rows,
                                       ScrollWays ways,
                                       ShiftSearch search,
                                       RowScrollScratch& scratch) {
  Rows rows{search_rows, static_cast<int>(search_rows.size())};
  const int count = rows.count;
  scratch.gains.resize(static_cast<std::size_t>(count + 1));
  scratch.emptied.resize(static_cast<std::size_t>(count + 1));
  int unmatched = 0;
  scratch.within.resize(static_cast<std::size_t>(count + 1));
  scratch.within[0] = 0;
  for (int row = 0; row < count; ++row) {
    unmatched += std::max(rows.Changed(row) - rows.Refill(row), 0);
    scratch.within[static_cast<std::size_t>(row) + 1] =
        scratch.within[static_cast<std::size_t>(row)] +
        std::min(rows.Changed(row), rows.Refill(row));
  }
  // A shift is worth trying when its rows may save more than the best so
  // far, which it must beat.
  const auto hopeful = [&](const Rows& view, int lines, int saved) {
    return search == ShiftSearch::kEveryShift ||
           MaySaveMore(view, lines, unmatched, scratch.within, saved);
  };
  // Shifts of up to half the rows are tried: a larger one keeps fewer rows
  // than it empties, where blanking the band (which the painter weighs
  // anyway) is seldom far behind, and trying them all costs a paint more.
  const int most_lines = std::max(count / 2, 1);
  const bool up = ways == ScrollWays::kUp || ways == ScrollWays::kBoth;
  const bool down = ways == ScrollWays::kDown || ways == ScrollWays::kBoth;
  // Down is up on the rows taken bottom first.
  Rows reversed = rows;
  reversed.reversed = true;
  const auto search_shifts = [&](const Rows& view, Best& found) {
    for (int lines = 1; lines <= most_lines && lines < count; ++lines) {
      if (hopeful(view, lines, found.saved)) {
        FindUpBy(view, lines, found, scratch.gains, scratch.emptied);
      }
    }
  };
  const auto as_down = [count](const RowScroll& scroll) {
    return RowScroll{count - 1 - scroll.bottom, count - 1 - scroll.top, -scroll.lines};
  };
  // The band that saves most, up first: a band down is taken only when it
  // saves more than every band up.
  Best best;
  if (search == ShiftSearch::kDownFirst && up && down) {
    // The best band down first; then a band up that saves as much at least,
    // which is the answer when there is one.
    Best down_best;
    search_shifts(reversed, down_best);
    Best up_best;
    const int floor = std::max(down_best.saved - 1, 0);
    up_best.saved = floor;
    search_shifts(rows, up_best);
    if (up_best.saved > floor) {
      best = up_best;
    } else if (down_best.saved > 0) {
      best.saved = down_best.saved;
      best.scroll = as_down(down_best.scroll);
    }
  } else {
    if (up) {
      search_shifts(rows, best);
    }
    if (down) {
      Best down_best;
      down_best.saved = best.saved;
      search_shifts(reversed, down_best);
      if (down_best.saved > best.saved) {
        best.saved = down_best.saved;
        best.scroll = as_down(down_best.scroll);
      }
    }
  }
  if (best.saved <= 0) {
    return std::nullopt;
  }
  return best.scroll;
}

}  // namespace foliant::terminal
