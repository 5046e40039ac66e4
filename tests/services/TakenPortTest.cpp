// scripts/services when the port a server is to take is the local end of an
// outgoing connection (nothing listens on it, so it looks free to a connect):
// the server cannot bind it, the start notices at once, says so and comes up
// on another port, which it names and which answers. "At once" is measured
// against a start of the same server on a free port in the same run, not
// against seconds of a clock: noticed as the server fails to bind, the failed
// attempt takes no longer than a start does, so the whole takes about two
// starts; a start that waits for the server to give up by itself (Firebird
// tries to bind for about a minute) or for its own bound takes many. The
// start is given a bound (TMX_SERVICES_TIMEOUT) no run reaches, so that only
// noticing the taken port can end the failed attempt.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/services/HeldPort.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using tmx::test::Answers;
using tmx::test::HeldPort;

struct Server {
  const char* name;   // for scripts/services
  const char* label;  // as its output names it
  // The file where the script keeps the server's port, in the folder it chose.
  fs::path (*portFile)(const fs::path& base);
  const char* portVariable;
};

void PrintTo(const Server& server, std::ostream* out) {
  *out << server.label;
}

fs::path ChosenDir(const fs::path& file, const fs::path& fallback) {
  std::string dir;
  std::ifstream(file) >> dir;
  return dir.empty() ? fallback : fs::path(dir);
}

const Server kServers[] = {
    {"mysql", "MariaDB", [](const fs::path& base) { return base / "mariadb" / "port"; }, "TMX_MYSQL_PORT"},
    {"postgresql", "PostgreSQL",
     [](const fs::path& base) { return ChosenDir(base / "postgresql.location", base / "postgresql") / "port"; },
     "TMX_PG_PORT"},
    {"fb", "Firebird", [](const fs::path& base) { return ChosenDir(base / "firebird.dir", base) / "port"; },
     "TMX_FB_PORT"},
};

class TakenPort : public ::testing::TestWithParam<Server> {
 protected:
  void TearDown() override { Services(std::string("stop ") + GetParam().name); }
  static std::string Services(const std::string& command, const std::string& environment = "") {
    return tmx::test::RunServices(TMX_PORT_SERVICES_DIR, command, environment);
  }
  // A start's bound far past the test's own time limit (a day).
  static constexpr const char* kBoundNeverReached = "TMX_SERVICES_TIMEOUT=86400";
  // Firebird tries to bind a taken port for about a minute before it gives up.
  static constexpr std::chrono::seconds kServerGivesUpBySelf{45};
};

TEST_P(TakenPort, TheRememberedPortHeldByAConnectionIsLeftForAnotherThatIsNamed) {
  const Server& server = GetParam();
  const fs::path base = TMX_PORT_SERVICES_DIR;
  // A first start makes the server's folder (the script's choice) and port
  // file; the next, on that free port, is the measure of a start.
  Services(std::string("start ") + server.name);
  Services(std::string("stop ") + server.name);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point plainFrom = Clock::now();
  Services(std::string("start ") + server.name, kBoundNeverReached);
  const Clock::duration plain = Clock::now() - plainFrom;
  Services(std::string("stop ") + server.name);

  HeldPort held;
  ASSERT_NE(held.Port(), 0u);
  std::ofstream(server.portFile(base)) << held.Port() << "\n";
  const Clock::time_point takenFrom = Clock::now();
  const std::string out = Services(std::string("start ") + server.name, kBoundNeverReached);
  const Clock::duration taken = Clock::now() - takenFrom;
  // Two starts, and as much again for a busy machine's unevenness.
  EXPECT_LT(taken, 4 * plain) << "the taken port was not noticed at once: the start took "
                              << std::chrono::duration<double>(taken).count() << " s, a start on a free port "
                              << std::chrono::duration<double>(plain).count() << " s";
  // The ratio alone grows with the load: on a machine slow enough that a
  // plain start takes a quarter of a minute, four of them reach the minute a
  // server may spend trying to bind by itself (Firebird's), and a start that
  // waited for that would pass. Whatever the load, noticing the taken port
  // ends the attempt well before that minute.
  EXPECT_LT(taken, kServerGivesUpBySelf) << "the start waited as long as the server's own attempts to bind";

  const std::string told = std::string(server.label) + " could not bind 127.0.0.1:" + std::to_string(held.Port());
  EXPECT_NE(out.find(told), std::string::npos) << "the failed attempt is not told:\n" << out;
  std::smatch named;
  ASSERT_TRUE(std::regex_search(out, named, std::regex(std::string("services: ") + server.label +
                                                       R"( on 127\.0\.0\.1:(\d+))")))
      << out;
  const unsigned port = static_cast<unsigned>(std::stoul(named[1].str()));
  EXPECT_NE(port, held.Port());
  const std::string env = Services(std::string("env ") + server.name);
  EXPECT_NE(env.find(std::string("export ") + server.portVariable + "=" + std::to_string(port) + "\n"),
            std::string::npos)
      << env;
  EXPECT_TRUE(Answers(port)) << "nothing answers on the port named";
  EXPECT_EQ(out.find("did not"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(EachServer, TakenPort, ::testing::ValuesIn(kServers),
                         [](const ::testing::TestParamInfo<Server>& info) { return std::string(info.param.label); });

}  // namespace
