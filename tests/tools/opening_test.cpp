// The main window's menu items and tool buttons that open the playing tools.
#include <gtest/gtest.h>

#include "tools/ToolsFixture.h"

using namespace forms;
using namespace tools_testing;

namespace {
// Runs the menu items and buttons that open the playing tools through one table, where each entry
// pairs a way of opening with the window it should bring up. One test tries them before any bank
// is loaded, and beforeAnyBank says whether the window may load then. The other loads a bank first
// and checks that opening shows the window and focuses it, also when it is already open.
struct Opener {
  const char* what;
  std::function<void(FrmReworked&)> open;
  std::function<Form&(TestProgram&)> window;
  bool beforeAnyBank;  // usable before the first bank
};

// Turns a form type into a function, so that windows of different types fit one table as Form&.
template <class F>
std::function<Form&(TestProgram&)> windowOf() {
  return [](TestProgram& t) -> Form& { return t.form<F>(); };
}

const Opener kOpeners[] = {
    {"File > Key Associations", [](FrmReworked& m) { m.KeySettings().click(); }, windowOf<frmSettings>(), true},
    {"Tools > Tap Pad", [](FrmReworked& m) { m.samplekeypad().click(); }, windowOf<frmSampleKeyPad>(), false},
    {"the Tap Pad button", [](FrmReworked& m) { m.cmbTap().click(); }, windowOf<frmSampleKeyPad>(), false},
    {"Tools > Key Board", [](FrmReworked& m) { m.KeyBoard().click(); }, windowOf<frmKeyBoard>(), false},
    {"the Key Board button", [](FrmReworked& m) { m.cmbKey().click(); }, windowOf<frmKeyBoard>(), false},
};
}  // namespace

TEST(OpeningTheTools, BeforeTheFirstBankOnlyKeyAssociationsOpens) {
  for (const Opener& o : kOpeners) {
    SCOPED_TRACE(o.what);
    TestProgram t;
    t.start();
    o.open(t.form<FrmReworked>());
    Form& f = o.window(t);
    // Fetching the form does not load it, so isLoaded tells whether the click did.
    EXPECT_EQ(f.isLoaded(), o.beforeAnyBank);
    if (o.beforeAnyBank) {
      EXPECT_TRUE(f.Visible());
      EXPECT_TRUE(f.isActive());
    }
  }
}

TEST(OpeningTheTools, AfterABankEachShowsItsWindowAndFocusesIt) {
  for (const Opener& o : kOpeners) {
    SCOPED_TRACE(o.what);
    TestProgram t;
    t.start();
    loadBank(t, levelFiles(t, 2, 100));
    o.open(t.form<FrmReworked>());
    Form& f = o.window(t);
    EXPECT_TRUE(f.Visible());
    EXPECT_TRUE(f.isActive());
    // Another window takes the focus; opening it again brings it back.
    t.form<FrmReworked>().SamplePad().click();
    // If the window had kept the focus, the last check would pass without the second opening doing
    // anything.
    ASSERT_FALSE(f.isActive());
    o.open(t.form<FrmReworked>());
    EXPECT_TRUE(f.isActive());
  }
}
