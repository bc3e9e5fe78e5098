/*
 * Builds and checks the 64-byte MZ header in front of a document image. MakeExeHeader derives the
 * size fields from the image size, and EndOfFilePadding calls it with growing sizes until the
 * header is free of the mark byte. CheckExeHeader accepts only the fixed values that MakeExeHeader
 * writes for entry, stack, header size and relocations, and a declared size equal to the file's.
 */
#include "document/exe_header.h"

#include <algorithm>

#include "document/image_layout.h"

namespace foliant::document {

namespace {

// Field offsets of the executable header.
constexpr int kBytesInLastPage = 0x02;
constexpr int kPages = 0x04;
constexpr int kRelocations = 0x06;
constexpr int kHeaderParagraphs = 0x08;
constexpr int kMinExtraParagraphs = 0x0A;
constexpr int kMaxExtraParagraphs = 0x0C;
constexpr int kInitialSs = 0x0E;
constexpr int kInitialSp = 0x10;
constexpr int kInitialIp = 0x14;
constexpr int kInitialCs = 0x16;
constexpr int kRelocationTable = 0x18;

// Segments relative to the load module: FFF0h is the program prefix's own.
constexpr uint16_t kPrefixSegment = 0xFFF0;
// Paragraphs of the 64 KB segment after the 256-byte program prefix.
constexpr uint32_t kSegmentParagraphs = (kSegmentSize - kImageBase) / 16;

void Put(std::array<uint8_t, 64>& header, int offset, uint16_t value) {
  header[offset] = static_cast<uint8_t>(value & 0xFF);
  header[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t Get(std::span<const uint8_t> bytes, int offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace

std::array<uint8_t, 64> MakeExeHeader(uint32_t image_size) {
  std::array<uint8_t, 64> header{};
  const uint32_t file_size = image_size + kHeaderSize;
  header[0] = 'M';
  header[1] = 'Z';
  // The size is stored as 512-byte pages and the bytes used in the last one: a 1000-byte image
  // makes a 1064-byte file, so 40 and 3. A remainder of 0 stands for a full last page.
  Put(header, kBytesInLastPage, static_cast<uint16_t>(file_size % 512));
  Put(header, kPages, static_cast<uint16_t>((file_size + 511) / 512));
  Put(header, kRelocations, 0);
  Put(header, kHeaderParagraphs, kHeaderSize / 16);
  const uint32_t image_paragraphs = (image_size + 15) / 16;
  // Asks DOS for the rest of the 64 KB segment: 1000 bytes fill 63 paragraphs, leaving 4080 - 63 =
  // 4017. The image must not exceed 65280 bytes, or the subtraction wraps.
  Put(header, kMinExtraParagraphs, static_cast<uint16_t>(kSegmentParagraphs - image_paragraphs));
  Put(header, kMaxExtraParagraphs, 0xFFFF);
  // FFF0h is -16 paragraphs, so both segments start at the prefix and the image lies at offset
  // 100h.
  Put(header, kInitialSs, kPrefixSegment);
  Put(header, kInitialSp, 0xFFFE);
  Put(header, kInitialIp, kImageBase);
  Put(header, kInitialCs, kPrefixSegment);
  Put(header, kRelocationTable, 0x1C);
  return header;
}

uint32_t EndOfFilePadding(uint32_t image_size) {
  uint32_t padding = 0;
  while (true) {
    const std::array<uint8_t, 64> header = MakeExeHeader(image_size + padding);
    if (std::find(header.begin(), header.end(), kEndOfFileMark) == header.end()) {
      return padding;
    }
    ++padding;
  }
}

// The caller must pass at least 24 bytes, as the fields up to the initial CS are read without a
// length test.
std::string CheckExeHeader(std::span<const uint8_t> file_bytes) {
  if (file_bytes[0] != 'M' || file_bytes[1] != 'Z') {
    return "not a document image (no MZ signature)";
  }
  if (Get(file_bytes, kHeaderParagraphs) != kHeaderSize / 16 ||
      Get(file_bytes, kRelocations) != 0 || Get(file_bytes, kInitialCs) != kPrefixSegment ||
      Get(file_bytes, kInitialIp) != kImageBase || Get(file_bytes, kInitialSs) != kPrefixSegment ||
      Get(file_bytes, kInitialSp) != 0xFFFE) {
    return "not a document image (the executable header is of another kind)";
  }
  const uint32_t pages = Get(file_bytes, kPages);
  const uint32_t last = Get(file_bytes, kBytesInLastPage);
  // Zero pages would make the subtraction below wrap.
  if (pages == 0 || last >= 512) {
    return "bad executable header (size fields out of range)";
  }
  const uint32_t declared = (pages - 1) * 512 + (last == 0 ? 512 : last);
  if (declared != file_bytes.size()) {
    return (declared > file_bytes.size() ? "truncated image: the header says "
                                         : "image size mismatch: the header says ") +
           std::to_string(declared) + " bytes, the file has " + std::to_string(file_bytes.size());
  }
  return {};
}

}  // namespace foliant::document
