/*
 * Turns source text, titles and banner notices into the bytes a document stores, and stored text
 * back into UTF-8. For all three inputs ConvertsFromUtf8 decides on the whole text at once, so a
 * single invalid sequence leaves every byte unconverted. ConvertText keeps a fixed order: findings
 * on the source, then conversion or copying, then tab expansion, then a search for tabs that
 * remain. Its findings carry line numbers gathered in LineSet.
 */
#include "document/text_conversion.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "cp437/cp437.h"
#include "document/image_layout.h"
#include "document/text_syntax.h"
#include "document/typography.h"

namespace foliant::document {

namespace {

constexpr uint8_t kDelete = 0x7F;
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr std::size_t kLongestUtf8Character = 4;
constexpr std::size_t kByteOrderMarkSize = 3;

// The lines of a text, counted from 1, one LF after another.
class LineSet {
 public:
  // Compares with the last line only, so lines have to be added in rising order to be listed once
  // each.
  void Add(int line) {
    if (lines_.empty() || lines_.back() != line) {
      lines_.push_back(line);
    }
  }
  bool empty() const { return lines_.empty(); }
  const std::vector<int>& lines() const { return lines_; }

 private:
  std::vector<int> lines_;
};

// The lines holding a byte that `pick` chooses.
template <typename Pick>
LineSet LinesWhere(std::span<const uint8_t> text, Pick pick) {
  LineSet found;
  int line = 1;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // The test comes before the count goes up, so an LF belongs to the line it ends. `pick` gets
    // the whole text and an index, which lets it look at the next byte.
    if (pick(text, at)) {
      found.Add(line);
    }
    if (text[at] == kLineFeed) {
      ++line;
    }
  }
  return found;
}

bool IsValidUtf8(std::span<const uint8_t> text) {
  // The step is the length of the character just decoded, and the first sequence that fails to
  // decode settles the answer for the whole text.
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<cp437::Utf8Character> character = cp437::DecodeUtf8(text, at);
    if (!character) {
      return false;
    }
    at += character->length;
  }
  return true;
}

bool IsPlainAscii(std::span<const uint8_t> text) {
  return std::all_of(text.begin(), text.end(), [](uint8_t byte) { return byte < 0x80; });
}

// Whether a text is to be converted from UTF-8: valid UTF-8 beyond ASCII,
// unless it is code page 437 already.
bool ConvertsFromUtf8(std::span<const uint8_t> text, SourceEncoding encoding) {
  // ASCII bytes are the same in UTF-8 and code page 437, so plain ASCII, and with it an empty
  // text, is not converted.
  return encoding == SourceEncoding::kDetect && !IsPlainAscii(text) && IsValidUtf8(text);
}

// Tabs become spaces up to the next stop, counted in the columns the viewer
// shows: escapes take none, every other byte one.
std::vector<uint8_t> ExpandTabs(std::span<const uint8_t> source, int stops) {
  const TextBytes text(source);
  std::vector<uint8_t> out;
  out.reserve(source.size() + source.size() / 8);
  uint32_t position = 0;
  int column = 0;
  while (position < text.size()) {
    const uint32_t start = position;
    const Token token = ReadPiece(text, position);
    // Keeps the copy below inside the source even when `position` ends up beyond the last byte.
    const uint32_t end = std::min(position, text.size());
    // The source byte is tested as well as the token, so that only a tab written as such is
    // replaced, and not an escape that yields the same code.
    if (token.kind == TokenKind::kShow && token.byte == kTab && source[start] == kTab) {
      // From 1 to `stops` spaces, never none: with stops of 8, column 3 gets 5 and column 8 gets
      // 8. `stops` must be above zero, which ConvertText checks before calling.
      const int spaces = stops - column % stops;
      out.insert(out.end(), static_cast<std::size_t>(spaces), ' ');
      column += spaces;
      continue;
    }
    if (token.kind == TokenKind::kShow) {
      ++column;
    } else if (token.kind == TokenKind::kLineEnd) {
      column = 0;
    }
    // Everything but a tab is copied as written, escapes included, though they do not move
    // `column`.
    out.insert(out.end(), source.begin() + start, source.begin() + end);
  }
  return out;
}

// Every tilde doubled, so that each shows as written.
std::vector<uint8_t> DoubleTildes(std::span<const uint8_t> source) {
  std::vector<uint8_t> out;
  out.reserve(source.size() + source.size() / 32);
  for (const uint8_t byte : source) {
    // Each tilde is doubled on its own, without regard to its neighbours: "~~" becomes four, which
    // show as two.
    if (byte == kTilde) {
      out.push_back(kTilde);
    }
    out.push_back(byte);
  }
  return out;
}

Finding Warning(const LineSet& lines, std::string message) {
  return {Severity::kWarning, lines.lines(), std::move(message)};
}

}  // namespace

std::size_t LargestSourceText(const ConversionOptions& options) {
  // Allows four source bytes for each byte of room, plus the byte order mark, which is dropped:
  // room for 1000 bytes gives a limit of 4003.
  return options.encoding == SourceEncoding::kCp437
             ? kRoomForDocument
             : kLongestUtf8Character * kRoomForDocument + kByteOrderMarkSize;
}

ConvertedText ConvertText(std::span<const uint8_t> source, const ConversionOptions& options) {
  ConvertedText result;
  const bool detect = options.encoding == SourceEncoding::kDetect;
  const bool plain_ascii = IsPlainAscii(source);
  const bool utf8 = ConvertsFromUtf8(source, options.encoding);

  if (detect && !plain_ascii && !utf8) {
    result.findings.push_back(
        Warning(LinesWhere(source, [](auto text, std::size_t at) { return text[at] >= 0x80; }),
                "bytes beyond ASCII that are not UTF-8 are stored as they are, as code page 437 "
                "(--cp437 says the text is code page 437)"));
  }
  // Checked only when the encoding is detected. Tab, LF and CR are left out because they have
  // meanings or findings of their own.
  if (detect) {
    const LineSet controls = LinesWhere(source, [](auto text, std::size_t at) {
      const uint8_t byte = text[at];
      return (byte < 0x20 && byte != kTab && byte != kLineFeed && byte != kCarriageReturn) ||
             byte == kDelete;
    });
    if (!controls.empty()) {
      result.findings.push_back(Warning(
          controls, "control bytes show as the PC's symbols for them (\u263A\u2190\u2302...)"));
    }
  }
  // In CR CR LF the first CR counts as lone, and so does a CR that is the last byte of the text.
  const LineSet lone_crs = LinesWhere(source, [](auto text, std::size_t at) {
    return text[at] == kCarriageReturn && (at + 1 == text.size() || text[at + 1] != kLineFeed);
  });
  if (!lone_crs.empty()) {
    result.findings.push_back(
        Warning(lone_crs, "a CR that no LF follows ends what the viewer shows of its line"));
  }

  // Used by the UTF-8 branch, where AppendShown handles tildes; the other branch doubles them
  // itself. Each tilde is thus treated once.
  const Tildes tildes = options.literal ? Tildes::kShown : Tildes::kEscapes;
  if (!utf8) {
    result.bytes =
        options.literal ? DoubleTildes(source) : std::vector<uint8_t>(source.begin(), source.end());
  } else {
    LineSet unknown;
    ConversionTally tally;
    bool byte_order_mark = false;
    int line = 1;
    result.bytes.reserve(source.size());
    for (std::size_t at = 0; at < source.size();) {
      // Dereferenced without a check because `utf8` is true only after IsValidUtf8 decoded this
      // same text from end to end.
      const cp437::Utf8Character character = *cp437::DecodeUtf8(source, at);
      const char32_t code_point = character.code_point;
      if (code_point == kLineFeed) {
        ++line;
      }
      // Only a mark at the very start is dropped; the same code point later on goes through
      // AppendShown like any other character.
      if (at == 0 && code_point == kByteOrderMark) {
        byte_order_mark = true;
      } else {
        // The tally is compared before and after the call to tell whether this one character had
        // no form, and so which line to list.
        const int unknown_before = tally.unknown;
        AppendShown(code_point, tildes, result.bytes, tally);
        if (tally.unknown != unknown_before) {
          unknown.Add(line);
        }
      }
      at += character.length;
    }
    // The summary needs the finished tally, so this note is made last but put in front of the
    // warnings already found.
    result.findings.insert(result.findings.begin(),
                           {Severity::kNote,
                            {},
                            "converted from UTF-8 to code page 437 (" + tally.Summary() +
                                (byte_order_mark ? "; the byte order mark dropped)" : ")")});
    if (!unknown.empty()) {
      result.findings.push_back(
          Warning(unknown, std::to_string(tally.unknown) +
                               (tally.unknown == 1 ? " character has" : " characters have") +
                               " no code page 437 form and became '?'"));
    }
  }
  // Expansion follows conversion so that a column is one stored byte. Counted in UTF-8, a letter
  // such as "é" would take two and shift the stops after it.
  if (options.tab_stops > 0) {
    result.bytes = ExpandTabs(result.bytes, options.tab_stops);
  }

  // Searches the result rather than the source, so tabs that were expanded raise no warning.
  const LineSet tabs =
      LinesWhere(result.bytes, [](auto text, std::size_t at) { return text[at] == kTab; });
  if (!tabs.empty()) {
    result.findings.push_back(Warning(
        tabs,
        "tabs show as \u25CB, not as spaces (--tabs N expands them to stops every N columns)"));
  }
  return result;
}

namespace {

// ASCII for the glyphs of the codes below 20h, which a listing of the banner
// would take as controls.
constexpr std::array<const char*, 0x20> kBannerLowForms{{
    " ", ":)", ":)", "<3", "<>", "*",   "*", "*",  // 00h: blank, faces, suits, bullet
    "*", "o",  "o",  "m",  "f",  "d",   "d", "*",  // 08h: bullets, circle, gender signs, notes, sun
    ">", "<",  "|",  "!!", "P",  "S",   "-", "|",  // 10h: pointers, arrows, !!, pilcrow, section
    "^", "v",  "->", "<-", "L",  "<->", "^", "v",  // 18h: arrows, right angle, triangles
}};

// One byte can become several characters: 1Ah, an arrow, is written "->". Codes from 80h up pass
// through unchanged.
void AppendBannerByte(uint8_t byte, std::string& out) {
  if (byte < 0x20) {
    out += kBannerLowForms[byte];
  } else if (byte == kDelete) {
    out += '^';
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

}  // namespace

// Also true for plain ASCII and for an empty text, which ConvertsFromUtf8 leaves alone.
bool IsUtf8(std::span<const uint8_t> text) {
  return IsValidUtf8(text);
}

std::vector<uint8_t> ConvertTitle(std::string_view title, SourceEncoding encoding) {
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(title.data()),
                                       title.size());
  if (!ConvertsFromUtf8(bytes, encoding)) {
    return {bytes.begin(), bytes.end()};
  }
  // The call needs a tally, but its counts are not passed on to the caller.
  ConversionTally tally;
  return Utf8ToCp437(title, Tildes::kRaw, tally);
}

NoticeLines ConvertNotice(std::span<const uint8_t> notice, SourceEncoding encoding) {
  NoticeLines result;
  // This pass covers the whole notice before any line is built, so an error comes with no lines.
  // It can run before the encoding is known, because bytes below 80h are never part of a longer
  // UTF-8 character.
  int line = 1;
  for (std::size_t at = 0; at < notice.size(); ++at) {
    const uint8_t byte = notice[at];
    if (byte == kLineFeed) {
      ++line;
    } else if ((byte < 0x20 && byte != kTab && byte != kCarriageReturn) || byte == kDelete) {
      char code[8];
      std::snprintf(code, sizeof code, "%02Xh", byte);
      result.error = "line " + std::to_string(line) + " holds the control byte " + code +
                     ", which would act on a terminal or end a listing of the banner; the "
                     "banner takes plain text";
      return result;
    }
  }
  const bool convert = ConvertsFromUtf8(notice, encoding);
  std::string current;
  for (std::size_t at = 0; at < notice.size();) {
    const uint8_t byte = notice[at];
    if (byte == kLineFeed) {
      result.lines.push_back(current);
      current.clear();
      ++at;
      continue;
    }
    // Every CR is dropped, whether or not an LF follows; LF alone ends a line.
    if (byte == kCarriageReturn) {
      ++at;
      continue;
    }
    // Without conversion there is no character, and the byte is kept as it is. With it, decoding
    // succeeds at each step, since the whole notice was found valid.
    const std::optional<cp437::Utf8Character> character =
        convert ? cp437::DecodeUtf8(notice, at) : std::nullopt;
    if (!character) {
      current.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    std::vector<uint8_t> shown;
    ConversionTally tally;
    AppendShown(character->code_point, Tildes::kRaw, shown, tally);
    for (const uint8_t code : shown) {
      AppendBannerByte(code, current);
    }
    at += character->length;
  }
  // Keeps a last line that no LF ends, while a final LF adds no empty line: "a\nb" gives two
  // lines, and so does "a\n\n", the second of them empty.
  if (!current.empty()) {
    result.lines.push_back(current);
  }
  return result;
}

std::string StoredTextAsUtf8(std::span<const uint8_t> text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const uint8_t byte = text[at];
    // The bytes 41h 0Dh 0Dh 0Ah come out unchanged: the first CR is copied below, and the pair
    // after it is written as CR LF.
    if (byte == kCarriageReturn && at + 1 < text.size() && text[at + 1] == kLineFeed) {
      // After a CR of the line's own, LF alone would join it to the line end.
      out += at > 0 && text[at - 1] == kCarriageReturn ? "\r\n" : "\n";
      // Skips the LF, which was written together with its CR.
      ++at;
    } else if (byte == kTab || byte == kCarriageReturn || byte == 0 ||
               (byte >= 0x20 && byte < 0x7F)) {
      // An LF without a CR before it is not among these bytes, so it goes through the code page
      // conversion below and does not become a line end.
      out.push_back(static_cast<char>(byte));
    } else {
      cp437::AppendCp437AsUtf8(out, byte);
    }
  }
  return out;
}

}  // namespace foliant::document
