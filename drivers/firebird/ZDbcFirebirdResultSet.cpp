/*
 * Turns the rows of a Firebird cursor into typed column values. Open builds the column
 * descriptions from the statement's descriptor and registers the cursor with the active
 * transaction. Next then puts one row into that descriptor, by a direct fetch or by copying a row
 * that a separate reader fetched ahead, and the getters decode the raw bytes there on demand. A
 * getter resolves its column first and looks at LastWasNull before it touches the bytes.
 * FStmtHandle is nonzero while a cursor is owned, and closing it stops the reader before the
 * handle is freed. Blobs are read whole at once or handed out as objects that stay registered with
 * their transaction.
 */
#include "drivers/firebird/ZDbcFirebirdResultSet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/classes/DateUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMatchPattern.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcIntegerConversion.h"

namespace tmx {

namespace {

// The two boolean codes are stored differently: a 16-bit integer under this one, a single byte
// under the next. NumericValue reads them apart.
constexpr int SqlBooleanInterbase = 590;
constexpr int SqlBooleanFirebird = 32764;
// What isc_dsql_fetch returns when no row is left. Another nonzero result is an error, with its
// details in the status vector.
constexpr ISC_STATUS EndOfCursor = 100;
// Under this client character set the server converts no text, so TextCodePage goes by the
// column's own character set.
constexpr int NoneCharacterSet = 0;

using Int128 = __int128;

// A single-precision value as the decimal a user wrote: 1.1 stored in a
// FLOAT is 1.10000002384186 as a double, but its shortest text that reads
// back as the same float is "1.1".
double SingleAsDecimal(float Value) {
  // The shortest text of a float stays well under 32 characters, so the conversion cannot run out
  // of room and its error code needs no test.
  char Text[32];
  const auto Written = std::to_chars(Text, Text + sizeof Text, Value);
  // from_chars leaves its target alone when it fails, so the plain widening is the fallback.
  double Result = Value;
  std::from_chars(Text, Written.ptr, Result);
  return Result;
}

// Whether a failed status vector carries Code among its error codes.
bool StatusHasCode(const ISC_STATUS* Status, ISC_STATUS Code) {
  // A status vector is a run of clusters that start with a tag. The counted-string cluster has
  // three elements (tag, length, pointer), the others two; a wrong step would take a pointer or a
  // number for a tag.
  for (const ISC_STATUS* P = Status; *P != isc_arg_end; P += (*P == isc_arg_cstring ? 3 : 2))
    if (*P == isc_arg_gds && P[1] == Code) return true;
  return false;
}

// IBScaleDivisor: 10^Scale for the scales 0 to 18 a column can have.
std::int64_t ScaleDivisor(int Scale) {
  // The index is the exponent. 10^18 is the last power of ten that fits a signed 64-bit integer,
  // which ends near 9.2 * 10^18.
  static constexpr std::int64_t Divisors[19] = {1,
                                                10,
                                                100,
                                                1000,
                                                10000,
                                                100000,
                                                1000000,
                                                10000000,
                                                100000000,
                                                1000000000,
                                                10000000000,
                                                100000000000,
                                                1000000000000,
                                                10000000000000,
                                                100000000000000,
                                                1000000000000000,
                                                10000000000000000,
                                                100000000000000000,
                                                1000000000000000000};
  // The clamp keeps the index inside the table: a negative scale divides by 1, a scale above 18 by
  // 10^18.
  return Divisors[std::clamp(Scale, 0, 18)];
}

// SQL_QUAD counts as an integer here because StoredInteger can read its eight bytes. Whether it is
// also a number is decided in IsNumeric, by its scale.
bool IsIntegerBase(int Type) {
  return Type == SQL_SHORT || Type == SQL_LONG || Type == SQL_INT64 || Type == SQL_QUAD;
}

bool IsFloatBase(int Type) {
  return Type == SQL_FLOAT || Type == SQL_D_FLOAT || Type == SQL_DOUBLE;
}

bool IsBooleanBase(int Type) {
  return Type == SqlBooleanInterbase || Type == SqlBooleanFirebird;
}

// The base types whose every value reads as a number, whatever its scale:
// the numeric getters take them without the checks the other types need.
bool IsPlainNumberBase(int Type) {
  return Type == SQL_LONG || Type == SQL_INT64 || Type == SQL_DOUBLE || Type == SQL_SHORT;
}

// ISC_TIME counts ten-thousandths of a second and tm has no fraction, so the milliseconds come
// from the raw value: 1234567 leaves 4567 after the whole seconds, which is 456 ms.
TDateTime TimeOfDay(const tm& T, ISC_TIME Raw) {
  return EncodeTime(T.tm_hour, T.tm_min, T.tm_sec, static_cast<int>((Raw % 10000) / 10));
}

// tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 is January 2024.
TDateTime DateOf(const tm& T) {
  return EncodeDate(T.tm_year + 1900, T.tm_mon + 1, T.tm_mday);
}

// The exact decimal text of Value / 10^Scale ("-12.50" for -1250, scale 2).
std::size_t ScaledText(std::int64_t Value, int Scale, char* Buf, std::size_t Size) {
  // Without this case an unscaled 5 would print as "5.0", since the remainder's zero is printed
  // even at width 0.
  if (Scale == 0)
    return static_cast<std::size_t>(std::snprintf(Buf, Size, "%lld", static_cast<long long>(Value)));
  // Negating the smallest 64-bit integer would overflow. Adding 1 before the negation and again
  // afterwards, unsigned, gives 9223372036854775808 for it.
  const std::uint64_t Magnitude =
      Value < 0 ? static_cast<std::uint64_t>(-(Value + 1)) + 1 : static_cast<std::uint64_t>(Value);
  const auto Divisor = static_cast<std::uint64_t>(ScaleDivisor(Scale));
  // The sign is printed on its own because a whole part of 0 would lose it, and the remainder is
  // padded to Scale digits: -5 at scale 2 has whole part 0 and remainder 5, and gives "-0.05".
  return static_cast<std::size_t>(std::snprintf(Buf, Size, "%s%llu.%0*llu", Value < 0 ? "-" : "",
                                                static_cast<unsigned long long>(Magnitude / Divisor), Scale,
                                                static_cast<unsigned long long>(Magnitude % Divisor)));
}

// Text read as a date, time or timestamp with the connection's read formats;
// Failed is set for text none of them reads.
TDateTime TextToDate(const char* P, std::size_t Len, const TZFormatSettings& Format, bool& Failed) {
  // The length alone picks the reader. With a ten-character date format "2024-05-01" is read as a
  // date, while "2024-05-01 10:30:00" is read as a timestamp and loses its time.
  if (Len == Format.DateFormatLen) return RawSQLDateToDateTime(P, Len, Format, Failed);
  return std::trunc(RawSQLTimeStampToDateTime(P, Len, Format, Failed));
}

TDateTime TextToTime(const char* P, std::size_t Len, const TZFormatSettings& Format, bool& Failed) {
  // A colon after two characters marks a time alone, as in "10:30:00"; a timestamp that starts
  // with a four-digit year has a digit there.
  if (Len > 2 && P[2] == ':') return RawSQLTimeToDateTime(P, Len, Format, Failed);
  const TDateTime Stamp = RawSQLTimeStampToDateTime(P, Len, Format, Failed);
  // Days before day zero are negative, so the fraction is taken without its sign: -1.25 gives
  // 0.25, six in the morning.
  return std::fabs(Stamp - std::trunc(Stamp));
}

TDateTime TextToTimestamp(const char* P, std::size_t Len, const TZFormatSettings& Format, bool& Failed) {
  // A time alone becomes a timestamp on day zero, since the time reader's result is returned with
  // no date added.
  if (Len > 2 && P[2] == ':') return RawSQLTimeToDateTime(P, Len, Format, Failed);
  // A date alone is that day's midnight.
  if (Len == Format.DateFormatLen) return RawSQLDateToDateTime(P, Len, Format, Failed);
  return RawSQLTimeStampToDateTime(P, Len, Format, Failed);
}

}  // namespace

// ---------------------------------------------------------------------------
// Column metadata
// ---------------------------------------------------------------------------

void TZInterbaseResultSetMetadata::ClearColumn(TZColumnInfo& ColumnInfo) {
  // LoadColumns runs this on a column before it decides whether to ask the catalog, so a column it
  // then skips stays read-only.
  ColumnInfo.ReadOnly = true;
  ColumnInfo.Writable = false;
  ColumnInfo.DefinitelyWritable = false;
}

// The catalog's row completes what the descriptor said; the descriptor's
// type stays, as it decides how the values are read. Columns of a SELECT the
// analyser cannot read are left read-only: nothing tells where they belong.
void TZInterbaseResultSetMetadata::LoadColumns() {
  // The chain stops at the first missing link and the later references stay empty. Understood is
  // then false, and the loop below does no more than clear the columns.
  Ref<IZConnection> Connection = FMetadata ? FMetadata->GetConnection() : Ref<IZConnection>();
  Ref<IZDriver> Driver = Connection ? Connection->GetDriver() : Ref<IZDriver>();
  Ref<IZTokenizer> Tokenizer = Driver ? Driver->GetTokenizer() : Ref<IZTokenizer>();
  Ref<IZStatementAnalyser> Analyser = Driver ? Driver->GetStatementAnalyser() : Ref<IZStatementAnalyser>();
  const bool Understood = Tokenizer && Analyser && Analyser->DefineSelectSchemaFromQuery(*Tokenizer, FSQL);
  for (int i = 1; i <= GetColumnCount(); ++i) {
    TZColumnInfo& Column = ColumnInfo(i);
    ClearColumn(Column);
    if (!Understood || Column.TableName.empty()) continue;
    // Kept across the catalog fill and put back after it, because the getters decode by the
    // descriptor's type and the two must agree.
    const TZSQLType NativeType = Column.ColumnType;
    FillColumnFromCatalog(Column);
    Column.ColumnType = NativeType;
  }
  FLoaded = true;
}

void TZInterbaseResultSetMetadata::SetColumnPrecisionFromGetColumnsRS(TZColumnInfo& ColumnInfo,
                                                                      IZResultSet* TableColumns) {
  // For decimals the descriptor tells just the storage, so Open gives an INT64 column 18 digits.
  // The catalog knows the declared number, such as 10 for a NUMERIC(10,2), and replaces it unless
  // it is NULL.
  constexpr int ColumnSize = 7;
  if ((ColumnInfo.ColumnType == stCurrency || ColumnInfo.ColumnType == stBigDecimal) &&
      !TableColumns->IsNull(ColumnSize))
    ColumnInfo.Precision = TableColumns->GetInt(ColumnSize);
}

bool TZInterbaseResultSetMetadata::IsAutoIncrement(int) {
  return false;
}
UnicodeString TZInterbaseResultSetMetadata::GetColumnName(int ColumnIndex) {
  return ColumnInfo(ColumnIndex).ColumnName;
}
UnicodeString TZInterbaseResultSetMetadata::GetTableName(int ColumnIndex) {
  return ColumnInfo(ColumnIndex).TableName;
}
UnicodeString TZInterbaseResultSetMetadata::GetSchemaName(int) {
  return UnicodeString();
}
UnicodeString TZInterbaseResultSetMetadata::GetCatalogName(int) {
  return UnicodeString();
}

// ---------------------------------------------------------------------------
// Rows read ahead
// ---------------------------------------------------------------------------

// The rows of an open cursor, fetched into a descriptor of the source's own
// (the program reads the statement's meanwhile) and copied out of it: per
// value its bytes in the descriptor's format (a VARYING's 2-byte length and
// the characters it counts). The client serves the connection's other
// calls while a fetch runs, so nothing else waits on this one.
class TZFirebirdRowSource final : public IZRowSource {
 public:
  TZFirebirdRowSource(IZInterbasePlainDriver* PlainDriver, isc_stmt_handle Statement, const XSQLDA* Layout,
                      unsigned short Dialect, std::uint64_t MaxRows)
      : FPlainDriver(PlainDriver), FStatement(Statement), FDialect(Dialect), FMaxRows(MaxRows) {
    // The layout is copied before reading starts, and the copy gets its own buffers, so this
    // source never writes into the statement's descriptor.
    TakeLayout(Layout);
  }

  // Returns true when the block is full and more rows may follow, false when the rows have ended
  // by limit, end of cursor or error. Rows added before a false result still stand. FFetchResult
  // is kept so that Finish can tell a normal end from a failure.
  bool ReadBlock(TZRowBlock& Block) override {
    while (Block.Count() < TZRowBlock::Rows) {
      // The limit is tested before the fetch, so no row past it is asked for. FFetchResult is then
      // still 0, and Finish sees no failure.
      if (FMaxRows != 0 && FRows == FMaxRows) return false;
      FFetchResult = FPlainDriver->isc_dsql_fetch(FStatus, &FStatement, FDialect, Descriptor());
      if (FFetchResult != 0) return false;
      // The pointers gathered here reach into FData, which the next fetch overwrites, so the row
      // has to go into the block before the loop continues.
      TakeRow();
      Block.Add(FValues.data(), FLengths.data(), FValues.size());
      ++FRows;
    }
    return true;
  }

  // The rows left go with the cursor when the result set closes it.
  void ReadOut() override {}

  void Finish(bool OutOfMemory) override {
    // A failed fetch comes before a lack of memory, and its text is made from FStatus while that
    // still holds the fetch's error.
    if (FFetchResult != 0 && FFetchResult != EndOfCursor) {
      FFailure = DescribeInterbase6Error(FPlainDriver, FStatus);
      FFailed = true;
    } else if (OutOfMemory) {
      // A status vector made by hand with the client library's own out-of-memory code, so that
      // this failure reaches the program in the same form as one from the server.
      const ISC_STATUS OutOfMemoryStatus[] = {isc_arg_gds, isc_virmemexh, isc_arg_end};
      FFailure = DescribeInterbase6Error(FPlainDriver, OutOfMemoryStatus);
      FFailed = true;
    }
  }

  // The failure that ended the rows before their last, if any.
  bool Failed() const { return FFailed; }
  // Has a meaning only after Failed() answers true; before that it is a default value.
  const TZIBError& Failure() const { return FFailure; }

 private:
  // XSQLDA ends in an array declared with one element but used with as many as there are columns,
  // so it lives in a raw byte area of the computed size.
  XSQLDA* Descriptor() { return reinterpret_cast<XSQLDA*>(FArea.get()); }

  // The statement's descriptor entries (types, lengths) with buffers of
  // this source's own, each aligned for the largest value type.
  void TakeLayout(const XSQLDA* Layout) {
    // sqln is the number of entries allocated and sqld the number in use. The whole allocation is
    // copied, but buffers are made for the used entries alone.
    const std::size_t AreaSize = XSQLDA_LENGTH(Layout->sqln);
    FArea = std::make_unique<char[]>(AreaSize);
    std::memcpy(FArea.get(), Layout, AreaSize);
    XSQLDA* Da = Descriptor();
    const auto Columns = static_cast<std::size_t>(Da->sqld);
    // Two passes are needed: the first one adds up offsets, and the second turns them into
    // pointers once FData has its final size and address. Pointers taken while FData still grew
    // would dangle.
    std::vector<std::size_t> Offsets(Columns);
    std::size_t Total = 0;
    for (std::size_t I = 0; I < Columns; ++I) {
      const XSQLVAR& V = Da->sqlvar[I];
      Offsets[I] = Total;
      // sqllen of a VARYING counts the characters' bytes but not the 2-byte length in front of
      // them.
      const std::size_t Size = static_cast<std::size_t>(V.sqllen) + (IsVarying(V) ? 2 : 0);
      // Rounds up to a multiple of eight, with at least one byte: a VARCHAR of 10 bytes needs 12
      // and takes 16, and a zero-length column takes 8.
      Total += (std::max<std::size_t>(Size, 1) + 7) & ~std::size_t{7};
    }
    FData.assign(Total, 0);
    FIndicators.assign(Columns, 0);
    for (std::size_t I = 0; I < Columns; ++I) {
      XSQLVAR& V = Da->sqlvar[I];
      V.sqldata = FData.data() + Offsets[I];
      // The low bit of sqltype says that the column can be NULL. Without it there is no indicator,
      // and TakeRow takes the value as present.
      V.sqlind = (V.sqltype & 1) != 0 ? &FIndicators[I] : nullptr;
    }
    FValues.assign(Columns, nullptr);
    FLengths.assign(Columns, 0);
  }

  // The low bit is the nullable flag and not part of the type, so it is masked off before the
  // comparison.
  static bool IsVarying(const XSQLVAR& V) { return (V.sqltype & ~1) == SQL_VARYING; }

  // Collects the row's values as pointers and lengths without copying them. A NULL is marked by
  // its null pointer.
  void TakeRow() {
    const XSQLDA* Da = Descriptor();
    for (std::size_t I = 0; I < FValues.size(); ++I) {
      const XSQLVAR& V = Da->sqlvar[I];
      if (V.sqlind != nullptr && *V.sqlind == -1) {
        // The length entry keeps what an earlier row left there, so a reader must test the pointer
        // first.
        FValues[I] = nullptr;
        continue;
      }
      FValues[I] = V.sqldata;
      auto Length = static_cast<std::uint32_t>(V.sqllen);
      if (IsVarying(V)) {
        std::uint16_t Used = 0;
        std::memcpy(&Used, V.sqldata, 2);
        // The length takes in the 2-byte prefix, so "abc" is 5 bytes. The count is capped at the
        // declared length, which keeps the copy inside the column's buffer.
        Length = 2 + std::min<std::uint32_t>(Used, Length);
      }
      FLengths[I] = Length;
    }
  }

  // Borrowed, not owned: the driver must outlive this source.
  IZInterbasePlainDriver* FPlainDriver;
  // The source's own copy of the handle, as the fetch takes the address of one. The cursor itself
  // stays the result set's to close, after the reader has stopped.
  isc_stmt_handle FStatement;
  const unsigned short FDialect;
  const std::uint64_t FMaxRows;  // 0: no limit
  std::uint64_t FRows = 0;
  std::unique_ptr<char[]> FArea;
  std::vector<char> FData;
  std::vector<short> FIndicators;
  // Pointers into FData for the current row, nullptr for NULL, valid until the next fetch.
  std::vector<const char*> FValues;
  std::vector<std::uint32_t> FLengths;
  ISC_STATUS_ARRAY FStatus{};
  // Zero, EndOfCursor or an error from the last fetch. It stays 0 when the row limit ended the
  // rows.
  ISC_STATUS FFetchResult = 0;
  bool FFailed = false;
  TZIBError FFailure;
};

// ---------------------------------------------------------------------------
// Opening, fetching and closing
// ---------------------------------------------------------------------------

TZInterbase6XSQLDAResultSet::TZInterbase6XSQLDAResultSet(const Ref<IZStatement>& Statement,
                                                         const UnicodeString& SQL,
                                                         IZInterbase6Connection* Connection,
                                                         isc_stmt_handle* StmtHandle, TZSQLDA* Sqlda,
                                                         bool CachedLob, TZIbSqlStatementType StmtType)
    : TZAbstractResultSet(Statement, SQL, nullptr, Statement->GetConnection()->GetConSettings()),
      FIBConnection(Connection),
      FPlainDriver(Connection->GetPlainDriver()),
      FStmtHandleAddr(StmtHandle),
      FSqlda(Sqlda),
      FTransactionResultSet(this),
      FCachedBlob(CachedLob),
      FStmtType(StmtType) {
  FMetadata =
      std::make_unique<TZInterbaseResultSetMetadata>(Statement->GetConnection()->GetMetadata(), SQL, this);
  // The executed statement's cursor is this result set's to close, fetched or not.
  if (StmtHandle != nullptr) FStmtHandle = *StmtHandle;
  // The descriptor holds one row at a time and the cursor moves one way, so there is no going back
  // to an earlier row.
  SetType(rtForwardOnly);
  SetConcurrency(rcReadOnly);
  const PZCodePage Client = FConSettings != nullptr ? FConSettings->ClientCodePage : nullptr;
  // UTF-8 stands in when the connection names no usable code page, so FClientCP always holds one
  // that text can be decoded with.
  FClientCP = Client != nullptr && Client->CP != zCP_NONE ? Client->CP : zCP_UTF8;
  FCodePageArray = FPlainDriver->GetCodePageArray();
  // The entry for the client's own character set is replaced by the code page really in use, so
  // that TextCodePage gives the same answer as FClientCP for it. The range test guards the index.
  if (Client != nullptr && Client->ID >= 0 && Client->ID < FirebirdCharacterSetCount)
    FCodePageArray[static_cast<std::size_t>(Client->ID)] = FClientCP;
}

TZInterbase6XSQLDAResultSet::~TZInterbase6XSQLDAResultSet() {
  try {
    if (!FClosed) Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
  // A close that failed half-way must not leave its reader fetching, nor
  // this registered.
  try {
    FRowsAhead.Stop();
    if (FIBTransaction) DeRegisterCursor();
  } catch (...) {
  }
}

void TZInterbase6XSQLDAResultSet::Open() {
  // A zero handle means that there is no prepared statement to read from.
  if (FStmtHandleAddr == nullptr || *FStmtHandleAddr == 0) throw EZSQLException(SCanNotRetrieveResultSetData);
  // Emptied first, or opening a second time would append the columns again after the old ones.
  FColumnsInfo.clear();
  const PZCodePage Client = FConSettings != nullptr ? FConSettings->ClientCodePage : nullptr;
  // The server sends names in the attachment's character set; under NONE it
  // converts nothing, and the catalogue keeps them in UTF-8.
  const std::uint16_t NamesCP = Client != nullptr && Client->ID == 0 ? zCP_UTF8 : FClientCP;
  for (int i = 0; i < FSqlda->GetFieldCount(); ++i) {
    auto Info = std::make_unique<TZColumnInfo>();
    const int Base = BaseType(i);
    // An expression such as COUNT(*) belongs to no table. Its column name is then left empty too,
    // which makes it read-only below; the label is set either way.
    Info->TableName = ZRawToUnicode(FSqlda->GetFieldRelationName(i), NamesCP);
    if (!Info->TableName.empty()) Info->ColumnName = ZRawToUnicode(FSqlda->GetFieldSqlName(i), NamesCP);
    Info->ColumnLabel = ZRawToUnicode(FSqlda->GetFieldAliasName(i), NamesCP);
    Info->ColumnType = FSqlda->GetFieldSqlType(i);
    Info->ColumnCodePage = zCP_NONE;
    switch (Info->ColumnType) {
      case stString:
      case stUnicodeString: {
        // The low byte of a text column's subtype is its character set and the next byte the
        // collation, which is masked off here.
        const PZCodePage CharSet = FPlainDriver->ValidateCharEncoding(FSqlda->GetIbSqlSubType(i) & 0xFF);
        const int Width = CharSet != nullptr && CharSet->CharWidth > 0 ? CharSet->CharWidth : 1;
        Info->ColumnCodePage = TextCodePage(i);
        // The descriptor's length is in bytes and the precision in characters: a VARCHAR(10) at
        // four bytes a character reports 40, and 40 / 4 is 10.
        Info->Precision = FSqlda->GetIbSqlLen(i) / Width;
        const int ClientWidth = Client != nullptr && Client->CharWidth > 0 ? Client->CharWidth : 1;
        // Counts the bytes the program may receive: the client's character width for raw strings,
        // two bytes per character for UTF-16. Ten characters need 20 bytes in the second case.
        Info->CharOctedLength =
            Info->ColumnType == stString ? Info->Precision * ClientWidth : Info->Precision * 2;
        Info->ColumnDisplaySize = Info->Precision;
        break;
      }
      case stAsciiStream:
      case stUnicodeStream:
        Info->ColumnCodePage = FClientCP;
        break;
      case stShort:
      case stSmall:
      case stInteger:
      case stLong:
        Info->Signed = true;
        break;
      case stCurrency:
      case stBigDecimal:
        Info->Signed = true;
        // The number of decimal digits the storage holds in full: 4 for 16 bits (up to 32767), 9
        // for 32 bits and 18 for 64 bits.
        Info->Precision = Base == SQL_SHORT ? 4 : Base == SQL_LONG ? 9 : 18;
        break;
      case stBytes:
        // Binary columns are measured in bytes, so there is no division by a character width.
        Info->Precision = FSqlda->GetIbSqlLen(i);
        break;
      default:
        break;
    }
    // Scaled SHORT and LONG columns are read as doubles; they are signed too,
    // and decimals of their integer's digits: the dataset rounds what is
    // written into one to its places, as the server rounds a decimal.
    if (IsIntegerBase(Base) || IsFloatBase(Base)) Info->Signed = true;
    if (Info->ColumnType == stDouble && IsIntegerBase(Base) && FSqlda->GetFieldScale(i) > 0)
      Info->Precision = Base == SQL_SHORT ? 4 : 9;
    // A column can be written when it comes from a named column of a table and has a known type.
    // RDB$DB_KEY is the server's own row identifier, which no statement can assign.
    Info->ReadOnly = Info->TableName.empty() || Info->ColumnName.empty() ||
                     Info->ColumnName == u"RDB$DB_KEY" || Info->ColumnType == stUnknown;
    Info->Writable = !Info->ReadOnly;
    Info->Nullable = FSqlda->IsNullable(i) ? ntNullable : ntNoNulls;
    Info->Scale = FSqlda->GetFieldScale(i);
    // The server folds unquoted names to upper case, so a name that differs from its upper-case
    // form, such as "Name", is found only when it is quoted.
    Info->CaseSensitive = Info->ColumnName != LocaleUpperCase(Info->ColumnName);
    FColumnsInfo.push_back(std::move(Info));
  }
  TZAbstractResultSet::Open();
  // The cursor is open from the execution on, not from its first fetch: a
  // commit in between must not end its transaction for good.
  if (FStmtType != TZIbSqlStatementType::stExecProc && !FIBTransaction) RegisterCursor();
}

void TZInterbase6XSQLDAResultSet::RegisterCursor() {
  // FIBTransaction doubles as the mark that the cursor is registered. Callers test that it is
  // empty before they come here, so a cursor is not registered twice.
  FIBTransaction = FIBConnection->GetActiveTransaction();
  FIBTransaction->RegisterOpencursor(FTransactionResultSet);
}

void TZInterbase6XSQLDAResultSet::SetTransactionResultSet(IZResultSet* Holder) {
  // Registration goes by pointer, so the old holder has to be taken out under its own pointer
  // before the new one is put in.
  if (FIBTransaction) {
    FIBTransaction->DeRegisterOpenCursor(FTransactionResultSet);
    FIBTransaction->RegisterOpencursor(Holder);
  }
  // Stored even when nothing is registered yet, so that a later RegisterCursor names the right
  // holder and DeRegisterCursor the same one.
  FTransactionResultSet = Holder;
}

void TZInterbase6XSQLDAResultSet::DeRegisterCursor() {
  // The transaction may be held by nothing else: keep it until it is told.
  Ref<IZIBTransaction> Transaction = std::move(FIBTransaction);
  // FIBTransaction was emptied above, so a repeated call finds nothing to do. That lets
  // CloseCursor, AfterClose and the destructor all end up here.
  if (Transaction) Transaction->DeRegisterOpenCursor(FTransactionResultSet);
}

// A cursor the server closed already (its transaction ended before a row
// was fetched and registered it) counts as closed.
bool TZInterbase6XSQLDAResultSet::CloseCursor(ISC_STATUS* Status) {
  // The reader fetches on this same statement, so it has to be stopped before the cursor is closed
  // beneath it.
  FRowsAhead.Stop();
  // DSQL_close ends the cursor but leaves the statement prepared, ready to be executed again. On a
  // real failure the handle and the registration are kept, so that the close can be tried once
  // more.
  if (FPlainDriver->isc_dsql_free_statement(Status, &FStmtHandle, DSQL_close) != 0 &&
      !StatusHasCode(Status, isc_dsql_cursor_close_err))
    return false;
  FStmtHandle = 0;
  DeRegisterCursor();
  return true;
}

bool TZInterbase6XSQLDAResultSet::Next() {
  // FRowNo equals FLastRowNo while a row is current and both are 0 before the first. One step
  // beyond means that the rows have ended, and further calls stay there.
  if (FClosed || FRowNo > FLastRowNo) return false;
  if (FStmtHandleAddr == nullptr || *FStmtHandleAddr == 0) return false;
  // With a maximum of 10, the eleventh call comes here: ten rows have been read, the cursor is
  // closed, and the position moves past the last row.
  if (FMaxRows > 0 && FLastRowNo >= FMaxRows) {
    // The rows past the maximum are not read: the cursor ends here.
    ++FRowNo;
    if (FStmtHandle != 0 && FStmtType != TZIbSqlStatementType::stExecProc && !CloseCursor(FStatus))
      CheckInterbase6Error(FPlainDriver.get(), FStatus, FConSettings, lcOther);
    FStmtHandle = 0;
    return false;
  }
  if (FStmtType == TZIbSqlStatementType::stExecProc) {
    // A procedure's output row is already in the descriptor from the execution. The first call
    // presents it without a fetch, and the second steps past it.
    if (FRowNo > 0) {
      ++FRowNo;
      return false;
    }
    FRowNo = FLastRowNo = 1;
    return true;
  }
  if (FRowNo == 0) {
    // The handle is taken at the first move, before the reader starts, since the reader is given a
    // copy of it.
    FStmtHandle = *FStmtHandleAddr;
    if (ReadsAhead() && !FRowsAhead.Active()) StartReadingAhead();
  }
  if (FRowsAhead.Active()) return NextRowAhead();
  // The fetch writes straight into the descriptor's buffers over the previous row, so pointers
  // into them, such as those from TextBytes, do not survive this call.
  const ISC_STATUS Result = FPlainDriver->isc_dsql_fetch(
      FStatus, &FStmtHandle, static_cast<unsigned short>(FIBConnection->GetDialect()), FSqlda->GetData());
  if (Result == 0) {
    if (!FIBTransaction) RegisterCursor();
    ++FRowNo;
    FLastRowNo = FRowNo;
    return true;
  }
  if (Result == EndOfCursor) {
    ++FRowNo;  // after the last row
    if (CloseCursor(FStatus)) return false;
    // The close failed, so the step past the last row is taken back. FStatus now holds the close's
    // error, which is raised below.
    --FRowNo;
  }
  CheckInterbase6Error(FPlainDriver.get(), FStatus, FConSettings, lcOther);
  return false;
}

void TZInterbase6XSQLDAResultSet::StartReadingAhead() {
  const auto Columns = static_cast<std::size_t>(FSqlda->GetFieldCount());
  // One slot per column, filled again by each move. CopyRowAhead takes its column count from the
  // size of this vector.
  FAheadValues.assign(Columns, nullptr);
  FAheadLengths.assign(Columns, 0);
  // The row limit goes to the source as well, or it would fetch rows that Next never hands out. A
  // limit of zero or less becomes 0, which means none.
  auto Source =
      std::make_unique<TZFirebirdRowSource>(FPlainDriver.get(), FStmtHandle, FSqlda->GetData(),
                                            static_cast<unsigned short>(FIBConnection->GetDialect()),
                                            FMaxRows > 0 ? static_cast<std::uint64_t>(FMaxRows) : 0);
  FRowsAhead.Start(TZRowReader::Start(nullptr, std::move(Source), Columns, TZRowReader::StreamedBlocksAhead));
}

bool TZInterbase6XSQLDAResultSet::NextRowAhead() {
  if (FRowsAhead.NextRow(FAheadValues.size(), FAheadValues.data(), FAheadLengths.data())) {
    CopyRowAhead();
    if (!FIBTransaction) RegisterCursor();
    ++FRowNo;
    FLastRowNo = FRowNo;
    return true;
  }
  // Stop hands back the reader so that its source, which holds the failure, can still be asked.
  // The cast below is valid because StartReadingAhead starts the reader with a TZFirebirdRowSource
  // and nothing else.
  const std::shared_ptr<TZRowReader> Reader = FRowsAhead.Stop();
  ++FRowNo;  // after the last row
  // A failure amid the rows ends them where the program reaches it; the
  // cursor stays for Close, and the next move answers no row.
  const auto& Source = static_cast<const TZFirebirdRowSource&>(Reader->Source());
  if (Source.Failed()) RaiseInterbase6Error(Source.Failure(), FConSettings, lcOther);
  if (CloseCursor(FStatus)) return false;
  // As in Next, a failed close takes the step back before its error is raised.
  --FRowNo;
  CheckInterbase6Error(FPlainDriver.get(), FStatus, FConSettings, lcOther);
  return false;
}

// Puts a row read ahead into the statement's descriptor, in the same format a direct fetch leaves
// there, so the getters need not know which way the row came.
void TZInterbase6XSQLDAResultSet::CopyRowAhead() {
  XSQLDA* Da = FSqlda->GetData();
  for (std::size_t I = 0; I < FAheadValues.size(); ++I) {
    XSQLVAR& V = Da->sqlvar[I];
    const bool Null = FAheadValues[I] == nullptr;
    // The bytes fit because the source copied its column lengths from this descriptor. For a
    // VARYING they include the 2-byte length, so TextBytes can read it as usual.
    if (!Null) std::memcpy(V.sqldata, FAheadValues[I], FAheadLengths[I]);
    if (V.sqlind != nullptr) *V.sqlind = Null ? -1 : 0;
  }
}

void TZInterbase6XSQLDAResultSet::ResetCursor() {
  // A result set reset and handed out again over a new run of its statement
  // owns that run's cursor before it reads a row (closing one that is not
  // open is quiet).
  if (!FClosed && FStmtHandle == 0 && FRowNo == 0 && FStmtType != TZIbSqlStatementType::stExecProc &&
      FStmtHandleAddr != nullptr)
    FStmtHandle = *FStmtHandleAddr;
  if (!FClosed && FStmtHandle != 0) {
    if (FStmtType == TZIbSqlStatementType::stExecProc) {
      // A procedure opened no cursor, so there is nothing to close and the handle is just
      // forgotten.
      FStmtHandle = 0;
    } else {
      ISC_STATUS_ARRAY Status{};
      if (!CloseCursor(Status))
        CheckInterbase6Error(FPlainDriver.get(), Status, FConSettings, lcOther, "isc_dsql_free_statement");
    }
  }
  TZAbstractResultSet::ResetCursor();
  // Reset for a new run of the statement, whose cursor opens next in the
  // active transaction.
  if (!FClosing && !FClosed && FStmtType != TZIbSqlStatementType::stExecProc && !FIBTransaction)
    RegisterCursor();
}

void TZInterbase6XSQLDAResultSet::BeforeClose() {
  // Keeps a reset made in the course of closing from registering a cursor again; ResetCursor tests
  // this flag.
  FClosing = true;
  TZAbstractResultSet::BeforeClose();
}

void TZInterbase6XSQLDAResultSet::AfterClose() {
  FRowsAhead.Stop();
  // The descriptor is borrowed from the statement, which may use it for something else once this
  // result set is closed. The reader was stopped first, so no further row is on its way.
  FSqlda = nullptr;
  FStmtHandle = 0;
  DeRegisterCursor();
  TZAbstractResultSet::AfterClose();
}

// ---------------------------------------------------------------------------
// Raw values
// ---------------------------------------------------------------------------

bool TZInterbase6XSQLDAResultSet::IsNull(int ColumnIndex) {
  // Columns count from 1 for the program and from 0 in the descriptor, hence the subtraction
  // below.
  CheckColumnIndex(ColumnIndex);
  return FSqlda->IsNull(ColumnIndex - 1);
}

void TZInterbase6XSQLDAResultSet::RaiseColumnIndex(int ColumnIndex) const {
  throw EZSQLException(FormatSQLMessage(SColumnIsNotAccessable, ColumnIndex));
}

EZIBConvertError TZInterbase6XSQLDAResultSet::CreateIBConvertError(int ColumnIndex, int DataType) const {
  return EZIBConvertError(FormatSQLMessage(
      SErrorConvertionField, FSqlda->GetFieldAliasName(ColumnIndex - 1).c_str(), GetNameSqlType(DataType)));
}

// Takes the descriptor's index, counted from 0, while CreateIBConvertError takes the program's
// column number.
void TZInterbase6XSQLDAResultSet::RaiseConversion(int Index) const {
  throw CreateIBConvertError(Index + 1, BaseType(Index));
}

ISC_QUAD TZInterbase6XSQLDAResultSet::GetQuad(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  // A NULL has no identifier to return, and its buffer may still hold the bytes of an earlier row.
  if (LastWasNull) throw EZIBConvertError("Invalid State.");
  const int Type = BaseType(Index);
  // The accepted types all have eight bytes of storage, so the copy below stays inside the
  // column's buffer.
  if (Type != SQL_DOUBLE && Type != SQL_BLOB && Type != SQL_ARRAY && Type != SQL_QUAD && Type != SQL_INT64)
    throw EZIBConvertError("Unsupported data type " + std::to_string(Type));
  ISC_QUAD Quad;
  std::memcpy(&Quad, Entry(Index).sqldata, sizeof(Quad));
  return Quad;
}

// True for decimals kept as integers: 12.50 is stored as 1250 with scale 2.
bool TZInterbase6XSQLDAResultSet::IsScaledInteger(int Index) const {
  return FieldScale(Index) != 0 && IsIntegerBase(BaseType(Index));
}

// The integer as stored, with its scale not applied. The default branch reads eight bytes, for
// INT64 and QUAD, so the caller must know already that the column has an integer type and is not
// NULL.
std::int64_t TZInterbase6XSQLDAResultSet::StoredInteger(int Index) const {
  const char* Data = Entry(Index).sqldata;
  switch (BaseType(Index)) {
    case SQL_SHORT: {
      std::int16_t S;
      std::memcpy(&S, Data, sizeof(S));
      return S;
    }
    case SQL_LONG: {
      std::int32_t L;
      std::memcpy(&L, Data, sizeof(L));
      return L;
    }
    default: {
      std::int64_t I;
      std::memcpy(&I, Data, sizeof(I));
      return I;
    }
  }
}

std::int64_t TZInterbase6XSQLDAResultSet::WholePart(int Index) const {
  // No division for an unscaled integer: a 64-bit division costs more than
  // the rest of the read.
  const int Scale = FieldScale(Index);
  // Integer division cuts toward zero: 1275 at scale 2 gives 12, and -199 gives -1.
  return Scale == 0 ? StoredInteger(Index) : StoredInteger(Index) / ScaleDivisor(Scale);
}

bool TZInterbase6XSQLDAResultSet::IsNumeric(int Index) const {
  const int Type = BaseType(Index);
  // Without a scale a QUAD is treated as eight opaque bytes rather than a number, and the numeric
  // getters raise for it.
  if (Type == SQL_QUAD) return FieldScale(Index) != 0;
  // A negative scale is meaningful on integers and on dialect 1's doubles.
  if (FieldScale(Index) != 0 && !IsIntegerBase(Type) && Type != SQL_DOUBLE) return false;
  return IsIntegerBase(Type) || IsFloatBase(Type) || IsBooleanBase(Type);
}

// Expects a column that is not NULL and that has passed IsNumeric or IsPlainNumberBase. Types with
// no case of their own fall to the integer branch: 1250 at scale 2 gives 12.5.
Extended TZInterbase6XSQLDAResultSet::NumericValue(int Index) const {
  const char* Data = Entry(Index).sqldata;
  switch (BaseType(Index)) {
    case SQL_FLOAT: {
      float F;
      std::memcpy(&F, Data, sizeof(F));
      return F;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {  // eight bytes, as the binding writes it
      double D;
      std::memcpy(&D, Data, sizeof(D));
      return D;
    }
    case SqlBooleanFirebird:
      return Data[0] != 0 ? 1 : 0;
    // The byte form above gives 0 or 1, but this one returns the stored number as it is, so
    // callers compare with zero and not with 1.
    case SqlBooleanInterbase: {
      std::int16_t B;
      std::memcpy(&B, Data, sizeof(B));
      return B;
    }
    default:
      return static_cast<Extended>(StoredInteger(Index)) /
             static_cast<Extended>(ScaleDivisor(FieldScale(Index)));
  }
}

bool TZInterbase6XSQLDAResultSet::IsText(int Index) const {
  return BaseType(Index) == SQL_TEXT || BaseType(Index) == SQL_VARYING;
}

// Returns a pointer into the row's buffer instead of a copy: there is no terminator, and the next
// row overwrites it. A VARCHAR keeps its trailing blanks, which belong to the value, while a CHAR
// loses them.
const char* TZInterbase6XSQLDAResultSet::TextBytes(int Index, std::size_t& Len) const {
  const XSQLVAR& V = Entry(Index);
  if (BaseType(Index) == SQL_VARYING) {
    std::uint16_t Length = 0;
    std::memcpy(&Length, V.sqldata, 2);
    // The stored count is capped at the declared length so that the text cannot reach past the
    // buffer.
    Len = std::min<std::size_t>(Length, static_cast<std::size_t>(V.sqllen));
    return V.sqldata + 2;
  }
  // CHAR is padded with blanks to its length; the value is without them.
  Len = static_cast<std::size_t>(V.sqllen);
  while (Len > 0 && V.sqldata[Len - 1] == ' ') --Len;
  return V.sqldata;
}

std::uint16_t TZInterbase6XSQLDAResultSet::ClientCP() const {
  return FClientCP;
}

std::uint16_t TZInterbase6XSQLDAResultSet::TextCodePage(int Index) const {
  const PZCodePage Client = FConSettings != nullptr ? FConSettings->ClientCodePage : nullptr;
  // With a real client character set the server converts text to it before sending, so the
  // column's own set no longer matters.
  if (Client != nullptr && Client->ID != NoneCharacterSet) return FClientCP;
  const std::uint16_t CP =
      FCodePageArray[static_cast<std::size_t>(Entry(Index).sqlsubtype & 0xFF) % FCodePageArray.size()];
  // A character set with no known code page is decoded as the client's.
  return CP == 0 || CP == zCP_NONE ? FClientCP : CP;
}

RawByteString TZInterbase6XSQLDAResultSet::TextBlob(int Index) {
  // GetBlob counts columns from 1. It returns an empty reference for a column that is no stream,
  // which gives empty text here.
  Ref<IZBlob> Blob = GetBlob(Index + 1);
  if (!Blob || Blob->IsEmpty()) return RawByteString();
  return Blob->IsClob() ? Blob->GetRawByteString() : Blob->GetString();
}

// The text of a value that is not text itself, left in FRawTemp, so the pointer lasts until the
// next conversion. The order of the branches matters: integers, scaled or not, are taken before
// the general number branch, because they must not pass through a floating-point value. An
// unscaled QUAD matches none of the branches and raises.
const char* TZInterbase6XSQLDAResultSet::ConvertedBytes(int Index, std::size_t& Len) {
  const int Type = BaseType(Index);
  char Buf[64];
  if (IsBooleanBase(Type)) {
    FRawTemp = NumericValue(Index) != 0 ? "True" : "False";
  } else if (IsScaledInteger(Index)) {
    // Exact digits: a NUMERIC(18,4) has more than a double can hold.
    FRawTemp.assign(Buf, ScaledText(StoredInteger(Index), FieldScale(Index), Buf, sizeof(Buf)));
  } else if (IsIntegerBase(Type) && Type != SQL_QUAD) {
    FRawTemp = IntToRaw(StoredInteger(Index));
  } else if (IsNumeric(Index)) {
    Extended Value = NumericValue(Index);
    // Without this a FLOAT holding 1.1 would show the digits that widening adds, such as
    // 1.10000002384186.
    if (Type == SQL_FLOAT) Value = SingleAsDecimal(static_cast<float>(Value));
    FRawTemp.assign(Buf, static_cast<std::size_t>(FloatToSqlRaw(Value, Buf)));
  } else if (Type == SQL_BLOB) {
    FRawTemp = TextBlob(Index);
  } else {
    RaiseConversion(Index);
  }
  Len = FRawTemp.size();
  return FRawTemp.c_str();
}

// ---------------------------------------------------------------------------
// Text getters
// ---------------------------------------------------------------------------

const char* TZInterbase6XSQLDAResultSet::GetPAnsiChar(int ColumnIndex, std::size_t& Len) {
  const int Index = Column(ColumnIndex);
  // Len is 0 and the pointer null for NULL; an empty string gives 0 with a pointer that is not
  // null.
  Len = 0;
  if (LastWasNull) return nullptr;
  if (IsText(Index)) return TextBytes(Index, Len);
  return ConvertedBytes(Index, Len);
}

// ConvertedBytes leaves its text terminated in FRawTemp already, so only text that lies in the
// descriptor is copied. The pointer lasts until FRawTemp is used again.
const char* TZInterbase6XSQLDAResultSet::GetPAnsiChar(int ColumnIndex) {
  std::size_t Len = 0;
  const char* P = GetPAnsiChar(ColumnIndex, Len);
  if (P == nullptr) return nullptr;
  // Text in the descriptor has no terminator: hand out a terminated copy.
  if (P != FRawTemp.c_str()) FRawTemp.assign(P, Len);
  return FRawTemp.c_str();
}

RawByteString TZInterbase6XSQLDAResultSet::InternalGetString(int ColumnIndex) {
  std::size_t Len = 0;
  const char* P = GetPAnsiChar(ColumnIndex, Len);
  // NULL and empty text both come back as an empty string; LastWasNull tells them apart.
  return P == nullptr ? RawByteString() : RawByteString(P, Len);
}

UnicodeString TZInterbase6XSQLDAResultSet::DecodeText(int Index) {
  std::size_t Len = 0;
  const char* P = TextBytes(Index, Len);
  return PRawToUnicode(P, Len, TextCodePage(Index));
}

UnicodeString TZInterbase6XSQLDAResultSet::GetString(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return UnicodeString();
  if (IsText(Index)) return DecodeText(Index);
  // Text blobs are decoded to UTF-16. The bytes of a binary one are widened one by one, as there
  // is no character set to decode them by.
  if (BaseType(Index) == SQL_BLOB) {
    Ref<IZBlob> Blob = GetBlob(ColumnIndex);
    if (!Blob || Blob->IsEmpty()) return UnicodeString();
    return Blob->IsClob() ? Blob->GetUnicodeString() : ASCII7ToUnicodeString(Blob->GetString());
  }
  std::size_t Len = 0;
  const char* P = ConvertedBytes(Index, Len);
  UnicodeString Result = USASCII7ToUnicodeString(P, Len);
  // Fractional numbers are shown with the program's decimal separator.
  if (IsScaledInteger(Index) || IsFloatBase(BaseType(Index)))
    for (char16_t& C : Result)
      if (C == u'.') C = static_cast<char16_t>(TFormatSettings::Default().DecimalSeparator);
  return Result;
}

// Differs from GetString for fractional numbers: they keep the point as separator whatever the
// program's settings are, so the text does not depend on the locale.
UnicodeString TZInterbase6XSQLDAResultSet::GetUnicodeString(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return UnicodeString();
  if (IsText(Index)) return DecodeText(Index);
  if (BaseType(Index) == SQL_BLOB) {
    Ref<IZBlob> Blob = GetBlob(ColumnIndex);
    if (Blob && Blob->IsClob()) return Blob->IsEmpty() ? UnicodeString() : Blob->GetUnicodeString();
  }
  std::size_t Len = 0;
  const char* P = ConvertedBytes(Index, Len);
  return USASCII7ToUnicodeString(P, Len);
}

RawByteString TZInterbase6XSQLDAResultSet::TextInCodePage(int ColumnIndex, std::uint16_t CodePage) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return RawByteString();
  if (IsText(Index)) {
    std::size_t Len = 0;
    const char* P = TextBytes(Index, Len);
    const std::uint16_t CP = TextCodePage(Index);
    // When the code pages agree the bytes are returned as they are. Otherwise the text goes by way
    // of UTF-16, which costs two conversions.
    if (CP == CodePage) return RawByteString(P, Len);
    return ZUnicodeToRaw(PRawToUnicode(P, Len, CP), CodePage);
  }
  if (BaseType(Index) == SQL_BLOB) {
    Ref<IZBlob> Blob = GetBlob(ColumnIndex);
    if (!Blob || Blob->IsEmpty()) return RawByteString();
    return Blob->IsClob() ? ZUnicodeToRaw(Blob->GetUnicodeString(), CodePage) : Blob->GetString();
  }
  std::size_t Len = 0;
  const char* P = ConvertedBytes(Index, Len);
  // Numbers and booleans are plain ASCII, which reads the same in the code pages asked for here,
  // so they need no conversion.
  return RawByteString(P, Len);
}

AnsiString TZInterbase6XSQLDAResultSet::GetAnsiString(int ColumnIndex) {
  return TextInCodePage(ColumnIndex, ZOSCodePage);
}

UTF8String TZInterbase6XSQLDAResultSet::GetUTF8String(int ColumnIndex) {
  return TextInCodePage(ColumnIndex, zCP_UTF8);
}

// ---------------------------------------------------------------------------
// Numeric getters
// ---------------------------------------------------------------------------

bool TZInterbase6XSQLDAResultSet::GetBoolean(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return false;
  const int Type = BaseType(Index);
  if (IsText(Index)) {
    std::size_t Len = 0;
    const char* P = TextBytes(Index, Len);
    return StrToBoolEx(RawByteString(P, Len));
  }
  // Other blob subtypes fall through to the IsNumeric test and raise there.
  if (Type == SQL_BLOB && Entry(Index).sqlsubtype == isc_blob_text) return StrToBoolEx(TextBlob(Index));
  if (!IsNumeric(Index)) RaiseConversion(Index);
  // The whole part decides: 5 at scale 1, which is 0.5, is false, and the line below gives the
  // same answer for a double of 0.5.
  if (IsIntegerBase(Type)) return WholePart(Index) != 0;
  return std::trunc(NumericValue(Index)) != 0;
}

std::int64_t TZInterbase6XSQLDAResultSet::GetLong(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return 0;
  const int Type = BaseType(Index);
  // The common types come first and skip the checks below. The fraction is dropped, so 12.75 gives
  // 12.
  if (Type == SQL_LONG || Type == SQL_INT64 || Type == SQL_SHORT) return WholePart(Index);
  if (IsText(Index)) {
    std::size_t Len = 0;
    const char* P = TextBytes(Index, Len);
    return Int64FromNumberText(P, Len, ColumnIndex);
  }
  if (Type == SQL_BLOB && Entry(Index).sqlsubtype == isc_blob_text) {
    const RawByteString Text = TextBlob(Index);
    return Int64FromNumberText(Text.data(), Text.size(), ColumnIndex);
  }
  if (!IsNumeric(Index)) RaiseConversion(Index);
  // Reached by a scaled QUAD alone, as the other integer types returned above. Floating-point and
  // boolean columns go on to the next line.
  if (IsIntegerBase(Type)) return WholePart(Index);
  return CheckedInt64(NumericValue(Index), ColumnIndex);
}

// A value that does not fit 32 bits raises rather than losing its high bits.
std::int32_t TZInterbase6XSQLDAResultSet::GetInt(int ColumnIndex) {
  return CheckedInteger<std::int32_t>(GetLong(ColumnIndex), ColumnIndex);
}

std::uint64_t TZInterbase6XSQLDAResultSet::GetULong(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  // Text is parsed as unsigned directly, because a value such as 18446744073709551615 does not fit
  // the signed result of GetLong. NULL goes on to GetLong, which gives 0.
  if (!LastWasNull && IsText(Index)) {
    std::size_t Len = 0;
    const char* P = TextBytes(Index, Len);
    return UInt64FromNumberText(P, Len, ColumnIndex);
  }
  return CheckedInteger<std::uint64_t>(GetLong(ColumnIndex), ColumnIndex);
}

Extended TZInterbase6XSQLDAResultSet::GetBigDecimal(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return 0;
  // These types need no IsNumeric test, which spares the most common columns several lookups.
  if (IsPlainNumberBase(BaseType(Index))) return NumericValue(Index);
  if (IsText(Index)) {
    std::size_t Len = 0;
    const char* P = TextBytes(Index, Len);
    return FloatFromNumberText<Extended>(P, Len, ColumnIndex);
  }
  if (!IsNumeric(Index)) RaiseConversion(Index);
  return NumericValue(Index);
}

double TZInterbase6XSQLDAResultSet::GetDouble(int ColumnIndex) {
  // NULL arrives here as 0, like the number itself; LastWasNull tells the difference.
  return static_cast<double>(GetBigDecimal(ColumnIndex));
}

float TZInterbase6XSQLDAResultSet::GetFloat(int ColumnIndex) {
  return static_cast<float>(GetBigDecimal(ColumnIndex));
}

Currency TZInterbase6XSQLDAResultSet::GetCurrency(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return Currency{};
  if (IsText(Index)) {
    std::size_t Len = 0;
    const char* P = TextBytes(Index, Len);
    return CurrencyFromNumberText(P, Len, ColumnIndex);
  }
  if (!IsNumeric(Index)) RaiseConversion(Index);
  // A currency is a 64-bit count of ten-thousandths. The work is done in 128 bits because the
  // multiplication below can exceed 64 bits, and the range is tested afterwards.
  constexpr Int128 Min = std::numeric_limits<std::int64_t>::min(),
                   Max = std::numeric_limits<std::int64_t>::max();
  Int128 Scaled = 0;
  if (IsIntegerBase(BaseType(Index))) {
    // Exact: v * 10^(4 - scale), rounded half away from zero below 4 places.
    const int Scale = FieldScale(Index);
    const Int128 Value = StoredInteger(Index);
    // At scale 2 a stored 1250 is multiplied by 100 to 125000, which is 12.5000. At scale 5 a
    // stored 123456 is divided by 10: 12345 with rest 6, rounded up to 12346, which is 1.2346.
    if (Scale <= 4) {
      Scaled = Value * ScaleDivisor(4 - Scale);
    } else {
      const Int128 Divisor = ScaleDivisor(Scale - 4);
      Scaled = Value / Divisor;
      // The remainder has the sign of the value, hence the two tests below: -123455 at scale 5
      // gives -12345 with rest -5, and is rounded to -12346.
      const Int128 Rest = Value % Divisor;
      if (Rest * 2 >= Divisor) ++Scaled;
      if (Rest * 2 <= -Divisor) --Scaled;
    }
  } else {
    const Extended Value = std::roundl(NumericValue(Index) * 10000.0L);
    // Written as a negated range test so that NaN fails it too. Converting such a value to a
    // 64-bit integer would be undefined, so Scaled is set just past the maximum and the check
    // below raises.
    if (!(Value >= -9223372036854775808.0L && Value < 9223372036854775808.0L))
      Scaled = Max + 1;
    else
      Scaled = static_cast<std::int64_t>(Value);
  }
  if (Scaled < Min || Scaled > Max)
    throw EZSQLException("Value of column " + std::to_string(ColumnIndex) +
                         " is out of the range of a currency");
  return Currency::FromScaled(static_cast<std::int64_t>(Scaled));
}

TBytes TZInterbase6XSQLDAResultSet::GetBytes(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return TBytes();
  const XSQLVAR& V = Entry(Index);
  if (BaseType(Index) == SQL_TEXT)  // OCTETS keep every byte, padding included
    return TBytes(V.sqldata, V.sqldata + V.sqllen);
  if (BaseType(Index) == SQL_VARYING) {
    std::size_t Len = 0;
    // Leaves out the 2-byte count in front of the value.
    const char* P = TextBytes(Index, Len);
    return TBytes(P, P + Len);
  }
  if (BaseType(Index) == SQL_BLOB) {
    Ref<IZBlob> Blob = GetBlob(ColumnIndex);
    // NULL, an empty blob and a column that is no stream all give an empty array.
    return Blob && !Blob->IsEmpty() ? Blob->GetBytes() : TBytes();
  }
  RaiseConversion(Index);
}

// ---------------------------------------------------------------------------
// Dates and times
// ---------------------------------------------------------------------------

TDateTime TZInterbase6XSQLDAResultSet::GetTimestamp(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return 0;
  const XSQLVAR& V = Entry(Index);
  tm T{};
  switch (BaseType(Index)) {
    // Values in the calendar are computed here; others go through the
    // library's fields, where encoding them raises.
    case SQL_TYPE_DATE: {
      ISC_DATE Raw;
      std::memcpy(&Raw, V.sqldata, sizeof(Raw));
      TDateTime Date;
      if (TryIscDateToDateTime(Raw, Date)) return Date;
      FPlainDriver->isc_decode_sql_date(&Raw, &T);
      return DateOf(T);
    }
    case SQL_TYPE_TIME: {
      ISC_TIME Raw;
      std::memcpy(&Raw, V.sqldata, sizeof(Raw));
      TDateTime Time;
      if (TryIscTimeToDateTime(Raw, Time)) return Time;
      FPlainDriver->isc_decode_sql_time(&Raw, &T);
      return TimeOfDay(T, Raw);
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP Stamp;
      std::memcpy(&Stamp, V.sqldata, sizeof(Stamp));
      // The halves are converted separately and then joined by the sign of the date: 1899-12-29 is
      // -1 and 06:00 is 0.25, which together make -1.25.
      TDateTime Date, Time;
      // If one half cannot be computed here, both are taken again from the library's decoded
      // fields.
      if (!TryIscDateToDateTime(Stamp.timestamp_date, Date) ||
          !TryIscTimeToDateTime(Stamp.timestamp_time, Time)) {
        FPlainDriver->isc_decode_timestamp(&Stamp, &T);
        Date = DateOf(T);
        Time = TimeOfDay(T, Stamp.timestamp_time);
      }
      // Before 1899-12-30 the time counts away from zero as well.
      return Date >= 0 ? Date + Time : Date - Time;
    }
    case SQL_TEXT:
    case SQL_VARYING: {
      std::size_t Len = 0;
      const char* P = TextBytes(Index, Len);
      return TextValue(TextToTimestamp, P, Len);
    }
    default:
      // Other types are read as a number of days with the time as its fraction, and those that are
      // no numbers raise there.
      return GetDouble(ColumnIndex);
  }
}

// Text that reads as no date or time is NULL, not a made-up value.
TDateTime TZInterbase6XSQLDAResultSet::TextValue(TextReader Read, const char* P, std::size_t Len) {
  bool Failed = false;
  const TDateTime Result = Read(P, Len, FConSettings->ReadFormatSettings, Failed);
  if (!Failed) return Result;
  // Zero by itself is the valid day 1899-12-30, so the program has to look at LastWasNull after
  // the call to notice unreadable text.
  LastWasNull = true;
  return 0;
}

TDateTime TZInterbase6XSQLDAResultSet::GetDate(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return 0;
  switch (BaseType(Index)) {
    case SQL_TYPE_TIME:
      // A time of day has no date, so the result is day zero.
      return 0;
    case SQL_TEXT:
    case SQL_VARYING: {
      std::size_t Len = 0;
      const char* P = TextBytes(Index, Len);
      // The calendar's first day (0) is a value; text that is no date is NULL.
      return TextValue(TextToDate, P, Len);
    }
    default:
      // Cutting toward zero gives the right day on both sides of day zero, because the time counts
      // away from it: -1.25 is the day -1, where rounding down would give -2.
      return std::trunc(GetTimestamp(ColumnIndex));
  }
}

TDateTime TZInterbase6XSQLDAResultSet::GetTime(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return 0;
  switch (BaseType(Index)) {
    case SQL_TYPE_DATE:
      // A date alone is midnight.
      return 0;
    case SQL_TEXT:
    case SQL_VARYING: {
      std::size_t Len = 0;
      const char* P = TextBytes(Index, Len);
      return TextValue(TextToTime, P, Len);
    }
    default: {
      const TDateTime Value = GetTimestamp(ColumnIndex);
      // The sign belongs to the day and not to the time, so -1.25 gives 0.25, which is 06:00.
      return std::fabs(Value - std::trunc(Value));
    }
  }
}

// ---------------------------------------------------------------------------
// Blobs
// ---------------------------------------------------------------------------

Ref<IZBlob> TZInterbase6XSQLDAResultSet::GetBlob(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  // NULL gives a blob object without data, while an empty reference below means that the column is
  // no stream at all.
  if (LastWasNull) return Ref<IZBlob>(TZAbstractBlob::CreateWithData(nullptr, -1).get());
  const TZSQLType Type = FColumnsInfo[static_cast<std::size_t>(Index)]->ColumnType;
  const bool Text = Type == stAsciiStream || Type == stUnicodeStream;
  if (!Text && Type != stBinaryStream) return nullptr;
  // The row itself carries just the blob's identifier; the contents take further calls to the
  // server.
  const ISC_QUAD Id = GetQuad(ColumnIndex);
  // A cached blob is read in full now, so it no longer needs the transaction afterwards. An
  // uncached one below reads later, and is therefore given the connection and the transaction to
  // hold.
  if (FCachedBlob) {
    const RawByteString Data = ReadBlobBufer(FPlainDriver.get(), FIBConnection->GetDBHandle(),
                                             FIBConnection->GetTrHandle(), Id, FConSettings);
    if (Text)
      return Ref<IZBlob>(TZAbstractCLob::CreateWithData(Data.data(), static_cast<std::uint32_t>(Data.size()),
                                                        FClientCP, FConSettings)
                             .get());
    return Ref<IZBlob>(
        TZAbstractBlob::CreateWithData(Data.data(), static_cast<std::int32_t>(Data.size())).get());
  }
  Ref<IZInterbase6Connection> Connection(FIBConnection);
  Ref<IZIBTransaction> Transaction = FIBConnection->GetActiveTransaction();
  if (Text)
    return Ref<IZBlob>(MakeRef<TZInterbase6UnCachedClob>(FPlainDriver, Connection, Transaction, Id).get());
  return Ref<IZBlob>(MakeRef<TZInterbase6UnCachedBlob>(FPlainDriver, Connection, Transaction, Id).get());
}

// ---------------------------------------------------------------------------
// Uncached blobs
// ---------------------------------------------------------------------------

TZIBBlobSource::TZIBBlobSource(const Ref<IZInterbasePlainDriver>& PlainDriver,
                               const Ref<IZInterbase6Connection>& Connection,
                               const Ref<IZIBTransaction>& Transaction, const ISC_QUAD& BlobId)
    : FBlobId(BlobId),
      FPlainDriver(PlainDriver),
      FIBConnection(Connection),
      FTransaction(Transaction),
      FToken(MakeRef<TZAbstractBlob>()) {
  // FToken, an empty blob made for this purpose, represents the source in the transaction's list
  // of open blobs. The destructor removes the same token, so the two calls form a pair.
  FTransaction->RegisterOpenUnCachedLob(FToken);
}

TZIBBlobSource::~TZIBBlobSource() {
  try {
    // The transaction is still there to be told, since FTransaction holds a reference to it.
    FTransaction->DeRegisterOpenUnCachedLob(FToken);
  } catch (...) {
    // Nothing leaves a destructor.
  }
}

RawByteString TZIBBlobSource::Read() const {
  // Uses the handle of the transaction the blob was handed out in, not of the one that is active
  // now, and fetches the whole contents anew on each call.
  return ReadBlobBufer(FPlainDriver.get(), FIBConnection->GetDBHandle(), FTransaction->GetTrHandle(), FBlobId,
                       FIBConnection->GetConSettings());
}

TZInterbase6UnCachedBlob::TZInterbase6UnCachedBlob(const Ref<IZInterbasePlainDriver>& PlainDriver,
                                                   const Ref<IZInterbase6Connection>& Connection,
                                                   const Ref<IZIBTransaction>& Transaction,
                                                   const ISC_QUAD& BlobId)
    : FSource(PlainDriver, Connection, Transaction, BlobId) {}

void TZInterbase6UnCachedBlob::ReadLob() {
  // Drops what an earlier read left, so that a repeated read replaces the data.
  InternalClear();
  const RawByteString Data = FSource.Read();
  StoreCopy(Data.data(), static_cast<std::int64_t>(Data.size()));
  TZAbstractUnCachedBlob::ReadLob();
}

TZInterbase6UnCachedClob::TZInterbase6UnCachedClob(const Ref<IZInterbasePlainDriver>& PlainDriver,
                                                   const Ref<IZInterbase6Connection>& Connection,
                                                   const Ref<IZIBTransaction>& Transaction,
                                                   const ISC_QUAD& BlobId)
    : TZAbstractUnCachedCLob(Connection->GetConSettings()),
      FSource(PlainDriver, Connection, Transaction, BlobId) {
  const PZCodePage Client = FConSettings != nullptr ? FConSettings->ClientCodePage : nullptr;
  // The same rule as in the result set's constructor, so both decode the blob's bytes alike.
  FClientCP = Client != nullptr && Client->CP != zCP_NONE ? Client->CP : zCP_UTF8;
  FCurrentCodePage = FClientCP;
}

void TZInterbase6UnCachedClob::ReadLob() {
  InternalClear();
  const RawByteString Data = FSource.Read();
  // The text with its terminating zero byte, in the client's code page.
  StoreCopy(Data.data(), static_cast<std::int64_t>(Data.size()), 1);
  // The bytes just stored are in the client's code page, whatever page an earlier conversion may
  // have left here.
  FCurrentCodePage = FClientCP;
  TZAbstractUnCachedCLob::ReadLob();
}

}  // namespace tmx
