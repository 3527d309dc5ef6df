#include "samples/frmSamplePlay.h"

#include <new>

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "samples/frmVar.h"
#include "sequencer/RecordHit.h"

using namespace forms;

namespace {
// A 4 x 4 grid filled column by column: 495-twip buttons 600 apart.
constexpr double kEdge = 120, kPitch = 600, kButton = 495;
constexpr double kSide = 2 * kEdge + 3 * kPitch + kButton;

void outOfMemory(Runtime& rt) {
  rt.MsgBox("You have just run out of memory, try freeing up as much memmory as you can.", vbCritical | vbOKOnly,
            QStringLiteral("Error"));
}
}  // namespace

frmSamplePlay::frmSamplePlay(Program& p) : Form(p.rt, "frmSamplePlay"), p_(p) {}

Form::Design frmSamplePlay::design() const {
  Design d;
  d.clientWidth = kSide;
  d.clientHeight = kSide;
  d.border = BorderStyle::FixedSingle;
  d.backColor = Qt::black;
  d.title = QStringLiteral("Sample Pad");
  return d;
}

void frmSamplePlay::build() {
  for (int i = 0; i < 16; ++i) {
    auto* b = make<CommandButton>(*this, client(), "cmbSample");
    b->setCaption(QString::number(i + 1));
    b->setGraphical(true);
    b->setBackColor(Qt::white);
    b->Move(kEdge + kPitch * (i / 4), kEdge + kPitch * (i % 4), kButton, kButton);
    b->Click = [this, i] {
      const int16_t index = int16_t(i);
      cmbSample_Click(index);
    };
    cmbSample_.push_back(b);
  }
}

void frmSamplePlay::controlsDestroyed() { cmbSample_.clear(); }

void frmSamplePlay::Form_Load() {
  // The buttons of the bank of this moment; a later bank does not update them.
  for (int i = 0; i < 16; ++i) cmbSample(i).setEnabled(true);
  const int16_t last = p_.engine().LastSample;
  if (last != 15)
    for (int i = last + 1; i < 16; ++i) cmbSample(i).setEnabled(false);
}

void frmSamplePlay::cmbSample_Click(const int16_t& Index) {
  DXMoudule& e = p_.engine();
  try {
    if (Index < 0 || Index > 15) vb::raise(vb::errSubscript, "Thrummo", "Subscript out of range");
    const size_t i = size_t(Index);
    // A modulated play starts from the loaded frequency, full volume and
    // centre pan, and takes its random steps from there.
    if (e.ModulateOn[i]) {
      e.DSBuffer(Index).SetFrequency(e.SampleFreq[i]);
      e.DSBuffer(Index).SetVolume(0);
      e.DSBuffer(Index).SetPan(0);
      e.ModulateSample(Index);
    }
    e.DSBuffer(Index).Stop();
    e.DSBuffer(Index).SetCurrentPosition(0);
    // Reading the box loads the Sample Properties window when it is not
    // loaded, whose Load sets every frequency to a multiple of 10 Hz.
    const int loop = p_.form<frmVar>().chkLoop(Index).Value();
    e.DSBuffer(Index).Play(loop == vbChecked ? sound::DSBPLAY_LOOPING : 0);
    RecordHit(p_, Index);
  } catch (const vb::RuntimeError& err) {
    if (err.number() == vb::errOutOfMemory) outOfMemory(p_.rt);
  } catch (const std::bad_alloc&) {
    outOfMemory(p_.rt);
  }
}
