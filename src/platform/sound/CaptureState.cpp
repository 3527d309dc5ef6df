/*
 * Hands recorded bytes from the capture callback to the user-interface thread through a ring
 * addressed by running byte counts. start and stop publish a generation number with a capturing
 * bit; write notices a new generation and marks the stream offset where it began. position and
 * read work on the span since that mark, while drain follows its own cursor and pays no heed to
 * starts.
 */
#include "platform/sound/CaptureState.h"

#include <algorithm>
#include <cstring>

namespace sound {

namespace {
size_t roundUpPow2(size_t n) {
  size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}
}  // namespace

// The ring size is a power of two so that masking a running count gives its place; a view of 22050
// bytes with a small ringBytes gets 262144, the first power above 2 * (22050 + 65536).
CaptureState::CaptureState(uint32_t viewBytes, size_t ringBytes)
    : view_(viewBytes),
      mask_(roundUpPow2(std::max(ringBytes, 2 * (size_t{viewBytes} + kGuard))) - 1),
      ring_(std::make_unique<uint8_t[]>(mask_ + 1)) {}

void CaptureState::write(const uint8_t* bytes, size_t count) {
  const uint64_t control = control_.load(std::memory_order_acquire);
  if (!(control & 1)) return;
  uint64_t w = written_.load(std::memory_order_relaxed);
  if (const uint64_t gen = control >> 1; gen != seenGen_) {
    seenGen_ = gen;
    // The mark goes out before the generation, so a reader that sees the new generation also sees
    // its mark.
    startMark_.store(w, std::memory_order_relaxed);
    startedGen_.store(gen, std::memory_order_release);
  }
  while (count > 0) {
    const size_t at = static_cast<size_t>(w) & mask_;
    const size_t n = std::min({count, mask_ + 1 - at, kGuard});
    std::memcpy(ring_.get() + at, bytes, n);
    bytes += n;
    count -= n;
    w += n;
    written_.store(w, std::memory_order_release);
  }
}

void CaptureState::start() {
  capturing_ = true;
  control_.store((++gen_ << 1) | 1, std::memory_order_release);
}

void CaptureState::stop() {
  capturing_ = false;
  control_.store(gen_ << 1, std::memory_order_release);
}

CaptureState::Span CaptureState::captured() const {
  const uint64_t end = written_.load(std::memory_order_acquire);
  // Until the callback has seen the latest start, nothing has been captured since.
  if (gen_ == 0 || startedGen_.load(std::memory_order_acquire) != gen_) return {end, end};
  return {startMark_.load(std::memory_order_relaxed), end};
}

uint32_t CaptureState::position() const {
  const Span s = captured();
  return static_cast<uint32_t>((s.end - s.start) % view_);
}

void CaptureState::read(uint32_t offset, uint32_t count, uint8_t* dest) const {
  const Span s = captured();
  const uint64_t n = s.end - s.start;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t off = (uint64_t{offset} + i) % view_;
    if (off >= n) {
      dest[i] = 128;
      continue;
    }
    // The latest lap of the view that reached this offset.
    const uint64_t laps = (n - 1 - off) / view_;
    // With a view of 10 and 25 bytes captured, offset 3 is on lap 2 (byte 23) and offset 7 on lap
    // 1 (byte 17).
    dest[i] = ring_[static_cast<size_t>(s.start + off + laps * view_) & mask_];
  }
}

size_t CaptureState::drain(std::vector<uint8_t>& out) {
  const uint64_t end = written_.load(std::memory_order_acquire);
  const uint64_t keep = (mask_ + 1) - kGuard;  // the callback may be writing beyond end
  if (end - drained_ > keep) drained_ = end - keep;
  const size_t n = static_cast<size_t>(end - drained_);
  const size_t base = out.size();
  out.resize(base + n);
  for (size_t done = 0; done < n;) {
    const size_t at = static_cast<size_t>(drained_ + done) & mask_;
    const size_t run = std::min(n - done, mask_ + 1 - at);
    std::memcpy(out.data() + base + done, ring_.get() + at, run);
    done += run;
  }
  drained_ = end;
  return n;
}

}  // namespace sound
