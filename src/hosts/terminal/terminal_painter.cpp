#include "hosts/terminal/terminal_painter.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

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
// Two looks at a time: each step takes in eight bytes and folds the high
// half down, and no step maps two keys to one, so rows that differ in a
// single pair of looks never share a key.
template <typename Look>
uint64_t RowKey(const Look* row) {
  static_assert(sizeof(Look) == 4 && kColumns % 2 == 0);
  constexpr uint64_t kPrime = 1099511628211u;
  uint64_t key = 14695981039346656037u;
  for (int column = 0; column < kColumns; column += 2) {
    uint64_t pair = 0;
    std::memcpy(&pair, row + column, sizeof(pair));
    key = (key ^ pair) * kPrime;
    key ^= key >> 32;
  }
  return key;
}

std::size_t At(int row, int column) {
  return static_cast<std::size_t>(row * kColumns + column);
}

// The least bytes that writing some cells of a row takes: their glyphs; a
// move to the first one (a byte at least, unless it is the first column,
// which the deferred wrap may reach for nothing); and between two of them the
// cells written again or a move over them, two bytes at least (a restore of
// the saved place) when there are two or more.
class WorkTally {
 public:
  void Write(int column, std::size_t glyph_bytes) {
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

// The most frequent of the backgrounds (-1 for the terminal's own, else a
// colour), counted as they come; of two as frequent, the one met first.
class BackgroundTally {
 public:
  void Add(int value, int count) {
    for (std::size_t i = 0; i < size_; ++i) {
      if (counts_[i].value == value) {
        counts_[i].count += count;
        return;
      }
    }
    if (size_ < counts_.size()) {
      counts_[size_++] = Count{value, count};
    }
  }
  int Most(int none) const {
    int most = none;
    int best = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      if (counts_[i].count > best) {
        best = counts_[i].count;
        most = counts_[i].value;
      }
    }
    return most;
  }

 private:
  struct Count {
    int value;
    int count;
  };
  std::array<Count, 257> counts_;  // the first size_ of them
  std::size_t size_ = 0;
};

// Copies rows of looks or cells from one buffer to another, all at once.
template <typename Item>
void CopyRows(const Item* from, Item* to, int rows) {
  std::memcpy(to, from, sizeof(Item) * kColumns * static_cast<std::size_t>(rows));
}

}  // namespace

TerminalPainter::TerminalPainter(TerminalControls controls, PaintWork work)
    : controls_(std::move(controls)),
      reuse_(work == PaintWork::kReuse),
      glyphs_(controls_.utf8, controls_.line_drawing),
      renditions_(controls_),
      moves_(controls_) {
  // The blanks of every background first, the default look's (no
  // background) at index 0; then each attribute's look once.
  static_assert(kBlankLooks == std::tuple_size_v<decltype(background_blank_)>);
  for (int background = -1; background < 256; ++background) {
    TerminalStyle blank;
    blank.background = background;
    background_blank_[static_cast<std::size_t>(background + 1)] =
        static_cast<uint16_t>(styles_.size());
    styles_.push_back(blank);
  }
  for (int code = 0; code < 256; ++code) {
    code_glyphs_[static_cast<std::size_t>(code)] = cp437::Cp437Glyph(static_cast<uint8_t>(code));
    code_glyph_bits_[static_cast<std::size_t>(code)] =
        std::bit_cast<uint32_t>(Look{code_glyphs_[static_cast<std::size_t>(code)], 0});
  }
  for (int attribute = 0; attribute < 256; ++attribute) {
    const TerminalStyle style = StyleOf(static_cast<uint8_t>(attribute), controls_.depth);
    AttributeLooks& looks = attribute_looks_[static_cast<std::size_t>(attribute)];
    if (style.hidden) {
      looks = AttributeLooks{Look{}, Look{}, true, true};  // a blank in the default look
      continue;
    }
    const uint16_t text = Intern(style);
    const bool plain = !style.reverse && !style.underline;
    looks.text = Look{U' ', text};
    looks.space = Look{
        U' ', plain ? background_blank_[static_cast<std::size_t>(style.background + 1)] : text};
    looks.space_blank = plain;
    looks.hidden = false;
    looks.text_bits = std::bit_cast<uint32_t>(Look{0, text});
  }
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
  moves_.SetColumns(terminal_columns);
  step_choices_ = {};
  viewport_ = viewport;
  const int top = std::max(viewport.window_first - viewport.first_row, 0);
  const int bottom = std::min(viewport.window_last - viewport.first_row, viewport.rows - 1);
  window_ = ways_ != ScrollWays::kNone && top < bottom ? ScrollRegion{top, bottom} : ScrollRegion{};
  state_.shown.assign(static_cast<std::size_t>(viewport.rows) * kColumns, Look{});
  state_.rows.assign(static_cast<std::size_t>(viewport.rows), ShownRow{});
  for (int row = 0; row < viewport.rows; ++row) {
    Touch(state_, row);
  }
  // The room each paint works in, taken once.
  const std::size_t cells = state_.shown.size();
  for (auto* buffer : {&cells_, &previous_cells_}) {
    buffer->resize(cells);
  }
  for (auto* buffer : {&wanted_, &previous_wanted_}) {
    buffer->resize(cells);
  }
  for (auto* buffer : {&wanted_rows_, &previous_wanted_rows_}) {
    buffer->resize(static_cast<std::size_t>(viewport.rows));
  }
  for (State* state : {&trial_, &best_}) {
    CopyState(state_, *state);
  }
  previous_known_ = false;
  Invalidate();
}

void TerminalPainter::SetTerminalSize(int terminal_rows, int terminal_columns) {
  terminal_rows_ = terminal_rows;
  terminal_columns_ = terminal_columns;
  moves_.SetColumns(terminal_columns);
  step_choices_ = {};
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

// An attribute's look: one of the blanks, or one already met, or a new one.
uint16_t TerminalPainter::Intern(const TerminalStyle& style) {
  TerminalStyle blank;
  blank.background = style.background;
  if (style == blank) {
    return background_blank_[static_cast<std::size_t>(style.background + 1)];
  }
  const uint32_t key =
      static_cast<uint32_t>(style.foreground + 1) |
      static_cast<uint32_t>(style.background + 1) << 9 | static_cast<uint32_t>(style.bold) << 18 |
      static_cast<uint32_t>(style.blink) << 19 | static_cast<uint32_t>(style.reverse) << 20 |
      static_cast<uint32_t>(style.underline) << 21;
  for (std::size_t i = 0; i < attribute_keys_.size(); ++i) {
    if (attribute_keys_[i] == key) {
      return static_cast<uint16_t>(background_blank_.size() + i);
    }
  }
  attribute_keys_.push_back(key);
  styles_.push_back(style);
  return static_cast<uint16_t>(styles_.size() - 1);
}

// Hidden cells are blanks in the default look, which is what a cleared
// terminal shows.
TerminalPainter::Look TerminalPainter::LookOf(platform::Cell cell) const {
  const AttributeLooks& looks = attribute_looks_[cell.attribute];
  const char32_t glyph = code_glyphs_[cell.character];
  if (glyph == U' ' || looks.hidden) {
    return looks.space;
  }
  return Look{glyph, looks.text.style};
}

TerminalPainter::Look TerminalPainter::BlankOf(int background) const {
  return Look{U' ',
              background_blank_[static_cast<std::size_t>(std::clamp(background, -1, 255) + 1)]};
}

// Whether text written in `style` shows the look.
bool TerminalPainter::Writes(const TerminalStyle& style, const Look& look) const {
  const TerminalStyle& wanted = StyleOfLook(look);
  if (IsBlank(look)) {
    return style.background == wanted.background && !style.reverse && !style.underline;
  }
  return style == wanted;
}

// The rendition to write a look in: the current one when it does; for a
// blank, the look of the next text on its row (from `column` on) when that
// has the background, else the look most text has, else the least change.
TerminalStyle TerminalPainter::StyleFor(const TerminalStyle& current,
                                        const Look& look,
                                        int row,
                                        int column) const {
  if (Writes(current, look)) {
    return current;
  }
  if (!IsBlank(look)) {
    return StyleOfLook(look);
  }
  if (row >= 0) {
    const Look* wanted = wanted_.data() + At(row, 0);
    for (; column < kColumns; ++column) {
      if (!IsBlank(wanted[column])) {
        if (Writes(StyleOfLook(wanted[column]), look)) {
          return StyleOfLook(wanted[column]);
        }
        break;
      }
    }
  }
  if (Writes(text_style_, look)) {
    return text_style_;
  }
  TerminalStyle style = current;
  style.background = StyleOfLook(look).background;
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

inline void TerminalPainter::AppendGlyph(char32_t glyph, std::string& out) const {
  if (glyph < 0x80) {
    out.push_back(static_cast<char>(glyph));  // ASCII is the same in every output
  } else {
    glyphs_.Append(glyph, out);
  }
}

std::size_t TerminalPainter::GlyphBytes(char32_t glyph) const {
  return glyph < 0x80 ? 1 : glyphs_.Bytes(glyph);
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
  return StyleCost(state.style_known, state.style, style);
}

// The bytes of going to `style` from `from`, or from a rendition not known.
std::size_t TerminalPainter::StyleCost(bool known,
                                       const TerminalStyle& from,
                                       const TerminalStyle& style) const {
  if (known && from == style) {
    return 0;
  }
  if (known) {
    return renditions_.Cost(from, style);
  }
  scratch_.clear();
  renditions_.AppendFromUnknown(style, scratch_);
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
  out += RegionBytes(top, bottom);
  state.region = ScrollRegion{top, bottom};
  state.cursor = CursorState{};
}

// The bytes that set a scroll region, kept for the regions last set: most
// paints set one of two or three, and working them out takes the longest.
const std::string& TerminalPainter::RegionBytes(int top, int bottom) const {
  for (const RegionCache& cached : region_bytes_) {
    if (cached.known && cached.top == top && cached.bottom == bottom) {
      return cached.bytes;
    }
  }
  RegionCache& cached = region_bytes_[next_region_];
  next_region_ = (next_region_ + 1) % region_bytes_.size();
  cached = RegionCache{true, top, bottom, controls_.scroll_region(top, bottom)};
  return cached.bytes;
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
    background = MostBlankBackground(wanted_.data(), wanted_.size());
  }
  const Look blank = BlankOf(background);
  state.style_known = false;
  SetStyle(state, background < 0 ? TerminalStyle{} : StyleFor(TerminalStyle{}, blank, -1, 0), out);
  if (window_.known()) {
    SetRegion(state, window_.top, window_.bottom, out);
  } else {
    SetRegion(state, 0, terminal_rows_ - 1, out);
  }
  out += controls_.clear_all;
  state.cursor = CursorState{0, 0, false};
  state.shown.assign(state.shown.size(), blank);
  for (int row = 0; row < viewport_.rows; ++row) {
    Touch(state, row);
  }
}

// The background most of the blanks among some looks have (-1 when none);
// blanks of one look in a row, text between them or not, are counted at once.
int TerminalPainter::MostBlankBackground(const Look* looks, std::size_t count) const {
  BackgroundTally backgrounds;
  int run_style = -1;
  int run = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Look look = looks[i];
    if (!IsBlank(look)) {
      continue;
    }
    if (static_cast<int>(look.style) == run_style) {
      ++run;
      continue;
    }
    if (run > 0) {
      backgrounds.Add(styles_[static_cast<std::size_t>(run_style)].background, run);
    }
    run_style = static_cast<int>(look.style);
    run = 1;
  }
  if (run > 0) {
    backgrounds.Add(styles_[static_cast<std::size_t>(run_style)].background, run);
  }
  return backgrounds.Most(-1);
}

// A new number for a row of `state` that changed: its key and its
// differences from its neighbours no longer hold.
void TerminalPainter::Touch(State& state, int row) const {
  ShownRow& shown = state.rows[static_cast<std::size_t>(row)];
  shown.id = NewRowId();
  shown.key_known = false;
}

void TerminalPainter::CopyState(const State& from, State& to) const {
  to.shown.resize(from.shown.size());
  CopyRows(from.shown.data(), to.shown.data(), viewport_.rows);
  to.rows = from.rows;
  CopyFacts(from, to);
}

// What a state knows beside its rows.
void TerminalPainter::CopyFacts(const State& from, State& to) {
  to.cursor = from.cursor;
  to.style_known = from.style_known;
  to.style = from.style;
  to.region = from.region;
  to.cursor_visible = from.cursor_visible;
  to.saved = from.saved;
}

// A row's looks from the machine's cells, with its text cells and how many
// each look has.
void TerminalPainter::LookRow(std::span<const platform::Cell, platform::kCellCount> cells,
                              int row) {
  const platform::Cell* source = cells.data() + At(viewport_.first_row + row, 0);
  Look* wanted = wanted_.data() + At(row, 0);
  WantedRow& facts = wanted_rows_[static_cast<std::size_t>(row)];
  facts = WantedRow{};
  // Kept apart from `facts` while the looks are stored, which the compiler
  // cannot tell from them.
  std::size_t text_cells = 0;
  int kinds = 0;  // entries in the tally; -1 when there are more looks than it holds
  std::array<WantedRow::Tally, kTalliedLooks> tally{};
  std::size_t last = 0;  // the entry of the last text cell's look, which the next most often has
  // The tables in local variables too, for the same reason.
  const AttributeLooks* attribute_looks = attribute_looks_.data();
  const uint32_t* glyph_bits = code_glyph_bits_.data();
  const uint32_t space = space_bits_;
  for (int column = 0; column < kColumns; ++column) {
    const platform::Cell cell = source[column];
    const AttributeLooks& looks = attribute_looks[cell.attribute];
    const uint32_t glyph = glyph_bits[cell.character];
    uint16_t style = 0;
    if (glyph == space || looks.hidden) {
      wanted[column] = looks.space;
      if (looks.space_blank) {
        continue;
      }
      style = static_cast<uint16_t>(looks.space.style);
    } else {
      style = static_cast<uint16_t>(looks.text.style);
      wanted[column] = std::bit_cast<Look>(glyph | looks.text_bits);
    }
    ++text_cells;
    if (kinds < 0) {
      continue;
    }
    if (last < static_cast<std::size_t>(kinds) && tally[last].look == style) {
      ++tally[last].count;
      continue;
    }
    last = 0;
    while (last < static_cast<std::size_t>(kinds) && tally[last].look != style) {
      ++last;
    }
    if (last < static_cast<std::size_t>(kinds)) {
      ++tally[last].count;
    } else if (kinds < static_cast<int>(kTalliedLooks)) {
      tally[last] = {style, 1};
      ++kinds;
    } else {
      kinds = -1;  // counted from the row's looks
    }
  }
  facts.text_cells = text_cells;
  facts.looks = kinds;
  facts.tally = tally;
}

// The cells to show as looks. A row whose cells are those of the last
// paint's same row, or of the row above or below it there (a line scroll),
// takes that row's looks and facts; the others are looked up cell by cell.
void TerminalPainter::BuildWanted(std::span<const platform::Cell, platform::kCellCount> cells) {
  const int rows = viewport_.rows;
  const auto size = static_cast<std::size_t>(rows) * kColumns;
  std::swap(cells_, previous_cells_);
  std::swap(wanted_, previous_wanted_);
  std::swap(wanted_rows_, previous_wanted_rows_);
  const bool reuse = reuse_ && previous_known_ && previous_cells_.size() == size;
  cells_.resize(size);
  wanted_.resize(size);
  wanted_rows_.resize(static_cast<std::size_t>(rows));
  CopyRows(cells.data() + At(viewport_.first_row, 0), cells_.data(), rows);
  // Runs of rows that come from the same shift are copied at once.
  int run_start = 0;
  int run_from = -1;
  const auto copy_run = [&](int end) {
    if (run_from >= 0 && end > run_start) {
      CopyRows(previous_wanted_.data() + At(run_from, 0), wanted_.data() + At(run_start, 0),
               end - run_start);
      std::copy_n(previous_wanted_rows_.begin() + run_from, end - run_start,
                  wanted_rows_.begin() + run_start);
    }
  };
  for (int row = 0; row < rows; ++row) {
    const platform::Cell* source = cells_.data() + At(row, 0);
    const auto was = [&](int candidate) {
      return std::memcmp(source, previous_cells_.data() + At(candidate, 0),
                         sizeof(platform::Cell) * kColumns) == 0;
    };
    // The shift of the run so far first: a row that two shifts give (a
    // blank one) has the same looks from either, and the run goes on.
    const int run_shift = run_from < 0 ? 0 : run_from - run_start;
    int from = -1;
    if (reuse) {
      from = run_shift != 0 && row + run_shift < rows && was(row + run_shift) ? row + run_shift
             : was(row)                                                       ? row
             : row + 1 < rows && was(row + 1)                                 ? row + 1
             : row > 0 && was(row - 1)                                        ? row - 1
                                                                              : -1;
    }
    if (run_from < 0 || from < 0 || from - row != run_from - run_start) {
      copy_run(row);
      run_start = row;
      run_from = from;
    }
    if (from < 0) {
      LookRow(cells, row);
    }
  }
  copy_run(rows);
  previous_known_ = true;
  text_cells_.resize(static_cast<std::size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    text_cells_[static_cast<std::size_t>(row)] =
        wanted_rows_[static_cast<std::size_t>(row)].text_cells;
  }
  FindTextStyle();
}

// The look most text cells have (of two as frequent, the one interned
// first); the default when there is no text.
void TerminalPainter::FindTextStyle() {
  if (!reuse_) {
    style_counts_.assign(styles_.size(), 0);
    for (const Look& look : wanted_) {
      if (!IsBlank(look)) {
        ++style_counts_[look.style];
      }
    }
    const auto most = std::max_element(style_counts_.begin(), style_counts_.end());
    text_style_ = *most > 0 ? styles_[static_cast<std::size_t>(most - style_counts_.begin())]
                            : TerminalStyle{};
    return;
  }
  style_counts_.resize(styles_.size(), 0);
  for (const uint16_t look : counted_looks_) {
    style_counts_[look] = 0;
  }
  counted_looks_.clear();
  const auto add = [this](uint16_t look, int count) {
    if (style_counts_[look] == 0) {
      counted_looks_.push_back(look);
    }
    style_counts_[look] += count;
  };
  for (int row = 0; row < viewport_.rows; ++row) {
    const WantedRow& facts = wanted_rows_[static_cast<std::size_t>(row)];
    if (facts.looks >= 0) {
      for (int i = 0; i < facts.looks; ++i) {
        add(facts.tally[static_cast<std::size_t>(i)].look,
            facts.tally[static_cast<std::size_t>(i)].count);
      }
      continue;
    }
    const Look* wanted = wanted_.data() + At(row, 0);
    for (int column = 0; column < kColumns; ++column) {
      if (!IsBlank(wanted[column])) {
        add(wanted[column].style, 1);
      }
    }
  }
  int best = 0;
  uint16_t most = 0;
  for (const uint16_t look : counted_looks_) {
    const int count = style_counts_[look];
    if (count > best || (count == best && look < most)) {
      best = count;
      most = look;
    }
  }
  text_style_ = best > 0 ? styles_[most] : TerminalStyle{};
}

// How a shown row differs from the row to show there.
TerminalPainter::RowChange TerminalPainter::ChangeOf(const Look* shown, const Look* wanted) const {
  RowChange change;
  WorkTally work;
  for (int column = 0; column < kColumns; ++column) {
    if (!(shown[column] == wanted[column])) {
      ++change.cells;
      if (!IsBlank(wanted[column])) {
        ++change.texts;
        work.Write(column, GlyphBytes(wanted[column].glyph));
      }
    }
  }
  change.bytes = work.bytes();
  return change;
}

// How shown rows `upper` and `upper` + 1 differ, the one written over the
// other (`below_over`: the lower one over the upper one), kept with the
// upper row for as long as neither changes.
const TerminalPainter::RowChange& TerminalPainter::PairChange(int upper, bool below_over) {
  ShownRow& facts = state_.rows[static_cast<std::size_t>(upper)];
  const std::array<uint64_t, 2> ids{facts.id, state_.rows[static_cast<std::size_t>(upper) + 1].id};
  const std::size_t way = below_over ? 0 : 1;
  if (!(facts.pair_ids[way] == ids)) {
    const Look* top = state_.shown.data() + At(upper, 0);
    const Look* bottom = state_.shown.data() + At(upper + 1, 0);
    facts.pair[way] = below_over ? ChangeOf(top, bottom) : ChangeOf(bottom, top);
    facts.pair_ids[way] = ids;
  }
  return facts.pair[way];
}

// What shows wrong, row by row, before any scroll. A row that looks as the
// shown row above or below it (a line scroll) differs from the one shown in
// its place as those two rows differ, worked out once for the pair.
void TerminalPainter::CountChanges(int& changed_rows, int& changed_window_rows) {
  const auto rows = static_cast<std::size_t>(viewport_.rows);
  changed_cells_.resize(rows);
  changed_texts_.resize(rows);
  changed_bytes_.resize(rows);
  same_as_shown_.assign(rows, -1);
  changed_rows = 0;
  changed_window_rows = 0;
  const auto same = [](const Look* a, const Look* b) {
    return std::memcmp(a, b, sizeof(Look) * kColumns) == 0;
  };
  for (int row = 0; row < viewport_.rows; ++row) {
    const auto at = static_cast<std::size_t>(row);
    const Look* shown = state_.shown.data() + At(row, 0);
    const Look* wanted = wanted_.data() + At(row, 0);
    RowChange change;
    if (reuse_ && same(shown, wanted)) {
      same_as_shown_[at] = row;
    } else if (reuse_ && row + 1 < viewport_.rows && same(wanted, shown + kColumns)) {
      change = PairChange(row, true);
      same_as_shown_[at] = row + 1;
    } else if (reuse_ && row > 0 && same(wanted, shown - kColumns)) {
      change = PairChange(row - 1, false);
      same_as_shown_[at] = row - 1;
    } else {
      change = ChangeOf(shown, wanted);
    }
    changed_cells_[at] = change.cells;
    changed_texts_[at] = change.texts;
    changed_bytes_[at] = change.bytes;
    // A change in the columns a paint changes, which are all of them but on
    // a terminal that scrolls when its last cell is written.
    if (change.cells > 0 && (ChangeEnd(row) == kColumns || NextChange(state_, row, 0) < kColumns)) {
      ++changed_rows;
      changed_window_rows += window_.known() && row >= window_.top && row <= window_.bottom ? 1 : 0;
    }
  }
}

uint64_t TerminalPainter::ShownKey(int row) {
  if (!reuse_) {
    return RowKey(state_.shown.data() + At(row, 0));
  }
  ShownRow& facts = state_.rows[static_cast<std::size_t>(row)];
  if (!facts.key_known) {
    facts.key = RowKey(state_.shown.data() + At(row, 0));
    facts.key_known = true;
  }
  return facts.key;
}

uint64_t TerminalPainter::WantedKey(int row) {
  if (!reuse_) {
    return RowKey(wanted_.data() + At(row, 0));
  }
  const int same = same_as_shown_[static_cast<std::size_t>(row)];
  if (same >= 0) {
    return ShownKey(same);
  }
  WantedRow& facts = wanted_rows_[static_cast<std::size_t>(row)];
  if (!facts.key_known) {
    facts.key = RowKey(wanted_.data() + At(row, 0));
    facts.key_known = true;
  }
  return facts.key;
}

void TerminalPainter::Paint(std::span<const platform::Cell, platform::kCellCount> cells,
                            platform::CursorPosition cursor,
                            std::string& out) {
  ++paint_;
  cursor_ = cursor;
  const auto rows = static_cast<std::size_t>(viewport_.rows);
  BuildWanted(cells);
  // Just cleared, nothing is worth scrolling or blanking.
  const bool just_cleared = !cleared_;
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
  CountChanges(changed_rows, changed_window_rows);
  if (changed_rows == 0) {
    PlaceCursor(state_, cursor, out);
    return;
  }
  // The rows' keys, for finding rows that moved.
  wanted_keys_.resize(rows);
  shown_keys_.resize(rows);
  if (changed_rows >= 2) {
    for (int row = 0; row < viewport_.rows; ++row) {
      wanted_keys_[static_cast<std::size_t>(row)] = WantedKey(row);
      shown_keys_[static_cast<std::size_t>(row)] = ShownKey(row);
    }
  }
  std::array<ScrollStep, 3> steps;
  std::size_t step_count = 0;
  if (changed_rows >= 2 && !just_cleared) {
    const std::optional<RowScroll> scroll = FindScroll(state_);
    if (scroll && MostlyMoved(*scroll)) {
      steps[step_count++] = StepFor(state_, *scroll);
      // The same shift of the window alone keeps its rows the scroll region.
      const RowScroll window{window_.top, window_.bottom, scroll->lines};
      if (window_.known() && !(ScrollRegion{scroll->top, scroll->bottom} == window_) &&
          std::abs(scroll->lines) <= window_.bottom - window_.top && MostlyMoved(window)) {
        steps[step_count++] = StepFor(state_, window);
      }
    }
  }
  // A new page: the window blanked at once, then only its text.
  if (!just_cleared && window_.known() && ways_ != ScrollWays::kDown &&
      ways_ != ScrollWays::kNone && changed_window_rows * 2 > window_.bottom - window_.top + 1) {
    steps[step_count++] =
        StepFor(state_, RowScroll{window_.top, window_.bottom, window_.bottom - window_.top + 1});
  }
  // The likeliest way first, by the least it can send and a guess at its
  // moves and erases; each is painted only as long as it can still beat the
  // shortest paint so far.
  const std::size_t way_count = step_count + 1;
  for (std::size_t i = 0; i < way_count; ++i) {
    Way& way = ways_tried_[i];
    way.step = i == 0 ? std::nullopt : std::optional<ScrollStep>(steps[i - 1]);
    way.order = 0;
    way.guess = 0;
    way.quick = QuickLeast(way.step, way.order);
  }
  // In order, the first of equals first (an insertion sort, which keeps them
  // in place and needs no memory).
  for (std::size_t i = 1; i < way_count; ++i) {
    for (std::size_t j = i; j > 0 && ways_tried_[j].order < ways_tried_[j - 1].order; --j) {
      std::swap(ways_tried_[j], ways_tried_[j - 1]);
    }
  }
  best_out_.clear();
  bool painted = false;
  for (std::size_t i = 0; i < way_count; ++i) {
    Way& way = ways_tried_[i];
    // A way whose least or guess is no better than a paint in hand is not
    // tried: the guess counts its moves and erases too, and is seldom over.
    const std::size_t budget = painted ? best_out_.size() : SIZE_MAX;
    if (way.quick >= budget) {
      continue;
    }
    way.guess = LeastBytes(state_, way.step, way.rest);
    if (way.rest[0] >= budget || way.guess >= budget) {
      continue;
    }
    trial_out_.clear();
    if (PaintFrame(state_, trial_, way.step, way.rest, budget, trial_out_) &&
        trial_out_.size() < budget) {
      std::swap(best_, trial_);
      std::swap(best_out_, trial_out_);
      painted = true;
    }
  }
  std::swap(state_, best_);
  out += best_out_;
  // A row painted as wanted takes the key worked out for it.
  for (int row = 0; reuse_ && row < viewport_.rows; ++row) {
    ShownRow& shown = state_.rows[static_cast<std::size_t>(row)];
    const WantedRow& wanted = wanted_rows_[static_cast<std::size_t>(row)];
    if (!shown.key_known && wanted.key_known &&
        std::memcmp(state_.shown.data() + At(row, 0), wanted_.data() + At(row, 0),
                    sizeof(Look) * kColumns) == 0) {
      shown.key = wanted.key;
      shown.key_known = true;
    }
  }
}

// Whether a quarter of a band's rows at least are rows that moved there (a
// page whose blank rows happen to meet is the blank window's business).
bool TerminalPainter::MostlyMoved(const RowScroll& scroll) const {
  int moved = 0;
  for (int row = scroll.top; row <= scroll.bottom; ++row) {
    const int source = row + scroll.lines;
    const auto at = static_cast<std::size_t>(row);
    moved += source >= scroll.top && source <= scroll.bottom && changed_cells_[at] > 0 &&
                     wanted_keys_[at] == shown_keys_[static_cast<std::size_t>(source)]
                 ? 1
                 : 0;
  }
  return moved * 4 >= scroll.bottom - scroll.top + 1;
}

// A scroll by a line at the band's edge for each line, or all at once
// wherever the cursor is: whichever, with the moves to where the first
// emptied row's text starts, is shorter.
TerminalPainter::ScrollStep TerminalPainter::StepFor(const State& state,
                                                     const RowScroll& scroll) const {
  const bool up = scroll.lines > 0;
  const int lines = std::abs(scroll.lines);
  const int first_emptied = up ? scroll.bottom + 1 - lines : scroll.top;
  int column = 0;
  while (column + 1 < kColumns && IsBlank(wanted_[At(first_emptied, column)])) {
    ++column;
  }
  const std::string& at_once = ScrollLines(up, lines, false);
  const std::string& by_line = ScrollLines(up, lines, true);
  if (at_once.empty() || by_line.empty()) {
    return ScrollStep{scroll, !by_line.empty()};
  }
  // Before either the region is set, which leaves the cursor unknown.
  const ScrollRegion band{scroll.top, scroll.bottom};
  const CursorState cursor = state.region == band ? state.cursor : CursorState{};
  // Line scrolls come back with the cursor where the last one left it.
  for (const StepChoice& known : step_choices_) {
    if (known.known && known.scroll == scroll && known.column == column && known.cursor == cursor) {
      return ScrollStep{scroll, known.by_line};
    }
  }
  const int edge = up ? scroll.bottom : scroll.top;
  const std::size_t cost_by_line =
      moves_.Cost(cursor, edge, column, band) + by_line.size() +
      moves_.Cost(CursorState{edge, column, false}, first_emptied, column, band);
  const std::size_t cost_at_once =
      at_once.size() + moves_.Cost(cursor, first_emptied, column, band);
  StepChoice& choice = step_choices_[next_step_choice_];
  next_step_choice_ = (next_step_choice_ + 1) % step_choices_.size();
  choice = StepChoice{true, scroll, column, cursor, cost_by_line < cost_at_once};
  return ScrollStep{scroll, choice.by_line};
}

// A least the paint after a scroll (or none) sends, from what the rows hold:
// the scroll's bytes, a byte for each text cell of an emptied row, the text
// that shows wrong in the rows outside the band. `order` adds the text of
// the moved rows that do not match where they land.
std::size_t TerminalPainter::QuickLeast(const std::optional<ScrollStep>& step,
                                        std::size_t& order) const {
  RowScroll scroll{0, -1, 0};
  std::size_t least = 0;
  if (step) {
    scroll = step->scroll;
    least += ScrollLines(scroll.lines > 0, std::abs(scroll.lines), step->by_line).size();
  }
  for (int row = 0; row < viewport_.rows; ++row) {
    const auto at = static_cast<std::size_t>(row);
    const bool in_band = row >= scroll.top && row <= scroll.bottom;
    const int source = in_band ? row + scroll.lines : row;
    if (!in_band) {
      least += changed_bytes_[at];
    } else if (source < scroll.top || source > scroll.bottom) {
      least += text_cells_[at];
    } else if (wanted_keys_[at] != shown_keys_[static_cast<std::size_t>(source)]) {
      order += text_cells_[at];
    }
  }
  order += least;
  return least;
}

// The least bytes a paint can send after a scroll (or none): the scroll's
// own, and a byte for each cell that then shows wrong and is no blank (blanks
// may go in one erase).
std::size_t TerminalPainter::LeastBytes(const State& state,
                                        const std::optional<ScrollStep>& step,
                                        std::vector<std::size_t>& rest) const {
  RowScroll scroll{0, -1, 0};
  std::size_t scroll_bytes = 0;
  if (step) {
    scroll = step->scroll;
    scroll_bytes = ScrollLines(scroll.lines > 0, std::abs(scroll.lines), step->by_line).size();
  }
  rest.assign(static_cast<std::size_t>(viewport_.rows) + 1, 0);
  std::size_t guess = scroll_bytes;
  for (int row = viewport_.rows - 1; row >= 0; --row) {
    const auto at = static_cast<std::size_t>(row);
    const bool in_band = row >= scroll.top && row <= scroll.bottom;
    const int source = in_band ? row + scroll.lines : row;
    std::size_t least = 0;
    std::size_t blanks = 0;  // blanks to write or erase
    if (!in_band) {
      least = changed_bytes_[at];
      blanks = static_cast<std::size_t>(changed_cells_[at]) - changed_texts_[at];
    } else if (source < scroll.top || source > scroll.bottom) {
      WorkTally text;  // a row the scroll empties: all its text
      const Look* wanted = wanted_.data() + At(row, 0);
      for (int column = 0; column < kColumns; ++column) {
        if (!IsBlank(wanted[column])) {
          text.Write(column, GlyphBytes(wanted[column].glyph));
        }
      }
      least = text.bytes();
    } else if (wanted_keys_[at] != shown_keys_[static_cast<std::size_t>(source)]) {
      const Look* shown = state.shown.data() + At(source, 0);
      const Look* wanted = wanted_.data() + At(row, 0);
      WorkTally work;
      for (int column = 0; column < kColumns; ++column) {
        if (!(shown[column] == wanted[column])) {
          if (IsBlank(wanted[column])) {
            ++blanks;
          } else {
            work.Write(column, GlyphBytes(wanted[column].glyph));
          }
        }
      }
      least = work.bytes();
    }
    rest[at] = rest[at + 1] + least;
    // A row with work takes a move to it, and its blanks a byte each or an
    // erase.
    guess += least + (least + blanks > 0 ? 2 : 0) + std::min<std::size_t>(blanks, 3);
  }
  rest[0] += scroll_bytes;
  return guess;
}

// The whole paint of `state`, which starts as `from` (moved by the scroll
// when there is one); false when the
// terminal cannot scroll that way, or when the paint can no longer come in
// under `budget` bytes (`rest` holds the least the rows from each on send).
bool TerminalPainter::PaintFrame(const State& from,
                                 State& state,
                                 const std::optional<ScrollStep>& step,
                                 const std::vector<std::size_t>& rest,
                                 std::size_t budget,
                                 std::string& out) const {
  if (!step) {
    CopyState(from, state);
  } else if (!Scroll(from, state, *step, out)) {
    return false;
  }
  // A row that the shown row moved there (or left in place) shows as it
  // should, as CountChanges found, and needs no look.
  const RowScroll scroll = step ? step->scroll : RowScroll{0, -1, 0};
  for (int row = 0; row < viewport_.rows; ++row) {
    const bool in_band = row >= scroll.top && row <= scroll.bottom;
    const int source = in_band ? row + scroll.lines : row;
    const bool moved_in = !in_band || (source >= scroll.top && source <= scroll.bottom);
    if (!moved_in || same_as_shown_[static_cast<std::size_t>(row)] != source) {
      PaintRow(state, row, out);
    }
    if (out.size() + rest[static_cast<std::size_t>(row) + 1] >= budget) {
      return false;
    }
  }
  PlaceCursor(state, cursor_, out);
  return true;
}

// The end of the columns of a row that a paint changes.
int TerminalPainter::ChangeEnd(int row) const {
  return controls_.scrolls_at_last_cell && row == terminal_rows_ - 1 &&
                 terminal_columns_ == platform::kColumns
             ? kColumns - 1
             : kColumns;
}

// Writes the cells from `column` on that show wrong, one after another,
// for as long as the current rendition writes them and the cursor moves on
// to the right (before `end`): what Put does for each, without the work of
// finding the next change and the rendition for every cell. Returns the
// column it stopped at.
int TerminalPainter::PutRun(State& state, int row, int column, int end, std::string& out) const {
  if (!state.style_known) {
    return column;
  }
  const int stop = std::min({end, ChangeEnd(row), terminal_columns_ - 1});
  Look* shown = state.shown.data() + At(row, 0);
  const Look* wanted = wanted_.data() + At(row, 0);
  const int start = column;
  // Whether the rendition writes a look depends on its look index and on
  // whether it is a blank alone: the answer holds for the cells that follow
  // with the same two.
  uint32_t written_style = UINT32_MAX;
  bool written_blank = false;
  while (column < stop && !(shown[column] == wanted[column])) {
    const Look look = wanted[column];
    const bool blank = IsBlank(look);
    if (look.style != written_style || blank != written_blank) {
      if (!Writes(state.style, look)) {
        break;
      }
      written_style = look.style;
      written_blank = blank;
    }
    AppendGlyph(look.glyph, out);
    shown[column] = look;
    ++column;
  }
  if (column > start) {
    Touch(state, row);
    state.cursor = CursorState{row, column, false};
  }
  return column;
}

// The first column from `column` on whose cell the terminal shows wrong;
// kColumns when none. The bottom right cell of a terminal that scrolls when
// it is written is left alone.
int TerminalPainter::NextChange(const State& state, int row, int column) const {
  const int last = ChangeEnd(row);
  const Look* shown = state.shown.data() + At(row, 0);
  const Look* wanted = wanted_.data() + At(row, 0);
  // Two looks at a time over the cells that match.
  while (column + 1 < last && std::memcmp(shown + column, wanted + column, 2 * sizeof(Look)) == 0) {
    column += 2;
  }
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
  if (std::memcmp(state.shown.data() + At(row, 0), wanted_.data() + At(row, 0),
                  sizeof(Look) * kColumns) == 0) {
    return;
  }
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
  const int tail_background = StyleOfLook(wanted[kColumns - 1]).background;
  // Each option with the least it can send: a byte for every cell it must
  // write, and the erase.
  struct Option {
    int erase_at;
    std::size_t least;
  };
  std::array<Option, 3> options{};
  std::size_t count = 0;
  const Look* shown = state.shown.data() + At(row, 0);
  const auto least_from = [&](int from, int to, const Look* against) {
    std::size_t least = 0;
    for (int column = from; column < to; ++column) {
      if (!(against == nullptr ? shown[column] == wanted[column] : *against == wanted[column])) {
        least += GlyphBytes(wanted[column].glyph);
      }
    }
    return least;
  };
  options[count++] = Option{-1, least_from(first, kColumns, nullptr)};
  if (tail < kColumns && CanErase(tail_background)) {
    const int erase_at = NextChange(state, row, std::max(tail, first));
    if (erase_at < kColumns) {
      options[count++] =
          Option{erase_at, least_from(first, erase_at, nullptr) + controls_.erase_line.size()};
    }
    if (first < tail) {
      const Look blank = BlankOf(tail_background);
      options[count++] =
          Option{first, least_from(first, kColumns, &blank) + controls_.erase_line.size()};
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
  const auto erase = [&](int column) {
    const Look blank = BlankOf(erase_background);
    Reach(state, row, column, blank, false, out);
    out += controls_.erase_line;
    std::fill(state.shown.begin() + static_cast<std::ptrdiff_t>(At(row, column)),
              state.shown.begin() + static_cast<std::ptrdiff_t>(At(row, kColumns - 1)) + 1, blank);
    Touch(state, row);
  };
  const bool erase_first = erase_at >= 0 && erase_at == NextChange(state, row, 0);
  if (erase_first) {
    erase(erase_at);
  }
  const int end = erase_at >= 0 && !erase_first ? erase_at : kColumns;
  int column = NextChange(state, row, 0);
  while (column < end) {
    Reach(state, row, column, wanted[column], true, out);
    Put(state, row, column, wanted[column], out);
    ++column;
    for (;;) {
      column = PutRun(state, row, column, end, out);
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
        // Two ASCII cells the current rendition writes are never more than a
        // move to the right, which takes three bytes at least.
        const bool short_and_plain =
            next - column <= 2 && wanted[column].glyph < 0x80 && wanted[next - 1].glyph < 0x80 &&
            Writes(state.style, wanted[column]) && Writes(state.style, wanted[next - 1]);
        if (!short_and_plain) {
          const std::size_t rewrite = RewriteCost(state, row, column, next);
          const std::size_t skip =
              moves_.Cost(state.cursor, row, next, state.region) +
              StyleCost(state, StyleFor(state.style, wanted[next], row, next + 1));
          if (rewrite > skip) {
            column = next;
            break;
          }
        }
      }
      for (; column <= next; ++column) {
        Put(state, row, column, wanted[column], out);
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
    const TerminalStyle wanted_style = StyleFor(style, wanted[column], row, column + 1);
    if (!known || !(wanted_style == style)) {
      cost += StyleCost(known, style, wanted_style);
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
  const TerminalStyle current = state.style_known ? state.style : TerminalStyle{};
  const TerminalStyle style = StyleFor(current, look, row, column + 1);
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
    restored_style = StyleFor(saved.style, look, row, column + 1);
    restore = controls_.restore_place.size() +
              moves_.Cost(CursorState{saved.row, saved.column, false}, row, column, state.region) +
              StyleCost(true, saved.style, restored_style);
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
  // Saving here pays when reaching the place again would cost more than a
  // restore and the save together. Reached directly, that is what it cost;
  // reached from the saved place, the move and rendition after the restore,
  // or, when the last paint went from there to here as well (a place that
  // comes back, such as the digits of a counter), more than the save.
  bool worth = false;
  if (restored) {
    const bool again = saved.reached_in == paint_ - 1 && saved.reached_row == row &&
                       saved.reached_column == column;
    const std::size_t after = restore - controls_.restore_place.size();
    worth = after > controls_.save_place.size() + controls_.restore_place.size() ||
            (again && after > controls_.save_place.size());
    state.saved.reached_in = paint_;
    state.saved.reached_row = row;
    state.saved.reached_column = column;
  } else {
    worth = direct > controls_.save_place.size() + controls_.restore_place.size() &&
            (!saved.valid || (saved.saved_in != paint_ && saved.restored_in < paint_ - 1));
  }
  if (!controls_.save_place.empty() && !controls_.restore_place.empty() && worth &&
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
                          std::string& out) const {
  if (!state.style_known || !Writes(state.style, look)) {
    SetStyle(state,
             StyleFor(state.style_known ? state.style : TerminalStyle{}, look, row, column + 1),
             out);
  }
  AppendGlyph(look.glyph, out);
  state.shown[At(row, column)] = look;
  Touch(state, row);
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
std::optional<RowScroll> TerminalPainter::FindScroll(const State&) const {
  if (ways_ == ScrollWays::kNone || viewport_.rows > terminal_rows_) {
    return std::nullopt;
  }
  // Where the terminal erases in the current background, a row a scroll
  // brings in needs its text alone; elsewhere every cell.
  std::span<const int> refill;
  if (controls_.erases_in_background && terminal_columns_ == platform::kColumns) {
    refill_cells_.assign(text_cells_.begin(), text_cells_.end());
    refill = refill_cells_;
  }
  return FindRowScroll(shown_keys_, wanted_keys_, changed_cells_, kColumns, ways_, refill,
                       reuse_ ? ShiftSearch::kPassOverHopeless : ShiftSearch::kEveryShift,
                       scroll_scratch_);
}

// Moves the band's rows on the terminal, and makes `state` what the painter
// then knows of it: `from` with the band's rows moved; false, with nothing
// sent, when the terminal cannot move them that way.
// The rows it empties take the background of the cells they are to show
// where the terminal erases with the current one (so they need their text
// only), else the terminal's own, in the default background.
bool TerminalPainter::Scroll(const State& from,
                             State& state,
                             const ScrollStep& step,
                             std::string& out) const {
  const RowScroll& scroll = step.scroll;
  const bool up = scroll.lines > 0;
  const int lines = std::abs(scroll.lines);
  const std::string& bytes = ScrollLines(up, lines, step.by_line);
  if (bytes.empty()) {
    return false;
  }
  const int first_emptied = up ? scroll.bottom + 1 - lines : scroll.top;
  int background = -1;
  if (controls_.erases_in_background && terminal_columns_ == platform::kColumns) {
    background = MostBlankBackground(wanted_.data() + At(first_emptied, 0),
                                     static_cast<std::size_t>(lines) * kColumns);
  }
  const Look blank = BlankOf(background);
  CopyMoved(from, state, scroll, blank);
  SetRegion(state, scroll.top, scroll.bottom, out);
  SetStyle(state,
           StyleFor(state.style_known ? state.style : TerminalStyle{}, blank, first_emptied, 0),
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
  return true;
}

// Lines moved one at a time at the band's edge, or all at once; worked out
// once for each count.
const std::string& TerminalPainter::ScrollLines(bool up, int lines, bool by_line) const {
  const bool kept = lines >= 0 && lines <= platform::kRows;
  std::string& bytes =
      kept ? scroll_bytes_[up][by_line][static_cast<std::size_t>(lines)] : scroll_beyond_[by_line];
  if (kept && scroll_known_[up][by_line][static_cast<std::size_t>(lines)]) {
    return bytes;
  }
  bytes.clear();
  if (by_line) {
    const std::string& one = up ? controls_.scroll_line_forward : controls_.scroll_line_reverse;
    for (int i = 0; i < lines && !one.empty(); ++i) {
      bytes += one;
    }
  } else if (const auto& many =
                 up ? controls_.scroll_lines_forward : controls_.scroll_lines_reverse;
             many) {
    bytes = many(lines);
  }
  if (kept) {
    scroll_known_[up][by_line][static_cast<std::size_t>(lines)] = true;
  }
  return bytes;
}

// `from` with the band's rows moved, copied into `to` row by row (a copy and
// a move in one pass over the rows). The rows that move keep their numbers,
// keys and differences; the ones emptied are new.
void TerminalPainter::CopyMoved(const State& from,
                                State& to,
                                const RowScroll& scroll,
                                const Look& emptied) const {
  CopyFacts(from, to);
  to.shown.resize(from.shown.size());
  to.rows.resize(from.rows.size());
  const auto copy = [&](int to_row, int from_row, int count) {
    CopyRows(from.shown.data() + At(from_row, 0), to.shown.data() + At(to_row, 0), count);
    std::copy_n(from.rows.begin() + from_row, count, to.rows.begin() + to_row);
  };
  const int lines = std::abs(scroll.lines);
  const int kept = scroll.bottom - scroll.top + 1 - lines;
  copy(0, 0, scroll.top);
  if (scroll.lines > 0) {
    copy(scroll.top, scroll.top + lines, kept);
  } else {
    copy(scroll.top + lines, scroll.top, kept);
  }
  copy(scroll.bottom + 1, scroll.bottom + 1, viewport_.rows - scroll.bottom - 1);
  const int first_emptied = scroll.lines > 0 ? scroll.bottom + 1 - lines : scroll.top;
  for (int row = first_emptied; row < first_emptied + lines; ++row) {
    Look* target = to.shown.data() + At(row, 0);
    std::fill(target, target + kColumns, emptied);
    to.rows[static_cast<std::size_t>(row)] = from.rows[static_cast<std::size_t>(row)];
    Touch(to, row);
  }
}

void TerminalPainter::AppendCellText(platform::Cell cell, std::string& out) {
  const Look look = LookOf(cell);
  SetStyle(state_, StyleFor(state_.style_known ? state_.style : TerminalStyle{}, look, -1, 0), out);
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
