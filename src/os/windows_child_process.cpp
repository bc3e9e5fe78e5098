/*
 * Runs a program with the given console handles as its standard streams, waits for it to end and
 * reports only whether it started. RunChildOnConsole builds the command line first, then holds
 * inheritable copies of the caller's handles, which close themselves on every return path. The
 * caller's own handles stay open.
 */
#include "os/windows_child_process.h"

#include "os/windows_api.h"
#include "os/windows_text.h"

namespace foliant::os {

namespace {

// A copy of a handle that the child inherits, closed when it goes.
class InheritedHandle {
 public:
  // A null or invalid handle is not copied, so get() returns null for that stream.
  explicit InheritedHandle(void* handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &handle_, 0, TRUE,
                      DUPLICATE_SAME_ACCESS);
    }
  }
  ~InheritedHandle() {
    if (handle_ != nullptr) {
      CloseHandle(handle_);
    }
  }
  InheritedHandle(const InheritedHandle&) = delete;
  InheritedHandle& operator=(const InheritedHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace

std::wstring CommandLineOf(const std::string& program, const std::vector<std::string>& arguments) {
  // The explicit length 2 keeps the NUL in the search set, since a plain literal would stop before
  // it. A quote would end the quoted path early.
  if (program.empty() || program.find_first_of(std::string("\"\0", 2)) != std::string::npos) {
    return {};
  }
  std::string line = "\"" + program + "\"";
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) {
      return {};
    }
    line += " " + argument;
  }
  return WideFromUtf8(line);
}

platform::ExecOutcome RunChildOnConsole(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        ConsoleStreams streams) {
  std::wstring line = CommandLineOf(program, arguments);
  if (line.empty()) {
    return platform::ExecOutcome::kNotStarted;
  }
  const std::wstring application = WideFromUtf8(program);
  const InheritedHandle input(streams.input);
  const InheritedHandle output(streams.output);
  const InheritedHandle error(streams.output);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = output.get();
  startup.hStdError = error.get();
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the mutable buffer of line. Passing
  // TRUE lets the child inherit the copied handles.
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return platform::ExecOutcome::kNotStarted;
  }
  CloseHandle(process.hThread);
  // There is no time limit, and the exit code is not read.
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  return platform::ExecOutcome::kRan;
}

}  // namespace foliant::os
