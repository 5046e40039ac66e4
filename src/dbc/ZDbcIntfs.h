// The vocabulary of the connectivity layer: the shared enumerations, the
// interfaces of drivers, connections, statements, result sets, large objects
// and metadata, and the one driver manager of the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/classes/RefCounted.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Types.h"
#include "src/core/ZClasses.h"
#include "src/core/ZClientVariantManager.h"
#include "src/core/ZCollections.h"
#include "src/core/ZCompatibility.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZGenericSqlAnalyser.h"
#include "src/core/ZSelectSchema.h"
#include "src/core/ZTokenizer.h"
#include "src/core/ZVariant.h"
#include "src/dbc/ZDbcLogging.h"

namespace tmx {

// Named ahead because the interfaces below take it by const reference, for which an incomplete
// type is enough; code that builds or reads a URL includes ZURL.h itself, as ZDbcIntfs.cpp does.
class TZURL;

// ---------------------------------------------------------------------------
// Enumerations (ordinals are part of the contract)
// ---------------------------------------------------------------------------

enum TZSQLType {
  // Zero, so a value-initialised TZSQLType reads as unknown and not as a real type. Since the
  // ordinals are fixed, a new type has to take a number after 25 and not be slotted in between.
  stUnknown = 0,
  stBoolean = 1,
  // From here to stLong each width comes as a pair, the unsigned type on the even ordinal and the
  // signed one on the odd: stByte 2 and stShort 3, stWord 4 and stSmall 5, stLongWord 6 and
  // stInteger 7, stULong 8 and stLong 9.
  stByte = 2,
  // Eight bits wide and signed, unlike C's short: GetShort and SetShort carry std::int8_t, so the
  // range is -128 to 127. The 16-bit signed type is stSmall.
  stShort = 3,
  stWord = 4,
  stSmall = 5,
  stLongWord = 6,
  stInteger = 7,
  stULong = 8,
  stLong = 9,
  stFloat = 10,
  stDouble = 11,
  // A fixed-point amount with four decimal places, so 0.0001 is its smallest step.
  stCurrency = 12,
  // The matching accessors GetBigDecimal and SetBigDecimal pass an Extended, which is a floating
  // value; a decimal whose digits must survive exactly goes in through SetDecimalText.
  stBigDecimal = 13,
  stString = 14,
  stUnicodeString = 15,
  stBytes = 16,
  stGUID = 17,
  // stDate, stTime and stTimestamp share the C++ type TDateTime in the accessors, so the SQL type
  // alone tells which part of the value counts.
  stDate = 18,
  stTime = 19,
  stTimestamp = 20,
  stArray = 21,
  stDataSet = 22,
  stAsciiStream = 23,
  stUnicodeStream = 24,
  stBinaryStream = 25
};

enum TZTransactIsolationLevel {
  // The levels rise in strictness from tiReadUncommitted 1 to tiSerializable 4, so two of them can
  // be compared as numbers; tiNone lies outside that scale.
  tiNone = 0,
  tiReadUncommitted = 1,
  tiReadCommitted = 2,
  tiRepeatableRead = 3,
  tiSerializable = 4
};

enum TZFetchDirection { fdForward = 0, fdReverse = 1, fdUnknown = 2 };

enum TZResultSetType { rtForwardOnly = 0, rtScrollInsensitive = 1, rtScrollSensitive = 2 };

enum TZResultSetConcurrency { rcReadOnly = 0, rcUpdatable = 1 };

// Three answers, not two. Both ntNullable and ntNullableUnknown are non-zero, so a plain truth
// test treats a column of unknown nullability as nullable; compare with ntNoNulls where the
// difference matters.
enum TZColumnNullableType { ntNoNulls = 0, ntNullable = 1, ntNullableUnknown = 2 };

// The direction of a routine's parameter or result. The ordinals are no bit flags: pctInOut is 2
// and pctIn 1, so masking one with the other gives 0, and a direction has to be tested by
// comparison.
enum TZProcedureColumnType {
  pctUnknown = 0,
  pctIn = 1,
  pctInOut = 2,
  pctOut = 3,
  pctReturn = 4,
  pctResultSet = 5
};

enum TZPostUpdatesMode { poColumnsAll = 0, poColumnsChanged = 1 };

enum TZLocateUpdatesMode { loWhereAll = 0, loWhereChanged = 1, loWhereKeyOnly = 2 };

enum TComparisonKind { ckAscending = 0, ckDescending = 1, ckEquals = 2 };

// The update and delete rules and the deferrability that the key catalogs
// (GetImportedKeys, GetExportedKeys, GetCrossReference) report, by ordinal.
enum TZImportedKey {
  ikCascade = 0,
  ikRestrict = 1,
  ikSetNull = 2,
  ikNoAction = 3,
  ikSetDefault = 4,
  // From here on the values describe when a constraint is checked, not what happens to the
  // referring rows: 5 to 7 are deferrability, 0 to 4 the update and delete rules, so both kinds
  // share one numbering without overlap.
  ikInitiallyDeferred = 5,
  ikInitiallyImmediate = 6,
  ikNotDeferrable = 7
};

using TZProcedureColumnTypeDynArray = std::vector<TZProcedureColumnType>;
using TComparisonKindArray = std::vector<TComparisonKind>;
using TIntegerDynArray = std::vector<std::int32_t>;
using TStringDynArray = std::vector<UnicodeString>;

// Compares two values given their null flags; negative, zero or positive.
using TCompareFunc = int (*)(bool Null1, bool Null2, const void* V1, const void* V2);
using TCompareFuncs = std::vector<TCompareFunc>;

// Array binding: the dynamic arrays that SetDataArray and SetNullArray take by
// address, one element type per SQL type (strings by the variant kind).
using TBooleanDynArray = std::vector<bool>;
using TByteDynArray = std::vector<std::uint8_t>;
using TShortIntDynArray = std::vector<std::int8_t>;
using TWordDynArray = std::vector<std::uint16_t>;
using TSmallIntDynArray = std::vector<std::int16_t>;
using TLongWordDynArray = std::vector<std::uint32_t>;
using TUInt64DynArray = std::vector<std::uint64_t>;
using TInt64DynArray = std::vector<std::int64_t>;
using TSingleDynArray = std::vector<float>;
using TDoubleDynArray = std::vector<double>;
using TCurrencyDynArray = std::vector<Currency>;
using TExtendedDynArray = std::vector<Extended>;
using TRawByteStringDynArray = std::vector<RawByteString>;
using TZCharRecDynArray = std::vector<TZCharRec>;
using TBytesDynArray = std::vector<TBytes>;
using TGUIDDynArray = std::vector<TGUID>;
using TDateTimeDynArray = std::vector<TDateTime>;
using TInterfaceDynArray = std::vector<Ref<IInterface>>;

// ---------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------

class IZDriver;
// The interfaces refer to one another in a circle, for example IZDriver returns a
// Ref<IZConnection> and IZConnection a Ref<IZDriver>, so these names must be known before the
// first definition.
class IZConnection;
class IZStatement;
class IZPreparedStatement;
class IZCallableStatement;
class IZResultSet;
class IZResultSetMetadata;
class IZDatabaseMetadata;
class IZDatabaseInfo;
class IZBlob;
class IZSequence;
class IZNotification;
class IZDataSet;
// Handed out as a Ref by GetPlainDriver and GetIZPlainDriver; this header needs no more than the
// name, and code that calls into it needs the full definition.
class IZPlainDriver;

using TStreamPtr = std::unique_ptr<TStream>;

// The process-wide registry of drivers and logging listeners.
class IZDriverManager : public virtual IInterface {
 public:
  // Identifies the interface. Every interface defined in this header declares an IID of its own,
  // and a derived one hides the IID of its base; leaving it out would make the derived interface
  // answer with the base's identity.
  static constexpr TGUID IID = MakeGuid("8874B9AA-068A-4C0C-AE75-9DB1EA9E3720");

  // Equals GetConnectionWithParams with a null Info. TZDriverManager raises EZSQLException when no
  // registered driver accepts Url.
  virtual Ref<IZConnection> GetConnection(const UnicodeString& Url) = 0;
  virtual Ref<IZConnection> GetConnectionWithParams(const UnicodeString& Url, TStrings* Info) = 0;
  // User and Password travel as the entries username and password of an Info list, not inside Url,
  // so neither needs escaping for a URL.
  virtual Ref<IZConnection> GetConnectionWithLogin(const UnicodeString& Url, const UnicodeString& User,
                                                   const UnicodeString& Password) = 0;
  virtual Ref<IZDriver> GetDriver(const UnicodeString& Url) = 0;
  virtual int GetClientVersion(const UnicodeString& Url) = 0;
  virtual void RegisterDriver(const Ref<IZDriver>& Driver) = 0;
  virtual void DeregisterDriver(const Ref<IZDriver>& Driver) = 0;
  virtual Ref<IZCollection> GetDrivers() = 0;
  virtual void AddLoggingListener(const Ref<IZLoggingListener>& Listener) = 0;
  virtual void RemoveLoggingListener(const Ref<IZLoggingListener>& Listener) = 0;
  virtual bool HasLoggingListener() = 0;
  virtual void LogMessage(TZLoggingCategory Category, const RawByteString& Protocol,
                          const RawByteString& Msg) = 0;
  // Lets the sender build the event, and so pay for it, at the moment it is needed. Sender may be
  // null, and it may answer no event; in both cases nothing is logged.
  virtual void LogMessage(TZLoggingCategory Category, IZLoggingObject* Sender) = 0;
  // LogMessage with text ends here too, with ErrorCode 0 and an empty Error, so a listener gets
  // plain messages and errors in the same form of event.
  virtual void LogError(TZLoggingCategory Category, const RawByteString& Protocol, const RawByteString& Msg,
                        int ErrorCode, const RawByteString& Error) = 0;
  virtual UnicodeString ConstructURL(const UnicodeString& Protocol, const UnicodeString& HostName,
                                     const UnicodeString& Database, const UnicodeString& UserName,
                                     const UnicodeString& Password, int Port, const TStrings* Properties,
                                     const UnicodeString& LibLocation) = 0;
  // The five named outputs are overwritten; ResultInfo may be null when the caller has no use for
  // the URL's properties.
  virtual void ResolveDatabaseUrl(const UnicodeString& Url, UnicodeString& HostName, int& Port,
                                  UnicodeString& Database, UnicodeString& UserName, UnicodeString& Password,
                                  TStrings* ResultInfo) = 0;
  virtual void ResolveDatabaseUrl(const UnicodeString& Url, UnicodeString& Database) = 0;
  // Postpones the release of an object: the manager holds a reference, so Value outlives the code
  // that drops its own, for example an object that must not be destroyed in the middle of its own
  // method.
  virtual void AddGarbage(const Ref<IInterface>& Value) = 0;
  // Has to be called for the garbage to go: AddGarbage itself releases nothing. A call may also
  // return with the garbage untouched, when another thread has the driver lock.
  virtual void ClearGarbageCollector() = 0;
};

// A database driver: accepts URLs of its protocols and builds connections.
class IZDriver : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("2157710E-FBD8-417C-8541-753B585332E2");

  virtual TStringDynArray GetSupportedProtocols() = 0;
  virtual TStringDynArray GetSupportedClientCodePages(const TZURL& Url, bool SupportedsOnly,
                                                      TZControlsCodePage CtrlsCPType) = 0;
  // Info may be null: GetConnection passes it so, and an implementation has to cope.
  virtual Ref<IZConnection> Connect(const UnicodeString& Url, TStrings* Info) = 0;
  // Overloads are separate virtual functions: a class that overrides one of them hides the other
  // by name, so a concrete driver has to define both to be instantiable and callable.
  virtual Ref<IZConnection> Connect(const TZURL& Url) = 0;
  virtual int GetClientVersion(const UnicodeString& Url) = 0;
  // The manager calls this on one driver after another for each lookup, with the driver lock held,
  // so it should judge the text of Url and not open anything.
  virtual bool AcceptsURL(const UnicodeString& Url) = 0;
  virtual Ref<IZPlainDriver> GetPlainDriver(const TZURL& Url, bool InitDriver) = 0;
  virtual TStrings* GetPropertyInfo(const UnicodeString& Url, TStrings* Info) = 0;
  virtual int GetMajorVersion() = 0;
  virtual int GetMinorVersion() = 0;
  virtual int GetSubVersion() = 0;
  virtual Ref<IZTokenizer> GetTokenizer() = 0;
  virtual Ref<IZStatementAnalyser> GetStatementAnalyser() = 0;
};

// A named server-side number generator.
class IZSequence : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("A9A54FE5-0DBE-492F-8DA6-04AC5FCE779C");

  virtual UnicodeString GetName() = 0;
  virtual int GetBlockSize() = 0;
  virtual void SetName(const UnicodeString& Value) = 0;
  virtual void SetBlockSize(int Value) = 0;
  virtual std::int64_t GetCurrentValue() = 0;
  virtual std::int64_t GetNextValue() = 0;
  // This and GetNextValueSQL answer SQL text where the two methods above answer a number, so that
  // the sequence can be read inside a larger statement instead of by a call of its own.
  virtual UnicodeString GetCurrentValueSQL() = 0;
  virtual UnicodeString GetNextValueSQL() = 0;
  virtual Ref<IZConnection> GetConnection() = 0;
};

// Server event notification; no class of the system implements it.
class IZNotification : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("BF785C71-EBE9-4145-8DAE-40674E45EF6F");

  virtual UnicodeString GetEvent() = 0;
  virtual void Listen() = 0;
  virtual void Unlisten() = 0;
  virtual void DoNotify() = 0;
  virtual UnicodeString CheckEvents() = 0;
  virtual Ref<IZConnection> GetConnection() = 0;
};

// A nested result set value; no class of the system implements it.
class IZDataSet : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("DBC24011-EF26-4FD8-AC8B-C3E01619494A");

  virtual Ref<IZResultSet> GetResultSet() = 0;
};

// A connection that can end its server session's state and start afresh as
// it was opened (a pool does so before lending it, so that a borrower never
// meets the previous one's current database, variables or modes).
class IZSessionReset : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("5B0E3C71-8D2A-4F6E-9C41-2A7D6E0B9F13");

  // Kept apart from IZConnection so that a connection unable to do this need not pretend: a caller
  // asks the object for IZSessionReset and, on a null answer, must not treat the session as
  // renewed.
  virtual void ResetSession() = 0;
};

// An open or closed session with a database.
class IZConnection : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("8EEBBD1A-56D1-4EC0-B3BD-42B60591457F");

  // A raw pointer, so the signature hands over no reference. DeregisterStatement is the
  // counterpart and has to be called while the statement still exists.
  virtual void RegisterStatement(IZStatement* Value) = 0;
  virtual void DeregisterStatement(IZStatement* Value) = 0;
  virtual Ref<IZStatement> CreateStatement() = 0;
  virtual Ref<IZPreparedStatement> PrepareStatement(const UnicodeString& SQL) = 0;
  virtual Ref<IZCallableStatement> PrepareCall(const UnicodeString& SQL) = 0;
  virtual Ref<IZStatement> CreateStatementWithParams(TStrings* Info) = 0;
  virtual Ref<IZPreparedStatement> PrepareStatementWithParams(const UnicodeString& SQL, TStrings* Info) = 0;
  virtual Ref<IZCallableStatement> PrepareCallWithParams(const UnicodeString& SQL, TStrings* Info) = 0;
  virtual Ref<IZNotification> CreateNotification(const UnicodeString& Event) = 0;
  virtual Ref<IZSequence> CreateSequence(const UnicodeString& Sequence, int BlockSize) = 0;
  virtual UnicodeString NativeSQL(const UnicodeString& SQL) = 0;
  virtual void SetAutoCommit(bool Value) = 0;
  virtual bool GetAutoCommit() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // First phase of a two-phase commit. transactionid names the prepared transaction, and the same
  // text has to be given to CommitPrepared or RollbackPrepared, which end it in the second phase.
  virtual void PrepareTransaction(const UnicodeString& transactionid) = 0;
  virtual void CommitPrepared(const UnicodeString& transactionid) = 0;
  virtual void RollbackPrepared(const UnicodeString& transactionid) = 0;
  virtual int PingServer() = 0;
  virtual RawByteString EscapeString(const RawByteString& Value) = 0;
  // Creating a connection object and opening its session are separate steps; IsClosed tells which
  // state the object is in, and Close leaves the object itself in existence.
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual bool IsClosed() = 0;
  virtual Ref<IZDriver> GetDriver() = 0;
  virtual Ref<IZPlainDriver> GetIZPlainDriver() = 0;
  virtual Ref<IZDatabaseMetadata> GetMetadata() = 0;
  virtual TStrings* GetParameters() = 0;
  virtual int GetClientVersion() = 0;
  virtual int GetHostVersion() = 0;
  virtual void SetReadOnly(bool Value) = 0;
  virtual bool IsReadOnly() = 0;
  virtual void SetCatalog(const UnicodeString& Catalog) = 0;
  virtual UnicodeString GetCatalog() = 0;
  virtual void SetTransactionIsolation(TZTransactIsolationLevel Level) = 0;
  virtual TZTransactIsolationLevel GetTransactionIsolation() = 0;
  virtual EZSQLWarning* GetWarnings() = 0;
  virtual void ClearWarnings() = 0;
  virtual bool UseMetadata() = 0;
  virtual void SetUseMetadata(bool Value) = 0;
  virtual UnicodeString GetBinaryEscapeString(const RawByteString& Value) = 0;
  virtual UnicodeString GetBinaryEscapeString(const TBytes& Value) = 0;
  // The overloads keep the representation: UnicodeString in gives UnicodeString out, and
  // RawByteString gives RawByteString. Choose the one that matches the SQL text being built, so
  // that no conversion falls between.
  virtual UnicodeString GetEscapeString(const UnicodeString& Value) = 0;
  virtual RawByteString GetEscapeString(const RawByteString& Value) = 0;
  virtual PZCodePage GetClientCodePageInformations() = 0;
  virtual bool GetAutoEncodeStrings() = 0;
  virtual void SetAutoEncodeStrings(bool Value) = 0;
  virtual TZCharEncoding GetEncoding() = 0;
  virtual PZConSettings GetConSettings() = 0;
  virtual Ref<IZClientVariantManager> GetClientVariantManager() = 0;
};

// Runs SQL text.
class IZStatement : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("22CEFA7E-6A6D-48EC-BB9B-EE66056E90F1");

  // SQL comes in two forms, UnicodeString here and RawByteString below. A RawByteString says
  // nothing about its encoding, so the caller of the raw overloads has to supply bytes that suit
  // the connection's client code page.
  virtual Ref<IZResultSet> ExecuteQuery(const UnicodeString& SQL) = 0;
  virtual int ExecuteUpdate(const UnicodeString& SQL) = 0;
  // Serves SQL whose kind of outcome is not known beforehand: the bool tells nothing of the rows
  // themselves, which are reached with GetResultSet, GetUpdateCount and GetMoreResults.
  virtual bool Execute(const UnicodeString& SQL) = 0;
  virtual Ref<IZResultSet> ExecuteQuery(const RawByteString& SQL) = 0;
  virtual int ExecuteUpdate(const RawByteString& SQL) = 0;
  virtual bool Execute(const RawByteString& SQL) = 0;
  virtual UnicodeString GetSQL() = 0;
  virtual void Close() = 0;
  virtual int GetMaxFieldSize() = 0;
  virtual void SetMaxFieldSize(int Value) = 0;
  virtual int GetMaxRows() = 0;
  virtual void SetMaxRows(int Value) = 0;
  virtual void SetEscapeProcessing(bool Value) = 0;
  virtual int GetQueryTimeout() = 0;
  virtual void SetQueryTimeout(int Value) = 0;
  virtual void Cancel() = 0;
  virtual void SetCursorName(const UnicodeString& Value) = 0;
  virtual Ref<IZResultSet> GetResultSet() = 0;
  virtual int GetUpdateCount() = 0;
  virtual bool GetMoreResults() = 0;
  // Fetch direction and size can be set here and again on the result set. For the type, the
  // concurrency and the two update modes below, IZResultSet has getters but no setters, so they
  // have to be chosen before the query runs.
  virtual void SetFetchDirection(TZFetchDirection Value) = 0;
  virtual TZFetchDirection GetFetchDirection() = 0;
  virtual void SetFetchSize(int Value) = 0;
  virtual int GetFetchSize() = 0;
  virtual void SetResultSetConcurrency(TZResultSetConcurrency Value) = 0;
  virtual TZResultSetConcurrency GetResultSetConcurrency() = 0;
  virtual void SetResultSetType(TZResultSetType Value) = 0;
  virtual TZResultSetType GetResultSetType() = 0;
  virtual void SetPostUpdates(TZPostUpdatesMode Value) = 0;
  virtual TZPostUpdatesMode GetPostUpdates() = 0;
  virtual void SetLocateUpdates(TZLocateUpdatesMode Value) = 0;
  virtual TZLocateUpdatesMode GetLocateUpdates() = 0;
  virtual void AddBatch(const UnicodeString& SQL) = 0;
  virtual void AddBatchRequest(const UnicodeString& SQL) = 0;
  virtual void ClearBatch() = 0;
  virtual TIntegerDynArray ExecuteBatch() = 0;
  virtual Ref<IZConnection> GetConnection() = 0;
  virtual TStrings* GetParameters() = 0;
  virtual int GetChunkSize() = 0;
  virtual EZSQLWarning* GetWarnings() = 0;
  virtual void ClearWarnings() = 0;
  virtual void FreeOpenResultSetReference(IZResultSet* ResultSet) = 0;
};

// SQL with "?" placeholders, parameters set by 1-based index.
class IZPreparedStatement : public virtual IZStatement {
 public:
  // Virtual inheritance matters here: a class that joins a statement base with this interface
  // shares a single IZStatement, where ordinary inheritance would give it two and make calls
  // ambiguous.
  static constexpr TGUID IID = MakeGuid("990B8477-AF11-4090-8821-5B7AFEA9DD70");

  // Takes no SQL, because the text was given to PrepareStatement. The separate names also keep the
  // inherited ExecuteQuery(SQL) visible, which an overload of the same name in this interface
  // would hide.
  virtual Ref<IZResultSet> ExecuteQueryPrepared() = 0;
  virtual int ExecuteUpdatePrepared() = 0;
  // Runs an UPDATE or DELETE and answers the rows its WHERE found, a row
  // that already held every value written included, where the update count
  // of a server counts only the rows changed.
  virtual int ExecuteCountingFoundRows() = 0;
  virtual bool ExecutePrepared() = 0;
  virtual void SetDefaultValue(int ParameterIndex, const UnicodeString& Value) = 0;
  // A null has no value from which to tell its type, so SQLType states it.
  virtual void SetNull(int ParameterIndex, TZSQLType SQLType) = 0;
  virtual void SetBoolean(int ParameterIndex, bool Value) = 0;
  virtual void SetByte(int ParameterIndex, std::uint8_t Value) = 0;
  // The parameter is std::int8_t, and a wider integer is converted at the call before any
  // implementation sees it: 200 arrives as -56. The check has to be made by the caller, or a wider
  // setter such as SetSmall used.
  virtual void SetShort(int ParameterIndex, std::int8_t Value) = 0;
  virtual void SetWord(int ParameterIndex, std::uint16_t Value) = 0;
  virtual void SetSmall(int ParameterIndex, std::int16_t Value) = 0;
  // Needed above 2,147,483,647: 3,000,000,000 fits std::uint32_t but not the std::int32_t of
  // SetInt.
  virtual void SetUInt(int ParameterIndex, std::uint32_t Value) = 0;
  virtual void SetInt(int ParameterIndex, std::int32_t Value) = 0;
  virtual void SetULong(int ParameterIndex, std::uint64_t Value) = 0;
  virtual void SetLong(int ParameterIndex, std::int64_t Value) = 0;
  virtual void SetFloat(int ParameterIndex, float Value) = 0;
  virtual void SetDouble(int ParameterIndex, double Value) = 0;
  virtual void SetCurrency(int ParameterIndex, Currency Value) = 0;
  virtual void SetBigDecimal(int ParameterIndex, Extended Value) = 0;
  // A decimal given as its exact text (plain digits with "-" and "."), for
  // values that no floating type holds; other text raises EZSQLException.
  virtual void SetDecimalText(int ParameterIndex, const RawByteString& Value) = 0;
  // Carries no length, so the text ends at the first zero character; use SetUnicodeString for text
  // that may contain one.
  virtual void SetPChar(int ParameterIndex, const char16_t* Value) = 0;
  virtual void SetCharRec(int ParameterIndex, const TZCharRec& Value) = 0;
  virtual void SetString(int ParameterIndex, const UnicodeString& Value) = 0;
  virtual void SetUnicodeString(int ParameterIndex, const UnicodeString& Value) = 0;
  virtual void SetBytes(int ParameterIndex, const TBytes& Value) = 0;
  virtual void SetGUID(int ParameterIndex, const TGUID& Value) = 0;
  virtual void SetAnsiString(int ParameterIndex, const AnsiString& Value) = 0;
  virtual void SetUTF8String(int ParameterIndex, const UTF8String& Value) = 0;
  virtual void SetRawByteString(int ParameterIndex, const RawByteString& Value) = 0;
  virtual void SetDate(int ParameterIndex, TDateTime Value) = 0;
  virtual void SetTime(int ParameterIndex, TDateTime Value) = 0;
  virtual void SetTimestamp(int ParameterIndex, TDateTime Value) = 0;
  // The stream setters take a plain TStream pointer, where the stream getters of IZResultSet and
  // IZBlob return the owning TStreamPtr: the signature itself transfers no ownership.
  virtual void SetAsciiStream(int ParameterIndex, TStream* Value) = 0;
  virtual void SetUnicodeStream(int ParameterIndex, TStream* Value) = 0;
  virtual void SetBinaryStream(int ParameterIndex, TStream* Value) = 0;
  virtual void SetBlob(int ParameterIndex, TZSQLType SQLType, const Ref<IZBlob>& Value) = 0;
  virtual void SetValue(int ParameterIndex, const TZVariant& Value) = 0;
  // Value is the address of a dynamic array of the element type that
  // SQLType / VariantType name (see the array types above).
  virtual void SetNullArray(int ParameterIndex, TZSQLType SQLType, const void* Value,
                            TZVariantType VariantType = vtNull) = 0;
  // Value and SQLType stand in the opposite order to SetNullArray. The const void pointer drops
  // the element type, so the compiler cannot notice a mismatch: for stLong it has to point at a
  // TInt64DynArray, and a TIntegerDynArray passed there would be read with the wrong element size.
  // VariantType picks the element type among the strings.
  virtual void SetDataArray(int ParameterIndex, const void* Value, TZSQLType SQLType,
                            TZVariantType VariantType = vtNull) = 0;
  virtual void ClearParameters() = 0;
  // Adds to the batch without SQL, from the parameters set so far; ExecuteBatch, inherited from
  // IZStatement, runs what has been gathered.
  virtual void AddBatchPrepared() = 0;
  virtual Ref<IZResultSetMetadata> GetMetaData() = 0;
};

// Stored procedure and function calls.
class IZCallableStatement : public virtual IZPreparedStatement {
 public:
  static constexpr TGUID IID = MakeGuid("E6FA6C18-C764-4C05-8FCB-0582BDD1EF40");

  // A call can yield several result sets. They are reached by stepping with these four methods or
  // directly through GetResultSetByIndex, with GetResultSetCount for the number.
  virtual Ref<IZResultSet> GetFirstResultSet() = 0;
  virtual Ref<IZResultSet> GetPreviousResultSet() = 0;
  virtual Ref<IZResultSet> GetNextResultSet() = 0;
  virtual Ref<IZResultSet> GetLastResultSet() = 0;
  virtual bool BOR() = 0;
  virtual bool EOR() = 0;
  virtual Ref<IZResultSet> GetResultSetByIndex(int Index) = 0;
  virtual int GetResultSetCount() = 0;
  // SQLType here and ParamType of the next method are plain ints, so an enumerator of either
  // enumeration converts without complaint: stShort and pctOut both arrive as 3. Take care to pass
  // TZSQLType ordinals here and TZProcedureColumnType ordinals there.
  virtual void RegisterOutParameter(int ParameterIndex, int SQLType) = 0;
  virtual void RegisterParamType(int ParameterIndex, int ParamType) = 0;
  // Takes no index because it speaks of the value read last, so it has to be asked right after the
  // getter and before another one. IsNull names its parameter and depends on no earlier read.
  virtual bool WasNull() = 0;
  virtual bool IsNull(int ParameterIndex) = 0;
  virtual const char16_t* GetPChar(int ParameterIndex) = 0;
  virtual UnicodeString GetString(int ParameterIndex) = 0;
  virtual AnsiString GetAnsiString(int ParameterIndex) = 0;
  virtual UTF8String GetUTF8String(int ParameterIndex) = 0;
  virtual RawByteString GetRawByteString(int ParameterIndex) = 0;
  virtual UnicodeString GetUnicodeString(int ParameterIndex) = 0;
  virtual bool GetBoolean(int ParameterIndex) = 0;
  virtual std::uint8_t GetByte(int ParameterIndex) = 0;
  virtual std::int8_t GetShort(int ParameterIndex) = 0;
  virtual std::uint16_t GetWord(int ParameterIndex) = 0;
  virtual std::int16_t GetSmall(int ParameterIndex) = 0;
  virtual std::uint32_t GetUInt(int ParameterIndex) = 0;
  virtual std::int32_t GetInt(int ParameterIndex) = 0;
  virtual std::uint64_t GetULong(int ParameterIndex) = 0;
  virtual std::int64_t GetLong(int ParameterIndex) = 0;
  virtual float GetFloat(int ParameterIndex) = 0;
  virtual double GetDouble(int ParameterIndex) = 0;
  virtual Currency GetCurrency(int ParameterIndex) = 0;
  virtual Extended GetBigDecimal(int ParameterIndex) = 0;
  virtual TBytes GetBytes(int ParameterIndex) = 0;
  virtual TDateTime GetDate(int ParameterIndex) = 0;
  virtual TDateTime GetTime(int ParameterIndex) = 0;
  virtual TDateTime GetTimestamp(int ParameterIndex) = 0;
  virtual TZVariant GetValue(int ParameterIndex) = 0;
};

// Calls with named parameters (drivers that support them).
class IZParamNamedCallableStatement : public virtual IZCallableStatement {
 public:
  static constexpr TGUID IID = MakeGuid("99882891-81B2-4F3E-A3D7-35B6DCAA7136");

  virtual void RegisterParamTypeAndName(int ParameterIndex, const UnicodeString& ParamTypeName,
                                        const UnicodeString& ParamName, int ColumnSize, int Precision) = 0;
};

// One binary or character large value.
class IZBlob : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("47D209F1-D065-49DD-A156-EFD1E523F6BF");

  virtual bool IsEmpty() = 0;
  virtual bool IsUpdated() = 0;
  virtual bool IsClob() = 0;
  // Signed, as is the std::int32_t behind GetLengthAddress, so the largest length that can be
  // reported is 2,147,483,647, although SetBlobData accepts a std::uint32_t.
  virtual int Length() = 0;
  virtual RawByteString GetString() = 0;
  virtual void SetString(const RawByteString& Value) = 0;
  virtual TBytes GetBytes() = 0;
  virtual void SetBytes(const TBytes& Value) = 0;
  // The returned TStreamPtr is a unique_ptr: the caller owns the stream, and it is deleted when
  // the pointer goes out of scope.
  virtual TStreamPtr GetStream() = 0;
  virtual void SetStream(TStream* Value) = 0;
  virtual void* GetBuffer() = 0;
  // The const source stays the caller's, unlike the malloc block that SetBlobData takes over;
  // passing stack or new memory is therefore possible here but not there.
  virtual void SetBuffer(const void* Buffer, int Length) = 0;
  // Takes over Buffer (allocated with std::malloc) without copying.
  virtual void SetBlobData(void* Buffer, std::uint32_t Len) = 0;
  virtual void Clear() = 0;
  // Default arguments are taken from the static type of the call, not from the overriding class,
  // so an override has to repeat false or callers would get different clones depending on the
  // pointer they use.
  virtual Ref<IZBlob> Clone(bool Empty = false) = 0;
  virtual RawByteString GetRawByteString() = 0;
  // CodePage is needed because a RawByteString does not tell its encoding; SetUTF8String and
  // SetUnicodeString do without, as their types settle it.
  virtual void SetRawByteString(const RawByteString& Value, std::uint16_t CodePage) = 0;
  virtual AnsiString GetAnsiString() = 0;
  virtual void SetAnsiString(const AnsiString& Value) = 0;
  virtual UTF8String GetUTF8String() = 0;
  virtual void SetUTF8String(const UTF8String& Value) = 0;
  virtual void SetUnicodeString(const UnicodeString& Value) = 0;
  virtual UnicodeString GetUnicodeString() = 0;
  virtual void SetStream(TStream* Value, std::uint16_t CodePage) = 0;
  virtual TStreamPtr GetRawByteStream() = 0;
  virtual TStreamPtr GetAnsiStream() = 0;
  virtual TStreamPtr GetUTF8Stream() = 0;
  virtual TStreamPtr GetUnicodeStream() = 0;
  virtual const char* GetPAnsiChar(std::uint16_t CodePage) = 0;
  virtual void SetPAnsiChar(const char* Buffer, std::uint16_t CodePage, std::uint32_t Len) = 0;
  virtual const char16_t* GetPWideChar() = 0;
  virtual void SetPWideChar(const char16_t* Buffer, std::uint32_t Len) = 0;
  // This and GetLengthAddress open the blob's own pointer and length to being written from
  // outside. Whoever writes through one has to write through the other, so that length and block
  // keep matching.
  virtual void** GetBufferAddress() = 0;
  virtual std::int32_t* GetLengthAddress() = 0;
  // Takes over Buffer (text and terminator, std::malloc) in CodePage.
  virtual void SetBlobData(void* Buffer, std::uint32_t Len, std::uint16_t CodePage) = 0;
};

// A large object whose content a driver fetches on first use.
class IZUnCachedLob : public virtual IZBlob {
 public:
  static constexpr TGUID IID = MakeGuid("194F1179-9FFC-4032-B983-5EB3DD2E8B16");
  virtual void FlushBuffer() = 0;
};

// Description of the columns of a result set (1-based column indexes).
class IZResultSetMetadata : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("47CA2144-2EA7-42C4-8444-F5154369B2D7");

  // Valid indexes run from 1 to this count inclusive, so a loop written from 0 would start outside
  // the range: with 3 columns they are 1, 2 and 3.
  virtual int GetColumnCount() = 0;
  virtual bool IsAutoIncrement(int ColumnIndex) = 0;
  virtual bool IsCaseSensitive(int ColumnIndex) = 0;
  virtual bool IsSearchable(int ColumnIndex) = 0;
  virtual bool IsCurrency(int ColumnIndex) = 0;
  virtual TZColumnNullableType IsNullable(int ColumnIndex) = 0;
  virtual bool IsSigned(int ColumnIndex) = 0;
  virtual int GetColumnDisplaySize(int ColumnIndex) = 0;
  virtual UnicodeString GetColumnLabel(int ColumnIndex) = 0;
  virtual UnicodeString GetColumnName(int ColumnIndex) = 0;
  virtual std::uint16_t GetColumnCodePage(int ColumnIndex) = 0;
  virtual UnicodeString GetSchemaName(int ColumnIndex) = 0;
  // Precision counts all significant digits and scale those after the point: 123.45 needs
  // precision 5 and scale 2.
  virtual int GetPrecision(int ColumnIndex) = 0;
  virtual int GetScale(int ColumnIndex) = 0;
  virtual UnicodeString GetTableName(int ColumnIndex) = 0;
  virtual UnicodeString GetCatalogName(int ColumnIndex) = 0;
  virtual TZSQLType GetColumnType(int ColumnIndex) = 0;
  virtual UnicodeString GetColumnTypeName(int ColumnIndex) = 0;
  virtual bool IsReadOnly(int ColumnIndex) = 0;
  virtual bool IsWritable(int ColumnIndex) = 0;
  virtual bool IsDefinitelyWritable(int ColumnIndex) = 0;
  // The text alone cannot tell a missing default from one that is empty; ask HasDefaultValue for
  // that.
  virtual UnicodeString GetDefaultValue(int ColumnIndex) = 0;
  virtual bool HasDefaultValue(int ColumnIndex) = 0;
};

// The cursor over the rows of a statement (1-based column indexes).
class IZResultSet : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("8F4C4D10-2425-409E-96A9-7142007CC1B2");

  // Has to succeed before the getters have a row to read; false means that no further row is
  // there. Typical use is a loop that runs while Next answers true.
  virtual bool Next() = 0;
  virtual void Close() = 0;
  virtual void ResetCursor() = 0;
  virtual bool WasNull() = 0;
  virtual bool IsNull(int ColumnIndex) = 0;
  virtual const char16_t* GetPChar(int ColumnIndex) = 0;
  // Without a length the caller has to search for the terminating zero, which cuts values that
  // contain zero bytes; the overload with Len reports the true length through its reference.
  virtual const char* GetPAnsiChar(int ColumnIndex) = 0;
  virtual const char* GetPAnsiChar(int ColumnIndex, std::size_t& Len) = 0;
  virtual UnicodeString GetString(int ColumnIndex) = 0;
  virtual AnsiString GetAnsiString(int ColumnIndex) = 0;
  virtual UTF8String GetUTF8String(int ColumnIndex) = 0;
  virtual RawByteString GetRawByteString(int ColumnIndex) = 0;
  virtual RawByteString GetBinaryString(int ColumnIndex) = 0;
  virtual UnicodeString GetUnicodeString(int ColumnIndex) = 0;
  virtual const char16_t* GetPWideChar(int ColumnIndex) = 0;
  virtual const char16_t* GetPWideChar(int ColumnIndex, std::size_t& Len) = 0;
  virtual bool GetBoolean(int ColumnIndex) = 0;
  virtual std::uint8_t GetByte(int ColumnIndex) = 0;
  // Narrower than the name suggests in C++: a stored 200 is answered by GetByte but raises
  // EZSQLException here, since std::int8_t ends at 127. A fraction is cut toward zero, so 12.9
  // reads as 12 and -7.9 as -7.
  virtual std::int8_t GetShort(int ColumnIndex) = 0;
  virtual std::uint16_t GetWord(int ColumnIndex) = 0;
  virtual std::int16_t GetSmall(int ColumnIndex) = 0;
  virtual std::uint32_t GetUInt(int ColumnIndex) = 0;
  virtual std::int32_t GetInt(int ColumnIndex) = 0;
  virtual std::uint64_t GetULong(int ColumnIndex) = 0;
  virtual std::int64_t GetLong(int ColumnIndex) = 0;
  // Number text is read by C's decimal syntax: "12.5" is accepted and "12,5" raises. A finite
  // value that is too large raises as well, so "1e39" fails here and reads through GetDouble,
  // whose range reaches about 1.8e308.
  virtual float GetFloat(int ColumnIndex) = 0;
  virtual double GetDouble(int ColumnIndex) = 0;
  // Number text is rounded beyond four places, halves away from zero: 2.00005 reads as 2.0001 and
  // -2.00005 as -2.0001.
  virtual Currency GetCurrency(int ColumnIndex) = 0;
  virtual Extended GetBigDecimal(int ColumnIndex) = 0;
  virtual TBytes GetBytes(int ColumnIndex) = 0;
  // TDateTime is a count of days from 1899-12-30 with the time of day as the fraction: 36526.25 is
  // 2000-01-01 06:00. A moment outside its range, such as a year past 9999, raises on reading.
  virtual TDateTime GetDate(int ColumnIndex) = 0;
  virtual TDateTime GetTime(int ColumnIndex) = 0;
  virtual TDateTime GetTimestamp(int ColumnIndex) = 0;
  virtual TStreamPtr GetAsciiStream(int ColumnIndex) = 0;
  virtual TStreamPtr GetUnicodeStream(int ColumnIndex) = 0;
  virtual TStreamPtr GetBinaryStream(int ColumnIndex) = 0;
  virtual Ref<IZBlob> GetBlob(int ColumnIndex) = 0;
  virtual Ref<IZDataSet> GetDataSet(int ColumnIndex) = 0;
  virtual TZVariant GetValue(int ColumnIndex) = 0;
  // Has no ByName counterpart, nor do UpdateDefaultExpression and UpdateLob; resolve the name with
  // FindColumn for these.
  virtual UnicodeString GetDefaultExpression(int ColumnIndex) = 0;

  // From here to GetValueByName the getters repeat the indexed ones with a column name. When many
  // rows are read, one FindColumn before the loop and indexed getters inside it spare looking the
  // name up for every value.
  virtual bool IsNullByName(const UnicodeString& ColumnName) = 0;
  virtual const char16_t* GetPCharByName(const UnicodeString& ColumnName) = 0;
  virtual const char* GetPAnsiCharByName(const UnicodeString& ColumnName) = 0;
  virtual const char* GetPAnsiCharByName(const UnicodeString& ColumnName, std::size_t& Len) = 0;
  virtual UnicodeString GetStringByName(const UnicodeString& ColumnName) = 0;
  virtual AnsiString GetAnsiStringByName(const UnicodeString& ColumnName) = 0;
  virtual UTF8String GetUTF8StringByName(const UnicodeString& ColumnName) = 0;
  virtual RawByteString GetRawByteStringByName(const UnicodeString& ColumnName) = 0;
  virtual RawByteString GetBinaryStringByName(const UnicodeString& ColumnName) = 0;
  virtual UnicodeString GetUnicodeStringByName(const UnicodeString& ColumnName) = 0;
  virtual const char16_t* GetPWideCharByName(const UnicodeString& ColumnName) = 0;
  virtual const char16_t* GetPWideCharByName(const UnicodeString& ColumnName, std::size_t& Len) = 0;
  virtual bool GetBooleanByName(const UnicodeString& ColumnName) = 0;
  virtual std::uint8_t GetByteByName(const UnicodeString& ColumnName) = 0;
  virtual std::int8_t GetShortByName(const UnicodeString& ColumnName) = 0;
  virtual std::uint16_t GetWordByName(const UnicodeString& ColumnName) = 0;
  virtual std::int16_t GetSmallByName(const UnicodeString& ColumnName) = 0;
  virtual std::uint32_t GetUIntByName(const UnicodeString& ColumnName) = 0;
  virtual std::int32_t GetIntByName(const UnicodeString& ColumnName) = 0;
  virtual std::uint64_t GetULongByName(const UnicodeString& ColumnName) = 0;
  virtual std::int64_t GetLongByName(const UnicodeString& ColumnName) = 0;
  virtual float GetFloatByName(const UnicodeString& ColumnName) = 0;
  virtual double GetDoubleByName(const UnicodeString& ColumnName) = 0;
  virtual Currency GetCurrencyByName(const UnicodeString& ColumnName) = 0;
  virtual Extended GetBigDecimalByName(const UnicodeString& ColumnName) = 0;
  virtual TBytes GetBytesByName(const UnicodeString& ColumnName) = 0;
  virtual TDateTime GetDateByName(const UnicodeString& ColumnName) = 0;
  virtual TDateTime GetTimeByName(const UnicodeString& ColumnName) = 0;
  virtual TDateTime GetTimestampByName(const UnicodeString& ColumnName) = 0;
  virtual TStreamPtr GetAsciiStreamByName(const UnicodeString& ColumnName) = 0;
  virtual TStreamPtr GetUnicodeStreamByName(const UnicodeString& ColumnName) = 0;
  virtual TStreamPtr GetBinaryStreamByName(const UnicodeString& ColumnName) = 0;
  virtual Ref<IZBlob> GetBlobByName(const UnicodeString& ColumnName) = 0;
  virtual Ref<IZDataSet> GetDataSetByName(const UnicodeString& ColumnName) = 0;
  virtual TZVariant GetValueByName(const UnicodeString& ColumnName) = 0;

  virtual EZSQLWarning* GetWarnings() = 0;
  virtual void ClearWarnings() = 0;
  virtual UnicodeString GetCursorName() = 0;
  virtual Ref<IZResultSetMetadata> GetMetaData() = 0;
  virtual int FindColumn(const UnicodeString& ColumnName) = 0;
  virtual bool IsBeforeFirst() = 0;
  virtual bool IsAfterLast() = 0;
  virtual bool IsFirst() = 0;
  virtual bool IsLast() = 0;
  // BeforeFirst and AfterLast return nothing, as they leave the cursor on no row; First, Last,
  // MoveAbsolute, MoveRelative and Previous answer a bool that has to be tested before a column is
  // read.
  virtual void BeforeFirst() = 0;
  virtual void AfterLast() = 0;
  virtual bool First() = 0;
  virtual bool Last() = 0;
  virtual int GetRow() = 0;
  virtual bool MoveAbsolute(int Row) = 0;
  // Rows is an offset from the current row and signed, so a negative number moves back: from row
  // 5, -2 leads to row 3.
  virtual bool MoveRelative(int Rows) = 0;
  virtual bool Previous() = 0;
  virtual void SetFetchDirection(TZFetchDirection Direction) = 0;
  virtual TZFetchDirection GetFetchDirection() = 0;
  virtual void SetFetchSize(int Rows) = 0;
  virtual int GetFetchSize() = 0;
  virtual TZResultSetType GetType() = 0;
  virtual TZResultSetConcurrency GetConcurrency() = 0;
  virtual TZPostUpdatesMode GetPostUpdates() = 0;
  virtual TZLocateUpdatesMode GetLocateUpdates() = 0;
  virtual bool RowUpdated() = 0;
  virtual bool RowInserted() = 0;
  virtual bool RowDeleted() = 0;

  // The Update methods change one column at a time in the row being edited. They do not post by
  // themselves: UpdateRow or InsertRow completes the edit, and CancelRowUpdates gives it up.
  virtual void UpdateNull(int ColumnIndex) = 0;
  virtual void UpdateBoolean(int ColumnIndex, bool Value) = 0;
  virtual void UpdateByte(int ColumnIndex, std::uint8_t Value) = 0;
  virtual void UpdateShort(int ColumnIndex, std::int8_t Value) = 0;
  virtual void UpdateWord(int ColumnIndex, std::uint16_t Value) = 0;
  virtual void UpdateSmall(int ColumnIndex, std::int16_t Value) = 0;
  virtual void UpdateUInt(int ColumnIndex, std::uint32_t Value) = 0;
  virtual void UpdateInt(int ColumnIndex, std::int32_t Value) = 0;
  virtual void UpdateULong(int ColumnIndex, std::uint64_t Value) = 0;
  virtual void UpdateLong(int ColumnIndex, std::int64_t Value) = 0;
  virtual void UpdateFloat(int ColumnIndex, float Value) = 0;
  virtual void UpdateDouble(int ColumnIndex, double Value) = 0;
  virtual void UpdateCurrency(int ColumnIndex, Currency Value) = 0;
  virtual void UpdateBigDecimal(int ColumnIndex, Extended Value) = 0;
  virtual void UpdatePChar(int ColumnIndex, const char16_t* Value) = 0;
  virtual void UpdatePAnsiChar(int ColumnIndex, const char* Value) = 0;
  // Len is a pointer here, while the reading overload of GetPAnsiChar takes a reference, so the
  // caller passes the address of a variable that holds the length.
  virtual void UpdatePAnsiChar(int ColumnIndex, const char* Value, std::size_t* Len) = 0;
  virtual void UpdatePWideChar(int ColumnIndex, const char16_t* Value) = 0;
  virtual void UpdatePWideChar(int ColumnIndex, const char16_t* Value, std::size_t* Len) = 0;
  virtual void UpdateString(int ColumnIndex, const UnicodeString& Value) = 0;
  virtual void UpdateAnsiString(int ColumnIndex, const AnsiString& Value) = 0;
  virtual void UpdateUTF8String(int ColumnIndex, const UTF8String& Value) = 0;
  virtual void UpdateRawByteString(int ColumnIndex, const RawByteString& Value) = 0;
  // Has the same parameter types as UpdateRawByteString; the method name alone says that the
  // content is bytes and not text in some code page.
  virtual void UpdateBinaryString(int ColumnIndex, const RawByteString& Value) = 0;
  virtual void UpdateUnicodeString(int ColumnIndex, const UnicodeString& Value) = 0;
  virtual void UpdateBytes(int ColumnIndex, const TBytes& Value) = 0;
  virtual void UpdateDate(int ColumnIndex, TDateTime Value) = 0;
  virtual void UpdateTime(int ColumnIndex, TDateTime Value) = 0;
  virtual void UpdateTimestamp(int ColumnIndex, TDateTime Value) = 0;
  virtual void UpdateAsciiStream(int ColumnIndex, TStream* Value) = 0;
  virtual void UpdateUnicodeStream(int ColumnIndex, TStream* Value) = 0;
  virtual void UpdateBinaryStream(int ColumnIndex, TStream* Value) = 0;
  virtual void UpdateDataSet(int ColumnIndex, const Ref<IZDataSet>& Value) = 0;
  virtual void UpdateValue(int ColumnIndex, const TZVariant& Value) = 0;
  virtual void UpdateDefaultExpression(int ColumnIndex, const UnicodeString& Value) = 0;
  virtual void UpdateLob(int ColumnIndex, const Ref<IZBlob>& Value) = 0;

  virtual void UpdateNullByName(const UnicodeString& ColumnName) = 0;
  virtual void UpdateBooleanByName(const UnicodeString& ColumnName, bool Value) = 0;
  virtual void UpdateByteByName(const UnicodeString& ColumnName, std::uint8_t Value) = 0;
  virtual void UpdateShortByName(const UnicodeString& ColumnName, std::int8_t Value) = 0;
  virtual void UpdateWordByName(const UnicodeString& ColumnName, std::uint16_t Value) = 0;
  virtual void UpdateSmallByName(const UnicodeString& ColumnName, std::int16_t Value) = 0;
  virtual void UpdateUIntByName(const UnicodeString& ColumnName, std::uint32_t Value) = 0;
  virtual void UpdateIntByName(const UnicodeString& ColumnName, std::int32_t Value) = 0;
  virtual void UpdateULongByName(const UnicodeString& ColumnName, std::uint64_t Value) = 0;
  virtual void UpdateLongByName(const UnicodeString& ColumnName, std::int64_t Value) = 0;
  virtual void UpdateFloatByName(const UnicodeString& ColumnName, float Value) = 0;
  virtual void UpdateCurrencyByName(const UnicodeString& ColumnName, Currency Value) = 0;
  virtual void UpdateDoubleByName(const UnicodeString& ColumnName, double Value) = 0;
  virtual void UpdateBigDecimalByName(const UnicodeString& ColumnName, Extended Value) = 0;
  virtual void UpdatePAnsiCharByName(const UnicodeString& ColumnName, const char* Value) = 0;
  virtual void UpdatePAnsiCharByName(const UnicodeString& ColumnName, const char* Value,
                                     std::size_t* Len) = 0;
  virtual void UpdatePCharByName(const UnicodeString& ColumnName, const char16_t* Value) = 0;
  virtual void UpdatePWideCharByName(const UnicodeString& ColumnName, const char16_t* Value) = 0;
  virtual void UpdatePWideCharByName(const UnicodeString& ColumnName, const char16_t* Value,
                                     std::size_t* Len) = 0;
  virtual void UpdateStringByName(const UnicodeString& ColumnName, const UnicodeString& Value) = 0;
  virtual void UpdateAnsiStringByName(const UnicodeString& ColumnName, const AnsiString& Value) = 0;
  virtual void UpdateUTF8StringByName(const UnicodeString& ColumnName, const UTF8String& Value) = 0;
  virtual void UpdateRawByteStringByName(const UnicodeString& ColumnName, const RawByteString& Value) = 0;
  virtual void UpdateBinaryStringByName(const UnicodeString& ColumnName, const RawByteString& Value) = 0;
  virtual void UpdateUnicodeStringByName(const UnicodeString& ColumnName, const UnicodeString& Value) = 0;
  virtual void UpdateBytesByName(const UnicodeString& ColumnName, const TBytes& Value) = 0;
  virtual void UpdateDateByName(const UnicodeString& ColumnName, TDateTime Value) = 0;
  virtual void UpdateTimeByName(const UnicodeString& ColumnName, TDateTime Value) = 0;
  virtual void UpdateTimestampByName(const UnicodeString& ColumnName, TDateTime Value) = 0;
  virtual void UpdateAsciiStreamByName(const UnicodeString& ColumnName, TStream* Value) = 0;
  virtual void UpdateUnicodeStreamByName(const UnicodeString& ColumnName, TStream* Value) = 0;
  virtual void UpdateBinaryStreamByName(const UnicodeString& ColumnName, TStream* Value) = 0;
  virtual void UpdateDataSetByName(const UnicodeString& ColumnName, const Ref<IZDataSet>& Value) = 0;
  virtual void UpdateValueByName(const UnicodeString& ColumnName, const TZVariant& Value) = 0;

  // Inserting takes an order of calls: MoveToInsertRow, the Update methods for the columns,
  // InsertRow, and MoveToCurrentRow to return to the row left before.
  virtual void InsertRow() = 0;
  virtual void UpdateRow() = 0;
  virtual void DeleteRow() = 0;
  virtual void RefreshRow() = 0;
  virtual void CancelRowUpdates() = 0;
  virtual void MoveToInsertRow() = 0;
  virtual void MoveToCurrentRow() = 0;
  // Column i of ColumnIndices is compared by function i of CompareFuncs, so the two vectors have
  // to agree in length and order. With indices 3 and 1, column 3 decides and column 1 breaks ties.
  virtual int CompareRows(int Row1, int Row2, const TIntegerDynArray& ColumnIndices,
                          const TCompareFuncs& CompareFuncs) = 0;
  // Builds the functions for CompareRows, with CompareKinds running parallel to ColumnIndices. One
  // call can serve a whole sort, so that the choice by column type is not made again for each pair
  // of rows.
  virtual TCompareFuncs GetCompareFuncs(const TIntegerDynArray& ColumnIndices,
                                        const TComparisonKindArray& CompareKinds) = 0;
  virtual Ref<IZStatement> GetStatement() = 0;
  virtual PZConSettings GetConSettings() = 0;
};

// The row buffer state and accessor of the cached result set (ZDbcCache).
enum TZRowUpdateType : std::uint32_t;
class TZRowAccessor;
// Resolver and result set refer to each other, the resolver by raw pointer and the result set by
// Ref, so these signatures give a resolver no counted hold on a result set and form no reference
// cycle.
class IZCachedResultSet;

// Turns the changed rows of a cached result set into SQL.
class IZCachedResolver : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("546ED716-BB88-468C-8CCE-D7111CF5E1EF");

  virtual void CalculateDefaults(IZCachedResultSet* Sender, TZRowAccessor* RowAccessor) = 0;
  // UpdateType tells what happened to the row. Both its former and its present content are passed,
  // so that a WHERE clause can be made from the values the server still holds and the new ones
  // written.
  virtual void PostUpdates(IZCachedResultSet* Sender, TZRowUpdateType UpdateType,
                           TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor) = 0;
  virtual void UpdateAutoIncrementFields(IZCachedResultSet* Sender, TZRowUpdateType UpdateType,
                                         TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor,
                                         IZCachedResolver* Resolver) = 0;
  virtual void RefreshCurrentRow(IZCachedResultSet* Sender, TZRowAccessor* RowAccessor) = 0;
};

// A result set whose rows live in client memory and are edited there.
class IZCachedResultSet : public virtual IZResultSet {
 public:
  static constexpr TGUID IID = MakeGuid("BAF24A92-C8CE-4AB4-AEBC-3D4A9BCB0946");

  virtual Ref<IZCachedResolver> GetResolver() = 0;
  virtual void SetResolver(const Ref<IZCachedResolver>& Resolver) = 0;
  // Has no setter, unlike GetResolver: a caller that has installed a resolver of its own can still
  // reach the native one and pass work on to it.
  virtual Ref<IZCachedResolver> GetNativeResolver() = 0;
  virtual bool IsCachedUpdates() = 0;
  virtual void SetCachedUpdates(bool Value) = 0;
  virtual bool IsPendingUpdates() = 0;
  // Works on the result set's waiting changes as a whole and so takes no arguments; the resolver's
  // method of this name handles a single row.
  virtual void PostUpdates() = 0;
  virtual void CancelUpdates() = 0;
  virtual void PostUpdatesCached() = 0;
  virtual void DisposeCachedUpdates() = 0;
  virtual void RevertRecord() = 0;
  virtual void MoveToInitialRow() = 0;
};

// A cached result set filled by code (metadata answers).
class IZVirtualResultSet : public virtual IZCachedResultSet {
 public:
  static constexpr TGUID IID = MakeGuid("D84055AC-BCD5-40CD-B408-6F11AF000C96");

  virtual void SetType(TZResultSetType Value) = 0;
  virtual void SetConcurrency(TZResultSetConcurrency Value) = 0;
};

// Fixed facts about the database behind a connection.
class IZDatabaseInfo : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("107CA354-F594-48F9-8E08-CD797F151EA0");

  virtual UnicodeString GetDatabaseProductName() = 0;
  virtual UnicodeString GetDatabaseProductVersion() = 0;
  virtual UnicodeString GetDriverName() = 0;
  virtual UnicodeString GetDriverVersion() = 0;
  // The numeric parts are the ones to compare: as numbers 10 is above 9, while the texts "10" and
  // "9" sort the other way.
  virtual int GetDriverMajorVersion() = 0;
  virtual int GetDriverMinorVersion() = 0;
  virtual UnicodeString GetServerVersion() = 0;
  virtual bool AllProceduresAreCallable() = 0;
  virtual bool AllTablesAreSelectable() = 0;
  virtual bool SupportsMixedCaseIdentifiers() = 0;
  virtual bool SupportsMixedCaseQuotedIdentifiers() = 0;
  virtual bool SupportsAlterTableWithAddColumn() = 0;
  virtual bool SupportsAlterTableWithDropColumn() = 0;
  virtual bool SupportsColumnAliasing() = 0;
  virtual bool SupportsConvert() = 0;
  virtual bool SupportsConvertForTypes(TZSQLType FromType, TZSQLType ToType) = 0;
  virtual bool SupportsTableCorrelationNames() = 0;
  virtual bool SupportsDifferentTableCorrelationNames() = 0;
  virtual bool SupportsExpressionsInOrderBy() = 0;
  virtual bool SupportsOrderByUnrelated() = 0;
  virtual bool SupportsGroupBy() = 0;
  virtual bool SupportsGroupByUnrelated() = 0;
  virtual bool SupportsGroupByBeyondSelect() = 0;
  virtual bool SupportsLikeEscapeClause() = 0;
  virtual bool SupportsMultipleResultSets() = 0;
  virtual bool SupportsMultipleTransactions() = 0;
  virtual bool SupportsNonNullableColumns() = 0;
  // Whether a DECIMAL/NUMERIC column of a declared scale stores a value
  // rounded to that scale (false where a column keeps whatever number it is
  // given, as SQLite's do, or where the server behind is not known).
  virtual bool RoundsDecimalsToTheirScale() = 0;
  virtual bool SupportsMinimumSQLGrammar() = 0;
  virtual bool SupportsCoreSQLGrammar() = 0;
  virtual bool SupportsExtendedSQLGrammar() = 0;
  virtual bool SupportsANSI92EntryLevelSQL() = 0;
  virtual bool SupportsANSI92IntermediateSQL() = 0;
  virtual bool SupportsANSI92FullSQL() = 0;
  virtual bool SupportsIntegrityEnhancementFacility() = 0;
  virtual bool SupportsOuterJoins() = 0;
  virtual bool SupportsFullOuterJoins() = 0;
  virtual bool SupportsLimitedOuterJoins() = 0;
  virtual bool SupportsSchemasInDataManipulation() = 0;
  virtual bool SupportsSchemasInProcedureCalls() = 0;
  virtual bool SupportsSchemasInTableDefinitions() = 0;
  virtual bool SupportsSchemasInIndexDefinitions() = 0;
  virtual bool SupportsSchemasInPrivilegeDefinitions() = 0;
  virtual bool SupportsCatalogsInDataManipulation() = 0;
  virtual bool SupportsCatalogsInProcedureCalls() = 0;
  virtual bool SupportsCatalogsInTableDefinitions() = 0;
  virtual bool SupportsCatalogsInIndexDefinitions() = 0;
  virtual bool SupportsCatalogsInPrivilegeDefinitions() = 0;
  virtual bool SupportsOverloadPrefixInStoredProcedureName() = 0;
  virtual bool SupportsParameterBinding() = 0;
  virtual bool SupportsPositionedDelete() = 0;
  virtual bool SupportsPositionedUpdate() = 0;
  virtual bool SupportsSelectForUpdate() = 0;
  virtual bool SupportsStoredProcedures() = 0;
  virtual bool SupportsSubqueriesInComparisons() = 0;
  virtual bool SupportsSubqueriesInExists() = 0;
  virtual bool SupportsSubqueriesInIns() = 0;
  virtual bool SupportsSubqueriesInQuantifieds() = 0;
  virtual bool SupportsCorrelatedSubqueries() = 0;
  virtual bool SupportsUnion() = 0;
  virtual bool SupportsUnionAll() = 0;
  virtual bool SupportsOpenCursorsAcrossCommit() = 0;
  virtual bool SupportsOpenCursorsAcrossRollback() = 0;
  virtual bool SupportsOpenStatementsAcrossCommit() = 0;
  virtual bool SupportsOpenStatementsAcrossRollback() = 0;
  virtual bool SupportsTransactions() = 0;
  // Worth asking before SetTransactionIsolation; SupportsTransactions alone says nothing about the
  // single levels.
  virtual bool SupportsTransactionIsolationLevel(TZTransactIsolationLevel Level) = 0;
  virtual bool SupportsDataDefinitionAndDataManipulationTransactions() = 0;
  virtual bool SupportsDataManipulationTransactionsOnly() = 0;
  virtual bool SupportsResultSetType(TZResultSetType _Type) = 0;
  // A cursor type and a concurrency may each be supported without their combination, so this is
  // the question to ask before setting both on a statement.
  virtual bool SupportsResultSetConcurrency(TZResultSetType _Type, TZResultSetConcurrency Concurrency) = 0;
  virtual bool SupportsBatchUpdates() = 0;
  virtual bool SupportsNonEscapedSearchStrings() = 0;
  virtual bool SupportsMilliSeconds() = 0;
  virtual bool SupportsUpdateAutoIncrementFields() = 0;
  virtual bool SupportsArrayBindings() = 0;
  virtual int GetMaxBinaryLiteralLength() = 0;
  virtual int GetMaxCharLiteralLength() = 0;
  virtual int GetMaxColumnNameLength() = 0;
  virtual int GetMaxColumnsInGroupBy() = 0;
  virtual int GetMaxColumnsInIndex() = 0;
  virtual int GetMaxColumnsInOrderBy() = 0;
  virtual int GetMaxColumnsInSelect() = 0;
  virtual int GetMaxColumnsInTable() = 0;
  virtual int GetMaxConnections() = 0;
  virtual int GetMaxCursorNameLength() = 0;
  virtual int GetMaxIndexLength() = 0;
  virtual int GetMaxSchemaNameLength() = 0;
  virtual int GetMaxProcedureNameLength() = 0;
  virtual int GetMaxCatalogNameLength() = 0;
  // Read together with DoesMaxRowSizeIncludeBlobs: if that is false, large objects do not count
  // toward this limit.
  virtual int GetMaxRowSize() = 0;
  virtual int GetMaxStatementLength() = 0;
  virtual int GetMaxStatements() = 0;
  virtual int GetMaxTableNameLength() = 0;
  virtual int GetMaxTablesInSelect() = 0;
  virtual int GetMaxUserNameLength() = 0;
  virtual bool IsReadOnly() = 0;
  virtual bool IsCatalogAtStart() = 0;
  virtual bool DoesMaxRowSizeIncludeBlobs() = 0;
  // High and low follow the sort direction, start and end do not: where nulls sort high they come
  // last ascending and first descending, and where they sort at the end they come last both ways.
  virtual bool NullsAreSortedHigh() = 0;
  virtual bool NullsAreSortedLow() = 0;
  virtual bool NullsAreSortedAtStart() = 0;
  virtual bool NullsAreSortedAtEnd() = 0;
  virtual bool NullPlusNonNullIsNull() = 0;
  virtual bool UsesLocalFiles() = 0;
  virtual bool UsesLocalFilePerTable() = 0;
  // Says how an unquoted name is kept: where this is true, MyTable is stored as MYTABLE and has to
  // be searched for in that form. The Quoted variants below answer the same for names in quotes.
  virtual bool StoresUpperCaseIdentifiers() = 0;
  virtual bool StoresLowerCaseIdentifiers() = 0;
  virtual bool StoresMixedCaseIdentifiers() = 0;
  virtual bool StoresUpperCaseQuotedIdentifiers() = 0;
  virtual bool StoresLowerCaseQuotedIdentifiers() = 0;
  virtual bool StoresMixedCaseQuotedIdentifiers() = 0;
  virtual TZTransactIsolationLevel GetDefaultTransactionIsolation() = 0;
  virtual bool DataDefinitionCausesTransactionCommit() = 0;
  virtual bool DataDefinitionIgnoredInTransactions() = 0;
  virtual UnicodeString GetIdentifierQuoteString() = 0;
  virtual TStringList* GetIdentifierQuoteKeywordsSorted() = 0;
  virtual UnicodeString GetSchemaTerm() = 0;
  virtual UnicodeString GetProcedureTerm() = 0;
  virtual UnicodeString GetCatalogTerm() = 0;
  virtual UnicodeString GetCatalogSeparator() = 0;
  virtual UnicodeString GetSQLKeywords() = 0;
  virtual UnicodeString GetNumericFunctions() = 0;
  virtual UnicodeString GetStringFunctions() = 0;
  virtual UnicodeString GetSystemFunctions() = 0;
  virtual UnicodeString GetTimeDateFunctions() = 0;
  // What is put before % or _ in a pattern to match it literally; AddEscapeCharToWildcards in
  // IZDatabaseMetadata serves the same end.
  virtual UnicodeString GetSearchStringEscape() = 0;
  virtual UnicodeString GetExtraNameCharacters() = 0;
};

// Catalog questions answered as result sets with fixed column layouts.
class IZDatabaseMetadata : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("FE331C2D-0664-464E-A981-B4F65B85D1A8");

  virtual UnicodeString GetURL() = 0;
  virtual UnicodeString GetUserName() = 0;
  virtual Ref<IZDatabaseInfo> GetDatabaseInfo() = 0;
  // An argument whose name ends in Pattern is matched as by LIKE, so _ stands for any one
  // character and % for any run: the pattern order_items also finds orderXitems. Pass a literal
  // name through AddEscapeCharToWildcards first.
  virtual Ref<IZResultSet> GetTriggers(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                       const UnicodeString& TableNamePattern,
                                       const UnicodeString& TriggerNamePattern) = 0;
  virtual Ref<IZResultSet> GetCollationAndCharSet(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                  const UnicodeString& TableName,
                                                  const UnicodeString& ColumnName) = 0;
  virtual Ref<IZResultSet> GetCharacterSets() = 0;
  virtual Ref<IZResultSet> GetProcedures(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                         const UnicodeString& ProcedureNamePattern) = 0;
  virtual Ref<IZResultSet> GetProcedureColumns(const UnicodeString& Catalog,
                                               const UnicodeString& SchemaPattern,
                                               const UnicodeString& ProcedureNamePattern,
                                               const UnicodeString& ColumnNamePattern) = 0;
  // Types filters by kind of table, given as text; GetTableTypes lists the kinds a database knows.
  virtual Ref<IZResultSet> GetTables(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                     const UnicodeString& TableNamePattern, const TStringDynArray& Types) = 0;
  virtual Ref<IZResultSet> GetSchemas() = 0;
  virtual Ref<IZResultSet> GetCatalogs() = 0;
  virtual Ref<IZResultSet> GetTableTypes() = 0;
  virtual Ref<IZResultSet> GetColumns(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                      const UnicodeString& TableNamePattern,
                                      const UnicodeString& ColumnNamePattern) = 0;
  // Mixes both kinds of argument: Catalog, Schema and Table are plain names, and ColumnNamePattern
  // alone is a pattern, so wildcards are to be escaped in that one and not in the others.
  virtual Ref<IZResultSet> GetColumnPrivileges(const UnicodeString& Catalog, const UnicodeString& Schema,
                                               const UnicodeString& Table,
                                               const UnicodeString& ColumnNamePattern) = 0;
  virtual Ref<IZResultSet> GetTablePrivileges(const UnicodeString& Catalog,
                                              const UnicodeString& SchemaPattern,
                                              const UnicodeString& TableNamePattern) = 0;
  virtual Ref<IZResultSet> GetBestRowIdentifier(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                const UnicodeString& Table, int Scope, bool Nullable) = 0;
  virtual Ref<IZResultSet> GetVersionColumns(const UnicodeString& Catalog, const UnicodeString& Schema,
                                             const UnicodeString& Table) = 0;
  virtual Ref<IZResultSet> GetPrimaryKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                          const UnicodeString& Table) = 0;
  // Imported keys are the foreign keys Table itself holds, exported ones those of other tables
  // that point at it. If orders refers to customers, the key is imported for orders and exported
  // for customers.
  virtual Ref<IZResultSet> GetImportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                           const UnicodeString& Table) = 0;
  virtual Ref<IZResultSet> GetExportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                           const UnicodeString& Table) = 0;
  virtual Ref<IZResultSet> GetCrossReference(const UnicodeString& PrimaryCatalog,
                                             const UnicodeString& PrimarySchema,
                                             const UnicodeString& PrimaryTable,
                                             const UnicodeString& ForeignCatalog,
                                             const UnicodeString& ForeignSchema,
                                             const UnicodeString& ForeignTable) = 0;
  virtual Ref<IZResultSet> GetTypeInfo() = 0;
  virtual Ref<IZResultSet> GetIndexInfo(const UnicodeString& Catalog, const UnicodeString& Schema,
                                        const UnicodeString& Table, bool Unique, bool Approximate) = 0;
  virtual Ref<IZResultSet> GetSequences(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                        const UnicodeString& SequenceNamePattern) = 0;
  virtual Ref<IZResultSet> GetUDTs(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                   const UnicodeString& TypeNamePattern, const TIntegerDynArray& Types) = 0;
  virtual Ref<IZConnection> GetConnection() = 0;
  virtual Ref<IZIdentifierConvertor> GetIdentifierConvertor() = 0;
  // Drops the remembered answers as a whole, where the overload drops those under one Key and
  // ForgetTable those about one table.
  virtual void ClearCache() = 0;
  virtual void ClearCache(const UnicodeString& Key) = 0;
  // Forgets every answer that may tell of Table (made, dropped, altered or
  // renamed through the connection), whatever its case or quotes.
  virtual void ForgetTable(const UnicodeString& Table) = 0;
  // Grows whenever answers are forgotten: what was learnt under an older
  // value is asked again.
  virtual unsigned GetCacheGeneration() = 0;
  // Meant for an exact name that goes into a Pattern argument. With a backslash as the escape,
  // order_items becomes order\_items and no longer matches orderXitems.
  virtual UnicodeString AddEscapeCharToWildcards(const UnicodeString& Pattern) = 0;
  virtual UnicodeString NormalizePatternCase(const UnicodeString& Pattern) = 0;
};

// ---------------------------------------------------------------------------
// Driver manager
// ---------------------------------------------------------------------------

// The registry behind DriverManager. Locks: FDriversCS (re-entrant) guards
// drivers, garbage and URL construction; FLogCS guards the listeners and each
// dispatch and is always taken last.
class TZDriverManager : public RefCounted, public IZDriverManager {
 public:
  // Leaves the manager empty: no driver is known until RegisterDriver has been called, and until
  // then GetConnection raises.
  TZDriverManager();
  // Not run for the manager that DriverManager returns, which is kept for good; it serves managers
  // created elsewhere.
  ~TZDriverManager() override;

  Ref<IZConnection> GetConnection(const UnicodeString& Url) override;
  Ref<IZConnection> GetConnectionWithParams(const UnicodeString& Url, TStrings* Info) override;
  Ref<IZConnection> GetConnectionWithLogin(const UnicodeString& Url, const UnicodeString& User,
                                           const UnicodeString& Password) override;
  Ref<IZDriver> GetDriver(const UnicodeString& Url) override;
  int GetClientVersion(const UnicodeString& Url) override;
  void RegisterDriver(const Ref<IZDriver>& Driver) override;
  void DeregisterDriver(const Ref<IZDriver>& Driver) override;
  Ref<IZCollection> GetDrivers() override;
  void AddLoggingListener(const Ref<IZLoggingListener>& Listener) override;
  // Waits for FLogCS, so once it returns, no dispatch on another thread is still in the middle of
  // calling the listener.
  void RemoveLoggingListener(const Ref<IZLoggingListener>& Listener) override;
  bool HasLoggingListener() override;
  void LogMessage(TZLoggingCategory Category, const RawByteString& Protocol,
                  const RawByteString& Msg) override;
  void LogMessage(TZLoggingCategory Category, IZLoggingObject* Sender) override;
  void LogError(TZLoggingCategory Category, const RawByteString& Protocol, const RawByteString& Msg,
                int ErrorCode, const RawByteString& Error) override;
  UnicodeString ConstructURL(const UnicodeString& Protocol, const UnicodeString& HostName,
                             const UnicodeString& Database, const UnicodeString& UserName,
                             const UnicodeString& Password, int Port, const TStrings* Properties,
                             const UnicodeString& LibLocation) override;
  void ResolveDatabaseUrl(const UnicodeString& Url, UnicodeString& HostName, int& Port,
                          UnicodeString& Database, UnicodeString& UserName, UnicodeString& Password,
                          TStrings* ResultInfo) override;
  void ResolveDatabaseUrl(const UnicodeString& Url, UnicodeString& Database) override;
  void AddGarbage(const Ref<IInterface>& Value) override;
  void ClearGarbageCollector() override;

  // The driver lock, for code that must hold it across several calls.
  std::recursive_mutex& DriversCS() { return FDriversCS; }

 private:
  // Takes no lock of its own: its callers hold FDriversCS while it walks the collection.
  Ref<IZDriver> FindDriver(const UnicodeString& Url);
  // Runs with FLogCS held by the caller, so listeners are called one at a time, and a slow one
  // holds up the other threads that log.
  void Dispatch(TZLoggingEvent* Event);

  std::recursive_mutex FDriversCS;
  // Recursive as well, so a listener may log from inside LogEvent. Such a message is dispatched to
  // the same listeners at once, so a listener that logs for every event would recurse without end.
  std::recursive_mutex FLogCS;
  Ref<IZCollection> FDrivers;
  Ref<IZCollection> FLoggingListeners;
  // Replaced by a new collection when the garbage is cleared, so no pointer to it may be kept
  // across that call.
  Ref<IZCollection> FGarbageCollector;
  // Mirrors whether FLoggingListeners has entries. Written under FLogCS, but atomic because
  // HasLoggingListener reads it with no lock.
  std::atomic<bool> FHasLoggingListener{false};
};

// The one driver manager of the process (created on first use).
IZDriverManager* DriverManager();
// Held around client-library initialisation and client-handle creation; taken
// after the driver manager's driver lock when both are needed.
std::recursive_mutex& GlobalCriticalSection();

}  // namespace tmx
