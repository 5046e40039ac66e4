// The PostgreSQL result set: a scrollable, read-only cursor over one libpq
// result held whole in client memory, or a forward-only cursor over rows
// read ahead through libpq's single-row mode; bytea in hex and escape form;
// large objects read and written in chunks; the column metadata completed
// from the catalog.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <vector>

#include "drivers/postgresql/ZDbcPostgreSql.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcReadAhead.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcResultSetMetadata.h"

namespace tmx {

class TZPostgreSQLRowSource;

// How a forward-only result's rows are taken from the server, row by row in
// libpq's single-row mode, by a thread of their own while the program works
// through the rows already taken.
enum class TZPostgreSQLReadAhead {
  Off,      // the result is taken whole before its first row is read
  Stored,   // every row taken as it arrives: the server never waits on the program
  Streamed  // a few blocks of rows ahead of the program at most: memory stays small
};

struct TZPGColumnInfo : public TZColumnInfo {
  std::uint32_t TableOID = 0;
  int TableColNo = 0;
};

class TZPostgresResultSetMetadata : public TZAbstractResultSetMetadata {
 public:
  using TZAbstractResultSetMetadata::TZAbstractResultSetMetadata;
  void LoadColumns() override;

 protected:
  void ClearColumn(TZColumnInfo& ColumnInfo) override;
};

class TZPostgreSQLResultSet final : public TZAbstractResultSet {
 public:
  TZPostgreSQLResultSet(const Ref<IZPostgreSQLPlainDriver>& PlainDriver, const Ref<IZStatement>& Statement,
                        const UnicodeString& SQL, PGconn* Handle, PGresult* QueryHandle, bool CachedLob,
                        int ChunkSize, int UndefinedVarcharAsStringLength,
                        TZPostgreSQLReadAhead ReadAhead = TZPostgreSQLReadAhead::Off);
  ~TZPostgreSQLResultSet() override;

  RawByteString InternalGetString(int ColumnIndex) override;
  void Open() override;
  void ResetCursor() override;
  void AfterClose() override;
  bool IsNull(int ColumnIndex) override;
  const char* GetPAnsiChar(int ColumnIndex, std::size_t& Len) override;
  const char* GetPAnsiChar(int ColumnIndex) override;
  UTF8String GetUTF8String(int ColumnIndex) override;
  bool GetBoolean(int ColumnIndex) override;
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
  bool IsLast() override;
  bool MoveAbsolute(int Row) override;
  // Whether the rows are read ahead (a forward-only result of one query).
  bool IsReadingAhead() const { return FReadingAhead; }
  // Reused for the statement's next execution (its cursor reset): reads
  // the rows that follow FirstRow, the new result's first row.
  void ReadAheadAgain(PGresult* FirstRow, TZPostgreSQLReadAhead ReadAhead);

 private:
  // The current row's value as the server sent it (nullptr for NULL, off
  // a row and out of range).
  const char* Value(int ColumnIndex, std::size_t& Len) const;
  // The value as read: LastWasNull set, char(n)'s padding cut off.
  const char* Cell(int ColumnIndex, std::size_t& Len);
  std::uint32_t TypeOid(int ColumnIndex) const {
    return FpgOIDTypes[static_cast<std::size_t>(ColumnIndex - 1)];
  }
  bool IsCharColumn(int ColumnIndex) const {
    return TypeOid(ColumnIndex) == 18 || TypeOid(ColumnIndex) == 1042;
  }
  void DefinePostgreSQLToSQLType(TZPGColumnInfo& Column, std::uint32_t TypeOid);
  static void DefineNumericPrecision(TZPGColumnInfo& Column, int TypeModifier);
  TDateTime HeldDateTime(TDateTime Value, bool Failed, const char* P, std::size_t Len, int ColumnIndex);
  // Takes the session's money format as the server gives it now (a SET
  // lc_monetary may have changed it since the connection read it); true
  // when it changed. Rows still arriving keep the connection
  // busy: then nothing is asked.
  bool TakeSessionMoneyDigits();
  // A money text not of the format the result set knew, read under the
  // session's format of now; false when it did not change or does not read
  // it either.
  bool ReadMoneyUnderNewDigits(const char* P, std::size_t Len, RawByteString& Plain);
  void ReleaseResult();
  // Whether the cursor stands on a row.
  bool OnRow() const { return FRowNo >= 1 && FRowNo <= FLastRowNo && (FReadingAhead || FQueryHandle); }
  // Read ahead: starts taking the rows that follow the first row's result.
  void StartReading(TZPostgreSQLReadAhead ReadAhead);
  // Read ahead: moves onto the next row; false after the last one (raising
  // the error that ended the rows, if one did).
  bool MoveToNextRowRead();
  // Read ahead: ends the reading (the rows left read out, so that the
  // connection is free again) and lets every row go.
  void StopReading();
  bool MoveAbsoluteReadAhead(int Row);

  PGconn* FHandle = nullptr;
  PGresult* FQueryHandle = nullptr;
  Ref<IZPostgreSQLPlainDriver> FPlainDriver;
  Ref<IZPostgreSQLConnection> FConnection;
  int FChunk_Size = 4096;
  bool FIs_bytea_output_hex = false;
  TZMoneyFormat FMoneyFormat;
  int FUndefinedVarcharAsStringLength = 0;
  bool FCachedLob = false;
  std::vector<std::uint32_t> FpgOIDTypes;
  // Read ahead: the rows, and the current row's values (nullptr for NULL)
  // and lengths.
  bool FReadingAhead = false;
  RawByteString FLogSQL;  // what an error amid the rows is logged with
  TZRowsAhead FRows;
  TZPostgreSQLRowSource* FSource = nullptr;  // FRows' reader's
  std::vector<char*> FRowValues;
  std::vector<std::size_t> FRowLengths;
  // libpq's cell readers, taken from the plain driver once: every value read
  // calls two of them, and the driver's own forwarding costs more than they do.
  decltype(&::PQgetvalue) FGetValue = nullptr;
  decltype(&::PQgetlength) FGetLength = nullptr;
  decltype(&::PQgetisnull) FGetIsNull = nullptr;
};

// A server large object, read on first access and written in chunks. Large
// objects live only inside a transaction: in auto-commit mode each read and
// write runs in a transaction of its own.
class TZPostgreSQLOidBlob : public TZAbstractUnCachedBlob {
 public:
  TZPostgreSQLOidBlob(const Ref<IZPostgreSQLConnection>& Connection, const void* Data, std::int32_t Size,
                      std::uint32_t BlobOid, int ChunkSize);

  std::uint32_t GetBlobOid() const { return FBlobOid; }
  // Writes Len bytes as the object's whole content (a new object when it has
  // none yet); returns the object's OID.
  std::uint32_t WriteBuffer(const void* Buffer, std::int32_t Len);
  void WriteLob() override;
  Ref<IZBlob> Clone(bool Empty = false) override;

 protected:
  void ReadLob() override;

 private:
  Ref<IZPostgreSQLConnection> FConnection;
  std::uint32_t FBlobOid = 0;
  int FChunk_Size = 4096;
};

// Writes the content of Lob into a new large object; returns its OID.
std::uint32_t WriteLargeObject(IZPostgreSQLConnection* Connection, IZBlob* Lob, int ChunkSize);

}  // namespace tmx
