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

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetVersionColumns(const UnicodeString&,
                                                                         const UnicodeString&,
                                                                         const UnicodeString&) {
  // The key of a table row is 8 bytes of OCTETS.
  constexpr int DbKeyLength = 8;
  constexpr int PseudoColumn = 2;
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColVerColumnsDynArray());
  Result->MoveToInsertRow();
  Result->UpdateNull(1);
  Result->UpdateString(2, u"RDB$DB_KEY");
  Result->UpdateInt(3, stBytes);
  Result->UpdateString(4, u"CHAR");
  Result->UpdateInt(5, DbKeyLength);
  Result->UpdateInt(6, DbKeyLength);
  Result->UpdateNull(7);
  Result->UpdateInt(8, PseudoColumn);
  Result->InsertRow();
  Result->BeforeFirst();
  Result->SetConcurrency(rcReadOnly);
  return Ref<IZResultSet>(Result);
}

}  // namespace tmx
