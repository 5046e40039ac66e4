// The MySQL / MariaDB database information and catalog metadata: capability
// answers, and catalog answers built from SHOW statements, the mysql schema
// and INFORMATION_SCHEMA, including stored routines and their parameters.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "src/dbc/ZDbcMetadata.h"

namespace tmx {

class TZAbstractConnection;

// What the server tells of a table's storage: whether its engine can take a
// statement back (InnoDB can; MyISAM, Aria and the other engines without
// transactions cannot, nor can a view, whose engine the server does not
// name), and how many columns it has.
struct TZMySQLTableStorage {
  bool TakesBack = false;
  int ColumnCount = 0;
};

// What the connection tells its metadata when it opens.
class IZMySQLDatabaseMetadata : public virtual IZDatabaseMetadata {
 public:
  static constexpr TGUID IID = MakeGuid("7F3B1C52-2E59-4D1A-9C0B-61D4A8E2F913");

  // Column answers that depend on the BIT(1) setting are dropped when it changes.
  virtual void SetMySQL_FieldType_Bit_1_IsBoolean(bool Value) = 0;
  virtual void SetDataBaseName(const UnicodeString& Value) = 0;
  // Asked of INFORMATION_SCHEMA once per table (the current database when
  // Catalog is empty) until the cache is cleared.
  virtual TZMySQLTableStorage GetTableStorage(const UnicodeString& Catalog, const UnicodeString& Table) = 0;
};

class TZMySQLDatabaseInfo : public TZAbstractDatabaseInfo {
 public:
  explicit TZMySQLDatabaseInfo(TZAbstractDatabaseMetadata* Metadata);

  UnicodeString GetDatabaseProductName() override { return u"MySQL"; }
  UnicodeString GetDatabaseProductVersion() override { return u"3+"; }
  UnicodeString GetDriverName() override { return u"Tramontix Database Connectivity Driver for MySQL"; }
  int GetDriverMajorVersion() override { return 1; }
  int GetDriverMinorVersion() override { return 1; }
  bool SupportsOrderByUnrelated() override;
  bool SupportsGroupByUnrelated() override { return false; }
  bool SupportsGroupByBeyondSelect() override { return true; }
  bool SupportsMultipleResultSets() override { return true; }
  bool SupportsIntegrityEnhancementFacility() override { return false; }
  bool SupportsCatalogsInDataManipulation() override;
  bool SupportsCatalogsInTableDefinitions() override { return false; }
  bool SupportsSubqueriesInComparisons() override { return true; }
  bool SupportsUnionAll() override;
  bool SupportsOpenStatementsAcrossCommit() override { return false; }
  bool SupportsOpenStatementsAcrossRollback() override { return false; }
  bool SupportsTransactionIsolationLevel(TZTransactIsolationLevel Level) override { return Level != tiNone; }
  bool SupportsDataDefinitionAndDataManipulationTransactions() override { return true; }
  bool SupportsDataManipulationTransactionsOnly() override;
  // Fractional seconds are kept since MySQL 5.6.4 (and by every MariaDB 10).
  bool SupportsMilliSeconds() override;
  int GetMaxBinaryLiteralLength() override { return 16777208; }
  int GetMaxCharLiteralLength() override { return 16777208; }
  int GetMaxColumnNameLength() override { return 64; }
  int GetMaxColumnsInGroupBy() override { return 16; }
  int GetMaxColumnsInIndex() override { return 16; }
  int GetMaxColumnsInOrderBy() override { return 16; }
  int GetMaxColumnsInSelect() override { return 256; }
  int GetMaxColumnsInTable() override { return 512; }
  int GetMaxConnections() override { return 0; }
  int GetMaxCursorNameLength() override { return 64; }
  int GetMaxIndexLength() override { return 128; }
  int GetMaxCatalogNameLength() override { return 32; }
  int GetMaxRowSize() override { return 2147483639; }
  int GetMaxStatementLength() override { return 65531; }
  int GetMaxStatements() override { return 0; }
  int GetMaxTableNameLength() override { return 64; }
  int GetMaxTablesInSelect() override { return 256; }
  int GetMaxUserNameLength() override { return 16; }
  bool DoesMaxRowSizeIncludeBlobs() override { return true; }
  bool UsesLocalFilePerTable() override { return true; }
  bool StoresLowerCaseIdentifiers() override { return true; }
  bool StoresMixedCaseIdentifiers() override { return false; }
  TZTransactIsolationLevel GetDefaultTransactionIsolation() override { return tiRepeatableRead; }
  UnicodeString GetSchemaTerm() override { return UnicodeString(); }
  UnicodeString GetProcedureTerm() override { return UnicodeString(); }
  UnicodeString GetCatalogTerm() override { return u"Database"; }
  UnicodeString GetSQLKeywords() override;
  UnicodeString GetNumericFunctions() override;
  UnicodeString GetStringFunctions() override;
  UnicodeString GetSystemFunctions() override;
  UnicodeString GetTimeDateFunctions() override;
  UnicodeString GetSearchStringEscape() override { return u"\\"; }
  UnicodeString GetExtraNameCharacters() override { return UnicodeString(); }

 private:
  // The server's major and minor version, asked anew on every call.
  void GetVersion(int& Major, int& Minor);
};

// One procedure parameter declaration of mysql.proc: mode ("IN", "OUT",
// "INOUT", "RETURNS"), name (may be empty) and type text.
struct TZMySQLParamDeclaration {
  UnicodeString Mode;
  UnicodeString Name;
  UnicodeString TypeText;
};
// The declarations of a parameter list (and of a RETURNS text, when given),
// commas inside a type's parentheses kept ("DECIMAL(10,2)", "ENUM('a','b')").
std::vector<TZMySQLParamDeclaration> DecomposeMySQLParamList(const UnicodeString& Params,
                                                             const UnicodeString& Returns);
// The SQL type and precision of an INFORMATION_SCHEMA.PARAMETERS row; the
// precision is -1 where the type carries none.
void MysqlTypeToTramontix(const UnicodeString& TypeName, std::int64_t NumericPrecision,
                          std::int64_t NumericScale, std::int64_t CharacterMaximumLength, TZSQLType& SQLType,
                          std::int64_t& Precision);

class TZMySQLDatabaseMetadata : public TZAbstractDatabaseMetadata, public virtual IZMySQLDatabaseMetadata {
 public:
  TZMySQLDatabaseMetadata(TZAbstractConnection* Connection, const TZURL* Url);
  ~TZMySQLDatabaseMetadata() override;

  void SetMySQL_FieldType_Bit_1_IsBoolean(bool Value) override;
  void SetDataBaseName(const UnicodeString& Value) override { FDatabase = Value; }
  TZMySQLTableStorage GetTableStorage(const UnicodeString& Catalog, const UnicodeString& Table) override;
  void ClearCache() override;
  void ClearCache(const UnicodeString& Key) override;
  // Strips identifier quotes only: table names compare as the server's
  // lower_case_table_names says, which a client-side case change would break.
  UnicodeString NormalizePatternCase(const UnicodeString& Pattern) override;
  // A string literal escaped by the client library for this connection.
  UnicodeString EscapeString(const UnicodeString& Value) override;

  bool isMySQL();
  bool isMariaDB();

 protected:
  Ref<IZDatabaseInfo> CreateDatabaseInfo() override;
  Ref<IZResultSet> UncachedGetTables(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                     const UnicodeString& TableNamePattern,
                                     const TStringDynArray& Types) override;
  Ref<IZResultSet> UncachedGetCatalogs() override;
  Ref<IZResultSet> UncachedGetTableTypes() override;
  Ref<IZResultSet> UncachedGetColumns(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                      const UnicodeString& TableNamePattern,
                                      const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> UncachedGetTablePrivileges(const UnicodeString& Catalog,
                                              const UnicodeString& SchemaPattern,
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
  Ref<IZResultSet> UncachedGetCrossReference(const UnicodeString& PrimaryCatalog,
                                             const UnicodeString& PrimarySchema,
                                             const UnicodeString& PrimaryTable,
                                             const UnicodeString& ForeignCatalog,
                                             const UnicodeString& ForeignSchema,
                                             const UnicodeString& ForeignTable) override;
  Ref<IZResultSet> UncachedGetIndexInfo(const UnicodeString& Catalog, const UnicodeString& Schema,
                                        const UnicodeString& Table, bool Unique, bool Approximate) override;
  Ref<IZResultSet> UncachedGetCollationAndCharSet(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                  const UnicodeString& TableName,
                                                  const UnicodeString& ColumnName) override;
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

  virtual Ref<IZResultSet> GetProceduresFromInformationSchema(const UnicodeString& Catalog,
                                                              const UnicodeString& SchemaPattern,
                                                              const UnicodeString& ProcedureNamePattern);
  virtual Ref<IZResultSet> GetProceduresFromProcTable(const UnicodeString& Catalog,
                                                      const UnicodeString& SchemaPattern,
                                                      const UnicodeString& ProcedureNamePattern);
  virtual Ref<IZResultSet> GetProcedureColumnsFromProcTable(const UnicodeString& Catalog,
                                                            const UnicodeString& SchemaPattern,
                                                            const UnicodeString& ProcedureNamePattern);
  virtual Ref<IZResultSet> GetProcedureColumnsFromInformationSchema(
      const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
      const UnicodeString& ProcedureNamePattern);

 private:
  class TQuery;

  // The catalog (given catalog, else schema pattern, else the current
  // database) and the name pattern ("%" for none).
  void GetCatalogAndNamePattern(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                const UnicodeString& NamePattern, UnicodeString& OutCatalog,
                                UnicodeString& OutNamePattern);
  // A name in backquotes, inner backquotes doubled.
  static UnicodeString QuoteName(const UnicodeString& Name);
  // Column = the literal of Name (an exact name, not a pattern).
  UnicodeString NameEquals(const UnicodeString& Column, const UnicodeString& Name);
  static void CheckTableGiven(const UnicodeString& Table);
  bool ServerRoutinesInInformationSchema();
  // The rows of a foreign-key question, read from INFORMATION_SCHEMA.
  Ref<IZResultSet> ForeignKeys(const UnicodeString& Conditions, const UnicodeString& OrderBy);
  void FillColumnRows(IZVirtualResultSet& Result, TQuery& Query, const UnicodeString& Catalog,
                      const UnicodeString& Table, bool& DependsOnBit1);
  UnicodeString ColumnDefault(TQuery& Query, int DefaultColumn, TZSQLType Type, const UnicodeString& BaseType,
                              const UnicodeString& Detail, bool& HasDefault);
  void DetectServerType();

  TStringList FInfo;
  bool FMySQL_FieldType_Bit_1_IsBoolean = false;
  std::vector<Ref<IZResultSet>> FBoolCachedResultSets;
  bool FIsMariaDB = false;
  bool FIsMySQL = false;
  bool FKnowServerType = false;
  std::map<std::pair<UnicodeString, UnicodeString>, TZMySQLTableStorage> FTableStorages;
};

}  // namespace tmx
