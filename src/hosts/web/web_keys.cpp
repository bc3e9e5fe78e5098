#include "hosts/web/web_keys.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "cp437/cp437.h"
#include "platform/pc_keyboard.h"

namespace foliant::web {

namespace {

// The browser's names of the keys that are not characters, and the key
// script's names of the same keys.
struct NamedKey {
  std::string_view browser;
  std::string_view pc;
};
constexpr std::array<NamedKey, 25> kNamedKeys{{
    {"Escape", "Esc"},  {"Enter", "Enter"},    {"Tab", "Tab"},        {"Backspace", "Bksp"},
    {"ArrowUp", "Up"},  {"ArrowDown", "Down"}, {"ArrowLeft", "Left"}, {"ArrowRight", "Right"},
    {"PageUp", "PgUp"}, {"PageDown", "PgDn"},  {"Home", "Home"},      {"End", "End"},
    {"Insert", "Ins"},  {"Delete", "Del"},     {"F1", "F1"},          {"F2", "F2"},
    {"F3", "F3"},       {"F4", "F4"},          {"F5", "F5"},          {"F6", "F6"},
    {"F7", "F7"},       {"F8", "F8"},          {"F9", "F9"},          {"F10", "F10"},
    {"Esc", "Esc"},
}};

// Ctrl with the keys beyond the letters that give a control character on the PC.
struct CtrlCharacter {
  char character;
  platform::Key key;
};
constexpr std::array<CtrlCharacter, 6> kCtrlCharacters{{
    {'[', {0x1B, 0x1A}},
    {']', {0x1D, 0x1B}},
    {'\\', {0x1C, 0x2B}},
    {'-', {0x1F, 0x0C}},
    {'6', {0x1E, 0x07}},
    {'2', {0x00, 0x03}},
}};

constexpr platform::Key kShiftTab{0x00, platform::scan::kTab};
constexpr platform::Key kCtrlEnter{0x0A, platform::scan::kEnter};
constexpr platform::Key kCtrlBackspace{0x7F, platform::scan::kBackspace};

// The letter of a key, by what it types or else by where it is ("KeyS").
std::optional<char> LetterOf(const BrowserKey& key) {
  if (key.character < 0x80 && std::isalpha(static_cast<int>(key.character))) {
    return static_cast<char>(key.character);
  }
  if (key.code.size() == 4 && key.code.starts_with("Key") && key.code[3] >= 'A' &&
      key.code[3] <= 'Z') {
    return key.code[3];
  }
  return std::nullopt;
}

// The character of the key's place on a US keyboard, for Ctrl and Alt with the
// digit row and the punctuation, whatever the layout types there.
std::optional<char> UsCharacterAt(std::string_view code) {
  if (code.size() == 6 && code.starts_with("Digit")) {
    return code[5];
  }
  constexpr std::array<std::pair<std::string_view, char>, 5> kPlaces{{
      {"BracketLeft", '['},
      {"BracketRight", ']'},
      {"Backslash", '\\'},
      {"Minus", '-'},
      {"Equal", '='},
  }};
  for (const auto& [name, character] : kPlaces) {
    if (code == name) {
      return character;
    }
  }
  return std::nullopt;
}

std::optional<platform::Key> NamedPcKey(const BrowserKey& key, platform::Key base) {
  const bool modified = key.shift || key.ctrl || key.alt;
  if (!modified || base.character == 0) {
    return platform::ModifiedKey(base, {key.shift, key.ctrl, key.alt});
  }
  // Esc, Enter, Tab and Backspace keep their meaning with Shift; Ctrl makes
  // what the PC makes of Enter and Backspace; Alt with them is a key of the
  // enhanced keyboard only.
  if (key.alt) {
    return std::nullopt;
  }
  if (key.ctrl) {
    if (base.scan == platform::scan::kEnter) {
      return kCtrlEnter;
    }
    if (base.scan == platform::scan::kBackspace) {
      return kCtrlBackspace;
    }
    return std::nullopt;
  }
  return base.scan == platform::scan::kTab ? kShiftTab : base;
}

std::optional<platform::Key> CtrlPcKey(const BrowserKey& key) {
  if (const std::optional<char> letter = LetterOf(key)) {
    return platform::CtrlKey(*letter);
  }
  if (key.character == ' ') {
    return platform::Key{0x20, platform::scan::kSpace};
  }
  if (const std::optional<char> place = UsCharacterAt(key.code)) {
    for (const CtrlCharacter& entry : kCtrlCharacters) {
      if (entry.character == *place) {
        return entry.key;
      }
    }
  }
  return std::nullopt;
}

std::optional<platform::Key> AltPcKey(const BrowserKey& key) {
  if (const std::optional<char> letter = LetterOf(key)) {
    return platform::AltKey(*letter);
  }
  if (const std::optional<char> place = UsCharacterAt(key.code)) {
    return platform::AltCharacterKey(*place);
  }
  return std::nullopt;
}

std::optional<platform::Key> CharacterPcKey(char32_t character) {
  if (character >= 0x20 && character < 0x7F) {
    return platform::KeyForCharacter(static_cast<char>(character));
  }
  if (const std::optional<uint8_t> code = cp437::Cp437CodeOf(character)) {
    return platform::Key{*code, 0x00};
  }
  return std::nullopt;
}

// Whether a key typed alone (a printable character) has this scan code, other
// than S, whose character the viewer reads before its scan code.
bool PlainKeyHasScan(uint8_t scan) {
  for (char character = 0x20; character < 0x7F; ++character) {
    const std::optional<platform::Key> key = platform::KeyForCharacter(character);
    if (character != 'S' && character != 's' && key && key->scan == scan) {
      return true;
    }
  }
  return false;
}

// The scan codes the viewer reads beside the key table's: F1-F10 (the label
// jumps) and the keys its prompts and the automatic scrolling read.
bool ViewerReadsScan(uint8_t scan, std::span<const uint8_t> scan_table) {
  constexpr std::array<uint8_t, 9> kRead{
      platform::scan::kEsc,    platform::scan::kEnter,  platform::scan::kBackspace,
      platform::scan::kInsert, platform::scan::kDelete, platform::scan::kLeft,
      platform::scan::kRight,  platform::scan::kHome,   platform::scan::kEnd,
  };
  return (scan >= platform::scan::kF1 && scan <= platform::scan::kF10) ||
         std::find(kRead.begin(), kRead.end(), scan) != kRead.end() ||
         std::find(scan_table.begin(), scan_table.end(), scan) != scan_table.end();
}

}  // namespace

std::optional<platform::Key> PageKeyOf(const BrowserKey& key, std::span<const uint8_t> scan_table) {
  const std::optional<platform::Key> pc_key = PcKeyOf(key);
  if (!pc_key) {
    return std::nullopt;
  }
  if (key.character != 0) {
    if ((!key.ctrl && !key.alt) || (key.ctrl && key.alt)) {
      return pc_key;
    }
    const bool in_table =
        std::find(scan_table.begin(), scan_table.end(), pc_key->scan) != scan_table.end();
    if (key.ctrl && key.shift) {
      return std::nullopt;
    }
    return in_table && !PlainKeyHasScan(pc_key->scan) ? pc_key : std::nullopt;
  }
  if (!key.shift && !key.ctrl && !key.alt) {
    return pc_key;
  }
  return ViewerReadsScan(pc_key->scan, scan_table) ? pc_key : std::nullopt;
}

std::optional<platform::Key> PcKeyOf(const BrowserKey& key) {
  if (key.meta) {
    return std::nullopt;
  }
  if (key.character == 0) {
    for (const NamedKey& named : kNamedKeys) {
      if (key.name == named.browser) {
        return NamedPcKey(key, *platform::NamedKey(named.pc));
      }
    }
    return std::nullopt;
  }
  // Ctrl and Alt together are AltGr on many layouts: the character it types.
  if (key.ctrl && key.alt) {
    return CharacterPcKey(key.character);
  }
  if (key.ctrl) {
    return CtrlPcKey(key);
  }
  if (key.alt) {
    return AltPcKey(key);
  }
  return CharacterPcKey(key.character);
}

}  // namespace foliant::web
