// The script processor on the real MariaDB server: the chatbot's creation
// script (its second run stops at the database that exists), every delimiter
// style, the error actions and parameters.
#include <gtest/gtest.h>

#include <string>

#include "datasets/ZConnection.h"
#include "datasets/ZDatasetUtils.h"
#include "datasets/ZSqlProcessor.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/ServerLock.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZSqlProcessorMySQLTest : public MySqlTest {
 protected:
  std::unique_ptr<TServerLock> Lock;  // first in, last out
  void SetUp() override {
    MySqlTest::SetUp();
    if (HasFatalFailure()) return;
    Lock = std::make_unique<TServerLock>(Connect(), "ds_proc");
    Connection = std::make_unique<TZConnection>();
    ConfigureServerConnection(*Connection, Server);
    Processor = std::make_unique<TZSQLProcessor>();
    Processor->SetConnection(Connection.get());
    Connection->Connect();
    Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_proc_t");
    Connection->ExecuteDirect("DROP DATABASE IF EXISTS ds_proc_db");
  }
  void TearDown() override {
    if (!Connection || !Connection->Connected()) return;
    Connection->ExecuteDirect("USE " + Server.database);
    Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_proc_t");
    Connection->ExecuteDirect("DROP DATABASE IF EXISTS ds_proc_db");
    Processor.reset();
    Connection.reset();
    MySqlTest::TearDown();
  }

  std::string QueryOne(const std::string& SQL) {
    Ref<IZResultSet> RS = Connection->DbcConnection()->CreateStatement()->ExecuteQuery(U16(SQL));
    std::string Result = RS->Next() ? U8(RS->GetString(1)) : "<no row>";
    RS->Close();
    return Result;
  }

  void Run(TZDelimiterType Type, const std::string& Script) {
    Processor->SetDelimiterType(Type);
    Processor->Script()->SetText(Script);
    Processor->Execute();
  }

  std::unique_ptr<TZConnection> Connection;
  std::unique_ptr<TZSQLProcessor> Processor;
};

// The shape of the chatbot's creation script: a database and its tables.
const char* const kCreationScript =
    "CREATE DATABASE ds_proc_db;\n"
    "USE ds_proc_db;\n"
    "CREATE TABLE filtros (id INT PRIMARY KEY, opcao VARCHAR(100), resposta TEXT);\n"
    "CREATE TABLE registros (id INT AUTO_INCREMENT PRIMARY KEY, data DATE, hora TIME, fone VARCHAR(30));\n";

TEST_F(ZSqlProcessorMySQLTest, CreationScriptStopsAtItsFirstFailingStatement) {
  Processor->Script()->SetText(kCreationScript);
  Processor->Execute();
  EXPECT_EQ(QueryOne("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'ds_proc_db'"),
            "2");

  // The next start: the database exists, the run ends there with the server's error.
  Connection->ExecuteDirect("DROP TABLE ds_proc_db.registros");
  Connection->ExecuteDirect("USE " + Server.database);
  try {
    Processor->Execute();
    FAIL() << "no exception";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), 1007) << E.what();
  }
  EXPECT_EQ(QueryOne("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'ds_proc_db'"),
            "1");
  EXPECT_EQ(QueryOne("SELECT DATABASE()"), Server.database);
}

TEST_F(ZSqlProcessorMySQLTest, EveryDelimiterStyle) {
  Run(dtDefault,
      "CREATE TABLE ds_proc_t (id INT PRIMARY KEY, n INT, go INT);\n"
      "INSERT INTO ds_proc_t (id) VALUES (1);");
  Run(dtDelimiter,
      "DELIMITER //\n"
      "CREATE TRIGGER ds_proc_trg BEFORE INSERT ON ds_proc_t FOR EACH ROW\n"
      "BEGIN\n  SET NEW.n = NEW.id * 10;\n  SET NEW.go = 1;\nEND//\n"
      "DELIMITER ;\n"
      "INSERT INTO ds_proc_t (id) VALUES (2);\n");
  Run(dtGo, "INSERT INTO ds_proc_t (id, go) VALUES (3, 0)\nGO\nINSERT INTO ds_proc_t (id) VALUES (4)\ngo\n");
  Run(dtSetTerm,
      "SET TERM ^ ;\nINSERT INTO ds_proc_t (id) VALUES (5)^\nSET TERM ; ^\nINSERT INTO ds_proc_t (id) VALUES "
      "(6);");
  Run(dtEmptyLine, "INSERT INTO ds_proc_t (id)\nVALUES (7);\n\nINSERT INTO ds_proc_t (id) VALUES (8);\n");
  EXPECT_EQ(QueryOne("SELECT COUNT(*) FROM ds_proc_t"), "8");
  EXPECT_EQ(QueryOne("SELECT SUM(id) FROM ds_proc_t"), "36");
  // The trigger created through the DELIMITER style ran for every later row.
  EXPECT_EQ(QueryOne("SELECT SUM(n) FROM ds_proc_t"), "350");
  EXPECT_EQ(QueryOne("SELECT COUNT(*) FROM ds_proc_t WHERE go = 1"), "7");
}

TEST_F(ZSqlProcessorMySQLTest, ErrorActionsOnServerErrors) {
  Connection->ExecuteDirect("CREATE TABLE ds_proc_t (id INT PRIMARY KEY)");
  const std::string Script =
      "INSERT INTO ds_proc_t VALUES (1);\nINSERT INTO ds_proc_t VALUES (1);\n"
      "INSERT INTO ds_proc_t VALUES (2);\n";
  int Errors = 0;
  Processor->OnError = [&](TZSQLProcessor*, int Index, const Exception& E, TZErrorHandleAction& Action) {
    ++Errors;
    EXPECT_EQ(Index, 1);
    EXPECT_EQ(dynamic_cast<const EZSQLException&>(E).ErrorCode(), 1062);
    Action = eaAbort;
  };
  Run(dtDefault, Script);
  EXPECT_EQ(QueryOne("SELECT COUNT(*) FROM ds_proc_t"), "1");

  Connection->ExecuteDirect("DELETE FROM ds_proc_t");
  Processor->OnError = [&](TZSQLProcessor*, int, const Exception&, TZErrorHandleAction& Action) {
    ++Errors;
    Action = eaSkip;
  };
  Run(dtDefault, Script);
  EXPECT_EQ(QueryOne("SELECT COUNT(*) FROM ds_proc_t"), "2");
  EXPECT_EQ(Errors, 2);
}

TEST_F(ZSqlProcessorMySQLTest, UnsignedParametersStayPositive) {
  Connection->ExecuteDirect("CREATE TABLE ds_proc_t (id INT UNSIGNED, txt VARCHAR(20))");
  Processor->Script()->SetText("INSERT INTO ds_proc_t VALUES (:big, :txt)");
  TParam& Big = Processor->ParamByName("big");
  Big.SetAsLargeInt(4000000000LL);
  Big.SetDataType(ftLongWord);
  Processor->ParamByName("txt").SetAsString("S\xC3\xA3o Paulo");
  Processor->Execute();
  EXPECT_EQ(QueryOne("SELECT id FROM ds_proc_t"), "4000000000");
  EXPECT_EQ(QueryOne("SELECT txt FROM ds_proc_t"), "S\xC3\xA3o Paulo");
}

}  // namespace
}  // namespace tmx::test
