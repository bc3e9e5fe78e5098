#include "hosts/terminal/terminal_sequences.h"

#include <utility>

namespace foliant::terminal {

ControlSequences::ControlSequences(TerminalControls controls)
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
  KeptRegion& kept = regions_[next_region_];
  next_region_ = (next_region_ + 1) % regions_.size();
  kept = KeptRegion{true, top, bottom, controls_.scroll_region(top, bottom)};
  return kept.bytes;
}

const std::string& ControlSequences::ScrollLines(bool up, int lines, bool by_line) {
  const bool kept = lines >= 0 && lines <= platform::kRows;
  std::string& bytes =
      kept ? scrolls_[up][by_line][static_cast<std::size_t>(lines)] : scroll_beyond_[by_line];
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

}  // namespace foliant::terminal
