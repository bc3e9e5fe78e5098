// foliant preview: a text shown at once as pack would make it, and with
// --watch shown again, at the same line, after each save, in a real
// terminal (tmux) while another program writes the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/cli_fixture.h"
#include "support/tmux_session.h"

namespace foliant::testing {
namespace {

namespace fs = std::filesystem;

std::string Numbered(const std::string& word, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += word + " " + std::to_string(i) + "\n";
  }
  return text;
}

class PreviewInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) {
      GTEST_SKIP() << "tmux is not installed";
    }
  }

  std::string Row(int row) {
    std::string text = session_.Screen().RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  bool RowBecomes(int row, const std::string& text) {
    return TmuxSession::WaitFor([&] { return Row(row) == text; });
  }
  // Saves as an editor does: a new file renamed over the old, or written in place.
  void Save(const std::string& text, bool in_place) {
    const std::string path = folder_.File("doc.txt");
    const std::string written = in_place ? path : folder_.File(".doc.txt.swp");
    std::FILE* file = std::fopen(written.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    std::fclose(file);
    if (!in_place) {
      fs::rename(written, path);
    }
  }

  TemporaryFolder folder_;
  TmuxSession session_{80, 25};
};

// The author saves, and the window shows the new text at the line it was
// at, whether the editor writes the file in place or renames a new one over
// it; a save the text cannot be packed from shows why until the next save.
TEST_F(PreviewInTmux, ShowsEachSaveAtTheSameLine) {
  Save(Numbered("Line", 100), true);
  const std::string status = folder_.File("status");
  ASSERT_TRUE(session_.Start("cd " + ShellQuote(folder_.path()) +
                             " && TERM=tmux-256color LC_ALL=C.UTF-8 " + ShellQuote(FOLIANT_BINARY) +
                             " preview doc.txt --watch --title Draft; echo $? > status"));
  ASSERT_TRUE(RowBecomes(1, "Line 0"));
  EXPECT_EQ(Row(0), std::string(37, ' ') + "Draft");
  session_.SendKeys({"PgDn"});
  ASSERT_TRUE(RowBecomes(1, "Line 23"));

  Save(Numbered("Renamed", 100), false);
  ASSERT_TRUE(RowBecomes(1, "Renamed 23")) << session_.Screen().Text();
  EXPECT_EQ(Row(23), "Renamed 45");
  EXPECT_EQ(Row(0), std::string(37, ' ') + "Draft");
  session_.SendKeys({"Down"});
  ASSERT_TRUE(RowBecomes(1, "Renamed 24"));

  Save(Numbered("In place", 100), true);
  ASSERT_TRUE(RowBecomes(1, "In place 24")) << session_.Screen().Text();

  // Other files of the folder (an editor's swap file) change nothing.
  Save(Numbered("In place", 100), true);
  {
    std::FILE* swap = std::fopen(folder_.File(".other").c_str(), "w");
    ASSERT_NE(swap, nullptr);
    std::fclose(swap);
  }
  session_.SendKeys({"Down"});
  ASSERT_TRUE(RowBecomes(1, "In place 25"));

  // A save that cannot be a document, then one that can again.
  Save(std::string(70000, 'x') + "\n", true);
  ASSERT_TRUE(RowBecomes(1, "The text as saved cannot be shown:")) << session_.Screen().Text();
  Save(Numbered("Mended", 100), true);
  ASSERT_TRUE(RowBecomes(1, "Mended 25")) << session_.Screen().Text();

  // A shorter text: the window comes back into range.
  Save(Numbered("Short", 10), false);
  ASSERT_TRUE(RowBecomes(1, "Short 0")) << session_.Screen().Text();

  session_.SendKeys({"Escape"});
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return ReadFileText(status) == "0\n"; }));
}

class PreviewTest : public CliTest {};

// Off a terminal, preview writes the document's text as view does; it
// reports as pack would, and refuses what pack refuses.
TEST_F(PreviewTest, WritesTheDocumentOffATerminal) {
  Write("doc.md", "# Title\n\nSome *text* with ~/Documents.\n");
  const Outcome shown = Run({"preview", "doc.md", "--markdown"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, "Title\n\u2550\u2550\u2550\u2550\u2550\n\nSome text with ~/Documents.\n");
  Write("doc.txt", "see ~/Documents\n");
  const Outcome reported = Run({"preview", "doc.txt"});
  EXPECT_EQ(reported.status, 0);
  EXPECT_NE(reported.err.find("doc.txt:1: warning: '~/Documents' looks like a path"),
            std::string::npos)
      << reported.err;
  const Outcome strict = Run({"preview", "doc.txt", "--strict"});
  EXPECT_EQ(strict.status, 2);
  EXPECT_EQ(strict.out, "");
  // Every pack option is taken, so that pack and preview swap in a command line.
  Write("plain.txt", "plain\n");
  const Outcome swapped = Run({"preview", "plain.txt", "-o", "plain", "--target", "linux-aarch64"});
  EXPECT_EQ(swapped.status, 0) << swapped.err;
  EXPECT_EQ(swapped.out, "plain\n");
  const Outcome missing = Run({"preview", "gone.txt", "--watch"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
}

}  // namespace
}  // namespace foliant::testing
