// Statements and result sets end to end through the test client library:
// execution roads, cursor options, scrolling, long values in pieces, the
// type families, and procedure calls.
#include <gtest/gtest.h>

#include "drivers/sqlanywhere/ZDbcASAStatement.h"
#include "platform/classes/DateUtils.h"
#include "tests/drivers/sqlanywhere/ASATestSupport.h"

namespace tmx::test {
namespace {

// Follows statements from preparing to the last fetched row, checking values, row positions and,
// where the way matters, the library's journal. Every test starts with table t holding ids 1 to 5
// and names n1 to n5, and with an empty journal, and the expected counts rest on those rows.
// NativeQuery gives the driver's own forward, read-only cursor, while statements with default
// options may answer from a cache, so some tests use both. ASACallTest adds a table of procedures
// for calls with out parameters and with several result sets.
class ASAStatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Connection = OpenASA(ASAUrl(Folder.File("statements.db")));
    ExecSQL(Connection.get(), "CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))");
    for (int i = 1; i <= 5; ++i)
      ExecSQL(Connection.get(), "INSERT INTO t VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) + "')");
    Client().ClearJournal();
  }
  static TASATestClient& Client() { return TASATestClient::Main(); }
  // A read-only forward statement: the driver's own cursor, not a cache.
  Ref<IZResultSet> NativeQuery(const std::string& SQL, int MaxRows = 0) {
    // Type, concurrency and row limit have to be set before the statement runs, as they decide how
    // its cursor is opened. A limit of 0 means no limit.
    Ref<IZPreparedStatement> S = Connection->PrepareStatementWithParams(U16(SQL), nullptr);
    S->SetResultSetType(rtForwardOnly);
    S->SetResultSetConcurrency(rcReadOnly);
    S->SetMaxRows(MaxRows);
    // The result set reads through its statement's cursor, so the fixture holds the statement
    // until the test ends.
    Statements.push_back(S);
    return S->ExecuteQueryPrepared();
  }

  TTempFolder Folder{"tmx-asa"};
  Ref<IZConnection> Connection;
  // Declared after the connection, so the statements are released before it.
  std::vector<Ref<IZPreparedStatement>> Statements;
};

TEST_F(ASAStatementTest, ExecuteTellsQueriesFromUpdates) {
  Ref<IZPreparedStatement> Update =
      Connection->PrepareStatementWithParams(u"UPDATE t SET name = 'x' WHERE id > ?", nullptr);
  Update->SetInt(1, 3);
  // False means that there is no result set, not that the statement failed; the two changed rows,
  // 4 and 5, are reported by the update count.
  EXPECT_FALSE(Update->ExecutePrepared());
  EXPECT_EQ(Update->GetUpdateCount(), 2);
  Ref<IZPreparedStatement> Query = Connection->PrepareStatementWithParams(u"SELECT name FROM t WHERE id = ?", nullptr);
  Query->SetInt(1, 4);
  ASSERT_TRUE(Query->ExecutePrepared());
  Ref<IZResultSet> RS = Query->GetResultSet();
  ASSERT_TRUE(RS->Next());
  // Row 4 was changed by the update above, so this also shows that the second statement sees its
  // effect.
  EXPECT_EQ(RS->GetString(1), u"x");
  EXPECT_FALSE(Query->GetMoreResults());
}

// An execute that the server answers "more than one row" still reports its
// count.
TEST_F(ASAStatementTest, UpdatesOfSeveralRowsOfAQueryReturnTheirCount) {
  Ref<IZStatement> S = Connection->CreateStatement();
  // The statement is a query, yet it runs as an update and its five rows become the count.
  EXPECT_EQ(S->ExecuteUpdate(u"SELECT id FROM t"), 5);
}

TEST_F(ASAStatementTest, CursorsOpenWithTheStatementsOptions) {
  struct TCase {
    TZResultSetConcurrency Concurrency;
    TZResultSetType Type;
    const char* Options;
  };
  // The first and second case differ just in the concurrency, the first and third just in the
  // type, so each setting is seen to change the options by itself. The block size is 20 in all
  // three.
  const TCase Cases[] = {{rcReadOnly, rtForwardOnly, "options=34 block=20"},
                         {rcUpdatable, rtForwardOnly, "options=4128 block=20"},
                         {rcReadOnly, rtScrollInsensitive, "options=1058 block=20"}};
  for (const TCase& C : Cases) {
    // The journal is searched as a whole, so the cursor line of the case before must be gone.
    Client().ClearJournal();
    Ref<IZPreparedStatement> S = Connection->PrepareStatementWithParams(u"SELECT id FROM t", nullptr);
    S->SetResultSetConcurrency(C.Concurrency);
    S->SetResultSetType(C.Type);
    Ref<IZResultSet> RS = S->ExecuteQueryPrepared();
    EXPECT_TRUE(RS->Next());
    EXPECT_TRUE(Client().Journaled(C.Options)) << Client().Journal();
    S->Close();
  }
}

TEST_F(ASAStatementTest, NativeCursorsMoveByAbsoluteAndRelativeFetches) {
  Ref<IZResultSet> RS = NativeQuery("SELECT id FROM t ORDER BY id");
  ASSERT_TRUE(RS->Next());
  ASSERT_TRUE(RS->Next());
  ASSERT_TRUE(RS->Next());
  // Three rows have been fetched, and Last goes to the furthest of them, row 3, not to row 5 of
  // the table.
  EXPECT_TRUE(RS->Last());
  EXPECT_EQ(RS->GetInt(1), 3);
  // An absolute move may go beyond the rows fetched so far.
  EXPECT_TRUE(RS->MoveAbsolute(5));
  EXPECT_EQ(RS->GetInt(1), 5);
  EXPECT_TRUE(RS->Previous());
  EXPECT_EQ(RS->GetInt(1), 4);
  EXPECT_TRUE(RS->First());
  EXPECT_EQ(RS->GetInt(1), 1);
  // Two rows past the end: the last row is 5.
  EXPECT_FALSE(RS->MoveAbsolute(7));
  // The failed move leaves the cursor on row 1, where First had put it.
  EXPECT_EQ(RS->GetRow(), 1);
  // By now the end is known: row 7 lies two past it, and 7 - 2 = 5.
  EXPECT_TRUE(RS->Last());
  EXPECT_EQ(RS->GetInt(1), 5);
  EXPECT_FALSE(RS->Next());
  EXPECT_TRUE(RS->IsAfterLast());
  // A further Next after the end keeps answering false and does not start again.
  EXPECT_FALSE(RS->Next());
}

TEST_F(ASAStatementTest, AnEmptyResultEndsAtOnce) {
  Ref<IZResultSet> RS = NativeQuery("SELECT id FROM t WHERE id > 100");
  EXPECT_FALSE(RS->Next());
  // After the failed Next the position lies past the end, not before the first row.
  EXPECT_GT(RS->GetRow(), 0);
  EXPECT_FALSE(RS->Next());
}

// A limit of three rows allows row 3 and nothing after it.
TEST_F(ASAStatementTest, MaxRowsAllowsTheLastRowOfTheLimit) {
  Ref<IZResultSet> RS = NativeQuery("SELECT id FROM t ORDER BY id", 3);
  // Jumps straight to the limit, so the check does not depend on counting rows with Next.
  EXPECT_TRUE(RS->MoveAbsolute(3));
  EXPECT_EQ(RS->GetInt(1), 3);
  // Row 4 exists in the table; it is the limit that refuses it.
  EXPECT_FALSE(RS->MoveAbsolute(4));
  // The second pass starts a new statement with the same limit and walks with Next, the other way
  // to reach the end.
  RS = NativeQuery("SELECT id FROM t ORDER BY id", 3);
  int Rows = 0;
  while (RS->Next()) ++Rows;
  EXPECT_EQ(Rows, 3);
}

TEST_F(ASAStatementTest, TheSamePreparedQueryRunsAgain) {
  Ref<IZPreparedStatement> S = Connection->PrepareStatementWithParams(u"SELECT name FROM t WHERE id = ?", nullptr);
  // The value 2 comes back in the last pass, so a row or parameter left over from the run with 4
  // would show.
  for (int Id : {2, 4, 2}) {
    S->SetInt(1, Id);
    Ref<IZResultSet> RS = S->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(U8(RS->GetString(1)), "n" + std::to_string(Id));
    EXPECT_FALSE(RS->Next());
  }
}

TEST_F(ASAStatementTest, LongValuesAreReadInPieces) {
  ExecSQL(Connection.get(), "CREATE TABLE l (id INT, b LONG BINARY, c LONG VARCHAR)");
  TBytes Bytes(70000);
  // The pattern repeats every 251 bytes, and 32700 is not a multiple of 251, so a piece that is
  // lost or put in the wrong place changes the bytes.
  for (std::size_t i = 0; i < Bytes.size(); ++i) Bytes[i] = static_cast<std::uint8_t>(i * 13 % 251);
  const std::string Text(40000, 'z');
  Ref<IZPreparedStatement> Insert = Connection->PrepareStatementWithParams(u"INSERT INTO l VALUES (?, ?, ?)", nullptr);
  Insert->SetInt(1, 1);
  Insert->SetBytes(2, Bytes);
  Insert->SetString(3, U16(Text));
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  // A second row with nulls in both long columns goes through the same prepared insert.
  Insert->SetInt(1, 2);
  Insert->SetNull(2, stBinaryStream);
  Insert->SetNull(3, stAsciiStream);
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  Client().ClearJournal();
  Ref<IZResultSet> RS = NativeQuery("SELECT b, c FROM l ORDER BY id");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetBytes(1), Bytes);
  // The 70000 bytes need three pieces: two of 32700 and a last one of 4600 starting at 65400.
  EXPECT_TRUE(Client().Journaled("get_data 1 at 0\nget_data 1 at 32700\nget_data 1 at 65400\n"));
  EXPECT_EQ(U8(RS->GetString(2)), Text);
  // Reads the same long text a second time, now as a blob; the first reading must not have used it
  // up.
  EXPECT_EQ(U8(RS->GetBlob(2)->GetUnicodeString()), Text);
  ASSERT_TRUE(RS->Next());
  EXPECT_TRUE(RS->IsNull(1));
  // A null long value reads as empty bytes but gives no blob object at all, so callers have to
  // test the reference.
  EXPECT_TRUE(RS->GetBytes(1).empty());
  EXPECT_FALSE(RS->GetBlob(2));
}

TEST_F(ASAStatementTest, EveryTypeFamilyRoundTrips) {
  ExecSQL(Connection.get(),
          "CREATE TABLE v (id INT, ti TINYINT, bt BIT, si SMALLINT, ui UNSIGNED INT, bi BIGINT, r REAL, "
          "dc DECIMAL(10,2), bn BINARY(8), vc VARCHAR(40), nv NVARCHAR(20), nc NCHAR(10), d DATE, tm TIME, "
          "ts TIMESTAMP)");
  Ref<IZPreparedStatement> Insert = Connection->PrepareStatementWithParams(
      u"INSERT INTO v VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", nullptr);
  Insert->SetInt(1, 1);
  // 200 does not fit a signed byte, so a wrong sign would turn it into -56.
  Insert->SetByte(2, 200);
  Insert->SetBoolean(3, true);
  Insert->SetSmall(4, -32000);
  // 4000000000 is above 2147483647, the largest signed 32-bit value, and so proves that UNSIGNED
  // INT is read without a sign.
  Insert->SetLong(5, 4000000000LL);
  Insert->SetLong(6, -9000000000000LL);
  // 2.5 and 1234.5 are exact in binary, which allows the plain comparisons further down.
  Insert->SetFloat(7, 2.5f);
  Insert->SetDouble(8, 1234.5);
  Insert->SetBytes(9, TBytes{1, 2, 3});
  // A date stored as text: it is read back as a timestamp below, which checks the conversion from
  // VARCHAR.
  Insert->SetString(10, u"2024-05-06");
  Insert->SetString(11, u"ñandú ünï");
  Insert->SetString(12, u"çà");
  Insert->SetDate(13, EncodeDate(2024, 5, 6));
  Insert->SetTime(14, EncodeTime(7, 8, 9, 0));
  Insert->SetTimestamp(15, EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 500));
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);

  Ref<IZResultSet> RS = NativeQuery("SELECT * FROM v");
  ASSERT_TRUE(RS->Next());
  // TINYINT holds 0 to 255.
  EXPECT_EQ(RS->GetInt(2), 200);
  EXPECT_EQ(RS->GetByte(2), 200);
  EXPECT_EQ(RS->GetString(3), u"True");
  EXPECT_EQ(RS->GetInt(3), 1);
  EXPECT_EQ(RS->GetSmall(4), -32000);
  EXPECT_EQ(RS->GetLong(5), 4000000000LL);
  EXPECT_EQ(RS->GetLong(6), -9000000000000LL);
  EXPECT_EQ(RS->GetFloat(7), 2.5f);
  EXPECT_EQ(RS->GetString(7), u"2.5");
  EXPECT_EQ(RS->GetDouble(8), 1234.5);
  // The text follows the column's scale of 2, so 1234.5 gains a zero.
  EXPECT_EQ(RS->GetString(8), u"1234.50");
  // BINARY(8) gives back the three bytes that were stored, not padded to eight.
  EXPECT_EQ(RS->GetBytes(9), (TBytes{1, 2, 3}));
  EXPECT_EQ(RS->GetTimestamp(10), EncodeDate(2024, 5, 6));
  // National characters read like VARCHAR.
  EXPECT_EQ(RS->GetString(11), u"ñandú ünï");
  EXPECT_EQ(RS->GetString(12), u"çà");
  EXPECT_EQ(RS->GetTimestamp(13), EncodeDate(2024, 5, 6));
  EXPECT_EQ(RS->GetDate(13), EncodeDate(2024, 5, 6));
  // Times are floating-point values, so they are compared within a small margin and not for
  // equality.
  EXPECT_NEAR(RS->GetTime(14), EncodeTime(7, 8, 9, 0), 1e-9);
  EXPECT_NEAR(RS->GetTimestamp(15), EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 500), 1e-9);
  Ref<IZResultSetMetadata> Meta = RS->GetMetaData();
  EXPECT_EQ(Meta->GetColumnType(2), stByte);
  EXPECT_EQ(Meta->GetColumnType(3), stBoolean);
  EXPECT_EQ(Meta->GetColumnType(8), stBigDecimal);
  EXPECT_EQ(Meta->GetColumnType(13), stDate);
  EXPECT_EQ(Meta->GetColumnType(14), stTime);
  EXPECT_EQ(Meta->GetColumnType(15), stTimestamp);
  // 40 bytes of UTF-8 text (three bytes a character) hold 13 characters.
  EXPECT_EQ(Meta->GetPrecision(10), 13);
  // Text is not handed out as bytes: reading the VARCHAR column this way raises.
  EXPECT_THROW(RS->GetBytes(10), EZSQLException);
}

TEST_F(ASAStatementTest, ConversionErrorsNameTheColumnAndItsType) {
  Ref<IZResultSet> RS = NativeQuery("SELECT id FROM t");
  ASSERT_TRUE(RS->Next());
  try {
    RS->GetBytes(1);
    FAIL();
  } catch (const EZSQLException& E) {
    // The message is compared in full, since callers see the column's name and the library's type
    // name in it.
    EXPECT_STREQ(E.what(), "SQL Error: Conversion error for field \"id\" to SQLType \"DT_INT\"");
  }
}

// DECIMAL columns are exact decimals both ways: a 19-digit value keeps
// every digit (a double keeps 15 to 17), in the driver's own cursor and in
// the cache of a scrollable one, and a value no 64-bit integer holds
// raises instead of reading wrong.
TEST_F(ASAStatementTest, DecimalsKeepEveryDigit) {
  ExecSQL(Connection.get(), "CREATE TABLE dt (id INT, d DECIMAL(19,0), w DECIMAL(25,0), f DECIMAL(10,2))");
  Ref<IZPreparedStatement> Insert =
      Connection->PrepareStatementWithParams(u"INSERT INTO dt VALUES (?, ?, ?, ?)", nullptr);
  Insert->SetInt(1, 1);
  // The L suffix matters: the 19 digits need a long double wider than a double, whose 53 bits hold
  // whole numbers without gaps just up to about 9.0e15.
  Insert->SetBigDecimal(2, 1234567890123456789.0L);
  Insert->SetNull(3, stBigDecimal);
  Insert->SetNull(4, stCurrency);
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  // The second row is written as SQL text because 100000000000000000000 is beyond
  // 9223372036854775807, the largest 64-bit integer.
  ExecSQL(Connection.get(), "INSERT INTO dt VALUES (2, -999999999999999999, 100000000000000000000, 12.5)");

  Ref<IZResultSet> RS = NativeQuery("SELECT d, w, f FROM dt ORDER BY id");
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(1), stBigDecimal);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), u"1234567890123456789");
  EXPECT_EQ(RS->GetLong(1), 1234567890123456789LL);
  EXPECT_EQ(RS->GetBigDecimal(1), 1234567890123456789.0L);
  EXPECT_TRUE(RS->IsNull(2));
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), u"-999999999999999999");
  EXPECT_EQ(RS->GetLong(1), -999999999999999999LL);
  EXPECT_EQ(RS->GetString(2), u"100000000000000000000");
  // The value can be read as text above, but as a 64-bit integer it has to raise.
  EXPECT_THROW(RS->GetLong(2), EZSQLException);
  EXPECT_EQ(RS->GetString(3), u"12.50");
  // Currency keeps four decimal places in a scaled integer: 12.5 * 10000 = 125000.
  EXPECT_EQ(RS->GetCurrency(3).Scaled, 125000);

  Ref<IZResultSet> Cached = Connection->CreateStatement()->ExecuteQuery(u"SELECT d FROM dt WHERE id = 1");
  ASSERT_TRUE(Cached->Next());
  EXPECT_EQ(Cached->GetLong(1), 1234567890123456789LL);
  EXPECT_EQ(Cached->GetString(1), u"1234567890123456789");
  // Lets the server compare the stored value with the literal, so an error that cancels out
  // between writing and reading would still be found.
  Ref<IZResultSet> Found = NativeQuery("SELECT COUNT(*) FROM dt WHERE d = 1234567890123456789");
  ASSERT_TRUE(Found->Next());
  EXPECT_EQ(Found->GetInt(1), 1);
}

// Adds the procedures the library can call, as rows of asa_procedures with a name, a kind and a
// body. A body is a list of statements separated by ";", in which ?1 is the first argument. Kind
// 'out' hands the values of its query to the out parameters, and kind 'result' gives one result
// set for each query.
class ASACallTest : public ASAStatementTest {
 protected:
  void SetUp() override {
    ASAStatementTest::SetUp();
    ExecSQL(Connection.get(), "CREATE TABLE asa_procedures (name VARCHAR(30), kind VARCHAR(10), body LONG VARCHAR)");
    // The body is itself a SQL literal, so its quotes are doubled. Called with 4, it renames row 4
    // and then returns 4 + 1 = 5 and the text done.
    ExecSQL(Connection.get(),
            "INSERT INTO asa_procedures VALUES ('addone', 'out', 'UPDATE t SET name = ''called'' WHERE id = ?1; "
            "SELECT ?1 + 1 AS r, ''done'' AS s')");
    ExecSQL(Connection.get(),
            "INSERT INTO asa_procedures VALUES ('two', 'result', 'SELECT id FROM t WHERE id <= ?1 ORDER BY id; "
            "SELECT name FROM t WHERE id = ?1')");
    ExecSQL(Connection.get(), "INSERT INTO asa_procedures VALUES ('noargs', 'result', 'SELECT COUNT(*) AS n FROM t')");
    Client().ClearJournal();
  }
};

TEST_F(ASACallTest, OutParametersComeBackFromTheCall) {
  Ref<IZCallableStatement> Call = Connection->PrepareCallWithParams(u"addone", nullptr);
  Call->RegisterParamType(1, pctIn);
  Call->RegisterParamType(2, pctOut);
  Call->RegisterParamType(3, pctOut);
  Call->RegisterOutParameter(2, stInteger);
  Call->RegisterOutParameter(3, stString);
  Call->SetInt(1, 4);
  // The out values do not count as a result set, so the call answers false.
  EXPECT_FALSE(Call->ExecutePrepared());
  // Three parameters are registered, but just the in parameter gets a placeholder in the call.
  EXPECT_TRUE(Client().Journaled("call addone(?)"));
  EXPECT_EQ(Call->GetInt(2), 5);
  EXPECT_EQ(Call->GetString(3), u"done");
  // The update inside the body must have run as well, not just the query that fills the out
  // parameters.
  Ref<IZStatement> S = Connection->CreateStatement();
  Ref<IZResultSet> RS = S->ExecuteQuery(u"SELECT name FROM t WHERE id = 4");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), u"called");
}

TEST_F(ASACallTest, ProceduresReturnSeveralResultSets) {
  Ref<IZCallableStatement> Call = Connection->PrepareCallWithParams(u"two", nullptr);
  // With argument 2 the first query gives the ids 1 and 2, and the second gives the single name
  // n2.
  Call->SetInt(1, 2);
  ASSERT_TRUE(Call->ExecutePrepared());
  EXPECT_TRUE(Client().Journaled("call two(?)"));
  Ref<IZResultSet> RS = Call->GetResultSet();
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 1);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 2);
  EXPECT_FALSE(RS->Next());
  ASSERT_TRUE(Call->GetMoreResults());
  // The second result set is read through the statement, column and rows
  // of its own; the first reads nothing of it.
  Ref<IZResultSet> Second = Call->GetResultSet();
  ASSERT_TRUE(Second);
  // The label comes from the second query, so the column description must not be left over from
  // the first.
  EXPECT_EQ(Second->GetMetaData()->GetColumnLabel(1), u"name");
  ASSERT_TRUE(Second->Next());
  EXPECT_EQ(Second->GetString(1), u"n2");
  EXPECT_FALSE(Second->Next());
  EXPECT_FALSE(Call->GetMoreResults());
  Call->Close();
}

// A result set left unread when the statement moves on ends there: its
// remaining rows are not the next result's, and closing it leaves the
// cursor to the next.
TEST_F(ASACallTest, MovingOnEndsTheResultSetInHand) {
  Ref<IZPreparedStatement> S = Connection->PrepareStatementWithParams(u"call two(?)", nullptr);
  S->SetResultSetType(rtForwardOnly);
  S->SetResultSetConcurrency(rcReadOnly);
  // With argument 4 the first result set has four rows, of which the test reads one; ids 2 to 4
  // stay unread.
  S->SetInt(1, 4);
  ASSERT_TRUE(S->ExecutePrepared());
  Ref<IZResultSet> First = S->GetResultSet();
  ASSERT_TRUE(First->Next());
  EXPECT_EQ(First->GetInt(1), 1);
  ASSERT_TRUE(S->GetMoreResults());
  Ref<IZResultSet> Second = S->GetResultSet();
  EXPECT_FALSE(First->Next());
  // Both result sets use the statement's one cursor, so closing the first late must not close it
  // under the second.
  First->Close();
  ASSERT_TRUE(Second->Next());
  EXPECT_EQ(Second->GetString(1), u"n4");
  EXPECT_FALSE(Second->Next());
  EXPECT_FALSE(S->GetMoreResults());
}

TEST_F(ASACallTest, ACallWithoutParametersHasNoParentheses) {
  Ref<IZCallableStatement> Call = Connection->PrepareCallWithParams(u"noargs", nullptr);
  Ref<IZResultSet> RS = Call->ExecuteQueryPrepared();
  // The line break right after the name proves that no empty parentheses follow it.
  EXPECT_TRUE(Client().Journaled("call noargs\n"));
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 5);
  // The procedure text is read from the driver's own class, so the cast is checked before it is
  // used.
  auto* Callable = dynamic_cast<TZASACallableStatement*>(Call.get());
  ASSERT_NE(Callable, nullptr);
  EXPECT_EQ(Callable->GetProcedureSQL(), "call noargs");
}

// A prepared text that calls a procedure may give several result sets:
// the cursor resumes with the next until the server has no more.
TEST_F(ASACallTest, PreparedCallsGiveTheirResultSetsInTurn) {
  Ref<IZPreparedStatement> S = Connection->PrepareStatementWithParams(u"call two(?)", nullptr);
  // With argument 3 the first query gives three rows and the second gives n3.
  S->SetInt(1, 3);
  ASSERT_TRUE(S->ExecutePrepared());
  Ref<IZResultSet> RS = S->GetResultSet();
  int Rows = 0;
  while (RS->Next()) ++Rows;
  EXPECT_EQ(Rows, 3);
  ASSERT_TRUE(S->GetMoreResults());
  Ref<IZResultSet> Second = S->GetResultSet();
  ASSERT_TRUE(Second->Next());
  EXPECT_EQ(Second->GetString(1), u"n3");
  EXPECT_FALSE(Second->Next());
  EXPECT_FALSE(S->GetMoreResults());
  // Cancel reaches the library even though all results have been read, and it must not raise at
  // that point.
  S->Cancel();
  EXPECT_TRUE(Client().Journaled("cancel\n"));
  S->Close();
}

TEST_F(ASACallTest, AnUnknownProcedureRaises) {
  // Preparing the call is outside the try block: an unknown name must not raise until the call is
  // executed.
  Ref<IZCallableStatement> Call = Connection->PrepareCallWithParams(u"missing", nullptr);
  try {
    Call->ExecutePrepared();
    FAIL();
  } catch (const EZSQLException& E) {
    // The library's own error code has to come through the driver's exception unchanged.
    EXPECT_EQ(E.ErrorCode(), -265);
  }
}

}  // namespace
}  // namespace tmx::test
