// Oracle database information (identifier rules, keywords, limits) and the
// catalog answers, read from the server's data dictionary views.
#pragma once

#include "src/dbc/ZDbcMetadata.h"

namespace tmx {

class TZOracleDatabaseInfo : public TZAbstractDatabaseInfo {
 public:
  explicit TZOracleDatabaseInfo(TZAbstractDatabaseMetadata* Metadata) : TZAbstractDatabaseInfo(Metadata) {}

  UnicodeString GetDatabaseProductName() override { return u"Oracle"; }
  UnicodeString GetDatabaseProductVersion() override { return UnicodeString(); }
  UnicodeString GetDriverName() override { return u"Tramontix Database Connectivity Driver for Oracle"; }
  int GetDriverMajorVersion() override { return 1; }
  int GetDriverMinorVersion() override { return 0; }
  bool SupportsMixedCaseIdentifiers() override { return false; }
  bool SupportsMixedCaseQuotedIdentifiers() override { return true; }
  bool SupportsExpressionsInOrderBy() override { return true; }
  bool SupportsOrderByUnrelated() override { return true; }
  bool SupportsGroupBy() override { return true; }
  bool SupportsGroupByUnrelated() override { return true; }
  bool SupportsGroupByBeyondSelect() override { return true; }
  bool SupportsIntegrityEnhancementFacility() override { return true; }
  bool SupportsSchemasInDataManipulation() override { return true; }
  bool SupportsSchemasInProcedureCalls() override { return true; }
  bool SupportsSchemasInTableDefinitions() override { return true; }
  bool SupportsSchemasInIndexDefinitions() override { return true; }
  bool SupportsSchemasInPrivilegeDefinitions() override { return true; }
  bool SupportsCatalogsInDataManipulation() override { return false; }
  bool SupportsCatalogsInProcedureCalls() override { return false; }
  bool SupportsCatalogsInTableDefinitions() override { return false; }
  bool SupportsCatalogsInIndexDefinitions() override { return false; }
  bool SupportsCatalogsInPrivilegeDefinitions() override { return false; }
  bool SupportsPositionedDelete() override { return false; }
  bool SupportsPositionedUpdate() override { return false; }
  bool SupportsSelectForUpdate() override { return true; }
  bool SupportsStoredProcedures() override { return true; }
  bool SupportsSubqueriesInComparisons() override { return true; }
  bool SupportsSubqueriesInExists() override { return true; }
  bool SupportsSubqueriesInIns() override { return true; }
  bool SupportsSubqueriesInQuantifieds() override { return true; }
  bool SupportsCorrelatedSubqueries() override { return true; }
  bool SupportsUnion() override { return true; }
  bool SupportsUnionAll() override { return true; }
  bool SupportsOpenCursorsAcrossCommit() override { return false; }
  bool SupportsOpenCursorsAcrossRollback() override { return false; }
  bool SupportsOpenStatementsAcrossCommit() override { return false; }
  bool SupportsOpenStatementsAcrossRollback() override { return false; }
  bool SupportsTransactions() override { return true; }
  // Read uncommitted is refused when the transaction starts.
  bool SupportsTransactionIsolationLevel(TZTransactIsolationLevel Level) override {
    return Level != tiReadUncommitted;
  }
  bool SupportsDataDefinitionAndDataManipulationTransactions() override { return true; }
  bool SupportsDataManipulationTransactionsOnly() override { return true; }
  bool SupportsResultSetType(TZResultSetType Type) override { return Type == rtForwardOnly; }
  bool SupportsResultSetConcurrency(TZResultSetType Type, TZResultSetConcurrency Concurrency) override {
    return Type == rtForwardOnly && Concurrency == rcReadOnly;
  }
  bool SupportsNonEscapedSearchStrings() override;
  bool SupportsArrayBindings() override { return true; }
  int GetMaxBinaryLiteralLength() override { return 1000; }
  int GetMaxCharLiteralLength() override { return 2000; }
  int GetMaxColumnNameLength() override { return 30; }
  int GetMaxColumnsInGroupBy() override { return 0; }
  int GetMaxColumnsInIndex() override { return 32; }
  int GetMaxColumnsInOrderBy() override { return 0; }
  int GetMaxColumnsInSelect() override { return 0; }
  int GetMaxColumnsInTable() override { return 1000; }
  int GetMaxConnections() override { return 0; }
  int GetMaxCursorNameLength() override { return 0; }
  int GetMaxIndexLength() override { return 0; }
  int GetMaxSchemaNameLength() override { return 30; }
  int GetMaxProcedureNameLength() override { return 30; }
  int GetMaxCatalogNameLength() override { return 0; }
  int GetMaxRowSize() override { return 2000; }
  bool DoesMaxRowSizeIncludeBlobs() override { return true; }
  int GetMaxStatementLength() override { return 65535; }
  int GetMaxStatements() override { return 0; }
  int GetMaxTableNameLength() override { return 30; }
  int GetMaxTablesInSelect() override { return 0; }
  int GetMaxUserNameLength() override { return 30; }
  bool UsesLocalFilePerTable() override { return false; }
  bool StoresUpperCaseIdentifiers() override { return true; }
  bool StoresLowerCaseIdentifiers() override { return false; }
  bool StoresMixedCaseIdentifiers() override { return false; }
  bool StoresUpperCaseQuotedIdentifiers() override { return false; }
  bool StoresLowerCaseQuotedIdentifiers() override { return false; }
  bool StoresMixedCaseQuotedIdentifiers() override { return true; }
  TZTransactIsolationLevel GetDefaultTransactionIsolation() override { return tiReadCommitted; }
  bool DataDefinitionCausesTransactionCommit() override { return true; }
  bool DataDefinitionIgnoredInTransactions() override { return false; }
  UnicodeString GetSchemaTerm() override { return u"schema"; }
  UnicodeString GetProcedureTerm() override { return u"procedure"; }
  UnicodeString GetCatalogTerm() override { return UnicodeString(); }
  UnicodeString GetCatalogSeparator() override { return UnicodeString(); }
  UnicodeString GetSQLKeywords() override;
  UnicodeString GetNumericFunctions() override;
  UnicodeString GetStringFunctions() override;
  UnicodeString GetSystemFunctions() override { return u"USER"; }
  UnicodeString GetTimeDateFunctions() override;
  UnicodeString GetSearchStringEscape() override { return u"//"; }
  UnicodeString GetExtraNameCharacters() override { return u"$#"; }
};

class TZOracleDatabaseMetadata : public TZAbstractDatabaseMetadata {
 public:
  using TZAbstractDatabaseMetadata::TZAbstractDatabaseMetadata;

 protected:
  Ref<IZDatabaseInfo> CreateDatabaseInfo() override;
  Ref<IZResultSet> UncachedGetTables(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                     const UnicodeString& TableNamePattern, const TStringDynArray& Types) override;
  Ref<IZResultSet> UncachedGetSchemas() override;
  Ref<IZResultSet> UncachedGetTableTypes() override;
  Ref<IZResultSet> UncachedGetColumns(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                      const UnicodeString& TableNamePattern,
                                      const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> UncachedGetTablePrivileges(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                              const UnicodeString& TableNamePattern) override;
  Ref<IZResultSet> UncachedGetColumnPrivileges(const UnicodeString& Catalog, const UnicodeString& Schema,
                                               const UnicodeString& Table,
                                               const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> UncachedGetPrimaryKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                          const UnicodeString& Table) override;
  Ref<IZResultSet> UncachedGetImportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                           const UnicodeString& Table) override;
  Ref<IZResultSet> UncachedGetExportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                           const UnicodeString& Table) override;
  Ref<IZResultSet> UncachedGetCrossReference(const UnicodeString& PrimaryCatalog, const UnicodeString& PrimarySchema,
                                             const UnicodeString& PrimaryTable, const UnicodeString& ForeignCatalog,
                                             const UnicodeString& ForeignSchema,
                                             const UnicodeString& ForeignTable) override;
  Ref<IZResultSet> UncachedGetIndexInfo(const UnicodeString& Catalog, const UnicodeString& Schema,
                                        const UnicodeString& Table, bool Unique, bool Approximate) override;
  Ref<IZResultSet> UncachedGetProcedures(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                         const UnicodeString& ProcedureNamePattern) override;
  Ref<IZResultSet> UncachedGetProcedureColumns(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                               const UnicodeString& ProcedureNamePattern,
                                               const UnicodeString& ColumnNamePattern) override;

 private:
  Ref<IZResultSet> InternalGetCrossReference(const UnicodeString& PrimarySchema, const UnicodeString& PrimaryTable,
                                             const UnicodeString& ForeignSchema, const UnicodeString& ForeignTable,
                                             const UnicodeString& OrderBy, const TZMetadataColumnDefs& ColumnsDefs);
  Ref<IZResultSet> Query(const UnicodeString& SQL);
};

}  // namespace tmx
