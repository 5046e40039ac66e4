// The result set of a DB-Library batch: the current result's columns are
// described and every row copied into a private cache at once (the process
// handle is then free for the next result), and values are read from the
// cache, the library's own numeric layouts directly and everything else
// through its conversion. Also the resolver that gives inserted rows their
// identity value.
#pragma once

#include <deque>
#include <vector>

#include "drivers/dblib/ZDbcDbLib.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcGenericResolver.h"
#include "src/dbc/ZDbcResultSetMetadata.h"

namespace tmx {

// One value of a cached row: null, or its bytes (possibly none: an empty
// value is not null).
struct TZCachedDblibField {
  bool IsNull = true;
  std::vector<std::uint8_t> Data;
};
using TZCachedDblibRow = std::vector<TZCachedDblibField>;

class IZDblibResultSetMetadata : public virtual IZResultSetMetadata {
 public:
  static constexpr TGUID IID = MakeGuid("48B1C2EC-DBD4-4A5D-B41B-E75F1E22F909");
  virtual void LoadColumns() = 0;
};

class TZDblibResultSetMetadata : public TZAbstractResultSetMetadata, public virtual IZDblibResultSetMetadata {
 public:
  using TZAbstractResultSetMetadata::TZAbstractResultSetMetadata;
  void LoadColumns() override { TZAbstractResultSetMetadata::LoadColumns(); }

 protected:
  void SetColumnCodePageFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns) override;
};

class TZDBLibResultSet : public TZAbstractResultSet {
 public:
  // Reads the current result of the process Handle completely.
  TZDBLibResultSet(const Ref<IZStatement>& Statement, DBPROCESS* Handle, const UnicodeString& SQL,
                   TZCharEncoding UserEncoding);
  ~TZDBLibResultSet() override;

  RawByteString InternalGetString(int ColumnIndex) override;
  void Open() override;
  bool Next() override;
  bool IsNull(int ColumnIndex) override;
  const char* GetPAnsiChar(int ColumnIndex, std::size_t& Len) override;
  UnicodeString GetUnicodeString(int ColumnIndex) override;
  UnicodeString GetString(int ColumnIndex) override { return GetUnicodeString(ColumnIndex); }
  bool GetBoolean(int ColumnIndex) override;
  std::uint8_t GetByte(int ColumnIndex) override;
  std::int16_t GetSmall(int ColumnIndex) override;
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

  // The library's type code of a column (1-based).
  int ColumnTypeCode(int ColumnIndex) const { return DBLibColTypeCache.at(ColumnIndex - 1); }

 private:
  void DescribeColumns();
  void DescribeColumn(int Column, TZColumnInfo& Info);
  void LoadData();
  void CheckColumnIndex(int ColumnIndex);
  // The current value of the column; nullptr for null (sets the null flag).
  const TZCachedDblibField* Field(int ColumnIndex);
  // The value converted by the library into Size bytes of type DestType.
  void Convert(int ColumnIndex, const TZCachedDblibField& F, int DestType, void* Dest, int Size, const char* Label);
  // A value of the library's fixed layout NativeType: read in place, or
  // converted by the library from the column's type.
  template <class T>
  T ReadFixed(int ColumnIndex, int NativeType, const char* Label);
  bool FixedChar(int ColumnIndex) const { return FFixedChar.at(ColumnIndex - 1); }
  RawByteString ConvertedText(int ColumnIndex, const TZCachedDblibField& F);
  RawByteString NumberText(int ColumnIndex, const TZCachedDblibField& F);
  bool IsTextColumn(int ColumnIndex) const;
  std::uint16_t TextCodePage(int ColumnIndex, const char* P, std::size_t Len);
  void Check(const char* Label);

  Ref<IZDBLibConnection> FDBLibConnection;
  Ref<IZDBLibPlainDriver> FPlainDriver;
  DBPROCESS* FHandle = nullptr;
  TZCharEncoding FUserEncoding;
  std::vector<int> DBLibColTypeCache;
  // Columns of fixed-length text, whose padding blanks are not part of the
  // value (a variable-length text keeps its trailing blanks).
  std::vector<bool> FFixedChar;
  int DBLibColumnCount = 0;
  // The rows not read yet; the front one is the current row once Next ran.
  std::deque<TZCachedDblibRow> FRows;
  bool FOnRow = false;
};

class TZDBLibCachedResolver : public TZGenericCachedResolver {
 public:
  TZDBLibCachedResolver(const Ref<IZStatement>& Statement, const Ref<IZResultSetMetadata>& Metadata);

  void PostUpdates(IZCachedResultSet* Sender, TZRowUpdateType UpdateType, TZRowAccessor* OldRowAccessor,
                   TZRowAccessor* NewRowAccessor) override;

 protected:
  // The insert with the query of the new identity appended in the same
  // batch: an identity read by a later batch could be a trigger's, or none.
  UnicodeString FormInsertStatement(TZResolverParameters& Columns, TZRowAccessor* NewRowAccessor) override;
  // The server's own savepoint statements (it lets none go).
  TZSavepointTexts SavepointTexts() override {
    return {u"SAVE TRANSACTION tmx_post", u"ROLLBACK TRANSACTION tmx_post", u""};
  }

 private:
  int AutoColumnIndex();
  int FAutoColumnIndex = -1;
};

// The query of the identity the last insert of the same batch generated.
UnicodeString IdentityQuery(TDBLibProvider Provider);

}  // namespace tmx
