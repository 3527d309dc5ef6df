// The Tap Pad: every typed character starts every sample of the bank whose
// key text is exactly that character, through the trigger.
#include <gtest/gtest.h>

#include "sequencer/SwitchFixture.h"
#include "tools/ToolsFixture.h"

using namespace forms;
using namespace switch_testing;
using tools_testing::Key;
using tools_testing::letter;
using tools_testing::type;

namespace {

// The Switch window's bank of four bit-coded samples, and the Tap Pad.
class TapPad : public SwitchTest {
 protected:
  // Gives a slot its key text in Key Associations, as a user does.
  void associate(int slot, const QString& text) {
    t.form<FrmReworked>().KeySettings().click();
    t.host.answerInput(text);
    t.form<frmSettings>().lblSample(slot).click();
  }
  frmSampleKeyPad& pad() { return t.form<frmSampleKeyPad>(); }
  void openTapPad() {
    t.run([&] { t.form<FrmReworked>().samplekeypad_Click(); });
  }
  // Taps a key, then lets 20 ms pass.
  void tap(const Key& k, bool repeat = false) {
    type(pad(), k, repeat);
    pass(20);
  }
  std::vector<QString> echo() {
    std::vector<QString> shown;
    for (int i = 0; i < 8; ++i) shown.push_back(pad().lblPrev(i).Caption());
    return shown;
  }
};

const Key kA = letter('a'), kB = letter('b');
const Key kShiftA = tools_testing::shifted('a'), kCapsA = tools_testing::capsLock('a');

}  // namespace

TEST_F(TapPad, TheWindowAsDesigned) {
  openTapPad();
  EXPECT_TRUE(pad().Visible());
  EXPECT_TRUE(pad().isActive());
  EXPECT_EQ(pad().Caption(), "Tap Pad");
  EXPECT_EQ(pad().BackColor(), QColor(Qt::black));
  EXPECT_EQ(pad().Label1().Caption(),
            "Place focus on this window and tap out your tune If you haven't set up key associations do so first.");
  EXPECT_EQ(pad().Label1().BackColor(), QColor(Qt::white));
  EXPECT_EQ(pad().Label1().Top(), 0);
  EXPECT_EQ(pad().Label1().Width(), pad().ScaleWidth());
  const QWidget* text = pad().Label1().widget();
  EXPECT_LE(text->heightForWidth(text->width()), text->height()) << "the text shows whole";
  const double lefts[8] = {195, 600, 1020, 1455, 1875, 2295, 2715, 3135};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    auto& l = pad().lblPrev(i);
    EXPECT_EQ(l.Left(), lefts[i]);
    EXPECT_EQ(l.Top(), 660);
    EXPECT_EQ(l.Width(), 315);
    EXPECT_EQ(l.Height(), 255);
    EXPECT_EQ(l.Caption(), "");
    // Inside the white frame, below the text.
    auto& frame = pad().Shape1();
    EXPECT_GT(l.Left(), frame.Left());
    EXPECT_LT(l.Left() + l.Width(), frame.Left() + frame.Width());
    EXPECT_GT(l.Top(), frame.Top());
    EXPECT_LT(l.Top() + l.Height(), frame.Top() + frame.Height());
    EXPECT_GE(frame.Top(), pad().Label1().Top() + pad().Label1().Height());
    EXPECT_LE(frame.Left() + frame.Width(), pad().ScaleWidth());
    EXPECT_LE(frame.Top() + frame.Height(), pad().ScaleHeight());
  }
}

TEST_F(TapPad, ACharacterStartsEverySampleWhoseTextIsExactlyThatCharacter) {
  struct Tap {
    Key key;
    bool repeat = false;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int, QString>> texts;  // slot, key text
    std::vector<Tap> taps;                       // 20 ms apart
    std::vector<Onset> heard;
  };
  const Key kSpace = tools_testing::kSpace, kShift = tools_testing::kShiftAlone;
  const Key kZhe{0x416, QStringLiteral("ж")};
  const Case cases[] = {
      {"two slots on one key", {{0, "a"}, {2, "a"}}, {{kA}}, {at(0, sample(0) | sample(2))}},
      {"case matters", {{0, "A"}, {1, "a"}}, {{kA}, {kShiftA}, {kCapsA}},
       {at(0, sample(1)), at(20, sample(0)), at(40, sample(0))}},
      {"a lower-case text and Caps Lock", {{1, "a"}}, {{kCapsA}}, {}},
      {"a text of two characters", {{0, "ab"}}, {{kA}, {kB}}, {}},
      {"a blank on the space bar", {{3, " "}}, {{kSpace}, {kA}}, {at(0, sample(3))}},
      {"no text at all", {}, {{kA}, {kSpace}}, {}},
      {"a key that types nothing", {{0, "a"}}, {{kShift}}, {}},
      {"a character of another script", {{1, QStringLiteral("ж")}}, {{kZhe}}, {at(0, sample(1))}},
      {"a held key repeating", {{0, "a"}}, {{kA}, {kA, true}, {kA, true}},
       {at(0, sample(0)), at(20, sample(0)), at(40, sample(0))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 16; ++i) t.engine().SampleKeys[size_t(i)].clear();
    for (const auto& [slot, text] : c.texts) associate(slot, text);
    t.form<frmSettings>().userClose();
    openTapPad();
    pass(100);
    const long from = long(out.size() / 2);
    for (const Tap& tp : c.taps) tap(tp.key, tp.repeat);
    std::vector<Onset> heard;
    for (Onset o : onsets(from)) heard.push_back({o.frame - from, o.samples});
    EXPECT_EQ(heard, c.heard);
    EXPECT_TRUE(t.host.messages().empty());
    EXPECT_FALSE(t.p().loaded<frmSamplePlay>());  // the trigger does not open the Sample Pad
  }
}

TEST_F(TapPad, TheEchoShowsTheLastEightCharactersNewestLast) {
  openTapPad();
  const std::vector<QString> empty(8);
  EXPECT_EQ(echo(), empty);
  const char* typed = "qwertyuio";
  std::vector<QString> expected = empty;
  for (const char* c = typed; *c; ++c) {
    tap(letter(*c));
    expected.erase(expected.begin());
    expected.push_back(QString(QChar(*c)));
    EXPECT_EQ(echo(), expected) << "after " << *c;
  }
  // After the ninth the first has left; a key that types nothing is not echoed.
  tap(tools_testing::kShiftAlone);
  EXPECT_EQ(echo(), (std::vector<QString>{"w", "e", "r", "t", "y", "u", "i", "o"}));
  // Opened again, the echo starts empty.
  pad().userClose();
  openTapPad();
  EXPECT_EQ(echo(), empty);
}

TEST_F(TapPad, TapsLandInTheGridWhileTheSwitchWindowRecords) {
  associate(0, "a");
  associate(2, "a");
  associate(1, "b");
  selectTempo("120");
  sw().chkRecord().click();
  openTapPad();
  pass(40);
  tap(kA);  // starts the recording clock: step 0
  // Both started, the lower first: the Switch window shows the last one's channel.
  EXPECT_EQ(sw().lblCurrentSample().Caption(), "3");
  pass(2 * 125 + 30 - 20);
  tap(kB);  // step 2
  EXPECT_EQ(sw().lblCurrentSample().Caption(), "2");
  EXPECT_EQ(t.engine().SwitchGrid(0, 0, 0), -1);
  EXPECT_EQ(t.engine().SwitchGrid(2, 0, 0), -1);
  EXPECT_EQ(t.engine().SwitchGrid(1, 2, 0), -1);
  int on = 0;
  for (int16_t cell : t.engine().SwitchGrid.cells()) on += cell == -1;
  EXPECT_EQ(on, 3);
  EXPECT_EQ(onsets(), (std::vector<Onset>{at(40, sample(0) | sample(2)), at(320, sample(1))}));
}

// Through the Sample Dock: banks that change while the texts stay with their slots.
TEST(TapPadBanks, ASlotBeyondTheBankOrWithoutABufferPlaysNothing) {
  using namespace tools_testing;
  TestProgram t;
  t.start();
  const auto files = levelFiles(t, 12);
  loadBank(t, files);
  auto associate = [&](int slot, const QString& text) {
    t.form<FrmReworked>().KeySettings().click();
    t.host.answerInput(text);
    t.form<frmSettings>().lblSample(slot).click();
  };
  associate(9, "x");  // slot 10
  associate(0, "y");
  associate(1, "y");
  t.form<FrmReworked>().cmbTap().click();
  auto& pad = t.form<frmSampleKeyPad>();
  auto heard = [&](const Key& k) {
    type(pad, k);
    return peak(t.render(6000), 0);  // longer than the samples
  };
  EXPECT_NEAR(heard(letter('x')), 0.5f, 1e-3f);  // sample 10
  // A bank of 8: slot 10 lies beyond it.
  t.form<FrmReworked>().LoadSamples().click();
  setSlots(t, 8);
  done(t);
  ASSERT_EQ(t.engine().LastSample, 7);
  EXPECT_EQ(heard(letter('x')), 0.0f);
  // Sample 2 without a buffer after a failed load: sample 1 alone sounds.
  t.form<FrmReworked>().LoadSamples().click();
  chooseFile(t, 1, t.path("missing.wav"));
  done(t);
  t.host.shown.clear();  // the dock's error box
  EXPECT_NEAR(heard(letter('y')), 0.05f, 1e-3f);
  EXPECT_EQ(pad.lblPrev(7).Caption(), "y");
  EXPECT_TRUE(t.host.messages().empty());
  // A bank that reaches slot 10 again plays its text again.
  t.form<FrmReworked>().LoadSamples().click();
  setSlots(t, 12);
  chooseFile(t, 1, files[1]);
  done(t);
  ASSERT_EQ(t.engine().LastSample, 11);
  EXPECT_NEAR(heard(letter('x')), 0.5f, 1e-3f);
}
