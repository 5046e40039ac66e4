/*
 * Implements the null test, the extremes, the sum and the two selection functions, and registers
 * them by name. GetParameter counts back from the last argument, while Param takes the argument
 * count and numbers from the first, so both styles appear here. Arguments are already values on
 * the stack when Execute runs, which means IIF and CASEF choose between finished results and do
 * not prevent the evaluation of the others.
 */
#include "src/core/ZFunctionsOther.h"

#include "src/core/ZMessages.h"

namespace tmx {

namespace {

// MIN and MAX: the first argument, replaced by any later one (taken from the
// last back to the second) that Compare places on the wanted side.
TZVariant Extreme(TZExecutionStack& stack, const IZVariantManager& manager, int count, int wantedSign) {
  // Parameter number count is the first argument. With three arguments the loop then visits
  // parameter 1 (the last) and parameter 2 (the middle one).
  TZVariant result = stack.GetParameter(count);
  for (int i = count; i >= 2; --i) {
    const TZVariant& argument = stack.GetParameter(count - i + 1);
    const std::int32_t order = manager.Compare(result, argument);
    // Equal values do not replace the result, so on a tie the one found earlier stays.
    if ((wantedSign > 0 && order > 0) || (wantedSign < 0 && order < 0)) result = argument;
  }
  return result;
}

}  // namespace

TZVariant TZEmptyFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 1);
  TZVariant result;
  VariantManager.SetAsBoolean(result, VariantManager.IsNull(Stack.GetParameter(1)));
  return result;
}

TZVariant TZMinFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  return Extreme(Stack, VariantManager, VarParamsCount(Stack, VariantManager, 2), 1);
}

TZVariant TZMaxFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  return Extreme(Stack, VariantManager, VarParamsCount(Stack, VariantManager, 2), -1);
}

TZVariant TZSumFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  const int count = VarParamsCount(Stack, VariantManager, 2);
  TZVariant result = Param(Stack, count, 1);
  // Adding starts from the first argument, not from zero, so OpAdd alone decides how the kinds
  // combine.
  for (int i = 2; i <= count; ++i) result = VariantManager.OpAdd(result, Param(Stack, count, i));
  return result;
}

TZVariant TZIIFFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  CheckParamsCount(Stack, 3);
  // Parameter 3 is the condition, 2 the value for true, 1 the value for false.
  return VariantManager.GetAsBoolean(Stack.GetParameter(3)) ? Stack.GetParameter(2) : Stack.GetParameter(1);
}

TZVariant TZCASEFFunction::Execute(TZExecutionStack& Stack, const IZVariantManager& VariantManager) {
  const int count = VarParamsCount(Stack, VariantManager, 2);
  const std::int64_t selector = VariantManager.GetAsInteger(Param(Stack, count, 1));
  // The selector picks one of the count - 1 values after it; a negative one
  // picks none.
  if (selector < 0 || selector > count - 2) throw TZExpressionError(SExpectedMoreParams);
  // Selector 0 means the second argument, hence + 2. CASEF(1, a, b) has count 3, allows selectors
  // 0 and 1, and returns argument 3, which is b.
  return Param(Stack, count, static_cast<int>(selector) + 2);
}

void AddOtherFunctions(IZFunctionsList& List) {
  AddFunction<TZEmptyFunction>(List, {u"EMPTY"});
  AddFunction<TZMinFunction>(List, {u"MIN"});
  AddFunction<TZMaxFunction>(List, {u"MAX"});
  AddFunction<TZSumFunction>(List, {u"SUM"});
  AddFunction<TZIIFFunction>(List, {u"IIF"});
  AddFunction<TZCASEFFunction>(List, {u"CASEF"});
}

}  // namespace tmx
