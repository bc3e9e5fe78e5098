// Fuzzes the image loader with a file's bytes, as `view` and `shot` take
// them: a document image, or an executable (ELF) whose document slot holds
// one. Every image the loader accepts must keep its accessors inside the
// segment, and the viewer then runs on it on the headless machine: the first
// page, paging, scrolling, sideways moves, labels and a search.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "document/binding.h"
#include "document/document_image.h"
#include "document/elf_file.h"
#include "fuzz_check.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "platform/machine.h"
#include "scratch_host.h"
#include "viewer/run.h"

namespace {

using namespace foliant;

constexpr const char* kKeys =
    "PgDn Down Down Right Right Up End Home PgUp Left F1 F3 F str:e Enter C wait:40 Esc";

// The image file in an executable's document slot, as the command line
// finds it: as the loader maps the file.
std::span<const uint8_t> SlotImage(std::span<const uint8_t> executable) {
  std::string error;
  const std::optional<document::LoadedSlot> slot =
      document::FindLoadedSlot(document::MemoryReader(executable), error);
  if (!slot) {
    FOLIANT_FUZZ_CHECK(!error.empty());
    return {};
  }
  FOLIANT_FUZZ_CHECK(slot->offset <= executable.size() &&
                     document::kSlotSize <= executable.size() - slot->offset);
  const document::SlotContents contents =
      document::ReadSlot(executable.subspan(slot->offset, document::kSlotSize), slot->format);
  FOLIANT_FUZZ_CHECK((contents.state == document::SlotState::kDamaged) != contents.error.empty());
  return contents.state == document::SlotState::kBound ? contents.image_file
                                                       : std::span<const uint8_t>{};
}

void View(std::span<const uint8_t> file) {
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(file);
  if (!loaded.image) {
    FOLIANT_FUZZ_CHECK(!loaded.error.empty() && loaded.error.find('\n') == std::string::npos);
    return;
  }
  const document::DocumentImage& image = *loaded.image;
  FOLIANT_FUZZ_CHECK(image.LineCount() >= 0);
  FOLIANT_FUZZ_CHECK(image.TextEnd() <= document::kSegmentSize);
  FOLIANT_FUZZ_CHECK(image.LineStart(0) == image.TextStart());
  FOLIANT_FUZZ_CHECK(image.LineStart(image.LineCount()) == image.TextEnd());
  for (int line = 0; line < image.LineCount(); ++line) {
    FOLIANT_FUZZ_CHECK(image.LineStart(line) < image.LineStart(line + 1));
  }

  headless::KeyScript script;
  std::string error;
  FOLIANT_FUZZ_CHECK(headless::ParseKeyScript(kKeys, script, error));
  // A fuzzed image's key table may make any key of the script the write key.
  fuzzing::ScratchHost host(std::move(script), {});
  platform::Machine machine(host);
  viewer::ViewerOptions options;
  options.commands = output::CommandPolicy::kRefuse;
  viewer::RunViewer(machine, image, options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> file(data, size);
  if (document::HasElfSignature(file)) {
    if (const std::span<const uint8_t> image = SlotImage(file); !image.empty()) {
      View(image);
    }
    return 0;
  }
  View(file);
  return 0;
}
