// Server-prepared MySQL statements: the SQL is prepared once on the server
// and parameter values travel in binary form (long values in pieces). The
// bind buffers own the client's MYSQL_BIND records of the parameters and of
// the result columns together with the storage they point at.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "drivers/mysql/ZDbcMySql.h"
#include "drivers/mysql/ZPlainMySqlDriver.h"
#include "src/dbc/ZDbcStatement.h"

namespace tmx {

// The driver's description of one client bind record. The record's length
// and null members point at `length` and `is_null` here, its buffer member
// at `buffer` (or nowhere while the value is sent as long data).
struct TDOBindRecord2 {
  std::vector<std::uint8_t> buffer;
  enum_field_types buffer_type = MYSQL_TYPE_NULL;
  enum_field_types field_type = MYSQL_TYPE_NULL;  // a result column's own type
  unsigned long length = 0;
  my_bool is_null = 0;
  my_bool error = 0;  // set by the client when a result value was truncated
  bool binary = false;
  bool is_signed = false;
  MYSQL_BIND* mysql_bind = nullptr;
  std::int32_t decimals = 0;
};

// One record per parameter or result column. Sized once, so the addresses
// the client keeps stay valid.
using TZMysqlColumnBuffer = std::vector<TDOBindRecord2>;

// Owner of the client bind records (zero-filled, back to back).
class TZMySQLAbstractBindBuffer {
 public:
  TZMySQLAbstractBindBuffer(int BindCount, TZMysqlColumnBuffer& ColumnArray);
  virtual ~TZMySQLAbstractBindBuffer() = default;
  TZMySQLAbstractBindBuffer(const TZMySQLAbstractBindBuffer&) = delete;
  TZMySQLAbstractBindBuffer& operator=(const TZMySQLAbstractBindBuffer&) = delete;

  // What the client's bind calls receive.
  MYSQL_BIND* GetBufferAddress() { return FBindArray.data(); }
  int AddedColumnCount() const { return FAddedColumnCount; }

 protected:
  // The next record, its client record attached and pointed at its members.
  TDOBindRecord2& NextRecord();
  static void PointClientRecord(TDOBindRecord2& Record);

  std::int32_t FAddedColumnCount = 0;
  std::vector<MYSQL_BIND> FBindArray;
  TZMysqlColumnBuffer* FPColumnArray;
};

class TZMySQLParamBindBuffer : public TZMySQLAbstractBindBuffer {
 public:
  using TZMySQLAbstractBindBuffer::TZMySQLAbstractBindBuffer;
  void AddColumn(enum_field_types BufferType, int FieldLength, bool IsSigned);
};

class TZMySQLResultSetBindBuffer : public TZMySQLAbstractBindBuffer {
 public:
  using TZMySQLAbstractBindBuffer::TZMySQLAbstractBindBuffer;
  void AddColumn(const MYSQL_FIELD& Field);
};

// Sets Record's client type and storage: Size bytes, the client's buffer
// length BufferLength (Size unless the value needs a terminator byte).
void ShapeBindRecord(TDOBindRecord2& Record, enum_field_types BufferType, std::size_t Size,
                     unsigned long BufferLength);

// The statement keywords a client library of ClientVersion (major * 10000 +
// minor * 100 + patch) lets the server prepare.
const TPreparablePrefixTokens& MySQLPreparableTokensOf(unsigned long ClientVersion);

// Default-value text of a column as the value it stands for: a quoted
// literal loses its quotes (doubled inner quotes become one), anything else
// is kept as it is.
RawByteString UnquoteMySQLDefault(const RawByteString& Value);

class TZMySQLPreparedStatement : public TZAbstractPreparedStatement {
 public:
  TZMySQLPreparedStatement(const Ref<IZMySQLPlainDriver>& PlainDriver, const Ref<IZConnection>& Connection,
                           const UnicodeString& SQL, TStrings* Info);
  ~TZMySQLPreparedStatement() override;

  int GetUpdateCount() override;
  bool GetMoreResults() override;
  Ref<IZResultSet> ExecuteQueryPrepared() override;
  int ExecuteUpdatePrepared() override;
  int ExecuteCountingFoundRows() override;
  bool ExecutePrepared() override;
  void Prepare() override;
  void Unprepare() override;

  MYSQL_STMT* StatementHandle() const { return FMYSQL_STMT; }
  unsigned long PrefetchRows() const { return FPrefetchRows; }
  bool UseResult() const { return FUseResult; }

  // The client type a parameter of SQLType is sent as, and its signedness.
  static enum_field_types GetFieldType(TZSQLType SQLType, bool Bit1IsBoolean, bool& IsSigned);

 protected:
  void ReleaseConnection() override;
  void AfterClose() override;
  void PrepareInParameters() override;
  void BindInParameters() override;
  void UnPrepareInParameters() override;
  TPreparablePrefixTokens GetCompareFirstKeywordStrings() override { return FPreparablePrefixTokens; }

 private:
  Ref<IZResultSet> CreateResultSet(const UnicodeString& SQL);
  // Reads and frees the results still pending; an error among them is
  // raised (it would be lost otherwise).
  void FlushPendingResults();
  void ExecuteOnServer();
  void CheckStmtError(TZLoggingCategory Category, const RawByteString& LogMessage);
  // Stores parameter i's value in its record; true when the value goes as
  // long data (the record's client buffer cleared).
  bool StoreParam(int i, TDOBindRecord2& Record);
  void StoreInteger(int i, TDOBindRecord2& Record);
  bool StoreText(TDOBindRecord2& Record, const char* P, std::size_t Len, bool LongAtChunkSize);
  void StoreTime(TDOBindRecord2& Record, TDateTime Value);
  // Sends the values that go as long data, in pieces of the chunk size.
  void SendLongData();
  // The record and its client record shaped for the client type.
  void ShapeParam(TDOBindRecord2& Record, enum_field_types BufferType, bool IsSigned);
  bool Bit1IsBoolean();

  MYSQL* fMySQL = nullptr;
  Ref<IZMySQLConnection> FMySQLConnection;
  MYSQL_STMT* FMYSQL_STMT = nullptr;
  Ref<IZMySQLPlainDriver> FPlainDriver;
  bool FUseResult = false;
  bool FUseDefaults = true;
  TPreparablePrefixTokens FPreparablePrefixTokens;
  TZMysqlColumnBuffer FColumnArray;
  std::unique_ptr<TZMySQLParamBindBuffer> FParamBindBuffer;
  unsigned long FPrefetchRows = 100;
  std::int32_t FResultsCount = 0;
  unsigned long FClientVersion = 0;
  // Text of each parameter that goes as long data at this execution (kept
  // alive by the parameter values); empty data for the others.
  std::vector<TZCharRec> FLongData;
  // The default-value text each NULL parameter is sent as, per execution.
  std::vector<RawByteString> FDefaultTexts;
  bool FExecuted = false;
};

}  // namespace tmx
