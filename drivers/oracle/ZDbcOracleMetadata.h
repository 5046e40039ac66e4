// Oracle database information (identifier rules, keywords, limits) and the
// catalog answers, read from the server's data dictionary views.
#pragma once

#include "src/dbc/ZDbcMetadata.h"

namespace tmx {

// Fixed answers from the driver's table of capabilities
// (ZDbcOracleMetadata.cpp); those that depend on their argument or on the
// client follow.
class TZOracleDatabaseInfo : public TZAbstractDatabaseInfo {
 public:
  explicit TZOracleDatabaseInfo(TZAbstractDatabaseMetadata* Metadata);

  // Read uncommitted is refused when the transaction starts.
  bool SupportsTransactionIsolationLevel(TZTransactIsolationLevel Level) override {
    return Level != tiReadUncommitted;
  }
  // Only a forward walk is offered, because the native result set fetches its arrays in order and
  // overwrites the same row buffer each time. A statement that asks for another type still gets
  // one from CreateOracleResultSet, which puts a cached result set in front.
  bool SupportsResultSetType(TZResultSetType Type) override { return Type == rtForwardOnly; }
  bool SupportsResultSetConcurrency(TZResultSetType Type, TZResultSetConcurrency Concurrency) override {
    // Both conditions must hold: rtForwardOnly with rcUpdatable gives false, and so does
    // rtScrollInsensitive with rcReadOnly.
    return Type == rtForwardOnly && Concurrency == rcReadOnly;
  }
  bool SupportsNonEscapedSearchStrings() override;
};

// The overrides are protected, so callers outside the class tree reach them through the base
// class. Each returns a counted reference, so the caller shares ownership of the result set and
// frees nothing by hand.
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
  // Schema and Table are plain names here and only the column is a pattern, while
  // UncachedGetTablePrivileges takes patterns for both. The two are not interchangeable: in a SQL
  // pattern an underscore matches any one character, so MY_TAB as a pattern also fits MYXTAB.
  Ref<IZResultSet> UncachedGetColumnPrivileges(const UnicodeString& Catalog, const UnicodeString& Schema,
                                               const UnicodeString& Table,
                                               const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> UncachedGetPrimaryKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                          const UnicodeString& Table) override;
  Ref<IZResultSet> UncachedGetImportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                           const UnicodeString& Table) override;
  Ref<IZResultSet> UncachedGetExportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                           const UnicodeString& Table) override;
  // The primary side comes first, then the foreign side. All six parameters have the same type, so
  // the compiler does not notice a swapped pair.
  Ref<IZResultSet> UncachedGetCrossReference(const UnicodeString& PrimaryCatalog, const UnicodeString& PrimarySchema,
                                             const UnicodeString& PrimaryTable, const UnicodeString& ForeignCatalog,
                                             const UnicodeString& ForeignSchema,
                                             const UnicodeString& ForeignTable) override;
  // Unique and Approximate are neighbouring flags of one type; keep their order at each call.
  Ref<IZResultSet> UncachedGetIndexInfo(const UnicodeString& Catalog, const UnicodeString& Schema,
                                        const UnicodeString& Table, bool Unique, bool Approximate) override;
  Ref<IZResultSet> UncachedGetProcedures(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                         const UnicodeString& ProcedureNamePattern) override;
  Ref<IZResultSet> UncachedGetProcedureColumns(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                               const UnicodeString& ProcedureNamePattern,
                                               const UnicodeString& ColumnNamePattern) override;

 private:
  // Takes no catalog for either end. OrderBy and ColumnsDefs leave the row order and the column
  // layout to the caller, so one body can serve answers that differ only in these.
  Ref<IZResultSet> InternalGetCrossReference(const UnicodeString& PrimarySchema, const UnicodeString& PrimaryTable,
                                             const UnicodeString& ForeignSchema, const UnicodeString& ForeignTable,
                                             const UnicodeString& OrderBy, const TZMetadataColumnDefs& ColumnsDefs);
  // Receives the finished text and no parameters to bind, so names and patterns have to be in SQL
  // already, written as literals.
  Ref<IZResultSet> Query(const UnicodeString& SQL);
};

}  // namespace tmx
