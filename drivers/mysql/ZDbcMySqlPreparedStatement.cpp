/*
 * Runs SQL through MySQL's binary prepared-statement calls. Prepare opens the statement handle and
 * has the server parse the text; PrepareInParameters then lays out one client bind record per
 * parameter. Before an execution BindInParameters converts the current values into those records,
 * binds them again where the client's copy went stale, and sends oversized values in pieces.
 * ExecuteOnServer joins these steps, and its callers turn the outcome into a result set or an
 * affected-row count. Result sets read the same handle, so an open one is closed before the
 * statement runs again, moves to its next result or gives up the handle.
 */
#include "drivers/mysql/ZDbcMySqlPreparedStatement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "drivers/mysql/ZDbcMySqlPreparedResultSet.h"
#include "drivers/mysql/ZDbcMySqlResultSet.h"
#include "drivers/mysql/ZDbcMySqlUtils.h"
#include "platform/classes/DateUtils.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcTimeDuration.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

// ---------------------------------------------------------------------------
// Keyword tables
// ---------------------------------------------------------------------------

namespace {

using Entry = TPreparablePrefixToken;

// A keyword with an empty list stands alone; a filled list names the words that may follow it.
// MySQLPreparableTokensOf decides which client version gets which table.
TPreparablePrefixTokens Tokens41() {
  return {Entry{u"ALTER", {u"TABLE"}},
          Entry{u"COMMIT", {}},
          Entry{u"CREATE", {u"INDEX", u"TABLE"}},
          Entry{u"DROP", {u"INDEX", u"TABLE"}},
          Entry{u"DELETE", {}},
          Entry{u"DO", {}},
          Entry{u"INSERT", {}},
          Entry{u"RENAME", {u"TABLE"}},
          Entry{u"REPLACE", {}},
          Entry{u"SELECT", {}},
          Entry{u"SET", {}},
          Entry{u"SHOW", {}},
          Entry{u"UPDATE", {}}};
}

// CREATE and DROP share one list of object words, so WithViews adds VIEW to both at once; ALTER
// keeps TABLE alone.
TPreparablePrefixTokens Tokens50(bool WithViews) {
  std::vector<UnicodeString> Objects = {u"INDEX", u"TABLE"};
  if (WithViews) Objects.push_back(u"VIEW");
  return {Entry{u"ALTER", {u"TABLE"}},
          Entry{u"CALL", {}},
          Entry{u"COMMIT", {}},
          Entry{u"CREATE", Objects},
          Entry{u"DROP", Objects},
          Entry{u"DELETE", {}},
          Entry{u"DO", {}},
          Entry{u"INSERT", {}},
          Entry{u"RENAME", {u"TABLE"}},
          Entry{u"REPLACE", {}},
          Entry{u"SELECT", {}},
          Entry{u"SET", {}},
          Entry{u"SHOW", {}},
          Entry{u"TRUNCATE", {u"TABLE"}},
          Entry{u"UPDATE", {}}};
}

TPreparablePrefixTokens Tokens5023() {
  TPreparablePrefixTokens Result = Tokens50(true);
  Result.push_back(Entry{u"ANALYZE", {u"TABLE"}});
  Result.push_back(Entry{u"OPTIMIZE", {u"TABLE"}});
  Result.push_back(Entry{u"REPAIR", {u"TABLE"}});
  return Result;
}

// AlterUser adds USER to the ALTER entry alone. CREATE, DROP and RENAME accept USER either way.
TPreparablePrefixTokens Tokens5112(bool AlterUser) {
  std::vector<UnicodeString> Alter = {u"TABLE"};
  if (AlterUser) Alter.push_back(u"USER");
  const std::vector<UnicodeString> Objects = {u"INDEX", u"TABLE", u"VIEW", u"DATABASE", u"USER"};
  return {Entry{u"ALTER", Alter},
          Entry{u"CALL", {}},
          Entry{u"COMMIT", {}},
          Entry{u"CREATE", Objects},
          Entry{u"DROP", Objects},
          Entry{u"DELETE", {}},
          Entry{u"DO", {}},
          Entry{u"INSERT", {}},
          Entry{u"RENAME", {u"TABLE", u"DATABASE", u"USER"}},
          Entry{u"REPLACE", {}},
          Entry{u"SELECT", {}},
          Entry{u"SET", {}},
          Entry{u"SHOW", {}},
          Entry{u"TRUNCATE", {u"TABLE"}},
          Entry{u"UPDATE", {}},
          Entry{u"ANALYZE", {u"TABLE"}},
          Entry{u"OPTIMIZE", {u"TABLE"}},
          Entry{u"REPAIR", {u"TABLE"}},
          Entry{u"CACHE", {u"INDEX"}},
          Entry{u"CHANGE", {u"MASTER"}},
          Entry{u"CHECKSUM", {u"TABLE", u"TABLES"}},
          Entry{u"FLUSH",
                {u"TABLE", u"TABLES", u"HOSTS", u"PRIVILEGES", u"LOGS", u"STATUS", u"MASTER", u"SLAVE",
                 u"DES_KEY_FILE", u"USER_RESOURCES"}},
          Entry{u"GRANT", {}},
          Entry{u"INSTALL", {u"PLUGIN"}},
          Entry{u"KILL", {}},
          Entry{u"LOAD", {u"INDEX"}},
          Entry{u"RESET", {u"MASTER", u"SLAVE", u"QUERY"}},
          Entry{u"REVOKE", {}},
          Entry{u"SLAVE", {u"START", u"STOP"}},
          Entry{u"UNINSTALL", {u"PLUGIN"}}};
}

}  // namespace

// The version is written as major * 10000 + minor * 100 + patch, so 50022 is 5.0.22. The tests run
// upwards and the first match wins, which makes their order part of the logic. The choice is not
// monotonic: 50099 gets the table with ANALYZE, 50100 to 50109 fall back to the one without it,
// and 50110 has it again. The tables are built once, on the first call, and the reference returned
// stays valid until the program ends.
const TPreparablePrefixTokens& MySQLPreparableTokensOf(unsigned long ClientVersion) {
  static const TPreparablePrefixTokens None;
  static const TPreparablePrefixTokens MySQL41 = Tokens41();
  static const TPreparablePrefixTokens MySQL50 = Tokens50(false);
  static const TPreparablePrefixTokens MySQL5015 = Tokens50(true);
  static const TPreparablePrefixTokens MySQL5023 = Tokens5023();
  static const TPreparablePrefixTokens MySQL5112 = Tokens5112(false);
  static const TPreparablePrefixTokens MySQL568 = Tokens5112(true);
  if (ClientVersion < 40100) return None;
  if (ClientVersion < 50000) return MySQL41;
  if (ClientVersion <= 50014) return MySQL50;
  if (ClientVersion <= 50022) return MySQL5015;
  if (ClientVersion <= 50099) return MySQL5023;
  if (ClientVersion <= 50109) return MySQL5015;
  if (ClientVersion <= 50111) return MySQL5023;
  if (ClientVersion <= 50607) return MySQL5112;
  return MySQL568;
}

// Strips the outer quotes of a default value and halves doubled quotes inside: the seven
// characters 'it''s' become it's. Text that does not begin and end with the same quote sign, or is
// shorter than two characters, comes back unchanged.
RawByteString UnquoteMySQLDefault(const RawByteString& Value) {
  if (Value.size() < 2) return Value;
  const char Quote = Value.front();
  if ((Quote != '\'' && Quote != '"') || Value.back() != Quote) return Value;
  RawByteString Result;
  Result.reserve(Value.size() - 2);
  for (std::size_t i = 1; i + 1 < Value.size(); ++i) {
    Result += Value[i];
    // The bound on i + 2 keeps the closing quote from being taken as the second half of a pair. In
    // 'a'' the inner quote at index 2 is copied and the last one is still dropped as the
    // delimiter.
    if (Value[i] == Quote && i + 2 < Value.size() && Value[i + 1] == Quote) ++i;
  }
  return Result;
}

// ---------------------------------------------------------------------------
// Bind buffers
// ---------------------------------------------------------------------------

TZMySQLAbstractBindBuffer::TZMySQLAbstractBindBuffer(int BindCount, TZMysqlColumnBuffer& ColumnArray)
    : FBindArray(static_cast<std::size_t>(std::max(BindCount, 0))), FPColumnArray(&ColumnArray) {
  // The client library also reads members that are not assigned here, so they must start as zero.
  if (!FBindArray.empty())
    std::memset(static_cast<void*>(FBindArray.data()), 0, FBindArray.size() * sizeof(MYSQL_BIND));
  // Clearing first discards records of an earlier preparation. The array gets its full size at
  // once and must not be resized while the bind array is in use, because the client records will
  // point into its elements.
  ColumnArray.clear();
  ColumnArray.resize(FBindArray.size());
}

// Pairs the next column record with the client record at the same index, so the order of AddColumn
// calls is the order of the columns. Asking for more records than the constructor was given
// raises.
TDOBindRecord2& TZMySQLAbstractBindBuffer::NextRecord() {
  if (FAddedColumnCount >= static_cast<std::int32_t>(FBindArray.size())) throw EZSQLException(SInternalError);
  TDOBindRecord2& Record = (*FPColumnArray)[static_cast<std::size_t>(FAddedColumnCount)];
  Record.mysql_bind = &FBindArray[static_cast<std::size_t>(FAddedColumnCount)];
  ++FAddedColumnCount;
  return Record;
}

// Gives the client addresses inside Record itself, so a later change of length or null flag
// reaches it without another bind, but Record must stay where it is. buffer_length is not set
// here: ShapeBindRecord has to run first.
void TZMySQLAbstractBindBuffer::PointClientRecord(TDOBindRecord2& Record) {
  MYSQL_BIND& Bind = *Record.mysql_bind;
  Bind.buffer_type = Record.buffer_type;
  Bind.is_unsigned = Record.is_signed ? 0 : 1;
  Bind.buffer = Record.buffer.empty() ? nullptr : Record.buffer.data();
  Bind.length = &Record.length;
  Bind.is_null = &Record.is_null;
  Bind.error = &Record.error;
}

// Replaces the storage with Size zero bytes, so the old content is lost and the address may
// change. A client record already attached follows at once; with Size 0 it gets a null pointer
// rather than the address of an empty vector.
void ShapeBindRecord(TDOBindRecord2& Record, enum_field_types BufferType, std::size_t Size,
                     unsigned long BufferLength) {
  Record.buffer_type = BufferType;
  Record.buffer.assign(Size, 0);
  if (Record.mysql_bind == nullptr) return;
  Record.mysql_bind->buffer_type = BufferType;
  Record.mysql_bind->buffer = Size == 0 ? nullptr : Record.buffer.data();
  Record.mysql_bind->buffer_length = BufferLength;
}

namespace {

// Tells for which buffer types a byte is added for the closing zero. MYSQL_TYPE_TINY_BLOB is not
// among them; StoreText enlarges such a buffer when the value and its zero do not fit.
bool NeedsTerminator(enum_field_types Type) {
  switch (Type) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_JSON:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TZMySQLParamBindBuffer::AddColumn(enum_field_types BufferType, int FieldLength, bool IsSigned) {
  TDOBindRecord2& Record = NextRecord();
  Record.is_signed = IsSigned;
  std::size_t Size = static_cast<std::size_t>(std::max(FieldLength, 0));
  if (NeedsTerminator(BufferType)) ++Size;
  // A starting value equal to the buffer size; StoreText and StoreTime overwrite it with the
  // length of the actual value.
  Record.length = static_cast<unsigned long>(Size);
  Record.is_null = BufferType == MYSQL_TYPE_NULL ? 1 : 0;
  ShapeBindRecord(Record, BufferType, Size, static_cast<unsigned long>(Size));
  PointClientRecord(Record);
}

// Chooses the buffer in which the client delivers a column. field_type keeps the server's type
// while buffer_type may differ, so a YEAR column arrives as a two-byte integer and can still be
// recognised as a year.
void TZMySQLResultSetBindBuffer::AddColumn(const MYSQL_FIELD& Field) {
  TDOBindRecord2& Record = NextRecord();
  Record.field_type = Field.type;
  Record.binary = Field.charsetnr == 63;
  Record.decimals = static_cast<std::int32_t>(Field.decimals);
  // The server flags unsigned columns, so the absence of the flag means signed. PointClientRecord
  // turns this back into the client's is_unsigned.
  Record.is_signed = (Field.flags & UNSIGNED_FLAG) == 0;
  enum_field_types Type = Field.type;
  std::size_t Size = 0;
  switch (Field.type) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      // As text: exact, and read by the same routines as the text protocol.
      Type = MYSQL_TYPE_STRING;
      Size = Field.length + 1;
      // The digits are text even if the character set number of the column says binary.
      Record.binary = false;
      break;
    case MYSQL_TYPE_LONGLONG:
      Size = 8;
      break;
    case MYSQL_TYPE_TINY:
      Size = 1;
      break;
    case MYSQL_TYPE_SHORT:
    // SHORT and YEAR share a two-byte integer, as LONG and INT24 below share a four-byte one; the
    // client widens the three-byte kind.
    case MYSQL_TYPE_YEAR:
      Type = MYSQL_TYPE_SHORT;
      Size = 2;
      break;
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
      Type = MYSQL_TYPE_LONG;
      Size = 4;
      break;
    case MYSQL_TYPE_FLOAT:
      Size = 4;
      break;
    case MYSQL_TYPE_DOUBLE:
      // A double stays a double whatever its display width.
      Size = 8;
      break;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_NEWDATE:
      Size = sizeof(MYSQL_TIME);
      break;
    case MYSQL_TYPE_NULL:
    case MYSQL_TYPE_JSON:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_GEOMETRY:
      Size = 0;  // fetched column by column when read
      break;
    case MYSQL_TYPE_BIT:
      // A BIT column has at most 64 bits, which fit in eight bytes.
      Size = 8;
      break;
    default:
      // VARCHAR, VAR_STRING, STRING, ENUM, SET: text of at most the field's
      // length and a terminator; longer declared lengths are fetched on
      // demand.
      Type = MYSQL_TYPE_STRING;
      // A declared length of 20 gives 21 bytes, one of 100000 gives 65536.
      Size = std::min<unsigned long>(Field.length, 65535UL) + 1;
      break;
  }
  ShapeBindRecord(Record, Type, Size, static_cast<unsigned long>(Size));
  PointClientRecord(Record);
}

// ---------------------------------------------------------------------------
// TZMySQLPreparedStatement
// ---------------------------------------------------------------------------

TZMySQLPreparedStatement::TZMySQLPreparedStatement(const Ref<IZMySQLPlainDriver>& PlainDriver,
                                                   const Ref<IZConnection>& Connection,
                                                   const UnicodeString& SQL, TStrings* Info)
    : TZAbstractPreparedStatement(Connection, SQL, Info) {
  FPlainDriver = PlainDriver;
  FClientVersion = FPlainDriver->GetClientVersion();
  FPreparablePrefixTokens = MySQLPreparableTokensOf(FClientVersion);
  // The connection has to be a MySQL one: its handle is fetched through this interface on the next
  // line.
  FMySQLConnection = Supports<IZMySQLConnection>(Connection);
  fMySQL = FMySQLConnection->GetConnectionHandle();
  FUseResult = StrToBoolEx(DefineStatementParameter(this, u"useresult", u"false"));
  FUseDefaults = StrToBoolEx(DefineStatementParameter(this, u"defaults", u"true"));
  // Text that is not a number gives 100, while zero or a negative number becomes 1 below, so at
  // least one row is asked for at a time.
  const int Prefetch = UnicodeToIntDef(DefineStatementParameter(this, u"prefetch_rows", u"100"), 100);
  FPrefetchRows = Prefetch <= 0 ? 1 : static_cast<unsigned long>(Prefetch);
  // Without streaming the whole result lies on the client, so it can be offered as scrollable from
  // the start.
  if (!FUseResult) SetResultSetType(rtScrollInsensitive);
  RefreshCachedQuery();
}

// Close has to run here: once the base destructor is reached, virtual calls no longer arrive at
// this class's overrides, and AfterClose would not release the handle.
TZMySQLPreparedStatement::~TZMySQLPreparedStatement() {
  try {
    Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
}

// Answers false once ReleaseConnection has dropped the connection.
bool TZMySQLPreparedStatement::Bit1IsBoolean() {
  return FMySQLConnection && FMySQLConnection->MySQL_FieldType_Bit_1_IsBoolean();
}

void TZMySQLPreparedStatement::CheckStmtError(TZLoggingCategory Category, const RawByteString& LogMessage) {
  CheckMySQLPrepStmtError(FPlainDriver.get(), FMYSQL_STMT, Category, LogMessage, FConSettings);
}

void TZMySQLPreparedStatement::ReleaseConnection() {
  TZAbstractPreparedStatement::ReleaseConnection();
  FMySQLConnection.reset();
}

// Reads and discards the results a previous execution left unread, as a CALL can produce several.
// MySQL refuses further commands on the connection while results are pending.
void TZMySQLPreparedStatement::FlushPendingResults() {
  // Only an executed statement can have results pending.
  if (FMYSQL_STMT == nullptr || !FExecuted) return;
  int Status;
  // stmt_next_result answers 0 when another result follows, -1 when there is none and a positive
  // number on error, so the loop ends on the last two and the check after it separates them.
  while ((Status = FPlainDriver->stmt_next_result(FMYSQL_STMT)) == 0) {
    if (FPlainDriver->stmt_field_count(FMYSQL_STMT) > 0) {
      // Storing pulls the rows off the connection and freeing drops them. A result without columns
      // has no rows to collect and is passed over.
      FPlainDriver->stmt_store_result(FMYSQL_STMT);
      FPlainDriver->stmt_free_result(FMYSQL_STMT);
      ++FResultsCount;
    }
  }
  if (Status > 0) CheckStmtError(lcExecute, FaSQL);
}

// Flushing comes before the test for an existing preparation, so repeated executions, which also
// pass through here, clear what the last run left behind.
void TZMySQLPreparedStatement::Prepare() {
  FlushPendingResults();
  if (IsPrepared()) return;
  if (FMYSQL_STMT == nullptr) {
    // Client libraries before 4.1.1 have no prepared statements.
    if (FClientVersion < 40101)
      throw EZSQLException("Unknown dll version : " + std::to_string(FClientVersion));
    FMYSQL_STMT = FPlainDriver->stmt_init(fMySQL);
    if (FMYSQL_STMT == nullptr) throw EZSQLException(SFailedtoInitPrepStmt);
  }
  // Until the handle has been executed no results can be pending on it, and FlushPendingResults
  // relies on this flag to leave it alone.
  FExecuted = false;
  if (FPlainDriver->stmt_prepare(FMYSQL_STMT, FaSQL.data(), static_cast<unsigned long>(FaSQL.size())) != 0) {
    // The error text belongs to the handle, so it has to be turned into an exception before the
    // handle is closed. The exception is held, the handle closed and reset to null, and then the
    // exception raised; the next Prepare starts with a new handle.
    const std::exception_ptr Keep = [this]() -> std::exception_ptr {
      try {
        CheckStmtError(lcPrepStmt, SFailedtoPrepareStmt);
      } catch (...) {
        return std::current_exception();
      }
      return nullptr;
    }();
    FPlainDriver->stmt_close(FMYSQL_STMT);
    FMYSQL_STMT = nullptr;
    if (Keep) std::rethrow_exception(Keep);
    // Reached when CheckStmtError did not raise: a failed preparation must not go on as if it had
    // worked.
    throw EZSQLException(SFailedtoPrepareStmt);
  }
  // A read-only cursor leaves the rows on the server, to be fetched in blocks. The attribute takes
  // effect at execution, so it has to be set before that, and the client expects the address of an
  // unsigned long.
  if (FUseResult && FClientVersion >= 50020) {
    const unsigned long CursorType = CURSOR_TYPE_READ_ONLY;
    FPlainDriver->stmt_attr_set(FMYSQL_STMT, STMT_ATTR_CURSOR_TYPE, &CursorType);
  }
  if (FClientVersion >= 50060)
    FPlainDriver->stmt_attr_set(FMYSQL_STMT, STMT_ATTR_PREFETCH_ROWS, &FPrefetchRows);
  LogPrepStmtMessage(lcPrepStmt, FaSQL);
  // The base step comes last, with a handle the server has already parsed. stmt_param_count, on
  // which PrepareInParameters depends, has a count to give only from then on.
  TZAbstractPreparedStatement::Prepare();
}

void TZMySQLPreparedStatement::Unprepare() {
  // The result sets read the statement handle: they go before it does.
  CloseOpenResultSet();
  TZAbstractPreparedStatement::Unprepare();
  // An error found while flushing must not keep the handle from being closed, so it is held until
  // the handle and the counters are reset.
  std::exception_ptr PendingError;
  if (FMYSQL_STMT != nullptr) {
    try {
      FlushPendingResults();
    } catch (...) {
      PendingError = std::current_exception();  // raised once the handle is closed
    }
    FPlainDriver->stmt_close(FMYSQL_STMT);
    FMYSQL_STMT = nullptr;
  }
  FExecuted = false;
  FResultsCount = 0;
  if (PendingError) std::rethrow_exception(PendingError);
}

void TZMySQLPreparedStatement::AfterClose() {
  // A handle whose preparation failed half-way is not prepared, but open.
  if (FMYSQL_STMT != nullptr) {
    // Unprepare sets the handle to null after closing it, so it is not closed a second time here.
    FPlainDriver->stmt_close(FMYSQL_STMT);
    FMYSQL_STMT = nullptr;
  }
  TZAbstractPreparedStatement::AfterClose();
}

// Maps a parameter's type to the type of its buffer. Signed and unsigned kinds of one width share
// a type and differ in IsSigned alone: stByte and stShort both give MYSQL_TYPE_TINY, but 200 fits
// the first only. MYSQL_TYPE_NULL stands for a kind that cannot be sent, and BindInParameters
// raises for it when the value is not null.
enum_field_types TZMySQLPreparedStatement::GetFieldType(TZSQLType SQLType, bool Bit1IsBoolean,
                                                        bool& IsSigned) {
  IsSigned = SQLType == stShort || SQLType == stSmall || SQLType == stInteger || SQLType == stLong;
  switch (SQLType) {
    case stBoolean:
      // As a string the value goes as the letter Y or N, which StoreParam writes.
      return Bit1IsBoolean ? MYSQL_TYPE_TINY : MYSQL_TYPE_STRING;
    case stByte:
    case stShort:
      return MYSQL_TYPE_TINY;
    case stWord:
    case stSmall:
      return MYSQL_TYPE_SHORT;
    case stLongWord:
    case stInteger:
      return MYSQL_TYPE_LONG;
    case stULong:
    case stLong:
      return MYSQL_TYPE_LONGLONG;
    case stFloat:
      return MYSQL_TYPE_FLOAT;
    case stDouble:
      return MYSQL_TYPE_DOUBLE;
    case stCurrency:
    case stBigDecimal:
      // Exact numbers travel as their decimal text, never through a double.
      return MYSQL_TYPE_NEWDECIMAL;
    case stString:
    case stUnicodeString:
    case stGUID:
    case stAsciiStream:
    case stUnicodeStream:
      return MYSQL_TYPE_STRING;
    case stBytes:
      // Kept apart from the BLOB of binary streams, because StoreParam tells by this type whether
      // the value is a byte array or a blob object.
      return MYSQL_TYPE_TINY_BLOB;
    case stDate:
      return MYSQL_TYPE_DATE;
    case stTime:
      return MYSQL_TYPE_TIME;
    case stTimestamp:
      return MYSQL_TYPE_DATETIME;
    case stBinaryStream:
      return MYSQL_TYPE_BLOB;
    default:
      return MYSQL_TYPE_NULL;
  }
}

void TZMySQLPreparedStatement::PrepareInParameters() {
  const auto ServerCount = static_cast<int>(FPlainDriver->stmt_param_count(FMYSQL_STMT));
  // The records are bound as one array without a count, so a mismatch would make the client read
  // past its end or leave a parameter unbound.
  if (ServerCount != FInParamCount) throw EZSQLException(SInvalidInputParameterCount);
  FParamBindBuffer = std::make_unique<TZMySQLParamBindBuffer>(FInParamCount, FColumnArray);
  FLongData.assign(static_cast<std::size_t>(FInParamCount), TZCharRec());
  FDefaultTexts.assign(static_cast<std::size_t>(FInParamCount), RawByteString());
  // The types known now are a first guess. BindInParameters looks at them again before an
  // execution, and ShapeParam changes a record whose type has become another.
  for (int i = 0; i < FInParamCount; ++i) {
    bool IsSigned = false;
    const enum_field_types Type = GetFieldType(FInParamTypes[i], Bit1IsBoolean(), IsSigned);
    FParamBindBuffer->AddColumn(
        Type, static_cast<int>(getMySQLFieldSize(Type, static_cast<unsigned long>(FChunkSize))), IsSigned);
  }
  if (FInParamCount > 0 && FPlainDriver->stmt_bind_param(FMYSQL_STMT, FParamBindBuffer->GetBufferAddress()))
    CheckStmtError(lcPrepStmt, SBindingFailure);
}

// Dropping the bind buffer also tells BindInParameters that there are no records to fill.
void TZMySQLPreparedStatement::UnPrepareInParameters() {
  FParamBindBuffer.reset();
  FColumnArray.clear();
  FLongData.clear();
  FDefaultTexts.clear();
}

void TZMySQLPreparedStatement::ShapeParam(TDOBindRecord2& Record, enum_field_types BufferType,
                                          bool IsSigned) {
  // An unchanged type keeps its storage and so its address, which lets BindInParameters skip the
  // new bind. A changed type gets a fresh buffer of the size for the new type.
  if (Record.buffer_type != BufferType) {
    std::size_t Size = getMySQLFieldSize(BufferType, static_cast<unsigned long>(FChunkSize));
    if (NeedsTerminator(BufferType)) ++Size;
    ShapeBindRecord(Record, BufferType, Size, static_cast<unsigned long>(Size));
  }
  Record.is_signed = IsSigned;
  MYSQL_BIND& Bind = *Record.mysql_bind;
  Bind.is_unsigned = IsSigned ? 0 : 1;
  // The pointer is restored on each call because an earlier execution may have set it to null for
  // a value sent in pieces. The length comes from the storage, which StoreText may have enlarged.
  Bind.buffer = Record.buffer.empty() ? nullptr : Record.buffer.data();
  Bind.buffer_type = BufferType;
  Bind.buffer_length = static_cast<unsigned long>(Record.buffer.size());
}

// Copies the value into the record, or returns true without copying when it has to be sent in
// pieces. With a chunk of 4096, a text of 4096 bytes is sent in pieces (LongAtChunkSize) while a
// blob of 4096 bytes is still copied; from 4097 on both go in pieces. The length is recorded
// either way.
bool TZMySQLPreparedStatement::StoreText(TDOBindRecord2& Record, const char* P, std::size_t Len,
                                         bool LongAtChunkSize) {
  Record.length = static_cast<unsigned long>(Len);
  const auto Chunk = static_cast<std::size_t>(std::max(FChunkSize, 1));
  if (LongAtChunkSize ? Len >= Chunk : Len > Chunk) return true;
  if (Record.buffer.size() < Len + 1) {
    // A value larger than the buffer made at prepare (a type change): the
    // client record follows the new storage.
    Record.buffer.resize(Len + 1);
    Record.mysql_bind->buffer = Record.buffer.data();
    Record.mysql_bind->buffer_length = static_cast<unsigned long>(Record.buffer.size());
  }
  // An empty value may come with a null pointer, which memcpy must not be given.
  if (Len > 0) std::memcpy(Record.buffer.data(), P, Len);
  Record.buffer[Len] = 0;
  return false;
}

void TZMySQLPreparedStatement::StoreTime(TDOBindRecord2& Record, TDateTime Value) {
  MYSQL_TIME Time;
  std::memset(&Time, 0, sizeof(Time));
  int Hour = 0, Minute = 0, Second = 0, MSec = 0;
  if (Record.buffer_type == MYSQL_TYPE_TIME) {
    // A time keeps its sign and its days (the client sends a TIME's hours
    // in one byte: 838:59:59 went as 70:59:59).
    const TZDurationParts D = DurationPartsOf(TimeColumnValue(Value));
    // 838:59:59 becomes day 34 and hour 22, since 34 * 24 + 22 = 838.
    Time.day = static_cast<unsigned>(D.Hours / 24);
    Time.hour = static_cast<unsigned>(D.Hours % 24);
    Minute = D.Minutes;
    Second = D.Seconds;
    MSec = D.MSecs;
    Time.neg = D.Negative ? 1 : 0;
    Time.time_type = MYSQL_TIMESTAMP_TIME;
  } else {
    int Year = 0, Month = 0, Day = 0;
    DecodeDateTime(Value, Year, Month, Day, Hour, Minute, Second, MSec);
    Time.year = static_cast<unsigned>(Year);
    Time.month = static_cast<unsigned>(Month);
    Time.day = static_cast<unsigned>(Day);
    if (Record.buffer_type == MYSQL_TYPE_DATE) {
      // Clears the parts that are written below for all kinds. The hour of a date needs no
      // assignment, as the structure was zeroed at the start.
      Hour = Minute = Second = MSec = 0;
      Time.time_type = MYSQL_TIMESTAMP_DATE;
    } else {
      Time.hour = static_cast<unsigned>(Hour);
      Time.time_type = MYSQL_TIMESTAMP_DATETIME;
    }
  }
  Time.minute = static_cast<unsigned>(Minute);
  Time.second = static_cast<unsigned>(Second);
  // The client counts the fraction in microseconds: 250 ms are stored as 250000.
  Time.second_part = static_cast<unsigned long>(MSec) * 1000UL;
  // The buffer must hold a whole MYSQL_TIME; the copy does not check its size.
  std::memcpy(Record.buffer.data(), &Time, sizeof(Time));
  Record.length = sizeof(Time);
}

namespace {

// The value checked against the range of a buffer Width bytes wide.
template <class Wide, class Byte, class Short, class Long>
Wide CheckedToWidth(Wide Value, std::size_t Width, int ParamNo) {
  // The caller passes the signed or the unsigned set of types, so with a width of 1 the value 200
  // passes as unsigned and raises as signed. A width of 8 needs no test, because Wide already has
  // that range.
  switch (Width) {
    case 1:
      return CheckedInteger<Byte>(Value, ParamNo, "parameter");
    case 2:
      return CheckedInteger<Short>(Value, ParamNo, "parameter");
    case 4:
      return CheckedInteger<Long>(Value, ParamNo, "parameter");
    default:
      return Value;
  }
}

}  // namespace

// An integer parameter in the width of its buffer (its low bytes, x86-64
// being little-endian); a value that does not fit raises rather than
// sending a different number.
void TZMySQLPreparedStatement::StoreInteger(int i, TDOBindRecord2& Record) {
  const TZVariant& Value = FInParamValues[i];
  // The cap keeps the copy at the end within the eight bytes of Bits.
  const std::size_t Width = std::min<std::size_t>(Record.buffer.size(), 8);
  const int ParamNo = i + 1;
  std::uint64_t Bits;
  if (Record.is_signed) {
    const std::int64_t V = Value.VType == vtFloat ? CheckedInt64(Value.VFloat, ParamNo, "parameter")
                                                  : FClientVariantManger->GetAsInteger(Value);
    Bits = static_cast<std::uint64_t>(
        CheckedToWidth<std::int64_t, std::int8_t, std::int16_t, std::int32_t>(V, Width, ParamNo));
  } else {
    std::uint64_t V;
    if (Value.VType == vtFloat)
      V = CheckedUInt64(Value.VFloat, ParamNo, "parameter");
    else if (Value.VType == vtInteger && FInParamTypes[i] != stULong)
      V = CheckedInteger<std::uint64_t>(Value.VInteger, ParamNo, "parameter");
    else
      V = FClientVariantManger->GetAsUInteger(Value);  // SetULong's 64 bits in the signed slot
    Bits = CheckedToWidth<std::uint64_t, std::uint8_t, std::uint16_t, std::uint32_t>(V, Width, ParamNo);
  }
  // For -2 the low bytes are FE FF when Width is 2, which is -2 again as a two-byte integer.
  std::memcpy(Record.buffer.data(), &Bits, Width);
}

// Writes one non-null value into its record and returns true when the value must be sent in
// pieces. FLongData receives a pointer, not a copy, so the memory behind it has to live until
// SendLongData has run.
bool TZMySQLPreparedStatement::StoreParam(int i, TDOBindRecord2& Record) {
  TZVariant& Value = FInParamValues[i];
  const TZSQLType SQLType = FInParamTypes[i];
  std::uint8_t* Buf = Record.buffer.data();
  switch (Record.buffer_type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
      StoreInteger(i, Record);
      break;
    case MYSQL_TYPE_FLOAT: {
      const auto V = static_cast<float>(FClientVariantManger->GetAsFloat(Value));
      std::memcpy(Buf, &V, 4);
      break;
    }
    case MYSQL_TYPE_DOUBLE: {
      const auto V = static_cast<double>(FClientVariantManger->GetAsFloat(Value));
      std::memcpy(Buf, &V, 8);
      break;
    }
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_DATETIME:
      StoreTime(Record, FClientVariantManger->GetAsDateTime(Value));
      break;
    case MYSQL_TYPE_NEWDECIMAL: {
      // The converted text replaces the parameter's value instead of going to a local, because
      // FLongData will point into it after this method returns. The same holds for the byte array
      // below.
      if (Value.VType != vtRawByteString)
        Value = EncodeRawByteString(DecimalParamText(FClientVariantManger.get(), Value, SQLType));
      const RawByteString& Text = Value.VRawByteString;
      FLongData[i] = TZCharRec{static_cast<std::uint32_t>(Text.size()), Text.data(), zCP_us_ascii};
      return StoreText(Record, Text.data(), Text.size(), false);
    }
    case MYSQL_TYPE_TINY_BLOB: {
      if (Value.VType != vtBytes) Value = EncodeBytes(FClientVariantManger->GetAsBytes(Value));
      // An empty byte array is sent as NULL, and so are a missing or empty blob and text stream
      // further down.
      if (Value.VBytes.empty()) {
        Record.is_null = 1;
        return false;
      }
      const auto* P = reinterpret_cast<const char*>(Value.VBytes.data());
      FLongData[i] = TZCharRec{static_cast<std::uint32_t>(Value.VBytes.size()), P, 0};
      return StoreText(Record, P, Value.VBytes.size(), false);
    }
    case MYSQL_TYPE_BLOB: {
      Ref<IZBlob> Blob = Supports<IZBlob>(FClientVariantManger->GetAsInterface(Value));
      if (!Blob || Blob->IsEmpty()) {
        Record.is_null = 1;
        return false;
      }
      const auto* P = static_cast<const char*>(Blob->GetBuffer());
      const auto Len = static_cast<std::size_t>(std::max(Blob->Length(), 0));
      FLongData[i] = TZCharRec{static_cast<std::uint32_t>(Len), P, 0};
      return StoreText(Record, P, Len, false);
    }
    default: {  // MYSQL_TYPE_STRING
      const std::uint16_t ClientCP = FConSettings->ClientCodePage->CP;
      if (SQLType == stBoolean) {
        static constexpr char NY[] = "NY";
        return StoreText(Record, &NY[FClientVariantManger->GetAsBoolean(Value) ? 1 : 0], 1, true);
      }
      if (SQLType == stGUID && Value.VType == vtBytes) Value = EncodeRawByteString(GUIDToRaw(Value.VBytes));
      if (SQLType == stAsciiStream || SQLType == stUnicodeStream) {
        Ref<IZBlob> Blob = Supports<IZBlob>(FClientVariantManger->GetAsInterface(Value));
        if (!Blob || Blob->IsEmpty()) {
          Record.is_null = 1;
          return false;
        }
        // A binary blob given for a text parameter is checked as text in the connection's encoding
        // first and then wrapped as a character blob.
        if (!Blob->IsClob()) {
          const RawByteString Text = GetValidatedAnsiStringFromBuffer(
              Blob->GetBuffer(), static_cast<std::uint32_t>(std::max(Blob->Length(), 0)), FConSettings);
          Blob = TZAbstractCLob::CreateWithData(Text.data(), static_cast<std::uint32_t>(Text.size()),
                                                ClientCP, FConSettings);
          // The new blob goes back into the parameter's value, so that the pointer taken from it
          // outlives the local reference.
          Value = EncodeInterface(Ref<IInterface>(Blob));
        }
        const char* P = Blob->GetPAnsiChar(ClientCP);
        const auto Len = static_cast<std::size_t>(std::max(Blob->Length(), 0));
        FLongData[i] = TZCharRec{static_cast<std::uint32_t>(Len), P, ClientCP};
        return StoreText(Record, P, Len, true);
      }
      const TZCharRec Text = FClientVariantManger->GetAsCharRec(Value, ClientCP);
      FLongData[i] = TZCharRec{Text.Len, Text.P, ClientCP};
      return StoreText(Record, static_cast<const char*>(Text.P), Text.Len, true);
    }
  }
  return false;
}

// Fills the records from the current values, binds again where needed, then sends long values.
// Without parameters the base's step alone remains.
void TZMySQLPreparedStatement::BindInParameters() {
  if (FInParamCount == 0 || !FParamBindBuffer) {
    TZAbstractPreparedStatement::BindInParameters();
    return;
  }
  // The client keeps a copy of the records it was bound with: what changes
  // here takes effect only through binding them again.
  const std::vector<MYSQL_BIND> Bound(FParamBindBuffer->GetBufferAddress(),
                                      FParamBindBuffer->GetBufferAddress() + FInParamCount);
  // Bound holds the records as the client last saw them; they are compared with the new state at
  // the end of each turn of the loop. Null flags and lengths are not compared, as the client reads
  // them through pointers.
  bool Rebind = false;
  for (int i = 0; i < FInParamCount; ++i) {
    TDOBindRecord2& Record = FColumnArray[static_cast<std::size_t>(i)];
    FLongData[i] = TZCharRec();
    TZVariant& Value = FInParamValues[i];
    const bool IsNull = FClientVariantManger->IsNull(Value);
    // A null value is replaced by the column's default if defaults are switched on and one is
    // known; otherwise it goes as NULL.
    const bool SendDefault = IsNull && FUseDefaults && !FInParamDefaultValues[i].empty();
    // The text is kept in a member, since FLongData may point into it until SendLongData is done.
    RawByteString& Default = FDefaultTexts[static_cast<std::size_t>(i)];
    Default =
        SendDefault
            ? UnquoteMySQLDefault(ZUnicodeToRaw(FInParamDefaultValues[i], FConSettings->ClientCodePage->CP))
            : RawByteString();
    if (IsNull && !SendDefault) {
      // The shape of the record stays as it was, so a NULL by itself causes no new bind.
      Record.is_null = 1;
      continue;
    }
    // Cleared before the value is stored, because StoreParam may set it again for empty blobs.
    Record.is_null = 0;
    bool IsSigned = false;
    enum_field_types Type = GetFieldType(FInParamTypes[i], Bit1IsBoolean(), IsSigned);
    if (IsNull) {
      // This may differ from the parameter's own type. The next value that is not null then shapes
      // the record back, and both changes lead to a new bind.
      Type = MYSQL_TYPE_STRING;  // the column's default value, sent as text
    } else if (Type == MYSQL_TYPE_NULL) {
      RaiseUnsupportedParameterTypeException(FInParamTypes[i]);
    }
    ShapeParam(Record, Type, IsSigned);
    if (IsNull) {
      FLongData[i] = TZCharRec{static_cast<std::uint32_t>(Default.size()), Default.data(), 0};
      if (StoreText(Record, Default.data(), Default.size(), true)) Record.mysql_bind->buffer = nullptr;
    } else if (StoreParam(i, Record)) {
      Record.mysql_bind->buffer = nullptr;  // the value goes in pieces
    }
    const MYSQL_BIND& Was = Bound[static_cast<std::size_t>(i)];
    const MYSQL_BIND& Now = *Record.mysql_bind;
    // A null buffer is tested by itself: if the last execution also sent this parameter in pieces,
    // both pointers are null and the comparison would find no change.
    if (Now.buffer == nullptr || Now.buffer != Was.buffer || Now.buffer_type != Was.buffer_type ||
        Now.buffer_length != Was.buffer_length || Now.is_unsigned != Was.is_unsigned)
      Rebind = true;
  }
  if (Rebind && FPlainDriver->stmt_bind_param(FMYSQL_STMT, FParamBindBuffer->GetBufferAddress()))
    CheckStmtError(lcPrepStmt, SBindingFailure);
  TZAbstractPreparedStatement::BindInParameters();
  // The client accepts long data only after the parameters are bound and before the statement is
  // executed, which fixes this place in the order.
  SendLongData();
}

// Sends the values whose record has a null buffer, the mark left by BindInParameters. With a chunk
// of 4096, a value of 10000 bytes goes as 4096, 4096 and 1808, and the server joins the pieces in
// the order of arrival.
void TZMySQLPreparedStatement::SendLongData() {
  const auto Chunk = static_cast<std::size_t>(std::max(FChunkSize, 1));
  for (int i = 0; i < FInParamCount; ++i) {
    const TDOBindRecord2& Record = FColumnArray[static_cast<std::size_t>(i)];
    if (Record.is_null != 0 || Record.mysql_bind->buffer != nullptr) continue;
    const auto* P = static_cast<const char*>(FLongData[i].P);
    std::size_t Left = FLongData[i].Len;
    while (Left > 0) {
      const std::size_t Piece = std::min(Left, Chunk);
      if (FPlainDriver->stmt_send_long_data(FMYSQL_STMT, static_cast<unsigned>(i), P,
                                            static_cast<unsigned long>(Piece)))
        CheckStmtError(lcPrepStmt, SBindingFailure);
      P += Piece;
      Left -= Piece;
    }
  }
}

// Prepare is called even for a prepared statement, since it also clears pending results.
void TZMySQLPreparedStatement::ExecuteOnServer() {
  Prepare();
  BindInParameters();
  // Set before the call, so that a later flush looks for results even if the execution raises.
  FExecuted = true;
  if (FPlainDriver->stmt_execute(FMYSQL_STMT) != 0) {
    CheckStmtError(lcExecPrepStmt, SPreparedStmtExecFailure);
    throw EZSQLException(SPreparedStmtExecFailure);
  }
}

// Builds the result set for the current result. The streamed form moves forward only, so it is
// wrapped in a cached set when scrolling is asked for; an updatable set is wrapped in either form,
// because the cache collects the changes.
Ref<IZResultSet> TZMySQLPreparedStatement::CreateResultSet(const UnicodeString& SQL) {
  Ref<TZAbstractMySQLPreparedResultSet> Native;
  if (FUseResult)
    Native = MakeRef<TZMySQL_Use_PreparedResultSet>(FPlainDriver, Ref<IZStatement>(this), SQL, FMYSQL_STMT,
                                                    fMySQL);
  else
    Native = MakeRef<TZMySQL_Store_PreparedResultSet>(FPlainDriver, Ref<IZStatement>(this), SQL, FMYSQL_STMT,
                                                      fMySQL);
  Ref<IZResultSet> Result(static_cast<IZResultSet*>(Native.get()));
  const bool Updatable = GetResultSetConcurrency() == rcUpdatable;
  if (Updatable || (GetResultSetType() == rtScrollInsensitive && FUseResult)) {
    // Stays empty for a set that is cached merely for scrolling, which has no changes to write
    // back.
    Ref<IZCachedResolver> Resolver;
    if (Updatable)
      Resolver = CreateMySQLCachedResolver(FPlainDriver.get(), fMySQL, Ref<IZStatement>(this),
                                           Native->GetMetaData(), true);
    auto Cached = MakeRef<TZCachedResultSet>(Native->ColumnsInfo(), Result, SQL, Resolver, FConSettings);
    if (FUseResult) {
      // Moving to the last row pulls the whole stream into the cache and frees the connection for
      // the metadata queries below; the cursor then returns to the start.
      Cached->Last();
      Cached->BeforeFirst();
    }
    Cached->SetConcurrency(GetResultSetConcurrency());
    // Loads the column details now, while nothing is pending on the connection.
    Cached->GetMetaData()->IsWritable(1);
    Result = Ref<IZResultSet>(static_cast<IZResultSet*>(Cached.get()));
  }
  ++FResultsCount;
  // The outermost set is remembered, so closing it also covers the native set inside a cached one.
  FOpenResultSet = Result.get();
  return Result;
}

Ref<IZResultSet> TZMySQLPreparedStatement::ExecuteQueryPrepared() {
  // A new result set each time: the old one's bind records belong to the
  // previous execution.
  CloseOpenResultSet();
  ExecuteOnServer();
  // The test comes after the execution, so a statement without columns, such as an UPDATE, has
  // already taken effect when this raises.
  if (FPlainDriver->stmt_field_count(FMYSQL_STMT) == 0) throw EZSQLException(SCanNotOpenResultSet);
  Ref<IZResultSet> Result = CreateResultSet(FWSQL);
  TZAbstractPreparedStatement::ExecuteQueryPrepared();
  return Result;
}

// Returns the affected rows. For a statement that yields rows the count is known only once the
// result is stored, and it is then the number of rows; they are freed unread.
int TZMySQLPreparedStatement::ExecuteUpdatePrepared() {
  CloseOpenResultSet();
  ExecuteOnServer();
  int Count;
  if (FPlainDriver->stmt_field_count(FMYSQL_STMT) > 0) {
    if (FPlainDriver->stmt_store_result(FMYSQL_STMT) != 0)
      CheckStmtError(lcExecPrepStmt, SPreparedStmtExecFailure);
    Count = static_cast<int>(FPlainDriver->stmt_affected_rows(FMYSQL_STMT));
    FPlainDriver->stmt_free_result(FMYSQL_STMT);
  } else {
    Count = static_cast<int>(FPlainDriver->stmt_affected_rows(FMYSQL_STMT));
  }
  FLastUpdateCount = Count;
  TZAbstractPreparedStatement::ExecuteUpdatePrepared();
  return Count;
}

// By default MySQL leaves rows that already held the new values out of the affected count. The
// update runs while the arguments are evaluated, so RowsFoundByUpdate gets the connection right
// after it.
int TZMySQLPreparedStatement::ExecuteCountingFoundRows() {
  return RowsFoundByUpdate(FPlainDriver.get(), FMySQLConnection->GetConnectionHandle(),
                           ExecuteUpdatePrepared());
}

// Returns true when the statement gave a result set, which is then kept as the last one, and false
// when it gave a count in FLastUpdateCount.
bool TZMySQLPreparedStatement::ExecutePrepared() {
  CloseOpenResultSet();
  ExecuteOnServer();
  bool Result = false;
  if (FPlainDriver->stmt_field_count(FMYSQL_STMT) > 0) {
    SetLastResultSet(CreateResultSet(FWSQL));
    Result = true;
  } else {
    FLastUpdateCount = static_cast<int>(FPlainDriver->stmt_affected_rows(FMYSQL_STMT));
  }
  TZAbstractPreparedStatement::ExecutePrepared();
  return Result;
}

// Moves to the next result of the same execution. False has two meanings: FLastUpdateCount is -1
// when there are no more results, and holds the affected rows when the next result is a count.
bool TZMySQLPreparedStatement::GetMoreResults() {
  CloseOpenResultSet();
  if (FClientVersion < 40100 || FMYSQL_STMT == nullptr) return false;
  const int Status = FPlainDriver->stmt_next_result(FMYSQL_STMT);
  if (Status > 0) CheckStmtError(lcExecute, FaSQL);
  // The count starts over here, and CreateResultSet raises it again if rows follow.
  FResultsCount = 0;
  SetLastResultSet(nullptr);
  FLastUpdateCount = -1;
  if (Status == -1) return false;
  if (FPlainDriver->stmt_field_count(FMYSQL_STMT) > 0) {
    SetLastResultSet(CreateResultSet(FWSQL));
    return true;
  }
  FLastUpdateCount = static_cast<int>(FPlainDriver->stmt_affected_rows(FMYSQL_STMT));
  return false;
}

// When the base knows no count, the handle is asked, but only if its current result has no
// columns; for a result with rows the answer stays -1.
int TZMySQLPreparedStatement::GetUpdateCount() {
  int Result = TZAbstractPreparedStatement::GetUpdateCount();
  if (Result == -1 && fMySQL != nullptr && FMYSQL_STMT != nullptr &&
      FPlainDriver->stmt_field_count(FMYSQL_STMT) == 0)
    Result = static_cast<int>(FPlainDriver->stmt_affected_rows(FMYSQL_STMT));
  return Result;
}

}  // namespace tmx
