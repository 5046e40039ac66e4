/*
 * Evaluates a parsed filter expression. The parser leaves its result as postfix tokens; Evaluate4
 * walks them once, pushing constants and variable values and letting operators and functions
 * replace their operands on a TZExecutionStack, until one value remains. The shorter Evaluate
 * forms fill in the default lists and a fresh stack and end in Evaluate4. Name tokens double as a
 * cache: the first evaluation swaps a name for a variable index or a function reference, so the
 * tokens change while they run and belong to the lists they were resolved against. An expression
 * has to be set before it is evaluated, as an empty token list ends in an error.
 */
#include "src/core/ZExpression.h"

#include "src/core/ZEncoding.h"
#include "src/core/ZExprParser.h"
#include "src/core/ZExprToken.h"
#include "src/core/ZFunctions.h"
#include "src/core/ZMatchPattern.h"
#include "src/core/ZMessages.h"
#include "src/core/ZVariables.h"

namespace tmx {

using ET = TZExpressionTokenType;

// Only the first "%s" is filled and the inserted text is not searched again, so an argument that
// itself contains "%s" stays as it is. A format without "%s" comes back unchanged.
std::string FormatExprMessage(const char* Format, const UnicodeString& Arg) {
  std::string message = Format;
  const std::size_t at = message.find("%s");
  if (at != std::string::npos) message.replace(at, 2, PUnicodeToRaw(Arg.data(), Arg.size(), zCP_UTF8));
  return message;
}

// ---- TZExecutionStack ----

TZExecutionStack::TZExecutionStack() : FValues(100), FCapacity(100) {}

// Also raised for an index outside the stack, not just for an empty one.
void TZExecutionStack::RaiseStackIsEmpty() {
  throw TZExpressionError(SStackIsEmpty);
}

// A pushed value lands in a slot that keeps its strings' storage from the
// rows before: copying into it allocates nothing for short texts.
void TZExecutionStack::Push(const TZVariant& Value) {
  NextSlot() = Value;
  ++FCount;
}

// Both overloads raise FCount only after the assignment, so a value whose assignment throws is not
// counted.
void TZExecutionStack::Push(TZVariant&& Value) {
  NextSlot() = std::move(Value);
  ++FCount;
}

// Returns the slot without counting it; the caller does that. A full stack grows from 100 to 164
// slots, then 228, and the resize may move the values, so a reference taken from Top must not be
// used across a Push.
TZVariant& TZExecutionStack::NextSlot() {
  if (FCount == FCapacity) {
    FCapacity += 64;
    FValues.resize(static_cast<std::size_t>(FCapacity));
  }
  return FValues[static_cast<std::size_t>(FCount)];
}

// With three values, Index 0 reads slot 2 and Index 2 reads slot 0. The reference holds until the
// stack grows or the slot is written again.
TZVariant& TZExecutionStack::Top(int Index) {
  if (Index < 0 || Index >= FCount) RaiseStackIsEmpty();
  return FValues[static_cast<std::size_t>(FCount - Index - 1)];
}

// With five values and Count 2 the count drops to 4 and the result lands in slot 3, where the left
// operand was. Count 1 overwrites the top and keeps the depth.
void TZExecutionStack::ReplaceTop(int Count, TZVariant&& Value) {
  if (Count < 1 || Count > FCount) RaiseStackIsEmpty();
  FCount -= Count - 1;
  FValues[static_cast<std::size_t>(FCount - 1)] = std::move(Value);
}

// The value is moved out, while the slot itself stays in FValues for the next Push.
TZVariant TZExecutionStack::Pop() {
  if (FCount <= 0) RaiseStackIsEmpty();
  --FCount;
  return std::move(FValues[static_cast<std::size_t>(FCount)]);
}

// Unlike Pop and Top this does not raise on an empty stack.
TZVariant TZExecutionStack::Peek() const {
  return FCount > 0 ? FValues[static_cast<std::size_t>(FCount - 1)] : TZVariant();
}

// For a running function, index 0 is the argument count, 1 the last argument and N the first one.
const TZVariant& TZExecutionStack::GetParameter(int Index) const {
  if (Index < 0 || Index >= FCount) RaiseStackIsEmpty();
  return FValues[static_cast<std::size_t>(FCount - Index - 1)];
}

// Counts from the bottom, the opposite direction of GetParameter: 0 is the value pushed first.
const TZVariant& TZExecutionStack::Values(int Index) const {
  if (Index < 0 || Index >= FCount) RaiseStackIsEmpty();
  return FValues[static_cast<std::size_t>(Index)];
}

// Drops values without touching their slots. Dropping more than there are empties the stack before
// the error is raised, so the count is never left negative.
void TZExecutionStack::DecStackPointer(int Value) {
  FCount -= Value;
  if (FCount < 0) {
    FCount = 0;
    RaiseStackIsEmpty();
  }
}

void TZExecutionStack::Swap() {
  if (FCount < 2) RaiseStackIsEmpty();
  std::swap(FValues[static_cast<std::size_t>(FCount - 1)], FValues[static_cast<std::size_t>(FCount - 2)]);
}

// ---- TZExpression ----

TZExpression::TZExpression()
    : FTokenizer(Ref<IZTokenizer>::Adopt(new TZExpressionTokenizer())),
      FDefaultVariables(Ref<IZVariablesList>::Adopt(new TZVariablesList())),
      FDefaultFunctions(Ref<IZFunctionsList>::Adopt(new TZDefaultFunctionsList())),
      FVariantManager(Ref<IZVariantManager>::Adopt(new TZSoftVariantManager())),
      FParser(std::make_unique<TZExpressionParser>(FTokenizer)) {}

// Delegates first, so the parser and the default lists exist by the time the text is parsed.
TZExpression::TZExpression(const UnicodeString& Expression) : TZExpression() {
  SetExpression(Expression);
}

// Defined here because the header only forward-declares TZExpressionParser, and the unique_ptr
// needs the complete type to delete it.
TZExpression::~TZExpression() = default;

// The parser keeps its own reference and has to be told too. The current expression is not parsed
// again here; the new tokenizer counts from the next SetExpression.
void TZExpression::SetTokenizer(const Ref<IZTokenizer>& Value) {
  FTokenizer = Value;
  FParser->SetTokenizer(Value);
}

UnicodeString TZExpression::GetExpression() const {
  return FParser->Expression();
}

// The cached lists are dropped before parsing, so that the next evaluation treats both lists as
// new, even if Parse throws. With automatic variables on, names of earlier expressions stay in the
// default list, since only Clear empties it.
void TZExpression::SetExpression(const UnicodeString& Value) {
  fCachedVariables = nullptr;
  fCachedFunctions = nullptr;
  FParser->Parse(Value);
  if (FAutoVariables) CreateVariables(FDefaultVariables);
}

// Adds the missing names with a null value; variables already in the list keep theirs.
void TZExpression::CreateVariables(const Ref<IZVariablesList>& Variables) {
  for (const UnicodeString& name : FParser->Variables())
    if (Variables->FindByName(name) < 0) Variables->Add(name, TZVariant());
}

// Empties the default variable list in place, which also affects a caller that supplied it or
// still holds it. The default functions stay.
void TZExpression::Clear() {
  fCachedVariables = nullptr;
  fCachedFunctions = nullptr;
  FParser->Clear();
  FDefaultVariables->Clear();
}

TZVariant TZExpression::Evaluate() {
  return Evaluate3(FDefaultVariables, FDefaultFunctions);
}

TZVariant TZExpression::Evaluate2(const Ref<IZVariablesList>& Variables) {
  return Evaluate3(Variables, FDefaultFunctions);
}

// Builds a new 100-slot stack for each call. A caller that evaluates row after row can keep one
// stack and pass it to Evaluate4 instead.
TZVariant TZExpression::Evaluate3(const Ref<IZVariablesList>& Variables,
                                  const Ref<IZFunctionsList>& Functions) {
  TZExecutionStack stack;
  return Evaluate4(Variables, Functions, stack);
}

// Lists are compared by identity, not by content. A change inside the same variable list is caught
// later, by CachedIndexNames.
void TZExpression::ResolveCachesFor(const Ref<IZVariablesList>& Variables,
                                    const Ref<IZFunctionsList>& Functions) {
  const bool newVariables = Variables.get() != fCachedVariables.get();
  const bool newFunctions = Functions.get() != fCachedFunctions.get();
  // Repeated evaluation with the same lists leaves here without walking the tokens.
  if (!newVariables && !newFunctions) return;
  for (TZExpressionToken& token : FParser->ResultTokens()) {
    // Only tokens of the kind whose list changed are reset, so a new variable list does not cost
    // the functions another lookup.
    if ((token.TokenType() == ET::ttVariable && newVariables) ||
        (token.TokenType() == ET::ttFunction && newFunctions))
      token.SetValue(EncodeString(token.Name()));
  }
  fCachedVariables = Variables;
  fCachedFunctions = Functions;
}

namespace {

bool IsStringKind(TZVariantType type) {
  return type == vtString || type == vtAnsiString || type == vtUTF8String || type == vtRawByteString ||
         type == vtUnicodeString;
}

// A right operand of another kind that carries its literal text (a date a
// replacement tokenizer typed) is compared as that text with a text left
// operand. A number keeps its kind even where it carries the digits it was
// written with: a text compared with a number is compared by one rule, the
// manager's, whichever the operator ("1.5" against 1.50 would otherwise be
// unequal as text but not less as a number).
void NormalizeValues(const TZVariant& Val1, TZVariant& Val2) {
  // Val2 is changed in place. Its text is copied into a new string first, because the assignment
  // overwrites the variant that owns it.
  if (IsStringKind(Val1.VType) && !IsStringKind(Val2.VType) && Val2.VType != vtFloat && !Val2.VString.empty())
    Val2 = EncodeString(UnicodeString(Val2.VString));
}

// True when the variable index cached in a token still names the token's
// variable in the list: a list that lost or reordered variables since the
// index was cached is searched again instead of being read at a stale index.
bool CachedIndexNames(const IZVariablesList& Variables, const TZExpressionToken& Token) {
  // Valid only for a token whose value is an integer; the caller checks that first.
  const std::int64_t index = Token.Value().VInteger;
  if (index < 0 || index >= Variables.GetCount()) return false;
  const UnicodeString& stored = Variables.GetName(static_cast<int>(index));
  const UnicodeString& name = Token.Name();
  if (stored.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // The token's name is raised to upper case for a-z only and the stored name is taken as it is.
    // A stored name with lower-case letters therefore never matches, which costs a new search but
    // gives no wrong variable.
    const char16_t c = name[i] >= u'a' && name[i] <= u'z' ? static_cast<char16_t>(name[i] - 32) : name[i];
    if (c != stored[i]) return false;
  }
  return true;
}

// The result of a binary operator on its two operands.
TZVariant ApplyBinary(const IZVariantManager& manager, ET type, const TZVariant& left,
                      const TZVariant& right) {
  // Any token type that is not a binary operator ends in the internal error.
  switch (type) {
    case ET::ttPlus:
      return manager.OpAdd(left, right);
    case ET::ttMinus:
      return manager.OpSub(left, right);
    case ET::ttStar:
      return manager.OpMul(left, right);
    case ET::ttSlash:
      return manager.OpDiv(left, right);
    case ET::ttProcent:
      return manager.OpMod(left, right);
    case ET::ttPower:
      return manager.OpPow(left, right);
    case ET::ttAnd:
      return manager.OpAnd(left, right);
    case ET::ttOr:
      return manager.OpOr(left, right);
    case ET::ttXor:
      return manager.OpXor(left, right);
    case ET::ttEqual:
      return manager.OpEqual(left, right);
    case ET::ttNotEqual:
      return manager.OpNotEqual(left, right);
    case ET::ttMore:
      return manager.OpMore(left, right);
    case ET::ttLess:
      return manager.OpLess(left, right);
    case ET::ttEqualMore:
      return manager.OpMoreEqual(left, right);
    case ET::ttEqualLess:
      return manager.OpLessEqual(left, right);
    default:
      throw TZExpressionError(SInternalError);
  }
}

}  // namespace

// Right is not const because the normalized text is written back into it; during evaluation that
// is the stack slot about to be replaced.
TZVariant CompareOperands(const IZVariantManager& Manager, ET Type, const TZVariant& Left, TZVariant& Right) {
  if (Type == ET::ttEqual || Type == ET::ttNotEqual || Type == ET::ttMore || Type == ET::ttLess)
    NormalizeValues(Left, Right);
  return ApplyBinary(Manager, Type, Left, Right);
}

TZVariant TZExpression::Evaluate4(const Ref<IZVariablesList>& Variables,
                                  const Ref<IZFunctionsList>& Functions, TZExecutionStack& Stack) {
  const IZVariantManager& manager = *FVariantManager;
  // Drops whatever an earlier evaluation that threw left on a reused stack.
  Stack.Clear();
  ResolveCachesFor(Variables, Functions);
  for (TZExpressionToken& token : FParser->ResultTokens()) {
    const ET type = token.TokenType();
    switch (type) {
      case ET::ttPlus:
      case ET::ttMinus:
      case ET::ttStar:
      case ET::ttSlash:
      case ET::ttProcent:
      case ET::ttPower:
      case ET::ttAnd:
      case ET::ttOr:
      case ET::ttXor:
        // The operands are read where they lie and their slots take the
        // result: no value is copied out of the stack and back.
        Stack.ReplaceTop(2, ApplyBinary(manager, type, Stack.Top(1), Stack.Top(0)));
        break;
      case ET::ttEqual:
      case ET::ttNotEqual:
      case ET::ttMore:
      case ET::ttLess:
      case ET::ttEqualMore:
      case ET::ttEqualLess:
        Stack.ReplaceTop(2, CompareOperands(manager, type, Stack.Top(1), Stack.Top(0)));
        break;
      case ET::ttNot:
        Stack.ReplaceTop(1, manager.OpNot(Stack.Top(0)));
        break;
      case ET::ttUnary:
        Stack.ReplaceTop(1, manager.OpNegative(Stack.Top(0)));
        break;
      case ET::ttLike:
      case ET::ttNotLike: {
        // The right operand, on top of the stack, is passed first and the left operand second.
        const bool match = IsMatch(manager.GetAsString(Stack.Top(0)), manager.GetAsString(Stack.Top(1)));
        Stack.ReplaceTop(2, EncodeBoolean(type == ET::ttLike ? match : !match));
        break;
      }
      case ET::ttIsNull:
      case ET::ttIsNotNull: {
        const bool isNull = manager.IsNull(Stack.Top(0));
        Stack.ReplaceTop(1, EncodeBoolean(type == ET::ttIsNull ? isNull : !isNull));
        break;
      }
      case ET::ttConstant:
        Stack.Push(token.Value());
        break;
      case ET::ttVariable: {
        // A stale index is turned back into the name, which the next test then looks up.
        if (token.Value().VType == vtInteger && !CachedIndexNames(*Variables, token))
          token.SetValue(EncodeString(token.Name()));
        if (token.Value().VType == vtString) {
          const int index = Variables->FindByName(token.Value().VString);
          if (index < 0) throw TZExpressionError(FormatExprMessage(SVariableWasNotFound, token.Name()));
          token.SetValue(EncodeInteger(index));
        }
        if (token.Value().VType != vtInteger)
          throw TZExpressionError(FormatExprMessage(SSyntaxErrorNear, manager.GetAsString(token.Value())));
        // The value is read from the list on each evaluation; only its position is cached.
        Stack.Push(Variables->GetValue(static_cast<int>(token.Value().VInteger)));
        break;
      }
      case ET::ttFunction: {
        if (token.Value().VType == vtString) {
          const int index = Functions->FindByName(token.Value().VString);
          if (index < 0) throw TZExpressionError(FormatExprMessage(SFunctionWasNotFound, token.Name()));
          // The token now holds a reference to the function itself, so later evaluations with this
          // list skip the search.
          token.SetValue(EncodeInterface(Ref<IInterface>(Functions->GetFunction(index))));
        }
        // The cast has to be dynamic: IInterface is a virtual base, and static_cast cannot go down
        // from one.
        IZFunction* function = token.Value().VType == vtInterface
                                   ? dynamic_cast<IZFunction*>(token.Value().VInterface.get())
                                   : nullptr;
        if (!function)
          throw TZExpressionError(FormatExprMessage(SSyntaxErrorNear, manager.GetAsString(token.Value())));
        // Execute must run while its arguments are still on the stack. For two arguments the stack
        // is a, b, 2: the count is popped, two more values are dropped and the result is pushed in
        // their place.
        TZVariant result = function->Execute(Stack, manager);
        const TZVariant count = Stack.Pop();
        Stack.DecStackPointer(static_cast<int>(manager.GetAsInteger(count)));
        Stack.Push(std::move(result));
        break;
      }
      default:
        throw TZExpressionError(SInternalError);
    }
  }
  // Leftover operands, or no token at all, mean that the token list was not a complete expression.
  if (Stack.Count() != 1) throw TZExpressionError(SInternalError);
  return Stack.Pop();
}

}  // namespace tmx
