// The control strings of a terminal that the painter uses, from its
// description (terminfo), with the padding removed. A string left empty, or a
// function left empty, is one the terminal lacks.
#pragma once

#include <functional>
#include <string>

#include "hosts/terminal/terminal_glyphs.h"
#include "hosts/terminal/terminal_style.h"

namespace foliant::terminal {

struct TerminalControls {
  ColourDepth depth = ColourDepth::kMonochrome;
  // How characters go out: UTF-8, or ASCII only with the line-drawing set
  // (hosts/terminal/terminal_glyphs.h). The host sets `utf8` from the locale.
  bool utf8 = true;
  LineDrawing line_drawing;
  std::function<std::string(int row, int column)> move_cursor;
  std::function<std::string(int colour)> foreground_colour;
  std::function<std::string(int colour)> background_colour;
  std::string reset_style;
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string underline;
  // Ends underlining alone; where it is ECMA-48's own (CSI 24 m) the
  // terminal knows the codes that end one rendition each (22, 24, 25, 27).
  std::string underline_off;
  // Both colours back to the terminal's own (CSI 39;49 m where it has them).
  std::string default_colours;
  std::string show_cursor;
  std::string hide_cursor;
  std::string clear_all;
  // Erases from the cursor to the end of its line.
  std::string erase_line;
  // The cleared cells, erased lines and rows a scroll brings in take the
  // current background colour (back-colour erase), not the terminal's own.
  bool erases_in_background = false;
  // Writing the bottom right cell scrolls the screen (automatic margins
  // without the deferred wrap of VT100 and its heirs).
  bool scrolls_at_last_cell = false;
  // Automatic margins with the deferred wrap: after the last column the
  // cursor waits there, and the next character goes to the next row's start.
  bool deferred_wrap = false;
  // CSI n b (ECMA-48's REP) writes the character before it n times more, as
  // if each were sent.
  bool repeats_character = false;

  // Relative cursor moves, a step or several at once.
  std::string to_line_start;
  std::string up_one;
  std::string down_one;
  std::string left_one;
  std::string right_one;
  std::function<std::string(int count)> up_by;
  std::function<std::string(int count)> down_by;
  std::function<std::string(int count)> left_by;
  std::function<std::string(int count)> right_by;
  // Absolute moves along one axis.
  std::function<std::string(int column)> move_to_column;
  std::function<std::string(int row)> move_to_row;
  std::string home;
  // A tab, with the columns between the tab stops the terminal starts with
  // (0 when it has none).
  std::string horizontal_tab;
  int tab_width = 0;
  // Saves the cursor's place and the rendition; restores both.
  std::string save_place;
  std::string restore_place;

  // Scrolling a band of rows: its first and last rows become the scroll
  // region (which homes the cursor), a line forwards at the region's bottom
  // row or backwards at its top row moves it, and some terminals move
  // several lines at once wherever the cursor is.
  std::function<std::string(int top, int bottom)> scroll_region;
  std::string scroll_line_forward;
  std::string scroll_line_reverse;
  std::function<std::string(int lines)> scroll_lines_forward;
  std::function<std::string(int lines)> scroll_lines_reverse;
};

}  // namespace foliant::terminal
