// Result sets of server-prepared MySQL statements: values arrive in binary
// form in the bind records and are converted by the getters. The stored form
// keeps the whole result on the client and moves anywhere; the streamed form
// reads rows from the server and moves forward only. Long columns are
// fetched column by column when they are read.
#pragma once

#include <mysql.h>

#include <memory>

#include "drivers/mysql/ZDbcMySqlPreparedStatement.h"
#include "drivers/mysql/ZPlainMySqlDriver.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcResultSet.h"

namespace tmx {

class TZAbstractMySQLPreparedResultSet : public TZAbstractResultSet {
 public:
  TZAbstractMySQLPreparedResultSet(const Ref<IZMySQLPlainDriver>& PlainDriver,
                                   const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                   MYSQL_STMT* PrepStmt, MYSQL* MySQL, bool ServerCursor);
  ~TZAbstractMySQLPreparedResultSet() override;

  RawByteString InternalGetString(int ColumnIndex) override;
  void Open() override;
  void AfterClose() override;
  bool Next() override;
  bool IsNull(int ColumnIndex) override;
  using TZAbstractResultSet::GetPAnsiChar;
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
  // The record of the column (1-based), remembered with its null flag.
  const TDOBindRecord2& Column(int ColumnIndex);
  // The raw bytes of a text, binary, BIT or long column of the current row;
  // a long column is fetched only when it is at most MaxLen bytes long
  // (false otherwise).
  bool RawValue(const TDOBindRecord2& Record, int ColumnIndex, const char*& P, std::size_t& Len,
                std::size_t MaxLen = SIZE_MAX);
  // Fetches the whole of a column of the current row into Target.
  void FetchColumn(const TDOBindRecord2& Record, int ColumnIndex, void* Target, unsigned long Size);
  std::int64_t SignedValue(const TDOBindRecord2& Record) const;
  std::uint64_t UnsignedValue(const TDOBindRecord2& Record) const;
  double FloatingValue(const TDOBindRecord2& Record) const;
  // The value as the integer type T (std::int64_t or std::uint64_t): a
  // fraction truncated, a value out of T's range raised; a long column is
  // read only when it has at most MaxTextLen characters.
  template <class T>
  T CheckedIntegerOf(int ColumnIndex, std::size_t MaxTextLen);
  std::int64_t IntegerOf(int ColumnIndex, std::size_t MaxTextLen);
  std::uint64_t UnsignedOf(int ColumnIndex, std::size_t MaxTextLen);
  Extended FloatOf(int ColumnIndex);
  // The value as a date, a time or both, whatever the column's kind.
  TDateTime DateTimeOf(int ColumnIndex, bool WithDate, bool WithTime);
  // Date, time or both from the time record; NULL (LastWasNull) for an
  // impossible date such as the zero date.
  TDateTime TimeRecordValue(const MYSQL_TIME& Time, bool WithDate, bool WithTime);
  // 1 January of a YEAR column's year.
  TDateTime YearStart(const TDOBindRecord2& R);
  // A text column read as a date (Kind 0), time (1) or timestamp (2).
  TDateTime TextDateValue(int ColumnIndex, int Kind);
  // Raises for the zero date and a date with a zero year, month or day.
  static void CheckDateRecordHeld(const TDOBindRecord2& R, const MYSQL_TIME& T, int ColumnIndex);
  [[noreturn]] void RaiseConversionError(int ColumnIndex, TZSQLType Type);
  void CheckFetchError();
  bool IsFetched(int Status) const { return Status == 0 || Status == MYSQL_DATA_TRUNCATED; }

  MYSQL* FMysQL = nullptr;
  MYSQL_STMT* FPrepStmt = nullptr;
  Ref<IZMySQLPlainDriver> FPlainDriver;
  TZMysqlColumnBuffer FColumnArray;
  std::unique_ptr<TZMySQLResultSetBindBuffer> FBindBuffer;
  const TDOBindRecord2* FColBind = nullptr;
  RawByteString FLobTemp;  // the long column read last
  bool fServerCursor = false;
};

class TZMySQL_Store_PreparedResultSet : public TZAbstractMySQLPreparedResultSet {
 public:
  TZMySQL_Store_PreparedResultSet(const Ref<IZMySQLPlainDriver>& PlainDriver,
                                  const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                  MYSQL_STMT* PrepStmt, MYSQL* MySQL);
  void ResetCursor() override;
  bool MoveAbsolute(int Row) override;
};

class TZMySQL_Use_PreparedResultSet : public TZAbstractMySQLPreparedResultSet {
 public:
  TZMySQL_Use_PreparedResultSet(const Ref<IZMySQLPlainDriver>& PlainDriver, const Ref<IZStatement>& Statement,
                                const UnicodeString& SQL, MYSQL_STMT* PrepStmt, MYSQL* MySQL);
  void ResetCursor() override;
};

// A binary long column of the current row, fetched at construction.
class TZMySQLPreparedBlob : public TZAbstractBlob {
 public:
  TZMySQLPreparedBlob(const Ref<IZMySQLPlainDriver>& PlainDriver, const TDOBindRecord2& Bind,
                      MYSQL_STMT* PrepStmt, int ColumnIndex, PZConSettings ConSettings);
};

// A character long column of the current row, fetched at construction.
class TZMySQLPreparedClob : public TZAbstractCLob {
 public:
  TZMySQLPreparedClob(const Ref<IZMySQLPlainDriver>& PlainDriver, const TDOBindRecord2& Bind,
                      MYSQL_STMT* PrepStmt, int ColumnIndex, PZConSettings ConSettings);
};

// Fetches column ColumnIndex (0-based) of the current row into Size bytes at
// Target; raises the client's error.
void FetchMySQLColumn(IZMySQLPlainDriver* PlainDriver, MYSQL_STMT* PrepStmt, int ColumnIndex, void* Target,
                      unsigned long Size, PZConSettings ConSettings);

}  // namespace tmx
