#include "hosts/terminal/terminal_state.h"

#include <algorithm>
#include <cstdlib>

namespace foliant::terminal {

void TerminalState::ForgetSettings() {
  cursor = CursorState{};
  style_known = false;
  region = ScrollRegion{};
  saved = SavedCursor{};
  cursor_visible = -1;
}

namespace {

// What a state knows beside its rows.
void CopySettings(const TerminalState& from, TerminalState& to) {
  to.cursor = from.cursor;
  to.style_known = from.style_known;
  to.style = from.style;
  to.region = from.region;
  to.cursor_visible = from.cursor_visible;
  to.saved = from.saved;
}

}  // namespace

void CopyState(const TerminalState& from, TerminalState& to) {
  to.shown.resize(from.shown.size());
  CopyRows(from.shown.data(), to.shown.data(), from.row_count());
  to.rows = from.rows;
  CopySettings(from, to);
}

void CopyMoved(const TerminalState& from,
               TerminalState& to,
               const RowScroll& scroll,
               const Look& emptied,
               RowVersions& versions) {
  CopySettings(from, to);
  to.shown.resize(from.shown.size());
  to.rows.resize(from.rows.size());
  const auto copy = [&](int to_row, int from_row, int count) {
    CopyRows(from.Row(from_row), to.Row(to_row), count);
    std::copy_n(from.rows.begin() + from_row, count, to.rows.begin() + to_row);
  };
  const int lines = std::abs(scroll.lines);
  const int kept = scroll.bottom - scroll.top + 1 - lines;
  copy(0, 0, scroll.top);
  if (scroll.lines > 0) {
    copy(scroll.top, scroll.top + lines, kept);
  } else {
    copy(scroll.top + lines, scroll.top, kept);
  }
  copy(scroll.bottom + 1, scroll.bottom + 1, from.row_count() - scroll.bottom - 1);
  const int first_emptied = scroll.lines > 0 ? scroll.bottom + 1 - lines : scroll.top;
  for (int row = first_emptied; row < first_emptied + lines; ++row) {
    Look* target = to.Row(row);
    std::fill(target, target + platform::kColumns, emptied);
    to.rows[static_cast<std::size_t>(row)] = from.rows[static_cast<std::size_t>(row)];
    versions.Touch(to, row);
  }
}

}  // namespace foliant::terminal
