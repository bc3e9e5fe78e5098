// The Windows viewer under wine: documents packed with --target
// windows-x86_64, shown in a console in a tmux pane, driven with keys, beside
// the Linux `foliant shot` of the same executable and keys.
//
// Wine's start-up is slow, so every case runs in one wine prefix of this
// program's own, made at the start; its wineserver is ended and the prefix
// removed at the end, with the folder of the server's socket, which wine
// makes under TMPDIR. The whole program is one test for ctest.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cp437/cp437.h"
#include "platform/machine_types.h"
#include "support/case_names.h"
#include "support/tmux_session.h"

namespace foliant::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kSkipped = 77;

// The prefix and the environment every wine program here runs in.
class Wine {
 public:
  static bool Available() { return fs::exists(FOLIANT_WINE64) && TmuxSession::Available(); }

  // Makes the prefix (wine's first start, the slow one) and says how long it took.
  static bool Start() {
    folder_ = std::make_unique<TemporaryFolder>();
    fs::create_directory(folder_->File("tmp"));
    const auto start = std::chrono::steady_clock::now();
    int status = -1;
    const std::string output = RunProgram(
        {"sh", "-c", Environment() + " " + FOLIANT_WINE64 + " cmd /c exit 0 2>&1"}, &status);
    if (status != 0) {
      std::printf("wine's first start ended with status %d:\n%s\n", status, output.c_str());
    }
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("wine prefix made in %.1f s\n", std::chrono::duration<double>(took).count());
    return status == 0;
  }

  // Ends the prefix's wineserver (and with it every wine process of the
  // prefix) and removes the prefix.
  static void Stop() {
    if (folder_) {
      RunProgram({"sh", "-c", Environment() + " " + Server() + " -k"});
      RunProgram({"sh", "-c", Environment() + " " + Server() + " -w"});
      folder_.reset();
    }
  }

  // Shell words that set the environment of a wine program: the prefix and
  // the temporary folder (where the wineserver's socket goes), quiet wine, no
  // add-ons to install, no display, no printers (no CUPS server to ask),
  // UTF-8 for the console's output.
  static std::string Environment() {
    const std::string home = folder_->path();
    return "env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=" + ShellQuote(home + "/prefix") +
           " HOME=" + ShellQuote(home) + " TMPDIR=" + ShellQuote(home + "/tmp") +
           " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe=d'"
           " CUPS_SERVER=/nonexistent/cups.sock LC_ALL=C.UTF-8 TERM=xterm-256color";
  }
  static std::string Program(const std::string& words) {
    return Environment() + " " + FOLIANT_WINE64 + " " + words;
  }
  static std::string PrefixPath() { return folder_->path() + "/prefix"; }

 private:
  static std::string Server() {
    return (fs::path(FOLIANT_WINE64).parent_path() / "wineserver").string();
  }
  static std::unique_ptr<TemporaryFolder> folder_;
};
std::unique_ptr<TemporaryFolder> Wine::folder_;

std::string Foliant() {
  return ShellQuote(FOLIANT_BINARY);
}

// The screen of `foliant shot --format json`: the character and attribute
// codes of each cell, and the cursor.
struct Shot {
  std::vector<uint8_t> chars;
  std::vector<uint8_t> attrs;
  int cursor_row = -1;
  int cursor_column = -1;
};

std::vector<uint8_t> HexRows(const std::string& json, const std::string& key) {
  std::vector<uint8_t> bytes;
  std::size_t at = json.find("\"" + key + "\"");
  for (int row = 0; row < platform::kRows && at != std::string::npos; ++row) {
    at = json.find('"', json.find(row == 0 ? '[' : ',', at) + 1);
    for (int column = 0; column < platform::kColumns; ++column) {
      bytes.push_back(
          static_cast<uint8_t>(std::stoi(json.substr(at + 1 + 2 * column, 2), nullptr, 16)));
    }
    at = json.find('"', at + 1);
  }
  return bytes;
}

// A folder with a document packed for Windows, shown by wine in a tmux pane.
class WineCase {
 public:
  explicit WineCase(const std::string& text, const std::string& pack_options = "") {
    std::ofstream(folder_.File("doc.txt"), std::ios::binary) << text;
    Run(Foliant() + " pack doc.txt --cp437 --quiet --target windows-x86_64 -o doc.exe " +
        pack_options);
  }

  const TemporaryFolder& folder() const { return folder_; }
  TmuxSession& session() { return session_; }

  // A shell command in the folder; its standard output.
  std::string Run(const std::string& command, int* status = nullptr) const {
    return RunProgram({"sh", "-c", "cd " + ShellQuote(folder_.path()) + " && " + command}, status);
  }

  // Starts the pane: the document, or the shell words given. What wine
  // says goes to a file (wine.log) rather than onto the console's screen,
  // and the pane says when the program has ended.
  bool Start(const std::string& words = Wine::Program("doc.exe")) {
    return session_.Start("cd " + ShellQuote(folder_.path()) + " && " + words +
                          " 2>> wine.log; echo \"" + kEnded + " $?\"; sleep 3600");
  }
  static constexpr const char* kEnded = "THE-PROGRAM-ENDED";

  // Presses a key in the pane by its tmux name and notes it in the key script.
  void Press(const std::string& tmux_key, const std::string& script_key) {
    session_.SendKeys({tmux_key});
    keys_ += (keys_.empty() ? "" : " ") + script_key;
  }
  const std::string& keys() const { return keys_; }

  // Linux's `foliant shot` of the executable after the keys so far (and
  // `more`), run in a folder of its own.
  Shot Expected(const std::string& more = "", const std::string& options = "") const {
    TemporaryFolder shot_folder;
    const std::string script = keys_ + (more.empty() ? "" : " " + more);
    const std::string json =
        RunProgram({"sh", "-c",
                    "cd " + ShellQuote(shot_folder.path()) + " && " + Foliant() + " shot " +
                        ShellQuote(folder_.File("doc.exe")) + " --format json " + options +
                        (script.empty() ? "" : " --keys " + ShellQuote(script))});
    Shot shot;
    shot.chars = HexRows(json, "chars");
    shot.attrs = HexRows(json, "attrs");
    const std::size_t cursor = json.find("\"cursor\"");
    if (cursor != std::string::npos) {
      std::sscanf(json.c_str() + json.find('[', cursor), "[%d, %d]", &shot.cursor_row,
                  &shot.cursor_column);
    }
    return shot;
  }

  // Waits until the pane shows the screen of the shot (text and colours).
  ::testing::AssertionResult ShowsShot(const Shot& shot) {
    std::string differences;
    if (shot.chars.size() != platform::kCellCount || shot.attrs.size() != platform::kCellCount) {
      return ::testing::AssertionFailure() << "foliant shot gave no screen";
    }
    const bool matched = TmuxSession::WaitFor([&] {
      differences = Compare(session_.Screen(), shot);
      return differences.empty();
    });
    if (matched) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "after keys '" << keys_ << "' the pane differs:\n"
                                         << differences << "the pane shows:\n"
                                         << session_.Screen().Text() << "wine said:\n"
                                         << ReadFileText(folder_.File("wine.log"));
  }
  ::testing::AssertionResult ShowsExpected(const std::string& more = "") {
    return ShowsShot(Expected(more));
  }

  ::testing::AssertionResult ShowsText(const std::string& text) {
    if (TmuxSession::WaitFor(
            [&] { return session_.Screen().Text().find(text) != std::string::npos; })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the pane never showed '" << text << "'; it shows:\n"
                                         << session_.Screen().Text();
  }

 private:
  // The console's colours as wine's console writes them to the terminal:
  // the PC's colour numbers (blue 1, red 4) as the terminal's (red 1, blue
  // 4), bright ones from 8, the background's intensity (the PC's blink bit)
  // a bright background. Wine gives light grey on black, the console's
  // default, as the terminal's default colours.
  static int TerminalColour(int pc) {
    return (pc & 0x8) | ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
  }

  static std::string Compare(const TerminalScreen& screen, const Shot& shot) {
    std::string differences;
    int count = 0;
    for (int row = 0; row < platform::kRows; ++row) {
      for (int column = 0; column < platform::kColumns; ++column) {
        const std::size_t at = static_cast<std::size_t>(row * platform::kColumns + column);
        const char32_t glyph = cp437::Cp437Glyph(shot.chars[at]);
        const int foreground = TerminalColour(shot.attrs[at] & 0x0F);
        const int background = TerminalColour(shot.attrs[at] >> 4);
        const ScreenCell& cell = screen.At(row, column);
        const bool blank = glyph == U' ';
        const bool same_background =
            cell.background == background || (background == 0 && cell.background == -1);
        const bool same_foreground =
            blank || cell.foreground == foreground || (foreground == 7 && cell.foreground == -1);
        const bool unreported_blank = blank && !screen.Reported(row, column);
        if (unreported_blank ||
            (cell.glyph == glyph && same_foreground && same_background && !cell.reverse)) {
          continue;
        }
        if (++count <= 8) {
          char line[160];
          std::snprintf(line, sizeof line,
                        "row %d column %d: shows U+%04X fg %d bg %d, expected U+%04X fg %d bg %d\n",
                        row, column, static_cast<unsigned>(cell.glyph), cell.foreground,
                        cell.background, static_cast<unsigned>(glyph), foreground, background);
          differences += line;
        }
      }
    }
    if (count > 8) {
      differences += "... " + std::to_string(count - 8) + " more\n";
    }
    return differences;
  }

  TemporaryFolder folder_;
  TmuxSession session_{platform::kColumns, platform::kRows};
  std::string keys_;
};

// The CPU time a process has used, in clock ticks (user and system).
long CpuTicks(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end_of_name = text.rfind(')');
  if (end_of_name == std::string::npos) {
    return -1;
  }
  std::istringstream fields(text.substr(end_of_name + 2));
  std::string field;
  long user = 0;
  long system = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) {
      user = std::stol(field);
    } else if (index == 15) {
      system = std::stol(field);
      break;
    }
  }
  return user + system;
}

// The process of this program's wine prefix with the given name (wine's
// console, conhost.exe), or 0.
int PrefixProcess(const std::string& name) {
  const std::string wanted = "WINEPREFIX=" + Wine::PrefixPath();
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos ||
        ReadFileText((entry.path() / "comm").string()) != name + "\n") {
      continue;
    }
    std::ifstream environ(entry.path() / "environ", std::ios::binary);
    std::string variable;
    while (std::getline(environ, variable, '\0')) {
      if (variable == wanted) {
        return std::stoi(pid);
      }
    }
  }
  return 0;
}

// --- The Windows parts' own tests, on Windows' own terms ---

TEST(WindowsParts, PassTheirTestsUnderWine) {
  int status = -1;
  const std::string output = RunProgram(
      {"sh", "-c", Wine::Program(ShellQuote(FOLIANT_WINDOWS_OS_TEST)) + " 2>&1"}, &status);
  EXPECT_EQ(status, 0) << output;
}

// --- Random documents and key scripts, beside Linux's shot ---

struct KeyChoice {
  const char* tmux;
  const char* script;
};

// Keys whose effect does not depend on time (automatic scrolling does:
// below), including the prompts.
constexpr KeyChoice kKeyChoices[] = {
    {"Down", "Down"},  {"Down", "Down"}, {"Up", "Up"},       {"NPage", "PgDn"}, {"NPage", "PgDn"},
    {"PPage", "PgUp"}, {"Left", "Left"}, {"Right", "Right"}, {"F1", "F1"},      {"F2", "F2"},
    {"F3", "F3"},      {"F5", "F5"},     {"F10", "F10"},     {"S", "S"},        {"x", "x"},
    {"C", "C"},        {"Tab", "Tab"},   {"DC", "Del"},      {"IC", "Ins"},     {"M-q", "Alt+Q"},
};

struct RandomCase {
  const char* name;
  uint32_t seed;
};
using testing::PrintTo;

const RandomCase kRandomCases[] = {
    {"Random1", 1}, {"Random2", 2},   {"Random3", 3},   {"Random4", 4},
    {"Random5", 5}, {"Random6", 6},   {"Random7", 7},   {"Random8", 8},
    {"Random9", 9}, {"Random10", 10}, {"Random11", 11}, {"Random12", 12},
};

// A document of random lines: words, code page 437's symbols and letters
// beyond ASCII, colour escapes (with the blink bit), labels for the F keys,
// lines longer than the screen.
std::string RandomDocument(std::mt19937& random) {
  const auto pick = [&random](int below) {
    return std::uniform_int_distribution<int>(0, below - 1)(random);
  };
  constexpr const char* kColours[] = {"1F", "4E", "70", "9F", "0C", "2A", "F1", "07", "5D"};
  std::string text;
  const int lines = 20 + pick(120);
  for (int line = 0; line < lines; ++line) {
    if (pick(10) == 0) {
      text += "~#" + std::to_string(pick(10));
    }
    const int length = pick(8) == 0 ? 90 + pick(60) : pick(70);
    for (int column = 0; column < length; ++column) {
      switch (pick(30)) {
        case 0:
          text += std::string("~") + kColours[pick(9)];
          break;
        case 1:
          text += static_cast<char>(0x80 + pick(0x7F));
          break;
        case 2:
          text += static_cast<char>(0x01 + pick(0x0C));
          break;
        case 3:
          text += "~~";
          break;
        default:
          text += pick(6) == 0 ? ' ' : static_cast<char>('a' + pick(26));
      }
    }
    text += "\r\n";
  }
  return text;
}

class RandomInWine : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RandomInWine, ScreensEqualLinuxShot) {
  std::mt19937 random(GetParam().seed);
  WineCase wine(RandomDocument(random), "--title 'Random document'");
  ASSERT_TRUE(wine.Start());
  ASSERT_TRUE(wine.ShowsExpected());
  const auto pick = [&random](int below) {
    return std::uniform_int_distribution<int>(0, below - 1)(random);
  };
  for (int step = 0; step < 10; ++step) {
    const int kind = pick(10);
    if (kind == 0) {
      // A line number typed at the N prompt.
      wine.Press("N", "N");
      for (const char digit : std::to_string(1 + pick(100))) {
        wine.Press(std::string(1, digit), std::string(1, digit));
      }
      wine.Press("Enter", "Enter");
    } else if (kind == 1) {
      // A find, of letters that may or may not be there.
      wine.Press("F", "F");
      for (int letter = 0; letter < 2; ++letter) {
        const std::string typed(1, static_cast<char>('a' + pick(26)));
        wine.Press(typed, typed);
      }
      const bool cancel = pick(4) == 0;
      wine.Press(cancel ? "Escape" : "Enter", cancel ? "Esc" : "Enter");
    } else {
      const KeyChoice& key = kKeyChoices[pick(std::size(kKeyChoices))];
      wine.Press(key.tmux, key.script);
    }
    ASSERT_TRUE(wine.ShowsExpected());
  }
  const Shot shot = wine.Expected();
  EXPECT_TRUE(TmuxSession::WaitFor([&] {
    return wine.session().Display("#{cursor_y},#{cursor_x}") ==
           std::to_string(shot.cursor_row) + "," + std::to_string(shot.cursor_column);
  })) << "the cursor is at "
      << wine.session().Display("#{cursor_y},#{cursor_x}") << ", expected " << shot.cursor_row
      << "," << shot.cursor_column;
}

INSTANTIATE_TEST_SUITE_P(Documents, RandomInWine, ::testing::ValuesIn(kRandomCases), CaseName{});

// --- Keys, prompts, files, commands, the console given back ---

std::string NumberedText(int lines, const std::string& at_line_30 = "") {
  std::string text;
  for (int line = 0; line < lines; ++line) {
    text += line == 30 && !at_line_30.empty() ? at_line_30 : "Line " + std::to_string(line);
    text += "\r\n";
  }
  return text;
}

// Ctrl+S and Alt+S scroll forwards by themselves, U backwards; Insert makes
// it a step a tick. Where the scrolling ends (the document's end, its top)
// does not depend on the time it took.
TEST(KeysInWine, CtrlSAndAltSScrollToTheEndAndUBackToTheTop) {
  WineCase wine(NumberedText(40));
  ASSERT_TRUE(wine.Start());
  ASSERT_TRUE(wine.ShowsExpected());
  for (const KeyChoice& start :
       {KeyChoice{"C-s", "Ctrl+S"}, KeyChoice{"U", "U"}, KeyChoice{"M-s", "Alt+S"}}) {
    wine.Press(start.tmux, start.script);
    for (int faster = 0; faster < 3; ++faster) {
      wine.Press("IC", "Ins");
    }
    ASSERT_TRUE(wine.ShowsShot(wine.Expected("wait:2000"))) << start.script;
    wine.Press("F10", "wait:2000 F10");
  }
}

// T writes the document as stored, the same bytes as Linux's shot writes;
// a name that cannot be written says why on the status row.
TEST(KeysInWine, TWritesTheSameFileAsLinux) {
  WineCase wine("Caf\x82 cr\x8Ame \x01\x02 ~1Ecolour~07 ~~tilde\r\n\xC9\xCD\xBB box\r\n");
  ASSERT_TRUE(wine.Start());
  ASSERT_TRUE(wine.ShowsExpected());
  for (const char* key : {"T", "o", "u", "t", ".", "t", "x", "t", "Enter"}) {
    wine.Press(key, key);
  }
  ASSERT_TRUE(wine.ShowsExpected());
  TemporaryFolder linux_folder;
  RunProgram({"sh", "-c",
              "cd " + ShellQuote(linux_folder.path()) + " && " + Foliant() + " shot " +
                  ShellQuote(wine.folder().File("doc.exe")) +
                  " --keys 'T str:out.txt Enter' > /dev/null"});
  const std::string written = ReadFileText(wine.folder().File("out.txt"));
  EXPECT_EQ(written, ReadFileText(linux_folder.File("out.txt")));
  EXPECT_EQ(written, ReadFileText(wine.folder().File("doc.txt")));
  // A folder, and a printer where there is none. The field keeps the last
  // name, with the cursor on its first character: it is emptied first.
  fs::create_directory(wine.folder().File("sub"));
  const auto write_to = [&wine](const std::string& name) {
    wine.session().SendKeys({"T"});
    for (int erase = 0; erase < 10; ++erase) {
      wine.session().SendKeys({"DC"});
    }
    for (const char letter : name) {
      wine.session().SendKeys({std::string(1, letter)});
    }
    wine.session().SendKeys({"Enter"});
  };
  write_to("sub");
  EXPECT_TRUE(wine.ShowsText("Cannot write sub: it is a folder"));
  // Any key brings the page back; a key right after Esc would make Alt+T.
  wine.session().SendKeys({"x"});
  ASSERT_TRUE(TmuxSession::WaitFor(
      [&] { return wine.session().Screen().Text().find("Cannot write") == std::string::npos; }));
  write_to("LPT1");
  EXPECT_TRUE(wine.ShowsText("Cannot write LPT1: there is no default printer"));
}

// A run escape runs `%ComSpec% /s /c "COMMAND"` on the blue screen, on the
// console itself; its output, the message and the wait follow as Linux's
// shot shows them, and a key brings the document back from its top.
TEST(CommandsInWine, RunEscapeRunsCmdOnTheConsole) {
  WineCase wine(NumberedText(40, "Line 30 ~/X{echo hello from cmd}"));
  ASSERT_TRUE(wine.Start());
  ASSERT_TRUE(wine.ShowsExpected());
  wine.Press("NPage", "PgDn");
  EXPECT_TRUE(wine.ShowsShot(wine.Expected("", "--allow-commands")));
  wine.Press("x", "x");
  EXPECT_TRUE(wine.ShowsShot(wine.Expected("", "--allow-commands")));
}

// Esc and the quit escape give the console back as it was: the buffer that
// was shown before (what the command interpreter wrote) and its input mode,
// in which the interpreter reads and echoes a line again.
TEST(ConsoleInWine, EscAndTheQuitEscapeGiveTheConsoleBack) {
  struct Way {
    const char* what;
    const char* tmux_key;
  };
  for (const Way& way : {Way{"Esc", "Escape"}, Way{"the quit escape", "NPage"}}) {
    SCOPED_TRACE(way.what);
    WineCase wine(NumberedText(40, "Line 30 ~/Q"));
    ASSERT_TRUE(wine.Start(Wine::Program("cmd /k \"echo BEFORE-THE-VIEWER & doc.exe\"")));
    ASSERT_TRUE(wine.ShowsExpected());
    wine.Press(way.tmux_key, way.tmux_key == std::string("NPage") ? "PgDn" : "Esc");
    ASSERT_TRUE(wine.ShowsText("BEFORE-THE-VIEWER"));
    for (const char* key : {"e", "c", "h", "o", " ", "A", "F", "T", "E", "R", "Enter"}) {
      wine.session().SendKeys({key});
    }
    // Typed and echoed by the console, then printed by the interpreter.
    ASSERT_TRUE(TmuxSession::WaitFor([&] {
      const std::string text = wine.session().Screen().Text();
      return text.find("echo AFTER") != std::string::npos &&
             text.find("AFTER", text.find("echo AFTER") + 10) != std::string::npos;
    })) << wine.session().Screen().Text();
    EXPECT_EQ(wine.session().Screen().Text().find("Line 1"), std::string::npos);
  }
}

// Waiting for a key, the viewer and wine's console take no processor time.
// (Wine's own services, its device driver for game controllers among them,
// wake now and then whatever the programs do.)
TEST(ConsoleInWine, IdleTakesNoProcessorTime) {
  WineCase wine(NumberedText(40));
  ASSERT_TRUE(wine.Start());
  ASSERT_TRUE(wine.ShowsExpected());
  wine.Press("NPage", "PgDn");
  ASSERT_TRUE(wine.ShowsExpected());
  const int viewer = PrefixProcess("doc.exe");
  const int console = PrefixProcess("conhost.exe");
  ASSERT_NE(viewer, 0);
  ASSERT_NE(console, 0);
  const long viewer_before = CpuTicks(viewer);
  const long console_before = CpuTicks(console);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const long viewer_used = CpuTicks(viewer) - viewer_before;
  const long console_used = CpuTicks(console) - console_before;
  std::printf("idle for 2 s: the viewer used %ld and wine's console %ld clock ticks\n", viewer_used,
              console_used);
  EXPECT_EQ(viewer_used, 0);
  EXPECT_EQ(console_used, 0);
}

// A window made larger or smaller keeps the screen of 80 x 25 at its top
// left, and the viewer goes on with it.
TEST(ConsoleInWine, AResizeKeepsTheScreen) {
  WineCase wine(NumberedText(40));
  ASSERT_TRUE(wine.Start());
  ASSERT_TRUE(wine.ShowsExpected());
  for (const auto& [columns, rows] : {std::pair{100, 30}, std::pair{90, 26}}) {
    wine.session().Resize(columns, rows);
    wine.Press("Down", "Down");
    ASSERT_TRUE(wine.ShowsExpected()) << columns << " x " << rows;
  }
  wine.session().Resize(platform::kColumns, platform::kRows);
  wine.Press("NPage", "PgDn");
  EXPECT_TRUE(wine.ShowsExpected());
}

// Where standard output is no console, the document's text goes there as
// on Linux, byte for byte.
TEST(ConsoleInWine, RedirectedOutputGetsThePlainText) {
  WineCase wine("~1FCaf\x82 ~~\r\n~#1Line two ~/X{echo no}\r\n");
  const std::string windows = wine.Run(Wine::Program("doc.exe") + " | cat");
  EXPECT_EQ(windows, wine.Run(Foliant() + " view doc.exe | cat"));
  EXPECT_NE(windows.find("Caf\xC3\xA9 ~\n"), std::string::npos) << windows;
}

}  // namespace
}  // namespace foliant::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  using foliant::testing::Wine;
  if (!Wine::Available()) {
    std::printf("wine64 or tmux is not installed: the Windows viewer is not tested\n");
    return foliant::testing::kSkipped;
  }
  if (!Wine::Start()) {
    std::printf("wine would not start\n");
    Wine::Stop();
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const int result = RUN_ALL_TESTS();
  std::printf("the cases took %.1f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  Wine::Stop();
  return result;
}
