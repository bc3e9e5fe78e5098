// Print jobs on the system's print spooler, for the DOS printer ports.
#pragma once

#include <cstdint>
#include <span>

namespace foliant::platform {

// Handles of print jobs are at or above this value, apart from file descriptors.
inline constexpr int kPrintJobHandleBase = 1 << 20;

class PrintSpooler {
 public:
  PrintSpooler() = default;
  PrintSpooler(const PrintSpooler&) = delete;
  PrintSpooler& operator=(const PrintSpooler&) = delete;
  ~PrintSpooler();

  // Starts a job for printer port 1 or 2; a handle, or -1 when none can start.
  int Open(int port);
  bool Owns(int handle) const { return handle >= kPrintJobHandleBase; }
  // Writes to the job; the count taken, or -1.
  long Write(int handle, std::span<const uint8_t> bytes);
  // Ends the job and waits for the spooler's client to finish.
  void Close(int handle);
};

}  // namespace foliant::platform
