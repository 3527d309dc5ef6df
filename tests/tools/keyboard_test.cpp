// The Keyboard: 31 keys retune the chosen sample through its frequency bar
// and, with "Play as well" ticked, start it through the trigger.
#include <gtest/gtest.h>

#include <QImage>

#include "tools/ToolsFixture.h"

using namespace forms;
using namespace tools_testing;
using namespace testing_support;

namespace {

const QString kOutOfRange = QStringLiteral(
    "You are trying to play a frequency out of range. Samples for use with the keyboard are best at either "
    "22000 or 44000.");

frmKeyBoard& openKeyboard(TestProgram& t) {
  t.form<FrmReworked>().KeyBoard().click();
  return t.form<frmKeyBoard>();
}

// A started program with a bank of tones at these file rates, the Keyboard
// open, and "Play as well" ticked when asked.
frmKeyBoard& toneBank(TestProgram& t, const std::vector<int>& rates, bool playAsWell = true) {
  t.start();
  std::vector<QString> files;
  for (size_t i = 0; i < rates.size(); ++i)
    files.push_back(toneFile(t, rates[i], QStringLiteral("tone%1.wav").arg(i + 1)));
  loadBank(t, files);
  auto& kb = openKeyboard(t);
  if (playAsWell) kb.chkPlay().click();
  return kb;
}

int bar(TestProgram& t, int i) { return t.form<frmVar>().hscFre(i).Value(); }

void press(TestProgram& t, const QString& label) { type(t.form<frmKeyBoard>(), tableKey(label)); }

}  // namespace

TEST(Keyboard, TheWindowAsDesigned) {
  TestProgram t;
  auto& kb = toneBank(t, {22050, 22050, 22050}, false);
  EXPECT_TRUE(kb.Visible());
  EXPECT_TRUE(kb.isActive());
  EXPECT_EQ(kb.Caption(), "Keyboard");
  EXPECT_EQ(kb.BackColor(), QColor(Qt::white));
  struct Place {
    const char* what;
    Control* control;
    double left, top, width, height;
  };
  std::vector<Place> places = {
      {"Picture1", &kb.Picture1(), 0, 0, 7695, 2235},
      {"Shape1", &kb.Shape1(), 2160, 2340, 3375, 375},
      {"ComSampleKeyBoard", &kb.ComSampleKeyBoard(), 2198, 2820, 615, 315},
      {"chkPlay", &kb.chkPlay(), 2918, 2820, 1155, 315},
      {"cmbSet", &kb.cmbSet(), 4178, 2820, 1335, 315},
  };
  const double lefts[8] = {2205, 2625, 3045, 3480, 3900, 4320, 4740, 5160};
  for (int i = 0; i < 8; ++i) places.push_back({"lblPrev", &kb.lblPrev(i), lefts[i], 2400, 315, 255});
  for (const Place& p : places) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(p.control->Left(), p.left);
    EXPECT_EQ(p.control->Top(), p.top);
    EXPECT_EQ(p.control->Width(), p.width);
    EXPECT_EQ(p.control->Height(), p.height);
    // Every control can be seen and reached inside the window.
    EXPECT_LE(p.left + p.width, kb.ScaleWidth());
    EXPECT_LE(p.top + p.height, kb.ScaleHeight());
  }
  EXPECT_EQ(kb.Picture1().Picture().size(), QSize(512, 148));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(kb.lblPrev(i).Caption(), "");
  auto& list = kb.ComSampleKeyBoard();
  ASSERT_EQ(list.ListCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.List(i), QString::number(i + 1));
  EXPECT_EQ(list.Text(), "1");
  EXPECT_EQ(kb.chkPlay().Caption(), "Play as well");
  EXPECT_EQ(kb.chkPlay().Value(), 0);
  EXPECT_EQ(kb.chkPlay().BackColor(), QColor(Qt::white));
  EXPECT_EQ(kb.cmbSet().Caption(), "Set Frequency");
}

TEST(Keyboard, ThePictureShowsEighteenWhiteAndThirteenBlackKeysEachLabelled) {
  testing_support::ensureApp();
  const QImage img = frmKeyBoard::keyboardPicture().toImage();
  ASSERT_EQ(img.size(), QSize(512, 148));
  auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 64; };
  auto bright = [&](int x, int y) { return qGray(img.pixel(x, y)) > 200; };
  // Runs of light or dark pixels along a row, at least min pixels long.
  auto runs = [&](int y, bool wantDark, int min) {
    std::vector<std::pair<int, int>> found;  // first pixel, length
    for (int x = 0; x < img.width();) {
      int end = x;
      while (end < img.width() && dark(end, y) == wantDark) ++end;
      if (end - x >= min) found.push_back({x, end - x});
      x = std::max(end, x + 1);
    }
    return found;
  };
  // Through the black keys: 13 keys of 21 pixels in groups of 3-2-3-2-3,
  // each on the line after white keys 1-3, 5-6, 8-10, 12-13 and 15-17.
  const int whiteBefore[13] = {1, 2, 3, 5, 6, 8, 9, 10, 12, 13, 15, 16, 17};
  const auto black = runs(30, true, 10);
  ASSERT_EQ(black.size(), 13u);
  // Below them: 18 white keys, 28 pixels apart.
  const auto white = runs(100, false, 20);
  ASSERT_EQ(white.size(), 18u);
  for (size_t i = 0; i < 18; ++i) {
    EXPECT_EQ(white[i].first - white[0].first, int(28 * i)) << "white key " << i;
    const int middle = white[i].first + 12;
    EXPECT_EQ(img.pixelColor(middle, 100), QColor(191, 184, 191)) << "white key " << i;
    // A black label near its foot.
    bool label = false;
    for (int y = 115; y < 146; ++y)
      for (int x = white[i].first + 4; x < white[i].first + 22; ++x) label = label || dark(x, y);
    EXPECT_TRUE(label) << "white key " << i;
  }
  for (size_t b = 0; b < 13; ++b) {
    EXPECT_EQ(black[b].second, 21) << "black key " << b;
    const int line = white[size_t(whiteBefore[b])].first - 1;  // the line between two white keys
    EXPECT_EQ(black[b].first + 10, line) << "black key " << b;
    // 73 pixels tall from just below the top edge.
    int top = 2;  // below the picture's dark edge, where the white keys begin
    while (!dark(line - 8, top)) ++top;
    int bottom = top;
    while (dark(line - 8, bottom)) ++bottom;
    EXPECT_LE(top, 5) << "black key " << b;
    EXPECT_EQ(bottom - top, 73) << "black key " << b;
    // A white label near its lower end.
    bool label = false;
    for (int y = top + 45; y < bottom; ++y)
      for (int x = black[b].first + 2; x < black[b].first + 19; ++x) label = label || bright(x, y);
    EXPECT_TRUE(label) << "black key " << b;
  }
}

TEST(Keyboard, EachKeyAddsItsOffsetToTheBase) {
  // The whole table with a base of 44100 Hz, key by key in the picture's
  // order: the bar shows (base + offset) / 10.
  const std::pair<const char*, int> keys[] = {
      {"A", 29600}, {"Z", 30350}, {"S", 31100}, {"X", 32850}, {"D", 33600}, {"C", 34350}, {"F", 35100},
      {"Q", 36600}, {"2", 37350}, {"W", 38100}, {"3", 38850}, {"E", 39600}, {"R", 41100}, {"5", 43350},
      {"T", 42600}, {"6", 44100}, {"Y", 45600}, {"7", 44850}, {"U", 47100}, {"I", 48600}, {"9", 49350},
      {"O", 50100}, {"0", 50850}, {"P", 51600}, {"H", 53100}, {"N", 53850}, {"J", 54600}, {"M", 55350},
      {"K", 57100}, {",", 57850}, {"L", 58600}};
  TestProgram t;
  toneBank(t, {44100}, false);
  for (auto [key, hz] : keys) {
    press(t, key);
    EXPECT_EQ(bar(t, 0), hz / 10) << key;
    EXPECT_EQ(t.engine().DSBuffer(0).GetFrequency(), hz) << key;
  }
  EXPECT_TRUE(t.host.messages().empty());
}

TEST(Keyboard, TheFirstKeyTakesTheBaseAndPlaysItsPitch) {
  struct Case {
    int rate;  // the sample's own rate: the base the first key takes
    const char* key;
    int value;  // of the frequency bar
    bool listen;
  };
  const Case cases[] = {
      {22050, "A", 755, true},   {22050, "6", 2205, true},  {22050, "L", 3655, true},
      {44100, "A", 2960, true},  {44100, "L", 5860, true},
      // A base ending in 5 puts every key on a half, rounded to even.
      {11025, "6", 1102, true},  {11025, "7", 1178, true},  {11025, "Y", 1252, true},
      {11025, "D", 52, true},
      // The ends of the bar: 9.5 gives 10, 10000.5 gives 10000.
      {14595, "A", 10, false},   {85505, "L", 10000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + c.key);
    TestProgram t;
    toneBank(t, {c.rate});
    press(t, c.key);
    EXPECT_EQ(bar(t, 0), c.value);
    EXPECT_TRUE(t.host.messages().empty());
    if (c.listen) EXPECT_NEAR(renderPitch(t), heardPitch(c.value * 10, c.rate), 0.002 * heardPitch(c.value * 10, c.rate));
  }
}

TEST(Keyboard, AKeyOutOfRangeShowsTheMessageAndChangesNothing) {
  struct Case {
    int rate;
    const char* key;
    int loaded;  // the bar after the Sample Properties window's Load
  };
  const Case cases[] = {{11025, "A", 1102}, {11025, "Z", 1102}, {11025, "S", 1102},
                        {11025, "X", 1102}, {14594, "A", 1459}, {85506, "L", 8551}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + c.key);
    TestProgram t;
    toneBank(t, {c.rate});
    for (int time = 1; time <= 2; ++time) {  // it fails at every press
      press(t, c.key);
      ASSERT_EQ(t.host.messages().size(), size_t(time));
      ASSERT_EQ(t.host.last()->kind, ScriptedDialogHost::Shown::MsgBox);
      EXPECT_EQ(t.host.last()->prompt, kOutOfRange);
      EXPECT_EQ(t.host.last()->style, vbOKOnly);  // OK only, no icon
      EXPECT_EQ(t.host.last()->title, "Thrummo");
      EXPECT_EQ(peak(t.render(2400), 0), 0.0f);  // not started, although "Play as well" is ticked
      // The bar keeps what the Sample Properties window's Load gave it.
      EXPECT_EQ(bar(t, 0), c.loaded);
    }
    // The base the failing key took stays: the 6 key plays it.
    press(t, "6");
    EXPECT_EQ(bar(t, 0), c.loaded);
    EXPECT_NEAR(renderPitch(t), heardPitch(c.loaded * 10, c.rate), 2.0);
    EXPECT_EQ(t.host.messages().size(), 2u);
  }
}

TEST(Keyboard, TheBaseIsTheBufferFrequencyWhenTheFirstKeyComes) {
  auto openProperties = [](TestProgram& t) { t.form<FrmReworked>().SampleProperties().click(); };
  // The user moves the sample to 30000 Hz on its frequency bar.
  auto to30000 = [openProperties](TestProgram& t) {
    openProperties(t);
    t.form<frmVar>().hscFre(0).userDrag(3000);
  };
  struct Case {
    const char* what;
    int rate;
    std::function<void(TestProgram&)> before;
    const char* key;
    int value;
  };
  const Case cases[] = {
      // 11025 Hz until the Sample Properties window loads; the key's
      // reference loads it (11020 Hz) before the key's own value is assigned.
      {"Sample Properties never loaded", 11025, [](TestProgram&) {}, "7", 1178},
      {"Sample Properties opened first", 11025, openProperties, "7", 1177},
      {"moved to 30000 Hz before the first key", 22050, to30000, "A", 1550},
      // A key outside the table takes the base as well.
      {"G, then moved to 30000 Hz", 22050,
       [to30000](TestProgram& t) {
         type(t.form<frmKeyBoard>(), letter('g'));
         to30000(t);
       },
       "A", 755},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    toneBank(t, {c.rate}, false);
    c.before(t);
    press(t, c.key);
    EXPECT_EQ(bar(t, 0), c.value);
  }
}

TEST(Keyboard, OnAnyLayoutAKeyPlaysThePitchOfItsPlace) {
  // The digit keys by their place on the main keyboard, the letters and the
  // comma where the layout puts them, Shift and Caps Lock changing nothing.
  // After L (3655), a key outside the table leaves the pitch.
  struct Case {
    const char* what;
    const char* layouts;
    uint32_t xKeycode, xState;
    int qt;     // the key Qt reports
    int value;  // of the frequency bar, base 22050 Hz
  };
  const uint32_t shift = kXShift, caps = kXCapsLock;
  const Case cases[] = {
      {"French 6 key, typing -", "fr", 15, 0, Qt::Key_Minus, 2205},
      {"French 2 key, typing \u00e9", "fr", 11, 0, Qt::Key_Eacute, 1530},
      {"French Shift+Y", "fr", 29, shift, Qt::Key_Y, 2355},
      {"French 5 key, typing (", "fr", 14, 0, Qt::Key_ParenLeft, 2130},
      {"French 1 key, typing &", "fr", 10, 0, Qt::Key_Ampersand, 3655},
      {"French A, where US has Q", "fr", 24, 0, Qt::Key_A, 755},
      {"French comma, where US has M", "fr", 58, 0, Qt::Key_Comma, 3580},
      {"French ;, where US has the comma", "fr", 59, 0, Qt::Key_Semicolon, 3655},
      {"German #", "de", 51, 0, Qt::Key_NumberSign, 3655},
      {"German Shift+6, typing &", "de", 15, shift, Qt::Key_Ampersand, 2205},
      {"German Z, where US has Y", "de", 29, 0, Qt::Key_Z, 830},
      {"Russian key of Y", "ru", 29, 0, 0x41d, 2355},
      {"Russian key of A with Caps Lock", "ru", 38, caps, 0x424, 755},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    toneBank(t, {22050});
    KeyboardLayout layout(c.layouts);
    press(t, "L");
    ASSERT_EQ(bar(t, 0), 3655);
    type(t.form<frmKeyBoard>(), onLayout(c.layouts, c.xKeycode, c.xState, c.qt));
    EXPECT_EQ(bar(t, 0), c.value);
    EXPECT_NEAR(renderPitch(t), heardPitch(c.value * 10, 22050), 2.0);
    EXPECT_TRUE(t.host.messages().empty());
  }
}

TEST(Keyboard, EveryKeyDownRestartsTheSampleWhilePlayAsWellIsTicked) {
  struct Press {
    Key key;
    bool repeat;
  };
  struct Case {
    const char* what;
    std::vector<Press> presses;  // after a first press of Y
    QString echoed;              // the newest character shown
    const char* layouts = "us";  // of a key from a real keyboard
  };
  const Case cases[] = {
      {"the same key again", {{letter('y'), false}}, "y"},
      {"a held key repeating", {{letter('y'), true}, {letter('y'), true}, {letter('y'), true}}, "y"},
      {"the 1 key", {{digit(1), false}}, "1"},
      {"the 4 key", {{digit(4), false}}, "4"},
      {"G", {{letter('g'), false}}, "g"},
      {"B", {{letter('b'), false}}, "b"},
      {"the space bar", {{kSpace, false}}, " "},
      {"a digit of the numeric keypad", {{keypad(5), false}}, "5"},
      {"the semicolon key", {{kSemicolon, false}}, ";"},
      {"Shift alone", {{kShiftAlone, false}}, "y"},
      // Keys that type no character, and letters of another script.
      {"AltGr", {{onLayout("fr", 108, 0, Qt::Key_AltGr), false}}, "y", "fr"},
      {"the menu key", {{onLayout("us", 135, 0, Qt::Key_Menu), false}}, "y"},
      {"Num Lock", {{onLayout("us", 77, 0, Qt::Key_NumLock), false}}, "y"},
      {"a Russian letter outside the table", {{onLayout("ru", 42, 0, 0x41f), false}}, QStringLiteral("\u043f"),
       "ru"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    auto& kb = toneBank(t, {22050});
    KeyboardLayout layout(c.layouts);
    press(t, "Y");
    const auto first = t.render(2400);
    for (const Press& p : c.presses) {
      type(kb, p.key, p.repeat);
      // Heard from its beginning again, at the same pitch.
      const auto again = t.render(2400);
      for (size_t k = 300; k < 2400; k += 150) ASSERT_NEAR(left(again, k), left(first, k), 1e-4) << k;
    }
    EXPECT_EQ(bar(t, 0), 2355);
    EXPECT_EQ(kb.lblPrev(7).Caption(), c.echoed);
    EXPECT_FALSE(t.p().loaded<frmSamplePlay>());  // the trigger does not open the Sample Pad
    EXPECT_TRUE(t.host.messages().empty());
  }
}

TEST(Keyboard, WithoutPlayAsWellAKeyOnlyRetunes) {
  TestProgram t;
  auto& kb = toneBank(t, {22050}, false);
  kb.chkPlay().click();
  kb.chkPlay().click();  // ticking and unticking plays nothing
  EXPECT_EQ(peak(t.render(2400), 0), 0.0f);
  press(t, "L");
  EXPECT_EQ(bar(t, 0), 3655);
  EXPECT_EQ(peak(t.render(2400), 0), 0.0f);
  // The pad plays it at the key's pitch.
  hit(t, 0);
  EXPECT_NEAR(renderPitch(t), heardPitch(36550, 22050), 2.0);
}

TEST(Keyboard, AModulatedSampleSoundsAtItsLoadedPitchWhileTheBarShowsTheKey) {
  TestProgram t;
  toneBank(t, {22050});
  t.engine().ModulateOn[0] = -1;  // modulation on, every depth 0
  press(t, "L");
  EXPECT_EQ(bar(t, 0), 3655);
  EXPECT_NEAR(renderPitch(t), heardPitch(22050, 22050), 2.0);
}

TEST(Keyboard, TheBaseStaysWithAnotherSampleUntilSetFrequency) {
  TestProgram t;
  auto& kb = toneBank(t, {22050, 44100}, false);
  press(t, "6");  // base 22050
  kb.ComSampleKeyBoard().userSelect(1);
  press(t, "Y");  // sample 2 plays around the old base
  EXPECT_EQ(bar(t, 1), 2355);
  EXPECT_EQ(bar(t, 0), 2205);
  hit(t, 1);
  EXPECT_NEAR(renderPitch(t), heardPitch(23550, 44100), 2.0);
  // "Set Frequency" takes what sample 2 plays at now: the 6 key plays that.
  kb.cmbSet().click();
  press(t, "L");
  EXPECT_EQ(bar(t, 1), 3805);
  press(t, "6");
  EXPECT_EQ(bar(t, 1), 2355);
  hit(t, 1);
  EXPECT_NEAR(renderPitch(t), heardPitch(23550, 44100), 2.0);
  EXPECT_TRUE(t.host.messages().empty());
}

TEST(Keyboard, ANumberThatNamesNoBufferDoesNothing) {
  struct Case {
    const char* what;
    std::function<void(TestProgram&)> rebuild;  // with the Keyboard open
    int chosen;                                 // list position
  };
  const Case cases[] = {
      {"a list left from a larger bank", [](TestProgram& t) {
         t.form<FrmReworked>().LoadSamples().click();
         chooseFile(t, 2, std::nullopt);  // a bank of two
         done(t);
       }, 3},
      {"a Done that released the buffers", [](TestProgram& t) {
         t.form<FrmReworked>().LoadSamples().click();
         chooseFile(t, 0, std::nullopt);
         done(t);
         t.host.shown.clear();  // the dock's "Try Again..."
       }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    auto& kb = toneBank(t, {22050, 22050, 22050, 22050});
    c.rebuild(t);
    ASSERT_EQ(kb.ComSampleKeyBoard().ListCount(), 4);  // the list of the window's Load
    kb.ComSampleKeyBoard().userSelect(c.chosen);
    press(t, "A");
    kb.cmbSet().click();
    press(t, "L");
    EXPECT_EQ(peak(t.render(2400), 0), 0.0f);
    EXPECT_TRUE(t.host.messages().empty());
    EXPECT_FALSE(t.ended());
    EXPECT_EQ(bar(t, c.chosen), 100);  // the bar is not moved
  }
}

TEST(Keyboard, OpeningItAgainStartsAfreshButKeepsTheBase) {
  TestProgram t;
  auto& kb = toneBank(t, {22050});
  press(t, "Y");  // base 22050
  ASSERT_TRUE(kb.userClose());
  t.form<FrmReworked>().LoadSamples().click();
  loadBank(t, {toneFile(t, 44100, "a.wav"), toneFile(t, 44100, "b.wav")});
  openKeyboard(t);
  EXPECT_EQ(kb.ComSampleKeyBoard().ListCount(), 2);
  EXPECT_EQ(kb.ComSampleKeyBoard().Text(), "1");
  EXPECT_EQ(kb.chkPlay().Value(), 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(kb.lblPrev(i).Caption(), "");
  press(t, "6");
  EXPECT_EQ(bar(t, 0), 2205);  // the old base, not the new sample's 44100
}

TEST(Keyboard, AnOverflowOfTheSumOrOfTheValueIsAFailureToo) {
  // Bases no buffer plays at, set in the engine directly.
  struct Case {
    const char* what;
    int32_t base;
    const char* key;
  };
  const Case cases[] = {
      {"the 32-bit sum", 2147480000, "L"},
      {"the 16-bit value", 400000, "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    toneBank(t, {22050});
    t.engine().KeyBoardFreq = c.base;
    press(t, c.key);
    EXPECT_EQ(t.host.messages(), std::vector<QString>{kOutOfRange});
    EXPECT_EQ(bar(t, 0), 2205);
    EXPECT_EQ(peak(t.render(2400), 0), 0.0f);
    EXPECT_EQ(t.engine().KeyBoardFreq, c.base);
  }
}
