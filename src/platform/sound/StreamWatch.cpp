/*
 * Judges a stream by subtracting its stamped start or last callback from the caller's time, and
 * measures sleep as the gap between two system clocks.
 */
#include "platform/sound/StreamWatch.h"

#include <time.h>

#include <cstdio>

namespace sound {
namespace {

std::string seconds(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ns) / 1e9);
  return text;
}

}  // namespace

std::string StreamWatch::silence(int64_t tNs, int64_t sleptNs) const {
  // A sleep longer than this since the last callback is a suspend; the two
  // clocks otherwise keep their difference.
  constexpr int64_t kSuspendNs = 100'000'000;
  const int64_t last = lastCallbackNs_.load(std::memory_order_relaxed);
  if (last == kNone) {
    const int64_t waited = tNs - startedNs_.load(std::memory_order_relaxed);
    if (waited <= kStartLimitNs) return {};
    return "the sound device has not asked for sound in the " + seconds(waited) + " seconds since it was opened";
  }
  const int64_t silent = tNs - last;
  // After 60 s of sleep, 3 s of silence is still within the 5 s limit and gives an empty string;
  // without sleep it passes 1.5 s and is reported as "3.0".
  const bool woken = sleptNs - sleptAtCallbackNs_.load(std::memory_order_relaxed) > kSuspendNs;
  if (silent <= (woken ? kStartLimitNs : kSilentLimitNs)) return {};
  return "the sound device has not asked for sound for " + seconds(silent) + " seconds";
}

int64_t StreamWatch::sleptNs() {
  timespec boot{}, awake{};
  if (clock_gettime(CLOCK_BOOTTIME, &boot) != 0 || clock_gettime(CLOCK_MONOTONIC, &awake) != 0) return 0;
  // The nanosecond part may be negative and corrects the seconds: 10.1 s against 9.9 s gives 1 s
  // less 0.8 s, so 0.2 s.
  return (int64_t(boot.tv_sec) - awake.tv_sec) * 1'000'000'000 + (int64_t(boot.tv_nsec) - awake.tv_nsec);
}

}  // namespace sound
