#include "tools/frmCrossFade.h"

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "samples/frmVar.h"
#include "tools/SampleNumber.h"

using namespace forms;

const QString frmCrossFade::kOff = QStringLiteral("Enable");
const QString frmCrossFade::kOn = QStringLiteral("Enabled");

namespace {
// The faders run from 0 (full volume, top) to -5 (-25 dB, bottom); coupled,
// the two steps add up to -5.
constexpr int kTop = 0, kBottom = -5;
}  // namespace

frmCrossFade::frmCrossFade(Program& p) : Form(p.rt, "frmCrossFade"), p_(p) {}

Form::Design frmCrossFade::design() const {
  Design d;
  d.clientWidth = 1545;
  d.clientHeight = 2850;
  d.border = BorderStyle::FixedSingle;
  d.backColor = Qt::black;
  d.title = QStringLiteral("Cross Fade");
  return d;
}

void frmCrossFade::build() {
  const double comboLefts[2] = {105, 825}, faderLefts[2] = {120, 1200};
  for (int i = 0; i < 2; ++i) {
    auto* c = make<ComboBox>(*this, client(), "comSample", ComboBox::DropdownCombo);
    c->Move(comboLefts[i], 68, 615, 315);
    // Typing changes only the text: it is read when a fader moves.
    c->Click = [this, i] { comSample_Click(i); };
    comSample_.push_back(c);

    auto* v = make<ScrollBar>(*this, client(), "vscVol", ScrollBar::Vertical);
    v->Move(faderLefts[i], 428, 255, 1935);
    v->setRange(kTop, kBottom);
    v->setSmallChange(1);
    v->setLargeChange(1);
    v->Change = [this, i] { vscVol_Change(i); };
    vscVol_.push_back(v);
  }
  cmbFlick_ = make<CommandButton>(*this, client(), "cmbFlick");
  cmbFlick_->setCaption("[]");
  cmbFlick_->Move(600, 900, 315, 975);
  cmbFlick_->Click = [this] { cmbFlick_Click(); };

  cmbEnable_ = make<CommandButton>(*this, client(), "cmbEnable");
  cmbEnable_->setCaption(kOff);
  cmbEnable_->Move(120, 2460, 1335, 315);
  cmbEnable_->Click = [this] { cmbEnable_Click(); };
}

void frmCrossFade::controlsDestroyed() {
  comSample_.clear();
  vscVol_.clear();
}

void frmCrossFade::Form_Load() {
  // The lists of the bank of this moment; the faders stay at the top and the
  // coupling off, whatever the samples' volumes.
  comSample(0).Clear();
  comSample(1).Clear();
  for (int n = 1; n <= p_.engine().LastSample + 1; ++n) {
    comSample(0).AddItem(QString::number(n));
    comSample(1).AddItem(QString::number(n));
  }
  comSample(0).setText("1");
  comSample(1).setText("1");
}

void frmCrossFade::Form_Unload(int&) { setVisible(false); }

std::optional<int16_t> frmCrossFade::sampleOf(int Index) {
  int16_t s;
  try {
    s = sampleIndexOf(comSample(Index).Text());
  } catch (const vb::RuntimeError&) {
    return std::nullopt;
  }
  if (s < 0 || s > p_.engine().LastSample || s >= frmVar::kRows) return std::nullopt;
  return s;
}

void frmCrossFade::comSample_Click(int Index) {
  // An entry left from an older, larger bank names no sample: nothing moves.
  const auto s = sampleOf(Index);
  if (!s) return;
  vscVol(Index).setValue(p_.form<frmVar>().hscVol(*s).Value());
}

void frmCrossFade::vscVol_Change(int Index) {
  // A fader whose combo names no sample of the bank does nothing.
  const auto s = sampleOf(Index);
  if (!s) return;
  // The sample's volume bar sets the volume and writes this step into every
  // fader that shows the sample.
  p_.form<frmVar>().hscVol(*s).setValue(vscVol(Index).Value());
  const int other = 1 - Index;
  // Two texts that name the same sample ("1" and "01", or "1.4") count as
  // one: no opposite step is taken, which would otherwise push the two faders
  // back and forth without end.  Nor is the other fader moved when its combo
  // names no sample.
  const auto o = sampleOf(other);
  if (!o || *o == *s) return;
  if (cmbEnable().Caption() != kOn) return;
  // The opposite step; the other fader's handler sets its sample and assigns
  // this fader its current value, which raises nothing.
  vscVol(other).setValue(kBottom - vscVol(Index).Value());
}

void frmCrossFade::cmbEnable_Click() { cmbEnable().setCaption(cmbEnable().Caption() == kOff ? kOn : kOff); }

void frmCrossFade::cmbFlick_Click() {
  // Each assignment runs its fader's handler, coupling included, before the next.
  const int left = vscVol(0).Value();
  vscVol(0).setValue(vscVol(1).Value());
  vscVol(1).setValue(left);
}
