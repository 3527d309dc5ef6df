// Whether a device stream still asks for sound, told by the times of its
// callbacks on the steady clock.  The audio thread stamps each callback
// without waiting; the user-interface thread asks.
//
// A stream that has not called back yet is starting, not stopped: a sound
// server started a moment before the program, or a Bluetooth or USB device,
// can take seconds to ask for its first sound (1.6 s was seen at the first
// start after a sound server started).  The silence of a running stream
// counts from its last callback.  The steady clock stands still while the
// machine sleeps, and a stream paused over a suspend starts again when the
// machine wakes: it gets as long as a new stream to call back.  The time
// slept is told apart from the steady time (CLOCK_BOOTTIME runs on in a
// suspend, CLOCK_MONOTONIC does not).
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>

namespace sound {

class StreamWatch {
 public:
  // A device asks for sound every few milliseconds: a stream that has called
  // back and then not for this long has stopped.
  static constexpr int64_t kSilentLimitNs = 1'500'000'000;
  // A stream that has not called back this long after it started never will:
  // three times the slowest start seen, and as long as a device is given to
  // open.
  static constexpr int64_t kStartLimitNs = 5'000'000'000;

  // The stream has been started at tNs.
  void started(int64_t tNs) { startedNs_.store(tNs, std::memory_order_relaxed); }
  // Audio thread: a callback at tNs, when the machine had slept sleptNs in all.
  void calledBack(int64_t tNs, int64_t sleptNs = 0) {
    sleptAtCallbackNs_.store(sleptNs, std::memory_order_relaxed);
    lastCallbackNs_.store(tNs, std::memory_order_relaxed);
  }
  // At tNs, with sleptNs slept in all: why the stream has stopped asking for
  // sound, or "" while it asks or is starting.
  std::string silence(int64_t tNs, int64_t sleptNs = 0) const;

  // The time this machine has slept since it booted, on this machine's clocks.
  static int64_t sleptNs();

 private:
  static constexpr int64_t kNone = std::numeric_limits<int64_t>::min();
  std::atomic<int64_t> startedNs_{0};
  std::atomic<int64_t> lastCallbackNs_{kNone};
  std::atomic<int64_t> sleptAtCallbackNs_{0};
};

}  // namespace sound
