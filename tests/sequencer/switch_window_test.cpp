// The Switch window: the step grid, its step buttons and bars, Start Over,
// and what closing and reopening the window keeps.
#include <algorithm>

#include "sequencer/SwitchFixture.h"

using namespace switch_testing;

namespace {
using SwitchWindow = SwitchTest;

// A bank, but the Switch window never opened.
class SwitchNeverOpened : public SwitchTest {
 protected:
  // Replaces SwitchTest::SetUp without calling it, so openSwitch() never runs; the bank still has
  // to load, since the test hits a sample.
  void SetUp() override {
    t.start();
    loadBank(4);
  }
};

// Covers every channel, step and bar, not just the bar shown. A cell is 0 when off and -1 when on.
bool gridEmpty(const SwitchGridCells& g) {
  return std::all_of(g.cells().begin(), g.cells().end(), [](int16_t c) { return c == 0; });
}
}  // namespace

TEST_F(SwitchWindow, OpensStoppedAtTempo100ShowingChannel1Bar0) {
  auto& w = sw();
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.Caption(), "Switch");
  EXPECT_EQ(w.cmbBpm().ListCount(), 11);
  EXPECT_EQ(w.cmbBpm().Text(), "100");
  EXPECT_EQ(w.lblCurrentSample().Caption(), "1");
  EXPECT_EQ(w.lblPos().Caption(), "0");
  EXPECT_EQ(w.lblLoopLength().Caption(), "0");
  EXPECT_EQ(w.vscrollChan().Max(), 3);  // a bank of four samples: "1" to "4"
  EXPECT_EQ(shownSteps(), steps({}));
  EXPECT_TRUE(whiteMarkers().empty());
  for (auto* b : {&w.chkStop(), &w.chkPlay(), &w.chkRecord()}) {
    EXPECT_EQ(b->Value(), 0) << b->Caption().toStdString();
    EXPECT_TRUE(b->Enabled()) << b->Caption().toStdString();
  }
  EXPECT_EQ(w.chkStop().Caption(), "[]");
  EXPECT_EQ(w.chkPlay().Caption(), ">");
  EXPECT_EQ(w.chkRecord().Caption(), "O");
  // The step timer runs only once Play or Record has been clicked.
  EXPECT_FALSE(w.tmrNotify->Enabled());
}

TEST_F(SwitchWindow, AStepButtonTogglesTheCellOfTheShownChannelAndBar) {
  program(2, 0, {5});
  EXPECT_EQ(sw().lblCurrentSample().Caption(), "3");
  // Instrument counts channels from 0 while the label counts from 1, so channel 2 reads "3".
  EXPECT_EQ(sw().Instrument, 2);
  EXPECT_EQ(t.engine().SwitchGrid(2, 5, 0), -1);
  EXPECT_EQ(shownSteps(), steps({5}));
  sw().switch_(5).click();
  EXPECT_EQ(t.engine().SwitchGrid(2, 5, 0), 0);
  EXPECT_EQ(shownSteps(), steps({}));
}

TEST_F(SwitchWindow, TheBarsShowTheCellsOfTheirChannelAndBar) {
  // Two cells share a bar and two share a channel, so a display that ignored either bar would show
  // the wrong steps. Channel 0 stays empty in bar 9 to catch steps carried over from a neighbour.
  program(2, 9, {0, 15});
  program(1, 9, {7});
  program(2, 3, {4});
  struct Case {
    int channel, bar;
    std::vector<bool> shown;
    const char* channelLabel;
    const char* barLabel;
  };
  for (const Case& c : {Case{2, 9, steps({0, 15}), "3", "9"}, Case{1, 9, steps({7}), "2", "9"},
                        Case{2, 3, steps({4}), "3", "3"}, Case{0, 9, steps({}), "1", "9"}}) {
    sw().vscrollChan().userDrag(c.channel);
    sw().hscPos().userDrag(c.bar);
    EXPECT_EQ(shownSteps(), c.shown) << c.channel << "/" << c.bar;
    EXPECT_EQ(sw().lblCurrentSample().Caption(), c.channelLabel);
    EXPECT_EQ(sw().lblPos().Caption(), c.barLabel);
    EXPECT_EQ(sw().Instrument, c.channel);
  }
}

TEST_F(SwitchWindow, ACellBeyondTheLoopExtendsItAndClearingNeverShortensIt) {
  // With the loop at 3, bar 7 lies beyond it and bar 2 inside. The first case raises 3 to 7;
  // clearing that cell and setting one in bar 2 both leave 7.
  sw().hscrollLength().userDrag(3);
  EXPECT_EQ(sw().LoopLength, 3);
  EXPECT_EQ(sw().lblLoopLength().Caption(), "3");
  struct Case {
    int bar, step, loopLength;
  };
  // Set in bar 7, clear it again, set one in bar 2.
  for (const Case& c : {Case{7, 1, 7}, Case{7, 1, 7}, Case{2, 6, 7}}) {
    program(0, c.bar, {c.step});
    EXPECT_EQ(sw().LoopLength, c.loopLength) << "bar " << c.bar;
    EXPECT_EQ(sw().lblLoopLength().Caption(), QString::number(c.loopLength));
    EXPECT_EQ(sw().hscrollLength().Value(), c.loopLength);
  }
}

TEST_F(SwitchWindow, StartOverWipesEveryBarAndChannelButTheSequencePlaysOn) {
  program(0, 0, {0, 4, 8, 12});
  program(3, 200, {1});
  // Leaves channel 2 and bar 17 shown, and the loop at 200 from the line before, so the zeros
  // checked after Start Over are real resets.
  program(2, 17, {3});
  sw().chkPlay().click();
  pass(130);
  sw().cmbStartOver().click();
  EXPECT_TRUE(gridEmpty(t.engine().SwitchGrid));
  EXPECT_EQ(sw().vscrollChan().Value(), 0);
  EXPECT_EQ(sw().hscPos().Value(), 0);
  EXPECT_EQ(sw().hscrollLength().Value(), 0);
  EXPECT_EQ(sw().LoopLength, 0);
  EXPECT_EQ(sw().Instrument, 0);
  EXPECT_EQ(sw().lblCurrentSample().Caption(), "1");
  EXPECT_EQ(sw().lblPos().Caption(), "0");
  EXPECT_EQ(sw().lblLoopLength().Caption(), "0");
  EXPECT_EQ(shownSteps(), steps({}));
  // Still playing, from where it was, over the empty grid.
  EXPECT_EQ(sw().chkPlay().Value(), 1);
  // A step lasts 150 ms at tempo 100. At 130 ms the first tick is still to come; the next 150 ms
  // cross just that one and end at 280 ms.
  const int16_t step = sw().SequencePosition;
  pass(150);
  EXPECT_EQ(sw().SequencePosition, step + 1);
  program(1, 0, {4});  // at 280 ms: step 4 falls due at 600 ms
  pass(500);
  EXPECT_EQ(onsets(280 * kFramesPerMs), std::vector<Onset>{at(600, sample(1))});
}

TEST_F(SwitchWindow, ClosingLosesThePatternButKeepsLoopLengthAndInstrument) {
  // The cell in bar 5 also stretches the loop to 5, the length expected to outlive the window.
  program(3, 5, {2});
  sw().cmbBpm().userSelect(4);
  ASSERT_EQ(sw().LoopLength, 5);
  EXPECT_TRUE(sw().userClose());
  EXPECT_FALSE(t.p().loaded<frmSwitch>());
  openSwitch();
  EXPECT_EQ(t.engine().SwitchGrid(3, 2, 5), 0);
  EXPECT_EQ(sw().cmbBpm().Text(), "100");
  EXPECT_EQ(sw().hscrollLength().Value(), 0);
  EXPECT_EQ(sw().lblLoopLength().Caption(), "0");
  EXPECT_EQ(sw().LoopLength, 5);
  EXPECT_EQ(sw().vscrollChan().Value(), 0);
  EXPECT_EQ(sw().lblCurrentSample().Caption(), "1");
  // The first step clicked edits the old channel, and the channel bar jumps there.
  sw().switch_(6).click();
  EXPECT_EQ(t.engine().SwitchGrid(3, 6, 0), -1);
  EXPECT_EQ(sw().vscrollChan().Value(), 3);
  EXPECT_EQ(sw().lblCurrentSample().Caption(), "4");
  // Playing loops over bars 0 to the old length while the length bar shows 0.
  sw().chkPlay().click();
  std::vector<int> bars;
  // Seven bars of 16 ticks. Play begins on step 0 of bar 0, so the first return to step 0, at tick
  // 16, already shows bar 1; tick 80 shows bar 5, tick 96 wraps to 0 and tick 112 shows 1.
  for (int k = 0; k < 7 * 16; ++k) {
    advance(150);
    if (sw().SequencePosition == 0) bars.push_back(sw().hscPos().Value());
  }
  EXPECT_EQ(bars, (std::vector<int>{1, 2, 3, 4, 5, 0, 1}));
}

TEST_F(SwitchWindow, AChannelBeyondTheChannelBarWidensItInsteadOfFailing) {
  // Reopened with a smaller bank, the old channel lies beyond the bar.
  program(3, 0, {});
  sw().userClose();
  // The bank has to shrink before the window reopens, because an open window keeps its channel
  // bar's old range. Two samples give a Max of 1.
  loadBank(2);
  openSwitch();
  ASSERT_EQ(sw().vscrollChan().Max(), 1);
  ASSERT_EQ(sw().Instrument, 3);
  sw().switch_(2).click();
  EXPECT_TRUE(t.host.messages().empty());
  EXPECT_EQ(t.engine().SwitchGrid(3, 2, 0), -1);
  // A value of 3 is possible only if the click also raised Max from 1.
  EXPECT_EQ(sw().vscrollChan().Value(), 3);
  EXPECT_EQ(sw().lblCurrentSample().Caption(), "4");
  EXPECT_EQ(shownSteps(), steps({2}));
}

TEST_F(SwitchNeverOpened, AHitRecordsNothingAndLoadsNoSwitchWindow) {
  hit(2);
  pass(10);
  // Nothing was rendered before the hit, so the sample starts on frame 0.
  EXPECT_EQ(onsets(), std::vector<Onset>{at(0, sample(2))});
  // Checked before this test first calls sw(), so the result reflects the hit alone.
  EXPECT_FALSE(t.p().loaded<frmSwitch>());
  EXPECT_TRUE(gridEmpty(t.engine().SwitchGrid));
  EXPECT_EQ(sw().Recording, 0);
  EXPECT_TRUE(t.host.messages().empty());
}
