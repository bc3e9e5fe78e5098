// T: the write prompt, writing the document to a file or a printer port, and
// every way that can fail ending in the redraw.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "output/write_out.h"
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

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The current folder changed for a test's scope.
class CurrentFolder {
 public:
  explicit CurrentFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;
  ~CurrentFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// The status row as the viewer leaves it, trailing blanks removed.
std::string StatusRow(const HeadlessRun& run) {
  std::string row = run.Row(24);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Names that cannot take the document: each says why on the status row
// ("Cannot write NAME: REASON") and waits for a key, which any key ends (Esc
// too) with the redraw; the viewer then goes on reading keys.
TEST(WriteOut, FailuresSayWhyAndWaitForAKey) {
  TempDir dir;
  const CurrentFolder in_dir(dir.path());
  const std::string read_only = "read-only";
  WriteBytes(read_only, "keep");
  chmod(read_only.c_str(), 0444);
  const std::string fifo = "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string dangling = "dangling";
  ASSERT_EQ(symlink("nowhere", dangling.c_str()), 0);
  struct Case {
    std::string name;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"missing/folder/file", "No such file or directory"},
      {dir.path().string(), "Is a directory"},
      {".", "Is a directory"},
      {fifo, "no program is reading it"},
      {dangling, "it is a link to a file that does not exist"},
      {read_only + "/below", "Not a directory"},
  };
  // Root may write a read-only file; anyone else is refused.
  if (geteuid() != 0) {
    cases.push_back({read_only, "Permission denied"});
  }
  if (access("/dev/full", W_OK) == 0) {
    cases.push_back({"/dev/full", "No space left on device"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessRun waiting(kDocument, "T str:" + c.name + " Enter");
    EXPECT_EQ(StatusRow(waiting), "Cannot write " + c.name + ": " + c.reason);
    EXPECT_EQ(waiting.Attribute(24, 0), 0x70);
    EXPECT_EQ(waiting.Text(5, 0, 9), "  ENTER: ");  // no redraw before the key
    EXPECT_FALSE(waiting.ended());
    for (const char* key : {"Space", "Esc"}) {
      HeadlessRun run(kDocument, "T str:" + c.name + " Enter " + key);
      ExpectRedrawn(run);
      EXPECT_EQ(run.Row(24).substr(0, 7), "Esc=Qui");
    }
    HeadlessRun paged(NumberedLines(60), "T str:" + c.name + " Enter x PgDn");
    EXPECT_EQ(paged.RowCol(), "0024/001");
  }
  if (geteuid() != 0) {
    EXPECT_EQ(ReadBytes(read_only), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  }
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dangling", "fifo", "read-only"}));
}

// A FIFO whose reader goes away before the document has all gone through:
// the write fails with the reason, and the viewer goes on (SIGPIPE, whose
// default would end the process, is neither delivered nor left pending).
TEST(WriteOut, AFifoWhoseReaderLeavesSaysSo) {
  TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Open before the viewer's open, which finds it read; the reader takes one
  // byte and leaves, while the rest of a document larger than the pipe (made
  // as small as it goes) waits.
  const int reading = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reading, 0);
  const int capacity = fcntl(reading, F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  std::thread reader([reading] {
    pollfd ready{reading, POLLIN, 0};
    uint8_t byte = 0;
    if (poll(&ready, 1, 30'000) == 1 && read(reading, &byte, 1) != 1) {
      ADD_FAILURE() << "the reader read nothing";
    }
    close(reading);
  });
  const std::string text = NumberedLines(3000);
  ASSERT_GT(text.size(), std::size_t{4} * static_cast<std::size_t>(capacity));
  HeadlessRun run(text, "T str:" + fifo + " Enter");
  reader.join();
  EXPECT_EQ(StatusRow(run), "Cannot write " + fifo + ": Broken pipe");
  EXPECT_FALSE(run.ended());
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

// An empty name, like Esc, writes nothing and says nothing: no key is waited for.
TEST(WriteOut, AnEmptyNameStaysSilent) {
  HeadlessRun empty(kDocument, "T Enter");
  ExpectRedrawn(empty);
  EXPECT_EQ(empty.Row(24).substr(0, 7), "Esc=Qui");
}

// A long name is cut so that the whole reason shows.
TEST(WriteOut, TheReasonFitsTheStatusRow) {
  const std::string name = "/no/such/folder/" + std::string(48, 'n');
  HeadlessRun run(kDocument, "T str:" + name + " Enter");
  const std::string reason = ": No such file or directory";
  const std::string shown = name.substr(0, 79 - 13 - reason.size() - 3) + "...";
  EXPECT_EQ(run.Row(24), "Cannot write " + shown + reason + " ");
  EXPECT_EQ(output::WriteFailureText("a", std::string(100, 'r')),
            "Cannot write : " + std::string(64, 'r'));
  EXPECT_EQ(output::WriteFailureText("name", "why"), "Cannot write name: why");
}

// A limit on the size of the files this process writes, as a full disk
// would set one: writes beyond it fail (EFBIG, with SIGXFSZ ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_signal_ = signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, old_.rlim_max};
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_signal_);
  }

 private:
  rlimit old_{};
  sighandler_t old_signal_ = SIG_DFL;
};

// A write that fails part of the way (the disk is full) leaves an existing
// file exactly as it was and creates no new one; the reader is told why, and
// no temporary file is left behind.
TEST(WriteOut, AFullDiskLosesNothing) {
  TempDir dir;
  const std::string old_file = dir / "old.txt";
  const std::string old_text(3000, 'o');
  WriteBytes(old_file, old_text);
  const std::string new_file = dir / "new.txt";
  const std::string long_text = NumberedLines(400);  // several KB
  for (const std::string& name : {old_file, new_file}) {
    SCOPED_TRACE(name);
    std::string status;
    {
      const FileSizeLimit limit(1024);
      HeadlessRun run(long_text, "T str:" + name + " Enter");
      status = StatusRow(run);
    }
    EXPECT_EQ(status, "Cannot write " + name + ": File too large");
  }
  EXPECT_EQ(ReadBytes(old_file), std::vector<uint8_t>(old_text.begin(), old_text.end()));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"old.txt"}));
}

// A replaced file keeps its permissions; a new one gets those the mask
// leaves; nothing else is left in the folder.
TEST(WriteOut, AReplacedFileKeepsItsMode) {
  TempDir dir;
  const std::string kept = dir / "kept.txt";
  WriteBytes(kept, "old");
  ASSERT_EQ(chmod(kept.c_str(), 0640), 0);
  HeadlessRun run(kDocument, "T str:" + kept + " Enter");
  EXPECT_EQ(ReadBytes(kept), StoredText(kDocument));
  EXPECT_EQ(fs::status(kept).permissions(), static_cast<fs::perms>(0640));
  EXPECT_EQ(StatusRow(run).substr(0, 7), "Esc=Qui");

  const mode_t mask = umask(022);
  HeadlessRun fresh(kDocument, "T str:" + (dir / "fresh.txt") + " Enter");
  umask(mask);
  EXPECT_EQ(fs::status(dir / "fresh.txt").permissions(), static_cast<fs::perms>(0644));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"fresh.txt", "kept.txt"}));
}

// Through a symbolic link the link's target is replaced, in its own folder,
// and the link stays a link.
TEST(WriteOut, ThroughALinkTheTargetIsReplaced) {
  TempDir dir;
  fs::create_directory(dir / "elsewhere");
  const std::string target = dir / "elsewhere/target.txt";
  WriteBytes(target, "old");
  const std::string link = dir / "link";
  ASSERT_EQ(symlink("elsewhere/target.txt", link.c_str()), 0);
  HeadlessRun run(kDocument, "T str:" + link + " Enter");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), StoredText(kDocument));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"elsewhere", "link"}));
  EXPECT_EQ(Names(dir / "elsewhere"), (std::vector<std::string>{"target.txt"}));
}

// The document being shown is never written over: not by its name, nor
// through a link or another hard link to it.
TEST(WriteOut, TheShownDocumentIsNeverWrittenOver) {
  TempDir dir;
  const std::string image = dir / "doc.img";
  const std::string image_bytes = "the image's own bytes";
  WriteBytes(image, image_bytes);
  ASSERT_EQ(symlink("doc.img", (dir / "soft").c_str()), 0);
  ASSERT_EQ(link(image.c_str(), (dir / "hard").c_str()), 0);
  RunConfig config;
  config.host.kept_files = {{image, "the document being shown"}};
  for (const std::string& name : {image, dir / "soft", dir / "hard"}) {
    SCOPED_TRACE(name);
    HeadlessRun run(kDocument, "T str:" + name + " Enter", config);
    EXPECT_EQ(StatusRow(run), "Cannot write " + name + ": it is the document being shown");
  }
  EXPECT_EQ(ReadBytes(image), std::vector<uint8_t>(image_bytes.begin(), image_bytes.end()));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"doc.img", "hard", "soft"}));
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
    HeadlessRun waiting(kDocument, "T str:" + terminal + " Enter");
    EXPECT_EQ(StatusRow(waiting), "Cannot write " + terminal + ": it is a terminal");
    HeadlessRun run(kDocument, "T str:" + terminal + " Enter Space");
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
class FlakyFilesHost : public headless::HeadlessHost, public platform::Files {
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

  platform::Files& files() override { return *this; }

  int CreateFile(const std::string& path) override {
    calls.push_back("create " + path);
    error_ = "create failed";
    return create_fails_ ? -1 : kCreated;
  }
  int OpenFile(const std::string& path) override {
    calls.push_back("open " + path);
    error_ = "open failed";
    return open_fails_ ? -1 : kOpened;
  }
  int OpenPrinter(int port) override { return HeadlessHost::files().OpenPrinter(port); }
  long WriteFile(int handle, std::span<const uint8_t> bytes) override {
    ++writes;
    if (handle != kCreated && handle != kOpened) {
      return -1;
    }
    if (fail_after_ >= 0 && static_cast<long>(written.size()) >= fail_after_) {
      error_ = "write failed";
      return -1;
    }
    const std::size_t count = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(chunk_));
    written.insert(written.end(), bytes.begin(), bytes.begin() + static_cast<long>(count));
    return static_cast<long>(count);
  }
  bool CloseFile(int handle) override {
    calls.push_back("close " + std::to_string(handle));
    return true;
  }
  std::string FileError() const override { return error_; }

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
  std::string error_;
};

struct FlakyRun {
  std::vector<std::string> calls;
  std::vector<uint8_t> written;
  int writes = 0;
  std::string row1;
  std::string status;  // the first 40 characters of the status row
};

FlakyRun RunFlaky(bool create_fails,
                  bool open_fails,
                  long chunk,
                  long fail_after,
                  std::string_view keys = "T str:name Enter Space") {
  const auto image = ImageFromText(kDocument);
  FlakyFilesHost host(keys, create_fails, open_fails, chunk, fail_after);
  platform::Machine machine(host);
  viewer::RunViewer(machine, *image);
  const auto row_text = [&machine](int row, int length) {
    std::string text;
    for (int column = 0; column < length; ++column) {
      text.push_back(static_cast<char>(machine.At(row, column).character));
    }
    return text;
  };
  return {host.calls, host.written, host.writes, row_text(1, 6), row_text(24, 40)};
}

std::string Padded40(std::string text) {
  text.resize(40, ' ');
  return text;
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
  // The host's reason for the last failure, on the status row until a key.
  const FlakyRun waiting = RunFlaky(true, true, 1 << 20, -1, "T str:name Enter");
  EXPECT_EQ(waiting.status, Padded40("Cannot write name: open failed"));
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
  // The handle is closed all the same, and the failure is told.
  const FlakyRun told = RunFlaky(false, false, 10, 20, "T str:name Enter");
  EXPECT_EQ(told.calls.back(), "close 7");
  EXPECT_EQ(told.status, Padded40("Cannot write name: write failed"));
}

}  // namespace
}  // namespace foliant::testing
