// Print jobs on the Windows print spooler, for the DOS printer ports.
//
// Each job goes to a printer by name: FOLIANT_LPT1 or FOLIANT_LPT2 names the
// printer of each port, and a port without one prints on the default
// printer. The document goes to the spooler with WritePrinter as text (the
// TEXT data type, which the print processor sets in the printer's own font),
// its code page 437 glyphs in the system's ANSI code page, with CR, LF, tab
// and form feed kept as controls.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "os/printer_ports.h"

namespace foliant::os {

// Handles of print jobs are at or above this value, apart from files'.
inline constexpr int kWindowsPrintJobHandleBase = 1 << 20;

// The text a job receives for the document's bytes, in the ANSI code page.
std::string PrinterText(std::span<const uint8_t> bytes);

class WindowsPrinter final : public PrinterPorts {
 public:
  // `environment` as NAME=value strings, for the FOLIANT_LPT variables.
  explicit WindowsPrinter(const std::vector<std::string>& environment);
  ~WindowsPrinter() override;
  WindowsPrinter(const WindowsPrinter&) = delete;
  WindowsPrinter& operator=(const WindowsPrinter&) = delete;

  // Starts a job for printer port 1 or 2; a handle, or -1 when none can
  // start (there is no printer: "there is no default printer").
  int Open(int port) override;
  bool Owns(int handle) const override { return handle >= kWindowsPrintJobHandleBase; }
  // Writes to the job; the count taken, or -1.
  long Write(int handle, std::span<const uint8_t> bytes) override;
  // Ends the job; false when a write failed or the spooler did not take it.
  bool Close(int handle) override;
  const std::string& error() const override { return error_; }

 private:
  struct Job {
    void* printer = nullptr;
    bool failed = false;
  };

  int Fail(const std::string& reason);
  std::string PrinterOf(int port) const;

  std::string ports_[2];
  std::map<int, Job> jobs_;
  int next_handle_ = kWindowsPrintJobHandleBase;
  std::string error_;
};

}  // namespace foliant::os
