// Access to the private test servers that scripts/services starts.
//
// A test that needs a server calls RequireMySql() (or its sibling for a later
// server); when the address is missing the test fails with a clear message.
// It never skips: the test command always starts the services.
#pragma once

#include <string>

namespace tmx::test {

struct ServerAddress {
  std::string host;
  unsigned port = 0;
  std::string user;
  std::string password;
  std::string database;
  std::string socket;
};

// Reads an environment variable; empty when unset.
std::string EnvOr(const char* name, const std::string& fallback = {});

// The MariaDB server of the tests, from TMX_MYSQL_*. Raises a gtest failure
// (and returns false) when the variables are not set.
bool RequireMySql(ServerAddress& out);

// The PostgreSQL server of the tests, from TMX_PG_*; fails the same way.
bool RequirePostgreSql(ServerAddress& out);

// The Firebird server of the tests, from TMX_FB_*: host, port, user, the
// database file on the server and the SYSDBA password read from the private
// password file. Raises a gtest failure (and returns false) when missing.
bool RequireFirebird(ServerAddress& out);

// Folder with the test fixtures (tests/fixtures in the source tree).
std::string FixturesDir();

// A shell command line's exit status (as the shell gives it: 0 for success)
// and its output, standard error included.
struct CommandRun {
  int status = -1;
  std::string output;
};
CommandRun RunCommand(const std::string& Line);

// Runs scripts/services with Command on the servers of ServicesDir (a test's
// own folder), with Environment (assignments such as "NAME=value") before
// it, and answers its output; a failed run fails the test.
std::string RunServices(const std::string& ServicesDir, const std::string& Command,
                        const std::string& Environment = "");

}  // namespace tmx::test
