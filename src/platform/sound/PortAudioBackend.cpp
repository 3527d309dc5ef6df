// The real device: PortAudio's ALSA host, which reaches PulseAudio or PipeWire
// through ALSA's "default" and "pulse" PCMs.
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <pa_linux_alsa.h>
#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/sound/Backend.h"
#include "platform/sound/CaptureState.h"
#include "platform/sound/DeviceList.h"
#include "platform/sound/Errors.h"
#include "platform/sound/FrameClock.h"
#include "platform/sound/Mixer.h"
#include "platform/sound/StreamWatch.h"

namespace sound {
namespace {

// What the device path is asked to buffer.  Through PulseAudio's ALSA plugin
// 10 ms with 256-frame blocks gives a hit's sound at the sink in about 13 ms
// and runs sixteen voices for minutes without an underrun; 5 ms, or 128-frame
// blocks, underrun there (figures: bench/bench_latency).
constexpr double kSuggestedLatency = 0.010;
constexpr int32_t kCaptureRate = 22050;
constexpr auto kOpenTimeout = std::chrono::seconds(5);
// How late the user-interface thread may issue a stamped operation and still
// have it land on its frame.
constexpr int64_t kLatenessAllowanceNs = 20'000'000;
// How long closing a stream that stopped may take before it is left behind.
constexpr auto kCloseTimeout = std::chrono::seconds(2);

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ---- the PortAudio library, initialised once while any backend lives ----

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}
void quietJack(const char*) {}

class PortAudioLibrary {
 public:
  PortAudioLibrary() {
    // PortAudio probes ALSA's and JACK's devices as it starts, and both print
    // their failures; the program reports its own.
    snd_lib_error_set_handler(quietAlsa);
    setenv("JACK_NO_START_SERVER", "1", 0);
    using SetFunction = void (*)(void (*)(const char*));
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
      if (auto set = reinterpret_cast<SetFunction>(dlsym(RTLD_DEFAULT, name))) set(quietJack);
    error_ = Pa_Initialize();
  }
  ~PortAudioLibrary() {
    if (error_ == paNoError) Pa_Terminate();
  }
  PaError error() const { return error_; }

  static std::shared_ptr<PortAudioLibrary> acquire() {
    static std::mutex m;
    static std::weak_ptr<PortAudioLibrary> current;
    std::lock_guard lock(m);
    auto lib = current.lock();
    if (!lib) current = lib = std::make_shared<PortAudioLibrary>();
    return lib;
  }

 private:
  PaError error_;
};

std::string paErrorText(PaError e) {
  std::string text = Pa_GetErrorText(e);
  if (e == paUnanticipatedHostError) {
    if (const PaHostErrorInfo* info = Pa_GetLastHostErrorInfo(); info && info->errorText && *info->errorText)
      text += std::string(": ") + info->errorText;
  }
  return text;
}

// ---- what the callbacks see; shared so that a stream left behind by a
// timed-out open never reaches a destroyed backend ----

// Both kinds of context tell the user-interface thread whether the stream
// still runs: the times of its callbacks, and whether PortAudio has finished
// the stream (it does on a host error).
struct StreamHealth {
  StreamWatch watch;
  std::atomic<bool> finished{false};
};

struct OutputContext : StreamHealth {
  std::atomic<bool> live{true};
  // Set while the callback may touch the mixer; a new stream takes the mixer
  // over only once the old callback has seen live false and left.
  std::atomic<bool> rendering{false};
  Mixer* mixer = nullptr;
  FrameClock clock;
  std::atomic<int64_t> latencyNs{0};
  std::atomic<uint64_t> xruns{0};
};

struct CaptureContext : StreamHealth {
  std::atomic<bool> live{true};
  std::shared_ptr<CaptureState> state;
  std::atomic<uint64_t>* xruns = nullptr;
};

int outputCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                   PaStreamCallbackFlags flags, void* user) {
  // user is the StreamHealth that openStream was given.
  auto* ctx = static_cast<OutputContext*>(static_cast<StreamHealth*>(user));
  auto* out = static_cast<float*>(output);
  ctx->rendering.store(true);  // sequentially consistent, against the take-over's live.store(false)
  if (!ctx->live.load()) {
    ctx->rendering.store(false, std::memory_order_release);
    std::fill(out, out + 2 * frames, 0.0f);
    return paContinue;
  }
  const bool xrun = (flags & (paOutputUnderflow | paOutputOverflow)) != 0;
  if (xrun) ctx->xruns.fetch_add(1, std::memory_order_relaxed);
  // PortAudio's stream time runs on another clock; only its differences count.
  const int64_t now = steadyNs();
  ctx->watch.calledBack(now, StreamWatch::sleptNs());
  const int64_t ahead = time && time->outputBufferDacTime > 0
                            ? static_cast<int64_t>((time->outputBufferDacTime - time->currentTime) * 1e9)
                            : ctx->latencyNs.load(std::memory_order_relaxed);
  // After an underrun the frames that follow reach the DAC later than the line says.
  ctx->clock.tick(now + ahead, ctx->mixer->framesRendered(), xrun);
  ctx->mixer->render(out, static_cast<uint32_t>(frames));
  ctx->rendering.store(false, std::memory_order_release);
  return paContinue;
}

// PortAudio's word that a stream has become inactive: after a host error, or
// when the program stops it.
void streamFinished(void* user) { static_cast<StreamHealth*>(user)->finished.store(true, std::memory_order_release); }

int captureCallback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                    PaStreamCallbackFlags flags, void* user) {
  auto* ctx = static_cast<CaptureContext*>(static_cast<StreamHealth*>(user));
  ctx->watch.calledBack(steadyNs(), StreamWatch::sleptNs());
  if (!input || !ctx->live.load(std::memory_order_acquire)) return paContinue;
  if (flags & (paInputOverflow | paInputUnderflow)) ctx->xruns->fetch_add(1, std::memory_order_relaxed);
  // 16-bit samples to 8-bit unsigned: PortAudio cannot convert them itself.
  const auto* s = static_cast<const int16_t*>(input);
  uint8_t bytes[512];
  while (frames > 0) {
    const size_t n = std::min<size_t>(frames, sizeof bytes);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((s[i] >> 8) + 128);
    ctx->state->write(bytes, n);
    s += n;
    frames -= n;
  }
  return paContinue;
}

// Opens and starts a stream on the ALSA PCM named pcm.  PortAudio can block
// here, and 19.6 can hang in Pa_StartStream on some failures: the work runs on
// its own thread and is given up after a timeout.  A stream that starts after
// that is closed at once; its callback sees a dead context meanwhile.
PaStream* openStream(const std::string& pcm, bool input, int channels, PaSampleFormat format, double rate,
                     uint32_t framesPerBuffer, PaStreamCallback* callback, std::shared_ptr<StreamHealth> context,
                     std::atomic<bool>* live, std::string& error) {
  struct Job {
    std::mutex m;
    std::condition_variable cv;
    bool done = false, abandoned = false;
    PaError error = paNoError;
    PaStream* stream = nullptr;
  };
  auto job = std::make_shared<Job>();
  std::thread([=] {
    const auto lib = PortAudioLibrary::acquire();  // kept while this thread uses PortAudio
    PaAlsaStreamInfo alsa;
    PaAlsa_InitializeStreamInfo(&alsa);
    alsa.deviceString = pcm.c_str();
    PaStreamParameters p{};
    p.device = paUseHostApiSpecificDeviceSpecification;
    p.channelCount = channels;
    p.sampleFormat = format;
    p.suggestedLatency = kSuggestedLatency;
    p.hostApiSpecificStreamInfo = &alsa;
    PaStream* stream = nullptr;
    PaError e = Pa_OpenStream(&stream, input ? &p : nullptr, input ? nullptr : &p, rate, framesPerBuffer,
                              paNoFlag, callback, context.get());
    if (e == paNoError) Pa_SetStreamFinishedCallback(stream, streamFinished);
    if (e == paNoError && (e = Pa_StartStream(stream)) != paNoError) {
      Pa_CloseStream(stream);
      stream = nullptr;
    }
    std::unique_lock lock(job->m);
    if (job->abandoned) {
      lock.unlock();
      if (stream) {
        Pa_AbortStream(stream);
        Pa_CloseStream(stream);
      }
      return;
    }
    job->error = e;
    job->stream = stream;
    job->done = true;
    job->cv.notify_all();
  }).detach();

  std::unique_lock lock(job->m);
  if (!job->cv.wait_for(lock, kOpenTimeout, [&] { return job->done; })) {
    job->abandoned = true;
    live->store(false, std::memory_order_release);
    error = "the device did not answer within " + std::to_string(kOpenTimeout.count()) + " seconds";
    return nullptr;
  }
  if (job->error != paNoError) error = paErrorText(job->error);
  // Its first callback may come seconds from now: the watch counts from here.
  if (job->stream) context->watch.started(steadyNs());
  return job->stream;
}

void closeStream(PaStream*& stream) {
  if (!stream) return;
  Pa_StopStream(stream);
  Pa_CloseStream(stream);
  stream = nullptr;
}

// Closes a stream that has stopped.  A stream whose sound server went away
// can block PortAudio's close: it runs on its own thread and is left behind
// after a timeout; the context lives as long as the stream may call it.
void retireStream(PaStream*& stream, std::shared_ptr<void> context) {
  if (!stream) return;
  struct Job {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  auto job = std::make_shared<Job>();
  std::thread([job, stream, context = std::move(context)] {
    const auto lib = PortAudioLibrary::acquire();
    Pa_AbortStream(stream);
    Pa_CloseStream(stream);
    std::lock_guard lock(job->m);
    job->done = true;
    job->cv.notify_all();
  }).detach();
  std::unique_lock lock(job->m);
  job->cv.wait_for(lock, kCloseTimeout, [&] { return job->done; });
  stream = nullptr;
}

// Why a stream has stopped for good, or "".
std::string stopReason(PaStream* stream, const StreamHealth& health) {
  if (!stream) return {};
  if (health.finished.load(std::memory_order_acquire)) return "the sound stream has ended";
  if (const PaError active = Pa_IsStreamActive(stream); active < 0)
    return "the sound stream has failed: " + paErrorText(active);
  else if (active == 0)
    return "the sound stream has ended";
  return health.watch.silence(steadyNs(), StreamWatch::sleptNs());
}

class PortAudioBackend final : public Backend {
 public:
  explicit PortAudioBackend(uint32_t framesPerBuffer)
      : lib_(PortAudioLibrary::acquire()), framesPerBuffer_(framesPerBuffer) {}

  ~PortAudioBackend() override {
    closeStream(captureStream_);
    closeStream(outputStream_);
  }

  void openOutput() override {
    if (outputStream_) {
      if (stopReason(outputStream_, *output_).empty()) return;
      takeOverFromStoppedStream();
    }
    const auto fail = [](const std::string& why) {
      sound::fail(vb::errInvalidCall, "Cannot open the sound output: " + why +
                                          ". Check that a sound device is connected and switched on, and that "
                                          "the sound server (PulseAudio or PipeWire) is running");
    };
    if (lib_->error() != paNoError) fail("the sound system cannot start (" + paErrorText(lib_->error()) + ")");
    const int32_t stoppedRate = rate_;
    rate_ = deviceRate();
    mixer_->setOutputRate(rate_);
    auto ctx = std::make_shared<OutputContext>();
    ctx->mixer = mixer_.get();
    ctx->latencyNs = static_cast<int64_t>(kSuggestedLatency * 1e9);
    const int64_t startNs = steadyNs() + ctx->latencyNs.load();
    if (stopped_) {
      // The device's clock goes on from where the stopped stream's would be
      // now, as if it had played on: a step timer running on it keeps its
      // grid, and steps stamped on it land on their frames.
      const double deviceNs = stopped_->clock.frameAt(startNs) * 1e9 / stoppedRate;
      mixer_->resumeAt(std::llround(deviceNs * rate_ / 1e9));
    }
    ctx->clock.reset(rate_, framesPerBuffer_, startNs, mixer_->framesRendered());
    std::string error;
    PaStream* stream = openStream("default", false, 2, paFloat32, rate_, framesPerBuffer_, outputCallback, ctx,
                                  &ctx->live, error);
    if (!stream) fail("no sound device could be opened (ALSA's \"default\" device: " + error + ")");
    if (const PaStreamInfo* info = Pa_GetStreamInfo(stream); info && info->outputLatency > 0)
      ctx->latencyNs = static_cast<int64_t>(info->outputLatency * 1e9);
    // A stamp lands on its frame if its operation reaches the callback before
    // that frame is rendered.  A sound server asks for blocks in pairs, so an
    // operation may wait two periods for a callback, which then renders up to
    // the device's latency plus two periods ahead of the DAC; add the
    // user-interface thread's lateness and a margin of 5 ms.  At 48000 Hz with
    // 256 frames and 11 ms latency that is 57 ms.
    const double period = static_cast<double>(framesPerBuffer_) / rate_;
    lookAheadNs_ = ctx->latencyNs.load() + static_cast<int64_t>(4e9 * period) + kLatenessAllowanceNs + 5'000'000;
    output_ = std::move(ctx);
    outputStream_ = stream;
    stopped_.reset();
  }

  bool outputOpen() const override { return outputStream_ != nullptr; }
  std::string outputStopped() const override { return output_ ? stopReason(outputStream_, *output_) : std::string(); }
  std::string captureStopped(const std::shared_ptr<CaptureState>& state) const override {
    if (!capture_ || capture_->state != state) return {};
    return stopReason(captureStream_, *capture_);
  }
  int32_t outputRate() const override { return rate_; }

  std::vector<CaptureDeviceInfo> captureDevices() override {
    const DeviceSurvey survey = surveyDevices();
    pulse_ = survey.pulse;
    std::vector<CaptureDeviceInfo> list;
    for (const CaptureEndpoint& e : survey.capture) {
      pcms_[e.info.id] = e.pcm;
      list.push_back(e.info);
    }
    return list;
  }

  void openCapture(const std::string& id, std::shared_ptr<CaptureState> state) override {
    const auto fail = [](const std::string& why) {
      sound::fail(vb::errInvalidCall, "Cannot open the recording device: " + why +
                                          ". Check that it is connected, or choose another one in Properties");
    };
    if (lib_->error() != paNoError) fail("the sound system cannot start (" + paErrorText(lib_->error()) + ")");
    if (pcms_.empty() || (!id.empty() && !pcms_.count(id))) captureDevices();
    std::string pcm;
    if (!id.empty()) {
      const auto it = pcms_.find(id);
      if (it == pcms_.end()) fail("the device " + id + " is not connected");
      pcm = it->second;
    } else {
      pcm = pulse_ ? "pulse" : pcms_.empty() ? "default" : pcms_.begin()->second;
    }
    if (captureStream_ && !stopReason(captureStream_, *capture_).empty()) {
      capture_->live.store(false, std::memory_order_release);
      retireStream(captureStream_, capture_);
    }
    closeStream(captureStream_);
    auto ctx = std::make_shared<CaptureContext>();
    ctx->state = std::move(state);
    ctx->xruns = &xruns_;
    std::string error;
    PaStream* stream = openStream(pcm, true, 1, paInt16, kCaptureRate, framesPerBuffer_, captureCallback, ctx,
                                  &ctx->live, error);
    if (!stream) fail("it refused to record 8-bit mono sound at 22050 Hz (" + error + ")");
    capture_ = std::move(ctx);
    captureStream_ = stream;
  }

  void closeCapture(const std::shared_ptr<CaptureState>& state) override {
    if (capture_ && capture_->state == state) {
      if (!stopReason(captureStream_, *capture_).empty()) {
        capture_->live.store(false, std::memory_order_release);
        retireStream(captureStream_, capture_);
      }
      closeStream(captureStream_);
      capture_.reset();
    }
  }

  int64_t frameForTime(int64_t tNs) const override {
    if (!output_) return std::llround(static_cast<double>(tNs) * rate_ / 1e9);
    return std::llround(output_->clock.frameAt(tNs + lookAheadNs_));
  }

  int64_t deviceTimeAt(int64_t steadyNs) const override {
    const OutputContext* c = clockContext();
    if (!c) return steadyNs;
    return std::llround(c->clock.frameAt(steadyNs) * 1e9 / rate_);
  }

  int64_t steadyTimeOf(int64_t deviceNs) const override {
    const OutputContext* c = clockContext();
    if (!c) return deviceNs;
    return std::llround(c->clock.timeOf(static_cast<double>(deviceNs) * rate_ / 1e9));
  }

  // Exact frames: the look-ahead is a whole number of them.
  int64_t frameForDeviceTime(int64_t deviceNs) const override {
    return std::llround(static_cast<double>(deviceNs) * rate_ / 1e9) +
           std::llround(static_cast<double>(lookAheadNs_) * rate_ / 1e9);
  }

  int64_t scheduleDelayNs() const override {
    const int64_t frames = std::llround(static_cast<double>(lookAheadNs_) * rate_ / 1e9);
    return std::llround(static_cast<double>(frames) * 1e9 / rate_);
  }

  uint64_t xruns() const override {
    return xruns_.load(std::memory_order_relaxed) + (output_ ? output_->xruns.load(std::memory_order_relaxed) : 0);
  }
  uint32_t framesPerBuffer() const override { return framesPerBuffer_; }

 private:
  // The output stream has stopped: its callback is shut out of the mixer
  // (waiting for one that is inside it to leave), the stream is closed, and
  // the mixer is made ready for the next stream.
  void takeOverFromStoppedStream() {
    output_->live.store(false);  // sequentially consistent, against the callback's rendering.store(true)
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (output_->rendering.load() && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (output_->rendering.load()) {
      // Still inside the mixer: the stream runs after all, and keeps it.
      output_->live.store(true);
      sound::fail(vb::errInvalidCall, "Cannot open the sound output: the sound device is still busy; try again");
    }
    retireStream(outputStream_, output_);
    stopped_ = std::move(output_);
    mixer_->recover();
  }

  // The rate the output runs at: the sound server's own, so that it need not
  // convert, or else what ALSA's default device prefers.
  int32_t deviceRate() {
    const DeviceSurvey survey = surveyDevices();
    if (survey.pulseSinkRate > 0) return survey.pulseSinkRate;
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
      const PaDeviceInfo* d = Pa_GetDeviceInfo(i);
      const PaHostApiInfo* api = d ? Pa_GetHostApiInfo(d->hostApi) : nullptr;
      if (api && api->type == paALSA && std::string(d->name) == "default" && d->defaultSampleRate > 0)
        return static_cast<int32_t>(d->defaultSampleRate);
    }
    return 48000;
  }

  std::shared_ptr<PortAudioLibrary> lib_;
  uint32_t framesPerBuffer_;
  int32_t rate_ = 48000;
  int64_t lookAheadNs_ = 0;
  // The device's clock: the running stream's, or until another opens, the
  // one that stopped, running on from its last line.
  const OutputContext* clockContext() const { return output_ ? output_.get() : stopped_.get(); }

  std::shared_ptr<OutputContext> output_;
  std::shared_ptr<OutputContext> stopped_;  // taken over from, until another stream opens
  PaStream* outputStream_ = nullptr;
  std::shared_ptr<CaptureContext> capture_;
  PaStream* captureStream_ = nullptr;
  std::map<std::string, std::string> pcms_;  // device id -> ALSA PCM
  bool pulse_ = false;
  std::atomic<uint64_t> xruns_{0};  // capture's
};

}  // namespace

std::shared_ptr<Backend> makePortAudioBackend(uint32_t framesPerBuffer) {
  return std::make_shared<PortAudioBackend>(framesPerBuffer);
}

}  // namespace sound
