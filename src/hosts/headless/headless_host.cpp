#include "hosts/headless/headless_host.h"

#include <algorithm>

#include "os/print_spooler.h"
#include "platform/pc_time.h"

namespace foliant::headless {

namespace {

// Printer ports that take every byte into a record, one for each port.
class RecordedPrinters final : public os::PrinterPorts {
 public:
  explicit RecordedPrinters(std::array<std::vector<uint8_t>, 2>& printed) : printed_(printed) {}

  int Open(int port) override { return kHandleBase + port; }
  bool Owns(int handle) const override {
    return handle == kHandleBase + 1 || handle == kHandleBase + 2;
  }
  long Write(int handle, std::span<const uint8_t> bytes) override {
    std::vector<uint8_t>& sink = printed_[static_cast<std::size_t>(handle - kHandleBase - 1)];
    sink.insert(sink.end(), bytes.begin(), bytes.end());
    return static_cast<long>(bytes.size());
  }
  bool Close(int /*handle*/) override { return true; }
  const std::string& error() const override { return error_; }

 private:
  static constexpr int kHandleBase = os::kPrintJobHandleBase;

  std::array<std::vector<uint8_t>, 2>& printed_;
  std::string error_;
};

std::unique_ptr<os::PrinterPorts> PrintersFor(const HeadlessOptions& options,
                                              std::array<std::vector<uint8_t>, 2>& printed) {
  if (options.printers == PrinterRoute::kRecord) {
    return std::make_unique<RecordedPrinters>(printed);
  }
  return std::make_unique<os::PrintSpooler>(
      os::SpoolerSettings::FromEnvironment(options.environment));
}

}  // namespace

HeadlessHost::HeadlessHost(KeyScript script, HeadlessOptions options)
    : script_(std::move(script)),
      options_(std::move(options)),
      files_(options_.kept_files, PrintersFor(options_, printed_)),
      programs_(options_.environment) {}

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

// The clock moves on to the end of the wait, by the rule of every host
// (platform::TickWait): the next time the count reads `tick`, across
// midnight when it is below the count now.
void HeadlessHost::SleepUntilTick(uint32_t tick) {
  clock_ += platform::TickWait::TicksToGo(Ticks(), tick);
}

}  // namespace foliant::headless
