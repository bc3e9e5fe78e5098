// The document slot of a bound executable and the ELF reading around it: on
// the slot's own bytes, on the viewer as built, and on small executables
// made here and damaged in the ways a loader and an attacker see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "document/binding.h"
#include "document/elf_file.h"
#include "document/targets.h"
#include "support/case_names.h"
#include "support/little_endian.h"

namespace foliant::document {
namespace {

using foliant::testing::CaseName;
using foliant::testing::Get;
using foliant::testing::Put;

std::vector<uint8_t> EmptySlot() {
  std::vector<uint8_t> slot(kSlotSize, 0);
  std::copy(kEmptySlotHeader.begin(), kEmptySlotHeader.end(), slot.begin());
  return slot;
}

std::vector<uint8_t> ReadViewer() {
  std::ifstream in(FOLIANT_VIEWER, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DocumentSlot, TheViewerAsBuiltHasAnEmptyOne) {
  EXPECT_EQ(ReadSlot(EmptySlot()).state, SlotState::kEmpty);
}

TEST(DocumentSlot, Crc32IsZlibs) {
  const std::string text = "123456789";
  EXPECT_EQ(Crc32(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())),
            0xCBF43926u);
  EXPECT_EQ(Crc32({}), 0u);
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

// A changed byte anywhere in a bound slot is caught, in the image (by its
// CRC-32) and after it (the rest of the slot is zero); so is a slot header
// rewritten to the empty one, which leaves the image's bytes behind it.
TEST(DocumentSlot, EveryChangedByteIsCaught) {
  std::vector<uint8_t> image(600);
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = static_cast<uint8_t>(i * 13 + 1);
  }
  std::vector<uint8_t> bound = EmptySlot();
  ASSERT_TRUE(FillSlot(bound, image));
  // Every byte of the header and the image and just after it, then every
  // 997th byte to the slot's end; each with the low or the high bit flipped.
  const std::size_t every_byte = kSlotHeaderSize + image.size() + 64;
  for (std::size_t at = 0; at < kSlotSize; at += at < every_byte ? 1 : 997) {
    const auto flip = static_cast<uint8_t>(at % 2 == 0 ? 0x01 : 0x80);
    std::vector<uint8_t> slot = bound;
    slot[at] ^= flip;
    const SlotContents contents = ReadSlot(slot);
    ASSERT_EQ(contents.state, SlotState::kDamaged) << "byte " << at << " ^ " << int{flip};
    ASSERT_NE(contents.error, "");
  }
  std::vector<uint8_t> emptied = bound;
  std::copy(kEmptySlotHeader.begin(), kEmptySlotHeader.end(), emptied.begin());
  EXPECT_EQ(ReadSlot(emptied).state, SlotState::kDamaged);
}

// One byte of a slot set to a value that makes it damaged.
struct ByteFault {
  const char* what;
  std::size_t at;
  uint8_t value;
};

// A slot that is neither empty nor a bound document is damaged: the viewer
// then shows nothing.
TEST(DocumentSlot, AnyOtherHeaderIsDamaged) {
  std::vector<uint8_t> bound = EmptySlot();
  ASSERT_TRUE(FillSlot(bound, std::vector<uint8_t>(100, 0x41)));
  for (const ByteFault& fault :
       {ByteFault{"marker", 0, 'f'}, ByteFault{"marker end", 15, 0}, ByteFault{"size", 16, 101},
        ByteFault{"size check", 20, 0}, ByteFault{"crc", 24, 0}, ByteFault{"reserved", 29, 1},
        ByteFault{"size beyond the largest image", 18, 1}}) {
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

// A slot of the older format, as its writer left it (zeros where the CRC-32
// now is), holds its document; its header and the zeros after its image are
// checked, and what a fault is said to be never names the CRC-32 it lacks.
TEST(DocumentSlot, TheOlderFormatIsCheckedAsFarAsItAllows) {
  const std::vector<uint8_t> image(300, 0x33);
  std::vector<uint8_t> noted = EmptySlot();
  ASSERT_TRUE(FillSlot(noted, image));
  std::vector<uint8_t> older = noted;
  Put(older, 24, 4, 0);
  const SlotContents contents = ReadSlot(older, SlotFormat::kOlder);
  ASSERT_EQ(contents.state, SlotState::kBound) << contents.error;
  EXPECT_TRUE(std::equal(image.begin(), image.end(), contents.image_file.begin(),
                         contents.image_file.end()));
  EXPECT_EQ(ReadSlot(EmptySlot(), SlotFormat::kOlder).state, SlotState::kEmpty);
  // Each format's slot is damaged when read as the other.
  EXPECT_EQ(ReadSlot(older).state, SlotState::kDamaged);
  EXPECT_EQ(ReadSlot(noted, SlotFormat::kOlder).state, SlotState::kDamaged);
  for (const ByteFault& fault : {ByteFault{"marker", 3, 'x'}, ByteFault{"size", 16, 1},
                                 ByteFault{"size check", 21, 0}, ByteFault{"crc bytes", 26, 1},
                                 ByteFault{"reserved", 31, 1}, ByteFault{"after the image", 400, 1},
                                 ByteFault{"the slot's last byte", kSlotSize - 1, 0x80}}) {
    std::vector<uint8_t> slot = older;
    slot[fault.at] = fault.value;
    const SlotContents damaged = ReadSlot(slot, SlotFormat::kOlder);
    EXPECT_EQ(damaged.state, SlotState::kDamaged) << fault.what;
    EXPECT_NE(damaged.error, "") << fault.what;
    EXPECT_EQ(damaged.error.find("CRC"), std::string::npos) << fault.what << ": " << damaged.error;
  }
  std::vector<uint8_t> empty_with_bytes = EmptySlot();
  empty_with_bytes[100] = 1;
  EXPECT_EQ(ReadSlot(empty_with_bytes, SlotFormat::kOlder).state, SlotState::kDamaged);
}

// The viewer's slot, found through its program headers and its note, is the
// section it was built with, at a page boundary, and empty.
TEST(ElfFile, FindsTheViewersSlotAsItsLoaderMapsIt) {
  const std::vector<uint8_t> viewer = ReadViewer();
  ASSERT_FALSE(viewer.empty());
  std::string error;
  const std::optional<LoadedSlot> slot = FindLoadedSlot(MemoryReader(viewer), error);
  ASSERT_TRUE(slot) << error;
  EXPECT_EQ(slot->machine, NativeTarget().machine);
  EXPECT_EQ(slot->offset % kSlotAlignment, 0u);
  const std::optional<ElfSection> section =
      FindElfSection(MemoryReader(viewer), kSlotSectionName, error);
  ASSERT_TRUE(section) << error;
  EXPECT_EQ(section->offset, slot->offset);
  EXPECT_EQ(section->size, kSlotSize);
  EXPECT_EQ(ReadSlot(std::span(viewer).subspan(slot->offset, kSlotSize)).state, SlotState::kEmpty);
}

// Only what the loader maps stays: the copy is the viewer up to its last
// loaded byte, and then a few hundred bytes of section headers and names.
TEST(ElfFile, LoadableCopyKeepsTheLoadedBytesAndTheSlot) {
  const std::vector<uint8_t> viewer = ReadViewer();
  std::string error;
  const std::optional<std::vector<uint8_t>> copy = LoadableElf(viewer, error);
  ASSERT_TRUE(copy) << error;
  EXPECT_LE(copy->size(), viewer.size());
  const std::optional<LoadedSlot> original = FindLoadedSlot(MemoryReader(viewer), error);
  const std::optional<LoadedSlot> copied = FindLoadedSlot(MemoryReader(*copy), error);
  ASSERT_TRUE(original && copied) << error;
  EXPECT_EQ(copied->offset, original->offset);
  // Past the file header (whose section table fields change), every byte up
  // to the slot's end is the viewer's.
  const auto kept = static_cast<std::ptrdiff_t>(copied->offset + kSlotSize);
  EXPECT_TRUE(std::equal(copy->begin() + 64, copy->begin() + kept, viewer.begin() + 64));
  EXPECT_FALSE(FindElfSection(MemoryReader(*copy), ".symtab", error));
  EXPECT_FALSE(FindElfSection(MemoryReader(*copy), ".debug_info", error));
  // A copy of the copy is the same: nothing more to leave out.
  const std::optional<std::vector<uint8_t>> again = LoadableElf(*copy, error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(*again, *copy);
}

// A small executable as a loader reads it: the file header, its program
// headers (a loaded segment that maps the file from its start, a note
// segment), the note naming the slot, and the slot a page in; no sections.
constexpr uint64_t kBase = 0x400000;
constexpr std::size_t kHeaders = 64;
constexpr std::size_t kLoadHeader = kHeaders;
constexpr std::size_t kNoteHeader = kHeaders + kElfProgramHeaderSize;
constexpr std::size_t kExtraHeader = kHeaders + 2 * kElfProgramHeaderSize;
constexpr std::size_t kNote = kHeaders + 3 * kElfProgramHeaderSize;
constexpr std::size_t kNoteSize = 28;
constexpr std::size_t kSlot = 0x1000;

std::vector<uint8_t> TinyExecutable() {
  std::vector<uint8_t> file(kSlot + kSlotSize, 0);
  const std::string signature =
      "\x7f"
      "ELF\x02\x01\x01";
  std::copy(signature.begin(), signature.end(), file.begin());
  Put(file, 16, 2, 2);  // ET_EXEC
  Put(file, 18, 2, kElfMachineX86_64);
  Put(file, 20, 4, 1);
  Put(file, 32, 8, kHeaders);
  Put(file, 52, 2, 64);
  Put(file, 54, 2, kElfProgramHeaderSize);
  Put(file, 56, 2, 3);
  const auto segment = [&file](std::size_t at, uint32_t type, uint64_t offset, uint64_t size,
                               uint64_t align) {
    Put(file, at, 4, type);
    Put(file, at + 4, 4, 4);  // readable
    Put(file, at + 8, 8, offset);
    Put(file, at + 16, 8, kBase + offset);
    Put(file, at + 24, 8, kBase + offset);
    Put(file, at + 32, 8, size);
    Put(file, at + 40, 8, size);
    Put(file, at + 48, 8, align);
  };
  segment(kLoadHeader, kElfLoadSegment, 0, file.size(), 0x1000);
  segment(kNoteHeader, kElfNoteSegment, kNote, kNoteSize, 4);
  segment(kExtraHeader, 0x6474E551, 0, 0, 16);  // GNU_STACK, for cases to turn into others
  Put(file, kNote, 4, 8);
  Put(file, kNote + 4, 4, 8);
  Put(file, kNote + 8, 4, kSlotNoteType);
  std::copy(std::begin(kSlotNoteName), std::end(kSlotNoteName), file.begin() + kNote + 12);
  Put(file, kNote + 20, 8, kBase + kSlot);
  std::vector<uint8_t> image(200, 0x5A);
  EXPECT_TRUE(FillSlot(std::span(file).subspan(kSlot, kSlotSize), image));
  return file;
}

TEST(ElfFile, ATinyExecutablesSlotIsFound) {
  const std::vector<uint8_t> file = TinyExecutable();
  std::string error;
  const std::optional<LoadedSlot> slot = FindLoadedSlot(MemoryReader(file), error);
  ASSERT_TRUE(slot) << error;
  EXPECT_EQ(slot->offset, kSlot);
  EXPECT_EQ(slot->machine, kElfMachineX86_64);
}

struct LoaderCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> change;
  std::optional<uint64_t> slot;            // where the slot is then found, or none
  SlotFormat format = SlotFormat::kNoted;  // the format it is then read in
  SlotState state = SlotState::kBound;     // and what it then holds
};
using foliant::testing::PrintTo;

class LoaderViewTest : public ::testing::TestWithParam<LoaderCase> {};

// Every offset and count is checked before it is used, and the slot is read
// where the loader maps it, whatever else the file says.
void ExpectTheLoadersView(std::vector<uint8_t>& file, const LoaderCase& expected) {
  expected.change(file);
  std::string error;
  const std::optional<LoadedSlot> slot = FindLoadedSlot(MemoryReader(file), error);
  if (expected.slot) {
    ASSERT_TRUE(slot) << error;
    EXPECT_EQ(slot->offset, *expected.slot);
    EXPECT_EQ(slot->format, expected.format);
    EXPECT_EQ(ReadSlot(std::span(file).subspan(slot->offset, kSlotSize), slot->format).state,
              expected.state);
  } else {
    EXPECT_FALSE(slot) << "found at " << slot->offset;
    EXPECT_NE(error, "");
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST_P(LoaderViewTest, FindsTheSlotTheLoaderMapsOrNone) {
  std::vector<uint8_t> file = TinyExecutable();
  ExpectTheLoadersView(file, GetParam());
}

// A second slot a page further on, inside the loaded segment.
void AddSecondSlot(std::vector<uint8_t>& file) {
  file.resize(file.size() + kSlotSize, 0);
  std::copy(file.begin() + kSlot, file.begin() + kSlot + kSlotSize, file.end() - kSlotSize);
  Put(file, kLoadHeader + 32, 8, file.size());
  Put(file, kLoadHeader + 40, 8, file.size());
}

// A second note naming a slot, in the extra segment's header as a note segment.
void AddSecondNote(std::vector<uint8_t>& file, uint64_t slot) {
  constexpr std::size_t kAt = kNote + kNoteSize + 4;
  std::copy(file.begin() + kNote, file.begin() + kNote + kNoteSize, file.begin() + kAt);
  Put(file, kAt + 20, 8, kBase + slot);
  Put(file, kExtraHeader, 4, kElfNoteSegment);
  Put(file, kExtraHeader + 8, 8, kAt);
  Put(file, kExtraHeader + 16, 8, kBase + kAt);
  Put(file, kExtraHeader + 32, 8, kNoteSize);
  Put(file, kExtraHeader + 40, 8, kNoteSize);
}

// The tiny executable as an earlier foliant wrote its documents: no note
// names the slot, and its header has zeros where the CRC-32 now is.
void MakeOlder(std::vector<uint8_t>& file) {
  Put(file, kNoteHeader, 4, 0);  // PT_NULL, which the loader skips
  Put(file, kSlot + 24, 4, 0);
}

// The attack on the older format: a second slot appended past the loaded
// segment, and section headers that name it as the slot's section.
void AppendSpoofedSlot(std::vector<uint8_t>& file) {
  const std::size_t appended = file.size();
  file.resize(appended + kSlotSize, 0);
  std::vector<uint8_t> harmless(kSlotSize, 0);
  EXPECT_TRUE(FillSlot(harmless, std::vector<uint8_t>(100, 0x41)));
  Put(harmless, 24, 4, 0);
  std::copy(harmless.begin(), harmless.end(), file.begin() + static_cast<std::ptrdiff_t>(appended));
  // The section names, then three section headers: none, the slot's, the names'.
  const std::string names = std::string(1, '\0') + kSlotSectionName + '\0' + ".shstrtab" + '\0';
  const std::size_t names_at = file.size();
  file.insert(file.end(), names.begin(), names.end());
  file.resize((file.size() + 7) / 8 * 8, 0);
  const std::size_t headers = file.size();
  file.resize(headers + 3 * 64, 0);
  Put(file, headers + 64, 4, 1);
  Put(file, headers + 64 + 4, 4, 1);  // PROGBITS
  Put(file, headers + 64 + 8, 8, 2);  // loaded
  Put(file, headers + 64 + 24, 8, appended);
  Put(file, headers + 64 + 32, 8, kSlotSize);
  Put(file, headers + 128, 4, 1 + std::string_view(kSlotSectionName).size() + 1);
  Put(file, headers + 128 + 4, 4, 3);  // STRTAB
  Put(file, headers + 128 + 24, 8, names_at);
  Put(file, headers + 128 + 32, 8, names.size());
  Put(file, 40, 8, headers);
  Put(file, 58, 2, 64);
  Put(file, 60, 2, 3);
  Put(file, 62, 2, 2);
}

const LoaderCase kLoaderCases[] = {
    {"NoSignature", [](auto& f) { f[1] = 'X'; }, std::nullopt},
    {"ThirtyTwoBit", [](auto& f) { f[4] = 1; }, std::nullopt},
    {"BigEndian", [](auto& f) { f[5] = 2; }, std::nullopt},
    {"OnlyTheFileHeader", [](auto& f) { f.resize(64); }, std::nullopt},
    {"CutInsideTheSlot", [](auto& f) { f.resize(f.size() - 10); }, std::nullopt},
    {"NoProgramHeaders", [](auto& f) { Put(f, 56, 2, 0); }, std::nullopt},
    {"ProgramHeaderSize", [](auto& f) { Put(f, 54, 2, 32); }, std::nullopt},
    {"ProgramHeadersPastTheEnd", [](auto& f) { Put(f, 32, 8, ~0ull - 8); }, std::nullopt},
    {"ProgramHeadersNotLoaded", [](auto& f) { Put(f, kLoadHeader + 8, 8, 0x1000); }, std::nullopt},
    {"SharedObject", [](auto& f) { Put(f, 16, 2, 3); }, std::nullopt},
    // With no note the slot is read as of the older format, which has no
    // CRC-32: a slot that has one is damaged there.
    {"NoNote", [](auto& f) { Put(f, kNoteHeader, 4, 0x6474E551); }, kSlot, SlotFormat::kOlder,
     SlotState::kDamaged},
    {"NoteOfAnotherName", [](auto& f) { f[kNote + 12] = 'f'; }, kSlot, SlotFormat::kOlder,
     SlotState::kDamaged},
    {"NoteOfAnotherType", [](auto& f) { Put(f, kNote + 8, 4, 2); }, kSlot, SlotFormat::kOlder,
     SlotState::kDamaged},
    {"NoteCutShort", [](auto& f) { Put(f, kNoteHeader + 32, 8, kNoteSize - 4); }, kSlot,
     SlotFormat::kOlder, SlotState::kDamaged},
    {"NoteValueSize", [](auto& f) { Put(f, kNote + 4, 4, 4); }, std::nullopt},
    {"SlotNotLoaded", [](auto& f) { Put(f, kNote + 20, 8, kBase + 0x100000); }, std::nullopt},
    {"SlotPastTheFilePart", [](auto& f) { Put(f, kLoadHeader + 32, 8, kSlot + 0x100); },
     std::nullopt},
    {"SlotMappedTwice",
     [](auto& f) {
       Put(f, kExtraHeader, 4, kElfLoadSegment);
       Put(f, kExtraHeader + 16, 8, kBase + kSlot + 0x2000);
       Put(f, kExtraHeader + 32, 8, 0x10);
       Put(f, kExtraHeader + 40, 8, 0x10);
     },
     std::nullopt},
    {"SlotOffsetOutOfStep", [](auto& f) { Put(f, kLoadHeader + 16, 8, kBase + 0x10); },
     std::nullopt},
    {"TwoNotesTwoSlots",
     [](auto& f) {
       AddSecondSlot(f);
       AddSecondNote(f, kSlot + kSlotSize);
     },
     std::nullopt},
    {"SectionHeadersInSlotTwo",
     [](auto& f) {
       AddSecondSlot(f);
       Put(f, 40, 8, kSlot + kSlotSize);
       Put(f, 58, 2, 64);
       Put(f, 60, 2, 1);
     },
     kSlot},
    {"NoteMovedInFileNotMemory",
     [](auto& f) {
       AddSecondSlot(f);
       Put(f, kNoteHeader + 8, 8, kSlot + kSlotSize + kSlotHeaderSize);
     },
     kSlot},
    {"SecondSlotOfAnotherNote",
     [](auto& f) {
       AddSecondSlot(f);
       Put(f, kNote + 20, 8, kBase + kSlot + kSlotSize);
     },
     kSlot + kSlotSize},
};

INSTANTIATE_TEST_SUITE_P(ElfFile, LoaderViewTest, ::testing::ValuesIn(kLoaderCases), CaseName());

// An executable as an earlier foliant packed its documents (MakeOlder),
// changed: its slot is the one whose marker starts a page of the loaded
// segments' file parts, when there is exactly one.
class OlderLoaderViewTest : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(OlderLoaderViewTest, FindsTheOneSlotOrNone) {
  std::vector<uint8_t> file = TinyExecutable();
  MakeOlder(file);
  LoaderCase expected = GetParam();
  expected.format = SlotFormat::kOlder;
  ExpectTheLoadersView(file, expected);
}

const LoaderCase kOlderLoaderCases[] = {
    {"AsPacked", [](auto&) {}, kSlot},
    {"PositionIndependent", [](auto& f) { Put(f, 16, 2, 3); }, kSlot},
    {"SpoofedSectionHeaders", AppendSpoofedSlot, kSlot},
    {"TwoSlotsInTheSegment", AddSecondSlot, std::nullopt},
    {"NoMarker", [](auto& f) { f[kSlot] = 'f'; }, std::nullopt},
    {"MarkerOffThePage",
     [](auto& f) {
       std::copy_backward(f.begin() + kSlot, f.end() - 16, f.end());
       std::fill_n(f.begin() + kSlot, 16, 0);
     },
     std::nullopt},
    {"SlotPastTheFilePart", [](auto& f) { Put(f, kLoadHeader + 32, 8, kSlot + 0x100); },
     std::nullopt},
    {"SlotInTheZeroFill", [](auto& f) { Put(f, kLoadHeader + 32, 8, kSlot); }, std::nullopt},
    {"CutInsideTheSlot", [](auto& f) { f.resize(f.size() - 10); }, std::nullopt},
    {"SlotMappedTwice",
     [](auto& f) {
       Put(f, kExtraHeader, 4, kElfLoadSegment);
       Put(f, kExtraHeader + 16, 8, kBase + kSlot + 0x2000);
       Put(f, kExtraHeader + 32, 8, 0x10);
       Put(f, kExtraHeader + 40, 8, 0x10);
     },
     std::nullopt},
    {"SegmentLongerThanTheFile",
     [](auto& f) {
       Put(f, kLoadHeader + 32, 8, uint64_t{1} << 40);
       Put(f, kLoadHeader + 40, 8, uint64_t{1} << 40);
     },
     kSlot},
};

INSTANTIATE_TEST_SUITE_P(ElfFile,
                         OlderLoaderViewTest,
                         ::testing::ValuesIn(kOlderLoaderCases),
                         CaseName());

// The spoof above is one: its section headers lead to the appended slot.
TEST(ElfFile, TheOlderSpoofsSectionHeadersLeadToTheAppendedSlot) {
  std::vector<uint8_t> file = TinyExecutable();
  MakeOlder(file);
  const std::size_t appended = file.size();
  AppendSpoofedSlot(file);
  std::string error;
  const std::optional<ElfSection> section =
      FindElfSection(MemoryReader(file), kSlotSectionName, error);
  ASSERT_TRUE(section) << error;
  EXPECT_EQ(section->offset, appended);
  EXPECT_EQ(ReadSlot(std::span(file).subspan(appended, kSlotSize), SlotFormat::kOlder).state,
            SlotState::kBound);
}

// Found by the image fuzzer: a section of names that is empty was read into
// an empty buffer, and its null pointer went to memcpy.
TEST(ElfFile, EmptySectionNamesNameNoSection) {
  std::vector<uint8_t> viewer = ReadViewer();
  ASSERT_GT(viewer.size(), 64u);
  const std::size_t names_header = Get(viewer, 40, 8) + Get(viewer, 62, 2) * 64;
  const std::size_t size_field = names_header + 32;
  ASSERT_LE(size_field + 8, viewer.size());
  std::fill_n(viewer.begin() + static_cast<std::ptrdiff_t>(size_field), 8, 0);
  std::string error;
  EXPECT_FALSE(FindElfSection(MemoryReader(viewer), kSlotSectionName, error));
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace foliant::document
