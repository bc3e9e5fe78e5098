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

// What changed on the screen since some moment: one band of whole rows
// moved by `lines` at most (up when positive: row r shows what row r + lines
// held), then the rows of `written` (bit r for row r) written or blanked.
// Every other row holds what it held, moved with the band when it lies in it.
// A record that knows nothing has every row written.
struct ScreenChanges {
  static constexpr uint32_t kEveryRow = (uint32_t{1} << kRows) - 1;
  int band_top = 0;
  int band_bottom = -1;
  int lines = 0;
  uint32_t written = kEveryRow;

  static constexpr ScreenChanges None() { return ScreenChanges{0, -1, 0, 0}; }
  constexpr bool Empty() const { return lines == 0 && written == 0; }
  constexpr bool Written(int row) const {
    return row < 0 || row >= kRows || (written >> row & 1u) != 0;
  }
  // The row a row not written held before the changes: its own, or the one
  // the band moved to it (-1 for a row the move emptied, which is written).
  constexpr int SourceOf(int row) const {
    if (lines == 0 || row < band_top || row > band_bottom) {
      return row;
    }
    const int source = row + lines;
    return source >= band_top && source <= band_bottom ? source : -1;
  }
  constexpr void Write(int first_row, int last_row) {
    for (int row = first_row < 0 ? 0 : first_row; row <= last_row && row < kRows; ++row) {
      written |= uint32_t{1} << row;
    }
  }
  // A band of whole rows moved; after other changes its rows count as written.
  constexpr void Move(int top, int bottom, int moved_lines) {
    if (!Empty() || moved_lines == 0 || top < 0 || bottom >= kRows ||
        moved_lines >= bottom - top + 1 || -moved_lines >= bottom - top + 1) {
      Write(top, bottom);
      return;
    }
    band_top = top;
    band_bottom = bottom;
    lines = moved_lines;
    if (moved_lines > 0) {
      Write(bottom + 1 - moved_lines, bottom);
    } else {
      Write(top, top - 1 - moved_lines);
    }
  }
  // These changes, then `later`.
  constexpr void Then(const ScreenChanges& later) {
    if (Empty()) {
      *this = later;
    } else if (later.lines == 0) {
      written |= later.written;
    } else {
      Write(later.band_top, later.band_bottom);
      written |= later.written;
    }
  }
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
