// The one file writer under the command line's outputs and the viewer's
// write-out: what only it can be asked to do, beyond what both callers' tests
// show (the owner kept, a link that moves between the look and the write, a
// replacement never committed).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "os/file_writing.h"

namespace foliant::testing {
namespace {

namespace fs = std::filesystem;

class FileWritingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "foliant-writing-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Writes `text` over `name` through a replacement; false with the fault on failure.
  bool Replace(const std::string& name,
               const std::string& text,
               os::ReplacementMode mode,
               os::WriteError& error) const {
    const os::OutputTarget target = os::LookUpOutput(Path(name));
    std::optional<os::ReplacementFile> file =
        os::ReplacementFile::Start(Path(name), target, mode, error);
    int error_number = 0;
    return file &&
           os::WriteAll(file->descriptor(),
                        {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                        error_number) &&
           file->Commit(error);
  }

  fs::path folder_;
};

// Root replacing another user's file gives it back to that user when the
// caller keeps owners, with its set-id bit; otherwise the file is root's.
TEST_F(FileWritingTest, TheOwnerIsKeptWhenAsked) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to own files of another user";
  }
  for (const bool keep_owner : {true, false}) {
    SCOPED_TRACE(keep_owner);
    Write("theirs", "old");
    ASSERT_EQ(chown(Path("theirs").c_str(), 65534, 65534), 0);
    os::WriteError error;
    ASSERT_TRUE(Replace("theirs", "new", {04750, keep_owner}, error)) << error.error_number;
    struct stat info {};
    ASSERT_EQ(stat(Path("theirs").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, keep_owner ? 65534u : 0u);
    EXPECT_EQ(info.st_gid, keep_owner ? 65534u : 0u);
    EXPECT_EQ(info.st_mode & 07777, 04750u);
    EXPECT_EQ(Read("theirs"), "new");
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"theirs"});
}

// A link moved to another file after the look is not followed there.
TEST_F(FileWritingTest, ALinkMovedAfterTheLookIsRefused) {
  Write("first", "first");
  Write("second", "second");
  fs::create_symlink("first", Path("link"));
  const os::OutputTarget target = os::LookUpOutput(Path("link"));
  ASSERT_EQ(target.kind, os::OutputKind::kRegular);
  fs::remove(Path("link"));
  fs::create_symlink("second", Path("link"));
  os::WriteError error;
  EXPECT_FALSE(os::ReplacementFile::Start(Path("link"), target, {0644, false}, error));
  EXPECT_EQ(error.fault, os::WriteFault::kLinkLost);
  EXPECT_EQ(Read("first"), "first");
  EXPECT_EQ(Read("second"), "second");
  EXPECT_EQ(Names(), (std::vector<std::string>{"first", "link", "second"}));
}

// A replacement that is never committed leaves the old file and nothing else.
TEST_F(FileWritingTest, AnUncommittedReplacementLeavesNothing) {
  Write("kept", "old");
  {
    os::WriteError error;
    std::optional<os::ReplacementFile> file = os::ReplacementFile::Start(
        Path("kept"), os::LookUpOutput(Path("kept")), {0644, false}, error);
    ASSERT_TRUE(file);
    int error_number = 0;
    ASSERT_TRUE(os::WriteAll(file->descriptor(), {reinterpret_cast<const uint8_t*>("new"), 3},
                             error_number));
    EXPECT_EQ(Names().size(), 2u);
  }
  EXPECT_EQ(Read("kept"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace foliant::testing
