// Captured sound on its way from the device's capture callback to the
// program: 8-bit unsigned mono bytes appended to a lock-free ring.
//
// The callback only appends, and only while capturing.  The capture buffer's
// view (a looping buffer of viewBytes that every Start fills from offset 0)
// and the stream of every byte captured are both read from that one ring on
// the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace sound {

struct CaptureState {
  static constexpr size_t kDefaultRingBytes = size_t{1} << 21;  // 95 s at 22050 bytes a second

  explicit CaptureState(uint32_t viewBytes, size_t ringBytes = kDefaultRingBytes);

  // ---- capture callback ----
  void write(const uint8_t* bytes, size_t count);

  // ---- user-interface thread ----
  void start();  // the view fills from offset 0 again
  void stop();
  bool capturing() const { return capturing_; }
  // Bytes captured since the last start, modulo the view's size.
  uint32_t position() const;
  // count bytes of the view from offset (wrapping); bytes not captured since
  // the last start read as silence (128).
  void read(uint32_t offset, uint32_t count, uint8_t* dest) const;
  // Appends every byte captured since construction or the last drain; if more
  // than the ring holds came in between, the oldest are lost.
  size_t drain(std::vector<uint8_t>& out);
  uint32_t viewBytes() const { return view_; }
  size_t ringBytes() const { return mask_ + 1; }

 private:
  struct Span {
    uint64_t start, end;  // stream offsets of the view's bytes: [start, end)
  };
  Span captured() const;
  // Room kept between the oldest byte a reader touches and the newest one the
  // callback writes: the callback delivers far fewer bytes than this while a
  // read runs (a device delivers a few hundred a callback).
  static constexpr size_t kGuard = 1 << 16;

  const uint32_t view_;
  const size_t mask_;
  std::unique_ptr<uint8_t[]> ring_;
  std::atomic<uint64_t> written_{0};   // bytes appended since construction
  // (start generation << 1) | capturing, set by the user-interface thread.
  std::atomic<uint64_t> control_{0};
  // The callback's answer to a start: the stream offset where it began.
  std::atomic<uint64_t> startedGen_{0}, startMark_{0};
  uint64_t seenGen_ = 0;  // callback's own

  // user-interface thread's own
  uint64_t gen_ = 0;
  bool capturing_ = false;
  uint64_t drained_ = 0;
};

}  // namespace sound
