// The Sample Pad: sixteen buttons, one per sample slot, and the trigger
// cmbSample_Click through which every tool starts a sample from its beginning.
#pragma once

#include <cstdint>

#include "platform/forms/Controls.h"

class Program;

class frmSamplePlay : public forms::Form {
 public:
  explicit frmSamplePlay(Program& p);

  forms::CommandButton& cmbSample(int i) { return ctl(cmbSample_, i); }

  // The trigger: plays sample Index from its beginning, modulated when its
  // modulation is on, looped when its Loop box in the Sample Properties window
  // is ticked, and records the hit while the Switch window records.  Calling
  // it neither loads nor shows the pad.  It reports only running out of
  // memory; a sample without a buffer plays nothing and reports nothing.
  void cmbSample_Click(const int16_t& Index);

 protected:
  Design design() const override;
  void build() override;
  void Form_Load() override;
  void controlsDestroyed() override;

 private:
  Program& p_;
  forms::ControlArray<forms::CommandButton> cmbSample_;
};
