#include "cli/bound_executable.h"

#include <array>
#include <string_view>

#include "cli/files.h"
#include "document/binding.h"
#include "document/elf_file.h"
#include "document/pe_file.h"
#include "os/process_environment.h"

namespace foliant::cli {

namespace {

struct Slot {
  std::array<uint8_t, document::kSlotHeaderSize> header;
  std::array<uint8_t, document::kSlotSize - document::kSlotHeaderSize> rest;
};
static_assert(sizeof(Slot) == document::kSlotSize);
static_assert(std::string_view(document::kSlotSectionName) == ".foliant.document");

// The slot, empty as built, in a loadable section of its own that `pack`
// finds by its name in the copy of the program it writes and fills in.
alignas(document::kSlotAlignment)
    [[gnu::section(".foliant.document"),
      gnu::used]] const Slot kDocumentSlot{document::kEmptySlotHeader, {}};

// An executable the largest build of this program fits in many times over.
constexpr uintmax_t kLargestProgram = uintmax_t{1} << 30;

}  // namespace

std::span<const uint8_t> ThisProgramsSlot() {
  const auto* slot = reinterpret_cast<const uint8_t*>(&kDocumentSlot);
  // `pack` changes the slot's bytes after the build: the compiler must read
  // them, not assume the empty slot it was given.
  __asm__("" : "+r"(slot));
  return {slot, document::kSlotSize};
}

std::optional<std::vector<uint8_t>> MakeBoundExecutable(std::span<const uint8_t> image_file,
                                                        std::string& error) {
  const std::optional<std::vector<uint8_t>> program =
      ReadInputFile(os::RunningExecutablePath(), kLargestProgram, "a program", error);
  if (!program) {
    error = "cannot read this program to copy it: " + error;
    return std::nullopt;
  }
  std::optional<std::vector<uint8_t>> copy = document::LoadableElf(*program, error);
  if (!copy) {
    error = "cannot copy this program: " + error;
    return std::nullopt;
  }
  const std::optional<document::ElfSection> section =
      document::FindElfSection(document::MemoryReader(*copy), document::kSlotSectionName, error);
  if (!section || section->size != document::kSlotSize ||
      !document::FillSlot(std::span(*copy).subspan(section->offset, section->size), image_file)) {
    error = "this program has no document slot to fill";
    return std::nullopt;
  }
  return copy;
}

std::optional<std::vector<uint8_t>> BindWindowsViewer(std::span<const uint8_t> viewer,
                                                      std::span<const uint8_t> image_file,
                                                      std::string& error) {
  std::optional<document::PeSection> section =
      document::FindPeSection(document::MemoryReader(viewer), document::kPeSlotSectionName, error);
  if (!section) {
    error = "the Windows viewer is not one: " + error;
    return std::nullopt;
  }
  std::vector<uint8_t> copy(viewer.begin(), viewer.end());
  if (section->memory_size != document::kSlotSize || section->raw_size < document::kSlotSize ||
      section->file_offset > copy.size() ||
      copy.size() - section->file_offset < document::kSlotSize ||
      !document::FillSlot(std::span(copy).subspan(section->file_offset, document::kSlotSize),
                          image_file)) {
    error = "the Windows viewer has no document slot to fill";
    return std::nullopt;
  }
  return copy;
}

}  // namespace foliant::cli
