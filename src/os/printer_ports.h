// The printer ports as the DOS file services reach them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace foliant::os {

// Where the printer ports go: the system's print spooler (os/print_spooler.h),
// or a record that tests read.
class PrinterPorts {
 public:
  virtual ~PrinterPorts() = default;
  // Starts a job for printer port 1 or 2; a handle, or -1 when none can start.
  virtual int Open(int port) = 0;
  // Whether a handle is one of these ports' (never a file descriptor).
  virtual bool Owns(int handle) const = 0;
  // The count taken, or -1.
  virtual long Write(int handle, std::span<const uint8_t> bytes) = 0;
  // False when the job did not all reach the printer.
  virtual bool Close(int handle) = 0;
  // Why the last Open or Close failed.
  virtual const std::string& error() const = 0;
};

}  // namespace foliant::os
