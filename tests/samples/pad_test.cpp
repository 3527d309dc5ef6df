// The Sample Pad and the trigger every tool starts samples through.
#include <gtest/gtest.h>

#include <limits>

#include "samples/BankFixture.h"

using namespace forms;
using namespace bank;

namespace {

// Starts samples through the pad's buttons or by calling the trigger directly, and judges the
// result from the rendered frames. A ramp tells which position of the file is heard, a constant
// level tells the gain, and the frame where the sound ends tells the speed. The bank has to be
// loaded before the pad opens, since the pad sets its buttons from the bank as it loads.
// Modulation and the scripted random draws have to be in place before the hit, because the trigger
// uses them at that moment.
constexpr int kFrames = 4800;
// Repeats the formula of ramp() for one frame: frame 2400 of 4800 gives 0.5.
float rampAt(long k) { return float(0.1 + 0.8 * double(k) / kFrames); }

frmSamplePlay& openPad(TestProgram& t) {
  // The menu item loads and shows the pad. Fetching the form alone does not load it, which is why
  // hit() can play with the pad closed.
  t.form<FrmReworked>().SamplePad().click();
  return t.form<frmSamplePlay>();
}

void rampBank(TestProgram& t, int n = 1) {
  std::vector<QString> files;
  // The files have different names but the same content, so these banks test which hits sound and
  // not which sample is heard.
  for (int i = 0; i < n; ++i) files.push_back(writeSample(t, QStringLiteral("ramp%1.wav").arg(i), ramp(kFrames)));
  loadBank(t, files);
}

// The largest draw below 1 in single precision.
const float kAlmostOne = std::nextafter(1.0f, 0.0f);

}  // namespace

TEST(SamplePad, SixteenButtonsFillTheGridColumnByColumn) {
  TestProgram t;
  t.start();
  rampBank(t);
  auto& pad = openPad(t);
  EXPECT_TRUE(pad.Visible());
  EXPECT_EQ(pad.Caption(), "Sample Pad");
  EXPECT_EQ(pad.BackColor(), QColor(Qt::black));
  EXPECT_EQ(pad.ScaleWidth(), pad.ScaleHeight());
  // The right edge of the last column: it starts at 120 + 3 * 600 = 1920 and is 495 wide, so the
  // pad needs at least 2415.
  EXPECT_GE(pad.ScaleWidth(), 120 + 1800 + 495);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pad.cmbSample(i).Caption(), QString::number(i + 1));
    // Index i / 4 is the column and i % 4 the row. Index 6, captioned 7, stands at left 720 and
    // top 1320.
    EXPECT_EQ(pad.cmbSample(i).Left(), 120 + 600 * (i / 4));
    EXPECT_EQ(pad.cmbSample(i).Top(), 120 + 600 * (i % 4));
    EXPECT_EQ(pad.cmbSample(i).Width(), 495);
    EXPECT_EQ(pad.cmbSample(i).Height(), 495);
    EXPECT_EQ(pad.cmbSample(i).BackColor(), QColor(Qt::white));
  }
}

TEST(SamplePad, ItsLoadEnablesTheButtonsOfTheBank) {
  for (int n : {1, 5, 15, 16}) {
    SCOPED_TRACE(n);
    TestProgram t;
    t.start();
    loadBank(t, levelFiles(t, n, 100));
    auto& pad = openPad(t);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pad.cmbSample(i).Enabled(), i < n) << i;
  }
}

TEST(SamplePad, AHitPlaysFromTheBeginningOnceOrLooped) {
  for (bool looped : {false, true}) {
    SCOPED_TRACE(looped ? "loop ticked" : "loop unticked");
    TestProgram t;
    t.start();
    rampBank(t);
    if (looped) {
      t.form<FrmReworked>().SampleProperties().click();
      t.form<frmVar>().chkLoop(0).click();
    }
    openPad(t).cmbSample(0).click();
    // 10100 frames: two whole passes of a looped sample and the start of a third.
    const auto f = t.render(2 * kFrames + 500);
    // Frame 0 is compared as well, so a hit has to start at the first frame and at full level,
    // without a fade-in.
    for (long k : {0L, 1L, 2400L, 4799L}) EXPECT_NEAR(left(f, size_t(k)), rampAt(k), 2e-4) << k;
    // Output frame 5100 is frame 300 of the second pass, 0.15 on the ramp, or silence after a
    // single play.
    EXPECT_NEAR(left(f, kFrames + 300), looped ? rampAt(300) : 0.0f, 2e-4);
    EXPECT_NEAR(left(f, 2 * kFrames + 10), looped ? rampAt(10) : 0.0f, 2e-4);
    EXPECT_EQ(t.engine().DSBuffer(0).GetStatus(), looped ? 5 : 0);
  }
}

TEST(SamplePad, ASecondHitRestartsTheSampleFromItsBeginning) {
  struct Case {
    const char* what;
    bool pausedFirst;
  };
  for (const Case& c : {Case{"while it sounds", false}, Case{"while it is paused", true}}) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    t.start();
    rampBank(t);
    auto& pad = openPad(t);
    pad.cmbSample(0).click();
    // Brings the position to frame 3000, where the ramp is at 0.6. A hit that played on from there
    // would give about 0.63 at frame 200 below, against 0.13 for a restart.
    t.render(3000);
    auto& props = t.form<frmVar>();
    if (c.pausedFirst) {
      props.cmbPause(0).click();
      t.render(500);
    }
    pad.cmbSample(0).click();
    const auto f = t.render(1000);
    // The old position fades out over the first frames; then the sound is
    // heard from its beginning.
    for (long k : {200L, 999L}) EXPECT_NEAR(left(f, size_t(k)), rampAt(k), 2e-4) << k;
    EXPECT_EQ(props.cmbPause(0).Caption(), c.pausedFirst ? ">" : "| |");  // the trigger leaves the caption
  }
}

TEST(SamplePad, HitsThatReachNoBufferPlayNothingAndShowNothing) {
  struct Case {
    const char* what;
    std::function<void(TestProgram&)> play;
  };
  auto shrinkBankWithPadOpen = [](TestProgram& t) {
    auto& pad = openPad(t);
    t.form<FrmReworked>().LoadSamples().click();
    // Slot 3 keeps its path, but the gap at slot 2 ends the bank before it.
    chooseFile(t, 2, std::nullopt);  // a bank of two
    done(t);
    ASSERT_TRUE(pad.cmbSample(3).Enabled());  // the pad keeps the old bank's buttons
    pad.cmbSample(3).click();
  };
  auto afterAnEmptyFirstSlot = [](TestProgram& t) {
    t.form<FrmReworked>().LoadSamples().click();
    chooseFile(t, 0, std::nullopt);
    done(t);
    // Cleared so that the check for messages in the loop below sees only what the hits themselves
    // cause.
    t.host.shown.clear();  // the dock's "Try Again..."
    for (int i = 0; i < 4; ++i) hit(t, i);
  };
  auto modulationOverflowing = [](TestProgram& t) {
    t.engine().ModulateOn[0] = -1;
    t.engine().Modulation(0, 0) = std::numeric_limits<int32_t>::max();
    hit(t, 0);
  };
  const Case cases[] = {
      {"index 16", [](TestProgram& t) { hit(t, 16); }},
      {"index -1", [](TestProgram& t) { hit(t, -1); }},
      {"an index beyond the bank", [](TestProgram& t) { hit(t, 4); }},
      {"a pad button beyond a smaller bank", shrinkBankWithPadOpen},
      {"any sample after an empty first slot", afterAnEmptyFirstSlot},
      {"a modulation whose step overflows", modulationOverflowing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    t.start();
    // Four samples, so index 4 is the first one beyond the bank.
    rampBank(t, 4);
    c.play(t);
    EXPECT_EQ(peak(t.render(2000), 0), 0.0f);
    EXPECT_TRUE(t.host.messages().empty());
    EXPECT_FALSE(t.ended());
  }
}

TEST(SamplePad, TheTriggerNeitherLoadsNorShowsThePad) {
  TestProgram t;
  t.start();
  rampBank(t);
  hit(t, 0);
  // The ramp climbs from 0.1 to about 0.27 within 1000 frames, so a sounding hit always passes
  // this limit.
  EXPECT_GT(peak(t.render(1000), 0), 0.1f);
  EXPECT_FALSE(t.p().loaded<frmSamplePlay>());
  // Closed by the user, the pad stays closed while other tools play.
  openPad(t);
  ASSERT_TRUE(t.form<frmSamplePlay>().userClose());
  hit(t, 0);
  EXPECT_GT(peak(t.render(1000), 0), 0.1f);
  EXPECT_FALSE(t.p().loaded<frmSamplePlay>());
}

TEST(SamplePad, AModulatedHitStartsFromTheLoadedSettings) {
  // Depths 0: the settings made in the Sample Properties window do not survive.
  TestProgram t;
  t.start();
  rampBank(t);
  auto& props = t.form<frmVar>();
  props.hscVol(0).setValue(-5);
  props.hscPan(0).setValue(3);
  props.hscFre(0).setValue(2400);
  t.engine().ModulateOn[0] = -1;
  int draws = 0;
  // Counts the draws as well as answering them, so that the test can tell that depths of 0 take no
  // random number.
  t.p().rt.rndOverride = [&] { return ++draws, 0.5f; };
  hit(t, 0);
  const auto f = t.render(kFrames);
  for (long k : {0L, 100L, 4799L}) {
    // At the 24000 Hz set above, output frame 4799 would be near the middle of the ramp, about 0.5
    // instead of 0.9.
    EXPECT_NEAR(left(f, size_t(k)), rampAt(k), 2e-4) << k;  // full volume, at 48000 Hz
    EXPECT_NEAR(right(f, size_t(k)), rampAt(k), 2e-4) << k;  // centre pan
  }
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(props.hscVol(0).Value(), -5);  // the bars do not follow
  EXPECT_EQ(props.hscFre(0).Value(), 2400);
}

TEST(SamplePad, ModulationMovesWhatAHitSoundsLike) {
  struct Case {
    const char* what;
    int quantity;
    int32_t depth;
    std::vector<float> draws;  // step size, then sign
    double left, right;        // gains heard
    double speed;              // frames of the file per output frame
  };
  // The gain for 10000 hundredths of a decibel is 10^-5, so the right side is all but silent.
  const double fullLeft = std::pow(10.0, -10000 / 2000.0);
  const Case cases[] = {
      {"pan full left", 1, 100, {kAlmostOne, 0.1f}, 1, fullLeft, 1},
      {"volume down by 50 dB", 0, 100, {kAlmostOne, 0.2f}, std::pow(10.0, -5000 / 2000.0),
       std::pow(10.0, -5000 / 2000.0), 1},
      {"volume up: stays at full", 0, 100, {kAlmostOne, 0.7f}, 1, 1, 1},
      // 48000 - 24976 Hz: 499.5 Hz per percent, not 500.
      {"frequency down by half of 499.5 x 100", 2, 100, {0.5f, 0.4f}, 1, 1, (48000.0 - 24976.0) / 48000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    t.start();
    loadBank(t, {writeSample(t, "level.wav", level(0.5f, kFrames))});
    t.form<frmVar>().Load();  // loaded first, so that its Load does not round the modulated frequency
    t.engine().ModulateOn[0] = -1;
    t.engine().Modulation(c.quantity, 0) = c.depth;
    size_t next = 0;
    // at() throws if a third number is drawn, and the count after the hit shows that both were
    // used.
    t.p().rt.rndOverride = [&] { return c.draws.at(next++); };
    hit(t, 0);
    EXPECT_EQ(next, 2u);
    // The slowest case runs at 0.48 of normal speed and lasts about 10007 frames, which fits into
    // these 14400.
    const auto f = t.render(3 * kFrames);
    EXPECT_NEAR(left(f, 500), 0.5 * c.left, 1e-4);
    EXPECT_NEAR(right(f, 500), 0.5 * c.right, 1e-4);
    // soundEnd() listens to the left side alone. Even 50 dB down, the level there is about 0.0016,
    // still above its threshold of 0.0001.
    EXPECT_NEAR(double(soundEnd(f)), kFrames / c.speed, 2.0);
  }
}
