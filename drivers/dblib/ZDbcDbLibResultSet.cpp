/*
 * Copies the current result of a DB-Library process into memory, serves typed values from that
 * copy, and fills in the identity of inserted rows. Constructing the result set opens it: the
 * columns are described, then the rows are fetched and the rest of that result is cancelled on the
 * handle. Next moves through the cached rows by dropping the front one, and the getters reach the
 * current value through Field, which checks index and position and sets the null flag. The type
 * code cached for each column then decides whether bytes are read in place, taken as text or
 * converted by the library. The resolver appends an identity query to the insert and reads its
 * answer after the row is posted.
 */
#include "drivers/dblib/ZDbcDbLibResultSet.h"

#include <cmath>
#include <cstring>

#include "drivers/dblib/ZDbcDbLibUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcResultSet.h"

namespace tmx {

namespace {

// Room for 4000 characters and a closing zero. ConvertedText offers the library one byte less than
// this, so the last byte stays zero and strlen has an end.
constexpr int ConvertedTextSize = 4001;

// "ab" followed by three blanks goes from 5 to 2, and a text of blanks only gives 0. The length is
// tested first, so an empty value is never dereferenced.
std::size_t WithoutTrailingBlanks(const char* P, std::size_t Len) {
  while (Len > 0 && P[Len - 1] == ' ') --Len;
  return Len;
}

// Column and table names are decoded as UTF-8 here, whatever the client code page is; a null
// pointer gives an empty name.
UnicodeString TextOf(const char* P) {
  if (P == nullptr) return UnicodeString();
  return ZConvertUTF8ToString(RawByteString(P), zCP_UTF8);
}

// The bytes are copied because a byte vector promises no alignment for T. At most sizeof(T) bytes
// are taken, and a shorter value leaves the rest of the result zero.
template <class T>
T ReadAs(const TZCachedDblibField& F) {
  T Value{};
  std::memcpy(&Value, F.Data.data(), std::min(sizeof(T), F.Data.size()));
  return Value;
}

// The national types (tdsNText, tdsNVarChar and the like) are not included; callers that want them
// test for them as well.
bool IsTextType(int Type) {
  return Type == tdsChar || Type == tdsText || Type == tdsVarchar || Type == tdsBigChar || Type == tdsBigVarChar;
}

}  // namespace

// ---------------------------------------------------------------------------
// TZDblibResultSetMetadata
// ---------------------------------------------------------------------------

void TZDblibResultSetMetadata::SetColumnCodePageFromGetColumnsRS(TZColumnInfo& ColumnInfo,
                                                                 IZResultSet* TableColumns) {
  const TZSQLType T = ColumnInfo.ColumnType;
  // Only text has a code page. Leaving early also keeps names such as "numeric" away from the test
  // for a leading "n" below.
  if (T != stString && T != stUnicodeString && T != stAsciiStream && T != stUnicodeStream) {
    ColumnInfo.ColumnCodePage = zCP_NONE;
    return;
  }
  const std::uint16_t ClientCP = FConSettings->ClientCodePage->CP;
  const UnicodeString TypeName = TableColumns->GetString(6);
  // Setting bit 0x20 lowers an ASCII letter, so "UNICHAR" and "unichar" both match. This test
  // comes before the one for "n", which covers names like "nvarchar".
  if (TypeName.size() > 3 && (TypeName[0] | 0x20) == u'u' && (TypeName[1] | 0x20) == u'n' &&
      (TypeName[2] | 0x20) == u'i')
    ColumnInfo.ColumnCodePage = zCP_UTF16;
  else if (!TypeName.empty() && (TypeName[0] | 0x20) == u'n' && !FConSettings->ClientCodePage->IsStringFieldCPConsistent)
    ColumnInfo.ColumnCodePage = zCP_UTF8;
  else
    ColumnInfo.ColumnCodePage = ClientCP;
}

// ---------------------------------------------------------------------------
// TZDBLibResultSet: reading the result
// ---------------------------------------------------------------------------

TZDBLibResultSet::TZDBLibResultSet(const Ref<IZStatement>& Statement, DBPROCESS* Handle, const UnicodeString& SQL,
                                   TZCharEncoding UserEncoding)
    : TZAbstractResultSet(Statement, SQL, nullptr, Statement->GetConnection()->GetConSettings()),
      FDBLibConnection(Supports<IZDBLibConnection>(Statement->GetConnection())),
      FPlainDriver(FDBLibConnection->GetPlainDriver()),
      FHandle(Handle),
      FUserEncoding(UserEncoding) {
  FMetadata = std::make_unique<TZDblibResultSetMetadata>(Statement->GetConnection()->GetMetadata(), SQL, this);
  // During construction the call reaches this class's own Open, even if a derived class overrides
  // it. The members above must be set by now, since Open uses the driver, the handle and the
  // encoding.
  Open();
}

TZDBLibResultSet::~TZDBLibResultSet() {
  // An exception that left a destructor would end the program, so whatever Close raises stops
  // here.
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

void TZDBLibResultSet::Check(const char* Label) {
  FDBLibConnection->CheckDBLibError(lcOther, Label);
}

void TZDBLibResultSet::Open() {
  // The library tells here whether the current command can return rows at all; one that cannot is
  // refused before anything is described.
  if (FPlainDriver->dbCmdRow(FHandle) != SUCCEED) throw EZSQLException(SCanNotRetrieveResultSetData);
  // The description is read from the handle while the result is still current, so it comes before
  // LoadData, which ends by cancelling that result.
  DescribeColumns();
  LoadData();
  // Column details from the catalog are loaded when first asked for: the
  // process may still hold further results of this batch now.
  TZAbstractResultSet::Open();
}

void TZDBLibResultSet::DescribeColumns() {
  FColumnsInfo.clear();
  DBLibColumnCount = FPlainDriver->dbNumCols(FHandle);
  // Both per-column lists get their full size before the loop, because DescribeColumn writes to
  // slot Column - 1 and does not append.
  DBLibColTypeCache.assign(static_cast<std::size_t>(DBLibColumnCount), 0);
  FFixedChar.assign(static_cast<std::size_t>(DBLibColumnCount), false);
  for (int Column = 1; Column <= DBLibColumnCount; ++Column) {
    auto Info = std::make_unique<TZColumnInfo>();
    DescribeColumn(Column, *Info);
    FColumnsInfo.push_back(std::move(Info));
  }
}

// Takes all details from dbColInfo when that succeeds. Otherwise it asks for name, type and length
// one by one, and what those calls do not tell keeps the defaults of TZColumnInfo.
void TZDBLibResultSet::DescribeColumn(int Column, TZColumnInfo& Info) {
  const TZControlsCodePage CPType = FConSettings->CPType;
  DBCOL Col;
  int Type;
  if (FPlainDriver->dbColInfo(FHandle, Column, Col)) {
    Info.ColumnName = TextOf(Col.Name);
    Info.ColumnLabel = Col.ActualName[0] != '\0' ? TextOf(Col.ActualName) : Info.ColumnName;
    if (Col.TableName[0] != '\0') Info.TableName = TextOf(Col.TableName);
    Type = Col.Type;
    Info.ColumnType = ConvertTDSTypeToSqlType(Type, CPType);
    // A scale is kept for decimal and numeric only: decimal(10,2) gives 2, while a money column
    // gives 0.
    Info.Scale = Type == tdsDecimal || Type == tdsNumeric ? Col.Scale : 0;
    Info.Precision = Col.MaxLength;
    // The library can also answer "unknown" to these questions. Only a definite 1 counts as yes,
    // so an unknown column is treated as not case-sensitive and, below, as read-only.
    Info.CaseSensitive = Col.CaseSensitive == 1;
    // Values above 2 are stored as 2, which keeps the cast within the first three values of the
    // enumeration.
    Info.Nullable = static_cast<TZColumnNullableType>(Col.Null <= 2 ? Col.Null : 2);
    Info.Writable = Col.Updatable == 1;
    Info.ReadOnly = !Info.Writable;
    Info.AutoIncrement = Col.Identity != 0;
    const TZSQLType T = Info.ColumnType;
    Info.Signed = T == stShort || T == stSmall || T == stInteger || T == stLong || T == stDouble || T == stFloat ||
                  T == stCurrency;
    // Marks columns whose trailing blanks are padding. InternalGetString strips them there, so
    // "ab" in a char(5) column reads as "ab".
    FFixedChar[static_cast<std::size_t>(Column - 1)] = (Type == tdsChar || Type == tdsBigChar) && !Col.VarLength;
  } else {
    Info.ColumnName = TextOf(FPlainDriver->dbColSource(FHandle, Column));
    Info.ColumnLabel = TextOf(FPlainDriver->dbColName(FHandle, Column));
    Type = FPlainDriver->dbColType(FHandle, Column);
    Info.ColumnType = ConvertTDSTypeToSqlType(Type, CPType);
    Info.Precision = FPlainDriver->dbColLen(FHandle, Column);
    // tdsInt1 is the unsigned integer type, in step with GetLong, which reads it as 0 to 255.
    Info.Signed = Type != tdsInt1;
    // Without dbColInfo there is no variable-length flag, so the type code alone decides about
    // padding.
    FFixedChar[static_cast<std::size_t>(Column - 1)] = Type == tdsChar;
  }
  // The getters choose their way of reading by this code, not by the SQL type; GetBlob is the
  // exception.
  DBLibColTypeCache[static_cast<std::size_t>(Column - 1)] = Type;
  Info.Currency = Type == tdsMoney || Type == tdsMoneyN || Type == tdsMoney4;
  if (Info.ColumnType == stString || Info.ColumnType == stUnicodeString || Info.ColumnType == stAsciiStream ||
      Info.ColumnType == stUnicodeStream) {
    // When neither test below holds, the code page is left as it was. If that is zCP_NONE,
    // TextCodePage settles it later from the data.
    const PZCodePage Client = FConSettings->ClientCodePage;
    // FreeTDS hands every text over in the client character set.
    if (Client->IsStringFieldCPConsistent || FDBLibConnection->FreeTDS())
      Info.ColumnCodePage = Client->CP;
    else if (FUserEncoding == ceUTF8)
      Info.ColumnCodePage = zCP_UTF8;
  }
}

// Column positions here match those of DescribeColumns, as Field indexes the cached rows by the
// same numbers.
void TZDBLibResultSet::LoadData() {
  const int N = FPlainDriver->dbNumCols(FHandle);
  FRows.clear();
  for (;;) {
    const int Code = FPlainDriver->dbNextRow(FHandle);
    if (Code == REG_ROW) {
      TZCachedDblibRow Row(static_cast<std::size_t>(N));
      for (int Column = 1; Column <= N; ++Column) {
        const BYTE* Data = FPlainDriver->dbData(FHandle, Column);
        const int Len = FPlainDriver->dbDatLen(FHandle, Column);
        TZCachedDblibField& F = Row[static_cast<std::size_t>(Column - 1)];
        // Null is a missing pointer together with length 0. A valid pointer with length 0 is an
        // empty value: not null, but without bytes.
        F.IsNull = Data == nullptr && Len == 0;
        if (Len > 0 && Data != nullptr) F.Data.assign(Data, Data + Len);
      }
      FRows.push_back(std::move(Row));
      continue;
    }
    // The pending rows are cancelled before the error is reported, so the handle is not left in
    // the middle of a result. The last argument marks the call as failed, as a negative count does
    // in Convert.
    if (Code == FAIL) {
      // A result cut short is an error, never a complete one.
      FPlainDriver->dbCanQuery(FHandle);
      FDBLibConnection->CheckDBLibError(lcOther, "NEXT", true);
    }
    if (Code == BUF_FULL) throw EZSQLException("The data doesn't fit the dblib buffer");
    break;
  }
  // Discards what is left of this result only; later results of the same batch can still be
  // fetched from the handle.
  FPlainDriver->dbCanQuery(FHandle);
  Check("FETCHRESULTS");
}

// The first call drops nothing, because the front row has not been current yet. With two rows the
// calls give row 1, row 2, then false with the row number at 3; further calls stay at 3. A pointer
// obtained from Field dies when its row is dropped here.
bool TZDBLibResultSet::Next() {
  if (FClosed) return false;
  if (FOnRow && !FRows.empty()) FRows.pop_front();
  FOnRow = !FRows.empty();
  if (FOnRow) {
    ++FRowNo;
    FLastRowNo = FRowNo;
  } else if (FRowNo <= FLastRowNo) {
    FRowNo = FLastRowNo + 1;
  }
  return FOnRow;
}

// ---------------------------------------------------------------------------
// Getters
// ---------------------------------------------------------------------------

void TZDBLibResultSet::CheckColumnIndex(int ColumnIndex) {
  // Indexes start at 1. The getters rely on this check, made through Field, before they index the
  // column lists without one.
  if (ColumnIndex < 1 || ColumnIndex > DBLibColumnCount)
    throw EZSQLException(FormatSQLMessage(SColumnIsNotAccessable, ColumnIndex));
}

// Raises before the first Next and after the last row. Each call sets LastWasNull anew, so the
// flag speaks of the column read last.
const TZCachedDblibField* TZDBLibResultSet::Field(int ColumnIndex) {
  CheckColumnIndex(ColumnIndex);
  if (!FOnRow || FRows.empty()) throw EZSQLException(SCanNotRetrieveResultSetData);
  const TZCachedDblibField& F = FRows.front()[static_cast<std::size_t>(ColumnIndex - 1)];
  LastWasNull = F.IsNull;
  return F.IsNull ? nullptr : &F;
}

// Goes through Field, so it raises for a bad index or without a current row, and updates
// LastWasNull too.
bool TZDBLibResultSet::IsNull(int ColumnIndex) {
  return Field(ColumnIndex) == nullptr;
}

void TZDBLibResultSet::Convert(int ColumnIndex, const TZCachedDblibField& F, int DestType, void* Dest, int Size,
                               const char* Label) {
  // A negative count is the library's sign that the conversion failed; it is passed on as the
  // failure flag. Size must match what DestType needs, as the result is written straight into
  // Dest.
  const int Converted =
      FPlainDriver->dbConvert(FHandle, ColumnTypeCode(ColumnIndex), F.Data.data(), static_cast<int>(F.Data.size()),
                              DestType, static_cast<BYTE*>(Dest), Size);
  FDBLibConnection->CheckDBLibError(lcOther, Label, Converted < 0);
}

RawByteString TZDBLibResultSet::ConvertedText(int ColumnIndex, const TZCachedDblibField& F) {
  // The library takes a source length of 0 as null, so an empty value is answered without asking
  // it.
  if (F.Data.empty()) return RawByteString();
  RawByteString Text(ConvertedTextSize, '\0');
  const int Converted = FPlainDriver->dbConvert(FHandle, ColumnTypeCode(ColumnIndex), F.Data.data(),
                                                static_cast<int>(F.Data.size()), tdsChar,
                                                reinterpret_cast<BYTE*>(Text.data()), ConvertedTextSize - 1);
  FDBLibConnection->CheckDBLibError(lcOther, "GETSTRING", Converted < 0);
  // The library pads a character destination of given length with blanks. "12.5" comes back filled
  // up to 4000 characters and is cut to 4 here.
  Text.resize(WithoutTrailingBlanks(Text.data(), std::strlen(Text.c_str())));
  return Text;
}

// The code page of a column is decided by the first value that shows it, then kept for later rows.
// Callers have already checked the index through Field.
std::uint16_t TZDBLibResultSet::TextCodePage(int ColumnIndex, const char* P, std::size_t Len) {
  TZColumnInfo& Info = *FColumnsInfo[static_cast<std::size_t>(ColumnIndex - 1)];
  if (Info.ColumnCodePage != zCP_NONE) return Info.ColumnCodePage;
  switch (ZDetectUTF8Encoding(P, Len)) {
    case etUTF8:
      Info.ColumnCodePage = zCP_UTF8;
      return zCP_UTF8;
    case etANSI:
      Info.ColumnCodePage = FConSettings->ClientCodePage->CP;
      return Info.ColumnCodePage;
    default:
      // Plain ASCII proves nothing about the column, so the answer is not stored. A first row
      // "abc" leaves the question open for a later row with accented letters.
      return zCP_us_ascii;
  }
}

RawByteString TZDBLibResultSet::InternalGetString(int ColumnIndex) {
  const TZCachedDblibField* F = Field(ColumnIndex);
  if (F == nullptr) return RawByteString();
  const char* P = reinterpret_cast<const char*>(F->Data.data());
  const int Type = ColumnTypeCode(ColumnIndex);
  // Binary data leaves as raw bytes. Passed on to ConvertedText it would become hexadecimal
  // digits.
  if (Type == tdsImage || Type == tdsBinary || Type == tdsVarBinary || Type == tdsBigBinary ||
      Type == tdsBigVarBinary)
    return RawByteString(P, F->Data.size());
  // Must precede the general text test, which also accepts tdsChar and would keep the padding.
  if (FixedChar(ColumnIndex)) return RawByteString(P, WithoutTrailingBlanks(P, F->Data.size()));
  if (IsTextType(Type) || Type == tdsNText || Type == tdsNVarChar || Type == tdsBigNVarChar || Type == tdsBigNChar)
    return RawByteString(P, F->Data.size());
  // A value of this type with another length falls through to the library's conversion.
  if (Type == tdsUnique && F->Data.size() == 16) return GUIDToRaw(F->Data);
  return ConvertedText(ColumnIndex, *F);
}

const char* TZDBLibResultSet::GetPAnsiChar(int ColumnIndex, std::size_t& Len) {
  // The returned pointer refers to FRawTemp and holds only until that member is assigned again.
  // Null gives nullptr, while an empty text gives a valid pointer with length 0.
  FRawTemp = InternalGetString(ColumnIndex);
  Len = FRawTemp.size();
  return LastWasNull ? nullptr : FRawTemp.c_str();
}

UnicodeString TZDBLibResultSet::GetUnicodeString(int ColumnIndex) {
  const TZCachedDblibField* F = Field(ColumnIndex);
  if (F == nullptr) return UnicodeString();
  const int Type = ColumnTypeCode(ColumnIndex);
  if (Type == tdsUnique && F->Data.size() == 16) {
    const RawByteString G = GUIDToRaw(F->Data);
    // The text of a GUID is plain ASCII, so each character can be widened as it is.
    return UnicodeString(G.begin(), G.end());
  }
  // The bytes of this type are already 16-bit characters: 10 bytes give 5 of them.
  if (Type == tdsSybaseLongBinary)
    return UnicodeString(reinterpret_cast<const char16_t*>(F->Data.data()), F->Data.size() / 2);
  const RawByteString Raw = InternalGetString(ColumnIndex);
  if (Type == tdsImage || Type == tdsBinary || Type == tdsVarBinary || Type == tdsBigBinary ||
      Type == tdsBigVarBinary)
    return UnicodeString(Raw.begin(), Raw.end());
  // An empty text returns before the code page is looked for, as it has no bytes to judge by.
  if (Raw.empty()) return UnicodeString();
  return PRawToUnicode(Raw.data(), Raw.size(), TextCodePage(ColumnIndex, Raw.data(), Raw.size()));
}

template <class T>
T TZDBLibResultSet::ReadFixed(int ColumnIndex, int NativeType, const char* Label) {
  const TZCachedDblibField* F = Field(ColumnIndex);
  if (F == nullptr) return T{};
  // Bytes already in the wanted layout are copied; other column types go through the library. Null
  // gives a zero value.
  if (ColumnTypeCode(ColumnIndex) == NativeType) return ReadAs<T>(*F);
  T Value{};
  Convert(ColumnIndex, *F, NativeType, &Value, sizeof(T), Label);
  return Value;
}

bool TZDBLibResultSet::GetBoolean(int ColumnIndex) {
  // Read as a byte and compared with 0, since a bool may not hold other byte values.
  return ReadFixed<std::uint8_t>(ColumnIndex, tdsBit, "GETBOOLEAN") != 0;
}

// The narrower integer getters read the whole value and narrow it with a
// range check: a value the type cannot hold raises, it is never cut.
std::uint8_t TZDBLibResultSet::GetByte(int ColumnIndex) {
  // 200 from an integer column passes and 300 raises. Null arrives from GetLong as 0, so only
  // LastWasNull tells it from a stored 0.
  return CheckedInteger<std::uint8_t>(GetLong(ColumnIndex), ColumnIndex);
}

std::int16_t TZDBLibResultSet::GetSmall(int ColumnIndex) {
  return CheckedInteger<std::int16_t>(GetLong(ColumnIndex), ColumnIndex);
}

std::int32_t TZDBLibResultSet::GetInt(int ColumnIndex) {
  return CheckedInteger<std::int32_t>(GetLong(ColumnIndex), ColumnIndex);
}

// Integers are read as they are; floating values, decimals, money and text
// give their integer part when it fits a 64-bit integer, and raise otherwise.
std::int64_t TZDBLibResultSet::GetLong(int ColumnIndex) {
  const TZCachedDblibField* F = Field(ColumnIndex);
  if (F == nullptr) return 0;
  switch (ColumnTypeCode(ColumnIndex)) {
    case tdsInt1:
      // The one-byte integer is unsigned: the byte 0xFF reads as 255, not -1.
      return ReadAs<std::uint8_t>(*F);
    case tdsInt2:
      return ReadAs<std::int16_t>(*F);
    case tdsInt4:
      return ReadAs<std::int32_t>(*F);
    case tdsInt8:
      return ReadAs<std::int64_t>(*F);
    case tdsFlt4:
    case tdsFlt8:
      return CheckedInt64(GetDouble(ColumnIndex), ColumnIndex);
    default: {
      // Decimals are read from their digits because a double cannot hold them all:
      // 9007199254740993 would turn into 9007199254740992.
      const RawByteString Text = NumberText(ColumnIndex, *F);
      return Int64FromNumberText(Text.data(), Text.size(), ColumnIndex);
    }
  }
}

std::uint64_t TZDBLibResultSet::GetULong(int ColumnIndex) {
  const TZCachedDblibField* F = Field(ColumnIndex);
  if (F == nullptr) return 0;
  switch (ColumnTypeCode(ColumnIndex)) {
    case tdsInt1:
    case tdsInt2:
    case tdsInt4:
    case tdsInt8:
      // Signed columns go through the range check, so -1 raises and does not wrap to a huge
      // positive number.
      return CheckedInteger<std::uint64_t>(GetLong(ColumnIndex), ColumnIndex);
    case tdsFlt4:
    case tdsFlt8:
      return CheckedUInt64(GetDouble(ColumnIndex), ColumnIndex);
    default: {
      // Text is parsed straight to unsigned, so values above the signed limit of
      // 9223372036854775807 are not lost on the way through GetLong.
      const RawByteString Text = NumberText(ColumnIndex, *F);
      return UInt64FromNumberText(Text.data(), Text.size(), ColumnIndex);
    }
  }
}

// A value of another type as number text: text columns as they are,
// decimals, money and the rest converted by the library.
RawByteString TZDBLibResultSet::NumberText(int ColumnIndex, const TZCachedDblibField& F) {
  // Text columns skip ConvertedText and with it the limit of 4000 characters.
  if (IsTextColumn(ColumnIndex)) return InternalGetString(ColumnIndex);
  return ConvertedText(ColumnIndex, F);
}

bool TZDBLibResultSet::IsTextColumn(int ColumnIndex) const {
  const int Type = ColumnTypeCode(ColumnIndex);
  return IsTextType(Type) || Type == tdsNText || Type == tdsNVarChar || Type == tdsBigNVarChar || Type == tdsBigNChar;
}

float TZDBLibResultSet::GetFloat(int ColumnIndex) {
  const TZCachedDblibField* F = Field(ColumnIndex);
  if (F == nullptr) return 0;
  if (ColumnTypeCode(ColumnIndex) == tdsFlt4) return ReadAs<float>(*F);
  // Every other type is read as a double first and then rounded to float.
  return static_cast<float>(GetDouble(ColumnIndex));
}

double TZDBLibResultSet::GetDouble(int ColumnIndex) {
  const TZCachedDblibField* F = Field(ColumnIndex);
  if (F == nullptr) return 0;
  switch (ColumnTypeCode(ColumnIndex)) {
    case tdsInt1:
      return ReadAs<std::uint8_t>(*F);
    case tdsInt2:
      return ReadAs<std::int16_t>(*F);
    case tdsInt4:
      return ReadAs<std::int32_t>(*F);
    case tdsFlt4:
      return ReadAs<float>(*F);
    case tdsFlt8:
      return ReadAs<double>(*F);
    case tdsInt8:
      // Beyond 2^53 not every integer has a double, so large values are rounded here; GetLong
      // gives them exactly.
      return static_cast<double>(ReadAs<std::int64_t>(*F));
    case tdsDecimal:
    case tdsNumeric: {
      // The library reads decimals (and text) as floating values with the
      // C library's reader, which follows the desktop's decimal separator
      // and cuts "12.5" to 12 under a "," locale: read their text ourselves.
      const RawByteString Text = ConvertedText(ColumnIndex, *F);
      return FloatFromNumberText<double>(Text.data(), Text.size(), ColumnIndex);
    }
    default: {
      if (IsTextColumn(ColumnIndex)) {
        const RawByteString Text = NumberText(ColumnIndex, *F);
        return FloatFromNumberText<double>(Text.data(), Text.size(), ColumnIndex);
      }
      double Value = 0;
      // Reached by money, bit and other types that are neither listed above nor text; the 8 is the
      // size of the double.
      Convert(ColumnIndex, *F, tdsFlt8, &Value, 8, "GETDOUBLE");
      return Value;
    }
  }
}

// Decimals and money are read from their text, which keeps every digit a
// double would round away.
Extended TZDBLibResultSet::GetBigDecimal(int ColumnIndex) {
  const TZCachedDblibField* F = Field(ColumnIndex);
  if (F == nullptr) return 0;
  const int Type = ColumnTypeCode(ColumnIndex);
  if (Type == tdsDecimal || Type == tdsNumeric || Type == tdsMoney || Type == tdsMoney4 || Type == tdsMoneyN) {
    const RawByteString Text = ConvertedText(ColumnIndex, *F);
    return FloatFromNumberText<Extended>(Text.data(), Text.size(), ColumnIndex);
  }
  // Taken directly, since GetDouble would round a large 64-bit integer before it became an
  // Extended.
  if (Type == tdsInt8) return static_cast<Extended>(ReadAs<std::int64_t>(*F));
  return GetDouble(ColumnIndex);
}

TBytes TZDBLibResultSet::GetBytes(int ColumnIndex) {
  const TZCachedDblibField* F = Field(ColumnIndex);
  Check("GETBYTES");
  // Gives the cached bytes unconverted, so a number comes out in the library's own layout. Null
  // and an empty value both give no bytes; LastWasNull tells them apart.
  return F == nullptr ? TBytes() : TBytes(F->Data.begin(), F->Data.end());
}

TDateTime TZDBLibResultSet::GetTimestamp(int ColumnIndex) {
  const TZCachedDblibField* F = Field(ColumnIndex);
  if (F == nullptr) return 0;
  const int Type = ColumnTypeCode(ColumnIndex);
  // The native layout takes 8 bytes. Other date types and shorter values are converted to it by
  // the library at the end.
  if (Type == tdsDateTime && F->Data.size() >= 8) return DBLibDateTimeToDateTime(F->Data.data(), FDBLibConnection->FreeTDS());
  if (IsTextType(Type) || Type == tdsNText || Type == tdsNVarChar) {
    const char* P = reinterpret_cast<const char*>(F->Data.data());
    const std::size_t Len = WithoutTrailingBlanks(P, F->Data.size());
    const TZFormatSettings& Read = FConSettings->ReadFormatSettings;
    bool Failed = false;
    TDateTime Value;
    // The shape of the text picks the reader: a colon in third place, as in "12:30:00", means a
    // time. Otherwise, with a format of 19 characters, a text of 10 is a date (19 > 14) and one of
    // 19 a full timestamp.
    if (Len >= 3 && P[2] == ':')
      Value = RawSQLTimeToDateTime(P, Len, Read, Failed);
    else if (Read.DateTimeFormatLen > Len + 4)
      Value = RawSQLDateToDateTime(P, Len, Read, Failed);
    else
      Value = RawSQLTimeStampToDateTime(P, Len, Read, Failed);
    // Text that is no date reads as NULL, never as a made-up date.
    if (Failed) {
      // Replaces the flag that Field set to false. GetDate and GetTime do not touch it afterwards,
      // so their callers see the null as well.
      LastWasNull = true;
      return 0;
    }
    return Value;
  }
  std::uint8_t Value[8] = {};
  Convert(ColumnIndex, *F, tdsDateTime, Value, 8, "GETTIMESTAMP");
  return DBLibDateTimeToDateTime(Value, FDBLibConnection->FreeTDS());
}

TDateTime TZDBLibResultSet::GetDate(int ColumnIndex) {
  // The whole part counts days and the fraction is the time of day: 36526.75 gives 36526 here and
  // 0.75 in GetTime.
  return std::trunc(GetTimestamp(ColumnIndex));
}

TDateTime TZDBLibResultSet::GetTime(int ColumnIndex) {
  const TDateTime Value = GetTimestamp(ColumnIndex);
  // Days before the zero date are negative, but their fraction still counts forward: -1.25 gives
  // 0.25, which is six in the morning.
  return std::fabs(Value - std::trunc(Value));
}

Ref<IZBlob> TZDBLibResultSet::GetBlob(int ColumnIndex) {
  const TZCachedDblibField* F = Field(ColumnIndex);
  if (F == nullptr) return nullptr;
  const char* P = reinterpret_cast<const char*>(F->Data.data());
  const auto Len = static_cast<std::uint32_t>(F->Data.size());
  // Chosen by the SQL type: binary becomes a plain blob, everything else a character blob with a
  // code page. A null column returns no blob at all.
  switch (FColumnsInfo[static_cast<std::size_t>(ColumnIndex - 1)]->ColumnType) {
    case stBytes:
    case stBinaryStream:
      return TZAbstractBlob::CreateWithData(P, static_cast<std::int32_t>(Len));
    case stString:
    case stUnicodeString:
      return TZAbstractCLob::CreateWithData(P, Len, TextCodePage(ColumnIndex, P, Len), FConSettings);
    case stAsciiStream:
    case stUnicodeStream: {
      // The server stores an empty text as one blank.
      const std::uint32_t Used = Len == 1 && P[0] == ' ' ? 0 : Len;
      // FreeTDS delivers text in the client character set, other libraries in the server's ANSI
      // code page.
      const std::uint16_t CP = FDBLibConnection->FreeTDS() ? FConSettings->ClientCodePage->CP
                                                           : FDBLibConnection->GetServerAnsiCodePage();
      return TZAbstractCLob::CreateWithData(P, Used, CP, FConSettings);
    }
    default: {
      // Numbers, dates and the other types are offered as their text.
      const RawByteString Text = InternalGetString(ColumnIndex);
      return TZAbstractCLob::CreateWithData(Text.data(), static_cast<std::uint32_t>(Text.size()),
                                            FConSettings->ClientCodePage->CP, FConSettings);
    }
  }
}

// ---------------------------------------------------------------------------
// TZDBLibCachedResolver
// ---------------------------------------------------------------------------

UnicodeString IdentityQuery(TDBLibProvider Provider) {
  // SCOPE_IDENTITY() ignores identities generated by triggers in their own scope. @@IDENTITY
  // covers the whole session, so there a trigger's insert can replace the value.
  return Provider == dpMsSQL ? u"SELECT SCOPE_IDENTITY()" : u"SELECT @@IDENTITY";
}

TZDBLibCachedResolver::TZDBLibCachedResolver(const Ref<IZStatement>& Statement,
                                             const Ref<IZResultSetMetadata>& Metadata)
    : TZGenericCachedResolver(Statement, Metadata) {}

int TZDBLibCachedResolver::AutoColumnIndex() {
  // -1 means not found yet, so a table without such a column is searched again on each call.
  // Callers test for less than 1.
  if (FAutoColumnIndex == -1)
    for (int I = 1; I <= FMetadata->GetColumnCount(); ++I)
      if (FMetadata->IsAutoIncrement(I)) {
        FAutoColumnIndex = I;
        break;
      }
  return FAutoColumnIndex;
}

UnicodeString TZDBLibCachedResolver::FormInsertStatement(TZResolverParameters& Columns,
                                                         TZRowAccessor* NewRowAccessor) {
  const UnicodeString Insert = TZGenericCachedResolver::FormInsertStatement(Columns, NewRowAccessor);
  // An empty insert has to stay empty, and a table without an identity column needs no query.
  if (Insert.empty() || AutoColumnIndex() < 1) return Insert;
  auto Connection = Supports<IZDBLibConnection>(FConnection);
  // The blank keeps the two statements apart within one batch. If the connection does not offer
  // the DB-Library interface, the Microsoft form is used.
  return Insert + u" " + IdentityQuery(Connection ? Connection->GetProvider() : dpMsSQL);
}

void TZDBLibCachedResolver::PostUpdates(IZCachedResultSet* Sender, TZRowUpdateType UpdateType,
                                        TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor) {
  TZGenericCachedResolver::PostUpdates(Sender, UpdateType, OldRowAccessor, NewRowAccessor);
  const int Column = AutoColumnIndex();
  // Only an insert into a table with an identity column carries the extra query, so for other
  // updates there is no further result to fetch.
  if (UpdateType != utInserted || Column < 1 || !InsertStatement) return;
  // The identity's row follows the insert's count in the same batch.
  if (!InsertStatement->GetMoreResults()) return;
  Ref<IZResultSet> Identity = InsertStatement->GetResultSet();
  if (!Identity) return;
  // Closes the identity result on every way out, also when reading it raises. It is declared after
  // Identity and so runs while that reference is still held.
  struct TCloser {
    IZResultSet* RS;
    ~TCloser() { RS->Close(); }
  } Closer{Identity.get()};
  // Next has to come first, as IsNull raises without a current row. The identity is null when the
  // insert generated none, and the new row then keeps its value.
  if (Identity->Next() && !Identity->IsNull(1) && GeneratedValueLeftOpen(OldRowAccessor, Column))
    NewRowAccessor->SetLong(Column, Identity->GetLong(1));
}

}  // namespace tmx
