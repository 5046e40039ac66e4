// The parser of the filter-expression language: tokens in, postfix tokens
// out, by recursive descent over seven precedence levels.
#pragma once

#include <vector>

#include "platform/classes/Exception.h"
#include "src/core/ZTokenizer.h"
#include "src/core/ZVariant.h"

namespace tmx {

// Types of both the infix and the postfix tokens. Brackets, the comma, ttIs and ttNull occur only
// in the infix list; ttNotLike, ttIsNull and ttIsNotNull are made by the parser out of several
// infix tokens and occur only in the postfix list.
enum class TZExpressionTokenType {
  ttUnknown,
  ttLeftBrace,
  ttRightBrace,
  ttLeftSquareBrace,
  ttRightSquareBrace,
  ttPlus,
  ttMinus,
  ttStar,
  ttSlash,
  ttProcent,
  ttPower,
  ttEqual,
  ttNotEqual,
  ttMore,
  ttLess,
  ttEqualMore,
  ttEqualLess,
  ttAnd,
  ttOr,
  ttXor,
  ttIs,
  ttNull,
  ttNot,
  ttLike,
  ttNotLike,
  ttIsNull,
  ttIsNotNull,
  ttComma,
  // A minus in sign position, retyped from ttMinus by the parser.
  ttUnary,
  // A ttVariable followed by an opening bracket. In the postfix list a constant with the argument
  // count stands right before it.
  ttFunction,
  ttVariable,
  ttConstant
};

class TZParseError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "TZParseError"; }
};

// One parsed token. Name tokens keep the name as written in Name; the
// evaluator caches a resolved position in Value.
class TZExpressionToken {
 public:
  TZExpressionToken(TZExpressionTokenType TokenType, const TZVariant& Value)
      : FTokenType(TokenType), FValue(Value) {
    // Tests the type, not just the text, so a number or date that carries its source text in
    // VString gets no name.
    if (Value.VType == vtString) FName = Value.VString;
  }
  TZExpressionTokenType TokenType() const { return FTokenType; }
  void SetTokenType(TZExpressionTokenType v) { FTokenType = v; }
  const TZVariant& Value() const { return FValue; }
  // Leaves FName alone, so the name outlives a replaced value.
  void SetValue(const TZVariant& v) { FValue = v; }
  const UnicodeString& Name() const { return FName; }

 private:
  TZExpressionTokenType FTokenType;
  TZVariant FValue;
  UnicodeString FName;
};

// Holds the outcome of the latest Parse. The references it hands out show changed contents after
// the next Parse or Clear.
class TZExpressionParser {
 public:
  explicit TZExpressionParser(const Ref<IZTokenizer>& Tokenizer) : FTokenizer(Tokenizer) {}

  void Parse(const UnicodeString& Expression);
  void Clear();

  const Ref<IZTokenizer>& Tokenizer() const { return FTokenizer; }
  // Takes effect at the next Parse; existing results stay.
  void SetTokenizer(const Ref<IZTokenizer>& Value) { FTokenizer = Value; }
  const UnicodeString& Expression() const { return FExpression; }
  // Writable so that an evaluator can store values in the tokens through SetValue.
  std::vector<TZExpressionToken>& ResultTokens() { return FResultTokens; }
  const std::vector<TZExpressionToken>& ResultTokens() const { return FResultTokens; }
  const std::vector<UnicodeString>& Variables() const { return FVariables; }

 private:
  void TokenizeExpression();
  void SyntaxAnalyse();
  void SyntaxAnalyse1();
  void SyntaxAnalyse2();
  void SyntaxAnalyse3();
  void SyntaxAnalyse4();
  void SyntaxAnalyse5();
  void SyntaxAnalyse6();

  bool HasMoreTokens() const { return FTokenIndex < static_cast<int>(FInitialTokens.size()); }
  TZExpressionToken* GetToken();
  TZExpressionToken* GetNextToken();
  void ShiftToken() { ++FTokenIndex; }
  bool CheckTokenTypes(std::initializer_list<TZExpressionTokenType> Types);
  bool CurrentIs(TZExpressionTokenType Type);
  void RequireToken();
  void Append(TZExpressionTokenType Type, const TZVariant& Value = TZVariant());
  void AddVariableName(const UnicodeString& Name);

  Ref<IZTokenizer> FTokenizer;
  UnicodeString FExpression;
  // Infix tokens in source order; FTokenIndex points into this list.
  std::vector<TZExpressionToken> FInitialTokens;
  int FTokenIndex = 0;
  std::vector<TZExpressionToken> FResultTokens;
  std::vector<UnicodeString> FVariables;
  int FDepth = 0;  // nesting of parentheses and calls being parsed
};

}  // namespace tmx
