#include "drivers/mysql/ZDbcMySqlResolver.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "drivers/mysql/ZDbcMySql.h"
#include "drivers/mysql/ZDbcMySqlUtils.h"

namespace tmx {

// A row is written back only through a condition that finds it alone, by
// values it holds exactly. A value read inexactly is never compared as if
// exact: it is compared by the server's own text of it (which may find other
// rows as well, so the statement runs where it can be taken back) or the
// post is refused naming its column. Where the table cannot take a statement
// back, the statement reaches one row at most or is refused before
// anything runs.

namespace {

const char16_t* ZeroValueOf(TZSQLType Type) {
  switch (Type) {
    case stDate:
      return u"'0000-00-00'";
    case stTimestamp:
      return u"'0000-00-00 00:00:00'";
    default:
      return nullptr;
  }
}

// The decimals the server gives a FLOAT declared without them: the text
// protocol then prints six significant digits, fewer than a single needs.
constexpr int MySQLFloatFreeDecimals = 31;

}  // namespace

TZMySQLCachedResolver::TZMySQLCachedResolver(IZMySQLPlainDriver* PlainDriver, MYSQL* Handle,
                                             const Ref<IZStatement>& Statement,
                                             const Ref<IZResultSetMetadata>& Metadata, bool FloatsReadExactly)
    : TZGenericCachedResolver(Statement, Metadata),
      FHandle(Handle),
      FPlainDriver(PlainDriver),
      FFloatsReadExactly(FloatsReadExactly) {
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
  FFloatComparedByText.clear();
  TZGenericCachedResolver::PostUpdates(Sender, UpdateType, OldRowAccessor, NewRowAccessor);
  if (UpdateType == utInserted)
    UpdateAutoIncrementFields(Sender, UpdateType, OldRowAccessor, NewRowAccessor, this);
}

// The count check took the statement back: the FLOAT's text found more rows
// than the one (or none).
void TZMySQLCachedResolver::RaiseCountNotOne(int Count, bool TakenBack) {
  if (!FFloatComparedByText.empty()) RaiseValueNotComparable(FFloatComparedByText);
  TZGenericCachedResolver::RaiseCountNotOne(Count, TakenBack);
}

void TZMySQLCachedResolver::UpdateAutoIncrementFields(IZCachedResultSet*, TZRowUpdateType,
                                                      TZRowAccessor* OldRowAccessor,
                                                      TZRowAccessor* NewRowAccessor, IZCachedResolver*) {
  if (FAutoColumnIndex == 0) return;
  if (!GeneratedValueLeftOpen(OldRowAccessor, FAutoColumnIndex)) return;
  NewRowAccessor->SetULong(FAutoColumnIndex, FPlainDriver->GetLastInsertID(CurrentHandle()));
}

bool TZMySQLCachedResolver::FloatReadInexactly(int ColumnIndex) {
  return !FFloatsReadExactly && FMetadata->GetColumnType(ColumnIndex) == stFloat &&
         FMetadata->GetScale(ColumnIndex) >= MySQLFloatFreeDecimals;
}

// The single read is the one nearest the six digits printed; the server
// prints it, cast back to a FLOAT, with the same six digits, as it prints
// every row's value that reads as it.
UnicodeString TZMySQLCachedResolver::FormValueCondition(const TZResolverParameter& Column,
                                                        const UnicodeString& QuotedName, bool& Exact) {
  if (!FloatReadInexactly(Column.ColumnIndex))
    return TZGenericCachedResolver::FormValueCondition(Column, QuotedName, Exact);
  Exact = false;
  FFloatComparedByText = Column.ColumnName;
  return u"CONCAT(" + QuotedName + u")=CONCAT(CAST(? AS FLOAT))";
}

UnicodeString TZMySQLCachedResolver::FormNotHeldCondition(const TZResolverParameter& Column,
                                                          const UnicodeString& QuotedName,
                                                          TZRowAccessor* OldRowAccessor) {
  const TZSQLType Type = FMetadata->GetColumnType(Column.ColumnIndex);
  if ((Type != stDate && Type != stTimestamp) ||
      OldRowAccessor->GetKeptDays(Column.ColumnIndex) != MySQLZeroDateKeptDays)
    return UnicodeString();
  return QuotedName + u"=" + ZeroValueOf(Type);
}

TZMySQLTableStorage TZMySQLCachedResolver::TableStorage() {
  auto* Metadata = dynamic_cast<IZMySQLDatabaseMetadata*>(FDatabaseMetadata.get());
  if (Metadata == nullptr) return {};
  for (int I = 1; I <= FMetadata->GetColumnCount(); ++I)
    if (!FMetadata->GetTableName(I).empty())
      return Metadata->GetTableStorage(FMetadata->GetCatalogName(I), FMetadata->GetTableName(I));
  return {};
}

bool TZMySQLCachedResolver::WhereReachesOneRowAtMost() {
  if (FWhereIsUnique) return true;
  return WhereHoldsPrimaryKey() && std::none_of(FInexactWhereColumns.begin(), FInexactWhereColumns.end(),
                                                [&](int C) { return IsPrimaryKeyColumn(C); });
}

// A NULL is found by IS NULL; a moment of a column without digits past the
// millisecond is the only value within its millisecond.
bool TZMySQLCachedResolver::ComparedExactly(int ColumnIndex, TZRowAccessor* OldRowAccessor) {
  if (OldRowAccessor->IsNull(ColumnIndex)) return true;
  return FMetadata->GetColumnType(ColumnIndex) == stTimestamp && FMetadata->GetScale(ColumnIndex) <= 3;
}

bool TZMySQLCachedResolver::WhereComparesEveryColumn(const TZMySQLTableStorage& Storage) {
  std::set<UnicodeString> Compared;
  for (const TZResolverParameter& W : FWhereColumns)
    if (!W.ColumnName.empty()) Compared.insert(W.ColumnName);
  return Storage.ColumnCount > 0 && static_cast<int>(Compared.size()) == Storage.ColumnCount;
}

// Rows equal in every column are interchangeable: any one of them may take
// the statement, so LIMIT 1 makes it reach one row. Any other WHERE that may
// find several rows is refused before it runs, since nothing would take
// back what it wrote.
UnicodeString TZMySQLCachedResolver::FormWhereClause(TZResolverParameters& Columns,
                                                     TZRowAccessor* OldRowAccessor) {
  const UnicodeString Where = TZGenericCachedResolver::FormWhereClause(Columns, OldRowAccessor);
  const TZMySQLTableStorage Storage = TableStorage();
  if (Storage.TakesBack) return Where;
  // What follows runs with nothing to take it back: it reaches one row at
  // most, or is refused here.
  if (WhereReachesOneRowAtMost()) {
    FWhereIsUnique = true;
    return Where;
  }
  for (const int C : FInexactWhereColumns)
    if (!ComparedExactly(C, OldRowAccessor)) RaiseValueNotComparable(FMetadata->GetColumnName(C));
  if (!WhereComparesEveryColumn(Storage))
    throw EZSQLException("The row cannot be written back: table " +
                         ZConvertStringToUTF8(DefineTableName(), zCP_UTF8) +
                         " cannot take a statement back, and without its primary key only a row compared in "
                         "every column is sure to be found alone; nothing was written");
  FWhereIsUnique = true;
  return Where + u" LIMIT 1";
}

// A MyISAM table (or another engine without transactions) keeps what a
// statement wrote whatever follows: its count is reported, never said to be
// taken back.
bool TZMySQLCachedResolver::TableTakesBack() {
  return TableStorage().TakesBack;
}

}  // namespace tmx
