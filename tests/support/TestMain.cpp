// The one main() of every test executable.
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
  // Tests must not depend on the caller's locale: number and date texts are
  // checked byte for byte.
  std::setlocale(LC_ALL, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
