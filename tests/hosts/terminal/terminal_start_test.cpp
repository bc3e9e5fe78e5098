// The terminal host's start on any terminal: a TERM that nothing describes,
// or none, gives the plain ANSI terminal and a notice after the exit; a
// damaged terminfo entry is told in one line of Foliant's own; and a TERM of
// any bytes reaches the terminal only as printable text.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/damaged_terminfo.h"
#include "support/test_support.h"
#include "support/viewer_in_tmux.h"

namespace foliant::testing {
namespace {

using terminal::ColourDepth;

TmuxViewerConfig Document(const std::string& term) {
  TmuxViewerConfig config;
  config.text = "~1Ewhite on blue~1F and yellow\n" + NumberedLines(60);
  config.pack.title = "Start Test";
  config.term = term;
  return config;
}

class TerminalStart : public TmuxTest {};

// Shows the screen as the headless machine does, pages once, and quits;
// what the program said on standard error.
std::string ShowPageAndQuit(TmuxViewerConfig config, ColourDepth depth) {
  ViewerInTmux viewer(config);
  EXPECT_TRUE(viewer.Start());
  EXPECT_TRUE(viewer.ShowsHeadlessScreen(depth, 0, 25));
  viewer.Press("PgDn", "PgDn");
  EXPECT_TRUE(viewer.ShowsHeadlessScreen(depth, 0, 25));
  viewer.Press("Escape", "Esc");
  EXPECT_EQ(viewer.WaitForExit(), 0);
  return ReadFileText(viewer.folder().File("stderr"));
}

TEST_F(TerminalStart, AnUnknownOrUnsetTermIsThePlainAnsiTerminal) {
  EXPECT_EQ(ShowPageAndQuit(Document("foliant-unknown"), ColourDepth::kAnsi8),
            "foliant: the terminal type 'foliant-unknown' is not in the terminfo database; using "
            "the built-in ansi description\n");
  EXPECT_EQ(ShowPageAndQuit(Document(""), ColourDepth::kAnsi8),
            "foliant: TERM is not set; using the built-in ansi description\n");
}

TEST_F(TerminalStart, ADamagedEntryIsToldInOneLineOfFoliantsOwn) {
  TmuxViewerConfig config = Document("tmux-256color");
  const TemporaryFolder database;
  ASSERT_TRUE(WriteDamagedTerminfoEntry(database.path(), "tmux-256color", "tmux-256color"));
  config.environment = "TERMINFO=" + ShellQuote(database.path());
  EXPECT_EQ(ShowPageAndQuit(config, ColourDepth::k256),
            "foliant: the terminfo entry for 'tmux-256color' is damaged; using the built-in "
            "description of it\n");
}

// Control bytes in TERM are written as \xHH, as in file names; no byte of
// them reaches the terminal (here: a title change and a CSI).
TEST_F(TerminalStart, ATermOfControlBytesIsPrintedAsText) {
  const std::string told = ShowPageAndQuit(
      Document(std::string("evil\x1b]2;owned\x07\xc2\x9b") + "1m"), ColourDepth::kAnsi8);
  EXPECT_EQ(told,
            "foliant: the terminal type 'evil\\x1B]2;owned\\x07\\xC2\\x9B1m' is not in the "
            "terminfo database; using the built-in ansi description\n");
  EXPECT_TRUE(std::none_of(told.begin(), told.end() - 1, [](char byte) {
    return static_cast<unsigned char>(byte) < 0x20 || static_cast<unsigned char>(byte) >= 0x7F;
  }));
}

}  // namespace
}  // namespace foliant::testing
