/*
 * Turns SQL types into Oracle bind and define variables, loads parameter values into them, and
 * wraps the OCI calls for statements, errors, type descriptions and LOB writes.
 * DefineOracleVarTypes picks each variable's wire type and width, CalcBufferSize sizes one buffer
 * for all of them, SetVariableDataEntrys cuts it into areas, and AllocDesriptors fills the
 * descriptor areas; this order matters, as each step reads what the one before it set.
 * LoadOracleVar then writes values row by row. FreeOracleSQLVars releases descriptors and LOBs
 * while the buffer still exists, since the descriptor pointers live in it. Failed OCI calls are
 * mostly reported through CheckOracleError.
 */
#include "drivers/oracle/ZDbcOracleUtils.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "drivers/oracle/ZDbcOracle.h"
#include "drivers/oracle/ZDbcOracleResultSet.h"
#include "platform/classes/DateUtils.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZMiscUtils.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

using namespace oci;

namespace {

// Must stay a power of two, because Aligned masks with it. Eight bytes suit the widest items read
// in place: doubles, 8-byte integers and descriptor pointers.
constexpr std::uint64_t AreaAlignment = 8;

// Rounds up to the next multiple of 8 by adding 7 and clearing the low three bits: 13 becomes 20,
// then 16, while 16 stays 16.
std::uint64_t Aligned(std::uint64_t N) {
  return (N + AreaAlignment - 1) & ~(AreaAlignment - 1);
}

char* Aligned(char* P) {
  return reinterpret_cast<char*>(Aligned(reinterpret_cast<std::uintptr_t>(P)));
}

// Tells whether each row also needs a 2-byte length. The size calculation and the layout both ask
// here, so they agree on the areas; TypeCode and oDataSize must be set before either runs.
bool HasLengthArray(const TZSQLVar& V) {
  return V.TypeCode == SQLT_STR && V.oDataSize > 0;
}

bool IsDateTimeType(TZSQLType T) {
  return T == stDate || T == stTime || T == stTimestamp;
}

bool IsLobOrBytesType(TZSQLType T) {
  return T == stBytes || T == stAsciiStream || T == stUnicodeStream || T == stBinaryStream;
}

[[noreturn]] void RaiseParameterError(const std::string& Message) {
  throw EZSQLException(Message);
}

// Raises only the letters a to z, whatever the locale; other characters pass unchanged. That is
// enough for comparing with Oracle's built-in type names.
UnicodeString UpperText(const UnicodeString& S) {
  UnicodeString R = S;
  for (char16_t& C : R)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
  return R;
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const UnicodeString& S, const char16_t* Prefix) {
  return S.rfind(Prefix, 0) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Variables and buffers
// ---------------------------------------------------------------------------

void AllocateOracleSQLVars(TZSQLVars& Variables, std::size_t Count) {
  // Clearing first makes every element a fresh one; resize alone would keep the old contents of
  // those already there. Descriptors of earlier variables have to be released with
  // FreeOracleSQLVars before, as their pointers are dropped here.
  Variables.clear();
  Variables.resize(Count);
}

// Iteration must be the row count the descriptors were allocated for: a smaller one leaves
// descriptors behind, a larger one reads past the pointer area. The areas themselves belong to the
// caller's buffer, so their pointers are only reset, and that buffer must still be alive during
// the call.
void FreeOracleSQLVars(IZOraclePlainDriver* PlainDriver, TZSQLVars& Variables, ub4 Iteration, OCIEnv* Handle,
                       OCIError* ErrorHandle, PZConSettings) {
  for (TZSQLVar& V : Variables) {
    if (V._Obj != nullptr) DisposeObject(PlainDriver, Handle, ErrorHandle, V._Obj);
    // Temporary LOBs go before the locators they live on.
    V.lobs.clear();
    if (V.Data != nullptr && V.DescriptorType > 0)
      for (ub4 Row = 0; Row < Iteration; ++Row) {
        // A reference into the data area, so that setting it to null below clears the stored
        // pointer and not a copy.
        void*& Descriptor = V.Descriptor<void>(Row);
        if (Descriptor != nullptr) PlainDriver->DescriptorFree(Descriptor, static_cast<ub4>(V.DescriptorType));
        Descriptor = nullptr;
      }
    V.Data = nullptr;
    V.oIndicatorArray = nullptr;
    V.oDataSizeArray = nullptr;
  }
  Variables.clear();
}

// Chooses how a value travels: the OCI type code, the bytes per row (Length), and whether each row
// holds a descriptor pointer instead of the value. DataSize is the declared size in bytes and
// OracleType the described or wanted OCI type, which some branches keep and others replace.
// LoadRow later dispatches on the resulting TypeCode.
void DefineOracleVarTypes(TZSQLVar& Variable, TZSQLType DataType, ub4 DataSize, ub2 OracleType,
                          bool OCICanBindInt64) {
  Variable.ColType = DataType;
  Variable.TypeCode = OracleType;
  // The field has 16 bits, so larger sizes are capped at 65535 rather than wrapped. A nonzero
  // value also gives an SQLT_STR variable its length array.
  Variable.oDataSize = static_cast<ub2>(std::min<ub4>(DataSize, 0xFFFF));
  Variable.DescriptorType = 0;
  switch (DataType) {
    case stBoolean:
    case stByte:
    case stShort:
    case stWord:
    case stSmall:
    case stInteger:
      // All the small integer types share a signed 4-byte integer; LoadInteger raises for a value
      // outside that range.
      Variable.TypeCode = SQLT_INT;
      Variable.Length = 4;
      return;
    case stULong:
      // Unsigned 64-bit values can exceed the signed 8-byte integer, so they go as text. The
      // largest, 18446744073709551615, has 20 digits and fits with its terminating zero.
      Variable.TypeCode = SQLT_STR;
      Variable.Length = 23;
      Variable.oDataSize = 23;
      return;
    case stLong:
      if (OCICanBindInt64) {
        Variable.TypeCode = SQLT_INT;
        Variable.Length = 8;
      } else {
        // A client without 8-byte integers: the number's text keeps every
        // digit, where a double would lose those beyond 2^53.
        Variable.TypeCode = SQLT_STR;
        // The longest value, -9223372036854775808, takes 20 characters, and the terminating zero
        // makes 21.
        Variable.Length = 21;
        Variable.oDataSize = 21;
      }
      return;
    case stBigDecimal:
    case stCurrency:
      // Exact numbers travel as their text, which keeps every digit and the
      // sign: a described NUMBER too wide for a double, and decimal and
      // currency parameters (plain digits, as wide as NUMBER's range).
      Variable.TypeCode = SQLT_STR;
      Variable.Length = OracleType == SQLT_NUM ? 44 : OracleDecimalTextBytes;
      Variable.oDataSize = static_cast<ub2>(Variable.Length);
      return;
    case stLongWord:
    case stFloat:
    case stDouble:
      // An unsigned 32-bit value may exceed the signed 4-byte integer, but a double holds each of
      // them exactly.
      Variable.TypeCode = SQLT_FLT;
      Variable.Length = 8;
      return;
    case stGUID:
      Variable.TypeCode = SQLT_STR;
      // A GUID written with braces and hyphens has 38 characters, plus the terminating zero.
      Variable.Length = 39;
      Variable.oDataSize = 39;
      return;
    case stString:
    case stUnicodeString:
      // Fixed-length CHAR data keeps its type code and takes exactly DataSize bytes. Other text
      // becomes zero-terminated and needs one byte more: a DataSize of 30 gives a Length of 31,
      // and LoadText then accepts up to 30 bytes.
      if (OracleType == SQLT_AFC) {
        Variable.Length = DataSize;
      } else {
        Variable.TypeCode = SQLT_STR;
        Variable.Length = DataSize + 1;
      }
      return;
    default:
      break;
  }
  if (IsDateTimeType(DataType)) {
    if (OracleType == SQLT_DAT) {
      Variable.Length = DataSize;
    } else if (OracleType == SQLT_DATE) {
      Variable.TypeCode = SQLT_DAT;
      // Oracle's internal DATE format is always seven bytes: century, year, month, day, hour,
      // minute and second.
      Variable.Length = 7;
    } else if (OracleType == SQLT_INTERVAL_YM || OracleType == SQLT_INTERVAL_DS) {
      // Intervals and timestamps are opaque to the client, so a row stores only a pointer to an
      // OCI descriptor. DescriptorType being above zero is what makes AllocDesriptors and
      // FreeOracleSQLVars handle the row.
      Variable.Length = OraclePointerSize;
      Variable.DescriptorType = OracleType == SQLT_INTERVAL_YM ? OCI_DTYPE_INTERVAL_YM : OCI_DTYPE_INTERVAL_DS;
    } else {
      Variable.TypeCode = SQLT_TIMESTAMP;
      Variable.Length = OraclePointerSize;
      Variable.DescriptorType = OCI_DTYPE_TIMESTAMP;
    }
    return;
  }
  if (IsLobOrBytesType(DataType)) {
    if (OracleType == SQLT_NTY) {
      // A named type's row holds a pointer too, but DescriptorType stays 0, so no descriptor is
      // allocated or freed for it.
      Variable.Length = OraclePointerSize;
    } else if (OracleType >= SQLT_CLOB && OracleType <= SQLT_CFILEE) {
      // LOB and file types hold a locator in each row; the content is not in the buffer but is
      // read or written through the locator.
      Variable.Length = OraclePointerSize;
      Variable.DescriptorType = OCI_DTYPE_LOB;
    } else {
      // Inline long data starts with a 4-byte length, hence the 4 added to the size. With no
      // declared size, 128 KB of content is reserved, which gives 131076 bytes per row.
      Variable.TypeCode = DataType == stAsciiStream ? SQLT_LVC : SQLT_LVB;
      Variable.Length = DataSize == 0 ? 128 * 1024 + 4 : DataSize + 4;
    }
    return;
  }
  // stUnknown, stArray, stDataSet: no data area.
  Variable.Length = 0;
}

// Bytes one row takes without alignment padding: the 2-byte indicator, a 2-byte length where there
// is one, and the data. A stULong variable gives 2 + 2 + 23 = 27.
ub4 CalcBufferSizeOfSQLVar(const TZSQLVar& Variable) {
  return 2 + (HasLengthArray(Variable) ? 2 : 0) + Variable.Length;
}

// Adds up the same areas in the same way as SetVariableDataEntrys lays them out, so a change to
// one has to be made in the other. For 3 rows of a 4-byte integer, the indicators take 6 bytes
// rounded to 8, the data 12 rounded to 16, and the spare 8 make 32. The sum is kept in 64 bits
// because rows times width can exceed 32.
std::uint64_t CalcBufferSize(const TZSQLVars& Variables, ub4 Iteration) {
  std::uint64_t Total = 0;
  for (const TZSQLVar& V : Variables) {
    Total += Aligned(2ull * Iteration);
    if (HasLengthArray(V)) Total += Aligned(2ull * Iteration);
    if (V.ColType != stUnknown) Total += Aligned(std::uint64_t{V.Length} * Iteration);
  }
  // The spare bytes cover the gap when the buffer itself does not start on an 8-byte boundary.
  return Total + AreaAlignment;
}

// Cuts this variable's areas from the buffer and moves BufferEntry past them, so calling it for
// one variable after another places them side by side. Each area holds all rows of one kind: all
// indicators, then all lengths, then all data. Iteration must be the count CalcBufferSize was
// given, or the areas run past the buffer's end.
void SetVariableDataEntrys(char*& BufferEntry, TZSQLVar& Variable, ub4 Iteration) {
  // Every area starts aligned: indicators, lengths, numbers and descriptor
  // pointers are read in place.
  BufferEntry = Aligned(BufferEntry);
  Variable.oIndicatorArray = reinterpret_cast<sb2*>(BufferEntry);
  BufferEntry = Aligned(BufferEntry + 2ull * Iteration);
  if (HasLengthArray(Variable)) {
    Variable.oDataSizeArray = reinterpret_cast<ub2*>(BufferEntry);
    BufferEntry = Aligned(BufferEntry + 2ull * Iteration);
  } else {
    Variable.oDataSizeArray = nullptr;
  }
  if (Variable.ColType != stUnknown) {
    Variable.Data = BufferEntry;
    BufferEntry = Aligned(BufferEntry + std::uint64_t{Variable.Length} * Iteration);
  } else {
    Variable.Data = nullptr;
  }
}

// Creates one OCI descriptor per row and stores its pointer in the row's data slot, so
// SetVariableDataEntrys must have set Data first. Variables without descriptors are left alone.
// AllocTemporyLobs also prepares a slot per row for the LOB objects that LoadLob creates.
void AllocDesriptors(IZOraclePlainDriver* PlainDriver, OCIEnv* ConnectionHandle, TZSQLVar& Variable,
                     ub4 Iteration, bool AllocTemporyLobs) {
  if (Variable.DescriptorType <= 0 || Variable.Data == nullptr) return;
  for (ub4 Row = 0; Row < Iteration; ++Row) {
    void* Descriptor = nullptr;
    PlainDriver->DescriptorAlloc(ConnectionHandle, Descriptor, static_cast<ub4>(Variable.DescriptorType), 0,
                                 nullptr);
    Variable.Descriptor<void>(Row) = Descriptor;
  }
  if (AllocTemporyLobs && Variable.DescriptorType == OCI_DTYPE_LOB) Variable.lobs.assign(Iteration, nullptr);
}

// Releases the LOB objects of the loaded values but keeps their slots, the descriptors and the
// areas, so the same layout can take new values.
void UnloadOracleVars(TZSQLVars& Variables, ub4) {
  for (TZSQLVar& V : Variables)
    if (V.DescriptorType > 0)
      for (Ref<IZBlob>& Lob : V.lobs) Lob = nullptr;
}

// ---------------------------------------------------------------------------
// Loading parameter values
// ---------------------------------------------------------------------------

namespace {

// What each loader needs for one parameter. The pointers are borrowed: LoadOracleVar holds the
// references that keep the connection and the variant manager alive during the load.
struct TZLoadContext {
  IZOraclePlainDriver* PlainDriver;
  IZOracleConnection* Connection;
  IZClientVariantManager* Variants;
  PZConSettings ConSettings;
  OCIError* ErrorHandle;
  int ChunkSize;
  int ParameterIndex;  // from 1, for messages
};

// The integer of a value (a floating one's integer part), raising for one
// that does not fit the variable's width.
void LoadInteger(const TZLoadContext& C, TZSQLVar& V, ub4 Row, const TZVariant& Value) {
  // Floating values go through a checked conversion of their own, so one beyond the 64-bit range
  // raises instead of becoming an arbitrary integer.
  const std::int64_t Whole = Value.VType == vtFloat ? CheckedInt64(Value.VFloat, C.ParameterIndex, "parameter")
                                                    : C.Variants->GetAsInteger(Value);
  // The width is made 64-bit before multiplying, since width times row could wrap in 32 bits for
  // long arrays; the other loaders do the same.
  char* P = V.Data + std::uint64_t{V.Length} * Row;
  if (V.Length == 8) {
    std::memcpy(P, &Whole, 8);
    return;
  }
  const auto V32 = CheckedInteger<std::int32_t>(Whole, C.ParameterIndex, "parameter");
  std::memcpy(P, &V32, 4);
}

// Len excludes the terminating zero, which needs one byte more. A variable with a Length of 21
// thus takes at most 20 bytes, and a longer text raises.
void LoadText(TZSQLVar& V, ub4 Row, const char* Text, std::size_t Len) {
  // Cutting would lose data, possibly inside a multi-byte character.
  if (Len + 1 > V.Length)
    RaiseParameterError("String parameter of " + std::to_string(Len) + " bytes does not fit: at most " +
                        std::to_string(V.Length - 1) + " bytes are bound as text");
  char* P = V.Data + std::uint64_t{V.Length} * Row;
  std::memcpy(P, Text, Len);
  P[Len] = 0;
  // The stored length counts the terminating zero, so "123" gives 4.
  if (V.oDataSizeArray) V.oDataSizeArray[Row] = static_cast<ub2>(Len + 1);
}

// Writes the layout of SQLT_LVC and SQLT_LVB: a 4-byte length in native byte order, then the
// bytes. Empty input writes only a zero length, and the copy is skipped because its pointer may
// then be null.
void LoadBytes(TZSQLVar& V, ub4 Row, const void* Bytes, std::size_t Len) {
  if (Len + 4 > V.Length)
    RaiseParameterError("Binary parameter of " + std::to_string(Len) + " bytes does not fit: at most " +
                        std::to_string(V.Length - 4) + " bytes are bound");
  char* P = V.Data + std::uint64_t{V.Length} * Row;
  const auto N = static_cast<std::int32_t>(Len);
  std::memcpy(P, &N, 4);
  if (Len) std::memcpy(P + 4, Bytes, Len);
}

// Fills the descriptor that AllocDesriptors put in this row. OCI takes the fraction in
// nanoseconds, hence the factor: 250 milliseconds become 250000000. No time zone is passed.
void LoadTimestamp(const TZLoadContext& C, TZSQLVar& V, ub4 Row, TDateTime Value) {
  int Year, Month, Day, Hour, Minute, Second, MSec;
  DecodeDateTime(Value, Year, Month, Day, Hour, Minute, Second, MSec);
  CheckOracleError(C.PlainDriver,
                   C.ErrorHandle,
                   C.PlainDriver->DateTimeConstruct(C.Connection->GetConnectionHandle(), C.ErrorHandle,
                                                    V.Descriptor<OCIDateTime>(Row), static_cast<sb2>(Year),
                                                    static_cast<ub1>(Month), static_cast<ub1>(Day),
                                                    static_cast<ub1>(Hour), static_cast<ub1>(Minute),
                                                    static_cast<ub1>(Second), static_cast<ub4>(MSec) * 1000000u,
                                                    nullptr, 0),
                   lcOther, "OCIDateTimeConstruct", C.ConSettings);
}

// Creates a LOB on the row's locator and writes the whole value into it, so that binding the
// locator binds the content. The object is kept in V.lobs because the LOB must outlive this call;
// UnloadOracleVars or FreeOracleSQLVars releases it later.
void LoadLob(const TZLoadContext& C, TZSQLVar& V, ub4 Row, TZVariant& Value) {
  OCILobLocator* Locator = V.Descriptor<OCILobLocator>(Row);
  if (V.lobs.size() <= Row) V.lobs.resize(Row + 1);
  if (V.TypeCode == SQLT_BLOB) {
    TBytes Bytes;
    // Raw bytes are taken as they are, a blob object gives its content, and anything else is
    // converted to bytes. An empty blob leaves Bytes empty.
    if (Value.VType == vtBytes) {
      Bytes = Value.VBytes;
    } else if (Ref<IZBlob> Blob = Supports<IZBlob>(C.Variants->GetAsInterface(Value))) {
      if (!Blob->IsEmpty()) Bytes = Blob->GetBytes();
    } else {
      Bytes = C.Variants->GetAsBytes(Value);
    }
    auto Lob = MakeRef<TZOracleBlob>(C.PlainDriver, nullptr, 0, C.Connection->GetContextHandle(),
                                     C.Connection->GetErrorHandle(), Locator, C.ChunkSize, C.ConSettings);
    // The LOB has to be created before the write, as the locator refers to no LOB until then.
    Lob->CreateBlob();
    Lob->WriteLobFromBuffer(Bytes.data(), static_cast<std::uint32_t>(Bytes.size()));
    V.lobs[Row] = Ref<IZBlob>(static_cast<IZBlob*>(Lob.get()));
    return;
  }
  // A character LOB: the text in the client code page.
  const std::uint16_t CP = ConSettingsClientCP(C.ConSettings);
  RawByteString Text;
  if (Ref<IZBlob> Blob = Supports<IZBlob>(C.Variants->GetAsInterface(Value))) {
    // A character blob converts itself to the client code page. A binary one has no known
    // encoding, so its bytes are first checked and turned into client text.
    if (Blob->IsClob()) {
      const char* P = Blob->GetPAnsiChar(CP);
      Text.assign(P ? P : "", static_cast<std::size_t>(std::max(Blob->Length(), 0)));
    } else if (!Blob->IsEmpty()) {
      Text = GetValidatedAnsiStringFromBuffer(Blob->GetBuffer(), static_cast<std::uint32_t>(Blob->Length()),
                                              C.ConSettings);
    }
  } else {
    Text = C.Variants->GetAsRawByteString(Value, CP);
  }
  auto Lob = MakeRef<TZOracleClob>(C.PlainDriver, nullptr, 0, C.Connection->GetConnectionHandle(),
                                   C.Connection->GetContextHandle(), C.Connection->GetErrorHandle(), Locator,
                                   C.ChunkSize, C.ConSettings, CP);
  Lob->CreateBlob();
  Lob->WriteLobFromBuffer(Text.data(), static_cast<std::uint32_t>(Text.size()));
  V.lobs[Row] = Ref<IZBlob>(static_cast<IZBlob*>(Lob.get()));
}

// One row's value; NULL sets only the indicator.
void LoadRow(const TZLoadContext& C, TZSQLVar& V, ub4 Row, TZVariant& Value) {
  if (C.Variants->IsNull(Value)) {
    // OCI reads an indicator of -1 as NULL and then ignores the data of the row; 0 marks a value
    // that is present.
    V.oIndicatorArray[Row] = -1;
    // A NULL text row also gets an empty string, so the text of an earlier load does not remain
    // readable there.
    if (V.TypeCode == SQLT_STR && V.Data != nullptr && V.Length > 0) V.Data[std::uint64_t{V.Length} * Row] = 0;
    return;
  }
  // A variable of unknown type has no data area to take a value.
  if (V.Data == nullptr)
    RaiseParameterError("A parameter of unknown type takes only NULL; set its value with a typed setter");
  V.oIndicatorArray[Row] = 0;
  switch (V.TypeCode) {
    case SQLT_INT:
      LoadInteger(C, V, Row, Value);
      return;
    case SQLT_FLT: {
      // The value is narrowed to the 8-byte double that SQLT_FLT is bound with here, whatever
      // floating type the variant manager returns.
      const double D = static_cast<double>(C.Variants->GetAsFloat(Value));
      std::memcpy(V.Data + std::uint64_t{V.Length} * Row, &D, 8);
      return;
    }
    case SQLT_STR: {
      // Decimals are formatted by DecimalParamText instead of the general text conversion, so
      // their digits do not pass through a double.
      if (V.ColType == stBigDecimal || V.ColType == stCurrency) {
        const RawByteString Text = DecimalParamText(C.Variants, Value, V.ColType);
        LoadText(V, Row, Text.data(), Text.size());
        return;
      }
      // Text is requested in the client code page, so the length checked by LoadText is in encoded
      // bytes, not characters.
      const TZCharRec Rec = C.Variants->GetAsCharRec(Value, ConSettingsClientCP(C.ConSettings));
      LoadText(V, Row, static_cast<const char*>(Rec.P), Rec.Len);
      return;
    }
    case SQLT_LVC:
    case SQLT_LVB: {
      const TBytes Bytes = C.Variants->GetAsBytes(Value);
      LoadBytes(V, Row, Bytes.data(), Bytes.size());
      return;
    }
    case SQLT_BLOB:
    case SQLT_CLOB:
      LoadLob(C, V, Row, Value);
      return;
    case SQLT_TIMESTAMP:
      LoadTimestamp(C, V, Row, C.Variants->GetAsDateTime(Value));
      return;
    default:
      // DefineOracleVarTypes can also produce types with no loader here, such as SQLT_DAT,
      // SQLT_AFC or the intervals. They serve for fetching, and a non-NULL parameter of such a
      // type raises.
      RaiseParameterError("Parameters of Oracle type " + std::to_string(V.TypeCode) + " cannot be bound");
  }
}

}  // namespace

// Loads one parameter into Iteration rows. The variable must already be laid out for that many
// rows and have its descriptors, and the connection must be an Oracle one, as the LOB and
// timestamp loaders use it unchecked. ParameterIndex serves only for error messages.
void LoadOracleVar(IZOraclePlainDriver* PlainDriver, IZConnection* Connection, OCIError* ErrorHandle,
                   TZSQLVar& Variable, TZVariant& Value, int ChunkSize, ub4 Iteration, int ParameterIndex) {
  Ref<IZOracleConnection> Oracle = Supports<IZOracleConnection>(Ref<IZConnection>(Connection));
  Ref<IZClientVariantManager> Variants = Connection->GetClientVariantManager();
  const TZLoadContext C{PlainDriver, Oracle.get(),     Variants.get(), Connection->GetConSettings(),
                        ErrorHandle, ChunkSize, ParameterIndex};
  // The plain case: a single value goes into row 0. An array takes the loop even for one row,
  // because its element has to be extracted first.
  if (Iteration <= 1 && Value.VType != vtArray) {
    LoadRow(C, Variable, 0, Value);
    return;
  }
  // Arrays: each row is loaded like a single value of its element; a single
  // value among arrays goes into every row.
  for (ub4 Row = 0; Row < Iteration; ++Row) {
    if (Value.VType != vtArray) {
      LoadRow(C, Variable, Row, Value);
      continue;
    }
    TZVariant Element;
    if (Value.VArray.VArray != nullptr) Element = ZArrayElement(Value.VArray, Row);
    LoadRow(C, Variable, Row, Element);
  }
}

// ---------------------------------------------------------------------------
// Type names, errors, statements
// ---------------------------------------------------------------------------

TZSQLType OracleNumberType(int Precision, int Scale) {
  // Scale -127 marks a floating NUMBER (FLOAT(p) counts binary digits).
  if (Scale == OracleFloatScale) return stDouble;
  // Whole numbers get the smallest integer type for their digits: NUMBER(9,0) becomes stInteger,
  // since 999999999 fits in 32 bits, and NUMBER(10,0) becomes stLong. A precision of 0 means none
  // was declared; that case, and numbers with decimals, go on to the digit test below.
  if (Scale == 0 && Precision > 0 && Precision <= 19)
    return Precision <= 2 ? stByte : Precision <= 4 ? stSmall : Precision <= 9 ? stInteger : stLong;
  // More digits than a double holds: the number's own text keeps them all.
  return Precision > DoubleDecimalDigits ? stBigDecimal : stDouble;
}

// Maps a type name from the data dictionary, in any letter case, to the SQL type. Prefixes are
// compared for timestamps and intervals because their names carry more, as in TIMESTAMP(6) WITH
// TIME ZONE. Precision and Scale matter only for NUMBER, and a name that matches nothing gives
// stUnknown.
TZSQLType ConvertOracleTypeToSQLType(const UnicodeString& TypeName, int Precision, int Scale,
                                     TZControlsCodePage CtrlsCPType) {
  const UnicodeString N = UpperText(TypeName);
  TZSQLType Result = stUnknown;
  if (N == u"CHAR" || N == u"VARCHAR2" || N == u"NCHAR" || N == u"NVARCHAR2" || N == u"ROWID" || N == u"UROWID")
    Result = stString;
  else if (N == u"FLOAT" || N == u"BINARY_FLOAT" || N == u"BINARY_DOUBLE")
    Result = stDouble;
  else if (N == u"DATE" || StartsWith(N, u"TIMESTAMP") || StartsWith(N, u"INTERVAL"))
    Result = stTimestamp;
  else if (N == u"BLOB" || N == u"LONG RAW" || N == u"BFILE")
    Result = stBinaryStream;
  else if (N == u"RAW")
    Result = stBytes;
  else if (N == u"CLOB" || N == u"NCLOB" || N == u"LONG")
    Result = stAsciiStream;
  else if (N == u"NUMBER")
    Result = OracleNumberType(Precision, Scale);
  // With UTF-16 controls, text types turn into their Unicode counterparts, except LONG, which
  // stays stAsciiStream.
  if (CtrlsCPType == cCP_UTF16) {
    if (Result == stString) Result = stUnicodeString;
    if (Result == stAsciiStream && N != u"LONG") Result = stUnicodeStream;
  }
  return Result;
}

// Turns an OCI status into a log entry and, for errors, an exception. ErrorHandle must be the one
// given to the failed call, because the server's text is read from it. LogMessage is the SQL or
// the name of the call, and is added to the exception text when not empty.
void CheckOracleError(IZOraclePlainDriver* PlainDriver, OCIError* ErrorHandle, sword Status,
                      TZLoggingCategory LogCategory, const RawByteString& LogMessage, PZConSettings ConSettings) {
  if (Status == OCI_SUCCESS) return;
  // Holds the OCI status until ServerText replaces it with the server's own error number.
  sb4 ErrorCode = Status;
  RawByteString Message;
  // Reads the first error record of the handle and appends its text to Message. The buffer is
  // zero-filled and one byte longer than the size passed, so the text stays terminated.
  auto ServerText = [&]() -> sword {
    OraText Buffer[256] = {0};
    sb4 Code = 0;
    const sword Got = PlainDriver->ErrorGet(ErrorHandle, 1, nullptr, Code, Buffer, 255, OCI_HTYPE_ERROR);
    if (Got == OCI_SUCCESS) {
      ErrorCode = Code;
      Message += reinterpret_cast<const char*>(Buffer);
    }
    return Got;
  };
  switch (Status) {
    case OCI_SUCCESS_WITH_INFO:
      Message = "OCI_SUCCESS_WITH_INFO: ";
      ServerText();
      break;
    case OCI_ERROR:
      Message = "OCI_ERROR: ";
      // Without an error handle there is nothing to ask, so the fixed text is used, as it is when
      // the handle holds no record.
      if (ErrorHandle == nullptr || ServerText() == OCI_NO_DATA) Message = "OCI_ERROR: Unkown(OCI_NO_DATA)";
      break;
    case OCI_NEED_DATA:
      Message = "OCI_NEED_DATA";
      break;
    case OCI_NO_DATA:
      Message = "OCI_NO_DATA";
      break;
    case OCI_INVALID_HANDLE:
      Message = "OCI_INVALID_HANDLE";
      break;
    case OCI_STILL_EXECUTING:
      Message = "OCI_STILL_EXECUTING";
      break;
    case OCI_CONTINUE:
      Message = "OCI_CONTINUE";
      break;
    default:
      return;
  }
  const RawByteString Protocol = ConSettings ? ConSettings->Protocol : RawByteString();
  IZDriverManager* Manager = DriverManager();
  // Success with information means the call did its work, so it is logged and execution goes on.
  if (Status == OCI_SUCCESS_WITH_INFO) {
    if (Manager) Manager->LogMessage(LogCategory, Protocol, Message);
    return;
  }
  // Logged before anything is thrown, so the error appears in the log even when a caller catches
  // the exception.
  if (Manager) Manager->LogError(LogCategory, Protocol, LogMessage, ErrorCode, Message);
  if (LogCategory == lcDisconnect && ErrorCode == 3314) return;
  // The server's text arrives in the client code page and is converted to UTF-8 for the exception.
  // Without a known code page it is read as UTF-8.
  const std::uint16_t CP = ConSettings && ConSettings->ClientCodePage ? ConSettings->ClientCodePage->CP : zCP_UTF8;
  const std::string Text = ZConvertStringToUTF8(ZRawToUnicode(Message, CP == zCP_NONE ? zCP_UTF8 : CP), zCP_UTF8);
  if (!LogMessage.empty())
    throw EZSQLException(ErrorCode, FormatSQLMessage("SQL Error: %s Code: %d SQL: %s", Text.c_str(),
                                                     static_cast<int>(ErrorCode), LogMessage.c_str()));
  throw EZSQLException(ErrorCode, "SQL Error: " + Text);
}

// Allocates the error and statement handles under the connection's environment.
// FreeOracleStatementHandles is the counterpart that releases them.
void AllocateOracleStatementHandles(IZOraclePlainDriver* PlainDriver, IZOracleConnection* Connection,
                                    OCIStmt*& Handle, OCIError*& ErrorHandle) {
  Handle = nullptr;
  ErrorHandle = nullptr;
  // The driver returns handles through untyped references, which a typed pointer cannot bind to,
  // so they pass through these locals.
  void* Err = nullptr;
  void* Stmt = nullptr;
  PlainDriver->HandleAlloc(Connection->GetConnectionHandle(), Err, OCI_HTYPE_ERROR, 0, nullptr);
  PlainDriver->HandleAlloc(Connection->GetConnectionHandle(), Stmt, OCI_HTYPE_STMT, 0, nullptr);
  ErrorHandle = static_cast<OCIError*>(Err);
  Handle = static_cast<OCIStmt*>(Stmt);
}

// Resets both pointers after freeing, so a second call finds nothing left to free, and a handle
// that was never allocated is skipped.
void FreeOracleStatementHandles(IZOraclePlainDriver* PlainDriver, OCIStmt*& Handle, OCIError*& ErrorHandle) {
  if (ErrorHandle != nullptr) PlainDriver->HandleFree(ErrorHandle, OCI_HTYPE_ERROR);
  ErrorHandle = nullptr;
  if (Handle != nullptr) PlainDriver->HandleFree(Handle, OCI_HTYPE_STMT);
  Handle = nullptr;
}

// Parses the SQL into a statement handle and sets its prefetch limits. With ServerCachedStmtHandle
// the handle comes from StmtPrepare2; otherwise Handle must already be allocated.
void PrepareOracleStatement(IZOraclePlainDriver* PlainDriver, OCISvcCtx* ContextHandle, const RawByteString& SQL,
                            OCIStmt*& Handle, OCIError* ErrorHandle, ub4 PrefetchMemory,
                            bool ServerCachedStmtHandle, PZConSettings ConSettings) {
  // The length includes the terminating zero that c_str provides.
  const auto Len = static_cast<ub4>(SQL.size() + 1);
  const auto* Text = reinterpret_cast<const OraText*>(SQL.c_str());
  auto SetPrefetch = [&] {
    // Zero rows switches off the limit by row count, so the memory size alone decides how much is
    // prefetched.
    ub4 Rows = 0;
    CheckOracleError(PlainDriver, ErrorHandle,
                     PlainDriver->AttrSet(Handle, OCI_HTYPE_STMT, &Rows, sizeof(Rows), OCI_ATTR_PREFETCH_ROWS,
                                          ErrorHandle),
                     lcOther, "Prefetch_Count", ConSettings);
    CheckOracleError(PlainDriver, ErrorHandle,
                     PlainDriver->AttrSet(Handle, OCI_HTYPE_STMT, &PrefetchMemory, sizeof(PrefetchMemory),
                                          OCI_ATTR_PREFETCH_MEMORY, ErrorHandle),
                     lcOther, "Prefetch_Memory", ConSettings);
  };
  if (ServerCachedStmtHandle) {
    CheckOracleError(PlainDriver, ErrorHandle,
                     PlainDriver->StmtPrepare2(ContextHandle, Handle, ErrorHandle, Text, Len, nullptr, 0,
                                               OCI_NTV_SYNTAX, OCI_DEFAULT),
                     lcExecute, SQL, ConSettings);
    // StmtPrepare2 delivers the handle through its reference parameter, so the attributes can be
    // set only afterwards. In the other branch the handle exists beforehand and is configured
    // before the parse.
    SetPrefetch();
  } else {
    SetPrefetch();
    CheckOracleError(PlainDriver, ErrorHandle,
                     PlainDriver->StmtPrepare(Handle, ErrorHandle, Text, Len, OCI_NTV_SYNTAX, OCI_DEFAULT),
                     lcExecute, SQL, ConSettings);
  }
}

// The number of rows the last execution processed. A failed attribute call gives 0 instead of
// raising, so 0 does not prove that nothing was changed.
ub4 GetOracleUpdateCount(IZOraclePlainDriver* PlainDriver, OCIStmt* Handle, OCIError* ErrorHandle) {
  ub4 Count = 0;
  if (PlainDriver->AttrGet(Handle, OCI_HTYPE_STMT, &Count, nullptr, OCI_ATTR_ROW_COUNT, ErrorHandle) !=
      OCI_SUCCESS)
    return 0;
  return Count;
}

int OracleClientVersion(IZOraclePlainDriver* PlainDriver) {
  sword Major = 0, Minor = 0, Update = 0, Patch = 0, PortUpdate = 0;
  PlainDriver->ClientVersion(Major, Minor, Update, Patch, PortUpdate);
  // Only the first three parts go into the encoded number; the patch and port levels are dropped.
  return EncodeSQLVersioning(Major, Minor, Update);
}

// ---------------------------------------------------------------------------
// User-defined types
// ---------------------------------------------------------------------------

TOCIObject* AllocateObject() {
  // The caller owns the node and releases it with DisposeObject, which also frees the nodes below
  // it.
  return new TOCIObject();
}

namespace {

// Borrowed pointers that are valid only while DescribeObject runs.
struct TZDescribeContext {
  IZOraclePlainDriver* PlainDriver;
  IZOracleConnection* Connection;
  PZConSettings ConSettings;
};

// Reads errors from the connection's error handle, so each call checked here has to be made with
// that same handle.
void CheckDescribe(const TZDescribeContext& C, sword Status, const char* Message) {
  CheckOracleError(C.PlainDriver, C.Connection->GetErrorHandle(), Status, lcOther, Message, C.ConSettings);
}

// Reads a text attribute in the client code page. OCI returns a pointer into its own memory
// together with a length, so the text is copied by that length and not up to a zero. A missing or
// empty attribute gives an empty string.
UnicodeString TextAttribute(const TZDescribeContext& C, void* Param, ub4 Attribute, const char* Message) {
  const char* P = nullptr;
  ub4 Len = 0;
  CheckDescribe(C,
                C.PlainDriver->AttrGet(Param, OCI_DTYPE_PARAM, &P, &Len, Attribute, C.Connection->GetErrorHandle()),
                Message);
  if (P == nullptr || Len == 0) return UnicodeString();
  return ZRawToUnicode(RawByteString(P, Len), ConSettingsClientCP(C.ConSettings));
}

// Declared ahead because DescribeNode and DescribeFromTdo call each other to follow nested types.
TOCIObject* DescribeNode(const TZDescribeContext& C, void* ParamHandle, int Level);

// Fills a node from its type descriptor; Obj->tdo and Obj->Level must be set before. Object and
// opaque types get a list of fields, other types are treated as collections with a single element
// type. Where a field or element is itself a named type, DescribeNode builds a child one level
// deeper in next_subtype.
void DescribeFromTdo(const TZDescribeContext& C, TOCIObject* Obj) {
  IZOraclePlainDriver* PD = C.PlainDriver;
  OCIError* Err = C.Connection->GetErrorHandle();
  CheckDescribe(C,
                PD->DescribeAny(C.Connection->GetContextHandle(), Err, Obj->tdo, 0, OCI_OTYPE_PTR, 0, OCI_PTYPE_TYPE,
                                C.Connection->GetDescribeHandle()),
                "OCIDescribeAny(OCI_PTYPE_TYPE) of OCI_OTYPE_PTR");
  CheckDescribe(C, PD->AttrGet(C.Connection->GetDescribeHandle(), OCI_HTYPE_DESCRIBE, &Obj->parmdp, nullptr,
                               OCI_ATTR_PARAM, Err),
                "OCIAttrGet(OCI_HTYPE_DESCRIBE) of OCI_ATTR_PARAM");
  Obj->type_schema =
      TextAttribute(C, Obj->parmdp, OCI_ATTR_SCHEMA_NAME, "OCIAttrGet(OCI_ATTR_SCHEMA_NAME) of OCI_DTYPE_PARAM");
  Obj->type_name = TextAttribute(C, Obj->parmdp, OCI_ATTR_NAME, "OCIAttrGet(OCI_ATTR_NAME) of OCI_DTYPE_PARAM");
  CheckDescribe(C, PD->AttrGet(Obj->parmdp, OCI_DTYPE_PARAM, &Obj->typecode, nullptr, OCI_ATTR_TYPECODE, Err),
                "OCIAttrGet(OCI_ATTR_TYPECODE) of OCI_DTYPE_PARAM");
  // Only these codes have a type description of their own to descend into; for scalar types the
  // type code is all that is recorded.
  auto IsNamed = [](ub2 Code) {
    return Code == OCI_TYPECODE_OBJECT || Code == OCI_TYPECODE_VARRAY || Code == OCI_TYPECODE_TABLE ||
           Code == OCI_TYPECODE_NAMEDCOLLECTION;
  };
  if (Obj->typecode == OCI_TYPECODE_OBJECT || Obj->typecode == OCI_TYPECODE_OPAQUE) {
    CheckDescribe(C, PD->AttrGet(Obj->parmdp, OCI_DTYPE_PARAM, &Obj->obj_ref, nullptr, OCI_ATTR_REF_TDO, Err),
                  "OCIAttrGet(OCI_ATTR_REF_TDO) of OCI_DTYPE_PARAM");
    CheckDescribe(C,
                  PD->ObjectPin(C.Connection->GetConnectionHandle(), Err, Obj->obj_ref, nullptr, OCI_PIN_LATEST,
                                OCI_DURATION_SESSION, OCI_LOCK_NONE, Obj->obj_type),
                  "OCIObjectPin(OCI_PIN_LATEST, OCI_DURATION_SESSION, OCI_LOCK_NONE)");
    // Set only after the pin succeeded, so DisposeObject never unpins an object that was not
    // pinned.
    Obj->Pinned = true;
    CheckDescribe(C,
                  PD->AttrGet(Obj->parmdp, OCI_DTYPE_PARAM, &Obj->is_final_type, nullptr, OCI_ATTR_IS_FINAL_TYPE,
                              Err),
                  "OCIAttrGet(OCI_ATTR_IS_FINAL_TYPE) of OCI_DTYPE_PARAM(SubType)");
    CheckDescribe(C,
                  PD->AttrGet(Obj->parmdp, OCI_DTYPE_PARAM, &Obj->field_count, nullptr, OCI_ATTR_NUM_TYPE_ATTRS,
                              Err),
                  "OCIAttrGet(OCI_ATTR_NUM_TYPE_ATTRS) of OCI_DTYPE_PARAM(SubType)");
    // All slots start as null, so if a field fails half way, DisposeObject skips those not yet
    // filled.
    Obj->fields.assign(Obj->field_count, nullptr);
    void* List = nullptr;
    CheckDescribe(C, PD->AttrGet(Obj->parmdp, OCI_DTYPE_PARAM, &List, nullptr, OCI_ATTR_LIST_TYPE_ATTRS, Err),
                  "OCIAttrGet(OCI_ATTR_LIST_TYPE_ATTRS) of OCI_DTYPE_PARAM(SubType)");
    for (ub2 i = 0; i < Obj->field_count; ++i) {
      // The field is stored in the tree before it is described, so an exception from the calls
      // below still leaves it reachable for DisposeObject.
      TOCIObject* Field = Obj->fields[i] = AllocateObject();
      // OCI counts parameters from 1, the fields vector from 0.
      CheckDescribe(C, PD->ParamGet(List, OCI_DTYPE_PARAM, Err, Field->parmdp, i + 1u),
                    "OCIParamGet(OCI_DTYPE_PARAM) of OCI_DTYPE_PARAM(Element)");
      Field->type_name =
          TextAttribute(C, Field->parmdp, OCI_ATTR_NAME, "OCIAttrGet(OCI_ATTR_NAME) of OCI_DTYPE_PARAM(Element)");
      CheckDescribe(C, PD->AttrGet(Field->parmdp, OCI_DTYPE_PARAM, &Field->typecode, nullptr, OCI_ATTR_TYPECODE, Err),
                    "OCIAttrGet(OCI_ATTR_TYPECODE) of OCI_DTYPE_PARAM(Element)");
      if (IsNamed(Field->typecode)) Field->next_subtype = DescribeNode(C, Field->parmdp, Obj->Level + 1);
    }
    return;
  }
  CheckDescribe(C,
                PD->AttrGet(Obj->parmdp, OCI_DTYPE_PARAM, &Obj->col_typecode, nullptr, OCI_ATTR_COLLECTION_TYPECODE,
                            Err),
                "OCIAttrGet(OCI_ATTR_COLLECTION_TYPECODE) of OCI_DTYPE_PARAM");
  CheckDescribe(C,
                PD->AttrGet(Obj->parmdp, OCI_DTYPE_PARAM, &Obj->parmap, nullptr, OCI_ATTR_COLLECTION_ELEMENT, Err),
                "OCIAttrGet(OCI_ATTR_COLLECTION_ELEMENT) of OCI_DTYPE_PARAM");
  CheckDescribe(C, PD->AttrGet(Obj->parmap, OCI_DTYPE_PARAM, &Obj->elem_typecode, nullptr, OCI_ATTR_TYPECODE, Err),
                "OCIAttrGet(OCI_ATTR_TYPECODE of Element) of OCI_DTYPE_PARAM");
  // For a table of objects, for example, the collection node keeps the element's type code and
  // next_subtype describes the object type.
  if (IsNamed(Obj->elem_typecode)) Obj->next_subtype = DescribeNode(C, Obj->parmap, Obj->Level + 1);
}

// Resolves the type reference behind a parameter handle to its descriptor and describes it. On
// failure a node disposes of itself and what is already attached to it, then rethrows; each outer
// node does the same, so no partial tree reaches the caller.
TOCIObject* DescribeNode(const TZDescribeContext& C, void* ParamHandle, int Level) {
  TOCIObject* Obj = AllocateObject();
  try {
    OCIError* Err = C.Connection->GetErrorHandle();
    OCIRef* TypeRef = nullptr;
    CheckDescribe(C, C.PlainDriver->AttrGet(ParamHandle, OCI_DTYPE_PARAM, &TypeRef, nullptr, OCI_ATTR_REF_TDO, Err),
                  "OCIAttrGet OCI_ATTR_REF_TDO of OCI_DTYPE_PARAM");
    CheckDescribe(C,
                  C.PlainDriver->TypeByRef(C.Connection->GetConnectionHandle(), Err, TypeRef, OCI_DURATION_TRANS,
                                           OCI_TYPEGET_ALL, Obj->tdo),
                  "OCITypeByRef from OCI_ATTR_REF_TDO");
    // Has to be set before DescribeFromTdo, which numbers the child nodes from it.
    Obj->Level = Level;
    DescribeFromTdo(C, Obj);
  } catch (...) {
    // A description that stops half way releases what it pinned.
    DisposeObject(C.PlainDriver, C.Connection->GetConnectionHandle(), C.Connection->GetErrorHandle(), Obj);
    throw;
  }
  return Obj;
}

}  // namespace

// Builds the tree for a column or parameter of a user-defined type; the caller owns the result.
// Level is 0 for a root, and DisposeObject relies on that to decide which descriptor to free.
TOCIObject* DescribeObject(IZOraclePlainDriver* PlainDriver, IZConnection* Connection, void* ParamHandle,
                           int Level) {
  Ref<IZOracleConnection> Oracle = Supports<IZOracleConnection>(Ref<IZConnection>(Connection));
  const TZDescribeContext C{PlainDriver, Oracle.get(), Connection->GetConSettings()};
  return DescribeNode(C, ParamHandle, Level);
}

// Releases a tree from the bottom up: fields, then the subtype, then the node. The pointer is
// taken by reference and reset, so a null or already released node returns at once.
void DisposeObject(IZOraclePlainDriver* PlainDriver, OCIEnv* Env, OCIError* ErrorHandle, TOCIObject*& Obj) {
  if (Obj == nullptr) return;
  for (TOCIObject*& Field : Obj->fields) DisposeObject(PlainDriver, Env, ErrorHandle, Field);
  Obj->fields.clear();
  DisposeObject(PlainDriver, Env, ErrorHandle, Obj->next_subtype);
  // The object pinned through the node's REF is the one unpinned.
  if (Obj->Pinned) PlainDriver->ObjectUnpin(Env, ErrorHandle, Obj->obj_type);
  // Only the root's type descriptor is freed here; nested nodes have a Level above 0 and leave
  // theirs alone.
  if (Obj->Level == 0 && Obj->tdo != nullptr) PlainDriver->ObjectFree(Env, ErrorHandle, Obj->tdo, 0);
  delete Obj;
  Obj = nullptr;
}

// ---------------------------------------------------------------------------
// Writing large objects
// ---------------------------------------------------------------------------

void OraWriteLob(IZOraclePlainDriver* PlainDriver, const void* BlobData, OCISvcCtx* ContextHandle,
                 OCIError* ErrorHandle, OCILobLocator* LobLocator, int ChunkSize, std::int64_t BlobSize,
                 bool BinaryLob, PZConSettings ConSettings) {
  // Raises on any failed step, naming the operation, so the steps after it are not run.
  auto Check = [&](sword Status, const char* Message) {
    CheckOracleError(PlainDriver, ErrorHandle, Status, lcOther, Message, ConSettings);
  };
  Check(PlainDriver->LobOpen(ContextHandle, ErrorHandle, LobLocator, OCI_LOB_READWRITE), "Open Large Object");
  sword Status;
  // Without content the LOB is cut to length zero, because there is nothing to write.
  if (BlobSize <= 0) {
    Status = PlainDriver->LobTrim(ContextHandle, ErrorHandle, LobLocator, 0);
  } else {
    // For character data BlobSize counts one byte more than is to be written, so it is taken off
    // here: a size of 11 writes 10 bytes.
    if (!BinaryLob) --BlobSize;
    // OCI takes these amounts as 32-bit values; the check stops a larger size from being truncated
    // by the cast below, which would write only part of the data.
    if (BlobSize > std::numeric_limits<ub4>::max())
      throw EZSQLException("Large object of " + std::to_string(BlobSize) + " bytes is too large to write");
    const auto Size = static_cast<ub4>(BlobSize);
    auto* Data = static_cast<char*>(const_cast<void*>(BlobData));
    // Without a usable chunk size the whole content counts as one chunk and goes out in a single
    // call.
    const ub4 Chunk = ChunkSize > 0 ? static_cast<ub4>(ChunkSize) : Size;
    // Character LOBs are written in the client character set; amounts are
    // the bytes of each piece.
    const ub2 CharsetId = BinaryLob || !ConSettings || !ConSettings->ClientCodePage
                              ? 0
                              : static_cast<ub2>(ConSettings->ClientCodePage->ID);
    if (Chunk >= Size) {
      ub4 Amount = Size;
      Status = PlainDriver->LobWrite(ContextHandle, ErrorHandle, LobLocator, Amount, 1, Data, Size, OCI_ONE_PIECE,
                                     nullptr, nullptr, CharsetId, SQLCS_IMPLICIT);
    } else {
      // Sends the data in pieces of at most Chunk bytes. With a Size of 10 and a Chunk of 4 the
      // pieces are 4 bytes (first), 4 (next) and 2 (last). Since Chunk is smaller than Size here,
      // the first piece is never also the last.
      ub4 Offset = 0;
      ub1 Piece = OCI_FIRST_PIECE;
      for (;;) {
        const ub4 Len = std::min(Chunk, Size - Offset);
        if (Offset + Len == Size) Piece = OCI_LAST_PIECE;
        // For binary data the total is announced. For character data 0 is passed, which tells OCI
        // to accept pieces until the one marked last.
        ub4 Amount = BinaryLob ? Size : 0;
        Status = PlainDriver->LobWrite(ContextHandle, ErrorHandle, LobLocator, Amount, 1, Data + Offset, Len, Piece,
                                       nullptr, nullptr, CharsetId, SQLCS_IMPLICIT);
        Offset += Len;
        if (Piece == OCI_LAST_PIECE) break;
        // OCI_NEED_DATA is the normal answer between pieces and means that the next one is
        // expected; passing it to Check would raise. The status of the last piece is checked after
        // the loop.
        if (Status != OCI_NEED_DATA) Check(Status, "Write Large Object");
        Piece = OCI_NEXT_PIECE;
      }
    }
  }
  // Covers whichever path ran: the trim, the single write or the last piece.
  Check(Status, "Write Large Object");
  Check(PlainDriver->LobClose(ContextHandle, ErrorHandle, LobLocator), "Close Large Object");
}

}  // namespace tmx
