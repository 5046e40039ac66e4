// The database information of a Firebird / InterBase connection (product,
// versions, identifier rules, array bindings) and the database metadata
// object that carries it. Catalogue questions answer from the framework's
// empty results until they are built from the RDB$ tables.
#pragma once

#include "src/dbc/ZDbcMetadata.h"

namespace tmx {

class TZInterbase6Connection;

class TZInterbase6DatabaseInfo : public TZAbstractDatabaseInfo {
 public:
  explicit TZInterbase6DatabaseInfo(TZAbstractDatabaseMetadata* Metadata)
      : TZAbstractDatabaseInfo(Metadata) {}

  UnicodeString GetDatabaseProductName() override;
  UnicodeString GetDatabaseProductVersion() override;
  UnicodeString GetServerVersion() override { return GetDatabaseProductVersion(); }
  UnicodeString GetDriverName() override {
    return u"Tramontix Database Connectivity Driver for Interbase and Firebird";
  }
  bool SupportsMixedCaseIdentifiers() override { return true; }
  bool StoresUpperCaseIdentifiers() override { return true; }
  bool StoresLowerCaseIdentifiers() override { return false; }
  bool StoresMixedCaseIdentifiers() override { return false; }
  bool SupportsMixedCaseQuotedIdentifiers() override { return true; }
  bool StoresMixedCaseQuotedIdentifiers() override { return true; }
  bool SupportsTransactions() override { return true; }
  bool SupportsStoredProcedures() override { return true; }
  bool SupportsArrayBindings() override { return true; }
  UnicodeString GetSearchStringEscape() override { return u"\\"; }

 private:
  TZInterbase6Connection* FirebirdConnection() const;
};

class TZInterbase6DatabaseMetadata : public TZAbstractDatabaseMetadata {
 public:
  TZInterbase6DatabaseMetadata(TZAbstractConnection* Connection, const TZURL* Url)
      : TZAbstractDatabaseMetadata(Connection, Url) {}

 protected:
  Ref<IZDatabaseInfo> CreateDatabaseInfo() override;
  // Every row has the pseudo-column RDB$DB_KEY, which changes when the row
  // is rewritten: the one answer, whatever the table.
  // Table-wide grants spread over the table's columns, and grants of single
  // columns, matched on the granted column's name.
  Ref<IZResultSet> UncachedGetColumnPrivileges(const UnicodeString& Catalog, const UnicodeString& Schema,
                                               const UnicodeString& Table,
                                               const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> UncachedGetVersionColumns(const UnicodeString& Catalog, const UnicodeString& Schema,
                                             const UnicodeString& Table) override;
};

}  // namespace tmx
