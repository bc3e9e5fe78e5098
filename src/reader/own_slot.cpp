#include "reader/own_slot.h"

#include <sys/auxv.h>

#include <array>
#include <cstring>

#include "document/binding.h"
#include "document/elf_file.h"

namespace {

struct Slot {
  std::array<uint8_t, foliant::document::kSlotHeaderSize> header;
  std::array<uint8_t, foliant::document::kSlotSize - foliant::document::kSlotHeaderSize> rest;
};
static_assert(sizeof(Slot) == foliant::document::kSlotSize);

}  // namespace

// The slot, empty as built, in a loaded section of its own, which `pack`
// fills in the copy of the viewer it writes. Its address is in the note
// below, which the linker puts in a note segment of the program headers.
extern "C" {
extern const Slot kFoliantDocumentSlot;
}
alignas(foliant::document::kSlotAlignment)
    [[gnu::section(".foliant.document"),
      gnu::used]] const Slot kFoliantDocumentSlot{foliant::document::kEmptySlotHeader, {}};

static_assert(sizeof foliant::document::kSlotNoteName == 8 &&
              foliant::document::kSlotNoteType == 1);
// name size, value size, type, "Foliant", the slot's address.
__asm__(
    ".pushsection .note.foliant,\"a\",%note\n"
    ".balign 4\n"
    ".long 8\n"
    ".long 8\n"
    ".long 1\n"
    ".asciz \"Foliant\"\n"
    ".quad kFoliantDocumentSlot\n"
    ".popsection\n");

namespace foliant::reader {

namespace {

#if defined(__aarch64__)
constexpr uint16_t kThisMachine = document::kElfMachineAArch64;
#else
constexpr uint16_t kThisMachine = document::kElfMachineX86_64;
#endif

constexpr unsigned long kMostSegments = 256;

}  // namespace

std::optional<std::span<const uint8_t>> OwnSlot(std::string& error) {
  // The program is linked to fixed addresses (no load bias): a virtual
  // address of its headers is where its bytes are.
  const unsigned long headers = getauxval(AT_PHDR);
  const unsigned long count = getauxval(AT_PHNUM);
  if (headers == 0 || getauxval(AT_PHENT) != document::kElfProgramHeaderSize || count == 0 ||
      count > kMostSegments) {
    error = "its program headers are out of reach";
    return std::nullopt;
  }
  const std::vector<document::ElfSegment> segments = document::ParseProgramHeaders(std::span(
      reinterpret_cast<const uint8_t*>(headers), count * document::kElfProgramHeaderSize));
  const auto mapped = [&segments](uint64_t address, uint64_t size) {
    return document::FileOffsetOf(segments, kThisMachine, address, size).has_value();
  };
  const std::optional<uint64_t> address = document::FindSlotAddress(
      segments,
      [&mapped](uint64_t at, std::span<uint8_t> into) {
        if (!mapped(at, into.size())) {
          return false;
        }
        std::memcpy(into.data(), reinterpret_cast<const void*>(at), into.size());
        return true;
      },
      error);
  if (!address) {
    return std::nullopt;
  }
  if (!mapped(*address, document::kSlotSize)) {
    error = "its document slot is not where its loader maps it";
    return std::nullopt;
  }
  return std::span(reinterpret_cast<const uint8_t*>(*address), document::kSlotSize);
}

}  // namespace foliant::reader
