// Little-endian fields of binary files that tests build and damage (ELF
// headers, document slots).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace foliant::testing {

inline void Put(std::vector<uint8_t>& bytes, std::size_t at, std::size_t size, uint64_t value) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

inline uint64_t Get(const std::vector<uint8_t>& bytes, std::size_t at, std::size_t size) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
  }
  return value;
}

}  // namespace foliant::testing
