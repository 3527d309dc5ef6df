// Simple FX: "Stop all sound and play" silences the bank and starts one sample.
#include <gtest/gtest.h>

#include <cmath>

#include "recording/frmRecord.h"
#include "samples/BankFixture.h"
#include "sequencer/SwitchFixture.h"
#include "shell/frmProperties.h"
#include "tools/frmFX.h"

using namespace forms;
using namespace bank;

namespace {

// Checks that the Simple FX button silences what is playing and starts the sample named in its
// box, judging mostly by the rendered sound. bitFiles gives each sample a level of its own, so
// soundingAt can read from one frame which samples are heard; ramps serve where the position
// within a sample matters. press types an entry and clicks the button. Further tests cover banks
// reloaded under the open window, a running recording, and the Switch window's sequencer playing
// or recording.
frmFX& fx(TestProgram& t) { return t.form<frmFX>(); }

// Tools > "F X", as the user opens it.
frmFX& openFX(TestProgram& t) {
  t.form<FrmReworked>().FX().click();
  return fx(t);
}

// Sample i sounds at (1 << i) / 16 (a float file, heard exactly): the level
// of a rendered frame tells which samples sound in it.
std::vector<QString> bitFiles(TestProgram& t, int n, int frames = kRate) {
  std::vector<QString> paths;
  // Four samples together reach (1 + 2 + 4 + 8) / 16 = 15/16, just under full scale, while a fifth
  // would be at 1.0 on its own. Keep to four where samples sound together.
  for (int i = 0; i < n; ++i) {
    const QString path = t.path(QStringLiteral("bit%1.wav").arg(i + 1));
    testing_support::writeWav(path, kRate, 1, level(float(1 << i) / 16.0f, frames), 0x0006 /* SF_FORMAT_FLOAT */);
    paths.push_back(path);
  }
  return paths;
}
// The result is a bit mask: samples 1 and 3 together give 1/16 + 4/16, which times 16 is 5, or
// 0b0101.
unsigned soundingAt(const std::vector<float>& f, size_t k) { return unsigned(std::lround(left(f, k) * 16.0)); }

// Every sample of the bank looping.
void loopAll(TestProgram& t) {
  for (int i = 0; i <= t.engine().LastSample; ++i) {
    // click() toggles, so the loop boxes must still be unticked when this is called.
    t.form<frmVar>().chkLoop(i).click();
    hit(t, i);
  }
}

void press(frmFX& w, const QString& text) {
  // Typed rather than selected, so that entries missing from the list can be tried too.
  w.comSamplePlay().userType(text);
  w.cmbPauseNPlay().click();
}

// The level expected at frame k of a ramp file. It rises steadily from 0.1, so a level identifies
// a position: of 4800 frames, frame 2400 is at 0.5.
float rampAt(int frames, long k) { return float(0.1 + 0.8 * double(k) / frames); }

}  // namespace

TEST(SimpleFX, LoadsWithTheButtonAndTheBanksNumbers) {
  TestProgram t;
  t.start();
  loadBank(t, bitFiles(t, 3, 100));
  auto& w = openFX(t);
  EXPECT_EQ(w.Caption(), "Simple FX");
  EXPECT_EQ(w.BackColor(), QColor(Qt::black));
  EXPECT_TRUE(w.isActive());
  EXPECT_EQ(w.cmbPauseNPlay().Caption(), "Stop all sound and play");
  EXPECT_GE(w.comSamplePlay().Left(), w.cmbPauseNPlay().Left() + w.cmbPauseNPlay().Width());
  EXPECT_LE(w.comSamplePlay().Left() + w.comSamplePlay().Width(), w.ScaleWidth());
  EXPECT_EQ(w.comSamplePlay().Text(), "1");
  ASSERT_EQ(w.comSamplePlay().ListCount(), 3);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(w.comSamplePlay().List(n), QString::number(n + 1));
}

TEST(SimpleFX, SilencesTheBankAndStartsTheChosenSample) {
  struct Case {
    const char* text;
    unsigned sounding;  // bits of the samples heard afterwards
  };
  // The entry counts from 1 and the slot from 0, so "3" is bit 2. An entry that names no sample of
  // the bank still stops the sound: "17" would be slot 16, and nothing starts.
  const Case cases[] = {
      {"3", 0b0100},   {"1", 0b0001}, {"4", 0b1000}, {"2.5", 0b0100},  // 1.5 rounds to the even 2
      {"3.5", 0b0100},                                                 // 2.5 rounds to the even 2
      {"17", 0},       {"0", 0},      {"-40000", 0},                   // beyond 16 bits
      {"", 0},         {"three", 0},  {"1e9", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TestProgram t;
    t.start();
    loadBank(t, bitFiles(t, 4));
    loopAll(t);
    // All four must be heard first, or the silence afterwards would prove nothing.
    ASSERT_EQ(soundingAt(t.render(1000), 500), 0b1111u);
    auto& w = openFX(t);
    press(w, c.text);
    const auto f = t.render(2000);
    EXPECT_EQ(soundingAt(f, 1000), c.sounding);
    EXPECT_EQ(soundingAt(f, 1999), c.sounding);
    for (int i = 0; i < 4; ++i)  // the chosen sample loops, as its box says
      EXPECT_EQ(t.engine().DSBuffer(i).GetStatus(), (c.sounding >> i) & 1 ? 5 : 0) << i;
    EXPECT_EQ(w.comSamplePlay().Text(), c.text);
    EXPECT_TRUE(t.host.messages().empty());
    EXPECT_FALSE(t.ended());
  }
}

TEST(SimpleFX, StopsRewindsAndRestartsFromTheBeginning) {
  // Sample 1 loops, sample 2 is paused half-way, sample 3 sounds: "3".
  const int n = 4800;
  TestProgram t;
  t.start();
  loadBank(t, {writeSample(t, "a.wav", ramp(n)), writeSample(t, "b.wav", ramp(n)), writeSample(t, "c.wav", ramp(n))});
  auto& props = t.form<frmVar>();
  props.chkLoop(0).click();
  for (int i = 0; i < 3; ++i) hit(t, i);
  t.render(1000);
  props.cmbPause(1).click();
  ASSERT_EQ(props.cmbPause(1).Caption(), ">");
  t.render(1000);
  auto& w = openFX(t);
  w.comSamplePlay().userSelect(2);
  w.cmbPauseNPlay().click();
  const auto f = t.render(n + 1000);
  // Sample 3 had already played 2000 frames. Started afresh, it is at 0.1 + 0.8 * 300 / 4800 =
  // 0.15 at frame 300; had it gone on from where it was, it would be at about 0.48.
  for (long k : {300L, 2000L, 4700L}) EXPECT_NEAR(left(f, size_t(k)), rampAt(n, k), 2e-4) << k;
  EXPECT_NEAR(double(soundEnd(f)), n, 2.0);  // one pass of sample 3 alone
  EXPECT_EQ(t.engine().DSBuffer(0).GetStatus(), 0);
  // The pause button keeps its caption; it now plays sample 2 from its beginning.
  EXPECT_EQ(props.cmbPause(1).Caption(), ">");
  props.cmbPause(1).click();
  // Sample 2 was paused after 1000 frames, at a level of about 0.27. Hearing 0.1 at frame 0 shows
  // that a paused sample was rewound too.
  const auto resumed = t.render(n + 1000);
  for (long k : {0L, 2000L, 4700L}) EXPECT_NEAR(left(resumed, size_t(k)), rampAt(n, k), 2e-4) << k;
  EXPECT_NEAR(double(soundEnd(resumed)), n, 2.0);
}

TEST(SimpleFX, SamplesWithoutABufferArePassedOver) {
  struct Case {
    const char* what;
    int bankAfter;  // the slot left empty: 0 releases every buffer
    const char* text;
  };
  for (const Case& c : {Case{"after an empty first slot", 0, "1"}, Case{"an entry from a larger bank", 2, "4"},
                        Case{"a smaller bank, a sample of it", 2, "2"}}) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    t.start();
    loadBank(t, bitFiles(t, 4));
    // Opened before the bank changes, so that the list keeps its four entries and "4" is asked of
    // a bank that no longer has it.
    auto& w = openFX(t);
    t.form<FrmReworked>().LoadSamples().click();
    chooseFile(t, c.bankAfter, std::nullopt);
    done(t);
    t.host.shown.clear();  // the dock's own message
    if (c.bankAfter > 0) loopAll(t);
    press(w, c.text);
    const auto f = t.render(2000);
    EXPECT_EQ(soundingAt(f, 1000), c.bankAfter > 0 && QString(c.text) == "2" ? 0b0010u : 0u);
    EXPECT_TRUE(t.host.messages().empty());
    EXPECT_FALSE(t.ended());
  }
}

TEST(SimpleFX, ARecordingGoesOnUndisturbed) {
  TestProgram t;
  t.start();
  loadBank(t, bitFiles(t, 2));
  t.form<frmProperties>().cmdOK().click();
  t.form<FrmReworked>().Record().click();
  auto& rec = t.form<frmRecord>();
  rec.cmdStart().click();
  // Reads the capture buffer's status anew at each call, so the same check serves before and after
  // the press.
  auto capturing = [&] { return (t.engine().DSCB->GetStatus() & sound::DSCBSTATUS_CAPTURING) != 0; };
  ASSERT_TRUE(capturing());
  press(openFX(t), "2");
  EXPECT_TRUE(capturing());
  EXPECT_TRUE(rec.cmdEnd().Enabled());
  EXPECT_FALSE(rec.cmdStart().Enabled());
  EXPECT_TRUE(rec.tmrCountdown->Enabled());
  EXPECT_EQ(soundingAt(t.render(1000), 500), 0b10u);
}

namespace {
using switch_testing::sample;
class SimpleFXWithTheSequencer : public switch_testing::SwitchTest {
 protected:
  // Hides the free function of the same name, hence the :: in the inner call. It also opens the
  // window, so a test just gives the text.
  void press(const QString& text) {
    t.run([&] { t.form<FrmReworked>().FX_Click(); });
    ::press(t.form<frmFX>(), text);
  }
};
}  // namespace

TEST_F(SimpleFXWithTheSequencer, APlayingPatternStartsItsSamplesAgainAtItsNextStep) {
  selectTempo("120");
  program(0, 0, {0, 4, 8, 12});
  sw().chkPlay().click();
  pass(100);
  press("2");
  // out holds two values per frame, so half its size is the frame of the press. Onsets before it
  // are left out.
  const long pressed = long(out.size() / 2);
  pass(500);
  EXPECT_TRUE(sw().chkPlay().Value());
  const auto after = onsets(pressed);
  ASSERT_GE(after.size(), 2u);
  EXPECT_EQ(after[0].samples, sample(1));
  EXPECT_EQ(after[1].samples, sample(0));
  // Steps last 125 ms at this tempo, so step 4 falls at 500 ms. That is counted from the start of
  // the pattern, not from the press at 100 ms: the button does not shift the beat.
  EXPECT_EQ(after[1], switch_testing::at(500, sample(0)));  // step 4 at 120 bpm
}

TEST_F(SimpleFXWithTheSequencer, WhileRecordingTheHitIsRecordedLikeAPadHit) {
  sw().chkRecord().click();
  press("3");
  // Entry "3" is channel 2 in the grid. The hit is stored as -1 at step 0, and the Switch window
  // moves to that channel.
  EXPECT_EQ(t.engine().SwitchGrid(2, 0, 0), -1);
  EXPECT_EQ(sw().vscrollChan().Value(), 2);
}
