// The catalog of Microsoft SQL Server and Sybase servers: the database
// information (fixed answers, identifier case from the server collation) and
// the catalog metadata, which runs the servers' catalog procedures and copies
// their rows into the framework's standard answers, completing the column
// list from syscolumns.
#pragma once

#include <vector>

#include "src/dbc/ZDbcCatalogCall.h"
#include "src/dbc/ZDbcMetadata.h"

namespace tmx {

class IZDbLibDatabaseInfo : public virtual IZDatabaseInfo {
 public:
  static constexpr TGUID IID = MakeGuid("A99F9433-6A2F-40C8-9D15-96FE5632654E");
  virtual void InitIdentifierCase(const UnicodeString& Collation) = 0;
};

// Fixed answers from the table of Microsoft SQL Server and Sybase servers
// (ZDbcDbLibMetadata.cpp) under each product's names; the identifier case
// follows the server's collation.
class TZDbLibDatabaseInfo : public TZAbstractDatabaseInfo, public virtual IZDbLibDatabaseInfo {
 public:
  explicit TZDbLibDatabaseInfo(TZAbstractDatabaseMetadata* Metadata);

  void InitIdentifierCase(const UnicodeString& Collation) override;
  TZIdentifierCase CaseIdentifiers() const { return fCaseIdentifiers; }

  bool SupportsMixedCaseIdentifiers() override { return MixedCase(); }
  bool StoresMixedCaseIdentifiers() override { return MixedCase(); }

 protected:
  TZDbLibDatabaseInfo(TZAbstractDatabaseMetadata* Metadata, const TZDatabaseCapabilities& Capabilities)
      : TZAbstractDatabaseInfo(Metadata, Capabilities) {}

 private:
  bool MixedCase() const { return fCaseIdentifiers == icMixed || fCaseIdentifiers == icSpecial; }
  TZIdentifierCase fCaseIdentifiers = icNone;
};

class TZMsSqlDatabaseInfo : public TZDbLibDatabaseInfo {
 public:
  explicit TZMsSqlDatabaseInfo(TZAbstractDatabaseMetadata* Metadata);
};

class TZSybaseDatabaseInfo : public TZDbLibDatabaseInfo {
 public:
  explicit TZSybaseDatabaseInfo(TZAbstractDatabaseMetadata* Metadata);
};

class TZDbLibBaseDatabaseMetadata : public TZAbstractDatabaseMetadata {
 public:
  using TZAbstractDatabaseMetadata::TZAbstractDatabaseMetadata;

  // "catalog.schema." with both parts in brackets (empty parts stay empty);
  // empty when either part is information_schema.
  UnicodeString GetSP_Prefix(const UnicodeString& Catalog, const UnicodeString& Schema);
  // NullText for an empty value; any other name (a quoted one unquoted
  // first) as a value of the call.
  TZCatalogArgument ComposeObjectString(const UnicodeString& Value, const UnicodeString& NullText = u"null");
  // The framework's escaped wildcards ("/_", "/%") as the server's "[_]", "[%]".
  UnicodeString ConvertEscapes(const UnicodeString& Pattern);
  UnicodeString DecomposeObjectString(const UnicodeString& Value) override;
  // A name in brackets for a procedure call; empty stays empty.
  UnicodeString QuotedPart(const UnicodeString& Name);

 protected:
  virtual bool IsMsSql() const = 0;
  // Runs the call and answers its first result set (nullptr when it has none).
  Ref<IZResultSet> Query(const TZCatalogCall& Call);
  static Ref<IZResultSet> FirstResultSet(const Ref<IZPreparedStatement>& Statement);
  // The library's code of a procedure's ODBC type code or parameter kind.
  std::int16_t ConvertCatalogCode(TZCatalogCopyKind Kind, std::int16_t Code) override;
  // Copies every row of Source into a new answer of Layout.
  Ref<IZVirtualResultSet> CopyRows(const Ref<IZResultSet>& Source, const TZMetadataColumnDefs& Layout,
                                   const TZCatalogColumnCopies& Copies);
  Ref<IZVirtualResultSet> Answer(const TZCatalogCall& Call, const TZMetadataColumnDefs& Layout,
                                 const TZCatalogColumnCopies& Copies);
  // The source column of a target name: Microsoft procedures say
  // _QUALIFIER and _OWNER where the standard says _CAT and _SCHEM.
  UnicodeString SourceName(const char16_t* Name) const;
  // A procedure's answer, its columns read by their names there.
  class TCatalogRows;
  // Completes column rows from syscolumns, paired by owner, table and name;
  // SQL's placeholders stand for the values among Values.
  void CompleteColumns(IZVirtualResultSet& Result, const UnicodeString& SQL,
                       const std::vector<TZCatalogArgument>& Values, bool MsSql);
  Ref<IZResultSet> UncachedGetTableTypes() override;
  Ref<IZResultSet> UncachedGetTablePrivileges(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                              const UnicodeString& TableNamePattern) override;
  Ref<IZResultSet> UncachedGetColumnPrivileges(const UnicodeString& Catalog, const UnicodeString& Schema,
                                               const UnicodeString& Table,
                                               const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> UncachedGetVersionColumns(const UnicodeString& Catalog, const UnicodeString& Schema,
                                             const UnicodeString& Table) override;
};

class TZMsSqlDatabaseMetadata : public TZDbLibBaseDatabaseMetadata {
 public:
  using TZDbLibBaseDatabaseMetadata::TZDbLibBaseDatabaseMetadata;

 protected:
  bool IsMsSql() const override { return true; }
  Ref<IZDatabaseInfo> CreateDatabaseInfo() override;
  Ref<IZResultSet> UncachedGetTables(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                     const UnicodeString& TableNamePattern, const TStringDynArray& Types) override;
  Ref<IZResultSet> UncachedGetSchemas() override;
  Ref<IZResultSet> UncachedGetCatalogs() override;
  Ref<IZResultSet> UncachedGetColumns(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                      const UnicodeString& TableNamePattern,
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
  Ref<IZResultSet> UncachedGetTypeInfo() override;
};

class TZSybaseDatabaseMetadata : public TZDbLibBaseDatabaseMetadata {
 public:
  using TZDbLibBaseDatabaseMetadata::TZDbLibBaseDatabaseMetadata;
  // The name without its identifier quotes.
  UnicodeString RemoveQuotesFromIdentifier(const UnicodeString& Value);

 protected:
  bool IsMsSql() const override { return false; }
  Ref<IZDatabaseInfo> CreateDatabaseInfo() override;
  Ref<IZResultSet> UncachedGetTables(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                     const UnicodeString& TableNamePattern, const TStringDynArray& Types) override;
  Ref<IZResultSet> UncachedGetSchemas() override;
  Ref<IZResultSet> UncachedGetCatalogs() override;
  Ref<IZResultSet> UncachedGetColumns(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                      const UnicodeString& TableNamePattern,
                                      const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> UncachedGetPrimaryKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                          const UnicodeString& Table) override;
  Ref<IZResultSet> UncachedGetImportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                           const UnicodeString& Table) override;
  Ref<IZResultSet> UncachedGetExportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                           const UnicodeString& Table) override;
  Ref<IZResultSet> UncachedGetIndexInfo(const UnicodeString& Catalog, const UnicodeString& Schema,
                                        const UnicodeString& Table, bool Unique, bool Approximate) override;
  Ref<IZResultSet> UncachedGetProcedures(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                         const UnicodeString& ProcedureNamePattern) override;
  Ref<IZResultSet> UncachedGetProcedureColumns(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                               const UnicodeString& ProcedureNamePattern,
                                               const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> UncachedGetCrossReference(const UnicodeString& PrimaryCatalog, const UnicodeString& PrimarySchema,
                                             const UnicodeString& PrimaryTable, const UnicodeString& ForeignCatalog,
                                             const UnicodeString& ForeignSchema,
                                             const UnicodeString& ForeignTable) override;
  Ref<IZResultSet> UncachedGetTypeInfo() override;
  Ref<IZResultSet> UncachedGetUDTs(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                   const UnicodeString& TypeNamePattern, const TIntegerDynArray& Types) override;
};

}  // namespace tmx
