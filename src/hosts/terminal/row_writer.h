// Writes to the terminal and keeps a TerminalState of what it then shows:
// a row's changes, the cursor's place, a band's scroll, a clear, and the
// settings under them (rendition, scroll region, the cursor's visibility).
//
// Each call takes the state it writes over and the frame it writes
// explicitly, so that a trial paint of a copy is the same calls on the copy.
// A row's changes go the cheapest way: short unchanged runs are written again
// instead of moved over, moves are relative where that is shorter, a blank
// tail is erased in its background where the terminal erases with the
// current background, and renditions change in one sequence.
#pragma once

#include <cstddef>
#include <string>

#include "hosts/terminal/saved_cursor.h"
#include "hosts/terminal/terminal_looks.h"
#include "hosts/terminal/terminal_scroll.h"
#include "hosts/terminal/terminal_sequences.h"
#include "hosts/terminal/terminal_state.h"

namespace foliant::terminal {

// A band the terminal scrolls before the cells are painted.
struct ScrollStep {
  RowScroll scroll;
  bool by_line = false;  // a line at the band's edge for each line, not all at once
};

class RowWriter {
 public:
  RowWriter(ControlSequences& sequences, const LookTable& looks);

  // The terminal's size, where the viewport's first row and the grid's first
  // column stand on it, and how many rows the viewport has.
  void SetLayout(int terminal_rows, int terminal_columns, int top, int left, int viewport_rows);
  RowVersions& versions() { return versions_; }

  // The settings.
  void SetStyle(TerminalState& state, const TerminalStyle& style, std::string& out);
  std::size_t StyleCost(const TerminalState& state, const TerminalStyle& style) {
    return sequences_.StyleCost(state.style_known, state.style, style);
  }
  // Setting the region homes the cursor on most terminals; the writer does
  // not count on where.
  void SetRegion(TerminalState& state, int top, int bottom, std::string& out);
  void ShowCursor(TerminalState& state, bool visible, std::string& out);
  // The rendition to write a look in, from `current`: the current one when
  // it does; for a blank, the look of the next text on its row (from
  // `column` on; no row when `row` is -1) when that has the background, else
  // the look most text has, else the least change.
  TerminalStyle StyleFor(const TerminalStyle& current,
                         const Look& look,
                         const Frame& frame,
                         int row,
                         int column) const;

  // Clears the terminal in `background` (-1: the terminal's own), which the
  // painter gives where the terminal clears with the current background and
  // the grid fills it; `region` becomes the scroll region.
  void Clear(TerminalState& state,
             const Frame& frame,
             const ScrollRegion& region,
             int background,
             std::string& out);
  // Scrolls the band, and makes `state` what the terminal then shows:
  // `from` with the band's rows moved, the rows it empties in `background`
  // (which the painter gives where the terminal erases with the current
  // one); false, with nothing sent, when the terminal cannot move them that
  // way.
  bool Scroll(const TerminalState& from,
              TerminalState& state,
              const ScrollStep& step,
              const Frame& frame,
              int background,
              std::string& out);
  // The row's changes, the cheapest way.
  void PaintRow(TerminalState& state, const Frame& frame, int row, std::string& out);
  // The cursor where the frame has it, from where the paint left it or from
  // the saved place; hidden when that row is not shown.
  void PlaceCursor(TerminalState& state, const Frame& frame, std::string& out);

  // The first column from `column` on whose cell the terminal shows wrong;
  // kColumns when none. The bottom right cell of a terminal that scrolls
  // when it is written is left alone.
  int NextChange(const TerminalState& state, const Frame& frame, int row, int column) const;
  // The end of the columns of a row that a paint changes.
  int ChangeEnd(int row) const;
  // Whether erases, clears and scrolls leave blanks in the current
  // background (the terminal's own background stays right of the grid).
  bool ErasesInBackground() const { return controls_.erases_in_background && fits_width_; }
  // The terminal's whole screen as a scroll region, in the viewport's rows.
  ScrollRegion WholeScreen() const { return ScrollRegion{first_row_, last_row_}; }

 private:
  bool CanErase(int background) const;
  std::size_t BlankingCost(int row, int column, int background) const;
  void PaintRowFrom(TerminalState& state,
                    const Frame& frame,
                    int row,
                    int erase_at,
                    int erase_background,
                    std::string& out);
  void Reach(TerminalState& state,
             const Frame& frame,
             int row,
             int column,
             const Look& look,
             bool glyph,
             std::string& out);
  void Put(TerminalState& state,
           const Frame& frame,
           int row,
           int column,
           const Look& look,
           std::string& out);
  int PutRun(TerminalState& state,
             const Frame& frame,
             int row,
             int column,
             int end,
             std::string& out);
  std::size_t RewriteCost(const TerminalState& state,
                          const Frame& frame,
                          int row,
                          int from,
                          int to);
  bool WrapsFreely(const TerminalState& state, int row) const;

  ControlSequences& sequences_;
  const TerminalControls& controls_;
  const LookTable& looks_;
  SavedCursorRules saved_rules_;
  RowVersions versions_;
  // In the viewport's rows and the grid's columns: the terminal's first and
  // last rows, and its columns before the last's end.
  int first_row_ = 0;
  int first_column_ = 0;
  int last_row_ = platform::kRows - 1;
  int columns_ = platform::kColumns;
  bool fits_width_ = true;  // the terminal is as wide as the grid
  int viewport_rows_ = platform::kRows;
};

}  // namespace foliant::terminal
