// Files for the DOS file services on Windows, written so that nothing is lost
// on the way, as on POSIX (os/posix_files.h):
//
// A file on a disk (a new one, or one that exists, through any symbolic link
// or junction to it) is written to a new temporary file in its folder, created
// exclusively under a name nobody can choose in advance, and put in its place
// with ReplaceFileW (which keeps the old file's attributes and permissions) or,
// for a new name, MoveFileExW, only when every byte has reached the disk; so a
// full disk or any other failure leaves the old file exactly as it was. A
// read-only file is refused. A device (NUL, a serial port) or a named pipe is
// written directly. A folder, the console (which would take the document's
// bytes as its own output), and the files that the caller names as kept (the
// document being shown, the running program) are never written.
//
// The names come from the DOS file services: bytes of code page 437, as DOS
// gave them to the file system, so a byte from 80h on is its glyph.
//
// Every failure leaves a reason in a few words, for the reader: the system's
// own text ("Access is denied"), or one of Foliant's.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "os/kept_file.h"

namespace foliant::os {

class WindowsFiles {
 public:
  // The kept files (UTF-8 paths) are recognised by their volume and file
  // index, looked up now.
  explicit WindowsFiles(const std::vector<KeptFile>& kept = {});
  ~WindowsFiles();
  WindowsFiles(const WindowsFiles&) = delete;
  WindowsFiles& operator=(const WindowsFiles&) = delete;

  // Starts writing a file that replaces whatever the name holds: a handle,
  // or -1 on failure.
  int Create(const std::string& name);
  // The same: an existing file is never overwritten in place.
  int Open(const std::string& name) { return Create(name); }
  // One write; the count written, or -1.
  long Write(int handle, std::span<const uint8_t> bytes);
  // Ends the writing: a file takes its new contents now. False when any
  // write or the ending failed; the old file then stays as it was and the
  // temporary file is removed.
  bool Close(int handle);

  const std::string& error() const { return error_; }

 private:
  struct Identity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator==(const Identity&) const = default;
  };
  struct Kept {
    Identity identity;
    std::string what;
  };
  // An open handle: a temporary file that replaces `target` when closed, or
  // a device written directly (empty `temporary`).
  struct Writing {
    void* handle = nullptr;
    std::wstring temporary;
    std::wstring target;
    bool replaces = false;  // `target` exists and is replaced
    bool failed = false;
  };

  int Fail(const std::string& reason);
  int FailWithSystemError(uint32_t code);
  int Replace(const std::wstring& target, bool exists);
  int OpenDirectly(const std::wstring& name);
  bool Commit(Writing& writing);
  static void Abandon(Writing& writing);

  std::vector<Kept> kept_;
  std::map<int, Writing> open_;
  int next_handle_ = 3;
  std::string error_;
};

}  // namespace foliant::os
