#include "src/dbc/ZDbcDecimalText.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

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

}  // namespace tmx
