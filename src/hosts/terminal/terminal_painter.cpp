#include "hosts/terminal/terminal_painter.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "cp437/cp437.h"

namespace foliant::terminal {

namespace {

constexpr int kColumns = platform::kColumns;
// An unchanged run longer than this is never written again: any move over
// it is shorter.
constexpr int kLongestRewrite = 8;

// A row's key for finding rows that moved: equal rows have equal keys. Two
// different rows that share one only cost bytes, never a wrong screen, since
// the cells are compared one by one after the scroll.
template <typename Look>
uint64_t RowKey(const Look* row) {
  constexpr uint64_t kPrime = 1099511628211u;
  uint64_t key = 14695981039346656037u;
  const auto mix = [&key](uint64_t value) { key = (key ^ value) * kPrime; };
  for (int column = 0; column < kColumns; ++column) {
    const Look& look = row[column];
    mix(look.glyph);
    mix(static_cast<uint64_t>(look.style.foreground + 1) << 16 |
        static_cast<uint64_t>(look.style.background + 1));
    mix(static_cast<uint64_t>(look.style.bold) | static_cast<uint64_t>(look.style.blink) << 1 |
        static_cast<uint64_t>(look.style.reverse) << 2 |
        static_cast<uint64_t>(look.style.underline) << 3);
  }
  return key;
}

std::size_t At(int row, int column) {
  return static_cast<std::size_t>(row * kColumns + column);
}

// The most frequent of a few values, counted as they come.
template <typename Value>
class Tally {
 public:
  void Add(const Value& value) {
    for (auto& [seen, count] : counts_) {
      if (seen == value) {
        ++count;
        return;
      }
    }
    counts_.emplace_back(value, 1);
  }
  Value Most(const Value& none) const {
    Value most = none;
    int best = 0;
    for (const auto& [value, count] : counts_) {
      if (count > best) {
        best = count;
        most = value;
      }
    }
    return most;
  }

 private:
  std::vector<std::pair<Value, int>> counts_;
};

}  // namespace

TerminalPainter::TerminalPainter(TerminalControls controls)
    : controls_(std::move(controls)),
      glyphs_(controls_.utf8, controls_.line_drawing),
      renditions_(controls_),
      moves_(controls_) {
  if (controls_.scroll_region && !controls_.scroll_region(0, 1).empty()) {
    const bool up = !controls_.scroll_line_forward.empty() ||
                    (controls_.scroll_lines_forward && !controls_.scroll_lines_forward(1).empty());
    const bool down =
        !controls_.scroll_line_reverse.empty() ||
        (controls_.scroll_lines_reverse && !controls_.scroll_lines_reverse(1).empty());
    ways_ = up && down ? ScrollWays::kBoth
            : up       ? ScrollWays::kUp
            : down     ? ScrollWays::kDown
                       : ScrollWays::kNone;
  }
  SetLayout(platform::kRows, platform::kColumns, Viewport{});
}

void TerminalPainter::SetLayout(int terminal_rows, int terminal_columns, Viewport viewport) {
  terminal_rows_ = terminal_rows;
  terminal_columns_ = terminal_columns;
  viewport_ = viewport;
  const int top = std::max(viewport.window_first - viewport.first_row, 0);
  const int bottom = std::min(viewport.window_last - viewport.first_row, viewport.rows - 1);
  window_ = ways_ != ScrollWays::kNone && top < bottom ? ScrollRegion{top, bottom} : ScrollRegion{};
  state_.shown.assign(static_cast<std::size_t>(viewport.rows) * kColumns, Look{});
  Invalidate();
}

void TerminalPainter::SetTerminalSize(int terminal_rows, int terminal_columns) {
  terminal_rows_ = terminal_rows;
  terminal_columns_ = terminal_columns;
  Invalidate();
}

void TerminalPainter::Invalidate() {
  cleared_ = false;
  ForgetCursor();
}

void TerminalPainter::ForgetCursor() {
  state_.cursor = CursorState{};
  state_.style_known = false;
  state_.region = ScrollRegion{};
  state_.saved = SavedCursor{};
  state_.cursor_visible = -1;
}

std::string TerminalPainter::RestoreBytes() const {
  // Output cut short inside the line-drawing set leaves it first.
  std::string bytes = glyphs_.RestoreBytes() + controls_.reset_style;
  if (controls_.scroll_region) {
    bytes += controls_.scroll_region(0, std::max(terminal_rows_ - 1, 0));
  }
  return bytes;
}

void TerminalPainter::GiveBack(std::string& out) {
  out += RestoreBytes();
  ForgetCursor();
  state_.style_known = true;
  state_.style = TerminalStyle{};
  if (controls_.scroll_region) {
    state_.region = ScrollRegion{0, terminal_rows_ - 1};
  }
}

// Hidden cells are blanks in the default look, which is what a cleared
// terminal shows.
TerminalPainter::Look TerminalPainter::LookOf(platform::Cell cell) const {
  const TerminalStyle style = StyleOf(cell.attribute, controls_.depth);
  if (style.hidden) {
    return Look{};
  }
  Look look{cp437::Cp437Glyph(cell.character), style};
  if (IsBlank(look)) {
    look.style = TerminalStyle{};
    look.style.background = style.background;
  }
  return look;
}

bool TerminalPainter::IsBlank(const Look& look) {
  return look.glyph == U' ' && !look.style.reverse && !look.style.underline;
}

// Whether text written in `style` shows the look.
bool TerminalPainter::Writes(const TerminalStyle& style, const Look& look) const {
  if (IsBlank(look)) {
    return style.background == look.style.background && !style.reverse && !style.underline;
  }
  return style == look.style;
}

// The rendition to write a look in: the current one when it does; for a
// blank, the look of the text that follows it when that has the background,
// else the look most text has, else the least change.
TerminalStyle TerminalPainter::StyleFor(const TerminalStyle& current,
                                        const Look& look,
                                        const Look* next) const {
  if (Writes(current, look)) {
    return current;
  }
  if (!IsBlank(look)) {
    return look.style;
  }
  if (next != nullptr && Writes(next->style, look)) {
    return next->style;
  }
  if (Writes(text_style_, look)) {
    return text_style_;
  }
  TerminalStyle style = current;
  style.background = look.style.background;
  style.reverse = false;
  style.underline = false;
  return style;
}

// Erasing leaves the current background where the terminal erases with it,
// the terminal's own otherwise; right of the grid it must stay the
// terminal's own.
bool TerminalPainter::CanErase(int background) const {
  return !controls_.erase_line.empty() &&
         (background < 0 ||
          (controls_.erases_in_background && terminal_columns_ == platform::kColumns));
}

void TerminalPainter::AppendGlyph(char32_t glyph, std::string& out) const {
  glyphs_.Append(glyph, out);
}

std::size_t TerminalPainter::GlyphBytes(char32_t glyph) const {
  return glyphs_.Bytes(glyph);
}

void TerminalPainter::SetStyle(State& state, const TerminalStyle& style, std::string& out) const {
  if (state.style_known) {
    renditions_.Append(state.style, style, out);
  } else {
    renditions_.AppendFromUnknown(style, out);
  }
  state.style_known = true;
  state.style = style;
}

std::size_t TerminalPainter::StyleCost(const State& state, const TerminalStyle& style) const {
  if (state.style_known && state.style == style) {
    return 0;
  }
  scratch_.clear();
  if (state.style_known) {
    renditions_.Append(state.style, style, scratch_);
  } else {
    renditions_.AppendFromUnknown(style, scratch_);
  }
  return scratch_.size();
}

// Setting the region homes the cursor on most terminals; the painter does
// not count on where.
void TerminalPainter::SetRegion(State& state, int top, int bottom, std::string& out) const {
  if (state.region == ScrollRegion{top, bottom}) {
    return;
  }
  if (!controls_.scroll_region) {
    state.region = ScrollRegion{0, terminal_rows_ - 1};
    return;
  }
  out += controls_.scroll_region(top, bottom);
  state.region = ScrollRegion{top, bottom};
  state.cursor = CursorState{};
}

void TerminalPainter::ShowCursor(State& state, bool visible, std::string& out) const {
  if (state.cursor_visible != static_cast<int>(visible)) {
    out += visible ? controls_.show_cursor : controls_.hide_cursor;
    state.cursor_visible = visible ? 1 : 0;
  }
}

// A clear in the background most blank cells have, where the terminal
// clears with the current one and the grid fills it; the window's rows
// become the scroll region.
void TerminalPainter::Clear(State& state, std::string& out) const {
  int background = -1;
  if (controls_.erases_in_background && terminal_columns_ == platform::kColumns &&
      terminal_rows_ == viewport_.rows) {
    Tally<int> backgrounds;
    for (const Look& look : wanted_) {
      if (IsBlank(look)) {
        backgrounds.Add(look.style.background);
      }
    }
    background = backgrounds.Most(-1);
  }
  Look blank;
  blank.style.background = background;
  state.style_known = false;
  SetStyle(state, background < 0 ? TerminalStyle{} : StyleFor(TerminalStyle{}, blank, nullptr),
           out);
  if (window_.known()) {
    SetRegion(state, window_.top, window_.bottom, out);
  } else {
    SetRegion(state, 0, terminal_rows_ - 1, out);
  }
  out += controls_.clear_all;
  state.cursor = CursorState{0, 0, false};
  state.shown.assign(state.shown.size(), blank);
}

void TerminalPainter::Paint(std::span<const platform::Cell, platform::kCellCount> cells,
                            platform::CursorPosition cursor,
                            std::string& out) {
  ++paint_;
  cursor_ = cursor;
  wanted_.resize(state_.shown.size());
  Tally<TerminalStyle> styles;
  for (int row = 0; row < viewport_.rows; ++row) {
    const int grid_row = viewport_.first_row + row;
    for (int column = 0; column < kColumns; ++column) {
      const Look look = LookOf(cells[At(grid_row, column)]);
      wanted_[At(row, column)] = look;
      if (!IsBlank(look)) {
        styles.Add(look.style);
      }
    }
  }
  text_style_ = styles.Most(TerminalStyle{});
  if (!cleared_) {
    Clear(state_, out);
    cleared_ = true;
  }
  if (!state_.region.known()) {
    if (window_.known()) {
      SetRegion(state_, window_.top, window_.bottom, out);
    } else {
      SetRegion(state_, 0, terminal_rows_ - 1, out);
    }
  }
  int changed_rows = 0;
  int changed_window_rows = 0;
  for (int row = 0; row < viewport_.rows; ++row) {
    if (NextChange(state_, row, 0) < kColumns) {
      ++changed_rows;
      changed_window_rows += window_.known() && row >= window_.top && row <= window_.bottom ? 1 : 0;
    }
  }
  if (changed_rows == 0) {
    PlaceCursor(state_, cursor, out);
    return;
  }
  std::vector<ScrollStep> steps;
  if (changed_rows >= 2) {
    if (const std::optional<RowScroll> scroll = FindScroll(state_)) {
      steps.push_back(ScrollStep{*scroll, true});
      steps.push_back(ScrollStep{*scroll, false});
    }
  }
  // A new page: the window blanked at once, then only its text.
  if (window_.known() && ways_ != ScrollWays::kDown && ways_ != ScrollWays::kNone &&
      changed_window_rows * 2 > window_.bottom - window_.top + 1) {
    const RowScroll blank{window_.top, window_.bottom, window_.bottom - window_.top + 1};
    steps.push_back(ScrollStep{blank, false});
    steps.push_back(ScrollStep{blank, true});
  }
  State best = state_;
  std::string best_out;
  PaintFrame(best, std::nullopt, best_out);
  for (const ScrollStep& step : steps) {
    trial_ = state_;
    trial_out_.clear();
    if (PaintFrame(trial_, step, trial_out_) && trial_out_.size() < best_out.size()) {
      std::swap(best, trial_);
      std::swap(best_out, trial_out_);
    }
  }
  state_ = std::move(best);
  out += best_out;
}

// The whole paint, after the scroll when there is one; false, with nothing
// sent, when the terminal cannot scroll that way.
bool TerminalPainter::PaintFrame(State& state,
                                 const std::optional<ScrollStep>& step,
                                 std::string& out) const {
  if (step && !Scroll(state, *step, out)) {
    return false;
  }
  for (int row = 0; row < viewport_.rows; ++row) {
    PaintRow(state, row, out);
  }
  PlaceCursor(state, cursor_, out);
  return true;
}

// The first column from `column` on whose cell the terminal shows wrong;
// kColumns when none. The bottom right cell of a terminal that scrolls when
// it is written is left alone.
int TerminalPainter::NextChange(const State& state, int row, int column) const {
  const int last = controls_.scrolls_at_last_cell && row == terminal_rows_ - 1 &&
                           terminal_columns_ == platform::kColumns
                       ? kColumns - 1
                       : kColumns;
  const Look* shown = state.shown.data() + At(row, 0);
  const Look* wanted = wanted_.data() + At(row, 0);
  while (column < last && shown[column] == wanted[column]) {
    ++column;
  }
  return column < last ? column : kColumns;
}

// A row's changes, the cheapest of: the changed cells alone; those before
// a blank tail, then the tail erased; the row erased from its first change,
// then the cells that still differ. Each is weighed with the move to where
// the next row's changes start.
void TerminalPainter::PaintRow(State& state, int row, std::string& out) const {
  const int first = NextChange(state, row, 0);
  if (first >= kColumns) {
    return;
  }
  const Look* wanted = wanted_.data() + At(row, 0);
  int tail = kColumns;
  if (IsBlank(wanted[kColumns - 1])) {
    tail = kColumns - 1;
    while (tail > 0 && wanted[tail - 1] == wanted[kColumns - 1]) {
      --tail;
    }
  }
  const int tail_background = wanted[kColumns - 1].style.background;
  struct Option {
    int erase_at;
  };
  std::array<Option, 3> options{};
  std::size_t count = 0;
  options[count++] = Option{-1};
  if (tail < kColumns && CanErase(tail_background)) {
    const int erase_at = NextChange(state, row, std::max(tail, first));
    if (erase_at < kColumns) {
      options[count++] = Option{erase_at};
    }
    if (first < tail) {
      options[count++] = Option{first};
    }
  }
  if (count == 1) {
    PaintRowFrom(state, row, -1, -1, out);
    return;
  }
  // Where the paint goes next, for weighing where each option leaves the cursor.
  int next_row = row + 1;
  int next_column = 0;
  while (next_row < viewport_.rows && (next_column = NextChange(state, next_row, 0)) >= kColumns) {
    ++next_row;
  }
  if (next_row >= viewport_.rows) {
    next_row = cursor_.row - viewport_.first_row;
    next_column = cursor_.column;
  }
  const std::size_t row_start = At(row, 0);
  std::array<Look, kColumns> shown_before;
  std::copy_n(state.shown.begin() + static_cast<std::ptrdiff_t>(row_start), kColumns,
              shown_before.begin());
  const CursorState cursor = state.cursor;
  const bool style_known = state.style_known;
  const TerminalStyle style = state.style;
  const SavedCursor saved = state.saved;
  const auto restore = [&] {
    std::copy(shown_before.begin(), shown_before.end(),
              state.shown.begin() + static_cast<std::ptrdiff_t>(row_start));
    state.cursor = cursor;
    state.style_known = style_known;
    state.style = style;
    state.saved = saved;
  };
  std::size_t best_cost = 0;
  std::size_t best = 0;
  std::string trial;
  for (std::size_t i = 0; i < count; ++i) {
    trial.clear();
    PaintRowFrom(state, row, options[i].erase_at, tail_background, trial);
    std::size_t cost = trial.size();
    if (next_row >= 0 && next_row < viewport_.rows) {
      cost += moves_.Cost(state.cursor, next_row, next_column, state.region);
    }
    if (i == 0 || cost < best_cost) {
      best_cost = cost;
      best = i;
    }
    restore();
  }
  PaintRowFrom(state, row, options[best].erase_at, tail_background, out);
}

// The row's changed cells, with an erase at `erase_at` (none when -1): when
// that is the first change, the erase comes first and the cells that still
// differ follow; else the cells before it come first.
void TerminalPainter::PaintRowFrom(State& state,
                                   int row,
                                   int erase_at,
                                   int erase_background,
                                   std::string& out) const {
  const Look* wanted = wanted_.data() + At(row, 0);
  const auto next_text = [wanted](int column) -> const Look* {
    for (; column < kColumns; ++column) {
      if (!IsBlank(wanted[column])) {
        return wanted + column;
      }
    }
    return nullptr;
  };
  const auto erase = [&](int column) {
    Look blank;
    blank.style.background = erase_background;
    Reach(state, row, column, blank, false, out);
    SetStyle(state, StyleFor(state.style, blank, next_text(column)), out);
    out += controls_.erase_line;
    std::fill(state.shown.begin() + static_cast<std::ptrdiff_t>(At(row, column)),
              state.shown.begin() + static_cast<std::ptrdiff_t>(At(row, kColumns - 1)) + 1, blank);
  };
  const bool erase_first = erase_at >= 0 && erase_at == NextChange(state, row, 0);
  if (erase_first) {
    erase(erase_at);
  }
  const int end = erase_at >= 0 && !erase_first ? erase_at : kColumns;
  int column = NextChange(state, row, 0);
  while (column < end) {
    Reach(state, row, column, wanted[column], true, out);
    Put(state, row, column, wanted[column], next_text(column + 1), out);
    ++column;
    for (;;) {
      const int next = NextChange(state, row, column);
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
        const std::size_t rewrite = RewriteCost(state, row, column, next);
        const std::size_t skip =
            moves_.Cost(state.cursor, row, next, state.region) +
            StyleCost(state, StyleFor(state.style, wanted[next], next_text(next + 1)));
        if (rewrite > skip) {
          column = next;
          break;
        }
      }
      for (; column <= next; ++column) {
        Put(state, row, column, wanted[column], next_text(column + 1), out);
      }
    }
  }
  if (erase_at >= 0 && !erase_first && NextChange(state, row, erase_at) < kColumns) {
    erase(erase_at);
  }
}

// The bytes of writing cells from..to (to included) from where the cursor is.
std::size_t TerminalPainter::RewriteCost(const State& state, int row, int from, int to) const {
  const Look* wanted = wanted_.data() + At(row, 0);
  TerminalStyle style = state.style;
  bool known = state.style_known;
  std::size_t cost = 0;
  for (int column = from; column <= to; ++column) {
    const TerminalStyle wanted_style = StyleFor(style, wanted[column], nullptr);
    if (!known || !(wanted_style == style)) {
      State probe;
      probe.style_known = known;
      probe.style = style;
      cost += StyleCost(probe, wanted_style);
      style = wanted_style;
      known = true;
    }
    cost += GlyphBytes(wanted[column].glyph);
  }
  return cost;
}

// After the last column with the deferred wrap, the next character goes to
// the next row's start without a move, unless the row is the bottom of the
// scroll region (it would scroll) or the terminal's last.
bool TerminalPainter::WrapsFreely(const State& state, int row) const {
  return controls_.deferred_wrap && terminal_columns_ == platform::kColumns &&
         state.region.known() && row != state.region.bottom && row + 1 < terminal_rows_ &&
         row + 1 < viewport_.rows;
}

// Takes the cursor to a cell and the rendition to one that writes the look
// there (or erases it to the look, when `glyph` is false), the cheaper way:
// a move and a rendition change, or a restore of the saved cursor and a
// move from there. Where that cost more than a restore would, and the
// rendition is not the one most text has, the place is saved for the next
// paints (once a paint, and never over a place the last paint restored,
// unless this one was reached from it).
void TerminalPainter::Reach(State& state,
                            int row,
                            int column,
                            const Look& look,
                            bool glyph,
                            std::string& out) const {
  const Look* wanted = wanted_.data() + At(row, 0);
  const Look* next = nullptr;
  for (int i = column + 1; i < kColumns && next == nullptr; ++i) {
    next = IsBlank(wanted[i]) ? nullptr : wanted + i;
  }
  const TerminalStyle current = state.style_known ? state.style : TerminalStyle{};
  const TerminalStyle style = StyleFor(current, look, next);
  // The wrap is counted on only when no control comes between: terminals
  // differ in which controls end the wait at the last column.
  if (glyph && state.cursor.wrap_pending && row == state.cursor.row + 1 && column == 0 &&
      WrapsFreely(state, state.cursor.row) && StyleCost(state, style) == 0) {
    state.cursor = CursorState{row, 0, false};
  }
  const std::size_t direct =
      moves_.Cost(state.cursor, row, column, state.region) + StyleCost(state, style);
  std::size_t restore = SIZE_MAX;
  TerminalStyle restored_style;
  const SavedCursor& saved = state.saved;
  if (saved.valid && direct > 0) {
    restored_style = StyleFor(saved.style, look, next);
    State probe;
    probe.style_known = true;
    probe.style = saved.style;
    restore = controls_.restore_place.size() +
              moves_.Cost(CursorState{saved.row, saved.column, false}, row, column, state.region) +
              StyleCost(probe, restored_style);
  }
  const bool restored = restore < direct;
  if (restored) {
    out += controls_.restore_place;
    state.cursor = CursorState{saved.row, saved.column, false};
    state.style_known = true;
    state.style = saved.style;
    state.saved.restored_in = paint_;
    moves_.Append(state.cursor, row, column, state.region, out);
    SetStyle(state, restored_style, out);
  } else {
    moves_.Append(state.cursor, row, column, state.region, out);
    SetStyle(state, style, out);
  }
  state.cursor = CursorState{row, column, false};
  // What reaching the place cost beyond a restore: from the saved place, the
  // move and the rendition; else all of it.
  const std::size_t paid = restored ? restore - controls_.restore_place.size() : direct;
  const bool may_replace =
      !saved.valid || restored || (saved.saved_in != paint_ && saved.restored_in < paint_ - 1);
  if (!controls_.save_place.empty() && !controls_.restore_place.empty() && may_replace &&
      paid > controls_.save_place.size() + controls_.restore_place.size() &&
      !(state.style == text_style_)) {
    out += controls_.save_place;
    state.saved = SavedCursor{true, row, column, state.style, paint_, -1};
  }
}

// Writes a cell where the cursor is, in a rendition that shows it.
void TerminalPainter::Put(State& state,
                          int row,
                          int column,
                          const Look& look,
                          const Look* next,
                          std::string& out) const {
  if (!state.style_known || !Writes(state.style, look)) {
    SetStyle(state, StyleFor(state.style_known ? state.style : TerminalStyle{}, look, next), out);
  }
  AppendGlyph(look.glyph, out);
  state.shown[At(row, column)] = look;
  if (column + 1 < terminal_columns_) {
    state.cursor = CursorState{row, column + 1, false};
  } else if (controls_.deferred_wrap) {
    state.cursor = CursorState{row, column, true};
  } else {
    state.cursor = CursorState{};  // the terminal may hold the cursor or wrap
  }
}

// The cursor where the machine has it, from where the paint left it or from
// the saved place; hidden when that row is not shown.
void TerminalPainter::PlaceCursor(State& state,
                                  platform::CursorPosition cursor,
                                  std::string& out) const {
  const int row = cursor.row - viewport_.first_row;
  if (row < 0 || row >= viewport_.rows) {
    ShowCursor(state, false, out);
    return;
  }
  const std::size_t direct = moves_.Cost(state.cursor, row, cursor.column, state.region);
  if (state.saved.valid && direct > 0) {
    const CursorState at{state.saved.row, state.saved.column, false};
    const std::size_t restore =
        controls_.restore_place.size() + moves_.Cost(at, row, cursor.column, state.region);
    if (restore < direct) {
      out += controls_.restore_place;
      state.cursor = at;
      state.style_known = true;
      state.style = state.saved.style;
      state.saved.restored_in = paint_;
    }
  }
  moves_.Append(state.cursor, row, cursor.column, state.region, out);
  state.cursor = CursorState{row, cursor.column, false};
  ShowCursor(state, true, out);
}

// A band of rows that moved, when moving them saves cells. A single changed
// row cannot gain from moving the others.
std::optional<RowScroll> TerminalPainter::FindScroll(const State& state) const {
  if (ways_ == ScrollWays::kNone || viewport_.rows > terminal_rows_) {
    return std::nullopt;
  }
  const auto rows = static_cast<std::size_t>(viewport_.rows);
  std::vector<int> changed(rows, 0);
  std::vector<uint64_t> shown_keys(rows);
  std::vector<uint64_t> wanted_keys(rows);
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < kColumns; ++column) {
      const std::size_t at = row * kColumns + column;
      changed[row] += state.shown[at] == wanted_[at] ? 0 : 1;
    }
    shown_keys[row] = RowKey(state.shown.data() + row * kColumns);
    wanted_keys[row] = RowKey(wanted_.data() + row * kColumns);
  }
  return FindRowScroll(shown_keys, wanted_keys, changed, kColumns, ways_);
}

// Moves the band's rows on the terminal and in what the painter knows of it;
// false, with nothing sent, when the terminal cannot move them that way.
// The rows it empties take the background of the cells they are to show
// where the terminal erases with the current one (so they need their text
// only), else the terminal's own, in the default background.
bool TerminalPainter::Scroll(State& state, const ScrollStep& step, std::string& out) const {
  const RowScroll& scroll = step.scroll;
  const bool up = scroll.lines > 0;
  const int lines = std::abs(scroll.lines);
  const std::string bytes = ScrollLines(up, lines, step.by_line);
  if (bytes.empty()) {
    return false;
  }
  const int first_emptied = up ? scroll.bottom + 1 - lines : scroll.top;
  Look blank;
  const Look* text = nullptr;
  if (controls_.erases_in_background && terminal_columns_ == platform::kColumns) {
    Tally<int> backgrounds;
    for (int row = first_emptied; row < first_emptied + lines; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        const Look& look = wanted_[At(row, column)];
        if (IsBlank(look)) {
          backgrounds.Add(look.style.background);
        } else if (text == nullptr) {
          text = &look;
        }
      }
    }
    blank.style.background = backgrounds.Most(-1);
  }
  SetRegion(state, scroll.top, scroll.bottom, out);
  SetStyle(state,
           StyleFor(state.style_known ? state.style : TerminalStyle{}, blank,
                    text != nullptr && Writes(text->style, blank) ? text : nullptr),
           out);
  if (step.by_line) {
    int column = 0;
    for (int i = 0; i < kColumns; ++i) {
      if (!IsBlank(wanted_[At(first_emptied, i)])) {
        column = i;
        break;
      }
    }
    const int edge = up ? scroll.bottom : scroll.top;
    moves_.Append(state.cursor, edge, column, state.region, out);
    state.cursor = CursorState{edge, column, false};
  }
  out += bytes;
  MoveShownRows(state, scroll, blank);
  return true;
}

// Lines moved one at a time at the band's edge, or all at once.
std::string TerminalPainter::ScrollLines(bool up, int lines, bool by_line) const {
  std::string bytes;
  if (by_line) {
    const std::string& one = up ? controls_.scroll_line_forward : controls_.scroll_line_reverse;
    for (int i = 0; i < lines && !one.empty(); ++i) {
      bytes += one;
    }
    return bytes;
  }
  const auto& many = up ? controls_.scroll_lines_forward : controls_.scroll_lines_reverse;
  return many ? many(lines) : bytes;
}

void TerminalPainter::MoveShownRows(State& state,
                                    const RowScroll& scroll,
                                    const Look& emptied) const {
  const auto row_start = [&state](int row) {
    return state.shown.begin() + static_cast<std::ptrdiff_t>(row) * kColumns;
  };
  const int lines = std::abs(scroll.lines);
  if (scroll.lines > 0) {
    std::copy(row_start(scroll.top + lines), row_start(scroll.bottom + 1), row_start(scroll.top));
    std::fill(row_start(scroll.bottom + 1 - lines), row_start(scroll.bottom + 1), emptied);
  } else {
    std::copy_backward(row_start(scroll.top), row_start(scroll.bottom + 1 - lines),
                       row_start(scroll.bottom + 1));
    std::fill(row_start(scroll.top), row_start(scroll.top + lines), emptied);
  }
}

void TerminalPainter::AppendCellText(platform::Cell cell, std::string& out) {
  const Look look = LookOf(cell);
  SetStyle(state_, StyleFor(state_.style_known ? state_.style : TerminalStyle{}, look, nullptr),
           out);
  AppendGlyph(look.glyph, out);
}

void TerminalPainter::AppendStyleOf(uint8_t attribute, std::string& out) {
  TerminalStyle style = StyleOf(attribute, controls_.depth);
  if (style.hidden) {
    style = TerminalStyle{};
  }
  SetStyle(state_, style, out);
}

void TerminalPainter::AppendResetStyle(std::string& out) {
  if (!state_.style_known || !(state_.style == TerminalStyle{})) {
    SetStyle(state_, TerminalStyle{}, out);
  }
}

void TerminalPainter::PaintText(const std::vector<std::string>& lines, std::string& out) {
  GiveBack(out);
  out += controls_.clear_all;
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < terminal_rows_; ++i) {
    moves_.AppendAbsolute(static_cast<int>(i), 0, out);
    out += lines[i];
  }
  // What the terminal shows now is not the grid.
  Invalidate();
}

}  // namespace foliant::terminal
