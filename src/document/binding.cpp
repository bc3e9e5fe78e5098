/*
 * Reads and fills the fixed-size slot that holds a document's image file inside an executable.
 * FillSlot writes a header and the file; ReadSlot checks the same fields in turn and gives either
 * a view of the file or the first fault it meets. Both use the little-endian helpers, so the
 * layout does not depend on the host's byte order. Nothing is kept between calls, and the returned
 * view lasts only as long as the slot's memory.
 */
#include "document/binding.h"

#include <algorithm>

namespace foliant::document {

namespace {

constexpr std::size_t kSizeField = 16;
constexpr std::size_t kCheckField = 20;
constexpr std::size_t kCrcField = 24;
constexpr std::size_t kReservedField = 28;

void PutLong(std::span<uint8_t> out, std::size_t at, uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    out[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

uint32_t GetLong(std::span<const uint8_t> in, std::size_t at) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<uint32_t>(in[at + i]) << (8 * i);
  }
  return value;
}

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) {
      // One of the eight single-bit steps that Crc32 would otherwise take for each byte; the table
      // holds their combined result for every byte value.
      c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    table[n] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes) {
  // Starting from all ones and inverting at the end gives 0 for no bytes, which matches the zero
  // CRC-32 in an empty slot's header.
  uint32_t crc = 0xFFFFFFFFu;
  for (const uint8_t byte : bytes) {
    crc = kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

SlotContents ReadSlot(std::span<const uint8_t> slot, SlotFormat format) {
  SlotContents contents;
  if (slot.size() != kSlotSize) {
    contents.error = "its document slot has " + std::to_string(slot.size()) + " bytes, not " +
                     std::to_string(kSlotSize);
    return contents;
  }
  if (!std::equal(kEmptySlotHeader.begin(), kEmptySlotHeader.begin() + kSlotMarkerSize,
                  slot.begin())) {
    contents.error = "its document slot has lost its marker";
    return contents;
  }
  const uint32_t size = GetLong(slot, kSizeField);
  // The older format's writer left the CRC-32's four bytes zero.
  const bool noted = format == SlotFormat::kNoted;
  // The size is stored twice, the second time inverted: 5 is 05 00 00 00, then FA FF FF FF. A
  // header of zeros therefore fails, since size 0 needs FFFFFFFFh.
  if (GetLong(slot, kCheckField) != ~size || GetLong(slot, kReservedField) != 0 ||
      (!noted && GetLong(slot, kCrcField) != 0)) {
    contents.error = "the header of its document slot is damaged";
    return contents;
  }
  // This must come before the subspans below, which need the size to lie within the slot.
  if (size > kLargestImageFile) {
    contents.error = "its bound document claims " + std::to_string(size) +
                     " bytes, more than a document image holds";
    return contents;
  }
  const std::span<const uint8_t> image_file = slot.subspan(kSlotHeaderSize, size);
  const std::span<const uint8_t> rest = slot.subspan(kSlotHeaderSize + size);
  const bool rest_is_zero =
      std::all_of(rest.begin(), rest.end(), [](uint8_t byte) { return byte == 0; });
  if (size == 0 && !rest_is_zero) {
    contents.error =
        "its document slot says it holds no document, but holds bytes: the file "
        "was changed";
    return contents;
  }
  if (noted && (Crc32(image_file) != GetLong(slot, kCrcField) || !rest_is_zero)) {
    contents.error = "its bound document fails its check (CRC-32): the file was changed";
    return contents;
  }
  if (!rest_is_zero) {
    contents.error = "its document slot holds bytes after its document: the file was changed";
    return contents;
  }
  contents.state = size == 0 ? SlotState::kEmpty : SlotState::kBound;
  contents.image_file = image_file;
  return contents;
}

bool FillSlot(std::span<uint8_t> slot, std::span<const uint8_t> image_file) {
  // An empty file is refused because its size of 0 would read back as a slot with no document.
  if (slot.size() != kSlotSize || image_file.empty() || image_file.size() > kLargestImageFile) {
    return false;
  }
  // Clearing the whole slot first removes a longer document's tail, which ReadSlot would reject as
  // bytes after the image.
  std::fill(slot.begin(), slot.end(), 0);
  std::copy(kEmptySlotHeader.begin(), kEmptySlotHeader.end(), slot.begin());
  const auto size = static_cast<uint32_t>(image_file.size());
  PutLong(slot, kSizeField, size);
  PutLong(slot, kCheckField, ~size);
  PutLong(slot, kCrcField, Crc32(image_file));
  std::copy(image_file.begin(), image_file.end(), slot.begin() + kSlotHeaderSize);
  return true;
}

}  // namespace foliant::document
