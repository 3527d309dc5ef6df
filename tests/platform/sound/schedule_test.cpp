// Stamped operations land on the output frame of their due time.
#include <gtest/gtest.h>

#include "SoundFixtures.h"
#include "platform/sound/Mixer.h"

using namespace soundtest;

namespace {

int64_t nsOfFrame(int64_t frame) { return frame * 1'000'000'000 / 48000; }

struct Onset {
  const char* name;
  size_t renderedBefore;  // frames rendered when the operation is issued
  int64_t dueFrame;       // the frame its due time maps to
  size_t heardAt;         // first sounding frame
};

class ScheduledOnset : public testing::TestWithParam<Onset> {};

TEST_P(ScheduledOnset, StartsOnItsFrame) {
  const Onset& o = GetParam();
  Rig rig;
  auto buffer = rig.load(constant(4800, 1, 0.5f));
  std::vector<float> out = rig.render(o.renderedBefore);
  {
    sound::ScheduleScope at(nsOfFrame(o.dueFrame));
    buffer->Play(0);
  }
  EXPECT_EQ(buffer->GetStatus(), 1);
  rig.backend->render(2048, out);
  EXPECT_EQ(firstSound(out), o.heardAt);
  EXPECT_FLOAT_EQ(L(out, o.heardAt), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Schedule, ScheduledOnset,
    testing::Values(Onset{"inside_the_next_block", 256, 356, 356}, Onset{"on_a_block_start", 256, 512, 512},
                    Onset{"blocks_ahead", 0, 1000, 1000}, Onset{"last_frame_of_a_block", 0, 255, 255},
                    Onset{"past_applies_at_the_next_block", 512, 300, 512}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Schedule, WithoutAStampAnOperationAppliesAtTheNextBlock) {
  Rig rig;
  auto buffer = rig.load(constant(4800, 1, 0.5f));
  std::vector<float> out = rig.render(300);
  buffer->Play(0);
  rig.backend->render(300, out);
  EXPECT_EQ(firstSound(out), 300u);
}

TEST(Schedule, TheBackendsLatencyShiftsTheFrame) {
  Rig rig;
  rig.backend->setLatencyFrames(100);
  auto buffer = rig.load(constant(4800, 1, 0.5f));
  {
    sound::ScheduleScope at(nsOfFrame(200));
    buffer->Play(0);
  }
  EXPECT_EQ(firstSound(rig.render(1024)), 300u);
}

// The trigger's whole sequence under one stamp: it applies in order, on one
// frame, so the new volume is in force from the first sample.
TEST(Schedule, AStampedTriggerAppliesInOrderOnItsFrame) {
  Rig rig;
  const std::vector<float> r = ramp(4800);
  auto buffer = rig.load(r);
  buffer->Play(sound::DSBPLAY_LOOPING);
  rig.render(256);
  {
    sound::ScheduleScope at(nsOfFrame(700));
    buffer->SetVolume(-600);
    buffer->Stop();
    buffer->SetCurrentPosition(0);
    buffer->Play(0);
  }
  const std::vector<float> out = rig.render(1024);
  // Until frame 700 the loop goes on at full volume.
  EXPECT_FLOAT_EQ(L(out, 443), r[699]);
  // From 700 the fresh start at the new volume, under the 2 ms fade of the old sound.
  const float g = static_cast<float>(std::pow(10.0, -0.3));
  const size_t at = 700 - 256;
  EXPECT_GE(L(out, at), r[0] * g);
  for (size_t i = at + 96; i < at + 200; ++i) ASSERT_FLOAT_EQ(L(out, i), r[i - at] * g) << i;
}

TEST(Schedule, OperationsKeepTheirOrderBehindAStampedOne) {
  Rig rig;
  auto buffer = rig.load(constant(4800, 1, 0.5f));
  {
    sound::ScheduleScope at(nsOfFrame(600));
    buffer->Play(0);
  }
  buffer->SetVolume(-2000);  // unstamped, issued after: must not overtake the Play
  const std::vector<float> out = rig.render(1024);
  EXPECT_EQ(firstSound(out), 600u);
  // The Play came first; the volume follows it on the same frame.
  EXPECT_FLOAT_EQ(L(out, 600), 0.5f);
  EXPECT_LT(L(out, 700), 0.5f);
  EXPECT_NEAR(L(out, 600 + 240), 0.05f, 1e-6f);
}

// A step stamped for later holds back only its own sample: a click on
// another sample sounds at the next block.
TEST(Schedule, AStampedOperationDoesNotHoldBackAnotherBuffer) {
  Rig rig;
  auto step = rig.load(constant(4800, 1, 0.25f));
  auto click = rig.load(constant(4800, 1, 0.5f));
  {
    sound::ScheduleScope at(nsOfFrame(3000));
    step->Play(0);
  }
  click->Play(0);
  const std::vector<float> out = rig.render(4096);
  EXPECT_EQ(firstSound(out), 0u);
  EXPECT_FLOAT_EQ(L(out, 10), 0.5f);
  EXPECT_FLOAT_EQ(L(out, 2999), 0.5f);
  EXPECT_FLOAT_EQ(L(out, 3000), 0.75f);  // the step joins on its own frame
}

TEST(Schedule, ScopesNestAndEndWithTheirBlock) {
  EXPECT_FALSE(sound::ScheduleScope::active());
  {
    sound::ScheduleScope outer(10);
    {
      sound::ScheduleScope inner(20);
      EXPECT_EQ(sound::ScheduleScope::due(), 20);
    }
    EXPECT_TRUE(sound::ScheduleScope::active());
    EXPECT_EQ(sound::ScheduleScope::due(), 10);
  }
  EXPECT_FALSE(sound::ScheduleScope::active());
}

}  // namespace

// Taking back what was scheduled: the stamped operations not yet at their
// frame never happen, everything else does, in order, and the status tells
// what is in force.
TEST(Schedule, WithdrawnOperationsNeverHappenAndTheRestGoOn) {
  enum Step { PlayNow, PlayAt2000, StopAt2000, PlayAt100, Withdraw, Render500 };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    size_t heardAt;  // first sounding frame, npos for silence
    bool soundingAt4000;
    int32_t status;
  };
  const Case cases[] = {
      {"a play for later", {PlayAt2000, Render500, Withdraw}, std::string::npos, false, 0},
      {"a stop for later", {PlayNow, StopAt2000, Render500, Withdraw}, 0, true, 1},
      {"a play without a frame behind one for later", {PlayAt2000, PlayNow, Withdraw}, 0, true, 1},
      {"a play that has already started", {PlayAt100, Render500, Withdraw}, 100, true, 1},
  };
  for (const Case& c : cases) {
    Rig rig;
    auto buffer = rig.load(constant(48000, 1, 0.5f));
    std::vector<float> out;
    for (Step s : c.steps) {
      switch (s) {
        case PlayNow: buffer->Play(0); break;
        case PlayAt2000: case PlayAt100: case StopAt2000: {
          sound::ScheduleScope at(nsOfFrame(s == PlayAt100 ? 100 : 2000));
          if (s == StopAt2000) buffer->Stop();
          else buffer->Play(0);
          break;
        }
        case Withdraw: rig.backend->mixer().withdrawScheduled(); break;
        case Render500: rig.backend->render(500, out); break;
      }
    }
    rig.backend->render(4500 - out.size() / 2, out);
    EXPECT_EQ(firstSound(out), c.heardAt) << c.what;
    EXPECT_EQ(std::fabs(L(out, 4000)) > 0.1f, c.soundingAt4000) << c.what;
    EXPECT_EQ(buffer->GetStatus(), c.status) << c.what;
  }
}
