// The Windows viewer's own document slot (reader/own_slot.h), found as every
// command finds the slot of a Windows executable: through the section table,
// here the one the loader mapped with the program's headers. The loader maps
// the slot with the program, so no file is read.
#include <array>
#include <string_view>

#include "document/binding.h"
#include "document/pe_file.h"
#include "os/windows_api.h"
#include "reader/own_slot.h"

namespace {

struct Slot {
  std::array<uint8_t, foliant::document::kSlotHeaderSize> header;
  std::array<uint8_t, foliant::document::kSlotSize - foliant::document::kSlotHeaderSize> rest;
};
static_assert(sizeof(Slot) == foliant::document::kSlotSize);
static_assert(std::string_view(foliant::document::kPeSlotSectionName) == ".foldoc");

// The slot, empty as built, in a section of its own, which `pack` fills in
// the copy of the viewer it writes.
alignas(foliant::document::kSlotAlignment)
    [[gnu::section(".foldoc"),
      gnu::used]] const Slot kFoliantDocumentSlot{foliant::document::kEmptySlotHeader, {}};

// The program's headers, as mapped at the start of its image: they lie in
// its first page.
constexpr std::size_t kHeadersSize = 4096;

}  // namespace

namespace foliant::reader {

// The notices of what the viewer links (NOTICES-WINDOWS), compiled in.
extern const unsigned char kNotices[];

std::optional<std::span<const uint8_t>> OwnSlot(std::string& error) {
  // The slot is found through the headers, not through its name here, and
  // nothing reads the notices: this use of them keeps the linker from
  // leaving them out as unused.
  __asm__("" : : "r"(&kFoliantDocumentSlot), "r"(kNotices));
  const auto* base = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
  if (base == nullptr) {
    error = "its headers are out of reach";
    return std::nullopt;
  }
  const std::optional<document::PeSection> section = document::FindPeSection(
      document::MemoryReader(std::span(base, kHeadersSize)), document::kPeSlotSectionName, error);
  if (!section) {
    return std::nullopt;
  }
  if (section->memory_size != document::kSlotSize) {
    error = "its document slot is not where its loader maps it";
    return std::nullopt;
  }
  return std::span(base + section->address, document::kSlotSize);
}

}  // namespace foliant::reader
