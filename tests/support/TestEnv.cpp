/*
 * Gives tests the addresses of their database servers, read from environment variables, and runs
 * shell commands for them. The three server checks share one reader of host, port, user, password
 * and database, then add what is particular to their server. A missing setting is recorded as a
 * test failure and answered with false, which does not stop the test: the caller must return.
 */
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#ifndef TMX_SOURCE_DIR
#define TMX_SOURCE_DIR "."
#endif

namespace tmx::test {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // A variable set to an empty string counts as unset and gives the fallback.
  return value && *value ? std::string(value) : fallback;
}

namespace {

// Reads <prefix>_HOST, _PORT, _USER, _PASSWORD and _DATABASE into out.
bool RequireServer(const std::string& prefix, ServerAddress& out) {
  out.host = EnvOr((prefix + "_HOST").c_str());
  const std::string port = EnvOr((prefix + "_PORT").c_str());
  if (out.host.empty() || port.empty()) {
    ADD_FAILURE() << prefix << "_HOST/" << prefix
                  << "_PORT are not set: start the test servers with "
                     "'scripts/services start' and load 'scripts/services env' (scripts/test does both)";
    return false;
  }
  // Text that does not start with a number gives port 0; "3306x" gives 3306.
  out.port = static_cast<unsigned>(std::strtoul(port.c_str(), nullptr, 10));
  out.user = EnvOr((prefix + "_USER").c_str());
  out.password = EnvOr((prefix + "_PASSWORD").c_str());
  out.database = EnvOr((prefix + "_DATABASE").c_str(), "tramontix_test");
  return true;
}

}  // namespace

bool RequireMySql(ServerAddress& out) {
  if (!RequireServer("TMX_MYSQL", out)) return false;
  out.socket = EnvOr("TMX_MYSQL_SOCKET");
  return true;
}

bool RequirePostgreSql(ServerAddress& out) {
  return RequireServer("TMX_PG", out);
}

bool RequireFirebird(ServerAddress& out) {
  if (!RequireServer("TMX_FB", out)) return false;
  const std::string passwordFile = EnvOr("TMX_FB_PASSWORD_FILE");
  std::ifstream in(passwordFile);
  // The file's first line replaces any password taken from TMX_FB_PASSWORD; an empty first line
  // fails too.
  if (passwordFile.empty() || !in || !std::getline(in, out.password) || out.password.empty()) {
    ADD_FAILURE() << "the Firebird password file '" << passwordFile
                  << "' (TMX_FB_PASSWORD_FILE) cannot be read: load 'scripts/services env'";
    return false;
  }
  if (out.user.empty()) out.user = "SYSDBA";
  // Overwrites the shared "tramontix_test" default, so without TMX_FB_DATABASE the name is empty.
  out.database = EnvOr("TMX_FB_DATABASE");
  return true;
}

std::string FixturesDir() {
  return std::string(TMX_SOURCE_DIR) + "/tests/fixtures";
}

CommandRun RunCommand(const std::string& Line) {
  CommandRun run;
  // The parentheses make the redirection cover the whole line: for "a; b" without them, only b's
  // errors would be captured.
  FILE* pipe = ::popen(("(" + Line + ") 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 512> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
  const int status = ::pclose(pipe);
  // A shell ended by a signal has no exit code and gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string RunServices(const std::string& ServicesDir, const std::string& Command, const std::string& Environment) {
  // Environment goes in unquoted, so it can hold several NAME=value assignments; ServicesDir
  // stands in single quotes and must contain none.
  const std::string line = "TMX_SERVICES_DIR='" + ServicesDir + "' " + Environment + " '" TMX_SOURCE_DIR
                           "/scripts/services' " + Command;
  const CommandRun run = RunCommand(line);
  EXPECT_EQ(run.status, 0) << line << "\n" << run.output;
  return run.output;
}

}  // namespace tmx::test
