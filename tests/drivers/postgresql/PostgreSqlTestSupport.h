// Shared helpers of the PostgreSQL driver tests: the driver registered once,
// URLs of the private test server, and a fixture that connects to it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "drivers/postgresql/ZDbcPostgreSql.h"
#include "tests/support/DriverTestSupport.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {

inline std::string PostgreSqlUrl(const ServerAddress& Server, const std::string& Properties = std::string(),
                                 const std::string& Protocol = "postgresql") {
  return ServerUrl(Server, Protocol, Properties);
}

class PostgreSqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPostgreSQLDriver();
    ASSERT_TRUE(RequirePostgreSql(Server));
  }
  void TearDown() override { DriverManager()->ClearGarbageCollector(); }

  Ref<IZConnection> Connect(const std::string& Properties = std::string(),
                            const std::string& Protocol = "postgresql") {
    Ref<IZConnection> Connection =
        DriverManager()->GetConnection(U16(PostgreSqlUrl(Server, Properties, Protocol)));
    Connection->Open();
    return Connection;
  }
  static void Exec(const Ref<IZConnection>& Connection, const std::string& SQL) {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Statement->ExecuteUpdate(U16(SQL));
    Statement->Close();
  }
  // The first column of the first row of SQL as text.
  static std::string Scalar(const Ref<IZConnection>& Connection, const std::string& SQL) {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Ref<IZResultSet> RS = Statement->ExecuteQuery(U16(SQL));
    std::string Result = RS && RS->Next() ? U8(RS->GetString(1)) : std::string("<no row>");
    if (RS) RS->Close();
    Statement->Close();
    return Result;
  }

  ServerAddress Server;
};

}  // namespace tmx::test
