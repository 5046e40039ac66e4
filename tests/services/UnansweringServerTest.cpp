// scripts/services when a PostgreSQL or Firebird server it starts never answers: the start gives up
// after its bound (TMX_SERVICES_TIMEOUT), says so, and leaves no server running on the data folder.
// The servers are real: the PostgreSQL cluster is told to recover from an archive whose restore
// command does not return (it runs, listens, and never takes a connection); the Firebird server is
// stopped (SIGSTOP) before it runs by a launcher of the test's own put first on the PATH. Each runs on
// a folder of the test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/services/ServiceFiles.h"
#include "tests/support/TestEnv.h"

namespace tmx::test {
namespace {

namespace fs = std::filesystem;

// The folder the script chose for a server, as its location file names it.
fs::path ChosenDir(const fs::path& file, const fs::path& fallback) {
  std::string dir;
  std::ifstream(file) >> dir;
  return dir.empty() ? fallback : fs::path(dir);
}

bool Running(int pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

class UnansweringServer : public ::testing::Test {
 protected:
  void SetUp() override {
    Services("stop");
    fs::remove_all(Base());
    fs::create_directories(Base());
  }
  void TearDown() override {
    Services("stop");
    fs::remove_all(Own());
  }

  // A folder of each test's own: ctest runs them side by side.
  static fs::path Own() {
    return fs::path(TMX_UNANSWERING_SERVICES_DIR) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  static fs::path Base() { return Own() / "services"; }
  static CommandRun Services(const std::string& command, const std::string& environment = "") {
    return RunCommand("TMX_SERVICES_DIR='" + Base().string() + "' " + environment + " '" +
                      TMX_SOURCE_DIR "/scripts/services' " + command);
  }
  // Started once and stopped, so that the next start finds its folder made and its port remembered.
  static void Prepare(const std::string& server) {
    const CommandRun first = Services("start " + server);
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(Services("stop " + server).status, 0);
  }
};

TEST_F(UnansweringServer, APostgreSqlServerThatNeverAnswersIsStoppedAndTheStartSaysSo) {
  Prepare("postgresql");
  if (HasFatalFailure()) return;
  const fs::path dir = ChosenDir(Base() / "postgresql.location", Base() / "postgresql");
  const fs::path data = dir / "data";
  const std::string port = ReadFile(dir / "port");
  std::ofstream(data / "recovery.signal").flush();
  std::ofstream(data / "postgresql.auto.conf", std::ios::app) << "restore_command = 'sleep 600'\n";

  const CommandRun failed = Services("start postgresql", "TMX_SERVICES_TIMEOUT=5");
  EXPECT_NE(failed.status, 0) << failed.output;
  EXPECT_NE(failed.output.find("PostgreSQL did not start within 5s and was stopped"), std::string::npos)
      << failed.output;
  EXPECT_TRUE(ProcessesHolding("-D " + data.string()).empty()) << "the server that did not answer was left running";
  // The server's end signals its restore command, which ends when it next
  // runs: on a busy machine that may be a little after the start gave up.
  // Waited for, within a ceiling that only a command left running reaches.
  for (int i = 0; i < 600 && !ProcessesHolding("sleep 600").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(ProcessesHolding("sleep 600").empty()) << "its restore command was left running";
  EXPECT_EQ(ReadFile(dir / "port"), port);
}

TEST_F(UnansweringServer, AFirebirdServerThatNeverAnswersIsEndedAndTheStartSaysSo) {
  // The server is launched as another user through setpriv (as root) or sudo: a launcher of the same
  // name stops itself just before it would become the server, and passes anything else on.
  const fs::path launchers = Own() / "launchers";
  fs::create_directories(launchers);
  for (const char* name : {"setpriv", "sudo"}) {
    const fs::path launcher = launchers / name;
    std::ofstream(launcher) << "#!/bin/sh\n"
                               "case \" $* \" in *\" /usr/sbin/firebird \"*) kill -STOP $$ ;; esac\n"
                               "PATH=${PATH#*:}\n"
                               "exec \"$(basename \"$0\")\" \"$@\"\n";
    fs::permissions(launcher, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }

  const CommandRun failed =
      Services("start fb", "PATH='" + launchers.string() + "':\"$PATH\" TMX_SERVICES_TIMEOUT=5");
  EXPECT_NE(failed.status, 0) << failed.output;
  const fs::path dir = ChosenDir(Base() / "firebird.dir", Base());
  // A stopped server does not take TERM: it is killed.
  EXPECT_NE(failed.output.find("Firebird did not answer within 5s and was killed"), std::string::npos)
      << failed.output;
  const int pid = std::atoi(ReadFile(dir / "firebird.pid").c_str());
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(Running(pid)) << "the server that did not answer was left running";
  EXPECT_FALSE(fs::exists(dir / "port")) << "a port file names the port of a server that never answered";
}

}  // namespace
}  // namespace tmx::test
