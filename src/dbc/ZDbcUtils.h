// Routines shared by the connectivity framework and every driver: type
// conversion checks, type names, hexadecimal literals, statement properties,
// text-buffer validation, SQL fragmenting and a raw-text assembly buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

class TZColumnInfo;

// A raw-text assembly buffer: 256 bytes staged before they are appended to a
// result in one step. Every run of ToBuff ends with FlushBuff.
struct TRawBuff {
  std::uint16_t Pos = 0;
  char Buf[256];
};

void ToBuff(const RawByteString& Value, TRawBuff& Buf, RawByteString& Result);
void ToBuff(const char* Value, TRawBuff& Buf, RawByteString& Result);
void ToBuff(const void* Value, std::int64_t Len, TRawBuff& Buf, RawByteString& Result);
void ToBuff(char Value, TRawBuff& Buf, RawByteString& Result);
void FlushBuff(TRawBuff& Buf, RawByteString& Result);

// One entry of a driver's list of statements its server can prepare: the
// first keyword and the admissible second keywords (none: the first alone).
struct TPreparablePrefixToken {
  UnicodeString MatchingGroup;
  std::vector<UnicodeString> ChildMatches;
};
using TPreparablePrefixTokens = std::vector<TPreparablePrefixToken>;
using TBooleanFlags = std::vector<bool>;

// The decimal digits a double holds exactly; decimal columns with more are
// read as big decimals.
constexpr int DoubleDecimalDigits = 15;
using TRawByteStringFragments = std::vector<RawByteString>;
using TUnicodeStringFragments = std::vector<UnicodeString>;

// Whether a column stored as InitialType may be read as ResultType.
bool CheckConvertion(TZSQLType InitialType, TZSQLType ResultType);
// "Boolean", "Integer", ...; "Unknown" for stUnknown.
UnicodeString DefineColumnTypeName(TZSQLType ColumnType);
// The enumeration name ("stArray").
const char* SQLTypeEnumName(TZSQLType ColumnType);
// Re-raises E as an EZSQLException (a copy of itself when it is one).
[[noreturn]] void RaiseSQLException(const std::exception& E);
// The property of the statement, else of its connection, else Default;
// an empty value counts as absent.
UnicodeString DefineStatementParameter(IZStatement* Statement, const UnicodeString& ParamName,
                                       const UnicodeString& Default);
// "%" for an empty text (matches every name), else the text.
UnicodeString ToLikeString(const UnicodeString& Value);
// x'0A1B' or, with Odbc, 0x0A1B.
UnicodeString GetSQLHexWideString(const void* Value, std::int32_t Len, bool Odbc = false);
RawByteString GetSQLHexAnsiString(const void* Value, std::int32_t Len, bool Odbc = false);
UnicodeString GetSQLHexString(const void* Value, std::int32_t Len, bool Odbc = false);
// Classifies Len bytes followed by a zero byte.
TZCharEncoding TestEncoding(const TBytes& Bytes, std::uint32_t Size, PZConSettings ConSettings);
// The bytes as raw text in the client character set, converted when they are
// in another encoding.
// The code page of the client's text on a connection: its client code page,
// the system's (UTF-8) when the settings name none.
std::uint16_t ConSettingsClientCP(PZConSettings ConSettings);

RawByteString GetValidatedAnsiStringFromBuffer(const void* Buffer, std::uint32_t Size,
                                               PZConSettings ConSettings);
// The same with ToCP taking the place of the client code page. The shared
// settings record is left untouched.
RawByteString GetValidatedAnsiStringFromBuffer(const void* Buffer, std::uint32_t Size,
                                               PZConSettings ConSettings, std::uint16_t ToCP);
// A new memory stream with the bytes as UTF-16 text, or nullptr.
std::unique_ptr<TStream> GetValidatedUnicodeStream(const void* Buffer, std::uint32_t Size,
                                                   PZConSettings ConSettings, bool FromDB);
// Bytes of a fixed-size value of the type; 0 for variable sizes.
int ZSQLTypeToBuffSize(TZSQLType SQLType);
[[noreturn]] void RaiseUnsupportedParameterTypeException(TZSQLType ParamType);
// Number of elements of the dynamic array at Value (see SetDataArray).
std::size_t ZDynArrayLength(const void* Value, TZSQLType SQLType, TZVariantType VariantType);
// Whether the null-indicator array of an array-bound parameter marks element
// Index NULL: Boolean, number and date elements when not 0 (false), text
// when it reads as true, bytes and streams when empty; a GUID indicator
// array marks every element. Other kinds raise "Unsupported parameter type".
bool ZArrayElementIsNull(const TZArray& Array, std::size_t Index);
// Element Index of an array-bound parameter as a single value (vtNull when
// its null-indicator array marks it NULL): character records as records
// (pointing into the caller's buffers), GUIDs as their text, streams as
// their interface. Drivers that run arrays row by row bind it like a scalar
// parameter.
TZVariant ZArrayElement(const TZArray& Array, std::size_t Index);

// Splits SQL at its "?" placeholders. SQL is rebuilt from the token texts;
// IsParamIndex and IsNCharIndex get one flag per fragment; Preparable tells
// whether the first keywords matched ComparePrefixTokens.
TRawByteStringFragments TokenizeSQLQueryRaw(UnicodeString& SQL, PZConSettings ConSettings,
                                            IZTokenizer* Tokenizer, TBooleanFlags& IsParamIndex,
                                            TBooleanFlags& IsNCharIndex,
                                            TPreparablePrefixTokens ComparePrefixTokens, bool& Preparable,
                                            bool NeedNCharDetection);
TUnicodeStringFragments TokenizeSQLQueryUni(UnicodeString& SQL, PZConSettings ConSettings,
                                            IZTokenizer* Tokenizer, TBooleanFlags& IsParamIndex,
                                            TBooleanFlags& IsNCharIndex,
                                            TPreparablePrefixTokens ComparePrefixTokens, bool& Preparable,
                                            bool NeedNCharDetection);

// Fills the output values (roles pctInOut, pctOut, pctReturn) from the row
// of ResultSet, one column per output parameter.
void AssignOutParamValuesFromResultSet(IZResultSet* ResultSet, std::vector<TZVariant>& OutParamValues,
                                       int OutParamCount, const TZProcedureColumnTypeDynArray& PLParamTypes);

}  // namespace tmx
