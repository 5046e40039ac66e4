// The test client library (tests/fixtures/oracle), its control entry points,
// temporary database files and URLs for the Oracle driver tests.
#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "drivers/oracle/ZDbcOracle.h"
#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcIntfs.h"
#include "tests/fixtures/oracle/OciTestLibrary.h"
#include "tests/support/DriverTestSupport.h"
#include "tests/support/TempFolder.h"

namespace tmx::test {

// The control entry points of the test client library, in the process's
// one copy of it (the driver loads the same file).
class TTestClient {
 public:
  static TTestClient& Get() {
    static TTestClient Client;
    return Client;
  }

  OCITestResetFunc Reset;
  OCITestFailNextFunc FailNext;
  OCITestCallCountFunc CallCount;
  OCITestSetEnvCharsetFunc SetEnvCharset;
  OCITestSetCredentialsFunc SetCredentials;
  OCITestLastPasswordFunc LastPasswordBytes;
  OCITestLastTransFlagsFunc LastTransFlags;
  OCITestSetClientVersionFunc SetClientVersion;
  OCITestLiveObjectsFunc LiveObjects;
  OCITestRegisterProcedureFunc RegisterProcedure;
  OCITestRegisterTypeFunc RegisterType;

  std::string LastPassword() {
    char Buffer[256];
    const int N = LastPasswordBytes(Buffer, sizeof Buffer);
    return std::string(Buffer, static_cast<std::size_t>(std::min(N, 256)));
  }

 private:
  TTestClient() {
    FHandle = dlopen(TMX_ORACLE_TEST_CLIENT, RTLD_NOW);
    if (FHandle == nullptr) throw std::runtime_error(dlerror());
    Bind(Reset, "OCITestReset");
    Bind(FailNext, "OCITestFailNext");
    Bind(CallCount, "OCITestCallCount");
    Bind(SetEnvCharset, "OCITestSetEnvCharset");
    Bind(SetCredentials, "OCITestSetCredentials");
    Bind(LastPasswordBytes, "OCITestLastPassword");
    Bind(LastTransFlags, "OCITestLastTransFlags");
    Bind(SetClientVersion, "OCITestSetClientVersion");
    Bind(LiveObjects, "OCITestLiveObjects");
    Bind(RegisterProcedure, "OCITestRegisterProcedure");
    Bind(RegisterType, "OCITestRegisterType");
  }
  template <class F>
  void Bind(F& Slot, const char* Name) {
    Slot = reinterpret_cast<F>(dlsym(FHandle, Name));
    if (Slot == nullptr) throw std::runtime_error(std::string("missing ") + Name);
  }
  void* FHandle;
};

// The URL of a database file behind the test client library.
inline std::string OracleUrl(const std::string& File, const std::string& Properties = std::string(),
                             const std::string& Protocol = "oracle") {
  std::string Url = "zdbc:" + Protocol + ":///" + File + "?LibLocation=" + TMX_ORACLE_TEST_CLIENT;
  if (!Properties.empty()) Url += ";" + Properties;
  return Url;
}

inline Ref<IZConnection> OpenOracle(const std::string& Url) {
  RegisterOracleDriver();
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(Url));
  Connection->Open();
  return Connection;
}

// A test with its own database file and a clean test library.
class OracleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TTestClient::Get().Reset();
    Url = OracleUrl(Folder.File("test.db"));
  }
  Ref<IZConnection> Open(const std::string& Properties = std::string()) {
    return OpenOracle(Properties.empty() ? Url : OracleUrl(Folder.File("test.db"), Properties));
  }
  TTestClient& Client() { return TTestClient::Get(); }

  TTempFolder Folder{"tmx-oracle"};
  std::string Url;
};

}  // namespace tmx::test
