// The ELF reading of the commands and of the viewer on any bytes: finding
// the document slot as the loader maps the file, the bytes at a virtual
// address, and the loadable copy never read outside the file, and a slot
// that is found lies inside it. The same for the PE reading of Windows
// executables.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "document/binding.h"
#include "document/elf_file.h"
#include "document/pe_file.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  namespace document = foliant::document;
  const std::span<const uint8_t> file(data, size);
  std::string error;
  if (const auto slot = document::FindLoadedSlot(document::MemoryReader(file), error)) {
    FOLIANT_FUZZ_CHECK(slot->offset <= size && document::kSlotSize <= size - slot->offset);
    document::ReadSlot(file.subspan(slot->offset, document::kSlotSize), slot->format);
  } else {
    FOLIANT_FUZZ_CHECK(!error.empty());
  }
  if (const auto slot = document::FindPeSlot(document::MemoryReader(file), error)) {
    FOLIANT_FUZZ_CHECK(slot->offset <= size && document::kSlotSize <= size - slot->offset);
    document::ReadSlot(file.subspan(slot->offset, document::kSlotSize));
  } else {
    FOLIANT_FUZZ_CHECK(!error.empty());
  }
  if (const auto copy = document::LoadableElf(file, error)) {
    // The copy keeps what the loader maps: it finds the same slot.
    const auto before = document::FindLoadedSlot(document::MemoryReader(file), error);
    const auto after = document::FindLoadedSlot(document::MemoryReader(*copy), error);
    FOLIANT_FUZZ_CHECK(before.has_value() == after.has_value());
    FOLIANT_FUZZ_CHECK(!before ||
                       (before->offset == after->offset && before->format == after->format));
  }
  return 0;
}
