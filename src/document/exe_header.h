// The 64-byte executable header that makes DOS load an image like a COM program.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace foliant::document {

// The header for an image of `image_size` bytes.
std::array<uint8_t, 64> MakeExeHeader(uint32_t image_size);

// The byte that ends a listing of the TYPE command (end of file).
inline constexpr uint8_t kEndOfFileMark = 0x1A;

// The fewest bytes to add after an image of `image_size` bytes so that its
// header holds no end-of-file mark, which would end a TYPE listing before the
// banner (the size fields hold one for about 1.7% of sizes). At most 512.
uint32_t EndOfFilePadding(uint32_t image_size);

// Empty when the header at the start of `file_bytes` fits the file; else the fault.
std::string CheckExeHeader(std::span<const uint8_t> file_bytes);

}  // namespace foliant::document
