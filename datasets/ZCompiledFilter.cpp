#include "datasets/ZCompiledFilter.h"

#include "datasets/ZColumnReaders.h"
#include "datasets/ZDecimalVariantManager.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "src/core/ZExprParser.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/core/ZMessages.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcDecimalText.h"

namespace tmx {

namespace {

// The generic tokenizer whose numbers read an exponent: "1e-1" is one
// number, where the generic one reads the word "1e" (a name, which no field
// has) and a minus.
class TZFilterTokenizer : public TZGenericSQLTokenizer {
 public:
  TZFilterTokenizer() : TZGenericSQLTokenizer(NoStates{}) { Init(); }

 protected:
  void CreateTokenStates() override {
    TZGenericSQLTokenizer::CreateTokenStates();
    FNumberState = std::make_unique<TZGenericSQLNoHexNumberState>();
  }
};

}  // namespace

IZTokenizer* FilterTokenizer() {
  static const Ref<IZTokenizer> Tokenizer = MakeRef<TZFilterTokenizer>();
  return Tokenizer.get();
}

TZFieldRefs DefineFilterFields(TDataSet* DataSet, IZExpression* Expression) {
  TZFieldRefs Result;
  if (Expression->GetExpression().empty()) return Result;
  Ref<IZVariablesList> Variables = Expression->GetDefaultVariables();
  for (int i = 0; i < Variables->GetCount(); ++i)
    Result.push_back(DataSet->FindField(U8(Variables->GetName(i))));
  // A name read as a value must be a field: its variable would stay NULL
  // and select rows by that NULL. (Names of functions are variables too.)
  if (auto* Parsed = dynamic_cast<TZExpression*>(Expression))
    for (const TZExpressionToken& Token : Parsed->Parser().ResultTokens()) {
      if (Token.TokenType() != TZExpressionTokenType::ttVariable) continue;
      const int Index = Variables->FindByName(Token.Name());
      if (Index < 0 || static_cast<std::size_t>(Index) >= Result.size() || Result[Index] == nullptr)
        throw EZDatabaseError(FormatMessage(SFieldNotFound1, U8(Token.Name())));
    }
  return Result;
}

namespace {

// Reads a result-set column as a filter variable.
struct TFilterColumnReader : TResultSetReader {
  // The decimal's value with its exact text, which the filter compares.
  TZVariant Decimal() {
    TZVariant Value = EncodeFloat(Float());
    Value.VString = AsciiToU16(ColumnDecimalText(RS, Column));
    return Value;
  }
  // A day count kept for a moment no date-time holds is its place already.
  TZVariant TimestampValue() {
    bool Kept = false;
    const TDateTime Value = OrderedMoment([this] { return Done(RS->GetTimestamp(Column)); }, IsNull, &Kept);
    return Kept ? EncodeDateTimePlace(Value) : EncodeDateTime(Value);
  }
};

// Reads a field without a column (calculated or lookup) as a filter variable.
struct TFilterFieldReader {
  const TField* Field;
  std::int64_t Int() { return Field->AsInteger(); }
  bool Boolean() { return Field->AsBoolean(); }
  Extended Double() { return Field->AsFloat(); }
  std::int64_t Money() { return Field->AsCurrency().Scaled; }
  TDateTime Date() { return Field->AsDateTime(); }
  TDateTime Time() { return Field->AsDateTime(); }
  TZVariant TimestampValue() { return EncodeDateTime(Field->AsDateTime()); }
  TBytes Bytes() { return Field->AsBytes(); }
  std::int64_t Long() { return Field->AsLargeInt(); }
  Extended Single() { return Field->AsExtended(); }
  UnicodeString String() { return U16(Field->AsString()); }
  TZVariant Decimal() { return EncodeFloat(Field->AsExtended()); }
};

template <class Reader>
TZVariant ReadFilterValue(TFieldType Type, Reader R) {
  if (IsNarrowIntegerFieldType(Type)) return EncodeInteger(R.Int());
  switch (Type) {
    case ftBoolean:
      return EncodeBoolean(R.Boolean());
    case ftFloat:
      return EncodeFloat(R.Double());
    case ftCurrency:
    case ftBCD:
      // Money reckons as the decimal it is: "m + 0.00001" is no amount of
      // money, "m * 3" exact.
      return DecimalValue(CurrencyDecimalText(Currency::FromScaled(R.Money())));
    case ftDate:
      return EncodeDateTime(R.Date());
    case ftTime:
      // A time is a duration: it orders by its signed value.
      return EncodeDateTimePlace(R.Time());
    case ftDateTime:
      return R.TimestampValue();
    case ftBytes:
    case ftVarBytes:
      return EncodeBytes(R.Bytes());
    case ftLargeint:
    case ftLongWord:
      return EncodeInteger(R.Long());
    case ftFMTBcd:
    case ftExtended:
      return R.Decimal();
    case ftSingle:
      return EncodeFloat(R.Single());
    case ftArray:
    case ftDataSet:
      throw EZDatabaseError(SDataTypeDoesNotSupported);
    default:
      return EncodeString(R.String());
  }
}

// A field's value as a filter variable holds it, on the result set's
// current row.
TZVariant FilterValueOf(const TField* Field, IZResultSet* ResultSet) {
  const int Column = Field->FieldNo();
  if (Column < 1)
    return Field->IsNull() ? EncodeNull() : ReadFilterValue(Field->DataType(), TFilterFieldReader{Field});
  if (ResultSet->IsNull(Column)) return EncodeNull();
  return ReadFilterValue(Field->DataType(), TFilterColumnReader{{ResultSet, Column}});
}

}  // namespace

void CopyDataFieldsToVars(const TZFieldRefs& FieldRefs, IZResultSet* ResultSet, IZVariablesList* Variables) {
  for (std::size_t i = 0; i < FieldRefs.size(); ++i)
    if (FieldRefs[i] != nullptr)
      Variables->SetValue(static_cast<int>(i), FilterValueOf(FieldRefs[i], ResultSet));
}

// ------------------------------------------------------- compiled filters

namespace {

using ET = TZExpressionTokenType;

bool IsComparison(ET Type) {
  return Type == ET::ttEqual || Type == ET::ttNotEqual || Type == ET::ttMore || Type == ET::ttLess ||
         Type == ET::ttEqualMore || Type == ET::ttEqualLess;
}

// Whether a three-way comparison result satisfies comparison operator Type
// (as the variant managers' OpEqual .. OpLessEqual read it).
bool Satisfies(ET Type, int Comparison) {
  switch (Type) {
    case ET::ttEqual:
      return Comparison == 0;
    case ET::ttNotEqual:
      return Comparison != 0;
    case ET::ttMore:
      return Comparison > 0;
    case ET::ttLess:
      return Comparison < 0;
    case ET::ttEqualMore:
      return Comparison >= 0;
    default:
      return Comparison <= 0;
  }
}

// The operator that gives the same answer with its operands swapped.
ET Mirrored(ET Type) {
  switch (Type) {
    case ET::ttMore:
      return ET::ttLess;
    case ET::ttLess:
      return ET::ttMore;
    case ET::ttEqualMore:
      return ET::ttEqualLess;
    case ET::ttEqualLess:
      return ET::ttEqualMore;
    default:
      return Type;
  }
}

bool IsFloatField(TFieldType Type) {
  return Type == ftFloat || Type == ftSingle;
}

template <class T>
int ThreeWay(T A, T B) {
  return A < B ? -1 : B < A ? 1 : 0;
}

// Whether a row of update type Type is shown: bit Type of ShownTypes (a
// type past utDeleted reads as unmodified).
inline bool IsShown(unsigned ShownTypes, TZRowUpdateType Type) {
  return (ShownTypes >> (Type <= utDeleted ? Type : utUnmodified)) & 1U;
}

// Writes to Out the rows of In[0..Count) that are not in Some[0..SomeCount)
// (a part of In, both in order; Out may be In); answers how many.
std::size_t RowsNotIn(const std::uint32_t* In, std::size_t Count, const std::uint32_t* Some, std::size_t SomeCount,
                      std::uint32_t* Out) {
  std::size_t Kept = 0, S = 0;
  for (std::size_t K = 0; K < Count; ++K) {
    const bool Listed = S < SomeCount && Some[S] == In[K];
    S += Listed ? 1 : 0;
    Out[Kept] = In[K];
    Kept += Listed ? 0 : 1;
  }
  return Kept;
}

// Operators nest no deeper than this in a compiled filter (a deeper one is
// evaluated by the expression).
constexpr int MaxCompiledDepth = 64;

}  // namespace

// A leaf read in place, in plain values: a pass over many rows keeps them
// in registers (the verdicts it writes cannot change them).
struct TZCompiledFilter::TSlotTest {
  enum TTest { tIsNull, tIsNotNull, tCompare };

  TTest Test = tCompare;
  ET Operator = ET::ttEqual;
  // The column's offset in the row buffers (-1: not read in place) and the
  // slot's type (stInteger, stLong or stDouble for a comparison).
  int Offset = -1;
  TZSQLType Type = stUnknown;
  std::int64_t Integer = 0;
  double Float = 0;

  // What the getter of the slot's type reads, compared as the leaf
  // compares it; a NULL sorts before every constant.
  bool Passes(const std::uint8_t* Columns) const {
    bool Result = false;
    WithTest([&](auto Test) { Result = Test(Columns); });
    return Result;
  }

  // Writes to Out, in order, the rows listed in In[0..Count) that pass (Out
  // may be In); answers how many. The test's kind, slot type and operator
  // are chosen once for the list, not per row, and no row takes a branch.
  std::size_t SelectListed(const PZRowBuffer* Buffers, const std::uint32_t* In, std::size_t Count,
                           std::uint32_t* Out) const {
    std::size_t Kept = 0;
    WithTest([&Kept, Buffers, In, Count, Out](auto Test) {
      const std::size_t Rows = Count;
      std::size_t Passed = 0;
      for (std::size_t K = 0; K < Rows; ++K) {
        const std::uint32_t Row = In[K];
        Out[Passed] = Row;
        Passed += Test(Buffers[Row]->Columns) ? 1 : 0;
      }
      Kept = Passed;
    });
    return Kept;
  }

  // The same over the rows of Buffers[0..Count) whose update type is shown.
  std::size_t SelectShown(const PZRowBuffer* Buffers, std::size_t Count, unsigned ShownTypes,
                          std::uint32_t* Out) const {
    std::size_t Kept = 0;
    WithTest([&Kept, Buffers, Count, ShownTypes, Out](auto Test) {
      // Held here, where no write to Out can change them.
      const unsigned Shown = ShownTypes;
      const std::size_t Rows = Count;
      std::size_t Passed = 0;
      // No row is asked for ahead: the cache's rows lie back to back in
      // fetch order, which the processor reads ahead by itself (asking
      // measured slower).
      for (std::size_t K = 0; K < Rows; ++K) {
        const PZRowBuffer Buffer = Buffers[K];
        Out[Passed] = static_cast<std::uint32_t>(K);
        Passed += IsShown(Shown, Buffer->UpdateType) & Test(Buffer->Columns);
      }
      Kept = Passed;
    });
    return Kept;
  }

 private:
  // Calls Do with the test of a row's columns specialised for this leaf.
  template <class F>
  void WithTest(F&& Do) const {
    const int At = Offset;
    if (Test == tIsNull) return Do([At](const std::uint8_t* Columns) { return Columns[At] == bIsNull; });
    if (Test == tIsNotNull) return Do([At](const std::uint8_t* Columns) { return Columns[At] != bIsNull; });
    const std::int64_t IntegerKey = Integer;
    const double FloatKey = Float;
    if (Type == stInteger)
      return WithOperator(Do, [IntegerKey](const std::uint8_t* Slot) {
        return ThreeWay<std::int64_t>(SlotValue<std::int32_t>(Slot), IntegerKey);
      });
    if (Type == stLong)
      return WithOperator(
          Do, [IntegerKey](const std::uint8_t* Slot) { return ThreeWay(SlotValue<std::int64_t>(Slot), IntegerKey); });
    return WithOperator(
        Do, [FloatKey](const std::uint8_t* Slot) { return CompareFloatTotal(SlotValue<double>(Slot), FloatKey); });
  }

  template <class F, class CompareSlot>
  void WithOperator(F& Do, CompareSlot Compare) const {
    switch (Operator) {
      case ET::ttEqual:
        return Do(Comparing<ET::ttEqual>(Compare));
      case ET::ttNotEqual:
        return Do(Comparing<ET::ttNotEqual>(Compare));
      case ET::ttMore:
        return Do(Comparing<ET::ttMore>(Compare));
      case ET::ttLess:
        return Do(Comparing<ET::ttLess>(Compare));
      case ET::ttEqualMore:
        return Do(Comparing<ET::ttEqualMore>(Compare));
      default:
        return Do(Comparing<ET::ttEqualLess>(Compare));
    }
  }

  template <ET Op, class CompareSlot>
  auto Comparing(CompareSlot Compare) const {
    const int At = Offset;
    return [At, Compare](const std::uint8_t* Columns) {
      const std::uint8_t* Flag = Columns + At;
      return Satisfies(Op, *Flag == bIsNotNull ? Compare(Flag + 1) : -1);
    };
  }
};

// One comparison of a field with a constant, or one IS [NOT] NULL. A field
// compared from the left whose value the variable would hold as an integer,
// a boolean, a float, a date or a decimal with its text has the constant
// converted once, as the decimal manager's Compare converts it for that
// kind; any other comparison reads the variable's value and compares it by
// the expression's own rule (kGeneric).
struct TZCompiledFilter::TLeaf {
  enum TKind { kIsNull, kIsNotNull, kInteger, kBoolean, kFloat, kDateTime, kDecimal, kGeneric };

  TKind Kind = kGeneric;
  ET Operator = ET::ttEqual;
  const TField* Field = nullptr;
  int Column = 0;
  TFieldType Type = ftUnknown;
  bool FieldOnLeft = true;
  std::int64_t Integer = 0;
  bool Boolean = false;
  Extended Float = 0;
  double Place = 0;  // a moment's place in time, a time's value
  std::string Decimal;
  TZVariant Constant;
  // Bound to an accessor: the test of the value in place (a null flag, or a
  // slot of the type whose getter the leaf calls), when it is read so.
  TSlotTest InPlace;

  // The column type whose slot holds the value as read, for the kinds read
  // in place (stUnknown: read through the getters).
  TZSQLType DirectSlotType(TZSQLType ColumnType) const {
    switch (Kind) {
      case kIsNull:
      case kIsNotNull:
        return ColumnType;
      case kInteger:
        return Type == ftLargeint || Type == ftLongWord ? stLong : stInteger;
      case kFloat:
        return Type == ftFloat ? stDouble : stUnknown;
      default:
        return stUnknown;
    }
  }
};

// A leaf (Operator ttUnknown), NOT of Left, or AND, OR, XOR of Left and
// Right. Nodes come after their operands.
struct TZCompiledFilter::TNode {
  ET Operator = ET::ttUnknown;
  std::size_t Leaf = 0;
  std::size_t Left = 0;
  std::size_t Right = 0;
  // Bound to an accessor: whether the node reads every value in place, so
  // that evaluating it can raise nothing. AND and OR skip such a right
  // operand once the left one decides.
  bool ReadsInPlace = false;
};

TZCompiledFilter::TZCompiledFilter() = default;
TZCompiledFilter::~TZCompiledFilter() = default;

TZCompiledFilter::TLeaf TZCompiledFilter::ComparisonLeaf(ET Operator, const TField* Field,
                                                         const TZVariant& Constant, bool FieldOnLeft) const {
  TLeaf Leaf;
  Leaf.Operator = Operator;
  Leaf.Field = Field;
  Leaf.Column = Field->FieldNo();
  Leaf.Type = Field->DataType();
  Leaf.FieldOnLeft = FieldOnLeft;
  Leaf.Constant = Constant;
  // From the right the constant's kind decides the comparison: the
  // expression's own rule. A float field is compared with a number that is
  // no integer the same from either side ("0.1 = f" as "f = 0.1").
  if (!FieldOnLeft && IsFloatField(Leaf.Type) && Constant.VType != vtInteger && Constant.VType != vtUInteger &&
      Constant.VType != vtBoolean) {
    Leaf.Operator = Mirrored(Operator);
    Leaf.FieldOnLeft = FieldOnLeft = true;
  }
  if (!FieldOnLeft) return Leaf;
  if (IsNarrowIntegerFieldType(Leaf.Type) || Leaf.Type == ftLargeint || Leaf.Type == ftLongWord) {
    // A constant that is no 64-bit integer (a fraction, a text that is no
    // number) takes the expression's own rule.
    if (ExactInt64Of(Constant, Leaf.Integer)) Leaf.Kind = TLeaf::kInteger;
    return Leaf;
  }
  try {
    switch (Leaf.Type) {
      case ftBoolean:
        Leaf.Boolean = FManager->GetAsBoolean(Constant);
        Leaf.Kind = TLeaf::kBoolean;
        break;
      case ftFloat:
      case ftSingle: {
        // A constant that is no number of the column's range takes the
        // expression's own rule.
        double Key;
        if (!FloatKeyOf(Constant, Leaf.Type == ftSingle, Key)) break;
        Leaf.Float = Key;
        Leaf.Kind = TLeaf::kFloat;
        break;
      }
      case ftCurrency:
      case ftBCD:
        if (ExactDecimalTextOf(Constant, Leaf.Decimal)) Leaf.Kind = TLeaf::kDecimal;
        break;
      case ftDate:
      case ftTime:
      case ftDateTime:
        Leaf.Place = MomentPlaceOf(*FManager, Constant, Leaf.Type == ftTime);
        Leaf.Kind = TLeaf::kDateTime;
        break;
      case ftFMTBcd:
      case ftExtended:
        // A float without its text keeps the float comparison.
        if (Constant.VType == vtFloat && !CarriesDecimalText(Constant)) break;
        if (ExactDecimalTextOf(Constant, Leaf.Decimal)) Leaf.Kind = TLeaf::kDecimal;
        break;
      default:
        break;
    }
  } catch (const std::exception&) {
    // A constant the field's kind refuses raises on every row, as before.
    Leaf.Kind = TLeaf::kGeneric;
  }
  return Leaf;
}

void PrepareFilterConstants(IZExpression& Expression, const IZVariablesList& Variables, const TZFieldRefs& Fields) {
  auto* Parsed = dynamic_cast<TZExpression*>(&Expression);
  if (Parsed == nullptr) return;
  const Ref<IZVariantManager> Manager = Expression.GetVariantManager();
  std::vector<TZExpressionToken>& Tokens = Parsed->Parser().ResultTokens();
  // An operand on the evaluation stack: where its tokens begin, and whether
  // it is one constant or a field read bare.
  struct TOperand {
    std::size_t Begin;
    bool Constant;
    const TField* Field;
  };
  std::vector<TOperand> Operands;
  // Tokens [Begin, I] become the one constant Value.
  auto Fold = [&](std::size_t Begin, std::size_t& I, const TZVariant& Value) {
    Tokens[Begin] = TZExpressionToken(ET::ttConstant, Value);
    Tokens.erase(Tokens.begin() + static_cast<std::ptrdiff_t>(Begin) + 1,
                 Tokens.begin() + static_cast<std::ptrdiff_t>(I) + 1);
    I = Begin;
  };
  for (std::size_t I = 0; I < Tokens.size(); ++I) {
    const ET Type = Tokens[I].TokenType();
    if (Type == ET::ttConstant) {
      Operands.push_back({I, true, nullptr});
    } else if (Type == ET::ttVariable) {
      const int Index = Variables.FindByName(Tokens[I].Name());
      const TField* Field =
          Index >= 0 && static_cast<std::size_t>(Index) < Fields.size() ? Fields[Index] : nullptr;
      Operands.push_back({I, false, Field});
    } else if (Type == ET::ttUnary || Type == ET::ttNot || Type == ET::ttIsNull || Type == ET::ttIsNotNull) {
      if (Operands.empty()) return;
      TOperand& Operand = Operands.back();
      if (Type == ET::ttUnary && Operand.Constant) {
        try {
          Fold(Operand.Begin, I, Manager->OpNegative(Tokens[Operand.Begin].Value()));
          continue;
        } catch (const std::exception&) {
          // Raised again by the expression on each row.
        }
      }
      Operand = {Operand.Begin, false, nullptr};
    } else if (Type == ET::ttPlus || Type == ET::ttMinus || Type == ET::ttStar || Type == ET::ttSlash ||
               IsComparison(Type) || Type == ET::ttAnd || Type == ET::ttOr || Type == ET::ttXor ||
               Type == ET::ttLike || Type == ET::ttNotLike) {
      if (Operands.size() < 2) return;
      const TOperand Right = Operands.back();
      Operands.pop_back();
      TOperand& Left = Operands.back();
      const bool Arithmetic = Type == ET::ttPlus || Type == ET::ttMinus || Type == ET::ttStar || Type == ET::ttSlash;
      if (Arithmetic && Left.Constant && Right.Constant) {
        try {
          const TZVariant& A = Tokens[Left.Begin].Value();
          const TZVariant& B = Tokens[Right.Begin].Value();
          const TZVariant Value = Type == ET::ttPlus    ? Manager->OpAdd(A, B)
                                  : Type == ET::ttMinus ? Manager->OpSub(A, B)
                                  : Type == ET::ttStar  ? Manager->OpMul(A, B)
                                                        : Manager->OpDiv(A, B);
          Fold(Left.Begin, I, Value);
          continue;
        } catch (const std::exception&) {
          // Raised again by the expression on each row.
        }
      }
      if (IsComparison(Type)) {
        const bool SingleLeft = Left.Field != nullptr && Left.Field->DataType() == ftSingle && Right.Constant;
        const bool SingleRight = Right.Field != nullptr && Right.Field->DataType() == ftSingle && Left.Constant;
        if (SingleLeft || SingleRight) {
          TZExpressionToken& Constant = Tokens[SingleLeft ? Right.Begin : Left.Begin];
          double Key;
          if (FloatKeyOf(Constant.Value(), true, Key)) Constant.SetValue(EncodeFloat(Key));
        }
      }
      Left = {Left.Begin, false, nullptr};
    } else {
      // A function or an operator of another shape: the rest is left as
      // written.
      return;
    }
  }
}

std::unique_ptr<TZCompiledFilter> TZCompiledFilter::Compile(IZExpression& Expression,
                                                            const IZVariablesList& Variables,
                                                            const TZFieldRefs& Fields) {
  auto* Parsed = dynamic_cast<TZExpression*>(&Expression);
  const Ref<IZVariantManager> Manager = Expression.GetVariantManager();
  if (Parsed == nullptr || dynamic_cast<const TZDecimalVariantManager*>(Manager.get()) == nullptr)
    return nullptr;
  std::unique_ptr<TZCompiledFilter> Filter(new TZCompiledFilter());
  Filter->FManager = Manager;
  // The operands of the evaluation stack: a field, a constant or a node
  // with its depth.
  struct TOperand {
    const TField* Field = nullptr;
    TZVariant Constant;
    bool IsNode = false;
    std::size_t Node = 0;
    int Depth = 0;
  };
  std::vector<TOperand> Operands;
  auto Pop = [&Operands] {
    TOperand Top = std::move(Operands.back());
    Operands.pop_back();
    return Top;
  };
  auto PushNode = [&](TNode Node, int Depth) {
    Filter->FNodes.push_back(Node);
    Operands.push_back(TOperand{nullptr, TZVariant(), true, Filter->FNodes.size() - 1, Depth});
    return Depth <= MaxCompiledDepth;
  };
  auto PushLeaf = [&](TLeaf Leaf) {
    Filter->FLeaves.push_back(std::move(Leaf));
    return PushNode(TNode{ET::ttUnknown, Filter->FLeaves.size() - 1}, 1);
  };
  try {
    for (const TZExpressionToken& Token : Parsed->Parser().ResultTokens()) {
      const ET Type = Token.TokenType();
      if (Type == ET::ttVariable) {
        const int Index = Variables.FindByName(Token.Name());
        const TField* Field =
            Index >= 0 && static_cast<std::size_t>(Index) < Fields.size() ? Fields[Index] : nullptr;
        if (Field == nullptr || Field->FieldNo() < 1 || Field->FieldKind() != fkData) return nullptr;
        Operands.push_back(TOperand{Field, TZVariant()});
      } else if (Type == ET::ttConstant) {
        Operands.push_back(TOperand{nullptr, Token.Value()});
      } else if (Type == ET::ttUnary) {
        if (Operands.empty() || Operands.back().IsNode || Operands.back().Field != nullptr) return nullptr;
        Operands.back().Constant = Manager->OpNegative(Operands.back().Constant);
      } else if (IsComparison(Type)) {
        if (Operands.size() < 2) return nullptr;
        const TOperand Right = Pop(), Left = Pop();
        if (Left.IsNode || Right.IsNode || (Left.Field == nullptr) == (Right.Field == nullptr))
          return nullptr;
        const bool FieldOnLeft = Left.Field != nullptr;
        if (!PushLeaf(Filter->ComparisonLeaf(Type, FieldOnLeft ? Left.Field : Right.Field,
                                             FieldOnLeft ? Right.Constant : Left.Constant, FieldOnLeft)))
          return nullptr;
      } else if (Type == ET::ttIsNull || Type == ET::ttIsNotNull) {
        if (Operands.empty() || Operands.back().Field == nullptr) return nullptr;
        TLeaf Leaf;
        Leaf.Kind = Type == ET::ttIsNull ? TLeaf::kIsNull : TLeaf::kIsNotNull;
        Leaf.Field = Pop().Field;
        Leaf.Column = Leaf.Field->FieldNo();
        Leaf.Type = Leaf.Field->DataType();
        if (!PushLeaf(std::move(Leaf))) return nullptr;
      } else if (Type == ET::ttNot) {
        if (Operands.empty() || !Operands.back().IsNode) return nullptr;
        const TOperand Operand = Pop();
        if (!PushNode(TNode{Type, 0, Operand.Node}, Operand.Depth + 1)) return nullptr;
      } else if (Type == ET::ttAnd || Type == ET::ttOr || Type == ET::ttXor) {
        if (Operands.size() < 2) return nullptr;
        const TOperand Right = Pop(), Left = Pop();
        if (!Left.IsNode || !Right.IsNode) return nullptr;
        if (!PushNode(TNode{Type, 0, Left.Node, Right.Node}, std::max(Left.Depth, Right.Depth) + 1))
          return nullptr;
      } else {
        return nullptr;
      }
    }
  } catch (const std::exception&) {
    // A constant the operators refuse: the expression raises it.
    return nullptr;
  }
  if (Operands.size() != 1 || !Operands[0].IsNode) return nullptr;
  Filter->FDepth = Operands[0].Depth;
  return Filter;
}

void TZCompiledFilter::Unbind() {
  FBoundTo = nullptr;
}

void TZCompiledFilter::Bind(TZRowAccessor* Row) {
  for (TLeaf& Leaf : FLeaves) {
    Leaf.InPlace.Offset = -1;
    if (Leaf.Column > Row->ColumnCount()) continue;
    const TZSQLType ColumnType = Row->GetColumnType(Leaf.Column);
    if (Leaf.DirectSlotType(ColumnType) != ColumnType) continue;
    Leaf.InPlace.Test = Leaf.Kind == TLeaf::kIsNull      ? TSlotTest::tIsNull
                        : Leaf.Kind == TLeaf::kIsNotNull ? TSlotTest::tIsNotNull
                                                         : TSlotTest::tCompare;
    Leaf.InPlace.Operator = Leaf.Operator;
    Leaf.InPlace.Offset = Row->GetColumnOffSet(Leaf.Column);
    Leaf.InPlace.Type = ColumnType;
    Leaf.InPlace.Integer = Leaf.Integer;
    Leaf.InPlace.Float = static_cast<double>(Leaf.Float);
  }
  for (TNode& Node : FNodes) {
    if (Node.Operator == ET::ttUnknown)
      Node.ReadsInPlace = FLeaves[Node.Leaf].InPlace.Offset >= 0;
    else if (Node.Operator == ET::ttNot)
      Node.ReadsInPlace = FNodes[Node.Left].ReadsInPlace;
    else
      Node.ReadsInPlace = FNodes[Node.Left].ReadsInPlace && FNodes[Node.Right].ReadsInPlace;
  }
  FBoundTo = Row;
}

bool TZCompiledFilter::GenericLeafPasses(const TLeaf& Leaf, IZResultSet* ResultSet) const {
  TZVariant Value = FilterValueOf(Leaf.Field, ResultSet);
  TZVariant Constant = Leaf.Constant;
  return FManager->GetAsBoolean(Leaf.FieldOnLeft
                                    ? CompareOperands(*FManager, Leaf.Operator, Value, Constant)
                                    : CompareOperands(*FManager, Leaf.Operator, Constant, Value));
}

// A NULL field sorts before every constant.
template <class Reader>
bool TZCompiledFilter::LeafPasses(const TLeaf& Leaf, IZResultSet* ResultSet, Reader R) const {
  int Comparison = -1;
  switch (Leaf.Kind) {
    case TLeaf::kIsNull:
      return R.Null();
    case TLeaf::kIsNotNull:
      return !R.Null();
    case TLeaf::kInteger: {
      const std::int64_t Value = Leaf.Type == ftLargeint || Leaf.Type == ftLongWord ? R.Long() : R.Int();
      if (!R.IsNull) Comparison = ThreeWay(Value, Leaf.Integer);
      break;
    }
    case TLeaf::kBoolean: {
      const bool Value = R.Boolean();
      if (!R.IsNull) Comparison = (Value ? 1 : 0) - (Leaf.Boolean ? 1 : 0);
      break;
    }
    case TLeaf::kFloat: {
      Extended Value;
      if (Leaf.Type == ftFloat)
        Value = R.Double();
      else
        Value = R.Single();
      if (!R.IsNull) Comparison = CompareFloatTotal(Value, Leaf.Float);
      break;
    }
    case TLeaf::kDateTime: {
      // A date is whole days, its place its value; a time is a duration.
      const double Place = Leaf.Type == ftDate ? R.Date() : Leaf.Type == ftTime ? R.Time() : R.TimestampPlace();
      if (!R.IsNull) Comparison = CompareMomentPlaces(Place, Leaf.Place);
      break;
    }
    case TLeaf::kDecimal: {
      if (R.Null()) break;
      // Text other than plain digits (NaN, the infinities) takes the
      // expression's own road.
      std::string Scratch;
      std::string_view Text;
      if (Leaf.Type == ftCurrency || Leaf.Type == ftBCD)
        Text = Scratch = CurrencyDecimalText(Currency::FromScaled(R.Money()));
      else
        Text = ColumnDecimalTextOf(R, Scratch);
      if (R.IsNull || !IsPlainDecimalText(Text)) return GenericLeafPasses(Leaf, ResultSet);
      Comparison = CompareDecimalText(Text, Leaf.Decimal);
      break;
    }
    case TLeaf::kGeneric:
      return GenericLeafPasses(Leaf, ResultSet);
  }
  return Satisfies(Leaf.Operator, Comparison);
}

// Operands are evaluated left to right, as the expression evaluates every
// operand; a right operand that reads in place (and so cannot raise) is
// skipped where the left one decides AND or OR (MaySkip).
template <class PassesLeaf>
bool TZCompiledFilter::Evaluate(std::size_t Index, PassesLeaf& Passes, bool MaySkip) const {
  const TNode& Node = FNodes[Index];
  switch (Node.Operator) {
    case ET::ttNot:
      return !Evaluate(Node.Left, Passes, MaySkip);
    case ET::ttAnd: {
      const bool Left = Evaluate(Node.Left, Passes, MaySkip);
      if (!Left && MaySkip && FNodes[Node.Right].ReadsInPlace) return false;
      return Evaluate(Node.Right, Passes, MaySkip) && Left;
    }
    case ET::ttOr: {
      const bool Left = Evaluate(Node.Left, Passes, MaySkip);
      if (Left && MaySkip && FNodes[Node.Right].ReadsInPlace) return true;
      return Evaluate(Node.Right, Passes, MaySkip) || Left;
    }
    case ET::ttXor: {
      const bool Left = Evaluate(Node.Left, Passes, MaySkip);
      return Evaluate(Node.Right, Passes, MaySkip) != Left;
    }
    default:
      return Passes(FLeaves[Node.Leaf]);
  }
}

bool TZCompiledFilter::ReadsInPlace(TZRowAccessor* Row) {
  if (Row != FBoundTo) Bind(Row);
  return FNodes.back().ReadsInPlace;
}

std::size_t TZCompiledFilter::SelectBuffers(const PZRowBuffer* Buffers, std::size_t Count, unsigned ShownTypes,
                                            std::uint32_t* Passed) {
  // Two lists per nesting level, made before any is used.
  FLists.resize(2 * (static_cast<std::size_t>(FDepth) + 1));
  for (std::vector<std::uint32_t>& List : FLists)
    if (List.size() < Count) List.resize(Count);
  return SelectShown(FNodes.size() - 1, Buffers, Count, ShownTypes, Passed, 0);
}

// A leaf, or AND of leaves, tests the rows' update type in its first pass
// over them; any other node lists the shown rows first.
std::size_t TZCompiledFilter::SelectShown(std::size_t Index, const PZRowBuffer* Buffers, std::size_t Count,
                                          unsigned ShownTypes, std::uint32_t* Out, std::size_t Depth) {
  const TNode& Node = FNodes[Index];
  if (Node.Operator == ET::ttUnknown)
    return FLeaves[Node.Leaf].InPlace.SelectShown(Buffers, Count, ShownTypes, Out);
  if (Node.Operator == ET::ttAnd) {
    const std::size_t Kept = SelectShown(Node.Left, Buffers, Count, ShownTypes, Out, Depth);
    return SelectListed(Node.Right, Buffers, Out, Kept, Out, Depth);
  }
  std::size_t Listed = 0;
  for (std::size_t K = 0; K < Count; ++K) {
    Out[Listed] = static_cast<std::uint32_t>(K);
    Listed += IsShown(ShownTypes, Buffers[K]->UpdateType) ? 1 : 0;
  }
  return SelectListed(Index, Buffers, Out, Listed, Out, Depth);
}

// AND decides its right operand only on the rows its left one passed, OR
// on those it failed: reading in place, skipping a read changes nothing.
// Every list is in row order, so that the results combine by merging.
std::size_t TZCompiledFilter::SelectListed(std::size_t Index, const PZRowBuffer* Buffers, const std::uint32_t* In,
                                           std::size_t Count, std::uint32_t* Out, std::size_t Depth) {
  const TNode& Node = FNodes[Index];
  if (Node.Operator == ET::ttUnknown) return FLeaves[Node.Leaf].InPlace.SelectListed(Buffers, In, Count, Out);
  if (Node.Operator == ET::ttAnd) {
    const std::size_t Kept = SelectListed(Node.Left, Buffers, In, Count, Out, Depth);
    return SelectListed(Node.Right, Buffers, Out, Kept, Out, Depth);
  }
  std::uint32_t* const First = FLists[2 * Depth].data();
  std::uint32_t* const Second = FLists[2 * Depth + 1].data();
  const std::size_t Left = SelectListed(Node.Left, Buffers, In, Count, First, Depth + 1);
  if (Node.Operator == ET::ttNot) return RowsNotIn(In, Count, First, Left, Out);
  if (Node.Operator == ET::ttOr) {
    const std::size_t Failed = RowsNotIn(In, Count, First, Left, Second);
    const std::size_t Right = SelectListed(Node.Right, Buffers, Second, Failed, Second, Depth + 1);
    return static_cast<std::size_t>(std::merge(First, First + Left, Second, Second + Right, Out) - Out);
  }
  const std::size_t Right = SelectListed(Node.Right, Buffers, In, Count, Second, Depth + 1);
  return static_cast<std::size_t>(
      std::set_symmetric_difference(First, First + Left, Second, Second + Right, Out) - Out);
}

bool TZCompiledFilter::Accepts(IZResultSet* ResultSet, TZRowAccessor* Row) {
  if (Row == nullptr) {
    auto Passes = [&](const TLeaf& Leaf) {
      return LeafPasses(Leaf, ResultSet, TResultSetReader{ResultSet, Leaf.Column});
    };
    return Evaluate(FNodes.size() - 1, Passes, false);
  }
  if (Row != FBoundTo) Bind(Row);
  const std::uint8_t* Columns = Row->RowBuffer()->Columns;
  auto Passes = [&](const TLeaf& Leaf) {
    return Leaf.InPlace.Offset >= 0 ? Leaf.InPlace.Passes(Columns)
                                    : LeafPasses(Leaf, ResultSet, TRowReader{Row, Leaf.Column});
  };
  return Evaluate(FNodes.size() - 1, Passes, true);
}

}  // namespace tmx
