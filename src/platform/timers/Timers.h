// Timers that deliver on the user-interface thread.
//
// The periodic timer and the countdown are deadline-based: tick n falls due at
// the enabling time plus the intervals before it, however late the thread ran
// the tick before, so that a tempo does not drift.  A virtual clock lets tests
// advance time and see exactly the ticks that fall due.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace timers {

// Nanoseconds on the steady clock (or the virtual clock's time).
using Nanos = int64_t;

class TimerBase;

// Where timers get their time and their wake-ups from.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Nanos now() const = 0;
  // The timer wants to be woken at `due` (or as soon as possible when past).
  virtual void arm(TimerBase* timer, Nanos due) = 0;
  virtual void disarm(TimerBase* timer) = 0;
};

// The real clock: std::chrono::steady_clock, wake-ups through precise Qt timers
// on the thread that created the timer.
class SteadyClock : public Clock {
 public:
  SteadyClock();
  ~SteadyClock() override;
  Nanos now() const override;
  void arm(TimerBase* timer, Nanos due) override;
  void disarm(TimerBase* timer) override;

 private:
  struct Wake;
  std::vector<std::unique_ptr<Wake>> wakes_;
  Wake* wakeFor(TimerBase* timer);
};

// Time that moves only when a test says so.
class VirtualClock : public Clock {
 public:
  Nanos now() const override { return now_; }
  void arm(TimerBase* timer, Nanos due) override;
  void disarm(TimerBase* timer) override;
  // Moves time forward by ns, running every tick that falls due on the way in
  // the order of their due times, with now() equal to each tick's due time.
  void advance(Nanos ns);
  void advanceMs(double ms) { advance(static_cast<Nanos>(ms * 1e6)); }
  // Moves time forward by ns without running any tick, as a thread held up
  // in a handler sees it: the ticks that fell due wait for the next advance.
  void stall(Nanos ns) { now_ += ns; }
  void stallMs(double ms) { stall(static_cast<Nanos>(ms * 1e6)); }
  // Number of timers waiting for a wake-up.
  size_t armed() const { return armed_.size(); }

 private:
  struct Entry {
    TimerBase* timer;
    Nanos due;
    uint64_t seq;
  };
  std::vector<Entry> armed_;
  Nanos now_ = 0;
  uint64_t seq_ = 0;
};

// The program-wide clock for timers (a SteadyClock unless a test sets another).
Clock& clock();
void setClock(Clock* c);  // nullptr restores the steady clock

class TimerBase {
 public:
  explicit TimerBase(Clock& clock);
  virtual ~TimerBase();
  TimerBase(const TimerBase&) = delete;
  TimerBase& operator=(const TimerBase&) = delete;
  // Called by the clock when the armed due time has come.
  virtual void wake() = 0;
  // The due time of the tick being delivered (valid inside the handler).
  Nanos dueTime() const { return due_; }

 protected:
  Clock& clock_;
  Nanos due_ = 0;
};

// Receiver of the periodic timer's calls.
class ICcrpTimerNotify {
 public:
  virtual ~ICcrpTimerNotify() = default;
  virtual void ICcrpTimerNotify_Timer(int32_t milliseconds) = 0;
};

// Periodic high-resolution timer with a notify target.  It calls once per
// interval on a grid counted from its enabling; when the thread was held up
// past several due times it calls once, late, and goes on at the next due time
// of the same grid.
class ccrpTimer : public TimerBase {
 public:
  explicit ccrpTimer(Clock& clock = timers::clock());
  ~ccrpTimer() override;
  int32_t Interval() const { return interval_; }
  // A new interval governs the ticks that follow; setting the same interval
  // inside a tick adds no drift.
  void setInterval(int32_t ms);
  bool Enabled() const { return enabled_; }
  void setEnabled(bool on);
  void setNotify(ICcrpTimerNotify* target) { notify_ = target; }
  // The time the ticks count from: the enabling, then each tick's due time.
  Nanos lastDueTime() const { return lastDue_; }
  ICcrpTimerNotify* Notify() const { return notify_; }
  // Also callable instead of a notify target.
  std::function<void(int32_t)> onTimer;
  void wake() override;

 private:
  void rearm();
  int32_t interval_ = 0;
  bool enabled_ = false;
  bool inTick_ = false;
  Nanos lastDue_ = 0;
  ICcrpTimerNotify* notify_ = nullptr;
};

// Countdown: after each enabling, one Timer event when the duration has run out.
class ccrpCountdown : public TimerBase {
 public:
  explicit ccrpCountdown(Clock& clock = timers::clock());
  ~ccrpCountdown() override;
  int32_t Duration() const { return duration_; }
  void setDuration(int32_t ms) { duration_ = ms; }
  bool Enabled() const { return enabled_; }
  // Enabling starts it (from now); disabling stops it so no Timer event follows.
  void setEnabled(bool on);
  std::function<void()> onTimer;
  void wake() override;

 private:
  int32_t duration_ = 0;
  bool enabled_ = false;
};

// The forms toolkit's interval timer: ticks every Interval milliseconds while
// enabled (Interval 0 disables it), but no faster than the toolkit's timer
// resolution of 64 ticks a second: the window animations that ask for 1 ms
// move by steps made for that rate, and faster ticks could not be seen.
class IntervalTimer : public TimerBase {
 public:
  static constexpr Nanos kResolution = 15'625'000;
  explicit IntervalTimer(Clock& clock = timers::clock());
  ~IntervalTimer() override;
  int32_t Interval() const { return interval_; }
  void setInterval(int32_t ms);
  bool Enabled() const { return enabled_; }
  void setEnabled(bool on);
  std::function<void()> onTimer;
  void wake() override;

 private:
  void restart();
  int32_t interval_ = 0;
  bool enabled_ = false;
};

}  // namespace timers
