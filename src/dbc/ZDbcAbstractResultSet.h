// The base of every result set (TZAbstractResultSet): cursor position, column
// descriptions, metadata, statement link, the by-name operations, the
// conversions between the string kinds, the value getter and updater, the
// close protocol, a read-only forward-only default for everything a driver
// does not override; and the value comparisons used to sort its rows.
#pragma once

#include <memory>
#include <string>

#include "src/dbc/ZDbcIntfs.h"
#include "src/dbc/ZDbcResultSetMetadata.h"

namespace tmx {

// Only a pointer to this class is kept below, so the forward declaration is enough and the
// statement header need not be pulled in here.
class TZAbstractStatement;

// printf-style message text; %s arguments are UTF-8.
std::string FormatSQLMessage(const char* Format, ...);
// Returns the converted text by value. A c_str() taken from the result lives until the end of the
// full expression: long enough for a %s argument of FormatSQLMessage in the same statement, but
// dangling if the pointer is stored.
inline std::string ToUTF8(const UnicodeString& S) {
  return ZConvertStringToUTF8(S, zCP_UTF8);
}

// The cursor is just two numbers, FRowNo and FLastRowNo. The position tests compare them, and the
// inline moves (BeforeFirst, First, Last, MoveRelative, Previous) compute a target row and pass it
// to MoveAbsolute. A derived class that overrides MoveAbsolute therefore redirects all of those at
// once, and one that keeps its position elsewhere must still maintain both fields, or the tests
// answer from stale numbers.
class TZAbstractResultSet : public TZCodePagedObject, public virtual IZResultSet {
 public:
  // Metadata: the driver's own metadata object (taken over), or nullptr for a
  // TZAbstractResultSetMetadata over the SQL text.
  TZAbstractResultSet(const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                      std::unique_ptr<TZAbstractResultSetMetadata> Metadata, PZConSettings ConSettings);
  ~TZAbstractResultSet() override;

  // A statement and its last result set count each other; when the result
  // set's last outside reference goes, the statement is asked whether the
  // pair has become unreachable (and then frees it).
  int Release() noexcept override;
  // The counted references to Statement this result set holds, itself and
  // through what it owns (row caches: their source and resolver).
  virtual int StatementReferences(const IZStatement* Statement) const;

  virtual RawByteString InternalGetString(int ColumnIndex);
  virtual void Open();
  virtual void BeforeClose();
  virtual void AfterClose();

  bool Next() override;
  void Close() override;
  void ResetCursor() override;
  // Reports a flag shared by the whole object, not one per column, so ask right after the read it
  // is meant for. LastWasNull starts out true, which is the answer before anything has been read.
  bool WasNull() override { return LastWasNull; }
  bool IsNull(int ColumnIndex) override;
  const char16_t* GetPChar(int ColumnIndex) override;
  // The returned pointer carries neither ownership nor a lifetime in its type, unlike the string
  // getters that return a value. Copy the text if it has to outlive the next call on this object.
  const char* GetPAnsiChar(int ColumnIndex) override;
  // The length is needed for text that may contain a zero byte: treated as a plain C string, such
  // a value would appear to end at its first zero.
  const char* GetPAnsiChar(int ColumnIndex, std::size_t& Len) override;
  UnicodeString GetString(int ColumnIndex) override;
  AnsiString GetAnsiString(int ColumnIndex) override;
  UTF8String GetUTF8String(int ColumnIndex) override;
  RawByteString GetRawByteString(int ColumnIndex) override;
  RawByteString GetBinaryString(int ColumnIndex) override;
  UnicodeString GetUnicodeString(int ColumnIndex) override;
  const char16_t* GetPWideChar(int ColumnIndex) override;
  const char16_t* GetPWideChar(int ColumnIndex, std::size_t& Len) override;
  bool GetBoolean(int ColumnIndex) override;
  std::uint8_t GetByte(int ColumnIndex) override;
  // Short is the signed 8-bit kind here (-128 to 127) and Small the signed 16-bit one. A C++ short
  // therefore corresponds to GetSmall, not to this getter.
  std::int8_t GetShort(int ColumnIndex) override;
  std::uint16_t GetWord(int ColumnIndex) override;
  std::int16_t GetSmall(int ColumnIndex) override;
  std::uint32_t GetUInt(int ColumnIndex) override;
  std::int32_t GetInt(int ColumnIndex) override;
  // The unsigned and signed 64-bit getters differ only in how far they reach: values from
  // 9223372036854775808 upward fit the result of this one but not that of GetLong.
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
  TStreamPtr GetAsciiStream(int ColumnIndex) override;
  TStreamPtr GetUnicodeStream(int ColumnIndex) override;
  TStreamPtr GetBinaryStream(int ColumnIndex) override;
  Ref<IZBlob> GetBlob(int ColumnIndex) override;
  Ref<IZDataSet> GetDataSet(int ColumnIndex) override;
  TZVariant GetValue(int ColumnIndex) override;
  UnicodeString GetDefaultExpression(int ColumnIndex) override;

  // A name has to be resolved to a column index on every such call. Code that reads the same
  // column over many rows can ask FindColumn once and use the overloads that take an index.
  bool IsNullByName(const UnicodeString& ColumnName) override;
  const char16_t* GetPCharByName(const UnicodeString& ColumnName) override;
  const char* GetPAnsiCharByName(const UnicodeString& ColumnName) override;
  const char* GetPAnsiCharByName(const UnicodeString& ColumnName, std::size_t& Len) override;
  UnicodeString GetStringByName(const UnicodeString& ColumnName) override;
  AnsiString GetAnsiStringByName(const UnicodeString& ColumnName) override;
  UTF8String GetUTF8StringByName(const UnicodeString& ColumnName) override;
  RawByteString GetRawByteStringByName(const UnicodeString& ColumnName) override;
  RawByteString GetBinaryStringByName(const UnicodeString& ColumnName) override;
  UnicodeString GetUnicodeStringByName(const UnicodeString& ColumnName) override;
  const char16_t* GetPWideCharByName(const UnicodeString& ColumnName) override;
  const char16_t* GetPWideCharByName(const UnicodeString& ColumnName, std::size_t& Len) override;
  bool GetBooleanByName(const UnicodeString& ColumnName) override;
  std::uint8_t GetByteByName(const UnicodeString& ColumnName) override;
  std::int8_t GetShortByName(const UnicodeString& ColumnName) override;
  std::uint16_t GetWordByName(const UnicodeString& ColumnName) override;
  std::int16_t GetSmallByName(const UnicodeString& ColumnName) override;
  std::uint32_t GetUIntByName(const UnicodeString& ColumnName) override;
  std::int32_t GetIntByName(const UnicodeString& ColumnName) override;
  std::uint64_t GetULongByName(const UnicodeString& ColumnName) override;
  std::int64_t GetLongByName(const UnicodeString& ColumnName) override;
  float GetFloatByName(const UnicodeString& ColumnName) override;
  double GetDoubleByName(const UnicodeString& ColumnName) override;
  Currency GetCurrencyByName(const UnicodeString& ColumnName) override;
  Extended GetBigDecimalByName(const UnicodeString& ColumnName) override;
  TBytes GetBytesByName(const UnicodeString& ColumnName) override;
  TDateTime GetDateByName(const UnicodeString& ColumnName) override;
  TDateTime GetTimeByName(const UnicodeString& ColumnName) override;
  TDateTime GetTimestampByName(const UnicodeString& ColumnName) override;
  TStreamPtr GetAsciiStreamByName(const UnicodeString& ColumnName) override;
  TStreamPtr GetUnicodeStreamByName(const UnicodeString& ColumnName) override;
  TStreamPtr GetBinaryStreamByName(const UnicodeString& ColumnName) override;
  Ref<IZBlob> GetBlobByName(const UnicodeString& ColumnName) override;
  Ref<IZDataSet> GetDataSetByName(const UnicodeString& ColumnName) override;
  TZVariant GetValueByName(const UnicodeString& ColumnName) override;

  // The base collects no warnings, so the result is a null pointer that callers must test before
  // use, and ClearWarnings has nothing to discard.
  EZSQLWarning* GetWarnings() override { return nullptr; }
  void ClearWarnings() override {}
  UnicodeString GetCursorName() override { return UnicodeString(); }
  Ref<IZResultSetMetadata> GetMetaData() override;
  int FindColumn(const UnicodeString& ColumnName) override;
  // Rows count from 1, and 0 is the place before them. With FLastRowNo at 3, FRowNo 0 is before
  // the first row, 1 to 3 are on a row, and 4 is after the last.
  bool IsBeforeFirst() override { return FRowNo == 0; }
  bool IsAfterLast() override { return FRowNo > FLastRowNo; }
  bool IsFirst() override { return FRowNo == 1; }
  bool IsLast() override { return FRowNo == FLastRowNo; }
  void BeforeFirst() override { MoveAbsolute(0); }
  void AfterLast() override;
  bool First() override { return MoveAbsolute(1); }
  // Moves to the last row number known now. Nothing is fetched here to find the real end, so
  // FLastRowNo must already be final when this is called.
  bool Last() override { return MoveAbsolute(FLastRowNo); }
  int GetRow() override { return FRowNo; }
  bool MoveAbsolute(int Row) override;
  // The offset is signed: from row 5, Rows = -2 asks for row 3 and Rows = 0 for row 5 again. The
  // sum is not clamped, so an offset reaching back past the start hands MoveAbsolute a negative
  // row, which an override has to cope with.
  bool MoveRelative(int Rows) override { return MoveAbsolute(FRowNo + Rows); }
  bool Previous() override { return MoveAbsolute(FRowNo - 1); }
  void SetFetchDirection(TZFetchDirection Direction) override;
  TZFetchDirection GetFetchDirection() override { return FFetchDirection; }
  // The size is stored as given, with no range check, and GetFetchSize returns exactly that
  // number. Until it is set the value is 0.
  void SetFetchSize(int Rows) override { FFetchSize = Rows; }
  int GetFetchSize() override { return FFetchSize; }
  TZResultSetType GetType() override { return FResultSetType; }
  TZResultSetConcurrency GetConcurrency() override { return FResultSetConcurrency; }
  TZPostUpdatesMode GetPostUpdates() override { return FPostUpdates; }
  TZLocateUpdatesMode GetLocateUpdates() override { return FLocateUpdates; }
  // These three are constant because the base keeps no record of changes to a row. A class that
  // caches updates has to override them together, or its callers will see every row as untouched.
  bool RowUpdated() override { return false; }
  bool RowInserted() override { return false; }
  bool RowDeleted() override { return false; }

  void UpdateNull(int ColumnIndex) override;
  void UpdateBoolean(int ColumnIndex, bool Value) override;
  void UpdateByte(int ColumnIndex, std::uint8_t Value) override;
  // The parameter is 8 bits wide, so a larger integer is narrowed before the method even runs:
  // passing 200 arrives as 200 - 256 = -56. Use UpdateSmall for the 16-bit signed range.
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
  void UpdateBinaryString(int ColumnIndex, const RawByteString& Value) override;
  void UpdateUnicodeString(int ColumnIndex, const UnicodeString& Value) override;
  void UpdateBytes(int ColumnIndex, const TBytes& Value) override;
  void UpdateDate(int ColumnIndex, TDateTime Value) override;
  void UpdateTime(int ColumnIndex, TDateTime Value) override;
  void UpdateTimestamp(int ColumnIndex, TDateTime Value) override;
  void UpdateAsciiStream(int ColumnIndex, TStream* Value) override;
  void UpdateUnicodeStream(int ColumnIndex, TStream* Value) override;
  void UpdateBinaryStream(int ColumnIndex, TStream* Value) override;
  void UpdateDataSet(int ColumnIndex, const Ref<IZDataSet>& Value) override;
  void UpdateValue(int ColumnIndex, const TZVariant& Value) override;
  void UpdateDefaultExpression(int ColumnIndex, const UnicodeString& Value) override;
  void UpdateLob(int ColumnIndex, const Ref<IZBlob>& Value) override;

  void UpdateNullByName(const UnicodeString& ColumnName) override;
  void UpdateBooleanByName(const UnicodeString& ColumnName, bool Value) override;
  void UpdateByteByName(const UnicodeString& ColumnName, std::uint8_t Value) override;
  void UpdateShortByName(const UnicodeString& ColumnName, std::int8_t Value) override;
  void UpdateWordByName(const UnicodeString& ColumnName, std::uint16_t Value) override;
  void UpdateSmallByName(const UnicodeString& ColumnName, std::int16_t Value) override;
  void UpdateUIntByName(const UnicodeString& ColumnName, std::uint32_t Value) override;
  void UpdateIntByName(const UnicodeString& ColumnName, std::int32_t Value) override;
  void UpdateULongByName(const UnicodeString& ColumnName, std::uint64_t Value) override;
  void UpdateLongByName(const UnicodeString& ColumnName, std::int64_t Value) override;
  void UpdateFloatByName(const UnicodeString& ColumnName, float Value) override;
  void UpdateCurrencyByName(const UnicodeString& ColumnName, Currency Value) override;
  void UpdateDoubleByName(const UnicodeString& ColumnName, double Value) override;
  void UpdateBigDecimalByName(const UnicodeString& ColumnName, Extended Value) override;
  void UpdatePAnsiCharByName(const UnicodeString& ColumnName, const char* Value) override;
  void UpdatePAnsiCharByName(const UnicodeString& ColumnName, const char* Value, std::size_t* Len) override;
  void UpdatePCharByName(const UnicodeString& ColumnName, const char16_t* Value) override;
  void UpdatePWideCharByName(const UnicodeString& ColumnName, const char16_t* Value) override;
  void UpdatePWideCharByName(const UnicodeString& ColumnName, const char16_t* Value,
                             std::size_t* Len) override;
  void UpdateStringByName(const UnicodeString& ColumnName, const UnicodeString& Value) override;
  void UpdateAnsiStringByName(const UnicodeString& ColumnName, const AnsiString& Value) override;
  void UpdateUTF8StringByName(const UnicodeString& ColumnName, const UTF8String& Value) override;
  void UpdateRawByteStringByName(const UnicodeString& ColumnName, const RawByteString& Value) override;
  void UpdateBinaryStringByName(const UnicodeString& ColumnName, const RawByteString& Value) override;
  void UpdateUnicodeStringByName(const UnicodeString& ColumnName, const UnicodeString& Value) override;
  void UpdateBytesByName(const UnicodeString& ColumnName, const TBytes& Value) override;
  void UpdateDateByName(const UnicodeString& ColumnName, TDateTime Value) override;
  void UpdateTimeByName(const UnicodeString& ColumnName, TDateTime Value) override;
  void UpdateTimestampByName(const UnicodeString& ColumnName, TDateTime Value) override;
  void UpdateAsciiStreamByName(const UnicodeString& ColumnName, TStream* Value) override;
  void UpdateUnicodeStreamByName(const UnicodeString& ColumnName, TStream* Value) override;
  void UpdateBinaryStreamByName(const UnicodeString& ColumnName, TStream* Value) override;
  void UpdateDataSetByName(const UnicodeString& ColumnName, const Ref<IZDataSet>& Value) override;
  void UpdateValueByName(const UnicodeString& ColumnName, const TZVariant& Value) override;

  void InsertRow() override;
  void UpdateRow() override;
  void DeleteRow() override;
  void RefreshRow() override;
  void CancelRowUpdates() override;
  void MoveToInsertRow() override;
  // Nothing to do: the base holds only one cursor position and no separate insert row, so the
  // cursor is already on the current row. A class that does leave the current row in
  // MoveToInsertRow must override this as well.
  void MoveToCurrentRow() override {}
  // Takes the comparison functions as a parameter so that a sort can pick them once with
  // GetCompareFuncs and reuse them for each pair of rows, instead of choosing by column type in
  // every comparison.
  int CompareRows(int Row1, int Row2, const TIntegerDynArray& ColumnIndices,
                  const TCompareFuncs& CompareFuncs) override;
  TCompareFuncs GetCompareFuncs(const TIntegerDynArray& ColumnIndices,
                                const TComparisonKindArray& CompareKinds) override;
  // Hands out a counted reference, so a caller that keeps the result also keeps the statement
  // alive, even after this result set is gone.
  Ref<IZStatement> GetStatement() override { return FStatement; }
  PZConSettings GetConSettings() override { return FConSettings; }

  // Gives direct access to the member list, not to a copy. Changes made through the reference are
  // seen by the result set itself, and the reference must not be used after the result set is
  // destroyed.
  TZColumnInfoList& ColumnsInfo() { return FColumnsInfo; }
  // Also true before the first opening, because FClosed starts as true. It cannot tell a result
  // set that was closed from one that was never opened.
  bool IsClosed() const { return FClosed; }

 protected:
  // The noreturn mark lets a method with a return value end in one of these calls without a dummy
  // return statement.
  [[noreturn]] void RaiseUnsupportedException();
  [[noreturn]] void RaiseForwardOnlyException();
  [[noreturn]] void RaiseReadOnlyException();
  void CheckClosed();
  void CheckColumnConvertion(int ColumnIndex, TZSQLType ResultType);
  void CheckBlobColumn(int ColumnIndex);
  int GetColumnIndex(const UnicodeString& ColumnName);
  // Changes only what GetType reports; no other field is adjusted. A class that declares itself
  // scrollable this way must also supply the moves that go with it. The same holds for
  // SetConcurrency and the update methods.
  void SetType(TZResultSetType Value) { FResultSetType = Value; }
  void SetConcurrency(TZResultSetConcurrency Value) { FResultSetConcurrency = Value; }
  // FMetadata stays the owner. The pointer is for use inside the class hierarchy and must be
  // neither deleted nor kept beyond the life of the result set.
  TZAbstractResultSetMetadata* MetadataObject() const { return FMetadata.get(); }
  // Whether string values travel as raw text (else as UTF-16).
  bool StringsAsRaw() const;

  int FRowNo = 0;
  // Read together with FRowNo, so changing it moves the end without moving the cursor. With FRowNo
  // at 4, raising this from 3 to 5 turns IsAfterLast from true to false.
  int FLastRowNo = 0;
  int FMaxRows = 0;
  bool FClosed = true;
  TZFetchDirection FFetchDirection = fdForward;
  int FFetchSize = 0;
  // Forward-only and read-only are the starting values, so a class that offers more has to say so
  // through SetType and SetConcurrency.
  TZResultSetType FResultSetType = rtForwardOnly;
  TZResultSetConcurrency FResultSetConcurrency = rcReadOnly;
  // This field and FLocateUpdates have a getter but no setter, so a derived class changes them by
  // assigning the fields directly.
  TZPostUpdatesMode FPostUpdates = poColumnsAll;
  TZLocateUpdatesMode FLocateUpdates = loWhereAll;
  TZColumnInfoList FColumnsInfo;
  // Members are destroyed in reverse order of declaration: the reference in FStatement goes first,
  // then this object, and FColumnsInfo after both. Metadata that refers to the column list
  // therefore still finds it during its own destruction; keep that order when moving fields.
  std::unique_ptr<TZAbstractResultSetMetadata> FMetadata;
  // A counted reference that keeps the statement alive for as long as this result set holds it.
  // FCollectingStatement points at the same object without counting, so whatever clears or
  // replaces this field must update that pointer too.
  Ref<IZStatement> FStatement;
  // FStatement as the class that collects unreachable result sets, looked
  // up once (Release runs for every reference dropped); valid while
  // FStatement is set.
  TZAbstractStatement* FCollectingStatement = nullptr;
  // Leaving this uncounted is essential: a counted reference of the object to itself would keep
  // its count above zero forever, and it would never be freed.
  IZResultSet* FWeakIntfPtrOfSelf = nullptr;  // not counted
  // Being members, FRawTemp and FUniTemp keep their text after a method returns. A pointer into
  // either is good only until that string is next assigned or the result set is destroyed.
  RawByteString FRawTemp;
  UnicodeString FUniTemp;
  // One flag for the whole object, returned by WasNull.
  bool LastWasNull = true;
};

// Value comparisons of two TZVariant values (V1, V2 point at TZVariant).
// NULL sorts first ascending; not-a-number sorts after every number.
int CompareNothing(bool Null1, bool Null2, const void* V1, const void* V2);
// The direction is part of the function chosen, so no flag has to be tested for each pair. The
// value pointers are untyped: passing the address of anything but a TZVariant still compiles and
// is then misread.
int CompareBoolean_Asc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareBoolean_Desc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareInt64_Asc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareInt64_Desc(bool Null1, bool Null2, const void* V1, const void* V2);
// Unsigned values need their own pair. Read as signed, 18446744073709551615 would become -1 and
// sort before 0 instead of after every other value.
int CompareUInt64_Asc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareUInt64_Desc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareFloat_Asc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareFloat_Desc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareDateTime_Asc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareDateTime_Desc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareBytes_Asc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareBytes_Desc(bool Null1, bool Null2, const void* V1, const void* V2);
// Raw and UTF-16 strings have separate functions, so the choice must follow the kind of string the
// variants hold and not just the fact that the column is text.
int CompareRawByteString_Asc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareRawByteString_Desc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareUnicodeString_Asc(bool Null1, bool Null2, const void* V1, const void* V2);
int CompareUnicodeString_Desc(bool Null1, bool Null2, const void* V1, const void* V2);

// -1, 0 or 1 for two floating-point values; not-a-number sorts after every
// number and equals itself, so the order is total.
template <class T>
int CompareFloatTotal(T A, T B) {
  // Not-a-number is the only floating-point value that differs from itself, so this finds it for
  // any T without a library call. It relies on IEEE comparisons, which compiler options such as
  // fast-math give up.
  const bool NanA = A != A, NanB = B != B;
  // With A not-a-number and B = 5 the result is 1, the other way round -1, and 0 when both are.
  // Without this line each comparison below would be false and yield 0, making not-a-number equal
  // to both 1 and 5 while 1 and 5 differ, an order that sorting algorithms cannot work with.
  if (NanA || NanB) return NanA == NanB ? 0 : (NanA ? 1 : -1);
  // Compares instead of subtracting, because a difference converted to int would turn 0.5 into 0
  // and report unequal values as equal. Negative and positive zero count as equal.
  return A > B ? 1 : (A < B ? -1 : 0);
}

}  // namespace tmx
