#include "hosts/terminal/terminal_painter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace foliant::terminal {

TerminalPainter::TerminalPainter(TerminalControls controls, PaintWork work)
    : sequences_(std::move(controls)),
      looks_(sequences_.controls().depth),
      analysis_(looks_, sequences_, work),
      writer_(sequences_, looks_),
      candidates_(sequences_) {
  SetLayout(platform::kRows, platform::kColumns, Viewport{});
}

void TerminalPainter::SetSize(int terminal_rows, int terminal_columns) {
  terminal_rows_ = terminal_rows;
  terminal_columns_ = terminal_columns;
  sequences_.SetLayout(terminal_columns, viewport_.top, viewport_.left);
  writer_.SetLayout(terminal_rows, terminal_columns, viewport_.top, viewport_.left, viewport_.rows);
  candidates_.SetLayout(window_, viewport_.rows <= terminal_rows);
}

void TerminalPainter::SetLayout(int terminal_rows, int terminal_columns, Viewport viewport) {
  viewport_ = viewport;
  const int top = std::max(viewport.window_first - viewport.first_row, 0);
  const int bottom = std::min(viewport.window_last - viewport.first_row, viewport.rows - 1);
  window_ = sequences_.ways() != ScrollWays::kNone && top < bottom ? ScrollRegion{top, bottom}
                                                                   : ScrollRegion{};
  SetSize(terminal_rows, terminal_columns);
  analysis_.SetLayout(viewport.first_row, viewport.rows);
  // The room each paint works in, taken once.
  // A state's rows, three states' and a band's more at most at once.
  trial_ = TerminalState{};
  best_ = TerminalState{};
  state_ = TerminalState{};
  rows_.Reset(static_cast<std::size_t>(4 * viewport.rows + 2));
  state_.Attach(rows_, viewport.rows);
  for (int row = 0; row < viewport.rows; ++row) {
    writer_.versions().Touch(state_, row);
  }
  for (TerminalState* state : {&trial_, &best_}) {
    state->Attach(rows_, viewport.rows);
    CopyState(state_, *state);
  }
  Invalidate();
}

void TerminalPainter::SetTerminalSize(int terminal_rows, int terminal_columns) {
  // No grid is shown: what is written starts in the top left corner.
  viewport_.top = 0;
  viewport_.left = 0;
  SetSize(terminal_rows, terminal_columns);
  Invalidate();
}

void TerminalPainter::Invalidate() {
  cleared_ = false;
  ForgetCursor();
}

void TerminalPainter::ForgetCursor() {
  state_.ForgetSettings();
}

std::string TerminalPainter::RestoreBytes() const {
  // Output cut short inside the line-drawing set leaves it first.
  std::string bytes = sequences_.glyphs().RestoreBytes() + controls().reset_style;
  if (controls().scroll_region) {
    bytes += controls().scroll_region(0, std::max(terminal_rows_ - 1, 0));
  }
  return bytes;
}

void TerminalPainter::GiveBack(std::string& out) {
  out += RestoreBytes();
  ForgetCursor();
  state_.style_known = true;
  state_.style = TerminalStyle{};
  if (controls().scroll_region) {
    state_.region = writer_.WholeScreen();
  }
}

void TerminalPainter::Paint(std::span<const platform::Cell, platform::kCellCount> cells,
                            platform::CursorPosition cursor,
                            std::string& out) {
  Paint(cells, cursor, platform::ScreenChanges{}, out);
}

void TerminalPainter::Paint(std::span<const platform::Cell, platform::kCellCount> cells,
                            platform::CursorPosition cursor,
                            const platform::ScreenChanges& since_last,
                            std::string& out) {
  ++paint_;
  analysis_.Build(cells, since_last, cleared_ && last_frame_shown_);
  const Frame frame = analysis_.FrameFor(cursor, paint_);
  const ScrollRegion region = window_.known() ? window_ : writer_.WholeScreen();
  // Just cleared, nothing is worth scrolling or blanking.
  const bool just_cleared = !cleared_;
  if (!cleared_) {
    const bool fills = writer_.ErasesInBackground() && terminal_rows_ == viewport_.rows;
    writer_.Clear(state_, frame, region, fills ? analysis_.MostBlankBackground(0, frame.rows) : -1,
                  out);
    cleared_ = true;
  }
  if (!state_.region.known()) {
    writer_.SetRegion(state_, region.top, region.bottom, out);
  }
  const FrameChanges changes = analysis_.Compare(state_, writer_, frame, window_);
  if (changes.rows == 0) {
    writer_.PlaceCursor(state_, frame, out);
    last_frame_shown_ = ShowsFrame(frame);
    return;
  }
  const std::span<Candidate> candidates =
      candidates_.List(analysis_, state_, changes, just_cleared, writer_.ErasesInBackground());
  // Each candidate is painted only as long as it can still beat the
  // shortest paint so far; one whose lower bound or estimate is no better
  // is not tried (the estimate counts moves and erases too, and is seldom
  // over). The first is painted whole, with no bounds to weigh.
  best_out_.clear();
  bool painted = false;
  for (Candidate& candidate : candidates) {
    const std::size_t budget = painted ? best_out_.size() : SIZE_MAX;
    if (candidate.lower_bound >= budget) {
      continue;
    }
    if (painted) {
      candidates_.Bound(candidate, analysis_, state_);
      if (candidate.suffix_bounds[0] >= budget || candidate.estimate >= budget) {
        continue;
      }
    }
    trial_out_.clear();
    if (TryCandidate(candidate, frame, budget, trial_, trial_out_) && trial_out_.size() < budget) {
      std::swap(best_, trial_);
      std::swap(best_out_, trial_out_);
      painted = true;
    }
  }
  std::swap(state_, best_);
  out += best_out_;
  analysis_.Painted(best_, state_);
  last_frame_shown_ = ShowsFrame(frame);
}

// The rows a scroll empties take the background of the cells they are to
// show where the terminal erases with the current one (so they need their
// text only), else the terminal's own.
int TerminalPainter::EmptiedBackground(const ScrollStep& step) const {
  if (!writer_.ErasesInBackground()) {
    return -1;
  }
  const RowScroll& scroll = step.scroll;
  const int lines = std::abs(scroll.lines);
  return analysis_.MostBlankBackground(scroll.lines > 0 ? scroll.bottom + 1 - lines : scroll.top,
                                       lines);
}

// A paint shows every cell as the frame has it, but the bottom right cell of
// a terminal that scrolls when it is written.
bool TerminalPainter::ShowsFrame(const Frame& frame) const {
  const int last = frame.rows - 1;
  return writer_.ChangeEnd(last) == platform::kColumns ||
         state_.Row(last)[platform::kColumns - 1] == frame.Row(last)[platform::kColumns - 1];
}

// The whole paint of a candidate into `trial`, which starts as the
// terminal's state (moved by the scroll when there is one); false when the
// terminal cannot scroll that way, or when the paint can no longer come in
// under `budget` bytes.
bool TerminalPainter::TryCandidate(const Candidate& candidate,
                                   const Frame& frame,
                                   std::size_t budget,
                                   TerminalState& trial,
                                   std::string& out) {
  if (!candidate.step) {
    CopyState(state_, trial);
  } else if (!writer_.Scroll(state_, trial, *candidate.step, frame,
                             EmptiedBackground(*candidate.step), out)) {
    return false;
  }
  // A row that the shown row moved there (or left in place) shows as it
  // should, as the analysis found, and needs no look.
  const RowScroll scroll = candidate.step ? candidate.step->scroll : RowScroll{0, -1, 0};
  for (int row = 0; row < frame.rows; ++row) {
    const bool in_band = row >= scroll.top && row <= scroll.bottom;
    const int source = in_band ? row + scroll.lines : row;
    const bool moved_in = !in_band || (source >= scroll.top && source <= scroll.bottom);
    if (!moved_in || analysis_.facts(row).same_as_shown != source) {
      writer_.PaintRow(trial, frame, row, out);
    }
    if (budget != SIZE_MAX &&
        out.size() + candidate.suffix_bounds[static_cast<std::size_t>(row) + 1] >= budget) {
      return false;
    }
  }
  writer_.PlaceCursor(trial, frame, out);
  return true;
}

}  // namespace foliant::terminal
