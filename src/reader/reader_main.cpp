// The viewer that a packed document is: it shows the document bound to it,
// or writes its plain text where standard output is not a terminal, and
// reads no argument. It carries nothing else of the foliant program.
#include <string>

#include "document/binding.h"
#include "document/document_image.h"
#include "os/process_environment.h"
#include "output/run_command.h"
#include "reader/own_slot.h"
#include "show/messages.h"
#include "show/show_on_terminal.h"

namespace foliant::reader {
namespace {

int Run(int argc, char** argv) {
  os::OpenClosedStandardStreams();
  const std::string name = argc > 0 && argv[0] != nullptr ? argv[0] : "document";
  std::string error;
  const std::optional<std::span<const uint8_t>> slot = reader::OwnSlot(error);
  if (!slot) {
    return show::Fail(name + ": " + error);
  }
  // The slot is checked whole (its CRC-32) before anything is shown; a
  // viewer whose slot is empty or damaged shows nothing at all.
  const document::SlotContents contents = document::ReadSlot(*slot);
  switch (contents.state) {
    case document::SlotState::kEmpty:
      return show::Fail(name + ": no document is bound to this viewer (foliant pack binds one)");
    case document::SlotState::kDamaged:
      return show::Fail(name + ": " + contents.error);
    case document::SlotState::kBound:
      break;
  }
  const document::LoadResult loaded = document::DocumentImage::FromFileBytes(contents.image_file);
  if (!loaded.image) {
    return show::Fail(name + ": its bound document is damaged: " + loaded.error);
  }
  return show::ShowOnTerminal(*loaded.image, output::CommandPolicy::kRun);
}

}  // namespace
}  // namespace foliant::reader

int main(int argc, char** argv) {
  return foliant::reader::Run(argc, argv);
}
