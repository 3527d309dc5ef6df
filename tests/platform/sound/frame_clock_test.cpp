// The mapping from steady-clock time to output frames follows the device's
// real clock through jittery callbacks.
#include <gtest/gtest.h>

#include <random>

#include "platform/sound/DeviceList.h"
#include "platform/sound/FrameClock.h"

namespace {

// A device whose clock runs slightly off nominal and whose callbacks report
// DAC times with jitter; the true DAC time of frame f is start + f * frameNs.
struct Device {
  double frameNs;
  int64_t start = 5'000'000'000;
  double jitterNs;
  std::mt19937 rng{42};
  int64_t trueTime(int64_t frame) const { return start + static_cast<int64_t>(frame * frameNs); }
  int64_t reported(int64_t frame) {
    std::uniform_real_distribution<double> d(-jitterNs, jitterNs);
    return trueTime(frame) + static_cast<int64_t>(d(rng));
  }
};

void run(sound::FrameClock& clock, Device& dev, int64_t& frame, int64_t blocks) {
  for (int64_t i = 0; i < blocks; ++i, frame += 256) clock.tick(dev.reported(frame), frame);
}

double worstError(const sound::FrameClock& clock, const Device& dev, int64_t frame) {
  double worst = 0;
  // From the last block back to as far ahead as a stamp looks (about 80 ms).
  for (int64_t f = frame - 2000; f < frame + 4000; f += 37)
    worst = std::max(worst, std::fabs(clock.frameAt(dev.trueTime(f)) - static_cast<double>(f)));
  return worst;
}

TEST(FrameClock, LocksOntoAJitteryDriftingDeviceWithinAFrame) {
  const struct {
    double ppm, jitterUs;
  } cases[] = {{0, 100}, {100, 100}, {-300, 500}, {50, 1000}};
  for (const auto& c : cases) {
    Device dev{1e9 / 48000 * (1 + c.ppm * 1e-6), 5'000'000'000, c.jitterUs * 1000};
    sound::FrameClock clock;
    clock.reset(48000, 256, dev.start + 3'000'000);
    int64_t frame = 0;
    run(clock, dev, frame, 48000 * 20 / 256);  // 20 s
    EXPECT_LT(worstError(clock, dev, frame), 1.0) << c.ppm << " ppm, " << c.jitterUs << " us";
  }
}

// The rate it measures is the device's own: after the first minute within
// 1 Hz of it, and staying there, however the callbacks' times jitter (a
// sound server hands out blocks in bursts).
TEST(FrameClock, TheRateConvergesOnTheDevicesOwnWithinAHertz) {
  const struct {
    double ppm, jitterUs;
  } cases[] = {{0, 100}, {240, 1500}, {-300, 500}, {100, 3000}, {-50, 5000}};
  for (const auto& c : cases) {
    Device dev{1e9 / 48000 / (1 + c.ppm * 1e-6), 5'000'000'000, c.jitterUs * 1000};
    const double trueRate = 48000 * (1 + c.ppm * 1e-6);
    sound::FrameClock clock;
    clock.reset(48000, 256, dev.start + 3'000'000);
    int64_t frame = 0;
    run(clock, dev, frame, 48000 * 60 / 256);  // the first minute
    double worst = 0;
    for (int k = 0; k < 30; ++k) {  // then every 10 s for five minutes
      worst = std::max(worst, std::fabs(1e9 / clock.frameNs() - trueRate));
      run(clock, dev, frame, 48000 * 10 / 256);
    }
    EXPECT_LT(worst, 1.0) << c.ppm << " ppm, " << c.jitterUs << " us";
    // And the line stays within a quarter of a millisecond of the true times.
    EXPECT_LT(worstError(clock, dev, frame), 12.0) << c.ppm << " ppm, " << c.jitterUs << " us";
  }
}

TEST(FrameClock, LocksOnAgainAfterAStall) {
  Device dev{1e9 / 48000, 5'000'000'000, 100'000};
  sound::FrameClock clock;
  clock.reset(48000, 256, dev.start);
  int64_t frame = 0;
  run(clock, dev, frame, 2000);
  dev.start += 250'000'000;  // the device stalled for 250 ms; frames go on from where they were
  run(clock, dev, frame, 48000 * 5 / 256);
  EXPECT_LT(worstError(clock, dev, frame), 1.0);
}

TEST(FrameClock, BeforeTheFirstCallbackItRunsAtTheNominalRate) {
  sound::FrameClock clock;
  clock.reset(48000, 256, 1'000'000'000);
  EXPECT_DOUBLE_EQ(clock.frameAt(1'000'000'000), 0.0);
  EXPECT_NEAR(clock.frameAt(1'500'000'000), 24000.0, 1e-6);
}

TEST(FrameClock, TheTimeOfAFrameIsTheInverseOfTheFrameAtATime) {
  Device dev{1e9 / 48000 * (1 + 240e-6), 5'000'000'000, 200'000};
  sound::FrameClock clock;
  clock.reset(48000, 256, dev.start);
  int64_t frame = 0;
  run(clock, dev, frame, 48000 * 5 / 256);
  for (int64_t f : {frame - 1000, frame, frame + 3264, frame + 48000})
    EXPECT_NEAR(clock.frameAt(static_cast<int64_t>(clock.timeOf(static_cast<double>(f)))), double(f), 1e-3) << f;
  // Within the look-ahead of a stamp it is the true time to within a frame.
  for (int64_t f : {frame - 1000, frame, frame + 3264})
    EXPECT_NEAR(clock.timeOf(static_cast<double>(f)), double(dev.trueTime(f)), 1e9 / 48000) << f;
}

TEST(DeviceId, IsAStableGuidTextPerKey) {
  const std::string a = sound::stableDeviceId("pulse:alsa_input.usb-Mic-00.mono-fallback");
  EXPECT_EQ(a, sound::stableDeviceId("pulse:alsa_input.usb-Mic-00.mono-fallback"));
  EXPECT_NE(a, sound::stableDeviceId("pulse:alsa_input.usb-Mic-01.mono-fallback"));
  EXPECT_NE(sound::stableDeviceId("alsa:PCH,0"), sound::stableDeviceId("alsa:PCH,1"));
  ASSERT_EQ(a.size(), 38u);
  for (size_t i = 0; i < a.size(); ++i) {
    if (i == 0) EXPECT_EQ(a[i], '{');
    else if (i == 37) EXPECT_EQ(a[i], '}');
    else if (i == 9 || i == 14 || i == 19 || i == 24) EXPECT_EQ(a[i], '-');
    else EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(a[i])) && !std::islower(a[i])) << a;
  }
}

}  // namespace
