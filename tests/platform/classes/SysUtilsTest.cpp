/*
 * Checks that numbers are written and read with a point while the process runs under a locale that
 * uses a comma. OperatorsLocale switches the whole process for one test, and TCNumericLocaleScope
 * overrides the number format for its own thread within a block.
 */
#include "platform/classes/SysUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace tmx {
namespace {

std::string Formatted(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The process's locale set to the operators' (as Qt sets the desktop's)
// for one test, and set back after it.
class OperatorsLocale {
 public:
  // The name is copied into a string because a later setlocale call may overwrite the text the
  // library returned.
  OperatorsLocale() : FPrevious(std::setlocale(LC_ALL, nullptr)) {
    FInstalled = std::setlocale(LC_ALL, "pt_BR.UTF-8") != nullptr;
  }
  ~OperatorsLocale() { std::setlocale(LC_ALL, FPrevious.c_str()); }
  bool Installed() const { return FInstalled; }

 private:
  std::string FPrevious;
  bool FInstalled = false;
};

TEST(SysUtilsTest, CNumericLocaleScopeWritesAndReadsDotsOnItsThreadOnly) {
  OperatorsLocale Locale;
  ASSERT_TRUE(Locale.Installed()) << "pt_BR.UTF-8 is not installed (scripts/install-deps)";
  ASSERT_EQ(Formatted(1.5), "1,50");
  {
    const TCNumericLocaleScope Scope;
    EXPECT_EQ(Formatted(1.5), "1.50");
    char* End = nullptr;
    EXPECT_EQ(std::strtod("12.75", &End), 12.75);
    // Multibyte text keeps the operators' UTF-8.
    wchar_t Wide[4] = {};
    EXPECT_EQ(std::mbstowcs(Wide, "ç", 4), 1u);
    EXPECT_EQ(Wide[0], L'ç');
    std::string OtherThread;
    // The thread runs while the scope is still active, which shows that the override does not leak
    // into other threads. Joining first makes the result ready to read.
    std::thread([&OtherThread] { OtherThread = Formatted(1.5); }).join();
    EXPECT_EQ(OtherThread, "1,50");
    {
      const TCNumericLocaleScope Nested;
      EXPECT_EQ(Formatted(2.5), "2.50");
    }
    // Ending the nested scope must bring back the outer scope's format, not the process's comma.
    EXPECT_EQ(Formatted(2.5), "2.50");
  }
  EXPECT_EQ(Formatted(1.5), "1,50");
}

TEST(SysUtilsTest, NumberTextIgnoresTheOperatorsLocale) {
  OperatorsLocale Locale;
  ASSERT_TRUE(Locale.Installed()) << "pt_BR.UTF-8 is not installed (scripts/install-deps)";
  double Value = 0;
  EXPECT_TRUE(TextToDouble("99999999.99", Value));
  EXPECT_EQ(Value, 99999999.99);
  EXPECT_FALSE(TextToDouble("99999999,99", Value));
  EXPECT_EQ(LongDoubleToText(-12345678.91L, 10), "-12345678.91");
}

}  // namespace
}  // namespace tmx
