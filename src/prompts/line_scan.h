// The passes over the document that the search and the label jump share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "document/document_image.h"
#include "document/text_syntax.h"

namespace foliant::prompts {

// The number of bytes of a line before its first CR.
inline uint32_t BytesBeforeCr(const document::DocumentImage& document, int line) {
  const uint32_t start = document.LineStart(line);
  uint32_t position = start;
  while (document.TextByte(position) != document::kCarriageReturn) {
    ++position;
  }
  return position - start;
}

// Where a first pass on the top line begins: the byte after the one at the
// horizontal offset. An offset at or past the end of the line (an empty line
// too) leaves nothing to look at there, rather than running into the next line.
inline std::optional<uint32_t> AfterOffset(const document::DocumentImage& document,
                                           int line,
                                           int horizontal_offset) {
  if (line < 0 || line >= document.LineCount() || horizontal_offset < 0 ||
      static_cast<uint32_t>(horizontal_offset) >= BytesBeforeCr(document, line)) {
    return std::nullopt;
  }
  return document.LineStart(line) + static_cast<uint32_t>(horizontal_offset) + 1;
}

// One round over the document: line `first_line` from `first_from` (skipped
// when there is nothing to look at), then the following lines to the last,
// then from line 0 up to `first_line` again, or to the last line when
// `first_line` lies past it. Each line is handed to `scan` with the position
// to start from; the first answer that holds something ends the round. Only
// lines 0 to (lines - 1) are ever looked at.
template <typename LineScan>
auto ScanRound(const document::DocumentImage& document,
               int first_line,
               std::optional<uint32_t> first_from,
               LineScan scan) -> decltype(scan(0, 0u)) {
  const int lines = document.LineCount();
  if (first_from && first_line >= 0 && first_line < lines) {
    if (auto hit = scan(first_line, *first_from)) {
      return hit;
    }
  }
  for (int line = std::max(first_line + 1, 0); line < lines; ++line) {
    if (auto hit = scan(line, document.LineStart(line))) {
      return hit;
    }
  }
  const int wrap_last = std::min(first_line, lines - 1);
  for (int line = 0; line <= wrap_last; ++line) {
    if (auto hit = scan(line, document.LineStart(line))) {
      return hit;
    }
  }
  return {};
}

}  // namespace foliant::prompts
