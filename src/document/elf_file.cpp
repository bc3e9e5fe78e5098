/*
 * Finds a named section in a 64-bit little-endian ELF file, and rewrites an executable so that it
 * ends soon after the last part the loader maps. Both jobs start in ReadElfHeaders, which checks
 * the file header and then fetches the section headers and their names through a ReadAt callback,
 * so a search need not hold the file in memory. LoadableElf has the bytes at hand and wraps them
 * in MemoryReader to take the same path. Headers stay as raw bytes, so fields that are not
 * rewritten are copied unchanged. A failure returns nullopt and leaves its reason in `error`.
 */
#include "document/elf_file.h"

#include <algorithm>
#include <cstring>

namespace foliant::document {

namespace {

// The parts of the ELF file header, program header and section header used here.
constexpr std::size_t kFileHeaderSize = 64;
constexpr std::size_t kProgramHeaderSize = 56;
constexpr std::size_t kSectionHeaderSize = 64;
constexpr uint8_t kClass64 = 2;
constexpr uint8_t kLittleEndian = 1;
constexpr uint32_t kLoadSegment = 1;
constexpr uint32_t kNoBitsSection = 8;
constexpr uint64_t kAllocFlag = 0x2;
constexpr uint64_t kInfoLinkFlag = 0x40;

// Sanity bounds for outside input: real executables have a few dozen of each.
constexpr uint32_t kMostSections = 4096;
constexpr uint32_t kMostSegments = 256;
constexpr uint64_t kMostNameBytes = 1 << 20;

// Builds the value byte by byte, so neither the host's byte order nor alignment matters: the bytes
// 34 12 read with size 2 give 1234h. The caller must make sure that at + size lies within the span
// and that size is at most 8.
uint64_t Get(std::span<const uint8_t> bytes, std::size_t at, std::size_t size) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
  }
  return value;
}

// The inverse of Get, with the same duty on the caller; bits of the value above `size` bytes are
// dropped.
void Put(std::span<uint8_t> bytes, std::size_t at, std::size_t size, uint64_t value) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

// The accessors decode the bytes at each call, so a Put into `bytes` changes what they return from
// then on. Code that renumbers a field must read the old value first.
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

struct ElfHeaders {
  std::array<uint8_t, kFileHeaderSize> file{};
  std::vector<SectionHeader> sections;
  std::vector<uint8_t> names;  // the section holding the section names

  uint64_t ProgramHeaders() const { return Get(file, 32, 8); }
  uint32_t ProgramHeaderCount() const { return static_cast<uint32_t>(Get(file, 56, 2)); }

  // The view points into `names` and is valid only while these headers live. An offset beyond the
  // table gives an empty name, and strnlen stops at the table's end if the last name has no zero
  // byte.
  std::string_view NameOf(const SectionHeader& section) const {
    const uint32_t at = section.Name();
    if (at >= names.size()) {
      return {};
    }
    const auto* start = reinterpret_cast<const char*>(names.data() + at);
    return {start, strnlen(start, names.size() - at)};
  }
};

std::optional<ElfHeaders> ReadElfHeaders(const ReadAt& read, std::string& error) {
  ElfHeaders headers;
  if (!read(0, headers.file) || !HasElfSignature(headers.file)) {
    error = "not an ELF executable";
    return std::nullopt;
  }
  const std::span<const uint8_t> file = headers.file;
  if (file[4] != kClass64 || file[5] != kLittleEndian) {
    error = "not a 64-bit little-endian ELF executable";
    return std::nullopt;
  }
  const uint64_t table = Get(file, 40, 8);
  const auto entry_size = static_cast<uint32_t>(Get(file, 58, 2));
  const auto count = static_cast<uint32_t>(Get(file, 60, 2));
  const auto names_index = static_cast<uint32_t>(Get(file, 62, 2));
  if (table == 0 || count == 0) {
    error = "the executable has no section headers";
    return std::nullopt;
  }
  // The index check makes sections[names_index] below a valid access. The size of a program header
  // matters only when there are some, so a file without them may hold another value there.
  if (entry_size != kSectionHeaderSize || count > kMostSections || names_index >= count ||
      (headers.ProgramHeaderCount() > 0 && Get(file, 54, 2) != kProgramHeaderSize) ||
      headers.ProgramHeaderCount() > kMostSegments) {
    error = "the executable's headers are out of range";
    return std::nullopt;
  }
  headers.sections.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!read(table + uint64_t{i} * kSectionHeaderSize, headers.sections[i].bytes)) {
      error = "the executable's section headers are cut short";
      return std::nullopt;
    }
  }
  const SectionHeader& names = headers.sections[names_index];
  // Checked before the resize, so that a damaged size field cannot ask for a huge allocation.
  if (names.Size() > kMostNameBytes) {
    error = "the executable's section names are out of range";
    return std::nullopt;
  }
  headers.names.resize(names.Size());
  if (!read(names.Offset(), headers.names)) {
    error = "the executable's section names are cut short";
    return std::nullopt;
  }
  return headers;
}

}  // namespace

ReadAt MemoryReader(std::span<const uint8_t> bytes) {
  // The lambda captures the span, not the bytes behind it: the memory must outlive the reader.
  return [bytes](uint64_t offset, std::span<uint8_t> into) {
    // Subtracting after the first test avoids offset + size, which could overflow for a large
    // offset.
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

std::optional<ElfSection> FindElfSection(const ReadAt& read,
                                         std::string_view name,
                                         std::string& error) {
  const std::optional<ElfHeaders> headers = ReadElfHeaders(read, error);
  if (!headers) {
    return std::nullopt;
  }
  for (const SectionHeader& section : headers->sections) {
    // A no-bits section takes no room in the file, so its offset and size would not lead to any
    // contents; the search goes on to the next match.
    if (headers->NameOf(section) == name && section.Type() != kNoBitsSection) {
      return ElfSection{section.Offset(), section.Size()};
    }
  }
  error = "the executable has no section " + std::string(name);
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> LoadableElf(std::span<const uint8_t> elf, std::string& error) {
  const std::optional<ElfHeaders> headers = ReadElfHeaders(MemoryReader(elf), error);
  if (!headers) {
    return std::nullopt;
  }
  // Everything the loader maps lies before `end`: the headers, every loaded
  // segment and every loaded section.
  uint64_t end = kFileHeaderSize;
  // Accepts a range only if it lies inside the file, and then moves `end` forward to cover it.
  // `end` therefore never passes elf.size(), which the copy at the end relies on.
  const auto reach = [&](uint64_t offset, uint64_t size) {
    if (offset > elf.size() || size > elf.size() - offset) {
      return false;
    }
    end = std::max(end, offset + size);
    return true;
  };
  // The program header table must pass first, because subspan in the loop needs each entry to lie
  // inside the file.
  bool inside = reach(headers->ProgramHeaders(),
                      uint64_t{headers->ProgramHeaderCount()} * kProgramHeaderSize);
  for (uint32_t i = 0; inside && i < headers->ProgramHeaderCount(); ++i) {
    const std::size_t at = headers->ProgramHeaders() + uint64_t{i} * kProgramHeaderSize;
    const std::span<const uint8_t> segment = elf.subspan(at, kProgramHeaderSize);
    if (Get(segment, 0, 4) == kLoadSegment) {
      // These two fields are the segment's file offset and its size in the file, not its size in
      // memory, which can be larger.
      inside = reach(Get(segment, 8, 8), Get(segment, 32, 8));
    }
  }
  // The loaded sections keep their headers, in order, with their links to
  // one another renumbered; a link to a section left out becomes 0.
  std::vector<uint32_t> new_index(headers->sections.size(), 0);
  // Entry 0 is the reserved null section. Keeping it in place lets index 0 go on meaning "no
  // section", which is also the default in new_index.
  std::vector<SectionHeader> kept{headers->sections[0]};
  for (uint32_t i = 1; inside && i < headers->sections.size(); ++i) {
    const SectionHeader& section = headers->sections[i];
    if ((section.Flags() & kAllocFlag) == 0) {
      continue;
    }
    if (section.Type() != kNoBitsSection) {
      inside = reach(section.Offset(), section.Size());
    }
    // If sections 1 and 3 are loaded and 2 is not, new_index becomes 0, 1, 0, 2.
    new_index[i] = static_cast<uint32_t>(kept.size());
    kept.push_back(section);
  }
  if (!inside) {
    error = "the executable's headers point past its end";
    return std::nullopt;
  }
  // The leading zero byte makes offset 0 the empty name.
  std::vector<uint8_t> names{0};
  const auto add_name = [&names](std::string_view name) {
    const auto at = static_cast<uint32_t>(names.size());
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
    return at;
  };
  // Renumbering waits until all sections have been seen, since a link can point to a later one.
  for (std::size_t i = 1; i < kept.size(); ++i) {
    SectionHeader& section = kept[i];
    Put(section.bytes, 0, 4, add_name(headers->NameOf(section)));
    const uint32_t link = section.Link();
    Put(section.bytes, 40, 4, link < new_index.size() ? new_index[link] : 0);
    // With this flag the info field is a section index and has to follow the renumbering; without
    // it the number is kept as it is.
    if ((section.Flags() & kInfoLinkFlag) != 0) {
      const uint32_t info = section.Info();
      Put(section.bytes, 44, 4, info < new_index.size() ? new_index[info] : 0);
    }
  }
  SectionHeader names_section;
  Put(names_section.bytes, 0, 4, add_name(".shstrtab"));
  Put(names_section.bytes, 4, 4, 3);  // a string table
  Put(names_section.bytes, 24, 8, end);
  // Taken after add_name has put in this section's own name, so that the size covers it too.
  Put(names_section.bytes, 32, 8, names.size());
  Put(names_section.bytes, 48, 8, 1);
  kept.push_back(names_section);

  std::vector<uint8_t> out(elf.begin(), elf.begin() + static_cast<std::ptrdiff_t>(end));
  out.insert(out.end(), names.begin(), names.end());
  // Rounds up to a multiple of 8 for the header table: 1001 bytes become 1008.
  out.resize((out.size() + 7) / 8 * 8, 0);
  const uint64_t table = out.size();
  for (const SectionHeader& section : kept) {
    out.insert(out.end(), section.bytes.begin(), section.bytes.end());
  }
  // Only the table's offset, the section count and the index of the names section change in the
  // file header. The program headers stay valid because everything before `end` keeps its place.
  Put(out, 40, 8, table);
  Put(out, 60, 2, kept.size());
  Put(out, 62, 2, kept.size() - 1);
  return out;
}

}  // namespace foliant::document
