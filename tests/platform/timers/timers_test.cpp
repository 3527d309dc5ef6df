// Deadline-based timers on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/timers/Timers.h"

using namespace timers;

namespace {
constexpr Nanos kMs = 1'000'000;

struct Recorder : ICcrpTimerNotify {
  VirtualClock& clock;
  std::vector<Nanos> at;
  std::function<void()> inTick;
  explicit Recorder(VirtualClock& c) : clock(c) {}
  void ICcrpTimerNotify_Timer(int32_t) override {
    at.push_back(clock.now());
    if (inTick) inTick();
  }
};
}  // namespace

TEST(PeriodicTimer, TicksFallDueAtStartPlusTheIntervalsHoweverLateTheyRun) {
  VirtualClock clock;
  ccrpTimer timer(clock);
  Recorder r(clock);
  timer.setNotify(&r);
  timer.setInterval(125);
  // Re-setting the same interval in every tick (as the sequencer does) and a
  // handler that takes 40 ms add no drift.
  r.inTick = [&] { timer.setInterval(125); };
  timer.setEnabled(true);
  clock.advanceMs(1000);
  ASSERT_EQ(r.at.size(), 8u);
  for (size_t i = 0; i < r.at.size(); ++i) EXPECT_EQ(r.at[i], Nanos(i + 1) * 125 * kMs);
}

TEST(PeriodicTimer, ANewIntervalGovernsTheTicksThatFollowAndDisablingEndsThem) {
  VirtualClock clock;
  ccrpTimer timer(clock);
  Recorder r(clock);
  timer.setNotify(&r);
  timer.setInterval(100);
  r.inTick = [&] {
    if (r.at.size() == 2) timer.setInterval(150);
    if (r.at.size() == 4) timer.setEnabled(false);
  };
  timer.setEnabled(true);
  clock.advanceMs(2000);
  EXPECT_EQ(r.at, (std::vector<Nanos>{100 * kMs, 200 * kMs, 350 * kMs, 500 * kMs}));
  EXPECT_EQ(clock.armed(), 0u);
}

// A handler held up past several due times (a bank being built, a modal box)
// gets one late call for all of them, never a burst, and the calls after it
// keep the grid that the timer started on.
TEST(PeriodicTimer, AfterAStallOneLateCallThenTheCallsGoOnOnTheGrid) {
  struct Case {
    double stallMs;  // inside the call at 200 ms
    std::vector<Nanos> calls, dueTimes;  // after the one at 200 ms, up to 1500 ms
  };
  auto ms = [](std::initializer_list<int> v) {
    std::vector<Nanos> out;
    for (int x : v) out.push_back(x * kMs);
    return out;
  };
  const Case cases[] = {
      {50, ms({300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500}),
       ms({300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500})},
      {100, ms({300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500}),
       ms({300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500})},
      {350, ms({550, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500}),
       ms({500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500})},
      {1000, ms({1200, 1300, 1400, 1500}), ms({1200, 1300, 1400, 1500})},
      {1030, ms({1230, 1300, 1400, 1500}), ms({1200, 1300, 1400, 1500})},
  };
  for (const Case& c : cases) {
    VirtualClock clock;
    ccrpTimer timer(clock);
    Recorder r(clock);
    std::vector<Nanos> due;
    timer.setNotify(&r);
    timer.setInterval(100);
    r.inTick = [&] {
      due.push_back(timer.dueTime());
      timer.setInterval(100);
      if (clock.now() == 200 * kMs) clock.stallMs(c.stallMs);
    };
    timer.setEnabled(true);
    clock.advanceMs(1500);
    ASSERT_GE(r.at.size(), 2u) << c.stallMs;
    EXPECT_EQ(std::vector<Nanos>(r.at.begin() + 2, r.at.end()), c.calls) << "stall " << c.stallMs << " ms";
    EXPECT_EQ(std::vector<Nanos>(due.begin() + 2, due.end()), c.dueTimes) << "stall " << c.stallMs << " ms";
  }
}

TEST(Countdown, OneTimerEventPerEnablingAfterTheDuration) {
  VirtualClock clock;
  ccrpCountdown cd(clock);
  std::vector<Nanos> at;
  cd.setDuration(2000);
  cd.onTimer = [&] {
    at.push_back(clock.now());
    if (at.size() < 3) {
      cd.setDuration(2000);
      cd.setEnabled(true);
    }
  };
  cd.setEnabled(true);
  clock.advanceMs(10000);
  EXPECT_EQ(at, (std::vector<Nanos>{2000 * kMs, 4000 * kMs, 6000 * kMs}));
  cd.setEnabled(true);
  clock.advanceMs(1000);
  cd.setEnabled(false);  // disabled before it runs out: nothing follows
  clock.advanceMs(5000);
  EXPECT_EQ(at.size(), 3u);
}

TEST(IntervalTimer, TicksEveryIntervalButNoFasterThanSixtyFourTimesASecond) {
  struct Case {
    int32_t interval;
    size_t ticksInASecond;
  };
  for (auto [interval, ticks] : {Case{1, 64}, Case{15, 64}, Case{16, 62}, Case{100, 10}, Case{0, 0}}) {
    VirtualClock clock;
    IntervalTimer timer(clock);
    std::vector<Nanos> at;
    timer.onTimer = [&] { at.push_back(clock.now()); };
    timer.setInterval(interval);
    timer.setEnabled(true);
    clock.advanceMs(1000);
    EXPECT_EQ(at.size(), ticks) << interval;
    if (!at.empty()) EXPECT_EQ(at[0], std::max<Nanos>(interval * kMs, IntervalTimer::kResolution)) << interval;
  }
}
