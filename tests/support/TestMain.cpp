// Main of the window tests: one QApplication for the whole test program,
// destroyed before the program exits.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The windows measure their captions in the fonts scripts/deps.sh installs,
  // whatever other fonts the machine has (fonts.conf).
  qputenv("FONTCONFIG_FILE", THRUMMO_TEST_FONTCONFIG);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
