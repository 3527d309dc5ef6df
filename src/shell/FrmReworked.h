// The main window: the multiple-document parent in which every tool window
// opens, with its menus and its bar of nine tool buttons.
#pragma once

#include <memory>

#include "platform/forms/Controls.h"
#include "platform/timers/Timers.h"

class Program;

class FrmReworked : public forms::Form {
 public:
  explicit FrmReworked(Program& p);

  // Sets sound up again (the Properties dialog's "OK").
  void SetupSound();

  // What to tell the user when the sound device has stopped (the sound server
  // went away, the device was unplugged) and how to get sound back: given
  // once each time it stops, "" while it runs or once the user has been told.
  QString takeSoundStoppedNotice();
  // Twice a second: tells the user, in a box, when the sound device has stopped.
  void tmrSoundWatch_Timer();

  // ---- menus ----
  forms::MenuItem& File() { return ctl(File_); }
  forms::MenuItem& LoadSamples() { return ctl(LoadSamples_); }
  forms::MenuItem& Properties() { return ctl(Properties_); }
  forms::MenuItem& KeySettings() { return ctl(KeySettings_); }
  forms::MenuItem& Exit() { return ctl(Exit_); }
  forms::MenuItem& Tools() { return ctl(Tools_); }
  forms::MenuItem& switch_() { return ctl(switch__); }
  forms::MenuItem& Modulate() { return ctl(Modulate_); }
  forms::MenuItem& KeyBoard() { return ctl(KeyBoard_); }
  forms::MenuItem& SamplePad() { return ctl(SamplePad_); }
  forms::MenuItem& samplekeypad() { return ctl(samplekeypad_); }
  forms::MenuItem& SampleProperties() { return ctl(SampleProperties_); }
  forms::MenuItem& FX() { return ctl(FX_); }
  forms::MenuItem& CrossFader() { return ctl(CrossFader_); }
  forms::MenuItem& Record() { return ctl(Record_); }
  forms::MenuItem& HelpSelect() { return ctl(HelpSelect_); }
  forms::MenuItem& Help() { return ctl(Help_); }
  forms::MenuItem& About() { return ctl(About_); }

  // ---- tool bar ----
  forms::PictureBox& picnav() { return ctl(picnav_); }
  forms::Line& linCon() { return ctl(linCon_); }
  forms::CommandButton& cmbSwitch() { return ctl(cmbSwitch_); }
  forms::CommandButton& cmbKey() { return ctl(cmbKey_); }
  forms::CommandButton& cmbPad() { return ctl(cmbPad_); }
  forms::CommandButton& cmbTap() { return ctl(cmbTap_); }
  forms::CommandButton& cmbProperties() { return ctl(cmbProperties_); }
  forms::CommandButton& cmbModulate() { return ctl(cmbModulate_); }
  forms::CommandButton& cmbFX() { return ctl(cmbFX_); }
  forms::CommandButton& cmbCross() { return ctl(cmbCross_); }
  forms::CommandButton& cmbRecord() { return ctl(cmbRecord_); }
  // The nine buttons in their order on the bar.
  forms::CommandButton& toolButton(int k);

  // The menu handlers; each tool button runs its menu item's handler.
  void LoadSamples_Click();
  void Properties_Click();
  void KeySettings_Click();
  void Exit_Click();
  void switch_Click();
  void Modulate_Click();
  void KeyBoard_Click();
  void SamplePad_Click();
  void samplekeypad_Click();
  void SampleProperties_Click();
  void FX_Click();
  void CrossFader_Click();
  void Record_Click();
  void Help_Click();
  void About_Click();

 protected:
  Design design() const override;
  void build() override;
  void Form_Load() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;

 private:
  forms::MenuItem* addMenu(const QString& name, const QString& caption);
  forms::MenuItem* addItem(forms::MenuItem* menu, const QString& name, const QString& caption,
                           void (FrmReworked::*handler)());
  Program& p_;
  std::unique_ptr<timers::IntervalTimer> tmrSoundWatch_;
  bool soundStoppedTold_ = false;
  forms::MenuItem *File_ = nullptr, *LoadSamples_ = nullptr, *Properties_ = nullptr, *KeySettings_ = nullptr,
                  *Exit_ = nullptr, *Tools_ = nullptr, *switch__ = nullptr, *Modulate_ = nullptr,
                  *KeyBoard_ = nullptr, *SamplePad_ = nullptr, *samplekeypad_ = nullptr,
                  *SampleProperties_ = nullptr, *FX_ = nullptr, *CrossFader_ = nullptr, *Record_ = nullptr,
                  *HelpSelect_ = nullptr, *Help_ = nullptr, *About_ = nullptr;
  forms::PictureBox* picnav_ = nullptr;
  forms::Line* linCon_ = nullptr;
  forms::CommandButton *cmbSwitch_ = nullptr, *cmbKey_ = nullptr, *cmbPad_ = nullptr, *cmbTap_ = nullptr,
                       *cmbProperties_ = nullptr, *cmbModulate_ = nullptr, *cmbFX_ = nullptr,
                       *cmbCross_ = nullptr, *cmbRecord_ = nullptr;
};
