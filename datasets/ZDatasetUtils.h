// Utilities shared by the dataset components, and their exception: the
// mappings between column types and field types, copying one row between a
// result set and a row buffer, parsing field lists for locate and sort,
// reading field values as tagged values, and binding one framework parameter
// to a placeholder of a prepared statement. The filter, the search keys, the
// sort keys and the decimal values have files of their own.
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
// The field types of integers up to 32 bits wide (read with GetInt); the
// 64-bit ones are ftLargeint and ftLongWord.
bool IsNarrowIntegerFieldType(TFieldType Type);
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

TZVariantDynArray RetrieveDataFieldsFromResultSet(const TZFieldRefs& FieldRefs, IZResultSet* ResultSet);
TZVariantDynArray RetrieveDataFieldsFromRowAccessor(const TZFieldRefs& FieldRefs,
                                                    const TIntegerDynArray& FieldIndices,
                                                    TZRowAccessor* RowAccessor);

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

}  // namespace tmx
