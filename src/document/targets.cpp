/*
 * Looks up packing targets in kTargets and sends each question about an executable to the code for
 * its format. A caller gets an ExecutableFormat from a Target or from ExecutableFormatOf, then
 * passes it to MachineOf, LoadableCopy or FindBoundSlot, which branch on it. The functions share
 * only the constant table.
 */
#include "document/targets.h"

namespace foliant::document {

const Target* FindTarget(std::string_view name) {
  for (const Target& target : kTargets) {
    if (target.name == name) {
      return &target;
    }
  }
  return nullptr;
}

const Target& NativeTarget() {
#if defined(__aarch64__)
  // The dereference needs this literal to match a name in kTargets letter for letter, since
  // FindTarget returns null for a name it does not hold.
  return *FindTarget("linux-aarch64");
#else
  return *FindTarget("linux-x86_64");
#endif
}

std::string TargetNames() {
  std::string names;
  for (const Target& target : kTargets) {
    names += (names.empty() ? "" : ", ") + std::string(target.name);
  }
  return names;
}

std::optional<ExecutableFormat> ExecutableFormatOf(std::span<const uint8_t> start) {
  if (HasElfSignature(start)) {
    return ExecutableFormat::kElf;
  }
  if (HasPeHeader(start)) {
    return ExecutableFormat::kPe;
  }
  return std::nullopt;
}

std::optional<uint16_t> MachineOf(ExecutableFormat format, std::span<const uint8_t> start) {
  switch (format) {
    case ExecutableFormat::kElf:
      // An ELF header keeps the machine type in bytes 18 and 19, so 20 bytes must be there. The
      // low byte comes first: 3Eh 00h gives 003Eh.
      if (start.size() < 20) {
        return std::nullopt;
      }
      return static_cast<uint16_t>(start[18] | (start[19] << 8));
    case ExecutableFormat::kPe:
      return PeMachine(start);
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> LoadableCopy(ExecutableFormat format,
                                                 std::span<const uint8_t> viewer,
                                                 std::string& error) {
  switch (format) {
    case ExecutableFormat::kElf:
      return LoadableElf(viewer, error);
    case ExecutableFormat::kPe:
      return std::vector<uint8_t>(viewer.begin(), viewer.end());
  }
  error = "an executable of an unknown format";
  return std::nullopt;
}

std::optional<LoadedSlot> FindBoundSlot(ExecutableFormat format,
                                        const ReadAt& read,
                                        std::string& error) {
  switch (format) {
    case ExecutableFormat::kElf:
      return FindLoadedSlot(read, error);
    case ExecutableFormat::kPe:
      return FindPeSlot(read, error);
  }
  error = "an executable of an unknown format";
  return std::nullopt;
}

}  // namespace foliant::document
