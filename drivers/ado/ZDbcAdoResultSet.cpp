/*
 * Presents an ADO recordset as a result set: opening it describes the columns from the recordset's
 * fields, moves go straight to the recordset, and getters convert the current row's variants.
 * FRowNo mirrors the position after a move and stays 0 until the first one, so a row must be
 * fetched before reading. Getters reach the data through Value, which checks column and position
 * and sets LastWasNull; a getter's null flag is read from there afterwards. Wider getters serve
 * narrower ones, as 64-bit integers do for 32-bit and timestamps for dates and times. The resolver
 * lets the generic one write a changed row, then fills in the generated key.
 */
#include "drivers/ado/ZDbcAdoResultSet.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "drivers/ado/ZDbcAdoUtils.h"
#include "src/core/ZDateTimeText.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcResultSetMetadata.h"
#include "src/dbc/ZDbcSQLLiterals.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

using namespace ado;

namespace {

// A property that is missing or not held as a string gives an empty text, so callers can assign
// the result without a test.
UnicodeString PropertyText(const Properties& Props, const char16_t* Name) {
  const Property* P = Props.Find(Name);
  return P != nullptr && P->Value.vt() == VT_BSTR ? P->Value.RawString() : UnicodeString();
}

}  // namespace

// Opens at once, so a missing or closed recordset raises from the constructor. Statement must not
// be null, because its connection supplies the settings before the body runs.
TZAdoResultSet::TZAdoResultSet(const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                               std::shared_ptr<Recordset> AdoRecordSet)
    : TZAbstractResultSet(Statement, SQL, nullptr, Statement->GetConnection()->GetConSettings()),
      FAdoRecordSet(std::move(AdoRecordSet)) {
  Open();
}

TZAdoResultSet::~TZAdoResultSet() {
  try {
    // Close may raise, and an exception leaving a destructor would end the program.
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

void TZAdoResultSet::Open() {
  if (!FAdoRecordSet || FAdoRecordSet->State() == adStateClosed)
    throw EZSQLException(SCanNotRetrieveResultSetData);
  // Cleared first, so that opening again does not append a second set of columns.
  FColumnsInfo.clear();
  const TZControlsCodePage CPType = FConSettings->CPType;
  for (int i = 0; i < FAdoRecordSet->ColumnCount(); ++i) {
    const FieldInfo& F = FAdoRecordSet->Column(i);
    auto Info = std::make_unique<TZColumnInfo>();
    Info->ColumnLabel = F.Name;
    // Without this property the name stays empty, and the column is then not marked writable
    // below.
    Info->ColumnName = PropertyText(F.Props, u"BASECOLUMNNAME");
    Info->TableName = PropertyText(F.Props, u"BASETABLENAME");
    Info->CatalogName = PropertyText(F.Props, u"BASECATALOGNAME");
    Info->SchemaName = PropertyText(F.Props, u"BASESCHEMANAME");
    if (const Property* P = F.Props.Find(u"ISAUTOINCREMENT"); P != nullptr && !P->Value.IsNullOrEmpty())
      Info->AutoIncrement = P->Value.AsBool();
    Info->ColumnType = ConvertAdoToSqlType(F.Type, CPType);
    // A negative size is taken as 0, so a DefinedSize of -1 gives a display size and precision of
    // 0.
    const int Size = std::max(F.DefinedSize, 0);
    // A GUID's text takes 38 characters: 32 hex digits, 4 hyphens and 2 braces.
    Info->ColumnDisplaySize = F.Type == adGUID ? 38 : Size;
    // The currency type is a 64-bit integer counting ten-thousandths, hence 19 digits with 4 after
    // the point, whatever the field itself reports.
    if (F.Type == adCurrency) {
      Info->Precision = 19;
      Info->Scale = 4;
      Info->Currency = true;
    } else if (F.Type == adDecimal || F.Type == adNumeric) {
      Info->Precision = F.Precision;
      Info->Scale = F.NumericScale;
    } else {
      Info->Precision = Size;
    }
    // The range relies on the numeric order of the ADO type codes: 2 to 6 are small integer,
    // integer, single, double and currency. The other signed types lie outside it and are named
    // one by one.
    Info->Signed = (F.Type >= adSmallInt && F.Type <= adCurrency) || F.Type == adDecimal ||
                   F.Type == adTinyInt || F.Type == adBigInt || F.Type == adNumeric;
    // Either of the two bits is enough. Writable asks for a base column name as well, ReadOnly
    // does not, so the two flags are not plain opposites.
    const bool WriteFlag = (F.Flags & 0xCu) != 0;
    Info->Writable = WriteFlag && !Info->ColumnName.empty() && !Info->AutoIncrement;
    Info->ReadOnly = !(WriteFlag && !Info->AutoIncrement);
    Info->Nullable = (F.Flags & 0x20u) != 0 ? ntNullable : ntNoNulls;
    Info->Searchable = (F.Flags & 0x80u) == 0;
    // A text column that cannot be searched is described as a stream of the same character kind.
    // This has to follow the ColumnType assignment and precede the code page test, which looks at
    // the final type.
    if (!Info->Searchable) {
      if (Info->ColumnType == stString) Info->ColumnType = stAsciiStream;
      if (Info->ColumnType == stUnicodeString) Info->ColumnType = stUnicodeStream;
    }
    if (Info->ColumnType == stString || Info->ColumnType == stAsciiStream) Info->ColumnCodePage = zCP_UTF8;
    FColumnsInfo.push_back(std::move(Info));
  }
  FRowNo = 0;
  FLastRowNo = 0;
  TZAbstractResultSet::Open();
}

// Gives up this object's share of the recordset; the statement may still hold its own to reach the
// next result. From here on moves answer false, GetRow gives -1 and Value raises.
void TZAdoResultSet::AfterClose() {
  FAdoRecordSet.reset();
  TZAbstractResultSet::AfterClose();
}

// A step is an absolute move to FRowNo + 1. With 5 rows, stepping off the end sets FRowNo to 6; a
// further call asks for row 7, ends at 6 again and answers false.
bool TZAdoResultSet::Next() {
  if (FClosed || !FAdoRecordSet) return false;
  const bool Result = MoveAbsolute(FRowNo + 1);
  if (Result) FLastRowNo = std::max(FLastRowNo, FRowNo);
  return Result;
}

bool TZAdoResultSet::MoveAbsolute(int Row) {
  if (FClosed || !FAdoRecordSet) return false;
  const int Count = FAdoRecordSet->RecordCount();
  // Offsets count from the bookmarked row, so row 3 is 2 after the first and row -2 is 1 before
  // the last. Row 0 steps back from the first row to stand before it.
  if (Row > 0)
    FAdoRecordSet->Move(Row - 1, adBookmarkFirst);
  else if (Row < 0)
    FAdoRecordSet->Move(Row + 1, adBookmarkLast);
  else
    FAdoRecordSet->Move(-1, adBookmarkFirst);
  const bool OnRow = !FAdoRecordSet->Eof() && !FAdoRecordSet->Bof();
  // Off a row, FRowNo still tells the side: with 5 rows, asking for 9 gives 6 and asking for -9
  // gives 0. An empty recordset gives 0 either way.
  FRowNo = OnRow                                                      ? FAdoRecordSet->AbsolutePosition()
           : FAdoRecordSet->Eof() && Row != 0 && Count > 0 && Row > 0 ? Count + 1
                                                                      : 0;
  if (OnRow) FLastRowNo = std::max(FLastRowNo, FRowNo);
  return OnRow;
}

// Asks the recordset rather than FRowNo, and answers -1 off a row, where FRowNo would hold 0 or
// the row count plus 1.
int TZAdoResultSet::GetRow() {
  if (!FAdoRecordSet || FAdoRecordSet->Eof() || FAdoRecordSet->Bof()) return -1;
  return FAdoRecordSet->AbsolutePosition();
}

// Turns the column number from 1 into the recordset's index from 0 without a range check; call it
// after Value has accepted the column.
DataTypeEnum TZAdoResultSet::FieldType(int ColumnIndex) const {
  return FAdoRecordSet->Column(ColumnIndex - 1).Type;
}

// The pointer leads to the recordset's value, not to a copy made here, so use it before the cursor
// moves. When this raises, LastWasNull keeps its earlier state.
const OleVariant* TZAdoResultSet::Value(int ColumnIndex) {
  if (!FAdoRecordSet || ColumnIndex < 1 || ColumnIndex > FAdoRecordSet->ColumnCount())
    throw EZSQLException(FormatSQLMessage(SColumnIsNotAccessable, ColumnIndex));
  // FRowNo is tested as well because an opened recordset may already stand on its first row;
  // reading before the first move must still raise.
  if (FAdoRecordSet->Eof() || FAdoRecordSet->Bof() || FRowNo < 1)
    throw EZSQLException(SCanNotRetrieveResultSetData);
  const OleVariant& V = FAdoRecordSet->CurrentValue(ColumnIndex - 1);
  LastWasNull = V.IsNullOrEmpty();
  return LastWasNull ? nullptr : &V;
}

// Goes through Value, so it also updates LastWasNull and raises when there is no current row.
bool TZAdoResultSet::IsNull(int ColumnIndex) {
  return Value(ColumnIndex) == nullptr;
}

UnicodeString TZAdoResultSet::GetUnicodeString(int ColumnIndex) {
  const OleVariant* V = Value(ColumnIndex);
  if (V == nullptr) return UnicodeString();
  const DataTypeEnum Type = FieldType(ColumnIndex);
  const TZFormatSettings& Read = FConSettings->ReadFormatSettings;
  switch (V->vt()) {
    case VT_R4:
    case VT_R8: {
      const RawByteString Text =
          FloatToSQLText(V->RawDouble(), TZNonFiniteFloatTexts{"NaN", "Infinity", "-Infinity"});
      return UnicodeString(Text.begin(), Text.end());
    }
    // The variant holds days before the point and the part of the day after it, whatever the
    // column's kind. The field type therefore decides whether date, time or both are written.
    case VT_DATE:
      if (Type == adDBDate || Type == adDate) return DateTimeToUnicodeSQLDate(V->RawDouble(), Read, false);
      if (Type == adDBTime) return DateTimeToUnicodeSQLTime(V->RawDouble(), Read, false);
      return DateTimeToUnicodeSQLTimeStamp(V->RawDouble(), Read, false);
    // Fixed-width columns come padded to their width: "ab" in a column of 5 arrives with 3 spaces,
    // which are cut. Trailing spaces in other text columns belong to the value and stay.
    case VT_BSTR: {
      UnicodeString Text = V->RawString();
      if (Type == adChar || Type == adWChar)
        while (!Text.empty() && Text.back() == u' ') Text.pop_back();
      return Text;
    }
    default:
      return V->AsString();
  }
}

RawByteString TZAdoResultSet::InternalGetString(int ColumnIndex) {
  const OleVariant* V = Value(ColumnIndex);
  if (V == nullptr) return RawByteString();
  // Binary values are passed on byte for byte. Everything else takes the text path, so both string
  // getters agree on number format, dates and trimming.
  if (V->IsByteArray()) {
    const auto& B = V->AsBytes();
    return RawByteString(B.begin(), B.end());
  }
  return AdoRaw(GetUnicodeString(ColumnIndex));
}

const char* TZAdoResultSet::GetPAnsiChar(int ColumnIndex, std::size_t& Len) {
  // The text is kept in FRawTemp so that the returned pointer outlives this call; the next call
  // overwrites it. NULL gives nullptr and an empty text a valid pointer, both with Len 0.
  FRawTemp = InternalGetString(ColumnIndex);
  Len = FRawTemp.size();
  return LastWasNull ? nullptr : FRawTemp.c_str();
}

// NULL reads as false; only LastWasNull tells the two apart.
bool TZAdoResultSet::GetBoolean(int ColumnIndex) {
  const OleVariant* V = Value(ColumnIndex);
  return V != nullptr && V->AsBool();
}

namespace {

bool IsFloatKind(VARTYPE T) {
  // A date variant is a double counting days, so the integer getters treat it as one.
  return T == VT_R4 || T == VT_R8 || T == VT_DATE;
}

// Text and exact decimals are read from their digits.
bool IsNumberTextKind(VARTYPE T) {
  return T == VT_BSTR || T == VT_DECIMAL || T == VT_CY;
}

}  // namespace

std::int64_t TZAdoResultSet::GetLong(int ColumnIndex) {
  const OleVariant* V = Value(ColumnIndex);
  if (V == nullptr) return 0;
  if (IsFloatKind(V->vt())) return CheckedInt64(V->RawDouble(), ColumnIndex);
  // Going through a double would lose digits beyond 53 bits: 9007199254740993 would become
  // 9007199254740992.
  if (IsNumberTextKind(V->vt())) {
    const RawByteString Text = AdoRaw(V->AsString());
    return Int64FromNumberText(Text.data(), Text.size(), ColumnIndex);
  }
  // The upper half of the unsigned range, from 9223372036854775808, has no signed counterpart, so
  // it must pass the range check.
  if (V->vt() == VT_UI8) return CheckedInteger<std::int64_t>(V->RawUInt(), ColumnIndex);
  return V->AsInt64();
}

std::uint64_t TZAdoResultSet::GetULong(int ColumnIndex) {
  const OleVariant* V = Value(ColumnIndex);
  if (V == nullptr) return 0;
  if (IsFloatKind(V->vt())) return CheckedUInt64(V->RawDouble(), ColumnIndex);
  if (IsNumberTextKind(V->vt())) {
    const RawByteString Text = AdoRaw(V->AsString());
    return UInt64FromNumberText(Text.data(), Text.size(), ColumnIndex);
  }
  if (V->vt() == VT_UI8) return V->RawUInt();
  // The remaining kinds are read as signed; the check is there for negative values, which have no
  // unsigned form.
  return CheckedInteger<std::uint64_t>(V->AsInt64(), ColumnIndex);
}

std::int32_t TZAdoResultSet::GetInt(int ColumnIndex) {
  // Conversion is done once, in 64 bits, and only the narrowing is checked here: 3000000000 passes
  // GetLong but lies outside 32 bits.
  return CheckedInteger<std::int32_t>(GetLong(ColumnIndex), ColumnIndex);
}

std::uint32_t TZAdoResultSet::GetUInt(int ColumnIndex) {
  return CheckedInteger<std::uint32_t>(GetULong(ColumnIndex), ColumnIndex);
}

// Text is read by the shared reader of number text, exact decimals from
// their digits.
double TZAdoResultSet::GetDouble(int ColumnIndex) {
  const OleVariant* V = Value(ColumnIndex);
  if (V == nullptr) return 0;
  if (V->vt() != VT_BSTR) return V->AsDouble();
  const RawByteString Text = AdoRaw(V->RawString());
  return FloatFromNumberText<double>(Text.data(), Text.size(), ColumnIndex);
}

float TZAdoResultSet::GetFloat(int ColumnIndex) {
  const OleVariant* V = Value(ColumnIndex);
  // Text is parsed directly as float, since going through double would round twice. NULL takes the
  // other path, where GetDouble answers 0.
  if (V == nullptr || V->vt() != VT_BSTR) return static_cast<float>(GetDouble(ColumnIndex));
  const RawByteString Text = AdoRaw(V->RawString());
  return FloatFromNumberText<float>(Text.data(), Text.size(), ColumnIndex);
}

Currency TZAdoResultSet::GetCurrency(int ColumnIndex) {
  const OleVariant* V = Value(ColumnIndex);
  if (V == nullptr) return Currency{};
  if (V->vt() == VT_R4 || V->vt() == VT_R8) return CurrencyFromFloat(V->RawDouble(), ColumnIndex);
  // Decimals and text are read from their digits, so no binary rounding gets in before the four
  // decimal places are formed.
  if (V->vt() == VT_BSTR || V->vt() == VT_DECIMAL) {
    const RawByteString Text = AdoRaw(V->AsString());
    return CurrencyFromNumberText(Text.data(), Text.size(), ColumnIndex);
  }
  // AsCurrency yields the scaled integer, 123400 for 12.34, so it must be taken as already scaled.
  return Currency::FromScaled(V->AsCurrency());
}

Extended TZAdoResultSet::GetBigDecimal(int ColumnIndex) {
  const OleVariant* V = Value(ColumnIndex);
  if (V == nullptr) return 0;
  if (V->vt() == VT_DECIMAL) return V->RawDecimal().ToLongDouble();
  if (V->vt() == VT_BSTR) {
    // A number wider than 96 bits stays text: read with every digit the
    // extended type holds.
    const RawByteString Text = AdoRaw(V->RawString());
    return FloatFromNumberText<Extended>(Text.data(), Text.size(), ColumnIndex);
  }
  return V->AsDouble();
}

TBytes TZAdoResultSet::GetBytes(int ColumnIndex) {
  const OleVariant* V = Value(ColumnIndex);
  if (V == nullptr) return TBytes();
  if (V->IsByteArray()) return TBytes(V->AsBytes().begin(), V->AsBytes().end());
  if (FieldType(ColumnIndex) == adGUID) {
    const RawByteString Text = AdoRaw(V->AsString());
    // The binary form of a GUID is 16 bytes, and the buffer must have that size before it is
    // filled.
    TBytes Guid(16);
    ValidGUIDToBinary(Text.c_str(), Guid.data());
    return Guid;
  }
  // Other values give the bytes of their text, so the number 12 yields the two characters 1 and 2.
  const RawByteString Text = InternalGetString(ColumnIndex);
  return TBytes(Text.begin(), Text.end());
}

// A text that is no date reads as NULL (0, and WasNull true), never as a
// made-up date.
TDateTime TZAdoResultSet::GetTimestamp(int ColumnIndex) {
  const OleVariant* V = Value(ColumnIndex);
  if (V == nullptr) return 0;
  if (V->vt() != VT_BSTR) return V->AsDate();
  try {
    return V->AsDate();
  } catch (const EOleException&) {
    // Value has already cleared the flag for this non-null text, so it must be set again here.
    // GetDate and GetTime inherit this NULL.
    LastWasNull = true;
    return 0;
  }
}

TDateTime TZAdoResultSet::GetDate(int ColumnIndex) {
  return std::trunc(GetTimestamp(ColumnIndex));
}

TDateTime TZAdoResultSet::GetTime(int ColumnIndex) {
  const TDateTime V = GetTimestamp(ColumnIndex);
  // Before the zero date the day is negative while the fraction still counts forward: -1.25 is
  // 06:00 on the day before. Dropping the sign gives 0.25.
  return std::fabs(V - std::trunc(V));
}

Ref<IZBlob> TZAdoResultSet::GetBlob(int ColumnIndex) {
  const OleVariant* V = Value(ColumnIndex);
  if (V == nullptr) return nullptr;
  if (V->IsByteArray()) {
    const auto& B = V->AsBytes();
    return TZAbstractBlob::CreateWithData(B.data(), static_cast<std::int32_t>(B.size()));
  }
  const UnicodeString Text = GetUnicodeString(ColumnIndex);
  // The length counts UTF-16 units, not bytes.
  return TZAbstractCLob::CreateWithData(Text.data(), static_cast<std::uint32_t>(Text.size()), FConSettings);
}

// ---------------------------------------------------------------------------
// TZAdoCachedResolver
// ---------------------------------------------------------------------------

TZAdoCachedResolver::TZAdoCachedResolver(ado::Connection* Handle, const Ref<IZStatement>& Statement,
                                         const Ref<IZResultSetMetadata>& Metadata)
    : TZGenericCachedResolver(Statement, Metadata), FHandle(Handle) {
  // Stops at the first auto-increment column of an integer type; 0 means there is none, as columns
  // count from 1. The type test relies on the integer types lying together between stByte and
  // stLong.
  for (int I = 1; I <= Metadata->GetColumnCount() && FAutoColumnIndex == 0; ++I) {
    const TZSQLType Type = Metadata->GetColumnType(I);
    if (Type >= stByte && Type <= stLong && Metadata->IsAutoIncrement(I)) FAutoColumnIndex = I;
  }
}

void TZAdoCachedResolver::PostUpdates(IZCachedResultSet* Sender, TZRowUpdateType UpdateType,
                                      TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor) {
  // The insert must run first, because the key asked for below exists only afterwards. The old
  // accessor tells whether the key was left open, the new one receives it.
  TZGenericCachedResolver::PostUpdates(Sender, UpdateType, OldRowAccessor, NewRowAccessor);
  // The key this connection's insert generated (never one a trigger's
  // insert produced, as a server-wide identity query could answer).
  if (UpdateType == utInserted && FAutoColumnIndex > 0 &&
      GeneratedValueLeftOpen(OldRowAccessor, FAutoColumnIndex))
    NewRowAccessor->SetLong(FAutoColumnIndex, FHandle->LastInsertId());
}

// SQL Server and Sybase mark and take back with their own words and let no
// savepoint go; Oracle lets one go only with its transaction; the other
// sources (MariaDB, PostgreSQL, SQLite, Firebird, SQL Anywhere, ...) take
// the standard statements.
TZGenericCachedResolver::TZSavepointTexts TZAdoCachedResolver::SavepointTexts() {
  UnicodeString Source = FDatabaseMetadata->GetDatabaseInfo()->GetDatabaseProductName();
  // Lowers ASCII letters only ("A" is 65, "a" is 97), which is enough for the plain names searched
  // for below.
  for (char16_t& C : Source)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  const auto Names = [&](const char16_t* Part) { return Source.find(Part) != UnicodeString::npos; };
  // "anywhere" is ruled out first, because a product name may hold both "sybase" and "anywhere"
  // and must then take the standard statements. The empty third text stands for having no release
  // statement.
  if (!Names(u"anywhere") && (Names(u"sql server") || Names(u"sybase") || Names(u"adaptive server")))
    return {u"SAVE TRANSACTION tmx_post", u"ROLLBACK TRANSACTION tmx_post", u""};
  TZSavepointTexts Texts;
  if (Names(u"oracle")) Texts.Release.clear();
  return Texts;
}

}  // namespace tmx
