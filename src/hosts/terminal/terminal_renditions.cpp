/*
 * Turns a change between two terminal styles into bytes, or into the number of bytes it would
 * take. The constructor decides once, from the description's controls, which of two paths every
 * later call takes: parameters gathered into one sequence, or whole control strings after a reset.
 * On the first path the appending and the costing share ChooseParameters, so a cost agrees with
 * what is then sent. Costing and appending also fill the palette cache and the scratch string, so
 * they are not const.
 */
#include "hosts/terminal/terminal_renditions.h"

#include <array>
#include <string_view>

namespace foliant::terminal {

namespace {

// Character-set controls that a description may join to its reset; SgrParameters skips them
// wherever they stand.
constexpr std::string_view kDesignateAscii = "\x1b(B";
constexpr char kShiftIn = '\x0f';

}  // namespace

// The parameters of one select graphic rendition, joined into its sequence.
class RenditionChanges::Sgr {
 public:
  // Keeps a view, not a copy: the text must outlive the Sgr. ChooseParameters adds at most seven
  // (the 0, four renditions, two colours), within the array's twelve.
  void Add(std::string_view parameter) { parameters_[count_++] = parameter; }
  std::size_t Size() const {
    // ESC, [ and m make 3, and a semicolon stands between neighbours: 0, 1 and 31 give 3 + 2 + 4 =
    // 9.
    std::size_t size = 3 + (count_ > 0 ? count_ - 1 : 0);
    for (std::size_t i = 0; i < count_; ++i) {
      size += parameters_[i].size();
    }
    return size;
  }
  void AppendTo(std::string& out) const {
    out += "\x1b[";
    for (std::size_t i = 0; i < count_; ++i) {
      if (i > 0) {
        out += ';';
      }
      out += parameters_[i];
    }
    out += 'm';
  }

 private:
  std::array<std::string_view, 12> parameters_{};
  std::size_t count_ = 0;
};

bool SgrParameters(const std::string& control, std::string& parameters) {
  std::string bare;
  for (std::size_t i = 0; i < control.size(); ++i) {
    if (std::string_view(control).substr(i, kDesignateAscii.size()) == kDesignateAscii) {
      // The loop's own increment takes the last byte.
      i += kDesignateAscii.size() - 1;
    } else if (control[i] != kShiftIn) {
      bare += control[i];
    }
  }
  if (bare.size() < 3 || bare.compare(0, 2, "\x1b[") != 0 || bare.back() != 'm') {
    return false;
  }
  // Written before the digits are checked, so it may have changed even when the result is false.
  // ESC [ m gives an empty string and true.
  parameters = bare.substr(2, bare.size() - 3);
  for (char c : parameters) {
    if ((c < '0' || c > '9') && c != ';' && c != ':') {
      return false;
    }
  }
  return true;
}

RenditionChanges::RenditionChanges(const TerminalControls& controls)
    : reset_(controls.reset_style),
      bold_control_(controls.bold),
      blink_control_(controls.blink),
      reverse_control_(controls.reverse),
      underline_control_(controls.underline),
      foreground_colour_(controls.foreground_colour),
      background_colour_(controls.background_colour) {
  std::string reset;
  // Any other reset rules the combined path out, because that path writes its own ESC [ m or a
  // leading 0 in place of the description's string.
  combined_ = SgrParameters(controls.reset_style, reset) && (reset.empty() || reset == "0");
  for (const auto& [control, parameters] :
       {std::pair{&controls.bold, &bold_}, std::pair{&controls.blink, &blink_},
        std::pair{&controls.reverse, &reverse_}, std::pair{&controls.underline, &underline_}}) {
    // A rendition the terminal lacks is never asked for in one sequence.
    combined_ = combined_ && (control->empty() || SgrParameters(*control, *parameters));
  }
  if (controls.depth != ColourDepth::kMonochrome) {
    combined_ = combined_ && foreground_colour_ && background_colour_;
    const int top = controls.depth == ColourDepth::k256      ? 255
                    : controls.depth == ColourDepth::kAnsi16 ? 15
                                                             : 7;
    // A description may write low and high colours in different forms (31 against 38;5;n), so one
    // of the first eight and the highest of the depth are both tried.
    for (const int colour : {7, top}) {
      std::string ignored;
      combined_ = combined_ && SgrParameters(foreground_colour_(colour), ignored) &&
                  SgrParameters(background_colour_(colour), ignored);
    }
    // Sized once and never grown, so the views an Sgr holds stay good while another entry is
    // filled in.
    foreground_.resize(256);
    background_.resize(256);
  }
  // The underline's code answers for all four: 22, 25 and 27 are used only where this one matches.
  single_off_ = controls.underline_off == "\x1b[24m";
  default_colours_ = controls.default_colours == "\x1b[39;49m";
}

// Needs a colour from 0 to 255 and a depth other than monochrome, where the tables have no
// entries. An empty entry means not yet worked out.
const std::string& RenditionChanges::ColourParameters(bool foreground, int colour) {
  std::string& parameters =
      (foreground ? foreground_ : background_)[static_cast<std::size_t>(colour)];
  if (parameters.empty()) {
    SgrParameters((foreground ? foreground_colour_ : background_colour_)(colour), parameters);
  }
  return parameters;
}

void RenditionChanges::Append(const TerminalStyle& from,
                              const TerminalStyle& to,
                              std::string& out) {
  if (from == to) {
    return;
  }
  if (combined_) {
    AppendParameters(from, to, out);
  } else {
    AppendStrings(to, out);
  }
}

void RenditionChanges::AppendFromUnknown(const TerminalStyle& to, std::string& out) {
  if (combined_) {
    // The description's own string goes out whole, since its character-set part is missing from
    // the parameters.
    out += reset_;
    AppendParameters(TerminalStyle{}, to, out);
  } else {
    AppendStrings(to, out);  // which starts with the reset
  }
}

// The differences alone, or a reset and the whole look, whichever is shorter.
void RenditionChanges::AppendParameters(const TerminalStyle& from,
                                        const TerminalStyle& to,
                                        std::string& out) {
  if (from == to) {
    return;
  }
  if (to == TerminalStyle{}) {
    out += "\x1b[m";
    return;
  }
  ChooseParameters(from, to).AppendTo(out);
}

std::size_t RenditionChanges::Cost(const TerminalStyle& from, const TerminalStyle& to) {
  if (from == to) {
    return 0;
  }
  if (!combined_) {
    scratch_.clear();
    AppendStrings(to, scratch_);
    return scratch_.size();
  }
  // The length of the ESC [ m that AppendParameters sends in this case; the two must change
  // together.
  if (to == TerminalStyle{}) {
    return 3;
  }
  return ChooseParameters(from, to).Size();
}

std::size_t RenditionChanges::CostFromUnknown(const TerminalStyle& to) {
  scratch_.clear();
  AppendFromUnknown(to, scratch_);
  return scratch_.size();
}

// Builds both sequences side by side and returns the shorter. From bold, blink and reverse to
// underline alone, 22;25;27;4 takes 13 bytes and 0;4 takes 6, so the reset wins; from bold to bold
// and underline, 4 takes 4 bytes against 8 for 0;1;4. The styles must differ: with no parameters
// the result would be ESC [ m, which is itself a reset, so callers return early on equal styles.
RenditionChanges::Sgr RenditionChanges::ChooseParameters(const TerminalStyle& from,
                                                         const TerminalStyle& to) {
  struct Rendition {
    bool TerminalStyle::*flag;
    const std::string* on;
    std::string_view off;
  };
  const Rendition renditions[] = {
      {&TerminalStyle::bold, &bold_, "22"},
      {&TerminalStyle::blink, &blink_, "25"},
      {&TerminalStyle::reverse, &reverse_, "27"},
      {&TerminalStyle::underline, &underline_, "24"},
  };
  Sgr changes;
  bool changes_possible = true;
  Sgr reset;
  reset.Add("0");
  for (const Rendition& rendition : renditions) {
    const bool was = from.*rendition.flag;
    const bool wanted = to.*rendition.flag;
    if (wanted) {
      reset.Add(*rendition.on);
    }
    if (was && !wanted) {
      // Without the single codes this rendition can end only by a reset, which rules the
      // differences out however short they are.
      changes_possible = changes_possible && single_off_;
      changes.Add(rendition.off);
    } else if (wanted && !was) {
      changes.Add(*rendition.on);
    }
  }
  const auto colour = [&](bool foreground, int was, int wanted) {
    if (wanted >= 0) {
      reset.Add(ColourParameters(foreground, wanted));
    }
    if (was == wanted) {
      return;
    }
    // A negative colour is the terminal's own; the reset sequence needs no parameter for it, as
    // its 0 already restores it.
    if (wanted < 0) {
      changes_possible = changes_possible && default_colours_;
      changes.Add(foreground ? "39" : "49");
    } else {
      changes.Add(ColourParameters(foreground, wanted));
    }
  };
  colour(true, from.foreground, to.foreground);
  colour(false, from.background, to.background);
  return changes_possible && changes.Size() <= reset.Size() ? changes : reset;
}

// The description's own strings from a reset, for terminals whose
// renditions are not all select graphic renditions.
void RenditionChanges::AppendStrings(const TerminalStyle& to, std::string& out) const {
  // Nothing here turns a rendition off, so the reset must come first and the whole look is sent
  // again each time.
  out += reset_;
  const std::pair<bool, const std::string*> renditions[] = {
      {to.bold, &bold_control_},
      {to.blink, &blink_control_},
      {to.reverse, &reverse_control_},
      {to.underline, &underline_control_},
  };
  for (const auto& [wanted, control] : renditions) {
    if (wanted) {
      out += *control;
    }
  }
  if (to.foreground >= 0 && foreground_colour_) {
    out += foreground_colour_(to.foreground);
  }
  if (to.background >= 0 && background_colour_) {
    out += background_colour_(to.background);
  }
}

}  // namespace foliant::terminal
