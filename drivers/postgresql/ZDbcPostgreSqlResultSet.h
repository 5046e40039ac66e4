// The PostgreSQL result set: a scrollable, read-only cursor over one libpq
// result held whole in client memory, or (streamed) a forward-only cursor
// over the results of libpq's single-row mode, one row at a time; bytea in hex and escape form; large
// objects read and written in chunks; the column metadata completed from the
// catalog.
#pragma once

#include <libpq-fe.h>

#include <vector>

#include "drivers/postgresql/ZDbcPostgreSql.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcResultSetMetadata.h"

namespace tmx {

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
                        int ChunkSize, int UndefinedVarcharAsStringLength, bool Streamed = false);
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
  bool MoveAbsolute(int Row) override;

 private:
  // The current row's cell (nullptr for NULL, with LastWasNull set).
  const char* Cell(int ColumnIndex, std::size_t& Len);
  std::uint32_t TypeOid(int ColumnIndex) const {
    return FpgOIDTypes[static_cast<std::size_t>(ColumnIndex - 1)];
  }
  bool IsCharColumn(int ColumnIndex) const {
    return TypeOid(ColumnIndex) == 18 || TypeOid(ColumnIndex) == 1042;
  }
  void DefinePostgreSQLToSQLType(TZPGColumnInfo& Column, std::uint32_t TypeOid);
  static void DefineNumericPrecision(TZPGColumnInfo& Column, int TypeModifier);
  TDateTime NullUnlessRead(TDateTime Value, bool Failed);
  void ReleaseResult();
  // The row of the libpq result the cursor stands on.
  int ResultRow() const { return FStreamed ? 0 : FRowNo - 1; }
  // Streamed: moves onto the next row's result; false after the last row.
  bool FetchStreamedRow();
  // Streamed: reads and drops what the server still sends, so that the
  // connection is free again.
  void EndStream();

  PGconn* FHandle = nullptr;
  PGresult* FQueryHandle = nullptr;
  Ref<IZPostgreSQLPlainDriver> FPlainDriver;
  Ref<IZPostgreSQLConnection> FConnection;
  int FChunk_Size = 4096;
  bool FIs_bytea_output_hex = false;
  int FUndefinedVarcharAsStringLength = 0;
  bool FCachedLob = false;
  bool FStreamed = false;
  RawByteString FLogSQL;  // what an error of a streamed row is logged with
  bool FStreamPending = false;  // the server still sends rows of this result
  bool FFirstRowHeld = false;   // FQueryHandle holds the first row, not yet moved onto
  std::vector<std::uint32_t> FpgOIDTypes;
  // libpq's cell readers, taken from the plain driver once: every value read
  // calls two of them, and the driver's own forwarding costs more than they do.
  decltype(&::PQgetvalue) FGetValue = nullptr;
  decltype(&::PQgetlength) FGetLength = nullptr;
  decltype(&::PQgetisnull) FGetIsNull = nullptr;
  char FDecimalSeps[2] = {0, 0};  // money, every other column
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

// "Infinity", "-Infinity" and "NaN" by name, else an SQL number (0 when none).
double pgSQLStrToFloatDef(const char* Text, std::size_t Len);

}  // namespace tmx
