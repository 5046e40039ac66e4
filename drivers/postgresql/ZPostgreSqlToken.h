// The PostgreSQL dialect of the SQL tokenizer and statement analyser.
//
// String literals take backslash escapes only while the server's
// standard_conforming_strings is off (each tokenizer carries the flag its
// connection gives it); dollar-quoted strings; nested block comments;
// double-quoted identifiers are words; the pattern-match operators; no
// hexadecimal number literals.
#pragma once

#include "src/core/ZGenericSqlAnalyser.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZMySqlQuoteState.h"
#include "src/core/ZTokenizer.h"

namespace tmx {

// What a PostgreSQL tokenizer adds to IZTokenizer (queried from it).
class IZPostgreSQLTokenizer : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("82392175-9065-4048-9974-EE1253B921B4");
  virtual void SetStandardConformingStrings(bool Value) = 0;
};

class TZPostgreSQLQuoteState : public TZMySQLQuoteState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
  void SetStandardConformingStrings(bool Value) { FStandardConformingStrings = Value; }
  // Reads an escape-string constant (E'...') whose prefix and quote were
  // read: backslash escapes count whatever the flag says.
  TZToken EscapeStringConstant(TTokenizerStream& stream, char16_t prefix);

 protected:
  // Reads the rest of a quoted token (quotes kept, nothing unescaped).
  void GetQuotedString(TTokenizerStream& stream, char16_t quoteChar, bool escapeSyntax, UnicodeString& value);
  void GetQuotedStringWithModifier(TTokenizerStream& stream, char16_t firstChar, UnicodeString& value);

 private:
  bool FStandardConformingStrings = false;
};

// Block comments nest.
class TZPostgreSQLCommentState : public TZGenericSQLCommentState {
 public:
  void GetMultiLineComment(TTokenizerStream& stream, UnicodeString& value) override;
};

// One-character symbols, the comparison and pattern-match operators, and
// dollar-quoted strings starting at "$".
class TZPostgreSQLSymbolState : public TZSymbolState {
 public:
  TZPostgreSQLSymbolState();
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
};

// Letters, digits, "_", "$" and every character from 192. An "E" directly
// followed by a quote opens an escape-string constant instead.
class TZPostgreSQLWordState : public TZGenericSQLWordState {
 public:
  TZPostgreSQLWordState();
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
};

class TZPostgreSQLTokenizer : public TZTokenizer, public virtual IZPostgreSQLTokenizer {
 public:
  TZPostgreSQLTokenizer() : TZTokenizer(NoStates{}) { Init(); }
  void SetStandardConformingStrings(bool Value) override;

 protected:
  void CreateTokenStates() override;
  bool ImplementsGuid(const TGUID& IId) const override {
    return GuidIsOneOf<IZPostgreSQLTokenizer>(IId) || TZTokenizer::ImplementsGuid(IId);
  }

 private:
  static const TZCharacterStateTable& PostgreSQLCharacterTable();
};

class TZPostgreSQLStatementAnalyser : public TZGenericStatementAnalyser {
 public:
  TZPostgreSQLStatementAnalyser();
};

}  // namespace tmx
