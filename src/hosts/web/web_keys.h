// The keys a browser reports (KeyboardEvent's key and code, and the modifiers
// held) as the keys of a US PC keyboard.
#pragma once

#include <optional>
#include <string_view>

#include "platform/machine_types.h"

namespace foliant::web {

// KeyboardEvent's key is either the one character the key types or the name
// of a key that types none; the page passes the two apart.
struct BrowserKey {
  char32_t character = 0;  // the character the key types ("a", "A", "%"), or 0
  std::string_view name;   // otherwise the key's name: "F1", "ArrowUp", "Escape", "Shift"
  std::string_view code;   // where it is on the keyboard: "KeyA", "Digit1", "Numpad5"
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

// The PC key for a key pressed in the page, or none for a key the document has
// no use for, which the browser then keeps (Meta combinations, F11, F12, the
// modifiers on their own, dead keys). A character beyond ASCII becomes its code
// page 437 character with no scan code, as the PC's Alt+keypad entry gives it.
std::optional<platform::Key> PcKeyOf(const BrowserKey& key);

}  // namespace foliant::web
