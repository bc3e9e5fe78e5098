#include "hosts/headless/headless_host.h"

#include <algorithm>

#include "os/child_process.h"

namespace foliant::headless {

namespace {

std::unique_ptr<os::PrintSpooler> SpoolerFor(const HeadlessOptions& options) {
  if (options.printers != PrinterRoute::kSpooler) {
    return nullptr;
  }
  return std::make_unique<os::PrintSpooler>(
      os::SpoolerSettings::FromEnvironment(options.environment));
}

}  // namespace

HeadlessHost::HeadlessHost(KeyScript script, HeadlessOptions options)
    : script_(std::move(script)),
      options_(std::move(options)),
      files_(options_.kept_files, SpoolerFor(options_)) {}

bool HeadlessHost::KeysLeft() const {
  for (std::size_t g = group_; g < script_.groups.size(); ++g) {
    if (script_.groups[g].keys.size() > (g == group_ ? delivered_ : 0)) {
      return true;
    }
  }
  return false;
}

uint64_t HeadlessHost::ArrivalTick() const {
  return emptied_at_ + script_.groups[group_].wait_ticks;
}

// Moves the arriving group's keys into the buffer as far as it has room.
void HeadlessHost::Deliver(platform::KeyBuffer& buffer) {
  const std::vector<platform::Key>& keys = script_.groups[group_].keys;
  arriving_ = true;
  while (delivered_ < keys.size() && buffer.Push(keys[delivered_])) {
    ++delivered_;
  }
  if (delivered_ == keys.size()) {
    arriving_ = false;
    ++group_;
    delivered_ = 0;
  }
}

void HeadlessHost::PollKeys(platform::KeyBuffer& buffer) {
  // A group goes on arriving, or the next one arrives into an empty buffer
  // once its tick has come.
  const bool next_arrives = buffer.Empty() && group_ < script_.groups.size() &&
                            !script_.groups[group_].keys.empty() && clock_ >= ArrivalTick();
  if (arriving_ || next_arrives) {
    Deliver(buffer);
  }
}

void HeadlessHost::CheckForKeys(platform::KeyBuffer& buffer) {
  PollKeys(buffer);
  if (!buffer.Empty() || KeysLeft()) {
    return;
  }
  // Nothing more will come: the run ends once a trailing wait has passed.
  if (group_ < script_.groups.size() && clock_ < ArrivalTick()) {
    return;
  }
  throw platform::HostStopped{};
}

void HeadlessHost::WaitForKeys(platform::KeyBuffer& buffer) {
  if (arriving_) {
    Deliver(buffer);
    return;
  }
  if (group_ >= script_.groups.size()) {
    throw platform::HostStopped{};
  }
  clock_ = std::max(clock_, ArrivalTick());
  if (script_.groups[group_].keys.empty()) {
    throw platform::HostStopped{};
  }
  Deliver(buffer);
}

void HeadlessHost::DiscardTypedAhead() {
  if (arriving_) {
    arriving_ = false;
    ++group_;
    delivered_ = 0;
  }
}

void HeadlessHost::BufferEmptied() {
  if (!arriving_) {
    emptied_at_ = clock_;
  }
}

// The clock moves on to the next time the count reads `tick`, across
// midnight when it is below the count now; a count the day never reaches is
// slept to midnight, where the count goes back.
void HeadlessHost::SleepUntilTick(uint32_t tick) {
  const uint32_t target = tick < platform::kTicksPerDay ? tick : 0;
  clock_ += (target + platform::kTicksPerDay - Ticks()) % platform::kTicksPerDay;
}

int HeadlessHost::CreateFile(const std::string& path) {
  return files_.CreateFile(path);
}

int HeadlessHost::OpenFile(const std::string& path) {
  return files_.OpenFile(path);
}

// Recorded printer ports take every byte; the spooler's have handles of
// their own.
int HeadlessHost::OpenPrinter(int port) {
  return options_.printers == PrinterRoute::kRecord ? kPrinterHandleBase + port
                                                    : files_.OpenPrinter(port);
}

bool HeadlessHost::Recorded(int handle) const {
  return options_.printers == PrinterRoute::kRecord &&
         (handle == kPrinterHandleBase + 1 || handle == kPrinterHandleBase + 2);
}

long HeadlessHost::WriteFile(int handle, std::span<const uint8_t> bytes) {
  if (Recorded(handle)) {
    std::vector<uint8_t>& sink = printed_[handle - kPrinterHandleBase - 1];
    sink.insert(sink.end(), bytes.begin(), bytes.end());
    return static_cast<long>(bytes.size());
  }
  return files_.WriteFile(handle, bytes);
}

bool HeadlessHost::CloseFile(int handle) {
  return Recorded(handle) || files_.CloseFile(handle);
}

// There is no terminal to hand over: the program's output is written onto
// the screen as a terminal would show it.
platform::ExecOutcome HeadlessHost::Execute(const std::string& program,
                                            const std::vector<std::string>& arguments,
                                            platform::ConsoleSink& console) {
  os::NewLineConsole lines(console);
  return os::RunChildCapturing(program, arguments, lines);
}

}  // namespace foliant::headless
