// The systems a document can be packed for: for each, the viewer that `pack`
// copies, the machine type its executables carry, and the executable format
// in which every command finds a bound document as that system's loader does.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/binding.h"
#include "document/elf_file.h"
#include "document/pe_file.h"

namespace foliant::document {

enum class ExecutableFormat : uint8_t {
  kElf,  // Linux (document/elf_file.h)
  kPe,   // Windows (document/pe_file.h)
};

struct Target {
  std::string_view name;  // as pack --target takes it: "linux-x86_64"
  ExecutableFormat format;
  uint16_t machine;              // the machine type in the executable's header
  std::string_view viewer;       // the viewer's file name where the build and the package put it
  std::string_view description;  // for foliant --help
};

inline constexpr Target kTargets[] = {
    {"linux-x86_64", ExecutableFormat::kElf, kElfMachineX86_64, "viewer-linux-x86_64",
     "Linux on x86-64 PCs"},
    {"linux-aarch64", ExecutableFormat::kElf, kElfMachineAArch64, "viewer-linux-aarch64",
     "Linux on 64-bit ARM"},
    {"windows-x86_64", ExecutableFormat::kPe, kPeMachineX86_64, "viewer-windows-x86_64.exe",
     "Windows on x86-64 PCs, in a console window"},
};

// The target of that name, or none.
const Target* FindTarget(std::string_view name);

// The target of the machine this program was built for: the default of pack.
const Target& NativeTarget();

// "linux-x86_64, linux-aarch64": every target's name, for messages.
std::string TargetNames();

// How many of a file's first bytes tell its format: a PE file's header lies
// where its DOS header points, in the first page.
inline constexpr std::size_t kExecutableStartSize = 4096;

// Which executable format a file's first bytes (up to kExecutableStartSize
// of them) start, or none when they start no executable (a document image,
// or anything else).
std::optional<ExecutableFormat> ExecutableFormatOf(std::span<const uint8_t> start);

// The machine type in the header of an executable of that format, from its
// first bytes (as ExecutableFormatOf takes them); none when they are too few.
std::optional<uint16_t> MachineOf(ExecutableFormat format, std::span<const uint8_t> start);

// A copy of a viewer of that format with only what its loader needs (an ELF
// file without debug information and symbol tables; a PE file as built,
// which the Windows build links without them). None, with the reason.
std::optional<std::vector<uint8_t>> LoadableCopy(ExecutableFormat format,
                                                 std::span<const uint8_t> viewer,
                                                 std::string& error);

// Finds the document slot of an executable of that format as its loader maps
// the file; none, with the reason (no slot, damaged headers, a slot that is
// not mapped where the headers say).
std::optional<LoadedSlot> FindBoundSlot(ExecutableFormat format,
                                        const ReadAt& read,
                                        std::string& error);

}  // namespace foliant::document
