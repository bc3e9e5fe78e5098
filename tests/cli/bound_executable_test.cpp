// A packed document as its reader gets it: one file that shows its document
// wherever it is copied, stripped or made execute-only, that never turns
// into the plain program, and that `view` and `shot` open like an image.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "document/binding.h"
#include "document/elf_file.h"
#include "document/pe_file.h"
#include "document/targets.h"
#include "support/little_endian.h"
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

  // Where the document slot of a packed file lies, as its loader maps it.
  static std::size_t SlotOf(const std::vector<uint8_t>& file) {
    std::string error;
    const std::optional<document::LoadedSlot> slot =
        document::FindLoadedSlot(document::MemoryReader(file), error);
    EXPECT_TRUE(slot) << error;
    return slot ? slot->offset : 0;
  }

  TemporaryFolder folder_;
};

// The file as sstrip leaves it: no section headers, nothing after the last
// loaded byte.
std::vector<uint8_t> WithoutSectionHeaders(std::vector<uint8_t> file) {
  std::string error;
  const std::optional<document::ElfProgram> program =
      document::ReadElfProgram(document::MemoryReader(file), error);
  EXPECT_TRUE(program) << error;
  uint64_t end = 0;
  for (const document::ElfSegment& segment :
       program ? program->segments : std::vector<document::ElfSegment>{}) {
    if (segment.type == document::kElfLoadSegment) {
      end = std::max(end, segment.offset + segment.file_size);
    }
  }
  file.resize(end);
  Put(file, 40, 8, 0);
  Put(file, 60, 2, 0);
  Put(file, 62, 2, 0);
  return file;
}

// The file as an earlier foliant wrote its documents (a copy of the whole
// program): no note names its slot, and the slot's header has zeros where
// the CRC-32 now is.
std::vector<uint8_t> AsOlderDocument(std::vector<uint8_t> file, std::size_t slot) {
  std::string error;
  const std::optional<document::ElfProgram> program =
      document::ReadElfProgram(document::MemoryReader(file), error);
  EXPECT_TRUE(program) << error;
  const std::size_t headers = Get(file, 32, 8);
  for (std::size_t i = 0; program && i < program->segments.size(); ++i) {
    if (program->segments[i].type == document::kElfNoteSegment) {
      Put(file, headers + i * document::kElfProgramHeaderSize, 4, 0);  // PT_NULL
    }
  }
  Put(file, slot + 24, 4, 0);
  return file;
}

// The attack of a spoofed file: a second slot (here of the harmless text)
// appended, and the section header of the slot's section pointed at it.
std::vector<uint8_t> WithSpoofedSlot(std::vector<uint8_t> file,
                                     std::span<const uint8_t> harmless_slot) {
  std::string error;
  const std::optional<document::ElfSection> section =
      document::FindElfSection(document::MemoryReader(file), document::kSlotSectionName, error);
  EXPECT_TRUE(section) << error;
  const std::size_t appended = (file.size() + 4095) / 4096 * 4096;
  file.resize(appended, 0);
  file.insert(file.end(), harmless_slot.begin(), harmless_slot.end());
  // The section header that names that offset, among e_shnum headers at e_shoff.
  std::size_t header = Get(file, 40, 8);
  const std::size_t headers_end = header + Get(file, 60, 2) * 64;
  while (section && header < headers_end && Get(file, header + 24, 8) != section->offset) {
    header += 64;
  }
  EXPECT_LT(header, headers_end);
  if (header < headers_end) {
    Put(file, header + 24, 8, appended);
  }
  const std::optional<document::ElfSection> moved =
      document::FindElfSection(document::MemoryReader(file), document::kSlotSectionName, error);
  EXPECT_TRUE(moved && moved->offset == appended);  // the headers now lead to the harmless text
  return file;
}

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
  WriteFileBytes(folder_.File("doc.sstrip"), WithoutSectionHeaders(Read("doc")));
  ASSERT_EQ(Shell("chmod 755 doc.sstrip").status, 0);
  for (const Case& way : {
           Case{"copied", "cp doc away/doc"},
           Case{"stripped", "strip -o away/doc doc"},
           Case{"stripped of everything", "strip --strip-all -R .comment -o away/doc doc"},
           Case{"through a pipe", "cat doc | cat > away/doc && chmod 755 away/doc"},
           Case{"execute-only", "cp doc away/doc && chmod 711 away/doc"},
           Case{"without section headers", "cp doc.sstrip away/doc"},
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
  std::string error;
  const std::optional<document::ElfProgram> program =
      document::ReadElfProgram(document::MemoryReader(Read("doc")), error);
  ASSERT_TRUE(program) << error;
  for (const document::ElfSegment& segment : program->segments) {
    EXPECT_NE(segment.type, document::kElfInterpreterSegment);
    EXPECT_NE(segment.type, document::kElfDynamicSegment);
  }
}
#endif

// Whoever hands a packed file out hands out its notices with it: they are in
// the file as plain text, the same that foliant --licenses prints.
TEST_F(BoundExecutableTest, CarriesTheNoticesOfWhatItLinks) {
  const std::string notices = ReadFileText(std::string(FOLIANT_SOURCE_DIR) + "/NOTICES");
  ASSERT_NE(notices, "");
  const std::string windows_notices =
      ReadFileText(std::string(FOLIANT_SOURCE_DIR) + "/NOTICES-WINDOWS");
  // The tool prints them first (the Windows viewer's after the others), and
  // then the notices of what it alone links.
  const std::string tool_notices =
      ReadFileText(std::string(FOLIANT_SOURCE_DIR) + "/src/markdown/NOTICES");
  ASSERT_NE(tool_notices, "");
  const Outcome licenses = Shell(Foliant() + " --licenses");
  EXPECT_EQ(licenses.status, 0);
  EXPECT_EQ(licenses.out, notices + "\n" + windows_notices + tool_notices);
  const std::string packed = ReadFileText(folder_.File("doc"));
  EXPECT_NE(packed.find(notices), std::string::npos);
  EXPECT_EQ(packed.find("cmark-gfm"), std::string::npos);
  for (const char* part :
       {"== Foliant ==", "== musl", "== ncurses", "GCC RUNTIME LIBRARY EXCEPTION"}) {
    EXPECT_NE(notices.find(part), std::string::npos) << part;
  }
  // strings(1) finds it too: printable text, no line longer than a terminal's.
  const Outcome strings = Shell("strings -n 20 doc | grep -c 'Permission is hereby granted'");
  EXPECT_EQ(strings.out, "3\n");
}

// The packed file is the viewer as the loader needs it, whatever build
// packed it: no larger than the stripped viewer, whatever the document.
TEST_F(BoundExecutableTest, IsTheSizeOfTheStrippedViewer) {
  ASSERT_EQ(Shell("strip -o stripped " + ShellQuote(FOLIANT_VIEWER)).status, 0);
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
// exits 2, and so does every command that reads it: nothing shows another
// document, or the same one changed. A slot header rewritten to the empty
// one says that the file has no document.
TEST_F(BoundExecutableTest, DamagedDocumentIsRefusedInOneLine) {
  const std::vector<uint8_t> packed = Read("doc");
  const std::size_t slot = SlotOf(packed);
  ASSERT_NE(slot, 0u);
  const std::size_t image = slot + document::kSlotHeaderSize;
  // The text after the 64-byte header and the fixed fields, the line table after it.
  const std::size_t text = image + 64 + 0x1768 - 0x100;
  const std::size_t table = text + 23;
  struct Case {
    const char* what;
    std::size_t at;
    uint8_t value;
  };
  const Case faults[] = {
      {"marker", slot, 'X'},
      {"size", slot + 16, 7},
      {"executable header", image, 'X'},
      {"title", image + 64 + 0x1095 - 0x100 + 40, 'Z'},
      {"text", text + 3, 'S'},
      {"line table", table + 2, 0x70},
      {"after the image", table + 200, 1},
  };
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const Case& fault : faults) {
    std::vector<uint8_t> damaged = packed;
    damaged[fault.at] = fault.value;
    files.emplace_back(fault.what, damaged);
  }
  std::vector<uint8_t> emptied = packed;
  std::copy(document::kEmptySlotHeader.begin(), document::kEmptySlotHeader.end(),
            emptied.begin() + static_cast<std::ptrdiff_t>(slot));
  files.emplace_back("header rewritten to the empty one", emptied);
  for (const auto& [what, bytes] : files) {
    WriteFileBytes(folder_.File("damaged"), bytes);
    for (const std::string& command :
         {std::string("./damaged"), Foliant() + " view damaged", Foliant() + " unpack damaged -o -",
          Foliant() + " shot damaged"}) {
      const Outcome outcome = Shell("chmod 755 damaged && " + command);
      EXPECT_EQ(outcome.status, 2) << what << ", " << command;
      EXPECT_EQ(outcome.out, "") << what << ", " << command;
      EXPECT_EQ(outcome.err.rfind("foliant: ", 0), 0u) << what << ": " << outcome.err;
      EXPECT_NE(outcome.err.find("damaged"), std::string::npos) << what << ": " << outcome.err;
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
  }
  EXPECT_NE(Shell("./damaged").err.find("holds no document"), std::string::npos);
}

// An attacker's file: a second slot appended with a harmless text, and the
// section headers pointed at it. The loader maps the first; every command
// reads that one too, so unpack never shows a text the file does not run.
TEST_F(BoundExecutableTest, SpoofedSectionHeadersAreNotBelieved) {
  Write("harmless.txt", "Nothing to see here\n");
  ASSERT_EQ(Shell(Foliant() + " pack harmless.txt -o harmless").status, 0);
  const std::vector<uint8_t> harmless = Read("harmless");
  WriteFileBytes(folder_.File("spoofed"),
                 WithSpoofedSlot(Read("doc"), std::span(harmless).subspan(SlotOf(harmless),
                                                                          document::kSlotSize)));
  EXPECT_TRUE(ShowsTheDocument(Shell("chmod 755 spoofed && ./spoofed")));
  EXPECT_TRUE(ShowsTheDocument(Shell(Foliant() + " view spoofed")));
  EXPECT_TRUE(ShowsTheDocument(Shell(Foliant() + " unpack spoofed -o -")));
  const Outcome shot = Shell(Foliant() + " shot spoofed");
  EXPECT_NE(shot.out.find("First line"), std::string::npos) << shot.out << shot.err;
  EXPECT_EQ(shot.out.find("Nothing to see"), std::string::npos);
}

// A document packed by an earlier foliant, as a copy of the whole program
// with no note and no CRC-32, is read as its loader maps it too: from the
// one slot in its loaded segments, never from one that its section headers
// lead to. Its faults are one line each and say nothing of a CRC-32.
TEST_F(BoundExecutableTest, OlderDocumentsAreReadAsTheirLoaderMapsThem) {
  const std::vector<uint8_t> packed = Read("doc");
  const std::size_t slot = SlotOf(packed);
  ASSERT_NE(slot, 0u);
  const std::vector<uint8_t> older = AsOlderDocument(packed, slot);
  std::string error;
  const std::optional<document::LoadedSlot> found =
      document::FindLoadedSlot(document::MemoryReader(older), error);
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(found->format, document::SlotFormat::kOlder);
  EXPECT_EQ(found->offset, slot);

  Write("harmless.txt", "Nothing to see here\n");
  ASSERT_EQ(Shell(Foliant() + " pack harmless.txt -o harmless").status, 0);
  const std::vector<uint8_t> harmless = Read("harmless");
  const std::size_t harmless_slot = SlotOf(harmless);
  const std::vector<uint8_t> harmless_older = AsOlderDocument(harmless, harmless_slot);
  WriteFileBytes(folder_.File("older"), older);
  WriteFileBytes(folder_.File("older-spoofed"),
                 WithSpoofedSlot(
                     older, std::span(harmless_older).subspan(harmless_slot, document::kSlotSize)));
  for (const char* file : {"older", "older-spoofed"}) {
    EXPECT_TRUE(ShowsTheDocument(Shell(Foliant() + " view " + file))) << file;
    EXPECT_TRUE(ShowsTheDocument(Shell(Foliant() + " unpack " + file + " -o -"))) << file;
    const Outcome shot = Shell(Foliant() + " shot " + file + " --format txt");
    EXPECT_EQ(shot.status, 0) << file << ": " << shot.err;
    EXPECT_NE(shot.out.find("Manual"), std::string::npos) << file;
    EXPECT_NE(shot.out.find("First line"), std::string::npos) << file;
    EXPECT_EQ(shot.out.find("Nothing to see"), std::string::npos) << file;
    const Outcome html = Shell(Foliant() + " html " + file + " -o -");
    EXPECT_EQ(html.status, 0) << file << ": " << html.err;
    EXPECT_EQ(html.out, Shell(Foliant() + " html doc -o -").out) << file;
  }

  struct Case {
    const char* what;
    std::size_t at;
    uint8_t value;
    const char* says;
  };
  const std::size_t image = slot + document::kSlotHeaderSize;
  for (const Case& fault : {
           Case{"size", slot + 16, 7, "header of its document slot is damaged"},
           Case{"the crc bytes", slot + 25, 1, "header of its document slot is damaged"},
           Case{"after the image", slot + document::kSlotSize - 100, 1,
                "holds bytes after its document"},
           Case{"executable header", image, 'X', "damaged"},
           Case{"marker", slot + 2, 'X', "has no document slot"},
       }) {
    std::vector<uint8_t> damaged = older;
    damaged[fault.at] = fault.value;
    WriteFileBytes(folder_.File("damaged"), damaged);
    for (const char* command : {" view damaged", " unpack damaged -o -"}) {
      const Outcome outcome = Shell(Foliant() + command);
      EXPECT_EQ(outcome.status, 2) << fault.what << ", " << command;
      EXPECT_EQ(outcome.out, "") << fault.what;
      EXPECT_NE(outcome.err.find(fault.says), std::string::npos)
          << fault.what << ": " << outcome.err;
      EXPECT_EQ(outcome.err.find("CRC"), std::string::npos) << fault.what << ": " << outcome.err;
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
  }
  // pack copies a viewer only when its note names the slot it fills.
  ASSERT_EQ(Shell("mkdir -p copy/bin copy/lib/foliant && cp " + Foliant() + " copy/bin/").status,
            0);
  const std::string viewer_text = ReadFileText(FOLIANT_VIEWER);
  const std::vector<uint8_t> viewer(viewer_text.begin(), viewer_text.end());
  WriteFileBytes(folder_.File("copy/lib/foliant/viewer-linux-x86_64"),
                 AsOlderDocument(viewer, SlotOf(viewer)));
  const Outcome pack = Shell("copy/bin/foliant pack doc.txt -o out");
  EXPECT_EQ(pack.status, 2);
  EXPECT_NE(pack.err.find("names none in a note"), std::string::npos) << pack.err;
  EXPECT_FALSE(fs::exists(folder_.File("out")));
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
  for (const Case& other : {Case{FOLIANT_VIEWER, "with no document bound"},
                            Case{FOLIANT_BINARY, "without a bound document"},
                            Case{"/bin/sh", "without a bound document"}}) {
    const Outcome outcome = Shell(Foliant() + " view " + ShellQuote(other.file));
    EXPECT_EQ(outcome.status, 2) << other.file;
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(other.says), std::string::npos) << outcome.err;
  }
}

// pack --target: the viewer of each target that this build carries, with
// that target's machine type and the document in its slot; an unknown
// target, a missing viewer and a viewer of another machine in one line.
TEST_F(BoundExecutableTest, PackTakesTheViewerOfItsTarget) {
  for (const document::Target& target : document::kTargets) {
    const std::string viewer = fs::path(FOLIANT_VIEWER).parent_path() / target.viewer;
    if (!fs::exists(viewer)) {
      continue;  // checked by the missing-viewer case below
    }
    const std::string name = "doc-" + std::string(target.name);
    ASSERT_EQ(
        Shell(Foliant() + " pack doc.txt -o " + name + " --target " + std::string(target.name))
            .status,
        0)
        << target.name;
    std::string error;
    const std::vector<uint8_t> bytes = Read(name);
    const std::optional<document::LoadedSlot> slot =
        document::FindBoundSlot(target.format, document::MemoryReader(bytes), error);
    ASSERT_TRUE(slot) << error;
    EXPECT_EQ(slot->machine, target.machine) << target.name;
    EXPECT_EQ(document::ReadSlot(std::span(bytes).subspan(slot->offset, document::kSlotSize)).state,
              document::SlotState::kBound);
    EXPECT_TRUE(ShowsTheDocument(Shell(Foliant() + " unpack " + name + " -o -")));
  }
  struct Case {
    const char* what;
    std::string command;
    const char* says;
  };
  // A foliant program with lib/foliant beside its folder, holding what each case puts there.
  ASSERT_EQ(Shell("mkdir -p copy/bin copy/lib/foliant && cp " + Foliant() + " copy/bin/").status,
            0);
  for (const Case& fault : {
           Case{"unknown target", Foliant() + " pack doc.txt -o out --target linux-vax",
                "unknown target 'linux-vax' (linux-x86_64, linux-aarch64"},
           Case{"--target with --image",
                Foliant() + " pack doc.txt --image -o out --target linux-x86_64", "--target"},
           Case{"missing viewer", "copy/bin/foliant pack doc.txt -o out",
                "the viewer for linux-x86_64 is missing (no "},
           Case{"other machine",
                "cp " + ShellQuote(FOLIANT_VIEWER) +
                    " copy/lib/foliant/viewer-linux-x86_64 && printf '\\267' | dd of=copy/lib/"
                    "foliant/viewer-linux-x86_64 bs=1 seek=18 conv=notrunc 2>/dev/null && "
                    "copy/bin/foliant pack doc.txt -o out",
                "is a linux-aarch64 program, not a linux-x86_64 program"},
           Case{"no viewer at all",
                "cp /bin/true copy/lib/foliant/viewer-linux-x86_64 && "
                "copy/bin/foliant pack doc.txt -o out",
                "has no document slot to fill"},
       }) {
    const Outcome outcome = Shell(fault.command);
    EXPECT_EQ(outcome.status, 2) << fault.what;
    EXPECT_NE(outcome.err.find(fault.says), std::string::npos) << fault.what << ": " << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_FALSE(fs::exists(folder_.File("out"))) << fault.what;
  }
}

// A document packed for Windows: every command reads it as the Windows
// loader maps it, through the section table; a damaged one, and a viewer of
// another format or machine, are one line each.
TEST_F(BoundExecutableTest, WindowsExecutablesReadAsTheLoaderMapsThem) {
  const std::string viewer =
      fs::path(FOLIANT_VIEWER).parent_path() / document::FindTarget("windows-x86_64")->viewer;
  if (!fs::exists(viewer)) {
    GTEST_SKIP() << "this build has no Windows viewer";
  }
  ASSERT_EQ(Shell(Foliant() + " pack doc.txt --target windows-x86_64 -o doc.exe").status, 0);
  for (const char* command :
       {" unpack doc.exe -o -", " view doc.exe", " shot doc.exe --format txt"}) {
    EXPECT_TRUE(ShowsTheDocument(Shell(Foliant() + command))) << command;
  }
  const std::vector<uint8_t> packed = Read("doc.exe");
  std::string error;
  const std::optional<document::PeSection> section =
      document::FindPeSection(document::MemoryReader(packed), document::kPeSlotSectionName, error);
  ASSERT_TRUE(section) << error;
  const std::size_t pe = packed[0x3C] | (packed[0x3D] << 8);
  const std::size_t table = pe + 24 + (packed[pe + 20] | (packed[pe + 21] << 8));
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* says;
  };
  const Case cases[] = {
      {"a byte of the image", [&](std::vector<uint8_t>& b) { b[section->file_offset + 100] ^= 1; },
       "fails its check (CRC-32)"},
      {"the slot's section renamed",
       [&](std::vector<uint8_t>& b) {
         for (std::size_t at = table; at < table + 40 * 20 && at + 8 <= b.size(); at += 40) {
           if (std::string_view(reinterpret_cast<const char*>(b.data() + at), 8) ==
               std::string_view(".foldoc\0", 8)) {
             b[at + 1] = 'F';
           }
         }
       },
       "no section named .foldoc"},
      {"for i386", [&](std::vector<uint8_t>& b) { Put(b, pe + 4, 2, 0x14C); },
       "another machine than x86-64"},
  };
  for (const Case& fault : cases) {
    std::vector<uint8_t> damaged = packed;
    fault.damage(damaged);
    WriteFileBytes(folder_.File("damaged.exe"), damaged);
    const Outcome outcome = Shell(Foliant() + " view damaged.exe");
    EXPECT_EQ(outcome.status, 2) << fault.what;
    EXPECT_NE(outcome.err.find(fault.says), std::string::npos) << fault.what << ": " << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
  // pack checks the viewer it copies.
  ASSERT_EQ(Shell("mkdir -p copy/bin copy/lib/foliant && cp " + Foliant() + " copy/bin/").status,
            0);
  const std::string viewer_bytes = ReadFileText(viewer);
  std::vector<uint8_t> i386_viewer(viewer_bytes.begin(), viewer_bytes.end());
  Put(i386_viewer, pe + 4, 2, 0x14C);
  WriteFileBytes(folder_.File("copy/lib/foliant/viewer-windows-x86_64.exe"), i386_viewer);
  for (const auto& [command, says] : std::vector<std::pair<std::string, std::string>>{
           {"copy/bin/foliant pack doc.txt --target windows-x86_64 -o out",
            "is machine type 332, not a windows-x86_64 program"},
           {"cp " + ShellQuote(FOLIANT_VIEWER) +
                " copy/lib/foliant/viewer-windows-x86_64.exe && "
                "copy/bin/foliant pack doc.txt --target windows-x86_64 -o out",
            "is not an executable for windows-x86_64"},
           {"rm copy/lib/foliant/viewer-windows-x86_64.exe && "
            "copy/bin/foliant pack doc.txt --target windows-x86_64 -o out",
            "the viewer for windows-x86_64 is missing"},
       }) {
    const Outcome outcome = Shell(command);
    EXPECT_EQ(outcome.status, 2) << command;
    EXPECT_NE(outcome.err.find(says), std::string::npos) << command << ": " << outcome.err;
    EXPECT_FALSE(fs::exists(folder_.File("out")));
  }
}

}  // namespace
}  // namespace foliant::testing
