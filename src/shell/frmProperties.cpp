/*
 * Lets the user pick a capture device and a sample rate, and puts the device choice into effect on
 * OK. Form_Load fills the device list from an enumeration kept in CaptureEnum, because the OK
 * handler uses that same enumeration to turn the chosen list position back into a device GUID. OK
 * therefore depends on Load having run; it ends by enabling the Record window and running the main
 * window's SetupSound.
 */
#include "shell/frmProperties.h"

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "platform/forms/Conversions.h"
#include "recording/frmRecord.h"
#include "shell/FrmReworked.h"

using namespace forms;

frmProperties::frmProperties(Program& p) : Form(p.rt, "frmProperties"), p_(p) {}

Form::Design frmProperties::design() const {
  Design d;
  d.clientWidth = 4680;
  d.clientHeight = 2760;
  d.controlBox = false;
  d.backColor = Qt::black;
  d.title = QStringLiteral("Properties");
  return d;
}

void frmProperties::build() {
  // 4680 repeats clientWidth from design(), which leaves 4680 - 240 = 4440 twips between the
  // margins.
  const double margin = 120, width = 4680 - 2 * margin;
  auto label = [&](const char* name, const char* text, double top, double height) {
    auto* l = make<Label>(*this, client(), name);
    l->setCaption(text);
    l->setBackColor(Qt::white);
    l->setForeColor(Qt::black);
    l->setAlignment(vbCenter);
    l->setWordWrap(true);
    l->Move(margin, top, width, height);
    return l;
  };
  lblExplanation_ = label("lblExplanation",
                          "Please chose your sound cards emulated wave device so that you can record your work.",
                          120, 495);
  cboCapture_ = make<ComboBox>(*this, client(), "cboCapture", ComboBox::DropdownList);
  cboCapture_->Move(margin, 720, width, 315);
  lblSampleRate_ = label("lblSampleRate",
                         "Please chose the sample rate at which you want your samples to be mixed and recorded at.",
                         1200, 495);
  cboSampleRate_ = make<ComboBox>(*this, client(), "cboSampleRate", ComboBox::DropdownList);
  cboSampleRate_->Move(margin, 1800, width, 315);
  cboSampleRate_->AddItem("22050");
  cboSampleRate_->AddItem("44100");
  cmdOK_ = make<CommandButton>(*this, client(), "cmdOK");
  cmdOK_->setCaption("OK");
  cmdOK_->Move((4680 - 1215) / 2.0, 2250, 1215, 375);
  cmdOK_->Click = [this] { cmdOK_Click(); };
}

void frmProperties::Form_Load() {
  CaptureEnum = p_.engine().DX().GetDSCaptureEnum();
  const int16_t n = vb::CInt(CaptureEnum->GetCount());
  // The enumeration counts from 1 and the list from 0, so device 1 lands at position 0.
  // cmdOK_Click adds the 1 back, so the list must keep this order, unsorted and without extra
  // entries.
  for (int i = 1; i <= n; ++i) cboCapture_->AddItem(QString::fromStdString(CaptureEnum->GetDescription(i)));
  // With no capture device the list is empty and this refuses the position.
  cboCapture_->setListIndex(0);
  cboSampleRate_->setListIndex(0);
}

void frmProperties::cmdOK_Click() {
  p_.engine().CaptureGuid = QString::fromStdString(CaptureEnum->GetGuid(cboCapture_->ListIndex() + 1));
  Hide();
  // Enabling the Record window loads it first if it is not loaded.
  p_.form<frmRecord>().setEnabled(true);
  p_.form<FrmReworked>().SetupSound();
}
