/*
 * Runs SQL through an ADO command in three forms: values bound as command parameters, values
 * written into the statement's text, and stored procedures with output parameters. The shared
 * template has PrepareRun ready the command, then either opens a recordset over it or executes it
 * directly, as RunsAsQuery decides. Either way the outcome lands in AdoRecordSet, which Current
 * wraps as a result set and NextResult replaces by the following one. FLastUpdateCount travels
 * alongside, with -1 for no count. The callable form adds its own query path, which falls back to
 * a row built from the output parameters.
 */
#include "drivers/ado/ZDbcAdoStatement.h"

#include <algorithm>
#include <cctype>

#include "drivers/ado/ZDbcAdoResultSet.h"
#include "drivers/ado/ZDbcAdoUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcMetadata.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcSQLLiterals.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

using namespace ado;

Ref<IZResultSet> GetCurrentResultSet(const std::shared_ptr<Recordset>& AdoRecordSet,
                                     const Ref<IZAdoConnection>& Connection,
                                     const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                     PZConSettings ConSettings, TZResultSetConcurrency ResultSetConcurrency) {
  // A statement that returns no rows leaves no open recordset, and nullptr is how callers learn
  // that. The state is tested as a bit because others, such as fetching, can be set beside it.
  if (!AdoRecordSet || (AdoRecordSet->State() & adStateOpen) == 0) return nullptr;
  auto Native = MakeRef<TZAdoResultSet>(Statement, SQL, AdoRecordSet);
  Ref<IZResultSet> Result(static_cast<IZResultSet*>(Native.get()));
  if (ResultSetConcurrency != rcUpdatable) return Result;
  // An updatable result is the native one wrapped in a cache: rows are read through Result, and
  // changes are posted by the resolver, which takes its columns from the native metadata.
  Ref<IZCachedResolver> Resolver =
      MakeRef<TZAdoCachedResolver>(Connection->GetAdoConnection(), Statement, Native->GetMetaData());
  auto Cached = MakeRef<TZCachedResultSet>(Result, SQL, Resolver, ConSettings);
  Cached->SetType(rtScrollInsensitive);
  Cached->SetConcurrency(rcUpdatable);
  return Ref<IZResultSet>(static_cast<IZResultSet*>(Cached.get()));
}

// A value that is not null wins. A null one is replaced by the default only if that is neither
// empty nor the word NULL in any case, and the "defaults" parameter, true unless set, allows it.
TZVariant BoundValue(IZStatement* Statement, IZClientVariantManager& Manager, const TZVariant& Value,
                     const UnicodeString& DefaultValue) {
  if (!Manager.IsNull(Value)) return Value;
  UnicodeString Upper = DefaultValue;
  // toupper is defined only for values that fit an unsigned char, so wider characters must bypass
  // it.
  for (char16_t& C : Upper) C = static_cast<char16_t>(C < 128 ? std::toupper(C) : C);
  TZVariant Result = Value;
  if (!DefaultValue.empty() && Upper != u"NULL" &&
      StrToBoolEx(DefineStatementParameter(Statement, u"defaults", u"true")))
    Manager.SetAsString(Result, DefaultValue);
  return Result;
}

// ---------------------------------------------------------------------------
// TZAdoStatementBase
// ---------------------------------------------------------------------------

template <class Base>
TZAdoStatementBase<Base>::TZAdoStatementBase(const Ref<IZConnection>& Connection, const UnicodeString& SQL,
                                             TStrings* Info)
    : Base(Connection, SQL, Info), FAdoConnection(Supports<IZAdoConnection>(Connection)) {
  FAdoCommand.SetCommandText(SQL);
  FAdoCommand.SetActiveConnection(FAdoConnection->GetAdoConnection());
}

template <class Base>
TZAdoStatementBase<Base>::~TZAdoStatementBase() {
  try {
    // Base is a template parameter, so its members are found only through this->.
    this->Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

template <class Base>
void TZAdoStatementBase<Base>::ReleaseConnection() {
  Base::ReleaseConnection();
  // The template holds a reference of its own beside the base's; keeping it would hold on to the
  // connection after the base has let go. Current needs it for updatable results, so nothing may
  // run after this.
  FAdoConnection = nullptr;
}

// Runs the action and hands back its result. An Exception is logged with the protocol and SQL and
// then rethrown by a bare throw, which keeps its type; exceptions of other kinds pass through
// unlogged.
template <class Base>
template <class F>
auto TZAdoStatementBase<Base>::Logged(F Action) -> decltype(Action()) {
  try {
    return Action();
  } catch (const Exception& E) {
    DriverManager()->LogError(lcExecute, this->FConSettings->Protocol, this->FaSQL, 0, E.what());
    throw;
  }
}

template <class Base>
void TZAdoStatementBase<Base>::QueryPath() {
  // Limit and connection have to be set before Open. The recordset is stored only once it is open,
  // so a failing Open leaves the previous AdoRecordSet in place.
  auto RS = std::make_shared<Recordset>();
  RS->SetMaxRecords(this->FMaxRows);
  RS->SetActiveConnection(FAdoCommand.ActiveConnection());
  RS->Open(FAdoCommand, 0, 3, adAsyncFetch);
  AdoRecordSet = std::move(RS);
}

template <class Base>
int TZAdoStatementBase<Base>::CommandPath(int Options) {
  // Starts at -1, so a command that reports no count is told apart from one that changed 0 rows.
  int Affected = -1;
  AdoRecordSet = FAdoCommand.Execute(Affected, Options);
  return Affected;
}

template <class Base>
Ref<IZResultSet> TZAdoStatementBase<Base>::Current() {
  return GetCurrentResultSet(AdoRecordSet, FAdoConnection, Ref<IZStatement>(this), ResultSQL(),
                             this->FConSettings, this->FResultSetConcurrency);
}

// Answers whether there was another result, not whether it has rows: for an update inside a batch
// it returns true with RS null and the count in FLastUpdateCount. At the end it returns false with
// the count at -1.
template <class Base>
bool TZAdoStatementBase<Base>::NextResult(Ref<IZResultSet>& RS) {
  RS = nullptr;
  this->FLastUpdateCount = -1;
  if (!AdoRecordSet) return false;
  int Affected = -1;
  std::unique_ptr<Recordset> Next = AdoRecordSet->NextRecordset(Affected);
  // Must be replaced before Current is called, since Current wraps whatever AdoRecordSet holds.
  AdoRecordSet = std::move(Next);
  if (!AdoRecordSet) return false;
  RS = Current();
  this->FLastUpdateCount = Affected;
  return true;
}

template <class Base>
bool TZAdoStatementBase<Base>::GetMoreResults() {
  Ref<IZResultSet> RS;
  const bool More = NextResult(RS);
  this->SetLastResultSet(RS);
  // True only for a result with rows. On false the caller looks at FLastUpdateCount: 0 or more is
  // an update's count, and the end of the results leaves -1.
  return More && RS;
}

template <class Base>
Ref<IZResultSet> TZAdoStatementBase<Base>::ExecuteQueryPrepared() {
  this->CloseOpenResultSet();
  this->FLastUpdateCount = -1;
  Ref<IZResultSet> Result = Logged([this] {
    PrepareRun();
    // Stays 0 on the query path, which reports no count.
    int Affected = 0;
    if (RunsAsQuery())
      QueryPath();
    else
      Affected = CommandPath(adCmdUnspecified);
    Ref<IZResultSet> RS = Current();
    this->FLastUpdateCount = Affected;
    // A batch whose first statements change rows yields the rows of the
    // first one that returns them.
    while (!RS && NextResult(RS) && !RS && this->FLastUpdateCount >= 0) {
    }
    return RS;
  });
  // Only a plain pointer is kept, so the statement does not hold the result set alive; the
  // caller's reference does.
  this->FOpenResultSet = Result.get();
  Base::ExecuteQueryPrepared();
  return Result;
}

template <class Base>
int TZAdoStatementBase<Base>::ExecuteUpdatePrepared() {
  // Reset before the run, so a failure does not leave the count of an earlier execution behind.
  this->FLastUpdateCount = -1;
  const int Count = Logged([this] {
    PrepareRun();
    // Tells ADO not to build a recordset, as only the count is wanted.
    return CommandPath(adExecuteNoRecords);
  });
  this->FLastUpdateCount = Count;
  Base::ExecuteUpdatePrepared();
  return Count;
}

// Reports the first result as it stands: rows are stored as the last result set and give true, a
// bare count gives false. Unlike ExecuteQueryPrepared it skips nothing; the caller steps on with
// GetMoreResults.
template <class Base>
bool TZAdoStatementBase<Base>::ExecutePrepared() {
  this->SetLastResultSet(nullptr);
  this->FLastUpdateCount = -1;
  Logged([this] {
    PrepareRun();
    int Affected = 0;
    if (RunsAsQuery())
      QueryPath();
    else
      Affected = CommandPath(adCmdUnspecified);
    this->SetLastResultSet(Current());
    this->FLastUpdateCount = Affected;
  });
  Base::ExecutePrepared();
  return static_cast<bool>(this->FLastResultSet);
}

// The template's members are defined in this source file, so other files can link only against the
// bases instantiated here. A new base class needs its own line.
template class TZAdoStatementBase<TZAbstractPreparedStatement>;
template class TZAdoStatementBase<TZEmulatedPreparedStatement_W>;
template class TZAdoStatementBase<TZAbstractCallableStatement>;

// ---------------------------------------------------------------------------
// TZAdoPreparedStatement
// ---------------------------------------------------------------------------

TZAdoPreparedStatement::TZAdoPreparedStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL,
                                               TStrings* Info)
    : TZAdoStatementBase(Connection, SQL, Info) {}

void TZAdoPreparedStatement::Prepare() {
  // Running a prepared statement again comes through here each time, and must not set the command
  // up anew.
  if (IsPrepared()) return;
  FIsSelectSQL = IsSelect(FWSQL);
  FAdoCommand.SetCommandText(FWSQL);
  TZAbstractPreparedStatement::Prepare();
  // Set last, when the command already carries its final text.
  FAdoCommand.SetPrepared(true);
}

void TZAdoPreparedStatement::Unprepare() {
  // The command gives up its prepared state before the base class discards its own.
  if (FAdoCommand.Prepared()) FAdoCommand.SetPrepared(false);
  TZAbstractPreparedStatement::Unprepare();
}

void TZAdoPreparedStatement::BindInParameters() {
  Parameters& Params = FAdoCommand.GetParameters();
  // The list is rebuilt on each run; without the clearing, a second execution would add its
  // parameters behind the first ones.
  Params.Clear();
  for (int i = 0; i < FInParamCount; ++i) {
    // The list of defaults may be shorter than that of the parameters; a missing entry becomes an
    // empty text, which BoundValue takes as no default.
    const UnicodeString Default = static_cast<std::size_t>(i) < FInParamDefaultValues.size()
                                      ? FInParamDefaultValues[i]
                                      : UnicodeString();
    ADOSetInParam(FAdoCommand, *FClientVariantManger, i + 1, FInParamTypes[i],
                  BoundValue(this, *FClientVariantManger, FInParamValues[i], Default), adParamInput);
  }
  TZAbstractPreparedStatement::BindInParameters();
}

int TZAdoPreparedStatement::ExecuteUpdatePrepared() {
  // An array count of 0 means single values, which take the ordinary path.
  if (FInitialArrayCount == 0) return TZAdoStatementBase::ExecuteUpdatePrepared();
  FLastUpdateCount = -1;
  const int Count = Logged([this] {
    Prepare();
    // Only the first FInParamCount entries are handed over. BindInParameters is left out here,
    // because the array routine gets the values itself and returns the count.
    std::vector<TZVariant> Values(FInParamValues.begin(), FInParamValues.begin() + FInParamCount);
    return ADOBindArrayParams(FAdoCommand, *FClientVariantManger, Values, adParamInput, FInitialArrayCount);
  });
  FLastUpdateCount = Count;
  TZAbstractPreparedStatement::ExecuteUpdatePrepared();
  return Count;
}

void TZAdoPreparedStatement::PrepareRun() {
  // Prepare comes first because it sets the command text that the parameters belong to.
  Prepare();
  BindInParameters();
}

// ---------------------------------------------------------------------------
// TZAdoEmulatedPreparedStatement
// ---------------------------------------------------------------------------

TZAdoEmulatedPreparedStatement::TZAdoEmulatedPreparedStatement(const Ref<IZConnection>& Connection,
                                                               const UnicodeString& SQL, TStrings* Info)
    : TZAdoStatementBase(Connection, SQL, Info) {}

void TZAdoEmulatedPreparedStatement::PrepareRun() {
  TZEmulatedPreparedStatement_W::Prepare();
  // The values are part of the text, so it has to be composed again for each run, even when only a
  // value has changed.
  FAdoCommand.SetCommandText(ComposeWideSQLQuery());
}

bool TZAdoEmulatedPreparedStatement::RunsAsQuery() {
  return IsSelect(FWSQL);
}

namespace {

UnicodeString Quoted(const UnicodeString& Text) {
  return SQLQuotedStr(Text, u'\'');
}

// A GUID's text checked to be one: anything else would be written into the
// statement as it stands.
UnicodeString GuidLiteral(const UnicodeString& Text) {
  // Raw is a named variable because both the parser and the error message read it.
  const RawByteString Raw = AdoRaw(Text);
  std::uint8_t Bytes[16];
  try {
    ValidGUIDToBinary(Raw.c_str(), Bytes);
  } catch (const std::exception&) {
    throw EZSQLException("Invalid GUID parameter: " + Raw);
  }
  // The literal is written from the 16 parsed bytes and not from the caller's text, so its
  // spelling is that of GUIDToUnicode.
  return Quoted(GUIDToUnicode(std::vector<std::uint8_t>(Bytes, Bytes + 16)));
}

}  // namespace

UnicodeString TZAdoEmulatedPreparedStatement::GetParamAsString(int ParamIndex) {
  // A placeholder beyond the bound parameters becomes NULL, and this test must precede the
  // lookups, which index by it.
  if (ParamIndex >= FInParamCount) return u"NULL";
  TZVariant& Value = FInParamValues[ParamIndex];
  const TZSQLType Type = FInParamTypes[ParamIndex];
  IZClientVariantManager& M = *FClientVariantManger;
  // A default goes into the statement as it stands, without quoting, so a text default has to
  // bring its own quotes. It serves null values and empty streams alike.
  auto NullLiteral = [&] {
    const UnicodeString& Default = FInParamDefaultValues[ParamIndex];
    return Default.empty() ? UnicodeString(u"NULL") : Default;
  };
  if (M.IsNull(Value)) return NullLiteral();
  const TZFormatSettings& Write = FConSettings->WriteFormatSettings;
  switch (Type) {
    case stBoolean:
      return M.GetAsBoolean(Value) ? u"'1'" : u"'0'";
    case stByte:
    case stShort:
    case stWord:
    case stSmall:
    case stLongWord:
    case stInteger:
    case stULong:
    case stLong:
    case stFloat:
    case stDouble:
    case stCurrency:
    case stBigDecimal: {
      const RawByteString Text =
          NumberToSQLText(FClientVariantManger.get(), Value, Type, TZNonFiniteFloatTexts{});
      // Number text is plain ASCII, so widening it character by character is a correct conversion.
      return UnicodeString(Text.begin(), Text.end());
    }
    case stString:
    case stUnicodeString:
      return Quoted(M.GetAsUnicodeString(Value));
    case stBytes: {
      const TBytes B = M.GetAsBytes(Value);
      return GetSQLHexString(B.data(), static_cast<std::int32_t>(B.size()), true);
    }
    case stGUID:
      // A GUID bound as bytes needs no check of its text; one bound as text goes through
      // GuidLiteral.
      if (Value.VType == vtBytes) return Quoted(GUIDToUnicode(M.GetAsBytes(Value)));
      return GuidLiteral(M.GetAsUnicodeString(Value));
    case stDate:
      return DateTimeToUnicodeSQLDate(M.GetAsDateTime(Value), Write, true);
    case stTime:
      return DateTimeToUnicodeSQLTime(M.GetAsDateTime(Value), Write, true);
    case stTimestamp:
      return DateTimeToUnicodeSQLTimeStamp(M.GetAsDateTime(Value), Write, true);
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream: {
      Ref<IZBlob> Blob = Supports<IZBlob>(M.GetAsInterface(Value));
      // A value that is no blob, or an empty one, is written like a null, so an empty stream does
      // not reach the statement as an empty string.
      if (!Blob || Blob->IsEmpty()) return NullLiteral();
      if (Type == stBinaryStream) return GetSQLHexString(Blob->GetBuffer(), Blob->Length(), true);
      // Binary data bound to a text parameter raises, as there is no character form to quote.
      if (!Blob->IsClob()) RaiseUnsupportedException();
      return Quoted(Blob->GetUnicodeString());
    }
    default:
      RaiseUnsupportedParameterTypeException(Type);
  }
}

// ---------------------------------------------------------------------------
// TZAdoCallableStatement
// ---------------------------------------------------------------------------

TZAdoCallableStatement::TZAdoCallableStatement(const Ref<IZConnection>& Connection, const UnicodeString& SQL,
                                               TStrings* Info)
    : TZAdoStatementBase(Connection, SQL, Info) {
  // The command text is then taken as a procedure's name and not as a statement.
  FAdoCommand.SetCommandType(adCmdStoredProc);
}

void TZAdoCallableStatement::RegisterParamType(int ParameterIndex, int ParamType) {
  TZAbstractCallableStatement::RegisterParamType(ParameterIndex, ParamType);
  // Parameters count from 1 and may be registered in any order. Registering number 3 first grows
  // the list to 3 entries, with 1 and 2 as input until they are registered themselves.
  if (static_cast<int>(FDirectionTypes.size()) < ParameterIndex)
    FDirectionTypes.resize(static_cast<std::size_t>(ParameterIndex), adParamInput);
  FDirectionTypes[static_cast<std::size_t>(ParameterIndex - 1)] = ZProcedureColumnType2AdoType(ParamType);
}

// Builds the command's parameter list before values are bound: first what the data source
// describes, then the caller's extra ones. Directions are finally copied back into FDirectionTypes
// and FDBParamTypes, which BindInParameters goes by.
void TZAdoCallableStatement::PrepareInParameters() {
  Parameters& Params = FAdoCommand.GetParameters();
  Params.Refresh();
  // Parameters the data source did not describe are the caller's: input,
  // or the direction registered for them.
  const int Known = std::max({FInParamCount, FOutParamCount, static_cast<int>(FDirectionTypes.size())});
  // Starts behind the described parameters: with 1 described and 3 known, those at index 1 and 2
  // are added.
  for (int i = Params.Count(); i < Known; ++i) {
    const auto Index = static_cast<std::size_t>(i);
    ParameterDirectionEnum Direction = adParamInput;
    // A registered direction comes first. Failing that, a registered output type makes the
    // parameter an output, or input and output if an input value exists at the same place.
    if (Index < FDirectionTypes.size() && FDirectionTypes[Index] != adParamUnknown)
      Direction = FDirectionTypes[Index];
    else if (Index < FOutParamTypes.size() && FOutParamTypes[Index] != stUnknown)
      Direction = i < FInParamCount ? adParamInputOutput : adParamOutput;
    // Type and value are only placeholders here; BindInParameters sets them for each run.
    Params.Append(FAdoCommand.CreateParameter(UnicodeString(), adVarWChar, Direction, 0, OleVariant::Null()));
  }
  // Runs only when the number of parameters differs from the last known one. The directions now on
  // the command then replace the listed ones, and a direction matching no branch stays pctUnknown.
  if (Params.Count() != static_cast<int>(FDBParamTypes.size())) {
    FDBParamTypes.resize(static_cast<std::size_t>(Params.Count()), pctUnknown);
    FDirectionTypes.resize(static_cast<std::size_t>(Params.Count()), adParamInput);
    for (int i = 0; i < Params.Count(); ++i) {
      const ParameterDirectionEnum D = Params.Item(i).Direction;
      FDirectionTypes[static_cast<std::size_t>(i)] = D;
      TZProcedureColumnType& Kind = FDBParamTypes[static_cast<std::size_t>(i)];
      if (D == adParamInput)
        Kind = pctIn;
      else if (D == adParamOutput)
        Kind = pctOut;
      else if (D == adParamInputOutput)
        Kind = pctInOut;
      else if (D == adParamReturnValue)
        Kind = pctReturn;
    }
  }
  FAdoCommand.SetPrepared(true);
}

void TZAdoCallableStatement::Unprepare() {
  if (FAdoCommand.Prepared()) FAdoCommand.SetPrepared(false);
  TZAbstractCallableStatement::Unprepare();
}

void TZAdoCallableStatement::BindInParameters() {
  Parameters& Params = FAdoCommand.GetParameters();
  for (int i = 0; i < Params.Count(); ++i) {
    Parameter& P = Params.Item(i);
    const auto Index = static_cast<std::size_t>(i);
    // Indexes past the recorded directions keep what the command already has.
    P.Direction = Index < FDirectionTypes.size() ? FDirectionTypes[Index] : P.Direction;
    const TZProcedureColumnType Kind = Index < FDBParamTypes.size() ? FDBParamTypes[Index] : pctIn;
    // An input parameter without a bound value falls to the other branch and is sent as null.
    if ((Kind == pctIn || Kind == pctInOut) && i < FInParamCount) {
      const UnicodeString Default =
          Index < FInParamDefaultValues.size() ? FInParamDefaultValues[Index] : UnicodeString();
      const TZVariant Value = BoundValue(this, *FClientVariantManger, FInParamValues[i], Default);
      if (FInParamTypes[i] != stUnknown) P.Type = ConvertSqlTypeToAdo(FInParamTypes[i]);
      // With no known type the value is passed as Unicode text, and P.Type stays as described.
      P.Value = ValueToOleVariant(*FClientVariantManger, Value,
                                  FInParamTypes[i] != stUnknown ? FInParamTypes[i] : stUnicodeString);
    } else {
      // Clears what an earlier run returned, so an old output value cannot be taken for a new one.
      P.Value = OleVariant::Null();
    }
    // A type the caller registered for an output value wins over the one
    // the data source described.
    if (Index < FOutParamTypes.size() && FOutParamTypes[Index] != stUnknown &&
        ConvertSqlTypeToAdo(FOutParamTypes[Index]) != adEmpty)
      P.Type = ConvertSqlTypeToAdo(FOutParamTypes[Index]);
  }
}

void TZAdoCallableStatement::PrepareRun() {
  // The parameter list must exist before binding, which walks over it and adds nothing.
  if (!IsPrepared()) Prepare();
  BindInParameters();
}

bool TZAdoCallableStatement::RunsAsQuery() {
  return IsSelect(FSQL);
}

// Tries three sources in turn: rows the procedure returned, a result set stored earlier, and a
// single row made from the output parameters. A procedure with only output parameters can thus
// still be read as a query.
Ref<IZResultSet> TZAdoCallableStatement::ExecuteQueryPrepared() {
  PrepareRun();
  QueryPath();
  FLastUpdateCount = 0;
  Ref<IZResultSet> Result = Current();
  if (!Result) {
    if (FLastResultSet) {
      Result = FLastResultSet;
      // The stored result set is handed over to the caller, so the statement lets go of it.
      SetLastResultSet(nullptr);
    } else {
      Result = OutParamResultSet();
    }
  }
  return Result;
}

Ref<IZResultSet> TZAdoCallableStatement::OutParamResultSet() {
  Parameters& Params = FAdoCommand.GetParameters();
  TZColumnInfoList Columns;
  // Maps columns to parameters, since inputs are skipped. For the directions return, input, output
  // it holds 0 and 2, so column 2 reads parameter 3.
  std::vector<int> Items;
  for (int i = 0; i < Params.Count(); ++i) {
    const Parameter& P = Params.Item(i);
    if (P.Direction != adParamOutput && P.Direction != adParamInputOutput &&
        P.Direction != adParamReturnValue)
      continue;
    auto Info = std::make_unique<TZColumnInfo>();
    Info->ColumnLabel = P.Name;
    Info->ColumnType = ConvertAdoToSqlType(P.Type, FConSettings->CPType);
    Info->ColumnDisplaySize = P.Precision;
    Info->Precision = P.Precision;
    Columns.push_back(std::move(Info));
    Items.push_back(i);
  }
  auto RS = MakeRef<TZVirtualResultSet>(Columns, UnicodeString(), FConSettings);
  RS->SetType(rtScrollInsensitive);
  RS->SetConcurrency(rcReadOnly);
  // Column updates need an insert row to go to; they become a row of the result only with
  // InsertRow below.
  RS->MoveToInsertRow();
  for (std::size_t c = 0; c < Items.size(); ++c) {
    const int Column = static_cast<int>(c) + 1;
    // The raw variant is kept beside the converted one because GetOutParam turns decimals into
    // floating values. Whole numbers such as 18446744073709551615 would lose digits that way, so
    // integer columns read the decimal directly.
    const OleVariant& Out = Params.Item(Items[c]).Value;
    const TZSQLType Type = Columns[c]->ColumnType;
    const TZVariant V = GetOutParam(Items[c] + 1);
    if (FClientVariantManger->IsNull(V))
      RS->UpdateNull(Column);
    else if (Out.vt() == VT_DECIMAL && Type == stULong)
      RS->UpdateULong(Column, Out.RawDecimal().ToUInt64());  // every bit, or raises
    else if (Out.vt() == VT_DECIMAL && Type >= stByte && Type <= stLong)
      RS->UpdateLong(Column, Out.RawDecimal().ToInt64());
    else
      RS->UpdateValue(Column, V);
  }
  RS->InsertRow();
  // Puts the cursor before the single row, so the caller's first Next reaches it.
  RS->BeforeFirst();
  return Ref<IZResultSet>(static_cast<IZResultSet*>(RS.get()));
}

// Converts the parameter's current value, counted from 1, to the variant kind nearest to it. An
// index out of range gives null and does not raise; FLastWasNull is set on either path.
TZVariant TZAdoCallableStatement::GetOutParam(int ParameterIndex) {
  TZVariant Result;
  Parameters& Params = FAdoCommand.GetParameters();
  if (ParameterIndex < 1 || ParameterIndex > Params.Count()) {
    FLastWasNull = true;
    return NullVariant;
  }
  const Parameter& P = Params.Item(ParameterIndex - 1);
  const OleVariant& V = P.Value;
  IZClientVariantManager& M = *FClientVariantManger;
  switch (V.vt()) {
    case VT_EMPTY:
    case VT_NULL:
      Result = NullVariant;
      break;
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_INT:
    case VT_ERROR:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UINT:
      M.SetAsInteger(Result, V.AsInt64());
      break;
    // Kept apart from the other integers, because values from 9223372036854775808 do not fit a
    // signed 64-bit number.
    case VT_UI8:
      M.SetAsUInteger(Result, V.AsUInt64());
      break;
    case VT_R4:
    case VT_R8:
    case VT_CY:
      M.SetAsFloat(Result, V.AsDouble());
      break;
    case VT_DATE:
      M.SetAsDateTime(Result, V.AsDate());
      break;
    case VT_BOOL:
      M.SetAsBoolean(Result, V.AsBool());
      break;
    // All 96 bits with their scale; a value a double cannot hold exactly is
    // still the nearest double, never one of another sign.
    case VT_DECIMAL:
      M.SetAsFloat(Result, V.RawDecimal().ToLongDouble());
      break;
    case VT_BSTR: {
      UnicodeString Text = V.RawString();
      // Fixed-width text loses its padding here just as it does when read from a row, so both ways
      // give the same text.
      if (P.Type == adChar || P.Type == adWChar)
        while (!Text.empty() && Text.back() == u' ') Text.pop_back();
      M.SetAsUnicodeString(Result, Text);
      break;
    }
    default:
      // Among the remaining kinds only byte arrays have a counterpart; the rest read as null.
      if (V.IsByteArray()) {
        const auto& B = V.AsBytes();
        M.SetAsBytes(Result, TBytes(B.begin(), B.end()));
      } else {
        Result = NullVariant;
      }
  }
  FLastWasNull = M.IsNull(Result);
  return Result;
}

}  // namespace tmx
