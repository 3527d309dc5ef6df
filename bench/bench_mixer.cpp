// Mixer cost: sixteen looping stereo voices, each at its own frequency, on the
// null backend at 44100 Hz.  Prints the cost of an output frame, the share of
// one core it takes in real time, and the peak memory of the bank.
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/Backend.h"
#include "platform/sound/DirectSound.h"

namespace {

// Writes sixteen stereo tone files to a temporary folder, loads them as a bank of looping buffers
// and times how long the null backend takes to mix them. No device paces the rendering, so the
// elapsed steady-clock time is the cost of the work itself. The bank must be loaded, tuned and
// playing before the warm-up render, which comes before the timed loop.
constexpr int kRate = 44100;
constexpr int kVoices = 16;
constexpr int kSeconds = 10;

// Linux reports this high-water mark in kilobytes; it never falls, so a difference of two readings
// shows only growth of the peak.
long peakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The time runs on from the file's start, not the block's, so the one-second blocks join without a
// jump in phase.
void writeTone(const std::string& path, double hz) {
  SF_INFO info{};
  info.channels = 2;
  info.samplerate = kRate;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  std::vector<float> block(2 * kRate);
  for (int s = 0; s < kSeconds; ++s) {
    for (int i = 0; i < kRate; ++i) {
      const double t = static_cast<double>(s * kRate + i) / kRate;
      block[2 * i] = static_cast<float>(0.05 * std::sin(2 * M_PI * hz * t));
      block[2 * i + 1] = static_cast<float>(0.05 * std::sin(2 * M_PI * hz * 1.5 * t));
    }
    sf_writef_float(f, block.data(), kRate);
  }
  sf_close(f);
}

}  // namespace

int main(int argc, char** argv) {
  const double renderSeconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  // A writable array, because mkdtemp replaces the X's in place.
  char tmpl[] = "/tmp/thrummo-bench-XXXXXX";
  const std::string dir = mkdtemp(tmpl);

  const long rssBefore = peakRssKb();
  auto backend = std::make_shared<sound::NullBackend>(kRate);
  sound::DirectX7 dx(backend);
  auto ds = dx.DirectSoundCreate("");
  std::vector<std::shared_ptr<sound::DirectSoundBuffer>> bank;
  // All files are written before the load clock starts, so loadMs leaves out their synthesis.
  for (int v = 0; v < kVoices; ++v) writeTone(dir + "/voice" + std::to_string(v) + ".wav", 110.0 * (v + 1));
  const auto loadStart = std::chrono::steady_clock::now();
  for (int v = 0; v < kVoices; ++v) {
    const std::string path = dir + "/voice" + std::to_string(v) + ".wav";
    bank.push_back(ds->CreateSoundBufferFromFile(path, {}, {}));
  }
  const double loadMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart).count();
  // Voice 0 runs at 22050 Hz, voice 7 at 44100 Hz and voice 15 at about 97400 Hz.
  for (int v = 0; v < kVoices; ++v) {
    // Sixteen different frequencies from a fifth down to a ninth up.
    bank[v]->SetFrequency(static_cast<int32_t>(kRate * std::pow(2.0, (v - 7) / 7.0)));
    // In hundredths of a decibel: 6 dB down, about half the amplitude.
    bank[v]->SetVolume(-600);
    bank[v]->SetPan(-8000 + 1000 * v);
    bank[v]->Play(sound::DSBPLAY_LOOPING);
  }
  const long rssBank = peakRssKb();

  std::vector<float> out;
  out.reserve(2 * 256);
  const size_t frames = static_cast<size_t>(renderSeconds * kRate);
  backend->render(kRate, out);  // warm up
  const auto t0 = std::chrono::steady_clock::now();
  size_t done = 0;
  while (done < frames) {
    // Keeps the capacity, so later blocks reuse the same memory.
    out.clear();
    backend->render(256, out);
    done += 256;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  // Divides by done, not frames, since the last block may overshoot by up to 255 frames.
  const double nsPerFrame = seconds * 1e9 / static_cast<double>(done);
  // Seconds of sound per second of work: 60 s mixed in 0.3 s gives 200x, a 0.5 % share of one
  // core.
  const double realTime = static_cast<double>(done) / kRate / seconds;
  std::printf("mixer: %d looping stereo voices at %d Hz, %.0f s of sound in blocks of 256\n", kVoices, kRate,
              static_cast<double>(done) / kRate);
  std::printf("  cost per output frame:   %.1f ns (%.2f ns per voice)\n", nsPerFrame, nsPerFrame / kVoices);
  std::printf("  real-time factor:        %.0fx\n", realTime);
  std::printf("  share of one core:       %.3f %%  (target: under 1 %%)\n", 100.0 / realTime);
  std::printf("  bank of %d x %d s stereo: loaded in %.0f ms; peak RSS %.1f MB (%.1f MB for the bank)\n",
              kVoices, kSeconds, loadMs, peakRssKb() / 1024.0, (rssBank - rssBefore) / 1024.0);
  std::filesystem::remove_all(dir);
  return 0;
}
