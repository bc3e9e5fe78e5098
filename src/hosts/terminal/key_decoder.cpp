#include "hosts/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "cp437/cp437.h"
#include "platform/pc_keyboard.h"

namespace foliant::terminal {

namespace {

using platform::ascii::kEsc;
constexpr std::size_t kLongestSequence = 40;
// Bracketed paste: what the terminal sends around pasted text.
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

constexpr platform::Key kEscKey{0x1B, platform::scan::kEsc};
constexpr platform::Key kBackspaceKey{0x08, platform::scan::kBackspace};
constexpr platform::Key kTabKey{0x09, platform::scan::kTab};
constexpr platform::Key kShiftTabKey{0x00, platform::scan::kTab};
constexpr platform::Key kEnterKey{0x0D, platform::scan::kEnter};
constexpr platform::Key kUpKey{0x00, platform::scan::kUp};
constexpr platform::Key kDownKey{0x00, platform::scan::kDown};
constexpr platform::Key kLeftKey{0x00, platform::scan::kLeft};
constexpr platform::Key kRightKey{0x00, platform::scan::kRight};
constexpr platform::Key kHomeKey{0x00, platform::scan::kHome};
constexpr platform::Key kEndKey{0x00, platform::scan::kEnd};
constexpr platform::Key kPgUpKey{0x00, platform::scan::kPgUp};
constexpr platform::Key kPgDnKey{0x00, platform::scan::kPgDn};
constexpr platform::Key kInsertKey{0x00, platform::scan::kInsert};
constexpr platform::Key kDeleteKey{0x00, platform::scan::kDelete};

using platform::FunctionKey;

// A key told by the final byte of a sequence.
struct FinalLetterKey {
  char final_byte;
  platform::Key key;
};

// The final letter of ESC [ X, ESC [ 1 ; m X and ESC O X: the cursor keys in
// both cursor modes, Home and End of xterm, F1-F4 of xterm, tmux and screen.
constexpr std::array<FinalLetterKey, 10> kFinalLetters{{
    {'A', kUpKey},
    {'B', kDownKey},
    {'C', kRightKey},
    {'D', kLeftKey},
    {'H', kHomeKey},
    {'F', kEndKey},
    {'P', FunctionKey(1)},
    {'Q', FunctionKey(2)},
    {'R', FunctionKey(3)},
    {'S', FunctionKey(4)},
}};

// The numeric keypad in application mode (ESC O and a letter), with NumLock
// on: the digit with the keypad key's own scan code, as the PC gives it.
// clang-format off
constexpr std::array<FinalLetterKey, 16> kKeypadKeys{{
    {'p', {'0', 0x52}}, {'q', {'1', 0x4F}}, {'r', {'2', 0x50}}, {'s', {'3', 0x51}},
    {'t', {'4', 0x4B}}, {'u', {'5', 0x4C}}, {'v', {'6', 0x4D}}, {'w', {'7', 0x47}},
    {'x', {'8', 0x48}}, {'y', {'9', 0x49}}, {'n', {'.', 0x53}}, {'M', {0x0D, 0x1C}},
    {'k', {'+', 0x4E}}, {'m', {'-', 0x4A}}, {'j', {'*', 0x37}}, {'o', {'/', 0x35}},
}};
// clang-format on

// F1-F5 of the linux console: ESC [ [ and a letter from A.
constexpr char kFirstLinuxFunctionLetter = 'A';
constexpr int kLinuxFunctionKeys = 5;

// Each letter means one key: no letter in either table twice, none in both
// (ESC O takes a letter of either), and every row filled.
template <std::size_t kSize>
constexpr bool Contains(const std::array<FinalLetterKey, kSize>& table, char letter) {
  return std::ranges::count(table, letter, &FinalLetterKey::final_byte) > 0;
}
template <std::size_t kSize>
constexpr bool EachLetterOnce(const std::array<FinalLetterKey, kSize>& table) {
  for (const FinalLetterKey& row : table) {
    if (row.final_byte < 0x40 || row.final_byte > 0x7E ||
        std::ranges::count(table, row.final_byte, &FinalLetterKey::final_byte) != 1) {
      return false;
    }
  }
  return true;
}
static_assert(EachLetterOnce(kFinalLetters) && EachLetterOnce(kKeypadKeys));
static_assert(std::ranges::none_of(kKeypadKeys, [](const FinalLetterKey& row) {
  return Contains(kFinalLetters, row.final_byte);
}));

std::optional<platform::Key> KeyOfLetter(std::span<const FinalLetterKey> table, char final_byte) {
  for (const FinalLetterKey& row : table) {
    if (row.final_byte == final_byte) {
      return row.key;
    }
  }
  return std::nullopt;
}

// A key with the modifier parameter of an xterm sequence (2 Shift, 3 Alt,
// 5 Ctrl and their sums plus one); Meta alone is no PC key.
std::optional<platform::Key> WithModifier(platform::Key base, int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  if (bits != 0 && (bits & 7) == 0) {
    return std::nullopt;
  }
  return platform::ModifiedKey(base, {(bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0});
}

// ESC [ n ~ (the editing keys and the function keys of VT220 and its heirs).
std::optional<platform::Key> TildeKey(int number) {
  // clang-format off
  switch (number) {
    case 1: case 7: return kHomeKey;
    case 2: return kInsertKey;
    case 3: return kDeleteKey;
    case 4: case 8: return kEndKey;
    case 5: return kPgUpKey;
    case 6: return kPgDnKey;
    case 11: case 12: case 13: case 14: case 15: return FunctionKey(number - 10);
    case 17: case 18: case 19: case 20: case 21: return FunctionKey(number - 11);
    default: return std::nullopt;
  }
  // clang-format on
}

std::optional<platform::Key> LetterKey(char final_byte) {
  return KeyOfLetter(kFinalLetters, final_byte);
}

// Numbers separated by semicolons; an empty one is 0. False for anything else.
bool ParseNumbers(std::string_view text, std::vector<int>& numbers) {
  numbers.assign(1, 0);
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 100000);
    } else {
      return false;
    }
  }
  return true;
}

std::optional<platform::Key> CsiKey(std::string_view parameters, char final_byte) {
  std::vector<int> numbers;
  if (!ParseNumbers(parameters, numbers) || numbers.size() > 2) {
    return std::nullopt;
  }
  const int modifier = numbers.size() > 1 ? numbers[1] : 1;
  std::optional<platform::Key> base;
  if (final_byte == '~') {
    base = TildeKey(numbers[0]);
  } else if (final_byte == 'Z' && parameters.empty()) {
    base = kShiftTabKey;
  } else if (numbers[0] <= 1) {
    base = LetterKey(final_byte);
  }
  if (!base) {
    return std::nullopt;
  }
  return WithModifier(*base, modifier);
}

// The mouse wheel: button 64 up, 65 down, with the modifier bits 4, 8 and 16.
std::optional<platform::Key> WheelKey(int button) {
  switch (button & ~0x1C) {
    case 64:
      return kUpKey;
    case 65:
      return kDownKey;
    default:
      return std::nullopt;
  }
}

bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

KeyDecoder::KeyDecoder(KeyDecoderOptions options)
    : backspace_bytes_(std::move(options.backspace_bytes)),
      escape_delay_ms_(std::max(0, options.escape_delay_ms)) {
  // Only sequences that start with Esc are matched as sequences; single
  // bytes go through the PC key map.
  for (KeySequence& sequence : options.described) {
    if (sequence.bytes.size() >= 2 && sequence.bytes[0] == '\x1b') {
      table_.push_back(std::move(sequence));
    }
  }
}

void KeyDecoder::Add(uint8_t byte) {
  pending_.push_back(static_cast<char>(byte));
  Decode(false);
}

void KeyDecoder::Add(std::string_view bytes) {
  for (char byte : bytes) {
    Add(static_cast<uint8_t>(byte));
  }
}

void KeyDecoder::Timeout(int quiet_ms) {
  if (quiet_ms >= escape_delay_ms_) {
    Decode(true);
  }
}

std::optional<platform::Key> KeyDecoder::Take() {
  if (keys_.empty()) {
    return std::nullopt;
  }
  const platform::Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Decode(bool timed_out) {
  while (!pending_.empty()) {
    const Step step = DecodeFront(pending_, timed_out);
    if (!step.complete) {
      return;
    }
    if (step.key) {
      keys_.push_back(*step.key);
    }
    if (step.paste != Paste::kGoesOn) {
      pasting_ = step.paste == Paste::kStarts;
    }
    pending_.erase(0, std::max<std::size_t>(step.used, 1));
  }
}

KeyDecoder::Step KeyDecoder::DecodeFront(std::string_view bytes, bool timed_out) const {
  if (pasting_) {
    return DecodePasted(bytes, timed_out);
  }
  const auto first = static_cast<uint8_t>(bytes[0]);
  if (first == kEsc) {
    return DecodeEscape(bytes, timed_out);
  }
  if (first >= 0x80) {
    return DecodeUtf8(bytes, timed_out);
  }
  return {true, 1, SingleByteKey(first)};
}

// Pasted text until the paste's end: printable characters are their keys,
// and every control byte (an Esc that does not start the end included) is
// dropped.
KeyDecoder::Step KeyDecoder::DecodePasted(std::string_view bytes, bool timed_out) const {
  const auto first = static_cast<uint8_t>(bytes[0]);
  if (first == kEsc) {
    if (bytes.substr(0, kPasteEnd.size()) == kPasteEnd) {
      return {true, kPasteEnd.size(), std::nullopt, Paste::kEnds};
    }
    if (!timed_out && bytes.size() < kPasteEnd.size() && kPasteEnd.starts_with(bytes)) {
      return Step{};
    }
    return {true, 1, std::nullopt};
  }
  if (first >= 0x80) {
    return DecodeUtf8(bytes, timed_out);
  }
  if (first < 0x20 || first == 0x7F) {
    return {true, 1, std::nullopt};
  }
  return {true, 1, SingleByteKey(first)};
}

std::optional<platform::Key> KeyDecoder::SingleByteKey(uint8_t byte) const {
  if (byte == 0x08 || byte == 0x7F ||
      std::find(backspace_bytes_.begin(), backspace_bytes_.end(), byte) != backspace_bytes_.end()) {
    return kBackspaceKey;
  }
  switch (byte) {
    case 0x00:
      return platform::Key{0x00, 0x03};  // Ctrl+2 (Ctrl+@, Ctrl+Space)
    case 0x09:
      return kTabKey;
    case 0x0D:
      return kEnterKey;
    case 0x1C:
      return platform::Key{0x1C, 0x2B};  // Ctrl+Backslash
    case 0x1D:
      return platform::Key{0x1D, 0x1B};  // Ctrl+]
    case 0x1E:
      return platform::Key{0x1E, 0x07};  // Ctrl+6
    case 0x1F:
      return platform::Key{0x1F, 0x0C};  // Ctrl+-
    default:
      break;
  }
  if (byte >= 0x01 && byte <= 0x1A) {
    return platform::CtrlKey(static_cast<char>('a' + byte - 1));
  }
  return platform::KeyForCharacter(static_cast<char>(byte));
}

// A character typed beyond ASCII becomes its code page 437 character with no
// scan code, as the PC's Alt+keypad entry gives it; others are dropped.
KeyDecoder::Step KeyDecoder::DecodeUtf8(std::string_view bytes, bool timed_out) const {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  std::size_t length = 0;
  char32_t code_point = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return {true, 1, std::nullopt};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) {
      return timed_out ? Step{true, bytes.size(), std::nullopt} : Step{};
    }
    const auto byte = static_cast<uint8_t>(bytes[i]);
    if (!IsContinuation(byte)) {
      return {true, i, std::nullopt};
    }
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  const std::optional<uint8_t> code = cp437::Cp437CodeOf(code_point);
  return {true, length,
          code ? std::optional<platform::Key>(platform::Key{*code, 0x00}) : std::nullopt};
}

std::optional<KeyDecoder::Step> KeyDecoder::LookUp(std::string_view bytes, bool timed_out) const {
  const KeySequence* best = nullptr;
  for (const KeySequence& sequence : table_) {
    const std::string_view candidate = sequence.bytes;
    // Compared here a byte at a time: most sequences differ from the
    // second byte or the third on, where the C library's compare would
    // cost a call each.
    const std::size_t common = std::min(candidate.size(), bytes.size());
    std::size_t same = 0;
    while (same < common && candidate[same] == bytes[same]) {
      ++same;
    }
    if (same < common) {
      continue;
    }
    if (candidate.size() > bytes.size()) {
      if (!timed_out) {
        return Step{};  // the start of a known sequence: wait for the rest
      }
    } else if (best == nullptr || candidate.size() > best->bytes.size()) {
      best = &sequence;
    }
  }
  if (best == nullptr) {
    return std::nullopt;
  }
  return Step{true, best->bytes.size(), best->key};
}

// Mouse reports: the legacy form carries three raw bytes, the SGR form
// numbers; only the wheel means something here.
KeyDecoder::Step KeyDecoder::DecodeMouse(std::string_view bytes, bool timed_out) {
  if (bytes[2] == 'M') {
    if (bytes.size() < 6) {
      return timed_out ? Step{true, bytes.size(), std::nullopt} : Step{};
    }
    return {true, 6, WheelKey(static_cast<uint8_t>(bytes[3]) - 32)};
  }
  std::size_t end = 3;
  while (end < bytes.size() && end < kLongestSequence &&
         ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
    ++end;
  }
  if (end == bytes.size()) {
    return timed_out || end >= kLongestSequence ? Step{true, bytes.size(), std::nullopt} : Step{};
  }
  if (bytes[end] != 'M' && bytes[end] != 'm') {
    return {true, end, std::nullopt};
  }
  std::vector<int> numbers;
  ParseNumbers(bytes.substr(3, end - 3), numbers);
  const bool press = bytes[end] == 'M';
  return {true, end + 1, press ? WheelKey(numbers[0]) : std::nullopt};
}

// ESC [ or ESC O, parameter bytes, intermediate bytes, one final byte. These
// carry the forms that common terminals send whatever their description says:
// the cursor keys in both cursor modes, the editing keys of xterm, tmux,
// screen, the linux console and rxvt, F1-F10 in the xterm and rxvt forms, the
// keypad in application mode, and the keys with modifiers.
KeyDecoder::Step KeyDecoder::DecodeControlSequence(std::string_view bytes, bool timed_out) {
  const char introducer = bytes[1];
  std::size_t end = 2;
  while (end < bytes.size() && bytes[end] >= 0x30 && bytes[end] <= 0x3F) {
    ++end;
  }
  const std::size_t parameters_end = end;
  while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) {
    ++end;
  }
  if (end >= kLongestSequence) {
    return {true, end, std::nullopt};
  }
  if (end == bytes.size()) {
    if (!timed_out) {
      return Step{};
    }
    // Alt+O stands alone; the rest of a broken sequence is dropped.
    const bool alt_o = bytes.size() == 2 && introducer == 'O';
    return {true, bytes.size(), alt_o ? platform::AltKey('O') : std::nullopt};
  }
  const auto final_byte = static_cast<uint8_t>(bytes[end]);
  if (final_byte < 0x40 || final_byte > 0x7E) {
    return {true, end, std::nullopt};  // broken off by a control byte: start again there
  }
  const std::string_view parameters = bytes.substr(2, parameters_end - 2);
  if (parameters_end != end) {
    return {true, end + 1, std::nullopt};
  }
  if (introducer == '[') {
    return {true, end + 1, CsiKey(parameters, static_cast<char>(final_byte))};
  }
  if (parameters.empty()) {
    if (std::optional<platform::Key> keypad =
            KeyOfLetter(kKeypadKeys, static_cast<char>(final_byte))) {
      return {true, end + 1, keypad};
    }
  }
  // ESC O with a modifier digit, as older xterms send for Shift+F1.
  std::vector<int> numbers;
  std::optional<platform::Key> key;
  if (ParseNumbers(parameters, numbers) && numbers.size() == 1) {
    if (std::optional<platform::Key> base = LetterKey(static_cast<char>(final_byte))) {
      key = WithModifier(*base, numbers[0]);
    }
  }
  return {true, end + 1, key};
}

// ESC [ [ and a letter, the linux console's F1-F5. Another byte after ESC [ [
// ends the sequence there, as it would end any control sequence, and is
// decoded again on its own.
KeyDecoder::Step KeyDecoder::DecodeLinuxFunctionKey(std::string_view bytes, bool timed_out) {
  if (bytes.size() < 4) {
    return timed_out ? Step{true, bytes.size(), std::nullopt} : Step{};
  }
  const int number = bytes[3] - kFirstLinuxFunctionLetter + 1;
  if (number < 1 || number > kLinuxFunctionKeys) {
    return {true, 3, std::nullopt};
  }
  return {true, 4, FunctionKey(number)};
}

KeyDecoder::Step KeyDecoder::DecodeEscape(std::string_view bytes, bool timed_out) const {
  if (bytes.size() == 1) {
    return timed_out ? Step{true, 1, kEscKey} : Step{};
  }
  if (bytes.starts_with(kPasteStart)) {
    return {true, kPasteStart.size(), std::nullopt, Paste::kStarts};
  }
  if (std::optional<Step> known = LookUp(bytes, timed_out)) {
    return *known;
  }
  const auto second = static_cast<uint8_t>(bytes[1]);
  if (second == kEsc) {
    // Esc Esc: two Esc keys when nothing follows; otherwise Alt with a key
    // sequence, which the PC's plain read does not report.
    const Step inner = DecodeEscape(bytes.substr(1), timed_out);
    if (!inner.complete) {
      return inner;
    }
    return inner.used == 1 ? Step{true, 1, kEscKey} : Step{true, 1 + inner.used, std::nullopt};
  }
  if (second == '[' && bytes.size() >= 3 && (bytes[2] == 'M' || bytes[2] == '<')) {
    return DecodeMouse(bytes, timed_out);
  }
  if (second == '[' && bytes.size() >= 3 && bytes[2] == '[') {
    return DecodeLinuxFunctionKey(bytes, timed_out);
  }
  if (second == '[' || second == 'O') {
    return DecodeControlSequence(bytes, timed_out);
  }
  if (second >= 0x20 && second <= 0x7E) {
    return {true, 2,
            platform::AltCharacterKey(static_cast<char>(second))};  // Alt sends Esc before the key
  }
  if (second >= 0x80) {
    return {true, 1, std::nullopt};  // Alt with a character beyond ASCII: the character alone
  }
  return {true, 2, std::nullopt};  // Alt with Enter, Backspace, Tab: keys of the enhanced keyboard
}

int EscapeDelayFromEnvironment(const char* value) {
  if (value == nullptr || *value == '\0') {
    return kDefaultEscapeDelayMs;
  }
  int delay = 0;
  const char* end = value + std::strlen(value);
  const auto [stop, error] = std::from_chars(value, end, delay);
  if (error != std::errc() || stop != end || delay < 0 || delay > 10000) {
    return kDefaultEscapeDelayMs;
  }
  return delay;
}

}  // namespace foliant::terminal
