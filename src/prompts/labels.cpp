#include "prompts/labels.h"

#include "document/text_syntax.h"
#include "prompts/line_editor.h"
#include "prompts/line_scan.h"
#include "prompts/status_prompt.h"

namespace foliant::prompts {

namespace {

using platform::ascii::kEsc;
constexpr uint32_t kLabelBytes = 3;  // the tilde, the hash sign and the character
constexpr int kLineNumberColumn = 19;
constexpr std::size_t kMaxLeadingSpaces = 3;

bool IsDigit(uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

}  // namespace

// Reads the line as document/text_syntax.h says the label jump reads it.
std::optional<uint32_t> FindLabel(const document::DocumentImage& document,
                                  uint32_t position,
                                  uint8_t label) {
  while (const std::optional<document::LabelMark> mark =
             document::NextLabelMark(document, position)) {
    if (mark->character == label) {
      return mark->after;
    }
  }
  return std::nullopt;
}

// The line found goes on row 1 from the label's tilde, however far into the
// line that is; the top line is not clamped.
std::optional<ViewPosition> LabelJump(const document::DocumentImage& document,
                                      uint8_t label,
                                      ViewPosition from) {
  return ScanRound(document, from.top_line,
                   AfterOffset(document, from.top_line, from.horizontal_offset),
                   [&](int line, uint32_t start) -> std::optional<ViewPosition> {
                     const std::optional<uint32_t> after = FindLabel(document, start, label);
                     if (!after) {
                       return std::nullopt;
                     }
                     const uint32_t tilde = *after - kLabelBytes;
                     return ViewPosition{line, static_cast<int>(tilde - document.LineStart(line))};
                   });
}

std::optional<int> ParseLineNumber(std::span<const uint8_t> text) {
  std::size_t at = 0;
  while (at < text.size() && at < kMaxLeadingSpaces && text[at] == ' ') {
    ++at;
  }
  const std::size_t first_digit = at;
  int number = 0;
  while (at < text.size() && IsDigit(text[at])) {
    number = number * 10 + (text[at] - '0');
    ++at;
  }
  if (at == first_digit || (at < text.size() && text[at] != ' ')) {
    return std::nullopt;
  }
  return number;
}

// The number may go one past the last line (an empty window); the horizontal
// offset stays as it is.
std::optional<int> LineNumberPrompt(platform::Machine& machine,
                                    const document::DocumentImage& document,
                                    InputField& field,
                                    InsertMode& insert_mode) {
  WriteStatusPrompt(machine, "Enter line number:");
  machine.SetCursorPosition(kPromptRow, kLineNumberColumn);
  if (EditField(machine, field, insert_mode) == kEsc) {
    return std::nullopt;
  }
  const std::optional<int> number = ParseLineNumber(field.chars().first(field.TextLength()));
  if (!number || *number > document.EntryCount()) {
    return std::nullopt;
  }
  return *number == 0 ? 0 : *number - 1;
}

}  // namespace foliant::prompts
