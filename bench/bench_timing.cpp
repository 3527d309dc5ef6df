// How exactly the Switch window's steps sound when they are due.
//
// Plays a pattern with a hit on every step at 150 BPM (100 ms steps) for 256
// steps through the real step timer, the real mixer and a sound output that
// runs in real time, once with the user-interface thread idle and once while
// it is kept busy (20 ms of work at random moments).  It finds every hit's
// onset frame in what was played and prints how far the onsets lie from the
// ideal grid and how far the last one has drifted.
//
// Outputs:
//   null  the null backend, rendered in real time by a thread of this program
//         that stays 20 ms ahead of the clock, as a device would
//   sink  the PortAudio backend into the PulseAudio server named by
//         PULSE_SERVER, recorded from the default sink's monitor with parec
//         (see scripts/realtime-sink.sh)
//
//   bench_timing [null|sink|all]   (default: null, and sink when PULSE_SERVER is set)
//   bench_timing long [MINUTES]    one play of MINUTES (default 10) through the
//                                  sink: every step's frame, the frame clock's
//                                  rate against the sink's, xruns
//
// The sink plays three times: "fresh" right after the output opened (its
// frame clock still settling), then idle and busy.  Its grid is the device's
// frames at the nominal rate: the step clock runs on the device's clock.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "platform/forms/Dialogs.h"
#include "platform/sound/Backend.h"
#include "platform/timers/Timers.h"
#include "sequencer/frmSwitch.h"
#include "shell/FrmReworked.h"

extern char** environ;

namespace {

using bench::runFor;
using bench::steadyNs;

constexpr int kSteps = 256;
constexpr double kStepMs = 100.0;  // "150"
constexpr float kThreshold = 0.25f;
constexpr int kClickFrames = 480;

void writeClick(const QString& path, int rate) {
  // A sharp start, then a short fall to silence.
  std::vector<float> x(kClickFrames);
  for (int i = 0; i < kClickFrames; ++i) x[size_t(i)] = 0.5f * float(kClickFrames - i) / kClickFrames;
  bench::writeFloatWav(path, rate, x);
}

// Onset frames of the left channel of interleaved stereo: the first frame
// above the threshold after at least 50 ms below it.
std::vector<int64_t> findOnsets(const std::vector<float>& stereo, int rate) {
  std::vector<int64_t> on;
  const int64_t quiet = rate / 20;
  int64_t lastLoud = -quiet - 1;
  for (size_t i = 0; i < stereo.size() / 2; ++i) {
    if (std::fabs(stereo[2 * i]) > kThreshold) {
      if (int64_t(i) - lastLoud > quiet) on.push_back(int64_t(i));
      lastLoud = int64_t(i);
    }
  }
  return on;
}

// Splits onsets into runs separated by more than a second.
std::vector<std::vector<int64_t>> runsOf(const std::vector<int64_t>& on, int rate) {
  std::vector<std::vector<int64_t>> runs;
  for (size_t i = 0; i < on.size(); ++i) {
    if (i == 0 || on[i] - on[i - 1] > rate) runs.emplace_back();
    runs.back().push_back(on[i]);
  }
  return runs;
}

void report(const char* output, const char* load, const std::vector<int64_t>& on, double rate, double nominalRate) {
  std::printf("%-5s %-6s", output, load);
  if (on.size() != size_t(kSteps)) {
    std::printf("found %zu onsets, expected %d\n", on.size(), kSteps);
    return;
  }
  // The grid of the ticks, anchored at the first tick's onset (step 1); step 0
  // is Play's own.
  const double step = kStepMs * rate / 1000.0;
  std::vector<double> dev;
  std::string off;
  int offCount = 0;
  double sum = 0;
  int64_t exact = 0;
  for (int n = 1; n < kSteps; ++n) {
    const double ideal = double(on[1]) + (n - 1) * step;
    const double d = std::fabs(double(on[size_t(n)]) - ideal);
    exact += d < 0.5;
    dev.push_back(d * 1000.0 / rate);
    sum += dev.back();
    if (dev.back() > 0.1 && ++offCount <= 6) {
      char item[64];
      std::snprintf(item, sizeof item, " step %d %.3f ms", n, dev.back());
      off += item;
    }
  }
  std::sort(dev.begin(), dev.end());
  const double p99 = dev[size_t(std::ceil(0.99 * double(dev.size()))) - 1];
  const double drift = (double(on[kSteps - 1]) - double(on[1]) - (kSteps - 2) * step) * 1000.0 / rate;
  const double nominalDrift =
      (double(on[kSteps - 1]) - double(on[1]) - (kSteps - 2) * kStepMs * nominalRate / 1000.0) * 1000.0 / nominalRate;
  const double playOffset = (double(on[1]) - step - double(on[0])) * 1000.0 / rate;
  std::printf("mean %.4f ms  p99 %.4f ms  max %.4f ms  drift %+.4f ms (%+.4f ms at %.0f Hz)  on the frame %lld/%d"
              "  Play's step %.2f ms ahead\n",
              sum / double(dev.size()), p99, dev.back(), drift, nominalDrift, nominalRate, (long long)exact,
              kSteps - 1, playOffset);
  if (offCount > 0)
    std::printf("      %d steps off the grid by more than 0.1 ms:%s%s\n", offCount, off.c_str(),
                offCount > 6 ? " ..." : "");
}

// Keeps the user-interface thread busy: 20 ms of work at random moments.
class Busy {
 public:
  void start() {
    on_ = true;
    schedule();
  }
  void stop() { on_ = false; }

 private:
  void schedule() {
    if (!on_) return;
    QTimer::singleShot(std::uniform_int_distribution<int>(10, 150)(rng_), [this] {
      if (!on_) return;
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
      volatile double x = 1;
      while (std::chrono::steady_clock::now() < end) x = x * 1.0000001 + 1e-9;
      schedule();
    });
  }
  bool on_ = false;
  std::mt19937 rng_{12345};
};

// Times every tick on its way to the window: how late the user-interface
// thread ran it (what eats into the output's look-ahead), on the step clock
// its due time is on, and how long it took.
struct TickProbe : timers::ICcrpTimerNotify {
  frmSwitch* sw = nullptr;
  timers::Clock* clock = nullptr;  // the step clock
  std::vector<double> lateMs, workMs, barWorkMs;
  void ICcrpTimerNotify_Timer(int32_t ms) override {
    const int64_t start = steadyNs();
    const int64_t late = clock->now() - sw->tmrNotify->dueTime();
    sw->ICcrpTimerNotify_Timer(ms);
    lateMs.push_back(double(late) / 1e6);
    (sw->SequencePosition == 0 ? barWorkMs : workMs).push_back(double(steadyNs() - start) / 1e6);
  }
  std::string summary() {
    auto mean = [](const std::vector<double>& v) {
      double s = 0;
      for (double x : v) s += x;
      return v.empty() ? 0.0 : s / double(v.size());
    };
    auto max = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
    char text[200];
    std::snprintf(text, sizeof text,
                  "      ticks ran late by mean %.2f ms, max %.2f ms; took mean %.3f ms, max %.3f ms, "
                  "at a bar change max %.3f ms\n",
                  mean(lateMs), max(lateMs), mean(workMs), max(workMs), max(barWorkMs));
    lateMs.clear();
    workMs.clear();
    barWorkMs.clear();
    return text;
  }
};

struct Session {
  std::shared_ptr<sound::Backend> backend;
  forms::ScriptedDialogHost host;
  std::unique_ptr<Program> program;
  QTemporaryDir dir;
  TickProbe probe;
  std::vector<std::string> ticks;  // the probe's summary of each play

  explicit Session(std::shared_ptr<sound::Backend> b) : backend(std::move(b)) {
    program = std::make_unique<Program>(backend, &host);
    program->rt.dispatch([&] { program->form<FrmReworked>().Load(); });
    if (!host.messages().empty()) {
      std::fprintf(stderr, "sound set-up failed: %s\n", qPrintable(host.messages().back()));
      std::exit(1);
    }
    DXMoudule& e = program->engine();
    const QString click = dir.filePath("click.wav");
    writeClick(click, backend->outputRate());
    e.SampleFiles = {click};
    e.LastSample = 0;
    program->rt.dispatch([&] { e.LoadSampleBuffers(); });
    program->rt.dispatch([&] { program->form<FrmReworked>().switch_Click(); });
    frmSwitch& sw = program->form<frmSwitch>();
    sw.cmbBpm().userSelect(sw.cmbBpm().ListCount() - 1);  // "150"
    for (int s = 0; s < 16; ++s) sw.switch_(s).click();
    probe.sw = &sw;
    probe.clock = &program->stepClock();
    sw.tmrNotify->setNotify(&probe);
  }

  // Plays the 256 steps, idle or busy.
  void play(bool busy) {
    frmSwitch& sw = program->form<frmSwitch>();
    Busy b;
    if (busy) b.start();
    runFor(500);
    sw.chkPlay().click();
    runFor(kSteps * kStepMs - kStepMs / 2);
    sw.chkStop().click();
    b.stop();
    runFor(600);
    ticks.push_back(probe.summary());
  }
};

// ---- the null backend, rendered in real time --------------------------------

void benchNull() {
  constexpr int rate = 48000;
  constexpr int64_t lookAheadFrames = rate * 60 / 1000;  // where a stamp lands after its time
  constexpr int64_t renderAheadFrames = rate * 20 / 1000;  // how far the "device" has rendered
  auto backend = std::make_shared<sound::NullBackend>(rate);
  const int64_t t0 = steadyNs();
  backend->setLatencyFrames(lookAheadFrames - std::llround(double(t0) * rate / 1e9));

  Session s(backend);
  std::vector<float> out;
  out.reserve(size_t(rate) * 2 * 80);
  std::atomic<bool> stop{false};
  std::thread device([&] {
    std::vector<float> block;
    block.reserve(512);
    while (!stop.load()) {
      const int64_t due = std::llround(double(steadyNs() - t0) * rate / 1e9) + renderAheadFrames;
      while (backend->framesRendered() + 256 <= due) {
        block.clear();
        backend->render(256, block);
        if (out.size() + block.size() <= out.capacity()) out.insert(out.end(), block.begin(), block.end());
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  s.play(false);
  s.play(true);
  stop = true;
  device.join();
  const auto runs = runsOf(findOnsets(out, rate), rate);
  if (runs.size() != 2) {
    std::printf("null: found %zu runs of onsets, expected 2\n", runs.size());
    return;
  }
  report("null", "idle", runs[0], rate, rate);
  std::fputs(s.ticks[0].c_str(), stdout);
  report("null", "busy", runs[1], rate, rate);
  std::fputs(s.ticks[1].c_str(), stdout);
}

// ---- the real-time sink -----------------------------------------------------

void benchSink() {
  auto backend = sound::makePortAudioBackend(256);
  Session s(backend);
  const int rate = backend->outputRate();
  QTemporaryDir dir;
  const std::string file = dir.filePath("sink.raw").toStdString();
  const std::string rateArg = "--rate=" + std::to_string(rate);
  std::vector<std::string> args = {"parec", "-d", "@DEFAULT_MONITOR@", "--format=s16le", rateArg,
                                   "--channels=2", "--raw", "--latency-msec=10", file};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t rec = 0;
  if (posix_spawnp(&rec, "parec", nullptr, nullptr, argv.data(), environ) != 0) {
    std::printf("sink: cannot start parec\n");
    return;
  }
  runFor(1000);
  // The rate of the device as the frame clock sees it against the steady clock.
  const int64_t a = steadyNs();
  const double fa = double(backend->frameForTime(a));
  s.play(false);  // the output opened a moment ago: its frame clock is still settling
  s.play(false);
  s.play(true);
  const int64_t b = steadyNs();
  const double measured = (double(backend->frameForTime(b)) - fa) * 1e9 / double(b - a);
  kill(rec, SIGINT);
  waitpid(rec, nullptr, 0);

  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    int16_t v;
    std::memcpy(&v, &bytes[2 * i], 2);
    out[i] = float(v) / 32768.0f;
  }
  std::printf("sink: %d Hz, %.2f s recorded, device rate by the frame clock %.3f Hz, xruns %llu\n", rate,
              double(out.size() / 2) / rate, measured, (unsigned long long)backend->xruns());
  const auto runs = runsOf(findOnsets(out, rate), rate);
  if (runs.size() != 3) {
    std::printf("sink: found %zu runs of onsets, expected 3\n", runs.size());
    return;
  }
  const char* loads[] = {"fresh", "idle", "busy"};
  for (size_t k = 0; k < 3; ++k) {
    // The grid is the device's own frames, as a sequencer inside the audio
    // thread keeps it; in brackets the drift against the steady clock.
    report("sink", loads[k], runs[k], rate, measured);
    std::fputs(s.ticks[k].c_str(), stdout);
  }
}

// ---- a long play through the real-time sink ----------------------------------

// Reads what the sink plays from its monitor through parec, as it comes:
// finds the onsets (frame numbers) and fits the frames read against the
// steady clock, which gives the sink's true rate.
class SinkReader {
 public:
  bool start(int rate) {
    rate_ = rate;
    int fd[2];
    if (pipe(fd) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd[1], 1);
    posix_spawn_file_actions_addclose(&actions, fd[0]);
    const std::string rateArg = "--rate=" + std::to_string(rate);
    std::vector<std::string> args = {"parec", "-d", "@DEFAULT_MONITOR@", "--format=s16le", rateArg,
                                     "--channels=2", "--raw", "--latency-msec=10"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const bool ok = posix_spawnp(&pid_, "parec", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fd[1]);
    if (!ok) {
      close(fd[0]);
      return false;
    }
    fd_ = fd[0];
    thread_ = std::thread([this] { run(); });
    return true;
  }
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGINT);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  ~SinkReader() { stop(); }
  std::vector<int64_t> onsets() {
    std::lock_guard lock(m_);
    return onsets_;
  }
  // Frames per second of the steady clock since the first 5 s of reading.
  double rate() {
    std::lock_guard lock(m_);
    return xx_ > 0 ? xy_ / xx_ : 0.0;
  }
  // The steady time of the last read and the frames read by then.
  std::pair<int64_t, int64_t> lastRead() {
    std::lock_guard lock(m_);
    return {lastTime_, lastFrames_};
  }

 private:
  void run() {
    std::vector<int16_t> buf(4096);
    size_t carry = 0;  // bytes of a frame split between two reads
    int64_t frames = 0, lastLoud = -rate_;
    int64_t t0 = 0;
    for (;;) {
      const ssize_t got = read(fd_, reinterpret_cast<char*>(buf.data()) + carry, buf.size() * 2 - carry);
      if (got <= 0) break;
      const int64_t now = steadyNs();
      const size_t bytes = carry + size_t(got);
      const size_t n = bytes / 4;
      std::lock_guard lock(m_);
      for (size_t i = 0; i < n; ++i, ++frames) {
        if (std::fabs(float(buf[2 * i]) / 32768.0f) > kThreshold) {
          if (frames - lastLoud > rate_ / 20) onsets_.push_back(frames);
          lastLoud = frames;
        }
      }
      lastTime_ = now;
      lastFrames_ = frames;
      carry = bytes - 4 * n;
      std::memmove(buf.data(), reinterpret_cast<char*>(buf.data()) + 4 * n, carry);
      if (t0 == 0) t0 = now;
      if (now - t0 > 5'000'000'000) {
        // Welford's fit of frames against seconds.
        const double x = double(now - t0) / 1e9, y = double(frames);
        w_ += 1;
        const double dx = x - mx_;
        mx_ += dx / w_;
        my_ += (y - my_) / w_;
        xx_ += dx * (x - mx_);
        xy_ += dx * (y - my_);
      }
    }
  }
  int rate_ = 48000;
  pid_t pid_ = 0;
  int fd_ = -1;
  std::thread thread_;
  std::mutex m_;
  std::vector<int64_t> onsets_;
  double w_ = 0, mx_ = 0, my_ = 0, xx_ = 0, xy_ = 0;
  int64_t lastTime_ = 0, lastFrames_ = 0;
};

// Frames per steady second as the frame clock has it now.
double frameClockRate(sound::Backend& b) {
  const int64_t t = steadyNs();
  return double(b.deviceTimeAt(t + 1'000'000'000) - b.deviceTimeAt(t)) * b.outputRate() / 1e9;
}

void benchLong(double minutes) {
  auto backend = sound::makePortAudioBackend(256);
  Session s(backend);
  const int rate = backend->outputRate();
  SinkReader reader;
  if (!reader.start(rate)) {
    std::printf("sink: cannot start parec\n");
    return;
  }
  runFor(1500);
  frmSwitch& sw = s.program->form<frmSwitch>();
  const uint64_t xrunsBefore = backend->xruns();
  std::printf("long play: %.1f minutes at 150 BPM, a hit on every step, through the sink at %d Hz\n", minutes, rate);
  sw.chkPlay().click();
  const int64_t start = steadyNs();
  // Over each minute: the frames the frame clock counted, and the frames the
  // sink played as read back.
  auto [readAt, readFrames] = reader.lastRead();
  int64_t deviceAt = backend->deviceTimeAt(readAt);
  for (int minute = 1; minute <= int(std::ceil(minutes)); ++minute) {
    runFor(std::min(60000.0, minutes * 60000.0 - (minute - 1) * 60000.0));
    const auto [t, frames] = reader.lastRead();
    const int64_t device = backend->deviceTimeAt(t);
    const double seconds = double(t - readAt) / 1e9;
    std::printf("  %4.1f min: over the last minute frame clock %.3f Hz, sink %.3f Hz; frame clock now %.3f Hz, "
                "sink since the start %.3f Hz; xruns %llu\n",
                double(steadyNs() - start) / 6e10, double(device - deviceAt) * rate / 1e9 / seconds,
                double(frames - readFrames) / seconds, frameClockRate(*backend), reader.rate(),
                (unsigned long long)(backend->xruns() - xrunsBefore));
    readAt = t;
    readFrames = frames;
    deviceAt = device;
    std::fputs(s.probe.summary().c_str(), stdout);
    std::fflush(stdout);
  }
  sw.chkStop().click();
  runFor(600);
  const uint64_t xruns = backend->xruns() - xrunsBefore;
  reader.stop();
  const std::vector<int64_t> on = reader.onsets();
  if (on.empty()) {
    std::printf("  no onset found\n");
    return;
  }
  // Every step on the grid of the device's frames that step 0 starts.
  const int64_t step = int64_t(std::llround(kStepMs * rate / 1000.0));
  // An underrun shifts everything after it at the sink (the server plays
  // silence meanwhile): the grid is then counted anew from the shifted step.
  int64_t exact = 0, missing = 0, anchor = on[0];
  std::string shifts;
  for (size_t i = 0; i < on.size(); ++i) {
    const int64_t d = on[i] - anchor;
    const int64_t off = d - (d + step / 2) / step * step;
    if (off == 0) ++exact;
    else {
      shifts += " " + std::to_string(off) + " frames at " + std::to_string(on[i] / rate) + " s;";
      anchor = on[i];
    }
    if (i > 0) missing += (on[i] - on[i - 1] + step / 2) / step - 1;
  }
  const double seconds = double(on.back() - on.front()) / rate;
  std::printf("  %zu steps over %.1f s: %lld on their frame, %lld missing; xruns %llu\n", on.size(), seconds,
              (long long)exact, (long long)missing, (unsigned long long)xruns);
  if (!shifts.empty()) std::printf("  the grid shifted at the sink by%s\n", shifts.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : (qEnvironmentVariableIsSet("PULSE_SERVER") ? "all" : "null");
  std::printf("%d steps at 150 BPM (%.0f ms); deviation of each tick's onset from the grid of the first tick,\n"
              "drift of the last onset; busy = 20 ms of work on the user-interface thread at random moments\n",
              kSteps, kStepMs);
  if (mode == "long") {
    benchLong(argc > 2 ? std::atof(argv[2]) : 10.0);
    return 0;
  }
  if (mode == "null" || mode == "all") benchNull();
  if (mode == "sink" || mode == "all") benchSink();
  return 0;
}
