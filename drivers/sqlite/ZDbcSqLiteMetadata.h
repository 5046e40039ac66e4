// The SQLite catalog objects: the database information (capabilities,
// keywords, identifier rules) and the catalog answers read from the
// database's own SQLITE_MASTER and its table_info, index_list and index_info
// PRAGMAs, attached databases included.
#pragma once

#include "src/dbc/ZDbcMetadata.h"

namespace tmx {

// Answers from constants: none of these methods queries the database, so they cost nothing to call
// and do not vary with the library in use or the database opened. Callers use them to decide which
// SQL to form and what to expect of a result set, so a changed answer changes behaviour elsewhere.
class TZSQLiteDatabaseInfo : public TZAbstractDatabaseInfo {
 public:
  explicit TZSQLiteDatabaseInfo(TZAbstractDatabaseMetadata* Metadata) : TZAbstractDatabaseInfo(Metadata) {}

  UnicodeString GetDatabaseProductName() override { return u"SQLite"; }
  // Empty, as the version is not looked up here; callers must not try to parse it as a number.
  UnicodeString GetDatabaseProductVersion() override { return UnicodeString(); }
  UnicodeString GetDriverName() override { return u"Tramontix Database Connectivity Driver for SQLite"; }
  int GetDriverMajorVersion() override { return 1; }
  int GetDriverMinorVersion() override { return 0; }
  bool SupportsMixedCaseIdentifiers() override { return true; }
  bool SupportsMixedCaseQuotedIdentifiers() override { return true; }
  bool SupportsExpressionsInOrderBy() override { return false; }
  bool SupportsOrderByUnrelated() override { return false; }
  bool SupportsGroupBy() override { return true; }
  bool SupportsGroupByUnrelated() override { return true; }
  bool SupportsGroupByBeyondSelect() override { return true; }
  bool SupportsIntegrityEnhancementFacility() override { return false; }
  // A column keeps the number it is given, whatever its declared type.
  bool RoundsDecimalsToTheirScale() override { return false; }
  // Both the schema and the catalog may qualify a name in a query, as either can carry the name of
  // an attached database. The metadata methods for columns, keys and indexes take the schema first
  // and fall back to the catalog.
  bool SupportsSchemasInDataManipulation() override { return true; }
  bool SupportsSchemasInProcedureCalls() override { return false; }
  bool SupportsSchemasInTableDefinitions() override { return false; }
  bool SupportsSchemasInIndexDefinitions() override { return false; }
  bool SupportsSchemasInPrivilegeDefinitions() override { return false; }
  bool SupportsCatalogsInDataManipulation() override { return true; }
  bool SupportsCatalogsInProcedureCalls() override { return false; }
  bool SupportsCatalogsInTableDefinitions() override { return false; }
  bool SupportsCatalogsInIndexDefinitions() override { return false; }
  bool SupportsCatalogsInPrivilegeDefinitions() override { return true; }
  bool SupportsPositionedDelete() override { return false; }
  bool SupportsPositionedUpdate() override { return false; }
  bool SupportsSelectForUpdate() override { return false; }
  bool SupportsStoredProcedures() override { return false; }
  bool SupportsSubqueriesInComparisons() override { return true; }
  bool SupportsSubqueriesInExists() override { return true; }
  bool SupportsSubqueriesInIns() override { return true; }
  bool SupportsSubqueriesInQuantifieds() override { return true; }
  bool SupportsCorrelatedSubqueries() override { return true; }
  bool SupportsUnion() override { return true; }
  bool SupportsUnionAll() override { return true; }
  // The four answers below tell callers to finish reading, or to run the statement again, once a
  // transaction ends.
  bool SupportsOpenCursorsAcrossCommit() override { return false; }
  bool SupportsOpenCursorsAcrossRollback() override { return false; }
  bool SupportsOpenStatementsAcrossCommit() override { return false; }
  bool SupportsOpenStatementsAcrossRollback() override { return false; }
  bool SupportsTransactions() override { return true; }
  // Any level but these two is refused. The default reported by GetDefaultTransactionIsolation
  // must remain one of them.
  bool SupportsTransactionIsolationLevel(TZTransactIsolationLevel Level) override {
    return Level == tiReadUncommitted || Level == tiSerializable;
  }
  bool SupportsDataDefinitionAndDataManipulationTransactions() override { return true; }
  bool SupportsDataManipulationTransactionsOnly() override { return true; }
  // Rows are fetched by stepping the statement, which goes forward only.
  bool SupportsResultSetType(TZResultSetType Type) override { return Type == rtForwardOnly; }
  // Both conditions must hold. This matches TZSQLiteResultSet, whose Open throws when the
  // concurrency is rcUpdatable.
  bool SupportsResultSetConcurrency(TZResultSetType Type, TZResultSetConcurrency Concurrency) override {
    return Type == rtForwardOnly && Concurrency == rcReadOnly;
  }
  int GetMaxStatementLength() override { return 65535; }
  bool DoesMaxRowSizeIncludeBlobs() override { return true; }
  bool UsesLocalFilePerTable() override { return false; }
  // Of the three answers for unquoted names exactly one is true (lower case), and likewise of the
  // three for quoted names (mixed case). Keep it so when changing one, as they exclude each other.
  bool StoresUpperCaseIdentifiers() override { return false; }
  bool StoresLowerCaseIdentifiers() override { return true; }
  bool StoresMixedCaseIdentifiers() override { return false; }
  bool StoresUpperCaseQuotedIdentifiers() override { return false; }
  bool StoresLowerCaseQuotedIdentifiers() override { return false; }
  bool StoresMixedCaseQuotedIdentifiers() override { return true; }
  TZTransactIsolationLevel GetDefaultTransactionIsolation() override { return tiSerializable; }
  bool DataDefinitionCausesTransactionCommit() override { return true; }
  bool DataDefinitionIgnoredInTransactions() override { return false; }
  // Empty because SQLite has no schema level of its own, even though the metadata methods accept a
  // database name in the schema argument.
  UnicodeString GetSchemaTerm() override { return UnicodeString(); }
  UnicodeString GetProcedureTerm() override { return UnicodeString(); }
  UnicodeString GetCatalogTerm() override { return u"database"; }
  UnicodeString GetCatalogSeparator() override { return u"."; }
  UnicodeString GetSQLKeywords() override;
  // These lists are comma-separated without blanks, like the keywords, so that they can be split
  // at the commas alone. An empty list means none are reported.
  UnicodeString GetNumericFunctions() override { return u"ABS,MAX,MIN,RANDOM,ROUND"; }
  UnicodeString GetStringFunctions() override { return u"LENGTH,LIKE,LOWER,SOUNDEX,SUBSTRING,UPPER"; }
  UnicodeString GetSystemFunctions() override { return u"LAST_INSERT_ROWID,SQLITE_VERSION,TYPEOF"; }
  UnicodeString GetTimeDateFunctions() override { return UnicodeString(); }
  // UncachedGetTables writes this character into its ESCAPE clause as a literal, so a change here
  // needs the same change there. A caller looking for the table a_b passes a/_b.
  UnicodeString GetSearchStringEscape() override { return u"/"; }
  UnicodeString GetExtraNameCharacters() override { return UnicodeString(); }
};

// Supplies the SQLite side of the catalog calls. The overrides are protected, so outside callers
// reach them through the base class. Each builds a new result set on every call and keeps nothing
// in this class, which adds no fields.
class TZSQLiteDatabaseMetadata : public TZAbstractDatabaseMetadata {
 public:
  using TZAbstractDatabaseMetadata::TZAbstractDatabaseMetadata;

 protected:
  Ref<IZDatabaseInfo> CreateDatabaseInfo() override;
  // SchemaPattern is ignored: the catalog alone picks the database. TableNamePattern may hold
  // wildcards here, unlike in UncachedGetColumns.
  Ref<IZResultSet> UncachedGetTables(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                     const UnicodeString& TableNamePattern,
                                     const TStringDynArray& Types) override;
  Ref<IZResultSet> UncachedGetTableTypes() override;
  // Reads one table at a time: throws EZSQLException for wildcards in the schema or table, and for
  // a column pattern other than empty or "%".
  Ref<IZResultSet> UncachedGetColumns(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                      const UnicodeString& TableNamePattern,
                                      const UnicodeString& ColumnNamePattern) override;
  // Gives at least one row: a table without a key is answered with "rowid".
  Ref<IZResultSet> UncachedGetPrimaryKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                          const UnicodeString& Table) override;
  // Leaves out the indexes SQLite makes itself for keys and unique constraints. Approximate has no
  // effect.
  Ref<IZResultSet> UncachedGetIndexInfo(const UnicodeString& Catalog, const UnicodeString& Schema,
                                        const UnicodeString& Table, bool Unique, bool Approximate) override;
  // This and UncachedGetTypeInfo answer from constant tables, without a query.
  Ref<IZResultSet> UncachedGetCharacterSets() override;
  Ref<IZResultSet> UncachedGetTypeInfo() override;

 private:
  // The rows of a PRAGMA of the table (or index) Name, in the database
  // Schema when one is given: PRAGMA "schema".pragma('name').
  Ref<IZResultSet> Pragma(const UnicodeString& Schema, const char16_t* Pragma, const UnicodeString& Name);
};

// "name" in double quotes, inner double quotes doubled.
UnicodeString SQLiteQuotedName(const UnicodeString& Name);

}  // namespace tmx
