// The clipboard implementation needs a GUI application (offscreen in tests).
#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Test discovery runs without the test environment: default to offscreen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
