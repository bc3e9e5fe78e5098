// The prompts on a real terminal: a search typed and edited on the status
// row, the continue key, a label jump, a line number, and the document
// written to a file; and the guide's menu of function keys.
#include <gtest/gtest.h>

#include "cli/commands.h"
#include "support/test_support.h"
#include "support/viewer_in_tmux.h"

namespace foliant::testing {
namespace {

using terminal::ColourDepth;

constexpr int kFirstNeedleLine = 12;
constexpr int kSecondNeedleLine = 47;
constexpr int kLabelLine = 70;
constexpr int kLabelOffset = 11;  // where the label's tilde stands in its line

std::string LineText(int line) {
  switch (line) {
    case kFirstNeedleLine:
      return "A Needle in the hay, line 12";
    case kSecondNeedleLine:
      return "another NEEDLE here, line 47";
    case kLabelLine:
      return "Part three ~#3begins on this line (70)";
    default:
      return "Line " + std::to_string(line) + ": some text of the document";
  }
}

TmuxViewerConfig Document() {
  TmuxViewerConfig config;
  for (int line = 0; line < 100; ++line) {
    config.text += LineText(line) + "\n";
  }
  config.pack.title = "Prompt Test";
  return config;
}

class PromptsInTmux : public TmuxTest {};

// The pane's row 1 begins with a text, once it shows it.
::testing::AssertionResult RowOneBegins(ViewerInTmux& viewer, const std::string& text) {
  std::string row;
  if (TmuxSession::WaitFor([&] {
        row = viewer.session().Screen().RowText(1);
        return row.rfind(text, 0) == 0;
      })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "row 1 shows '" << row << "', not '" << text << "'";
}

// The pane shows what the headless machine shows, the cursor included.
void ExpectHeadless(ViewerInTmux& viewer) {
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  ASSERT_TRUE(viewer.ShowsHeadlessCursor());
}

// Types text into the pane as the keys of a script would type it.
void Type(ViewerInTmux& viewer, const std::string& text) {
  viewer.session().SendKeys({"-l", text});
  viewer.Note("str:" + text);
}

// A line pasted into a prompt is its text: its line feed does not act as
// Enter, nor a tab as Tab; Enter typed afterwards does.
TEST_F(PromptsInTmux, APastedLineFeedIsNoEnter) {
  TmuxViewerConfig config = Document();
  ViewerInTmux viewer(config);
  ASSERT_TRUE(viewer.Start());
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  viewer.Press("F", "F");
  ASSERT_TRUE(viewer.ShowsText("Enter string:"));
  viewer.session().Paste("nee\tdle\n");
  viewer.Note("str:needle");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  ASSERT_TRUE(viewer.ShowsText("Enter string:  needle"));
  viewer.Press("Enter", "Enter");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  ASSERT_TRUE(RowOneBegins(viewer, LineText(kFirstNeedleLine)));

  // A line number pasted with its line feed waits for Enter too.
  viewer.Press("N", "N");
  ASSERT_TRUE(viewer.ShowsText("Enter line number:"));
  viewer.session().Paste("25\n");
  viewer.Note("str:25");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  viewer.Press("Enter", "Enter");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  ASSERT_TRUE(RowOneBegins(viewer, LineText(24)));

  // The shell gets the terminal back with bracketed paste off.
  const std::string recorded = viewer.folder().File("output");
  viewer.session().PipeOutput(recorded);
  viewer.session().SendKeys({"Escape"});
  EXPECT_EQ(viewer.WaitForExit(), 0);
  EXPECT_TRUE(TmuxSession::WaitFor(
      [&] { return ReadFileText(recorded).find("\x1b[?2004l") != std::string::npos; }));
}

TEST_F(PromptsInTmux, FindContinueLabelLineNumberAndWriteOut) {
  TmuxViewerConfig config = Document();
  ViewerInTmux viewer(config);
  ASSERT_TRUE(viewer.Start());
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));

  // The search text, typed in small letters and mended with the terminal's
  // editing keys: Backspace, the arrows and Insert.
  viewer.Press("F", "F");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  ASSERT_TRUE(viewer.ShowsText("Enter string:"));
  Type(viewer, "nedlx");
  viewer.Press("BSpace", "Bksp");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  viewer.Press("Left", "Left");
  viewer.Press("Left", "Left");
  viewer.Press("IC", "Ins");
  Type(viewer, "e");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  viewer.Press("IC", "Ins");
  viewer.Press("Right", "Right");
  viewer.Press("Right", "Right");
  Type(viewer, "e");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  ASSERT_TRUE(viewer.ShowsText("Enter string:  needle"));
  viewer.Press("Enter", "Enter");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  ASSERT_TRUE(RowOneBegins(viewer, LineText(kFirstNeedleLine)));

  viewer.Press("C", "C");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  ASSERT_TRUE(RowOneBegins(viewer, LineText(kSecondNeedleLine)));

  // The label's line from the label on: the window shifts to its tilde.
  viewer.Press("F3", "F3");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  ASSERT_TRUE(RowOneBegins(viewer, "begins on this line (70)"));
  ASSERT_TRUE(viewer.ShowsText("Row=0071,Col=012"));

  // A line number: that line on row 1, the shift kept.
  viewer.Press("N", "N");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  ASSERT_TRUE(viewer.ShowsText("Enter line number:"));
  Type(viewer, "25");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  viewer.Press("Enter", "Enter");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  ASSERT_TRUE(RowOneBegins(viewer, LineText(24).substr(kLabelOffset)));
  // A lone Esc, told from the keys that begin with it, leaves the prompt.
  viewer.Press("N", "N");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  viewer.Press("Escape", "Esc");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  ASSERT_TRUE(RowOneBegins(viewer, LineText(24).substr(kLabelOffset)));

  // The whole document into a file in the test's folder, by its full name
  // when that fits the field (the viewer runs in that folder, so the short
  // name names the same file).
  std::string name = viewer.folder().File("written.txt");
  if (name.size() > 64) {
    name = "written.txt";
  }
  viewer.Press("T", "T");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  ASSERT_TRUE(viewer.ShowsText("If you want to write to a file enter the file name."));
  Type(viewer, name);
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  // The file is looked at before the headless machine, which writes files
  // too, runs the same keys.
  viewer.session().SendKeys({"Enter"});
  const std::unique_ptr<document::DocumentImage> image = ImageFromText(config.text, config.pack);
  ASSERT_TRUE(image);
  const std::string stored(image->Text().begin(), image->Text().end());
  std::string written;
  EXPECT_TRUE(TmuxSession::WaitFor([&] {
    written = ReadFileText(viewer.folder().File("written.txt"));
    return written == stored;
  })) << "the file holds "
      << written.size() << " bytes, the document " << stored.size();
  viewer.Note("Enter");
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  ASSERT_TRUE(RowOneBegins(viewer, LineText(24).substr(kLabelOffset)));

  viewer.Press("Escape", "Esc");
  EXPECT_EQ(viewer.WaitForExit(), 0);
  EXPECT_EQ(viewer.SettingsAfter(), viewer.SettingsBefore());
}

// The image being shown is never written over: the status row says so,
// the file keeps its bytes, and a key brings the page back. (The keys go to
// the pane only: the headless machine would write into the test's folder.)
TEST_F(PromptsInTmux, WriteOutNeverReplacesTheImageShown) {
  ViewerInTmux viewer(Document());
  ASSERT_TRUE(viewer.Start());
  ASSERT_NO_FATAL_FAILURE(ExpectHeadless(viewer));
  const std::string image = ReadFileText(viewer.folder().File("doc.img"));
  ASSERT_FALSE(image.empty());
  viewer.session().SendKeys({"T"});
  ASSERT_TRUE(viewer.ShowsText("If you want to write to a file enter the file name."));
  viewer.session().SendKeys({"-l", "doc.img"});
  viewer.session().SendKeys({"Enter"});
  ASSERT_TRUE(viewer.ShowsText("Cannot write doc.img: it is the document being shown"));
  EXPECT_EQ(ReadFileText(viewer.folder().File("doc.img")), image);
  viewer.session().SendKeys({"Space"});
  ASSERT_TRUE(RowOneBegins(viewer, LineText(0)));
  viewer.session().SendKeys({"Escape"});
  EXPECT_EQ(viewer.WaitForExit(), 0);
}

// Plain foliant shows the guide, whose first page is a menu: a function key
// goes to its section, F10 back to the menu.
TEST_F(PromptsInTmux, TheGuidesMenu) {
  TmuxViewerConfig config;
  config.launch = TmuxLaunch::kGuide;
  config.image_file = cli::GuideImageFile();
  ViewerInTmux viewer(config);
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  const std::pair<const char*, const char*> sections[] = {
      {"F3", "3. MAKING DOCUMENTS WITH FOLIANT PACK"},
      {"F6", "6. WRITING THE TEXT OUT, AND PRINTING"},
      {"F10", "FOLIANT - a document that shows itself"},
      {"F2", "2. READING: THE KEYS"},
  };
  for (const auto& [key, heading] : sections) {
    SCOPED_TRACE(key);
    viewer.Press(key, key);
    ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
    ASSERT_TRUE(viewer.ShowsText(heading));
  }
  viewer.Press("Escape", "Esc");
  EXPECT_EQ(viewer.WaitForExit(), 0);
  EXPECT_EQ(viewer.SettingsAfter(), viewer.SettingsBefore());
}

}  // namespace
}  // namespace foliant::testing
