// The MariaDB server of the tests answers on TCP and on its unix socket.
#include <gtest/gtest.h>
#include <mysql.h>

#include <memory>
#include <string>

#include "tests/support/TestEnv.h"

namespace {

using Handle = std::unique_ptr<MYSQL, decltype(&mysql_close)>;

// Connects over TCP (socket empty) or over the unix socket; fails the test
// with the server's message when it cannot.
Handle Connect(const tmx::test::ServerAddress& server, bool viaSocket) {
  Handle handle(mysql_init(nullptr), &mysql_close);
  // The socket path counts only for a local connection, so host is null and port 0 there. Over TCP
  // the host must be an address: the client library takes the name "localhost" to mean the socket.
  const bool ok =
      mysql_real_connect(handle.get(), viaSocket ? nullptr : server.host.c_str(), server.user.c_str(),
                         server.password.c_str(), server.database.c_str(), viaSocket ? 0 : server.port,
                         viaSocket ? server.socket.c_str() : nullptr, 0) != nullptr;
  // The message lives in the handle, so it is read before the handle closes on return. The caller
  // then gets a null handle and must check it.
  if (!ok) ADD_FAILURE() << "cannot connect: " << mysql_error(handle.get());
  return ok ? std::move(handle) : Handle(nullptr, &mysql_close);
}

std::string SelectOne(MYSQL* db) {
  if (mysql_query(db, "SELECT 1")) return std::string("error: ") + mysql_error(db);
  // The row points into this result; its text is copied into the returned string before the result
  // is freed.
  std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> result(mysql_store_result(db), &mysql_free_result);
  MYSQL_ROW row = mysql_fetch_row(result.get());
  return row && row[0] ? row[0] : "no row";
}

TEST(MariaDbService, AnswersSelectOneOverTcpAndSocket) {
  tmx::test::ServerAddress server;
  ASSERT_TRUE(tmx::test::RequireMySql(server));
  for (bool viaSocket : {false, true}) {
    SCOPED_TRACE(viaSocket ? "unix socket" : "tcp");
    Handle db = Connect(server, viaSocket);
    ASSERT_TRUE(db);
    EXPECT_EQ(SelectOne(db.get()), "1");
  }
}

TEST(MariaDbService, TestDatabaseIsWritable) {
  tmx::test::ServerAddress server;
  ASSERT_TRUE(tmx::test::RequireMySql(server));
  Handle db = Connect(server, false);
  ASSERT_TRUE(db);
  // A temporary table belongs to its connection: the insert must use the same handle, and nothing
  // is left to collide with the next run.
  ASSERT_EQ(mysql_query(db.get(), "CREATE TEMPORARY TABLE t_probe (id INT)"), 0) << mysql_error(db.get());
  ASSERT_EQ(mysql_query(db.get(), "INSERT INTO t_probe VALUES (7)"), 0) << mysql_error(db.get());
  EXPECT_EQ(mysql_affected_rows(db.get()), 1u);
}

}  // namespace
