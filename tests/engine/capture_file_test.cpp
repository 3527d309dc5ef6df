// The capture file tmp.tmp and the WAV file written from it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "platform/files/Files.h"
#include "shell/frmProperties.h"
#include "support/FileFaults.h"
#include "support/TestProgram.h"

using testing_support::TestProgram;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Sound bytes that use the whole 8-bit range and never repeat in a short run.
QByteArray soundBytes(int n) {
  QByteArray b(n, '\0');
  for (int i = 0; i < n; ++i) b[i] = char((i * 37 + 11 + i / 256) & 0xFF);
  return b;
}

// A program whose Properties dialog has been confirmed: the capture buffer exists.
class CaptureFile : public ::testing::Test {
 protected:
  void SetUp() override {
    t.start();
    t.form<frmProperties>().cmdOK().click();
    ASSERT_TRUE(t.engine().DSCB);
  }
  QString temp() const { return DXMoudule::TempFilePath(); }
  // Every name in a folder, hidden ones too.
  static QStringList names(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }
  TestProgram t;
};

}  // namespace

TEST_F(CaptureFile, TheTemporaryFileLivesInTheProgramFolder) {
  EXPECT_EQ(temp(), t.folder() + "/tmp.tmp");
}

TEST_F(CaptureFile, TheWaveFileIsTheHeaderByteForByteThenExactlyTheCapturedBytes) {
  struct Case {
    const char* what;
    int length;
    const char* riffSize;  // little-endian hex
    const char* dataSize;
    bool rate44100;        // the Properties dialog confirmed with 44100
    bool capturing;        // the capture buffer still runs at the save
  };
  const Case cases[] = {
      {"an empty recording", 0, "24000000", "00000000", false, false},
      {"ten bytes", 10, "2e000000", "0a000000", false, true},
      {"an odd length", 4097, "25100000", "01100000", true, true},
      {"one second", 22050, "46560000", "22560000", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& props = t.form<frmProperties>();
    props.cboSampleRate().userSelect(c.rate44100 ? 1 : 0);
    props.cmdOK().click();
    auto& e = t.engine();
    if (c.capturing) e.DSCB->Start(sound::DSCBSTART_LOOPING);
    const QByteArray sound = soundBytes(c.length);
    writeAll(temp(), sound);
    const QString wav = t.path(QString("take-%1.wav").arg(c.length));

    e.SaveRecording(wav);

    const QByteArray expected = QByteArray::fromHex(QByteArray("52494646") + c.riffSize +
                                                    "57415645"           // WAVE
                                                    "666d7420"           // "fmt "
                                                    "10000000"           // format chunk size 16
                                                    "0100" "0100"        // PCM, 1 channel
                                                    "22560000" "22560000"  // 22050 Hz, 22050 bytes a second
                                                    "0100" "0800"        // block align 1, 8 bits
                                                    "64617461" +         // data
                                                    c.dataSize) +
                                sound;
    const QByteArray written = readAll(wav);
    EXPECT_EQ(written.size(), 44 + c.length);
    EXPECT_EQ(written.left(44).toHex(), expected.left(44).toHex());
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(files::exists(temp()));  // deleted once saved
    EXPECT_EQ(e.DSCB->GetStatus() & sound::DSCBSTATUS_CAPTURING, 0);
    EXPECT_EQ(t.p().files.FreeFile(), 1);  // every file closed again
  }
}

TEST_F(CaptureFile, StartCaptureReplacesAnOldTemporaryFileWithAnEmptyOneOpenForWriting) {
  auto& e = t.engine();
  // Left over from an earlier run whose save was cancelled.
  writeAll(temp(), soundBytes(500));
  e.StartCapture();
  EXPECT_EQ(e.DSCB->GetStatus() & sound::DSCBSTATUS_CAPTURING, sound::DSCBSTATUS_CAPTURING);
  EXPECT_TRUE(readAll(temp()).isEmpty());
  t.p().files.Put(e.TempFileNo, "abc");
  // A second start while the first file is still open closes and replaces it.
  const int16_t first = e.TempFileNo;
  e.StartCapture();
  EXPECT_TRUE(readAll(temp()).isEmpty());
  t.p().files.Put(e.TempFileNo, "xyz");
  EXPECT_EQ(readAll(temp()), "xyz");
  EXPECT_EQ(e.TempFileNo, first);  // the old number was freed and taken again
  EXPECT_EQ(t.p().files.FreeFile(), first + 1);
}

TEST_F(CaptureFile, CloseTempFileBeforeAnyRecordingDeletesALeftoverAndReportsNothing) {
  auto& e = t.engine();
  EXPECT_EQ(e.TempFileNo, 0);
  writeAll(temp(), soundBytes(20));
  e.CloseTempFile();
  EXPECT_FALSE(files::exists(temp()));
  e.CloseTempFile();  // nothing to close and nothing to delete
  EXPECT_TRUE(t.host.shown.empty());
}

TEST_F(CaptureFile, AFailedSaveRaisesKeepsTheTemporaryFileAndTheOldFileAndLeavesNoFileOpen) {
  const char* kShortFile = "/sys/devices/system/cpu/online";  // says 4096 bytes, gives a few
  enum Temp { Missing, Present, ReadsShort };
  struct Case {
    const char* what;
    Temp tempFile;
    QString wav;
    bool oldFile;   // something at wav before the save
    rlim_t limit;   // a file size limit during the save, 0 for none
    bool linkToTemp = false;  // wav is made a link to tmp.tmp
  };
  ASSERT_TRUE(QDir(t.folder()).mkdir("a-folder"));
  const Case cases[] = {
      {"no temporary file", Missing, t.path("take.wav"), true, 0},
      {"a temporary file that gives fewer bytes than it holds", ReadsShort, t.path("take.wav"), true, 0},
      {"a folder that does not exist", Present, t.path("missing/take.wav"), false, 0},
      {"a path that is a folder", Present, t.path("a-folder"), false, 0},
      {"the disk fills up", Present, t.path("take.wav"), true, 200},
      // The next recording would replace the take.
      {"tmp.tmp itself", Present, temp(), false, 0},
      {"a link to tmp.tmp", Present, t.path("take.wav"), false, 0, true},
  };
  const QByteArray oldTake = QByteArray("RIFF old take ") + QByteArray(100, 'o');
  const char* skipped = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.tempFile == ReadsShort && !QFileInfo(kShortFile).exists()) {
      skipped = c.what;
      continue;
    }
    QFile::remove(temp());
    QFile::remove(t.path("take.wav"));
    if (c.tempFile == Present) writeAll(temp(), soundBytes(300));
    if (c.tempFile == ReadsShort) {
      ASSERT_TRUE(QFile::link(kShortFile, temp()));
    }
    if (c.oldFile) writeAll(c.wav, oldTake);
    if (c.linkToTemp) {
      ASSERT_TRUE(QFile::link(temp(), c.wav));
    }
    const QStringList before = names(t.folder());
    {
      std::optional<testing_support::FileSizeLimit> limit;
      if (c.limit) limit.emplace(c.limit);
      EXPECT_THROW(t.engine().SaveRecording(c.wav), vb::RuntimeError);
    }
    EXPECT_EQ(names(t.folder()), before);  // nothing new, nothing gone
    if (c.tempFile == Present) {
      EXPECT_EQ(readAll(temp()), soundBytes(300));
    }
    if (c.oldFile) {
      EXPECT_EQ(readAll(c.wav), oldTake);
    }
    EXPECT_EQ(t.p().files.FreeFile(), 1);
  }
  if (skipped) GTEST_SKIP() << "not checked here: " << skipped << " (this machine has no " << kShortFile << ")";
}

TEST_F(CaptureFile, TheWaveFileReplacesWhateverWasAtItsPathWhole) {
  struct Case {
    const char* what;
    QByteArray old;      // what is at the path before
    bool throughALink;   // the path is a link to that file
  };
  const Case cases[] = {
      {"a longer file", QByteArray(5000, 'x'), false},
      {"a shorter file", QByteArray(3, 'x'), false},
      {"a link to a longer file", QByteArray(5000, 'x'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray sound = soundBytes(1001);
    writeAll(temp(), sound);
    const QString wav = t.path("take.wav");
    QString real = wav;
    QFile::remove(wav);
    if (c.throughALink) {
      real = t.path("real.wav");
      writeAll(real, c.old);
      ASSERT_TRUE(QFile::link(real, wav));
    } else {
      writeAll(wav, c.old);
    }
    const QStringList before = names(t.folder());

    t.engine().SaveRecording(wav);

    const QByteArray written = readAll(real);
    EXPECT_EQ(written.size(), 44 + sound.size());
    EXPECT_EQ(written.mid(44), sound);
    EXPECT_EQ(QFileInfo(wav).isSymLink(), c.throughALink);
    QStringList after = before;
    after.removeAll("tmp.tmp");  // deleted once saved
    EXPECT_EQ(names(t.folder()), after);
    QFile::remove(real);
    QFile::remove(wav);
  }
}

TEST_F(CaptureFile, AFileSavedOverKeepsItsPermissionsAndANewOneGetsTheUsualOnes) {
  writeAll(temp(), soundBytes(10));
  const QString wav = t.path("take.wav");
  writeAll(wav, "old");
  const auto mine = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
  ASSERT_TRUE(QFile::setPermissions(wav, mine));
  t.engine().SaveRecording(wav);
  EXPECT_EQ(QFile::permissions(wav) & 0x7077, mine & 0x7077);

  writeAll(temp(), soundBytes(10));
  const QString fresh = t.path("fresh.wav");
  writeAll(t.path("made-by-hand"), "");
  t.engine().SaveRecording(fresh);
  EXPECT_EQ(QFile::permissions(fresh) & 0x7077, QFile::permissions(t.path("made-by-hand")) & 0x7077);
}
