// The one main() of every test executable.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
  // Tests must not depend on the caller's locale: number and date texts are
  // checked byte for byte.
  std::setlocale(LC_ALL, "C");
  // Windows are drawn off screen unless the caller chose a display platform.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
