// The local time of day on Windows (pc_clock.h).
#include "os/pc_clock.h"
#include "os/windows_api.h"

namespace foliant::os {

// FILETIME counts 100-nanosecond intervals; the local time of day comes from
// the system's time converted with the time zone's rules, as the PC's clock
// showed local time.
int64_t MicrosecondsSinceLocalMidnight() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  FILETIME local{};
  SYSTEMTIME parts{};
  if (!FileTimeToLocalFileTime(&now, &local) || !FileTimeToSystemTime(&local, &parts)) {
    return 0;
  }
  const uint64_t intervals =
      (static_cast<uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
  const int64_t seconds = (parts.wHour * 60 + parts.wMinute) * 60 + parts.wSecond;
  // The microseconds within the second, from the count itself (SYSTEMTIME
  // keeps only milliseconds).
  const auto within_second = static_cast<int64_t>((intervals / 10) % 1'000'000);
  return seconds * 1'000'000 + within_second;
}

}  // namespace foliant::os
