/*
 * Sends each handle to the printer ports when they own it and to the system's files otherwise,
 * gathering reasons for failure in one string.
 */
#include "os/host_files.h"

namespace foliant::os {

HostFiles::HostFiles(const std::vector<KeptFile>& kept, std::unique_ptr<PrinterPorts> printers)
    : files_(kept), printers_(std::move(printers)) {}

int HostFiles::OpenPrinter(int port) {
  if (!printers_) {
    error_ = "there is no printer here";
    return -1;
  }
  // error() returns a reference, so the reason is read after Open has run, whichever argument is
  // evaluated first.
  return Noted(printers_->Open(port), printers_->error());
}

long HostFiles::WriteFile(int handle, std::span<const uint8_t> bytes) {
  if (printers_ && printers_->Owns(handle)) {
    return printers_->Write(handle, bytes);
  }
  return Noted(files_.Write(handle, bytes), files_.error());
}

bool HostFiles::CloseFile(int handle) {
  const bool printer = printers_ && printers_->Owns(handle);
  const bool closed = printer ? printers_->Close(handle) : files_.Close(handle);
  if (!closed) {
    error_ = printer ? printers_->error() : files_.error();
  }
  return closed;
}

}  // namespace foliant::os
