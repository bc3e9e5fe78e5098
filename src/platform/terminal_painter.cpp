/*
 * Draws a window of the PC text grid on a terminal by appending control strings and UTF-8 to a
 * caller's buffer, sending only what changed. It keeps a model of the terminal: the look of each
 * viewport cell, the cursor's position and visibility, and the current style. Paint compares the
 * grid with that model and updates it as it writes. When the model can no longer be relied on,
 * Invalidate makes the next Paint clear the screen and start afresh.
 */
#include "platform/terminal_painter.h"

#include "platform/cp437.h"

namespace foliant::platform {

TerminalPainter::TerminalPainter(TerminalControls controls) : controls_(std::move(controls)) {
  SetLayout(kRows, kColumns, Viewport{});
}

// The blanks put in shown_ match the terminal only after a clear, so Invalidate must follow to
// force one.
void TerminalPainter::SetLayout(int terminal_rows, int terminal_columns, Viewport viewport) {
  terminal_rows_ = terminal_rows;
  terminal_columns_ = terminal_columns;
  viewport_ = viewport;
  shown_.assign(static_cast<std::size_t>(viewport.rows) * kColumns, Shown{});
  Invalidate();
}

void TerminalPainter::Invalidate() {
  cleared_ = false;
  ForgetCursor();
  // -1 equals neither 0 nor 1, so the next ShowCursor sends its control whichever state is asked
  // for.
  cursor_visible_ = -1;
}

// No real position is -1, so the next MoveTo always sends a move, and the next SetStyle a full
// style.
void TerminalPainter::ForgetCursor() {
  cursor_row_ = -1;
  cursor_column_ = -1;
  style_known_ = false;
}

// Hidden cells are blanks in the default look, which is what a cleared
// terminal already shows.
TerminalPainter::Shown TerminalPainter::LookOf(Cell cell) const {
  const TerminalStyle style = StyleOf(cell.attribute, controls_.depth);
  if (style.hidden) {
    return Shown{};
  }
  return Shown{Cp437Glyph(cell.character), style};
}

// The style is reset first because some terminals fill cleared cells with the current background.
// Afterwards the model has the cursor at the top left and every cell blank.
void TerminalPainter::Clear(std::string& out) {
  AppendResetStyle(out);
  out += controls_.clear_all;
  cursor_row_ = 0;
  cursor_column_ = 0;
  shown_.assign(shown_.size(), Shown{});
  cleared_ = true;
}

void TerminalPainter::MoveTo(int row, int column, std::string& out) {
  if (row != cursor_row_ || column != cursor_column_) {
    out += controls_.move_cursor(row, column);
    cursor_row_ = row;
    cursor_column_ = column;
  }
}

void TerminalPainter::AppendResetStyle(std::string& out) {
  out += controls_.reset_style;
  style_known_ = true;
  style_ = TerminalStyle{};
}

// Every change starts from the default rendition, so that no attribute of
// the cell before lingers on terminals whose descriptions differ in which
// renditions can be turned off one by one.
void TerminalPainter::SetStyle(const TerminalStyle& style, std::string& out) {
  if (style_known_ && style == style_) {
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
  // A negative colour means the terminal's default, which the reset above has already restored.
  if (style.foreground >= 0) {
    out += controls_.foreground_colour(style.foreground);
  }
  if (style.background >= 0) {
    out += controls_.background_colour(style.background);
  }
  style_ = style;
}

void TerminalPainter::ShowCursor(bool visible, std::string& out) {
  if (cursor_visible_ != static_cast<int>(visible)) {
    out += visible ? controls_.show_cursor : controls_.hide_cursor;
    cursor_visible_ = visible ? 1 : 0;
  }
}

// The glyph moves the terminal's cursor but not the tracked position, so a MoveTo afterwards still
// compares with the old one.
void TerminalPainter::AppendCellText(Cell cell, std::string& out) {
  const Shown look = LookOf(cell);
  SetStyle(look.style, out);
  AppendUtf8(out, look.glyph);
}

void TerminalPainter::AppendStyleOf(uint8_t attribute, std::string& out) {
  SetStyle(LookOf(Cell{0x20, attribute}).style, out);
}

// The viewport's rows must lie within the grid, as they index cells without a check. For changed
// cells side by side one move is enough, since the tracked column advances with each glyph.
void TerminalPainter::Paint(std::span<const Cell, kCellCount> cells,
                            CursorPosition cursor,
                            std::string& out) {
  if (!cleared_) {
    Clear(out);
  }
  for (int row = 0; row < viewport_.rows; ++row) {
    const int grid_row = viewport_.first_row + row;
    for (int column = 0; column < kColumns; ++column) {
      const Shown look = LookOf(cells[static_cast<std::size_t>(grid_row * kColumns + column)]);
      Shown& shown = shown_[static_cast<std::size_t>(row * kColumns + column)];
      if (shown == look) {
        continue;
      }
      // Writing the bottom right cell would scroll such a terminal. Its entry in shown_ stays as
      // it was, so the cell is compared again on each paint.
      if (controls_.scrolls_at_last_cell && row == terminal_rows_ - 1 &&
          column == terminal_columns_ - 1) {
        continue;
      }
      MoveTo(row, column, out);
      SetStyle(look.style, out);
      AppendUtf8(out, look.glyph);
      shown = look;
      // At the right margin the terminal may hold the cursor or wrap: unknown.
      cursor_column_ = column + 1 < terminal_columns_ ? column + 1 : -1;
    }
  }
  // With first_row 5, a cursor on grid row 3 gives -2 and is hidden.
  const int row = cursor.row - viewport_.first_row;
  if (row >= 0 && row < viewport_.rows) {
    MoveTo(row, cursor.column, out);
    ShowCursor(true, out);
  } else {
    ShowCursor(false, out);
  }
}

// Lines beyond the terminal's height are dropped, but long lines are not cut.
void TerminalPainter::PaintText(const std::vector<std::string>& lines, std::string& out) {
  Clear(out);
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < terminal_rows_; ++i) {
    MoveTo(static_cast<int>(i), 0, out);
    out += lines[i];
    // The width of the line on screen is not worked out, so the column counts as unknown.
    cursor_column_ = -1;
  }
  // What the terminal shows now is not the grid.
  Invalidate();
}

}  // namespace foliant::platform
