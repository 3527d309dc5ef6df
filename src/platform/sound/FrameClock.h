// The steady mapping between steady-clock time and output frames.
//
// Every callback tells the clock when the first frame of its block reaches the
// DAC.  Those times jitter (a sound server asks for blocks in bursts, its
// latency swings by a period), so a delay-locked loop smooths them into a
// line: the time of a period's start and the length of a frame.  The loop
// locks on quickly; the length of a frame then comes from a straight-line fit
// of every block's time against its frame since the lock (forgetting slowly),
// which the jitter cannot make wander: the rate settles within a hertz of the
// device's own in the first minute.
// The audio thread publishes that line through a seqlock of atomics; any
// thread reads it without waiting.
#pragma once

#include <atomic>
#include <cstdint>

namespace sound {

class FrameClock {
 public:
  // Before the stream runs: its first frame, output frame startFrame, reaches
  // the DAC at startNs.
  void reset(int32_t rate, uint32_t periodFrames, int64_t startNs, int64_t startFrame = 0);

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
  void fit(double t, int64_t frame);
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
  // The fit: weighted means and co-moments of (frame, time) relative to the
  // lock's first block.
  int64_t fitFrame0_ = 0;
  double fitForget_ = 1, fitTime0_ = 0, fitWeight_ = 0, fitMeanX_ = 0, fitMeanY_ = 0, fitXX_ = 0, fitXY_ = 0;
  double lastPeriod_ = 0;  // the period measured before a relock

  std::atomic<uint32_t> seq_{0};
  std::atomic<double> t0_{0}, frameNs_{0};
  std::atomic<int64_t> f0_{0};
};

}  // namespace sound
