// A port held as the local end of a loopback connection, nothing listening on
// it: what scripts/services must notice when a server cannot bind the port it
// was to take.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>

namespace tmx::test {

inline sockaddr_in Loopback(unsigned short port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

inline bool Answers(unsigned port) {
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

}  // namespace tmx::test
