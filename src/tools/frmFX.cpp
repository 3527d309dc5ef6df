#include "tools/frmFX.h"

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "samples/frmSamplePlay.h"
#include "tools/SampleNumber.h"

using namespace forms;

frmFX::frmFX(Program& p) : Form(p.rt, "frmFX"), p_(p) {}

Form::Design frmFX::design() const {
  Design d;
  d.clientWidth = 3405;
  d.clientHeight = 615;
  d.border = BorderStyle::FixedSingle;
  d.backColor = Qt::black;
  d.title = QStringLiteral("Simple FX");
  return d;
}

void frmFX::build() {
  cmbPauseNPlay_ = make<CommandButton>(*this, client(), "cmbPauseNPlay");
  cmbPauseNPlay_->setCaption("Stop all sound and play");
  cmbPauseNPlay_->Move(120, 120, 2175, 375);
  cmbPauseNPlay_->Click = [this] { cmbPauseNPlay_Click(); };
  // The text names the sample to play; typing or picking runs nothing.
  comSamplePlay_ = make<ComboBox>(*this, client(), "comSamplePlay", ComboBox::DropdownCombo);
  comSamplePlay_->Move(2415, 150, 870, 315);
}

void frmFX::Form_Load() {
  comSamplePlay().Clear();
  for (int n = 1; n <= p_.engine().LastSample + 1; ++n) comSamplePlay().AddItem(QString::number(n));
  comSamplePlay().setText("1");
}

void frmFX::cmbPauseNPlay_Click() {
  // Every sample of the bank stops where it is and rewinds, whatever the
  // text says; a sample without a buffer (after a failed load) is passed over.
  DXMoudule& e = p_.engine();
  for (int16_t i = 0; i <= e.LastSample; ++i) {
    if (size_t(i) >= e.DSBuffers.size() || !e.DSBuffers[size_t(i)]) continue;
    e.DSBuffers[size_t(i)]->Stop();
    e.DSBuffers[size_t(i)]->SetCurrentPosition(0);
  }
  // A text that is not a number, or too large, plays nothing and shows nothing;
  // the trigger ignores a number beyond the bank.
  int16_t n;
  try {
    n = sampleIndexOf(comSamplePlay().Text());
  } catch (const vb::RuntimeError&) {
    return;
  }
  p_.form<frmSamplePlay>().cmbSample_Click(n);
}
