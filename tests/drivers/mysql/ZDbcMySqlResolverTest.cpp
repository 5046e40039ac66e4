// Edits of MySQL result sets written back through the MySQL resolver, on
// the text and on the server-prepared road: generated ids filled in, zero
// dates matched.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "drivers/mysql/ZDbcMySqlResolver.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "tests/drivers/mysql/PrivateDatabase.h"

namespace tmx::test {
namespace {

// Keeps the text of every logged statement.
class StatementLog : public RefCounted, public IZLoggingListener {
 public:
  void LogEvent(TZLoggingEvent* Event) override { Lines.push_back(Event->Message()); }
  bool Has(const std::string& Text) const {
    for (const RawByteString& Line : Lines)
      if (Line.find(Text) != RawByteString::npos) return true;
    return false;
  }
  std::vector<RawByteString> Lines;
};

// The statement property that asks for server-prepared statements ("" for
// the text road).
class MySqlResolverTest : public PrivateDatabaseTest, public ::testing::WithParamInterface<const char*> {
 protected:
  const char* Prefix() const override { return "resolver"; }
  void SetUp() override {
    PrivateDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    Connection = Connect();
    Exec(Connection, "SET SESSION sql_mode = ''");
    Exec(Connection, "CREATE TABLE auto_rows (id INT AUTO_INCREMENT PRIMARY KEY, txt VARCHAR(20))");
    Exec(Connection,
         "CREATE TABLE zero_rows (d DATE NOT NULL, t DATETIME NOT NULL, n INT NULL, txt VARCHAR(20))");
  }
  void TearDown() override {
    if (Connection) Connection->Close();
    PrivateDatabaseTest::TearDown();
  }
  Ref<IZResultSet> Editable(const std::string& SQL) {
    TStringList Info;
    if (*GetParam() != '\0') Info.Add(GetParam());
    Statement = Connection->PrepareStatementWithParams(U16(SQL), &Info);
    Statement->SetResultSetConcurrency(rcUpdatable);
    Statement->SetResultSetType(rtScrollInsensitive);
    return Statement->ExecuteQueryPrepared();
  }
  std::string Scalar(const std::string& SQL) {
    Ref<IZStatement> S = Connection->CreateStatement();
    Ref<IZResultSet> RS = S->ExecuteQuery(U16(SQL));
    const std::string Value = RS->Next() ? (RS->IsNull(1) ? "<null>" : U8(RS->GetString(1))) : "<no row>";
    S->Close();
    return Value;
  }

  Ref<IZConnection> Connection;
  Ref<IZPreparedStatement> Statement;
};

TEST_P(MySqlResolverTest, TheResultSetCarriesTheMySQLResolver) {
  Ref<IZResultSet> RS = Editable("SELECT id, txt FROM auto_rows");
  auto* Cached = dynamic_cast<IZCachedResultSet*>(RS.get());
  ASSERT_NE(Cached, nullptr);
  auto* Resolver = dynamic_cast<TZMySQLCachedResolver*>(Cached->GetResolver().get());
  ASSERT_NE(Resolver, nullptr);
  EXPECT_EQ(Resolver->AutoColumnIndex(), 1);
  RS->Close();
}

TEST_P(MySqlResolverTest, InsertedRowsGetTheGeneratedIdAndExplicitIdsStay) {
  Exec(Connection, "INSERT INTO auto_rows (id, txt) VALUES (41, 'seed')");
  Ref<IZResultSet> RS = Editable("SELECT id, txt FROM auto_rows");
  RS->MoveToInsertRow();
  RS->UpdateString(2, u"generated");
  RS->InsertRow();
  EXPECT_EQ(RS->GetInt(1), 42);
  EXPECT_FALSE(RS->IsNull(1));
  // The filled id identifies the new row for a later edit of it.
  RS->UpdateString(2, u"edited");
  RS->UpdateRow();

  RS->MoveToInsertRow();
  RS->UpdateInt(1, 100);
  RS->UpdateString(2, u"explicit");
  RS->InsertRow();
  EXPECT_EQ(RS->GetInt(1), 100);
  RS->Close();
  EXPECT_EQ(Scalar("SELECT txt FROM auto_rows WHERE id = 42"), "edited");
  EXPECT_EQ(Scalar("SELECT txt FROM auto_rows WHERE id = 100"), "explicit");
}

TEST_P(MySqlResolverTest, ZeroDatesInATableWithoutKeyAreMatched) {
  Exec(Connection,
       "INSERT INTO zero_rows (d, t, n, txt) VALUES ('0000-00-00', '0000-00-00 00:00:00', NULL, 'zero'), "
       "('2020-01-02', '2020-01-02 03:04:05', 1, 'plain')");
  Ref<IZResultSet> RS = Editable("SELECT d, t, n, txt FROM zero_rows ORDER BY txt DESC");
  ASSERT_TRUE(RS->Next());
  EXPECT_FALSE(RS->IsNull(1)) << "the zero date is a value";
  Ref<StatementLog> Log = MakeRef<StatementLog>();
  DriverManager()->AddLoggingListener(Log);
  RS->UpdateString(4, u"changed");
  RS->UpdateRow();  // one row updated, else the count check raises
  DriverManager()->RemoveLoggingListener(Log);
  // No date-time holds the zero dates: the row finds them by the server's
  // own text of them (left out, they would let the WHERE reach other rows).
  EXPECT_TRUE(Log->Has("WHERE d='0000-00-00' AND t='0000-00-00 00:00:00' AND n IS NULL AND txt=?"));
  ASSERT_TRUE(RS->Next());
  RS->DeleteRow();
  RS->Close();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM zero_rows WHERE txt = 'changed' AND d = '0000-00-00'"), "1");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM zero_rows"), "1");
}

// A TIME past a day or below zero keeps its value in the row cache (it read
// modulo a day without its sign: 100:00:00 as 04:00:00, -00:00:01 as
// 00:00:01): read as the server counts its seconds, shown as the server
// writes it, found by every column when another column of its row is
// written back, and written as a duration.
TEST_P(MySqlResolverTest, TimesPastADayKeepTheirValueInTheRowCache) {
  Exec(Connection, "CREATE TABLE time_rows (n INT, t TIME, txt VARCHAR(20))");
  Exec(Connection,
       "INSERT INTO time_rows VALUES (1, '100:00:00', 'a'), (2, '-00:00:01', 'a'), (3, '838:59:59', 'a'), "
       "(4, '-838:59:59', 'a'), (5, '12:34:56', 'a'), (6, '00:00:00', 'a'), (7, '24:00:00', 'a')");
  Ref<IZResultSet> RS = Editable("SELECT n, t, txt FROM time_rows ORDER BY n");
  int Rows = 0;
  while (RS->Next()) {
    ++Rows;
    const std::string Where = " FROM time_rows WHERE n = " + std::to_string(RS->GetInt(1));
    const std::string Text = Scalar("SELECT CAST(t AS CHAR)" + Where);
    SCOPED_TRACE(Text);
    EXPECT_EQ(std::llround(RS->GetTime(2) * 86400), std::stoll(Scalar("SELECT TIME_TO_SEC(t)" + Where)));
    EXPECT_EQ(U8(RS->GetString(2)), Text);
    RS->UpdateString(3, u"edited");
    EXPECT_NO_THROW(RS->UpdateRow());  // one row updated, else the count check raises
    EXPECT_EQ(Scalar("SELECT CONCAT(CAST(t AS CHAR), txt)" + Where), Text + "edited");
  }
  EXPECT_EQ(Rows, 7);
  ASSERT_TRUE(RS->First());
  RS->UpdateTime(2, -(36 + 0.5) / 24);
  RS->UpdateRow();
  RS->Close();
  EXPECT_EQ(Scalar("SELECT CAST(t AS CHAR) FROM time_rows WHERE n = 1"), "-36:30:00");
}

INSTANTIATE_TEST_SUITE_P(Roads, MySqlResolverTest, ::testing::Values("", "preferprepared=true"),
                         [](const ::testing::TestParamInfo<const char*>& Info) {
                           return *Info.param == '\0' ? std::string("Text") : std::string("Prepared");
                         });

}  // namespace
}  // namespace tmx::test
