// The headless host as the fuzzers run the viewer on it: no program ever runs
// (starting one is a finding), and a file is written only under a plain name,
// into a scratch folder of the fuzzer's own that goes at its exit; the files
// of one input are removed when its run ends. Whatever a fuzzed document or
// key script names, nothing outside that folder is touched.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "hosts/headless/headless_host.h"

namespace foliant::fuzzing {

// The scratch folder, made on first use. Its name is kept in a plain array,
// which lives on while the exit handlers run.
inline const char* ScratchFolder() {
  static char folder[] = "/tmp/foliant-fuzz-XXXXXX";
  static const bool kMade = [] {
    FOLIANT_FUZZ_CHECK(mkdtemp(folder) != nullptr);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  (void)kMade;
  return folder;
}

// A name without a folder, not hidden, of letters, digits, '.', '_' and '-'.
inline bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') {
    return false;
  }
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) {
      return false;
    }
  }
  return true;
}

// The headless host's files, under plain names in the scratch folder only;
// the files it created are removed when it goes.
class ScratchFiles final : public platform::Files {
 public:
  explicit ScratchFiles(platform::Files& files) : files_(files) {}
  ScratchFiles(const ScratchFiles&) = delete;
  ScratchFiles& operator=(const ScratchFiles&) = delete;
  ~ScratchFiles() override {
    for (const std::string& path : created_) {
      unlink(path.c_str());
    }
  }

  int CreateFile(const std::string& name) override {
    if (!PlainName(name)) {
      return -1;
    }
    created_.push_back(std::string(ScratchFolder()) + "/" + name);
    return files_.CreateFile(created_.back());
  }
  int OpenFile(const std::string& name) override {
    return PlainName(name) ? files_.OpenFile(std::string(ScratchFolder()) + "/" + name) : -1;
  }
  int OpenPrinter(int port) override { return files_.OpenPrinter(port); }
  long WriteFile(int handle, std::span<const uint8_t> bytes) override {
    return files_.WriteFile(handle, bytes);
  }
  bool CloseFile(int handle) override { return files_.CloseFile(handle); }
  std::string FileError() const override { return files_.FileError(); }

 private:
  platform::Files& files_;
  std::vector<std::string> created_;
};

// Programs that are never started: starting one is a finding.
class NoPrograms final : public platform::Programs {
 public:
  explicit NoPrograms(platform::Programs& programs) : programs_(programs) {}
  std::vector<std::string> Environment() const override { return programs_.Environment(); }
  platform::ExecOutcome Execute(const std::string& /*program*/,
                                const std::vector<std::string>& /*arguments*/,
                                platform::ConsoleSink& /*console*/) override {
    FOLIANT_FUZZ_CHECK(!"a command was started under the refusing policy");
    return platform::ExecOutcome::kNotStarted;
  }

 private:
  platform::Programs& programs_;
};

class ScratchHost : public headless::HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  ScratchHost(const ScratchHost&) = delete;
  ScratchHost& operator=(const ScratchHost&) = delete;

  platform::Files& files() override { return files_; }
  platform::Programs& programs() override { return programs_; }

 private:
  ScratchFiles files_{HeadlessHost::files()};
  NoPrograms programs_{HeadlessHost::programs()};
};

}  // namespace foliant::fuzzing
