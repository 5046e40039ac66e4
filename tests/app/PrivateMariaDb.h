// A MariaDB of a test's own (scripts/services with a folder of the test), so
// that stopping, restarting or freezing it disturbs no other test. The test
// executable is given TMX_APP_SERVICES_DIR.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "tests/support/TestEnv.h"

namespace tmx::test {

// The folder of the test's server: the build's, or the environment's
// TMX_APP_SERVICES_DIR, so that two long runs of one test binary (one per
// browser back end, from scripts/soak) keep a server each.
inline std::string PrivateServicesDir() {
  const char* dir = std::getenv("TMX_APP_SERVICES_DIR");
  return dir != nullptr && *dir != '\0' ? dir : TMX_APP_SERVICES_DIR;
}

// Runs scripts/services with this test's folder; returns its output.
inline std::string Services(const std::string& command) {
  return RunServices(PrivateServicesDir(), command);
}

inline std::string EnvValue(const std::string& env, const std::string& name) {
  std::smatch m;
  return std::regex_search(env, m, std::regex("export " + name + "=(.*)")) ? m[1].str() : std::string();
}

// Starts the test's own server (a second start is harmless) and answers its
// address.
inline ServerAddress StartPrivateMariaDb() {
  Services("start mysql");
  const std::string env = Services("env mysql");
  ServerAddress server;
  server.host = EnvValue(env, "TMX_MYSQL_HOST");
  server.port = static_cast<unsigned>(std::stoul(EnvValue(env, "TMX_MYSQL_PORT")));
  server.user = EnvValue(env, "TMX_MYSQL_USER");
  server.password = EnvValue(env, "TMX_MYSQL_PASSWORD");
  return server;
}

// The process id of the test's own server; 0 when it is not running.
inline int PrivateMariaDbPid() {
  int pid = 0;
  std::ifstream(PrivateServicesDir() + "/mariadb/mysqld.pid") >> pid;
  return pid;
}

}  // namespace tmx::test
