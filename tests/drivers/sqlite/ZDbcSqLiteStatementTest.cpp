// Binding and reading per type, the two storage options for Booleans and
// dates, and the faults of bound text and date reading.
#include "drivers/sqlite/ZDbcSqLiteStatement.h"

#include <gtest/gtest.h>

#include <functional>

#include "src/dbc/ZDbcResultSet.h"
#include "tests/drivers/sqlite/SqLiteTestSupport.h"

namespace tmx::test {
namespace {

constexpr TDateTime Jan2000 = 36526;  // 2000-01-01
constexpr TDateTime Noon = 0.5;

class SQLiteStatementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Connection = OpenSQLite(SQLiteUrl(Folder.File("test.db")));
    ExecSQL(Connection.get(), "CREATE TABLE t (id INTEGER PRIMARY KEY, v)");
  }
  // The value stored in row 1 as the library keeps it: typeof and text.
  std::pair<std::string, std::string> Stored() {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT typeof(v), CAST(v AS TEXT) FROM t WHERE id = 1");
    EXPECT_TRUE(RS->Next());
    return {U8(RS->GetString(1)), U8(RS->GetString(2))};
  }
  Ref<IZPreparedStatement> Insert(const std::string& Properties = std::string()) {
    TStringList Info;
    if (!Properties.empty()) Info.Add(Properties);
    ExecSQL(Connection.get(), "DELETE FROM t");
    Ref<IZPreparedStatement> Statement =
        Connection->PrepareStatementWithParams(u"INSERT INTO t VALUES (1, ?)", &Info);
    return Statement;
  }

  TTempFolder Folder;
  Ref<IZConnection> Connection;
};

// How each parameter type is stored, with the options that change it.
TEST_F(SQLiteStatementTest, ParametersAreStoredByType) {
  struct Case {
    const char* Name;
    const char* Properties;
    std::function<void(IZPreparedStatement*)> Set;
    const char* Type;
    const char* Text;
  };
  const Case Cases[] = {
      {"boolean", "", [](IZPreparedStatement* S) { S->SetBoolean(1, true); }, "text", "Y"},
      {"boolean ordinal", "BindOrdinalBoolValues=true",
       [](IZPreparedStatement* S) { S->SetBoolean(1, false); }, "integer", "0"},
      {"int", "", [](IZPreparedStatement* S) { S->SetInt(1, -7); }, "integer", "-7"},
      {"long", "", [](IZPreparedStatement* S) { S->SetLong(1, 1LL << 40); }, "integer", "1099511627776"},
      {"double", "", [](IZPreparedStatement* S) { S->SetDouble(1, 2.5); }, "real", "2.5"},
      {"string", "", [](IZPreparedStatement* S) { S->SetString(1, u"ü'x"); }, "text", "ü'x"},
      {"bytes", "",
       [](IZPreparedStatement* S) {
         S->SetBytes(1, TBytes{'a', 'b'});
       },
       "blob", "ab"},
      {"date", "", [](IZPreparedStatement* S) { S->SetDate(1, Jan2000); }, "text", "2000-01-01"},
      {"date as Julian day", "BindDoubleDateTimeValues=true",
       [](IZPreparedStatement* S) { S->SetDate(1, Jan2000); }, "real", "2451544.5"},
      {"time", "", [](IZPreparedStatement* S) { S->SetTime(1, Noon); }, "text", "12:00:00.000"},
      {"timestamp", "", [](IZPreparedStatement* S) { S->SetTimestamp(1, Jan2000 + Noon); }, "text",
       "2000-01-01 12:00:00.000"},
      {"empty lob", "",
       [](IZPreparedStatement* S) {
         S->SetBlob(1, stBinaryStream, TZAbstractBlob::CreateWithData(nullptr, -1));
       },
       "null", ""},
      {"null", "", [](IZPreparedStatement* S) { S->SetNull(1, stString); }, "null", ""},
  };
  for (const Case& C : Cases) {
    Ref<IZPreparedStatement> Statement = Insert(C.Properties);
    C.Set(Statement.get());
    EXPECT_EQ(Statement->ExecuteUpdatePrepared(), 1) << C.Name;
    const auto [Type, Text] = Stored();
    EXPECT_EQ(Type, C.Type) << C.Name;
    EXPECT_EQ(Text, C.Text) << C.Name;
  }
}

TEST_F(SQLiteStatementTest, AGuidParameterIsRefused) {
  Ref<IZPreparedStatement> Statement = Insert();
  Statement->SetGUID(1, TGUID{});
  try {
    Statement->ExecuteUpdatePrepared();
    FAIL() << "bound";
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Unsupported parameter type: stGUID");
  }
  // The statement is still usable.
  Statement->SetInt(1, 3);
  EXPECT_EQ(Statement->ExecuteUpdatePrepared(), 1);
}

// The library reads bound text at every step: the bytes must outlive the
// first row. Each row compares with the parameter, so freed bytes show as
// wrong rows (and as a use after free in this build).
TEST_F(SQLiteStatementTest, BoundTextStaysValidForEveryRow) {
  ExecSQL(Connection.get(),
          "WITH RECURSIVE s(x) AS (SELECT 2 UNION ALL SELECT x + 1 FROM s WHERE x < 200) "
          "INSERT INTO t SELECT x, 'row' FROM s");
  const UnicodeString Long(300, u'ä');
  Ref<IZPreparedStatement> Query =
      Connection->PrepareStatement(u"SELECT id, ? FROM t WHERE v = ? ORDER BY id");
  for (int Run = 0; Run < 2; ++Run) {
    Query->SetString(1, Long);
    Query->SetString(2, u"row");
    Ref<IZResultSet> RS = Query->ExecuteQueryPrepared();
    int Rows = 0;
    while (RS->Next()) {
      ASSERT_EQ(RS->GetString(2), Long) << "row " << Rows;
      ++Rows;
    }
    EXPECT_EQ(Rows, 199);
    RS->Close();
  }
}

// Midnight and 1899-12-30 are values; only text that reads as no date is
// NULL.
TEST_F(SQLiteStatementTest, DatesReadBackWithZeroValuesAndBadTextIsNull) {
  ExecSQL(Connection.get(),
          "INSERT INTO t VALUES (1, '1899-12-30'), (2, '00:00:00.000'), (3, 'no date'), (4, 2451544.5), "
          "(5, '2000-01-01 12:00:00.000')");
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT v FROM t ORDER BY id");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetDate(1), 0);
  EXPECT_FALSE(RS->WasNull());
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetTime(1), 0);
  EXPECT_FALSE(RS->WasNull());
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetDate(1), 0);
  EXPECT_TRUE(RS->WasNull());
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetDate(1), Jan2000);  // a Julian day number
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetDate(1), Jan2000);
  EXPECT_NEAR(RS->GetTime(1), Noon, 1e-9);
  EXPECT_NEAR(RS->GetTimestamp(1), Jan2000 + Noon, 1e-9);
  EXPECT_FALSE(RS->Next());
}

// Declared types describe the columns; an expression without one takes its
// type from the first value.
TEST_F(SQLiteStatementTest, ColumnsAreDescribedByTheirDeclaredTypes) {
  ExecSQL(Connection.get(), "CREATE TABLE d (a VARCHAR(20), b NUMERIC(10,2), c BLOB, e DATE)");
  ExecSQL(Connection.get(), "INSERT INTO d VALUES ('x', 1.5, x'00', '2000-01-01')");
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT a, b, c, e, 1 + 1 AS n FROM d");
  Ref<IZResultSetMetadata> Meta = RS->GetMetaData();
  EXPECT_EQ(Meta->GetColumnType(1), stUnicodeString);
  EXPECT_EQ(Meta->GetPrecision(1), 20);
  EXPECT_EQ(Meta->GetColumnType(2), stBigDecimal);
  EXPECT_EQ(Meta->GetScale(2), 2);
  EXPECT_EQ(Meta->GetColumnType(3), stBinaryStream);
  EXPECT_EQ(Meta->GetColumnType(4), stDate);
  EXPECT_EQ(Meta->GetColumnType(5), stLong);
  EXPECT_EQ(Meta->GetColumnLabel(5), u"n");
  EXPECT_EQ(Meta->GetTableName(1), u"d");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetBytes(3), TBytes{0});
  EXPECT_FALSE(RS->Next());
}

// A text of several statements is refused, none of it run (the library
// would compile the first alone); trailing semicolons and comments are no
// statement. Statements that change no rows count none.
TEST_F(SQLiteStatementTest, SeveralStatementsAreRefusedAndOnlyChangesAreCounted) {
  Ref<IZStatement> Statement = Connection->CreateStatement();
  EXPECT_THROW(Statement->ExecuteUpdate(u"INSERT INTO t VALUES (1, 'a'); INSERT INTO t VALUES (2, 'b')"),
               EZSQLException);
  EXPECT_THROW(Connection->PrepareStatement(u"DELETE FROM t; SELECT ?")->ExecuteUpdatePrepared(),
               EZSQLException);
  EXPECT_EQ(Statement->ExecuteUpdate(u"INSERT INTO t VALUES (1, 'a'); ; -- done\n/* end */"), 1);
  Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT COUNT(*) FROM t");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 1);
  RS->Close();
  EXPECT_EQ(Statement->ExecuteUpdate(u"SELECT * FROM t"), 0);
  EXPECT_EQ(Statement->ExecuteUpdate(u"CREATE TABLE t_ddl (a INT)"), 0);
  EXPECT_FALSE(Statement->Execute(u"DROP TABLE t_ddl"));
  EXPECT_EQ(Statement->GetUpdateCount(), 0);
  EXPECT_EQ(Statement->ExecuteUpdate(u"UPDATE t SET v = 'b' WHERE id = 99"), 0);
  EXPECT_FALSE(Statement->Execute(u"DELETE FROM t"));
  EXPECT_EQ(Statement->GetUpdateCount(), 1);
}

TEST_F(SQLiteStatementTest, ASelectWithoutRowsAnswersFalseAndRunsAgain) {
  Ref<IZPreparedStatement> Query = Connection->PrepareStatement(u"SELECT v FROM t WHERE id = ?");
  for (int i = 0; i < 2; ++i) {
    Query->SetInt(1, 99);
    Ref<IZResultSet> RS = Query->ExecuteQueryPrepared();
    EXPECT_FALSE(RS->Next());
    RS->Close();
  }
  Ref<IZPreparedStatement> Wrong = Connection->PrepareStatement(u"SELECT v FROM t WHERE id = ? AND v = ?");
  Wrong->SetInt(1, 1);
  EXPECT_THROW(Wrong->ExecuteQueryPrepared(), Exception);  // "Invalid InParamCount"
}

}  // namespace
}  // namespace tmx::test
