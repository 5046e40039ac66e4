// SQL date, time and timestamp text to TDateTime and back.
//
// Parsing follows the format of a connection's TZFormatSettings letter by
// letter (Y M D H N S Z, any other character skips one character of the
// value) and falls back to tolerant readers that find the number groups of
// the text, packed digit runs and plain day numbers. Formatting expands a
// format into a buffer or a new string, optionally quoted and followed by a
// suffix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/classes/Types.h"
#include "src/core/ZEncoding.h"

namespace tmx {

// Factors that turn a fraction of 1, 2 or 3 digits into milliseconds.
inline constexpr std::uint16_t MSecMulTable[4] = {0, 100, 10, 1};

// Each returns the value and sets Failed; nil or empty text gives 0, not
// failed.
TDateTime RawSQLDateToDateTime(const char* Value, std::size_t ValLen, const TZFormatSettings& ZFormatSettings,
                               bool& Failed);
TDateTime UnicodeSQLDateToDateTime(const char16_t* Value, std::size_t ValLen,
                                   const TZFormatSettings& ZFormatSettings, bool& Failed);
TDateTime RawSQLTimeToDateTime(const char* Value, std::size_t ValLen, const TZFormatSettings& ZFormatSettings,
                               bool& Failed);
TDateTime UnicodeSQLTimeToDateTime(const char16_t* Value, std::size_t ValLen,
                                   const TZFormatSettings& ZFormatSettings, bool& Failed);
TDateTime RawSQLTimeStampToDateTime(const char* Value, std::size_t ValLen,
                                    const TZFormatSettings& ZFormatSettings, bool& Failed);
TDateTime UnicodeSQLTimeStampToDateTime(const char16_t* Value, std::size_t ValLen,
                                        const TZFormatSettings& ZFormatSettings, bool& Failed);

// The short road for the usual "yyyy-mm-dd hh:nn:ss" stamp, for readers
// that decide once (per result set) what their format does with it. When
// ReadsPlainTimeStampAsIs(settings), RawSQLTimeStampToDateTime reads a plain
// stamp as TryReadPlainTimeStamp does: TryReadPlainTimeStamp answers such
// text naming a real day and time with that value (not failed); for any
// other text it returns false and the general reader decides.
bool ReadsPlainTimeStampAsIs(const TZFormatSettings& ZFormatSettings);
bool TryReadPlainTimeStamp(const char* Value, std::size_t ValLen, TDateTime& Result);

// Fixed "yyyy-mm-dd hh:nn:ss.zzz" text; no failure result.
TDateTime AnsiSQLDateToDateTime(const UnicodeString& Value);
TDateTime AnsiSQLDateToDateTime(const char16_t* Value, std::int32_t Len);

// Formatting cores: write into Buf, return the characters written.
std::uint8_t DateTimeToRawSQLDate(std::uint16_t Year, std::uint16_t Month, std::uint16_t Day, char* Buf,
                                  const UnicodeString& Format, bool Quoted, bool Negative);
std::uint8_t DateTimeToUnicodeSQLDate(std::uint16_t Year, std::uint16_t Month, std::uint16_t Day,
                                      char16_t* Buf, const UnicodeString& Format, bool Quoted, bool Negative);
std::uint8_t DateTimeToRawSQLTime(std::uint16_t Hour, std::uint16_t Minute, std::uint16_t Second,
                                  std::uint16_t MSec, char* Buf, const UnicodeString& Format, bool Quoted);
std::uint8_t DateTimeToUnicodeSQLTime(std::uint16_t Hour, std::uint16_t Minute, std::uint16_t Second,
                                      std::uint16_t MSec, char16_t* Buf, const UnicodeString& Format,
                                      bool Quoted);
std::uint8_t DateTimeToRawSQLTimeStamp(std::uint16_t Year, std::uint16_t Month, std::uint16_t Day,
                                       std::uint16_t Hour, std::uint16_t Minute, std::uint16_t Second,
                                       std::uint16_t MSec, char* Buf, const UnicodeString& Format,
                                       bool Quoted, bool Negative);
std::uint8_t DateTimeToUnicodeSQLTimeStamp(std::uint16_t Year, std::uint16_t Month, std::uint16_t Day,
                                           std::uint16_t Hour, std::uint16_t Minute, std::uint16_t Second,
                                           std::uint16_t MSec, char16_t* Buf, const UnicodeString& Format,
                                           bool Quoted, bool Negative);

// From a date-time value: new string (text followed by Suffix).
RawByteString DateTimeToRawSQLDate(TDateTime Value, const TZFormatSettings& ConFormatSettings, bool Quoted,
                                   const RawByteString& Suffix = {});
UnicodeString DateTimeToUnicodeSQLDate(TDateTime Value, const TZFormatSettings& ConFormatSettings,
                                       bool Quoted, const UnicodeString& Suffix = {});
RawByteString DateTimeToRawSQLTime(TDateTime Value, const TZFormatSettings& ConFormatSettings, bool Quoted,
                                   const RawByteString& Suffix = {});
UnicodeString DateTimeToUnicodeSQLTime(TDateTime Value, const TZFormatSettings& ConFormatSettings,
                                       bool Quoted, const UnicodeString& Suffix = {});
RawByteString DateTimeToRawSQLTimeStamp(TDateTime Value, const TZFormatSettings& ConFormatSettings,
                                        bool Quoted, const RawByteString& Suffix = {});
UnicodeString DateTimeToUnicodeSQLTimeStamp(TDateTime Value, const TZFormatSettings& ConFormatSettings,
                                            bool Quoted, const UnicodeString& Suffix = {});

// From a date-time value into the caller's buffer (large enough for the
// format, quotes and suffix; no terminator); returns the total length.
std::uint16_t DateTimeToRawSQLDate(TDateTime Value, char* Buf, const TZFormatSettings& ConFormatSettings,
                                   bool Quoted, const RawByteString& Suffix = {});
std::uint16_t DateTimeToUnicodeSQLDate(TDateTime Value, char16_t* Buf,
                                       const TZFormatSettings& ConFormatSettings, bool Quoted,
                                       const UnicodeString& Suffix = {});
std::uint16_t DateTimeToRawSQLTime(TDateTime Value, char* Buf, const TZFormatSettings& ConFormatSettings,
                                   bool Quoted, const RawByteString& Suffix = {});
std::uint16_t DateTimeToUnicodeSQLTime(TDateTime Value, char16_t* Buf,
                                       const TZFormatSettings& ConFormatSettings, bool Quoted,
                                       const UnicodeString& Suffix = {});
std::uint16_t DateTimeToRawSQLTimeStamp(TDateTime Value, char* Buf, const TZFormatSettings& ConFormatSettings,
                                        bool Quoted, const RawByteString& Suffix = {});
std::uint16_t DateTimeToUnicodeSQLTimeStamp(TDateTime Value, char16_t* Buf,
                                            const TZFormatSettings& ConFormatSettings, bool Quoted,
                                            const UnicodeString& Suffix = {});

// "yyyy-mm-dd hh:nn:ss", with ".zzz" when WithMMSec and the milliseconds are
// not 0.
UnicodeString DateTimeToAnsiSQLDate(TDateTime Value, bool WithMMSec = false);

}  // namespace tmx
