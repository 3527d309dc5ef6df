#include "engine/Program.h"

#include "engine/DXMoudule.h"
#include "engine/StepClock.h"
#include "platform/sound/Backend.h"

Program::Program(std::shared_ptr<sound::Backend> backend, forms::DialogHost* host)
    : backend_(std::move(backend)),
      engine_(std::make_unique<DXMoudule>(*this)),
      stepClock_(std::make_unique<StepClock>(*backend_)) {
  rt.setHost(host);
}

Program::~Program() {
  // Windows go first, the last created first; the engine's objects after them.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) forms_.erase(*it);
  engine_.reset();
}

timers::Clock& Program::stepClock() { return *stepClock_; }
