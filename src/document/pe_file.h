// Just enough of the PE format (Windows executables, PE32+ for x86-64) to
// find the document slot as the Windows loader maps the file.
//
// The loader maps each section of the section table at its address, so the
// slot is the section the table names kPeSlotSectionName: its raw data in
// the file, its size in memory the slot's. Section names are the eight bytes
// of the table (a longer name is kept only where the loader never looks), so
// the slot's section has a name of eight bytes at most. The Windows viewer
// finds its own slot the same way, through the headers the loader mapped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "document/binding.h"
#include "document/elf_file.h"

namespace foliant::document {

// The section of the Windows viewer that holds the slot.
inline constexpr const char* kPeSlotSectionName = ".foldoc";
inline constexpr uint16_t kPeMachineX86_64 = 0x8664;

// Whether a file's first bytes are a PE file's start: the DOS header's
// signature "MZ" and a PE header where that header points, inside the bytes
// given. (A document image starts with "MZ" too, but has no PE header.)
bool HasPeHeader(std::span<const uint8_t> start);

// The machine type of a PE file from its first bytes; none when they are
// not a PE file's start or too few.
std::optional<uint16_t> PeMachine(std::span<const uint8_t> start);

struct PeSection {
  uint64_t file_offset = 0;  // of its raw data
  uint32_t raw_size = 0;     // in the file
  uint32_t address = 0;      // relative to where the image is loaded
  uint32_t memory_size = 0;  // as mapped
};

// A section of a PE32+ executable for x86-64, found in the section table as
// the loader finds it; none, with the reason, when the file is no such
// executable, or the section is missing or there twice.
std::optional<PeSection> FindPeSection(const ReadAt& read,
                                       std::string_view name,
                                       std::string& error);

// The document slot of a Windows executable: the slot's section, of the
// slot's size in memory and whole in the file. None, with the reason.
std::optional<LoadedSlot> FindPeSlot(const ReadAt& read, std::string& error);

}  // namespace foliant::document
