/*
 * Turns requests for moves, styles, repeats, scroll regions and band scrolls into bytes for the
 * terminal, and tells what some of them cost so that a caller can compare before sending. Cost and
 * append calls take the same arguments and must agree on when nothing is sent. Plans, regions and
 * scrolls are worked out on first request and then kept; the first two depend on the layout, so
 * SetLayout drops them. References handed out point into those stores, and a later request may
 * overwrite what they refer to.
 */
#include "hosts/terminal/terminal_sequences.h"

#include <utility>

namespace foliant::terminal {

// The helpers are built from controls_, not from the parameter, which has been moved from by then;
// this relies on controls_ being declared first.
ControlSequences::ControlSequences(TerminalControls controls)
    : controls_(std::move(controls)),
      glyphs_(controls_.utf8, controls_.line_drawing),
      renditions_(controls_),
      moves_(controls_) {
  // A band counts as scrollable only if the region control gives bytes for a sample region;
  // otherwise ways_ stays kNone. For each direction either the one-line or the many-line control
  // is enough.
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
}

void ControlSequences::SetLayout(int columns, int top, int left) {
  moves_.SetColumns(columns);
  moves_.SetOrigin(top, left);
  top_ = top;
  // Kept plans were chosen for the old width and origin, and kept regions have the old top_ added
  // in. The scrolls stay, since they depend only on direction, count and method.
  kept_moves_ = {};
  regions_ = {};
}

// Kept by the move's ends and the region, one move in each of the places
// its key hashes to.
const CursorMoves::Plan& ControlSequences::Move(const CursorState& from,
                                                int row,
                                                int column,
                                                const ScrollRegion& region) {
  const std::array<int16_t, 7> key{static_cast<int16_t>(1 + (from.wrap_pending ? 1 : 0)),
                                   static_cast<int16_t>(from.row),
                                   static_cast<int16_t>(from.column),
                                   static_cast<int16_t>(row),
                                   static_cast<int16_t>(column),
                                   static_cast<int16_t>(region.top),
                                   static_cast<int16_t>(region.bottom)};
  uint32_t hash = 0;
  for (const int16_t part : key) {
    hash = hash * 31 + static_cast<uint16_t>(part);
  }
  KeptMove& kept = kept_moves_[(hash ^ (hash >> 7)) % kept_moves_.size()];
  bool same = true;
  for (std::size_t i = 0; i < key.size(); ++i) {
    same = same && kept.key[i] == key[i];
  }
  if (!same) {
    kept.key = key;
    kept.plan = moves_.Choose(from, row, column, region);
  }
  return kept.plan;
}

void ControlSequences::AppendMove(const CursorState& from,
                                  int row,
                                  int column,
                                  const ScrollRegion& region,
                                  std::string& out) {
  // With a wrap pending, the cursor needs a move even to the cell it is on. MoveCost makes the
  // same test, so a cost of 0 means no bytes.
  if (from.known() && !from.wrap_pending && from.row == row && from.column == column) {
    return;
  }
  moves_.AppendPlan(Move(from, row, column, region), row, column, out);
}

std::size_t ControlSequences::MoveCost(const CursorState& from,
                                       int row,
                                       int column,
                                       const ScrollRegion& region) {
  if (from.known() && !from.wrap_pending && from.row == row && from.column == column) {
    return 0;
  }
  return Move(from, row, column, region).cost;
}

void ControlSequences::AppendRepeat(int times, std::string& out) {
  out += "\x1b[";
  out += std::to_string(times);
  out += 'b';
}

std::size_t ControlSequences::RepeatCost(int times) {
  std::size_t digits = 1;
  for (; times >= 10; times /= 10) {
    ++digits;
  }
  // Three bytes for ESC, [ and b, plus the digits: 80 times costs 5. Expects a count that is not
  // negative.
  return 3 + digits;
}

void ControlSequences::AppendStyle(bool known,
                                   const TerminalStyle& from,
                                   const TerminalStyle& to,
                                   std::string& out) {
  if (known) {
    renditions_.Append(from, to, out);
  } else {
    renditions_.AppendFromUnknown(to, out);
  }
}

std::size_t ControlSequences::StyleCost(bool known,
                                        const TerminalStyle& from,
                                        const TerminalStyle& to) {
  if (known && from == to) {
    return 0;
  }
  return known ? renditions_.Cost(from, to) : renditions_.CostFromUnknown(to);
}

// Working a region out takes the longest of the controls a paint sends.
const std::string& ControlSequences::Region(int top, int bottom) {
  for (const KeptRegion& kept : regions_) {
    if (kept.known && kept.top == top && kept.bottom == bottom) {
      return kept.bytes;
    }
  }
  // Places are reused in turn, so the oldest entry goes first, however recently it was asked for.
  KeptRegion& kept = regions_[next_region_];
  next_region_ = (next_region_ + 1) % regions_.size();
  // Kept under the caller's rows but expanded for the terminal's: with top_ at 2, rows 0..9 become
  // 2..11. Needs scroll_region to be set, as it is whenever ways() is not kNone.
  kept = KeptRegion{true, top, bottom, controls_.scroll_region(top + top_, bottom + top_)};
  return kept.bytes;
}

const std::string& ControlSequences::ScrollLines(bool up, int lines, bool by_line) {
  const bool kept = lines >= 0 && lines <= platform::kRows;
  std::string& bytes =
      kept ? scrolls_[up][by_line][static_cast<std::size_t>(lines)] : scroll_beyond_[by_line];
  if (kept && scroll_known_[up][by_line][static_cast<std::size_t>(lines)]) {
    return bytes;
  }
  // The place for larger counts is shared by both directions and still holds the last result.
  // Clearing it also leaves the answer empty when the control is absent.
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
  // An empty result is remembered too. Counts beyond kRows are expanded anew each time.
  if (kept) {
    scroll_known_[up][by_line][static_cast<std::size_t>(lines)] = true;
  }
  return bytes;
}

}  // namespace foliant::terminal
