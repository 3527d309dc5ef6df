#include "platform/timers/Timers.h"

#include <QTimer>
#include <algorithm>
#include <chrono>

namespace timers {

namespace {
Clock* g_clock = nullptr;
constexpr Nanos kMs = 1'000'000;
}  // namespace

Clock& clock() {
  static SteadyClock steady;
  return g_clock ? *g_clock : steady;
}

void setClock(Clock* c) { g_clock = c; }

// ---- SteadyClock ----------------------------------------------------------

struct SteadyClock::Wake {
  TimerBase* timer;
  QTimer qt;
};

SteadyClock::SteadyClock() = default;
SteadyClock::~SteadyClock() = default;

Nanos SteadyClock::now() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

SteadyClock::Wake* SteadyClock::wakeFor(TimerBase* timer) {
  Wake* free = nullptr;
  for (auto& w : wakes_) {
    if (w->timer == timer) return w.get();
    if (!w->timer && !free) free = w.get();
  }
  if (!free) {
    auto w = std::make_unique<Wake>();
    w->qt.setSingleShot(true);
    w->qt.setTimerType(Qt::PreciseTimer);
    Wake* raw = w.get();
    QObject::connect(&w->qt, &QTimer::timeout, [raw] {
      if (raw->timer) raw->timer->wake();
    });
    wakes_.push_back(std::move(w));
    free = raw;
  }
  free->timer = timer;
  return free;
}

void SteadyClock::arm(TimerBase* timer, Nanos due) {
  Wake* w = wakeFor(timer);
  Nanos wait = due - now();
  // Qt's precise timers count whole milliseconds; wake no earlier than due.
  int ms = wait <= 0 ? 0 : static_cast<int>((wait + kMs - 1) / kMs);
  w->qt.start(ms);
}

void SteadyClock::disarm(TimerBase* timer) {
  // The Qt timer is kept for reuse: the timer may be disarmed from inside
  // its own wake-up.
  for (auto& w : wakes_)
    if (w->timer == timer) {
      w->qt.stop();
      w->timer = nullptr;
    }
}

// ---- VirtualClock ---------------------------------------------------------

void VirtualClock::arm(TimerBase* timer, Nanos due) {
  disarm(timer);
  armed_.push_back({timer, due, seq_++});
}

void VirtualClock::disarm(TimerBase* timer) {
  std::erase_if(armed_, [timer](const Entry& e) { return e.timer == timer; });
}

void VirtualClock::advance(Nanos ns) {
  const Nanos end = now_ + ns;
  for (;;) {
    auto next = std::min_element(armed_.begin(), armed_.end(), [](const Entry& a, const Entry& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    if (next == armed_.end() || next->due > end) break;
    TimerBase* t = next->timer;
    now_ = std::max(now_, next->due);
    armed_.erase(next);
    t->wake();
  }
  now_ = std::max(now_, end);  // a stall inside a tick may have gone past the end
}

// ---- TimerBase ------------------------------------------------------------

TimerBase::TimerBase(Clock& clock) : clock_(clock) {}
TimerBase::~TimerBase() = default;

// ---- ccrpTimer ------------------------------------------------------------

ccrpTimer::ccrpTimer(Clock& clock) : TimerBase(clock) {}
ccrpTimer::~ccrpTimer() { clock_.disarm(this); }

void ccrpTimer::setInterval(int32_t ms) {
  interval_ = ms;
  // Inside a tick the next due time is worked out when the tick returns.
  if (enabled_ && !inTick_) rearm();
}

void ccrpTimer::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (on) {
    lastDue_ = clock_.now();
    rearm();
  } else {
    clock_.disarm(this);
  }
}

void ccrpTimer::rearm() {
  if (interval_ <= 0) {
    clock_.disarm(this);
    return;
  }
  clock_.arm(this, lastDue_ + interval_ * kMs);
}

void ccrpTimer::wake() {
  if (!enabled_) return;
  // One call however many intervals have passed: after a stall the ticks
  // missed are dropped, never delivered in a burst, and the call carries the
  // last due time of the grid that has passed, so that the ticks after it
  // stay on the grid.
  const Nanos period = interval_ * kMs;
  due_ = lastDue_ + period;
  if (period > 0) {
    const Nanos now = clock_.now();
    if (now > due_) due_ += (now - due_) / period * period;
  }
  lastDue_ = due_;
  inTick_ = true;
  // The handler may disable the timer or change its interval; both take
  // effect for the ticks that follow.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{inTick_};
  if (notify_) notify_->ICcrpTimerNotify_Timer(interval_);
  if (onTimer) onTimer(interval_);
  inTick_ = false;
  if (enabled_) rearm();
}

// ---- ccrpCountdown --------------------------------------------------------

ccrpCountdown::ccrpCountdown(Clock& clock) : TimerBase(clock) {}
ccrpCountdown::~ccrpCountdown() { clock_.disarm(this); }

void ccrpCountdown::setEnabled(bool on) {
  enabled_ = on;
  if (on) {
    due_ = clock_.now() + duration_ * kMs;
    clock_.arm(this, due_);
  } else {
    clock_.disarm(this);
  }
}

void ccrpCountdown::wake() {
  if (!enabled_) return;
  // Each enabling gives one Timer event; the handler arms it again.
  enabled_ = false;
  if (onTimer) onTimer();
}

// ---- IntervalTimer --------------------------------------------------------

IntervalTimer::IntervalTimer(Clock& clock) : TimerBase(clock) {}
IntervalTimer::~IntervalTimer() { clock_.disarm(this); }

void IntervalTimer::setInterval(int32_t ms) {
  interval_ = ms;
  restart();
}

void IntervalTimer::setEnabled(bool on) {
  enabled_ = on;
  restart();
}

void IntervalTimer::restart() {
  if (enabled_ && interval_ > 0) {
    due_ = clock_.now() + std::max<Nanos>(interval_ * kMs, kResolution);
    clock_.arm(this, due_);
  } else {
    clock_.disarm(this);
  }
}

void IntervalTimer::wake() {
  if (!enabled_ || interval_ <= 0) return;
  // An animation timer: the next tick counts from now, so a slow handler
  // does not pile ticks up.
  if (onTimer) onTimer();
  restart();
}

}  // namespace timers
