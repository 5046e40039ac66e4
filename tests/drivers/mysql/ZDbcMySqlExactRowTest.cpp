// A row edited or deleted through the MySQL resolver is written back only
// through a condition that finds it alone, by values it holds exactly, or
// refused: FLOATs the text protocol prints with six digits, dates with a
// zero year, month or day, and tables that cannot take a statement back
// (MyISAM). Each case runs on the text and on the server-prepared road; the
// rows expected after it are the server's: the same change made on a copy of
// the table by a statement that names the row exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/mysql/ZDbcMySqlMetadata.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "tests/drivers/mysql/PrivateDatabase.h"

namespace tmx::test {
namespace {

enum class TOutcome { Written, Refused, RefusedOnText };

struct TCase {
  const char* Name;
  const char* Columns;  // of table t
  const char* Engine;
  const char* Rows;     // VALUES list
  const char* Select;   // the edited result, ordered: its first row is edited
  const char* Exactly;  // a WHERE (and LIMIT) finding that row exactly, for the copy
  TOutcome Outcome;
  const char* Refusal;  // a piece of the refusal's message
};

// Every column as the server's exact text of it, rows sorted.
constexpr const char* Content =
    "SELECT COALESCE(GROUP_CONCAT(r ORDER BY r SEPARATOR ';'), '<none>') FROM (SELECT CONCAT_WS('|', "
    "%s) AS r FROM %s) x";

const TCase Cases[] = {
    {"FloatKeyReadAlikeAsAnother", "k FLOAT PRIMARY KEY, txt VARCHAR(20)", "InnoDB",
     "(123456.7, 'a'), (123457, 'b')", "SELECT k, txt FROM t ORDER BY k", "WHERE k = CAST(123456.7 AS FLOAT)",
     TOutcome::RefusedOnText, "column k"},
    {"FloatKeyAlone", "k FLOAT PRIMARY KEY, txt VARCHAR(20)", "InnoDB", "(123456.7, 'a'), (5.5, 'b')",
     "SELECT k, txt FROM t ORDER BY k DESC", "WHERE k = CAST(123456.7 AS FLOAT)", TOutcome::Written, ""},
    {"FloatKeylessReadAlike", "f FLOAT, txt VARCHAR(20)", "InnoDB", "(123456.7, 'a'), (123457, 'a')",
     "SELECT f, txt FROM t ORDER BY f", "WHERE f = CAST(123456.7 AS FLOAT)", TOutcome::RefusedOnText,
     "column f"},
    {"FloatKeylessDistinct", "f FLOAT, txt VARCHAR(20)", "InnoDB",
     "(123456.7, 'a'), (7.25, 'a'), (-0.1, 'a')", "SELECT f, txt FROM t ORDER BY f DESC",
     "WHERE f = CAST(123456.7 AS FLOAT)", TOutcome::Written, ""},
    {"FloatWithDecimalsKeyless", "f FLOAT(7,2), txt VARCHAR(20)", "InnoDB",
     "(12345.67, 'a'), (12345.68, 'a')", "SELECT f, txt FROM t ORDER BY f",
     "WHERE f = CAST(12345.67 AS FLOAT)", TOutcome::Written, ""},
    {"DoubleKeyless", "d DOUBLE, txt VARCHAR(20)", "InnoDB", "(2.5e0, 'a'), (123456.7e0, 'a'), (1e-300, 'a')",
     "SELECT d, txt FROM t ORDER BY d DESC", "WHERE d = 123456.7", TOutcome::Written, ""},
    {"DoubleKeylessNearest", "d DOUBLE, txt VARCHAR(20)", "InnoDB", "(0.1e0 + 0.2e0, 'a'), (0.3e0, 'a')",
     "SELECT d, txt FROM t ORDER BY d DESC", "WHERE d = 0.1e0 + 0.2e0", TOutcome::Written, ""},
    {"PartialZeroDateBesideTheZeroDate", "d DATE NOT NULL, txt VARCHAR(20)", "InnoDB",
     "('2024-01-00', 'a'), ('0000-00-00', 'a')", "SELECT d, txt FROM t ORDER BY d DESC",
     "WHERE d = '2024-01-00'", TOutcome::Refused, "column d"},
    {"PartialZeroMonthBesideNull", "d DATETIME NULL, txt VARCHAR(20)", "InnoDB",
     "('2024-00-00 10:00:00', 'a'), (NULL, 'a')", "SELECT d, txt FROM t ORDER BY d DESC",
     "WHERE d = '2024-00-00 10:00:00'", TOutcome::Refused, "column d"},
    {"ZeroYearDateBesideTheZeroDate", "d DATE NOT NULL, txt VARCHAR(20)", "InnoDB",
     "('0000-01-01', 'a'), ('0000-00-00', 'a')", "SELECT d, txt FROM t ORDER BY d DESC",
     "WHERE d = '0000-01-01'", TOutcome::Refused, "column d"},
    {"PartialZeroDateFoundByKey", "id INT PRIMARY KEY, d DATE NOT NULL, txt VARCHAR(20)", "InnoDB",
     "(1, '2024-01-00', 'a'), (2, '0000-00-00', 'a'), (3, '2024-01-01', 'a')",
     "SELECT id, d, txt FROM t ORDER BY id", "WHERE id = 1", TOutcome::Written, ""},
    {"MyISAMEqualRows", "n INT, txt VARCHAR(20)", "MyISAM", "(1, 'a'), (1, 'a'), (2, 'a')",
     "SELECT n, txt FROM t ORDER BY n", "WHERE n = 1 LIMIT 1", TOutcome::Written, ""},
    {"MyISAMDistinctRows", "n INT, txt VARCHAR(20), d DATETIME NULL", "MyISAM",
     "(1, 'a', NULL), (2, 'a', '2024-05-06 07:08:09')", "SELECT n, txt, d FROM t ORDER BY n DESC",
     "WHERE n = 2", TOutcome::Written, ""},
    {"MyISAMColumnNotSelected", "n INT, txt VARCHAR(20), other INT", "MyISAM", "(1, 'a', 1), (1, 'a', 2)",
     "SELECT n, txt FROM t ORDER BY other", "WHERE other = 1", TOutcome::Refused,
     "cannot take a statement back"},
    {"MyISAMFloatReadAlike", "f FLOAT, txt VARCHAR(20)", "MyISAM", "(123456.7, 'a'), (123457, 'a')",
     "SELECT f, txt FROM t ORDER BY f", "WHERE f = CAST(123456.7 AS FLOAT)", TOutcome::RefusedOnText,
     "column f"},
    {"MyISAMStampPastTheMillisecond", "d DATETIME(6), txt VARCHAR(20)", "MyISAM",
     "('2024-01-01 10:00:00.000100', 'a'), ('2024-01-01 10:00:00.000200', 'a')",
     "SELECT d, txt FROM t ORDER BY d", "WHERE d = '2024-01-01 10:00:00.000100'", TOutcome::Refused,
     "column d"},
    {"MyISAMKey", "id INT PRIMARY KEY, txt VARCHAR(20)", "MyISAM", "(1, 'a'), (2, 'a')",
     "SELECT id, txt FROM t ORDER BY id", "WHERE id = 1", TOutcome::Written, ""},
    {"InnoDBEqualRows", "n INT, txt VARCHAR(20)", "InnoDB", "(1, 'a'), (1, 'a')", "SELECT n, txt FROM t",
     "WHERE n = 1", TOutcome::Refused,
     "2 record(s) reached by the change of one record; the change was taken back and nothing was written."},
};

// The parameter: the statement property that asks for server-prepared
// statements ("" for the text road).
class MySqlExactRowTest : public PrivateDatabaseTest, public ::testing::WithParamInterface<const char*> {
 protected:
  const char* Prefix() const override { return "exactrow"; }
  void SetUp() override {
    PrivateDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    Plain = Connect();
  }
  void TearDown() override {
    if (Plain) Plain->Close();
    PrivateDatabaseTest::TearDown();
  }
  bool OnText() const { return *GetParam() == '\0'; }

  std::string Scalar(const std::string& SQL) {
    Ref<IZStatement> S = Plain->CreateStatement();
    Ref<IZResultSet> RS = S->ExecuteQuery(U16(SQL));
    const std::string Value = RS->Next() ? (RS->IsNull(1) ? "<null>" : U8(RS->GetString(1))) : "<no row>";
    S->Close();
    return Value;
  }
  // The server's exact text of every row of Table.
  std::string ContentOf(const std::string& Table) {
    std::string Columns;
    Ref<IZStatement> S = Plain->CreateStatement();
    Ref<IZResultSet> RS = S->ExecuteQuery(U16(
        "SELECT CASE WHEN DATA_TYPE = 'float' THEN CONCAT('CAST(', COLUMN_NAME, ' AS DOUBLE)') ELSE "
        "CONCAT('CAST(', COLUMN_NAME, ' AS CHAR)') END FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
        "DATABASE() AND TABLE_NAME = '" +
        Table + "' ORDER BY ORDINAL_POSITION"));
    while (RS->Next())
      Columns += (Columns.empty() ? "COALESCE(" : ", COALESCE(") + U8(RS->GetString(1)) + ", '<null>')";
    S->Close();
    char SQL[1024];
    std::snprintf(SQL, sizeof SQL, Content, Columns.c_str(), Table.c_str());
    return Scalar(SQL);
  }
  void Prepare(const TCase& C) {
    Exec(Plain, "DROP TABLE IF EXISTS t");
    Exec(Plain, "DROP TABLE IF EXISTS expected");
    Exec(Plain, std::string("CREATE TABLE t (") + C.Columns + ") ENGINE=" + C.Engine);
    Exec(Plain, std::string("INSERT INTO t VALUES ") + C.Rows);
    Exec(Plain, std::string("CREATE TABLE expected (") + C.Columns + ") ENGINE=" + C.Engine);
    Exec(Plain, "INSERT INTO expected SELECT * FROM t");
  }
  // Edits (or deletes) the first row of the case's result on a connection
  // of its own; the refusal's message, or "" when it was written.
  std::string Post(const TCase& C, bool Delete) {
    Ref<IZConnection> Editor = Connect();
    TStringList Info;
    if (!OnText()) Info.Add(GetParam());
    Ref<IZPreparedStatement> Statement = Editor->PrepareStatementWithParams(U16(C.Select), &Info);
    Statement->SetResultSetConcurrency(rcUpdatable);
    Statement->SetResultSetType(rtScrollInsensitive);
    Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
    std::string Refusal;
    EXPECT_TRUE(RS->Next());
    const int Txt = RS->FindColumn(u"txt");
    try {
      if (Delete) {
        RS->DeleteRow();
      } else {
        RS->UpdateString(Txt, u"changed");
        RS->UpdateRow();
      }
    } catch (const std::exception& E) {
      Refusal = E.what();
      if (Refusal.empty()) Refusal = "<refused>";
    }
    RS->Close();
    Statement->Close();
    Editor->Close();
    return Refusal;
  }

  Ref<IZConnection> Plain;  // makes the tables and asks the server for their rows
};

TEST_P(MySqlExactRowTest, EditsAndDeletesReachTheirRowAloneOrAreRefused) {
  for (const TCase& C : Cases) {
    for (const bool Delete : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (Delete ? " delete" : " edit"));
      Prepare(C);
      const bool Refused =
          C.Outcome == TOutcome::Refused || (C.Outcome == TOutcome::RefusedOnText && OnText());
      if (!Refused)
        Exec(Plain, std::string(Delete ? "DELETE FROM expected " : "UPDATE expected SET txt = 'changed' ") +
                        C.Exactly);
      const std::string Refusal = Post(C, Delete);
      EXPECT_EQ(ContentOf("t"), ContentOf("expected"));
      if (Refused) {
        EXPECT_NE(Refusal.find(C.Refusal), std::string::npos) << Refusal;
      } else {
        EXPECT_EQ(Refusal, "");
      }
    }
  }
}

// The FLOAT a row shows is the single the server holds where the protocol
// hands it over whole; the text protocol's six digits are what it prints.
TEST_P(MySqlExactRowTest, AFloatReadsAsTheServerHandsItOver) {
  Exec(Plain, "CREATE TABLE floats (f FLOAT)");
  Exec(Plain, "INSERT INTO floats VALUES (123456.7)");
  TStringList Info;
  if (!OnText()) Info.Add(GetParam());
  Ref<IZPreparedStatement> Statement = Plain->PrepareStatementWithParams(u"SELECT f FROM floats", &Info);
  Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
  ASSERT_TRUE(RS->Next());
  const std::string Expected = Scalar(OnText() ? "SELECT CAST(CAST(CONCAT(f) AS FLOAT) AS DOUBLE) FROM floats"
                                               : "SELECT CAST(f AS DOUBLE) FROM floats");
  EXPECT_EQ(static_cast<double>(RS->GetFloat(1)), std::stod(Expected));
  RS->Close();
  Statement->Close();
}

// A date with a zero year, month or day is no NULL: its read raises, giving
// the server's text of it, and the row stays in the result.
TEST_P(MySqlExactRowTest, APartialZeroDateIsNoNull) {
  Exec(Plain, "CREATE TABLE zeros (n INT, d DATE NOT NULL, t DATETIME NULL)");
  Exec(Plain,
       "INSERT INTO zeros VALUES (1, '2024-01-00', '2024-00-00 10:11:12'), (2, '0000-03-04', '0000-00-00 "
       "00:00:01'), (3, '2024-02-03', NULL)");
  for (const bool Updatable : {false, true}) {
    SCOPED_TRACE(Updatable ? "row cache" : "plain result");
    TStringList Info;
    if (!OnText()) Info.Add(GetParam());
    Ref<IZPreparedStatement> Statement =
        Plain->PrepareStatementWithParams(u"SELECT n, d, t FROM zeros ORDER BY n", &Info);
    if (Updatable) {
      Statement->SetResultSetConcurrency(rcUpdatable);
      Statement->SetResultSetType(rtScrollInsensitive);
    }
    Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
    for (int Row = 1; Row <= 2; ++Row) {
      ASSERT_TRUE(RS->Next());
      for (int Column = 2; Column <= 3; ++Column) {
        const std::string Text = Scalar("SELECT CAST(" + std::string(Column == 2 ? "d" : "t") +
                                        " AS CHAR) FROM zeros WHERE n = " + std::to_string(Row));
        try {
          if (Column == 2)
            RS->GetDate(Column);
          else
            RS->GetTimestamp(Column);
          ADD_FAILURE() << "read " << Text << " as a date";
        } catch (const EZValueNotHeld& E) {
          if (!Updatable) {
            EXPECT_NE(std::string(E.what()).find("'" + Text + "'"), std::string::npos) << E.what();
          }
        }
        EXPECT_FALSE(RS->IsNull(Column)) << Text;
      }
    }
    ASSERT_TRUE(RS->Next());
    EXPECT_TRUE(RS->IsNull(3));
    RS->Close();
    Statement->Close();
  }
}

// What the server says of a table's engine and columns is asked once per
// table, and asked again once the metadata cache is cleared.
TEST_P(MySqlExactRowTest, TheTableStorageIsKeptUntilTheCacheIsCleared) {
  Exec(Plain, "CREATE TABLE kept (a INT, b INT) ENGINE=MyISAM");
  auto* Metadata = dynamic_cast<IZMySQLDatabaseMetadata*>(Plain->GetMetadata().get());
  ASSERT_NE(Metadata, nullptr);
  const auto ServerSays = [&] {
    return Scalar(
               "SELECT e.TRANSACTIONS FROM information_schema.TABLES t JOIN information_schema.ENGINES e ON "
               "e.ENGINE = t.ENGINE WHERE t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = 'kept'") +
           "/" +
           Scalar(
               "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
               "TABLE_NAME = "
               "'kept'");
  };
  const auto DriverSays = [&] {
    const TZMySQLTableStorage Storage = Metadata->GetTableStorage(u"", u"kept");
    return std::string(Storage.TakesBack ? "YES" : "NO") + "/" + std::to_string(Storage.ColumnCount);
  };
  const std::string Before = ServerSays();
  EXPECT_EQ(DriverSays(), Before);
  Exec(Plain, "ALTER TABLE kept ENGINE=InnoDB, ADD c INT");
  EXPECT_NE(ServerSays(), Before);
  EXPECT_EQ(DriverSays(), Before);
  Metadata->ClearCache();
  EXPECT_EQ(DriverSays(), ServerSays());
}

INSTANTIATE_TEST_SUITE_P(Roads, MySqlExactRowTest, ::testing::Values("", "preferprepared=true"),
                         [](const ::testing::TestParamInfo<const char*>& Info) {
                           return *Info.param == '\0' ? std::string("Text") : std::string("Prepared");
                         });

}  // namespace
}  // namespace tmx::test
