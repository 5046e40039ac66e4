// The cached result set: rows kept in memory as row buffers, scrolled both
// ways, edited (insert, update, delete) and posted through a resolver, at
// once or later in one batch (cached updates).
//
// Over a source that keeps every row itself (a client's stored result), an
// unmodified row has no buffer of its own: it is read from the source when
// asked for, and copied into a row buffer only once it is edited, deleted or
// compared. Getters that the row's copy would answer unchanged read the
// source directly; any other reads the row's values copied into one image
// buffer, so every conversion is the one of the row accessor.
#pragma once

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcCache.h"

namespace tmx {

// IZCachedResolver and IZCachedResultSet are declared in ZDbcIntfs.

class TZAbstractCachedResultSet : public TZAbstractResultSet, public virtual IZCachedResultSet {
 public:
  // CreateWithStatement: the subclass fills the columns and opens.
  TZAbstractCachedResultSet(const UnicodeString& SQL, const Ref<IZStatement>& Statement,
                            PZConSettings ConSettings);
  // CreateWithColumns: a deep copy of the descriptions, then open.
  TZAbstractCachedResultSet(const TZColumnInfoList& ColumnsInfo, const UnicodeString& SQL,
                            PZConSettings ConSettings);
  TZAbstractCachedResultSet(const Ref<IZStatement>& Statement, const TZColumnInfoList& ColumnsInfo,
                            const UnicodeString& SQL, PZConSettings ConSettings);
  ~TZAbstractCachedResultSet() override;

  void Open() override;
  void AfterClose() override;
  void ResetCursor() override;
  int StatementReferences(const IZStatement* Statement) const override;

  Ref<IZCachedResolver> GetResolver() override { return FResolver; }
  void SetResolver(const Ref<IZCachedResolver>& Resolver) override;
  Ref<IZCachedResolver> GetNativeResolver() override { return FNativeResolver; }
  bool IsCachedUpdates() override { return FCachedUpdates; }
  void SetCachedUpdates(bool Value) override;
  bool IsPendingUpdates() override { return !FInitialRowsList.empty(); }
  void PostUpdates() override;
  void CancelUpdates() override;
  void PostUpdatesCached() override;
  void DisposeCachedUpdates() override;
  void RevertRecord() override;
  void MoveToInitialRow() override;

  bool IsNull(int ColumnIndex) override;
  const char16_t* GetPChar(int ColumnIndex) override;
  using TZAbstractResultSet::GetPAnsiChar;
  const char* GetPAnsiChar(int ColumnIndex, std::size_t& Len) override;
  using TZAbstractResultSet::GetPWideChar;
  const char16_t* GetPWideChar(int ColumnIndex, std::size_t& Len) override;
  UnicodeString GetString(int ColumnIndex) override;
  AnsiString GetAnsiString(int ColumnIndex) override;
  UTF8String GetUTF8String(int ColumnIndex) override;
  RawByteString GetRawByteString(int ColumnIndex) override;
  UnicodeString GetUnicodeString(int ColumnIndex) override;
  bool GetBoolean(int ColumnIndex) override;
  std::uint8_t GetByte(int ColumnIndex) override;
  std::int8_t GetShort(int ColumnIndex) override;
  std::uint16_t GetWord(int ColumnIndex) override;
  std::int16_t GetSmall(int ColumnIndex) override;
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
  UnicodeString GetDefaultExpression(int ColumnIndex) override;

  bool MoveAbsolute(int Row) override;
  bool RowUpdated() override;
  bool RowInserted() override;
  bool RowDeleted() override;

  void UpdateNull(int ColumnIndex) override;
  void UpdateBoolean(int ColumnIndex, bool Value) override;
  void UpdateByte(int ColumnIndex, std::uint8_t Value) override;
  void UpdateShort(int ColumnIndex, std::int8_t Value) override;
  void UpdateWord(int ColumnIndex, std::uint16_t Value) override;
  void UpdateSmall(int ColumnIndex, std::int16_t Value) override;
  void UpdateUInt(int ColumnIndex, std::uint32_t Value) override;
  void UpdateInt(int ColumnIndex, std::int32_t Value) override;
  void UpdateULong(int ColumnIndex, std::uint64_t Value) override;
  void UpdateLong(int ColumnIndex, std::int64_t Value) override;
  void UpdateFloat(int ColumnIndex, float Value) override;
  void UpdateDouble(int ColumnIndex, double Value) override;
  void UpdateCurrency(int ColumnIndex, Currency Value) override;
  void UpdateBigDecimal(int ColumnIndex, Extended Value) override;
  void UpdatePChar(int ColumnIndex, const char16_t* Value) override;
  void UpdatePAnsiChar(int ColumnIndex, const char* Value) override;
  void UpdatePAnsiChar(int ColumnIndex, const char* Value, std::size_t* Len) override;
  void UpdatePWideChar(int ColumnIndex, const char16_t* Value) override;
  void UpdatePWideChar(int ColumnIndex, const char16_t* Value, std::size_t* Len) override;
  void UpdateString(int ColumnIndex, const UnicodeString& Value) override;
  void UpdateAnsiString(int ColumnIndex, const AnsiString& Value) override;
  void UpdateUTF8String(int ColumnIndex, const UTF8String& Value) override;
  void UpdateRawByteString(int ColumnIndex, const RawByteString& Value) override;
  void UpdateUnicodeString(int ColumnIndex, const UnicodeString& Value) override;
  void UpdateBytes(int ColumnIndex, const TBytes& Value) override;
  void UpdateDate(int ColumnIndex, TDateTime Value) override;
  void UpdateTime(int ColumnIndex, TDateTime Value) override;
  void UpdateTimestamp(int ColumnIndex, TDateTime Value) override;
  void UpdateAsciiStream(int ColumnIndex, TStream* Value) override;
  void UpdateUnicodeStream(int ColumnIndex, TStream* Value) override;
  void UpdateBinaryStream(int ColumnIndex, TStream* Value) override;
  void UpdateDefaultExpression(int ColumnIndex, const UnicodeString& Value) override;
  void UpdateLob(int ColumnIndex, const Ref<IZBlob>& Value) override;

  void InsertRow() override;
  void UpdateRow() override;
  void DeleteRow() override;
  void RefreshRow() override;
  void CancelRowUpdates() override;
  void MoveToInsertRow() override;
  void MoveToCurrentRow() override;
  int CompareRows(int Row1, int Row2, const TIntegerDynArray& ColumnIndices,
                  const TCompareFuncs& CompareFuncs) override;
  TCompareFuncs GetCompareFuncs(const TIntegerDynArray& ColumnIndices,
                                const TComparisonKindArray& CompareKinds) override;

  // The current row's buffer state, for readers and tests (a row read from
  // the source gets its buffer here).
  TZRowAccessor* RowAccessor() const { return FRowAccessor.get(); }
  PZRowBuffer RowBufferAt(int RowNo);
  // For readers that visit many fetched rows (a filter, a search): stands
  // on row RowNo as MoveAbsolute does and answers the accessor reading the
  // row's own buffer, without a virtual call. Null, and nothing moved, for
  // a row not fetched yet or one kept by the source (MoveAbsolute and the
  // getters read those).
  TZRowAccessor* SelectFetchedRow(int RowNo) {
    const PZRowBuffer Row = FetchedRowBuffer(RowNo);
    if (Row == nullptr) return nullptr;
    FRowNo = RowNo;
    FSelectedRow = Row;
    FRowAccessor->SetRowBuffer(Row);
    return FRowAccessor.get();
  }
  // The own buffers of the fetched rows (row RowNo at RowNo - 1; null for a
  // row kept by the source), to be read through the accessor's layout
  // without moving; none once closed.
  std::span<const PZRowBuffer> FetchedRowBuffers() const {
    if (FClosed) return {};
    return {FRowsList.data(), std::min(FRowsList.size(), static_cast<std::size_t>(std::max(FLastRowNo, 0)))};
  }
  // The own buffer of fetched row RowNo, to be read through the accessor's
  // layout without moving; null as for SelectFetchedRow.
  PZRowBuffer FetchedRowBuffer(int RowNo) const {
    if (FClosed || RowNo < 1 || RowNo > FLastRowNo || static_cast<std::size_t>(RowNo) > FRowsList.size())
      return nullptr;
    return FRowsList[static_cast<std::size_t>(RowNo - 1)];
  }

 protected:
  virtual void CalculateRowDefaults(TZRowAccessor* RowAccessor);
  virtual void PostRowUpdates(TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor);

  void CheckAvailable();
  void CheckUpdatable();
  // Copies source row SourceRowNo into Row's columns; only a result set
  // with a source keeps rows there.
  virtual void CopySourceRow(int SourceRowNo, PZRowBuffer Row);
  // Adds a row kept by the source, without a buffer of its own.
  void AddSourceRow(int SourceRowNo);
  // The buffer of the row at Pos of FRowsList, copied from the source first
  // when the row has none yet.
  PZRowBuffer RowAt(std::size_t Pos);
  // True while the current row is read from the source (its image selected).
  bool OnSourceRow() const {
    return FSelectedRow != nullptr && FSelectedRow == FSourceRowImage &&
           FRowAccessor->RowBuffer() == FSourceRowImage;
  }
  // The source row of the current row, while OnSourceRow.
  int SelectedSourceRowNo() const { return FSourceRowNos[static_cast<std::size_t>(FRowNo - 1)]; }
  // Fills the image with the current source row when it holds another.
  void LoadSourceRowImage();
  // Refuses an index outside 1 .. column count ("Column with index %d is not accessable").
  void CheckColumnIndex(int ColumnIndex);
  int GetNextRowIndex() { return FNextRowIndex++; }
  static int LocateRow(const std::vector<PZRowBuffer>& List, int RowIndex);
  void AppendRow(PZRowBuffer Row);
  void PrepareRowForUpdates();
  // Frees every row buffer of the lists.
  void DisposeRows();
  // Marks pending entry 0 as posted and drops it.
  void AcceptFirstPending();
  // Undoes the change of the row at RowNo after a failed post: from Before
  // when the row was pending already, else from the last pending entry.
  void RestoreAfterFailedPost(int RowNo, PZRowBuffer Before);
  void RemovePending(std::size_t K);

  // The row as it was before an operation that posts at once, kept only
  // when an earlier change of the row is still pending (after a failed post
  // of pending rows); freed at the end of the operation.
  class TPendingRowImage {
   public:
    TPendingRowImage(TZAbstractCachedResultSet& Owner, PZRowBuffer Row);
    ~TPendingRowImage();
    TPendingRowImage(const TPendingRowImage&) = delete;
    TPendingRowImage& operator=(const TPendingRowImage&) = delete;
    PZRowBuffer Get() const { return FBuffer; }

   private:
    TZRowAccessor* FAccessor;
    PZRowBuffer FBuffer = nullptr;
  };

  bool FCachedUpdates = false;
  std::vector<PZRowBuffer> FRowsList;
  std::vector<PZRowBuffer> FInitialRowsList;
  std::vector<PZRowBuffer> FCurrentRowsList;
  // For each entry of FRowsList that is null: its row number in the source.
  std::vector<int> FSourceRowNos;
  // The values of the source row FImageSourceRowNo (0: none), for getters
  // that convert them through the row accessor.
  PZRowBuffer FSourceRowImage = nullptr;
  int FImageSourceRowNo = 0;
  PZRowBuffer FSelectedRow = nullptr;
  PZRowBuffer FUpdatedRow = nullptr;
  PZRowBuffer FInsertedRow = nullptr;
  std::unique_ptr<TZRowAccessor> FRowAccessor;
  std::unique_ptr<TZRowAccessor> FNewRowAccessor;
  std::unique_ptr<TZRowAccessor> FOldRowAccessor;
  int FNextRowIndex = 0;
  Ref<IZCachedResolver> FResolver;
  Ref<IZCachedResolver> FNativeResolver;
};

// Fills its rows from a source result set as the cursor moves.
class TZCachedResultSet : public TZAbstractCachedResultSet {
 public:
  TZCachedResultSet(const Ref<IZResultSet>& ResultSet, const UnicodeString& SQL,
                    const Ref<IZCachedResolver>& Resolver, PZConSettings ConSettings);
  // The caller's column descriptions instead of those read from the source.
  TZCachedResultSet(const TZColumnInfoList& ColumnsInfo, const Ref<IZResultSet>& ResultSet,
                    const UnicodeString& SQL, const Ref<IZCachedResolver>& Resolver,
                    PZConSettings ConSettings);
  ~TZCachedResultSet() override;

  // Drivers make the cache updatable or scrollable after creating it.
  using TZAbstractResultSet::SetConcurrency;
  using TZAbstractResultSet::SetType;

  void Open() override;
  void AfterClose() override;
  void ResetCursor() override;
  Ref<IZResultSetMetadata> GetMetaData() override;
  bool IsAfterLast() override;
  void AfterLast() override;
  bool IsLast() override;
  bool Last() override;
  bool MoveAbsolute(int Row) override;

  virtual bool Fetch();
  virtual void FetchAll();
  int StatementReferences(const IZStatement* Statement) const override;

  // For a source that keeps every row and reaches any of them at low cost
  // (a client's stored result); called before the first row is read.
  // Unmodified rows are then read from the source instead of being copied
  // (not for rows with large objects, data sets or arrays, whose values the
  // copy owns).
  void ReadUnmodifiedRowsFromSource();

  // Getters whose value the row's copy would hold unchanged read the source
  // directly on a row that is read from it.
  using TZAbstractCachedResultSet::GetPAnsiChar;
  const char* GetPAnsiChar(int ColumnIndex, std::size_t& Len) override;
  using TZAbstractCachedResultSet::GetPWideChar;
  const char16_t* GetPWideChar(int ColumnIndex, std::size_t& Len) override;
  bool GetBoolean(int ColumnIndex) override;
  std::uint8_t GetByte(int ColumnIndex) override;
  std::int8_t GetShort(int ColumnIndex) override;
  std::uint16_t GetWord(int ColumnIndex) override;
  std::int16_t GetSmall(int ColumnIndex) override;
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

 protected:
  void CopySourceRow(int SourceRowNo, PZRowBuffer Row) override;
  // Copies the source's current row into the accessor's current buffer.
  void CopyCurrentSourceRow();
  bool CopyHeldSourceValue(int ColumnIndex, TZSQLType Type);
  void StringFieldAssignFromResultSet(int ColumnIndex);
  void DecimalFieldAssignFromResultSet(int ColumnIndex);
  void TakeColumnTypes();
  // Moves the source to SourceRowNo unless it stands there.
  void PositionSource(int SourceRowNo);
  // True when the current row is read from the source and column
  // ColumnIndex is of type Type: the source then stands on the row (inline:
  // every getter of a row read from the source asks it).
  bool ReadsSourceAs(int ColumnIndex, TZSQLType Type) {
    if (!OnSourceRow() || ColumnIndex < 1 || ColumnIndex > static_cast<int>(FColumnTypes.size()) ||
        FColumnTypes[static_cast<std::size_t>(ColumnIndex - 1)] != Type)
      return false;
    if (const int SourceRowNo = SelectedSourceRowNo(); SourceRowNo != FSourceRowNo) PositionSource(SourceRowNo);
    return true;
  }
  bool ReadsSourceText(int ColumnIndex, bool Raw);
  // The source's last value, or the type's zero when it was NULL.
  template <class T>
  T SourceValue(T Value) {
    LastWasNull = FResultSet->WasNull();
    return LastWasNull ? T() : Value;
  }

  Ref<IZResultSet> FResultSet;
  bool FAssignStringsAsRaw = false;
  bool FReadsSourceRows = false;
  // The column types, read once at open: the copy of each column follows them.
  std::vector<TZSQLType> FColumnTypes;
  // The source rows read so far, and the row the source stands on.
  int FSourceRowsRead = 0;
  int FSourceRowNo = 0;
};

}  // namespace tmx
