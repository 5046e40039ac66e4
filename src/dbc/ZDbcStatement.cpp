/*
 * Runs SQL texts for a connection: plain statements, prepared ones with bound parameters, and
 * stored procedure calls with output values. A text is kept twice, wide in FWSQL and raw in FaSQL.
 * SetWSQL and SetASQL keep the two in step, and the prepared classes also split the text into
 * fragments held until it changes. Setters collect values through SetInParam, a run passes through
 * ForgetChangedTables and the log, and output getters read through GetOutParam. Statement and
 * result sets may refer to each other, so Release and Close carry extra steps that take such a
 * ring apart without destroying an object inside its own method.
 */
#include "src/dbc/ZDbcStatement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "src/core/ZClientVariantManager.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/core/ZVariantManager.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcSQLLiterals.h"

namespace tmx {

// Shared by the statements of all connections. It is atomic because statements may be created on
// several threads at once; it is incremented before use, so the first statement gets number 1.
std::atomic<std::int32_t> GlobalStatementIdCounter{0};

namespace {

// Settings may come without a client code page. The dummy page stands in then, so callers read CP
// and Encoding without a null check of their own.
PZCodePage ClientCodePage(PZConSettings ConSettings) {
  return ConSettings->ClientCodePage != nullptr ? ConSettings->ClientCodePage : &ClientCodePageDummy;
}

// Gathers short pieces in a fixed buffer so that Result is not grown for every token. The tail
// stays in the buffer until FlushBuff runs, so a text is complete only after that call.
template <class Text>
void AppendThroughBuffer(const Text& Value, Text& Result, typename Text::value_type* Buffer,
                         std::int32_t& Index) {
  // Must not exceed the length of the arrays passed as Buffer, since the copy below checks against
  // this number alone.
  constexpr std::int32_t Size = 256;
  const auto Len = static_cast<std::int32_t>(Value.size());
  if (Len == 0) return;
  // Strictly less, so Index stops at 255 at most. With Index 250 a piece of 5 is buffered and
  // Index becomes 255; a piece of 6 takes the path below.
  if (Len < Size - Index) {
    std::copy(Value.begin(), Value.end(), Buffer + Index);
    Index += Len;
    return;
  }
  // The buffered characters are older than Value and must go out first. Value then goes straight
  // to Result, which also serves pieces longer than the whole buffer.
  Result.reserve(Result.size() + static_cast<std::size_t>(Index + Len));
  Result.append(Buffer, static_cast<std::size_t>(Index));
  Result.append(Value);
  Index = 0;
}

// Statement texts of a prepared statement are split only when it can matter.
bool NeedsTokenizer(const UnicodeString& SQL, PZConSettings ConSettings, bool HasPrefixes) {
  // A question mark counts wherever it stands, inside a literal too; telling a parameter from
  // plain text is left to the tokenizer. When this is false, the callers pass a null tokenizer to
  // the splitting functions.
  return HasPrefixes || ConSettings->AutoEncode || SQL.find(u'?') != UnicodeString::npos;
}

// Joins the fragments in order, with nothing between them; no fragments give an empty text.
template <class Fragments>
typename Fragments::value_type Concat(const Fragments& Parts) {
  typename Fragments::value_type Result;
  for (const auto& Part : Parts) Result += Part;
  return Result;
}

// Puts the 1-based index the caller used in place of the first %d. A message without the mark is
// thrown as it stands.
[[noreturn]] void RaiseIndexOutOfRange(int ParameterIndex) {
  std::string Msg = SBindVarOutOfRange;
  const auto Pos = Msg.find("%d");
  if (Pos != std::string::npos) Msg.replace(Pos, 2, std::to_string(ParameterIndex));
  throw EZSQLException(Msg);
}

}  // namespace

// ---------------------------------------------------------------------------
// TZAbstractStatement
// ---------------------------------------------------------------------------

TZAbstractStatement::TZAbstractStatement(const Ref<IZConnection>& Connection, TStrings* Info) {
  // The settings, the connection and FInfo are filled before the parameter lookups below, which
  // are handed this statement while it is still being built.
  FConSettings = Connection->GetConSettings();
  // -1 stands for no update count, the same value Execute restores before a run.
  FLastUpdateCount = -1;
  FConnection = Connection;
  if (Info != nullptr) FInfo.Assign(*Info);
  // The default is given twice on purpose: the text serves when the parameter is not set, the
  // number when it is set to something that is no integer.
  FChunkSize = UnicodeToIntDef(DefineStatementParameter(this, u"chunk_size", u"4096"), 4096);
  FCachedLob = StrToBoolEx(DefineStatementParameter(this, u"cachedlob", u"false"));
  FStatementId = GetNextStatementId();
  // Last, so that a constructor that fails leaves no pointer behind.
  FConnection->RegisterStatement(static_cast<IZStatement*>(this));
}

// Inside a destructor virtual calls end at the class being destroyed, so Close here no longer
// reaches the BeforeClose of a derived class. That is why the derived destructors call Close
// themselves; after them this call finds FClosed set and returns.
TZAbstractStatement::~TZAbstractStatement() {
  try {
    Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
  // The connection may already be gone, since Close can give it up through ReleaseConnection. If
  // it is still held, the registered pointer has to be taken back before this memory is freed.
  if (FConnection) {
    FConnection->DeregisterStatement(static_cast<IZStatement*>(this));
    FConnection.reset();
  }
  FLastResultSet.reset();
}

std::int32_t TZAbstractStatement::GetNextStatementId() {
  return ++GlobalStatementIdCounter;
}

void TZAbstractStatement::RaiseUnsupportedException() {
  throw EZSQLException(SUnsupportedOperation);
}

// The driver's tokenizer knows the quotes and comments of its dialect. The generic one serves a
// statement that has given up its connection or whose connection names no driver.
Ref<IZTokenizer> TZAbstractStatement::GetTokenizer() {
  if (FConnection)
    if (Ref<IZDriver> Driver = FConnection->GetDriver()) return Driver->GetTokenizer();
  return MakeRef<TZGenericSQLTokenizer>();
}

// Takes a wide text and derives the raw one. Which of the two is encoded first depends on the
// client encoding, and the encoding methods are overridden by the prepared statement to split the
// text as well.
void TZAbstractStatement::SetWSQL(const UnicodeString& Value) {
  // Copied because Value may refer to FWSQL itself, which the encoding methods overwrite while
  // they still read their argument.
  const UnicodeString Text = Value;
  // A new text opens a closed statement again, so that a later Close does its work instead of
  // returning at once.
  if (Text != FWSQL) FClosed = false;
  if (ClientCodePage(FConSettings)->Encoding == ceUTF16) {
    // For a UTF-16 client the wide text is what counts; the raw one is derived from it with
    // CTRL_CP rather than with the client code page.
    FWSQL = GetUnicodeEncodedSQL(Text);
    FaSQL = PUnicodeToRaw(FWSQL.data(), FWSQL.size(), FConSettings->CTRL_CP);
  } else {
    FaSQL = GetRawEncodedSQL(Text);
    // GetRawEncodedSQL has already written FWSQL, joined from tokens when AutoEncode is on. The
    // caller's own text is put back so that later comparisons with FWSQL are made against what was
    // passed in.
    FWSQL = Text;
  }
}

// Takes raw bytes as they are, without encoding them again, and decodes the wide text from them
// with the client code page.
void TZAbstractStatement::SetASQL(const RawByteString& Value) {
  // The Unicode Execute methods pass FaSQL itself here after SetWSQL has filled it. Returning at
  // once keeps the wide text as given instead of decoding it back from the raw one.
  if (Value == FaSQL) return;
  FClosed = false;
  FaSQL = Value;
  FWSQL = FaSQL.empty() ? UnicodeString()
                        : PRawToUnicode(FaSQL.data(), FaSQL.size(), ClientCodePage(FConSettings)->CP);
}

// Turns a wide text into client bytes. Without AutoEncode the whole text is converted in one go;
// with it the text is cut into tokens and each is converted according to its kind.
RawByteString TZAbstractStatement::GetRawEncodedSQL(const UnicodeString& SQL) {
  const std::uint16_t ClientCP = ClientCodePage(FConSettings)->CP;
  if (!FConSettings->AutoEncode) {
    FWSQL = SQL;
    // The conversion function of the settings is optional; the general one takes its place when
    // the pointer is null.
    return FConSettings->ConvFuncs.ZUnicodeToRaw != nullptr ? FConSettings->ConvFuncs.ZUnicodeToRaw(SQL, ClientCP)
                                                           : ZUnicodeToRaw(SQL, ClientCP);
  }
  // End-of-file is the one token kind skipped. Whitespace and comments stay in the list, as the
  // result is built from the token values alone and would lose them otherwise.
  const TZTokenDynArray Tokens = GetTokenizer()->TokenizeBuffer(SQL, TZTokenOptions{toSkipEOF});
  UnicodeString Whole;
  RawByteString Result;
  for (const TZToken& Token : Tokens) {
    Whole += Token.Value;
    switch (Token.TokenType) {
      // These kinds can hold letters outside ASCII, so they go through the code page conversion.
      // The rest, such as numbers, symbols and blanks, takes the cheaper ASCII path below.
      case ttQuoted:
      case ttQuotedIdentifier:
      case ttWord:
      case ttKeyword:
      case ttComment:
        ToBuff(FConSettings->ConvFuncs.ZStringToRaw != nullptr
                   ? FConSettings->ConvFuncs.ZStringToRaw(Token.Value, FConSettings->CTRL_CP, ClientCP)
                   : ZUnicodeToRaw(Token.Value, ClientCP),
               Result);
        break;
      default:
        ToBuff(UnicodeStringToASCII7(Token.Value), Result);
    }
  }
  // Without this flush the last characters would be missing here and would turn up at the start of
  // the next text sent through the same buffer.
  FlushBuff(Result);
  FWSQL = Whole;
  return Result;
}

// The wide counterpart: no code page is involved, so with AutoEncode the tokens are just joined
// again, and without it the text is returned untouched.
UnicodeString TZAbstractStatement::GetUnicodeEncodedSQL(const UnicodeString& SQL) {
  if (!FConSettings->AutoEncode) return SQL;
  const TZTokenDynArray Tokens = GetTokenizer()->TokenizeBuffer(SQL, TZTokenOptions{toSkipEOF});
  UnicodeString Result;
  for (const TZToken& Token : Tokens) ToBuff(Token.Value, Result);
  FlushBuff(Result);
  FWSQL = Result;
  return Result;
}

// The raw buffer belongs to the statement and is shared by the SQL encoding and the parameter log.
// One text has to be finished with FlushBuff before another is begun.
void TZAbstractStatement::ToBuff(const RawByteString& Value, RawByteString& Result) {
  AppendThroughBuffer(Value, Result, fABuffer, fABufferIndex);
}

void TZAbstractStatement::ToBuff(const UnicodeString& Value, UnicodeString& Result) {
  AppendThroughBuffer(Value, Result, fWBuffer, fWBufferIndex);
}

// Ends a text begun with ToBuff. Setting the index to zero leaves the buffer free for the next
// one; a second call in a row adds nothing.
void TZAbstractStatement::FlushBuff(RawByteString& Result) {
  if (fABufferIndex > 0) Result.append(fABuffer, static_cast<std::size_t>(fABufferIndex));
  fABufferIndex = 0;
}

void TZAbstractStatement::FlushBuff(UnicodeString& Result) {
  if (fWBufferIndex > 0) Result.append(fWBuffer, static_cast<std::size_t>(fWBufferIndex));
  fWBufferIndex = 0;
}

// Statement 7 with the message "select 1" gives "Statement 7 : select 1"; an empty message gives
// just "Statement 7", without the colon.
RawByteString TZAbstractStatement::StatementMessage(const RawByteString& Msg) const {
  RawByteString Result = "Statement " + IntToRaw(FStatementId);
  if (!Msg.empty()) Result += " : " + Msg;
  return Result;
}

TZLoggingEventPtr TZAbstractStatement::CreateStmtLogEvent(TZLoggingCategory Category,
                                                          const RawByteString& Msg) {
  return std::make_unique<TZLoggingEvent>(Category, FConSettings->Protocol, StatementMessage(Msg), 0,
                                          RawByteString());
}

// The SQL text goes with the categories where it is news; execution and release of a prepared
// statement carry the number alone, by which they can be matched to the earlier entry. A null
// result means there is no event for that category.
TZLoggingEventPtr TZAbstractStatement::CreateLogEvent(TZLoggingCategory Category) {
  switch (Category) {
    case lcExecute:
    case lcPrepStmt:
      return CreateStmtLogEvent(Category, FaSQL);
    case lcExecPrepStmt:
    case lcUnprepStmt:
      return CreateStmtLogEvent(Category);
    default:
      return nullptr;
  }
}

// Hands over the statement itself, not a finished message, and does so only when somebody listens,
// so a run without a listener spends no time on building log text.
void TZAbstractStatement::LogStatement(TZLoggingCategory Category) {
  IZDriverManager* Manager = DriverManager();
  if (Manager->HasLoggingListener()) Manager->LogMessage(Category, static_cast<IZLoggingObject*>(this));
}

// SetWSQL fills both texts, then the raw overload does the work. A class that overrides the raw
// overloads thereby serves the Unicode ones too.
Ref<IZResultSet> TZAbstractStatement::ExecuteQuery(const UnicodeString& SQL) {
  SetWSQL(SQL);
  return ExecuteQuery(FaSQL);
}

int TZAbstractStatement::ExecuteUpdate(const UnicodeString& SQL) {
  SetWSQL(SQL);
  return ExecuteUpdate(FaSQL);
}

bool TZAbstractStatement::Execute(const UnicodeString& SQL) {
  SetWSQL(SQL);
  return Execute(FaSQL);
}

// Records and logs the text but talks to no server, hence the null result. The update and execute
// forms below answer -1 and false in the same way.
Ref<IZResultSet> TZAbstractStatement::ExecuteQuery(const RawByteString& SQL) {
  SetASQL(SQL);
  LogStatement(lcExecute);
  return nullptr;
}

int TZAbstractStatement::ExecuteUpdate(const RawByteString& SQL) {
  SetASQL(SQL);
  LogStatement(lcExecute);
  return -1;
}

bool TZAbstractStatement::Execute(const RawByteString& SQL) {
  SetASQL(SQL);
  // Results of an earlier run are let go before the log call, so that neither the old result set
  // nor the old count can be taken for those of this text.
  FLastResultSet.reset();
  FLastUpdateCount = -1;
  LogStatement(lcExecute);
  return false;
}

UnicodeString TZAbstractStatement::GetSQL() {
  return FWSQL;
}

void TZAbstractStatement::Cancel() {
  RaiseUnsupportedException();
}

// The name is stored in client bytes, converted in the same way as the SQL text.
void TZAbstractStatement::SetCursorName(const UnicodeString& Value) {
  const std::uint16_t ClientCP = ClientCodePage(FConSettings)->CP;
  FCursorName = FConSettings->ConvFuncs.ZStringToRaw != nullptr
                    ? FConSettings->ConvFuncs.ZStringToRaw(Value, FConSettings->CTRL_CP, ClientCP)
                    : ZUnicodeToRaw(Value, ClientCP);
}

// Replaces the kept result set and closes the previous one, unless the same set is passed again.
// Null just closes and drops the old one.
void TZAbstractStatement::SetLastResultSet(const Ref<IZResultSet>& ResultSet) {
  // Both references are held locally because the argument may be FLastResultSet itself, and
  // because closing the old set can come back through FreeOpenResultSetReference and empty the
  // member.
  const Ref<IZResultSet> Keep = ResultSet;
  const Ref<IZResultSet> Old = FLastResultSet;
  if (Old && Old != Keep) Old->Close();
  FLastResultSet = Keep;
}

// A kept result set may refer back to this statement, and such a pair would keep itself alive for
// good. Before the reference is given up, a check is made whether it is the last one from outside.
// The 1 passed is this very reference, which is still counted at that moment.
int TZAbstractStatement::Release() noexcept {
  if (!FCollecting && HasKeptResultSets()) CollectIfUnreachable(1, nullptr, 0);
  return RefCounted::Release();
}

// Lists borrowed pointers to the sets this statement holds, one entry per reference held. A class
// that keeps more sets must add them here, or the count in CollectIfUnreachable comes out wrong.
void TZAbstractStatement::KeptResultSets(std::vector<IZResultSet*>& ResultSets) const {
  if (FLastResultSet) ResultSets.push_back(FLastResultSet.get());
}

// The reference is moved out first, so a callback during Close finds the member already empty,
// while the local one keeps the set alive until Close is through.
void TZAbstractStatement::DropKeptResultSets() {
  Ref<IZResultSet> Dropped = std::move(FLastResultSet);
  if (!Dropped) return;
  // FOpenResultSet owns nothing; left as it is, it would point at a set that is gone after this
  // method.
  if (FOpenResultSet == Dropped.get()) FOpenResultSet = nullptr;
  Dropped->Close();
}

// Breaks the ring of statement and result sets once nobody outside holds either. The pending
// numbers are references about to be dropped but still counted. Example: a statement counted 2,
// one from the user and one from its result set, with StatementPending 1 leaves 1; the set
// accounts for that 1, so the group is unreachable and is taken apart. With a second user
// reference 2 would remain, and nothing happens.
void TZAbstractStatement::CollectIfUnreachable(int StatementPending, const IZResultSet* Caller,
                                               int ResultSetPending) noexcept {
  // Dropping the sets below releases references to this statement, which leads back here through
  // Release.
  if (FCollecting) return;
  std::vector<IZResultSet*> Kept;
  KeptResultSets(Kept);
  if (Kept.empty()) return;
  // A result set this statement does not hold is no part of the ring, so its release cannot be
  // what leaves the group unreachable.
  if (Caller != nullptr && std::find(Kept.begin(), Kept.end(), Caller) == Kept.end()) return;
  // Every kept result set is held by this statement alone, and every
  // reference to this statement comes from them.
  int Internal = 0;
  // A set can be listed twice, for instance as last result set and in the collection of a callable
  // statement. It is examined once, or its references to the statement would be added up twice.
  std::vector<IZResultSet*> Seen;
  for (IZResultSet* ResultSet : Kept) {
    if (std::find(Seen.begin(), Seen.end(), ResultSet) != Seen.end()) continue;
    Seen.push_back(ResultSet);
    auto* Kept1 = dynamic_cast<TZAbstractResultSet*>(ResultSet);
    // References of another kind of result set cannot be counted, so the group is taken as still
    // in use.
    if (Kept1 == nullptr) return;
    const int HeldHere = static_cast<int>(std::count(Kept.begin(), Kept.end(), ResultSet));
    const int Pending = ResultSet == Caller ? ResultSetPending : 0;
    // A set listed twice is expected to have a count of 2 after the pending references are taken
    // off. A higher count means that someone outside still uses it, and then the whole group
    // stays.
    if (Kept1->RefCount() - Pending != HeldHere) return;
    Internal += Kept1->StatementReferences(static_cast<IZStatement*>(this));
  }
  // A remainder above Internal means that references to the statement come from somewhere other
  // than its own result sets.
  if (RefCount() - StatementPending != Internal) return;
  FCollecting = true;
  AddRef();  // this statement lives until the group is apart
  try {
    DropKeptResultSets();
  } catch (...) {
    // Unreachable objects have nobody to report to.
  }
  // Reset before the release below, since that call may destroy this statement and no member may
  // be touched after it. The base Release is called directly, so the check for a ring is not run
  // again.
  FCollecting = false;
  RefCounted::Release();
}

// Called for a result set that is going away. Pointers are compared, so a set that has been
// replaced in the meantime does not wipe out its successor.
void TZAbstractStatement::FreeOpenResultSetReference(IZResultSet* ResultSet) {
  if (ResultSet == nullptr) return;
  if (FOpenResultSet == ResultSet) FOpenResultSet = nullptr;
  if (FLastResultSet.get() == ResultSet) FLastResultSet.reset();
}

// Decides what becomes of the open result set before the next run. One without metadata is just
// forgotten; one with matching concurrency and fetch direction is rewound and kept; any other is
// closed, as it was built for different settings.
void TZAbstractStatement::PrepareOpenResultSetForReUse() {
  if (FOpenResultSet == nullptr) return;
  if (!FOpenResultSet->GetMetaData()) {
    FOpenResultSet = nullptr;
  } else if (FOpenResultSet->GetConcurrency() == GetResultSetConcurrency() &&
             FOpenResultSet->GetFetchDirection() == GetFetchDirection()) {
    FOpenResultSet->ResetCursor();
  } else {
    IZResultSet* Open = FOpenResultSet;
    // Cleared before Close, so that nothing called from there finds the set still registered as
    // open.
    FOpenResultSet = nullptr;
    Open->Close();
  }
}

// Same decision as for the open result set, but this one is owned: letting go of the member may
// destroy it.
void TZAbstractStatement::PrepareLastResultSetForReUse() {
  if (!FLastResultSet) return;
  if (!FLastResultSet->GetMetaData()) {
    FLastResultSet.reset();
  } else if (FLastResultSet->GetConcurrency() == GetResultSetConcurrency() &&
             FLastResultSet->GetFetchDirection() == GetFetchDirection()) {
    FLastResultSet->ResetCursor();
  } else {
    // The local reference keeps the set alive through Close, after the member has been emptied.
    const Ref<IZResultSet> Last = FLastResultSet;
    FLastResultSet.reset();
    Last->Close();
  }
}

// Closes the result sets while the statement is still open. FOpenResultSet is read after the first
// Close, because closing the last result set may already have cleared it when both are the same
// set.
void TZAbstractStatement::BeforeClose() {
  if (const Ref<IZResultSet> Last = FLastResultSet) Last->Close();
  if (IZResultSet* Open = FOpenResultSet) {
    FOpenResultSet = nullptr;
    Open->Close();
  }
}

void TZAbstractStatement::ReleaseConnection() {
  // The connection keeps no pointer to a statement that no longer holds it.
  if (!FConnection) return;
  // Deregistering comes first, since it needs the connection that the next line lets go.
  FConnection->DeregisterStatement(static_cast<IZStatement*>(this));
  FConnection.reset();
}

// Closes result sets first and the statement after them. A second call does nothing. An error does
// not stop the remaining steps; the first one is thrown again at the end.
void TZAbstractStatement::Close() {
  if (FClosed) return;
  // With a count of 1 that sole reference may come from a result set about to be closed, and
  // losing it would destroy the statement in the middle of this method. The extra reference
  // prevents that.
  const bool KeepAlive = RefCount() == 1 && (FOpenResultSet != nullptr || FLastResultSet);
  if (KeepAlive) AddRef();
  std::exception_ptr Error;
  try {
    BeforeClose();
  } catch (...) {
    Error = std::current_exception();
  }
  // Set even when BeforeClose failed, so the destructor does not try the same closing again.
  FClosed = true;
  try {
    AfterClose();
  } catch (...) {
    // The earlier error is kept, as it is the likelier cause of this one.
    if (!Error) Error = std::current_exception();
  }
  if (KeepAlive) {
    // A count of 1 means that the reference added above is the last one. The object then goes to
    // the driver manager's garbage list, so that it is not destroyed while its own methods are
    // running, and the connection is given up now instead of waiting for that. If the count is
    // still 2, the owner kept its reference and nothing of this happens.
    if (RefCount() == 1) {
      DriverManager()->AddGarbage(Ref<IInterface>(static_cast<IZStatement*>(this)));
      ReleaseConnection();
    }
    Release();
  }
  // Thrown last, when the reference count is already back in order.
  if (Error) std::rethrow_exception(Error);
}

void TZAbstractStatement::AddBatch(const UnicodeString& SQL) {
  AddBatchRequest(SQL);
}
// The text is only stored; it is not examined before ExecuteBatch runs it.
void TZAbstractStatement::AddBatchRequest(const UnicodeString& SQL) {
  FBatchQueries.push_back(SQL);
}
void TZAbstractStatement::ClearBatch() {
  FBatchQueries.clear();
}

// Runs the stored texts in order, and Result[i] belongs to the i-th of them. If one fails, the
// exception leaves before ClearBatch, so the list keeps all its texts, including those already
// run.
TIntegerDynArray TZAbstractStatement::ExecuteBatch() {
  TIntegerDynArray Result(FBatchQueries.size());
  for (std::size_t i = 0; i < FBatchQueries.size(); ++i) {
    // Copied because running a statement goes through overridable methods, and a reference into
    // the list would not survive a change to it.
    const UnicodeString SQL = FBatchQueries[i];
    Result[i] = ExecuteUpdate(SQL);
  }
  ClearBatch();
  return Result;
}

// ---------------------------------------------------------------------------
// TZAbstractPreparedStatement
// ---------------------------------------------------------------------------

TZAbstractPreparedStatement::TZAbstractPreparedStatement(const Ref<IZConnection>& Connection,
                                                         const UnicodeString& SQL, TStrings* Info)
    : TZAbstractStatement(Connection, Info) {
  // Taken before any value is bound, since both the parameter log and the output getters convert
  // through it.
  FClientVariantManger = Connection->GetClientVariantManager();
  // During construction a virtual call ends at this class, so overrides of a later class take no
  // part in this first split. RefreshCachedQuery repeats it for the finished object.
  SetWSQL(SQL);
  SetInParamCount(0);
  FPrepared = false;
  FInitialArrayCount = 0;
}

// Unprepare runs here while this class still exists; the base destructor would be too late for it.
// If it throws, Close is skipped at this point and made up for by the base destructor.
TZAbstractPreparedStatement::~TZAbstractPreparedStatement() {
  try {
    Unprepare();
    Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
}

// Clears everything derived from the text together. The flags belong to the fragments by position,
// so keeping one without the other would turn plain text into parameters or the reverse.
void TZAbstractPreparedStatement::DropCachedQuery() {
  FSchemaChange.reset();
  FCachedQueryRaw.clear();
  FCachedQueryUni.clear();
  FIsParamIndex.clear();
  FNCharDetected.clear();
}

// Splits the unchanged text again, for when something the split depends on has changed. The caches
// must be empty first: with fragments present, the encoding methods leave the split as it is.
void TZAbstractPreparedStatement::RefreshCachedQuery() {
  DropCachedQuery();
  // A copy, because the encoding methods assign FWSQL while they work on their argument.
  const UnicodeString SQL = FWSQL;
  if (ClientCodePage(FConSettings)->Encoding == ceUTF16) {
    FWSQL = GetUnicodeEncodedSQL(SQL);
    FaSQL = PUnicodeToRaw(FWSQL.data(), FWSQL.size(), FConSettings->CTRL_CP);
  } else {
    FaSQL = GetRawEncodedSQL(SQL);
    FWSQL = SQL;
  }
}

// A new raw text ends the preparation of the old one. Unlike SetWSQL this does not split the text,
// so the fragments stay empty until something asks for them.
void TZAbstractPreparedStatement::SetASQL(const RawByteString& Value) {
  if (Value == FaSQL) return;
  const RawByteString Text = Value;
  DropCachedQuery();
  if (FPrepared) Unprepare();
  TZAbstractStatement::SetASQL(Text);
}

// The same text again changes nothing, so a statement executed repeatedly with one text stays
// prepared and keeps its fragments.
void TZAbstractPreparedStatement::SetWSQL(const UnicodeString& Value) {
  if (Value == FWSQL) return;
  const UnicodeString Text = Value;
  // Needed for an unprepared statement too: the encoding methods split the text only when they
  // find no fragments.
  DropCachedQuery();
  // Done while FWSQL and FaSQL still hold the text that was prepared.
  if (FPrepared) Unprepare();
  TZAbstractStatement::SetWSQL(Text);
}

// Encodes the text and fills the fragment cache on the way, together with the parameter and
// national character flags and FIsPraparable. The returned text is the fragments joined. With a
// filled cache it falls back to the base encoding and leaves the cache alone.
RawByteString TZAbstractPreparedStatement::GetRawEncodedSQL(const UnicodeString& SQL) {
  if (!FCachedQueryRaw.empty()) return TZAbstractStatement::GetRawEncodedSQL(SQL);
  FWSQL = SQL;
  TPreparablePrefixTokens Prefixes = GetCompareFirstKeywordStrings();
  Ref<IZTokenizer> Tokenizer;
  // Fetching a tokenizer is spared for a text without parameters, prefixes or automatic encoding.
  if (NeedsTokenizer(FWSQL, FConSettings, !Prefixes.empty())) Tokenizer = GetTokenizer();
  FCachedQueryRaw = TokenizeSQLQueryRaw(FWSQL, FConSettings, Tokenizer.get(), FIsParamIndex, FNCharDetected,
                                        std::move(Prefixes), FIsPraparable, false);
  return Concat(FCachedQueryRaw);
}

// Wide counterpart of GetRawEncodedSQL, with a cache of its own. The flag lists are shared by both
// forms.
UnicodeString TZAbstractPreparedStatement::GetUnicodeEncodedSQL(const UnicodeString& SQL) {
  if (!FCachedQueryUni.empty()) return TZAbstractStatement::GetUnicodeEncodedSQL(SQL);
  FWSQL = SQL;
  TPreparablePrefixTokens Prefixes = GetCompareFirstKeywordStrings();
  Ref<IZTokenizer> Tokenizer;
  if (NeedsTokenizer(FWSQL, FConSettings, !Prefixes.empty())) Tokenizer = GetTokenizer();
  FCachedQueryUni = TokenizeSQLQueryUni(FWSQL, FConSettings, Tokenizer.get(), FIsParamIndex, FNCharDetected,
                                        std::move(Prefixes), FIsPraparable, false);
  return Concat(FCachedQueryUni);
}

// Goes straight to the prepared run instead of the base method, so a one-off text and a prepared
// one take the same path.
Ref<IZResultSet> TZAbstractPreparedStatement::ExecuteQuery(const UnicodeString& SQL) {
  SetWSQL(SQL);
  return ExecuteQueryPrepared();
}

int TZAbstractPreparedStatement::ExecuteUpdate(const UnicodeString& SQL) {
  SetWSQL(SQL);
  return ExecuteUpdatePrepared();
}

bool TZAbstractPreparedStatement::Execute(const UnicodeString& SQL) {
  SetWSQL(SQL);
  return ExecutePrepared();
}

Ref<IZResultSet> TZAbstractPreparedStatement::ExecuteQuery(const RawByteString& SQL) {
  SetASQL(SQL);
  return ExecuteQueryPrepared();
}

int TZAbstractPreparedStatement::ExecuteUpdate(const RawByteString& SQL) {
  SetASQL(SQL);
  return ExecuteUpdatePrepared();
}

bool TZAbstractPreparedStatement::Execute(const RawByteString& SQL) {
  SetASQL(SQL);
  return ExecutePrepared();
}

// The part shared by all runs: cached catalog data of changed tables is dropped and the run is
// logged. There are no rows at this level, so the result is null.
Ref<IZResultSet> TZAbstractPreparedStatement::ExecuteQueryPrepared() {
  ForgetChangedTables();
  LogStatement(lcExecPrepStmt);
  return nullptr;
}

int TZAbstractPreparedStatement::ExecuteUpdatePrepared() {
  ForgetChangedTables();
  LogStatement(lcExecPrepStmt);
  return -1;
}

bool TZAbstractPreparedStatement::ExecutePrepared() {
  ForgetChangedTables();
  LogStatement(lcExecPrepStmt);
  return false;
}

// Every driver's run passes here (before or after the server has it): a
// table made again with another key is never written to by the old one.
void TZAbstractPreparedStatement::ForgetChangedTables() {
  // Analysed once per text, since DropCachedQuery empties the entry when the text changes.
  // MayChangeSchema only looks for the letters: "select created from t" passes it because of
  // CREATE, and the analysis then finds that the statement starts with another word.
  if (!FSchemaChange) {
    FSchemaChange = MayChangeSchema(FWSQL) ? AnalyseSchemaChange(FWSQL, GetTokenizer().get()) : TZSchemaChange{};
  }
  // A statement that has given up its connection has no catalog cache to clean.
  if (!FSchemaChange->Any || !FConnection) return;
  Ref<IZDatabaseMetadata> Metadata = FConnection->GetMetadata();
  if (!Metadata) return;
  // "DROP VIEW v" is such a case: the text changes the schema but names no table, so the whole
  // cache has to go.
  if (FSchemaChange->Unknown) {
    Metadata->ClearCache();
    return;
  }
  // "ALTER TABLE a RENAME TO b" yields both a and b, as what was cached for either name is out of
  // date.
  for (const UnicodeString& Table : FSchemaChange->Tables) Metadata->ForgetTable(Table);
}

// An open result set was built for the old concurrency and could not be reused, so a real change
// closes it. Setting the same value again leaves it open.
void TZAbstractPreparedStatement::SetResultSetConcurrency(TZResultSetConcurrency Value) {
  if (Value == FResultSetConcurrency) return;
  if (IZResultSet* Open = FOpenResultSet) {
    FOpenResultSet = nullptr;
    Open->Close();
  }
  FResultSetConcurrency = Value;
}

void TZAbstractPreparedStatement::SetResultSetType(TZResultSetType Value) {
  if (Value == FResultSetType) return;
  if (IZResultSet* Open = FOpenResultSet) {
    FOpenResultSet = nullptr;
    Open->Close();
  }
  FResultSetType = Value;
}

// Ends the results but keeps the statement prepared, which is the difference from BeforeClose of
// this class.
void TZAbstractPreparedStatement::CloseOpenResultSet() {
  if (const Ref<IZResultSet> Last = FLastResultSet) Last->Close();
  if (IZResultSet* Open = FOpenResultSet) {
    FOpenResultSet = nullptr;
    Open->Close();
  }
}

void TZAbstractPreparedStatement::Prepare() {
  LogStatement(lcPrepStmt);
  PrepareInParameters();
  // Set last, so that a failure while the parameters are prepared leaves the statement unprepared.
  FPrepared = true;
}

// Result sets go first, then the parameter data, then the fragments. FWSQL and FaSQL are kept, so
// the same text can be split and prepared again afterwards.
void TZAbstractPreparedStatement::Unprepare() {
  if (IZResultSet* Open = FOpenResultSet) {
    FOpenResultSet = nullptr;
    Open->Close();
  }
  FLastResultSet.reset();
  UnPrepareInParameters();
  FPrepared = false;
  FInitialArrayCount = 0;
  DropCachedQuery();
}

// Only the log entry is made here; its text comes from CreateLogEvent, which lists the values
// bound at this moment.
void TZAbstractPreparedStatement::BindInParameters() {
  LogStatement(lcBindPrepStmt);
}

// The result sets are closed before the preparation they came from is released.
void TZAbstractPreparedStatement::BeforeClose() {
  TZAbstractStatement::BeforeClose();
  if (FPrepared) Unprepare();
}

// Sole place where the number of input parameters changes. The three lists and FInParamCount must
// keep the same length, as the other methods check an index against the count alone. Growing keeps
// the existing values and marks new places stUnknown, shrinking cuts off the end, and a negative
// number counts as 0.
void TZAbstractPreparedStatement::SetInParamCount(int NewParamCount) {
  const auto Count = static_cast<std::size_t>(std::max(NewParamCount, 0));
  FInParamValues.resize(Count);
  FInParamTypes.resize(Count, stUnknown);
  FInParamDefaultValues.resize(Count);
  FInParamCount = static_cast<std::int32_t>(Count);
}

// The other setters end here. Indexes start at 1, and a higher index than before makes the lists
// grow: binding parameter 3 when there is one gives three, with number 2 left as stUnknown.
void TZAbstractPreparedStatement::SetInParam(int ParameterIndex, TZSQLType SQLType, const TZVariant& Value) {
  if (ParameterIndex < 1) RaiseIndexOutOfRange(ParameterIndex);
  // Value may be an element of FInParamValues, which growing the list can move in memory.
  const TZVariant Copy = Value;
  if (ParameterIndex > FInParamCount) SetInParamCount(ParameterIndex);
  FInParamTypes[ParameterIndex - 1] = SQLType;
  FInParamValues[ParameterIndex - 1] = Copy;
}

// Creates the place if needed but leaves its type and value alone, so a default may be given
// before or after the value.
void TZAbstractPreparedStatement::SetDefaultValue(int ParameterIndex, const UnicodeString& Value) {
  if (ParameterIndex < 1) RaiseIndexOutOfRange(ParameterIndex);
  if (ParameterIndex > FInParamCount) SetInParamCount(ParameterIndex);
  FInParamDefaultValues[ParameterIndex - 1] = Value;
}

void TZAbstractPreparedStatement::SetNull(int ParameterIndex, TZSQLType SQLType) {
  SetInParam(ParameterIndex, SQLType, EncodeNull());
}

void TZAbstractPreparedStatement::SetBoolean(int i, bool Value) {
  SetInParam(i, stBoolean, EncodeBoolean(Value));
}
void TZAbstractPreparedStatement::SetByte(int i, std::uint8_t Value) {
  SetInParam(i, stByte, EncodeInteger(Value));
}
void TZAbstractPreparedStatement::SetShort(int i, std::int8_t Value) {
  SetInParam(i, stShort, EncodeInteger(Value));
}
void TZAbstractPreparedStatement::SetWord(int i, std::uint16_t Value) {
  SetInParam(i, stWord, EncodeInteger(Value));
}
void TZAbstractPreparedStatement::SetSmall(int i, std::int16_t Value) {
  SetInParam(i, stSmall, EncodeInteger(Value));
}
void TZAbstractPreparedStatement::SetUInt(int i, std::uint32_t Value) {
  SetInParam(i, stLongWord, EncodeInteger(Value));
}
void TZAbstractPreparedStatement::SetInt(int i, std::int32_t Value) {
  SetInParam(i, stInteger, EncodeInteger(Value));
}
void TZAbstractPreparedStatement::SetULong(int i, std::uint64_t Value) {
  // Stored as the signed number with the same bits: 18446744073709551615 becomes -1. The type
  // stULong is what tells a reader to take it as unsigned.
  SetInParam(i, stULong, EncodeInteger(static_cast<std::int64_t>(Value)));
}
void TZAbstractPreparedStatement::SetLong(int i, std::int64_t Value) {
  SetInParam(i, stLong, EncodeInteger(Value));
}
void TZAbstractPreparedStatement::SetFloat(int i, float Value) {
  SetInParam(i, stFloat, EncodeFloat(Value));
}
void TZAbstractPreparedStatement::SetDouble(int i, double Value) {
  SetInParam(i, stDouble, EncodeFloat(Value));
}
// A currency travels as its exact decimal text: through a floating value its
// shortest text loses the last places of an amount past 2^53 / 10^4
// (-922337013685476.25 became -922337013685476.2).
void TZAbstractPreparedStatement::SetCurrency(int i, Currency Value) {
  SetInParam(i, stCurrency, EncodeRawByteString(CurrencyDecimalText(Value)));
}
void TZAbstractPreparedStatement::SetBigDecimal(int i, Extended Value) {
  SetInParam(i, stBigDecimal, EncodeFloat(Value));
}
// The drivers write a decimal parameter held as text as that text, into
// the SQL of an emulated statement too: only plain decimal text is taken.
void TZAbstractPreparedStatement::SetDecimalText(int i, const RawByteString& Value) {
  if (!IsPlainDecimalText(Value)) throw EZSQLException("Value '" + Value + "' is not a decimal number");
  SetInParam(i, stBigDecimal, EncodeRawByteString(Value));
}
void TZAbstractPreparedStatement::SetPChar(int i, const char16_t* Value) {
  // A null pointer binds an empty string, not SQL NULL; for that there is SetNull.
  SetInParam(i, stString, EncodeString(Value != nullptr ? UnicodeString(Value) : UnicodeString()));
}
void TZAbstractPreparedStatement::SetCharRec(int i, const TZCharRec& Value) {
  SetInParam(i, stString, EncodeCharRec(Value));
}
void TZAbstractPreparedStatement::SetString(int i, const UnicodeString& Value) {
  SetInParam(i, stString, EncodeString(Value));
}
void TZAbstractPreparedStatement::SetAnsiString(int i, const AnsiString& Value) {
  SetInParam(i, stString, EncodeAnsiString(Value));
}
void TZAbstractPreparedStatement::SetUTF8String(int i, const UTF8String& Value) {
  SetInParam(i, stString, EncodeUTF8String(Value));
}
void TZAbstractPreparedStatement::SetRawByteString(int i, const RawByteString& Value) {
  SetInParam(i, stString, EncodeRawByteString(Value));
}
void TZAbstractPreparedStatement::SetUnicodeString(int i, const UnicodeString& Value) {
  SetInParam(i, stUnicodeString, EncodeUnicodeString(Value));
}
void TZAbstractPreparedStatement::SetBytes(int i, const TBytes& Value) {
  SetInParam(i, stBytes, EncodeBytes(Value));
}

// Writes the first three parts with the lowest byte first, whatever the byte order of the machine,
// and the last eight bytes as they stand. D1 of 0x00112233 becomes 33 22 11 00.
void TZAbstractPreparedStatement::SetGUID(int i, const TGUID& Value) {
  TBytes Bytes(16);
  for (int b = 0; b < 4; ++b) Bytes[b] = static_cast<std::uint8_t>(Value.D1 >> (8 * b));
  for (int b = 0; b < 2; ++b) Bytes[4 + b] = static_cast<std::uint8_t>(Value.D2 >> (8 * b));
  for (int b = 0; b < 2; ++b) Bytes[6 + b] = static_cast<std::uint8_t>(Value.D3 >> (8 * b));
  std::memcpy(Bytes.data() + 8, Value.D4, 8);
  SetInParam(i, stGUID, EncodeBytes(Bytes));
}

void TZAbstractPreparedStatement::SetDate(int i, TDateTime Value) {
  SetInParam(i, stDate, EncodeDateTime(Value));
}
void TZAbstractPreparedStatement::SetTime(int i, TDateTime Value) {
  SetInParam(i, stTime, EncodeDateTime(Value));
}
void TZAbstractPreparedStatement::SetTimestamp(int i, TDateTime Value) {
  SetInParam(i, stTimestamp, EncodeDateTime(Value));
}

namespace {

// The memory block of a stream: its own when it is a memory stream, else a
// copy of its content.
struct StreamMemory {
  // Data points into the stream itself or into Copy, so it is valid only as long as the stream and
  // this object both live.
  explicit StreamMemory(TStream* Stream) {
    // Takes the whole block regardless of the current position, and the copy below starts at 0 for
    // the same result.
    if (auto* Memory = dynamic_cast<TCustomMemoryStream*>(Stream)) {
      Data = Memory->Memory();
      Size = Memory->Size();
      return;
    }
    Copy = std::make_unique<TMemoryStream>();
    Stream->SetPosition(0);
    Copy->CopyFrom(*Stream, Stream->Size());
    Data = Copy->Memory();
    Size = Copy->Size();
  }
  // Owns the block that Data points to when the content had to be copied; empty for a memory
  // stream.
  std::unique_ptr<TMemoryStream> Copy;
  const void* Data = nullptr;
  std::int64_t Size = 0;
};

}  // namespace

void TZAbstractPreparedStatement::SetAsciiStream(int i, TStream* Value) {
  // No stream means SQL NULL, while an empty stream below gives an empty text.
  if (Value == nullptr) return SetNull(i, stAsciiStream);
  const StreamMemory Memory(Value);
  const std::uint16_t ClientCP = ClientCodePage(FConSettings)->CP;
  Ref<IZBlob> Lob;
  // An empty stream may have no memory block, so it gets a large object made from an empty text
  // instead of a null pointer.
  if (Memory.Size <= 0 || Memory.Data == nullptr)
    Lob = TZAbstractCLob::CreateWithData("", 0, ClientCP, FConSettings);
  else
    Lob = TZAbstractCLob::CreateWithData(static_cast<const char*>(Memory.Data),
                                         static_cast<std::uint32_t>(Memory.Size),
                                         FConSettings->AutoEncode ? zCP_NONE : ClientCP, FConSettings);
  SetBlob(i, stAsciiStream, Lob);
}

// The stream's bytes are read as UTF-16 units. Its size is in bytes and therefore halved: 10 bytes
// give 5 characters.
void TZAbstractPreparedStatement::SetUnicodeStream(int i, TStream* Value) {
  if (Value == nullptr) return SetNull(i, stUnicodeStream);
  const StreamMemory Memory(Value);
  Ref<IZBlob> Lob;
  if (Memory.Size <= 0 || Memory.Data == nullptr)
    Lob = TZAbstractCLob::CreateWithData(static_cast<const char16_t*>(nullptr), 0, FConSettings);
  else
    Lob = TZAbstractCLob::CreateWithData(static_cast<const char16_t*>(Memory.Data),
                                         static_cast<std::uint32_t>(Memory.Size / 2), FConSettings);
  SetBlob(i, stUnicodeStream, Lob);
}

void TZAbstractPreparedStatement::SetBinaryStream(int i, TStream* Value) {
  if (Value == nullptr) return SetNull(i, stBinaryStream);
  // Binary data needs no code page or character count, so the stream is passed on directly without
  // StreamMemory.
  SetBlob(i, stBinaryStream, TZAbstractBlob::CreateWithStream(Value));
}

// Accepts the three stream types and refuses the rest, because the type decides how the content of
// the object is read later.
void TZAbstractPreparedStatement::SetBlob(int i, TZSQLType SQLType, const Ref<IZBlob>& Value) {
  if (SQLType != stAsciiStream && SQLType != stUnicodeStream && SQLType != stBinaryStream)
    throw EZSQLException(SWrongTypeForBlobParameter);
  SetInParam(i, SQLType, EncodeInterface(Ref<IInterface>(Value)));
}

// Chooses the SQL type from the kind of the variant. A variant does not tell the width of its
// number, so the widest type of each family is taken, such as stLong for a signed integer.
void TZAbstractPreparedStatement::SetValue(int i, const TZVariant& Value) {
  TZSQLType SQLType;
  switch (Value.VType) {
    case vtBoolean:
      SQLType = stBoolean;
      break;
    case vtInteger:
      SQLType = stLong;
      break;
    case vtUInteger:
      SQLType = stULong;
      break;
    case vtFloat:
      SQLType = stBigDecimal;
      break;
    case vtBytes:
      SQLType = stBytes;
      break;
    case vtUnicodeString:
      SQLType = stUnicodeString;
      break;
    case vtDateTime:
      SQLType = stTimestamp;
      break;
    case vtInterface: {
      // A large object is bound as text or binary according to what it says of itself; an
      // interface that is no large object is treated as a string.
      Ref<IZBlob> Blob = Supports<IZBlob>(Value.VInterface);
      SQLType = !Blob ? stString : Blob->IsClob() ? stAsciiStream : stBinaryStream;
      break;
    }
    case vtArray:
      // An array carries the type of its elements, and that becomes the type of the parameter.
      SQLType = static_cast<TZSQLType>(Value.VArray.VArrayType);
      break;
    // A null variant ends here too and is bound as a string type without a value.
    default:
      SQLType = stString;
  }
  SetInParam(i, SQLType, Value);
}

// Binds one array as a whole column of values, one per row. All checks come before SetInParam, so
// a refused array leaves the earlier parameter in place.
void TZAbstractPreparedStatement::SetDataArray(int i, const void* Value, TZSQLType SQLType,
                                               TZVariantType VariantType) {
  if (i < 1) RaiseIndexOutOfRange(i);
  Ref<IZDatabaseMetadata> Metadata = FConnection ? FConnection->GetMetadata() : nullptr;
  Ref<IZDatabaseInfo> Info = Metadata ? Metadata->GetDatabaseInfo() : nullptr;
  if (!Info || !Info->SupportsArrayBindings()) throw EZSQLException("ArrayBindings are not supported!");
  // Arrays of stUnknown and stArray have no element type to count them by.
  if (Value != nullptr && SQLType == stUnknown) throw Exception("Invalid SQLType for Array binding!");
  if (Value != nullptr && SQLType == stArray) throw Exception("Invalid SQL-Type for Array binding!");
  const std::size_t Count = ZDynArrayLength(Value, SQLType, VariantType);
  // An empty array passes without these checks and does not set the row count.
  if (Count > 0) {
    // The memory behind a void pointer is read by VariantType, so a kind that does not fit the
    // string type would have it read as the wrong elements.
    switch (SQLType) {
      case stString:
        if (VariantType != vtString && VariantType != vtAnsiString && VariantType != vtUTF8String &&
            VariantType != vtRawByteString && VariantType != vtCharRec)
          throw Exception("Invalid Variant-Type for String-Array binding!");
        break;
      case stUnicodeString:
        if (VariantType != vtUnicodeString && VariantType != vtCharRec)
          throw Exception("Invalid Variant-Type for String-Array binding!");
        break;
      default:
        break;
    }
    // Arrays of one run must have equal length. Parameter 1 bound with 3 rows sets
    // FInitialArrayCount to 3; parameter 2 with 4 rows is then refused.
    if (SQLType != stDataSet) {
      // The previous parameter counts only when it exists and holds an array.
      const bool PreviousHasArray =
          i > 1 && i - 2 < FInParamCount && FInParamValues[i - 2].VType == vtArray &&
          FInParamValues[i - 2].VArray.VArray != nullptr &&
          ZDynArrayLength(FInParamValues[i - 2].VArray.VArray,
                          static_cast<TZSQLType>(FInParamValues[i - 2].VArray.VArrayType),
                          FInParamValues[i - 2].VArray.VArrayVariantType) > 0;
      if (!PreviousHasArray)
        FInitialArrayCount = static_cast<std::int32_t>(Count);
      else if (static_cast<std::int32_t>(Count) != FInitialArrayCount)
        throw Exception("Array count does not equal with initial count!");
    }
  }
  // The bare pointer tells neither element type nor string kind, so both are stored next to it.
  TZArray Array;
  Array.VArray = const_cast<void*>(Value);
  Array.VArrayType = static_cast<std::uint8_t>(SQLType);
  Array.VArrayVariantType = VariantType;
  SetInParam(i, SQLType, EncodeArray(Array));
}

// Adds the null flags to an array that SetDataArray has already bound; the order matters, as the
// flags are stored inside that parameter. The parameter's own type stays as it was.
void TZAbstractPreparedStatement::SetNullArray(int i, TZSQLType SQLType, const void* Value,
                                               TZVariantType VariantType) {
  if (i < 1 || i > FInParamCount) throw Exception("Set Array-Value first");
  TZVariant& Param = FInParamValues[i - 1];
  if (Param.VType != vtArray) throw Exception("No Array bound before!");
  Param.VArray.VIsNullArray = const_cast<void*>(Value);
  Param.VArray.VIsNullArrayType = static_cast<std::uint8_t>(SQLType);
  Param.VArray.VIsNullArrayVariantType = VariantType;
}

// Forgets values, types, defaults and the common array length, but leaves the statement prepared.
void TZAbstractPreparedStatement::ClearParameters() {
  for (int i = 0; i < FInParamCount; ++i) {
    FInParamTypes[i] = stUnknown;
    FInParamValues[i] = EncodeNull();
    FInParamDefaultValues[i].clear();
  }
  SetInParamCount(0);
  FInitialArrayCount = 0;
}

void TZAbstractPreparedStatement::AddBatchPrepared() {
  RaiseUnsupportedException();
}
Ref<IZResultSetMetadata> TZAbstractPreparedStatement::GetMetaData() {
  RaiseUnsupportedException();
}

// Makes text for the log, not for SQL: strings are put between quotes without doubling the quotes
// inside them. Arrays are not written out and appear as the unknown type.
RawByteString TZAbstractPreparedStatement::GetInParamLogValue(const TZVariant& Value) {
  const std::uint16_t ClientCP = ClientCodePage(FConSettings)->CP;
  switch (Value.VType) {
    case vtNull:
      return "(NULL)";
    case vtBoolean:
      return Value.VBoolean ? "(TRUE)" : "(FALSE)";
    case vtInteger:
      return IntToRaw(Value.VInteger);
    case vtFloat:
      return FloatToRaw(Value.VFloat);
    case vtBytes:
      return GetSQLHexAnsiString(Value.VBytes.data(), static_cast<std::int32_t>(Value.VBytes.size()), false);
    case vtString:
    case vtAnsiString:
    case vtUTF8String:
    case vtRawByteString:
    case vtUnicodeString:
    case vtCharRec:
      return "'" + FClientVariantManger->GetAsRawByteString(Value, ClientCP) + "'";
    case vtDateTime:
      return FClientVariantManger->GetAsRawByteString(Value, ClientCP);
    case vtPointer:
      return "(POINTER)";
    case vtInterface:
      return "(INTERFACE)";
    default:
      return "(UNKNOWN TYPE)";
  }
}

TZLoggingEventPtr TZAbstractPreparedStatement::CreateLogEvent(TZLoggingCategory Category) {
  if (Category != lcBindPrepStmt) return TZAbstractStatement::CreateLogEvent(Category);
  // Nothing was bound, so no event is made rather than an empty one.
  if (FInParamCount == 0) return nullptr;
  RawByteString List;
  // Each value is followed by a comma, the last one included: 5 and the string x give 5,'x', in
  // the log.
  for (int i = 0; i < FInParamCount; ++i) {
    ToBuff(GetInParamLogValue(FInParamValues[i]), List);
    ToBuff(RawByteString(","), List);
  }
  FlushBuff(List);
  return CreateStmtLogEvent(Category, List);
}

// Logs a ready message under the statement's number, for texts that CreateLogEvent does not make.
void TZAbstractPreparedStatement::LogPrepStmtMessage(TZLoggingCategory Category, const RawByteString& Msg) {
  IZDriverManager* Manager = DriverManager();
  if (Manager->HasLoggingListener())
    Manager->LogMessage(Category, FConSettings->Protocol, StatementMessage(Msg));
}

// ---------------------------------------------------------------------------
// TZAbstractCallableStatement
// ---------------------------------------------------------------------------

TZAbstractCallableStatement::TZAbstractCallableStatement(const Ref<IZConnection>& Connection,
                                                         const UnicodeString& SQL, TStrings* Info)
    : TZAbstractPreparedStatement(Connection, SQL, Info) {
  FSQL = SQL;
  FOutParamCount = 0;
  SetOutParamCount(0);
  // Nothing has been read yet, which counts as null until the first output value is fetched.
  FLastWasNull = true;
  FResultSets = MakeRef<TZCollection>();
  FIsFunction = false;
}

// Close has to run here, while the BeforeClose of this class can still be reached; further down
// the result sets in FResultSets would not be closed.
TZAbstractCallableStatement::~TZAbstractCallableStatement() {
  try {
    Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
}

// Closes the collected sets before the collection lets go of them, then closes and drops the last
// result set. Entries that are no result sets are passed over.
void TZAbstractCallableStatement::ClearResultSets() {
  for (int i = 0; i < FResultSets->GetCount(); ++i)
    if (Ref<IZResultSet> ResultSet = Supports<IZResultSet>(FResultSets->Get(i))) ResultSet->Close();
  FResultSets->Clear();
  SetLastResultSet(nullptr);
}

// Asked by Release before the costlier check, so it has to answer true whenever KeptResultSets
// would list something.
bool TZAbstractCallableStatement::HasKeptResultSets() const {
  return TZAbstractPreparedStatement::HasKeptResultSets() || FResultSets->GetCount() > 0;
}

// The last result set may be in the collection as well and is then listed twice. That is wanted:
// the number of entries must equal the number of references held.
void TZAbstractCallableStatement::KeptResultSets(std::vector<IZResultSet*>& ResultSets) const {
  TZAbstractPreparedStatement::KeptResultSets(ResultSets);
  for (int i = 0; i < FResultSets->GetCount(); ++i)
    if (auto* ResultSet = dynamic_cast<IZResultSet*>(FResultSets->Get(i).get()))
      ResultSets.push_back(ResultSet);
}

// Has to let go of all that KeptResultSets lists, or the ring would stay closed.
void TZAbstractCallableStatement::DropKeptResultSets() {
  ClearResultSets();
  TZAbstractPreparedStatement::DropKeptResultSets();
}

// The collected sets go first, since the base method knows only the last and the open one.
void TZAbstractCallableStatement::BeforeClose() {
  ClearResultSets();
  TZAbstractPreparedStatement::BeforeClose();
}

// Notes the role of a parameter as the procedure declares it; places skipped on the way are
// pctUnknown. The two flags are only switched on here, so registering another role later does not
// take them back.
void TZAbstractCallableStatement::RegisterParamType(int ParameterIndex, int ParamType) {
  if (ParameterIndex < 1) RaiseIndexOutOfRange(ParameterIndex);
  if (static_cast<int>(FDBParamTypes.size()) < ParameterIndex)
    FDBParamTypes.resize(static_cast<std::size_t>(ParameterIndex), pctUnknown);
  FDBParamTypes[ParameterIndex - 1] = static_cast<TZProcedureColumnType>(ParamType);
  if (ParamType == pctReturn) FIsFunction = true;
  if (ParamType == pctOut || ParamType == pctInOut) FHasOutParameter = true;
}

void TZAbstractCallableStatement::RegisterOutParameter(int ParameterIndex, int SQLType) {
  if (ParameterIndex < 1) RaiseIndexOutOfRange(ParameterIndex);
  // Registering a lower index after a higher one keeps the higher one.
  SetOutParamCount(std::max(ParameterIndex, FOutParamCount));
  FOutParamTypes[ParameterIndex - 1] = static_cast<TZSQLType>(SQLType);
}

// Keeps both output lists and FOutParamCount at one length, in the way SetInParamCount does for
// the input side.
void TZAbstractCallableStatement::SetOutParamCount(int NewParamCount) {
  const auto Count = static_cast<std::size_t>(std::max(NewParamCount, 0));
  FOutParamValues.resize(Count);
  FOutParamTypes.resize(Count, stUnknown);
  FOutParamCount = static_cast<std::int32_t>(Count);
}

// The roles in FDBParamTypes are kept, since they describe the procedure and not one call of it.
void TZAbstractCallableStatement::ClearParameters() {
  TZAbstractPreparedStatement::ClearParameters();
  for (int i = 0; i < FOutParamCount; ++i) {
    FOutParamValues[i] = EncodeNull();
    FOutParamTypes[i] = stUnknown;
  }
  SetOutParamCount(0);
}

// Removes places that send nothing to the server: return values, pure output parameters and those
// never bound. With the roles return, in, out, in-out and values bound to 2 and 4, those two
// become parameters 1 and 2. FDBParamTypes keeps the declared positions, so its numbering differs
// from that of the input values afterwards.
void TZAbstractCallableStatement::TrimInParameters() {
  // Roles may have been registered for fewer parameters than are bound; the missing ones become
  // pctUnknown, which counts as input.
  if (static_cast<int>(FDBParamTypes.size()) < FInParamCount)
    FDBParamTypes.resize(static_cast<std::size_t>(FInParamCount), pctUnknown);
  std::vector<TZVariant> Values;
  std::vector<TZSQLType> Types;
  for (int i = 0; i < FInParamCount; ++i) {
    const TZProcedureColumnType Role = FDBParamTypes[i];
    if (FInParamTypes[i] != stUnknown && (Role == pctUnknown || Role == pctIn || Role == pctInOut)) {
      Values.push_back(FInParamValues[i]);
      Types.push_back(FInParamTypes[i]);
    }
  }
  // Equal sizes mean that nothing was left out, so the lists can stay as they are.
  if (static_cast<int>(Values.size()) == FInParamCount) return;
  const int Kept = static_cast<int>(Values.size());
  FInParamValues = std::move(Values);
  FInParamTypes = std::move(Types);
  FInParamDefaultValues.resize(static_cast<std::size_t>(Kept));
  SetInParamCount(Kept);
}

// The getters read through here, which keeps FLastWasNull in step with the value fetched last. An
// index out of range gives null and no error, unlike in RegisterOutParameter.
TZVariant TZAbstractCallableStatement::GetOutParam(int ParameterIndex) {
  if (FOutParamValues.empty() || ParameterIndex < 1 || ParameterIndex > FOutParamCount) {
    FLastWasNull = true;
    return EncodeNull();
  }
  TZVariant Result = FOutParamValues[ParameterIndex - 1];
  FLastWasNull = FClientVariantManger->IsNull(Result);
  return Result;
}

bool TZAbstractCallableStatement::IsNull(int ParameterIndex) {
  // Fetched for its effect on FLastWasNull; the value itself is not needed.
  GetOutParam(ParameterIndex);
  return FLastWasNull;
}

// The pointer leads into FTemp and is valid until the next call of this method or the end of the
// statement.
const char16_t* TZAbstractCallableStatement::GetPChar(int ParameterIndex) {
  FTemp = GetString(ParameterIndex);
  return FTemp.c_str();
}

UnicodeString TZAbstractCallableStatement::GetString(int i) {
  return FClientVariantManger->GetAsString(GetOutParam(i));
}
AnsiString TZAbstractCallableStatement::GetAnsiString(int i) {
  return FClientVariantManger->GetAsAnsiString(GetOutParam(i));
}
UTF8String TZAbstractCallableStatement::GetUTF8String(int i) {
  return FClientVariantManger->GetAsUTF8String(GetOutParam(i));
}
RawByteString TZAbstractCallableStatement::GetRawByteString(int i) {
  return FClientVariantManger->GetAsRawByteString(GetOutParam(i), ClientCodePage(FConSettings)->CP);
}
UnicodeString TZAbstractCallableStatement::GetUnicodeString(int i) {
  return FClientVariantManger->GetAsUnicodeString(GetOutParam(i));
}
bool TZAbstractCallableStatement::GetBoolean(int i) {
  return SoftVarManager()->GetAsBoolean(GetOutParam(i));
}
// Each integer is the value or the range error, never another number.
std::uint8_t TZAbstractCallableStatement::GetByte(int i) {
  return CheckedInteger<std::uint8_t>(FClientVariantManger->GetAsInteger(GetOutParam(i)), i, "parameter");
}
std::int8_t TZAbstractCallableStatement::GetShort(int i) {
  return CheckedInteger<std::int8_t>(FClientVariantManger->GetAsInteger(GetOutParam(i)), i, "parameter");
}
std::uint16_t TZAbstractCallableStatement::GetWord(int i) {
  return CheckedInteger<std::uint16_t>(FClientVariantManger->GetAsInteger(GetOutParam(i)), i, "parameter");
}
std::int16_t TZAbstractCallableStatement::GetSmall(int i) {
  return CheckedInteger<std::int16_t>(FClientVariantManger->GetAsInteger(GetOutParam(i)), i, "parameter");
}
std::uint32_t TZAbstractCallableStatement::GetUInt(int i) {
  return CheckedInteger<std::uint32_t>(FClientVariantManger->GetAsInteger(GetOutParam(i)), i, "parameter");
}
std::int32_t TZAbstractCallableStatement::GetInt(int i) {
  return CheckedInteger<std::int32_t>(FClientVariantManger->GetAsInteger(GetOutParam(i)), i, "parameter");
}
std::uint64_t TZAbstractCallableStatement::GetULong(int i) {
  const TZVariant Value = GetOutParam(i);
  // Returned directly, because GetAsInteger yields a signed number and values above
  // 9223372036854775807 have no place in it.
  if (Value.VType == vtUInteger) return Value.VUInteger;
  return CheckedInteger<std::uint64_t>(FClientVariantManger->GetAsInteger(Value), i, "parameter");
}
std::int64_t TZAbstractCallableStatement::GetLong(int i) {
  return FClientVariantManger->GetAsInteger(GetOutParam(i));
}
float TZAbstractCallableStatement::GetFloat(int i) {
  return static_cast<float>(FClientVariantManger->GetAsFloat(GetOutParam(i)));
}
double TZAbstractCallableStatement::GetDouble(int i) {
  return static_cast<double>(FClientVariantManger->GetAsFloat(GetOutParam(i)));
}
// The value exactly to four places (the fifth rounds) or the range error:
// integers and decimal text digit by digit, a float by its shortest text.
Currency TZAbstractCallableStatement::GetCurrency(int i) {
  const TZVariant Value = GetOutParam(i);
  // Null reads as zero; FLastWasNull, set by GetOutParam, tells it from a real zero.
  if (Value.VType == vtNull) return Currency{};
  // Other kinds go through their text, so that a large integer or decimal loses no digits on the
  // way through a floating value.
  if (Value.VType != vtFloat) {
    const RawByteString Text = FClientVariantManger->GetAsRawByteString(Value);
    // Text that is no plain number falls through to the floating conversion below. A number that
    // does not fit is reported here, not tried again as a float.
    if (IsDecimalNumberText(Text)) {
      if (const auto Result = CurrencyOfDecimalText(Text)) return *Result;
      RaiseIntegerOutOfRange(Text, i, "currency", "parameter");
    }
  }
  return CurrencyFromFloat(FClientVariantManger->GetAsFloat(Value), i, "parameter");
}
Extended TZAbstractCallableStatement::GetBigDecimal(int i) {
  return FClientVariantManger->GetAsFloat(GetOutParam(i));
}
TBytes TZAbstractCallableStatement::GetBytes(int i) {
  return FClientVariantManger->GetAsBytes(GetOutParam(i));
}
TDateTime TZAbstractCallableStatement::GetDate(int i) {
  return FClientVariantManger->GetAsDateTime(GetOutParam(i));
}
TDateTime TZAbstractCallableStatement::GetTime(int i) {
  return FClientVariantManger->GetAsDateTime(GetOutParam(i));
}
TDateTime TZAbstractCallableStatement::GetTimestamp(int i) {
  return FClientVariantManger->GetAsDateTime(GetOutParam(i));
}
TZVariant TZAbstractCallableStatement::GetValue(int i) {
  return GetOutParam(i);
}

// ---------------------------------------------------------------------------
// TZAbstractPreparedCallableStatement
// ---------------------------------------------------------------------------

void TZAbstractPreparedCallableStatement::SetProcSQL(const RawByteString& Value) {
  // A changed procedure text drops the old preparation before the new text is stored. A text that
  // is not empty is prepared at once, also when it is the same text on a statement unprepared in
  // the meantime; an empty one leaves the statement unprepared.
  if (Value != FProcSql) Unprepare();
  FProcSql = Value;
  if (!Value.empty() && !IsPrepared()) Prepare();
}

// Runs before the inherited method stores the new text, so Unprepare still sees the one it belongs
// to. The same text leaves the preparation in place.
void TZAbstractPreparedCallableStatement::UnprepareForNewText(const UnicodeString& SQL) {
  if (SQL != FWSQL && IsPrepared()) Unprepare();
}

void TZAbstractPreparedCallableStatement::UnprepareForNewText(const RawByteString& SQL) {
  if (SQL != FaSQL && IsPrepared()) Unprepare();
}

Ref<IZResultSet> TZAbstractPreparedCallableStatement::ExecuteQuery(const UnicodeString& SQL) {
  UnprepareForNewText(SQL);
  return TZAbstractCallableStatement::ExecuteQuery(SQL);
}

int TZAbstractPreparedCallableStatement::ExecuteUpdate(const UnicodeString& SQL) {
  UnprepareForNewText(SQL);
  return TZAbstractCallableStatement::ExecuteUpdate(SQL);
}

bool TZAbstractPreparedCallableStatement::Execute(const UnicodeString& SQL) {
  UnprepareForNewText(SQL);
  return TZAbstractCallableStatement::Execute(SQL);
}

Ref<IZResultSet> TZAbstractPreparedCallableStatement::ExecuteQuery(const RawByteString& SQL) {
  UnprepareForNewText(SQL);
  return TZAbstractCallableStatement::ExecuteQuery(SQL);
}

int TZAbstractPreparedCallableStatement::ExecuteUpdate(const RawByteString& SQL) {
  UnprepareForNewText(SQL);
  return TZAbstractCallableStatement::ExecuteUpdate(SQL);
}

bool TZAbstractPreparedCallableStatement::Execute(const RawByteString& SQL) {
  UnprepareForNewText(SQL);
  return TZAbstractCallableStatement::Execute(SQL);
}

// ---------------------------------------------------------------------------
// Emulated prepared statements
// ---------------------------------------------------------------------------

void TZEmulatedPreparedStatement_A::TokenizeSQLQueryRaw() {
  // The split may already have been made when the text was set. It is missing after SetASQL or
  // Unprepare, and then it is made up for here from FWSQL.
  if (!FCachedQueryRaw.empty()) return;
  const bool HasPrefixes = !GetCompareFirstKeywordStrings().empty();
  Ref<IZTokenizer> Tokenizer;
  if (NeedsTokenizer(FWSQL, FConSettings, HasPrefixes)) Tokenizer = GetTokenizer();
  FCachedQueryRaw =
      ::tmx::TokenizeSQLQueryRaw(FWSQL, FConSettings, Tokenizer.get(), FIsParamIndex, FNCharDetected,
                                 GetCompareFirstKeywordStrings(), FIsPraparable, FNeedNCharDetection);
}

// Builds the text to send by putting a literal in the place of each parameter. The literals are
// asked for at this moment, so one split serves many runs with newly bound values.
RawByteString TZEmulatedPreparedStatement_A::ComposeRawSQLQuery() {
  TokenizeSQLQueryRaw();
  // A single fragment has nothing to be joined with and is returned as it is.
  if (FCachedQueryRaw.size() == 1) return FCachedQueryRaw[0];
  return ComposeSQLWithLiterals(
      FCachedQueryRaw, FIsParamIndex, [this](int ParamIndex) { return GetParamAsString(ParamIndex); },
      FNCharDetected);
}

void TZEmulatedPreparedStatement_W::TokenizeSQLQueryUni() {
  // Wide counterpart of the raw split, with the same rule: fragments already there are used again.
  if (!FCachedQueryUni.empty()) return;
  const bool HasPrefixes = !GetCompareFirstKeywordStrings().empty();
  Ref<IZTokenizer> Tokenizer;
  if (NeedsTokenizer(FWSQL, FConSettings, HasPrefixes)) Tokenizer = GetTokenizer();
  FCachedQueryUni =
      ::tmx::TokenizeSQLQueryUni(FWSQL, FConSettings, Tokenizer.get(), FIsParamIndex, FNCharDetected,
                                 GetCompareFirstKeywordStrings(), FIsPraparable, FNeedNCharDetection);
}

// Same steps as ComposeRawSQLQuery, on wide fragments and with wide literals.
UnicodeString TZEmulatedPreparedStatement_W::ComposeWideSQLQuery() {
  TokenizeSQLQueryUni();
  if (FCachedQueryUni.size() == 1) return FCachedQueryUni[0];
  return ComposeSQLWithLiterals(
      FCachedQueryUni, FIsParamIndex, [this](int ParamIndex) { return GetParamAsString(ParamIndex); },
      FNCharDetected);
}

}  // namespace tmx
