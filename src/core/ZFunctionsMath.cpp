/*
 * Supplies the calculations behind the mathematical functions of expressions and registers them by
 * name. The templates in the header convert the argument to Extended, call one of the functions in
 * math_detail and store what it returns. Float results are passed on as the standard library gives
 * them, including NaN or infinity, whereas Round, Ceil and Floor go through a range check that
 * throws. ABS stands apart because it looks at the kind of its argument before calculating.
 */
#include "src/core/ZFunctionsMath.h"

#include <cmath>
#include <limits>
#include <random>

#include "src/core/ZCompatibility.h"
#include "src/core/ZFastCode.h"

namespace tmx {

namespace math_detail {

namespace {

// Results that do not fit the integer type are refused, not wrapped.
std::int64_t CheckedInt(Extended value, Extended low, Extended high) {
  // NaN needs its own test because both range comparisons are false for it. The check must precede
  // the cast, since converting an out-of-range float to an integer is undefined.
  if (std::isnan(value) || value < low || value > high) throw EInvalidOp("Invalid floating point operation");
  return static_cast<std::int64_t>(value);
}

// Ceil and Floor are held to the 32-bit range although they return 64 bits: 2147483648 is refused.
constexpr Extended kInt32Low = -2147483648.0L;
constexpr Extended kInt32High = 2147483647.0L;
constexpr Extended kInt64Low = -9223372036854775808.0L;
constexpr Extended kInt64High = 9223372036854775807.0L;

}  // namespace

Extended E() {
  return std::exp(1.0L);
}
Extended Pi() {
  return 3.14159265358979323846264338327950288L;
}
Extended Rnd() {
  // One generator per thread avoids locking. It starts from the default seed, so the sequence is
  // the same in each thread and each run.
  thread_local std::mt19937_64 generator;
  return std::uniform_real_distribution<Extended>(0.0L, 1.0L)(generator);
}
Extended Exp(Extended x) {
  return std::exp(x);
}
Extended Log(Extended x) {
  return std::log(x);
}
Extended Log10(Extended x) {
  return std::log10(x);
}
Extended Cos(Extended x) {
  return std::cos(x);
}
Extended Sin(Extended x) {
  return std::sin(x);
}
Extended Tan(Extended x) {
  return std::tan(x);
}
Extended Cot(Extended x) {
  return 1.0L / std::tan(x);
}
Extended Acos(Extended x) {
  return std::acos(x);
}
Extended Asin(Extended x) {
  return std::asin(x);
}
Extended Atan(Extended x) {
  return std::atan(x);
}
Extended Int(Extended x) {
  return std::trunc(x);
}
// The sign is kept: -2.75 gives -0.75.
Extended Frac(Extended x) {
  return x - std::trunc(x);
}
Extended Sqrt(Extended x) {
  return std::sqrt(x);
}
// Half to the even neighbour (the default rounding mode).
std::int64_t Round(Extended x) {
  // 2.5 gives 2 and 3.5 gives 4.
  return CheckedInt(std::nearbyint(x), kInt64Low, kInt64High);
}
std::int64_t Ceil(Extended x) {
  return CheckedInt(std::ceil(x), kInt32Low, kInt32High);
}
std::int64_t Floor(Extended x) {
  return CheckedInt(std::floor(x), kInt32Low, kInt32High);
}
std::int64_t Trunc(Extended x) {
  // The qualifier is needed: a plain Trunc would find this function itself and recurse without
  // end.
  return tmx::Trunc(x);
}

}  // namespace math_detail

TZVariant TZAbsFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 1);
  const TZVariant& value = Stack.GetParameter(1);
  TZVariant result;
  if (value.VType == vtInteger) {
    // The lowest 64-bit value has no positive counterpart, so negating it would overflow.
    if (value.VInteger == std::numeric_limits<std::int64_t>::min()) throw EIntOverflow();
    VariantManager.SetAsInteger(result, value.VInteger < 0 ? -value.VInteger : value.VInteger);
  } else if (value.VType == vtFloat) {
    VariantManager.SetAsFloat(result, std::fabs(value.VFloat));
  } else {
    result = value;
  }
  return result;
}

void AddMathFunctions(IZFunctionsList& List) {
  AddFunction<TZEFunction>(List, {u"E"});
  AddFunction<TZPIFunction>(List, {u"PI"});
  AddFunction<TZRndFunction>(List, {u"RND"});
  AddFunction<TZAbsFunction>(List, {u"ABS"});
  AddFunction<TZExpFunction>(List, {u"EXP"});
  AddFunction<TZLogFunction>(List, {u"LOG"});
  AddFunction<TZLog10Function>(List, {u"LOG10"});
  AddFunction<TZCosFunction>(List, {u"COS"});
  AddFunction<TZSinFunction>(List, {u"SIN"});
  AddFunction<TZTanFunction>(List, {u"TAN"});
  AddFunction<TZCotFunction>(List, {u"COT"});
  AddFunction<TZAcosFunction>(List, {u"ACOS"});
  AddFunction<TZAsinFunction>(List, {u"ASIN"});
  AddFunction<TZAtanFunction>(List, {u"ATAN"});
  AddFunction<TZRoundFunction>(List, {u"ROUND"});
  AddFunction<TZCeilFunction>(List, {u"CEIL"});
  AddFunction<TZFloorFunction>(List, {u"FLOOR"});
  AddFunction<TZIntFunction>(List, {u"INT"});
  AddFunction<TZTruncFunction>(List, {u"TRUNC"});
  AddFunction<TZFracFunction>(List, {u"FRAC"});
  // Both names give the square root: SQR(9) is 3.
  AddFunction<TZSqrFunction>(List, {u"SQR", u"SQRT"});
}

}  // namespace tmx
