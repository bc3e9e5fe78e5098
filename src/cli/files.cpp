/*
 * Checks where a command's output may go and writes it there. FindOutputTarget is the one place
 * that judges a name, used both by CheckOutputPath, which lets commands refuse early, and by
 * WriteOutputFile, which asks again when it writes. From there the bytes take one of three ways:
 * to standard output, directly into an existing file that is not a regular one, or through a
 * replacement file that is committed at the end. Failures come back as short phrases that callers
 * put after the output's name.
 */
#include "cli/files.h"

#include "cli/messages.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace foliant::cli {

namespace {

std::string Reason(int error_number) {
  return std::strerror(error_number);
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// a fault is added. The return after it covers a value outside the enumeration with the text for
// EIO.
std::string ReasonOf(const os::WriteError& error) {
  switch (error.fault) {
    case os::WriteFault::kSystem:
      return Reason(error.error_number);
    case os::WriteFault::kChanged:
      return "changed while it was written; try again";
    case os::WriteFault::kTerminal:
      return "is a terminal; give a file name";
    case os::WriteFault::kLinkLost:
      return "cannot find the file its link leads to";
  }
  return Reason(EIO);
}

// Where an output goes: nowhere yet (a new file, or a dangling link that the
// new file replaces), or the file the name reaches.
struct OutputTarget {
  // Keeps its default value for standard output and for an empty name, which are not looked up.
  os::OutputTarget found;
  // Empty means that the output may be written.
  std::string error;
};

OutputTarget FindOutputTarget(const std::string& path, std::span<const FileIdentity> inputs) {
  OutputTarget target;
  if (path == kStandardOutput) {
    return target;  // written as it is, never replaced
  }
  if (path.empty()) {
    target.error = "an empty output name";
    return target;
  }
  target.found = os::LookUpOutput(path);
  const os::OutputTarget& found = target.found;
  // The order counts: a failed lookup is reported first, and a name that reaches no file has no
  // identity to compare. Inputs are matched by identity and not by path, so another name for the
  // same file is caught.
  if (found.error_number != 0) {
    target.error = Reason(found.error_number);
  } else if (!found.exists()) {
    return target;
  } else if (std::find(inputs.begin(), inputs.end(), found.identity) != inputs.end()) {
    target.error = "is also an input; give another output name";
  } else if (found.kind == os::OutputKind::kFolder || found.kind == os::OutputKind::kBlockDevice ||
             found.kind == os::OutputKind::kSocket) {
    target.error = os::NotRegularReason(found.mode) + "; give another output name";
  }
  return target;
}

// A FIFO or a character device takes the bytes as they are, through an open
// for writing, which can never replace it. A FIFO that nobody reads and a
// terminal (where the bytes would act as controls) are refused.
bool WriteDirectly(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
  os::WriteError fault;
  os::Descriptor out(os::OpenDirectOutput(path, fault));
  if (out.get() < 0) {
    // Opening a FIFO for writing without waiting fails with ENXIO when it has no reader. The
    // system's own text for that number speaks of a missing device, hence the separate wording.
    error = fault.fault == os::WriteFault::kSystem && fault.error_number == ENXIO
                ? "is a FIFO that nothing reads"
                : ReasonOf(fault);
    return false;
  }
  int error_number = 0;
  if (!os::WriteAll(out.get(), bytes, error_number)) {
    error = Reason(error_number);
    return false;
  }
  // Closed by hand because some write errors are first reported by close. errno is read at once,
  // before another call can change it.
  if (!out.Close()) {
    error = Reason(errno);
    return false;
  }
  return true;
}

}  // namespace

std::string OutputName(const std::string& path) {
  return path == kStandardOutput ? std::string("standard output") : path;
}

std::string CheckOutputPath(const std::string& path, std::span<const FileIdentity> inputs) {
  return FindOutputTarget(path, inputs).error;
}

bool WriteOutputFile(const std::string& path,
                     std::span<const uint8_t> bytes,
                     FileMode mode,
                     std::span<const FileIdentity> inputs,
                     std::string& error) {
  if (path == kStandardOutput) {
    return WriteStandardOutput(bytes, error);
  }
  // Looked up again even if CheckOutputPath passed earlier, since the file may have changed in the
  // meantime.
  const OutputTarget target = FindOutputTarget(path, inputs);
  if (!target.error.empty()) {
    error = target.error;
    return false;
  }
  const os::OutputTarget& found = target.found;
  if (found.exists() && found.kind != os::OutputKind::kRegular) {
    return WriteDirectly(path, bytes, error);
  }
  // The mask drops the file type and keeps the permission, set-ID and sticky bits: a regular
  // file's mode 0100644 becomes 0644. An executable gets 0755 even where it replaces a file with
  // another mode.
  const uint32_t permissions = mode == FileMode::kExecutable ? 0755
                               : found.exists()              ? found.mode & 07777
                                                             : os::NewFileMode();
  os::WriteError fault;
  std::optional<os::ReplacementFile> file =
      os::ReplacementFile::Start(path, found, {permissions, false}, fault);
  if (!file) {
    error = ReasonOf(fault);
    return false;
  }
  int error_number = 0;
  if (!os::WriteAll(file->descriptor(), bytes, error_number)) {
    error = Reason(error_number);
    return false;
  }
  // The last step, after all bytes are written: a return before it leaves the replacement
  // uncommitted. Commit can fail as well, so success is not reported earlier.
  if (!file->Commit(fault)) {
    error = ReasonOf(fault);
    return false;
  }
  return true;
}

}  // namespace foliant::cli
