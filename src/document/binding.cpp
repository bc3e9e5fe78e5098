#include "document/binding.h"

#include <algorithm>

#include "document/image_layout.h"

namespace foliant::document {

namespace {

constexpr std::array<uint8_t, 8> kMagic{'F', 'o', 'l', 'i', 'a', 'n', 't', 0x1A};

void PutLong(std::array<uint8_t, kTrailerSize>& out, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

uint32_t GetLong(std::span<const uint8_t, kTrailerSize> in, std::size_t at) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value |= static_cast<uint32_t>(in[at + i]) << (8 * i);
  }
  return value;
}

}  // namespace

std::array<uint8_t, kTrailerSize> MakeTrailer(uint32_t image_file_size) {
  std::array<uint8_t, kTrailerSize> trailer{};
  std::copy(kMagic.begin(), kMagic.end(), trailer.begin());
  PutLong(trailer, 8, image_file_size);
  PutLong(trailer, 12, ~image_file_size);
  return trailer;
}

std::optional<uint32_t> BoundImageSize(std::span<const uint8_t, kTrailerSize> trailer) {
  if (!std::equal(kMagic.begin(), kMagic.end(), trailer.begin())) {
    return std::nullopt;
  }
  const uint32_t size = GetLong(trailer, 8);
  if (GetLong(trailer, 12) != ~size || size < kHeaderSize || size > kHeaderSize + kSegmentSize) {
    return std::nullopt;
  }
  return size;
}

}  // namespace foliant::document
