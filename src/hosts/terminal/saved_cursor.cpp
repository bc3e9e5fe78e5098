/*
 * Weighs the bytes a place took to reach against those of saving and restoring it, and keeps a
 * note of where the last restore led.
 */
#include "hosts/terminal/saved_cursor.h"

namespace foliant::terminal {

bool SavedCursorRules::WorthSaving(SavedCursor& saved,
                                   const PlaceReached& reached,
                                   int paint) const {
  bool worth = false;
  if (reached.restored) {
    const bool again = saved.reached_in == paint - 1 && saved.reached_row == reached.row &&
                       saved.reached_column == reached.column;
    worth = reached.bytes > save_bytes_ + restore_bytes_ || (again && reached.bytes > save_bytes_);
    // Written only after `again` has compared the previous paint's note.
    saved.reached_in = paint;
    saved.reached_row = reached.row;
    saved.reached_column = reached.column;
  } else {
    // A place saved in paint 3 and last restored in paint 6 stays through paint 7; paint 8 may
    // replace it.
    worth = reached.bytes > save_bytes_ + restore_bytes_ &&
            (!saved.valid || (saved.saved_in != paint && saved.restored_in < paint - 1));
  }
  return usable_ && worth;
}

}  // namespace foliant::terminal
