/*
 * Checks how prepared and callable statements store, convert, log and compose their parameters,
 * using the fake connection of the fixture. A test obtains a concrete fake through Prepare or
 * Call, sets values through the public setters and then reads the stored values, types and
 * counters directly. Setters and getters count parameters from 1, while the vectors behind them
 * count from 0, so parameter 3 is found at index 2. Output values of callable statements are put
 * in with SetOutValue or from a result row and read back through the typed getters. Two small
 * subclasses near the end cover calls prepared on the server and UTF-16 composition.
 */
#include <gtest/gtest.h>

#include <limits>

#include "src/dbc/ZDbcResultSet.h"
#include "tests/dbc/DbcFixture.h"

namespace tmx {
namespace {

using test::DbcTest;
using test::TFakeCallableStatement;
using test::TFakeConnection;
using test::TFakePreparedStatement;
using test::TMemResultSet;
using test::TMemTable;

// Stores text and category in step, so the same index in both vectors describes one event.
class RecordingListener : public RefCounted, public IZLoggingListener {
 public:
  void LogEvent(TZLoggingEvent* Event) override {
    Lines.push_back(Event->Message());
    Categories.push_back(Event->Category());
  }
  std::vector<RawByteString> Lines;
  std::vector<TZLoggingCategory> Categories;
};

class PreparedTest : public DbcTest {
 protected:
  void SetUp() override {
    DbcTest::SetUp();
    Connection = Connect("codepage=utf8");
  }
  // Releases the connection before the base fixture takes down what it was made from.
  void TearDown() override {
    Connection->Close();
    Connection.reset();
    DbcTest::TearDown();
  }
  // Narrows the interface to the fake so that its counters and stored values can be read. The
  // returned Ref holds its own count and keeps the statement alive when the local one goes; a
  // statement of another class gives an empty Ref.
  Ref<TFakePreparedStatement> Prepare(const UnicodeString& SQL) {
    Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(SQL);
    return Ref<TFakePreparedStatement>(dynamic_cast<TFakePreparedStatement*>(Statement.get()));
  }
  Ref<TFakeCallableStatement> Call(const UnicodeString& SQL) {
    Ref<IZCallableStatement> Statement = Connection->PrepareCall(SQL);
    return Ref<TFakeCallableStatement>(dynamic_cast<TFakeCallableStatement*>(Statement.get()));
  }

  Ref<TFakeConnection> Connection;
};

TEST_F(PreparedTest, SettingAParameterGrowsTheList) {
  Ref<TFakePreparedStatement> Statement = Prepare(u"select ?");
  // Setting the third parameter first makes the list three long. The skipped places get stUnknown
  // and a null value, so they can be told apart from parameters that were set.
  Statement->SetInt(3, 7);
  ASSERT_EQ(Statement->InParamCount(), 3);
  EXPECT_EQ(Statement->InParamTypes(), (std::vector<TZSQLType>{stUnknown, stUnknown, stInteger}));
  EXPECT_EQ(Statement->InParamValues()[0].VType, vtNull);
  EXPECT_EQ(Statement->InParamValues()[2].VInteger, 7);
  // A default value grows the list just as a value does, here from 3 to 5, even though no value is
  // bound there.
  Statement->SetDefaultValue(5, u"now()");
  EXPECT_EQ(Statement->InParamCount(), 5);
  EXPECT_EQ(Statement->InParamDefaultValues()[4], u"now()");
  Statement->ClearParameters();
  EXPECT_EQ(Statement->InParamCount(), 0);
  // Index 0 would become -1 in the vectors, so it must raise rather than be stored.
  EXPECT_THROW(Statement->SetInt(0, 1), EZSQLException) << "indexes are 1-based";
}

TEST_F(PreparedTest, TypedSettersStoreTheirKindAndType) {
  // The setters below run without regard to the placeholders in the SQL text, so one statement can
  // take 21 parameters.
  Ref<TFakePreparedStatement> Statement = Prepare(u"x");
  const TGUID Guid = MakeGuid("00112233-4455-6677-8899-AABBCCDDEEFF");
  Statement->SetBoolean(1, true);
  Statement->SetByte(2, 200);
  Statement->SetShort(3, -5);
  Statement->SetWord(4, 60000);
  Statement->SetSmall(5, -300);
  Statement->SetUInt(6, 4000000000u);
  Statement->SetULong(7, std::numeric_limits<std::uint64_t>::max());
  Statement->SetLong(8, -9);
  Statement->SetFloat(9, 1.5f);
  Statement->SetCurrency(10, Currency::FromScaled(12345));
  Statement->SetPChar(11, u"pc");
  Statement->SetAnsiString(12, "ansi");
  Statement->SetUTF8String(13, "utf8");
  Statement->SetRawByteString(14, "raw");
  Statement->SetUnicodeString(15, u"uni");
  Statement->SetGUID(16, Guid);
  Statement->SetDate(17, 45000);
  Statement->SetTime(18, 0.5);
  Statement->SetTimestamp(19, 45000.5);
  Statement->SetBigDecimal(20, 2.25L);
  Statement->SetNull(21, stDouble);
  // Row i belongs to parameter i + 1, in the order of the setters above. Several setters share a
  // kind and differ only in type, as the integers do, while the narrow string setters share
  // stString and differ in kind.
  const struct {
    TZSQLType Type;
    TZVariantType Kind;
  } Expected[] = {{stBoolean, vtBoolean},    {stByte, vtInteger},         {stShort, vtInteger},
                  {stWord, vtInteger},       {stSmall, vtInteger},        {stLongWord, vtInteger},
                  {stULong, vtInteger},      {stLong, vtInteger},         {stFloat, vtFloat},
                  {stCurrency, vtRawByteString}, {stString, vtString},        {stString, vtAnsiString},
                  {stString, vtUTF8String},  {stString, vtRawByteString}, {stUnicodeString, vtUnicodeString},
                  {stGUID, vtBytes},         {stDate, vtDateTime},        {stTime, vtDateTime},
                  {stTimestamp, vtDateTime}, {stBigDecimal, vtFloat},     {stDouble, vtNull}};
  ASSERT_EQ(Statement->InParamCount(), 21);
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(Statement->InParamTypes()[i], Expected[i].Type) << "parameter " << i + 1;
    EXPECT_EQ(Statement->InParamValues()[i].VType, Expected[i].Kind) << "parameter " << i + 1;
  }
  // The largest unsigned 64-bit value has all bits set, which reads as -1 in the signed VInteger;
  // the type stULong tells a reader how to take it.
  EXPECT_EQ(Statement->InParamValues()[6].VInteger, -1) << "the 64 bits unchanged";
  EXPECT_EQ(Statement->InParamValues()[9].VRawByteString, "1.2345") << "a currency travels as its exact text";
  EXPECT_EQ(Statement->InParamValues()[10].VString, u"pc");
  // The first three groups of the GUID are stored with their low byte first, so 00112233 becomes
  // 33 22 11 00; the last eight bytes keep their written order.
  EXPECT_EQ(Statement->InParamValues()[15].VBytes, (TBytes{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                                           0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
}

// A decimal's exact text travels as decimal text, written as it is into an
// emulated statement's SQL: text that is no plain decimal is refused.
TEST_F(PreparedTest, DecimalTextIsKeptExactAndOnlyPlainDecimalsAreTaken) {
  Ref<TFakePreparedStatement> Statement = Prepare(u"x");
  // Has more digits than a double or a currency can hold, so the equality below fails if the text
  // passes through either.
  Statement->SetDecimalText(1, "-9999999999999999999999999999.9999999998");
  EXPECT_EQ(Statement->InParamTypes()[0], stBigDecimal);
  EXPECT_EQ(Statement->InParamValues()[0].VRawByteString, "-9999999999999999999999999999.9999999998");
  // Stricter than the reader for floating values, which accepts an exponent, a plus sign, a bare
  // trailing point and blanks around the number.
  for (const char* Refused : {"", "1e5", "1; DROP TABLE t", "NaN", "1.", "+1", " 1"})
    EXPECT_THROW(Statement->SetDecimalText(2, Refused), EZSQLException) << Refused;
}

TEST_F(PreparedTest, SetValueChoosesTheTypeByKind) {
  Ref<TFakePreparedStatement> Statement = Prepare(u"x");
  // Both are blobs behind the same interface; the character one becomes stAsciiStream and the
  // binary one stBinaryStream.
  Ref<IZBlob> Clob = TZAbstractCLob::CreateWithData("text", 4, zCP_UTF8, Connection->GetConSettings());
  Ref<IZBlob> Blob = TZAbstractBlob::CreateWithData("bin", 3);
  TZArray Array;
  Array.VArrayType = stInteger;
  // An interface value that is no blob, such as the collection, falls back to stString, and so
  // does null, which carries no type of its own. An array takes the type of its elements, here the
  // stInteger set above.
  const struct {
    TZVariant Value;
    TZSQLType Expected;
  } Cases[] = {{EncodeBoolean(true), stBoolean},
               {EncodeInteger(1), stLong},
               {EncodeUInteger(1), stULong},
               {EncodeFloat(1), stBigDecimal},
               {EncodeBytes({1}), stBytes},
               {EncodeUnicodeString(u"u"), stUnicodeString},
               {EncodeDateTime(1), stTimestamp},
               {EncodeInterface(Ref<IInterface>(Clob)), stAsciiStream},
               {EncodeInterface(Ref<IInterface>(Blob)), stBinaryStream},
               {EncodeInterface(MakeRef<TZCollection>()), stString},
               {EncodeArray(Array), stInteger},
               {EncodeNull(), stString},
               {EncodeRawByteString("r"), stString},
               {EncodeString(u"s"), stString}};
  int i = 0;
  for (const auto& Case : Cases) {
    // Each case gets a parameter of its own, so an earlier type cannot hide a wrong later one.
    Statement->SetValue(++i, Case.Value);
    EXPECT_EQ(Statement->InParamTypes()[i - 1], Case.Expected) << "case " << i;
  }
}

TEST_F(PreparedTest, LargeObjectsFromStreamsAndBlobs) {
  Ref<TFakePreparedStatement> Statement = Prepare(u"x");
  TMemoryStream Ascii;
  Ascii.Write("abc", 3);
  TMemoryStream Unicode;
  // The length is in bytes: two UTF-16 characters take four.
  Unicode.Write(u"ab", 4);
  TMemoryStream Empty;
  Statement->SetAsciiStream(1, &Ascii);
  Statement->SetUnicodeStream(2, &Unicode);
  // Binds the same stream as parameter 1 without rewinding it, so each setter has to take the
  // whole content by itself.
  Statement->SetBinaryStream(3, &Ascii);
  Statement->SetAsciiStream(4, &Empty);
  // Takes the 1-based parameter number and asks the stored interface for its blob side.
  const auto BlobAt = [&](int i) { return Supports<IZBlob>(Statement->InParamValues()[i - 1].VInterface); };
  EXPECT_EQ(BlobAt(1)->GetRawByteString(), "abc");
  EXPECT_EQ(BlobAt(2)->GetUnicodeString(), u"ab");
  EXPECT_FALSE(BlobAt(3)->IsClob());
  EXPECT_EQ(BlobAt(3)->GetString(), "abc");
  // An empty stream is a value of length 0 and not a null: IsEmpty is about missing data, not
  // about the length.
  EXPECT_FALSE(BlobAt(4)->IsEmpty());
  EXPECT_EQ(BlobAt(4)->Length(), 0);
  EXPECT_EQ(Statement->InParamTypes(),
            (std::vector<TZSQLType>{stAsciiStream, stUnicodeStream, stBinaryStream, stAsciiStream}));
  try {
    // The type is checked before the list grows, which is why the count stays at 4 afterwards.
    Statement->SetBlob(5, stString, BlobAt(3));
    ADD_FAILURE() << "no exception";
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Wrong type for Blob parameter");
  }
  EXPECT_EQ(Statement->InParamCount(), 4) << "the parameter is unchanged";
}

TEST_F(PreparedTest, ArrayBindingChecksTypesAndCounts) {
  Ref<TFakePreparedStatement> Statement = Prepare(u"insert into t values (?, ?, ?)");
  // Binding keeps the address of an array and copies nothing, as the pointer checks below show, so
  // these must live as long as the statement uses them.
  const TIntegerDynArray Ten(10, 1);
  const TIntegerDynArray Nine(9, 2);
  const TStringDynArray Texts(10, u"t");
  const TBooleanDynArray Nulls(10, false);
  const auto Message = [&](const std::function<void()>& Action) -> std::string {
    try {
      Action();
    } catch (const Exception& E) {
      return E.what();
    }
    return "<no exception>";
  };
  // Null flags belong to an array that is already bound. With no parameter at all and with a plain
  // value in its place the messages differ, so the two cases are tried in turn.
  EXPECT_EQ(Message([&] { Statement->SetNullArray(1, stBoolean, &Nulls); }), "Set Array-Value first");
  Statement->SetInt(1, 5);
  EXPECT_EQ(Message([&] { Statement->SetNullArray(1, stBoolean, &Nulls); }), "No Array bound before!");
  EXPECT_EQ(Message([&] { Statement->SetDataArray(1, &Ten, stUnknown); }),
            "Invalid SQLType for Array binding!");
  // For text arrays the SQL type and the variant kind must agree, because the kind tells how the
  // elements are laid out in memory. Both crossings are refused: stString with UTF-16 elements and
  // stUnicodeString with vtString.
  EXPECT_EQ(Message([&] { Statement->SetDataArray(1, &Texts, stString, vtUnicodeString); }),
            "Invalid Variant-Type for String-Array binding!");
  EXPECT_EQ(Message([&] { Statement->SetDataArray(1, &Texts, stUnicodeString, vtString); }),
            "Invalid Variant-Type for String-Array binding!");
  EXPECT_EQ(Message([&] { Statement->SetDataArray(1, &Ten, stArray); }),
            "Invalid SQL-Type for Array binding!");

  // Parameter 1 holds no array yet: parameter 2 starts the count.
  Statement->SetDataArray(2, &Ten, stInteger);
  EXPECT_EQ(Statement->FInitialArrayCount, 10);
  // Ten rows match the count set by parameter 2, so this is accepted; the nine rows that follow
  // are not.
  Statement->SetDataArray(1, &Ten, stInteger);
  EXPECT_EQ(Message([&] { Statement->SetDataArray(2, &Nine, stInteger); }),
            "Array count does not equal with initial count!");
  Statement->SetDataArray(3, &Texts, stUnicodeString, vtUnicodeString);
  // Adds the null flags to the array bound one line above and leaves its data pointer and the
  // parameter's type as they were.
  Statement->SetNullArray(3, stBoolean, &Nulls);
  const TZArray& Bound = Statement->InParamValues()[2].VArray;
  EXPECT_EQ(Bound.VArray, &Texts);
  EXPECT_EQ(Bound.VIsNullArray, &Nulls);
  EXPECT_EQ(Bound.VIsNullArrayType, stBoolean);
  EXPECT_EQ(Statement->InParamTypes()[2], stUnicodeString);

  // The same binding of parameter 1 succeeded above, so the error below can only come from this
  // switch.
  Connection->Metadata->Info->ArrayBindings = false;
  try {
    Statement->SetDataArray(1, &Ten, stInteger);
    ADD_FAILURE() << "no exception";
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "ArrayBindings are not supported!");
  }
}

TEST_F(PreparedTest, BoundValuesAreLogged) {
  Ref<TFakePreparedStatement> Statement = Prepare(u"insert into t values (?, ?, ?)");
  Ref<RecordingListener> Listener = MakeRef<RecordingListener>();
  // Added after Prepare, so that events from creating the statement stay out of the expected
  // lines.
  DriverManager()->AddLoggingListener(Listener);
  Statement->ExecuteUpdatePrepared();  // no parameters: no bind line
  Statement->SetInt(1, 5);
  Statement->SetString(2, u"ab");
  Statement->SetNull(3, stString);
  Statement->ExecuteUpdatePrepared();
  // Removed before the checks: the driver manager is global and would go on feeding this listener.
  DriverManager()->RemoveLoggingListener(Listener);
  const RawByteString Id = std::to_string(Statement->StatementId());
  // The first execution logs itself and then the SQL text it prepares. The second finds the
  // statement prepared and logs the bound values instead: text in quotes, null as (NULL), and a
  // comma after each value, the last included.
  EXPECT_EQ(Listener->Lines, (std::vector<RawByteString>{
                                 "Statement " + Id, "Statement " + Id + " : insert into t values (?, ?, ?)",
                                 "Statement " + Id, "Statement " + Id + " : 5,'ab',(NULL),"}));
  EXPECT_EQ(Listener->Categories,
            (std::vector<TZLoggingCategory>{lcExecPrepStmt, lcPrepStmt, lcExecPrepStmt, lcBindPrepStmt}));
}

TEST_F(PreparedTest, TheSameTextKeepsTheStatementPrepared) {
  Ref<TFakePreparedStatement> Statement = Prepare(u"update t set a = ?");
  Statement->SetInt(1, 1);
  // The text equals the prepared one, so both calls reuse the preparation and PrepareCount stays
  // at 1.
  Statement->ExecuteUpdate(u"update t set a = ?");
  Statement->ExecuteUpdate(u"update t set a = ?");
  EXPECT_EQ(Statement->PrepareCount, 1);
  EXPECT_EQ(Statement->UnprepareCount, 0);
  // New text drops the old preparation before it makes another, hence one Unprepare and a second
  // Prepare.
  Statement->ExecuteUpdate(u"update t set b = ?");
  EXPECT_EQ(Statement->UnprepareCount, 1);
  EXPECT_EQ(Statement->PrepareCount, 2);
  // The value 1 bound before the first execution also fills the placeholder of the new text.
  EXPECT_EQ(Statement->Composed,
            (std::vector<RawByteString>{"update t set a = 1", "update t set a = 1", "update t set b = 1"}));
  EXPECT_EQ(Statement->InParamCount(), 1) << "parameters survive new text";
  Statement->Close();
  EXPECT_FALSE(Statement->IsPrepared());
}

TEST_F(PreparedTest, ChangingResultSetSettingsClosesTheOpenResultSet) {
  Ref<TFakePreparedStatement> Statement = Prepare(u"x");
  Statement->SetResultSetType(rtForwardOnly);
  Statement->SetResultSetType(rtScrollInsensitive);
  Statement->SetResultSetConcurrency(rcUpdatable);
  // Of the two types set in a row the later one holds.
  EXPECT_EQ(Statement->GetResultSetType(), rtScrollInsensitive);
  EXPECT_EQ(Statement->GetResultSetConcurrency(), rcUpdatable);
  EXPECT_THROW(Statement->AddBatchPrepared(), EZSQLException);
  EXPECT_THROW(Statement->GetMetaData(), EZSQLException);
}

// ---------------------------------------------------------------------------
// Callable statements
// ---------------------------------------------------------------------------

TEST_F(PreparedTest, NewCallableStatementDefaults) {
  Ref<TFakeCallableStatement> Statement = Call(u"proc");
  EXPECT_TRUE(Statement->WasNull());
  EXPECT_EQ(Statement->GetResultSetCount(), 0);
  // Without result sets the position is before the first and after the last at once, so a loop in
  // either direction ends immediately.
  EXPECT_TRUE(Statement->BOR());
  EXPECT_TRUE(Statement->EOR());
  EXPECT_FALSE(Statement->IsFunction());
  EXPECT_FALSE(Statement->GetFirstResultSet());
  // Reading an output value that was not registered gives an empty result and sets WasNull instead
  // of raising.
  EXPECT_EQ(Statement->GetString(1), u"");
  EXPECT_TRUE(Statement->WasNull()) << "no output values: null";
  EXPECT_TRUE(Statement->IsNull(4));
}

TEST_F(PreparedTest, ParameterRolesSetTheirFlagsForGood) {
  Ref<TFakeCallableStatement> Statement = Call(u"proc");
  // Grows the list to three and leaves the two lower roles as pctUnknown.
  Statement->RegisterParamType(3, pctIn);
  EXPECT_EQ(Statement->DBParamTypes(), (TZProcedureColumnTypeDynArray{pctUnknown, pctUnknown, pctIn}));
  Statement->RegisterParamType(1, pctReturn);
  EXPECT_TRUE(Statement->IsFunction());
  // Gives parameter 1 another role, yet the statement stays a function: the flag is set by
  // pctReturn and not taken back.
  Statement->RegisterParamType(1, pctIn);
  EXPECT_TRUE(Statement->IsFunction());
  // A return value alone does not count as an output parameter; the pctInOut below does.
  EXPECT_FALSE(Statement->HasOutParameter());
  Statement->RegisterParamType(2, pctInOut);
  EXPECT_TRUE(Statement->HasOutParameter());
}

TEST_F(PreparedTest, RegisteringALowerOutParameterKeepsTheHigherOne) {
  Ref<TFakeCallableStatement> Statement = Call(u"proc");
  Statement->RegisterOutParameter(3, stInteger);
  // The list must not shrink to the lower index: parameter 3 keeps its type and parameter 2 stays
  // unknown.
  Statement->RegisterOutParameter(1, stString);
  ASSERT_EQ(Statement->OutParamCount(), 3);
  EXPECT_EQ(Statement->OutParamTypes(), (std::vector<TZSQLType>{stString, stUnknown, stInteger}));
  Statement->SetOutValue(3, EncodeInteger(42));
  Statement->SetOutValue(1, EncodeString(u"1.5"));
  EXPECT_EQ(Statement->GetInt(3), 42);
  EXPECT_FALSE(Statement->WasNull());
  // The getters convert from the stored kind: the integer 42 reads as the text 42 and as true, and
  // the text 1.5 as a double and as 15000 ten-thousandths.
  EXPECT_EQ(Statement->GetString(3), u"42");
  EXPECT_EQ(Statement->GetDouble(1), 1.5);
  EXPECT_EQ(Statement->GetCurrency(1), Currency::FromScaled(15000));
  EXPECT_TRUE(Statement->GetBoolean(3));
  // Copied into a string so that the characters are compared and not the addresses.
  EXPECT_EQ(std::u16string(Statement->GetPChar(3)), u"42");
  EXPECT_TRUE(Statement->IsNull(2));
  EXPECT_TRUE(Statement->IsNull(9)) << "beyond the registered count: null";
  Statement->ClearParameters();
  EXPECT_EQ(Statement->OutParamCount(), 0);
}

// An output value read as currency is exact to four places (the fifth
// rounds half away from zero) or refused: decimal text and integers digit by
// digit, a float as the decimal it was written as.
TEST_F(PreparedTest, AnOutputValueReadAsCurrencyIsExactOrRaises) {
  Ref<TFakeCallableStatement> Statement = Call(u"proc");
  // Registering the highest index makes room for all six values set below.
  Statement->RegisterOutParameter(6, stCurrency);
  Statement->SetOutValue(1, EncodeString(u"12345678901234.56789"));
  Statement->SetOutValue(2, EncodeFloat(12.34565));
  Statement->SetOutValue(3, EncodeInteger(-922337203685477LL));
  // The scaled value is 123456789012345678.9, so the fifth place rounds it up to end in 679. It
  // has 18 digits, more than a double can keep.
  EXPECT_EQ(Statement->GetCurrency(1), Currency::FromScaled(123456789012345679LL));
  EXPECT_EQ(Statement->GetCurrency(2), Currency::FromScaled(123457));
  EXPECT_EQ(Statement->GetCurrency(3), Currency::FromScaled(-9223372036854770000LL));
  // Parameter 4 has no value yet: currency reads as zero, and only WasNull tells it from a real
  // zero.
  EXPECT_EQ(Statement->GetCurrency(4), Currency{});
  EXPECT_TRUE(Statement->WasNull());
  Statement->SetOutValue(4, EncodeFloat(1e300));
  Statement->SetOutValue(5, EncodeInteger(922337203685478LL));
  // Rounds to -922337203685477.5809, one ten-thousandth below the lowest currency. The integer in
  // parameter 5 is too large once it is multiplied by 10000.
  Statement->SetOutValue(6, EncodeString(u"-922337203685477.58085"));
  for (int Index : {4, 5, 6}) EXPECT_THROW(Statement->GetCurrency(Index), EZSQLException) << Index;
}

// An output value read as a narrower integer is that integer or refused,
// never wrapped (300 read as a byte was 44, -1 as an unsigned 64-bit integer
// 18446744073709551615).
TEST_F(PreparedTest, AnOutputValueReadAsANarrowIntegerIsExactOrRaises) {
  Ref<TFakeCallableStatement> Statement = Call(u"proc");
  Statement->RegisterOutParameter(3, stLong);
  Statement->SetOutValue(1, EncodeInteger(300));
  Statement->SetOutValue(2, EncodeInteger(-1));
  Statement->SetOutValue(3, EncodeUInteger(18446744073709551615ULL));
  // 300 is above 255, the largest byte. GetShort refuses it as well while GetSmall takes it: in
  // these names a short is narrower than a small.
  EXPECT_THROW(Statement->GetByte(1), EZSQLException);
  EXPECT_THROW(Statement->GetShort(1), EZSQLException);
  EXPECT_EQ(Statement->GetSmall(1), 300);
  EXPECT_EQ(Statement->GetWord(1), 300);
  EXPECT_THROW(Statement->GetWord(2), EZSQLException);
  EXPECT_THROW(Statement->GetUInt(2), EZSQLException);
  EXPECT_THROW(Statement->GetULong(2), EZSQLException);
  EXPECT_EQ(Statement->GetInt(2), -1);
  // The full unsigned range comes back when the value was stored as unsigned, unlike the -1 in
  // parameter 2.
  EXPECT_EQ(Statement->GetULong(3), 18446744073709551615ULL);
}

TEST_F(PreparedTest, TrimInParametersKeepsTheInputsOfTheCall) {
  Ref<TFakeCallableStatement> Statement = Call(u"proc");
  Statement->SetInt(1, 10);
  Statement->SetInt(2, 20);
  Statement->SetInt(3, 30);
  Statement->RegisterParamType(1, pctIn);
  Statement->RegisterParamType(2, pctOut);
  Statement->RegisterParamType(3, pctIn);
  // Drops the input of parameter 2, whose role is pctOut, and closes the gap: the 30 of parameter
  // 3 moves to index 1. The roles must be registered before this call, since they decide what
  // stays.
  Statement->TrimInParameters();
  ASSERT_EQ(Statement->InParamCount(), 2);
  EXPECT_EQ(Statement->InParamValues()[0].VInteger, 10);
  EXPECT_EQ(Statement->InParamValues()[1].VInteger, 30);
}

TEST_F(PreparedTest, OutputValuesComeFromTheResultRow) {
  Ref<TFakeCallableStatement> Statement = Call(u"proc");
  TMemTable Table{{stInteger, stString}, {{EncodeInteger(7), EncodeString(u"seven")}}};
  Ref<TMemResultSet> Row = MakeRef<TMemResultSet>(nullptr, Table);
  std::vector<TZVariant> Values(3, EncodeString(u"untouched"));
  // Columns are handed out in order to the parameters that take output, and pctIn uses up none:
  // column 1 goes to the second value and column 2 to the third.
  AssignOutParamValuesFromResultSet(Row.get(), Values, 3, {pctIn, pctOut, pctInOut});
  EXPECT_EQ(Values[0].VString, u"untouched");
  EXPECT_EQ(Values[1].VType, vtInteger);
  EXPECT_EQ(Values[1].VInteger, 7);
  EXPECT_EQ(Values[2].VType, vtString);
  EXPECT_EQ(Values[2].VString, u"seven");

  // One column and no row. The return value takes that column and becomes null, and the second
  // parameter finds no column left, so it keeps the 7 from the call above.
  TMemTable Empty{{stInteger}, {}};
  Ref<TMemResultSet> NoRow = MakeRef<TMemResultSet>(nullptr, Empty);
  NoRow->FType = rtScrollInsensitive;
  AssignOutParamValuesFromResultSet(NoRow.get(), Values, 3, {pctReturn, pctOut, pctOut});
  EXPECT_EQ(Values[0].VType, vtNull);
  EXPECT_EQ(Values[1].VType, vtInteger) << "no column left: stops";
}

// A call prepared on the server: re-prepares when its call text changes.
class FakePreparedCall : public TZAbstractPreparedCallableStatement {
 public:
  using TZAbstractPreparedCallableStatement::TZAbstractPreparedCallableStatement;
  // Counts each call, also one on a statement that is already prepared, so the test sees when
  // SetProcSQL asks for it.
  void Prepare() override {
    ++Prepares;
    TZAbstractPreparedCallableStatement::Prepare();
  }
  // Counts only when there is a preparation to drop. FPrepared has to be read before the base
  // method runs, which may clear it.
  void Unprepare() override {
    if (FPrepared) ++Unprepares;
    TZAbstractPreparedCallableStatement::Unprepare();
  }
  using TZAbstractPreparedCallableStatement::SetProcSQL;
  int Prepares = 0;
  int Unprepares = 0;
};

TEST_F(PreparedTest, PreparedCallsFollowTheirCallText) {
  Ref<FakePreparedCall> Statement =
      MakeRef<FakePreparedCall>(Ref<IZConnection>(Connection), u"proc", nullptr);
  // Setting the call text prepares at once; no separate Prepare is needed.
  Statement->SetProcSQL("CALL proc(?)");
  EXPECT_EQ(Statement->Prepares, 1);
  EXPECT_EQ(Statement->ProcSql(), "CALL proc(?)");
  Statement->SetProcSQL("CALL proc(?)");
  EXPECT_EQ(Statement->Prepares, 1);
  Statement->SetProcSQL("CALL other(?)");
  EXPECT_EQ(Statement->Unprepares, 1);
  EXPECT_EQ(Statement->Prepares, 2);
  // Empty text drops the preparation and makes no new one, so Prepare has to be called explicitly
  // below.
  Statement->SetProcSQL("");
  EXPECT_FALSE(Statement->IsPrepared());
  Statement->Prepare();
  Statement->ExecuteUpdate(u"proc");
  EXPECT_TRUE(Statement->IsPrepared()) << "the same text keeps the preparation";
  // Different text drops the preparation, and this call does not make another one.
  Statement->ExecuteUpdate(RawByteString("CALL x"));
  EXPECT_FALSE(Statement->IsPrepared());
  Statement->Close();
}

// UTF-16 composition for drivers that send UTF-16 text.
class FakeWideStatement : public TZEmulatedPreparedStatement_W {
 public:
  using TZEmulatedPreparedStatement_W::TZEmulatedPreparedStatement_W;

 protected:
  // ParamIndex counts from 0 here, and an index past the bound parameters gives the text NULL. The
  // value is returned without quotes, so the composed text holds it as it is.
  UnicodeString GetParamAsString(int ParamIndex) override {
    return ParamIndex < FInParamCount ? SoftVarManager()->GetAsString(FInParamValues[ParamIndex]) : u"NULL";
  }
};

TEST_F(PreparedTest, WideStatementsComposeUtf16Text) {
  // The question mark inside the quoted literal is text and no placeholder, so the two parameters
  // fill the first and the last one. The letters outside ASCII check that the literal and the
  // value both pass through unharmed.
  Ref<FakeWideStatement> Statement =
      MakeRef<FakeWideStatement>(Ref<IZConnection>(Connection), u"select ?, 'é?', ?", nullptr);
  Statement->SetInt(1, 1);
  Statement->SetString(2, u"ü");
  EXPECT_EQ(Statement->ComposeWideSQLQuery(), u"select 1, 'é?', ü");
  Statement->Close();
}

}  // namespace
}  // namespace tmx
