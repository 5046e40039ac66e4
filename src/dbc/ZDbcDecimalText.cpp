#include "src/dbc/ZDbcDecimalText.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcSQLLiterals.h"

namespace tmx {

namespace {

// Leading zeros of the whole part (one stays) and trailing zeros of the
// fraction (with the point when nothing is left of it) go.
std::string Trimmed(std::string Digits) {
  const std::size_t Point = Digits.find('.');
  if (Point != std::string::npos) {
    while (Digits.back() == '0') Digits.pop_back();
    if (Digits.back() == '.') Digits.pop_back();
  }
  const std::size_t Whole = std::min(Digits.find('.'), Digits.size());
  std::size_t Lead = 0;
  while (Lead + 1 < Whole && Digits[Lead] == '0') ++Lead;
  return Digits.substr(Lead);
}

}  // namespace

namespace {

// Digits a plain text may run to beside the point: more than any server's
// decimal holds (65 digits, or 38 with an exponent up to 125).
constexpr long MaxPlainDigits = 1000;

std::string_view TrimmedBlanks(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
  return Text;
}

// The plain text of a number's parts. Without an exponent the digits stay
// as written (the scale a server sent); with one they are worked into the
// digits and the zeros that mean nothing go ("1.50e1" -> "15", "-0e3" ->
// "0"). False, with TooLong set, when the point would move more than
// MaxPlainDigits places.
bool PlainOfParts(const TZNumberParts& Parts, std::string& Plain, bool& TooLong) {
  const std::string_view Sign = Parts.Negative ? "-" : "";
  if (Parts.Exponent == 0) {
    Plain.assign(Sign);
    Plain += Parts.Whole.empty() ? std::string_view("0") : Parts.Whole;
    if (!Parts.Fraction.empty()) (Plain += '.') += Parts.Fraction;
    return true;
  }
  std::string Digits(Parts.Whole);
  Digits += Parts.Fraction;
  if (Digits.find_first_not_of('0') == std::string::npos) {
    Plain = "0";
    return true;
  }
  const long Point = static_cast<long>(Parts.Whole.size()) + Parts.Exponent;
  if (Point > MaxPlainDigits || Point < -MaxPlainDigits) {
    TooLong = true;
    return false;
  }
  if (Point <= 0)
    Plain = "0." + std::string(static_cast<std::size_t>(-Point), '0') + Digits;
  else if (static_cast<std::size_t>(Point) >= Digits.size())
    Plain = Digits + std::string(static_cast<std::size_t>(Point) - Digits.size(), '0');
  else
    Plain = Digits.substr(0, static_cast<std::size_t>(Point)) + "." +
            Digits.substr(static_cast<std::size_t>(Point));
  Plain = Trimmed(std::move(Plain));
  if (Parts.Negative && Plain != "0") Plain.insert(0, Sign);
  return true;
}

// PlainDecimalText's work: number text with an exponent as plain digits;
// any other text, and a value of more than MaxPlainDigits digits beside the
// point (TooLong set), comes back unchanged.
RawByteString PlainDigits(const RawByteString& NumberText, bool& TooLong) {
  if (NumberText.find_first_of("eE") == RawByteString::npos) return NumberText;
  TZNumberParts Parts;
  std::string Plain;
  if (!SplitNumberText(NumberText, Parts) || !PlainOfParts(Parts, Plain, TooLong)) return NumberText;
  return Plain;
}

}  // namespace

RawByteString PlainDecimalText(const RawByteString& NumberText) {
  bool TooLong = false;
  return PlainDigits(NumberText, TooLong);
}

namespace {

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

}  // namespace

std::string DecimalTextAtScale(std::string_view Plain, int Scale) {
  const bool Negative = !Plain.empty() && Plain.front() == '-';
  if (Negative) Plain.remove_prefix(1);
  const std::size_t Point = std::min(Plain.find('.'), Plain.size());
  const std::string_view Fraction = Point < Plain.size() ? Plain.substr(Point + 1) : std::string_view();
  const std::size_t Places = std::min(static_cast<std::size_t>(std::max(Scale, 0)), Fraction.size());
  // The digits kept as one run, the point Places from its end; the first
  // digit dropped rounds it.
  std::string Digits(Plain.substr(0, Point));
  Digits += Fraction.substr(0, Places);
  if (Fraction.size() > Places && Fraction[Places] >= '5') {
    std::size_t I = Digits.size();
    while (I > 0 && Digits[I - 1] == '9') Digits[--I] = '0';
    if (I == 0)
      Digits.insert(0, 1, '1');
    else
      ++Digits[I - 1];
  }
  if (Digits.size() < Places + 1) Digits.insert(0, Places + 1 - Digits.size(), '0');
  std::string Text = Digits.substr(0, Digits.size() - Places);
  if (Places > 0) (Text += '.') += Digits.substr(Digits.size() - Places);
  if (Negative && Text.find_first_not_of("0.") != std::string::npos) Text.insert(0, 1, '-');
  return Text;
}

bool IsPlainDecimalText(std::string_view Text) {
  std::size_t I = !Text.empty() && Text[0] == '-' ? 1 : 0;
  const std::size_t WholeFrom = I;
  while (I < Text.size() && IsDigit(Text[I])) ++I;
  if (I == WholeFrom) return false;
  if (I == Text.size()) return true;
  if (Text[I] != '.' || ++I == Text.size()) return false;
  while (I < Text.size() && IsDigit(Text[I])) ++I;
  return I == Text.size();
}

namespace {

// The parts of a plain decimal text: its sign, its whole digits without
// leading zeros and its fraction digits without trailing zeros.
struct TDecimalParts {
  bool Negative = false;
  std::string_view Whole, Fraction;
};

TDecimalParts PartsOf(std::string_view Text) {
  TDecimalParts R;
  if (!Text.empty() && Text[0] == '-') {
    R.Negative = true;
    Text.remove_prefix(1);
  }
  const std::size_t Point = Text.find('.');
  R.Whole = Text.substr(0, Point);
  if (Point != std::string_view::npos) R.Fraction = Text.substr(Point + 1);
  while (!R.Whole.empty() && R.Whole.front() == '0') R.Whole.remove_prefix(1);
  while (!R.Fraction.empty() && R.Fraction.back() == '0') R.Fraction.remove_suffix(1);
  if (R.Whole.empty() && R.Fraction.empty()) R.Negative = false;  // -0 is 0
  return R;
}

int CompareMagnitude(const TDecimalParts& A, const TDecimalParts& B) {
  if (A.Whole.size() != B.Whole.size()) return A.Whole.size() < B.Whole.size() ? -1 : 1;
  if (const int C = A.Whole.compare(B.Whole)) return C < 0 ? -1 : 1;
  const int C = A.Fraction.compare(B.Fraction);
  return C < 0 ? -1 : C > 0 ? 1 : 0;
}

}  // namespace

bool PlainDecimalOf(std::string_view Text, std::string& Plain, bool* TooLong) {
  if (IsPlainDecimalText(Text)) {
    Plain.assign(Text);
    return true;
  }
  TZNumberParts Parts;
  bool Long = false;
  if (!SplitNumberText(TrimmedBlanks(Text), Parts)) return false;
  const bool Read = PlainOfParts(Parts, Plain, Long);
  if (TooLong != nullptr) *TooLong = Long;
  return Read;
}

std::string NonFiniteDecimalText(std::string_view Text) {
  Text = TrimmedBlanks(Text);
  std::string Word;
  for (const char C : Text) Word += static_cast<char>(C >= 'A' && C <= 'Z' ? C - 'A' + 'a' : C);
  const bool Negative = !Word.empty() && Word[0] == '-';
  if (!Word.empty() && (Word[0] == '-' || Word[0] == '+')) Word.erase(0, 1);
  if (Word == "nan") return "NaN";
  if (Word == "inf" || Word == "infinity") return Negative ? "-Infinity" : "Infinity";
  return "0";
}

namespace {

// Where a decimal text stands among the non-finite values: -1 -Infinity,
// 0 a number, 1 Infinity, 2 NaN.
int NonFiniteRank(std::string_view Text) {
  if (Text == "NaN") return 2;
  if (Text == "Infinity") return 1;
  if (Text == "-Infinity") return -1;
  return 0;
}

}  // namespace

int CompareDecimalText(std::string_view A, std::string_view B) {
  const int RankA = NonFiniteRank(A), RankB = NonFiniteRank(B);
  if (RankA != 0 || RankB != 0) return RankA < RankB ? -1 : RankA > RankB ? 1 : 0;
  const TDecimalParts PA = PartsOf(A), PB = PartsOf(B);
  if (PA.Negative != PB.Negative) return PA.Negative ? -1 : 1;
  const int C = CompareMagnitude(PA, PB);
  return PA.Negative ? -C : C;
}

bool DecimalTextIsZero(std::string_view Text) {
  if (NonFiniteRank(Text) != 0) return false;
  const TDecimalParts P = PartsOf(Text);
  return P.Whole.empty() && P.Fraction.empty();
}

RawByteString DecimalParamText(IZClientVariantManager* ClientVarManager, TZVariant& Value, TZSQLType Type) {
  const RawByteString Text = NumberToSQLText(ClientVarManager, Value, Type, TZNonFiniteFloatTexts{});
  bool TooLong = false;
  RawByteString Plain = PlainDigits(Text, TooLong);
  if (TooLong) throw EZSQLException("Value " + Text + " is out of the range of a decimal");
  return Plain;
}

Currency CurrencyParamValue(IZClientVariantManager* ClientVarManager, TZVariant& Value) {
  const RawByteString Text = DecimalParamText(ClientVarManager, Value, stCurrency);
  if (const std::optional<Currency> Amount = CurrencyOfDecimalText(Text)) return *Amount;
  throw EZSQLException("Value " + Text + " is out of the range of a currency");
}

namespace {

// A plain decimal as a whole number of units of 10^-Scale: its digits
// without the point (most significant first, no leading zeros) and sign.
struct TScaledDecimal {
  bool Negative = false;
  std::string Digits;
  std::size_t Scale = 0;
};

TScaledDecimal ScaledOf(std::string_view Text) {
  const TDecimalParts P = PartsOf(Text);
  TScaledDecimal R;
  R.Negative = P.Negative;
  R.Digits.assign(P.Whole);
  R.Digits.append(P.Fraction);
  R.Scale = P.Fraction.size();
  const std::size_t First = R.Digits.find_first_not_of('0');
  R.Digits.erase(0, First == std::string::npos ? R.Digits.size() : First);
  return R;
}

// Units of 10^-Scale to Scale.
void Rescale(TScaledDecimal& D, std::size_t Scale) {
  if (!D.Digits.empty()) D.Digits.append(Scale - D.Scale, '0');
  D.Scale = Scale;
}

int CompareDigits(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return A.size() < B.size() ? -1 : 1;
  const int C = A.compare(B);
  return C < 0 ? -1 : C > 0 ? 1 : 0;
}

std::string StripLeadingZeros(std::string Digits) {
  const std::size_t First = Digits.find_first_not_of('0');
  Digits.erase(0, First == std::string::npos ? Digits.size() : First);
  return Digits;
}

std::string AddDigits(const std::string& A, const std::string& B) {
  std::string R;
  int Carry = 0;
  for (std::size_t I = 0; I < std::max(A.size(), B.size()) || Carry != 0; ++I) {
    const int Sum = Carry + (I < A.size() ? A[A.size() - 1 - I] - '0' : 0) +
                    (I < B.size() ? B[B.size() - 1 - I] - '0' : 0);
    R.push_back(static_cast<char>('0' + Sum % 10));
    Carry = Sum / 10;
  }
  std::reverse(R.begin(), R.end());
  return StripLeadingZeros(std::move(R));
}

// A - B for A >= B.
std::string SubtractDigits(const std::string& A, const std::string& B) {
  std::string R;
  int Borrow = 0;
  for (std::size_t I = 0; I < A.size(); ++I) {
    int Digit = A[A.size() - 1 - I] - '0' - Borrow - (I < B.size() ? B[B.size() - 1 - I] - '0' : 0);
    Borrow = Digit < 0 ? 1 : 0;
    R.push_back(static_cast<char>('0' + Digit + 10 * Borrow));
  }
  std::reverse(R.begin(), R.end());
  return StripLeadingZeros(std::move(R));
}

std::string MultiplyDigits(const std::string& A, const std::string& B) {
  if (A.empty() || B.empty()) return {};
  std::vector<int> Sum(A.size() + B.size(), 0);
  for (std::size_t I = 0; I < A.size(); ++I)
    for (std::size_t J = 0; J < B.size(); ++J)
      Sum[A.size() - 1 - I + B.size() - 1 - J] += (A[I] - '0') * (B[J] - '0');
  std::string R;
  int Carry = 0;
  for (const int Column : Sum) {
    const int Value = Column + Carry;
    R.push_back(static_cast<char>('0' + Value % 10));
    Carry = Value / 10;
  }
  for (; Carry != 0; Carry /= 10) R.push_back(static_cast<char>('0' + Carry % 10));
  std::reverse(R.begin(), R.end());
  return StripLeadingZeros(std::move(R));
}

// The plain text of a scaled decimal, without zeros that mean nothing.
std::string TextOf(const TScaledDecimal& D) {
  std::string Digits = D.Digits;
  if (Digits.size() <= D.Scale) Digits.insert(0, D.Scale + 1 - Digits.size(), '0');
  std::string Text = Digits.substr(0, Digits.size() - D.Scale);
  std::string Fraction = Digits.substr(Digits.size() - D.Scale);
  while (!Fraction.empty() && Fraction.back() == '0') Fraction.pop_back();
  if (!Fraction.empty()) Text += "." + Fraction;
  if (D.Negative && Text != "0") Text.insert(0, "-");
  return Text;
}

// The signed sum of two decimals of one scale.
TScaledDecimal SignedSum(TScaledDecimal A, TScaledDecimal B) {
  const std::size_t Scale = std::max(A.Scale, B.Scale);
  Rescale(A, Scale);
  Rescale(B, Scale);
  TScaledDecimal R;
  R.Scale = Scale;
  if (A.Negative == B.Negative) {
    R.Digits = AddDigits(A.Digits, B.Digits);
    R.Negative = A.Negative;
  } else if (CompareDigits(A.Digits, B.Digits) >= 0) {
    R.Digits = SubtractDigits(A.Digits, B.Digits);
    R.Negative = A.Negative;
  } else {
    R.Digits = SubtractDigits(B.Digits, A.Digits);
    R.Negative = B.Negative;
  }
  return R;
}

}  // namespace

std::string AddDecimalText(std::string_view A, std::string_view B) {
  return TextOf(SignedSum(ScaledOf(A), ScaledOf(B)));
}

std::string SubtractDecimalText(std::string_view A, std::string_view B) {
  TScaledDecimal Negated = ScaledOf(B);
  Negated.Negative = !Negated.Negative;
  return TextOf(SignedSum(ScaledOf(A), Negated));
}

std::string MultiplyDecimalText(std::string_view A, std::string_view B) {
  const TScaledDecimal DA = ScaledOf(A), DB = ScaledOf(B);
  TScaledDecimal R;
  R.Negative = DA.Negative != DB.Negative;
  R.Digits = MultiplyDigits(DA.Digits, DB.Digits);
  R.Scale = DA.Scale + DB.Scale;
  return TextOf(R);
}

bool DivideDecimalText(std::string_view A, std::string_view B, std::string& Quotient) {
  TScaledDecimal DA = ScaledOf(A), DB = ScaledOf(B);
  if (DB.Digits.empty()) return false;
  // A / B = (A's units * 10^(Places + 1 + B.Scale - A.Scale)) / B's units,
  // in units of 10^-(Places + 1); the extra digit rounds.
  const std::size_t Places = DecimalQuotientPlaces + 1;
  std::string Dividend = DA.Digits;
  const long long Shift = static_cast<long long>(Places + DB.Scale) - static_cast<long long>(DA.Scale);
  if (Shift >= 0) {
    if (!Dividend.empty()) Dividend.append(static_cast<std::size_t>(Shift), '0');
  } else {
    Dividend.resize(Dividend.size() > static_cast<std::size_t>(-Shift) ? Dividend.size() + Shift : 0);
  }
  // Long division, one digit at a time.
  std::string Digits, Remainder;
  for (const char C : Dividend) {
    Remainder = StripLeadingZeros(Remainder + C);
    int Digit = 0;
    while (CompareDigits(Remainder, DB.Digits) >= 0) {
      Remainder = SubtractDigits(Remainder, DB.Digits);
      ++Digit;
    }
    Digits.push_back(static_cast<char>('0' + Digit));
  }
  Digits = StripLeadingZeros(std::move(Digits));
  const bool RoundUp = !Digits.empty() && Digits.back() >= '5';
  if (!Digits.empty()) Digits.pop_back();
  if (RoundUp) Digits = AddDigits(Digits, "1");
  TScaledDecimal R;
  R.Negative = DA.Negative != DB.Negative;
  R.Digits = std::move(Digits);
  R.Scale = DecimalQuotientPlaces;
  Quotient = TextOf(R);
  return true;
}

}  // namespace tmx
