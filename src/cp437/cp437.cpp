/*
 * Translates between code page 437 bytes, Unicode code points and UTF-8. One table of 256 glyphs
 * serves both directions: a code indexes it directly, and a code point is found by a linear search
 * for the first code that shows it. The two searches differ in which codes they may return, one
 * for typed characters and one for stored text. Encoding builds on the table to turn bytes into
 * UTF-8, while decoding is independent of it and yields plain code points. Nothing here keeps
 * state between calls.
 */
#include "cp437/cp437.h"

#include <array>

namespace foliant::cp437 {

namespace {

// Code page 437 as Unicode. Code 0 is a blank cell; 01h-1Fh and 7Fh are the
// symbols the PC shows for them, never control characters.
constexpr std::array<char32_t, 256> kGlyphs{{
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20h
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28h
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30h
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38h
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40h
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48h
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50h
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58h
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60h
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68h
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70h
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78h
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
}};

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

// Bytes after the lead byte have the form 10xxxxxx, that is 80h to BFh.
bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

// A uint8_t cannot exceed 255 and the table has 256 entries, so no range check is needed.
char32_t Cp437Glyph(uint8_t code) {
  return kGlyphs[code];
}

// The search starts at 80h, so ASCII and the symbols below it give no result: U+00E9 is found at
// 82h, but U+2302, which sits at 7Fh, is not found.
std::optional<uint8_t> Cp437CodeOf(char32_t code_point) {
  for (int code = 0x80; code <= 0xFF; ++code) {
    if (kGlyphs[code] == code_point) {
      return static_cast<uint8_t>(code);
    }
  }
  return std::nullopt;
}

std::optional<uint8_t> Cp437TextCodeOf(char32_t code_point) {
  // ASCII returns before the search, so a real tab, CR or LF in the text keeps its own code. The
  // exclusions below concern only the symbols drawn for those codes.
  if (code_point < 0x80) {
    return static_cast<uint8_t>(code_point);
  }
  for (int code = 0x01; code <= 0xFF; ++code) {
    // U+263A gives 01h, but U+25CB, U+25D9 and U+266A have their glyphs only at 09h, 0Ah and 0Dh
    // and so give no result. Returning those codes would turn a symbol into a tab or a line end.
    if (kGlyphs[code] == code_point && code != kTab && code != kLineFeed &&
        code != kCarriageReturn) {
      return static_cast<uint8_t>(code);
    }
  }
  return std::nullopt;
}

// The lead byte carries the length and the top bits, and each further byte carries six bits,
// highest first. U+00E9 becomes C3 A9, and U+2588 becomes E2 96 88.
void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

void AppendCp437AsUtf8(std::string& out, uint8_t code) {
  AppendUtf8(out, Cp437Glyph(code));
}

std::string PrintableUtf8(std::span<const uint8_t> bytes) {
  std::string text;
  // This is only a starting size: a glyph outside ASCII takes two or three bytes, and the string
  // grows as needed.
  text.reserve(bytes.size());
  for (const uint8_t byte : bytes) {
    if (byte == '\r' || byte == '\n' || byte == '\t' || byte == '\f') {
      text.push_back(static_cast<char>(byte));
    } else {
      AppendCp437AsUtf8(text, byte);
    }
  }
  return text;
}

// Overlong forms, surrogates and code points beyond 10FFFFh are not UTF-8.
std::optional<Utf8Character> DecodeUtf8(std::span<const uint8_t> text, std::size_t at) {
  // The end of the text and a malformed character give the same empty result, so a caller that
  // must tell them apart has to compare the position with the size itself.
  if (at >= text.size()) {
    return std::nullopt;
  }
  const uint8_t lead = text[at];
  if (lead < 0x80) {
    return Utf8Character{lead, 1};
  }
  std::size_t length = 0;
  char32_t code_point = 0;
  // The lowest code point that needs this length; anything below it was written with too many
  // bytes.
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1F;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0F;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07;
    smallest = 0x10000;
  } else {
    // A continuation byte in lead position ends up here, as do F8h to FFh.
    return std::nullopt;
  }
  // Checked before the loop, so that a character cut off by the end of the text is refused without
  // reading past it.
  if (at + length > text.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(text[at + i])) {
      return std::nullopt;
    }
    code_point = (code_point << 6) | (text[at + i] & 0x3F);
  }
  // C0 80 decodes to 0, below its smallest value 80h; ED A0 80 gives D800h, a surrogate; F4 90 80
  // 80 gives 110000h, past the last code point.
  if (code_point < smallest || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return std::nullopt;
  }
  return Utf8Character{code_point, length};
}

}  // namespace foliant::cp437
