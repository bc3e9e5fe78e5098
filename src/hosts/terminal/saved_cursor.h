// The cursor's place and rendition that the terminal keeps for a restore
// (save_place, restore_place), and the rules by which the painter uses it.
//
// A place the paints keep coming back to (the digits of the status bar's
// counter, reached from the window's text) is saved once, and then reached
// by a restore and a short move instead of a long move and a rendition
// change. A save costs bytes, so a place is saved only where reaching it
// again would cost more than the restore and the save together, at most once
// a paint, and never over a place that the last paint restored.
#pragma once

#include <cstddef>

#include "hosts/terminal/terminal_moves.h"
#include "hosts/terminal/terminal_style.h"

namespace foliant::terminal {

struct SavedCursor {
  bool valid = false;
  int row = 0;
  int column = 0;
  TerminalStyle style;
  int saved_in = -1;     // the paint that saved it
  int restored_in = -1;  // the last paint that restored it
  // Where the last restore went on to, and in which paint.
  int reached_row = -1;
  int reached_column = -1;
  int reached_in = -1;

  CursorState place() const { return CursorState{row, column, false}; }
};

// How the cursor came to a place it was taken to.
struct PlaceReached {
  int row = 0;
  int column = 0;
  bool restored = false;  // by a restore of the saved place, then a move
  // The bytes of reaching it: the move and the rendition change, after the
  // restore when there was one.
  std::size_t bytes = 0;
};

class SavedCursorRules {
 public:
  SavedCursorRules(std::size_t save_bytes, std::size_t restore_bytes, bool usable)
      : save_bytes_(save_bytes), restore_bytes_(restore_bytes), usable_(usable) {}

  std::size_t restore_bytes() const { return restore_bytes_; }
  // Whether a restore may take the cursor towards a place that is
  // `direct` bytes away.
  static bool MayRestore(const SavedCursor& saved, std::size_t direct) {
    return saved.valid && direct > 0;
  }
  // The saved place was restored in paint `paint`, to go on to `reached`.
  static void Restored(SavedCursor& saved, int paint) { saved.restored_in = paint; }
  // Whether the place reached is worth saving, in paint `paint`. Reached
  // directly, reaching it again costs what it cost; reached from the saved
  // place, the move and rendition after the restore, or, when the last paint
  // went from there to here as well (a place that comes back), more than the
  // save. Notes where a restore went on to.
  bool WorthSaving(SavedCursor& saved, const PlaceReached& reached, int paint) const;

 private:
  std::size_t save_bytes_;
  std::size_t restore_bytes_;
  bool usable_;  // the terminal saves and restores
};

}  // namespace foliant::terminal
