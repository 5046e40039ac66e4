// The private MariaDB of scripts/run (scripts/program-database, which the run
// calls) when the port ERP.INI names is the local end of an outgoing
// connection: the server comes up on another port and ERP.INI names that one,
// keeping its other keys. A start that fails (the server on its new port
// never answers: its administrator is locked out) says so, leaves no server
// running and ERP.INI as it was, still known as the private server's, so the
// next run starts the server again instead of running the program against a
// port nothing serves.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/services/HeldPort.h"
#include "tests/services/ServiceFiles.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {
namespace {

namespace fs = std::filesystem;

// Value of a key of ERP.INI as the script writes it ("KEY=value" lines).
std::string IniValue(const std::string& ini, const std::string& key) {
  std::smatch found;
  return std::regex_search(ini, found, std::regex("(^|\n)" + key + "=([^\r\n]*)")) ? found[2].str() : "";
}

std::string WithIniValue(const std::string& ini, const std::string& key, const std::string& value) {
  return std::regex_replace(ini, std::regex("(^|\n)" + key + "=[^\r\n]*"), "$1" + key + "=" + value);
}

class ProgramDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh folder: the server of an earlier run may have its
    // administrator locked out.
    Stop();
    fs::remove_all(Dir());
    fs::create_directories(Bin());
  }
  void TearDown() override {
    Stop();
    fs::remove_all(Dir());
  }

  static fs::path Dir() { return TMX_PROGRAM_SERVICES_DIR; }
  static fs::path Bin() { return Dir() / "bin"; }
  static fs::path Ini() { return Bin() / "ERP.INI"; }
  static fs::path PortFile() { return Dir() / "services" / "mariadb" / "port"; }

  static CommandRun Script(const std::string& command, const std::string& environment = "") {
    return RunCommand("TMX_SERVICES_DIR='" + (Dir() / "services").string() + "' " + environment + " '" +
                      TMX_SOURCE_DIR "/scripts/program-database' " + command);
  }
  static bool Uses() { return Script("uses '" + Bin().string() + "'").status == 0; }
  static CommandRun Start(const std::string& environment = "") {
    return Script("start '" + Bin().string() + "'", environment);
  }
  // Stops the server, and ends one a failed start left running.
  static void Stop() {
    Script("stop");
    for (const int pid : ServerProcesses()) ::kill(pid, SIGKILL);
  }
  // The processes that run a server on this test's data folder.
  static std::vector<int> ServerProcesses() {
    return ProcessesHolding("--datadir=" + (Dir() / "services" / "mariadb" / "data").string());
  }
  // The remembered port, and the port of ERP.INI, become the held one.
  static void RememberPort(unsigned port) {
    std::ofstream(PortFile()) << port << "\n";
    const std::string ini = WithIniValue(ReadFile(Ini()), "PORT", std::to_string(port));
    std::ofstream(Ini()) << ini;
  }
  // What the program's account reads through the connection ERP.INI names.
  static std::string ProgramQuery(const std::string& sql) {
    const std::string ini = ReadFile(Ini());
    return RunCommand("mariadb --no-defaults --protocol=tcp -h'" + IniValue(ini, "HOST") + "' -P'" +
                      IniValue(ini, "PORT") + "' -u'" + IniValue(ini, "USER") + "' -p'" +
                      IniValue(ini, "PASSWORD") + "' -N -e \"" + sql + "\" '" + IniValue(ini, "DATABASE") + "'")
        .output;
  }
};

TEST_F(ProgramDatabase, ERPINIFollowsTheServerToAFreePortAndAFailedStartLeavesItToTheNextRun) {
  CommandRun first = Start();
  ASSERT_EQ(first.status, 0) << first.output;
  std::ofstream(Ini(), std::ios::app) << "ARQUIVO=anexo.pdf\n";
  Script("stop");

  // The remembered port is taken: the server moves, and ERP.INI with it.
  {
    HeldPort held;
    ASSERT_NE(held.Port(), 0u);
    RememberPort(held.Port());
    ASSERT_TRUE(Uses());
    const CommandRun moved = Start();
    ASSERT_EQ(moved.status, 0) << moved.output;
    EXPECT_NE(moved.output.find("MariaDB could not bind 127.0.0.1:" + std::to_string(held.Port())),
              std::string::npos)
        << moved.output;
    const std::string ini = ReadFile(Ini());
    const std::string port = IniValue(ini, "PORT");
    EXPECT_NE(port, std::to_string(held.Port()));
    EXPECT_NE(moved.output.find("private MariaDB on 127.0.0.1:" + port + " "), std::string::npos) << moved.output;
    EXPECT_EQ(IniValue(ini, "ARQUIVO"), "anexo.pdf");
    EXPECT_EQ(ProgramQuery("SELECT DATABASE()"), "tramontix\n") << ini;
    EXPECT_TRUE(Uses()) << "the next run takes ERP.INI for another server's";
  }

  // The administrator is locked out: the server on a new port never answers.
  const std::string administrator = ::getpwuid(::geteuid())->pw_name;
  const std::string socket = RunCommand("TMX_SERVICES_DIR='" + (Dir() / "services").string() + "' '" +
                                        TMX_SOURCE_DIR "/scripts/services' env mysql | sed -n 's/.*TMX_MYSQL_SOCKET=//p'")
                                 .output;
  const CommandRun locked =
      RunCommand("mariadb --no-defaults --protocol=socket --socket='" + socket.substr(0, socket.find('\n')) +
                 "' -u'" + administrator + "' -e \"RENAME USER '" + administrator +
                 "'@'localhost' TO 'tmx_locked_out'@'localhost'\"");
  ASSERT_EQ(locked.status, 0) << locked.output;
  Script("stop");
  HeldPort held;
  ASSERT_NE(held.Port(), 0u);
  RememberPort(held.Port());
  const std::string before = ReadFile(Ini());
  const CommandRun failed = Start("TMX_SERVICES_TIMEOUT=5");
  EXPECT_NE(failed.status, 0) << failed.output;
  // Whether the server took its stop within the script's wait or had to be
  // killed depends on how busy the machine is; either way it must be gone.
  EXPECT_TRUE(std::regex_search(failed.output, std::regex("MariaDB did not answer within 5s and was (stopped|killed)")))
      << failed.output;
  EXPECT_NE(failed.output.find("ERP.INI was left as it was"), std::string::npos) << failed.output;
  EXPECT_TRUE(ServerProcesses().empty()) << "the server that did not answer was left running";
  EXPECT_EQ(ReadFile(Ini()), before);
  EXPECT_EQ(ReadFile(PortFile()), std::to_string(held.Port()) + "\n");
  EXPECT_TRUE(Uses()) << "the next run would run the program against " << IniValue(before, "PORT")
                      << ", where nothing of ours serves";
}

}  // namespace
}  // namespace tmx::test
