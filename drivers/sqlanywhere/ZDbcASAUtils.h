// The descriptor areas of the SQL Anywhere driver: the wrapper that
// allocates, types and fills a descriptor and reads long values in pieces,
// the maps from the library's type codes and from JDBC type numbers to the
// library's SQL types, the error check after library calls, and the
// routines that describe a cursor, prepare a procedure call, bind parameters
// and wrap a result set for scrolling or updating.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/sqlanywhere/ZPlainASADriver.h"
#include "src/dbc/ZDbcIntfs.h"
#include "src/dbc/ZDbcLogging.h"

namespace tmx {

class IZASAConnection;

// The type a variable was declared or described with.
struct TZASADECLTYPE {
  std::int16_t sqlType = 0;
  std::size_t sqlLen = 0;
};

class IZASASQLDA : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("7606E8EB-9FC8-4F76-8D91-E23AB96409E1");

  [[noreturn]] virtual void CreateException(const RawByteString& Msg) = 0;
  virtual void AllocateSQLDA(std::int16_t NumVars) = 0;
  virtual void InitFields() = 0;
  virtual void FreeSQLDA() = 0;
  virtual PASASQLDA GetData() = 0;
  virtual bool IsBlob(int Index) = 0;
  virtual bool IsNullable(int Index) = 0;
  virtual int GetFieldCount() = 0;
  virtual UnicodeString GetFieldName(int Index) = 0;
  virtual int GetFieldIndex(const UnicodeString& Name) = 0;
  virtual int GetFieldScale(int Index) = 0;
  virtual TZSQLType GetFieldSqlType(int Index) = 0;
  virtual int GetFieldLength(int Index) = 0;
  virtual void UpdateNull(int Index, bool Value) = 0;
  virtual void UpdateBoolean(int Index, bool Value) = 0;
  virtual void UpdateByte(int Index, std::uint8_t Value) = 0;
  virtual void UpdateShort(int Index, std::int8_t Value) = 0;
  virtual void UpdateSmall(int Index, std::int16_t Value) = 0;
  virtual void UpdateWord(int Index, std::uint16_t Value) = 0;
  virtual void UpdateInt(int Index, std::int32_t Value) = 0;
  virtual void UpdateUInt(int Index, std::uint32_t Value) = 0;
  virtual void UpdateLong(int Index, std::int64_t Value) = 0;
  virtual void UpdateULong(int Index, std::uint64_t Value) = 0;
  virtual void UpdateFloat(int Index, float Value) = 0;
  virtual void UpdateDouble(int Index, double Value) = 0;
  virtual void UpdateBigDecimal(int Index, Extended Value) = 0;
  virtual void UpdatePRaw(int Index, const char* Value, std::size_t Len) = 0;
  virtual void UpdateBytes(int Index, const TBytes& Value) = 0;
  virtual void UpdateDate(int Index, TDateTime Value) = 0;
  virtual void UpdateTime(int Index, TDateTime Value) = 0;
  virtual void UpdateTimestamp(int Index, TDateTime Value) = 0;
  virtual void WriteBlob(int Index, TStream* Stream, TZSQLType BlobType) = 0;
  virtual bool IsNull(int Index) = 0;
  virtual bool IsAssigned(int Index) = 0;
  // The whole long value of variable Index: Buffer (owned by the caller,
  // std::malloc'ed, one zero byte more unless Binary) and its length.
  virtual void ReadBlobToMem(int Index, void*& Buffer, std::int64_t& Length, bool Binary = true) = 0;
  virtual void ReadBlobToString(int Index, RawByteString& Str) = 0;
  // The declared type of variable Index.
  virtual std::int16_t GetDeclType(int Index) = 0;
};

class TZASASQLDA : public RefCounted, public virtual IZASASQLDA {
 public:
  TZASASQLDA(const Ref<IZASAPlainDriver>& PlainDriver, TZASASQLCA* Handle, const RawByteString& CursorName,
             PZConSettings ConSettings, std::int16_t NumVars);
  ~TZASASQLDA() override;

  [[noreturn]] void CreateException(const RawByteString& Msg) override;
  void AllocateSQLDA(std::int16_t NumVars) override;
  void InitFields() override;
  void FreeSQLDA() override;
  PASASQLDA GetData() override { return FSQLDA; }
  bool IsBlob(int Index) override;
  bool IsNullable(int Index) override;
  int GetFieldCount() override;
  UnicodeString GetFieldName(int Index) override;
  int GetFieldIndex(const UnicodeString& Name) override;
  int GetFieldScale(int Index) override;
  TZSQLType GetFieldSqlType(int Index) override;
  int GetFieldLength(int Index) override;
  void UpdateNull(int Index, bool Value) override;
  void UpdateBoolean(int Index, bool Value) override;
  void UpdateByte(int Index, std::uint8_t Value) override;
  void UpdateShort(int Index, std::int8_t Value) override;
  void UpdateSmall(int Index, std::int16_t Value) override;
  void UpdateWord(int Index, std::uint16_t Value) override;
  void UpdateInt(int Index, std::int32_t Value) override;
  void UpdateUInt(int Index, std::uint32_t Value) override;
  void UpdateLong(int Index, std::int64_t Value) override;
  void UpdateULong(int Index, std::uint64_t Value) override;
  void UpdateFloat(int Index, float Value) override;
  void UpdateDouble(int Index, double Value) override;
  void UpdateBigDecimal(int Index, Extended Value) override;
  void UpdatePRaw(int Index, const char* Value, std::size_t Len) override;
  void UpdateBytes(int Index, const TBytes& Value) override;
  void UpdateDate(int Index, TDateTime Value) override;
  void UpdateTime(int Index, TDateTime Value) override;
  void UpdateTimestamp(int Index, TDateTime Value) override;
  void WriteBlob(int Index, TStream* Stream, TZSQLType BlobType) override;
  bool IsNull(int Index) override;
  bool IsAssigned(int Index) override;
  void ReadBlobToMem(int Index, void*& Buffer, std::int64_t& Length, bool Binary = true) override;
  void ReadBlobToString(int Index, RawByteString& Str) override;
  std::int16_t GetDeclType(int Index) override;

 private:
  void CheckIndex(int Index) const;
  void CheckRange(int Index) const;
  TZASASQLVAR& Var(int Index) const { return FSQLDA->sqlVar[Index]; }
  // Types variable Index and sizes its buffer for Len bytes of value.
  void SetFieldType(int Index, std::int16_t ASAType, std::size_t Len, bool SetDeclType = true);
  template <class T>
  void StoreNumber(int Index, std::int16_t ASAType, T Value);
  void UpdateDateTime(int Index, TDateTime Value, std::int16_t DeclType);
  void SetIndicatorZero(int Index);
  void ReadBlob(int Index, char* Buffer, std::int64_t Length);
  void CheckLongType(int Index);

  PZConSettings FConSettings;
  PASASQLDA FSQLDA = nullptr;
  Ref<IZASAPlainDriver> FPlainDriver;
  TZASASQLCA* FHandle;
  RawByteString FCursorName;
  std::vector<TZASADECLTYPE> FDeclType;
};

// Types a variable of a descriptor the driver does not wrap (the temporary
// one of a long read).
void SetFieldType(PASASQLDA Descriptor, int Index, std::int16_t ASAType, std::size_t Len);

TZSQLType ConvertASATypeToSQLType(std::int16_t SQLType, TZControlsCodePage CtrlsCPType);
RawByteString ConvertASATypeToString(std::int16_t SQLType);
TZSQLType ConvertASAJDBCToSqlType(int SQLType, TZControlsCodePage CtrlsCPType);
// The type a described result column is fetched as, and its length.
void NormalizeFetchType(std::int16_t& SQLType, std::int16_t& SQLLen);

// Logs Msg (code -1) and raises it as "SQL Error: " + Msg.
[[noreturn]] void RaiseASAError(PZConSettings ConSettings, const RawByteString& Msg);

void CheckASAError(IZASAPlainDriver* PlainDriver, TZASASQLCA* Handle, TZLoggingCategory LogCategory,
                   PZConSettings ConSettings, const RawByteString& LogMessage = RawByteString(),
                   std::int32_t SupressExceptionID = 0);

void DescribeCursor(IZASAConnection* Connection, IZASASQLDA* SqlData, const RawByteString& Cursor,
                    const RawByteString& SQL);
void ASAPrepare(IZASAConnection* Connection, IZASASQLDA* SqlData, IZASASQLDA* ParamsSqlData,
                const RawByteString& SQL, std::int16_t& StmtNum, bool& Prepared, bool& MoreResults);
void PrepareParameters(IZClientVariantManager* ClientVarManager, std::vector<TZVariant>& InParamValues,
                       const std::vector<TZSQLType>& InParamTypes, int InParamCount, IZASASQLDA* ParamSqlData,
                       PZConSettings ConSettings);
Ref<IZResultSet> GetCachedResultSet(const UnicodeString& SQL, IZStatement* Statement,
                                    const Ref<IZResultSet>& NativeResultSet);

}  // namespace tmx
