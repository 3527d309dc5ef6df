// The Properties dialog: the capture device to record from and the sample rate
// of the playback wave format.  The user cannot close it; "OK" hides it.
#pragma once

#include <memory>

#include "platform/forms/Controls.h"

class Program;
namespace sound {
class DirectSoundEnum;
}

class frmProperties : public forms::Form {
 public:
  explicit frmProperties(Program& p);

  forms::Label& lblExplanation() { return ctl(lblExplanation_); }
  forms::ComboBox& cboCapture() { return ctl(cboCapture_); }
  forms::Label& lblSampleRate() { return ctl(lblSampleRate_); }
  forms::ComboBox& cboSampleRate() { return ctl(cboSampleRate_); }
  forms::CommandButton& cmdOK() { return ctl(cmdOK_); }

  void cmdOK_Click();

  // The capture-device enumeration taken at Load.
  std::shared_ptr<sound::DirectSoundEnum> CaptureEnum;

 protected:
  Design design() const override;
  void build() override;
  void Form_Load() override;

 private:
  Program& p_;
  forms::Label* lblExplanation_ = nullptr;
  forms::ComboBox* cboCapture_ = nullptr;
  forms::Label* lblSampleRate_ = nullptr;
  forms::ComboBox* cboSampleRate_ = nullptr;
  forms::CommandButton* cmdOK_ = nullptr;
};
