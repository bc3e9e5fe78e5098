/*
 * Routes each write and close to the print spooler or the POSIX files by the handle's value, and
 * keeps the reason of whichever side failed.
 */
#include "os/host_files.h"

namespace foliant::os {

HostFiles::HostFiles(const std::vector<KeptFile>& kept, std::unique_ptr<PrintSpooler> spooler)
    : files_(kept), spooler_(std::move(spooler)) {}

int HostFiles::OpenPrinter(int port) {
  if (!spooler_) {
    error_ = "there is no printer here";
    return -1;
  }
  // error() returns a reference, so the reason is read after Open has run, whichever argument is
  // evaluated first.
  return Noted(spooler_->Open(port), spooler_->error());
}

long HostFiles::WriteFile(int handle, std::span<const uint8_t> bytes) {
  if (spooler_ && spooler_->Owns(handle)) {
    return spooler_->Write(handle, bytes);
  }
  return Noted(files_.Write(handle, bytes), files_.error());
}

bool HostFiles::CloseFile(int handle) {
  const bool printer = spooler_ && spooler_->Owns(handle);
  const bool closed = printer ? spooler_->Close(handle) : files_.Close(handle);
  if (!closed) {
    error_ = printer ? spooler_->error() : files_.error();
  }
  return closed;
}

}  // namespace foliant::os
