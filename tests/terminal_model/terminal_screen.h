// A small terminal for tests and fuzzers: it runs the bytes a program writes
// (cursor moves, renditions, colours, UTF-8 text) or reads tmux's capture of
// a pane, and compares what it shows with the machine's grid.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/terminal_style.h"
#include "platform/machine_types.h"

namespace foliant::testing {

struct ScreenCell {
  char32_t glyph = U' ';
  int foreground = -1;  // palette entry, -1 for the default
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

class TerminalScreen {
 public:
  TerminalScreen(int rows, int columns);

  // Runs output as an xterm-like terminal does, scroll regions included.
  void Feed(std::string_view bytes);
  // The screen that `tmux capture-pane -p -e -N` printed (renditions carry
  // over from one line to the next, as tmux writes them).
  static TerminalScreen FromCapture(std::string_view capture, int rows, int columns);

  // Whether a cell's look is known. tmux leaves out of a capture the cells
  // after a row's last character, which an erase may have blanked in a
  // colour (it shows them in it); such a cell matches any blank.
  bool Reported(int row, int column) const;

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const ScreenCell& At(int row, int column) const;
  // A row's glyphs as UTF-8, trailing blanks kept.
  std::string RowText(int row) const;
  std::string Text() const;

  platform::CursorPosition cursor() const { return {row_, column_}; }
  bool cursor_visible() const { return cursor_visible_; }
  const std::string& title() const { return title_; }
  int bells() const { return bells_; }
  // Control bytes written as text: none may ever reach a terminal.
  int stray_controls() const { return stray_controls_; }
  // Characters written from VT100's line-drawing set (ESC ( 0, or SO with
  // ESC ) 0).
  int line_drawing_written() const { return line_drawing_written_; }
  // Bytes of written text (glyphs), for counting what a repaint sends.
  int glyphs_written() const { return glyphs_written_; }
  // The scroll region's first and last rows (the whole screen unless set),
  // and the rows that scrolling within it has moved in so far.
  int region_top() const { return top_; }
  int region_bottom() const { return bottom_; }
  int lines_scrolled() const { return lines_scrolled_; }

 private:
  enum class State { kGround, kEscape, kCsi, kOsc, kOscEscape, kCharset };

  void Ground(uint8_t byte);
  void Put(char32_t glyph);
  void LineFeed();
  void ReverseLineFeed();
  // Moves the scroll region's rows up (positive) or down, blanking the rows
  // that come in in the current background, as xterm does.
  void ScrollRegion(int lines);
  void SetRegion(const std::vector<int>& numbers);
  void Csi(char final_byte);
  void Sgr(const std::vector<int>& numbers);
  void Osc();

  int rows_;
  int columns_;
  std::vector<ScreenCell> cells_;
  std::vector<int> reported_;  // the columns of each row that a capture holds
  ScreenCell pen_;
  char32_t last_glyph_ = 0;  // the last character written, which REP repeats
  int row_ = 0;
  int column_ = 0;
  bool wrap_pending_ = false;
  int top_ = 0;
  int bottom_;
  int lines_scrolled_ = 0;
  bool cursor_visible_ = true;
  State state_ = State::kGround;
  std::string sequence_;
  char32_t utf8_code_ = 0;
  int utf8_left_ = 0;
  std::string title_;
  std::vector<std::string> titles_;
  struct Saved {
    int row = 0;
    int column = 0;
    ScreenCell pen;
  };
  Saved saved_;
  int bells_ = 0;
  int stray_controls_ = 0;
  // The character sets: G0 and G1 as VT100's line-drawing set or ASCII, and
  // whether SO has shifted to G1.
  bool g0_line_drawing_ = false;
  bool g1_line_drawing_ = false;
  bool shifted_ = false;
  bool designating_g1_ = false;
  int line_drawing_written_ = 0;
  int glyphs_written_ = 0;
};

// The cell a terminal of the given depth shows for a cell of the grid.
ScreenCell ExpectedCell(platform::Cell cell, terminal::ColourDepth depth);

// What a cell shows: a blank (a space neither reversed nor underlined) shows
// its background alone, whatever the rest of its rendition.
ScreenCell Shown(const ScreenCell& cell);

// Compares rows first_row .. first_row + rows - 1 of the grid with the
// screen's rows from row `top`, column `left` (the grid centred on a larger
// screen), as they show, and the screen's other cells with blanks in its own
// colours; empty when they match, else the differences.
std::string CompareWithGrid(const TerminalScreen& screen,
                            std::span<const platform::Cell, platform::kCellCount> grid,
                            terminal::ColourDepth depth,
                            int first_row,
                            int rows,
                            int top = 0,
                            int left = 0);

}  // namespace foliant::testing
