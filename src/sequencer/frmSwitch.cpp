#include "sequencer/frmSwitch.h"

#include <algorithm>

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "platform/forms/Conversions.h"
#include "platform/sound/Backend.h"
#include "platform/sound/Mixer.h"
#include "samples/frmSamplePlay.h"

using namespace forms;

namespace {
constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;
constexpr int16_t kCellOn = -1;
constexpr int kSteps = 16;
constexpr int kLastBar = 255;

// Each step's place in the row, in twips.
constexpr double stepLeft(int i) { return 360 + 540 * i; }
// The step before, 15 before 0.
constexpr int stepBefore(int step) { return step == 0 ? kSteps - 1 : step - 1; }

// Runs while it lives with the flag set, restoring it after.
struct FlagScope {
  bool& flag;
  bool old;
  explicit FlagScope(bool& f) : flag(f), old(f) { flag = true; }
  ~FlagScope() { flag = old; }
};
}  // namespace

const QColor frmSwitch::kOff = QColor(0x00, 0x00, 0x00);
const QColor frmSwitch::kOn = QColor(0xC0, 0xC0, 0xC0);
const QColor frmSwitch::kMarker = QColor(0xFF, 0xFF, 0xFF);

frmSwitch::frmSwitch(Program& p) : Form(p.rt, "frmSwitch"), p_(p) {}

frmSwitch::~frmSwitch() {
  if (tmrNotify) tmrNotify->setEnabled(false);
  tmrNotify.reset();
}

Form::Design frmSwitch::design() const {
  Design d;
  d.clientWidth = 9000;
  d.clientHeight = 2535;
  d.backColor = Qt::black;
  d.title = QStringLiteral("Switch");
  return d;
}

void frmSwitch::build() {
  QWidget* c = client();
  auto label = [&](const char* name, const char* text, double left, double top, double width, double height,
                   double points) {
    auto* l = make<Label>(*this, c, name);
    l->setCaption(text);
    l->setBackColor(Qt::white);
    l->setForeColor(Qt::black);
    l->setAlignment(vbCenter);
    if (points > 0) l->setFont(l->widget()->font().family(), points);
    l->Move(left, top, width, height);
    return l;
  };
  auto bar = [&](const char* name, ScrollBar::Orientation o, double left, double top, double width,
                 double height, int max) {
    auto* b = make<ScrollBar>(*this, c, name, o);
    b->setRange(0, max);
    b->Move(left, top, width, height);
    return b;
  };

  // Top rows: headings at y = 120 over their controls at y = 480.
  lblCurrentSample_ = label("lblCurrentSample", "1", 45, 480, 285, 375, 13.5);

  lblbpm_ = label("lblbpm", "B P M", 405, 120, 840, 255, 0);
  cmbBpm_ = make<ComboBox>(*this, c, "cmbBpm", ComboBox::DropdownList);
  for (const char* t : {"100", "105", "110", "115", "120", "125", "130", "135", "140", "145", "150"})
    cmbBpm_->AddItem(t);
  cmbBpm_->Move(405, 480, 840, 315);

  lblControls_ = label("lblControls", "C O N T R O L S", 1365, 120, 1695, 255, 0);
  auto transport = [&](const char* name, const char* caption, double left) {
    auto* b = make<CheckBox>(*this, c, name, true);
    b->setCaption(caption);
    b->setFont(QStringLiteral("Terminal"), 9, true);
    b->setBackColor(QColor(0xE0, 0xE0, 0xE0));
    b->Move(left, 480, 495, 375);
    return b;
  };
  chkStop_ = transport("chkStop", "[]", 1365);
  chkPlay_ = transport("chkPlay", ">", 1965);
  chkRecord_ = transport("chkRecord", "O", 2565);
  // Operations run on the user's clicks, never when an operation moves a button.
  chkStop_->Click = [this] {
    if (!settingTransport_) chkStop_Click();
  };
  chkPlay_->Click = [this] {
    if (!settingTransport_) chkplay_Click();
  };
  chkRecord_->Click = [this] {
    if (!settingTransport_) chkRecord_Click();
  };

  lblPosition_ = label("lblPosition", "P O S I T I O N", 3180, 120, 2040, 255, 0);
  hscPos_ = bar("hscPos", ScrollBar::Horizontal, 3180, 480, 1500, 255, kLastBar);
  lblPos_ = label("lblPos", "0", 4725, 480, 495, 375, 13.5);
  hscPos_->Change = [this] { hscPos_Change(); };

  lblLength_ = label("lblLength", "L E N G T H", 5340, 120, 2040, 255, 0);
  hscrollLength_ = bar("hscrollLength", ScrollBar::Horizontal, 5340, 480, 1500, 255, kLastBar);
  lblLoopLength_ = label("lblLoopLength", "0", 6885, 480, 495, 375, 13.5);
  hscrollLength_->Change = [this] { hscrollLength_Change(); };

  cmbStartOver_ = make<CommandButton>(*this, c, "cmbStartOver");
  cmbStartOver_->setCaption("Start Over");
  cmbStartOver_->Move(7500, 120, 1455, 735);
  cmbStartOver_->Click = [this] { cmbStartOver_Click(); };

  // The grid row: the channel bar down the left edge, the step buttons, their
  // markers and the lines through every fourth step.
  vscrollChan_ = bar("vscrollChan", ScrollBar::Vertical, 60, 900, 255, 1575, 15);
  vscrollChan_->Change = [this] { vscrollChan_Change(); };
  lblonoff_ = label("lblonoff", "S W I T C H I N G", 360, 900, stepLeft(15) + 495 - 360, 240, 0);

  switch__.clear();
  pos_.clear();
  lineDeco_.clear();
  // Lines are drawn on the window itself, behind its buttons: made first.
  for (int k = 0; k < 4; ++k) {
    auto* l = make<Line>(*this, c, "lineDeco");
    l->setBorderWidth(5);
    l->setBorderColor(Qt::white);
    const double x = 600 + 2160 * k;
    l->setPoints(x, 1140, x, 2520);
    lineDeco_.push_back(l);
  }
  for (int i = 0; i < kSteps; ++i) {
    auto* b = make<CommandButton>(*this, c, "switch");
    b->setGraphical(true);
    b->setBackColor(kOff);
    b->Move(stepLeft(i), 1260, 495, 975);
    switch__.push_back(b);
    b->Click = [this, i] {
      const int16_t index = int16_t(i);
      Switch_Click(index);
    };
  }
  for (int i = 0; i < kSteps; ++i) {
    auto* l = make<Line>(*this, c, "pos");
    l->setBorderWidth(5);
    l->setBorderColor(kOff);
    l->setPoints(420 + 540 * i, 2400, 780 + 540 * i, 2400);
    pos_.push_back(l);
  }

  setLeft(45);
  setTop(315);
}

void frmSwitch::controlsDestroyed() {
  switch__.clear();
  pos_.clear();
  lineDeco_.clear();
}

// ---- Load and closing -------------------------------------------------------

void frmSwitch::Form_Load() {
  // The step timer: a new one at every Load, notifying this window, periodic.
  tmrNotify = std::make_unique<timers::ccrpTimer>(p_.stepClock());
  tmrNotify->setEnabled(true);
  tmrNotify->setNotify(this);
  tmrNotify->setInterval(100);
  chkStop_Click();

  cmbBpm_->setListIndex(0);
  p_.engine().SwitchGrid.clear();
  SeqTempVar = 0;
  vscrollChan_->setMax(p_.engine().LastSample);
}

void frmSwitch::Form_QueryUnload(int&, int) { chkStop_Click(); }

// ---- the grid and its bars --------------------------------------------------

void frmSwitch::redrawSteps() {
  const auto& grid = p_.engine().SwitchGrid;
  const int channel = vscrollChan().Value(), bar = hscPos().Value();
  for (int i = 0; i < kSteps; ++i) switch__(i).setBackColor(grid(channel, i, bar) == kCellOn ? kOn : kOff);
}

void frmSwitch::vscrollChan_Change() {
  redrawSteps();
  Instrument = int16_t(vscrollChan_->Value());
  lblCurrentSample_->setCaption(vb::CStr(vscrollChan_->Value() + 1));
}

void frmSwitch::hscPos_Change() {
  redrawSteps();
  lblPos_->setCaption(vb::CStr(hscPos_->Value()));
}

void frmSwitch::hscrollLength_Change() {
  LoopLength = int16_t(hscrollLength_->Value());
  lblLoopLength_->setCaption(vb::CStr(LoopLength));
}

void frmSwitch::showLoopLength() {
  lblLoopLength().setCaption(vb::CStr(LoopLength));
  hscrollLength().setValue(LoopLength);
}

void frmSwitch::showInstrument() {
  // A channel beyond the bar's range (a hit of a sample that a newer, larger
  // bank holds, or a channel kept from before the window was reopened with a
  // smaller bank): the bar widens so that it can show the channel edited.
  if (Instrument > vscrollChan().Max()) vscrollChan().setMax(std::max<int>(p_.engine().LastSample, Instrument));
  vscrollChan().setValue(Instrument);
}

void frmSwitch::Switch_Click(const int16_t& Index) {
  showInstrument();
  const int bar = hscPos().Value();
  int16_t& cell = p_.engine().SwitchGrid(Instrument, Index, bar);
  if (cell == 0) {
    SwitchOn(Index, bar);
  } else {
    cell = 0;
    switch_(Index).setBackColor(kOff);
  }
}

void frmSwitch::SwitchOn(const int16_t& step, int bar) {
  showInstrument();
  p_.engine().SwitchGrid(Instrument, step, bar) = kCellOn;
  if (bar == hscPos().Value()) switch_(step).setBackColor(kOn);
  if (LoopLength < bar) {
    // A cell beyond the loop extends the loop to its bar.
    LoopLength = int16_t(bar);
    showLoopLength();
  }
}

frmSwitch::StepPlace frmSwitch::HeardPlace() {
  const StepPlace current{SeqTempVar, hscPos().Value()};
  if (!previousHeard_ || chkPlay().Value() != vbChecked) return current;
  const int64_t at = sound::ScheduleScope::active() && sound::ScheduleScope::clock() == sound::ScheduleScope::Device
                         ? sound::ScheduleScope::due() + p_.backend().scheduleDelayNs()
                         : p_.stepClock().now();
  return at < stepDue_ + p_.backend().scheduleDelayNs() ? previous_ : current;
}

void frmSwitch::cmbStartOver_Click() {
  hscPos_->setValue(0);
  vscrollChan_->setValue(0);
  p_.engine().SwitchGrid.clear();
  hscPos_Change();
  LoopLength = 0;
  hscrollLength_->setValue(0);
  lblLoopLength_->setCaption(vb::CStr(LoopLength));
}

// ---- the transport ----------------------------------------------------------

timers::ccrpTimer& frmSwitch::timer() {
  if (!tmrNotify) vb::raise(vb::errObject, "Thrummo", "Object variable or With block variable not set");
  return *tmrNotify;
}

int32_t frmSwitch::stepInterval() { return vb::CLng(60000.0 / vb::CDbl(cmbBpm().Text()) / 4.0); }

void frmSwitch::restartStepClock() {
  timers::ccrpTimer& t = timer();
  t.setEnabled(false);
  t.setEnabled(true);
}

void frmSwitch::playStep(int step) {
  const int bar = hscPos().Value();
  for (int16_t i = 0; i <= p_.engine().LastSample; ++i)
    if (p_.engine().SwitchGrid(i, step, bar) == kCellOn) p_.form<frmSamplePlay>().cmbSample_Click(i);
}

void frmSwitch::chkplay_Click() {
  // The step clock starts at the Play: the next step falls due one interval
  // after the step that sounds now, even when Record left the timer running.
  restartStepClock();
  timer().setInterval(stepInterval());
  chkPlay().setEnabled(false);
  // Step 0 is stamped with the start of the step clock like every later step,
  // so that the whole pattern keeps one grid of output frames.
  stepDue_ = timer().lastDueTime();
  previousHeard_ = false;
  sound::ScheduleScope due(stepDue_, sound::ScheduleScope::Device);
  playStep(0);
}

void frmSwitch::chkRecord_Click() {
  Recording = int16_t(~Recording);
  SeqTempVar = 0;
  previousHeard_ = false;  // until the next tick a hit records into step 0
  StartedRecording = kFalse;
  timer().setEnabled(true);
}

void frmSwitch::chkStop_Click() {
  Recording = kFalse;
  StartedRecording = kFalse;
  timer().setEnabled(false);
  pos(SeqTempVar).setBorderColor(kOff);
  pos(stepBefore(SeqTempVar)).setBorderColor(kOff);
  SequencePosition = 0;
  previousHeard_ = false;
  {
    FlagScope quiet(settingTransport_);
    chkPlay().setValue(vbUnchecked);
    chkStop().setValue(vbUnchecked);
    chkRecord().setValue(vbUnchecked);
  }
  chkPlay().setEnabled(true);
  chkRecord().setEnabled(true);
  // Steps sound a little after their tick: those ticked already and not yet
  // sounding are taken back, so that nothing of the sequence sounds after
  // Stop.  What the other tools started is left alone.
  try {
    p_.backend().mixer().withdrawScheduled();
  } catch (const vb::RuntimeError&) {
    // The device has stopped taking sound: nothing scheduled sounds anyway.
  }
}

void frmSwitch::StartPositionRecord() {
  // Armed with Play up, the ticks have done nothing so far: the recording
  // clock counts its steps from this first hit.  With Play down the clock is
  // the playing sequence's and keeps its steps.
  if (chkPlay().Value() != vbChecked) restartStepClock();
  timer().setInterval(stepInterval());
  StartedRecording = kTrue;
}

void frmSwitch::ICcrpTimerNotify_Timer(int32_t) {
  p_.rt.dispatch([this] { tick(); });
}

void frmSwitch::tick() {
  const bool playing = chkPlay().Value() == vbChecked;
  if (!((Recording & StartedRecording) || playing)) return;
  timer().setInterval(stepInterval());

  // The marker is drawn before the advance: while a step sounds, the white
  // line stands below the step before it.
  pos(SequencePosition).setBorderColor(kMarker);
  pos(stepBefore(SequencePosition)).setBorderColor(kOff);

  // The step sounding until this tick's step is heard.
  previous_ = StepPlace{SequencePosition, hscPos().Value()};
  previousHeard_ = playing;
  stepDue_ = timer().dueTime();

  if (SequencePosition == kSteps - 1) {
    SequencePosition = 0;
    const int bar = hscPos().Value();
    if (StartedRecording) {
      // The recording clock: the next bar, and the loop ends there.
      hscPos().setValue(bar == kLastBar ? 0 : bar + 1);
      LoopLength = int16_t(hscPos().Value());
      showLoopLength();
    } else if (LoopLength != bar && bar != kLastBar) {
      hscPos().setValue(bar + 1);
    } else {
      hscPos().setValue(0);
    }
  } else {
    ++SequencePosition;
  }
  SeqTempVar = SequencePosition;

  if (playing) {
    // The step's sound starts when the step falls due, however late this
    // tick runs.
    sound::ScheduleScope due(stepDue_, sound::ScheduleScope::Device);
    playStep(SequencePosition);
  }
}
