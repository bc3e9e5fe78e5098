// Brings a terminal from what it shows to the machine's screen, sending only
// the cells that changed.
//
// The painter is pure: it is handed the terminal's control strings and
// appends its output to a string, which the host writes when the program
// waits. Tests give it ANSI strings and read the output back.
//
// When the new screen is the old one moved up or down within a band of rows
// (the window after a one-line scroll), the terminal is asked to move those
// rows itself, and only the cells that still differ are sent.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_scroll.h"
#include "hosts/terminal/terminal_style.h"
#include "platform/machine_types.h"

namespace foliant::terminal {

// The terminal's control strings, from its description.
struct TerminalControls {
  ColourDepth depth = ColourDepth::kMonochrome;
  std::function<std::string(int row, int column)> move_cursor;
  std::function<std::string(int colour)> foreground_colour;
  std::function<std::string(int colour)> background_colour;
  std::string reset_style;
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string underline;
  std::string show_cursor;
  std::string hide_cursor;
  std::string clear_all;
  // Writing the bottom right cell scrolls the screen (automatic margins
  // without the deferred wrap of VT100 and its heirs).
  bool scrolls_at_last_cell = false;
  // Scrolling a band of rows: its first and last rows become the scroll
  // region (which homes the cursor), a line forwards at the region's bottom
  // row or backwards at its top row moves it, and some terminals move
  // several lines at once. Empty where the terminal lacks them.
  std::function<std::string(int top, int bottom)> scroll_region;
  std::string scroll_line_forward;
  std::string scroll_line_reverse;
  std::function<std::string(int lines)> scroll_lines_forward;
  std::function<std::string(int lines)> scroll_lines_reverse;
};

// Which rows of the grid the terminal shows from its top row.
struct Viewport {
  int first_row = 0;
  int rows = platform::kRows;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

class TerminalPainter {
 public:
  explicit TerminalPainter(TerminalControls controls);

  const TerminalControls& controls() const { return controls_; }

  // The terminal's size and the part of the grid it shows; the next paint
  // clears the terminal and paints every cell.
  void SetLayout(int terminal_rows, int terminal_columns, Viewport viewport);
  const Viewport& viewport() const { return viewport_; }

  // What the terminal shows is no longer known (a resize, another program
  // wrote to it): the next paint clears it and paints every cell.
  void Invalidate();
  // The cursor and the rendition are no longer known, the cells still are.
  void ForgetCursor();

  // Appends what shows the screen: the changed cells, then the cursor where
  // the machine has it (hidden when that row is not shown).
  void Paint(std::span<const platform::Cell, platform::kCellCount> cells,
             platform::CursorPosition cursor,
             std::string& out);

  // Appends a cell's character in its look where the cursor is.
  void AppendCellText(platform::Cell cell, std::string& out);
  // Appends what selects the look of an attribute for the text that follows.
  void AppendStyleOf(uint8_t attribute, std::string& out);
  // Clears the terminal and writes lines of plain text from its top left.
  void PaintText(const std::vector<std::string>& lines, std::string& out);
  // Appends what returns the rendition to the terminal's default.
  void AppendResetStyle(std::string& out);

 private:
  struct Shown {
    char32_t glyph = U' ';
    TerminalStyle style;
    bool unknown = false;  // a row the terminal scrolled in: it matches no cell
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  // What the terminal shows, as far as the painter knows it.
  struct State {
    std::vector<Shown> shown;  // the viewport's cells, a row after another
    int cursor_row = -1;       // -1: not known
    int cursor_column = -1;
    bool style_known = false;
    TerminalStyle style;
    int cursor_visible = -1;  // -1: not known, else 0 or 1
  };

  Shown LookOf(platform::Cell cell) const;
  void Clear(std::string& out);
  void MoveTo(int row, int column, std::string& out);
  void SetStyle(const TerminalStyle& style, std::string& out);
  void ShowCursor(bool visible, std::string& out);

  static ScrollWays ScrollWaysOf(const TerminalControls& controls);
  void PaintChanges(platform::CursorPosition cursor, std::string& out);
  std::optional<RowScroll> FindScroll();
  void PaintScrolled(const RowScroll& scroll, platform::CursorPosition cursor, std::string& out);
  bool Scroll(const RowScroll& scroll, std::string& out);
  std::string ScrollLines(bool up, int lines) const;
  void MoveShownRows(const RowScroll& scroll);

  TerminalControls controls_;
  ScrollWays ways_ = ScrollWays::kNone;
  int terminal_rows_ = platform::kRows;
  int terminal_columns_ = platform::kColumns;
  Viewport viewport_;
  bool cleared_ = false;  // false: the next paint starts by clearing
  State state_;
  std::vector<Shown> wanted_;  // the viewport's cells as the paint is to show them
  std::string plain_;          // a paint without the scroll, to weigh against one with it
  int changed_cells_ = 0;      // the cells that differ before any scroll
};

}  // namespace foliant::terminal
