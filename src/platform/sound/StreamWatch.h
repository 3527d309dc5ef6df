// Whether a device stream still asks for sound, told by the times of its
// callbacks on the steady clock.  The audio thread stamps each callback
// without waiting; the user-interface thread asks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace sound {

class StreamWatch {
 public:
  // A device asks for sound every few milliseconds: a stream whose callback
  // has not come for this long has stopped.
  static constexpr int64_t kSilentLimitNs = 1'500'000'000;

  // The stream has been started at tNs.
  void started(int64_t tNs);
  // Audio thread: a callback at tNs.
  void calledBack(int64_t tNs) { lastCallbackNs_.store(tNs, std::memory_order_relaxed); }
  // At tNs: why the stream has stopped asking for sound, or "" while it asks.
  std::string silence(int64_t tNs) const;

 private:
  std::atomic<int64_t> lastCallbackNs_{0};
};

}  // namespace sound
