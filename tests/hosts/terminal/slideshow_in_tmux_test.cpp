// Documents that take control, on a real terminal: a slide show scrolls by
// itself, pauses and resumes at Space and ends at Esc with the terminal given
// back; a document that sends the view round without end leaves the viewer
// asleep in a key wait.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/case_names.h"
#include "support/test_support.h"
#include "support/viewer_harness.h"
#include "support/viewer_in_tmux.h"

namespace foliant::testing {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

using std::chrono::milliseconds;
using terminal::ColourDepth;

constexpr int kShowLines = 60;
// The show moves one line every 8 ticks (about 0.44 s): a window that has
// not moved for this long is paused, whatever the machine's load.
constexpr milliseconds kStill{2000};

// Started by its first line, sent back to the top by its last: round and round.
TmuxViewerConfig SlideShow() {
  TmuxViewerConfig config;
  config.text = LinesWith(kShowLines, {{0, "~/SLine 0"}, {kShowLines - 1, "Line 59~/Z"}});
  config.pack.title = "Slide Show";
  return config;
}

// The number of the document line on the window's first row, or -1.
int TopLineShown(TmuxSession& session) {
  const std::string row = session.Screen().RowText(1);
  if (row.rfind("Line ", 0) != 0) {
    return -1;
  }
  return std::atoi(row.c_str() + 5);
}

// Polls until the window has stayed on one line for `still`.
bool BecomesStill(TmuxSession& session, milliseconds still) {
  int last = -2;
  auto since = std::chrono::steady_clock::now();
  return TmuxSession::WaitFor(
      [&] {
        const int top = TopLineShown(session);
        const auto now = std::chrono::steady_clock::now();
        if (top != last) {
          last = top;
          since = now;
          return false;
        }
        return now - since >= still;
      },
      std::chrono::seconds(40));
}

// Whether the window stays on `top` for a while, looked at every 100 ms.
bool StaysOn(TmuxSession& session, int top, milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    if (TopLineShown(session) != top) {
      return false;
    }
    std::this_thread::sleep_for(milliseconds(100));
  }
  return true;
}

class SlideShowInTmux : public TmuxTest {};

TEST_F(SlideShowInTmux, ScrollsPausesResumesAndEnds) {
  const TmuxViewerConfig config = SlideShow();
  ViewerInTmux viewer(config);
  ASSERT_TRUE(viewer.Start());
  TmuxSession& session = viewer.session();

  // By itself: no key is pressed, and the window moves on and on.
  int seen = -1;
  ASSERT_TRUE(TmuxSession::WaitFor([&] {
    seen = TopLineShown(session);
    return seen >= 1;
  })) << session.Screen().Text();
  ASSERT_TRUE(TmuxSession::WaitFor([&] { return TopLineShown(session) > seen; }))
      << "the show stopped at line " << seen;
  // The status bar is redrawn only when the scrolling stops.
  EXPECT_NE(session.Screen().RowText(24).find("Row=0001,Col=001"), std::string::npos);

  // Space pauses: the window stops and stays.
  session.SendKeys({"Space"});
  ASSERT_TRUE(BecomesStill(session, kStill)) << "Space did not pause the show";
  const int paused_at = TopLineShown(session);
  EXPECT_TRUE(StaysOn(session, paused_at, kStill)) << "paused at line " << paused_at;

  // Space again resumes.
  session.SendKeys({"Space"});
  EXPECT_TRUE(TmuxSession::WaitFor([&] { return TopLineShown(session) != paused_at; }))
      << "Space did not resume the show from line " << paused_at;

  // Esc ends it, with the terminal as it was.
  session.SendKeys({"Escape"});
  ASSERT_EQ(viewer.WaitForExit(), 0);
  EXPECT_EQ(viewer.SettingsAfter(), viewer.SettingsBefore());
  EXPECT_EQ(session.Display("#{cursor_flag} #{mouse_any_flag} #{alternate_on}"), "1 0 0");

  // The window and the title bar stay as the last step left them: the screen
  // of the headless machine stopped at that line. Row 24 is blanked in 17h
  // and holds the shell's prompt.
  const TerminalScreen screen = session.Screen();
  const int top = TopLineShown(session);
  ASSERT_GE(top, 0) << screen.Text();
  ASSERT_LT(top, kShowLines - 23) << "the last line goes back to the top before it shows";
  RunConfig run_config;
  run_config.pack = config.pack;
  const std::string keys = top == 0 ? "Esc" : "wait:" + std::to_string(8 * top) + " Esc";
  const HeadlessRun final_screen(config.text, keys, run_config);
  ASSERT_TRUE(final_screen.outcome().ended);
  ASSERT_EQ(final_screen.Row(1), Padded("Line " + std::to_string(top)));
  EXPECT_EQ(
      CompareWithGrid(screen, final_screen.machine().Cells(), terminal::ColourDepth::k256, 0, 24),
      "");
  EXPECT_EQ(screen.RowText(24).substr(0, 7), ViewerInTmux::kPrompt);
  EXPECT_EQ(testing::Shown(screen.At(24, 40)),
            testing::Shown(ExpectedCell({0x20, 0x17}, terminal::ColourDepth::k256)));
}

struct RunawayDocument {
  const char* name;
  std::string text;
};

const RunawayDocument kRunawayDocuments[] = {
    {"TopOnTheFirstPage", LinesWith(60, {{3, "Line 3~/T"}})},
    {"UpAtTheTop", LinesWith(60, {{0, "Line 0~/U"}})},
    {"MissingLabel", LinesWith(60, {{0, "Line 0~/7"}})},
    {"DownAndUpScrollEachOtherIn", LinesWith(60, {{0, "Line 0~/D"}, {23, "Line 23~/U"}})},
    {"TopWithRestrictedKeys", LinesWith(60, {{3, "Line 3~/P~/T"}})},
};

class RunawayInTmux : public TmuxTestWithParam<RunawayDocument> {};

// The document's page and the status bar show, and then the viewer sleeps
// in a key wait (a viewer that drew on and on would be running) until Esc.
TEST_P(RunawayInTmux, SleepsInAKeyWaitUntilEsc) {
  TmuxViewerConfig config;
  config.text = GetParam().text;
  config.pack.title = "Runaway";
  ViewerInTmux viewer(config);
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  for (int sample = 0; sample < 10; ++sample) {
    EXPECT_EQ(viewer.ProcessState(), 'S') << "sample " << sample;
    std::this_thread::sleep_for(milliseconds(100));
  }
  viewer.Press("Escape", "Esc");
  EXPECT_EQ(viewer.WaitForExit(), 0);
  EXPECT_EQ(viewer.SettingsAfter(), viewer.SettingsBefore());
}

INSTANTIATE_TEST_SUITE_P(Documents,
                         RunawayInTmux,
                         ::testing::ValuesIn(kRunawayDocuments),
                         CaseName());

}  // namespace
}  // namespace foliant::testing
