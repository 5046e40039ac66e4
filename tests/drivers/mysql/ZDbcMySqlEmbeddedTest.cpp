// The embedded-server protocols: the server runs inside this test program
// (its own process) with a data folder of its own.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

// One data folder for the whole program: the embedded server starts once per
// process.
const std::string& DataFolder() {
  static const std::string Folder = [] {
    char Template[] = "/tmp/tmx-embedded-XXXXXX";
    const char* Made = mkdtemp(Template);
    std::string Result = Made ? Made : "";
    // A database is a folder of the data folder.
    if (!Result.empty()) mkdir((Result + "/tmx_embedded").c_str(), 0700);
    return Result;
  }();
  return Folder;
}

class MySqlEmbeddedTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    RegisterMySQLDriver();
    ASSERT_FALSE(DataFolder().empty());
  }
  // The driver goes first, so that the embedded server ends before the
  // program does.
  static void TearDownTestSuite() {
    DriverManager()->ClearGarbageCollector();
    UnregisterMySQLDriver();
    std::filesystem::remove_all(DataFolder());
  }

  Ref<IZConnection> Connect() {
    const std::string Url =
        std::string("zdbc:") + GetParam() +
        "://localhost/tmx_embedded?ServerArgument1=--datadir=" + DataFolder() +
        ";ServerArgument2=--default-storage-engine=Aria;ServerArgument3=--skip-grant-tables"
        // A server removes every "#sql" file of its temporary folder when it starts: the shared /tmp
        // would lose the temporary tables of the other servers on this machine.
        ";ServerArgument4=--tmpdir=" +
        DataFolder();
    Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(Url));
    Connection->Open();
    return Connection;
  }
};

TEST_P(MySqlEmbeddedTest, RunsStatementsInProcess) {
  Ref<IZConnection> Connection = Connect();
  auto* MySQL = dynamic_cast<IZMySQLConnection*>(Connection.get());
  ASSERT_NE(MySQL, nullptr);
  EXPECT_EQ(U8(MySQL->GetPlainDriver()->GetProtocol()), GetParam());
  Ref<IZStatement> Statement = Connection->CreateStatement();
  const std::string Table = std::string("t_") + (GetParam()[7] == '4' ? "41" : "5");
  Statement->ExecuteUpdate(
      U16("CREATE TABLE IF NOT EXISTS " + Table + " (id INT PRIMARY KEY, name VARCHAR(20))"));
  Statement->ExecuteUpdate(U16("REPLACE INTO " + Table + " VALUES (1, 'ä one'), (2, 'two')"));
  Ref<IZPreparedStatement> Query =
      Connection->PrepareStatement(U16("SELECT name FROM " + Table + " WHERE id = ?"));
  Query->SetInt(1, 1);
  Ref<IZResultSet> RS = Query->ExecuteQueryPrepared();
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), UnicodeString(u"ä one"));
  RS->Close();
  EXPECT_THROW(Statement->ExecuteUpdate(UnicodeString(u"SELEKT")), EZSQLException);
  Connection->Close();
}

INSTANTIATE_TEST_SUITE_P(Embedded, MySqlEmbeddedTest, ::testing::Values("mysqld-5", "mysqld-4.1"),
                         [](const ::testing::TestParamInfo<const char*>& Info) {
                           return std::string(Info.param[7] == '4' ? "mysqld41" : "mysqld5");
                         });

}  // namespace
}  // namespace tmx::test
