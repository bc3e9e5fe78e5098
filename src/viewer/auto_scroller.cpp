// Automatic scrolling: one line at every multiple of the period, until a key
// other than Insert, Delete or space stops it.
#include "viewer/viewer.h"

namespace foliant::viewer {

using escapes::Flow;

namespace {

constexpr uint16_t kStartMask = 0xFFF8;    // every 8 ticks
constexpr uint16_t kFastestMask = 0xFFFF;  // every tick
constexpr uint16_t kSlowestMask = 0xFF00;  // every 256 ticks
using platform::ascii::kSpace;

}  // namespace

Resume Viewer::AutoForward() {
  tick_mask_ = kStartMask;
  scroll_backward_ = ScrollBackward::kForwards;
  return AutoScroll();
}

Resume Viewer::AutoBackward() {
  tick_mask_ = kStartMask;
  scroll_backward_ = ScrollBackward::kBackwards;
  return AutoScroll();
}

Resume Viewer::AutoScroll() {
  for (;;) {
    // Keys are looked at between steps only.
    bool stop = false;
    while (const std::optional<platform::Key> key = machine_.PeekKey()) {
      if (key->scan == platform::scan::kInsert) {
        machine_.ReadKey();
        if (tick_mask_ != kFastestMask) {  // half the period
          const uint32_t period = 0x10000u - tick_mask_;
          tick_mask_ = static_cast<uint16_t>(0x10000u - period / 2);
        }
      } else if (key->scan == platform::scan::kDelete) {
        machine_.ReadKey();
        if (tick_mask_ != kSlowestMask) {  // twice the period
          tick_mask_ = static_cast<uint16_t>(tick_mask_ * 2);
        }
      } else if (key->character == kSpace) {
        machine_.ReadKey();
        // Paused until the next key: a space resumes, any other key stops.
        if (machine_.WaitForWaitingKey().character == kSpace) {
          machine_.ReadKey();
          break;
        }
        stop = true;
        break;
      } else {
        stop = true;
        break;
      }
    }
    if (stop) {
      requests_.auto_mode = escapes::AutoMode::kNone;
      return Resume::kStatusPass;
    }

    machine_.WaitForTickChange(tick_mask_);

    if (scroll_backward_ == ScrollBackward::kForwards) {
      if (const Flow flow = ScrollViewDown(); flow.Leaves()) {
        return Depart(flow);
      }
      if (requests_.auto_mode != escapes::AutoMode::kNone &&
          requests_.auto_mode != escapes::AutoMode::kForward) {
        return Resume::kStatusPass;
      }
    } else {
      if (view_.top_line == 0) {
        return Resume::kStatusPass;
      }
      if (const Flow flow = ScrollViewUp(); flow.Leaves()) {
        return Depart(flow);
      }
      if (requests_.auto_mode != escapes::AutoMode::kNone &&
          requests_.auto_mode != escapes::AutoMode::kBackward) {
        return Resume::kStatusPass;
      }
    }
  }
}

}  // namespace foliant::viewer
