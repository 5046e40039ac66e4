#include "drivers/mysql/ZDbcMySqlResolver.h"

#include "drivers/mysql/ZDbcMySql.h"
#include "drivers/mysql/ZDbcMySqlUtils.h"

namespace tmx {

namespace {

const char16_t* ZeroValueOf(TZSQLType Type) {
  switch (Type) {
    case stDate:
      return u"'0000-00-00'";
    case stTime:
      return u"'00:00:00'";
    case stTimestamp:
      return u"'0000-00-00 00:00:00'";
    default:
      return nullptr;
  }
}

}  // namespace

TZMySQLCachedResolver::TZMySQLCachedResolver(IZMySQLPlainDriver* PlainDriver, MYSQL* Handle,
                                             const Ref<IZStatement>& Statement,
                                             const Ref<IZResultSetMetadata>& Metadata)
    : TZGenericCachedResolver(Statement, Metadata), FHandle(Handle), FPlainDriver(PlainDriver) {
  for (int I = 1; I <= Metadata->GetColumnCount() && FAutoColumnIndex == 0; ++I) {
    const TZSQLType Type = Metadata->GetColumnType(I);
    if (Metadata->IsAutoIncrement(I) && Type >= stByte && Type <= stLong) FAutoColumnIndex = I;
  }
}

MYSQL* TZMySQLCachedResolver::CurrentHandle() {
  if (auto* Connection = dynamic_cast<IZMySQLConnection*>(FConnection.get()))
    if (MYSQL* Handle = Connection->GetConnectionHandle()) return Handle;
  return FHandle;
}

void TZMySQLCachedResolver::PostUpdates(IZCachedResultSet* Sender, TZRowUpdateType UpdateType,
                                        TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor) {
  TZGenericCachedResolver::PostUpdates(Sender, UpdateType, OldRowAccessor, NewRowAccessor);
  if (UpdateType == utInserted)
    UpdateAutoIncrementFields(Sender, UpdateType, OldRowAccessor, NewRowAccessor, this);
}

void TZMySQLCachedResolver::UpdateAutoIncrementFields(IZCachedResultSet*, TZRowUpdateType,
                                                      TZRowAccessor* OldRowAccessor,
                                                      TZRowAccessor* NewRowAccessor, IZCachedResolver*) {
  if (FAutoColumnIndex == 0) return;
  if (!GeneratedValueLeftOpen(OldRowAccessor, FAutoColumnIndex)) return;
  NewRowAccessor->SetULong(FAutoColumnIndex, FPlainDriver->GetLastInsertID(CurrentHandle()));
}

UnicodeString TZMySQLCachedResolver::FormNullCondition(const TZResolverParameter& Column,
                                                       const UnicodeString& QuotedName) {
  const char16_t* Zero = FMetadata->IsNullable(Column.ColumnIndex) == ntNullable
                             ? nullptr
                             : ZeroValueOf(FMetadata->GetColumnType(Column.ColumnIndex));
  if (Zero == nullptr) return TZGenericCachedResolver::FormNullCondition(Column, QuotedName);
  return u"(" + QuotedName + u"=" + Zero + u" OR " + QuotedName + u" IS NULL)";
}

UnicodeString TZMySQLCachedResolver::FormNotHeldCondition(const TZResolverParameter& Column,
                                                          const UnicodeString& QuotedName,
                                                          TZRowAccessor* OldRowAccessor) {
  const TZSQLType Type = FMetadata->GetColumnType(Column.ColumnIndex);
  if ((Type != stDate && Type != stTimestamp) || OldRowAccessor->GetKeptDays(Column.ColumnIndex) != MySQLZeroDateKeptDays)
    return UnicodeString();
  return QuotedName + u"=" + ZeroValueOf(Type);
}

}  // namespace tmx
