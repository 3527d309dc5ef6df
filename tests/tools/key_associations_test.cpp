// Key Associations: each sample slot's key text, asked for by a click on the
// slot's label.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QImage>

#include "tools/ToolsFixture.h"

using namespace forms;
using namespace tools_testing;

namespace {

// The tests go on using the returned reference after userClose and a second call, so they rely on
// the form object outliving its closed window.
frmSettings& openSettings(TestProgram& t) {
  t.form<FrmReworked>().KeySettings().click();
  return t.form<frmSettings>();
}

// A started program with a bank of n samples (none for n = 0).
void bankOf(TestProgram& t, int n) {
  t.start();
  if (n > 0) loadBank(t, levelFiles(t, n, 100));
}

// Reads the state by label index, 0 to 15, so that a whole window compares with firstOn in one
// expectation.
std::vector<bool> enabledLabels(frmSettings& f) {
  std::vector<bool> on;
  for (int i = 0; i < 16; ++i) on.push_back(f.lblSample(i).Enabled());
  return on;
}
// n must lie between 0 and 16, since the index into the vector is not checked.
std::vector<bool> firstOn(int n) {
  std::vector<bool> on(16, false);
  for (int i = 0; i < n; ++i) on[size_t(i)] = true;
  return on;
}

}  // namespace

TEST(KeyAssociations, SixteenLabelsInFourColumns) {
  TestProgram t;
  bankOf(t, 16);
  auto& f = openSettings(t);
  EXPECT_TRUE(f.Visible());
  EXPECT_TRUE(f.isActive());
  EXPECT_EQ(f.Caption(), "Key Associations");
  EXPECT_EQ(f.BackColor(), QColor(Qt::black));
  const double tops[4] = {180, 540, 900, 1260}, lefts[4] = {120, 1200, 2280, 3600};
  // The index runs down a column first: i % 4 is the row and i / 4 the column. Label 6 is row 2 of
  // column 1, so top 900 and left 1200. Label 8 is the exception, at 2400 instead of its column's
  // 2280.
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    auto& l = f.lblSample(i);
    EXPECT_EQ(l.Caption(), QString::number(i + 1) + " =");
    EXPECT_EQ(l.Top(), tops[i % 4]);
    EXPECT_EQ(l.Left(), i == 8 ? 2400 : lefts[i / 4]);
    EXPECT_EQ(l.ForeColor(), QColor(Qt::white));
    EXPECT_EQ(l.BackColor(), QColor(Qt::black));
    EXPECT_TRUE(QFontInfo(l.widget()->font()).fixedPitch());
    EXPECT_EQ(l.widget()->font().pointSizeF(), 12);
    EXPECT_LE(l.Left() + l.Width(), f.ScaleWidth());
    EXPECT_LE(l.Top() + l.Height(), f.ScaleHeight());
  }
  // Each label sizes itself to its caption.
  const double narrow = f.lblSample(4).Width();
  // The answer is queued before the click, because the click asks for the text at once.
  t.host.answerInput("a longer text");
  f.lblSample(4).click();
  EXPECT_EQ(f.lblSample(4).Caption(), "5 = a longer text");
  // The caption grows from 3 to 17 characters; the bound of 1000 units asks for less than 14 full
  // characters, leaving slack for the font's real width.
  EXPECT_GT(f.lblSample(4).Width(), narrow + 10 * 100);
}

TEST(KeyAssociations, OnlyTheSlotsOfTheBankCanBeClicked) {
  for (int n : {0, 4, 12, 16}) {
    SCOPED_TRACE(n);
    TestProgram t;
    bankOf(t, n);
    auto& f = openSettings(t);  // File > "Key Associations", also before any bank
    ASSERT_TRUE(f.Visible());
    // Without a bank the first label is enabled all the same, so n = 0 expects the pattern of n =
    // 1.
    EXPECT_EQ(enabledLabels(f), firstOn(std::max(n, 1)));
    // A click on a disabled label asks nothing.
    if (n < 16) {
      // The first disabled label: index 4 for a bank of 4, but index 1 when there is no bank.
      f.lblSample(std::max(n, 1)).click();
      EXPECT_TRUE(t.host.shown.empty() || t.host.last()->kind != ScriptedDialogHost::Shown::InputBox);
    }
    // A disabled label shows its caption greyed.
    if (n < 16) {
      // On a black background the brightest pixel belongs to the caption, so its grey level tells
      // white text from greyed text.
      auto brightest = [](Label& l) {
        const QImage img = l.widget()->grab().toImage();
        int most = 0;
        for (int y = 0; y < img.height(); ++y)
          for (int x = 0; x < img.width(); ++x) most = std::max(most, qGray(img.pixel(x, y)));
        return most;
      };
      EXPECT_GT(brightest(f.lblSample(0)), 240);
      EXPECT_LT(brightest(f.lblSample(15)), 160);
      // The lower bound proves that the disabled caption is still drawn and has not vanished into
      // the black.
      EXPECT_GT(brightest(f.lblSample(15)), 80);
    }
    // Before any bank a text can still be entered for sample 1.
    t.host.answerInput("k");
    f.lblSample(0).click();
    EXPECT_EQ(f.lblSample(0).Caption(), "1 = k");
  }
}

TEST(KeyAssociations, AClickAsksForTheTextAndStoresItAsTyped) {
  struct Case {
    const char* what;
    std::optional<QString> answer;  // nullopt: Cancel
    // The two differ for an empty text: the click leaves a blank after the equals sign, while
    // loading the window does not.
    QString caption, reopened;
  };
  const Case cases[] = {
      {"a letter", "a", "3 = a", "3 = a"},
      {"Cancel removes the association", std::nullopt, "3 = ", "3 ="},
      {"an empty text", "", "3 = ", "3 ="},
      {"blanks and case kept", " Ab ", "3 =  Ab ", "3 =  Ab "},
      {"a long text", "hello world", "3 = hello world", "3 = hello world"},
      {"the text of another slot", "q", "3 = q", "3 = q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    bankOf(t, 4);
    auto& f = openSettings(t);
    // Slot 2 gets "q" for the duplicate case, and slot 3 gets "old" so that Cancel and an empty
    // answer have a text to remove.
    t.host.answerInput("q");
    f.lblSample(1).click();
    t.host.answerInput("old");
    f.lblSample(2).click();
    // Forgets the boxes of the setup, so that the count below covers the click under test alone.
    t.host.shown.clear();
    t.host.answerInput(c.answer);
    f.lblSample(2).click();
    ASSERT_EQ(t.host.shown.size(), 1u);
    const auto& box = t.host.shown[0];
    EXPECT_EQ(box.kind, ScriptedDialogHost::Shown::InputBox);
    EXPECT_EQ(box.prompt, "Press a key to be associated with sample 3");
    EXPECT_EQ(box.title, "Key Associations");
    // The box starts empty although "old" is stored for this slot.
    EXPECT_EQ(box.defaultText, "");
    EXPECT_EQ(f.lblSample(2).Caption(), c.caption);
    // Cancel stores the same empty text as an empty answer.
    EXPECT_EQ(t.engine().SampleKeys[2], c.answer.value_or(""));
    // Opened again: the captions come back from the stored texts.
    ASSERT_TRUE(f.userClose());
    openSettings(t);
    EXPECT_EQ(f.lblSample(2).Caption(), c.reopened);
    // The neighbour keeps its "q" even when sample 3 was given the same text.
    EXPECT_EQ(f.lblSample(1).Caption(), "2 = q");
    EXPECT_EQ(f.lblSample(0).Caption(), "1 =");
  }
}

TEST(KeyAssociations, AWindowLeftOpenKeepsTheLabelsOfItsLoad) {
  TestProgram t;
  bankOf(t, 8);
  auto& f = openSettings(t);
  // A smaller bank: the labels beyond it can still be clicked.
  t.form<FrmReworked>().LoadSamples().click();
  setSlots(t, 4);
  done(t);
  EXPECT_EQ(enabledLabels(f), firstOn(8));
  t.host.answerInput("z");
  // Index 6 lies outside the bank of 4 but within the 8 labels enabled at load.
  f.lblSample(6).click();
  EXPECT_EQ(f.lblSample(6).Caption(), "7 = z");
  // A larger one: the added slots stay disabled until the window opens anew.
  t.form<FrmReworked>().LoadSamples().click();
  loadBank(t, levelFiles(t, 12, 100));
  EXPECT_EQ(enabledLabels(f), firstOn(8));
  ASSERT_TRUE(f.userClose());
  openSettings(t);
  EXPECT_EQ(enabledLabels(f), firstOn(12));
  // The text entered while slot 7 was outside the bank survives the new bank and the reopening.
  EXPECT_EQ(f.lblSample(6).Caption(), "7 = z");
}

TEST(KeyAssociations, ADisabledLabelStillShowsItsSlotsText) {
  TestProgram t;
  bankOf(t, 12);
  auto& f = openSettings(t);
  t.host.answerInput("x");
  f.lblSample(9).click();
  // Closed before the bank shrinks, so that the next opening works out the enabled labels anew and
  // index 9 falls outside the 8 slots.
  ASSERT_TRUE(f.userClose());
  t.form<FrmReworked>().LoadSamples().click();
  setSlots(t, 8);
  done(t);
  openSettings(t);
  EXPECT_FALSE(f.lblSample(9).Enabled());
  EXPECT_EQ(f.lblSample(9).Caption(), "10 = x");
}
