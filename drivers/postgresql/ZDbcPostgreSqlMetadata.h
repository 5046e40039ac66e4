// The PostgreSQL database information and catalog metadata.
#pragma once

#include "src/dbc/ZDbcMetadata.h"

namespace tmx {

class TZPostgreSQLConnection;

class TZPostgreSQLDatabaseInfo : public TZAbstractDatabaseInfo {
 public:
  using TZAbstractDatabaseInfo::TZAbstractDatabaseInfo;

  UnicodeString GetDatabaseProductName() override { return u"PostgreSQL"; }
  UnicodeString GetDriverName() override { return u"Tramontix Database Connectivity Driver for PostgreSQL"; }
  int GetDriverMajorVersion() override { return 1; }
  int GetDriverMinorVersion() override { return 1; }
};

class TZPostgreSQLDatabaseMetadata : public TZAbstractDatabaseMetadata {
 public:
  using TZAbstractDatabaseMetadata::TZAbstractDatabaseMetadata;

 protected:
  Ref<IZDatabaseInfo> CreateDatabaseInfo() override;
};

TZAbstractDatabaseMetadata* CreatePostgreSQLMetadata(TZPostgreSQLConnection* Connection, const TZURL* Url);

}  // namespace tmx
