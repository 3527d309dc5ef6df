// The Sample Dock: slots, pages, the open dialog and "Done", which builds the bank.
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QMainWindow>
#include <QMdiSubWindow>

#include "samples/BankFixture.h"
#include "support/HangGuard.h"

using namespace forms;
using namespace bank;

namespace {

// Works the dock the way a user does in a freshly started program, then checks the slot captions,
// the engine's bank fields and the sound that hits produce. File choices are scripted:
// chooseFile() queues the answer before it clicks the slot's button, and message boxes are read
// back from t.host. The order counts: the number of slots is set first, then the slots are filled,
// then done() builds the bank, and after that heard() can sound it. A successful "Done" hides the
// dock, so a test that changes the bank brings it back through the LoadSamples menu item first.
const char* kTryAgain = "No samples were selected to be loaded. They must be placed from the first position on.";

// What sample i of the bank plays at its frame 100 (0 when silent).
float heard(TestProgram& t, int i) {
  hit(t, i);
  // The trigger starts the buffer, and render() moves the sound forward. 200 frames take in frame
  // 100, which heard() reads, and even the shortest files used with it last longer than that.
  const auto f = t.render(200);
  const float v = left(f, 100);
  t.run([&] {
    // Callers also ask about an index just past the bank and about banks whose entries are empty,
    // so both the range and the pointer are checked before Stop().
    if (i >= 0 && i < int(t.engine().DSBuffers.size()) && t.engine().DSBuffers[size_t(i)])
      t.engine().DSBuffers[size_t(i)]->Stop();
  });
  // Lets the short fade after Stop() run out. Without it the rest of this sample would mix into
  // the next call's rendering.
  t.render(256);
  return v;
}

// The Tools menu tells the two states of the dock apart: disabled while the dock is active,
// enabled once "Done" has built a bank.
bool toolsEnabled(TestProgram& t) { return t.form<FrmReworked>().Tools().MenuEnabled(); }

}  // namespace

TEST(SampleDock, OpensAtStartUpWithFourSlotsOnTheFirstPage) {
  TestProgram t;
  t.start();
  auto& d = dock(t);
  EXPECT_TRUE(d.Visible());
  EXPECT_EQ(d.Caption(), "Sample Dock");
  EXPECT_FALSE(d.subWindow()->windowFlags() & Qt::WindowCloseButtonHint);  // the user cannot close it
  EXPECT_TRUE(t.form<FrmReworked>().mainWindow()->windowState() & Qt::WindowMaximized);
  EXPECT_FALSE(toolsEnabled(t));  // the dock became active
  // The tool bar starts disabled and stays so until a first "Done" succeeds. After that it no
  // longer follows the dock, unlike the Tools menu.
  EXPECT_FALSE(t.form<FrmReworked>().picnav().Enabled());
  EXPECT_EQ(d.lblNumber().Caption(), "# Of Samples :");
  EXPECT_EQ(d.lblAmount().Caption(), "4");
  EXPECT_EQ(d.hscrollNumber().Value(), 0);
  EXPECT_EQ(d.hscrollNumber().Max(), 3);
  EXPECT_EQ(d.vscrollSample().Max(), 0);
  EXPECT_EQ(d.cmbDone().Caption(), "Done");
  for (int k = 0; k < 4; ++k) EXPECT_EQ(d.frm(k).Visible(), k == 0) << "page " << k;
  // All 16 slots exist whatever the count is. Slot 6, for example, is on page 1 in row 2, so its
  // button is at 240 + 1200 = 1440 and its label at 1560.
  for (int i = 0; i < 16; ++i) {
    const int r = i % 4;
    EXPECT_EQ(d.cmbSelect(i).Caption(), QStringLiteral("Sample %1").arg(i + 1));
    // The button is a child of its page's frame, so showing or hiding the frame is enough to
    // switch four slots at once.
    EXPECT_EQ(d.cmbSelect(i).widget()->parentWidget(), d.frm(i / 4).widget()) << "slot " << i;
    EXPECT_EQ(d.cmbSelect(i).Left(), 240);
    EXPECT_EQ(d.cmbSelect(i).Top(), 240 + 600 * r);
    EXPECT_EQ(d.cmbSelect(i).Width(), 855);
    EXPECT_EQ(d.cmbSelect(i).Height(), 495);
    EXPECT_EQ(d.lblSample(i).Left(), 1200);
    EXPECT_EQ(d.lblSample(i).Top(), 360 + 600 * r);
    EXPECT_EQ(d.lblSample(i).Caption(), "");
    EXPECT_EQ(d.lblSample(i).ForeColor(), QColor(Qt::white));
    EXPECT_EQ(d.lblSample(i).BackColor(), QColor(Qt::black));
  }
}

TEST(SampleDock, EverySlotButtonShowsItsWholeCaption) {
  TestProgram t;
  t.start();
  auto& d = dock(t);
  for (int i = 0; i < 16; ++i) {
    const CommandButton& b = d.cmbSelect(i);
    SCOPED_TRACE(b.Caption().toStdString());
    EXPECT_EQ(b.captionLines(), QStringList{b.Caption()});  // on one line
    // The measured widths are for the failure message: they tell how many pixels are lacking when
    // a font is wider than the button allows.
    EXPECT_TRUE(b.captionFits()) << QFontMetrics(b.widget()->font()).horizontalAdvance(b.Caption()) << " px in a "
                                 << b.widget()->width() << " px button";
  }
}

TEST(SampleDock, NumberBarSetsTheCountAndTheLastPage) {
  TestProgram t;
  t.start();
  auto& d = dock(t);
  struct Case {
    int value;
    const char* amount;
  };
  // The bar starts at 0 and each value here differs from the one before, so every setValue() is a
  // real change. The count is 4 * (value + 1): value 2 gives 12.
  for (auto [value, amount] : {Case{1, "8"}, Case{3, "16"}, Case{2, "12"}, Case{0, "4"}}) {
    d.hscrollNumber().setValue(value);
    EXPECT_EQ(d.lblAmount().Caption(), amount);
    // Pages are numbered from 0, so the last page has the same number as the bar's value: 12 slots
    // are pages 0 to 2.
    EXPECT_EQ(d.vscrollSample().Max(), value);
  }
  // A click on the bar's arrow moves it one step.
  d.hscrollNumber().userAction(ScrollBar::ArrowDown);
  // The last case left the bar at 0, so one step makes it 1, which is 8 slots.
  EXPECT_EQ(d.lblAmount().Caption(), "8");

  // The last page shown, then fewer slots: the first page shows again.
  d.hscrollNumber().setValue(3);
  // The page bar can go to 3 because the line above raised its maximum. In the other order the
  // value would lie outside the bar's range and be refused.
  d.vscrollSample().setValue(3);
  ASSERT_TRUE(d.frm(3).Visible());
  d.hscrollNumber().setValue(0);
  // Lowering the maximum has to pull the page bar's value down with it. Otherwise the page on show
  // would hold slots that are no longer counted.
  EXPECT_EQ(d.vscrollSample().Value(), 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(d.frm(k).Visible(), k == 0) << "page " << k;

  // From page 2 down to 8 slots: page 1 shows.
  d.hscrollNumber().setValue(3);
  d.vscrollSample().setValue(2);
  d.hscrollNumber().setValue(1);
  EXPECT_EQ(d.vscrollSample().Value(), 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(d.frm(k).Visible(), k == 1) << "page " << k;
}

TEST(SampleDock, PageBarShowsExactlyOnePage) {
  TestProgram t;
  t.start();
  auto& d = dock(t);
  d.hscrollNumber().setValue(3);
  // The order goes forwards and backwards and skips a page in both directions, so a page that is
  // hidden only when its neighbour is shown would be noticed.
  for (int page : {2, 3, 1, 0}) {
    d.vscrollSample().setValue(page);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(d.frm(k).Visible(), k == page) << "page bar " << page << ", frame " << k;
  }
}

TEST(SampleDock, TheOpenDialogFillsASlotAndCancellingEmptiesIt) {
  TestProgram t;
  t.start();
  auto& d = dock(t);
  // No file is written at this path. Choosing one only puts its path in the slot; the file itself
  // is not needed before "Done".
  const QString path = t.path("Kick.WAV");
  chooseFile(t, 0, path);
  ASSERT_FALSE(t.host.shown.empty());
  // This refers to an entry inside host.shown, so it is read in full before the next chooseFile()
  // adds another entry.
  const auto& asked = t.host.shown.back();
  EXPECT_EQ(asked.kind, ScriptedDialogHost::Shown::OpenFile);
  EXPECT_EQ(asked.prompt, "*.Wav");
  EXPECT_EQ(asked.filter, "Wave Files (*.Wav)");
  EXPECT_EQ(d.lblSample(0).Caption(), path);

  // The dialog lists WAV files in any letter case, and only them.
  const FileDialogRequest request{false, asked.prompt, asked.filter, {}};
  // The patterns are made from the prompt and filter the dock really passed, so a change to either
  // string in the dock is tested here too.
  const QStringList patterns = filterPatterns(request);
  for (const char* name : {"kick.wav", "KICK.WAV", "Kick.Wav"}) EXPECT_TRUE(matchesPatterns(name, patterns)) << name;
  for (const char* name : {"kick.mp3", "kick.wav.txt"}) EXPECT_FALSE(matchesPatterns(name, patterns)) << name;

  chooseFile(t, 1, t.path("snare.wav"));
  chooseFile(t, 1, std::nullopt);  // cancelled: the slot that held a path is empty
  EXPECT_EQ(d.lblSample(1).Caption(), "");
  EXPECT_EQ(d.lblSample(0).Caption(), path);
  EXPECT_TRUE(t.host.messages().empty());
}

TEST(SampleDock, DoneBuildsTheBankFromTheRunOfFilledSlots) {
  struct Case {
    int count;
    const char* filled;  // one character per slot, 'x' filled
    int16_t lastSample;
  };
  // The bank ends at the first gap or at the last counted slot. "xxxxx.xxxxxx" fills 11 of 12
  // slots, but the gap at index 5 makes 4 the last sample.
  const Case cases[] = {
      {4, "xx.x", 1},  // the path after the gap stays in the dock, unloaded
      {4, "x...", 0},
      {4, "xxxx", 3},
      {8, "xxxxxxx.", 6},
      {16, "xxxxxxxxxxxxxxxx", 15},
      {12, "xxxxx.xxxxxx", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filled);
    // A new program for each case, because slots and bank outlast "Done" and would carry over.
    TestProgram t;
    t.start();
    const auto files = levelFiles(t, 16, 480);
    // The count comes before the files: chooseFile() turns to page slot / 4, which the page bar
    // accepts only once there are enough slots.
    setSlots(t, c.count);
    for (int i = 0; i < c.count; ++i)
      if (c.filled[i] == 'x') chooseFile(t, i, files[size_t(i)]);
    done(t);
    auto& e = t.engine();
    EXPECT_TRUE(t.host.messages().empty());
    // A fatal check, since the lines below take ranges and loop bounds from lastSample.
    ASSERT_EQ(e.LastSample, c.lastSample);
    EXPECT_EQ(e.SampleFiles, std::vector<QString>(files.begin(), files.begin() + c.lastSample + 1));
    EXPECT_EQ(e.DSBuffers.size(), size_t(c.lastSample) + 1);
    // Neighbouring levels are 0.05 apart, far more than the tolerance, so a file loaded into the
    // wrong place shows. The loudest, sample 15, is at 0.8.
    for (int i = 0; i <= c.lastSample; ++i) EXPECT_NEAR(heard(t, i), 0.05f * float(i + 1), 1e-3f) << "sample " << i;
    EXPECT_EQ(heard(t, c.lastSample + 1), 0.0f);  // beyond the bank: nothing
    EXPECT_FALSE(dock(t).Visible());
    EXPECT_TRUE(toolsEnabled(t));
    EXPECT_TRUE(t.form<FrmReworked>().picnav().Enabled());
    for (int i = 0; i < c.count; ++i)  // the slots keep their paths
      EXPECT_EQ(dock(t).lblSample(i).Caption(), c.filled[i] == 'x' ? files[size_t(i)] : QString());
  }
}

TEST(SampleDock, FewerSlotsLoadFewerSamplesAndKeepTheOtherPaths) {
  TestProgram t;
  t.start();
  const auto files = levelFiles(t, 16, 480);
  loadBank(t, files);
  ASSERT_EQ(t.engine().LastSample, 15);
  // Brings back the dock, which the first "Done" hid. Its 16 paths are still there.
  t.form<FrmReworked>().LoadSamples().click();
  setSlots(t, 8);
  done(t);
  // Slots 8 to 15 still hold paths but lie outside the count, so the run stops at index 7.
  EXPECT_EQ(t.engine().LastSample, 7);
  EXPECT_EQ(t.engine().DSBuffers.size(), 8u);
  EXPECT_EQ(heard(t, 8), 0.0f);
  // Raising the count again loads nothing. It brings the hidden slots back so that their labels
  // can be compared.
  setSlots(t, 16);
  for (int i = 8; i < 16; ++i) EXPECT_EQ(dock(t).lblSample(i).Caption(), files[size_t(i)]);
}

TEST(SampleDock, DoneRecordsEachSamplesFrequencyAndLaterEntriesKeepTheirs) {
  TestProgram t;
  t.start();
  const int rates[] = {11025, 22050, 44100, 1003};
  std::vector<QString> files;
  for (int rate : rates)
    files.push_back(writeSample(t, QStringLiteral("r%1.wav").arg(rate), level(0.2f, 400), rate));
  loadBank(t, files);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(t.engine().SampleFreq[i], rates[i]);
  // A bank of two: entries 2 and 3 keep the older values.
  t.form<FrmReworked>().LoadSamples().click();
  // The two files change places, so entries 0 and 1 get values different from before and a
  // frequency left unread would show.
  chooseFile(t, 0, files[1]);
  chooseFile(t, 1, files[0]);
  // Emptying slot 2 ends the run there. Slot 3 keeps its path but is not loaded, which makes the
  // bank two samples long.
  chooseFile(t, 2, std::nullopt);
  done(t);
  EXPECT_EQ(t.engine().LastSample, 1);
  EXPECT_EQ(t.engine().SampleFreq[0], 22050);
  EXPECT_EQ(t.engine().SampleFreq[1], 11025);
  EXPECT_EQ(t.engine().SampleFreq[2], 44100);
  EXPECT_EQ(t.engine().SampleFreq[3], 1003);
}

TEST(SampleDock, AnEmptyFirstSlotShowsTryAgainAndLeavesNoBuffers) {
  TestProgram t;
  t.start();
  const auto files = levelFiles(t, 2);
  loadBank(t, files);
  ASSERT_EQ(t.engine().LastSample, 1);
  t.form<FrmReworked>().LoadSamples().click();
  chooseFile(t, 0, std::nullopt);  // slot 0 emptied, slot 1 still filled
  done(t);
  ASSERT_EQ(t.host.messages().size(), 1u);
  EXPECT_EQ(t.host.last()->prompt, kTryAgain);
  EXPECT_EQ(t.host.last()->style, vbOKOnly);  // no icon
  EXPECT_EQ(t.host.last()->title, "Try Again...");
  auto& e = t.engine();
  // The count and the paths still describe the old bank while all 16 buffer entries are empty. An
  // index up to LastSample is therefore no proof that a buffer exists, and code that plays one has
  // to check the entry as well.
  EXPECT_EQ(e.LastSample, 1);
  EXPECT_EQ(e.SampleFiles, files);
  ASSERT_EQ(e.DSBuffers.size(), 16u);
  for (const auto& b : e.DSBuffers) EXPECT_FALSE(b);
  EXPECT_TRUE(dock(t).Visible());
  EXPECT_FALSE(toolsEnabled(t));
  EXPECT_TRUE(t.form<FrmReworked>().picnav().Enabled());  // the tool bar stays enabled once enabled
  for (int i = 0; i < 2; ++i) EXPECT_EQ(heard(t, i), 0.0f) << "sample " << i;
  EXPECT_EQ(t.host.messages().size(), 1u);  // the trigger reports nothing
  EXPECT_FALSE(t.ended());
}

TEST(SampleDock, AFileThatCannotBeLoadedIsNamedWithTheReason) {
  struct Case {
    const char* what;
    const char* name;
    const char* contents;  // nullptr: no such file
    const char* reason;
    int length = -1;  // of contents; -1: up to its end
  };
  // A first chunk INFO of length 0xFFFFFFFF, which sends libsndfile 1.2 round for ever.
  const char infoHang[] =
      "RIFF\x34\x01\x00\x00WAVEINFO\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x43"
      "\xef\xff\xff\xff";
  const Case cases[] = {
      {"text named .wav", "notes.wav", "these are my notes, not a sound", "not a WAV file"},
      {"a missing file", "gone.wav", nullptr, "does not exist"},
      {"an empty file", "empty.WAV", "", "empty"},
      {"a chunk longer than the file", "hang.wav", infoHang,
       "the file is damaged (its \"INFO\" chunk claims more bytes than the file holds)", 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    t.start();
    const auto good = levelFiles(t, 3);
    const QString bad = t.path(c.name);
    // With nullptr nothing is written, so the path names a file that does not exist.
    if (c.contents) {
      QFile f(bad);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // The damaged file has zero bytes in it, where strlen() would stop early, so its case gives
      // the length itself.
      f.write(c.contents, c.length < 0 ? qint64(strlen(c.contents)) : c.length);
    }
    {
      // The guard has a scope of its own, so its ten seconds cover the loading and not the checks
      // that follow.
      testing_support::HangGuard guard(std::string("\"Done\" with ") + c.what, std::chrono::seconds(10));
      // The bad file stands between two good ones, which shows what happens to the sample before
      // it and to the one after it.
      loadBank(t, {good[0], bad, good[2]});
    }
    ASSERT_EQ(t.host.messages().size(), 1u);
    const auto* box = t.host.last();
    EXPECT_TRUE(box->prompt.contains(bad)) << box->prompt.toStdString();
    EXPECT_TRUE(box->prompt.contains(c.reason)) << box->prompt.toStdString();
    EXPECT_EQ(box->style, vbCritical | vbOKOnly);
    EXPECT_EQ(box->title, "");
    auto& e = t.engine();
    EXPECT_TRUE(dock(t).Visible());
    EXPECT_FALSE(toolsEnabled(t));
    EXPECT_FALSE(t.form<FrmReworked>().picnav().Enabled());
    // The bank is described; only the sample before the failing file has its buffer.
    EXPECT_EQ(e.LastSample, 2);
    EXPECT_EQ(e.SampleFiles, (std::vector<QString>{good[0], bad, good[2]}));
    ASSERT_EQ(e.DSBuffers.size(), 3u);
    EXPECT_TRUE(e.DSBuffers[0]);
    EXPECT_FALSE(e.DSBuffers[1]);
    EXPECT_FALSE(e.DSBuffers[2]);
    EXPECT_EQ(e.SampleFreq[0], 0);  // the frequencies are not read after a failure
    EXPECT_NEAR(heard(t, 0), 0.05f, 1e-3f);
    EXPECT_EQ(heard(t, 1), 0.0f);
    EXPECT_EQ(heard(t, 2), 0.0f);
    // The two hits on entries without a buffer stayed silent and added no box to the one from
    // "Done".
    EXPECT_EQ(t.host.messages().size(), 1u);
    EXPECT_FALSE(t.ended());
  }
}

TEST(SampleDock, DoneAgainMakesNewBuffersWithoutTheOldSettings) {
  TestProgram t;
  t.start();
  loadBank(t, levelFiles(t, 1));
  // A copy of the entry, taken now because "Done" replaces what DSBuffers holds.
  const auto before = t.engine().DSBuffers[0];
  t.form<frmVar>().hscVol(0).setValue(-5);  // -25 dB on the old buffer
  // -25 dB is a factor of 10^(-25/20) = 0.0562, so the level 0.05 is heard as about 0.0028.
  EXPECT_NEAR(heard(t, 0), 0.05f * 0.0562f, 1e-4f);
  t.form<FrmReworked>().LoadSamples().click();
  done(t);
  ASSERT_TRUE(t.engine().DSBuffers[0]);
  EXPECT_NE(t.engine().DSBuffers[0], before);
  EXPECT_NEAR(heard(t, 0), 0.05f, 1e-3f);  // full volume again
}

TEST(SampleDock, BecomingActiveAgainDisablesTheToolsUntilDone) {
  TestProgram t;
  t.start();
  loadBank(t, levelFiles(t, 1));
  ASSERT_TRUE(toolsEnabled(t));
  auto& main = t.form<FrmReworked>();
  main.LoadSamples().click();
  EXPECT_TRUE(dock(t).Visible());
  EXPECT_TRUE(dock(t).isActive());
  EXPECT_FALSE(toolsEnabled(t));
  EXPECT_TRUE(main.picnav().Enabled());
  EXPECT_EQ(dock(t).lblSample(0).Caption(), t.engine().SampleFiles[0]);  // hiding kept the slots
  done(t);
  EXPECT_TRUE(toolsEnabled(t));
}

// "Done" releases the old bank first: whatever it was playing stops, looping
// or not, whether the new bank loads or the first slot is empty.
TEST(SampleDock, DoneSilencesWhatTheOldBankWasPlaying) {
  struct Case {
    const char* what;
    bool loop;
    bool emptyFirstSlot;
  };
  const Case cases[] = {
      {"a once-play, bank loaded again", false, false},
      {"a looping sample, bank loaded again", true, false},
      {"a looping sample, first slot emptied", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    t.start();
    // The test renders 480 + 480 + 4800 = 5760 frames in all, far fewer than 48000, so silence at
    // the end cannot come from the sample running out.
    loadBank(t, levelFiles(t, 4, 48000));  // one second long each
    // The box is set after the bank is loaded and before the hit, which takes its looping from it.
    t.form<frmVar>().chkLoop(3).setValue(c.loop ? 1 : 0);
    hit(t, 3);
    // Proves that the sample sounds before the dock is opened again. Sample 3 has the level 0.2,
    // well above the limit.
    ASSERT_GT(peak(t.render(480), 0), 0.04f);
    t.form<FrmReworked>().LoadSamples().click();
    if (c.emptyFirstSlot) chooseFile(t, 0, std::nullopt);
    done(t);
    t.render(480);  // the fade-out of the released sound
    EXPECT_EQ(peak(t.render(4800), 0), 0.0f);
  }
}
