// Helpers the driver tests share: text conversions, the URL of a private
// test server and a logging listener that keeps what it hears.
#pragma once

#include <string>
#include <vector>

#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcIntfs.h"
#include "src/dbc/ZDbcLogging.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {

inline UnicodeString U16(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}
inline std::string U8(const UnicodeString& S) {
  return ZConvertStringToUTF8(S, zCP_UTF8);
}

// Runs one statement on a fresh plain statement of Connection.
inline void ExecSQL(IZConnection* Connection, const std::string& SQL) {
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Statement->ExecuteUpdate(U16(SQL));
  Statement->Close();
}

// "zdbc:<protocol>://host:port/db?username=..;password=..[;Properties]".
inline std::string ServerUrl(const ServerAddress& Server, const std::string& Protocol,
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

}  // namespace tmx::test
