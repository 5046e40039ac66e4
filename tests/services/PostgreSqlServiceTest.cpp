// The PostgreSQL server of the tests answers on TCP with password
// authentication, and refuses a wrong password.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <string>

#include "tests/support/TestEnv.h"

namespace {

using Handle = std::unique_ptr<PGconn, decltype(&PQfinish)>;

Handle Connect(const tmx::test::ServerAddress& server, const std::string& password) {
  // Values go in unquoted, so none may hold a blank, which would end it early.
  const std::string conninfo = "host=" + server.host + " port=" + std::to_string(server.port) +
                               " dbname=" + server.database + " user=" + server.user +
                               " password=" + password;
  // PQconnectdb hands back an object for a failed connection too, so callers check PQstatus rather
  // than the pointer, and PQfinish is still due.
  return Handle(PQconnectdb(conninfo.c_str()), &PQfinish);
}

TEST(PostgreSqlService, AnswersWithPasswordAuthentication) {
  tmx::test::ServerAddress server;
  ASSERT_TRUE(tmx::test::RequirePostgreSql(server));
  Handle db = Connect(server, server.password);
  ASSERT_EQ(PQstatus(db.get()), CONNECTION_OK) << PQerrorMessage(db.get());
  std::unique_ptr<PGresult, decltype(&PQclear)> result(
      PQexec(db.get(), "SELECT current_setting('server_version_num')"), &PQclear);
  ASSERT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK);
  // The number is major version times 10000 plus minor: 15.4 reads "150004", so anything from 15
  // on passes.
  EXPECT_GE(std::stoi(PQgetvalue(result.get(), 0, 0)), 150000);
}

TEST(PostgreSqlService, RefusesAWrongPassword) {
  tmx::test::ServerAddress server;
  ASSERT_TRUE(tmx::test::RequirePostgreSql(server));
  // A server that lets everyone in without asking would pass the test above; only this refusal
  // shows the password is checked.
  Handle db = Connect(server, server.password + "x");
  EXPECT_EQ(PQstatus(db.get()), CONNECTION_BAD);
}

}  // namespace
