// The shared conformance suite of the drivers (see DriverTestContext.h).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  // SQL with "conf_types" naming this process's own table, so that test
  // programs running side by side do not meet.
  std::string Sql(std::string SQL) const;
  const std::string& TypeTable() const { return Table; }
  void Exec(IZConnection* Connection, const std::string& SQL) const;
  Ref<IZResultSet> Select(IZConnection* Connection, const std::string& SQL) const;
  Ref<IZPreparedStatement> Prepare(IZConnection* Connection, const std::string& SQL,
                                   TStrings* Info = nullptr) const;
  int CountRows(IZConnection* Connection, const std::string& Where) const;
  // Creates conf_types afresh on Connection.
  void CreateTypeTable(IZConnection* Connection);
  // Posts the edit or delete of the case's row and checks what the server
  // then holds.
  void CheckRowReach(const TRowReachCase& Case, bool Delete, bool AutoCommit);
  void CheckDeletesInTurn(const TRowReachCase& Case);
  // The table of a case afresh, and its content as the server's text.
  std::vector<std::vector<std::string>> CreateReachTable(const TRowReachCase& Case);
  Ref<IZPreparedStatement> PrepareReachEdits(const TRowReachCase& Case);

  std::string Url;
  std::string Table;
  Ref<IZConnection> Connection;
};

}  // namespace tmx::test
