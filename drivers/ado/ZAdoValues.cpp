// The values of the ADO object model: the 96-bit decimal and the variant.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "drivers/ado/ZAdoOdbc.h"
#include "platform/classes/SysUtils.h"
#include "src/core/ZEncoding.h"

namespace tmx::ado {

namespace {

// ---------------------------------------------------------------------------
// Decimal arithmetic on the 96-bit magnitude
// ---------------------------------------------------------------------------

using U128 = unsigned __int128;
// The largest magnitude a TDecimal holds: 32 bits in Hi32 above 64 bits in Lo64.
constexpr U128 Max96 = (static_cast<U128>(1) << 96) - 1;

U128 Magnitude(const TDecimal& D) {
  return (static_cast<U128>(D.Hi32) << 64) | D.Lo64;
}

// A 128-bit result holds powers up to 10^38, well above the 10^28 that the scales made by FromText
// need. Zero or a negative N gives 1.
U128 Pow10(int N) {
  U128 R = 1;
  while (N-- > 0) R *= 10;
  return R;
}

}  // namespace

// ---------------------------------------------------------------------------
// TDecimal
// ---------------------------------------------------------------------------

namespace {

// The largest exponent read: beyond the length of any text, so that holding
// an exponent at it changes no value ("1" with 100,002 zeros and
// "e-100001" is 10), while the scale arithmetic cannot overflow.
constexpr long DecimalExponentBound = std::numeric_limits<long>::max() / 16;

// An exponent after "e": an optional sign, then digits only ("1e+-5" is no
// number). Its value is held at the bound above.
bool ReadDecimalExponent(const std::string& Text, std::size_t& At, long& Exponent) {
  // At stands on the "e" and moves past the exponent on success; on failure neither At nor
  // Exponent has been changed.
  std::size_t From = At + 1;
  bool Negative = false;
  if (From < Text.size() && (Text[From] == '+' || Text[From] == '-')) Negative = Text[From++] == '-';
  std::size_t End = From;
  long Value = 0;
  // Value is held at the bound after each digit, and the bound is a sixteenth of the maximum, so
  // Value * 10 + 9 stays within long however many digits follow.
  for (; End < Text.size() && Text[End] >= '0' && Text[End] <= '9'; ++End)
    Value = std::min(Value * 10 + (Text[End] - '0'), DecimalExponentBound);
  if (End == From) return false;
  Exponent = Negative ? -Value : Value;
  At = End;
  return true;
}

// Whether plain digits without leading zeros fit the 96-bit magnitude.
bool FitsIn96Bits(const std::string& Digits) {
  // Digit texts of equal length compare as their numbers do, so the test needs no arithmetic that
  // could overflow.
  static const std::string Max = "79228162514264337593543950335";  // 2^96 - 1
  return Digits.size() < Max.size() || (Digits.size() == Max.size() && Digits <= Max);
}

}  // namespace

// Every text whose value a decimal holds is read: leading zeros and the
// zeros closing the fraction take no room they lack ("10." and 28 zeros is
// 10, "0e41" is 0); digits beyond the 28th after the point are dropped.
TDecimal TDecimal::FromText(const std::string& Text) {
  // From here on the value is Digits / 10^Scale, and a step that changes one must adjust the
  // other. "2.5E-3" gives "25" with Scale 1, which the exponent makes 4: 0.0025.
  TDecimal D;
  std::size_t At = 0;
  while (At < Text.size() && Text[At] == ' ') ++At;
  if (At < Text.size() && (Text[At] == '-' || Text[At] == '+')) D.Negative = Text[At++] == '-';
  // The digits without the point, and how many of them follow it.
  std::string Digits;
  bool Point = false;
  long Scale = 0;
  for (; At < Text.size(); ++At) {
    const char C = Text[At];
    if (C == '.' && !Point) {
      Point = true;
      continue;
    }
    // A second point also ends the number here; At then stops short of the end of the text, and
    // the check below refuses it.
    if (C < '0' || C > '9') break;
    Digits += C;
    if (Point) ++Scale;
  }
  // An exponent moves the point ("1e+05", "2.5E-3").
  if (!Digits.empty() && At < Text.size() && (Text[At] == 'e' || Text[At] == 'E')) {
    long Exponent = 0;
    if (!ReadDecimalExponent(Text, At, Exponent)) Raise("Not a decimal number: " + Text);
    Scale -= Exponent;
  }
  while (At < Text.size() && Text[At] == ' ') ++At;
  if (Digits.empty() || At != Text.size()) Raise("Not a decimal number: " + Text);
  // With zeros alone the search gives npos; the minimum turns that into the full length, so the
  // erase empties Digits.
  const std::size_t Lead = std::min(Digits.find_first_not_of('0'), Digits.size());
  Digits.erase(0, Lead);
  // A new TDecimal is returned instead of D, so that the sign read from "-0.00" is not kept.
  if (Digits.empty()) return TDecimal{};  // zero, whatever its exponent
  if (Scale < 0) {
    // Checked before the zeros are appended, so a huge exponent cannot ask for a huge string.
    // "1e28" makes 1 + 28 = 29 digits and passes; "1e29" makes 30 and raises.
    if (static_cast<long>(Digits.size()) - Scale > 29) Raise("Decimal value out of range: " + Text);
    Digits.append(static_cast<std::size_t>(-Scale), '0');
    Scale = 0;
  }
  // Digits beyond the 28th after the point are dropped.
  if (Scale > 28) {
    // No more digits can go than there are: "5e-30" has Scale 30 and would lose two, but its
    // single digit goes and the value becomes zero.
    const auto Drop =
        static_cast<std::size_t>(std::min<long>(Scale - 28, static_cast<long>(Digits.size())));
    Digits.resize(Digits.size() - Drop);
    Scale = 28;
    if (Digits.find_first_not_of('0') == std::string::npos) return TDecimal{};
  }
  // Closing zeros of the fraction, those the cut left too, go only where
  // the digits would not fit: the scale the text was written with stays
  // ("12.50").
  while (Scale > 0 && Digits.back() == '0' && !FitsIn96Bits(Digits)) {
    // "10." with 28 zeros arrives as 30 digits at Scale 28; dropping one zero leaves 10^28 at
    // Scale 27, which fits.
    Digits.pop_back();
    --Scale;
  }
  // Every digit left must fit: a value the decimal would round stays out.
  U128 M = 0;
  // Testing after each digit keeps M at or below Max96 before the next multiplication, so the
  // 128-bit product cannot overflow.
  for (const char C : Digits) {
    M = M * 10 + static_cast<unsigned>(C - '0');
    if (M > Max96) Raise("Decimal value out of range: " + Text);
  }
  D.Scale = static_cast<std::uint8_t>(Scale);
  D.Hi32 = static_cast<std::uint32_t>(M >> 64);
  D.Lo64 = static_cast<std::uint64_t>(M);
  if (M == 0) D.Negative = false;
  return D;
}

// Digits are taken from the low end and put in front; the do loop runs once even for a zero
// magnitude, which gives "0".
std::string TDecimal::ToText() const {
  U128 M = Magnitude(*this);
  std::string Digits;
  do {
    Digits.insert(Digits.begin(), static_cast<char>('0' + static_cast<int>(M % 10)));
    M /= 10;
  } while (M != 0);
  if (Scale > 0) {
    // Pads so that one digit remains before the point: magnitude 5 at Scale 3 becomes "0005" and
    // then "0.005".
    if (Digits.size() <= Scale) Digits.insert(0, Scale - Digits.size() + 1, '0');
    Digits.insert(Digits.size() - Scale, 1, '.');
  }
  return Negative ? "-" + Digits : Digits;
}

long double TDecimal::ToLongDouble() const {
  long double V = static_cast<long double>(Magnitude(*this));
  if (Scale > 0) V /= static_cast<long double>(Pow10(Scale));
  return Negative ? -V : V;
}

// The division cuts the fraction off toward zero, so -1.99 gives -1.
std::int64_t TDecimal::ToInt64() const {
  const U128 Whole = Magnitude(*this) / Pow10(Scale);
  // The negative range reaches one further than the positive: a whole part of 2^63 passes with a
  // minus sign and raises without one.
  const U128 Limit = static_cast<U128>(std::numeric_limits<std::int64_t>::max()) + (Negative ? 1 : 0);
  if (Whole > Limit) Raise("Decimal value " + ToText() + " does not fit a 64-bit integer");
  // 2^63 cannot be cast and then negated, so the negation goes by way of Whole - 1: -(2^63 - 1) -
  // 1 is the smallest integer. For -0.5 Whole is 0, Whole - 1 wraps and casts to -1, and the
  // result is 0.
  return Negative ? static_cast<std::int64_t>(-static_cast<std::int64_t>(Whole - 1) - 1)
                  : static_cast<std::int64_t>(Whole);
}

std::uint64_t TDecimal::ToUInt64() const {
  const U128 Whole = Magnitude(*this) / Pow10(Scale);
  // A negative value passes when its whole part is zero: -0.5 gives 0, while -1 raises.
  if ((Negative && Whole != 0) || Whole > std::numeric_limits<std::uint64_t>::max())
    Raise("Decimal value " + ToText() + " does not fit an unsigned 64-bit integer");
  return static_cast<std::uint64_t>(Whole);
}

// ---------------------------------------------------------------------------
// OleVariant
// ---------------------------------------------------------------------------

OleVariant OleVariant::Null() {
  OleVariant V;
  V.FType = VT_NULL;
  return V;
}

OleVariant OleVariant::FromBool(bool B) {
  OleVariant V;
  V.FType = VT_BOOL;
  // True is stored as -1, as in COM's VARIANT_TRUE, and AsInt64 and AsDouble hand out that -1.
  V.FInt = B ? -1 : 0;
  return V;
}

OleVariant OleVariant::FromInt(std::int32_t I) {
  return FromIntegerKind(VT_I4, I);
}

OleVariant OleVariant::FromInt64(std::int64_t I) {
  return FromIntegerKind(VT_I8, I);
}

OleVariant OleVariant::FromUInt64(std::uint64_t I) {
  // The bits go into the signed FInt, where a value from 2^63 up looks negative. Readers therefore
  // test IsUnsignedKind and go through RawUInt.
  return FromIntegerKind(VT_UI8, static_cast<std::int64_t>(I));
}

OleVariant OleVariant::FromIntegerKind(VARTYPE Kind, std::int64_t I) {
  OleVariant V;
  V.FType = Kind;
  V.FInt = I;
  return V;
}

OleVariant OleVariant::FromDouble(double D) {
  OleVariant V;
  V.FType = VT_R8;
  V.FDouble = D;
  return V;
}

// Scaled is the amount times 10,000: 1.25 is passed as 12500.
OleVariant OleVariant::FromCurrency(std::int64_t Scaled) {
  OleVariant V;
  V.FType = VT_CY;
  V.FInt = Scaled;
  return V;
}

OleVariant OleVariant::FromDate(double D) {
  OleVariant V;
  V.FType = VT_DATE;
  V.FDouble = D;
  return V;
}

OleVariant OleVariant::FromDecimal(const TDecimal& D) {
  OleVariant V;
  V.FType = VT_DECIMAL;
  V.FDecimal = D;
  return V;
}

OleVariant OleVariant::FromString(const UnicodeString& S) {
  OleVariant V;
  V.FType = VT_BSTR;
  V.FString = S;
  return V;
}

OleVariant OleVariant::FromBytes(std::vector<std::uint8_t> B) {
  OleVariant V;
  V.FType = static_cast<VARTYPE>(VT_ARRAY | VT_UI1);
  V.FBytes = std::move(B);
  return V;
}

namespace {

bool IsSignedKind(VARTYPE T) {
  return T == VT_I1 || T == VT_I2 || T == VT_I4 || T == VT_I8 || T == VT_INT || T == VT_ERROR;
}

bool IsUnsignedKind(VARTYPE T) {
  return T == VT_UI1 || T == VT_UI2 || T == VT_UI4 || T == VT_UI8 || T == VT_UINT;
}

}  // namespace

// Texts are matched exactly, with the empty text as false, and others raise. A null variant or a
// byte array ends in AsInt64, which raises as well.
bool OleVariant::AsBool() const {
  switch (FType) {
    case VT_BOOL:
      return FInt != 0;
    case VT_BSTR: {
      const std::string S = Utf8(FString);
      if (S == "1" || S == "-1" || S == "true" || S == "TRUE" || S == "True" || S == "t" || S == "Y")
        return true;
      if (S == "0" || S == "false" || S == "FALSE" || S == "False" || S == "f" || S == "N" || S.empty())
        return false;
      Raise("Cannot convert '" + S + "' to Boolean");
    }
    case VT_R4:
    case VT_R8:
      return FDouble != 0;
    case VT_DECIMAL:
      // The scale does not matter here, since a decimal is zero exactly when its magnitude is.
      return FDecimal.Hi32 != 0 || FDecimal.Lo64 != 0;
    default:
      return AsInt64() != 0;
  }
}

std::int64_t OleVariant::AsInt64() const {
  if (IsSignedKind(FType) || FType == VT_BOOL) return FInt;
  if (IsUnsignedKind(FType)) {
    // VT_UI8 is the one unsigned kind wide enough to exceed the signed range, which shows as a
    // negative FInt.
    if (FType == VT_UI8 && FInt < 0)
      Raise("Unsigned value " + std::to_string(RawUInt()) + " does not fit a 64-bit integer");
    return FInt;
  }
  switch (FType) {
    case VT_R4:
    case VT_R8:
    case VT_DATE:
      // The negated form refuses NaN too, for which both comparisons are false. The upper bound is
      // exclusive because 2^63 is exact as a double but does not fit the result.
      if (!(FDouble >= -9223372036854775808.0 && FDouble < 9223372036854775808.0))
        Raise("Value out of range");
      return static_cast<std::int64_t>(FDouble);
    case VT_CY:
      return FInt / 10000;
    case VT_DECIMAL:
      return FDecimal.ToInt64();
    case VT_BSTR:
      // Going by the decimal reads fractions and exponents as well: "2.9" gives 2 and "1e3" gives
      // 1000. Text that is no number raises, the empty text included.
      return TDecimal::FromText(Utf8(FString)).ToInt64();
    default:
      Raise("Cannot convert the variant to an integer");
  }
}

// Unsigned kinds, decimals and texts have their own path because AsInt64 would refuse their values
// from 2^63 up.
std::uint64_t OleVariant::AsUInt64() const {
  if (IsUnsignedKind(FType)) return RawUInt();
  switch (FType) {
    case VT_DECIMAL:
      return FDecimal.ToUInt64();
    case VT_BSTR:
      return TDecimal::FromText(Utf8(FString)).ToUInt64();
    case VT_R4:
    case VT_R8:
      // The cast truncates toward zero, so values between -1 and 0 become 0 and are let through;
      // NaN fails the test and raises.
      if (!(FDouble > -1.0 && FDouble < 18446744073709551616.0)) Raise("Value out of range");
      return static_cast<std::uint64_t>(FDouble);
    default: {
      const std::int64_t I = AsInt64();
      if (I < 0) Raise("Negative value " + std::to_string(I) + " does not fit an unsigned integer");
      return static_cast<std::uint64_t>(I);
    }
  }
}

double OleVariant::AsDouble() const {
  if (IsSignedKind(FType) || FType == VT_BOOL) return static_cast<double>(FInt);
  if (IsUnsignedKind(FType)) return static_cast<double>(RawUInt());
  switch (FType) {
    case VT_R4:
    case VT_R8:
    case VT_DATE:
      return FDouble;
    case VT_CY:
      return static_cast<double>(FInt) / 10000.0;
    case VT_DECIMAL:
      return static_cast<double>(FDecimal.ToLongDouble());
    case VT_BSTR: {
      const std::string S = Utf8(FString);
      double D = 0;
      if (!TextToDouble(S, D)) Raise("Cannot convert '" + S + "' to a number");
      return D;
    }
    default:
      Raise("Cannot convert the variant to a number");
  }
}

std::int64_t OleVariant::AsCurrency() const {
  if (FType == VT_CY) return FInt;
  const TDecimal D = AsDecimal();
  const U128 M = Magnitude(D);
  // Brings the magnitude to four decimal places. 1.5 (15 at Scale 1) becomes 15 * 1000 = 15000;
  // 1.23456 (Scale 5) is cut to 12345. A 96-bit magnitude times 10^4 still fits 128 bits.
  U128 Scaled = D.Scale <= 4 ? M * Pow10(4 - D.Scale) : M / Pow10(D.Scale - 4);
  if (Scaled > static_cast<U128>(std::numeric_limits<std::int64_t>::max()))
    Raise("Currency value out of range");
  const auto S = static_cast<std::int64_t>(Scaled);
  return D.Negative ? -S : S;
}

// Texts are parsed as dates and times, not as numbers; kinds without a case of their own are taken
// as a day number through AsDouble.
double OleVariant::AsDate() const {
  switch (FType) {
    case VT_DATE:
    case VT_R4:
    case VT_R8:
      return FDouble;
    case VT_BSTR: {
      double V;
      const std::string S = Utf8(FString);
      if (!ParseDateTimeText(S, V)) Raise("'" + S + "' is not a valid date and time");
      return V;
    }
    default:
      return AsDouble();
  }
}

TDecimal OleVariant::AsDecimal() const {
  if (FType == VT_DECIMAL) return FDecimal;
  if (FType == VT_BSTR) return TDecimal::FromText(Utf8(FString));
  if (IsUnsignedKind(FType)) return TDecimal::FromText(std::to_string(RawUInt()));
  if (IsSignedKind(FType) || FType == VT_BOOL) return TDecimal::FromText(std::to_string(FInt));
  if (FType == VT_CY) {
    TDecimal D = TDecimal::FromText(std::to_string(FInt));
    // The scaled integer becomes the magnitude and the scale alone places the point: 12500 reads
    // as 1.2500.
    D.Scale = 4;
    return D;
  }
  // The double's shortest text, which reads back as the same double.
  const double V = AsDouble();
  // For infinities and NaN to_chars writes words, which are no decimal text, so they are refused
  // here with a clearer message.
  if (!std::isfinite(V)) Raise("Cannot convert a value that is not a finite number to a decimal");
  char Buf[40];
  const auto Written = std::to_chars(Buf, Buf + sizeof Buf, V);
  // The shortest text may carry an exponent, such as "1e+22", which FromText reads; a double
  // beyond the decimal's range raises there.
  return TDecimal::FromText(std::string(Buf, Written.ptr));
}

// Null and empty variants match no branch and give an empty string. The bytes of an array are read
// as UTF-8 text.
UnicodeString OleVariant::AsString() const {
  if (FType == VT_BSTR) return FString;
  std::string S;
  if (IsSignedKind(FType))
    S = std::to_string(FInt);
  else if (IsUnsignedKind(FType))
    S = std::to_string(RawUInt());
  else if (FType == VT_BOOL)
    S = FInt != 0 ? "True" : "False";
  else if (FType == VT_DECIMAL)
    S = FDecimal.ToText();
  else if (FType == VT_CY)
    S = AsDecimal().ToText();
  else if (FType == VT_R4 || FType == VT_R8) {
    S = LongDoubleToText(FDouble, 17);
  } else if (FType == VT_DATE)
    S = DateTimeText(FDouble, 2);
  else if (IsByteArray())
    S.assign(FBytes.begin(), FBytes.end());
  return PRawToUnicode(S.data(), S.size(), zCP_UTF8);
}

// The reference points into this variant, so it must not be used after the variant is gone.
const std::vector<std::uint8_t>& OleVariant::AsBytes() const {
  if (!IsByteArray()) Raise("The variant is not an array of bytes");
  return FBytes;
}

}  // namespace tmx::ado
