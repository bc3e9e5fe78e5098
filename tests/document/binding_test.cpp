// The document slot of a bound executable and the ELF reading around it: on
// the slot's own bytes, on the foliant program as built, and on damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "document/binding.h"
#include "document/elf_file.h"

namespace foliant::document {
namespace {

std::vector<uint8_t> EmptySlot() {
  std::vector<uint8_t> slot(kSlotSize, 0);
  std::copy(kEmptySlotHeader.begin(), kEmptySlotHeader.end(), slot.begin());
  return slot;
}

std::vector<uint8_t> ReadProgram() {
  std::ifstream in(FOLIANT_BINARY, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DocumentSlot, TheProgramAsBuiltHasAnEmptyOne) {
  EXPECT_EQ(ReadSlot(EmptySlot()).state, SlotState::kEmpty);
}

TEST(DocumentSlot, HoldsAnImageFileOfEverySizeUpToTheLargest) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{64}, kLargestImageFile}) {
    std::vector<uint8_t> file(size);
    for (std::size_t i = 0; i < size; ++i) {
      file[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    std::vector<uint8_t> slot = EmptySlot();
    ASSERT_TRUE(FillSlot(slot, file)) << size;
    const SlotContents contents = ReadSlot(slot);
    ASSERT_EQ(contents.state, SlotState::kBound) << contents.error;
    EXPECT_TRUE(std::equal(file.begin(), file.end(), contents.image_file.begin(),
                           contents.image_file.end()));
  }
  std::vector<uint8_t> slot = EmptySlot();
  EXPECT_FALSE(FillSlot(slot, std::vector<uint8_t>(kLargestImageFile + 1)));
  EXPECT_FALSE(FillSlot(slot, {}));
  std::vector<uint8_t> short_slot(kSlotSize - 1);
  EXPECT_FALSE(FillSlot(short_slot, std::vector<uint8_t>(10)));
}

// A slot that is neither empty nor a bound document is damaged: the program
// then shows nothing rather than taking itself for the plain program.
TEST(DocumentSlot, AnyOtherHeaderIsDamaged) {
  std::vector<uint8_t> bound = EmptySlot();
  ASSERT_TRUE(FillSlot(bound, std::vector<uint8_t>(100, 0x41)));
  struct Case {
    const char* what;
    std::size_t at;
    uint8_t value;
  };
  for (const Case& fault :
       {Case{"marker", 0, 'f'}, Case{"marker end", 15, 0}, Case{"size", 16, 101},
        Case{"size check", 20, 0}, Case{"size beyond the largest image", 18, 1}}) {
    std::vector<uint8_t> slot = bound;
    slot[fault.at] = fault.value;
    if (fault.at == 18) {  // a consistent size and check, but too large
      slot[22] = static_cast<uint8_t>(~fault.value);
    }
    const SlotContents contents = ReadSlot(slot);
    EXPECT_EQ(contents.state, SlotState::kDamaged) << fault.what;
    EXPECT_NE(contents.error, "") << fault.what;
  }
  EXPECT_EQ(ReadSlot(std::vector<uint8_t>(kSlotSize, 0)).state, SlotState::kDamaged);
  EXPECT_EQ(ReadSlot(std::vector<uint8_t>(100, 0)).state, SlotState::kDamaged);
}

TEST(ElfFile, FindsTheProgramsSlotAtAPageBoundary) {
  const std::vector<uint8_t> program = ReadProgram();
  ASSERT_FALSE(program.empty());
  std::string error;
  const std::optional<ElfSection> section =
      FindElfSection(MemoryReader(program), kSlotSectionName, error);
  ASSERT_TRUE(section) << error;
  EXPECT_EQ(section->size, kSlotSize);
  EXPECT_EQ(section->offset % kSlotAlignment, 0u);
  const SlotContents contents =
      ReadSlot(std::span(program).subspan(section->offset, section->size));
  EXPECT_EQ(contents.state, SlotState::kEmpty) << contents.error;
  EXPECT_FALSE(FindElfSection(MemoryReader(program), ".no-such-section", error));
  EXPECT_NE(error.find(".no-such-section"), std::string::npos) << error;
}

// Only what the loader maps stays: the copy is the program up to its last
// loaded byte, and then a few hundred bytes of section headers and names.
TEST(ElfFile, LoadableCopyKeepsTheLoadedBytesAndTheSlotsSection) {
  const std::vector<uint8_t> program = ReadProgram();
  std::string error;
  const std::optional<std::vector<uint8_t>> copy = LoadableElf(program, error);
  ASSERT_TRUE(copy) << error;
  EXPECT_LE(copy->size(), program.size());
  const std::optional<ElfSection> original =
      FindElfSection(MemoryReader(program), kSlotSectionName, error);
  const std::optional<ElfSection> copied =
      FindElfSection(MemoryReader(*copy), kSlotSectionName, error);
  ASSERT_TRUE(original && copied) << error;
  EXPECT_EQ(copied->offset, original->offset);
  EXPECT_EQ(copied->size, original->size);
  // Past the file header (whose section table fields change), every byte up
  // to the slot's end is the program's.
  const auto kept = static_cast<std::ptrdiff_t>(copied->offset + copied->size);
  EXPECT_TRUE(std::equal(copy->begin() + 64, copy->begin() + kept, program.begin() + 64));
  EXPECT_FALSE(FindElfSection(MemoryReader(*copy), ".symtab", error));
  EXPECT_FALSE(FindElfSection(MemoryReader(*copy), ".debug_info", error));
  // A copy of the copy is the same: nothing more to leave out.
  const std::optional<std::vector<uint8_t>> again = LoadableElf(*copy, error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(*again, *copy);
}

// Where the header of the section that holds the section names lies.
std::size_t NamesHeader(const std::vector<uint8_t>& elf) {
  const auto get = [&elf](std::size_t at, std::size_t size) {
    uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      value |= static_cast<uint64_t>(elf[at + i]) << (8 * i);
    }
    return value;
  };
  return static_cast<std::size_t>(get(40, 8) + get(62, 2) * 64);
}

// Outside input: every offset and count is checked before it is used.
TEST(ElfFile, DamagedFilesAreRefusedWithAReason) {
  const std::vector<uint8_t> program = ReadProgram();
  ASSERT_GT(program.size(), 64u);
  const auto put = [](std::vector<uint8_t>& bytes, std::size_t at, std::size_t size,
                      uint64_t value) {
    for (std::size_t i = 0; i < size; ++i) {
      bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const std::vector<Case> cases = {
      {"no signature", [](std::vector<uint8_t>& b) { b[1] = 'X'; }},
      {"32-bit", [](std::vector<uint8_t>& b) { b[4] = 1; }},
      {"big-endian", [](std::vector<uint8_t>& b) { b[5] = 2; }},
      {"only the file header", [](std::vector<uint8_t>& b) { b.resize(64); }},
      {"cut inside the section headers", [](std::vector<uint8_t>& b) { b.resize(b.size() - 10); }},
      {"section headers past the end", [&](std::vector<uint8_t>& b) { put(b, 40, 8, ~0ull - 8); }},
      {"no section headers", [&](std::vector<uint8_t>& b) { put(b, 60, 2, 0); }},
      {"section header size", [&](std::vector<uint8_t>& b) { put(b, 58, 2, 40); }},
      {"names index out of range", [&](std::vector<uint8_t>& b) { put(b, 62, 2, 0xFFFF); }},
      {"program headers past the end", [&](std::vector<uint8_t>& b) { put(b, 32, 8, 1ull << 40); }},
  };
  for (const Case& fault : cases) {
    std::vector<uint8_t> bytes = program;
    fault.damage(bytes);
    std::string error;
    const bool found = FindElfSection(MemoryReader(bytes), kSlotSectionName, error).has_value();
    const bool copied = LoadableElf(bytes, error).has_value();
    if (std::string_view(fault.what) == "program headers past the end") {
      EXPECT_TRUE(found) << fault.what;  // finding a section needs no program header
    } else {
      EXPECT_FALSE(found) << fault.what;
    }
    EXPECT_FALSE(copied) << fault.what;
    EXPECT_NE(error, "") << fault.what;
  }
}

// Found by the image fuzzer: a section of names that is empty was read into
// an empty buffer, and its null pointer went to memcpy.
TEST(ElfFile, EmptySectionNamesNameNoSection) {
  std::vector<uint8_t> program = ReadProgram();
  ASSERT_GT(program.size(), 64u);
  const std::size_t size_field = NamesHeader(program) + 32;
  ASSERT_LE(size_field + 8, program.size());
  std::fill_n(program.begin() + static_cast<std::ptrdiff_t>(size_field), 8, 0);
  std::string error;
  EXPECT_FALSE(FindElfSection(MemoryReader(program), kSlotSectionName, error));
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace foliant::document
