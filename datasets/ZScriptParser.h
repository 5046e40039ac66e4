// The SQL script parser: cuts the text of a script into single statements.
//
// The caller hands it the tokenizer of the database that will run the
// statements, so that quoted strings, quoted identifiers and comments follow
// that dialect and a delimiter inside them is never seen. Text can be fed in
// one piece or line by line: the unterminated tail of one call is continued
// by the next.
//
// Five ways of ending a statement (TZDelimiterType):
//   dtDefault    ";" (the Delimiter property is ignored and reset to ";")
//   dtDelimiter  the current delimiter, changed by a "DELIMITER x" directive
//   dtGo         a "GO" token
//   dtSetTerm    the current delimiter, changed by a "SET TERM x" statement
//   dtEmptyLine  an empty line; a ";" at the very end of a statement is dropped
// "DELIMITER" and "GO" are recognised only as the first token of a statement
// or of a line, so that a column named "go" never cuts a statement.
#pragma once

#include <vector>

#include "platform/classes/Object.h"
#include "platform/classes/RefCounted.h"
#include "platform/classes/Types.h"
#include "src/core/ZTokenizer.h"

namespace tmx {

enum TZDelimiterType { dtDefault, dtDelimiter, dtGo, dtSetTerm, dtEmptyLine };

class TZSQLScriptParser : public TObject {
 public:
  TZSQLScriptParser() = default;
  explicit TZSQLScriptParser(Ref<IZTokenizer> Tokenizer) : FTokenizer(std::move(Tokenizer)) {}

  // Empties the statements and the tail and sets the delimiter back to ";".
  void Clear();
  // Empties the statements of the last call only.
  void ClearCompleted();
  // Empties the statements and the tail.
  void ClearUncompleted();

  // Parses Text as the continuation of UncompletedStatement. Afterwards the
  // statements are those completed during this call.
  void ParseText(const UnicodeString& Text);
  // ParseText of a line feed, Line and a line feed.
  void ParseLine(const UnicodeString& Line);

  int StatementCount() const { return static_cast<int>(FStatements.size()); }
  const UnicodeString& GetStatement(int Index) const { return FStatements.at(Index); }
  const UnicodeString& Statements(int Index) const { return GetStatement(Index); }

  const UnicodeString& Delimiter() const { return FDelimiter; }
  void SetDelimiter(const UnicodeString& Value) { FDelimiter = Value; }
  TZDelimiterType DelimiterType() const { return FDelimiterType; }
  void SetDelimiterType(TZDelimiterType Value) { FDelimiterType = Value; }
  bool CleanupStatements() const { return FCleanupStatements; }
  void SetCleanupStatements(bool Value) { FCleanupStatements = Value; }
  const Ref<IZTokenizer>& Tokenizer() const { return FTokenizer; }
  void SetTokenizer(Ref<IZTokenizer> Value) { FTokenizer = std::move(Value); }
  const UnicodeString& UncompletedStatement() const { return FUncompletedStatement; }

 private:
  class TParseRun;

  UnicodeString FDelimiter = u";";
  TZDelimiterType FDelimiterType = dtDefault;
  bool FCleanupStatements = true;
  Ref<IZTokenizer> FTokenizer;
  UnicodeString FUncompletedStatement;
  std::vector<UnicodeString> FStatements;
};

}  // namespace tmx
