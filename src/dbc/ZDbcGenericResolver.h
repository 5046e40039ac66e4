// The driver-neutral resolver of a cached result set: writes each changed row
// back to its one table as an INSERT, UPDATE or DELETE with checked update
// counts, and reads the database's default values for new rows.
#pragma once

#include <map>
#include <vector>

#include "src/dbc/ZDbcCachedResultSet.h"

namespace tmx {

class IZIdentifierConvertor;

// One column taking part in a statement.
struct TZResolverParameter {
  int ColumnIndex = 0;
  UnicodeString ColumnName;
  TZSQLType ColumnType = stUnknown;
  bool NewValue = false;  // bound from the new row image, else from the old one
  UnicodeString DefaultValue;
  // A moment bound this many milliseconds off the row's value: the bounds of
  // a comparison at the precision the row holds.
  int ShiftMs = 0;
};
using TZResolverParameters = std::vector<TZResolverParameter>;

// Binds the value of a row's column to a statement parameter of the column's
// type, or NULL when the row holds none. A type no parameter takes leaves
// the parameter as it was.
void SetStatementParamFromRow(IZPreparedStatement* Statement, int Index, TZSQLType Type, TZRowAccessor* Row,
                              int Column);

// Binds number text to a decimal parameter with every digit it has: as a
// floating value where that holds it whole, otherwise as the text. Text that
// is no number raises.
void SetDecimalTextParam(IZPreparedStatement* Statement, int Index, const RawByteString& Text);

class TZGenericCachedResolver : public RefCounted, public virtual IZCachedResolver {
 public:
  TZGenericCachedResolver(const Ref<IZStatement>& Statement, const Ref<IZResultSetMetadata>& Metadata);
  ~TZGenericCachedResolver() override;
  // A resolver for a cached result set's own metadata: it does not count on
  // that result set (which owns the resolver), so the two form no cycle.
  static Ref<TZGenericCachedResolver> CreateForOwner(const Ref<IZStatement>& Statement,
                                                     IZResultSetMetadata* OwnMetadata);

  void CalculateDefaults(IZCachedResultSet* Sender, TZRowAccessor* RowAccessor) override;
  void PostUpdates(IZCachedResultSet* Sender, TZRowUpdateType UpdateType, TZRowAccessor* OldRowAccessor,
                   TZRowAccessor* NewRowAccessor) override;
  void UpdateAutoIncrementFields(IZCachedResultSet*, TZRowUpdateType, TZRowAccessor*, TZRowAccessor*,
                                 IZCachedResolver*) override {}
  void RefreshCurrentRow(IZCachedResultSet* Sender, TZRowAccessor* RowAccessor) override;

  bool CalcDefaults() const { return FCalcDefaults; }
  bool HoldsStatement(const IZStatement* Statement) const {
    return FStatement && FStatement.get() == Statement;
  }
  // The result set whose metadata this resolver reads uncounted is going;
  // later calls refuse instead of reading freed memory.
  void MetadataGone(const IZResultSetMetadata* Metadata);
  bool WhereAll() const { return FWhereAll; }
  // Whether an inserted row left its generated column open (NULL or 0), so
  // that the database's new id belongs in it.
  static bool GeneratedValueLeftOpen(TZRowAccessor* OldRowAccessor, int ColumnIndex);
  bool UpdateAll() const { return FUpdateAll; }
  // The primary key's columns as the connection knows it (empty when the
  // result set does not read every one of them).
  const TZResolverParameters& KeyColumns() { return PrimaryKeyColumns(); }

 protected:
  TZGenericCachedResolver(const Ref<IZStatement>& Statement, IZResultSetMetadata* Metadata, bool Counted);

  // Raises when the result set of this resolver is gone (see MetadataGone).
  void CheckMetadata() const;
  virtual bool CheckKeyColumn(int ColumnIndex);
  // Whether a float column went from -0 to 0 or back (they compare equal).
  bool ZeroSignChanged(int ColumnIndex, TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor);
  // Finds the row by every where column (none is ever left out); raises,
  // naming the column, when a value cannot be compared exactly.
  virtual UnicodeString FormWhereClause(TZResolverParameters& Columns, TZRowAccessor* OldRowAccessor);
  // The condition of a where column by its old value, with one parameter
  // bound to that value: "name=?". Exact false where the value was read
  // inexactly, so that the condition may find other rows as well (the
  // statement then runs where it can be taken back, or is refused).
  virtual UnicodeString FormValueCondition(const TZResolverParameter& Column, const UnicodeString& QuotedName,
                                           bool& Exact);
  // The condition of a where column whose old value is NULL.
  virtual UnicodeString FormNullCondition(const TZResolverParameter& Column, const UnicodeString& QuotedName);
  // The condition that finds a value the row does not hold (see
  // TZRowAccessor::IsValueNotHeld) by the server's own text of it; empty
  // where the row does not tell the value exactly (the post is refused).
  // How a timestamp or time where column is compared: as it is, within the
  // millisecond the row holds (not at a date-time's first or last
  // millisecond), or, for a time in the last millisecond of the day, above
  // the millisecond before it.
  enum class TMomentWindow { Exact, Around, FromBelow };
  TMomentWindow MomentWindow(int ColumnIndex, TZRowAccessor* OldRowAccessor);
  [[noreturn]] static void RaiseValueNotComparable(const UnicodeString& ColumnName);
  virtual UnicodeString FormNotHeldCondition(const TZResolverParameter& Column, const UnicodeString& QuotedName,
                                             TZRowAccessor* OldRowAccessor);
  // The texts that mark, take back to, and let go of a point of the running
  // transaction; an empty text is not run.
  struct TZSavepointTexts {
    UnicodeString Set = u"SAVEPOINT tmx_post";
    UnicodeString RollBackTo = u"ROLLBACK TO SAVEPOINT tmx_post";
    UnicodeString Release = u"RELEASE SAVEPOINT tmx_post";
  };
  virtual TZSavepointTexts SavepointTexts() { return {}; }
  virtual UnicodeString FormInsertStatement(TZResolverParameters& Columns, TZRowAccessor* NewRowAccessor);
  virtual UnicodeString FormUpdateStatement(TZResolverParameters& Columns, TZRowAccessor* OldRowAccessor,
                                            TZRowAccessor* NewRowAccessor);
  virtual UnicodeString FormCalculateStatement(const TZResolverParameters& Columns);
  UnicodeString FormDeleteStatement(TZResolverParameters& Columns, TZRowAccessor* OldRowAccessor);

  static void CopyResolveParameters(const TZResolverParameters& FromList, TZResolverParameters& ToList);
  UnicodeString ComposeFullTableName(const UnicodeString& Catalog, const UnicodeString& Schema,
                                     const UnicodeString& Table);
  UnicodeString DefineTableName();
  Ref<IZPreparedStatement> CreateResolverStatement(const UnicodeString& SQL);
  // The statement of SQL, prepared once per distinct text.
  Ref<IZPreparedStatement> StatementFor(const UnicodeString& SQL);
  void DefineInsertColumns(TZResolverParameters& Columns);
  void DefineUpdateColumns(TZResolverParameters& Columns, TZRowAccessor* OldRowAccessor,
                           TZRowAccessor* NewRowAccessor);
  void DefineWhereKeyColumns(TZResolverParameters& Columns);
  // The result's columns of its table's primary key, asked of the catalog
  // once; empty when the table has none or the result lacks one of them.
  const TZResolverParameters& PrimaryKeyColumns();
  bool IsPrimaryKeyColumn(int ColumnIndex);
  // Whether every primary key column is a where column.
  bool WhereHoldsPrimaryKey();
  void DefineWhereAllColumns(TZResolverParameters& Columns, bool IgnoreKeyColumn);
  void DefineCalcColumns(TZResolverParameters& Columns, TZRowAccessor* RowAccessor);
  void FillStatement(IZPreparedStatement* Statement, const TZResolverParameters& Params,
                     TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor);
  bool WritableColumnOfTable(int ColumnIndex);
  bool ValidateUpdateCount(IZCachedResultSet* Sender);
  // Whether the table takes back what a statement wrote (a transaction or a
  // savepoint undoes it). A resolver whose table cannot (a store without
  // transactions) answers false: its UPDATE and DELETE then run only through
  // a WHERE that reaches one row at most, and are refused before anything
  // runs otherwise.
  virtual bool TableTakesBack() { return true; }
  // Runs an UPDATE or DELETE of one row and raises, with nothing written
  // where the table can take it back, when its count is not one.
  void ExecuteReachingOneRow(IZPreparedStatement* Statement);
  static std::string UpdateCountMessage(int Count, bool TakenBack);
  // Raises for an UPDATE or DELETE whose count was not one (taken back or
  // not): a driver that compared a value by a text other rows may share
  // names that value's column instead.
  [[noreturn]] virtual void RaiseCountNotOne(int Count, bool TakenBack);
  // Runs a statement so that it can be taken back, and takes it back when
  // its count is not one.
  int ExecuteTakingBack(IZPreparedStatement* Statement);
  // The key and the WHERE columns are learnt again after the connection
  // forgot what it knew of tables.
  void ForgetKeyOfChangedTable();
  void TakeBack(bool OwnTransaction);
  void TakeBackQuietly(bool OwnTransaction) noexcept;
  void RunSQL(const UnicodeString& SQL);

  Ref<IZConnection> FConnection;
  Ref<IZStatement> FStatement;
  IZResultSetMetadata* FMetadata;
  Ref<IZResultSetMetadata> FMetadataHolder;  // empty for a result set's own resolver
  Ref<IZDatabaseMetadata> FDatabaseMetadata;
  Ref<IZIdentifierConvertor> FIdentifierConvertor;
  TZResolverParameters FInsertColumns;
  TZResolverParameters FUpdateColumns;
  TZResolverParameters FWhereColumns;
  TZResolverParameters FInsertParams;
  TZResolverParameters FUpdateParams;
  TZResolverParameters FDeleteParams;
  bool FInsertColumnsDefined = false;
  bool FUpdateColumnsDefined = false;
  bool FWhereColumnsDefined = false;
  // The WHERE columns are the table's complete primary key (never NULL).
  bool FWhereIsPrimaryKey = false;
  // The last statement formed reaches one row at most (its WHERE compares
  // the whole primary key for equality, or a driver limits it to one row).
  bool FWhereIsUnique = false;
  // The columns the last WHERE formed compares otherwise than by equality
  // with a value the row holds exactly (a NULL, a range, a value read
  // inexactly).
  std::vector<int> FInexactWhereColumns;
  TZResolverParameters FPrimaryKey;
  bool FPrimaryKeyKnown = false;
  unsigned FKeyGeneration = 0;  // the catalog cache's generation the key was learnt in
  bool FCalcDefaults = true;
  bool FWhereAll = false;
  bool FUpdateAll = false;
  // Prepared statements by their full SQL text.
  std::map<UnicodeString, Ref<IZPreparedStatement>> FStatements;
  Ref<IZPreparedStatement> InsertStatement;
  Ref<IZPreparedStatement> UpdateStatement;
  Ref<IZPreparedStatement> DeleteStatement;
  Ref<IZStatement> FControlStatement;  // runs the savepoint texts
};

}  // namespace tmx
