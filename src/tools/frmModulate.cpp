/*
 * Shows one sample slot's random-variation switch and three depths, and writes every edit straight
 * into the engine. Loading fills the list with slot numbers and selects the first; choosing a slot
 * copies its depths into the bars and its flag into the check box. Bar and check box handlers go
 * the other way, looking up the slot from the list's text each time, so the list has to name the
 * intended slot before a control changes. No copy of the settings is kept here.
 */
#include "tools/frmModulate.h"

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "tools/SampleNumber.h"

using namespace forms;

namespace {
// Layout, in twips: the list and the box on top, then one row per quantity,
// reading name, bar, value and "%".
constexpr double kRowTops[3] = {600, 960, 1320};
// The columns follow from one another: the bar ends at 1215 + 2415 = 3630, 60 before the value
// label, and "%" ends at 4485, 120 short of the client width.
constexpr double kRowHeight = 255;
constexpr double kNameLeft = 120, kNameWidth = 975;
constexpr double kBarLeft = 1215, kBarWidth = 2415;
constexpr double kValueLeft = 3690, kValueWidth = 495;
constexpr double kPercentLeft = 4230, kPercentWidth = 255;
constexpr double kClientWidth = 4605, kClientHeight = 1800;
}  // namespace

frmModulate::frmModulate(Program& p) : Form(p.rt, "frmModulate"), p_(p) {}

Form::Design frmModulate::design() const {
  Design d;
  d.clientWidth = kClientWidth;
  d.clientHeight = kClientHeight;
  d.border = BorderStyle::FixedSingle;
  d.backColor = Qt::black;
  d.title = QStringLiteral("Modulate");
  return d;
}

void frmModulate::build() {
  auto whiteOnBlack = [](Control* c) {
    c->setBackColor(Qt::black);
    c->setForeColor(Qt::white);
  };
  cmbSamples_ = make<ComboBox>(*this, client(), "cmbSamples", ComboBox::DropdownList);
  cmbSamples_->Move(kNameLeft, 120, 975, 315);
  cmbSamples_->Click = [this] { cmbSamples_Click(); };

  chkModulate_ = make<CheckBox>(*this, client(), "chkModulate");
  chkModulate_->setCaption("Modulate");
  whiteOnBlack(chkModulate_);
  chkModulate_->Move(kBarLeft, 150, 1335, 255);
  chkModulate_->Click = [this] { chkModulate_Click(); };

  // Holds the addresses of the member pointers, so one loop can create a row's controls and still
  // fill the named members the accessors read.
  struct Row {
    Label** name;
    const char* nameName;
    const char* caption;
    ScrollBar** bar;
    const char* barName;
    void (frmModulate::*handler)();
    Label** value;
    const char* valueName;
  };
  const Row rows[3] = {
      {&lblVolume_, "lblVolume", "Volume", &hscVol_, "hscVol", &frmModulate::hscVol_Change, &lblVolPer_, "lblVolPer"},
      {&lblPan_, "lblPan", "Pan", &hscPan_, "hscPan", &frmModulate::hscPan_Change, &lblPanPer_, "lblPanPer"},
      {&lblFrequency_, "lblFrequency", "Frequency", &hscFre_, "hscFre", &frmModulate::hscFre_Change, &lblFrePer_,
       "lblFrePer"},
  };
  for (int q = 0; q < 3; ++q) {
    const Row& r = rows[q];
    const double top = kRowTops[q];
    auto* name = make<Label>(*this, client(), r.nameName);
    name->setCaption(r.caption);
    name->setAlignment(vbRightJustify);
    whiteOnBlack(name);
    name->Move(kNameLeft, top, kNameWidth, kRowHeight);
    *r.name = name;

    auto* bar = make<ScrollBar>(*this, client(), r.barName, ScrollBar::Horizontal);
    bar->Move(kBarLeft, top, kBarWidth, kRowHeight);
    bar->setRange(0, 100);
    bar->setSmallChange(1);
    bar->setLargeChange(10);
    // Copied out because the rows array is gone once build returns, while the bar keeps the
    // lambda.
    auto handler = r.handler;
    bar->Change = [this, handler] { (this->*handler)(); };
    *r.bar = bar;

    auto* value = make<Label>(*this, client(), r.valueName);
    value->setCaption("0");
    value->setAlignment(vbRightJustify);
    whiteOnBlack(value);
    value->Move(kValueLeft, top, kValueWidth, kRowHeight);
    *r.value = value;

    auto* percent = make<Label>(*this, client(), "lblPercent");
    percent->setCaption("%");
    whiteOnBlack(percent);
    percent->Move(kPercentLeft, top, kPercentWidth, kRowHeight);
    lblPercent_.push_back(percent);
  }
}

// build appends to this array, so without clearing it, indices 0 to 2 would still name destroyed
// labels after a rebuild.
void frmModulate::controlsDestroyed() { lblPercent_.clear(); }

void frmModulate::Form_Load() {
  cmbSamples().Clear();
  // LastSample is an index and the list counts from 1: a LastSample of 3 lists 1 to 4.
  for (int n = 1; n <= p_.engine().LastSample + 1; ++n) cmbSamples().AddItem(QString::number(n));
  cmbSamples().setListIndex(0);
  cmbSamples_Click();
}

int16_t frmModulate::chosen() { return sampleIndexOf(cmbSamples().Text()); }

// Returns a reference into the engine's own array, so callers both read and assign through it; an
// index outside the array raises a Basic runtime error instead of reaching the subscript.
int16_t& frmModulate::flag() {
  auto& on = p_.engine().ModulateOn;
  const int16_t s = chosen();
  if (s < 0 || s >= int(on.size())) vb::raise(vb::errSubscript, "Thrummo", "Subscript out of range");
  return on[size_t(s)];
}

void frmModulate::cmbSamples_Click() {
  // Each changed bar's handler shows its value and writes it back to the
  // same depth, so choosing stores nothing new.
  DXMoudule& e = p_.engine();
  hscVol().setValue(e.Modulation(0, chosen()));
  hscPan().setValue(e.Modulation(1, chosen()));
  hscFre().setValue(e.Modulation(2, chosen()));
  // Only exactly -1, Basic's True, ticks the box.
  chkModulate().setValue(flag() == -1 ? vbChecked : vbUnchecked);
}

void frmModulate::chkModulate_Click() { flag() = chkModulate().Value() == vbChecked ? -1 : 0; }

// With the pan bar at 35, q is 1: the label reads "35" and 35 is assigned through the reference
// Modulation returns.
void frmModulate::depthChanged(int q, ScrollBar& bar, Label& value) {
  value.setCaption(QString::number(bar.Value()));
  p_.engine().Modulation(q, chosen()) = bar.Value();
}

void frmModulate::hscVol_Change() { depthChanged(0, hscVol(), lblVolPer()); }
void frmModulate::hscPan_Change() { depthChanged(1, hscPan(), lblPanPer()); }
void frmModulate::hscFre_Change() { depthChanged(2, hscFre(), lblFrePer()); }
