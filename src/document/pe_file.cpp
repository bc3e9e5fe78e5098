#include "document/pe_file.h"

#include <array>
#include <cstring>

namespace foliant::document {

namespace {

// The DOS header's offset of the PE header; the PE signature; the machine of
// x86-64; PE32+'s optional header; the loader's limit on sections.
constexpr uint64_t kPeHeaderOffsetAt = 0x3C;
constexpr std::array<uint8_t, 4> kPeSignature{'P', 'E', 0, 0};
constexpr uint16_t kMachineX86_64 = 0x8664;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint16_t kMostSections = 96;
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kSectionNameSize = 8;
// A PE header further out than this is no executable's (the loader reads its
// headers from the first pages).
constexpr uint32_t kFarthestPeHeader = 0x10000;
// The largest section the loader maps; far larger than any slot.
constexpr uint32_t kLargestSection = 1U << 30;

uint16_t Word(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t Long(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// The PE header's offset, when the file starts as a PE file does.
std::optional<uint32_t> PeHeaderOffset(const ReadAt& read) {
  std::array<uint8_t, 2> mz{};
  std::array<uint8_t, 4> offset{};
  std::array<uint8_t, 4> signature{};
  if (!read(0, mz) || mz[0] != 'M' || mz[1] != 'Z' || !read(kPeHeaderOffsetAt, offset)) {
    return std::nullopt;
  }
  const uint32_t at = Long(offset, 0);
  if (at > kFarthestPeHeader || !read(at, signature) || signature != kPeSignature) {
    return std::nullopt;
  }
  return at;
}

}  // namespace

bool HasPeHeader(const ReadAt& read) {
  return PeHeaderOffset(read).has_value();
}

std::optional<PeSection> FindPeSection(const ReadAt& read,
                                       std::string_view name,
                                       std::string& error) {
  const std::optional<uint32_t> pe = PeHeaderOffset(read);
  if (!pe) {
    error = "not a PE executable";
    return std::nullopt;
  }
  std::array<uint8_t, kCoffHeaderSize + 2> header{};
  if (!read(*pe + kPeSignature.size(), header)) {
    error = "the PE header is cut short";
    return std::nullopt;
  }
  if (Word(header, 0) != kMachineX86_64) {
    error = "a PE executable for another machine than x86-64";
    return std::nullopt;
  }
  const uint16_t sections = Word(header, 2);
  const uint16_t optional_size = Word(header, 16);
  if (optional_size < 2 || Word(header, kCoffHeaderSize) != kPe32PlusMagic) {
    error = "a PE executable that is not PE32+";
    return std::nullopt;
  }
  if (sections > kMostSections) {
    error = "a PE executable with " + std::to_string(sections) + " sections";
    return std::nullopt;
  }
  std::vector<uint8_t> table(static_cast<std::size_t>(sections) * kSectionHeaderSize);
  const uint64_t table_at = uint64_t{*pe} + kPeSignature.size() + kCoffHeaderSize + optional_size;
  if (!read(table_at, table)) {
    error = "the PE section table is cut short";
    return std::nullopt;
  }
  std::optional<PeSection> found;
  for (std::size_t at = 0; at < table.size(); at += kSectionHeaderSize) {
    const std::span<const uint8_t> entry(table.data() + at, kSectionHeaderSize);
    std::size_t length = 0;
    while (length < kSectionNameSize && entry[length] != 0) {
      ++length;
    }
    if (std::string_view(reinterpret_cast<const char*>(entry.data()), length) != name) {
      continue;
    }
    if (found) {
      error = "the PE executable has two sections named " + std::string(name);
      return std::nullopt;
    }
    found = PeSection{Long(entry, 20), Long(entry, 16), Long(entry, 8)};
  }
  if (!found) {
    error = "no section named " + std::string(name);
  }
  return found;
}

std::optional<std::vector<uint8_t>> LoadPeSection(const ReadAt& read,
                                                  const PeSection& section,
                                                  std::string& error) {
  if (section.memory_size > kLargestSection) {
    error = "the section is larger than the loader maps";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(section.memory_size, 0);
  const std::size_t from_file = std::min<std::size_t>(section.raw_size, section.memory_size);
  if (!read(section.file_offset, std::span(bytes).first(from_file))) {
    error = "the executable is cut short inside the section";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace foliant::document
