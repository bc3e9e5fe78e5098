// Watches the drawings that escapes set off one after another (a full redraw,
// the one-line scroll of a U or D escape) for a chain that comes back to
// itself: the same drawing again from the same viewer state, with no key read,
// no key checked and no clock tick waited for since the chain began. From
// there the chain would repeat itself without end, so the viewer stops it;
// every other chain runs to its end, however long.
#pragma once

#include <array>
#include <cstdint>

#include "escapes/viewer_requests.h"
#include "prompts/finder.h"
#include "screen/screen_writer.h"

namespace foliant::viewer {

// The drawing a chain is about to make.
enum class Drawing : uint8_t {
  kFullRedraw,  // the window from the top line
  kScrollUp,    // the row a U escape's scroll uncovers
  kScrollDown,  // the row a D escape's scroll uncovers
};

// The drawing and everything that what follows it depends on until the next
// wait: where the view stands, the colour, the requests (hidden text, the
// restriction, a pending label, the automatic mode, a quit), both bars and
// the search text that a find escape replaces. The document does not change,
// and a command run waits for a key, so two equal states go on alike.
struct ChainState {
  Drawing drawing = Drawing::kFullRedraw;
  int top_line = 0;
  int horizontal_offset = 0;
  uint8_t text_attribute = 0;
  escapes::ViewerRequests requests;
  std::array<uint8_t, screen::kTitleLineSize> title_line{};
  std::array<uint8_t, screen::kStatusLineSize> status_line{};
  prompts::SearchState search;

  bool operator==(const ChainState&) const = default;
};

// Brent's cycle finding over one saved state: the state saved at step 2^k - 1
// of the chain is compared with each later one until step 2^(k+1) - 1, which
// is saved in its place. A chain that comes back to itself, after any lead-in
// and with a round of any length, is found within three times the steps it
// took to come back the first time; a chain that never repeats is never
// stopped. Fixed memory, and one comparison a drawing.
class ChainWatch {
 public:
  // Called before each drawing of a chain, with the machine's count of waits
  // (a new count begins a new chain) and the state the drawing starts from.
  // True when that state has come round before in this chain.
  bool ComesBack(uint64_t waits, const ChainState& state);

 private:
  bool watching_ = false;
  uint64_t waits_ = 0;  // the count of waits the chain began after
  uint64_t power_ = 1;  // the steps the saved state is kept for
  uint64_t steps_ = 0;  // steps since it was saved
  ChainState saved_;
};

}  // namespace foliant::viewer
