// What the terminal shows and is set to, as far as the painter knows it:
// the viewport's cells as looks, a record for each of its rows, the cursor,
// the rendition, the scroll region, the cursor's visibility and the saved
// cursor. The painter keeps one for the terminal and paints trial copies of
// it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "hosts/terminal/saved_cursor.h"
#include "hosts/terminal/terminal_looks.h"
#include "hosts/terminal/terminal_moves.h"
#include "hosts/terminal/terminal_scroll.h"
#include "hosts/terminal/terminal_style.h"
#include "platform/machine_types.h"

namespace foliant::terminal {

// A lower bound of the bytes that writing some cells of a row takes, the
// cells given from left to right: their glyphs; a move to the first one (a
// byte at least, unless it is the first column, which the deferred wrap may
// reach for nothing); and between two of them the cells written again or a
// move over them, two bytes at least (a restore of the saved place) when
// there are two or more.
class WriteLowerBound {
 public:
  [[gnu::always_inline]] void Write(int column, std::size_t glyph_bytes) {
    if (last_ < 0) {
      bytes_ += column > 0 ? 1 : 0;
    } else {
      bytes_ += static_cast<std::size_t>(std::min(column - last_ - 1, 2));
    }
    bytes_ += glyph_bytes;
    last_ = column;
  }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
  int last_ = -1;
};

// How a row shows wrong: its cells that differ, those of them that are
// text, and the lower bound of the bytes that write those.
struct RowChange {
  int cells = 0;
  std::size_t texts = 0;
  std::size_t bytes = 0;
};

// What is known of a shown row beside its cells: its version, new whenever
// the row changes (a row that moves keeps its own); its key once worked out;
// and how it and the row below differ either way, each worked out for the
// versions the two rows had then.
struct ShownRow {
  uint64_t version = 0;
  bool key_known = false;
  uint64_t key = 0;
  // [0]: the row below written over this one; [1]: this one over the row below.
  std::array<RowChange, 2> pair;
  std::array<std::array<uint64_t, 2>, 2> pair_versions{};
};

struct TerminalState {
  std::vector<Look> shown;  // the viewport's cells, a row after another
  std::vector<ShownRow> rows;
  CursorState cursor;
  bool style_known = false;
  TerminalStyle style;
  ScrollRegion region;
  int cursor_visible = -1;  // -1: not known, else 0 or 1
  SavedCursor saved;

  int row_count() const { return static_cast<int>(rows.size()); }
  [[gnu::always_inline]] Look* Row(int row) {
    return shown.data() + static_cast<std::size_t>(row) * platform::kColumns;
  }
  [[gnu::always_inline]] const Look* Row(int row) const {
    return shown.data() + static_cast<std::size_t>(row) * platform::kColumns;
  }
  // The cursor, the rendition, the scroll region, the cursor's visibility
  // and the saved cursor are no longer known; the cells still are.
  void ForgetSettings();
};

// A frame to paint: the looks the viewport's rows are to show, the look
// most of their text has (where a blank may be written in any rendition of
// its background, the paint takes that one), where the cursor goes (in the
// viewport's rows; hidden outside them) and the number of the paint.
struct Frame {
  const Look* looks = nullptr;
  int rows = 0;
  TerminalStyle text_style;
  int cursor_row = 0;
  int cursor_column = 0;
  int paint = 0;

  [[gnu::always_inline]] const Look* Row(int row) const {
    return looks + static_cast<std::size_t>(row) * platform::kColumns;
  }
};

// Row versions, each handed out once.
class RowVersions {
 public:
  // A new version for a row of `state` that changed: its key and its
  // differences from its neighbours no longer hold.
  [[gnu::always_inline]] void Touch(TerminalState& state, int row) {
    ShownRow& shown = state.rows[static_cast<std::size_t>(row)];
    shown.version = ++last_;
    shown.key_known = false;
  }

 private:
  uint64_t last_ = 0;
};

// Copies rows of looks or cells from one buffer to another, all at once.
template <typename Item>
void CopyRows(const Item* from, Item* to, int rows) {
  std::memcpy(to, from, sizeof(Item) * platform::kColumns * static_cast<std::size_t>(rows));
}

// Whether two runs of `kBytes` bytes are the same, compared here 32 bytes
// at a time rather than by the C library, whose memcmp may take a byte at a
// time (musl's does): rows of looks and of cells are compared for every row
// of every paint.
template <std::size_t kBytes>
[[gnu::always_inline]] inline bool SameBytes(const void* a, const void* b) {
  static_assert(kBytes % 32 == 0);
  const auto* left = static_cast<const unsigned char*>(a);
  const auto* right = static_cast<const unsigned char*>(b);
  for (std::size_t at = 0; at < kBytes; at += 32) {
    std::array<uint64_t, 4> x{};
    std::array<uint64_t, 4> y{};
    std::memcpy(x.data(), left + at, sizeof(x));
    std::memcpy(y.data(), right + at, sizeof(y));
    if (((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) != 0) {
      return false;
    }
  }
  return true;
}

// Whether two rows of looks are the same.
[[gnu::always_inline]] inline bool SameRow(const Look* a, const Look* b) {
  return SameBytes<sizeof(Look) * platform::kColumns>(a, b);
}

// `to` becomes `from`.
void CopyState(const TerminalState& from, TerminalState& to);
// `to` becomes `from` with the band's rows moved, in one pass over the rows.
// The rows that move keep their versions, keys and differences; the ones
// emptied show `emptied` and are new.
void CopyMoved(const TerminalState& from,
               TerminalState& to,
               const RowScroll& scroll,
               const Look& emptied,
               RowVersions& versions);

}  // namespace foliant::terminal
