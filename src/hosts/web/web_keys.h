// The keys a browser reports (KeyboardEvent's key and code, and the modifiers
// held) as the keys of a US PC keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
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

// The PC key the page gives the viewer for a key pressed in the page, or none
// for a key the viewer has no use for, which the browser then keeps. The keys
// without Ctrl and Alt go to the viewer as PcKeyOf gives them (and so do the
// characters that Ctrl and Alt together type: AltGr). Ctrl and Alt with a
// character key go to it only where they select an action that the key alone
// does not: Ctrl+S and Alt+S scroll by themselves (S alone switches the screen
// path), and a key that the document's key table names and only Alt gives
// (Alt+1) acts; Ctrl+F, Ctrl+C or Alt+F would do what F or C does, so the
// browser keeps them (its find, copy and menu), as it keeps every other Ctrl
// and Alt letter (Ctrl+R, Ctrl+P, Alt+D) and Ctrl+Shift with a character (its
// developer tools). A key that types no character, held with Shift, Ctrl or
// Alt, goes to the viewer when the viewer reads its scan code: the key table's
// keys, F1-F10 and the prompts' editing keys, so Shift+Up is Up while Ctrl+-
// (zoom), Ctrl+PgDn (the next tab), Alt+Left (back), Shift+Tab and Shift+F10
// stay the browser's.
std::optional<platform::Key> PageKeyOf(const BrowserKey& key, std::span<const uint8_t> scan_table);

}  // namespace foliant::web
