/*
 * Finds the document slot in a 64-bit little-endian ELF executable, looks up sections by name, and
 * cuts an executable down to what its loader maps. FindLoadedSlot leads the search: ReadElfProgram
 * checks the headers, ReadSlotNote looks for a note with the slot's address, and FindOlderSlot
 * scans pages when there is no such note. Addresses become file offsets through OffsetIn, which
 * follows the loader's rules and gives nothing when the answer is ambiguous. Bytes arrive through
 * callbacks that return false for a range they cannot read, so the same checks serve a file and a
 * block of memory.
 */
#include "document/elf_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "document/binding.h"

namespace foliant::document {

namespace {

// The parts of the ELF file header, program header and section header used here.
constexpr std::size_t kFileHeaderSize = 64;
constexpr std::size_t kSectionHeaderSize = 64;
constexpr uint8_t kClass64 = 2;
constexpr uint8_t kLittleEndian = 1;
constexpr uint16_t kExecutableType = 2;           // ET_EXEC: mapped at the addresses it names
constexpr uint16_t kPositionIndependentType = 3;  // ET_DYN: mapped anywhere
constexpr uint32_t kNoBitsSection = 8;
constexpr uint64_t kAllocFlag = 0x2;
constexpr uint64_t kInfoLinkFlag = 0x40;

// Sanity bounds for outside input: real executables have a few dozen of each.
constexpr uint32_t kMostSections = 4096;
constexpr uint32_t kMostSegments = 256;
constexpr uint64_t kMostNameBytes = 1 << 20;
constexpr uint64_t kMostNoteBytes = 1 << 16;
// The older format's slot is looked for in this many pages at most: 256 MB
// of loaded file parts, far more than a whole foliant program ever had.
constexpr uint64_t kMostSearchedPages = 1 << 16;

// Little-endian, whatever the host: the two bytes 34 12 give 1234h. The caller must keep at + size
// within the bytes and size at 8 or less.
uint64_t Get(std::span<const uint8_t> bytes, std::size_t at, std::size_t size) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
  }
  return value;
}

void Put(std::span<uint8_t> bytes, std::size_t at, std::size_t size, uint64_t value) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// The page size the loader maps a machine's segments in: the largest its
// kernels use, so that two segments sharing a page are seen as overlapping.
uint64_t LoaderPageSize(uint16_t machine) {
  return machine == kElfMachineAArch64 ? 0x10000 : 0x1000;
}

// [start, start + size) as a range that cannot overflow, or none.
struct Range {
  uint64_t start = 0;
  uint64_t end = 0;
};
std::optional<Range> RangeOf(uint64_t start, uint64_t size) {
  // Comparing with the room left avoids the overflow that start + size could have. From
  // FFFFFFFFFFFFF000h, the largest size accepted is FFFh.
  if (size > UINT64_MAX - start) {
    return std::nullopt;
  }
  return Range{start, start + size};
}

bool Contains(Range outer, Range inner) {
  return outer.start <= inner.start && inner.end <= outer.end;
}

// The range widened to whole pages.
Range Pages(Range range, uint64_t page) {
  // The page must be a power of two for the masks to work. With 1000h-byte pages, 1234h to 2001h
  // widens to 1000h to 3000h. An end too near the top is held at UINT64_MAX, as adding to it would
  // wrap round to a small number.
  const uint64_t end = range.end > UINT64_MAX - (page - 1) ? UINT64_MAX : range.end + page - 1;
  return {range.start & ~(page - 1), end & ~(page - 1)};
}

// The ends are exclusive, so ranges that only touch, such as 1000h to 2000h and 2000h to 3000h, do
// not overlap.
bool Overlap(Range a, Range b) {
  return a.start < b.end && b.start < a.end;
}

// Gives the file offset of an address range when exactly one loaded segment touches its pages and
// the whole range lies in that segment's file part. With a segment at address 400000h and offset
// 0, address 401000h gives offset 1000h, provided the file part reaches that far.
std::optional<uint64_t> OffsetIn(std::span<const ElfSegment> segments,
                                 uint64_t address,
                                 uint64_t size,
                                 uint64_t page) {
  const std::optional<Range> wanted = RangeOf(address, size);
  if (!wanted || size == 0) {
    return std::nullopt;
  }
  const ElfSegment* holder = nullptr;
  for (const ElfSegment& segment : segments) {
    if (segment.type != kElfLoadSegment) {
      continue;
    }
    const std::optional<Range> mapped = RangeOf(segment.address, segment.memory_size);
    // One loaded segment with a wrapping range makes the whole lookup fail, even if another
    // segment would hold the address.
    if (!mapped) {
      return std::nullopt;
    }
    // Whole pages are compared because the loader maps whole pages: a segment that ends shortly
    // before the wanted range, but in the same page, still affects what is mapped there.
    if (!Overlap(Pages(*mapped, page), Pages(*wanted, page))) {
      continue;
    }
    if (holder != nullptr) {
      return std::nullopt;  // a page of it is mapped by two segments
    }
    holder = &segment;
  }
  if (holder == nullptr) {
    return std::nullopt;
  }
  const std::optional<Range> from_file = RangeOf(holder->address, holder->file_size);
  // Bytes past the file part are zeros in memory and have no offset, hence the test against
  // file_size rather than memory_size. Address and offset must also agree within a page, as
  // mapping requires: 401234h fits offset 1234h but not 1230h. The last test keeps the sum
  // returned below from wrapping.
  if (!from_file || !Contains(*from_file, *wanted) || holder->file_size > holder->memory_size ||
      (holder->address - holder->offset) % page != 0 ||
      RangeOf(holder->offset, holder->file_size) == std::nullopt) {
    return std::nullopt;
  }
  return holder->offset + (address - holder->address);
}

// Holds the header as raw bytes and decodes fields on request, so LoadableElf can change a few of
// them with Put and write the others out as they were.
struct SectionHeader {
  std::array<uint8_t, kSectionHeaderSize> bytes{};
  uint32_t Name() const { return static_cast<uint32_t>(Get(bytes, 0, 4)); }
  uint32_t Type() const { return static_cast<uint32_t>(Get(bytes, 4, 4)); }
  uint64_t Flags() const { return Get(bytes, 8, 8); }
  uint64_t Offset() const { return Get(bytes, 24, 8); }
  uint64_t Size() const { return Get(bytes, 32, 8); }
  uint32_t Link() const { return static_cast<uint32_t>(Get(bytes, 40, 4)); }
  uint32_t Info() const { return static_cast<uint32_t>(Get(bytes, 44, 4)); }
};

struct SectionTable {
  std::vector<SectionHeader> sections;  // empty when the file has none
  std::vector<uint8_t> names;           // the section holding the section names

  // A name offset outside the table gives an empty name, and strnlen stops at the table's end if
  // the last name has no closing zero. The view points into names and must not outlive the table.
  std::string_view NameOf(const SectionHeader& section) const {
    const uint32_t at = section.Name();
    if (at >= names.size()) {
      return {};
    }
    const auto* start = reinterpret_cast<const char*>(names.data() + at);
    return {start, strnlen(start, names.size() - at)};
  }
};

std::optional<std::array<uint8_t, kFileHeaderSize>> ReadFileHeader(const ReadAt& read,
                                                                   std::string& error) {
  std::array<uint8_t, kFileHeaderSize> file{};
  // A file shorter than the 64-byte header fails the read and gets the same message as one with
  // another signature.
  if (!read(0, file) || !HasElfSignature(file)) {
    error = "not an ELF executable";
    return std::nullopt;
  }
  if (file[4] != kClass64 || file[5] != kLittleEndian) {
    error = "not a 64-bit little-endian ELF executable";
    return std::nullopt;
  }
  return file;
}

// The section headers and their names; an empty table when there are none.
std::optional<SectionTable> ReadSections(const ReadAt& read,
                                         std::span<const uint8_t> file,
                                         std::string& error) {
  SectionTable table;
  const uint64_t at = Get(file, 40, 8);
  const auto entry_size = static_cast<uint32_t>(Get(file, 58, 2));
  const auto count = static_cast<uint32_t>(Get(file, 60, 2));
  const auto names_index = static_cast<uint32_t>(Get(file, 62, 2));
  if (at == 0 || count == 0) {
    return table;
  }
  // The limit on count bounds the allocation that follows, and names_index below count keeps the
  // later lookup inside the table.
  if (entry_size != kSectionHeaderSize || count > kMostSections || names_index >= count) {
    error = "the executable's section headers are out of range";
    return std::nullopt;
  }
  table.sections.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!read(at + uint64_t{i} * kSectionHeaderSize, table.sections[i].bytes)) {
      error = "the executable's section headers are cut short";
      return std::nullopt;
    }
  }
  const SectionHeader& names = table.sections[names_index];
  // The size is a 64-bit number from the file, so it is bounded before any memory is reserved for
  // it.
  if (names.Size() > kMostNameBytes) {
    error = "the executable's section names are out of range";
    return std::nullopt;
  }
  table.names.resize(names.Size());
  if (!read(names.Offset(), table.names)) {
    error = "the executable's section names are cut short";
    return std::nullopt;
  }
  return table;
}

// Rounds up to a multiple, leaving exact multiples alone: with alignment 4, 5 becomes 8 and 8
// stays 8. The sum must not wrap; ReadSlotNote passes 32-bit sizes, and FindOlderSlot checks the
// address first.
uint64_t Align(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

// The reader keeps the span and not a copy of the bytes, so the memory must outlive it. Testing
// the offset first makes the subtraction valid, where offset + size could wrap.
ReadAt MemoryReader(std::span<const uint8_t> bytes) {
  return [bytes](uint64_t offset, std::span<uint8_t> into) {
    if (offset > bytes.size() || into.size() > bytes.size() - offset) {
      return false;
    }
    // An empty span may have no memory at all, which memcpy must not be given.
    if (!into.empty()) {
      std::memcpy(into.data(), bytes.data() + offset, into.size());
    }
    return true;
  };
}

bool HasElfSignature(std::span<const uint8_t> start) {
  return start.size() >= 4 && start[0] == 0x7F && start[1] == 'E' && start[2] == 'L' &&
         start[3] == 'F';
}

// An incomplete entry at the end of the table is dropped. The eight bytes at 24, the physical
// address, are left out of the result.
std::vector<ElfSegment> ParseProgramHeaders(std::span<const uint8_t> table) {
  std::vector<ElfSegment> segments;
  for (std::size_t at = 0; at + kElfProgramHeaderSize <= table.size();
       at += kElfProgramHeaderSize) {
    const std::span<const uint8_t> entry = table.subspan(at, kElfProgramHeaderSize);
    segments.push_back({static_cast<uint32_t>(Get(entry, 0, 4)),
                        static_cast<uint32_t>(Get(entry, 4, 4)), Get(entry, 8, 8),
                        Get(entry, 16, 8), Get(entry, 32, 8), Get(entry, 40, 8),
                        Get(entry, 48, 8)});
  }
  return segments;
}

std::optional<ElfProgram> ReadElfProgram(const ReadAt& read, std::string& error) {
  const std::optional<std::array<uint8_t, kFileHeaderSize>> file = ReadFileHeader(read, error);
  if (!file) {
    return std::nullopt;
  }
  ElfProgram program;
  program.type = static_cast<uint16_t>(Get(*file, 16, 2));
  program.machine = static_cast<uint16_t>(Get(*file, 18, 2));
  const uint64_t table_at = Get(*file, 32, 8);
  const auto entry_size = static_cast<uint32_t>(Get(*file, 54, 2));
  const auto count = static_cast<uint32_t>(Get(*file, 56, 2));
  if (count == 0) {
    error = "the executable has no program headers";
    return std::nullopt;
  }
  if (entry_size != kElfProgramHeaderSize || count > kMostSegments) {
    error = "the executable's program headers are out of range";
    return std::nullopt;
  }
  // The table's size is at most kMostSegments entries by now, so a damaged count cannot ask for a
  // huge buffer.
  std::vector<uint8_t> table(uint64_t{count} * kElfProgramHeaderSize);
  if (!read(table_at, table)) {
    error = "the executable's program headers are cut short";
    return std::nullopt;
  }
  program.segments = ParseProgramHeaders(table);
  // The running program reads its program headers where the loader mapped
  // them: the one loaded segment whose file part holds them must map them
  // back to themselves, and the first loaded segment must place them at the
  // same address (as older kernels and qemu work the address out from it).
  const Range table_range{table_at, table_at + table.size()};  // read, so it does not overflow
  const ElfSegment* holder = nullptr;
  const ElfSegment* first = nullptr;
  int holders = 0;
  for (const ElfSegment& segment : program.segments) {
    if (segment.type != kElfLoadSegment) {
      continue;
    }
    first = first != nullptr ? first : &segment;
    const std::optional<Range> in_file = RangeOf(segment.offset, segment.file_size);
    if (in_file && Contains(*in_file, table_range)) {
      holder = &segment;
      ++holders;
    }
  }
  const uint64_t page = LoaderPageSize(program.machine);
  // The count is tested first because holder and first are both set once it is 1, and the tests
  // after it dereference them. For a segment at address 400000h and offset 0 with the table at
  // 40h, address 400040h must lead back to offset 40h.
  if (holders != 1 || first->address - first->offset != holder->address - holder->offset ||
      OffsetIn(program.segments, holder->address + (table_at - holder->offset), table.size(),
               page) != table_at) {
    error = "the executable's program headers are not where its loader maps them";
    return std::nullopt;
  }
  return program;
}

// The page size follows the machine type, so two segments 8 KB apart can pass on a machine with 4
// KB pages and yet clash on AArch64, where they are compared in 64 KB pages.
std::optional<uint64_t> FileOffsetOf(std::span<const ElfSegment> segments,
                                     uint16_t machine,
                                     uint64_t address,
                                     uint64_t size) {
  return OffsetIn(segments, address, size, LoaderPageSize(machine));
}

namespace {

// What the program's notes say of its document slot: its address, or
// nothing (no note names one), or a fault, with the reason.
enum class SlotNote : uint8_t { kFound, kNone, kFault };

// Walks the notes of every note segment and goes on after a match, so that a second slot note is
// noticed. The address is set only for kFound and the error only for kFault; the wording for kNone
// is left to the caller.
SlotNote ReadSlotNote(std::span<const ElfSegment> segments,
                      const ReadAtAddress& read,
                      uint64_t& address,
                      std::string& error) {
  std::optional<uint64_t> found;
  for (const ElfSegment& segment : segments) {
    if (segment.type != kElfNoteSegment) {
      continue;
    }
    if (segment.file_size > kMostNoteBytes) {
      error = "the executable's notes are out of range";
      return SlotNote::kFault;
    }
    std::vector<uint8_t> notes(segment.file_size);
    // The notes are read at their mapped address and not at the segment's file offset, so what is
    // parsed is what the running program would see.
    if (!read(segment.address, notes)) {
      error = "the executable's notes are not where its loader maps them";
      return SlotNote::kFault;
    }
    const uint64_t alignment = segment.align == 8 ? 8 : 4;
    const std::span<const uint8_t> all = notes;
    // Each note is three 4-byte fields, then the name and the value, both padded. For a slot note
    // at 0 the name is at 12, the 8-byte value at 20 and the next note at 28. The sizes are 32-bit
    // numbers held in 64 bits, so these sums do not wrap.
    for (uint64_t at = 0; at + 12 <= all.size();) {
      const uint64_t name_size = Get(all, at, 4);
      const uint64_t value_size = Get(all, at + 4, 4);
      const auto type = static_cast<uint32_t>(Get(all, at + 8, 4));
      const uint64_t name_at = at + 12;
      const uint64_t value_at = name_at + Align(name_size, alignment);
      const uint64_t next = value_at + Align(value_size, alignment);
      if (next > all.size()) {
        break;  // a cut note names nothing
      }
      const std::span<const uint8_t> name = all.subspan(name_at, name_size);
      // The sizeof counts the closing zero, so the note's name must be 8 bytes: seven letters and
      // the zero.
      if (type == kSlotNoteType && name_size == sizeof kSlotNoteName &&
          std::equal(name.begin(), name.end(), std::begin(kSlotNoteName))) {
        // A second slot note is a fault even if it gives the same address as the first.
        if (found || value_size != 8) {
          error = found ? "the executable names two document slots"
                        : "the executable's document note is damaged";
          return SlotNote::kFault;
        }
        found = Get(all, value_at, 8);
      }
      at = next;
    }
  }
  if (!found) {
    return SlotNote::kNone;
  }
  address = *found;
  return SlotNote::kFound;
}

// The slot of a document of the older format (SlotFormat::kOlder): the one
// page-aligned address of the loaded segments' file parts whose bytes start
// with the slot's marker. Nothing past the file parts is looked at (the
// loader maps zeros there, or nothing), nor the section headers.
std::optional<LoadedSlot> FindOlderSlot(const ElfProgram& program,
                                        const ReadAt& read,
                                        std::string& error) {
  if (program.type != kExecutableType && program.type != kPositionIndependentType) {
    error = "not an executable";
    return std::nullopt;
  }
  std::vector<uint64_t> found;  // the addresses of the slots' markers
  uint64_t pages = 0;
  for (const ElfSegment& segment : program.segments) {
    if (segment.type != kElfLoadSegment) {
      continue;
    }
    const std::optional<Range> from_file = RangeOf(segment.address, segment.file_size);
    if (!from_file || !RangeOf(segment.offset, segment.file_size) ||
        segment.address > UINT64_MAX - kSlotAlignment) {
      error = "the executable's loaded segments are out of range";
      return std::nullopt;
    }
    // The search starts at the first page boundary at or above the segment's address: a segment at
    // 401200h is searched from 402000h, since a slot starts on a page.
    const uint64_t first = Align(segment.address, kSlotAlignment);
    for (uint64_t at = first; at < from_file->end && from_file->end - at >= kSlotMarkerSize;
         at += kSlotAlignment) {
      // The count runs on across all the segments, so many small ones cannot add up to more than
      // the limit.
      if (++pages > kMostSearchedPages) {
        error = "the executable's loaded segments are too large to look through for a document";
        return std::nullopt;
      }
      std::array<uint8_t, kSlotMarkerSize> marker{};
      if (!read(segment.offset + (at - segment.address), marker)) {
        break;  // the file ends inside the segment: the rest is not there to map
      }
      // An address reached through two segments counts as one find; FileOffsetOf below decides
      // whether its mapping is acceptable.
      if (std::equal(marker.begin(), marker.end(), kEmptySlotHeader.begin()) &&
          std::find(found.begin(), found.end(), at) == found.end()) {
        found.push_back(at);
      }
      if (from_file->end - at <= kSlotAlignment) {
        break;  // the next page would lie past the file part (or past the last address)
      }
    }
  }
  if (found.size() != 1) {
    error = found.empty() ? "the executable has no document slot"
                          : "the executable holds " + std::to_string(found.size()) +
                                " document slots and names none of them";
    return std::nullopt;
  }
  // The marker covers only the first 16 bytes, so the whole slot must still pass the mapping rules
  // before its offset is used.
  const std::optional<uint64_t> offset =
      FileOffsetOf(program.segments, program.machine, found.front(), kSlotSize);
  if (!offset) {
    error = "the executable's document slot is not where its loader maps it";
    return std::nullopt;
  }
  return LoadedSlot{program.machine, *offset, SlotFormat::kOlder};
}

}  // namespace

// Relies on the note alone and, unlike FindLoadedSlot, does not go on to search pages when there
// is none. The callback here takes mapped addresses, not file offsets.
std::optional<uint64_t> FindSlotAddress(std::span<const ElfSegment> segments,
                                        const ReadAtAddress& read,
                                        std::string& error) {
  uint64_t address = 0;
  switch (ReadSlotNote(segments, read, address, error)) {
    case SlotNote::kFound:
      return address;
    case SlotNote::kNone:
      error = "the executable has no document slot";
      break;
    case SlotNote::kFault:
      break;
  }
  return std::nullopt;
}

std::optional<LoadedSlot> FindLoadedSlot(const ReadAt& read, std::string& error) {
  const std::optional<ElfProgram> program = ReadElfProgram(read, error);
  if (!program) {
    return std::nullopt;
  }
  const std::span<const ElfSegment> segments = program->segments;
  const uint16_t machine = program->machine;
  uint64_t address = 0;
  std::optional<LoadedSlot> slot;
  // The callback turns each address into a file offset by the loader's rules before reading, so
  // notes with no clear place in the file count as a fault, not as missing. Only kNone leads to
  // the page search; a faulty note never does.
  switch (ReadSlotNote(
      segments,
      [&](uint64_t at, std::span<uint8_t> into) {
        const std::optional<uint64_t> offset = FileOffsetOf(segments, machine, at, into.size());
        return offset && read(*offset, into);
      },
      address, error)) {
    case SlotNote::kFault:
      return std::nullopt;
    case SlotNote::kNone:
      slot = FindOlderSlot(*program, read, error);
      break;
    case SlotNote::kFound:
      // The note gives an absolute address, which holds only for a program mapped where it says.
      // The page search accepts position-independent programs as well.
      if (program->type != kExecutableType) {
        error = "not an executable that is loaded at fixed addresses";
        return std::nullopt;
      }
      if (const std::optional<uint64_t> offset =
              FileOffsetOf(segments, machine, address, kSlotSize)) {
        slot = LoadedSlot{machine, *offset};
      } else {
        error = "the executable's document slot is not where its loader maps it";
      }
      break;
  }
  std::array<uint8_t, 1> last{};
  // The segment headers only claim that the slot is in the file. Reading its last byte, at offset
  // + FFFFh, shows that the file reaches that far without loading all 64 KB.
  if (slot && !read(slot->offset + kSlotSize - 1, last)) {
    error = "the executable is cut short inside its document slot";
    return std::nullopt;
  }
  return slot;
}

std::optional<ElfSection> FindElfSection(const ReadAt& read,
                                         std::string_view name,
                                         std::string& error) {
  const std::optional<std::array<uint8_t, kFileHeaderSize>> file = ReadFileHeader(read, error);
  if (!file) {
    return std::nullopt;
  }
  const std::optional<SectionTable> table = ReadSections(read, *file, error);
  if (!table) {
    return std::nullopt;
  }
  for (const SectionHeader& section : table->sections) {
    // The first match in table order wins. A section without bytes in the file is passed over, so
    // a later one of the same name can still be found.
    if (table->NameOf(section) == name && section.Type() != kNoBitsSection) {
      return ElfSection{section.Offset(), section.Size()};
    }
  }
  error = "the executable has no section " + std::string(name);
  return std::nullopt;
}

// Builds a shorter copy: the input up to the last byte the loader needs, then a new name table and
// new section headers. The kept bytes stay at their offsets, so the program headers remain right
// without changes.
std::optional<std::vector<uint8_t>> LoadableElf(std::span<const uint8_t> elf, std::string& error) {
  const std::optional<ElfProgram> program = ReadElfProgram(MemoryReader(elf), error);
  if (!program) {
    return std::nullopt;
  }
  const std::optional<SectionTable> table = ReadSections(MemoryReader(elf), elf.first(64), error);
  if (!table) {
    return std::nullopt;
  }
  // Everything the loader maps lies before `end`: the headers, every loaded
  // segment and every loaded section.
  uint64_t end = kFileHeaderSize;
  // Besides moving `end` forward, this refuses a range outside the input, so `end` never passes
  // the input's size and the copy made from it below stays in bounds.
  const auto reach = [&](uint64_t offset, uint64_t size) {
    if (offset > elf.size() || size > elf.size() - offset) {
      return false;
    }
    end = std::max(end, offset + size);
    return true;
  };
  bool inside = reach(Get(elf, 32, 8), program->segments.size() * kElfProgramHeaderSize);
  for (const ElfSegment& segment : program->segments) {
    if (inside && segment.type == kElfLoadSegment) {
      inside = reach(segment.offset, segment.file_size);
    }
  }
  // The loaded sections keep their headers, in order, with their links to
  // one another renumbered; a link to a section left out becomes 0.
  std::vector<uint32_t> new_index(table->sections.size(), 0);
  std::vector<SectionHeader> kept;
  // Entry 0 is ELF's reserved null section. Keeping it in front means that index 0 still stands
  // for no section after renumbering.
  if (!table->sections.empty()) {
    kept.push_back(table->sections[0]);
  }
  for (uint32_t i = 1; inside && i < table->sections.size(); ++i) {
    const SectionHeader& section = table->sections[i];
    if ((section.Flags() & kAllocFlag) == 0) {
      continue;
    }
    // A section with no bytes in the file keeps its header but must not extend the copy, as its
    // size counts memory only.
    if (section.Type() != kNoBitsSection) {
      inside = reach(section.Offset(), section.Size());
    }
    // If sections 1 and 3 of five are loaded, they become 1 and 2: a link to 3 turns into 2, and a
    // link to 4 into 0.
    new_index[i] = static_cast<uint32_t>(kept.size());
    kept.push_back(section);
  }
  if (!inside) {
    error = "the executable's headers point past its end";
    return std::nullopt;
  }
  std::vector<uint8_t> out(elf.begin(), elf.begin() + static_cast<std::ptrdiff_t>(end));
  // With no section table to write, the header's table offset, count and names index are cleared,
  // so that nothing points at bytes that were cut off.
  if (kept.empty()) {
    Put(out, 40, 8, 0);
    Put(out, 60, 2, 0);
    Put(out, 62, 2, 0);
    return out;
  }
  // The leading zero byte makes name offset 0 the empty name. If .text is added first it gets
  // offset 1, and the next name gets 7.
  std::vector<uint8_t> names{0};
  const auto add_name = [&names](std::string_view name) {
    const auto at = static_cast<uint32_t>(names.size());
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
    return at;
  };
  for (std::size_t i = 1; i < kept.size(); ++i) {
    SectionHeader& section = kept[i];
    // The old name is looked up before Put overwrites the offset that leads to it.
    Put(section.bytes, 0, 4, add_name(table->NameOf(section)));
    const uint32_t link = section.Link();
    Put(section.bytes, 40, 4, link < new_index.size() ? new_index[link] : 0);
    // The info field is a section index only when this flag is set; otherwise it has another
    // meaning and must stay as it is.
    if ((section.Flags() & kInfoLinkFlag) != 0) {
      const uint32_t info = section.Info();
      Put(section.bytes, 44, 4, info < new_index.size() ? new_index[info] : 0);
    }
  }
  SectionHeader names_section;
  // This name has to be added before the size is stored below, since the table lists its own name
  // too. Its bytes will start at `end`, where the copied part stops.
  Put(names_section.bytes, 0, 4, add_name(".shstrtab"));
  Put(names_section.bytes, 4, 4, 3);  // a string table
  Put(names_section.bytes, 24, 8, end);
  Put(names_section.bytes, 32, 8, names.size());
  Put(names_section.bytes, 48, 8, 1);
  kept.push_back(names_section);

  out.insert(out.end(), names.begin(), names.end());
  // Pads with zeros to a multiple of 8, so 1001 becomes 1008, because the section headers that
  // follow contain 8-byte fields.
  out.resize((out.size() + 7) / 8 * 8, 0);
  const uint64_t table_at = out.size();
  for (const SectionHeader& section : kept) {
    out.insert(out.end(), section.bytes.begin(), section.bytes.end());
  }
  Put(out, 40, 8, table_at);
  Put(out, 58, 2, kSectionHeaderSize);
  Put(out, 60, 2, kept.size());
  // The name table was added last, so its index is one less than the count.
  Put(out, 62, 2, kept.size() - 1);
  return out;
}

}  // namespace foliant::document
