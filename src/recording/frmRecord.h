// The Record window: records what the chosen capture device hears into
// tmp.tmp, polling the capture every two seconds, and saves it as a WAV file.
#pragma once

#include <memory>

#include "platform/forms/Controls.h"
#include "platform/timers/Timers.h"

class Program;
namespace sound {
class DirectSoundCaptureBuffer;
}
namespace vb {
class RuntimeError;
}

class frmRecord : public forms::Form {
 public:
  explicit frmRecord(Program& p);
  ~frmRecord() override;

  forms::CommandButton& cmdStart() { return ctl(cmdStart_); }
  forms::CommandButton& cmdEnd() { return ctl(cmdEnd_); }
  forms::CommonDialog& svFile() {
    ensureLoaded();
    return svFile_;
  }

  // The two-second poll, made anew at every Load.
  std::unique_ptr<timers::ccrpCountdown> tmrCountdown;

  void cmdStart_Click();
  void cmdEnd_Click();
  void tmrCountdown_Timer();
  // A recording whose capture device has stopped (unplugged, the sound server
  // gone) ends here: what was captured is kept, the user is told how far it
  // got, and the save dialog opens.  False when no recording was cut short.
  bool CheckCaptureDevice();

 protected:
  Design design() const override;
  void build() override;
  void Form_Load() override;

 private:
  // Appends to tmp.tmp every byte captured since the last time.
  void moveCapturedSound();
  void SaveRecordingAs();
  // A recording that cannot go on: everything stopped and closed, the
  // buttons back to idle, then the user is told.
  void recordingFailed(const QString& what, const vb::RuntimeError& e);

  Program& p_;
  forms::CommandButton* cmdStart_ = nullptr;
  forms::CommandButton* cmdEnd_ = nullptr;
  forms::CommonDialog svFile_;
  // The capture buffer this recording started.  Kept when confirming the
  // Properties dialog replaces it, so that what it captured until then still
  // reaches the file.
  std::shared_ptr<sound::DirectSoundCaptureBuffer> source_;
  // Bytes of this recording in tmp.tmp, 22050 a second.
  int64_t recordedBytes_ = 0;
};
