// The start-up form: the disclaimer until the user has accepted it, then the
// logo with its level bars.  Accepting (or "Lets Go") opens the main window;
// refusing ends the program.  The acceptance is kept in set.dat.
#pragma once

#include <cstdint>

#include "platform/forms/Controls.h"

class Program;

class frmSplash : public forms::Form {
 public:
  explicit frmSplash(Program& p);

  // set.dat in the program's folder.
  static QString SetFilePath();

  forms::Label& Label1() { return ctl(Label1_); }
  forms::Label& Label2() { return ctl(Label2_); }
  forms::CommandButton& Command1() { return ctl(Command1_); }
  forms::CommandButton& Command2() { return ctl(Command2_); }
  forms::PictureBox& logoPic() { return ctl(logoPic_); }
  forms::Label& lblRelease() { return ctl(lblRelease_); }
  forms::Label& lblVol(int i) { return ctl(lblVol_, i); }
  forms::Timer& fancytimer() { return ctl(fancytimer_); }

  void Command1_Click();
  void Command2_Click();
  void fancytimer_Timer();

 protected:
  Design design() const override;
  void build() override;
  void Form_Load() override;
  void controlsDestroyed() override;

 private:
  // Reads set.dat into Agreed (creating it empty when missing).
  void readSetFile();
  void centreOnScreen();

  Program& p_;
  // The acceptance flag: the last value in set.dat, 0 until read.
  int16_t Agreed = 0;
  // While false the level-bar timer does nothing.
  int16_t Animate = 0;
  forms::Label* Label1_ = nullptr;
  forms::Label* Label2_ = nullptr;
  forms::CommandButton* Command1_ = nullptr;
  forms::CommandButton* Command2_ = nullptr;
  forms::PictureBox* logoPic_ = nullptr;
  forms::Label* lblRelease_ = nullptr;
  forms::ControlArray<forms::Label> lblVol_;
  forms::Timer* fancytimer_ = nullptr;
};
