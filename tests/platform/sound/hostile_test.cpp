// Hostile sample files: whatever a file holds, loading it ends within a few
// seconds with either a sound that plays within full scale beside the others,
// or a refusal that names the file and the reason.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>

#include "SoundFixtures.h"
#include "platform/sound/Mixer.h"
#include "support/HangGuard.h"

using namespace soundtest;

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void putId(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}

Bytes fromHex(const char* hex) {
  Bytes b;
  for (const char* p = hex; p[0] && p[1]; p += 2) {
    if (*p == ' ') {
      --p;
      continue;
    }
    b.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  }
  return b;
}

// A WAV file of the given format with body as its sound; dataLength is what
// its data chunk claims (the body's size unless given).
Bytes wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& body,
          int64_t dataLength = -1) {
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  Bytes b;
  putId(b, "RIFF");
  put32(b, static_cast<uint32_t>(36 + body.size()));
  putId(b, "WAVE");
  putId(b, "fmt ");
  put32(b, 16);
  put16(b, tag);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * align);
  put16(b, align);
  put16(b, bits);
  putId(b, "data");
  put32(b, static_cast<uint32_t>(dataLength < 0 ? static_cast<int64_t>(body.size()) : dataLength));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A mono 32-bit float WAV holding the values in turn for frames frames.
Bytes floats(std::vector<float> values, size_t frames = 4800) {
  Bytes body;
  for (size_t i = 0; i < frames; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &values[i % values.size()], 4);
    put32(body, bits);
  }
  return wav(3, 1, 48000, 32, body);
}

Bytes pcm16(size_t frames, int16_t value) {
  Bytes body;
  for (size_t i = 0; i < frames; ++i) put16(body, static_cast<uint16_t>(value));
  return wav(1, 1, 48000, 16, body);
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Hostile {
  const char* name;
  Bytes bytes;
  // Refused: what follows `Cannot load "<path>": ` (its start); nullptr: it plays.
  const char* refusal;
};

class HostileFile : public testing::TestWithParam<Hostile> {};

TEST_P(HostileFile, LoadsOrIsRefusedInBoundedTime) {
  const Hostile& h = GetParam();
  Rig rig;
  const std::string path = rig.dir.file("hostile.wav");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(h.bytes.data()),
                                              static_cast<std::streamsize>(h.bytes.size()));
  // A quiet, steady sample on the right that must stay heard.
  auto other = rig.load(constant(48000, 1, 0.25f), 1, 48000, "other.wav");
  other->SetPan(sound::DSBPAN_RIGHT);

  std::shared_ptr<sound::DirectSoundBuffer> buffer;
  std::string refused;
  {
    testing_support::HangGuard guard(std::string("loading the file \"") + h.name + "\"", std::chrono::seconds(10));
    try {
      buffer = rig.ds->CreateSoundBufferFromFile(path, {}, {});
    } catch (const vb::RuntimeError& e) {
      EXPECT_EQ(e.number(), 5);
      refused = e.source();
    }
  }
  if (h.refusal) {
    ASSERT_FALSE(buffer) << "loaded";
    const std::string expected = "Cannot load \"" + path + "\": " + h.refusal;
    EXPECT_EQ(refused.substr(0, expected.size()), expected);
    return;
  }
  ASSERT_TRUE(buffer) << refused;
  buffer->SetPan(sound::DSBPAN_LEFT);
  buffer->SetFrequency(44100);  // through the resampler
  buffer->Play(sound::DSBPLAY_LOOPING);
  other->Play(sound::DSBPLAY_LOOPING);
  const std::vector<float> out = rig.render(4800);
  for (size_t i = 0; i < out.size(); ++i) {
    ASSERT_TRUE(std::isfinite(out[i])) << "sample " << i;
    ASSERT_LE(std::fabs(out[i]), 1.0f) << "sample " << i;
  }
  for (size_t i = 0; i < 4800; ++i) ASSERT_NEAR(R(out, i), 0.25f, 0.01f) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Wav, HostileFile,
    testing::Values(
        // A first chunk INFO of length 0xFFFFFFFF: libsndfile 1.2 loops for ever in its open.
        Hostile{"info_chunk_longer_than_the_file",
                fromHex("52494646 34010000 57415645 494e464f ffffffff ffffffff ffffffff ffffff43 efffffff"),
                "the file is damaged (its \"INFO\" chunk claims more bytes than the file holds)"},
        Hostile{"list_entry_longer_than_the_file",
                [] {
                  Bytes b = pcm16(100, 1000);
                  putId(b, "LIST");
                  put32(b, 12);
                  putId(b, "INFO");
                  putId(b, "INAM");
                  put32(b, 0x7FFFFFFF);
                  return b;
                }(),
                "the file is damaged (its \"INAM\" chunk claims more bytes than the file holds)"},
        Hostile{"huge_floats_1e38", floats({1e38f, -1e38f, 1e38f, 1e38f, -1e38f}), nullptr},
        Hostile{"huge_floats_3e38", floats({3e38f, -3e38f, -3e38f, 3e38f}), nullptr},
        Hostile{"largest_floats", floats({std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}),
                nullptr},
        Hostile{"nan_and_infinity", floats({kNaN, 0.5f, kInf, -kInf, 0.5f, kNaN}), nullptr},
        Hostile{"data_claims_2_gb", [] {
                  Bytes b = pcm16(100, 1000);
                  b[40] = 0; b[41] = 0; b[42] = 0; b[43] = 0x80;
                  return b;
                }(), nullptr},
        Hostile{"no_frames", pcm16(0, 0), "the file holds no sound"},
        Hostile{"truncated_header", [] {
                  Bytes b = pcm16(100, 1000);
                  b.resize(20);
                  return b;
                }(),
                "the file is damaged (its \"fmt \" chunk claims more bytes than the file holds)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A data chunk that claims more than the file holds is a recording that was
// streamed or cut short: the sound that is there plays.
TEST(HostileFile, ACutShortDataChunkPlaysWhatIsThere) {
  Rig rig;
  const std::string path = rig.dir.file("cut.wav");
  const Bytes b = wav(1, 1, 48000, 16, [] {
    Bytes body;
    for (int i = 0; i < 480; ++i) put16(body, 16384);
    return body;
  }(), 0xFFFFFFFFu);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                              static_cast<std::streamsize>(b.size()));
  testing_support::HangGuard guard("loading a cut-short file", std::chrono::seconds(10));
  auto buffer = rig.ds->CreateSoundBufferFromFile(path, {}, {});
  EXPECT_EQ(buffer->frames(), 480);
  buffer->Play(0);
  const std::vector<float> out = rig.render(480);
  EXPECT_NEAR(L(out, 100), 0.5f, 1e-3f);
}

// Whatever a voice holds, the mix stays finite and within full scale, and the
// other voices are still heard; also through the resampler at any pitch.
TEST(HostileVoice, MixStaysFiniteAndInRange) {
  const struct {
    const char* name;
    std::vector<float> values;
    double hz;
  } cases[] = {
      {"nan", {kNaN}, 48000},
      {"infinities", {kInf, -kInf, kInf}, 44100},
      {"huge", {3e38f, -3e38f, 1e38f}, 31000},
      {"mixed", {kNaN, 0.5f, kInf, -3e38f, -kInf}, 96000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sound::Mixer mixer(4, 64);
    mixer.setOutputRate(48000);
    auto bad = std::make_unique<sound::SampleData>();
    bad->channels = 1;
    bad->rate = 48000;
    bad->frames = 960;
    for (int i = 0; i < 960; ++i) bad->samples.push_back(c.values[size_t(i) % c.values.size()]);
    auto good = std::make_unique<sound::SampleData>();
    good->channels = 1;
    good->rate = 48000;
    good->frames = 960;
    good->samples.assign(960, 0.25f);
    const int b = mixer.attach(std::move(bad)), g = mixer.attach(std::move(good));
    mixer.setGains(b, 1.0f, 0.0f);
    mixer.setGains(g, 0.0f, 1.0f);
    mixer.setFrequency(b, c.hz);
    mixer.play(b, true);
    mixer.play(g, true);
    std::vector<float> out(2 * 960);
    for (int k = 0; k < 4; ++k) mixer.render(out.data() + 2 * 240 * k, 240);
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(std::isfinite(out[i])) << "sample " << i;
      ASSERT_LE(std::fabs(out[i]), 1.0f) << "sample " << i;
    }
    for (size_t i = 0; i < 960; ++i) ASSERT_NEAR(R(out, i), 0.25f, 1e-6f) << "frame " << i;
  }
}

}  // namespace
