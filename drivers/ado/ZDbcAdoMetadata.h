// The database information and catalog metadata of the ADO driver. The
// information comes from the data source's own answers (read when the
// connection opens); catalog questions are answered from the provider's
// schema rowsets (the ODBC catalog functions), copied into the library's
// catalog result sets.
#pragma once

#include <vector>

#include "drivers/ado/ZAdoObjects.h"
#include "src/dbc/ZDbcMetadata.h"

namespace tmx {

// The base is virtual so that an implementation that also reaches IZDatabaseInfo along another
// virtual path holds a single copy of it. What this interface adds is the step that fills the
// answers from an open connection; a holder of a plain IZDatabaseInfo can ask questions but cannot
// trigger that step.
class IZOleDBDatabaseInfo : public virtual IZDatabaseInfo {
 public:
  static constexpr TGUID IID = MakeGuid("6F4C3E1A-3B8C-4E55-9E0B-2A0E1F6C9D41");
  // Reads the data source's answers from the open connection.
  virtual void InitilizePropertiesFromDBInfo(ado::Connection& Connection) = 0;
};

// Answers from the data source's information properties (zero, empty or
// false until the connection has read them), and the constants of an ADO
// data source.
class TZAdoDatabaseInfo : public TZAbstractDatabaseInfo, public virtual IZOleDBDatabaseInfo {
 public:
  // Takes the metadata object and no connection, so a newly built object has nothing from the data
  // source yet. It gives its defaults until one of the two InitilizePropertiesFromDBInfo overloads
  // has run.
  explicit TZAdoDatabaseInfo(TZAbstractDatabaseMetadata* Metadata);

  // Needs a connection that is already open. The overload below takes a filled ado::DataSourceInfo
  // instead and so needs none.
  void InitilizePropertiesFromDBInfo(ado::Connection& Connection) override;
  // Takes the data source's answers as read.
  void InitilizePropertiesFromDBInfo(const ado::DataSourceInfo& Info);
  bool SupportsMultipleStorageObjects() const { return FInfo.SupportsMultipleStorageObjects; }

  UnicodeString GetDatabaseProductName() override { return FInfo.DbmsName; }
  UnicodeString GetDatabaseProductVersion() override { return FInfo.DbmsVersion; }
  UnicodeString GetDriverName() override { return FInfo.DriverName; }
  UnicodeString GetDriverVersion() override { return FInfo.DriverVersion; }
  // The data source behind may be any (SQLite's keeps any number).
  bool RoundsDecimalsToTheirScale() override { return false; }
  int GetDriverMajorVersion() override;
  int GetDriverMinorVersion() override;
  UnicodeString GetServerVersion() override { return FInfo.DbmsVersion; }

  // IdentifierCase is compared as a whole value, not tested bit by bit. 4 answers true here, while
  // 1, 2 and 8 answer the StoresUpperCase, StoresLowerCase and StoresMixedCase methods further
  // down, so at most one of the four is true and a value of 0 leaves them all false.
  // QuotedIdentifierCase follows the same scheme on its own field, since a source may treat quoted
  // names differently.
  bool SupportsMixedCaseIdentifiers() override { return FInfo.IdentifierCase == 4; }
  bool SupportsMixedCaseQuotedIdentifiers() override { return FInfo.QuotedIdentifierCase == 4; }
  bool SupportsExpressionsInOrderBy() override { return true; }
  // The source reports the restriction and this method the freedom, hence the negation. Unlike the
  // plain flags, it therefore answers true while FInfo still holds its defaults.
  bool SupportsOrderByUnrelated() override { return !FInfo.OrderByColumnsInSelect; }
  // GroupBy is one value out of several, not a mask. With 0 there is no GROUP BY at all; with 1
  // this method is true while SupportsGroupByUnrelated and SupportsGroupByBeyondSelect are both
  // false.
  bool SupportsGroupBy() override { return FInfo.GroupBy != 0; }
  // A GROUP BY may name a column outside the select list: it has no relation
  // to it, or it may go beyond it.
  bool SupportsGroupByUnrelated() override { return FInfo.GroupBy == 4 || SupportsGroupByBeyondSelect(); }
  // It may name columns beyond the select list once it holds all of them:
  // so it does when it contains the list (2), has no relation to it (4) or
  // takes SQL-92's COLLATE (8, the full grouping that includes both).
  bool SupportsGroupByBeyondSelect() override {
    // Compare for equality here and do not turn this into a bit test: the values are alternatives.
    // With 2, for example, this returns true and SupportsGroupByUnrelated follows it.
    return FInfo.GroupBy == 2 || FInfo.GroupBy == 4 || FInfo.GroupBy == 8;
  }
  bool SupportsMultipleResultSets() override { return FInfo.SupportsMultipleResults; }
  // SqlSupport is a mask, and each grammar method tests its own bit without inferring lower levels
  // from higher ones. For example 0x13 is 0x10 + 2 + 1, so minimum, core and ANSI 92 entry level
  // are true, while extended, intermediate, full and integrity enhancement are false.
  bool SupportsMinimumSQLGrammar() override { return (FInfo.SqlSupport & 1) != 0; }
  bool SupportsCoreSQLGrammar() override { return (FInfo.SqlSupport & 2) != 0; }
  bool SupportsExtendedSQLGrammar() override { return (FInfo.SqlSupport & 4) != 0; }
  bool SupportsANSI92EntryLevelSQL() override { return (FInfo.SqlSupport & 0x10) != 0; }
  bool SupportsANSI92IntermediateSQL() override { return (FInfo.SqlSupport & 0x40) != 0; }
  bool SupportsANSI92FullSQL() override { return (FInfo.SqlSupport & 0x80) != 0; }
  bool SupportsIntegrityEnhancementFacility() override { return (FInfo.SqlSupport & 8) != 0; }
  // SchemaUsage is a mask with one bit for each kind of statement. A value of 5 (4 + 1) allows a
  // schema name in data manipulation and index definitions, but not in table or privilege
  // definitions.
  bool SupportsSchemasInDataManipulation() override { return (FInfo.SchemaUsage & 1) != 0; }
  bool SupportsSchemasInProcedureCalls() override {
    // No bit of SchemaUsage is read for procedure calls, so the answer follows the one for table
    // definitions. As SupportsStoredProcedures is a constant true in this class, bit 2 alone
    // decides; a subclass that overrides it with false turns this off too.
    return SupportsStoredProcedures() && SupportsSchemasInTableDefinitions();
  }
  bool SupportsSchemasInTableDefinitions() override { return (FInfo.SchemaUsage & 2) != 0; }
  bool SupportsSchemasInIndexDefinitions() override { return (FInfo.SchemaUsage & 4) != 0; }
  bool SupportsSchemasInPrivilegeDefinitions() override { return (FInfo.SchemaUsage & 8) != 0; }
  // CatalogUsage uses the same bits as SchemaUsage, and the procedure call answer is derived in
  // the same way. The two masks are independent: a source may take schema names where it refuses
  // catalog names.
  bool SupportsCatalogsInDataManipulation() override { return (FInfo.CatalogUsage & 1) != 0; }
  bool SupportsCatalogsInProcedureCalls() override {
    return SupportsStoredProcedures() && SupportsCatalogsInTableDefinitions();
  }
  bool SupportsCatalogsInTableDefinitions() override { return (FInfo.CatalogUsage & 2) != 0; }
  bool SupportsCatalogsInIndexDefinitions() override { return (FInfo.CatalogUsage & 4) != 0; }
  bool SupportsCatalogsInPrivilegeDefinitions() override { return (FInfo.CatalogUsage & 8) != 0; }
  bool SupportsOverloadPrefixInStoredProcedureName() override { return true; }
  bool SupportsParameterBinding() override { return FInfo.SupportsMultipleParamSets; }
  // This answer and the constant ones after it hold for whichever source is behind the connection;
  // they are not read from it and do not change when FInfo is filled.
  bool SupportsPositionedDelete() override { return true; }
  bool SupportsPositionedUpdate() override { return true; }
  bool SupportsSelectForUpdate() override { return true; }
  bool SupportsStoredProcedures() override { return true; }
  // Subqueries is a mask over the places where a subquery may stand, with bit 1 for correlated
  // ones. A value of 6 (4 + 2) allows comparisons and EXISTS, but not IN, quantified predicates or
  // correlated subqueries.
  bool SupportsSubqueriesInComparisons() override { return (FInfo.Subqueries & 2) != 0; }
  bool SupportsSubqueriesInExists() override { return (FInfo.Subqueries & 4) != 0; }
  bool SupportsSubqueriesInIns() override { return (FInfo.Subqueries & 8) != 0; }
  bool SupportsSubqueriesInQuantifieds() override { return (FInfo.Subqueries & 0x10) != 0; }
  bool SupportsCorrelatedSubqueries() override { return (FInfo.Subqueries & 1) != 0; }
  bool SupportsUnion() override { return true; }
  bool SupportsUnionAll() override { return true; }
  // Cursors and statements share one reported behaviour, so the cursor and statement methods
  // always agree. Commit and rollback have a field each and may differ: a source can keep cursors
  // open over a commit and lose them on a rollback.
  bool SupportsOpenCursorsAcrossCommit() override { return FInfo.PrepareCommitBehavior == 2; }
  bool SupportsOpenCursorsAcrossRollback() override { return FInfo.PrepareAbortBehavior == 2; }
  bool SupportsOpenStatementsAcrossCommit() override { return FInfo.PrepareCommitBehavior == 2; }
  bool SupportsOpenStatementsAcrossRollback() override { return FInfo.PrepareAbortBehavior == 2; }
  // One reported isolation level is enough to count as transaction support. With the default of 0
  // the answer is false, so ask only after the connection has filled FInfo.
  bool SupportsTransactions() override { return FInfo.SupportedIsolationLevels != 0; }
  bool SupportsTransactionIsolationLevel(TZTransactIsolationLevel Level) override;
  bool SupportsDataDefinitionAndDataManipulationTransactions() override {
    // Four methods share the TransactionDdl mask: 8 here, 1 for data manipulation only, and 2 and
    // 4 for the DataDefinition methods near the end of the class. With a value of 2 only
    // DataDefinitionCausesTransactionCommit is true.
    return (FInfo.TransactionDdl & 8) != 0;
  }
  bool SupportsDataManipulationTransactionsOnly() override { return (FInfo.TransactionDdl & 1) != 0; }
  // The parameters here and in the next method are unnamed because they do not influence the
  // answer: each type and concurrency is accepted.
  bool SupportsResultSetType(TZResultSetType) override { return true; }
  bool SupportsResultSetConcurrency(TZResultSetType, TZResultSetConcurrency) override { return true; }
  bool SupportsNonEscapedSearchStrings() override { return true; }
  // SupportsUpdateAutoIncrementFields stays the base's true: the ODBC
  // sources take a generated key the caller writes, and refusing it would
  // drop the caller's value.
  // Arrays run row by row on the prepared command.
  bool SupportsArrayBindings() override { return true; }

  int GetMaxBinaryLiteralLength() override { return 16000; }
  int GetMaxCharLiteralLength() override { return 8000; }
  // This is the one name length taken from the data source; the limits for table, schema, catalog,
  // procedure, cursor and user names are constants. It is 0 until FInfo has been filled, so code
  // that sizes a buffer or cuts a name by it must run after that.
  int GetMaxColumnNameLength() override { return FInfo.MaxIdentifierLength; }
  int GetMaxColumnsInGroupBy() override { return 0; }
  int GetMaxColumnsInIndex() override { return 16; }
  int GetMaxColumnsInOrderBy() override { return 0; }
  int GetMaxColumnsInSelect() override { return 4096; }
  int GetMaxColumnsInTable() override { return 1024; }
  int GetMaxConnections() override { return 0; }
  int GetMaxCursorNameLength() override { return 128; }
  int GetMaxIndexLength() override { return 900; }
  int GetMaxSchemaNameLength() override { return 128; }
  int GetMaxProcedureNameLength() override { return 128; }
  int GetMaxCatalogNameLength() override { return 128; }
  // Read this together with DoesMaxRowSizeIncludeBlobs, which tells whether blob data counts
  // towards the limit.
  int GetMaxRowSize() override { return FInfo.MaxRowSize; }
  int GetMaxStatementLength() override { return 0; }
  int GetMaxStatements() override { return 0; }
  int GetMaxTableNameLength() override { return 128; }
  int GetMaxTablesInSelect() override { return 256; }
  int GetMaxUserNameLength() override { return 128; }

  bool DoesMaxRowSizeIncludeBlobs() override { return FInfo.MaxRowSizeIncludesBlob; }
  // NullCollation is one value, so at most one of these four methods is true: 2 high, 4 low, 8 at
  // the start, 1 at the end. High and low depend on the sort direction, while start and end do
  // not. With 0 all four are false, and a caller cannot rely on a position for nulls.
  bool NullsAreSortedHigh() override { return FInfo.NullCollation == 2; }
  bool NullsAreSortedLow() override { return FInfo.NullCollation == 4; }
  bool NullsAreSortedAtStart() override { return FInfo.NullCollation == 8; }
  bool NullsAreSortedAtEnd() override { return FInfo.NullCollation == 1; }
  bool NullPlusNonNullIsNull() override { return FInfo.ConcatNullIsNull; }
  bool UsesLocalFilePerTable() override { return false; }
  bool StoresUpperCaseIdentifiers() override { return FInfo.IdentifierCase == 1; }
  bool StoresLowerCaseIdentifiers() override { return FInfo.IdentifierCase == 2; }
  bool StoresMixedCaseIdentifiers() override { return FInfo.IdentifierCase == 8; }
  bool StoresUpperCaseQuotedIdentifiers() override { return FInfo.QuotedIdentifierCase == 1; }
  bool StoresLowerCaseQuotedIdentifiers() override { return FInfo.QuotedIdentifierCase == 2; }
  bool StoresMixedCaseQuotedIdentifiers() override { return FInfo.QuotedIdentifierCase == 8; }
  TZTransactIsolationLevel GetDefaultTransactionIsolation() override;
  bool DataDefinitionCausesTransactionCommit() override { return (FInfo.TransactionDdl & 2) != 0; }
  bool DataDefinitionIgnoredInTransactions() override { return (FInfo.TransactionDdl & 4) != 0; }

  UnicodeString GetSchemaTerm() override { return FInfo.SchemaTerm; }
  UnicodeString GetProcedureTerm() override { return FInfo.ProcedureTerm; }
  UnicodeString GetCatalogTerm() override { return FInfo.CatalogTerm; }
  UnicodeString GetCatalogSeparator() override { return u"."; }
  UnicodeString GetNumericFunctions() override;
  UnicodeString GetStringFunctions() override;
  UnicodeString GetSystemFunctions() override;
  UnicodeString GetTimeDateFunctions() override;
  UnicodeString GetSearchStringEscape() override;
  UnicodeString GetExtraNameCharacters() override { return u"@$#"; }

 private:
  // The methods above read this on each call and keep no copies, so filling it changes their
  // answers at once. Anything a caller stored earlier from those methods stays at the old value.
  ado::DataSourceInfo FInfo;
  bool FQuotesFromUrl = false;
};

// Each catalog question arrives at one of the protected overrides. Answer is the common path for
// them: it takes the result columns, the schema rowset to open, the restrictions to open it with
// and the column copies to make. ConvertCatalogCode is the hook that turns ODBC codes into the
// library's own during such a copy.
class TZAdoDatabaseMetadata : public TZAbstractDatabaseMetadata {
 public:
  // Reads nothing from the data source itself; the list of supported schemas starts empty and is
  // filled later, on demand.
  TZAdoDatabaseMetadata(TZAbstractConnection* Connection, const TZURL* Url)
      : TZAbstractDatabaseMetadata(Connection, Url) {}

  // The schema rowsets this metadata object's data source answers, read on
  // its first catalog question and kept by this object alone.
  bool SchemaSupported(ado::SchemaEnum Schema);

 protected:
  // The result is typed as the general interface. To fill it, the caller has to go through
  // IZOleDBDatabaseInfo, which declares InitilizePropertiesFromDBInfo.
  Ref<IZDatabaseInfo> CreateDatabaseInfo() override;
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
  Ref<IZResultSet> UncachedGetColumnPrivileges(const UnicodeString& Catalog, const UnicodeString& Schema,
                                               const UnicodeString& Table,
                                               const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> UncachedGetVersionColumns(const UnicodeString& Catalog, const UnicodeString& Schema,
                                             const UnicodeString& Table) override;
  Ref<IZResultSet> UncachedGetPrimaryKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                          const UnicodeString& Table) override;
  // Asks from the side of the table that holds the foreign keys, whereas UncachedGetExportedKeys
  // asks from the side of the table they refer to. Mixing up the two sides returns valid-looking
  // rows for the wrong relation.
  Ref<IZResultSet> UncachedGetImportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                           const UnicodeString& Table) override;
  Ref<IZResultSet> UncachedGetExportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                           const UnicodeString& Table) override;
  // Fixes both sides of the relation. The primary names come first and the foreign names second,
  // and all six have the same type, so the compiler does not notice swapped arguments.
  Ref<IZResultSet> UncachedGetCrossReference(const UnicodeString& PrimaryCatalog,
                                             const UnicodeString& PrimarySchema,
                                             const UnicodeString& PrimaryTable,
                                             const UnicodeString& ForeignCatalog,
                                             const UnicodeString& ForeignSchema,
                                             const UnicodeString& ForeignTable) override;
  Ref<IZResultSet> UncachedGetIndexInfo(const UnicodeString& Catalog, const UnicodeString& Schema,
                                        const UnicodeString& Table, bool Unique, bool Approximate) override;
  Ref<IZResultSet> UncachedGetProcedures(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                         const UnicodeString& ProcedureNamePattern) override;
  Ref<IZResultSet> UncachedGetProcedureColumns(const UnicodeString& Catalog,
                                               const UnicodeString& SchemaPattern,
                                               const UnicodeString& ProcedureNamePattern,
                                               const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> UncachedGetTypeInfo() override;

 private:
  // The library's code of an ODBC SQL type or procedure column kind.
  std::int16_t ConvertCatalogCode(TZCatalogCopyKind Kind, std::int16_t Code) override;
  // The answer with Columns, filled from a schema rowset as Copies say (the
  // empty answer when the data source has no such rowset).
  Ref<IZResultSet> Answer(const TZMetadataColumnDefs& Columns, ado::SchemaEnum Schema,
                          const std::vector<UnicodeString>& Restrictions,
                          const TZCatalogColumnCopies& Copies);
  // ADO matches restrictions by position, in an order fixed for each schema. For tables it is
  // catalog, schema, table name, table type; for indexes the table name comes fifth, after the
  // index name and type. A shifted entry filters on the wrong column. The caller owns the
  // recordset, and it goes away with the pointer, so its rows must be copied into the answer
  // before then.
  std::unique_ptr<ado::Recordset> AdoOpenSchema(ado::SchemaEnum Schema,
                                                const std::vector<UnicodeString>& Restrictions);
  // This class keeps no connection field of its own. The result is a plain pointer, unlike the
  // owned recordset above.
  ado::Connection* AdoConnection();

  // A separate flag is needed because an empty list can be a genuine answer. Testing
  // FSupportedSchemas for emptiness instead would query a source without schema rowsets again on
  // each question.
  bool FSupportedSchemasInitialized = false;
  // Says something only once the flag above is true; before that, a schema absent from the list
  // may still be supported.
  std::vector<ado::SchemaEnum> FSupportedSchemas;
};

}  // namespace tmx
