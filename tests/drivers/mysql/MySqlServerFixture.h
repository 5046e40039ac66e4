// A fixture with one open connection (utf8mb4) to the private MariaDB and
// helpers for running plain SQL and preparing server-side statements. Tests
// run in parallel processes: tables are temporary (one session's own), and
// each stored routine belongs to the one test that creates and drops it.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {

inline UnicodeString W(const std::string& Utf8) {
  return U16(Utf8);
}

class MySqlServerTest : public MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    if (HasFatalFailure()) return;
    Connection = Connect("codepage=utf8mb4");
    ASSERT_TRUE(Connection);
  }

  void TearDown() override {
    if (Connection && !Connection->IsClosed())
      for (const std::string& Drop : FDrops) Exec(Drop);
    if (Connection) Connection->Close();
    Connection.reset();
    MySqlTest::TearDown();
  }

  using MySqlTest::Exec;
  void Exec(const std::string& SQL) { Exec(Connection, SQL); }

  // A server-prepared statement of the fixture's connection; Properties are
  // further "name=value" statement properties.
  Ref<IZPreparedStatement> Prepare(const std::string& SQL,
                                   std::initializer_list<std::string> Properties = {}) {
    TStringList Info;
    Info.Add("preferprepared=true");
    for (const std::string& Property : Properties) Info.Add(Property);
    return Connection->PrepareStatementWithParams(W(SQL), &Info);
  }

  // Creates a stored routine (Kind "PROCEDURE" or "FUNCTION"); the tear-down
  // drops it.
  void CreateRoutine(const std::string& Kind, const std::string& Name, const std::string& Rest) {
    const std::string Drop = "DROP " + Kind + " IF EXISTS " + Name;
    Exec(Drop);
    FDrops.push_back(Drop);
    Exec("CREATE " + Kind + " " + Name + Rest);
  }

  Ref<IZConnection> Connection;

 private:
  std::vector<std::string> FDrops;
};

}  // namespace tmx::test
