/*
 * Turns plain text into the bytes of a document file: a 64-byte header followed by an image laid
 * out by offsets within one 64 KB segment. PackImage checks the title, the banner and the size of
 * the text before it fills the segment, so a refusal carries an error and no file. It then puts
 * the entry code, messages, text and line table into zeroed memory and writes out the part from
 * kImageBase to the padded end. Line starts and sizes are counted on the CR LF output of
 * NormaliseLineEnds, and FitsADocument repeats that count without building an image.
 */
#include "document/packer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "document/exe_header.h"
#include "document/image_layout.h"

namespace foliant::document {

namespace {

constexpr const char* kBannerFirstLine = "FOLIANT Conversion utility. Vers 2.06";
constexpr const char* kBannerSecondLine = "Foliant self-displaying document for Linux terminals";
constexpr const char* kBannerLastLine = "enter the name of the file from the DOS prompt.";
// The $ ends the string for the DOS print call (int 21h, ah=09h) and is not shown. The text takes
// exactly 35 bytes, so it stops where the wrong-mode message begins: 293h + 35 = 2B6h.
constexpr const char* kPressKey = "\r\nPress any key to continue.......$";
constexpr const char* kWrongMode = "\aWrong video mode, cannot display text\r\n$";

// The status line as first shown: key help, then the row and column fields.
constexpr std::array<uint8_t, 80> StoredStatusLine() {
  std::array<uint8_t, 80> line{};
  const char* help = "Esc=Quit,T=Write,F=Find,C=Cont,Keys=";
  // The parts fill the 80 bytes exactly: 36 of help, 8 for four arrows with their commas, then 36
  // more. A longer text would write past the array.
  std::size_t at = 0;
  for (const char* c = help; *c != '\0'; ++c) {
    line[at++] = static_cast<uint8_t>(*c);
  }
  for (uint8_t arrow : {0x18, 0x19, 0x1A, 0x1B}) {
    line[at++] = arrow;
    line[at++] = ',';
  }
  const char* rest = "PgUp,PgDn,Home,End,Row=0000,Col=000 ";
  for (const char* c = rest; *c != '\0'; ++c) {
    line[at++] = static_cast<uint8_t>(*c);
  }
  return line;
}

// Real-mode code at the entry: set the stack, call the start-up, then end.
// On DOS itself the start-up only says where the document can be read: it
// and its line lie just after the stored flags (2EBh), where the layout
// leaves room for the viewer's own code.
constexpr uint16_t kDosStartUp = 0x2EC;
constexpr uint16_t kDosNotice = 0x2F8;
constexpr const char* kDosNoticeText =
    "This document is shown by its Linux viewer: run this file in a Linux terminal.\r\n$";

void PutWord(std::vector<uint8_t>& segment, uint32_t offset, uint16_t value) {
  segment[offset] = static_cast<uint8_t>(value & 0xFF);
  segment[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutText(std::vector<uint8_t>& segment, uint32_t offset, std::string_view text) {
  std::memcpy(segment.data() + offset, text.data(), text.size());
}

void PutEntryCode(std::vector<uint8_t>& segment) {
  // A near call counts from the instruction after it. The mov takes 100h-102h and the call
  // 103h-105h, so the base is 106h and the distance to 2ECh is 1E6h.
  const uint16_t call_from = kEntryCode + 6;
  const uint16_t relative = static_cast<uint16_t>(kDosStartUp - call_from);
  const std::array<uint8_t, kEntryCodeSize> entry{
      0xBC,
      kStackTop & 0xFF,
      kStackTop >> 8,  // mov sp, 15DBh
      0xE8,
      static_cast<uint8_t>(relative),
      static_cast<uint8_t>(relative >> 8),  // call start-up
      0xB8,
      0x00,
      0x4C,  // mov ax, 4C00h
      0xCD,
      0x21,  // int 21h
      0xCD,
      0x20,  // int 20h
      0x90};
  std::copy(entry.begin(), entry.end(), segment.begin() + kEntryCode);
  const std::array<uint8_t, 8> start_up{0xBA,
                                        kDosNotice & 0xFF,
                                        kDosNotice >> 8,  // mov dx, notice
                                        0xB4,
                                        0x09,  // mov ah, 09h
                                        0xCD,
                                        0x21,   // int 21h
                                        0xC3};  // ret
  std::copy(start_up.begin(), start_up.end(), segment.begin() + kDosStartUp);
  PutText(segment, kDosNotice, kDosNoticeText);
}

// The fixed parts take 144 bytes, and each notice line adds its length plus 2. The closing 1Ah
// ends a TYPE listing before the binary part of the image.
std::string Banner(const PackOptions& options) {
  std::string banner = std::string(kBannerFirstLine) + "\r\n" + kBannerSecondLine + "\r\n";
  for (const std::string& line : options.notice) {
    banner += line + "\r\n";
  }
  banner += "\n";
  banner += kBannerLastLine;
  banner += "\r\n\x1A";
  return banner;
}

}  // namespace

// A CR is dropped only when an LF follows, and each LF writes both bytes, so text already
// normalised comes out unchanged. Empty text stays empty. An "a" with a lone CR at the end becomes
// "a" CR CR LF, because that CR counts as text.
std::vector<uint8_t> NormaliseLineEnds(std::span<const uint8_t> text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const uint8_t byte = text[i];
    if (byte == 0x0D && i + 1 < text.size() && text[i + 1] == 0x0A) {
      continue;  // the LF that follows writes the line end
    }
    if (byte == 0x0A) {
      out.push_back(0x0D);
    }
    out.push_back(byte);
  }
  if (!out.empty() && !(out.size() >= 2 && out[out.size() - 2] == 0x0D && out.back() == 0x0A)) {
    out.push_back(0x0D);
    out.push_back(0x0A);
  }
  return out;
}

bool FitsADocument(std::span<const uint8_t> raw_text) {
  const std::vector<uint8_t> text = NormaliseLineEnds(raw_text);
  // Starts at one for the first line's entry and must agree with the starts PackImage collects.
  // "a" LF becomes 3 bytes with 2 entries, which needs 7 of the 59544 bytes.
  std::size_t entries = 1;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    entries += text[i] == 0x0D && text[i + 1] == 0x0A ? 1 : 0;
  }
  return text.size() + 2 * entries <= kRoomForDocument;
}

PackResult PackImage(std::span<const uint8_t> raw_text, const PackOptions& options) {
  PackResult result;
  if (options.title.size() > 80) {
    result.error =
        "the title has " + std::to_string(options.title.size()) + " bytes; the title bar holds 80";
    return result;
  }
  const std::string banner = Banner(options);
  // The banner may run right up to the press-key message, 389 bytes; anything beyond would be
  // overwritten when that message is put in.
  if (kBanner + banner.size() > kPressKeyMessage) {
    result.error = "the notice lines are too long for the banner (" +
                   std::to_string(banner.size()) + " bytes with the fixed lines, at most " +
                   std::to_string(kPressKeyMessage - kBanner) + ")";
    return result;
  }
  const std::vector<uint8_t> text = NormaliseLineEnds(raw_text);
  // The offsets are 32-bit because the text is not yet known to fit the segment. Each CR LF adds
  // the offset after it, so the last entry marks the end of the text: "a" LF "b" gives 1768h,
  // 176Bh and 176Eh.
  std::vector<uint32_t> starts{kTextStart};
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == 0x0D && text[i + 1] == 0x0A) {
      starts.push_back(kTextStart + static_cast<uint32_t>(i) + 2);
    }
  }
  const std::size_t needed = text.size() + 2 * starts.size();
  if (needed > kRoomForDocument) {
    result.error = "the document needs " + std::to_string(needed) +
                   " bytes (text and line table); a document holds at most " +
                   std::to_string(kRoomForDocument);
    // Line i ends where line i + 1 starts; with it the table has i + 2 entries.
    while (result.lines_that_fit + 1 < static_cast<int>(starts.size()) &&
           starts[static_cast<std::size_t>(result.lines_that_fit) + 1] - kTextStart +
                   2u * static_cast<uint32_t>(result.lines_that_fit + 2) <=
               kRoomForDocument) {
      // The cost grows with every line, so the first one that does not fit ends the count. A first
      // line too long by itself leaves 0.
      ++result.lines_that_fit;
    }
    return result;
  }

  // Indexed by the offset as loaded, so the layout constants apply directly. Fields not written
  // below, such as the cell offset, stay zero.
  std::vector<uint8_t> segment(kSegmentSize, 0);
  PutEntryCode(segment);
  PutText(segment, kBanner, banner);
  PutText(segment, kPressKeyMessage, kPressKey);
  PutText(segment, kWrongModeMessage, kWrongMode);
  PutWord(segment, kScreenSegmentField, 0xB000);
  PutWord(segment, kStatusPortField, 0x3BA);
  segment[kTextAttributeField] = options.text_attribute;
  const std::array<uint8_t, 80> status = StoredStatusLine();
  std::copy(status.begin(), status.end(), segment.begin() + kStatusLineField);
  std::copy(kStandardScanTable.begin(), kStandardScanTable.end(),
            segment.begin() + kScanTableField);
  // An odd remainder goes to the right: a title of 11 bytes gets 34 before it and 35 after.
  const std::size_t lead = (80 - options.title.size()) / 2;
  std::memcpy(segment.data() + kTitleLineField + lead, options.title.data(), options.title.size());
  // The size check above is what lets the length, the entry count and the offsets below fit 16
  // bits.
  PutWord(segment, kTextLengthField, static_cast<uint16_t>(text.size()));
  PutWord(segment, kEntryCountField, static_cast<uint16_t>(starts.size()));
  const uint32_t table = kTextStart + static_cast<uint32_t>(text.size());
  PutWord(segment, kLineTableField, static_cast<uint16_t>(table));
  std::copy(text.begin(), text.end(), segment.begin() + kTextStart);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    PutWord(segment, table + 2 * static_cast<uint32_t>(i), static_cast<uint16_t>(starts[i]));
  }

  // Zero bytes after the table keep the end-of-file mark out of the header
  // (they always fit: the sizes that need them lie below the segment's end).
  const uint32_t table_end = table + 2 * static_cast<uint32_t>(starts.size());
  const uint32_t image_end = table_end + EndOfFilePadding(table_end - kImageBase);
  const std::array<uint8_t, 64> header = MakeExeHeader(image_end - kImageBase);
  result.file.assign(header.begin(), header.end());
  // The unused first 100h bytes are left out, so the text at 1768h lands at file offset 64 + 1668h
  // = 5800.
  result.file.insert(result.file.end(), segment.begin() + kImageBase, segment.begin() + image_end);
  return result;
}

}  // namespace foliant::document
