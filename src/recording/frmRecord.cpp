#include "recording/frmRecord.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "platform/files/Files.h"
#include "shell/FrmReworked.h"
#include "shell/frmProperties.h"

using namespace forms;

namespace {

const QString kNoName = QStringLiteral("*.Wav");

// What went wrong, in words a user can act on, without a closing full stop.
QString reasonOf(const vb::RuntimeError& e) {
  QString r = QString::fromStdString(e.reason());
  while (r.endsWith('.')) r.chop(1);
  return r;
}

// A red recording dot.
QIcon recordIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter painter(&pm);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(0x70, 0, 0));
  painter.setBrush(QColor(0xE0, 0x10, 0x10));
  painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  return QIcon(pm);
}

}  // namespace

frmRecord::frmRecord(Program& p) : Form(p.rt, "frmRecord"), p_(p), svFile_(p.rt) {}

frmRecord::~frmRecord() {
  if (tmrCountdown) tmrCountdown->setEnabled(false);
  tmrCountdown.reset();
}

Form::Design frmRecord::design() const {
  Design d;
  d.clientWidth = 2520;
  d.clientHeight = 1230;
  d.backColor = Qt::black;
  d.title = QStringLiteral("Record");
  return d;
}

void frmRecord::build() {
  window()->setWindowIcon(recordIcon());
  cmdStart_ = make<CommandButton>(*this, client(), "cmdStart");
  cmdStart_->setCaption("Start Recording");
  cmdStart_->Move(120, 120, 2280, 435);
  cmdStart_->Click = [this] { cmdStart_Click(); };
  cmdEnd_ = make<CommandButton>(*this, client(), "cmdEnd");
  cmdEnd_->setCaption("Stop Recording");
  cmdEnd_->Move(120, 675, 2280, 435);
  cmdEnd_->setEnabled(false);
  cmdEnd_->Click = [this] { cmdEnd_Click(); };
}

void frmRecord::Form_Load() {
  tmrCountdown = std::make_unique<timers::ccrpCountdown>();
  tmrCountdown->onTimer = [this] { p_.rt.dispatch([this] { tmrCountdown_Timer(); }); };
  tmrCountdown->setDuration(2000);
  tmrCountdown->setEnabled(false);
}

void frmRecord::cmdStart_Click() {
  DXMoudule& e = p_.engine();
  if (e.CaptureGuid.isEmpty()) {
    p_.form<frmProperties>().Show();
    p_.rt.MsgBox("You need to first setup which device you plan to use to record.", vbInformation | vbOKOnly,
                 QStringLiteral("Please select device first..."));
    setEnabled(false);
    return;
  }
  tmrCountdown->setEnabled(true);
  cmdEnd_->setEnabled(true);
  cmdStart_->setEnabled(false);
  try {
    source_ = e.DSCB;
    recordedBytes_ = 0;
    e.StartCapture();
  } catch (const vb::RuntimeError& err) {
    recordingFailed(QStringLiteral("Sorry, the recording could not start"), err);
  }
}

void frmRecord::tmrCountdown_Timer() {
  tmrCountdown->setDuration(2000);
  tmrCountdown->setEnabled(true);
  try {
    moveCapturedSound();
  } catch (const vb::RuntimeError& err) {
    recordingFailed(QStringLiteral("Sorry, the recording had to stop"), err);
    return;
  }
  CheckCaptureDevice();
}

bool frmRecord::CheckCaptureDevice() {
  if (!source_) return false;
  const std::string why = source_->DeviceStopped();
  if (why.empty()) return false;
  DXMoudule& e = p_.engine();
  tmrCountdown->setEnabled(false);
  const auto source = source_;
  try {
    moveCapturedSound();  // everything that came in before it stopped
    source->Stop();
    p_.files.Close(e.TempFileNo);
  } catch (const vb::RuntimeError& err) {
    recordingFailed(QStringLiteral("Sorry, the recording had to stop"), err);
    return true;
  }
  source_.reset();
  if (isLoaded()) {
    cmdStart_->setEnabled(true);
    cmdEnd_->setEnabled(false);
  }
  QString text = QStringLiteral("The recording device stopped %1 seconds into the recording (%2). The sound up to "
                                "that point is kept: choose where to save it.")
                     .arg(QString::number(double(recordedBytes_) / 22050.0, 'f', 1), QString::fromStdString(why));
  if (const QString sound = p_.form<FrmReworked>().takeSoundStoppedNotice(); !sound.isEmpty())
    text += "\n\n" + sound;
  p_.rt.MsgBox(text, vbExclamation | vbOKOnly, QStringLiteral("Recording stopped..."));
  SaveRecordingAs();
  return true;
}

void frmRecord::moveCapturedSound() {
  DXMoudule& e = p_.engine();
  if (!source_) return;
  // The capture runs on without a restart; its stream hands over every byte
  // since the last poll however late this poll comes, so nothing is lost at
  // the joins.
  e.CaptureData.clear();
  source_->DrainStream(e.CaptureData);
  recordedBytes_ += int64_t(e.CaptureData.size());
  if (!e.CaptureData.empty())
    p_.files.Put(e.TempFileNo, QByteArray::fromRawData(reinterpret_cast<const char*>(e.CaptureData.data()),
                                                       qsizetype(e.CaptureData.size())));
  std::vector<uint8_t>().swap(e.CaptureData);
  // Confirming the Properties dialog put a new, stopped capture buffer in
  // place: the old one's last bytes are in now, and nothing more is recorded
  // until Stop.
  if (source_ != e.DSCB) source_.reset();
}

void frmRecord::cmdEnd_Click() {
  DXMoudule& e = p_.engine();
  tmrCountdown->setEnabled(false);
  try {
    if (source_) source_->Stop();
    // What came in since the last poll.
    moveCapturedSound();
    p_.files.Close(e.TempFileNo);
  } catch (const vb::RuntimeError& err) {
    recordingFailed(QStringLiteral("Sorry, the recording had to stop"), err);
    return;
  }
  source_.reset();
  cmdStart_->setEnabled(true);
  cmdEnd_->setEnabled(false);
  SaveRecordingAs();
}

void frmRecord::SaveRecordingAs() {
  // Asks for a name until the take is saved or the user gives up: a save that
  // fails destroys nothing, so the take can be saved again somewhere else.
  for (;;) {
    svFile_.FileName = kNoName;
    svFile_.Filter = QStringLiteral("Wave Files (*.Wav)");
    svFile_.ShowSave();
    const QString path = svFile_.FileName;
    if (path == kNoName) {
      p_.rt.MsgBox("You need to enter a vaild file name.", vbOKOnly);
      return;
    }
    try {
      // An existing file of that name is replaced, without a question, once
      // the new one is complete.
      p_.engine().SaveRecording(path);
      return;
    } catch (const vb::RuntimeError& err) {
      const QString temp = DXMoudule::TempFilePath();
      if (!files::exists(temp)) {
        p_.rt.MsgBox(QStringLiteral("Sorry, your recording could not be saved as %1: %2.").arg(path, reasonOf(err)),
                     vbExclamation | vbOKOnly, QStringLiteral("Recording not saved..."));
        return;
      }
      p_.rt.MsgBox(QStringLiteral("Sorry, your recording could not be saved as %1: %2. The sound is kept in %3 "
                                  "until you start a new recording; choose where to save it again.")
                       .arg(path, reasonOf(err), temp),
                   vbExclamation | vbOKOnly, QStringLiteral("Recording not saved..."));
    }
  }
}

void frmRecord::recordingFailed(const QString& what, const vb::RuntimeError& err) {
  DXMoudule& e = p_.engine();
  tmrCountdown->setEnabled(false);
  if (source_) {
    try {
      source_->Stop();
    } catch (const vb::RuntimeError&) {
    }
  }
  source_.reset();
  if (p_.files.isOpen(e.TempFileNo)) {
    try {
      p_.files.Close(e.TempFileNo);
    } catch (const vb::RuntimeError&) {
    }
  }
  // A poll may run while the window is closed; its next Load shows idle.
  if (isLoaded()) {
    cmdStart_->setEnabled(true);
    cmdEnd_->setEnabled(false);
  }
  p_.rt.MsgBox(what + ": " + reasonOf(err) + ".", vbExclamation | vbOKOnly, QStringLiteral("Recording stopped..."));
}
