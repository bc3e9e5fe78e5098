// The requests that command escapes leave for the main loop. Each is one byte
// whose values are those the escapes store; the main loop reads them as bytes,
// so a value no escape stores acts as the byte's rule says.
#pragma once

#include <cstdint>

namespace foliant::escapes {

// Read at every pass of the main loop and after each automatic scrolling
// step; any other value does nothing.
enum class AutoMode : uint8_t {
  kNone = 0,
  kForward = 1,      // scroll forwards by itself (S)
  kBackward = 0xFF,  // scroll backwards by itself (B)
  kToTop = 0xFE,     // go back to the top (Z)
};

// Any value but kNone ends the program at the next pass, and nothing more is drawn.
enum class QuitRequest : uint8_t { kNone = 0, kQuit = 0xFF };

// Any value but kShown makes the line renderer skip writing cells; the
// columns still advance.
enum class HideText : uint8_t { kShown = 0, kHidden = 0xFF };

// Any value but kAllKeys lets only F1-F10 and Esc select actions.
enum class RestrictKeys : uint8_t { kAllKeys = 0, kRestricted = 1 };

struct ViewerRequests {
  AutoMode auto_mode = AutoMode::kNone;
  QuitRequest quit_request = QuitRequest::kNone;
  HideText hide_text = HideText::kShown;
  uint8_t pending_label = 0;  // a label character to jump to at the next pass, or 0
  RestrictKeys restrict_keys = RestrictKeys::kAllKeys;

  bool operator==(const ViewerRequests&) const = default;
};

}  // namespace foliant::escapes
