// How the viewer reads a document's text: the tilde escapes as the line
// renderer meets them, the command letters and what each consumes after it,
// braced text, and labels as the label jump finds them. The renderer, the
// command escapes, the label jump, the plain-text writer and the packer's
// checks all read the text through these, so they cannot disagree.
//
// `Text` is anything with `uint8_t TextByte(uint32_t offset) const` that
// reads every offset outside the text as CR (the document image, TextBytes).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "cp437/cp437.h"

namespace foliant::document {

using cp437::kCarriageReturn;
using cp437::kLineFeed;
using cp437::kTab;
inline constexpr uint8_t kTilde = '~';
inline constexpr uint8_t kCommandMark = '/';
inline constexpr uint8_t kLabelMark = '#';
inline constexpr uint8_t kOpenBrace = '{';
inline constexpr uint8_t kCloseBrace = '}';

// A text in memory, read as the image reads its text: every offset outside
// it reads as CR, so that a reader of a line always meets its end.
class TextBytes {
 public:
  explicit TextBytes(std::span<const uint8_t> text) : text_(text) {}
  uint8_t TextByte(uint32_t offset) const {
    return offset < text_.size() ? text_[offset] : kCarriageReturn;
  }
  uint32_t size() const { return static_cast<uint32_t>(text_.size()); }

 private:
  std::span<const uint8_t> text_;
};

// A byte of 80h or above is never a hexadecimal digit.
constexpr bool IsHexDigit(uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') ||
         (byte >= 'a' && byte <= 'f');
}

constexpr uint8_t HexValue(uint8_t digit) {
  return static_cast<uint8_t>(digit <= '9'   ? digit - '0'
                              : digit <= 'F' ? digit - 'A' + 10
                                             : digit - 'a' + 10);
}

// What the line renderer makes of the bytes at its read position.
enum class TokenKind : uint8_t {
  kLineEnd,  // CR or LF: the line ends here
  kShow,     // `byte` takes a column: an ordinary byte, or a tilde shown (of ~~, or before
             // anything that opens no escape)
  kDropped,  // a tilde that shows as nothing: before `{`, or before a single hexadecimal
             // digit; the byte after it is read next as usual
  kColour,   // a tilde and two hexadecimal digits: `byte` is the new text attribute
  kLabel,    // a tilde, `#` and the label character `byte`: shows as nothing
  kCommand,  // a tilde, `/` and the command letter `byte`; the escape may consume more
};

struct Token {
  TokenKind kind;
  uint8_t byte = 0;
};

// Reads one token from `position` on and moves past it, as the renderer does:
// it looks at the byte after a tilde without consuming it, and at the one
// after that only for a colour.
template <typename Text>
Token ReadToken(const Text& text, uint32_t& position) {
  const uint8_t byte = text.TextByte(position++);
  if (byte == kCarriageReturn || byte == kLineFeed) {
    return {TokenKind::kLineEnd, byte};
  }
  if (byte != kTilde) {
    return {TokenKind::kShow, byte};
  }
  const uint8_t next = text.TextByte(position);
  if (next == kTilde) {  // ~~ shows one tilde
    ++position;
    return {TokenKind::kShow, kTilde};
  }
  if (next == kOpenBrace) {  // ~{ shows the brace alone
    return {TokenKind::kDropped, kTilde};
  }
  if (next == kCommandMark) {  // ~/ and a command letter
    const uint8_t letter = text.TextByte(position + 1);
    position += 2;
    return {TokenKind::kCommand, letter};
  }
  if (next == kLabelMark) {  // ~# and a label character show as nothing
    const uint8_t label = text.TextByte(position + 1);
    position += 2;
    return {TokenKind::kLabel, label};
  }
  if (IsHexDigit(next)) {  // ~ and two hex digits: a new colour; one digit drops the tilde
    const uint8_t low = text.TextByte(position + 1);
    if (!IsHexDigit(low)) {
      return {TokenKind::kDropped, kTilde};
    }
    position += 2;
    return {TokenKind::kColour, static_cast<uint8_t>(HexValue(next) << 4 | HexValue(low))};
  }
  return {TokenKind::kShow, kTilde};  // the byte after it is read next as usual
}

// The command escapes, one row per letter (upper case only; any other letter
// does nothing, both bytes having been consumed).
enum class EscapeCommand : uint8_t {
  kNothing,
  kScrollUp,        // U
  kScrollDown,      // D
  kGoTop,           // T
  kScrollForward,   // S
  kScrollBackward,  // B
  kBackToTop,       // Z
  kQuit,            // Q
  kHideText,        // O
  kShowText,        // N
  kRestrictKeys,    // P
  kReleaseKeys,     // R
  kWaitKey,         // W
  kTitle,           // H
  kStatus,          // F
  kFind,            // {
  kRun,             // X
  kLabelJump,       // 0-9
};

// What the escape consumes after its letter.
enum class EscapeOperand : uint8_t {
  kNone,
  kBracedOrByte,   // braced text when a brace follows, else the one byte after the letter
  kBraced,         // the letter is the opening brace: braced text follows at once
  kBracedIfBrace,  // braced text when a brace follows, else nothing
};

struct EscapeLetter {
  uint8_t letter;
  EscapeCommand command;
  EscapeOperand operand;
  const char* effect;  // what the escape does, for an author's report
};

inline constexpr EscapeLetter kEscapeLetters[] = {
    {'U', EscapeCommand::kScrollUp, EscapeOperand::kNone, "scrolls up one line"},
    {'D', EscapeCommand::kScrollDown, EscapeOperand::kNone, "scrolls down one line"},
    {'T', EscapeCommand::kGoTop, EscapeOperand::kNone, "goes to the top"},
    {'S', EscapeCommand::kScrollForward, EscapeOperand::kNone, "starts scrolling forwards"},
    {'B', EscapeCommand::kScrollBackward, EscapeOperand::kNone, "starts scrolling backwards"},
    {'Z', EscapeCommand::kBackToTop, EscapeOperand::kNone, "goes back to the top"},
    {'Q', EscapeCommand::kQuit, EscapeOperand::kNone, "ends the program"},
    {'O', EscapeCommand::kHideText, EscapeOperand::kNone, "hides the text after it"},
    {'N', EscapeCommand::kShowText, EscapeOperand::kNone, "shows text again"},
    {'P', EscapeCommand::kRestrictKeys, EscapeOperand::kNone, "lets only F1-F10 and Esc act"},
    {'R', EscapeCommand::kReleaseKeys, EscapeOperand::kNone, "lets every key act again"},
    {'W', EscapeCommand::kWaitKey, EscapeOperand::kNone, "waits for a key"},
    {'H', EscapeCommand::kTitle, EscapeOperand::kBracedOrByte, "sets the title"},
    {'F', EscapeCommand::kStatus, EscapeOperand::kBracedOrByte, "sets the status bar"},
    {'{', EscapeCommand::kFind, EscapeOperand::kBraced, "finds text"},
    {'X', EscapeCommand::kRun, EscapeOperand::kBracedIfBrace, "runs a command"},
    {'0', EscapeCommand::kLabelJump, EscapeOperand::kNone, "jumps to label 0"},
    {'1', EscapeCommand::kLabelJump, EscapeOperand::kNone, "jumps to label 1"},
    {'2', EscapeCommand::kLabelJump, EscapeOperand::kNone, "jumps to label 2"},
    {'3', EscapeCommand::kLabelJump, EscapeOperand::kNone, "jumps to label 3"},
    {'4', EscapeCommand::kLabelJump, EscapeOperand::kNone, "jumps to label 4"},
    {'5', EscapeCommand::kLabelJump, EscapeOperand::kNone, "jumps to label 5"},
    {'6', EscapeCommand::kLabelJump, EscapeOperand::kNone, "jumps to label 6"},
    {'7', EscapeCommand::kLabelJump, EscapeOperand::kNone, "jumps to label 7"},
    {'8', EscapeCommand::kLabelJump, EscapeOperand::kNone, "jumps to label 8"},
    {'9', EscapeCommand::kLabelJump, EscapeOperand::kNone, "jumps to label 9"},
};

// The table is complete and unambiguous: no letter has two rows, every
// command but the label jump has one letter, the label jump has the ten
// digits, and no row does nothing.
constexpr bool EscapeLettersAreComplete() {
  int rows_per_command[static_cast<int>(EscapeCommand::kLabelJump) + 1] = {};
  for (const EscapeLetter& row : kEscapeLetters) {
    int same_letter = 0;
    for (const EscapeLetter& other : kEscapeLetters) {
      same_letter += other.letter == row.letter ? 1 : 0;
    }
    const bool digit = row.letter >= '0' && row.letter <= '9';
    if (same_letter != 1 || digit != (row.command == EscapeCommand::kLabelJump)) {
      return false;
    }
    ++rows_per_command[static_cast<int>(row.command)];
  }
  for (int command = 0; command <= static_cast<int>(EscapeCommand::kLabelJump); ++command) {
    const int expected = command == static_cast<int>(EscapeCommand::kNothing)     ? 0
                         : command == static_cast<int>(EscapeCommand::kLabelJump) ? 10
                                                                                  : 1;
    if (rows_per_command[command] != expected) {
      return false;
    }
  }
  return true;
}
static_assert(EscapeLettersAreComplete());

// The row of a command letter; null for a letter that does nothing.
constexpr const EscapeLetter* FindEscapeLetter(uint8_t letter) {
  for (const EscapeLetter& row : kEscapeLetters) {
    if (row.letter == letter) {
      return &row;
    }
  }
  return nullptr;
}

constexpr EscapeCommand CommandOf(uint8_t letter) {
  const EscapeLetter* row = FindEscapeLetter(letter);
  return row != nullptr ? row->command : EscapeCommand::kNothing;
}

// Bytes of the text from `begin` up to (not including) `end`.
struct TextRange {
  uint32_t begin = 0;
  uint32_t end = 0;
  uint32_t size() const { return end - begin; }
};

// Braced text: from `position` (just after the opening brace) up to the first
// closing brace or CR, which is consumed and not part of it.
template <typename Text>
TextRange ReadBracedText(const Text& text, uint32_t& position) {
  TextRange range{position, position};
  for (;;) {
    const uint8_t byte = text.TextByte(position++);
    if (byte == kCloseBrace || byte == kCarriageReturn) {
      return range;
    }
    range.end = position;
  }
}

// Consumes what a command escape consumes after its letter, from `position`
// just after the letter; its braced text when it has one.
template <typename Text>
std::optional<TextRange> ReadEscapeOperand(const Text& text, uint8_t letter, uint32_t& position) {
  const EscapeLetter* row = FindEscapeLetter(letter);
  switch (row != nullptr ? row->operand : EscapeOperand::kNone) {
    case EscapeOperand::kNone:
      return std::nullopt;
    case EscapeOperand::kBraced:
      return ReadBracedText(text, position);
    case EscapeOperand::kBracedOrByte:
    case EscapeOperand::kBracedIfBrace:
      if (text.TextByte(position) == kOpenBrace) {
        ++position;
        return ReadBracedText(text, position);
      }
      if (row->operand == EscapeOperand::kBracedOrByte) {
        ++position;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

// One step of the renderer: a token and, for a command escape, what it
// consumes after its letter (its braced text, or the byte after H or F).
template <typename Text>
Token ReadPiece(const Text& text, uint32_t& position) {
  const Token token = ReadToken(text, position);
  if (token.kind == TokenKind::kCommand) {
    (void)ReadEscapeOperand(text, token.byte, position);
  }
  return token;
}

// A label as the label jump finds it.
struct LabelMark {
  uint8_t character;
  uint32_t tilde;  // where its tilde is
  uint32_t after;  // just after its character
};

// The next label from `position` to the line's CR, read as the label jump
// reads a line: two tildes are one literal tilde, and the byte after a tilde
// that opens no label, or a label's character, is looked at again, so that a
// tilde there opens a new escape. `position` is left where the next call goes
// on (at the label's character).
template <typename Text>
std::optional<LabelMark> NextLabelMark(const Text& text, uint32_t& position) {
  uint8_t byte = text.TextByte(position++);
  for (;;) {
    if (byte == kCarriageReturn) {
      return std::nullopt;
    }
    if (byte != kTilde) {
      byte = text.TextByte(position++);
      continue;
    }
    byte = text.TextByte(position++);
    if (byte == kTilde) {
      byte = text.TextByte(position++);
      continue;
    }
    if (byte != kLabelMark) {
      continue;
    }
    const uint32_t at = position;
    byte = text.TextByte(position++);
    if (byte == kCarriageReturn) {
      return std::nullopt;
    }
    position = at;
    return LabelMark{byte, at - 2, at + 1};
  }
}

}  // namespace foliant::document
