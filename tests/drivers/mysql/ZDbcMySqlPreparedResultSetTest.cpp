// Prepared result sets on the real MariaDB: stored and streamed results,
// scrolling, several results per call, large objects, zero dates, doubles of
// small display width and errors that arrive while rows are fetched.
#include <gtest/gtest.h>

#include "src/dbc/ZDbcIntegerConversion.h"

#include <string>

#include "platform/classes/DateUtils.h"
#include "src/dbc/ZDbcResultSet.h"
#include "tests/drivers/mysql/MySqlServerFixture.h"

namespace tmx::test {
namespace {

class MySqlPreparedResultSetTest : public MySqlServerTest {
 protected:
  void SetUp() override {
    MySqlServerTest::SetUp();
    Exec("CREATE TEMPORARY TABLE prs_rows (id INT PRIMARY KEY, name VARCHAR(20))");
    Exec("INSERT INTO prs_rows VALUES (1,'one'),(2,'two'),(3,'three')");
  }
  Ref<IZResultSet> Query(const std::string& SQL, std::initializer_list<std::string> Properties = {}) {
    return Prepare(SQL, Properties)->ExecuteQueryPrepared();
  }
};

TEST_F(MySqlPreparedResultSetTest, StoredSetScrollsToEveryRow) {
  Ref<IZResultSet> Rows = Query("SELECT id, name FROM prs_rows ORDER BY id");
  EXPECT_EQ(Rows->GetType(), rtScrollInsensitive);
  EXPECT_TRUE(Rows->MoveAbsolute(-1));
  EXPECT_EQ(Rows->GetInt(1), 3);
  EXPECT_TRUE(Rows->MoveAbsolute(-3));
  EXPECT_EQ(Rows->GetString(2), u"one");
  EXPECT_FALSE(Rows->MoveAbsolute(-5));
  EXPECT_TRUE(Rows->IsBeforeFirst());
  EXPECT_TRUE(Rows->Next());  // from before the first row, Next reads row 1
  EXPECT_EQ(Rows->GetInt(1), 1);
  EXPECT_TRUE(Rows->MoveAbsolute(2));
  EXPECT_TRUE(Rows->Next());
  EXPECT_EQ(Rows->GetInt(1), 3);
  EXPECT_FALSE(Rows->MoveAbsolute(4));
  EXPECT_TRUE(Rows->IsAfterLast());
  EXPECT_FALSE(Rows->Next());
  EXPECT_FALSE(Rows->MoveAbsolute(7));
  Rows->BeforeFirst();
  int Count = 0;
  while (Rows->Next()) ++Count;
  EXPECT_EQ(Count, 3);
}

TEST_F(MySqlPreparedResultSetTest, StreamedSetReadsForwardAndFreesTheConnectionWhenClosedEarly) {
  Exec("CREATE TEMPORARY TABLE prs_many (id INT PRIMARY KEY)");
  Exec("INSERT INTO prs_many SELECT seq FROM seq_1_to_2000");
  Ref<IZPreparedStatement> Select = Prepare("SELECT id FROM prs_many ORDER BY id", {"useresult=true"});
  Select->SetResultSetType(rtForwardOnly);
  Ref<IZResultSet> Rows = Select->ExecuteQueryPrepared();
  EXPECT_EQ(Rows->GetType(), rtForwardOnly);
  ASSERT_TRUE(Rows->Next());
  EXPECT_EQ(Rows->GetInt(1), 1);
  EXPECT_THROW(Rows->MoveAbsolute(1), EZSQLException);
  Rows->Close();
  // The rest of the rows was read and dropped: the connection answers.
  Ref<IZResultSet> Other = Query("SELECT COUNT(*) FROM prs_many");
  ASSERT_TRUE(Other->Next());
  EXPECT_EQ(Other->GetInt(1), 2000);
}

TEST_F(MySqlPreparedResultSetTest, StreamedResultOfAScrollableStatementIsCachedWhole) {
  Ref<IZPreparedStatement> Select = Prepare("SELECT id, name FROM prs_rows ORDER BY id", {"useresult=true"});
  Select->SetResultSetType(rtScrollInsensitive);
  Ref<IZResultSet> Rows = Select->ExecuteQueryPrepared();
  ASSERT_TRUE(Supports<IZCachedResultSet>(Rows));
  // Every row was read at once: the connection is free while the set lives.
  EXPECT_TRUE(Query("SELECT 1")->Next());
  EXPECT_TRUE(Rows->MoveAbsolute(-1));
  EXPECT_EQ(Rows->GetString(2), u"three");
  EXPECT_TRUE(Rows->First());
  EXPECT_EQ(Rows->GetInt(1), 1);
}

TEST_F(MySqlPreparedResultSetTest, RowLimitEndsTheCursor) {
  Ref<IZPreparedStatement> Select = Prepare("SELECT id FROM prs_rows ORDER BY id");
  Select->SetMaxRows(2);
  Ref<IZResultSet> Rows = Select->ExecuteQueryPrepared();
  EXPECT_TRUE(Rows->Next());
  EXPECT_TRUE(Rows->Next());
  EXPECT_FALSE(Rows->Next());
}

// The zero date is a value the server does not call NULL; no date-time
// holds it: its reads raise, naming it, as in the text protocol.
TEST_F(MySqlPreparedResultSetTest, ZeroDatesRaiseOnTheirReadAsInTheTextProtocol) {
  Exec("SET SESSION sql_mode = ''");
  Ref<IZResultSet> Row = Query(
      "SELECT CAST('0000-00-00' AS DATE) AS d, CAST('0000-00-00 00:00:00' AS DATETIME) AS ts,"
      " CAST('00:00:00' AS TIME) AS t");
  ASSERT_TRUE(Row->Next());
  for (const int Column : {1, 2}) {
    EXPECT_FALSE(Row->IsNull(Column));
    EXPECT_THROW(Row->GetDate(Column), EZValueNotHeld);
    EXPECT_THROW(Row->GetTimestamp(Column), EZValueNotHeld);
  }
  EXPECT_EQ(Row->GetString(2), u"0000-00-00 00:00:00");
  EXPECT_EQ(Row->GetTime(3), 0);  // a zero time is a value
  EXPECT_FALSE(Row->WasNull());
}

TEST_F(MySqlPreparedResultSetTest, DoublesOfSmallDisplayWidthKeepTheirPrecision) {
  Exec(
      "CREATE TEMPORARY TABLE prs_many (d DOUBLE(10,4), e DOUBLE, f FLOAT, g FLOAT(7,2), n DECIMAL(10,2), z "
      "DECIMAL(30,10))");
  Exec(
      "INSERT INTO prs_many VALUES (123456.1234, 0.1, 3.1415927, 1.005, 0.10, "
      "12345678901234567890.0123456789)");
  Ref<IZResultSet> Row = Query("SELECT * FROM prs_many");
  ASSERT_TRUE(Row->Next());
  EXPECT_EQ(Row->GetDouble(1), 123456.1234);
  EXPECT_EQ(Row->GetDouble(2), 0.1);
  // Floats and decimals read as the text protocol reads the server's text.
  EXPECT_EQ(Row->GetDouble(3), 3.14159);
  EXPECT_EQ(Row->GetFloat(3), 3.1415927f);
  EXPECT_EQ(Row->GetDouble(4), 1.0);
  EXPECT_EQ(Row->GetDouble(5), 0.1);
  EXPECT_EQ(Row->GetString(5), u"0.10");
  EXPECT_EQ(Row->GetString(6), u"12345678901234567890.0123456789");
}

TEST_F(MySqlPreparedResultSetTest, BitTextAndNumbersFromText) {
  Exec("CREATE TEMPORARY TABLE prs_many (b1 BIT(1), b16 BIT(16), t VARCHAR(10), o CHAR(2), big TEXT)");
  Exec("INSERT INTO prs_many VALUES (b'1', b'0000000100000000', '12345', 'on', '12345')");
  Ref<IZResultSet> Row = Query("SELECT * FROM prs_many");
  ASSERT_TRUE(Row->Next());
  EXPECT_TRUE(Row->GetBoolean(1));
  EXPECT_EQ(Row->GetInt(1), 1);
  EXPECT_EQ(Row->GetRawByteString(1), "1");
  EXPECT_EQ(Row->GetInt(2), 256);
  EXPECT_EQ(Row->GetInt(3), 12345);
  EXPECT_TRUE(Row->GetBoolean(4));
  EXPECT_EQ(Row->GetInt(5), 12345);  // a long column of few characters still reads as a number
  EXPECT_EQ(Row->GetByte(5), 0);     // but not when it cannot fit
}

TEST_F(MySqlPreparedResultSetTest, LargeObjectsAreFetchedWhole) {
  Exec("CREATE TEMPORARY TABLE prs_many (id INT, t LONGTEXT, b LONGBLOB) CHARACTER SET utf8mb4");
  Exec(
      "INSERT INTO prs_many VALUES (1, REPEAT('\xc3\xa7x', 300000), REPEAT(x'00ff', 250000)), (2, '', NULL)");
  Ref<IZResultSet> Rows = Query("SELECT t, b FROM prs_many ORDER BY id");
  ASSERT_TRUE(Rows->Next());
  const UnicodeString Text = Rows->GetUnicodeString(1);
  ASSERT_EQ(Text.size(), 600000u);
  EXPECT_EQ(Text.substr(0, 4), u"\u00e7x\u00e7x");
  Ref<IZBlob> Clob = Rows->GetBlob(1);
  EXPECT_TRUE(Clob->IsClob());
  EXPECT_EQ(Clob->GetUnicodeString(), Text);
  Ref<IZBlob> Blob = Rows->GetBlob(2);
  EXPECT_FALSE(Blob->IsClob());
  ASSERT_EQ(Blob->Length(), 500000);
  EXPECT_EQ(Blob->GetBytes()[0], 0);
  EXPECT_EQ(Blob->GetBytes()[499999], 0xff);
  ASSERT_TRUE(Rows->Next());  // a row with empty and NULL large columns
  EXPECT_EQ(Rows->GetString(1), u"");
  EXPECT_FALSE(Rows->WasNull());
  EXPECT_TRUE(Rows->IsNull(2));
  EXPECT_FALSE(Rows->Next());
  // The stored set goes back to the row with long values.
  ASSERT_TRUE(Rows->First());
  EXPECT_EQ(Rows->GetBytes(2).size(), 500000u);
}

TEST_F(MySqlPreparedResultSetTest, SeveralResultsOfOneCall) {
  CreateRoutine("PROCEDURE", "prs_two_results",
                "() BEGIN SELECT id FROM prs_rows ORDER BY id; SELECT 'x' AS a, 2 AS b; END");
  Ref<IZPreparedStatement> Call = Prepare("CALL prs_two_results()");
  Ref<IZResultSet> First = Call->ExecuteQueryPrepared();
  int Count = 0;
  while (First->Next()) ++Count;
  EXPECT_EQ(Count, 3);
  ASSERT_TRUE(Call->GetMoreResults());
  Ref<IZResultSet> Second = Call->GetResultSet();
  ASSERT_TRUE(Second->Next());
  EXPECT_EQ(Second->GetString(1), u"x");
  EXPECT_EQ(Second->GetInt(2), 2);
  EXPECT_FALSE(Call->GetMoreResults());  // the closing status of the call
  EXPECT_FALSE(Call->GetMoreResults());
  // The statement runs again; once its results are read, so does the connection.
  EXPECT_TRUE(Call->ExecuteQueryPrepared()->Next());
  while (Call->GetMoreResults()) {
  }
  EXPECT_TRUE(Query("SELECT 1")->Next());
}

TEST_F(MySqlPreparedResultSetTest, OutputParametersOfAPreparedCallArriveAsAResult) {
  CreateRoutine(
      "PROCEDURE", "prs_params",
      "(IN a INT, OUT b VARCHAR(20), INOUT c INT) BEGIN SET b = CONCAT('x', a); SET c = c * 2; END");
  Ref<IZPreparedStatement> Call = Prepare("CALL prs_params(?, ?, ?)");
  Call->SetInt(1, 5);
  Call->SetNull(2, stString);
  Call->SetInt(3, 21);
  Ref<IZResultSet> Outputs = Call->ExecuteQueryPrepared();
  ASSERT_TRUE(Outputs->Next());
  EXPECT_EQ(Outputs->GetString(1), u"x5");
  EXPECT_EQ(Outputs->GetInt(2), 42);
  EXPECT_FALSE(Call->GetMoreResults());  // the call's closing status
  EXPECT_TRUE(Query("SELECT 1")->Next());
}

TEST_F(MySqlPreparedResultSetTest, AnErrorWhileFetchingRaises) {
  Exec("CREATE TEMPORARY TABLE prs_many (id INT PRIMARY KEY)");
  Exec("INSERT INTO prs_many SELECT seq FROM seq_1_to_500");
  CreateRoutine(
      "FUNCTION", "prs_fail_at_three",
      "(x INT) RETURNS INT BEGIN IF x = 3 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'third row';"
      " END IF; RETURN x; END");
  EXPECT_THROW(Query("SELECT prs_fail_at_three(id) FROM prs_many ORDER BY id"), EZSQLException);

  // A streamed result whose connection goes away between two rows.
  Ref<IZResultSet> Id = Connection->CreateStatement()->ExecuteQuery(u"SELECT CONNECTION_ID()");
  ASSERT_TRUE(Id->Next());
  const std::string ThreadId = U8(Id->GetString(1));
  Id->Close();
  Ref<IZPreparedStatement> Streamed =
      Prepare("SELECT id FROM prs_many ORDER BY id", {"useresult=true", "prefetch_rows=1"});
  Streamed->SetResultSetType(rtForwardOnly);
  Ref<IZResultSet> Rows = Streamed->ExecuteQueryPrepared();
  ASSERT_TRUE(Rows->Next());
  Ref<IZConnection> Killer = Connect();
  Exec(Killer, "KILL CONNECTION " + ThreadId);
  Killer->Close();
  bool Raised = false;
  try {
    while (Rows->Next()) {
    }
  } catch (const EZSQLException&) {
    Raised = true;
  }
  EXPECT_TRUE(Raised) << "the end of a broken result read as its last row";
  Rows.reset();
  Streamed.reset();
  Connection->Close();
  Connection = Connect("codepage=utf8mb4");  // the fixture's tear-down runs on a new session
}

}  // namespace
}  // namespace tmx::test
