/*
 * Turns a script held as bytes into statements and runs them one at a time over the connection.
 * Parse connects, decodes the bytes to UTF-16 and hands them to FScriptParser, whose result is
 * what StatementCount and Statements report. Execute parses again, then passes each statement
 * through a local TZSQLStrings that swaps names for placeholders, and binds the values kept in
 * FParams. FParams follows the names found in FScript, so a change of text or of parameter options
 * must end in UpdateParams. Changing the connection, delimiter or code page resets the parser,
 * because its statements were cut under the old setting.
 */
#include "datasets/ZSqlProcessor.h"

#include "datasets/ZDatasetUtils.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZMessages.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

TZSQLProcessor::TZSQLProcessor(TComponent* AOwner)
    : TComponent(AOwner),
      FParams(std::make_unique<TParams>(this)),
      FScript(std::make_unique<TZSQLStrings>()) {
  // As the owner, the processor leads the script to the connection's tokenizer, which decides what
  // counts as a parameter name.
  FScript->SetDataset(this);
  FScript->OnChange = [this](TObject* Sender) { UpdateParams(Sender); };
  FScriptParser.SetDelimiterType(dtDefault);
  FScriptParser.SetDelimiter(u";");
  FScriptParser.SetCleanupStatements(false);
}

TZSQLProcessor::~TZSQLProcessor() {
  Destroying();
  SetConnection(nullptr);
  // The handler captures this, so it must not stay attached while the members are torn down.
  FScript->OnChange = nullptr;
}

// The processor points at its connection without owning it: a connection
// destroyed first tells the processor, which forgets it.
void TZSQLProcessor::SetConnection(datasets::TZAbstractConnection* Value) {
  if (Value == FConnection) return;
  if (FConnection) RemoveFreeNotification(FConnection);
  FConnection = Value;
  if (FConnection) FreeNotification(FConnection);
  FScriptParser.ClearUncompleted();
}

void TZSQLProcessor::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The connection is already going away here, so the pointer is just dropped; SetConnection would
  // call back into it to remove the notification.
  if (Operation == opRemove && AComponent == FConnection) {
    FConnection = nullptr;
    FScriptParser.ClearUncompleted();
  }
}

void TZSQLProcessor::LoadFromFile(const std::string& FileName) {
  FScript->LoadFromFile(FileName);
}
void TZSQLProcessor::LoadFromStream(TStream& Stream) {
  FScript->LoadFromStream(Stream);
}

void TZSQLProcessor::Clear() {
  FScript->Clear();
  FScriptParser.ClearUncompleted();
}

TParam& TZSQLProcessor::ParamByName(const std::string& Value) {
  return FParams->ParamByName(Value);
}

void TZSQLProcessor::SetParams(TParams* Value) {
  // Only values are taken over; which parameters exist is still decided by the script.
  FParams->AssignValues(*Value);
}

void TZSQLProcessor::SetScript(const TStrings* Value) {
  FScript->Assign(*Value);
  FScriptParser.ClearUncompleted();
}

void TZSQLProcessor::SetParamCheck(bool Value) {
  FScript->SetParamCheck(Value);
  // The script re-parses on an option change without raising OnChange, so the parameter list has
  // to be brought up to date here.
  UpdateParams(this);
}

void TZSQLProcessor::SetParamChar(char16_t Value) {
  // Throws for a character the tokenizer does not read as a symbol; FParams is then left as it
  // was.
  FScript->SetParamChar(Value);
  UpdateParams(this);
}

void TZSQLProcessor::SetDelimiterType(TZDelimiterType Value) {
  if (Value == FScriptParser.DelimiterType()) return;
  FScriptParser.SetDelimiterType(Value);
  FScriptParser.ClearUncompleted();
}

std::string TZSQLProcessor::Delimiter() const {
  return U8(FScriptParser.Delimiter());
}

void TZSQLProcessor::SetDelimiter(const std::string& Value) {
  SetDelimiter(U16(Value));
}

void TZSQLProcessor::SetDelimiter(const UnicodeString& Value) {
  if (Value == FScriptParser.Delimiter()) return;
  FScriptParser.SetDelimiter(Value);
  FScriptParser.ClearUncompleted();
}

void TZSQLProcessor::SetScriptCodePage(std::uint16_t Value) {
  if (Value == FScriptCodePage) return;
  FScriptCodePage = Value;
  FScriptParser.ClearUncompleted();
}

void TZSQLProcessor::SetCleanupStatements(bool Value) {
  if (Value == FScriptParser.CleanupStatements()) return;
  FScriptParser.SetCleanupStatements(Value);
  FScriptParser.ClearUncompleted();
}

// A value survives every edit of the script as long as its name stays in it.
void TZSQLProcessor::UpdateParams(TObject*) {
  // The old list is copied before it is cleared, then its values are put back by name. If the
  // script's names go from a, b to b, c, then b keeps its value, a is gone and c starts without
  // one.
  TParams Old(nullptr);
  Old.Assign(*FParams);
  FParams->Clear();
  for (int i = 0; i < FScript->ParamCount(); ++i)
    FParams->CreateParam(ftUnknown, FScript->ParamNames(i), ptUnknown);
  FParams->AssignValues(Old);
}

int TZSQLProcessor::StatementCount() const {
  // A last statement without a delimiter is held apart by the parser and counts as one more. With
  // two finished statements and a tail the count is 3, and index 2 is the tail.
  return FScriptParser.StatementCount() + (FScriptParser.UncompletedStatement().empty() ? 0 : 1);
}

std::string TZSQLProcessor::Statements(int Index) const {
  return U8(StatementText(Index));
}

const UnicodeString& TZSQLProcessor::StatementText(int Index) const {
  if (!FScriptParser.UncompletedStatement().empty() && Index == FScriptParser.StatementCount())
    return FScriptParser.UncompletedStatement();
  return FScriptParser.Statements(Index);
}

void TZSQLProcessor::CheckConnected() const {
  if (!FConnection) throw EZDatabaseError(SConnectionIsNotAssigned);
}

std::uint16_t TZSQLProcessor::EffectiveCodePage() const {
  // A code page named by the caller wins, then the connection's client code page, then UTF-8. The
  // second step reads the live connection, so FConnection must be set and should be connected
  // first, as Parse does.
  if (FScriptCodePage != 0) return FScriptCodePage;
  const PZConSettings Settings = FConnection->DbcConnection()->GetConSettings();
  return Settings && Settings->ClientCodePage ? Settings->ClientCodePage->CP : zCP_UTF8;
}

// The statements go to the driver as UTF-16, which it writes in the
// connection's character set: bytes decoded from that set come back as
// they were. Bytes that are no text in it would come back replaced, so
// such a script is refused.
UnicodeString TZSQLProcessor::DecodeScript() const {
  const RawByteString Bytes = FScript->Text();
  const std::uint16_t CodePage = EffectiveCodePage();
  // Only UTF-8 is checked before decoding; for another code page the conversion is called
  // directly.
  if (CodePage == zCP_UTF8) {
    if (ZDetectUTF8Encoding(Bytes.data(), Bytes.size()) == etANSI)
      throw EZDatabaseError(
          "The script is not UTF-8 text, the connection's character set: name the script's code page");
    return U16(Bytes);
  }
  return ZRawToUnicode(Bytes, CodePage);
}

void TZSQLProcessor::Parse() {
  CheckConnected();
  // Connecting comes first because both the driver's tokenizer and the code page used by
  // DecodeScript depend on the connection.
  FConnection->Connect();
  FScriptParser.SetTokenizer(FConnection->DbcDriver()->GetTokenizer());
  FScriptParser.ClearUncompleted();
  FScriptParser.ParseText(DecodeScript());
}

Ref<IZPreparedStatement> TZSQLProcessor::CreateStatement(const UnicodeString& SQL, TStrings* Properties) {
  return FConnection->DbcConnection()->PrepareStatementWithParams(SQL, Properties);
}

void TZSQLProcessor::SetStatementParams(const Ref<IZPreparedStatement>& Statement,
                                        const std::vector<std::string>& ParamNames, TParams* Params) {
  // ParamNames has one entry per placeholder, so a name used twice is bound at both positions.
  // Placeholder numbers start at 1. Names without a parameter, and output or result parameters,
  // are passed over without binding.
  for (std::size_t i = 0; i < ParamNames.size(); ++i) {
    TParam* Param = Params->FindParam(ParamNames[i]);
    if (Param == nullptr || Param->ParamType() == ptOutput || Param->ParamType() == ptResult) continue;
    SetStatementParam(static_cast<int>(i) + 1, Statement.get(), *Param);
  }
}

void TZSQLProcessor::ExecuteStatement(TZSQLStrings& SQL, int Index) {
  SQL.SetText(Statements(Index));
  // SQL is set not to split at semicolons, so it yields either one statement or, for blank text,
  // none.
  if (SQL.StatementCount() == 0) return;
  const TZSQLStatement* Statement = SQL.Statements(0);
  Ref<IZPreparedStatement> Prepared = CreateStatement(Statement->SQL(), nullptr);
  SetStatementParams(Prepared, Statement->ParamNamesArray(), FParams.get());
  Prepared->ExecuteUpdatePrepared();
  Prepared->Close();
}

bool TZSQLProcessor::RunWithErrorHandling(TZSQLStrings& SQL, int Index) {
  while (true) {
    // Each attempt decides afresh. Without a handler the action stays eaFail and the error is
    // raised; eaRetry matches neither test below and loops again, with no limit on attempts.
    // eaSkip returns true like a success, so AfterExecute is raised for that statement too.
    TZErrorHandleAction Action = eaSkip;
    try {
      ExecuteStatement(SQL, Index);
      return true;
    } catch (const std::exception& E) {
      // The handler takes an Exception, so another kind of std::exception is wrapped with its
      // message alone.
      const auto* Known = dynamic_cast<const Exception*>(&E);
      const Exception Wrapped(E.what());
      Action = eaFail;
      if (OnError) OnError(this, Index, Known ? *Known : Wrapped, Action);
      if (Action == eaFail) RaiseSQLException(E);
    }
    if (Action == eaAbort) return false;
    if (Action == eaSkip) return true;
  }
}

void TZSQLProcessor::Execute() {
  CheckConnected();
  FConnection->ShowSQLHourGlass();
  try {
    TZSQLStrings SQL;
    // The owner is set before the parameter character, because SetParamChar checks the character
    // against the owner's tokenizer.
    SQL.SetDataset(this);
    SQL.SetParamCheck(FScript->ParamCheck());
    SQL.SetParamChar(FScript->ParamChar());
    // The parser has already cut the script. Splitting again would break a statement that holds
    // semicolons of its own under another delimiter.
    SQL.SetMultiStatements(false);
    Parse();
    const int Count = StatementCount();
    for (int i = 0; i < Count; ++i) {
      if (BeforeExecute) BeforeExecute(this, i);
      if (!RunWithErrorHandling(SQL, i)) break;
      if (AfterExecute) AfterExecute(this, i);
    }
  } catch (...) {
    // An event handler may have detached or destroyed the connection during the run, hence the
    // test before hiding the hourglass.
    if (FConnection) FConnection->HideSQLHourGlass();
    throw;
  }
  if (FConnection) FConnection->HideSQLHourGlass();
}

}  // namespace tmx
