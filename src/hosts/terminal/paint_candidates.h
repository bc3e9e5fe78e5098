// The ways a painter weighs to bring the terminal to a frame: painting the
// rows as they are, or letting the terminal scroll a band of them first (the
// band that moved, the window alone, or the whole window blanked for a new
// page) and painting what is then still wrong. Each candidate comes with
// lower bounds of what it sends, so that the painter tries the likeliest
// first and gives up on the others as soon as they cannot beat it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "hosts/terminal/frame_analysis.h"
#include "hosts/terminal/row_writer.h"
#include "hosts/terminal/terminal_moves.h"
#include "hosts/terminal/terminal_scroll.h"
#include "hosts/terminal/terminal_sequences.h"
#include "hosts/terminal/terminal_state.h"

namespace foliant::terminal {

// One way to paint a frame.
struct Candidate {
  std::optional<ScrollStep> step;  // the band the terminal scrolls first, if any
  // The least it sends: the scroll's bytes, a byte for each text cell of a
  // row the scroll empties, and the text that shows wrong in the rows
  // outside the band; cheap to work out.
  std::size_t lower_bound = 0;
  // As cheap, the order candidates are tried in: the lower bound and the
  // text of the moved rows that do not match where they land.
  std::size_t order = 0;
  // Worked out for the candidates that are tried (Bound): the least bytes
  // the rows from each on send, the scroll's bytes with the first...
  std::vector<std::size_t> suffix_bounds;
  // ...and an estimate of the whole paint: the least, with a guess at its
  // moves and erases, seldom over what it sends.
  std::size_t estimate = 0;
};

class PaintCandidates {
 public:
  explicit PaintCandidates(ControlSequences& sequences);

  // The window's rows on the terminal (none when it does not scroll), and
  // whether the viewport's rows fit the terminal.
  void SetLayout(const ScrollRegion& window, bool fits);

  // The candidates for the frame the analysis has compared with `state`,
  // likeliest first (the first of equals first): the rows as they are; the
  // band that moved, when a quarter of its rows at least moved, and the
  // window alone by the same lines; the window blanked, when more than half
  // its rows change. Nothing is scrolled on a terminal just cleared.
  std::span<Candidate> List(FrameAnalysis& analysis,
                            TerminalState& state,
                            const FrameChanges& changes,
                            bool just_cleared,
                            bool refill_text_only);
  // The candidate's suffix bounds and estimate.
  void Bound(Candidate& candidate, const FrameAnalysis& analysis, const TerminalState& state);

 private:
  bool MostlyMoved(const FrameAnalysis& analysis,
                   const TerminalState& state,
                   const RowScroll& scroll) const;
  ScrollStep StepFor(const FrameAnalysis& analysis,
                     const TerminalState& state,
                     const RowScroll& scroll);
  std::size_t ScrollBytes(const std::optional<ScrollStep>& step);
  void FindLowerBound(Candidate& candidate,
                      const FrameAnalysis& analysis,
                      const TerminalState& state);

  ControlSequences& sequences_;
  ScrollRegion window_;
  bool fits_ = true;
  std::array<Candidate, 4> candidates_;
  // The last ways StepFor chose, for the band, the column the first emptied
  // row's text starts at and the cursor before the region is set; the moves
  // they weigh depend on nothing else but the terminal's width. A reader's
  // line scrolls come back to five or so of them.
  struct StepChoice {
    bool known = false;
    RowScroll scroll;
    int column = 0;
    CursorState cursor;
    bool by_line = false;
  };
  std::array<StepChoice, 8> step_choices_{};
  std::size_t next_step_choice_ = 0;
};

}  // namespace foliant::terminal
