// The Tools menu items and tool buttons that open the Cross Fader, the
// Modulate window and Simple FX.
#include <gtest/gtest.h>

#include <functional>

#include "samples/BankFixture.h"
#include "tools/frmCrossFade.h"
#include "tools/frmFX.h"
#include "tools/frmModulate.h"

using namespace forms;
using namespace bank;

// Clicks through a table of six cases, two routes on the main form to each of three windows, and
// expects both routes to give the same result. Each case pairs a function that does the click with
// one that fetches the window to inspect. Every pass builds its own program and loads a bank
// before clicking, so a window opened by one case cannot satisfy the next.
TEST(ToolsMenu, OpensCrossFaderModulateAndSimpleFX) {
  struct Case {
    const char* what;
    std::function<void(FrmReworked&)> open;
    std::function<Form&(TestProgram&)> window;
    const char* caption;
  };
  // The spelled-out return type matters: a deduced one would drop the reference and return the
  // form by value.
  auto crossFade = [](TestProgram& t) -> Form& { return t.form<frmCrossFade>(); };
  auto modulate = [](TestProgram& t) -> Form& { return t.form<frmModulate>(); };
  auto simpleFX = [](TestProgram& t) -> Form& { return t.form<frmFX>(); };
  const Case cases[] = {
      {"Tools > Cross Fader", [](FrmReworked& m) { m.CrossFader().click(); }, crossFade, "Cross Fade"},
      {"the Cross Fader button", [](FrmReworked& m) { m.cmbCross().click(); }, crossFade, "Cross Fade"},
      {"Tools > Modulate", [](FrmReworked& m) { m.Modulate().click(); }, modulate, "Modulate"},
      {"the Modulate button", [](FrmReworked& m) { m.cmbModulate().click(); }, modulate, "Modulate"},
      {"Tools > F X", [](FrmReworked& m) { m.FX().click(); }, simpleFX, "Simple FX"},
      {"the FX button", [](FrmReworked& m) { m.cmbFX().click(); }, simpleFX, "Simple FX"},
  };
  for (const Case& c : cases) {
    // Two cases share each caption, so the trace is what tells a failing route apart.
    SCOPED_TRACE(c.what);
    TestProgram t;
    t.start();
    loadBank(t, levelFiles(t, 2, 100));
    auto& main = t.form<FrmReworked>();
    EXPECT_EQ(main.CrossFader().Caption(), "Cross Fader");
    EXPECT_EQ(main.Modulate().Caption(), "Modulate");
    EXPECT_EQ(main.FX().Caption(), "F X");
    c.open(main);
    Form& w = c.window(t);
    // A failure here ends the whole test, skipping the remaining cases; the EXPECT checks let it
    // carry on.
    ASSERT_TRUE(w.isLoaded());
    EXPECT_EQ(w.Caption(), c.caption);
    EXPECT_TRUE(w.Visible());
    EXPECT_TRUE(w.isActive());
    // Hidden while loaded, it is shown again.
    w.Hide();
    c.open(main);
    EXPECT_TRUE(w.Visible());
    // Checked last, so it covers both clicks.
    EXPECT_TRUE(t.host.messages().empty());
  }
}
