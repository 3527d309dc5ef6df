// Key codes read with the X server's own keymap: a private X server (Xvfb)
// whose layout changes while the program runs.  The window tests give the
// keymap themselves; here it comes from the server, and a new layout must be
// read anew.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <memory>

#include "platform/forms/Keys.h"

namespace {

class ServerKeymap : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new QProcess;
    // -displayfd: the server chooses a free display and writes its number.
    xvfb_->start("Xvfb", {"-displayfd", "1", "-screen", "0", "320x240x24", "-nolisten", "tcp"});
    if (!xvfb_->waitForStarted(5000)) return;
    QByteArray number;
    for (QDeadlineTimer deadline(10000); !number.contains('\n') && !deadline.hasExpired();)
      if (xvfb_->waitForReadyRead(int(deadline.remainingTime()))) number += xvfb_->readAllStandardOutput();
    display_ = ":" + QString::fromLatin1(number.trimmed());
    if (number.trimmed().isEmpty()) return;
    qputenv("DISPLAY", display_.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "test_e2e_keys";
    static char* argv[] = {name, nullptr};
    app_ = new QGuiApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    if (xvfb_) {
      xvfb_->terminate();
      xvfb_->waitForFinished(5000);
    }
    delete xvfb_;
  }
  void SetUp() override { ASSERT_TRUE(app_) << "no X server: Xvfb did not start"; }

  // Gives the server a layout, as a user choosing another one does.
  static void useLayouts(const QString& layouts) {
    ASSERT_EQ(QProcess::execute("setxkbmap", {"-display", display_, "-layout", layouts}), 0);
  }
  // The code of a key press as the toolkit reports it on this server, once
  // the server's news of its keymap has arrived (or after five seconds).
  static int codeOnceThere(uint32_t xKeycode, uint32_t keysym, uint32_t xState, int expected) {
    int code = 0;
    for (QDeadlineTimer deadline(5000); !deadline.hasExpired();) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      const QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, xKeycode, keysym, xState, QString());
      if ((code = forms::virtualKeyCode(press)) == expected) break;
    }
    return code;
  }

  static inline QProcess* xvfb_ = nullptr;
  static inline QGuiApplication* app_ = nullptr;
  static inline QString display_;
};

}  // namespace

TEST_F(ServerKeymap, KeysAreReadWithTheLayoutTheServerHasNow) {
  struct Step {
    const char* layouts;
    uint32_t xKeycode, keysym, xState;
    int code;
  };
  const Step steps[] = {
      {"us", 24, XKB_KEY_q, 0, 81},
      {"us", 15, XKB_KEY_6, 0, 54},
      // Another layout while the program runs: the key where US has Q is A.
      {"fr", 24, XKB_KEY_a, 0, 65},
      {"fr", 15, XKB_KEY_minus, 0, 54},
      {"fr", 11, XKB_KEY_eacute, 0, 50},
      // Two layouts: the event's group (bits 13 and 14) chooses one.
      {"us,fr", 24, XKB_KEY_q, 0, 81},
      {"us,fr", 24, XKB_KEY_a, 1u << 13, 65},
      {"us,ru", 59, XKB_KEY_Cyrillic_be, 1u << 13, 188},
  };
  const char* current = "";
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.layouts) + " keycode " + std::to_string(s.xKeycode));
    if (std::string(current) != s.layouts) useLayouts(current = s.layouts);
    EXPECT_EQ(codeOnceThere(s.xKeycode, s.keysym, s.xState, s.code), s.code);
  }
}
