// scripts/services against a pid file that a server left behind when it
// ended without removing it (killed, or a Firebird server, whose pid file the
// script writes), naming another process by now: the server is started anew,
// and the other process is neither taken for the server nor stopped.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestEnv.h"

extern char** environ;

namespace {

class StalePidFile : public ::testing::Test {
 protected:
  // The other process, owned by Account when given (the test runs as root):
  // a server's own tools may see only processes of their own account.
  void StartOther(const char* Account = nullptr) {
    std::vector<std::string> Words = {"sleep", "600"};
    if (Account != nullptr && ::geteuid() == 0)
      Words.insert(Words.begin(), {"setpriv", std::string("--reuid=") + Account,
                                   std::string("--regid=") + Account, "--clear-groups"});
    std::vector<char*> Argv;
    for (std::string& Word : Words) Argv.push_back(Word.data());
    Argv.push_back(nullptr);
    ASSERT_EQ(::posix_spawnp(&Other, Argv[0], nullptr, nullptr, Argv.data(), environ), 0);
  }
  void TearDown() override {
    Services("stop");
    if (Other > 0) {
      ::kill(Other, SIGKILL);
      ::waitpid(Other, nullptr, 0);
    }
  }

  // Runs scripts/services on this test's own folder; its output.
  static std::string Services(const std::string& Command) {
    return tmx::test::RunServices(TMX_STALE_SERVICES_DIR, Command);
  }
  // Leaves the other process's id in File, as a server that ended would.
  void LeavePid(const std::filesystem::path& File) {
    std::filesystem::create_directories(File.parent_path());
    std::ofstream(File) << Other << "\n";
  }
  static pid_t PidIn(const std::filesystem::path& File) {
    pid_t Pid = 0;
    std::ifstream(File) >> Pid;
    return Pid;
  }
  // Not ended (a process ended by a signal waits here to be reaped).
  bool OtherRuns() const { return ::waitpid(Other, nullptr, WNOHANG) == 0; }

  // Checks one server: started although its pid file names a live process,
  // stopped for real, and the process spared by a stop that finds only the
  // stale file.
  void ExpectStartedAnewAndProcessSpared(const std::string& Server, const std::string& Started,
                                         const std::filesystem::path& PidFile) {
    LeavePid(PidFile);
    const std::string Out = Services("start " + Server);
    EXPECT_NE(Out.find(Started), std::string::npos) << Out;
    const pid_t ServerPid = PidIn(PidFile);
    EXPECT_NE(ServerPid, Other);
    EXPECT_EQ(::kill(ServerPid, 0), 0) << "the new server runs";
    Services("stop " + Server);
    EXPECT_TRUE(OtherRuns());

    LeavePid(PidFile);
    Services("stop " + Server);
    EXPECT_TRUE(OtherRuns()) << "a stop finding only the stale file stops nothing";
  }

  pid_t Other = 0;
};

TEST_F(StalePidFile, MariaDbStartsAnewAndSparesTheProcessNamed) {
  StartOther();
  ExpectStartedAnewAndProcessSpared("mysql", "services: MariaDB on",
                                    TMX_STALE_SERVICES_DIR "/mariadb/mysqld.pid");
}

TEST_F(StalePidFile, PostgreSqlStartsAnewAndSparesTheProcessNamed) {
  // The cluster's folder is chosen by the script (a folder under /tmp when
  // the server's account cannot reach the build tree): a first start tells.
  Services("start postgresql");
  Services("stop postgresql");
  StartOther("postgres");
  std::string Dir = TMX_STALE_SERVICES_DIR "/postgresql";
  std::ifstream(TMX_STALE_SERVICES_DIR "/postgresql.location") >> Dir;
  ExpectStartedAnewAndProcessSpared("postgresql", "services: PostgreSQL on", Dir + "/data/postmaster.pid");
}

TEST_F(StalePidFile, FirebirdStartsAnewAndSparesTheProcessNamed) {
  // As PostgreSQL's, the server's folder is the script's choice.
  Services("start fb");
  Services("stop fb");
  StartOther();
  std::string Dir;
  std::ifstream(TMX_STALE_SERVICES_DIR "/firebird.dir") >> Dir;
  ASSERT_FALSE(Dir.empty());
  ExpectStartedAnewAndProcessSpared("fb", "services: Firebird on", Dir + "/firebird.pid");
}

}  // namespace
