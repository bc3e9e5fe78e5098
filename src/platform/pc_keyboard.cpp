/*
 * Turns characters, key names and modifier combinations into the character and scan code pair that
 * a PC keyboard reports. Constant tables hold the layout and are searched row by row, with static
 * assertions checking them at build time. Letters with Ctrl or Alt share one scan code lookup,
 * while function and grey keys with modifiers go through ModifiedKey, which takes an already
 * resolved key. A request with no matching key yields an empty optional.
 */
#include "platform/pc_keyboard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace foliant::platform {

namespace {

// One row per key cap: its unshifted and shifted characters and scan code.
struct KeyCap {
  char plain;
  char shifted;
  uint8_t scan;
};

constexpr std::array<KeyCap, 47> kKeyCaps{{
    {'`', '~', 0x29},  {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05},
    {'5', '%', 0x06},  {'6', '^', 0x07},  {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A},
    {'0', ')', 0x0B},  {'-', '_', 0x0C},  {'=', '+', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11},
    {'e', 'E', 0x12},  {'r', 'R', 0x13},  {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16},
    {'i', 'I', 0x17},  {'o', 'O', 0x18},  {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B},
    {'a', 'A', 0x1E},  {'s', 'S', 0x1F},  {'d', 'D', 0x20}, {'f', 'F', 0x21}, {'g', 'G', 0x22},
    {'h', 'H', 0x23},  {'j', 'J', 0x24},  {'k', 'K', 0x25}, {'l', 'L', 0x26}, {';', ':', 0x27},
    {'\'', '"', 0x28}, {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F},  {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34},  {'/', '?', 0x35},
}};

// Every printable character but space is on exactly one key cap.
constexpr bool EachPrintableOnOneCap() {
  // The loop ends with c at 127, which still fits a signed char; a bound of 127 would never be
  // passed there.
  for (char c = '!'; c <= '~'; ++c) {
    int caps = 0;
    for (const KeyCap& cap : kKeyCaps) {
      caps += (cap.plain == c ? 1 : 0) + (cap.shifted == c ? 1 : 0);
    }
    if (caps != 1) {
      return false;
    }
  }
  return true;
}
// The 47 caps hold two characters each, which is exactly the 94 codes 21h-7Eh. A duplicate or
// missing character in the table stops the build.
static_assert(EachPrintableOnOneCap());

struct NamedKeyRow {
  std::string_view name;
  Key key;
};

// Rows with character 00h are told apart by their scan code alone, which is also how ModifiedKey
// recognises them.
constexpr std::array<NamedKeyRow, 25> kNamedKeys{{
    {"Esc", {0x1B, scan::kEsc}},     {"Enter", {0x0D, scan::kEnter}},
    {"Tab", {0x09, scan::kTab}},     {"Bksp", {0x08, scan::kBackspace}},
    {"Space", {0x20, scan::kSpace}}, {"Up", {0x00, scan::kUp}},
    {"Down", {0x00, scan::kDown}},   {"Left", {0x00, scan::kLeft}},
    {"Right", {0x00, scan::kRight}}, {"PgUp", {0x00, scan::kPgUp}},
    {"PgDn", {0x00, scan::kPgDn}},   {"Home", {0x00, scan::kHome}},
    {"End", {0x00, scan::kEnd}},     {"Ins", {0x00, scan::kInsert}},
    {"Del", {0x00, scan::kDelete}},  {"F1", FunctionKey(1)},
    {"F2", FunctionKey(2)},          {"F3", FunctionKey(3)},
    {"F4", FunctionKey(4)},          {"F5", FunctionKey(5)},
    {"F6", FunctionKey(6)},          {"F7", FunctionKey(7)},
    {"F8", FunctionKey(8)},          {"F9", FunctionKey(9)},
    {"F10", FunctionKey(10)},
}};
// Every row is filled: a row left out of a table of fixed size would be a
// key with no name.
static_assert(std::ranges::none_of(kNamedKeys,
                                   [](const NamedKeyRow& row) { return row.name.empty(); }));

// Scan codes that the PC gives for F1-F10 with Shift, Ctrl and Alt.
constexpr uint8_t kShiftF1 = 0x54;
constexpr uint8_t kCtrlF1 = 0x5E;
constexpr uint8_t kAltF1 = 0x68;

// The grey keys that keep their meaning with Shift, and what Ctrl makes of
// them (0: a key of the enhanced keyboard only, which the firmware's plain
// read does not report).
struct NavigationKey {
  uint8_t scan;
  uint8_t ctrl_scan;
};
// clang-format off
constexpr std::array<NavigationKey, 10> kNavigationKeys{{
    {scan::kUp, 0x00},     {scan::kDown, 0x00},   {scan::kLeft, 0x73},   {scan::kRight, 0x74},
    {scan::kHome, 0x77},   {scan::kEnd, 0x75},    {scan::kPgUp, 0x84},   {scan::kPgDn, 0x76},
    {scan::kInsert, 0x00}, {scan::kDelete, 0x00},
}};
// clang-format on

std::optional<uint8_t> LetterScan(char letter) {
  // The cast matters because std::isalpha is undefined for negative values, which a signed char
  // gives for bytes from 80h up.
  if (!std::isalpha(static_cast<unsigned char>(letter))) {
    return std::nullopt;
  }
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
  for (const KeyCap& cap : kKeyCaps) {
    if (cap.plain == lower) {
      return cap.scan;
    }
  }
  // Reached when the locale counts a byte outside a-z as a letter, since no key cap carries it.
  return std::nullopt;
}

}  // namespace

// Both characters of a cap share its scan code: 'a' gives 61h and 'A' gives 41h, each with scan
// 1Eh. Space is handled first because it has no row in the table.
std::optional<Key> KeyForCharacter(char character) {
  if (character == ' ') {
    return Key{0x20, scan::kSpace};
  }
  for (const KeyCap& cap : kKeyCaps) {
    if (cap.plain == character || cap.shifted == character) {
      return Key{static_cast<uint8_t>(character), cap.scan};
    }
  }
  return std::nullopt;
}

std::optional<Key> CtrlKey(char letter) {
  const std::optional<uint8_t> scan_code = LetterScan(letter);
  if (!scan_code) {
    return std::nullopt;
  }
  // Either case gives the same code: 'C' is lowered to 99, and 99 - 97 + 1 = 3.
  const int index = std::tolower(static_cast<unsigned char>(letter)) - 'a' + 1;
  return Key{static_cast<uint8_t>(index), *scan_code};
}

std::optional<Key> AltKey(char letter) {
  const std::optional<uint8_t> scan_code = LetterScan(letter);
  if (!scan_code) {
    return std::nullopt;
  }
  return Key{0x00, *scan_code};
}

// The match is exact and case-sensitive, so "esc" or an empty name finds nothing.
std::optional<Key> NamedKey(std::string_view name) {
  for (const NamedKeyRow& row : kNamedKeys) {
    if (row.name == name) {
      return row.key;
    }
  }
  return std::nullopt;
}

// With no modifier the base comes back unchanged, whatever key it is. Otherwise function keys are
// tried first, then grey keys, and anything else gives nothing.
std::optional<Key> ModifiedKey(Key base, Modifiers modifiers) {
  if (!modifiers.shift && !modifiers.ctrl && !modifiers.alt) {
    return base;
  }
  if (base.character == 0 && base.scan >= scan::kF1 && base.scan <= scan::kF10) {
    // The order of the tests sets the precedence: with both Ctrl and Alt held, the Alt row is
    // used.
    const uint8_t first = modifiers.alt ? kAltF1 : modifiers.ctrl ? kCtrlF1 : kShiftF1;
    // Each modifier has ten consecutive codes, so the distance from F1 carries over. With Ctrl, a
    // scan two above kF1 gives 5Eh + 2 = 60h.
    return Key{0x00, static_cast<uint8_t>(first + base.scan - scan::kF1)};
  }
  for (const NavigationKey& navigation : kNavigationKeys) {
    // A key that carries a character matches no row, even if its scan code is in the table, and
    // falls through to the empty result.
    if (base.character != 0 || navigation.scan != base.scan) {
      continue;
    }
    if (modifiers.alt) {
      return std::nullopt;
    }
    if (modifiers.ctrl) {
      return navigation.ctrl_scan != 0 ? std::optional<Key>(Key{0x00, navigation.ctrl_scan})
                                       : std::nullopt;
    }
    // Only Shift is left at this point, and it does not alter a grey key.
    return base;
  }
  return std::nullopt;
}

// Letters of either case go through AltKey. The digit row follows its order on the keyboard, with
// 0 after 9: '1' gives 78h, '9' gives 80h and '0' gives 81h. Shifted characters of that row, such
// as '!', give nothing.
std::optional<Key> AltCharacterKey(char character) {
  if (std::optional<Key> letter = AltKey(character)) {
    return letter;
  }
  if (character >= '1' && character <= '9') {
    return Key{0x00, static_cast<uint8_t>(0x78 + character - '1')};
  }
  switch (character) {
    case '0':
      return Key{0x00, 0x81};
    case '-':
      return Key{0x00, 0x82};
    case '=':
      return Key{0x00, 0x83};
    default:
      return std::nullopt;
  }
}

}  // namespace foliant::platform
