// The sound device stopping under the program (the sound server goes away,
// the device is unplugged): one box tells the user, nothing waits on the
// stopped device, and Properties "OK" and "Done" bring sound back.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "platform/sound/StreamWatch.h"
#include "samples/BankFixture.h"
#include "shell/frmProperties.h"
#include "support/HangGuard.h"

using namespace forms;
using namespace bank;

namespace {

// What sample i plays at frame 100 of a hit.
float heardAfterHit(TestProgram& t, int i) {
  hit(t, i);
  return left(t.render(1000), 100);  // the samples last 480 frames
}

// A device whose output stream calls back when the test says, watched as the
// real device is: whether it has stopped is told from the times of its
// callbacks, on the timers' clock.
class WatchedDevice : public sound::NullBackend {
 public:
  void openOutput() override {
    const bool opening = !outputOpen();
    NullBackend::openOutput();
    if (opening) watch_.started(timers::clock().now());
  }
  std::string outputStopped() const override { return watch_.silence(timers::clock().now()); }
  void callBack() { watch_.calledBack(timers::clock().now()); }

 private:
  sound::StreamWatch watch_;
};

size_t soundStoppedBoxes(const TestProgram& t) {
  return size_t(std::count_if(t.host.shown.begin(), t.host.shown.end(),
                              [](const auto& s) { return s.title == "Sound stopped..."; }));
}

}  // namespace

// A device that takes seconds to start (a sound server started a moment
// before the program, a Bluetooth or USB device) has not stopped: no box
// while its stream has not called back yet.  One that never starts, or stops
// calling, is told once.
TEST(SoundLoss, ADeviceSlowToStartGivesNoBoxOneThatNeverStartsGivesOne) {
  constexpr int kRunMs = 15000, kNever = INT_MAX;
  const struct {
    const char* what;
    int firstMs, lastMs;  // it calls back every 10 ms from first to last, in ms after opening
    size_t boxes;
    const char* reason;
  } cases[] = {
      {"first callback 2 s after opening", 2000, kRunMs, 0, nullptr},
      {"first callback 3 s after opening", 3000, kRunMs, 0, nullptr},
      {"never calls back", kNever, 0, 1, "has not asked for sound in the 5."},
      {"calls back from 2.5 s to 4 s", 2500, 4000, 1, "has not asked for sound for "},
  };
  for (const auto& c : cases) {
    auto device = std::make_shared<WatchedDevice>();
    TestProgram t({.backend = device});
    t.start();
    for (int ms = 0; ms < kRunMs; ms += 10) {
      if (ms >= c.firstMs && ms <= c.lastMs) device->callBack();
      t.clock.advanceMs(10);
    }
    EXPECT_EQ(soundStoppedBoxes(t), c.boxes) << c.what;
    EXPECT_EQ(t.host.shown.size(), c.boxes) << c.what;  // and no other box
    if (c.reason && t.host.last()) {
      EXPECT_TRUE(t.host.last()->prompt.contains(c.reason)) << c.what << ": " << t.host.last()->prompt.toStdString();
    }
  }
}

TEST(SoundLoss, OneBoxSaysHowToGetSoundBackAndOkThenDoneBringItBack) {
  TestProgram t;
  t.start();
  const auto files = levelFiles(t, 2, 480);
  loadBank(t, files);
  EXPECT_NEAR(heardAfterHit(t, 0), 0.05f, 1e-3f);

  t.backend->loseDevice();
  {
    // More hits than the sound commands waiting for a device can hold: each
    // one that finds no room fails at once instead of waiting.
    testing_support::HangGuard guard("pad hits while the sound device is stopped", std::chrono::seconds(60));
    for (int k = 0; k < 12000; ++k) hit(t, k % 2);
  }
  EXPECT_TRUE(t.host.messages().empty());  // the trigger reports none of it
  t.clock.advanceMs(1000);
  ASSERT_EQ(t.host.messages().size(), 1u);
  const auto* box = t.host.last();
  EXPECT_EQ(box->title, "Sound stopped...");
  EXPECT_EQ(box->style, vbExclamation | vbOKOnly);
  for (const char* part : {"the sound server has gone away", "File > Properties", "\"OK\"", "\"Done\""})
    EXPECT_TRUE(box->prompt.contains(part)) << part << " in " << box->prompt.toStdString();
  t.clock.advanceMs(10000);
  EXPECT_EQ(t.host.messages().size(), 1u);  // once

  // The server is back: "OK" sets sound up again, and nothing played while it
  // was away bursts out.
  t.backend->restoreDevice();
  t.form<frmProperties>().cmdOK().click();
  EXPECT_FALSE(t.ended());
  EXPECT_EQ(peak(t.render(4800), 0), 0.0f);
  t.form<FrmReworked>().LoadSamples().click();
  done(t);
  EXPECT_FALSE(dock(t).Visible());
  EXPECT_NEAR(heardAfterHit(t, 0), 0.05f, 1e-3f);
  EXPECT_NEAR(heardAfterHit(t, 1), 0.10f, 1e-3f);
  t.clock.advanceMs(2000);
  EXPECT_EQ(t.host.messages().size(), 1u);

  // A second loss is told again.
  t.backend->loseDevice();
  t.clock.advanceMs(1000);
  EXPECT_EQ(t.host.messages().size(), 2u);
}

// "Done" while the device is stopped refuses the bank with the reason; after
// "OK", "Done" loads it.
TEST(SoundLoss, DoneWhileStoppedIsRefusedAndWorksAfterOk) {
  TestProgram t;
  t.start();
  const auto files = levelFiles(t, 1, 480);
  loadBank(t, files);
  t.backend->loseDevice();
  for (int k = 0; k < 9000; ++k) hit(t, 0);  // the waiting commands fill up
  t.clock.advanceMs(1000);
  ASSERT_EQ(t.host.messages().size(), 1u);
  t.form<FrmReworked>().LoadSamples().click();
  done(t);
  ASSERT_EQ(t.host.messages().size(), 2u);
  EXPECT_EQ(t.host.last()->style, vbCritical | vbOKOnly);
  EXPECT_TRUE(t.host.last()->prompt.contains("sound device has stopped")) << t.host.last()->prompt.toStdString();
  EXPECT_TRUE(dock(t).Visible());

  t.backend->restoreDevice();
  t.form<frmProperties>().cmdOK().click();
  done(t);
  EXPECT_FALSE(dock(t).Visible());
  EXPECT_NEAR(heardAfterHit(t, 0), 0.05f, 1e-3f);
  EXPECT_EQ(t.host.messages().size(), 2u);
}
