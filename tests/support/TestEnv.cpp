#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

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

bool RequireFirebird(ServerAddress& out) {
  out.host = EnvOr("TMX_FB_HOST");
  const std::string port = EnvOr("TMX_FB_PORT");
  const std::string passwordFile = EnvOr("TMX_FB_PASSWORD_FILE");
  if (out.host.empty() || port.empty() || passwordFile.empty()) {
    ADD_FAILURE() << "TMX_FB_HOST/TMX_FB_PORT/TMX_FB_PASSWORD_FILE are not set: start the test servers with "
                     "'scripts/services start' and load 'scripts/services env' (scripts/test does both)";
    return false;
  }
  std::ifstream in(passwordFile);
  if (!in || !std::getline(in, out.password) || out.password.empty()) {
    ADD_FAILURE() << "the Firebird password file " << passwordFile << " cannot be read";
    return false;
  }
  out.port = static_cast<unsigned>(std::strtoul(port.c_str(), nullptr, 10));
  out.user = EnvOr("TMX_FB_USER", "SYSDBA");
  out.database = EnvOr("TMX_FB_DATABASE");
  return true;
}

std::string FixturesDir() {
  return std::string(TMX_SOURCE_DIR) + "/tests/fixtures";
}

}  // namespace tmx::test
