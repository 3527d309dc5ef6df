// When the watch on a device stream's callbacks says that the stream has
// stopped: a stream that has not called back yet is starting, and gets longer
// than one that called back and then fell silent.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/sound/StreamWatch.h"

namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kNever = INT64_MAX / 2;  // as the first callback: none

}  // namespace

TEST(StreamWatch, AStreamThatHasNotCalledBackYetIsStartingNotStopped) {
  const struct {
    const char* what;
    int64_t firstMs, lastMs;  // it calls back every 5 ms from first to last, in ms after its start
    int64_t askedMs;
    const char* reason;
    int64_t sleptMs = 0;  // the machine's sleep after the last callback, on no steady time
  } cases[] = {
      {"no callback 1.6 s after starting", kNever, 0, 1600, ""},
      {"no callback 4.9 s after starting", kNever, 0, 4900, ""},
      {"no callback 5.1 s after starting", kNever, 0, 5100,
       "the sound device has not asked for sound in the 5.1 seconds since it was opened"},
      {"the first callback 3 s after starting, then none for 1.4 s", 3000, 3000, 4400, ""},
      {"the first callback 3 s after starting, then none for 1.6 s", 3000, 3000, 4600,
       "the sound device has not asked for sound for 1.6 seconds"},
      {"calling for 2 s, then none for 1.6 s", 0, 2000, 3600,
       "the sound device has not asked for sound for 1.6 seconds"},
      {"calling for 2 s, then none for 1.4 s", 0, 2000, 3400, ""},
      // The audio thread can call back before the opening thread notes the start.
      {"one callback just before the start was noted, then none for 1.6 s", -1, -1, 1600,
       "the sound device has not asked for sound for 1.6 seconds"},
      // Woken from a suspend, a stream starts again and gets as long as a new one.
      {"calling for 2 s, a suspend of 60 s, then none for 4.9 s", 0, 2000, 6900, "", 60'000},
      {"calling for 2 s, a suspend of 60 s, then none for 5.1 s", 0, 2000, 7100,
       "the sound device has not asked for sound for 5.1 seconds", 60'000},
      {"calling for 2 s, the clocks 50 ms apart, then none for 1.6 s", 0, 2000, 3600,
       "the sound device has not asked for sound for 1.6 seconds", 50},
  };
  for (const auto& c : cases) {
    const int64_t start = 7'000 * kMs;  // any steady time
    const int64_t slept = 3'600'000 * kMs;  // slept before the start
    sound::StreamWatch watch;
    bool noted = false;
    for (int64_t ms = c.firstMs; ms <= c.lastMs; ms += 5) {
      if (!noted && ms >= 0) {
        watch.started(start);
        noted = true;
      }
      watch.calledBack(start + ms * kMs, slept);
    }
    if (!noted) watch.started(start);
    EXPECT_EQ(watch.silence(start + c.askedMs * kMs, slept + c.sleptMs * kMs), c.reason) << c.what;
  }
}
