// The PE reading that finds a Windows executable's document slot as the
// Windows loader maps it: on a small PE file made here, whole and damaged.
#include "document/pe_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "document/binding.h"

namespace foliant::document {
namespace {

constexpr std::size_t kPeAt = 0x80;
constexpr std::size_t kTableAt = kPeAt + 4 + 20 + 0xF0;
constexpr std::size_t kSlotAt = 0x600;

void Put(std::vector<uint8_t>& bytes, std::size_t at, std::size_t size, uint64_t value) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

void Name(std::vector<uint8_t>& bytes, int section, std::string_view name) {
  const std::size_t at = kTableAt + static_cast<std::size_t>(section) * 40;
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 8, 0);
  std::copy(name.begin(), name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// A PE32+ file for x86-64 as the Windows build lays it out: a code section,
// then the slot's section with an empty slot, 64 KB in memory and in the file.
std::vector<uint8_t> SmallPe() {
  std::vector<uint8_t> bytes(kSlotAt + kSlotSize, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  Put(bytes, 0x3C, 4, kPeAt);
  std::copy_n("PE\0\0", 4, bytes.begin() + kPeAt);
  Put(bytes, kPeAt + 4, 2, 0x8664);  // machine
  Put(bytes, kPeAt + 6, 2, 2);       // sections
  Put(bytes, kPeAt + 20, 2, 0xF0);   // optional header's size
  Put(bytes, kPeAt + 24, 2, 0x20B);  // PE32+
  Name(bytes, 0, ".text");
  Put(bytes, kTableAt + 8, 4, 0x10);    // size in memory
  Put(bytes, kTableAt + 16, 4, 0x200);  // raw size
  Put(bytes, kTableAt + 20, 4, 0x400);  // raw data
  Name(bytes, 1, kPeSlotSectionName);
  Put(bytes, kTableAt + 48, 4, kSlotSize);
  Put(bytes, kTableAt + 56, 4, kSlotSize);
  Put(bytes, kTableAt + 60, 4, kSlotAt);
  std::copy(kEmptySlotHeader.begin(), kEmptySlotHeader.end(), bytes.begin() + kSlotAt);
  return bytes;
}

TEST(PeFile, FindsTheSlotAsTheLoaderMapsIt) {
  const std::vector<uint8_t> pe = SmallPe();
  std::string error;
  ASSERT_TRUE(HasPeHeader(MemoryReader(pe)));
  const std::optional<PeSection> section =
      FindPeSection(MemoryReader(pe), kPeSlotSectionName, error);
  ASSERT_TRUE(section) << error;
  EXPECT_EQ(section->file_offset, kSlotAt);
  EXPECT_EQ(section->memory_size, kSlotSize);
  const std::optional<std::vector<uint8_t>> slot = LoadPeSection(MemoryReader(pe), *section, error);
  ASSERT_TRUE(slot) << error;
  EXPECT_EQ(ReadSlot(*slot).state, SlotState::kEmpty);
}

// Where the file holds less than the section's size in memory, the loader
// maps zeros after the raw data; so does the reading.
TEST(PeFile, MemoryBeyondTheRawDataIsZeros) {
  std::vector<uint8_t> pe = SmallPe();
  Put(pe, kTableAt + 56, 4, 0x200);
  std::fill(pe.begin() + kSlotAt + 0x200, pe.end(), 0xAA);
  std::string error;
  const std::optional<PeSection> section =
      FindPeSection(MemoryReader(pe), kPeSlotSectionName, error);
  ASSERT_TRUE(section) << error;
  const std::optional<std::vector<uint8_t>> slot = LoadPeSection(MemoryReader(pe), *section, error);
  ASSERT_TRUE(slot) << error;
  ASSERT_EQ(slot->size(), kSlotSize);
  EXPECT_TRUE(std::all_of(slot->begin() + 0x200, slot->end(), [](uint8_t b) { return b == 0; }));
}

// A document image starts with "MZ" too, but has no PE header.
TEST(PeFile, AnImageIsNoPeFile) {
  std::vector<uint8_t> image(0x100, 0);
  image[0] = 'M';
  image[1] = 'Z';
  EXPECT_FALSE(HasPeHeader(MemoryReader(image)));
}

TEST(PeFile, DamagedFilesAreRefusedWithAReason) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const std::vector<Case> cases = {
      {"no MZ", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
      {"PE header far out", [](std::vector<uint8_t>& b) { Put(b, 0x3C, 4, 0x7FFFFFFF); }},
      {"no PE signature", [](std::vector<uint8_t>& b) { b[kPeAt + 1] = 'X'; }},
      {"for i386", [](std::vector<uint8_t>& b) { Put(b, kPeAt + 4, 2, 0x14C); }},
      {"for ARM64", [](std::vector<uint8_t>& b) { Put(b, kPeAt + 4, 2, 0xAA64); }},
      {"PE32", [](std::vector<uint8_t>& b) { Put(b, kPeAt + 24, 2, 0x10B); }},
      {"too many sections", [](std::vector<uint8_t>& b) { Put(b, kPeAt + 6, 2, 0xFFFF); }},
      {"cut in the section table", [](std::vector<uint8_t>& b) { b.resize(kTableAt + 50); }},
      {"no slot", [](std::vector<uint8_t>& b) { Name(b, 1, ".data"); }},
      {"two slots", [](std::vector<uint8_t>& b) { Name(b, 0, kPeSlotSectionName); }},
      {"a longer name", [](std::vector<uint8_t>& b) { Name(b, 1, ".foldocs"); }},
      {"cut in the slot", [](std::vector<uint8_t>& b) { b.resize(kSlotAt + 100); }},
      {"a section larger than any",
       [](std::vector<uint8_t>& b) { Put(b, kTableAt + 48, 4, 0xFFFFFFFF); }},
  };
  for (const Case& fault : cases) {
    SCOPED_TRACE(fault.what);
    std::vector<uint8_t> bytes = SmallPe();
    fault.damage(bytes);
    std::string error;
    const std::optional<PeSection> section =
        FindPeSection(MemoryReader(bytes), kPeSlotSectionName, error);
    const bool loaded = section && LoadPeSection(MemoryReader(bytes), *section, error);
    EXPECT_FALSE(loaded);
    EXPECT_NE(error, "");
  }
}

}  // namespace
}  // namespace foliant::document
