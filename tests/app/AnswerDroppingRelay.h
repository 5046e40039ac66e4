// A TCP relay on the loopback between the program and its database server.
// Armed with a marker, it hands the next message of the program that holds
// the marker on to the server, waits for the server's answer and drops it
// with both connections: the server did the work, the program never hears
// of it (a server that goes away while it answers). Or it holds that answer
// back until told to let it through (a server slow to answer).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tmx::test {

class AnswerDroppingRelay {
 public:
  // Relays to 127.0.0.1:serverPort; listens on a port of its own.
  explicit AnswerDroppingRelay(int serverPort) : serverPort_(serverPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error(std::string("the relay cannot listen: ") + std::strerror(errno));
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~AnswerDroppingRelay() {
    stop_ = true;
    thread_.join();
    for (const Pair& p : pairs_) {
      ::close(p.client);
      ::close(p.server);
    }
    ::close(listener_);
  }

  int Port() const { return port_; }
  // The next program message holding `marker` gets no answer.
  void DropAnswerTo(const std::string& marker) {
    std::lock_guard<std::mutex> guard(lock_);
    marker_ = marker;
  }
  // How many answers were dropped so far.
  int Dropped() const { return dropped_; }
  // The next program message holding `marker` gets its answer only once
  // ReleaseHeld is called.
  void HoldAnswerTo(const std::string& marker) {
    std::lock_guard<std::mutex> guard(lock_);
    marker_ = marker;
    hold_ = true;
  }
  // The marked message has gone to the server.
  bool Holding() const { return holding_; }
  void ReleaseHeld() { release_ = true; }

 private:
  struct Pair {
    int client;
    int server;
    bool awaitingAnswer = false;  // the marked message went on; its answer is dropped
    bool holdingAnswer = false;   // the marked message went on; its answer is held
    std::string held;
  };

  static sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  void Accept() {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(serverPort_);
    if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(server);
      ::close(client);
      return;
    }
    pairs_.push_back(Pair{client, server, false, false, {}});
  }

  // Moves what `from` has to `to`; false when the pair ends.
  bool Pass(Pair& p, bool fromClient) {
    char buffer[65536];
    const ssize_t n = ::recv(fromClient ? p.client : p.server, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    if (!fromClient && p.awaitingAnswer) {
      ++dropped_;
      return false;  // the answer is dropped with both connections
    }
    if (!fromClient && p.holdingAnswer) {
      p.held.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
    if (fromClient) {
      std::lock_guard<std::mutex> guard(lock_);
      if (!marker_.empty() && std::string(buffer, static_cast<std::size_t>(n)).find(marker_) != std::string::npos) {
        (hold_ ? p.holdingAnswer : p.awaitingAnswer) = true;
        holding_ = holding_ || hold_;
        hold_ = false;
        marker_.clear();
      }
    }
    return Send(fromClient ? p.server : p.client, buffer, static_cast<std::size_t>(n));
  }

  static bool Send(int to, const char* data, std::size_t n) {
    for (std::size_t sent = 0; sent < n;) {
      const ssize_t k = ::send(to, data + sent, n - sent, MSG_NOSIGNAL);
      if (k <= 0) return false;
      sent += static_cast<std::size_t>(k);
    }
    return true;
  }

  // The held answers go on once released.
  void LetHeldThrough() {
    if (!release_) return;
    for (Pair& p : pairs_) {
      if (!p.holdingAnswer) continue;
      p.holdingAnswer = false;
      Send(p.client, p.held.data(), p.held.size());
      p.held.clear();
    }
  }

  void Run() {
    while (!stop_) {
      LetHeldThrough();
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (const Pair& p : pairs_) {
        fds.push_back({p.client, POLLIN, 0});
        fds.push_back({p.server, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
      std::vector<Pair> kept;
      for (std::size_t i = 0; i < pairs_.size(); ++i) {
        Pair& p = pairs_[i];
        const short fromClient = fds[1 + 2 * i].revents, fromServer = fds[2 + 2 * i].revents;
        const bool alive = (!fromClient || Pass(p, true)) && (!fromServer || Pass(p, false));
        if (alive) {
          kept.push_back(p);
        } else {
          ::close(p.client);
          ::close(p.server);
        }
      }
      pairs_ = std::move(kept);
      if (fds[0].revents & POLLIN) Accept();
    }
  }

  const int serverPort_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> dropped_{0};
  std::atomic<bool> holding_{false};
  std::atomic<bool> release_{false};
  std::mutex lock_;
  std::string marker_;
  bool hold_ = false;  // under lock_
  std::vector<Pair> pairs_;  // the relay thread's own
};

}  // namespace tmx::test
