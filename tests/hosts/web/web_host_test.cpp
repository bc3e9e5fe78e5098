#include "hosts/web/web_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc_time.h"
#include "support/test_support.h"

namespace foliant::web {
namespace {

// A browser in memory: its clock is set by the test, and each yield runs
// what the test says the page does meanwhile.
class FakeBrowser final : public Browser {
 public:
  int64_t MicrosecondsSinceMidnight() override { return now_us; }
  void Yield(int milliseconds) override {
    yields.push_back(milliseconds);
    if (yields.size() > 10'000u) {
      throw std::runtime_error("the host keeps yielding");
    }
    if (on_yield) {
      on_yield(milliseconds);
    } else if (milliseconds > 0) {
      // The time of day goes round at midnight.
      now_us = (now_us + int64_t{milliseconds} * 1000) % platform::kMicrosecondsPerDay;
    }
  }
  void Show(std::span<const platform::Cell, platform::kCellCount> cells,
            platform::CursorPosition cursor) override {
    shown.assign(cells.begin(), cells.end());
    shown_cursor = cursor;
  }
  void Beep() override { ++beeps; }
  void Download(const std::string& name, std::span<const uint8_t> bytes) override {
    downloads.push_back({name, std::string(bytes.begin(), bytes.end())});
  }
  void Print(const std::string& text) override { printed.push_back(text); }

  int64_t now_us = 0;
  std::function<void(int)> on_yield;
  std::vector<int> yields;
  std::vector<platform::Cell> shown;
  platform::CursorPosition shown_cursor;
  int beeps = 0;
  std::vector<std::pair<std::string, std::string>> downloads;
  std::vector<std::string> printed;
};

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(WebHost, AWrittenFileIsOfferedAsADownloadUnderItsName) {
  FakeBrowser browser;
  WebHost host(browser);
  platform::Machine machine(host);
  const std::optional<int> handle = machine.CreateFile("notes.txt");
  ASSERT_TRUE(handle);
  EXPECT_EQ(machine.WriteFile(*handle, Bytes("one\r\n")), 5);
  EXPECT_EQ(machine.WriteFile(*handle, Bytes("two\r\n")), 5);
  EXPECT_TRUE(browser.downloads.empty());  // nothing is offered before the close
  machine.CloseFile(*handle);
  ASSERT_EQ(browser.downloads.size(), 1u);
  EXPECT_EQ(browser.downloads[0].first, "notes.txt");
  EXPECT_EQ(browser.downloads[0].second, "one\r\ntwo\r\n");
  // The handle is gone once closed; an empty name names nothing.
  EXPECT_EQ(host.files().WriteFile(*handle, Bytes("x")), -1);
  EXPECT_FALSE(machine.CreateFile(""));
  EXPECT_FALSE(machine.OpenFile(""));
}

TEST(WebHost, PrinterPortsOpenThePrintDialogForTheText) {
  for (const char* name : {"LPT1", "lpt2:", "PRN"}) {
    FakeBrowser browser;
    WebHost host(browser);
    platform::Machine machine(host);
    const std::optional<int> handle = machine.CreateFile(name);
    ASSERT_TRUE(handle) << name;
    machine.WriteFile(*handle, Bytes("caf\x82 \x01\r\n"));
    machine.CloseFile(*handle);
    EXPECT_TRUE(browser.downloads.empty()) << name;
    ASSERT_EQ(browser.printed.size(), 1u) << name;
    EXPECT_EQ(browser.printed[0], "caf\u00E9 \u263A\r\n") << name;
  }
}

TEST(WebHost, OpenFilesAreFewAndBounded) {
  FakeBrowser browser;
  WebHost host(browser);
  std::vector<int> handles;
  for (int handle = host.files().CreateFile("a"); handle >= 0;
       handle = host.files().CreateFile("a")) {
    handles.push_back(handle);
  }
  EXPECT_GE(handles.size(), 2u);
  const std::vector<uint8_t> block(1 << 19, 'x');
  EXPECT_EQ(host.files().WriteFile(handles[0], block), static_cast<long>(block.size()));
  EXPECT_EQ(host.files().WriteFile(handles[0], block), static_cast<long>(block.size()));
  EXPECT_EQ(host.files().WriteFile(handles[0], Bytes("x")), -1);  // beyond any document's text
  host.files().CloseFile(handles[0]);
  EXPECT_EQ(host.files().CreateFile("b"), handles[0]);
}

TEST(WebHost, TheClockIsThePcsFromTheBrowsersTimeOfDay) {
  FakeBrowser browser;
  WebHost host(browser);
  browser.now_us = 3'600'000'000;  // one in the morning
  EXPECT_EQ(host.Ticks(), platform::TicksAt(browser.now_us));
  EXPECT_EQ(host.Ticks(), 65543u);
}

TEST(WebHost, ASleepYieldsUntilTheTickHasCome) {
  FakeBrowser browser;
  WebHost host(browser);
  browser.now_us = platform::MicrosecondsAtTick(1000);
  host.SleepUntilTick(1008);
  EXPECT_EQ(host.Ticks(), 1008u);
  ASSERT_FALSE(browser.yields.empty());
  // One wait of the time to the tick, in whole milliseconds rounded up.
  const int64_t wait_us = platform::MicrosecondsAtTick(1008) - platform::MicrosecondsAtTick(1000);
  EXPECT_EQ(browser.yields[0], static_cast<int>((wait_us + 999) / 1000));
  EXPECT_EQ(browser.yields.size(), 1u);
}

TEST(WebHost, ASleepWokenEarlyByAKeySleepsOnForTheRest) {
  FakeBrowser browser;
  WebHost host(browser);
  browser.now_us = platform::MicrosecondsAtTick(100);
  browser.on_yield = [&browser](int milliseconds) {
    // The first wake comes after 10 ms, from a key; the rest pass in full.
    browser.now_us += browser.yields.size() == 1 ? 10'000 : int64_t{milliseconds} * 1000;
  };
  host.SleepUntilTick(101);
  EXPECT_EQ(host.Ticks(), 101u);
  EXPECT_EQ(browser.yields.size(), 2u);
}

// A tick below the count now comes after midnight: the sleep lasts to
// midnight, then to the tick.
TEST(WebHost, ASleepPastMidnightWaitsForTheNextDaysTick) {
  FakeBrowser browser;
  WebHost host(browser);
  browser.now_us = platform::kMicrosecondsPerDay - 2000;
  host.SleepUntilTick(2);
  EXPECT_EQ(host.Ticks(), 2u);
  ASSERT_EQ(browser.yields.size(), 2u);
  EXPECT_EQ(browser.yields[0], 2);  // to midnight
  EXPECT_EQ(browser.yields[1], static_cast<int>((platform::MicrosecondsAtTick(2) + 999) / 1000));
}

// A clock set back (the reader's, or at a change of the time) ends a sleep.
TEST(WebHost, AClockSetBackEndsASleep) {
  FakeBrowser browser;
  WebHost host(browser);
  browser.now_us = platform::MicrosecondsAtTick(1000);
  browser.on_yield = [&browser](int) { browser.now_us = platform::MicrosecondsAtTick(10); };
  host.SleepUntilTick(1008);
  EXPECT_EQ(browser.yields.size(), 1u);
}

TEST(WebHost, AManualClockMovesOnlyWhenTheTestSays) {
  FakeBrowser browser;
  WebHost host(browser);
  host.UseManualClock();
  browser.now_us = platform::MicrosecondsAtTick(5000);
  EXPECT_EQ(host.Ticks(), 0u);
  browser.on_yield = [&host](int milliseconds) {
    EXPECT_EQ(milliseconds, -1);  // no timer: only the test wakes it
    host.AdvanceClock(1);
  };
  host.SleepUntilTick(3);
  EXPECT_EQ(host.Ticks(), 3u);
  EXPECT_EQ(browser.yields.size(), 3u);
}

TEST(WebHost, TypedKeysWaitUntilTheProgramLooksForThem) {
  FakeBrowser browser;
  WebHost host(browser);
  platform::Machine machine(host);
  browser.on_yield = [&host](int) {
    host.Type({'a', 0x1E});
    host.Type({'b', 0x30});
  };
  EXPECT_EQ(machine.ReadKey(), (platform::Key{'a', 0x1E}));
  EXPECT_EQ(machine.PeekKey(), (platform::Key{'b', 0x30}));
  EXPECT_EQ(browser.yields, std::vector<int>{-1});
  // The screen was shown before the wait.
  EXPECT_EQ(browser.shown.size(), static_cast<std::size_t>(platform::kCellCount));
}

TEST(WebHost, HeldKeysStayBackUntilReleased) {
  FakeBrowser browser;
  WebHost host(browser);
  platform::Machine machine(host);
  host.HoldTypedKeys(0);
  host.Type({'a', 0x1E});
  host.Type({'b', 0x30});
  EXPECT_FALSE(machine.PeekKey());
  EXPECT_EQ(host.State().typed, 2u);
  browser.on_yield = [&host](int) { host.ReleaseTypedKeys(); };
  EXPECT_EQ(machine.ReadKey(), (platform::Key{'a', 0x1E}));
  EXPECT_EQ(machine.ReadKey(), (platform::Key{'b', 0x30}));
  EXPECT_EQ(browser.yields.size(), 1u);
}

// As a key script's `wait:N`: released keys arrive once the buffer is empty
// and N ticks have passed since it emptied; a flush does not drop them.
TEST(WebHost, ReleasedKeysArriveWhenTheirWaitHasPassed) {
  FakeBrowser browser;
  WebHost host(browser);
  platform::Machine machine(host);
  host.UseManualClock();
  host.Type({'a', 0x1E});
  machine.ReadKey();  // the buffer empties at tick 0
  host.HoldTypedKeys(5);
  host.Type({'b', 0x30});
  host.ReleaseTypedKeys();
  machine.FlushKeys();
  browser.on_yield = [&host](int) { host.AdvanceClock(1); };
  EXPECT_EQ(machine.WaitForTickChange(0xFFFF), 1u);
  EXPECT_FALSE(machine.PeekKey());
  host.AdvanceClock(4);
  EXPECT_EQ(machine.PeekKey(), (platform::Key{'b', 0x30}));
}

TEST(WebHost, TypingAheadStopsAtItsLimit) {
  FakeBrowser browser;
  WebHost host(browser);
  for (std::size_t i = 0; i < WebHost::kTypedAheadLimit + 10; ++i) {
    host.Type({'a', 0x1E});
  }
  EXPECT_EQ(host.State().typed, WebHost::kTypedAheadLimit);
}

TEST(WebHost, AStopEndsTheRunAtTheNextLookForAKeyThatFindsNone) {
  FakeBrowser browser;
  WebHost host(browser);
  platform::Machine machine(host);
  host.Type({'a', 0x1E});
  host.RequestStop(0);
  EXPECT_EQ(machine.ReadKey(), (platform::Key{'a', 0x1E}));  // a typed key still counts
  EXPECT_FALSE(host.State().stopped);
  EXPECT_THROW(machine.PeekKey(), platform::HostStopped);
  EXPECT_TRUE(host.State().stopped);
  EXPECT_THROW(machine.ReadKey(), platform::HostStopped);
}

TEST(WebHost, AStopAfterAWaitLetsTheWaitPassFirst) {
  FakeBrowser browser;
  WebHost host(browser);
  platform::Machine machine(host);
  host.UseManualClock();
  host.RequestStop(3);
  EXPECT_FALSE(machine.PeekKey());
  host.AdvanceClock(2);
  EXPECT_FALSE(machine.PeekKey());
  host.AdvanceClock(1);
  EXPECT_THROW(machine.PeekKey(), platform::HostStopped);
}

TEST(WebHost, ABufferEmptiedByARemovalRestartsTheCountOfAWait) {
  FakeBrowser browser;
  WebHost host(browser);
  platform::Machine machine(host);
  host.UseManualClock();
  host.AdvanceClock(7);
  host.Type({'a', 0x1E});
  EXPECT_TRUE(machine.PeekKey());
  EXPECT_FALSE(host.State().buffer_empty);
  host.AdvanceClock(2);
  machine.ReadKey();
  EXPECT_TRUE(host.State().buffer_empty);
  EXPECT_EQ(host.State().emptied_at, 9u);
}

TEST(WebHost, AProgramThatOnlyChecksForKeysLetsTheBrowserHaveTurns) {
  FakeBrowser browser;
  WebHost host(browser);
  platform::Machine machine(host);
  for (int check = 0; check < 100; ++check) {
    browser.now_us += 1000;  // each check a millisecond after the last
    machine.PeekKey();
  }
  // A turn (a yield of no time) about every 50 ms of checks.
  EXPECT_EQ(std::count(browser.yields.begin(), browser.yields.end(), 0), 1);
  EXPECT_EQ(browser.yields.size(), 1u);
}

TEST(WebHost, CommandsNeverRun) {
  FakeBrowser browser;
  WebHost host(browser);
  platform::Machine machine(host);
  EXPECT_EQ(machine.LoadAndExecute("/bin/sh", {"-c", "touch web-host-ran"}),
            platform::ExecOutcome::kNotStarted);
  EXPECT_TRUE(host.Environment().empty());
}

// The viewer on the web host shows what it shows on the headless machine for
// the same keys, and its waits are the browser's.
TEST(WebHost, TheViewerRunsOnItAsOnTheHeadlessMachine) {
  const std::string text = testing::NumberedLines(80);
  const std::vector<platform::Key> keys = {{0x00, platform::scan::kPgDn},
                                           {0x00, platform::scan::kDown},
                                           {'N', 0x31},
                                           {'7', 0x08},
                                           {0x0D, platform::scan::kEnter}};
  testing::HeadlessRun expected(text, "PgDn Down N 7 Enter");
  FakeBrowser browser;
  WebHost host(browser);
  host.UseManualClock();
  std::size_t typed = 0;
  browser.on_yield = [&](int) {
    if (typed < keys.size()) {
      host.Type(keys[typed++]);
    } else {
      host.RequestStop(0);
    }
  };
  const std::unique_ptr<document::DocumentImage> image = testing::ImageFromText(text);
  platform::Machine machine(host);
  const viewer::RunOutcome outcome = viewer::RunViewer(machine, *image);
  EXPECT_FALSE(outcome.ended);
  EXPECT_TRUE(host.State().stopped);
  const auto cells = expected.machine().Cells();
  EXPECT_TRUE(std::equal(cells.begin(), cells.end(), browser.shown.begin(), browser.shown.end()));
  EXPECT_EQ(browser.shown_cursor, expected.cursor());
  EXPECT_EQ(expected.Text(1, 0, 7), "Line 6 ");
}

}  // namespace
}  // namespace foliant::web
