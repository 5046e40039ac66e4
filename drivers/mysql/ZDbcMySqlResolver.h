// The MySQL resolver of cached result sets: the generic INSERT, UPDATE and
// DELETE statements, auto-increment columns of inserted rows filled from
// the server's new id, zero dates matched in WHERE clauses, a row found
// counted though the UPDATE changed none of its values, FLOATs the text
// protocol printed with six digits found by the server's text of them, and
// tables that cannot take a statement back written one row at most.
#pragma once

#include <mysql.h>

#include "drivers/mysql/ZDbcMySqlMetadata.h"
#include "drivers/mysql/ZPlainMySqlDriver.h"
#include "src/dbc/ZDbcGenericResolver.h"

namespace tmx {

class TZMySQLCachedResolver : public TZGenericCachedResolver {
 public:
  // FloatsReadExactly: the rows came through the binary protocol, which
  // hands a FLOAT over whole.
  TZMySQLCachedResolver(IZMySQLPlainDriver* PlainDriver, MYSQL* Handle, const Ref<IZStatement>& Statement,
                        const Ref<IZResultSetMetadata>& Metadata, bool FloatsReadExactly);

  // The generic posting; an inserted row then gets its generated id.
  void PostUpdates(IZCachedResultSet* Sender, TZRowUpdateType UpdateType, TZRowAccessor* OldRowAccessor,
                   TZRowAccessor* NewRowAccessor) override;
  void UpdateAutoIncrementFields(IZCachedResultSet* Sender, TZRowUpdateType UpdateType,
                                 TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor,
                                 IZCachedResolver* Resolver) override;

  int AutoColumnIndex() const { return FAutoColumnIndex; }

 protected:
  // The generic WHERE; on a table that cannot take a statement back, one
  // that reaches a single row at most, or a refusal before anything runs.
  UnicodeString FormWhereClause(TZResolverParameters& Columns, TZRowAccessor* OldRowAccessor) override;
  bool TableTakesBack() override;
  // A FLOAT the text protocol printed is compared by the server's text of it.
  [[noreturn]] void RaiseCountNotOne(int Count, bool TakenBack) override;
  UnicodeString FormValueCondition(const TZResolverParameter& Column, const UnicodeString& QuotedName,
                                   bool& Exact) override;
  // The zero date is found by the server's own text of it.
  UnicodeString FormNotHeldCondition(const TZResolverParameter& Column, const UnicodeString& QuotedName,
                                     TZRowAccessor* OldRowAccessor) override;

 private:
  // The connection's current handle (it changes when the connection reopens).
  MYSQL* CurrentHandle();
  bool FloatReadInexactly(int ColumnIndex);
  // Whether the last WHERE formed compares the whole primary key by values
  // the row holds exactly.
  bool WhereReachesOneRowAtMost();
  // Whether a column the generic WHERE counts as inexact is compared with
  // the one value the row holds all the same.
  bool ComparedExactly(int ColumnIndex, TZRowAccessor* OldRowAccessor);
  // Whether the last WHERE formed compares every column of the table.
  bool WhereComparesEveryColumn(const TZMySQLTableStorage& Storage);
  TZMySQLTableStorage TableStorage();

  MYSQL* FHandle;
  Ref<IZMySQLPlainDriver> FPlainDriver;
  int FAutoColumnIndex = 0;
  bool FFloatsReadExactly;
  // The FLOAT column the last WHERE formed compared by its text, if any.
  UnicodeString FFloatComparedByText;
};

}  // namespace tmx
