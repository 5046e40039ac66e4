// The catalog of the SQL Anywhere driver: the database information (fixed
// answers) and the catalog metadata, which runs the server's JDBC catalog
// procedures and a query of its system tables and copies their rows into
// the framework's standard answers.
#pragma once

#include <vector>

#include "src/dbc/ZDbcCatalogCall.h"
#include "src/dbc/ZDbcMetadata.h"

namespace tmx {

class TZASAConnection;

class TZASADatabaseInfo : public TZAbstractDatabaseInfo {
 public:
  explicit TZASADatabaseInfo(TZAbstractDatabaseMetadata* Metadata) : TZAbstractDatabaseInfo(Metadata) {}

  UnicodeString GetDatabaseProductName() override { return u"Sybase ASA"; }
  UnicodeString GetDatabaseProductVersion() override { return u"7.0+"; }
  UnicodeString GetDriverName() override { return u"Tramontix Database Connectivity Driver for Sybase ASA"; }
  int GetDriverMajorVersion() override { return 1; }
  int GetDriverMinorVersion() override { return 0; }
  bool SupportsMixedCaseIdentifiers() override { return false; }
  bool SupportsMixedCaseQuotedIdentifiers() override { return false; }
  bool SupportsExpressionsInOrderBy() override { return true; }
  bool SupportsOrderByUnrelated() override { return true; }
  bool SupportsGroupBy() override { return true; }
  bool SupportsGroupByUnrelated() override { return true; }
  bool SupportsGroupByBeyondSelect() override { return false; }
  bool SupportsIntegrityEnhancementFacility() override { return true; }
  bool SupportsSchemasInDataManipulation() override { return true; }
  bool SupportsSchemasInProcedureCalls() override { return true; }
  bool SupportsSchemasInTableDefinitions() override { return true; }
  bool SupportsSchemasInIndexDefinitions() override { return false; }
  bool SupportsSchemasInPrivilegeDefinitions() override { return false; }
  bool SupportsCatalogsInDataManipulation() override { return false; }
  bool SupportsCatalogsInProcedureCalls() override { return false; }
  bool SupportsCatalogsInTableDefinitions() override { return false; }
  bool SupportsCatalogsInIndexDefinitions() override { return false; }
  bool SupportsCatalogsInPrivilegeDefinitions() override { return false; }
  bool SupportsPositionedDelete() override { return true; }
  bool SupportsPositionedUpdate() override { return true; }
  bool SupportsSelectForUpdate() override { return true; }
  bool SupportsStoredProcedures() override { return true; }
  bool SupportsSubqueriesInComparisons() override { return true; }
  bool SupportsSubqueriesInExists() override { return true; }
  bool SupportsSubqueriesInIns() override { return true; }
  bool SupportsSubqueriesInQuantifieds() override { return true; }
  bool SupportsCorrelatedSubqueries() override { return true; }
  bool SupportsUnion() override { return true; }
  bool SupportsUnionAll() override { return true; }
  bool SupportsOpenCursorsAcrossCommit() override { return true; }
  bool SupportsOpenCursorsAcrossRollback() override { return true; }
  bool SupportsOpenStatementsAcrossCommit() override { return true; }
  bool SupportsOpenStatementsAcrossRollback() override { return true; }
  bool SupportsTransactions() override { return true; }
  bool SupportsTransactionIsolationLevel(TZTransactIsolationLevel) override { return true; }
  bool SupportsDataDefinitionAndDataManipulationTransactions() override { return true; }
  bool SupportsDataManipulationTransactionsOnly() override { return false; }
  bool SupportsResultSetType(TZResultSetType) override { return true; }
  bool SupportsResultSetConcurrency(TZResultSetType, TZResultSetConcurrency) override { return true; }
  int GetMaxBinaryLiteralLength() override { return 0; }
  int GetMaxCharLiteralLength() override { return 32768; }
  int GetMaxColumnNameLength() override { return 128; }
  int GetMaxColumnsInGroupBy() override { return 0; }
  int GetMaxColumnsInIndex() override { return 1000000; }
  int GetMaxColumnsInOrderBy() override { return 1000000; }
  int GetMaxColumnsInSelect() override { return 1000000; }
  int GetMaxColumnsInTable() override { return 1000000; }
  int GetMaxConnections() override { return 0; }
  int GetMaxCursorNameLength() override { return 128; }
  int GetMaxIndexLength() override { return 0; }
  int GetMaxSchemaNameLength() override { return 128; }
  int GetMaxProcedureNameLength() override { return 128; }
  int GetMaxCatalogNameLength() override { return 0; }
  int GetMaxRowSize() override { return 0; }
  int GetMaxStatementLength() override { return 0; }
  int GetMaxStatements() override { return 0; }
  int GetMaxTableNameLength() override { return 128; }
  int GetMaxTablesInSelect() override { return 0; }
  int GetMaxUserNameLength() override { return 30; }
  bool DoesMaxRowSizeIncludeBlobs() override { return false; }
  bool NullsAreSortedAtStart() override { return true; }
  bool UsesLocalFiles() override { return false; }
  bool UsesLocalFilePerTable() override { return false; }
  bool StoresUpperCaseIdentifiers() override { return false; }
  bool StoresLowerCaseIdentifiers() override { return false; }
  bool StoresMixedCaseIdentifiers() override { return true; }
  bool StoresUpperCaseQuotedIdentifiers() override { return false; }
  bool StoresLowerCaseQuotedIdentifiers() override { return false; }
  bool StoresMixedCaseQuotedIdentifiers() override { return true; }
  TZTransactIsolationLevel GetDefaultTransactionIsolation() override { return tiReadUncommitted; }
  bool DataDefinitionCausesTransactionCommit() override { return true; }
  bool DataDefinitionIgnoredInTransactions() override { return false; }
  UnicodeString GetSchemaTerm() override { return u"OWNER"; }
  UnicodeString GetProcedureTerm() override { return u"PROCEDURE"; }
  UnicodeString GetCatalogTerm() override { return UnicodeString(); }
  UnicodeString GetCatalogSeparator() override { return UnicodeString(); }
  UnicodeString GetSQLKeywords() override;
  UnicodeString GetNumericFunctions() override;
  UnicodeString GetStringFunctions() override;
  UnicodeString GetSystemFunctions() override;
  UnicodeString GetTimeDateFunctions() override;
  UnicodeString GetSearchStringEscape() override { return u"\\"; }
  UnicodeString GetExtraNameCharacters() override { return u"@#$"; }
};

// How a catalog column is copied from the procedure's row.
enum TZASACopyKind { ckText, ckSmall, ckInt, ckSmallAsInt, ckType, ckFlag };

struct TZASACatalogCopy {
  int Target;              // column of the standard answer (1-based)
  const char16_t* Source;  // column of the procedure's answer
  TZASACopyKind Kind;
};

class TZASADatabaseMetadata : public TZAbstractDatabaseMetadata {
 public:
  TZASADatabaseMetadata(TZAbstractConnection* Connection, const TZURL* Url);

  // The five table types, in the order GetTableTypes answers them.
  static const std::vector<UnicodeString>& TablesTypes();

  // An argument of a catalog procedure: NullText when empty, else the name
  // (unquoted, escaped wildcards in brackets) as a value of the call.
  TZCatalogArgument ComposeObjectString(const UnicodeString& S, const UnicodeString& NullText = u"null");
  UnicodeString ConvertEscapes(const UnicodeString& Pattern);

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
  Ref<IZResultSet> UncachedGetVersionColumns(const UnicodeString& Catalog, const UnicodeString& Schema,
                                             const UnicodeString& Table) override;
  Ref<IZResultSet> UncachedGetTypeInfo() override;
  Ref<IZResultSet> UncachedGetUDTs(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                   const UnicodeString& TypeNamePattern, const TIntegerDynArray& Types) override;

 private:
  Ref<IZResultSet> Query(const TZCatalogCall& Call);
  void CopyRow(IZResultSet& Source, IZVirtualResultSet& Result, const std::vector<TZASACatalogCopy>& Copies);
  // Runs the call and copies each of its rows into a new answer of Layout.
  Ref<IZVirtualResultSet> Answer(const TZCatalogCall& Call, const TZMetadataColumnDefs& Layout,
                                 const std::vector<TZASACatalogCopy>& Copies);
  // Marks the computed columns of the answer, each matched by owner, table
  // and column name.
  void MarkComputedColumns(IZVirtualResultSet& Result, const UnicodeString& SchemaPattern,
                           const UnicodeString& TableNamePattern, const UnicodeString& ColumnNamePattern);
  // The list of values in single quotes, joined by ",", as one value of the
  // call ("null" when empty).
  TZCatalogArgument TypeList(const std::vector<UnicodeString>& Values);
};

}  // namespace tmx
