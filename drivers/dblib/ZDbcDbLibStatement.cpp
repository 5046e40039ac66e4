/*
 * Runs SQL batches and stored procedures on a DB-Library process and hands out their results in
 * order. The emulated prepared statement writes its parameters into the SQL as literals and sends
 * one text; the callable statement sends typed values by remote procedure call and afterwards
 * reads the return status and the output values. Both read the whole answer of the server into a
 * TZDBLibResultQueue while executing, so the process can take another command before the caller
 * sees a row. GetMoreResults then takes one queue entry at a time; false together with an update
 * count of -1 means the queue is used up. Result sets still queued are closed before the next
 * execution and when the statement closes.
 */
#include "drivers/dblib/ZDbcDbLibStatement.h"

#include <cmath>
#include <cstring>

#include "drivers/dblib/ZDbcDbLibResultSet.h"
#include "drivers/dblib/ZDbcDbLibUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

// The comparison is exact: only the value UTF8 in capitals selects ceUTF8, and a missing parameter
// or another spelling gives ceDefault.
TZCharEncoding UserEncodingOf(IZStatement* Statement) {
  return DefineStatementParameter(Statement, u"ResetCodePage", u"") == u"UTF8" ? ceUTF8 : ceDefault;
}

// Cuts blanks and control characters (everything up to U+0020) from both ends, so "  dbo.p\r\n"
// becomes "dbo.p". A name of blanks alone gives an empty string, because B stops at E.
RawByteString Trimmed(const UnicodeString& Name, std::uint16_t CP) {
  std::size_t B = 0, E = Name.size();
  while (B < E && Name[B] <= u' ') ++B;
  while (E > B && Name[E - 1] <= u' ') --E;
  return ZUnicodeToRaw(Name.substr(B, E - B), CP);
}

}  // namespace

// ---------------------------------------------------------------------------
// TZDBLibResultQueue
// ---------------------------------------------------------------------------

namespace {

// The current result of H read completely, in the cache that hands it out
// (scrollable, updatable through the resolver when the statement asks).
Ref<IZResultSet> CachedResultSet(const Ref<IZStatement>& Owner, IZDBLibConnection& Connection, DBPROCESS* H,
                                 TZCharEncoding UserEncoding, TZResultSetConcurrency Concurrency) {
  // The native result set reads straight from H, which can carry only one open result. The cache
  // on top of it is what outlives the move to the next result.
  Ref<TZDBLibResultSet> Native = MakeRef<TZDBLibResultSet>(Owner, H, Owner->GetSQL(), UserEncoding);
  Ref<IZResultSet> NativeRS(static_cast<IZResultSet*>(Native.get()));
  Ref<IZCachedResolver> Resolver = MakeRef<TZDBLibCachedResolver>(Owner, NativeRS->GetMetaData());
  auto Cached = MakeRef<TZCachedResultSet>(NativeRS, Owner->GetSQL(), Resolver, Connection.GetConSettings());
  Cached->SetType(rtScrollInsensitive);
  // Going to the last row makes the cache read every row from the process now. Without it, the
  // next dbResults call in Fetch would find rows of this result still unread. BeforeFirst then
  // puts the cursor back where a caller expects a fresh result set to stand.
  Cached->Last();
  Cached->BeforeFirst();
  Cached->SetConcurrency(Concurrency);
  return Ref<IZResultSet>(static_cast<IZResultSet*>(Cached.get()));
}

}  // namespace

void TZDBLibResultQueue::Fetch(IZStatement* Statement, IZDBLibConnection& Connection, DBPROCESS* H,
                               TZCharEncoding UserEncoding, TZResultSetConcurrency Concurrency) {
  IZDBLibPlainDriver& PD = *Connection.GetPlainDriver();
  // Holds a reference to the statement for the whole loop; each result set created below gets it
  // as its owner.
  const Ref<IZStatement> Owner(Statement);
  int Code;
  try {
    // One round per statement of the batch. The loop ends on any code but SUCCEED, so Code must be
    // looked at afterwards to tell the normal end from FAIL.
    while ((Code = PD.dbResults(H)) == SUCCEED) {
      // dbCmdRow tells whether the command can return rows at all, so a SELECT that finds nothing
      // still queues an empty result set and not a count.
      if (PD.dbCmdRow(H) == SUCCEED) {
        FResults.push_back({CachedResultSet(Owner, Connection, H, UserEncoding, Concurrency), -1});
      } else {
        // A negative count means the command has no number of affected rows, and nothing is queued
        // for it. Queued counts are therefore 0 or more, which leaves -1 free to mean "no more
        // results" in the callers.
        const int Count = PD.dbCount(H);
        if (Count >= 0) FResults.push_back({nullptr, Count});
        // Discards rows of this command that are still unread, so that dbResults can go on to the
        // next one.
        PD.dbCanQuery(H);
      }
    }
    // A failing result (a batch cut short) is an error even when the library
    // queued no message for it.
    Connection.CheckDBLibError(lcOther, "FETCHRESULTS", Code == FAIL);
  } catch (...) {
    // What the batch still holds is dropped: the process must take the next
    // command, and no result of a failed batch is handed out.
    PD.dbCancel(H);
    // The text is ignored on purpose: the exception being rethrown already reports the failure.
    PD.GetErrorString(H);
    Flush();
    throw;
  }
}

// The queue must not be empty, since front() of an empty deque is undefined. Both callers test
// Empty() first.
TZDBLibResultQueue::TResult TZDBLibResultQueue::Take() {
  TResult R = FResults.front();
  FResults.pop_front();
  return R;
}

// The entries move to a local queue before any Close runs, so code reached from Close that looks
// at FResults finds it empty and closes nothing twice.
void TZDBLibResultQueue::Flush() {
  std::deque<TResult> Pending;
  Pending.swap(FResults);
  for (TResult& R : Pending)
    if (R.ResultSet) R.ResultSet->Close();
}

// ---------------------------------------------------------------------------
// TZDBLibPreparedStatementEmulated
// ---------------------------------------------------------------------------

TZDBLibPreparedStatementEmulated::TZDBLibPreparedStatementEmulated(const Ref<IZDBLibConnection>& Connection,
                                                                   const UnicodeString& SQL, TStrings* Info)
    : TZEmulatedPreparedStatement_A(Connection, SQL, Info), FDBLibConnection(Connection) {
  // Matches the type CachedResultSet gives to its result sets, which are fully read and can be
  // scrolled.
  SetResultSetType(rtScrollInsensitive);
  FUserEncoding = UserEncodingOf(this);
  // Asks the SQL splitter to note which placeholders follow an N. WrittenAfterN reads these marks;
  // without them GetParamAsString could put a second N before a literal.
  FNeedNCharDetection = true;
  FClientCP = FConSettings->ClientCodePage->CP;
}

// Close has to be called here and not left to the base destructor: once this destructor ends,
// virtual calls no longer reach the BeforeClose of this class, which flushes the queue.
TZDBLibPreparedStatementEmulated::~TZDBLibPreparedStatementEmulated() {
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

// Gives the literal that replaces one placeholder. A placeholder beyond the bound parameters
// becomes NULL.
RawByteString TZDBLibPreparedStatementEmulated::GetParamAsString(int ParamIndex) {
  if (ParamIndex >= FInParamCount) return "NULL";
  const RawByteString Literal = PrepareSQLParameter(FInParamValues[ParamIndex], FInParamTypes[ParamIndex],
                                                    *FClientVariantManger, FConSettings);
  const bool NChar = WrittenAfterN(ParamIndex);
  const TZSQLType Type = FInParamTypes[ParamIndex];
  const bool Text = Type == stString || Type == stUnicodeString || Type == stAsciiStream || Type == stUnicodeStream;
  // Text for SQL Server sent through FreeTDS with a UTF-8 client becomes a national literal: 'abc'
  // turns into N'abc'. The quote test keeps the bare word NULL as it is, and a placeholder written
  // as N? already has its prefix in the SQL.
  if (Text && !NChar && Literal.size() >= 2 && Literal.front() == '\'' && Literal.back() == '\'' &&
      FDBLibConnection->GetProvider() == dpMsSQL && FDBLibConnection->FreeTDS() && FClientCP == zCP_UTF8)
    return "N" + Literal;
  return Literal;
}

// FIsParamIndex has one flag per piece of the split SQL, so the placeholders are counted until the
// wanted one is reached. With the flags {false, true, false, true}, ParamIndex 1 is piece 3, and
// FNCharDetected[3] answers. A list of marks that is too short counts as "not after N".
bool TZDBLibPreparedStatementEmulated::WrittenAfterN(int ParamIndex) const {
  int Seen = -1;
  for (std::size_t I = 0; I < FIsParamIndex.size(); ++I)
    if (FIsParamIndex[I] && ++Seen == ParamIndex) return I < FNCharDetected.size() && FNCharDetected[I];
  return false;
}

DBPROCESS* TZDBLibPreparedStatementEmulated::InternalExecuteStatement(const RawByteString& SQL) {
  RawByteString Text = SQL;
  // SQL Server reads a backslash directly before a line break as a line continuation, so the
  // backslash is doubled. The search goes on at At + 3, behind both backslashes and the carriage
  // return; an earlier start would find the second backslash again and never finish.
  if (FDBLibConnection->GetProvider() == dpMsSQL)
    for (std::size_t At = Text.find("\\\r"); At != RawByteString::npos; At = Text.find("\\\r", At + 3))
      Text.insert(At, 1, '\\');
  DBPROCESS* H = FDBLibConnection->GetConnectionHandle();
  IZDBLibPlainDriver& PD = *FDBLibConnection->GetPlainDriver();
  // dbCmd only fills the command buffer and dbSqlExec sends it, so the second call is skipped when
  // the first one fails. The text is passed as a C string and ends at its first zero byte.
  const bool Sent = PD.dbCmd(H, Text.c_str()) == SUCCEED && PD.dbSqlExec(H) == SUCCEED;
  // Raises on failure, so the log entry below is written for accepted batches only. Both carry the
  // SQL as it was given, without the doubled backslashes.
  FDBLibConnection->CheckDBLibError(lcExecute, SQL, !Sent);
  DriverManager()->LogMessage(lcExecute, FConSettings->Protocol, SQL);
  return H;
}

// Shared first half of the three Execute methods: afterwards the queue holds every result, but
// none is current until NextResult takes it.
void TZDBLibPreparedStatementEmulated::Run() {
  Prepare();
  // Each execution reports its own counts, never the previous one's.
  FLastUpdateCount = -1;
  SetLastResultSet(nullptr);
  // The SQL is split again with the placeholders written as N? marked (the
  // text split when it was set knows none).
  if (FSplitSQL != FWSQL) {
    // The pieces must be dropped before ComposeRawSQLQuery, which would otherwise build the text
    // from the old split. FSplitSQL remembers the text that was split, so repeated executions of
    // the same SQL skip this step.
    DropCachedQuery();
    FSplitSQL = FWSQL;
  }
  const RawByteString SQL = ComposeRawSQLQuery();
  DBPROCESS* H = InternalExecuteStatement(SQL);
  FResults.Fetch(this, *FDBLibConnection, H, FUserEncoding, GetResultSetConcurrency());
}

// Makes the next queue entry current: either FLastResultSet is set or FLastUpdateCount is 0 or
// more, not both. At the end of the queue both are cleared and the answer is false.
bool TZDBLibPreparedStatementEmulated::NextResult() {
  // The result set handed out last is closed when the statement moves on. If it is still
  // FLastResultSet, it is left to SetLastResultSet(nullptr) below. FOpenResultSet is a plain
  // pointer and holds no reference.
  if (IZResultSet* Open = FOpenResultSet) {
    FOpenResultSet = nullptr;
    if (Open != FLastResultSet.get()) Open->Close();
  }
  SetLastResultSet(nullptr);
  FLastUpdateCount = -1;
  if (FResults.Empty()) return false;
  TZDBLibResultQueue::TResult R = FResults.Take();
  if (R.ResultSet) {
    SetLastResultSet(R.ResultSet);
    FOpenResultSet = R.ResultSet.get();
  } else {
    FLastUpdateCount = R.UpdateCount;
  }
  return true;
}

bool TZDBLibPreparedStatementEmulated::GetMoreResults() {
  return NextResult() && FLastResultSet;
}

bool TZDBLibPreparedStatementEmulated::ExecutePrepared() {
  Run();
  // False may also mean that the first result is an update count, which is then in
  // FLastUpdateCount.
  const bool Result = NextResult() && FLastResultSet;
  TZEmulatedPreparedStatement_A::ExecutePrepared();
  return Result;
}

Ref<IZResultSet> TZDBLibPreparedStatementEmulated::ExecuteQueryPrepared() {
  Run();
  // Passes over update counts until a result set is current. For a queue of count 3, result set,
  // count 5, the result set is returned and the 5 stays for GetMoreResults.
  while (NextResult() && !FLastResultSet) {
  }
  TZEmulatedPreparedStatement_A::ExecuteQueryPrepared();
  if (!FLastResultSet) throw EZSQLException("Can not open a Resultset");
  return FLastResultSet;
}

int TZDBLibPreparedStatementEmulated::ExecuteUpdatePrepared() {
  Run();
  // Mirror image of ExecuteQueryPrepared: result sets are passed over, each closed by the next
  // NextResult, until a count is current. If the batch has none, the queue runs out and -1 is
  // returned.
  while (NextResult() && FLastResultSet) {
  }
  TZEmulatedPreparedStatement_A::ExecuteUpdatePrepared();
  return FLastUpdateCount;
}

void TZDBLibPreparedStatementEmulated::FlushPendingResults() {
  FResults.Flush();
}

// Run starts here as well, so results nobody took from the previous execution are closed before a
// new batch is sent.
void TZDBLibPreparedStatementEmulated::Prepare() {
  FlushPendingResults();
  TZEmulatedPreparedStatement_A::Prepare();
}

void TZDBLibPreparedStatementEmulated::Unprepare() {
  FlushPendingResults();
  TZEmulatedPreparedStatement_A::Unprepare();
}

void TZDBLibPreparedStatementEmulated::BeforeClose() {
  FlushPendingResults();
  TZEmulatedPreparedStatement_A::BeforeClose();
}

// Starts with no SQL. FSplitSQL is empty too, so the first text that is executed differs from it
// and is split by Run.
TZDBLibStatement::TZDBLibStatement(const Ref<IZDBLibConnection>& Connection, TStrings* Info)
    : TZDBLibPreparedStatementEmulated(Connection, UnicodeString(), Info) {}

// ---------------------------------------------------------------------------
// TZDBLibCallableStatement
// ---------------------------------------------------------------------------

// The bytes one parameter sends; they live until the call is sent.
struct TZDBLibCallableStatement::TParamData {
  std::vector<std::uint8_t> Bytes;
};

TZDBLibCallableStatement::TZDBLibCallableStatement(const Ref<IZDBLibConnection>& Connection,
                                                   const UnicodeString& ProcName, TStrings* Info)
    : TZAbstractCallableStatement(Connection, ProcName, Info), FDBLibConnection(Connection) {
  SetResultSetType(rtScrollInsensitive);
  FUserEncoding = UserEncodingOf(this);
}

TZDBLibCallableStatement::~TZDBLibCallableStatement() {
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

void TZDBLibCallableStatement::RegisterOutParameter(int ParameterIndex, int SQLType) {
  TZAbstractCallableStatement::RegisterOutParameter(ParameterIndex, SQLType);
  // SendParameters walks the input count, so an output parameter beyond it would not be sent and
  // the procedure would return nothing for it. The qualified call bypasses the override below,
  // which also works on the output side.
  if (FInParamCount < ParameterIndex) TZAbstractPreparedStatement::SetInParamCount(ParameterIndex);
}

void TZDBLibCallableStatement::SetInParamCount(int NewParamCount) {
  TZAbstractCallableStatement::SetInParamCount(NewParamCount);
  // The output side only grows here; a smaller input count leaves the registered outputs alone.
  if (FOutParamCount < NewParamCount) SetOutParamCount(NewParamCount);
}

void TZDBLibCallableStatement::BeforeClose() {
  FRetrievedResultSet.reset();
  FResults.Flush();
  TZAbstractCallableStatement::BeforeClose();
}

// Index is 0-based. A slot counts as output only once a type was registered for it; slots that
// merely exist hold stUnknown.
bool TZDBLibCallableStatement::IsOutput(int Index) const {
  return Index < FOutParamCount && FOutParamTypes[static_cast<std::size_t>(Index)] != stUnknown;
}

namespace {

// The buffer gets exactly the size of T, so T must match the TDS type chosen beside the call.
// Copying the bytes avoids any demand on the alignment of the buffer.
template <class T>
void Store(std::vector<std::uint8_t>& Bytes, T Value) {
  Bytes.resize(sizeof(T));
  std::memcpy(Bytes.data(), &Value, sizeof(T));
}

void StoreText(std::vector<std::uint8_t>& Bytes, const RawByteString& Text) {
  Bytes.assign(Text.begin(), Text.end());
}

}  // namespace

// Values go with their own exact types: integers of every width, money as
// the library's scaled 64-bit value, decimals as their text (converted by
// the server to the parameter's type without rounding through a double).
void TZDBLibCallableStatement::SendParameter(DBPROCESS* H, int Index, TParamData& Data) {
  IZDBLibPlainDriver& PD = *FDBLibConnection->GetPlainDriver();
  const bool Output = IsOutput(Index);
  TZSQLType Type = FInParamTypes[static_cast<std::size_t>(Index)];
  // A pure output parameter has no bound value and therefore no input type; its registered type
  // decides. If neither is known, the switch ends in the exception of its default branch.
  if (Type == stUnknown && Output) Type = FOutParamTypes[static_cast<std::size_t>(Index)];
  TZVariant& Value = FInParamValues[static_cast<std::size_t>(Index)];
  const std::uint8_t Status = Output ? DBRPCRETURN : 0;
  const std::uint16_t CP = FConSettings->ClientCodePage->CP;
  IZClientVariantManager& VM = *FClientVariantManger;
  const bool Null = VM.IsNull(Value);
  int TdsType;
  auto& B = Data.Bytes;
  switch (Type) {
    case stBoolean:
      TdsType = SYBBIT;
      Store<std::uint8_t>(B, Null ? 0 : VM.GetAsBoolean(Value));
      break;
    case stByte:
      TdsType = SYBINT1;
      Store<std::uint8_t>(B, Null ? 0 : static_cast<std::uint8_t>(VM.GetAsInteger(Value)));
      break;
    case stShort:
    case stSmall:
      TdsType = SYBINT2;
      Store<std::int16_t>(B, Null ? 0 : static_cast<std::int16_t>(VM.GetAsInteger(Value)));
      break;
    case stWord:
    case stInteger:
      // Unsigned types go one width up: 65535 does not fit a signed 16-bit integer, nor 4294967295
      // a signed 32-bit one. stULong has no wider integer left and travels as text.
      TdsType = SYBINT4;
      Store<std::int32_t>(B, Null ? 0 : static_cast<std::int32_t>(VM.GetAsInteger(Value)));
      break;
    case stLongWord:
    case stLong:
      TdsType = SYBINT8;
      Store<std::int64_t>(B, Null ? 0 : VM.GetAsInteger(Value));
      break;
    case stFloat:
      TdsType = SYBREAL;
      Store<float>(B, Null ? 0 : static_cast<float>(VM.GetAsFloat(Value)));
      break;
    case stDouble:
      TdsType = SYBFLT8;
      Store<double>(B, Null ? 0 : static_cast<double>(VM.GetAsFloat(Value)));
      break;
    case stCurrency: {
      TdsType = SYBMONEY;
      const std::int64_t Scaled = Null ? 0 : CurrencyParamValue(&VM, Value).Scaled;
      DBMONEY M;
      // DBMONEY is a 64-bit count of ten-thousandths in two halves, the high one signed. 1.5 is
      // 15000, giving high 0 and low 15000; -0.0001 is -1, giving high -1 and low 4294967295.
      M.mnyhigh = static_cast<DBINT>(Scaled >> 32);
      M.mnylow = static_cast<DBUINT>(Scaled & 0xFFFFFFFF);
      Store(B, M);
      break;
    }
    case stULong:
    case stBigDecimal:
    case stGUID:
    case stString:
    case stUnicodeString:
    case stDate:
    case stTime:
    case stTimestamp: {
      TdsType = SYBVARCHAR;
      RawByteString Text;
      if (!Null) {
        if (Type == stString || Type == stUnicodeString)
          Text = VM.GetAsRawByteString(Value, CP);
        else
          Text = PrepareSQLParameter(Value, Type, VM, FConSettings);
        // Literals of dates and GUIDs come quoted; the call wants the text.
        if (Type != stString && Type != stUnicodeString && Text.size() >= 2 && Text.front() == '\'')
          Text = Text.substr(1, Text.size() - 2);
      }
      StoreText(B, Text);
      break;
    }
    case stBytes:
      TdsType = SYBVARBINARY;
      if (!Null) B = VM.GetAsBytes(Value);
      break;
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream: {
      TdsType = Type == stBinaryStream ? SYBIMAGE : SYBTEXT;
      // A value that holds no blob gives a null Lob and leaves B empty, as an empty blob does. The
      // length check after the switch then decides.
      Ref<IZBlob> Lob(dynamic_cast<IZBlob*>(VM.GetAsInterface(Value).get()));
      if (Lob && !Lob->IsEmpty()) {
        if (Type == stBinaryStream) {
          const auto* P = static_cast<const std::uint8_t*>(Lob->GetBuffer());
          B.assign(P, P + Lob->Length());
        } else if (Lob->IsClob()) {
          StoreText(B, RawByteString(Lob->GetPAnsiChar(CP)));
        } else {
          StoreText(B, GetValidatedAnsiStringFromBuffer(Lob->GetBuffer(), static_cast<std::uint32_t>(Lob->Length()),
                                                        FConSettings, CP));
        }
      }
      break;
    }
    default:
      throw EZSQLException(UnicodeString(u"SQL Error: ") + ZRawToUnicode(SUnsupportedParameterType, zCP_us_ascii));
  }
  const bool Fixed = TdsType == SYBBIT || TdsType == SYBINT1 || TdsType == SYBINT2 || TdsType == SYBINT4 ||
                     TdsType == SYBINT8 || TdsType == SYBREAL || TdsType == SYBFLT8 || TdsType == SYBMONEY;
  int MaxLen = -1, DataLen;
  BYTE* P = B.empty() ? nullptr : B.data();
  // A length of 0 with no data is how the library is told NULL. MaxLen stays -1 for types of fixed
  // size, where a maximum has no meaning.
  if (Null && Type != stUnknown && !Output) {
    DataLen = 0;
    P = nullptr;
    if (!Fixed) MaxLen = 0;
  } else if (Fixed) {
    // With -1 the library takes the length from the type itself.
    DataLen = -1;
  } else {
    // Variable-length output parameters announce the room of their answer.
    DataLen = static_cast<int>(B.size());
    // The answer may be longer than the value sent: 12 bytes still announce 8000, while 10000
    // bytes announce 10000.
    if (Output) MaxLen = std::max(DataLen, 8000);
    // The library sends a value of no bytes as NULL: an empty text or byte
    // array would reach the procedure as NULL, so the call is refused.
    if (DataLen == 0 && !Null)
      throw EZSQLException(
          "SQL Error: DB-Library passes an empty text or byte array to a procedure as NULL; the call is refused");
  }
  // No name is given, so the server matches parameters by position, and the order of these calls
  // is the order of the procedure's parameters.
  const int Sent = PD.dbRpcParam(H, nullptr, Status, TdsType, MaxLen, DataLen, P);
  FDBLibConnection->CheckDBLibError(lcOther, "EXECUTEPREPARED:dbRPCParam", Sent != SUCCEED);
}

void TZDBLibCallableStatement::SendParameters(DBPROCESS* H, std::vector<TParamData>& Data) {
  // Sized once before the first value is stored, so no element is added or removed while the
  // library holds addresses into it. The loop starts at 1 because slot 0 stands for the return
  // status, which is not sent.
  Data.resize(static_cast<std::size_t>(std::max(FInParamCount, 0)));
  for (int I = 1; I < FInParamCount; ++I) SendParameter(H, I, Data[static_cast<std::size_t>(I)]);
}

// Valid only after Fetch, since the status follows the results of the call. Slot 0 is created if
// needed, and it becomes NULL when the procedure returned no status.
void TZDBLibCallableStatement::ReadReturnStatus(DBPROCESS* H) {
  IZDBLibPlainDriver& PD = *FDBLibConnection->GetPlainDriver();
  TZVariant Status = PD.dbHasRetStat(H) ? EncodeInteger(PD.dbRetStatus(H)) : EncodeNull();
  if (FOutParamCount < 1) SetOutParamCount(1);
  FOutParamValues[0] = Status;
}

// RetNum counts from 1 and covers returned parameters only. A value without data is NULL, and so
// is one of a type not listed below.
TZVariant TZDBLibCallableStatement::OutputValue(DBPROCESS* H, int RetNum) {
  IZDBLibPlainDriver& PD = *FDBLibConnection->GetPlainDriver();
  const int Type = PD.dbRetType(H, RetNum);
  const BYTE* Data = PD.dbRetData(H, RetNum);
  const int Len = PD.dbRetLen(H, RetNum);
  if (Data == nullptr || Type == SYBVOID) return EncodeNull();
  const auto* C = reinterpret_cast<const char*>(Data);
  const std::uint16_t ClientCP = FConSettings->ClientCodePage->CP;
  // Copies no more than the type holds and no more than was sent; missing bytes stay zero. Data
  // need not be aligned for the type, hence no cast of the pointer.
  const auto Read = [&](auto Zero) {
    decltype(Zero) V{};
    std::memcpy(&V, Data, std::min<std::size_t>(sizeof(V), static_cast<std::size_t>(Len)));
    return V;
  };
  switch (Type) {
    case SYBIMAGE:
      return EncodeInterface(Ref<IInterface>(TZAbstractBlob::CreateWithData(Data, Len)));
    case SYBTEXT:
      return EncodeInterface(Ref<IInterface>(TZAbstractCLob::CreateWithData(C, static_cast<std::uint32_t>(Len), ClientCP, FConSettings)));
    case SYBNTEXT:
      return EncodeInterface(Ref<IInterface>(TZAbstractCLob::CreateWithData(C, static_cast<std::uint32_t>(Len), zCP_UTF8, FConSettings)));
    case SYBVARBINARY:
    case SYBBINARY:
    case tdsBigVarBinary:
    case tdsBigBinary:
      return EncodeBytes(TBytes(Data, Data + Len));
    case SYBVARCHAR:
    case SYBCHAR:
    case tdsBigVarChar:
    case tdsBigChar:
    case SYBNVARCHAR:
    case tdsBigNVarChar:
    case tdsBigNChar:
      // FreeTDS hands text over in the client character set.
      return EncodeUnicodeString(ZRawToUnicode(RawByteString(C, static_cast<std::size_t>(Len)), ClientCP));
    case SYBINT1:
      return EncodeInteger(Read(std::uint8_t{}));
    case SYBBIT:
      return EncodeBoolean(Read(std::uint8_t{}) != 0);
    case SYBINT2:
      return EncodeInteger(Read(std::int16_t{}));
    case SYBINT4:
      return EncodeInteger(Read(std::int32_t{}));
    case SYBINT8:
      return EncodeInteger(Read(std::int64_t{}));
    case SYBREAL:
      return EncodeFloat(Read(float{}));
    case SYBFLT8:
      return EncodeFloat(Read(double{}));
    case SYBMONEY:
    case SYBMONEY4:
    case SYBDECIMAL:
    case SYBNUMERIC: {
      // Through the text: every digit of the value is kept.
      char Text[64] = {};
      const int N = PD.dbConvert(H, Type, Data, Len, SYBCHAR, reinterpret_cast<BYTE*>(Text), sizeof(Text) - 1);
      FDBLibConnection->CheckDBLibError(lcOther, "GETOUTPARAM", N < 0);
      return EncodeFloat(ExtendedFromNumberText(Text));
    }
    case SYBDATETIME:
      return EncodeDateTime(DBLibDateTimeToDateTime(Data, false));
    case SYBDATETIME4:
    case SYBDATETIMN: {
      // The short forms are widened to the 8-byte SYBDATETIME first, the only layout
      // DBLibDateTimeToDateTime reads.
      std::uint8_t Value[8] = {};
      const int N = PD.dbConvert(H, Type, Data, Len, SYBDATETIME, Value, 8);
      FDBLibConnection->CheckDBLibError(lcOther, "GETOUTPARAM", N < 0);
      return EncodeDateTime(DBLibDateTimeToDateTime(Value, false));
    }
    default:
      return EncodeNull();
  }
}

void TZDBLibCallableStatement::ReadOutputParameters(DBPROCESS* H) {
  int RetNum = 1;
  for (int I = 1; I < FOutParamCount; ++I) {
    // SendParameter marks exactly the IsOutput slots with DBRPCRETURN, and the library numbers
    // only those. With slot 1 as input and 2 and 3 as outputs, slot 2 reads value 1 and slot 3
    // reads value 2.
    if (!IsOutput(I)) continue;
    FOutParamValues[static_cast<std::size_t>(I)] = OutputValue(H, RetNum++);
  }
}

// The order is fixed: start the call, add the parameters, send it, read all results, and only then
// the status and the output values, which arrive last. The first queued result becomes current at
// the end.
bool TZDBLibCallableStatement::ExecutePrepared() {
  FRetrievedResultSet.reset();
  FRetrievedUpdateCount = -1;
  FResults.Flush();
  DBPROCESS* H = FDBLibConnection->GetConnectionHandle();
  IZDBLibPlainDriver& PD = *FDBLibConnection->GetPlainDriver();
  const RawByteString Name = Trimmed(FSQL, FConSettings->ClientCodePage->CP);
  FDBLibConnection->CheckDBLibError(lcOther, "EXECUTEPREPARED:dbRPCInit", PD.dbRpcInit(H, Name.c_str(), 0) != SUCCEED);
  std::vector<TParamData> Data;
  try {
    SendParameters(H, Data);
  } catch (...) {
    // The call built so far is dropped, never sent with the next one.
    PD.dbRpcInit(H, "", DBRPCRESET);
    PD.GetErrorString(H);
    throw;
  }
  FDBLibConnection->CheckDBLibError(lcOther, "EXECUTEPREPARED:dbRPCExec", PD.dbRpcExec(H) != SUCCEED);
  // The call has been sent, so the library no longer needs the parameter buffers.
  Data.clear();
  FResults.Fetch(this, *FDBLibConnection, H, FUserEncoding, GetResultSetConcurrency());
  ReadReturnStatus(H);
  ReadOutputParameters(H);
  DriverManager()->LogMessage(lcExecute, FConSettings->Protocol, "EXEC " + Name);
  return GetMoreResults();
}

// False stands for an update count as well as for the end. FRetrievedUpdateCount tells them apart:
// 0 or more is a count, -1 the end. A result set answers true with the count at 0.
bool TZDBLibCallableStatement::GetMoreResults() {
  FRetrievedResultSet.reset();
  FRetrievedUpdateCount = -1;
  if (FResults.Empty()) return false;
  TZDBLibResultQueue::TResult R = FResults.Take();
  if (R.ResultSet) {
    FRetrievedResultSet = R.ResultSet;
    FRetrievedUpdateCount = 0;
    SetLastResultSet(R.ResultSet);
    return true;
  }
  FRetrievedUpdateCount = R.UpdateCount;
  FLastUpdateCount = R.UpdateCount;
  return false;
}

Ref<IZResultSet> TZDBLibCallableStatement::ExecuteQueryPrepared() {
  // Passes over update counts until a result set or the end is reached. Without any result set the
  // returned reference is null; unlike the emulated statement, nothing is thrown.
  if (!ExecutePrepared())
    while (!GetMoreResults() && FRetrievedUpdateCount != -1) {
    }
  Ref<IZResultSet> Result = FRetrievedResultSet;
  // The statement gives up this reference, so the caller holds the one handed out.
  FRetrievedResultSet.reset();
  return Result;
}

int TZDBLibCallableStatement::ExecuteUpdatePrepared() {
  // GetMoreResults is true only for result sets, so the loop stops at the first update count or at
  // the end. A queue of result set, count 4 returns 4; result sets alone return -1.
  if (ExecutePrepared())
    while (GetMoreResults() && FRetrievedUpdateCount == 0) {
    }
  FRetrievedResultSet.reset();
  return FRetrievedUpdateCount;
}

}  // namespace tmx
