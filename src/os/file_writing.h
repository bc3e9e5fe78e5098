// The one way files are written: a regular file is replaced through a new
// temporary file beside it, and a FIFO or a device is written directly.
//
// The temporary file is created exclusively under a name nobody can choose in
// advance (so no link planted in the folder is followed), in the folder of the
// file it replaces (beside a symbolic link's target, since a rename does not
// cross file systems), and is renamed over the old file only when every byte
// has reached the disk; a failure on the way leaves the old file as it was and
// removes the temporary one. The callers decide which names may be written and
// how a failure is worded: the command line's outputs and the viewer's
// write-out both write through these functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace foliant::os {

// A file as the system knows it, whatever name (hard link or symlink) reaches it.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

enum class OutputKind {
  kNew,           // nothing has the name yet
  kDanglingLink,  // a symbolic link to nothing
  kRegular,
  kFolder,
  kFifo,
  kCharacterDevice,
  kBlockDevice,
  kSocket,
};

// What a name reaches before it is written (through any symbolic links).
struct OutputTarget {
  // Non-zero when the name could not be looked up (other than not existing).
  int error_number = 0;
  OutputKind kind = OutputKind::kNew;
  FileIdentity identity;
  uint32_t mode = 0;  // the whole st_mode, type bits included
  uint32_t owner = 0;
  uint32_t group = 0;

  bool exists() const { return kind != OutputKind::kNew && kind != OutputKind::kDanglingLink; }
};

OutputTarget LookUpOutput(const std::string& path);

// The permissions a new file gets from the process's mask, as open() would
// give them.
uint32_t NewFileMode();

// Why a write failed. kSystem carries an errno; the others are races and
// refusals that have no errno of their own.
enum class WriteFault {
  kSystem,
  kChanged,   // the name reached a regular file or a folder when it was opened
  kTerminal,  // a terminal, which would take the bytes as control sequences
  kLinkLost,  // the link no longer leads to the file that was looked up
};

struct WriteError {
  WriteFault fault = WriteFault::kSystem;
  int error_number = 0;
};

// One write, retried on EINTR: the count written, or -1 with errno set.
long WriteSome(int descriptor, std::span<const uint8_t> bytes);
// Writes every byte; on failure the errno in `error_number`.
bool WriteAll(int descriptor, std::span<const uint8_t> bytes, int& error_number);

// Opens a FIFO or a device for writing without waiting, so that a FIFO that
// nothing reads fails at once (ENXIO) instead of holding the caller; the
// descriptor then blocks as usual. A terminal is refused. -1 on failure.
int OpenDirectOutput(const std::string& path, WriteError& error);

// How a replacement takes the place of the old file.
struct ReplacementMode {
  uint32_t permissions = 0;
  // The old file's owner and group go to the new file where the process may
  // give them (root replacing another user's file); otherwise it stays the
  // writer's own.
  bool keep_owner = false;
};

// A new file being written that replaces `path` when committed, or is
// removed when it goes out of scope uncommitted.
class ReplacementFile {
 public:
  // `target` is what LookUpOutput found for `path`: a new name, a dangling
  // link (which the new file replaces), or a regular file (through a link,
  // the file the link leads to, which must be the one looked up).
  static std::optional<ReplacementFile> Start(const std::string& path,
                                              const OutputTarget& target,
                                              ReplacementMode mode,
                                              WriteError& error);

  ReplacementFile(ReplacementFile&& other) noexcept;
  ReplacementFile& operator=(ReplacementFile&& other) noexcept;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();

  int descriptor() const { return descriptor_; }

  // Gives the new file its owner and permissions, syncs it (some file systems
  // report a full disk only then), closes it and renames it over the old one.
  // On failure the temporary file is removed and the old one stays.
  bool Commit(WriteError& error);

 private:
  ReplacementFile(int descriptor, std::string temporary, std::string target, ReplacementMode mode)
      : descriptor_(descriptor),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        mode_(mode) {}
  void Abandon();

  int descriptor_ = -1;
  std::string temporary_;
  std::string target_;
  ReplacementMode mode_;
  uint32_t owner_ = 0;
  uint32_t group_ = 0;
};

}  // namespace foliant::os
