// The whole program on a MariaDB of the test's own: stopping or freezing it
// disturbs no other test. The test executable is given TMX_APP_SERVICES_DIR.
#pragma once

#include "tests/app/PrivateMariaDb.h"
#include "tests/e2e/TramontixFixture.h"

namespace tmx::test {

class OwnServerFixture : public TramontixFixture {
 protected:
  bool OpenServer(ServerAddress& server) override {
    server = StartPrivateMariaDb();
    return !server.host.empty();
  }
  void TearDown() override {
    TramontixFixture::TearDown();
    database_.reset();
    Services("stop mysql");
  }
};

}  // namespace tmx::test
