/*
 * Reads and writes the fixed-size slot that carries a document's image file inside the executable.
 * FillSlot lays down the marker, the size, its complement and the file; ReadSlot checks them in
 * that order and returns a view of the file without copying it. Both use the same little-endian
 * field helpers, so the layout does not depend on the machine's byte order.
 */
#include "document/binding.h"

#include <algorithm>

namespace foliant::document {

namespace {

constexpr std::size_t kMarkerSize = 16;
constexpr std::size_t kSizeField = 16;
constexpr std::size_t kCheckField = 20;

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

}  // namespace

SlotContents ReadSlot(std::span<const uint8_t> slot) {
  SlotContents contents;
  if (slot.size() != kSlotSize) {
    contents.error = "its document slot has " + std::to_string(slot.size()) + " bytes, not " +
                     std::to_string(kSlotSize);
    return contents;
  }
  // Only the marker is compared, because the size and complement after it differ once a document
  // is bound.
  if (!std::equal(kEmptySlotHeader.begin(), kEmptySlotHeader.begin() + kMarkerSize, slot.begin())) {
    contents.error = "its document slot has lost its marker";
    return contents;
  }
  const uint32_t size = GetLong(slot, kSizeField);
  // An empty slot passes this too: its size is 0 and its complement FFFFFFFFh.
  if (GetLong(slot, kCheckField) != ~size) {
    contents.error = "the size of its bound document is damaged";
    return contents;
  }
  if (size == 0) {
    contents.state = SlotState::kEmpty;
    return contents;
  }
  // This bound keeps the subspan below inside the slot.
  if (size > kLargestImageFile) {
    contents.error = "its bound document claims " + std::to_string(size) +
                     " bytes, more than a document image holds";
    return contents;
  }
  contents.state = SlotState::kBound;
  contents.image_file = slot.subspan(kSlotHeaderSize, size);
  return contents;
}

bool FillSlot(std::span<uint8_t> slot, std::span<const uint8_t> image_file) {
  if (slot.size() != kSlotSize || image_file.empty() || image_file.size() > kLargestImageFile) {
    return false;
  }
  std::fill(slot.begin(), slot.end(), 0);
  // The empty header supplies the marker; its size and complement are then overwritten, so this
  // copy must come first.
  std::copy(kEmptySlotHeader.begin(), kEmptySlotHeader.end(), slot.begin());
  const auto size = static_cast<uint32_t>(image_file.size());
  PutLong(slot, kSizeField, size);
  PutLong(slot, kCheckField, ~size);
  std::copy(image_file.begin(), image_file.end(), slot.begin() + kSlotHeaderSize);
  return true;
}

}  // namespace foliant::document
