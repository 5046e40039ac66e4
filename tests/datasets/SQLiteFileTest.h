// A SQLite database file of its own for each dataset test, in the shape of
// a server test (its Server names the file), so that the cases written for
// the servers run on SQLite too.
#pragma once

#include <gtest/gtest.h>

#include "tests/drivers/sqlite/SqLiteTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {

class SQLiteFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSQLiteDriver();
    Server.database = Folder.File("test.db");
  }
  void TearDown() override { DriverManager()->ClearGarbageCollector(); }
  TTempFolder Folder{"tmx-dataset"};
  ServerAddress Server;
};

}  // namespace tmx::test
