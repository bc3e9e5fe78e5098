// Every fuzzer's committed inputs, replayed in the test builds: the seeds of
// its corpus and the inputs with which it found a fault. The fuzzers' entry
// points are compiled in under names of their own; a property a fuzzer checks
// aborts the test when it does not hold, and the sanitized build adds its
// checks of memory and arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/case_names.h"

extern "C" int ImageFuzzerInput(const uint8_t* data, std::size_t size);
extern "C" int ElfFuzzerInput(const uint8_t* data, std::size_t size);
extern "C" int KeyScriptFuzzerInput(const uint8_t* data, std::size_t size);
extern "C" int KeyDecoderFuzzerInput(const uint8_t* data, std::size_t size);
extern "C" int PainterFuzzerInput(const uint8_t* data, std::size_t size);
extern "C" int ViewerFuzzerInput(const uint8_t* data, std::size_t size);
extern "C" int MarkdownFuzzerInput(const uint8_t* data, std::size_t size);

namespace foliant::testing {
namespace {

namespace fs = std::filesystem;
using foliant::testing::PrintTo;

struct Fuzzer {
  const char* name;
  int (*input)(const uint8_t*, std::size_t);
};

class FuzzInputs : public ::testing::TestWithParam<Fuzzer> {};

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  if (fs::is_directory(folder)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_P(FuzzInputs, SeedsAndFindingsRunClean) {
  const Fuzzer& fuzzer = GetParam();
  const fs::path root = fs::path(FOLIANT_SOURCE_DIR) / "fuzz";
  std::vector<fs::path> files = FilesIn(root / "corpus" / fuzzer.name);
  EXPECT_FALSE(files.empty()) << "no seeds for " << fuzzer.name;
  const std::vector<fs::path> findings = FilesIn(root / "regressions" / fuzzer.name);
  files.insert(files.end(), findings.begin(), findings.end());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    EXPECT_EQ(fuzzer.input(bytes.data(), bytes.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzzers,
                         FuzzInputs,
                         ::testing::Values(Fuzzer{"image_fuzzer", ImageFuzzerInput},
                                           Fuzzer{"elf_fuzzer", ElfFuzzerInput},
                                           Fuzzer{"key_script_fuzzer", KeyScriptFuzzerInput},
                                           Fuzzer{"key_decoder_fuzzer", KeyDecoderFuzzerInput},
                                           Fuzzer{"painter_fuzzer", PainterFuzzerInput},
                                           Fuzzer{"viewer_fuzzer", ViewerFuzzerInput},
                                           Fuzzer{"markdown_fuzzer", MarkdownFuzzerInput}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace foliant::testing
