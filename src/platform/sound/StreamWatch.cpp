#include "platform/sound/StreamWatch.h"

#include <cstdio>

namespace sound {
namespace {

std::string seconds(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ns) / 1e9);
  return text;
}

}  // namespace

std::string StreamWatch::silence(int64_t tNs) const {
  const int64_t last = lastCallbackNs_.load(std::memory_order_relaxed);
  if (last == kNone) {
    const int64_t waited = tNs - startedNs_.load(std::memory_order_relaxed);
    if (waited <= kStartLimitNs) return {};
    return "the sound device has not asked for sound in the " + seconds(waited) + " seconds since it was opened";
  }
  const int64_t silent = tNs - last;
  if (silent <= kSilentLimitNs) return {};
  return "the sound device has not asked for sound for " + seconds(silent) + " seconds";
}

}  // namespace sound
