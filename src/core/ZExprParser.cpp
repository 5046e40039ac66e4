/*
 * Turns the text of a filter expression into a list of postfix tokens plus the distinct names it
 * mentions. Parse trims the text, has the tokenizer split it and stores typed infix tokens in
 * FInitialTokens; the SyntaxAnalyse methods then walk that list through the shared cursor
 * FTokenIndex. A binary level first lets the next tighter level emit the operands and appends its
 * own operator afterwards, so "a + b * 2" comes out as a b 2 * +. Brackets and call arguments
 * re-enter the top level. A failure at either stage clears the parser and rethrows.
 */
#include "src/core/ZExprParser.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "src/core/ZExpression.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZMessages.h"
#include "src/core/ZSysUtils.h"
#include "src/core/ZVariantManager.h"

namespace tmx {

using ET = TZExpressionTokenType;

namespace {

// A number literal with its text riding along: a caller comparing exact
// decimals reads every digit written, which no float keeps.
TZVariant NumberWithText(const UnicodeString& Text) {
  TZVariant Value = EncodeFloat(SQLStrToFloat(Text));
  Value.VString = Text;
  return Value;
}

struct OperatorEntry {
  const char16_t* text;
  ET type;
};

// Spellings of the operators, searched from the first entry.
constexpr OperatorEntry kOperators[25] = {{u"(", ET::ttLeftBrace},
                                          {u")", ET::ttRightBrace},
                                          {u"[", ET::ttLeftSquareBrace},
                                          {u"]", ET::ttRightSquareBrace},
                                          {u"+", ET::ttPlus},
                                          {u"-", ET::ttMinus},
                                          {u"*", ET::ttStar},
                                          {u"/", ET::ttSlash},
                                          {u"%", ET::ttProcent},
                                          {u"^", ET::ttPower},
                                          {u"=", ET::ttEqual},
                                          {u"<>", ET::ttNotEqual},
                                          {u"!=", ET::ttNotEqual},
                                          {u">", ET::ttMore},
                                          {u"<", ET::ttLess},
                                          {u">=", ET::ttEqualMore},
                                          {u"<=", ET::ttEqualLess},
                                          {u"AND", ET::ttAnd},
                                          {u"OR", ET::ttOr},
                                          {u"XOR", ET::ttXor},
                                          {u"NOT", ET::ttNot},
                                          {u"IS", ET::ttIs},
                                          {u"NULL", ET::ttNull},
                                          {u"LIKE", ET::ttLike},
                                          {u",", ET::ttComma}};

// Compares exactly, so keywords must be in upper case before they get here. On a miss type keeps
// its old value, and the callers raise an error.
bool FindOperator(const UnicodeString& text, ET& type) {
  for (const OperatorEntry& e : kOperators)
    if (text == e.text) {
      type = e.type;
      return true;
    }
  return false;
}

UnicodeString AsciiUpper(const UnicodeString& s) {
  UnicodeString r = s;
  for (char16_t& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

// Equal without regard to letter case (Unicode case folding).
bool SameTextFolded(const UnicodeString& a, const UnicodeString& b) {
  // ICU folds fully, so "Straße" and "STRASSE" count as the same name.
  UErrorCode status = U_ZERO_ERROR;
  return u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                          reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()),
                          U_FOLD_CASE_DEFAULT, &status) == 0;
}

UnicodeString TrimControls(const UnicodeString& s) {
  std::size_t start = 0, end = s.size();
  while (start < end && s[start] <= u' ') ++start;
  while (end > start && s[end - 1] <= u' ') --end;
  // For a text of blanks only, start has reached end, and the result is empty.
  return s.substr(start, end - start);
}

// The outermost SyntaxAnalyse call counts too: 255 nested brackets still parse, the 256th raises.
constexpr int kMaxNesting = 256;

[[noreturn]] void RaiseParseError(const std::string& message) {
  throw TZParseError(message);
}

}  // namespace

// Resets the depth as well, because an error thrown inside SyntaxAnalyse skips the decrement at
// its end. The tokenizer is kept.
void TZExpressionParser::Clear() {
  FExpression.clear();
  FInitialTokens.clear();
  FResultTokens.clear();
  FVariables.clear();
  FTokenIndex = 0;
  FDepth = 0;
}

// Keeps the first spelling and the order of first appearance: "Name = NAME" leaves the single
// entry Name.
void TZExpressionParser::AddVariableName(const UnicodeString& Name) {
  for (const UnicodeString& known : FVariables)
    if (SameTextFolded(known, Name)) return;
  FVariables.push_back(Name);
}

void TZExpressionParser::TokenizeExpression() {
  // toSkipWhitespaces, toSkipComments, toSkipEOF, toDecodeStrings.
  std::unique_ptr<TZTokenList> tokens =
      FTokenizer->TokenizeBufferToList(FExpression, TZTokenOptions::FromBits(0x4E));
  for (const TZToken& token : tokens->Items()) {
    ET type = ET::ttUnknown;
    TZVariant value;
    switch (token.TokenType) {
      case ttFloat:
        type = ET::ttConstant;
        value = NumberWithText(token.Value);
        break;
      case ttInteger: {
        // An integer past 64 bits ("-9223372036854775808" is the minus of
        // one) is a number all the same, as if written with a point.
        type = ET::ttConstant;
        std::int32_t code;
        const std::int64_t integer = ValInt64Unicode(token.Value.c_str(), code);
        value = code == 0 ? EncodeInteger(integer) : NumberWithText(token.Value);
        break;
      }
      case ttQuoted:
        type = ET::ttConstant;
        value = EncodeString(token.Value);
        break;
      case ttWord:
        type = ET::ttVariable;
        value = EncodeString(token.Value);
        // Calls are recognised only later, in SyntaxAnalyse6, so the name of a function lands in
        // FVariables as well.
        AddVariableName(token.Value);
        break;
      case ttKeyword: {
        // Only the copy is upper-cased; an error message quotes the word as it was typed. TRUE and
        // FALSE are tested first because kOperators has no entry for them.
        const UnicodeString upper = AsciiUpper(token.Value);
        if (upper == u"TRUE" || upper == u"FALSE") {
          type = ET::ttConstant;
          value = EncodeBoolean(upper == u"TRUE");
        } else if (!FindOperator(upper, type)) {
          RaiseParseError(FormatExprMessage(SUnknownSymbol, token.Value));
        }
        break;
      }
      case ttSymbol:
        if (!FindOperator(token.Value, type)) RaiseParseError(FormatExprMessage(SUnknownSymbol, token.Value));
        break;
      case ttTime:
      case ttDate:
      case ttDateTime: {
        UnicodeString text = token.Value;
        // The length test keeps a lone quote character from counting as both the opening and the
        // closing one.
        if (text.size() >= 2 && (text.front() == u'\'' || text.front() == u'"') &&
            text.back() == text.front())
          text = text.substr(1, text.size() - 2);
        TDateTime dateTime = 0;
        // A bad date raises EConvertError, not TZParseError; Parse clears its state and passes
        // either one on unchanged.
        if (!TryLocaleTextToDateTime(text, token.TokenType, dateTime))
          throw EConvertError(FormatExprMessage("\"%s\" is not a valid date and time", token.Value));
        type = ET::ttConstant;
        value = EncodeDateTime(dateTime);
        // The text is kept as the token had it, quotes included, next to the converted value.
        value.VString = token.Value;
        break;
      }
      default:
        RaiseParseError(FormatExprMessage(SUnknownSymbol, token.Value));
    }
    FInitialTokens.emplace_back(type, value);
  }
}

void TZExpressionParser::Parse(const UnicodeString& Expression) {
  Clear();
  FExpression = TrimControls(Expression);
  // A blank text is no error: it leaves the result and the variable list empty.
  if (FExpression.empty()) return;
  try {
    TokenizeExpression();
    SyntaxAnalyse();
    // SyntaxAnalyse stops at the first token it cannot use. In "a b" it returns with b still
    // unread, which has to be an error, or the rest of the text would be silently ignored.
    if (HasMoreTokens())
      RaiseParseError(
          FormatExprMessage(SSyntaxErrorNear, SoftVarManager()->GetAsString(GetToken()->Value())));
  } catch (...) {
    // A text that does not parse leaves no partial expression to evaluate.
    Clear();
    throw;
  }
}

// The pointer stays valid after ShiftToken, since FInitialTokens does not grow once tokenizing is
// done. SyntaxAnalyse6 relies on that.
TZExpressionToken* TZExpressionParser::GetToken() {
  return HasMoreTokens() ? &FInitialTokens[static_cast<std::size_t>(FTokenIndex)] : nullptr;
}

TZExpressionToken* TZExpressionParser::GetNextToken() {
  const std::size_t next = static_cast<std::size_t>(FTokenIndex) + 1;
  return next < FInitialTokens.size() ? &FInitialTokens[next] : nullptr;
}

// Matches the whole sequence or nothing: the cursor moves only after the last type has matched, so
// a caller can try one sequence after another from the same place.
bool TZExpressionParser::CheckTokenTypes(std::initializer_list<TZExpressionTokenType> Types) {
  std::size_t index = static_cast<std::size_t>(FTokenIndex);
  for (ET type : Types) {
    if (index >= FInitialTokens.size() || FInitialTokens[index].TokenType() != type) return false;
    ++index;
  }
  FTokenIndex = static_cast<int>(index);
  return true;
}

// False at the end of the tokens, which is what ends the operator loops below.
bool TZExpressionParser::CurrentIs(TZExpressionTokenType Type) {
  const TZExpressionToken* token = GetToken();
  return token && token->TokenType() == Type;
}

// Called on entry to each level, so an operator without a right operand, as in "a +", reports an
// unexpected end instead of reading past the list.
void TZExpressionParser::RequireToken() {
  if (!HasMoreTokens()) RaiseParseError(SUnexpectedExprEnd);
}

void TZExpressionParser::Append(TZExpressionTokenType Type, const TZVariant& Value) {
  FResultTokens.emplace_back(Type, Value);
}

// Level 0: AND, OR and XOR on one level, left to right. Parentheses and
// calls come back here; their nesting is bounded so that a hostile filter
// text raises a syntax error instead of exhausting the stack.
void TZExpressionParser::SyntaxAnalyse() {
  if (FDepth >= kMaxNesting) RaiseParseError(SSyntaxError);
  ++FDepth;
  RequireToken();
  SyntaxAnalyse1();
  // With one level for all three, "a OR b AND c" gives a b OR c AND, that is (a OR b) AND c.
  while (CurrentIs(ET::ttAnd) || CurrentIs(ET::ttOr) || CurrentIs(ET::ttXor)) {
    const ET type = GetToken()->TokenType();
    ShiftToken();
    SyntaxAnalyse1();
    Append(type);
  }
  --FDepth;
}

// Level 1: one prefix NOT.
void TZExpressionParser::SyntaxAnalyse1() {
  RequireToken();
  if (CurrentIs(ET::ttNot)) {
    ShiftToken();
    // The operand is a whole comparison: "NOT a = b" gives a b = NOT. A second NOT directly after
    // the first finds no operand in SyntaxAnalyse6 and raises a syntax error.
    SyntaxAnalyse2();
    Append(ET::ttNot);
  } else {
    SyntaxAnalyse2();
  }
}

// Level 2: comparisons.
void TZExpressionParser::SyntaxAnalyse2() {
  RequireToken();
  SyntaxAnalyse3();
  for (;;) {
    const TZExpressionToken* token = GetToken();
    if (!token) return;
    const ET type = token->TokenType();
    // Comparisons chain to the left: "a < b < c" gives a b < c <. Any other token is left for the
    // level above.
    if (type != ET::ttEqual && type != ET::ttNotEqual && type != ET::ttMore && type != ET::ttLess &&
        type != ET::ttEqualMore && type != ET::ttEqualLess)
      return;
    ShiftToken();
    SyntaxAnalyse3();
    Append(type);
  }
}

// Level 3: "+", "-", LIKE, NOT LIKE, IS NULL, IS NOT NULL.
void TZExpressionParser::SyntaxAnalyse3() {
  RequireToken();
  SyntaxAnalyse4();
  for (;;) {
    if (CurrentIs(ET::ttPlus) || CurrentIs(ET::ttMinus) || CurrentIs(ET::ttLike)) {
      const ET type = GetToken()->TokenType();
      ShiftToken();
      SyntaxAnalyse4();
      Append(type);
    } else if (CheckTokenTypes({ET::ttNot, ET::ttLike})) {
      SyntaxAnalyse4();
      Append(ET::ttNotLike);
    } else if (CheckTokenTypes({ET::ttIs, ET::ttNull})) {
      Append(ET::ttIsNull);
    } else if (CheckTokenTypes({ET::ttIs, ET::ttNot, ET::ttNull})) {
      Append(ET::ttIsNotNull);
    } else {
      return;
    }
  }
}

// Level 4: "*", "/", "%".
void TZExpressionParser::SyntaxAnalyse4() {
  RequireToken();
  SyntaxAnalyse5();
  // Equal operators group from the left: "a / b * c" gives a b / c *.
  while (CurrentIs(ET::ttStar) || CurrentIs(ET::ttSlash) || CurrentIs(ET::ttProcent)) {
    const ET type = GetToken()->TokenType();
    ShiftToken();
    SyntaxAnalyse5();
    Append(type);
  }
}

// Level 5: "^", left to right.
void TZExpressionParser::SyntaxAnalyse5() {
  RequireToken();
  SyntaxAnalyse6();
  // "2 ^ 3 ^ 2" gives 2 3 ^ 2 ^, so it means (2 ^ 3) ^ 2, 64 and not 512.
  while (CurrentIs(ET::ttPower)) {
    ShiftToken();
    SyntaxAnalyse6();
    Append(ET::ttPower);
  }
}

// Level 6: one sign, then an operand: a name, a literal, a call or a
// parenthesised expression.
void TZExpressionParser::SyntaxAnalyse6() {
  RequireToken();
  bool unary = false;
  // A plus sign is dropped without output. The sign binds tighter than "^": "-2 ^ 2" gives 2
  // ttUnary 2 ^, the square of minus two.
  if (CurrentIs(ET::ttPlus)) {
    ShiftToken();
  } else if (CurrentIs(ET::ttMinus)) {
    GetToken()->SetTokenType(ET::ttUnary);
    ShiftToken();
    unary = true;
  }
  RequireToken();
  TZExpressionToken* token = GetToken();
  if (token->TokenType() == ET::ttVariable) {
    // A name is a call only if an opening bracket follows directly in the token list; otherwise it
    // stays a variable.
    const TZExpressionToken* next = GetNextToken();
    if (next && next->TokenType() == ET::ttLeftBrace) token->SetTokenType(ET::ttFunction);
  }
  switch (token->TokenType()) {
    case ET::ttVariable:
    case ET::ttConstant:
      ShiftToken();
      Append(token->TokenType(), token->Value());
      break;
    case ET::ttLeftBrace:
      ShiftToken();
      // The inner expression writes straight to FResultTokens. The brackets themselves leave no
      // token, as the postfix order already holds the grouping.
      SyntaxAnalyse();
      RequireToken();
      if (!CurrentIs(ET::ttRightBrace)) RaiseParseError(SRightBraceExpected);
      ShiftToken();
      break;
    case ET::ttFunction: {
      const TZVariant name = token->Value();
      ShiftToken();
      if (!CurrentIs(ET::ttLeftBrace)) RaiseParseError(SInternalError);
      std::int64_t count = 0;
      do {
        // Steps over the opening bracket on the first pass and over a comma on later ones. A
        // closing bracket right after the opening one leaves count at 0.
        ShiftToken();
        if (!HasMoreTokens() || CurrentIs(ET::ttRightBrace)) break;
        ++count;
        SyntaxAnalyse();
      } while (CurrentIs(ET::ttComma));
      RequireToken();
      if (!CurrentIs(ET::ttRightBrace)) RaiseParseError(SRightBraceExpected);
      ShiftToken();
      // The argument count goes between the arguments and the function: "Max(a, 3)" gives a 3 2
      // Max. Whoever evaluates the list reads the count before the arguments.
      Append(ET::ttConstant, EncodeInteger(count));
      Append(ET::ttFunction, name);
      break;
    }
    default:
      RaiseParseError(SSyntaxError);
  }
  // Comes after the operand, including a bracketed one or a call: "-(a + b)" gives a b + ttUnary.
  if (unary) Append(ET::ttUnary);
}

}  // namespace tmx
