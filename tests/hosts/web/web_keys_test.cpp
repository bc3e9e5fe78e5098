#include "hosts/web/web_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace foliant::web {
namespace {

std::string Describe(std::optional<platform::Key> key) {
  if (!key) {
    return "(none)";
  }
  char text[16];
  std::snprintf(text, sizeof text, "%02X/%02X", key->character, key->scan);
  return text;
}

// The code points of a UTF-8 text, as JavaScript's [...key] splits a key.
std::u32string Utf32(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(code_point);
    i += length;
  }
  return out;
}

enum Held : unsigned { kNone = 0, kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8 };

struct KeyCase {
  const char* key;
  const char* code;
  unsigned held;
  const char* expected;  // character/scan, or (none)
};

// The keys the viewer reads, as a browser reports them on a US keyboard and
// on others, and the keys the browser keeps.
constexpr KeyCase kCases[] = {
    {"Escape", "Escape", kNone, "1B/01"},
    {"Enter", "Enter", kNone, "0D/1C"},
    {"Enter", "NumpadEnter", kNone, "0D/1C"},
    {"Enter", "Enter", kShift, "0D/1C"},
    {"Enter", "Enter", kCtrl, "0A/1C"},
    {"Tab", "Tab", kNone, "09/0F"},
    {"Tab", "Tab", kShift, "00/0F"},
    {"Backspace", "Backspace", kNone, "08/0E"},
    {"Backspace", "Backspace", kCtrl, "7F/0E"},
    {"Backspace", "Backspace", kAlt, "(none)"},
    {" ", "Space", kNone, "20/39"},
    {"ArrowUp", "ArrowUp", kNone, "00/48"},
    {"ArrowDown", "ArrowDown", kNone, "00/50"},
    {"ArrowLeft", "ArrowLeft", kNone, "00/4B"},
    {"ArrowRight", "ArrowRight", kNone, "00/4D"},
    {"ArrowLeft", "ArrowLeft", kCtrl, "00/73"},
    {"PageUp", "PageUp", kNone, "00/49"},
    {"PageDown", "PageDown", kNone, "00/51"},
    {"PageDown", "PageDown", kCtrl, "00/76"},
    {"Home", "Home", kNone, "00/47"},
    {"Home", "Numpad7", kNone, "00/47"},  // the keypad with NumLock off
    {"End", "End", kNone, "00/4F"},
    {"Home", "Home", kCtrl, "00/77"},
    {"Insert", "Insert", kNone, "00/52"},
    {"Delete", "Delete", kNone, "00/53"},
    {"Delete", "Delete", kShift, "00/53"},
    {"F1", "F1", kNone, "00/3B"},
    {"F5", "F5", kNone, "00/3F"},
    {"F10", "F10", kNone, "00/44"},
    {"F1", "F1", kShift, "00/54"},
    {"F10", "F10", kCtrl, "00/67"},
    {"F3", "F3", kAlt, "00/6A"},
    {"F11", "F11", kNone, "(none)"},
    {"F12", "F12", kNone, "(none)"},
    {"t", "KeyT", kNone, "74/14"},
    {"T", "KeyT", kShift, "54/14"},
    {"5", "Digit5", kNone, "35/06"},
    {"%", "Digit5", kShift, "25/06"},
    {"5", "Numpad5", kNone, "35/06"},
    {"s", "KeyS", kCtrl, "13/1F"},
    {"S", "KeyS", kCtrl | kShift, "13/1F"},
    {"s", "KeyS", kAlt, "00/1F"},
    {"\xC3\x9F", "KeyS", kAlt, "00/1F"},  // Alt+S where Alt types a character (ß)
    {"q", "KeyQ", kCtrl, "11/10"},
    {"y", "KeyZ", kCtrl, "19/15"},  // a German keyboard: the letter counts, not its place
    {"[", "BracketLeft", kCtrl, "1B/1A"},
    {"1", "Digit1", kAlt, "00/78"},
    {"0", "Digit0", kAlt, "00/81"},
    {"=", "Equal", kAlt, "00/83"},
    {"@", "KeyQ", kCtrl | kAlt, "40/03"},        // AltGr+Q on a German keyboard
    {"\xC3\xA9", "Digit2", kNone, "82/00"},      // é on a French keyboard: code page 437's 82h
    {"\xC2\xA3", "Backslash", kShift, "9C/00"},  // £
    {"\xE2\x82\xAC", "KeyE", kCtrl | kAlt, "(none)"},  // € has no code in code page 437
    {"\xF0\x9F\x98\x80", "", kNone, "(none)"},         // beyond the basic plane
    {"s", "KeyS", kMeta, "(none)"},
    {"Shift", "ShiftLeft", kShift, "(none)"},
    {"Control", "ControlLeft", kCtrl, "(none)"},
    {"Dead", "BracketLeft", kNone, "(none)"},
    {"Unidentified", "", kNone, "(none)"},
    {"", "", kNone, "(none)"},
};

TEST(WebKeys, BrowserKeysAsPcKeys) {
  for (const KeyCase& c : kCases) {
    // As the page passes it: one character, or the name of a key.
    const std::u32string characters = Utf32(c.key);
    const char32_t character = characters.size() == 1 ? characters[0] : 0;
    const BrowserKey key{character,
                         character == 0 ? std::string_view(c.key) : std::string_view(),
                         c.code,
                         (c.held & kShift) != 0,
                         (c.held & kCtrl) != 0,
                         (c.held & kAlt) != 0,
                         (c.held & kMeta) != 0};
    EXPECT_EQ(Describe(PcKeyOf(key)), c.expected) << c.key << " " << c.code << " held " << c.held;
  }
}

}  // namespace
}  // namespace foliant::web
