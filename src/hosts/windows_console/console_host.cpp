#include "hosts/windows_console/console_host.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "cp437/cp437.h"
#include "hosts/windows_console/console_keys.h"
#include "os/pc_clock.h"
#include "os/windows_api.h"
#include "os/windows_child_process.h"
#include "os/windows_printer.h"
#include "platform/pc_time.h"

namespace foliant::windows_console {

namespace {

using platform::kColumns;
using platform::kRows;

constexpr int kLongestSleepMs = 1000;
constexpr std::size_t kMostTypedAhead = 256;
constexpr DWORD kInputBatch = 64;
// The PC's cursor: the bottom lines of its cell, about a quarter of it.
constexpr DWORD kCursorSize = 25;

// What the console was before the host took it over, for every way out:
// the host's own Close, the console's event handler (which runs on a thread
// of the system's) and the handlers of a crash. Whoever comes first gives the
// console back; the others find nothing left to do.
struct Takeover {
  HANDLE input = nullptr;
  DWORD input_mode = 0;
  HANDLE previous = nullptr;  // the screen buffer that was active
  std::atomic<bool> taken{false};
  // While a command runs, Ctrl+C and Ctrl+Break are its own.
  std::atomic<bool> child_running{false};
  // Ctrl+C and Ctrl+Break that came as console events, to be read as keys,
  // and the event that wakes a wait for them.
  std::atomic<int> ctrl_c{0};
  std::atomic<int> ctrl_break{0};
  HANDLE wake = nullptr;
  std::terminate_handler previous_terminate = nullptr;
};
Takeover g_takeover;

void GiveConsoleBack() {
  if (!g_takeover.taken.exchange(false)) {
    return;
  }
  SetConsoleActiveScreenBuffer(g_takeover.previous);
  SetConsoleMode(g_takeover.input, g_takeover.input_mode);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (!g_takeover.child_running.load()) {
        (event == CTRL_C_EVENT ? g_takeover.ctrl_c : g_takeover.ctrl_break).fetch_add(1);
        SetEvent(g_takeover.wake);
      }
      return TRUE;
    default:
      // The window is closing, or the session ends: the program ends after
      // this, by the system's own handler.
      GiveConsoleBack();
      return FALSE;
  }
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  GiveConsoleBack();
  return EXCEPTION_CONTINUE_SEARCH;
}

[[noreturn]] void OnTerminate() {
  GiveConsoleBack();
  if (g_takeover.previous_terminate != nullptr) {
    g_takeover.previous_terminate();
  }
  std::abort();
}

WORD CellAttribute(uint8_t attribute) {
  // The console's attribute bits are the PC's: foreground in the low nibble,
  // background in the high one, bit 7 the bright background.
  return attribute;
}

CHAR_INFO ConsoleCell(const platform::Cell& cell) {
  CHAR_INFO out{};
  out.Char.UnicodeChar = static_cast<WCHAR>(cp437::Cp437Glyph(cell.character));
  out.Attributes = CellAttribute(cell.attribute);
  return out;
}

COORD At(int row, int column) {
  return COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)};
}

void WriteText(HANDLE screen, const std::wstring& text) {
  DWORD written = 0;
  WriteConsoleW(screen, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

bool StandardOutputIsConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

WindowsConsoleHost::WindowsConsoleHost(ConsoleHostOptions options)
    : options_(std::move(options)),
      files_(options_.kept_files, std::make_unique<os::WindowsPrinter>(options_.environment)) {}

std::unique_ptr<WindowsConsoleHost> WindowsConsoleHost::Open(ConsoleHostOptions options,
                                                             std::string& error) {
  std::unique_ptr<WindowsConsoleHost> host(new WindowsConsoleHost(std::move(options)));
  if (!host->Start(error)) {
    return nullptr;  // the destructor gives back whatever was taken
  }
  return host;
}

bool WindowsConsoleHost::Start(std::string& error) {
  // The console's own input and active screen buffer, whatever the standard
  // handles were redirected to.
  input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE previous =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (input_ == INVALID_HANDLE_VALUE || previous == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(input_, &mode)) {
    if (previous != INVALID_HANDLE_VALUE) {
      CloseHandle(previous);
    }
    error = "there is no console to show the document in";
    return false;
  }
  screen_ =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen_ == INVALID_HANDLE_VALUE) {
    CloseHandle(previous);
    screen_ = nullptr;
    error = "cannot make a screen buffer in the console";
    return false;
  }
  g_takeover.input = input_;
  g_takeover.input_mode = mode;
  g_takeover.previous = previous;
  g_takeover.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g_takeover.ctrl_c = 0;
  g_takeover.ctrl_break = 0;
  g_takeover.taken = true;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
  g_takeover.previous_terminate = std::set_terminate(OnTerminate);
  open_ = true;

  // Keys as they are typed, Ctrl+C among them; the window's size changes
  // come in too. Quick edit (selecting with the mouse) stays as the user has it.
  input_mode_ = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS | (mode & ENABLE_QUICK_EDIT_MODE);
  SetConsoleMode(input_, input_mode_);
  FitScreen();
  const CONSOLE_CURSOR_INFO cursor{kCursorSize, TRUE};
  SetConsoleCursorInfo(screen_, &cursor);
  SetConsoleActiveScreenBuffer(screen_);
  return true;
}

WindowsConsoleHost::~WindowsConsoleHost() {
  Close();
}

void WindowsConsoleHost::Close() {
  if (!open_) {
    if (input_ != nullptr && input_ != INVALID_HANDLE_VALUE) {
      CloseHandle(input_);
    }
    input_ = nullptr;
    return;
  }
  open_ = false;
  // Keys typed ahead for the viewer are dropped, so that none reaches the
  // prompt; what is typed once the prompt's screen is back is the prompt's.
  FlushConsoleInputBuffer(input_);
  GiveConsoleBack();
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  SetUnhandledExceptionFilter(nullptr);
  std::set_terminate(g_takeover.previous_terminate);
  CloseHandle(screen_);
  CloseHandle(g_takeover.previous);
  CloseHandle(g_takeover.wake);
  CloseHandle(input_);
  screen_ = nullptr;
  input_ = nullptr;
}

// 80 x 25, the window as large as the buffer. The window must fit the buffer
// at every step: it shrinks first, then the buffer takes its size, then the
// window grows to it. A buffer that has the size already is left as it is:
// setting a size makes the console report a size change, which would bring
// the host here again. Either way every row is written again.
void WindowsConsoleHost::FitScreen() {
  valid_ = false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const bool known = GetConsoleScreenBufferInfo(screen_, &info) != 0;
  if (known && info.dwSize.X == kColumns && info.dwSize.Y == kRows && info.srWindow.Left == 0 &&
      info.srWindow.Top == 0 && info.srWindow.Right == kColumns - 1 &&
      info.srWindow.Bottom == kRows - 1) {
    return;
  }
  if (known) {
    const SMALL_RECT inside{
        0, 0,
        static_cast<SHORT>(std::min<int>(info.srWindow.Right - info.srWindow.Left, kColumns - 1)),
        static_cast<SHORT>(std::min<int>(info.srWindow.Bottom - info.srWindow.Top, kRows - 1))};
    SetConsoleWindowInfo(screen_, TRUE, &inside);
  }
  SetConsoleScreenBufferSize(screen_, At(kRows, kColumns));
  const SMALL_RECT whole{0, 0, kColumns - 1, kRows - 1};
  SetConsoleWindowInfo(screen_, TRUE, &whole);
}

void WindowsConsoleHost::Present(const platform::Machine& machine) {
  std::copy(machine.Cells().begin(), machine.Cells().end(), cells_.begin());
  cursor_ = machine.Cursor();
  presented_ = true;
  if (after_child_) {
    ShowAfterChild();
  } else {
    Show();
  }
}

// The rows that differ from what the console shows, a band of neighbouring
// rows in one write.
void WindowsConsoleHost::Show() {
  if (!presented_) {
    return;
  }
  const auto row_changed = [this](int row) {
    const auto first = cells_.begin() + row * kColumns;
    return !valid_ || !std::equal(first, first + kColumns, shown_.begin() + row * kColumns);
  };
  std::array<CHAR_INFO, platform::kCellCount> out{};
  for (int row = 0; row < kRows;) {
    if (!row_changed(row)) {
      ++row;
      continue;
    }
    int last = row;
    while (last + 1 < kRows && row_changed(last + 1)) {
      ++last;
    }
    const int count = (last - row + 1) * kColumns;
    std::transform(cells_.begin() + row * kColumns, cells_.begin() + row * kColumns + count,
                   out.begin(), ConsoleCell);
    SMALL_RECT region{0, static_cast<SHORT>(row), kColumns - 1, static_cast<SHORT>(last)};
    WriteConsoleOutputW(screen_, out.data(), At(last - row + 1, kColumns), At(0, 0), &region);
    row = last + 1;
  }
  shown_ = cells_;
  valid_ = true;
  SetConsoleCursorPosition(screen_, At(cursor_.row, cursor_.column));
  if (beep_pending_) {
    WriteText(screen_, L"\a");
    beep_pending_ = false;
  }
}

// What the program wrote since the command's hand-over, row by row, follows
// the command's output where the command left the cursor, in the colours of
// the cells.
void WindowsConsoleHost::ShowAfterChild() {
  for (int row = 0; row < kRows; ++row) {
    const auto at = [row](int column) { return static_cast<std::size_t>(row * kColumns + column); };
    int first = 0;
    while (first < kColumns && cells_[at(first)] == console_cells_[at(first)]) {
      ++first;
    }
    if (first == kColumns) {
      continue;
    }
    int last = kColumns - 1;
    while (cells_[at(last)] == console_cells_[at(last)]) {
      --last;
    }
    WriteText(screen_, L"\r\n");
    for (int column = first; column <= last;) {
      const uint8_t attribute = cells_[at(column)].attribute;
      std::wstring run;
      while (column <= last && cells_[at(column)].attribute == attribute) {
        run.push_back(static_cast<wchar_t>(cp437::Cp437Glyph(cells_[at(column)].character)));
        ++column;
      }
      SetConsoleTextAttribute(screen_, CellAttribute(attribute));
      WriteText(screen_, run);
    }
  }
  console_cells_ = cells_;
  if (beep_pending_) {
    WriteText(screen_, L"\a");
    beep_pending_ = false;
  }
}

void WindowsConsoleHost::ThrowIfStopped() const {
  if (console_gone_) {
    throw platform::HostStopped{};
  }
}

void WindowsConsoleHost::PollKeys(platform::KeyBuffer& buffer) {
  ReadInput();
  MoveKeys(buffer);
}

void WindowsConsoleHost::CheckForKeys(platform::KeyBuffer& buffer) {
  ReadInput();
  ThrowIfStopped();
  MoveKeys(buffer);
}

void WindowsConsoleHost::WaitForKeys(platform::KeyBuffer& buffer) {
  for (;;) {
    ThrowIfStopped();
    MoveKeys(buffer);
    if (!buffer.Empty()) {
      return;
    }
    WaitForInput(INFINITE);
  }
}

void WindowsConsoleHost::DiscardTypedAhead() {
  ReadInput();
  typed_.clear();
}

void WindowsConsoleHost::MoveKeys(platform::KeyBuffer& buffer) {
  bool moved = false;
  while (!buffer.Full() && !typed_.empty()) {
    buffer.Push(typed_.front());
    typed_.pop_front();
    moved = true;
  }
  if (moved && after_child_) {
    // The key that ends the wait after a command: from now on the grid again.
    after_child_ = false;
    valid_ = false;
  }
}

uint32_t WindowsConsoleHost::Ticks() {
  return platform::TicksAt(os::MicrosecondsSinceLocalMidnight());
}

void WindowsConsoleHost::SleepUntilTick(uint32_t tick) {
  platform::TickWait wait(Ticks(), tick);
  for (;;) {
    ThrowIfStopped();
    if (wait.Over(Ticks())) {
      return;
    }
    WaitForInput(
        static_cast<uint32_t>(wait.SleepMs(os::MicrosecondsSinceLocalMidnight(), kLongestSleepMs)));
  }
}

// Blocks on the console's input (and the wake-up of a console event) for at
// most timeout_ms, then reads what came.
void WindowsConsoleHost::WaitForInput(uint32_t timeout_ms) {
  const HANDLE handles[] = {input_, g_takeover.wake};
  const DWORD ready = WaitForMultipleObjects(2, handles, FALSE, timeout_ms);
  if (ready == WAIT_FAILED) {
    console_gone_ = true;
    return;
  }
  ReadInput();
}

void WindowsConsoleHost::ReadInput() {
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting)) {
      console_gone_ = true;
      return;
    }
    if (waiting == 0) {
      break;
    }
    std::array<INPUT_RECORD, kInputBatch> records{};
    DWORD count = 0;
    if (!ReadConsoleInputW(input_, records.data(), kInputBatch, &count)) {
      console_gone_ = true;
      return;
    }
    bool resized = false;
    for (DWORD i = 0; i < count; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        resized = true;
      }
      if (record.EventType != KEY_EVENT) {
        continue;
      }
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      const std::optional<platform::Key> pc_key =
          PcKeyOf({key.bKeyDown != 0, key.wVirtualKeyCode, key.wVirtualScanCode,
                   static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState});
      for (WORD repeat = 0; pc_key && repeat < std::max<WORD>(key.wRepeatCount, 1); ++repeat) {
        if (typed_.size() < kMostTypedAhead) {
          typed_.push_back(*pc_key);
        }
      }
    }
    if (resized) {
      FitScreen();
      Show();
    }
  }
  for (int pending = g_takeover.ctrl_c.exchange(0); pending > 0; --pending) {
    typed_.push_back(kCtrlC);
  }
  for (int pending = g_takeover.ctrl_break.exchange(0); pending > 0; --pending) {
    typed_.push_back(kCtrlBreak);
  }
}

// The hand-over to a command (the header has the rules). The machine has
// presented its screen just before, so the cells are those of that Present.
platform::ExecOutcome WindowsConsoleHost::Execute(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  platform::ConsoleSink&) {
  Show();
  const platform::Cell at_cursor =
      cells_[static_cast<std::size_t>(cursor_.row * kColumns + cursor_.column)];
  SetConsoleTextAttribute(screen_, CellAttribute(at_cursor.attribute));
  SetConsoleCursorPosition(screen_, At(cursor_.row, cursor_.column));
  SetConsoleMode(input_, g_takeover.input_mode);
  g_takeover.child_running = true;
  const platform::ExecOutcome outcome =
      os::RunChildOnConsole(program, arguments, os::ConsoleStreams{input_, screen_});
  g_takeover.child_running = false;
  SetConsoleMode(input_, input_mode_);
  // The command may have changed the screen buffer's size and the cursor.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const bool fits = GetConsoleScreenBufferInfo(screen_, &info) && info.dwSize.X == kColumns &&
                    info.dwSize.Y == kRows;
  if (!fits) {
    FitScreen();
  }
  const CONSOLE_CURSOR_INFO cursor{kCursorSize, TRUE};
  SetConsoleCursorInfo(screen_, &cursor);
  FlushConsoleInputBuffer(input_);
  typed_.clear();
  g_takeover.ctrl_c = 0;
  g_takeover.ctrl_break = 0;
  console_cells_ = cells_;
  after_child_ = true;
  return outcome;
}

}  // namespace foliant::windows_console
