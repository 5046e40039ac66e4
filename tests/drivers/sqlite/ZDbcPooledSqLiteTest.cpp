// The connection pool over the SQLite driver: a returned connection is
// lent again with its session reset in place, so that a memory database
// keeps its tables while the borrower's temporary objects, attached
// databases, settings and modes are gone.
#include <gtest/gtest.h>

#include "src/dbc/ZDbcPooled.h"
#include "tests/drivers/sqlite/SqLiteTestSupport.h"

namespace tmx::test {
namespace {

class PooledSQLiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSQLiteDriver();
    RegisterPooledConnectionDriver();
  }
  void TearDown() override {
    UnregisterPooledConnectionDriver();
    DriverManager()->ClearGarbageCollector();
  }
  static Ref<IZConnection> Pooled(const std::string& Database, const std::string& Properties) {
    return DriverManager()->GetConnection(U16(SQLiteUrl(Database, Properties, "pooled.sqlite")));
  }
  static std::int64_t Scalar(IZConnection* Connection, const std::string& SQL) {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Ref<IZResultSet> RS = Statement->ExecuteQuery(U16(SQL));
    const std::int64_t Value = RS->Next() ? RS->GetLong(1) : -1;
    RS->Close();
    Statement->Close();
    return Value;
  }

  TTempFolder Folder;
};

// What one borrower leaves in its session, then what the next one finds:
// on a memory database and on a file, in both modes of the first borrower.
TEST_F(PooledSQLiteTest, TheNextBorrowerFindsTheDatabaseButNotTheSession) {
  struct Case {
    const char* Name;
    std::string Database;
    bool ManualMode;
  };
  const Case Cases[] = {{"memory", ":memory:", false},
                        {"memory, manual mode", ":memory:", true},
                        {"file", Folder.File("pooled.db"), false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Properties = "MaxConnections=1;foreign_keys=yes;cache_size=500";
    {
      Ref<IZConnection> First = Pooled(C.Database, Properties);
      ExecSQL(First.get(), "CREATE TABLE IF NOT EXISTS kept (id INTEGER)");
      ExecSQL(First.get(), "DELETE FROM kept");
      ExecSQL(First.get(), "INSERT INTO kept VALUES (1)");
      ExecSQL(First.get(), "CREATE TEMPORARY TABLE left_table (id INTEGER)");
      ExecSQL(First.get(), "CREATE INDEX temp.left_index ON left_table (id)");
      ExecSQL(First.get(), "CREATE TEMPORARY VIEW left_view AS SELECT * FROM kept");
      ExecSQL(First.get(), "CREATE TEMPORARY TRIGGER left_trigger AFTER INSERT ON kept BEGIN "
                           "INSERT INTO left_table VALUES (NEW.id); END");
      ExecSQL(First.get(), "ATTACH DATABASE ':memory:' AS \"left side\"");
      ExecSQL(First.get(), "PRAGMA foreign_keys = 0");
      ExecSQL(First.get(), "PRAGMA cache_size = 7");
      First->SetReadOnly(true);
      First->SetCatalog(u"elsewhere");
      if (C.ManualMode) {
        First->SetAutoCommit(false);
        ExecSQL(First.get(), "INSERT INTO kept VALUES (2)");
      } else {
        ExecSQL(First.get(), "BEGIN");
        ExecSQL(First.get(), "INSERT INTO kept VALUES (3)");
      }
      First->Close();
    }
    Ref<IZConnection> Second = Pooled(C.Database, Properties);
    EXPECT_EQ(Scalar(Second.get(), "SELECT COUNT(*) FROM kept"), 1) << "the database keeps its rows";
    EXPECT_EQ(Scalar(Second.get(), "SELECT COUNT(*) FROM sqlite_temp_master"), 0);
    EXPECT_EQ(Scalar(Second.get(), "SELECT COUNT(*) FROM pragma_database_list WHERE name NOT IN ('main', 'temp')"),
              0);
    EXPECT_EQ(Scalar(Second.get(), "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(Scalar(Second.get(), "PRAGMA cache_size"), 500);
    EXPECT_TRUE(Second->GetAutoCommit());
    EXPECT_FALSE(Second->IsReadOnly());
    EXPECT_EQ(Second->GetCatalog(), u"");
    // Nothing of the last session gets in the way of the same names.
    ExecSQL(Second.get(), "INSERT INTO kept VALUES (4)");
    ExecSQL(Second.get(), "CREATE TEMPORARY TABLE left_table (id INTEGER)");
    ExecSQL(Second.get(), "ATTACH DATABASE ':memory:' AS \"left side\"");
    EXPECT_EQ(Scalar(Second.get(), "SELECT COUNT(*) FROM left_table"), 0) << "the trigger is gone";
    // The driver's own transaction statements still run on the changed schema.
    Second->SetAutoCommit(false);
    ExecSQL(Second.get(), "INSERT INTO kept VALUES (5)");
    Second->Rollback();
    Second->SetAutoCommit(true);
    Second->Close();
    // The file's rows are the next case's business, not a leftover.
    Ref<IZConnection> Third = Pooled(C.Database, Properties);
    ExecSQL(Third.get(), "DELETE FROM kept");
    Third->Close();
  }
}

}  // namespace
}  // namespace tmx::test
