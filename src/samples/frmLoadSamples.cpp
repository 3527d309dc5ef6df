#include "samples/frmLoadSamples.h"


#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "platform/forms/Conversions.h"
#include "shell/FrmReworked.h"

using namespace forms;

namespace {
// Window layout, in twips.
constexpr double kClientWidth = 8400, kClientHeight = 3900;
constexpr double kMargin = 120;
constexpr double kPagesTop = 900, kPagesLeft = 480, kPageHeight = 2880;
constexpr double kPageWidth = kClientWidth - kPagesLeft - kMargin;
// Inside a page: one row per slot.
constexpr double kRowPitch = 600;
constexpr double kPathLeft = 1200, kPathWidth = kPageWidth - kPathLeft - kMargin;
}  // namespace

frmLoadSamples::frmLoadSamples(Program& p) : Form(p.rt, "frmLoadSamples"), p_(p), CommonDialog1_(p.rt) {}

Form::Design frmLoadSamples::design() const {
  Design d;
  d.clientWidth = kClientWidth;
  d.clientHeight = kClientHeight;
  d.border = BorderStyle::FixedSingle;
  d.controlBox = false;  // the user cannot close the dock; "Done" hides it
  d.title = QStringLiteral("Sample Dock");
  return d;
}

void frmLoadSamples::build() {
  lblNumber_ = make<Label>(*this, client(), "lblNumber");
  lblNumber_->setCaption("# Of Samples :");
  lblNumber_->Move(kMargin, kMargin, 1455, 255);
  lblAmount_ = make<Label>(*this, client(), "lblAmount");
  lblAmount_->setCaption("4");
  lblAmount_->Move(1620, kMargin, 615, 255);

  cmbDone_ = make<CommandButton>(*this, client(), "cmbDone");
  cmbDone_->setCaption("Done");
  cmbDone_->Move(kClientWidth - kMargin - 1215, 60, 1215, 375);
  cmbDone_->Click = [this] { cmbDone_Click(); };

  hscrollNumber_ = make<ScrollBar>(*this, client(), "hscrollNumber", ScrollBar::Horizontal);
  hscrollNumber_->Move(kMargin, 540, kClientWidth - 2 * kMargin, 255);
  hscrollNumber_->setRange(0, 3);
  hscrollNumber_->Change = [this] { hscrollNumber_Change(); };

  vscrollSample_ = make<ScrollBar>(*this, client(), "vscrollSample", ScrollBar::Vertical);
  vscrollSample_->Move(kMargin, kPagesTop, 255, kPageHeight);
  vscrollSample_->setRange(0, 0);
  vscrollSample_->Change = [this] { vscrollSample_Change(); };

  for (int k = 0; k < 4; ++k) {
    auto* page = make<Frame>(*this, client(), "frm");
    page->Move(kPagesLeft, kPagesTop, kPageWidth, kPageHeight);
    page->setVisible(k == 0);
    frm_.push_back(page);
    for (int r = 0; r < 4; ++r) {
      const int slot = 4 * k + r;
      auto* select = make<CommandButton>(*this, page->widget(), "cmbSelect");
      select->setCaption(QStringLiteral("Sample %1").arg(slot + 1));
      select->setFont("Arial", 8);  // a narrow sans, so that "Sample 16" fits the button
      select->Move(240, 240 + kRowPitch * r, 855, 495);
      select->Click = [this, slot] { cmbSelect_Click(slot); };
      cmbSelect_.push_back(select);
      auto* path = make<Label>(*this, page->widget(), "lblSample");
      path->setBackColor(Qt::black);
      path->setForeColor(Qt::white);
      path->Move(kPathLeft, 360 + kRowPitch * r, kPathWidth, 255);
      lblSample_.push_back(path);
    }
  }
}

void frmLoadSamples::controlsDestroyed() {
  frm_.clear();
  cmbSelect_.clear();
  lblSample_.clear();
}

void frmLoadSamples::hscrollNumber_Change() {
  const int v = hscrollNumber().Value();
  lblAmount().setCaption(vb::CStr(4 * (v + 1)));
  // A page bar beyond the new last page moves to it, which shows that page.
  vscrollSample().setMax(v);
}

void frmLoadSamples::vscrollSample_Change() {
  for (int k = 0; k < 4; ++k) frm(k).setVisible(false);
  frm(vscrollSample().Value()).setVisible(true);
}

void frmLoadSamples::cmbSelect_Click(int Index) {
  // The initial name is what lists the WAV files; a cancelled dialog gives it
  // back unchanged, which empties the slot.
  CommonDialog1_.FileName = QStringLiteral("*.Wav");
  CommonDialog1_.Filter = QStringLiteral("Wave Files (*.Wav)");
  CommonDialog1_.ShowOpen();
  lblSample(Index).setCaption(CommonDialog1_.FileName);
  if (lblSample(Index).Caption() == "*.Wav") lblSample(Index).setCaption(QString());
}

void frmLoadSamples::Form_Activate() { p_.form<FrmReworked>().Tools().setMenuEnabled(false); }

void frmLoadSamples::cmbDone_Click() {
  DXMoudule& e = p_.engine();
  try {
    // The old bank goes first, before any slot is looked at.
    e.DSBuffers.resize(16);
    for (auto& buffer : e.DSBuffers) buffer.reset();

    if (lblSample(0).Caption().isEmpty()) {
      p_.rt.MsgBox("No samples were selected to be loaded. They must be placed from the first position on.",
                   vbOKOnly, QStringLiteral("Try Again..."));
      return;
    }

    // The bank is the run of filled slots from the first, up to the first gap.
    const int16_t n = vb::CInt(vb::CDbl(lblAmount().Caption()));
    e.LastSample = int16_t(n - 1);
    std::vector<QString> files;
    for (int16_t i = 0; i < n; ++i) {
      const QString path = lblSample(i).Caption();
      if (path.isEmpty()) {
        e.LastSample = int16_t(i - 1);
        break;
      }
      files.push_back(path);
    }
    e.SampleFiles = std::move(files);

    e.LoadSampleBuffers();
    for (int16_t i = 0; i <= e.LastSample; ++i) {
      e.CurFreq = e.DSBuffer(i).GetFrequency();
      e.SampleFreq[size_t(i)] = e.CurFreq;
    }

    Hide();
    auto& main = p_.form<FrmReworked>();
    main.Tools().setMenuEnabled(true);
    main.picnav().setEnabled(true);
  } catch (const vb::RuntimeError& err) {
    // The source tells which file failed and why.
    p_.rt.MsgBox(QString::fromStdString(err.source()), vbCritical | vbOKOnly, QString());
  }
}
