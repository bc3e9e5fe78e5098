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

class RowVersions;

// Rows kept once however many lists show them (states, frames): a list is
// the pool's rows by number, so that copying a list or moving a band of it
// moves no row, and a list that changes a row another list shows too copies
// it first.
template <typename Row>
class RowPool {
 public:
  // Room for `rows` rows, all free; no later call allocates.
  void Reset(std::size_t rows) {
    rows_.assign(rows, Row{});
    holds_.assign(rows, 0);
    free_.clear();
    free_.reserve(rows);
    for (std::size_t row = rows; row > 0; --row) {
      free_.push_back(static_cast<uint16_t>(row - 1));
    }
  }
  // A free row, held once.
  uint16_t Take() {
    const uint16_t row = free_.back();
    free_.pop_back();
    holds_[row] = 1;
    return row;
  }
  [[gnu::always_inline]] void Hold(uint16_t row) { ++holds_[row]; }
  [[gnu::always_inline]] void Release(uint16_t row) {
    if (--holds_[row] == 0) {
      free_.push_back(row);
    }
  }
  [[gnu::always_inline]] bool Shared(uint16_t row) const { return holds_[row] > 1; }
  [[gnu::always_inline]] Row& At(uint16_t row) { return rows_[row]; }
  [[gnu::always_inline]] const Row& At(uint16_t row) const { return rows_[row]; }

 private:
  std::vector<Row> rows_;
  std::vector<uint16_t> holds_;
  std::vector<uint16_t> free_;
};

// A row the terminal shows: its looks, and what is known of them.
struct ShownLooks {
  std::array<Look, platform::kColumns> looks;
  ShownRow record;
};
using RowStore = RowPool<ShownLooks>;

class TerminalState {
 public:
  TerminalState() = default;
  ~TerminalState() { Detach(); }
  TerminalState(const TerminalState&) = delete;
  TerminalState& operator=(const TerminalState&) = delete;
  TerminalState(TerminalState&& other) noexcept;
  TerminalState& operator=(TerminalState&& other) noexcept;

  // `rows` rows of the store, each its own and blank in the default look.
  void Attach(RowStore& store, int rows);

  int row_count() const { return static_cast<int>(rows_.size()); }
  [[gnu::always_inline]] const Look* Row(int row) const {
    return store_->At(rows_[static_cast<std::size_t>(row)]).looks.data();
  }
  [[gnu::always_inline]] const ShownRow& Record(int row) const {
    return store_->At(rows_[static_cast<std::size_t>(row)]).record;
  }
  // A row's looks and record to change, made this state's own first.
  Look* WritableRow(int row) { return Own(row).looks.data(); }
  ShownRow& WritableRecord(int row) { return Own(row).record; }
  // What is worked out of a row's looks (its key, its differences from its
  // neighbours, each for the versions they had then), kept with the row
  // wherever it is shown.
  [[gnu::always_inline]] ShownRow& KeptRecord(int row) {
    return store_->At(rows_[static_cast<std::size_t>(row)]).record;
  }

  // The cursor, the rendition, the scroll region, the cursor's visibility
  // and the saved cursor are no longer known; the cells still are.
  void ForgetSettings();

  CursorState cursor;
  bool style_known = false;
  TerminalStyle style;
  ScrollRegion region;
  int cursor_visible = -1;  // -1: not known, else 0 or 1
  SavedCursor saved;

 private:
  friend void CopyState(const TerminalState& from, TerminalState& to);
  friend class RowVersions;
  friend void CopyMoved(const TerminalState& from,
                        TerminalState& to,
                        const RowScroll& scroll,
                        const Look& emptied,
                        RowVersions& versions);
  ShownLooks& Own(int row);
  void Detach();
  // Row `row` becomes the store's row `kept` (held for this state).
  void Show(int row, uint16_t kept);

  RowStore* store_ = nullptr;
  std::vector<uint16_t> rows_;  // the store's row shown in each of the viewport's rows
};

// A frame to paint: the looks the viewport's rows are to show, the look
// most of their text has (where a blank may be written in any rendition of
// its background, the paint takes that one), where the cursor goes (in the
// viewport's rows; hidden outside them) and the number of the paint.
struct Frame {
  std::array<const Look*, platform::kRows> looks{};  // each row's
  int rows = 0;
  TerminalStyle text_style;
  int cursor_row = 0;
  int cursor_column = 0;
  int paint = 0;

  [[gnu::always_inline]] const Look* Row(int row) const {
    return looks[static_cast<std::size_t>(row)];
  }
};

// Row versions, each handed out once.
class RowVersions {
 public:
  // A new version for a row of `state` that changed: its key and its
  // differences from its neighbours no longer hold.
  [[gnu::always_inline]] void Touch(TerminalState& state, int row) {
    ShownRow& shown = state.WritableRecord(row);
    shown.version = ++last_;
    shown.key_known = false;
  }

 private:
  uint64_t last_ = 0;
};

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
