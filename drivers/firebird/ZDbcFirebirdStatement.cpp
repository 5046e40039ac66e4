#include "drivers/firebird/ZDbcFirebirdStatement.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "drivers/firebird/ZDbcFirebirdResultSet.h"
#include "drivers/firebird/ZFirebirdToken.h"
#include "platform/classes/DateUtils.h"
#include "src/core/ZMessages.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

constexpr int SqlBooleanInterbase = 590;
constexpr int SqlBooleanFirebird = 32764;
constexpr std::size_t MaxSegment = 32767;

using Int128 = __int128;

Int128 PowerOfTen(int Exponent) {
  Int128 Result = 1;
  for (int i = 0; i < Exponent; ++i) Result *= 10;
  return Result;
}

[[noreturn]] void RaiseOutOfRange(int ParameterIndex, const std::string& Value, const char* TypeName) {
  throw EZSQLException("Parameter " + std::to_string(ParameterIndex) + ": the value " + Value +
                       " is out of the range of " + TypeName);
}

// Decimal text ("-12.345", "1e3" is refused) as an integer times 10^Scale,
// rounded half away from zero; bad text raises.
Int128 ScaledFromText(const std::string& Raw, int Scale, int ParameterIndex) {
  std::string Text;
  for (char C : Raw)
    if (!std::isspace(static_cast<unsigned char>(C))) Text += C;
  std::size_t Pos = 0;
  bool Negative = false;
  if (Pos < Text.size() && (Text[Pos] == '-' || Text[Pos] == '+')) Negative = Text[Pos++] == '-';
  Int128 Value = 0;
  int Fraction = 0, Digits = 0, RoundDigit = 0;
  bool Point = false;
  for (; Pos < Text.size(); ++Pos) {
    const char C = Text[Pos];
    if (C == '.' && !Point) {
      Point = true;
      continue;
    }
    if (C < '0' || C > '9') break;
    ++Digits;
    if (Point && Fraction >= Scale) {
      if (Fraction == Scale) RoundDigit = C - '0';
      ++Fraction;
      continue;
    }
    if (Point) ++Fraction;
    if (Value > PowerOfTen(30))
      throw EZSQLException("Parameter " + std::to_string(ParameterIndex) + ": \"" + Raw + "\" is too large");
    Value = Value * 10 + (C - '0');
  }
  if (Digits == 0 || Pos != Text.size())
    throw EZSQLException("Parameter " + std::to_string(ParameterIndex) + ": \"" + Raw + "\" is not a number");
  Value *= PowerOfTen(Scale - std::min(Fraction, Scale));
  if (RoundDigit >= 5) ++Value;
  return Negative ? -Value : Value;
}

std::string Int128Text(Int128 Value) {
  if (Value == 0) return "0";
  const bool Negative = Value < 0;
  std::string Digits;
  while (Value != 0) {
    const int D = static_cast<int>(Value % 10);
    Digits.insert(Digits.begin(), static_cast<char>('0' + (D < 0 ? -D : D)));
    Value /= 10;
  }
  return Negative ? "-" + Digits : Digits;
}

}  // namespace

TZInterbase6PreparedStatement::TZInterbase6PreparedStatement(const Ref<IZInterbase6Connection>& Connection,
                                                             const UnicodeString& SQL, TStrings* Info)
    : TZAbstractPreparedStatement(Ref<IZConnection>(Connection), SQL, Info),
      FIbConnection(Connection.get()),
      FPlainDriver(Connection->GetPlainDriver()) {}

TZInterbase6PreparedStatement::~TZInterbase6PreparedStatement() {
  try {
    Close();
  } catch (...) {
    // Nothing leaves a destructor.
  }
}

void TZInterbase6PreparedStatement::Prepare() {
  if (FPrepared) return;
  PZConSettings CS = FConnection->GetConSettings();
  IZInterbasePlainDriver* PD = FPlainDriver.get();
  PD->isc_dsql_allocate_statement(FStatus, FIbConnection->GetDBHandle(), &FStmtHandle);
  CheckInterbase6Error(PD, FStatus, CS, lcOther, FaSQL);
  FResultSqlda = std::make_unique<TZSQLDA>(CS);
  FParamSqlda = std::make_unique<TZSQLDA>(CS);
  const auto Dialect = static_cast<unsigned short>(FIbConnection->GetDialect());
  PD->isc_dsql_prepare(FStatus, FIbConnection->GetTrHandle(), &FStmtHandle, 0, FaSQL.c_str(), Dialect,
                       nullptr);
  CheckInterbase6Error(PD, FStatus, CS, lcPrepStmt, FaSQL);
  // The statement kind.
  const char Item = isc_info_sql_stmt_type;
  char Reply[8] = {};
  PD->isc_dsql_sql_info(FStatus, &FStmtHandle, 1, &Item, sizeof(Reply), Reply);
  CheckInterbase6Error(PD, FStatus, CS, lcOther, FaSQL);
  FStatementType = Reply[0] == isc_info_sql_stmt_type
                       ? static_cast<TZIbSqlStatementType>(ReadInterbase6Number(PD, Reply + 1))
                       : TZIbSqlStatementType::stUnknown;
  switch (FStatementType) {
    case TZIbSqlStatementType::stUnknown:
    case TZIbSqlStatementType::stGetSegment:
    case TZIbSqlStatementType::stPutSegment:
    case TZIbSqlStatementType::stStartTrans:
      PD->isc_dsql_free_statement(FStatus, &FStmtHandle, DSQL_drop);
      FStmtHandle = 0;
      throw EZSQLException(SStatementIsNotAllowed);
    default:
      break;
  }
  // Output and input descriptors, each described again when it was too small.
  for (auto [Sqlda, Describe] :
       {std::pair{FResultSqlda.get(), &IZInterbasePlainDriver::isc_dsql_describe},
        std::pair{FParamSqlda.get(), &IZInterbasePlainDriver::isc_dsql_describe_bind}}) {
    (PD->*Describe)(FStatus, &FStmtHandle, 1, Sqlda->GetData());
    CheckInterbase6Error(PD, FStatus, CS, lcExecute, FaSQL);
    if (Sqlda->GetData()->sqld > Sqlda->GetData()->sqln) {
      Sqlda->AllocateSQLDA();
      (PD->*Describe)(FStatus, &FStmtHandle, 1, Sqlda->GetData());
      CheckInterbase6Error(PD, FStatus, CS, lcExecute, FaSQL);
    } else {
      Sqlda->AllocateSQLDA();
    }
    Sqlda->InitFields(Sqlda == FParamSqlda.get());
  }
  SetInParamCount(FParamSqlda->GetFieldCount());
  TZAbstractPreparedStatement::Prepare();
}

void TZInterbase6PreparedStatement::Unprepare() {
  CloseOpenResultSet();
  TZAbstractPreparedStatement::Unprepare();
  if (FStmtHandle != 0) {
    ISC_STATUS_ARRAY Status{};
    FPlainDriver->isc_dsql_free_statement(Status, &FStmtHandle, DSQL_drop);
    FStmtHandle = 0;
  }
  FResultSqlda.reset();
  FParamSqlda.reset();
  FBatchStmts.clear();
  FBatchPlan = TZExecuteBlockPlan();
}

void TZInterbase6PreparedStatement::AfterClose() {
  if (FStmtHandle != 0) {
    ISC_STATUS_ARRAY Status{};
    FPlainDriver->isc_dsql_free_statement(Status, &FStmtHandle, DSQL_drop);
    FStmtHandle = 0;
  }
}

// ---------------------------------------------------------------------------
// Binding
// ---------------------------------------------------------------------------

void TZInterbase6PreparedStatement::BindInParameters() {
  if (FInParamValues.size() < static_cast<std::size_t>(FParamSqlda->GetFieldCount()))
    throw EZSQLException("Not all parameters are set: " + std::to_string(FParamSqlda->GetFieldCount()) +
                         " expected");
  for (int i = 0; i < FParamSqlda->GetFieldCount(); ++i)
    BindParameter(i, FInParamValues[static_cast<std::size_t>(i)]);
  TZAbstractPreparedStatement::BindInParameters();
}

void TZInterbase6PreparedStatement::BindBlob(int Index, const RawByteString& Data) {
  ISC_STATUS_ARRAY Status{};
  isc_blob_handle Blob = 0;
  ISC_QUAD Id{};
  PZConSettings CS = FConnection->GetConSettings();
  FPlainDriver->isc_create_blob2(Status, FIbConnection->GetDBHandle(), FIbConnection->GetTrHandle(), &Blob,
                                 &Id, 0, nullptr);
  CheckInterbase6Error(FPlainDriver.get(), Status, CS, lcOther);
  for (std::size_t Offset = 0; Offset < Data.size(); Offset += MaxSegment) {
    const auto Length = static_cast<unsigned short>(std::min(MaxSegment, Data.size() - Offset));
    FPlainDriver->isc_put_segment(Status, &Blob, Length, Data.data() + Offset);
    if (!StatusSucceeded(Status)) {
      ISC_STATUS_ARRAY CancelStatus{};
      FPlainDriver->isc_cancel_blob(CancelStatus, &Blob);
      CheckInterbase6Error(FPlainDriver.get(), Status, CS, lcOther);
    }
  }
  FPlainDriver->isc_close_blob(Status, &Blob);
  CheckInterbase6Error(FPlainDriver.get(), Status, CS, lcOther);
  std::memcpy(FParamSqlda->Buffer(Index), &Id, sizeof(Id));
}

void TZInterbase6PreparedStatement::BindParameter(int Index, const TZVariant& Value) {
  const int ParameterIndex = Index + 1;
  TZSQLDA& Sqlda = *FParamSqlda;
  if (Value.VType == vtNull) {
    Sqlda.SetNull(Index, true);
    return;
  }
  Sqlda.SetNull(Index, false);
  XSQLVAR& V = Sqlda.Var(Index);
  const int Type = V.sqltype & ~1;
  const bool IsText = Value.VType == vtString || Value.VType == vtAnsiString || Value.VType == vtUTF8String ||
                      Value.VType == vtRawByteString || Value.VType == vtUnicodeString ||
                      Value.VType == vtCharRec;
  PZConSettings CS = FConnection->GetConSettings();
  const std::uint16_t ClientCP =
      CS->ClientCodePage != nullptr && CS->ClientCodePage->CP != zCP_NONE ? CS->ClientCodePage->CP : zCP_UTF8;
  switch (Type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
      const int Scale = -V.sqlscale;
      Int128 Scaled = 0;
      std::string Shown;
      if (IsText) {
        const std::string Text = FClientVariantManger->GetAsRawByteString(Value, zCP_UTF8);
        Scaled = ScaledFromText(Text, Scale, ParameterIndex);
        Shown = "\"" + Text + "\"";
      } else if (Value.VType == vtFloat || Value.VType == vtDateTime) {
        const Extended F = FClientVariantManger->GetAsFloat(Value) * static_cast<Extended>(PowerOfTen(Scale));
        if (!std::isfinite(static_cast<double>(F)) || std::fabs(static_cast<double>(F)) > 1e37)
          RaiseOutOfRange(ParameterIndex, std::to_string(static_cast<double>(F)), GetNameSqlType(Type));
        Scaled = static_cast<Int128>(std::llroundl(F));
        Shown = std::to_string(static_cast<double>(FClientVariantManger->GetAsFloat(Value)));
      } else if (Value.VType == vtUInteger) {
        Scaled = static_cast<Int128>(Value.VUInteger) * PowerOfTen(Scale);
        Shown = std::to_string(Value.VUInteger);
      } else {
        const std::int64_t I = FClientVariantManger->GetAsInteger(Value);
        Scaled = static_cast<Int128>(I) * PowerOfTen(Scale);
        Shown = std::to_string(I);
      }
      if (Shown.empty()) Shown = Int128Text(Scaled);
      Int128 Min = std::numeric_limits<std::int64_t>::min(), Max = std::numeric_limits<std::int64_t>::max();
      if (Type == SQL_SHORT)
        Min = std::numeric_limits<std::int16_t>::min(), Max = std::numeric_limits<std::int16_t>::max();
      if (Type == SQL_LONG)
        Min = std::numeric_limits<std::int32_t>::min(), Max = std::numeric_limits<std::int32_t>::max();
      if (Scaled < Min || Scaled > Max) RaiseOutOfRange(ParameterIndex, Shown, GetNameSqlType(Type));
      if (Type == SQL_SHORT) {
        const auto S = static_cast<std::int16_t>(Scaled);
        std::memcpy(V.sqldata, &S, sizeof(S));
      } else if (Type == SQL_LONG) {
        const auto L = static_cast<std::int32_t>(Scaled);
        std::memcpy(V.sqldata, &L, sizeof(L));
      } else {
        const auto I = static_cast<std::int64_t>(Scaled);
        std::memcpy(V.sqldata, &I, sizeof(I));
      }
      return;
    }
    case SQL_FLOAT:
    case SQL_D_FLOAT: {
      const auto F = static_cast<float>(
          IsText ? std::strtod(FClientVariantManger->GetAsRawByteString(Value, zCP_UTF8).c_str(), nullptr)
                 : static_cast<double>(FClientVariantManger->GetAsFloat(Value)));
      std::memcpy(V.sqldata, &F, sizeof(F));
      return;
    }
    case SQL_DOUBLE: {
      const auto D =
          IsText ? std::strtod(FClientVariantManger->GetAsRawByteString(Value, zCP_UTF8).c_str(), nullptr)
                 : static_cast<double>(FClientVariantManger->GetAsFloat(Value));
      std::memcpy(V.sqldata, &D, sizeof(D));
      return;
    }
    case SqlBooleanFirebird:
    case SqlBooleanInterbase: {
      const bool B = FClientVariantManger->GetAsBoolean(Value);
      if (Type == SqlBooleanFirebird) {
        V.sqldata[0] = B ? 1 : 0;
      } else {
        const std::int16_t S = B ? 1 : 0;
        std::memcpy(V.sqldata, &S, sizeof(S));
      }
      return;
    }
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP: {
      const TDateTime DT = IsText ? StrToDateTime(FClientVariantManger->GetAsRawByteString(Value, zCP_UTF8))
                                  : FClientVariantManger->GetAsDateTime(Value);
      int Year, Month, Day, Hour, Min, Sec, MSec;
      DecodeDateTime(DT, Year, Month, Day, Hour, Min, Sec, MSec);
      tm T{};
      T.tm_year = Year - 1900;
      T.tm_mon = Month - 1;
      T.tm_mday = Day;
      T.tm_hour = Hour;
      T.tm_min = Min;
      T.tm_sec = Sec;
      const auto Fraction = static_cast<ISC_TIME>(MSec * 10);
      if (Type == SQL_TYPE_DATE) {
        FPlainDriver->isc_encode_sql_date(&T, reinterpret_cast<ISC_DATE*>(V.sqldata));
      } else if (Type == SQL_TYPE_TIME) {
        ISC_TIME Time;
        FPlainDriver->isc_encode_sql_time(&T, &Time);
        Time += Fraction;
        std::memcpy(V.sqldata, &Time, sizeof(Time));
      } else {
        ISC_TIMESTAMP Stamp;
        FPlainDriver->isc_encode_timestamp(&T, &Stamp);
        Stamp.timestamp_time += Fraction;
        std::memcpy(V.sqldata, &Stamp, sizeof(Stamp));
      }
      return;
    }
    case SQL_BLOB: {
      RawByteString Data;
      if (Value.VType == vtBytes)
        Data.assign(Value.VBytes.begin(), Value.VBytes.end());
      else if (Value.VType == vtInterface) {
        Ref<IZBlob> Blob = Supports<IZBlob>(Value.VInterface);
        if (!Blob || Blob->IsEmpty()) {
          Sqlda.SetNull(Index, true);
          return;
        }
        if (V.sqlsubtype == 1 && Blob->IsClob())
          Data = ZUnicodeToRaw(Blob->GetUnicodeString(), ClientCP);
        else {
          const TBytes Bytes = Blob->GetBytes();
          Data.assign(Bytes.begin(), Bytes.end());
        }
      } else
        Data = FClientVariantManger->GetAsRawByteString(Value, ClientCP);
      BindBlob(Index, Data);
      return;
    }
    default: {
      // Text and anything else travel as text; OCTETS take bytes as they are.
      RawByteString Data;
      if (Value.VType == vtBytes)
        Data.assign(Value.VBytes.begin(), Value.VBytes.end());
      else if (Value.VType == vtBoolean)
        Data = Value.VBoolean ? "TRUE" : "FALSE";
      else
        Data = FClientVariantManger->GetAsRawByteString(Value, ClientCP);
      const short SubType = V.sqlsubtype;
      Sqlda.SetFieldType(Index, static_cast<int>(std::max<std::size_t>(Data.size(), 1)), 0, SQL_TEXT | 1);
      Sqlda.Var(Index).sqlsubtype = SubType;
      Sqlda.Var(Index).sqllen = static_cast<ISC_SHORT>(Data.size());
      if (Data.size() > 32765)
        throw EZSQLException("Parameter " + std::to_string(ParameterIndex) + ": text too long");
      if (!Data.empty()) std::memcpy(Sqlda.Buffer(Index), Data.data(), Data.size());
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Execution
// ---------------------------------------------------------------------------

void TZInterbase6PreparedStatement::Execute() {
  CloseOpenResultSet();
  if (!FPrepared) Prepare();
  BindInParameters();
  ExecuteBound();
}

void TZInterbase6PreparedStatement::ExecuteBound() {
  if (!FPrepared) Prepare();
  PZConSettings CS = FConnection->GetConSettings();
  FPlainDriver->isc_dsql_execute(FStatus, FIbConnection->GetTrHandle(), &FStmtHandle,
                                 static_cast<unsigned short>(FIbConnection->GetDialect()),
                                 FParamSqlda->GetFieldCount() > 0 ? FParamSqlda->GetData() : nullptr);
  CheckInterbase6Error(FPlainDriver.get(), FStatus, CS, lcExecute, FaSQL);
}

int TZInterbase6PreparedStatement::AffectedRows() {
  const char Item = isc_info_sql_records;
  char Reply[256] = {};
  ISC_STATUS_ARRAY Status{};
  if (FPlainDriver->isc_dsql_sql_info(Status, &FStmtHandle, 1, &Item, sizeof(Reply), Reply) != 0) return -1;
  if (Reply[0] != isc_info_sql_records) return -1;
  const int Length = static_cast<int>(FPlainDriver->isc_vax_integer(Reply + 1, 2));
  int Counts[4] = {0, 0, 0, 0};  // select, insert, update, delete
  const char* P = Reply + 3;
  while (P < Reply + 3 + Length && P < Reply + sizeof(Reply) - 3 && *P != isc_info_end) {
    const char Code = *P++;
    const int Value = ReadInterbase6NumberWithInc(FPlainDriver.get(), P);
    if (Code >= isc_info_req_select_count && Code <= isc_info_req_delete_count)
      Counts[Code - isc_info_req_select_count] = Value;
    else
      throw EZSQLException("Internal error");
  }
  switch (FStatementType) {
    case TZIbSqlStatementType::stInsert:
      return Counts[1];
    case TZIbSqlStatementType::stUpdate:
      return Counts[2];
    case TZIbSqlStatementType::stDelete:
      return Counts[3];
    case TZIbSqlStatementType::stSelect:
    case TZIbSqlStatementType::stSelectForUpdate:
      return Counts[0];
    case TZIbSqlStatementType::stExecProc:
      for (int i = 1; i <= 3; ++i)
        if (Counts[i] > 0) return Counts[i];
      return Counts[0];
    default:
      return -1;
  }
}

void TZInterbase6PreparedStatement::CommitUnderAutoCommit() {
  if (FConnection->GetAutoCommit()) FIbConnection->GetActiveTransaction()->Commit();
}

Ref<IZResultSet> TZInterbase6PreparedStatement::ExecuteQueryPrepared() {
  Execute();
  if (FResultSqlda->GetFieldCount() == 0) throw EZSQLException(SCanNotOpenResultSet);
  auto Native =
      MakeRef<TZInterbase6XSQLDAResultSet>(Ref<IZStatement>(this), FWSQL, FIbConnection, &FStmtHandle,
                                           FResultSqlda.get(), false, FStatementType);
  Native->Open();
  Ref<IZResultSet> Result(static_cast<IZResultSet*>(Native.get()));
  FOpenResultSet = Result.get();
  TZAbstractPreparedStatement::ExecuteQueryPrepared();
  return Result;
}

int TZInterbase6PreparedStatement::ExecuteUpdatePrepared() {
  if (FInitialArrayCount > 0) return ExecuteArrayBatch();
  Execute();
  FLastUpdateCount = AffectedRows();
  if (FResultSqlda->GetFieldCount() > 0 && FStatementType == TZIbSqlStatementType::stSelect) {
    ISC_STATUS_ARRAY Status{};
    FPlainDriver->isc_dsql_free_statement(Status, &FStmtHandle, DSQL_close);
  }
  CommitUnderAutoCommit();
  TZAbstractPreparedStatement::ExecuteUpdatePrepared();
  return FLastUpdateCount;
}

bool TZInterbase6PreparedStatement::ExecutePrepared() {
  if (FInitialArrayCount > 0) {
    ExecuteArrayBatch();
    return false;
  }
  if (!FPrepared) Prepare();
  if (FStatementType == TZIbSqlStatementType::stSelect ||
      FStatementType == TZIbSqlStatementType::stSelectForUpdate) {
    SetLastResultSet(ExecuteQueryPrepared());
    return true;
  }
  ExecuteUpdatePrepared();
  return false;
}

// ---------------------------------------------------------------------------
// Batches
// ---------------------------------------------------------------------------

Ref<TZInterbase6PreparedStatement> TZInterbase6PreparedStatement::BlockStatement(const std::string& Text,
                                                                                 int Rows) {
  for (auto& [Held, Statement] : FBatchStmts)
    if (Held == Rows) return Statement;
  PZConSettings CS = FConnection->GetConSettings();
  const std::uint16_t CP =
      CS->ClientCodePage != nullptr && CS->ClientCodePage->CP != zCP_NONE ? CS->ClientCodePage->CP : zCP_UTF8;
  auto Statement = MakeRef<TZInterbase6PreparedStatement>(Ref<IZInterbase6Connection>(FIbConnection),
                                                          ZRawToUnicode(Text, CP), nullptr);
  Statement->Prepare();
  // A full chunk and a remainder: the older of two others makes room.
  if (FBatchStmts.size() >= 2) FBatchStmts.erase(FBatchStmts.begin());
  FBatchStmts.emplace_back(Rows, Statement);
  return Statement;
}

int TZInterbase6PreparedStatement::ExecuteArrayBatch() {
  CloseOpenResultSet();
  if (!FPrepared) Prepare();
  PZConSettings CS = FConnection->GetConSettings();
  const std::uint16_t CP =
      CS->ClientCodePage != nullptr && CS->ClientCodePage->CP != zCP_NONE ? CS->ClientCodePage->CP : zCP_UTF8;
  // The statement's text cut at its parameter markers.
  std::vector<std::string> Tokens;
  std::vector<bool> IsParam;
  std::u16string Piece;
  Ref<TZInterbaseTokenizer> Tokenizer = MakeRef<TZInterbaseTokenizer>();
  for (const TZToken& Token : Tokenizer->TokenizeBuffer(FWSQL, TZTokenOptions{toSkipEOF})) {
    if (Token.TokenType == ttSymbol && Token.Value == u"?") {
      Tokens.push_back(ZUnicodeToRaw(Piece, CP));
      IsParam.push_back(false);
      Tokens.push_back("?");
      IsParam.push_back(true);
      Piece.clear();
    } else {
      Piece += Token.Value;
    }
  }
  Tokens.push_back(ZUnicodeToRaw(Piece, CP));
  IsParam.push_back(false);

  const int Rows = FInitialArrayCount;
  const int ParamCount = FParamSqlda->GetFieldCount();
  const bool WasAutoCommit = FConnection->GetAutoCommit();
  if (WasAutoCommit) FConnection->SetAutoCommit(false);
  try {
    for (int Offset = 0; Offset < Rows;) {
      const std::string Text =
          GetExecuteBlockString(*FParamSqlda, IsParam, ParamCount, Rows - Offset, Tokens, FPlainDriver.get(),
                                FBatchPlan, FStatementType, FIbConnection->GetXSQLDAMaxSize());
      const int BlockRows = FBatchPlan.RowsInBlock;
      Ref<TZInterbase6PreparedStatement> Block = BlockStatement(Text, BlockRows);
      for (int r = 0; r < BlockRows; ++r)
        for (int j = 0; j < ParamCount; ++j) {
          const TZVariant& Value = FInParamValues[static_cast<std::size_t>(j)];
          Block->BindValue(r * ParamCount + j,
                           Value.VType == vtArray
                               ? ZArrayElement(Value.VArray, static_cast<std::size_t>(Offset + r))
                               : Value);
        }
      Block->ExecuteBound();
      Offset += BlockRows;
    }
    if (WasAutoCommit) FConnection->Commit();
  } catch (...) {
    if (WasAutoCommit) {
      try {
        FConnection->Rollback();
      } catch (...) {
        // The batch's own failure is the one to report.
      }
      FConnection->SetAutoCommit(true);
    }
    throw;
  }
  if (WasAutoCommit) FConnection->SetAutoCommit(true);
  FLastUpdateCount = Rows;
  return Rows;
}

}  // namespace tmx
