/*
 * Runs a program as a child process in a temporary folder made for each test and hands back its
 * exit status with the bytes of both output streams. SetUp makes the folder, Run passes the
 * streams through dot files inside it, and TearDown deletes it with whatever is left there.
 * CodePoints and StrayControls need no fixture: they examine text a test already holds.
 */
#include "support/cli_fixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>

namespace foliant::testing {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Counts UTF-8 code points; -1 when the bytes are not well-formed UTF-8.
int CodePoints(std::string_view text) {
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The high bits of the first byte give the sequence length. For E2 82 AC, 0xE2 >> 4 is 14, so
    // three bytes count as one code point.
    const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 0;
    if (length == 0 || i + length > text.size()) {
      return -1;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return -1;
      }
    }
    i += length;
  }
  return count;
}

// Every control byte that could reach a terminal, other than the line feeds
// and the colour sequences that the output is made of.
std::string StrayControls(std::string_view output) {
  static const std::regex kColour("\x1b\\[[0-9;]*m");
  const std::string rest = std::regex_replace(std::string(output), kColour, "");
  std::string stray;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto byte = static_cast<unsigned char>(rest[i]);
    // U+0080 to U+009F are control characters too, and UTF-8 writes them as C2 followed by 80 to
    // 9F. Positions count from the text left after the colour sequences are removed:
    // "\x1b[1mA\x07" reports "byte 7 at 1".
    const bool c1 = byte == 0xC2 && i + 1 < rest.size() &&
                    static_cast<unsigned char>(rest[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(rest[i + 1]) <= 0x9F;
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F || c1) {
      stray += "byte " + std::to_string(byte) + " at " + std::to_string(i) + "; ";
    }
  }
  return stray;
}

void CliTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "foliant-cli-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
}

void CliTest::TearDown() {
  fs::remove_all(dir_);
}

Outcome CliTest::Run(const std::vector<std::string>& arguments,
                     std::string_view input,
                     const std::string& program,
                     const std::function<void()>& before_exec) const {
  WriteAll(Path(".stdin"), input);
  const pid_t pid = fork();
  if (pid == 0) {
    // The folder must be entered first, because the stream files are opened by relative name. Exit
    // status 126 means this preparation failed, and 127 below that execv did. _exit keeps the
    // child from running the test process's exit handlers or flushing its copied buffers.
    if (chdir(dir_.c_str()) != 0) {
      _exit(126);
    }
    const int in = open(".stdin", O_RDONLY);
    const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(126);
    }
    if (before_exec) {
      // The streams are already redirected, so anything printed here lands in the captured files.
      // Limits set here bind the child alone.
      before_exec();
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  Outcome outcome;
  int status = 0;
  // A child killed by a signal, or a failed fork, leaves the status at -1.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  }
  outcome.out = Read(".stdout");
  outcome.err = Read(".stderr");
  // Removing these keeps Files() to what the test and the program made.
  fs::remove(Path(".stdin"));
  fs::remove(Path(".stdout"));
  fs::remove(Path(".stderr"));
  return outcome;
}

std::vector<std::string> CliTest::Files() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order, so sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

void CliTest::PackImage(const std::string& text,
                        const std::string& image,
                        const std::vector<std::string>& options) {
  Write("source.txt", text);
  // Quiet: the tests that make images this way are not about the warnings.
  std::vector<std::string> arguments{"pack", "source.txt", "--image", "--quiet", "-o", image};
  arguments.insert(arguments.end(), options.begin(), options.end());
  const Outcome packed = Run(arguments);
  // A failed ASSERT returns from this function only; the calling test goes on.
  ASSERT_EQ(packed.status, 0) << packed.err;
  ASSERT_EQ(packed.err, "");
  fs::remove(Path("source.txt"));
}

}  // namespace foliant::testing
