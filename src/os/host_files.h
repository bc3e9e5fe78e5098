// The files and printer ports a host offers the DOS file services: the
// system's files (os/system_files.h), printer ports through the print
// spooler or whatever else stands for them, and the reason for the last
// failure of either. It plays the machine's Files role whole.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "os/kept_file.h"
#include "os/printer_ports.h"
#include "os/system_files.h"
#include "platform/host.h"

namespace foliant::os {

class HostFiles final : public platform::Files {
 public:
  // Without printer ports, no printer port opens.
  HostFiles(const std::vector<KeptFile>& kept, std::unique_ptr<PrinterPorts> printers);

  int CreateFile(const std::string& path) override {
    return Noted(files_.Create(path), files_.error());
  }
  int OpenFile(const std::string& path) override {
    return Noted(files_.Open(path), files_.error());
  }
  int OpenPrinter(int port) override;
  long WriteFile(int handle, std::span<const uint8_t> bytes) override;
  bool CloseFile(int handle) override;
  std::string FileError() const override { return error_; }

 private:
  // Passes a result on, noting the reason when it is a failure (below 0).
  template <typename Result>
  Result Noted(Result result, const std::string& reason) {
    if (result < 0) {
      error_ = reason;
    }
    return result;
  }

  SystemFiles files_;
  std::unique_ptr<PrinterPorts> printers_;
  std::string error_;
};

}  // namespace foliant::os
