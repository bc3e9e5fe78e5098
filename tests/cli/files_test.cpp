// What the command line does with the files it is given: inputs are regular
// files read with a bound, and an output never loses the file it replaces,
// never follows a planted link and never replaces a FIFO or a device.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <future>

#include "support/case_names.h"
#include "support/cli_fixture.h"

namespace foliant::testing {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

namespace fs = std::filesystem;

// The first bytes of an image file.
constexpr std::string_view kImageSignature = "MZ";

class FilesTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    Write("text.txt", "Line one\nLine two\n");
    Write("notice.txt", "A notice\n");
    PackImage("An image\n", "doc.img");
  }

  // An error is one line naming the file, status 2, and nothing written.
  void ExpectOneLineError(const Outcome& outcome, const std::string& named) {
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("foliant: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(named), std::string::npos) << outcome.err;
  }

  bool IsImage(const std::string& name) const { return Read(name).rfind(kImageSignature, 0) == 0; }
};

struct SameFileCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* kept;  // the input that must stay as it was
};

class OutputIsInputTest : public FilesTest, public ::testing::WithParamInterface<SameFileCase> {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fs::create_hard_link(Path("text.txt"), Path("hard.txt"));
    fs::create_symlink("text.txt", Path("soft.txt"));
    fs::create_directory(Path("sub"));
    fs::create_symlink("../soft.txt", Path("sub/twice.txt"));
  }
};

// The same file by any name is refused before anything is written: the
// author's text is never replaced by the program or the image made from it.
TEST_P(OutputIsInputTest, IsRefusedAndTheInputKept) {
  const SameFileCase& c = GetParam();
  const std::string before = Read(c.kept);
  const std::vector<std::string> files = Files();
  const Outcome outcome = Run(c.arguments);
  ExpectOneLineError(outcome, "input");
  EXPECT_EQ(Read(c.kept), before);
  EXPECT_EQ(Files(), files);
  EXPECT_TRUE(fs::is_symlink(Path("soft.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Names,
    OutputIsInputTest,
    ::testing::Values(
        SameFileCase{"SameName", {"pack", "text.txt", "-o", "text.txt"}, "text.txt"},
        SameFileCase{"ImageSameName",
                     {"pack", "text.txt", "--image", "-o", "text.txt"},
                     "text.txt"},
        SameFileCase{"OtherSpelling", {"pack", "text.txt", "-o", "./sub/../text.txt"}, "text.txt"},
        SameFileCase{"HardLink", {"pack", "text.txt", "-o", "hard.txt"}, "text.txt"},
        SameFileCase{"Symlink", {"pack", "text.txt", "-o", "soft.txt"}, "text.txt"},
        SameFileCase{"SymlinkToSymlink", {"pack", "text.txt", "-o", "sub/twice.txt"}, "text.txt"},
        SameFileCase{"InputIsSymlink", {"pack", "soft.txt", "-o", "hard.txt"}, "text.txt"},
        SameFileCase{"Notice",
                     {"pack", "text.txt", "--notice", "notice.txt", "-o", "notice.txt"},
                     "notice.txt"},
        SameFileCase{"ShotOverItsImage", {"shot", "doc.img", "-o", "doc.img"}, "doc.img"}),
    CaseName());

TEST_F(FilesTest, StandardInputFromTheOutputIsRefused) {
  const std::string before = Read("text.txt");
  const Outcome outcome = Run({"pack", "-", "-o", "text.txt"}, "", FOLIANT_BINARY, [] {
    const int text = open("text.txt", O_RDONLY);
    if (text < 0 || dup2(text, 0) < 0) {
      _exit(126);
    }
  });
  ExpectOneLineError(outcome, "input");
  EXPECT_EQ(Read("text.txt"), before);
}

// Started with its standard descriptors closed, the program holds them on
// /dev/null, so that no file it opens takes their numbers (an output opened
// as descriptor 2 would take every message meant for standard error): a
// command that the document runs looks at them.
TEST_F(FilesTest, ClosedStandardDescriptorsAreHeldOnDevNull) {
  PackImage("~/X{readlink /proc/$PPID/fd/0 /proc/$PPID/fd/1 /proc/$PPID/fd/2 2>&1}\n", "look.img");
  const Outcome outcome =
      Run({"shot", "look.img", "--allow-commands", "-o", "screen.txt"}, "", FOLIANT_BINARY, [] {
        for (const int standard : {0, 1, 2}) {
          close(standard);
        }
      });
  EXPECT_EQ(outcome.status, 0);
  const std::string screen = Read("screen.txt");
  const std::string held = "/dev/null" + std::string(71, ' ') + "\n";
  EXPECT_EQ(screen.rfind(held + held + held, 0), 0u) << screen;
}

// A write that fails half-way (here the file size limit, as a full disk
// would) leaves the old output as it was and no temporary file behind.
TEST_F(FilesTest, AFailedWriteKeepsTheOldOutput) {
  Write("big.txt", std::string(40000, 'x') + "\n");
  Write("out.img", "the old output");
  const std::vector<std::string> files = Files();
  const Outcome outcome =
      Run({"pack", "big.txt", "--image", "-o", "out.img"}, "", FOLIANT_BINARY, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20000, 20000};
        setrlimit(RLIMIT_FSIZE, &limit);
      });
  ExpectOneLineError(outcome, "out.img");
  EXPECT_EQ(Read("out.img"), "the old output");
  EXPECT_EQ(Files(), files);
}

// The temporary file's name cannot be guessed: a link planted at the old
// predictable name is left alone, and so is the file it points to.
TEST_F(FilesTest, APlantedLinkIsNotFollowed) {
  Write("victim", "precious");
  for (const char* planted : {"out.img.foliant-tmp", ".foliant-tmp", "out.img.tmp"}) {
    fs::create_symlink("victim", Path(planted));
  }
  const Outcome outcome = Run({"pack", "text.txt", "--image", "-o", "out.img"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Read("victim"), "precious");
  EXPECT_TRUE(IsImage("out.img"));
  EXPECT_TRUE(fs::is_symlink(Path("out.img.foliant-tmp")));
}

// Through a symlink the file it leads to is replaced and the link stays.
TEST_F(FilesTest, ASymlinkedOutputReplacesItsTarget) {
  fs::create_directory(Path("real"));
  Write("real/out.img", "old");
  fs::create_symlink("real/out.img", Path("link.img"));
  const Outcome outcome = Run({"pack", "text.txt", "--image", "-o", "link.img"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(fs::is_symlink(Path("link.img")));
  EXPECT_TRUE(IsImage("real/out.img"));
  EXPECT_EQ(fs::directory_iterator(Path("real"))->path().filename(), "out.img");
}

// A plain file that is replaced keeps its mode; an executable gets 0755.
TEST_F(FilesTest, ModesOfReplacedFiles) {
  Write("screen.txt", "old screen");
  fs::permissions(Path("screen.txt"), fs::perms::owner_read | fs::perms::owner_write);
  Write("manual", "old program");
  fs::permissions(Path("manual"), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(Run({"shot", "doc.img", "-o", "screen.txt"}).status, 0);
  ASSERT_EQ(Run({"pack", "text.txt", "-o", "manual"}).status, 0);
  EXPECT_EQ(fs::status(Path("screen.txt")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(Path("manual")).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec);
  EXPECT_NE(Read("screen.txt"), "old screen");
}

// A FIFO named as the output, here through a link, takes the bytes directly
// and stays a FIFO; one that nothing reads is refused at once.
TEST_F(FilesTest, AFifoOutputIsWrittenNotReplaced) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", Path("link"));
  const Outcome unread = Run({"shot", "doc.img", "-o", "link"});
  ExpectOneLineError(unread, "link");
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));

  std::future<std::string> reader = std::async(std::launch::async, [&] {
    const int in = open(Path("pipe").c_str(), O_RDONLY);
    std::string got;
    char buffer[4096];
    for (ssize_t n; in >= 0 && (n = read(in, buffer, sizeof buffer)) > 0;) {
      got.append(buffer, static_cast<std::size_t>(n));
    }
    close(in);
    return got;
  });
  // The reader's open waits for a writer; the shot writes once it is there.
  Outcome outcome;
  for (int attempt = 0; attempt < 200; ++attempt) {
    outcome = Run({"shot", "doc.img", "-o", "link"});
    if (outcome.status == 0) {
      break;
    }
    usleep(10000);
  }
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // Lets a reader still waiting go (when the shot did not write to the FIFO).
  const int release = open(Path("pipe").c_str(), O_WRONLY | O_NONBLOCK);
  if (release >= 0) {
    close(release);
  }
  EXPECT_NE(reader.get().find("An image"), std::string::npos);
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));
  EXPECT_TRUE(fs::is_symlink(Path("link")));
}

// Character devices made in the test's folder (root only): the one that
// discards takes the document, the full one gives one line and exit 2, and
// both stay devices.
TEST_F(FilesTest, ADeviceOutputIsWrittenNotReplaced) {
  if (mknod(Path("null").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0 ||
      mknod(Path("full").c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make device nodes here";
  }
  fs::create_symlink("full", Path("full-link"));
  EXPECT_EQ(Run({"pack", "text.txt", "-o", "null"}).status, 0);
  for (const char* name : {"full", "full-link"}) {
    const Outcome outcome = Run({"pack", "text.txt", "-o", name});
    ExpectOneLineError(outcome, "No space left on device");
  }
  for (const char* name : {"null", "full"}) {
    EXPECT_TRUE(fs::is_character_file(Path(name))) << name;
  }
  const std::vector<std::string> expected{"doc.img",    "full", "full-link",
                                          "notice.txt", "null", "text.txt"};
  EXPECT_EQ(Files(), expected);
}

// Standard output that cannot take the bytes (a full device, opened for
// writing, which cannot replace it) is one line and exit 2.
TEST_F(FilesTest, AFullStandardOutputIsReported) {
  const Outcome outcome = Run({"shot", "doc.img"}, "", FOLIANT_BINARY, [] {
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0 || dup2(full, 1) < 0) {
      _exit(126);
    }
  });
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_NE(outcome.err.find("standard output"), std::string::npos) << outcome.err;
}

struct InputCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* named;  // a word the error line must hold
};

class InputTest : public FilesTest, public ::testing::WithParamInterface<InputCase> {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    // Sparse files: large to read, nothing on the disk.
    for (const auto& [name, size] : {std::pair{"huge.img", 3ull << 30},
                                     {"huge.txt", 3ull << 30},
                                     {"long.img", 65345ull},
                                     {"long.txt", 238180ull}}) {
      const int file = open(Path(name).c_str(), O_WRONLY | O_CREAT, 0600);
      ASSERT_GE(file, 0);
      ASSERT_EQ(pwrite(file, "MZ", 2, 0), 2);
      ASSERT_EQ(ftruncate(file, static_cast<off_t>(size)), 0);
      close(file);
    }
  }
};

// Inputs that are not regular files are refused without waiting for them,
// and inputs larger than any valid one without reading them whole.
TEST_P(InputTest, IsOneLineAndStatusTwo) {
  const InputCase& c = GetParam();
  const Outcome outcome = Run(c.arguments);
  ExpectOneLineError(outcome, c.named);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs,
    InputTest,
    ::testing::Values(
        InputCase{"ViewFifo", {"view", "fifo"}, "FIFO"},
        InputCase{"ShotFifo", {"shot", "fifo"}, "FIFO"},
        InputCase{"PackFifo", {"pack", "fifo", "-o", "out"}, "FIFO"},
        InputCase{"NoticeFifo", {"pack", "text.txt", "--notice", "fifo", "-o", "out"}, "FIFO"},
        InputCase{"ViewZero", {"view", "/dev/zero"}, "device"},
        InputCase{"ViewTerminal", {"view", "/dev/tty"}, "/dev/tty"},
        InputCase{"ViewMemory", {"view", "/proc/self/mem"}, "/proc/self/mem"},
        InputCase{"ViewFolder", {"view", "/"}, "folder"},
        InputCase{"ViewHugeFile", {"view", "huge.img"}, "larger than a document image"},
        InputCase{"ViewOneByteTooLong", {"view", "long.img"}, "65344"},
        InputCase{"ShotHugeFile", {"shot", "huge.img"}, "larger than a document image"},
        InputCase{"PackHugeText", {"pack", "huge.txt", "-o", "out"}, "larger than a text"},
        InputCase{"PackLongText", {"pack", "long.txt", "-o", "out"}, "238179"}),
    CaseName());

}  // namespace
}  // namespace foliant::testing
