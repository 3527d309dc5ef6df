// The Switch window: the step sequencer.  One channel of one bar of the step
// grid shows as a row of sixteen step buttons; the channel bar, the position
// bar and the length bar choose what is shown and how long the loop is.  The
// transport (Stop, Play, Record) runs a periodic step timer whose ticks advance
// the sequence and play the cells that are on through the Sample Pad's trigger;
// while Record is down the trigger writes hits into the grid.
//
// The window object lives until the program ends and keeps its members when
// the window is closed; its Load clears the grid.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/forms/Controls.h"
#include "platform/timers/Timers.h"

class Program;

class frmSwitch : public forms::Form, public timers::ICcrpTimerNotify {
 public:
  explicit frmSwitch(Program& p);
  // The window object's end: the step timer stops and is released.
  ~frmSwitch() override;

  // ---- public members ----
  int16_t SequencePosition = 0;  // the current step, 0..15
  int16_t SeqTempVar = 0;        // the step a hit is recorded into
  int16_t Recording = 0;         // -1 while Record is down
  int16_t StartedRecording = 0;  // -1 while the recording clock runs
  int16_t Instrument = 0;        // the channel that Switch_Click edits
  int16_t LoopLength = 0;        // the last bar of the loop, inclusive
  std::unique_ptr<timers::ccrpTimer> tmrNotify;

  // Where a hit made now is recorded: the step the user hears at this moment
  // and its bar.  Steps sound a little after their tick, so right after a
  // tick the step still heard is the one before it.  (A hit that the
  // sequencer itself stamps for a step's moment is heard then.)
  struct StepPlace {
    int16_t step;
    int bar;
  };
  StepPlace HeardPlace();
  // Switches the cell of channel Instrument at step and bar on, as a click on
  // its step button would when the bar is shown.
  void SwitchOn(const int16_t& step, int bar);

  // ---- public operations ----
  void chkStop_Click();
  void chkplay_Click();
  void Switch_Click(const int16_t& Index);
  void StartPositionRecord();
  // The step timer's tick (Milliseconds is not used).  It runs as an event of
  // the program, one at a time with the others.
  void ICcrpTimerNotify_Timer(int32_t Milliseconds) override;

  // ---- controls ----
  forms::Label& lblbpm() { return ctl(lblbpm_); }
  forms::ComboBox& cmbBpm() { return ctl(cmbBpm_); }
  forms::Label& lblControls() { return ctl(lblControls_); }
  forms::CheckBox& chkStop() { return ctl(chkStop_); }
  forms::CheckBox& chkPlay() { return ctl(chkPlay_); }
  forms::CheckBox& chkRecord() { return ctl(chkRecord_); }
  forms::Label& lblPosition() { return ctl(lblPosition_); }
  forms::ScrollBar& hscPos() { return ctl(hscPos_); }
  forms::Label& lblPos() { return ctl(lblPos_); }
  forms::Label& lblLength() { return ctl(lblLength_); }
  forms::ScrollBar& hscrollLength() { return ctl(hscrollLength_); }
  forms::Label& lblLoopLength() { return ctl(lblLoopLength_); }
  forms::CommandButton& cmbStartOver() { return ctl(cmbStartOver_); }
  forms::Label& lblonoff() { return ctl(lblonoff_); }
  forms::CommandButton& switch_(int i) { return ctl(switch__, i); }
  forms::Line& pos(int i) { return ctl(pos_, i); }
  forms::Line& lineDeco(int i) { return ctl(lineDeco_, i); }
  forms::ScrollBar& vscrollChan() { return ctl(vscrollChan_); }
  forms::Label& lblCurrentSample() { return ctl(lblCurrentSample_); }

  // Colours the window paints with.
  static const QColor kOff, kOn, kMarker;

 protected:
  Design design() const override;
  void build() override;
  void Form_Load() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;
  void controlsDestroyed() override;

 private:
  void tick();
  void chkRecord_Click();
  void vscrollChan_Change();
  void hscPos_Change();
  void hscrollLength_Change();
  void cmbStartOver_Click();
  void redrawSteps();
  // Shows channel Instrument on the channel bar.
  void showInstrument();
  // Plays every channel of the bank whose cell is on at this step of the shown bar.
  void playStep(int step);
  // Step length in milliseconds for the tempo chosen in the list.
  int32_t stepInterval();
  // The step timer: error 91 when the window was never loaded.
  timers::ccrpTimer& timer();
  // Starts the timer's period afresh from now, so that the next tick comes one
  // full interval later.
  void restartStepClock();
  void showLoopLength();

  Program& p_;
  // The device time at which the step the sequence stands on fell due (Play
  // or the last tick), and the step that sounded before it while Play is down.
  int64_t stepDue_ = 0;
  bool previousHeard_ = false;
  StepPlace previous_{0, 0};
  // Set while an operation moves the transport buttons: those changes run no
  // operation.
  bool settingTransport_ = false;

  forms::Label *lblbpm_ = nullptr, *lblControls_ = nullptr, *lblPosition_ = nullptr, *lblPos_ = nullptr,
               *lblLength_ = nullptr, *lblLoopLength_ = nullptr, *lblonoff_ = nullptr,
               *lblCurrentSample_ = nullptr;
  forms::ComboBox* cmbBpm_ = nullptr;
  forms::CheckBox *chkStop_ = nullptr, *chkPlay_ = nullptr, *chkRecord_ = nullptr;
  forms::ScrollBar *hscPos_ = nullptr, *hscrollLength_ = nullptr, *vscrollChan_ = nullptr;
  forms::CommandButton* cmbStartOver_ = nullptr;
  forms::ControlArray<forms::CommandButton> switch__;
  forms::ControlArray<forms::Line> pos_;
  forms::ControlArray<forms::Line> lineDeco_;
};
