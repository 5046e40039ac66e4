// The native date-time buffers: milliseconds rounded half away from zero,
// exactly as the C library's llround rounds them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/dataset/NativeValues.h"

namespace tmx {
namespace {

// The time stamp as the library's rounding makes it.
TTimeStamp LibraryMSecsToTimeStamp(double MSecs) {
  const long long Ms = std::llround(MSecs);
  return {static_cast<std::int32_t>(Ms % MSecsPerDay), static_cast<std::int32_t>(Ms / MSecsPerDay)};
}

TEST(NativeValuesTest, MillisecondsRoundAsTheLibraryRoundsThem) {
  const double Cases[] = {0.0,
                          -0.0,
                          0.5,
                          -0.5,
                          1.5,
                          2.5,
                          -2.5,
                          std::nextafter(0.5, 0.0),
                          std::nextafter(-0.5, 0.0),
                          std::nextafter(1.5, 2.0),
                          0.49999999999999994,
                          86399999.5,
                          86400000.4999,
                          1.23456789e11 + 0.5,
                          -1.23456789e11 - 0.5,
                          4503599627370495.5,  // the last doubles with a half
                          -4503599627370495.5,
                          9007199254740993.0,  // beyond them every double is whole
                          0x1p62 - 1024,
                          -0x1p62 + 1024};
  for (const double MSecs : Cases) {
    SCOPED_TRACE(MSecs);
    const TTimeStamp Expected = LibraryMSecsToTimeStamp(MSecs);
    const TTimeStamp Got = MSecsToTimeStamp(MSecs);
    EXPECT_EQ(Got.Date, Expected.Date);
    EXPECT_EQ(Got.Time, Expected.Time);
  }
}

TEST(NativeValuesTest, DateTimesSplitIntoDaysAndRoundedMilliseconds) {
  // 2^-11 of a day is 42187.5 ms exactly.
  struct {
    TDateTime Value;
    std::int32_t Date, Time;
  } const Cases[] = {
      {0.0, DateDelta, 0},
      {45292.5, DateDelta + 45292, 43200000},
      {1.0 + 0x1p-11, DateDelta + 1, 42188},
      {-1.0 - 0x1p-11, DateDelta - 1, 42188},
      {-1.25, DateDelta - 1, 21600000},
      // The last millisecond of a day rounded up reaches the next day, on
      // either side of 1899-12-30: -2 + 2^-30 is 1899-12-29 23:59:59.9999,
      // so 1899-12-30 00:00.
      {2.0 - 0x1p-30, DateDelta + 2, 0},
      {-2.0 + 0x1p-30, DateDelta, 0},
      {-1.0 + 0x1p-30, DateDelta + 1, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Value);
    const TTimeStamp Got = DateTimeToTimeStamp(C.Value);
    EXPECT_EQ(Got.Date, C.Date);
    EXPECT_EQ(Got.Time, C.Time);
  }
}

}  // namespace
}  // namespace tmx
