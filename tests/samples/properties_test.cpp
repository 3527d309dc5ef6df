// The Sample Properties window: rows, height, the bars, pause and loop.
#include <gtest/gtest.h>

#include "samples/BankFixture.h"

using namespace forms;
using namespace bank;

namespace {

// Works the rows of the window and follows each setting to the sample's buffer and on to the
// rendered sound. A bank is loaded first, because the window takes its height, its enabled rows
// and its frequency bars from the bank as it loads. Later the two can drift apart: the bars keep
// their values when a buffer is changed directly, and a reopened window starts most controls
// afresh while the buffer keeps what was set. Ramps show the position that is heard, constant
// levels show the gain, and the end of the sound shows the playing rate.
frmVar& props(TestProgram& t) { return t.form<frmVar>(); }

// Opens the window as the user does, from the Tools menu.
frmVar& openProps(TestProgram& t) {
  // The menu item shows the window as well as loading it. A hit can load it too, but then it stays
  // hidden.
  t.form<FrmReworked>().SampleProperties().click();
  return props(t);
}

// A started program with one ramp sample of the given length.
void rampBank(TestProgram& t, int frames) { loadBank(t, {writeSample(t, "ramp.wav", ramp(frames))}); }

// The value ramp() writes at frame k: with 4800 frames, frame 1000 gives about 0.267.
float rampAt(int frames, long k) { return float(0.1 + 0.8 * double(k) / frames); }

}  // namespace

TEST(SampleProperties, HeadersAndRowsStandWhereTheyBelong) {
  TestProgram t;
  t.start();
  loadBank(t, levelFiles(t, 16, 100));
  auto& w = openProps(t);
  EXPECT_EQ(w.Caption(), "Sample Properties");
  EXPECT_EQ(w.ScaleWidth(), 8460);
  EXPECT_EQ(w.BackColor(), QColor(Qt::black));
  struct Header {
    Label& label;
    const char* caption;
    double left, width;
  };
  for (const Header& h : {Header{w.lblSampleTitle(), "#", 0, 255}, Header{w.lblPause(), "Pause", 360, 855},
                          Header{w.lblloop(), "Loop", 1320, 615}, Header{w.lblVol(), "Volume", 2280, 1215},
                          Header{w.lblPan(), "Pan", 4080, 1335}, Header{w.lblFre(), "Frequency", 6360, 1335}}) {
    EXPECT_EQ(h.label.Caption(), h.caption);
    EXPECT_EQ(h.label.Left(), h.left) << h.caption;
    EXPECT_EQ(h.label.Width(), h.width) << h.caption;
    EXPECT_EQ(h.label.Top(), 0) << h.caption;
  }
  // The rows stand in groups of four, 360 apart inside a group. The steps between groups are 600,
  // 600 and 660, so the positions are listed and not calculated.
  const double tops[16] = {480,  840,  1200, 1560, 2160, 2520, 2880, 3240,
                           3840, 4200, 4560, 4920, 5580, 5940, 6300, 6660};
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.lblSampleNum(i).Caption(), QString::number(i + 1));
    EXPECT_EQ(w.cmbPause(i).Caption(), "| |");
    // The order of the controls matches the columns in lefts and widths below, so the three lists
    // have to change together.
    const Control* row[] = {&w.lblSampleNum(i), &w.cmbPause(i), &w.chkLoop(i),
                            &w.hscVol(i),       &w.hscPan(i),   &w.hscFre(i)};
    const double lefts[] = {0, 360, 1440, 1920, 3840, 5760}, widths[] = {255, 855, 255, 1815, 1815, 2655};
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(row[c]->Top(), tops[i]) << "column " << c;
      EXPECT_EQ(row[c]->Left(), lefts[c]) << "column " << c;
      EXPECT_EQ(row[c]->Width(), widths[c]) << "column " << c;
      EXPECT_EQ(row[c]->Height(), 255) << "column " << c;
    }
    // The bars work in coarse steps: 500 hundredths of a decibel for volume, 3333 for pan and 10
    // Hz for frequency. The frequency bar thus covers 100 to 100000 Hz.
    EXPECT_EQ(w.hscVol(i).Min(), -5);
    EXPECT_EQ(w.hscVol(i).Max(), 0);
    EXPECT_EQ(w.hscPan(i).Min(), -3);
    EXPECT_EQ(w.hscPan(i).Max(), 3);
    EXPECT_EQ(w.hscFre(i).Min(), 10);
    EXPECT_EQ(w.hscFre(i).Max(), 10000);
  }
}

TEST(SampleProperties, HeightAndEnabledRowsFollowTheBank) {
  // The height for n samples is at index n - 1. It leaves room below row n: row 4 ends at 1560 +
  // 255 = 1815, and the inside of the window is 2220 - 360 = 1860 high.
  const double heights[16] = {1140, 1500, 1860, 2220, 2820, 3180, 3555, 3930,
                              4515, 4875, 5250, 5595, 6255, 6615, 6960, 7335};
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    TestProgram t;
    t.start();
    loadBank(t, levelFiles(t, n, 100));
    auto& w = openProps(t);
    EXPECT_EQ(w.Height(), heights[n - 1]);
    // 360 is the part of the height that the window's frame and title take.
    EXPECT_EQ(w.ScaleHeight(), heights[n - 1] - 360);
    for (int i = 0; i < 16; ++i) {
      const Control* row[] = {&w.lblSampleNum(i), &w.cmbPause(i), &w.chkLoop(i),
                              &w.hscVol(i),       &w.hscPan(i),   &w.hscFre(i)};
      for (const Control* c : row) EXPECT_EQ(c->Enabled(), i < n) << c->name().toStdString() << " " << i;
    }
  }
}

TEST(SampleProperties, LoadingSetsEveryFrequencyToAMultipleOfTenHertz) {
  struct Case {
    int rate;
    int bar;
    int32_t hz;
  };
  // The bar gets the rate divided by 10, rounded, with halves going to the even number. Setting a
  // new value writes bar * 10 back to the buffer, so 11025 Hz becomes 11020. A rate that rounds to
  // 100, such as 995 or 1003, changes nothing on the bar, and the buffer keeps its exact rate.
  const Case cases[] = {
      {11025, 1102, 11020},  // 1102.5 rounds to the even 1102
      {11035, 1104, 11040},  // 1103.5 rounds to the even 1104
      {22050, 2205, 22050}, {44100, 4410, 44100},
      {1003, 100, 1003},  // rounds to the bar's start value: nothing is set
      {995, 100, 995},
  };
  std::vector<QString> files;
  TestProgram t;
  t.start();
  for (const Case& c : cases)
    files.push_back(writeSample(t, QStringLiteral("r%1.wav").arg(c.rate), level(0.2f, 100), c.rate));
  // Six files take a dock of eight slots. The last two stay empty and the bank has six samples.
  loadBank(t, files);
  auto& w = openProps(t);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(w.hscFre(int(i)).Value(), cases[i].bar) << cases[i].rate;
    EXPECT_EQ(t.engine().DSBuffer(int(i)).GetFrequency(), cases[i].hz) << cases[i].rate;
  }
  // Rows without a sample stay at the bar's start value.
  for (int i = int(std::size(cases)); i < 16; ++i) EXPECT_EQ(w.hscFre(i).Value(), 100);
}

TEST(SampleProperties, ASampleAt11025HzPlaysAt11020Hz) {
  // 11025 frames: one second at the file's rate, longer at 11020 Hz.
  const double at11020 = 11025.0 * kRate / 11020.0;
  struct Case {
    const char* how;
    bool openFirst;
  };
  for (const Case& c : {Case{"window opened from the menu", true}, Case{"window loaded by the first hit", false}}) {
    SCOPED_TRACE(c.how);
    TestProgram t;
    t.start();
    loadBank(t, {writeSample(t, "slow.wav", level(0.3f, 11025), 11025)});
    if (c.openFirst) openProps(t);
    // In the second case the window must not be loaded yet. Otherwise the test would not show that
    // the hit itself loads it and so rounds the rate.
    ASSERT_EQ(t.p().loaded<frmVar>(), c.openFirst);
    hit(t, 0);
    const auto f = t.render(kRate + 2000);
    EXPECT_NEAR(double(soundEnd(f)), at11020, 2.0);
    EXPECT_TRUE(t.p().loaded<frmVar>());
    EXPECT_EQ(props(t).hscFre(0).Value(), 1102);
    // Loading by a hit must not bring the window up in front of the user.
    EXPECT_EQ(props(t).Visible(), c.openFirst);
  }
}

TEST(SampleProperties, TheFrequencyBarSetsTheRateInTensOfHertz) {
  struct Case {
    const char* what;
    std::function<void(ScrollBar&)> act;
    int bar;
    int32_t hz;
  };
  const Case cases[] = {
      {"a click on the track", [](ScrollBar& b) { b.userAction(ScrollBar::TrackDown); }, 5800, 58000},
      {"a click on the arrow", [](ScrollBar& b) { b.userAction(ScrollBar::ArrowUp); }, 4700, 47000},
      {"dragged to the left end", [](ScrollBar& b) { b.userDrag(10); }, 10, 100},
      {"dragged to the right end", [](ScrollBar& b) { b.userDrag(10000); }, 10000, 100000},
      {"dragged to half speed", [](ScrollBar& b) { b.userDrag(2400); }, 2400, 24000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    t.start();
    rampBank(t, 4800);
    auto& w = openProps(t);
    // The steps of the first two cases start from here: the track adds 1000 and the arrow takes
    // off 100.
    ASSERT_EQ(w.hscFre(0).Value(), 4800);
    c.act(w.hscFre(0));
    EXPECT_EQ(w.hscFre(0).Value(), c.bar);
    EXPECT_EQ(t.engine().DSBuffer(0).GetFrequency(), c.hz);
    hit(t, 0);
    // The length depends on the rate: at 100 Hz the 4800 frames last 2304000 output frames, at
    // 100000 Hz just 2304. The extra 1000 leave room to find the end.
    const auto f = t.render(size_t(4800.0 * kRate / c.hz) + 1000);
    EXPECT_NEAR(double(soundEnd(f)), 4800.0 * kRate / c.hz, 3.0);
  }
}

TEST(SampleProperties, PanAndVolumeBarsSetTheLevelsHeard) {
  // The gain of an attenuation in hundredths of a decibel.
  auto gain = [](double h) { return std::pow(10.0, -h / 2000.0); };
  struct Case {
    int pan, vol;
    double left, right;  // gains heard
    int32_t panSet, volSet;
  };
  // Pan weakens the side it moves away from, and volume weakens both sides. The amounts add up:
  // pan 2 with volume -3 takes 6666 + 1500 = 8166 off the left side and 1500 off the right.
  const Case cases[] = {
      {3, 0, gain(9999), 1, 9999, 0},  // 9999, not 10000
      {-3, 0, 1, gain(9999), -9999, 0},
      {1, 0, gain(3333), 1, 3333, 0},
      {-2, 0, 1, gain(6666), -6666, 0},
      {0, -5, gain(2500), gain(2500), 0, -2500},
      {0, -1, gain(500), gain(500), 0, -500},
      {2, -3, gain(1500 + 6666), gain(1500), 6666, -1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pan " << c.pan << ", volume " << c.vol);
    TestProgram t;
    t.start();
    loadBank(t, {writeSample(t, "level.wav", level(0.5f, 4800))});
    auto& w = openProps(t);
    w.hscPan(0).setValue(c.pan);
    w.hscVol(0).setValue(c.vol);
    // The values in the buffer are compared exactly, because the sound cannot tell 9999 from
    // 10000: both leave a level near 0.000005, far below the tolerance used for the rendered
    // frames.
    EXPECT_EQ(t.engine().DSBuffer(0).GetPan(), c.panSet);
    EXPECT_EQ(t.engine().DSBuffer(0).GetVolume(), c.volSet);
    hit(t, 0);
    const auto f = t.render(1000);
    EXPECT_NEAR(left(f, 500), 0.5 * c.left, 1e-4);
    EXPECT_NEAR(right(f, 500), 0.5 * c.right, 1e-4);
  }
}

TEST(SampleProperties, PauseStopsAndPlaysOnFromTheSamePosition) {
  const int n = 4800;
  for (bool looped : {false, true}) {
    SCOPED_TRACE(looped ? "loop ticked" : "loop unticked");
    TestProgram t;
    t.start();
    rampBank(t, n);
    auto& w = openProps(t);
    if (looped) w.chkLoop(0).click();
    hit(t, 0);
    // Puts the position at frame 1000, from which the checks after the pause count.
    t.render(1000);
    w.cmbPause(0).click();
    EXPECT_EQ(w.cmbPause(0).Caption(), ">");
    const auto paused = t.render(2000);
    // The first 200 frames are left out because the fade after the stop falls there.
    EXPECT_EQ(peak(paused, 0, 200), 0.0f);  // silent after the stop's short fade
    // A paused buffer reports 0 even if it was looping, so its status alone does not tell a pause
    // from the end of the sound.
    EXPECT_EQ(t.engine().DSBuffer(0).GetStatus(), 0);
    w.cmbPause(0).click();
    EXPECT_EQ(w.cmbPause(0).Caption(), "| |");
    const auto resumed = t.render(n);
    // The 2000 silent frames must not have moved the position. Index 3799 is frame 4799, the last
    // one of the file.
    for (long k : {0L, 1000L, 3799L}) EXPECT_NEAR(left(resumed, size_t(k)), rampAt(n, 1000 + k), 2e-4) << k;
    // After the end of the sound: silence, or the sound again from its start.
    EXPECT_NEAR(left(resumed, 3800 + 100), looped ? rampAt(n, 100) : 0.0f, 2e-4);
    // Playing on has to keep the loop, though the status was 0 during the pause.
    EXPECT_EQ(t.engine().DSBuffer(0).GetStatus(), looped ? 5 : 0);
  }
}

TEST(SampleProperties, PauseOnASilentSampleOnlyChangesTheCaption) {
  TestProgram t;
  t.start();
  rampBank(t, 4800);
  auto& w = openProps(t);
  // The button changes its caption even though the sample was never hit and there is nothing to
  // stop.
  w.cmbPause(0).click();
  EXPECT_EQ(w.cmbPause(0).Caption(), ">");
  EXPECT_EQ(peak(t.render(1000), 0), 0.0f);
  w.cmbPause(0).click();  // plays from where the sample stands: its beginning
  const auto f = t.render(1000);
  EXPECT_NEAR(left(f, 0), rampAt(4800, 0), 2e-4);
  EXPECT_NEAR(left(f, 999), rampAt(4800, 999), 2e-4);
}

TEST(SampleProperties, TheLoopBoxSwitchesASoundingSample) {
  const int n = 4800;
  struct Case {
    const char* what;
    bool tickedBeforeHit;  // the hit plays looped
    bool hit;
    bool tickedAfter;      // the box's value after the click
    int32_t status;        // after the sound's end: 5 looping on, 0 stopped
  };
  const Case cases[] = {
      {"ticked while playing once: loops on without restarting", false, true, true, 5},
      {"unticked while looping: plays out the pass and stops", true, true, false, 0},
      {"ticked while silent: starts nothing", false, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    t.start();
    rampBank(t, n);
    auto& w = openProps(t);
    if (c.tickedBeforeHit) w.chkLoop(0).click();
    if (c.hit) hit(t, 0);
    // Stops at frame 3000 of 4800, so the click falls in the middle of a pass with 1800 frames
    // still to play.
    const auto before = t.render(3000);
    w.chkLoop(0).click();
    ASSERT_EQ(w.chkLoop(0).Value(), c.tickedAfter ? 1 : 0);
    const auto after = t.render(2000);
    if (c.hit) {
      EXPECT_NEAR(left(before, 2999), rampAt(n, 2999), 2e-4);
      // The first frame after the click follows frame 2999 directly. A restart would show 0.1 here
      // instead of 0.6.
      EXPECT_NEAR(left(after, 0), rampAt(n, 3000), 2e-4);  // no restart
      EXPECT_NEAR(left(after, 1700), rampAt(n, 4700), 2e-4);
      // 100 frames past the end: the next pass, or silence.
      EXPECT_NEAR(left(after, 1900), c.status == 5 ? rampAt(n, 100) : 0.0f, 2e-4);
    } else {
      EXPECT_EQ(peak(after, 0), 0.0f);
    }
    // By now 5000 frames have been rendered, 200 more than one pass, so a sample playing once has
    // reached its end.
    EXPECT_EQ(t.engine().DSBuffer(0).GetStatus(), c.status);
  }
}

TEST(SampleProperties, TickingTheBoxOfASilentSampleMakesTheNextHitLoop) {
  TestProgram t;
  t.start();
  rampBank(t, 4800);
  auto& w = openProps(t);
  w.chkLoop(0).click();
  hit(t, 0);
  const auto f = t.render(4800 + 1000);
  // Output frame 5300 is frame 500 of the second pass, which is heard only if the hit took the
  // loop from the box.
  EXPECT_NEAR(left(f, 4800 + 500), rampAt(4800, 500), 2e-4);
  EXPECT_EQ(t.engine().DSBuffer(0).GetStatus(), 5);
}

TEST(SampleProperties, AReopenedWindowStartsAfreshWhileTheSampleLoopsOn) {
  const int n = 4800;
  TestProgram t;
  t.start();
  rampBank(t, n);
  auto& w = openProps(t);
  w.chkLoop(0).click();
  w.hscVol(0).setValue(-1);
  w.hscPan(0).setValue(2);
  w.hscFre(0).setValue(2400);
  w.cmbPause(0).click();  // ">" on a silent sample
  // The hit starts the sample although its button shows ">", since the trigger pays no attention
  // to the caption.
  hit(t, 0);
  t.render(1000);
  // Closing unloads the window, so from here on the test uses the reference from the new opening
  // and no longer w.
  ASSERT_TRUE(w.userClose());
  EXPECT_FALSE(t.p().loaded<frmVar>());
  auto& again = openProps(t);
  EXPECT_EQ(again.chkLoop(0).Value(), 0);
  EXPECT_EQ(again.hscVol(0).Value(), 0);
  EXPECT_EQ(again.hscPan(0).Value(), 0);
  EXPECT_EQ(again.hscFre(0).Value(), 2400);  // read from the buffer
  EXPECT_EQ(again.cmbPause(0).Caption(), "| |");
  // The new volume bar shows 0 while the buffer is still at -1 * 500. Loading the window does not
  // write the bar's start value to the buffer.
  EXPECT_EQ(t.engine().DSBuffer(0).GetVolume(), -500);  // the buffer keeps what was set
  EXPECT_EQ(t.engine().DSBuffer(0).GetStatus(), 5);
  // Ticking the box now: the handler sees a looping sample, which plays out its pass.
  again.chkLoop(0).click();
  // At 24000 Hz a pass lasts 9600 output frames, and 1000 of them have been played. The sound ends
  // about 8600 frames in, before the stretch from 9600 on that must be silent.
  const auto f = t.render(3 * n);
  EXPECT_EQ(t.engine().DSBuffer(0).GetStatus(), 0);
  EXPECT_EQ(peak(f, 0, 2 * n), 0.0f);
}

TEST(SampleProperties, BarsKeepTheContractOtherToolsRelyOn) {
  TestProgram t;
  t.start();
  rampBank(t, 4800);
  auto& w = openProps(t);
  // The reference can be kept for the whole test because no further "Done" replaces the buffer.
  auto& b = t.engine().DSBuffer(0);
  // A new value applies at once.
  w.hscFre(0).setValue(2205);
  EXPECT_EQ(b.GetFrequency(), 22050);
  // Writing the current value again applies nothing, even when the buffer
  // has changed since.
  b.SetFrequency(30000);
  w.hscFre(0).setValue(2205);
  // The bar acts on a change of its own value and does not compare itself with the buffer. A tool
  // that has to force a rate cannot do so by writing the same value twice.
  EXPECT_EQ(b.GetFrequency(), 30000);
  // A value outside the bar's range is refused with error 380; nothing changes.
  struct Out {
    ScrollBar& bar;
    int value;
  };
  // Each value is one step outside its bar's range, so a limit that is off by one would be caught.
  for (const Out& o : {Out{w.hscFre(0), 10001}, Out{w.hscFre(0), 9}, Out{w.hscVol(0), 1}, Out{w.hscPan(0), -4}}) {
    const int before = o.bar.Value();
    // Stays 0 if no error is raised, which then fails the comparison below.
    int number = 0;
    try {
      o.bar.setValue(o.value);
    } catch (const vb::RuntimeError& e) {
      number = e.number();
    }
    EXPECT_EQ(number, vb::errInvalidProperty) << o.bar.name().toStdString() << " " << o.value;
    EXPECT_EQ(o.bar.Value(), before);
  }
  // Still the rate set directly above. The refused values reached neither the bar nor the buffer.
  EXPECT_EQ(b.GetFrequency(), 30000);
  EXPECT_EQ(b.GetVolume(), 0);
  EXPECT_EQ(b.GetPan(), 0);
  // The loop box set from code switches a sounding sample at once.
  hit(t, 0);
  // The sample has to be sounding at this point, because ticking the box of a silent one starts
  // nothing.
  t.render(100);
  w.chkLoop(0).setValue(vbChecked);
  EXPECT_EQ(b.GetStatus(), 5);
}

TEST(SampleProperties, RowsWithoutABufferIgnoreEverythingAndReportNothing) {
  struct Case {
    const char* what;
    int openRows;  // bank when the window opens (0: after an empty first slot)
    int bankAfter;  // the bank then loaded, -1 for none
  };
  // All three cases end with enabled rows that have no buffer. In the last one the window opens
  // after a failed "Done", which leaves the old count of four in place, so four rows are enabled
  // over empty entries.
  const Case cases[] = {
      {"rows left enabled from a larger bank", 4, 2},
      {"every row after an empty first slot", 4, 0},
      {"the window opened after the buffers were released", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    t.start();
    const auto files = levelFiles(t, 4);
    if (c.openRows > 0) {
      loadBank(t, std::vector<QString>(files.begin(), files.begin() + c.openRows));
      openProps(t);
    } else {
      loadBank(t, files);
      t.form<FrmReworked>().LoadSamples().click();
      chooseFile(t, 0, std::nullopt);
      done(t);  // "Try Again...": every buffer released
      openProps(t);
    }
    if (c.bankAfter > 0) {
      t.form<FrmReworked>().LoadSamples().click();
      // The emptied slot's number is the size of the new bank: a gap at slot 2 leaves samples 0
      // and 1.
      chooseFile(t, c.bankAfter, std::nullopt);
      done(t);
    } else if (c.bankAfter == 0) {
      t.form<FrmReworked>().LoadSamples().click();
      chooseFile(t, 0, std::nullopt);
      done(t);
    }
    // Some cases have already shown "Try Again...", so the later check compares with this number
    // and not with zero.
    const size_t boxes = t.host.messages().size();
    auto& w = props(t);
    // The first row without a buffer: 2 after the bank shrank to two, 0 when every buffer is gone.
    const int first = c.bankAfter > 0 ? c.bankAfter : 0;
    for (int i = first; i < 4; ++i) {
      SCOPED_TRACE(i);
      // Without this the test could pass for the wrong reason, since a disabled row would not
      // react to the user in the first place.
      ASSERT_TRUE(w.cmbPause(i).Enabled());
      w.hscVol(i).userAction(ScrollBar::ArrowUp);
      w.hscPan(i).userAction(ScrollBar::ArrowDown);
      w.hscFre(i).userAction(ScrollBar::TrackDown);
      w.chkLoop(i).click();
      w.cmbPause(i).click();
      EXPECT_EQ(w.cmbPause(i).Caption(), "| |");  // nothing was paused
    }
    EXPECT_EQ(t.host.messages().size(), boxes);
    EXPECT_FALSE(t.ended());
    // Neither the ticked loop boxes nor the pause buttons may have started a sample.
    EXPECT_EQ(peak(t.render(1000), 0), 0.0f);
  }
}
