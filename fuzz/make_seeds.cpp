// Writes the fuzz target's seed corpus into a folder: short WAVs in each
// encoding the loader reads (8/16/24/32-bit, float, double, mu-law, A-law,
// IMA and MS ADPCM), mono and stereo, plus a few damaged ones.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const struct {
    const char* name;
    int subtype;
  } encodings[] = {{"u8", SF_FORMAT_PCM_U8},     {"s16", SF_FORMAT_PCM_16},       {"s24", SF_FORMAT_PCM_24},
                   {"s32", SF_FORMAT_PCM_32},    {"float", SF_FORMAT_FLOAT},      {"double", SF_FORMAT_DOUBLE},
                   {"ulaw", SF_FORMAT_ULAW},     {"alaw", SF_FORMAT_ALAW},        {"ima_adpcm", SF_FORMAT_IMA_ADPCM},
                   {"ms_adpcm", SF_FORMAT_MS_ADPCM}};
  int written = 0;
  for (const auto& e : encodings) {
    for (int channels = 1; channels <= 2; ++channels) {
      const std::string path = dir + "/" + e.name + (channels == 1 ? "_mono" : "_stereo") + ".wav";
      SF_INFO info{};
      info.channels = channels;
      info.samplerate = 22050;
      info.format = SF_FORMAT_WAV | e.subtype;
      SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
      if (!f) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        return 1;
      }
      // A short chirp: every sample differs, so the coders have work to do.
      std::vector<float> s(64 * static_cast<size_t>(channels));
      for (size_t i = 0; i < s.size(); ++i) s[i] = 0.8f * static_cast<float>(std::sin(0.001 * double(i * i)));
      sf_writef_float(f, s.data(), 64);
      sf_close(f);
      ++written;
    }
  }
  // Damaged ones: a first chunk INFO of length 0xFFFFFFFF, and a float file
  // holding values far beyond full scale.
  const unsigned char info[36] = {0x52, 0x49, 0x46, 0x46, 0x34, 0x01, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45,
                                  0x49, 0x4e, 0x46, 0x4f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                  0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x43, 0xef, 0xff, 0xff, 0xff};
  std::ofstream(dir + "/info_chunk_too_long.wav", std::ios::binary).write(reinterpret_cast<const char*>(info), 36);
  {
    SF_INFO fi{};
    fi.channels = 1;
    fi.samplerate = 22050;
    fi.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open((dir + "/huge_floats.wav").c_str(), SFM_WRITE, &fi);
    if (!f) return 1;
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    const float huge[8] = {1e38f, -1e38f, 3e38f, -3e38f, 1e38f, 1e38f, -3e38f, 0.0f};
    sf_writef_float(f, huge, 8);
    sf_close(f);
  }
  std::printf("%d seed files in %s\n", written + 2, dir.c_str());
  return 0;
}
