#include "hosts/terminal/terminal_description.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>

// term.h defines a macro for every capability name, so it comes last and
// nothing here is named after a capability.
#include <curses.h>
#include <term.h>

namespace foliant::terminal {

namespace {

std::string StringCapability(const char* capability) {
  const char* value = tigetstr(const_cast<char*>(capability));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
    return {};
  }
  return WithoutPadding(value);
}

bool FlagCapability(const char* capability) {
  return tigetflag(const_cast<char*>(capability)) > 0;
}

int NumberCapability(const char* capability) {
  return tigetnum(const_cast<char*>(capability));
}

// A parameterised string, expanded at use; empty where the description
// lacks it or it does not expand.
std::function<std::string(int, int)> Expander(std::string control) {
  if (control.empty()) {
    return {};
  }
  return [control = std::move(control)](int first, int second) {
    const char* expanded = tiparm(control.c_str(), first, second);
    return expanded == nullptr ? std::string() : WithoutPadding(expanded);
  };
}

std::function<std::string(int)> OneParameter(std::string control) {
  if (control.empty()) {
    return {};
  }
  return [expand = Expander(std::move(control))](int value) { return expand(value, 0); };
}

struct DescribedKey {
  const char* capability;
  platform::Key key;
};

// clang-format off
constexpr std::array<DescribedKey, 22> kDescribedKeys{{
    {"kcuu1", {0x00, platform::scan::kUp}},     {"kcud1", {0x00, platform::scan::kDown}},
    {"kcub1", {0x00, platform::scan::kLeft}},   {"kcuf1", {0x00, platform::scan::kRight}},
    {"kpp", {0x00, platform::scan::kPgUp}},     {"knp", {0x00, platform::scan::kPgDn}},
    {"khome", {0x00, platform::scan::kHome}},   {"kend", {0x00, platform::scan::kEnd}},
    {"kich1", {0x00, platform::scan::kInsert}}, {"kdch1", {0x00, platform::scan::kDelete}},
    {"kcbt", {0x00, platform::scan::kTab}},     {"kent", {0x0D, platform::scan::kEnter}},
    {"kf1", platform::FunctionKey(1)},          {"kf2", platform::FunctionKey(2)},
    {"kf3", platform::FunctionKey(3)},          {"kf4", platform::FunctionKey(4)},
    {"kf5", platform::FunctionKey(5)},          {"kf6", platform::FunctionKey(6)},
    {"kf7", platform::FunctionKey(7)},          {"kf8", platform::FunctionKey(8)},
    {"kf9", platform::FunctionKey(9)},          {"kf10", platform::FunctionKey(10)},
}};
// clang-format on
static_assert(std::ranges::none_of(kDescribedKeys,
                                   [](const DescribedKey& row) {
                                     return row.capability == nullptr;
                                   }),
              "every row of the table is filled");

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool NamedLikeXterm(std::string_view name) {
  for (std::string_view family : {"xterm", "tmux", "screen", "rxvt"}) {
    if (StartsWith(name, family)) {
      return true;
    }
  }
  return false;
}

ColourDepth DepthOf(int colours, bool has_colour_strings) {
  if (!has_colour_strings || colours < 8) {
    return ColourDepth::kMonochrome;
  }
  if (colours >= 256) {
    return ColourDepth::k256;
  }
  return colours >= 16 ? ColourDepth::kAnsi16 : ColourDepth::kAnsi8;
}

TerminalControls ReadControls() {
  TerminalControls controls;
  const std::string foreground = StringCapability("setaf");
  const std::string background = StringCapability("setab");
  controls.depth = DepthOf(NumberCapability("colors"), !foreground.empty() && !background.empty());
  controls.move_cursor = Expander(StringCapability("cup"));
  // Called only at a colour depth, but never left empty.
  const auto colour = [](std::string control) -> std::function<std::string(int)> {
    if (std::function<std::string(int)> expand = OneParameter(std::move(control))) {
      return expand;
    }
    return [](int) { return std::string(); };
  };
  controls.foreground_colour = colour(foreground);
  controls.background_colour = colour(background);
  controls.reset_style = StringCapability("sgr0");
  controls.bold = StringCapability("bold");
  controls.blink = StringCapability("blink");
  controls.reverse = StringCapability("rev");
  controls.underline = StringCapability("smul");
  controls.show_cursor = StringCapability("cnorm");
  controls.hide_cursor = StringCapability("civis");
  controls.clear_all = StringCapability("clear");
  if (controls.clear_all.empty()) {
    controls.clear_all = controls.move_cursor(0, 0) + StringCapability("ed");
  }
  controls.scrolls_at_last_cell = FlagCapability("am") && !FlagCapability("xenl");
  controls.scroll_region = Expander(StringCapability("csr"));
  controls.scroll_line_forward = StringCapability("ind");
  controls.scroll_line_reverse = StringCapability("ri");
  controls.scroll_lines_forward = OneParameter(StringCapability("indn"));
  controls.scroll_lines_reverse = OneParameter(StringCapability("rin"));
  return controls;
}

void ReadKeys(TerminalDescription& description) {
  for (const DescribedKey& described : kDescribedKeys) {
    const std::string bytes = StringCapability(described.capability);
    if (!bytes.empty()) {
      description.keys.push_back({bytes, described.key});
    }
  }
  const std::string backspace = StringCapability("kbs");
  if (backspace.size() == 1) {
    description.backspace_bytes.push_back(static_cast<uint8_t>(backspace[0]));
  } else if (!backspace.empty()) {
    description.keys.push_back({backspace, platform::Key{0x08, platform::scan::kBackspace}});
  }
}

// The window title: the description's own status line when it is one
// (an operating system command), else xterm's, for terminals that follow it.
void ReadTitle(TerminalDescription& description) {
  const std::string start = StringCapability("tsl");
  const std::string end = StringCapability("fsl");
  if (StartsWith(start, "\x1b]") && !end.empty() && start.find('%') == std::string::npos) {
    description.title_start = start;
    description.title_end = end;
  } else if (description.xterm_like) {
    description.title_start = std::string("\x1b]2;");
    description.title_end = std::string("\x07");
  }
}

}  // namespace

std::string WithoutPadding(const std::string& control) {
  std::string out;
  for (std::size_t i = 0; i < control.size(); ++i) {
    if (control[i] == '$' && i + 1 < control.size() && control[i + 1] == '<') {
      const std::size_t close = control.find('>', i + 2);
      if (close != std::string::npos) {
        i = close;
        continue;
      }
    }
    out.push_back(control[i]);
  }
  return out;
}

std::optional<TerminalDescription> DescribeTerminal(const std::string& name, std::string& error) {
  if (name.empty()) {
    error = "TERM is not set, so the terminal's type is not known";
    return std::nullopt;
  }
  int status = 0;
  if (setupterm(name.c_str(), STDOUT_FILENO, &status) != OK) {
    error = "the terminal type '" + name + "' is not in the terminfo database";
    return std::nullopt;
  }
  TerminalDescription description;
  description.name = name;
  const bool addressable = !StringCapability("cup").empty();
  if (addressable) {
    description.controls = ReadControls();
    description.xterm_like = FlagCapability("XT") || NamedLikeXterm(name);
    description.beep = StringCapability("bel");
    ReadKeys(description);
    ReadTitle(description);
  }
  del_curterm(cur_term);
  if (!addressable) {
    error = "the terminal type '" + name + "' cannot move its cursor";
    return std::nullopt;
  }
  return description;
}

}  // namespace foliant::terminal
