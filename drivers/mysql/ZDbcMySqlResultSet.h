// The result sets of the text protocol: a cursor over the client's rows of
// text (stored whole on the client, or read ahead while they arrive, a few
// blocks ahead at most when streamed), the column metadata that completes
// table facts from the catalog, and the conversions of the values' text into
// every getter's type.
#pragma once

#include <mysql.h>

#include <memory>
#include <vector>

#include "drivers/mysql/ZDbcMySql.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcReadAhead.h"

namespace tmx {

class TZMySQLResultSetMetadata : public TZAbstractResultSetMetadata {
 public:
  TZMySQLResultSetMetadata(const Ref<IZDatabaseMetadata>& Metadata, const UnicodeString& SQL,
                           TZAbstractResultSet* ParentResultSet);

  bool IsAutoIncrement(int ColumnIndex) override;
  UnicodeString GetColumnName(int ColumnIndex) override;
  UnicodeString GetSchemaName(int ColumnIndex) override;
  UnicodeString GetTableName(int ColumnIndex) override;
  UnicodeString GetCatalogName(int ColumnIndex) override;
  TZSQLType GetColumnType(int ColumnIndex) override;
  void LoadColumns() override;

 protected:
  void ClearColumn(TZColumnInfo& ColumnInfo) override;

 private:
  void LoadIfNotExtended();

  bool FHas_ExtendedColumnInfos = false;
};

class TZAbstractMySQLResultSet : public TZAbstractResultSet {
 public:
  ~TZAbstractMySQLResultSet() override;

  RawByteString InternalGetString(int ColumnIndex) override;
  void Open() override;
  bool Next() override;
  void AfterClose() override;
  bool IsNull(int ColumnIndex) override;
  const char* GetPAnsiChar(int ColumnIndex) override;
  const char* GetPAnsiChar(int ColumnIndex, std::size_t& Len) override;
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

 protected:
  // Opens at once; AffectedRows (when given) receives the stored row count.
  TZAbstractMySQLResultSet(const Ref<IZMySQLPlainDriver>& PlainDriver, const Ref<IZStatement>& Statement,
                           const UnicodeString& SQL, MYSQL* Handle, bool ServerCursor, int* AffectedRows);

  // The current row's value of a 1-based column (nullptr: NULL), with
  // LastWasNull set; Len receives its byte length.
  const char* Value(int ColumnIndex, std::size_t& Len);
  // The client's next row (nullptr past the last one).
  virtual MYSQL_ROW FetchNextRow();
  // The byte lengths of the values of the row FetchNextRow gave.
  virtual unsigned long* FetchRowLengths();
  // Takes the connection's pending result whole (after a reset).
  void StorePendingResult();
  // Frees the client's result (a streamed one read to its end first).
  void FreeQueryHandle();
  // Raises the client's error when the cursor ended because a fetch failed.
  virtual void CheckFetchError();
  bool IsBitColumn(int ColumnIndex) const { return FMySQLTypes[ColumnIndex - 1] == MYSQL_TYPE_BIT; }
  std::uint64_t BitValue(const char* P, std::size_t Len) const;
  // A TIME column's text read as a duration: TIME columns hold hours beyond
  // 23 and negative values, which no time of day can.
  bool ReadDuration(int ColumnIndex, const char* P, std::size_t Len, TDateTime& Result) const;
  // A BIT column's number, or Convert of the value's text; 0 for NULL.
  template <class T, class FromText>
  T IntegerValue(int ColumnIndex, FromText Convert);

  MYSQL* FHandle = nullptr;
  MYSQL_RES* FQueryHandle = nullptr;
  MYSQL_ROW FRowHandle = nullptr;
  Ref<IZMySQLPlainDriver> FPlainDriver;
  unsigned long* FLengthArray = nullptr;
  std::vector<enum_field_types> FMySQLTypes;
  bool fServerCursor = false;
};

// The whole result on the client: every row can be reached (the results of
// a call, which the call keeps).
class TZMySQL_Store_ResultSet : public TZAbstractMySQLResultSet {
 public:
  TZMySQL_Store_ResultSet(const Ref<IZMySQLPlainDriver>& PlainDriver, const Ref<IZStatement>& Statement,
                          const UnicodeString& SQL, MYSQL* Handle, int* AffectedRows = nullptr);

  void ResetCursor() override;
  bool MoveAbsolute(int Row) override;

 private:
  // Every row's place in the client's result, taken in one pass on the
  // first move: the client seeks a row number by walking its rows.
  void IndexRows();

  std::vector<MYSQL_ROW_OFFSET> FRowOffsets;
};

class TZMySQLRowSource;

// The rows of a result taken whole from the server, as a stored result
// takes them, by a thread of their own while the program works through the
// rows already taken: the transfer and the program's work overlap, as on a
// streamed result, while the server is never kept waiting on the program
// (no locks held, no write timeout) and the connection stays usable: a call
// on it meanwhile first waits until every row was taken. Results of one
// block of rows are taken without a thread. Forward only, the rows read are
// let go; scrollable (KeepRows), every row stays reachable. Streamed
// (MaxBlocksAhead, forward only), at most that many blocks are taken ahead
// of the program, which the server then waits on: little is held in client
// memory whatever the result's size.
class TZMySQL_ReadAhead_ResultSet : public TZAbstractMySQLResultSet {
 public:
  TZMySQL_ReadAhead_ResultSet(const Ref<IZMySQLPlainDriver>& PlainDriver, const Ref<IZStatement>& Statement,
                              const UnicodeString& SQL, MYSQL* Handle, bool KeepRows,
                              std::size_t MaxBlocksAhead = 0);
  ~TZMySQL_ReadAhead_ResultSet() override;

  bool Next() override;
  void ResetCursor() override;
  void AfterClose() override;
  bool IsLast() override;
  bool Last() override;
  bool MoveAbsolute(int Row) override;

 protected:
  MYSQL_ROW FetchNextRow() override;
  unsigned long* FetchRowLengths() override;
  void CheckFetchError() override;

 private:
  // Starts taking the rows of the connection's pending result.
  void StartReading();
  // Ends the reading (the rest of the rows read out) and lets every row go.
  void StopReading();
  // Takes blocks until Row was taken or the rows ended; whether it was.
  bool TakeRowsUpTo(int Row);
  // Row (1-based, taken) of the kept blocks, unpacked as the current row.
  MYSQL_ROW KeptRow(int Row);

  const bool FKeepRows;
  const std::size_t FMaxBlocksAhead;
  TZRowsAhead FRows;
  TZMySQLRowSource* FSource = nullptr;  // FRows' reader's
  // Scrollable: every block taken, and their rows.
  std::vector<std::unique_ptr<TZRowBlock>> FKept;
  int FRowsTaken = 0;
  bool FAllTaken = false;
  // The current row as the client gives one.
  std::vector<char*> FRowValues;
  std::vector<unsigned long> FRowLengths;
};

// Parses a TIME text of the server ([-]h…h:mm:ss[.ffffff], hours beyond
// 23 included) into days; false when the text is not such a time.
bool MySQLTimeTextToDateTime(const char* P, std::size_t Len, TDateTime& Result);

}  // namespace tmx
