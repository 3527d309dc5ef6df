// The sound server going away under a playing pattern and coming back:
// after Properties "OK" opens the output anew, the steps sound on the grid
// they kept before, whether the pattern played on meanwhile or the user
// pressed Stop and Play again.
#include "sequencer/SwitchFixture.h"
#include "shell/frmProperties.h"

using namespace switch_testing;

namespace {
using SequenceAfterSoundLoss = SwitchTest;
}  // namespace

TEST_F(SequenceAfterSoundLoss, StepsSoundOnTheirGridAfterOk) {
  struct Case {
    const char* what;
    double lookAheadMs;  // how long after its tick a step sounds
    double awayMs;       // how long the device is gone, from 1030 ms after Play
    bool stopAndPlay;    // Stop and Play again after "OK"
    bool newBank;        // the bank built anew after "OK", as "Done" does
  };
  const Case cases[] = {
      {"playing on through a short loss", 0, 470, false, false},
      {"playing on through a long loss", 0, 4970, false, false},
      {"playing on, through a device with a look-ahead", 57, 2970, false, false},
      {"Stop and Play after OK, through a device with a look-ahead", 57, 2970, true, false},
      {"a new bank after OK, playing on, through a device with a look-ahead", 57, 2970, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.backend->setLatencyFrames(std::lround(c.lookAheadMs * kFramesPerMs));
    selectTempo("150");
    sw().cmbStartOver().click();
    program(0, 0, {0, 4, 8, 12});  // one hit every 400 ms
    sw().chkStop().click();
    pass(200);
    out.clear();  // frames from Play on
    sw().chkPlay().click();
    pass(1030);
    t.backend->loseDevice();
    pass(c.awayMs);
    t.backend->restoreDevice();
    t.form<frmProperties>().cmdOK().click();
    if (c.newBank) loadBank(4);
    const double okMs = 1030 + c.awayMs;
    double gridMs = 0;  // where the grid of 400 ms counts from
    if (c.stopAndPlay) {
      pass(15);
      sw().chkStop().click();
      sw().chkPlay().click();
      gridMs = okMs + 15;
    }
    const long from = long(out.size() / 2);
    pass(2000);
    // Every hit ticked after OK sounds on the grid, 400 ms apart, none
    // missing; what was ticked while the device was away is never heard late.
    std::vector<Onset> expected;
    for (double ms = gridMs; ms + c.lookAheadMs < okMs + 2000; ms += 400)
      if (ms > okMs) expected.push_back(at(ms + c.lookAheadMs, sample(0)));
    const std::vector<Onset> heard = onsets(from);
    EXPECT_EQ(heard, expected);
  }
}
