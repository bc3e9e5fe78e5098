#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "cp437/cp437.h"
#include "os/child_process.h"
#include "os/pc_clock.h"
#include "os/print_spooler.h"
#include "platform/pc_time.h"

namespace foliant::terminal {

namespace {

// xterm's private modes: Alt sent as an Esc prefix (1036, saved first and
// restored afterwards), bracketed paste (2004, so that pasted text is told
// from typed keys: a pasted line feed is no Enter in a prompt; off again
// afterwards, as shells leave it while a command runs) and, when asked for,
// wheel reports (1000 with the SGR form 1006), which take the mouse from
// text selection as long as they are on.
constexpr const char* kEnterXtermModes = "\x1b[?1036s\x1b[?1036h\x1b[?2004h";
constexpr const char* kLeaveXtermModes = "\x1b[?2004l\x1b[?1036r";
constexpr const char* kEnterWheelModes = "\x1b[?1000h\x1b[?1006h";
constexpr const char* kLeaveWheelModes = "\x1b[?1006l\x1b[?1000l";
constexpr const char* kPushTitle = "\x1b[22;0t";
constexpr const char* kPopTitle = "\x1b[23;0t";
// CAN ends any control sequence that a signal broke off half written.
constexpr char kCancel = '\x18';
constexpr int kLongestSleepMs = 1000;

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

std::string SizeText(int columns, int rows) {
  return std::to_string(columns) + " x " + std::to_string(rows);
}

// The notice shown on a terminal too small for the screen, wrapped to its
// width (a size is never broken).
std::vector<std::string> TooSmallNoticeLines(int rows, int columns) {
  // clang-format off
  const std::vector<std::string> words = {
      "Foliant", "needs", "a", "terminal", "of", "at", "least",
      SizeText(TerminalHost::kMinimumColumns, TerminalHost::kMinimumRows), "(this", "one", "is",
      SizeText(columns, rows) + ").", "Make", "it", "larger,", "or", "press", "Esc", "to", "quit."};
  // clang-format on
  const std::size_t width = static_cast<std::size_t>(std::max(columns, 1));
  std::vector<std::string> lines(1);
  for (const std::string& word : words) {
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) {
      lines.emplace_back();
    }
    if (!lines.back().empty()) {
      lines.back() += ' ';
    }
    lines.back() += word.substr(0, width);
  }
  lines.resize(std::min<std::size_t>(lines.size(), static_cast<std::size_t>(std::max(rows, 1))));
  return lines;
}

// The title bar's text as the window title: its glyphs, blanks trimmed; in
// close ASCII forms where the terminal gets no UTF-8.
std::string TitleText(std::span<const platform::Cell, platform::kCellCount> cells, bool utf8) {
  int first = 0;
  int last = platform::kColumns - 1;
  const auto blank = [&cells](int column) {
    const uint8_t code = cells[static_cast<std::size_t>(column)].character;
    return code == 0x00 || code == 0x20 || code == 0xFF;
  };
  while (first <= last && blank(first)) {
    ++first;
  }
  while (last >= first && blank(last)) {
    --last;
  }
  std::string title;
  for (int column = first; column <= last; ++column) {
    const char32_t glyph = cp437::Cp437Glyph(cells[static_cast<std::size_t>(column)].character);
    // The glyph table holds no control character; a title must never carry one.
    const char32_t shown = glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0) ? U' ' : glyph;
    if (utf8) {
      cp437::AppendUtf8(title, shown);
    } else {
      title.push_back(GlyphOutput::AsciiForm(shown));
    }
  }
  return title;
}

}  // namespace

bool StandardOutputIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

TerminalHost::TerminalHost(TerminalHostOptions options, TerminalDescription description)
    : options_(std::move(options)),
      description_(std::move(description)),
      painter_(description_.controls),
      files_(options_.kept_files, std::make_unique<os::PrintSpooler>()) {
  if (!options_.run_child) {
    options_.run_child = os::RunChildOnTerminal;
  }
  if (!options_.time_of_day) {
    options_.time_of_day = os::MicrosecondsSinceLocalMidnight;
  }
}

std::unique_ptr<TerminalHost> TerminalHost::Open(TerminalHostOptions options, std::string& error) {
  std::optional<TerminalDescription> description = DescribeTerminal(options.terminal_type, error);
  if (!description) {
    return nullptr;
  }
  description->controls.utf8 = options.utf8;
  // tmux erases in the current background too, but leaves erased cells out
  // of what it tells of its screen; written, the blanks show there as they
  // are, and repeated they cost a few bytes.
  if (IsTmux(options.terminal_type, options.environment)) {
    description->controls.repeats_character = true;
  }
  std::unique_ptr<TerminalHost> host(new TerminalHost(std::move(options), std::move(*description)));
  if (!host->Start(error)) {
    return nullptr;  // the destructor gives back whatever was taken
  }
  return host;
}

bool TerminalHost::Start(std::string& error) {
  input_fd_ = options_.input_fd;
  if (isatty(input_fd_) != 1) {
    owned_input_fd_ = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (owned_input_fd_ < 0) {
      error = "standard input is not a terminal, and there is no controlling terminal for keys";
      return false;
    }
    input_fd_ = owned_input_fd_;
  }
  if (tcgetattr(input_fd_, &saved_) != 0) {
    error = "cannot read the terminal's settings";
    return false;
  }
  KeyDecoderOptions keys;
  keys.described = description_.keys;
  keys.backspace_bytes = description_.backspace_bytes;
  if (saved_.c_cc[VERASE] != _POSIX_VDISABLE) {
    keys.backspace_bytes.push_back(saved_.c_cc[VERASE]);
  }
  keys.escape_delay_ms = options_.escape_delay_ms;
  decoder_ = KeyDecoder(std::move(keys));

  signals_ = TerminalSignals::Install(input_fd_, options_.output_fd, saved_);
  if (!signals_) {
    error = "cannot watch the signals that end the program";
    return false;
  }
  // The terminal's suspend character (Ctrl+Z) suspends, where the terminal
  // sends signals and the process may stop as a job.
  if ((saved_.c_lflag & ISIG) != 0 && saved_.c_cc[VSUSP] != _POSIX_VDISABLE &&
      signals_->CanSuspend()) {
    suspend_byte_ = saved_.c_cc[VSUSP];
  }
  // Raw input: every key arrives as it is typed, Ctrl+C, Ctrl+S, Ctrl+Q and
  // Ctrl+\ included.
  raw_ = saved_;
  raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                         IXON | IXOFF);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Output goes out as the painter writes it: a line feed moves down a row
  // and nothing more, and no byte is added.
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw_.c_cflag |= CS8;
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  open_ = true;
  UpdateSize();
  EnterRawMode(TCSADRAIN);
  return true;
}

TerminalHost::~TerminalHost() {
  Close();
}

void TerminalHost::EnterRawMode(int when) {
  tcsetattr(input_fd_, when, &raw_);
  out_ += EnterSequence();
  Flush();
}

std::string TerminalHost::EnterSequence() const {
  // Without UTF-8 the painter may draw lines with the line-drawing set.
  std::string bytes = description_.controls.utf8 ? "" : description_.enable_line_drawing;
  if (description_.xterm_like) {
    bytes += kEnterXtermModes;
    if (options_.mouse_wheel) {
      bytes += kEnterWheelModes;
    }
  }
  return bytes;
}

std::string TerminalHost::LeaveXtermModes() const {
  if (!description_.xterm_like) {
    return {};
  }
  return options_.mouse_wheel ? std::string(kLeaveWheelModes) + kLeaveXtermModes
                              : std::string(kLeaveXtermModes);
}

// What gives the terminal back: the default rendition, the whole screen as
// the scroll region (the painter keeps the window's rows as the region while
// it runs), xterm's modes as they were, the old window title, the cursor
// visible below the window. Where no row is left below the window, the
// cursor goes to its last row, the status bar, which the program blanks at
// its own exit; a signal or a suspension that comes at any moment blanks it
// here (`blank_last_row`), so that the shell's prompt gets a row of its own.
std::string TerminalHost::LeaveSequence(bool blank_last_row) const {
  std::string bytes = painter_.RestoreBytes();
  bytes += LeaveXtermModes();
  if (title_pushed_) {
    bytes += kPopTitle;
  }
  // The row after the window (or after the notice), or the last row; the
  // screen's own columns of it where it is blanked.
  const Viewport& viewport = painter_.viewport();
  int row = layout_ == Layout::kTooSmall
                ? static_cast<int>(TooSmallNoticeLines(terminal_rows_, terminal_columns_).size())
                : viewport.top + viewport.rows;
  const int below = row;
  row = std::clamp(row, 0, std::max(terminal_rows_ - 1, 0));
  bytes += description_.controls.move_cursor(row, 0);
  if (blank_last_row && row < below && layout_ != Layout::kTooSmall) {
    // The terminal's last cell is left alone where writing it would scroll.
    const bool last_cell =
        terminal_columns_ == platform::kColumns && description_.controls.scrolls_at_last_cell;
    bytes += description_.controls.move_cursor(row, viewport.left);
    bytes += std::string(platform::kColumns - (last_cell ? 1 : 0), ' ');
    bytes += description_.controls.move_cursor(row, 0);
  }
  bytes += description_.controls.show_cursor;
  return bytes;
}

void TerminalHost::UpdateRestoreBytes() {
  if (signals_) {
    std::string bytes(1, kCancel);
    bytes += LeaveSequence(true);
    signals_->SetRestoreBytes(bytes);
  }
}

void TerminalHost::Close() {
  if (!open_) {
    if (owned_input_fd_ >= 0) {
      close(owned_input_fd_);
      owned_input_fd_ = -1;
    }
    signals_.reset();
    return;
  }
  open_ = false;
  if (!terminal_gone_) {
    out_ += LeaveSequence(false);
    Flush();
  }
  // Keys typed ahead are dropped, so that none reaches the shell half decoded.
  tcsetattr(input_fd_, TCSAFLUSH, &saved_);
  signals_.reset();
  if (owned_input_fd_ >= 0) {
    close(owned_input_fd_);
    owned_input_fd_ = -1;
  }
}

uint8_t TerminalHost::VideoMode() const {
  return description_.controls.depth == ColourDepth::kMonochrome ? platform::kModeMonochrome
                                                                 : platform::kModeColour80;
}

void TerminalHost::UpdateSize() {
  winsize size{};
  if (ioctl(options_.output_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    terminal_rows_ = size.ws_row;
    terminal_columns_ = size.ws_col;
  }
  if (terminal_columns_ < kMinimumColumns || terminal_rows_ < kMinimumRows) {
    layout_ = Layout::kTooSmall;
  } else {
    layout_ = terminal_rows_ == kMinimumRows ? Layout::kShort : Layout::kFull;
    // The window's rows, 1-23, scroll together; on a larger terminal the
    // screen stands in its middle (the lower or right one of two), unless
    // asked to keep the corner.
    Viewport viewport = layout_ == Layout::kShort
                            ? Viewport{1, platform::kRows - 1, 1, platform::kRows - 2}
                            : Viewport{0, platform::kRows, 1, platform::kRows - 2};
    if (!options_.keep_corner) {
      viewport.top = (terminal_rows_ - viewport.rows) / 2;
      viewport.left = (terminal_columns_ - platform::kColumns) / 2;
    }
    painter_.SetLayout(terminal_rows_, terminal_columns_, viewport);
  }
  if (layout_ == Layout::kTooSmall) {
    painter_.SetTerminalSize(terminal_rows_, terminal_columns_);
  }
  notice_shown_ = false;
  after_child_ = false;
  UpdateRestoreBytes();
}

void TerminalHost::Present(const platform::Machine& machine) {
  std::copy(machine.Cells().begin(), machine.Cells().end(), cells_.begin());
  changes_.Then(machine.Changes());
  cursor_ = machine.Cursor();
  presented_ = true;
  if (after_child_ && layout_ != Layout::kTooSmall) {
    ShowAfterChild();
  } else {
    Show();
  }
  if (machine.Ended()) {
    // The program's last screen, and the terminal given back with it in one
    // write, before anything of the program is taken down.
    Close();
    return;
  }
  Flush();
}

void TerminalHost::Show() {
  if (layout_ == Layout::kTooSmall) {
    if (!notice_shown_) {
      painter_.PaintText(TooSmallNoticeLines(terminal_rows_, terminal_columns_), out_);
      notice_shown_ = true;
    }
  } else if (presented_) {
    painter_.Paint(cells_, cursor_, changes_, out_);
    changes_ = platform::ScreenChanges::None();
    UpdateTitle();
  }
  if (beep_pending_) {
    out_ += description_.beep;
    beep_pending_ = false;
  }
}

// What the program wrote since the command's hand-over, row by row, follows
// the command's output where the command left the cursor.
void TerminalHost::ShowAfterChild() {
  for (int row = 0; row < platform::kRows; ++row) {
    const auto at = [row](int column) {
      return static_cast<std::size_t>(row * platform::kColumns + column);
    };
    int first = 0;
    while (first < platform::kColumns && cells_[at(first)] == console_cells_[at(first)]) {
      ++first;
    }
    if (first == platform::kColumns) {
      continue;
    }
    int last = platform::kColumns - 1;
    while (cells_[at(last)] == console_cells_[at(last)]) {
      --last;
    }
    painter_.AppendResetStyle(out_);
    out_ += "\r\n";
    for (int column = first; column <= last; ++column) {
      painter_.AppendCellText(cells_[at(column)], out_);
    }
  }
  console_cells_ = cells_;
  if (beep_pending_) {
    out_ += description_.beep;
    beep_pending_ = false;
  }
}

// On a terminal of 24 rows the title bar's text goes to the window title.
void TerminalHost::UpdateTitle() {
  if (layout_ != Layout::kShort || description_.title_start.empty()) {
    return;
  }
  std::string title = TitleText(cells_, description_.controls.utf8);
  if (title == title_ && title_pushed_) {
    return;
  }
  if (!title_pushed_) {
    if (description_.xterm_like) {
      out_ += kPushTitle;
    }
    title_pushed_ = true;
    UpdateRestoreBytes();
  }
  out_ += description_.title_start + title + description_.title_end;
  title_ = std::move(title);
}

// A terminal that another program left non-blocking (the flag belongs to the
// open terminal, shared by every program on it) takes what it has room for
// and says EAGAIN: the rest waits until it takes more, as a blocking write
// would. Only a failure of another kind is a terminal that has gone.
void TerminalHost::Flush() {
  std::size_t done = 0;
  while (done < out_.size()) {
    const ssize_t count = write(options_.output_fd, out_.data() + done, out_.size() - done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{options_.output_fd, POLLOUT, 0};
      if (poll(&room, 1, -1) < 0 && errno != EINTR) {
        terminal_gone_ = true;
        break;
      }
    } else {
      terminal_gone_ = true;
      break;
    }
  }
  out_.clear();
}

void TerminalHost::ThrowIfStopped() const {
  if (terminal_gone_ || quit_requested_ || watch_fired_) {
    throw platform::HostStopped{};
  }
}

void TerminalHost::PollKeys(platform::KeyBuffer& buffer) {
  WaitForInput(0);
  MoveKeys(buffer);
}

void TerminalHost::CheckForKeys(platform::KeyBuffer& buffer) {
  WaitForInput(0);
  ThrowIfStopped();
  MoveKeys(buffer);
}

void TerminalHost::WaitForKeys(platform::KeyBuffer& buffer) {
  for (;;) {
    ThrowIfStopped();
    MoveKeys(buffer);
    if (!buffer.Empty()) {
      return;
    }
    WaitForInput(-1);
  }
}

void TerminalHost::MoveKeys(platform::KeyBuffer& buffer) {
  if (layout_ == Layout::kTooSmall) {
    return;
  }
  bool moved = false;
  while (!buffer.Full() && decoder_.HasKeys()) {
    buffer.Push(*decoder_.Take());
    moved = true;
  }
  if (moved && after_child_) {
    // The key that ends the wait after a command: from now on the grid again.
    after_child_ = false;
    painter_.Invalidate();
  }
}

uint32_t TerminalHost::Ticks() {
  return platform::TicksAt(options_.time_of_day());
}

// Sleeps in the poll of the terminal, so that keys, resizes and the escape
// delay are looked after meanwhile. While the size notice is up the wait does
// not end (the size notice's rule, in the header).
//
// When the sleep ends is the rule of every host (platform::TickWait).
void TerminalHost::SleepUntilTick(uint32_t tick) {
  platform::TickWait wait(Ticks(), tick);
  for (;;) {
    ThrowIfStopped();
    const bool over = wait.Over(Ticks());
    if (layout_ == Layout::kTooSmall) {
      WaitForInput(-1);
    } else if (over) {
      return;
    } else {
      WaitForInput(wait.SleepMs(options_.time_of_day(), kLongestSleepMs));
    }
  }
}

// One poll of the terminal and the wake-up pipe, for at most timeout_ms
// (-1: until something happens; shortened to the escape delay when part of
// a sequence waits).
void TerminalHost::WaitForInput(int timeout_ms) {
  if (decoder_.Waiting()) {
    const int64_t left = decoder_.escape_delay_ms() - (MonotonicMs() - last_byte_ms_);
    const int escape_ms = static_cast<int>(std::max<int64_t>(left, 0));
    timeout_ms = timeout_ms < 0 ? escape_ms : std::min(timeout_ms, escape_ms);
  }
  pollfd fds[3] = {
      {input_fd_, POLLIN, 0}, {signals_->wake_fd(), POLLIN, 0}, {options_.watch_fd, POLLIN, 0}};
  const int ready = poll(fds, options_.watch_fd >= 0 ? 3 : 2, timeout_ms);
  if (ready < 0 && errno != EINTR) {
    terminal_gone_ = true;
    return;
  }
  if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
    HandleWakeups();
  }
  if (ready > 0 && options_.watch_fd >= 0 && (fds[2].revents & (POLLIN | POLLERR)) != 0 &&
      (!options_.watch_changed || options_.watch_changed())) {
    watch_fired_ = true;
  }
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    ReadInput();
  }
  ResolveEscape();
  DropKeysWhileTooSmall();
}

void TerminalHost::ReadInput() {
  uint8_t bytes[256];
  const ssize_t count = read(input_fd_, bytes, sizeof bytes);
  if (count > 0) {
    for (ssize_t i = 0; i < count; ++i) {
      if (suspend_byte_ >= 0 && bytes[i] == suspend_byte_ && !decoder_.Pasting()) {
        Suspend();
      } else {
        decoder_.Add(bytes[i]);
      }
    }
    last_byte_ms_ = MonotonicMs();
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    terminal_gone_ = true;  // hung up
  }
}

void TerminalHost::ResolveEscape() {
  if (decoder_.Waiting()) {
    decoder_.Timeout(static_cast<int>(std::min<int64_t>(MonotonicMs() - last_byte_ms_, 1 << 30)));
  }
}

// Keys typed at the size notice do nothing, except Esc, which quits (the
// size notice's rule, in the header).
void TerminalHost::DropKeysWhileTooSmall() {
  if (layout_ != Layout::kTooSmall) {
    return;
  }
  while (const std::optional<platform::Key> key = decoder_.Take()) {
    if (key->character == platform::ascii::kEsc && key->scan == platform::scan::kEsc) {
      quit_requested_ = true;
    }
  }
}

void TerminalHost::HandleWakeups() {
  const TerminalSignals::Wakeups wakeups = signals_->TakeWakeups();
  if (wakeups.suspend) {
    Suspend();
    return;
  }
  if (wakeups.continued) {
    // Whoever stopped the program may have changed the settings and the screen.
    EnterRawMode(TCSADRAIN);
  }
  if (wakeups.resized || wakeups.continued) {
    UpdateSize();
    Show();
    Flush();
  }
}

// As other full-screen programs do: the terminal is given back as at the
// exit (the screen stays), the job stops, and once it is continued the
// terminal is taken over again and everything is painted anew, since
// whatever ran meanwhile may have changed the settings and the screen.
void TerminalHost::Suspend() {
  if (!open_ || !signals_->CanSuspend()) {
    return;
  }
  if (!terminal_gone_) {
    out_ += LeaveSequence(true);
    Flush();
  }
  tcsetattr(input_fd_, TCSAFLUSH, &saved_);
  title_pushed_ = false;
  signals_->StopAsAJob();
  // The continue's wake-up, and any resize meanwhile, are seen to here.
  signals_->TakeWakeups();
  EnterRawMode(TCSADRAIN);
  painter_.Invalidate();
  UpdateSize();
  Show();
  Flush();
}

// The hand-over to a command (the header has the rules). The machine has
// presented its screen just before, so the cells are those of that Present.
platform::ExecOutcome TerminalHost::Execute(const std::string& program,
                                            const std::vector<std::string>& arguments,
                                            platform::ConsoleSink&) {
  if (layout_ != Layout::kTooSmall) {
    painter_.Paint(cells_, cursor_, changes_, out_);
    changes_ = platform::ScreenChanges::None();
    // The whole screen scrolls for the command, in its own rendition.
    painter_.GiveBack(out_);
    const platform::Cell at_cursor =
        cells_[static_cast<std::size_t>(cursor_.row * platform::kColumns + cursor_.column)];
    painter_.AppendStyleOf(at_cursor.attribute, out_);
    // A cursor on the title row of a short terminal starts the command at its top.
    const Viewport& viewport = painter_.viewport();
    out_ += description_.controls.move_cursor(
        viewport.top + std::max(cursor_.row - viewport.first_row, 0),
        viewport.left + cursor_.column);
  }
  out_ += LeaveXtermModes();
  out_ += description_.controls.show_cursor;
  Flush();
  signals_->SetHandedOver(true);
  tcsetattr(input_fd_, TCSADRAIN, &saved_);
  const platform::ExecOutcome outcome = options_.run_child(program, arguments);
  signals_->SetHandedOver(false);
  if (const int ending = signals_->PendingEnd(); ending != 0) {
    // A signal asked the program to end while the command ran: the command
    // has had it too and has ended, so the terminal is given back and the
    // program ends by that signal.
    Close();
    TerminalSignals::EndBy(ending);
  }
  EnterRawMode(TCSAFLUSH);
  painter_.ForgetCursor();
  decoder_.DiscardKeys();
  console_cells_ = cells_;
  after_child_ = layout_ != Layout::kTooSmall;
  return outcome;
}

}  // namespace foliant::terminal
