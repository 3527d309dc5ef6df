// The step sequencer's clock is the sound device's: its ticks fall on an
// exact grid of device time, woken at the matching steady-clock time.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/StepClock.h"
#include "platform/sound/Backend.h"
#include "platform/timers/Timers.h"

namespace {

// A device that runs 500 ppm fast against the steady clock.
class FastDevice : public sound::NullBackend {
 public:
  static constexpr double kRatio = 1.0005;
  int64_t deviceTimeAt(int64_t steadyNs) const override { return std::llround(steadyNs * kRatio); }
  int64_t steadyTimeOf(int64_t deviceNs) const override { return std::llround(deviceNs / kRatio); }
};

}  // namespace

TEST(StepClock, TicksFollowTheDevicesClock) {
  timers::VirtualClock steady;
  timers::setClock(&steady);
  FastDevice device;
  StepClock clock(device);
  timers::ccrpTimer timer(clock);
  std::vector<std::pair<timers::Nanos, timers::Nanos>> ticks;  // due on the device, steady time woken
  timer.onTimer = [&](int32_t) {
    ticks.emplace_back(timer.dueTime(), steady.now());
    timer.setInterval(100);
  };
  timer.setInterval(100);
  timer.setEnabled(true);
  steady.advanceMs(1000);
  timers::setClock(nullptr);
  // 1000 ms of steady time is 1000.5 ms on the device: ten ticks.
  ASSERT_EQ(ticks.size(), 10u);
  for (size_t n = 0; n < ticks.size(); ++n) {
    const timers::Nanos due = timers::Nanos(n + 1) * 100'000'000;
    EXPECT_EQ(ticks[n].first, due) << n;
    EXPECT_EQ(ticks[n].second, std::llround(due / FastDevice::kRatio)) << n;
  }
}
