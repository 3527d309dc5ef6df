// The Modulate window: per sample slot, whether the sample is varied at
// random each time it starts, and how far its volume, pan and frequency may
// move (0 to 100 percent each).  It only stores and shows these settings in
// the engine's ModulateOn and Modulation; the trigger applies them.
#pragma once

#include <cstdint>

#include "platform/forms/Controls.h"

class Program;

class frmModulate : public forms::Form {
 public:
  explicit frmModulate(Program& p);

  // Every accessor loads the window first.
  forms::ComboBox& cmbSamples() { return ctl(cmbSamples_); }
  forms::CheckBox& chkModulate() { return ctl(chkModulate_); }
  forms::ScrollBar& hscVol() { return ctl(hscVol_); }
  forms::ScrollBar& hscPan() { return ctl(hscPan_); }
  forms::ScrollBar& hscFre() { return ctl(hscFre_); }
  forms::Label& lblVolume() { return ctl(lblVolume_); }
  forms::Label& lblPan() { return ctl(lblPan_); }
  forms::Label& lblFrequency() { return ctl(lblFrequency_); }
  forms::Label& lblVolPer() { return ctl(lblVolPer_); }
  forms::Label& lblPanPer() { return ctl(lblPanPer_); }
  forms::Label& lblFrePer() { return ctl(lblFrePer_); }
  forms::Label& lblPercent(int i) { return ctl(lblPercent_, i); }

  void cmbSamples_Click();
  void chkModulate_Click();
  void hscVol_Change();
  void hscPan_Change();
  void hscFre_Change();

 protected:
  Design design() const override;
  void build() override;
  void Form_Load() override;
  void controlsDestroyed() override;

 private:
  // The chosen slot, taken anew from the list's text.
  int16_t chosen();
  // The chosen slot's entry of ModulateOn.
  int16_t& flag();
  // A depth bar moved: its value label and the stored depth of quantity q.
  void depthChanged(int q, forms::ScrollBar& bar, forms::Label& value);

  Program& p_;
  forms::ComboBox* cmbSamples_ = nullptr;
  forms::CheckBox* chkModulate_ = nullptr;
  forms::ScrollBar *hscVol_ = nullptr, *hscPan_ = nullptr, *hscFre_ = nullptr;
  forms::Label *lblVolume_ = nullptr, *lblPan_ = nullptr, *lblFrequency_ = nullptr;
  forms::Label *lblVolPer_ = nullptr, *lblPanPer_ = nullptr, *lblFrePer_ = nullptr;
  forms::ControlArray<forms::Label> lblPercent_;
};
