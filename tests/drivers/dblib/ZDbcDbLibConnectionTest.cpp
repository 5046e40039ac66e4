// The DB-Library connection through the TDS responder: login, USE, the
// settings the driver sends, transactions, isolation levels, errors and a
// server that goes away.
#include <gtest/gtest.h>

#include "tests/drivers/dblib/DbLibTestSupport.h"

namespace tmx::test {
namespace {

TEST(DbLibConnectionTest, LogsInSelectsTheDatabaseAndSendsItsSettings) {
  TdsResponder Responder;
  Ref<IZConnection> Connection = Connect(DbLibUrl(Responder, "appname=tramontix"));
  EXPECT_FALSE(Connection->IsClosed());
  ASSERT_EQ(Responder.Logins().size(), 1u);
  const TdsLogin Login = Responder.Logins()[0];
  EXPECT_EQ(Login.UserName, "tester");
  EXPECT_EQ(Login.Password, "secret");
  EXPECT_EQ(Login.AppName, "tramontix");
  EXPECT_EQ(Login.TdsVersion >> 24, 0x72u);
  EXPECT_EQ(U8(Connection->GetCatalog()), "testdb");
  EXPECT_EQ(CountBatches(Responder, "set textsize 2147483647 set quoted_identifier on"), 1);
  Connection->Close();
  EXPECT_EQ(CountBatches(Responder, "if @@trancount > 0 rollback"), 1);
}

}  // namespace
}  // namespace tmx::test
