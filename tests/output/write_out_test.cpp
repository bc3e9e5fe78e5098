// T: the write prompt, writing the document to a file or a printer port, and
// every way that can fail ending in the redraw.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "platform/machine.h"
#include "support/test_support.h"
#include "viewer/run.h"

namespace foliant::testing {
namespace {

namespace fs = std::filesystem;

// Escapes, a literal tilde and a label: all written as they are stored.
const std::string kDocument = "Title ~#1label ~~tilde\nsecond line\n\nlast\n";

std::vector<uint8_t> StoredText(const std::string& text) {
  const auto image = ImageFromText(text);
  const auto bytes = image->Text();
  return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/foliant-out-XXXXXX";
    path_ = mkdtemp(name);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// The page is back after T: row 1 shows the document and the prompt is gone.
void ExpectRedrawn(HeadlessRun& run) {
  EXPECT_EQ(run.Text(1, 0, 6), "Title ");
  EXPECT_EQ(run.Text(2, 0, 11), "second line");
  EXPECT_FALSE(run.outcome().ended);
}

TEST(WriteOut, ThePromptInTheWindow) {
  HeadlessRun before(kDocument, "");
  HeadlessRun run(kDocument, "T");
  EXPECT_EQ(run.Row(1), std::string(80, ' '));
  EXPECT_EQ(run.Row(2),
            "  If you want to write to a file enter the file name." + std::string(27, ' '));
  EXPECT_EQ(run.Row(3),
            "  If you want to print the file enter LPT1 or LPT2" + std::string(30, ' '));
  EXPECT_EQ(run.Row(4), std::string(80, ' '));
  EXPECT_EQ(run.Text(5, 0, 9), "  ENTER: ");
  for (int row = 1; row <= 23; ++row) {
    for (int column = 0; column < 80; ++column) {
      const bool field = row == 5 && column >= 9 && column < 9 + 64;
      EXPECT_EQ(run.Attribute(row, column), field ? 0x71 : 0x1F) << row << "," << column;
    }
  }
  EXPECT_EQ(run.machine().Cursor(), (platform::CursorPosition{5, 9}));
  EXPECT_EQ(run.Row(0), before.Row(0));
  EXPECT_EQ(run.Row(24), before.Row(24));
}

TEST(WriteOut, WritesTheTextAsStored) {
  TempDir dir;
  const std::string path = dir / "out.txt";
  HeadlessRun run(kDocument, "T str:" + path + " Enter");
  EXPECT_EQ(ReadBytes(path), StoredText(kDocument));
  ExpectRedrawn(run);
}

TEST(WriteOut, ReplacesAnExistingFile) {
  TempDir dir;
  const std::string path = dir / "old.txt";
  WriteBytes(path, std::string(5000, 'x'));
  HeadlessRun run(kDocument, "T str:" + path + " Enter");
  EXPECT_EQ(ReadBytes(path), StoredText(kDocument));
}

TEST(WriteOut, TheNextPromptShowsTheName) {
  TempDir dir;
  const std::string path = dir / "kept.txt";
  HeadlessRun run(kDocument, "T str:" + path + " Enter T");
  EXPECT_EQ(run.Text(5, 9, static_cast<int>(path.size()) + 1), path + " ");
  EXPECT_EQ(run.Attribute(5, 9), 0x70);
}

TEST(WriteOut, EscWritesNothingAndTheNextPromptOpensEmpty) {
  TempDir dir;
  const std::string path = dir / "never.txt";
  HeadlessRun run(kDocument, "T str:" + path + " Esc T");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(run.Text(5, 9, 64), std::string(64, ' '));
  EXPECT_EQ(run.Attribute(5, 9), 0x71);
}

TEST(WriteOut, SpacesThatRightAppendedArePartOfTheName) {
  TempDir dir;
  const std::string path = dir / "spaced";
  HeadlessRun run(kDocument, "T str:" + path + " Right Right Enter");
  EXPECT_EQ(ReadBytes(path + "  "), StoredText(kDocument));
  EXPECT_FALSE(fs::exists(path));
}

// Names that cannot take the document: each ends in the redraw, and the
// viewer goes on reading keys (PgDn and the search after it still act).
TEST(WriteOut, FailuresEndInTheRedraw) {
  TempDir dir;
  const std::string read_only = dir / "read-only";
  WriteBytes(read_only, "keep");
  chmod(read_only.c_str(), 0444);
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> names = {dir / "missing/folder/file", dir.path().string(), read_only,
                                    fifo};
  if (access("/dev/full", W_OK) == 0) {
    names.push_back("/dev/full");
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    HeadlessRun run(kDocument, "T str:" + name + " Enter");
    ExpectRedrawn(run);
  }
  // Root may write a read-only file; anyone else must leave it alone.
  if (geteuid() != 0) {
    EXPECT_EQ(ReadBytes(read_only), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  }
  HeadlessRun empty(kDocument, "T Enter");
  ExpectRedrawn(empty);
}

// A terminal would take the document's bytes as control sequences.
TEST(WriteOut, ATerminalIsNotWrittenTo) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  ASSERT_LT(terminal.size(), 64u);
  {
    HeadlessRun run(kDocument, "T str:" + terminal + " Enter");
    ExpectRedrawn(run);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  char byte = 0;
  EXPECT_LE(read(master, &byte, 1), 0);
  close(master);
}

// The printer names go to the host's printer ports, never to a file.
class PrinterNames : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(previous_); }

  TempDir dir_;
  fs::path previous_;
};

TEST_F(PrinterNames, GoToTheirPorts) {
  const struct {
    const char* name;
    int port;
  } cases[] = {{"LPT1", 1}, {"lpt1", 1}, {"LPT1:", 1}, {"Lpt1:", 1}, {"PRN", 1},
               {"prn:", 1}, {"LPT2", 2}, {"lpt2:", 2}, {"LPT3", 0},  {"LPT1.txt", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessRun run(kDocument, std::string("T str:") + c.name + " Enter");
    const std::vector<uint8_t> nothing;
    EXPECT_EQ(run.host().printed(1), c.port == 1 ? StoredText(kDocument) : nothing);
    EXPECT_EQ(run.host().printed(2), c.port == 2 ? StoredText(kDocument) : nothing);
    EXPECT_EQ(fs::exists(c.name), c.port == 0);
    ExpectRedrawn(run);
    fs::remove(c.name);
  }
}

// A host whose files can be made to fail or to take a few bytes at a time.
class FlakyFilesHost : public headless::HeadlessHost {
 public:
  static constexpr int kCreated = 7;
  static constexpr int kOpened = 8;

  FlakyFilesHost(std::string_view keys,
                 bool create_fails,
                 bool open_fails,
                 long chunk,
                 long fail_after)
      : headless::HeadlessHost(Script(keys), {}),
        create_fails_(create_fails),
        open_fails_(open_fails),
        chunk_(chunk),
        fail_after_(fail_after) {}

  int CreateFile(const std::string& path) override {
    calls.push_back("create " + path);
    return create_fails_ ? -1 : kCreated;
  }
  int OpenFile(const std::string& path) override {
    calls.push_back("open " + path);
    return open_fails_ ? -1 : kOpened;
  }
  long WriteFile(int handle, std::span<const uint8_t> bytes) override {
    ++writes;
    if (handle != kCreated && handle != kOpened) {
      return -1;
    }
    if (fail_after_ >= 0 && static_cast<long>(written.size()) >= fail_after_) {
      return -1;
    }
    const std::size_t count = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(chunk_));
    written.insert(written.end(), bytes.begin(), bytes.begin() + static_cast<long>(count));
    return static_cast<long>(count);
  }
  void CloseFile(int handle) override { calls.push_back("close " + std::to_string(handle)); }

  std::vector<std::string> calls;
  std::vector<uint8_t> written;
  int writes = 0;

 private:
  static headless::KeyScript Script(std::string_view keys) {
    headless::KeyScript script;
    std::string error;
    EXPECT_TRUE(headless::ParseKeyScript(keys, script, error)) << error;
    return script;
  }

  bool create_fails_;
  bool open_fails_;
  long chunk_;
  long fail_after_;
};

struct FlakyRun {
  std::vector<std::string> calls;
  std::vector<uint8_t> written;
  int writes = 0;
  std::string row1;
};

FlakyRun RunFlaky(bool create_fails, bool open_fails, long chunk, long fail_after) {
  const auto image = ImageFromText(kDocument);
  FlakyFilesHost host("T str:name Enter", create_fails, open_fails, chunk, fail_after);
  platform::Machine machine(host);
  viewer::RunViewer(machine, *image);
  std::string row1;
  for (int column = 0; column < 6; ++column) {
    row1.push_back(static_cast<char>(machine.At(1, column).character));
  }
  return {host.calls, host.written, host.writes, row1};
}

TEST(WriteOut, CreatesThenOpensAsTheSecondTry) {
  const FlakyRun created = RunFlaky(false, false, 1 << 20, -1);
  EXPECT_EQ(created.calls, (std::vector<std::string>{"create name", "close 7"}));
  EXPECT_EQ(created.written, StoredText(kDocument));

  const FlakyRun opened = RunFlaky(true, false, 1 << 20, -1);
  EXPECT_EQ(opened.calls, (std::vector<std::string>{"create name", "open name", "close 8"}));
  EXPECT_EQ(opened.written, StoredText(kDocument));

  const FlakyRun neither = RunFlaky(true, true, 1 << 20, -1);
  EXPECT_EQ(neither.calls, (std::vector<std::string>{"create name", "open name"}));
  EXPECT_EQ(neither.writes, 0);
  EXPECT_EQ(neither.row1, "Title ");
}

TEST(WriteOut, AShortWriteIsContinuedAndAnErrorStopsIt) {
  const std::vector<uint8_t> text = StoredText(kDocument);
  const FlakyRun short_writes = RunFlaky(false, false, 10, -1);
  EXPECT_EQ(short_writes.written, text);
  EXPECT_EQ(short_writes.writes, static_cast<int>((text.size() + 9) / 10));

  const FlakyRun failing = RunFlaky(false, false, 10, 20);
  EXPECT_EQ(failing.written, std::vector<uint8_t>(text.begin(), text.begin() + 20));
  EXPECT_EQ(failing.writes, 3);
  EXPECT_EQ(failing.calls.back(), "close 7");
  EXPECT_EQ(failing.row1, "Title ");
}

}  // namespace
}  // namespace foliant::testing
