// The sound device stopping under the program (the sound server goes away,
// the device is unplugged): one box tells the user, nothing waits on the
// stopped device, and Properties "OK" and "Done" bring sound back.
#include <gtest/gtest.h>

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

}  // namespace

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
