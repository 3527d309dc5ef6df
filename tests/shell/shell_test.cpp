// The main window, sound set-up and the Properties dialog.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QMainWindow>
#include <QMenuBar>

#include "shell/FrmReworked.h"
#include "shell/frmProperties.h"
#include "support/TestProgram.h"

using namespace forms;
using testing_support::TestProgram;
using testing_support::TestProgramOptions;

namespace {
// The tests compare this title letter by letter, so it must match the program's text, spelling
// included.
const char* kSetupFailedTitle = "Oh o, Somethings wrong!";
}

TEST(SoundSetup, FirstStartUpPreparesTheSampleFormatAt22050) {
  TestProgram t;
  t.start();
  const auto& e = t.engine();
  EXPECT_FALSE(t.ended());
  EXPECT_EQ(e.BufferDesc.lFlags, 0x1E0);
  EXPECT_EQ(e.SampleFormat.nFormatTag, 1);
  EXPECT_EQ(e.SampleFormat.nChannels, 2);
  EXPECT_EQ(e.SampleFormat.lSamplesPerSec, 22050);
  // The derived fields follow from the rate: 2 channels of 16 bits make a block of 4 bytes, and
  // 22050 * 4 = 88200 bytes a second.
  EXPECT_EQ(e.SampleFormat.lAvgBytesPerSec, 88200);
  EXPECT_EQ(e.SampleFormat.nBlockAlign, 4);
  EXPECT_EQ(e.SampleFormat.nBitsPerSample, 16);
  EXPECT_TRUE(e.DS);
  EXPECT_FALSE(e.DSC);  // capture waits for the first "OK"
  EXPECT_FALSE(e.DSCB);
  EXPECT_TRUE(e.CaptureGuid.isEmpty());
  EXPECT_TRUE(t.p().loaded<frmProperties>());  // reading the rate loaded the dialog
}

TEST(SoundSetup, OkWith44100ChangesPlaybackOnlyAndReplacesTheObjects) {
  TestProgram t;
  t.start();
  auto& props = t.form<frmProperties>();
  // Index 1 is the second entry of each list: the rate 44100 and the capture device whose id ends
  // in 2.
  props.cboSampleRate().userSelect(1);
  props.cboCapture().userSelect(1);
  props.cmdOK().click();
  auto& e = t.engine();
  EXPECT_EQ(e.SampleFormat.lSamplesPerSec, 44100);
  // Playback follows the chosen rate, 44100 * 4 = 176400. Capture below keeps its own format of
  // one 8-bit channel at 22050, so its buffer of 44100 bytes lasts two seconds.
  EXPECT_EQ(e.SampleFormat.lAvgBytesPerSec, 176400);
  EXPECT_EQ(e.CaptureGuid, "{6E756C6C-0000-4000-8000-000000000002}");
  EXPECT_EQ(e.CaptureFormat.nChannels, 1);
  EXPECT_EQ(e.CaptureFormat.lSamplesPerSec, 22050);
  EXPECT_EQ(e.CaptureFormat.lAvgBytesPerSec, 22050);
  EXPECT_EQ(e.CaptureFormat.nBlockAlign, 1);
  EXPECT_EQ(e.CaptureFormat.nBitsPerSample, 8);
  EXPECT_EQ(e.CaptureDesc.lFlags, int32_t(0x80000000u));
  EXPECT_EQ(e.CaptureDesc.lBufferBytes, 44100);
  EXPECT_EQ(e.CaptureDesc.fxFormat.lSamplesPerSec, 22050);
  ASSERT_TRUE(e.DSCB);
  EXPECT_EQ(e.DSCB->GetStatus() & 1, 0);  // the new capture buffer is stopped
  // Copies of the first set of objects, taken before the second OK, so that the comparisons below
  // can show that each was replaced.
  const auto ds = e.DS;
  const auto dsc = e.DSC;
  const auto dscb = e.DSCB;
  props.Show();
  props.cmdOK().click();  // a second "OK" replaces every object again
  EXPECT_NE(e.DS, ds);
  EXPECT_NE(e.DSC, dsc);
  EXPECT_NE(e.DSCB, dscb);
  EXPECT_FALSE(props.Visible());  // "OK" hides the dialog
  EXPECT_FALSE(t.ended());
}

TEST(SoundSetup, PropertiesListsTheDevicesAndTheTwoRates) {
  TestProgram t;
  t.start();
  auto& props = t.form<frmProperties>();
  ASSERT_EQ(props.cboCapture().ListCount(), 2);
  EXPECT_EQ(props.cboCapture().List(0), "Null capture device");
  EXPECT_EQ(props.cboCapture().ListIndex(), 0);
  ASSERT_EQ(props.cboSampleRate().ListCount(), 2);
  EXPECT_EQ(props.cboSampleRate().List(0), "22050");
  EXPECT_EQ(props.cboSampleRate().List(1), "44100");
  EXPECT_EQ(props.cboSampleRate().Text(), "22050");
  EXPECT_EQ(props.Caption(), "Properties");
  // The first device is already selected on loading, so OK alone is enough to fill CaptureGuid,
  // which is empty after start-up.
  props.cmdOK().click();  // "OK" without a change: the first device, 22050 Hz
  EXPECT_EQ(t.engine().CaptureGuid, "{6E756C6C-0000-4000-8000-000000000001}");
  EXPECT_EQ(t.engine().SampleFormat.lSamplesPerSec, 22050);
}

TEST(SoundSetup, WithoutAPlaybackOrCaptureDeviceTheMessageShowsAndTheProgramEnds) {
  struct Case {
    const char* what;
    TestProgramOptions options;
  };
  TestProgramOptions noOutput;
  noOutput.failOutput = true;
  TestProgramOptions noCapture;
  // An empty list leaves the program with nothing to record from; playback is left as it is, so
  // each of the two cases fails for one reason only.
  noCapture.captureDevices = {};
  for (const Case& c : {Case{"no playback device", noOutput}, Case{"no capture device", noCapture}}) {
    TestProgram t(c.options);
    t.start();
    EXPECT_TRUE(t.ended()) << c.what;
    ASSERT_EQ(t.host.messages().size(), 1u) << c.what;
    const auto* box = t.host.last();
    // Compared only up to the word "goto", so whatever follows it in the prompt is left unchecked.
    EXPECT_TRUE(box->prompt.startsWith("Unable to start DirectSound, this program requires Direct X 7. Check to "
                                       "see that your sound card is properly installed and that no other "
                                       "applications are curently using your sound card. If you don't have "
                                       "Direct X 7 goto "))
        << c.what;
    EXPECT_EQ(box->title, kSetupFailedTitle);
    EXPECT_EQ(box->style, vbExclamation | vbOKOnly);
  }
}

TEST(SoundSetup, ACaptureDeviceThatFailsAtOkEndsTheProgram) {
  TestProgramOptions o;
  // Here a capture device is listed but fails when opened. Start-up does not open it, so the
  // program runs until OK, then ends with the same message title.
  o.failCapture = true;
  TestProgram t(o);
  t.start();
  EXPECT_FALSE(t.ended());
  t.form<frmProperties>().cmdOK().click();
  EXPECT_TRUE(t.ended());
  EXPECT_EQ(t.host.last()->title, kSetupFailedTitle);
}

TEST(MainWindow, CaptionMenusAndDisabledToolBar) {
  TestProgram t;
  t.start();
  auto& m = t.form<FrmReworked>();
  EXPECT_EQ(m.Caption(), "Thrummo.");
  EXPECT_TRUE(m.mainWindow()->isMaximized() || m.mainWindow()->windowState() & Qt::WindowMaximized);
  // Each menu becomes one string such as "Help: Help, About", so one comparison covers names,
  // items and their order.
  QStringList menus;
  for (QAction* a : m.mainWindow()->menuBar()->actions()) {
    QStringList items;
    for (QAction* i : a->menu()->actions()) items << i->text();
    menus << a->text() + ": " + items.join(", ");
  }
  EXPECT_EQ(menus, (QStringList{"File: Load Samples, Properties, Key Associations, Exit",
                                "Tools: Switch, Modulate, Key Board, Sample Pad, Tap Pad, Sample Properties, F X, "
                                "Cross Fader, Record",
                                "Help: Help, About"}));
  QStringList captions;
  // The bar has its own order, not that of the Tools menu: Modulate is second there but sixth
  // here.
  for (int k = 0; k < 9; ++k) captions << m.toolButton(k).Caption();
  EXPECT_EQ(captions, (QStringList{"Switch", "Key Board", "Sample Pad", "Tap Pad", "Sample Properties", "Modulate",
                                   "FX", "Cross Fader", "Record"}));
  EXPECT_FALSE(m.picnav().Enabled());
  EXPECT_FALSE(m.toolButton(0).reachable());  // the bar's buttons do not respond yet
  EXPECT_EQ(m.picnav().Height(), 510);
  EXPECT_EQ(m.linCon().Y1(), 240);
  EXPECT_EQ(m.linCon().X2(), 15360);
  EXPECT_EQ(m.linCon().BorderWidth(), 2);
}

TEST(MainWindow, EveryToolButtonShowsItsWholeCaptionInLinesThatFitTheButton) {
  TestProgram t;
  t.start();
  auto& m = t.form<FrmReworked>();
  for (int k = 0; k < 9; ++k) {
    const CommandButton& b = m.toolButton(k);
    SCOPED_TRACE(b.Caption().toStdString());
    const QWidget* w = b.widget();
    ASSERT_EQ(w->size(), QSize(65, 33));  // 975 x 495 twips
    const QFontMetrics fm(w->font());
    const QStringList lines = b.captionLines();
    // Joining the lines with single blanks must give the caption back, which holds only if breaks
    // fall between words and nothing is dropped.
    EXPECT_EQ(lines.join(' '), b.Caption());  // every word shown, none cut
    EXPECT_LE(lines.size(), 2);
    for (const QString& line : lines)
      EXPECT_LE(fm.horizontalAdvance(line), w->width() - 2) << line.toStdString();  // inside the frame
    // Both limits leave one pixel of frame on each side: 65 - 2 = 63 across and 33 - 2 = 31 down
    // for at most two lines.
    EXPECT_LE(int(lines.size()) * fm.lineSpacing(), w->height() - 2);
    EXPECT_EQ(w->font().pointSizeF(), m.toolButton(0).widget()->font().pointSizeF());  // one size for the bar
    EXPECT_GE(w->font().pointSizeF(), 6);  // still readable
  }
  // A caption too wide for one line breaks between its words.
  EXPECT_EQ(m.toolButton(4).captionLines(), (QStringList{"Sample", "Properties"}));
}

TEST(MainWindow, ToolButtonsAreCentredOnTheScreenWidth) {
  struct Case {
    double screen;
    double firstLeft;
  };
  // Nine buttons 1250 apart and 975 wide span 8 * 1250 + 975 = 10975 twips, and the first left is
  // half of what remains: (15360 - 10975) / 2 = 2192.5. On 9600 the row is wider than the screen,
  // so the left is negative and both ends stick out equally.
  for (auto [screen, firstLeft] : {Case{15360, 2192.5}, Case{9600, -687.5}, Case{19200, 4112.5}}) {
    TestProgram t;
    // Set before start(), because that opens the main window, which takes its layout from this
    // width.
    t.p().rt.screenWidthOverride = screen;
    t.start();
    auto& m = t.form<FrmReworked>();
    for (int k = 0; k < 9; ++k) {
      EXPECT_DOUBLE_EQ(m.toolButton(k).Left(), firstLeft + 1250 * k) << screen << " button " << k;
      EXPECT_EQ(m.toolButton(k).Width(), 975);
      EXPECT_EQ(m.toolButton(k).Top(), 0);
    }
    EXPECT_EQ(m.linCon().X2(), screen);
  }
}

TEST(MainWindow, ExitAsksAndOnlyYesReleasesAndEnds) {
  TestProgram t;
  t.start();
  auto& m = t.form<FrmReworked>();
  // The answer has to be in place before the click, because the question is asked and answered
  // within it.
  t.host.answerMsgBox(vbNo);
  m.Exit().click();
  EXPECT_FALSE(t.ended());
  ASSERT_EQ(t.host.messages().size(), 1u);
  EXPECT_EQ(t.host.last()->prompt, "Are you sure you want to go?");
  EXPECT_EQ(t.host.last()->title, "Leaving So Soon?");
  EXPECT_EQ(t.host.last()->style, vbYesNo);
  // After No the sound object must still be there, since the program goes on.
  EXPECT_TRUE(t.engine().DS);
  t.host.answerMsgBox(vbYes);
  m.Exit().click();
  EXPECT_TRUE(t.ended());
  EXPECT_FALSE(t.engine().DS);
  EXPECT_FALSE(t.engine().hasDX());
  EXPECT_EQ(t.engine().DSBuffers.size(), 1u);
  // Messages add up over the test: one question for No, one for Yes.
  EXPECT_EQ(t.host.messages().size(), 2u);
}

TEST(MainWindow, TheCloseBoxEndsWithoutAsking) {
  TestProgram t;
  t.start();
  auto& m = t.form<FrmReworked>();
  // Unlike Exit, the close box skips the question but still releases the sound object.
  m.mainWindow()->close();
  EXPECT_TRUE(t.ended());
  EXPECT_TRUE(t.host.messages().empty());
  EXPECT_FALSE(t.engine().DS);
}

TEST(MainWindow, FilePropertiesShowsTheDialog) {
  TestProgram t;
  t.start();
  auto& m = t.form<FrmReworked>();
  m.Properties().click();
  EXPECT_TRUE(t.form<frmProperties>().Visible());
  m.cmbProperties().click();  // the tool bar's "Sample Properties" is not the dialog, and is disabled
  EXPECT_TRUE(t.host.messages().empty());
}
