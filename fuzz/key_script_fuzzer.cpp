// Fuzzes the key script: the parser, then the headless keyboard and clock as a
// machine takes the script's keys through reads, checks, timed waits and
// flushes. A script is refused with one line, or it runs to its end in a
// number of steps its keys bound, with its keys in order and a clock that
// stays within the day and moves no further than its waits let it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "platform/machine.h"

namespace {

using foliant::headless::HeadlessHost;
using foliant::headless::HeadlessOptions;
using foliant::headless::KeyScript;
using foliant::platform::HostStopped;
using foliant::platform::Key;
using foliant::platform::kTicksPerDay;
using foliant::platform::Machine;

constexpr uint16_t kMasks[] = {0xFFFF, 0xFFF8, 0xFF00, 0xFFFC};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  KeyScript script;
  std::string error;
  if (!foliant::headless::ParseKeyScript(text, script, error)) {
    FOLIANT_FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
    return 0;
  }
  uint64_t total_wait = 0;
  std::vector<Key> keys;
  for (const auto& group : script.groups) {
    total_wait += group.wait_ticks;
    keys.insert(keys.end(), group.keys.begin(), group.keys.end());
  }
  FOLIANT_FUZZ_CHECK(total_wait <= kTicksPerDay);

  // The way the machine takes the keys, and where the clock starts (near
  // midnight for some inputs), come from the input too.
  uint32_t seed = 0;
  for (uint8_t byte : text) {
    seed = seed * 31 + byte;
  }
  HeadlessOptions options;
  options.first_tick = (seed & 1) != 0 ? kTicksPerDay - 1 - (seed >> 1) % 600 : 0;
  HeadlessHost host(std::move(script), options);
  Machine machine(host);

  std::size_t next_key = 0;  // keys read come in the script's order; flushes skip some
  uint64_t elapsed = 0;
  uint32_t last = machine.ReadTickCount();
  const auto advance = [&](uint32_t now) {
    FOLIANT_FUZZ_CHECK(now < kTicksPerDay);
    elapsed += (now + kTicksPerDay - last) % kTicksPerDay;
    last = now;
  };
  const auto read = [&](Key key) {
    while (next_key < keys.size() && keys[next_key] != key) {
      ++next_key;
    }
    FOLIANT_FUZZ_CHECK(next_key < keys.size());
    ++next_key;
  };
  uint64_t steps = 0;
  try {
    for (;; ++steps) {
      FOLIANT_FUZZ_CHECK(steps <= keys.size());  // every step reads a key or ends the run
      const uint32_t choice = (seed >> (steps % 29)) + static_cast<uint32_t>(steps);
      if (choice % 5 == 0) {
        machine.FlushKeys();
      }
      if (const std::optional<Key> waiting = machine.PeekKey()) {
        if (choice % 3 == 0) {
          FOLIANT_FUZZ_CHECK(machine.WaitForWaitingKey() == *waiting);
        }
      }
      advance(machine.ReadTickCount());
      advance(machine.WaitForTickChange(kMasks[choice % 4]));
      read(machine.ReadKey());
      advance(machine.ReadTickCount());
    }
  } catch (const HostStopped&) {
  }
  // Each step's timed wait may pass a key's arrival by at most a period.
  FOLIANT_FUZZ_CHECK(elapsed <= total_wait + 256 * (steps + 1));
  return 0;
}
