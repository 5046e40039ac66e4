// The DB-Library driver's type maps (library type codes and ODBC catalog
// codes to the library's SQL types and back), the SQL literals of emulated
// parameters, and the libraries' 8-byte date-time layout.
#pragma once

#include <cstdint>

#include "src/core/ZClientVariantManager.h"
#include "src/core/ZVariant.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

// Type codes of the client libraries.
enum TTDSType : std::int16_t {
  tdsVoid = 31,
  tdsImage = 34,
  tdsText = 35,
  tdsUnique = 36,
  tdsVarBinary = 37,
  tdsIntN = 38,
  tdsVarchar = 39,
  tdsBinary = 45,
  tdsChar = 47,
  tdsInt1 = 48,
  tdsBit = 50,
  tdsInt2 = 52,
  tdsInt4 = 56,
  tdsDateTime4 = 58,
  tdsFlt4 = 59,
  tdsMoney = 60,
  tdsDateTime = 61,
  tdsFlt8 = 62,
  tdsVariant = 98,
  tdsNText = 99,
  tdsNVarChar = 103,
  tdsBitN = 104,
  tdsDecimal = 106,
  tdsNumeric = 108,
  tdsFltN = 109,
  tdsMoneyN = 110,
  tdsDateTimeN = 111,
  tdsMoney4 = 122,
  tdsInt8 = 127,
  tdsBigVarBinary = 165,
  tdsBigVarChar = 167,
  tdsBigBinary = 173,
  tdsBigChar = 175,
  tdsSybaseLongBinary = 225,
  tdsBigNVarChar = 231,
  tdsBigNChar = 239,
  tdsUDT = 240,
  tdsMSXML = 241
};

// Where two types apply, the UTF-16 one serves controls of code page cCP_UTF16.
TZSQLType ConvertTDSTypeToSqlType(int FieldType, TZControlsCodePage CtrlsCPType);
TZSQLType ConvertODBCToSqlType(std::int16_t FieldType, TZControlsCodePage CtrlsCPType);
int ConvertSqlTypeToTDSType(TZSQLType FieldType);

// The SQL literal of one parameter, text in the connection's client code
// page. NULL for null values; numbers as the shortest text that reads back
// (NaN and infinities refused); strings in single quotes with inner quotes doubled; bytes as 0x...
RawByteString PrepareSQLParameter(TZVariant& Value, TZSQLType ParamType, IZClientVariantManager& ClientVarManager,
                                  PZConSettings ConSettings);

// The libraries' date-time (days since 1900-01-01, then 1/300 seconds since
// midnight) as a TDateTime.
TDateTime DBLibDateTimeToDateTime(const std::uint8_t* Data, bool SignedTicks);

}  // namespace tmx
