// The Windows viewer: a packed document for Windows is this program with the
// document in its slot. It shows that document in its console window and
// reads no argument; where standard output is not a console, it writes the
// document's text there instead, as the Linux viewer does.
#include <cstdio>
#include <string>
#include <string_view>

#include "document/binding.h"
#include "document/document_image.h"
#include "hosts/windows_console/console_host.h"
#include "os/process_environment.h"
#include "os/windows_api.h"
#include "viewer/plain_text.h"
#include "viewer/run.h"

namespace {

using namespace foliant;

constexpr int kBadImage = 2;
constexpr int kNoConsole = 1;

struct Slot {
  std::array<uint8_t, document::kSlotHeaderSize> header;
  std::array<uint8_t, document::kSlotSize - document::kSlotHeaderSize> rest;
};
static_assert(sizeof(Slot) == document::kSlotSize);
static_assert(std::string_view(document::kPeSlotSectionName) == ".foldoc");

// The slot, empty as built, in a section of its own that `pack` finds by its
// name in the copy of this program it writes, and fills in.
alignas(document::kSlotAlignment)
    [[gnu::section(".foldoc"), gnu::used]] const Slot kDocumentSlot{document::kEmptySlotHeader, {}};

std::span<const uint8_t> ThisProgramsSlot() {
  const auto* slot = reinterpret_cast<const uint8_t*>(&kDocumentSlot);
  // `pack` changes the slot's bytes after the build: the compiler must read
  // them, not assume the empty slot it was given.
  __asm__("" : "+r"(slot));
  return {slot, document::kSlotSize};
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", os::RunningExecutablePath(), what.c_str());
  return kBadImage;
}

bool WriteStandardOutput(const std::string& text) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    if (!WriteFile(output, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                   nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

int main() {
  const document::SlotContents slot = document::ReadSlot(ThisProgramsSlot());
  if (slot.state == document::SlotState::kEmpty) {
    return Fail("a Foliant viewer with no document bound to it");
  }
  if (slot.state == document::SlotState::kDamaged) {
    return Fail(slot.error);
  }
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(slot.image_file);
  if (!loaded.image) {
    return Fail("its bound document is damaged: " + loaded.error);
  }
  if (!windows_console::StandardOutputIsConsole()) {
    if (!WriteStandardOutput(viewer::PlainText(*loaded.image))) {
      return Fail("standard output cannot be written");
    }
    return 0;
  }
  windows_console::ConsoleHostOptions options;
  options.environment = os::ProcessEnvironment();
  options.kept_files = {{os::RunningExecutablePath(), "the running program"}};
  std::string error;
  std::unique_ptr<windows_console::WindowsConsoleHost> host =
      windows_console::WindowsConsoleHost::Open(options, error);
  if (!host) {
    std::fprintf(stderr, "%s: %s\n", os::RunningExecutablePath(), error.c_str());
    return kNoConsole;
  }
  platform::Machine machine(*host);
  viewer::ViewerOptions viewer_options;
  viewer_options.commands = output::CommandPolicy::kRun;
  const viewer::RunOutcome outcome = viewer::RunViewer(machine, *loaded.image, viewer_options);
  host->Close();
  return outcome.exit_code.value_or(0);
}
