#include "hosts/terminal/row_writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace foliant::terminal {

namespace {

constexpr int kColumns = platform::kColumns;
// An unchanged run longer than this is never written again: any move over
// it is shorter.
constexpr int kLongestRewrite = 8;

}  // namespace

RowWriter::RowWriter(ControlSequences& sequences, const LookTable& looks)
    : sequences_(sequences),
      controls_(sequences.controls()),
      looks_(looks),
      saved_rules_(controls_.save_place.size(),
                   controls_.restore_place.size(),
                   !controls_.save_place.empty() && !controls_.restore_place.empty()) {}

void RowWriter::SetLayout(int terminal_rows,
                          int terminal_columns,
                          int top,
                          int left,
                          int viewport_rows) {
  first_row_ = -top;
  first_column_ = -left;
  last_row_ = terminal_rows - 1 - top;
  columns_ = terminal_columns - left;
  fits_width_ = terminal_columns == platform::kColumns;
  viewport_rows_ = viewport_rows;
}

void RowWriter::SetStyle(TerminalState& state, const TerminalStyle& style, std::string& out) {
  sequences_.AppendStyle(state.style_known, state.style, style, out);
  state.style_known = true;
  state.style = style;
}

void RowWriter::SetRegion(TerminalState& state, int top, int bottom, std::string& out) {
  if (state.region == ScrollRegion{top, bottom}) {
    return;
  }
  if (!controls_.scroll_region) {
    state.region = WholeScreen();
    return;
  }
  out += sequences_.Region(top, bottom);
  state.region = ScrollRegion{top, bottom};
  state.cursor = CursorState{};
}

void RowWriter::ShowCursor(TerminalState& state, bool visible, std::string& out) {
  if (state.cursor_visible != static_cast<int>(visible)) {
    out += visible ? controls_.show_cursor : controls_.hide_cursor;
    state.cursor_visible = visible ? 1 : 0;
  }
}

TerminalStyle RowWriter::StyleFor(const TerminalStyle& current,
                                  const Look& look,
                                  const Frame& frame,
                                  int row,
                                  int column) const {
  if (looks_.Writes(current, look)) {
    return current;
  }
  if (!IsBlank(look)) {
    return looks_.Style(look);
  }
  if (row >= 0) {
    const Look* wanted = frame.Row(row);
    for (; column < kColumns; ++column) {
      if (!IsBlank(wanted[column])) {
        if (looks_.Writes(looks_.Style(wanted[column]), look)) {
          return looks_.Style(wanted[column]);
        }
        break;
      }
    }
  }
  if (looks_.Writes(frame.text_style, look)) {
    return frame.text_style;
  }
  TerminalStyle style = current;
  style.background = looks_.Style(look).background;
  style.reverse = false;
  style.underline = false;
  return style;
}

// The bytes that leave the cells from `column` to the row's end blank in
// `background`: an erase, or the blank written and repeated.
std::size_t RowWriter::BlankingCost(int row, int column, int background) const {
  if (CanErase(background)) {
    return controls_.erase_line.size();
  }
  const int cells = ChangeEnd(row) - column;
  return 1 + (cells > 1 ? ControlSequences::RepeatCost(cells - 1) : 0);
}

// Erasing leaves the current background where the terminal erases with it,
// the terminal's own otherwise; right of the grid it must stay the
// terminal's own.
bool RowWriter::CanErase(int background) const {
  return !controls_.erase_line.empty() && (background < 0 || ErasesInBackground());
}

void RowWriter::Clear(TerminalState& state,
                      const Frame& frame,
                      const ScrollRegion& region,
                      int background,
                      std::string& out) {
  const Look blank = looks_.BlankOf(background);
  state.style_known = false;
  SetStyle(state, background < 0 ? TerminalStyle{} : StyleFor(TerminalStyle{}, blank, frame, -1, 0),
           out);
  SetRegion(state, region.top, region.bottom, out);
  out += controls_.clear_all;
  // The clear homes the cursor: the terminal's first cell, outside the
  // viewport where the grid stands elsewhere (and so not known as a place).
  state.cursor = CursorState{first_row_, first_column_, false};
  for (int row = 0; row < state.row_count(); ++row) {
    Look* looks = state.WritableRow(row);
    std::fill(looks, looks + kColumns, blank);
    versions_.Touch(state, row);
  }
}

bool RowWriter::Scroll(const TerminalState& from,
                       TerminalState& state,
                       const ScrollStep& step,
                       const Frame& frame,
                       int background,
                       std::string& out) {
  const RowScroll& scroll = step.scroll;
  const bool up = scroll.lines > 0;
  const int lines = std::abs(scroll.lines);
  const std::string& bytes = sequences_.ScrollLines(up, lines, step.by_line);
  if (bytes.empty()) {
    return false;
  }
  const int first_emptied = up ? scroll.bottom + 1 - lines : scroll.top;
  const Look blank = looks_.BlankOf(background);
  CopyMoved(from, state, scroll, blank, versions_);
  SetRegion(state, scroll.top, scroll.bottom, out);
  SetStyle(
      state,
      StyleFor(state.style_known ? state.style : TerminalStyle{}, blank, frame, first_emptied, 0),
      out);
  if (step.by_line) {
    const Look* wanted = frame.Row(first_emptied);
    int column = 0;
    for (int i = 0; i < kColumns; ++i) {
      if (!IsBlank(wanted[i])) {
        column = i;
        break;
      }
    }
    const int edge = up ? scroll.bottom : scroll.top;
    sequences_.AppendMove(state.cursor, edge, column, state.region, out);
    state.cursor = CursorState{edge, column, false};
  }
  out += bytes;
  return true;
}

int RowWriter::ChangeEnd(int row) const {
  return controls_.scrolls_at_last_cell && row == last_row_ && fits_width_ ? kColumns - 1
                                                                           : kColumns;
}

int RowWriter::NextChange(const TerminalState& state,
                          const Frame& frame,
                          int row,
                          int column) const {
  const int last = ChangeEnd(row);
  const Look* shown = state.Row(row);
  const Look* wanted = frame.Row(row);
  // Two looks at a time over the cells that match.
  while (column + 1 < last) {
    uint64_t shown_pair = 0;
    uint64_t wanted_pair = 0;
    std::memcpy(&shown_pair, shown + column, sizeof(shown_pair));
    std::memcpy(&wanted_pair, wanted + column, sizeof(wanted_pair));
    if (shown_pair != wanted_pair) {
      break;
    }
    column += 2;
  }
  while (column < last && shown[column] == wanted[column]) {
    ++column;
  }
  return column < last ? column : kColumns;
}

// Writes the cells from `column` on that show wrong, one after another,
// for as long as the current rendition writes them and the cursor moves on
// to the right (before `end`): what Put does for each, without the work of
// finding the next change and the rendition for every cell. One or two
// unchanged ASCII cells between two changes, which the rendition writes too,
// are written again on the way, as PaintRowFrom would. Returns the column it
// stopped at.
int RowWriter::PutRun(TerminalState& state,
                      const Frame& frame,
                      int row,
                      int column,
                      int end,
                      std::string& out) {
  if (!state.style_known) {
    return column;
  }
  const int last = ChangeEnd(row);
  const int stop = std::min({end, last, columns_ - 1});
  const Look* shown = state.Row(row);
  Look* written = nullptr;  // the row made the state's own at the first write
  const Look* wanted = frame.Row(row);
  const int start = column;
  // Whether the rendition writes a look depends on its look index and on
  // whether it is a blank alone: the answer holds for the cells that follow
  // with the same two.
  uint32_t written_style = UINT32_MAX;
  bool written_blank = false;
  const auto writes = [&](const Look& look) {
    const bool blank = IsBlank(look);
    if (look.style != written_style || blank != written_blank) {
      if (!looks_.Writes(state.style, look)) {
        return false;
      }
      written_style = look.style;
      written_blank = blank;
    }
    return true;
  };
  while (column < stop) {
    if (shown[column] == wanted[column]) {
      // A gap of one or two cells to the next change before `stop`.
      int next = column + 1;
      if (next < stop && shown[next] == wanted[next]) {
        ++next;
      }
      if (next >= stop || shown[next] == wanted[next] || wanted[column].glyph >= 0x80 ||
          wanted[next - 1].glyph >= 0x80 || !writes(wanted[column]) || !writes(wanted[next - 1])) {
        break;
      }
      for (; column < next; ++column) {
        out.push_back(static_cast<char>(wanted[column].glyph));
      }
    }
    const Look look = wanted[column];
    if (!writes(look)) {
      break;
    }
    sequences_.AppendGlyph(look.glyph, out);
    if (written == nullptr) {
      written = state.WritableRow(row);
      shown = written;
    }
    written[column] = look;
    ++column;
  }
  if (column > start) {
    versions_.Touch(state, row);
    state.cursor = CursorState{row, column, false};
  }
  return column;
}

// The cheapest of: the changed cells alone; those before a blank tail, then
// the tail erased; the row erased from its first change, then the cells that
// still differ. Each is weighed by the least it can send: a byte for every
// cell it must write, and the erase.
void RowWriter::PaintRow(TerminalState& state, const Frame& frame, int row, std::string& out) {
  if (SameRow(state.Row(row), frame.Row(row))) {
    return;
  }
  const int first = NextChange(state, frame, row, 0);
  if (first >= kColumns) {
    return;
  }
  const Look* wanted = frame.Row(row);
  int tail = kColumns;
  if (IsBlank(wanted[kColumns - 1])) {
    tail = kColumns - 1;
    while (tail > 0 && wanted[tail - 1] == wanted[kColumns - 1]) {
      --tail;
    }
  }
  const int tail_background = looks_.Style(wanted[kColumns - 1]).background;
  struct Option {
    int erase_at;
    std::size_t least;
  };
  std::array<Option, 3> options{};
  std::size_t count = 0;
  const Look* shown = state.Row(row);
  const bool erase = tail < kColumns && (CanErase(tail_background) || controls_.repeats_character);
  const int erase_at = erase ? NextChange(state, frame, row, std::max(tail, first)) : kColumns;
  const Look blank = looks_.BlankOf(tail_background);
  // In one pass: the glyph bytes of the cells that differ, before the erase
  // and in all, and of those that differ from the blank an erase leaves.
  std::size_t changed_before_erase = 0;
  std::size_t changed = 0;
  std::size_t not_blank = 0;
  for (int column = first; column < kColumns; ++column) {
    const Look look = wanted[column];
    const std::size_t bytes = sequences_.GlyphBytes(look.glyph);
    if (!(shown[column] == look)) {
      changed += bytes;
      changed_before_erase += column < erase_at ? bytes : 0;
    }
    not_blank += blank == look ? 0 : bytes;
  }
  options[count++] = Option{-1, changed};
  if (erase) {
    if (erase_at < kColumns) {
      options[count++] =
          Option{erase_at, changed_before_erase + BlankingCost(row, erase_at, tail_background)};
    }
    if (first < tail) {
      options[count++] = Option{first, not_blank + BlankingCost(row, first, tail_background)};
    }
  }
  // The option that must send least is painted; its cells are most of what
  // it sends.
  std::size_t best = 0;
  for (std::size_t i = 1; i < count; ++i) {
    if (options[i].least < options[best].least) {
      best = i;
    }
  }
  PaintRowFrom(state, frame, row, options[best].erase_at, tail_background, out);
}

// The row's changed cells, with an erase at `erase_at` (none when -1): when
// that is the first change, the erase comes first and the cells that still
// differ follow; else the cells before it come first.
void RowWriter::PaintRowFrom(TerminalState& state,
                             const Frame& frame,
                             int row,
                             int erase_at,
                             int erase_background,
                             std::string& out) {
  const Look* wanted = frame.Row(row);
  const auto erase = [&](int column) {
    const Look blank = looks_.BlankOf(erase_background);
    if (CanErase(erase_background)) {
      Reach(state, frame, row, column, blank, false, out);
      out += controls_.erase_line;
      Look* shown = state.WritableRow(row);
      std::fill(shown + column, shown + kColumns, blank);
    } else {
      // The blank written, and repeated to the end of the columns a paint
      // changes, as if each were written.
      const int end = ChangeEnd(row);
      Reach(state, frame, row, column, blank, true, out);
      Put(state, frame, row, column, blank, out);
      if (end - column > 1) {
        ControlSequences::AppendRepeat(end - column - 1, out);
        Look* shown = state.WritableRow(row);
        std::fill(shown + column, shown + end, blank);
        state.cursor = end < columns_            ? CursorState{row, end, false}
                       : controls_.deferred_wrap ? CursorState{row, end - 1, true}
                                                 : CursorState{};
      }
    }
    versions_.Touch(state, row);
  };
  const bool erase_first = erase_at >= 0 && erase_at == NextChange(state, frame, row, 0);
  if (erase_first) {
    erase(erase_at);
  }
  const int end = erase_at >= 0 && !erase_first ? erase_at : kColumns;
  int column = NextChange(state, frame, row, 0);
  while (column < end) {
    Reach(state, frame, row, column, wanted[column], true, out);
    Put(state, frame, row, column, wanted[column], out);
    ++column;
    for (;;) {
      column = PutRun(state, frame, row, column, end, out);
      const int next = NextChange(state, frame, row, column);
      if (next >= end) {
        column = next;
        break;
      }
      if (next > column) {
        // The unchanged cells between are written again when that is no
        // longer than moving over them.
        if (next - column > kLongestRewrite || state.cursor.wrap_pending) {
          column = next;
          break;
        }
        // Two ASCII cells the current rendition writes are never more than a
        // move to the right, which takes three bytes at least.
        const bool short_and_plain = next - column <= 2 && wanted[column].glyph < 0x80 &&
                                     wanted[next - 1].glyph < 0x80 &&
                                     looks_.Writes(state.style, wanted[column]) &&
                                     looks_.Writes(state.style, wanted[next - 1]);
        if (!short_and_plain) {
          const std::size_t rewrite = RewriteCost(state, frame, row, column, next);
          const std::size_t skip =
              sequences_.MoveCost(state.cursor, row, next, state.region) +
              StyleCost(state, StyleFor(state.style, wanted[next], frame, row, next + 1));
          if (rewrite > skip) {
            column = next;
            break;
          }
        }
      }
      for (; column <= next; ++column) {
        Put(state, frame, row, column, wanted[column], out);
      }
    }
  }
  if (erase_at >= 0 && !erase_first && NextChange(state, frame, row, erase_at) < kColumns) {
    erase(erase_at);
  }
}

// The bytes of writing cells from..to (to included) from where the cursor is.
std::size_t RowWriter::RewriteCost(const TerminalState& state,
                                   const Frame& frame,
                                   int row,
                                   int from,
                                   int to) {
  const Look* wanted = frame.Row(row);
  TerminalStyle style = state.style;
  bool known = state.style_known;
  std::size_t cost = 0;
  for (int column = from; column <= to; ++column) {
    const TerminalStyle wanted_style = StyleFor(style, wanted[column], frame, row, column + 1);
    if (!known || !(wanted_style == style)) {
      cost += sequences_.StyleCost(known, style, wanted_style);
      style = wanted_style;
      known = true;
    }
    cost += sequences_.GlyphBytes(wanted[column].glyph);
  }
  return cost;
}

// After the last column with the deferred wrap, the next character goes to
// the next row's start without a move, unless the row is the bottom of the
// scroll region (it would scroll) or the terminal's last.
bool RowWriter::WrapsFreely(const TerminalState& state, int row) const {
  return controls_.deferred_wrap && fits_width_ && state.region.known() &&
         row != state.region.bottom && row + 1 <= last_row_ && row + 1 < viewport_rows_;
}

// Takes the cursor to a cell and the rendition to one that writes the look
// there (or erases it to the look, when `glyph` is false), the cheaper way:
// a move and a rendition change, or a restore of the saved cursor and a
// move from there; then saves the place where the saved cursor's rules say
// it pays, and the rendition is not the one most text has.
void RowWriter::Reach(TerminalState& state,
                      const Frame& frame,
                      int row,
                      int column,
                      const Look& look,
                      bool glyph,
                      std::string& out) {
  const TerminalStyle current = state.style_known ? state.style : TerminalStyle{};
  const TerminalStyle style = StyleFor(current, look, frame, row, column + 1);
  // The wrap is counted on only when no control comes between: terminals
  // differ in which controls end the wait at the last column.
  if (glyph && state.cursor.wrap_pending && row == state.cursor.row + 1 && column == 0 &&
      WrapsFreely(state, state.cursor.row) && StyleCost(state, style) == 0) {
    state.cursor = CursorState{row, 0, false};
  }
  const std::size_t direct =
      sequences_.MoveCost(state.cursor, row, column, state.region) + StyleCost(state, style);
  std::size_t restore = SIZE_MAX;
  TerminalStyle restored_style;
  const SavedCursor& saved = state.saved;
  if (SavedCursorRules::MayRestore(saved, direct)) {
    restored_style = StyleFor(saved.style, look, frame, row, column + 1);
    restore = saved_rules_.restore_bytes() +
              sequences_.MoveCost(saved.place(), row, column, state.region) +
              sequences_.StyleCost(true, saved.style, restored_style);
  }
  const bool restored = restore < direct;
  if (restored) {
    out += controls_.restore_place;
    state.cursor = saved.place();
    state.style_known = true;
    state.style = saved.style;
    SavedCursorRules::Restored(state.saved, frame.paint);
    sequences_.AppendMove(state.cursor, row, column, state.region, out);
    SetStyle(state, restored_style, out);
  } else {
    sequences_.AppendMove(state.cursor, row, column, state.region, out);
    SetStyle(state, style, out);
  }
  state.cursor = CursorState{row, column, false};
  const PlaceReached reached{row, column, restored,
                             restored ? restore - saved_rules_.restore_bytes() : direct};
  if (saved_rules_.WorthSaving(state.saved, reached, frame.paint) &&
      !(state.style == frame.text_style)) {
    out += controls_.save_place;
    state.saved = SavedCursor{true, row, column, state.style, frame.paint, -1};
  }
}

// Writes a cell where the cursor is, in a rendition that shows it.
void RowWriter::Put(TerminalState& state,
                    const Frame& frame,
                    int row,
                    int column,
                    const Look& look,
                    std::string& out) {
  if (!state.style_known || !looks_.Writes(state.style, look)) {
    SetStyle(
        state,
        StyleFor(state.style_known ? state.style : TerminalStyle{}, look, frame, row, column + 1),
        out);
  }
  sequences_.AppendGlyph(look.glyph, out);
  state.WritableRow(row)[column] = look;
  versions_.Touch(state, row);
  if (column + 1 < columns_) {
    state.cursor = CursorState{row, column + 1, false};
  } else if (controls_.deferred_wrap) {
    state.cursor = CursorState{row, column, true};
  } else {
    state.cursor = CursorState{};  // the terminal may hold the cursor or wrap
  }
}

void RowWriter::PlaceCursor(TerminalState& state, const Frame& frame, std::string& out) {
  const int row = frame.cursor_row;
  const int column = frame.cursor_column;
  if (row < 0 || row >= viewport_rows_) {
    ShowCursor(state, false, out);
    return;
  }
  const std::size_t direct = sequences_.MoveCost(state.cursor, row, column, state.region);
  if (SavedCursorRules::MayRestore(state.saved, direct)) {
    const CursorState at = state.saved.place();
    const std::size_t restore =
        saved_rules_.restore_bytes() + sequences_.MoveCost(at, row, column, state.region);
    if (restore < direct) {
      out += controls_.restore_place;
      state.cursor = at;
      state.style_known = true;
      state.style = state.saved.style;
      SavedCursorRules::Restored(state.saved, frame.paint);
    }
  }
  sequences_.AppendMove(state.cursor, row, column, state.region, out);
  state.cursor = CursorState{row, column, false};
  ShowCursor(state, true, out);
}

}  // namespace foliant::terminal
