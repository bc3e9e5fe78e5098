/*
 * Gives each of the 16 PC text colours as RGB, as an xterm palette entry and as an ANSI number.
 * The xterm table is computed at compile time from the RGB table, so each lookup is one array
 * access, masked to stay in range.
 */
#include "platform/pc_colours.h"

#include <array>

namespace foliant::platform {

namespace {

constexpr std::array<Rgb, 16> kVga{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// PC colour order (blue, green, cyan, red, ...) to ANSI order (red, green, yellow, blue, ...).
constexpr std::array<int, 8> kPcToAnsi{0, 4, 2, 6, 1, 5, 3, 7};

constexpr Rgb Xterm256Rgb(int index) {
  if (index >= 232) {
    const auto level = static_cast<uint8_t>(8 + 10 * (index - 232));
    return {level, level, level};
  }
  constexpr std::array<uint8_t, 6> kLevels{0, 95, 135, 175, 215, 255};
  // Needs an index of 16 or more, or the subscripts go negative. Entry 196 gives 180, so levels 5,
  // 0, 0: pure red.
  const int cube = index - 16;
  return {kLevels[cube / 36], kLevels[(cube / 6) % 6], kLevels[cube % 6]};
}

constexpr int Distance(Rgb a, Rgb b) {
  const int dr = a.red - b.red;
  const int dg = a.green - b.green;
  const int db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

constexpr std::array<int, 16> NearestEntries() {
  std::array<int, 16> nearest{};
  for (int colour = 0; colour < 16; ++colour) {
    int best = 16;
    for (int index = 16; index < 256; ++index) {
      // Strictly less, so the lowest index wins a tie. AAAAAAh takes grey 248 (level 168, distance
      // 12) over cube entry 145 (level 175, distance 75).
      if (Distance(Xterm256Rgb(index), kVga[colour]) < Distance(Xterm256Rgb(best), kVga[colour])) {
        best = index;
      }
    }
    nearest[colour] = best;
  }
  return nearest;
}

constexpr std::array<int, 16> kXterm256 = NearestEntries();

}  // namespace

Rgb PcColourRgb(int pc_colour) {
  return kVga[pc_colour & 0x0F];
}

int Xterm256Of(int pc_colour) {
  return kXterm256[pc_colour & 0x0F];
}

// Drops the brightness bit: 12 becomes 4, which maps to ANSI 1.
int AnsiColourOf(int pc_colour) {
  return kPcToAnsi[pc_colour & 0x07];
}

}  // namespace foliant::platform
