#include "hosts/terminal/terminal_scroll.h"

#include <algorithm>
#include <vector>

namespace foliant::terminal {

namespace {

struct Rows {
  std::vector<uint64_t> shown;
  std::vector<uint64_t> wanted;
  std::vector<int> changed;
  std::vector<int> refill;  // the cells to write on the row when it shows something else
  int count() const { return static_cast<int>(wanted.size()); }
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
  const int count = rows.count();
  gains[0] = 0;
  emptied[0] = 0;
  for (int row = 0; row < count; ++row) {
    const auto at = static_cast<std::size_t>(row);
    int gain = 0;
    if (row + lines < count) {
      if (rows.wanted[at] == rows.shown[at + static_cast<std::size_t>(lines)]) {
        gain = rows.changed[at];
      } else if (rows.changed[at] == 0) {
        gain = -rows.refill[at];
      }
    }
    gains[at + 1] = gains[at] + gain;
    emptied[at + 1] = emptied[at] + rows.refill[at] - rows.changed[at];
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

Rows Reversed(const Rows& rows) {
  return Rows{{rows.shown.rbegin(), rows.shown.rend()},
              {rows.wanted.rbegin(), rows.wanted.rend()},
              {rows.changed.rbegin(), rows.changed.rend()},
              {rows.refill.rbegin(), rows.refill.rend()}};
}

}  // namespace

std::optional<RowScroll> FindRowScroll(std::span<const uint64_t> shown_rows,
                                       std::span<const uint64_t> wanted_rows,
                                       std::span<const int> changed_cells,
                                       int columns,
                                       ScrollWays ways,
                                       std::span<const int> refill_cells) {
  if (shown_rows.size() != wanted_rows.size() || changed_cells.size() != wanted_rows.size() ||
      (!refill_cells.empty() && refill_cells.size() != wanted_rows.size())) {
    return std::nullopt;
  }
  Rows rows{{shown_rows.begin(), shown_rows.end()},
            {wanted_rows.begin(), wanted_rows.end()},
            {changed_cells.begin(), changed_cells.end()},
            {refill_cells.begin(), refill_cells.end()}};
  if (refill_cells.empty()) {
    rows.refill.assign(wanted_rows.size(), columns);
  }
  const int count = rows.count();
  std::vector<int> gains(static_cast<std::size_t>(count + 1));
  std::vector<int> emptied(static_cast<std::size_t>(count + 1));
  Best best;
  // Shifts of up to half the rows are tried: a larger one keeps fewer rows
  // than it empties, where blanking the band (which the painter weighs
  // anyway) is seldom far behind, and trying them all costs a paint more.
  const int most_lines = std::max(count / 2, 1);
  if (ways == ScrollWays::kUp || ways == ScrollWays::kBoth) {
    for (int lines = 1; lines <= most_lines && lines < count; ++lines) {
      FindUpBy(rows, lines, best, gains, emptied);
    }
  }
  if (ways == ScrollWays::kDown || ways == ScrollWays::kBoth) {
    // Down is up on the rows taken bottom first.
    const Rows reversed = Reversed(rows);
    Best down;
    down.saved = best.saved;
    for (int lines = 1; lines <= most_lines && lines < count; ++lines) {
      FindUpBy(reversed, lines, down, gains, emptied);
    }
    if (down.saved > best.saved) {
      best.saved = down.saved;
      best.scroll = RowScroll{count - 1 - down.scroll.bottom, count - 1 - down.scroll.top,
                              -down.scroll.lines};
    }
  }
  if (best.saved <= 0) {
    return std::nullopt;
  }
  return best.scroll;
}

}  // namespace foliant::terminal
