// The Cross Fader: its faders, the coupling, the swap, and the exchange with
// the Sample Properties volume bars.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>
#include <functional>

#include "samples/BankFixture.h"
#include "tools/frmCrossFade.h"

using namespace forms;
using namespace bank;

namespace {

frmCrossFade& fader(TestProgram& t) { return t.form<frmCrossFade>(); }
frmVar& props(TestProgram& t) { return t.form<frmVar>(); }

// Tools > "Cross Fader", as the user opens it.
frmCrossFade& openFader(TestProgram& t) {
  t.form<FrmReworked>().CrossFader().click();
  return fader(t);
}

// A started program with a bank of n samples and the Cross Fader open.
frmCrossFade& faderOnBank(TestProgram& t, int n) {
  t.start();
  loadBank(t, levelFiles(t, n));
  return openFader(t);
}

// A user's clicks on a fader's lower arrow: each moves it one step down.
void stepDown(ScrollBar& bar, int steps = 1) {
  for (int i = 0; i < steps; ++i) bar.userAction(ScrollBar::ArrowDown);
}
// Picks entry "n" from a combo's list.
void pick(ComboBox& combo, int n) { combo.userSelect(n - 1); }
void couple(frmCrossFade& w) { w.cmbEnable().click(); }

// The gain heard from sample i alone (a level sample at 0.05 * (i + 1)).
double heardGain(TestProgram& t, int i) {
  hit(t, i);
  const auto f = t.render(6000);
  return left(f, 500) / (0.05 * (i + 1));
}
double gainOf(int32_t hundredthsOfADecibel) { return std::pow(10.0, hundredthsOfADecibel / 2000.0); }

void expectVolumes(TestProgram& t, const std::vector<int32_t>& volumes) {
  for (size_t i = 0; i < volumes.size(); ++i) {
    EXPECT_EQ(t.engine().DSBuffer(int(i)).GetVolume(), volumes[i]) << "sample " << i + 1;
    EXPECT_EQ(props(t).hscVol(int(i)).Value() * 500, volumes[i]) << "bar of sample " << i + 1;
  }
}

}  // namespace

TEST(CrossFader, LoadsWithItsControlsWhereTheyBelong) {
  TestProgram t;
  auto& w = faderOnBank(t, 3);
  EXPECT_EQ(w.Caption(), "Cross Fade");
  EXPECT_EQ(w.ScaleWidth(), 1545);
  EXPECT_EQ(w.ScaleHeight(), 2850);
  EXPECT_EQ(w.BackColor(), QColor(Qt::black));
  EXPECT_TRUE(w.Visible());
  EXPECT_TRUE(w.isActive());
  struct Place {
    Control& c;
    double left, top, width, height;
  };
  for (const Place& p : {Place{w.comSample(0), 105, 68, 615, 315}, Place{w.comSample(1), 825, 68, 615, 315},
                         Place{w.vscVol(0), 120, 428, 255, 1935}, Place{w.vscVol(1), 1200, 428, 255, 1935},
                         Place{w.cmbFlick(), 600, 900, 315, 975}, Place{w.cmbEnable(), 120, 2460, 1335, 315}}) {
    SCOPED_TRACE(p.c.name().toStdString() + " " + std::to_string(p.c.Index));
    EXPECT_EQ(p.c.Left(), p.left);
    EXPECT_EQ(p.c.Top(), p.top);
    EXPECT_EQ(p.c.Width(), p.width);
    EXPECT_EQ(p.c.Height(), p.height);
  }
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(w.comSample(k).Text(), "1");
    ASSERT_EQ(w.comSample(k).ListCount(), 3);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(w.comSample(k).List(n), QString::number(n + 1));
    EXPECT_EQ(w.vscVol(k).Min(), 0);
    EXPECT_EQ(w.vscVol(k).Max(), -5);
    EXPECT_EQ(w.vscVol(k).SmallChange(), 1);
    EXPECT_EQ(w.vscVol(k).LargeChange(), 1);
    EXPECT_EQ(w.vscVol(k).Value(), 0);
  }
  EXPECT_EQ(w.cmbEnable().Caption(), "Enable");
  EXPECT_EQ(w.cmbFlick().Caption(), "[]");
}

TEST(CrossFader, FadersSwapAndCouplingSetTheTwoSamplesVolumes) {
  struct Case {
    const char* what;
    int bank;
    std::function<void(TestProgram&, frmCrossFade&)> act;
    int left, right;               // the faders afterwards
    std::vector<int32_t> volumes;  // each sample's buffer volume afterwards
  };
  auto oneTwoCoupled = [](TestProgram&, frmCrossFade& w) {
    pick(w.comSample(1), 2);
    couple(w);
  };
  const Case cases[] = {
      {"both combos \"1\", coupled: the other fader follows, no opposite step",
       2,
       [](TestProgram&, frmCrossFade& w) {
         couple(w);
         stepDown(w.vscVol(0), 2);
       },
       -2,
       -2,
       {-1000, 0}},
      {"\"1\" and \"2\" coupled, left one step down",
       2,
       [&](TestProgram& t, frmCrossFade& w) {
         oneTwoCoupled(t, w);
         stepDown(w.vscVol(0));
       },
       -1,
       -4,
       {-500, -2000}},
      {"the same, then the swap",
       2,
       [&](TestProgram& t, frmCrossFade& w) {
         oneTwoCoupled(t, w);
         stepDown(w.vscVol(0));
         w.cmbFlick().click();
       },
       -4,
       -1,
       {-2000, -500}},
      {"coupled, the right thumb dragged to -3 and released",
       2,
       [&](TestProgram& t, frmCrossFade& w) {
         oneTwoCoupled(t, w);
         w.vscVol(1).userDrag(-3);
       },
       -2,
       -3,
       {-1000, -1500}},
      {"coupled, a click on the track below the left thumb",
       2,
       [&](TestProgram& t, frmCrossFade& w) {
         oneTwoCoupled(t, w);
         w.vscVol(0).userAction(ScrollBar::TrackDown);
       },
       -1,
       -4,
       {-500, -2000}},
      {"coupling off: each fader sets its own sample",
       2,
       [](TestProgram&, frmCrossFade& w) {
         pick(w.comSample(1), 2);
         stepDown(w.vscVol(0));
         stepDown(w.vscVol(1), 3);
       },
       -1,
       -3,
       {-500, -1500}},
      {"coupling off, then the swap",
       2,
       [](TestProgram&, frmCrossFade& w) {
         pick(w.comSample(1), 2);
         stepDown(w.vscVol(0));
         stepDown(w.vscVol(1), 3);
         w.cmbFlick().click();
       },
       -3,
       -1,
       {-1500, -500}},
      {"coupled, picking \"2\" on the right pulls the left fader to -5",
       3,
       [](TestProgram&, frmCrossFade& w) {
         pick(w.comSample(1), 3);
         couple(w);
         stepDown(w.vscVol(0));  // left -1, right -4
         pick(w.comSample(1), 2);
       },
       -5,
       0,
       {-2500, 0, -2000}},
      {"coupled, sample 2's volume bar moved to -3",
       2,
       [&](TestProgram& t, frmCrossFade& w) {
         oneTwoCoupled(t, w);
         props(t).hscVol(1).userDrag(-3);
       },
       -2,
       -3,
       {-1000, -1500}},
      {"coupled, sample 2's volume bar moved by its arrow",
       2,
       [&](TestProgram& t, frmCrossFade& w) {
         oneTwoCoupled(t, w);
         props(t).hscVol(1).userAction(ScrollBar::ArrowUp);
       },
       -4,
       -1,
       {-2000, -500}},
      {"picking a sample shows its step without changing a volume",
       3,
       [](TestProgram& t, frmCrossFade& w) {
         props(t).hscVol(2).userDrag(-4);  // no fader shows sample 3
         pick(w.comSample(0), 3);
       },
       -4,
       0,
       {0, 0, -2000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    auto& w = faderOnBank(t, c.bank);
    c.act(t, w);
    EXPECT_EQ(w.vscVol(0).Value(), c.left);
    EXPECT_EQ(w.vscVol(1).Value(), c.right);
    expectVolumes(t, c.volumes);
    EXPECT_TRUE(t.host.messages().empty());
  }
}

TEST(CrossFader, CoupledFadersChangeTheLevelsHeard) {
  TestProgram t;
  auto& w = faderOnBank(t, 2);
  pick(w.comSample(1), 2);
  couple(w);
  stepDown(w.vscVol(0));
  EXPECT_NEAR(heardGain(t, 0), gainOf(-500), 1e-3);
  EXPECT_NEAR(heardGain(t, 1), gainOf(-2000), 1e-3);
  w.cmbFlick().click();
  EXPECT_NEAR(heardGain(t, 0), gainOf(-2000), 1e-3);
  EXPECT_NEAR(heardGain(t, 1), gainOf(-500), 1e-3);
}

TEST(CrossFader, EnterOrLeavingATypedListMovesNoFader) {
  // Coupled, the left fader one step down; the user types "2" into the right
  // list with the keyboard and presses Enter, or clicks elsewhere.
  struct Case {
    const char* what;
    int key;  // 0: the focus moves to the left fader instead
  };
  for (const Case& c : {Case{"Enter", Qt::Key_Return}, Case{"keypad Enter", Qt::Key_Enter}, Case{"focus out", 0}}) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    auto& w = faderOnBank(t, 2);
    couple(w);
    stepDown(w.vscVol(0));
    ASSERT_EQ(w.vscVol(1).Value(), -1);  // both "1": it follows
    auto* edit = static_cast<QComboBox*>(w.comSample(1).widget())->lineEdit();
    edit->setFocus();
    edit->selectAll();
    for (auto [k, text] : {std::pair{int(Qt::Key_2), "2"}, std::pair{c.key, "\r"}}) {
      if (!k) {
        w.vscVol(0).widget()->setFocus();
        continue;
      }
      QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
      QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
      QApplication::sendEvent(edit, &press);
      QApplication::sendEvent(edit, &release);
    }
    EXPECT_EQ(w.comSample(1).Text(), "2");
    EXPECT_EQ(w.vscVol(0).Value(), -1);
    EXPECT_EQ(w.vscVol(1).Value(), -1);
    expectVolumes(t, {-500, 0});
    // A pick of "2" from the list acts: the right fader takes sample 2's step
    // and the left one the opposite step.
    pick(w.comSample(1), 2);
    EXPECT_EQ(w.vscVol(1).Value(), 0);
    EXPECT_EQ(w.vscVol(0).Value(), -5);
  }
}

TEST(CrossFader, ATypedTextWaitsUntilAFaderOrAVolumeBarMoves) {
  struct Case {
    const char* what;
    std::function<void(TestProgram&, frmCrossFade&)> then;
    int right;
    int32_t second;  // sample 2's volume
  };
  const Case cases[] = {
      {"nothing else", [](TestProgram&, frmCrossFade&) {}, -1, 0},
      {"the right fader moved", [](TestProgram&, frmCrossFade& w) { stepDown(w.vscVol(1)); }, -2, -1000},
      {"sample 2's bar moved", [](TestProgram& t, frmCrossFade&) { props(t).hscVol(1).userDrag(-3); }, -3, -1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    auto& w = faderOnBank(t, 2);
    stepDown(w.vscVol(0));  // sample 1 at -500; the right fader ("1") follows
    ASSERT_EQ(w.vscVol(1).Value(), -1);
    w.comSample(1).userType("2");
    EXPECT_EQ(w.vscVol(1).Value(), -1);  // typing moves nothing
    expectVolumes(t, {-500, 0});
    c.then(t, w);
    EXPECT_EQ(w.vscVol(1).Value(), c.right);
    expectVolumes(t, {-500, c.second});
  }
}

TEST(CrossFader, TextsNamingTheSameSampleNeverPushTheFadersWithoutEnd) {
  // Coupled, "1" on the left and another text naming sample 1 on the right.
  struct Case {
    const char* right;
    int rightAfterLeftMoves;  // the Sample Properties bar moves it when the number is exactly 1
  };
  for (const Case& c : {Case{"01", -1}, Case{"1.0", -1}, Case{" 1", -1}, Case{"1.4", 0}, Case{"0.6", 0}}) {
    SCOPED_TRACE(c.right);
    TestProgram t;
    auto& w = faderOnBank(t, 2);
    couple(w);
    w.comSample(1).userType(c.right);
    stepDown(w.vscVol(0));
    EXPECT_EQ(w.vscVol(0).Value(), -1);
    EXPECT_EQ(w.vscVol(1).Value(), c.rightAfterLeftMoves);
    expectVolumes(t, {-500, 0});
    // The right fader sets sample 1 too, the left one follows through the
    // Sample Properties bar, and no opposite step is taken either.
    stepDown(w.vscVol(1), 3);
    EXPECT_EQ(t.engine().DSBuffer(0).GetVolume(), (c.rightAfterLeftMoves - 3) * 500);
    EXPECT_EQ(w.vscVol(0).Value(), c.rightAfterLeftMoves - 3);
    EXPECT_EQ(t.engine().DSBuffer(1).GetVolume(), 0);
    EXPECT_FALSE(t.ended());
  }
}

TEST(CrossFader, ATextNamingNoSampleOfTheBankChangesNoVolume) {
  // A window loaded for a bank of 4, then a bank of 2; coupled, the left
  // combo "1", the right combo naming no sample of the bank.
  struct Case {
    const char* what;
    std::function<void(TestProgram&, frmCrossFade&)> setRight;
  };
  auto typed = [](const char* text) {
    return [text](TestProgram&, frmCrossFade& w) { w.comSample(1).userType(text); };
  };
  const Case cases[] = {
      {"empty", typed("")},
      {"not a number", typed("two")},
      {"below 1", typed("0")},
      {"above 16", typed("17")},
      {"beyond the bank", typed("3")},
      {"beyond 16 bits", typed("1e10")},
      {"an entry left from a larger bank",
       [](TestProgram&, frmCrossFade& w) {
         pick(w.comSample(1), 4);
         EXPECT_EQ(w.comSample(1).Text(), "4");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    t.start();
    loadBank(t, levelFiles(t, 4));
    auto& w = openFader(t);
    // A new bank of two while the window keeps its list of four.
    t.form<FrmReworked>().LoadSamples().click();
    chooseFile(t, 2, std::nullopt);
    done(t);
    ASSERT_EQ(t.engine().LastSample, 1);
    couple(w);
    c.setRight(t, w);
    EXPECT_EQ(w.vscVol(1).Value(), 0);
    stepDown(w.vscVol(1));  // acts on nothing
    EXPECT_EQ(w.vscVol(1).Value(), -1);
    expectVolumes(t, {0, 0});
    stepDown(w.vscVol(0), 2);  // sets sample 1 only; the right fader stays
    EXPECT_EQ(w.vscVol(1).Value(), -1);
    props(t).hscVol(1).userDrag(-4);  // matches neither combo
    EXPECT_EQ(w.vscVol(0).Value(), -2);
    EXPECT_EQ(w.vscVol(1).Value(), -1);
    expectVolumes(t, {-1000, -2000});
    w.cmbFlick().click();  // the left fader takes -1; the right one sets nothing
    EXPECT_EQ(w.vscVol(0).Value(), -1);
    EXPECT_EQ(w.vscVol(1).Value(), -2);
    expectVolumes(t, {-500, -2000});
    EXPECT_TRUE(t.host.messages().empty());
    EXPECT_FALSE(t.ended());
  }
}

TEST(CrossFader, TheCouplingCaptionTogglesAndAReopenedWindowStartsAfresh) {
  TestProgram t;
  auto& w = faderOnBank(t, 2);
  for (const char* caption : {"Enabled", "Enable", "Enabled"}) {
    w.cmbEnable().click();
    EXPECT_EQ(w.cmbEnable().Caption(), caption);
  }
  pick(w.comSample(1), 2);
  stepDown(w.vscVol(0));
  ASSERT_EQ(w.vscVol(1).Value(), -4);
  ASSERT_TRUE(w.userClose());
  EXPECT_FALSE(t.p().loaded<frmCrossFade>());
  auto& again = openFader(t);
  EXPECT_TRUE(again.Visible());
  EXPECT_EQ(again.cmbEnable().Caption(), "Enable");
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(again.comSample(k).Text(), "1");
    EXPECT_EQ(again.vscVol(k).Value(), 0);
  }
  expectVolumes(t, {-500, -2000});  // the samples keep their volumes
  // Coupling is off again: one fader moves only its own sample.  The fader
  // starts at the top, so its first step (-1) is the step the sample has.
  stepDown(again.vscVol(0), 2);
  EXPECT_EQ(again.vscVol(1).Value(), -2);
  expectVolumes(t, {-1000, -2000});
}

TEST(CrossFader, AVolumeBarLoadsTheCrossFaderHiddenAndMovesBothFaders) {
  TestProgram t;
  t.start();
  loadBank(t, levelFiles(t, 2));
  t.form<FrmReworked>().SampleProperties().click();
  ASSERT_FALSE(t.p().loaded<frmCrossFade>());
  props(t).hscVol(0).userDrag(-2);
  ASSERT_TRUE(t.p().loaded<frmCrossFade>());
  auto& w = fader(t);
  EXPECT_FALSE(w.Visible());
  EXPECT_EQ(w.vscVol(0).Value(), -2);
  EXPECT_EQ(w.vscVol(1).Value(), -2);
  // Opening it then only shows it, faders as they are.
  openFader(t);
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.vscVol(0).Value(), -2);
  // Another sample's bar matches neither combo.
  props(t).hscVol(1).userDrag(-5);
  EXPECT_EQ(w.vscVol(0).Value(), -2);
  EXPECT_EQ(w.vscVol(1).Value(), -2);
}

TEST(CrossFader, UsingTheFaderLoadsSampleProperties) {
  // Its Load sets every frequency to a multiple of 10 Hz.
  TestProgram t;
  t.start();
  loadBank(t, {writeSample(t, "slow.wav", level(0.3f, 1000), 11025)});
  auto& w = openFader(t);
  ASSERT_FALSE(t.p().loaded<frmVar>());
  stepDown(w.vscVol(0));
  EXPECT_TRUE(t.p().loaded<frmVar>());
  EXPECT_FALSE(props(t).Visible());
  EXPECT_EQ(t.engine().DSBuffer(0).GetFrequency(), 11020);
  EXPECT_EQ(t.engine().DSBuffer(0).GetVolume(), -500);
}
