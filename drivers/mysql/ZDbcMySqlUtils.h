// Routines every layer of the MySQL driver shares: client errors as
// exceptions (or silent aborts), the client's field descriptors and SHOW
// COLUMNS type texts mapped onto TZSQLType, column descriptions, parameter
// literals of the text protocol, version numbers and BIT byte order.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <memory>

#include "drivers/mysql/ZPlainMySqlDriver.h"
#include "platform/classes/Exception.h"
#include "src/dbc/ZDbcResultSetMetadata.h"

namespace tmx {

class IZMySQLConnection;

// The geometry type names of the server.
inline constexpr const char16_t* GeoTypes[] = {u"point",        u"linestring",        u"polygon",
                                               u"geometry",     u"multipoint",        u"multilinestring",
                                               u"multipolygon", u"geometrycollection"};

// The client's character-set number of binary strings.
inline constexpr unsigned MySQLBinaryCharsetNr = 63;

// A MySQL error raised while the thread is in silent mode: unlogged.
class EZMySQLSilentException : public EAbort {
 public:
  explicit EZMySQLSilentException(std::string Message) : EAbort(std::move(Message)) {}
  const char* ClassName() const noexcept override { return "EZMySQLSilentException"; }
};

// The rows the last UPDATE on Handle found, of which Changed were changed:
// MariaDB counts only the rows changed, and reports the rows its WHERE
// matched ("Rows matched: 1  Changed: 0  Warnings: 0", in its messages'
// language). Changed itself after any other statement.
int RowsFoundByUpdate(IZMySQLPlainDriver* PlainDriver, MYSQL* Handle, int Changed);

// Silent mode of the calling thread (nesting counter).
void EnterSilentMySQLError();
void LeaveSilentMySQLError();

// Raises when the connection handle carries an error; returns otherwise.
void CheckMySQLError(IZMySQLPlainDriver* PlainDriver, MYSQL* Handle, TZLoggingCategory LogCategory,
                     const RawByteString& LogMessage, PZConSettings ConSettings);
// The same for an error taken from the client earlier (Code 0: none).
void CheckMySQLError(unsigned Code, const char* ErrorText, TZLoggingCategory LogCategory,
                     const RawByteString& LogMessage, PZConSettings ConSettings);
// The same for a prepared-statement handle. With ErrorIsIgnored given, an
// error whose code is IgnoreErrorCode sets it to true and returns.
void CheckMySQLPrepStmtError(IZMySQLPlainDriver* PlainDriver, MYSQL_STMT* Handle,
                             TZLoggingCategory LogCategory, const RawByteString& LogMessage,
                             PZConSettings ConSettings, bool* ErrorIsIgnored = nullptr,
                             unsigned IgnoreErrorCode = 0);

// The SQL type of a field descriptor.
TZSQLType ConvertMySQLHandleToSQLType(const MYSQL_FIELD& Field, TZControlsCodePage CtrlsCPType,
                                      bool MySQL_FieldType_Bit_1_IsBoolean);
// The integer type that holds every value of an exact number of Digits
// digits (signed or not), or stBigDecimal when none does.
TZSQLType MySQLIntegerTypeForDigits(int Digits, bool Signed);
// The type of a decimal column with fractional digits: a big decimal when a
// double cannot hold its digits.
TZSQLType MySQLFractionTypeForDigits(int Digits);
// A new column description of a field descriptor (nullptr for none).
std::unique_ptr<TZColumnInfo> GetMySQLColumnInfoFromFieldHandle(const MYSQL_FIELD* Field,
                                                                PZConSettings ConSettings,
                                                                bool MySQL_FieldType_Bit_1_IsBoolean);
// Parses one SHOW COLUMNS type text ("int(10) unsigned").
void ConvertMySQLColumnInfoFromString(UnicodeString& TypeName, PZConSettings ConSettings,
                                      UnicodeString& TypeInfo, TZSQLType& FieldType, int& ColumnSize,
                                      int& Scale, bool MySQL_FieldType_Bit_1_IsBoolean);
// The SQL literal that replaces one "?" of an emulated prepared statement.
RawByteString MySQLPrepareAnsiSQLParam(IZMySQLConnection* Connection, TZVariant& Value,
                                       const UnicodeString& DefaultValue,
                                       IZClientVariantManager* ClientVarManager, TZSQLType InParamType,
                                       bool UseDefaults, PZConSettings ConSettings);
// Byte offsets of the members of the client's field record (-1: no such
// member), taken from the loaded library's own header.
struct TMYSQL_FIELDOFFSETS {
  int name, name_length, org_table, org_table_length, org_name, org_name_length, db, db_length, charsetnr,
      _type, flags, length, decimals;
};
// Byte offsets of the client's bind record's members and its size; a
// buffer_type offset of 0 with size 0 means the client has no prepared
// statements (before 4.1.1).
struct TMYSQL_BINDOFFSETS {
  unsigned buffer_type, buffer_length, is_unsigned, buffer, length, is_null;
  std::uint16_t size;
};
// The field layout for a client version: the header's (every client this
// header describes has it); below 4.1 the records of this platform are not
// known, and the answer has only the members every version had.
const TMYSQL_FIELDOFFSETS& GetFieldOffsets(unsigned long ClientVersion);
TMYSQL_BINDOFFSETS GetBindOffsets(bool IsMariaDBDriver, unsigned long ClientVersion);

// The buffer size of one value of a client field type.
unsigned long getMySQLFieldSize(enum_field_types FieldType, unsigned long FieldSize);

// Client numbering (major*10000+minor*100+patch) and the library's encoding.
void DecodeMySQLVersioning(unsigned long MySQLVersion, int& MajorVersion, int& MinorVersion, int& SubVersion);
int ConvertMySQLVersionToSQLVersion(unsigned long MySQLVersion);

// BIT values arrive most significant byte first.
// MariaDB's zero date ("0000-00-00", "0000-00-00 00:00:00") is a value, not
// NULL (the server's "d IS NULL" is false for it), that no date-time holds:
// its read raises EZValueNotHeld naming it, keeping its place below every
// date (the server orders it so) for the sort, the filter and Locate.
bool IsMySQLZeroDateText(const char* P, std::size_t Len);
// The place the zero date keeps: the day before 0001-01-01, the first day a
// date-time holds.
inline constexpr double MySQLZeroDateKeptDays = -693594;
[[noreturn]] void RaiseMySQLZeroDate(int ColumnIndex);
// A date with a zero year, month or day but not all three ("2024-01-00",
// "2024-00-00 10:00:00", "0000-00-00 10:00:00"), which MariaDB keeps under
// its default sql_mode: no date-time holds it and it is no NULL, so its read
// raises EZValueNotHeld with the server's text of it (a row holding it is
// found by its primary key, or not written back).
bool IsMySQLPartialZeroDateText(const char* P, std::size_t Len);
[[noreturn]] void RaiseMySQLPartialZeroDate(int ColumnIndex, const char* P, std::size_t Len);
// Raises for the zero date and for a partial zero date; returns for any
// other text.
void CheckMySQLDateTextHeld(const char* P, std::size_t Len, int ColumnIndex);

std::uint16_t ReverseWordBytes(const void* Src);
std::uint32_t ReverseLongWordBytes(const void* Src, unsigned Len);
std::uint64_t ReverseQuadWordBytes(const void* Src, unsigned Len);

}  // namespace tmx
