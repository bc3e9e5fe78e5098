// Just enough of the ELF format (64-bit, little-endian) to find the document
// slot's section in an executable and to copy an executable without what the
// loader never maps (debug information, symbol tables).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace foliant::document {

// Reads `into.size()` bytes at `offset` of a file; false when the file ends first.
using ReadAt = std::function<bool(uint64_t offset, std::span<uint8_t> into)>;

struct ElfSection {
  uint64_t offset = 0;  // in the file
  uint64_t size = 0;
};

// Reads from bytes in memory.
ReadAt MemoryReader(std::span<const uint8_t> bytes);

// Whether the bytes start with the ELF signature.
bool HasElfSignature(std::span<const uint8_t> start);

// Finds a section by name, reading only the file header, the section headers
// and the section names; none, with the reason, when the file is no 64-bit
// little-endian ELF file or has no such section.
std::optional<ElfSection> FindElfSection(const ReadAt& read,
                                         std::string_view name,
                                         std::string& error);

// The executable with only what the loader needs: its bytes up to the end of
// the last part that is loaded, then the names and headers of the loaded
// sections (so that the slot's section can still be found). The sections keep
// their file offsets.
std::optional<std::vector<uint8_t>> LoadableElf(std::span<const uint8_t> elf, std::string& error);

}  // namespace foliant::document
