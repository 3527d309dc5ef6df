// Fuzz target: any bytes, loaded as a sample file the way the Sample Dock
// loads one, then played through the mixer at a few pitches.  A load must end
// with a sound or a refusal; a sound must hold finite samples within full
// scale, and the mix of it must stay finite and within full scale.  Anything
// else aborts, and libFuzzer keeps the input.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/RuntimeError.h"
#include "platform/sound/Decoder.h"
#include "platform/sound/Mixer.h"

namespace {

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "fuzz_wav_load: %s\n", what);
  std::abort();
}

// The file the loader reads: one per process, in the temporary folder.
const std::string& samplePath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/thrummo-fuzz-" + std::to_string(getpid()) + ".wav";
  }();
  return path;
}

struct RemoveAtExit {
  ~RemoveAtExit() { std::remove(samplePath().c_str()); }
} removeAtExit;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(samplePath().c_str(), "wb");
  if (!f) broken("cannot write the sample file");
  if (size && std::fwrite(data, 1, size, f) != size) broken("cannot write the sample file");
  std::fclose(f);

  std::unique_ptr<sound::SampleData> sample;
  try {
    sample = sound::decodeWavFile(samplePath());
  } catch (const vb::RuntimeError& e) {
    if (e.source().find("Cannot load \"") != 0) broken("a refusal that does not name the file");
    return 0;
  }
  if (!sample) broken("no sound and no refusal");
  if (sample->channels < 1 || sample->channels > 2) broken("a sound that is neither mono nor stereo");
  if (sample->frames <= 0 || sample->rate <= 0) broken("a sound without frames or rate");
  if (sample->samples.size() != static_cast<size_t>(sample->frames) * static_cast<size_t>(sample->channels))
    broken("a sound whose length disagrees with its frames");
  for (float s : sample->samples)
    if (!(s >= -1.0f && s <= 1.0f)) broken("a sample that is not finite or beyond full scale");

  // Small sounds only: the mix of a long one says nothing more.
  if (sample->frames > 1 << 16) return 0;
  sound::Mixer mixer(2, 64);
  mixer.setOutputRate(48000);
  const int voice = mixer.attach(std::move(sample));
  mixer.play(voice, true);
  std::vector<float> out(2 * 256);
  for (double hz : {100.0, 22050.0, 48000.0, 100000.0}) {
    mixer.setFrequency(voice, hz);
    mixer.render(out.data(), 256);
    for (float s : out)
      if (!(s >= -1.0f && s <= 1.0f)) broken("a mix that is not finite or beyond full scale");
  }
  return 0;
}
