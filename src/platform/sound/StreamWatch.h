// Whether a device stream still asks for sound, told by the times of its
// callbacks on the steady clock.  The audio thread stamps each callback
// without waiting; the user-interface thread asks.
//
// A stream that has not called back yet is starting, not stopped: a sound
// server started a moment before the program, or a Bluetooth or USB device,
// can take seconds to ask for its first sound (1.6 s was seen at the first
// start after a sound server started).  The silence of a running stream
// counts from its last callback.  The steady clock stands still while the
// machine sleeps: a stream paused over a suspend is silent only for as long
// as it stays paused after waking.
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
  // Audio thread: a callback at tNs.
  void calledBack(int64_t tNs) { lastCallbackNs_.store(tNs, std::memory_order_relaxed); }
  // At tNs: why the stream has stopped asking for sound, or "" while it asks
  // or is starting.
  std::string silence(int64_t tNs) const;

 private:
  static constexpr int64_t kNone = std::numeric_limits<int64_t>::min();
  std::atomic<int64_t> startedNs_{0};
  std::atomic<int64_t> lastCallbackNs_{kNone};
};

}  // namespace sound
