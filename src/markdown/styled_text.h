// Text laid out for the viewer's screen: characters of code page 437, each
// in a style that the document shows in a colour of its own, filled into
// lines of a width, and written as a document's text with its colour
// escapes and labels.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace foliant::markdown {

enum class Style : uint8_t {
  kBody,
  kHeading1,
  kHeading2,
  kHeading3,
  kHeading4,  // and the levels below
  kStrong,
  kEmphasis,
  kCode,  // code spans and code blocks
  kLink,  // link text, the address list, images' text
  kQuote,
  kLine,  // table borders, rules, the quote bar
  kKey,   // the F keys of the menu
};
inline constexpr int kStyleCount = 12;

// The attribute of each style, for a document whose text is in `body`:
// the same background, a foreground that stands out from it.
using Palette = std::array<uint8_t, kStyleCount>;
Palette PaletteFor(uint8_t body);

// One column of a line: a character code (a tilde is a tilde shown) in a style.
struct Glyph {
  uint8_t code;
  Style style;
  bool operator==(const Glyph&) const = default;
};
using Glyphs = std::vector<Glyph>;

inline constexpr uint8_t kHardBreak = '\n';  // a code that breaks the line where it stands

void Append(Glyphs& glyphs, std::span<const uint8_t> codes, Style style);

// A line of the document being made.
struct OutLine {
  Glyphs glyphs;
  int source = 0;  // the line of the Markdown it comes from
  char label = 0;  // a label ('0'-'9') at its start, or none
};

// Fills text into lines: the first begins with `first`, the others with
// `rest`, each at most `width` columns where the words allow (a word wider
// than the room has a line of its own; `hard` cuts it instead). Runs of
// spaces become one; a kHardBreak glyph ends a line.
std::vector<Glyphs> Fill(const Glyphs& text,
                         const Glyphs& first,
                         const Glyphs& rest,
                         int width,
                         bool hard = false);

// The lines as a document's text: each line begins with the escape of its
// first character's colour, changes colour where the style does (a space
// takes none of its own), a tilde shown as ~~, its label first; lines end
// with CR LF.
std::vector<uint8_t> DocumentText(std::span<const OutLine> lines, const Palette& palette);

// How a column of a table aligns its cells.
enum class Align : uint8_t { kLeft, kCentre, kRight };

struct TableCell {
  Glyphs text;
};
struct TableRow {
  std::vector<TableCell> cells;
  int source = 0;
  bool header = false;
};

// A table drawn with code page 437's box characters in `width` columns at
// most: columns as wide as their widest cell where that fits, else narrowed
// one column at a time, where that costs the fewest more lines (and cuts no
// word where another way is left), their cells filled into several lines;
// bars between the columns and a double line under the header. (Lines
// between the rows would cost a line of 80 bytes each.)
std::vector<OutLine> DrawTable(const std::vector<TableRow>& rows,
                               const std::vector<Align>& aligns,
                               const Glyphs& prefix,
                               int width);

// The columns text takes.
inline int Columns(const Glyphs& glyphs) {
  return static_cast<int>(glyphs.size());
}

}  // namespace foliant::markdown
