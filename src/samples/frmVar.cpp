#include "samples/frmVar.h"

#include <algorithm>

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "platform/forms/Conversions.h"
#include "tools/frmCrossFade.h"

using namespace forms;

const QString frmVar::kPlaying = QStringLiteral("| |");
const QString frmVar::kPaused = QStringLiteral(">");

namespace {
// Layout, in twips.  Four groups of four rows, 360 apart inside a group.
constexpr double kGroupTops[4] = {480, 2160, 3840, 5580};
constexpr double kRowPitch = 360, kRowHeight = 255, kHeaderHeight = 255;
double rowTop(int i) { return kGroupTops[i / 4] + kRowPitch * (i % 4); }

// The window's outer height for a bank of LastSample + 1 samples: the client
// area ends just below the bank's last row.
constexpr double kHeights[16] = {1140, 1500, 1860, 2220, 2820, 3180, 3555, 3930,
                                 4515, 4875, 5250, 5595, 6255, 6615, 6960, 7335};

// Volume steps of 5 dB, pan steps of 3333, frequency in tens of hertz.
constexpr int32_t kVolumeStep = 500, kPanStep = 3333, kFrequencyUnit = 10;
}  // namespace

frmVar::frmVar(Program& p) : Form(p.rt, "frmVar"), p_(p) {}

Form::Design frmVar::design() const {
  Design d;
  d.clientWidth = 8460;
  d.clientHeight = 6975;
  d.border = BorderStyle::FixedSingle;
  d.backColor = Qt::black;
  d.title = QStringLiteral("Sample Properties");
  return d;
}

void frmVar::build() {
  auto whiteOnBlack = [](Label* l) {
    l->setBackColor(Qt::black);
    l->setForeColor(Qt::white);
    l->setAlignment(vbCenter);
  };
  struct Header {
    Label** slot;
    const char* name;
    const char* caption;
    double left, width;
  };
  const Header headers[] = {
      {&lblSampleTitle_, "lblSampleTitle", "#", 0, 255},  {&lblPause_, "lblPause", "Pause", 360, 855},
      {&lblloop_, "lblloop", "Loop", 1320, 615},          {&lblVol_, "lblVol", "Volume", 2280, 1215},
      {&lblPan_, "lblPan", "Pan", 4080, 1335},            {&lblFre_, "lblFre", "Frequency", 6360, 1335},
  };
  for (const Header& h : headers) {
    auto* l = make<Label>(*this, client(), h.name);
    l->setCaption(h.caption);
    l->setFont("Courier New", 12);
    whiteOnBlack(l);
    l->Move(h.left, 0, h.width, kHeaderHeight);
    *h.slot = l;
  }

  auto bar = [this](const char* name, double left, double top, double width, int min, int max, int smallChange,
                    int largeChange, int value, void (frmVar::*handler)(int)) {
    auto* b = make<ScrollBar>(*this, client(), name, ScrollBar::Horizontal);
    b->Move(left, top, width, kRowHeight);
    b->setRange(min, max);
    b->setSmallChange(smallChange);
    b->setLargeChange(largeChange);
    b->setValue(value);
    // The bar's Index is set as it joins its array, before its first Change.
    b->Change = [this, b, handler] { (this->*handler)(b->Index); };
    return b;
  };
  for (int i = 0; i < kRows; ++i) {
    const double top = rowTop(i);
    auto* num = make<Label>(*this, client(), "lblSampleNum");
    num->setCaption(QString::number(i + 1));
    whiteOnBlack(num);
    num->Move(0, top, 255, kRowHeight);
    lblSampleNum_.push_back(num);

    auto* pause = make<CommandButton>(*this, client(), "cmbPause");
    pause->setCaption(kPlaying);
    pause->Move(360, top, 855, kRowHeight);
    pause->Click = [this, i] { cmbPause_Click(i); };
    cmbPause_.push_back(pause);

    auto* loop = make<CheckBox>(*this, client(), "chkLoop");
    loop->Move(1440, top, 255, kRowHeight);
    loop->Click = [this, i] { chkLoop_Click(i); };
    chkLoop_.push_back(loop);

    hscVol_.push_back(bar("hscVol", 1920, top, 1815, -5, 0, 1, 1, 0, &frmVar::hscVol_Change));
    hscPan_.push_back(bar("hscPan", 3840, top, 1815, -3, 3, 1, 1, 0, &frmVar::hscPan_Change));
    hscFre_.push_back(bar("hscFre", 5760, top, 2655, 10, 10000, 100, 1000, 100, &frmVar::hscFre_Change));
  }
}

void frmVar::controlsDestroyed() {
  lblSampleNum_.clear();
  cmbPause_.clear();
  chkLoop_.clear();
  hscVol_.clear();
  hscPan_.clear();
  hscFre_.clear();
}

sound::DirectSoundBuffer* frmVar::buffer(int i) {
  try {
    return &p_.engine().DSBuffer(i);
  } catch (const vb::RuntimeError&) {
    // No buffer for this row: the row ignores what is done with it.
    return nullptr;
  }
}

void frmVar::Form_Load() {
  DXMoudule& e = p_.engine();
  // Every sample's frequency to the nearest multiple of 10 Hz, through the
  // bar's Change.  A sample without a buffer keeps its bar at the start value.
  for (int16_t i = 0; i <= e.LastSample && i < kRows; ++i) {
    sound::DirectSoundBuffer* b = buffer(i);
    if (!b) continue;
    e.CurFreq = b->GetFrequency();
    hscFre(i).setValue(vb::CInt(e.CurFreq / double(kFrequencyUnit)));
  }
  auto enableRow = [this](int i, bool on) {
    lblSampleNum(i).setEnabled(on);
    cmbPause(i).setEnabled(on);
    chkLoop(i).setEnabled(on);
    hscVol(i).setEnabled(on);
    hscPan(i).setEnabled(on);
    hscFre(i).setEnabled(on);
  };
  for (int i = 0; i < kRows; ++i) enableRow(i, true);
  for (int i = e.LastSample + 1; i < kRows; ++i) enableRow(i, false);
  setHeight(kHeights[std::clamp<int>(e.LastSample, 0, kRows - 1)]);
}

void frmVar::hscFre_Change(int Index) {
  DXMoudule& e = p_.engine();
  e.CurFreq = vb::mulLong(hscFre(Index).Value(), kFrequencyUnit);
  if (auto* b = buffer(Index)) b->SetFrequency(e.CurFreq);
}

void frmVar::hscPan_Change(int Index) {
  if (auto* b = buffer(Index)) b->SetPan(hscPan(Index).Value() * kPanStep);
}

void frmVar::hscVol_Change(int Index) {
  auto* b = buffer(Index);
  if (!b) return;
  b->SetVolume(hscVol(Index).Value() * kVolumeStep);
  updateCrossFader(Index);
}

void frmVar::updateCrossFader(int Index) {
  // Each of the Cross Fader's two faders whose combo names this sample takes
  // the bar's step.  Referring to the Cross Fader loads it when it is not
  // loaded; it then stays hidden.  A changed fader runs its own handler,
  // which writes the same step back here and so raises nothing more.
  frmCrossFade& fader = p_.form<frmCrossFade>();
  for (int k = 0; k < 2; ++k) {
    double named;
    try {
      named = vb::CDbl(fader.comSample(k).Text());
    } catch (const vb::RuntimeError&) {
      continue;  // a text that is not a number names no sample
    }
    // The unrounded number: "1.4" names no row, "01" and "1.0" name the first.
    if (named - 1 == Index) fader.vscVol(k).setValue(hscVol(Index).Value());
  }
}

void frmVar::cmbPause_Click(int Index) {
  auto* b = buffer(Index);
  if (!b) return;
  CommandButton& pause = cmbPause(Index);
  if (pause.Caption() == kPlaying) {
    // Stop keeps the position: this is a pause.
    b->Stop();
    pause.setCaption(kPaused);
  } else {
    b->Play(chkLoop(Index).Value() == vbChecked ? sound::DSBPLAY_LOOPING : 0);
    pause.setCaption(kPlaying);
  }
}

void frmVar::chkLoop_Click(int Index) {
  auto* b = buffer(Index);
  if (!b) return;
  // Only a sounding sample changes now: playing once, it takes the box's
  // looping; looping, it plays out its current pass whatever the box shows.
  if (b->GetStatus() == sound::DSBSTATUS_PLAYING) {
    b->Play(chkLoop(Index).Value() == vbChecked ? sound::DSBPLAY_LOOPING : 0);
  } else if (b->GetStatus() == (sound::DSBSTATUS_PLAYING | sound::DSBSTATUS_LOOPING)) {
    b->Play(0);
  }
}
