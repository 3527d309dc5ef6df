// The transport and the step timer: what sounds when, the loop rule, the
// marker, the tempo, and the transport's states.
#include "sequencer/SwitchFixture.h"

using namespace switch_testing;

namespace {
using Transport = SwitchTest;

struct TempoCase {
  const char* bpm;
  int stepMs;
};
class StepTimer : public SwitchTest, public ::testing::WithParamInterface<TempoCase> {};
}  // namespace

// Each step of a bar with a hit sounds exactly one step interval after the
// one before, on the frame the step falls due.
TEST_P(StepTimer, StepsSoundOneIntervalApartOnTheirFrames) {
  const TempoCase c = GetParam();
  selectTempo(c.bpm);
  program(0, 0, {0, 1, 2, 3});
  sw().chkPlay().click();
  pass(3 * c.stepMs + 10);
  EXPECT_EQ(onsets(), (std::vector<Onset>{at(0, sample(0)), at(c.stepMs, sample(0)), at(2 * c.stepMs, sample(0)),
                                          at(3 * c.stepMs, sample(0))}));
}

INSTANTIATE_TEST_SUITE_P(EveryTempo, StepTimer,
                         ::testing::Values(TempoCase{"100", 150}, TempoCase{"105", 143}, TempoCase{"110", 136},
                                           TempoCase{"115", 130}, TempoCase{"120", 125}, TempoCase{"125", 120},
                                           TempoCase{"130", 115}, TempoCase{"135", 111}, TempoCase{"140", 107},
                                           TempoCase{"145", 103}, TempoCase{"150", 100}),
                         [](const auto& info) { return std::string("bpm") + info.param.bpm; });

TEST_F(Transport, WithLoopLength0OneBarRepeats) {
  selectTempo("120");
  program(1, 0, {0, 4});
  sw().chkPlay().click();
  pass(21 * 125 + 10);
  EXPECT_EQ(onsets(), (std::vector<Onset>{at(0, sample(1)), at(4 * 125, sample(1)), at(16 * 125, sample(1)),
                                          at(20 * 125, sample(1))}));
  EXPECT_EQ(sw().hscPos().Value(), 0);
}

TEST_F(Transport, WithLoopLength2BarsZeroToTwoRepeat) {
  selectTempo("120");
  program(0, 0, {0});
  program(1, 1, {0});
  program(2, 2, {0});  // extends the loop to bar 2
  ASSERT_EQ(sw().LoopLength, 2);
  sw().hscPos().userDrag(0);
  sw().chkPlay().click();
  pass(48 * 125 + 10);
  EXPECT_EQ(onsets(), (std::vector<Onset>{at(0, sample(0)), at(16 * 125, sample(1)), at(32 * 125, sample(2)),
                                          at(48 * 125, sample(0))}));
}

TEST_F(Transport, TheLoopRuleChoosesTheNextBar) {
  struct Case {
    const char* what;
    int loopLength;
    int moveTo;  // where the user moves the position bar right after Play (-1: not)
    std::vector<int> bars;  // the bar shown after each bar played
  };
  auto run = [](int from, int to) {
    std::vector<int> v;
    for (int b = from; b <= to; ++b) v.push_back(b);
    return v;
  };
  std::vector<int> allBars = run(1, 255);
  allBars.insert(allBars.end(), {0, 1});
  std::vector<int> beyond = run(6, 255);
  beyond.insert(beyond.end(), {0, 1, 2, 0, 1});
  const Case cases[] = {
      {"loop length 0", 0, -1, {0, 0, 0}},
      {"loop length 2", 2, -1, {1, 2, 0, 1, 2, 0}},
      {"loop length 255", 255, -1, allBars},
      {"position beyond the loop", 2, 5, beyond},
  };
  selectTempo("150");
  for (const Case& c : cases) {
    sw().chkStop().click();
    sw().cmbStartOver().click();
    sw().hscrollLength().userDrag(c.loopLength);
    sw().chkPlay().click();
    if (c.moveTo >= 0) sw().hscPos().userDrag(c.moveTo);
    std::vector<int> bars;
    for (size_t k = 0; k < c.bars.size(); ++k) {
      advance(16 * 100);
      bars.push_back(sw().hscPos().Value());
      EXPECT_EQ(sw().lblPos().Caption(), QString::number(bars.back())) << c.what;
    }
    EXPECT_EQ(bars, c.bars) << c.what;
  }
}

TEST_F(Transport, TheMarkerStandsBelowTheStepBeforeTheOneSounding) {
  selectTempo("120");
  sw().chkPlay().click();
  for (int k = 1; k <= 18; ++k) {
    advance(125);
    const int sounding = k % 16;
    EXPECT_EQ(sw().SequencePosition, sounding);
    EXPECT_EQ(whiteMarkers(), std::vector<int>{(sounding + 15) % 16}) << "tick " << k;
  }
  sw().chkStop().click();
  EXPECT_TRUE(whiteMarkers().empty());
}

TEST_F(Transport, ATempoChosenWhilePlayingGovernsFromTheNextTickOn) {
  selectTempo("120");
  program(0, 0, {0, 1, 2, 3, 4, 5, 6, 7});
  sw().chkPlay().click();
  pass(300);
  selectTempo("150");
  pass(500);
  // The tick at 375 ms was already due at the old interval; it sets the new one.
  EXPECT_EQ(onsets(), (std::vector<Onset>{at(0, sample(0)), at(125, sample(0)), at(250, sample(0)),
                                          at(375, sample(0)), at(475, sample(0)), at(575, sample(0)),
                                          at(675, sample(0)), at(775, sample(0))}));
}

TEST_F(Transport, PlayAfterStopSoundsStep0OfTheShownBarAtOnce) {
  selectTempo("120");
  program(0, 0, {0});
  program(1, 0, {5});
  sw().chkPlay().click();
  pass(7 * 125 + 40);
  ASSERT_EQ(sw().SequencePosition, 7);
  sw().chkStop().click();
  pass(1000);
  const long replay = out.size() / 2;
  sw().chkPlay().click();
  pass(6 * 125);
  const double r = double(replay) / kFramesPerMs;
  EXPECT_EQ(onsets(7 * 125 * kFramesPerMs + 1),
            (std::vector<Onset>{at(r, sample(0)), at(r + 5 * 125, sample(1))}));
}

TEST_F(Transport, PlayStartsTheStepClockEvenWhenRecordLeftItRunning) {
  selectTempo("120");
  program(0, 0, {0});
  program(1, 0, {1});
  sw().chkRecord().click();
  sw().chkRecord().click();  // the timer stays on, ticking uselessly
  pass(1030);
  sw().chkPlay().click();
  pass(300);
  EXPECT_EQ(onsets(), (std::vector<Onset>{at(1030, sample(0)), at(1155, sample(1))}));
}

// The user-interface thread held up while the pattern plays (a big bank being
// built, a modal box): the steps that fell due meanwhile are skipped, the one
// late step sounds once on its own, and the steps after it are back on the grid.
TEST_F(Transport, AfterAStallOneLateStepSoundsAloneAndTheGridGoesOn) {
  struct Case {
    double stallMs;  // from 350 ms after Play on
    double untilMs;
    std::vector<Onset> after;  // from 350 ms on
  };
  const Case cases[] = {
      {30, 650, {at(400, sample(0)), at(500, sample(1)), at(600, sample(2))}},
      {420, 950, {at(770, sample(0)), at(800, sample(1)), at(900, sample(2))}},
      {1000, 1550, {at(1350, sample(0)), at(1400, sample(1)), at(1500, sample(2))}},
  };
  selectTempo("150");
  // Each step has a sample of its own in turn, so that steps sounding at once
  // would show as one onset of several samples.
  for (int c = 0; c < 4; ++c) program(c, 0, {c, c + 4, c + 8, c + 12});
  for (const Case& c : cases) {
    sw().chkStop().click();
    pass(100);
    out.clear();  // frames from Play on
    sw().chkPlay().click();
    pass(350);
    // Held up: no tick runs, while the device goes on playing.
    t.clock.stallMs(c.stallMs);
    t.backend->render(size_t(std::lround(c.stallMs * kFramesPerMs)), out);
    pass(c.untilMs - 350 - c.stallMs);
    std::vector<Onset> expected = {at(0, sample(0)), at(100, sample(1)), at(200, sample(2)), at(300, sample(3))};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(onsets(), expected) << "stall " << c.stallMs << " ms";
  }
}

TEST_F(Transport, ClosingWhilePlayingSilencesTheSequence) {
  selectTempo("120");
  program(0, 0, {0, 2, 4, 6, 8, 10, 12, 14});
  sw().chkPlay().click();
  pass(300);
  EXPECT_TRUE(sw().userClose());
  pass(2000);
  EXPECT_EQ(onsets(), (std::vector<Onset>{at(0, sample(0)), at(250, sample(0))}));
  EXPECT_FALSE(t.p().loaded<frmSwitch>());
  EXPECT_EQ(sw().SequencePosition, 0);
  EXPECT_FALSE(sw().tmrNotify->Enabled());
}

// Through a device that sounds each step a while after its tick, Stop and
// closing the window still leave silence from that moment on; a pad hit made
// after them sounds as always.
TEST_F(Transport, StopAndClosingTakeBackTheStepsNotYetSounding) {
  enum class How { Stop, Close };
  struct Case {
    const char* what;
    How how;
    int hitAfter;  // sample hit on the pad right after, or -1
  };
  const Case cases[] = {
      {"Stop", How::Stop, -1},
      {"closing the window", How::Close, -1},
      {"Stop, then a pad hit", How::Stop, 3},
      {"Stop, then a pad hit on the sample of the step taken back", How::Stop, 0},
  };
  constexpr double kLookAheadMs = 68;
  t.backend->setLatencyFrames(std::lround(kLookAheadMs * kFramesPerMs));
  for (const Case& c : cases) {
    if (!t.p().loaded<frmSwitch>()) openSwitch();
    selectTempo("150");
    sw().cmbStartOver().click();
    program(0, 0, {0, 1, 2, 3, 4, 5, 6, 7});
    sw().chkStop().click();
    pass(200);
    out.clear();  // frames from Play on
    sw().chkPlay().click();
    pass(310);  // the step ticked at 300 ms is due to sound at 368 ms
    const long stopFrame = long(out.size() / 2);
    if (c.how == How::Stop) sw().chkStop().click();
    else EXPECT_TRUE(sw().userClose());
    if (c.hitAfter >= 0) hit(c.hitAfter);
    pass(1000);
    const std::vector<Onset> before = {at(68, sample(0)), at(168, sample(0)), at(268, sample(0))};
    std::vector<Onset> after;
    if (c.hitAfter >= 0) after.push_back({stopFrame, sample(c.hitAfter)});
    EXPECT_EQ(onsets(), [&] {
      auto v = before;
      v.insert(v.end(), after.begin(), after.end());
      return v;
    }()) << c.what;
  }
}

// ---- the transport's states ------------------------------------------------------

namespace {

enum class State { Stopped, StoppedTimerOn, Playing, Armed, Recording, PlayingArmed, PlayingRecording };
enum class Event { Play, Record, Tick, Hit, Stop, Close };

const char* name(State s) {
  switch (s) {
    case State::Stopped: return "Stopped";
    case State::StoppedTimerOn: return "StoppedTimerOn";
    case State::Playing: return "Playing";
    case State::Armed: return "Armed";
    case State::Recording: return "Recording";
    case State::PlayingArmed: return "PlayingArmed";
    case State::PlayingRecording: return "PlayingRecording";
  }
  return "?";
}
const char* name(Event e) {
  switch (e) {
    case Event::Play: return "Play";
    case Event::Record: return "Record";
    case Event::Tick: return "Tick";
    case Event::Hit: return "Hit";
    case Event::Stop: return "Stop";
    case Event::Close: return "Close";
  }
  return "?";
}

struct Transition {
  State from;
  Event event;
  State to;
  int sequencePosition;       // after the event
  bool cellAtStep1 = false;   // a cell of sample 3 at step 1 of bar 0
  const char* note = "";
};

std::vector<Transition> transitions() {
  using S = State;
  using E = Event;
  std::vector<Transition> rows = {
      {S::Stopped, E::Play, S::Playing, 0},
      {S::Stopped, E::Record, S::Armed, 0},
      {S::StoppedTimerOn, E::Tick, S::StoppedTimerOn, 0},
      {S::Playing, E::Tick, S::Playing, 1},
      {S::Playing, E::Record, S::PlayingArmed, 0},
      {S::Armed, E::Tick, S::Armed, 0},
      {S::Armed, E::Hit, S::Recording, 0},
      {S::Armed, E::Play, S::PlayingArmed, 0},
      {S::Armed, E::Record, S::StoppedTimerOn, 0},
      {S::Recording, E::Tick, S::Recording, 1},
      {S::Recording, E::Hit, S::Recording, 0},
      {S::Recording, E::Play, S::PlayingRecording, 0},
      {S::Recording, E::Record, S::StoppedTimerOn, 0},
      {S::PlayingArmed, E::Tick, S::PlayingArmed, 1, false, "no cell sounds"},
      {S::PlayingArmed, E::Tick, S::PlayingRecording, 1, true, "a cell sounds"},
      {S::PlayingArmed, E::Hit, S::PlayingRecording, 0},
      {S::PlayingArmed, E::Record, S::Playing, 0},
      {S::PlayingRecording, E::Tick, S::PlayingRecording, 1},
      {S::PlayingRecording, E::Hit, S::PlayingRecording, 0},
      {S::PlayingRecording, E::Record, S::Playing, 0},
  };
  for (S s : {S::Stopped, S::StoppedTimerOn, S::Playing, S::Armed, S::Recording, S::PlayingArmed,
              S::PlayingRecording}) {
    rows.push_back({s, E::Stop, S::Stopped, 0});
    rows.push_back({s, E::Close, S::Stopped, 0});
  }
  return rows;
}

class TransportStates : public SwitchTest, public ::testing::WithParamInterface<Transition> {
 protected:
  void reach(State s) {
    auto play = [&] { sw().chkPlay().click(); };
    auto record = [&] { sw().chkRecord().click(); };
    switch (s) {
      case State::Stopped: break;
      case State::StoppedTimerOn: record(); record(); break;
      case State::Playing: play(); break;
      case State::Armed: record(); break;
      case State::Recording: record(); hit(1); break;
      case State::PlayingArmed: play(); record(); break;
      case State::PlayingRecording: play(); record(); hit(1); break;
    }
  }
  void apply(Event e) {
    switch (e) {
      case Event::Play: sw().chkPlay().click(); break;
      case Event::Record: sw().chkRecord().click(); break;
      case Event::Tick: advance(150); break;
      case Event::Hit: hit(2); break;
      case Event::Stop: sw().chkStop().click(); break;
      case Event::Close: sw().userClose(); break;
    }
  }
  void expectIn(State s, const std::string& where) {
    const bool playing = s == State::Playing || s == State::PlayingArmed || s == State::PlayingRecording;
    const bool armed = s == State::Armed || s == State::Recording || s == State::PlayingArmed ||
                       s == State::PlayingRecording;
    const bool started = s == State::Recording || s == State::PlayingRecording;
    EXPECT_EQ(sw().Recording, armed ? -1 : 0) << where;
    EXPECT_EQ(sw().StartedRecording, started ? -1 : 0) << where;
    EXPECT_EQ(sw().tmrNotify->Enabled(), s != State::Stopped) << where;
    if (!t.p().loaded<frmSwitch>()) return;  // closed: its controls are gone
    EXPECT_EQ(sw().chkPlay().Value(), playing ? 1 : 0) << where;
    EXPECT_EQ(sw().chkRecord().Value(), armed ? 1 : 0) << where;
    EXPECT_EQ(sw().chkStop().Value(), 0) << where;
    EXPECT_EQ(sw().chkPlay().Enabled(), !playing) << where;
    EXPECT_TRUE(sw().chkRecord().Enabled()) << where;
  }
};

}  // namespace

TEST_P(TransportStates, EveryTransitionOfTheStateTable) {
  const Transition& row = GetParam();
  selectTempo("100");
  if (row.cellAtStep1) program(3, 0, {1});
  reach(row.from);
  const std::string where = std::string(name(row.from)) + " --" + name(row.event) + "--> " + name(row.to);
  expectIn(row.from, "before " + where);
  apply(row.event);
  expectIn(row.to, where);
  EXPECT_EQ(sw().SequencePosition, row.sequencePosition) << where;
  if (row.event == Event::Hit) {
    EXPECT_EQ(t.engine().SwitchGrid(2, 0, 0), -1) << where << ": the hit is recorded";
    EXPECT_EQ(sw().Instrument, 2) << where;
  }
  if (row.to == State::Stopped) {
    // Nothing moves any more, and a pad hit records nothing...
    const int bar = t.p().loaded<frmSwitch>() ? sw().hscPos().Value() : 0;
    advance(5000);
    EXPECT_EQ(sw().SequencePosition, 0) << where;
    if (t.p().loaded<frmSwitch>()) {
      EXPECT_EQ(sw().hscPos().Value(), bar) << where;
    }
    hit(0);
    EXPECT_EQ(t.engine().SwitchGrid(0, 0, 0), 0) << where;
    // ...until Record arms recording again.
    if (!t.p().loaded<frmSwitch>()) openSwitch();
    sw().chkRecord().click();
    expectIn(State::Armed, where + ", then Record");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TransportStates, ::testing::ValuesIn(transitions()), [](const auto& info) {
  const Transition& r = info.param;
  return std::string(name(r.from)) + "_" + name(r.event) + "_" + name(r.to) + (r.cellAtStep1 ? "_cellSounds" : "");
});
