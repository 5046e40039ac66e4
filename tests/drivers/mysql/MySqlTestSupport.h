// Shared helpers of the MySQL driver tests: the driver registered once, URLs
// of the private test server, and a fixture that connects to it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/mysql/ZDbcMySql.h"
#include "src/core/ZEncoding.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {

inline UnicodeString U16(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}
inline std::string U8(const UnicodeString& S) {
  return ZConvertStringToUTF8(S, zCP_UTF8);
}

// "zdbc:<protocol>://host:port/db?username=..;password=..[;Properties]".
inline std::string MySqlUrl(const ServerAddress& Server, const std::string& Protocol = "mysql",
                            const std::string& Properties = std::string()) {
  std::string Url = "zdbc:" + Protocol + "://" + Server.host + ":" + std::to_string(Server.port) + "/" +
                    Server.database + "?username=" + Server.user + ";password=" + Server.password;
  if (!Properties.empty()) Url += ";" + Properties;
  return Url;
}

// Keeps every logged event as "category|message|code".
class TRecordingListener : public RefCounted, public IZLoggingListener {
 public:
  void LogEvent(TZLoggingEvent* Event) override {
    Lines.push_back(std::to_string(Event->Category()) + "|" + Event->Message() + "|" +
                    std::to_string(Event->ErrorCode()));
  }
  int Count(const std::string& Part) const {
    int N = 0;
    for (const std::string& Line : Lines) N += Line.find(Part) != std::string::npos;
    return N;
  }
  std::vector<std::string> Lines;
};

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
