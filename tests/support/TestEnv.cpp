#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>

#ifndef TMX_SOURCE_DIR
#define TMX_SOURCE_DIR "."
#endif

namespace tmx::test {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

bool RequireMySql(ServerAddress& out) {
  out.host = EnvOr("TMX_MYSQL_HOST");
  const std::string port = EnvOr("TMX_MYSQL_PORT");
  if (out.host.empty() || port.empty()) {
    ADD_FAILURE() << "TMX_MYSQL_HOST/TMX_MYSQL_PORT are not set: start the test servers with "
                     "'scripts/services start' and load 'scripts/services env' (scripts/test does both)";
    return false;
  }
  out.port = static_cast<unsigned>(std::strtoul(port.c_str(), nullptr, 10));
  out.user = EnvOr("TMX_MYSQL_USER");
  out.password = EnvOr("TMX_MYSQL_PASSWORD");
  out.database = EnvOr("TMX_MYSQL_DATABASE", "tramontix_test");
  out.socket = EnvOr("TMX_MYSQL_SOCKET");
  return true;
}

bool RequirePostgreSql(ServerAddress& out) {
  out.host = EnvOr("TMX_PG_HOST");
  const std::string port = EnvOr("TMX_PG_PORT");
  if (out.host.empty() || port.empty()) {
    ADD_FAILURE() << "TMX_PG_HOST/TMX_PG_PORT are not set: start the test servers with "
                     "'scripts/services start' and load 'scripts/services env' (scripts/test does both)";
    return false;
  }
  out.port = static_cast<unsigned>(std::strtoul(port.c_str(), nullptr, 10));
  out.user = EnvOr("TMX_PG_USER");
  out.password = EnvOr("TMX_PG_PASSWORD");
  out.database = EnvOr("TMX_PG_DATABASE", "tramontix_test");
  return true;
}

std::string FixturesDir() {
  return std::string(TMX_SOURCE_DIR) + "/tests/fixtures";
}

}  // namespace tmx::test
