// The Tap Pad: while it is the active window, every typed character starts
// every sample of the bank whose key text (Key Associations) is exactly that
// character, through the Sample Pad's trigger, and is echoed in a row of the
// last eight characters.
#pragma once

#include <cstdint>

#include "platform/forms/Controls.h"

class Program;

class frmSampleKeyPad : public forms::Form {
 public:
  explicit frmSampleKeyPad(Program& p);

  forms::Label& Label1() { return ctl(Label1_); }
  forms::Label& lblPrev(int i) { return ctl(lblPrev_, i); }
  forms::Shape& Shape1() { return ctl(Shape1_); }

 protected:
  Design design() const override;
  void build() override;
  void Form_Load() override;
  void Form_KeyPress(int& KeyAscii) override;
  void controlsDestroyed() override;

 private:
  Program& p_;
  // The matching sample while the trigger runs.
  int16_t TapIndex = 0;
  forms::Label* Label1_ = nullptr;
  forms::ControlArray<forms::Label> lblPrev_;
  forms::Shape* Shape1_ = nullptr;
};
