// The ADO-like object model over ODBC, end to end on an SQLite file and the
// private MariaDB and PostgreSQL servers: connect, execute, client cursors,
// several recordsets, parameters, transactions, and the variant's
// conversions.
#include <gtest/gtest.h>

#include <string>

#include "drivers/ado/ZAdoObjects.h"
#include "tests/drivers/ado/AdoTestSupport.h"

namespace tmx::test {
namespace {

using namespace tmx::ado;

// Widens byte by byte, one UTF-16 unit each, so it is right for ASCII only: a two-byte UTF-8 "ç"
// would become two units. Texts beyond ASCII are therefore written as u"" literals in these tests.
UnicodeString U(const std::string& S) {
  return UnicodeString(S.begin(), S.end());
}

// One parameter of the suite. ConnectionString fills its argument and returns false when the
// source cannot be had, in which case the text must not be used.
struct DataSource {
  const char* Name;
  bool (*ConnectionString)(std::string&);
};

// The folder is made at the first call and kept for the rest of the process, so the SQLite tests
// share one objects.db. A table left by one test is there for the next.
const TTempFolder& Folder() {
  static const TTempFolder F("tmx-ado");
  return F;
}

bool SQLiteSource(std::string& Text) {
  Text = SQLiteOdbc(Folder().File("objects.db"));
  return true;
}

class AdoObjectsTest : public ::testing::TestWithParam<DataSource> {
 protected:
  // The driver environment must be set before Open. The table is dropped before it is made because
  // a run that broke off may have left it in the database.
  void SetUp() override {
    UseTestOdbcDrivers();
    std::string Text;
    // A fatal failure here makes gtest skip the test body but still run TearDown, with Conn never
    // opened.
    ASSERT_TRUE(GetParam().ConnectionString(Text));
    Conn.Open(U(Text), u"", u"");
    Exec("DROP TABLE IF EXISTS ado_obj");
    Exec("CREATE TABLE ado_obj (id INT PRIMARY KEY, name VARCHAR(40), amount DECIMAL(20,4), big BIGINT)");
  }
  void TearDown() override {
    // Without the state check, a SetUp that failed before Open would add a second error from the
    // closed connection.
    if (Conn.State() == adStateOpen) Exec("DROP TABLE IF EXISTS ado_obj");
  }
  int Exec(const std::string& SQL) {
    // Starts at -1 so that a call that sets no count is not taken for one that changed 0 rows.
    int Affected = -1;
    Conn.Execute(U(SQL), Affected, adExecuteNoRecords);
    return Affected;
  }
  std::unique_ptr<Recordset> Query(const std::string& SQL) {
    int Affected = -1;
    return Conn.Execute(U(SQL), Affected, adOptionUnspecified);
  }

  Connection Conn;
};

TEST_P(AdoObjectsTest, RowsComeBackWithACursorThatMovesBothWays) {
  EXPECT_EQ(Exec("INSERT INTO ado_obj VALUES (1, 'one', 1.5, 10), (2, 'two', -2.25, 20), (3, NULL, 0, 30)"),
            3);
  auto R = Query("SELECT id, name, amount, big FROM ado_obj ORDER BY id");
  ASSERT_EQ(R->State(), adStateOpen);
  EXPECT_EQ(R->RecordCount(), 3);
  // F is fetched once and read again after each move: its values must follow the current row, as
  // the checks after MoveNext show.
  Fields F = R->GetFields();
  ASSERT_EQ(F.Count(), 4);
  EXPECT_EQ(F.Item(1).Name(), u"name");
  EXPECT_EQ(F.Item(0).Value().AsInt64(), 1);
  EXPECT_EQ(F.Item(1).Value().AsString(), u"one");
  // Only three characters are compared, as sources may differ in the closing zeros they give a
  // DECIMAL(20,4), such as "1.5" or "1.5000".
  EXPECT_EQ(F.Item(2).Value().AsDecimal().ToText().substr(0, 3), "1.5");
  EXPECT_EQ(F.Item(2).Value().AsDouble(), 1.5);
  R->MoveNext();
  EXPECT_EQ(F.Item(2).Value().AsDouble(), -2.25);
  // An offset of 0 from the last row is the last row itself; positions count from 1, hence 3.
  R->Move(0, adBookmarkLast);
  EXPECT_EQ(R->AbsolutePosition(), 3);
  EXPECT_TRUE(F.Item(1).Value().IsNullOrEmpty());
  // One step past the last row is Eof, not an error. There is no current row there, so reading a
  // value raises.
  R->MoveNext();
  EXPECT_TRUE(R->Eof());
  EXPECT_THROW(F.Item(0).Value(), EOleException);
  // Ten rows back from row 3 lies before the first row: the cursor stops at Bof and does not
  // raise.
  R->Move(-10, adBookmarkLast);
  EXPECT_TRUE(R->Bof());
}

TEST_P(AdoObjectsTest, SortOrdersTheRowsInMemory) {
  Exec("INSERT INTO ado_obj (id, name, amount) VALUES (1, 'b', 2), (2, 'a', 2), (3, NULL, 1), (4, 'c', 3)");
  auto R = Query("SELECT id, name, amount FROM ado_obj ORDER BY id");
  // Id 4 leads with amount 3. Ids 1 and 2 tie at 2, so the name decides and 'a' (2) precedes 'b'
  // (1). Id 3 with amount 1 comes last.
  R->Sort(u"amount DESC, name");
  std::vector<std::int64_t> Ids;
  for (R->MoveFirst(); !R->Eof(); R->MoveNext()) Ids.push_back(R->GetFields().Item(0).Value().AsInt64());
  EXPECT_EQ(Ids, (std::vector<std::int64_t>{4, 2, 1, 3}));
  // The loop above left the cursor at Eof; sorting puts it back on the first row. NULL sorts
  // before every text when ascending, so that row is id 3.
  R->Sort(u"name asc");
  EXPECT_TRUE(R->GetFields().Item(1).Value().IsNullOrEmpty());
  EXPECT_EQ(R->AbsolutePosition(), 1);
  EXPECT_THROW(R->Sort(u"nothing"), EOleException);
}

TEST_P(AdoObjectsTest, ParametersBindEveryKindAndAnUnsignedKeepsItsValue) {
  Command C;
  C.SetActiveConnection(&Conn);
  C.SetCommandText(u"INSERT INTO ado_obj (id, name, amount, big) VALUES (?, ?, ?, ?)");
  C.SetPrepared(true);
  // A reference to the command's own list, so values changed through it later reach the next
  // Execute. The markers are bound by position: the order of the Append calls must match the
  // column list.
  Parameters& P = C.GetParameters();
  P.Append(C.CreateParameter(u"id", adInteger, adParamInput, 0, OleVariant::FromInt(7)));
  P.Append(C.CreateParameter(u"name", adVarWChar, adParamInput, 40, OleVariant::FromString(u"O'Brien ção")));
  // Built from text so that the value never passes through a double. Its four places are just what
  // the column keeps, so the same text can be expected back.
  TDecimal D = TDecimal::FromText("-1234567.5678");
  P.Append(C.CreateParameter(u"amount", adDecimal, adParamInput, 0, OleVariant::FromDecimal(D)));
  P.Append(C.CreateParameter(u"big", adBigInt, adParamInput, 0, OleVariant::FromInt64(INT64_MIN)));
  int Affected = -1;
  C.Execute(Affected, adExecuteNoRecords);
  EXPECT_EQ(Affected, 1);
  // The prepared command runs again with new values.
  P.Item(0).Value = OleVariant::FromInt(8);
  // Only id and big change between the runs; name and amount keep their first values. The
  // parameter stays adBigInt while its value becomes NULL.
  P.Item(3).Value = OleVariant::Null();
  C.Execute(Affected, adExecuteNoRecords);
  auto R = Query("SELECT id, name, amount, big FROM ado_obj ORDER BY id");
  ASSERT_EQ(R->RecordCount(), 2);
  Fields F = R->GetFields();
  EXPECT_EQ(F.Item(1).Value().AsString(), u"O'Brien ção");
  EXPECT_EQ(F.Item(2).Value().AsDecimal().ToText(), "-1234567.5678");
  EXPECT_EQ(F.Item(3).Value().AsInt64(), INT64_MIN);
  R->MoveNext();
  EXPECT_EQ(F.Item(0).Value().AsInt64(), 8);
  EXPECT_TRUE(F.Item(3).Value().IsNullOrEmpty());
}

TEST_P(AdoObjectsTest, TransactionsCommitAndRollBack) {
  Conn.BeginTrans();
  Exec("INSERT INTO ado_obj (id) VALUES (1)");
  Conn.RollbackTrans();
  // The recordset is a temporary and is gone at the end of the statement, so it is not held open
  // across the next BeginTrans.
  EXPECT_EQ(Query("SELECT id FROM ado_obj")->RecordCount(), 0);
  Conn.BeginTrans();
  Exec("INSERT INTO ado_obj (id) VALUES (2)");
  Conn.CommitTrans();
  EXPECT_EQ(Query("SELECT id FROM ado_obj")->RecordCount(), 1);
  // The commit above ended the transaction, so a second one has nothing to end and raises.
  EXPECT_THROW(Conn.CommitTrans(), EOleException);
}

TEST_P(AdoObjectsTest, AFailedStatementRaisesTheSourcesMessage) {
  try {
    Query("SELEKT 1");
    // Reached only when the bad statement raised nothing. A try block is used in place of
    // EXPECT_THROW because the message is looked at too.
    FAIL() << "no error";
  } catch (const EOleException& E) {
    EXPECT_FALSE(std::string(E.what()).empty());
  }
}

// The names become part of the test names, where gtest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, AdoObjectsTest,
                         ::testing::Values(DataSource{"SQLite", SQLiteSource},
                                           DataSource{"MariaDB", MariaDbOdbc},
                                           DataSource{"PostgreSQL", PostgreSqlOdbc}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Stands outside the fixture, so it sets the drivers and opens its connection itself. It needs no
// table.
TEST(AdoObjectsMariaDbTest, SeveralRecordsetsOfOneBatchComeInOrder) {
  UseTestOdbcDrivers();
  std::string Text;
  ASSERT_TRUE(MariaDbOdbc(Text));
  Connection Conn;
  Conn.Open(U(Text), u"", u"");
  int Affected = -1;
  auto R = Conn.Execute(u"SELECT 1 AS a; SELECT 'x' AS b, 2 AS c", Affected, adOptionUnspecified);
  ASSERT_EQ(R->State(), adStateOpen);
  EXPECT_EQ(R->GetFields().Item(0).Value().AsInt64(), 1);
  // Each further recordset is asked of the one before it. After the last, the answer is an empty
  // pointer and not a closed recordset.
  auto Next = R->NextRecordset(Affected);
  ASSERT_TRUE(Next);
  ASSERT_EQ(Next->State(), adStateOpen);
  EXPECT_EQ(Next->GetFields().Item(0).Value().AsString(), u"x");
  EXPECT_FALSE(Next->NextRecordset(Affected));
}

TEST(AdoVariantTest, DecimalUsesAll96BitsAndRaisesOnOverflow) {
  // 2^64 + 5 needs the high 32 bits.
  const TDecimal Big = TDecimal::FromText("18446744073709551621");
  // The value is 1 * 2^64 + 5: the high part holds 1 and the low part 5.
  EXPECT_EQ(Big.Hi32, 1u);
  EXPECT_EQ(Big.Lo64, 5u);
  EXPECT_EQ(Big.ToText(), "18446744073709551621");
  EXPECT_THROW(Big.ToInt64(), EOleException);
  EXPECT_THROW(Big.ToUInt64(), EOleException);
  // Doubles just above 2^64 lie 4096 apart, so the literal itself is rounded; the tolerance covers
  // that step.
  EXPECT_NEAR(static_cast<double>(Big.ToLongDouble()), 18446744073709551621.0, 1e4);
  // 2^63 is a valid unsigned value, not a negative one.
  const TDecimal Edge = TDecimal::FromText("9223372036854775808");
  EXPECT_EQ(Edge.ToUInt64(), 9223372036854775808ull);
  EXPECT_THROW(Edge.ToInt64(), EOleException);
  // -2^63 fits a signed 64-bit integer although +2^63 does not, so the range check must look at
  // the sign.
  EXPECT_EQ(TDecimal::FromText("-9223372036854775808").ToInt64(), INT64_MIN);
  EXPECT_EQ(TDecimal::FromText("-123.45").ToText(), "-123.45");
  EXPECT_EQ(TDecimal::FromText("0.05").ToText(), "0.05");
  EXPECT_THROW(TDecimal::FromText("79228162514264337593543950336"), EOleException);  // 2^96
  EXPECT_THROW(TDecimal::FromText("12a"), EOleException);
}

// Number text with an exponent reads as the decimal it names; a double
// becomes the decimal of its shortest text.
TEST(AdoVariantTest, DecimalsReadAnExponent) {
  const struct {
    const char* Text;
    const char* Decimal;
  } Cases[] = {{"1e+05", "100000"}, {"2E6", "2000000"}, {"1e-04", "0.0001"}, {"-2.5e-3", "-0.0025"},
               {"1.25e1", "12.5"},  {"0e5", "0"},       {" 7e0 ", "7"},      {"12.5", "12.5"}};
  for (const auto& Case : Cases) EXPECT_EQ(TDecimal::FromText(Case.Text).ToText(), Case.Decimal) << Case.Text;
  // The first four are malformed; "1e40" is well formed but beyond the largest decimal, 2^96 - 1.
  for (const char* Bad : {"1e", "e5", "1e+", "1e5x", "1e40"})
    EXPECT_THROW(TDecimal::FromText(Bad), EOleException) << Bad;
  EXPECT_EQ(OleVariant::FromDouble(1e20).AsDecimal().ToText(), "100000000000000000000");
  // The double nearest to 0.1 is slightly above it; going through the shortest text keeps those
  // stray digits out of the decimal.
  EXPECT_EQ(OleVariant::FromDouble(0.1).AsDecimal().ToText(), "0.1");
  EXPECT_EQ(OleVariant::FromDouble(123456789.123).AsDecimal().ToText(), "123456789.123");
}

// Every text whose value a decimal holds is read, whatever its leading
// zeros, closing zeros or exponent; a malformed exponent is no number.
TEST(AdoVariantTest, DecimalsReadEveryTextThatFits) {
  // A result has at most 28 places, and its digits read as one integer must not pass 2^96 - 1 =
  // 79228162514264337593543950335. So "10." with 28 zeros keeps 27 of them, and
  // "9999999999999999999900000000.0" loses its ".0", since one more digit would pass the limit. In
  // the text ending in 03359 the 9 is dropped without rounding up, as ...0336 would be 2^96.
  const std::string TwentyEightZeros(28, '0');
  const struct {
    std::string Text;
    std::string Decimal;
  } Cases[] = {{"0e41", "0"},
               {"-0e99999999999", "0"},
               {"10." + TwentyEightZeros, "10.000000000000000000000000000"},
               {"0.1" + TwentyEightZeros + "e1", "1.0000000000000000000000000000"},
               {"12.50", "12.50"},
               {"7.9228162514264337593543950335", "7.9228162514264337593543950335"},
               {"7.92281625142643375935439503359", "7.9228162514264337593543950335"},
               {"79228162514264337593543950335", "79228162514264337593543950335"},
               {"000000000000000000000000000000000012.5", "12.5"},
               {"1e-99999", "0"},
               {"7.9228162514264337593543950335e28", "79228162514264337593543950335"},
               // Closing zeros left by the cut of the 29th place go as well.
               {"10.00000000000000000000000000001", "10.000000000000000000000000000"},
               {"670.000000000000000000000000000002", "670.00000000000000000000000000"},
               {"9999999999999999999900000000.0", "9999999999999999999900000000"},
               // An exponent as long as the digits it moves.
               {"1" + std::string(100002, '0') + "e-100001", "10." + std::string(27, '0')},
               {"-0." + std::string(100000, '0') + "1e100002", "-10"}};
  for (const auto& Case : Cases) EXPECT_EQ(TDecimal::FromText(Case.Text).ToText(), Case.Decimal) << Case.Text;
  for (const char* Bad : {"1e+-5", "1e-+5", "1e--5", "1e++5", "1e 5"})
    EXPECT_THROW(TDecimal::FromText(Bad), EOleException) << Bad;
  // The first text is exactly 2^96, one too many. The sign is held apart from the digits, so the
  // negative limit is the same size.
  for (const char* Big :
       {"7.9228162514264337593543950336e28", "1e29", "1e100000000", "-79228162514264337593543950336"})
    EXPECT_THROW(TDecimal::FromText(Big), EOleException) << Big;
}

TEST(AdoVariantTest, DatesParseOrRaise) {
  EXPECT_DOUBLE_EQ(OleVariant::FromString(u"1899-12-30").AsDate(), 0.0);
  // Day 0 is 1899-12-30, so 1900-01-01 is day 2 and noon adds 0.5. A time alone is the fraction of
  // a day: 6 / 24 = 0.25.
  EXPECT_DOUBLE_EQ(OleVariant::FromString(u"1900-01-01 12:00:00").AsDate(), 2.5);
  EXPECT_DOUBLE_EQ(OleVariant::FromString(u"06:00").AsDate(), 0.25);
  EXPECT_THROW(OleVariant::FromString(u"not a date").AsDate(), EOleException);
  // February 2024 has 29 days; the 30th raises and does not roll over into March.
  EXPECT_THROW(OleVariant::FromString(u"2024-02-30").AsDate(), EOleException);
  EXPECT_EQ(OleVariant::FromUInt64(UINT64_MAX).AsUInt64(), UINT64_MAX);
  // Raises, where reinterpreting the same bits as signed would give -1.
  EXPECT_THROW(OleVariant::FromUInt64(UINT64_MAX).AsInt64(), EOleException);
}

}  // namespace
}  // namespace tmx::test
