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
}  // namespace

void FrameClock::reset(int32_t rate, uint32_t periodFrames, int64_t startNs) {
  period_ = periodFrames;
  nominalPeriodNs_ = 1e9 * periodFrames / rate;
  locked_ = false;
  ticks_ = 0;
  publish(static_cast<double>(startNs), 0, 1e9 / rate);
}

void FrameClock::tick(int64_t dacNs, int64_t frame, bool relock) {
  const double t = static_cast<double>(dacNs);
  const double e = t - t1_;
  if (relock || !locked_ || frame != nextFrame_ || std::fabs(e) > kRelockNs) {
    locked_ = true;
    ticks_ = 0;
    e2_ = nominalPeriodNs_;
    t1_ = t + e2_;
    nextFrame_ = frame + period_;
    publish(t, frame, e2_ / period_);
    return;
  }
  const double omega = 2.0 * M_PI * phaseBandwidth(++ticks_) * nominalPeriodNs_ * 1e-9;
  const double omegaRate = 2.0 * M_PI * kRateBandwidth * nominalPeriodNs_ * 1e-9;
  const double t0 = t1_;
  t1_ += std::sqrt(2.0) * omega * e + e2_;
  e2_ += omegaRate * omegaRate * e;
  publish(t0, frame, e2_ / period_);
  nextFrame_ = frame + period_;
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
