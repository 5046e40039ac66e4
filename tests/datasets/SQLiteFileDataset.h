// A query dataset's connection to a SQLite file of its own (the real
// library, in process), for the dataset tests over SQLite.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "datasets/ZDataset.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/drivers/sqlite/SqLiteTestSupport.h"

namespace tmx::test {

class SQLiteFileDatasetTest : public ::testing::Test {
 protected:
  // The file's name, in a temporary folder of its own named Prefix.
  SQLiteFileDatasetTest(const std::string& Prefix, const std::string& FileName)
      : Folder(Prefix), FFileName(FileName) {}
  void SetUp() override {
    RegisterSQLiteDriver();
    ServerAddress File;
    File.database = Folder.File(FFileName);
    ConfigureServerConnection(Connection, File, "sqlite");
    Connection.Connect();
  }
  void TearDown() override {
    Query.reset();
    Connection.Disconnect();
    DriverManager()->ClearGarbageCollector();
  }
  // Query opened on Select.
  void OpenQuery(const std::string& Select) {
    Query = std::make_unique<TZQuery>();
    Query->SetConnection(&Connection);
    Query->SQL().SetText(Select);
    Query->Open();
  }

  TTempFolder Folder;
  TZConnection Connection;
  std::unique_ptr<TZQuery> Query;

 private:
  std::string FFileName;
};

}  // namespace tmx::test
