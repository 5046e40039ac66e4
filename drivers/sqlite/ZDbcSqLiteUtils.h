// What the SQLite connection, statements, result sets and metadata share:
// the result-code check that raises every library error, the mapping of
// free-form declared column types, and the library version as a number.
#pragma once

#include <sqlite3.h>

#include <cstdint>

#include "drivers/sqlite/ZPlainSqLiteDriver.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

// The offset of the date value 0 (1899-12-30) on the Julian day scale.
inline constexpr double JulianDayOfDateZero = 2415018.5;

// A moment read from a Julian day number: its day (days since 1899-12-30,
// below zero before it) and its time of day in milliseconds.
struct TZJulianMoment {
  std::int64_t Day;
  std::int64_t TimeMs;
  // The date-time value (a day before 1899-12-30 subtracts its time).
  TDateTime DateTime() const;
  TDateTime Time() const;
  // Days and their fraction in one count (its place among other moments).
  double Days() const;
};

// A number as SQLite reads it as a moment: a Julian day number from 0 up to
// the end of the year 9999, to the nearest millisecond. False for any other
// number (SQLite's date functions give NULL for it). The day starts at
// midnight, so the scale is not a plain offset of the date-time value, whose
// time counts backwards before 1899-12-30.
bool JulianDayToMoment(double JulianDay, TZJulianMoment& Moment);

// The Julian day number SQLite reads back as the date-time value, to the
// millisecond.
double DateTimeToJulianDay(TDateTime Value);

// Returns for SQLITE_OK, SQLITE_ROW and SQLITE_DONE; otherwise logs the error
// and raises EZSQLException with the code and "SQL Error: " + the text (with
// ExtendedMessage, the library's message for the handle as well).
void CheckSQLiteError(IZSQLitePlainDriver* PlainDriver, sqlite3* Handle, int ErrorCode,
                      TZLoggingCategory LogCategory, const RawByteString& LogMessage,
                      PZConSettings ConSettings, bool ExtendedMessage);

// The column type of a declared type name. TypeName is upper-cased and cut
// before a well-formed "(precision[,scale])"; Precision and Decimals are set.
TZSQLType ConvertSQLiteTypeToSQLType(RawByteString& TypeName, int UndefinedVarcharAsStringLength,
                                     int& Precision, int& Decimals, TZControlsCodePage CtrlsCPType);

// "3.39.4" as EncodeSQLVersioning(3, 39, 4).
int ConvertSQLiteVersionToSQLVersion(const char* Version);

}  // namespace tmx
