/*
 * Recognises PE files and finds the document slot in one by walking its headers. HasPeHeader and
 * PeMachine work on first bytes already in memory, through PeHeaderOffset, while FindPeSection
 * reads the file piece by piece through a ReadAt: DOS header, PE header, then section table.
 * FindPeSlot builds on FindPeSection and accepts the section only if its sizes suit a slot.
 * Failures in the two finders return none and leave the reason in the error string.
 */
#include "document/pe_file.h"

#include <algorithm>
#include <array>
#include <vector>

namespace foliant::document {

namespace {

// The DOS header's offset of the PE header; the PE signature; PE32+'s
// optional header; the loader's limit on sections.
constexpr std::size_t kPeHeaderOffsetAt = 0x3C;
constexpr std::array<uint8_t, 4> kPeSignature{'P', 'E', 0, 0};
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint16_t kMostSections = 96;
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kSectionNameSize = 8;
// The headers lie in the file's first page: a PE header beyond it is no
// executable's this reading accepts.
constexpr uint32_t kFarthestPeHeader = 4096 - kPeSignature.size() - kCoffHeaderSize;

// Like Long below, reads little-endian and checks no bounds: the caller must know that the bytes
// are there.
uint16_t Word(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t Long(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// Where the PE header starts, when the bytes start as a PE file does and
// hold its signature and its file header.
std::optional<uint32_t> PeHeaderOffset(std::span<const uint8_t> start) {
  if (start.size() < kPeHeaderOffsetAt + 4 || start[0] != 'M' || start[1] != 'Z') {
    return std::nullopt;
  }
  const uint32_t at = Long(start, kPeHeaderOffsetAt);
  // The limit of 4072 is tested first, which keeps the sum after it small. The signature and the
  // whole file header, 24 bytes from this offset, must lie inside the bytes given.
  if (at > kFarthestPeHeader || at + kPeSignature.size() + kCoffHeaderSize > start.size() ||
      !std::equal(kPeSignature.begin(), kPeSignature.end(), start.begin() + at)) {
    return std::nullopt;
  }
  return at;
}

}  // namespace

bool HasPeHeader(std::span<const uint8_t> start) {
  return PeHeaderOffset(start).has_value();
}

std::optional<uint16_t> PeMachine(std::span<const uint8_t> start) {
  const std::optional<uint32_t> at = PeHeaderOffset(start);
  if (!at) {
    return std::nullopt;
  }
  // The machine type is the first word of the file header, right after the signature;
  // PeHeaderOffset has already made sure it is present.
  return Word(start, *at + kPeSignature.size());
}

std::optional<PeSection> FindPeSection(const ReadAt& read,
                                       std::string_view name,
                                       std::string& error) {
  std::array<uint8_t, kPeHeaderOffsetAt + 4> dos{};
  // Signature, file header and the first two bytes of the optional header, its magic, in one read
  // of 26 bytes.
  std::array<uint8_t, kPeSignature.size() + kCoffHeaderSize + 2> pe_header{};
  // A failed read or a missing MZ gives an offset just past the limit, so the next test rejects it
  // with the same error.
  const uint32_t pe = read(0, dos) && dos[0] == 'M' && dos[1] == 'Z' ? Long(dos, kPeHeaderOffsetAt)
                                                                     : kFarthestPeHeader + 1;
  if (pe > kFarthestPeHeader || !read(pe, pe_header) ||
      !std::equal(kPeSignature.begin(), kPeSignature.end(), pe_header.begin())) {
    error = "not a PE executable";
    return std::nullopt;
  }
  const std::span<const uint8_t> header = std::span(pe_header).subspan(kPeSignature.size());
  if (Word(header, 0) != kPeMachineX86_64) {
    error = "a PE executable for another machine than x86-64";
    return std::nullopt;
  }
  const uint16_t sections = Word(header, 2);
  const uint16_t optional_size = Word(header, 16);
  // With a size under 2 the magic would not belong to an optional header, whatever those bytes
  // hold.
  if (optional_size < 2 || Word(header, kCoffHeaderSize) != kPe32PlusMagic) {
    error = "a PE executable that is not PE32+";
    return std::nullopt;
  }
  if (sections > kMostSections) {
    error = "a PE executable with " + std::to_string(sections) + " sections";
    return std::nullopt;
  }
  std::vector<uint8_t> table(static_cast<std::size_t>(sections) * kSectionHeaderSize);
  // The table follows the optional header, whose size the file states: a PE header at 128 with an
  // optional header of 240 puts it at 128 + 24 + 240 = 392.
  const uint64_t table_at = uint64_t{pe} + kPeSignature.size() + kCoffHeaderSize + optional_size;
  if (!read(table_at, table)) {
    error = "the PE section table is cut short";
    return std::nullopt;
  }
  std::optional<PeSection> found;
  for (std::size_t at = 0; at < table.size(); at += kSectionHeaderSize) {
    const std::span<const uint8_t> entry(table.data() + at, kSectionHeaderSize);
    std::size_t length = 0;
    // A name that fills all eight bytes has no zero after it, so the length test must come before
    // the byte is read.
    while (length < kSectionNameSize && entry[length] != 0) {
      ++length;
    }
    if (std::string_view(reinterpret_cast<const char*>(entry.data()), length) != name) {
      continue;
    }
    // The search goes on after a match, so that a second section of the same name is refused
    // instead of the first being picked silently.
    if (found) {
      error = "two sections named " + std::string(name);
      return std::nullopt;
    }
    // The values follow the member order of PeSection: raw offset, raw size, address, size in
    // memory.
    found = PeSection{Long(entry, 20), Long(entry, 16), Long(entry, 12), Long(entry, 8)};
  }
  if (!found) {
    error = "no section named " + std::string(name);
  }
  return found;
}

std::optional<LoadedSlot> FindPeSlot(const ReadAt& read, std::string& error) {
  const std::optional<PeSection> section = FindPeSection(read, kPeSlotSectionName, error);
  if (!section) {
    return std::nullopt;
  }
  if (section->memory_size != kSlotSize) {
    error = "its document slot has " + std::to_string(section->memory_size) + " bytes, not " +
            std::to_string(kSlotSize);
    return std::nullopt;
  }
  std::array<uint8_t, 1> last{};
  // The raw data may be larger than the slot but not smaller. Reading the slot's last byte shows
  // that the file really reaches that far, whatever the table claims.
  if (section->raw_size < kSlotSize || !read(section->file_offset + kSlotSize - 1, last)) {
    error = "its document slot is not whole in the file";
    return std::nullopt;
  }
  return LoadedSlot{kPeMachineX86_64, section->file_offset};
}

}  // namespace foliant::document
