// The shared conformance suite of the drivers (see DriverTestContext.h).
#pragma once

#include <gtest/gtest.h>

#include "src/dbc/ZDbcIntfs.h"
#include "tests/drivers/conformance/DriverTestContext.h"

namespace tmx::test {

class ConformanceTest : public ::testing::TestWithParam<const DriverTestContext*> {
 protected:
  void SetUp() override;
  void TearDown() override;

  const DriverTestContext& Context() const { return *GetParam(); }
  // A new open connection to the test server, with extra URL properties.
  Ref<IZConnection> Connect(const std::string& Properties = std::string());
  static void Exec(IZConnection* Connection, const std::string& SQL);
  // Creates conf_types afresh on Connection.
  void CreateTypeTable(IZConnection* Connection);

  std::string Url;
  Ref<IZConnection> Connection;
};

}  // namespace tmx::test
