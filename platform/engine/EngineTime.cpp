// Engine time values: cef_time_t is a UTC calendar time; cef_basetime_t counts microseconds since
// 1601-01-01 00:00 UTC.
#include <sys/time.h>

#include <chrono>
#include <cmath>

#include "platform/engine/EngineObject.h"

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDeltaSeconds = 11644473600LL;
constexpr int64_t kMicrosPerSecond = 1000000;

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` must be 1 to 12, since it indexes the table. Valid meets this by testing the month before
// the day, and && stops at the first failure.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Second 60 passes, so a leap second is accepted; UnixMicros then carries 23:59:60 into 00:00:00
// of the next day. day_of_week is not looked at, so callers may leave it unset.
bool Valid(const cef_time_t& t) {
  return t.year >= 1601 && t.year <= 30827 && t.month >= 1 && t.month <= 12 && t.day_of_month >= 1 &&
         t.day_of_month <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
         t.minute <= 59 && t.second >= 0 && t.second <= 60 && t.millisecond >= 0 && t.millisecond <= 999;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March here, which puts the leap day last. January and February belong
  // to the year before: 1970-01-01 becomes year 1969, era 4, year of era 369, day of year 306, and
  // 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and 400-year eras of 146097 days.
// Day 0 gives era 4, year of era 369, day of year 306 and month index 10, which is 1 January, so
// the year goes up by one to 1970.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// Microseconds since 1970 of a valid calendar time.
int64_t UnixMicros(const cef_time_t& t) {
  int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day_of_month));
  int64_t seconds = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  return seconds * kMicrosPerSecond + static_cast<int64_t>(t.millisecond) * 1000;
}

// Division truncates toward zero, so times before 1970 need both corrections below to keep the
// parts non-negative. For -1 microsecond, rest becomes 999999 and seconds -1, then secs 86399 and
// days -1: 1969-12-31 23:59:59.999. What is finer than a millisecond is dropped, and the resulting
// year is not held to the range Valid accepts.
void FromUnixMicros(int64_t micros, cef_time_t* out) {
  int64_t seconds = micros / kMicrosPerSecond;
  int64_t rest = micros % kMicrosPerSecond;
  if (rest < 0) {
    rest += kMicrosPerSecond;
    --seconds;
  }
  int64_t days = seconds / 86400;
  int64_t secs = seconds % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  int y, m, d;
  CivilFromDays(days, y, m, d);
  out->year = y;
  out->month = m;
  out->day_of_month = d;
  // days % 7 lies between -6 and 6, so adding 11 (4 + 7) keeps the sum positive. Day -1 gives 10 %
  // 7 = 3, a Wednesday.
  out->day_of_week = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
  out->hour = static_cast<int>(secs / 3600);
  out->minute = static_cast<int>(secs % 3600 / 60);
  out->second = static_cast<int>(secs % 60);
  out->millisecond = static_cast<int>(rest / 1000);
}

int64_t NowUnixMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

extern "C" {

// Like the other conversions here, returns 1 on success, and 0 with the output untouched when a
// pointer is null or the input can't be converted.
CEF_EXPORT int cef_time_to_timet(const cef_time_t* cef_time, time_t* time) {
  if (!cef_time || !time || !Valid(*cef_time)) return 0;
  *time = static_cast<time_t>(UnixMicros(*cef_time) / kMicrosPerSecond);
  return 1;
}

CEF_EXPORT int cef_time_from_timet(time_t time, cef_time_t* cef_time) {
  int64_t micros = 0;
  if (!cef_time || __builtin_mul_overflow(static_cast<int64_t>(time), kMicrosPerSecond, &micros)) return 0;
  FromUnixMicros(micros, cef_time);
  return 1;
}

CEF_EXPORT int cef_time_to_doublet(const cef_time_t* cef_time, double* time) {
  if (!cef_time || !time || !Valid(*cef_time)) return 0;
  *time = static_cast<double>(UnixMicros(*cef_time)) / kMicrosPerSecond;
  return 1;
}

CEF_EXPORT int cef_time_from_doublet(double time, cef_time_t* cef_time) {
  // Beyond about 292,000 years the microseconds no longer fit the engine's 64-bit count.
  const double micros = time * kMicrosPerSecond;
  // NaN and infinity fail isfinite, and the bound sits just below the int64_t limit, so llround
  // gets a value it can represent.
  if (!cef_time || !std::isfinite(micros) || std::fabs(micros) >= 9.2e18) return 0;
  FromUnixMicros(static_cast<int64_t>(std::llround(micros)), cef_time);
  return 1;
}

CEF_EXPORT int cef_time_now(cef_time_t* cef_time) {
  if (!cef_time) return 0;
  FromUnixMicros(NowUnixMicros(), cef_time);
  return 1;
}

// Milliseconds from the first time to the second.
CEF_EXPORT int cef_time_delta(const cef_time_t* cef_time1, const cef_time_t* cef_time2, long long* delta) {
  // Both times are whole milliseconds, so the division by 1000 is exact. The result is negative
  // when the second time is the earlier one.
  if (!cef_time1 || !cef_time2 || !delta || !Valid(*cef_time1) || !Valid(*cef_time2)) return 0;
  *delta = (UnixMicros(*cef_time2) - UnixMicros(*cef_time1)) / 1000;
  return 1;
}

CEF_EXPORT cef_basetime_t cef_basetime_now(void) {
  return cef_basetime_t{NowUnixMicros() + kEpochDeltaSeconds * kMicrosPerSecond};
}

CEF_EXPORT int cef_time_to_basetime(const cef_time_t* from, cef_basetime_t* to) {
  if (!from || !to || !Valid(*from)) return 0;
  // 1601-01-01 00:00 gives 0, and Valid refuses earlier years, so the count is never negative.
  to->val = UnixMicros(*from) + kEpochDeltaSeconds * kMicrosPerSecond;
  return 1;
}

CEF_EXPORT int cef_time_from_basetime(const cef_basetime_t from, cef_time_t* to) {
  int64_t micros = 0;
  // Only values close to the lowest int64_t overflow here. Other negative counts pass and give
  // years before 1601, which cef_time_to_basetime would refuse.
  if (!to || __builtin_sub_overflow(from.val, kEpochDeltaSeconds * kMicrosPerSecond, &micros)) return 0;
  FromUnixMicros(micros, to);
  return 1;
}

// A monotonic clock in microseconds.
CEF_EXPORT int64 cef_now_from_system_trace_time(void) {
  // The starting point of steady_clock is unspecified, so only the difference between two readings
  // has a meaning; it can't be mixed with cef_basetime_now.
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // extern "C"
