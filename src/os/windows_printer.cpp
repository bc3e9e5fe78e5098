/*
 * Sends document bytes to the Windows print spooler, one job for each open handle. Open picks the
 * printer, starts a spooler document and records it in jobs_ under a new number; Write converts
 * bytes with PrinterText and passes them to that job; Close removes the job and ends it. A failed
 * write marks its job, so Close returns false even if the spooler ends the job normally.
 */
#include "os/windows_printer.h"

#include <string_view>

#include "cp437/cp437.h"
#include "os/process_environment.h"
#include "os/windows_api.h"
#include "os/windows_text.h"

// winspool.h after windows.h, which it needs.
#include <winspool.h>

namespace foliant::os {

namespace {

// The printer that print jobs go to when none is named, or "".
std::wstring DefaultPrinter() {
  DWORD length = 0;
  // This first call has no buffer and only asks for the length, which counts the closing NUL.
  GetDefaultPrinterW(nullptr, &length);
  if (length == 0) {
    return {};
  }
  std::wstring name(length, L'\0');
  if (!GetDefaultPrinterW(name.data(), &length)) {
    return {};
  }
  // Drops the closing NUL: a three-letter name gives length 4 and is cut to 3.
  name.resize(length > 0 ? length - 1 : 0);
  return name;
}

}  // namespace

std::string PrinterText(std::span<const uint8_t> bytes) {
  const std::wstring wide = WideFromUtf8(cp437::PrintableUtf8(bytes));
  if (wide.empty()) {
    return {};
  }
  // The first conversion only measures, the second fills the string. The size passed leaves out
  // the NUL, so the result holds none.
  const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                        nullptr, nullptr);
  }
  return text;
}

WindowsPrinter::WindowsPrinter(const std::vector<std::string>& environment)
    : ports_{EnvironmentValueIn(environment, "FOLIANT_LPT1"),
             EnvironmentValueIn(environment, "FOLIANT_LPT2")} {}

WindowsPrinter::~WindowsPrinter() {
  // Jobs still open are ended, not cancelled, so text already written stays in them.
  for (auto& [handle, job] : jobs_) {
    EndDocPrinter(job.printer);
    ClosePrinter(job.printer);
  }
}

int WindowsPrinter::Fail(const std::string& reason) {
  error_ = reason;
  return -1;
}

int WindowsPrinter::Open(int port) {
  // Port 2 takes the second name; any other number takes the first.
  const std::string& named = ports_[port == 2 ? 1 : 0];
  std::wstring printer = named.empty() ? DefaultPrinter() : WideFromUtf8(named);
  if (printer.empty()) {
    return Fail("there is no default printer");
  }
  HANDLE handle = nullptr;
  if (!OpenPrinterW(printer.data(), &handle, nullptr)) {
    return Fail("printer " + Utf8FromWide(printer) + ": " + SystemErrorText(GetLastError()));
  }
  DOC_INFO_1W document{};
  wchar_t document_name[] = L"Foliant document";
  wchar_t data_type[] = L"TEXT";
  document.pDocName = document_name;
  document.pDatatype = data_type;
  if (StartDocPrinterW(handle, 1, reinterpret_cast<BYTE*>(&document)) == 0) {
    // The code is read before ClosePrinter, which could replace it.
    const DWORD code = GetLastError();
    ClosePrinter(handle);
    return Fail("printer " + Utf8FromWide(printer) + ": " + SystemErrorText(code));
  }
  const int number = next_handle_++;
  jobs_.emplace(number, Job{handle, false});
  return number;
}

long WindowsPrinter::Write(int handle, std::span<const uint8_t> bytes) {
  const auto found = jobs_.find(handle);
  if (found == jobs_.end()) {
    return -1;
  }
  std::string text = PrinterText(bytes);
  std::size_t done = 0;
  // The spooler may take only part of the text: if it takes 6 of 10 bytes, the next round offers
  // the other 4.
  while (done < text.size()) {
    DWORD written = 0;
    if (!WritePrinter(found->second.printer, text.data() + done,
                      static_cast<DWORD>(text.size() - done), &written) ||
        written == 0) {
      Fail(SystemErrorText(GetLastError()));
      found->second.failed = true;
      return -1;
    }
    done += written;
  }
  // Counts the document's bytes, not the converted text, whose length can differ.
  return static_cast<long>(bytes.size());
}

bool WindowsPrinter::Close(int handle) {
  const auto found = jobs_.find(handle);
  if (found == jobs_.end()) {
    return false;
  }
  // Copied first, because erasing the entry invalidates found.
  const Job job = found->second;
  jobs_.erase(found);
  bool ended = true;
  if (EndDocPrinter(job.printer) == 0) {
    // After a failed write, error_ keeps that earlier reason.
    if (!job.failed) {
      Fail("the print spooler did not take the job: " + SystemErrorText(GetLastError()));
    }
    ended = false;
  }
  ClosePrinter(job.printer);
  return ended && !job.failed;
}

}  // namespace foliant::os
