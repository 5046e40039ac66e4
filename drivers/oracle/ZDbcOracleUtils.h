// Shared helpers of the Oracle driver: the variable records of bound
// parameters and defined columns with their buffer areas, the choice of
// external type per column type, the loading of parameter values, the
// mapping of type names, the status check, statement handles, the
// description of user-defined types and the writing of large objects.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/oracle/ZPlainOracleDriver.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

class IZOracleConnection;

// One node of the description of a user-defined type.
struct TOCIObject {
  UnicodeString type_name, type_schema;
  void* parmdp = nullptr;
  void* parmap = nullptr;
  OCIType* tdo = nullptr;
  ub2 typecode = 0, col_typecode = 0, elem_typecode = 0;
  OCIRef* obj_ref = nullptr;
  void* obj_ind = nullptr;
  void* obj_value = nullptr;
  void* obj_type = nullptr;
  ub1 is_final_type = 0;
  std::vector<TOCIObject*> fields;
  ub2 field_count = 0;
  TOCIObject* next_subtype = nullptr;
  void* stmt_handle = nullptr;
  int Level = 0;
  bool Pinned = false;
};

// One parameter or column with its areas inside the owner's buffer.
struct TZSQLVar {
  void* Handle = nullptr;  // the column's parameter descriptor
  OCIDefine* Define = nullptr;
  OCIBind* BindHandle = nullptr;
  char* Data = nullptr;  // Length bytes per row, or one descriptor per row
  ub2 oDataType = 0;
  ub2 oDataSize = 0;
  sb2* oIndicatorArray = nullptr;
  ub2* oDataSizeArray = nullptr;
  TOCIObject* _Obj = nullptr;
  int DescriptorType = 0;
  ub2 TypeCode = 0;
  ub4 Length = 0;
  int Precision = 0;
  int Scale = 0;
  TZSQLType ColType = stUnknown;
  std::vector<Ref<IZBlob>> lobs;  // temporary LOBs of the rows, kept until unloaded
  std::uint16_t CodePage = 0;

  // The row's slot of a variable that holds descriptors.
  template <class T>
  T*& Descriptor(ub4 Row) const {
    return reinterpret_cast<T**>(Data)[Row];
  }
};
using TZSQLVars = std::vector<TZSQLVar>;

struct TZOracleParam {
  UnicodeString pName;
  std::int32_t pSQLType = stUnknown;
  UnicodeString pTypeName;
  TZProcedureColumnType pType = pctUnknown;
  std::int32_t pProcIndex = 0;
  std::int32_t pParamIndex = 0;
  std::int32_t pOutIndex = 0;
};
using TZOracleParams = std::vector<TZOracleParam>;

// Descriptors and object values are pointers of the platform's width.
constexpr ub4 OraclePointerSize = sizeof(void*);
// The largest text one string parameter takes, in bytes.
constexpr ub4 OracleMaxStringBytes = 4000;
// The plain digits of a decimal parameter: 38 digits anywhere in NUMBER's range
// (10^-130 to 10^126) with the sign and the point.
constexpr ub4 OracleDecimalTextBytes = 172;

void AllocateOracleSQLVars(TZSQLVars& Variables, std::size_t Count);
void FreeOracleSQLVars(IZOraclePlainDriver* PlainDriver, TZSQLVars& Variables, ub4 Iteration, OCIEnv* Handle,
                       OCIError* ErrorHandle, PZConSettings ConSettings);
void DefineOracleVarTypes(TZSQLVar& Variable, TZSQLType DataType, ub4 DataSize, ub2 OracleType,
                          bool OCICanBindInt64);
ub4 CalcBufferSizeOfSQLVar(const TZSQLVar& Variable);
// Bytes of buffer the variables take for Iteration rows, areas aligned.
std::uint64_t CalcBufferSize(const TZSQLVars& Variables, ub4 Iteration);
void SetVariableDataEntrys(char*& BufferEntry, TZSQLVar& Variable, ub4 Iteration);
void AllocDesriptors(IZOraclePlainDriver* PlainDriver, OCIEnv* ConnectionHandle, TZSQLVar& Variable,
                     ub4 Iteration, bool AllocTemporyLobs);
// Writes a value (one, or an array of Iteration rows) into the variable of
// parameter ParameterIndex (from 1).
void LoadOracleVar(IZOraclePlainDriver* PlainDriver, IZConnection* Connection, OCIError* ErrorHandle,
                   TZSQLVar& Variable, TZVariant& Value, int ChunkSize, ub4 Iteration, int ParameterIndex);
void UnloadOracleVars(TZSQLVars& Variables, ub4 Iteration);
// The scale the server describes a floating NUMBER with.
constexpr int OracleFloatScale = -127;
// The library's type of a NUMBER(Precision, Scale): the integer types up to
// 19 digits without scale, a big decimal read from the number's text beyond
// a double's digits, a double otherwise (and for a floating NUMBER).
TZSQLType OracleNumberType(int Precision, int Scale);
TZSQLType ConvertOracleTypeToSQLType(const UnicodeString& TypeName, int Precision, int Scale,
                                     TZControlsCodePage CtrlsCPType);
void CheckOracleError(IZOraclePlainDriver* PlainDriver, OCIError* ErrorHandle, sword Status,
                      TZLoggingCategory LogCategory, const RawByteString& LogMessage, PZConSettings ConSettings);
void AllocateOracleStatementHandles(IZOraclePlainDriver* PlainDriver, IZOracleConnection* Connection,
                                    OCIStmt*& Handle, OCIError*& ErrorHandle);
void FreeOracleStatementHandles(IZOraclePlainDriver* PlainDriver, OCIStmt*& Handle, OCIError*& ErrorHandle);
void PrepareOracleStatement(IZOraclePlainDriver* PlainDriver, OCISvcCtx* ContextHandle, const RawByteString& SQL,
                            OCIStmt*& Handle, OCIError* ErrorHandle, ub4 PrefetchMemory,
                            bool ServerCachedStmtHandle, PZConSettings ConSettings);
ub4 GetOracleUpdateCount(IZOraclePlainDriver* PlainDriver, OCIStmt* Handle, OCIError* ErrorHandle);

// User-defined types.
TOCIObject* AllocateObject();
TOCIObject* DescribeObject(IZOraclePlainDriver* PlainDriver, IZConnection* Connection, void* ParamHandle,
                           int Level);
void DisposeObject(IZOraclePlainDriver* PlainDriver, OCIEnv* Env, OCIError* ErrorHandle, TOCIObject*& Obj);

// Writes BlobSize bytes into the LOB; a character LOB's size counts one
// terminating zero, which is not written.
void OraWriteLob(IZOraclePlainDriver* PlainDriver, const void* BlobData, OCISvcCtx* ContextHandle,
                 OCIError* ErrorHandle, OCILobLocator* LobLocator, int ChunkSize, std::int64_t BlobSize,
                 bool BinaryLob, PZConSettings ConSettings);

// The encoded client version (major × 1000000 + minor × 1000 + update).
int OracleClientVersion(IZOraclePlainDriver* PlainDriver);
// 11.2 and later clients bind and define 8-byte integers.
constexpr int OracleInt64ClientVersion = 11002000;

}  // namespace tmx
