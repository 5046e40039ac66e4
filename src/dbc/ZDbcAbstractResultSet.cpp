/*
 * Supplies the shared behaviour of result sets, to be refined by concrete drivers: life cycle,
 * column lookup, value access, refusal of writes and row comparison. Reads narrow down to a few
 * primitives, so text getters draw on InternalGetString, small integers on GetInt or GetLong, and
 * by-name calls on GetColumnIndex followed by the indexed method. The statement is shared state:
 * its settings are copied in when the object is built and on each cursor reset, and Close hands
 * the reference back in a fixed order. CompareRows relies on GetCompareFuncs and GetValue agreeing
 * on which variant field a column type fills.
 */
#include "src/dbc/ZDbcAbstractResultSet.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <exception>

#include "src/core/ZMatchPattern.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/core/ZVariantManager.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcStatement.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

// Formats in two passes: first into a fixed stack buffer, then, if the text is longer, into a
// string of the exact size that the first pass reported. If formatting fails (negative N), the
// unformatted template is returned, so an error message is never lost altogether.
std::string FormatSQLMessage(const char* Format, ...) {
  char Buf[1024];
  va_list Args;
  va_start(Args, Format);
  const int N = std::vsnprintf(Buf, sizeof(Buf), Format, Args);
  va_end(Args);
  if (N < 0) return Format;
  // N excludes the terminating zero, so 1023 characters still fit the 1024-byte buffer, while N =
  // 1024 takes the second pass.
  if (static_cast<std::size_t>(N) < sizeof(Buf)) return std::string(Buf, static_cast<std::size_t>(N));
  std::string Result(static_cast<std::size_t>(N) + 1, '\0');
  // The first vsnprintf has used up Args, so the list must be started again before it can be read
  // a second time.
  va_start(Args, Format);
  std::vsnprintf(Result.data(), Result.size(), Format, Args);
  va_end(Args);
  // Drops the extra byte that was reserved for the terminating zero, which would otherwise count
  // as part of the message.
  Result.resize(static_cast<std::size_t>(N));
  return Result;
}

// ---------------------------------------------------------------------------
// Construction, opening and closing
// ---------------------------------------------------------------------------

TZAbstractResultSet::TZAbstractResultSet(const Ref<IZStatement>& Statement, const UnicodeString& SQL,
                                         std::unique_ptr<TZAbstractResultSetMetadata> Metadata,
                                         PZConSettings ConSettings) {
  FConSettings = ConSettings;
  // This exact IZResultSet address is what Close and Release pass to the statement to identify the
  // object.
  FWeakIntfPtrOfSelf = static_cast<IZResultSet*>(this);
  // Without a statement the cursor settings keep the defaults of the class. FCollectingStatement
  // stays null when the statement is not a TZAbstractStatement, and Release then skips the
  // collection step.
  if (Statement) {
    FFetchDirection = Statement->GetFetchDirection();
    FFetchSize = Statement->GetFetchSize();
    FResultSetType = Statement->GetResultSetType();
    FResultSetConcurrency = Statement->GetResultSetConcurrency();
    FPostUpdates = Statement->GetPostUpdates();
    FLocateUpdates = Statement->GetLocateUpdates();
    FStatement = Statement;
    FCollectingStatement = dynamic_cast<TZAbstractStatement*>(Statement.get());
    FMaxRows = Statement->GetMaxRows();
  }
  // Metadata passed in is taken over by this object. Otherwise a general one is built from the SQL
  // text, with a null DbMetadata when there is no statement or the statement has no connection.
  if (Metadata) {
    FMetadata = std::move(Metadata);
  } else {
    Ref<IZDatabaseMetadata> DbMetadata;
    if (Statement) {
      Ref<IZConnection> Connection = Statement->GetConnection();
      if (Connection) DbMetadata = Connection->GetMetadata();
    }
    FMetadata = std::make_unique<TZAbstractResultSetMetadata>(DbMetadata, SQL, this);
  }
}

// An exception leaving a destructor would end the program, so failures of Close are swallowed
// here. By this point the derived part is already destroyed, so Close runs the BeforeClose and
// AfterClose of this class; a derived class with its own cursor to end must close in its own
// destructor.
TZAbstractResultSet::~TZAbstractResultSet() {
  try {
    if (!FClosed) Close();
  } catch (...) {
  }
  FMetadata.reset();
  FColumnsInfo.clear();
}

// The single source of text for this class: GetRawByteString, GetBinaryString, GetAnsiString and
// GetUnicodeString call it directly, and GetPAnsiChar, GetString and GetUTF8String reach it
// through them. Replacing it feeds all of these at once.
RawByteString TZAbstractResultSet::InternalGetString(int) {
  return RawByteString();
}

// The result set and its statement hold references to each other, so plain counting would not free
// the pair. When few references remain, the statement is asked to check before this one is
// dropped. Both pointers are tested because Close resets FStatement but leaves
// FCollectingStatement as it was.
int TZAbstractResultSet::Release() noexcept {
  // Held by its statement (once or twice) and by the reference going now.
  if (RefCount() <= 3 && FStatement && FCollectingStatement)
    FCollectingStatement->CollectIfUnreachable(0, FWeakIntfPtrOfSelf, 1);
  // This may destroy the object, so no member may be touched after it.
  return RefCounted::Release();
}

// Tells how many references this object holds on the given statement: 1 while attached to it, 0
// for another statement or once Close has reset FStatement.
int TZAbstractResultSet::StatementReferences(const IZStatement* Statement) const {
  return FStatement && FStatement.get() == Statement ? 1 : 0;
}

// Clears the flag that CheckClosed, ResetCursor and Close test; until then lookups are refused and
// the other two do nothing.
void TZAbstractResultSet::Open() {
  FClosed = false;
}

// Must run while FClosed is still false, because ResetCursor returns at once on a closed object.
// Close keeps that order.
void TZAbstractResultSet::BeforeClose() {
  ResetCursor();
}

// Runs after the object is marked closed and the statement is released, so code here must not
// expect FStatement to be set.
void TZAbstractResultSet::AfterClose() {
  FColumnsInfo.clear();
}

// Reads the statement's settings again, so changes made to it since construction, such as a new
// row limit, apply to the next pass over the rows. The fetch direction, result set type and
// concurrency are not refreshed.
void TZAbstractResultSet::ResetCursor() {
  if (FClosed) return;
  if (FStatement) {
    FFetchSize = FStatement->GetFetchSize();
    FPostUpdates = FStatement->GetPostUpdates();
    FLocateUpdates = FStatement->GetLocateUpdates();
    FMaxRows = FStatement->GetMaxRows();
  }
  // Row 0 is the place before the first row: the following Next asks for row 0 + 1 = 1.
  FRowNo = 0;
  FLastRowNo = 0;
  LastWasNull = true;
}

// A second call does nothing. The order matters: BeforeClose still sees an open object with its
// statement, then the flag is set, the statement is detached, and AfterClose runs last.
void TZAbstractResultSet::Close() {
  if (FClosed) return;
  // A cursor that fails to end (a lost connection) still closes this
  // object: its statement must not keep pointing at it. The first failure
  // is reported once the closing is done.
  std::exception_ptr Error;
  try {
    BeforeClose();
  } catch (...) {
    Error = std::current_exception();
  }
  // Set before the statement is told, so a Close that comes back from the statement during the
  // detaching returns at once instead of recursing.
  FClosed = true;
  bool ExtraReference = false;
  if (FStatement) {
    // When the statement holds the last reference, keep this object alive
    // until Close is done.
    if (RefCount() == 1) {
      // Example: the count is 1, held by the statement. AddRef makes it 2, the statement's release
      // brings it back to 1, and the object survives for AfterClose and the lines below.
      AddRef();
      ExtraReference = true;
    }
    FStatement->FreeOpenResultSetReference(FWeakIntfPtrOfSelf);
    FStatement.reset();
  }
  try {
    AfterClose();
  } catch (...) {
    // A failure in AfterClose is kept just when BeforeClose succeeded; the earlier error is the
    // one the caller gets.
    if (!Error) Error = std::current_exception();
  }
  if (ExtraReference) {
    // A count of 1 here means that the temporary reference is the last one left. The object is
    // then handed to the driver manager's garbage instead of being destroyed in the middle of its
    // own Close.
    if (RefCount() == 1) DriverManager()->AddGarbage(Ref<IInterface>(FWeakIntfPtrOfSelf));
    Release();
  }
  // After the Release above the object may be gone, so this line uses the local Error and no
  // member.
  if (Error) std::rethrow_exception(Error);
}

// ---------------------------------------------------------------------------
// Refusals and checks
// ---------------------------------------------------------------------------

void TZAbstractResultSet::RaiseUnsupportedException() {
  throw EZSQLException(SUnsupportedOperation);
}
// Has to throw on every path: MoveAbsolute ends with this call and has no return value of its own.
void TZAbstractResultSet::RaiseForwardOnlyException() {
  throw EZSQLException(SOperationIsNotAllowed1);
}
void TZAbstractResultSet::RaiseReadOnlyException() {
  throw EZSQLException(SOperationIsNotAllowed2);
}

void TZAbstractResultSet::CheckClosed() {
  if (FClosed) throw EZSQLException(SOperationIsNotAllowed4);
}

// Checks in the order closed, index, type, since the type can be looked up only for a valid index.
// Indices start at 1: with 3 columns, 0 and 4 are refused. The message for a failed conversion
// names both the column's type and the requested one.
void TZAbstractResultSet::CheckColumnConvertion(int ColumnIndex, TZSQLType ResultType) {
  CheckClosed();
  if (!FMetadata || ColumnIndex < 1 || ColumnIndex > FMetadata->GetColumnCount())
    throw EZSQLException(FormatSQLMessage(SColumnIsNotAccessable, ColumnIndex));
  const TZSQLType InitialType = FMetadata->GetColumnType(ColumnIndex);
  if (!CheckConvertion(InitialType, ResultType))
    throw EZSQLException(FormatSQLMessage(SConvertionIsNotPossible, ColumnIndex,
                                          ToUTF8(DefineColumnTypeName(InitialType)).c_str(),
                                          ToUTF8(DefineColumnTypeName(ResultType)).c_str()));
}

// Makes the same closed and index checks as CheckColumnConvertion, then lets just the three stream
// types through. A plain stBytes column is refused although it holds binary data.
void TZAbstractResultSet::CheckBlobColumn(int ColumnIndex) {
  CheckClosed();
  if (!FMetadata || ColumnIndex < 1 || ColumnIndex > FMetadata->GetColumnCount())
    throw EZSQLException(FormatSQLMessage(SColumnIsNotAccessable, ColumnIndex));
  const TZSQLType Type = FMetadata->GetColumnType(ColumnIndex);
  if (Type != stAsciiStream && Type != stUnicodeStream && Type != stBinaryStream)
    throw EZSQLException(
        FormatSQLMessage(SCanNotAccessBlobRecord, ColumnIndex, ToUTF8(DefineColumnTypeName(Type)).c_str()));
}

// Decides whether text travels as raw bytes or as UTF-16. Raw is chosen only for a consistent
// client code page that is neither UTF-8 nor UTF-16; missing settings mean UTF-16. GetValue and
// GetCompareFuncs both ask here, and their answers must match, because each form sits in a
// different variant field.
bool TZAbstractResultSet::StringsAsRaw() const {
  if (FConSettings == nullptr || FConSettings->ClientCodePage == nullptr) return false;
  const TZCodePage& CP = *FConSettings->ClientCodePage;
  return CP.IsStringFieldCPConsistent && CP.Encoding != ceUTF8 && CP.Encoding != ceUTF16;
}

// ---------------------------------------------------------------------------
// Column lookup
// ---------------------------------------------------------------------------

Ref<IZResultSetMetadata> TZAbstractResultSet::GetMetaData() {
  // FMetadata remains the owner and the destructor frees it. When FMetadata is null the returned
  // reference is null too, which FindColumn tests for.
  return Ref<IZResultSetMetadata>(static_cast<IZResultSetMetadata*>(FMetadata.get()));
}

// Searches labels in two passes, so an exact match beats an earlier one that differs in case. With
// columns "id" and "ID", asking for "ID" gives 2, while "Id" matches neither exactly and gives 1,
// the first hit ignoring case. Indices start at 1, which leaves 0 free to mean not found.
int TZAbstractResultSet::FindColumn(const UnicodeString& ColumnName) {
  CheckClosed();
  Ref<IZResultSetMetadata> Metadata = GetMetaData();
  if (!Metadata) return 0;
  const int Count = Metadata->GetColumnCount();
  for (int I = 1; I <= Count; ++I)
    if (Metadata->GetColumnLabel(I) == ColumnName) return I;
  // The wanted name is converted once, outside the loop; the labels are converted one by one, and
  // only when the exact pass has failed.
  const UnicodeString Upper = LocaleUpperCase(ColumnName);
  for (int I = 1; I <= Count; ++I)
    if (LocaleUpperCase(Metadata->GetColumnLabel(I)) == Upper) return I;
  return 0;
}

// Turns the 0 of FindColumn into an exception. The by-name methods all resolve their column here,
// so an unknown name never reaches an indexed method as column 0.
int TZAbstractResultSet::GetColumnIndex(const UnicodeString& ColumnName) {
  const int Result = FindColumn(ColumnName);
  if (Result == 0) throw EZSQLException(FormatSQLMessage(SColumnWasNotFound, ToUTF8(ColumnName).c_str()));
  return Result;
}

// ---------------------------------------------------------------------------
// Getters
// ---------------------------------------------------------------------------

bool TZAbstractResultSet::IsNull(int) {
  // With this default the stream getters return a null stream without asking for a blob. A derived
  // class has to replace it before they can deliver data.
  return true;
}

// The pointer refers to FUniTemp and holds until the next GetPChar or GetPWideChar call, for
// whatever column. GetString goes through GetPAnsiChar, so a pointer obtained from that method is
// invalidated here as well.
const char16_t* TZAbstractResultSet::GetPChar(int ColumnIndex) {
  FUniTemp = GetString(ColumnIndex);
  return FUniTemp.c_str();
}

const char* TZAbstractResultSet::GetPAnsiChar(int ColumnIndex) {
  std::size_t Len = 0;
  return GetPAnsiChar(ColumnIndex, Len);
}

// The result points into FRawTemp, which GetString, GetUTF8String and the next GetPAnsiChar also
// overwrite, so copy the text before calling them. Len counts bytes. An empty value yields the
// shared empty string, not a null pointer; use IsNull or WasNull to detect null.
const char* TZAbstractResultSet::GetPAnsiChar(int ColumnIndex, std::size_t& Len) {
  FRawTemp = GetRawByteString(ColumnIndex);
  Len = FRawTemp.size();
  return FRawTemp.empty() ? PEmptyAnsiString : FRawTemp.c_str();
}

const char16_t* TZAbstractResultSet::GetPWideChar(int ColumnIndex) {
  std::size_t Len = 0;
  return GetPWideChar(ColumnIndex, Len);
}

// Shares FUniTemp with GetPChar, so two pointers from these methods can't be used side by side.
// Len counts 16-bit units: a character outside the basic plane counts as 2.
const char16_t* TZAbstractResultSet::GetPWideChar(int ColumnIndex, std::size_t& Len) {
  FUniTemp = GetUnicodeString(ColumnIndex);
  Len = FUniTemp.size();
  return FUniTemp.empty() ? PEmptyUnicodeString : FUniTemp.c_str();
}

// Decodes the bytes of GetPAnsiChar with the client code page and so replaces FRawTemp. Unlike
// GetUnicodeString it does not consult the converters in ConvFuncs.
UnicodeString TZAbstractResultSet::GetString(int ColumnIndex) {
  std::size_t Len = 0;
  const char* P = GetPAnsiChar(ColumnIndex, Len);
  return PRawToUnicode(P, Len, ConSettingsClientCP(FConSettings));
}

// A converter set in the connection settings takes precedence; the general routine serves when
// there are no settings or the slot is empty. GetUTF8String and GetUnicodeString choose in the
// same way.
AnsiString TZAbstractResultSet::GetAnsiString(int ColumnIndex) {
  const RawByteString Raw = InternalGetString(ColumnIndex);
  const std::uint16_t CP = ConSettingsClientCP(FConSettings);
  if (FConSettings != nullptr && FConSettings->ConvFuncs.ZRawToAnsi != nullptr)
    return FConSettings->ConvFuncs.ZRawToAnsi(Raw, CP);
  return ZConvertRawToAnsi(Raw, CP);
}

// Reads through GetPAnsiChar rather than InternalGetString, so this call also overwrites FRawTemp.
UTF8String TZAbstractResultSet::GetUTF8String(int ColumnIndex) {
  std::size_t Len = 0;
  const char* P = GetPAnsiChar(ColumnIndex, Len);
  const std::uint16_t CP = ConSettingsClientCP(FConSettings);
  if (FConSettings != nullptr && FConSettings->ConvFuncs.ZPRawToUTF8 != nullptr)
    return FConSettings->ConvFuncs.ZPRawToUTF8(P, Len, CP);
  return ZConvertPRawToUTF8(P, Len, CP);
}

// Hands the bytes on without any conversion; they stay in the encoding that InternalGetString
// delivers. GetBinaryString does the same.
RawByteString TZAbstractResultSet::GetRawByteString(int ColumnIndex) {
  return InternalGetString(ColumnIndex);
}
RawByteString TZAbstractResultSet::GetBinaryString(int ColumnIndex) {
  return InternalGetString(ColumnIndex);
}

UnicodeString TZAbstractResultSet::GetUnicodeString(int ColumnIndex) {
  const RawByteString Raw = InternalGetString(ColumnIndex);
  const std::uint16_t CP = ConSettingsClientCP(FConSettings);
  if (FConSettings != nullptr && FConSettings->ConvFuncs.ZRawToUnicode != nullptr)
    return FConSettings->ConvFuncs.ZRawToUnicode(Raw, CP);
  return ZRawToUnicode(Raw, CP);
}

// A neutral default, as in the other getters that ignore their index and return zero or an empty
// value. They neither check the index nor raise, and they leave LastWasNull untouched.
bool TZAbstractResultSet::GetBoolean(int) {
  return false;
}
// The small integer getters narrow the driver's own value with a range check.
std::uint8_t TZAbstractResultSet::GetByte(int ColumnIndex) {
  // Example: a value of 300 is outside 0..255 and fails the check here, but passes in GetWord and
  // GetSmall.
  return CheckedInteger<std::uint8_t>(GetInt(ColumnIndex), ColumnIndex);
}
// Short means 8 signed bits here, -128..127: a value of 200 passes GetByte but not this getter.
// The 16-bit signed getter is GetSmall.
std::int8_t TZAbstractResultSet::GetShort(int ColumnIndex) {
  return CheckedInteger<std::int8_t>(GetInt(ColumnIndex), ColumnIndex);
}
std::uint16_t TZAbstractResultSet::GetWord(int ColumnIndex) {
  return CheckedInteger<std::uint16_t>(GetInt(ColumnIndex), ColumnIndex);
}
std::int16_t TZAbstractResultSet::GetSmall(int ColumnIndex) {
  return CheckedInteger<std::int16_t>(GetInt(ColumnIndex), ColumnIndex);
}
std::uint32_t TZAbstractResultSet::GetUInt(int ColumnIndex) {
  // Reads GetLong, not GetInt, because the upper half of the unsigned range does not fit 32 signed
  // bits: 3000000000 is valid here but exceeds 2147483647.
  return CheckedInteger<std::uint32_t>(GetLong(ColumnIndex), ColumnIndex);
}
std::int32_t TZAbstractResultSet::GetInt(int) {
  return 0;
}
std::uint64_t TZAbstractResultSet::GetULong(int) {
  return 0;
}
std::int64_t TZAbstractResultSet::GetLong(int) {
  return 0;
}
float TZAbstractResultSet::GetFloat(int) {
  return 0;
}
double TZAbstractResultSet::GetDouble(int) {
  return 0;
}

// A value beyond the currency range raises; it never wraps around.
Currency TZAbstractResultSet::GetCurrency(int ColumnIndex) {
  // Takes its value from GetBigDecimal, so a derived class that supplies that getter has this one
  // working too.
  return CurrencyFromFloat(GetBigDecimal(ColumnIndex), ColumnIndex);
}

Extended TZAbstractResultSet::GetBigDecimal(int) {
  return 0;
}
TBytes TZAbstractResultSet::GetBytes(int) {
  return TBytes();
}
TDateTime TZAbstractResultSet::GetDate(int) {
  return 0;
}
TDateTime TZAbstractResultSet::GetTime(int) {
  return 0;
}
TDateTime TZAbstractResultSet::GetTimestamp(int) {
  return 0;
}

// A null column, a missing blob and a blob without a stream all end in a null result. LastWasNull
// is set last, so it describes the returned stream and not what the inner IsNull or GetBlob call
// left behind.
TStreamPtr TZAbstractResultSet::GetBinaryStream(int ColumnIndex) {
  TStreamPtr Result;
  if (!IsNull(ColumnIndex)) {
    Ref<IZBlob> Blob = GetBlob(ColumnIndex);
    if (Blob) Result = Blob->GetStream();
  }
  LastWasNull = Result == nullptr;
  return Result;
}

// Only a character blob can give its text as a Unicode stream; for another blob the stored bytes
// are returned as they are.
TStreamPtr TZAbstractResultSet::GetUnicodeStream(int ColumnIndex) {
  TStreamPtr Result;
  if (!IsNull(ColumnIndex)) {
    Ref<IZBlob> Blob = GetBlob(ColumnIndex);
    if (Blob) Result = Blob->IsClob() ? Blob->GetUnicodeStream() : Blob->GetStream();
  }
  LastWasNull = Result == nullptr;
  return Result;
}

// Chooses among three sources: the stream of a character blob, converted text for a plain blob in
// a Unicode stream column, and the stored bytes for the rest.
TStreamPtr TZAbstractResultSet::GetAsciiStream(int ColumnIndex) {
  TStreamPtr Result;
  if (!IsNull(ColumnIndex)) {
    Ref<IZBlob> Blob = GetBlob(ColumnIndex);
    if (Blob) {
      if (Blob->IsClob()) {
        Result = Blob->GetStream();
      } else if (GetMetaData()->GetColumnType(ColumnIndex) == stUnicodeStream) {
        // The buffer of such a blob is converted to the code page of the controls, or to that of
        // the operating system when there are no settings. The text is placed in FRawTemp, so
        // earlier GetPAnsiChar pointers become invalid.
        const std::uint16_t CtrlCP = FConSettings != nullptr ? FConSettings->CTRL_CP : ZOSCodePage;
        FRawTemp = GetValidatedAnsiStringFromBuffer(
            Blob->GetBuffer(), static_cast<std::uint32_t>(Blob->Length()), FConSettings, CtrlCP);
        Result = StreamFromData(FRawTemp.data(), static_cast<std::int32_t>(FRawTemp.size()));
      } else {
        Result = Blob->GetStream();
      }
    }
  }
  LastWasNull = Result == nullptr;
  return Result;
}

// Returns a new, empty blob object on each call rather than null, so the default can be
// dereferenced.
Ref<IZBlob> TZAbstractResultSet::GetBlob(int) {
  return MakeRef<TZAbstractBlob>();
}
Ref<IZDataSet> TZAbstractResultSet::GetDataSet(int) {
  return nullptr;
}
UnicodeString TZAbstractResultSet::GetDefaultExpression(int) {
  return UnicodeString();
}

// The column type alone decides the kind of variant, and each family is read through its widest
// getter: a stByte column through GetULong, a stSmall column through GetLong. The comparison
// functions chosen in GetCompareFuncs depend on these groups, so a type moved here must move there
// too.
TZVariant TZAbstractResultSet::GetValue(int ColumnIndex) {
  TZVariant Result;
  switch (GetMetaData()->GetColumnType(ColumnIndex)) {
    case stBoolean:
      Result = EncodeBoolean(GetBoolean(ColumnIndex));
      break;
    case stByte:
    case stWord:
    case stLongWord:
    case stULong:
      Result = EncodeUInteger(GetULong(ColumnIndex));
      break;
    case stShort:
    case stSmall:
    case stInteger:
    case stLong:
      Result = EncodeInteger(GetLong(ColumnIndex));
      break;
    case stFloat:
    case stDouble:
    case stCurrency:
    case stBigDecimal:
      Result = EncodeFloat(GetBigDecimal(ColumnIndex));
      break;
    case stString:
    case stUnicodeString:
    case stAsciiStream:
    case stUnicodeStream:
      // The same test picks the comparison function, so sorting reads the field that is filled
      // here.
      Result = StringsAsRaw() ? EncodeRawByteString(GetRawByteString(ColumnIndex))
                              : EncodeUnicodeString(GetUnicodeString(ColumnIndex));
      break;
    case stBytes:
    case stGUID:
    case stBinaryStream:
      Result = EncodeBytes(GetBytes(ColumnIndex));
      break;
    case stDate:
    case stTime:
    case stTimestamp:
      // Dates and times are also read through GetTimestamp; replacing GetDate or GetTime alone
      // does not change what this method returns.
      Result = EncodeDateTime(GetTimestamp(ColumnIndex));
      break;
    default:
      // Types without a variant form count as null, and no getter is called for them.
      return EncodeNull();
  }
  // Has to come after the getter, because the null state belongs to the value read last. A null
  // integer would otherwise be returned as an ordinary 0.
  if (WasNull()) return EncodeNull();
  return Result;
}

// ---------------------------------------------------------------------------
// By-name getters
// ---------------------------------------------------------------------------

bool TZAbstractResultSet::IsNullByName(const UnicodeString& N) {
  // Like the other by-name methods, this searches the labels anew on each call. In a loop over
  // many rows it is cheaper to call GetColumnIndex once and use the index.
  return IsNull(GetColumnIndex(N));
}
const char16_t* TZAbstractResultSet::GetPCharByName(const UnicodeString& N) {
  return GetPChar(GetColumnIndex(N));
}
const char* TZAbstractResultSet::GetPAnsiCharByName(const UnicodeString& N) {
  return GetPAnsiChar(GetColumnIndex(N));
}
const char* TZAbstractResultSet::GetPAnsiCharByName(const UnicodeString& N, std::size_t& Len) {
  return GetPAnsiChar(GetColumnIndex(N), Len);
}
UnicodeString TZAbstractResultSet::GetStringByName(const UnicodeString& N) {
  return GetString(GetColumnIndex(N));
}
AnsiString TZAbstractResultSet::GetAnsiStringByName(const UnicodeString& N) {
  return GetAnsiString(GetColumnIndex(N));
}
UTF8String TZAbstractResultSet::GetUTF8StringByName(const UnicodeString& N) {
  return GetUTF8String(GetColumnIndex(N));
}
RawByteString TZAbstractResultSet::GetRawByteStringByName(const UnicodeString& N) {
  return GetRawByteString(GetColumnIndex(N));
}
RawByteString TZAbstractResultSet::GetBinaryStringByName(const UnicodeString& N) {
  return GetBinaryString(GetColumnIndex(N));
}
UnicodeString TZAbstractResultSet::GetUnicodeStringByName(const UnicodeString& N) {
  return GetUnicodeString(GetColumnIndex(N));
}
// The pointer has the same short life as that of GetPWideChar: reading a second column by name
// overwrites the first text.
const char16_t* TZAbstractResultSet::GetPWideCharByName(const UnicodeString& N) {
  return GetPWideChar(GetColumnIndex(N));
}
const char16_t* TZAbstractResultSet::GetPWideCharByName(const UnicodeString& N, std::size_t& Len) {
  return GetPWideChar(GetColumnIndex(N), Len);
}
bool TZAbstractResultSet::GetBooleanByName(const UnicodeString& N) {
  return GetBoolean(GetColumnIndex(N));
}
std::uint8_t TZAbstractResultSet::GetByteByName(const UnicodeString& N) {
  return GetByte(GetColumnIndex(N));
}
std::int8_t TZAbstractResultSet::GetShortByName(const UnicodeString& N) {
  return GetShort(GetColumnIndex(N));
}
std::uint16_t TZAbstractResultSet::GetWordByName(const UnicodeString& N) {
  return GetWord(GetColumnIndex(N));
}
std::int16_t TZAbstractResultSet::GetSmallByName(const UnicodeString& N) {
  return GetSmall(GetColumnIndex(N));
}
std::uint32_t TZAbstractResultSet::GetUIntByName(const UnicodeString& N) {
  return GetUInt(GetColumnIndex(N));
}
std::int32_t TZAbstractResultSet::GetIntByName(const UnicodeString& N) {
  return GetInt(GetColumnIndex(N));
}
std::uint64_t TZAbstractResultSet::GetULongByName(const UnicodeString& N) {
  return GetULong(GetColumnIndex(N));
}
std::int64_t TZAbstractResultSet::GetLongByName(const UnicodeString& N) {
  return GetLong(GetColumnIndex(N));
}
float TZAbstractResultSet::GetFloatByName(const UnicodeString& N) {
  return GetFloat(GetColumnIndex(N));
}
double TZAbstractResultSet::GetDoubleByName(const UnicodeString& N) {
  return GetDouble(GetColumnIndex(N));
}
Currency TZAbstractResultSet::GetCurrencyByName(const UnicodeString& N) {
  return GetCurrency(GetColumnIndex(N));
}
Extended TZAbstractResultSet::GetBigDecimalByName(const UnicodeString& N) {
  return GetBigDecimal(GetColumnIndex(N));
}
TBytes TZAbstractResultSet::GetBytesByName(const UnicodeString& N) {
  return GetBytes(GetColumnIndex(N));
}
TDateTime TZAbstractResultSet::GetDateByName(const UnicodeString& N) {
  return GetDate(GetColumnIndex(N));
}
TDateTime TZAbstractResultSet::GetTimeByName(const UnicodeString& N) {
  return GetTime(GetColumnIndex(N));
}
TDateTime TZAbstractResultSet::GetTimestampByName(const UnicodeString& N) {
  return GetTimestamp(GetColumnIndex(N));
}
TStreamPtr TZAbstractResultSet::GetAsciiStreamByName(const UnicodeString& N) {
  return GetAsciiStream(GetColumnIndex(N));
}
TStreamPtr TZAbstractResultSet::GetUnicodeStreamByName(const UnicodeString& N) {
  return GetUnicodeStream(GetColumnIndex(N));
}
TStreamPtr TZAbstractResultSet::GetBinaryStreamByName(const UnicodeString& N) {
  return GetBinaryStream(GetColumnIndex(N));
}
Ref<IZBlob> TZAbstractResultSet::GetBlobByName(const UnicodeString& N) {
  return GetBlob(GetColumnIndex(N));
}
Ref<IZDataSet> TZAbstractResultSet::GetDataSetByName(const UnicodeString& N) {
  return GetDataSet(GetColumnIndex(N));
}
TZVariant TZAbstractResultSet::GetValueByName(const UnicodeString& N) {
  return GetValue(GetColumnIndex(N));
}

// ---------------------------------------------------------------------------
// Cursor
// ---------------------------------------------------------------------------

bool TZAbstractResultSet::Next() {
  // Moves relative to FRowNo, so a class that replaces MoveAbsolute gets this method as well. With
  // the MoveAbsolute of this class it raises the forward-only error.
  return MoveAbsolute(FRowNo + 1);
}

// Goes to the last row and takes one step more: with 5 rows, Next asks MoveAbsolute for row 6.
void TZAbstractResultSet::AfterLast() {
  Last();
  Next();
}

// Random access is refused by default. Next, AfterLast and CompareRows all depend on this method,
// so a class that uses them must replace it.
bool TZAbstractResultSet::MoveAbsolute(int) {
  RaiseForwardOnlyException();
}

// Accepts the forward direction without storing it and refuses the others; FFetchDirection keeps
// the value taken from the statement.
void TZAbstractResultSet::SetFetchDirection(TZFetchDirection Direction) {
  if (Direction != fdForward) RaiseUnsupportedException();
}

// ---------------------------------------------------------------------------
// Updaters: read-only by default
// ---------------------------------------------------------------------------

void TZAbstractResultSet::UpdateNull(int) {
  // A writable class replaces the indexed updaters it supports. The by-name forms need no
  // replacement, as they resolve the name and then call the indexed one.
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateBoolean(int, bool) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateByte(int, std::uint8_t) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateShort(int, std::int8_t) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateWord(int, std::uint16_t) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateSmall(int, std::int16_t) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateUInt(int, std::uint32_t) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateInt(int, std::int32_t) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateULong(int, std::uint64_t) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateLong(int, std::int64_t) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateFloat(int, float) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateDouble(int, double) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateCurrency(int, Currency) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateBigDecimal(int, Extended) {
  RaiseReadOnlyException();
}
// Both types are char16_t pointers, so replacing UpdatePWideChar covers this method too.
void TZAbstractResultSet::UpdatePChar(int ColumnIndex, const char16_t* Value) {
  UpdatePWideChar(ColumnIndex, Value);
}
void TZAbstractResultSet::UpdatePAnsiChar(int, const char*) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdatePAnsiChar(int, const char*, std::size_t*) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdatePWideChar(int, const char16_t*) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdatePWideChar(int, const char16_t*, std::size_t*) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateString(int, const UnicodeString&) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateAnsiString(int, const AnsiString&) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateUTF8String(int, const UTF8String&) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateRawByteString(int, const RawByteString&) {
  RaiseReadOnlyException();
}

// Dispatches on the column's type: byte columns take the data as an array, binary streams take it
// through their blob, and other types treat it as a raw string.
void TZAbstractResultSet::UpdateBinaryString(int ColumnIndex, const RawByteString& Value) {
  switch (GetMetaData()->GetColumnType(ColumnIndex)) {
    case stBytes:
      UpdateBytes(ColumnIndex, StrToBytes(Value));
      break;
    case stBinaryStream:
      // Writes into the blob that GetBlob returns and calls no updater, so the effect depends on
      // GetBlob handing out the column's own blob object.
      GetBlob(ColumnIndex)->SetString(Value);
      break;
    default:
      UpdateRawByteString(ColumnIndex, Value);
  }
}

void TZAbstractResultSet::UpdateUnicodeString(int, const UnicodeString&) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateBytes(int, const TBytes&) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateDate(int, TDateTime) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateTime(int, TDateTime) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateTimestamp(int, TDateTime) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateAsciiStream(int, TStream*) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateUnicodeStream(int, TStream*) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateBinaryStream(int, TStream*) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateDataSet(int, const Ref<IZDataSet>&) {
  RaiseReadOnlyException();
}

// The counterpart of GetValue, but led by the kind of the variant and not by the column type. Each
// family goes to its widest updater: an integer meant for a byte column arrives as UpdateLong, and
// a date as UpdateTimestamp. Fitting the value to the column is up to that updater.
void TZAbstractResultSet::UpdateValue(int ColumnIndex, const TZVariant& Value) {
  switch (Value.VType) {
    case vtBoolean:
      UpdateBoolean(ColumnIndex, Value.VBoolean);
      break;
    case vtInteger:
      UpdateLong(ColumnIndex, Value.VInteger);
      break;
    case vtUInteger:
      UpdateULong(ColumnIndex, Value.VUInteger);
      break;
    case vtFloat:
      UpdateBigDecimal(ColumnIndex, Value.VFloat);
      break;
    case vtBytes:
      UpdateBytes(ColumnIndex, Value.VBytes);
      break;
    case vtString:
      UpdateString(ColumnIndex, Value.VString);
      break;
    case vtAnsiString:
      UpdateAnsiString(ColumnIndex, Value.VAnsiString);
      break;
    case vtUTF8String:
      UpdateUTF8String(ColumnIndex, Value.VUTF8String);
      break;
    case vtRawByteString:
      UpdateRawByteString(ColumnIndex, Value.VRawByteString);
      break;
    case vtUnicodeString:
      UpdateUnicodeString(ColumnIndex, Value.VUnicodeString);
      break;
    case vtDateTime:
      UpdateTimestamp(ColumnIndex, Value.VDateTime);
      break;
    default:
      // Not just vtNull ends here: a kind without a case above also sets the column to null, so a
      // new variant kind needs its own case.
      UpdateNull(ColumnIndex);
  }
}

void TZAbstractResultSet::UpdateDefaultExpression(int, const UnicodeString&) {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateLob(int, const Ref<IZBlob>&) {
  RaiseReadOnlyException();
}

// In the by-name updaters the name is resolved first. On a read-only result set an unknown name
// therefore raises the column error, and a closed one the closed error, before the read-only
// refusal is reached.
void TZAbstractResultSet::UpdateNullByName(const UnicodeString& N) {
  UpdateNull(GetColumnIndex(N));
}
void TZAbstractResultSet::UpdateBooleanByName(const UnicodeString& N, bool V) {
  UpdateBoolean(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateByteByName(const UnicodeString& N, std::uint8_t V) {
  UpdateByte(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateShortByName(const UnicodeString& N, std::int8_t V) {
  UpdateShort(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateWordByName(const UnicodeString& N, std::uint16_t V) {
  UpdateWord(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateSmallByName(const UnicodeString& N, std::int16_t V) {
  UpdateSmall(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateUIntByName(const UnicodeString& N, std::uint32_t V) {
  UpdateUInt(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateIntByName(const UnicodeString& N, std::int32_t V) {
  UpdateInt(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateULongByName(const UnicodeString& N, std::uint64_t V) {
  UpdateULong(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateLongByName(const UnicodeString& N, std::int64_t V) {
  UpdateLong(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateFloatByName(const UnicodeString& N, float V) {
  UpdateFloat(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateCurrencyByName(const UnicodeString& N, Currency V) {
  UpdateCurrency(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateDoubleByName(const UnicodeString& N, double V) {
  UpdateDouble(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateBigDecimalByName(const UnicodeString& N, Extended V) {
  UpdateBigDecimal(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdatePAnsiCharByName(const UnicodeString& N, const char* V) {
  UpdatePAnsiChar(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdatePAnsiCharByName(const UnicodeString& N, const char* V, std::size_t* Len) {
  UpdatePAnsiChar(GetColumnIndex(N), V, Len);
}
void TZAbstractResultSet::UpdatePCharByName(const UnicodeString& N, const char16_t* V) {
  UpdatePChar(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdatePWideCharByName(const UnicodeString& N, const char16_t* V) {
  UpdatePWideChar(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdatePWideCharByName(const UnicodeString& N, const char16_t* V, std::size_t* Len) {
  UpdatePWideChar(GetColumnIndex(N), V, Len);
}
void TZAbstractResultSet::UpdateStringByName(const UnicodeString& N, const UnicodeString& V) {
  UpdateString(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateAnsiStringByName(const UnicodeString& N, const AnsiString& V) {
  UpdateAnsiString(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateUTF8StringByName(const UnicodeString& N, const UTF8String& V) {
  UpdateUTF8String(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateRawByteStringByName(const UnicodeString& N, const RawByteString& V) {
  UpdateRawByteString(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateBinaryStringByName(const UnicodeString& N, const RawByteString& V) {
  UpdateBinaryString(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateUnicodeStringByName(const UnicodeString& N, const UnicodeString& V) {
  UpdateUnicodeString(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateBytesByName(const UnicodeString& N, const TBytes& V) {
  UpdateBytes(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateDateByName(const UnicodeString& N, TDateTime V) {
  UpdateDate(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateTimeByName(const UnicodeString& N, TDateTime V) {
  UpdateTime(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateTimestampByName(const UnicodeString& N, TDateTime V) {
  UpdateTimestamp(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateAsciiStreamByName(const UnicodeString& N, TStream* V) {
  UpdateAsciiStream(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateUnicodeStreamByName(const UnicodeString& N, TStream* V) {
  UpdateUnicodeStream(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateBinaryStreamByName(const UnicodeString& N, TStream* V) {
  UpdateBinaryStream(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateDataSetByName(const UnicodeString& N, const Ref<IZDataSet>& V) {
  UpdateDataSet(GetColumnIndex(N), V);
}
void TZAbstractResultSet::UpdateValueByName(const UnicodeString& N, const TZVariant& V) {
  UpdateValue(GetColumnIndex(N), V);
}

// The row operations refuse as read-only, matching the updaters, so a writable class has to
// replace both groups.
void TZAbstractResultSet::InsertRow() {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::UpdateRow() {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::DeleteRow() {
  RaiseReadOnlyException();
}
// Reading a row again is not a write, so the refusal is the unsupported-operation error instead of
// the read-only one.
void TZAbstractResultSet::RefreshRow() {
  RaiseUnsupportedException();
}
void TZAbstractResultSet::CancelRowUpdates() {
  RaiseReadOnlyException();
}
void TZAbstractResultSet::MoveToInsertRow() {
  RaiseReadOnlyException();
}

// ---------------------------------------------------------------------------
// Row comparison
// ---------------------------------------------------------------------------

namespace {

// The comparison functions take untyped pointers, and these must point to TZVariant objects, as
// CompareRows passes them. Nothing checks this at run time.
const TZVariant& AsVariant(const void* V) {
  return *static_cast<const TZVariant*>(V);
}

// NULL first; kNoNull when both are present.
constexpr int kNoNull = 2;
// The value 2 lies outside -1, 0 and 1, so a caller can tell "both null, hence equal" (0) from "no
// null, compare the values".
int NullOrder(bool Null1, bool Null2) {
  if (Null1 && Null2) return 0;
  if (Null1) return -1;
  if (Null2) return 1;
  return kNoNull;
}

// Compares instead of subtracting, because a 64-bit difference may overflow or lose its upper half
// in an int: 4294967296 - 0 cut to 32 bits is 0, which would mean equal.
template <class T>
int ThreeWay(T A, T B) {
  return A > B ? 1 : (A < B ? -1 : 0);
}

}  // namespace

// Calls each pair equal, so a column of an unsupported type leaves the decision to the columns
// after it.
int CompareNothing(bool, bool, const void*, const void*) {
  return 0;
}

// False sorts before true: as integers, 0 - 1 gives -1.
int CompareBoolean_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  const int N = NullOrder(Null1, Null2);
  if (N != kNoNull) return N;
  return static_cast<int>(AsVariant(V1).VBoolean) - static_cast<int>(AsVariant(V2).VBoolean);
}
// Negates the whole result, null order included. Nulls, first in ascending order, therefore come
// last in descending order; the other descending functions behave alike.
int CompareBoolean_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareBoolean_Asc(Null1, Null2, V1, V2);
}

// Reads VInteger, the field that GetValue fills for the signed column types.
int CompareInt64_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  const int N = NullOrder(Null1, Null2);
  if (N != kNoNull) return N;
  return ThreeWay(AsVariant(V1).VInteger, AsVariant(V2).VInteger);
}
int CompareInt64_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareInt64_Asc(Null1, Null2, V1, V2);
}

// Unsigned columns need their own function: 18446744073709551615 read as a signed number would be
// -1 and sort before 0.
int CompareUInt64_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  const int N = NullOrder(Null1, Null2);
  if (N != kNoNull) return N;
  return ThreeWay(AsVariant(V1).VUInteger, AsVariant(V2).VUInteger);
}
int CompareUInt64_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareUInt64_Asc(Null1, Null2, V1, V2);
}

// ThreeWay does not suit floating point values, because both of its tests are false for NaN, which
// would make NaN equal to every number and upset a sort.
int CompareFloat_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  const int N = NullOrder(Null1, Null2);
  if (N != kNoNull) return N;
  return CompareFloatTotal(AsVariant(V1).VFloat, AsVariant(V2).VFloat);
}
int CompareFloat_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareFloat_Asc(Null1, Null2, V1, V2);
}

// A date or a date-time by its place in time (MomentPlace); a time is a
// duration, compared as it is.
template <bool ByPlace>
static int CompareMoments(bool Null1, bool Null2, const void* V1, const void* V2) {
  const int N = NullOrder(Null1, Null2);
  if (N != kNoNull) return N;
  const double A = AsVariant(V1).VDateTime, B = AsVariant(V2).VDateTime;
  // In the usual TDateTime encoding the fraction counts forward even below zero: -1.25 is 06:00
  // and -1.75 is 18:00 of the same day. Compared as plain numbers the two would come out in
  // reverse, hence the MomentPlace step for dates.
  return ByPlace ? CompareFloatTotal(MomentPlace(A), MomentPlace(B)) : CompareFloatTotal(A, B);
}
int CompareDateTime_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return CompareMoments<true>(Null1, Null2, V1, V2);
}
int CompareDateTime_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareMoments<true>(Null1, Null2, V1, V2);
}
static int CompareTime_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return CompareMoments<false>(Null1, Null2, V1, V2);
}
static int CompareTime_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareMoments<false>(Null1, Null2, V1, V2);
}

// Length decides first and content only among equal lengths, so the single byte FF sorts before
// the two bytes 00 00. This is not dictionary order.
int CompareBytes_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  const int N = NullOrder(Null1, Null2);
  if (N != kNoNull) return N;
  const TBytes& B1 = AsVariant(V1).VBytes;
  const TBytes& B2 = AsVariant(V2).VBytes;
  if (B1.size() != B2.size()) return B1.size() < B2.size() ? -1 : 1;
  // Two empty arrays are equal; returning here also keeps their possibly null data pointers away
  // from ZMemLComp.
  if (B1.empty()) return 0;
  return ZMemLComp(B1.data(), B2.data(), static_cast<std::uint32_t>(B1.size()));
}
int CompareBytes_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareBytes_Asc(Null1, Null2, V1, V2);
}

// Both texts are converted to UTF-16 so that raw columns use the same locale comparison as Unicode
// ones. The conversion is repeated for each pair, which makes raw columns dearer to sort.
int CompareRawByteString_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  const int N = NullOrder(Null1, Null2);
  if (N != kNoNull) return N;
  return ZLocaleCompare(ZRawToUnicode(AsVariant(V1).VRawByteString, ZOSCodePage),
                        ZRawToUnicode(AsVariant(V2).VRawByteString, ZOSCodePage));
}
int CompareRawByteString_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareRawByteString_Asc(Null1, Null2, V1, V2);
}

int CompareUnicodeString_Asc(bool Null1, bool Null2, const void* V1, const void* V2) {
  const int N = NullOrder(Null1, Null2);
  if (N != kNoNull) return N;
  return ZLocaleCompare(AsVariant(V1).VUnicodeString, AsVariant(V2).VUnicodeString);
}
int CompareUnicodeString_Desc(bool Null1, bool Null2, const void* V1, const void* V2) {
  return -CompareUnicodeString_Asc(Null1, Null2, V1, V2);
}

// Builds one function per column, in the order of ColumnIndices, for later use by CompareRows.
// CompareKinds must be at least as long, otherwise at() throws. Each function reads one fixed
// variant field, so the type groups below have to match those in GetValue.
TCompareFuncs TZAbstractResultSet::GetCompareFuncs(const TIntegerDynArray& ColumnIndices,
                                                   const TComparisonKindArray& CompareKinds) {
  TCompareFuncs Result(ColumnIndices.size());
  Ref<IZResultSetMetadata> Metadata = GetMetaData();
  for (std::size_t I = 0; I < ColumnIndices.size(); ++I) {
    const TComparisonKind Kind = CompareKinds.at(I);
    // Equality has no direction to sort by. Any kind other than ckAscending that passes this test
    // is treated as descending.
    if (Kind == ckEquals) throw Exception("Compare Equals is not allowed here!");
    const bool Asc = Kind == ckAscending;
    switch (Metadata->GetColumnType(ColumnIndices[I])) {
      case stBoolean:
        Result[I] = Asc ? CompareBoolean_Asc : CompareBoolean_Desc;
        break;
      case stShort:
      case stSmall:
      case stInteger:
      case stLong:
        Result[I] = Asc ? CompareInt64_Asc : CompareInt64_Desc;
        break;
      case stByte:
      case stWord:
      case stLongWord:
      case stULong:
        Result[I] = Asc ? CompareUInt64_Asc : CompareUInt64_Desc;
        break;
      case stFloat:
      case stDouble:
      case stCurrency:
      case stBigDecimal:
        Result[I] = Asc ? CompareFloat_Asc : CompareFloat_Desc;
        break;
      case stDate:
      case stTimestamp:
        Result[I] = Asc ? CompareDateTime_Asc : CompareDateTime_Desc;
        break;
      case stTime:
        // GetValue stores times in the same VDateTime field as dates, but they are durations and
        // need the comparison without MomentPlace.
        Result[I] = Asc ? CompareTime_Asc : CompareTime_Desc;
        break;
      case stBytes:
      case stGUID:
      case stBinaryStream:
        Result[I] = Asc ? CompareBytes_Asc : CompareBytes_Desc;
        break;
      case stString:
      case stUnicodeString:
      case stAsciiStream:
      case stUnicodeStream:
        // Must give the same answer as in GetValue; if the settings changed between the two calls,
        // the function would read a field that was not filled.
        if (StringsAsRaw())
          Result[I] = Asc ? CompareRawByteString_Asc : CompareRawByteString_Desc;
        else
          Result[I] = Asc ? CompareUnicodeString_Asc : CompareUnicodeString_Desc;
        break;
      default:
        // GetValue returns null for these types, so there is nothing to compare.
        Result[I] = CompareNothing;
    }
  }
  return Result;
}

// Reads both rows by moving the real cursor, column by column, and stops at the first difference.
// For rows (5, "x") and (5, "y") the first column gives 0 and the second decides. An empty column
// list gives 0. CompareFuncs must come from GetCompareFuncs for the same columns in the same
// order.
int TZAbstractResultSet::CompareRows(int Row1, int Row2, const TIntegerDynArray& ColumnIndices,
                                     const TCompareFuncs& CompareFuncs) {
  const int SaveRowNo = FRowNo;
  int Result = 0;
  try {
    for (std::size_t I = 0; I < ColumnIndices.size(); ++I) {
      MoveAbsolute(Row1);
      // The value has to be taken before the cursor leaves Row1, since GetValue reads the current
      // row only.
      const TZVariant V1 = GetValue(ColumnIndices[I]);
      MoveAbsolute(Row2);
      const TZVariant V2 = GetValue(ColumnIndices[I]);
      // The null flags go in separately, so the function can settle the null order before it looks
      // at a value. A CompareFuncs list that is too short throws in at(), and the handler below
      // still restores the cursor.
      Result = CompareFuncs.at(I)(V1.VType == vtNull, V2.VType == vtNull, &V1, &V2);
      if (Result != 0) break;
    }
  } catch (...) {
    try {
      // A failure to move back is swallowed, so that the caller sees the error that stopped the
      // comparison and not a later one.
      MoveAbsolute(SaveRowNo);
    } catch (...) {
    }
    throw;
  }
  // Restores the row position alone; LastWasNull may still describe the last value compared. On
  // this path a failure to move back does reach the caller.
  MoveAbsolute(SaveRowNo);
  return Result;
}

}  // namespace tmx
