// The run escape on the headless machine: the blue screen, the command's
// output, the closing message, the wait for a key and the top of the document.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "output/run_command.h"
#include "support/test_support.h"

namespace foliant::testing {
namespace {

using namespace std::string_literals;

// The attribute byte that WholeScreenHas expects in each cell while a command's output or the
// refusal message is up.
constexpr uint8_t kBlue = 0x1F;
constexpr uint8_t kDocumentColour = 0x2E;  // unlike the command screen's colour
const std::string kPressKey = "Press any key to continue.......";
const std::string kCommandsOff = "Commands are off; run with --allow-commands to allow them.";

// Called with no arguments, this gives an empty environment and lets commands run. The text
// attribute is set here so that a redrawn document can be told from the command screen by colour
// alone.
RunConfig Commands(std::vector<std::string> environment = {},
                   output::CommandPolicy policy = output::CommandPolicy::kRun) {
  RunConfig config;
  config.pack.text_attribute = kDocumentColour;
  config.host.environment = std::move(environment);
  config.viewer.commands = policy;
  return config;
}

// A document whose line 30, below the first page, runs a command.
std::string CommandBelowFirstPage(const std::string& escape) {
  // The escape must come without its newline, since one is added below. The lines after it keep it
  // from being the last line of the document.
  std::string text = NumberedLines(30);
  text += escape + "\n";
  text += NumberedLines(10);
  return text;
}

std::string Repeated(const std::string& part, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += part;
  }
  return text;
}

std::string Trimmed(std::string row) {
  // On an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole row
  // is erased and the result is empty.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// The screen's rows without trailing blanks, down to the last row with text.
std::vector<std::string> ScreenText(const HeadlessRun& run) {
  std::vector<std::string> rows;
  for (int row = 0; row < platform::kRows; ++row) {
    rows.push_back(Trimmed(run.Row(row)));
  }
  // Only empty rows at the bottom go. A blank row between the output and the closing message stays
  // as "", which is why the expected lists hold an empty string before kPressKey.
  while (!rows.empty() && rows.back().empty()) {
    rows.pop_back();
  }
  return rows;
}

bool WholeScreenHas(const HeadlessRun& run, uint8_t attribute) {
  for (int row = 0; row < platform::kRows; ++row) {
    if (!run.RowHasAttribute(row, attribute)) {
      return false;
    }
  }
  return true;
}

// The count includes the descriptor that opendir itself holds. It is there in each call, so two
// counts can be compared but a single one is one too high. The "." and ".." entries are skipped.
int OpenDescriptors() {
  int count = 0;
  DIR* folder = opendir("/proc/self/fd");
  while (dirent* entry = readdir(folder)) {
    count += entry->d_name[0] != '.' ? 1 : 0;
  }
  closedir(folder);
  return count;
}

bool NoChildLeft() {
  // With WNOHANG, waitpid gives 0 while a child still runs and a process id for one that has
  // ended, so -1 with ECHILD is the only answer that means no child exists. A child that has ended
  // is reaped by this call, so a second call could pass where the first failed.
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(RunCommand, OutputOnTheBlueScreenThenTheMessageAndTheWait) {
  // The shell's printf turns \n and \r\n into line ends, and both must start a new row at the left
  // edge. "kept" has no line end, so the text that echo sends to standard error has to follow it
  // on the same row, which shows that both streams reach the screen in order.
  HeadlessRun run("~/X{echo first; printf 'lone\\nends\\r\\nkept'; echo ' and err' >&2}\n", "",
                  Commands());
  EXPECT_FALSE(run.outcome().ended);  // still waiting for the key
  EXPECT_TRUE(WholeScreenHas(run, kBlue));
  const std::vector<std::string> expected = {"first",        "lone", "ends",
                                             "kept and err", "",     kPressKey};
  EXPECT_EQ(ScreenText(run), expected);
  // The message is on row 5, after four rows of output and a blank one, and is 32 characters long,
  // so the cursor rests just behind it.
  EXPECT_EQ(run.machine().Cursor(), (platform::CursorPosition{5, 32}));
}

TEST(RunCommand, KeyEndsTheWaitAndTheDocumentShowsFromItsTop) {
  // The escape lies past the horizontal offset of 20 so that it is drawn.
  const std::string escape = std::string(25, '.') + "~/X{echo ran}";
  // Right moves the view sideways first, and PgDn then brings the escape's line into view, which
  // runs the command. No key follows, so the run stops in the wait.
  HeadlessRun waiting(CommandBelowFirstPage(escape), "Right PgDn", Commands());
  EXPECT_EQ(ScreenText(waiting), (std::vector<std::string>{"ran", "", kPressKey}));

  // The key is taken by the wait, not seen by the main loop: only a second
  // Down scrolls.
  HeadlessRun after(CommandBelowFirstPage(escape), "Right PgDn Down", Commands());
  EXPECT_FALSE(after.outcome().ended);
  EXPECT_EQ(after.Text(1, 0, 6), "Line 0");
  // Column 001 shows that the return to the top also undoes the sideways move that Right made.
  EXPECT_EQ(after.RowCol(), "0001/001");
  EXPECT_EQ(after.Attribute(1, 0), kDocumentColour);
  HeadlessRun scrolled(CommandBelowFirstPage(escape), "Right PgDn Down Down", Commands());
  EXPECT_EQ(scrolled.Text(1, 0, 6), "Line 1");
  EXPECT_EQ(scrolled.RowCol(), "0002/001");
}

TEST(RunCommand, EnvironmentNamesTheInterpreter) {
  // /bin/echo as the interpreter shows the arguments it is given.
  const std::string padding(300, 'p');
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    // Tells which program ran: /bin/echo prints its arguments, "-c echo hello", while a shell runs
    // the command and prints only "hello".
    std::string first_row;
  } cases[] = {
      {"first variable", {"COMSPEC=/bin/echo", "PATH=/usr/bin:/bin"}, "-c echo hello"},
      {"after a short PATH", {"PATH=/usr/bin:/bin", "COMSPEC=/bin/echo"}, "-c echo hello"},
      // Only the variable named exactly COMSPEC names it, wherever it stands.
      {"XCOMSPEC comes first", {"XCOMSPEC=/bin/echo", "COMSPEC=/bin/sh"}, "hello"},
      {"COMSPEC= inside a value", {"FOO=aCOMSPEC=/bin/echo"}, "hello"},
      {"lower case is another name", {"comspec=/bin/echo"}, "hello"},
      {"missing: the POSIX shell", {"PATH=/usr/bin:/bin", "HOME=/"}, "hello"},
      {"empty environment", {}, "hello"},
      {"beyond the first 255 bytes", {"LONG=" + padding, "COMSPEC=/bin/echo"}, "-c echo hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessRun run("~/X{echo hello}\n", "", Commands(c.environment));
    EXPECT_EQ(ScreenText(run), (std::vector<std::string>{c.first_row, "", kPressKey}));
  }
}

TEST(RunCommand, CommandThatCannotBeStartedEndsLikeOneThatRan) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    // A std::string and not a char pointer, so that the NUL inside one of the commands does not
    // cut the text short.
    std::string text;
  } cases[] = {
      {"no such interpreter", {"COMSPEC=/no/such/interpreter"}, "~/X{echo hello}\n"},
      {"empty interpreter name", {"COMSPEC="}, "~/X{echo hello}\n"},
      {"not a program", {"COMSPEC=/"}, "~/X{echo hello}\n"},
      {"a NUL in the command", {}, "~/X{echo a\0b}\n"s},
      // A relative name that would reach /bin/sh from any folder.
      {"relative interpreter", {"COMSPEC=" + Repeated("../", 64) + "bin/sh"}, "~/X{echo hello}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessRun run(c.text, "", Commands(c.environment));
    EXPECT_TRUE(WholeScreenHas(run, kBlue));
    // Nothing was printed, so the blank row is the screen's first and the message its second, the
    // same picture as after a command that ran silently.
    EXPECT_EQ(ScreenText(run), (std::vector<std::string>{"", kPressKey}));
    // The text's own newline is cut off because CommandBelowFirstPage adds one. The x is the key
    // that ends the wait.
    HeadlessRun after(CommandBelowFirstPage(c.text.substr(0, c.text.size() - 1)), "PgDn x",
                      Commands(c.environment));
    EXPECT_EQ(after.Text(1, 0, 6), "Line 0");
  }
}

TEST(RunCommand, ViewerSurvivesWhateverTheCommandDoes) {
  struct Case {
    const char* command;
    std::string first_row;  // what the shell says, if anything
  } cases[] = {
      {"exit 7", ""},
      {"kill -KILL $$", ""},
      {"kill -INT $$", ""},
      {"no-such-command-here", "no-such-command-here"},
      {"read line; echo \"[$line]\"", "[]"},  // no input: /dev/null
      {"-i", "-i: not found"},                // a command, not the shell's options
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    HeadlessRun run(CommandBelowFirstPage(std::string("~/X{") + c.command + "}"), "PgDn",
                    Commands());
    const std::vector<std::string> rows = ScreenText(run);
    // A silent command leaves the blank row and the message, one with output a row more. The check
    // is fatal because rows[0] and rows.back() are read below.
    ASSERT_EQ(rows.size(), c.first_row.empty() ? 2u : 3u);
    // A search and not a comparison, since the shell may put its own name before the complaint. An
    // empty first_row is found in any row, so silent commands pass.
    EXPECT_NE(rows[0].find(c.first_row), std::string::npos) << rows[0];
    EXPECT_EQ(rows.back(), kPressKey);
    HeadlessRun after(CommandBelowFirstPage(std::string("~/X{") + c.command + "}"), "PgDn x",
                      Commands());
    EXPECT_EQ(after.RowCol(), "0001/001");
  }
}

TEST(RunCommand, TheWholeBracedTextIsTheCommand) {
  // Past the 123 characters that a DOS command tail holds, and ended by the
  // line's CR when no closing brace comes.
  const std::string word(200, 'w');
  HeadlessRun run("~/X{echo " + word + "\n", "", Commands());
  // The 200 characters wrap at the screen's 80 columns into rows of 80, 80 and 40, so a command
  // cut short anywhere would show as a shorter last row.
  const std::vector<std::string> expected = {word.substr(0, 80), word.substr(80, 80),
                                             word.substr(160), "", kPressKey};
  EXPECT_EQ(ScreenText(run), expected);
}

TEST(RunCommand, RefusedCommandShowsWhyAndRunsNothing) {
  // The process id keeps test processes that run at the same time from sharing the file. It is
  // removed first because a leftover would look like a command that ran.
  const std::filesystem::path marker =
      std::filesystem::temp_directory_path() / ("foliant-refused-" + std::to_string(getpid()));
  std::filesystem::remove(marker);
  const std::string text = "~/X{touch " + marker.string() + "}\n";
  HeadlessRun run(text, "", Commands({}, output::CommandPolicy::kRefuse));
  EXPECT_TRUE(WholeScreenHas(run, kBlue));
  EXPECT_EQ(ScreenText(run), (std::vector<std::string>{kCommandsOff, "", kPressKey}));
  EXPECT_FALSE(std::filesystem::exists(marker));

  HeadlessRun after(CommandBelowFirstPage(text.substr(0, text.size() - 1)), "PgDn x",
                    Commands({}, output::CommandPolicy::kRefuse));
  EXPECT_EQ(after.RowCol(), "0001/001");
  EXPECT_FALSE(std::filesystem::exists(marker));

  // The control for the checks above: the same text under the running policy does create the
  // marker, so its absence after a refusal means that the command was not run.
  HeadlessRun allowed(text, "", Commands());
  EXPECT_TRUE(std::filesystem::exists(marker));
  std::filesystem::remove(marker);
}

TEST(RunCommand, WithoutBraceRunsNothingAndGoesToTheTop) {
  // Both policies must act alike here. With no command there is nothing to refuse, so no message
  // and no wait appear, and the document is back at its top without a further key.
  for (const output::CommandPolicy policy :
       {output::CommandPolicy::kRun, output::CommandPolicy::kRefuse}) {
    HeadlessRun run(CommandBelowFirstPage("~/Xecho hello"), "PgDn", Commands({}, policy));
    EXPECT_EQ(run.Text(1, 0, 6), "Line 0");
    EXPECT_EQ(run.RowCol(), "0001/001");
    EXPECT_EQ(run.Attribute(1, 0), kDocumentColour);
  }
}

TEST(RunCommand, ThousandsOfRunsLeaveNothingBehind) {
  // The escape on the second page runs its command each time PgDn shows
  // that page; the key after the message goes back to the top.
  constexpr int kRuns = 2000;
  std::string keys;
  // The loop gives 1999 runs, each with the key that ends its wait, and the PgDn after it gives
  // the 2000th, which is left waiting so that its screen can be checked.
  for (int i = 0; i < kRuns - 1; ++i) {
    keys += "PgDn x ";
  }
  keys += "PgDn";
  std::string text;
  for (int i = 0; i < 30; ++i) {
    // A page holds 23 lines, so index 23 is the first line of the second page and the command does
    // not run when the document opens.
    text += i == 23 ? "~/X{true}\n" : "Line\n";
  }
  // Taken before the run, so that descriptors the test process already holds do not count as left
  // behind.
  const int descriptors = OpenDescriptors();
  HeadlessRun run(text, keys, Commands());
  EXPECT_EQ(ScreenText(run), (std::vector<std::string>{"", kPressKey}));
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_TRUE(NoChildLeft());
}

TEST(FindInterpreter, TakesTheVariableNamedExactlyComspec) {
  using Bytes = std::string;
  struct Case {
    const char* name;
    Bytes block;
    // No value means that the variable is absent, while an empty string means that it is set to
    // nothing. InterpreterCommand depends on the difference: under the POSIX style the first falls
    // back to /bin/sh and the second cannot be started.
    std::optional<std::string> found;
  } cases[] = {
      {"first", "COMSPEC=/bin/a\0PATH=/bin\0\0"s, "/bin/a"},
      {"after another", "PATH=/bin\0COMSPEC=/bin/a\0\0"s, "/bin/a"},
      {"after XCOMSPEC", "XCOMSPEC=/x\0COMSPEC=/y\0\0"s, "/y"},
      {"only XCOMSPEC", "XCOMSPEC=/x\0\0"s, std::nullopt},
      {"inside a value", "A=COMSPEC=/v\0\0"s, std::nullopt},
      {"inside a value, then its own", "FOO=aCOMSPEC=/v\0COMSPEC=/w\0\0"s, "/w"},
      {"the first of two", "COMSPEC=/p\0COMSPEC=/q\0\0"s, "/p"},
      {"a longer name", "COMSPECS=/x\0\0"s, std::nullopt},
      {"empty value", "COMSPEC=\0\0"s, ""},
      {"value runs to the block's end", "COMSPEC=/open"s, "/open"},
      {"lower case", "comspec=/x\0\0"s, std::nullopt},
      {"no equals sign", "COMSPEC\0\0"s, std::nullopt},
      {"empty block", "\0"s, std::nullopt},
      {"nothing at all", ""s, std::nullopt},
      {"after the block's end", "A=1\0\0COMSPEC=/x\0\0"s, std::nullopt},
      {"equals at byte 254", Bytes(247, 'a') + "\0COMSPEC=/last\0\0"s, "/last"},
      {"far beyond byte 255", "LONG=" + Bytes(70000, 'a') + "\0COMSPEC=/late\0\0"s, "/late"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The length comes from the string, so the NULs between entries are included but the
    // terminator that std::string adds is not. A block that stops without a NUL, such as
    // "COMSPEC=/open", is therefore tested as just that.
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(c.block.data()), c.block.size());
    EXPECT_EQ(output::FindInterpreter(bytes), c.found);
  }
}

// An environment block and a command, and the command line they make.
struct CommandCase {
  // Entries each end in a NUL, and an empty entry ends the block.
  std::string block;
  std::string command;
  std::string program;  // empty: cannot be started
  // Without the program's own name, and not looked at when program is empty.
  std::vector<std::string> arguments;
};

void ExpectCommandLines(std::span<const CommandCase> cases, platform::CommandStyle style) {
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.block + " " + c.command);
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(c.block.data()), c.block.size());
    const std::optional<output::CommandLine> line =
        output::InterpreterCommand(bytes, c.command, style);
    // A failure here returns from this helper at once, so the remaining cases of the table are not
    // tried.
    ASSERT_EQ(line.has_value(), !c.program.empty());
    if (line) {
      EXPECT_EQ(line->program, c.program);
      EXPECT_EQ(line->arguments, c.arguments);
    }
  }
}

// /bin/sh stands in only when the variable is absent; one that is set but empty or relative gives
// no command line. A command that begins with a dash gets "--" before it, and one that holds a NUL
// is refused, as a C string argument would end there.
TEST(InterpreterCommand, AbsoluteInterpreterGetsDashCAndTheCommandAsOneArgument) {
  const CommandCase cases[] = {
      {"PATH=/bin\0\0"s, "ls -l; echo 'a b'", "/bin/sh", {"-c", "ls -l; echo 'a b'"}},
      {"COMSPEC=/bin/bash\0\0"s, "ls", "/bin/bash", {"-c", "ls"}},
      {"\0"s, "", "/bin/sh", {"-c", ""}},
      // Not options of the interpreter, but the command.
      {"\0"s, "-i", "/bin/sh", {"-c", "--", "-i"}},
      {"\0"s, "--rcfile x", "/bin/sh", {"-c", "--", "--rcfile x"}},
      {"COMSPEC=bash\0\0"s, "ls", "", {}},
      {"COMSPEC=./sh\0\0"s, "ls", "", {}},
      {"COMSPEC=\0\0"s, "ls", "", {}},
      {"COMSPEC=C:\\COMMAND.COM\0\0"s, "ls", "", {}},
      {"\0"s, "echo a\0b"s, "", {}},
  };
  ExpectCommandLines(cases, platform::CommandStyle::kPosix);
}

// The path must start with a drive, a colon and a slash of either kind, or with two backslashes
// and a server. "C:cmd.exe" and "\cmd.exe" are refused because they depend on the current folder
// or drive. A leading dash needs no "--" here: -x is passed as "-x" within its quotes.
TEST(InterpreterCommand, WindowsInterpreterGetsTheCommandQuotedAfterSlashSSlashC) {
  const CommandCase cases[] = {
      {"COMSPEC=C:\\windows\\system32\\cmd.exe\0\0"s,
       "dir /w",
       "C:\\windows\\system32\\cmd.exe",
       {"/s", "/c", "\"dir /w\""}},
      // The interpreter takes the outer quotes off, and the command's own stay.
      // Windows spells it ComSpec, and looks it up in any case.
      {"PATH=C:\\windows\0ComSpec=C:\\cmd.exe\0\0"s, "ver", "C:\\cmd.exe", {"/s", "/c", "\"ver\""}},
      {"XCOMSPEC=C:\\x.exe\0\0"s, "ver", "", {}},
      {"COMSPEC=c:/cmd.exe\0\0"s,
       "\"C:\\Program Files\\x.exe\" \"a b\"",
       "c:/cmd.exe",
       {"/s", "/c", "\"\"C:\\Program Files\\x.exe\" \"a b\"\""}},
      {"COMSPEC=\\\\server\\tools\\cmd.exe\0\0"s,
       "-x",
       "\\\\server\\tools\\cmd.exe",
       {"/s", "/c", "\"-x\""}},
      // No POSIX shell to fall back on, and no name looked up in the folder.
      {"PATH=C:\\windows\0\0"s, "dir", "", {}},
      {"COMSPEC=cmd.exe\0\0"s, "dir", "", {}},
      {"COMSPEC=C:cmd.exe\0\0"s, "dir", "", {}},
      {"COMSPEC=\\cmd.exe\0\0"s, "dir", "", {}},
      {"COMSPEC=/bin/sh\0\0"s, "dir", "", {}},
      {"COMSPEC=C:\\cmd.exe\0\0"s, "echo a\0b"s, "", {}},
  };
  // The style is an argument and not taken from the platform, so the Windows rules are checked on
  // the same machine as the POSIX ones.
  ExpectCommandLines(cases, platform::CommandStyle::kWindows);
}

}  // namespace
}  // namespace foliant::testing
