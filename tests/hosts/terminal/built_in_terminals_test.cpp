// The terminal descriptions built into the program: the same as the terminfo
// entries they were made from, and the stand-in for the current
// xterm-compatible emulators whose entries a machine lacks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "hosts/terminal/built_in_terminals.h"
#include "hosts/terminal/terminal_description.h"

// term.h defines a macro for every capability name, so it comes last.
#include <curses.h>
#include <term.h>

namespace foliant::terminal {
namespace {

TEST(BuiltInTerminals, AreTheCommonTerminalsAsTheirTerminfoEntriesDescribeThem) {
  const std::set<std::string> expected = {
      "xterm-256color", "xterm", "tmux-256color",         "tmux",  "screen-256color",
      "screen",         "linux", "rxvt-unicode-256color", "vt100", "ansi"};
  std::set<std::string> built_in;
  for (const BuiltInTerminal& terminal : BuiltInTerminals()) {
    built_in.insert(terminal.name);
    const std::optional<TerminalCapabilities> from_table = BuiltInCapabilities(terminal.name);
    const std::optional<TerminalCapabilities> from_database =
        ReadTerminfoCapabilities(terminal.name);
    ASSERT_TRUE(from_table);
    ASSERT_TRUE(from_database) << terminal.name;
    EXPECT_EQ(*from_table, *from_database) << terminal.name;
    EXPECT_FALSE(from_table->String("cup").empty()) << terminal.name;
  }
  EXPECT_EQ(built_in, expected);
}

// The capabilities as ncurses looks them up by name.
std::optional<TerminalCapabilities> ByName(const std::string& name) {
  int status = 0;
  if (setupterm(name.c_str(), STDOUT_FILENO, &status) != OK) {
    return std::nullopt;
  }
  TerminalCapabilities capabilities;
  for (const char* capability : kStringCapabilities) {
    const char* value = tigetstr(capability);
    if (value != nullptr && value != reinterpret_cast<const char*>(-1)) {
      capabilities.strings.emplace(capability, value);
    }
  }
  for (const char* capability : kFlagCapabilities) {
    if (tigetflag(capability) > 0) {
      capabilities.flags.emplace(capability);
    }
  }
  for (const char* capability : kNumberCapabilities) {
    // ncurses keeps numbers as short in the variables a program reads.
    if (const int value = tigetnum(capability); value >= 0) {
      capabilities.numbers.emplace(capability, std::min(value, 0x7FFF));
    }
  }
  del_curterm(cur_term);
  return capabilities;
}

// What the host reads of a terminal from term.h's variables is what ncurses
// finds by the capabilities' names, for every entry of the database.
TEST(TerminfoCapabilities, AreWhatNcursesFindsByTheirNames) {
  std::set<std::string> names;
  for (const char* folder : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::error_code error;
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder, error)) {
      if (file.is_regular_file() && file.path().parent_path().filename().string().size() <= 2) {
        names.insert(file.path().filename().string());
      }
    }
  }
  ASSERT_GE(names.size(), 10u);
  int compared = 0;
  int with_xt = 0;
  for (const std::string& name : names) {
    const std::optional<TerminalCapabilities> read = ReadTerminfoCapabilities(name);
    if (!read) {
      continue;  // an entry that ncurses finds damaged, or one it cannot set up
    }
    const std::optional<TerminalCapabilities> by_name = ByName(name);
    ASSERT_TRUE(by_name) << name;
    EXPECT_EQ(*read, *by_name) << name;
    ++compared;
    with_xt += read->Flag("XT") ? 1 : 0;
  }
  EXPECT_GE(compared, static_cast<int>(names.size()) * 9 / 10);
  EXPECT_GT(with_xt, 0);
}

TEST(BuiltInTerminals, GiveWorkingDescriptions) {
  struct Case {
    const char* name;
    ColourDepth depth;
    bool xterm_like;
  };
  for (const Case& terminal :
       {Case{"xterm-256color", ColourDepth::k256, true}, Case{"xterm", ColourDepth::kAnsi8, true},
        Case{"tmux-256color", ColourDepth::k256, true}, Case{"screen", ColourDepth::kAnsi8, true},
        Case{"linux", ColourDepth::kAnsi8, false},
        Case{"rxvt-unicode-256color", ColourDepth::k256, true},
        Case{"vt100", ColourDepth::kMonochrome, false}, Case{"ansi", ColourDepth::kAnsi8, false}}) {
    std::string error;
    const std::optional<TerminalDescription> description =
        DescribeCapabilities(terminal.name, *BuiltInCapabilities(terminal.name), error);
    ASSERT_TRUE(description) << terminal.name << ": " << error;
    EXPECT_EQ(description->controls.depth, terminal.depth) << terminal.name;
    EXPECT_EQ(description->xterm_like, terminal.xterm_like) << terminal.name;
    EXPECT_EQ(description->controls.move_cursor(2, 4), "\x1b[3;5H") << terminal.name;
    EXPECT_FALSE(description->keys.empty()) << terminal.name;
  }
}

TEST(BuiltInTerminals, StandInForCurrentXtermCompatibleEmulators) {
  for (const char* name :
       {"xterm-kitty", "foot", "xterm-ghostty", "wezterm", "xterm-new-emulator", "alacritty"}) {
    EXPECT_EQ(BuiltInStandIn(name), "xterm-256color") << name;
  }
  // Near misses: xterm itself, the prefix with nothing after it, and footx, which shows that foot
  // has to match as a whole name.
  for (const char* name : {"xterm", "xterm-", "vt52", "tmux-direct", "dumb", "footx", ""}) {
    EXPECT_EQ(BuiltInStandIn(name), std::nullopt) << name;
  }
}

// A type with no entry anywhere that follows xterm gets the built-in
// xterm-256color description, and a notice that says so; any other the
// plain ANSI one.
TEST(BuiltInTerminals, AnUnknownXtermTypeIsDescribedWithANotice) {
  std::string error;
  const std::optional<TerminalDescription> description =
      DescribeTerminal("xterm-foliant-unknown", error);
  ASSERT_TRUE(description) << error;
  EXPECT_EQ(description->controls.depth, ColourDepth::k256);
  EXPECT_TRUE(description->xterm_like);
  EXPECT_NE(description->notice.find("'xterm-foliant-unknown'"), std::string::npos);
  EXPECT_NE(description->notice.find("xterm-256color"), std::string::npos);
  EXPECT_EQ(description->notice.find('\n'), std::string::npos);

  const std::optional<TerminalDescription> known = DescribeTerminal("xterm-256color", error);
  ASSERT_TRUE(known) << error;
  EXPECT_EQ(known->notice, "");
  const std::optional<TerminalDescription> other = DescribeTerminal("foliant-unknown", error);
  ASSERT_TRUE(other) << error;
  EXPECT_NE(other->notice.find("'foliant-unknown'"), std::string::npos);
  EXPECT_NE(other->notice.find("built-in ansi description"), std::string::npos);
}

}  // namespace
}  // namespace foliant::terminal
