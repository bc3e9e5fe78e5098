// Files and printer ports in a web page: a written file becomes a download
// under its name, and a printer port the print dialog, each once the file
// is closed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/host.h"

namespace foliant::web {

class Browser;

class PageFiles final : public platform::Files {
 public:
  explicit PageFiles(Browser& browser) : browser_(browser) {}

  int CreateFile(const std::string& path) override;
  int OpenFile(const std::string& path) override { return CreateFile(path); }
  int OpenPrinter(int port) override;
  long WriteFile(int handle, std::span<const uint8_t> bytes) override;
  bool CloseFile(int handle) override;
  std::string FileError() const override { return error_; }

 private:
  // A file being written, until it is closed.
  struct Output {
    bool open = false;
    bool printer = false;
    std::string name;
    std::vector<uint8_t> bytes;
  };

  int OpenOutput(bool printer, const std::string& name);
  Output* OutputOf(int handle);

  Browser& browser_;
  std::array<Output, 4> outputs_;
  std::string error_;
};

}  // namespace foliant::web
