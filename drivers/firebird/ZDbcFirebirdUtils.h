// Shared helpers of the Firebird driver: the status-vector check, the
// library's information items, version texts, connect strings and the
// mapping of the library's type codes.
#pragma once

#include <ibase.h>

#include <string>

#include "drivers/firebird/ZPlainFirebirdDriver.h"
#include "src/dbc/ZDbcIntfs.h"
#include "src/dbc/ZDbcLogging.h"

namespace tmx {

class TZInterbase6XSQLDAResultSet;

// The statement kinds the server reports (the library's codes); scoped, as
// their names meet those of TZSQLType.
enum class TZIbSqlStatementType {
  stUnknown = 0,
  stSelect,
  stInsert,
  stUpdate,
  stDelete,
  stDDL,
  stGetSegment,
  stPutSegment,
  stExecProc,
  stStartTrans,
  stCommit,
  stRollback,
  stSelectForUpdate,
  stSetGenerator,
  stDisconnect
};

// False exactly when the vector reports an error (1 followed by a code).
bool StatusSucceeded(const ISC_STATUS* StatusVector);

// A failed status vector in words: the library's messages, its SQL code and
// that code's message. Taken where the failure happened (the vector's texts
// may live only as long as the calling thread's next call), raised later.
struct TZIBError {
  RawByteString Messages;
  int ErrorCode = 0;
  RawByteString SqlMessage;
};
TZIBError DescribeInterbase6Error(IZInterbasePlainDriver* PlainDriver, const ISC_STATUS* StatusVector);
// Raises EZSQLException for Error, logged first, with the SQL text if given.
[[noreturn]] void RaiseInterbase6Error(const TZIBError& Error, PZConSettings ConSettings,
                                       TZLoggingCategory LogCategory = lcOther,
                                       const RawByteString& SQL = RawByteString());

// Raises EZSQLException (logged first) for a failed status vector: the
// library's messages, its SQL code and message, and the SQL text when given.
// A failure whose messages are all empty still raises, with a generic text.
int CheckInterbase6Error(IZInterbasePlainDriver* PlainDriver, const ISC_STATUS* StatusVector,
                         PZConSettings ConSettings, TZLoggingCategory LogCategory = lcOther,
                         const RawByteString& SQL = RawByteString());

// An information item's value: a 2-byte length, then that many bytes, both
// in the library's portable byte order. The first form moves Position past.
int ReadInterbase6NumberWithInc(IZInterbasePlainDriver* PlainDriver, const char*& Position);
int ReadInterbase6Number(IZInterbasePlainDriver* PlainDriver, const char* Position);

// The database's SQL dialect; 1 when the server does not tell.
int GetDBSQLDialect(IZInterbasePlainDriver* PlainDriver, isc_db_handle* Handle, PZConSettings ConSettings);

// A text item of the database information (isc_info_version and the like):
// its first text, decoded with the client code page; empty when the reply
// does not carry the item.
UnicodeString GetISC_StringInfo(IZInterbasePlainDriver* PlainDriver, isc_db_handle* Handle, int InfoItem,
                                PZConSettings ConSettings);

// What a blob reports of itself.
struct TIbBlobInfo {
  std::uint16_t NumSegments = 0;
  std::uint16_t MaxSegmentSize = 0;
  std::uint16_t BlobType = 0;  // 0 segmented, 1 stream
  std::uint32_t TotalSize = 0;
};

// Fills Info from the open blob's information; a refused request raises.
void GetBlobInfo(IZInterbasePlainDriver* PlainDriver, isc_blob_handle* Blob, TIbBlobInfo& Info,
                 PZConSettings ConSettings);

// The whole content of a blob, read in the given transaction. A failure of
// the server raises (the blob is closed first); a blob that ends before the
// length it reported raises too.
RawByteString ReadBlobBufer(IZInterbasePlainDriver* PlainDriver, isc_db_handle* Handle,
                            isc_tr_handle* TransactionHandle, const ISC_QUAD& BlobId,
                            PZConSettings ConSettings);

// A version text of the library or the server ("LI-V3.0.11.33637 Firebird
// 3.0") as major * 1000000 + minor * 1000 + release; -1 when the text does
// not name Firebird.
int ParseFirebirdVersionText(const std::string& Text);

// The database name the client library attaches to, from the URL's host,
// port and database and the "fb_protocol" property.
std::string ConstructConnectionString(const std::string& Host, int Port, const std::string& Database,
                                      const std::string& FbProtocol, bool IsFirebirdLib, int ClientVersion);

// The server's dates count days from 1858-11-17 and its times ten-thousandths
// of a second from midnight. These give the TDateTime parts of them as
// EncodeDate and EncodeTime give them from the decoded fields (the time to the
// whole millisecond), without a call into the client library; false for a
// date outside 0001-01-01 to 9999-12-31 or a time past the day's end, which
// EncodeDate and EncodeTime refuse.
bool TryIscDateToDateTime(ISC_DATE Date, TDateTime& Result);
bool TryIscTimeToDateTime(ISC_TIME Time, TDateTime& Result);

// True for the catalogue's character type codes (CHAR, VARCHAR, CSTRING and
// their variants), whose subtype field holds no character set.
bool IsCharacterFieldType(int FieldType);

// "SQL_VARYING" and the like; "Unknown" for other codes.
const char* GetNameSqlType(int SqlType);

// The column type of a described entry (type code with or without the NULL
// bit) and of a catalogue type code (RDB$FIELD_TYPE).
TZSQLType ConvertSqlDaTypeToSqlType(int SqlType, int SubType, int Scale, TZControlsCodePage CtrlsCPType);
TZSQLType ConvertInterbase6ToSqlType(int FieldType, int SubType, int Scale, TZControlsCodePage CtrlsCPType);

// The result set a statement hands out over its native cursor: the cursor
// itself when the statement asks for read-only forward-only rows, otherwise
// a row cache over it with the Firebird resolver and the statement's
// concurrency. The cursor registers the returned set with its transaction.
Ref<IZResultSet> CreateIBResultSet(const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                   const Ref<TZInterbase6XSQLDAResultSet>& NativeResultSet);

}  // namespace tmx
