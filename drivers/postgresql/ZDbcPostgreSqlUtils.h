// What the PostgreSQL connection, statements, result sets and catalog share:
// type mapping, the multibyte scanner, the fallback escapers and their
// decoder, the one error check and version parsing.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "drivers/postgresql/ZPlainPostgreSqlDriver.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

class IZPostgreSQLConnection;

// The column type of a server type name (lower-cased first).
TZSQLType PostgreSQLToSQLType(PZConSettings ConSettings, bool OIDAsBlob, const UnicodeString& TypeName);
// The column type of a built-in type OID.
TZSQLType PostgreSQLToSQLType(PZConSettings ConSettings, bool OIDAsBlob, std::uint32_t TypeOid);

// The multibyte scanner: the state after byte C in character set Id.
int pg_CS_stat(int Stat, unsigned char C, int Id);

// The client-side string escape for libraries without one. With
// standard_conforming_strings on, a quoted result carries the E prefix so
// that the server reads its backslash escapes; unquoted, the result is the
// standard form (quotes doubled, backslashes as they are).
RawByteString PGEscapeString(const char* Source, std::size_t Length, PZConSettings ConSettings, bool Quoted,
                             bool StandardConformingStrings);
// The bytea escape form for libraries without an escaper, chosen the same way.
RawByteString EncodeBinaryString(const char* Source, std::size_t Length, bool Quoted,
                                 bool StandardConformingStrings);
// Decodes the bytea escape form: backslash-backslash, backslash-quote and
// backslash with three octal digits; any other backslash is taken literally.
RawByteString DecodeString(const RawByteString& Value);

// The one error check: returns the SQLSTATE (empty when the connection has
// no error) and raises EZSQLException "SQL Error: ..." except for 42P18 and
// for a lost connection while unpreparing. A given result is released.
RawByteString CheckPostgreSQLError(IZConnection* Connection, IZPostgreSQLPlainDriver* PlainDriver,
                                   PGconn* Handle, TZLoggingCategory LogCategory,
                                   const RawByteString& LogMessage, PGresult* ResultHandle);

// Logs Error (the server's or the client's message) and raises it as the
// check above does: for an error kept from an earlier call.
[[noreturn]] void RaisePostgreSQLError(IZConnection* Connection, TZLoggingCategory LogCategory,
                                       const RawByteString& LogMessage, const RawByteString& Error,
                                       const RawByteString& SQLState);

// Hands a server notice to the logging listeners.
void LogPostgreSQLNotice(const char* Message);

// Reads and drops every result still pending on the connection (the rest of
// a query sent asynchronously), so that it can run the next command.
void DrainPostgreSQLResults(IZPostgreSQLPlainDriver* PlainDriver, PGconn* Handle);

// How the server writes money under the session's monetary locale: the
// texts around a positive and a negative amount (the currency symbol and
// the sign: "$" and "-$", "R$ " and "-R$ ", "" and "-" after a symbol that
// follows), the decimal point and the fraction's digits, the thousands
// separator and the digits in a group.
struct TZMoneyFormat {
  std::string PositivePrefix = "$", PositiveSuffix, NegativePrefix = "-$", NegativeSuffix;
  char Point = '.';
  int FractionDigits = 2;
  std::string Separator = ",";
  std::size_t Group = 3;
  bool operator==(const TZMoneyFormat&) const = default;
};
// The SQL whose answer MoneyFormatOf reads: the server's own texts of 1, -1
// and 1000000 as money, one a line.
inline constexpr const char* kMoneyFormatSamplesSQL =
    "select concat_ws(chr(10), '1'::money, '-1'::money, '1000000'::money)";
// The format the samples show; false when they are no money text.
bool MoneyFormatOf(std::string_view Samples, TZMoneyFormat& Format);
// A money text as plain decimal text ("-1234.56"): true exactly when the
// server writes that text for some amount under Format (the sign and symbol
// where the format puts them, the whole part as "0" or without leading
// zeros in its groups, every fraction digit, no negative zero).
bool PlainMoneyText(const char* P, std::size_t Len, const TZMoneyFormat& Format, RawByteString& Plain);

// The run of digits at the start of Value (0 when none): "4beta2" gives 4.
std::uint16_t GetMinorVersion(const UnicodeString& Value);

}  // namespace tmx
