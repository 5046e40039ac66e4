// The Firebird / InterBase database information and catalog metadata: the
// server's product and version (and the features that follow from it), the
// capability answers, and catalog answers read from the server's RDB$ tables.
#pragma once

#include "src/dbc/ZDbcMetadata.h"

namespace tmx {

class TZAbstractConnection;

// What the rest of the driver asks about the server it talks to.
class IZInterbaseDatabaseInfo : public virtual IZDatabaseInfo {
 public:
  // The identifier belongs to this interface alone; an interface derived from it needs an
  // identifier of its own to be told apart.
  static constexpr TGUID IID = MakeGuid("5A0F6C2E-93B1-4D7B-8E0A-2C41D9B7F360");

  // InterBase and Firebird number their releases separately, so a test of GetHostVersion for a
  // feature means little until this answer is known as well.
  virtual bool HostIsFireBird() = 0;
  virtual int GetHostVersion() = 0;
  virtual bool SupportsNextValueFor() = 0;
  virtual bool SupportsTrim() = 0;
  virtual bool SupportsBinaryInSQL() = 0;
  virtual int GetMaxSQLDASize() = 0;
  // Reads the server's version text once (nothing when it is known).
  virtual void CollectServerInformations() = 0;
};

// Answers that differ from the framework's defaults; the others stand.
class TZInterbase6DatabaseInfo : public TZAbstractDatabaseInfo, public virtual IZInterbaseDatabaseInfo {
 public:
  // No server text is passed in here, so the version fields start from the initial values given
  // with their declarations. They take real values only through a version text.
  explicit TZInterbase6DatabaseInfo(TZAbstractDatabaseMetadata* Metadata);

  // Returns the stored field and does not itself cause the version text to be read. While no text
  // has been taken in, the answer is the initial false, the same as for an InterBase server, so
  // callers need CollectServerInformations to have run first.
  bool HostIsFireBird() override { return FIsFireBird; }
  // Like HostIsFireBird, this reads nothing from the server. The initial 0 is lower than any real
  // version, so a test for "at least version n" fails until the text is known.
  int GetHostVersion() override { return FHostVersion; }
  bool SupportsNextValueFor() override;
  bool SupportsTrim() override;
  bool SupportsBinaryInSQL() override;
  int GetMaxSQLDASize() override;
  void CollectServerInformations() override;
  // Takes a server's version text as the server reports it ("LI-V3.0.11.33637
  // Firebird 3.0"): product, product version and host version follow from it.
  void SetServerVersion(const UnicodeString& VersionText);

  UnicodeString GetDatabaseProductName() override;
  UnicodeString GetDatabaseProductVersion() override { return FProductVersion; }
  UnicodeString GetDriverName() override {
    return u"Tramontix Database Connectivity Driver for Interbase and Firebird";
  }
  UnicodeString GetServerVersion() override { return FServerVersion; }

  bool SupportsMixedCaseIdentifiers() override { return true; }
  // The server folds unquoted names to upper case: a table created as Customer is listed in the
  // system tables as CUSTOMER, and a lookup has to use that spelling.
  bool StoresUpperCaseIdentifiers() override { return true; }
  // Names created in double quotes keep their case, so "Customer" and CUSTOMER can be two
  // different tables and a quoted name must not be folded before it is looked up.
  bool StoresMixedCaseQuotedIdentifiers() override { return true; }
  bool SupportsGroupByBeyondSelect() override { return true; }
  bool SupportsPositionedDelete() override { return true; }
  bool SupportsPositionedUpdate() override { return true; }
  bool SupportsSelectForUpdate() override { return true; }
  bool SupportsStoredProcedures() override { return true; }
  bool SupportsSubqueriesInComparisons() override { return true; }
  bool SupportsSubqueriesInExists() override { return true; }
  bool SupportsSubqueriesInQuantifieds() override { return true; }
  bool SupportsCorrelatedSubqueries() override { return true; }
  bool SupportsUnion() override { return true; }
  bool SupportsUnionAll() override { return true; }
  bool SupportsArrayBindings() override { return true; }

  bool StoresMixedCaseIdentifiers() override { return false; }
  bool SupportsExpressionsInOrderBy() override { return false; }
  bool DoesMaxRowSizeIncludeBlobs() override { return false; }

  int GetMaxCharLiteralLength() override { return 1024; }
  // The length limits here and below are constants. They do not follow FHostVersion, so the answer
  // is the same for each server the driver connects to.
  int GetMaxColumnNameLength() override { return 31; }
  int GetMaxColumnsInGroupBy() override { return 16; }
  int GetMaxColumnsInIndex() override { return 16; }
  int GetMaxColumnsInOrderBy() override { return 16; }
  int GetMaxColumnsInSelect() override { return 32767; }
  int GetMaxColumnsInTable() override { return 32767; }
  int GetMaxCursorNameLength() override { return 31; }
  int GetMaxIndexLength() override { return 198; }
  int GetMaxCatalogNameLength() override { return 27; }
  int GetMaxRowSize() override { return 32664; }
  int GetMaxStatementLength() override { return 640; }
  int GetMaxTableNameLength() override { return 31; }
  int GetMaxTablesInSelect() override { return 16; }
  int GetMaxUserNameLength() override { return 31; }

  // ComposeTPBLines turns this level into isc_tpb_consistency, which locks whole tables and so
  // restricts other transactions far more than the snapshot of tiRepeatableRead.
  TZTransactIsolationLevel GetDefaultTransactionIsolation() override { return tiSerializable; }
  // The server has no dirty reads, so that one level is refused. Any other value of the
  // enumeration is answered with true, including one added later.
  bool SupportsTransactionIsolationLevel(TZTransactIsolationLevel Level) override {
    return Level != tiReadUncommitted;
  }
  bool SupportsResultSetType(TZResultSetType Type) override { return Type == rtScrollInsensitive; }
  // Both conditions must hold: a scroll-insensitive result set that is to be updatable gets false,
  // and so does a read-only one of another type.
  bool SupportsResultSetConcurrency(TZResultSetType Type, TZResultSetConcurrency Concurrency) override {
    return Type == rtScrollInsensitive && Concurrency == rcReadOnly;
  }

  // The server has neither schemas nor catalogs to put before a name. The empty terms here and
  // below, with the empty separator, tell callers to leave object names unqualified.
  UnicodeString GetSchemaTerm() override { return UnicodeString(); }
  UnicodeString GetProcedureTerm() override { return u"PROCEDURE"; }
  UnicodeString GetCatalogTerm() override { return UnicodeString(); }
  UnicodeString GetCatalogSeparator() override { return UnicodeString(); }
  UnicodeString GetSQLKeywords() override;
  // The literal is a single backslash. In a name pattern the underscore matches any one character,
  // so ORDER_1 also finds ORDERS1; written as ORDER\_1 it finds only the name itself.
  UnicodeString GetSearchStringEscape() override { return u"\\"; }
  // The dollar sign may stand in an unquoted name, as it does in the server's own RDB$ tables, so
  // it is no reason to quote.
  UnicodeString GetExtraNameCharacters() override { return u"$"; }

 private:
  // Checks the product before the number, so an InterBase server gets false however high its
  // version is. With the initial field values it is false too, which means features are off until
  // the version text has been taken in.
  bool IsFirebirdFrom(int Version) const { return FIsFireBird && FHostVersion >= Version; }

  // These four fields describe one server and belong to one version text. Changing one without the
  // others would make the product, the version and the feature answers disagree.
  bool FIsFireBird = false;
  UnicodeString FServerVersion;
  UnicodeString FProductVersion;
  int FHostVersion = 0;
};

// Supplies the server-specific half of the metadata: the protected Uncached methods override hooks
// of the framework class and each return a result set. Rows that need converting pass through the
// Fill helpers into an in-memory result, while CopiedAnswer serves queries whose rows can be taken
// over as they are.
class TZInterbase6DatabaseMetadata : public TZAbstractDatabaseMetadata {
 public:
  TZInterbase6DatabaseMetadata(TZAbstractConnection* Connection, const TZURL* Url);
  ~TZInterbase6DatabaseMetadata() override;

  // The condition of a name pattern; patterns with wildcards compare with the
  // trimmed, blank-padded system-table names and need a server with TRIM.
  UnicodeString ConstructNameCondition(const UnicodeString& Pattern, const UnicodeString& Column) override;
  // From now on the answers carry UTF-8 text settings of their own (the
  // database's character set is NONE, so the catalog's names are not in the
  // client's character set).
  void SetUTF8CodePageInfo();
  // Gives access to the product and version questions that the general IZDatabaseInfo lacks; code
  // that builds catalog queries needs them to suit the server's release.
  Ref<IZInterbaseDatabaseInfo> InterbaseInfo();

 protected:
  // The declared result is the general interface, but InterbaseInfo promises the driver's own, so
  // the object made here has to implement both.
  Ref<IZDatabaseInfo> CreateDatabaseInfo() override;
  // Catalog and SchemaPattern are part of the overridden signature, although this driver reports
  // empty terms for both.
  Ref<IZResultSet> UncachedGetTables(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                     const UnicodeString& TableNamePattern,
                                     const TStringDynArray& Types) override;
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
  // The side that owns the primary key comes first and the referencing side second. All six
  // arguments have the same type, so exchanging the two sides compiles and asks for the opposite
  // relation.
  Ref<IZResultSet> UncachedGetCrossReference(const UnicodeString& PrimaryCatalog,
                                             const UnicodeString& PrimarySchema,
                                             const UnicodeString& PrimaryTable,
                                             const UnicodeString& ForeignCatalog,
                                             const UnicodeString& ForeignSchema,
                                             const UnicodeString& ForeignTable) override;
  // Unique and Approximate are neighbouring flags of one type, so the compiler will not notice
  // them being swapped.
  Ref<IZResultSet> UncachedGetIndexInfo(const UnicodeString& Catalog, const UnicodeString& Schema,
                                        const UnicodeString& Table, bool Unique, bool Approximate) override;
  Ref<IZResultSet> UncachedGetSequences(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                        const UnicodeString& SequenceNamePattern) override;
  Ref<IZResultSet> UncachedGetTriggers(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                       const UnicodeString& TableNamePattern,
                                       const UnicodeString& TriggerNamePattern) override;
  Ref<IZResultSet> UncachedGetCollationAndCharSet(const UnicodeString& Catalog,
                                                  const UnicodeString& SchemaPattern,
                                                  const UnicodeString& TableNamePattern,
                                                  const UnicodeString& ColumnNamePattern) override;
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
  // Declared only by name, which is enough because the helpers below take it by reference. Its
  // definition can change without touching the users of this header.
  class TQuery;

  // The server's version text names InterBase 5, whose catalog lacks
  // default values and precision.
  bool IsInterbase5();
  // The server keeps a null flag of each procedure parameter's own.
  bool HasParameterNullFlag();
  // Every row of the query, copied into an answer of that layout.
  Ref<IZResultSet> CopiedAnswer(const UnicodeString& SQL, const TZMetadataColumnDefs& Layout);
  TZControlsCodePage ControlsCodePage() const;
  // Writes to the in-memory answer and reads from the query. Both are references, so the caller
  // keeps ownership of the two objects.
  void FillColumnRow(IZVirtualResultSet& Result, TQuery& Query);
  void FillProcedureColumnRow(IZVirtualResultSet& Result, TQuery& Query);
  void FillCollationRow(IZVirtualResultSet& Result, TQuery& Query, bool DatabaseForm,
                        const UnicodeString& DBName, const UnicodeString& Table, const UnicodeString& Column);

  // Held by value, so the UTF-8 settings made by SetUTF8CodePageInfo apply to the metadata answers
  // and leave the connection's own settings as they are.
  TZConSettings FMetaConSettings;
};

}  // namespace tmx
