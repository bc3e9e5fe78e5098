// Print jobs on the system's print spooler, for the DOS printer ports.
//
// Each job is one run of the spooler's client, `lp -s [-d DEST] [-o raw]`,
// started without a shell, with the document on its standard input. Where a
// port's jobs go is read from the environment:
//   FOLIANT_LPT1, FOLIANT_LPT2   the destination (a CUPS queue) of each port;
//                                LPT1 without one goes to the default
//                                destination, LPT2 without one has no printer
//   FOLIANT_LPT1_MODE, ..._MODE  "raw" sends the bytes exactly as stored;
//                                otherwise ("text") code page 437 goes out
//                                as UTF-8
//   FOLIANT_LP                   the client to run instead of `lp` (a stand-in
//                                for tests)
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "os/printer_ports.h"

namespace foliant::os {

// Handles of print jobs are at or above this value, apart from file descriptors.
inline constexpr int kPrintJobHandleBase = 1 << 20;

enum class PrintMode : uint8_t {
  kText,  // code page 437 as UTF-8 glyphs; CR, LF, tab and form feed kept
  kRaw,   // the bytes exactly as stored, with `lp -o raw`
};

struct PrinterPort {
  std::string destination;  // empty: the spooler's default (LPT1) or no printer (LPT2)
  PrintMode mode = PrintMode::kText;
};

struct SpoolerSettings {
  std::string client = "lp";
  std::array<PrinterPort, 2> ports;
  // The environment the client runs in, as NAME=value strings.
  std::vector<std::string> environment;

  // Reads the FOLIANT_ variables above from NAME=value strings, which also
  // become the client's environment.
  static SpoolerSettings FromEnvironment(const std::vector<std::string>& environment);
};

// The text a job in text mode receives for the document's bytes.
std::string PrintableText(std::span<const uint8_t> bytes);

// The client's arguments for a job on a port, the program name first.
std::vector<std::string> SpoolerArguments(const SpoolerSettings& settings, int port);

class PrintSpooler final : public PrinterPorts {
 public:
  // Settings from the process environment.
  PrintSpooler();
  explicit PrintSpooler(SpoolerSettings settings);
  PrintSpooler(const PrintSpooler&) = delete;
  PrintSpooler& operator=(const PrintSpooler&) = delete;
  ~PrintSpooler() override;

  // Starts a job for printer port 1 or 2; a handle, or -1 when none can start.
  int Open(int port) override;
  bool Owns(int handle) const override { return handle >= kPrintJobHandleBase; }
  // Writes to the job; the count taken, or -1.
  long Write(int handle, std::span<const uint8_t> bytes) override;
  // Ends the job and waits for the spooler's client to finish; false when a
  // write failed or the client did not take the job (it ended in failure).
  bool Close(int handle) override;
  // Why the last Open or Close failed.
  const std::string& error() const override { return error_; }

 private:
  struct Job {
    int pid = -1;
    int input = -1;  // the write end of the client's standard input
    PrintMode mode = PrintMode::kText;
    bool failed = false;  // a write failed
  };

  SpoolerSettings settings_;
  std::map<int, Job> jobs_;
  std::string error_;
  int next_handle_ = kPrintJobHandleBase;
};

}  // namespace foliant::os
