/*
 * Answers two questions about a field type: the name that error messages show for it, and whether
 * its values are large objects.
 */
#include "platform/dataset/DataTypes.h"

namespace tmx {

const char* FieldTypeName(TFieldType type) {
  // The position is the ordinal in TFieldType: ftWord is 4 and finds "Word". A type added to the
  // enumeration needs its name at the same place here, or the names after it shift.
  static constexpr const char* names[] = {
      "Unknown",    "String",          "Smallint",      "Integer",     "Word",         "Boolean",
      "Float",      "Currency",        "BCD",           "Date",        "Time",         "DateTime",
      "Bytes",      "VarBytes",        "AutoInc",       "Blob",        "Memo",         "Graphic",
      "FmtMemo",    "ParadoxOle",      "DBaseOle",      "TypedBinary", "Cursor",       "FixedChar",
      "WideString", "Largeint",        "ADT",           "Array",       "Reference",    "DataSet",
      "OraBlob",    "OraClob",         "Variant",       "Interface",   "IDispatch",    "Guid",
      "TimeStamp",  "FMTBcd",          "FixedWideChar", "WideMemo",    "OraTimeStamp", "OraInterval",
      "LongWord",   "Shortint",        "Byte",          "Extended",    "Connection",   "Params",
      "Stream",     "TimeStampOffset", "Object",        "Single"};
  const auto i = static_cast<unsigned>(type);
  // A negative ordinal turns into a huge unsigned number, so this one test covers both ends.
  return i < sizeof names / sizeof names[0] ? names[i] : "Unknown";
}

bool IsBlobType(TFieldType type) {
  switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo:
      return true;
    default:
      return false;
  }
}

}  // namespace tmx
