// An in-process fake driver for the connectivity framework: plain driver,
// driver, connection, statements, metadata and an in-memory result set, so
// that every base class runs before a real driver exists.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/ZEncoding.h"
#include "src/core/ZVariantManager.h"
#include "src/dbc/ZDbcConnection.h"
#include "src/dbc/ZDbcIntfs.h"
#include "src/dbc/ZDbcStatement.h"
#include "tests/dbc/NeutralInterfaces.h"

namespace tmx::test {

inline std::string Utf8(const UnicodeString& S) {
  return ZConvertStringToUTF8(S, zCP_UTF8);
}
inline UnicodeString Utf16(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}

// Character sets: latin1 (1252), utf8, utf16 and "unknown" (no code page).
class TFakePlainDriver : public TZAbstractPlainDriver {
 public:
  explicit TFakePlainDriver(UnicodeString Protocol = u"fake", std::vector<UnicodeString> Libraries = {})
      : FProtocol(std::move(Protocol)), FLibraries(std::move(Libraries)) {
    // Reads the member, because the parameter has already been moved from. Without library names
    // no loader is created here.
    if (!FLibraries.empty()) FLoader = std::make_unique<TZNativeLibraryLoader>(FLibraries);
    // Called from a constructor, so it runs the version in this class; an override in a further
    // subclass would not be reached.
    LoadCodePages();
  }
  UnicodeString GetProtocol() override { return FProtocol; }
  UnicodeString GetDescription() override { return u"Fake driver for " + FProtocol; }
  // The copy starts from the protocol and library names alone: LoadApiCalls is 0 again and
  // FailLoadApi is off, whatever the source had.
  Ref<IZPlainDriver> Clone() override { return MakeRef<TFakePlainDriver>(FProtocol, FLibraries); }
  void LoadApi() override {
    // Counted before the possible throw, so failed attempts show up in the total as well.
    ++LoadApiCalls;
    if (FailLoadApi) throw Exception("entry point mysql_init is missing");
  }

  using TZAbstractPlainDriver::ResetCodePage;
  using TZAbstractPlainDriver::UseLibrary;
  int LoadApiCalls = 0;
  bool FailLoadApi = false;

 protected:
  void LoadCodePages() override {
    AddCodePage(u"latin1", 1, ceAnsi, 1252, u"", 1);
    AddCodePage(u"utf8", 2, ceUTF8, zCP_UTF8, u"", 4);
    AddCodePage(u"utf16", 3, ceUTF16, zCP_UTF16, u"", 2);
    AddCodePage(u"unknown", 4, ceAnsi, zCP_NONE, u"latin1", 1);
  }
  // Has to match one of the names added in LoadCodePages.
  UnicodeString GetUnicodeCodePageName() override { return u"utf8"; }

 private:
  UnicodeString FProtocol;
  std::vector<UnicodeString> FLibraries;
};

class TFakeDatabaseInfo : public TNeutralDatabaseInfo {
 public:
  bool SupportsArrayBindings() override { return ArrayBindings; }
  bool SupportsMilliSeconds() override { return MilliSeconds; }
  bool ArrayBindings = true;
  bool MilliSeconds = true;
};

class TFakeMetadata : public TNeutralDatabaseMetadata {
 public:
  explicit TFakeMetadata(IInterface* Controller)
      : TNeutralDatabaseMetadata(Controller), Info(MakeRef<TFakeDatabaseInfo>()) {}
  // Hands out the same object on each call, so a test can flip Info->ArrayBindings or
  // Info->MilliSeconds and later callers see the change.
  Ref<IZDatabaseInfo> GetDatabaseInfo() override { return Info; }
  Ref<TFakeDatabaseInfo> Info;
};

// Column types and rows of an in-memory result set.
struct TMemTable {
  std::vector<TZSQLType> Types;
  std::vector<std::vector<TZVariant>> Rows;
};

class TMemResultSetMetadata : public TNeutralResultSetMetadata {
 public:
  explicit TMemResultSetMetadata(std::vector<TZSQLType> Types) : FTypes(std::move(Types)) {}
  int GetColumnCount() override { return static_cast<int>(FTypes.size()); }
  // Columns are numbered from 1: column 1 reads FTypes[0]. Column 0 or one past the end makes at()
  // throw std::out_of_range.
  TZSQLType GetColumnType(int ColumnIndex) override { return FTypes.at(ColumnIndex - 1); }

 private:
  std::vector<TZSQLType> FTypes;
};

// Holds its statement (counted) until Close, as every result set does; a
// result set whose last outside reference goes while it closes is parked in
// the driver manager's garbage list.
class TMemResultSet : public TNeutralResultSet {
 public:
  TMemResultSet(const Ref<IZStatement>& Statement, TMemTable Table)
      : FStatement(Statement),
        FTable(std::move(Table)),
        FMetadata(MakeRef<TMemResultSetMetadata>(FTable.Types)) {
    // Without a statement the defaults of the fields stay: read only, forward, forward only.
    if (Statement) {
      FConcurrency = Statement->GetResultSetConcurrency();
      FFetchDirection = Statement->GetFetchDirection();
      FType = Statement->GetResultSetType();
    }
  }
  ~TMemResultSet() override { Close(); }

  bool Next() override {
    // FRowNo is 0 before the first row and then the number of the current row. With two rows the
    // calls give true, true, false, and FRowNo stays at 2, so the last row can still be read after
    // the end.
    if (FRowNo >= static_cast<int>(FTable.Rows.size())) return false;
    ++FRowNo;
    return FRowNo <= static_cast<int>(FTable.Rows.size());
  }
  void Close() override {
    if (FClosed) return;
    // Set before the statement is told, so that a nested Close coming back from it returns at
    // once.
    FClosed = true;
    bool Extra = false;
    if (FStatement) {
      // With one reference left, the statement's call below could drop it and destroy this object
      // in mid-method. The extra count prevents that. In the normal course of destruction the
      // count is no longer 1, so the destructor skips this step.
      if (RefCount() == 1) {
        AddRef();
        Extra = true;
      }
      // Must precede the reset, which gives up this object's hold on the statement.
      FStatement->FreeOpenResultSetReference(static_cast<IZResultSet*>(this));
      FStatement.reset();
    }
    if (Extra) {
      // A count of 1 now means that only the guard taken above remains. The garbage list takes its
      // own reference first, so the Release that follows does not destroy the object while Close
      // is still running.
      if (RefCount() == 1) DriverManager()->AddGarbage(Ref<IInterface>(static_cast<IZResultSet*>(this)));
      Release();
    }
  }
  void ResetCursor() override {
    FRowNo = 0;
    ++ResetCount;
  }
  void BeforeFirst() override { FRowNo = 0; }
  // The way to detect a null cell here: WasNull is not overridden and stays false whatever was
  // read last.
  bool IsNull(int ColumnIndex) override { return Cell(ColumnIndex).VType == vtNull; }
  bool GetBoolean(int ColumnIndex) override { return SoftVarManager()->GetAsBoolean(Cell(ColumnIndex)); }
  std::int32_t GetInt(int ColumnIndex) override {
    return static_cast<std::int32_t>(SoftVarManager()->GetAsInteger(Cell(ColumnIndex)));
  }
  std::int64_t GetLong(int ColumnIndex) override { return SoftVarManager()->GetAsInteger(Cell(ColumnIndex)); }
  double GetDouble(int ColumnIndex) override {
    return static_cast<double>(SoftVarManager()->GetAsFloat(Cell(ColumnIndex)));
  }
  UnicodeString GetString(int ColumnIndex) override {
    return SoftVarManager()->GetAsString(Cell(ColumnIndex));
  }
  UnicodeString GetUnicodeString(int ColumnIndex) override {
    return SoftVarManager()->GetAsUnicodeString(Cell(ColumnIndex));
  }
  Ref<IZResultSetMetadata> GetMetaData() override { return FMetadata; }
  TZResultSetType GetType() override { return FType; }
  TZResultSetConcurrency GetConcurrency() override { return FConcurrency; }
  TZFetchDirection GetFetchDirection() override { return FFetchDirection; }
  // Null once Close has run, because the reference is dropped there.
  Ref<IZStatement> GetStatement() override { return FStatement; }

  bool Closed() const { return FClosed; }
  int ResetCount = 0;
  TZResultSetType FType = rtForwardOnly;

 private:
  // Maps row and column numbers from 1 to vector positions. Before the first Next, FRowNo - 1 is
  // -1, which turns into a huge unsigned index, so at() throws instead of reading a wrong cell.
  const TZVariant& Cell(int ColumnIndex) const { return FTable.Rows.at(FRowNo - 1).at(ColumnIndex - 1); }

  Ref<IZStatement> FStatement;
  TMemTable FTable;
  Ref<TMemResultSetMetadata> FMetadata;
  int FRowNo = 0;
  bool FClosed = false;
  TZResultSetConcurrency FConcurrency = rcReadOnly;
  TZFetchDirection FFetchDirection = fdForward;
};

// The order in which statements closed, by statement id.
inline std::vector<std::int32_t>& CloseLog() {
  // A function-local static gives all test files that include this header the same log.
  static std::vector<std::int32_t> Log;
  return Log;
}

class TFakeStatement : public TZAbstractStatement {
 public:
  TFakeStatement(const Ref<IZConnection>& Connection, TStrings* Info)
      : TZAbstractStatement(Connection, Info) {}
  ~TFakeStatement() override {
    try {
      // Closing here, not in a base destructor, keeps the overrides of this class reachable. The
      // catch is needed because an exception leaving a destructor ends the process, and FailClose
      // makes BeforeClose throw.
      Close();
    } catch (...) {
    }
  }

  using TZAbstractStatement::Execute;
  using TZAbstractStatement::ExecuteQuery;
  using TZAbstractStatement::ExecuteUpdate;
  Ref<IZResultSet> ExecuteQuery(const RawByteString& SQL) override {
    TZAbstractStatement::ExecuteQuery(SQL);
    PrepareLastResultSetForReUse();
    // Table is copied, so editing it later does not alter a result set already handed out. The
    // result set gets a counted reference to this statement.
    Ref<IZResultSet> Result = MakeRef<TMemResultSet>(Ref<IZStatement>(this), Table);
    SetLastResultSet(Result);
    // A plain pointer without a count; a counted one would form a cycle with the result set's hold
    // on the statement.
    FOpenResultSet = Result.get();
    return Result;
  }
  int ExecuteUpdate(const RawByteString& SQL) override {
    TZAbstractStatement::ExecuteUpdate(SQL);
    // Thrown before the statement is recorded, so a failure leaves Executed and the update count
    // as they were. Running A, a failing B and then C returns 1, throws, and returns 2.
    if (SQL == FailOn) throw EZSQLException(1064, "syntax error");
    Executed.push_back(SQL);
    FLastUpdateCount = static_cast<int>(Executed.size());
    return FLastUpdateCount;
  }

  // Protected parts, opened for the tests.
  using TZAbstractStatement::FClosed;
  using TZAbstractStatement::FlushBuff;
  using TZAbstractStatement::FOpenResultSet;
  using TZAbstractStatement::SetASQL;
  using TZAbstractStatement::SetLastResultSet;
  using TZAbstractStatement::SetWSQL;
  using TZAbstractStatement::ToBuff;

  // One integer column with the rows 1 and 2, unless a test replaces it before querying.
  TMemTable Table{{stInteger}, {{EncodeInteger(1)}, {EncodeInteger(2)}}};
  std::vector<RawByteString> Executed;
  RawByteString FailOn;
  bool FailClose = false;
  int BeforeCloseCalls = 0;

 protected:
  void BeforeClose() override {
    ++BeforeCloseCalls;
    // Logged ahead of the base call and the optional throw, so a close that fails still appears in
    // the order.
    CloseLog().push_back(FStatementId);
    TZAbstractStatement::BeforeClose();
    if (FailClose) throw EZSQLException("statement close failed");
  }
};

// Renders parameters as SQL literals: NULL, numbers, quoted text.
class TFakePreparedStatement : public TZEmulatedPreparedStatement_A {
 public:
  TFakePreparedStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL, TStrings* Info)
      : TZEmulatedPreparedStatement_A(Connection, SQL, Info) {}
  ~TFakePreparedStatement() override {
    try {
      Close();
    } catch (...) {
    }
  }

  int ExecuteUpdatePrepared() override {
    // The base result is ignored; the text ends up in Composed and the return value is 1 for any
    // statement. Binding comes before composing, which reads the bound values.
    TZEmulatedPreparedStatement_A::ExecuteUpdatePrepared();
    if (!IsPrepared()) Prepare();
    BindInParameters();
    Composed.push_back(ComposeRawSQLQuery());
    return 1;
  }

  void SetNeedNCharDetection(bool Value) { FNeedNCharDetection = Value; }
  void SetPrefixes(TPreparablePrefixTokens Value) { Prefixes = std::move(Value); }
  using TZEmulatedPreparedStatement_A::DropCachedQuery;
  using TZEmulatedPreparedStatement_A::FInitialArrayCount;
  using TZEmulatedPreparedStatement_A::TokenizeSQLQueryRaw;

  std::vector<RawByteString> Composed;
  int PrepareCount = 0;
  int UnprepareCount = 0;
  TPreparablePrefixTokens Prefixes;

  void Prepare() override {
    // Counts calls, including one made on a statement that is already prepared.
    ++PrepareCount;
    TZEmulatedPreparedStatement_A::Prepare();
  }
  void Unprepare() override {
    // Tested before the base call, which may change FPrepared, so calls on an unprepared statement
    // are not counted.
    if (FPrepared) ++UnprepareCount;
    TZEmulatedPreparedStatement_A::Unprepare();
  }

 protected:
  RawByteString GetParamAsString(int ParamIndex) override {
    // ParamIndex counts from 0. With two parameters, index 2 is already past the end and yields
    // NULL instead of reading beyond the values.
    if (ParamIndex >= FInParamCount) return "NULL";
    const TZVariant& Value = FInParamValues[ParamIndex];
    switch (Value.VType) {
      case vtNull:
        return "NULL";
      case vtInteger:
      case vtFloat:
        return Utf8(SoftVarManager()->GetAsString(Value));
      default:
        return "'" + Utf8(SoftVarManager()->GetAsString(Value)) + "'";
    }
  }
  TPreparablePrefixTokens GetCompareFirstKeywordStrings() override { return Prefixes; }
};

class TFakeCallableStatement : public TZAbstractCallableStatement {
 public:
  TFakeCallableStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL, TStrings* Info)
      : TZAbstractCallableStatement(Connection, SQL, Info) {}

  void SetOutValue(int ParameterIndex, const TZVariant& Value) {
    // Positions count from 1, and at() throws for one that has no slot.
    FOutParamValues.at(ParameterIndex - 1) = Value;
  }
  using TZAbstractCallableStatement::TrimInParameters;
};

class TFakeConnection : public TZAbstractConnection {
 public:
  explicit TFakeConnection(const TZURL* Url) : TZAbstractConnection(Url) {}
  ~TFakeConnection() override {
    try {
      if (!FClosed) Close();
    } catch (...) {
    }
  }

  void Open() override {
    ++OpenCalls;
    TZAbstractConnection::Open();
  }

  // What the statement factories were handed: "<none>" or the list's text.
  std::vector<std::string> InfoSeen;
  int InternalCreateCalls = 0;
  int InternalCloseCalls = 0;
  int OpenCalls = 0;
  bool FailInternalClose = false;
  // Not owning: InternalCreate passes the object on to SetMetadataObject, so this is valid only as
  // long as the connection keeps it.
  TFakeMetadata* Metadata = nullptr;

  using TZAbstractConnection::FChunkSize;
  using TZAbstractConnection::FClientCodePage;

 protected:
  void InternalCreate() override {
    ++InternalCreateCalls;
    Metadata = new TFakeMetadata(static_cast<IZConnection*>(this));
    SetMetadataObject(Metadata);
  }
  void InternalClose() override {
    // Goes up even when the close is made to fail.
    ++InternalCloseCalls;
    if (FailInternalClose) throw EZSQLException("server close failed");
  }
  Ref<IZStatement> CreateRegularStatement(TStrings* Info) override {
    Remember(Info);
    return MakeRef<TFakeStatement>(Ref<IZConnection>(this), Info);
  }
  Ref<IZPreparedStatement> CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) override {
    Remember(Info);
    return MakeRef<TFakePreparedStatement>(Ref<IZConnection>(this), SQL, Info);
  }
  Ref<IZCallableStatement> CreateCallableStatement(const UnicodeString& SQL, TStrings* Info) override {
    Remember(Info);
    return MakeRef<TFakeCallableStatement>(Ref<IZConnection>(this), SQL, Info);
  }

 private:
  void Remember(TStrings* Info) { InfoSeen.push_back(Info == nullptr ? "<none>" : Info->CommaText()); }
};

// Accepts "fake" (plain driver cached under that name) and "fake-2".
class TFakeDriver : public TZAbstractDriver {
 public:
  TFakeDriver() {
    AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TFakePlainDriver>(u"fake"), u"fake"));
    AddSupportedProtocol(AddPlainDriverToCache(MakeRef<TFakePlainDriver>(u"fake-2")));
  }
  using TZAbstractDriver::Connect;
  Ref<IZConnection> Connect(const TZURL& Url) override {
    // Counts attempts, failed ones included.
    ++ConnectCalls;
    if (FailConnect) throw EZSQLException("connect failed");
    return TZAbstractConnection::CreateConnection<TFakeConnection>(&Url);
  }
  using TZAbstractDriver::AddPlainDriverToCache;
  using TZAbstractDriver::AddSupportedProtocol;
  using TZAbstractDriver::GetPlainDriverFromCache;

  int ConnectCalls = 0;
  bool FailConnect = false;
};

// Registers a fresh fake driver for the test and removes it afterwards.
class DbcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Driver = MakeRef<TFakeDriver>();
    DriverManager()->RegisterDriver(Driver);
    CloseLog().clear();
  }
  void TearDown() override {
    DriverManager()->DeregisterDriver(Driver);
    DriverManager()->ClearGarbageCollector();
  }

  Ref<TFakeConnection> Connect(const std::string& Properties = std::string()) {
    const UnicodeString Url =
        u"zdbc:fake://localhost/db" + (Properties.empty() ? u"" : u"?" + Utf16(Properties));
    Ref<IZConnection> Connection = DriverManager()->GetConnection(Url);
    // The local reference keeps the connection alive until the typed one is taken. A connection of
    // another class would give a null result.
    return Ref<TFakeConnection>(dynamic_cast<TFakeConnection*>(Connection.get()));
  }

  Ref<TFakeDriver> Driver;
};

}  // namespace tmx::test
