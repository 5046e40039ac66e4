// A dataset test on a real server: the connection component connected to
// the private test server, and the test's cases (a class built on that
// connection, which sets up its tables and drops them when it goes).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "datasets/ZConnection.h"
#include "tests/datasets/ChatbotConnection.h"

namespace tmx::test {

template <class ServerTest, class TCases>
class ServerCasesTest : public ServerTest {
 protected:
  // The connection protocol and the cases made on the connection.
  virtual std::string Protocol() const = 0;
  virtual std::unique_ptr<TCases> MakeCases() = 0;

  void SetUp() override {
    ServerTest::SetUp();
    if (this->HasFatalFailure()) return;
    ConfigureServerConnection(Connection, this->Server, Protocol());
    Connection.Connect();
    Cases = MakeCases();
  }
  void TearDown() override {
    Cases.reset();
    Connection.Disconnect();
    ServerTest::TearDown();
  }
  TZConnection Connection;
  std::unique_ptr<TCases> Cases;
};

}  // namespace tmx::test
