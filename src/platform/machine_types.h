// Plain value types of the text-mode machine: cells, keys, positions, windows.
#pragma once

#include <cstdint>

namespace foliant::platform {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kCellCount = kRows * kColumns;

// One character cell of text-mode screen memory.
struct Cell {
  uint8_t character = 0x20;
  uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A key as the keyboard firmware reports it: character code and scan code.
struct Key {
  uint8_t character = 0;
  uint8_t scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

struct CursorPosition {
  int row = 0;
  int column = 0;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// A window of the screen, corners included.
struct Rect {
  int top = 0;
  int left = 0;
  int bottom = kRows - 1;
  int right = kColumns - 1;
};

// Scan codes (set 1, as the keyboard firmware reports them).
namespace scan {
inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kSpace = 0x39;
inline constexpr uint8_t kF1 = 0x3B;
inline constexpr uint8_t kF10 = 0x44;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kInsert = 0x52;
inline constexpr uint8_t kDelete = 0x53;
}  // namespace scan

// F1-F10 have consecutive scan codes and no character.
inline constexpr int kFunctionKeyCount = 10;
static_assert(scan::kF1 + kFunctionKeyCount - 1 == scan::kF10);
constexpr Key FunctionKey(int number) {
  return Key{0x00, static_cast<uint8_t>(scan::kF1 + number - 1)};
}

// Character codes that the console services, the viewer and the hosts act on.
namespace ascii {
inline constexpr uint8_t kBell = 0x07;
inline constexpr uint8_t kBackspace = 0x08;
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr uint8_t kCarriageReturn = 0x0D;  // also what the Enter key types
inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kSpace = 0x20;
}  // namespace ascii

// Video modes the 80-column text screen can be in.
inline constexpr uint8_t kModeColour80Grey = 2;
inline constexpr uint8_t kModeColour80 = 3;
inline constexpr uint8_t kModeMonochrome = 7;

// The PC's timer ticks 1193182/65536 times a second; its count of the ticks
// since midnight goes back to 0 after 1800AFh, 1800B0h ticks a day.
inline constexpr uint32_t kTicksPerDay = 0x1800B0;

// Screen memory segments and display status ports of the two adapters.
inline constexpr uint16_t kColourSegment = 0xB800;
inline constexpr uint16_t kMonoSegment = 0xB000;
inline constexpr uint16_t kColourStatusPort = 0x3DA;
inline constexpr uint16_t kMonoStatusPort = 0x3BA;

}  // namespace foliant::platform
