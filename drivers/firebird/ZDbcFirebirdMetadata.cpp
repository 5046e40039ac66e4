#include "drivers/firebird/ZDbcFirebirdMetadata.h"

#include "drivers/firebird/ZDbcFirebird.h"
#include "src/core/ZMiscUtils.h"

namespace tmx {

UnicodeString TZInterbase6DatabaseInfo::GetDatabaseProductName() {
  TZInterbase6Connection* Connection = FirebirdConnection();
  return Connection != nullptr && Connection->HostIsFirebird() ? u"Firebird" : u"Interbase";
}

UnicodeString TZInterbase6DatabaseInfo::GetDatabaseProductVersion() {
  TZInterbase6Connection* Connection = FirebirdConnection();
  if (Connection == nullptr) return UnicodeString();
  return FormatSQLVersion(Connection->GetHostVersion());
}

TZInterbase6Connection* TZInterbase6DatabaseInfo::FirebirdConnection() const {
  return dynamic_cast<TZInterbase6Connection*>(FMetadata->GetConnection().get());
}

Ref<IZDatabaseInfo> TZInterbase6DatabaseMetadata::CreateDatabaseInfo() {
  return MakeRef<TZInterbase6DatabaseInfo>(this);
}

}  // namespace tmx
