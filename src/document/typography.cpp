#include "document/typography.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "cp437/cp437.h"

namespace foliant::document {

namespace {

// Each table below covers a whole block, one entry a character: a stand-in,
// or null where code page 437 has the character itself (the tests compare
// the nulls with the glyph table both ways).

// U+00A0-U+00FF, the Latin-1 Supplement.
constexpr std::array<const char*, 0x60> kLatin1{{
    // A0h-AFh: no-break space, inverted !, cent, pound, currency, yen, broken bar, section,
    // diaeresis, copyright, feminine ordinal, left guillemet, not, soft hyphen, registered,
    // macron
    nullptr, nullptr, nullptr, nullptr, "\x0F", nullptr, "|", nullptr,  //
    "\"", "(c)", nullptr, nullptr, nullptr, "", "(R)", "-",             //
    // B0h-BFh: degree, plus-minus, superscripts 2 and 3, acute, micro, pilcrow, middle dot,
    // cedilla, superscript 1, masculine ordinal, right guillemet, 1/4, 1/2, 3/4, inverted ?
    nullptr, nullptr, nullptr, "3", "'", nullptr, nullptr, nullptr,  //
    ",", "1", nullptr, nullptr, nullptr, nullptr, "3/4", nullptr,    //
    // C0h-CFh
    "A", "A", "A", "A", nullptr, nullptr, nullptr, nullptr,  // À Á Â Ã Ä Å Æ Ç
    "E", nullptr, "E", "E", "I", "I", "I", "I",              // È É Ê Ë Ì Í Î Ï
    // D0h-DFh
    "D", nullptr, "O", "O", "O", "O", nullptr, "x",   // Ð Ñ Ò Ó Ô Õ Ö ×
    "O", "U", "U", "U", nullptr, "Y", "Th", nullptr,  // Ø Ù Ú Û Ü Ý Þ ß
    // E0h-EFh
    nullptr, nullptr, nullptr, "a", nullptr, nullptr, nullptr, nullptr,  // à á â ã ä å æ ç
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // è é ê ë ì í î ï
    // F0h-FFh
    "d", nullptr, nullptr, nullptr, nullptr, "o", nullptr, nullptr,  // ð ñ ò ó ô õ ö ÷
    "o", nullptr, nullptr, nullptr, nullptr, "y", "th", nullptr,     // ø ù ú û ü ý þ ÿ
}};

// U+0100-U+017F, Latin Extended-A: the letters without their accents.
constexpr std::array<const char*, 0x80> kLatinExtendedA{{
    "A", "a", "A",  "a",  "A", "a", "C", "c", "C", "c",  "C", "c", "C", "c", "D", "d",  // 0100h
    "D", "d", "E",  "e",  "E", "e", "E", "e", "E", "e",  "E", "e", "G", "g", "G", "g",  // 0110h
    "G", "g", "G",  "g",  "H", "h", "H", "h", "I", "i",  "I", "i", "I", "i", "I", "i",  // 0120h
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L",  "l", "L", "l", "L", "l", "L",  // 0130h
    "l", "L", "l",  "N",  "n", "N", "n", "N", "n", "'n", "N", "n", "O", "o", "O", "o",  // 0140h
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r",  "S", "s", "S", "s", "S", "s",  // 0150h
    "S", "s", "T",  "t",  "T", "t", "T", "t", "U", "u",  "U", "u", "U", "u", "U", "u",  // 0160h
    "U", "u", "U",  "u",  "W", "w", "Y", "y", "Y", "Z",  "z", "Z", "z", "Z", "z", "s",  // 0170h
}};

// U+2000-U+206F, General Punctuation. The spaces become spaces (the
// non-breaking ones code page 437's no-break space, FFh); the zero-width
// characters, the direction marks and the invisible operators nothing.
// U+2065 is not a character.
constexpr std::array<const char*, 0x70> kGeneralPunctuation{{
    // 2000h: en quad ... hair space, zero width space, non-joiner, joiner, LRM, RLM
    " ", " ", " ", " ", " ", " ", " ", "\xFF", " ", " ", " ", "", "", "", "", "",  //
    // 2010h: hyphen, non-breaking hyphen, figure dash, en dash, em dash, horizontal bar,
    // double vertical line, double low line, the single and double quotation marks
    "-", "-", "-", "-", "--", "--", "\xBA", "_", "'", "'", "'", "'", "\"", "\"", "\"", "\"",  //
    // 2020h: dagger, double dagger, bullet, triangular bullet, one and two dot leaders,
    // ellipsis, hyphenation point, line and paragraph separators, the embeddings and
    // overrides, narrow no-break space
    "+", "+", nullptr, "\x10", ".", "..", "...", "\xFA", " ", " ", "", "", "", "", "", "\xFF",  //
    // 2030h: per mille, per ten thousand, primes, reversed primes, caret, single guillemets,
    // reference mark, double exclamation, interrobang, overline
    "%o", "%oo", "'", "\"", "'''", "`", "``", "```",  //
    "^", "<", ">", "*", nullptr, "!?", "-", "_",      //
    // 2040h: character tie, caret insertion point, asterism, hyphen bullet, fraction slash,
    // square brackets with quill, ??, ?!, !?, tironian et, reversed pilcrow, black bullets,
    // low asterisk
    "-", "^", "***", "-", "/", "[", "]", "??",          //
    "?!", "!?", "&", "\x14", "\x07", "\x07", "*", ";",  //
    // 2050h: close up, two asterisks, commercial minus, swung dash, inverted undertie, flower
    // mark, dot punctuation, quadruple prime, dotted cross, tricolon, medium mathematical
    // space, word joiner, the invisible operators
    "-", "**", "-", "~", "_", "*", "...", "''''", ":", ":", ":", ":", "+", ":", ":", " ",  //
    // 2060h: word joiner, invisible operators, (none), isolates, deprecated format controls
    "", "", "", "", "", nullptr, "", "", "", "", "", "", "", "", "", "",  //
}};
constexpr char32_t kNotACharacter = 0x2065;

// U+2500-U+257F, Box Drawing: heavy, dashed, rounded and half lines as
// code page 437's single lines, which keep a drawing's joints together;
// the double lines are code page 437's own.
constexpr std::string_view kBoxDrawing =
    "\xC4\xC4\xB3\xB3\xC4\xC4\xB3\xB3\xC4\xC4\xB3\xB3\xDA\xDA\xDA\xDA"  // 2500h
    "\xBF\xBF\xBF\xBF\xC0\xC0\xC0\xC0\xD9\xD9\xD9\xD9\xC3\xC3\xC3\xC3"  // 2510h
    "\xC3\xC3\xC3\xC3\xB4\xB4\xB4\xB4\xB4\xB4\xB4\xB4\xC2\xC2\xC2\xC2"  // 2520h
    "\xC2\xC2\xC2\xC2\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC1\xC5\xC5\xC5\xC5"  // 2530h
    "\xC5\xC5\xC5\xC5\xC5\xC5\xC5\xC5\xC5\xC5\xC5\xC5\xC4\xC4\xB3\xB3"  // 2540h
    "\xCD\xBA\xD5\xD6\xC9\xB8\xB7\xBB\xD4\xD3\xC8\xBE\xBD\xBC\xC6\xC7"  // 2550h
    "\xCC\xB5\xB6\xB9\xD1\xD2\xCB\xCF\xD0\xCA\xD8\xD7\xCE\xDA\xBF\xD9"  // 2560h
    "\xC0/\\X\xC4\xB3\xC4\xB3\xC4\xB3\xC4\xB3\xC4\xB3\xC4\xB3";         // 2570h
static_assert(kBoxDrawing.size() == 0x80);

struct Block {
  char32_t first;
  std::span<const char* const> stand_ins;
};

constexpr Block kBlocks[] = {
    {0x00A0, kLatin1},
    {0x0100, kLatinExtendedA},
    {0x2000, kGeneralPunctuation},
};

// Characters beyond those blocks that texts often hold, by code point.
struct Extra {
  char32_t code_point;
  const char* stand_in;
};

constexpr Extra kExtras[] = {
    {0x02B9, "'"},     // modifier prime
    {0x02BA, "\""},    // modifier double prime
    {0x02BB, "'"},     // turned comma
    {0x02BC, "'"},     // modifier apostrophe
    {0x02C6, "^"},     // modifier circumflex
    {0x02C8, "'"},     // vertical line
    {0x02D0, ":"},     // triangular colon
    {0x02DA, "\xF8"},  // ring above
    {0x02DC, "~"},     // small tilde
    {0x03BC, "\xE6"},  // Greek small mu
    {0x03C9, "w"},     // Greek small omega
    {0x2070, "0"},     // superscript zero
    {0x2071, "i"},     // superscript i
    {0x2074, "4"},     // superscript four ...
    {0x2075, "5"},     //
    {0x2076, "6"},     //
    {0x2077, "7"},     //
    {0x2078, "8"},     //
    {0x2079, "9"},     // ... nine
    {0x2080, "0"},     // subscript zero ...
    {0x2081, "1"},     //
    {0x2082, "2"},     //
    {0x2083, "3"},     //
    {0x2084, "4"},     //
    {0x2085, "5"},     //
    {0x2086, "6"},     //
    {0x2087, "7"},     //
    {0x2088, "8"},     //
    {0x2089, "9"},     // ... nine
    {0x20A4, "\x9C"},  // lira sign
    {0x20AC, "EUR"},   // euro sign
    {0x2103,
     "\xF8"
     "C"},  // degree Celsius
    {0x2109,
     "\xF8"
     "F"},                 // degree Fahrenheit
    {0x2116, "No."},       // numero sign
    {0x2122, "TM"},        // trade mark
    {0x2126, "\xEA"},      // ohm sign
    {0x212A, "K"},         // Kelvin sign
    {0x212B, "\x8F"},      // angstrom sign
    {0x2153, "1/3"},       // vulgar fractions
    {0x2154, "2/3"},       //
    {0x215B, "1/8"},       //
    {0x215C, "3/8"},       //
    {0x215D, "5/8"},       //
    {0x215E, "7/8"},       //
    {0x2196, "\\"},        // north west arrow
    {0x2197, "/"},         // north east arrow
    {0x2198, "\\"},        // south east arrow
    {0x2199, "/"},         // south west arrow
    {0x21B5, "\x11\xD9"},  // downwards arrow with corner leftwards (the Enter key)
    {0x21D0, "<="},        // leftwards double arrow
    {0x21D1, "\x18"},      // upwards double arrow
    {0x21D2, "=>"},        // rightwards double arrow
    {0x21D3, "\x19"},      // downwards double arrow
    {0x21D4, "<=>"},       // left right double arrow
    {0x21E6, "\x1B"},      // leftwards white arrow
    {0x21E7, "\x18"},      // upwards white arrow
    {0x21E8, "\x1A"},      // rightwards white arrow
    {0x21E9, "\x19"},      // downwards white arrow
    {0x2205, "\xED"},      // empty set
    {0x2208, "\xEE"},      // element of
    {0x2211, "\xE4"},      // n-ary summation
    {0x2212, "-"},         // minus sign
    {0x2213, "-+"},        // minus-or-plus sign
    {0x2215, "/"},         // division slash
    {0x2216, "\\"},        // set minus
    {0x2217, "*"},         // asterisk operator
    {0x2218, "\xF8"},      // ring operator
    {0x2223, "|"},         // divides
    {0x2225, "||"},        // parallel to
    {0x2227, "^"},         // logical and
    {0x2228, "v"},         // logical or
    {0x222A, "U"},         // union
    {0x223C, "~"},         // tilde operator
    {0x2260, "!="},        // not equal to
    {0x226A, "<<"},        // much less-than
    {0x226B, ">>"},        // much greater-than
    {0x22C5, "\xFA"},      // dot operator
    {0x22EF, "..."},       // midline horizontal ellipsis
    {0x2318, "#"},         // place of interest sign
    {0x23CE, "\x11\xD9"},  // return symbol
    {0x2423, "_"},         // open box
    {0x2581, "_"},         // lower one eighth block ...
    {0x2582, "\xDC"},      //
    {0x2583, "\xDC"},      //
    {0x2585, "\xDC"},      //
    {0x2586, "\xDB"},      //
    {0x2587, "\xDB"},      //
    {0x2589, "\xDB"},      // left seven eighths block ...
    {0x258A, "\xDD"},      //
    {0x258B, "\xDD"},      //
    {0x258D, "\xDD"},      //
    {0x258E, "\xDD"},      //
    {0x258F, "\xDD"},      //
    {0x2594, "\xDF"},      // upper one eighth block
    {0x2595, "\xDE"},      // right one eighth block
    {0x2596, "\xDC"},      // the quadrants
    {0x2597, "\xDC"},      //
    {0x2598, "\xDF"},      //
    {0x2599, "\xDB"},      //
    {0x259A, "\xB1"},      //
    {0x259B, "\xDB"},      //
    {0x259C, "\xDB"},      //
    {0x259D, "\xDF"},      //
    {0x259E, "\xB1"},      //
    {0x259F, "\xDB"},      //
    {0x25A1, "\xFE"},      // white square
    {0x25AA, "\xFE"},      // black small square
    {0x25AB, "\xFE"},      // white small square
    {0x25B3, "\x1E"},      // white up-pointing triangle
    {0x25B4, "\x1E"},      // small up-pointing triangles
    {0x25B5, "\x1E"},      //
    {0x25B6, "\x10"},      // black right-pointing triangle
    {0x25B7, "\x10"},      // white right-pointing triangle
    {0x25B8, "\x10"},      // small right-pointing triangles
    {0x25B9, "\x10"},      //
    {0x25BB, "\x10"},      // white right-pointing pointer
    {0x25BD, "\x1F"},      // white down-pointing triangle
    {0x25BE, "\x1F"},      // small down-pointing triangles
    {0x25BF, "\x1F"},      //
    {0x25C0, "\x11"},      // black left-pointing triangle
    {0x25C1, "\x11"},      // white left-pointing triangle
    {0x25C2, "\x11"},      // small left-pointing triangles
    {0x25C3, "\x11"},      //
    {0x25C5, "\x11"},      // white left-pointing pointer
    {0x25C6, "\x04"},      // black diamond
    {0x25C7, "\x04"},      // white diamond
    {0x25C9, "\x08"},      // fisheye
    {0x25CA, "\x04"},      // lozenge
    {0x25CB, "o"},         // white circle (its code is the tab's)
    {0x25CC, "o"},         // dotted circle
    {0x25CF, "\x07"},      // black circle
    {0x25D9, "\x08"},      // inverse white circle (its code is the line feed's)
    {0x25E6, "o"},         // white bullet
    {0x25EF, "O"},         // large circle
    {0x2605, "*"},         // black star
    {0x2606, "*"},         // white star
    {0x2610, "[ ]"},       // ballot box
    {0x2611, "[\xFB]"},    // ballot box with check
    {0x2612, "[x]"},       // ballot box with x
    {0x2661, "\x03"},      // white heart suit
    {0x2662, "\x04"},      // white diamond suit
    {0x2664, "\x06"},      // white spade suit
    {0x2667, "\x05"},      // white club suit
    {0x266A, "\x0E"},      // eighth note (its code is the carriage return's)
    {0x26A0, "!"},         // warning sign
    {0x2713, "\xFB"},      // check mark
    {0x2714, "\xFB"},      // heavy check mark
    {0x2715, "x"},         // multiplication x
    {0x2716, "x"},         // heavy multiplication x
    {0x2717, "x"},         // ballot x
    {0x2718, "x"},         // heavy ballot x
    {0x2731, "*"},         // heavy asterisk
    {0x2732, "*"},         // open centre asterisk
    {0x2764, "\x03"},      // heavy black heart
    {0x276E, "<"},         // heavy left-pointing angle quotation mark
    {0x276F, ">"},         // heavy right-pointing angle quotation mark
    {0x2794, "\x1A"},      // heavy wide-headed rightwards arrow
    {0x279C, "\x1A"},      // heavy round-tipped rightwards arrow
    {0x27A4, "\x10"},      // black rightwards arrowhead
    {0x27E8, "<"},         // mathematical angle brackets
    {0x27E9, ">"},         //
    {0x27F5, "<--"},       // long arrows
    {0x27F6, "-->"},       //
    {0x27F7, "<-->"},      //
    {0x27F8, "<=="},       //
    {0x27F9, "==>"},       //
    {0x27FA, "<==>"},      //
    {0x2E3A, "----"},      // two-em dash
    {0x2E3B, "------"},    // three-em dash
    {0x3000, "  "},        // ideographic space
    {0xFE0E, ""},          // the variation selectors of text and emoji
    {0xFE0F, ""},          //
    {0xFEFF, ""},          // zero width no-break space (a byte order mark inside a text)
};

constexpr bool ExtrasAreSorted() {
  for (std::size_t i = 1; i < std::size(kExtras); ++i) {
    if (kExtras[i - 1].code_point >= kExtras[i].code_point) {
      return false;
    }
  }
  return true;
}
static_assert(ExtrasAreSorted());

// The fullwidth forms of ASCII, as CJK texts write them.
constexpr char32_t kFirstFullwidth = 0xFF01;
constexpr char32_t kLastFullwidth = 0xFF5E;
constexpr char32_t kFullwidthOffset = 0xFEE0;

// Characters that show as a space or as nothing: no example for the note.
bool ShowsBlank(std::string_view stand_in) {
  return std::all_of(stand_in.begin(), stand_in.end(),
                     [](char c) { return c == ' ' || static_cast<uint8_t>(c) == 0xFF; });
}

// The entry of a character in the block tables: whether it is in one, and
// its stand-in there (null: code page 437 has the character).
std::optional<const char*> BlockEntry(char32_t code_point) {
  for (const Block& block : kBlocks) {
    if (code_point >= block.first && code_point < block.first + block.stand_ins.size()) {
      return block.stand_ins[code_point - block.first];
    }
  }
  return std::nullopt;
}

constexpr char32_t kFirstBoxDrawing = 0x2500;

// The blocks that every character of has a form or a stand-in, first and last.
constexpr std::pair<char32_t, char32_t> kCoveredBlocks[] = {{0x00A0, 0x00FF},
                                                            {0x0100, 0x017F},
                                                            {0x2000, 0x206F},
                                                            {0x2500, 0x257F}};

}  // namespace

std::optional<std::string_view> StandIn(char32_t code_point) {
  if (code_point < 0x80 || cp437::Cp437TextCodeOf(code_point)) {
    return std::nullopt;
  }
  if (const std::optional<const char*> entry = BlockEntry(code_point)) {
    return *entry != nullptr ? std::optional<std::string_view>(*entry) : std::nullopt;
  }
  if (code_point >= kFirstBoxDrawing && code_point < kFirstBoxDrawing + kBoxDrawing.size()) {
    return kBoxDrawing.substr(code_point - kFirstBoxDrawing, 1);
  }
  if (code_point >= kFirstFullwidth && code_point <= kLastFullwidth) {
    static constexpr std::array<char, 0x5E> kAscii = [] {
      std::array<char, 0x5E> ascii{};
      for (std::size_t i = 0; i < ascii.size(); ++i) {
        ascii[i] = static_cast<char>(kFirstFullwidth - kFullwidthOffset + i);
      }
      return ascii;
    }();
    return std::string_view(&kAscii[code_point - kFirstFullwidth], 1);
  }
  const auto* found = std::lower_bound(
      std::begin(kExtras), std::end(kExtras), code_point,
      [](const Extra& extra, char32_t wanted) { return extra.code_point < wanted; });
  if (found != std::end(kExtras) && found->code_point == code_point) {
    return std::string_view(found->stand_in);
  }
  return std::nullopt;
}

bool StandInsAreComplete() {
  for (const auto& [first, last] : kCoveredBlocks) {
    for (char32_t code_point = first; code_point <= last; ++code_point) {
      const std::optional<uint8_t> form = cp437::Cp437TextCodeOf(code_point);
      const bool stand_in = StandIn(code_point).has_value();
      if (code_point == kNotACharacter) {
        if (form || stand_in) {
          return false;
        }
        continue;
      }
      if (form.has_value() == stand_in) {
        return false;  // neither, or a stand-in where code page 437 has the character
      }
      // The tables name their characters that code page 437 has: a null in
      // the blocks, the form itself in the box drawing.
      const std::optional<const char*> entry = BlockEntry(code_point);
      if (entry && (*entry == nullptr) != form.has_value()) {
        return false;
      }
      if (!entry && form &&
          static_cast<uint8_t>(kBoxDrawing[code_point - kFirstBoxDrawing]) != *form) {
        return false;
      }
    }
  }
  return true;
}

std::string ConversionTally::Summary() const {
  std::string text = std::to_string(beyond_ascii) +
                     (beyond_ascii == 1 ? " character" : " characters") + " beyond ASCII";
  if (stand_ins == 0) {
    return text;
  }
  text += "; " + std::to_string(stand_ins) + " shown by the nearest stand-in";
  std::vector<std::pair<int, char32_t>> often;
  for (const auto& [code_point, count] : substituted) {
    const std::optional<std::string_view> stand_in = StandIn(code_point);
    if (stand_in && !ShowsBlank(*stand_in)) {
      often.emplace_back(-count, code_point);
    }
  }
  std::sort(often.begin(), often.end());
  constexpr std::size_t kExamples = 3;
  for (std::size_t i = 0; i < often.size() && i < kExamples; ++i) {
    text += i == 0 ? ", such as " : i + 1 == std::min(often.size(), kExamples) ? " and " : ", ";
    const std::string_view stand_in = StandIn(often[i].second).value_or("");
    for (const char byte : stand_in) {
      cp437::AppendCp437AsUtf8(text, static_cast<uint8_t>(byte));
    }
    text += " for ";
    cp437::AppendUtf8(text, often[i].second);
  }
  return text;
}

void ConversionTally::Add(const ConversionTally& other) {
  beyond_ascii += other.beyond_ascii;
  stand_ins += other.stand_ins;
  unknown += other.unknown;
  for (const auto& [code_point, count] : other.substituted) {
    substituted[code_point] += count;
  }
}

void AppendShown(char32_t code_point,
                 Tildes tildes,
                 std::vector<uint8_t>& out,
                 ConversionTally& tally) {
  if (code_point < 0x80) {
    if (code_point == '~' && tildes == Tildes::kShown) {
      out.push_back('~');
    }
    out.push_back(static_cast<uint8_t>(code_point));
    return;
  }
  ++tally.beyond_ascii;
  if (const std::optional<uint8_t> code = cp437::Cp437TextCodeOf(code_point)) {
    out.push_back(*code);
    return;
  }
  if (const std::optional<std::string_view> stand_in = StandIn(code_point)) {
    ++tally.stand_ins;
    ++tally.substituted[code_point];
    for (const char byte : *stand_in) {
      if (byte == '~' && tildes != Tildes::kRaw) {
        out.push_back('~');
      }
      out.push_back(static_cast<uint8_t>(byte));
    }
    return;
  }
  ++tally.unknown;
  out.push_back('?');
}

std::vector<uint8_t> Utf8ToCp437(std::string_view utf8, Tildes tildes, ConversionTally& tally) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
  std::vector<uint8_t> out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    if (const std::optional<cp437::Utf8Character> character = cp437::DecodeUtf8(bytes, at)) {
      AppendShown(character->code_point, tildes, out, tally);
      at += character->length;
    } else {
      out.push_back(bytes[at]);
      ++at;
    }
  }
  return out;
}

}  // namespace foliant::document
