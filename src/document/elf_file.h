// Just enough of the ELF format (64-bit, little-endian) to read an executable
// as its loader does: the file header, the program headers and the bytes the
// loaded segments map at each virtual address; the note that names the
// document slot's address; and a copy of an executable without what the
// loader never maps (debug information, symbol tables).
//
// The section headers are never used to find anything in a bound executable:
// the kernel does not read them, so a file may have none (sstrip) or have
// them point anywhere, and every command still reads what the file runs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/binding.h"

namespace foliant::document {

// Reads `into.size()` bytes at `offset` of a file; false when the file ends first.
using ReadAt = std::function<bool(uint64_t offset, std::span<uint8_t> into)>;

// Reads from bytes in memory.
ReadAt MemoryReader(std::span<const uint8_t> bytes);

// Whether the bytes start with the ELF signature.
bool HasElfSignature(std::span<const uint8_t> start);

inline constexpr uint16_t kElfMachineX86_64 = 62;
inline constexpr uint16_t kElfMachineAArch64 = 183;
inline constexpr std::size_t kElfProgramHeaderSize = 56;

// One program header.
struct ElfSegment {
  uint32_t type = 0;
  uint32_t flags = 0;
  uint64_t offset = 0;   // in the file
  uint64_t address = 0;  // the virtual address it is mapped at (before any load bias)
  uint64_t file_size = 0;
  uint64_t memory_size = 0;
  uint64_t align = 0;
};

inline constexpr uint32_t kElfLoadSegment = 1;
inline constexpr uint32_t kElfInterpreterSegment = 3;
inline constexpr uint32_t kElfDynamicSegment = 2;
inline constexpr uint32_t kElfNoteSegment = 4;

// A table of program headers, as the file or the running program holds it
// (`table.size()` a multiple of kElfProgramHeaderSize).
std::vector<ElfSegment> ParseProgramHeaders(std::span<const uint8_t> table);

// An executable's file header and program headers.
struct ElfProgram {
  uint16_t type = 0;     // ET_EXEC 2, ET_DYN 3
  uint16_t machine = 0;  // kElfMachineX86_64, kElfMachineAArch64, ...
  std::vector<ElfSegment> segments;
};

// Reads the file header and the program headers, as the kernel does; none,
// with the reason, when the file is no 64-bit little-endian ELF executable,
// its program headers are out of range, or they lie outside the loaded
// segments (where a running program could not see them).
std::optional<ElfProgram> ReadElfProgram(const ReadAt& read, std::string& error);

// Where the bytes at the virtual addresses [address, address + size) come
// from in the file, as the loader maps them: inside the file part of one
// loaded segment that no other loaded segment overlaps. None otherwise (the
// bytes are partly not mapped, zeros past the file part, or mapped twice).
// `machine` gives the size of the loader's pages.
std::optional<uint64_t> FileOffsetOf(std::span<const ElfSegment> segments,
                                     uint16_t machine,
                                     uint64_t address,
                                     uint64_t size);

// Reads `into.size()` bytes at a virtual address of the program, as loaded.
using ReadAtAddress = std::function<bool(uint64_t address, std::span<uint8_t> into)>;

// The virtual address of the document slot that the program's note names
// (kSlotNoteName, kSlotNoteType in document/binding.h), the note read from
// the program's note segments where the program sees them; none, with the
// reason, when there is no such note or more than one.
std::optional<uint64_t> FindSlotAddress(std::span<const ElfSegment> segments,
                                        const ReadAtAddress& read,
                                        std::string& error);

// Finds the document slot of an ELF executable through its program headers,
// its note and its loaded segments; none, with the reason. An executable
// with no such note is read as a document of the older format (SlotFormat in
// document/binding.h): its slot is the one page of the loaded segments' file
// parts that starts with the slot's marker; none, with the reason, when
// there is no such page or more than one.
std::optional<LoadedSlot> FindLoadedSlot(const ReadAt& read, std::string& error);

// The executable with only what the loader needs: its bytes up to the end of
// the last part that is loaded, then the names and headers of the loaded
// sections, where it has section headers (so that tools such as strip still
// know the file). The loaded parts keep their file offsets.
std::optional<std::vector<uint8_t>> LoadableElf(std::span<const uint8_t> elf, std::string& error);

// A section's place in the file, found by its name through the section
// headers. For tests and tools that look at how a program was built; never
// for finding a document (see the top of this file).
struct ElfSection {
  uint64_t offset = 0;
  uint64_t size = 0;
};
std::optional<ElfSection> FindElfSection(const ReadAt& read,
                                         std::string_view name,
                                         std::string& error);

}  // namespace foliant::document
