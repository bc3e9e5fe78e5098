// Texts from today's editors into the bytes the viewer shows: UTF-8 into code
// page 437 (document/typography.h), tabs into spaces, tildes shown as written
// when asked, and back to UTF-8 for editing. Nothing else in the text
// changes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/finding.h"

namespace foliant::document {

enum class SourceEncoding : uint8_t {
  kDetect,  // a text that is valid UTF-8 and not plain ASCII is converted
  kCp437,   // the bytes are code page 437 already and are stored as they are
};

struct ConversionOptions {
  SourceEncoding encoding = SourceEncoding::kDetect;
  int tab_stops = 0;     // expand tabs to stops every this many columns; 0 leaves them
  bool literal = false;  // every tilde shown as written (stored as ~~), none an escape
};

inline constexpr int kMaxTabStops = 80;

struct ConvertedText {
  std::vector<uint8_t> bytes;     // the text as it will be stored, line ends as given
  std::vector<Finding> findings;  // the conversion's note and what the author should know
  std::vector<int> source_lines;  // for each stored line, the text's line (empty: the same)
};

// The largest text that could still fit a document once converted: line ends
// and tabs only grow, and one UTF-8 character of up to four bytes becomes
// one byte (a byte order mark none).
std::size_t LargestSourceText(const ConversionOptions& options);

// UTF-8 is converted first, a character with no code page 437 form
// becoming its nearest stand-in or '?'; with `literal` every tilde is
// doubled; then tabs are expanded, at the columns the viewer shows (escapes
// take no column). The findings name the lines of what the viewer will
// show otherwise than an editor: '?' characters, bytes that are not UTF-8,
// control bytes, tabs and CRs inside lines.
ConvertedText ConvertText(std::span<const uint8_t> source, const ConversionOptions& options);

// Whether a text is valid UTF-8.
bool IsUtf8(std::span<const uint8_t> text);

// A title as the title bar shows it, in code page 437: converted from UTF-8
// as a text is (a tilde is a tilde: the bar reads no escapes), or its bytes
// as they are with kCp437 and when it is not UTF-8. Its size is the number
// of characters the bar shows.
std::vector<uint8_t> ConvertTitle(std::string_view title, SourceEncoding encoding);

// The notice lines of the banner, which `type` and `cat` list: converted as
// a title is, one line for each line of the notice (LF or CR LF ends), and
// never a control byte, which would end a listing (1Ah) or act on the
// terminal that shows it (ESC): a character whose code page 437 form is one
// gets an ASCII stand-in. `error` says why a notice cannot be used (it holds
// a control byte itself).
struct NoticeLines {
  std::vector<std::string> lines;
  std::string error;
};
NoticeLines ConvertNotice(std::span<const uint8_t> notice, SourceEncoding encoding);

// A stored text as UTF-8 with LF line ends, for editing: each byte as the
// glyph the viewer shows, but a tab, a NUL and a CR inside a line as
// themselves, so that packing it again gives the same bytes. A line whose
// last byte is a CR ends in CR LF, which packing reads as the line end
// after that CR.
std::string StoredTextAsUtf8(std::span<const uint8_t> text);

}  // namespace foliant::document
