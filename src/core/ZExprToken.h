// The tokenizer of the filter-expression language: "-" is an operator,
// names may start with "_", numbers have exponents, quoted text knows
// backslash escapes and a double-quoted text is a name.
#pragma once

#include "src/core/ZTokenizer.h"

namespace tmx {

class TZExpressionNumberState : public TZNumberState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
};

class TZExpressionQuoteState : public TZQuoteState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
  UnicodeString EncodeString(const UnicodeString& value, char16_t quoteChar) override;
  UnicodeString DecodeString(const UnicodeString& value, char16_t quoteChar) override;
};

// Only "/*" comments; "--" is two minus signs.
class TZExpressionCommentState : public TZCppCommentState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
};

class TZExpressionSymbolState : public TZSymbolState {
 public:
  TZExpressionSymbolState();
};

class TZExpressionWordState : public TZWordState {
 public:
  TZExpressionWordState();
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
};

class TZExpressionTokenizer : public TZTokenizer {
 public:
  TZExpressionTokenizer() : TZTokenizer(NoStates{}) { Init(); }

 protected:
  explicit TZExpressionTokenizer(NoStates) : TZTokenizer(NoStates{}) {}
  void CreateTokenStates() override;
  static const TZCharacterStateTable& ExpressionCharacterTable();
};

}  // namespace tmx
