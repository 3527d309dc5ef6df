// A recording cut short by the capture device stopping (the sound server goes
// away): what was captured is kept, one box says how far it got and how to get
// sound back, and the save dialog saves it.
#include <gtest/gtest.h>

#include <QFile>

#include "recording/frmRecord.h"
#include "shell/FrmReworked.h"
#include "shell/frmProperties.h"
#include "support/TestProgram.h"

using namespace forms;
using testing_support::TestProgram;

TEST(RecordingCutShort, KeepsWhatWasCapturedAndSaysWhereItStopped) {
  const struct {
    const char* when;
    int secondsBefore;   // whole polls before the device stops
    int bytesAfterPoll;  // heard after the last poll, before it stops
    const char* at;
  } cases[] = {
      {"before the first poll", 0, 30000, "1.4 seconds"},
      {"after two polls", 2, 22050, "5.0 seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    TestProgram t;
    t.start();
    t.form<frmProperties>().cmdOK().click();
    t.run([&t] { t.form<FrmReworked>().Record_Click(); });
    auto& rec = t.form<frmRecord>();
    rec.cmdStart().click();
    QByteArray heard;
    auto hear = [&](int n) {
      std::vector<uint8_t> bytes(static_cast<size_t>(n));
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(heard.size() + i);
      t.backend->feedCapture(bytes);
      heard.append(reinterpret_cast<const char*>(bytes.data()), n);
    };
    for (int s = 0; s < c.secondsBefore; ++s) {
      hear(44100);
      t.clock.advanceMs(2000);
    }
    hear(c.bytesAfterPoll);
    t.backend->loseDevice();
    t.backend->feedCapture(std::vector<uint8_t>(5000, 7));  // never reaches the program
    const QString wav = t.path("take.wav");
    t.host.answerFile(wav);
    t.clock.advanceMs(2500);

    ASSERT_EQ(t.host.messages().size(), 1u);
    const auto* box = &t.host.shown[t.host.shown.size() - 2];  // the save dialog follows it
    EXPECT_EQ(box->title, "Recording stopped...");
    EXPECT_EQ(box->style, vbExclamation | vbOKOnly);
    for (const char* part : {c.at, "kept", "the sound server has gone away", "File > Properties"})
      EXPECT_TRUE(box->prompt.contains(part)) << part << " in " << box->prompt.toStdString();
    EXPECT_EQ(t.host.last()->kind, forms::ScriptedDialogHost::Shown::SaveFile);

    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().mid(44), heard);
    EXPECT_TRUE(rec.cmdStart().Enabled());
    EXPECT_FALSE(rec.cmdEnd().Enabled());
    EXPECT_FALSE(rec.tmrCountdown->Enabled());
    t.clock.advanceMs(5000);
    EXPECT_EQ(t.host.messages().size(), 1u);  // the one box said it all
  }
}
