// The one main() of every test executable.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  // Tests must not depend on the caller's locale: number and date texts are
  // checked byte for byte. A run may name a locale in TMX_TEST_LOCALE, set
  // as Qt sets the desktop's (the C library's numeric locale included), to
  // show that the library does not follow it.
  const char* Locale = std::getenv("TMX_TEST_LOCALE");
  if (Locale != nullptr && *Locale != '\0') {
    if (std::setlocale(LC_ALL, Locale) == nullptr) {
      std::fprintf(stderr, "The locale %s named by TMX_TEST_LOCALE is not installed (scripts/install-deps)\n",
                   Locale);
      return 2;
    }
  } else {
    std::setlocale(LC_ALL, "C");
  }
  // Windows are drawn off screen unless the caller chose a display platform.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
