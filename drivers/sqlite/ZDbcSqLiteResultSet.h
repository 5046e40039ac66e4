// The forward cursor over a stepped SQLite statement with its typed getters,
// the description of its columns from the declared types, and the resolver
// that writes edited rows back and gives inserted rows their row id.
#pragma once

#include <sqlite3.h>

#include <vector>

#include "drivers/sqlite/ZPlainSqLiteDriver.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcGenericResolver.h"

namespace tmx {

class TZSQLiteResultSetMetadata : public TZAbstractResultSetMetadata {
 public:
  TZSQLiteResultSetMetadata(const Ref<IZDatabaseMetadata>& Metadata, const UnicodeString& SQL,
                            TZAbstractResultSet* ParentResultSet);

  TZColumnNullableType IsNullable(int ColumnIndex) override;
  UnicodeString GetColumnName(int ColumnIndex) override;
  UnicodeString GetSchemaName(int ColumnIndex) override;
  UnicodeString GetTableName(int ColumnIndex) override;
  UnicodeString GetCatalogName(int ColumnIndex) override;
  void LoadColumns() override;

 protected:
  void ClearColumn(TZColumnInfo& ColumnInfo) override;

 private:
  bool FHas_ExtendedColumnInfos = false;
};

class TZSQLiteResultSet : public TZAbstractResultSet {
 public:
  TZSQLiteResultSet(const Ref<IZSQLitePlainDriver>& PlainDriver, const Ref<IZStatement>& Statement,
                    const UnicodeString& SQL, sqlite3* Handle, sqlite3_stmt* StmtHandle,
                    int UndefinedVarcharAsStringLength, bool ExtendedErrorMessage);
  ~TZSQLiteResultSet() override;

  RawByteString InternalGetString(int ColumnIndex) override;
  void Open() override;
  bool Next() override;
  void ResetCursor() override;
  bool IsNull(int ColumnIndex) override;
  const char* GetPAnsiChar(int ColumnIndex) override;
  const char* GetPAnsiChar(int ColumnIndex, std::size_t& Len) override;
  UTF8String GetUTF8String(int ColumnIndex) override;
  bool GetBoolean(int ColumnIndex) override;
  std::int32_t GetInt(int ColumnIndex) override;
  std::uint64_t GetULong(int ColumnIndex) override;
  std::int64_t GetLong(int ColumnIndex) override;
  float GetFloat(int ColumnIndex) override;
  double GetDouble(int ColumnIndex) override;
  Extended GetBigDecimal(int ColumnIndex) override;
  TBytes GetBytes(int ColumnIndex) override;
  TDateTime GetDate(int ColumnIndex) override;
  TDateTime GetTime(int ColumnIndex) override;
  TDateTime GetTimestamp(int ColumnIndex) override;
  Ref<IZBlob> GetBlob(int ColumnIndex) override;

 private:
  // The current row's value of the column (1-based). One locked call of the
  // library per getter: the value object answers the rest (it is read on
  // this connection's thread only).
  sqlite3_value* CurrentValue(int ColumnIndex);
  // The same with the value's library type; sets the null flag.
  sqlite3_value* ColumnValue(int ColumnIndex, int& Type);
  [[noreturn]] static void RaiseNoCurrentRow();
  void CheckError(int ErrorCode, const RawByteString& LogText);
  // Next when the cursor is on no row or at the row limit.
  bool NextOffRow();
  // The first Next: the statement has stepped to the first row already.
  bool NextFirst();
  // Steps the statement to its next row.
  bool Step();
  // Whether another step may give a row.
  bool CanStep() const;
  // A step gave no row: its error is raised, the cursor goes after the last row.
  bool AfterLastStep();
  // No more rows: the statement is reset for its next run.
  bool EndOfRows();
  // The integer of a value of any type but INTEGER (range-checked).
  std::int64_t LongOfOtherType(sqlite3_value* Value, int Type, int ColumnIndex);
  // Date (Kind 0), time (1) or timestamp (2) of a text value.
  TDateTime TextDateTime(sqlite3_value* Value, int Kind, int ColumnIndex);
  const char* TextOf(sqlite3_value* Value);
  // The text of a decimal column's value that the library holds as a double.
  const char* DoubleTextOf(sqlite3_value* Value, std::size_t& Len);
  // Date (Kind 0), time (1) or timestamp (2) of a value; a number is a
  // Julian day number.
  TDateTime DateTimeValue(sqlite3_value* Value, int Type, int Kind, int ColumnIndex);

  int FErrorCode = SQLITE_OK;
  // The library's step and value readers, checked once at construction; a
  // copy, so that every call of a row takes its entry from this object.
  const TZSQLiteApi FApi;
  sqlite3* FHandle;
  sqlite3_stmt* FStmtHandle;
  // FStmtHandle while the cursor is on a row (1 <= FRowNo <= FLastRowNo:
  // the result set is open, past its first Next and its statement not at its
  // end), else nullptr: the one test of every getter and of Next's common road.
  sqlite3_stmt* FRowStmt = nullptr;
  int FColumnCount = 0;
  Ref<IZSQLitePlainDriver> FPlainDriver;
  bool FFirstRow = true;
  int FUndefinedVarcharAsStringLength;
  bool FExtendedErrorMessage;
  bool FIsoDateFormat = false;  // the read date format is "YYYY-MM-DD"
  // The read time stamp format takes "yyyy-mm-dd hh:nn:ss" as it stands:
  // such text is read on the short road.
  bool FPlainTimeStampsAsIs = false;
  // Per column (0-based): whether it is a decimal, whose doubles read as
  // their shortest text (the library's own text of a double keeps 15 digits).
  std::vector<bool> FDecimalColumns;
  // Per column (0-based): whether it is a date, time or timestamp, where a
  // value SQLite reads as no moment is a value, not NULL.
  std::vector<bool> FMomentColumns;
  bool IsMomentColumn(int ColumnIndex) const;
  RawByteString FDoubleText;
};

class TZSQLiteCachedResolver : public TZGenericCachedResolver {
 public:
  TZSQLiteCachedResolver(IZSQLitePlainDriver* PlainDriver, sqlite3* Handle, const Ref<IZStatement>& Statement,
                         const Ref<IZResultSetMetadata>& Metadata);

  void PostUpdates(IZCachedResultSet* Sender, TZRowUpdateType UpdateType, TZRowAccessor* OldRowAccessor,
                   TZRowAccessor* NewRowAccessor) override;
  void UpdateAutoIncrementFields(IZCachedResultSet* Sender, TZRowUpdateType UpdateType,
                                 TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor,
                                 IZCachedResolver* Resolver) override;

  int AutoColumnIndex() const { return FAutoColumnIndex; }

 protected:
  bool CheckKeyColumn(int ColumnIndex) override;
  // A number no date-time holds is found by the number SQLite holds (its
  // kept place plus 1899-12-30's Julian day); text that is no date has no
  // condition.
  UnicodeString FormNotHeldCondition(const TZResolverParameter& Column, const UnicodeString& QuotedName,
                                     TZRowAccessor* OldRowAccessor) override;

 private:
  sqlite3* FHandle;
  Ref<IZSQLitePlainDriver> FPlainDriver;
  int FAutoColumnIndex = 0;
};

}  // namespace tmx
