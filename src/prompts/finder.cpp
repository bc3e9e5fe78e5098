#include "prompts/finder.h"

#include <algorithm>

#include "prompts/line_editor.h"
#include "prompts/line_scan.h"
#include "prompts/status_prompt.h"

namespace foliant::prompts {

namespace {

using document::kCarriageReturn;

constexpr int kSearchFieldColumn = 15;

uint8_t Upper(uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - ('a' - 'A')) : byte;
}

// Scans the lines of one round for the text; the line found goes on row 1
// with nothing skipped.
std::optional<ViewPosition> FindRound(const document::DocumentImage& document,
                                      std::span<const uint8_t> text,
                                      int first_line,
                                      std::optional<uint32_t> first_from) {
  return ScanRound(document, first_line, first_from,
                   [&](int line, uint32_t from) -> std::optional<ViewPosition> {
                     if (MatchInLine(document, from, text)) {
                       return ViewPosition{line, 0};
                     }
                     return std::nullopt;
                   });
}

}  // namespace

bool MatchInLine(const document::DocumentImage& document,
                 uint32_t position,
                 std::span<const uint8_t> text) {
  if (text.empty()) {
    return false;
  }
  for (uint32_t start = position;; ++start) {
    if (document.TextByte(start) == kCarriageReturn) {
      return false;
    }
    std::size_t matched = 0;
    for (; matched < text.size(); ++matched) {
      const uint8_t byte = document.TextByte(start + static_cast<uint32_t>(matched));
      if (byte == kCarriageReturn) {
        return false;  // the rest of the line is shorter than the text
      }
      if (Upper(byte) != text[matched]) {
        break;
      }
    }
    if (matched == text.size()) {
      return true;
    }
  }
}

bool FindPrompt(platform::Machine& machine, SearchState& search, InsertMode& insert_mode) {
  WriteStatusPrompt(machine, "Enter string:");
  machine.SetCursorPosition(kPromptRow, kSearchFieldColumn);
  const uint8_t ending = EditField(machine, search.text, insert_mode);
  return ending == kCarriageReturn && search.text.TextLength() > 0;
}

// The search text is upper-cased in place, so the next prompt shows it so.
std::optional<ViewPosition> Search(const document::DocumentImage& document,
                                   SearchState& search,
                                   ViewPosition from) {
  search.length = static_cast<int>(search.text.TextLength());
  if (search.length == 0) {
    return std::nullopt;
  }
  const auto text = search.text.chars().first(static_cast<std::size_t>(search.length));
  std::transform(text.begin(), text.end(), text.begin(), Upper);
  return FindRound(document, text, from.top_line,
                   AfterOffset(document, from.top_line, from.horizontal_offset));
}

// Goes on from the line below the top line, whatever the last hit was. The
// text is used as the last search left it; a field emptied since (by Esc at
// the prompt) finds nothing.
std::optional<ViewPosition> ContinueFind(const document::DocumentImage& document,
                                         const SearchState& search,
                                         ViewPosition from) {
  const std::size_t length =
      std::min(static_cast<std::size_t>(std::max(search.length, 0)), search.text.TextLength());
  if (length == 0) {
    return std::nullopt;
  }
  const int first_line = from.top_line + 1;
  std::optional<uint32_t> first_from;
  if (first_line >= 0 && first_line < document.LineCount()) {
    first_from = document.LineStart(first_line);
  }
  return FindRound(document, search.text.chars().first(length), first_line, first_from);
}

}  // namespace foliant::prompts
