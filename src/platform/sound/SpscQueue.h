// A bounded lock-free queue for one producer thread and one consumer thread.
// Neither side ever blocks or allocates after construction.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>

namespace sound {

template <typename T>
class SpscQueue {
 public:
  // capacity is rounded up to a power of two.
  explicit SpscQueue(size_t capacity) {
    size_t n = 2;
    while (n < capacity) n <<= 1;
    mask_ = n - 1;
    slots_ = std::make_unique<T[]>(n);
  }
  SpscQueue(const SpscQueue&) = delete;
  SpscQueue& operator=(const SpscQueue&) = delete;

  size_t capacity() const { return mask_ + 1; }

  // Producer: false when full.
  bool push(const T& v) {
    const size_t t = tail_.load(std::memory_order_relaxed);
    if (t - headCache_ > mask_) {
      headCache_ = head_.load(std::memory_order_acquire);
      if (t - headCache_ > mask_) return false;
    }
    slots_[t & mask_] = v;
    tail_.store(t + 1, std::memory_order_release);
    return true;
  }

  // Consumer: the oldest element, or nullptr when empty.  Valid until pop().
  T* front() {
    const size_t h = head_.load(std::memory_order_relaxed);
    if (h == tailCache_) {
      tailCache_ = tail_.load(std::memory_order_acquire);
      if (h == tailCache_) return nullptr;
    }
    return &slots_[h & mask_];
  }
  void pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

  bool pop(T& out) {
    T* f = front();
    if (!f) return false;
    out = *f;
    pop();
    return true;
  }

 private:
  static constexpr size_t kLine = 64;
  alignas(kLine) std::atomic<size_t> head_{0};  // consumer's index
  size_t tailCache_ = 0;                          // consumer's view of tail_
  alignas(kLine) std::atomic<size_t> tail_{0};  // producer's index
  size_t headCache_ = 0;                          // producer's view of head_
  alignas(kLine) size_t mask_ = 0;
  std::unique_ptr<T[]> slots_;
};

}  // namespace sound
