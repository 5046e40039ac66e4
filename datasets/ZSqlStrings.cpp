/*
 * Keeps three things in step: the text, the list of parameter names and the statements with their
 * placeholders. A change of lines arrives in Changed and a change of option in its setter, and
 * both lead to RebuildAll, which throws away the old names and statements and derives them anew.
 * The tokenizer comes from the owner's connection, so a new owner also causes a rebuild. Pointers
 * obtained from Statements are therefore good only until the next change.
 */
#include "datasets/ZSqlStrings.h"

#include "datasets/ZAbstractConnection.h"
#include "datasets/ZDatasetUtils.h"
#include "datasets/ZSqlProcessor.h"
#include "platform/classes/SysUtils.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZMessages.h"

namespace tmx {

namespace {

// Strips blanks and control characters alike, that is, code units up to U+0020, from both ends.
UnicodeString TrimSQL(const UnicodeString& S) {
  std::size_t First = 0, Last = S.size();
  while (First < Last && S[First] <= u' ') ++First;
  while (Last > First && S[Last - 1] <= u' ') --Last;
  return S.substr(First, Last - First);
}

bool IsNameToken(TZTokenType Type) {
  return Type == ttQuoted || Type == ttQuotedIdentifier || Type == ttWord || Type == ttKeyword;
}

datasets::TZAbstractConnection* ConnectionOf(TObject* Owner) {
  if (auto* DataSet = dynamic_cast<datasets::IZConnectedDataSet*>(Owner)) return DataSet->Connection();
  if (auto* Processor = dynamic_cast<TZSQLProcessor*>(Owner)) return Processor->Connection();
  return nullptr;
}

}  // namespace

// ------------------------------------------------------------- statement

TZSQLStatement::TZSQLStatement(UnicodeString SQL, std::vector<int> ParamIndices, const TStrings* Params)
    : FSQL(std::move(SQL)), FParamIndices(std::move(ParamIndices)), FParams(Params) {
  // The names are copied, one per placeholder: indices {0, 0} give the same name twice. The copy
  // can be handed straight to code that binds by position.
  for (int Index : FParamIndices) FParamNamesArray.push_back(FParams->Get(Index));
}

std::string TZSQLStatement::ParamNames(int Index) const {
  // With placeholders present, an index out of range throws through at().
  if (FParamNamesArray.empty()) return {};
  return FParamNamesArray.at(Index);
}

// ------------------------------------------------------------------ lines

// Lines joined by hand end as lines end here; a text that is set (or loaded
// from a file) keeps its own line ends, so that a string literal spanning
// lines reaches the server with the line ends its author wrote.
TZSQLStrings::TZSQLStrings() : FParams(std::make_unique<TStringList>()) {
  SetLineBreak("\n");
}

TZSQLStrings::~TZSQLStrings() {
  // The statements point at the name list, so they are released before it.
  FStatements.clear();
  FParams.reset();
  FDataset = nullptr;
}

void TZSQLStrings::SetParamCheck(bool Value) {
  if (Value == FParamCheck) return;
  FParamCheck = Value;
  // This rebuild does not go through Changed, so OnChange is not raised; an owner that mirrors the
  // parameter names must refresh them itself.
  RebuildAll();
}

void TZSQLStrings::SetMultiStatements(bool Value) {
  if (Value == FMultiStatements) return;
  FMultiStatements = Value;
  RebuildAll();
}

void TZSQLStrings::SetDataset(TObject* Value) {
  if (Value == FDataset) return;
  FDataset = Value;
  RebuildAll();
}

void TZSQLStrings::SetParamChar(char16_t Value) {
  if (Value == FParamChar) return;
  Ref<IZTokenizer> Tokenizer = GetTokenizer();
  // RebuildAll looks for the parameter character as a token of its own. A letter, for instance,
  // would be read as part of a word and never be found.
  if (Tokenizer->GetCharacterState(Value) != Tokenizer->GetSymbolState())
    throw EZDatabaseError(std::string(SIncorrectParamChar) + " : " + U8(UnicodeString(1, Value)));
  FParamChar = Value;
  RebuildAll();
}

int TZSQLStrings::FindParam(const std::string& Name) const {
  for (int i = 0; i < FParams->Count(); ++i)
    if (SameText(FParams->Get(i), Name)) return i;
  return -1;
}

Ref<IZTokenizer> TZSQLStrings::GetTokenizer() const {
  if (datasets::TZAbstractConnection* Connection = ConnectionOf(FDataset)) {
    Ref<IZDriver> Driver;
    try {
      Driver = Connection->DbcDriver();
    } catch (const std::exception&) {
      // No driver for the connection's protocol (yet): the generic dialect.
    }
    // A missing driver or tokenizer is no error, so text can be parsed before a usable connection
    // is assigned.
    if (Driver)
      if (Ref<IZTokenizer> Tokenizer = Driver->GetTokenizer()) return Tokenizer;
  }
  return MakeRef<TZGenericSQLTokenizer>();
}

void TZSQLStrings::Changed() {
  // An edit of single lines makes the kept text stale; the split done by SetTextStr does not.
  if (!FSettingText) FTextKept = false;
  // Rebuilding before the base call lets an OnChange handler see the new names. During a batch of
  // updates the rebuild is held back.
  if (UpdateCount() == 0) RebuildAll();
  TStringList::Changed();
}

namespace {
// The first line end of a text ("\r\n", "\n" or "\r"); empty without one.
std::string LineBreakOf(const std::string& Text) {
  // The first line end decides: "a\nb\r\n" gives "\n", even though a later line ends otherwise.
  const std::size_t At = Text.find_first_of("\r\n");
  if (At == std::string::npos) return {};
  if (Text[At] == '\r') return At + 1 < Text.size() && Text[At + 1] == '\n' ? "\r\n" : "\r";
  return "\n";
}
}  // namespace

std::string TZSQLStrings::GetTextStr() const {
  if (!FTextKept) return TStringList::GetTextStr();
  // Each line followed by a line end, as the joined lines would be.
  if (FText.empty() || FText.back() == '\n' || FText.back() == '\r') return FText;
  return FText + LineBreak();
}

void TZSQLStrings::SetTextStr(const std::string& Value) {
  const std::string Break = LineBreakOf(Value);
  const bool NewBreak = !Break.empty() && Break != LineBreak();
  // Set before the split, so lines joined later use the line end of the new text.
  if (NewBreak) SetLineBreak(Break);
  if (!NewBreak && Value == Text()) return;
  const std::string Kept = Value;  // Value may be a line of this list, freed by the split
  FText = Kept;
  FTextKept = true;
  // The base class reports its changes through Changed, which would otherwise drop the kept text.
  // The flag is reset on failure too, or later edits would go unnoticed.
  FSettingText = true;
  try {
    TStringList::SetTextStr(Kept);
  } catch (...) {
    FSettingText = false;
    throw;
  }
  FSettingText = false;
}

void TZSQLStrings::AddStatement(UnicodeString& SQL, std::vector<int>& ParamIndices) {
  // Blank pieces are dropped, so "a;;b" gives two statements. Both arguments are emptied for the
  // next piece.
  SQL = TrimSQL(SQL);
  if (!SQL.empty()) FStatements.push_back(std::make_unique<TZSQLStatement>(SQL, ParamIndices, FParams.get()));
  SQL.clear();
  ParamIndices.clear();
}

void TZSQLStrings::RebuildAll() {
  if (!FParams) return;
  FParams->Clear();
  FStatements.clear();
  const UnicodeString Text = U16(this->Text());
  if (TrimSQL(Text).empty()) return;
  const bool HasParamChar = Text.find(FParamChar) != UnicodeString::npos;
  const bool HasSemicolon = Text.find(u';') != UnicodeString::npos;
  // With nothing to replace or cut, the text becomes one statement exactly as written, comments
  // and spacing included. Only the tokenized path below drops comments and unifies whitespace.
  if ((!FParamCheck || !HasParamChar) && (!FMultiStatements || !HasSemicolon)) {
    FStatements.push_back(std::make_unique<TZSQLStatement>(Text, std::vector<int>{}, FParams.get()));
    return;
  }
  Ref<IZTokenizer> Tokenizer = GetTokenizer();
  std::unique_ptr<TZTokenList> Tokens =
      Tokenizer->TokenizeBufferToList(Text, {toSkipComments, toUnifyWhitespaces});
  const UnicodeString ParamChar(1, FParamChar);
  UnicodeString SQL;
  std::vector<int> ParamIndices;
  for (int i = 0; i < Tokens->Count(); ++i) {
    // "a = :id OR b = :ID" becomes "a = ? OR b = ?" with the single name "id" and indices {0, 0},
    // since FindParam ignores letter case.
    if (FParamCheck && Tokens->Strings(i) == ParamChar && i + 1 < Tokens->Count()) {
      const TZTokenType NextType = Tokens->Types(i + 1);
      const UnicodeString& Next = Tokens->Strings(i + 1);
      if (NextType != ttEOF && Next != ParamChar) {
        // The name must follow directly: a blank or a number after the parameter character raises
        // the error.
        if (!IsNameToken(NextType)) throw EZDatabaseError(SIncorrectToken);
        ++i;
        SQL += u'?';
        UnicodeString Name = Next;
        // A quoted name is stored without its quotes, so it can hold characters that a plain word
        // cannot.
        if (!Name.empty() && (Name[0] == u'\'' || Name[0] == u'"' || Name[0] == u'`' || Name[0] == u'['))
          Name = Tokenizer->GetQuoteState()->DecodeString(Name, Name[0]);
        const std::string Utf8Name = U8(Name);
        int Index = FindParam(Utf8Name);
        if (Index < 0) Index = FParams->Add(Utf8Name);
        ParamIndices.push_back(Index);
        continue;
      }
      // A doubled parameter character stands for one literal character; a
      // final one disappears.
      if (NextType != ttEOF) {
        SQL += ParamChar;
        ++i;
      }
      continue;
    }
    const TZTokenType Type = Tokens->Types(i);
    // The end token closes the last statement, which needs no semicolon.
    if (Type == ttEOF || (FMultiStatements && Tokens->Strings(i) == u";")) {
      AddStatement(SQL, ParamIndices);
      continue;
    }
    SQL += Tokens->Strings(i);
  }
}

}  // namespace tmx
