// The 64-byte executable header that makes DOS load an image like a COM program.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace foliant::document {

// The header for an image of `image_size` bytes.
std::array<uint8_t, 64> MakeExeHeader(uint32_t image_size);

// Empty when the header at the start of `file_bytes` fits the file; else the fault.
std::string CheckExeHeader(std::span<const uint8_t> file_bytes);

}  // namespace foliant::document
