// What a drawing step tells the layer that started it: go on, or leave the
// drawing towards one of the main loop's ways on.
#pragma once

#include <cstdint>

namespace foliant::escapes {

enum class Departure : uint8_t {
  kNone,
  kScrollUp,    // one line up if the top line is above 0, then a full redraw
  kScrollDown,  // one line down, then a full redraw
  kGoTop,       // back to the top of the document
  kFind,        // search for the braced text at `position`
  kRunCommand,  // run the command whose brace (if any) is at `position`
  kExit,        // end the program
};

struct [[nodiscard]] Flow {
  Departure departure = Departure::kNone;
  uint32_t position = 0;

  bool Leaves() const { return departure != Departure::kNone; }
  static Flow GoOn() { return {}; }
  static Flow Leave(Departure departure, uint32_t position = 0) { return {departure, position}; }
};

}  // namespace foliant::escapes
