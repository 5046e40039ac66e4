// Oracle statements and result sets end to end through the test client
// library: placeholder rewriting, update counts, array binding and array
// fetching, the limits of string parameters, number, date and LOB columns,
// and procedure calls.
#include "drivers/oracle/ZDbcOracleStatement.h"

#include <gtest/gtest.h>

#include <functional>

#include "drivers/oracle/ZDbcOracle.h"
#include "platform/classes/DateUtils.h"
#include "src/dbc/ZDbcResultSet.h"
#include "tests/drivers/oracle/OracleTestSupport.h"

namespace tmx::test {
namespace {

using namespace oci;

// Runs statements against the test client library and checks both what reaches the server and what
// comes back. Most tests create a table, write rows through a prepared statement or literal SQL,
// and read them back through a result set, so binding and fetching check each other. Where the
// number of round trips matters, the client's call counts are reset just before the step under
// test. The derived fixture adds stored procedures, whose out values are read from the statement
// or from a result set. A test that needs another client version or chunk size replaces the
// connection with a new one.
class OracleStatementTest : public OracleTest {
 protected:
  void SetUp() override {
    OracleTest::SetUp();
    C = Open();
  }
  // Info carries settings for this one statement, such as the fetch buffer size; null leaves the
  // defaults.
  Ref<IZPreparedStatement> Prepare(const std::string& SQL, TStrings* Info = nullptr) {
    return C->PrepareStatementWithParams(U16(SQL), Info);
  }
  // The statement is a temporary that no caller keeps, so the tests read on through the result set
  // alone.
  Ref<IZResultSet> Select(const std::string& SQL) { return C->CreateStatement()->ExecuteQuery(U16(SQL)); }
  // Fills table n with the ids 1 to Count, one execution a row on a single prepared statement.
  void Numbers(int Count) {
    ExecSQL(C.get(), "CREATE TABLE n (id NUMBER(10))");
    Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO n VALUES (?)");
    for (int i = 1; i <= Count; ++i) {
      Insert->SetInt(1, i);
      Insert->ExecuteUpdatePrepared();
    }
  }

  Ref<IZConnection> C;
};

TEST_F(OracleStatementTest, PlaceholdersBecomeNumberedBindNamesOutsideLiteralsAndComments) {
  struct {
    const char* SQL;
    const char* Sent;
  } Cases[] = {
      {"SELECT 1 FROM DUAL", "SELECT 1 FROM DUAL"},
      {"SELECT * FROM T WHERE A = ? AND B = '?'", "SELECT * FROM T WHERE A = :P1 AND B = '?'"},
      {"SELECT \"?\" FROM T -- ?\nWHERE A = ? /* ? */", "SELECT \"?\" FROM T -- ?\nWHERE A = :P1 /* ? */"},
      {"VALUES (?,?,?,?,?,?,?,?,?,?)", "VALUES (:P1,:P2,:P3,:P4,:P5,:P6,:P7,:P8,:P9,:P10)"},
  };
  // The statements are prepared but never executed, so T need not exist and the last text need not
  // be a complete statement. Its ten placeholders check that the numbering goes on to two digits,
  // :P10.
  for (const auto& Case : Cases) {
    Ref<IZPreparedStatement> S = Prepare(Case.SQL);
    EXPECT_EQ(dynamic_cast<TZOraclePreparedStatement*>(S.get())->ASQL(), Case.Sent);
  }
  // A plain statement's text is sent as it stands.
  Ref<IZResultSet> RS = Select("SELECT '?' FROM DUAL");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), u"?");
}

// A query run as an update answers the rows it read.
TEST_F(OracleStatementTest, UpdateCountsOfQueriesAreTheRowsRead) {
  Numbers(5);
  EXPECT_EQ(Prepare("SELECT id FROM n")->ExecuteUpdatePrepared(), 5);
  EXPECT_EQ(Prepare("SELECT id FROM n WHERE id > 99")->ExecuteUpdatePrepared(), 0);
  Ref<IZPreparedStatement> Query = Prepare("SELECT id FROM n");
  // ExecutePrepared answers true when there is a result set to collect and false when there is an
  // update count.
  EXPECT_TRUE(Query->ExecutePrepared());
  ASSERT_TRUE(Query->GetResultSet());
  Ref<IZPreparedStatement> Update = Prepare("UPDATE n SET id = id + 10 WHERE id > ?");
  // The ids are 1 to 5, so 3, 4 and 5 match and become 13, 14 and 15.
  Update->SetInt(1, 2);
  EXPECT_FALSE(Update->ExecutePrepared());
  EXPECT_EQ(Update->GetUpdateCount(), 3);
  // A statement that reads nothing, run as a query, runs once and gives no rows.
  Update->SetInt(1, 12);
  // A statement without rows gives an empty reference here, not an empty result set, so a caller
  // must test it before use.
  EXPECT_FALSE(Update->ExecuteQueryPrepared());
  EXPECT_EQ(Update->GetUpdateCount(), 3);
  // The second run matched 13, 14 and 15 and made them 23, 24 and 25. Without that run no id would
  // be above 20.
  Ref<IZResultSet> RS = Select("SELECT COUNT(*) FROM n WHERE id > 20");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 3);
}

TEST_F(OracleStatementTest, ArraysRunAllTheirRowsInOneExecution) {
  ExecSQL(C.get(), "CREATE TABLE a (id NUMBER(10), name VARCHAR2(20), amount BINARY_DOUBLE)");
  // The arrays are handed over by address below, so they are locals that live past the execution.
  // Their length, three, is the number of rows.
  TIntegerDynArray Ids{1, 2, 3};
  TStringDynArray Names{u"um", u"dois", u"três"};
  TDoubleDynArray Amounts{0.5, 1.5, 2.5};
  TBooleanDynArray NullNames{false, true, false};
  Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO a VALUES (?, ?, ?)");
  Insert->SetDataArray(1, &Ids, stInteger);
  Insert->SetDataArray(2, &Names, stUnicodeString, vtUnicodeString);
  // The flags overrule the values: row 2 is stored as NULL although Names holds "dois" there, as
  // the read at the end shows.
  Insert->SetNullArray(2, stBoolean, &NullNames);
  Insert->SetDataArray(3, &Amounts, stDouble);
  Client().Reset();
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 3);
  // Three rows, one round trip: the update count is the number of rows, not of executions.
  EXPECT_EQ(Client().CallCount("OCIStmtExecute"), 1);
  // A single value among arrays goes into every row.
  TIntegerDynArray MoreIds{4, 5};
  TDoubleDynArray MoreAmounts{4.5, 5.5};
  // Drops the three-row arrays and the null flags before a batch of two rows is bound, so that
  // nothing of the first batch mixes with the second.
  Insert->ClearParameters();
  Insert->SetDataArray(1, &MoreIds, stInteger);
  Insert->SetString(2, u"mesmo");
  Insert->SetDataArray(3, &MoreAmounts, stDouble);
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 2);
  Ref<IZResultSet> Same = Select("SELECT COUNT(*) FROM a WHERE name = 'mesmo'");
  ASSERT_TRUE(Same->Next());
  EXPECT_EQ(Same->GetInt(1), 2);
  // The limit on id keeps out rows 4 and 5 of the second batch.
  Ref<IZResultSet> RS = Select("SELECT id, name, amount FROM a WHERE id <= 3 ORDER BY id");
  const char16_t* Expected[] = {u"um", nullptr, u"três"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(1), i + 1);
    if (Expected[i])
      EXPECT_EQ(RS->GetString(2), Expected[i]);
    else
      EXPECT_TRUE(RS->IsNull(2));
    EXPECT_DOUBLE_EQ(RS->GetDouble(3), Amounts[static_cast<std::size_t>(i)]);
  }
  EXPECT_FALSE(RS->Next());
}

// Rows come in arrays as large as the buffer allows; the last array is
// partial and ends the rows.
TEST_F(OracleStatementTest, RowsAreFetchedInArraysUpToAPartialLastOne) {
  Numbers(25);
  TStringList Info;
  // One row takes a 2-byte indicator and an 8-byte value, so 100 bytes hold ten rows.
  Info.Add("internal_buffer_size=100");  // ten rows of one NUMBER(10) a fetch
  Ref<IZPreparedStatement> Query = Prepare("SELECT id FROM n ORDER BY id", &Info);
  // Reset before the query runs, so a fetch made during the execution would be counted too.
  Client().Reset();
  Ref<IZResultSet> RS = Query->ExecuteQueryPrepared();
  for (int i = 1; i <= 25; ++i) {
    ASSERT_TRUE(RS->Next()) << i;
    EXPECT_EQ(RS->GetInt(1), i);
    // The row number runs on across arrays: row 11 is the first of the second array, yet answers
    // 11.
    EXPECT_EQ(RS->GetRow(), i);
  }
  EXPECT_FALSE(RS->Next());
  // Past the end the row number is one more than the last row, and a further Next leaves the
  // result set there without another fetch.
  EXPECT_EQ(RS->GetRow(), 26);
  EXPECT_FALSE(RS->Next());
  // The 25 rows need three arrays, but the first ten come with the execution. The two fetches
  // bring ten and five, and the short array already marks the end, so no third fetch is made.
  EXPECT_EQ(Client().CallCount("OCIStmtFetch2"), 2);
  // An empty result: the row number is 1 after the end.
  Ref<IZResultSet> Empty = Select("SELECT id FROM n WHERE id < 0");
  EXPECT_FALSE(Empty->Next());
  EXPECT_EQ(Empty->GetRow(), 1);
}

// A string that does not fit in a string parameter is refused, never cut
// (which could split a character and lose data).
TEST_F(OracleStatementTest, StringParametersAreRefusedRatherThanCut) {
  ExecSQL(C.get(), "CREATE TABLE s (v VARCHAR2(4000))");
  Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO s VALUES (?)");
  const UnicodeString Fits(4000, u'x');
  Insert->SetString(1, Fits);
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  // The limit counts bytes, not characters. The second string has 4000 characters, but the euro
  // sign takes three bytes in UTF-8, which makes 3999 + 3 = 4002.
  for (const UnicodeString& TooLong : {UnicodeString(4001, u'x'), UnicodeString(3999, u'x') + u"€"}) {
    Insert->SetString(1, TooLong);
    EXPECT_THROW(Insert->ExecuteUpdatePrepared(), EZSQLException);
  }
  // A refused value must not spoil the statement: the next one that fits goes through without
  // preparing again.
  Insert->SetString(1, u"short");
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  Ref<IZResultSet> RS = Select("SELECT v FROM s ORDER BY length(v) DESC");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), Fits);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), u"short");
  // Just two rows are there, so neither refused string was stored in any form.
  EXPECT_FALSE(RS->Next());
}

// A parameter prepared without a type has no data area: NULL binds, a value
// is refused instead of being written through a missing buffer.
TEST_F(OracleStatementTest, AParameterOfUnknownTypeTakesOnlyNull) {
  ExecSQL(C.get(), "CREATE TABLE u (v VARCHAR2(10))");
  Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO u VALUES (?)");
  Insert->SetNull(1, stUnknown);
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  Insert->SetString(1, u"value");
  EXPECT_THROW(Insert->ExecuteUpdatePrepared(), EZSQLException);
  // A NULL with a known type after the refusal shows that the statement can still be bound and
  // run.
  Insert->SetNull(1, stString);
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  // The two NULLs are counted; the refused value added no row.
  Ref<IZResultSet> RS = Select("SELECT COUNT(*) FROM u WHERE v IS NULL");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 2);
}

// NUMBER(21,0) holds negative values and values beyond 64 bits: it is read
// from its own text; a getter answers the value or raises.
TEST_F(OracleStatementTest, WideIntegerColumnsKeepTheirSignAndDigits) {
  ExecSQL(C.get(), "CREATE TABLE w (id NUMBER(10), v NUMBER(21), p NUMBER(9), l NUMBER(15), d NUMBER(20))");
  ExecSQL(C.get(), "INSERT INTO w VALUES (1, -5, 123456789, 123456789012345, 12345678901234567890)");
  ExecSQL(C.get(), "INSERT INTO w VALUES (2, -9000000000000000001, -1, -1, 1)");
  // The select list leaves out id, so column 1 is v, 2 is p, 3 is l and 4 is d.
  Ref<IZResultSet> RS = Select("SELECT v, p, l, d FROM w ORDER BY id");
  ASSERT_TRUE(RS->Next());
  // The type follows the declared precision, not the value: -5 in a NUMBER(21) is still a big
  // decimal, while nine digits give an integer and fifteen a long.
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(1), stBigDecimal);
  EXPECT_EQ(RS->GetLong(1), -5);
  EXPECT_EQ(RS->GetInt(1), -5);
  // A negative value has no unsigned form, so the getter raises instead of wrapping to a huge
  // number.
  EXPECT_THROW(RS->GetULong(1), EZSQLException);
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(2), stInteger);
  EXPECT_EQ(RS->GetInt(2), 123456789);
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(3), stLong);
  EXPECT_EQ(RS->GetLong(3), 123456789012345LL);
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(4), stBigDecimal);
  // 12345678901234567890 is above 9223372036854775807, the largest signed 64-bit integer.
  EXPECT_THROW(RS->GetLong(4), EZSQLException);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), u"-9000000000000000001");
  // Fits in 64 bits, whose lower bound is -9223372036854775808, but not in the 32 bits of GetInt
  // below.
  EXPECT_EQ(RS->GetLong(1), -9000000000000000001LL);
  EXPECT_THROW(RS->GetInt(1), EZSQLException);
  EXPECT_EQ(RS->GetBigDecimal(1), -9000000000000000001.0L);
}

// Integers of more digits than a double holds read exactly, whatever the
// declared width: as a 64-bit integer when they fit, otherwise raising.
TEST_F(OracleStatementTest, IntegersBeyondADoublesDigitsReadExactly) {
  ExecSQL(C.get(), "CREATE TABLE x (id NUMBER(10), a NUMBER(20), b NUMBER(22), c NUMBER(38), d INTEGER)");
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold: read through one it
  // would come back as 9007199254740992. Column c holds the largest signed 64-bit value.
  ExecSQL(C.get(), "INSERT INTO x VALUES (1, 9007199254740993, -9007199254740993, 9223372036854775807, "
                   "9007199254740993)");
  ExecSQL(C.get(), "INSERT INTO x VALUES (2, 18446744073709551615, 1, 1, 1)");
  Ref<IZResultSet> RS = Select("SELECT a, b, c, d FROM x ORDER BY id");
  ASSERT_TRUE(RS->Next());
  // All four columns report the same type, the INTEGER without a written width included, and none
  // of the values fits in 32 bits.
  for (int Column = 1; Column <= 4; ++Column) {
    SCOPED_TRACE(Column);
    EXPECT_EQ(RS->GetMetaData()->GetColumnType(Column), stBigDecimal);
    EXPECT_THROW(RS->GetInt(Column), EZSQLException);
  }
  EXPECT_EQ(RS->GetLong(1), 9007199254740993LL);
  EXPECT_EQ(RS->GetString(1), u"9007199254740993");
  EXPECT_EQ(RS->GetLong(2), -9007199254740993LL);
  EXPECT_THROW(RS->GetULong(2), EZSQLException);
  EXPECT_EQ(RS->GetLong(3), 9223372036854775807LL);
  // The largest signed value fits in the unsigned range as well, so both getters answer it.
  EXPECT_EQ(RS->GetULong(3), 9223372036854775807ULL);
  EXPECT_EQ(RS->GetLong(4), 9007199254740993LL);
  ASSERT_TRUE(RS->Next());
  // The second row holds 2^64 - 1 in column a, beyond the signed range.
  EXPECT_THROW(RS->GetLong(1), EZSQLException);
}

// Integer getters over text read its digits and raise for what does not
// fit, a negative number for an unsigned getter included.
TEST_F(OracleStatementTest, IntegerGettersOfTextRaiseWhatDoesNotFit) {
  ExecSQL(C.get(), "CREATE TABLE s (v VARCHAR2(40))");
  // The leading blank is part of the stored text; the integer getters skip it and still see the
  // sign.
  ExecSQL(C.get(), "INSERT INTO s VALUES (' -5')");
  Ref<IZResultSet> RS = Select("SELECT v FROM s");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetLong(1), -5);
  EXPECT_EQ(RS->GetInt(1), -5);
  EXPECT_THROW(RS->GetULong(1), EZSQLException);
  EXPECT_THROW(RS->GetUInt(1), EZSQLException);
  EXPECT_THROW(RS->GetByte(1), EZSQLException);
}

// Decimal and currency parameters travel as their exact text in plain
// digits: a text column keeps what was bound, digit for digit.
TEST_F(OracleStatementTest, DecimalAndCurrencyParametersKeepEveryDigit) {
  ExecSQL(C.get(), "CREATE TABLE p (id NUMBER(10), v VARCHAR2(60))");
  Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO p VALUES (?, ?)");
  // Set binds the value as parameter 2; Text is what the text column must then hold. The round and
  // the small numbers would show an exponent if the text were not in plain digits.
  const struct {
    std::function<void(IZPreparedStatement*)> Set;
    const char16_t* Text;
  } Cases[] = {
      {[](IZPreparedStatement* S) { S->SetBigDecimal(2, 12345678901234.5678L); }, u"12345678901234.5678"},
      {[](IZPreparedStatement* S) { S->SetBigDecimal(2, 100000); }, u"100000"},
      {[](IZPreparedStatement* S) { S->SetBigDecimal(2, 0.0001L); }, u"0.0001"},
      {[](IZPreparedStatement* S) { S->SetBigDecimal(2, -2000000); }, u"-2000000"},
      {[](IZPreparedStatement* S) { S->SetCurrency(2, Currency::FromScaled(9007199254740993LL)); },
       u"900719925474.0993"},
  };
  int Id = 0;
  // The id rises with the position in Cases, so ordering by it later pairs the rows with the same
  // cases. The currency is scaled by 10000: 9007199254740993 stands for 900719925474.0993, and a
  // double would lose its last digit.
  for (const auto& Case : Cases) {
    Insert->SetInt(1, ++Id);
    Case.Set(Insert.get());
    EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  }
  Ref<IZResultSet> RS = Select("SELECT v FROM p ORDER BY id");
  for (const auto& Case : Cases) {
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetUnicodeString(1), Case.Text);
  }
}

// A client older than 11.2 has no 8-byte integers: 64-bit values keep every
// digit both ways all the same.
TEST_F(OracleStatementTest, SixtyFourBitValuesKeepTheirDigitsWithAnOlderClient) {
  Client().SetClientVersion(10, 2);
  // The connection from SetUp was opened with the earlier client version, so the new one takes
  // effect through a new connection.
  C = Open();
  // Version 11.2 is written as 11002000, with three digits each for the minor and the last part.
  ASSERT_LT(C->GetClientVersion(), 11002000);
  ExecSQL(C.get(), "CREATE TABLE o (v NUMBER(19))");
  Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO o VALUES (?)");
  // The smallest 64-bit value is written as a subtraction because 9223372036854775808 alone does
  // not fit in a signed literal. It is also the longest as text, a sign and 19 digits.
  for (std::int64_t V : {1234567890123456789LL, -9223372036854775807LL - 1}) {
    Insert->SetLong(1, V);
    EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  }
  Ref<IZResultSet> RS = Select("SELECT v FROM o ORDER BY v DESC");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetLong(1), 1234567890123456789LL);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetLong(1), -9223372036854775807LL - 1);
}

// Dates read from text are NULL only when the text does not read: midnight
// and the day 0 (1899-12-30) are values.
TEST_F(OracleStatementTest, DatesReadFromTextAreNullOnlyWhenTheyDoNotRead) {
  ExecSQL(C.get(), "CREATE TABLE d (id NUMBER(10), t VARCHAR2(30), dt DATE)");
  ExecSQL(C.get(), "INSERT INTO d VALUES (1, '2024-02-29 00:00:00', '2024-02-29 10:05:07')");
  ExecSQL(C.get(), "INSERT INTO d VALUES (2, '1899-12-30', '1899-12-30 00:00:00')");
  ExecSQL(C.get(), "INSERT INTO d VALUES (3, 'no date', NULL)");
  Ref<IZResultSet> RS = Select("SELECT t, dt FROM d ORDER BY id");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetTimestamp(1), EncodeDate(2024, 2, 29));
  EXPECT_FALSE(RS->WasNull());
  // Midnight is time 0, the same number a NULL gives. WasNull tells them apart, and it speaks of
  // the last value read, so it is asked straight after each getter.
  EXPECT_EQ(RS->GetTime(1), 0);
  EXPECT_FALSE(RS->WasNull());
  const TDateTime Expected = EncodeDateTime(2024, 2, 29, 10, 5, 7, 0);
  // A date is a count of days in a floating-point number, so times are compared with a tolerance:
  // 1e-9 of a day is under a tenth of a millisecond.
  EXPECT_NEAR(RS->GetTimestamp(2), Expected, 1e-9);
  EXPECT_EQ(RS->GetDate(2), EncodeDate(2024, 2, 29));
  EXPECT_NEAR(RS->GetTime(2), Expected - EncodeDate(2024, 2, 29), 1e-9);
  ASSERT_TRUE(RS->Next());
  // Day 0 also answers 0 and is a value; the unreadable text in row 3 answers the same 0 but with
  // WasNull set.
  EXPECT_EQ(RS->GetDate(1), 0);
  EXPECT_FALSE(RS->WasNull());
  EXPECT_EQ(RS->GetTimestamp(2), 0);
  EXPECT_FALSE(RS->WasNull());
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetDate(1), 0);
  EXPECT_TRUE(RS->WasNull());
  EXPECT_TRUE(RS->IsNull(2));
}

TEST_F(OracleStatementTest, CharColumnsLoseTheirPaddingAndDoublesReadBackExactly) {
  ExecSQL(C.get(), "CREATE TABLE c (id NUMBER(10), f CHAR(5), g BINARY_DOUBLE)");
  ExecSQL(C.get(), "INSERT INTO c VALUES (1, 'ab', 0.1)");
  // Five blanks in a CHAR(5) are nothing but padding. They read as an empty string, which must not
  // be reported as NULL.
  ExecSQL(C.get(), "INSERT INTO c VALUES (2, '     ', -1.25e300)");
  Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO c VALUES (3, 'x', ?)");
  // The sum is not the double nearest to 0.3. It takes 17 digits to write it so that it reads back
  // as the same number, which the last check expects.
  Insert->SetDouble(1, 0.1 + 0.2);
  Insert->ExecuteUpdatePrepared();
  Ref<IZResultSet> RS = Select("SELECT f, g FROM c ORDER BY id");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), u"ab");
  EXPECT_EQ(RS->GetString(2), u"0.1");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), u"");
  EXPECT_FALSE(RS->WasNull());
  EXPECT_EQ(RS->GetString(2), u"-1.25e+300");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(2), u"0.30000000000000004");
}

// Large objects are written and read in chunk-sized pieces.
TEST_F(OracleStatementTest, LargeObjectsAreWrittenAndReadInPieces) {
  // Opens a new connection with a small chunk size, so modest values already need several pieces.
  C = Open("chunk_size=1000");
  ExecSQL(C.get(), "CREATE TABLE l (id NUMBER(10), b BLOB, c CLOB)");
  TBytes Bytes(10000);
  // The pattern repeats every 251 bytes, which does not divide the chunk of 1000, so a piece that
  // is lost, repeated or put in the wrong place changes the content.
  for (std::size_t i = 0; i < Bytes.size(); ++i) Bytes[i] = static_cast<std::uint8_t>(i * 31 % 251);
  UnicodeString Text;
  // Mixes characters of one, two, three and four UTF-8 bytes, so the count of bytes differs from
  // the count of UTF-16 units that the CLOB is created with.
  for (int i = 0; i < 800; ++i) Text += u"linha ä€😀 ";
  Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO l VALUES (?, ?, ?)");
  Insert->SetInt(1, 1);
  Insert->SetBlob(2, stBinaryStream, TZAbstractBlob::CreateWithData(Bytes.data(), 10000));
  Insert->SetBlob(3, stUnicodeStream, TZAbstractCLob::CreateWithData(Text.data(), Text.size(), nullptr));
  Client().Reset();
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  const std::size_t TextBytes = U8(Text).size();
  // The 10000 bytes take ten writes. The text is 800 times 16 bytes, 12800, and adding 999 before
  // dividing rounds up to 13, so 23 writes in all.
  EXPECT_EQ(Client().CallCount("OCILobWrite"), static_cast<int>(10 + (TextBytes + 999) / 1000));
  Insert->SetInt(1, 2);
  // Empty objects are bound without data; they must come back as empty values below, not as NULL.
  Insert->SetBlob(2, stBinaryStream, TZAbstractBlob::CreateWithData(nullptr, 0));
  Insert->SetBlob(3, stUnicodeStream, TZAbstractCLob::CreateWithData(u"", 0, nullptr));
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  Client().Reset();
  Ref<IZResultSet> RS = Select("SELECT b, c FROM l ORDER BY id");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetBlob(1)->GetBytes(), Bytes);
  EXPECT_EQ(RS->GetBlob(2)->GetUnicodeString(), Text);
  EXPECT_EQ(RS->GetString(2), Text);
  // A lower bound only, since the text is read twice above, once as a blob and once as a string.
  EXPECT_GE(Client().CallCount("OCILobRead"), static_cast<int>(TextBytes / 1000));
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetBlob(2)->GetUnicodeString(), u"");
  EXPECT_EQ(RS->GetBytes(1), TBytes());
}

// An execution the server refuses raises with the server's error; the
// statement stays prepared, its temporary LOBs released, and runs again.
TEST_F(OracleStatementTest, AFailedExecutionLeavesTheStatementUsable) {
  ExecSQL(C.get(), "CREATE TABLE f (id NUMBER(10), b BLOB)");
  Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO f VALUES (?, ?)");
  const TBytes Bytes{1, 2, 3};
  Insert->SetInt(1, 1);
  Insert->SetBlob(2, stBinaryStream, TZAbstractBlob::CreateWithData(Bytes.data(), 3));
  // Reset after preparing, so the counts below start with the first execution.
  Client().Reset();
  Client().FailNext("OCIStmtExecute", OCI_ERROR, 3113, "ORA-03113: end-of-file on communication channel");
  try {
    Insert->ExecuteUpdatePrepared();
    FAIL() << "no error";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), 3113);
  }
  // The one BLOB parameter needed one temporary LOB, and it is freed although the execution
  // failed.
  EXPECT_EQ(Client().CallCount("OCILobFreeTemporary"), 1);
  // No parameter is set again: the statement still holds the id and the blob, and the bytes read
  // back at the end show that it sends them whole.
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  // The count began after PrepareStatementWithParams, so the server-side prepare happens at the
  // first execution and is kept across the failure.
  EXPECT_EQ(Client().CallCount("OCIStmtPrepare"), 1);  // prepared once for both runs
  Ref<IZResultSet> RS = Select("SELECT b FROM f");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetBytes(1), Bytes);
}

class OracleCallableTest : public OracleStatementTest {
 protected:
  // Calls OracleTest::SetUp directly, passing over the parent's own, so the procedures are
  // registered before the one connection is opened. In the registered queries ?1 and ?2 count the
  // IN parameters alone: in TMX_GREET the name is ?1 although it is the second parameter. The
  // selected columns supply the out values in order.
  void SetUp() override {
    OracleTest::SetUp();
    Client().RegisterProcedure("TMX_ADD", "A IN NUMBER; B IN NUMBER; S OUT NUMBER; T OUT VARCHAR2",
                               "SELECT ?1 + ?2, 'sum ' || (?1 + ?2)");
    Client().RegisterProcedure("TMX_GREET", "RETURN VARCHAR2; NAME IN VARCHAR2", "SELECT 'olá ' || ?1");
    Client().RegisterProcedure("TMX_STAMP", "RETURN TIMESTAMP", "SELECT '2024-02-29 13:30:07.123456789'");
    Client().RegisterProcedure("TMX_NOTHING", "R OUT VARCHAR2", "SELECT NULL");
    Client().RegisterProcedure("AÇÃO", "R OUT VARCHAR2", "SELECT 'feito'");
    Client().RegisterProcedure("TMX_TEXT", "N IN NUMBER; R OUT CLOB", "SELECT substr('texto longo', 1, ?1)");
    Client().RegisterProcedure("TMX_RAW", "N IN NUMBER; R OUT RAW", "SELECT substr(x'00ff10417f', 1, ?1)");
    C = Open();
  }
};

TEST_F(OracleCallableTest, ProceduresAndFunctionsReturnTheirOutValues) {
  Ref<IZCallableStatement> Add = C->PrepareCall(u"TMX_ADD");
  Add->RegisterParamType(1, pctIn);
  Add->RegisterParamType(2, pctIn);
  Add->RegisterParamType(3, pctOut);
  Add->RegisterParamType(4, pctOut);
  Add->RegisterOutParameter(3, stInteger);
  Add->RegisterOutParameter(4, stString);
  Add->SetInt(1, 40);
  Add->SetInt(2, 2);
  Add->ExecuteUpdatePrepared();
  EXPECT_EQ(Add->GetInt(3), 42);
  EXPECT_EQ(Add->GetString(4), u"sum 42");
  // Parameter 2 keeps its value from the first run, so the sum is 1 + 2, and the out value is the
  // new one.
  Add->SetInt(1, 1);
  Add->ExecuteUpdatePrepared();
  EXPECT_EQ(Add->GetInt(3), 3);

  Ref<IZCallableStatement> Greet = C->PrepareCall(u"TMX_GREET");
  // The function's result takes position 1, so its first argument is set as parameter 2.
  Greet->RegisterParamType(1, pctReturn);
  Greet->RegisterOutParameter(1, stString);
  Greet->SetString(2, u"mundo");
  // Run as a query, the call offers its out values as a result set of exactly one row.
  Ref<IZResultSet> RS = Greet->ExecuteQueryPrepared();
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), u"olá mundo");
  EXPECT_FALSE(RS->Next());

  Ref<IZCallableStatement> Stamp = C->PrepareCall(u"TMX_STAMP");
  Stamp->RegisterParamType(1, pctReturn);
  Stamp->RegisterOutParameter(1, stTimestamp);
  Stamp->ExecuteUpdatePrepared();
  // The server's fraction is .123456789, but the value stops at milliseconds. The tolerance of
  // 1e-10 of a day is about nine microseconds, so the dropped 0.456789 ms would be noticed.
  EXPECT_NEAR(Stamp->GetTimestamp(1), EncodeDateTime(2024, 2, 29, 13, 30, 7, 123), 1e-10);

  // A name outside ASCII reaches the server whole.
  Ref<IZCallableStatement> Action = C->PrepareCall(u"AÇÃO");
  Action->RegisterOutParameter(1, stString);
  Action->ExecuteUpdatePrepared();
  EXPECT_EQ(Action->GetString(1), u"feito");

  Ref<IZCallableStatement> Nothing = C->PrepareCall(u"TMX_NOTHING");
  Nothing->RegisterOutParameter(1, stString);
  Nothing->ExecuteUpdatePrepared();
  EXPECT_TRUE(Nothing->IsNull(1));
}

// LOB out values are read into the value; every descriptor the call laid
// out goes with the statement.
TEST_F(OracleCallableTest, LobOutValuesAreReadAndTheirDescriptorsFreed) {
  // Counted with the connection already open, so whatever is left over at the end belongs to the
  // statement.
  const int Before = Client().LiveObjects();
  {
    Ref<IZCallableStatement> Text = C->PrepareCall(u"TMX_TEXT");
    Text->RegisterParamType(1, pctIn);
    Text->RegisterParamType(2, pctOut);
    Text->RegisterOutParameter(2, stAsciiStream);
    // The second text is longer than the first, five characters and then all eleven, so a value or
    // length left from the earlier run would show.
    for (int N : {5, 11}) {
      Text->SetInt(1, N);
      Text->ExecuteUpdatePrepared();
      Ref<IZBlob> Clob = Supports<IZBlob>(Text->GetValue(2).VInterface);
      ASSERT_TRUE(Clob);
      EXPECT_TRUE(Clob->IsClob());
      EXPECT_EQ(Clob->GetUnicodeString(), UnicodeString(u"texto longo").substr(0, static_cast<std::size_t>(N)));
    }
    // The close, together with the end of the block that drops the last references, comes before
    // the objects are counted again.
    Text->Close();
  }
  EXPECT_EQ(Client().LiveObjects(), Before);
}

// Registering a parameter again replaces its registration: the out values
// keep one place each.
TEST_F(OracleCallableTest, RegisteringAParameterAgainReplacesItsRegistration) {
  Ref<IZCallableStatement> Greet = C->PrepareCall(u"TMX_GREET");
  Greet->RegisterParamType(1, pctReturn);
  Greet->RegisterParamType(1, pctReturn);
  Greet->RegisterOutParameter(1, stString);
  Greet->RegisterOutParameter(1, stString);
  // Registered first as out and then as in: the later direction counts, so the parameter must not
  // appear among the out values.
  Greet->RegisterParamType(2, pctOut);
  Greet->RegisterParamType(2, pctIn);
  Greet->SetString(2, u"mundo");
  Ref<IZResultSet> RS = Greet->ExecuteQueryPrepared();
  ASSERT_TRUE(RS->Next());
  // One column, the function's result. A leftover from the repeated registrations would add
  // another.
  EXPECT_EQ(RS->GetMetaData()->GetColumnCount(), 1);
  EXPECT_EQ(RS->GetString(1), u"olá mundo");
  EXPECT_EQ(Greet->GetString(1), u"olá mundo");
}

// Bytes out values are read back, each execution's own.
TEST_F(OracleCallableTest, BytesOutValuesAreReadBack) {
  Ref<IZCallableStatement> Raw = C->PrepareCall(u"TMX_RAW");
  Raw->RegisterParamType(1, pctIn);
  Raw->RegisterParamType(2, pctOut);
  Raw->RegisterOutParameter(2, stBytes);
  // The second run is shorter than the first, so it must bring its own length. The data starts
  // with a zero byte, which would end it at once if it were handled as text.
  for (int N : {5, 2}) {
    Raw->SetInt(1, N);
    Raw->ExecuteUpdatePrepared();
    const TBytes Expected = TBytes{0x00, 0xff, 0x10, 0x41, 0x7f};
    EXPECT_EQ(Raw->GetBytes(2), TBytes(Expected.begin(), Expected.begin() + N));
  }
}

TEST_F(OracleCallableTest, CallTextsNameEveryEntryAndPutTheResultFirst) {
  // Without metadata the call text is built from the registered parameters alone, so P, F and Q
  // need not exist on the server.
  C->SetUseMetadata(false);
  Ref<IZCallableStatement> P = C->PrepareCall(u"P");
  P->RegisterParamType(1, pctIn);
  P->RegisterParamType(2, pctOut);
  P->SetInt(1, 1);
  P->RegisterOutParameter(2, stInteger);
  // Binds are named by direction and position: :p1 goes in, :pOut2 comes out. A function's result
  // moves in front of the call as an assignment, and a call without parameters keeps its empty
  // brackets.
  EXPECT_EQ(dynamic_cast<TZOracleCallableStatement*>(P.get())->GetProcedureSql(), u"BEGIN P(:p1,:pOut2); END;");
  Ref<IZCallableStatement> F = C->PrepareCall(u"F");
  F->RegisterParamType(1, pctReturn);
  F->RegisterOutParameter(1, stInteger);
  F->SetInt(2, 5);
  EXPECT_EQ(dynamic_cast<TZOracleCallableStatement*>(F.get())->GetProcedureSql(),
            u"BEGIN  :pOut1 := F(:p2); END;");
  EXPECT_EQ(dynamic_cast<TZOracleCallableStatement*>(C->PrepareCall(u"Q").get())->GetProcedureSql(),
            u"BEGIN Q(); END;");
  // Package members: one block per member, the result first, names quoted.
  C->SetUseMetadata(true);
  Ref<IZCallableStatement> Pkg = C->PrepareCall(u"PKG");
  auto* Named = dynamic_cast<TZOracleCallableStatement*>(Pkg.get());
  Pkg->RegisterParamType(1, pctIn);
  Pkg->RegisterParamType(2, pctReturn);
  Pkg->RegisterParamType(3, pctIn);
  // This index starts at 0 while RegisterParamType starts at 1, so 0 here is parameter 1 above.
  // The part before the dot is the package member, which decides the block the parameter goes
  // into.
  Named->RegisterParamTypeAndName(0, u"NUMBER", u"F.X", 0, 0);
  Named->RegisterParamTypeAndName(1, u"NUMBER", u"F.RESULT", 0, 0);
  Named->RegisterParamTypeAndName(2, u"NUMBER", u"g.Y", 0, 0);
  Named->Prepare();
  // F's result was registered second but stands first in its block. Bind names are member and
  // parameter without the dot, and the lower-case g is quoted to keep its case.
  EXPECT_EQ(Named->GetProcedureSql(), u"BEGIN\r\nBEGIN  :FRESULT := PKG.F(:FX); END;\r\nBEGIN PKG.\"g\"(:gY); END;\r\nEND;");
}

}  // namespace
}  // namespace tmx::test
