// How an image rides at the end of an executable: the image file's bytes, then
// a 16-byte trailer naming their size.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace foliant::document {

inline constexpr std::size_t kTrailerSize = 16;

std::array<uint8_t, kTrailerSize> MakeTrailer(uint32_t image_file_size);

// The size of the image file bound before this trailer, if it is one.
std::optional<uint32_t> BoundImageSize(std::span<const uint8_t, kTrailerSize> trailer);

}  // namespace foliant::document
