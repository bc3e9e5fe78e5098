#include "show/messages.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "cp437/cp437.h"
#include "os/file_writing.h"

namespace foliant::show {

namespace {

bool PrintableCharacter(char32_t code) {
  const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
  const bool breaks_or_turns_the_line =
      code == 0x2028 || code == 0x2029 || code == 0x061C || code == 0x200E || code == 0x200F ||
      (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
  return !control && !breaks_or_turns_the_line;
}

}  // namespace

// File names and key items come from outside: every byte that is not part of
// printable text is shown as \xHH, so that the message stays one line and
// nothing in it acts on the terminal. Printable text is valid UTF-8 whose
// characters are neither controls (C0, DEL, C1) nor the line separators and
// direction overrides that would break the line or turn it round; a byte
// that starts no valid character (a stray continuation, an overlong form, a
// surrogate) is escaped on its own.
std::string PrintableText(std::string_view text) {
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  std::string line;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::optional<cp437::Utf8Character> character = cp437::DecodeUtf8(bytes, at);
    if (character && PrintableCharacter(character->code_point)) {
      line.append(text.substr(at, character->length));
      at += character->length;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", bytes[at]);
    line += escaped;
    ++at;
  }
  return line;
}

void Tell(const std::string& what) {
  std::fprintf(stderr, "foliant: %s\n", PrintableText(what).c_str());
}

int Fail(const std::string& what) {
  Tell(what);
  return kUsageError;
}

int WriteToStandardOutput(std::span<const uint8_t> bytes) {
  std::string error;
  return WriteStandardOutput(bytes, error) ? 0 : Fail("standard output: " + error);
}

bool WriteStandardOutput(std::span<const uint8_t> bytes, std::string& error) {
  int error_number = 0;
  if (!os::WriteAll(1, bytes, error_number)) {
    error = std::strerror(error_number);
    return false;
  }
  return true;
}

}  // namespace foliant::show
