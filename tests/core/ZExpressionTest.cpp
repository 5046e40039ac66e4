/*
 * Checks evaluation from the text of an expression to its value, along with the stack and the
 * variable list beneath it. SetExpression parses the text and, unless switched off, adds its names
 * to the default variables; the Evaluate calls then run the parsed tokens on a stack against the
 * default lists or lists handed in. Positions found in one list are remembered between runs, so
 * several tests change or exchange the lists and expect lookups by name to hold. A text has to be
 * set before it is evaluated, and after a failed parse there is nothing to evaluate.
 */
#include "src/core/ZExpression.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/classes/DateUtils.h"
#include "src/core/ZExprParser.h"
#include "src/core/ZFunctions.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZVariables.h"
#include "tests/core/TokenTestUtil.h"

namespace tmx {
namespace {

using test::Narrow;

// Renders values of any kind as text, so one table can hold numbers, booleans and strings; the
// kind is checked separately where it matters.
std::string Text(const TZVariant& v) {
  return Narrow(SoftVarManager()->GetAsString(v));
}

// Catches the common base class, so it serves parse, evaluation and list errors alike. The marker
// makes a missing exception fail the comparison.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

class ExpressionTest : public ::testing::Test {
 protected:
  // The expression object is shared by all calls in a test, so variables created by one text are
  // still there for the next.
  TZVariant Eval(const std::u16string& text) {
    expression->SetExpression(text);
    return expression->Evaluate();
  }
  Ref<TZExpression> expression = MakeRef<TZExpression>();
};

TEST_F(ExpressionTest, ArithmeticAndLogic) {
  // A power yields a float even for integers. "-2 ^ 2" is 4 because the sign is applied first, and
  // "2 ^ 3 ^ 2" is (2 ^ 3) ^ 2 = 64; grouping from the right would give 512.
  struct {
    std::u16string text;
    TZVariantType kind;
    std::string value;
  } cases[] = {
      {u"1 + 2 * 3", vtInteger, "7"},
      {u"(1 + 2) * 3", vtInteger, "9"},
      {u"-2 ^ 2", vtFloat, "4"},
      {u"2 ^ 3 ^ 2", vtFloat, "64"},
      {u"2 - -3", vtInteger, "5"},
      {u"7 % 3", vtInteger, "1"},
      {u"1 < 2", vtBoolean, "TRUE"},
      {u"2 >= 2 AND 1 <= 0", vtBoolean, "FALSE"},
      {u"TRUE OR FALSE AND FALSE", vtBoolean, "FALSE"},  // one level: (TRUE OR FALSE) AND FALSE
      {u"TRUE XOR TRUE", vtBoolean, "FALSE"},
      {u"NOT 1 = 2", vtBoolean, "TRUE"},
      {u"'ab' + 'c'", vtString, "abc"},
      {u"'abc' LIKE 'a*'", vtBoolean, "TRUE"},
      {u"'abc' NOT LIKE 'a*'", vtBoolean, "FALSE"},
      {u"'x' <> 'y'", vtBoolean, "TRUE"},
  };
  for (const auto& c : cases) {
    TZVariant v = Eval(c.text);
    EXPECT_EQ(v.VType, c.kind) << Narrow(c.text);
    EXPECT_EQ(Text(v), c.value) << Narrow(c.text);
  }
}

TEST_F(ExpressionTest, VariablesAreCreatedAndFoundWithoutAsciiCase) {
  expression->SetExpression(u"A > 3 AND a < 10");
  auto variables = expression->GetDefaultVariables();
  // A and a are one variable, stored under the first spelling, so a single value feeds both
  // comparisons: 5 passes both, 50 fails the second.
  ASSERT_EQ(variables->GetCount(), 1);
  EXPECT_EQ(variables->GetName(0), u"A");
  variables->SetValue(0, EncodeInteger(5));
  EXPECT_EQ(Text(expression->Evaluate()), "TRUE");
  variables->SetValue(0, EncodeInteger(50));
  EXPECT_EQ(Text(expression->Evaluate()), "FALSE");
}

TEST_F(ExpressionTest, AutoVariables) {
  expression->SetExpression(u"X + Y");
  auto variables = expression->GetDefaultVariables();
  ASSERT_EQ(variables->GetCount(), 2);
  EXPECT_EQ(variables->GetName(0), u"X");
  EXPECT_EQ(variables->GetName(1), u"Y");
  // A variable created from the text starts as null until a value is set.
  EXPECT_EQ(variables->GetValue(1).VType, vtNull);
  // A new text adds its names but removes none.
  expression->SetExpression(u"Z");
  EXPECT_EQ(variables->GetCount(), 3);
  // Clears the text and the variables. The count is read through the handle taken earlier, so the
  // list is emptied in place and not replaced by a new one.
  expression->Clear();
  EXPECT_EQ(variables->GetCount(), 0);
  EXPECT_EQ(expression->GetExpression(), u"");

  Ref<TZExpression> manual = MakeRef<TZExpression>();
  // Has to come before SetExpression, since that call is what creates the variables.
  manual->SetAutoVariables(false);
  manual->SetExpression(u"X + Y");
  EXPECT_EQ(manual->GetDefaultVariables()->GetCount(), 0);
}

TEST_F(ExpressionTest, NullsAndLike) {
  expression->SetExpression(u"A IS NULL");
  EXPECT_EQ(Text(expression->Evaluate()), "TRUE");
  expression->SetExpression(u"A IS NOT NULL");
  EXPECT_EQ(Text(expression->Evaluate()), "FALSE");
  expression->SetExpression(u"A LIKE '*'");
  EXPECT_EQ(Text(expression->Evaluate()), "FALSE");  // a null or empty text never matches
  // Changes only the value; the expression is evaluated again below without being parsed again.
  expression->GetDefaultVariables()->SetValueByName(u"a", EncodeString(u""));
  EXPECT_EQ(Text(expression->Evaluate()), "FALSE");
  expression->SetExpression(u"A NOT LIKE 'x'");
  // A still holds the empty text. NOT LIKE is the plain negation of LIKE, which is false for such
  // a text, so the result is TRUE.
  EXPECT_EQ(Text(expression->Evaluate()), "TRUE");
}

TEST_F(ExpressionTest, EvaluationErrors) {
  EXPECT_EQ(ErrorOf([&] { Eval(u""); }), "Internal error");
  EXPECT_EQ(ErrorOf([&] { Eval(u"FOO(1)"); }), "Function \"FOO\" was not found");
  // This also creates B among the default variables, but the next evaluation uses only the list it
  // is given and does not fall back on them.
  expression->SetExpression(u"B");
  // Adopt takes over the reference that new created, so the object is released together with the
  // last Ref.
  Ref<IZVariablesList> empty = Ref<IZVariablesList>::Adopt(new TZVariablesList());
  EXPECT_EQ(ErrorOf([&] { expression->Evaluate2(empty); }), "Variable \"B\" was not found");
  EXPECT_THROW(expression->Evaluate2(empty), TZExpressionError);
  // After a text that does not parse nothing of it is evaluated.
  EXPECT_THROW(expression->SetExpression(u"1 = 1 AND ("), TZParseError);
  EXPECT_EQ(ErrorOf([&] { expression->Evaluate(); }), "Internal error");
}

TEST_F(ExpressionTest, CallerStackIsReused) {
  expression->SetExpression(u"SUM(1, 2, 3) * 2");
  TZExecutionStack stack;
  // Repeated runs on one stack would show leftovers: a run that left a value behind fails the
  // count check. The sum is 1 + 2 + 3 = 6, doubled 12.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Text(expression->Evaluate4(expression->GetDefaultVariables(), expression->GetDefaultFunctions(),
                                         stack)),
              "12");
    EXPECT_EQ(stack.Count(), 0);
  }
}

// A parsed expression evaluated against a second variable list must read
// that list's variables by name, not the positions found in the first list.
TEST_F(ExpressionTest, CachedPositionsFollowTheVariableList) {
  expression->SetExpression(u"B - A");
  Ref<IZVariablesList> first = Ref<IZVariablesList>::Adopt(new TZVariablesList());
  first->Add(u"A", EncodeInteger(1));
  first->Add(u"B", EncodeInteger(10));
  Ref<IZVariablesList> second = Ref<IZVariablesList>::Adopt(new TZVariablesList());
  second->Add(u"B", EncodeInteger(100));
  second->Add(u"A", EncodeInteger(1000));
  // Finds B at position 1 and A at position 0, giving 10 - 1 = 9. Reusing those positions in the
  // second list, where the two are swapped, would give 1000 - 100 = 900 in place of -900.
  EXPECT_EQ(Text(expression->Evaluate2(first)), "9");
  EXPECT_EQ(Text(expression->Evaluate2(second)), "-900");
  // Going back to the first list must work too, so the positions are checked on each change of
  // list, not just on the first.
  EXPECT_EQ(Text(expression->Evaluate2(first)), "9");
  // A list without one of the names is reported, not read at a stale index.
  Ref<IZVariablesList> partial = Ref<IZVariablesList>::Adopt(new TZVariablesList());
  partial->Add(u"B", EncodeInteger(1));
  EXPECT_EQ(ErrorOf([&] { expression->Evaluate2(partial); }), "Variable \"A\" was not found");
}

// The same list object changing under a parsed expression: a variable removed
// before the cached ones moves them down; they are found again by name.
TEST_F(ExpressionTest, CachedPositionsFollowChangesOfTheSameList) {
  Ref<IZVariablesList> variables = Ref<IZVariablesList>::Adopt(new TZVariablesList());
  variables->Add(u"X", EncodeInteger(7));
  variables->Add(u"A", EncodeInteger(1));
  variables->Add(u"B", EncodeInteger(10));
  expression->SetExpression(u"b - a");
  EXPECT_EQ(Text(expression->Evaluate2(variables)), "9");
  variables->Remove(u"X");
  // Brings the count back to three, so comparing counts would not reveal the change. A and B now
  // stand at 0 and 1; the old positions 1 and 2 would read 1000 - 10 = 990.
  variables->Add(u"C", EncodeInteger(1000));
  EXPECT_EQ(Text(expression->Evaluate2(variables)), "9");
  variables->Remove(u"A");
  // The message spells the name as the expression does, in lower case, not as the list had it.
  EXPECT_EQ(ErrorOf([&] { expression->Evaluate2(variables); }), "Variable \"a\" was not found");
}

TEST_F(ExpressionTest, CachedFunctionsFollowTheFunctionList) {
  // A function without arguments whose result tells which of the two lists it was found in; both
  // use the name K.
  class Constant : public TZAbstractFunction {
   public:
    Constant(const UnicodeString& name, std::int64_t value) : TZAbstractFunction(name), value_(value) {}
    TZVariant Execute(TZExecutionStack& stack, const IZVariantManager&) override {
      // The call K() still puts its argument count on the stack, and this check refuses any count
      // other than 0.
      CheckParamsCount(stack, 0);
      return EncodeInteger(value_);
    }

   private:
    std::int64_t value_;
  };
  Ref<IZFunctionsList> one = Ref<IZFunctionsList>::Adopt(new TZFunctionsList());
  one->Add(Ref<IZFunction>::Adopt(new Constant(u"K", 1)));
  Ref<IZFunctionsList> two = Ref<IZFunctionsList>::Adopt(new TZFunctionsList());
  two->Add(Ref<IZFunction>::Adopt(new Constant(u"K", 2)));
  expression->SetExpression(u"K()");
  EXPECT_EQ(Text(expression->Evaluate3(expression->GetDefaultVariables(), one)), "1");
  EXPECT_EQ(Text(expression->Evaluate3(expression->GetDefaultVariables(), two)), "2");
}

// A replacement tokenizer that types quoted dates: the literal becomes a
// date-time constant that keeps its text, compared as text with a text.
TEST_F(ExpressionTest, DateLiteralsOfAReplacementTokenizer) {
  // Must precede SetExpression, because the literal gets its type while the text is being split
  // into tokens.
  expression->SetTokenizer(MakeRef<TZGenericSQLTokenizer>());
  expression->SetExpression(u"D = '01/02/2020'");
  // The postfix order is D, the literal, then =, hence index 1. The reference points into the
  // parser's list, so it is read before any other text is parsed.
  const TZExpressionToken& literal = expression->Parser().ResultTokens()[1];
  EXPECT_EQ(literal.Value().VType, vtDateTime);
  // The literal is read with the day first: the first of February, not the second of January.
  EXPECT_EQ(literal.Value().VDateTime, EncodeDate(2020, 2, 1));
  EXPECT_EQ(literal.Value().VString, u"01/02/2020");  // decoded by the tokenizing
  auto variables = expression->GetDefaultVariables();
  variables->SetValueByName(u"D", EncodeDateTime(EncodeDate(2020, 2, 1)));
  EXPECT_EQ(Text(expression->Evaluate()), "TRUE");
  variables->SetValueByName(u"D", EncodeString(u"01/02/2020"));
  EXPECT_EQ(Text(expression->Evaluate()), "TRUE");
  // Names the same date but differs from the literal's text. Against a text variable the kept text
  // decides, so the result is FALSE.
  variables->SetValueByName(u"D", EncodeString(u"1/2/2020"));
  EXPECT_EQ(Text(expression->Evaluate()), "FALSE");
}

// A text compared with a number written with trailing zeros: the six
// operators agree ("1.5" equals 1.50, so it is neither less nor greater).
TEST_F(ExpressionTest, TextAgainstANumberLiteralIsOneRuleForEveryOperator) {
  // Compared as text, "1.5" and "1.50" would differ, and "1.5" would sort first. The expected
  // results hold only if both sides are compared as numbers by all six operators.
  const struct {
    const char16_t* Text;
    const char* Expected;
  } Cases[] = {{u"S = 1.50", "TRUE"},  {u"S <> 1.50", "FALSE"}, {u"S < 1.50", "FALSE"},
               {u"S > 1.50", "FALSE"}, {u"S >= 1.50", "TRUE"},  {u"S <= 1.50", "TRUE"}};
  for (const auto& Case : Cases) {
    expression->SetExpression(Case.Text);
    expression->GetDefaultVariables()->SetValueByName(u"S", EncodeString(u"1.5"));
    EXPECT_EQ(Text(expression->Evaluate()), Case.Expected) << Narrow(Case.Text);
  }
}

TEST(ExecutionStackTest, GrowthAndErrors) {
  TZExecutionStack stack;
  EXPECT_EQ(stack.Capacity(), 100);
  // One push more than the initial capacity of 100 forces growth, here by 64 to 164.
  for (int i = 0; i < 101; ++i) stack.Push(EncodeInteger(i));
  EXPECT_EQ(stack.Capacity(), 164);
  EXPECT_EQ(stack.Count(), 101);
  // Parameters count from the top: 0 is the last value pushed and 100 the first.
  EXPECT_EQ(stack.GetParameter(0).VInteger, 100);
  EXPECT_EQ(stack.GetParameter(100).VInteger, 0);
  EXPECT_EQ(ErrorOf([&] { stack.GetParameter(101); }), "Stack is empty");
  // Exchanges the top two values, so 99 is popped first and 100 is then on top.
  stack.Swap();
  EXPECT_EQ(stack.Pop().VInteger, 99);
  EXPECT_EQ(stack.Peek().VInteger, 100);
  // A hundred values remain after the pop. Dropping 101 raises an error but still leaves the stack
  // empty, not as it was.
  EXPECT_EQ(ErrorOf([&] { stack.DecStackPointer(101); }), "Stack is empty");
  EXPECT_EQ(stack.Count(), 0);
  // Peek answers an empty stack with null, whereas Pop raises an error.
  EXPECT_EQ(stack.Peek().VType, vtNull);
  EXPECT_EQ(ErrorOf([&] { stack.Pop(); }), "Stack is empty");
  stack.Push(EncodeInteger(1));
  // Swap needs two values, and only one has been pushed.
  EXPECT_EQ(ErrorOf([&] { stack.Swap(); }), "Stack is empty");
  // A value of another kind keeps the literal text it carries.
  TZVariant date = EncodeDateTime(1.5);
  date.VString = u"'01/01/1900'";
  stack.Push(date);
  EXPECT_EQ(stack.Pop().VString, u"'01/01/1900'");
}

TEST(VariablesListTest, NamesValuesAndErrors) {
  Ref<TZVariablesList> list = MakeRef<TZVariablesList>();
  list->Add(u"x", EncodeInteger(1));
  // Duplicates are found without regard to ASCII case, and the refused value does not replace the
  // old one.
  EXPECT_EQ(ErrorOf([&] { list->Add(u"X", EncodeInteger(2)); }), "Variable \"X\" already exists");
  // Names are stored in upper case, so what comes back can differ from what was added.
  EXPECT_EQ(list->GetName(0), u"X");
  // Reading an unknown name gives null, but writing one adds it, which is why the count rises to 2
  // below.
  EXPECT_EQ(list->GetValueByName(u"nothing").VType, vtNull);
  list->SetValueByName(u"new", EncodeInteger(3));
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->FindByName(u"NEW"), 1);
  // Only ASCII letters ignore case.
  list->Add(u"\u00e9", EncodeInteger(4));
  EXPECT_EQ(list->FindByName(u"\u00c9"), -1);
  // Removal moves later entries down: the index of the second name goes from 1 to 0. An index kept
  // across a removal may therefore mean another variable.
  list->Remove(u"x");
  EXPECT_EQ(list->FindByName(u"new"), 0);
  // Removing a name that is not there does nothing and raises no error.
  list->Remove(u"missing");
  // Sets the values to null but keeps the names, unlike Clear, which empties the list.
  list->ClearValues();
  EXPECT_EQ(list->GetValue(0).VType, vtNull);
  EXPECT_THROW(list->GetValue(5), Exception);
  EXPECT_THROW(list->SetValue(-1, EncodeInteger(1)), Exception);
  list->Clear();
  EXPECT_EQ(list->GetCount(), 0);
}

}  // namespace
}  // namespace tmx
