// The query dataset over SQLite's numbers (the real library, in process):
// fields declared by a caller for its columns.
#include <gtest/gtest.h>

#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/NumberFieldCases.h"
#include "tests/drivers/sqlite/SqLiteTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryNumbersSQLiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSQLiteDriver();
    ServerAddress File;
    File.database = Folder.File("numbers.db");
    ConfigureServerConnection(Connection, File, "sqlite");
    Connection.Connect();
  }
  void TearDown() override {
    Connection.Disconnect();
    DriverManager()->ClearGarbageCollector();
  }
  TTempFolder Folder{"tmx-numbers"};
  TZConnection Connection;
};

TEST_F(ZQueryNumbersSQLiteTest, FloatFieldDeclaredForAFixedPointColumnOpens) {
  TDeclaredFloatFieldCases(Connection).FloatFieldDeclaredForAFixedPointColumnOpens(
      {"NUMERIC(10,2)", "DECIMAL(15,3)", "REAL"});
}

}  // namespace
}  // namespace tmx::test
