// The update SQL component as the resolver of a row cache on the real
// MariaDB server: its statements for inserted, modified and deleted rows,
// OLD_/NEW_ and component parameters, the row-count check, the statement
// events and the refresh query (after an insert through a sequence: see
// ZSqlUpdatePostgreSQLTest, MySQL having no sequences).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datasets/ZDataset.h"
#include "datasets/ZDatasetUtils.h"
#include "datasets/ZSqlUpdate.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/DatasetsFixture.h"
#include "tests/datasets/ServerLock.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZSqlUpdateMySQLTest : public MySqlTest {
 protected:
  std::unique_ptr<TServerLock> Lock;  // first in, last out
  void SetUp() override {
    MySqlTest::SetUp();
    if (HasFatalFailure()) return;
    Lock = std::make_unique<TServerLock>(Connect(), "ds_upd");
    Connection = Connect();
    Exec(Connection, "DROP TABLE IF EXISTS ds_upd_t");
    Exec(Connection,
         "CREATE TABLE ds_upd_t (id INT PRIMARY KEY, nome VARCHAR(30), grupo INT, obs VARCHAR(30))");
    Exec(Connection, "INSERT INTO ds_upd_t VALUES (1, 'um', 7, NULL), (2, 'dois', 7, NULL)");
    Update = std::make_unique<TZUpdateSQL>();
    Update->ModifySQL()->SetText(
        "UPDATE ds_upd_t SET id = :id, nome = :NEW_nome, obs = :nota WHERE id = :OLD_id");
    Update->InsertSQL()->SetText("INSERT INTO ds_upd_t (id, nome, grupo) VALUES (:id, :nome, :grupo)");
    Update->DeleteSQL()->SetText("DELETE FROM ds_upd_t WHERE id = :OLD_id");
  }
  void TearDown() override {
    Rows.reset();
    if (Connection) Exec(Connection, "DROP TABLE IF EXISTS ds_upd_t");
    Update.reset();
    MySqlTest::TearDown();
  }

  // An updatable row cache over the table whose resolver is the component.
  void Open(const std::string& Properties = std::string()) {
    TStringList Info;
    if (!Properties.empty()) Info.Add(Properties);
    Ref<IZStatement> Statement = Connection->CreateStatementWithParams(&Info);
    Statement->SetResultSetConcurrency(rcUpdatable);
    Statement->SetResultSetType(rtScrollInsensitive);
    Rows = Supports<IZCachedResultSet>(
        Statement->ExecuteQuery(u"SELECT id, nome, grupo, obs FROM ds_upd_t ORDER BY id"));
    ASSERT_TRUE(Rows);
    Rows->SetResolver(Ref<IZCachedResolver>(Update.get()));
  }
  bool MoveTo(int Id) {
    Rows->BeforeFirst();
    while (Rows->Next())
      if (Rows->GetInt(1) == Id) return true;
    return false;
  }
  std::string Table() {
    Ref<IZResultSet> RS = Connection->CreateStatement()->ExecuteQuery(
        u"SELECT GROUP_CONCAT(CONCAT_WS(':', id, IFNULL(nome, 'NULL'), grupo, IFNULL(obs, '-')) ORDER BY id) "
        u"FROM ds_upd_t");
    RS->Next();
    std::string Result = U8(RS->GetString(1));
    RS->Close();
    return Result;
  }

  int CountRows(const std::string& Where) {
    Ref<IZResultSet> RS =
        Connection->CreateStatement()->ExecuteQuery(U16("SELECT COUNT(*) FROM ds_upd_t WHERE " + Where));
    RS->Next();
    const int Result = RS->GetInt(1);
    RS->Close();
    return Result;
  }

  Ref<IZConnection> Connection;
  std::unique_ptr<TZUpdateSQL> Update;
  Ref<IZCachedResultSet> Rows;
};

TEST_F(ZSqlUpdateMySQLTest, ParametersNameNewAndOldValuesAndComponentParams) {
  EXPECT_EQ(Update->ParamCount(), 6);  // id, NEW_nome, nota, OLD_id, nome, grupo: each name once
  Update->Params()->ParamByName("nota").SetAsString("editado");
  Open();
  ASSERT_TRUE(Rows->Next());
  Rows->UpdateInt(1, 10);
  Rows->UpdateString(2, u"UM");
  Rows->UpdateRow();
  EXPECT_EQ(Table(), "2:dois:7:-,10:UM:7:editado");

  Rows->MoveToInsertRow();
  Rows->UpdateInt(1, 3);
  Rows->UpdateString(2, u"tr\u00eas");
  Rows->UpdateInt(3, 8);
  Rows->InsertRow();
  Rows->MoveToCurrentRow();
  EXPECT_EQ(Table(), "2:dois:7:-,3:tr\xC3\xAAs:8:-,10:UM:7:editado");

  ASSERT_TRUE(MoveTo(2));
  Rows->DeleteRow();
  EXPECT_EQ(Table(), "3:tr\xC3\xAAs:8:-,10:UM:7:editado");
}

TEST_F(ZSqlUpdateMySQLTest, AnUnchangedRowSendsNothing) {
  int Before = 0;
  Update->BeforeModifySQL = [&](TObject*) { ++Before; };
  Update->ModifySQL()->SetText("UPDATE no_such_table SET x = 1");
  Open();
  ASSERT_TRUE(Rows->Next());
  Rows->UpdateString(2, u"um");
  Rows->UpdateRow();
  EXPECT_EQ(Before, 0);
}

TEST_F(ZSqlUpdateMySQLTest, TwoStatementsRaiseTheirEventsAndMaySkip) {
  Update->ModifySQL()->SetText(
      "UPDATE ds_upd_t SET nome = :nome WHERE id = :OLD_id;\n"
      "UPDATE ds_upd_t SET grupo = grupo + 1 WHERE id = :OLD_id;\n"
      "UPDATE ds_upd_t SET obs = 'nunca' WHERE id = :OLD_id");
  std::vector<std::string> Events;
  Update->BeforeModifySQLStatement = [&](TObject*, int I, bool& Execute) {
    Events.push_back("before " + std::to_string(I));
    Execute = I != 2;
  };
  Update->AfterModifySQLStatement = [&](TObject*, int I) { Events.push_back("after " + std::to_string(I)); };
  Update->AfterModifySQL = [&](TObject*) { Events.push_back("after all"); };
  Open();
  ASSERT_TRUE(Rows->Next());
  Rows->UpdateString(2, u"novo");
  Rows->UpdateRow();
  EXPECT_EQ(Events, (std::vector<std::string>{"before 0", "after 0", "before 1", "after 1", "before 2",
                                              "after all"}));
  EXPECT_EQ(Table(), "1:novo:8:-,2:dois:7:-");
}

TEST_F(ZSqlUpdateMySQLTest, RowCountIsCheckedUnlessSwitchedOff) {
  Update->ModifySQL()->SetText("UPDATE ds_upd_t SET nome = :nome WHERE grupo = :grupo");
  Open();
  ASSERT_TRUE(Rows->Next());
  Rows->UpdateString(2, u"todos");
  try {
    Rows->UpdateRow();
    FAIL() << "no exception";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.Message(), "2 record(s) updated. Only one record should have been updated.");
  }
  Rows->CancelRowUpdates();
  Rows.reset();
  Exec(Connection, "UPDATE ds_upd_t SET nome = 'x' WHERE 1 = 0");
  Open("ValidateUpdateCount=false");
  ASSERT_TRUE(Rows->Next());
  Rows->UpdateString(2, u"todos");
  Rows->UpdateRow();
  EXPECT_EQ(Table(), "1:todos:7:-,2:todos:7:-");
}

// MariaDB counts the rows an UPDATE changed; the check counts the rows its
// WHERE found, as the server reports them matched (in its messages'
// language), so an edit whose statement writes what the row already holds
// is posted, and one whose statement reaches no row or two is still refused.
// Every statement writes only what the rows hold: the count the server gives
// for a change is 0 in each case.
TEST_F(ZSqlUpdateMySQLTest, RowCountIsOfTheRowsFoundThoughNoneChanged) {
  struct TCase {
    const char* Name;
    const char* ModifySQL;
    const char* Where;  // what the statement's WHERE finds, asked of the server
  };
  const TCase Cases[] = {
      {"a text written as the row holds it", "UPDATE ds_upd_t SET nome = TRIM(:nome) WHERE id = :OLD_id",
       "id = 1"},
      {"a value set to the one held", "UPDATE ds_upd_t SET grupo = :grupo WHERE id = :OLD_id", "id = 1"},
      {"no row found", "UPDATE ds_upd_t SET nome = TRIM(:nome) WHERE id = :OLD_id + 100", "id = 101"},
      {"two rows found", "UPDATE ds_upd_t SET grupo = :grupo WHERE grupo = :grupo", "grupo = 7"},
  };
  const std::string Held = Table();
  for (const char* Language : {"en_US", "pt_BR"}) {
    Exec(Connection, std::string("SET lc_messages = '") + Language + "'");
    for (const TCase& Case : Cases) {
      SCOPED_TRACE(std::string(Language) + ": " + Case.Name);
      const int Found = CountRows(Case.Where);
      Update->ModifySQL()->SetText(Case.ModifySQL);
      Open();
      ASSERT_TRUE(Rows->Next());
      Rows->UpdateString(2, u"um ");  // the cache holds a change; TRIM gives the server what it holds
      if (Found == 1) {
        EXPECT_NO_THROW(Rows->UpdateRow());
      } else {
        try {
          Rows->UpdateRow();
          ADD_FAILURE() << "no exception";
        } catch (const EZSQLException& E) {
          EXPECT_EQ(E.Message(),
                    std::to_string(Found) + " record(s) updated. Only one record should have been updated.");
        }
        Rows->CancelRowUpdates();
      }
      Rows.reset();
      EXPECT_EQ(Table(), Held);
    }
  }
}

TEST_F(ZSqlUpdateMySQLTest, ANullSetInAnUpdateStaysNull) {
  Exec(Connection, "ALTER TABLE ds_upd_t MODIFY nome VARCHAR(30) NULL DEFAULT 'padrao'");
  Update->ModifySQL()->SetText("UPDATE ds_upd_t SET nome = :nome WHERE id = :OLD_id");
  Open();
  ASSERT_TRUE(Rows->Next());
  Rows->UpdateNull(2);
  Rows->UpdateRow();
  EXPECT_EQ(Table(), "1:NULL:7:-,2:dois:7:-");
}

TEST_F(ZSqlUpdateMySQLTest, RefreshReadsTheRowBack) {
  Exec(Connection,
       "CREATE TRIGGER ds_upd_trg BEFORE UPDATE ON ds_upd_t FOR EACH ROW SET NEW.obs = 'trigger'");
  Update->ModifySQL()->SetText("UPDATE ds_upd_t SET nome = :nome WHERE id = :OLD_id");
  Update->RefreshSQL()->SetText("SELECT obs, grupo * 2 AS grupo FROM ds_upd_t WHERE id = :id");
  Open();
  ASSERT_TRUE(Rows->Next());
  Rows->UpdateString(2, u"um!");
  Rows->UpdateRow();
  EXPECT_EQ(U8(Rows->GetString(4)), "trigger");
  EXPECT_EQ(Rows->GetInt(3), 14);

  // A refresh text of two statements is not run.
  Update->RefreshSQL()->SetText("SELECT 'x' AS obs; SELECT 1");
  ASSERT_TRUE(Rows->Next());
  Rows->UpdateString(2, u"dois!");
  Rows->UpdateRow();
  EXPECT_EQ(U8(Rows->GetString(4)), "");
}

// The dataset road: a query whose UpdateObject is the component posts its
// edits, inserts and deletes through the component's statements.
TEST_F(ZSqlUpdateMySQLTest, AQueryWritesThroughItsUpdateObject) {
  TZConnection QueryConnection;
  ConfigureServerConnection(QueryConnection, Server);
  Update->ModifySQL()->SetText("UPDATE ds_upd_t SET nome = UPPER(:nome) WHERE id = :OLD_id");
  Update->RefreshSQL()->SetText("SELECT nome FROM ds_upd_t WHERE id = :id");
  TZQuery Query;
  Query.SetConnection(&QueryConnection);
  Query.SetUpdateObject(Update.get());
  EXPECT_EQ(Update->DataSet(), &Query);
  Query.SQL().SetText("SELECT id, nome, grupo, obs FROM ds_upd_t ORDER BY id");
  Query.Open();
  Query.Edit();
  Query.FieldByName("nome")->SetAsString("primeiro");
  Query.Post();
  EXPECT_EQ(Query.FieldByName("nome")->AsString(), "PRIMEIRO");  // read back by the refresh query
  Query.Append();
  Query.FieldByName("id")->SetAsInteger(5);
  Query.FieldByName("nome")->SetAsString("cinco");
  Query.FieldByName("grupo")->SetAsInteger(9);
  Query.Post();
  Query.Locate("id", Variant(2), 0);
  Query.Delete();
  EXPECT_EQ(Table(), "1:PRIMEIRO:7:-,5:cinco:9:-");
  Query.SetUpdateObject(nullptr);
  EXPECT_EQ(Update->DataSet(), nullptr);
}

}  // namespace
}  // namespace tmx::test
