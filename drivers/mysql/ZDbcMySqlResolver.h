// The MySQL resolver of cached result sets: the generic INSERT, UPDATE and
// DELETE statements, auto-increment columns of inserted rows filled from
// the server's new id, and zero dates matched in WHERE clauses.
#pragma once

#include <mysql.h>

#include "drivers/mysql/ZPlainMySqlDriver.h"
#include "src/dbc/ZDbcGenericResolver.h"

namespace tmx {

class TZMySQLCachedResolver : public TZGenericCachedResolver {
 public:
  TZMySQLCachedResolver(IZMySQLPlainDriver* PlainDriver, MYSQL* Handle, const Ref<IZStatement>& Statement,
                        const Ref<IZResultSetMetadata>& Metadata);

  // The generic posting; an inserted row then gets its generated id.
  void PostUpdates(IZCachedResultSet* Sender, TZRowUpdateType UpdateType, TZRowAccessor* OldRowAccessor,
                   TZRowAccessor* NewRowAccessor) override;
  void UpdateAutoIncrementFields(IZCachedResultSet* Sender, TZRowUpdateType UpdateType,
                                 TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor,
                                 IZCachedResolver* Resolver) override;

  int AutoColumnIndex() const { return FAutoColumnIndex; }

 protected:
  // A NULL old value of a NOT NULL date or time column is the server's zero
  // value read as NULL: it matches the zero value or NULL.
  UnicodeString FormNullCondition(const TZResolverParameter& Column,
                                  const UnicodeString& QuotedName) override;
  // The zero date is found by the server's own text of it.
  UnicodeString FormNotHeldCondition(const TZResolverParameter& Column, const UnicodeString& QuotedName,
                                     TZRowAccessor* OldRowAccessor) override;

 private:
  // The connection's current handle (it changes when the connection reopens).
  MYSQL* CurrentHandle();

  MYSQL* FHandle;
  Ref<IZMySQLPlainDriver> FPlainDriver;
  int FAutoColumnIndex = 0;
};

}  // namespace tmx
