// Helpers for the row-buffer, cached-result-set and resolver tests: text
// settings in raw or UTF-16 mode, column lists, and a recording fake
// connection whose prepared statements log the SQL they run.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "src/core/ZEncoding.h"
#include "src/core/ZURL.h"
#include "src/dbc/ZDbcCache.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcGenericResolver.h"
#include "src/dbc/ZDbcMetadata.h"
#include "src/dbc/ZDbcResultSet.h"
#include "tests/dbc/DbcFixture.h"

namespace tmx::test {

inline TZFormatSettings IsoFormats() {
  TZFormatSettings F;
  F.DateFormat = u"YYYY-MM-DD";
  // Each length must equal the number of characters in its pattern: 10 for the date, 8 for the
  // time, and 10 + 1 + 8 = 19 for both with the space between them. Change a pattern and its
  // length together.
  F.DateFormatLen = 10;
  F.TimeFormat = u"HH:NN:SS";
  F.TimeFormatLen = 8;
  F.DateTimeFormat = u"YYYY-MM-DD HH:NN:SS";
  F.DateTimeFormatLen = 19;
  return F;
}

// Text settings of one client character set.
class TTestConSettings {
 public:
  // Starts from the shared dummy settings and then replaces the code page and the three formats,
  // so a test changes its own copy only. SetConvertFunctions comes last, when the code page is
  // already filled in and linked.
  TTestConSettings(TZCharEncoding Encoding, std::uint16_t CP, bool Consistent) {
    Settings = ConSettingsDummy();
    CodePage.Name = u"test";
    CodePage.ID = 1;
    // Only UTF-8 gets a width of 4; the other encodings, UTF-16 included, get 1.
    CodePage.CharWidth = Encoding == ceUTF8 ? 4 : 1;
    CodePage.Encoding = Encoding;
    CodePage.CP = CP;
    CodePage.IsStringFieldCPConsistent = Consistent;
    Settings.ClientCodePage = &CodePage;
    Settings.DisplayFormatSettings = IsoFormats();
    Settings.ReadFormatSettings = IsoFormats();
    Settings.WriteFormatSettings = IsoFormats();
    SetConvertFunctions(&Settings);
  }
  // Settings.ClientCodePage points at this object's own CodePage, so a copy would go on pointing
  // into the object it was copied from.
  TTestConSettings(const TTestConSettings&) = delete;
  // Lets a test pass &Settings where a PZConSettings is expected. As a result, & on this type does
  // not give the address of the wrapper itself; use std::addressof for that.
  PZConSettings operator&() { return &Settings; }
  PZConSettings Get() { return &Settings; }

  TZCodePage CodePage;
  TZConSettings Settings;
};

// Raw (8-bit text in UTF-8) and UTF-16 accessors.
inline std::unique_ptr<TTestConSettings> RawUtf8Settings() {
  return std::make_unique<TTestConSettings>(ceUTF8, zCP_UTF8, true);
}
inline std::unique_ptr<TTestConSettings> Raw1252Settings() {
  return std::make_unique<TTestConSettings>(ceAnsi, 1252, true);
}
inline std::unique_ptr<TTestConSettings> Utf16Settings() {
  return std::make_unique<TTestConSettings>(ceUTF16, zCP_UTF16, true);
}

struct TColumnSpec {
  TZSQLType Type;
  UnicodeString Name;
  int Precision = 0;
};

// Names follow the 1-based column index: {stInteger, stInteger} gives c1 and c2, with labels equal
// to the names. Every column gets precision 20, whatever its type.
inline TZColumnInfoList MakeColumns(std::initializer_list<TZSQLType> Types) {
  TZColumnInfoList Result;
  int I = 0;
  for (TZSQLType T : Types) {
    auto Info = std::make_unique<TZColumnInfo>();
    Info->ColumnType = T;
    Info->ColumnName = u"c" + Utf16(std::to_string(++I));
    Info->ColumnLabel = Info->ColumnName;
    Info->Precision = 20;
    Result.push_back(std::move(Info));
  }
  return Result;
}

// An accessor with one allocated current row, freed at the end.
class TRow {
 public:
  // The row is allocated here and disposed of in the destructor, so a test can set and read values
  // at once through the arrow operator.
  TRow(std::initializer_list<TZSQLType> Types, PZConSettings ConSettings)
      : Columns(MakeColumns(Types)), Accessor(Columns, ConSettings) {
    Accessor.Alloc();
  }
  ~TRow() { Accessor.Dispose(); }
  TZRowAccessor* operator->() { return &Accessor; }

  // Must stay declared before Accessor: members are built in declaration order and the accessor is
  // constructed from this list. It is also destroyed after the accessor.
  TZColumnInfoList Columns;
  TZRowAccessor Accessor;
};

// ---------------------------------------------------------------------------
// A recording connection for the resolver
// ---------------------------------------------------------------------------

// Every ExecuteUpdatePrepared appends the composed SQL (parameters rendered
// as literals) to the shared log and answers the configured update count.
struct TRecorder {
  // Composed text of each executed prepared update, in order of execution, including those refused
  // through FailOn.
  std::vector<std::string> Sql;
  // Text as handed to the statement's constructor, before values are filled in. A statement
  // executed twice adds one entry here and two to Sql.
  std::vector<std::string> Prepared;
  std::vector<std::string> Queries;
  // Answer given to every prepared update; set 0 or 2 to play a write that hit no row or too many.
  int UpdateCount = 1;
  int PrepareCalls = 0;
  // A statement whose composed text contains this substring is refused. Empty turns the check off,
  // which has to be tested separately because an empty string is found in any text.
  std::string FailOn;
  // Rows the SELECT of defaults returns (one row).
  TMemTable DefaultsTable{{}, {}};
  // The result set of a query fails at its first fetch.
  bool FailFetch = false;
};

// A result set whose connection breaks while fetching.
class TFailingFetchResultSet : public TMemResultSet {
 public:
  using TMemResultSet::TMemResultSet;
  // Running the query succeeds and the error appears only on the first fetch, so a test reaches
  // the caller's handling of a result set that is already open.
  bool Next() override { throw EZSQLException(2013, "Lost connection to server during query"); }
};

class TRecordingPreparedStatement : public TFakePreparedStatement {
 public:
  // The recorder is borrowed, not owned, and must outlive the statement.
  TRecordingPreparedStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL, TStrings* Info,
                              TRecorder* Recorder)
      : TFakePreparedStatement(Connection, SQL, Info), FRecorder(Recorder) {
    FRecorder->Prepared.push_back(Utf8(SQL));
  }
  int ExecuteUpdatePrepared() override {
    // The base call has to come first: the last entry of Composed is read right after it as this
    // execution's text.
    TFakePreparedStatement::ExecuteUpdatePrepared();
    // Logged before the FailOn check, so a test can still see the statement that was refused.
    FRecorder->Sql.push_back(Composed.back());
    if (!FRecorder->FailOn.empty() && Composed.back().find(FRecorder->FailOn) != std::string::npos)
      throw EZSQLException(1, "server refused the statement");
    return FRecorder->UpdateCount;
  }

 protected:
  // Large objects show as <lob: their bytes> (an operator-like text, so the
  // composed SQL spaces it from a preceding "=").
  RawByteString GetParamAsString(int ParamIndex) override {
    // The range check guards the read of FInParamValues. A blob holding abc is shown as <lob:abc>,
    // and an interface value that is no blob as plain <lob>; other values take the base class's
    // rendering.
    if (ParamIndex < FInParamCount && FInParamValues[ParamIndex].VType == vtInterface) {
      Ref<IZBlob> Blob = Supports<IZBlob>(FInParamValues[ParamIndex].VInterface);
      return Blob ? "<lob:" + Blob->GetString() + ">" : RawByteString("<lob>");
    }
    return TFakePreparedStatement::GetParamAsString(ParamIndex);
  }

 private:
  TRecorder* FRecorder;
};

class TRecordingStatement : public TFakeStatement {
 public:
  TRecordingStatement(const Ref<IZConnection>& Connection, TStrings* Info, TRecorder* Recorder)
      : TFakeStatement(Connection, Info), FRecorder(Recorder) {
    // Taken when the statement is created, so a test must fill DefaultsTable before that; later
    // changes do not reach this statement.
    Table = Recorder->DefaultsTable;
  }
  using TFakeStatement::ExecuteQuery;
  Ref<IZResultSet> ExecuteQuery(const RawByteString& SQL) override {
    // Logged ahead of both branches, so a query whose fetch will fail is recorded too.
    FRecorder->Queries.push_back(SQL);
    if (!FRecorder->FailFetch) return TFakeStatement::ExecuteQuery(SQL);
    // Calls the abstract statement directly, passing over TFakeStatement's version, because the
    // result set is built here as one that fails on Next.
    TZAbstractStatement::ExecuteQuery(SQL);
    Ref<IZResultSet> Result = MakeRef<TFailingFetchResultSet>(Ref<IZStatement>(this), Table);
    SetLastResultSet(Result);
    return Result;
  }

 private:
  TRecorder* FRecorder;
};

class TRecordingMetadata;

// Database facts the test can change while the connection is open.
struct TInfoSwitches {
  bool StoresUpper = false;
  bool StoresLower = false;
  bool AutoIncrementWritable = true;
  bool NonEscapedSearch = false;
  UnicodeString Escape = u"%";
};

class TRecordingInfo : public TZAbstractDatabaseInfo {
 public:
  TRecordingInfo(TZAbstractDatabaseMetadata* Metadata, TInfoSwitches* Switches)
      : TZAbstractDatabaseInfo(Metadata), FSwitches(Switches) {}
  bool StoresUpperCaseIdentifiers() override { return FSwitches->StoresUpper; }
  bool StoresLowerCaseIdentifiers() override { return FSwitches->StoresLower; }
  // Derived from the other two switches, so with both off, the default, identifiers count as
  // stored in mixed case.
  bool StoresMixedCaseIdentifiers() override { return !FSwitches->StoresUpper && !FSwitches->StoresLower; }
  bool SupportsUpdateAutoIncrementFields() override { return FSwitches->AutoIncrementWritable; }
  bool SupportsNonEscapedSearchStrings() override { return FSwitches->NonEscapedSearch; }
  UnicodeString GetSearchStringEscape() override { return FSwitches->Escape; }

 private:
  TInfoSwitches* FSwitches;
};

// Metadata whose catalog answers come from tables the test sets up.
class TRecordingMetadata : public TZAbstractDatabaseMetadata {
 public:
  using TZAbstractDatabaseMetadata::ConstructNameCondition;
  using TZAbstractDatabaseMetadata::TZAbstractDatabaseMetadata;

  TInfoSwitches Switches;
  // Unique index of the table: its name and columns.
  std::vector<UnicodeString> UniqueIndex;
  // Counts the runs of UncachedGetIndexInfo, including those that return no rows. The two counters
  // below do the same for their own look-ups.
  int IndexQueries = 0;

  // Primary-key column names of every table.
  std::vector<UnicodeString> PrimaryKey;
  int PrimaryKeyQueries = 0;
  int ColumnsQueries = 0;
  bool FailColumns = false;
  // Rows of the GetColumns answer: name, type, writable, searchable, default.
  struct TColumn {
    TColumn(UnicodeString AName, TZSQLType AType, bool AWritable = true, bool ASearchable = true,
            UnicodeString ADefault = {}, bool AAutoIncrement = false)
        : Name(std::move(AName)),
          Type(AType),
          Writable(AWritable),
          Searchable(ASearchable),
          Default(std::move(ADefault)),
          AutoIncrement(AAutoIncrement) {}
    UnicodeString Name;
    TZSQLType Type;
    bool Writable;
    bool Searchable;
    UnicodeString Default;
    bool AutoIncrement;
  };
  std::vector<TColumn> TableColumns;
  UnicodeString TableName = u"t";

 protected:
  Ref<IZDatabaseInfo> CreateDatabaseInfo() override { return MakeRef<TRecordingInfo>(this, &Switches); }
  // Describes one unique index with a row per column, tied together by the shared index name:
  // columns a and b of table t give two rows named ux_t. False in column 4 means "not non-unique".
  // An empty UniqueIndex returns no rows, which is a table without such an index.
  Ref<IZResultSet> UncachedGetIndexInfo(const UnicodeString&, const UnicodeString&,
                                        const UnicodeString& Table, bool, bool) override {
    ++IndexQueries;
    Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(IndexInfoColumnsDynArray());
    for (const UnicodeString& Column : UniqueIndex) {
      Result->MoveToInsertRow();
      Result->UpdateString(3, Table);
      Result->UpdateBoolean(4, false);
      Result->UpdateString(6, u"ux_" + Table);
      Result->UpdateString(9, Column);
      Result->InsertRow();
    }
    return Ref<IZResultSet>(Result);
  }
  // The table name asked for is echoed back, so every table appears to have the same key.
  // Positions in column 5 start at 1, hence I + 1, and an empty PrimaryKey gives no rows.
  Ref<IZResultSet> UncachedGetPrimaryKeys(const UnicodeString&, const UnicodeString&,
                                          const UnicodeString& Table) override {
    ++PrimaryKeyQueries;
    Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(PrimaryKeyColumnsDynArray());
    for (std::size_t I = 0; I < PrimaryKey.size(); ++I) {
      Result->MoveToInsertRow();
      Result->UpdateString(3, Table);
      Result->UpdateString(4, PrimaryKey[I]);
      Result->UpdateSmall(5, static_cast<std::int16_t>(I + 1));
      Result->InsertRow();
    }
    return Ref<IZResultSet>(Result);
  }
  // The arguments are ignored: whatever table or column pattern is asked for, the answer is all of
  // TableColumns under TableName. A test using another table must set TableName to match.
  Ref<IZResultSet> UncachedGetColumns(const UnicodeString&, const UnicodeString&, const UnicodeString&,
                                      const UnicodeString&) override {
    // Counted before the possible throw, so a failed look-up adds to the count and a test can tell
    // whether it was tried again.
    ++ColumnsQueries;
    if (FailColumns) throw EZSQLException(2006, "catalog unavailable");
    Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColColumnsDynArray());
    for (const TColumn& C : TableColumns) {
      Result->MoveToInsertRow();
      Result->UpdateString(3, TableName);
      Result->UpdateString(4, C.Name);
      // Holds the TZSQLType value itself as a number.
      Result->UpdateSmall(5, static_cast<std::int16_t>(C.Type));
      Result->UpdateSmall(11, ntNullable);
      // Column 13 is left unassigned when there is no default, so the absence of a default is not
      // reported as an empty text.
      if (!C.Default.empty()) Result->UpdateString(13, C.Default);
      Result->UpdateBoolean(19, C.AutoIncrement);
      Result->UpdateBoolean(20, true);
      Result->UpdateBoolean(21, C.Searchable);
      Result->UpdateBoolean(22, C.Writable);
      Result->UpdateBoolean(23, C.Writable);
      // The opposite of the writable flags in columns 22 and 23, so a single Writable value keeps
      // all three consistent.
      Result->UpdateBoolean(24, !C.Writable);
      Result->InsertRow();
    }
    return Ref<IZResultSet>(Result);
  }
};

class TRecordingConnection : public TFakeConnection {
 public:
  explicit TRecordingConnection(const TZURL* Url) : TFakeConnection(Url) {}
  // Every statement made by this connection gets this object's address, so they all write to one
  // log in the order they run.
  TRecorder Recorder;
  // Null until InternalCreate has run. Tests use it to set keys, columns and switches and to read
  // the counters.
  TRecordingMetadata* Catalog = nullptr;
  // Rollback does nothing but add to this, so the statements already logged in Recorder stay there
  // after it.
  int Rollbacks = 0;
  // The resolver takes back a write whose count is not one.
  void Rollback() override { ++Rollbacks; }

 protected:
  void InternalCreate() override {
    Catalog = TZAbstractDatabaseMetadata::CreateMetadata<TRecordingMetadata>(this, &URL());
    SetMetadataObject(Catalog);
  }
  Ref<IZStatement> CreateRegularStatement(TStrings* Info) override {
    return MakeRef<TRecordingStatement>(Ref<IZConnection>(this), Info, &Recorder);
  }
  Ref<IZPreparedStatement> CreatePreparedStatement(const UnicodeString& SQL, TStrings* Info) override {
    // Counts requests for a prepared statement, not executions; comparing it with the size of
    // Recorder.Sql shows whether a statement was reused.
    ++Recorder.PrepareCalls;
    return MakeRef<TRecordingPreparedStatement>(Ref<IZConnection>(this), SQL, Info, &Recorder);
  }
};

// Returns the connection already open. Properties are attached to the URL after a question mark,
// so "a=1" makes it end in db?a=1, while an empty string adds nothing.
inline Ref<TRecordingConnection> RecordingConnection(const std::string& Properties = std::string()) {
  TZURL Url("zdbc:fake://localhost/db" + (Properties.empty() ? std::string() : "?" + Properties));
  Ref<TRecordingConnection> Result = TZAbstractConnection::CreateConnection<TRecordingConnection>(&Url);
  Result->Open();
  return Result;
}

}  // namespace tmx::test
