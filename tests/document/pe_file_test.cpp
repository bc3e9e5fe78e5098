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
  Put(bytes, kTableAt + 52, 4, 0x2000);  // address
  Put(bytes, kTableAt + 56, 4, kSlotSize);
  Put(bytes, kTableAt + 60, 4, kSlotAt);
  std::copy(kEmptySlotHeader.begin(), kEmptySlotHeader.end(), bytes.begin() + kSlotAt);
  return bytes;
}

TEST(PeFile, FindsTheSlotAsTheLoaderMapsIt) {
  const std::vector<uint8_t> pe = SmallPe();
  std::string error;
  ASSERT_TRUE(HasPeHeader(std::span(pe).first(0x200)));
  EXPECT_EQ(PeMachine(pe), kPeMachineX86_64);
  const std::optional<LoadedSlot> slot = FindPeSlot(MemoryReader(pe), error);
  ASSERT_TRUE(slot) << error;
  EXPECT_EQ(slot->offset, kSlotAt);
  EXPECT_EQ(slot->machine, kPeMachineX86_64);
  const std::optional<PeSection> section =
      FindPeSection(MemoryReader(pe), kPeSlotSectionName, error);
  ASSERT_TRUE(section) << error;
  EXPECT_EQ(section->address, 0x2000U);
}

// A document image starts with "MZ" too, but has no PE header; nor has a
// file whose PE header lies beyond the bytes looked at.
TEST(PeFile, AnImageIsNoPeFile) {
  std::vector<uint8_t> image(0x100, 0);
  image[0] = 'M';
  image[1] = 'Z';
  EXPECT_FALSE(HasPeHeader(image));
  const std::vector<uint8_t> pe = SmallPe();
  EXPECT_FALSE(HasPeHeader(std::span(pe).first(kPeAt + 8)));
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
    EXPECT_FALSE(FindPeSlot(MemoryReader(bytes), error));
    EXPECT_NE(error, "");
  }
}

}  // namespace
}  // namespace foliant::document
