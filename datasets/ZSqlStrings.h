// SQL text with named parameters: the lines behind the SQL property of the
// query datasets, of the update-SQL component and of each statement the
// script processor runs. Whenever the text changes it re-parses itself:
// a parameter character directly followed by a name becomes a positional
// "?" placeholder, the names are collected once each (without regard to
// letter case), and, with MultiStatements, the text is cut at ";".
//
// The lines and the parameter names are UTF-8 (they key the datasets'
// parameters); the statement texts are UTF-16, as the connectivity layer
// takes them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Classes.h"
#include "platform/classes/RefCounted.h"
#include "platform/classes/Types.h"
#include "src/core/ZTokenizer.h"

namespace tmx {

// One statement of the text: its SQL with "?" placeholders and, for each
// placeholder from left to right, the index of its name in the shared list.
class TZSQLStatement : public TObject {
 public:
  TZSQLStatement(UnicodeString SQL, std::vector<int> ParamIndices, const TStrings* Params);

  const UnicodeString& SQL() const { return FSQL; }
  int ParamCount() const { return static_cast<int>(FParamIndices.size()); }
  // The name of placeholder Index (0-based); empty without placeholders.
  std::string ParamNames(int Index) const;
  const std::vector<int>& ParamIndices() const { return FParamIndices; }
  const std::vector<std::string>& ParamNamesArray() const { return FParamNamesArray; }

 private:
  UnicodeString FSQL;
  std::vector<int> FParamIndices;
  const TStrings* FParams;  // the owner's name list, not owned
  std::vector<std::string> FParamNamesArray;
};

class TZSQLStrings : public TStringList {
 public:
  TZSQLStrings();
  ~TZSQLStrings() override;

  bool ParamCheck() const { return FParamCheck; }
  void SetParamCheck(bool Value);
  char16_t ParamChar() const { return FParamChar; }
  // Raises "Invalid value for ParamChar : c" unless the tokenizer reads the
  // character as a symbol; the old character then stays.
  void SetParamChar(char16_t Value);
  bool MultiStatements() const { return FMultiStatements; }
  void SetMultiStatements(bool Value);
  // The owning dataset or script processor; it selects the tokenizer.
  TObject* Dataset() const { return FDataset; }
  void SetDataset(TObject* Value);

  int ParamCount() const { return FParams->Count(); }
  const std::string& ParamNames(int Index) const { return FParams->Get(Index); }
  int StatementCount() const { return static_cast<int>(FStatements.size()); }
  const TZSQLStatement* Statements(int Index) const { return FStatements.at(Index).get(); }
  // Index of Name in the name list without regard to letter case, or -1.
  int FindParam(const std::string& Name) const;

  // The driver tokenizer of the owner's connection, else a generic one.
  Ref<IZTokenizer> GetTokenizer() const;

 protected:
  void Changed() override;
  // The text as it was set, line ends included (a script may mix them, and a
  // quoted text spanning lines keeps its own), while no line was changed
  // since; each line joined with LineBreak otherwise.
  std::string GetTextStr() const override;
  void SetTextStr(const std::string& Value) override;

 private:
  void RebuildAll();
  void AddStatement(UnicodeString& SQL, std::vector<int>& ParamIndices);

  TObject* FDataset = nullptr;
  bool FParamCheck = true;
  std::vector<std::unique_ptr<TZSQLStatement>> FStatements;
  std::unique_ptr<TStringList> FParams;
  bool FMultiStatements = true;
  char16_t FParamChar = u':';
  std::string FText;  // as SetTextStr was given it, while FTextKept
  bool FTextKept = false;
  bool FSettingText = false;
};

}  // namespace tmx
