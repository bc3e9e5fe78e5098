// Brings a terminal from what it shows to the machine's screen in as few
// bytes as it can.
//
// The painter is pure: it is handed the terminal's control strings and
// appends its output to a string, which the host writes when the program
// waits, as it is (no output processing: a line feed does not return the
// carriage). Tests give it real descriptions and replay the output.
//
// A paint is four steps, each a part of its own:
// - the analysis of the frame (frame_analysis.h): the machine's cells as
//   looks (terminal_looks.h), one record of facts per row, how each row
//   differs from what the terminal shows, the band of rows that moved;
// - the candidate plans (paint_candidates.h): the rows painted as they are,
//   or after the terminal scrolled a band of them (the band that moved, the
//   window blanked for a new page), each with lower bounds of its bytes;
// - each candidate tried, likeliest first, by the row writer (row_writer.h)
//   on a copy of the terminal's state (terminal_state.h), and given up as
//   soon as it can no longer come in under the shortest paint so far;
// - the shortest committed: its bytes sent, its state the terminal's.
// The window's rows stay the scroll region between paints; RestoreBytes()
// gives the whole screen back on the way out.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "hosts/terminal/frame_analysis.h"
#include "hosts/terminal/paint_candidates.h"
#include "hosts/terminal/row_writer.h"
#include "hosts/terminal/terminal_controls.h"
#include "hosts/terminal/terminal_looks.h"
#include "hosts/terminal/terminal_sequences.h"
#include "hosts/terminal/terminal_state.h"
#include "platform/machine_types.h"

namespace foliant::terminal {

// Which rows of the grid the terminal shows, and which of them scroll
// together (the window), kept as the terminal's scroll region while the
// painter owns the terminal (none when first > last); and where on the
// terminal the viewport's first row and the grid's first column stand (the
// grid centred on a larger terminal).
struct Viewport {
  int first_row = 0;
  int rows = platform::kRows;
  int window_first = 0;
  int window_last = -1;
  int top = 0;
  int left = 0;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

class TerminalPainter {
 public:
  explicit TerminalPainter(TerminalControls controls, PaintWork work = PaintWork::kReuse);
  TerminalPainter(const TerminalPainter&) = delete;
  TerminalPainter& operator=(const TerminalPainter&) = delete;

  const TerminalControls& controls() const { return sequences_.controls(); }

  // The terminal's size and the part of the grid it shows; the next paint
  // clears the terminal and paints every cell.
  void SetLayout(int terminal_rows, int terminal_columns, Viewport viewport);
  const Viewport& viewport() const { return viewport_; }
  // The terminal's size alone, while it shows no grid (too small for it).
  void SetTerminalSize(int terminal_rows, int terminal_columns);

  // Forget everything (a resize, a return from a stop, another program
  // wrote to the terminal): the next paint clears it and paints every cell.
  void Invalidate();
  // The cursor, the rendition, the scroll region and the saved cursor are no
  // longer known; the cells still are.
  void ForgetCursor();

  // Appends what shows the screen: the changed cells, then the cursor where
  // the machine has it (hidden when that row is not shown).
  void Paint(std::span<const platform::Cell, platform::kCellCount> cells,
             platform::CursorPosition cursor,
             std::string& out);
  // The same, told how the cells changed since the last paint, so that the
  // rows that did not change are not looked at again (the bytes are the same).
  void Paint(std::span<const platform::Cell, platform::kCellCount> cells,
             platform::CursorPosition cursor,
             const platform::ScreenChanges& since_last,
             std::string& out);

  // The bytes that put the terminal's own state back: the default rendition
  // and the whole screen as the scroll region (which homes the cursor). For
  // every way out: the exit, a signal, a command that gets the terminal.
  std::string RestoreBytes() const;
  // Appends RestoreBytes() and forgets what they change.
  void GiveBack(std::string& out);

  // The console after a command (terminal_painter_console.cpp): text the
  // program writes goes out line by line after the command's output.
  // Appends a cell's character in its look where the cursor is.
  void AppendCellText(platform::Cell cell, std::string& out);
  // Appends what selects the look of an attribute for the text that follows.
  void AppendStyleOf(uint8_t attribute, std::string& out);
  // Clears the terminal and writes lines of plain text from its top left,
  // with the whole screen as the scroll region.
  void PaintText(const std::vector<std::string>& lines, std::string& out);
  // Appends what returns the rendition to the terminal's default.
  void AppendResetStyle(std::string& out);

 private:
  void SetSize(int terminal_rows, int terminal_columns);
  bool ShowsFrame(const Frame& frame) const;
  int EmptiedBackground(const ScrollStep& step) const;
  bool TryCandidate(const Candidate& candidate,
                    const Frame& frame,
                    std::size_t budget,
                    TerminalState& trial,
                    std::string& out);

  ControlSequences sequences_;
  LookTable looks_;
  FrameAnalysis analysis_;
  RowWriter writer_;
  PaintCandidates candidates_;
  int terminal_rows_ = platform::kRows;
  int terminal_columns_ = platform::kColumns;
  Viewport viewport_;
  ScrollRegion window_;   // the window's rows on the terminal, when it scrolls
  bool cleared_ = false;  // false: the next paint starts by clearing
  // The terminal shows the last paint's frame cell for cell (while cleared_).
  bool last_frame_shown_ = false;
  RowStore rows_;  // the rows of looks the states show (before them, which hold them)
  TerminalState state_;
  int paint_ = 0;  // the number of the paint under way
  // The trial paints' states and bytes, and the shortest so far's.
  TerminalState trial_;
  TerminalState best_;
  std::string trial_out_;
  std::string best_out_;
};

}  // namespace foliant::terminal
