#include "src/dbc/ZDbcDecimalText.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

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

// PlainDecimalText's work. A value whose exponent would write more digits
// than MaxPlainDigits comes back unchanged with TooLong set.
RawByteString PlainDigits(const RawByteString& NumberText, bool& TooLong) {
  const std::size_t E = NumberText.find_first_of("eE");
  if (E == RawByteString::npos) return NumberText;
  std::string_view ExponentText(NumberText.data() + E + 1, NumberText.size() - E - 1);
  // One sign only: "1e+-5" is no number.
  const bool Plus = !ExponentText.empty() && ExponentText.front() == '+';
  if (Plus) ExponentText.remove_prefix(1);
  if (Plus && !ExponentText.empty() && (ExponentText.front() == '-' || ExponentText.front() == '+'))
    return NumberText;
  int Exponent = 0;
  const auto Read = std::from_chars(ExponentText.data(), ExponentText.data() + ExponentText.size(), Exponent);
  if (Read.ec != std::errc() || Read.ptr != ExponentText.data() + ExponentText.size()) return NumberText;
  std::string_view Mantissa(NumberText.data(), E);
  const bool Negative = !Mantissa.empty() && Mantissa.front() == '-';
  if (!Mantissa.empty() && (Mantissa.front() == '-' || Mantissa.front() == '+')) Mantissa.remove_prefix(1);
  std::string Digits;
  long Point = -1;
  for (const char C : Mantissa) {
    if (C == '.' && Point < 0) {
      Point = static_cast<long>(Digits.size());
    } else if (C >= '0' && C <= '9') {
      Digits += C;
    } else {
      return NumberText;
    }
  }
  if (Digits.empty()) return NumberText;
  if (Digits.find_first_not_of('0') == std::string::npos) return "0";
  if (Point < 0) Point = static_cast<long>(Digits.size());
  Point += Exponent;
  if (Point > MaxPlainDigits || Point < -MaxPlainDigits) {
    TooLong = true;
    return NumberText;
  }
  std::string Plain;
  if (Point <= 0)
    Plain = "0." + std::string(static_cast<std::size_t>(-Point), '0') + Digits;
  else if (static_cast<std::size_t>(Point) >= Digits.size())
    Plain = Digits + std::string(static_cast<std::size_t>(Point) - Digits.size(), '0');
  else
    Plain = Digits.substr(0, static_cast<std::size_t>(Point)) + "." +
            Digits.substr(static_cast<std::size_t>(Point));
  Plain = Trimmed(std::move(Plain));
  return Negative && Plain != "0" ? "-" + Plain : Plain;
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

bool PlainDecimalOf(std::string_view Text, std::string& Plain) {
  if (IsPlainDecimalText(Text)) {
    Plain.assign(Text);
    return true;
  }
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
  std::string Work(Text);
  if (!Work.empty() && Work[0] == '+') Work.erase(0, 1);
  const bool Negative = !Work.empty() && Work[0] == '-';
  const std::size_t From = Negative ? 1 : 0;
  // A decimal comma, when there is no point; a bare point gets its zero.
  if (Work.find('.') == std::string::npos) {
    const std::size_t Comma = Work.find(',');
    if (Comma != std::string::npos) Work[Comma] = '.';
  }
  if (From < Work.size() && Work[From] == '.') Work = Work.substr(0, From) + '0' + Work.substr(From);
  if (!Work.empty() && Work.back() == '.') Work.pop_back();
  Work = PlainDecimalText(Work);
  if (!IsPlainDecimalText(Work)) return false;
  Plain = std::move(Work);
  return true;
}

std::string NonFiniteDecimalText(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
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
