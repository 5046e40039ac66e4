// The open descriptors of a process, told by whose they are: the soak's way
// of telling a leak of the program from the browser engine's pools.
//
// The browser engine keeps two pools of its own in the program's process
// (the Qt back end runs the engine's network service there, not in a child):
// connections to the page's server and the open entries of its disk cache.
// Each is held to the pool's own bound. Everything else is the program's
// own: the database connections, the downloads of its automation script
// (made by the program itself, to an address of their own), files, pipes,
// event and timer descriptors, the engine's channels to its children, its
// profile's files and its shared memory. The program's own are compared kind
// by kind (a socket by its peer, a file by its path), so that neither a pool
// nor a kind that shrank meanwhile hides a kind that grew.
#pragma once

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tmx::test {

// Splits one line of a /proc/net table into its fields.
inline std::vector<std::string> NetTableFields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

// The sockets of the network namespace of `pid`, by inode: a TCP or UDP
// socket by its peer's port ("listening" for a listening one), a Unix socket
// by its path, if any, a netlink socket as such.
inline std::map<std::string, std::string> SocketPeers(int pid) {
  std::map<std::string, std::string> peers;
  const std::string net = "/proc/" + std::to_string(pid) + "/net/";
  // Each table with the column of its inode, after a line of headings.
  for (const auto& [table, inodeColumn] : std::initializer_list<std::pair<std::string, std::size_t>>{
           {"tcp", 9}, {"tcp6", 9}, {"udp", 9}, {"udp6", 9}, {"unix", 6}, {"netlink", 9}}) {
    std::ifstream in(net + table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      const std::vector<std::string> f = NetTableFields(line);
      if (f.size() <= inodeColumn) continue;
      std::string& peer = peers[f[inodeColumn]];
      if (table == "unix") {
        peer = f.size() > 7 ? "unix socket " + f[7] : "unix socket";
      } else if (table == "netlink") {
        peer = "netlink socket";
      } else {
        const std::string protocol = table.substr(0, 3);
        const std::size_t colon = f[2].rfind(':');
        peer = f[3] == "0A"
                   ? protocol + " listening"
                   : protocol + " to port " + std::to_string(std::stoul(f[2].substr(colon + 1), nullptr, 16));
      }
    }
  }
  return peers;
}

// A socket of `pid` found in no table, by what it is: its family and type
// and protocol and, for TCP, its state ("socket in no table: inet stream,
// protocol 6, state 7").
// Read from a copy of the descriptor; "socket of another family" when no
// copy can be had.
inline std::string SocketInNoTable(int pidfd, int fd) {
  const int copy = pidfd < 0 ? -1 : static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, fd, 0));
  if (copy < 0) return "socket of another family";
  int domain = -1, type = -1, protocol = -1;
  socklen_t size = sizeof domain;
  ::getsockopt(copy, SOL_SOCKET, SO_DOMAIN, &domain, &size);
  size = sizeof type;
  ::getsockopt(copy, SOL_SOCKET, SO_TYPE, &type, &size);
  size = sizeof protocol;
  ::getsockopt(copy, SOL_SOCKET, SO_PROTOCOL, &protocol, &size);
  std::string name = "socket in no table: ";
  name += domain == AF_INET ? "inet" : domain == AF_INET6 ? "inet6" : "family " + std::to_string(domain);
  name += type == SOCK_STREAM ? " stream" : type == SOCK_DGRAM ? " datagram" : " type " + std::to_string(type);
  name += ", protocol " + std::to_string(protocol);
  tcp_info info{};
  size = sizeof info;
  if ((domain == AF_INET || domain == AF_INET6) && protocol == IPPROTO_TCP &&
      ::getsockopt(copy, IPPROTO_TCP, TCP_INFO, &info, &size) == 0)
    name += ", state " + std::to_string(info.tcpi_state);
  ::close(copy);
  return name;
}

// Whom the program talks to, and where the engine keeps its disk cache.
struct CensusPlaces {
  unsigned database = 0;  // the database server's port
  unsigned page = 0;      // the page's server: the engine's connections
  unsigned script = 0;    // the automation script's server: the program's own downloads
  std::string cache;      // the disk cache's folder, with its last '/'
};

// Count per kind (a socket's peer, a file's path, "pipe", ...).
using Kinds = std::map<std::string, int>;

struct Census {
  Kinds own;            // the program's own
  Kinds pools;          // the engine's pools
  int pageSockets = 0;  // connections to the page's server
  int cacheFiles = 0;   // files of the engine's disk cache
};

// What each socket was when a census last found it in a table, by inode. A
// TCP socket reset by its peer, or closed by both ends while its descriptor
// stays open, leaves every table; a census that saw it before names it by
// what it was, so that it is still told the program's own or a pool's.
using SocketsSeen = std::map<std::string, std::string>;

// Takes the census of `pid`'s descriptors: a socket by its peer (the
// database's, the page's and the script's servers are named; one that left
// the tables by what `seen` last found it to be), a pipe or an anonymous
// inode by its kind, a file by its path.
inline Census TakeCensus(int pid, const CensusPlaces& places, SocketsSeen* seen = nullptr) {
  namespace fs = std::filesystem;
  const std::map<std::string, std::string> peers = SocketPeers(pid);
  const auto peerOf = [](unsigned port) { return "tcp to port " + std::to_string(port); };
  const std::map<std::string, std::string> namedOwn = {{peerOf(places.database), " (the database)"},
                                                       {peerOf(places.script), " (the script's server)"}};
  const std::string pagePeer = peerOf(places.page);
  Census census;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  std::error_code error;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end; !error && it != end;
       it.increment(error)) {
    bool leftTables = false;
    std::error_code unreadable;
    std::string target = fs::read_symlink(it->path(), unreadable).string();
    if (unreadable) continue;  // closed between the listing and the read
    // "socket:[1234]" and "pipe:[1234]" name one object each: count their kind.
    if (const std::size_t colon = target.find(":[");
        colon != std::string::npos && std::isdigit(static_cast<unsigned char>(target[colon + 2]))) {
      const std::string inode = target.substr(colon + 2, target.size() - colon - 3);
      const bool socket = target.rfind("socket", 0) == 0;
      target.resize(colon);
      if (socket) {
        const auto peer = peers.find(inode);
        const auto before = seen == nullptr ? peers.end() : seen->find(inode);
        if (peer != peers.end()) {
          target = peer->second;
          if (seen != nullptr) (*seen)[inode] = target;
        } else if (seen != nullptr && before != seen->end()) {
          target = before->second;
          leftTables = true;
        } else {
          target = SocketInNoTable(pidfd, std::stoi(it->path().filename().string()));
        }
      }
    }
    const std::string left = leftTables ? ", no longer in the socket tables" : "";
    if (target == pagePeer) {
      ++census.pageSockets;
      ++census.pools[target + " (the page's server)" + left];
    } else if (!places.cache.empty() && target.rfind(places.cache, 0) == 0) {
      ++census.cacheFiles;
      ++census.pools[target];
    } else {
      // A file removed while open is the same descriptor still.
      if (const std::size_t deleted = target.rfind(" (deleted)");
          deleted != std::string::npos && deleted + 10 == target.size())
        target.resize(deleted);
      const auto named = namedOwn.find(target);
      ++census.own[(named == namedOwn.end() ? target : target + named->second) + left];
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return census;
}

// The least count of each kind over `samples` (a kind a sample lacks counts
// 0 there): what stays open once the work in flight has closed its own.
inline Kinds LeastPerKind(const std::vector<const Kinds*>& samples) {
  Kinds least;
  for (const Kinds* sample : samples)
    for (const auto& [kind, count] : *sample) least.emplace(kind, count);
  for (auto& [kind, count] : least)
    for (const Kinds* sample : samples) {
      const auto it = sample->find(kind);
      count = std::min(count, it == sample->end() ? 0 : it->second);
    }
  for (auto it = least.begin(); it != least.end();) it = it->second == 0 ? least.erase(it) : std::next(it);
  return least;
}

// Every kind with its count, one a line.
inline std::string KindsText(const Kinds& kinds) {
  std::string text;
  for (const auto& [kind, count] : kinds) text += "\n  " + kind + ": " + std::to_string(count);
  return text;
}

// The kinds whose count from `before` to `after` went up (`grown`) or, with
// grown false, down; one a line.
inline std::string KindsMoved(const Kinds& before, const Kinds& after, bool grown) {
  std::map<std::string, std::pair<int, int>> both;
  for (const auto& [kind, count] : before) both[kind].first = count;
  for (const auto& [kind, count] : after) both[kind].second = count;
  std::string text;
  for (const auto& [kind, counts] : both)
    if (grown ? counts.second > counts.first : counts.second < counts.first)
      text += "\n  " + kind + ": " + std::to_string(counts.first) + " -> " + std::to_string(counts.second);
  return text;
}

// The program's own kinds that grew from one point at rest to a later one,
// each point the least per kind of its samples; one a line, empty when none.
// A kind that shrank meanwhile makes up for none that grew.
inline std::string KindsGrownAtRest(const std::vector<const Kinds*>& earlyRest,
                                    const std::vector<const Kinds*>& lateRest) {
  return KindsMoved(LeastPerKind(earlyRest), LeastPerKind(lateRest), true);
}

}  // namespace tmx::test
