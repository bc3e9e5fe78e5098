/*
 * Turns a viewer program into one that carries a document. FindViewer derives the viewer's path
 * from the folder of the running program. MakeBoundExecutable takes that path and works in memory:
 * it reads the viewer, checks its format and machine, makes a loadable copy, finds the slot in
 * that copy and fills it. The finished bytes go back to the caller, which writes them. On failure
 * both return an empty optional and leave one line in `error`.
 */
#include "cli/bound_executable.h"

#include <sys/stat.h>

#include "cli/files.h"
#include "document/binding.h"
#include "document/elf_file.h"
#include "os/process_environment.h"

namespace foliant::cli {

namespace {

// A viewer the largest build fits in many times over.
constexpr std::size_t kLargestViewer = std::size_t{64} << 20;

// The folder beside the program's own that holds the viewers.
constexpr const char* kViewerFolder = "/../lib/foliant/";

// The first target with this machine number gives the name. A number that no target has is shown
// in decimal, as in "machine type 999".
std::string MachineName(uint16_t machine) {
  for (const document::Target& target : document::kTargets) {
    if (target.machine == machine) {
      return "a " + std::string(target.name) + " program";
    }
  }
  return "machine type " + std::to_string(machine);
}

}  // namespace

std::optional<std::string> FindViewer(const document::Target& target, std::string& error) {
  const std::string folder = os::RunningExecutableFolder();
  if (folder.empty()) {
    error = "pack: cannot tell where this program is, to find the viewer for " +
            std::string(target.name);
    return std::nullopt;
  }
  std::string path = folder + kViewerFolder + std::string(target.viewer);
  struct stat info {};
  // stat follows links, so a link to a regular file passes, while a folder of that name counts as
  // missing.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    // The path without its "bin/.." for the message.
    const std::string::size_type up = folder.find_last_of('/');
    // For the folder /usr/bin the last slash is at index 4, which leaves /usr, so the message
    // shows /usr/lib/foliant/ where the path tried was /usr/bin/../lib/foliant/.
    const std::string shown = (up == std::string::npos ? std::string() : folder.substr(0, up)) +
                              "/lib/foliant/" + std::string(target.viewer);
    error = "pack: the viewer for " + std::string(target.name) + " is missing (no " + shown +
            "); this build or package does not carry it";
    return std::nullopt;
  }
  return path;
}

std::optional<std::vector<uint8_t>> MakeBoundExecutable(std::span<const uint8_t> image_file,
                                                        const document::Target& target,
                                                        const std::string& viewer_path,
                                                        std::string& error) {
  const std::string name = "the viewer " + viewer_path;
  const std::optional<std::vector<uint8_t>> viewer =
      ReadInputFile(viewer_path, kLargestViewer, "a viewer", error);
  if (!viewer) {
    error = "cannot read " + name + ": " + error;
    return std::nullopt;
  }
  if (document::ExecutableFormatOf(*viewer) != target.format) {
    error = name + " is not an executable for " + std::string(target.name);
    return std::nullopt;
  }
  const std::optional<uint16_t> machine = document::MachineOf(target.format, *viewer);
  // An empty optional differs from every number, so a viewer whose machine cannot be told is
  // refused here too, and is named as machine 0.
  if (machine != target.machine) {
    error = name + " is " + MachineName(machine.value_or(0)) + ", not a " +
            std::string(target.name) + " program";
    return std::nullopt;
  }
  std::optional<std::vector<uint8_t>> copy = document::LoadableCopy(target.format, *viewer, error);
  if (!copy) {
    error = "cannot copy " + name + ": " + error;
    return std::nullopt;
  }
  // The search runs on the copy, not on the viewer as read, because the offset it gives is used to
  // write into the copy.
  const std::optional<document::LoadedSlot> slot =
      document::FindBoundSlot(target.format, document::MemoryReader(*copy), error);
  if (!slot || slot->format != document::SlotFormat::kNoted) {
    error = name + " has no document slot to fill: " +
            (slot ? "it names none in a note (an earlier foliant program?)" : error);
    return std::nullopt;
  }
  const std::span<uint8_t> bytes = std::span(*copy).subspan(slot->offset, document::kSlotSize);
  // The order matters: FillSlot runs only once ReadSlot has found the slot empty, so a document
  // already there is not overwritten. `bytes` is a view into `copy`, so filling it changes what is
  // returned.
  if (document::ReadSlot(bytes).state != document::SlotState::kEmpty ||
      !document::FillSlot(bytes, image_file)) {
    error = name + " has a document bound to it already, or a damaged slot";
    return std::nullopt;
  }
  return copy;
}

}  // namespace foliant::cli
