// The pure rules of the Oracle variables: the external type, length and
// descriptor of each column type, type names, buffer layout and the error
// check's messages (on a real error handle of the test client library).
#include "drivers/oracle/ZDbcOracleUtils.h"

#include <gtest/gtest.h>

#include "tests/drivers/oracle/OracleTestSupport.h"

namespace tmx::test {
namespace {

using namespace oci;

// Checks the rules that turn a column type into an Oracle variable, from the external type and
// byte length to where its rows lie in a shared buffer. Tables of cases cover the type rules and
// the mapping of dictionary names, where a row pairs the inputs with the expected answer. The
// layout test chains the size calculation with the placing of the areas, which must agree on the
// number of rows. The error check runs against a real error handle, filled by making a harmless
// client call fail on purpose.
struct VarCase {
  TZSQLType Type;
  ub4 DataSize;
  ub2 OracleType;
  bool Int64;
  ub2 TypeCode;
  ub4 Length;
  int Descriptor;
};

TEST(OracleVariablesTest, EachTypeGetsItsExternalTypeLengthAndDescriptor) {
  // Types that need a descriptor keep just a pointer to it in the buffer, so their length is the
  // size of a pointer whatever the declared size.
  const ub4 P = OraclePointerSize;
  // The lengths include what the format adds. Zero-terminated text gets one byte more, 4000 to
  // 4001, while SQLT_AFC stays at 20. Binary data gets a 4-byte length in front, 2000 to 2004. A
  // 64-bit value as text needs a sign, 19 digits and the terminator, 21.
  const VarCase Cases[] = {
      {stBoolean, 4000, SQLT_STR, true, SQLT_INT, 4, 0},
      {stInteger, 4000, SQLT_STR, true, SQLT_INT, 4, 0},
      {stLong, 4000, SQLT_STR, true, SQLT_INT, 8, 0},
      // Without 8-byte integers a 64-bit value travels as its text.
      {stLong, 4000, SQLT_STR, false, SQLT_STR, 21, 0},
      {stLongWord, 4000, SQLT_STR, true, SQLT_FLT, 8, 0},
      {stULong, 4000, SQLT_STR, true, SQLT_STR, 23, 0},
      {stDouble, 4000, SQLT_STR, true, SQLT_FLT, 8, 0},
      // Decimal and currency parameters travel as their exact text.
      {stBigDecimal, 4000, SQLT_STR, true, SQLT_STR, OracleDecimalTextBytes, 0},
      {stCurrency, 4000, SQLT_STR, true, SQLT_STR, OracleDecimalTextBytes, 0},
      // A described NUMBER wider than 64 bits is read as its text.
      {stBigDecimal, 22, SQLT_NUM, true, SQLT_STR, 44, 0},
      {stGUID, 4000, SQLT_STR, true, SQLT_STR, 39, 0},
      {stString, 4000, SQLT_STR, true, SQLT_STR, 4001, 0},
      {stString, 20, SQLT_AFC, true, SQLT_AFC, 20, 0},
      {stDate, 7, SQLT_DAT, true, SQLT_DAT, 7, 0},
      {stTimestamp, 7, SQLT_DATE, true, SQLT_DAT, 7, 0},
      {stTimestamp, 11, SQLT_TIMESTAMP, true, SQLT_TIMESTAMP, P, OCI_DTYPE_TIMESTAMP},
      {stTime, 4000, SQLT_STR, true, SQLT_TIMESTAMP, P, OCI_DTYPE_TIMESTAMP},
      {stTimestamp, 11, SQLT_INTERVAL_DS, true, SQLT_INTERVAL_DS, P, OCI_DTYPE_INTERVAL_DS},
      {stBinaryStream, 4000, SQLT_BLOB, true, SQLT_BLOB, P, OCI_DTYPE_LOB},
      {stAsciiStream, 4000, SQLT_CLOB, true, SQLT_CLOB, P, OCI_DTYPE_LOB},
      {stBytes, 2000, SQLT_LVC, true, SQLT_LVB, 2004, 0},
      {stAsciiStream, 0, SQLT_LNG, true, SQLT_LVC, 128 * 1024 + 4, 0},
      {stUnknown, 4000, SQLT_STR, true, SQLT_STR, 0, 0},
  };
  for (const VarCase& C : Cases) {
    // Names the case in a failure message, since all of them share the same checks.
    SCOPED_TRACE(std::to_string(C.Type) + " from " + std::to_string(C.OracleType));
    TZSQLVar V;
    DefineOracleVarTypes(V, C.Type, C.DataSize, C.OracleType, C.Int64);
    EXPECT_EQ(V.TypeCode, C.TypeCode);
    EXPECT_EQ(V.Length, C.Length);
    EXPECT_EQ(V.DescriptorType, C.Descriptor);
    EXPECT_EQ(V.ColType, C.Type);
  }
}

TEST(OracleVariablesTest, BufferAreasAreLaidOutAlignedAndUnknownTypesHaveNoData) {
  TZSQLVars Vars;
  AllocateOracleSQLVars(Vars, 3);
  DefineOracleVarTypes(Vars[0], stString, 5, SQLT_STR, true);  // 6 bytes a row, with a length array
  DefineOracleVarTypes(Vars[1], stLong, 0, SQLT_STR, true);
  DefineOracleVarTypes(Vars[2], stUnknown, 4000, SQLT_STR, true);
  // A 2-byte indicator, a 2-byte length and 5 characters with their terminator. The 64-bit integer
  // next has a fixed size and so needs no length entry.
  EXPECT_EQ(CalcBufferSizeOfSQLVar(Vars[0]), 2u + 2u + 6u);
  EXPECT_EQ(CalcBufferSizeOfSQLVar(Vars[1]), 2u + 8u);
  const ub4 Rows = 3;
  // The buffer covers three rows of all variables, with room for the gaps that alignment leaves
  // between areas.
  std::vector<char> Buffer(CalcBufferSize(Vars, Rows));
  char* Entry = Buffer.data();
  // Entry is moved on by each call, so the variables take their places one after another. The
  // check below shows that the last one still ends inside the buffer.
  for (TZSQLVar& V : Vars) SetVariableDataEntrys(Entry, V, Rows);
  EXPECT_LE(Entry, Buffer.data() + Buffer.size());
  ASSERT_NE(Vars[0].oDataSizeArray, nullptr);
  EXPECT_EQ(Vars[1].oDataSizeArray, nullptr);
  // An unknown type has no data area but keeps its indicators, which is enough to bind NULL.
  EXPECT_EQ(Vars[2].Data, nullptr);
  ASSERT_NE(Vars[2].oIndicatorArray, nullptr);
  for (const TZSQLVar& V : Vars) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(V.oIndicatorArray) % 8, 0u);
    if (V.Data) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(V.Data) % 8, 0u);
    }
  }
  // Areas do not overlap: each starts after the previous one's rows.
  EXPECT_GE(reinterpret_cast<char*>(Vars[0].oDataSizeArray), reinterpret_cast<char*>(Vars[0].oIndicatorArray) + 6);
  // The steps are the entry size times three rows: 2 bytes give 6, the 6-byte string 18 and the
  // 8-byte integer 24.
  EXPECT_GE(Vars[0].Data, reinterpret_cast<char*>(Vars[0].oDataSizeArray) + 6);
  EXPECT_GE(reinterpret_cast<char*>(Vars[1].oIndicatorArray), Vars[0].Data + 18);
  EXPECT_GE(reinterpret_cast<char*>(Vars[2].oIndicatorArray), Vars[1].Data + 24);
}

TEST(OracleTypeNamesTest, DictionaryTypeNamesMapToColumnTypes) {
  // Precision and Scale matter for NUMBER. Whole numbers go from byte to small, integer and long
  // as digits grow, and from 20 digits to big decimal. With decimals, 15 digits still give a
  // double and 18 a big decimal. Names match in either case and with a size inside, as in
  // timestamp(6); an unlisted one gives stUnknown.
  struct {
    const char16_t* Name;
    int Precision, Scale;
    TZControlsCodePage CP;
    TZSQLType Expected;
  } Cases[] = {
      {u"VARCHAR2", 0, 0, cCP_UTF8, stString},   {u"nvarchar2", 0, 0, cCP_UTF16, stUnicodeString},
      {u"NUMBER", 2, 0, cCP_UTF8, stByte},        {u"NUMBER", 4, 0, cCP_UTF8, stSmall},
      {u"NUMBER", 9, 0, cCP_UTF8, stInteger},     {u"NUMBER", 10, 0, cCP_UTF8, stLong},
      {u"NUMBER", 20, 0, cCP_UTF8, stBigDecimal}, {u"NUMBER", 0, 0, cCP_UTF8, stDouble},
      {u"NUMBER", 38, 0, cCP_UTF8, stBigDecimal}, {u"NUMBER", 18, 4, cCP_UTF8, stBigDecimal},
      {u"NUMBER", 15, 4, cCP_UTF8, stDouble},     {u"NUMBER", 19, 0, cCP_UTF8, stLong},
      {u"NUMBER", 126, -127, cCP_UTF8, stDouble}, {u"NUMBER", 20, -2, cCP_UTF8, stBigDecimal},
      {u"NUMBER", 10, 2, cCP_UTF8, stDouble},     {u"timestamp(6) with time zone", 0, 0, cCP_UTF8, stTimestamp},
      {u"INTERVAL DAY TO SECOND", 0, 0, cCP_UTF8, stTimestamp},
      {u"DATE", 0, 0, cCP_UTF8, stTimestamp},     {u"RAW", 0, 0, cCP_UTF8, stBytes},
      {u"BFILE", 0, 0, cCP_UTF8, stBinaryStream}, {u"CLOB", 0, 0, cCP_UTF16, stUnicodeStream},
      {u"LONG", 0, 0, cCP_UTF16, stAsciiStream},  {u"XMLTYPE", 0, 0, cCP_UTF8, stUnknown},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ConvertOracleTypeToSQLType(C.Name, C.Precision, C.Scale, C.CP), C.Expected) << U8(C.Name);
}

// The messages of the error check, on a real error handle.
class OracleErrorCheckTest : public ::testing::Test {
 protected:
  // The order matters: the library is loaded first, then the environment is created, and the error
  // handle is allocated from that environment.
  void SetUp() override {
    TTestClient::Get().Reset();
    Driver = MakeRef<TZOracle9iPlainDriver>();
    Driver->Initialize(U16(TMX_ORACLE_TEST_CLIENT));
    ASSERT_EQ(Driver->EnvNlsCreate(Env, OCI_OBJECT, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 873, 873), 0);
    void* Handle = nullptr;
    ASSERT_EQ(Driver->HandleAlloc(Env, Handle, OCI_HTYPE_ERROR, 0, nullptr), 0);
    Err = static_cast<OCIError*>(Handle);
  }
  // The error handle belongs to the environment, so it is freed first.
  void TearDown() override {
    Driver->HandleFree(Err, OCI_HTYPE_ERROR);
    Driver->HandleFree(Env, OCI_HTYPE_ENV);
  }
  // A status with the server's error put on the handle by a call that
  // otherwise succeeds.
  sword ServerError(sword Status, sb4 Code, const char* Text) {
    // This call serves just as a carrier: it returns Status and leaves Code and Text on Err, where
    // CheckOracleError looks for them.
    TTestClient::Get().FailNext("OCINlsNumericInfoGet", Status, Code, Text);
    sb4 Width = 0;
    return Driver->NlsNumericInfoGet(Env, Err, &Width, OCI_NLS_CHARSET_MAXBYTESZ);
  }

  Ref<TZOracle9iPlainDriver> Driver;
  OCIEnv* Env = nullptr;
  OCIError* Err = nullptr;
};

TEST_F(OracleErrorCheckTest, ErrorsRaiseWithTheServerTextCodeAndSQL) {
  const sword Status = ServerError(OCI_ERROR, 942, "ORA-00942: table or view does not exist");
  try {
    CheckOracleError(Driver.get(), Err, Status, lcExecute, "SELECT 1", nullptr);
    FAIL() << "no exception";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), 942);
    // The message joins the name of the status, the server's text, the code and the SQL.
    EXPECT_STREQ(E.what(), "SQL Error: OCI_ERROR: ORA-00942: table or view does not exist Code: 942 SQL: SELECT 1");
  }
  try {
    CheckOracleError(Driver.get(), Err, OCI_NO_DATA, lcExecute, "", nullptr);
    FAIL() << "no exception";
  } catch (const EZSQLException& E) {
    // OCI_NO_DATA brings no server error, so the code is the status value itself, 100, and with an
    // empty SQL the message ends after the status name.
    EXPECT_EQ(E.ErrorCode(), 100);
    EXPECT_STREQ(E.what(), "SQL Error: OCI_NO_DATA");
  }
  EXPECT_NO_THROW(CheckOracleError(Driver.get(), Err, OCI_SUCCESS, lcExecute, "x", nullptr));
}

TEST_F(OracleErrorCheckTest, WarningsAreLoggedAndNotLostDisconnectsIgnoreNotConnected) {
  Ref<TRecordingListener> Listener = MakeRef<TRecordingListener>();
  DriverManager()->AddLoggingListener(Listener);
  const sword Warning = ServerError(OCI_SUCCESS_WITH_INFO, 28002, "ORA-28002: the password will expire");
  EXPECT_NO_THROW(CheckOracleError(Driver.get(), Err, Warning, lcConnect, "CONNECT", nullptr));
  // A warning does not raise, so the log is the one place where it can be seen.
  EXPECT_EQ(Listener->Count("OCI_SUCCESS_WITH_INFO: ORA-28002: the password will expire"), 1);
  const sword Gone = ServerError(OCI_ERROR, 3314, "ORA-03314: channel closed");
  EXPECT_NO_THROW(CheckOracleError(Driver.get(), Err, Gone, lcDisconnect, "DISCONNECT", nullptr));
  // The same status and handle raise for any other action tried here: the error is passed over
  // because the action is a disconnect, not because of its code alone.
  EXPECT_THROW(CheckOracleError(Driver.get(), Err, Gone, lcExecute, "X", nullptr), EZSQLException);
  // The driver manager is shared beyond this test, so the listener has to be taken off again.
  DriverManager()->RemoveLoggingListener(Listener);
}

}  // namespace
}  // namespace tmx::test
