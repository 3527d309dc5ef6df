// Small helpers for the sound tests: WAV fixtures written with libsndfile into
// a private folder, a null-backend rig, and measurements on rendered frames.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/Backend.h"
#include "platform/sound/DirectSound.h"

namespace soundtest {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "thrummo-sound-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

 private:
  std::string path_;
};

// Writes interleaved samples; returns false if libsndfile refuses the format.
inline bool writeWav(const std::string& path, const std::vector<float>& samples, int channels, int rate,
                     int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
  sf_close(f);
  return true;
}

// channels interleaved; channel c is a sine of hz * (c + 1).
inline std::vector<float> sine(size_t frames, int channels, int rate, double hz, float amplitude = 0.5f) {
  std::vector<float> s(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[i * channels + c] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * (c + 1) * i / rate));
  return s;
}

inline std::vector<float> constant(size_t frames, int channels, float value) {
  return std::vector<float>(frames * channels, value);
}

// Mono ramp: frame i holds (i + 1) / frames, so a value tells its frame.
inline std::vector<float> ramp(size_t frames) {
  std::vector<float> s(frames);
  for (size_t i = 0; i < frames; ++i) s[i] = static_cast<float>(i + 1) / static_cast<float>(frames);
  return s;
}

inline float L(const std::vector<float>& out, size_t frame) { return out[2 * frame]; }
inline float R(const std::vector<float>& out, size_t frame) { return out[2 * frame + 1]; }

// Upward zero crossings of a channel in frames [from, to).
inline int risingCrossings(const std::vector<float>& out, int channel, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from + 1; i < to; ++i)
    if (out[2 * (i - 1) + channel] < 0.0f && out[2 * i + channel] >= 0.0f) ++n;
  return n;
}

// First frame at or after from where either channel is not silent, or npos.
inline size_t firstSound(const std::vector<float>& out, size_t from = 0, float threshold = 1e-6f) {
  for (size_t i = from; 2 * i < out.size(); ++i)
    if (std::fabs(out[2 * i]) > threshold || std::fabs(out[2 * i + 1]) > threshold) return i;
  return std::string::npos;
}

inline float peak(const std::vector<float>& out, size_t from, size_t to) {
  float p = 0;
  for (size_t i = 2 * from; i < 2 * to && i < out.size(); ++i) p = std::max(p, std::fabs(out[i]));
  return p;
}

// A program's sound objects on the null backend at 48000 Hz.
struct Rig {
  explicit Rig(int32_t rate = 48000)
      : backend(std::make_shared<sound::NullBackend>(rate)), dx(backend), ds(dx.DirectSoundCreate("")) {}

  std::shared_ptr<sound::DirectSoundBuffer> load(const std::vector<float>& samples, int channels = 1,
                                                 int rate = 48000, const std::string& name = "s.wav") {
    const std::string path = dir.file(name);
    writeWav(path, samples, channels, rate);
    return ds->CreateSoundBufferFromFile(path, sound::DSBUFFERDESC{}, sound::WAVEFORMATEX{});
  }
  std::vector<float> render(size_t frames) { return backend->render(frames); }

  TempDir dir;
  std::shared_ptr<sound::NullBackend> backend;
  sound::DirectX7 dx;
  std::shared_ptr<sound::DirectSound> ds;
};

}  // namespace soundtest
