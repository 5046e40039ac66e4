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

class IZOleDBDatabaseInfo : public virtual IZDatabaseInfo {
 public:
  static constexpr TGUID IID = MakeGuid("6F4C3E1A-3B8C-4E55-9E0B-2A0E1F6C9D41");
  // Reads the data source's answers from the open connection.
  virtual void InitilizePropertiesFromDBInfo(ado::Connection& Connection) = 0;
};

class TZAdoDatabaseInfo : public TZAbstractDatabaseInfo, public virtual IZOleDBDatabaseInfo {
 public:
  explicit TZAdoDatabaseInfo(TZAbstractDatabaseMetadata* Metadata);

  void InitilizePropertiesFromDBInfo(ado::Connection& Connection) override;

  UnicodeString GetDatabaseProductName() override { return FInfo.DbmsName; }
  UnicodeString GetDatabaseProductVersion() override { return FInfo.DbmsVersion; }
  UnicodeString GetDriverName() override { return u"Tramontix Database Connectivity Driver for ADO"; }
  bool SupportsTransactions() override { return FInfo.SupportsTransactions; }
  bool SupportsTransactionIsolationLevel(TZTransactIsolationLevel Level) override;
  TZTransactIsolationLevel GetDefaultTransactionIsolation() override;
  bool SupportsParameterBinding() override { return true; }
  // Arrays run row by row on the prepared command.
  bool SupportsArrayBindings() override { return true; }
  bool SupportsMultipleResultSets() override { return FInfo.SupportsMultipleResults; }
  bool StoresUpperCaseIdentifiers() override { return FInfo.IdentifierCase == 1; }
  bool StoresLowerCaseIdentifiers() override { return FInfo.IdentifierCase == 2; }
  bool StoresMixedCaseIdentifiers() override { return FInfo.IdentifierCase == 4; }
  bool SupportsMixedCaseIdentifiers() override { return FInfo.IdentifierCase == 3; }
  UnicodeString GetSearchStringEscape() override;
  int GetMaxColumnNameLength() override { return FInfo.MaxIdentifierLength; }

 private:
  ado::DataSourceInfo FInfo;
  bool FQuotesFromUrl = false;
};

struct TAdoSchemaCopy;

class TZAdoDatabaseMetadata : public TZAbstractDatabaseMetadata {
 public:
  TZAdoDatabaseMetadata(TZAbstractConnection* Connection, const TZURL* Url)
      : TZAbstractDatabaseMetadata(Connection, Url) {}

  // The schema rowsets this metadata object's data source answers, read on
  // its first catalog question and kept by this object alone.
  bool SchemaSupported(ado::SchemaEnum Schema);

 protected:
  Ref<IZDatabaseInfo> CreateDatabaseInfo() override;
  Ref<IZResultSet> UncachedGetTables(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                     const UnicodeString& TableNamePattern,
                                     const TStringDynArray& Types) override;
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
  // The answer with Columns, filled from a schema rowset as Copies say (the
  // empty answer when the data source has no such rowset).
  Ref<IZResultSet> Answer(const TZMetadataColumnDefs& Columns, ado::SchemaEnum Schema,
                          const std::vector<UnicodeString>& Restrictions,
                          const std::vector<TAdoSchemaCopy>& Copies);
  std::unique_ptr<ado::Recordset> AdoOpenSchema(ado::SchemaEnum Schema,
                                                const std::vector<UnicodeString>& Restrictions);
  ado::Connection* AdoConnection();

  bool FSupportedSchemasInitialized = false;
  std::vector<ado::SchemaEnum> FSupportedSchemas;
};

}  // namespace tmx
