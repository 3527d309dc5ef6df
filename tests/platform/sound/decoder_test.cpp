// Sample files: every WAV encoding libsndfile reads plays back as written, and
// files that cannot be played are refused with a reason a user can act on.
#include <gtest/gtest.h>

#include <fstream>

#include "SoundFixtures.h"

using namespace soundtest;

namespace {

// One row per encoding: the file is written with this subtype and the rendered output compared
// with the original floats.
struct Encoding {
  const char* name;
  int subtype;
  int channels;
  float tolerance;  // largest difference from what was written
  // Left at 0, the comparison starts with the first frame.
  size_t settle = 0;  // frames an adaptive coder needs to catch up with the signal
};

class DecodeEncoding : public testing::TestWithParam<Encoding> {};

TEST_P(DecodeEncoding, PlaysBackWhatWasWritten) {
  const Encoding& e = GetParam();
  Rig rig;
  const size_t frames = 4800;
  // The file's rate is also the rate it plays at, so output frame i can be compared with written
  // frame i without any resampling between them.
  const std::vector<float> written = sine(frames, e.channels, 48000, 440.0, 0.5f);
  const std::string path = rig.dir.file("enc.wav");
  ASSERT_TRUE(writeWav(path, written, e.channels, 48000, SF_FORMAT_WAV | e.subtype));

  auto buffer = rig.ds->CreateSoundBufferFromFile(path, {}, {});
  EXPECT_EQ(buffer->channels(), e.channels);
  EXPECT_EQ(buffer->fileRate(), 48000);
  EXPECT_EQ(buffer->GetFrequency(), 48000);
  EXPECT_GE(buffer->frames(), static_cast<int64_t>(frames));  // ADPCM pads its last block

  buffer->Play(0);
  const std::vector<float> out = rig.render(frames);
  float worst = 0;
  for (size_t i = e.settle; i < frames; ++i) {
    // For mono both indices come to i, so each side is compared with the same sample; for stereo
    // they are 2i and 2i + 1.
    const float wl = written[i * e.channels], wr = written[i * e.channels + e.channels - 1];
    worst = std::max({worst, std::fabs(L(out, i) - wl), std::fabs(R(out, i) - wr)});
  }
  // One figure for the whole run, so a failure tells how far off the worst sample was but not
  // where.
  EXPECT_LE(worst, e.tolerance);
}

// Tolerances follow the coding: an 8-bit step is 1/128, so 1/100 allows a little over one step,
// and 1/16000 allows about two 16-bit steps. Float must come back exactly. The ADPCM rows skip 64
// frames while the coder adapts.
INSTANTIATE_TEST_SUITE_P(Wav, DecodeEncoding,
                         testing::Values(Encoding{"u8_mono", SF_FORMAT_PCM_U8, 1, 1.0f / 100},
                                         Encoding{"s16_stereo", SF_FORMAT_PCM_16, 2, 1.0f / 16000},
                                         Encoding{"s24_mono", SF_FORMAT_PCM_24, 1, 1e-6f},
                                         Encoding{"s32_stereo", SF_FORMAT_PCM_32, 2, 1e-6f},
                                         Encoding{"float_stereo", SF_FORMAT_FLOAT, 2, 0.0f},
                                         Encoding{"double_mono", SF_FORMAT_DOUBLE, 1, 1e-7f},
                                         Encoding{"ulaw_mono", SF_FORMAT_ULAW, 1, 0.02f},
                                         Encoding{"alaw_stereo", SF_FORMAT_ALAW, 2, 0.02f},
                                         Encoding{"ima_adpcm_stereo", SF_FORMAT_IMA_ADPCM, 2, 0.05f, 64},
                                         Encoding{"ms_adpcm_mono", SF_FORMAT_MS_ADPCM, 1, 0.05f, 64}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Decode, MonoReachesBothSidesAndStereoKeepsItsSides) {
  Rig rig;
  auto mono = rig.load(sine(480, 1, 48000, 1000), 1, 48000, "mono.wav");
  auto stereo = rig.load(sine(480, 2, 48000, 1000), 2, 48000, "stereo.wav");
  mono->Play(0);
  std::vector<float> out = rig.render(480);
  // Compared exactly, since one mono sample feeds both sides at equal gain.
  for (size_t i = 0; i < 480; ++i) ASSERT_EQ(L(out, i), R(out, i)) << i;
  mono->Stop();
  // Lets the end of the stopped sound run out, so that nothing of it is mixed into the stereo
  // check.
  rig.render(480);
  stereo->Play(0);
  out = rig.render(480);
  // Needs a test signal whose two channels differ at this frame; equal sides would mean that they
  // were mixed or that one was copied.
  EXPECT_NE(L(out, 7), R(out, 7));
}

// The buffer plays at the file's rate, held within 100..100000 Hz.
TEST(Decode, FrequencyStartsAtTheFilesRate) {
  // The last two rows lie outside the range: 50 is raised to 100 and 192000 lowered to 100000,
  // while fileRate() still reports the rate as it stands in the file.
  const struct {
    int rate, frequency;
  } cases[] = {{8000, 8000}, {22050, 22050}, {44100, 44100}, {96000, 96000}, {50, 100}, {192000, 100000}};
  Rig rig;
  for (const auto& c : cases) {
    auto buffer = rig.load(constant(100, 1, 0.1f), 1, c.rate);
    EXPECT_EQ(buffer->fileRate(), c.rate);
    EXPECT_EQ(buffer->GetFrequency(), c.frequency) << c.rate;
  }
}

using Writer = void (*)(const std::string& path);

// The temporary stream closes at the end of the statement, so the text is on disk before the file
// is loaded.
void writeText(const std::string& p) { std::ofstream(p) << "kick drum, take 3\n"; }
// The braces matter: with parentheses this would declare a variable named p instead of opening the
// file.
void writeEmpty(const std::string& p) { std::ofstream{p}; }
void writeNoData(const std::string& p) {
  // 12 bytes of RIFF header and a 24-byte format chunk for 16-bit mono at 44100 Hz (0xac44),
  // ending where the data chunk would begin. The RIFF size of 28 is the 36 bytes less the first 8,
  // so the sizes agree and the lack of sound data is the one defect.
  const unsigned char header[36] = {'R', 'I', 'F', 'F', 28, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0,
                                    0,   0,   1,   0,   1,  0, 0x44, 0xac, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0};
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
}
void writeThreeChannels(const std::string& p) { writeWav(p, constant(100, 3, 0.1f), 3, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16); }
// The test stores this under a name ending in .wav, so the refusal has to come from the content
// and not from the extension.
void writeAiff(const std::string& p) { writeWav(p, constant(100, 1, 0.1f), 1, 44100, SF_FORMAT_AIFF | SF_FORMAT_PCM_16); }
// Well formed but with zero frames, unlike writeNoData, which has no data chunk at all.
void writeNoFrames(const std::string& p) { writeWav(p, {}, 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16); }

struct Refusal {
  const char* name;
  Writer write;  // nullptr: the file does not exist
  // 53 is Visual Basic's "File not found"; the other rows expect 5, its invalid call or argument.
  int number;
  const char* reason;  // what follows `Cannot load "<path>": `
};

class DecodeRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(DecodeRefusal, NamesThePathAndTheReason) {
  const Refusal& r = GetParam();
  Rig rig;
  const std::string path = rig.dir.file("kick.wav");
  if (r.write) r.write(path);
  try {
    rig.ds->CreateSoundBufferFromFile(path, {}, {});
    FAIL() << "loaded";
  } catch (const vb::RuntimeError& e) {
    EXPECT_EQ(e.number(), r.number);
    // The whole text is compared, including the part in brackets that comes from libsndfile, so a
    // library release that words it differently makes this fail.
    EXPECT_EQ(e.source(), "Cannot load \"" + path + "\": " + r.reason);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wav, DecodeRefusal,
    testing::Values(
        Refusal{"missing", nullptr, 53, "the file does not exist"},
        Refusal{"text", writeText, 5, "the file is not a WAV file (Format not recognised.)"},
        Refusal{"empty", writeEmpty, 5, "the file is empty"},
        Refusal{"no_data_chunk", writeNoData, 5,
                "the file is damaged or is not a proper WAV file (Error in WAV file. No 'data' chunk marker.)"},
        Refusal{"three_channels", writeThreeChannels, 5,
                "the file has 3 channels; only mono and stereo sounds can be played"},
        Refusal{"aiff", writeAiff, 5, "the file is not a WAV file (it is AIFF (Apple/SGI) file)"},
        Refusal{"no_frames", writeNoFrames, 5, "the file holds no sound"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Decode, AFolderIsRefused) {
  Rig rig;
  const std::string path = rig.dir.file("");
  try {
    rig.ds->CreateSoundBufferFromFile(path, {}, {});
    FAIL() << "loaded";
  } catch (const vb::RuntimeError& e) {
    EXPECT_EQ(e.number(), 5);
    // Just this fragment is looked for, which leaves the rest of the message free to change.
    EXPECT_NE(e.source().find("it is a folder"), std::string::npos) << e.source();
  }
}

}  // namespace
