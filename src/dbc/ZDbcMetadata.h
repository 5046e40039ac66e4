// Database metadata base: catalog answers as cached virtual result sets with
// fixed column layouts, the pattern helpers drivers compose catalog queries
// with, the default database info, the identifier convertor and the virtual
// (code-filled) result sets.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "src/core/ZSelectSchema.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

class TZURL;
class TZAbstractConnection;
class TZAbstractDatabaseMetadata;

// ---------------------------------------------------------------------------
// Column layouts of the answers
// ---------------------------------------------------------------------------

struct TZMetadataColumnDef {
  UnicodeString Name;
  TZSQLType SQLType;
  int Length;
};
using TZMetadataColumnDefs = std::vector<TZMetadataColumnDef>;

const TZMetadataColumnDefs& CharacterSetsColumnsDynArray();
const TZMetadataColumnDefs& CollationCharSetColumnsDynArray();
const TZMetadataColumnDefs& TriggersColumnsDynArray();
const TZMetadataColumnDefs& ProceduresColumnsDynArray();
const TZMetadataColumnDefs& ProceduresColColumnsDynArray();
const TZMetadataColumnDefs& TableColumnsDynArray();
const TZMetadataColumnDefs& SchemaColumnsDynArray();
const TZMetadataColumnDefs& CatalogColumnsDynArray();
const TZMetadataColumnDefs& TableTypeColumnsDynArray();
const TZMetadataColumnDefs& TableColColumnsDynArray();
const TZMetadataColumnDefs& TableColPrivColumnsDynArray();
const TZMetadataColumnDefs& TablePrivColumnsDynArray();
const TZMetadataColumnDefs& BestRowIdentColumnsDynArray();
const TZMetadataColumnDefs& TableColVerColumnsDynArray();
const TZMetadataColumnDefs& PrimaryKeyColumnsDynArray();
const TZMetadataColumnDefs& ImportedKeyColumnsDynArray();
const TZMetadataColumnDefs& ExportedKeyColumnsDynArray();
const TZMetadataColumnDefs& CrossRefColumnsDynArray();
const TZMetadataColumnDefs& TypeInfoColumnsDynArray();
const TZMetadataColumnDefs& IndexInfoColumnsDynArray();
const TZMetadataColumnDefs& SequenceColumnsDynArray();
const TZMetadataColumnDefs& UDTColumnsDynArray();

// ---------------------------------------------------------------------------
// Virtual result sets
// ---------------------------------------------------------------------------

class TZVirtualResultSet : public TZAbstractCachedResultSet, public virtual IZVirtualResultSet {
 public:
  TZVirtualResultSet(const UnicodeString& SQL, const Ref<IZStatement>& Statement, PZConSettings ConSettings)
      : TZAbstractCachedResultSet(SQL, Statement, ConSettings) {}
  TZVirtualResultSet(const TZColumnInfoList& ColumnsInfo, const UnicodeString& SQL, PZConSettings ConSettings)
      : TZAbstractCachedResultSet(ColumnsInfo, SQL, ConSettings) {}
  ~TZVirtualResultSet() override;

  void SetType(TZResultSetType Value) override { TZAbstractResultSet::SetType(Value); }
  void SetConcurrency(TZResultSetConcurrency Value) override { TZAbstractResultSet::SetConcurrency(Value); }
  // Moves the row at CurrentRowNo (1-based) to NewRowNo, with its pending
  // initial copy.
  void ChangeRowNo(int CurrentRowNo, int NewRowNo);

 protected:
  void CalculateRowDefaults(TZRowAccessor*) override {}
  void PostRowUpdates(TZRowAccessor*, TZRowAccessor*) override {}
};

// The metadata's answers: Close and ResetCursor keep the rows (the cursor
// rewinds), so that cached answers survive their readers.
class TZUnCloseableResultSet : public TZVirtualResultSet {
 public:
  using TZVirtualResultSet::TZVirtualResultSet;
  ~TZUnCloseableResultSet() override;

  void Close() override;
  void ResetCursor() override;

 private:
  bool fDoClose = false;
};

// One catalog query of a driver's metadata on a statement of its own; the
// statement (and with it the query result) closes when the reader goes.
class TZCatalogQuery {
 public:
  TZCatalogQuery(const Ref<IZStatement>& Statement, const UnicodeString& SQL);
  ~TZCatalogQuery();
  TZCatalogQuery(const TZCatalogQuery&) = delete;
  TZCatalogQuery& operator=(const TZCatalogQuery&) = delete;

  bool Next() { return FResultSet && FResultSet->Next(); }
  bool IsNull(int Column) { return FResultSet->IsNull(Column); }
  UnicodeString String(int Column) { return FResultSet->GetString(Column); }
  RawByteString Raw(int Column) { return FResultSet->GetRawByteString(Column); }
  std::int32_t Int(int Column) { return FResultSet->GetInt(Column); }
  std::int64_t Long(int Column) { return FResultSet->GetLong(Column); }
  const Ref<IZResultSet>& ResultSet() const { return FResultSet; }

 private:
  Ref<IZStatement> FStatement;
  Ref<IZResultSet> FResultSet;
};

// ---------------------------------------------------------------------------
// Identifier convertor
// ---------------------------------------------------------------------------

class TZDefaultIdentifierConvertor : public TZAbstractObject, public virtual IZIdentifierConvertor {
 public:
  // Metadata is not counted (it outlives the convertor); nullptr answers as
  // a database with the default info.
  explicit TZDefaultIdentifierConvertor(IZDatabaseMetadata* Metadata) : FMetadata(Metadata) {}

  virtual bool IsSpecialCase(const UnicodeString& Value);
  bool IsCaseSensitive(const UnicodeString& Value) override;
  bool IsQuoted(const UnicodeString& Value) override;
  TZIdentifierCase GetIdentifierCase(const UnicodeString& Value, bool TestKeyWords) override;
  UnicodeString Quote(const UnicodeString& Value) override;
  UnicodeString ExtractQuote(const UnicodeString& Value) override;

 protected:
  Ref<IZDatabaseInfo> Info();

  IZDatabaseMetadata* FMetadata;
};

// ---------------------------------------------------------------------------
// Database info
// ---------------------------------------------------------------------------

class TZAbstractDatabaseInfo : public RefCounted, public virtual IZDatabaseInfo {
 public:
  explicit TZAbstractDatabaseInfo(TZAbstractDatabaseMetadata* Metadata);
  TZAbstractDatabaseInfo(TZAbstractDatabaseMetadata* Metadata, const UnicodeString& IdentifierQuotes);
  ~TZAbstractDatabaseInfo() override;

  UnicodeString GetDatabaseProductName() override { return UnicodeString(); }
  UnicodeString GetDatabaseProductVersion() override { return UnicodeString(); }
  UnicodeString GetDriverName() override { return u"Tramontix Database Connectivity Driver"; }
  UnicodeString GetDriverVersion() override;
  int GetDriverMajorVersion() override { return 1; }
  int GetDriverMinorVersion() override { return 0; }
  UnicodeString GetServerVersion() override { return UnicodeString(); }
  bool AllProceduresAreCallable() override { return true; }
  bool AllTablesAreSelectable() override { return true; }
  bool SupportsMixedCaseIdentifiers() override { return false; }
  bool SupportsMixedCaseQuotedIdentifiers() override { return true; }
  bool SupportsAlterTableWithAddColumn() override { return true; }
  bool SupportsAlterTableWithDropColumn() override { return true; }
  bool SupportsColumnAliasing() override { return true; }
  bool SupportsConvert() override { return false; }
  bool SupportsConvertForTypes(TZSQLType, TZSQLType) override { return false; }
  bool SupportsTableCorrelationNames() override { return true; }
  bool SupportsDifferentTableCorrelationNames() override { return false; }
  bool SupportsExpressionsInOrderBy() override { return true; }
  bool SupportsOrderByUnrelated() override { return true; }
  bool SupportsGroupBy() override { return true; }
  bool SupportsGroupByUnrelated() override { return true; }
  bool SupportsGroupByBeyondSelect() override { return false; }
  bool SupportsLikeEscapeClause() override { return true; }
  bool SupportsMultipleResultSets() override { return true; }
  bool SupportsMultipleTransactions() override { return true; }
  bool SupportsNonNullableColumns() override { return true; }
  bool SupportsMinimumSQLGrammar() override { return true; }
  bool SupportsCoreSQLGrammar() override { return true; }
  bool SupportsExtendedSQLGrammar() override { return true; }
  bool SupportsANSI92EntryLevelSQL() override { return true; }
  bool SupportsANSI92IntermediateSQL() override { return true; }
  bool SupportsANSI92FullSQL() override { return true; }
  bool SupportsIntegrityEnhancementFacility() override { return false; }
  bool SupportsOuterJoins() override { return true; }
  bool SupportsFullOuterJoins() override { return true; }
  bool SupportsLimitedOuterJoins() override { return true; }
  bool SupportsSchemasInDataManipulation() override { return false; }
  bool SupportsSchemasInProcedureCalls() override { return false; }
  bool SupportsSchemasInTableDefinitions() override { return false; }
  bool SupportsSchemasInIndexDefinitions() override { return false; }
  bool SupportsSchemasInPrivilegeDefinitions() override { return false; }
  bool SupportsCatalogsInDataManipulation() override { return false; }
  bool SupportsCatalogsInProcedureCalls() override { return false; }
  bool SupportsCatalogsInTableDefinitions() override { return false; }
  bool SupportsCatalogsInIndexDefinitions() override { return false; }
  bool SupportsCatalogsInPrivilegeDefinitions() override { return false; }
  bool SupportsOverloadPrefixInStoredProcedureName() override { return false; }
  bool SupportsParameterBinding() override { return true; }
  bool SupportsPositionedDelete() override { return false; }
  bool SupportsPositionedUpdate() override { return false; }
  bool SupportsSelectForUpdate() override { return false; }
  bool SupportsStoredProcedures() override { return false; }
  bool SupportsSubqueriesInComparisons() override { return false; }
  bool SupportsSubqueriesInExists() override { return false; }
  bool SupportsSubqueriesInIns() override { return false; }
  bool SupportsSubqueriesInQuantifieds() override { return false; }
  bool SupportsCorrelatedSubqueries() override { return false; }
  bool SupportsUnion() override { return false; }
  bool SupportsUnionAll() override { return false; }
  bool SupportsOpenCursorsAcrossCommit() override { return false; }
  bool SupportsOpenCursorsAcrossRollback() override { return false; }
  bool SupportsOpenStatementsAcrossCommit() override { return true; }
  bool SupportsOpenStatementsAcrossRollback() override { return true; }
  bool SupportsTransactions() override { return true; }
  bool SupportsTransactionIsolationLevel(TZTransactIsolationLevel) override { return true; }
  bool SupportsDataDefinitionAndDataManipulationTransactions() override { return true; }
  bool SupportsDataManipulationTransactionsOnly() override { return false; }
  bool SupportsResultSetType(TZResultSetType) override { return true; }
  bool SupportsResultSetConcurrency(TZResultSetType, TZResultSetConcurrency) override { return true; }
  bool SupportsBatchUpdates() override { return true; }
  bool SupportsNonEscapedSearchStrings() override { return false; }
  bool SupportsMilliSeconds() override { return true; }
  bool SupportsUpdateAutoIncrementFields() override { return true; }
  bool SupportsArrayBindings() override { return false; }
  int GetMaxBinaryLiteralLength() override { return 0; }
  int GetMaxCharLiteralLength() override { return 0; }
  int GetMaxColumnNameLength() override { return 0; }
  int GetMaxColumnsInGroupBy() override { return 0; }
  int GetMaxColumnsInIndex() override { return 0; }
  int GetMaxColumnsInOrderBy() override { return 0; }
  int GetMaxColumnsInSelect() override { return 0; }
  int GetMaxColumnsInTable() override { return 0; }
  int GetMaxConnections() override { return 0; }
  int GetMaxCursorNameLength() override { return 0; }
  int GetMaxIndexLength() override { return 0; }
  int GetMaxSchemaNameLength() override { return 0; }
  int GetMaxProcedureNameLength() override { return 0; }
  int GetMaxCatalogNameLength() override { return 0; }
  int GetMaxRowSize() override { return 0; }
  int GetMaxStatementLength() override { return 0; }
  int GetMaxStatements() override { return 0; }
  int GetMaxTableNameLength() override { return 0; }
  int GetMaxTablesInSelect() override { return 0; }
  int GetMaxUserNameLength() override { return 0; }
  bool IsReadOnly() override { return false; }
  bool IsCatalogAtStart() override { return false; }
  bool DoesMaxRowSizeIncludeBlobs() override { return true; }
  bool NullsAreSortedHigh() override { return false; }
  bool NullsAreSortedLow() override { return false; }
  bool NullsAreSortedAtStart() override { return false; }
  bool NullsAreSortedAtEnd() override { return false; }
  bool NullPlusNonNullIsNull() override { return true; }
  bool UsesLocalFiles() override { return true; }
  bool UsesLocalFilePerTable() override { return false; }
  bool StoresUpperCaseIdentifiers() override { return false; }
  bool StoresLowerCaseIdentifiers() override { return false; }
  bool StoresMixedCaseIdentifiers() override { return true; }
  bool StoresUpperCaseQuotedIdentifiers() override { return false; }
  bool StoresLowerCaseQuotedIdentifiers() override { return false; }
  bool StoresMixedCaseQuotedIdentifiers() override { return false; }
  TZTransactIsolationLevel GetDefaultTransactionIsolation() override { return tiReadCommitted; }
  bool DataDefinitionCausesTransactionCommit() override { return true; }
  bool DataDefinitionIgnoredInTransactions() override { return false; }
  UnicodeString GetIdentifierQuoteString() override { return FIdentifierQuotes; }
  TStringList* GetIdentifierQuoteKeywordsSorted() override;
  UnicodeString GetSchemaTerm() override { return u"Schema"; }
  UnicodeString GetProcedureTerm() override { return u"Procedure"; }
  UnicodeString GetCatalogTerm() override { return u"Catalog"; }
  UnicodeString GetCatalogSeparator() override { return u"."; }
  UnicodeString GetSQLKeywords() override { return UnicodeString(); }
  UnicodeString GetNumericFunctions() override { return UnicodeString(); }
  UnicodeString GetStringFunctions() override { return UnicodeString(); }
  UnicodeString GetSystemFunctions() override { return UnicodeString(); }
  UnicodeString GetTimeDateFunctions() override { return UnicodeString(); }
  UnicodeString GetSearchStringEscape() override { return u"%"; }
  UnicodeString GetExtraNameCharacters() override { return UnicodeString(); }

 protected:
  TZAbstractDatabaseMetadata* FMetadata;  // not owned
  std::unique_ptr<TStringList> FIdentifierQuoteKeywords;
  UnicodeString FIdentifierQuotes;
};

// ---------------------------------------------------------------------------
// Database metadata base
// ---------------------------------------------------------------------------

// Lives inside its connection and counts on it; the connection owns it.
class TZAbstractDatabaseMetadata : public AggregatedObject, public virtual IZDatabaseMetadata {
 public:
  // Two-step construction: the info object is made by the virtual
  // CreateDatabaseInfo, so drivers call Initialize() after their constructor
  // (CreateMetadata<T> does both).
  TZAbstractDatabaseMetadata(TZAbstractConnection* Connection, const TZURL* Url);
  ~TZAbstractDatabaseMetadata() override;
  template <class T, class... Args>
  static T* CreateMetadata(Args&&... args) {
    T* Result = new T(std::forward<Args>(args)...);
    Result->Initialize();
    return Result;
  }
  void Initialize();

  UnicodeString GetURL() override;
  UnicodeString GetUserName() override;
  Ref<IZDatabaseInfo> GetDatabaseInfo() override { return FDatabaseInfo; }
  Ref<IZResultSet> GetTriggers(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                               const UnicodeString& TableNamePattern,
                               const UnicodeString& TriggerNamePattern) override;
  Ref<IZResultSet> GetCollationAndCharSet(const UnicodeString& Catalog, const UnicodeString& Schema,
                                          const UnicodeString& TableName,
                                          const UnicodeString& ColumnName) override;
  Ref<IZResultSet> GetCharacterSets() override;
  Ref<IZResultSet> GetProcedures(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                 const UnicodeString& ProcedureNamePattern) override;
  Ref<IZResultSet> GetProcedureColumns(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                       const UnicodeString& ProcedureNamePattern,
                                       const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> GetTables(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                             const UnicodeString& TableNamePattern, const TStringDynArray& Types) override;
  Ref<IZResultSet> GetSchemas() override;
  Ref<IZResultSet> GetCatalogs() override;
  Ref<IZResultSet> GetTableTypes() override;
  Ref<IZResultSet> GetColumns(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                              const UnicodeString& TableNamePattern,
                              const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> GetColumnPrivileges(const UnicodeString& Catalog, const UnicodeString& Schema,
                                       const UnicodeString& Table,
                                       const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> GetTablePrivileges(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                      const UnicodeString& TableNamePattern) override;
  Ref<IZResultSet> GetBestRowIdentifier(const UnicodeString& Catalog, const UnicodeString& Schema,
                                        const UnicodeString& Table, int Scope, bool Nullable) override;
  Ref<IZResultSet> GetVersionColumns(const UnicodeString& Catalog, const UnicodeString& Schema,
                                     const UnicodeString& Table) override;
  Ref<IZResultSet> GetPrimaryKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                  const UnicodeString& Table) override;
  Ref<IZResultSet> GetImportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                   const UnicodeString& Table) override;
  Ref<IZResultSet> GetExportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                   const UnicodeString& Table) override;
  Ref<IZResultSet> GetCrossReference(const UnicodeString& PrimaryCatalog, const UnicodeString& PrimarySchema,
                                     const UnicodeString& PrimaryTable, const UnicodeString& ForeignCatalog,
                                     const UnicodeString& ForeignSchema,
                                     const UnicodeString& ForeignTable) override;
  Ref<IZResultSet> GetTypeInfo() override;
  Ref<IZResultSet> GetIndexInfo(const UnicodeString& Catalog, const UnicodeString& Schema,
                                const UnicodeString& Table, bool Unique, bool Approximate) override;
  Ref<IZResultSet> GetSequences(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                const UnicodeString& SequenceNamePattern) override;
  Ref<IZResultSet> GetUDTs(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                           const UnicodeString& TypeNamePattern, const TIntegerDynArray& Types) override;
  Ref<IZConnection> GetConnection() override;
  Ref<IZIdentifierConvertor> GetIdentifierConvertor() override;
  void ClearCache() override;
  void ClearCache(const UnicodeString& Key) override;
  UnicodeString AddEscapeCharToWildcards(const UnicodeString& Pattern) override;
  UnicodeString NormalizePatternCase(const UnicodeString& Pattern) override;

  // Cache keys, one per answer.
  static UnicodeString GetTriggersCacheKey(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                           const UnicodeString& TableNamePattern,
                                           const UnicodeString& TriggerNamePattern);
  static UnicodeString GetCollationAndCharSetCacheKey(const UnicodeString& Catalog,
                                                      const UnicodeString& Schema,
                                                      const UnicodeString& TableName,
                                                      const UnicodeString& ColumnName);
  static UnicodeString GetCharacterSetsCacheKey() { return u"get-charactersets"; }
  static UnicodeString GetProceduresCacheKey(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                             const UnicodeString& ProcedureNamePattern);
  static UnicodeString GetProcedureColumnsCacheKey(const UnicodeString& Catalog,
                                                   const UnicodeString& SchemaPattern,
                                                   const UnicodeString& ProcedureNamePattern,
                                                   const UnicodeString& ColumnNamePattern);
  static UnicodeString GetTablesCacheKey(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                         const UnicodeString& TableNamePattern, const TStringDynArray& Types);
  static UnicodeString GetSchemasCacheKey() { return u"get-schemas"; }
  static UnicodeString GetCatalogsCacheKey() { return u"get-catalogs"; }
  static UnicodeString GetTableTypesCacheKey() { return u"get-table-types"; }
  static UnicodeString GetColumnsCacheKey(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                          const UnicodeString& TableNamePattern,
                                          const UnicodeString& ColumnNamePattern);
  static UnicodeString GetColumnPrivilegesCacheKey(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                   const UnicodeString& Table,
                                                   const UnicodeString& ColumnNamePattern);
  static UnicodeString GetTablePrivilegesCacheKey(const UnicodeString& Catalog,
                                                  const UnicodeString& SchemaPattern,
                                                  const UnicodeString& TableNamePattern);
  static UnicodeString GetBestRowIdentifierCacheKey(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                    const UnicodeString& Table, int Scope, bool Nullable);
  static UnicodeString GetVersionColumnsCacheKey(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                 const UnicodeString& Table);
  static UnicodeString GetPrimaryKeysCacheKey(const UnicodeString& Catalog, const UnicodeString& Schema,
                                              const UnicodeString& Table);
  static UnicodeString GetImportedKeysCacheKey(const UnicodeString& Catalog, const UnicodeString& Schema,
                                               const UnicodeString& Table);
  static UnicodeString GetExportedKeysCacheKey(const UnicodeString& Catalog, const UnicodeString& Schema,
                                               const UnicodeString& Table);
  static UnicodeString GetCrossReferenceCacheKey(const UnicodeString& PrimaryCatalog,
                                                 const UnicodeString& PrimarySchema,
                                                 const UnicodeString& PrimaryTable,
                                                 const UnicodeString& ForeignCatalog,
                                                 const UnicodeString& ForeignSchema,
                                                 const UnicodeString& ForeignTable);
  static UnicodeString GetTypeInfoCacheKey() { return u"get-type-info"; }
  static UnicodeString GetIndexInfoCacheKey(const UnicodeString& Catalog, const UnicodeString& Schema,
                                            const UnicodeString& Table, bool Unique, bool Approximate);
  static UnicodeString GetSequencesCacheKey(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                            const UnicodeString& SequenceNamePattern);
  static UnicodeString GetUDTsCacheKey(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                       const UnicodeString& TypeNamePattern, const TIntegerDynArray& Types);

  void AddResultSetToCache(const UnicodeString& Key, const Ref<IZResultSet>& ResultSet);
  Ref<IZResultSet> GetResultSetFromCache(const UnicodeString& Key);
  bool HasKey(const UnicodeString& Key) const;
  void GetCacheKeys(TStrings* List) const;

  // Empty answer of a layout, scrollable and updatable, for drivers to fill.
  virtual Ref<IZVirtualResultSet> ConstructVirtualResultSet(const TZMetadataColumnDefs& ColumnsDefs);
  // Copies every row of a driver's query result into Dest (by position).
  Ref<IZResultSet> CopyToVirtualResultSet(const Ref<IZResultSet>& SrcResultSet,
                                          const Ref<IZVirtualResultSet>& DestResultSet);
  virtual UnicodeString ConstructNameCondition(const UnicodeString& Pattern, const UnicodeString& Column);
  // The value between single quotes, embedded quotes doubled.
  virtual UnicodeString EscapeString(const UnicodeString& Value);
  virtual UnicodeString DecomposeObjectString(const UnicodeString& Value);
  bool HasNoWildcards(const UnicodeString& Pattern);
  UnicodeString StripEscape(const UnicodeString& Pattern);
  Ref<IZStatement> GetStatement();
  const TZURL* Url() const { return FUrl; }
  PZConSettings ConSettings() const { return FConSettings; }
  void SetConSettings(PZConSettings Value) { FConSettings = Value; }

 protected:
  virtual Ref<IZDatabaseInfo> CreateDatabaseInfo();
  virtual void FillWildcards();

  virtual Ref<IZResultSet> UncachedGetTables(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                             const UnicodeString& TableNamePattern,
                                             const TStringDynArray& Types);
  virtual Ref<IZResultSet> UncachedGetSchemas();
  virtual Ref<IZResultSet> UncachedGetCatalogs();
  virtual Ref<IZResultSet> UncachedGetTableTypes();
  virtual Ref<IZResultSet> UncachedGetColumns(const UnicodeString& Catalog,
                                              const UnicodeString& SchemaPattern,
                                              const UnicodeString& TableNamePattern,
                                              const UnicodeString& ColumnNamePattern);
  virtual Ref<IZResultSet> UncachedGetTablePrivileges(const UnicodeString& Catalog,
                                                      const UnicodeString& SchemaPattern,
                                                      const UnicodeString& TableNamePattern);
  virtual Ref<IZResultSet> UncachedGetColumnPrivileges(const UnicodeString& Catalog,
                                                       const UnicodeString& Schema,
                                                       const UnicodeString& Table,
                                                       const UnicodeString& ColumnNamePattern);
  virtual Ref<IZResultSet> UncachedGetPrimaryKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                  const UnicodeString& Table);
  virtual Ref<IZResultSet> UncachedGetImportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                   const UnicodeString& Table);
  virtual Ref<IZResultSet> UncachedGetExportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                   const UnicodeString& Table);
  virtual Ref<IZResultSet> UncachedGetCrossReference(const UnicodeString& PrimaryCatalog,
                                                     const UnicodeString& PrimarySchema,
                                                     const UnicodeString& PrimaryTable,
                                                     const UnicodeString& ForeignCatalog,
                                                     const UnicodeString& ForeignSchema,
                                                     const UnicodeString& ForeignTable);
  virtual Ref<IZResultSet> UncachedGetIndexInfo(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                const UnicodeString& Table, bool Unique, bool Approximate);
  virtual Ref<IZResultSet> UncachedGetSequences(const UnicodeString& Catalog,
                                                const UnicodeString& SchemaPattern,
                                                const UnicodeString& SequenceNamePattern);
  virtual Ref<IZResultSet> UncachedGetTriggers(const UnicodeString& Catalog,
                                               const UnicodeString& SchemaPattern,
                                               const UnicodeString& TableNamePattern,
                                               const UnicodeString& TriggerNamePattern);
  virtual Ref<IZResultSet> UncachedGetCollationAndCharSet(const UnicodeString& Catalog,
                                                          const UnicodeString& Schema,
                                                          const UnicodeString& TableName,
                                                          const UnicodeString& ColumnName);
  virtual Ref<IZResultSet> UncachedGetCharacterSets();
  virtual Ref<IZResultSet> UncachedGetProcedures(const UnicodeString& Catalog,
                                                 const UnicodeString& SchemaPattern,
                                                 const UnicodeString& ProcedureNamePattern);
  virtual Ref<IZResultSet> UncachedGetProcedureColumns(const UnicodeString& Catalog,
                                                       const UnicodeString& SchemaPattern,
                                                       const UnicodeString& ProcedureNamePattern,
                                                       const UnicodeString& ColumnNamePattern);
  virtual Ref<IZResultSet> UncachedGetBestRowIdentifier(const UnicodeString& Catalog,
                                                        const UnicodeString& Schema,
                                                        const UnicodeString& Table, int Scope, bool Nullable);
  virtual Ref<IZResultSet> UncachedGetVersionColumns(const UnicodeString& Catalog,
                                                     const UnicodeString& Schema, const UnicodeString& Table);
  virtual Ref<IZResultSet> UncachedGetTypeInfo();
  virtual Ref<IZResultSet> UncachedGetUDTs(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                           const UnicodeString& TypeNamePattern,
                                           const TIntegerDynArray& Types);

  // The cached-answer road: empty answer when metadata use is off, else the
  // cache, else Uncached() stored under Key.
  template <class F>
  Ref<IZResultSet> Cached(const UnicodeString& Key, const TZMetadataColumnDefs& Layout, F&& Uncached);
  Ref<IZResultSet> EmptyAnswer(const TZMetadataColumnDefs& Layout);

  void InitBuf(char16_t FirstChar);
  void FlushBuf(UnicodeString& Value);

  IZConnection* FConnection;  // not counted: the connection owns this object
  const TZURL* FUrl;          // not owned
  std::vector<std::pair<UnicodeString, Ref<IZResultSet>>> FCachedResultSets;
  Ref<IZDatabaseInfo> FDatabaseInfo;
  Ref<IZIdentifierConvertor> FIC;
  std::uint8_t fCurrentBufIndex = 0;
  char16_t fBuf[256] = {};
  PZConSettings FConSettings = nullptr;
  UnicodeString FDatabase;
  std::vector<char16_t> WildcardsArray;
};

}  // namespace tmx
