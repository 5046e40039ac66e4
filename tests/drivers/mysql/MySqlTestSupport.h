// Shared helpers of the MySQL driver tests: the driver registered once, URLs
// of the private test server, and a fixture that connects to it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "drivers/mysql/ZDbcMySql.h"
#include "src/core/ZEncoding.h"
#include "tests/support/DriverTestSupport.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {

// "zdbc:<protocol>://host:port/db?username=..;password=..[;Properties]".
inline std::string MySqlUrl(const ServerAddress& Server, const std::string& Protocol = "mysql",
                            const std::string& Properties = std::string()) {
  return ServerUrl(Server, Protocol, Properties);
}

class MySqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMySQLDriver();
    ASSERT_TRUE(RequireMySql(Server));
  }
  void TearDown() override { DriverManager()->ClearGarbageCollector(); }

  Ref<IZConnection> Connect(const std::string& Properties = std::string(),
                            const std::string& Protocol = "mysql") {
    Ref<IZConnection> Connection =
        DriverManager()->GetConnection(U16(MySqlUrl(Server, Protocol, Properties)));
    Connection->Open();
    return Connection;
  }
  // Runs one statement on a fresh plain statement of Connection.
  static void Exec(const Ref<IZConnection>& Connection, const std::string& SQL) {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Statement->ExecuteUpdate(U16(SQL));
    Statement->Close();
  }

  ServerAddress Server;
};

}  // namespace tmx::test
