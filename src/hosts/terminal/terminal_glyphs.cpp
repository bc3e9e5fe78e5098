#include "hosts/terminal/terminal_glyphs.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "cp437/cp437.h"

namespace foliant::terminal {

namespace {

constexpr char32_t kFirstNonAscii = 0x80;
constexpr char kNoForm = '?';
constexpr char kNotDrawn = ' ';

// For each code page 437 code whose glyph is not ASCII (00h-1Fh, 7Fh,
// 80h-FFh), a close ASCII form, and the VT100 line-drawing character that
// draws it (a space where the set has none). Rows of 16 codes. Only the
// characters of VT100's own set (60h-7Eh) are used: the arrows and the block
// that some descriptions add (+ , - . 0) show as themselves on most
// terminals that follow VT100, tmux and xterm among them.
constexpr std::string_view kLowAscii = " oo*****#o#*****><|!PS-|^v><L-^v";
constexpr std::string_view kLowDrawn = "    `  ~                        ";
constexpr char kHouseAscii = '^';  // 7Fh
constexpr std::string_view kHighAscii =
    "CueaaaaceeeiiiAA"   // 80h
    "EaAooouuyOUcLYPf"   // 90h
    "aiounNao?--?\?!<>"  // A0h
    ".:#|++++++|+++++"   // B0h
    "++++-++++++++-++"   // C0h
    "+++++++++++#####"   // D0h
    "aBGpSsutFOOd8fen"   // E0h
    "=+><()/~o..vn2# ";  // F0h
constexpr std::string_view kHighDrawn =
    "                "   // 80h
    "                "   // 90h
    "                "   // A0h
    "aaaxuuukkuxkjjjk"   // B0h
    "mvwtqnttmlvwtqnv"   // C0h
    "vwwmmllnnjl     "   // D0h
    "   {            "   // E0h
    " gzy    f~~     ";  // F0h
static_assert(kLowAscii.size() == 0x20 && kLowDrawn.size() == 0x20);
static_assert(kHighAscii.size() == 0x80 && kHighDrawn.size() == 0x80);

// The code page 437 code of a glyph that is not ASCII.
std::optional<uint8_t> CodeOf(char32_t glyph) {
  static const std::vector<std::pair<char32_t, uint8_t>> kCodes = [] {
    std::vector<std::pair<char32_t, uint8_t>> codes;
    for (int code = 0; code <= 0xFF; ++code) {
      const char32_t code_glyph = cp437::Cp437Glyph(static_cast<uint8_t>(code));
      if (code_glyph >= kFirstNonAscii) {
        codes.emplace_back(code_glyph, static_cast<uint8_t>(code));
      }
    }
    std::sort(codes.begin(), codes.end());
    return codes;
  }();
  const auto found = std::lower_bound(kCodes.begin(), kCodes.end(), std::pair(glyph, uint8_t{0}));
  if (found == kCodes.end() || found->first != glyph) {
    return std::nullopt;
  }
  return found->second;
}

// The line-drawing character for a glyph that is not ASCII, or a space.
char LineDrawingCharacter(char32_t glyph) {
  const std::optional<uint8_t> code = CodeOf(glyph);
  if (!code || *code == 0x7F) {
    return kNotDrawn;
  }
  return *code < 0x20 ? kLowDrawn[*code] : kHighDrawn[*code - 0x80];
}

}  // namespace

GlyphOutput::GlyphOutput(bool utf8, const LineDrawing& line_drawing) : utf8_(utf8) {
  if (utf8_ || line_drawing.enter.empty() || line_drawing.exit.empty()) {
    return;
  }
  enter_ = line_drawing.enter;
  exit_ = line_drawing.exit;
  const std::string& pairs = line_drawing.pairs;
  for (std::size_t at = 0; at + 1 < pairs.size(); at += 2) {
    const auto character = static_cast<unsigned char>(pairs[at]);
    const auto drawn_by = static_cast<unsigned char>(pairs[at + 1]);
    // Only printable ASCII goes out, in the set as outside it.
    if (character >= 0x60 && character < 0x7F && drawn_by > 0x20 && drawn_by < 0x7F) {
      drawn_[character] = static_cast<char>(drawn_by);
    }
  }
}

char GlyphOutput::AsciiForm(char32_t glyph) {
  if (glyph < kFirstNonAscii) {
    return glyph >= 0x20 && glyph < 0x7F ? static_cast<char>(glyph) : kNoForm;
  }
  const std::optional<uint8_t> code = CodeOf(glyph);
  if (!code) {
    return kNoForm;
  }
  if (*code < 0x20) {
    return kLowAscii[*code];
  }
  return *code == 0x7F ? kHouseAscii : kHighAscii[*code - 0x80];
}

char GlyphOutput::Drawn(char32_t glyph) const {
  if (enter_.empty()) {
    return '\0';
  }
  const char character = LineDrawingCharacter(glyph);
  return character == kNotDrawn ? '\0' : drawn_[static_cast<unsigned char>(character)];
}

// ASCII itself has no line-drawing form, so it goes out as it is.
void GlyphOutput::Append(char32_t glyph, std::string& out) const {
  if (utf8_) {
    cp437::AppendUtf8(out, glyph);
    return;
  }
  const char drawn = glyph < kFirstNonAscii ? '\0' : Drawn(glyph);
  if (drawn != '\0') {
    out += enter_;
    out.push_back(drawn);
    out += exit_;
  } else {
    out.push_back(AsciiForm(glyph));
  }
}

std::size_t GlyphOutput::Bytes(char32_t glyph) const {
  if (utf8_) {
    return glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : 3;
  }
  if (glyph >= kFirstNonAscii && Drawn(glyph) != 0) {
    return enter_.size() + 1 + exit_.size();
  }
  return 1;
}

std::string GlyphOutput::RestoreBytes() const {
  return exit_;
}

}  // namespace foliant::terminal
