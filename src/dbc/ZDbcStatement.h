// The bases of every driver's statements: plain, prepared, callable and the
// emulated prepared statements that compose SQL text for each execution.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "src/dbc/ZDbcIntfs.h"
#include "src/dbc/ZDbcSchemaChange.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

// Process-wide statement numbering; the first statement is number 1.
extern std::atomic<std::int32_t> GlobalStatementIdCounter;

// Holds what plain, prepared, callable and emulated statements share: the connection, the SQL text
// in two encodings, the execution options and the outcome of the last run. Control enters through
// the Execute methods. The prepared layer adds parameter values and the text split into fragments,
// the callable layer adds output values and a collection of result sets, and the emulated layer
// turns text and values into complete SQL. A statement and its kept result sets count each other,
// so a class that keeps further result sets must extend HasKeptResultSets, KeptResultSets and
// DropKeptResultSets together.
class TZAbstractStatement : public TZCodePagedObject,
                            public virtual IZStatement,
                            public virtual IZLoggingObject {
 public:
  // The statement has a list of its own in FInfo, and GetParameters hands out that list rather
  // than the Info pointer passed here.
  TZAbstractStatement(const Ref<IZConnection>& Connection, TStrings* Info);
  // The derived parts are already gone when this body runs, so a virtual hook called from here
  // reaches this class's version and not a driver's. Cleanup that needs a driver's override has to
  // happen before destruction gets this far.
  ~TZAbstractStatement() override;

  Ref<IZResultSet> ExecuteQuery(const UnicodeString& SQL) override;
  int ExecuteUpdate(const UnicodeString& SQL) override;
  bool Execute(const UnicodeString& SQL) override;
  Ref<IZResultSet> ExecuteQuery(const RawByteString& SQL) override;
  int ExecuteUpdate(const RawByteString& SQL) override;
  bool Execute(const RawByteString& SQL) override;
  UnicodeString GetSQL() override;
  void Close() override;
  int GetMaxFieldSize() override { return FMaxFieldSize; }
  // Like the other option setters here, this stores the value as given, with no range check and no
  // effect on a result set that is already open.
  void SetMaxFieldSize(int Value) override { FMaxFieldSize = Value; }
  int GetMaxRows() override { return FMaxRows; }
  void SetMaxRows(int Value) override { FMaxRows = Value; }
  void SetEscapeProcessing(bool Value) override { FEscapeProcessing = Value; }
  int GetQueryTimeout() override { return FQueryTimeout; }
  void SetQueryTimeout(int Value) override { FQueryTimeout = Value; }
  void Cancel() override;
  void SetCursorName(const UnicodeString& Value) override;
  // Returns a counted reference, so the caller's copy keeps the result set alive even after the
  // statement has replaced its own.
  Ref<IZResultSet> GetResultSet() override { return FLastResultSet; }
  // The value is -1 until a run stores a count, which keeps "no count yet" apart from an update
  // that touched 0 rows.
  int GetUpdateCount() override { return FLastUpdateCount; }
  // The base knows a single result for each run, so a loop over further results ends at once. A
  // driver that can return several has to override this.
  bool GetMoreResults() override { return false; }
  void SetFetchDirection(TZFetchDirection Value) override { FFetchDirection = Value; }
  TZFetchDirection GetFetchDirection() override { return FFetchDirection; }
  void SetFetchSize(int Value) override { FFetchSize = Value; }
  int GetFetchSize() override { return FFetchSize; }
  void SetResultSetConcurrency(TZResultSetConcurrency Value) override { FResultSetConcurrency = Value; }
  TZResultSetConcurrency GetResultSetConcurrency() override { return FResultSetConcurrency; }
  void SetResultSetType(TZResultSetType Value) override { FResultSetType = Value; }
  TZResultSetType GetResultSetType() override { return FResultSetType; }
  void SetPostUpdates(TZPostUpdatesMode Value) override { FPostUpdates = Value; }
  TZPostUpdatesMode GetPostUpdates() override { return FPostUpdates; }
  void SetLocateUpdates(TZLocateUpdatesMode Value) override { FLocateUpdates = Value; }
  TZLocateUpdatesMode GetLocateUpdates() override { return FLocateUpdates; }
  // Batch texts are queued as UTF-16 in FBatchQueries, whichever encoding the driver sends later.
  void AddBatch(const UnicodeString& SQL) override;
  void AddBatchRequest(const UnicodeString& SQL) override;
  void ClearBatch() override;
  TIntegerDynArray ExecuteBatch() override;
  Ref<IZConnection> GetConnection() override { return FConnection; }
  // This is a pointer to the statement's own member: edits through it change the statement, and it
  // is invalid once the statement is destroyed. The caller must not delete it.
  TStrings* GetParameters() override { return &FInfo; }
  int GetChunkSize() override { return FChunkSize; }
  // Null is the normal answer here, so callers have to test for it before reading a warning.
  EZSQLWarning* GetWarnings() override { return nullptr; }
  void ClearWarnings() override {}
  // FOpenResultSet is an uncounted pointer and would dangle if its result set went away
  // unannounced. The argument tells which result set is meant, because a different one may have
  // become the open one by then.
  void FreeOpenResultSetReference(IZResultSet* ResultSet) override;

  TZLoggingEventPtr CreateLogEvent(TZLoggingCategory Category) override;

  // The statement and the result sets it keeps count each other. Each
  // release asks whether every remaining reference belongs to that group;
  // then the group is unreachable and is taken apart, so that nothing leaks
  // when a caller lets every reference go without Close.
  int Release() noexcept override;
  // StatementPending and ResultSetPending references are about to go (the
  // release in progress); Caller, when given, must be a kept result set.
  void CollectIfUnreachable(int StatementPending, const IZResultSet* Caller, int ResultSetPending) noexcept;

  std::int32_t StatementId() const { return FStatementId; }
  bool IsClosedStatement() const { return FClosed; }
  // ASQL and WSQL return their fields without converting, so each shows only what the setters last
  // left there. The references stay tied to the statement and follow later changes of the text.
  const RawByteString& ASQL() const { return FaSQL; }
  const UnicodeString& WSQL() const { return FWSQL; }
  bool CachedLob() const { return FCachedLob; }

 protected:
  virtual void PrepareOpenResultSetForReUse();
  virtual void PrepareLastResultSetForReUse();
  // The text lives in both FaSQL and FWSQL. An override that changes one has to keep the other in
  // step, or ASQL and WSQL would report different statements.
  virtual void SetASQL(const RawByteString& Value);
  virtual void SetWSQL(const UnicodeString& Value);
  virtual void ReleaseConnection();
  virtual void BeforeClose();
  virtual void AfterClose() {}
  virtual RawByteString GetRawEncodedSQL(const UnicodeString& SQL);
  virtual UnicodeString GetUnicodeEncodedSQL(const UnicodeString& SQL);
  // The result sets this statement holds counted, once per reference.
  virtual bool HasKeptResultSets() const { return static_cast<bool>(FLastResultSet); }
  // A result set held through two references must be listed twice. Listed once, its second
  // reference would look like an outside caller's, and the group would never be found unreachable.
  virtual void KeptResultSets(std::vector<IZResultSet*>& ResultSets) const;
  // Closes and lets go of every kept result set.
  virtual void DropKeptResultSets();

  void SetLastResultSet(const Ref<IZResultSet>& ResultSet);
  static std::int32_t GetNextStatementId();
  // Being noreturn, this must leave by throwing. Methods that end with it need no return value
  // after the call.
  [[noreturn]] void RaiseUnsupportedException();
  TZLoggingEventPtr CreateStmtLogEvent(TZLoggingCategory Category,
                                       const RawByteString& Msg = RawByteString());
  // Appends through the 256-unit assembly buffers; every run ends with FlushBuff.
  void ToBuff(const RawByteString& Value, RawByteString& Result);
  // Text may still be waiting in the buffer when this returns, so Result is complete only after
  // the matching FlushBuff. Runs for two different results must not be interleaved in one
  // encoding, since they would share one buffer and one index.
  void ToBuff(const UnicodeString& Value, UnicodeString& Result);
  void FlushBuff(RawByteString& Result);
  void FlushBuff(UnicodeString& Result);
  // The tokenizer that splits this statement's SQL: the connection driver's
  // (the generic one without driver), unless a driver's statements follow a
  // setting of their connection.
  virtual Ref<IZTokenizer> GetTokenizer();
  // "Statement <n>" or "Statement <n> : <Msg>".
  RawByteString StatementMessage(const RawByteString& Msg) const;
  void LogStatement(TZLoggingCategory Category);

  // The raw and the UTF-16 buffer each have an index, so a run in one encoding does not disturb a
  // run in the other. An index left above 0 would carry old text into the next run.
  std::int32_t fABufferIndex = 0;
  std::int32_t fWBufferIndex = 0;
  std::int32_t FMaxFieldSize = 0;
  std::int32_t FMaxRows = 0;
  bool FEscapeProcessing = false;
  std::int32_t FQueryTimeout = 0;
  std::int32_t FLastUpdateCount = -1;
  // This counted reference is one half of the cycle that Release looks for. Say the result set
  // also counts the statement once: when the last caller lets go, each has a count of 1, both from
  // inside the group, and it is taken apart. If a caller still holds the result set, its count is
  // 2 and the group stays.
  Ref<IZResultSet> FLastResultSet;
  TZFetchDirection FFetchDirection = fdForward;
  std::int32_t FFetchSize = 0;
  TZResultSetConcurrency FResultSetConcurrency = rcReadOnly;
  TZResultSetType FResultSetType = rtForwardOnly;
  TZPostUpdatesMode FPostUpdates = poColumnsAll;
  TZLocateUpdatesMode FLocateUpdates = loWhereAll;
  // The order of the entries is the order in which the texts were added, which matters when a
  // later text relies on an earlier one.
  std::vector<UnicodeString> FBatchQueries;
  // A counted reference, so the connection cannot be destroyed while a statement still holds it.
  // ReleaseConnection is the hook for giving it up.
  Ref<IZConnection> FConnection;
  TStringList FInfo;
  std::int32_t FChunkSize = 4096;
  bool FClosed = false;
  bool FCachedLob = false;
  RawByteString FCursorName;
  // Neither buffer is initialised. Only the units before the matching index have been written and
  // may be read.
  char16_t fWBuffer[256];
  char fABuffer[256];
  UnicodeString FWSQL;
  RawByteString FaSQL;
  // Numbering starts at 1, so 0 means that no number has been assigned yet.
  std::int32_t FStatementId = 0;
  // Counting this reference would make it part of the cycle that Release has to account for.
  // KeptResultSets must therefore leave it out, as it lists counted references only.
  IZResultSet* FOpenResultSet = nullptr;  // uncounted

 private:
  // Taking the group apart drops references, and that can lead back into Release and
  // CollectIfUnreachable on the same statement. The flag marks that a collection is already under
  // way.
  bool FCollecting = false;
};

// Adds input parameters and a prepared state to the plain statement. The interfaces are virtual
// bases, so one that is reached along two paths is still a single subobject with one set of
// overrides.
class TZAbstractPreparedStatement : public TZAbstractStatement, public virtual IZPreparedStatement {
 public:
  TZAbstractPreparedStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL, TStrings* Info);
  ~TZAbstractPreparedStatement() override;

  using TZAbstractStatement::Execute;
  using TZAbstractStatement::ExecuteQuery;
  using TZAbstractStatement::ExecuteUpdate;
  // Sets of Execute methods with and without a text exist side by side: those with a text replace
  // the statement's SQL, while the Prepared ones run the current text with the current parameters.
  Ref<IZResultSet> ExecuteQuery(const UnicodeString& SQL) override;
  int ExecuteUpdate(const UnicodeString& SQL) override;
  bool Execute(const UnicodeString& SQL) override;
  Ref<IZResultSet> ExecuteQuery(const RawByteString& SQL) override;
  int ExecuteUpdate(const RawByteString& SQL) override;
  bool Execute(const RawByteString& SQL) override;
  // Returns the stored UTF-16 text as it is, so FWSQL has to be current even when the text was
  // given in raw form.
  UnicodeString GetSQL() override { return FWSQL; }
  void SetResultSetConcurrency(TZResultSetConcurrency Value) override;
  void SetResultSetType(TZResultSetType Value) override;
  TZLoggingEventPtr CreateLogEvent(TZLoggingCategory Category) override;

  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  // The update count: the rows found, where the server counts them.
  int ExecuteCountingFoundRows() override { return ExecuteUpdatePrepared(); }
  bool ExecutePrepared() override;
  void SetDefaultValue(int ParameterIndex, const UnicodeString& Value) override;
  void SetNull(int ParameterIndex, TZSQLType SQLType) override;
  void SetBoolean(int ParameterIndex, bool Value) override;
  void SetByte(int ParameterIndex, std::uint8_t Value) override;
  // The names do not follow the C++ types: SetShort takes a signed 8-bit value and SetByte an
  // unsigned one. Signed 16-bit values go to SetSmall and unsigned ones to SetWord, so 300 fits
  // SetSmall but not SetShort.
  void SetShort(int ParameterIndex, std::int8_t Value) override;
  void SetWord(int ParameterIndex, std::uint16_t Value) override;
  void SetSmall(int ParameterIndex, std::int16_t Value) override;
  void SetUInt(int ParameterIndex, std::uint32_t Value) override;
  void SetInt(int ParameterIndex, std::int32_t Value) override;
  void SetULong(int ParameterIndex, std::uint64_t Value) override;
  void SetLong(int ParameterIndex, std::int64_t Value) override;
  void SetFloat(int ParameterIndex, float Value) override;
  void SetDouble(int ParameterIndex, double Value) override;
  void SetCurrency(int ParameterIndex, Currency Value) override;
  void SetBigDecimal(int ParameterIndex, Extended Value) override;
  void SetDecimalText(int ParameterIndex, const RawByteString& Value) override;
  void SetPChar(int ParameterIndex, const char16_t* Value) override;
  void SetCharRec(int ParameterIndex, const TZCharRec& Value) override;
  void SetString(int ParameterIndex, const UnicodeString& Value) override;
  void SetUnicodeString(int ParameterIndex, const UnicodeString& Value) override;
  void SetBytes(int ParameterIndex, const TBytes& Value) override;
  void SetGUID(int ParameterIndex, const TGUID& Value) override;
  void SetAnsiString(int ParameterIndex, const AnsiString& Value) override;
  void SetUTF8String(int ParameterIndex, const UTF8String& Value) override;
  void SetRawByteString(int ParameterIndex, const RawByteString& Value) override;
  void SetDate(int ParameterIndex, TDateTime Value) override;
  void SetTime(int ParameterIndex, TDateTime Value) override;
  void SetTimestamp(int ParameterIndex, TDateTime Value) override;
  void SetAsciiStream(int ParameterIndex, TStream* Value) override;
  void SetUnicodeStream(int ParameterIndex, TStream* Value) override;
  void SetBinaryStream(int ParameterIndex, TStream* Value) override;
  void SetBlob(int ParameterIndex, TZSQLType SQLType, const Ref<IZBlob>& Value) override;
  void SetValue(int ParameterIndex, const TZVariant& Value) override;
  void SetNullArray(int ParameterIndex, TZSQLType SQLType, const void* Value,
                    TZVariantType VariantType = vtNull) override;
  // Value is untyped, so SQLType and VariantType alone tell how its elements are read, and a wrong
  // pair goes unnoticed by the compiler. Default arguments come from the static type at the call,
  // so the default here has to match the interface's.
  void SetDataArray(int ParameterIndex, const void* Value, TZSQLType SQLType,
                    TZVariantType VariantType = vtNull) override;
  void ClearParameters() override;
  void AddBatchPrepared() override;
  Ref<IZResultSetMetadata> GetMetaData() override;

  virtual void Prepare();
  virtual void Unprepare();
  // Virtual, so a driver may derive the answer from its own handles. Ask this method rather than
  // reading FPrepared directly.
  virtual bool IsPrepared() { return FPrepared; }

  int InParamCount() const { return FInParamCount; }
  const std::vector<TZVariant>& InParamValues() const { return FInParamValues; }
  const std::vector<TZSQLType>& InParamTypes() const { return FInParamTypes; }
  const std::vector<UnicodeString>& InParamDefaultValues() const { return FInParamDefaultValues; }
  const TRawByteStringFragments& CachedQueryRaw() const { return FCachedQueryRaw; }
  const TUnicodeStringFragments& CachedQueryUni() const { return FCachedQueryUni; }
  const TBooleanFlags& IsParamIndex() const { return FIsParamIndex; }
  const TBooleanFlags& NCharDetected() const { return FNCharDetected; }
  bool IsPraparable() const { return FIsPraparable; }

 protected:
  void SetASQL(const RawByteString& Value) override;
  void SetWSQL(const UnicodeString& Value) override;
  void BeforeClose() override;
  RawByteString GetRawEncodedSQL(const UnicodeString& SQL) override;
  UnicodeString GetUnicodeEncodedSQL(const UnicodeString& SQL) override;

  // An empty hook for drivers that need no set-up of their own. A driver that acquires something
  // here should release it in UnPrepareInParameters.
  virtual void PrepareInParameters() {}
  virtual void BindInParameters();
  virtual void UnPrepareInParameters() {}
  // FInParamCount and the vectors of values, types and defaults describe the same parameters, so
  // an override must not let their sizes drift apart.
  virtual void SetInParamCount(int NewParamCount);
  // Takes the value as a variant with its SQL type, the same pair that FInParamValues and
  // FInParamTypes store.
  virtual void SetInParam(int ParameterIndex, TZSQLType SQLType, const TZVariant& Value);
  virtual bool GetOmitComments() { return false; }
  // The base list is empty. While a base constructor runs, a virtual call reaches this version and
  // not the driver's, which is why a driver with its own list has to call RefreshCachedQuery at
  // the end of its construction.
  virtual TPreparablePrefixTokens GetCompareFirstKeywordStrings() { return {}; }

  void LogPrepStmtMessage(TZLoggingCategory Category, const RawByteString& Msg = RawByteString());
  // Closes the last and the open result set before the statement runs again
  // (their buffers belong to the previous execution).
  void CloseOpenResultSet();
  RawByteString GetInParamLogValue(const TZVariant& Value);
  // The fragments and their flags describe one splitting of one text and have to be dropped
  // together. Flags left from an older text would mark the wrong fragments.
  void DropCachedQuery();
  // What the connection learnt of the tables the statement's text makes,
  // drops, alters or renames is forgotten when the text runs.
  void ForgetChangedTables();
  // Splits the current SQL again with this class's hooks; drivers whose
  // prefix list differs from the base's call it at the end of construction.
  void RefreshCachedQuery();

  std::vector<TZVariant> FInParamValues;
  std::vector<TZSQLType> FInParamTypes;
  std::vector<UnicodeString> FInParamDefaultValues;
  std::int32_t FInitialArrayCount = 0;
  bool FPrepared = false;
  Ref<IZClientVariantManager> FClientVariantManger;
  std::int32_t FInParamCount = 0;
  TRawByteStringFragments FCachedQueryRaw;
  TUnicodeStringFragments FCachedQueryUni;
  TBooleanFlags FNCharDetected;
  TBooleanFlags FIsParamIndex;
  bool FIsPraparable = false;
  // The schema change of the current text, read at its first run.
  std::optional<TZSchemaChange> FSchemaChange;
};

// Adds output parameters and a collection of result sets to the prepared statement. The navigation
// methods answer as for an empty collection, and drivers that return several result sets override
// them.
class TZAbstractCallableStatement : public TZAbstractPreparedStatement, public virtual IZCallableStatement {
 public:
  TZAbstractCallableStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL, TStrings* Info);
  ~TZAbstractCallableStatement() override;

  void ClearParameters() override;
  Ref<IZResultSet> GetFirstResultSet() override { return nullptr; }
  Ref<IZResultSet> GetPreviousResultSet() override { return nullptr; }
  Ref<IZResultSet> GetNextResultSet() override { return nullptr; }
  Ref<IZResultSet> GetLastResultSet() override { return nullptr; }
  // BOR and EOR are both true because an empty collection is before its first and past its last
  // entry at once, so a loop that runs until EOR does nothing. A driver that overrides one
  // navigation method has to keep the others consistent with it.
  bool BOR() override { return true; }
  bool EOR() override { return true; }
  Ref<IZResultSet> GetResultSetByIndex(int) override { return nullptr; }
  int GetResultSetCount() override { return 0; }
  void RegisterOutParameter(int ParameterIndex, int SQLType) override;
  void RegisterParamType(int ParameterIndex, int ParamType) override;
  // Reports the flag left by an earlier read, so ask right after the getter concerned and before
  // the next one. It starts as true, since no value has been read yet.
  bool WasNull() override { return FLastWasNull; }
  bool IsNull(int ParameterIndex) override;
  // The caller does not own the returned buffer and should copy the text if it is needed beyond
  // the next call on this statement.
  const char16_t* GetPChar(int ParameterIndex) override;
  UnicodeString GetString(int ParameterIndex) override;
  AnsiString GetAnsiString(int ParameterIndex) override;
  UTF8String GetUTF8String(int ParameterIndex) override;
  RawByteString GetRawByteString(int ParameterIndex) override;
  UnicodeString GetUnicodeString(int ParameterIndex) override;
  bool GetBoolean(int ParameterIndex) override;
  std::uint8_t GetByte(int ParameterIndex) override;
  std::int8_t GetShort(int ParameterIndex) override;
  std::uint16_t GetWord(int ParameterIndex) override;
  std::int16_t GetSmall(int ParameterIndex) override;
  std::uint32_t GetUInt(int ParameterIndex) override;
  std::int32_t GetInt(int ParameterIndex) override;
  std::uint64_t GetULong(int ParameterIndex) override;
  std::int64_t GetLong(int ParameterIndex) override;
  float GetFloat(int ParameterIndex) override;
  double GetDouble(int ParameterIndex) override;
  Currency GetCurrency(int ParameterIndex) override;
  Extended GetBigDecimal(int ParameterIndex) override;
  TBytes GetBytes(int ParameterIndex) override;
  TDateTime GetDate(int ParameterIndex) override;
  TDateTime GetTime(int ParameterIndex) override;
  TDateTime GetTimestamp(int ParameterIndex) override;
  TZVariant GetValue(int ParameterIndex) override;

  bool IsFunction() const { return FIsFunction; }
  bool HasOutParameter() const { return FHasOutParameter; }
  int OutParamCount() const { return FOutParamCount; }
  const std::vector<TZSQLType>& OutParamTypes() const { return FOutParamTypes; }
  const TZProcedureColumnTypeDynArray& DBParamTypes() const { return FDBParamTypes; }
  const RawByteString& ProcSql() const { return FProcSql; }

 protected:
  void BeforeClose() override;
  // Must be true whenever this class's KeptResultSets would list something, including result sets
  // found only in FResultSets while FLastResultSet is empty.
  bool HasKeptResultSets() const override;
  void KeptResultSets(std::vector<IZResultSet*>& ResultSets) const override;
  void DropKeptResultSets() override;
  virtual void ClearResultSets();
  virtual void TrimInParameters();
  virtual void SetOutParamCount(int NewParamCount);
  virtual TZVariant GetOutParam(int ParameterIndex);
  // This version only stores the text. It neither compares it with the old one nor touches
  // anything prepared from that.
  virtual void SetProcSQL(const RawByteString& Value) { FProcSql = Value; }

  std::vector<TZVariant> FOutParamValues;
  std::vector<TZSQLType> FOutParamTypes;
  std::int32_t FOutParamCount = 0;
  bool FLastWasNull = true;
  UnicodeString FTemp;
  UnicodeString FSQL;
  RawByteString FProcSql;
  bool FIsFunction = false;
  bool FHasOutParameter = false;
  // A second place that keeps result sets, next to FLastResultSet. One that sits in both is held
  // by two references and counts twice when the group is checked.
  Ref<IZCollection> FResultSets;
  std::int32_t FActiveResultset = 0;
  TZProcedureColumnTypeDynArray FDBParamTypes;
};

// A callable statement that prepares the call on the server.
class TZAbstractPreparedCallableStatement : public TZAbstractCallableStatement {
 public:
  using TZAbstractCallableStatement::TZAbstractCallableStatement;

  using TZAbstractCallableStatement::Execute;
  using TZAbstractCallableStatement::ExecuteQuery;
  using TZAbstractCallableStatement::ExecuteUpdate;
  Ref<IZResultSet> ExecuteQuery(const UnicodeString& SQL) override;
  int ExecuteUpdate(const UnicodeString& SQL) override;
  bool Execute(const UnicodeString& SQL) override;
  Ref<IZResultSet> ExecuteQuery(const RawByteString& SQL) override;
  int ExecuteUpdate(const RawByteString& SQL) override;
  bool Execute(const RawByteString& SQL) override;

 protected:
  void SetProcSQL(const RawByteString& Value) override;

 private:
  // A call prepared on the server belongs to the text it was prepared from, so it has to be given
  // up before a different text takes over. The two overloads serve the UTF-16 and the raw entry
  // points.
  void UnprepareForNewText(const UnicodeString& SQL);
  void UnprepareForNewText(const RawByteString& SQL);
};

// Prepared statements for client libraries that run only complete SQL text.
class TZAbstractEmulatedPreparedStatement : public TZAbstractPreparedStatement {
 public:
  using TZAbstractPreparedStatement::TZAbstractPreparedStatement;

 protected:
  // Off by default, and with no public setter only a derived class can switch it on.
  bool FNeedNCharDetection = false;
};

// Raw-text form (composes SQL in the client character set).
class TZEmulatedPreparedStatement_A : public TZAbstractEmulatedPreparedStatement {
 public:
  using TZAbstractEmulatedPreparedStatement::TZAbstractEmulatedPreparedStatement;

  // The complete SQL of the next execution.
  RawByteString ComposeRawSQLQuery();

 protected:
  // The SQL literal of input parameter ParamIndex (0-based).
  virtual RawByteString GetParamAsString(int ParamIndex) = 0;
  // Splits the text into raw fragments, so that composing can reuse them and only the parameter
  // literals change between executions.
  void TokenizeSQLQueryRaw();
};

// UTF-16 form.
class TZEmulatedPreparedStatement_W : public TZAbstractEmulatedPreparedStatement {
 public:
  using TZAbstractEmulatedPreparedStatement::TZAbstractEmulatedPreparedStatement;

  // With "where id = ? and n = ?" and the literals 5 and 'x' from GetParamAsString(0) and
  // GetParamAsString(1), the composed text reads "where id = 5 and n = 'x'".
  UnicodeString ComposeWideSQLQuery();

 protected:
  // The result becomes part of the SQL text, so it must be a complete literal with its own quotes
  // and escaping, and a null value needs the SQL word for it rather than an empty string.
  // ParamIndex counts from 0, as in the raw form.
  virtual UnicodeString GetParamAsString(int ParamIndex) = 0;
  void TokenizeSQLQueryUni();
};

}  // namespace tmx
