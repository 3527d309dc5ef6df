// The Modulate window: the settings it stores per slot, and what the trigger
// does with them at each start of a sample.
#include <gtest/gtest.h>

#include <QPalette>
#include <QWidget>

#include <cmath>
#include <functional>

#include "samples/BankFixture.h"
#include "tools/frmModulate.h"

using namespace forms;
using namespace bank;

namespace {

// The largest float below 1 is the top end of a draw in [0, 1), so it makes a random step as large
// as its depth allows.
const float kAlmostOne = std::nextafter(1.0f, 0.0f);
constexpr int kFrames = 4800;
// A level that 16-bit samples hold exactly.
constexpr double kLevel = 0.0625;

frmModulate& modulate(TestProgram& t) { return t.form<frmModulate>(); }

// Tools > "Modulate", as the user opens it.
frmModulate& openModulate(TestProgram& t) {
  t.form<FrmReworked>().Modulate().click();
  return modulate(t);
}

// The bank is loaded before the window opens because the window keeps the sample list it had at
// opening. The n files are all the same constant tone, so any difference in level or length that
// is heard comes from the settings.
frmModulate& modulateOnBank(TestProgram& t, int n) {
  t.start();
  std::vector<QString> files;
  for (int i = 0; i < n; ++i)
    files.push_back(writeSample(t, QStringLiteral("s%1.wav").arg(i), level(float(kLevel), kFrames)));
  loadBank(t, files);
  return openModulate(t);
}

// What the window shows for the chosen sample.
struct Shown {
  int vol, pan, fre;
  int ticked;
};
// Besides reading the controls, this checks that each number label agrees with its scroll bar, so
// every expectShown call covers the labels too.
Shown shown(frmModulate& w) {
  EXPECT_EQ(w.lblVolPer().Caption(), QString::number(w.hscVol().Value()));
  EXPECT_EQ(w.lblPanPer().Caption(), QString::number(w.hscPan().Value()));
  EXPECT_EQ(w.lblFrePer().Caption(), QString::number(w.hscFre().Value()));
  return {w.hscVol().Value(), w.hscPan().Value(), w.hscFre().Value(), w.chkModulate().Value()};
}
void expectShown(frmModulate& w, Shown want) {
  const Shown s = shown(w);
  EXPECT_EQ(s.vol, want.vol);
  EXPECT_EQ(s.pan, want.pan);
  EXPECT_EQ(s.fre, want.fre);
  EXPECT_EQ(s.ticked, want.ticked);
}

// The engine's settings, all 16 slots.
struct Stored {
  // A ticked slot holds -1 and an unticked one 0, unlike the check box, whose Value is 1 when
  // ticked.
  std::array<int16_t, 16> on;
  // Three depths per slot, in the order volume, pan, frequency, at index q + 3 * i. Slot index 1,
  // the second sample, therefore owns elements 3, 4 and 5.
  std::array<int32_t, 48> depths;
  // Whole arrays are compared, so one equality check also proves that no other slot was touched.
  bool operator==(const Stored&) const = default;
};
Stored stored(TestProgram& t) {
  Stored s{t.engine().ModulateOn, {}};
  for (int i = 0; i < 16; ++i)
    for (int q = 0; q < 3; ++q) s.depths[size_t(q + 3 * i)] = t.engine().Modulation(q, i);
  return s;
}

// n is the sample number as the list shows it, counted from 1, while the combo box index and the
// engine's slots count from 0.
void choose(frmModulate& w, int n) { w.cmbSamples().userSelect(n - 1); }

}  // namespace

TEST(Modulate, LoadsWithItsRowsAndTheFirstSampleShown) {
  TestProgram t;
  auto& w = modulateOnBank(t, 3);
  EXPECT_EQ(w.Caption(), "Modulate");
  EXPECT_EQ(w.BackColor(), QColor(Qt::black));
  EXPECT_TRUE(w.Visible());
  ASSERT_EQ(w.cmbSamples().ListCount(), 3);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(w.cmbSamples().List(n), QString::number(n + 1));
  EXPECT_EQ(w.cmbSamples().Text(), "1");
  EXPECT_EQ(w.chkModulate().Caption(), "Modulate");
  EXPECT_GT(w.chkModulate().Left(), w.cmbSamples().Left() + w.cmbSamples().Width() - 1);
  EXPECT_EQ(w.chkModulate().ForeColor(), QColor(Qt::white));
  // White caption on black, and a box that stays visible: white with a dark tick.
  const QPalette box = w.chkModulate().widget()->palette();
  EXPECT_EQ(box.color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_EQ(box.color(box.currentColorGroup(), w.chkModulate().widget()->backgroundRole()), QColor(Qt::black));
  EXPECT_EQ(box.color(QPalette::Base), QColor(Qt::white));
  EXPECT_NE(box.color(QPalette::Text), QColor(Qt::white));
  struct Row {
    Label& name;
    const char* caption;
    ScrollBar& bar;
    Label& value;
    double top;
  };
  // The row order matches the index of lblPercent: 0 is volume, 1 pan, 2 frequency.
  const Row rows[] = {{w.lblVolume(), "Volume", w.hscVol(), w.lblVolPer(), 600},
                      {w.lblPan(), "Pan", w.hscPan(), w.lblPanPer(), 960},
                      {w.lblFrequency(), "Frequency", w.hscFre(), w.lblFrePer(), 1320}};
  for (int q = 0; q < 3; ++q) {
    const Row& r = rows[q];
    SCOPED_TRACE(r.caption);
    EXPECT_EQ(r.name.Caption(), r.caption);
    EXPECT_EQ(r.value.Caption(), "0");
    EXPECT_EQ(w.lblPercent(q).Caption(), "%");
    const Control* inOrder[] = {&r.name, &r.bar, &r.value, &w.lblPercent(q)};
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(inOrder[c]->Top(), r.top) << c;
      EXPECT_GT(inOrder[c]->Top(), w.cmbSamples().Top() + w.cmbSamples().Height() - 1) << c;
      // Each control must begin at or after the right edge of the one before it, so nothing in a
      // row overlaps.
      if (c > 0) EXPECT_GE(inOrder[c]->Left(), inOrder[c - 1]->Left() + inOrder[c - 1]->Width()) << c;
    }
    EXPECT_EQ(r.name.ForeColor(), QColor(Qt::white));
    EXPECT_EQ(r.bar.Min(), 0);
    EXPECT_EQ(r.bar.Max(), 100);
    EXPECT_EQ(r.bar.SmallChange(), 1);
    EXPECT_EQ(r.bar.LargeChange(), 10);
  }
  EXPECT_LE(w.lblPercent(2).Left() + w.lblPercent(2).Width(), w.ScaleWidth());
  EXPECT_LE(w.lblPercent(2).Top() + w.lblPercent(2).Height(), w.ScaleHeight());
}

TEST(Modulate, AtTheFirstOpeningEverySampleShowsNoModulation) {
  TestProgram t;
  auto& w = modulateOnBank(t, 16);
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    choose(w, n);
    expectShown(w, {0, 0, 0, vbUnchecked});
  }
  // Stored{} is all zeros. Stepping through all 16 samples must leave it so, which means that
  // showing a slot writes nothing to it.
  EXPECT_EQ(stored(t), Stored{});
}

TEST(Modulate, TheControlsSetTheChosenSlotsSettings) {
  struct Case {
    const char* what;
    std::function<void(frmModulate&)> act;
    Shown shows;
  };
  const Case cases[] = {
      {"volume dragged to 30", [](frmModulate& w) { w.hscVol().userDrag(30); }, {30, 0, 0, 0}},
      {"pan: a click on the track", [](frmModulate& w) { w.hscPan().userAction(ScrollBar::TrackDown); }, {0, 10, 0, 0}},
      {"frequency: two clicks on the arrow",
       [](frmModulate& w) {
         // Each arrow click moves the bar by SmallChange, 1, so two clicks give 2. The track click
         // in the case above moves it by LargeChange, 10.
         w.hscFre().userAction(ScrollBar::ArrowDown);
         w.hscFre().userAction(ScrollBar::ArrowDown);
       },
       {0, 0, 2, 0}},
      {"the box ticked", [](frmModulate& w) { w.chkModulate().click(); }, {0, 0, 0, vbChecked}},
      {"the box ticked and unticked",
       [](frmModulate& w) {
         w.chkModulate().click();
         w.chkModulate().click();
       },
       {0, 0, 0, vbUnchecked}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh program per case keeps one case's settings out of the next.
    TestProgram t;
    auto& w = modulateOnBank(t, 4);
    choose(w, 2);
    c.act(w);
    expectShown(w, c.shows);
    Stored want{};
    // The second sample is chosen, so the expected values go to on[1] and depths[3] to depths[5].
    // For the pan case that is depths[4] = 10 with everything else 0.
    want.on[1] = c.shows.ticked ? -1 : 0;
    want.depths[3] = c.shows.vol;
    want.depths[4] = c.shows.pan;
    want.depths[5] = c.shows.fre;
    EXPECT_EQ(stored(t), want);
    // Choosing another sample and coming back shows the same; the other
    // sample's settings are untouched.
    choose(w, 1);
    expectShown(w, {0, 0, 0, vbUnchecked});
    choose(w, 2);
    expectShown(w, c.shows);
    EXPECT_EQ(stored(t), want);
  }
}

TEST(Modulate, ChoosingASampleChangesNoStoredValue) {
  TestProgram t;
  auto& w = modulateOnBank(t, 4);
  // The four rows differ from each other, so a value shown from or stored in the wrong slot is
  // noticed.
  const Shown settings[4] = {{5, 60, 100, 1}, {30, 0, 7, 0}, {0, 0, 0, 1}, {100, 100, 100, 0}};
  for (int n = 1; n <= 4; ++n) {
    choose(w, n);
    w.hscVol().userDrag(settings[n - 1].vol);
    w.hscPan().userDrag(settings[n - 1].pan);
    w.hscFre().userDrag(settings[n - 1].fre);
    // A click toggles the box. Each slot starts unticked, so a single click ticks it.
    if (settings[n - 1].ticked) w.chkModulate().click();
  }
  const Stored before = stored(t);
  // The order jumps both ways and picks 2 twice running, so choosing the sample already shown is
  // covered as well.
  for (int n : {1, 4, 2, 2, 3, 1, 3, 4}) {
    SCOPED_TRACE(n);
    choose(w, n);
    expectShown(w, settings[n - 1]);
    // Choosing a sample moves the bars and the box to that slot's values. If those moves were
    // stored under the previous slot, this comparison would fail.
    EXPECT_EQ(stored(t), before);
  }
}

TEST(Modulate, SettingsSurviveClosingTheWindowAndANewBank) {
  TestProgram t;
  auto& w = modulateOnBank(t, 4);
  choose(w, 3);
  w.hscVol().userDrag(40);
  w.hscFre().userDrag(12);
  w.chkModulate().click();
  choose(w, 1);  // the sample shown when the window opens again
  w.hscVol().userDrag(25);
  w.hscPan().userDrag(70);
  w.hscFre().userDrag(3);
  w.chkModulate().click();
  // The window closes with sample 2 chosen, so the "1" seen after reopening shows that the choice
  // itself is not kept.
  choose(w, 2);
  const Stored before = stored(t);
  ASSERT_TRUE(w.userClose());
  // The form is unloaded here, so what the reopened window shows has to come from the engine and
  // not from leftover controls.
  EXPECT_FALSE(t.p().loaded<frmModulate>());
  t.form<FrmReworked>().LoadSamples().click();
  setSlots(t, 8);
  for (int i = 4; i < 8; ++i) chooseFile(t, i, writeSample(t, QStringLiteral("more%1.wav").arg(i), level(0.1f, 100)));
  done(t);
  ASSERT_EQ(t.engine().LastSample, 7);
  EXPECT_EQ(stored(t), before);
  auto& again = openModulate(t);
  EXPECT_EQ(again.cmbSamples().ListCount(), 8);
  EXPECT_EQ(again.cmbSamples().Text(), "1");
  expectShown(again, {25, 70, 3, vbChecked});
  choose(again, 3);
  expectShown(again, {40, 0, 12, vbChecked});
  EXPECT_EQ(stored(t), before);
}

TEST(Modulate, AWindowLeftOpenKeepsItsListAndEditsThatSlot) {
  // A smaller bank while the window stays open: slot 4 can still be set,
  // and takes effect when a later bank fills it.
  TestProgram t;
  auto& w = modulateOnBank(t, 4);
  t.form<FrmReworked>().LoadSamples().click();
  chooseFile(t, 2, std::nullopt);
  done(t);
  // Emptying slot index 2 ends the bank at index 1, even though the fourth slot still had its
  // file.
  ASSERT_EQ(t.engine().LastSample, 1);
  ASSERT_EQ(w.cmbSamples().ListCount(), 4);
  choose(w, 4);
  w.hscPan().userDrag(100);
  w.chkModulate().click();
  // The arguments are the quantity, then the slot index: 1 is pan and 3 is the fourth slot.
  EXPECT_EQ(t.engine().Modulation(1, 3), 100);
  EXPECT_EQ(t.engine().ModulateOn[3], -1);
}

TEST(Modulate, TheTriggerVariesATickedSampleFromItsNextStart) {
  struct Case {
    const char* what;
    bool ticked;
    Shown depths;
    // A varied quantity takes two draws, the first for the size of the step. The second is 0.2
    // where the step goes down and 0.7 where it goes up. An unticked box or a depth of 0 takes no
    // draws.
    std::vector<float> draws;  // the random draws the hit takes
    double gain;               // heard on the left
    double speed;              // frames of the file per output frame
  };
  // Volumes are in hundredths of a decibel, so the amplitude factor is 10^(v / 2000). -1000 is -10
  // dB, about 0.316, and -5000 is -50 dB, about 0.00316.
  const double minus1000 = std::pow(10.0, -1000 / 2000.0);
  const Case cases[] = {
      {"depths set, the box unticked: the Sample Properties settings stand",
       false,
       {100, 100, 100, 0},
       {},
       minus1000,
       0.5},
      {"ticked, all depths 0: full volume, centre, the loaded frequency", true, {0, 0, 0, 0}, {}, 1, 1},
      {"ticked, volume depth 100: down by 50 dB at most",
       true,
       {100, 0, 0, 0},
       {kAlmostOne, 0.2f},
       std::pow(10.0, -5000 / 2000.0),
       1},
      {"ticked, frequency depth 10: up by 4995 Hz at most",
       true,
       {0, 0, 10, 0},
       {kAlmostOne, 0.7f},
       1,
       (48000.0 + 4995.0) / 48000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    auto& w = modulateOnBank(t, 1);
    auto& props = t.form<frmVar>();
    // These Sample Properties values are audible in the unticked case as -1000 and half speed. The
    // ticked cases must replace them, starting from full volume and the loaded frequency.
    props.hscVol(0).setValue(-2);
    props.hscFre(0).setValue(2400);
    w.hscVol().userDrag(c.depths.vol);
    w.hscPan().userDrag(c.depths.pan);
    w.hscFre().userDrag(c.depths.fre);
    if (c.ticked) w.chkModulate().click();
    size_t next = 0;
    // The counter also advances past the end of the list, so a draw too many fails the count check
    // below just as a draw too few does.
    t.p().rt.rndOverride = [&] { return next < c.draws.size() ? c.draws[next++] : (++next, 0.5f); };
    hit(t, 0);
    EXPECT_EQ(next, c.draws.size());
    // Long enough for the slowest case: at speed 0.5 the 4800 frames last 9600, and 14400 are
    // rendered. At 52995 Hz the sound ends after about 4348.
    const auto f = t.render(3 * kFrames);
    EXPECT_NEAR(left(f, 500), kLevel * c.gain, 1e-6);
    EXPECT_NEAR(right(f, 500), kLevel * c.gain, 1e-6);  // centre pan
    EXPECT_NEAR(double(soundEnd(f)), kFrames / c.speed, 3.0);
  }
}

TEST(Modulate, ABoxTickedWithDepthsZeroResetsTheSampleAtEveryStart) {
  TestProgram t;
  auto& w = modulateOnBank(t, 1);
  w.chkModulate().click();
  auto& props = t.form<frmVar>();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Volume and frequency get a new value each round, so every start has a fresh change to undo.
    props.hscVol(0).setValue(-1 - round);
    props.hscPan(0).setValue(3);
    props.hscFre(0).setValue(1200 + 100 * round);
    hit(t, 0);
    // At the lowest frequency set here the sound would run past these 9600 frames, so an end near
    // 4800 shows that the loaded frequency is back.
    const auto f = t.render(2 * kFrames);
    EXPECT_NEAR(left(f, 500), kLevel, 1e-6);
    EXPECT_NEAR(right(f, 500), kLevel, 1e-6);
    EXPECT_NEAR(double(soundEnd(f)), kFrames, 3.0);
    props.hscPan(0).setValue(0);  // so that the next round's 3 is a change
  }
}

TEST(Modulate, ASoundingSampleKeepsItsSoundUntilItStartsAgain) {
  TestProgram t;
  auto& w = modulateOnBank(t, 1);
  t.form<frmVar>().chkLoop(0).click();
  hit(t, 0);
  t.render(1000);
  w.hscVol().userDrag(100);
  w.chkModulate().click();
  t.p().rt.rndOverride = [] { return 0.0f; };  // the smallest step, downwards
  // Depth 100 is already stored and the box ticked, yet the level is unchanged, because the
  // settings are applied only when a sample starts.
  EXPECT_NEAR(left(t.render(1000), 500), kLevel, 1e-6);
  hit(t, 0);
  // A draw of 0 still gives a step of 1, not 0. One hundredth of a decibel lowers the level by
  // about 0.00007, well above the tolerance of 0.000001.
  EXPECT_NEAR(left(t.render(1000), 500), kLevel * std::pow(10.0, -1 / 2000.0), 1e-6);
  EXPECT_EQ(t.engine().DSBuffer(0).GetVolume(), -1);
}
