// The PostgreSQL database information and catalog metadata: the server's
// capabilities by version, and the catalog questions answered from
// pg_catalog and information_schema.
#pragma once

#include <vector>

#include "src/dbc/ZDbcMetadata.h"

namespace tmx {

// The header only passes pointers to these two types, so forward declarations are enough and the
// connection's own header need not be included here.
class TZPostgreSQLConnection;
class IZPostgreSQLConnection;

// Adds the version question to the general database information. The base is virtual, so a class
// that also reaches IZDatabaseInfo virtually through another base still holds it once.
class IZPostgreSQLDatabaseInfo : public virtual IZDatabaseInfo {
 public:
  static constexpr TGUID IID = MakeGuid("7D48BBAA-FAE2-48EA-8B9E-663CCA5690EC");
  // The major number has to outweigh the minor one: a server 8.0 satisfies (7, 3) although its
  // minor number is the lower of the two.
  virtual bool HasMinimumServerVersion(int MajorVersion, int MinorVersion) = 0;
};

// Three kinds of answers sit side by side: constants written inline, answers that depend on the
// release and go through HasMinimumServerVersion, and limits passed on to GetMaxNameLength and
// GetMaxIndexKeys. An answer that differs between releases belongs to the second kind, or callers
// would build SQL an old server refuses.
class TZPostgreSQLDatabaseInfo : public TZAbstractDatabaseInfo, public virtual IZPostgreSQLDatabaseInfo {
 public:
  using TZAbstractDatabaseInfo::TZAbstractDatabaseInfo;

  bool HasMinimumServerVersion(int MajorVersion, int MinorVersion) override;
  // The storage length of the server's name type and the columns an index may have.
  int GetMaxNameLength();
  int GetMaxIndexKeys();

  UnicodeString GetDatabaseProductName() override { return u"PostgreSQL"; }
  UnicodeString GetDatabaseProductVersion() override { return UnicodeString(); }
  UnicodeString GetDriverName() override { return u"Tramontix Database Connectivity Driver for PostgreSQL"; }
  int GetDriverMajorVersion() override { return 1; }
  int GetDriverMinorVersion() override { return 1; }
  UnicodeString GetServerVersion() override;
  bool SupportsMixedCaseIdentifiers() override { return false; }
  bool SupportsMixedCaseQuotedIdentifiers() override { return true; }
  bool SupportsExpressionsInOrderBy() override { return true; }
  // Answers by release: a server 6.5 gives true here, a server 6.3 false.
  bool SupportsOrderByUnrelated() override { return HasMinimumServerVersion(6, 4); }
  bool SupportsGroupBy() override { return true; }
  bool SupportsGroupByUnrelated() override { return HasMinimumServerVersion(6, 4); }
  bool SupportsGroupByBeyondSelect() override { return HasMinimumServerVersion(6, 4); }
  bool SupportsIntegrityEnhancementFacility() override { return false; }
  // Schemas came to PostgreSQL with 7.3. Before that a name qualified with a schema is a syntax
  // error, so the schema answers here turn on the same release.
  bool SupportsSchemasInDataManipulation() override { return HasMinimumServerVersion(7, 3); }
  bool SupportsSchemasInProcedureCalls() override { return HasMinimumServerVersion(7, 3); }
  bool SupportsSchemasInTableDefinitions() override { return HasMinimumServerVersion(7, 3); }
  bool SupportsSchemasInIndexDefinitions() override { return HasMinimumServerVersion(7, 3); }
  bool SupportsSchemasInPrivilegeDefinitions() override { return HasMinimumServerVersion(7, 3); }
  bool SupportsCatalogsInDataManipulation() override { return false; }
  bool SupportsCatalogsInProcedureCalls() override { return HasMinimumServerVersion(7, 3); }
  bool SupportsCatalogsInTableDefinitions() override { return HasMinimumServerVersion(7, 3); }
  bool SupportsCatalogsInIndexDefinitions() override { return false; }
  bool SupportsCatalogsInPrivilegeDefinitions() override { return false; }
  bool SupportsPositionedDelete() override { return false; }
  bool SupportsPositionedUpdate() override { return false; }
  bool SupportsSelectForUpdate() override { return HasMinimumServerVersion(6, 5); }
  bool SupportsStoredProcedures() override { return false; }
  bool SupportsSubqueriesInComparisons() override { return true; }
  bool SupportsSubqueriesInExists() override { return true; }
  bool SupportsSubqueriesInIns() override { return true; }
  bool SupportsSubqueriesInQuantifieds() override { return true; }
  bool SupportsCorrelatedSubqueries() override { return HasMinimumServerVersion(7, 1); }
  bool SupportsUnion() override { return true; }
  bool SupportsUnionAll() override { return HasMinimumServerVersion(7, 1); }
  bool SupportsOpenCursorsAcrossCommit() override { return false; }
  bool SupportsOpenCursorsAcrossRollback() override { return false; }
  bool SupportsOpenStatementsAcrossCommit() override { return true; }
  bool SupportsOpenStatementsAcrossRollback() override { return true; }
  bool SupportsTransactions() override { return true; }
  // Levels other than these two answer false. GetDefaultTransactionIsolation has to name one of
  // the two, or the default itself would count as unsupported.
  bool SupportsTransactionIsolationLevel(TZTransactIsolationLevel Level) override {
    return Level == tiReadCommitted || Level == tiSerializable;
  }
  bool SupportsDataDefinitionAndDataManipulationTransactions() override { return true; }
  bool SupportsDataManipulationTransactionsOnly() override { return false; }
  bool SupportsResultSetType(TZResultSetType Type) override { return Type == rtScrollInsensitive; }
  // Agrees with TZPostgreSQLResultSet, whose Open raises for rcUpdatable: answering true for an
  // updatable result would promise a cursor that cannot be opened.
  bool SupportsResultSetConcurrency(TZResultSetType Type, TZResultSetConcurrency Concurrency) override {
    return Type == rtScrollInsensitive && Concurrency == rcReadOnly;
  }
  int GetMaxBinaryLiteralLength() override { return 0; }
  int GetMaxCharLiteralLength() override { return 0; }
  // PostgreSQL stores identifiers of all kinds in its one name type, so columns, cursors, schemas,
  // procedures, catalogs, tables and users share this limit.
  int GetMaxColumnNameLength() override { return GetMaxNameLength(); }
  int GetMaxColumnsInGroupBy() override { return 0; }
  // The limit is asked through GetMaxIndexKeys and not written as a constant, because it is fixed
  // when a server is built and may differ between servers.
  int GetMaxColumnsInIndex() override { return GetMaxIndexKeys(); }
  int GetMaxColumnsInOrderBy() override { return 0; }
  int GetMaxColumnsInSelect() override { return 0; }
  // PostgreSQL's upper limit for the columns of a table; wide column types can lower what a real
  // table reaches.
  int GetMaxColumnsInTable() override { return 1600; }
  int GetMaxConnections() override { return 8192; }
  int GetMaxCursorNameLength() override { return GetMaxNameLength(); }
  int GetMaxIndexLength() override { return 0; }
  int GetMaxSchemaNameLength() override { return GetMaxNameLength(); }
  int GetMaxProcedureNameLength() override { return GetMaxNameLength(); }
  int GetMaxCatalogNameLength() override { return GetMaxNameLength(); }
  // 1073741824 bytes are 1 GiB (2 to the 30th). Before 7.1 a row had to fit into one page, hence
  // the 8192.
  int GetMaxRowSize() override { return HasMinimumServerVersion(7, 1) ? 1073741824 : 8192; }
  int GetMaxStatementLength() override { return HasMinimumServerVersion(7, 0) ? 0 : 16348; }
  int GetMaxStatements() override { return 1; }
  int GetMaxTableNameLength() override { return GetMaxNameLength(); }
  int GetMaxTablesInSelect() override { return 0; }
  int GetMaxUserNameLength() override { return GetMaxNameLength(); }
  bool DoesMaxRowSizeIncludeBlobs() override { return true; }
  bool UsesLocalFilePerTable() override { return false; }
  bool StoresUpperCaseIdentifiers() override { return false; }
  // The server folds unquoted names: MyTable is stored as mytable. Code that looks a name up in
  // the catalog has to fold it the same way first.
  bool StoresLowerCaseIdentifiers() override { return true; }
  bool StoresMixedCaseIdentifiers() override { return false; }
  bool StoresUpperCaseQuotedIdentifiers() override { return false; }
  bool StoresLowerCaseQuotedIdentifiers() override { return false; }
  // A quoted name keeps its spelling: "MyTable" is stored as MyTable, and is then found only under
  // that spelling.
  bool StoresMixedCaseQuotedIdentifiers() override { return true; }
  TZTransactIsolationLevel GetDefaultTransactionIsolation() override { return tiReadCommitted; }
  bool DataDefinitionCausesTransactionCommit() override { return false; }
  bool DataDefinitionIgnoredInTransactions() override { return false; }
  UnicodeString GetSchemaTerm() override { return u"schema"; }
  UnicodeString GetProcedureTerm() override { return u"function"; }
  // A catalog in the general interface is what PostgreSQL calls a database.
  UnicodeString GetCatalogTerm() override { return u"database"; }
  UnicodeString GetCatalogSeparator() override { return u"."; }
  UnicodeString GetNumericFunctions() override { return UnicodeString(); }
  UnicodeString GetStringFunctions() override { return UnicodeString(); }
  UnicodeString GetSystemFunctions() override { return UnicodeString(); }
  UnicodeString GetTimeDateFunctions() override { return UnicodeString(); }
  UnicodeString GetSQLKeywords() override;
  // A single backslash, written twice for C++. In a name pattern it makes the next % or _ literal:
  // my\_table matches my_table but not myXtable.
  UnicodeString GetSearchStringEscape() override { return u"\\"; }
  UnicodeString GetExtraNameCharacters() override { return UnicodeString(); }

 private:
  int FirstIntOf(const UnicodeString& SQL);
  IZPostgreSQLConnection* PGConnection();
};

// The way from a result's field data to the catalog. TZPostgresResultSetMetadata::LoadColumns
// looks for this interface with dynamic_cast, and without it leaves the columns read-only and
// without a source table.
class IZPGDatabaseMetadata : public virtual IZDatabaseMetadata {
 public:
  static constexpr TGUID IID = MakeGuid("24E96886-F7E3-45F6-86C7-014A3376889F");
  // LoadColumns relies on the shape of these rows: column 4 holds the column's name, column 17 its
  // attribute number, and the rows rise by that number, because the search stops at the first
  // greater one. The result must not be null and must allow BeforeFirst.
  virtual Ref<IZResultSet> GetColumnsByTableOID(std::uint32_t OID) = 0;
};

// Answers the catalog questions by overriding the protected Uncached hooks of the abstract base,
// and adds the lookup by table OID that result sets need.
class TZPostgreSQLDatabaseMetadata : public TZAbstractDatabaseMetadata, public virtual IZPGDatabaseMetadata {
 public:
  using TZAbstractDatabaseMetadata::TZAbstractDatabaseMetadata;

  Ref<IZResultSet> GetColumnsByTableOID(std::uint32_t OID) override;
  // Declaring this overload would hide the base's other ClearCache overloads from callers of this
  // class; the using line below brings them back.
  void ClearCache() override;
  using TZAbstractDatabaseMetadata::ClearCache;
  // A table made again has another OID: the OIDs' tables are asked again.
  void ForgetTable(const UnicodeString& Table) override;
  // The SQL text of the last catalog query (tests check the version branches by it).
  const UnicodeString& LastQuery() const { return FLastQuery; }

  UnicodeString EscapeString(const UnicodeString& Value) override;

 protected:
  Ref<IZDatabaseInfo> CreateDatabaseInfo() override;
  // SchemaPattern and TableNamePattern follow LIKE: % stands for any run of characters and _ for
  // any single one.
  Ref<IZResultSet> UncachedGetTables(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                     const UnicodeString& TableNamePattern,
                                     const TStringDynArray& Types) override;
  Ref<IZResultSet> UncachedGetSchemas() override;
  Ref<IZResultSet> UncachedGetCatalogs() override;
  Ref<IZResultSet> UncachedGetTableTypes() override;
  Ref<IZResultSet> UncachedGetColumns(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                      const UnicodeString& TableNamePattern,
                                      const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> UncachedGetTablePrivileges(const UnicodeString& Catalog,
                                              const UnicodeString& SchemaPattern,
                                              const UnicodeString& TableNamePattern) override;
  // Schema and Table are plain names here and only the column is a pattern. Read as a pattern,
  // my_table would also match myXtable.
  Ref<IZResultSet> UncachedGetColumnPrivileges(const UnicodeString& Catalog, const UnicodeString& Schema,
                                               const UnicodeString& Table,
                                               const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> UncachedGetPrimaryKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                          const UnicodeString& Table) override;
  // Keys held by Table that point to other tables. If orders.customer_id references customers.id,
  // the key is imported for orders.
  Ref<IZResultSet> UncachedGetImportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                           const UnicodeString& Table) override;
  // The opposite direction: keys of other tables that point to Table. The key from orders to
  // customers is exported for customers.
  Ref<IZResultSet> UncachedGetExportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                           const UnicodeString& Table) override;
  // Keys between one given pair of tables. Primary names the referenced table and Foreign the
  // referencing one: for orders.customer_id pointing to customers.id, the primary table is
  // customers and the foreign table orders.
  Ref<IZResultSet> UncachedGetCrossReference(const UnicodeString& PrimaryCatalog,
                                             const UnicodeString& PrimarySchema,
                                             const UnicodeString& PrimaryTable,
                                             const UnicodeString& ForeignCatalog,
                                             const UnicodeString& ForeignSchema,
                                             const UnicodeString& ForeignTable) override;
  Ref<IZResultSet> UncachedGetIndexInfo(const UnicodeString& Catalog, const UnicodeString& Schema,
                                        const UnicodeString& Table, bool Unique, bool Approximate) override;
  Ref<IZResultSet> UncachedGetSequences(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                        const UnicodeString& SequenceNamePattern) override;
  Ref<IZResultSet> UncachedGetCharacterSets() override;
  Ref<IZResultSet> UncachedGetProcedures(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                         const UnicodeString& ProcedureNamePattern) override;
  Ref<IZResultSet> UncachedGetProcedureColumns(const UnicodeString& Catalog,
                                               const UnicodeString& SchemaPattern,
                                               const UnicodeString& ProcedureNamePattern,
                                               const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> UncachedGetVersionColumns(const UnicodeString& Catalog, const UnicodeString& Schema,
                                             const UnicodeString& Table) override;
  Ref<IZResultSet> UncachedGetTypeInfo() override;

 private:
  bool ServerAtLeast(int Major, int Minor);
  Ref<IZResultSet> Query(const UnicodeString& SQL);
  UnicodeString TableTypeSQLExpression(const UnicodeString& TableType, bool UseNamespace);
  // Takes a table OID, as text, beside the parameters of UncachedGetColumns, so that one query can
  // serve the search by name pattern and the search by OID.
  Ref<IZResultSet> InternalUncachedGetColumns(const UnicodeString& Catalog,
                                              const UnicodeString& SchemaPattern,
                                              const UnicodeString& TableNamePattern,
                                              const UnicodeString& ColumnNamePattern,
                                              const UnicodeString& TableOID);
  // Foreign keys from information_schema, each referencing column paired
  // with the referenced column of the same position.
  Ref<IZResultSet> ForeignKeys(const UnicodeString& Conditions, const UnicodeString& OrderBy);
  // Servers before 7.4: the keys read from the referential-integrity triggers.
  Ref<IZResultSet> TriggerForeignKeys(const UnicodeString& PrimarySchema, const UnicodeString& PrimaryTable,
                                      const UnicodeString& ForeignSchema, const UnicodeString& ForeignTable);
  IZPostgreSQLConnection* PGConnection();

  // Ties a table's OID to its column rows. The rows are held by reference, so whoever receives
  // them shares their cursor and has to rewind it before reading, as LoadColumns does.
  struct TZPGTableOID {
    std::uint32_t OID;
    Ref<IZResultSet> ColumnRS;
  };
  // Entries are keyed by OID and not by name, since a result's field data carries only the OID.
  std::vector<TZPGTableOID> fZPGTableOIDArray;
  // Holds one text only: a later catalog query replaces it, so LastQuery has to be read right
  // after the call of interest.
  UnicodeString FLastQuery;
};

// The privilege name of an ACL letter ("r" SELECT ...; "UNKNOWN" for others).
UnicodeString GetPrivilegeName(char16_t Letter);
// The rule code of a referential action ("CASCADE" 0 ... 7 for others).
int GetRuleType(const UnicodeString& Rule);
// The elements of a server array text such as {a,"b c"}.
std::vector<UnicodeString> ParseACLArray(const UnicodeString& Value);
// One ACL element "grantee=letters/grantor": the grantee (PUBLIC when empty)
// and per privilege letter whether "*" (the grant option) follows it. False
// for an element without "=".
struct TZACLPrivilege {
  char16_t Letter;
  bool Grantable;
};
// For "clerk=r*w/owner" the grantee is clerk, with r grantable and w not; for "=r/owner" the
// grantee is PUBLIC with r alone.
bool ParseACLItem(const UnicodeString& Item, UnicodeString& Grantee, std::vector<TZACLPrivilege>& Privileges);

// Callers get the abstract class, so creating the metadata does not tie them to
// TZPostgreSQLDatabaseMetadata.
TZAbstractDatabaseMetadata* CreatePostgreSQLMetadata(TZPostgreSQLConnection* Connection, const TZURL* Url);

}  // namespace tmx
