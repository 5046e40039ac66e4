// Utilities shared by the dataset components, and their exception: the
// mappings between column types and field types, copying one row between a
// result set and a row buffer, parsing field lists for locate and sort,
// reading field values as tagged values and comparing them, and binding one
// framework parameter to a placeholder of a prepared statement.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/classes/Exception.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/Fields.h"
#include "platform/dataset/Params.h"
#include "src/core/ZClasses.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZExpression.h"
#include "src/core/ZSelectSchema.h"
#include "src/core/ZTokenizer.h"
#include "src/core/ZVariant.h"
#include "src/core/ZVariantManager.h"
#include "src/dbc/ZDbcCache.h"
#include "src/dbc/ZDbcIntfs.h"
#include "src/dbc/ZDbcResultSetMetadata.h"

namespace tmx {

// The components' UTF-8 text as the database library's UTF-16, and back.
inline UnicodeString U16(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}
inline std::string U8(const UnicodeString& S) {
  return ZConvertStringToUTF8(S, zCP_UTF8);
}

// The dataset components' exception: raised with a message of the library's
// message table, or made from a connectivity-layer exception whose message
// and codes it copies.
class EZDatabaseError : public EDatabaseError {
 public:
  explicit EZDatabaseError(const std::string& Msg) : EDatabaseError(Msg) {}
  explicit EZDatabaseError(const EZSQLThrowable& E)
      : EDatabaseError(E.Message()), FErrorCode(E.ErrorCode()), FStatusCode(E.StatusCode()) {}
  const char* ClassName() const noexcept override { return "EZDatabaseError"; }

  int ErrorCode() const noexcept { return FErrorCode; }
  void SetErrorCode(int Value) { FErrorCode = Value; }
  const std::string& StatusCode() const noexcept { return FStatusCode; }
  void SetStatusCode(const std::string& Value) { FStatusCode = Value; }

 private:
  int FErrorCode = -1;
  std::string FStatusCode;
};

// A list of fields (locate keys, sort keys, filter variables); an entry may
// be null where a name has no field.
using TZFieldRefs = std::vector<TField*>;
// The dataset's fields in field order: the 1-based position of a field is
// its column in the row accessor.
using TZFieldsLookUpDynArray = std::vector<TField*>;

TFieldType ConvertDbcToDatasetType(TZSQLType Value);
// Whether a column the driver reads as a double is a fixed-point DECIMAL or
// NUMERIC: it declares its digits after the point, no more than a double
// keeps (a DOUBLE or FLOAT declares none, or MySQL's 31 for "not fixed").
bool IsFixedPointColumn(IZResultSetMetadata& Metadata, int Column);
TZSQLType ConvertDatasetToDbcType(TFieldType Value);

// One column description per field, calculated and lookup fields included.
TZColumnInfoList ConvertFieldsToColumnInfo(const TFields& Fields);

// One column of a row copy: the result set's column, the field's type and
// the field's column in the row accessor.
struct TZColumnCopy {
  int Column;
  TFieldType Type;
  int Index;
};
using TZColumnCopyPlan = std::vector<TZColumnCopy>;

// The columns a row copy reads (data fields of the result set's columns),
// found once for every row to follow.
TZColumnCopyPlan DefineColumnCopyPlan(const TZFieldsLookUpDynArray& FieldsLookupTable, const TFields& Fields,
                                      int ColumnCount);
// A date, time or time stamp as the getter of its field type reads it (all
// three are TDateTime; the wrapper tells a value sink which one it holds).
struct TZDateValue {
  TDateTime Value;
};
struct TZTimeValue {
  TDateTime Value;
};
struct TZTimestampValue {
  TDateTime Value;
};

// Reads column Column of the result set by the getter that serves field type
// Type and hands the value to Sink, which is overloaded on the getter's C++
// type (dates wrapped as above). The one table of numeric, currency and
// date-time getters for both the row copy and the dataset reading a row in
// place. False, without reading, for a type that has no such getter (text,
// bytes, blobs, datasets).
template <class Sink>
bool ReadScalarColumn(IZResultSet* RS, int Column, TFieldType Type, Sink&& S) {
  switch (Type) {
    case ftSmallint:
      S(RS->GetSmall(Column));
      return true;
    case ftInteger:
    case ftAutoInc:
      S(RS->GetInt(Column));
      return true;
    case ftWord:
      S(RS->GetWord(Column));
      return true;
    case ftBoolean:
      S(RS->GetBoolean(Column));
      return true;
    case ftFloat:
      S(RS->GetDouble(Column));
      return true;
    case ftLargeint:
      S(RS->GetLong(Column));
      return true;
    case ftLongWord:
      S(RS->GetUInt(Column));
      return true;
    case ftShortint:
      S(RS->GetShort(Column));
      return true;
    case ftByte:
      S(RS->GetByte(Column));
      return true;
    case ftSingle:
      S(RS->GetFloat(Column));
      return true;
    case ftExtended:
      S(RS->GetBigDecimal(Column));
      return true;
    case ftCurrency:
    case ftBCD:
      S(RS->GetCurrency(Column));
      return true;
    case ftDate:
      S(TZDateValue{RS->GetDate(Column)});
      return true;
    case ftTime:
      S(TZTimeValue{RS->GetTime(Column)});
      return true;
    case ftDateTime:
      S(TZTimestampValue{RS->GetTimestamp(Column)});
      return true;
    default:
      return false;
  }
}

// Copies the result set's current row into the accessor's current buffer.
void FetchFromResultSet(IZResultSet* ResultSet, const TZColumnCopyPlan& Plan, TZRowAccessor* RowAccessor);
void FetchFromResultSet(IZResultSet* ResultSet, const TZFieldsLookUpDynArray& FieldsLookupTable,
                        const TFields& Fields, TZRowAccessor* RowAccessor);
// Writes the accessor's current buffer into the updatable result set.
void PostToResultSet(IZResultSet* ResultSet, const TZFieldsLookUpDynArray& FieldsLookupTable,
                     const TFields& Fields, TZRowAccessor* RowAccessor);

// Field lists: names (quoted or not) and 0-based field numbers separated by
// "," or ";".
TZFieldRefs DefineFields(TDataSet* DataSet, const std::string& FieldNames, bool& OnlyDataFields,
                         IZTokenizer* Tokenizer);
// A sort order: fields, each optionally followed by ASC or DESC.
void DefineSortedFields(TDataSet* DataSet, const std::string& IndexFieldNames, TZFieldRefs& FieldRefs,
                        TComparisonKindArray& CompareKinds, bool& OnlyDataFields);
// For each variable of the filter expression, its field or null (a
// function's name); raises EZDatabaseError for a name the expression reads
// as a value that is no field.
TZFieldRefs DefineFilterFields(TDataSet* DataSet, IZExpression* Expression);

TZVariantDynArray RetrieveDataFieldsFromResultSet(const TZFieldRefs& FieldRefs, IZResultSet* ResultSet);
TZVariantDynArray RetrieveDataFieldsFromRowAccessor(const TZFieldRefs& FieldRefs,
                                                    const TIntegerDynArray& FieldIndices,
                                                    TZRowAccessor* RowAccessor);
// Sets the filter's variables from the fields (variable i from field i).
void CopyDataFieldsToVars(const TZFieldRefs& FieldRefs, IZResultSet* ResultSet, IZVariablesList* Variables);

// A filter expression compiled for the rows of a query dataset: comparisons
// of a data field with a constant, and IS [NOT] NULL of a data field, joined
// by AND, OR, XOR and NOT, read each row's values as plain values with every
// constant converted once, where the expression would copy each value into
// a variable and through its stack per row. Each gives the result the
// expression gives under the decimal manager: the same conversions, decimals
// by exact value, floats within the float tolerance, NULL before every
// value. Other expressions are not compiled (the expression evaluates them).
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
  // that no read can raise): DecideBuffers may then decide rows at once.
  bool ReadsInPlace(TZRowAccessor* Row);
  // Decides the rows of buffers Buffers[0..Count) laid out as the accessor
  // last given to ReadsInPlace reads them: Pass[i] comes in as 1 for a row
  // to decide (false: left out) and leaves as whether the row passes.
  void DecideBuffers(const PZRowBuffer* Buffers, std::size_t Count, bool* Pass);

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
  // Node Index over the rows listed in Selected: Result[i] for each listed
  // row i.
  void DecideSelected(std::size_t Index, const PZRowBuffer* Buffers, const std::uint32_t* Selected,
                      std::size_t Count, bool* Result, std::size_t Depth);

  Ref<IZVariantManager> FManager;
  std::vector<TLeaf> FLeaves;
  std::vector<TNode> FNodes;  // the root last
  int FDepth = 0;             // the nesting levels of the tree
  TZRowAccessor* FBoundTo = nullptr;
  // Per nesting level of DecideSelected: the rows listed for a right
  // operand and its results.
  std::vector<std::vector<std::uint32_t>> FSelections;
  std::vector<std::unique_ptr<bool[]>> FResults;
  std::size_t FResultsSize = 0;
};

// Converts each key value to the form in which it is compared with its column.
void PrepareValuesForComparison(const TZFieldRefs& FieldRefs, TZVariantDynArray& KeyValues,
                                IZResultSet* ResultSet, bool PartialKey, bool CaseInsensitive);
// The SQL type of each field's column (stUnknown for a field without one),
// read once for a search that compares many rows.
std::vector<TZSQLType> ColumnTypesOf(const TZFieldRefs& FieldRefs, IZResultSet* ResultSet);
// The keys of a search (prepared by PrepareValuesForComparison), each
// converted once to the value its column's type compares with, matched
// against many rows. A partial key matches a column text only when that
// text is at least as long as the key.
class TZSearchKeys {
 public:
  TZSearchKeys(const TZFieldRefs& FieldRefs, const std::vector<TZSQLType>& ColumnTypes,
               const TZVariantDynArray& KeyValues, bool PartialKey, bool CaseInsensitive);
  ~TZSearchKeys();
  // True when every key matches the result set's current row.
  bool MatchResultSet(IZResultSet* ResultSet) const;
  // The same, read from the accessor of the row's own buffer.
  bool MatchRow(TZRowAccessor* Row) const;
  // Whether every key is compared with a value read in place from the
  // buffers Row reads (integer and double slots, null flags); finds the
  // slots for MatchBuffer.
  bool ReadsInPlace(TZRowAccessor* Row);
  // MatchRow for a row buffer laid out as the accessor given to
  // ReadsInPlace reads it, when that answered true.
  bool MatchBuffer(PZRowBuffer Buffer) const;
  // The first of the rows RowNos[From..] whose buffer in Rows (row RowNo
  // at RowNo - 1) matches in place (ReadsInPlace answered true), Matched
  // then set; else the first without a buffer of its own, or the end.
  std::size_t FindInBuffers(std::span<const PZRowBuffer> Rows, const std::vector<int>& RowNos,
                            std::size_t From, bool& Matched) const;

 private:
  struct TKey;
  // A key bound to its slot by ReadsInPlace, with its value as its slot's
  // type compares it.
  struct TSlotKey {
    int Offset;
    TZSQLType Type;
    bool IsNull;
    std::int64_t Integer;
    Extended Float;
  };
  template <class MakeReader>
  bool Match(MakeReader&& ReaderOf) const;
  static bool KeyMatches(const TSlotKey& Key, PZRowBuffer Buffer);
  std::vector<TKey> FKeys;
  std::vector<TSlotKey> FSlotKeys;
  bool FPartialKey;
  bool FCaseInsensitive;
};

// True when every key matches the current row (one search of TZSearchKeys).
bool CompareFieldsFromResultSet(const TZFieldRefs& FieldRefs, const std::vector<TZSQLType>& ColumnTypes,
                                const TZVariantDynArray& KeyValues, IZResultSet* ResultSet, bool PartialKey,
                                bool CaseInsensitive);
inline bool CompareFieldsFromResultSet(const TZFieldRefs& FieldRefs, const TZVariantDynArray& KeyValues,
                                       IZResultSet* ResultSet, bool PartialKey, bool CaseInsensitive) {
  return CompareFieldsFromResultSet(FieldRefs, ColumnTypesOf(FieldRefs, ResultSet), KeyValues, ResultSet,
                                    PartialKey, CaseInsensitive);
}
bool CompareDataFields(const TZVariantDynArray& KeyValues, const TZVariantDynArray& RowValues,
                       bool PartialKey, bool CaseInsensitive);
// Whether the detail column of Field equals the master field's value.
bool CompareKeyFields(TField* Field, IZResultSet* ResultSet, TField* MasterField);

// The exact value of a number as decimal text: plain digits ("-12.50"), or
// "NaN", "Infinity", "-Infinity". Integers give their digits, a floating
// value carrying the text it was read from (a decimal column's value in a
// filter, a number written in the filter text) that text, any other floating
// value its shortest text, and text that is a number its digits. False for
// anything else (a text that is no number, a date, bytes).
bool ExactDecimalTextOf(const TZVariant& Value, std::string& Text);

// The one checked conversion of a key or constant compared with an integer
// column: the exact 64-bit integer Value holds (an integer; a number without
// fraction, "7", "-7.00", "1e3", 2.0; a boolean as 0 or 1). False for
// anything else: a fraction, text that is no number ("abc", "12abc", ""),
// a value beyond the 64-bit range, NaN. Never a truncation or a 0 for text.
// The variant's exact decimal text goes through the library's one checked
// narrowing (Int64OfDecimalText, platform/classes/CheckedNumbers.h).
bool ExactInt64Of(const TZVariant& Value, std::int64_t& Out);

// A value as the platform's variant, a decimal that carries its text as that
// exact text (every digit, where a double would keep 17).
Variant ExactVariantOf(const TZVariant& Value);

// The fields whose records keep a decimal's exact text.
inline bool IsDecimalField(const TField* Field) {
  return Field->DataType() == ftExtended || Field->DataType() == ftFMTBcd;
}
// A decimal field's exact text on the current row of the result set
// (empty when the column is null).
std::string ColumnDecimalText(IZResultSet* ResultSet, int Column);
// The exact value of a field on its dataset's current record as decimal
// text (a decimal field of a query dataset: every digit its record holds);
// false when the field is null or its value is no number.
bool FieldDecimalText(TField* Field, std::string& Text);

// The variant manager of the dataset's filters: two numbers of which one is
// a decimal (a floating value that carries its text) compare by their exact
// values, so that decimals differing in the last of 38 digits differ; every
// other comparison, the float tolerance of float fields among them, is the
// process-wide manager's.
//
// Arithmetic with a decimal is exact: +, - and * keep every digit, / gives
// the quotient rounded half away from zero to DecimalQuotientPlaces (30)
// digits after the point; integers that would overflow 64 bits go on as
// decimals. A text compared with an exact number is compared by value when
// it is a number, and orders after every number when it is not.
class TZDecimalVariantManager : public TZSoftVariantManager {
 public:
  std::int32_t Compare(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpAdd(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpSub(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpMul(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpDiv(const TZVariant& Value1, const TZVariant& Value2) const override;
  TZVariant OpNegative(const TZVariant& Value) const override;
};

// The sort keys of every visible row, read once per row and kept by the
// type they compare as (integers, floats, decimals as exact text, texts,
// bytes), so that a sort compares plain values and no row is read twice.
class TZSortKeys {
 public:
  // One key per field; Descending[i] reverses field i (NULL then sorts last).
  TZSortKeys(const TZFieldRefs& Fields, const std::vector<bool>& Descending, std::size_t RowCount);
  ~TZSortKeys();
  TZSortKeys(const TZSortKeys&) = delete;
  TZSortKeys& operator=(const TZSortKeys&) = delete;

  // Appends the keys of the result set's current row (data fields).
  void AddFromResultSet(IZResultSet* ResultSet);
  // Appends the keys read from the accessor's current buffer by the fields'
  // accessor columns (a row copied with its calculated fields).
  void AddFromRowAccessor(TZRowAccessor* RowAccessor, const TIntegerDynArray& FieldIndices);
  // Whether every key is read in place from the buffers Row reads (an
  // integer or double slot that the key's getter reads unchanged, on the
  // road of fixed records); finds the slots for AddFromBuffer.
  bool ReadsInPlace(TZRowAccessor* Row);
  // Appends the keys of a row buffer laid out as the accessor given to
  // ReadsInPlace reads it, when that answered true.
  void AddFromBuffer(PZRowBuffer Buffer);
  // The rows (0-based, in the order added) in sort order; rows with equal
  // keys keep their order. Once per set of keys (it may sort them in place).
  std::vector<std::size_t> Order();
  // Rows[i] being the row whose keys were added i-th, puts Rows in sort
  // order (as Order, once per set of keys).
  void SortRows(std::vector<int>& Rows);

 private:
  struct TKeyColumn;
  struct TFixedRecords;
  std::size_t Count() const;
  // Whether row A (0-based, in the order added) sorts before row B, on the
  // road of key columns.
  bool Less(std::size_t A, std::size_t B) const;
  template <class EncodeKey, class AddKey>
  void AddRow(EncodeKey&& Encode, AddKey&& Add);
  template <class Each>
  void VisitInOrder(Each&& Visit);
  std::vector<std::unique_ptr<TKeyColumn>> FColumns;
  // Up to four integer or float keys go on the road of records of encoded
  // keys sorted by their bytes; other keys stay in their columns.
  std::unique_ptr<TFixedRecords> FFixed;
};

// The quoted names of the data fields that can serve as a key, joined by ",".
std::string DefineKeyFields(const TFields& Fields, IZIdentifierConvertor* IdentifierConvertor);

// The framework's native date and time buffers.
void DateTimeToNative(TFieldType DataType, TDateTime Data, void* Buffer);
TDateTime NativeToDateTime(TFieldType DataType, const void* Buffer);

TZFieldsLookUpDynArray CreateFieldsLookupTable(const TFields& Fields);
// 1-based position of Field in the table, -1 when absent.
int DefineFieldIndex(const TZFieldsLookUpDynArray& FieldsLookupTable, const TField* Field);
TIntegerDynArray DefineFieldIndices(const TZFieldsLookUpDynArray& FieldsLookupTable,
                                    const TZFieldRefs& FieldRefs);

// Binds Param to the 1-based placeholder Index of Statement by its data type.
void SetStatementParam(int Index, IZPreparedStatement* Statement, const TParam& Param);

// The one generic tokenizer of the dataset components' field lists.
IZTokenizer* CommonTokenizer();
// The tokenizer of the filters: the generic one, with numbers that have an
// exponent ("1e-1", "2.5E+3").
IZTokenizer* FilterTokenizer();

}  // namespace tmx
