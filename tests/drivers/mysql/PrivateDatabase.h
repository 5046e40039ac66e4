// A database of the test process's own on the private server: CTest runs
// every test case as a process of its own, in parallel, so tests that create
// tables of fixed names work in a database no other process touches.
#pragma once

#include <unistd.h>

#include <string>

#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {

class PrivateDatabaseTest : public MySqlTest {
 protected:
  // Creates (afresh) a database named Prefix + the process id and points
  // Server, and so every later Connect, at it.
  void SetUp() override {
    MySqlTest::SetUp();
    if (HasFatalFailure()) return;
    const std::string Name = "tmx_" + std::string(Prefix()) + "_" + std::to_string(::getpid());
    Ref<IZConnection> Admin = Connect();
    Exec(Admin, "DROP DATABASE IF EXISTS " + Name);
    Exec(Admin, "CREATE DATABASE " + Name);
    Admin->Close();
    Server.database = Name;
  }
  void TearDown() override {
    if (Server.database.rfind("tmx_", 0) == 0) {
      Ref<IZConnection> Admin = Connect();
      Exec(Admin, "DROP DATABASE IF EXISTS " + Server.database);
      Admin->Close();
    }
    MySqlTest::TearDown();
  }
  virtual const char* Prefix() const = 0;
};

}  // namespace tmx::test
