#include "drivers/postgresql/ZDbcPostgreSqlMetadata.h"

#include "drivers/postgresql/ZDbcPostgreSql.h"

namespace tmx {

Ref<IZDatabaseInfo> TZPostgreSQLDatabaseMetadata::CreateDatabaseInfo() {
  return MakeRef<TZPostgreSQLDatabaseInfo>(this);
}

TZAbstractDatabaseMetadata* CreatePostgreSQLMetadata(TZPostgreSQLConnection* Connection, const TZURL* Url) {
  return TZAbstractDatabaseMetadata::CreateMetadata<TZPostgreSQLDatabaseMetadata>(Connection, Url);
}

}  // namespace tmx
