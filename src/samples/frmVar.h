// The Sample Properties window: one row per sample with a pause button, a
// loop box and bars for volume, pan and frequency, each acting directly on
// the sample's buffer.  Its loop boxes and bars are also where the other tools
// read and set a sample's settings: the trigger reads chkLoop(i), the Keyboard
// writes hscFre(i), the Cross Fader reads and writes hscVol(i).
#pragma once

#include "platform/forms/Controls.h"

class Program;
namespace sound {
class DirectSoundBuffer;
}

class frmVar : public forms::Form {
 public:
  explicit frmVar(Program& p);

  static constexpr int kRows = 16;
  // Every accessor loads the window first.
  forms::Label& lblSampleNum(int i) { return ctl(lblSampleNum_, i); }
  forms::CommandButton& cmbPause(int i) { return ctl(cmbPause_, i); }
  forms::CheckBox& chkLoop(int i) { return ctl(chkLoop_, i); }
  forms::ScrollBar& hscVol(int i) { return ctl(hscVol_, i); }
  forms::ScrollBar& hscPan(int i) { return ctl(hscPan_, i); }
  forms::ScrollBar& hscFre(int i) { return ctl(hscFre_, i); }
  forms::Label& lblSampleTitle() { return ctl(lblSampleTitle_); }
  forms::Label& lblPause() { return ctl(lblPause_); }
  forms::Label& lblloop() { return ctl(lblloop_); }
  forms::Label& lblVol() { return ctl(lblVol_); }
  forms::Label& lblPan() { return ctl(lblPan_); }
  forms::Label& lblFre() { return ctl(lblFre_); }

  void hscFre_Change(int Index);
  void hscPan_Change(int Index);
  void hscVol_Change(int Index);
  void cmbPause_Click(int Index);
  void chkLoop_Click(int Index);

  // The pause button's two captions.
  static const QString kPlaying;  // "| |"
  static const QString kPaused;   // ">"

 protected:
  Design design() const override;
  void build() override;
  void Form_Load() override;
  void controlsDestroyed() override;

 private:
  // The sample's buffer, or none when the sample has no buffer: a row left
  // enabled from an older, larger bank, or any row after a failed load.
  sound::DirectSoundBuffer* buffer(int i);
  // Moves the Cross Fader's faders that show sample Index to this volume step.
  void updateCrossFader(int Index);

  Program& p_;
  forms::ControlArray<forms::Label> lblSampleNum_;
  forms::ControlArray<forms::CommandButton> cmbPause_;
  forms::ControlArray<forms::CheckBox> chkLoop_;
  forms::ControlArray<forms::ScrollBar> hscVol_, hscPan_, hscFre_;
  forms::Label *lblSampleTitle_ = nullptr, *lblPause_ = nullptr, *lblloop_ = nullptr, *lblVol_ = nullptr,
               *lblPan_ = nullptr, *lblFre_ = nullptr;
};
