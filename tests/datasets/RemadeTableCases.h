// A table made again, or its key altered, under a connection that wrote to
// it before: an edit through a query dataset reaches its own row alone. The
// table is remade through the same connection (a query's ExecSQL, the
// script processor, ALTER TABLE), whose catalog answers are then forgotten
// and the new key is used; or by another connection, unseen: the old key's
// WHERE then reaches two rows, and the write is taken back, in auto-commit
// and inside the user's transaction (whose earlier work stays). A second
// connection asks the server for the table after every step. Each server's
// test file gives its protocol and its dialect.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "datasets/ZSqlProcessor.h"
#include "tests/datasets/ChatbotConnection.h"

namespace tmx::test {

template <class ServerTest>
class RemadeTableTest : public ServerTest {
 protected:
  virtual std::string Protocol() const = 0;
  // The statements that move the table's key from (a) to (a, b) in place;
  // empty where the server alters no key (the test then says so).
  virtual std::vector<std::string> AlterKeySQL() const {
    return {"ALTER TABLE " + Table + " DROP CONSTRAINT " + Table + "_pk",
            "ALTER TABLE " + Table + " ADD CONSTRAINT " + Table + "_pk PRIMARY KEY (a, b)"};
  }
  // Connects a connection component to the test's server or file.
  virtual void Configure(TZConnection& C) { ConfigureServerConnection(C, this->Server, Protocol()); }
  // Whether the other connection stays connected between its uses; a server
  // that refuses to drop a table another connection has used (Firebird)
  // has it connect for each use.
  virtual bool OtherStays() const { return true; }

  void SetUp() override {
    ServerTest::SetUp();
    if (this->HasFatalFailure()) return;
    Table = "ds_remade_" + std::to_string(::getpid());
    Side = Table + "_side";
    Configure(Connection);
    Connection.Connect();
    Configure(Other);
    DropQuietly(OtherConnection(), Table);
    DropQuietly(OtherConnection(), Side);
    LetGoOfOther();
  }
  TZConnection& OtherConnection() {
    if (!Other.Connected()) Other.Connect();
    return Other;
  }
  void LetGoOfOther() {
    if (OtherStays() || !Other.Connected()) return;
    Other.Disconnect();
    DriverManager()->ClearGarbageCollector();
  }
  void OnOther(const std::vector<std::string>& Statements) {
    for (const std::string& S : Statements) OtherConnection().ExecuteDirect(S);
    LetGoOfOther();
  }
  void TearDown() override {
    Query.reset();
    if (Connection.Connected()) Connection.Disconnect();
    if (!Table.empty()) {
      DropQuietly(OtherConnection(), Table);
      DropQuietly(OtherConnection(), Side);
      Other.Disconnect();
    }
    ServerTest::TearDown();
  }

  static void DropQuietly(TZConnection& C, const std::string& Name) {
    try {
      C.ExecuteDirect("DROP TABLE " + Name);
    } catch (const std::exception&) {
      // It was not there.
    }
  }
  std::string CreateSQL(const std::string& Key) const {
    return "CREATE TABLE " + Table + " (a INT NOT NULL, b INT NOT NULL, v VARCHAR(20), CONSTRAINT " + Table +
           "_pk PRIMARY KEY (" + Key + "))";
  }
  std::vector<std::string> RemakeSQL() const {
    return {"DROP TABLE " + Table, CreateSQL("a, b"), InsertSQL(1, 1, "x"), InsertSQL(1, 2, "y")};
  }
  std::string InsertSQL(int A, int B, const std::string& V) const {
    return "INSERT INTO " + Table + " VALUES (" + std::to_string(A) + ", " + std::to_string(B) + ", '" + V + "')";
  }
  // The table as the server gives it to the other connection: "a,b,v;...".
  std::string ServerTable() {
    std::string Out;
    {
      TZQuery Q;
      Q.SetConnection(&OtherConnection());
      Q.SQL().SetText("SELECT a, b, v FROM " + Table + " ORDER BY a, b");
      Q.Open();
      for (; !Q.Eof(); Q.Next())
        Out += Q.FieldByName("a")->AsString() + "," + Q.FieldByName("b")->AsString() + "," +
               Q.FieldByName("v")->AsString() + ";";
    }
    LetGoOfOther();
    return Out;
  }
  // A table keyed by a, written once through the connection: the
  // connection has learnt that key.
  void MakeTableKnownByA() {
    Connection.ExecuteDirect(CreateSQL("a"));
    Connection.ExecuteDirect(InsertSQL(1, 1, "x"));
    ASSERT_EQ(EditFirst("learnt"), "");
    ASSERT_EQ(ServerTable(), "1,1,learnt;");
    Connection.ExecuteDirect("UPDATE " + Table + " SET v = 'x'");
  }
  // Edits (or deletes) the first row of the table in the order of its key
  // through a query dataset of the connection; answers the error, if any.
  std::string EditFirst(const std::string& V, bool Delete = false) {
    Query = std::make_unique<TZQuery>();
    Query->SetConnection(&Connection);
    Query->SQL().SetText("SELECT a, b, v FROM " + Table + " ORDER BY a, b");
    Query->Open();
    std::string Error;
    try {
      if (Delete) {
        Query->Delete();
      } else {
        Query->Edit();
        Query->FieldByName("v")->SetAsString(V);
        Query->Post();
      }
    } catch (const std::exception& E) {
      Error = E.what();
      if (!Delete) Query->Cancel();
    }
    Query.reset();
    // What the dataset handed on to be freed goes before the table changes.
    DriverManager()->ClearGarbageCollector();
    return Error;
  }
  void RunThroughExecSQL(const std::vector<std::string>& Statements) {
    TZQuery Q;
    Q.SetConnection(&Connection);
    for (const std::string& S : Statements) {
      Q.SQL().SetText(S);
      Q.ExecSQL();
    }
  }
  void RunThroughProcessor(const std::vector<std::string>& Statements) {
    TZSQLProcessor Processor;
    Processor.SetConnection(&Connection);
    std::string Script;
    for (const std::string& S : Statements) Script += S + ";\n";
    Processor.Script()->SetText(Script);
    Processor.Execute();
  }

  // Made again through the connection (each road): the edit of (1,1) finds
  // it by the new key and reaches it alone.
  void TableMadeAgainIsWrittenByItsNewKey() {
    struct TRoad {
      const char* Name;
      void (RemadeTableTest::*Run)(const std::vector<std::string>&);
      bool Alter;
    };
    const TRoad Roads[] = {{"dropped and made again by ExecSQL", &RemadeTableTest::RunThroughExecSQL, false},
                           {"dropped and made again by the script processor", &RemadeTableTest::RunThroughProcessor,
                            false},
                           {"key altered by ExecSQL", &RemadeTableTest::RunThroughExecSQL, true}};
    for (const TRoad& Road : Roads) {
      SCOPED_TRACE(Road.Name);
      if (Road.Alter && AlterKeySQL().empty()) {
        std::cout << "[ note ] " << Protocol() << " alters no primary key in place: the alter road is not run\n";
        continue;
      }
      DropQuietly(Connection, Table);
      ASSERT_NO_FATAL_FAILURE(MakeTableKnownByA());
      if (Road.Alter) {
        std::vector<std::string> Statements = AlterKeySQL();
        Statements.push_back(InsertSQL(1, 2, "y"));
        (this->*Road.Run)(Statements);
      } else {
        (this->*Road.Run)(RemakeSQL());
      }
      ASSERT_EQ(ServerTable(), "1,1,x;1,2,y;");
      EXPECT_EQ(EditFirst("edited"), "");
      EXPECT_EQ(ServerTable(), "1,1,edited;1,2,y;");
      EXPECT_EQ(EditFirst("", true), "");
      EXPECT_EQ(ServerTable(), "1,2,y;");
    }
  }

  // Made again by another connection, unseen: the old key's WHERE reaches
  // two rows; the edit or delete is taken back and said so, in auto-commit
  // and inside the user's transaction, whose earlier insert stays.
  void WriteReachingTwoRowsIsTakenBack() {
    for (const bool Delete : {false, true})
      for (const bool Manual : {false, true}) {
        SCOPED_TRACE(std::string(Delete ? "delete" : "edit") + (Manual ? ", user's transaction" : ", auto-commit"));
        DropQuietly(OtherConnection(), Table);
        DropQuietly(OtherConnection(), Side);
        OnOther({"CREATE TABLE " + Side + " (n INT)"});
        ASSERT_NO_FATAL_FAILURE(MakeTableKnownByA());
        OnOther(RemakeSQL());
        if (Manual) {
          Connection.StartTransaction();
          Connection.ExecuteDirect("INSERT INTO " + Side + " VALUES (7)");
        }
        const std::string Error = EditFirst("edited", Delete);
        EXPECT_NE(Error.find("2 record(s)"), std::string::npos) << Error;
        EXPECT_NE(Error.find("nothing was written"), std::string::npos) << Error;
        if (Manual) {
          EXPECT_FALSE(Connection.AutoCommit());
          Connection.Commit();
        }
        EXPECT_EQ(ServerTable(), "1,1,x;1,2,y;") << "the refused write changed nothing";
        {
          TZQuery Q;
          Q.SetConnection(&OtherConnection());
          Q.SQL().SetText("SELECT COUNT(*) AS n FROM " + Side);
          Q.Open();
          EXPECT_EQ(Q.Fields()[0]->AsInteger(), Manual ? 1 : 0) << "the user's earlier work stays";
        }
        LetGoOfOther();
      }
  }

  TZConnection Connection;
  TZConnection Other;  // the server's own answers, and the unseen changes
  std::unique_ptr<TZQuery> Query;
  std::string Table;
  std::string Side;
};

}  // namespace tmx::test
