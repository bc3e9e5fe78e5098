// The screen writer: cells along the firmware path or straight into screen
// memory, the window's clearing and scrolling, and the title and status bars.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/machine.h"

namespace foliant::screen {

inline constexpr int kTitleRow = 0;
inline constexpr int kFirstWindowRow = 1;
inline constexpr int kLastWindowRow = 23;
inline constexpr int kWindowRows = 23;
inline constexpr int kStatusRow = 24;
inline constexpr uint8_t kBarAttribute = 0x70;      // black on light grey
inline constexpr uint8_t kExitRowAttribute = 0x17;  // row 24 at the exit
inline constexpr std::size_t kTitleLineSize = 81;
inline constexpr std::size_t kStatusLineSize = 80;
inline constexpr std::size_t kStatusHelpColumns = 63;  // key help: columns 0-62

enum class VideoPath : uint8_t { kFirmware, kDirect };

// The stored byte that chooses the path. Only the value 1 selects the direct
// path; every other value, as stored, selects the firmware path until the S
// key flips it.
enum class DirectVideo : uint8_t { kFirmware = 0, kDirect = 1 };

class ScreenWriter {
 public:
  explicit ScreenWriter(platform::Machine& machine) : machine_(machine) {}

  // Chooses the adapter's screen segment and status port for a video mode.
  void SelectAdapter(uint8_t video_mode);

  DirectVideo direct_video() const { return direct_video_; }
  void set_direct_video(DirectVideo value) { direct_video_ = value; }
  void FlipPath() {
    direct_video_ =
        direct_video_ == DirectVideo::kDirect ? DirectVideo::kFirmware : DirectVideo::kDirect;
  }
  VideoPath path() const {
    return direct_video_ == DirectVideo::kDirect ? VideoPath::kDirect : VideoPath::kFirmware;
  }

  uint8_t text_attribute() const { return text_attribute_; }
  void set_text_attribute(uint8_t value) { text_attribute_ = value; }

  std::array<uint8_t, kTitleLineSize>& title_line() { return title_line_; }
  std::array<uint8_t, kStatusLineSize>& status_line() { return status_line_; }
  void LoadBars(std::span<const uint8_t> title, std::span<const uint8_t> status);

  // Firmware path: the hardware cursor goes there. Direct path: only the cell
  // offset is recorded; the visible cursor does not move.
  [[gnu::always_inline]] void Place(int row, int column) {
    if (path() == VideoPath::kFirmware) {
      machine_.SetCursorPosition(row, column);
    } else {
      cell_offset_ = static_cast<uint16_t>((row * platform::kColumns + column) * 2);
    }
  }
  // Writes one cell where the last Place put it.
  [[gnu::always_inline]] void PutCell(uint8_t character, uint8_t attribute) {
    if (path() == VideoPath::kFirmware) {
      machine_.WriteCharAndAttribute(character, attribute, 1);
    } else {
      StoreCell(character, attribute);
    }
  }

  void ClearWindow();       // rows 1-23 in the text attribute, then the title bar
  void ScrollWindowUp();    // rows 1-23 up one line, row 23 blanked
  void ScrollWindowDown();  // rows 1-23 down one line, row 1 blanked
  void DrawTitle();
  // Writes the row and column numbers into the status line, then draws it.
  void RefreshStatus(int top_line, int horizontal_offset);
  void DrawStatus();

  platform::Machine& machine() { return machine_; }

 private:
  void StoreCell(uint8_t character, uint8_t attribute);
  platform::Machine& machine_;
  DirectVideo direct_video_ = DirectVideo::kFirmware;
  uint8_t text_attribute_ = 0x1F;
  uint16_t screen_segment_ = platform::kMonoSegment;
  uint16_t status_port_ = platform::kMonoStatusPort;
  uint16_t cell_offset_ = 0;
  std::array<uint8_t, kTitleLineSize> title_line_{};
  std::array<uint8_t, kStatusLineSize> status_line_{};
};

}  // namespace foliant::screen
