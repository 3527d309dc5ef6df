#include "platform/sound/FrameClock.h"

#include <cmath>

namespace sound {
namespace {
// Bandwidth in hertz of the loop's phase term: wide while locking on, then
// narrowing, which keeps the line within a small fraction of a frame of its
// true place.
double phaseBandwidth(uint64_t ticks) {
  if (ticks < 64) return 4.0;   // the first third of a second
  if (ticks < 512) return 1.0;  // the first few seconds
  return 0.5;
}
// The rate term is far narrower (an overdamped loop): a device's rate is within
// a few hundred ppm of nominal and steady, and a rate that follows the jitter
// would space stamps a few frames wrong.
constexpr double kRateBandwidth = 0.2;
// An error this large means a stall or a restart: lock on again.
constexpr double kRelockNs = 20e6;
// The fit forgets with this time constant, so that it follows a device whose
// rate changes slowly (warming up), and takes over from the loop's rate term
// once it spans this long.
constexpr double kFitMemorySeconds = 120.0;
constexpr double kFitSpanSeconds = 2.0;
}  // namespace

void FrameClock::reset(int32_t rate, uint32_t periodFrames, int64_t startNs, int64_t startFrame) {
  period_ = periodFrames;
  nominalPeriodNs_ = 1e9 * periodFrames / rate;
  locked_ = false;
  ticks_ = 0;
  lastPeriod_ = 0;
  fitForget_ = std::exp(-nominalPeriodNs_ * 1e-9 / kFitMemorySeconds);
  publish(static_cast<double>(startNs), startFrame, 1e9 / rate);
}

void FrameClock::tick(int64_t dacNs, int64_t frame, bool relock) {
  const double t = static_cast<double>(dacNs);
  const double e = t - t1_;
  if (relock || !locked_ || frame != nextFrame_ || std::fabs(e) > kRelockNs) {
    // A stall or an underrun moves the line, not the device's rate: a rate
    // measured before is kept.
    if (locked_ && ticks_ > 0) lastPeriod_ = frameNs_.load(std::memory_order_relaxed) * period_;
    locked_ = true;
    ticks_ = 0;
    e2_ = lastPeriod_ > 0 ? lastPeriod_ : nominalPeriodNs_;
    t1_ = t + e2_;
    nextFrame_ = frame + period_;
    fitFrame0_ = frame;
    fitTime0_ = t;
    fitWeight_ = fitMeanX_ = fitMeanY_ = fitXX_ = fitXY_ = 0;
    fit(t, frame);
    publish(t, frame, e2_ / period_);
    return;
  }
  const double omega = 2.0 * M_PI * phaseBandwidth(++ticks_) * nominalPeriodNs_ * 1e-9;
  const double omegaRate = 2.0 * M_PI * kRateBandwidth * nominalPeriodNs_ * 1e-9;
  const double t0 = t1_;
  t1_ += std::sqrt(2.0) * omega * e + e2_;
  e2_ += omegaRate * omegaRate * e;
  // The loop's rate term follows the jitter a little; the fit does not.
  fit(t, frame);
  const double span = static_cast<double>(frame - fitFrame0_) * nominalPeriodNs_ / period_ * 1e-9;
  publish(t0, frame, span >= kFitSpanSeconds && fitXX_ > 0 ? fitXY_ / fitXX_ : e2_ / period_);
  nextFrame_ = frame + period_;
}

void FrameClock::fit(double t, int64_t frame) {
  // Weighted least squares with exponential forgetting, in Welford's form
  // (centred, so that nothing cancels however long the stream runs).
  const double x = static_cast<double>(frame - fitFrame0_), y = t - fitTime0_;
  fitWeight_ = fitForget_ * fitWeight_ + 1.0;
  const double dx = x - fitMeanX_;
  fitMeanX_ += dx / fitWeight_;
  fitMeanY_ += (y - fitMeanY_) / fitWeight_;
  fitXX_ = fitForget_ * fitXX_ + dx * (x - fitMeanX_);
  fitXY_ = fitForget_ * fitXY_ + dx * (y - fitMeanY_);
}

// A seqlock without fences: each value is stored with release, so the odd
// count before it is seen first, and loaded with acquire, so the count after
// it is read last.
void FrameClock::publish(double t0, int64_t f0, double frameNs) {
  const uint32_t s = seq_.load(std::memory_order_relaxed);
  seq_.store(s + 1, std::memory_order_relaxed);
  t0_.store(t0, std::memory_order_release);
  f0_.store(f0, std::memory_order_release);
  frameNs_.store(frameNs, std::memory_order_release);
  seq_.store(s + 2, std::memory_order_release);
}

FrameClock::Line FrameClock::line() const {
  for (;;) {
    const uint32_t s = seq_.load(std::memory_order_acquire);
    Line l{t0_.load(std::memory_order_acquire), frameNs_.load(std::memory_order_acquire),
           f0_.load(std::memory_order_acquire)};
    if (!(s & 1) && seq_.load(std::memory_order_relaxed) == s) return l;
  }
}

double FrameClock::frameAt(int64_t tNs) const {
  const Line l = line();
  return static_cast<double>(l.f0) + (static_cast<double>(tNs) - l.t0) / l.frameNs;
}

double FrameClock::timeOf(double frame) const {
  const Line l = line();
  return l.t0 + (frame - static_cast<double>(l.f0)) * l.frameNs;
}

double FrameClock::frameNs() const { return line().frameNs; }

}  // namespace sound
