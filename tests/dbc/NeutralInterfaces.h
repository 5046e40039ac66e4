// Implementations of the wide interfaces that answer neutral values, so that
// the fakes of the tests override only what they use. Written out from
// src/dbc/ZDbcIntfs.h.
#pragma once

#include "src/dbc/ZDbcIntfs.h"

namespace tmx::test {

// Supplies do-nothing bodies for four wide interfaces, so a fake can be created after overriding a
// handful of methods. Nearly all getters return a value-initialised result, meaning false, 0, an
// empty string, a null reference or the zero value of an enumeration, and the setters drop their
// arguments. Methods do not call one another, so overriding one leaves its relatives neutral: a
// by-index getter does not bring its ByName twin to life. The classes differ in their base:
// database info and result set metadata are RefCounted, database metadata is an AggregatedObject
// tied to a controller, and the result set is a TZCodePagedObject.
class TNeutralDatabaseInfo : public RefCounted, public virtual IZDatabaseInfo {
 public:
  UnicodeString GetDatabaseProductName() override { return {}; }
  UnicodeString GetDatabaseProductVersion() override { return {}; }
  UnicodeString GetDriverName() override { return {}; }
  UnicodeString GetDriverVersion() override { return {}; }
  // Version 0.0, so a check for a minimum version above that fails.
  int GetDriverMajorVersion() override { return {}; }
  int GetDriverMinorVersion() override { return {}; }
  UnicodeString GetServerVersion() override { return {}; }
  // From here on a plain false means "not supported", which sends code that branches on a
  // capability down its fallback path. A test of the other path has to override the method
  // concerned.
  bool AllProceduresAreCallable() override { return {}; }
  bool AllTablesAreSelectable() override { return {}; }
  bool SupportsMixedCaseIdentifiers() override { return {}; }
  bool SupportsMixedCaseQuotedIdentifiers() override { return {}; }
  bool SupportsAlterTableWithAddColumn() override { return {}; }
  bool SupportsAlterTableWithDropColumn() override { return {}; }
  bool SupportsColumnAliasing() override { return {}; }
  bool SupportsConvert() override { return {}; }
  // The type arguments are ignored, so even converting a type to itself is refused, in line with
  // SupportsConvert.
  bool SupportsConvertForTypes(TZSQLType, TZSQLType) override { return {}; }
  bool SupportsTableCorrelationNames() override { return {}; }
  bool SupportsDifferentTableCorrelationNames() override { return {}; }
  bool SupportsExpressionsInOrderBy() override { return {}; }
  bool SupportsOrderByUnrelated() override { return {}; }
  bool SupportsGroupBy() override { return {}; }
  bool SupportsGroupByUnrelated() override { return {}; }
  bool SupportsGroupByBeyondSelect() override { return {}; }
  bool SupportsLikeEscapeClause() override { return {}; }
  bool SupportsMultipleResultSets() override { return {}; }
  bool SupportsMultipleTransactions() override { return {}; }
  bool SupportsNonNullableColumns() override { return {}; }
  bool RoundsDecimalsToTheirScale() override { return {}; }
  bool SupportsMinimumSQLGrammar() override { return {}; }
  bool SupportsCoreSQLGrammar() override { return {}; }
  bool SupportsExtendedSQLGrammar() override { return {}; }
  bool SupportsANSI92EntryLevelSQL() override { return {}; }
  bool SupportsANSI92IntermediateSQL() override { return {}; }
  bool SupportsANSI92FullSQL() override { return {}; }
  bool SupportsIntegrityEnhancementFacility() override { return {}; }
  bool SupportsOuterJoins() override { return {}; }
  bool SupportsFullOuterJoins() override { return {}; }
  bool SupportsLimitedOuterJoins() override { return {}; }
  bool SupportsSchemasInDataManipulation() override { return {}; }
  bool SupportsSchemasInProcedureCalls() override { return {}; }
  bool SupportsSchemasInTableDefinitions() override { return {}; }
  bool SupportsSchemasInIndexDefinitions() override { return {}; }
  bool SupportsSchemasInPrivilegeDefinitions() override { return {}; }
  bool SupportsCatalogsInDataManipulation() override { return {}; }
  bool SupportsCatalogsInProcedureCalls() override { return {}; }
  bool SupportsCatalogsInTableDefinitions() override { return {}; }
  bool SupportsCatalogsInIndexDefinitions() override { return {}; }
  bool SupportsCatalogsInPrivilegeDefinitions() override { return {}; }
  bool SupportsOverloadPrefixInStoredProcedureName() override { return {}; }
  // TFakeDatabaseInfo leaves this false, although the fake prepared statement does accept and
  // render parameters.
  bool SupportsParameterBinding() override { return {}; }
  bool SupportsPositionedDelete() override { return {}; }
  bool SupportsPositionedUpdate() override { return {}; }
  bool SupportsSelectForUpdate() override { return {}; }
  bool SupportsStoredProcedures() override { return {}; }
  bool SupportsSubqueriesInComparisons() override { return {}; }
  bool SupportsSubqueriesInExists() override { return {}; }
  bool SupportsSubqueriesInIns() override { return {}; }
  bool SupportsSubqueriesInQuantifieds() override { return {}; }
  bool SupportsCorrelatedSubqueries() override { return {}; }
  bool SupportsUnion() override { return {}; }
  bool SupportsUnionAll() override { return {}; }
  bool SupportsOpenCursorsAcrossCommit() override { return {}; }
  bool SupportsOpenCursorsAcrossRollback() override { return {}; }
  bool SupportsOpenStatementsAcrossCommit() override { return {}; }
  bool SupportsOpenStatementsAcrossRollback() override { return {}; }
  bool SupportsTransactions() override { return {}; }
  // Says no to each level, including the one that GetDefaultTransactionIsolation names.
  bool SupportsTransactionIsolationLevel(TZTransactIsolationLevel) override { return {}; }
  bool SupportsDataDefinitionAndDataManipulationTransactions() override { return {}; }
  bool SupportsDataManipulationTransactionsOnly() override { return {}; }
  // Refuses each type, and the next method each combination, even forward only with read only,
  // which TMemResultSet uses by default. Code that asks before opening a result set needs
  // overrides here.
  bool SupportsResultSetType(TZResultSetType) override { return {}; }
  bool SupportsResultSetConcurrency(TZResultSetType, TZResultSetConcurrency) override { return {}; }
  bool SupportsBatchUpdates() override { return {}; }
  bool SupportsNonEscapedSearchStrings() override { return {}; }
  // TFakeDatabaseInfo answers this and SupportsArrayBindings from fields that start as true, so
  // the fixture's default is the opposite of the one given here.
  bool SupportsMilliSeconds() override { return {}; }
  bool SupportsUpdateAutoIncrementFields() override { return {}; }
  bool SupportsArrayBindings() override { return {}; }
  // The limits that follow are all 0. Code that compares a length with one of them directly would
  // find even one character too long, so a test that reaches such code must supply a real number.
  int GetMaxBinaryLiteralLength() override { return {}; }
  int GetMaxCharLiteralLength() override { return {}; }
  int GetMaxColumnNameLength() override { return {}; }
  int GetMaxColumnsInGroupBy() override { return {}; }
  int GetMaxColumnsInIndex() override { return {}; }
  int GetMaxColumnsInOrderBy() override { return {}; }
  int GetMaxColumnsInSelect() override { return {}; }
  int GetMaxColumnsInTable() override { return {}; }
  int GetMaxConnections() override { return {}; }
  int GetMaxCursorNameLength() override { return {}; }
  int GetMaxIndexLength() override { return {}; }
  int GetMaxSchemaNameLength() override { return {}; }
  int GetMaxProcedureNameLength() override { return {}; }
  int GetMaxCatalogNameLength() override { return {}; }
  int GetMaxRowSize() override { return {}; }
  int GetMaxStatementLength() override { return {}; }
  int GetMaxStatements() override { return {}; }
  int GetMaxTableNameLength() override { return {}; }
  int GetMaxTablesInSelect() override { return {}; }
  int GetMaxUserNameLength() override { return {}; }
  // False is the permissive answer here, unlike in the capability methods: the database counts as
  // writable.
  bool IsReadOnly() override { return {}; }
  bool IsCatalogAtStart() override { return {}; }
  bool DoesMaxRowSizeIncludeBlobs() override { return {}; }
  // All four null-ordering answers are false, so no placement of nulls is claimed, and code that
  // tries them in turn ends in its last branch.
  bool NullsAreSortedHigh() override { return {}; }
  bool NullsAreSortedLow() override { return {}; }
  bool NullsAreSortedAtStart() override { return {}; }
  bool NullsAreSortedAtEnd() override { return {}; }
  bool NullPlusNonNullIsNull() override { return {}; }
  bool UsesLocalFiles() override { return {}; }
  bool UsesLocalFilePerTable() override { return {}; }
  // The six storage answers are all false: neither upper, lower nor mixed case is claimed, quoted
  // or not. Code that derives the case of a name from them gets no hint.
  bool StoresUpperCaseIdentifiers() override { return {}; }
  bool StoresLowerCaseIdentifiers() override { return {}; }
  bool StoresMixedCaseIdentifiers() override { return {}; }
  bool StoresUpperCaseQuotedIdentifiers() override { return {}; }
  bool StoresLowerCaseQuotedIdentifiers() override { return {}; }
  bool StoresMixedCaseQuotedIdentifiers() override { return {}; }
  // The enumerator whose value is zero, whichever that is; the choice carries no meaning.
  TZTransactIsolationLevel GetDefaultTransactionIsolation() override { return {}; }
  bool DataDefinitionCausesTransactionCommit() override { return {}; }
  bool DataDefinitionIgnoredInTransactions() override { return {}; }
  // An empty quote string means that wrapping a name in it leaves the name as it was.
  UnicodeString GetIdentifierQuoteString() override { return {}; }
  // A null pointer, not an empty list, so a caller has to test it before searching the keywords.
  // There is nothing to free.
  TStringList* GetIdentifierQuoteKeywordsSorted() override { return {}; }
  UnicodeString GetSchemaTerm() override { return {}; }
  UnicodeString GetProcedureTerm() override { return {}; }
  UnicodeString GetCatalogTerm() override { return {}; }
  // Joining with this empty separator runs the parts together: "db" and "items" become "dbitems".
  UnicodeString GetCatalogSeparator() override { return {}; }
  UnicodeString GetSQLKeywords() override { return {}; }
  UnicodeString GetNumericFunctions() override { return {}; }
  UnicodeString GetStringFunctions() override { return {}; }
  UnicodeString GetSystemFunctions() override { return {}; }
  UnicodeString GetTimeDateFunctions() override { return {}; }
  UnicodeString GetSearchStringEscape() override { return {}; }
  UnicodeString GetExtraNameCharacters() override { return {}; }
};

// Unlike the other three classes this one takes a controller. In the fixture it is the connection
// that creates the metadata in InternalCreate and passes itself.
class TNeutralDatabaseMetadata : public AggregatedObject, public virtual IZDatabaseMetadata {
 public:
  // The controller only goes to the base class; none of the answers below are derived from it.
  explicit TNeutralDatabaseMetadata(IInterface* Controller) : AggregatedObject(Controller) {}
  ~TNeutralDatabaseMetadata() override = default;
  UnicodeString GetURL() override { return {}; }
  UnicodeString GetUserName() override { return {}; }
  // Null here. TFakeMetadata overrides it, so code that asks a connection's metadata for its
  // capabilities has an object to call.
  Ref<IZDatabaseInfo> GetDatabaseInfo() override { return {}; }
  // This and the other catalogue lookups return a null reference, not a result set without rows.
  // Calling Next on the result without a check would go through a null pointer. A test that needs
  // "nothing found" should return an empty TMemResultSet from an override.
  Ref<IZResultSet> GetTriggers(const UnicodeString&, const UnicodeString&, const UnicodeString&,
                               const UnicodeString&) override {
    return {};
  }
  Ref<IZResultSet> GetCollationAndCharSet(const UnicodeString&, const UnicodeString&, const UnicodeString&,
                                          const UnicodeString&) override {
    return {};
  }
  Ref<IZResultSet> GetCharacterSets() override { return {}; }
  Ref<IZResultSet> GetProcedures(const UnicodeString&, const UnicodeString&, const UnicodeString&) override {
    return {};
  }
  Ref<IZResultSet> GetProcedureColumns(const UnicodeString&, const UnicodeString&, const UnicodeString&,
                                       const UnicodeString&) override {
    return {};
  }
  // The name patterns and the list of table types are ignored, so no filter changes the outcome.
  Ref<IZResultSet> GetTables(const UnicodeString&, const UnicodeString&, const UnicodeString&,
                             const TStringDynArray&) override {
    return {};
  }
  Ref<IZResultSet> GetSchemas() override { return {}; }
  Ref<IZResultSet> GetCatalogs() override { return {}; }
  Ref<IZResultSet> GetTableTypes() override { return {}; }
  Ref<IZResultSet> GetColumns(const UnicodeString&, const UnicodeString&, const UnicodeString&,
                              const UnicodeString&) override {
    return {};
  }
  Ref<IZResultSet> GetColumnPrivileges(const UnicodeString&, const UnicodeString&, const UnicodeString&,
                                       const UnicodeString&) override {
    return {};
  }
  Ref<IZResultSet> GetTablePrivileges(const UnicodeString&, const UnicodeString&,
                                      const UnicodeString&) override {
    return {};
  }
  Ref<IZResultSet> GetBestRowIdentifier(const UnicodeString&, const UnicodeString&, const UnicodeString&, int,
                                        bool) override {
    return {};
  }
  Ref<IZResultSet> GetVersionColumns(const UnicodeString&, const UnicodeString&,
                                     const UnicodeString&) override {
    return {};
  }
  Ref<IZResultSet> GetPrimaryKeys(const UnicodeString&, const UnicodeString&, const UnicodeString&) override {
    return {};
  }
  Ref<IZResultSet> GetImportedKeys(const UnicodeString&, const UnicodeString&,
                                   const UnicodeString&) override {
    return {};
  }
  Ref<IZResultSet> GetExportedKeys(const UnicodeString&, const UnicodeString&,
                                   const UnicodeString&) override {
    return {};
  }
  Ref<IZResultSet> GetCrossReference(const UnicodeString&, const UnicodeString&, const UnicodeString&,
                                     const UnicodeString&, const UnicodeString&,
                                     const UnicodeString&) override {
    return {};
  }
  // Null as well, so code that builds a type map from this lookup has no rows to start from.
  Ref<IZResultSet> GetTypeInfo() override { return {}; }
  Ref<IZResultSet> GetIndexInfo(const UnicodeString&, const UnicodeString&, const UnicodeString&, bool,
                                bool) override {
    return {};
  }
  Ref<IZResultSet> GetSequences(const UnicodeString&, const UnicodeString&, const UnicodeString&) override {
    return {};
  }
  Ref<IZResultSet> GetUDTs(const UnicodeString&, const UnicodeString&, const UnicodeString&,
                           const TIntegerDynArray&) override {
    return {};
  }
  // Null even though a controller was passed in. Code that goes from the metadata back to its
  // connection needs an override.
  Ref<IZConnection> GetConnection() override { return {}; }
  Ref<IZIdentifierConvertor> GetIdentifierConvertor() override { return {}; }
  // Nothing is cached, so there is nothing to clear. A subclass that overrides just one of the two
  // overloads hides the other by name, unless it adds a using declaration.
  void ClearCache() override {}
  void ClearCache(const UnicodeString&) override {}
  void ForgetTable(const UnicodeString&) override {}
  // Stays 0 even after ClearCache or ForgetTable, so a caller that compares generations to notice
  // a stale cache sees no change.
  unsigned GetCacheGeneration() override { return 0; }
  // Returns an empty string, not its argument: the pattern "A_B" comes back as "". The same holds
  // for NormalizePatternCase, so a test that passes patterns through either has to override it.
  UnicodeString AddEscapeCharToWildcards(const UnicodeString&) override { return {}; }
  UnicodeString NormalizePatternCase(const UnicodeString&) override { return {}; }
};

class TNeutralResultSetMetadata : public RefCounted, public virtual IZResultSetMetadata {
 public:
  // With 0 columns, a loop from 1 to the count does not run. TMemResultSetMetadata replaces this
  // method and GetColumnType and keeps the other answers.
  int GetColumnCount() override { return {}; }
  bool IsAutoIncrement(int) override { return {}; }
  bool IsCaseSensitive(int) override { return {}; }
  bool IsSearchable(int) override { return {}; }
  bool IsCurrency(int) override { return {}; }
  // The zero enumerator, given for any column number, even one that does not exist.
  TZColumnNullableType IsNullable(int) override { return {}; }
  bool IsSigned(int) override { return {}; }
  int GetColumnDisplaySize(int) override { return {}; }
  // Labels and names stay empty for the in-memory table too, because TMemTable holds types and
  // values but no names. Code that looks up columns by name finds no match.
  UnicodeString GetColumnLabel(int) override { return {}; }
  UnicodeString GetColumnName(int) override { return {}; }
  // Code page 0, returned without regard to the connection's character set.
  std::uint16_t GetColumnCodePage(int) override { return {}; }
  UnicodeString GetSchemaName(int) override { return {}; }
  int GetPrecision(int) override { return {}; }
  int GetScale(int) override { return {}; }
  UnicodeString GetTableName(int) override { return {}; }
  UnicodeString GetCatalogName(int) override { return {}; }
  TZSQLType GetColumnType(int) override { return {}; }
  UnicodeString GetColumnTypeName(int) override { return {}; }
  // This and the two writability answers are all false, so a column is neither read only nor
  // writable. Code should not infer one from the other here.
  bool IsReadOnly(int) override { return {}; }
  bool IsWritable(int) override { return {}; }
  bool IsDefinitelyWritable(int) override { return {}; }
  UnicodeString GetDefaultValue(int) override { return {}; }
  // False agrees with the empty text from GetDefaultValue; override both together to keep them in
  // step.
  bool HasDefaultValue(int) override { return {}; }
};

// The base class provides the FConSettings field that GetConSettings returns. TMemResultSet builds
// on this class and replaces movement, closing, a few typed getters and the descriptive methods;
// what it leaves out keeps the answers below.
class TNeutralResultSet : public TZCodePagedObject, public virtual IZResultSet {
 public:
  // False at the first call, so a reading loop ends without seeing a row.
  bool Next() override { return {}; }
  // Holds no statement and so has nothing to release. A subclass that keeps a reference to its
  // statement must let go of it here, as TMemResultSet does.
  void Close() override {}
  void ResetCursor() override {}
  // Together with IsNull this presents any cell as a real value, so a 0 from a getter cannot be
  // told from a missing one.
  bool WasNull() override { return {}; }
  bool IsNull(int) override { return {}; }
  // A null pointer, not a pointer to an empty string; it must not be passed to code that measures
  // or copies text without a check.
  const char16_t* GetPChar(int) override { return {}; }
  const char* GetPAnsiChar(int) override { return {}; }
  // The length argument is left untouched. A caller that does not set it beforehand reads an
  // indeterminate value next to the null pointer.
  const char* GetPAnsiChar(int, std::size_t&) override { return {}; }
  UnicodeString GetString(int) override { return {}; }
  AnsiString GetAnsiString(int) override { return {}; }
  UTF8String GetUTF8String(int) override { return {}; }
  RawByteString GetRawByteString(int) override { return {}; }
  RawByteString GetBinaryString(int) override { return {}; }
  UnicodeString GetUnicodeString(int) override { return {}; }
  const char16_t* GetPWideChar(int) override { return {}; }
  const char16_t* GetPWideChar(int, std::size_t&) override { return {}; }
  bool GetBoolean(int) override { return {}; }
  // The names do not follow the C++ types: GetByte is unsigned 8 bits, GetShort signed 8, GetWord
  // unsigned 16 and GetSmall signed 16. An override that returns std::int16_t from GetShort does
  // not compile.
  std::uint8_t GetByte(int) override { return {}; }
  std::int8_t GetShort(int) override { return {}; }
  std::uint16_t GetWord(int) override { return {}; }
  std::int16_t GetSmall(int) override { return {}; }
  std::uint32_t GetUInt(int) override { return {}; }
  std::int32_t GetInt(int) override { return {}; }
  std::uint64_t GetULong(int) override { return {}; }
  std::int64_t GetLong(int) override { return {}; }
  float GetFloat(int) override { return {}; }
  double GetDouble(int) override { return {}; }
  Currency GetCurrency(int) override { return {}; }
  Extended GetBigDecimal(int) override { return {}; }
  TBytes GetBytes(int) override { return {}; }
  // Dates and times come back as a value-initialised TDateTime, which is no marker for a missing
  // date.
  TDateTime GetDate(int) override { return {}; }
  TDateTime GetTime(int) override { return {}; }
  TDateTime GetTimestamp(int) override { return {}; }
  // An empty stream pointer, so there is nothing to read from; GetBlob and GetDataSet likewise
  // give null references.
  TStreamPtr GetAsciiStream(int) override { return {}; }
  TStreamPtr GetUnicodeStream(int) override { return {}; }
  TStreamPtr GetBinaryStream(int) override { return {}; }
  Ref<IZBlob> GetBlob(int) override { return {}; }
  Ref<IZDataSet> GetDataSet(int) override { return {}; }
  // A default-built variant. TMemResultSet does not override this, so its cells are reached
  // through its typed getters, not as variants.
  TZVariant GetValue(int) override { return {}; }
  UnicodeString GetDefaultExpression(int) override { return {}; }
  // The name is neither looked up nor checked, so an unknown column raises no error. On a
  // TMemResultSet this stays false even where IsNull is true for the same cell.
  bool IsNullByName(const UnicodeString&) override { return {}; }
  const char16_t* GetPCharByName(const UnicodeString&) override { return {}; }
  const char* GetPAnsiCharByName(const UnicodeString&) override { return {}; }
  const char* GetPAnsiCharByName(const UnicodeString&, std::size_t&) override { return {}; }
  UnicodeString GetStringByName(const UnicodeString&) override { return {}; }
  AnsiString GetAnsiStringByName(const UnicodeString&) override { return {}; }
  UTF8String GetUTF8StringByName(const UnicodeString&) override { return {}; }
  RawByteString GetRawByteStringByName(const UnicodeString&) override { return {}; }
  RawByteString GetBinaryStringByName(const UnicodeString&) override { return {}; }
  UnicodeString GetUnicodeStringByName(const UnicodeString&) override { return {}; }
  const char16_t* GetPWideCharByName(const UnicodeString&) override { return {}; }
  const char16_t* GetPWideCharByName(const UnicodeString&, std::size_t&) override { return {}; }
  bool GetBooleanByName(const UnicodeString&) override { return {}; }
  std::uint8_t GetByteByName(const UnicodeString&) override { return {}; }
  std::int8_t GetShortByName(const UnicodeString&) override { return {}; }
  std::uint16_t GetWordByName(const UnicodeString&) override { return {}; }
  std::int16_t GetSmallByName(const UnicodeString&) override { return {}; }
  std::uint32_t GetUIntByName(const UnicodeString&) override { return {}; }
  // Independent of GetInt: if column 1 of a TMemResultSet holds 5, GetInt(1) gives 5 while this
  // gives 0 for any name.
  std::int32_t GetIntByName(const UnicodeString&) override { return {}; }
  std::uint64_t GetULongByName(const UnicodeString&) override { return {}; }
  std::int64_t GetLongByName(const UnicodeString&) override { return {}; }
  float GetFloatByName(const UnicodeString&) override { return {}; }
  double GetDoubleByName(const UnicodeString&) override { return {}; }
  Currency GetCurrencyByName(const UnicodeString&) override { return {}; }
  Extended GetBigDecimalByName(const UnicodeString&) override { return {}; }
  TBytes GetBytesByName(const UnicodeString&) override { return {}; }
  TDateTime GetDateByName(const UnicodeString&) override { return {}; }
  TDateTime GetTimeByName(const UnicodeString&) override { return {}; }
  TDateTime GetTimestampByName(const UnicodeString&) override { return {}; }
  TStreamPtr GetAsciiStreamByName(const UnicodeString&) override { return {}; }
  TStreamPtr GetUnicodeStreamByName(const UnicodeString&) override { return {}; }
  TStreamPtr GetBinaryStreamByName(const UnicodeString&) override { return {}; }
  Ref<IZBlob> GetBlobByName(const UnicodeString&) override { return {}; }
  Ref<IZDataSet> GetDataSetByName(const UnicodeString&) override { return {}; }
  TZVariant GetValueByName(const UnicodeString&) override { return {}; }
  // A null pointer stands for no warnings, and the caller has nothing to release.
  EZSQLWarning* GetWarnings() override { return {}; }
  void ClearWarnings() override {}
  UnicodeString GetCursorName() override { return {}; }
  Ref<IZResultSetMetadata> GetMetaData() override { return {}; }
  // Column numbers start at 1 in the fixture, so 0 names no column. Passed on to a getter of
  // TMemResultSet, it makes the cell lookup throw std::out_of_range.
  int FindColumn(const UnicodeString&) override { return {}; }
  // The four position queries are false at any point. TMemResultSet does not override them, so
  // even before its first row IsBeforeFirst says no.
  bool IsBeforeFirst() override { return {}; }
  bool IsAfterLast() override { return {}; }
  bool IsFirst() override { return {}; }
  bool IsLast() override { return {}; }
  void BeforeFirst() override {}
  void AfterLast() override {}
  bool First() override { return {}; }
  bool Last() override { return {}; }
  // Stays 0 on a TMemResultSet as well, although that class tracks its row internally.
  int GetRow() override { return {}; }
  // Reports failure and moves nothing. The in-memory result set goes forward with Next and back to
  // the start with BeforeFirst or ResetCursor.
  bool MoveAbsolute(int) override { return {}; }
  bool MoveRelative(int) override { return {}; }
  bool Previous() override { return {}; }
  // The new direction is dropped. TMemResultSet overrides only the getter, which reports what the
  // statement had when the result set was made.
  void SetFetchDirection(TZFetchDirection) override {}
  TZFetchDirection GetFetchDirection() override { return {}; }
  // Also dropped: after setting 50, GetFetchSize still returns 0.
  void SetFetchSize(int) override {}
  int GetFetchSize() override { return {}; }
  TZResultSetType GetType() override { return {}; }
  TZResultSetConcurrency GetConcurrency() override { return {}; }
  TZPostUpdatesMode GetPostUpdates() override { return {}; }
  TZLocateUpdatesMode GetLocateUpdates() override { return {}; }
  bool RowUpdated() override { return {}; }
  bool RowInserted() override { return {}; }
  bool RowDeleted() override { return {}; }
  // The update methods discard their values without an error. After UpdateInt(1, 7) on a
  // TMemResultSet, GetInt(1) still returns the cell it had before.
  void UpdateNull(int) override {}
  void UpdateBoolean(int, bool) override {}
  void UpdateByte(int, std::uint8_t) override {}
  void UpdateShort(int, std::int8_t) override {}
  void UpdateWord(int, std::uint16_t) override {}
  void UpdateSmall(int, std::int16_t) override {}
  void UpdateUInt(int, std::uint32_t) override {}
  void UpdateInt(int, std::int32_t) override {}
  void UpdateULong(int, std::uint64_t) override {}
  void UpdateLong(int, std::int64_t) override {}
  void UpdateFloat(int, float) override {}
  void UpdateDouble(int, double) override {}
  void UpdateCurrency(int, Currency) override {}
  void UpdateBigDecimal(int, Extended) override {}
  void UpdatePChar(int, const char16_t*) override {}
  void UpdatePAnsiChar(int, const char*) override {}
  // The length is a pointer here, where the getters use a reference. It is not followed, so null
  // does no harm in this body, but an override has to decide what null means.
  void UpdatePAnsiChar(int, const char*, std::size_t*) override {}
  void UpdatePWideChar(int, const char16_t*) override {}
  void UpdatePWideChar(int, const char16_t*, std::size_t*) override {}
  void UpdateString(int, const UnicodeString&) override {}
  void UpdateAnsiString(int, const AnsiString&) override {}
  void UpdateUTF8String(int, const UTF8String&) override {}
  void UpdateRawByteString(int, const RawByteString&) override {}
  void UpdateBinaryString(int, const RawByteString&) override {}
  void UpdateUnicodeString(int, const UnicodeString&) override {}
  void UpdateBytes(int, const TBytes&) override {}
  void UpdateDate(int, TDateTime) override {}
  void UpdateTime(int, TDateTime) override {}
  void UpdateTimestamp(int, TDateTime) override {}
  // The stream is neither read nor freed: its position stays where it was and the caller keeps it.
  void UpdateAsciiStream(int, TStream*) override {}
  void UpdateUnicodeStream(int, TStream*) override {}
  void UpdateBinaryStream(int, TStream*) override {}
  void UpdateDataSet(int, const Ref<IZDataSet>&) override {}
  void UpdateValue(int, const TZVariant&) override {}
  void UpdateDefaultExpression(int, const UnicodeString&) override {}
  void UpdateLob(int, const Ref<IZBlob>&) override {}
  // As with the getters, the name is not checked, so a misspelt column passes unnoticed.
  // Overriding UpdateNull has no effect on this method.
  void UpdateNullByName(const UnicodeString&) override {}
  void UpdateBooleanByName(const UnicodeString&, bool) override {}
  void UpdateByteByName(const UnicodeString&, std::uint8_t) override {}
  void UpdateShortByName(const UnicodeString&, std::int8_t) override {}
  void UpdateWordByName(const UnicodeString&, std::uint16_t) override {}
  void UpdateSmallByName(const UnicodeString&, std::int16_t) override {}
  void UpdateUIntByName(const UnicodeString&, std::uint32_t) override {}
  void UpdateIntByName(const UnicodeString&, std::int32_t) override {}
  void UpdateULongByName(const UnicodeString&, std::uint64_t) override {}
  void UpdateLongByName(const UnicodeString&, std::int64_t) override {}
  void UpdateFloatByName(const UnicodeString&, float) override {}
  void UpdateCurrencyByName(const UnicodeString&, Currency) override {}
  void UpdateDoubleByName(const UnicodeString&, double) override {}
  void UpdateBigDecimalByName(const UnicodeString&, Extended) override {}
  void UpdatePAnsiCharByName(const UnicodeString&, const char*) override {}
  void UpdatePAnsiCharByName(const UnicodeString&, const char*, std::size_t*) override {}
  void UpdatePCharByName(const UnicodeString&, const char16_t*) override {}
  void UpdatePWideCharByName(const UnicodeString&, const char16_t*) override {}
  void UpdatePWideCharByName(const UnicodeString&, const char16_t*, std::size_t*) override {}
  void UpdateStringByName(const UnicodeString&, const UnicodeString&) override {}
  void UpdateAnsiStringByName(const UnicodeString&, const AnsiString&) override {}
  void UpdateUTF8StringByName(const UnicodeString&, const UTF8String&) override {}
  void UpdateRawByteStringByName(const UnicodeString&, const RawByteString&) override {}
  void UpdateBinaryStringByName(const UnicodeString&, const RawByteString&) override {}
  void UpdateUnicodeStringByName(const UnicodeString&, const UnicodeString&) override {}
  void UpdateBytesByName(const UnicodeString&, const TBytes&) override {}
  void UpdateDateByName(const UnicodeString&, TDateTime) override {}
  void UpdateTimeByName(const UnicodeString&, TDateTime) override {}
  void UpdateTimestampByName(const UnicodeString&, TDateTime) override {}
  void UpdateAsciiStreamByName(const UnicodeString&, TStream*) override {}
  void UpdateUnicodeStreamByName(const UnicodeString&, TStream*) override {}
  void UpdateBinaryStreamByName(const UnicodeString&, TStream*) override {}
  void UpdateDataSetByName(const UnicodeString&, const Ref<IZDataSet>&) override {}
  void UpdateValueByName(const UnicodeString&, const TZVariant&) override {}
  // The row operations complete silently, whatever was set before. A test cannot take their return
  // as a sign that something was stored.
  void InsertRow() override {}
  void UpdateRow() override {}
  void DeleteRow() override {}
  void RefreshRow() override {}
  void CancelRowUpdates() override {}
  void MoveToInsertRow() override {}
  void MoveToCurrentRow() override {}
  // Zero for any pair of rows. By the usual comparison convention that means equal, so a stable
  // sort based on it would leave the order alone.
  int CompareRows(int, int, const TIntegerDynArray&, const TCompareFuncs&) override { return {}; }
  // Returns a value-initialised list, not one function for each requested column, so a caller must
  // not index it by column position.
  TCompareFuncs GetCompareFuncs(const TIntegerDynArray&, const TComparisonKindArray&) override { return {}; }
  // Null, so code that goes from a result set to its statement needs the override in
  // TMemResultSet, and there only until Close.
  Ref<IZStatement> GetStatement() override { return {}; }
  // The one getter in this class that returns stored state: the inherited field as it stands.
  // Nothing in this class sets it, so its content depends on the base class or a subclass.
  PZConSettings GetConSettings() override { return FConSettings; }
};

}  // namespace tmx::test
