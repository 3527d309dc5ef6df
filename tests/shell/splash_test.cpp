// The start-up form: set.dat, the disclaimer and logo views, the level bars,
// and what its buttons do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMainWindow>
#include <QFile>
#include <QWidget>
#include <deque>
#include <optional>

#include "samples/frmLoadSamples.h"
#include "shell/FrmReworked.h"
#include "shell/frmSplash.h"
#include "support/TestProgram.h"

using namespace forms;
using testing_support::TestProgram;

namespace {

// Keeps two cases apart: nullopt for a file that is absent or can't be opened, and an empty array
// for a file that is there with no bytes in it.
std::optional<QByteArray> fileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

// Opened without the Text flag, so "\r\n" and lone CR or LF reach the disk exactly as given. A
// failed ASSERT_TRUE leaves only this function; the calling test carries on with the failure
// recorded.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

enum class View { Disclaimer, Logo };

// A program started as the user starts it: the start-up form shows first.
struct Start {
  TestProgram t;
  // The file has to be on disk before Show, because opening the form reads it to choose the view
  // and creates it empty when it is missing. With nullopt nothing is written and the program
  // folder starts without one.
  explicit Start(const std::optional<QByteArray>& setDat) {
    if (setDat) writeBytes(t.path("set.dat"), *setDat);
    t.run([this] { t.form<frmSplash>().Show(); });
  }
  frmSplash& splash() { return t.form<frmSplash>(); }
  std::optional<QByteArray> setDat() { return fileBytes(t.path("set.dat")); }
  View view() {
    frmSplash& s = splash();
    const bool disclaimer = s.Label1().Visible() && s.Label2().Visible() && s.Command2().Visible() &&
                            !s.logoPic().Visible() && !s.lblRelease().Visible();
    const bool logo = !s.Label1().Visible() && !s.Label2().Visible() && !s.Command2().Visible() &&
                      s.logoPic().Visible() && s.lblRelease().Visible();
    // The two flags can't both be true, so equal values mean both are false: some controls of each
    // view are showing. The result is then Disclaimer, and the bars are expected to be hidden.
    EXPECT_NE(disclaimer, logo) << "the window shows a mix of both views";
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.lblVol(i).Visible(), logo) << "bar " << i;
    return logo ? View::Logo : View::Disclaimer;
  }
  // The main window is up with the Sample Dock, and the start-up form is gone.
  bool mainWindowOpened() {
    // The main window is asked about first; if it isn't loaded, the && chain stops before it
    // touches the dock.
    return t.p().loaded<FrmReworked>() && t.form<frmLoadSamples>().Visible() && !t.p().loaded<frmSplash>() &&
           !t.ended();
  }
};

// Draws of the program-wide generator given one by one.
struct Draws {
  // The installed hook holds a pointer to this object, so a Draws must stay where it is and
  // outlive every draw the program makes through it. Values are handed out front to back.
  std::deque<float> values;
  int taken = 0;
  void install(TestProgram& t) {
    t.p().rt.rndOverride = [this] {
      ++taken;
      // A draw past the end of the queue still gets an answer and is still counted, so a surplus
      // shows up in `taken` instead of stopping the program.
      if (values.empty()) return 0.5f;
      float v = values.front();
      values.pop_front();
      return v;
    };
  }
};

const QByteArray kAgreedLine("1\r\n");

}  // namespace

// Runs each case through two starts: the first checks the view, presses one button and compares
// the file byte for byte; the second opens on the resulting bytes and checks that the choice was
// remembered.
TEST(SetDat, WhatTheFileHoldsChoosesTheViewAndOnlyIAgreeOnAZeroFlagAppendsALine) {
  enum class Press { IAgree, IDisagree };
  struct Case {
    const char* what;
    std::optional<QByteArray> before;  // nullopt: no file
    View view;
    Press press;
    QByteArray after;
    View next;
  };
  // The view follows the last line that holds a 16-bit integer: nonzero gives the logo, zero or no
  // such line the disclaimer. For the append, LF alone counts as a line end but CR alone doesn't:
  // "0\n" becomes "0\n1\r\n", while "0\r" is first ended with "\r\n" and becomes "0\r\r\n1\r\n".
  const Case cases[] = {
      {"no file", std::nullopt, View::Disclaimer, Press::IAgree, kAgreedLine, View::Logo},
      {"no file, refused", std::nullopt, View::Disclaimer, Press::IDisagree, "", View::Disclaimer},
      {"empty file", QByteArray(), View::Disclaimer, Press::IAgree, kAgreedLine, View::Logo},
      {"1 then 0", "1\r\n0\r\n", View::Disclaimer, Press::IAgree, "1\r\n0\r\n1\r\n", View::Logo},
      {"1 then 0, refused", "1\r\n0\r\n", View::Disclaimer, Press::IDisagree, "1\r\n0\r\n", View::Disclaimer},
      {"accepted once", kAgreedLine, View::Logo, Press::IAgree, kAgreedLine, View::Logo},
      {"last line 7", "0\r\n7\r\n", View::Logo, Press::IAgree, "0\r\n7\r\n", View::Logo},
      {"last line -1", "-1\r\n", View::Logo, Press::IAgree, "-1\r\n", View::Logo},
      {"no final line end", "0\r\n1", View::Logo, Press::IAgree, "0\r\n1", View::Logo},
      // Lines that hold no 16-bit integer change nothing; the value before them stays.
      {"junk after 1", "1\r\nabc\r\n", View::Logo, Press::IAgree, "1\r\nabc\r\n", View::Logo},
      {"empty lines after 1", "1\r\n\r\n\r\n", View::Logo, Press::IAgree, "1\r\n\r\n\r\n", View::Logo},
      {"out of range after 0", "0\r\n99999\r\n1.5\r\n", View::Disclaimer, Press::IAgree,
       "0\r\n99999\r\n1.5\r\n1\r\n", View::Logo},
      {"only junk", "yes\r\n", View::Disclaimer, Press::IAgree, "yes\r\n1\r\n", View::Logo},
      // A last line without its line end is ended before "1", every other byte kept.
      {"junk without line end", "abc", View::Disclaimer, Press::IAgree, "abc\r\n1\r\n", View::Logo},
      {"1.5 without line end", "0\r\n1.5", View::Disclaimer, Press::IAgree, "0\r\n1.5\r\n1\r\n",
       View::Logo},
      {"0 without line end", "0", View::Disclaimer, Press::IAgree, "0\r\n1\r\n", View::Logo},
      {"0 ended by LF alone", "0\n", View::Disclaimer, Press::IAgree, "0\n1\r\n", View::Logo},
      {"0 ended by CR alone", "0\r", View::Disclaimer, Press::IAgree, "0\r\r\n1\r\n", View::Logo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray afterFirst;
    {
      // This block ends the first program before the second is made. The clock and the program
      // folder are process-wide, and the TestProgram destructor clears them, so overlapping
      // lifetimes would take them from the second program.
      Start s(c.before);
      EXPECT_EQ(s.setDat(), std::optional<QByteArray>(c.before.value_or(QByteArray())))
          << "opening the form creates a missing file empty and leaves an existing one";
      EXPECT_EQ(s.view(), c.view);
      if (c.press == Press::IAgree) {
        s.splash().Command1().click();
        EXPECT_TRUE(s.mainWindowOpened());
      } else {
        s.splash().Command2().click();
        EXPECT_TRUE(s.t.ended());
        // Asks exists, not loaded: after a refusal the main window must not even have been
        // created.
        EXPECT_FALSE(s.t.p().exists<FrmReworked>());
      }
      EXPECT_EQ(s.setDat(), std::optional<QByteArray>(c.after));
      afterFirst = s.setDat().value_or("missing");
    }
    // Each TestProgram has a temporary folder of its own, so the file's bytes are carried over by
    // hand.
    Start again(afterFirst);
    EXPECT_EQ(again.view(), c.next) << "the next start";
  }
}

TEST(SetDat, AFileThatCannotBeOpenedShowsTheDisclaimerAndIAgreeStillOpensTheMainWindow) {
  TestProgram t;
  // Opening a folder as a file fails whatever rights the user running the test has, which removing
  // write permission would not ensure for root.
  ASSERT_TRUE(QDir(t.folder()).mkdir("set.dat"));  // a folder where the file should be
  t.run([&t] { t.form<frmSplash>().Show(); });
  auto& s = t.form<frmSplash>();
  EXPECT_TRUE(s.Label1().Visible());
  EXPECT_EQ(s.Command1().Caption(), "I Agree");
  s.Command1().click();
  EXPECT_TRUE(t.p().loaded<FrmReworked>());
  EXPECT_FALSE(t.ended());
  EXPECT_TRUE(t.host.messages().empty());
  EXPECT_TRUE(QFileInfo(t.path("set.dat")).isDir());
}

// SetFilePath is called without a form, so the expected folder is the one TestProgram's
// constructor passes to files::setProgramFolder.
TEST(SetDat, TheFileLivesInTheProgramFolder) {
  TestProgram t;
  EXPECT_EQ(frmSplash::SetFilePath(), t.folder() + "/set.dat");
}

TEST(StartUpForm, TheTwoViewsLayOutAsDesigned) {
  struct Case {
    std::optional<QByteArray> setDat;
    QSize clientPx;  // 6045 x 2880 and 3450 x 3350 twips
    QString caption;
    double left, top;
  };
  // Window sizes are in pixels, control positions in twips, at 15 twips to the pixel: 6045 / 15 =
  // 403 and 2880 / 15 = 192; 3350 / 15 = 223.3 gives 223.
  const Case cases[] = {
      {std::nullopt, QSize(403, 192), "I Agree", 3240, 2400},
      {kAgreedLine, QSize(230, 223), "Lets Go", 2050, 2820},
  };
  for (const Case& c : cases) {
    Start s(c.setDat);
    SCOPED_TRACE(c.caption.toStdString());
    frmSplash& f = s.splash();
    QWidget* w = f.window();
    EXPECT_EQ(w->size(), c.clientPx);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isWindow());
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowFlags() & Qt::Tool);  // kept out of the task bar
    EXPECT_EQ(f.BackColor(), QColor(Qt::black));
    EXPECT_EQ(f.Command1().Caption(), c.caption);
    EXPECT_EQ(f.Command1().Left(), c.left);
    EXPECT_EQ(f.Command1().Top(), c.top);
    EXPECT_EQ(f.Command1().Width(), 1335);
    EXPECT_EQ(f.Command1().BackColor(), QColor(Qt::white));
    EXPECT_EQ(f.Label2().Caption(), "Disclaimer");
    EXPECT_EQ(f.lblRelease().Caption(), "Public Release 1.4");
    EXPECT_EQ(f.Command2().Caption(), "I Disagree");
    EXPECT_EQ(f.logoPic().Picture().size(), QSize(230, 127));
    EXPECT_EQ(f.fancytimer().Interval(), 1);
    // Checked in both views: the timer is enabled under the disclaimer too, so its being on does
    // not by itself mean that the bars move.
    EXPECT_TRUE(f.fancytimer().TimerEnabled());
    EXPECT_EQ(f.logoPic().Width(), 3450);
    EXPECT_EQ(f.logoPic().Height(), 1905);
    const double widths[] = {1335, 975, 1155, 1455, 1155, 675, 1155, 1155};
    // The bars are stacked 180 twips apart, from 1860 for bar 0 to 1860 + 180 * 7 = 3120 for bar
    // 7, inside the logo view's height of 3350.
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(f.lblVol(i).Width(), widths[i]);
      EXPECT_EQ(f.lblVol(i).Top(), 1860 + 180 * i);
      EXPECT_EQ(f.lblVol(i).BackColor(), QColor(0, 255, 0));
    }
    EXPECT_FALSE(f.Label1().Caption().contains('@')) << "the disclaimer gives no contact address";
  }
}

// The disclaimer wraps, so its test is the height the text needs at the label's width. The other
// two captions must fit on one line, so their width and font height are measured separately.
// lblRelease is measured although this view hides it.
TEST(StartUpForm, EveryCaptionFitsItsLabel) {
  Start s(std::nullopt);
  QWidget* text = s.splash().Label1().widget();
  EXPECT_LE(text->heightForWidth(text->width()), text->height()) << "the disclaimer text";
  for (Label* l : {&s.splash().Label2(), &s.splash().lblRelease()}) {
    const QFontMetrics m(l->widget()->font());
    EXPECT_LE(m.horizontalAdvance(l->Caption()), l->widget()->width()) << l->Caption().toStdString();
    EXPECT_LE(m.height(), l->widget()->height()) << l->Caption().toStdString();
  }
}

// The cases fit d = int(first * 10) + 1, with a step of int(second * 50) + 1: d up to 6 shrinks
// the bar and d from 7 grows it. For 0.5999, d is 5 + 1 = 6; a second draw of 0.5 gives a step of
// 25 + 1 = 26, so 1000 becomes 974. A bar at 50 or less restarts at int(second * 1500) + 1
// instead, so 0.5 gives 751.
TEST(LevelBars, EachBarTakesTwoDrawsAndShrinksGrowsOrRestartsByItsWidth) {
  struct Case {
    const char* what;
    double width;
    float first, second;
    double after;
  };
  const Case cases[] = {
      {"51, d = 6 shrinks by 1", 51, 0.5999f, 0.0f, 50},
      {"51, d = 7 grows by 50", 51, 0.6f, 0.999f, 101},
      {"1000, d = 1 shrinks by 26", 1000, 0.0f, 0.5f, 974},
      {"1000, d = 10 grows by 1", 1000, 0.999f, 0.0f, 1001},
      {"50 restarts low whatever d is", 50, 0.999f, 0.0f, 1},
      {"50 restarts high", 50, 0.0f, 0.9999f, 1500},
      {"1 restarts mid", 1, 0.3f, 0.5f, 751},
      {"no upper bound", 40000, 0.9f, 0.999f, 40050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start s(kAgreedLine);
    Draws draws;
    // Installed once the form is up, so draws made while it opened are not counted. The virtual
    // clock stands still until advanced, so no tick comes between here and the widths set below.
    draws.install(s.t);
    for (int i = 0; i < 8; ++i) {
      s.splash().lblVol(i).setWidth(c.width);
      draws.values.push_back(c.first);
      draws.values.push_back(c.second);
    }
    // The timer's interval is 1, but one advance by kResolution gives a single tick, as the count
    // of 16 draws (8 bars, 2 each) confirms. A restarting bar takes its first draw too, though it
    // has no effect on the width.
    s.t.clock.advance(timers::IntervalTimer::kResolution);
    EXPECT_EQ(draws.taken, 16);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.splash().lblVol(i).Width(), c.after) << "bar " << i;
  }
}

TEST(LevelBars, ABarThatFallsTo50RestartsAtTheNextTick) {
  Start s(kAgreedLine);
  Draws draws;
  draws.install(s.t);
  auto& bar = s.splash().lblVol(3);
  bar.setWidth(51);
  // The queue is used in bar order, so bar 3 gets the seventh and eighth draws. 0.1 gives d = 2
  // and 0.0 a step of 1: 51 - 1 = 50.
  for (int i = 0; i < 8; ++i) draws.values.insert(draws.values.end(), {i == 3 ? 0.1f : 0.5f, 0.0f});
  s.t.clock.advance(timers::IntervalTimer::kResolution);
  EXPECT_EQ(bar.Width(), 50);
  // 0.9 would make a wider bar grow, by int(0.2 * 50) + 1 = 11 to 61. At 50 the bar restarts
  // instead: int(0.2 * 1500) + 1 = 301.
  for (int i = 0; i < 8; ++i) draws.values.insert(draws.values.end(), {0.9f, i == 3 ? 0.2f : 0.5f});
  s.t.clock.advance(timers::IntervalTimer::kResolution);
  EXPECT_EQ(bar.Width(), 301);
}

TEST(LevelBars, TheBarsMoveInTheLogoViewAndStayInTheDisclaimerView) {
  for (bool agreed : {false, true}) {
    Start s(agreed ? std::optional<QByteArray>(kAgreedLine) : std::nullopt);
    SCOPED_TRACE(agreed ? "logo view" : "disclaimer view");
    const double widths[] = {1335, 975, 1155, 1455, 1155, 675, 1155, 1155};
    const auto before = s.t.p().rt.randomizeCount();
    // No Draws is installed here, so the widths come from the program's own generator over 20
    // ticks. Only the end width is compared with the designed one.
    s.t.clock.advance(20 * timers::IntervalTimer::kResolution);
    int moved = 0;
    for (int i = 0; i < 8; ++i) moved += s.splash().lblVol(i).Width() != widths[i];
    EXPECT_EQ(moved > 0, agreed);
    EXPECT_EQ(moved, agreed ? 8 : 0);
    EXPECT_EQ(s.t.p().rt.randomizeCount(), before) << "the start-up form does not seed the generator";
  }
}

TEST(StartUpForm, TheMainWindowComesUpWhileTheStartUpFormIsStillOnTheScreen) {
  Start s(std::nullopt);
  // Watches the main window's first showing.
  struct Watch : QObject {
    QWidget* splash = nullptr;
    // Three outcomes: empty if the main window never showed, false if the start-up form had gone
    // by then, true if it was still up.
    std::optional<bool> splashUp;
    bool eventFilter(QObject* o, QEvent* e) override {
      // A filter on the application sees the events of every object, so this picks out main
      // windows, and the !splashUp test keeps the answer from the first showing. The state has to
      // be read during the click, since the start-up form is gone when the click returns.
      if (e->type() == QEvent::Show && o->inherits("QMainWindow") && !splashUp)
        splashUp = splash && splash->isVisible();
      // Returning false lets each event go on to its receiver; true would swallow it and change
      // what is being watched.
      return false;
    }
  } watch;
  watch.splash = s.splash().window();
  qApp->installEventFilter(&watch);
  s.splash().Command1().click();
  qApp->removeEventFilter(&watch);
  EXPECT_EQ(watch.splashUp, std::optional<bool>(true));
  EXPECT_TRUE(s.mainWindowOpened());
  EXPECT_TRUE(s.t.form<FrmReworked>().mainWindow()->isVisible());
}

// The click both records the acceptance and fails to open sound. The record must survive, so that
// the next start opens in the logo view, and the user gets exactly one message.
TEST(StartUpForm, WhenSoundCannotBeSetUpTheAcceptanceIsKeptAndTheProgramEnds) {
  testing_support::TestProgramOptions o;
  o.failOutput = true;
  TestProgram t(o);
  t.run([&t] { t.form<frmSplash>().Show(); });
  t.form<frmSplash>().Command1().click();
  EXPECT_TRUE(t.ended());
  EXPECT_EQ(fileBytes(t.path("set.dat")), std::optional<QByteArray>(kAgreedLine));
  EXPECT_EQ(t.host.messages().size(), 1u);
}
