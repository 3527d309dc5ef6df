#include "platform/sound/StreamWatch.h"

#include <cstdio>

namespace sound {

void StreamWatch::started(int64_t tNs) { lastCallbackNs_.store(tNs, std::memory_order_relaxed); }

std::string StreamWatch::silence(int64_t tNs) const {
  const int64_t silent = tNs - lastCallbackNs_.load(std::memory_order_relaxed);
  if (silent <= kSilentLimitNs) return {};
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(silent) / 1e9);
  return std::string("the sound device has not asked for sound for ") + seconds + " seconds";
}

}  // namespace sound
