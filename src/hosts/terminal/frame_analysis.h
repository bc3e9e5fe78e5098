// What a paint starts from: the frame to show, the machine's cells as
// looks, with one record of facts for each of its rows; how each row differs
// from what the terminal shows in its place; the rows' keys; and the band of
// rows that moved, when one did.
//
// The analysis takes over the last paint's work where it holds: a row whose
// cells are those of the last paint's same row, or of the row above or below
// it there (a line scroll), takes that row's looks and facts; a row that
// looks as the shown row in its place, or as the one above or below it,
// differs from what is shown as those two rows differ, which the shown rows
// keep for as long as neither changes; rows are compared whole before cell
// by cell. PaintWork::kFromScratch works everything out anew each time
// instead, to show that both send the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "hosts/terminal/row_writer.h"
#include "hosts/terminal/terminal_looks.h"
#include "hosts/terminal/terminal_scroll.h"
#include "hosts/terminal/terminal_sequences.h"
#include "hosts/terminal/terminal_state.h"
#include "platform/machine_types.h"

namespace foliant::terminal {

// How much of the last paint's work a paint takes over: kReuse keeps what
// still holds (see above); kFromScratch works everything out anew each
// time. Both send the same bytes; the second is there to show that.
enum class PaintWork : uint8_t { kReuse, kFromScratch };

// What is known of a row of the frame.
struct RowFacts {
  RowLooks looks;  // its text cells, and their looks when it has few
  bool key_known = false;
  uint64_t key = 0;
  int last_frame_row = -1;  // the row of the last frame that had its cells, or -1
  // Against the row the terminal shows in its place (Compare):
  RowChange change;
  int same_as_shown = -1;  // a shown row that looks the same, or -1
};

// How many rows show wrong, in all and in the window, in the columns a paint
// changes.
struct FrameChanges {
  int rows = 0;
  int window_rows = 0;
};

class FrameAnalysis {
 public:
  FrameAnalysis(const LookTable& looks, const ControlSequences& sequences, PaintWork work);

  // The viewport's rows of the grid; the next frame is worked out anew.
  void SetLayout(int first_row, int rows);

  // The machine's cells as the frame's looks and facts, and the look most
  // text has. `last_frame_shown`: the terminal shows the last frame, cell
  // for cell, so that a row of it shows where that frame had it.
  // `changes`: how the cells changed since the last frame; the rows they
  // leave alone are taken over without a look at their cells.
  void Build(std::span<const platform::Cell, platform::kCellCount> cells,
             const platform::ScreenChanges& changes,
             bool last_frame_shown);
  // The frame, for the cursor where the machine has it and the paint's number.
  Frame FrameFor(platform::CursorPosition cursor, int paint) const;
  int rows() const { return rows_; }
  const RowFacts& facts(int row) const { return facts_[static_cast<std::size_t>(row)]; }
  [[gnu::always_inline]] const Look* Row(int row) const {
    return pool_.At(rows_kept_[static_cast<std::size_t>(row)]).looks.data();
  }

  // How each row differs from what `shown` has in its place; `shown`'s rows
  // keep the differences between neighbours worked out on the way.
  FrameChanges Compare(TerminalState& shown,
                       const RowWriter& writer,
                       const Frame& frame,
                       const ScrollRegion& window);
  // Works out the key of each row of the frame and of `shown` (the shown
  // rows keep theirs): facts(row).key and shown.rows[row].key.
  void FindKeys(TerminalState& shown);
  // A band of rows that moved, when moving them saves cells (after FindKeys).
  // Where the rows a scroll brings in take the background they need
  // (`refill_text_only`), such a row needs its text alone, else every cell.
  std::optional<RowScroll> FindScroll(const TerminalState& shown,
                                      ScrollWays ways,
                                      bool refill_text_only);
  // The background most of the blanks of some rows have (-1 when none).
  int MostBlankBackground(int first_row, int rows) const;
  // After the paint, which brought the terminal from `before` to `shown`: a
  // row painted as wanted takes the key worked out for it, and where the row
  // shown in its place moved next to it, the difference worked out for it as
  // the difference between those two neighbours.
  void Painted(const TerminalState& before, TerminalState& shown) const;

 private:
  void FindTextStyle();
  RowChange ChangeOf(const Look* shown, const Look* wanted) const;
  const RowChange& PairChange(TerminalState& shown, int upper, bool below_over) const;
  static bool SameShownRows(const TerminalState& shown, int a, int b);

  const LookTable& looks_;
  const ControlSequences& sequences_;
  bool reuse_;
  int first_row_ = 0;
  int rows_ = platform::kRows;
  // The rows of this frame and of the last one: the machine's cells and
  // their looks, kept in a pool that both frames' lists of rows share.
  struct FrameRow {
    std::array<platform::Cell, platform::kColumns> cells;
    std::array<Look, platform::kColumns> looks;
  };
  RowPool<FrameRow> pool_;
  std::vector<uint16_t> rows_kept_;
  std::vector<uint16_t> previous_rows_kept_;
  std::vector<RowFacts> facts_;
  std::vector<RowFacts> previous_facts_;
  bool previous_known_ = false;  // whether the previous_ members hold the last frame's
  bool last_frame_shown_ = false;
  // Which way most rows moved from the last frame: +1 up, -1 down, 0 neither.
  int likely_lines_ = 0;
  TerminalStyle text_style_;
  // The room FindTextStyle and FindScroll work in.
  std::vector<int> style_counts_;        // per look, the text cells that have it
  std::vector<uint16_t> counted_looks_;  // the looks whose count is not 0
  RowScrollScratch scroll_scratch_;
};

}  // namespace foliant::terminal
