#include "hosts/terminal/terminal_description.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "hosts/terminal/built_in_terminals.h"
#include "hosts/terminal/terminal_capabilities.h"
#include "os/process_environment.h"

// term.h defines a macro for every capability name, so it comes last and
// nothing here is named after a capability.
#include <curses.h>
#include <term.h>

namespace foliant::terminal {

namespace {

// The description of a terminal whose type is not known.
constexpr std::string_view kPlainAnsi = "ansi";

// A parameterised string, expanded at use; empty where the description
// lacks it or it does not expand.
std::function<std::string(int, int)> Expander(std::string control) {
  // An empty result lets callers test the function itself to learn whether the terminal has the
  // control; a lambda around an empty string would look like one it has.
  if (control.empty()) {
    return {};
  }
  return [control = std::move(control)](int first, int second) {
    const char* expanded = tiparm(control.c_str(), first, second);
    // tiparm returns a buffer of the library's own that a later expansion may overwrite, so the
    // text is copied out at once.
    return expanded == nullptr ? std::string() : WithoutPadding(expanded);
  };
}

// The empty control is caught here as well as in Expander: the lambda below would be a non-empty
// function around an empty one, which passes the test for a missing control and throws
// std::bad_function_call when called.
std::function<std::string(int)> OneParameter(std::string control) {
  if (control.empty()) {
    return {};
  }
  return [expand = Expander(std::move(control))](int value) { return expand(value, 0); };
}

// Pairs a terminfo key capability with the key that ReadKeys reports for its bytes. The names must
// be in kStringCapabilities, which String asserts.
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
                                     // An array given fewer rows than its size fills the rest with
                                     // null names, and those would reach String as a null string.
                                     return row.capability == nullptr;
                                   }),
              "every row of the table is filled");

// substr stops at the end of the text, so a text shorter than the prefix just compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Matches by prefix, so variants such as xterm-256color or screen.linux count too.
bool NamedLikeXterm(std::string_view name) {
  for (std::string_view family : {"xterm", "tmux", "screen", "rxvt"}) {
    if (StartsWith(name, family)) {
      return true;
    }
  }
  return false;
}

// Rounds down to the nearest depth the painter knows: 88 colours give kAnsi16, 8 give kAnsi8. A
// description without a colour count reports -1 and ends up monochrome, as does one that lacks
// either colour string, whatever its count.
ColourDepth DepthOf(int colours, bool has_colour_strings) {
  if (!has_colour_strings || colours < 8) {
    return ColourDepth::kMonochrome;
  }
  if (colours >= 256) {
    return ColourDepth::k256;
  }
  return colours >= 16 ? ColourDepth::kAnsi16 : ColourDepth::kAnsi8;
}

TerminalControls ReadControls(const TerminalCapabilities& capabilities) {
  const auto string = [&capabilities](const char* name) {
    return WithoutPadding(capabilities.String(name));
  };
  TerminalControls controls;
  const std::string foreground = string("setaf");
  const std::string background = string("setab");
  controls.depth =
      DepthOf(capabilities.Number("colors"), !foreground.empty() && !background.empty());
  controls.move_cursor = Expander(string("cup"));
  // Called only at a colour depth, but never left empty.
  const auto colour = [](std::string control) -> std::function<std::string(int)> {
    // OneParameter gives an empty function for a missing string, which the condition tests. The
    // substitute returns no bytes, where calling an empty function would throw.
    if (std::function<std::string(int)> expand = OneParameter(std::move(control))) {
      return expand;
    }
    return [](int) { return std::string(); };
  };
  controls.foreground_colour = colour(foreground);
  controls.background_colour = colour(background);
  controls.reset_style = string("sgr0");
  controls.bold = string("bold");
  controls.blink = string("blink");
  controls.reverse = string("rev");
  controls.underline = string("smul");
  controls.show_cursor = string("cnorm");
  controls.hide_cursor = string("civis");
  controls.clear_all = string("clear");
  // Without a clear string, the screen is cleared by going to the top left corner and erasing from
  // there to the end; the move has to come first, since the erase starts at the cursor.
  // DescribeCapabilities has already turned away descriptions without cup, as move_cursor is
  // called here.
  if (controls.clear_all.empty()) {
    controls.clear_all = controls.move_cursor(0, 0) + string("ed");
  }
  controls.underline_off = string("rmul");
  controls.default_colours = string("op");
  controls.erase_line = string("el");
  controls.erases_in_background = capabilities.Flag("bce");
  // The two margin flags exclude each other: with automatic margins, xenl decides between a wrap
  // that waits for the next character and one that happens at once. Without automatic margins both
  // are false.
  controls.scrolls_at_last_cell = capabilities.Flag("am") && !capabilities.Flag("xenl");
  controls.deferred_wrap = capabilities.Flag("am") && capabilities.Flag("xenl");
  controls.to_line_start = string("cr");
  controls.up_one = string("cuu1");
  controls.down_one = string("cud1");
  controls.left_one = string("cub1");
  controls.right_one = string("cuf1");
  controls.up_by = OneParameter(string("cuu"));
  controls.down_by = OneParameter(string("cud"));
  controls.left_by = OneParameter(string("cub"));
  controls.right_by = OneParameter(string("cuf"));
  controls.move_to_column = OneParameter(string("hpa"));
  controls.move_to_row = OneParameter(string("vpa"));
  controls.home = string("home");
  controls.horizontal_tab = string("ht");
  // Number answers -1 for a missing capability, which becomes the 0 that stands for no tab stops.
  controls.tab_width = std::max(capabilities.Number("it"), 0);
  controls.save_place = string("sc");
  controls.restore_place = string("rc");
  controls.scroll_region = Expander(string("csr"));
  controls.scroll_line_forward = string("ind");
  controls.scroll_line_reverse = string("ri");
  controls.scroll_lines_forward = OneParameter(string("indn"));
  controls.scroll_lines_reverse = OneParameter(string("rin"));
  controls.line_drawing = {string("acsc"), string("smacs"), string("rmacs")};
  return controls;
}

void ReadKeys(const TerminalCapabilities& capabilities, TerminalDescription& description) {
  for (const DescribedKey& described : kDescribedKeys) {
    const std::string bytes = WithoutPadding(capabilities.String(described.capability));
    // Keys the terminal lacks are skipped, so no empty sequence gets into the list.
    if (!bytes.empty()) {
      description.keys.push_back({bytes, described.key});
    }
  }
  const std::string backspace = WithoutPadding(capabilities.String("kbs"));
  // A backspace of a single byte, such as 0x7F, is kept apart from the key sequences; a longer one
  // is listed as a sequence like other keys.
  if (backspace.size() == 1) {
    description.backspace_bytes.push_back(static_cast<uint8_t>(backspace[0]));
  } else if (!backspace.empty()) {
    description.keys.push_back({backspace, platform::Key{0x08, platform::scan::kBackspace}});
  }
}

// The window title: the description's own status line when it is one
// (an operating system command), else xterm's, for terminals that follow it.
void ReadTitle(const TerminalCapabilities& capabilities, TerminalDescription& description) {
  const std::string start = WithoutPadding(capabilities.String("tsl"));
  const std::string end = WithoutPadding(capabilities.String("fsl"));
  // The status line strings are used only as a complete pair that opens with ESC ]. A '%' means
  // the start takes a parameter, and since it is stored as it stands, without expansion, such a
  // string is passed over.
  if (StartsWith(start, "\x1b]") && !end.empty() && start.find('%') == std::string::npos) {
    description.title_start = start;
    description.title_end = end;
  } else if (description.xterm_like) {
    // ESC ]2; sets the window title in xterm's way, and the BEL ends it. This relies on xterm_like
    // having been set before the call.
    description.title_start = std::string("\x1b]2;");
    description.title_end = std::string("\x07");
  }
}

}  // namespace

std::string WithoutPadding(const std::string& control) {
  std::string out;
  for (std::size_t i = 0; i < control.size(); ++i) {
    // Padding has the form $<...>. A '$' without '<' after it, or a "$<" that is never closed, is
    // ordinary text and is copied.
    if (control[i] == '$' && i + 1 < control.size() && control[i + 1] == '<') {
      const std::size_t close = control.find('>', i + 2);
      if (close != std::string::npos) {
        // Moves to the '>' itself; the loop's increment then steps past it. In "A$<5>B" the index
        // goes from 1 to 4, then on to B at 5, and the result is "AB".
        i = close;
        continue;
      }
    }
    out.push_back(control[i]);
  }
  return out;
}

std::optional<TerminalDescription> DescribeTerminal(const std::string& name, std::string& error) {
  TerminfoEntry entry = TerminfoEntry::kMissing;
  std::optional<TerminalCapabilities> capabilities = ReadTerminfoCapabilities(name, &entry);
  const std::string why = name.empty() ? std::string("TERM is not set")
                          : entry == TerminfoEntry::kDamaged
                              ? "the terminfo entry for '" + name + "' is damaged"
                              : "the terminal type '" + name + "' is not in the terminfo database";
  std::string notice;
  if (!capabilities) {
    capabilities = BuiltInCapabilities(name);
    // Only a damaged entry is worth a notice here; a type merely absent from the database but
    // built in under its own name is used silently.
    if (capabilities && entry == TerminfoEntry::kDamaged) {
      notice = why + "; using the built-in description of it";
    }
  }
  // A type no description answers for is taken for the plain ANSI terminal,
  // whose controls every terminal of today understands, but not for its
  // line-drawing set, which is the PC's own characters (control bytes among
  // them) and may be anything on another terminal.
  bool plain_ansi = false;
  if (!capabilities) {
    const std::string_view stand_in = BuiltInStandIn(name).value_or(kPlainAnsi);
    // Set only on this path, so a terminal whose type really is "ansi" and has a description keeps
    // its line-drawing set.
    plain_ansi = stand_in == kPlainAnsi;
    capabilities = BuiltInCapabilities(stand_in);
    notice = why + "; using the built-in " + std::string(stand_in) + " description";
  }
  if (!capabilities) {
    error = why;
    return std::nullopt;
  }
  std::optional<TerminalDescription> description =
      DescribeCapabilities(name.empty() ? std::string(kPlainAnsi) : name, *capabilities, error);
  if (description) {
    description->notice = notice;
    if (plain_ansi) {
      description->controls.line_drawing = {};
    }
  }
  return description;
}

std::optional<TerminalDescription> DescribeCapabilities(const std::string& name,
                                                        const TerminalCapabilities& capabilities,
                                                        std::string& error) {
  // The cursor move is the one capability a description cannot do without; others that are missing
  // leave their fields empty or at a fallback.
  if (capabilities.String("cup").empty()) {
    error = "the terminal type '" + name + "' cannot move its cursor";
    return std::nullopt;
  }
  TerminalDescription description;
  description.name = name;
  description.controls = ReadControls(capabilities);
  description.enable_line_drawing = WithoutPadding(capabilities.String("enacs"));
  // Has to precede ReadTitle, which falls back on xterm's title strings by this flag.
  description.xterm_like = capabilities.Flag("XT") || NamedLikeXterm(name);
  description.beep = WithoutPadding(capabilities.String("bel"));
  ReadKeys(capabilities, description);
  ReadTitle(capabilities, description);
  return description;
}

// A type starting with "tmux" settles it without the environment. One starting with "screen" may
// be either program, so TMUX must be set and STY, which GNU screen sets for its sessions, must
// not: a screen session started inside tmux inherits TMUX but has STY too, and is not taken for
// tmux. A variable whose value comes back empty counts as unset.
bool IsTmux(const std::string& term, const std::vector<std::string>& environment) {
  if (term.rfind("tmux", 0) == 0) {
    return true;
  }
  const auto is_set = [&environment](std::string_view name) {
    return !os::EnvironmentValueIn(environment, name).empty();
  };
  return term.rfind("screen", 0) == 0 && is_set("TMUX") && !is_set("STY");
}

}  // namespace foliant::terminal
