// What the PostgreSQL connection, statements, result sets and catalog share:
// type mapping, the multibyte scanner, the fallback escapers and their
// decoder, the one error check and version parsing.
#pragma once

#include <libpq-fe.h>

#include <cstdint>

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

// The fraction digits of the session's money format, read from the text of
// the money value 1 ("$1.00" 2, "1,000 BD" 3, "¥1" 0): its digits but the
// first (1 has no thousands group).
int MoneyFractionDigitsOf(const char* OneAsMoney);
// A money text as the server formats it under the session's monetary locale
// ("-$1,234.56", "R$ 1.234,56", "(1.234 BD)", "¥1,234") as plain decimal
// text: "-" when negative (a minus sign or parentheses around the number),
// its digits, and the point before the last FractionDigits of them;
// separators and the currency symbol, whatever their characters, go. False
// when the text is not money written in that format: no digit, not
// FractionDigits digits after a separator, a sign, letter or exponent among
// the digits ("1-2", "1e5"), signs outside the number other than one minus
// or plus or a pair of parentheses around it ("--1", "-1-", "((1", "1)"),
// thousands groups that are not groups of three under one separator after
// a first group of one to three digits ("$1,234.56" and "1234.567" under
// zero fraction digits).
bool PlainMoneyText(const char* P, std::size_t Len, int FractionDigits, RawByteString& Plain);

// The run of digits at the start of Value (0 when none): "4beta2" gives 4.
std::uint16_t GetMinorVersion(const UnicodeString& Value);

}  // namespace tmx
