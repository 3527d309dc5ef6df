// The window contract that every window relies on.
#include <gtest/gtest.h>

#include <QAbstractSlider>
#include <QFile>
#include <QFontInfo>
#include <optional>
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "platform/forms/Controls.h"
#include "platform/forms/Conversions.h"
#include "support/Keymaps.h"
#include "support/RealDialogs.h"
#include "support/TestProgram.h"

using namespace forms;
using namespace testing_support;

namespace {

// A small window with one of each control the contract covers.
class frmTest : public Form {
 public:
  // Creating the object makes no control. The pointers at the end of the class stay null until the
  // window loads and build() runs, which lets a test look at the window before it is loaded.
  explicit frmTest(Program& p) : Form(p.rt, "frmTest") {}
  // Each accessor goes through ctl(), which loads an unloaded window first, so build() has filled
  // the pointer by the time the control is used. A reference got here is good only until the
  // window closes: after that, call the accessor again for the new control.
  ScrollBar& hscVol() { return ctl(hscVol_); }
  ScrollBar& vscFade() { return ctl(vscFade_); }
  CheckBox& chkLoop() { return ctl(chkLoop_); }
  ComboBox& comSample() { return ctl(comSample_); }
  CommandButton& cmdGo() { return ctl(cmdGo_); }
  Label& lblName() { return ctl(lblName_); }
  // The counters belong to the window object and not to its controls, so they run on across a
  // close and a second load.
  int loads = 0, changes = 0, fadeChanges = 0, clicks = 0, goClicks = 0, unloads = 0, labelClicks = 0;
  int comboClicks = 0;
  std::vector<int> keyDowns, keyPresses;
  // Neither build() nor an event handler touches this, so its value tells whether the object
  // itself outlived an unload.
  int memberThatSurvives = 0;
  // Optional hooks, run after the event has been recorded; an empty one is skipped. Only hscVol
  // and Form_KeyDown have one, so a test that needs its own code on another control replaces that
  // control's handler.
  std::function<void()> onChange, onKeyDown;
  bool refuseClose = false;

 protected:
  Design design() const override { return {}; }
  // Runs again on every load, so a handler that a test put on a control is lost when the window
  // closes. For each control the range, items or caption come before the handler, so that nothing
  // done while setting up can reach a counter.
  void build() override {
    hscVol_ = make<ScrollBar>(*this, client(), "hscVol", ScrollBar::Horizontal);
    hscVol_->setRange(-5, 0);
    hscVol_->Change = [this] {
      ++changes;
      if (onChange) onChange();
    };
    vscFade_ = make<ScrollBar>(*this, client(), "vscFade", ScrollBar::Vertical);
    vscFade_->setRange(0, -5);  // 0 at the top, -5 at the bottom
    vscFade_->setSmallChange(1);
    // Different from the small change, so a test can tell a click on the track from a click on an
    // arrow.
    vscFade_->setLargeChange(2);
    vscFade_->Change = [this] { ++fadeChanges; };
    chkLoop_ = make<CheckBox>(*this, client(), "chkLoop");
    chkLoop_->Click = [this] { ++clicks; };
    comSample_ = make<ComboBox>(*this, client(), "comSample", ComboBox::DropdownCombo);
    // The texts are one ahead of the indexes: index 0 is "1", index 2 is "3", and 3 is the first
    // index out of range.
    comSample_->AddItem("1");
    comSample_->AddItem("2");
    comSample_->AddItem("3");
    comSample_->Click = [this] { ++comboClicks; };
    cmdGo_ = make<CommandButton>(*this, client(), "cmdGo");
    cmdGo_->Click = [this] { ++goClicks; };
    lblName_ = make<Label>(*this, client(), "lblName");
    // The size starts at nothing, so whatever size the label has later comes from AutoSize and the
    // caption. The top of 2000 shows that resizing leaves the position alone.
    lblName_->Move(0, 2000, 0, 0);
    lblName_->setAutoSize(true);
    lblName_->setCaption("1 =");
    lblName_->Click = [this] { ++labelClicks; };
  }
  void Form_Load() override { ++loads; }
  // A true refuseClose becomes 1 in cancel, and a cancel other than 0 keeps the window open.
  void Form_QueryUnload(int& cancel, int) override { cancel = refuseClose; }
  void Form_Unload(int&) override { ++unloads; }
  void Form_KeyDown(int& code, int) override {
    // Recorded before the hook runs, so the key is counted even when the hook moves the focus
    // away.
    keyDowns.push_back(code);
    if (onKeyDown) onKeyDown();
  }
  void Form_KeyPress(int& ascii) override { keyPresses.push_back(ascii); }

 private:
  ScrollBar *hscVol_ = nullptr, *vscFade_ = nullptr;
  CheckBox* chkLoop_ = nullptr;
  ComboBox* comSample_ = nullptr;
  CommandButton* cmdGo_ = nullptr;
  Label* lblName_ = nullptr;
};

// Runs fn and gives the number of the vb::RuntimeError it raised, or 0 when it raised none. An
// exception of another type passes through and fails the test.
int errorNumber(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const vb::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace

TEST(WindowContract, ReferringToAControlLoadsTheWindowOnce) {
  TestProgram t;
  auto& f = t.form<frmTest>();
  EXPECT_FALSE(f.isLoaded());
  EXPECT_EQ(f.loads, 0);  // creating the object does not load it
  EXPECT_EQ(f.hscVol().Value(), 0);
  EXPECT_TRUE(f.isLoaded());
  EXPECT_EQ(f.loads, 1);
  // Naming a second control, even without using it, is also a reference, but the window is already
  // loaded and Form_Load must not run again.
  f.chkLoop();
  EXPECT_EQ(f.loads, 1);
  EXPECT_FALSE(f.Visible());  // loaded by a reference, not shown
}

TEST(WindowContract, SettingAValueRaisesItsEventNestedAndOnlyWhenItChanges) {
  TestProgram t;
  auto& f = t.form<frmTest>();
  std::vector<int> seen;
  f.onChange = [&] { seen.push_back(f.hscVol().Value()); };
  f.hscVol().setValue(-3);
  EXPECT_EQ(seen, std::vector<int>{-3});  // handler ran before setValue returned
  f.hscVol().setValue(-3);
  EXPECT_EQ(f.changes, 1);  // the same value again raises nothing
  // The same rule holds for a check box: setting its value from code raises Click, but only the
  // first of these two calls changes anything.
  f.chkLoop().setValue(1);
  f.chkLoop().setValue(1);
  EXPECT_EQ(f.clicks, 1);
}

// The chain is: hscVol goes to -2 and raises Change, which sets vscFade to -2, whose Change sets
// hscVol to -2 again. That last call finds the value already there and stops. It works only if a
// bar stores its new value before it raises Change; otherwise the two handlers would call each
// other without end.
TEST(WindowContract, ANestedChangeFromInsideAHandlerEndsWhenTheValueSettles) {
  TestProgram t;
  auto& f = t.form<frmTest>();
  // Like two bars that copy each other: the second copy finds the value unchanged.
  f.onChange = [&] { f.vscFade().setValue(f.hscVol().Value()); };
  // This replaces the handler from build(), so it has to do the counting itself.
  f.vscFade().Change = [&] {
    ++f.fadeChanges;
    f.hscVol().setValue(f.vscFade().Value());
  };
  f.hscVol().setValue(-2);
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.fadeChanges, 1);
  EXPECT_EQ(f.vscFade().Value(), -2);
}

TEST(WindowContract, AnOutOfRangeValueIsRefusedWithError380AndKept) {
  TestProgram t;
  auto& f = t.form<frmTest>();
  // Moves the bar off its starting 0, so that a refused value which reset the bar would be
  // noticed. This is also the one change counted at the end: a refused value raises no event.
  f.hscVol().setValue(-1);
  struct Case {
    ScrollBar* bar;
    int value;
  };
  // 1 and -6 lie one step beyond either end. vscFade has its Min above its Max, so the range check
  // has to work whichever end is the larger.
  for (auto [bar, value] : {Case{&f.hscVol(), 1}, Case{&f.hscVol(), -6}, Case{&f.vscFade(), 1},
                            Case{&f.vscFade(), -6}}) {
    const int before = bar->Value();
    EXPECT_EQ(errorNumber([&] { bar->setValue(value); }), 380) << value;
    EXPECT_EQ(bar->Value(), before);
  }
  EXPECT_EQ(f.changes, 1);
  // The list has three items, so 3 is one past the last index.
  EXPECT_EQ(errorNumber([&] { f.comSample().setListIndex(3); }), 380);
  EXPECT_EQ(errorNumber([&] { f.chkLoop().setValue(3); }), 380);
}

TEST(WindowContract, UserActionsMoveABarBySmallAndLargeChangeTowardsMinOrMax) {
  TestProgram t;
  auto& f = t.form<frmTest>();
  f.Show();
  auto& bar = f.vscFade();  // Min 0 at the top, Max -5 at the bottom
  struct Step {
    ScrollBar::Action action;
    int expected;
  };
  // The steps build on each other: 0, -1, -3, -5, still -5, -4, -2. Down means towards Max, which
  // here makes the number smaller.
  const Step steps[] = {{ScrollBar::ArrowDown, -1}, {ScrollBar::TrackDown, -3}, {ScrollBar::TrackDown, -5},
                        {ScrollBar::ArrowDown, -5}, {ScrollBar::ArrowUp, -4},   {ScrollBar::TrackUp, -2}};
  for (const Step& s : steps) {
    bar.userAction(s.action);
    EXPECT_EQ(bar.Value(), s.expected);
  }
  EXPECT_EQ(f.fadeChanges, 5);  // the arrow at the end moved nothing
  // The bottom of the Qt bar is the Max end.
  auto* qbar = static_cast<QScrollBar*>(bar.widget());
  // Value is -2, two steps from Min at the top. Qt's bar counts upwards from its minimum at the
  // top, so for this bar the two scales run in opposite directions.
  EXPECT_EQ(qbar->value(), qbar->minimum() + 2);
}

// While the thumb is held, Qt's slider position moves but Value and Change must not follow. On
// release only the last position counts: -4 is passed over, and a single Change brings Value from
// 0 to -2.
TEST(WindowContract, ADraggedThumbAppliesOnlyWhenReleased) {
  TestProgram t;
  auto& f = t.form<frmTest>();
  f.Show();
  auto* qbar = static_cast<QScrollBar*>(f.hscVol().widget());
  qbar->setSliderDown(true);
  qbar->setSliderPosition(-4);
  qbar->setSliderPosition(-2);
  EXPECT_EQ(f.changes, 0);
  EXPECT_EQ(f.hscVol().Value(), 0);
  qbar->setSliderDown(false);
  EXPECT_EQ(f.changes, 1);
  EXPECT_EQ(f.hscVol().Value(), -2);
}

TEST(WindowContract, ClosingDestroysTheControlsAndTheNextUseLoadsAgain) {
  TestProgram t;
  auto& f = t.form<frmTest>();
  f.Show();
  f.hscVol().setValue(-4);
  f.memberThatSurvives = 7;
  EXPECT_TRUE(f.userClose());
  EXPECT_FALSE(f.isLoaded());
  EXPECT_EQ(f.unloads, 1);
  // This read loads the window a second time. The -4 set before the close went with the old
  // control, so the bar is back at its starting value.
  EXPECT_EQ(f.hscVol().Value(), 0);  // a new control, from its design
  EXPECT_EQ(f.loads, 2);
  EXPECT_EQ(f.memberThatSurvives, 7);
  EXPECT_EQ(&t.form<frmTest>(), &f);  // still the one default instance
  // The read of hscVol above has loaded the window again, so there is something to close.
  // Form_QueryUnload now cancels, and userClose() says so by giving false.
  f.refuseClose = true;
  EXPECT_FALSE(f.userClose());
  EXPECT_TRUE(f.isLoaded());
}

TEST(WindowContract, ADisabledButtonTakesNoClick) {
  TestProgram t;
  auto& f = t.form<frmTest>();
  f.Show();
  f.cmdGo().click();
  f.cmdGo().setEnabled(false);
  f.cmdGo().click();
  EXPECT_EQ(f.goClicks, 1);
  f.cmdGo().setEnabled(true);
  // The button itself is enabled again here, so only the window's own state can hold the click
  // back.
  f.setEnabled(false);  // a disabled window's controls are out of reach too
  f.cmdGo().click();
  EXPECT_EQ(f.goClicks, 1);
}

TEST(WindowContract, AnUntrappedErrorIsReportedAndTheProgramGoesOn) {
  TestProgram t;
  auto& f = t.form<frmTest>();
  f.Show();
  // 9 is outside -5 to 0, so this raises error 380 with nothing in the handler to catch it. The
  // error has to become a message box while click() returns normally.
  f.cmdGo().Click = [&] { f.hscVol().setValue(9); };
  f.cmdGo().click();
  ASSERT_EQ(t.host.messages().size(), 1u);
  EXPECT_EQ(t.host.messages()[0], "Run-time error '380':\n\nInvalid property value");
  EXPECT_FALSE(t.ended());
}

TEST(WindowContract, EndStopsTheHandlerAndIsObserved) {
  TestProgram t;
  bool after = false;
  t.run([&] {
    // End() does not return to its caller, so the next statement is never reached. t.run() takes
    // the place of an event handler and returns here afterwards, which lets the checks below run.
    t.p().rt.End();
    after = true;
  });
  EXPECT_TRUE(t.ended());
  EXPECT_FALSE(after);
}

TEST(WindowContract, KeyPreviewHandsKeysToTheWindowWithVirtualKeyCodes) {
  TestProgram t;
  auto& f = t.form<frmTest>();
  // Without KeyPreview the keys would belong to the focused button alone, and the window's key
  // events are what this test reads.
  f.KeyPreview = true;
  f.Show();
  QWidget* target = f.cmdGo().widget();
  target->setFocus();
  QApplication::setActiveWindow(f.window()->window());
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    int code;
  };
  // Letters and digits have the code of the upper-case character, so "a" gives 65. Keypad digits
  // start at 96, so 9 gives 105. Comma and "<" share one key and so one code, 188.
  const Case cases[] = {{Qt::Key_A, Qt::NoModifier, "a", 65},      {Qt::Key_Z, Qt::NoModifier, "z", 90},
                        {Qt::Key_0, Qt::NoModifier, "0", 48},      {Qt::Key_9, Qt::NoModifier, "9", 57},
                        {Qt::Key_0, Qt::KeypadModifier, "0", 96},  {Qt::Key_9, Qt::KeypadModifier, "9", 105},
                        {Qt::Key_Comma, Qt::NoModifier, ",", 188}, {Qt::Key_Less, Qt::ShiftModifier, "<", 188}};
  for (const Case& c : cases) {
    // This form of QKeyEvent carries no native keycode, so the code has to be worked out from Qt's
    // key and modifiers alone.
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.text);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &press);
  }
  // Comparing the whole list checks the order too, and that each press gave exactly one KeyDown.
  std::vector<int> codes;
  for (const Case& c : cases) codes.push_back(c.code);
  EXPECT_EQ(f.keyDowns, codes);
  EXPECT_EQ(f.keyPresses.size(), std::size(cases));
  // KeyPress has the typed character, 97 for "a", where KeyDown had 65 for the key.
  EXPECT_EQ(f.keyPresses[0], 'a');
}

TEST(WindowContract, KeyDownNamesTheKeyOnAnyLayoutAndKeyPressTheCharacter) {
  TestProgram t;
  auto& f = t.form<frmTest>();
  f.KeyPreview = true;
  f.Show();
  struct Case {
    const char* what;
    const char* layouts;  // nullptr: an event that carries no keycode, as a synthesised one
    uint32_t xKeycode;
    uint32_t xState;
    int qtKey;
    Qt::KeyboardModifiers mods;
    int code;
    std::vector<int> presses;
  };
  // KeyDown follows the key and KeyPress the character. The French 6 key types "-" yet has code
  // 54, with or without what Shift would make of it. The layout still counts: keycode 24 is A in
  // French, so it gives 65 and not the 81 of Q, its place on a US keyboard. A Cyrillic letter
  // takes the code of the Latin letter on the same key, so 0x444 comes with 65.
  const Case cases[] = {
      {"the French 6 key", "fr", 15, 0, Qt::Key_Minus, Qt::NoModifier, 54, {'-'}},
      {"the French 2 key", "fr", 11, 0, Qt::Key_Eacute, Qt::NoModifier, 50, {0xe9}},
      {"the French 1 key with Shift", "fr", 10, kXShift, Qt::Key_1, Qt::ShiftModifier, 49, {'1'}},
      {"the French A key", "fr", 24, 0, Qt::Key_A, Qt::NoModifier, 65, {'a'}},
      {"AltGr", "fr", 108, 0, Qt::Key_AltGr, Qt::NoModifier, 18, {}},
      {"the German # key", "de", 51, 0, Qt::Key_NumberSign, Qt::NoModifier, 220, {'#'}},
      {"a Russian letter", "ru", 38, 0, 0x424, Qt::NoModifier, 65, {0x444}},
      {"a Russian letter, second layout", "us,ru", 38, xGroup(1), 0x424, Qt::NoModifier, 65, {0x444}},
      {"a letter without its keycode", nullptr, 0, 0, Qt::Key_A, Qt::NoModifier, 65, {'a'}},
      {"a keypad digit without its keycode", nullptr, 0, 0, Qt::Key_5, Qt::KeypadModifier, 101, {'5'}},
      {"a key of no code, without its keycode", nullptr, 0, 0, 0x416, Qt::NoModifier, 0, {0x436}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One window serves all the cases, so each starts with empty records.
    f.keyDowns.clear();
    f.keyPresses.clear();
    QApplication::setActiveWindow(f.window()->window());
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : f.window();
    if (c.layouts) {
      // The layout must stay alive until the event has been handled, because the key code is
      // looked up in it during sendEvent.
      KeyboardLayout layout(c.layouts);
      // The keysym and text come from the keymap itself, so the event carries what this layout
      // really types for that keycode and state.
      const Typed typed = typeOn(layout.keymap(), c.xKeycode, c.xState);
      QKeyEvent press(QEvent::KeyPress, c.qtKey, c.mods, c.xKeycode, typed.keysym, c.xState, typed.text);
      QApplication::sendEvent(target, &press);
    } else {
      KeyboardLayout layout("fr");  // not read for an event without a keycode
      // A case that expects no KeyPress gets an event without text. One 16-bit unit is enough for
      // the characters in the cases that come this way.
      const QString text = c.presses.empty() ? QString() : QString(QChar(char16_t(c.presses[0])));
      QKeyEvent press(QEvent::KeyPress, c.qtKey, c.mods, text);
      QApplication::sendEvent(target, &press);
    }
    EXPECT_EQ(f.keyDowns, std::vector<int>{c.code});
    EXPECT_EQ(f.keyPresses, c.presses);
  }
}

// Qt passes a key that a widget ignores on to its parent, so a letter the button does not want
// could reach the window twice: once by preview and once from the button. The test also checks
// that the control gets its key after the preview, unless the handler has moved the focus.
TEST(WindowContract, AKeyReachesTheWindowOnceAndThenTheControlThatHasTheFocus) {
  TestProgram t;
  auto& f = t.form<frmTest>();
  f.KeyPreview = true;
  f.Show();
  QApplication::setActiveWindow(f.window()->window());
  struct Case {
    const char* what;
    std::function<void()> inKeyDown;
  };
  const Case cases[] = {
      {"focus kept", [] {}},
      // A message box, or SetFocus, moves the focus to the window itself.
      {"focus moved to the window", [&] { f.window()->setFocus(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.keyDowns.clear();
    f.keyPresses.clear();
    f.goClicks = 0;
    f.cmdGo().widget()->setFocus();
    f.onKeyDown = c.inKeyDown;
    // A letter, which the button does not take, then the space bar, which
    // presses it.
    for (auto [key, text] : {std::pair{int(Qt::Key_A), "a"}, std::pair{int(Qt::Key_Space), " "}}) {
      // Needed for every key, since the hook of the second case took the focus away during the one
      // before.
      f.cmdGo().widget()->setFocus();
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
      QApplication::sendEvent(f.cmdGo().widget(), &press);
      // Sent to whatever has the focus by now, as the desktop would do. A Qt button clicks when
      // the space bar comes up after going down on it, so a button that lost the focus in KeyDown
      // must not click.
      QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
    EXPECT_EQ(f.keyDowns, (std::vector<int>{65, 32}));
    EXPECT_EQ(f.keyPresses, (std::vector<int>{'a', ' '}));
    EXPECT_EQ(f.goClicks, c.what == std::string("focus kept") ? 1 : 0);
  }
  // The second hook refers to f, so it is dropped before the test ends and no later key can run
  // it.
  f.onKeyDown = nullptr;
}

TEST(WindowContract, KeyPressCarriesTheTypedCharacterOfAnyScript) {
  TestProgram t;
  auto& f = t.form<frmTest>();
  f.KeyPreview = true;
  f.Show();
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    std::vector<int> presses;  // code points
  };
  // U+1F941 takes two UTF-16 units in a QString and must still arrive as one KeyPress with the
  // whole code point, not as two surrogates. An event with no text, like Shift alone, gives none.
  const Case cases[] = {
      {Qt::Key_A, Qt::ShiftModifier, "A", {'A'}},
      {Qt::Key_Space, Qt::NoModifier, " ", {' '}},
      {0x416, Qt::NoModifier, QStringLiteral("ж"), {0x436}},
      {0, Qt::NoModifier, QString::fromUcs4(U"\U0001F941", 1), {0x1F941}},  // outside 16 bits
      {Qt::Key_Shift, Qt::ShiftModifier, "", {}},                            // no text: no KeyPress
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    f.keyPresses.clear();
    QApplication::setActiveWindow(f.window()->window());
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : f.window();
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.text);
    QApplication::sendEvent(target, &press);
    EXPECT_EQ(f.keyPresses, c.presses);
  }
}

TEST(WindowContract, AnEditableComboRaisesClickOnlyForAPickFromItsList) {
  // Keys typed into the field, as a user types them, and then what ends the
  // typing; only a pick from the list (or the arrow keys stepping through
  // it) is a Click.
  auto key = [](QWidget* w, int k, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  };
  struct Case {
    const char* what;
    std::function<void(frmTest&, QComboBox*)> then;
    QString text;
    int clicks;
  };
  // Each case starts with index 0 selected and "2" typed over it. That text is also a list item,
  // and on Enter a QComboBox looks its text up in the list, so this is where typing could pass for
  // a pick. Typing leaves the index at 0: the down arrow steps to index 1, whose text is "2"
  // again, and that step is a Click.
  const Case cases[] = {
      {"Enter", [&](frmTest&, QComboBox* c) { key(c->lineEdit(), Qt::Key_Return, "\r"); }, "2", 0},
      {"keypad Enter", [&](frmTest&, QComboBox* c) { key(c->lineEdit(), Qt::Key_Enter, "\r"); }, "2", 0},
      {"the focus leaving", [](frmTest& f, QComboBox*) { f.cmdGo().widget()->setFocus(); }, "2", 0},
      {"a pick from the list",
       [&](frmTest&, QComboBox* c) {
         // With the list open, the keys go to its view. Row 2 is the item "3", and Enter there
         // picks it.
         c->showPopup();
         c->view()->setCurrentIndex(c->model()->index(2, 0));
         key(c->view(), Qt::Key_Return, "\r");
       },
       "3", 1},
      {"the down arrow", [&](frmTest&, QComboBox* c) { key(c->lineEdit(), Qt::Key_Down); }, "2", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new program for each case, so that no focus, open list or typed text carries over.
    TestProgram t;
    auto& f = t.form<frmTest>();
    f.Show();
    QApplication::setActiveWindow(f.window()->window());
    auto* combo = static_cast<QComboBox*>(f.comSample().widget());
    f.comSample().setListIndex(0);
    // Cleared after the selection above, so that only what the typing and its ending raise is
    // counted.
    f.comboClicks = 0;
    combo->lineEdit()->setFocus();
    // With the old text selected, the typed "2" replaces "1" rather than joining it.
    combo->lineEdit()->selectAll();
    key(combo->lineEdit(), Qt::Key_2, "2");
    EXPECT_EQ(f.comSample().Text(), "2");
    c.then(f, combo);
    EXPECT_EQ(f.comSample().Text(), c.text);
    EXPECT_EQ(f.comboClicks, c.clicks);
  }
}

TEST(WindowContract, ALabelTakesClicksOnlyWhileEnabledAndSizesItselfToItsCaption) {
  TestProgram t;
  auto& f = t.form<frmTest>();
  f.Show();
  auto& l = f.lblName();
  // Goes the way of a real click through Qt's events, while l.click() is the direct call. Both
  // must count, and both must be refused while the label is disabled.
  auto mouseClick = [&] {
    const QPointF at(2, 2);
    QMouseEvent down(QEvent::MouseButtonPress, at, l.widget()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    // The list of buttons still held is empty, because the one being released is no longer down.
    QMouseEvent up(QEvent::MouseButtonRelease, at, l.widget()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(l.widget(), &down);
    QApplication::sendEvent(l.widget(), &up);
  };
  mouseClick();
  l.click();
  EXPECT_EQ(f.labelClicks, 2);
  l.setEnabled(false);
  mouseClick();
  l.click();
  EXPECT_EQ(f.labelClicks, 2);
  // The caption's size, from the same top left corner.
  const double width = l.Width(), height = l.Height();
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  // Nothing sets a size here, so the growth comes from AutoSize alone. The caption stays on one
  // line, which is why the height must not change.
  l.setCaption("1 = a much longer caption");
  EXPECT_GT(l.Width(), 3 * width);
  EXPECT_EQ(l.Height(), height);
  EXPECT_EQ(l.Left(), 0);
  EXPECT_EQ(l.Top(), 2000);
  // The Qt widget has to follow the label's own measurements, converted to pixels.
  EXPECT_EQ(l.widget()->width(), Runtime::toPixels(l.Width()));
}

// The windows are laid out for Arial and Courier New: they show in fonts of
// the same metrics, which scripts/deps.sh installs.
TEST(Fonts, TheFamiliesTheWindowsAskForShowInFontsOfTheirMetrics) {
  struct Case {
    const char* asked;
    QFont::StyleHint hint;
    const char* shown;
    bool fixedPitch;
  };
  // The first two families are replaced by others of the same metrics. DejaVu Sans asks for itself
  // and shows that an installed family is left as it is.
  for (auto [asked, hint, shown, fixedPitch] :
       {Case{"Arial", QFont::AnyStyle, "Liberation Sans", false},
        Case{"Courier New", QFont::TypeWriter, "Liberation Mono", true},
        Case{"DejaVu Sans", QFont::AnyStyle, "DejaVu Sans", false}}) {
    QFont f(QString::fromLatin1(asked));
    f.setStyleHint(hint);
    // QFontInfo describes the font that was really matched, where QFont would only repeat the
    // family asked for.
    const QFontInfo info(f);
    EXPECT_EQ(info.family(), shown) << asked;
    EXPECT_EQ(info.fixedPitch(), fixedPitch) << asked;
  }
}

TEST(Conversions, RoundHalfToEvenAndOverflow) {
  struct Case {
    double in;
    int out;
  };
  // A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 1102.5 gives 1102. 32767.4
  // rounds down to the largest value CInt can give, so it is no overflow.
  for (auto [in, out] : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{1102.5, 1102}, Case{1103.5, 1104},
                         Case{0.49, 0}, Case{-0.51, -1}, Case{32767.4, 32767}})
    EXPECT_EQ(vb::CInt(in), out) << in;
  EXPECT_EQ(errorNumber([] { vb::CInt(32767.5); }), 6);  // rounds to 32768
  // This is 2 to the power 31, one more than the largest 32-bit signed number.
  EXPECT_EQ(errorNumber([] { vb::CLng(2147483648.0); }), 6);
  // The product is 2 to the power 32, whose low 32 bits are all zero. A multiplication that
  // wrapped would quietly give 0 instead of error 6.
  EXPECT_EQ(errorNumber([] { vb::mulLong(65536, 65536); }), 6);
  // Blanks around a number are accepted, but text without a number, the empty string included, is
  // a type mismatch, error 13.
  EXPECT_EQ(vb::CLng(vb::CDbl(" 44100 ")), 44100);
  EXPECT_EQ(errorNumber([] { vb::CDbl("abc"); }), 13);
  EXPECT_EQ(errorNumber([] { vb::CDbl(""); }), 13);
}

TEST(Dialogs, FilterPatternsComeFromTheFileNameAndMatchAnyCase) {
  // This filter is a bare description without "|", so the pattern can only come from the file
  // name.
  FileDialogRequest req{false, "*.Wav", "Wave Files (*.Wav)", {}};
  const QStringList patterns = filterPatterns(req);
  EXPECT_EQ(patterns, QStringList{"*.Wav"});
  for (const char* name : {"kick.wav", "KICK.WAV", "Snare.Wav"}) EXPECT_TRUE(matchesPatterns(name, patterns)) << name;
  // A pattern has to match the whole name: "wav" lacks the dot, and "kick.wav.txt" goes on after
  // the extension.
  for (const char* name : {"kick.mp3", "wav", "kick.wav.txt"}) EXPECT_FALSE(matchesPatterns(name, patterns)) << name;
  // With "|", descriptions and patterns take turns. Only the patterns are kept, and a part with
  // several is split at its semicolons.
  FileDialogRequest piped{false, "", "Text|*.txt;*.log|All|*.*", {}};
  EXPECT_EQ(filterPatterns(piped), (QStringList{"*.txt", "*.log", "*.*"}));
}

TEST(Dialogs, AMessageBoxWithoutTitleShowsTheApplicationTitle) {
  TestProgram t;
  t.host.answerMsgBox(vbNo);
  EXPECT_EQ(t.p().rt.MsgBox("Go?", vbYesNo), vbNo);
  EXPECT_EQ(t.host.last()->title, "Thrummo");
  // The one prepared answer was used up by the first box. This one falls back on its default, and
  // the second of Yes and No is No.
  EXPECT_EQ(t.p().rt.MsgBox("Go?", vbYesNo | vbDefaultButton2, QString("T")), vbNo);  // its default button
  EXPECT_EQ(t.host.last()->title, "T");
}

TEST(QtDialogs, ChoosingAnExistingFileGivesItsPathWithoutAQuestion) {
  struct Case {
    const char* what;
    bool save;
    bool exists;
  };
  const Case cases[] = {
      {"save over an existing file", true, true},
      {"save as a new file", true, false},
      {"open an existing file", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    const QString path = t.path("Take One.wav");
    if (c.exists) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("old");
    }
    QtDialogHost host;
    testing_support::RealDialogs user;
    // The answer is prepared first because fileDialog() returns only once its dialog has been
    // closed.
    user.answerFile(path);
    const auto chosen = host.fileDialog({c.save, "*.Wav", "Wave Files (*.Wav)", {}});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, path);
    EXPECT_EQ(user.fileDialogs().size(), 1u);
    // Qt's save dialog normally asks before it takes the name of an existing file. Such a question
    // would be recorded here as a message box.
    EXPECT_TRUE(user.messageBoxes().empty()) << user.messageBoxes().front().text.toStdString();
  }
}

TEST(QtDialogs, AMessageBoxIsWideEnoughForItsTitleAndABoxWithAnEmptyTitleShowsNoName) {
  struct Case {
    const char* what;
    std::optional<QString> title;  // nullopt: no title of its own
    QString shown;                 // what the desktop is given as the title, blanks trimmed
  };
  const Case cases[] = {
      {"a short text under a longer title", QString("Leaving So Soon?"), "Leaving So Soon?"},
      {"a title much longer than its text", QString("Please select device first... and then some more words"),
       "Please select device first... and then some more words"},
      {"no title of its own", std::nullopt, "Thrummo"},
      {"an empty title", QString(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    QtDialogHost host;
    // The real dialogs take the place of the test's recording host, while MsgBox is still called
    // on the runtime, which supplies the title when none is given.
    t.p().rt.setHost(&host);
    testing_support::RealDialogs user;
    t.p().rt.MsgBox("Go?", vbYesNo, c.title);
    ASSERT_EQ(user.messageBoxes().size(), 1u);
    const auto box = user.messageBoxes().front();
    EXPECT_EQ(box.text, "Go?");
    // Never empty, or the desktop would put the application's name there.
    EXPECT_FALSE(box.title.isEmpty());
    // Trimmed because a box with an empty title carries blanks instead. Having no title and having
    // an empty one are different cases: nullopt shows "Thrummo", a null QString shows nothing.
    EXPECT_EQ(box.title.trimmed(), c.shown);
    EXPECT_GE(box.width, box.titleWidth + 100) << "room for the title beside the title bar's buttons";
  }
}

// The program's own dialogs, answered as a user would.
TEST(Dialogs, TheRealInputBoxGivesTheTypedTextOrNothingOnCancel) {
  // There is no TestProgram in this test, and Qt needs its application object before any widget is
  // made.
  testing_support::ensureApp();
  struct Case {
    const char* what;
    std::optional<QString> typed;  // nullopt: Cancel
  };
  for (const Case& c : {Case{"OK", QStringLiteral("Ab ")}, Case{"OK on an empty field", QString()},
                        Case{"Cancel", std::nullopt}}) {
    SCOPED_TRACE(c.what);
    QtDialogHost host;
    QString prompt, title, initial;
    // inputBox() blocks in an event loop of its own, so the user's part is queued beforehand. The
    // timer fires inside that loop, when the box is the active modal widget.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      prompt = box->labelText();
      title = box->windowTitle();
      initial = box->textValue();
      if (c.typed) {
        box->setTextValue(*c.typed);
        box->accept();
      } else {
        box->reject();
      }
    });
    const auto result = host.inputBox("Press a key", "Key Associations", QString());
    // The optional keeps two outcomes apart: OK on an empty field gives an empty string, Cancel
    // gives no value at all. "Ab " also shows that a trailing blank is not trimmed.
    EXPECT_EQ(result, c.typed);
    EXPECT_EQ(prompt, "Press a key");
    EXPECT_EQ(title, "Key Associations");
    EXPECT_EQ(initial, "");
  }
}

TEST(Dialogs, TheRealMessageBoxWithOKOnlyHasOneButtonAndNoIcon) {
  testing_support::ensureApp();
  QtDialogHost host;
  // This and the Critical icon are values the checks below refuse, so the test cannot pass if the
  // timer's code never ran.
  int buttons = -1;
  QMessageBox::Icon icon = QMessageBox::Critical;
  QString title, text;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    buttons = int(box->buttons().size());
    icon = box->icon();
    title = box->windowTitle();
    text = box->text();
    // Comes last because the click closes the box and lets msgBox() return, so everything about
    // the box has to be read before it.
    box->buttons().first()->click();
  });
  EXPECT_EQ(host.msgBox("Out of range.", vbOKOnly, "Thrummo"), vbOK);
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(icon, QMessageBox::NoIcon);
  EXPECT_EQ(title, "Thrummo");
  EXPECT_EQ(text, "Out of range.");
}
