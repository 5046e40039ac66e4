/*
 * Reads Oracle query results and out parameters through OCI and converts the raw column buffers to
 * the types callers ask for. TZOracleResultSet describes the statement when built, ties one block
 * of memory to its columns and refills that block with arrays of rows as Next advances;
 * TZOracleCallableResultSet shows the out parameters of a call as a single row. Both leave
 * conversion to their common base, whose getters start from GetSQLVarHolder and meet in TextOf,
 * NumberOf and DateTimeOf. LOB values are loaded through their locators, and two factories decide
 * when a cached result set goes in front.
 */
#include "drivers/oracle/ZDbcOracleResultSet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "drivers/oracle/ZDbcOracle.h"
#include "platform/classes/DateUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcSQLLiterals.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

using namespace oci;

namespace {

// Each descriptor column needs one descriptor per row, so this caps the rows of a fetch: with
// three such columns Open allows 1000 / 3 = 333 rows, however large the buffer is.
constexpr ub4 MaxDescriptorsPerFetch = 1000;

// Columns whose value the driver holds as text (numbers too wide for a
// double among them): integers are read from the text's digits.
bool IsTextTypeCode(ub2 TypeCode) {
  return TypeCode == SQLT_STR || TypeCode == SQLT_AFC || TypeCode == SQLT_LVC || TypeCode == SQLT_CLOB;
}

}  // namespace

// ---------------------------------------------------------------------------
// TZOracleAbstractResultSet
// ---------------------------------------------------------------------------

TZOracleAbstractResultSet::TZOracleAbstractResultSet(const Ref<IZOraclePlainDriver>& PlainDriver,
                                                     const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                                     OCIStmt* StmtHandle, OCIError* ErrorHandle, ub4 ZBufferSize)
    : TZAbstractResultSet(Statement, SQL, nullptr, Statement->GetConnection()->GetConSettings()),
      FStmtHandle(StmtHandle),
      FErrorHandle(ErrorHandle),
      FPlainDriver(PlainDriver),
      FZBufferSize(ZBufferSize) {
  // TZOracleResultSet::Open refuses rcUpdatable, so this has to be set before a derived
  // constructor calls Open.
  SetConcurrency(rcReadOnly);
  Ref<IZOracleConnection> Connection = Supports<IZOracleConnection>(Statement->GetConnection());
  FConnection = Connection.get();
  // The handles are borrowed from the connection; this class uses them and does not free them.
  FConnectionHandle = FConnection->GetConnectionHandle();
  FContextHandle = FConnection->GetContextHandle();
  FChunkSize = Statement->GetChunkSize();
}

void TZOracleAbstractResultSet::FreeColumns() {
  // The callable result set clears FOwnsDescriptors, because its columns point at the statement's
  // descriptors and freeing them here would take them away from their owner.
  if (FOwnsDescriptors)
    FreeOracleSQLVars(FPlainDriver.get(), FColumns, FIteration, FConnectionHandle, FErrorHandle, FConSettings);
  // With the list empty, a second call finds no columns left to free.
  FColumns.clear();
}

void TZOracleAbstractResultSet::BeforeClose() {
  // The descriptors go first, while the column list and the handles needed to free them are still
  // in place.
  FreeColumns();
  TZAbstractResultSet::BeforeClose();
}

// Common entry of the getters: it checks the column number and sets LastWasNull for the current
// row. A getter has to test LastWasNull right after this call, before another getter changes it.
TZSQLVar* TZOracleAbstractResultSet::GetSQLVarHolder(int ColumnIndex) {
  CheckClosed();
  // Column numbers start at 1. With three columns, 0 and 4 both throw, and 3 reads FColumns[2].
  if (ColumnIndex < 1 || static_cast<std::size_t>(ColumnIndex) > FColumns.size())
    throw EZSQLException("Column index out of range: " + std::to_string(ColumnIndex));
  TZSQLVar* V = &FColumns[static_cast<std::size_t>(ColumnIndex - 1)];
  // OCI sets an indicator of -1 for NULL, so a value below zero counts as NULL. The array has one
  // entry for each row of the fetched block, hence the index.
  LastWasNull = V->Data == nullptr || V->oIndicatorArray == nullptr || V->oIndicatorArray[FCurrentRowBufIndex] < 0;
  return V;
}

// Makes the same test as GetSQLVarHolder but leaves LastWasNull alone, so asking here does not
// disturb what the last getter recorded.
bool TZOracleAbstractResultSet::IsNull(int ColumnIndex) {
  CheckClosed();
  if (ColumnIndex < 1 || static_cast<std::size_t>(ColumnIndex) > FColumns.size())
    throw EZSQLException("Column index out of range: " + std::to_string(ColumnIndex));
  // A column of a type the driver does not define reads as NULL everywhere.
  const TZSQLVar& V = FColumns[static_cast<std::size_t>(ColumnIndex - 1)];
  return V.Data == nullptr || V.oIndicatorArray == nullptr || V.oIndicatorArray[FCurrentRowBufIndex] < 0;
}

// Builds the value as a day number counted from 1899-12-30 plus a fraction of a day. ColType
// decides which parts are read, and a part that does not encode is left out and counts as 0.
TDateTime TZOracleAbstractResultSet::GetAsDateTimeValue(const TZSQLVar& V) {
  const bool WantDate = V.ColType == stDate || V.ColType == stTimestamp;
  const bool WantTime = V.ColType == stTime || V.ColType == stTimestamp;
  TDateTime Result = 0;
  if (V.TypeCode == SQLT_DAT) {
    // An Oracle DATE is seven bytes: century + 100, year + 100, month, day, hour + 1, minute + 1,
    // second + 1. So 2024-03-15 13:45:30 is stored as 120, 124, 3, 15, 14, 46, 31.
    const auto* B = reinterpret_cast<const unsigned char*>(RowSlot(V));
    // Seven zero bytes hold no date, so the offsets must not be subtracted from them.
    if (std::all_of(B, B + 7, [](unsigned char C) { return C == 0; })) return 0;
    TDateTime Part;
    // For the bytes 120 and 124 this gives (120 - 100) * 100 + 124 - 100 = 2024. A first byte of
    // 100 or less stands for a year before 100, and the date part then stays 0.
    if (WantDate && B[0] > 100 && TryEncodeDate((B[0] - 100) * 100 + B[1] - 100, B[2], B[3], Part)) Result = Part;
    // Before day 0 the fraction counts away from zero, so the time is subtracted: 06:00 on day -1
    // is -1.25, not -0.75.
    if (WantTime && (B[4] || B[5] || B[6]) && TryEncodeTime(B[4] - 1, B[5] - 1, B[6] - 1, 0, Part))
      Result = Result >= 0 ? Result + Part : Result - Part;
    return Result;
  }
  // For a timestamp the row slot holds a pointer to an OCI descriptor, not the value, so the parts
  // have to be requested from the client library.
  OCIDateTime* Descriptor = *reinterpret_cast<OCIDateTime* const*>(RowSlot(V));
  if (WantDate) {
    sb2 Year = 0;
    ub1 Month = 0, Day = 0;
    TDateTime Part;
    // The date 0001-01-01 is taken as no date, which leaves only the time part in the result.
    if (FPlainDriver->DateTimeGetDate(FConnectionHandle, FErrorHandle, Descriptor, Year, Month, Day) ==
            OCI_SUCCESS &&
        !(Year == 1 && Month == 1 && Day == 1) && TryEncodeDate(Year, Month, Day, Part))
      Result = Part;
  }
  if (WantTime) {
    ub1 Hour = 0, Minute = 0, Second = 0;
    ub4 Nanos = 0;
    TDateTime Part;
    // OCI gives the fraction in nanoseconds and the encoding takes milliseconds: 123999999 becomes
    // 123, cut off and not rounded.
    if (FPlainDriver->DateTimeGetTime(FConnectionHandle, FErrorHandle, Descriptor, Hour, Minute, Second, Nanos) ==
            OCI_SUCCESS &&
        TryEncodeTime(Hour, Minute, Second, static_cast<int>(Nanos / 1000000), Part))
      Result = Result >= 0 ? Result + Part : Result - Part;
  }
  return Result;
}

// Returns the current value as bytes, either straight from the row buffer or converted into Temp,
// and a null pointer for NULL. The pointer lives as long as its source: Temp, or the buffer until
// the next array is fetched. The bytes need not end with a zero, so callers have to use Len.
const char* TZOracleAbstractResultSet::TextOf(int ColumnIndex, std::size_t& Len, RawByteString& Temp) {
  TZSQLVar* V = GetSQLVarHolder(ColumnIndex);
  Len = 0;
  if (LastWasNull) return nullptr;
  const char* P = RowSlot(*V);
  switch (V->TypeCode) {
    case SQLT_INT: {
      std::int64_t I = 0;
      // The defined length tells whether the slot holds 8 or 4 bytes. The value is copied out
      // because a slot in a byte buffer need not be aligned for an integer.
      if (V->Length == 8) {
        std::memcpy(&I, P, 8);
      } else {
        std::int32_t I32;
        std::memcpy(&I32, P, 4);
        I = I32;
      }
      Temp = IntToRaw(I);
      break;
    }
    case SQLT_FLT: {
      double D;
      std::memcpy(&D, P, 8);
      // The shortest text that reads back as the same double.
      static const TZNonFiniteFloatTexts OracleNonFinite{"Nan", "Inf", "-Inf"};
      Temp = FloatToSQLText(D, OracleNonFinite);
      break;
    }
    case SQLT_STR:
      // A length delivered by OCI is preferred to strlen, so text with a zero byte inside keeps
      // its tail.
      Len = V->oDataSizeArray ? V->oDataSizeArray[FCurrentRowBufIndex] : std::strlen(P);
      return P;
    case SQLT_DAT:
    case SQLT_TIMESTAMP:
      Temp = DateTimeToRawSQLTimeStamp(GetAsDateTimeValue(*V), FConSettings->ReadFormatSettings, false);
      break;
    case SQLT_LVC:
    case SQLT_LVB: {
      // Long values start with a 4-byte length, and the data follow it. A negative length is read
      // as 0.
      std::int32_t N;
      std::memcpy(&N, P, 4);
      Len = static_cast<std::size_t>(std::max(N, 0));
      return P + 4;
    }
    case SQLT_AFC: {
      // CHAR values arrive padded to the column width: "AB" in a CHAR(5) gives Len 2, and a value
      // of blanks alone gives 0.
      Len = V->oDataSize;
      while (Len > 0 && P[Len - 1] == ' ') --Len;
      return P;
    }
    case SQLT_CLOB:
    case SQLT_BLOB: {
      // The blob object ends with this block, so its content is kept in Temp and the returned
      // pointer refers to that.
      Ref<IZBlob> Blob = GetBlob(ColumnIndex);
      Temp = Blob ? (V->TypeCode == SQLT_CLOB ? Blob->GetRawByteString() : Blob->GetString()) : RawByteString();
      break;
    }
    default:
      throw Exception("Missing OCI Type?");
  }
  Len = Temp.size();
  return Temp.c_str();
}

// NULL and an empty value both come back as an empty string; LastWasNull, set on the way through
// TextOf, tells them apart.
RawByteString TZOracleAbstractResultSet::InternalGetString(int ColumnIndex) {
  std::size_t Len;
  RawByteString Temp;
  const char* P = TextOf(ColumnIndex, Len, Temp);
  return P ? RawByteString(P, Len) : RawByteString();
}

const char* TZOracleAbstractResultSet::GetPAnsiChar(int ColumnIndex, std::size_t& Len) {
  // Converted values stay in the member FRawTemp, so the pointer holds only until the next call
  // that converts into it. A caller that needs two values at once has to copy the first.
  const char* P = TextOf(ColumnIndex, Len, FRawTemp);
  return P;
}

const char* TZOracleAbstractResultSet::GetPAnsiChar(int ColumnIndex) {
  std::size_t Len;
  return GetPAnsiChar(ColumnIndex, Len);
}

UTF8String TZOracleAbstractResultSet::GetUTF8String(int ColumnIndex) {
  std::size_t Len;
  RawByteString Temp;
  const char* P = TextOf(ColumnIndex, Len, Temp);
  if (P == nullptr) return UTF8String();
  const TZSQLVar& V = FColumns[static_cast<std::size_t>(ColumnIndex - 1)];
  // Binary columns are not text and keep their bytes; the others go from the client code page
  // through UTF-16 to UTF-8.
  if (V.TypeCode == SQLT_LVB || V.TypeCode == SQLT_BLOB) return UTF8String(P, Len);
  return ZConvertStringToUTF8(PRawToUnicode(P, Len, ConSettingsClientCP(FConSettings)), zCP_UTF8);
}

bool TZOracleAbstractResultSet::GetBoolean(int ColumnIndex) {
  TZSQLVar* V = GetSQLVarHolder(ColumnIndex);
  if (LastWasNull) return false;
  switch (V->TypeCode) {
    case SQLT_INT:
    case SQLT_FLT:
    case SQLT_DAT:
    case SQLT_TIMESTAMP:
      // A number other than 0 is true, so -1 and 0.5 are both true.
      return NumberOf(ColumnIndex) != 0;
    case SQLT_LVC:
    case SQLT_LVB:
      return false;
    default: {
      std::size_t Len;
      RawByteString Temp;
      const char* P = TextOf(ColumnIndex, Len, Temp);
      return StrToBoolEx(RawByteString(P, Len), true);
    }
  }
}

// Serves GetFloat, GetDouble and GetBigDecimal directly, and the integer getters for columns they
// do not read exactly themselves. A date becomes its day number, for example 1.5 for 1899-12-31
// 12:00.
Extended TZOracleAbstractResultSet::NumberOf(int ColumnIndex) {
  TZSQLVar* V = GetSQLVarHolder(ColumnIndex);
  if (LastWasNull) return 0;
  const char* P = RowSlot(*V);
  switch (V->TypeCode) {
    case SQLT_INT: {
      if (V->Length == 8) {
        std::int64_t I;
        std::memcpy(&I, P, 8);
        return static_cast<Extended>(I);
      }
      std::int32_t I32;
      std::memcpy(&I32, P, 4);
      return I32;
    }
    case SQLT_FLT: {
      double D;
      std::memcpy(&D, P, 8);
      return D;
    }
    case SQLT_DAT:
    case SQLT_TIMESTAMP:
      return GetAsDateTimeValue(*V);
    case SQLT_LVC:
    case SQLT_LVB:
      return 0;
    default: {
      std::size_t Len;
      RawByteString Temp;
      const char* T = TextOf(ColumnIndex, Len, Temp);
      // Numbers held as text are parsed here and keep only as many digits as Extended can carry.
      return FloatFromNumberText<Extended>(T, Len, ColumnIndex);
    }
  }
}

std::int64_t TZOracleAbstractResultSet::GetLong(int ColumnIndex) {
  TZSQLVar* V = GetSQLVarHolder(ColumnIndex);
  if (LastWasNull) return 0;
  // An 8-byte integer is copied whole, because NumberOf would pass it through a floating type.
  // Where that is no wider than a double, 9007199254740993 would come back as 9007199254740992.
  if (V->TypeCode == SQLT_INT && V->Length == 8) {
    std::int64_t I;
    std::memcpy(&I, RowSlot(*V), 8);
    return I;
  }
  // Text is parsed as an integer for the same reason: a 19-digit number must not lose its last
  // digits on the way through a double.
  if (IsTextTypeCode(V->TypeCode)) {
    std::size_t Len;
    RawByteString Temp;
    const char* T = TextOf(ColumnIndex, Len, Temp);
    return Int64FromNumberText(T, Len, ColumnIndex);
  }
  // 4-byte integers, doubles and dates end up here; a 32-bit value passes through Extended without
  // loss.
  return CheckedInt64(NumberOf(ColumnIndex), ColumnIndex);
}

std::int32_t TZOracleAbstractResultSet::GetInt(int ColumnIndex) {
  // GetLong already handles NULL and each column type, so only the narrowing remains: 3000000000
  // fits its result but not 32 bits.
  return CheckedInteger<std::int32_t>(GetLong(ColumnIndex), ColumnIndex);
}

std::uint64_t TZOracleAbstractResultSet::GetULong(int ColumnIndex) {
  TZSQLVar* V = GetSQLVarHolder(ColumnIndex);
  if (LastWasNull) return 0;
  // The text is parsed as unsigned at once: 18446744073709551615 is valid here but would not fit
  // the signed result of GetLong.
  if (IsTextTypeCode(V->TypeCode)) {
    std::size_t Len;
    RawByteString Temp;
    const char* T = TextOf(ColumnIndex, Len, Temp);
    return UInt64FromNumberText(T, Len, ColumnIndex);
  }
  // A signed column can be negative, and a plain cast would turn -1 into 18446744073709551615, so
  // the value takes the checked route.
  if (V->TypeCode == SQLT_INT) return CheckedInteger<std::uint64_t>(GetLong(ColumnIndex), ColumnIndex);
  return CheckedUInt64(NumberOf(ColumnIndex), ColumnIndex);
}

float TZOracleAbstractResultSet::GetFloat(int ColumnIndex) {
  return static_cast<float>(NumberOf(ColumnIndex));
}

double TZOracleAbstractResultSet::GetDouble(int ColumnIndex) {
  return static_cast<double>(NumberOf(ColumnIndex));
}

Extended TZOracleAbstractResultSet::GetBigDecimal(int ColumnIndex) {
  return NumberOf(ColumnIndex);
}

// Returns the bytes that TextOf finds, so a number or date column yields its text and not its
// binary storage.
TBytes TZOracleAbstractResultSet::GetBytes(int ColumnIndex) {
  std::size_t Len;
  RawByteString Temp;
  const char* P = TextOf(ColumnIndex, Len, Temp);
  if (P == nullptr) return TBytes();
  return TBytes(reinterpret_cast<const std::uint8_t*>(P), reinterpret_cast<const std::uint8_t*>(P) + Len);
}

// Kind 0 asks for the date, 1 for the time of day, and other values for both. GetDate, GetTime and
// GetTimestamp differ only in this number.
TDateTime TZOracleAbstractResultSet::DateTimeOf(int ColumnIndex, int Kind) {
  TZSQLVar* V = GetSQLVarHolder(ColumnIndex);
  if (LastWasNull) return 0;
  if (V->TypeCode == SQLT_DAT || V->TypeCode == SQLT_TIMESTAMP) {
    const TDateTime DT = GetAsDateTimeValue(*V);
    if (Kind == 0) return std::trunc(DT);
    // trunc cuts toward zero and the fraction is made positive, so -1.25 splits into day -1 and
    // 0.25, which is 06:00.
    if (Kind == 1) return std::fabs(DT - std::trunc(DT));
    return DT;
  }
  if (V->TypeCode == SQLT_INT || V->TypeCode == SQLT_FLT) {
    const TDateTime DT = static_cast<TDateTime>(NumberOf(ColumnIndex));
    return Kind == 0 ? std::trunc(DT) : Kind == 1 ? std::fabs(DT - std::trunc(DT)) : DT;
  }
  if (V->TypeCode == SQLT_LVC || V->TypeCode == SQLT_LVB) return 0;
  std::size_t Len;
  RawByteString Temp;
  const char* P = TextOf(ColumnIndex, Len, Temp);
  const TZFormatSettings& Read = FConSettings->ReadFormatSettings;
  bool Failed = false;
  TDateTime Result = 0;
  // A colon in third place marks a time without a date, such as 12:30:00; in 2024-03-15 that place
  // holds a digit.
  const bool IsTime = Len > 2 && P[2] == ':';
  if (Kind == 0) {
    // Text of exactly the date format's length, 10 for YYYY-MM-DD, is parsed as a date. Text of
    // another length is parsed as a timestamp and loses its time part.
    Result = Len == Read.DateFormatLen ? RawSQLDateToDateTime(P, Len, Read, Failed)
                                       : std::trunc(RawSQLTimeStampToDateTime(P, Len, Read, Failed));
  } else if (Kind == 1) {
    if (IsTime) {
      Result = RawSQLTimeToDateTime(P, Len, Read, Failed);
    } else {
      const TDateTime DT = RawSQLTimeStampToDateTime(P, Len, Read, Failed);
      Result = std::fabs(DT - std::trunc(DT));
    }
  } else {
    Result = IsTime ? RawSQLTimeToDateTime(P, Len, Read, Failed) : RawSQLTimeStampToDateTime(P, Len, Read, Failed);
  }
  // Midnight and the day 0 are values: only a text that does not read is NULL.
  LastWasNull = Failed;
  return Failed ? 0 : Result;
}

TDateTime TZOracleAbstractResultSet::GetDate(int ColumnIndex) {
  return DateTimeOf(ColumnIndex, 0);
}

TDateTime TZOracleAbstractResultSet::GetTime(int ColumnIndex) {
  return DateTimeOf(ColumnIndex, 1);
}

TDateTime TZOracleAbstractResultSet::GetTimestamp(int ColumnIndex) {
  return DateTimeOf(ColumnIndex, 2);
}

// Hands out the value as a blob object, or null for NULL. Columns without a locator are answered
// too: their bytes come from TextOf, as binary data for the long types and as text in the client
// code page otherwise.
Ref<IZBlob> TZOracleAbstractResultSet::GetBlob(int ColumnIndex) {
  TZSQLVar* V = GetSQLVarHolder(ColumnIndex);
  if (LastWasNull) return nullptr;
  switch (V->TypeCode) {
    case SQLT_BLOB:
    case SQLT_BFILEE: {
      // The blob is given the connection's error handle and not the FErrorHandle of this result
      // set, so its later calls do not depend on the latter.
      auto Blob = MakeRef<TZOracleBlob>(FPlainDriver.get(), nullptr, -1, FContextHandle,
                                        FConnection->GetErrorHandle(), *reinterpret_cast<OCILobLocator* const*>(RowSlot(*V)),
                                        FChunkSize, FConSettings);
      // The content is loaded now, while the locator in the row slot still belongs to this row;
      // the next array fetch reuses the slot.
      Blob->ReadLob();
      return Ref<IZBlob>(static_cast<IZBlob*>(Blob.get()));
    }
    case SQLT_CLOB:
    case SQLT_CFILEE: {
      auto Clob = MakeRef<TZOracleClob>(FPlainDriver.get(), nullptr, 0, FConnectionHandle, FContextHandle,
                                        FConnection->GetErrorHandle(),
                                        *reinterpret_cast<OCILobLocator* const*>(RowSlot(*V)), FChunkSize,
                                        FConSettings, ConSettingsClientCP(FConSettings));
      // As with the binary case, the text is loaded before the cursor can move on.
      Clob->ReadLob();
      return Ref<IZBlob>(static_cast<IZBlob*>(Clob.get()));
    }
    case SQLT_NTY:
      // An object value has no byte form here. The blob is empty but not null, so it still differs
      // from a NULL column.
      return Ref<IZBlob>(MakeRef<TZAbstractBlob>());
    case SQLT_LVC:
    case SQLT_LVB: {
      std::size_t Len;
      RawByteString Temp;
      const char* P = TextOf(ColumnIndex, Len, Temp);
      return Ref<IZBlob>(TZAbstractBlob::CreateWithData(P, static_cast<std::int32_t>(Len)));
    }
    default: {
      std::size_t Len;
      RawByteString Temp;
      const char* P = TextOf(ColumnIndex, Len, Temp);
      return Ref<IZBlob>(TZAbstractCLob::CreateWithData(P, static_cast<std::uint32_t>(Len),
                                                        ConSettingsClientCP(FConSettings), FConSettings));
    }
  }
}

Ref<IZDataSet> TZOracleAbstractResultSet::GetDataSet(int) {
  return nullptr;
}

// ---------------------------------------------------------------------------
// TZOracleResultSet
// ---------------------------------------------------------------------------

TZOracleResultSet::TZOracleResultSet(const Ref<IZOraclePlainDriver>& PlainDriver, const Ref<IZStatement>& Statement,
                                     const UnicodeString& SQL, OCIStmt* StmtHandle, OCIError* ErrorHandle,
                                     ub4 ZBufferSize)
    : TZOracleAbstractResultSet(PlainDriver, Statement, SQL, StmtHandle, ErrorHandle, ZBufferSize) {
  // During construction the call reaches this class's Open, not an override in a derived class.
  // The columns are therefore described by the time CreateOracleResultSet asks for the metadata.
  Open();
}

TZOracleResultSet::~TZOracleResultSet() {
  try {
    // Closing has to happen here: in the base destructor a virtual call would no longer reach this
    // class's BeforeClose.
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

// OCI leaves the details of an error in FErrorHandle, where a later call may replace them, so each
// status should be checked right after the call that returned it.
void TZOracleResultSet::Check(sword Status, TZLoggingCategory Category, const RawByteString& Message) {
  CheckOracleError(FPlainDriver.get(), FErrorHandle, Status, Category, Message, FConSettings);
}

// Fills V for the select-list item at Position, counted from 1: first the server's size and type,
// then the ColType that callers see, and last the type and length of the buffer. It also counts
// the columns that need descriptors and flags objects, which Open uses to limit the rows of a
// fetch.
void TZOracleResultSet::DescribeColumn(TZSQLVar& V, ub4 Position, int& DescriptorColumns, bool& HasObjects) {
  IZOraclePlainDriver* PD = FPlainDriver.get();
  Check(PD->ParamGet(FStmtHandle, OCI_HTYPE_STMT, FErrorHandle, V.Handle, Position), lcExecute, "OCIParamGet");
  Check(PD->AttrGet(V.Handle, OCI_DTYPE_PARAM, &V.oDataSize, nullptr, OCI_ATTR_DATA_SIZE, FErrorHandle), lcExecute,
        "OCI_ATTR_DATA_SIZE");
  Check(PD->AttrGet(V.Handle, OCI_DTYPE_PARAM, &V.oDataType, nullptr, OCI_ATTR_DATA_TYPE, FErrorHandle), lcExecute,
        "OCI_ATTR_DATA_TYPE");
  V.Precision = 0;
  V.Scale = 0;
  switch (V.oDataType) {
    case SQLT_CHR:
    case SQLT_STR:
    case SQLT_VCS:
    case SQLT_AFC:
    case SQLT_AVC:
    case SQLT_VST:
    case SQLT_RID:
    case SQLT_RDD:
      V.ColType = stString;
      break;
    case SQLT_NUM: {
      // AttrGet writes through an untyped pointer, so these variables must have the widths OCI
      // uses for the two attributes.
      sb2 Precision = 0;
      sb1 Scale = 0;
      Check(PD->AttrGet(V.Handle, OCI_DTYPE_PARAM, &Precision, nullptr, OCI_ATTR_PRECISION, FErrorHandle), lcExecute,
            "OCI_ATTR_PRECISION");
      Check(PD->AttrGet(V.Handle, OCI_DTYPE_PARAM, &Scale, nullptr, OCI_ATTR_SCALE, FErrorHandle), lcExecute,
            "OCI_ATTR_SCALE");
      V.Precision = Precision;
      V.Scale = Scale;
      V.Length = 8;
      V.ColType = OracleNumberType(Precision, Scale);
      // Widens the smallest number type, so a NUMBER column is not reported as stByte.
      if (V.ColType == stByte) V.ColType = stShort;
      break;
    }
    case SQLT_INT:
    case 29:
      V.ColType = stInteger;
      break;
    case SQLT_LNG:
    case SQLT_LVC:
      V.ColType = stAsciiStream;
      break;
    case SQLT_DAT:
    case SQLT_DATE:
      V.ColType = stTimestamp;
      break;
    case SQLT_BFLOAT:
    case SQLT_BDOUBLE:
    case SQLT_IBFLOAT:
    case SQLT_IBDOUBLE:
      V.ColType = stDouble;
      break;
    case SQLT_BIN:
    case SQLT_LBI:
      // A column with a known size gets a fixed buffer; size 0 gives no limit to allocate for, so
      // it becomes a stream.
      V.ColType = V.oDataSize > 0 ? stBytes : stBinaryStream;
      break;
    case SQLT_NTY:
      // The row slot of an object column holds only a pointer. TypeCode and Length are therefore
      // settled here, and DefineOracleVarTypes is skipped for it below.
      HasObjects = true;
      V.Length = OraclePointerSize;
      V.TypeCode = SQLT_NTY;
      V._Obj = DescribeObject(PD, GetStatement()->GetConnection().get(), V.Handle, 0);
      V.ColType = V._Obj->col_typecode == OCI_TYPECODE_TABLE    ? stDataSet
                  : V._Obj->col_typecode == OCI_TYPECODE_VARRAY ? stArray
                                                                : stBinaryStream;
      break;
    case SQLT_CLOB:
      ++DescriptorColumns;
      V.ColType = stAsciiStream;
      break;
    case SQLT_BLOB:
    case SQLT_BFILEE:
    case SQLT_CFILEE:
      ++DescriptorColumns;
      V.ColType = stBinaryStream;
      break;
    case SQLT_TIME:
    case SQLT_TIME_TZ:
      ++DescriptorColumns;
      V.ColType = stTime;
      break;
    case SQLT_TIMESTAMP:
    case SQLT_TIMESTAMP_TZ:
    case SQLT_INTERVAL_YM:
    case SQLT_INTERVAL_DS:
    case SQLT_TIMESTAMP_LTZ:
      ++DescriptorColumns;
      V.ColType = stTimestamp;
      break;
    default:
      V.ColType = stUnknown;
  }
  const PZCodePage Client = FConSettings->ClientCodePage;
  if (V.ColType == stString) {
    ub2 DisplaySize = 0;
    ub1 Form = 0;
    Check(PD->AttrGet(V.Handle, OCI_DTYPE_PARAM, &DisplaySize, nullptr, OCI_ATTR_DISP_SIZE, FErrorHandle), lcExecute,
          "OCI_ATTR_DISP_SIZE");
    Check(PD->AttrGet(V.Handle, OCI_DTYPE_PARAM, &Form, nullptr, OCI_ATTR_CHARSET_FORM, FErrorHandle), lcExecute,
          "OCI_ATTR_CHARSET_FORM");
    // The display size is halved for national character columns, so 60 is reported as a precision
    // of 30.
    V.Precision = Form == SQLCS_NCHAR ? DisplaySize / 2 : DisplaySize;
    // Bytes to reserve for one character: 2 for UTF-16, otherwise the code page's CharWidth but at
    // least 1, and 4 when the client code page is not known. A precision of 30 at width 4 reserves
    // 120 bytes.
    const int Width = Client ? (Client->Encoding == ceUTF16 ? 2 : std::max(Client->CharWidth, 1)) : 4;
    // The size field has 16 bits. A precision of 32767 at width 4 needs 131068 bytes, which the
    // cast would wrap, so the size stops at 65534.
    V.oDataSize = static_cast<ub2>(std::min(V.Precision * Width, 0xFFFE));
    if (FConSettings->CPType == cCP_UTF16) V.ColType = stUnicodeString;
    V.CodePage = ConSettingsClientCP(FConSettings);
  } else if (V.ColType == stAsciiStream) {
    // A LONG column stays stAsciiStream even when the other text is delivered as UTF-16.
    if (V.oDataType != SQLT_LNG && FConSettings->CPType == cCP_UTF16) V.ColType = stUnicodeStream;
    V.CodePage = ConSettingsClientCP(FConSettings);
  } else {
    V.CodePage = zCP_NONE;
  }
  // Settles the buffer type and length of the other columns. The last argument is false when the
  // client library is below OracleInt64ClientVersion.
  if (V.oDataType != SQLT_NTY)
    DefineOracleVarTypes(V, V.ColType, V.oDataSize, V.oDataType,
                         OracleClientVersion(PD) >= OracleInt64ClientVersion);
}

// Works in two passes: the rows per fetch depend on the sum of all column sizes, so each column
// must be described before the first one gets its place in the buffer. The query does not run here
// but on the first Next.
void TZOracleResultSet::Open() {
  if (GetConcurrency() == rcUpdatable) throw EZSQLException("Live query is not supported by this class");
  if (FStmtHandle == nullptr || FErrorHandle == nullptr) throw EZSQLException("Cannot retrieve Resultset data");
  IZOraclePlainDriver* PD = FPlainDriver.get();
  // OCI_DESCRIBE_ONLY obtains the select list without running the query.
  Check(PD->StmtExecute(FContextHandle, FStmtHandle, FErrorHandle, 1, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY),
        lcExecute, "OCIStmtExecute");
  ub4 ColumnCount = 0;
  Check(PD->AttrGet(FStmtHandle, OCI_HTYPE_STMT, &ColumnCount, nullptr, OCI_ATTR_PARAM_COUNT, FErrorHandle),
        lcExecute, "OCIStmtExecute");
  AllocateOracleSQLVars(FColumns, ColumnCount);
  int DescriptorColumns = 0;
  bool HasObjects = false;
  ub4 RowSize = 0;
  try {
    for (ub4 p = 1; p <= ColumnCount; ++p) {
      TZSQLVar& V = FColumns[p - 1];
      DescribeColumn(V, p, DescriptorColumns, HasObjects);
      RowSize += CalcBufferSizeOfSQLVar(V);
    }
    // Takes as many rows as fit the buffer, but at least one: 131072 bytes and a 500-byte row give
    // 262, and a row larger than the buffer is fetched singly. The test for 0 also prevents a
    // division by zero when there are no columns.
    FIteration = RowSize == 0 || FZBufferSize < RowSize ? 1 : FZBufferSize / RowSize;
    // With 262 rows and five descriptor columns 1310 descriptors would be needed, so the fetch
    // shrinks to 1000 / 5 = 200 rows.
    if (DescriptorColumns > 0 && FIteration * static_cast<ub4>(DescriptorColumns) > MaxDescriptorsPerFetch)
      FIteration = std::max<ub4>(1, MaxDescriptorsPerFetch / static_cast<ub4>(DescriptorColumns));
    // Comes after the other limits, because objects are fetched one row at a time whatever the
    // sizes allow.
    if (HasObjects) FIteration = 1;
    // OCI keeps the addresses given to DefineByPos, so this buffer must not be resized while the
    // statement can still fetch into it.
    FRowsBuffer.assign(CalcBufferSize(FColumns, FIteration), 0);
    FColumnsInfo.clear();
    char* Entry = FRowsBuffer.data();
    for (ub4 p = 1; p <= ColumnCount; ++p) {
      TZSQLVar& V = FColumns[p - 1];
      // Entry moves on through the buffer from column to column, so the order of this loop is the
      // layout of the buffer.
      SetVariableDataEntrys(Entry, V, FIteration);
      if (V.ColType != stUnknown) {
        AllocDesriptors(PD, FConnectionHandle, V, FIteration, false);
        // Ties the column to its data, indicator and length arrays, which the execute and the
        // later fetches fill. Columns of unknown type are left out, so nothing is delivered for
        // them.
        Check(PD->DefineByPos(FStmtHandle, V.Define, FErrorHandle, p, V.Data, static_cast<sb4>(V.Length), V.TypeCode,
                              V.oIndicatorArray, V.oDataSizeArray, nullptr, OCI_DEFAULT),
              lcExecute, "OCIDefineByPos");
        if (V.TypeCode == SQLT_NTY)
          Check(PD->DefineObject(V.Define, FErrorHandle, V._Obj->tdo, reinterpret_cast<void**>(V.Data), nullptr,
                                 nullptr, nullptr),
                lcExecute, "OCIDefineObject");
      }
      auto Info = std::make_unique<TZColumnInfo>();
      Info->ColumnCodePage = V.CodePage;
      // OCI returns a pointer into its own memory with a separate length, so the name is converted
      // with that length and not as a terminated string.
      const char* Name = nullptr;
      ub4 NameLen = 0;
      Check(PD->AttrGet(V.Handle, OCI_DTYPE_PARAM, &Name, &NameLen, OCI_ATTR_NAME, FErrorHandle), lcExecute,
            "OCI_ATTR_NAME");
      if (Name && NameLen)
        Info->ColumnLabel = PRawToUnicode(Name, NameLen, ConSettingsClientCP(FConSettings));
      // Cleared so that a column without a schema name does not pick up the column name read just
      // before.
      Name = nullptr;
      NameLen = 0;
      Check(PD->AttrGet(V.Handle, OCI_DTYPE_PARAM, &Name, &NameLen, OCI_ATTR_SCHEMA_NAME, FErrorHandle), lcExecute,
            "OCI_ATTR_SCHEMA_NAME");
      if (Name && NameLen) Info->SchemaName = PRawToUnicode(Name, NameLen, ConSettingsClientCP(FConSettings));
      // Signed and Nullable are fixed for each column; the server is not asked whether a column is
      // NOT NULL.
      Info->Signed = true;
      Info->Nullable = ntNullable;
      Info->CharOctedLength = V.oDataSize;
      Info->ColumnType = V.ColType;
      Info->Scale = V.Scale;
      Info->Precision = V.Precision;
      if (V.ColType == stString || V.ColType == stUnicodeString) Info->ColumnDisplaySize = V.Precision;
      if (V.ColType == stBytes) Info->Precision = V.oDataSize;
      FColumnsInfo.push_back(std::move(Info));
    }
  } catch (...) {
    // Open runs inside the constructor, and when that throws, this class's destructor does not
    // run. Descriptors allocated so far must be released here or they would leak.
    FreeColumns();
    throw;
  }
  TZOracleAbstractResultSet::Open();
}

// Steps through the fetched block and asks the server only when it is used up. With 100 rows a
// block and 250 in all, the execute brings 100, the first fetch 100 and the second 50; that block
// is partial, so the end is known without another call. With exactly 200 rows one more fetch is
// needed, and it brings none.
bool TZOracleResultSet::Next() {
  if (FClosed || FStmtHandle == nullptr) return false;
  if (FEnded || (FMaxRows > 0 && FRowNo >= FMaxRows)) {
    // Places the cursor one past the last row, once; further calls leave it there.
    if (FRowNo <= FLastRowNo) FRowNo = FLastRowNo + 1;
    return false;
  }
  sword Status;
  // Executing a select with FIteration rows already fills the first block, so no fetch follows it.
  if (FRowNo == 0) {
    // The query runs now, with the parameter values bound at this moment.
    Status = FPlainDriver->StmtExecute(FContextHandle, FStmtHandle, FErrorHandle, FIteration, 0, nullptr, nullptr,
                                       OCI_DEFAULT);
  } else if (FCurrentRowBufIndex + 1 < FValidRows) {
    ++FCurrentRowBufIndex;
    return RowIsCurrent();
  } else if (FValidRows < FIteration) {
    // The last array came back partial: there are no more rows.
    FEnded = true;
    ++FRowNo;
    return false;
  } else {
    // The new rows overwrite the whole block, so pointers that getters returned into it no longer
    // show their old values.
    Status = FPlainDriver->StmtFetch2(FStmtHandle, FErrorHandle, FIteration, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
  }
  FCurrentRowBufIndex = 0;
  // OCI_NO_DATA means that fewer rows than requested were left, not that there were none, so the
  // fetched count decides.
  if (Status == OCI_NO_DATA) {
    ub4 Fetched = 0;
    FPlainDriver->AttrGet(FStmtHandle, OCI_HTYPE_STMT, &Fetched, nullptr, OCI_ATTR_ROWS_FETCHED, FErrorHandle);
    FValidRows = Fetched;
    if (Fetched == 0) {
      FEnded = true;
      ++FRowNo;
      return false;
    }
    return RowIsCurrent();
  }
  // OCI_SUCCESS_WITH_INFO is passed to the error check too, but the block then counts as full and
  // reading goes on.
  if (Status != OCI_SUCCESS) {
    CheckOracleError(FPlainDriver.get(), FErrorHandle, Status, lcOther, "FETCH ROW", FConSettings);
    if (Status != OCI_SUCCESS_WITH_INFO) return false;
  }
  FValidRows = FIteration;
  return RowIsCurrent();
}

// Counts one row further and keeps FLastRowNo at the furthest row reached, from which Next places
// the cursor after the end.
bool TZOracleResultSet::RowIsCurrent() {
  ++FRowNo;
  if (FLastRowNo < FRowNo) FLastRowNo = FRowNo;
  return true;
}

void TZOracleResultSet::BeforeClose() {
  // The columns must be released before the buffer is cleared, because their data pointers lead
  // into it and the descriptors are found through them.
  TZOracleAbstractResultSet::BeforeClose();
  FRowsBuffer.clear();
  // The handle is only forgotten, not freed, since it was passed in. Next returns false once it is
  // null.
  FStmtHandle = nullptr;
}

// Drops the fetched block and the end mark. Once the row number is back at 0, Next executes the
// statement again instead of reading on in the old block.
void TZOracleResultSet::ResetCursor() {
  FCurrentRowBufIndex = 0;
  FValidRows = 0;
  FEnded = false;
  TZOracleAbstractResultSet::ResetCursor();
}

// ---------------------------------------------------------------------------
// TZOracleCallableResultSet
// ---------------------------------------------------------------------------

TZOracleCallableResultSet::TZOracleCallableResultSet(const Ref<IZOraclePlainDriver>& PlainDriver,
                                                     const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                                     OCIStmt* StmtHandle, OCIError* ErrorHandle,
                                                     const TZSQLVars& OutParams, const TZOracleParams& OracleParams)
    : TZOracleAbstractResultSet(PlainDriver, Statement, SQL, StmtHandle, ErrorHandle, 0) {
  // The variables share the statement's buffers and descriptors.
  FOwnsDescriptors = false;
  // Parameters from pctInOut upward bring a value back. They are counted first because the columns
  // are allocated in one go and then filled through pOutIndex, which has to stay below Count.
  std::size_t Count = 0;
  for (const TZOracleParam& P : OracleParams)
    if (P.pType >= pctInOut) ++Count;
  AllocateOracleSQLVars(FColumns, Count);
  FFieldNames.assign(Count, UnicodeString());
  // OutParams and OracleParams match by position, while the column order comes from pOutIndex. For
  // in, out, in, out with indexes 0 and 1, the second and fourth parameters become columns 1 and
  // 2.
  for (std::size_t i = 0; i < OracleParams.size() && i < OutParams.size(); ++i) {
    const TZOracleParam& P = OracleParams[i];
    if (P.pType < pctInOut) continue;
    TZSQLVar& V = FColumns[static_cast<std::size_t>(P.pOutIndex)];
    const TZSQLVar& S = OutParams[i];
    V.ColType = S.ColType;
    V.TypeCode = S.TypeCode;
    V.oDataSize = S.oDataSize;
    V.Length = S.Length;
    V.oDataSizeArray = S.oDataSizeArray;
    V.oIndicatorArray = S.oIndicatorArray;
    // Only pointers are taken over, so the columns show whatever the statement's buffers hold at
    // the moment of reading.
    V.Data = S.Data;
    V.DescriptorType = S.DescriptorType;
    FFieldNames[static_cast<std::size_t>(P.pOutIndex)] = P.pName;
  }
  Open();
  // A call has exactly one row of out values.
  FLastRowNo = 1;
  FMaxRows = 1;
}

TZOracleCallableResultSet::~TZOracleCallableResultSet() {
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

// Builds the column information from the out variables alone, since a call has no select list to
// describe.
void TZOracleCallableResultSet::Open() {
  FColumnsInfo.clear();
  for (std::size_t i = 0; i < FColumns.size(); ++i) {
    const TZSQLVar& V = FColumns[i];
    auto Info = std::make_unique<TZColumnInfo>();
    Info->ColumnLabel = FFieldNames[i];
    Info->Signed = true;
    Info->Nullable = ntNullable;
    Info->ColumnType = V.ColType;
    Info->Scale = V.Scale;
    const bool Utf16 = FConSettings->CPType == cCP_UTF16;
    switch (V.ColType) {
      case stString:
      case stUnicodeString:
        // The reported string type follows the connection's string mode, whichever of the two
        // types the parameter has.
        Info->ColumnType = Utf16 ? stUnicodeString : stString;
        Info->ColumnCodePage = ConSettingsClientCP(FConSettings);
        break;
      case stAsciiStream:
      case stUnicodeStream:
        Info->ColumnType = Utf16 ? stUnicodeStream : stAsciiStream;
        Info->ColumnCodePage = ConSettingsClientCP(FConSettings);
        break;
      default:
        Info->ColumnCodePage = zCP_NONE;
    }
    if (Info->ColumnType == stString || Info->ColumnType == stUnicodeString) {
      // Text columns report their buffer size in bytes as both display size and precision, where
      // TZOracleResultSet uses the described display size.
      Info->ColumnDisplaySize = V.oDataSize;
      Info->Precision = V.oDataSize;
    } else {
      Info->Precision = V.Precision;
    }
    FColumnsInfo.push_back(std::move(Info));
  }
  TZOracleAbstractResultSet::Open();
}

bool TZOracleCallableResultSet::Next() {
  // The first call moves to row 1, the second to 2, which is past the end, and later calls change
  // nothing.
  if (FClosed || FRowNo >= 1) {
    if (FRowNo == 1) ++FRowNo;
    return false;
  }
  FRowNo = 1;
  return true;
}

void TZOracleCallableResultSet::Close() {
  // Emptied before the base class closes and without freeing anything, because the buffers and
  // descriptors belong to the statement.
  FColumns.clear();
  FStmtHandle = nullptr;
  TZOracleAbstractResultSet::Close();
}

// ---------------------------------------------------------------------------
// LOBs
// ---------------------------------------------------------------------------

TZOracleBlob::TZOracleBlob(IZOraclePlainDriver* PlainDriver, const void* BlobData, std::int64_t BlobSize,
                           OCISvcCtx* ContextHandle, OCIError* ErrorHandle, OCILobLocator* LobLocator, int ChunkSize,
                           PZConSettings ConSettings)
    : TZAbstractBlob(BlobData, static_cast<std::int32_t>(BlobData ? BlobSize : -1)),
      FContextHandle(ContextHandle),
      FErrorHandle(ErrorHandle),
      FLobLocator(LobLocator),
      FPlainDriver(PlainDriver),
      FChunkSize(ChunkSize),
      FConSettings(ConSettings) {}

TZOracleBlob::~TZOracleBlob() {
  // A temporary LOB takes up space in the database session until it is freed, so one made by
  // CreateBlob goes with this object. The locator itself is not released here.
  if (FTemporary) FPlainDriver->LobFreeTemporary(FContextHandle, FErrorHandle, FLobLocator);
}

void TZOracleBlob::Check(sword Status, const char* Message) {
  CheckOracleError(FPlainDriver.get(), FErrorHandle, Status, lcOther, Message, FConSettings);
}

void TZOracleBlob::CreateBlob() {
  Check(FPlainDriver->LobCreateTemporary(FContextHandle, FErrorHandle, FLobLocator, 0, 0, OCI_TEMP_BLOB, false,
                                         OCI_DURATION_DEFAULT),
        "Create Large Object");
  // Set only after the check, so a failed create leaves nothing for the destructor to free. The
  // flag also keeps ReadLob from loading the new LOB.
  FTemporary = true;
}

void TZOracleBlob::ReadLob() {
  // Loads only when there is a locator and nothing is held, changed or newly created; otherwise
  // the stored content would replace the local one.
  if (FUpdated || FLobLocator == nullptr || FBlobData != nullptr || FTemporary) return;
  Check(FPlainDriver->LobOpen(FContextHandle, FErrorHandle, FLobLocator, OCI_LOB_READONLY), "Open Large Object");
  std::vector<char> Buffer;
  ub4 Read = 0;
  try {
    for (;;) {
      // Grows the buffer by about an eighth in steps of 4096, with at least 4096 bytes free: 4096,
      // 12288, 20480. A LOB of 5000 bytes gives 4096 on the first read; the second asks for 8192,
      // gets 904 and ends the loop.
      const ub4 Capacity = std::max<ub4>(4096, (Read + Read / 8 + 8191) / 4096 * 4096);
      Buffer.resize(Capacity);
      ub4 Amount = Capacity - Read;
      const ub4 Asked = Amount;
      // Amount goes in as the bytes wanted and comes back as the bytes received, so Asked keeps
      // the request for comparison. LOB offsets start at 1, hence Read + 1.
      Check(FPlainDriver->LobRead(FContextHandle, FErrorHandle, FLobLocator, Amount, Read + 1, Buffer.data() + Read,
                                  Asked, nullptr, nullptr, 0, SQLCS_IMPLICIT),
            "Read Large Object");
      Read += Amount;
      if (Amount < Asked) break;
    }
  } catch (...) {
    // The status of this close is ignored, so the error that led here is the one the caller sees.
    FPlainDriver->LobClose(FContextHandle, FErrorHandle, FLobLocator);
    throw;
  }
  Check(FPlainDriver->LobClose(FContextHandle, FErrorHandle, FLobLocator), "Close Large Object");
  // Buffer ends with this method, so the blob needs its own copy, cut to the bytes really read.
  StoreCopy(Buffer.data(), Read);
}

void TZOracleBlob::WriteLob() {
  // A blob without data has the size -1, which must reach the writer as 0.
  OraWriteLob(FPlainDriver.get(), FBlobData, FContextHandle, FErrorHandle, FLobLocator, FChunkSize,
              std::max(FBlobSize, 0), true, FConSettings);
}

void TZOracleBlob::WriteLobFromBuffer(const void* Buffer, std::uint32_t Len) {
  // Writes the caller's bytes directly; the data held by this object and its update flag stay as
  // they are.
  OraWriteLob(FPlainDriver.get(), Buffer, FContextHandle, FErrorHandle, FLobLocator, FChunkSize, Len, true,
              FConSettings);
}

TZOracleClob::TZOracleClob(IZOraclePlainDriver* PlainDriver, const void* BlobData, std::uint32_t BlobSize,
                           OCIEnv* ConnectionHandle, OCISvcCtx* ContextHandle, OCIError* ErrorHandle,
                           OCILobLocator* LobLocator, int ChunkSize, PZConSettings ConSettings,
                           std::uint16_t CodePage)
    : TZAbstractCLob(ConSettings),
      FContextHandle(ContextHandle),
      FErrorHandle(ErrorHandle),
      FLobLocator(LobLocator),
      FConnectionHandle(ConnectionHandle),
      FPlainDriver(PlainDriver),
      FChunkSize(ChunkSize) {
  // Without data the object stays empty, which lets ReadLob load it later.
  if (BlobData == nullptr) return;
  // BlobSize counts bytes, while the wide setter takes UTF-16 units: 10 bytes are 5 units.
  if (CodePage == zCP_UTF16 || CodePage == zCP_UTF16BE || CodePage == 20127)
    InternalSetPWideChar(static_cast<const char16_t*>(BlobData), BlobSize / 2);
  else
    InternalSetPAnsiChar(static_cast<const char*>(BlobData), CodePage, BlobSize);
}

TZOracleClob::~TZOracleClob() {
  if (FTemporary) FPlainDriver->LobFreeTemporary(FContextHandle, FErrorHandle, FLobLocator);
}

void TZOracleClob::Check(sword Status, const char* Message) {
  CheckOracleError(FPlainDriver.get(), FErrorHandle, Status, lcOther, Message, FConSettings);
}

void TZOracleClob::CreateBlob() {
  Check(FPlainDriver->LobCreateTemporary(FContextHandle, FErrorHandle, FLobLocator, 0, 0, OCI_TEMP_CLOB, false,
                                         OCI_DURATION_DEFAULT),
        "Create Large Object");
  FTemporary = true;
}

void TZOracleClob::ReadLob() {
  // The same guard as in TZOracleBlob::ReadLob: local content is not replaced by the stored one.
  if (FUpdated || FLobLocator == nullptr || FBlobData != nullptr || FTemporary) return;
  const std::uint16_t CP = ClientCP();
  Check(FPlainDriver->LobOpen(FContextHandle, FErrorHandle, FLobLocator, OCI_LOB_READONLY), "Open Large Object");
  std::string Data;
  try {
    // At least one byte, since a piece of size 0 could never bring the loop forward.
    const ub4 Chunk = static_cast<ub4>(std::max(FChunkSize, 1));
    std::vector<char> Buffer(Chunk + 1);
    ub1 Form = 0;
    // The form tells a CLOB from an NCLOB. LobRead needs it to convert the text from the right
    // character set.
    Check(FPlainDriver->LobCharSetForm(FConnectionHandle, FErrorHandle, FLobLocator, Form), "Determine LOB SCFORM");
    // With 0 OCI uses the character set of its own environment, which serves when no client code
    // page is known.
    const ub2 CharsetId = FConSettings && FConSettings->ClientCodePage
                              ? static_cast<ub2>(FConSettings->ClientCodePage->ID)
                              : 0;
    sword Status;
    do {
      // An amount of 0 asks for the LOB up to its end in pieces. OCI answers OCI_NEED_DATA while
      // more is to come and sets Amount to the size of the piece, so the offset stays at 1
      // throughout.
      ub4 Amount = 0;
      Status = FPlainDriver->LobRead(FContextHandle, FErrorHandle, FLobLocator, Amount, 1, Buffer.data(), Chunk,
                                     nullptr, nullptr, CharsetId, Form);
      // The pieces are joined as plain bytes and interpreted only at the end, because a multi-byte
      // character can be split between two of them.
      if (Status == OCI_SUCCESS || Status == OCI_NEED_DATA) Data.append(Buffer.data(), Amount);
    } while (Status == OCI_NEED_DATA);
    Check(Status, "Read Large Object");
  } catch (...) {
    // As in the binary case, the status is ignored to keep the first error.
    FPlainDriver->LobClose(FContextHandle, FErrorHandle, FLobLocator);
    throw;
  }
  Check(FPlainDriver->LobClose(FContextHandle, FErrorHandle, FLobLocator), "Close Large Object");
  InternalSetPAnsiChar(Data.c_str(), CP, static_cast<std::uint32_t>(Data.size()));
}

void TZOracleClob::WriteLob() {
  // The text is written in the client code page, in whatever form the object holds it.
  const std::uint16_t CP = ClientCP();
  const char* P = GetPAnsiChar(CP);
  const auto Len = static_cast<std::uint32_t>(std::max(TZAbstractCLob::Length(), 0));
  WriteLobFromBuffer(P, Len);
}

void TZOracleClob::WriteLobFromBuffer(const void* Buffer, std::uint32_t Len) {
  OraWriteLob(FPlainDriver.get(), Buffer, FContextHandle, FErrorHandle, FLobLocator, FChunkSize,
              Buffer != nullptr ? std::int64_t{Len} + 1 : std::int64_t{Len}, false, FConSettings);
}

// ---------------------------------------------------------------------------
// Factories
// ---------------------------------------------------------------------------

Ref<IZResultSet> CreateOracleResultSet(const Ref<IZOraclePlainDriver>& PlainDriver,
                                       const Ref<IZStatement>& Statement, const UnicodeString& LogSQL,
                                       OCIStmt* Handle, OCIError* ErrorHandle, ub4 ZBufferSize) {
  auto Native = MakeRef<TZOracleResultSet>(PlainDriver, Statement, LogSQL, Handle, ErrorHandle, ZBufferSize);
  Ref<IZResultSet> Result(static_cast<IZResultSet*>(Native.get()));
  // The native result set only reads forward. For anything more a cache goes in front that keeps
  // the rows for scrolling, with a resolver for the updates that takes its column information from
  // the native set.
  if (Statement->GetResultSetConcurrency() == rcUpdatable || Statement->GetResultSetType() != rtForwardOnly) {
    Ref<IZCachedResolver> Resolver = MakeRef<TZOracleCachedResolver>(Statement, Native->GetMetaData());
    auto Cached = MakeRef<TZCachedResultSet>(Result, LogSQL, Resolver, Statement->GetConnection()->GetConSettings());
    // Both properties are set whatever was asked for, so a scrollable read-only request also gets
    // a cache marked updatable.
    Cached->SetType(rtScrollInsensitive);
    Cached->SetConcurrency(rcUpdatable);
    Result = Ref<IZResultSet>(static_cast<IZResultSet*>(Cached.get()));
  }
  return Result;
}

// Unlike the query overload this one puts a cache in front in each case, because the native set
// offers a single forward row from buffers that the statement uses again.
Ref<IZResultSet> CreateOracleResultSet(const Ref<IZOraclePlainDriver>& PlainDriver,
                                       const Ref<IZStatement>& Statement, const UnicodeString& LogSQL,
                                       OCIStmt* StmtHandle, OCIError* ErrorHandle, const TZSQLVars& Params,
                                       const TZOracleParams& OracleParams) {
  auto Native = MakeRef<TZOracleCallableResultSet>(PlainDriver, Statement, LogSQL, StmtHandle, ErrorHandle, Params,
                                                   OracleParams);
  Ref<IZResultSet> Result(static_cast<IZResultSet*>(Native.get()));
  Ref<IZCachedResolver> Resolver = MakeRef<TZOracleCachedResolver>(Statement, Native->GetMetaData());
  auto Cached = MakeRef<TZCachedResultSet>(Result, LogSQL, Resolver, Statement->GetConnection()->GetConSettings());
  Cached->SetConcurrency(rcReadOnly);
  // Last pulls the row into the cache while the statement's buffers still hold the values of this
  // call. BeforeFirst then moves the cursor back, so that the caller's first Next reaches the row.
  Cached->Last();
  Cached->BeforeFirst();
  return Ref<IZResultSet>(static_cast<IZResultSet*>(Cached.get()));
}

}  // namespace tmx
