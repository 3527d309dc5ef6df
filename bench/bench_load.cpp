// How long the Sample Dock's "Done" takes to build a full bank, against
// reading the same files with libsndfile alone; and how soon a hit sounds.
//
// Writes 16 WAV files of 10 s each (44.1 kHz, stereo, 16-bit) into a
// temporary folder, chooses them in the dock's sixteen slots and times
// "Done" (releasing the old bank, creating the sixteen buffers, reading their
// frequencies) against a plain libsndfile read of the same files into memory,
// alternating the two several times in the same run after one read to warm
// the file cache.  Prints the median of each and their ratio.
//
// Then times a hit through the trigger (the first one, which also loads the
// Sample Properties window, and a later one) and finds the first rendered
// frame of the sample on the null backend, counted from the first frame
// rendered after the trigger returned, in frames and in the backend's buffers.
//
//   bench_load [runs]   (default 7)
#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sndfile.h>
#include <sys/resource.h>
#include <vector>

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "platform/forms/Dialogs.h"
#include "platform/sound/Backend.h"
#include "samples/frmLoadSamples.h"
#include "samples/frmSamplePlay.h"
#include "shell/FrmReworked.h"

namespace {

constexpr int kFiles = 16;
constexpr int kRate = 44100;
constexpr int kSeconds = 10;
constexpr sf_count_t kFrames = sf_count_t(kRate) * kSeconds;

double nowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

long minorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

[[noreturn]] void die(const char* what, const QString& path) {
  std::fprintf(stderr, "bench_load: %s %s: %s\n", what, qPrintable(path), sf_strerror(nullptr));
  std::exit(1);
}

// A chord of two cosines per file, starting at its full level so that the
// first frame of the sound is easy to find.
void writeFile(const QString& path, int n) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
  if (!f) die("cannot write", path);
  std::vector<float> block(2 * 4410);
  const double a = 220.0 * (1 + n / 16.0), b = a * 1.5;
  for (sf_count_t at = 0; at < kFrames; at += 4410) {
    for (int i = 0; i < 4410; ++i) {
      const double t = double(at + i) / kRate;
      block[size_t(2 * i)] = float(0.3 * std::cos(2 * M_PI * a * t) + 0.2 * std::cos(2 * M_PI * b * t));
      block[size_t(2 * i + 1)] = float(0.2 * std::cos(2 * M_PI * a * t) + 0.3 * std::cos(2 * M_PI * b * t));
    }
    sf_writef_float(f, block.data(), 4410);
  }
  sf_close(f);
}

// libsndfile alone: every file decoded into memory as float frames, into
// fresh memory or into the buffers of the previous read (no page faults).
double plainRead(const std::vector<QString>& paths, std::vector<std::vector<float>>* reuse = nullptr) {
  const double t0 = nowMs();
  std::vector<std::vector<float>> fresh;
  std::vector<std::vector<float>>& sounds = reuse ? *reuse : fresh;
  sounds.resize(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    const QString& path = paths[i];
    SF_INFO info{};
    SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!f) die("cannot read", path);
    std::vector<float>& s = sounds[i];
    s.resize(size_t(info.frames) * size_t(info.channels));
    sf_count_t got = 0;
    while (got < info.frames) {
      const sf_count_t n = sf_readf_float(f, s.data() + got * info.channels, info.frames - got);
      if (n <= 0) break;
      got += n;
    }
    sf_close(f);
  }
  const double ms = nowMs() - t0;
  return ms;  // the sounds are freed after the clock stopped, as the bank's are
}

// Renders until the mixer has taken every command and the sound has stopped.
void settle(sound::NullBackend& backend) { backend.render(4 * backend.framesPerBuffer()); }

struct Onset {
  double callUs;
  long frames;
};

// One hit of sample 0, timed, and the first frame of its sound.
Onset hitAndListen(Program& p, sound::NullBackend& backend) {
  const double t0 = nowMs();
  p.rt.dispatch([&] { p.form<frmSamplePlay>().cmbSample_Click(int16_t(0)); });
  const double callUs = (nowMs() - t0) * 1000.0;
  std::vector<float> out;
  long first = -1;
  for (int block = 0; block < 64 && first < 0; ++block) {
    const size_t from = out.size() / 2;
    backend.render(backend.framesPerBuffer(), out);
    for (size_t k = from; k < out.size() / 2; ++k)
      if (std::fabs(out[2 * k]) > 0.01f) {
        first = long(k);
        break;
      }
  }
  p.rt.dispatch([&] { p.engine().DSBuffer(0).Stop(); });
  settle(backend);
  return {callUs, first};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

  QTemporaryDir dir;
  if (!dir.isValid()) {
    std::fprintf(stderr, "bench_load: no temporary folder\n");
    return 1;
  }
  std::vector<QString> paths;
  for (int i = 0; i < kFiles; ++i) {
    paths.push_back(dir.filePath(QStringLiteral("sample%1.wav").arg(i + 1, 2, 10, QChar('0'))));
    writeFile(paths.back(), i);
  }
  std::printf("bench_load: %d files of %d s, %d Hz, stereo, 16-bit (%.1f MB in all), %d runs\n", kFiles, kSeconds,
              kRate, kFiles * double(kFrames) * 4 / 1e6, runs);

  auto backend = std::make_shared<sound::NullBackend>(48000);
  forms::ScriptedDialogHost host;
  Program p(backend, &host);
  auto& main = p.form<FrmReworked>();
  auto& dock = p.form<frmLoadSamples>();
  p.rt.dispatch([&] {
    main.Load();
    dock.hscrollNumber().setValue(3);
    for (int i = 0; i < kFiles; ++i) {
      dock.vscrollSample().setValue(i / 4);
      host.answerFile(paths[size_t(i)]);
      dock.cmbSelect(i).click();
    }
  });

  std::vector<std::vector<float>> kept;
  plainRead(paths, &kept);  // warms the file cache and the kept buffers
  std::vector<double> plain, plainKept, done;
  long plainFaults = 0, keptFaults = 0, doneFaults = 0;
  for (int r = 0; r < runs; ++r) {
    long f0 = minorFaults();
    plain.push_back(plainRead(paths));
    plainFaults += minorFaults() - f0;
    f0 = minorFaults();
    plainKept.push_back(plainRead(paths, &kept));
    keptFaults += minorFaults() - f0;
    main.LoadSamples().click();
    f0 = minorFaults();
    const double t0 = nowMs();
    dock.cmbDone().click();
    done.push_back(nowMs() - t0);
    doneFaults += minorFaults() - f0;
    settle(*backend);  // lets the mixer hand back the old bank
    if (p.engine().LastSample != kFiles - 1 || !host.messages().empty()) {
      std::fprintf(stderr, "bench_load: \"Done\" did not build the bank\n");
      return 1;
    }
  }
  auto row = [runs](const char* what, const std::vector<double>& ms, long faults) {
    std::printf("%-44s %7.1f ms (median; min %5.1f), %6ld page faults a run\n", what, median(ms),
                *std::min_element(ms.begin(), ms.end()), faults / runs);
  };
  row("plain libsndfile read, into fresh memory:", plain, plainFaults);
  row("plain libsndfile read, into kept buffers:", plainKept, keptFaults);
  row("\"Done\" building the bank of 16:", done, doneFaults);
  std::printf("ratio \"Done\" / plain read into kept buffers: %.2f x; into fresh memory: %.2f x "
              "(target 1.30 x or less)\n",
              median(done) / median(plainKept), median(done) / median(plain));

  const uint32_t buffer = backend->framesPerBuffer();
  const Onset first = hitAndListen(p, *backend);
  std::vector<double> calls;
  long later = -1;
  for (int i = 0; i < 20; ++i) {
    const Onset o = hitAndListen(p, *backend);
    calls.push_back(o.callUs);
    later = std::max(later, o.frames);
  }
  std::printf("first hit (also loads Sample Properties): call %8.1f us, sound from frame %ld after it "
              "(%.2f buffers of %u frames)\n",
              first.callUs, first.frames, double(first.frames) / buffer, buffer);
  std::printf("later hits (median of 20):                call %8.1f us, sound from frame %ld at the latest "
              "(%.2f buffers of %u frames)\n",
              median(calls), later, double(later) / buffer, buffer);
  std::printf("(on a device a hit sounds at the start of the next buffer the callback renders: "
              "at most one buffer, %.1f ms at 48000 Hz, plus the device's latency)\n",
              1000.0 * buffer / 48000.0);
  return 0;
}
