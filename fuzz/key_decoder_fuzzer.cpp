// Fuzzes the terminal key decoder two ways with each input.
//
// Any bytes, in any split, with any quiet times between the pieces: the
// decoder never gives more keys than bytes, nothing waits once the line has
// been quiet for the escape delay, and a quiet time shorter than the delay
// changes nothing (the same bytes with only the long quiet times give the
// same keys).
//
// Keys as terminals send them (the sequences of real terminal descriptions and
// the common forms, printable and control characters, Alt with a key, UTF-8
// characters, modifiers, wheel reports), with the line quiet wherever the
// decoder cannot yet tell what came: the decoder gives exactly those keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cp437/cp437.h"
#include "fuzz_check.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/terminal_description.h"
#include "platform/pc_keyboard.h"

namespace {

using foliant::platform::Key;
using foliant::terminal::KeyDecoder;
using foliant::terminal::KeyDecoderOptions;
using foliant::terminal::KeySequence;

// What a terminal sends for one key, and the key the PC gives for it (none:
// a report that means no key, as a wheel release).
struct Typed {
  std::string bytes;
  std::optional<Key> key;
};

struct Terminal {
  KeyDecoderOptions options;
  std::vector<Typed> typed;
};

Key Scan(uint8_t scan) {
  return Key{0x00, scan};
}

// The forms common terminals send whatever their description says.
std::vector<KeySequence> CommonForms() {
  constexpr uint8_t kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D, kHome = 0x47,
                    kEnd = 0x4F, kInsert = 0x52, kDelete = 0x53, kPgUp = 0x49, kPgDn = 0x51,
                    kF1 = 0x3B;
  std::vector<KeySequence> forms = {
      {"\x1b[A", Scan(kUp)},       {"\x1b[B", Scan(kDown)},     {"\x1b[C", Scan(kRight)},
      {"\x1b[D", Scan(kLeft)},     {"\x1bOA", Scan(kUp)},       {"\x1bOB", Scan(kDown)},
      {"\x1bOC", Scan(kRight)},    {"\x1bOD", Scan(kLeft)},     {"\x1b[H", Scan(kHome)},
      {"\x1bOH", Scan(kHome)},     {"\x1b[1~", Scan(kHome)},    {"\x1b[7~", Scan(kHome)},
      {"\x1b[F", Scan(kEnd)},      {"\x1bOF", Scan(kEnd)},      {"\x1b[4~", Scan(kEnd)},
      {"\x1b[8~", Scan(kEnd)},     {"\x1b[2~", Scan(kInsert)},  {"\x1b[3~", Scan(kDelete)},
      {"\x1b[5~", Scan(kPgUp)},    {"\x1b[6~", Scan(kPgDn)},    {"\x1b[Z", Scan(0x0F)},
      {"\x1b[15~", Scan(kF1 + 4)}, {"\x1b[17~", Scan(kF1 + 5)}, {"\x1b[18~", Scan(kF1 + 6)},
      {"\x1b[19~", Scan(kF1 + 7)}, {"\x1b[20~", Scan(kF1 + 8)}, {"\x1b[21~", Scan(kF1 + 9)},
      {"\x1b[[A", Scan(kF1)},      {"\x1b[[B", Scan(kF1 + 1)},  {"\x1b[[C", Scan(kF1 + 2)},
      {"\x1b[[D", Scan(kF1 + 3)},  {"\x1b[[E", Scan(kF1 + 4)},
  };
  const char* ss3_function = "PQRS";
  for (int i = 0; i < 4; ++i) {
    forms.push_back({std::string("\x1bO") + ss3_function[i], Scan(static_cast<uint8_t>(kF1 + i))});
    forms.push_back({"\x1b[1" + std::to_string(i + 1) + "~", Scan(static_cast<uint8_t>(kF1 + i))});
  }
  // The numeric keypad in application mode, with NumLock on.
  const std::vector<std::pair<char, Key>> keypad = {
      {'p', {'0', 0x52}}, {'q', {'1', 0x4F}}, {'r', {'2', 0x50}}, {'s', {'3', 0x51}},
      {'t', {'4', 0x4B}}, {'u', {'5', 0x4C}}, {'v', {'6', 0x4D}}, {'w', {'7', 0x47}},
      {'x', {'8', 0x48}}, {'y', {'9', 0x49}}, {'n', {'.', 0x53}}, {'M', {0x0D, 0x1C}},
      {'k', {'+', 0x4E}}, {'m', {'-', 0x4A}}, {'j', {'*', 0x37}}, {'o', {'/', 0x35}},
  };
  for (const auto& [final_byte, key] : keypad) {
    forms.push_back({std::string("\x1bO") + final_byte, key});
  }
  return forms;
}

// The description's sequences come first, so that a conflict goes its way.
void AddSequences(const std::vector<KeySequence>& described, std::vector<Typed>& typed) {
  std::vector<KeySequence> all;
  for (const KeySequence& sequence : described) {
    if (sequence.bytes.size() >= 2 && sequence.bytes[0] == '\x1b') {
      all.push_back(sequence);
    }
  }
  for (const KeySequence& sequence : CommonForms()) {
    all.push_back(sequence);
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    bool first = true;
    for (std::size_t j = 0; j < i; ++j) {
      first = first && all[j].bytes != all[i].bytes;
    }
    if (first) {
      typed.push_back({all[i].bytes, all[i].key});
    }
  }
}

std::vector<Typed> TypedKeys(const std::vector<KeySequence>& described) {
  std::vector<Typed> typed;
  AddSequences(described, typed);
  for (int c = 0x20; c < 0x7F; ++c) {
    typed.push_back({std::string(1, static_cast<char>(c)),
                     foliant::platform::KeyForCharacter(static_cast<char>(c))});
  }
  for (int c = 1; c <= 0x1A; ++c) {
    std::optional<Key> key = foliant::platform::CtrlKey(static_cast<char>('a' + c - 1));
    if (c == 0x08) {
      key = Key{0x08, 0x0E};  // Backspace
    } else if (c == 0x09) {
      key = Key{0x09, 0x0F};  // Tab
    } else if (c == 0x0D) {
      key = Key{0x0D, 0x1C};  // Enter
    }
    typed.push_back({std::string(1, static_cast<char>(c)), key});
  }
  typed.push_back({"\x7f", Key{0x08, 0x0E}});
  for (char c = 'a'; c <= 'z'; ++c) {
    typed.push_back({std::string("\x1b") + c, foliant::platform::AltKey(c)});
  }
  typed.push_back({"\x1bO", foliant::platform::AltKey('O')});
  for (char c = '1'; c <= '9'; ++c) {
    typed.push_back({std::string("\x1b") + c, Key{0x00, static_cast<uint8_t>(0x78 + c - '1')}});
  }
  typed.push_back({"\x1b", Key{0x1B, 0x01}});
  // Characters beyond ASCII, in UTF-8: the code page 437 character 80h-FFh
  // with that glyph, as the PC's Alt and keypad give it; the glyphs of the
  // codes below 20h are no key.
  for (int code = 1; code < 256; ++code) {
    const char32_t glyph = foliant::cp437::Cp437Glyph(static_cast<uint8_t>(code));
    if (glyph < 0x80) {
      continue;
    }
    std::string bytes;
    foliant::cp437::AppendUtf8(bytes, glyph);
    typed.push_back({bytes, code >= 0x80 ? std::optional<Key>(Key{static_cast<uint8_t>(code), 0})
                                         : std::nullopt});
  }
  // xterm's modifier forms, the PC's keys for them, and mouse wheel reports.
  const std::vector<Typed> more = {
      {"\x1b[1;5C", Key{0x00, 0x74}},     {"\x1b[1;5D", Key{0x00, 0x73}},
      {"\x1b[1;2A", Key{0x00, 0x48}},     {"\x1b[5;5~", Key{0x00, 0x84}},
      {"\x1b[6;5~", Key{0x00, 0x76}},     {"\x1b[1;5H", Key{0x00, 0x77}},
      {"\x1b[1;5F", Key{0x00, 0x75}},     {"\x1b[1;2P", Key{0x00, 0x54}},
      {"\x1b[1;5P", Key{0x00, 0x5E}},     {"\x1b[1;3P", Key{0x00, 0x68}},
      {"\x1b[15;5~", Key{0x00, 0x62}},    {"\x1b[21;3~", Key{0x00, 0x71}},
      {"\x1bO2P", Key{0x00, 0x54}},       {"\x1b[<64;10;5M", Key{0x00, 0x48}},
      {"\x1b[<65;1;1M", Key{0x00, 0x50}}, {"\x1b[<64;10;5m", std::nullopt},
      {"\x1b[<0;3;3M", std::nullopt},     {"\x1b[M`!!", Key{0x00, 0x48}},
      {"\x1b[Ma!!", Key{0x00, 0x50}},     {"\x1b[M !!", std::nullopt},
      {"\x1b[1;3A", std::nullopt},        {"\x1b[99~", std::nullopt},
  };
  typed.insert(typed.end(), more.begin(), more.end());
  return typed;
}

std::vector<Terminal> MakeTerminals() {
  std::vector<Terminal> terminals;
  terminals.push_back({KeyDecoderOptions{}, TypedKeys({})});
  for (const char* name : {"xterm-256color", "linux", "rxvt-unicode", "screen", "vt100"}) {
    std::string error;
    if (const auto description = foliant::terminal::DescribeTerminal(name, error)) {
      KeyDecoderOptions options;
      options.described = description->keys;
      options.backspace_bytes = description->backspace_bytes;
      terminals.push_back({options, TypedKeys(description->keys)});
    }
  }
  return terminals;
}

const std::vector<Terminal>& Terminals() {
  static const std::vector<Terminal> kTerminals = MakeTerminals();
  return kTerminals;
}

std::vector<Key> Drain(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (const std::optional<Key> key = decoder.Take()) {
    keys.push_back(*key);
  }
  return keys;
}

// The input as pieces of bytes with a quiet time after each: a length byte,
// the bytes, a quiet time in milliseconds.
void RawStream(const Terminal& terminal, int delay, const uint8_t* data, std::size_t size) {
  KeyDecoderOptions options = terminal.options;
  options.escape_delay_ms = delay;
  KeyDecoder decoder(options);
  KeyDecoder long_quiet_only(options);
  std::size_t bytes = 0;
  std::size_t at = 0;
  while (at < size) {
    const std::size_t wanted = data[at++] % 16;
    const std::size_t length = std::min(wanted, size - at);
    const std::string piece(reinterpret_cast<const char*>(data + at), length);
    at += length;
    bytes += length;
    decoder.Add(piece);
    for (char byte : piece) {
      long_quiet_only.Add(static_cast<uint8_t>(byte));
    }
    const int quiet = at < size ? data[at++] % 64 : delay;
    decoder.Timeout(quiet);
    if (quiet >= delay) {
      FOLIANT_FUZZ_CHECK(!decoder.Waiting());
      long_quiet_only.Timeout(quiet);
    }
  }
  decoder.Timeout(delay);
  long_quiet_only.Timeout(delay);
  FOLIANT_FUZZ_CHECK(!decoder.Waiting());
  const std::vector<Key> keys = Drain(decoder);
  FOLIANT_FUZZ_CHECK(keys.size() <= bytes);
  FOLIANT_FUZZ_CHECK(keys == Drain(long_quiet_only));
}

// The input as keys typed one after another, two bytes a key: which key, and
// whether the line is quiet after it even when the decoder need not wait.
void TypedStream(const Terminal& terminal, int delay, const uint8_t* data, std::size_t size) {
  KeyDecoderOptions options = terminal.options;
  options.escape_delay_ms = delay;
  KeyDecoder decoder(options);
  std::vector<Key> expected;
  for (std::size_t at = 0; at + 1 < size; at += 2) {
    const Typed& typed =
        terminal.typed[(data[at] | (data[at + 1] & 0x7F) << 8) % terminal.typed.size()];
    decoder.Add(typed.bytes);
    if (decoder.Waiting() || (data[at + 1] & 0x80) != 0) {
      decoder.Timeout(delay + data[at] % 4);
    }
    FOLIANT_FUZZ_CHECK(!decoder.Waiting());
    if (typed.key) {
      expected.push_back(*typed.key);
    }
  }
  const std::vector<Key> keys = Drain(decoder);
  if (keys != expected) {
    std::fprintf(stderr, "typed:");
    for (std::size_t at = 0; at + 1 < size; at += 2) {
      const Typed& typed =
          terminal.typed[(data[at] | (data[at + 1] & 0x7F) << 8) % terminal.typed.size()];
      std::fprintf(stderr, " [");
      for (char c : typed.bytes) {
        std::fprintf(stderr, " %02X", static_cast<uint8_t>(c));
      }
      std::fprintf(stderr, " ]");
    }
    std::fprintf(stderr, "\nexpected:");
    for (Key key : expected) {
      std::fprintf(stderr, " %02X/%02X", key.character, key.scan);
    }
    std::fprintf(stderr, "\ndecoded: ");
    for (Key key : keys) {
      std::fprintf(stderr, " %02X/%02X", key.character, key.scan);
    }
    std::fprintf(stderr, "\n");
  }
  FOLIANT_FUZZ_CHECK(keys == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const std::vector<Terminal>& terminals = Terminals();
  const Terminal& terminal = terminals[data[0] % terminals.size()];
  const int delay = 1 + (data[0] >> 4);  // 1-16 ms
  RawStream(terminal, delay, data + 1, size - 1);
  TypedStream(terminal, delay, data + 1, size - 1);
  return 0;
}
