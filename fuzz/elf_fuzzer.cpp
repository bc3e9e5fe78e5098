// The ELF reading of view and shot on any bytes: finding the document slot's
// section and the loadable copy never read outside the file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "document/binding.h"
#include "document/elf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> file(data, size);
  std::string error;
  if (const auto section = foliant::document::FindElfSection(
          foliant::document::MemoryReader(file), foliant::document::kSlotSectionName, error)) {
    if (section->offset <= size && section->size <= size - section->offset) {
      foliant::document::ReadSlot(file.subspan(section->offset, section->size));
    }
  }
  if (const auto copy = foliant::document::LoadableElf(file, error)) {
    foliant::document::FindElfSection(foliant::document::MemoryReader(*copy),
                                      foliant::document::kSlotSectionName, error);
  }
  return 0;
}
