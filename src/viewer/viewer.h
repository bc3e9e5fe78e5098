// The viewer: start-up, the window and its lines, the main loop with its keys,
// automatic scrolling and the exit. All of its state lives in this object.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "document/document_image.h"
#include "document/text_syntax.h"
#include "escapes/command_escapes.h"
#include "escapes/flow.h"
#include "escapes/viewer_requests.h"
#include "output/run_command.h"
#include "platform/machine.h"
#include "prompts/finder.h"
#include "prompts/input_field.h"
#include "prompts/view_position.h"
#include "screen/screen_writer.h"
#include "viewer/chain_watch.h"
#include "viewer/key_tables.h"

namespace foliant::viewer {

struct ViewState {
  int top_line = 0;           // the document line on row 1
  int horizontal_offset = 0;  // bytes skipped at the start of every shown line
  int drawing_row = 0;        // the row the renderer draws on
};

// Where the main loop goes on after an action.
enum class Resume : uint8_t {
  kFullRedraw,  // blank the window, redraw the title, the page and the status bar
  kStatusPass,  // redraw the status bar only
  kLoopTop,     // neither
  kEnded,       // the program has ended (Exit): the main loop returns
};

// The automatic scrolling's direction byte, set at each start.
enum class ScrollBackward : uint8_t { kForwards = 0, kBackwards = 1 };

struct ViewerOptions {
  output::CommandPolicy commands = output::CommandPolicy::kRun;
  // Where the window starts (preview --watch shows a saved text again where
  // it was): a top line brought into range as the keys bring it, and a
  // horizontal offset of 0 to the keys' largest.
  int start_line = 0;
  int start_offset = 0;
};

class Viewer {
 public:
  static constexpr int kHorizontalStep = 20;
  static constexpr int kMaxKeyOffset = 1020;

  Viewer(platform::Machine& machine,
         const document::DocumentImage& document,
         ViewerOptions options = {});

  // Runs the program from its entry until it ends, through the machine's
  // end of a program, and returns its exit code; the host may stop it first
  // (HostStopped).
  int Run();

  // State that tests look at.
  const ViewState& view() const { return view_; }
  const escapes::ViewerRequests& requests() const { return requests_; }
  const screen::ScreenWriter& screen() const { return screen_; }
  uint16_t tick_mask() const { return tick_mask_; }
  const prompts::SearchState& search() const { return search_; }

 private:
  // Start-up and the main loop.
  bool StartUp();
  Resume Continue(Resume resume);
  Resume LoopTop();
  KeyAction ReadKey();
  Resume Perform(KeyAction action);
  Resume ReadAndPerform();
  Resume Depart(escapes::Flow flow);
  Resume Exit();
  bool ComesBackToItself(Drawing drawing);
  Resume HandToReader();

  // The window and its lines.
  escapes::Flow Redraw();
  escapes::Flow DrawPage();
  escapes::Flow DrawRow(int line, int row);
  escapes::Flow DrawLine(uint32_t position, int row);
  void ApplyLeadingColour();
  int LastPageTop() const;
  void ClampTop();
  escapes::Flow ScrollViewDown();
  escapes::Flow ScrollViewUp();
  Resume GoTop();

  // The prompts and jumps, each ending in a full redraw.
  Resume LabelJump(uint8_t label);
  Resume SearchFromTop();
  Resume FindFromEscape(uint32_t position);
  void MoveTo(std::optional<prompts::ViewPosition> found);
  prompts::ViewPosition Position() const { return {view_.top_line, view_.horizontal_offset}; }

  // Automatic scrolling.
  Resume AutoForward();
  Resume AutoBackward();
  Resume AutoScroll();

  platform::Machine& machine_;
  const document::DocumentImage& document_;
  ViewerOptions options_;
  screen::ScreenWriter screen_;
  ViewState view_;
  escapes::ViewerRequests requests_;
  std::array<uint8_t, document::kScanTableSize> scan_table_{};
  prompts::SearchState search_;
  prompts::InputField line_number_{4};
  prompts::InputField file_name_{64};
  prompts::InsertMode insert_mode_ = prompts::InsertMode::kOverwrite;
  uint16_t tick_mask_ = 0xFFF8;
  ScrollBackward scroll_backward_ = ScrollBackward::kForwards;
  ChainWatch chain_watch_;
  // The run escape whose command ran last (the position after its X), and
  // Waits() when that command ended.
  struct LastCommand {
    uint32_t position = 0;
    uint64_t waits_after = 0;
  };
  std::optional<LastCommand> last_command_;
};

}  // namespace foliant::viewer
