// Simple FX: one button that silences every sample of the bank and then
// plays one chosen sample from its beginning through the pad's trigger.
// Nothing else is touched: the step sequencer and a recording go on.
#pragma once

#include "platform/forms/Controls.h"

class Program;

class frmFX : public forms::Form {
 public:
  explicit frmFX(Program& p);

  // Every accessor loads the window first.
  forms::CommandButton& cmbPauseNPlay() { return ctl(cmbPauseNPlay_); }
  forms::ComboBox& comSamplePlay() { return ctl(comSamplePlay_); }

  void cmbPauseNPlay_Click();

 protected:
  Design design() const override;
  void build() override;
  void Form_Load() override;

 private:
  Program& p_;
  forms::CommandButton* cmbPauseNPlay_ = nullptr;
  forms::ComboBox* comSamplePlay_ = nullptr;
};
