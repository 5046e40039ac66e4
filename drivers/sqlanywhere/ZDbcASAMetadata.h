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

// Answers from the driver's table of capabilities (ZDbcASAMetadata.cpp).
class TZASADatabaseInfo : public TZAbstractDatabaseInfo {
 public:
  explicit TZASADatabaseInfo(TZAbstractDatabaseMetadata* Metadata);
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
  // The library's code of a procedure's JDBC type code.
  std::int16_t ConvertCatalogCode(TZCatalogCopyKind Kind, std::int16_t Code) override;
  // Runs the call and copies each of its rows into a new answer of Layout.
  Ref<IZVirtualResultSet> Answer(const TZCatalogCall& Call, const TZMetadataColumnDefs& Layout,
                                 const TZCatalogColumnCopies& Copies);
  // Marks the computed columns of the answer, each matched by owner, table
  // and column name.
  void MarkComputedColumns(IZVirtualResultSet& Result, const UnicodeString& SchemaPattern,
                           const UnicodeString& TableNamePattern, const UnicodeString& ColumnNamePattern);
  // The list of values in single quotes, joined by ",", as one value of the
  // call ("null" when empty).
  TZCatalogArgument TypeList(const std::vector<UnicodeString>& Values);
};

}  // namespace tmx
