// Reading sample files into memory with libsndfile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sound {

// A decoded sound: frames of float samples, interleaved when stereo.
struct SampleData {
  std::vector<float> samples;
  int32_t channels = 0;  // 1 or 2
  int64_t frames = 0;
  int32_t rate = 0;      // as stored in the file
};

// Decodes a WAV file: PCM 8/16/24/32-bit, float, mu-law, A-law, ADPCM; mono or
// stereo; any rate.  A failure raises vb::RuntimeError whose source reads
// `Cannot load "<path>": <reason>`: number 53 when the file does not exist,
// 7 when its sound does not fit in memory, 5 otherwise.
std::unique_ptr<SampleData> decodeWavFile(const std::string& path);

}  // namespace sound
