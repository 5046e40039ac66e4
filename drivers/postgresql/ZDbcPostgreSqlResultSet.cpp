/*
 * Presents a libpq query result as a typed, read-only cursor and moves large objects to and from
 * the server. A result is held whole and read by row number, or arrives row by row: then a reader
 * fills blocks through TZPostgreSQLRowSource and the cursor only goes forward. Open has to see the
 * first PGresult before reading starts, because that result tells the columns. In both modes Value
 * finds a cell's text, and the typed getters parse it. Large-object calls run inside a transaction
 * and report failures as exceptions.
 */
#include "drivers/postgresql/ZDbcPostgreSqlResultSet.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "drivers/postgresql/ZDbcPostgreSqlMetadata.h"
#include "drivers/postgresql/ZDbcPostgreSqlStatement.h"
#include "drivers/postgresql/ZDbcPostgreSqlUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcMomentText.h"
#include "src/dbc/ZDbcReadAhead.h"
#include "src/dbc/ZDbcTimeDuration.h"

namespace tmx {

namespace {

// Type OIDs as PQftype reports them. PostgreSQL fixes the OIDs of its built-in types, so they can
// be compared without asking the catalog.
constexpr std::uint32_t ByteaOid = 17;
constexpr std::uint32_t OidOid = 26;
constexpr std::uint32_t UuidOid = 2950;
constexpr std::uint32_t MoneyOid = 790;
constexpr std::uint32_t NumericOid = 1700;
// Mode flags of the large-object calls. They are separate bits, which WriteBuffer joins when it
// creates an object.
constexpr int InvReadMode = 0x40000;
constexpr int InvWriteMode = 0x20000;

// "24:00:00", with zero fraction digits and a time zone's offset or not.
bool IsEndOfDay(const char* P, std::size_t Len) {
  // "24:00:00.000+02" passes: the zeros are skipped and the scan stops at the plus sign.
  // "24:00:00.5" stops at the 5 and fails, since it lies past the end of the day.
  constexpr std::string_view EndOfDay = "24:00:00";
  if (Len < EndOfDay.size() || std::string_view(P, EndOfDay.size()) != EndOfDay) return false;
  std::size_t I = EndOfDay.size();
  if (I < Len && P[I] == '.')
    for (++I; I < Len && P[I] == '0'; ++I) {
    }
  return I == Len || P[I] == '+' || P[I] == '-';
}

// Any other character counts as 0 without an error, so the caller has to know that the text is
// hexadecimal.
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return 0;
}

// The bytes of a bytea value in hex form ("\x" then two digits per byte).
TBytes HexByteaToBytes(const char* P, std::size_t Len) {
  TBytes Result;
  if (Len < 2) return Result;
  // "\x4142" has length 6 and gives (6 - 2) / 2 = 2 bytes, 0x41 and 0x42. Rounding down drops an
  // odd last digit and keeps both digit reads inside the text.
  const std::size_t Count = (Len - 2) / 2;
  Result.resize(Count);
  for (std::size_t i = 0; i < Count; ++i)
    Result[i] = static_cast<std::uint8_t>(HexValue(P[2 + 2 * i]) << 4 | HexValue(P[3 + 2 * i]));
  return Result;
}

// PostgreSQL gives system columns negative attribute numbers: -3 picks Names[2], "xmin". Ordinary
// columns (above 0) and expressions (0) get null.
const char* SystemColumnName(int ColNo) {
  static const char* const Names[] = {"ctid", "oid", "xmin", "cmin", "xmax", "cmax", "tableoid"};
  return ColNo <= -1 && ColNo >= -7 ? Names[-ColNo - 1] : nullptr;
}

// Runs large-object work inside a transaction: the connection's own when
// auto-commit is off, else one opened and ended here.
class TZLargeObjectTransaction {
 public:
  // A large-object descriptor lives only as long as its transaction. Under auto-commit each call
  // would end its own, so BEGIN holds open, read or write, and close together. The setting is read
  // once, so the end matches the beginning.
  explicit TZLargeObjectTransaction(IZPostgreSQLConnection* Connection)
      : FConnection(Connection), FOwn(Connection->GetAutoCommit()) {
    if (FOwn) Run("BEGIN");
  }
  // Undoes work that never reached Commit, for instance when an exception leaves the scope. An
  // exception escaping from here during that unwinding would end the program, hence the catch.
  ~TZLargeObjectTransaction() {
    if (!FOwn || FDone) return;
    try {
      Run("ROLLBACK");
    } catch (...) {
      // The failure that ended the work is the one reported.
    }
  }
  // FDone is set only after COMMIT came back: if COMMIT raises, the destructor still sends
  // ROLLBACK. In the connection's own transaction nothing is sent, and the caller decides its end.
  void Commit() {
    if (FOwn) Run("COMMIT");
    FDone = true;
  }

 private:
  void Run(const char* SQL) {
    IZPostgreSQLPlainDriver* PD = FConnection->GetPlainDriver().get();
    PGconn* Handle = FConnection->GetConnectionHandle();
    PGresult* Res = PD->ExecuteQuery(Handle, SQL);
    CheckPostgreSQLError(FConnection, PD, Handle, lcTransaction, SQL, Res);
    if (Res) PD->PQclear(Res);
  }

  IZPostgreSQLConnection* FConnection;
  bool FOwn;
  bool FDone = false;
};

// Raises when a large-object call failed: the server's message, or the
// step's name when libpq left none.
void CheckLargeObjectCall(bool Failed, IZPostgreSQLConnection* Connection, const char* Step) {
  if (!Failed) return;
  // There is no PGresult for these calls, so the check gets null and goes by the connection's
  // state. The throw below is reached only when the check raised nothing.
  CheckPostgreSQLError(Connection, Connection->GetPlainDriver().get(), Connection->GetConnectionHandle(),
                       lcOther, Step, nullptr);
  throw EZSQLException(UnicodeString(u"SQL Error: ") + ZRawToUnicode(Step, zCP_us_ascii) + u" failed");
}

}  // namespace

// ---------------------------------------------------------------------------
// Column metadata
// ---------------------------------------------------------------------------

void TZPostgresResultSetMetadata::ClearColumn(TZColumnInfo& ColumnInfo) {
  // The starting state of each column. A column without a source table, such as a computed
  // expression, keeps it and so stays read-only.
  ColumnInfo.ReadOnly = true;
  ColumnInfo.Writable = false;
  ColumnInfo.DefinitelyWritable = false;
  ColumnInfo.CatalogName.clear();
  ColumnInfo.SchemaName.clear();
  ColumnInfo.TableName.clear();
}

// Source tables and columns come from the result's field data (the table's
// OID and attribute number); their facts from the catalog's column rows of
// that table, read once per table.
void TZPostgresResultSetMetadata::LoadColumns() {
  auto* Catalog = dynamic_cast<IZPGDatabaseMetadata*>(FMetadata.get());
  for (auto& Info : FResultSet->ColumnsInfo()) {
    auto* Column = dynamic_cast<TZPGColumnInfo*>(Info.get());
    if (Column == nullptr) continue;
    ClearColumn(*Column);
    // A table OID of 0 means an expression, and attribute numbers of 0 or below mean no ordinary
    // column. Neither has a row to look for in the catalog.
    if (Catalog == nullptr || Column->TableOID == 0 || Column->TableColNo <= 0) continue;
    Ref<IZResultSet> TableColumns = Catalog->GetColumnsByTableOID(Column->TableOID);
    // Columns of the same table may share one result set, whose cursor still stands where the
    // previous column's search ended.
    TableColumns->BeforeFirst();
    while (TableColumns->Next()) {
      const int Position = TableColumns->GetInt(17);
      // The rows rise by attribute number, so a greater one proves the column absent. Dropped
      // columns leave gaps: looking for 3 among 1, 2, 4 ends at 4.
      if (Position > Column->TableColNo) break;
      if (Position == Column->TableColNo) {
        const TZSQLType NativeType = Column->ColumnType;
        FillColumInfoFromGetColumnsRS(*Column, TableColumns.get(), TableColumns->GetString(4));
        Column->ColumnType = NativeType;  // the result's own type decides how cells are read
        break;
      }
    }
  }
  // Set even when no catalog answered, so the columns then count as loaded with their cleared
  // values.
  FLoaded = true;
}

// ---------------------------------------------------------------------------
// TZPostgreSQLResultSet
// ---------------------------------------------------------------------------

TZPostgreSQLResultSet::TZPostgreSQLResultSet(const Ref<IZPostgreSQLPlainDriver>& PlainDriver,
                                             const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                             PGconn* Handle, PGresult* QueryHandle, bool CachedLob,
                                             int ChunkSize, int UndefinedVarcharAsStringLength,
                                             TZPostgreSQLReadAhead ReadAhead)
    : TZAbstractResultSet(Statement, SQL, nullptr, Statement->GetConnection()->GetConSettings()),
      FHandle(Handle),
      FQueryHandle(QueryHandle),
      FPlainDriver(PlainDriver),
      FConnection(Supports<IZPostgreSQLConnection>(Statement->GetConnection())),
      FChunk_Size(ChunkSize),
      FUndefinedVarcharAsStringLength(UndefinedVarcharAsStringLength),
      FCachedLob(CachedLob),
      FReadingAhead(ReadAhead != TZPostgreSQLReadAhead::Off),
      FLogSQL(FReadingAhead ? ZUnicodeToRaw(SQL, zCP_UTF8) : RawByteString()) {
  FMetadata =
      std::make_unique<TZPostgresResultSetMetadata>(Statement->GetConnection()->GetMetadata(), SQL, this);
  SetConcurrency(rcReadOnly);
  FIs_bytea_output_hex = FConnection && FConnection->Is_bytea_output_hex();
  // Has to come before Open, which copies the format's fraction digits into the scale of money
  // columns.
  if (FConnection) FMoneyFormat = FConnection->GetMoneyFormat();
  const TZPOSTGRESQL_API& Api = FPlainDriver->GetPlainFunc();
  // Looked up once, because Value calls through these pointers for each cell it reads from a whole
  // result.
  FGetValue = NeedEntryPoint(Api.PQgetvalue, "PQgetvalue");
  FGetLength = NeedEntryPoint(Api.PQgetlength, "PQgetlength");
  FGetIsNull = NeedEntryPoint(Api.PQgetisnull, "PQgetisnull");
  // The order matters: Open reads the columns from FQueryHandle, and StartReading then gives that
  // handle away.
  Open();
  if (FReadingAhead) StartReading(ReadAhead);
}

TZPostgreSQLResultSet::~TZPostgreSQLResultSet() {
  // Close and StopReading have a try block each, so a failure in Close does not leave the reader
  // running on members about to be destroyed.
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
  try {
    StopReading();
  } catch (...) {
    // The reading ended; a listener's failure is not reported from here.
  }
  ReleaseResult();
}

void TZPostgreSQLResultSet::ReleaseResult() {
  if (FQueryHandle != nullptr) FPlainDriver->PQclear(FQueryHandle);
  // The null makes a second call harmless; closing, resetting and destroying may each come through
  // here.
  FQueryHandle = nullptr;
}

// ---------------------------------------------------------------------------
// Rows read ahead
// ---------------------------------------------------------------------------

// The rows of a result sent in single-row mode: a libpq result per row, the
// first one taken by the statement (it tells the result's columns). The
// server's notices amid the rows are kept for the program's thread, which
// hands them to the logging listeners: the listeners never hear from the
// reader's thread.
class TZPostgreSQLRowSource final : public IZRowSource {
 public:
  TZPostgreSQLRowSource(IZPostgreSQLPlainDriver* PlainDriver, PGconn* Handle, PGresult* FirstRow,
                        std::size_t Columns)
      : FPlainDriver(PlainDriver),
        FHandle(Handle),
        FFirstRow(FirstRow),
        FValues(Columns),
        FLengths(Columns),
        FGetValue(NeedEntryPoint(PlainDriver->GetPlainFunc().PQgetvalue, "PQgetvalue")),
        FGetLength(NeedEntryPoint(PlainDriver->GetPlainFunc().PQgetlength, "PQgetlength")),
        FGetIsNull(NeedEntryPoint(PlainDriver->GetPlainFunc().PQgetisnull, "PQgetisnull")) {
    // From here libpq holds this object's address, so Finish has to run before the object is
    // destroyed: the destructor does not put the earlier processor back.
    FConnectionNotices = FPlainDriver->SetNoticeProcessor(FHandle, KeepNotice, this);
  }

  ~TZPostgreSQLRowSource() override {
    // Still set only when neither ReadBlock nor ReadOut got to it.
    if (FFirstRow != nullptr) FPlainDriver->PQclear(FFirstRow);
  }

  // Returns false together with the last rows, so the caller has to use the block before acting on
  // the answer. Three rows that fit one block come with false at once; rows that exactly fill a
  // block come with true, and the next block is empty with false.
  bool ReadBlock(TZRowBlock& Block) override {
    if (FFirstRow != nullptr) {
      AddRow(Block, FFirstRow);
      // Cleared only after AddRow succeeded: if adding raises, FFirstRow still owns the result and
      // the destructor frees it.
      FPlainDriver->PQclear(std::exchange(FFirstRow, nullptr));
    }
    while (!FEnded && Block.Count() < TZRowBlock::Rows) {
      PGresult* Result = FPlainDriver->PGGetResult(FHandle);
      if (Result == nullptr) {
        // The query ended without the result that ends its rows: the
        // connection's own message tells why.
        FEnded = true;
        if (FError.empty()) FError = FPlainDriver->GetErrorMessage(FHandle);
        break;
      }
      const ExecStatusType Status = FPlainDriver->PQresultStatus(Result);
      if (Status == PGRES_SINGLE_TUPLE) {
        try {
          AddRow(Block, Result);
        } catch (...) {
          // Unlike FFirstRow, this result belongs to no member, so it would leak if AddRow raised.
          FPlainDriver->PQclear(Result);
          throw;
        }
        FPlainDriver->PQclear(Result);
        continue;
      }
      // The end of the rows (an empty result), or an error amid them (the
      // connection lost, a division by zero in the tenth row).
      if (Status != PGRES_TUPLES_OK) KeepError(Result);
      FPlainDriver->PQclear(Result);
      // libpq accepts no new command until PQgetResult has returned null, so what follows the
      // closing result is taken off too.
      ReadOut();
    }
    return !FEnded;
  }

  // Also serves to give up early: the remaining rows are still received, but dropped, which leaves
  // the connection ready for the next command.
  void ReadOut() override {
    if (FFirstRow != nullptr) FPlainDriver->PQclear(std::exchange(FFirstRow, nullptr));
    while (PGresult* Result = FPlainDriver->PGGetResult(FHandle)) FPlainDriver->PQclear(Result);
    FEnded = true;
  }

  void Finish(bool OutOfMemory) override {
    // A server error already kept goes before the memory message, because it came first.
    if (OutOfMemory && FError.empty()) FError = "out of memory for the rows of the result";
    // Hands the notices back to the processor found at construction, with a null argument; that
    // processor must not depend on one.
    FPlainDriver->SetNoticeProcessor(FHandle, FConnectionNotices, nullptr);
  }

  // Hands the notices kept so far to the logging listeners.
  void LogNotices() {
    // Called for each row fetched, so the atomic flag spares the lock when there is nothing to
    // log.
    if (!FHasNotices.load(std::memory_order_acquire)) return;
    std::vector<RawByteString> Notices;
    {
      std::lock_guard<std::mutex> Lock(FNoticesLock);
      Notices.swap(FNotices);
      // Cleared under the lock under which KeepNotice sets it, so a notice arriving meanwhile
      // cannot lose its flag. The lock gives the ordering, and relaxed is enough.
      FHasNotices.store(false, std::memory_order_relaxed);
    }
    // Logged after the lock is released: a slow listener does not hold up the reader, and a
    // listener may raise without the lock held.
    for (const RawByteString& Notice : Notices) LogPostgreSQLNotice(Notice.c_str());
  }

  // The error that ended the rows (empty: they ended with the last) and its
  // SQLSTATE.
  const RawByteString& Error() const { return FError; }
  const RawByteString& SQLState() const { return FSQLState; }

 private:
  void AddRow(TZRowBlock& Block, const PGresult* Row) {
    for (std::size_t I = 0; I < FValues.size(); ++I) {
      const int Column = static_cast<int>(I);
      const int Len = FGetLength(Row, 0, Column);
      // A null pointer stands for NULL, while an empty string keeps a valid pointer with length 0.
      // Only a length of 0 leaves that question open.
      FValues[I] = Len == 0 && FGetIsNull(Row, 0, Column) != 0 ? nullptr : FGetValue(Row, 0, Column);
      FLengths[I] = static_cast<std::size_t>(Len);
    }
    // The pointers lead into the libpq result, which ReadBlock clears right after this call. They
    // must not be used beyond it.
    Block.Add(FValues.data(), FLengths.data(), FValues.size());
  }

  static void KeepNotice(void* Source, const char* Message) {
    auto* Self = static_cast<TZPostgreSQLRowSource*>(Source);
    try {
      std::lock_guard<std::mutex> Lock(Self->FNoticesLock);
      Self->FNotices.emplace_back(Message ? Message : "");
      // Pairs with the acquire load in LogNotices, which looks at the flag before taking the lock.
      Self->FHasNotices.store(true, std::memory_order_release);
    } catch (...) {
      // Nothing may cross back into libpq; a notice without memory is lost.
    }
  }

  void KeepError(const PGresult* Result) {
    // The first error is the cause; whatever follows it must not replace it.
    if (!FError.empty()) return;
    const char* Text = FPlainDriver->GetResultErrorMessage(Result);
    // A result may carry no text of its own, for instance after a lost connection; the
    // connection's message then stands in.
    FError = Text != nullptr && *Text != 0 ? Text : FPlainDriver->GetErrorMessage(FHandle);
    FSQLState = FPlainDriver->GetResultErrorField(Result, PG_DIAG_SQLSTATE);
  }

  IZPostgreSQLPlainDriver* FPlainDriver;
  PGconn* FHandle;
  PGresult* FFirstRow;
  bool FEnded = false;
  // Working space for one row, sized once from the column count, so that AddRow allocates nothing
  // itself.
  std::vector<const char*> FValues;
  std::vector<std::size_t> FLengths;
  decltype(&::PQgetvalue) FGetValue;
  decltype(&::PQgetlength) FGetLength;
  decltype(&::PQgetisnull) FGetIsNull;
  RawByteString FError;
  RawByteString FSQLState;
  PQnoticeProcessor FConnectionNotices = nullptr;
  std::mutex FNoticesLock;
  std::vector<RawByteString> FNotices;
  std::atomic<bool> FHasNotices{false};
};

void TZPostgreSQLResultSet::StartReading(TZPostgreSQLReadAhead ReadAhead) {
  // Open filled FpgOIDTypes with one entry per column, so its size is the column count.
  const std::size_t Columns = FpgOIDTypes.size();
  FRowValues.assign(Columns, nullptr);
  FRowLengths.assign(Columns, 0);
  // The first row's result told the columns; its row is the first one read.
  auto Source = std::make_unique<TZPostgreSQLRowSource>(FPlainDriver.get(), FHandle,
                                                        std::exchange(FQueryHandle, nullptr), Columns);
  // A borrowed pointer: the reader owns the source, and StopReading clears this one when the
  // reading ends.
  FSource = Source.get();
  // Streamed reading lets the reader run StreamedBlocksAhead blocks in front of the cursor; the
  // other modes pass 0 for that number.
  FRows.Start(TZRowReader::Start(
      FHandle, std::move(Source), Columns,
      ReadAhead == TZPostgreSQLReadAhead::Streamed ? TZRowReader::StreamedBlocksAhead : 0));
}

// Takes ownership of FirstRow. Open is not run again, so the new result must have the columns of
// the old one: their count and types are kept. The old reading ends first, as it uses the same
// connection.
void TZPostgreSQLResultSet::ReadAheadAgain(PGresult* FirstRow, TZPostgreSQLReadAhead ReadAhead) {
  StopReading();
  ReleaseResult();
  FQueryHandle = FirstRow;
  StartReading(ReadAhead);
}

void TZPostgreSQLResultSet::StopReading() {
  // Holding the stopped reader here keeps its source alive until the last notices are logged
  // below.
  const std::shared_ptr<TZRowReader> Stopped = FRows.Stop();
  // Cleared before logging, so a later call finds no source and does nothing more.
  TZPostgreSQLRowSource* Source = std::exchange(FSource, nullptr);
  if (Source != nullptr) Source->LogNotices();
}

bool TZPostgreSQLResultSet::MoveToNextRowRead() {
  if (!FRows.Active()) return false;
  FSource->LogNotices();
  if (FRows.NextRow(FRowValues.size(), FRowValues.data(), FRowLengths.data())) return true;
  // Copied first, because StopReading lets go of the source that holds both texts.
  const RawByteString Error = FSource->Error(), SQLState = FSource->SQLState();
  StopReading();
  // The error surfaces while rows are fetched, long after the statement was sent; the SQL text
  // kept at construction is what lets it be reported with its statement.
  if (!Error.empty())
    RaisePostgreSQLError(FStatement->GetConnection().get(), lcExecute, FLogSQL, Error, SQLState);
  return false;
}

bool TZPostgreSQLResultSet::MoveAbsoluteReadAhead(int Row) {
  if (FClosed) return false;
  // Rows already passed are gone. This also refuses negative positions, which count from an end
  // that is not known yet.
  if (Row < FRowNo) RaiseForwardOnlyException();
  // With a limit of 10, asking for row 11 ends the reading and leaves the cursor after the last
  // row fetched.
  if (FMaxRows > 0 && Row > FMaxRows) {
    StopReading();
    FRowNo = FLastRowNo + 1;
    return false;
  }
  // Going from row 2 to row 5 fetches three rows and drops the first two. FLastRowNo grows with
  // the cursor, so it counts the rows seen so far and not the whole result.
  while (FRowNo < Row) {
    if (!MoveToNextRowRead()) {
      FRowNo = FLastRowNo + 1;
      return false;
    }
    FLastRowNo = ++FRowNo;
  }
  return OnRow();
}

bool TZPostgreSQLResultSet::IsLast() {
  if (!FReadingAhead) return TZAbstractResultSet::IsLast();
  if (!OnRow()) return false;
  // At the limit no further row will be handed out, whether the server has more or not.
  if (FMaxRows > 0 && FRowNo >= FMaxRows) return true;
  // The row count is unknown while reading, so only the reader can tell whether another row
  // follows.
  return !FRows.HasMoreRows();
}

void TZPostgreSQLResultSet::DefinePostgreSQLToSQLType(TZPGColumnInfo& Column, std::uint32_t Oid) {
  switch (Oid) {
    case ByteaOid:
      if (FConnection && FConnection->IsOidAsBlob()) Column.Precision = 256;
      break;
    case 19:
      Column.Precision =
          FConnection &&
                  (FConnection->GetServerMajorVersion() < 7 ||
                   (FConnection->GetServerMajorVersion() == 7 && FConnection->GetServerMinorVersion() < 3))
              ? 32
              : 64;
      break;
    case 24:
      Column.Precision = 64;
      break;
    case 650:
    case 869:
      Column.Precision = 100;
      break;
    case MoneyOid:
      // Its scale is the session's fraction digits: a money edit keeps them.
      Column.Currency = true;
      // FMoneyFormat has to be set by now, which is why the constructor reads it before calling
      // Open.
      Column.Scale = FMoneyFormat.FractionDigits;
      break;
    case 829:
      Column.Precision = 17;
      break;
    case 1186:
      Column.Precision = 32;
      break;
    default:
      break;
  }
  Column.ColumnType = PostgreSQLToSQLType(FConSettings, FConnection && FConnection->IsOidAsBlob(), Oid);
  // A type without a mapping is still readable in its text form, so it becomes a read-only string
  // of 255 characters.
  if (Column.ColumnType == stUnknown) {
    Column.ColumnType = stString;
    Column.Precision = 255;
    Column.ReadOnly = true;
  }
}

// numeric(p,s) carries p and s in its type modifier (less 4); without them
// it holds any number of digits. Wider than a double: a big decimal; and
// without places too, which a double column's metadata (scale 0) could not
// tell from a float8.
void TZPostgreSQLResultSet::DefineNumericPrecision(TZPGColumnInfo& Column, int TypeModifier) {
  if (TypeModifier < 4) {
    Column.ColumnType = stBigDecimal;
    return;
  }
  // numeric(10,2) has the modifier 655366. Less 4 that is 655362, with 10 in the upper 16 bits and
  // 2 in the lower.
  Column.Precision = (TypeModifier - 4) >> 16;
  Column.Scale = (TypeModifier - 4) & 0xFFFF;
  // numeric(5,0) becomes a big decimal by its scale alone, although a double could hold its
  // digits.
  if (Column.Precision > DoubleDecimalDigits || Column.Scale == 0) Column.ColumnType = stBigDecimal;
}

void TZPostgreSQLResultSet::Open() {
  if (FResultSetConcurrency == rcUpdatable)
    throw EZSQLException(ZRawToUnicode(SLiveResultSetsAreNotSupported, zCP_UTF8));
  if (FQueryHandle == nullptr) throw EZSQLException(ZRawToUnicode(SCanNotRetrieveResultSetData, zCP_UTF8));
  // Read ahead, the rows are counted as they come.
  FLastRowNo = FReadingAhead ? 0 : FPlainDriver->GetRowCount(FQueryHandle);
  FColumnsInfo.clear();
  const int Count = FPlainDriver->GetFieldCount(FQueryHandle);
  FpgOIDTypes.assign(static_cast<std::size_t>(Count), 0);
  // Two code pages are kept apart: TextCP falls back to UTF-8, since column labels must be decoded
  // somehow, while ClientCP goes to the columns as it is, even when it is none.
  const std::uint16_t ClientCP = FConSettings->ClientCodePage ? FConSettings->ClientCodePage->CP : zCP_NONE;
  const std::uint16_t TextCP = ClientCP == zCP_NONE ? zCP_UTF8 : ClientCP;
  for (int i = 0; i < Count; ++i) {
    auto Column = std::make_unique<TZPGColumnInfo>();
    Column->TableOID = FPlainDriver->PQftable(FQueryHandle, i);
    Column->TableColNo = FPlainDriver->PQftablecol(FQueryHandle, i);
    if (const char* SystemName = SystemColumnName(Column->TableColNo))
      Column->ColumnName = ZRawToUnicode(SystemName, zCP_us_ascii);
    Column->ColumnLabel = ZRawToUnicode(FPlainDriver->PQfname(FQueryHandle, i), TextCP);
    Column->ColumnDisplaySize = 0;
    Column->Scale = 0;
    Column->Precision = 0;
    Column->AutoIncrement = false;
    Column->Signed = false;
    Column->Nullable = ntNullable;
    std::uint32_t Oid = FPlainDriver->PQftype(FQueryHandle, i);
    const int Size = FPlainDriver->PQfsize(FQueryHandle, i);
    const int Mod = FPlainDriver->GetFieldMode(FQueryHandle, i);
    DefinePostgreSQLToSQLType(*Column, Oid);
    if (Oid == NumericOid) DefineNumericPrecision(*Column, Mod);
    // varchar(20) has size -1 and modifier 24, which gives 20. An int4 has size 4 and modifier -1,
    // which gives 4. With neither known the result is 0, never negative.
    if (Column->Precision == 0) Column->Precision = std::max(std::max(Size, Mod - 4), 0);
    if (Column->ColumnType == stString || Column->ColumnType == stUnicodeString) {
      // Modifier and size of -1 mark a varchar declared without a length. A configured length
      // makes it a bounded string; otherwise it is treated as a text from here on.
      if (Oid == 1043 && Mod == -1 && Size == -1) {
        if (FUndefinedVarcharAsStringLength > 0) {
          Column->Precision = FUndefinedVarcharAsStringLength;
        } else {
          Oid = 25;  // no declared length: a text
          DefinePostgreSQLToSQLType(*Column, Oid);
        }
      } else if (Column->ColumnLabel == u"expr" || Column->Precision == 0) {
        Column->Precision = 255;
      }
    }
    if (Column->ColumnType == stString) {
      const int MaxBytes = FConSettings->ClientCodePage ? FConSettings->ClientCodePage->CharWidth : 1;
      // Room for the widest characters: 20 characters at 4 bytes each need 80 bytes.
      Column->CharOctedLength = Column->Precision * MaxBytes;
      Column->ColumnDisplaySize = Column->Precision;
    } else if (Column->ColumnType == stUnicodeString) {
      // Two bytes for each UTF-16 unit, so a precision of 20 gives 40.
      Column->CharOctedLength = 2 * Column->Precision;
      Column->ColumnDisplaySize = Column->Precision;
    }
    const bool Textual = Column->ColumnType == stString || Column->ColumnType == stUnicodeString ||
                         Column->ColumnType == stAsciiStream || Column->ColumnType == stUnicodeStream;
    Column->ColumnCodePage = Textual ? ClientCP : zCP_NONE;
    // Stores the OID as possibly replaced above, so a varchar without a length also counts as a
    // text when its cells are read.
    FpgOIDTypes[static_cast<std::size_t>(i)] = Oid;
    FColumnsInfo.push_back(std::move(Column));
  }
  // Left to the end, when the column list is complete.
  TZAbstractResultSet::Open();
}

void TZPostgreSQLResultSet::ResetCursor() {
  if (FClosed) return;
  ReleaseResult();
  // A reset cursor must not leave a reader on the connection, because the statement may run its
  // next query there.
  StopReading();
  TZAbstractResultSet::ResetCursor();
}

void TZPostgreSQLResultSet::AfterClose() {
  ReleaseResult();
  StopReading();
  TZAbstractResultSet::AfterClose();
}

bool TZPostgreSQLResultSet::MoveAbsolute(int Row) {
  if (FReadingAhead) return MoveAbsoluteReadAhead(Row);
  // No result, not closed and before the first row: this is the state after ResetCursor, and the
  // statement may hold a newer result by now.
  if (FQueryHandle == nullptr && !FClosed && FRowNo == 0) {
    // Re-executed statement: take its newest result.
    if (auto* Statement = dynamic_cast<IZPGSQLPreparedStatement*>(FStatement.get())) {
      FQueryHandle = Statement->GetLastQueryHandle();
      if (FQueryHandle != nullptr) FLastRowNo = FPlainDriver->GetRowCount(FQueryHandle);
    }
  }
  if (FMaxRows > 0 && Row > FMaxRows) {
    // Nothing can be read again from a forward-only result past its limit, so its memory is freed
    // at once.
    if (FResultSetType == rtForwardOnly) ReleaseResult();
    return false;
  }
  // Negative positions count from the end: with 10 rows, -1 becomes 10 and -10 becomes 1.
  // Positions before the first row stop at 0.
  if (Row < 0) Row = std::max(FLastRowNo + Row + 1, 0);
  if (FResultSetType == rtForwardOnly && Row < FRowNo) RaiseForwardOnlyException();
  bool Moved = false;
  // One place past the last row is allowed and leaves the cursor after the end. Anything further
  // leaves FRowNo where it was.
  if (Row <= FLastRowNo + 1) {
    FRowNo = Row;
    Moved = Row >= 1 && Row <= FLastRowNo;
  }
  // Running off either end of a forward-only result finishes it, so the rows are freed without
  // waiting for Close.
  if (!Moved && FResultSetType == rtForwardOnly) ReleaseResult();
  return Moved;
}

const char* TZPostgreSQLResultSet::Value(int ColumnIndex, std::size_t& Len) const {
  Len = 0;
  if (!OnRow()) return nullptr;
  // Callers count columns from 1, libpq from 0; the same holds for rows below.
  const int Column = ColumnIndex - 1;
  if (FReadingAhead) {
    if (Column < 0 || static_cast<std::size_t>(Column) >= FRowValues.size()) return nullptr;
    Len = FRowLengths[static_cast<std::size_t>(Column)];
    return FRowValues[static_cast<std::size_t>(Column)];
  }
  // libpq gives a NULL (and a column out of range) the length 0: only an
  // empty cell needs the NULL flag asked for.
  const int Row = FRowNo - 1;
  // The length is signed in libpq but not negative for a cell, so the cast keeps its value.
  Len = static_cast<std::size_t>(FGetLength(FQueryHandle, Row, Column));
  if (Len == 0 && FGetIsNull(FQueryHandle, Row, Column) != 0) return nullptr;
  return FGetValue(FQueryHandle, Row, Column);
}

const char* TZPostgreSQLResultSet::Cell(int ColumnIndex, std::size_t& Len) {
  const char* P = Value(ColumnIndex, Len);
  // Records whether the last cell read was NULL, which the getters themselves cannot show, since
  // they give 0 or an empty value for it.
  LastWasNull = P == nullptr;
  // CHAR(n) values come padded with blanks: "ab" in a CHAR(5) arrives with length 5 and leaves
  // with 2. Only the length shrinks; the text behind the pointer is unchanged.
  if (P != nullptr && IsCharColumn(ColumnIndex))
    while (Len > 0 && P[Len - 1] == ' ') --Len;
  return P;
}

bool TZPostgreSQLResultSet::IsNull(int ColumnIndex) {
  std::size_t Len;
  // Goes to Value and not to Cell, so asking leaves LastWasNull as the last read set it.
  return Value(ColumnIndex, Len) == nullptr;
}

const char* TZPostgreSQLResultSet::GetPAnsiChar(int ColumnIndex, std::size_t& Len) {
  return Cell(ColumnIndex, Len);
}

const char* TZPostgreSQLResultSet::GetPAnsiChar(int ColumnIndex) {
  std::size_t Len;
  const char* P = Value(ColumnIndex, Len);
  return P != nullptr ? P : "";
}

RawByteString TZPostgreSQLResultSet::InternalGetString(int ColumnIndex) {
  std::size_t Len;
  const char* P = Cell(ColumnIndex, Len);
  return P ? RawByteString(P, Len) : RawByteString();
}

UTF8String TZPostgreSQLResultSet::GetUTF8String(int ColumnIndex) {
  std::size_t Len;
  const char* P = Cell(ColumnIndex, Len);
  if (P == nullptr) return UTF8String();
  const std::uint16_t CP = FConSettings->ClientCodePage ? FConSettings->ClientCodePage->CP : zCP_UTF8;
  // A bytea cell is a plain ASCII rendering of bytes, so converting it between code pages would
  // gain nothing.
  if (CP == zCP_UTF8 || TypeOid(ColumnIndex) == ByteaOid) return UTF8String(P, Len);
  return ZUnicodeToRaw(PRawToUnicode(P, Len, CP), zCP_UTF8);
}

bool TZPostgreSQLResultSet::GetBoolean(int ColumnIndex) {
  std::size_t Len;
  const char* P = Cell(ColumnIndex, Len);
  return P != nullptr && StrToBoolEx(RawByteString(P, Len), true);
}

std::int32_t TZPostgreSQLResultSet::GetInt(int ColumnIndex) {
  // Read as 64 bits first and then checked against the narrower range, so a value too wide raises
  // instead of being cut.
  return CheckedInteger<std::int32_t>(GetLong(ColumnIndex), ColumnIndex);
}

// Numbers read from their text: "42.00" and "12.5" are 42 and 12, a value
// beyond the type raises; a money text is its currency value.
std::uint64_t TZPostgreSQLResultSet::GetULong(int ColumnIndex) {
  // A money text has a currency sign and separators that the number parser does not expect, so it
  // goes through GetBigDecimal and GetCurrency.
  if (TypeOid(ColumnIndex) == MoneyOid) return CheckedUInt64(GetBigDecimal(ColumnIndex), ColumnIndex);
  std::size_t Len;
  const char* P = Cell(ColumnIndex, Len);
  return P ? UInt64FromNumberText(P, Len, ColumnIndex) : 0;
}

std::int64_t TZPostgreSQLResultSet::GetLong(int ColumnIndex) {
  if (TypeOid(ColumnIndex) == MoneyOid) return CheckedInt64(GetBigDecimal(ColumnIndex), ColumnIndex);
  std::size_t Len;
  const char* P = Cell(ColumnIndex, Len);
  return P ? Int64FromNumberText(P, Len, ColumnIndex) : 0;
}

float TZPostgreSQLResultSet::GetFloat(int ColumnIndex) {
  return static_cast<float>(GetDouble(ColumnIndex));
}

double TZPostgreSQLResultSet::GetDouble(int ColumnIndex) {
  // Money texts carry a currency sign and thousands groups.
  if (TypeOid(ColumnIndex) == MoneyOid)
    return static_cast<double>(GetCurrency(ColumnIndex).Scaled) / Currency::Scale;
  std::size_t Len;
  const char* P = Cell(ColumnIndex, Len);
  return P ? FloatFromNumberText<double>(P, Len, ColumnIndex) : 0;
}

Extended TZPostgreSQLResultSet::GetBigDecimal(int ColumnIndex) {
  if (TypeOid(ColumnIndex) == MoneyOid)
    return static_cast<Extended>(GetCurrency(ColumnIndex).Scaled) / Currency::Scale;
  std::size_t Len;
  const char* P = Cell(ColumnIndex, Len);
  return P ? FloatFromNumberText<Extended>(P, Len, ColumnIndex) : 0;
}

// A NUMERIC of any scale is read exactly to four places ("12.34567" is
// 12.3457); a value beyond the currency range raises.
Currency TZPostgreSQLResultSet::GetCurrency(int ColumnIndex) {
  std::size_t Len;
  const char* P = Cell(ColumnIndex, Len);
  if (P == nullptr) return Currency();
  if (TypeOid(ColumnIndex) == MoneyOid) {
    // The session's monetary format tells the decimal point from a
    // thousands separator ("1.234" is 1234 or 1.234 by its fraction digits).
    RawByteString Plain;
    // Two attempts: the format known so far, then the session's present one, which may have
    // changed since the result was opened. The error is raised only if both fail.
    if (!PlainMoneyText(P, Len, FMoneyFormat, Plain) && !ReadMoneyUnderNewDigits(P, Len, Plain))
      RaiseNotANumber(std::string(P, Len), ColumnIndex);
    return CurrencyFromNumberText(Plain.data(), Plain.size(), ColumnIndex);
  }
  return CurrencyFromNumberText(P, Len, ColumnIndex);
}

bool TZPostgreSQLResultSet::TakeSessionMoneyDigits() {
  // While rows are still streaming the connection is busy with them and cannot take the query that
  // asks for the format.
  if (!FConnection || FReadingAhead) return false;
  TZMoneyFormat Format;
  try {
    Format = FConnection->RereadMoneyFormat();
  } catch (const std::exception&) {
    // A transaction the server already failed answers nothing: the format
    // known stays.
    return false;
  }
  const bool Changed = !(Format == FMoneyFormat);
  FMoneyFormat = Format;
  // False for an unchanged format, because the same text would only fail again under it.
  return Changed;
}

bool TZPostgreSQLResultSet::ReadMoneyUnderNewDigits(const char* P, std::size_t Len, RawByteString& Plain) {
  return TakeSessionMoneyDigits() && PlainMoneyText(P, Len, FMoneyFormat, Plain);
}

// A date or time column's value that no date-time holds ('infinity', a BC
// date, a year past 9999) raises, naming the value: neither NULL nor the
// calendar's first day stands in for it. Other text that is no date reads
// as NULL.
TDateTime TZPostgreSQLResultSet::HeldDateTime(TDateTime Value, bool Failed, const char* P, std::size_t Len,
                                              int ColumnIndex) {
  // The parser's failure flag decides, not the value: 0 is a valid date-time as well.
  if (!Failed) return Value;
  switch (PostgreSQLToSQLType(FConSettings, false, TypeOid(ColumnIndex))) {
    case stDate:
    case stTime:
    case stTimestamp: {
      const std::string Message = "Value '" + std::string(P, Len) + "' of column " + std::to_string(ColumnIndex) +
                                  " is no date-time the platform holds (years 1 to 9999)";
      double Days = 0;
      // The number of days goes along when the text can still be worked out, so a handler has more
      // than the message to go by.
      if (IsoMomentTextToDays(std::string_view(P, Len), Days)) throw EZValueNotHeld(Message, Days);
      throw EZValueNotHeld(Message);
    }
    default:
      // Cell has already marked this cell as not NULL, so the flag must be turned here for the
      // returned 0 to read as NULL.
      LastWasNull = true;
      return 0;
  }
}

TDateTime TZPostgreSQLResultSet::GetDate(int ColumnIndex) {
  std::size_t Len;
  const char* P = Cell(ColumnIndex, Len);
  if (P == nullptr) return 0;
  const TZFormatSettings& Format = FConSettings->ReadFormatSettings;
  bool Failed = false;
  // The length tells a plain date from a timestamp: a text longer or shorter than the date format
  // is parsed as a timestamp and its time cut off.
  if (Len == Format.DateFormatLen)
    return HeldDateTime(RawSQLDateToDateTime(P, Len, Format, Failed), Failed, P, Len, ColumnIndex);
  const TDateTime Stamp = RawSQLTimeStampToDateTime(P, Len, Format, Failed);
  // The whole part of a date-time is its day: 45000.75 becomes 45000. The cut happens before the
  // failure check, which ignores the value when the parse failed.
  return HeldDateTime(std::trunc(Stamp), Failed, P, Len, ColumnIndex);
}

// A time of day, or 24:00:00 (the end of the day a TIME holds): one day.
TDateTime TZPostgreSQLResultSet::GetTime(int ColumnIndex) {
  std::size_t Len;
  const char* P = Cell(ColumnIndex, Len);
  if (P == nullptr) return 0;
  // Has to come before the parsing: 1 is a full day and lies outside the times of day, which run
  // from 0 up to but not including 1.
  if (IsEndOfDay(P, Len)) return 1;
  const TZFormatSettings& Format = FConSettings->ReadFormatSettings;
  bool Failed = false;
  // A time may lack its fraction: with a format of 12 characters, as in hh:nn:ss.zzz, lengths 8 to
  // 12 are taken as a time. Adding 4 to Len avoids a subtraction that could fall below zero.
  if (Len + 4 >= Format.TimeFormatLen && Len <= Format.TimeFormatLen)
    return HeldDateTime(RawSQLTimeToDateTime(P, Len, Format, Failed), Failed, P, Len, ColumnIndex);
  const TDateTime Stamp = RawSQLTimeStampToDateTime(P, Len, Format, Failed);
  return HeldDateTime(TimeOfDay(Stamp), Failed, P, Len, ColumnIndex);
}

TDateTime TZPostgreSQLResultSet::GetTimestamp(int ColumnIndex) {
  std::size_t Len;
  const char* P = Cell(ColumnIndex, Len);
  if (P == nullptr) return 0;
  bool Failed = false;
  const TDateTime Stamp = RawSQLTimeStampToDateTime(P, Len, FConSettings->ReadFormatSettings, Failed);
  return HeldDateTime(Stamp, Failed, P, Len, ColumnIndex);
}

TBytes TZPostgreSQLResultSet::GetBytes(int ColumnIndex) {
  std::size_t Len;
  const char* P = Cell(ColumnIndex, Len);
  if (P == nullptr) return TBytes();
  switch (TypeOid(ColumnIndex)) {
    case ByteaOid: {
      // The server writes bytea in hex or in the older escape form by its settings, so the cell's
      // own first two characters decide.
      if (Len >= 2 && P[0] == '\\' && P[1] == 'x') return HexByteaToBytes(P, Len);
      if (FPlainDriver->SupportsDecodeBYTEA()) {
        std::size_t OutLen = 0;
        unsigned char* Bytes =
            FPlainDriver->UnescapeBytea(reinterpret_cast<const unsigned char*>(P), &OutLen);
        TBytes Result(Bytes, Bytes + (Bytes ? OutLen : 0));
        // libpq allocated this buffer, so it has to go back through libpq's own free function.
        if (Bytes) FPlainDriver->FreeMem(Bytes);
        return Result;
      }
      return TBytes(P, P + Len);
    }
    case UuidOid: {
      // A UUID is 16 bytes in binary form, against 36 characters as text.
      TBytes Result(16);
      ValidGUIDToBinary(RawByteString(P, Len).c_str(), Result.data());
      return Result;
    }
    case OidOid: {
      // The cell holds only the object's number; the bytes are fetched from the server by the
      // blob's GetBytes.
      Ref<TZPostgreSQLOidBlob> Blob = MakeRef<TZPostgreSQLOidBlob>(
          FConnection, nullptr, 0, static_cast<std::uint32_t>(RawToInt64Def(RawByteString(P, Len), 0)),
          FChunk_Size);
      return Blob->GetBytes();
    }
    default: {
      const RawByteString Decoded = DecodeString(RawByteString(P, Len));
      return TBytes(Decoded.begin(), Decoded.end());
    }
  }
}

Ref<IZBlob> TZPostgreSQLResultSet::GetBlob(int ColumnIndex) {
  std::size_t Len;
  const char* P = Cell(ColumnIndex, Len);
  const std::uint32_t Oid = TypeOid(ColumnIndex);
  if (Oid == OidOid && FConnection && FConnection->IsOidAsBlob()) {
    const auto BlobOid = P ? static_cast<std::uint32_t>(RawToInt64Def(RawByteString(P, Len), 0)) : 0u;
    // A NULL cell still gives a blob object here, with OID 0, where other column types give null
    // below. ReadLob takes OID 0 as nothing to fetch.
    return MakeRef<TZPostgreSQLOidBlob>(FConnection, nullptr, 0, BlobOid, FChunk_Size);
  }
  if (P == nullptr) return nullptr;
  if (Oid == ByteaOid) {
    const TBytes Bytes = GetBytes(ColumnIndex);
    return TZAbstractBlob::CreateWithData(Bytes.data(), static_cast<std::int32_t>(Bytes.size()));
  }
  const std::uint16_t CP = FConSettings->ClientCodePage ? FConSettings->ClientCodePage->CP : zCP_NONE;
  return TZAbstractCLob::CreateWithData(P, static_cast<std::uint32_t>(Len), CP, FConSettings);
}

// ---------------------------------------------------------------------------
// Large objects
// ---------------------------------------------------------------------------

TZPostgreSQLOidBlob::TZPostgreSQLOidBlob(const Ref<IZPostgreSQLConnection>& Connection, const void* Data,
                                         std::int32_t Size, std::uint32_t BlobOid, int ChunkSize)
    : TZAbstractUnCachedBlob(Data, Size), FConnection(Connection), FBlobOid(BlobOid), FChunk_Size(ChunkSize) {
  // A size of 0 would never end the read loop nor advance the write loop, so anything not positive
  // is replaced.
  if (FChunk_Size <= 0) FChunk_Size = 4096;
}

void TZPostgreSQLOidBlob::ReadLob() {
  // The server is asked only for an object that exists, was not read yet and was not changed here;
  // reading it again would overwrite changes not yet written.
  if (FLoaded || FUpdated || FBlobOid == 0) {
    TZAbstractUnCachedBlob::ReadLob();
    return;
  }
  IZPostgreSQLPlainDriver* PD = FConnection->GetPlainDriver().get();
  PGconn* Handle = FConnection->GetConnectionHandle();
  // Stands before the object is opened, and an exception from any step below rolls back through
  // its destructor.
  TZLargeObjectTransaction Transaction(FConnection.get());
  const int Fd = PD->OpenLargeObject(Handle, FBlobOid, InvReadMode);
  CheckLargeObjectCall(Fd < 0, FConnection.get(), "Read Large Object");
  RawByteString Data;
  std::vector<char> Buffer(static_cast<std::size_t>(FChunk_Size) + 1);
  for (;;) {
    const int Read = PD->ReadLargeObject(Handle, Fd, Buffer.data(), static_cast<std::size_t>(FChunk_Size));
    if (Read < 0) {
      PD->CloseLargeObject(Handle, Fd);
      CheckLargeObjectCall(true, FConnection.get(), "Read Large Object");
    }
    Data.append(Buffer.data(), static_cast<std::size_t>(Read));
    // A short read marks the end. With chunks of 4096, an object of 10000 bytes comes as 4096,
    // 4096 and 1808; one of exactly 8192 needs a third read that returns 0.
    if (Read < FChunk_Size) break;
  }
  CheckLargeObjectCall(PD->CloseLargeObject(Handle, Fd) < 0, FConnection.get(), "Close Large Object");
  Transaction.Commit();
  // Stored only after the whole object was read and the transaction ended, so a failure leaves no
  // partial content behind.
  StoreCopy(Data.data(), static_cast<std::int64_t>(Data.size()));
  TZAbstractUnCachedBlob::ReadLob();
}

std::uint32_t TZPostgreSQLOidBlob::WriteBuffer(const void* Buffer, std::int32_t Len) {
  // A negative length stands for NULL: nothing is written, and the OID becomes 0.
  if (Len < 0) {
    FBlobOid = 0;
    return 0;
  }
  IZPostgreSQLPlainDriver* PD = FConnection->GetPlainDriver().get();
  PGconn* Handle = FConnection->GetConnectionHandle();
  TZLargeObjectTransaction Transaction(FConnection.get());
  // Without an object yet, the server creates one and chooses its OID, which is kept for later
  // reads. The creation belongs to the same transaction as the write, so under auto-commit a
  // failed write leaves no empty object on the server.
  if (FBlobOid == 0) {
    FBlobOid = PD->CreateLargeObject(Handle, InvReadMode | InvWriteMode);
    CheckLargeObjectCall(FBlobOid == 0, FConnection.get(), "Create Large Object");
  }
  const int Fd = PD->OpenLargeObject(Handle, FBlobOid, InvWriteMode);
  CheckLargeObjectCall(Fd < 0, FConnection.get(), "Open Large Object");
  const char* P = static_cast<const char*>(Buffer);
  for (std::int32_t Done = 0; Done < Len;) {
    // 10000 bytes with chunks of 4096 go out as 4096, 4096 and 1808.
    const int Piece = std::min(FChunk_Size, Len - Done);
    const int Written = PD->WriteLargeObject(Handle, Fd, P + Done, static_cast<std::size_t>(Piece));
    if (Written != Piece) PD->CloseLargeObject(Handle, Fd);
    // A short write counts as a failure and is not continued from where it stopped.
    CheckLargeObjectCall(Written != Piece, FConnection.get(), "Write Large Object");
    Done += Piece;
  }
  CheckLargeObjectCall(PD->CloseLargeObject(Handle, Fd) < 0, FConnection.get(), "Close Large Object");
  Transaction.Commit();
  // The caller has to store this OID in a row: the object itself is otherwise not connected to any
  // table.
  return FBlobOid;
}

void TZPostgreSQLOidBlob::WriteLob() {
  WriteBuffer(FBlobData, FBlobSize);
}

Ref<IZBlob> TZPostgreSQLOidBlob::Clone(bool Empty) {
  // A full copy needs the bytes in memory before it can take them.
  if (!Empty) LoadIfNeeded();
  return MakeRef<TZPostgreSQLOidBlob>(FConnection, Empty ? nullptr : FBlobData, Empty ? 0 : FBlobSize,
                                      FBlobOid, FChunk_Size);
}

std::uint32_t WriteLargeObject(IZPostgreSQLConnection* Connection, IZBlob* Lob, int ChunkSize) {
  // Starts from OID 0, so a new object is created for each call with data; a blob of negative
  // length creates none and gives 0.
  Ref<TZPostgreSQLOidBlob> Blob =
      MakeRef<TZPostgreSQLOidBlob>(Ref<IZPostgreSQLConnection>(Connection), nullptr, 0, 0u, ChunkSize);
  return Blob->WriteBuffer(Lob->GetBuffer(), Lob->Length());
}

}  // namespace tmx
