#include "src/dbc/ZDbcSQLLiterals.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "platform/classes/CheckedNumbers.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZVariantManager.h"

namespace tmx {

namespace {

enum class TSQLCharClass { Other, Word, Operator, Either };

// Characters that continue a name, a number or a quoted text, and the
// characters servers join into operators and comments ("--", "/*", "#").
// "@" and "#" belong to names in some dialects (@variables, #temporary
// tables, Oracle's A#B) and to operators or comments in others; "[" and "]"
// open and close names in Transact-SQL: each takes a space beside a word and
// an operator alike.
TSQLCharClass ClassOf(char32_t C) {
  constexpr std::string_view WordMarks = "_$.'\"`";
  constexpr std::string_view OperatorMarks = "+-*/<>=~!%^&|?:";
  constexpr std::string_view EitherMarks = "@#[]";
  if (C >= 0x80 || (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'))
    return TSQLCharClass::Word;
  const char Ascii = static_cast<char>(C);
  if (WordMarks.find(Ascii) != std::string_view::npos) return TSQLCharClass::Word;
  if (OperatorMarks.find(Ascii) != std::string_view::npos) return TSQLCharClass::Operator;
  if (EitherMarks.find(Ascii) != std::string_view::npos) return TSQLCharClass::Either;
  return TSQLCharClass::Other;
}

bool WouldMerge(char32_t Before, char32_t After) {
  const TSQLCharClass B = ClassOf(Before);
  const TSQLCharClass A = ClassOf(After);
  if (B == TSQLCharClass::Other || A == TSQLCharClass::Other) return false;
  return B == A || B == TSQLCharClass::Either || A == TSQLCharClass::Either;
}

bool IsDigit(char32_t C) {
  return C >= '0' && C <= '9';
}

// Text ending in a number's exponent mark ("0E", "1.e"): a sign after it
// would be read as the exponent's.
template <class S>
bool EndsInExponentMark(const S& SQL) {
  const std::size_t N = SQL.size();
  return N >= 2 && (SQL[N - 1] == 'e' || SQL[N - 1] == 'E') && (IsDigit(SQL[N - 2]) || SQL[N - 2] == '.');
}

// Text ending in an exponent mark and its sign ("1.5E-"): digits after it
// would be read as the exponent's.
template <class S>
bool EndsInExponentSign(const S& SQL) {
  const std::size_t N = SQL.size();
  if (N < 3 || (SQL[N - 1] != '-' && SQL[N - 1] != '+')) return false;
  const char32_t Mark = static_cast<char32_t>(SQL[N - 2]);
  const char32_t Before = static_cast<char32_t>(SQL[N - 3]);
  return (Mark == 'e' || Mark == 'E') && (IsDigit(Before) || Before == '.');
}

template <class S>
bool EndsWithTwoMinus(const S& SQL) {
  const std::size_t N = SQL.size();
  return N >= 2 && SQL[N - 1] == '-' && SQL[N - 2] == '-';
}

template <class S>
void AppendSpaced(S& SQL, const S& Piece) {
  if (SQL.empty() || Piece.empty()) {
    SQL += Piece;
    return;
  }
  const char32_t First = static_cast<char32_t>(Piece.front());
  // After "--" a space would start a comment where "-- " is one (MySQL):
  // a negative number goes in parentheses instead.
  if (First == '-' && EndsWithTwoMinus(SQL)) {
    SQL += '(';
    SQL += Piece;
    SQL += ')';
    return;
  }
  if (WouldMerge(static_cast<char32_t>(SQL.back()), First) ||
      ((First == '-' || First == '+') && EndsInExponentMark(SQL)) ||
      ((IsDigit(First) || First == '.') && EndsInExponentSign(SQL)))
    SQL += ' ';
  SQL += Piece;
}

// A parameter behind a national-character prefix (N?): a quoted text joins
// the prefix; any other literal (NULL, a number) takes the prefix's place.
template <class S>
void AppendPrefixed(S& SQL, const S& Literal) {
  if (!Literal.empty() && Literal.front() == '\'') {
    SQL += Literal;
    return;
  }
  if (!SQL.empty() && (SQL.back() == 'N' || SQL.back() == 'n')) SQL.pop_back();
  AppendSpaced(SQL, Literal);
}

template <class S, class F>
S Compose(const std::vector<S>& Fragments, const TBooleanFlags& IsParam, const F& LiteralOf,
          const TBooleanFlags& Prefixed) {
  S Result;
  int ParamIndex = 0;
  bool AfterLiteral = false;
  for (std::size_t i = 0; i < Fragments.size(); ++i) {
    const bool Param = i < IsParam.size() && IsParam[i];
    if (Param && i < Prefixed.size() && Prefixed[i])
      AppendPrefixed(Result, LiteralOf(ParamIndex++));
    else if (Param)
      AppendSpaced(Result, LiteralOf(ParamIndex++));
    else if (AfterLiteral)
      AppendSpaced(Result, Fragments[i]);
    else
      Result += Fragments[i];
    // An empty fragment leaves the literal the last text ("?N?" splits into
    // "?", "", "N", "?": the N must not join the NULL before it).
    AfterLiteral = Param || (AfterLiteral && Fragments[i].empty());
  }
  return Result;
}

template <class T>
RawByteString ShortestText(T Value) {
  char Buf[64];
  const auto Result = std::to_chars(Buf, Buf + sizeof Buf, Value);
  return RawByteString(Buf, Result.ptr);
}

// A currency parameter's text: the value rounds as the decimal it was written
// as, to the four places a currency keeps; one beyond the currency range is
// refused.
RawByteString CurrencyText(Extended Value) {
  if (const std::optional<Currency> Amount = CurrencyOfFloat(Value)) return CurrencyDecimalText(*Amount);
  throw EZSQLException("Value " + ShortestFloatText(Value) + " is out of the range of a currency");
}

}  // namespace

void AppendSQLLiteral(RawByteString& SQL, const RawByteString& Literal) {
  AppendSpaced(SQL, Literal);
}
void AppendSQLLiteral(UnicodeString& SQL, const UnicodeString& Literal) {
  AppendSpaced(SQL, Literal);
}

RawByteString ComposeSQLWithLiterals(const TRawByteStringFragments& Fragments, const TBooleanFlags& IsParam,
                                     const std::function<RawByteString(int ParamIndex)>& LiteralOf,
                                     const TBooleanFlags& Prefixed) {
  return Compose(Fragments, IsParam, LiteralOf, Prefixed);
}

UnicodeString ComposeSQLWithLiterals(const TUnicodeStringFragments& Fragments, const TBooleanFlags& IsParam,
                                     const std::function<UnicodeString(int ParamIndex)>& LiteralOf,
                                     const TBooleanFlags& Prefixed) {
  return Compose(Fragments, IsParam, LiteralOf, Prefixed);
}

RawByteString FloatToSQLText(Extended Value, const TZNonFiniteFloatTexts& NonFinite) {
  if (std::isfinite(Value)) {
    const double AsDouble = static_cast<double>(Value);
    return static_cast<Extended>(AsDouble) == Value ? ShortestText(AsDouble) : ShortestText(Value);
  }
  const RawByteString& Text =
      std::isnan(Value) ? NonFinite.NaN : (Value > 0 ? NonFinite.Infinity : NonFinite.NegativeInfinity);
  if (Text.empty())
    throw EZSQLException(u"The server has no value for " + UnicodeString(std::isnan(Value) ? u"NaN"
                                                                         : Value > 0       ? u"Infinity"
                                                                                           : u"-Infinity"));
  return Text;
}

RawByteString NumberToSQLText(IZClientVariantManager* ClientVarManager, TZVariant& Value, TZSQLType Type,
                              const TZNonFiniteFloatTexts& NonFinite) {
  if (Value.VType == vtInteger)
    return Type == stULong ? IntToRaw(static_cast<std::uint64_t>(Value.VInteger)) : IntToRaw(Value.VInteger);
  if (Value.VType == vtUInteger) return IntToRaw(Value.VUInteger);
  if (Value.VType != vtFloat) return ClientVarManager->GetAsRawByteString(Value);
  const Extended Number = Value.VFloat;
  if (!std::isfinite(Number)) return FloatToSQLText(Number, NonFinite);
  if (Type == stCurrency) return CurrencyText(Number);
  // A float parameter: the float's own shortest digits, not its double's.
  if (Type == stFloat && static_cast<Extended>(static_cast<float>(Number)) == Number)
    return ShortestText(static_cast<float>(Number));
  return FloatToSQLText(Number, NonFinite);
}

}  // namespace tmx
