#include "tools/frmSampleKeyPad.h"

#include <algorithm>

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "samples/frmSamplePlay.h"
#include "tools/EchoRow.h"

using namespace forms;

namespace {
constexpr double kEchoLefts[8] = {195, 600, 1020, 1455, 1875, 2295, 2715, 3135};
constexpr double kEchoTop = 660;
constexpr double kClientWidth = 3660;
}  // namespace

frmSampleKeyPad::frmSampleKeyPad(Program& p) : Form(p.rt, "frmSampleKeyPad"), p_(p) {}

Form::Design frmSampleKeyPad::design() const {
  Design d;
  d.clientWidth = kClientWidth;
  d.clientHeight = 1140;
  d.border = BorderStyle::FixedSingle;
  d.backColor = Qt::black;
  d.title = QStringLiteral("Tap Pad");
  return d;
}

void frmSampleKeyPad::build() {
  Label1_ = make<Label>(*this, client(), "Label1");
  Label1_->setCaption(
      "Place focus on this window and tap out your tune If you haven't set up key associations do so first.");
  // A narrow sans of known metrics (Liberation Sans where Arial is missing):
  // in the machine's default sans the last line could fall below the label.
  Label1_->setFont("Arial", 8);
  Label1_->setWordWrap(true);
  Label1_->setBackColor(Qt::white);
  Label1_->setForeColor(Qt::black);
  Label1_->Move(0, 0, kClientWidth, 585);  // above the echo's frame

  tools::buildEchoRow(*this, lblPrev_, kEchoLefts, kEchoTop, Qt::black, Qt::white);

  Shape1_ = make<Shape>(*this, client(), "Shape1");
  Shape1_->setBorderColor(Qt::white);
  Shape1_->Move(kEchoLefts[0] - 45, kEchoTop - 60, kEchoLefts[7] + 315 + 60 - (kEchoLefts[0] - 45), 375);
}

void frmSampleKeyPad::controlsDestroyed() {
  lblPrev_.clear();
  Label1_ = nullptr;
  Shape1_ = nullptr;
}

void frmSampleKeyPad::Form_Load() {
  // The window itself receives every character typed while it is active.
  KeyPreview = true;
}

void frmSampleKeyPad::Form_KeyPress(int& KeyAscii) {
  const char32_t code = char32_t(KeyAscii);
  const QString typed = QString::fromUcs4(&code, 1);
  tools::echo([this](int k) -> Label& { return lblPrev(k); }, typed);
  // Every sample of the bank of this moment whose key text is exactly the
  // typed character, lowest first; longer and empty texts never match.
  const DXMoudule& e = p_.engine();
  const int last = std::min<int>(e.LastSample, 15);
  for (int i = 0; i <= last; ++i) {
    if (e.SampleKeys[size_t(i)] == typed) {
      TapIndex = int16_t(i);
      p_.form<frmSamplePlay>().cmbSample_Click(TapIndex);
    }
  }
}
