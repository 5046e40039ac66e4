// The script processor on the real MariaDB server: the chatbot's creation
// script (its second run stops at the database that exists), every delimiter
// style, the error actions and parameters.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDatasetUtils.h"
#include "datasets/ZSqlProcessor.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/ServerLock.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

// Runs whole scripts through TZSQLProcessor on a live server and judges them by what the tables
// hold afterwards. The fixture connects, clears leftover ds_proc objects and ties one processor to
// one connection; Run sets style and text and executes, and QueryOne reads the result back over
// the same connection. The table of script files works differently: a row gets its own connection
// and processor, so that its code pages can be chosen before connecting, while the fixture's
// connection prepares the table and reads the rows. The objects have fixed names, hence the lock
// taken before they are dropped or created.
class ZSqlProcessorMySQLTest : public MySqlTest {
 protected:
  // TearDown does not reset it, so it outlives the cleanup statements and goes with the fixture
  // object.
  std::unique_ptr<TServerLock> Lock;  // first in, last out
  void SetUp() override {
    MySqlTest::SetUp();
    // A fatal failure in the base SetUp ends that function alone, so it has to be tested here.
    // Connection then stays null, which TearDown checks.
    if (HasFatalFailure()) return;
    Lock = std::make_unique<TServerLock>(Connect(), "ds_proc");
    Connection = std::make_unique<TZConnection>();
    ConfigureServerConnection(*Connection, Server);
    Processor = std::make_unique<TZSQLProcessor>();
    Processor->SetConnection(Connection.get());
    Connection->Connect();
    // A run that broke off may have left these objects behind, and the tests create them without
    // IF NOT EXISTS.
    Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_proc_t");
    Connection->ExecuteDirect("DROP DATABASE IF EXISTS ds_proc_db");
  }
  void TearDown() override {
    if (!Connection || !Connection->Connected()) return;
    // A script with USE moves this session to ds_proc_db, and the unqualified table name below
    // would then be looked up there.
    Connection->ExecuteDirect("USE " + Server.database);
    Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_proc_t");
    Connection->ExecuteDirect("DROP DATABASE IF EXISTS ds_proc_db");
    Processor.reset();
    Connection.reset();
    MySqlTest::TearDown();
  }

  // Returns the first column of the first row as UTF-8; columns count from 1. An empty result
  // gives "<no row>", so a missing row shows up as a failed comparison.
  std::string QueryOne(const std::string& SQL) {
    Ref<IZResultSet> RS = Connection->DbcConnection()->CreateStatement()->ExecuteQuery(U16(SQL));
    std::string Result = RS->Next() ? U8(RS->GetString(1)) : "<no row>";
    RS->Close();
    return Result;
  }

  // The style stays set on the processor after the call. Exceptions from Execute pass through to
  // the test.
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
  // Both unqualified CREATE TABLE statements landed in ds_proc_db, so the USE before them took
  // effect.
  EXPECT_EQ(QueryOne("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'ds_proc_db'"),
            "2");

  // The next start: the database exists, the run ends there with the server's error.
  Connection->ExecuteDirect("DROP TABLE ds_proc_db.registros");
  // Puts the session back, so that the last check can tell whether the script's USE ran again.
  Connection->ExecuteDirect("USE " + Server.database);
  try {
    Processor->Execute();
    FAIL() << "no exception";
  } catch (const EZSQLException& E) {
    // 1007 is the server's code for creating a database that already exists.
    EXPECT_EQ(E.ErrorCode(), 1007) << E.what();
  }
  // The table dropped above is still missing: the CREATE TABLE statements after the failed CREATE
  // DATABASE did not run.
  EXPECT_EQ(QueryOne("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'ds_proc_db'"),
            "1");
  EXPECT_EQ(QueryOne("SELECT DATABASE()"), Server.database);
}

TEST_F(ZSqlProcessorMySQLTest, EveryDelimiterStyle) {
  Run(dtDefault,
      "CREATE TABLE ds_proc_t (id INT PRIMARY KEY, n INT, go INT);\n"
      "INSERT INTO ds_proc_t (id) VALUES (1);");
  // The trigger body has semicolons of its own, so it needs another delimiter to reach the server
  // in one piece.
  Run(dtDelimiter,
      "DELIMITER //\n"
      "CREATE TRIGGER ds_proc_trg BEFORE INSERT ON ds_proc_t FOR EACH ROW\n"
      "BEGIN\n  SET NEW.n = NEW.id * 10;\n  SET NEW.go = 1;\nEND//\n"
      "DELIMITER ;\n"
      "INSERT INTO ds_proc_t (id) VALUES (2);\n");
  // The column name go stands inside a line and does not separate; the lines that hold nothing but
  // GO do.
  Run(dtGo, "INSERT INTO ds_proc_t (id, go) VALUES (3, 0)\nGO\nINSERT INTO ds_proc_t (id) VALUES (4)\ngo\n");
  Run(dtSetTerm,
      "SET TERM ^ ;\nINSERT INTO ds_proc_t (id) VALUES (5)^\nSET TERM ; ^\nINSERT INTO ds_proc_t (id) VALUES "
      "(6);");
  // The break inside the first INSERT does not end it, the empty line does, and the second INSERT
  // runs as the unterminated rest.
  Run(dtEmptyLine, "INSERT INTO ds_proc_t (id)\nVALUES (7);\n\nINSERT INTO ds_proc_t (id) VALUES (8);\n");
  EXPECT_EQ(QueryOne("SELECT COUNT(*) FROM ds_proc_t"), "8");
  // The ids 1 to 8 add up to 36, so the eight rows are the expected ones.
  EXPECT_EQ(QueryOne("SELECT SUM(id) FROM ds_proc_t"), "36");
  // The trigger created through the DELIMITER style ran for every later row.
  EXPECT_EQ(QueryOne("SELECT SUM(n) FROM ds_proc_t"), "350");
  // Row 1 was inserted before the trigger existed and has NULL in n and go. Rows 2 to 8 have n =
  // 20 to 80, which sums to 350, and go = 1, even row 3, whose explicit 0 the trigger overwrites.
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
    // The index counts from 0, so 1 is the second INSERT, which repeats key 1; 1062 is the
    // server's duplicate-key code.
    EXPECT_EQ(Index, 1);
    EXPECT_EQ(dynamic_cast<const EZSQLException&>(E).ErrorCode(), 1062);
    // Ends the run without an exception: row 1 stays and the INSERT of 2 is not tried.
    Action = eaAbort;
  };
  Run(dtDefault, Script);
  EXPECT_EQ(QueryOne("SELECT COUNT(*) FROM ds_proc_t"), "1");

  // Without this the first INSERT would fail as well, and the total of two errors, one per run,
  // would not hold.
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
  // 4000000000 is above the signed 32-bit limit of 2147483647 but below the unsigned 4294967295.
  // Read as signed 32-bit it would turn into -294967296.
  Big.SetAsLargeInt(4000000000LL);
  Big.SetDataType(ftLongWord);
  Processor->ParamByName("txt").SetAsString("S\xC3\xA3o Paulo");
  Processor->Execute();
  EXPECT_EQ(QueryOne("SELECT id FROM ds_proc_t"), "4000000000");
  EXPECT_EQ(QueryOne("SELECT txt FROM ds_proc_t"), "S\xC3\xA3o Paulo");
}

// Scripts as users write them, each run on a fresh table; the end state is
// compared row by row (the text column in hexadecimal, byte for byte).
struct ScriptCase {
  const char* Name;
  TZDelimiterType Type;
  std::uint16_t CodePage;  // the script's named code page; 0: the connection's
  const char* ClientCodepage;  // the connection's "codepage"; empty: the default
  std::string Script;
  std::vector<std::string> Rows;  // "id:HEX(txt)"
  bool Refused;  // the script is refused before any statement runs
};

// The rows show the stored bytes: 'a$$b' is 61 24 24 62, so the delimiter inside the quotes
// survived. The latin1 byte E3 arrives as C3 A3 when either the script's code page or the
// connection's says latin1. In the last row even the valid first INSERT leaves no row, because the
// refusal comes before the run starts.
const ScriptCase kScriptCases[] = {
    {"a procedure ended by END$$",
     dtDelimiter,
     0,
     "",
     "DELIMITER $$\n"
     "CREATE PROCEDURE ds_proc_p(IN v INT)\nBEGIN\n  INSERT INTO ds_proc_t VALUES (v, 'a$$b');\n"
     "  INSERT INTO ds_proc_t VALUES (v + 1, 'c;d');\nEND$$\n"
     "DELIMITER ;\nCALL ds_proc_p(1);\n",
     {"1:61242462", "2:633B64"},
     false},
    {"a procedure ended by END;;",
     dtDelimiter,
     0,
     "",
     "DELIMITER ;;\nCREATE PROCEDURE ds_proc_p(IN v INT) BEGIN INSERT INTO ds_proc_t VALUES (v, 'x;y'); "
     "END;;\nDELIMITER ;\nCALL ds_proc_p(7);",
     {"7:783B79"},
     false},
    {"a literal across lines keeps the file's line feed",
     dtDefault,
     0,
     "",
     "INSERT INTO ds_proc_t VALUES (1, 'one\ntwo');\n",
     {"1:6F6E650A74776F"},
     false},
    {"a literal across lines keeps the file's CR LF",
     dtDefault,
     0,
     "",
     "INSERT INTO ds_proc_t VALUES (1, 'one\r\ntwo');\r\n",
     {"1:6F6E650D0A74776F"},
     false},
    {"a latin1 file named as such reaches a UTF-8 connection as text",
     dtDefault,
     28591,
     "",
     "INSERT INTO ds_proc_t VALUES (1, 'S\xE3o');\n",
     {"1:53C3A36F"},
     false},
    {"a latin1 file on a latin1 connection goes unchanged",
     dtDefault,
     0,
     "latin1",
     "INSERT INTO ds_proc_t VALUES (1, 'S\xE3o');\n",
     {"1:53C3A36F"},
     false},
    {"a latin1 file on a UTF-8 connection without its code page is refused",
     dtDefault,
     0,
     "",
     "INSERT INTO ds_proc_t VALUES (1, 'ok');\nINSERT INTO ds_proc_t VALUES (2, 'S\xE3o');\n",
     {},
     true},
};

TEST_F(ZSqlProcessorMySQLTest, ScriptsEndInTheStateTheirTextSays) {
  const std::string File = ::testing::TempDir() + "ds_proc_script.sql";
  for (const ScriptCase& C : kScriptCases) {
    SCOPED_TRACE(C.Name);
    Connection->ExecuteDirect("DROP PROCEDURE IF EXISTS ds_proc_p");
    Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_proc_t");
    // The fixed character set makes HEX show UTF-8 bytes, whichever code page the script's
    // connection uses.
    Connection->ExecuteDirect("CREATE TABLE ds_proc_t (id INT PRIMARY KEY, txt VARCHAR(40)) CHARACTER SET utf8mb4");
    TZConnection Scripted;
    ConfigureServerConnection(Scripted, Server);
    // Tests the first character: an empty string sets no properties and leaves the default code
    // page.
    if (*C.ClientCodepage) {
      TStringList Properties;
      Properties.Add(std::string("codepage=") + C.ClientCodepage);
      Scripted.SetProperties(&Properties);
    }
    {
      // The inner block closes the stream before LoadFromFile opens the same file. The name is
      // reused, and fmCreate replaces the previous row's script.
      TFileStream Out(File, fmCreate);
      Out.WriteBuffer(C.Script.data(), static_cast<std::int64_t>(C.Script.size()));
    }
    TZSQLProcessor Processor;
    // The test does not connect Scripted itself; the processor opens it when it needs it.
    Processor.SetConnection(&Scripted);
    Processor.SetDelimiterType(C.Type);
    Processor.SetScriptCodePage(C.CodePage);
    Processor.LoadFromFile(File);
    // Loading stands outside the expectation, so a refusal has to come from Execute.
    if (C.Refused)
      EXPECT_THROW(Processor.Execute(), EZDatabaseError);
    else
      EXPECT_NO_THROW(Processor.Execute());
    std::vector<std::string> Rows;
    Ref<IZResultSet> RS = Connection->DbcConnection()->CreateStatement()->ExecuteQuery(
        u"SELECT id, HEX(txt) FROM ds_proc_t ORDER BY id");
    while (RS->Next()) Rows.push_back(U8(RS->GetString(1)) + ":" + U8(RS->GetString(2)));
    RS->Close();
    EXPECT_EQ(Rows, C.Rows);
  }
  // TearDown drops the table and the database but not this procedure.
  Connection->ExecuteDirect("DROP PROCEDURE IF EXISTS ds_proc_p");
  std::remove(File.c_str());
}

}  // namespace
}  // namespace tmx::test
