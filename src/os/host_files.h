// The files and printer ports a host offers the DOS file services: files on
// POSIX descriptors (os/posix_files.h), printer ports through the print
// spooler, and the reason for the last failure of either.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "os/posix_files.h"
#include "os/print_spooler.h"

namespace foliant::os {

class HostFiles {
 public:
  // Without a spooler, no printer port opens.
  HostFiles(const std::vector<KeptFile>& kept, std::unique_ptr<PrintSpooler> spooler);

  int CreateFile(const std::string& path) { return Noted(files_.Create(path), files_.error()); }
  int OpenFile(const std::string& path) { return Noted(files_.Open(path), files_.error()); }
  int OpenPrinter(int port);
  long WriteFile(int handle, std::span<const uint8_t> bytes);
  bool CloseFile(int handle);
  const std::string& error() const { return error_; }

 private:
  // Passes a result on, noting the reason when it is a failure (below 0).
  template <typename Result>
  Result Noted(Result result, const std::string& reason) {
    if (result < 0) {
      error_ = reason;
    }
    return result;
  }

  PosixFiles files_;
  std::unique_ptr<PrintSpooler> spooler_;
  std::string error_;
};

}  // namespace foliant::os
