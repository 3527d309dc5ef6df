// How soon a pad hit sounds through the real-time sink, and whether sixteen
// voices play for minutes without an underrun.
//
// The sink's monitor is read by this program through libpulse's simple API in
// blocks of 1 ms; after each block the steady clock and the stream's latency
// (how long ago the last frame read left the sink) date every frame read.
// A hit's delay is the time from the click to the first frame of its sound
// at the monitor.
//
//   bench_latency [hits [N]]         N hits of the Sample Pad's first button
//                                    through the program, 300 ms apart
//                                    (default 50)
//   bench_latency click [N]          N clicks of the left mouse button where
//                                    the pointer stands on $DISPLAY (through
//                                    the X test extension), for any program
//                                    playing into the sink: a peer's, or this
//                                    one's Sample Pad (default 50)
//   bench_latency soak [MINUTES]     16 samples looping at once for MINUTES
//                                    (default 10), counting underruns and
//                                    checking that the sound never broke off
//
// Needs PULSE_SERVER (see scripts/realtime-sink.sh); run one at a time, alone
// on the sink.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <sndfile.h>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "platform/forms/Dialogs.h"
#include "platform/sound/Backend.h"
#include "samples/frmSamplePlay.h"
#include "shell/FrmReworked.h"

namespace {

using bench::runFor;
using bench::steadyNs;

constexpr int kRate = 48000;
constexpr float kThreshold = 0.1f;

// Reads the default sink's monitor; finds onsets (a frame above the threshold
// after 50 ms below it) and dates them on the steady clock.
class MonitorListener {
 public:
  bool start() {
    pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = uint32_t(-1);
    attr.fragsize = kRate / 1000 * 4;  // 1 ms
    int error = 0;
    pa_ = pa_simple_new(nullptr, "bench_latency", PA_STREAM_RECORD, "@DEFAULT_MONITOR@", "monitor", &format, nullptr,
                        &attr, &error);
    if (!pa_) {
      std::fprintf(stderr, "cannot read the sink's monitor: %s\n", pa_strerror(error));
      return false;
    }
    thread_ = std::thread([this] { run(); });
    return true;
  }
  ~MonitorListener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (pa_) pa_simple_free(pa_);
  }
  // Onset times (steady ns) after t.
  std::vector<int64_t> onsetsAfter(int64_t t) {
    std::lock_guard lock(m_);
    std::vector<int64_t> v;
    for (int64_t o : onsets_)
      if (o >= t) v.push_back(o);
    return v;
  }
  int64_t framesRead() const { return frames_.load(); }
  // The longest run of frames of digital silence since the last reset: what
  // the server plays when a stream has run dry.
  int64_t longestSilence() const { return longestSilence_.load(); }
  void resetSilence() {
    silentRun_ = 0;
    longestSilence_ = 0;
  }

 private:
  void run() {
    std::vector<int16_t> block(kRate / 1000 * 2);
    int64_t lastLoud = -kRate;
    while (!stop_) {
      int error = 0;
      if (pa_simple_read(pa_, block.data(), block.size() * 2, &error) < 0) break;
      const int64_t now = steadyNs();
      const pa_usec_t latency = pa_simple_get_latency(pa_, &error);
      const int64_t n = int64_t(block.size() / 2);
      const int64_t first = frames_.load();
      for (int64_t i = 0; i < n; ++i) {
        const float v = std::fabs(float(block[size_t(2 * i)]) / 32768.0f);
        const int64_t f = first + i;
        if (v > kThreshold) {
          if (f - lastLoud > kRate / 20) {
            // The frame left the sink latency before the last frame read, less
            // the frames after it in this block.
            const int64_t t = now - int64_t(latency) * 1000 - (n - 1 - i) * 1'000'000'000LL / kRate;
            std::lock_guard lock(m_);
            onsets_.push_back(t);
          }
          lastLoud = f;
        }
        if (block[size_t(2 * i)] != 0 || block[size_t(2 * i + 1)] != 0) silentRun_ = 0;
        else if (++silentRun_ > longestSilence_) longestSilence_ = silentRun_.load();
      }
      frames_ = first + n;
    }
  }
  pa_simple* pa_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<int64_t> onsets_;
  std::atomic<int64_t> frames_{0};
  std::atomic<int64_t> silentRun_{0}, longestSilence_{0};
};

struct Session {
  std::shared_ptr<sound::Backend> backend = sound::makePortAudioBackend();
  forms::ScriptedDialogHost host;
  std::unique_ptr<Program> program;
  QTemporaryDir dir;

  // A bank of `files` samples, each made by `make`.
  Session(int files, const std::function<std::vector<float>(int)>& make) {
    program = std::make_unique<Program>(backend, &host);
    program->rt.dispatch([&] { program->form<FrmReworked>().Load(); });
    if (!host.messages().empty()) {
      std::fprintf(stderr, "sound set-up failed: %s\n", qPrintable(host.messages().back()));
      std::exit(1);
    }
    DXMoudule& e = program->engine();
    e.SampleFiles.clear();
    for (int i = 0; i < files; ++i) {
      const QString path = dir.filePath(QStringLiteral("s%1.wav").arg(i));
      bench::writeFloatWav(path, kRate, make(i));
      e.SampleFiles.push_back(path);
    }
    e.LastSample = int16_t(files - 1);
    program->rt.dispatch([&] { e.LoadSampleBuffers(); });
  }
  void hit(int index) {
    program->rt.dispatch([&] {
      const int16_t i = int16_t(index);
      program->form<frmSamplePlay>().cmbSample_Click(i);
    });
  }
};

void printDelays(const char* what, std::vector<double> ms, int asked) {
  if (ms.empty()) {
    std::printf("%s: no onset found\n", what);
    return;
  }
  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) { return ms[std::min(ms.size() - 1, size_t(std::ceil(p * double(ms.size()))) - 1)]; };
  std::printf("%s: click to first frame at the sink over %zu of %d hits: median %.2f ms, p95 %.2f ms, "
              "min %.2f ms, max %.2f ms\n",
              what, ms.size(), asked, pct(0.5), pct(0.95), ms.front(), ms.back());
}

// The delay of each click: its first onset within 200 ms.
std::vector<double> delays(MonitorListener& l, const std::vector<int64_t>& clicks) {
  std::vector<double> ms;
  for (int64_t c : clicks) {
    const auto on = l.onsetsAfter(c);
    if (!on.empty() && on.front() - c < 200'000'000) ms.push_back(double(on.front() - c) / 1e6);
  }
  return ms;
}

int benchHits(int n) {
  // A sharp click of 5 ms.
  Session s(1, [](int) { return std::vector<float>(240, 0.5f); });
  MonitorListener l;
  if (!l.start()) return 1;
  runFor(1500);  // let the output and the monitor settle
  std::vector<int64_t> clicks;
  s.hit(0);  // the first hit also loads the Sample Properties window
  runFor(300);
  for (int k = 0; k < n; ++k) {
    clicks.push_back(steadyNs());
    s.hit(0);
    runFor(300);
  }
  runFor(300);
  printDelays("thrummo", delays(l, clicks), n);
  std::printf("  %u frames per buffer, schedule delay %.1f ms, xruns %llu\n", s.backend->framesPerBuffer(),
              double(s.backend->scheduleDelayNs()) / 1e6, (unsigned long long)s.backend->xruns());
  return 0;
}

// The X test extension, loaded at run time (only its library is installed).
struct XTest {
  using OpenDisplay = void* (*)(const char*);
  using FakeButton = int (*)(void*, unsigned, int, unsigned long);
  using Sync = int (*)(void*, int);
  void* display = nullptr;
  FakeButton fakeButton = nullptr;
  Sync sync = nullptr;
  bool open() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11 || !xtst) return false;
    auto openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
    sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
    fakeButton = reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
    if (!openDisplay || !sync || !fakeButton) return false;
    display = openDisplay(nullptr);
    return display != nullptr;
  }
  // A click of the left button where the pointer stands: pressed and released.
  void click() {
    fakeButton(display, 1, 1, 0);
    fakeButton(display, 1, 0, 0);
    sync(display, 0);
  }
};

int benchClicks(int n) {
  XTest x;
  if (!x.open()) {
    std::fprintf(stderr, "cannot open the X display %s with the X test extension\n", getenv("DISPLAY"));
    return 1;
  }
  MonitorListener l;
  if (!l.start()) return 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::vector<int64_t> clicks;
  for (int k = 0; k < n; ++k) {
    clicks.push_back(steadyNs());
    x.click();
    // Far enough apart that no two clicks make a double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  printDelays("click", delays(l, clicks), n);
  return 0;
}

int benchSoak(double minutes) {
  // Sixteen steady tones, looping: together they never fall silent.
  Session s(16, [](int i) {
    std::vector<float> x(kRate);
    const double hz = 110.0 * (i + 1);  // a whole number of periods per second
    for (size_t k = 0; k < x.size(); ++k) x[k] = float(0.04 * std::sin(2 * M_PI * hz * double(k) / kRate));
    return x;
  });
  MonitorListener l;
  if (!l.start()) return 1;
  runFor(1000);
  auto& e = s.program->engine();
  s.program->rt.dispatch([&] {
    for (int i = 0; i < 16; ++i) e.DSBuffers[size_t(i)]->Play(1);
  });
  runFor(2000);
  l.resetSilence();
  const uint64_t xrunsBefore = s.backend->xruns();
  const int64_t framesBefore = l.framesRead();
  const int64_t t0 = steadyNs();
  const double ms = minutes * 60000.0;
  for (double done = 0; done < ms; done += 10000) runFor(std::min(10000.0, ms - done));
  const double seconds = double(steadyNs() - t0) / 1e9;
  std::printf("soak: 16 voices looping for %.1f s: xruns %llu, %.1f s read back from the sink's monitor, "
              "longest run of digital silence in it %.2f ms\n",
              seconds, (unsigned long long)(s.backend->xruns() - xrunsBefore),
              double(l.framesRead() - framesBefore) / kRate, double(l.longestSilence()) * 1000.0 / kRate);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
    std::fprintf(stderr, "PULSE_SERVER is not set: start the sink with scripts/realtime-sink.sh\n");
    return 1;
  }
  const std::string mode = argc > 1 ? argv[1] : "hits";
  if (mode == "click") return benchClicks(argc > 2 ? std::atoi(argv[2]) : 50);
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (mode == "soak") return benchSoak(argc > 2 ? std::atof(argv[2]) : 10.0);
  return benchHits(argc > 2 ? std::atoi(argv[2]) : 50);
}
