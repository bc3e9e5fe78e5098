// A packed document as its reader gets it: one file that shows its document
// wherever it is copied, stripped or made execute-only, that never turns
// into the plain program, and that `view` and `shot` open like an image.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "document/binding.h"
#include "document/elf_file.h"
#include "support/tmux_session.h"

namespace foliant::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kText = "First line\nSecond line\n";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class BoundExecutableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    // Others may pass through the folder, as an execute-only run needs.
    chmod(folder_.path().c_str(), 0711);
    Write("doc.txt", kText);
    ASSERT_EQ(Shell(Foliant() + " pack doc.txt -o doc --title Manual").status, 0);
    ASSERT_EQ(Shell(Foliant() + " pack doc.txt --image -o doc.img --title Manual").status, 0);
  }

  static std::string Foliant() { return ShellQuote(FOLIANT_BINARY); }

  // Runs shell words in the folder, standard input from /dev/null.
  Outcome Shell(const std::string& script) {
    Outcome outcome;
    outcome.out = RunProgram(
        {"sh", "-c", "cd " + ShellQuote(folder_.path()) + " && { " + script + "; } 2> stderr"},
        &outcome.status);
    outcome.err = ReadFileText(folder_.File("stderr"));
    return outcome;
  }

  void Write(const std::string& name, const std::string& text) {
    WriteFileBytes(folder_.File(name), std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::vector<uint8_t> Read(const std::string& name) {
    const std::string text = ReadFileText(folder_.File(name));
    return {text.begin(), text.end()};
  }

  // Where the document slot of a packed file lies.
  document::ElfSection SlotOf(const std::vector<uint8_t>& file) {
    std::string error;
    const std::optional<document::ElfSection> section =
        document::FindElfSection(document::MemoryReader(file), document::kSlotSectionName, error);
    EXPECT_TRUE(section) << error;
    return section.value_or(document::ElfSection{});
  }

  TemporaryFolder folder_;
};

::testing::AssertionResult ShowsTheDocument(const Outcome& outcome) {
  if (outcome.status != 0 || !outcome.err.empty() ||
      outcome.out.find("First line") == std::string::npos ||
      outcome.out.find("Second line") == std::string::npos) {
    return ::testing::AssertionFailure() << "status " << outcome.status << ", out '" << outcome.out
                                         << "', err '" << outcome.err << "'";
  }
  return ::testing::AssertionSuccess();
}

// The reader's copy runs from any folder, in an empty environment, whatever
// was done to the file on its way, and ignores its arguments.
TEST_F(BoundExecutableTest, ShowsItsDocumentHoweverItWasCopied) {
  struct Case {
    const char* what;
    const char* copy;
  };
  // Root reads any file; the execute-only copy runs as nobody, who cannot.
  const std::string as_reader =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  for (const Case& way : {
           Case{"copied", "cp doc away/doc"},
           Case{"stripped", "strip -o away/doc doc"},
           Case{"stripped of everything", "strip --strip-all -R .comment -o away/doc doc"},
           Case{"through a pipe", "cat doc | cat > away/doc && chmod 755 away/doc"},
           Case{"execute-only", "cp doc away/doc && chmod 711 away/doc"},
       }) {
    ASSERT_EQ(Shell("rm -rf away && mkdir -m 711 away && " + std::string(way.copy)).status, 0)
        << way.what;
    EXPECT_TRUE(ShowsTheDocument(Shell("cd away && env -i TERM=xterm " + as_reader + "./doc")))
        << way.what;
    EXPECT_TRUE(ShowsTheDocument(
        Shell("cd / && " + as_reader + ShellQuote(folder_.File("away/doc")) + " --help view x")))
        << way.what;
  }
}

#ifdef FOLIANT_STATIC_BUILD
// No loader, no shared library: nothing outside the file is needed to start it.
TEST_F(BoundExecutableTest, IsOneStaticExecutable) {
  const std::vector<uint8_t> file = Read("doc");
  std::string error;
  for (const char* section : {".interp", ".dynamic"}) {
    EXPECT_FALSE(document::FindElfSection(document::MemoryReader(file), section, error)) << section;
  }
}
#endif

// The packed file is the viewer as the loader needs it, whatever build
// packed it: no larger than the stripped program, whatever the document.
TEST_F(BoundExecutableTest, IsTheSizeOfTheStrippedViewer) {
  ASSERT_EQ(Shell("strip -o stripped " + Foliant()).status, 0);
  const auto stripped = fs::file_size(folder_.File("stripped"));
  const auto packed = fs::file_size(folder_.File("doc"));
  EXPECT_LE(packed, stripped + 300);
  std::string big;
  while (big.size() < 52 * 1024) {  // an image of about 58 KB
    big += "A line of a document that fills most of the sixty-four kilobytes.\n";
  }
  Write("big.txt", big);
  ASSERT_EQ(Shell(Foliant() + " pack big.txt -o big").status, 0);
  EXPECT_EQ(fs::file_size(folder_.File("big")), packed);
}

// A bound executable whose document is damaged says so in one line and
// exits 2: it never shows another document (the built-in guide).
TEST_F(BoundExecutableTest, DamagedDocumentIsRefusedInOneLine) {
  const std::vector<uint8_t> packed = Read("doc");
  const document::ElfSection slot = SlotOf(packed);
  ASSERT_EQ(slot.size, document::kSlotSize);
  struct Case {
    const char* what;
    std::size_t at;  // in the slot
    uint8_t value;
  };
  // The image file starts after the slot header; its line table after the
  // 64-byte header, the fixed fields and the text.
  const std::size_t table = document::kSlotHeaderSize + 64 + 0x1768 - 0x100 + 23;
  for (const Case& fault : {Case{"marker", 0, 'X'}, Case{"size", 16, 7},
                            Case{"executable header", document::kSlotHeaderSize, 'X'},
                            Case{"line table", table + 2, 0x70}}) {
    std::vector<uint8_t> damaged = packed;
    damaged[slot.offset + fault.at] = fault.value;
    WriteFileBytes(folder_.File("damaged"), damaged);
    const Outcome outcome = Shell("chmod 755 damaged && ./damaged");
    EXPECT_EQ(outcome.status, 2) << fault.what;
    EXPECT_EQ(outcome.out, "") << fault.what;
    EXPECT_EQ(outcome.err.rfind("foliant: ./damaged: ", 0), 0u)
        << fault.what << ": " << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
}

// view and shot take a bound executable wherever they take an image.
TEST_F(BoundExecutableTest, ViewAndShotOpenItLikeItsImage) {
  const Outcome from_image = Shell(Foliant() + " shot doc.img --format json --keys Down");
  const Outcome from_bound = Shell(Foliant() + " shot doc --format json --keys Down");
  ASSERT_EQ(from_image.status, 0) << from_image.err;
  EXPECT_EQ(from_bound.status, 0) << from_bound.err;
  EXPECT_EQ(from_bound.out, from_image.out);
  EXPECT_NE(from_bound.out.find("Manual"), std::string::npos);
  EXPECT_TRUE(ShowsTheDocument(Shell(Foliant() + " view doc")));
  EXPECT_TRUE(ShowsTheDocument(Shell("strip doc && chmod 644 doc && " + Foliant() + " view doc")));
}

TEST_F(BoundExecutableTest, ViewRefusesExecutablesWithoutADocument) {
  struct Case {
    std::string file;
    const char* says;
  };
  for (const Case& other :
       {Case{FOLIANT_BINARY, "no document bound"}, Case{"/bin/sh", "without a bound document"}}) {
    const Outcome outcome = Shell(Foliant() + " view " + ShellQuote(other.file));
    EXPECT_EQ(outcome.status, 2) << other.file;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(other.says), std::string::npos) << outcome.err;
  }
}

}  // namespace
}  // namespace foliant::testing
