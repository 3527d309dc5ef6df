// The backend base, the null backend and the schedule scope.
#include <algorithm>
#include <cmath>

#include "platform/sound/Backend.h"
#include "platform/sound/CaptureState.h"
#include "platform/sound/Errors.h"
#include "platform/sound/Mixer.h"

namespace sound {

// Stands in for a sound device by running the mixer only when render is called, so output time
// advances by the frames asked for. Recorded bytes are likewise pushed in through feedCapture.
// loseDevice merely sets flags; render then yields silence and counts the frames, and a later
// openOutput, which fails while gone_ is set, moves the mixer on by that count. ScheduleScope
// separately keeps a per-thread due time that code running inside the scope can query.
Backend::Backend() : mixer_(std::make_unique<Mixer>()) {}
Backend::~Backend() = default;

// ---------------------------------------------------------------------------

namespace {
thread_local bool tScheduled = false;
thread_local int64_t tDue = 0;
thread_local ScheduleScope::Clock tClock = ScheduleScope::Steady;
}  // namespace

// Scopes nest: each keeps the stamp it replaces and its destructor puts that back, so they must
// end in reverse order on the thread that made them.
ScheduleScope::ScheduleScope(int64_t dueNs, Clock clock)
    : prevActive_(tScheduled), prevDue_(tDue), prevClock_(tClock) {
  tScheduled = true;
  tDue = dueNs;
  tClock = clock;
}
ScheduleScope::~ScheduleScope() {
  tScheduled = prevActive_;
  tDue = prevDue_;
  tClock = prevClock_;
}
bool ScheduleScope::active() { return tScheduled; }
int64_t ScheduleScope::due() { return tDue; }
ScheduleScope::Clock ScheduleScope::clock() { return tClock; }

// ---------------------------------------------------------------------------

NullBackend::NullBackend(int32_t rate, std::vector<CaptureDeviceInfo> devices)
    : rate_(rate), devices_(std::move(devices)) {
  mixer_->setOutputRate(rate);
}

NullBackend::~NullBackend() = default;

void NullBackend::openOutput() {
  if (failOutput_ || gone_) fail(vb::errInvalidCall, "Cannot open the sound output: there is no sound device");
  if (outputDead_) {
    mixer_->recover();
    // The frames asked for while the device was away passed on its clock.
    mixer_->resumeAt(mixer_->framesRendered() + away_);
    // Reset so that a second loss does not count these frames again.
    away_ = 0;
    outputDead_ = false;
  }
  open_ = true;
}

void NullBackend::loseDevice(std::string why) {
  gone_ = true;
  why_ = std::move(why);
  // Only an output that was open needs the mixer taken over at the next openOutput.
  outputDead_ = open_;
  captureDead_ = capture_ != nullptr;
}

void NullBackend::openCapture(const std::string& id, std::shared_ptr<CaptureState> state) {
  // An empty id accepts whichever device there is, yet still fails when the list is empty.
  const bool known = id.empty() || std::any_of(devices_.begin(), devices_.end(),
                                               [&](const CaptureDeviceInfo& d) { return d.id == id; });
  if (failCapture_ || gone_ || !known || devices_.empty())
    fail(vb::errInvalidCall, "Cannot open the recording device: it is not connected");
  capture_ = std::move(state);
  captureDead_ = false;
}

void NullBackend::closeCapture(const std::shared_ptr<CaptureState>& state) {
  // A caller whose state has since been replaced by another openCapture must not close the newer
  // recording.
  if (capture_ == state) {
    capture_.reset();
    captureDead_ = false;
  }
}

int64_t NullBackend::frameForTime(int64_t tNs) const {
  // latency_ is in frames: at 48000 Hz with a latency of 480, 10 ms gives 480 + 480 = 960.
  return std::llround(static_cast<double>(tNs) * rate_ / 1e9) + latency_;
}

int64_t NullBackend::scheduleDelayNs() const { return std::llround(static_cast<double>(latency_) * 1e9 / rate_); }

void NullBackend::render(size_t frames, std::vector<float>& out) {
  // Appends to out; at counts floats, two per frame. The resize zeroes the new part, which is the
  // silence a dead output returns.
  size_t at = out.size();
  out.resize(at + 2 * frames);
  if (outputDead_) {
    // The stream has stopped: silence, and nothing reaches the mixer.
    away_ += static_cast<int64_t>(frames);
    return;
  }
  while (frames > 0) {
    // With 256-frame buffers, 600 frames become blocks of 256, 256 and 88; unstamped commands take
    // effect at block starts.
    const auto n = static_cast<uint32_t>(std::min<size_t>(frames, framesPerBuffer()));
    mixer_->render(out.data() + at, n);
    at += 2 * size_t{n};
    frames -= n;
    rendered_ += n;
  }
}

std::vector<float> NullBackend::render(size_t frames) {
  std::vector<float> out;
  render(frames, out);
  return out;
}

void NullBackend::feedCapture(const uint8_t* bytes, size_t count) {
  if (!capture_ || captureDead_) return;
  // As a device delivers them: a callback's worth at a time.
  for (size_t done = 0; done < count;) {
    const size_t n = std::min<size_t>(count - done, framesPerBuffer());
    capture_->write(bytes + done, n);
    done += n;
  }
}

}  // namespace sound
