// Running the real foliant program in a test: a folder of its own, files in
// it, and the status, standard output and standard error of each run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace foliant::testing {

struct Outcome {
  int status = -1;  // the exit status, or -1 when the program did not exit
  std::string out;
  std::string err;
};

std::string ReadAll(const std::filesystem::path& path);
void WriteAll(const std::filesystem::path& path, std::string_view bytes);

// Counts UTF-8 code points; -1 when the bytes are not well-formed UTF-8.
int CodePoints(std::string_view text);

// Every control byte that could reach a terminal, other than the line feeds
// and the colour sequences that the output is made of.
std::string StrayControls(std::string_view output);

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
  void Write(const std::string& name, std::string_view bytes) const { WriteAll(Path(name), bytes); }
  std::string Read(const std::string& name) const { return ReadAll(Path(name)); }

  // Runs a program in the test's folder with the given standard input;
  // standard output and error are caught in files. `before_exec` runs in the
  // child just before the program starts (to set a limit, say).
  Outcome Run(const std::vector<std::string>& arguments,
              std::string_view input = "",
              const std::string& program = FOLIANT_BINARY,
              const std::function<void()>& before_exec = {}) const;

  // Files in the test's folder other than the run's own.
  std::vector<std::string> Files() const;

  // Packs a text into an image file in the folder, without the warnings.
  void PackImage(const std::string& text,
                 const std::string& image,
                 const std::vector<std::string>& options = {});

  std::filesystem::path dir_;
};

}  // namespace foliant::testing
