#include "viewer/viewer.h"

#include <algorithm>

#include "output/write_out.h"
#include "prompts/labels.h"

namespace foliant::viewer {

using escapes::Departure;
using escapes::Flow;

Viewer::Viewer(platform::Machine& machine,
               const document::DocumentImage& document,
               ViewerOptions options)
    : machine_(machine), document_(document), options_(options), screen_(machine) {
  screen_.set_text_attribute(document.TextAttribute());
  screen_.set_direct_video(static_cast<screen::DirectVideo>(document.DirectVideo()));
  screen_.LoadBars(document.StoredTitleLine(), document.StoredStatusLine());
  const auto stored = document.ScanTable();
  std::copy(stored.begin(), stored.end(), scan_table_.begin());
}

// The program's end is a resume point too, so that quitting unwinds nothing.
int Viewer::Run() {
  Resume resume = StartUp() ? Resume::kFullRedraw : Resume::kEnded;
  while (resume != Resume::kEnded) {
    resume = Continue(resume);
  }
  return machine_.ExitCode();
}

// Only the mode number is looked at; the mode itself is never changed. False
// when the program has ended.
bool Viewer::StartUp() {
  const uint8_t mode = machine_.GetVideoMode();
  screen_.SelectAdapter(mode);
  if (mode != platform::kModeColour80Grey && mode != platform::kModeColour80 &&
      mode != platform::kModeMonochrome) {
    machine_.DisplayString(document_.WrongModeMessage());
    machine_.EndProgram(0);
    return false;
  }
  view_.top_line = options_.start_line;
  ClampTop();
  view_.horizontal_offset = std::clamp(options_.start_offset, 0, kMaxKeyOffset);
  ApplyLeadingColour();
  return true;
}

// One resume point and what follows it, up to the next action's choice.
Resume Viewer::Continue(Resume resume) {
  switch (resume) {
    case Resume::kFullRedraw:
      if (ComesBackToItself(Drawing::kFullRedraw)) {
        return HandToReader();
      }
      if (const Flow flow = Redraw(); flow.Leaves()) {
        return Depart(flow);
      }
      [[fallthrough]];
    case Resume::kStatusPass:
      screen_.RefreshStatus(view_.top_line, view_.horizontal_offset);
      [[fallthrough]];
    case Resume::kLoopTop:
      break;
    case Resume::kEnded:
      return Resume::kEnded;
  }
  return LoopTop();
}

// A document can send the view round without end: a T escape on the first
// page, a U escape at the top, a jump to a label that is not there, a D and a
// U escape that scroll each other in. None of these reads a key or waits for
// the clock. Called before every drawing that the main loop or a departure
// makes; true when the drawing, and the state it starts from, have come round
// before with no wait since (viewer/chain_watch.h). A chain that moves the
// view or changes anything else at every step is left to run to its end.
bool Viewer::ComesBackToItself(Drawing drawing) {
  return chain_watch_.ComesBack(machine_.Waits(), ChainState{
                                                      .drawing = drawing,
                                                      .top_line = view_.top_line,
                                                      .horizontal_offset = view_.horizontal_offset,
                                                      .text_attribute = screen_.text_attribute(),
                                                      .requests = requests_,
                                                      .title_line = screen_.title_line(),
                                                      .status_line = screen_.status_line(),
                                                      .search = search_,
                                                  });
}

// The reader takes over from a document that came back to itself: the
// drawing it asked for is dropped, the status bar shows where the view
// stands, and the next key acts as at the top of the main loop (Esc ends the
// program, PgDn pages away from a page that keeps sending the view back). An
// idle viewer therefore always sits in a key wait.
Resume Viewer::HandToReader() {
  screen_.RefreshStatus(view_.top_line, view_.horizontal_offset);
  return ReadAndPerform();
}

Resume Viewer::LoopTop() {
  if (requests_.quit_request != escapes::QuitRequest::kNone) {
    return Exit();
  }
  if (requests_.pending_label != 0) {
    const uint8_t label = requests_.pending_label;
    requests_.pending_label = 0;
    requests_.auto_mode = escapes::AutoMode::kNone;
    return LabelJump(label);
  }
  switch (requests_.auto_mode) {
    case escapes::AutoMode::kForward:
      return AutoForward();
    case escapes::AutoMode::kBackward:
      return AutoBackward();
    case escapes::AutoMode::kToTop:
      requests_.auto_mode = escapes::AutoMode::kNone;
      return GoTop();
    default:
      break;
  }
  return ReadAndPerform();
}

// Reads keys until one may act (only F1-F10 and Esc while the keys are
// restricted), and performs it.
Resume Viewer::ReadAndPerform() {
  for (;;) {
    const KeyAction key = ReadKey();
    if (key.action != Action::kUp) {
      requests_.hide_text = escapes::HideText::kShown;
    }
    if (requests_.restrict_keys != escapes::RestrictKeys::kAllKeys &&
        key.action != Action::kLabelJump && key.action != Action::kExit) {
      continue;
    }
    return Perform(key);
  }
}

// Waits for a key that selects an action; S and s flip the screen path on the way.
KeyAction Viewer::ReadKey() {
  for (;;) {
    const KeyLookup lookup = LookUpKey(machine_.ReadKey(), scan_table_);
    if (lookup.meaning == KeyMeaning::kFlipPath) {
      screen_.FlipPath();
    } else if (lookup.meaning == KeyMeaning::kAction) {
      return lookup.action;
    }
  }
}

Resume Viewer::Perform(KeyAction key) {
  switch (key.action) {
    case Action::kLabelJump:
      return LabelJump(key.label);
    case Action::kLeft:
      view_.horizontal_offset = std::max(0, view_.horizontal_offset - kHorizontalStep);
      return Resume::kFullRedraw;
    case Action::kRight:
      view_.horizontal_offset = std::min(kMaxKeyOffset, view_.horizontal_offset + kHorizontalStep);
      return Resume::kFullRedraw;
    case Action::kHome:
      return GoTop();
    case Action::kEnd:
      view_.horizontal_offset = 0;
      view_.top_line = LastPageTop();
      ClampTop();
      return Resume::kFullRedraw;
    case Action::kExit:
      return Exit();
    case Action::kPageUp:
      if (view_.top_line == 0) {
        return Resume::kLoopTop;
      }
      view_.top_line -= screen::kWindowRows;
      ClampTop();
      return Resume::kFullRedraw;
    case Action::kPageDown:
      view_.top_line += screen::kWindowRows;
      ClampTop();
      return Resume::kFullRedraw;
    case Action::kDown:
      if (const Flow flow = ScrollViewDown(); flow.Leaves()) {
        return Depart(flow);
      }
      return Resume::kStatusPass;
    case Action::kUp:
      if (view_.top_line == 0) {
        return Resume::kLoopTop;
      }
      if (const Flow flow = ScrollViewUp(); flow.Leaves()) {
        return Depart(flow);
      }
      return Resume::kStatusPass;
    case Action::kWriteOut:
      output::WriteOut(screen_, document_, file_name_, insert_mode_);
      return Resume::kFullRedraw;
    case Action::kFind:
      if (prompts::FindPrompt(machine_, search_, insert_mode_)) {
        return SearchFromTop();
      }
      return Resume::kFullRedraw;
    case Action::kContinueFind:
      MoveTo(prompts::ContinueFind(document_, search_, Position()));
      return Resume::kFullRedraw;
    case Action::kLineNumber:
      if (const std::optional<int> top =
              prompts::LineNumberPrompt(machine_, document_, line_number_, insert_mode_)) {
        view_.top_line = *top;
      }
      return Resume::kFullRedraw;
    case Action::kAutoForward:
      return AutoForward();
    case Action::kAutoBackward:
      return AutoBackward();
  }
  return Resume::kLoopTop;
}

// Carries out a departure from the drawing. A departure's own drawing (the
// row a one-line scroll uncovers) may leave again, and then that one counts;
// a D and a U escape that scroll each other in would go on for ever, so
// these scrolls are watched as drawings like the full redraws.
Resume Viewer::Depart(Flow flow) {
  for (;;) {
    switch (flow.departure) {
      case Departure::kNone:
        return Resume::kFullRedraw;
      case Departure::kScrollUp:
        if (view_.top_line <= 0) {
          return Resume::kFullRedraw;
        }
        if (ComesBackToItself(Drawing::kScrollUp)) {
          return HandToReader();
        }
        flow = ScrollViewUp();
        if (flow.Leaves()) {
          continue;
        }
        return Resume::kFullRedraw;
      case Departure::kScrollDown:
        if (ComesBackToItself(Drawing::kScrollDown)) {
          return HandToReader();
        }
        flow = ScrollViewDown();
        if (flow.Leaves()) {
          continue;
        }
        return Resume::kFullRedraw;
      case Departure::kGoTop:
        return GoTop();
      case Departure::kFind:
        return FindFromEscape(flow.position);
      case Departure::kRunCommand:
        // The same run escape drawn again with no wait since its command
        // ended but that command's own key (a run escape on the first page)
        // would run again after every key, and Esc could never end the
        // program: the reader gets the keyboard instead. Any other run escape
        // runs; one without a brace runs nothing and goes to the top, and a
        // page that brings it back unchanged is stopped as any other.
        if (!output::HasCommand(document_, flow.position)) {
          return GoTop();
        }
        if (last_command_ && last_command_->position == flow.position &&
            last_command_->waits_after == machine_.Waits()) {
          return HandToReader();
        }
        output::RunCommand(screen_, document_, flow.position, options_.commands);
        last_command_ = LastCommand{flow.position, machine_.Waits()};
        return GoTop();
      case Departure::kExit:
        return Exit();
    }
  }
}

// Row 24 is blanked for the prompt that follows; the window and the title bar stay.
Resume Viewer::Exit() {
  machine_.ScrollWindowDown(
      0, platform::Rect{screen::kStatusRow, 0, screen::kStatusRow, platform::kColumns - 1},
      screen::kExitRowAttribute);
  screen_.Place(screen::kLastWindowRow, 0);
  machine_.EndProgram(0);
  return Resume::kEnded;
}

Resume Viewer::GoTop() {
  view_.horizontal_offset = 0;
  view_.top_line = 0;
  ApplyLeadingColour();
  return Resume::kFullRedraw;
}

void Viewer::MoveTo(std::optional<prompts::ViewPosition> found) {
  if (found) {
    view_.top_line = found->top_line;
    view_.horizontal_offset = found->horizontal_offset;
  }
}

Resume Viewer::LabelJump(uint8_t label) {
  MoveTo(prompts::LabelJump(document_, label, Position()));
  return Resume::kFullRedraw;
}

Resume Viewer::SearchFromTop() {
  MoveTo(prompts::Search(document_, search_, Position()));
  return Resume::kFullRedraw;
}

// The find escape: its braced text replaces the whole search text, the top
// line moves one down, and the search runs from there.
Resume Viewer::FindFromEscape(uint32_t position) {
  std::array<uint8_t, escapes::kSearchTextMax> text{};
  const std::size_t length = escapes::CopyBracedText(document_, position, text);
  search_.text.Assign(std::span(text).first(length));
  view_.top_line += 1;
  return SearchFromTop();
}

}  // namespace foliant::viewer
