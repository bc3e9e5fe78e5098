#include "hosts/terminal/terminal_painter.h"

#include <algorithm>
#include <cstdlib>

#include "cp437/cp437.h"

namespace foliant::terminal {

namespace {

// A row's key for finding rows that moved: equal rows have equal keys. Two
// different rows that share one only cost bytes, never a wrong screen, since
// the cells are compared one by one after the scroll.
template <typename Look>
uint64_t RowKey(const Look* row, int columns) {
  constexpr uint64_t kPrime = 1099511628211u;
  uint64_t key = 14695981039346656037u;
  const auto mix = [&key](uint64_t value) { key = (key ^ value) * kPrime; };
  for (int column = 0; column < columns; ++column) {
    const Look& look = row[column];
    mix(look.glyph);
    mix(static_cast<uint64_t>(look.style.foreground + 1) << 16 |
        static_cast<uint64_t>(look.style.background + 1));
    mix(static_cast<uint64_t>(look.style.bold) | static_cast<uint64_t>(look.style.blink) << 1 |
        static_cast<uint64_t>(look.style.reverse) << 2 |
        static_cast<uint64_t>(look.style.underline) << 3 |
        static_cast<uint64_t>(look.unknown) << 4);
  }
  return key;
}

}  // namespace

TerminalPainter::TerminalPainter(TerminalControls controls) : controls_(std::move(controls)) {
  ways_ = ScrollWaysOf(controls_);
  SetLayout(platform::kRows, platform::kColumns, Viewport{});
}

// A terminal scrolls a band when it has a scroll region and a way to move
// its lines, one at a time or several at once.
ScrollWays TerminalPainter::ScrollWaysOf(const TerminalControls& controls) {
  if (!controls.scroll_region || controls.scroll_region(0, 1).empty()) {
    return ScrollWays::kNone;
  }
  const auto can = [](const std::string& one, const std::function<std::string(int)>& many) {
    return !one.empty() || (many && !many(1).empty());
  };
  const bool up = can(controls.scroll_line_forward, controls.scroll_lines_forward);
  const bool down = can(controls.scroll_line_reverse, controls.scroll_lines_reverse);
  if (up && down) {
    return ScrollWays::kBoth;
  }
  return up ? ScrollWays::kUp : down ? ScrollWays::kDown : ScrollWays::kNone;
}

void TerminalPainter::SetLayout(int terminal_rows, int terminal_columns, Viewport viewport) {
  terminal_rows_ = terminal_rows;
  terminal_columns_ = terminal_columns;
  viewport_ = viewport;
  state_.shown.assign(static_cast<std::size_t>(viewport.rows) * platform::kColumns, Shown{});
  Invalidate();
}

void TerminalPainter::Invalidate() {
  cleared_ = false;
  ForgetCursor();
  state_.cursor_visible = -1;
}

void TerminalPainter::ForgetCursor() {
  state_.cursor_row = -1;
  state_.cursor_column = -1;
  state_.style_known = false;
}

// Hidden cells are blanks in the default look, which is what a cleared
// terminal already shows.
TerminalPainter::Shown TerminalPainter::LookOf(platform::Cell cell) const {
  const TerminalStyle style = StyleOf(cell.attribute, controls_.depth);
  if (style.hidden) {
    return Shown{};
  }
  return Shown{cp437::Cp437Glyph(cell.character), style};
}

void TerminalPainter::Clear(std::string& out) {
  AppendResetStyle(out);
  out += controls_.clear_all;
  state_.cursor_row = 0;
  state_.cursor_column = 0;
  state_.shown.assign(state_.shown.size(), Shown{});
  cleared_ = true;
}

void TerminalPainter::MoveTo(int row, int column, std::string& out) {
  if (row != state_.cursor_row || column != state_.cursor_column) {
    out += controls_.move_cursor(row, column);
    state_.cursor_row = row;
    state_.cursor_column = column;
  }
}

void TerminalPainter::AppendResetStyle(std::string& out) {
  out += controls_.reset_style;
  state_.style_known = true;
  state_.style = TerminalStyle{};
}

// Every change starts from the default rendition, so that no attribute of
// the cell before lingers on terminals whose descriptions differ in which
// renditions can be turned off one by one.
void TerminalPainter::SetStyle(const TerminalStyle& style, std::string& out) {
  if (state_.style_known && style == state_.style) {
    return;
  }
  AppendResetStyle(out);
  const std::pair<bool, const std::string*> renditions[] = {
      {style.bold, &controls_.bold},
      {style.blink, &controls_.blink},
      {style.reverse, &controls_.reverse},
      {style.underline, &controls_.underline},
  };
  for (const auto& [wanted, control] : renditions) {
    if (wanted) {
      out += *control;
    }
  }
  if (style.foreground >= 0) {
    out += controls_.foreground_colour(style.foreground);
  }
  if (style.background >= 0) {
    out += controls_.background_colour(style.background);
  }
  state_.style = style;
}

void TerminalPainter::ShowCursor(bool visible, std::string& out) {
  if (state_.cursor_visible != static_cast<int>(visible)) {
    out += visible ? controls_.show_cursor : controls_.hide_cursor;
    state_.cursor_visible = visible ? 1 : 0;
  }
}

void TerminalPainter::AppendCellText(platform::Cell cell, std::string& out) {
  const Shown look = LookOf(cell);
  SetStyle(look.style, out);
  cp437::AppendUtf8(out, look.glyph);
}

void TerminalPainter::AppendStyleOf(uint8_t attribute, std::string& out) {
  SetStyle(LookOf(platform::Cell{0x20, attribute}).style, out);
}

void TerminalPainter::Paint(std::span<const platform::Cell, platform::kCellCount> cells,
                            platform::CursorPosition cursor,
                            std::string& out) {
  if (!cleared_) {
    Clear(out);
  }
  wanted_.resize(state_.shown.size());
  for (int row = 0; row < viewport_.rows; ++row) {
    const int grid_row = viewport_.first_row + row;
    for (int column = 0; column < platform::kColumns; ++column) {
      wanted_[static_cast<std::size_t>(row * platform::kColumns + column)] =
          LookOf(cells[static_cast<std::size_t>(grid_row * platform::kColumns + column)]);
    }
  }
  if (const std::optional<RowScroll> scroll = FindScroll()) {
    PaintScrolled(*scroll, cursor, out);
  } else {
    PaintChanges(cursor, out);
  }
}

// The cells that differ from what the terminal shows, then the cursor where
// the machine has it (hidden when that row is not shown).
void TerminalPainter::PaintChanges(platform::CursorPosition cursor, std::string& out) {
  for (int row = 0; row < viewport_.rows; ++row) {
    for (int column = 0; column < platform::kColumns; ++column) {
      const auto at = static_cast<std::size_t>(row * platform::kColumns + column);
      const Shown& look = wanted_[at];
      Shown& shown = state_.shown[at];
      if (shown == look) {
        continue;
      }
      if (controls_.scrolls_at_last_cell && row == terminal_rows_ - 1 &&
          column == terminal_columns_ - 1) {
        continue;
      }
      MoveTo(row, column, out);
      SetStyle(look.style, out);
      cp437::AppendUtf8(out, look.glyph);
      shown = look;
      // At the right margin the terminal may hold the cursor or wrap: unknown.
      state_.cursor_column = column + 1 < terminal_columns_ ? column + 1 : -1;
    }
  }
  const int row = cursor.row - viewport_.first_row;
  if (row >= 0 && row < viewport_.rows) {
    MoveTo(row, cursor.column, out);
    ShowCursor(true, out);
  } else {
    ShowCursor(false, out);
  }
}

// A band of rows that moved, when moving them saves cells. A single changed
// row cannot gain from moving the others, so most paints stop early.
std::optional<RowScroll> TerminalPainter::FindScroll() {
  if (ways_ == ScrollWays::kNone || viewport_.rows > terminal_rows_) {
    return std::nullopt;
  }
  const auto rows = static_cast<std::size_t>(viewport_.rows);
  std::vector<int> changed(rows, 0);
  int changed_rows = 0;
  changed_cells_ = 0;
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < platform::kColumns; ++column) {
      const std::size_t at = row * platform::kColumns + column;
      changed[row] += state_.shown[at] == wanted_[at] ? 0 : 1;
    }
    changed_rows += changed[row] > 0 ? 1 : 0;
    changed_cells_ += changed[row];
  }
  if (changed_rows < 2) {
    return std::nullopt;
  }
  std::vector<uint64_t> shown_keys(rows);
  std::vector<uint64_t> wanted_keys(rows);
  for (std::size_t row = 0; row < rows; ++row) {
    shown_keys[row] = RowKey(state_.shown.data() + row * platform::kColumns, platform::kColumns);
    wanted_keys[row] = RowKey(wanted_.data() + row * platform::kColumns, platform::kColumns);
  }
  return FindRowScroll(shown_keys, wanted_keys, changed, platform::kColumns, ways_);
}

// Sends the paint with the scroll only when it is the shorter: the scroll's
// own controls and the rows it empties can cost more than it saves. A plain
// paint sends a byte at least for every changed cell (but the one it may
// leave alone), so most scrolls are kept without painting the other way.
void TerminalPainter::PaintScrolled(const RowScroll& scroll,
                                    platform::CursorPosition cursor,
                                    std::string& out) {
  State before = state_;
  const std::size_t start = out.size();
  if (!Scroll(scroll, out)) {
    PaintChanges(cursor, out);
    return;
  }
  PaintChanges(cursor, out);
  const std::size_t sent = out.size() - start;
  if (static_cast<long>(sent) < static_cast<long>(changed_cells_) - 1) {
    return;
  }
  State scrolled = std::move(state_);
  state_ = std::move(before);
  plain_.clear();
  PaintChanges(cursor, plain_);
  if (sent < plain_.size()) {
    state_ = std::move(scrolled);
    return;
  }
  out.resize(start);
  out += plain_;
}

// Moves the band's rows on the terminal and in what the painter knows of it;
// false, with nothing sent, when the terminal cannot move them by that much.
bool TerminalPainter::Scroll(const RowScroll& scroll, std::string& out) {
  const bool up = scroll.lines > 0;
  const std::string lines = ScrollLines(up, std::abs(scroll.lines));
  if (lines.empty()) {
    return false;
  }
  // The rows a scroll empties take the current background on some
  // terminals: in the default rendition they are blank, right of the grid too.
  SetStyle(TerminalStyle{}, out);
  out += controls_.scroll_region(scroll.top, scroll.bottom);
  out += controls_.move_cursor(up ? scroll.bottom : scroll.top, 0);
  out += lines;
  // The whole screen again at once; the host's way out sets it too, should
  // the write be cut short.
  out += controls_.scroll_region(0, terminal_rows_ - 1);
  // Setting the region homes the cursor on most terminals, and a line feed
  // may return the carriage as well.
  state_.cursor_row = -1;
  state_.cursor_column = -1;
  MoveShownRows(scroll);
  return true;
}

// Lines moved one at a time or all at once, whichever is shorter.
std::string TerminalPainter::ScrollLines(bool up, int lines) const {
  const std::string& one = up ? controls_.scroll_line_forward : controls_.scroll_line_reverse;
  const auto& many = up ? controls_.scroll_lines_forward : controls_.scroll_lines_reverse;
  std::string bytes;
  for (int i = 0; i < lines && !one.empty(); ++i) {
    bytes += one;
  }
  if (many && (bytes.empty() || lines > 1)) {
    std::string at_once = many(lines);
    if (!at_once.empty() && (bytes.empty() || at_once.size() < bytes.size())) {
      return at_once;
    }
  }
  return bytes;
}

// The terminal moved the band's rows; the rows it emptied show blanks of a
// background that the painter does not rely on, so they are painted again.
void TerminalPainter::MoveShownRows(const RowScroll& scroll) {
  const auto row_start = [this](int row) {
    return state_.shown.begin() + static_cast<std::ptrdiff_t>(row) * platform::kColumns;
  };
  const int lines = std::abs(scroll.lines);
  Shown unknown;
  unknown.unknown = true;
  if (scroll.lines > 0) {
    std::copy(row_start(scroll.top + lines), row_start(scroll.bottom + 1), row_start(scroll.top));
    std::fill(row_start(scroll.bottom + 1 - lines), row_start(scroll.bottom + 1), unknown);
  } else {
    std::copy_backward(row_start(scroll.top), row_start(scroll.bottom + 1 - lines),
                       row_start(scroll.bottom + 1));
    std::fill(row_start(scroll.top), row_start(scroll.top + lines), unknown);
  }
}

void TerminalPainter::PaintText(const std::vector<std::string>& lines, std::string& out) {
  Clear(out);
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < terminal_rows_; ++i) {
    MoveTo(static_cast<int>(i), 0, out);
    out += lines[i];
    state_.cursor_column = -1;
  }
  // What the terminal shows now is not the grid.
  Invalidate();
}

}  // namespace foliant::terminal
