// Long paragraphs reflowed to the width of the window: what pack --wrap
// does to a text whose paragraphs are lines of several hundred columns.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace foliant::document {

inline constexpr int kDefaultWrapWidth = 78;
inline constexpr int kNarrowestWrap = 20;
inline constexpr int kWidestWrap = 1000;

struct WrappedText {
  std::vector<uint8_t> bytes;     // lines ended by CR LF
  std::vector<int> source_lines;  // for each of its lines, the line of the text it begins in
};

// Reflows a stored text (code page 437 with its escapes) to `width`
// columns as the viewer counts them (escapes take none, and stay whole).
// A paragraph is a run of lines of prose: it ends at a blank line, at a
// short line, at a line that is not prose, or where the indentation
// changes; a list item (-, *, +, a bullet, "1." or "1)") begins one, whose
// other lines hang under its text. Only a paragraph with a line wider than
// `width` is reflowed, at its spaces, keeping its indentation; a word wider
// than the room goes on a line of its own. Lines that are plainly laid out
// by hand stay as they are: indented code, box drawing, tables (runs of
// spaces between words, two bars), rules, lines with tabs, labels or no
// text to show.
WrappedText WrapText(std::span<const uint8_t> text, int width);

}  // namespace foliant::document
