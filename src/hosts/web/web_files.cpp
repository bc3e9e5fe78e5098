#include "hosts/web/web_files.h"

#include "cp437/cp437.h"
#include "hosts/web/web_host.h"

namespace foliant::web {

namespace {

// The first handle of a written file, after the handles DOS keeps for itself.
constexpr int kFirstHandle = 5;
// A written file is the document's text; nothing larger is kept.
constexpr std::size_t kLargestOutput = std::size_t{1} << 20;

}  // namespace

int PageFiles::OpenOutput(bool printer, const std::string& name) {
  for (std::size_t slot = 0; slot < outputs_.size(); ++slot) {
    if (!outputs_[slot].open) {
      outputs_[slot] = Output{true, printer, name, {}};
      return kFirstHandle + static_cast<int>(slot);
    }
  }
  error_ = "Too many open files";
  return -1;
}

PageFiles::Output* PageFiles::OutputOf(int handle) {
  const int slot = handle - kFirstHandle;
  if (slot < 0 || slot >= static_cast<int>(outputs_.size()) ||
      !outputs_[static_cast<std::size_t>(slot)].open) {
    return nullptr;
  }
  return &outputs_[static_cast<std::size_t>(slot)];
}

// Any name the reader types is a download under that name; the browser makes
// it a name its folder allows. Only the empty name names nothing.
int PageFiles::CreateFile(const std::string& path) {
  if (path.empty()) {
    error_ = "No file name";
    return -1;
  }
  return OpenOutput(false, path);
}

int PageFiles::OpenPrinter(int port) {
  return OpenOutput(true, port == 2 ? "LPT2" : "LPT1");
}

long PageFiles::WriteFile(int handle, std::span<const uint8_t> bytes) {
  Output* output = OutputOf(handle);
  if (output == nullptr) {
    error_ = "Bad file handle";
    return -1;
  }
  if (output->bytes.size() + bytes.size() > kLargestOutput) {
    error_ = "File too large";
    return -1;
  }
  output->bytes.insert(output->bytes.end(), bytes.begin(), bytes.end());
  return static_cast<long>(bytes.size());
}

// The download or the print dialog is offered once the file is complete; what
// the browser does with it is the reader's to choose.
bool PageFiles::CloseFile(int handle) {
  Output* output = OutputOf(handle);
  if (output == nullptr) {
    error_ = "Bad file handle";
    return false;
  }
  if (output->printer) {
    browser_.Print(cp437::PrintableUtf8(output->bytes));
  } else {
    browser_.Download(output->name, output->bytes);
  }
  *output = Output{};
  return true;
}

}  // namespace foliant::web
