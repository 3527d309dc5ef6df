// Playing from the computer keyboard: typing keys into a window as the
// keyboard does, and listening to the pitch of what plays.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <cmath>
#include <vector>

#include "samples/BankFixture.h"
#include "support/Keymaps.h"
#include "tools/frmKeyBoard.h"
#include "tools/frmSampleKeyPad.h"
#include "tools/frmSettings.h"

namespace tools_testing {

using namespace bank;

// A key as the keyboard reports it: Qt's key, the text it produces and the
// modifiers held; from a real keyboard also its X keycode, the symbol it
// typed and the X state (0 when the event does not tell them).
struct Key {
  int qt;
  QString text;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
  uint32_t xKeycode = 0, keysym = 0, xState = 0;
};
// A letter key of the main keyboard, lower case (no Shift, no Caps Lock).
inline Key letter(char c) { return {Qt::Key_A + (std::toupper(c) - 'A'), QString(QChar(std::tolower(c)))}; }
// A letter with Shift held, or with Caps Lock on (the same text, no modifier).
inline Key shifted(char c) { return {Qt::Key_A + (std::toupper(c) - 'A'), QString(QChar(std::toupper(c))), Qt::ShiftModifier}; }
inline Key capsLock(char c) { return {Qt::Key_A + (std::toupper(c) - 'A'), QString(QChar(std::toupper(c)))}; }
// A digit of the main keyboard, and of the numeric keypad.
inline Key digit(int d) { return {Qt::Key_0 + d, QString::number(d)}; }
inline Key keypad(int d) { return {Qt::Key_0 + d, QString::number(d), Qt::KeypadModifier}; }
inline const Key kComma{Qt::Key_Comma, ","};
inline const Key kSemicolon{Qt::Key_Semicolon, ";"};
inline const Key kSpace{Qt::Key_Space, " "};
inline const Key kShiftAlone{Qt::Key_Shift, "", Qt::ShiftModifier};
// A key of a real keyboard with these layouts, pressed in an X state; qt is
// the key Qt reports for it.  The windows read it with those layouts while a
// testing_support::KeyboardLayout of them lives.
inline Key onLayout(const QString& layouts, uint32_t xKeycode, uint32_t xState, int qt) {
  const auto typed = testing_support::typeOn(testing_support::layoutKeymap(layouts), xKeycode, xState);
  return {qt, typed.text, xState & testing_support::kXShift ? Qt::ShiftModifier : Qt::NoModifier, xKeycode,
          typed.keysym, xState};
}
// A key of the Keyboard's table by its label ("A", "6", ",").
inline Key tableKey(const QString& label) {
  const QChar c = label[0];
  if (c == ',') return kComma;
  if (c.isDigit()) return digit(c.digitValue());
  return letter(char(c.toLatin1()));
}

// Types a key into the window while it is the active window: a key press
// (an automatic repeat when repeat is set) and, unless repeating, its release.
inline void type(forms::Form& f, const Key& k, bool repeat = false) {
  f.SetFocus();
  QApplication::setActiveWindow(f.window()->window());
  QWidget* target = QApplication::focusWidget();
  if (!target || !f.window()->isAncestorOf(target)) target = f.window();
  QKeyEvent press(QEvent::KeyPress, k.qt, k.mods, k.xKeycode, k.keysym, k.xState, k.text, repeat);
  QApplication::sendEvent(target, &press);
  if (!repeat) {
    QKeyEvent release(QEvent::KeyRelease, k.qt, k.mods, k.xKeycode, k.keysym, k.xState, k.text);
    QApplication::sendEvent(target, &release);
  }
}

// The files of the pitch tests: a 1000 Hz sine, one second long at the
// file's rate, so that the pitch heard is 1000 Hz x frequency / rate.
constexpr double kTone = 1000;
inline QString toneFile(TestProgram& t, int rate, const QString& name = {}) {
  return writeSample(t, name.isEmpty() ? QStringLiteral("tone%1.wav").arg(rate) : name,
                     testing_support::sine(kTone, rate, rate), rate);
}
inline double heardPitch(int playedAtHz, int fileRate) { return kTone * playedAtHz / fileRate; }

// The pitch of the left channel between two frames, from its upward zero
// crossings (interpolated between frames); 0 when it does not swing.
inline double pitch(const std::vector<float>& f, size_t from, size_t to) {
  to = std::min(to, f.size() / 2);
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t k = from + 1; k < to; ++k) {
    const double a = f[2 * (k - 1)], b = f[2 * k];
    if (a < 0 && b >= 0) {
      const double at = double(k - 1) + a / (a - b);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 3) return 0;
  return (crossings - 1) / (last - first) * kRate;
}
// Renders a quarter of a second and returns the pitch heard in it.
inline double renderPitch(TestProgram& t) { return pitch(t.render(kRate / 4), 200, kRate / 4); }

}  // namespace tools_testing
