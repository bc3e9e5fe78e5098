// How a cell's glyph becomes bytes for the terminal.
//
// Where the locale is UTF-8 the glyph goes out in UTF-8. Without a UTF-8
// locale only ASCII goes out, since a terminal of 8-bit characters may take
// the continuation bytes of UTF-8 (80h-9Fh) for C1 controls (9Bh is CSI):
// the box and block characters and the few symbols the terminal's
// line-drawing set has (terminfo's acsc, entered with smacs and left with
// rmacs around each one) are drawn with it, and every other character takes a
// close ASCII form (é as e, ═ as -, ♥ as *), or ? where there is none.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace foliant::terminal {

// The terminal's line-drawing set, as terminfo gives it.
struct LineDrawing {
  std::string pairs;  // acsc: each line-drawing character, then the byte that draws it
  std::string enter;  // smacs
  std::string exit;   // rmacs
};

class GlyphOutput {
 public:
  // UTF-8.
  GlyphOutput() = default;
  GlyphOutput(bool utf8, const LineDrawing& line_drawing);

  bool utf8() const { return utf8_; }
  // Appends a glyph's bytes.
  void Append(char32_t glyph, std::string& out) const;
  // How many bytes Append writes for it.
  std::size_t Bytes(char32_t glyph) const;
  // What leaves the line-drawing set, should output have stopped inside it.
  std::string RestoreBytes() const;

  // The close ASCII form of a code page 437 glyph ('?' for any other
  // character), for text the line-drawing set cannot carry, such as a title.
  static char AsciiForm(char32_t glyph);

 private:
  // The byte that draws a glyph in the line-drawing set, or 0.
  char Drawn(char32_t glyph) const;

  bool utf8_ = true;
  // By line-drawing character (VT100's: q is a horizontal line): the byte
  // that draws it, or 0 where the terminal's set lacks it.
  std::array<char, 128> drawn_{};
  std::string enter_;
  std::string exit_;
};

}  // namespace foliant::terminal
