// Key Associations: the sixteen sample slots, each with the key text that
// plays the slot's sample in the Tap Pad.  A click on a slot's label asks for
// its text.  The texts live in the engine's SampleKeys for the whole run.
#pragma once

#include "platform/forms/Controls.h"

class Program;

class frmSettings : public forms::Form {
 public:
  explicit frmSettings(Program& p);

  forms::Label& lblSample(int i) { return ctl(lblSample_, i); }

  void lblSample_Click(int Index);

 protected:
  Design design() const override;
  void build() override;
  void Form_Load() override;
  void controlsDestroyed() override;

 private:
  Program& p_;
  forms::ControlArray<forms::Label> lblSample_;
};
