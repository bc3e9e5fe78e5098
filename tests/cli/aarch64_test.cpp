// The aarch64 viewer and tool, under qemu: the tool's shots equal this
// machine's on a table of documents and keys; a document packed for aarch64
// shows its first screen in a real terminal (tmux) and writes its plain text
// into a pipe as the x86-64 one does.
#include <gtest/gtest.h>

#include "support/case_names.h"
#include "support/viewer_in_tmux.h"

namespace foliant::testing {
namespace {

const std::string kEmulator = FOLIANT_AARCH64_EMULATOR;
const std::string kTool = FOLIANT_AARCH64_TOOL;

std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += line + " " + std::to_string(i) + "\n";
  }
  return text;
}

struct ShotCase {
  const char* name;
  std::string text;
  const char* keys;
};
using foliant::testing::PrintTo;

class AArch64Shot : public ::testing::TestWithParam<ShotCase> {};

// char is unsigned on aarch64 and signed here: bytes beyond ASCII, colours,
// labels, the prompts and the slide show must come out the same.
TEST_P(AArch64Shot, EqualsThisMachines) {
  TemporaryFolder folder;
  std::vector<uint8_t> text(GetParam().text.begin(), GetParam().text.end());
  WriteFileBytes(folder.File("doc.txt"), text);
  int status = -1;
  RunProgram({FOLIANT_BINARY, "pack", folder.File("doc.txt"), "--cp437", "--quiet", "--image", "-o",
              folder.File("doc.img")},
             &status);
  ASSERT_EQ(status, 0);
  const std::vector<std::string> shot = {"shot",   folder.File("doc.img"), "--format", "json",
                                         "--keys", GetParam().keys};
  std::vector<std::string> here = {FOLIANT_BINARY};
  std::vector<std::string> there = {kEmulator, kTool};
  here.insert(here.end(), shot.begin(), shot.end());
  there.insert(there.end(), shot.begin(), shot.end());
  int here_status = -1;
  int there_status = -1;
  const std::string expected = RunProgram(here, &here_status);
  EXPECT_EQ(RunProgram(there, &there_status), expected);
  EXPECT_EQ(there_status, here_status);
  EXPECT_NE(expected.find("\"chars\""), std::string::npos);
}

const ShotCase kShotCases[] = {
    {"Paging", Lines(80, "A line of text"), "PgDn PgDn Down Up End Home"},
    {"HighBytes", "\x80\x9B\xB0\xC9\xCD\xBB\xDB\xE1\xFE\xFF and more\r\n~~ tilde\n", "Right Left"},
    {"Colours", "~4EYellow on red ~1F back\n~70 grey ~/C{~2Fgreen}\n", ""},
    {"Labels", "~/S{F1 first F2 second}\n~#1 first\n" + Lines(40, "filler") + "~#2 second\n",
     "F2 F1 F2"},
    {"Find", Lines(60, "needle in a line"), "F str:line Enter C C"},
    {"LineNumber", Lines(60, "numbered"), "N str:42 Enter"},
    {"SlideShow", Lines(60, "slide") + "~/A", "wait:40"},
    {"WideLines", Lines(30, std::string(150, 'w')), "Right Right Right End"},
};

INSTANTIATE_TEST_SUITE_P(Documents, AArch64Shot, ::testing::ValuesIn(kShotCases), CaseName());

// A document packed for aarch64, run under qemu on a real terminal.
TEST(AArch64InTmux, ShowsItsFirstScreenAndPages) {
  if (!TmuxSession::Available()) {
    GTEST_SKIP() << "tmux is not installed";
  }
  TmuxViewerConfig config;
  config.launch = TmuxLaunch::kBound;
  config.target = "linux-aarch64";
  config.runner = ShellQuote(kEmulator);
  config.text = Lines(60, "A line of a document for an ARM machine,");
  config.pack.title = "For aarch64";
  ViewerInTmux viewer(config);
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25))
      << ReadFileText(viewer.folder().File("stderr"));
  viewer.Press("PgDn", "PgDn");
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  viewer.Press("Escape", "Esc");
  EXPECT_EQ(viewer.WaitForExit(), 0);
}

// Into a pipe, the aarch64 document writes what the x86-64 one writes, and
// the aarch64 tool packs a document for its own machine by default.
TEST(AArch64, WritesItsPlainTextWhenPiped) {
  TemporaryFolder folder;
  const std::string text = "~1EA title line~1F\nSecond line with ~~ a tilde\n\x82t\xE9\n";
  WriteFileBytes(folder.File("doc.txt"), std::vector<uint8_t>(text.begin(), text.end()));
  const std::string in = "cd " + ShellQuote(folder.path()) + " && ";
  const std::string foliant = ShellQuote(FOLIANT_BINARY);
  int status = -1;
  RunProgram({"sh", "-c",
              in + foliant + " pack doc.txt --cp437 -o here && " + foliant +
                  " pack doc.txt --cp437 -o there --target linux-aarch64 && " +
                  ShellQuote(kEmulator) + " " + ShellQuote(kTool) + " pack doc.txt --cp437 -o own"},
             &status);
  ASSERT_EQ(status, 0);
  const std::string expected = RunProgram({"sh", "-c", in + "./here | cat"}, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(expected.find("Second line with ~ a tilde"), std::string::npos) << expected;
  for (const char* file : {"there", "own"}) {
    EXPECT_EQ(
        RunProgram({"sh", "-c", in + ShellQuote(kEmulator) + " ./" + file + " | cat"}, &status),
        expected)
        << file;
    EXPECT_EQ(status, 0) << file;
    EXPECT_EQ(RunProgram({"sh", "-c",
                          "head -c 20 " + ShellQuote(folder.File(file)) +
                              " | od -An -tu1 -j18 -N2 | tr -s ' '"},
                         &status),
              " 183 0\n")
        << file;
  }
}

}  // namespace
}  // namespace foliant::testing
