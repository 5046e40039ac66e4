// The update SQL component's refresh after an insert on the real
// PostgreSQL server, with the sequence component over the real driver's
// sequence: its current-value expression finds the row the insert made.
// (MySQL has no sequences: its driver refuses the sequence component.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "datasets/ZSequence.h"
#include "datasets/ZSqlUpdate.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class ZSqlUpdatePostgreSQLTest : public PostgreSqlTest {
 protected:
  void SetUp() override {
    PostgreSqlTest::SetUp();
    if (HasFatalFailure()) return;
    // CTest runs test cases side by side: names of this process's own.
    Table = "ds_upd_pg_" + std::to_string(::getpid());
    SequenceName = Table + "_seq";
    Connection = Connect();
    Exec(Connection, "DROP TABLE IF EXISTS " + Table);
    Exec(Connection, "DROP SEQUENCE IF EXISTS " + SequenceName);
    Exec(Connection, "CREATE SEQUENCE " + SequenceName + " START WITH 100");
    Exec(Connection,
         "CREATE TABLE " + Table + " (id INT PRIMARY KEY, nome VARCHAR(30), grupo INT, obs VARCHAR(30))");
  }
  void TearDown() override {
    if (Connection) {
      Exec(Connection, "DROP TABLE IF EXISTS " + Table);
      Exec(Connection, "DROP SEQUENCE IF EXISTS " + SequenceName);
    }
    PostgreSqlTest::TearDown();
  }

  std::string Table;
  std::string SequenceName;
  Ref<IZConnection> Connection;
};

// The refresh query's ":old_id" becomes the sequence's current-value
// expression; the rest of its text, string literals included, is left as
// written.
TEST_F(ZSqlUpdatePostgreSQLTest, RefreshAfterInsertUsesTheDriversSequenceExpression) {
  TZConnection Component;
  ConfigureServerConnection(Component, Server, "postgresql");
  Component.Connect();
  TZSequence Sequence;
  Sequence.SetConnection(&Component);
  Sequence.SetSequenceName(SequenceName);
  EXPECT_EQ(Sequence.GetCurrentValueSQL(), " CURRVAL('" + SequenceName + "')");
  TZQuery Query;
  Query.SetSequence(&Sequence);
  Query.SetSequenceField("id");
  auto Update = std::make_unique<TZUpdateSQL>();
  Update->SetDataSet(&Query);
  Update->SetUseSequenceFieldForRefreshSQL(true);
  Update->InsertSQL()->SetText("INSERT INTO " + Table + " (id, nome, grupo) VALUES (NEXTVAL('" +
                               SequenceName + "'), :nome, 1)");
  Update->RefreshSQL()->SetText("SELECT id, nome || ' :old_id' AS obs FROM " + Table + " WHERE id = :old_id");

  Ref<IZStatement> Statement = Connection->CreateStatement();
  Statement->SetResultSetConcurrency(rcUpdatable);
  Statement->SetResultSetType(rtScrollInsensitive);
  Ref<IZCachedResultSet> Rows =
      Supports<IZCachedResultSet>(Statement->ExecuteQuery(U16("SELECT id, nome, grupo, obs FROM " + Table)));
  ASSERT_TRUE(Rows);
  Rows->SetResolver(Ref<IZCachedResolver>(Update.get()));
  Rows->MoveToInsertRow();
  Rows->UpdateString(2, u"Ana");
  Rows->InsertRow();
  EXPECT_EQ(Rows->GetInt(1), 100);
  EXPECT_EQ(U8(Rows->GetString(4)), "Ana :old_id");
  EXPECT_NE(Update->RefreshSQL()->Text().find(":old_id"), std::string::npos);
  Rows->Close();
  Rows.reset();
  Update->SetDataSet(nullptr);
  EXPECT_EQ(Scalar(Connection, "SELECT nome FROM " + Table + " WHERE id = 100"), "Ana");
}

}  // namespace
}  // namespace tmx::test
