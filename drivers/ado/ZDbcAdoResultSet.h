// The result set over an ADO recordset (a client cursor holding its rows):
// the columns described from the fields and their properties, the cursor
// moved both ways, the current row's variants converted to what a getter
// asks for. And the resolver of updatable ADO result sets, which gives an
// inserted row the key the data source generated for this connection.
#pragma once

#include <memory>

#include "drivers/ado/ZAdoObjects.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcGenericResolver.h"

namespace tmx {

class TZAdoResultSet : public TZAbstractResultSet {
 public:
  TZAdoResultSet(const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                 std::shared_ptr<ado::Recordset> AdoRecordSet);
  ~TZAdoResultSet() override;

  void Open() override;
  void AfterClose() override;
  bool Next() override;
  // Row 1 is the first row, -1 the last, -2 the one before it; row 0 is
  // before the first and rows past either end are before the first or after
  // the last: each answers false.
  bool MoveAbsolute(int Row) override;
  int GetRow() override;

  RawByteString InternalGetString(int ColumnIndex) override;
  bool IsNull(int ColumnIndex) override;
  UnicodeString GetString(int ColumnIndex) override { return GetUnicodeString(ColumnIndex); }
  UnicodeString GetUnicodeString(int ColumnIndex) override;
  const char* GetPAnsiChar(int ColumnIndex, std::size_t& Len) override;
  bool GetBoolean(int ColumnIndex) override;
  std::uint32_t GetUInt(int ColumnIndex) override;
  std::int32_t GetInt(int ColumnIndex) override;
  std::uint64_t GetULong(int ColumnIndex) override;
  std::int64_t GetLong(int ColumnIndex) override;
  float GetFloat(int ColumnIndex) override;
  double GetDouble(int ColumnIndex) override;
  Currency GetCurrency(int ColumnIndex) override;
  Extended GetBigDecimal(int ColumnIndex) override;
  TBytes GetBytes(int ColumnIndex) override;
  TDateTime GetDate(int ColumnIndex) override;
  TDateTime GetTime(int ColumnIndex) override;
  TDateTime GetTimestamp(int ColumnIndex) override;
  Ref<IZBlob> GetBlob(int ColumnIndex) override;

 private:
  // The current row's value of the column (from 1); nullptr for NULL (sets
  // the last-was-null flag). Raises for a column out of range or no row.
  const ado::OleVariant* Value(int ColumnIndex);
  ado::DataTypeEnum FieldType(int ColumnIndex) const;

  std::shared_ptr<ado::Recordset> FAdoRecordSet;
};

class TZAdoCachedResolver : public TZGenericCachedResolver {
 public:
  TZAdoCachedResolver(ado::Connection* Handle, const Ref<IZStatement>& Statement,
                      const Ref<IZResultSetMetadata>& Metadata);

  void PostUpdates(IZCachedResultSet* Sender, TZRowUpdateType UpdateType, TZRowAccessor* OldRowAccessor,
                   TZRowAccessor* NewRowAccessor) override;

 protected:
  // The savepoint statements of the source behind the provider.
  TZSavepointTexts SavepointTexts() override;

 private:
  ado::Connection* FHandle;
  int FAutoColumnIndex = 0;
};

}  // namespace tmx
