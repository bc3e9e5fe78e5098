// The keys the Windows console reports (ReadConsoleInputW's key events) as
// the keys of a PC keyboard, as the keyboard firmware's plain read gives them.
//
// A console key event carries the PC's own scan code of the key beside the
// character the keyboard layout makes of it, and the control keys held. The
// scan code and the character go to the program as the PC gives them: the
// grey keys as the keypad's, keys of the enhanced keyboard that the plain
// read does not report (F11, F12, Ctrl+Tab, ...) not at all, and the
// combinations with Alt, Ctrl and Shift as the PC's tables have them.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine_types.h"

namespace foliant::windows_console {

// A KEY_EVENT_RECORD in plain types.
struct ConsoleKeyEvent {
  bool down = true;
  uint16_t virtual_key = 0;
  uint16_t scan = 0;
  char16_t character = 0;
  uint32_t control_keys = 0;  // dwControlKeyState: the flags below
};

// The control key state's flags.
namespace control {
inline constexpr uint32_t kRightAlt = 0x0001;
inline constexpr uint32_t kLeftAlt = 0x0002;
inline constexpr uint32_t kRightCtrl = 0x0004;
inline constexpr uint32_t kLeftCtrl = 0x0008;
inline constexpr uint32_t kShift = 0x0010;
inline constexpr uint32_t kNumLock = 0x0020;
inline constexpr uint32_t kEnhanced = 0x0100;
}  // namespace control

// The virtual keys the mapping tells apart.
namespace virtual_key {
inline constexpr uint16_t kCancel = 0x03;  // Ctrl+Break
inline constexpr uint16_t kBack = 0x08;
inline constexpr uint16_t kTab = 0x09;
inline constexpr uint16_t kClear = 0x0C;  // the keypad's 5 without Num Lock
inline constexpr uint16_t kReturn = 0x0D;
inline constexpr uint16_t kShift = 0x10;
inline constexpr uint16_t kControl = 0x11;
inline constexpr uint16_t kMenu = 0x12;  // Alt
inline constexpr uint16_t kEscape = 0x1B;
inline constexpr uint16_t kSpace = 0x20;
inline constexpr uint16_t kPrior = 0x21;
inline constexpr uint16_t kNext = 0x22;
inline constexpr uint16_t kEnd = 0x23;
inline constexpr uint16_t kHome = 0x24;
inline constexpr uint16_t kLeft = 0x25;
inline constexpr uint16_t kUp = 0x26;
inline constexpr uint16_t kRight = 0x27;
inline constexpr uint16_t kDown = 0x28;
inline constexpr uint16_t kInsert = 0x2D;
inline constexpr uint16_t kDelete = 0x2E;
inline constexpr uint16_t kNumpad0 = 0x60;
inline constexpr uint16_t kNumpad9 = 0x69;
inline constexpr uint16_t kMultiply = 0x6A;
inline constexpr uint16_t kAdd = 0x6B;
inline constexpr uint16_t kSubtract = 0x6D;
inline constexpr uint16_t kDecimal = 0x6E;
inline constexpr uint16_t kDivide = 0x6F;
inline constexpr uint16_t kF1 = 0x70;
inline constexpr uint16_t kF10 = 0x79;
}  // namespace virtual_key

// The PC key of a key event, or none: a release (except the Alt release that
// ends a character typed on the keypad with Alt held, which gives that
// character with no scan code, as the PC does), a modifier alone, a key the
// plain read does not report, or a character code page 437 lacks. Ctrl+Break
// comes as a console event of its own (CTRL_BREAK_EVENT), never as a key.
std::optional<platform::Key> PcKeyOf(const ConsoleKeyEvent& event);

// The PC's keys for Ctrl+C and Ctrl+Break, for the console events that stand
// for them.
inline constexpr platform::Key kCtrlC{0x03, 0x2E};
inline constexpr platform::Key kCtrlBreak{0x00, 0x00};

}  // namespace foliant::windows_console
