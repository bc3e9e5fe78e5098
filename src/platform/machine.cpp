#include "platform/machine.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace foliant::platform {

namespace {

using ascii::kBell;
using ascii::kCarriageReturn;
using ascii::kLineFeed;
constexpr uint8_t kBackspaceChar = ascii::kBackspace;

Rect Clipped(Rect window) {
  window.top = std::clamp(window.top, 0, kRows - 1);
  window.bottom = std::clamp(window.bottom, 0, kRows - 1);
  window.left = std::clamp(window.left, 0, kColumns - 1);
  window.right = std::clamp(window.right, 0, kColumns - 1);
  return window;
}

}  // namespace

Machine::Machine(Host& host)
    : keyboard_(host.keyboard()),
      clock_(host.clock()),
      display_(host.display()),
      files_(host.files()),
      programs_(host.programs()) {}

uint8_t Machine::GetVideoMode() const {
  return display_.VideoMode();
}

CursorPosition Machine::ReadCursorPosition() const {
  return cursor_;
}

void Machine::LineFeed() {
  if (cursor_.row < kRows - 1) {
    ++cursor_.row;
    return;
  }
  // On the last row the whole screen moves up; the new row takes the
  // attribute of the cell at the cursor.
  const uint8_t fill = At(cursor_.row, cursor_.column).attribute;
  ScrollWindowUp(1, Rect{}, fill);
}

// Teletype output: CR, LF, backspace and bell act; every other byte is written
// with the cell's existing attribute and the cursor advances, wrapping after
// column 79.
void Machine::TeletypeOutput(uint8_t character) {
  switch (character) {
    case kCarriageReturn:
      cursor_.column = 0;
      return;
    case kLineFeed:
      LineFeed();
      return;
    case kBackspaceChar:
      if (cursor_.column > 0) {
        --cursor_.column;
      }
      return;
    case kBell:
      display_.Beep();
      return;
    default:
      break;
  }
  const int linear = cursor_.row * kColumns + cursor_.column;
  WriteCell(linear, character, cells_[linear].attribute);
  rows_written_[static_cast<std::size_t>(cursor_.row)] = 1;
  if (++cursor_.column == kColumns) {
    cursor_.column = 0;
    LineFeed();
  }
}

// Moves a window's contents by `lines` rows, blanking the rows
// it frees with the fill. A count of 0, or one at least the window's height,
// blanks the whole window.
void Machine::ScrollWindow(int lines, Rect window, uint8_t fill, ScrollDirection direction) {
  const bool up = direction == ScrollDirection::kUp;
  window = Clipped(window);
  if (window.top > window.bottom || window.left > window.right) {
    return;
  }
  const int height = window.bottom - window.top + 1;
  if (lines <= 0 || lines >= height) {
    lines = height;
  }
  const int width = window.right - window.left + 1;
  // What changed: the rows written before, then a band of whole rows moved
  // (which after other changes counts as its rows written).
  changes_.written |= RowsWritten();
  rows_written_.fill(0);
  if (width == kColumns) {
    changes_.Move(window.top, window.bottom, up ? lines : -lines);
  } else {
    changes_.Write(window.top, window.bottom);
  }
  // Rows are copied in the order that never reads a row already overwritten,
  // each as one run of cells; rows of the whole width, all in one.
  if (width == kColumns && lines < height) {
    const int kept = height - lines;
    const int to = up ? window.top : window.top + lines;
    const int from = up ? window.top + lines : window.top;
    std::memmove(cells_.data() + to * kColumns, cells_.data() + from * kColumns,
                 sizeof(Cell) * static_cast<std::size_t>(kept * kColumns));
    const int emptied = up ? window.bottom + 1 - lines : window.top;
    std::fill_n(cells_.data() + emptied * kColumns, lines * kColumns, Cell{0x20, fill});
    return;
  }
  for (int k = 0; k < height; ++k) {
    const int row = up ? window.top + k : window.bottom - k;
    const int source = up ? row + lines : row - lines;
    Cell* to = cells_.data() + row * kColumns + window.left;
    if (source >= window.top && source <= window.bottom) {
      std::copy_n(cells_.data() + source * kColumns + window.left, width, to);
    } else {
      std::fill_n(to, width, Cell{0x20, fill});
    }
  }
}

void Machine::ScrollWindowUp(int lines, Rect window, uint8_t fill) {
  ScrollWindow(lines, window, fill, ScrollDirection::kUp);
}

void Machine::ScrollWindowDown(int lines, Rect window, uint8_t fill) {
  ScrollWindow(lines, window, fill, ScrollDirection::kDown);
}

void Machine::StoreScreenWord(uint16_t segment, uint16_t offset, uint16_t word) {
  const uint16_t shown = GetVideoMode() == kModeMonochrome ? kMonoSegment : kColourSegment;
  // Memory of the other adapter is not on this display: the store goes nowhere.
  if (segment != shown || offset % 2 != 0) {
    return;
  }
  const int linear = offset / 2;
  if (linear < kCellCount) {
    cells_[static_cast<std::size_t>(linear)] =
        Cell{static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
    rows_written_[static_cast<std::size_t>(linear / kColumns)] = 1;
  }
}

uint8_t Machine::ReadStatusPort(uint16_t port) {
  if (port != kColourStatusPort && port != kMonoStatusPort) {
    return 0xFF;
  }
  status_toggle_ ^= 1;
  return status_toggle_;
}

void Machine::Present() {
  display_.Present(*this);
  changes_ = ScreenChanges::None();
  rows_written_.fill(0);
}

Key Machine::ReadKey() {
  ++waits_;
  if (keys_.Empty()) {
    Present();
    keyboard_.WaitForKeys(keys_);
  }
  Key key = *keys_.Pop();
  if (keys_.Empty()) {
    // The host learns of the removal first, so that keys held back by a wait
    // count it from this moment; then it may top the buffer up with
    // typed-ahead keys that did not fit.
    keyboard_.BufferEmptied();
    keyboard_.PollKeys(keys_);
  }
  return key;
}

std::optional<Key> Machine::PeekKey() {
  ++waits_;
  if (keys_.Empty()) {
    Present();
    keyboard_.CheckForKeys(keys_);
  }
  return keys_.Front();
}

Key Machine::WaitForWaitingKey() {
  ++waits_;
  if (keys_.Empty()) {
    Present();
    keyboard_.WaitForKeys(keys_);
  }
  return *keys_.Front();
}

void Machine::FlushKeys() {
  keyboard_.PollKeys(keys_);
  // Nothing waiting, nothing removed: a wait of the keys held back goes on
  // counting from the last key that was removed.
  if (keys_.Empty()) {
    return;
  }
  keys_.Clear();
  keyboard_.DiscardTypedAhead();
  keyboard_.BufferEmptied();
}

uint32_t Machine::ReadTickCount() {
  return clock_.Ticks();
}

uint32_t Machine::WaitForTickChange(uint16_t mask) {
  ++waits_;
  const uint32_t start = clock_.Ticks();
  const uint16_t high = static_cast<uint16_t>(start >> 16);
  const uint16_t masked_low = static_cast<uint16_t>(start) & mask;
  // The masked low word changes at every multiple of the period (the period
  // is the two's complement of a power-of-two mask), and the high word at
  // midnight, when the count goes back to 0.
  const uint32_t period = static_cast<uint16_t>(~mask) + 1u;
  Present();
  for (;;) {
    const uint32_t now = clock_.Ticks();
    if (static_cast<uint16_t>(now >> 16) != high ||
        (static_cast<uint16_t>(now) & mask) != masked_low) {
      return now;
    }
    // From the count now, not from the start: a clock set back waits no
    // longer than one period, as the PC's loop over the count does.
    const uint32_t next = (now & ~(period - 1)) + period;
    clock_.SleepUntilTick(next < kTicksPerDay ? next : 0);
  }
}

void Machine::DisplayString(std::span<const uint8_t> text) {
  for (uint8_t byte : text) {
    if (byte == '$') {
      return;
    }
    TeletypeOutput(byte);
  }
}

void Machine::DisplayString(const char* text) {
  while (*text != '\0' && *text != '$') {
    TeletypeOutput(static_cast<uint8_t>(*text++));
  }
}

std::optional<int> Machine::CreateFile(const std::string& path) {
  const int port = PrinterPortOf(path);
  const int handle = port != 0 ? files_.OpenPrinter(port) : files_.CreateFile(path);
  return handle >= 0 ? std::optional<int>(handle) : std::nullopt;
}

std::optional<int> Machine::OpenFile(const std::string& path) {
  const int port = PrinterPortOf(path);
  const int handle = port != 0 ? files_.OpenPrinter(port) : files_.OpenFile(path);
  return handle >= 0 ? std::optional<int>(handle) : std::nullopt;
}

// A short write goes on from where it stopped; an error or a write that makes
// no progress ends it.
long Machine::WriteFile(int handle, std::span<const uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const long count = files_.WriteFile(handle, bytes.subspan(written));
    if (count <= 0) {
      break;
    }
    written += static_cast<std::size_t>(count);
  }
  return static_cast<long>(written);
}

bool Machine::CloseFile(int handle) {
  return files_.CloseFile(handle);
}

void Machine::Terminate(int code) {
  EndProgram(code);
  throw ProgramTerminated{code};
}

void Machine::EndProgram(int code) {
  ended_ = true;
  exit_code_ = code;
  Present();
}

std::vector<uint8_t> Machine::EnvironmentBlock() const {
  std::vector<uint8_t> block;
  for (const std::string& entry : programs_.Environment()) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(0);
  }
  block.push_back(0);
  return block;
}

ExecOutcome Machine::LoadAndExecute(const std::string& program,
                                    const std::vector<std::string>& arguments) {
  Present();
  return programs_.Execute(program, arguments, console_);
}

int PrinterPortOf(const std::string& name) {
  std::string upper;
  for (char c : name) {
    upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  if (!upper.empty() && upper.back() == ':') {
    upper.pop_back();
  }
  if (upper == "LPT1" || upper == "PRN") {
    return 1;
  }
  if (upper == "LPT2") {
    return 2;
  }
  return 0;
}

}  // namespace foliant::platform
