// The steady mapping between steady-clock time and output frames.
//
// Every callback tells the clock when the first frame of its block reaches the
// DAC.  Those times jitter (a sound server asks for blocks in bursts, its
// latency swings by a period), so a second-order delay-locked loop smooths
// them into a line: the time of a period's start and the length of a frame.
// The audio thread publishes that line through a seqlock of atomics; any
// thread reads it without waiting.
#pragma once

#include <atomic>
#include <cstdint>

namespace sound {

class FrameClock {
 public:
  // Before the stream runs: frame 0 reaches the DAC at startNs.
  void reset(int32_t rate, uint32_t periodFrames, int64_t startNs);

  // Audio thread: the block starting at output frame `frame` reaches the DAC at
  // dacNs.  relock: the stream broke off (an underrun) and the line starts anew.
  void tick(int64_t dacNs, int64_t frame, bool relock = false);

  // Any thread: the output frame at the DAC at time tNs (fractional).
  double frameAt(int64_t tNs) const;
  // Any thread: the steady-clock time at which output frame f is at the DAC.
  double timeOf(double frame) const;
  // Any thread: the measured length of a frame in nanoseconds.
  double frameNs() const;

 private:
  void publish(double t0, int64_t f0, double frameNs);
  struct Line {
    double t0, frameNs;
    int64_t f0;
  };
  Line line() const;

  // Loop state, audio thread only.
  double nominalPeriodNs_ = 0;
  uint32_t period_ = 0;
  bool locked_ = false;
  double t1_ = 0, e2_ = 0;  // predicted start of the next period, period length
  int64_t nextFrame_ = 0;
  uint64_t ticks_ = 0;

  std::atomic<uint32_t> seq_{0};
  std::atomic<double> t0_{0}, frameNs_{0};
  std::atomic<int64_t> f0_{0};
};

}  // namespace sound
