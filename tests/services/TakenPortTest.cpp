// scripts/services when the port a server is to take is the local end of an
// outgoing connection (nothing listens on it, so it looks free to a connect):
// the server cannot bind it, the start notices, says so and comes up on
// another port, which it names and which answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>

#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

sockaddr_in Loopback(unsigned short port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool Answers(unsigned port) {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(static_cast<unsigned short>(port));
  const bool connected = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return connected;
}

// A loopback connection whose client end is bound to a port outside the
// kernel's ephemeral range (where the script draws and keeps its ports), its
// listener closed: the port is held, and nothing listens on it.
class HeldPort {
 public:
  HeldPort() {
    unsigned low = 32768, high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    const unsigned seed = std::random_device{}();
    std::printf("held port seed %u\n", seed);
    std::mt19937 draw(seed);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "no listener";
      ::close(listener);
      return;
    }
    for (int attempt = 0; attempt < 100 && port_ == 0; ++attempt) {
      const unsigned port = low > 11000 ? std::uniform_int_distribution<unsigned>(10000, low - 1)(draw)
                                        : std::uniform_int_distribution<unsigned>(high + 1, 65535)(draw);
      client_ = ::socket(AF_INET, SOCK_STREAM, 0);
      const sockaddr_in local = Loopback(static_cast<unsigned short>(port));
      if (::bind(client_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
          ::connect(client_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        port_ = port;
      } else {
        ::close(client_);
        client_ = -1;
      }
    }
    accepted_ = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    EXPECT_NE(port_, 0u) << "no port could be held";
  }
  ~HeldPort() {
    if (accepted_ >= 0) ::close(accepted_);
    if (client_ >= 0) ::close(client_);
  }
  unsigned Port() const { return port_; }

 private:
  unsigned port_ = 0;
  int client_ = -1;
  int accepted_ = -1;
};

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
  static std::string Services(const std::string& command) {
    return tmx::test::RunServices(TMX_PORT_SERVICES_DIR, command);
  }
};

TEST_P(TakenPort, TheRememberedPortHeldByAConnectionIsLeftForAnotherThatIsNamed) {
  const Server& server = GetParam();
  const fs::path base = TMX_PORT_SERVICES_DIR;
  // A first start makes the server's folder (the script's choice) and port file.
  Services(std::string("start ") + server.name);
  Services(std::string("stop ") + server.name);

  HeldPort held;
  ASSERT_NE(held.Port(), 0u);
  std::ofstream(server.portFile(base)) << held.Port() << "\n";
  const std::string out = Services(std::string("start ") + server.name);

  const std::string taken = std::string(server.label) + " could not bind 127.0.0.1:" + std::to_string(held.Port());
  EXPECT_NE(out.find(taken), std::string::npos) << "the failed attempt is not told:\n" << out;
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
}

INSTANTIATE_TEST_SUITE_P(EachServer, TakenPort, ::testing::ValuesIn(kServers),
                         [](const ::testing::TestParamInfo<Server>& info) { return std::string(info.param.label); });

}  // namespace
