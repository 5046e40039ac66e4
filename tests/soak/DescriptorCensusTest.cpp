// The soak's descriptor check on descriptors this test opens in its own
// process: real sockets to three loopback servers standing for the
// database, the page's server and the script's server, a file of the disk
// cache, and the counts of two points at rest.
#include "tests/soak/DescriptorCensus.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

namespace tmx::test {
namespace {

namespace fs = std::filesystem;

// A descriptor closed with this object.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(Descriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
  Descriptor(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

sockaddr_in Loopback(unsigned port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A server listening on a free loopback port: connections to it complete in
// its backlog, none accepted.
struct Server {
  Descriptor socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  unsigned port = 0;
  Server() {
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (::bind(socket.fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(socket.fd, 16) == 0 &&
        ::getsockname(socket.fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port = ntohs(address.sin_port);
  }
  Descriptor Connect() const {
    Descriptor client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = Loopback(port);
    EXPECT_EQ(::connect(client.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return client;
  }
};

int Count(const Kinds& kinds, const std::string& kind) {
  const auto it = kinds.find(kind);
  return it == kinds.end() ? 0 : it->second;
}

TEST(DescriptorCensusTest, TheProgramsOwnConnectionsAreItsOwnAndOnlyThePagesAndTheCacheArePools) {
  Server database, page, script;
  ASSERT_NE(database.port * page.port * script.port, 0u);
  const fs::path cache = fs::temp_directory_path() / ("census_cache_" + std::to_string(::getpid()));
  fs::create_directories(cache);
  std::ofstream(cache / "entry_0") << "x";
  const CensusPlaces places{database.port, page.port, script.port, cache.string() + "/"};
  const Census before = TakeCensus(::getpid(), places);

  std::vector<Descriptor> open;
  open.push_back(database.Connect());
  open.push_back(script.Connect());  // the program's own download of its script
  open.push_back(page.Connect());
  open.push_back(page.Connect());
  open.emplace_back(::open((cache / "entry_0").c_str(), O_RDONLY | O_CLOEXEC));
  open.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const Census after = TakeCensus(::getpid(), places);
  fs::remove_all(cache);

  const std::string to = "tcp to port ";
  EXPECT_EQ(Count(after.own, to + std::to_string(script.port) + " (the script's server)") -
                Count(before.own, to + std::to_string(script.port) + " (the script's server)"),
            1)
      << KindsText(after.own);
  EXPECT_EQ(Count(after.own, to + std::to_string(database.port) + " (the database)") -
                Count(before.own, to + std::to_string(database.port) + " (the database)"),
            1);
  EXPECT_EQ(Count(after.own, "/dev/null") - Count(before.own, "/dev/null"), 1);
  EXPECT_EQ(after.pageSockets - before.pageSockets, 2);
  EXPECT_EQ(after.cacheFiles - before.cacheFiles, 1);
  // Nothing of the program's own went to a pool.
  Kinds pooled = after.pools;
  pooled.erase(to + std::to_string(page.port) + " (the page's server)");
  pooled.erase((cache / "entry_0").string());
  EXPECT_TRUE(pooled.empty()) << KindsText(pooled);
}

// Resets the connection `client` made to `server`: the server takes it and
// closes it at once with no linger, and the client reads the reset. Its
// socket then lies in no socket table, its descriptor still open.
void Reset(const Server& server, const Descriptor& client) {
  {
    const Descriptor taken(::accept4(server.socket.fd, nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_GE(taken.fd, 0);
    const linger none{1, 0};
    ASSERT_EQ(::setsockopt(taken.fd, SOL_SOCKET, SO_LINGER, &none, sizeof none), 0);
  }  // closed here: the reset goes out
  char byte = 0;
  EXPECT_EQ(::recv(client.fd, &byte, 1, 0), -1);
  EXPECT_EQ(errno, ECONNRESET);
}

TEST(DescriptorCensusTest, ASocketResetByItsPeerIsToldByWhatItWasBefore) {
  Server database, page, script;
  ASSERT_NE(database.port * page.port * script.port, 0u);
  const CensusPlaces places{database.port, page.port, script.port, ""};
  const std::string to = "tcp to port ";
  const std::string left = ", no longer in the socket tables";
  struct Case {
    const Server* server;
    std::string own, pool;  // the kind it counts as once reset, in one or the other
  } cases[] = {
      {&database, to + std::to_string(database.port) + " (the database)" + left, ""},
      {&page, "", to + std::to_string(page.port) + " (the page's server)" + left},
  };
  for (const Case& c : cases) {
    SocketsSeen seen;
    const Descriptor client = c.server->Connect();
    TakeCensus(::getpid(), places, &seen);
    Reset(*c.server, client);
    const Census unseen = TakeCensus(::getpid(), places);
    const Census remembered = TakeCensus(::getpid(), places, &seen);
    const Census other = TakeCensus(::getpid(), places, &seen);
    // TCP's state 7: closed.
    EXPECT_EQ(Count(unseen.own, "socket in no table: inet stream, protocol 6, state 7"), 1) << KindsText(unseen.own);
    EXPECT_EQ(Count(remembered.own, "socket in no table: inet stream, protocol 6, state 7"), 0)
        << KindsText(remembered.own);
    if (!c.own.empty()) {
      EXPECT_EQ(Count(remembered.own, c.own), 1) << KindsText(remembered.own);
    }
    if (!c.pool.empty()) {
      EXPECT_EQ(Count(remembered.pools, c.pool), 1) << KindsText(remembered.pools);
      EXPECT_EQ(remembered.pageSockets, 1);
    }
    EXPECT_EQ(other.own, remembered.own);  // a second look names it alike
  }
}

// Each point at rest as its samples (the least per kind counts); what the
// check must name as kept.
struct RestCase {
  const char* what;
  std::vector<Kinds> early, late;
  std::string grown;
};

TEST(DescriptorCensusTest, AKindThatGrewAtRestIsNamedWhateverElseShrankOrPassedBy) {
  const std::vector<RestCase> cases = {
      {"flat", {{{"pipe", 21}, {"/dev/null", 8}}}, {{{"pipe", 21}, {"/dev/null", 8}}}, ""},
      {"a leak made up for by a kind that shrank",
       {{{"pipe", 21}, {"/dev/null", 8}}},
       {{{"pipe", 18}, {"/dev/null", 11}}},
       "\n  /dev/null: 8 -> 11"},
      {"a leak of a kind new since",
       {{{"pipe", 21}, {"tcp to port 9 (the database)", 3}}},
       {{{"pipe", 21}, {"tcp to port 9 (the database)", 2}, {"tcp to port 7 (the script's server)", 1}}},
       "\n  tcp to port 7 (the script's server): 0 -> 1"},
      {"work in flight in some samples only, at either point",
       {{{"pipe", 23}, {"tcp to port 9 (the database)", 4}},
        {{"pipe", 21}, {"tcp to port 9 (the database)", 3}}},
       {{{"pipe", 21}, {"tcp to port 9 (the database)", 3}, {"anon_inode:[eventfd]", 1}},
        {{"pipe", 22}, {"tcp to port 9 (the database)", 3}}},
       ""},
      {"a leak under a passing dip of another kind",
       {{{"pipe", 21}, {"/dev/null", 8}}, {{"pipe", 21}, {"/dev/null", 8}}},
       {{{"pipe", 21}, {"/dev/null", 9}}, {{"pipe", 20}, {"/dev/null", 9}}},
       "\n  /dev/null: 8 -> 9"},
  };
  for (const RestCase& c : cases) {
    const auto pointers = [](const std::vector<Kinds>& samples) {
      std::vector<const Kinds*> p;
      for (const Kinds& k : samples) p.push_back(&k);
      return p;
    };
    EXPECT_EQ(KindsGrownAtRest(pointers(c.early), pointers(c.late)), c.grown) << c.what;
  }
}

}  // namespace
}  // namespace tmx::test
