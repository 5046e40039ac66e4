// Shared helpers of the Firebird driver tests: the driver registered once,
// URLs of the private test server, and SQL run straight through the client
// library on a connection's own handles (to see what the driver did).
#pragma once

#include <gtest/gtest.h>
#include <ibase.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/firebird/ZDbcFirebird.h"
#include "drivers/firebird/ZDbcFirebirdUtils.h"
#include "src/core/ZEncoding.h"
#include "src/dbc/ZPlainLoader.h"
#include "tests/support/DriverTestSupport.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {

inline std::vector<std::string> LibraryNames(const TZNativeLibraryLoader& Loader) {
  std::vector<std::string> Result;
  for (const UnicodeString& Name : Loader.Locations()) Result.push_back(U8(Name));
  return Result;
}

// The URL of the test server with another database file on it.
inline std::string FirebirdUrl(ServerAddress Server, const std::string& Database,
                               const std::string& Protocol = "firebird",
                               const std::string& Properties = std::string()) {
  Server.database = Database;
  return ServerUrl(Server, Protocol, Properties);
}

inline IZInterbase6Connection& Native(const Ref<IZConnection>& Connection) {
  return dynamic_cast<IZInterbase6Connection&>(*Connection);
}

// Runs SQL in the connection's active transaction; raises on failure.
inline void ExecDirect(const Ref<IZConnection>& Connection, const std::string& SQL) {
  IZInterbase6Connection& Ib = Native(Connection);
  ISC_STATUS_ARRAY Status{};
  Ib.GetPlainDriver()->isc_dsql_execute_immediate(Status, Ib.GetDBHandle(), Ib.GetTrHandle(), 0, SQL.c_str(),
                                                  static_cast<unsigned short>(Ib.GetDialect()), nullptr);
  CheckInterbase6Error(Ib.GetPlainDriver().get(), Status, Connection->GetConSettings(), lcExecute, SQL);
}

// The first column of the first row as a 64-bit integer (-1 without a row).
inline std::int64_t QueryInt(const Ref<IZConnection>& Connection, const std::string& SQL) {
  IZInterbase6Connection& Ib = Native(Connection);
  IZInterbasePlainDriver* PD = Ib.GetPlainDriver().get();
  ISC_STATUS_ARRAY Status{};
  isc_stmt_handle Statement = 0;
  PD->isc_dsql_allocate_statement(Status, Ib.GetDBHandle(), &Statement);
  CheckInterbase6Error(PD, Status, Connection->GetConSettings());
  alignas(XSQLDA) char Area[XSQLDA_LENGTH(1)] = {};
  auto* Descriptor = reinterpret_cast<XSQLDA*>(Area);
  Descriptor->version = SQLDA_VERSION1;
  Descriptor->sqln = 1;
  PD->isc_dsql_prepare(Status, Ib.GetTrHandle(), &Statement, 0, SQL.c_str(),
                       static_cast<unsigned short>(Ib.GetDialect()), Descriptor);
  CheckInterbase6Error(PD, Status, Connection->GetConSettings(), lcPrepStmt, SQL);
  ISC_INT64 Value = 0;
  short Null = 0;
  Descriptor->sqlvar[0].sqltype = SQL_INT64 + 1;
  Descriptor->sqlvar[0].sqlscale = 0;
  Descriptor->sqlvar[0].sqllen = sizeof(Value);
  Descriptor->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&Value);
  Descriptor->sqlvar[0].sqlind = &Null;
  PD->isc_dsql_execute(Status, Ib.GetTrHandle(), &Statement, 1, nullptr);
  CheckInterbase6Error(PD, Status, Connection->GetConSettings(), lcExecute, SQL);
  const bool Row = PD->isc_dsql_fetch(Status, &Statement, 1, Descriptor) == 0;
  PD->isc_dsql_free_statement(Status, &Statement, DSQL_drop);
  return Row && Null == 0 ? Value : -1;
}

class FirebirdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFirebirdDriver();
    ASSERT_TRUE(RequireFirebird(Server));
  }
  void TearDown() override { DriverManager()->ClearGarbageCollector(); }

  Ref<IZConnection> Connect(const std::string& Properties = std::string(),
                            const std::string& Protocol = "firebird") {
    Ref<IZConnection> Connection =
        DriverManager()->GetConnection(U16(FirebirdUrl(Server, Server.database, Protocol, Properties)));
    Connection->Open();
    return Connection;
  }

  ServerAddress Server;
};

// A test with a connection of its own open, and the statements it runs on it.
class FirebirdConnectedTest : public FirebirdTest {
 protected:
  void SetUp() override {
    FirebirdTest::SetUp();
    if (HasFatalFailure()) return;
    Connection = Connect();
  }
  void TearDown() override {
    Connection.reset();
    FirebirdTest::TearDown();
  }
  void Exec(const std::string& SQL) {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Statement->ExecuteUpdate(U16(SQL));
    Statement->Close();
  }

  Ref<IZConnection> Connection;
};

}  // namespace tmx::test
