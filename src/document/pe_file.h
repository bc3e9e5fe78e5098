// Just enough of the PE format (Windows executables, PE32+ for x86-64) to
// find the document slot's section as the Windows loader maps it.
//
// The loader maps each section of the section table at its address: the
// section's raw data from the file, up to its size in memory, and zeros
// after the raw data where the file holds less. The slot is read the same
// way, so what `view` reads of a Windows executable is what it shows when
// it runs. Section names are the eight bytes of the table (a longer name is
// kept only where the loader never looks), so the slot's section has a name
// of eight bytes at most.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/elf_file.h"

namespace foliant::document {

// Whether the bytes are a PE file's start: the DOS header's signature "MZ"
// and a PE header where that header points, whatever the machine. (A
// document image starts with "MZ" too, but has no PE header.)
bool HasPeHeader(const ReadAt& read);

struct PeSection {
  uint64_t file_offset = 0;  // of its raw data
  uint32_t raw_size = 0;     // in the file
  uint32_t memory_size = 0;  // as mapped
};

// A section of a PE32+ executable for x86-64, found in the section table as
// the loader finds it; none, with the reason, when the file is no such
// executable, or the section is missing or there twice.
std::optional<PeSection> FindPeSection(const ReadAt& read,
                                       std::string_view name,
                                       std::string& error);

// The section's bytes as the loader maps them: its raw data up to its size
// in memory, then zeros. None when the raw data lies outside the file.
std::optional<std::vector<uint8_t>> LoadPeSection(const ReadAt& read,
                                                  const PeSection& section,
                                                  std::string& error);

}  // namespace foliant::document
