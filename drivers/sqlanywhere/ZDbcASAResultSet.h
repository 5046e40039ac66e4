// SQL Anywhere result sets: values read in place from the result descriptor
// the library fills on each fetch; the native result set scrolls a server
// cursor by absolute and relative fetches, the parameter result set shows a
// procedure call's out-parameters as one row.
#pragma once

#include <memory>

#include "drivers/sqlanywhere/ZDbcASA.h"
#include "drivers/sqlanywhere/ZDbcASAUtils.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcResultSet.h"

namespace tmx {

// Whether a result set still reads its statement's cursor. The cursor moves
// on to a procedure's next result set under the statement's hand: the
// statement then clears the claim, and the result set before it reads no
// further rows and leaves the cursor open for the next.
using TZASACursorClaim = std::shared_ptr<bool>;

class TZASAAbstractResultSet : public TZAbstractResultSet {
 public:
  TZASAAbstractResultSet(const Ref<IZStatement>& Statement, const UnicodeString& SQL, std::int16_t StmtNum,
                         const RawByteString& CursorName, const Ref<IZASASQLDA>& SqlData, bool CachedBlob,
                         TZASACursorClaim Claim = nullptr);
  ~TZASAAbstractResultSet() override;

  RawByteString InternalGetString(int ColumnIndex) override;
  void Open() override;
  void BeforeClose() override;
  void ResetCursor() override;
  bool IsNull(int ColumnIndex) override;
  const char* GetPAnsiChar(int ColumnIndex) override;
  const char* GetPAnsiChar(int ColumnIndex, std::size_t& Len) override;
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
  Extended GetBigDecimal(int ColumnIndex) override;
  TBytes GetBytes(int ColumnIndex) override;
  TDateTime GetDate(int ColumnIndex) override;
  TDateTime GetTime(int ColumnIndex) override;
  TDateTime GetTimestamp(int ColumnIndex) override;
  Ref<IZBlob> GetBlob(int ColumnIndex) override;

 protected:
  // The column's variable (0-based) after the null check; nullptr for NULL.
  TZASASQLVAR* Value(int ColumnIndex);
  [[noreturn]] void ConversionError(int Index, const char* Target);
  // An integer column's value, widened; false for other types.
  bool IntegerOf(const TZASASQLVAR& V, std::int64_t& I, bool& Unsigned) const;
  // The number a getter reads from any numeric or text column.
  Extended NumberOf(int ColumnIndex, const char* Target);
  // The column as a 64-bit integer, raising when it does not fit.
  std::int64_t Int64Of(int ColumnIndex);
  std::uint64_t UInt64Of(int ColumnIndex);
  // A short or long text column's bytes (client code page).
  bool TextOf(TZASASQLVAR& V, int Index, RawByteString& Text);
  TDateTime DateTimeOf(int ColumnIndex, int Kind);
  // False once the cursor has moved on to a later result set.
  bool OnCursor() const { return !FClaim || *FClaim; }

  PASASQLDA FSQLDA;
  bool FCachedBlob;
  std::int32_t FFetchStat = 0;
  RawByteString FCursorName;
  std::int16_t FStmtNum;
  Ref<IZASASQLDA> FSqlData;
  Ref<IZASAConnection> FASAConnection;
  TZASACursorClaim FClaim;
};

class TZASANativeResultSet : public TZASAAbstractResultSet {
 public:
  using TZASAAbstractResultSet::TZASAAbstractResultSet;
  static Ref<IZResultSet> Create(const Ref<IZStatement>& Statement, const UnicodeString& SQL, std::int16_t StmtNum,
                                 const RawByteString& CursorName, const Ref<IZASASQLDA>& SqlData, bool CachedBlob,
                                 TZASACursorClaim Claim = nullptr);

  bool Next() override { return MoveRelative(1); }
  bool Last() override;
  bool MoveAbsolute(int Row) override;
  bool MoveRelative(int Rows) override;
  bool Previous() override { return MoveRelative(-1); }
};

class TZASAParamererResultSet : public TZASAAbstractResultSet {
 public:
  TZASAParamererResultSet(const Ref<IZStatement>& Statement, const UnicodeString& SQL, std::int16_t StmtNum,
                          const RawByteString& CursorName, const Ref<IZASASQLDA>& SqlData, bool CachedBlob);
  static Ref<IZResultSet> Create(const Ref<IZStatement>& Statement, const UnicodeString& SQL, std::int16_t StmtNum,
                                 const RawByteString& CursorName, const Ref<IZASASQLDA>& SqlData, bool CachedBlob);

  bool Next() override;
  void ResetCursor() override;
};

// A long text value read whole into memory, in the client code page.
class TZASAClob : public TZAbstractCLob {
 public:
  TZASAClob(IZASASQLDA* SqlData, int ColID, PZConSettings ConSettings);
};

}  // namespace tmx
