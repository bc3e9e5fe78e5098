#include "hosts/windows_console/console_keys.h"

#include <array>

#include "cp437/cp437.h"
#include "platform/pc_keyboard.h"

namespace foliant::windows_console {

namespace {

using platform::Key;

struct Held {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

Held HeldOf(uint32_t control_keys) {
  return {(control_keys & control::kShift) != 0,
          (control_keys & (control::kLeftCtrl | control::kRightCtrl)) != 0,
          (control_keys & (control::kLeftAlt | control::kRightAlt)) != 0};
}

// The grey keys and the keypad's keys without Num Lock, by virtual key, with
// their PC scan codes.
struct VirtualScan {
  uint16_t virtual_key;
  uint8_t scan;
};
constexpr std::array<VirtualScan, 10> kNavigation{{
    {virtual_key::kUp, platform::scan::kUp},
    {virtual_key::kDown, platform::scan::kDown},
    {virtual_key::kLeft, platform::scan::kLeft},
    {virtual_key::kRight, platform::scan::kRight},
    {virtual_key::kPrior, platform::scan::kPgUp},
    {virtual_key::kNext, platform::scan::kPgDn},
    {virtual_key::kHome, platform::scan::kHome},
    {virtual_key::kEnd, platform::scan::kEnd},
    {virtual_key::kInsert, platform::scan::kInsert},
    {virtual_key::kDelete, platform::scan::kDelete},
}};

// The keypad's digits 0-9 with Num Lock, and its point: the scan codes of
// the keys they share with the cursor keys.
constexpr std::array<uint8_t, 10> kKeypadDigitScans{0x52, 0x4F, 0x50, 0x51, 0x4B,
                                                    0x4C, 0x4D, 0x47, 0x48, 0x49};
constexpr uint8_t kKeypadPointScan = 0x53;

// The keypad's operators, which type their character with their own scan
// code (the grey slash as the slash key's).
struct Operator {
  uint16_t virtual_key;
  Key key;
};
constexpr std::array<Operator, 4> kOperators{{
    {virtual_key::kMultiply, {'*', 0x37}},
    {virtual_key::kSubtract, {'-', 0x4A}},
    {virtual_key::kAdd, {'+', 0x4E}},
    {virtual_key::kDivide, {'/', 0x35}},
}};

// The keys that type a control character, as the PC gives them plain, with
// Shift and with Ctrl (a character of 0xFF: the plain read reports no key).
struct ControlKey {
  uint16_t virtual_key;
  uint8_t scan;
  uint8_t plain;
  uint8_t shifted;
  uint8_t with_ctrl;
};
constexpr uint8_t kNoKey = 0xFF;
constexpr std::array<ControlKey, 5> kControlKeys{{
    {virtual_key::kEscape, platform::scan::kEsc, 0x1B, 0x1B, kNoKey},
    {virtual_key::kReturn, platform::scan::kEnter, 0x0D, 0x0D, 0x0A},
    {virtual_key::kTab, platform::scan::kTab, 0x09, 0x00, kNoKey},
    {virtual_key::kBack, platform::scan::kBackspace, 0x08, 0x08, 0x7F},
    {virtual_key::kSpace, platform::scan::kSpace, 0x20, 0x20, 0x20},
}};

// The keys that only announce a modifier or a lock, or that the plain read
// does not report, whatever they are held with.
constexpr bool IsSilent(uint16_t key) {
  return key == virtual_key::kShift || key == virtual_key::kControl || key == virtual_key::kMenu ||
         key == virtual_key::kCancel || key == virtual_key::kClear;
}

// The letter keys of the PC's keyboard, by scan code: Q-P, A-L, Z-M.
constexpr bool IsLetterScan(uint8_t scan) {
  return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
         (scan >= 0x2C && scan <= 0x32);
}
// The digit row, 1-9, 0, - and =, and what Alt makes of it.
constexpr uint8_t kDigitRowFirst = 0x02;
constexpr uint8_t kDigitRowLast = 0x0D;
constexpr uint8_t kAltDigitRowFirst = 0x78;

// The key's scan code: the one the console reports, or for an event made up
// by a program (pasted text) without one, the US key that types the
// character.
uint8_t ScanOf(const ConsoleKeyEvent& event) {
  if (const auto scan = static_cast<uint8_t>(event.scan & 0xFF); scan != 0) {
    return scan;
  }
  const char16_t c = event.character;
  if (c >= 0x20 && c < 0x7F) {
    return platform::KeyForCharacter(static_cast<char>(c))->scan;
  }
  if (c >= 0x01 && c <= 0x1A) {
    return platform::CtrlKey(static_cast<char>('a' + c - 1))->scan;
  }
  return 0;
}

// A character the layout typed, in code page 437; none for one it lacks.
std::optional<uint8_t> CharacterCode(char16_t character) {
  if (character < 0x80) {
    return static_cast<uint8_t>(character);
  }
  return cp437::Cp437CodeOf(character);
}

std::optional<Key> CharacterKey(const ConsoleKeyEvent& event, Held held) {
  const char16_t c = event.character;
  const uint8_t scan = ScanOf(event);
  // AltGr is Ctrl and Alt together, and types the layout's third character.
  const bool alt_gr = held.ctrl && held.alt && c >= 0x20;
  if (held.alt && !alt_gr) {
    if (IsLetterScan(scan)) {
      return Key{0x00, scan};
    }
    if (scan >= kDigitRowFirst && scan <= kDigitRowLast) {
      return Key{0x00, static_cast<uint8_t>(kAltDigitRowFirst + scan - kDigitRowFirst)};
    }
    return std::nullopt;
  }
  if ((held.ctrl && !alt_gr) || (c >= 0x01 && c < 0x20)) {
    // Ctrl+letter and Ctrl with [ \ ] 6 - type the control characters; Ctrl+2
    // types 00h.
    if ((c >= 0x01 && c < 0x20) || c == 0x7F) {
      return Key{static_cast<uint8_t>(c), scan};
    }
    if (c == 0 && scan == 0x03) {
      return Key{0x00, scan};
    }
    return std::nullopt;
  }
  if (c == 0) {
    return std::nullopt;
  }
  const std::optional<uint8_t> code = CharacterCode(c);
  if (!code) {
    return std::nullopt;
  }
  return Key{*code, scan};
}

}  // namespace

std::optional<Key> PcKeyOf(const ConsoleKeyEvent& event) {
  const Held held = HeldOf(event.control_keys);
  const uint16_t key = event.virtual_key;
  if (!event.down) {
    // Alt let go after digits on the keypad: the character they made.
    if (key == virtual_key::kMenu && event.character != 0) {
      if (const std::optional<uint8_t> code = CharacterCode(event.character)) {
        return Key{*code, 0x00};
      }
    }
    return std::nullopt;
  }
  if (IsSilent(key)) {
    return std::nullopt;
  }
  const platform::Modifiers modifiers{held.shift, held.ctrl, held.alt};
  for (const VirtualScan& navigation : kNavigation) {
    if (navigation.virtual_key == key) {
      return platform::ModifiedKey(Key{0x00, navigation.scan}, modifiers);
    }
  }
  if (key >= virtual_key::kF1 && key <= virtual_key::kF10) {
    return platform::ModifiedKey(platform::FunctionKey(key - virtual_key::kF1 + 1), modifiers);
  }
  if ((key >= virtual_key::kNumpad0 && key <= virtual_key::kNumpad9) ||
      key == virtual_key::kDecimal) {
    const uint8_t scan =
        key == virtual_key::kDecimal
            ? kKeypadPointScan
            : kKeypadDigitScans[static_cast<std::size_t>(key - virtual_key::kNumpad0)];
    if (held.alt) {
      return std::nullopt;  // a character being typed by its code
    }
    if (held.ctrl) {
      return platform::ModifiedKey(Key{0x00, scan}, {false, true, false});
    }
    return Key{static_cast<uint8_t>(event.character), scan};
  }
  for (const Operator& keypad : kOperators) {
    if (keypad.virtual_key == key) {
      return held.ctrl || held.alt ? std::nullopt : std::optional<Key>(keypad.key);
    }
  }
  for (const ControlKey& control_key : kControlKeys) {
    if (control_key.virtual_key != key) {
      continue;
    }
    const uint8_t character = held.alt     ? (key == virtual_key::kSpace ? 0x20 : kNoKey)
                              : held.ctrl  ? control_key.with_ctrl
                              : held.shift ? control_key.shifted
                                           : control_key.plain;
    return character == kNoKey ? std::nullopt
                               : std::optional<Key>(Key{character, control_key.scan});
  }
  return CharacterKey(event, held);
}

}  // namespace foliant::windows_console
