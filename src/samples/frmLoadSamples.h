// The Sample Dock: how many slots to fill (4, 8, 12 or 16), which WAV file
// goes into each, and "Done", which builds the sample bank.  The user cannot
// close it; "Done" hides it and keeps its slots for the next showing.
#pragma once

#include "platform/forms/Controls.h"

class Program;

class frmLoadSamples : public forms::Form {
 public:
  explicit frmLoadSamples(Program& p);

  forms::CommandButton& cmbSelect(int i) { return ctl(cmbSelect_, i); }
  forms::Label& lblSample(int i) { return ctl(lblSample_, i); }
  forms::Frame& frm(int k) { return ctl(frm_, k); }
  forms::ScrollBar& hscrollNumber() { return ctl(hscrollNumber_); }
  forms::ScrollBar& vscrollSample() { return ctl(vscrollSample_); }
  forms::Label& lblAmount() { return ctl(lblAmount_); }
  forms::Label& lblNumber() { return ctl(lblNumber_); }
  forms::CommandButton& cmbDone() { return ctl(cmbDone_); }
  forms::CommonDialog& CommonDialog1() { return CommonDialog1_; }

  void hscrollNumber_Change();
  void vscrollSample_Change();
  void cmbSelect_Click(int Index);
  void cmbDone_Click();

 protected:
  Design design() const override;
  void build() override;
  void Form_Activate() override;
  void controlsDestroyed() override;

 private:
  Program& p_;
  forms::CommonDialog CommonDialog1_;
  forms::ControlArray<forms::Frame> frm_;
  forms::ControlArray<forms::CommandButton> cmbSelect_;
  forms::ControlArray<forms::Label> lblSample_;
  forms::ScrollBar *hscrollNumber_ = nullptr, *vscrollSample_ = nullptr;
  forms::Label *lblAmount_ = nullptr, *lblNumber_ = nullptr;
  forms::CommandButton* cmbDone_ = nullptr;
};
