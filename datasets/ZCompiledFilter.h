// The filters of a query dataset: the tokenizer of their text, the fields
// of their variables, and a filter expression compiled for the rows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "datasets/ZDatasetUtils.h"

namespace tmx {

// The tokenizer of the filters: the generic one, with numbers that have an
// exponent ("1e-1", "2.5E+3").
IZTokenizer* FilterTokenizer();

// For each variable of the filter expression, its field or null (a
// function's name); raises EZDatabaseError for a name the expression reads
// as a value that is no field.
TZFieldRefs DefineFilterFields(TDataSet* DataSet, IZExpression* Expression);
// Sets the filter's variables from the fields (variable i from field i).
void CopyDataFieldsToVars(const TZFieldRefs& FieldRefs, IZResultSet* ResultSet, IZVariablesList* Variables);

// Prepares a filter expression for the rows once: arithmetic of constants
// alone is reckoned once ("(1e-5 * 2)" becomes one constant), and a constant
// compared with a single field itself (no arithmetic on the field) is read
// at a single's precision, as the compiled filter reads it, whichever road
// evaluates the comparison. Fields[i] is the field of variable i.
void PrepareFilterConstants(IZExpression& Expression, const IZVariablesList& Variables, const TZFieldRefs& Fields);

// A filter expression compiled for the rows of a query dataset: comparisons
// of a data field with a constant, and IS [NOT] NULL of a data field, joined
// by AND, OR, XOR and NOT, read each row's values as plain values with every
// constant converted once, where the expression would copy each value into
// a variable and through its stack per row. Each gives the result the
// expression gives under the decimal manager: the same conversions, decimals
// by exact value, a float field's constant rounded once to the column's
// precision and compared exactly, NULL before every value. Other
// expressions are not compiled (the expression evaluates them).
class TZCompiledFilter {
 public:
  // Null when the expression has another shape or another variant manager.
  // Fields[i] is the field of variable i of Variables.
  static std::unique_ptr<TZCompiledFilter> Compile(IZExpression& Expression, const IZVariablesList& Variables,
                                                   const TZFieldRefs& Fields);
  ~TZCompiledFilter();
  TZCompiledFilter(const TZCompiledFilter&) = delete;
  TZCompiledFilter& operator=(const TZCompiledFilter&) = delete;

  // Whether the row the result set stands on passes. Row, when given, is
  // the accessor reading that row's own buffer: values of the types it
  // lays out in fixed slots are then read in place.
  bool Accepts(IZResultSet* ResultSet, TZRowAccessor* Row);
  // Forgets the accessor the slots were found in (the result set changed).
  void Unbind();
  // Whether every value is read in place from the buffers Row reads (so
  // that no read can raise): SelectBuffers may then decide rows at once.
  bool ReadsInPlace(TZRowAccessor* Row);
  // Writes to Passed (room for Count), in order, the index i of each buffer
  // of Buffers[0..Count) laid out as the accessor last given to
  // ReadsInPlace reads them whose update type is shown (bit t of ShownTypes
  // for type t) and that passes; answers how many.
  std::size_t SelectBuffers(const PZRowBuffer* Buffers, std::size_t Count, unsigned ShownTypes,
                            std::uint32_t* Passed);

 private:
  struct TSlotTest;
  struct TLeaf;
  struct TNode;
  TZCompiledFilter();
  TLeaf ComparisonLeaf(TZExpressionTokenType Operator, const TField* Field, const TZVariant& Constant,
                       bool FieldOnLeft) const;
  // Finds the leaves' slots in the accessor's row layout.
  void Bind(TZRowAccessor* Row);
  bool GenericLeafPasses(const TLeaf& Leaf, IZResultSet* ResultSet) const;
  template <class Reader>
  bool LeafPasses(const TLeaf& Leaf, IZResultSet* ResultSet, Reader R) const;
  template <class PassesLeaf>
  bool Evaluate(std::size_t Index, PassesLeaf& Passes, bool MaySkip) const;
  // The rows that pass node Index, in order, written to Out: of the shown
  // rows of Buffers[0..Count) (SelectShown) or of the rows listed in
  // In[0..Count) (SelectListed; Out may be In). Nodes other than AND and
  // leaves keep their operands' rows in the lists of level Depth.
  std::size_t SelectShown(std::size_t Index, const PZRowBuffer* Buffers, std::size_t Count, unsigned ShownTypes,
                          std::uint32_t* Out, std::size_t Depth);
  std::size_t SelectListed(std::size_t Index, const PZRowBuffer* Buffers, const std::uint32_t* In,
                           std::size_t Count, std::uint32_t* Out, std::size_t Depth);

  Ref<IZVariantManager> FManager;
  std::vector<TLeaf> FLeaves;
  std::vector<TNode> FNodes;  // the root last
  int FDepth = 0;             // the nesting levels of the tree
  TZRowAccessor* FBoundTo = nullptr;
  // Two row lists per nesting level of SelectListed.
  std::vector<std::vector<std::uint32_t>> FLists;
};

}  // namespace tmx
