// Sample buffers on the null backend: what Play, Stop, SetCurrentPosition,
// GetStatus, volume, pan and frequency do to the rendered sound.
#include <gtest/gtest.h>

#include "SoundFixtures.h"

using namespace soundtest;
using sound::DSBPLAY_LOOPING;

namespace {

// Both counts hold for the default Rig rate of 48000 Hz; a test that builds its Rig at another
// rate needs counts of its own.
constexpr size_t kFadeFrames = 96;   // 2 ms at 48000 Hz
constexpr size_t kRampFrames = 240;  // 5 ms

// ---------------------------------------------------------------------------
// Volume and pan

struct Gains {
  // Hundredths of a decibel, so a value v scales by 10^(v/2000): -2000 gives 0.1. Positive pan
  // lowers the left side and negative pan the right, and volume adds to both: volume -1000 with
  // pan 1000 gives -2000 on the left (0.1) and -1000 on the right (0.316228).
  int32_t volume, pan;
  double left, right;  // amplitude on each side
};

class VolumeAndPan : public testing::TestWithParam<Gains> {};

TEST_P(VolumeAndPan, ScaleEachSide) {
  const Gains& g = GetParam();
  Rig rig;
  auto buffer = rig.load(constant(4800, 1, 0.5f));
  buffer->SetVolume(g.volume);
  buffer->SetPan(g.pan);
  EXPECT_EQ(buffer->GetVolume(), g.volume);
  EXPECT_EQ(buffer->GetPan(), g.pan);
  buffer->Play(0);
  const std::vector<float> out = rig.render(1000);
  // Set while silent, so in force from the first frame.
  for (size_t i : {size_t{0}, size_t{999}}) {
    // The slack has a fixed part and a part that grows with the gain. At a gain of 1e-5 the
    // expected sample is 5e-6 and the slack about 1e-6, so plain silence would still fail.
    EXPECT_NEAR(L(out, i), 0.5 * g.left, 1e-6 + 1e-5 * g.left) << i;
    EXPECT_NEAR(R(out, i), 0.5 * g.right, 1e-6 + 1e-5 * g.right) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Buffer, VolumeAndPan,
                         testing::Values(Gains{0, 0, 1.0, 1.0}, Gains{-600, 0, 0.501187, 0.501187},
                                         Gains{-2000, 0, 0.1, 0.1}, Gains{0, 2000, 0.1, 1.0},
                                         Gains{0, -2000, 1.0, 0.1}, Gains{-1000, 1000, 0.1, 0.316228},
                                         Gains{0, 9999, 1.00023e-5, 1.0}, Gains{0, -10000, 1.0, 1e-5},
                                         Gains{-10000, 0, 1e-5, 1e-5}));

TEST(Buffer, AGainChangeWhileSoundingGlidesWithoutAClick) {
  Rig rig;
  auto buffer = rig.load(constant(48000, 1, 0.8f));
  buffer->Play(0);
  // The buffer has to be sounding before the volume changes; a gain set while silent applies from
  // the first frame and would not glide.
  rig.render(256);
  buffer->SetVolume(-2000);
  const std::vector<float> out = rig.render(1024);
  float biggestStep = 0;
  for (size_t i = 1; i < 1024; ++i) biggestStep = std::max(biggestStep, std::fabs(L(out, i) - L(out, i - 1)));
  // An even glide from 0.8 to 0.08 over 240 frames moves 0.003 per frame, so 0.01 leaves room for
  // a curved ramp but not for a jump.
  EXPECT_LT(biggestStep, 0.01f);  // 0.72 spread over the ramp
  EXPECT_GT(L(out, 0), 0.79f);
  EXPECT_NEAR(L(out, kRampFrames + 10), 0.08f, 1e-6f);
}

TEST(Buffer, OutOfRangeValuesAreRefusedAndKeepTheValueInForce) {
  // Member pointers let one loop drive all three setters. The low and high values sit just outside
  // the accepted range, such as 99 and 100001 around 100 to 100000 for frequency.
  const struct {
    const char* what;
    void (sound::DirectSoundBuffer::*set)(int32_t);
    int32_t (sound::DirectSoundBuffer::*get)() const;
    int32_t good, low, high;
  } cases[] = {
      {"volume", &sound::DirectSoundBuffer::SetVolume, &sound::DirectSoundBuffer::GetVolume, -300, -10001, 1},
      {"pan", &sound::DirectSoundBuffer::SetPan, &sound::DirectSoundBuffer::GetPan, 500, -10001, 10001},
      {"frequency", &sound::DirectSoundBuffer::SetFrequency, &sound::DirectSoundBuffer::GetFrequency, 30000, 99,
       100001},
  };
  Rig rig;
  auto buffer = rig.load(constant(4800, 1, 0.5f));
  for (const auto& c : cases) {
    ((*buffer).*c.set)(c.good);
    for (int32_t bad : {c.low, c.high}) {
      try {
        ((*buffer).*c.set)(bad);
        // Does not end the test, so the getter check below and the remaining cases still run.
        ADD_FAILURE() << c.what << " accepted " << bad;
      } catch (const vb::RuntimeError& e) {
        EXPECT_EQ(e.number(), 5);
        EXPECT_NE(e.source().find(c.what), std::string::npos) << e.source();
      }
      EXPECT_EQ(((*buffer).*c.get)(), c.good) << c.what;
    }
  }
  // The getters alone would not show whether a refused value had reached the mixer, so the sound
  // is measured too. Left gets -800 in all, about 0.199, and right gets -300, about 0.354. The
  // changed frequency has no effect on a constant signal.
  buffer->Play(0);
  const std::vector<float> out = rig.render(100);
  EXPECT_NEAR(L(out, 50), 0.5 * std::pow(10, (-300 - 500) / 2000.0), 1e-6);  // the good values play
  EXPECT_NEAR(R(out, 50), 0.5 * std::pow(10, -300 / 2000.0), 1e-6);
}

TEST(Buffer, SetCurrentPositionOutsideTheSoundIsRefused) {
  Rig rig;
  auto buffer = rig.load(ramp(1000));
  // Positions are byte offsets. A mono float frame takes 4 bytes, so 1000 frames end at byte 4000,
  // which is already one past the last valid offset.
  for (int32_t bad : {-4, 4000, 4003}) EXPECT_THROW(buffer->SetCurrentPosition(bad), vb::RuntimeError) << bad;
  buffer->SetCurrentPosition(3999);  // byte 3999 lies in frame 999
  buffer->Play(0);
  EXPECT_FLOAT_EQ(L(rig.render(1), 0), 1.0f);
}

// ---------------------------------------------------------------------------
// Frequency

struct Pitch {
  // The playback rate in frames per second; the pitch scales with it, so 44100 gives 1000 * 44100
  // / 48000 = 918.75 Hz.
  int32_t frequency;
  double hz;  // pitch heard from a 1000 Hz tone recorded at 48000 Hz
};

class FrequencyShiftsPitch : public testing::TestWithParam<Pitch> {};

TEST_P(FrequencyShiftsPitch, ByTheRatioToTheFilesRate) {
  const Pitch& p = GetParam();
  Rig rig;
  auto buffer = rig.load(sine(48000, 1, 48000, 1000.0));  // one second: loops seamlessly
  buffer->SetFrequency(p.frequency);
  EXPECT_EQ(buffer->GetFrequency(), p.frequency);
  buffer->Play(DSBPLAY_LOOPING);
  // A crossing missed at the edge of the window shifts the result by 1 / seconds. The slow tone of
  // about 2 Hz gets a longer window, which cuts that error from a half to a sixth of a hertz.
  const size_t seconds = p.hz < 10 ? 6 : 2;
  const std::vector<float> out = rig.render(48000 * seconds);
  const double heard = static_cast<double>(risingCrossings(out, 0, 0, out.size() / 2)) / seconds;
  EXPECT_NEAR(heard, p.hz, 1.0) << p.frequency;
}

INSTANTIATE_TEST_SUITE_P(Buffer, FrequencyShiftsPitch,
                         testing::Values(Pitch{48000, 1000}, Pitch{24000, 500}, Pitch{96000, 2000},
                                         Pitch{44100, 918.75}, Pitch{100000, 2083.33}, Pitch{100, 2.0833}));

TEST(Buffer, ResamplingStaysCloseToTheTone) {
  // 4-point interpolation of a 1 kHz tone played a fifth up.
  Rig rig;
  auto buffer = rig.load(sine(48000, 1, 48000, 1000.0));
  buffer->SetFrequency(72000);
  buffer->Play(DSBPLAY_LOOPING);
  // The source advances 1.5 frames per output frame, so odd output frames fall midway between two
  // source frames. The 4800 frames use 7200 source frames, well short of the loop point.
  const std::vector<float> out = rig.render(4800);
  float worst = 0;
  for (size_t i = 0; i < 4800; ++i)
    worst = std::max(worst, std::fabs(L(out, i) - 0.5f * static_cast<float>(std::sin(2 * M_PI * 1500.0 * i / 48000))));
  EXPECT_LT(worst, 2e-4f);
}

// ---------------------------------------------------------------------------
// Play, Stop, position, status

TEST(Buffer, OncePlaysToTheEndAndLoopingGoesOn) {
  const struct {
    int32_t flags;
    bool soundAfterEnd;
    int32_t statusAfter;
  } cases[] = {{0, false, 0}, {DSBPLAY_LOOPING, true, 5}};
  // A new Rig for each case keeps the earlier voice out of the later mix.
  for (const auto& c : cases) {
    Rig rig;
    const std::vector<float> r = ramp(1000);
    auto buffer = rig.load(r);
    buffer->Play(c.flags);
    const std::vector<float> out = rig.render(2500);
    for (size_t i : {size_t{0}, size_t{500}, size_t{999}}) EXPECT_FLOAT_EQ(L(out, i), r[i]);
    if (c.soundAfterEnd) {
      for (size_t i : {size_t{1000}, size_t{1500}, size_t{2499}}) EXPECT_FLOAT_EQ(L(out, i), r[i % 1000]) << i;
    } else {
      // Compared with exact zero: a sound that runs out leaves no tail behind its last frame.
      EXPECT_EQ(peak(out, 1000, 2500), 0.0f);
    }
    EXPECT_EQ(buffer->GetStatus(), c.statusAfter) << c.flags;
  }
}

TEST(Buffer, StatusFollowsPlayStopAndTheEndOfAOncePlay) {
  Rig rig;
  auto buffer = rig.load(ramp(1000));
  EXPECT_EQ(buffer->GetStatus(), 0);
  buffer->Play(0);
  EXPECT_EQ(buffer->GetStatus(), 1);  // before the audio thread has seen it
  rig.render(500);
  EXPECT_EQ(buffer->GetStatus(), 1);
  // Together with the 500 frames before, this passes the end at frame 1000.
  rig.render(600);
  EXPECT_EQ(buffer->GetStatus(), 0);  // ended
  buffer->SetVolume(-100);            // a later operation does not bring it back
  EXPECT_EQ(buffer->GetStatus(), 0);
  buffer->Play(DSBPLAY_LOOPING);
  EXPECT_EQ(buffer->GetStatus(), 5);
  rig.render(3000);
  EXPECT_EQ(buffer->GetStatus(), 5);
  buffer->Stop();
  EXPECT_EQ(buffer->GetStatus(), 0);
}

TEST(Buffer, AOncePlayThatEndedStartsAgainFromTheBeginning) {
  Rig rig;
  const std::vector<float> r = ramp(1000);
  auto buffer = rig.load(r);
  buffer->Play(0);
  rig.render(1200);
  buffer->Play(0);
  // The ramp starts at 0.001 rather than zero, so a buffer that stayed silent would fail here.
  EXPECT_FLOAT_EQ(L(rig.render(1), 0), r[0]);
}

TEST(Buffer, StopKeepsThePositionAndPlayResumesThere) {
  Rig rig;
  const std::vector<float> r = ramp(4800);
  auto buffer = rig.load(r);
  buffer->Play(0);
  rig.render(1000);
  // The fade does not move the position: up to 96 more frames are heard, yet the later Play
  // resumes at frame 1000, not 1096.
  buffer->Stop();
  std::vector<float> out = rig.render(500);
  EXPECT_LT(peak(out, kFadeFrames, 500), 1e-9f);  // faded out within 2 ms
  EXPECT_GT(L(out, 0), 0.9f * r[1000]);           // without a jump to silence
  EXPECT_EQ(buffer->GetStatus(), 0);
  buffer->Play(0);
  out = rig.render(10);
  for (size_t i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(L(out, i), r[1000 + i]) << i;
}

TEST(Buffer, PlayOnASoundingBufferOnlySwitchesLooping) {
  Rig rig;
  const std::vector<float> r = ramp(1000);
  auto buffer = rig.load(r);
  buffer->Play(0);
  rig.render(500);
  buffer->Play(DSBPLAY_LOOPING);  // no restart: goes on from frame 500 and loops
  // Starts at frame 500 and wraps, so output frame 600 is source frame 1100 - 1000 = 100. After
  // 1000 frames the position is back at 500, where the next render begins.
  std::vector<float> out = rig.render(1000);
  EXPECT_FLOAT_EQ(L(out, 0), r[500]);
  EXPECT_FLOAT_EQ(L(out, 600), r[100]);
  EXPECT_EQ(buffer->GetStatus(), 5);
  buffer->Play(0);  // finishes this pass and stops
  out = rig.render(1000);
  EXPECT_FLOAT_EQ(L(out, 0), r[500]);
  EXPECT_FLOAT_EQ(L(out, 499), r[999]);
  EXPECT_EQ(peak(out, 500, 1000), 0.0f);
  EXPECT_EQ(buffer->GetStatus(), 0);
}

TEST(Buffer, RewindAndPlayRestartsASoundingBufferFromItsStart) {
  Rig rig;
  const std::vector<float> r = ramp(4800);
  auto buffer = rig.load(r);
  buffer->Play(0);
  rig.render(2000);
  // Nothing is rendered between these three calls, so the old sound is still at full level when
  // the new one starts and the two overlap.
  buffer->Stop();
  buffer->SetCurrentPosition(0);
  buffer->Play(0);
  const std::vector<float> out = rig.render(1000);
  // The old sound fades out over 2 ms under the new one, which starts exactly.
  for (size_t i = 0; i < kFadeFrames; ++i) {
    // Both ramps are positive, so the mix cannot drop below the new sound. The upper bound adds
    // the old sound under a linear fade: at i = 48 it allows half of r[2048].
    EXPECT_GE(L(out, i), r[i]);
    EXPECT_LE(L(out, i), r[i] + r[2000 + i] * (1.0f - static_cast<float>(i) / kFadeFrames) + 1e-6f);
  }
  for (size_t i = kFadeFrames; i < 1000; ++i) ASSERT_FLOAT_EQ(L(out, i), r[i]) << i;
}

TEST(Buffer, AStoppedSoundStartsOnItsFirstSampleWithoutAFadeIn) {
  Rig rig;
  auto buffer = rig.load(constant(4800, 1, 0.7f));
  // Lets the backend run in silence first, so that Play does not coincide with the very first
  // rendered frame.
  rig.render(100);
  buffer->Play(0);
  const std::vector<float> out = rig.render(10);
  EXPECT_FLOAT_EQ(L(out, 0), 0.7f);
  EXPECT_FLOAT_EQ(R(out, 0), 0.7f);
}

TEST(Buffer, TheMixIsClippedToFullScale) {
  Rig rig;
  auto a = rig.load(constant(4800, 1, 0.8f), 1, 48000, "a.wav");
  auto b = rig.load(constant(4800, 1, -0.9f), 1, 48000, "b.wav");
  auto c = rig.load(constant(4800, 1, 0.9f), 1, 48000, "c.wav");
  a->Play(0);
  c->Play(0);
  // The unclipped sum would be 0.8 + 0.9 = 1.7; the negative half below reaches -1.8.
  EXPECT_EQ(L(rig.render(10), 5), 1.0f);
  a->Stop();
  c->Stop();
  b->Play(0);
  // Outlasts the 96-frame fade of the two stopped buffers, whose positive samples would otherwise
  // pull the negative sum up.
  rig.render(200);
  auto d = rig.load(constant(4800, 1, -0.9f), 1, 48000, "d.wav");
  d->Play(0);
  EXPECT_EQ(L(rig.render(10), 5), -1.0f);
}

TEST(Buffer, ReleasedBuffersGiveTheirVoicesBack) {
  // Far more buffers than voices, made and released while the sound runs.
  Rig rig;
  const std::string path = rig.dir.file("v.wav");
  writeWav(path, constant(480, 1, 0.25f), 1, 48000);
  // Each buffer is dropped at the end of its pass after 64 of its 480 frames, so it is released
  // while still sounding.
  for (int i = 0; i < 1000; ++i) {
    auto buffer = rig.ds->CreateSoundBufferFromFile(path, {}, {});
    buffer->Play(0);
    rig.render(64);
  }
  // Longer than the whole 480-frame sound, so whatever the last releases left behind has time to
  // finish before silence is checked.
  rig.render(1000);
  EXPECT_EQ(peak(rig.render(256), 0, 256), 0.0f);
}

TEST(Buffer, BuffersOfAReplacedDirectSoundKeepSounding) {
  Rig rig;
  auto buffer = rig.load(constant(48000, 1, 0.5f));
  buffer->Play(DSBPLAY_LOOPING);
  // Drops the rig's reference to the object that created the buffer; the looping sound must not
  // depend on it.
  rig.ds = rig.dx.DirectSoundCreate("");
  EXPECT_FLOAT_EQ(L(rig.render(10), 5), 0.5f);
}

TEST(DirectX7, ANonDefaultPlaybackDeviceOrNoDeviceIsRefused) {
  auto backend = std::make_shared<sound::NullBackend>();
  sound::DirectX7 dx(backend);
  // Checked while the output still works, so the refusal can only come from the device name.
  EXPECT_THROW(dx.DirectSoundCreate("{00000000-0000-0000-0000-000000000000}"), vb::RuntimeError);
  backend->failOutput(true);
  try {
    dx.DirectSoundCreate("");
    FAIL();
  } catch (const vb::RuntimeError& e) {
    EXPECT_NE(e.source().find("Cannot open the sound output"), std::string::npos);
  }
}

}  // namespace
