/*
 * Keeps a state's rows as numbers into a shared pool with one hold counted per list entry, so
 * copying or scrolling a state changes numbers and holds, while cells stay put. A state copied
 * into must already be attached to the same pool, with at least as many rows. Changes go through
 * Own, which splits off a shared row first.
 */
#include "hosts/terminal/terminal_state.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace foliant::terminal {

TerminalState::TerminalState(TerminalState&& other) noexcept {
  *this = std::move(other);
}

TerminalState& TerminalState::operator=(TerminalState&& other) noexcept {
  if (this != &other) {
    Detach();
    store_ = std::exchange(other.store_, nullptr);
    rows_ = std::move(other.rows_);
    // A vector moved from need not be empty; cleared, it gives a row count of 0 to match the null
    // store.
    other.rows_.clear();
    cursor = other.cursor;
    style_known = other.style_known;
    style = other.style;
    region = other.region;
    cursor_visible = other.cursor_visible;
    saved = other.saved;
  }
  return *this;
}

void TerminalState::Detach() {
  if (store_ != nullptr) {
    for (const uint16_t row : rows_) {
      store_->Release(row);
    }
  }
  rows_.clear();
}

void TerminalState::Attach(RowStore& store, int rows) {
  Detach();
  store_ = &store;
  rows_.resize(static_cast<std::size_t>(rows));
  for (uint16_t& row : rows_) {
    row = store.Take();
    // A row from the pool still has its last user's looks and record.
    store.At(row) = ShownLooks{};
  }
}

ShownLooks& TerminalState::Own(int row) {
  uint16_t& kept = rows_[static_cast<std::size_t>(row)];
  if (store_->Shared(kept)) {
    const uint16_t own = store_->Take();
    store_->At(own) = store_->At(kept);
    store_->Release(kept);
    kept = own;
  }
  return store_->At(kept);
}

void TerminalState::Show(int row, uint16_t kept) {
  uint16_t& shown = rows_[static_cast<std::size_t>(row)];
  // Hold comes before Release: were `kept` already shown here with a single hold, releasing first
  // would put it on the free list while in use.
  store_->Hold(kept);
  store_->Release(shown);
  shown = kept;
}

void TerminalState::ForgetSettings() {
  cursor = CursorState{};
  style_known = false;
  region = ScrollRegion{};
  saved = SavedCursor{};
  cursor_visible = -1;
}

namespace {

// What a state knows beside its rows.
void CopySettings(const TerminalState& from, TerminalState& to) {
  to.cursor = from.cursor;
  to.style_known = from.style_known;
  to.style = from.style;
  to.region = from.region;
  to.cursor_visible = from.cursor_visible;
  to.saved = from.saved;
}

}  // namespace

void CopyState(const TerminalState& from, TerminalState& to) {
  for (int row = 0; row < from.row_count(); ++row) {
    to.Show(row, from.rows_[static_cast<std::size_t>(row)]);
  }
  CopySettings(from, to);
}

void CopyMoved(const TerminalState& from,
               TerminalState& to,
               const RowScroll& scroll,
               const Look& emptied,
               RowVersions& versions) {
  CopySettings(from, to);
  const int lines = std::abs(scroll.lines);
  const int first_emptied = scroll.lines > 0 ? scroll.bottom + 1 - lines : scroll.top;
  for (int row = 0; row < from.row_count(); ++row) {
    const bool in_band = row >= scroll.top && row <= scroll.bottom;
    if (in_band && row >= first_emptied && row < first_emptied + lines) {
      continue;
    }
    to.Show(row, from.rows_[static_cast<std::size_t>(in_band ? row + scroll.lines : row)]);
  }
  for (int row = first_emptied; row < first_emptied + lines; ++row) {
    const uint16_t fresh = to.store_->Take();
    ShownLooks& made = to.store_->At(fresh);
    made.looks.fill(emptied);
    made.record = from.Record(row);
    to.store_->Release(to.rows_[static_cast<std::size_t>(row)]);
    to.rows_[static_cast<std::size_t>(row)] = fresh;
    // The new version outdates the differences in the copied record.
    versions.Touch(to, row);
  }
}

}  // namespace foliant::terminal
