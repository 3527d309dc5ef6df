// The clock of the step sequencer: the sound device's own clock, so that a
// grid of step times is a grid of exact output frames.  Wake-ups come from
// the program's timer clock, converted through the device's frame clock.
#pragma once

#include "platform/sound/Backend.h"
#include "platform/timers/Timers.h"

class StepClock : public timers::Clock {
 public:
  explicit StepClock(sound::Backend& backend) : backend_(backend) {}
  timers::Nanos now() const override { return backend_.deviceTimeAt(timers::clock().now()); }
  void arm(timers::TimerBase* timer, timers::Nanos due) override {
    timers::clock().arm(timer, backend_.steadyTimeOf(due));
  }
  void disarm(timers::TimerBase* timer) override { timers::clock().disarm(timer); }

 private:
  sound::Backend& backend_;
};
