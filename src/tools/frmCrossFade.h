// The Cross Fader: two vertical faders that set the volumes of two chosen
// samples, coupled on request so that one moves the other the opposite way.
// The window keeps no volume of its own: each fader writes its sample's
// volume bar in the Sample Properties window, whose handler writes back into
// every fader showing that sample.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/forms/Controls.h"

class Program;

class frmCrossFade : public forms::Form {
 public:
  explicit frmCrossFade(Program& p);

  // Every accessor loads the window first.
  forms::ComboBox& comSample(int i) { return ctl(comSample_, i); }
  forms::ScrollBar& vscVol(int i) { return ctl(vscVol_, i); }
  forms::CommandButton& cmbEnable() { return ctl(cmbEnable_); }
  forms::CommandButton& cmbFlick() { return ctl(cmbFlick_); }

  void comSample_Click(int Index);
  void vscVol_Change(int Index);
  void cmbEnable_Click();
  void cmbFlick_Click();

  // The coupling button's captions: off, on.
  static const QString kOff;  // "Enable"
  static const QString kOn;   // "Enabled"

 protected:
  Design design() const override;
  void build() override;
  void Form_Load() override;
  void Form_Unload(int& cancel) override;
  void controlsDestroyed() override;

 private:
  // The sample of the bank that combo Index names, or none: a text that is
  // not a number, names no slot, or lies beyond the bank.
  std::optional<int16_t> sampleOf(int Index);

  Program& p_;
  forms::ControlArray<forms::ComboBox> comSample_;
  forms::ControlArray<forms::ScrollBar> vscVol_;
  forms::CommandButton *cmbEnable_ = nullptr, *cmbFlick_ = nullptr;
};
