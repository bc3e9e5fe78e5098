// The keys of the main loop: scan codes to actions.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "document/image_layout.h"
#include "platform/machine_types.h"

namespace foliant::viewer {

enum class Action : uint8_t {
  kLabelJump = 0,  // F1-F10
  kLeft,           // Left
  kRight,          // Right
  kHome,           // Home
  kEnd,            // End
  kExit,           // Esc
  kPageUp,         // PgUp
  kPageDown,       // PgDn
  kDown,           // Down
  kUp,             // Up
  kWriteOut,       // T
  kFind,           // F
  kContinueFind,   // C
  kLineNumber,     // N
  kAutoForward,    // Ctrl+S or Alt+S
  kAutoBackward,   // U
};
inline constexpr int kActionCount = 16;
static_assert(static_cast<int>(Action::kAutoBackward) + 1 == kActionCount);

// Position i of the scan table selects action i + 1; the label jump has no
// position, since F1-F10 always select it.
constexpr std::size_t ScanTablePosition(Action action) {
  return static_cast<std::size_t>(action) - 1;
}
static_assert(document::kScanTableSize == kActionCount - 1,
              "one scan table position for every action but the label jump");
// The standard table names each action's own key.
static_assert(document::kStandardScanTable[ScanTablePosition(Action::kLeft)] ==
              platform::scan::kLeft);
static_assert(document::kStandardScanTable[ScanTablePosition(Action::kRight)] ==
              platform::scan::kRight);
static_assert(document::kStandardScanTable[ScanTablePosition(Action::kHome)] ==
              platform::scan::kHome);
static_assert(document::kStandardScanTable[ScanTablePosition(Action::kEnd)] ==
              platform::scan::kEnd);
static_assert(document::kStandardScanTable[ScanTablePosition(Action::kExit)] ==
              platform::scan::kEsc);
static_assert(document::kStandardScanTable[ScanTablePosition(Action::kPageUp)] ==
              platform::scan::kPgUp);
static_assert(document::kStandardScanTable[ScanTablePosition(Action::kPageDown)] ==
              platform::scan::kPgDn);
static_assert(document::kStandardScanTable[ScanTablePosition(Action::kDown)] ==
              platform::scan::kDown);
static_assert(document::kStandardScanTable[ScanTablePosition(Action::kUp)] == platform::scan::kUp);

struct KeyAction {
  Action action = Action::kLabelJump;
  uint8_t label = 0;  // for kLabelJump: '1'-'9', or '0' for F10
};

// Where a key leads: a flip of the screen path (S or s), an action, or nothing.
enum class KeyMeaning : uint8_t { kIgnored, kFlipPath, kAction };

struct KeyLookup {
  KeyMeaning meaning = KeyMeaning::kIgnored;
  KeyAction action;
};

// Looks a key up: S and s flip the path; a scan code at position i of the
// scan table selects action i + 1; F1-F10 select the label jump.
inline KeyLookup LookUpKey(platform::Key key,
                           std::span<const uint8_t, document::kScanTableSize> scan_table) {
  if (key.character == 'S' || key.character == 's') {
    return {KeyMeaning::kFlipPath, {}};
  }
  for (std::size_t i = 0; i < scan_table.size(); ++i) {
    if (scan_table[i] == key.scan) {
      return {KeyMeaning::kAction, {static_cast<Action>(i + 1), 0}};
    }
  }
  if (key.scan >= platform::scan::kF1 && key.scan <= platform::scan::kF10) {
    const uint8_t label = key.scan == platform::scan::kF10
                              ? '0'
                              : static_cast<uint8_t>('1' + (key.scan - platform::scan::kF1));
    return {KeyMeaning::kAction, {Action::kLabelJump, label}};
  }
  return {};
}

}  // namespace foliant::viewer
