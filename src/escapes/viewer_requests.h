// The requests that command escapes leave for the main loop.
#pragma once

#include <cstdint>

namespace foliant::escapes {

inline constexpr uint8_t kAutoNone = 0;
inline constexpr uint8_t kAutoForward = 1;
inline constexpr uint8_t kAutoBackward = 0xFF;
inline constexpr uint8_t kAutoToTop = 0xFE;

struct ViewerRequests {
  uint8_t auto_mode = kAutoNone;  // scroll by itself forwards, backwards, or go to the top
  uint8_t quit_request = 0;       // end at the next pass; nothing more is drawn
  uint8_t hide_text = 0;          // characters take their columns but are not written
  uint8_t pending_label = 0;      // a label character to jump to at the next pass
  uint8_t restrict_keys = 0;      // only F1-F10 and Esc select actions
};

}  // namespace foliant::escapes
