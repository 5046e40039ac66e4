// The records the SQL Anywhere embedded-SQL client library shares with its
// callers: the communication area (one per connection, written by the
// library on every call), the descriptor area with its variables, the value
// buffers of long, short and date-time values, and the type codes. Declared
// once here for the driver and the test client library; the layouts are
// those of a 64-bit build (pointers of 8 bytes, natural alignment).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct TZASASQLWARN {
  char sqlWarn0, sqlWarn1, sqlWarn2, sqlWarn3, sqlWarn4, sqlWarn5, sqlWarn6, sqlWarn7, sqlWarn8, sqlWarn9;
};

// The communication area: sqlCode is the result of the last call (negative:
// error, 0: success, 100: no row, 105: no further result set); sqlErrd[2]
// is the count the calls report (rows affected, rows past the end, result
// shape after a prepare).
struct TZASASQLCA {
  char sqlcaID[8];
  std::int32_t sqlcAbc;
  std::int32_t sqlCode;
  std::int16_t sqlErrml;
  char sqlErrmc[70];
  char sqlErrp[8];
  std::int32_t sqlErrd[6];
  TZASASQLWARN sqlWarn;
  char sqlState[6];
};

struct TZASASQLNAME {
  std::int16_t length;  // counts a terminating zero
  char data[30];
};

struct TZASASQLVAR {
  std::int16_t sqlType;  // bit 0: nullable, with an indicator
  std::int16_t sqlLen;   // DT_DECIMAL: precision in the low byte, scale in the high byte
  void* sqlData;         // the value buffer, owned by the driver
  std::int16_t* sqlInd;  // negative: NULL; 0: complete; positive: truncated
  TZASASQLNAME sqlName;
};

struct TASASQLDA {
  char sqldaid[8];
  std::int32_t sqldabc;
  std::int16_t sqln;  // variables allocated
  std::int16_t sqld;  // variables in use
  TZASASQLVAR sqlVar[1];
};
using PASASQLDA = TASASQLDA*;

// DT_VARCHAR and DT_BINARY values.
struct TZASASQLSTRING {
  std::int16_t length;
  char data[1];
};

// DT_LONGVARCHAR, DT_LONGNVARCHAR and DT_LONGBINARY values.
struct TZASABlobStruct {
  std::uint32_t array_len;    // room for data
  std::uint32_t stored_len;   // bytes present
  std::uint32_t untrunc_len;  // the value's full length
  char arr[1];
};

// DT_TIMESTAMP_STRUCT values; Month counts from 0.
#pragma pack(push, 2)
struct TZASASQLDateTime {
  std::uint16_t Year;
  std::uint8_t Month;
  std::uint8_t Day_of_Week;
  std::uint16_t Day_of_Year;
  std::uint8_t Day;
  std::uint8_t Hour;
  std::uint8_t Minute;
  std::uint8_t Second;
  std::uint32_t MicroSecond;
};
#pragma pack(pop)

}  // extern "C"

static_assert(sizeof(TZASASQLCA) == 136, "communication area layout");
static_assert(offsetof(TZASASQLCA, sqlCode) == 12 && offsetof(TZASASQLCA, sqlErrd) == 96 &&
                  offsetof(TZASASQLCA, sqlWarn) == 120 && offsetof(TZASASQLCA, sqlState) == 130,
              "communication area offsets");
static_assert(sizeof(void*) == 8, "the records are laid out for 64-bit pointers");
static_assert(offsetof(TZASASQLVAR, sqlData) == 8 && offsetof(TZASASQLVAR, sqlInd) == 16 &&
                  offsetof(TZASASQLVAR, sqlName) == 24 && sizeof(TZASASQLVAR) == 56,
              "descriptor variable layout");
static_assert(offsetof(TASASQLDA, sqln) == 12 && offsetof(TASASQLDA, sqld) == 14 &&
                  offsetof(TASASQLDA, sqlVar) == 16,
              "descriptor area layout");
static_assert(offsetof(TZASABlobStruct, arr) == 12, "long value header");
static_assert(sizeof(TZASASQLDateTime) == 14, "date-time value");

namespace tmx {

// The size of a descriptor area of n variables.
constexpr std::size_t ASASQLDASize(std::size_t n) {
  return offsetof(TASASQLDA, sqlVar) + n * sizeof(TZASASQLVAR);
}

// Type codes; code + 1 is the nullable form.
constexpr std::int16_t DT_NOTYPE = 0;
constexpr std::int16_t DT_DATE = 384;
constexpr std::int16_t DT_TIME = 388;
constexpr std::int16_t DT_TIMESTAMP_STRUCT = 390;
constexpr std::int16_t DT_TIMESTAMP = 392;
constexpr std::int16_t DT_VARCHAR = 448;
constexpr std::int16_t DT_FIXCHAR = 452;
constexpr std::int16_t DT_LONGVARCHAR = 456;
constexpr std::int16_t DT_STRING = 460;
constexpr std::int16_t DT_DOUBLE = 480;
constexpr std::int16_t DT_FLOAT = 482;
constexpr std::int16_t DT_DECIMAL = 484;
constexpr std::int16_t DT_INT = 496;
constexpr std::int16_t DT_SMALLINT = 500;
constexpr std::int16_t DT_BINARY = 524;
constexpr std::int16_t DT_LONGBINARY = 528;
constexpr std::int16_t DT_VARIABLE = 600;
constexpr std::int16_t DT_TINYINT = 604;
constexpr std::int16_t DT_BIGINT = 608;
constexpr std::int16_t DT_UNSINT = 612;
constexpr std::int16_t DT_UNSSMALLINT = 616;
constexpr std::int16_t DT_UNSBIGINT = 620;
constexpr std::int16_t DT_BIT = 624;
constexpr std::int16_t DT_NSTRING = 628;
constexpr std::int16_t DT_NFIXCHAR = 632;
constexpr std::int16_t DT_NVARCHAR = 636;
constexpr std::int16_t DT_LONGNVARCHAR = 640;
constexpr std::int16_t DT_TYPES = ~1;  // masks the nullable bit
constexpr std::int16_t DT_NULLS_ALLOWED = 1;

// What a describe describes, cursor options and fetch positioning.
constexpr std::uint32_t SQLDA_DESCRIBE_OUTPUT = 1;
constexpr std::uint32_t SQLDA_DESCRIBE_INPUT = 2;
constexpr std::uint32_t SQLDA_DESCRIBE_PREPARE = 2563;  // prepare, input described, long names
constexpr std::uint16_t CUR_READONLY = 0x22;
constexpr std::uint16_t CUR_UPDATE = 0x1020;
constexpr std::uint16_t CUR_INSENSITIVE = 0x400;
constexpr std::uint16_t CUR_ABSOLUTE = 1;
constexpr std::uint16_t CUR_RELATIVE = 2;

// Result codes the driver acts on.
constexpr std::int32_t SQLE_NOTFOUND = 100;
constexpr std::int32_t SQLE_PROCEDURE_COMPLETE = 105;
constexpr std::int32_t SQLE_OPEN_CURSOR_ERROR = -171;
constexpr std::int32_t SQLE_CURSOR_NOT_OPEN = -180;
constexpr std::int32_t SQLE_TOO_MANY_RECORDS = -185;

}  // namespace tmx
