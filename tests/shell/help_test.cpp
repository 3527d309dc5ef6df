// The help window with its topics, the help text window and the About box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <algorithm>
#include <deque>

#include "shell/FrmReworked.h"
#include "shell/frmAbout.h"
#include "shell/frmHelp.h"
#include "shell/frmHelpDisplay.h"
#include "support/TestProgram.h"

using namespace forms;
using testing_support::TestProgram;

namespace {

// Compared exactly with a lit topic's BackColor in highlighted(); an unlit one must show the
// palette's button colour instead.
const QColor kHighlight(128, 255, 128);

// What the mouse does, delivered to the widget as the window system would.
void mouseMoveOver(QWidget* w, QPoint at = QPoint(3, 3)) {
  // A move is not caused by a button, so both button arguments are NoButton. The global position
  // is mapped from the local one so that the two agree. sendEvent delivers synchronously, so the
  // handlers have run by the time the helper returns and the caller can check the result at once.
  QMouseEvent e(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void clickOn(QWidget* w, QPoint at = QPoint(3, 3)) {
  // The held-buttons argument tells the state after the event: the left button is down after the
  // press and up after the release, while the causing button is the left one in both.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

// The main window is up and Help > "Help" has opened the help window.
class HelpWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    t.start();
    t.form<FrmReworked>().Help().click();
  }
  frmHelp& help() { return t.form<frmHelp>(); }
  frmHelpDisplay& display() { return t.form<frmHelpDisplay>(); }
  QWidget* topic(int k) { return help().lblTopic(k).widget(); }
  void overTopic(int k) { mouseMoveOver(topic(k)); }
  // The point lies on bare frame at 15 twips a pixel: the labels start at 60 twips, which is 4
  // pixels, and the lowest one, About, ends at 3375 + 255 = 3630 twips, which is 242 pixels.
  void overFrame() { mouseMoveOver(help().fraTopics().widget(), QPoint(2, 250)); }
  // One tick of the 1-millisecond timer.
  void tick() { t.clock.advance(timers::IntervalTimer::kResolution); }
  // Makes the bar's restart width predictable by replacing the program's random source. Values are
  // handed out in the order given, and further calls append to those not yet used. Once the queue
  // is empty, 0.5 is returned, which a test may rely on for a draw it did not queue.
  void draws(std::initializer_list<float> values) {
    queue_.insert(queue_.end(), values);
    t.p().rt.rndOverride = [this] {
      float v = queue_.empty() ? 0.5f : queue_.front();
      if (!queue_.empty()) queue_.pop_front();
      return v;
    };
  }
  // The one highlighted topic, -1 for none; every topic must be wholly
  // highlighted or wholly reset.
  int highlighted() {
    // Bold type decides whether a topic counts as lit; alignment, colour and the hover flag must
    // then agree with it. A half-reset topic therefore fails here even when the caller gets the
    // index it expects. With two lit topics the later index is returned, after a failed
    // expectation.
    int found = -1;
    const QColor face = QApplication::palette().color(QPalette::Active, QPalette::Button);
    for (int k = 0; k < frmHelp::kTopics; ++k) {
      Label& l = help().lblTopic(k);
      const bool on = l.FontBold();
      EXPECT_EQ(l.Alignment(), on ? vbCenter : vbLeftJustify) << "topic " << k;
      EXPECT_EQ(l.BackColor(), on ? kHighlight : face) << "topic " << k;
      // The flag follows the convention of -1 for true and 0 for false.
      EXPECT_EQ(help().TopicHover[size_t(k)], on ? -1 : 0) << "topic " << k;
      if (on) {
        EXPECT_EQ(found, -1) << "two topics highlighted";
        found = k;
      }
    }
    return found;
  }

  TestProgram t;
  std::deque<float> queue_;
};

// Indexes into lblTopic, in the order of the rows table below. They are not the order on screen:
// Modulate is 11 but stands above About, which is 10.
const int kSamplePad = 1, kKeyboard = 3, kCrossFader = 6, kSwitch = 8, kAbout = 10, kModulate = 11;

}  // namespace

TEST_F(HelpWindow, TopicsRunDownTheFrameWithTheirCaptionsAndStartingWidths) {
  EXPECT_TRUE(help().Visible());
  EXPECT_EQ(help().Caption(), "Help");
  EXPECT_EQ(help().lblHelp().Caption(), "Please click on the topic which you would like help with.");
  QWidget* line = help().lblHelp().widget();
  EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(help().lblHelp().Caption()), line->width())
      << "the whole line shows";
  struct Row {
    const char* caption;
    double top, width;
  };
  // Listed by topic index, with tops and widths in twips. The tops go down in steps of 300 up to
  // Recording at 2760; then About at 3375 comes before Modulate at 3060.
  const Row rows[] = {
      {"Loading Samples", 60, 4095}, {"Sample Pad", 360, 3915},  {"Sample Properties", 660, 3495},
      {"Keyboard", 960, 4095},       {"Tap Pad", 1260, 3975},    {"Key Associations", 1560, 3615},
      {"Cross Fader", 1860, 3435},   {"Simple FX", 2160, 4035},  {"Switch", 2460, 3555},
      {"Recording", 2760, 3795},     {"About", 3375, 2895},      {"Modulate", 3060, 3135},
  };
  // Pairs sort by their first member, so putting the pixel position there yields the captions from
  // top to bottom, whatever their indexes.
  std::vector<std::pair<double, QString>> onScreen;
  for (int k = 0; k < 12; ++k) {
    Label& l = help().lblTopic(k);
    EXPECT_EQ(l.Caption(), rows[k].caption);
    EXPECT_EQ(l.Top(), rows[k].top);
    EXPECT_EQ(l.Width(), rows[k].width);
    EXPECT_EQ(l.Left(), 60);
    EXPECT_EQ(l.Height(), 255);
    EXPECT_EQ(l.widget()->parentWidget(), help().fraTopics().widget());
    onScreen.emplace_back(l.widget()->y(), l.Caption());
  }
  std::sort(onScreen.begin(), onScreen.end());
  QStringList order;
  for (auto& [y, caption] : onScreen) order << caption;
  // Skips the first nine captions and looks at the last three, where index order and screen order
  // differ.
  EXPECT_EQ(order.mid(9), (QStringList{"Recording", "Modulate", "About"}));
  EXPECT_EQ(highlighted(), -1);
  // The timer already runs when the window opens, with no topic lit; hovering alone decides
  // whether a bar moves.
  EXPECT_EQ(help().bartimer().Interval(), 1);
  EXPECT_TRUE(help().bartimer().TimerEnabled());
}

TEST_F(HelpWindow, HoverHighlightsOneTopicAndTheFrameClearsIt) {
  struct Step {
    const char* what;
    int over;  // topic index, -1 for the empty part of the frame
    int lit;
  };
  // The steps share one window, so each starts from the highlight the last one left. Going from
  // Sample Pad to Keyboard, or from Modulate to About, does not cross the frame, so lighting the
  // new topic must itself clear the old one. The second move over Keyboard must not switch it off.
  const Step steps[] = {
      {"onto Sample Pad", kSamplePad, kSamplePad},
      {"on to Keyboard", kKeyboard, kKeyboard},
      {"along Keyboard", kKeyboard, kKeyboard},
      {"off onto the frame", -1, -1},
      {"onto Modulate", kModulate, kModulate},
      {"onto About", kAbout, kAbout},
      {"off again", -1, -1},
  };
  for (const Step& s : steps) {
    if (s.over >= 0)
      overTopic(s.over);
    else
      overFrame();
    EXPECT_EQ(highlighted(), s.lit) << s.what;
  }
}

// A restart width is 2000 plus the draw times 3000, cut to a whole number: 0.5 gives 3500, and
// 0.9999 gives 4999.7, hence 4999.
TEST_F(HelpWindow, AHoveredBarShrinksBy80AndRestartsAtARandomWidth) {
  struct Case {
    float draw;
    double restart;
  };
  for (auto [draw, restart] : {Case{0.0f, 2000}, Case{0.5f, 3500}, Case{0.9999f, 4999}}) {
    SCOPED_TRACE(draw);
    Label& bar = help().lblTopic(kCrossFader);
    // 2035 is just above the limit of 2000, so the first tick still takes off 80 and leaves 1955,
    // which is not clamped. The second tick finds the bar below the limit and uses the queued
    // draw.
    bar.setWidth(2035);
    overTopic(kCrossFader);
    draws({draw});
    tick();
    EXPECT_EQ(bar.Width(), 1955);
    tick();
    EXPECT_EQ(bar.Width(), restart);
    tick();
    // A bar at exactly 2000 does not shrink but restarts again. By then the queue is empty, so the
    // draw is 0.5 and the width 3500; the other two cases lose 80.
    EXPECT_EQ(bar.Width(), restart > 2000 ? restart - 80 : 2000 + 0.5 * 3000) << "then it shrinks again";
  }
}

TEST_F(HelpWindow, AWidthIsKeptWhenTheHighlightEnds) {
  overTopic(kSwitch);
  for (int i = 0; i < 5; ++i) tick();
  // The bar goes from 3555 to 3155, well above 2000, so no random restart disturbs the sums in
  // this test.
  EXPECT_EQ(help().lblTopic(kSwitch).Width(), 3555 - 5 * 80);
  overTopic(kKeyboard);
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(help().lblTopic(kSwitch).Width(), 3555 - 5 * 80) << "no longer animated";
  EXPECT_EQ(help().lblTopic(kKeyboard).Width(), 4095 - 3 * 80);
  overFrame();
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_EQ(help().lblTopic(kKeyboard).Width(), 4095 - 3 * 80);
  EXPECT_EQ(help().lblTopic(kSwitch).Width(), 3555 - 5 * 80);
}

TEST_F(HelpWindow, NothingAnimatesBeforeTheMouseComesAndTheWindowOpensAgainWithTheStartingWidths) {
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_EQ(help().lblTopic(0).Width(), 4095);
  overTopic(0);
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_EQ(help().lblTopic(0).Width(), 4095 - 800);
  // Clears the highlight before closing, so this test covers the widths alone; closing with a
  // topic still lit is the next test's case.
  overFrame();
  EXPECT_TRUE(help().userClose());
  t.form<FrmReworked>().Help().click();
  EXPECT_EQ(help().lblTopic(0).Width(), 4095);
  EXPECT_EQ(highlighted(), -1);
}

TEST_F(HelpWindow, ClosedWhileATopicIsHoveredItOpensAgainWithNoneHovered) {
  overTopic(kSwitch);
  tick();
  ASSERT_EQ(help().lblTopic(kSwitch).Width(), 3555 - 80);
  EXPECT_TRUE(help().userClose());  // the close box, the mouse still over "Switch"
  t.form<FrmReworked>().Help().click();
  // A hover left over from the closed window would show here as a width of 3555 - 400 = 3155.
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_EQ(highlighted(), -1);
  EXPECT_EQ(help().lblTopic(kSwitch).Width(), 3555) << "no bar shrinks until the mouse comes";
  // Hovering the same topic as before the close must light it again, so the reopened window may
  // not take it for already hovered.
  overTopic(kSwitch);
  tick();
  EXPECT_EQ(highlighted(), kSwitch);
  EXPECT_EQ(help().lblTopic(kSwitch).Width(), 3555 - 80);
}

TEST_F(HelpWindow, ClickingTopicsShowsTheirTextsInOneTextWindow) {
  struct Click {
    int topic;
    const char* caption;
    const char* textStart;
  };
  const Click clicks[] = {
      {kCrossFader, "Help - Cross Fader", "Choose two samples in the two drop-down lists"},
      {kSwitch, "Help - Switch", "The Switch tool is the drum machine"},
      {kKeyboard, "Help - Keyboard", "The keyboard has a drop-down list"},
  };
  // Remembers the window of the first click, so that a later topic opening a second text window
  // would be noticed.
  QWidget* first = nullptr;
  for (const Click& c : clicks) {
    // The mouse moves onto the topic before it clicks, as it would in real use.
    overTopic(c.topic);
    clickOn(topic(c.topic));
    EXPECT_TRUE(display().Visible()) << c.caption;
    EXPECT_TRUE(display().isActive()) << c.caption;
    EXPECT_EQ(display().Caption(), c.caption);
    EXPECT_TRUE(display().Label1().Caption().startsWith(c.textStart)) << display().Label1().Caption().toStdString();
    EXPECT_TRUE(help().Visible()) << "the help window stays open";
    if (!first) first = display().window();
    EXPECT_EQ(display().window(), first) << "the same text window";
  }
}

TEST_F(HelpWindow, AboutOpensTheAboutBoxHidesTheHelpWindowAndLeavesTheTextWindow) {
  // Puts a known text in the text window first, since About has none of its own and must leave
  // this one standing.
  clickOn(topic(kCrossFader));
  const QString text = display().Label1().Caption();
  clickOn(topic(kAbout));
  EXPECT_TRUE(t.form<frmAbout>().Visible());
  EXPECT_FALSE(help().Visible());
  EXPECT_TRUE(help().isLoaded()) << "hidden, not closed";
  EXPECT_EQ(display().Caption(), "Help - Cross Fader");
  EXPECT_EQ(display().Label1().Caption(), text);
  t.form<FrmReworked>().Help().click();
  EXPECT_TRUE(help().Visible());
  EXPECT_TRUE(help().isActive());
}

TEST_F(HelpWindow, ShowHelpLeavesTheTextForAboutAndNumbersOutsideTheTopics) {
  clickOn(topic(kSwitch));
  const QString text = display().Label1().Caption();
  // About's own index, one past the last topic, one below the first, and the largest 16-bit value.
  for (int16_t n : {int16_t(10), int16_t(12), int16_t(-1), int16_t(32767)}) {
    int16_t topicNo = n;
    display().ShowHelp(topicNo);
    // Checked after the call, so a ShowHelp that changed its argument would be caught.
    EXPECT_EQ(topicNo, n);
    EXPECT_EQ(display().Label1().Caption(), text) << n;
    EXPECT_EQ(display().Caption(), "Help - Switch") << n;
  }
}

TEST(HelpTexts, EachTextIsNearItsLengthAndFitsTheTextAreaWithoutScrolling) {
  TestProgram t;
  t.start();
  // Indexed by topic, with a tolerance of a tenth either way: 1093 for Switch accepts 984 to 1202
  // characters. The 0 belongs to About, which is handled apart in the loop.
  const int lengths[12] = {424, 261, 424, 459, 422, 461, 392, 173, 1093, 578, 0, 984};
  auto& d = t.form<frmHelpDisplay>();
  QWidget* label = d.Label1().widget();
  EXPECT_EQ(label->size(), QSize(313, 225));  // 4695 x 3375 twips
  for (int16_t k = 0; k < 12; ++k) {
    if (k == 10) {
      EXPECT_TRUE(frmHelpDisplay::helpText(k).isEmpty());
      continue;
    }
    const QString text = frmHelpDisplay::helpText(k);
    EXPECT_NEAR(text.size(), lengths[k], lengths[k] * 0.1) << "topic " << k;
    int16_t topicNo = k;
    d.ShowHelp(topicNo);
    EXPECT_EQ(d.Label1().Caption(), text);
    // Whether the text fits depends on the font, so the label must really use the one named by
    // textFont() for the next check to mean anything.
    EXPECT_EQ(label->font(), frmHelpDisplay::textFont());
    // Asks how tall the wrapped text would be at the label's width of 313 pixels; more than 225
    // would be cut off, as nothing scrolls.
    EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "topic " << k;
  }
}

TEST(AboutBox, OpensFromTheHelpMenuDoneHidesItAndItComesBackUnchanged) {
  TestProgram t;
  t.start();
  auto& m = t.form<FrmReworked>();
  m.About().click();
  auto& a = t.form<frmAbout>();
  EXPECT_TRUE(a.Visible());
  EXPECT_TRUE(a.isActive());
  EXPECT_EQ(a.Caption(), "About");
  // The typed word marks this box: it survives Done, which hides the box, and is gone after the
  // close box, which ends it.
  a.Text1().userType("typed");
  a.cmbDone().click();
  EXPECT_FALSE(a.Visible());
  EXPECT_TRUE(a.isLoaded());
  m.About().click();
  EXPECT_TRUE(a.Visible());
  EXPECT_EQ(a.Text1().Text(), "typed") << "the same box, not a new one";
  EXPECT_TRUE(a.userClose());
  m.About().click();
  EXPECT_TRUE(a.Text1().Text().isEmpty()) << "after the close box, a new box";
}

TEST(AboutBox, LabelsLogoAndEmptyContactBoxes) {
  TestProgram t;
  t.start();
  t.form<FrmReworked>().About().click();
  auto& a = t.form<frmAbout>();
  EXPECT_EQ(a.Label4().Caption(), "I can be reached at.....");
  EXPECT_EQ(a.Label5().Caption(), "The website is located at....");
  EXPECT_EQ(a.Label6().Caption(), "Thank's Go To");
  EXPECT_EQ(a.Label6().Alignment(), vbCenter);
  EXPECT_TRUE(a.Text1().Text().isEmpty());
  EXPECT_TRUE(a.Text2().Text().isEmpty());
  EXPECT_EQ(a.cmbDone().Caption(), "Done");
  EXPECT_EQ(a.cmbDone().Left(), 1523);
  EXPECT_EQ(a.cmbDone().Top(), 8280);
  EXPECT_EQ(a.Picture1().Picture().size(), QSize(230, 127));
  EXPECT_EQ(a.Picture1().widget()->parentWidget(), a.fraTop().widget());
  // The three labels are joined so that a library may be credited in any one of them.
  const QString credits = a.Label7().Caption() + a.Label8().Caption() + a.Label1().Caption();
  for (const char* library : {"Qt", "PortAudio", "libsndfile"}) EXPECT_TRUE(credits.contains(library)) << library;
  struct Para {
    Label& label;
    double top, height;
  };
  // Listed from top to bottom in twips. Label1 is the lowest paragraph despite its number, ending
  // at 7740 + 435 = 8175, just above the Done button at 8280.
  for (const Para& p : {Para{a.Label2(), 1920, 1215}, Para{a.Label3(), 3240, 1215}, Para{a.Label4(), 4620, 255},
                        Para{a.Label5(), 5340, 195}, Para{a.Label6(), 6120, 255}, Para{a.Label7(), 6480, 435},
                        Para{a.Label8(), 7020, 615}, Para{a.Label1(), 7740, 435}}) {
    SCOPED_TRACE(p.label.name().toStdString());
    EXPECT_EQ(p.label.Top(), p.top);
    EXPECT_EQ(p.label.Height(), p.height);
    EXPECT_EQ(p.label.BackColor(), QColor(Qt::white));
    EXPECT_FALSE(p.label.Caption().contains('@'));
    QWidget* w = p.label.widget();
    EXPECT_LE(w->heightForWidth(w->width()), w->height()) << "the paragraph fits its label";
  }
}

TEST(HelpWindows, FixedSizesAndBorders) {
  TestProgram t;
  t.start();
  auto& m = t.form<FrmReworked>();
  m.Help().click();
  m.About().click();
  auto& help = t.form<frmHelp>();
  // Clicking a topic opens the text window, so that it has a subwindow to examine in the loop.
  help.lblTopic(0).click();
  struct Case {
    Form& f;
    QSize client;
  };
  for (const Case& c : {Case{help, QSize(296, 274)}, Case{t.form<frmHelpDisplay>(), QSize(328, 242)},
                        Case{t.form<frmAbout>(), QSize(292, 576)}}) {
    SCOPED_TRACE(c.f.name().toStdString());
    EXPECT_EQ(c.f.client()->size(), c.client);
    QMdiSubWindow* sub = c.f.subWindow();
    // An assertion, not an expectation, because the pointer is dereferenced right after.
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->minimumSize(), sub->maximumSize()) << "the user cannot resize it";
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(c.f.BackColor(), QColor(Qt::black));
  }
}
