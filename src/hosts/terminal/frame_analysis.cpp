#include "hosts/terminal/frame_analysis.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace foliant::terminal {

namespace {

constexpr int kColumns = platform::kColumns;

std::size_t At(int row, int column) {
  return static_cast<std::size_t>(row * kColumns + column);
}

// A row's key for finding rows that moved: equal rows have equal keys. Two
// different rows that share one only cost bytes, never a wrong screen, since
// the cells are compared one by one after the scroll.
// Two looks at a time: each step takes in eight bytes and folds the high
// half down, and no step maps two keys to one, so rows that differ in a
// single pair of looks never share a key.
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

}  // namespace

FrameAnalysis::FrameAnalysis(const LookTable& looks,
                             const ControlSequences& sequences,
                             PaintWork work)
    : looks_(looks), sequences_(sequences), reuse_(work == PaintWork::kReuse) {}

// The room each frame is worked out in, taken once: a frame's rows and
// the last frame's at most.
void FrameAnalysis::SetLayout(int first_row, int rows) {
  first_row_ = first_row;
  rows_ = rows;
  pool_.Reset(static_cast<std::size_t>(2 * rows + 1));
  for (auto* list : {&rows_kept_, &previous_rows_kept_}) {
    list->assign(static_cast<std::size_t>(rows), 0);
  }
  for (auto* buffer : {&facts_, &previous_facts_}) {
    buffer->resize(static_cast<std::size_t>(rows));
  }
  previous_known_ = false;
}

// A row whose cells are those of the last frame's same row, or of the row
// above or below it there (a line scroll), is that row, its looks and facts;
// the others are looked up cell by cell.
void FrameAnalysis::Build(std::span<const platform::Cell, platform::kCellCount> cells,
                          const platform::ScreenChanges& changes,
                          bool last_frame_shown) {
  const int rows = rows_;
  std::swap(rows_kept_, previous_rows_kept_);
  std::swap(facts_, previous_facts_);
  const bool reuse = reuse_ && previous_known_;
  last_frame_shown_ = reuse && last_frame_shown;
  int moved_up = 0;
  int moved_down = 0;
  // The shift of the row before (when it is one of the last frame's) first:
  // a row that two shifts give (a blank one) has the same looks from either.
  int shift = 0;
  for (int row = 0; row < rows; ++row) {
    const platform::Cell* source = cells.data() + At(first_row_ + row, 0);
    const auto was = [&](int candidate) {
      return SameBytes<sizeof(platform::Cell) * kColumns>(
          source, pool_.At(previous_rows_kept_[static_cast<std::size_t>(candidate)]).cells.data());
    };
    // A row the changes leave alone has the cells of the row they say it
    // came from, which need no compare.
    const int grid_row = first_row_ + row;
    const int told = changes.Written(grid_row) ? -1 : changes.SourceOf(grid_row) - first_row_;
    int from = -1;
    if (reuse && told >= 0 && told < rows) {
      assert(was(told));
      from = told;
    } else if (reuse) {
      from = shift != 0 && row + shift >= 0 && row + shift < rows && was(row + shift) ? row + shift
             : was(row)                                                               ? row
             : row + 1 < rows && was(row + 1)                                         ? row + 1
             : row > 0 && was(row - 1)                                                ? row - 1
                                                                                      : -1;
    }
    uint16_t& kept = rows_kept_[static_cast<std::size_t>(row)];
    RowFacts& facts = facts_[static_cast<std::size_t>(row)];
    if (from >= 0) {
      kept = previous_rows_kept_[static_cast<std::size_t>(from)];
      pool_.Hold(kept);
      facts = previous_facts_[static_cast<std::size_t>(from)];
      shift = from - row;
    } else {
      kept = pool_.Take();
      FrameRow& made = pool_.At(kept);
      std::copy_n(source, kColumns, made.cells.begin());
      facts = RowFacts{};
      facts.looks = looks_.LookRow(source, made.looks.data());
      shift = 0;
    }
    facts.last_frame_row = from;
    moved_up += from >= 0 && from == row + 1 ? 1 : 0;
    moved_down += from >= 0 && from == row - 1 ? 1 : 0;
  }
  if (previous_known_) {
    for (const uint16_t kept : previous_rows_kept_) {
      pool_.Release(kept);
    }
  }
  likely_lines_ = moved_up > moved_down ? 1 : moved_down > moved_up ? -1 : 0;
  previous_known_ = true;
  FindTextStyle();
}

Frame FrameAnalysis::FrameFor(platform::CursorPosition cursor, int paint) const {
  Frame frame;
  for (int row = 0; row < rows_; ++row) {
    frame.looks[static_cast<std::size_t>(row)] = Row(row);
  }
  frame.rows = rows_;
  frame.text_style = text_style_;
  frame.cursor_row = cursor.row - first_row_;
  frame.cursor_column = cursor.column;
  frame.paint = paint;
  return frame;
}

// The look most text cells have (of two as frequent, the one interned
// first); the default when there is no text.
void FrameAnalysis::FindTextStyle() {
  if (!reuse_) {
    style_counts_.assign(looks_.size(), 0);
    for (int row = 0; row < rows_; ++row) {
      const Look* wanted = Row(row);
      for (int column = 0; column < kColumns; ++column) {
        if (!IsBlank(wanted[column])) {
          ++style_counts_[wanted[column].style];
        }
      }
    }
    const auto most = std::max_element(style_counts_.begin(), style_counts_.end());
    text_style_ = *most > 0 ? looks_.Style(static_cast<uint32_t>(most - style_counts_.begin()))
                            : TerminalStyle{};
    return;
  }
  style_counts_.resize(looks_.size(), 0);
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
  for (int row = 0; row < rows_; ++row) {
    const RowLooks& looks = facts_[static_cast<std::size_t>(row)].looks;
    if (looks.looks >= 0) {
      for (int i = 0; i < looks.looks; ++i) {
        add(looks.tally[static_cast<std::size_t>(i)].look,
            looks.tally[static_cast<std::size_t>(i)].count);
      }
      continue;
    }
    const Look* wanted = Row(row);
    for (int column = 0; column < kColumns; ++column) {
      if (!IsBlank(wanted[column])) {
        add(static_cast<uint16_t>(wanted[column].style), 1);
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
  text_style_ = best > 0 ? looks_.Style(most) : TerminalStyle{};
}

// How a shown row differs from the row to show there.
RowChange FrameAnalysis::ChangeOf(const Look* shown, const Look* wanted) const {
  RowChange change;
  WriteLowerBound work;
  for (int column = 0; column < kColumns; ++column) {
    if (!(shown[column] == wanted[column])) {
      ++change.cells;
      if (!IsBlank(wanted[column])) {
        ++change.texts;
        work.Write(column, sequences_.GlyphBytes(wanted[column].glyph));
      }
    }
  }
  change.bytes = work.bytes();
  return change;
}

// How shown rows `upper` and `upper` + 1 differ, the one written over the
// other (`below_over`: the lower one over the upper one), kept with the
// upper row for as long as neither changes.
const RowChange& FrameAnalysis::PairChange(TerminalState& shown, int upper, bool below_over) const {
  ShownRow& facts = shown.KeptRecord(upper);
  const std::array<uint64_t, 2> versions{facts.version, shown.Record(upper + 1).version};
  const std::size_t way = below_over ? 0 : 1;
  // (Compared a number at a time: a viewer built for size compares arrays
  // through the C library's memcmp.)
  if (facts.pair_versions[way][0] != versions[0] || facts.pair_versions[way][1] != versions[1]) {
    const Look* top = shown.Row(upper);
    const Look* bottom = shown.Row(upper + 1);
    facts.pair[way] = below_over ? ChangeOf(top, bottom) : ChangeOf(bottom, top);
    facts.pair_versions[way] = versions;
  }
  return facts.pair[way];
}

// A row that looks as the shown row above or below it (a line scroll)
// differs from the one shown in its place as those two rows differ, worked
// out once for the pair. Where the terminal shows the last frame, a row that
// has the cells of a row of it shows there already, which needs no look.
FrameChanges FrameAnalysis::Compare(TerminalState& shown,
                                    const RowWriter& writer,
                                    const Frame& frame,
                                    const ScrollRegion& window) {
  FrameChanges changes;
  for (int row = 0; row < rows_; ++row) {
    RowFacts& facts = facts_[static_cast<std::size_t>(row)];
    const Look* shown_row = shown.Row(row);
    const Look* wanted = Row(row);
    const int shows_at = last_frame_shown_ ? facts.last_frame_row : -1;
    RowChange change;
    facts.same_as_shown = -1;
    if ((shows_at >= 0 && shows_at == row) ||
        (reuse_ && shows_at < 0 && SameRow(shown_row, wanted))) {
      facts.same_as_shown = row;
    } else if (shows_at >= 0 && shows_at == row + 1) {
      const RowChange& pair = PairChange(shown, row, true);
      facts.same_as_shown = pair.cells == 0 ? row : row + 1;
      change = pair;
    } else if (shows_at >= 0 && shows_at == row - 1) {
      const RowChange& pair = PairChange(shown, row - 1, false);
      if (pair.cells == 0) {
        facts.same_as_shown = row;
      } else if (row + 1 < rows_ && SameShownRows(shown, row - 1, row + 1)) {
        change = PairChange(shown, row, true);
        facts.same_as_shown = row + 1;
      } else {
        change = pair;
        facts.same_as_shown = row - 1;
      }
    } else if (reuse_ && shows_at < 0 && row + 1 < rows_ && SameRow(wanted, shown.Row(row + 1))) {
      change = PairChange(shown, row, true);
      facts.same_as_shown = row + 1;
    } else if (reuse_ && shows_at < 0 && row > 0 && SameRow(wanted, shown.Row(row - 1))) {
      change = PairChange(shown, row - 1, false);
      facts.same_as_shown = row - 1;
    } else {
      change = ChangeOf(shown_row, wanted);
    }
    facts.change = change;
    // A change in the columns a paint changes, which are all of them but on
    // a terminal that scrolls when its last cell is written.
    if (change.cells > 0 &&
        (writer.ChangeEnd(row) == kColumns || writer.NextChange(shown, frame, row, 0) < kColumns)) {
      ++changes.rows;
      changes.window_rows += window.known() && row >= window.top && row <= window.bottom ? 1 : 0;
    }
  }
  return changes;
}

// Whether two shown rows look the same; their keys, where both are known,
// tell most that do not.
bool FrameAnalysis::SameShownRows(const TerminalState& shown, int a, int b) {
  const ShownRow& first = shown.Record(a);
  const ShownRow& second = shown.Record(b);
  if (first.key_known && second.key_known && first.key != second.key) {
    return false;
  }
  return SameRow(shown.Row(a), shown.Row(b));
}

// A row that looks as a shown row has that row's key; rows keep the keys
// once worked out, unless everything is worked out anew.
void FrameAnalysis::FindKeys(TerminalState& shown) {
  for (int row = 0; row < rows_; ++row) {
    ShownRow& shown_row = shown.KeptRecord(row);
    if (!reuse_ || !shown_row.key_known) {
      shown_row.key = RowKey(shown.Row(row));
      shown_row.key_known = true;
    }
  }
  for (int row = 0; row < rows_; ++row) {
    RowFacts& facts = facts_[static_cast<std::size_t>(row)];
    if (reuse_ && facts.same_as_shown >= 0) {
      facts.key = shown.Record(facts.same_as_shown).key;
    } else if (!reuse_ || !facts.key_known) {
      facts.key = RowKey(Row(row));
    }
    facts.key_known = true;
  }
}

std::optional<RowScroll> FrameAnalysis::FindScroll(const TerminalState& shown,
                                                   ScrollWays ways,
                                                   bool refill_text_only) {
  if (ways == ScrollWays::kNone) {
    return std::nullopt;
  }
  std::vector<ScrollSearchRow>& search = scroll_scratch_.rows;
  search.resize(static_cast<std::size_t>(rows_));
  for (int row = 0; row < rows_; ++row) {
    const RowFacts& facts = facts_[static_cast<std::size_t>(row)];
    search[static_cast<std::size_t>(row)] =
        ScrollSearchRow{shown.Record(row).key, facts.key, facts.change.cells,
                        refill_text_only ? static_cast<int>(facts.looks.text_cells) : kColumns};
  }
  const ShiftSearch way = !reuse_             ? ShiftSearch::kEveryShift
                          : likely_lines_ < 0 ? ShiftSearch::kDownFirst
                                              : ShiftSearch::kPassOverHopeless;
  return FindRowScroll(search, ways, way, scroll_scratch_);
}

// Counted a row at a time where a row's blanks share one look, as they
// mostly do; cell by cell where they do not (each row on its own: the rows
// are kept apart, in the frames' pool).
int FrameAnalysis::MostBlankBackground(int first_row, int rows) const {
  BackgroundTally backgrounds;
  for (int row = first_row; row < first_row + rows; ++row) {
    const RowLooks& looks = facts(row).looks;
    if (looks.blank_look == RowLooks::kMixedBlanks) {
      looks_.CountBlankBackgrounds(Row(row), kColumns, backgrounds);
    } else if (looks.blank_look >= 0) {
      backgrounds.Add(looks_.Style(static_cast<uint32_t>(looks.blank_look)).background,
                      kColumns - static_cast<int>(looks.text_cells));
    }
  }
  return backgrounds.Most(-1);
}

void FrameAnalysis::Painted(const TerminalState& before, TerminalState& shown) const {
  for (int row = 0; reuse_ && row < rows_; ++row) {
    ShownRow& shown_row = shown.KeptRecord(row);
    const RowFacts& facts = facts_[static_cast<std::size_t>(row)];
    const bool takes_key = !shown_row.key_known && facts.key_known;
    const bool new_here = facts.same_as_shown < 0 && facts.change.cells > 0;
    if ((!takes_key && !new_here) || !SameRow(shown.Row(row), Row(row))) {
      continue;
    }
    if (takes_key) {
      shown_row.key = facts.key;
      shown_row.key_known = true;
    }
    if (!new_here) {
      continue;
    }
    // The row moved away from here, now a neighbour, differs from this one
    // as it differed from the row to show here.
    const uint64_t was_here = before.Record(row).version;
    if (row > 0 && shown.Record(row - 1).version == was_here) {
      ShownRow& above = shown.KeptRecord(row - 1);
      above.pair[0] = facts.change;
      above.pair_versions[0] = {above.version, shown_row.version};
    }
    if (row + 1 < rows_ && shown.Record(row + 1).version == was_here) {
      shown_row.pair[1] = facts.change;
      shown_row.pair_versions[1] = {shown_row.version, shown.Record(row + 1).version};
    }
  }
}

}  // namespace foliant::terminal
