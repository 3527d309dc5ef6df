// The Record window: start, the two-second poll, stop and the save.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <functional>
#include <iostream>
#include <optional>

#include "platform/files/Files.h"
#include "recording/frmRecord.h"
#include "shell/FrmReworked.h"
#include "shell/frmProperties.h"
#include "support/FileFaults.h"
#include "support/RealDialogs.h"
#include "support/TestProgram.h"

using namespace forms;
using testing_support::FileSizeLimit;
using testing_support::SmallDisk;
using testing_support::TestProgram;

namespace {

const char* kNoDevice = "You need to first setup which device you plan to use to record.";
// The tests compare the whole prompt with this text, so it must match the program's string letter
// for letter.
const char* kNoName = "You need to enter a vaild file name.";

// A file that cannot be opened also reads as empty, so a test that expects an empty file has to
// check separately that the file exists.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What Tools > Record and the Record tool button do.
void openFromTheMainWindow(TestProgram& t) {
  t.run([&t] { t.form<FrmReworked>().Record_Click(); });
}

// A program with the first capture device chosen and the Record window open
// from the main window.  The capture device hears a known signal: every byte
// fed goes into `heard`, in order.
class RecordWindow : public ::testing::Test {
 protected:
  // OK in Properties is what chooses the capture device. Without it Start would show Properties
  // and a message box instead of recording, as the RecordWindowNoDevice test checks.
  void SetUp() override {
    t.start();
    t.form<frmProperties>().cmdOK().click();
    openFromTheMainWindow(t);
  }
  // Looked up on each call rather than stored, so it still works after a test has unloaded the
  // window and opened it again.
  frmRecord& rec() { return t.form<frmRecord>(); }
  QString temp() const { return DXMoudule::TempFilePath(); }

  // The device hears n more bytes of the signal.
  QByteArray hear(int n) {
    // The signal is a linear congruential sequence that wraps at 32 bits. Its state carries on
    // from call to call, so lost, repeated or swapped pieces show up when the sound is compared.
    // The top byte is used because the low bits of such a sequence repeat after a short period.
    // From the seed 12345 the first state is 87628868, which gives the byte 5.
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    for (uint8_t& b : bytes) {
      seed_ = seed_ * 1664525u + 1013904223u;
      b = uint8_t(seed_ >> 24);
    }
    // The bytes are fed and returned whether or not a capture is running. A test adds the result
    // to its expected sound only when the recording should hold it.
    t.backend->feedCapture(bytes);
    const QByteArray heard(reinterpret_cast<const char*>(bytes.data()), n);
    return heard;
  }
  void waitMs(double ms) { t.clock.advanceMs(ms); }
  // "Stop Recording", answering the save dialog with path.
  void stopAndSaveAs(const std::optional<QString>& path) {
    // The answer is queued before the click because the save dialog opens and is answered while
    // the click runs. Answers are used in the order they were queued, and nullopt stands for a
    // cancelled dialog.
    t.host.answerFile(path);
    rec().cmdEnd().click();
  }
  // DSCB is null until a device has been chosen, so it is tested before its status is read. The
  // status is a set of bits, hence the mask.
  bool capturing() { return t.engine().DSCB && (t.engine().DSCB->GetStatus() & sound::DSCBSTATUS_CAPTURING); }
  // Checks the buttons and the countdown but not the device; tests that care about the capture
  // itself ask capturing() as well.
  void expectIdle() {
    EXPECT_TRUE(rec().cmdStart().Enabled());
    EXPECT_FALSE(rec().cmdEnd().Enabled());
    EXPECT_FALSE(rec().tmrCountdown->Enabled());
  }
  // The sound data of a saved WAV file, after checking that its sizes agree.
  QByteArray soundOf(const QString& wav) {
    const QByteArray f = readAll(wav);
    EXPECT_GE(f.size(), 44);
    // EXPECT_GE does not end the function, and the ASSERT macros cannot be used in one that
    // returns a value, so this return keeps the reads at offsets 4 and 40 inside the array.
    if (f.size() < 44) return {};
    EXPECT_EQ(f.left(4), "RIFF");
    // The RIFF size leaves out its own 8 leading bytes, and the data size leaves out the 44-byte
    // header. For 10 bytes of sound the file has 54 bytes, with 46 stored at offset 4 and 10 at
    // offset 40.
    EXPECT_EQ(qFromLittleEndian<int32_t>(f.constData() + 4), f.size() - 8);
    EXPECT_EQ(f.mid(36, 4), "data");
    EXPECT_EQ(qFromLittleEndian<int32_t>(f.constData() + 40), f.size() - 44);
    return f.mid(44);
  }

  // The test framework builds a new fixture for each test, so each one starts with its own program
  // and the same seed.
  TestProgram t;
  uint32_t seed_ = 12345;
};

}  // namespace

TEST(RecordWindowLoad, OpensIdleWithItsCountdownStoppedWhicheverWayItIsLoaded) {
  struct Case {
    const char* how;
    bool chooseDevice;
    bool fromMenu;
  };
  // The menu case has no device chosen, and the Properties case does not open the window by the
  // menu: OK there loads it without showing it, which is why Visible is expected to equal
  // fromMenu.
  for (const Case& c : {Case{"the main window's Record", false, true}, Case{"OK in Properties", true, false}}) {
    SCOPED_TRACE(c.how);
    TestProgram t;
    t.start();
    if (c.chooseDevice) t.form<frmProperties>().cmdOK().click();
    if (c.fromMenu) openFromTheMainWindow(t);
    // Asked before the form is fetched, so that fetching it cannot be what loaded it.
    ASSERT_TRUE(t.p().loaded<frmRecord>());
    auto& rec = t.form<frmRecord>();
    EXPECT_EQ(rec.Caption(), "Record");
    EXPECT_EQ(rec.Visible(), c.fromMenu);
    EXPECT_TRUE(rec.Enabled());
    EXPECT_EQ(rec.cmdStart().Caption(), "Start Recording");
    EXPECT_EQ(rec.cmdEnd().Caption(), "Stop Recording");
    EXPECT_TRUE(rec.cmdStart().Enabled());
    EXPECT_FALSE(rec.cmdEnd().Enabled());
    ASSERT_TRUE(rec.tmrCountdown);
    EXPECT_EQ(rec.tmrCountdown->Duration(), 2000);
    EXPECT_FALSE(rec.tmrCountdown->Enabled());
    EXPECT_TRUE(t.host.shown.empty());
  }
}

TEST(RecordWindowNoDevice, StartShowsPropertiesAndTheBoxAndWaitsDisabledForOk) {
  TestProgram t;
  t.start();
  openFromTheMainWindow(t);
  auto& rec = t.form<frmRecord>();
  auto& props = t.form<frmProperties>();
  // Fetching the form must not have shown it; otherwise the check after the click would not prove
  // that Start did.
  ASSERT_FALSE(props.Visible());
  rec.cmdStart().click();
  EXPECT_TRUE(props.Visible());
  ASSERT_EQ(t.host.messages().size(), 1u);
  EXPECT_EQ(t.host.last()->prompt, kNoDevice);
  EXPECT_EQ(t.host.last()->title, "Please select device first...");
  EXPECT_EQ(t.host.last()->style, vbInformation | vbOKOnly);
  EXPECT_FALSE(rec.Enabled());
  EXPECT_FALSE(rec.tmrCountdown->Enabled());
  EXPECT_FALSE(t.engine().DSCB);

  // The disabled window takes no input, and showing and focusing it again is harmless.
  rec.cmdStart().click();
  openFromTheMainWindow(t);
  // Still the one box from the first click: neither the second click nor reopening the window
  // added another.
  EXPECT_EQ(t.host.shown.size(), 1u);
  EXPECT_FALSE(t.ended());

  // OK both sets up the device and enables the Record window again, so the next Start records
  // without any further box.
  props.cmdOK().click();
  EXPECT_TRUE(rec.Enabled());
  EXPECT_TRUE(rec.cmdStart().Enabled());  // the buttons kept their states
  EXPECT_FALSE(rec.cmdEnd().Enabled());
  rec.cmdStart().click();
  EXPECT_TRUE(rec.cmdEnd().Enabled());
  EXPECT_FALSE(rec.cmdStart().Enabled());
  EXPECT_TRUE(t.engine().DSCB->GetStatus() & sound::DSCBSTATUS_CAPTURING);
  EXPECT_EQ(t.host.shown.size(), 1u);
}

TEST_F(RecordWindow, StartArmsTheCountdownSwapsTheButtonsAndReplacesTheTemporaryFile) {
  // Text planted in the temporary file shows whether Start empties it or appends to what an
  // earlier recording left.
  QFile old(temp());
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("left over from an earlier recording");
  old.close();
  rec().cmdStart().click();
  EXPECT_TRUE(rec().tmrCountdown->Enabled());
  EXPECT_FALSE(rec().cmdStart().Enabled());
  EXPECT_TRUE(rec().cmdEnd().Enabled());
  EXPECT_TRUE(capturing());
  // This check gives the next one its meaning, since readAll also returns nothing for a missing
  // file.
  EXPECT_TRUE(files::exists(temp()));
  EXPECT_TRUE(readAll(temp()).isEmpty());
  EXPECT_TRUE(t.host.shown.empty());
}

TEST_F(RecordWindow, EachPollAppendsWhatCameInSinceTheLastAndArmsTheNextPoll) {
  rec().cmdStart().click();
  const QByteArray a = hear(30000);
  // One millisecond short of the 2000 ms countdown, then the last one, to pin the poll to its
  // exact time.
  waitMs(1999);
  EXPECT_TRUE(readAll(temp()).isEmpty());  // no poll yet
  waitMs(1);
  EXPECT_EQ(readAll(temp()), a);
  // The poll has to enable the countdown again itself; if it did not, the sound fed below would
  // not reach the file.
  EXPECT_TRUE(rec().tmrCountdown->Enabled());
  EXPECT_EQ(rec().tmrCountdown->Duration(), 2000);
  const QByteArray b = hear(2);  // a poll that finds very little loses none of it
  waitMs(2000);
  const QByteArray c = hear(44100);
  waitMs(2000);
  EXPECT_EQ(readAll(temp()), a + b + c);
  EXPECT_TRUE(capturing());  // the capture runs on from Start to Stop
}

TEST_F(RecordWindow, EveryByteHeardBetweenStartAndStopReachesTheWaveFileInOrder) {
  // Steps: hear n bytes (n > 0) or let -n milliseconds pass.
  struct Case {
    const char* what;
    std::vector<int> steps;
  };
  // Sound runs at 22050 bytes a second, so the buffer's two seconds are 44100 bytes. The late poll
  // case feeds 110250 bytes, five seconds, before its first poll, and all of them must still be
  // saved. Feeding does not move the clock, so the bytes and the milliseconds of a case need not
  // match.
  const Case cases[] = {
      {"stopped before a poll, nothing heard", {}},
      {"stopped less than two seconds after Start", {-500, 11025, -1000}},
      {"several polls", {41895, -2000, 44100, -2000, 22050, -2000, 6615, -500}},
      {"a late poll, after more than the buffer's two seconds", {110250, -2000, 66150, -2000, 100, -100}},
      {"stop between polls", {22050, -2000, 33075, -1200}},
      {"polls that find nothing or almost nothing", {-2000, 1, -2000, 2, -2000, 3, -2000}},
      {"an odd length", {4097, -2000, 7, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hear(5000);  // heard before Start: not part of the recording
    rec().cmdStart().click();
    QByteArray heard;
    for (int step : c.steps) {
      if (step > 0)
        heard += hear(step);
      else
        waitMs(-step);
    }
    // The cases share one program and one folder, so each saves under a name of its own.
    const QString wav = t.path(QString("%1.wav").arg(c.what));
    stopAndSaveAs(wav);
    hear(5000);  // heard after Stop
    ASSERT_TRUE(t.host.last());
    EXPECT_EQ(t.host.last()->kind, ScriptedDialogHost::Shown::SaveFile);
    EXPECT_EQ(t.host.last()->prompt, "*.Wav");
    EXPECT_EQ(t.host.last()->filter, "Wave Files (*.Wav)");
    EXPECT_TRUE(t.host.messages().empty());
    const QByteArray sound = soundOf(wav);
    EXPECT_EQ(sound.size(), heard.size());
    // Compared inside EXPECT_TRUE so that a failure prints this short message and not two arrays
    // of many thousand bytes.
    EXPECT_TRUE(sound == heard) << "the saved sound differs from what was heard";
    EXPECT_FALSE(files::exists(temp()));
    EXPECT_FALSE(capturing());
    expectIdle();
    // Two full countdowns, so a poll left armed would have run by now.
    waitMs(4000);  // no poll follows a Stop
    EXPECT_TRUE(t.host.messages().empty());
    // The list of shown dialogs grows over the whole program; left uncleared, this case's save
    // dialog could satisfy the next case's check of last().
    t.host.shown.clear();
  }
}

TEST_F(RecordWindow, NoFileNameChosenShowsTheBoxAndKeepsTheTemporaryFileUntilTheNextStart) {
  // Cancelling and accepting the dialog's initial text *.Wav both count as giving no name.
  for (const std::optional<QString>& answer : {std::optional<QString>(), std::optional<QString>("*.Wav")}) {
    SCOPED_TRACE(answer ? "the name *.Wav" : "cancelled");
    t.host.shown.clear();
    rec().cmdStart().click();
    const QByteArray heard = hear(3000);
    waitMs(2500);
    stopAndSaveAs(answer);
    ASSERT_EQ(t.host.messages().size(), 1u);
    EXPECT_EQ(t.host.last()->prompt, kNoName);
    EXPECT_EQ(t.host.last()->style, vbOKOnly);
    EXPECT_EQ(t.host.last()->title, "Thrummo");
    EXPECT_EQ(readAll(temp()), heard);
    expectIdle();
    // The kept sound lasts until this Start, which empties the file.
    rec().cmdStart().click();
    EXPECT_TRUE(readAll(temp()).isEmpty());
    // Ends the second recording so that the next answer starts from an idle window. It shows the
    // box once more, which is why the list is cleared at the top of the loop.
    stopAndSaveAs(std::nullopt);
  }
}

TEST_F(RecordWindow, SavingOverAnExistingFileReplacesItWithoutAsking) {
  const QString wav = t.path("take.wav");
  {
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The old file is far longer than the new one, so any tail left from it would show in the
    // size: 44 bytes of header and 10 of sound make 54.
    f.write(QByteArray(5000, 'x'));
  }
  rec().cmdStart().click();
  const QByteArray heard = hear(10);
  stopAndSaveAs(wav);
  EXPECT_TRUE(t.host.messages().empty());
  EXPECT_EQ(readAll(wav).size(), 54);
  EXPECT_EQ(soundOf(wav), heard);
}

TEST_F(RecordWindow, SavingOverAnExistingFileInTheRealSaveDialogAsksNothing) {
  const QString wav = t.path("take.wav");
  {
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(5000, 'x'));
  }
  forms::QtDialogHost qt;
  t.p().rt.setHost(&qt);
  testing_support::RealDialogs user;
  user.answerFile(wav);
  rec().cmdStart().click();
  const QByteArray heard = hear(10);
  rec().cmdEnd().click();
  // The local host is destroyed before the fixture's program, so the program must be given its own
  // host back first.
  t.p().rt.setHost(&t.host);
  ASSERT_EQ(user.fileDialogs().size(), 1u);
  // The framework evaluates the streamed text only on failure, so front() is not called on an
  // empty list.
  EXPECT_TRUE(user.messageBoxes().empty()) << user.messageBoxes().front().text.toStdString();
  EXPECT_EQ(soundOf(wav), heard);
}

// The scripted host, where something can happen as each save dialog opens
// (the user frees space on the disk before answering it).
class HostThatWaits : public ScriptedDialogHost {
 public:
  // Runs before the queued answer is taken, with 1 for the first dialog, 2 for the second and so
  // on. Dialogs opened while no function is set are not counted.
  std::function<void(int nth)> beforeSaveDialog;
  std::optional<QString> fileDialog(const FileDialogRequest& request) override {
    if (beforeSaveDialog) beforeSaveDialog(++dialogs_);
    return ScriptedDialogHost::fileDialog(request);
  }

 private:
  int dialogs_ = 0;
};

TEST_F(RecordWindow, AFailedSaveLeavesTheOldFileAndNoPartOfTheNewAndAsksWhereToSaveAgain) {
  // A save into `place` fails; the second save dialog opens after the user
  // cleared the fault (or goes elsewhere), and the take is saved there.
  enum Fault { FileLimit, FullDisk, ReadOnlyDisk, NoFolder, AFolder };
  struct Case {
    const char* what;
    Fault fault;
    bool oldFile;       // a WAV file of that name exists before the save
    bool cancelAtLast;  // the second dialog is cancelled instead
  };
  const Case cases[] = {
      {"the disk fills up (a file size limit), over an existing file", FileLimit, true, false},
      {"a full disk, over an existing file", FullDisk, true, false},
      {"a full disk, cancelled at the second dialog", FullDisk, true, true},
      {"a read-only disk, over an existing file", ReadOnlyDisk, true, false},
      {"a folder that does not exist", NoFolder, false, false},
      {"a path that is a folder", AFolder, false, false},
  };
  const QByteArray oldTake = QByteArray("RIFF") + QByteArray(96, 'o');
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = t.path(QString("disk%1").arg(++n));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Declared inside the loop so that each case's disk is gone before the next case begins.
    std::optional<SmallDisk> disk;
    if (c.fault == FullDisk || c.fault == ReadOnlyDisk) {
      disk.emplace(folder, 64);
      if (!disk->mounted()) {
        std::cout << "[  SKIPPED ] " << c.what << ": no small disk can be mounted here\n";
        continue;
      }
    }
    QString place = folder + "/take.wav";
    if (c.fault == NoFolder) place = folder + "/missing/take.wav";
    if (c.fault == AFolder) {
      place = folder + "/a-folder";
      ASSERT_TRUE(QDir().mkpath(place));
    }
    if (c.oldFile) {
      QFile f(place);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(oldTake);
    }
    // The fault is set after the old file is written, since a full or read-only disk would not
    // take that file.
    if (c.fault == FullDisk) disk->fill();
    if (c.fault == ReadOnlyDisk) disk->setReadOnly(true);
    // Hidden entries are listed too, so a partly written file left under a dotted name would also
    // be noticed.
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    HostThatWaits host;
    t.p().rt.setHost(&host);
    std::optional<FileSizeLimit> limit;
    // The limit lies between the two files: the 4090 bytes of sound fit in the temporary file, but
    // with the 44-byte header the WAV file needs 4134 and fails.
    if (c.fault == FileLimit) limit.emplace(4096);
    // The disk faults are lifted before the second dialog, so the same name is tried again. A
    // missing folder or a folder in the way stays as it is, so those takes go elsewhere.
    const QString secondPlace = (c.fault == NoFolder || c.fault == AFolder) ? folder + "/elsewhere.wav" : place;
    // At the second dialog the folder is checked first and the fault lifted afterwards, so the
    // checks see exactly what the failed save left behind.
    host.beforeSaveDialog = [&](int nth) {
      if (nth != 2) return;
      // What the user sees between the two dialogs: the old file as it was, no part of the new one.
      if (c.oldFile) {
        EXPECT_EQ(readAll(place), oldTake);
      }
      EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
      limit.reset();
      if (c.fault == FullDisk) disk->freeSpace();
      if (c.fault == ReadOnlyDisk) disk->setReadOnly(false);
    };
    host.answerFile(place);
    host.answerFile(c.cancelAtLast ? std::optional<QString>() : std::optional<QString>(secondPlace));
    rec().cmdStart().click();
    const QByteArray heard = hear(4090);
    waitMs(2000);
    rec().cmdEnd().click();
    // The program gets the fixture's host back before any ASSERT below can leave the test, because
    // the local one ends with this pass of the loop.
    t.p().rt.setHost(&t.host);
    limit.reset();

    // A save dialog, the failure box and a second save dialog make three; cancelling the second
    // adds the box about the missing name.
    ASSERT_EQ(host.shown.size(), c.cancelAtLast ? 4u : 3u);
    EXPECT_EQ(host.shown[0].kind, ScriptedDialogHost::Shown::SaveFile);
    const auto& box = host.shown[1];
    EXPECT_EQ(box.kind, ScriptedDialogHost::Shown::MsgBox);
    EXPECT_TRUE(box.prompt.startsWith("Sorry, your recording could not be saved as " + place + ": "))
        << box.prompt.toStdString();
    EXPECT_TRUE(box.prompt.contains("The sound is kept in " + temp())) << box.prompt.toStdString();
    EXPECT_EQ(box.style, vbExclamation | vbOKOnly);
    EXPECT_EQ(host.shown[2].kind, ScriptedDialogHost::Shown::SaveFile);
    EXPECT_EQ(host.shown[2].prompt, "*.Wav");
    if (c.cancelAtLast) {
      EXPECT_EQ(host.shown[3].prompt, kNoName);
      EXPECT_EQ(readAll(temp()), heard);
      EXPECT_EQ(readAll(place), oldTake);
    } else {
      EXPECT_EQ(soundOf(secondPlace), heard);
      EXPECT_FALSE(files::exists(temp()));
      if (c.oldFile && secondPlace != place) {
        EXPECT_EQ(readAll(place), oldTake);
      }
    }
    EXPECT_EQ(t.p().files.FreeFile(), 1);  // nothing left open
    expectIdle();
    EXPECT_FALSE(t.ended());
  }
}

TEST_F(RecordWindow, ASaveThatFindsTheTemporaryFileGoneSaysSoAndDoesNotAskAgain) {
  HostThatWaits host;
  t.p().rt.setHost(&host);
  // The file goes after recording has ended but before the save reads it, so the save has no
  // source and nothing to keep.
  host.beforeSaveDialog = [&](int) { QFile::remove(temp()); };
  host.answerFile(t.path("take.wav"));
  // A spare answer that must stay unused: the count of two below is one dialog and one box, with
  // no second dialog.
  host.answerFile(t.path("again.wav"));
  rec().cmdStart().click();
  hear(3000);
  waitMs(2000);
  rec().cmdEnd().click();
  t.p().rt.setHost(&t.host);
  ASSERT_EQ(host.shown.size(), 2u);
  EXPECT_TRUE(host.shown[1].prompt.startsWith("Sorry, your recording could not be saved as " + t.path("take.wav")))
      << host.shown[1].prompt.toStdString();
  EXPECT_FALSE(host.shown[1].prompt.contains("kept")) << "nothing is kept";
  EXPECT_FALSE(files::exists(t.path("take.wav")));
  expectIdle();
}

TEST_F(RecordWindow, TheTemporaryFilesOwnNameIsRefusedAndTheTakeIsSavedWhereTheSecondDialogSays) {
  // The next Start replaces tmp.tmp: a take saved there would be lost.
  rec().cmdStart().click();
  const QByteArray heard = hear(3000);
  waitMs(2000);
  // Queued first, so the first dialog gets the recorder's own file; the name passed to
  // stopAndSaveAs answers the second.
  t.host.answerFile(temp());
  stopAndSaveAs(t.path("take.wav"));

  const auto& shown = t.host.shown;
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].kind, ScriptedDialogHost::Shown::SaveFile);
  EXPECT_EQ(shown[1].kind, ScriptedDialogHost::Shown::MsgBox);
  EXPECT_EQ(shown[1].prompt, "Sorry, your recording could not be saved as " + temp() +
                                  ": tmp.tmp is the recorder's own file, which the next recording replaces; choose "
                                  "another name. The sound is kept in " +
                                  temp() + " until you start a new recording; choose where to save it again.");
  EXPECT_EQ(shown[1].style, vbExclamation | vbOKOnly);
  EXPECT_EQ(shown[1].title, "Recording not saved...");
  EXPECT_EQ(shown[2].kind, ScriptedDialogHost::Shown::SaveFile);
  EXPECT_EQ(soundOf(t.path("take.wav")), heard);
  EXPECT_FALSE(files::exists(temp()));
  expectIdle();

  rec().cmdStart().click();  // a new take leaves the saved one alone
  EXPECT_EQ(soundOf(t.path("take.wav")), heard);
  stopAndSaveAs(std::nullopt);
}

TEST(RecordWindowStart, AStartThatCannotRecordIsReportedAndLeavesTheWindowIdle) {
  struct Case {
    const char* what;
    std::function<void(TestProgram&)> breakIt;
  };
  const Case cases[] = {
      {"no capture buffer", [](TestProgram& t) { t.engine().DSCB.reset(); }},
      {"tmp.tmp cannot be created", [](TestProgram& t) { files::setProgramFolder(t.path("gone")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    t.start();
    t.form<frmProperties>().cmdOK().click();
    auto& rec = t.form<frmRecord>();
    // Done after OK in Properties, which sets up the capture buffer that the first case takes
    // away.
    c.breakIt(t);
    rec.cmdStart().click();
    ASSERT_EQ(t.host.messages().size(), 1u);
    EXPECT_TRUE(t.host.last()->prompt.startsWith("Sorry, the recording could not start: "))
        << t.host.last()->prompt.toStdString();
    EXPECT_EQ(t.host.last()->style, vbExclamation | vbOKOnly);
    EXPECT_TRUE(rec.cmdStart().Enabled());
    EXPECT_FALSE(rec.cmdEnd().Enabled());
    EXPECT_FALSE(rec.tmrCountdown->Enabled());
    // In the first case DSCB is null here, so it is tested before the status is read.
    EXPECT_FALSE(t.engine().DSCB && (t.engine().DSCB->GetStatus() & sound::DSCBSTATUS_CAPTURING));
    t.clock.advanceMs(4000);
    EXPECT_EQ(t.host.messages().size(), 1u);
    EXPECT_FALSE(t.ended());
  }
}

TEST_F(RecordWindow, APollThatCannotWriteStopsTheRecordingAndSaysSo) {
  rec().cmdStart().click();
  const QByteArray first = hear(3000);
  waitMs(2000);
  hear(3000);
  {
    // The first poll has already written 3000 bytes. The second would bring the file to 6000, past
    // the limit of 4000, so its write fails. The limit ends with this block, before the later
    // recording is saved.
    FileSizeLimit limit(4000);
    waitMs(2000);
  }
  ASSERT_EQ(t.host.messages().size(), 1u);
  EXPECT_TRUE(t.host.last()->prompt.startsWith("Sorry, the recording had to stop: "));
  EXPECT_TRUE(t.host.last()->prompt.contains(temp()));  // the reason names the file
  EXPECT_EQ(t.host.last()->style, vbExclamation | vbOKOnly);
  expectIdle();
  EXPECT_FALSE(capturing());
  // The lowest unused file number is 1 again, so the failed poll has closed the temporary file.
  EXPECT_EQ(t.p().files.FreeFile(), 1);
  waitMs(6000);
  EXPECT_EQ(t.host.messages().size(), 1u);
  EXPECT_FALSE(t.ended());
  // A new recording works again.
  rec().cmdStart().click();
  const QByteArray heard = hear(500);
  stopAndSaveAs(t.path("after.wav"));
  EXPECT_EQ(soundOf(t.path("after.wav")), heard);
}

TEST_F(RecordWindow, OkInPropertiesWhileRecordingKeepsWhatWasHeardUntilThenAndRecordsNothingMore) {
  rec().cmdStart().click();
  QByteArray heard = hear(30000);
  waitMs(2000);
  // OK replaces the capture buffer, so these bytes survive only if they are fetched from the old
  // one first.
  heard += hear(12345);  // heard by the old buffer, not yet polled
  auto& props = t.form<frmProperties>();
  props.Show();
  props.cmdOK().click();
  EXPECT_FALSE(capturing());  // a new buffer, stopped
  EXPECT_TRUE(rec().Enabled());
  // The recording still counts as under way: Stop remains available and is what saves the sound.
  EXPECT_TRUE(rec().cmdEnd().Enabled());
  hear(20000);  // nobody captures this
  waitMs(2000);
  waitMs(2000);
  EXPECT_FALSE(capturing());  // the polls do not start the new buffer
  EXPECT_EQ(readAll(temp()), heard);
  stopAndSaveAs(t.path("take.wav"));
  EXPECT_EQ(soundOf(t.path("take.wav")), heard);
  EXPECT_TRUE(t.host.messages().empty());
}

TEST_F(RecordWindow, ClosedWhileRecordingItPollsOnAndReopenedItShowsIdleAndTheNextStartBeginsAfresh) {
  rec().cmdStart().click();
  const QByteArray a = hear(10000);
  ASSERT_TRUE(rec().userClose());
  const QByteArray b = hear(10000);
  waitMs(2000);
  // The poll ran with the window closed and must not have loaded it again by using one of its
  // controls.
  EXPECT_FALSE(t.p().loaded<frmRecord>());  // the poll touches no control
  EXPECT_EQ(readAll(temp()), a + b);
  openFromTheMainWindow(t);
  expectIdle();
  // Fed with no countdown running and followed by two countdowns' time, so the file would grow if
  // reopening had resumed the polls.
  hear(10000);
  waitMs(4000);  // the new countdown is stopped: no more polls
  EXPECT_EQ(readAll(temp()), a + b);
  rec().cmdStart().click();
  EXPECT_TRUE(readAll(temp()).isEmpty());
  const QByteArray d = hear(7000);
  waitMs(2000);
  stopAndSaveAs(t.path("take.wav"));
  // Only the 7000 bytes after the new Start are saved; the earlier 20000 in the file and the 10000
  // heard while idle are not.
  EXPECT_EQ(soundOf(t.path("take.wav")), d);
  EXPECT_TRUE(t.host.messages().empty());
}
