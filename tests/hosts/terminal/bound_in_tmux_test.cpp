// A packed document on a real terminal (tmux) as a reader's machine runs it:
// an empty environment, no terminfo database or none that knows the terminal,
// a locale that is not there. It shows its document all the same.
#include <gtest/gtest.h>

#include "support/viewer_in_tmux.h"

namespace foliant::testing {
namespace {

using terminal::ColourDepth;

// Hides the terminfo database from the program: a mount namespace of its own
// with an empty folder over each place the database may be.
constexpr const char* kWithoutTerminfo =
    "unshare -rm sh -c 'for d in /etc/terminfo /lib/terminfo /usr/lib/terminfo "
    "/usr/share/terminfo; do if [ -d $d ]; then mount -t tmpfs none $d || exit 9; fi; done; "
    "exec \"$0\" \"$@\"'";

bool CanHideTerminfo() {
  int status = -1;
  RunProgram({"unshare", "-rm", "true"}, &status);
  return status == 0;
}

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "Line " + std::to_string(i) + " of a document that a reader was sent.\n";
  }
  return text;
}

struct Case {
  const char* what;
  const char* term;
  ColourDepth depth;
  std::string environment;
  bool without_terminfo;
  const char* notice;  // what standard error says at the end, or ""
};

void PrintTo(const Case& run, std::ostream* out) {
  *out << run.what;
}

class BoundInTmux : public TmuxTestWithParam<Case> {
 protected:
  void SetUp() override {
    TmuxTestWithParam<Case>::SetUp();
    if (IsSkipped()) {
      return;
    }
    if (GetParam().without_terminfo && !CanHideTerminfo()) {
      GTEST_SKIP() << "no mount namespace here to hide the terminfo database in";
    }
  }
};

TEST_P(BoundInTmux, ShowsItsDocument) {
  const Case& run = GetParam();
  TmuxViewerConfig config;
  config.launch = TmuxLaunch::kBound;
  config.term = run.term;
  config.text = Lines(60);
  config.pack.title = "Sent to a reader";
  config.empty_environment = true;
  config.environment = run.environment;
  config.launcher = run.without_terminfo ? kWithoutTerminfo : "";
  ViewerInTmux viewer(config);
  ASSERT_TRUE(viewer.Start());
  // Without a locale the status bar's arrows go out in ASCII (rows 0-23
  // are ASCII in any locale).
  const int rows = run.environment.empty() ? 24 : 25;
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(run.depth, 0, rows))
      << ReadFileText(viewer.folder().File("stderr"));
  viewer.Press("PgDn", "PgDn");
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(run.depth, 0, rows));
  if (rows == 24) {
    EXPECT_TRUE(viewer.ShowsText("Keys=^,v,>,<,PgUp,PgDn,Home,End,Row=0024,Col=001"));
  }
  viewer.Press("Escape", "Esc");
  EXPECT_EQ(viewer.WaitForExit(), 0);
  const std::string err = ReadFileText(viewer.folder().File("stderr"));
  if (std::string_view(run.notice).empty()) {
    EXPECT_EQ(err, "");
  } else {
    EXPECT_NE(err.find(run.notice), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

constexpr const char* kStandIn = "using the built-in xterm-256color description";
// The reader's locale, where the case is not about the locale.
const std::string kUtf8 = "LANG=C.UTF-8";

INSTANTIATE_TEST_SUITE_P(
    Machines,
    BoundInTmux,
    ::testing::Values(Case{"EmptyEnvironment", "tmux-256color", ColourDepth::k256, "", false, ""},
                      Case{"NoTerminfoVariables", "xterm-256color", ColourDepth::k256,
                           "TERMINFO=/nonexistent TERMINFO_DIRS= " + kUtf8, false, ""},
                      Case{"MissingLocale", "tmux-256color", ColourDepth::k256,
                           "LANG=xx_YY.UTF-8 LC_ALL=xx_YY.UTF-8", false, ""},
                      Case{"UnknownXtermType", "xterm-foliant-unknown", ColourDepth::k256, kUtf8,
                           false, kStandIn},
                      Case{"NoDatabaseTmux", "tmux-256color", ColourDepth::k256, kUtf8, true, ""},
                      Case{"NoDatabaseScreen", "screen", ColourDepth::kAnsi8, kUtf8, true, ""},
                      Case{"NoDatabaseKitty", "xterm-kitty", ColourDepth::k256, kUtf8, true,
                           kStandIn},
                      Case{"NoDatabaseFoot", "foot", ColourDepth::k256, kUtf8, true, kStandIn}),
    [](const auto& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace foliant::testing
