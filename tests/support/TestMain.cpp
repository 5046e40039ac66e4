// The one main() of every test executable.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

// A global environment that failed to set up (no X server, an engine that
// did not start) leaves every test to be marked skipped, and a run reads a
// skip as no fault. Such a run ends here instead, as the failure it is,
// before any test is marked; what the environment already started is let go
// by the program's ordinary exit.
class EnvironmentFailureEndsTheRun : public ::testing::EmptyTestEventListener {
  void OnEnvironmentsSetUpEnd(const ::testing::UnitTest& unit) override {
    if (!unit.ad_hoc_test_result().Failed()) return;
    std::fprintf(stderr, "The tests' environment failed to set up (above): no test was run\n");
    std::fflush(stdout);
    std::exit(1);
  }
};

}  // namespace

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
  ::testing::UnitTest::GetInstance()->listeners().Append(new EnvironmentFailureEndsTheRun);
  return RUN_ALL_TESTS();
}
