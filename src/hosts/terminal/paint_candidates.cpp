#include "hosts/terminal/paint_candidates.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace foliant::terminal {

namespace {

constexpr int kColumns = platform::kColumns;

}  // namespace

PaintCandidates::PaintCandidates(ControlSequences& sequences) : sequences_(sequences) {}

void PaintCandidates::SetLayout(const ScrollRegion& window, bool fits) {
  window_ = window;
  fits_ = fits;
  step_choices_ = {};
}

std::span<Candidate> PaintCandidates::List(FrameAnalysis& analysis,
                                           TerminalState& state,
                                           const FrameChanges& changes,
                                           bool just_cleared,
                                           bool refill_text_only) {
  std::array<ScrollStep, 3> steps;
  std::size_t step_count = 0;
  if (changes.rows >= 2) {
    analysis.FindKeys(state);
  }
  if (changes.rows >= 2 && !just_cleared && fits_) {
    const std::optional<RowScroll> scroll =
        analysis.FindScroll(state, sequences_.ways(), refill_text_only);
    if (scroll && MostlyMoved(analysis, state, *scroll)) {
      steps[step_count++] = StepFor(analysis, state, *scroll);
      // The same shift of the window alone keeps its rows the scroll region.
      const RowScroll window{window_.top, window_.bottom, scroll->lines};
      if (window_.known() && !(ScrollRegion{scroll->top, scroll->bottom} == window_) &&
          std::abs(scroll->lines) <= window_.bottom - window_.top &&
          MostlyMoved(analysis, state, window)) {
        steps[step_count++] = StepFor(analysis, state, window);
      }
    }
  }
  // A new page: the window blanked at once, then only its text.
  const ScrollWays ways = sequences_.ways();
  if (!just_cleared && window_.known() && ways != ScrollWays::kDown && ways != ScrollWays::kNone &&
      changes.window_rows * 2 > window_.bottom - window_.top + 1) {
    steps[step_count++] = StepFor(
        analysis, state, RowScroll{window_.top, window_.bottom, window_.bottom - window_.top + 1});
  }
  const std::size_t count = step_count + 1;
  for (std::size_t i = 0; i < count; ++i) {
    Candidate& candidate = candidates_[i];
    candidate.step = i == 0 ? std::nullopt : std::optional<ScrollStep>(steps[i - 1]);
    candidate.estimate = 0;
    FindLowerBound(candidate, analysis, state);
  }
  // In order, the first of equals first (an insertion sort, which keeps them
  // in place and needs no memory).
  for (std::size_t i = 1; i < count; ++i) {
    for (std::size_t j = i; j > 0 && candidates_[j].order < candidates_[j - 1].order; --j) {
      std::swap(candidates_[j], candidates_[j - 1]);
    }
  }
  return std::span<Candidate>(candidates_.data(), count);
}

// Whether a quarter of a band's rows at least are rows that moved there (a
// page whose blank rows happen to meet is the blank window's business).
bool PaintCandidates::MostlyMoved(const FrameAnalysis& analysis,
                                  const TerminalState& state,
                                  const RowScroll& scroll) const {
  int moved = 0;
  for (int row = scroll.top; row <= scroll.bottom; ++row) {
    const int source = row + scroll.lines;
    const RowFacts& facts = analysis.facts(row);
    moved += source >= scroll.top && source <= scroll.bottom && facts.change.cells > 0 &&
                     facts.key == state.Record(source).key
                 ? 1
                 : 0;
  }
  return moved * 4 >= scroll.bottom - scroll.top + 1;
}

// A scroll by a line at the band's edge for each line, or all at once
// wherever the cursor is: whichever, with the moves to where the first
// emptied row's text starts, is shorter.
ScrollStep PaintCandidates::StepFor(const FrameAnalysis& analysis,
                                    const TerminalState& state,
                                    const RowScroll& scroll) {
  const bool up = scroll.lines > 0;
  const int lines = std::abs(scroll.lines);
  const int first_emptied = up ? scroll.bottom + 1 - lines : scroll.top;
  const Look* emptied = analysis.Row(first_emptied);
  int column = 0;
  while (column + 1 < kColumns && IsBlank(emptied[column])) {
    ++column;
  }
  const std::string& at_once = sequences_.ScrollLines(up, lines, false);
  const std::string& by_line = sequences_.ScrollLines(up, lines, true);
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
      sequences_.MoveCost(cursor, edge, column, band) + by_line.size() +
      sequences_.MoveCost(CursorState{edge, column, false}, first_emptied, column, band);
  const std::size_t cost_at_once =
      at_once.size() + sequences_.MoveCost(cursor, first_emptied, column, band);
  StepChoice& choice = step_choices_[next_step_choice_];
  next_step_choice_ = (next_step_choice_ + 1) % step_choices_.size();
  choice = StepChoice{true, scroll, column, cursor, cost_by_line < cost_at_once};
  return ScrollStep{scroll, choice.by_line};
}

std::size_t PaintCandidates::ScrollBytes(const std::optional<ScrollStep>& step) {
  if (!step) {
    return 0;
  }
  return sequences_.ScrollLines(step->scroll.lines > 0, std::abs(step->scroll.lines), step->by_line)
      .size();
}

void PaintCandidates::FindLowerBound(Candidate& candidate,
                                     const FrameAnalysis& analysis,
                                     const TerminalState& state) {
  const RowScroll scroll = candidate.step ? candidate.step->scroll : RowScroll{0, -1, 0};
  std::size_t least = ScrollBytes(candidate.step);
  std::size_t unmatched = 0;
  for (int row = 0; row < analysis.rows(); ++row) {
    const RowFacts& facts = analysis.facts(row);
    const bool in_band = row >= scroll.top && row <= scroll.bottom;
    const int source = in_band ? row + scroll.lines : row;
    if (!in_band) {
      least += facts.change.bytes;
    } else if (source < scroll.top || source > scroll.bottom) {
      least += facts.looks.text_cells;
    } else if (facts.key != state.Record(source).key) {
      unmatched += facts.looks.text_cells;
    }
  }
  candidate.lower_bound = least;
  candidate.order = least + unmatched;
}

// The least bytes a paint can send after a scroll (or none): the scroll's
// own, and a byte for each cell that then shows wrong and is no blank
// (blanks may go in one erase); the estimate adds a move to each row with
// work and its blanks, a byte each or an erase.
void PaintCandidates::Bound(Candidate& candidate,
                            const FrameAnalysis& analysis,
                            const TerminalState& state) {
  const RowScroll scroll = candidate.step ? candidate.step->scroll : RowScroll{0, -1, 0};
  const std::size_t scroll_bytes = ScrollBytes(candidate.step);
  std::vector<std::size_t>& rest = candidate.suffix_bounds;
  rest.assign(static_cast<std::size_t>(analysis.rows()) + 1, 0);
  std::size_t estimate = scroll_bytes;
  for (int row = analysis.rows() - 1; row >= 0; --row) {
    const auto at = static_cast<std::size_t>(row);
    const RowFacts& facts = analysis.facts(row);
    const bool in_band = row >= scroll.top && row <= scroll.bottom;
    const int source = in_band ? row + scroll.lines : row;
    std::size_t least = 0;
    std::size_t blanks = 0;  // blanks to write or erase
    const Look* wanted = analysis.Row(row);
    if (!in_band) {
      least = facts.change.bytes;
      blanks = static_cast<std::size_t>(facts.change.cells) - facts.change.texts;
    } else if (source < scroll.top || source > scroll.bottom) {
      WriteLowerBound text;  // a row the scroll empties: all its text
      for (int column = 0; column < kColumns; ++column) {
        if (!IsBlank(wanted[column])) {
          text.Write(column, sequences_.GlyphBytes(wanted[column].glyph));
        }
      }
      least = text.bytes();
    } else if (facts.key != state.Record(source).key) {
      const Look* shown = state.Row(source);
      WriteLowerBound work;
      for (int column = 0; column < kColumns; ++column) {
        if (!(shown[column] == wanted[column])) {
          if (IsBlank(wanted[column])) {
            ++blanks;
          } else {
            work.Write(column, sequences_.GlyphBytes(wanted[column].glyph));
          }
        }
      }
      least = work.bytes();
    }
    rest[at] = rest[at + 1] + least;
    estimate += least + (least + blanks > 0 ? 2 : 0) + std::min<std::size_t>(blanks, 3);
  }
  rest[0] += scroll_bytes;
  candidate.estimate = estimate;
}

}  // namespace foliant::terminal
