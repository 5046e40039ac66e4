// The mathematical functions of filter expressions.
#pragma once

#include "src/core/ZFunctions.h"

namespace tmx {

// A function of one float argument with a float result.
template <Extended (*Compute)(Extended)>
class TZFloatFunction : public TZAbstractFunction {
 public:
  using TZAbstractFunction::TZAbstractFunction;
  // The argument is converted to a float whatever its kind, so an integer argument also yields a
  // float result. A Compute that leaves its domain, such as the square root of -1, throws nothing
  // here: its NaN goes to SetAsFloat.
  TZVariant Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) override {
    CheckParamsCount(Stack, 1);
    TZVariant result;
    VariantManager.SetAsFloat(result, Compute(VariantManager.GetAsFloat(Stack.GetParameter(1))));
    return result;
  }
};

// A function of no argument with a float result.
template <Extended (*Compute)()>
class TZFloatConstantFunction : public TZAbstractFunction {
 public:
  using TZAbstractFunction::TZAbstractFunction;
  // Compute runs on each execution and its result is not cached. The two constants would not mind,
  // but Rnd depends on it to deliver a new number per call.
  TZVariant Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) override {
    CheckParamsCount(Stack, 0);
    TZVariant result;
    VariantManager.SetAsFloat(result, Compute());
    return result;
  }
};

// A function of one float argument with an integer result.
template <std::int64_t (*Compute)(Extended)>
class TZFloatToIntFunction : public TZAbstractFunction {
 public:
  using TZAbstractFunction::TZAbstractFunction;
  // Rounding and range checks belong to Compute. If it throws, as Ceil does for 3000000000, the
  // exception leaves Execute before a result is stored.
  TZVariant Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) override {
    CheckParamsCount(Stack, 1);
    TZVariant result;
    VariantManager.SetAsInteger(result, Compute(VariantManager.GetAsFloat(Stack.GetParameter(1))));
    return result;
  }
};

namespace math_detail {
// These need to be visible here because the aliases below use them as template arguments.
Extended E();
Extended Pi();
Extended Rnd();
Extended Exp(Extended x);
Extended Log(Extended x);
Extended Log10(Extended x);
Extended Cos(Extended x);
Extended Sin(Extended x);
Extended Tan(Extended x);
Extended Cot(Extended x);
Extended Acos(Extended x);
Extended Asin(Extended x);
Extended Atan(Extended x);
// Int and Trunc both cut toward zero, so -2.7 becomes -2, but Int stays a float and is not bound
// to an integer range.
Extended Int(Extended x);
Extended Frac(Extended x);
Extended Sqrt(Extended x);
std::int64_t Round(Extended x);
std::int64_t Ceil(Extended x);
std::int64_t Floor(Extended x);
std::int64_t Trunc(Extended x);
}  // namespace math_detail

using TZEFunction = TZFloatConstantFunction<math_detail::E>;
using TZPIFunction = TZFloatConstantFunction<math_detail::Pi>;
using TZRndFunction = TZFloatConstantFunction<math_detail::Rnd>;
using TZExpFunction = TZFloatFunction<math_detail::Exp>;
using TZLogFunction = TZFloatFunction<math_detail::Log>;
using TZLog10Function = TZFloatFunction<math_detail::Log10>;
using TZCosFunction = TZFloatFunction<math_detail::Cos>;
using TZSinFunction = TZFloatFunction<math_detail::Sin>;
using TZTanFunction = TZFloatFunction<math_detail::Tan>;
using TZCotFunction = TZFloatFunction<math_detail::Cot>;
using TZAcosFunction = TZFloatFunction<math_detail::Acos>;
using TZAsinFunction = TZFloatFunction<math_detail::Asin>;
using TZAtanFunction = TZFloatFunction<math_detail::Atan>;
using TZIntFunction = TZFloatFunction<math_detail::Int>;
using TZFracFunction = TZFloatFunction<math_detail::Frac>;
using TZSqrFunction = TZFloatFunction<math_detail::Sqrt>;
using TZRoundFunction = TZFloatToIntFunction<math_detail::Round>;
using TZCeilFunction = TZFloatToIntFunction<math_detail::Ceil>;
using TZFloorFunction = TZFloatToIntFunction<math_detail::Floor>;
using TZTruncFunction = TZFloatToIntFunction<math_detail::Trunc>;

// ABS keeps the kind: integer, float, or any other value unchanged.
class TZAbsFunction : public TZAbstractFunction {
 public:
  using TZAbstractFunction::TZAbstractFunction;
  // Branches on the stored kind instead of calling GetAsFloat, so a large integer keeps all its
  // digits.
  TZVariant Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) override;
};

// Binds the classes above to the names used in expressions; one class may get several names.
void AddMathFunctions(IZFunctionsList& List);

}  // namespace tmx
