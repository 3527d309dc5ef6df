// Live recording: hits through the trigger while Record is down land in the
// grid on the last step boundary before them, and the recording clock moves
// the bar and the loop length along.
#include "sequencer/SwitchFixture.h"

using namespace switch_testing;

namespace {
using LiveRecording = SwitchTest;
}

TEST_F(LiveRecording, AFirstHitStartsTheClockAndShowsItsChannel) {
  selectTempo("120");
  sw().chkRecord().click();
  pass(400);  // armed: the ticks do nothing yet
  EXPECT_EQ(sw().SequencePosition, 0);
  hit(3);  // sample 4
  EXPECT_EQ(t.engine().SwitchGrid(3, 0, 0), -1);
  EXPECT_EQ(sw().vscrollChan().Value(), 3);
  EXPECT_EQ(sw().lblCurrentSample().Caption(), "4");
  EXPECT_EQ(shownSteps(), steps({0}));
  struct Bar {
    int afterSteps, bar;
  };
  for (const Bar& b : {Bar{16, 1}, Bar{32, 2}, Bar{48, 3}}) {
    pass(16 * 125);
    EXPECT_EQ(sw().hscPos().Value(), b.bar);
    EXPECT_EQ(sw().lblPos().Caption(), QString::number(b.bar));
    EXPECT_EQ(sw().LoopLength, b.bar);
    EXPECT_EQ(sw().lblLoopLength().Caption(), QString::number(b.bar));
    EXPECT_EQ(sw().hscrollLength().Value(), b.bar);
  }
  // With Play up only the hit itself sounded.
  EXPECT_EQ(onsets(), std::vector<Onset>{at(400, sample(3))});
}

TEST_F(LiveRecording, HitsLandOnTheLastStepBoundaryBeforeThem) {
  selectTempo("120");
  sw().chkRecord().click();
  pass(40);
  struct Hit {
    double at;  // ms after the first hit
    int sample, step, bar;
  };
  const Hit hits[] = {
      {0, 0, 0, 0},             // the first hit starts the clock: step 0
      {124, 1, 0, 0},           // just before the first boundary
      {125, 2, 1, 0},           // on it
      {2 * 125 + 60, 3, 2, 0},  // between two
      {15 * 125 + 1, 1, 15, 0},
      {16 * 125 + 10, 2, 0, 1},  // the next bar
  };
  double elapsed = 0;
  for (const Hit& h : hits) {
    pass(h.at - elapsed);
    elapsed = h.at;
    hit(h.sample);
    EXPECT_EQ(t.engine().SwitchGrid(h.sample, h.step, h.bar), -1) << "hit at " << h.at << " ms";
    EXPECT_EQ(t.engine().RecordStep, h.step);
  }
  int on = 0;
  for (int16_t c : t.engine().SwitchGrid.cells()) on += c == -1;
  EXPECT_EQ(on, int(std::size(hits)));
}

TEST_F(LiveRecording, TheLoopFollowsTheRecordedBarAndWrapsAfterBar255) {
  selectTempo("150");
  struct Case {
    const char* what;
    int startBar, loopLength;
    std::vector<int> bars, loops;  // after each bar
  };
  const Case cases[] = {
      {"from bar 2 over a loop of 9", 2, 9, {3, 4}, {3, 4}},
      {"from bar 255", 255, 0, {0, 1}, {0, 1}},
  };
  for (const Case& c : cases) {
    sw().chkStop().click();
    sw().cmbStartOver().click();
    sw().hscrollLength().userDrag(c.loopLength);
    sw().hscPos().userDrag(c.startBar);
    sw().chkRecord().click();
    hit(0);
    EXPECT_EQ(t.engine().SwitchGrid(0, 0, c.startBar), -1) << c.what;
    for (size_t k = 0; k < c.bars.size(); ++k) {
      advance(16 * 100);
      EXPECT_EQ(sw().hscPos().Value(), c.bars[k]) << c.what;
      EXPECT_EQ(sw().LoopLength, c.loops[k]) << c.what;
      EXPECT_EQ(sw().lblLoopLength().Caption(), QString::number(c.loops[k])) << c.what;
      EXPECT_EQ(sw().hscrollLength().Value(), c.loops[k]) << c.what;
    }
  }
}

TEST_F(LiveRecording, RecordClickedAgainStopsTheClockAndLaterHitsRecordNothing) {
  selectTempo("120");
  sw().chkRecord().click();
  hit(0);
  advance(5 * 125 + 20);
  ASSERT_EQ(sw().SequencePosition, 5);
  sw().chkRecord().click();
  advance(40 * 125);
  EXPECT_EQ(sw().SequencePosition, 5);
  EXPECT_EQ(sw().hscPos().Value(), 0);
  hit(1);
  for (int step = 0; step < 16; ++step) EXPECT_EQ(t.engine().SwitchGrid(1, step, 0), 0);
}

TEST_F(LiveRecording, AHitOnACellAlreadyOnChangesNothingButTheEditedChannel) {
  program(2, 0, {0});
  program(1, 0, {});  // channel 2 is not the one shown
  sw().chkRecord().click();
  hit(2);
  EXPECT_EQ(t.engine().SwitchGrid(2, 0, 0), -1);
  EXPECT_EQ(sw().vscrollChan().Value(), 1);  // still showing channel 1
  EXPECT_EQ(sw().Instrument, 2);
  sw().switch_(9).click();  // the next step clicked edits the hit sample's channel
  EXPECT_EQ(t.engine().SwitchGrid(2, 9, 0), -1);
  EXPECT_EQ(t.engine().SwitchGrid(1, 9, 0), 0);
  EXPECT_EQ(sw().vscrollChan().Value(), 2);
}

TEST_F(LiveRecording, AHitSwitchesOnItsOwnCellWhereTheShownChannelsIsOn) {
  program(1, 0, {0});
  sw().chkRecord().click();
  hit(3);
  EXPECT_EQ(t.engine().SwitchGrid(3, 0, 0), -1);
  EXPECT_EQ(t.engine().SwitchGrid(1, 0, 0), -1);
  EXPECT_EQ(sw().vscrollChan().Value(), 3);
  EXPECT_EQ(shownSteps(), steps({0}));
}

TEST_F(LiveRecording, WithPlayDownTheSequencesOwnNotesStartTheClockAndChangeNothing) {
  selectTempo("120");
  program(0, 0, {2});
  program(1, 0, {5});
  const auto before = t.engine().SwitchGrid.cells();
  sw().chkPlay().click();
  sw().chkRecord().click();
  pass(2 * 125 - 10);
  EXPECT_EQ(sw().StartedRecording, 0);  // nothing has sounded yet
  pass(20);
  EXPECT_EQ(sw().StartedRecording, -1);  // step 2's note started the clock
  EXPECT_EQ(sw().Instrument, 0);
  pass(14 * 125);
  EXPECT_TRUE(t.engine().SwitchGrid.cells() == before);
  EXPECT_EQ(sw().hscPos().Value(), 1);  // the recording clock moved on to bar 1
  EXPECT_EQ(sw().LoopLength, 1);
  EXPECT_EQ(onsets(), (std::vector<Onset>{at(250, sample(0)), at(625, sample(1))}));
}

TEST_F(LiveRecording, AfterStopHitsRecordNothingUntilRecordArmsAgain) {
  sw().chkRecord().click();
  hit(0);
  sw().chkStop().click();
  hit(1);
  EXPECT_EQ(t.engine().SwitchGrid(1, 0, 0), 0);
  sw().chkRecord().click();
  hit(2);
  EXPECT_EQ(t.engine().SwitchGrid(2, 0, 0), -1);
}

TEST_F(LiveRecording, AHitOfASampleFromALargerBankWidensTheChannelBar) {
  loadBank(6);  // the window stays open with its channel bar at 0..3
  sw().chkRecord().click();
  hit(5);
  EXPECT_TRUE(t.host.messages().empty());
  EXPECT_EQ(t.engine().SwitchGrid(5, 0, 0), -1);
  EXPECT_EQ(sw().vscrollChan().Value(), 5);
  EXPECT_EQ(sw().lblCurrentSample().Caption(), "6");
  EXPECT_EQ(shownSteps(), steps({0}));
}

// Through a device that sounds each step a while after its tick, a hit lands
// on the step the user hears: from the moment step n sounds until step n + 1
// sounds, including across the end of a bar.
TEST_F(LiveRecording, WithPlayDownAHitLandsOnTheStepHeard) {
  constexpr double kLookAheadMs = 68;  // step n sounds at n * 100 + 68 ms
  t.backend->setLatencyFrames(std::lround(kLookAheadMs * kFramesPerMs));
  selectTempo("150");
  sw().chkPlay().click();
  pass(10);
  sw().chkRecord().click();
  pass(140);  // the tick at 100 ms moved to step 1; step 0 is still heard
  struct Hit {
    double at;  // ms after Play
    int sample, step, bar;
  };
  const Hit hits[] = {
      {150, 0, 0, 0},   // the first hit: the recording clock starts
      {168, 1, 1, 0},   // the moment step 1 sounds
      {303, 2, 2, 0},   // 35 ms after step 2 sounds, step 3 ticked already
      {367, 3, 2, 0},   // the last moment of step 2
      {368, 0, 3, 0},
      {1620, 1, 15, 0},  // bar 1 ticked at 1600 ms, bar 0's last step still heard
      {1668, 2, 0, 1},
  };
  double now = 150;
  for (const Hit& h : hits) {
    pass(h.at - now);
    now = h.at;
    hit(h.sample);
    EXPECT_EQ(t.engine().SwitchGrid(h.sample, h.step, h.bar), -1) << "hit at " << h.at << " ms";
    EXPECT_EQ(t.engine().RecordStep, h.step) << "hit at " << h.at << " ms";
  }
  int on = 0;
  for (int16_t c : t.engine().SwitchGrid.cells()) on += c == -1;
  EXPECT_EQ(on, int(std::size(hits)));
  EXPECT_EQ(sw().hscPos().Value(), 1);
  EXPECT_EQ(shownSteps(), steps({0}));  // bar 1 with the last hit's channel
}

// Recording started while the pattern plays leaves the pattern on its grid:
// the first recorded hit changes nothing but the interval and the clock's
// start, whenever it comes.
TEST_F(LiveRecording, TheFirstHitWithPlayDownKeepsThePatternOnItsGrid) {
  struct Case {
    const char* what;
    std::vector<int> steps;  // the pattern's cells on channel 0
    double recordAt, hitAt;  // ms after Play
  };
  const std::vector<int> everyStep = {0, 1, 2, 3, 4, 5, 6, 7};
  const Case cases[] = {
      {"a hit between two steps", everyStep, 50, 230},
      {"a hit just after a step", everyStep, 120, 301},
      {"a hit just before a step", everyStep, 10, 399},
      // Nothing sounds between Record and the hit: the next cell still comes on time.
      {"no cell between Record and the hit", {0, 8}, 50, 230},
  };
  constexpr double kUntil = 850;  // ms after Play
  selectTempo("150");
  for (const Case& c : cases) {
    sw().chkStop().click();
    sw().cmbStartOver().click();
    program(0, 0, c.steps);
    pass(50);
    out.clear();  // frames from Play on
    sw().chkPlay().click();
    pass(c.recordAt);
    sw().chkRecord().click();
    pass(c.hitAt - c.recordAt);
    hit(1);
    EXPECT_EQ(sw().StartedRecording, -1) << c.what;
    pass(kUntil - c.hitAt);
    std::vector<Onset> expected;
    for (int step : c.steps) expected.push_back(at(100 * step, sample(0)));  // a step is 100 ms at 150
    expected.push_back(at(c.hitAt, sample(1)));
    std::sort(expected.begin(), expected.end(), [](const Onset& a, const Onset& b) { return a.frame < b.frame; });
    EXPECT_EQ(onsets(), expected) << c.what;
  }
}
