// Files for the DOS file services, on POSIX descriptors, written so that
// nothing is lost on the way (through os/file_writing.h, as the command
// line's outputs are).
//
// A regular file (a new one, or one that exists, through any symbolic links
// to it) is written to a new temporary file in its folder, created
// exclusively under a name nobody can choose in advance, and renamed over
// it only when every byte has reached the disk; so a full disk or any other
// failure leaves the old file exactly as it was, and the new one keeps the
// old one's permissions. A file that may not be written (read-only to the
// user) is refused as an open for writing would refuse it. A device or a
// FIFO is written directly. A folder,
// a terminal (which would take the document's bytes as control sequences),
// and the files that the caller names as kept (the document being shown,
// the running program) are never written.
//
// Every failure leaves a reason in a few words, for the reader.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "os/file_writing.h"
#include "os/kept_file.h"

namespace foliant::os {

class PosixFiles {
 public:
  // The kept files are recognised by their device and inode, looked up now.
  explicit PosixFiles(const std::vector<KeptFile>& kept = {});
  ~PosixFiles();
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;

  // Starts writing a file that replaces whatever the name holds: a handle,
  // or -1 on failure.
  int Create(const std::string& path);
  // The same: an existing regular file is never overwritten in place, where
  // a write that failed part of the way would leave it half old, half new.
  int Open(const std::string& path) { return Create(path); }
  // One write, retried on EINTR; the count written, or -1.
  long Write(int handle, std::span<const uint8_t> bytes);
  // Ends the writing: a regular file takes its new contents now. False when
  // any write or the ending failed; the old file then stays as it was and
  // the temporary file is removed.
  bool Close(int handle);

  // Why the last failure happened ("No space left on device").
  const std::string& error() const { return error_; }

 private:
  struct Identity {
    FileIdentity file;
    std::string what;
  };
  // A regular file being written through a temporary one; after a failed
  // write it is never committed.
  struct Replacement {
    ReplacementFile file;
    bool failed = false;
  };

  int Fail(const std::string& reason);
  int Fail(int error_number);
  int Fail(const WriteError& error);
  int CreateReplacement(const std::string& path, const OutputTarget& target);
  int OpenDirectly(const std::string& path, bool fifo);

  std::vector<Identity> kept_;
  std::map<int, Replacement> replacements_;
  std::string error_;
};

}  // namespace foliant::os
