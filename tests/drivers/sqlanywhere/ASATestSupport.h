// The test client library (tests/fixtures/sqlanywhere), its journal and
// settings, temporary database files and URLs for the SQL Anywhere tests.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <stdexcept>
#include <string>

#include "drivers/sqlanywhere/ZDbcASA.h"
#include "src/dbc/ZDbcIntfs.h"
#include "tests/support/DriverTestSupport.h"
#include "tests/support/TempFolder.h"

namespace tmx::test {

// The test client library's own entry points, in the process's one copy of
// the file (the driver loads the same one).
class TASATestClient {
 public:
  explicit TASATestClient(const char* File) {
    FHandle = dlopen(File, RTLD_NOW);
    if (FHandle == nullptr) throw std::runtime_error(dlerror());
    Journal = reinterpret_cast<const char* (*)()>(dlsym(FHandle, "asatest_journal"));
    ClearJournal = reinterpret_cast<void (*)()>(dlsym(FHandle, "asatest_clear_journal"));
    SetPassword = reinterpret_cast<void (*)(const char*)>(dlsym(FHandle, "asatest_set_password"));
    SetServerCharset = reinterpret_cast<void (*)(const char*)>(dlsym(FHandle, "asatest_set_server_charset"));
  }
  static TASATestClient& Main() {
    static TASATestClient Client(TMX_ASA_TEST_CLIENT);
    return Client;
  }
  static TASATestClient& Fallback() {
    static TASATestClient Client(TMX_ASA_TEST_CLIENT_FALLBACK);
    return Client;
  }
  bool Journaled(const std::string& Line) const { return std::string(Journal()).find(Line) != std::string::npos; }

  const char* (*Journal)() = nullptr;
  void (*ClearJournal)() = nullptr;
  void (*SetPassword)(const char*) = nullptr;
  void (*SetServerCharset)(const char*) = nullptr;

 private:
  void* FHandle = nullptr;
};

// "zdbc:asa:///<file>?username=dba;password=sql;LibLocation=<library>[;Properties]".
inline std::string ASAUrl(const std::string& File, const std::string& Properties = std::string(),
                          const std::string& Protocol = "asa", const char* Library = TMX_ASA_TEST_CLIENT) {
  std::string Url = "zdbc:" + Protocol + ":///" + File + "?username=dba;password=sql;LibLocation=" + Library;
  if (!Properties.empty()) Url += ";" + Properties;
  return Url;
}

inline Ref<IZConnection> OpenASA(const std::string& Url) {
  RegisterASADriver();
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(Url));
  Connection->Open();
  return Connection;
}

}  // namespace tmx::test
