#include "drivers/firebird/ZDbcFirebirdResultSet.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "drivers/firebird/ZDbcFirebirdUtils.h"
#include "platform/classes/DateUtils.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcResultSet.h"

namespace tmx {

namespace {

constexpr int SqlBooleanInterbase = 590;
constexpr int SqlBooleanFirebird = 32764;
constexpr ISC_STATUS EndOfCursor = 100;
constexpr double MSecsPerDay = 86400000.0;

std::int64_t PowerOfTen(int Exponent) {
  std::int64_t Result = 1;
  for (int i = 0; i < Exponent; ++i) Result *= 10;
  return Result;
}

bool IsIntegerType(int Type) {
  return Type == SQL_SHORT || Type == SQL_LONG || Type == SQL_INT64;
}

TDateTime TimeOfDay(const tm& T, ISC_TIME Raw) {
  return EncodeTime(T.tm_hour, T.tm_min, T.tm_sec, static_cast<int>((Raw % 10000) / 10));
}

TDateTime DateOf(const tm& T) {
  return EncodeDate(T.tm_year + 1900, T.tm_mon + 1, T.tm_mday);
}

}  // namespace

TZInterbase6XSQLDAResultSet::TZInterbase6XSQLDAResultSet(const Ref<IZStatement>& Statement,
                                                         const UnicodeString& SQL,
                                                         IZInterbase6Connection* Connection,
                                                         isc_stmt_handle* StmtHandle, TZSQLDA* Sqlda,
                                                         bool CachedLob, TZIbSqlStatementType StmtType)
    : TZAbstractResultSet(Statement, SQL, nullptr, Statement->GetConnection()->GetConSettings()),
      FConnection(Connection),
      FPlainDriver(Connection->GetPlainDriver()),
      FStmtHandle(StmtHandle),
      FSqlda(Sqlda),
      FTransactionResultSet(this),
      FCachedBlob(CachedLob),
      FStmtType(StmtType) {
  SetConcurrency(rcReadOnly);
}

TZInterbase6XSQLDAResultSet::~TZInterbase6XSQLDAResultSet() {
  try {
    if (!FClosed) Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
}

void TZInterbase6XSQLDAResultSet::Open() {
  FColumnsInfo.clear();
  for (int i = 0; i < FSqlda->GetFieldCount(); ++i) {
    auto Info = std::make_unique<TZColumnInfo>();
    const XSQLVAR& V = FSqlda->Var(i);
    Info->ColumnLabel = ZRawToUnicode(FSqlda->GetFieldAliasName(i), zCP_UTF8);
    Info->ColumnName = ZRawToUnicode(FSqlda->GetFieldSqlName(i), zCP_UTF8);
    Info->TableName = ZRawToUnicode(FSqlda->GetFieldRelationName(i), zCP_UTF8);
    Info->ColumnType = FSqlda->GetFieldSqlType(i);
    Info->Scale = FSqlda->GetFieldScale(i);
    Info->Precision = V.sqllen;
    Info->Nullable = FSqlda->IsNullable(i) ? ntNullable : ntNoNulls;
    Info->Signed = IsIntegerType(FSqlda->GetIbSqlType(i)) || Info->ColumnType == stDouble;
    Info->ColumnCodePage = TextCodePage(i);
    FColumnsInfo.push_back(std::move(Info));
  }
  FCursorOpen = true;
  // An EXECUTE PROCEDURE opens no server cursor: its row is in the descriptor.
  if (FStmtType != TZIbSqlStatementType::stExecProc) {
    FTransaction = FConnection->GetActiveTransaction();
    FTransaction->RegisterOpencursor(FTransactionResultSet);
  }
  TZAbstractResultSet::Open();
}

void TZInterbase6XSQLDAResultSet::EndCursor() {
  if (!FCursorOpen) return;
  FCursorOpen = false;
  if (!FTransaction) return;
  ISC_STATUS_ARRAY Status{};
  FPlainDriver->isc_dsql_free_statement(Status, FStmtHandle, DSQL_close);
  // No counted reference to this: it may be on its way out.
  Ref<IZIBTransaction> Transaction = FTransaction;
  Transaction->DeRegisterOpenCursor(FTransactionResultSet);
}

bool TZInterbase6XSQLDAResultSet::Next() {
  if (FClosed || !FCursorOpen) return false;
  if (FMaxRows > 0 && FRowNo >= FMaxRows) {
    EndCursor();
    return false;
  }
  if (FStmtType == TZIbSqlStatementType::stExecProc) {
    if (FRowNo > 0) {
      ++FRowNo;
      EndCursor();
      return false;
    }
    FRowNo = FLastRowNo = 1;
    return true;
  }
  const ISC_STATUS Result = FPlainDriver->isc_dsql_fetch(FStatus, FStmtHandle, 1, FSqlda->GetData());
  if (Result == EndOfCursor) {
    ++FRowNo;  // after the last row
    EndCursor();
    return false;
  }
  CheckInterbase6Error(FPlainDriver.get(), FStatus, FConSettings, lcExecute);
  ++FRowNo;
  FLastRowNo = FRowNo;
  return true;
}

void TZInterbase6XSQLDAResultSet::AfterClose() {
  EndCursor();
  FTransaction.reset();
  TZAbstractResultSet::AfterClose();
}

int TZInterbase6XSQLDAResultSet::Column(int ColumnIndex) {
  CheckClosed();
  const int Index = ColumnIndex - 1;
  LastWasNull = FSqlda->IsNull(Index);
  return Index;
}

bool TZInterbase6XSQLDAResultSet::IsNull(int ColumnIndex) {
  CheckClosed();
  return FSqlda->IsNull(ColumnIndex - 1);
}

void TZInterbase6XSQLDAResultSet::RaiseConversion(int Index, const char* Target) const {
  throw EZSQLException(std::string("Unsupported conversion from ") +
                       GetNameSqlType(FSqlda->Var(Index).sqltype) + " to " + Target);
}

std::int64_t TZInterbase6XSQLDAResultSet::ScaledValue(int Index) const {
  const XSQLVAR& V = FSqlda->Var(Index);
  switch (V.sqltype & ~1) {
    case SQL_SHORT: {
      std::int16_t S;
      std::memcpy(&S, V.sqldata, sizeof(S));
      return S;
    }
    case SQL_LONG: {
      std::int32_t L;
      std::memcpy(&L, V.sqldata, sizeof(L));
      return L;
    }
    default: {
      std::int64_t I;
      std::memcpy(&I, V.sqldata, sizeof(I));
      return I;
    }
  }
}

std::uint16_t TZInterbase6XSQLDAResultSet::TextCodePage(int Index) const {
  const PZCodePage Client = FConSettings->ClientCodePage;
  if (Client != nullptr && Client->ID != 0) return Client->CP == zCP_NONE ? zCP_UTF8 : Client->CP;
  const int CharSet = FSqlda->Var(Index).sqlsubtype & 0xFF;
  const std::uint16_t CP = FPlainDriver->GetCodePageArray()[static_cast<std::size_t>(CharSet)];
  if (CharSet == 0 && Client != nullptr) return Client->CP;  // NONE: raw bytes in the client's code page
  return CP == 0 ? zCP_UTF8 : CP;
}

RawByteString TZInterbase6XSQLDAResultSet::TextBytes(int Index) const {
  const XSQLVAR& V = FSqlda->Var(Index);
  if ((V.sqltype & ~1) == SQL_VARYING) {
    std::uint16_t Length = 0;
    std::memcpy(&Length, V.sqldata, 2);
    return RawByteString(V.sqldata + 2, std::min<std::size_t>(Length, static_cast<std::size_t>(V.sqllen)));
  }
  // CHAR is padded with blanks to its length; the value is without them.
  std::size_t Length = static_cast<std::size_t>(V.sqllen);
  while (Length > 0 && V.sqldata[Length - 1] == ' ') --Length;
  return RawByteString(V.sqldata, Length);
}

RawByteString TZInterbase6XSQLDAResultSet::BlobBytes(int Index) {
  const XSQLVAR& V = FSqlda->Var(Index);
  ISC_QUAD Id;
  std::memcpy(&Id, V.sqldata, sizeof(Id));
  ISC_STATUS_ARRAY Status{};
  isc_blob_handle Blob = 0;
  FPlainDriver->isc_open_blob2(Status, FConnection->GetDBHandle(), (FTransaction ? FTransaction : FConnection->GetActiveTransaction())->GetTrHandle(),
                               &Blob, &Id, 0,
                               nullptr);
  CheckInterbase6Error(FPlainDriver.get(), Status, FConSettings, lcOther);
  RawByteString Result;
  char Segment[32768];
  for (;;) {
    unsigned short Got = 0;
    const ISC_STATUS Rc = FPlainDriver->isc_get_segment(Status, &Blob, &Got, sizeof(Segment), Segment);
    if (Rc != 0 && Status[1] != isc_segment) {
      if (Status[1] == isc_segstr_eof) break;
      ISC_STATUS_ARRAY CloseStatus{};
      FPlainDriver->isc_close_blob(CloseStatus, &Blob);
      CheckInterbase6Error(FPlainDriver.get(), Status, FConSettings, lcOther);
      break;
    }
    Result.append(Segment, Got);
  }
  FPlainDriver->isc_close_blob(Status, &Blob);
  CheckInterbase6Error(FPlainDriver.get(), Status, FConSettings, lcOther);
  return Result;
}

RawByteString TZInterbase6XSQLDAResultSet::InternalGetString(int ColumnIndex) {
  std::size_t Len = 0;
  const char* Text = GetPAnsiChar(ColumnIndex, Len);
  return Text == nullptr ? RawByteString() : RawByteString(Text, Len);
}

const char* TZInterbase6XSQLDAResultSet::GetPAnsiChar(int ColumnIndex, std::size_t& Len) {
  const int Index = Column(ColumnIndex);
  Len = 0;
  if (LastWasNull) return nullptr;
  const XSQLVAR& V = FSqlda->Var(Index);
  const int Type = V.sqltype & ~1;
  char Buf[64];
  switch (Type) {
    case SQL_VARYING:
    case SQL_TEXT:
      FRawTemp = TextBytes(Index);
      break;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      const std::int64_t Value = ScaledValue(Index);
      const int Scale = FSqlda->GetFieldScale(Index);
      if (Scale == 0) {
        FRawTemp = std::to_string(Value);
      } else {
        const std::uint64_t Magnitude =
            Value < 0 ? static_cast<std::uint64_t>(-(Value + 1)) + 1 : static_cast<std::uint64_t>(Value);
        const auto Divisor = static_cast<std::uint64_t>(PowerOfTen(Scale));
        std::snprintf(Buf, sizeof(Buf), "%s%llu.%0*llu", Value < 0 ? "-" : "",
                      static_cast<unsigned long long>(Magnitude / Divisor), Scale,
                      static_cast<unsigned long long>(Magnitude % Divisor));
        FRawTemp = Buf;
      }
      break;
    }
    case SQL_FLOAT:
    case SQL_D_FLOAT:
    case SQL_DOUBLE:
      std::snprintf(Buf, sizeof(Buf), "%.*g", Type == SQL_DOUBLE ? 15 : 7, GetDouble(ColumnIndex));
      FRawTemp = Buf;
      break;
    case SqlBooleanInterbase:
    case SqlBooleanFirebird:
      FRawTemp = GetBoolean(ColumnIndex) ? "True" : "False";
      break;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP: {
      tm T{};
      ISC_TIME Raw = 0;
      if (Type == SQL_TYPE_DATE) {
        FPlainDriver->isc_decode_sql_date(reinterpret_cast<ISC_DATE*>(V.sqldata), &T);
      } else if (Type == SQL_TYPE_TIME) {
        std::memcpy(&Raw, V.sqldata, sizeof(Raw));
        FPlainDriver->isc_decode_sql_time(&Raw, &T);
      } else {
        std::memcpy(&Raw, V.sqldata + sizeof(ISC_DATE), sizeof(Raw));
        FPlainDriver->isc_decode_timestamp(reinterpret_cast<ISC_TIMESTAMP*>(V.sqldata), &T);
      }
      const int Millis = static_cast<int>((Raw % 10000) / 10);
      int N = 0;
      if (Type != SQL_TYPE_TIME)
        N = std::snprintf(Buf, sizeof(Buf), "%04d-%02d-%02d", T.tm_year + 1900, T.tm_mon + 1, T.tm_mday);
      if (Type == SQL_TIMESTAMP) Buf[N++] = ' ';
      if (Type != SQL_TYPE_DATE) {
        N += std::snprintf(Buf + N, sizeof(Buf) - N, "%02d:%02d:%02d", T.tm_hour, T.tm_min, T.tm_sec);
        if (Millis != 0) std::snprintf(Buf + N, sizeof(Buf) - N, ".%03d", Millis);
      }
      FRawTemp = Buf;
      break;
    }
    case SQL_BLOB:
      FRawTemp = BlobBytes(Index);
      break;
    default:
      RaiseConversion(Index, "text");
  }
  Len = FRawTemp.size();
  return FRawTemp.data();
}

bool TZInterbase6XSQLDAResultSet::GetBoolean(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return false;
  const XSQLVAR& V = FSqlda->Var(Index);
  switch (V.sqltype & ~1) {
    case SqlBooleanFirebird:
      return V.sqldata[0] != 0;
    case SqlBooleanInterbase: {
      std::int16_t B;
      std::memcpy(&B, V.sqldata, sizeof(B));
      return B != 0;
    }
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return ScaledValue(Index) / PowerOfTen(FSqlda->GetFieldScale(Index)) != 0;
    case SQL_FLOAT:
    case SQL_D_FLOAT:
    case SQL_DOUBLE:
      return std::trunc(GetDouble(ColumnIndex)) != 0;
    case SQL_TEXT:
    case SQL_VARYING:
      return StrToBoolEx(TextBytes(Index));
    case SQL_BLOB:
      if (V.sqlsubtype == 1) return StrToBoolEx(BlobBytes(Index));
      [[fallthrough]];
    default:
      RaiseConversion(Index, "Boolean");
  }
}

std::int64_t TZInterbase6XSQLDAResultSet::GetLong(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return 0;
  const XSQLVAR& V = FSqlda->Var(Index);
  switch (V.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return ScaledValue(Index) / PowerOfTen(FSqlda->GetFieldScale(Index));
    case SQL_FLOAT:
    case SQL_D_FLOAT:
    case SQL_DOUBLE:
      return Trunc(static_cast<double>(GetDouble(ColumnIndex)));
    case SQL_TEXT:
    case SQL_VARYING:
      return RawToInt64Def(TextBytes(Index), 0);
    case SqlBooleanInterbase:
    case SqlBooleanFirebird:
      return GetBoolean(ColumnIndex) ? 1 : 0;
    case SQL_BLOB:
      if (V.sqlsubtype == 1) return RawToInt64Def(BlobBytes(Index), 0);
      [[fallthrough]];
    default:
      RaiseConversion(Index, "Int64");
  }
}

// A value that does not fit 32 bits raises rather than losing its high bits.
std::int32_t TZInterbase6XSQLDAResultSet::GetInt(int ColumnIndex) {
  const std::int64_t Value = GetLong(ColumnIndex);
  if (Value < std::numeric_limits<std::int32_t>::min() || Value > std::numeric_limits<std::int32_t>::max())
    throw EZSQLException("Value " + std::to_string(Value) + " of column " + std::to_string(ColumnIndex) +
                         " is out of the range of a 32-bit integer");
  return static_cast<std::int32_t>(Value);
}

std::uint64_t TZInterbase6XSQLDAResultSet::GetULong(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (!LastWasNull &&
      ((FSqlda->Var(Index).sqltype & ~1) == SQL_TEXT || (FSqlda->Var(Index).sqltype & ~1) == SQL_VARYING))
    return RawToUInt64Def(TextBytes(Index), 0);
  return static_cast<std::uint64_t>(GetLong(ColumnIndex));
}

double TZInterbase6XSQLDAResultSet::GetDouble(int ColumnIndex) {
  return static_cast<double>(GetBigDecimal(ColumnIndex));
}

float TZInterbase6XSQLDAResultSet::GetFloat(int ColumnIndex) {
  return static_cast<float>(GetBigDecimal(ColumnIndex));
}

Extended TZInterbase6XSQLDAResultSet::GetBigDecimal(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return 0;
  const XSQLVAR& V = FSqlda->Var(Index);
  switch (V.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
      return static_cast<Extended>(ScaledValue(Index)) /
             static_cast<Extended>(PowerOfTen(FSqlda->GetFieldScale(Index)));
    case SQL_FLOAT:
    case SQL_D_FLOAT: {
      float F;
      std::memcpy(&F, V.sqldata, sizeof(F));
      return F;
    }
    case SQL_DOUBLE: {
      double D;
      std::memcpy(&D, V.sqldata, sizeof(D));
      return D;
    }
    case SQL_TEXT:
    case SQL_VARYING: {
      const RawByteString Text = TextBytes(Index);
      Extended Result = 0;
      SQLStrToFloatDef(Text.data(), 0, Result, static_cast<std::int32_t>(Text.size()));
      return Result;
    }
    case SqlBooleanInterbase:
    case SqlBooleanFirebird:
      return GetBoolean(ColumnIndex) ? 1 : 0;
    default:
      RaiseConversion(Index, "Double");
  }
}

TBytes TZInterbase6XSQLDAResultSet::GetBytes(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return TBytes();
  const XSQLVAR& V = FSqlda->Var(Index);
  RawByteString Raw;
  if ((V.sqltype & ~1) == SQL_TEXT)
    Raw.assign(V.sqldata, static_cast<std::size_t>(V.sqllen));  // OCTETS keep every byte
  else if ((V.sqltype & ~1) == SQL_VARYING)
    Raw = TextBytes(Index);
  else if ((V.sqltype & ~1) == SQL_BLOB)
    Raw = BlobBytes(Index);
  else
    Raw = InternalGetString(ColumnIndex);
  return TBytes(Raw.begin(), Raw.end());
}

TDateTime TZInterbase6XSQLDAResultSet::GetTimestamp(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return 0;
  const XSQLVAR& V = FSqlda->Var(Index);
  tm T{};
  switch (V.sqltype & ~1) {
    case SQL_TYPE_DATE:
      FPlainDriver->isc_decode_sql_date(reinterpret_cast<ISC_DATE*>(V.sqldata), &T);
      return DateOf(T);
    case SQL_TYPE_TIME: {
      ISC_TIME Raw;
      std::memcpy(&Raw, V.sqldata, sizeof(Raw));
      FPlainDriver->isc_decode_sql_time(&Raw, &T);
      return TimeOfDay(T, Raw);
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP Stamp;
      std::memcpy(&Stamp, V.sqldata, sizeof(Stamp));
      FPlainDriver->isc_decode_timestamp(&Stamp, &T);
      const TDateTime Date = DateOf(T);
      const TDateTime Time = TimeOfDay(T, Stamp.timestamp_time);
      return Date >= 0 ? Date + Time : Date - Time;
    }
    default:
      return GetDouble(ColumnIndex);
  }
}

TDateTime TZInterbase6XSQLDAResultSet::GetDate(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return 0;
  if ((FSqlda->Var(Index).sqltype & ~1) == SQL_TYPE_TIME) return 0;
  return std::trunc(GetTimestamp(ColumnIndex));
}

TDateTime TZInterbase6XSQLDAResultSet::GetTime(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return 0;
  if ((FSqlda->Var(Index).sqltype & ~1) == SQL_TYPE_DATE) return 0;
  const TDateTime Value = GetTimestamp(ColumnIndex);
  return std::fabs(Value - std::trunc(Value));
}

Ref<IZBlob> TZInterbase6XSQLDAResultSet::GetBlob(int ColumnIndex) {
  const int Index = Column(ColumnIndex);
  if (LastWasNull) return Ref<IZBlob>(TZAbstractBlob::CreateWithData(nullptr, -1).get());
  const XSQLVAR& V = FSqlda->Var(Index);
  RawByteString Data;
  if ((V.sqltype & ~1) == SQL_BLOB)
    Data = BlobBytes(Index);
  else
    Data = InternalGetString(ColumnIndex);
  const bool IsText =
      ((V.sqltype & ~1) == SQL_BLOB && V.sqlsubtype == 1) ||
      (((V.sqltype & ~1) == SQL_TEXT || (V.sqltype & ~1) == SQL_VARYING) && (V.sqlsubtype & 0xFF) != 1);
  if (IsText)
    return Ref<IZBlob>(TZAbstractCLob::CreateWithData(Data.data(), static_cast<std::uint32_t>(Data.size()),
                                                      TextCodePage(Index), FConSettings)
                           .get());
  return Ref<IZBlob>(
      TZAbstractBlob::CreateWithData(Data.data(), static_cast<std::int32_t>(Data.size())).get());
}

}  // namespace tmx
