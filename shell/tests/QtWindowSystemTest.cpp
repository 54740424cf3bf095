#include "shell/QtWindowSystem.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>

namespace zorel {
namespace {

TEST(QtWindowSystem, ToolAndFramelessWindowsAreNotTheMainWindow) {
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "zorel-tests";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);

  QWindow tool;
  tool.setFlags(Qt::Tool);
  tool.show();
  QWindow frameless;
  frameless.setFlags(Qt::Window | Qt::FramelessWindowHint);
  frameless.show();
  QtApplicationHandle handle;
  EXPECT_EQ(findMainWindow(handle), nullptr);

  QWindow main;
  main.setTitle("Zorel");
  EXPECT_EQ(findMainWindow(handle), nullptr) << "not shown yet";
  main.show();
  auto found = findMainWindow(handle);
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->hasTitleBar());
  EXPECT_FALSE(found->isPanel());

  main.setWindowStates(Qt::WindowMinimized);
  auto minimised = findMainWindow(handle);
  ASSERT_NE(minimised, nullptr);
  EXPECT_TRUE(minimised->isMinimized());
  minimised->restoreFromMinimized();
  EXPECT_FALSE(main.windowStates() & Qt::WindowMinimized);
}

}  // namespace
}  // namespace zorel
