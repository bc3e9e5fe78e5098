#include "hosts/web/web_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/key_names.h"

namespace foliant::web {
namespace {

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

// A key as the page passes it: one character, or the name of a key.
struct PassedKey {
  std::u32string characters;
  BrowserKey key;
  explicit PassedKey(const KeyCase& c) : characters(Utf32(c.key)) {
    const char32_t character = characters.size() == 1 ? characters[0] : 0;
    key = {character,
           character == 0 ? std::string_view(c.key) : std::string_view(),
           c.code,
           (c.held & kShift) != 0,
           (c.held & kCtrl) != 0,
           (c.held & kAlt) != 0,
           (c.held & kMeta) != 0};
  }
};

TEST(WebKeys, BrowserKeysAsPcKeys) {
  for (const KeyCase& c : kCases) {
    EXPECT_EQ(testing::KeyName(PcKeyOf(PassedKey(c).key)), c.expected)
        << c.key << " " << c.code << " held " << c.held;
  }
}

// The viewer's key table as a document stores it: Left Right Home End Esc
// PgUp PgDn Down Up T F C N S U.
constexpr uint8_t kStandardTable[] = {0x4B, 0x4D, 0x47, 0x4F, 0x01, 0x49, 0x51, 0x50,
                                      0x48, 0x14, 0x21, 0x2E, 0x31, 0x1F, 0x16};
// One that gives writing out to Alt+1, the line number to Ctrl+PgDn and
// scrolling by itself to Shift+F1.
constexpr uint8_t kOtherTable[] = {0x4B, 0x4D, 0x47, 0x4F, 0x01, 0x49, 0x51, 0x50,
                                   0x48, 0x78, 0x21, 0x2E, 0x76, 0x54, 0x16};

struct PageKeyCase {
  KeyCase key;
  const char* standard;  // what the page takes with the standard table
  const char* other;     // and with the other one
};

// Which keys the page takes from the browser: the ones the viewer reads.
constexpr PageKeyCase kPageKeyCases[] = {
    {{"PageDown", "PageDown", kNone, ""}, "00/51", "00/51"},
    {{"t", "KeyT", kNone, ""}, "74/14", "74/14"},
    {{"Tab", "Tab", kNone, ""}, "09/0F", "09/0F"},
    {{"F5", "F5", kNone, ""}, "00/3F", "00/3F"},
    {{"%", "Digit5", kShift, ""}, "25/06", "25/06"},
    {{"@", "KeyQ", kCtrl | kAlt, ""}, "40/03", "40/03"},  // AltGr
    {{"ArrowUp", "ArrowUp", kShift, ""}, "00/48", "00/48"},
    {{"Delete", "Delete", kShift, ""}, "00/53", "00/53"},
    {{"Enter", "Enter", kCtrl, ""}, "0A/1C", "0A/1C"},
    {{"s", "KeyS", kCtrl, ""}, "13/1F", "(none)"},
    {{"s", "KeyS", kAlt, ""}, "00/1F", "(none)"},
    {{"S", "KeyS", kCtrl | kShift, ""}, "(none)", "(none)"},  // Ctrl+Shift: the browser's
    {{"f", "KeyF", kCtrl, ""}, "(none)", "(none)"},           // the browser's find
    {{"c", "KeyC", kCtrl, ""}, "(none)", "(none)"},           // copy
    {{"f", "KeyF", kAlt, ""}, "(none)", "(none)"},            // the browser's menu
    {{"r", "KeyR", kCtrl, ""}, "(none)", "(none)"},           // reload
    {{"1", "Digit1", kAlt, ""}, "(none)", "00/78"},
    {{"-", "Minus", kCtrl, ""}, "(none)", "(none)"},  // zoom out
    {{"=", "Equal", kCtrl, ""}, "(none)", "(none)"},  // zoom in
    {{"0", "Digit0", kCtrl, ""}, "(none)", "(none)"},
    {{"PageDown", "PageDown", kCtrl, ""}, "(none)", "00/76"},
    {{"Tab", "Tab", kCtrl, ""}, "(none)", "(none)"},
    {{"Tab", "Tab", kShift, ""}, "(none)", "(none)"},
    {{"ArrowLeft", "ArrowLeft", kAlt, ""}, "(none)", "(none)"},  // back
    {{"F1", "F1", kShift, ""}, "(none)", "00/54"},
    {{"F10", "F10", kShift, ""}, "(none)", "(none)"},  // the context menu
    {{"F11", "F11", kNone, ""}, "(none)", "(none)"},
    {{"F12", "F12", kNone, ""}, "(none)", "(none)"},
    {{"x", "KeyX", kMeta, ""}, "(none)", "(none)"},
    {{"Shift", "ShiftLeft", kShift, ""}, "(none)", "(none)"},
    {{"Meta", "MetaLeft", kMeta, ""}, "(none)", "(none)"},
    {{"Alt", "AltLeft", kAlt, ""}, "(none)", "(none)"},
    {{"Unidentified", "", kNone, ""}, "(none)", "(none)"},  // a phone's keyboard
};

TEST(WebKeys, PageTakesTheKeysTheViewerReads) {
  for (const PageKeyCase& c : kPageKeyCases) {
    const PassedKey passed(c.key);
    EXPECT_EQ(testing::KeyName(PageKeyOf(passed.key, kStandardTable)), c.standard)
        << c.key.key << " " << c.key.code << " held " << c.key.held;
    EXPECT_EQ(testing::KeyName(PageKeyOf(passed.key, kOtherTable)), c.other)
        << c.key.key << " " << c.key.code << " held " << c.key.held << ", the other table";
  }
}

}  // namespace
}  // namespace foliant::web
