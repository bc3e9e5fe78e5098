// foliant shot and the run escape: refused unless --allow-commands is given,
// and then the command's output on the virtual screen.
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/packer.h"

namespace foliant::testing {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, the same as an empty file; the wait for
// the background job relies on this.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ShotCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart; tests within one
    // process reuse the name, since TearDown removes the folder.
    folder_ = fs::temp_directory_path() / ("foliant-shot-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    // The command in the image creates this file, so its existence tells whether the command
    // really ran, whatever the screen shows.
    marker_ = folder_ / "ran";
    WriteImage("~/X{touch " + marker_.string() + "; echo from the command}\n");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Writes the same doc.img each time, so a test that calls this again replaces the image from
  // SetUp.
  void WriteImage(const std::string& text) {
    const document::PackResult packed = document::PackImage(
        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), {});
    ASSERT_EQ(packed.error, "");
    image_ = folder_ / "doc.img";
    std::ofstream(image_, std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.file.data()),
               static_cast<std::streamsize>(packed.file.size()));
  }

  // The rows of the final screen, as `shot` writes them in its text format.
  std::vector<std::string> Shot(const std::string& options) {
    // An empty environment keeps the caller's settings out of the result. The options go to the
    // shell unquoted, so one string can hold several.
    const std::string command = "env -i PATH=/usr/bin:/bin '" + std::string(FOLIANT_BINARY) +
                                "' shot '" + image_.string() + "' " + options;
    std::vector<std::string> rows;
    FILE* out = popen(command.c_str(), "r");
    char line[1024];
    while (out != nullptr && fgets(line, sizeof line, out) != nullptr) {
      std::string row(line);
      // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased
      // and stays in the list as "".
      row.erase(row.find_last_not_of(" \n") + 1);
      rows.push_back(row);
    }
    EXPECT_EQ(out != nullptr ? pclose(out) : -1, 0);
    return rows;
  }

  fs::path folder_;
  fs::path marker_;
  fs::path image_;
};

TEST_F(ShotCommands, RefusedWithoutAllowCommands) {
  const std::vector<std::string> rows = Shot("");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "Commands are off; run with --allow-commands to allow them.");
  EXPECT_EQ(rows[2], "Press any key to continue.......");
  EXPECT_FALSE(fs::exists(marker_));
}

TEST_F(ShotCommands, AllowedCommandWritesOntoTheScreen) {
  const std::vector<std::string> rows = Shot("--allow-commands");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "from the command");
  EXPECT_EQ(rows[2], "Press any key to continue.......");
  EXPECT_TRUE(fs::exists(marker_));
}

// A command that leaves a background job holding its output does not hold
// the screen: shot ends, and the job is ended with it.
TEST_F(ShotCommands, ABackgroundJobDoesNotHangTheShot) {
  const fs::path job = folder_ / "job";
  // The shell stores the id of the sleep in the job file. Its 100 seconds far outlast the wait
  // below, so it cannot pass by ending on its own.
  WriteImage("~/X{echo before; sleep 100 & echo $! > " + job.string() + "; echo after}\n");
  const std::vector<std::string> rows = Shot("--allow-commands");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "before");
  EXPECT_EQ(rows[1], "after");
  // Two lines of output put the prompt on row 3, where one line puts it on row 2.
  EXPECT_EQ(rows[3], "Press any key to continue.......");
  std::ifstream in(job);
  int pid = 0;
  ASSERT_TRUE(in >> pid);
  bool gone = false;
  // Waits at most 500 times 10 ms, about 5 seconds.
  for (int tries = 0; tries < 500 && !gone; ++tries) {
    // A killed process that its parent has not yet reaped keeps its /proc entry but has an empty
    // cmdline, so that counts as gone too.
    gone = !fs::exists("/proc/" + std::to_string(pid) + "/cmdline") ||
           ReadAll("/proc/" + std::to_string(pid) + "/cmdline").empty();
    if (!gone) {
      usleep(10000);
    }
  }
  EXPECT_TRUE(gone) << "sleep " << pid << " is still there";
}

}  // namespace
}  // namespace foliant::testing
