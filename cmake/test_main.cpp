// Common entry point for every test executable. A test that needs a Qt
// application object creates its own fixture; this main stays Qt-free so the
// speech package and the text normaliser tests link without Qt.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
