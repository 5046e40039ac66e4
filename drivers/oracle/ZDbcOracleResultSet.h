// Oracle result sets: the query cursor that describes its select list,
// defines every column into one row-array buffer, executes on the first
// Next and fetches arrays of rows; the one-row result set of a procedure's
// out parameters; and the LOB objects over the client library's locators.
#pragma once

#include "drivers/oracle/ZDbcOracleUtils.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcResultSet.h"

namespace tmx {

class IZOracleConnection;

class TZOracleAbstractResultSet : public TZAbstractResultSet {
 public:
  TZOracleAbstractResultSet(const Ref<IZOraclePlainDriver>& PlainDriver, const Ref<IZStatement>& Statement,
                            const UnicodeString& SQL, OCIStmt* StmtHandle, OCIError* ErrorHandle,
                            ub4 ZBufferSize);

  RawByteString InternalGetString(int ColumnIndex) override;
  void BeforeClose() override;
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
  Extended GetBigDecimal(int ColumnIndex) override;
  TBytes GetBytes(int ColumnIndex) override;
  TDateTime GetDate(int ColumnIndex) override;
  TDateTime GetTime(int ColumnIndex) override;
  TDateTime GetTimestamp(int ColumnIndex) override;
  Ref<IZBlob> GetBlob(int ColumnIndex) override;
  Ref<IZDataSet> GetDataSet(int ColumnIndex) override;

  ub4 Iteration() const { return FIteration; }

 protected:
  // The column's variable; sets the null flag (NULL, or no data area).
  TZSQLVar* GetSQLVarHolder(int ColumnIndex);
  const char* RowSlot(const TZSQLVar& V) const { return V.Data + std::uint64_t{V.Length} * FCurrentRowBufIndex; }
  // The decoded date and time of a date or timestamp column.
  TDateTime GetAsDateTimeValue(const TZSQLVar& V);
  // The column's text (nullptr for a NULL); temporary text lives in Temp.
  const char* TextOf(int ColumnIndex, std::size_t& Len, RawByteString& Temp);
  // A date (Kind 0), time (1) or timestamp (2) of a column.
  TDateTime DateTimeOf(int ColumnIndex, int Kind);
  Extended NumberOf(int ColumnIndex);
  void FreeColumns();

  OCIStmt* FStmtHandle;
  OCIError* FErrorHandle;
  OCIEnv* FConnectionHandle = nullptr;
  OCISvcCtx* FContextHandle = nullptr;
  Ref<IZOraclePlainDriver> FPlainDriver;
  IZOracleConnection* FConnection = nullptr;  // uncounted: the statement holds it
  TZSQLVars FColumns;
  int FChunkSize = 4096;
  ub4 FIteration = 1;
  ub4 FCurrentRowBufIndex = 0;
  ub4 FZBufferSize;
  std::vector<char> FRowsBuffer;
  bool FOwnsDescriptors = true;
};

class TZOracleResultSet : public TZOracleAbstractResultSet {
 public:
  TZOracleResultSet(const Ref<IZOraclePlainDriver>& PlainDriver, const Ref<IZStatement>& Statement,
                    const UnicodeString& SQL, OCIStmt* StmtHandle, OCIError* ErrorHandle, ub4 ZBufferSize);
  ~TZOracleResultSet() override;

  void Open() override;
  bool Next() override;
  void BeforeClose() override;
  void ResetCursor() override;

 private:
  void Check(sword Status, TZLoggingCategory Category, const RawByteString& Message);
  void DescribeColumn(TZSQLVar& V, ub4 Position, int& DescriptorColumns, bool& HasObjects);
  bool RowIsCurrent();

  ub4 FValidRows = 0;  // rows of the current array
  bool FEnded = false;
};

class TZOracleCallableResultSet : public TZOracleAbstractResultSet {
 public:
  TZOracleCallableResultSet(const Ref<IZOraclePlainDriver>& PlainDriver, const Ref<IZStatement>& Statement,
                            const UnicodeString& SQL, OCIStmt* StmtHandle, OCIError* ErrorHandle,
                            const TZSQLVars& OutParams, const TZOracleParams& OracleParams);
  ~TZOracleCallableResultSet() override;

  void Open() override;
  bool Next() override;
  void Close() override;

 private:
  std::vector<UnicodeString> FFieldNames;
};

class IZOracleBlob : public virtual IZBlob {
 public:
  static constexpr TGUID IID = MakeGuid("3D861AAC-B263-42F1-B359-2A188D1D986A");
  virtual void CreateBlob() = 0;
  virtual void ReadLob() = 0;
  virtual void WriteLob() = 0;
  virtual void WriteLobFromBuffer(const void* Buffer, std::uint32_t Len) = 0;
};

class TZOracleBlob : public TZAbstractBlob, public virtual IZOracleBlob {
 public:
  TZOracleBlob(IZOraclePlainDriver* PlainDriver, const void* BlobData, std::int64_t BlobSize,
               OCISvcCtx* ContextHandle, OCIError* ErrorHandle, OCILobLocator* LobLocator, int ChunkSize,
               PZConSettings ConSettings);

  void CreateBlob() override;
  void ReadLob() override;
  void WriteLob() override;
  void WriteLobFromBuffer(const void* Buffer, std::uint32_t Len) override;

 protected:
  ~TZOracleBlob() override;

 private:
  void Check(sword Status, const char* Message);

  OCISvcCtx* FContextHandle;
  OCIError* FErrorHandle;
  OCILobLocator* FLobLocator;
  Ref<IZOraclePlainDriver> FPlainDriver;
  bool FTemporary = false;
  int FChunkSize;
  PZConSettings FConSettings;
};

class TZOracleClob : public TZAbstractCLob, public virtual IZOracleBlob {
 public:
  TZOracleClob(IZOraclePlainDriver* PlainDriver, const void* BlobData, std::uint32_t BlobSize,
               OCIEnv* ConnectionHandle, OCISvcCtx* ContextHandle, OCIError* ErrorHandle,
               OCILobLocator* LobLocator, int ChunkSize, PZConSettings ConSettings, std::uint16_t CodePage);

  void CreateBlob() override;
  void ReadLob() override;
  void WriteLob() override;
  void WriteLobFromBuffer(const void* Buffer, std::uint32_t Len) override;

 protected:
  ~TZOracleClob() override;

 private:
  void Check(sword Status, const char* Message);

  OCISvcCtx* FContextHandle;
  OCIError* FErrorHandle;
  OCILobLocator* FLobLocator;
  OCIEnv* FConnectionHandle;
  Ref<IZOraclePlainDriver> FPlainDriver;
  bool FTemporary = false;
  int FChunkSize;
};

// The result set of a query statement, wrapped in a cached result set with
// the Oracle resolver when the statement asks for an updatable or
// scrollable one.
Ref<IZResultSet> CreateOracleResultSet(const Ref<IZOraclePlainDriver>& PlainDriver,
                                       const Ref<IZStatement>& Statement, const UnicodeString& LogSQL,
                                       OCIStmt* Handle, OCIError* ErrorHandle, ub4 ZBufferSize);
// The one-row result set of a procedure call's out parameters.
Ref<IZResultSet> CreateOracleResultSet(const Ref<IZOraclePlainDriver>& PlainDriver,
                                       const Ref<IZStatement>& Statement, const UnicodeString& LogSQL,
                                       OCIStmt* StmtHandle, OCIError* ErrorHandle, const TZSQLVars& Params,
                                       const TZOracleParams& OracleParams);

}  // namespace tmx
