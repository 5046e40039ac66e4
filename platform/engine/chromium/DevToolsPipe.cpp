#include "platform/engine/chromium/DevToolsPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace tmx::engine::chromium {

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Waits for `pid` to end for up to `bound_ms`; true when it ended (and was reaped).
bool WaitForExit(pid_t pid, int bound_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  while (true) {
    pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::usleep(10000);
  }
}

}  // namespace

DevToolsPipe::DevToolsPipe(std::function<void(std::string)> on_message, std::function<void()> on_closed)
    : on_message_(std::move(on_message)), on_closed_(std::move(on_closed)) {}

DevToolsPipe::~DevToolsPipe() {
  Stop();
}

bool DevToolsPipe::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::string& log_file, std::string& error) {
  // Close-on-exec everywhere: other children of this process must not hold the browser's pipe, or it
  // would not see the pipe close when we end.
  int commands[2], replies[2];
  if (::pipe2(commands, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (::pipe2(replies, O_CLOEXEC) != 0 || ::pipe2(stop_fd_, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    ::close(commands[0]);
    ::close(commands[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the browser's fds 3 and 4 only.
  posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
  posix_spawn_file_actions_adddup2(&actions, replies[1], 4);
  // The browser's own messages go to its log file, not to the program's standard error.
  if (!log_file.empty())
    posix_spawn_file_actions_addopen(&actions, 2, log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(commands[0]);
  ::close(replies[1]);
  if (rc != 0) {
    error = "cannot start " + program + ": " + std::strerror(rc);
    pid_ = -1;
    ::close(commands[1]);
    ::close(replies[0]);
    CloseFd(stop_fd_[0]);
    CloseFd(stop_fd_[1]);
    return false;
  }
  command_fd_ = commands[1];
  // A browser that went away must not end this process with SIGPIPE on our next write.
  ::signal(SIGPIPE, SIG_IGN);
  reader_ = std::thread([this, fd = replies[0]] { ReadLoop(fd); });
  return true;
}

bool DevToolsPipe::Send(const std::string& message) {
  std::lock_guard lock(write_mutex_);
  if (command_fd_ < 0) return false;
  const std::string framed = message + '\0';
  size_t done = 0;
  while (done < framed.size()) {
    ssize_t n = ::write(command_fd_, framed.data() + done, framed.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void DevToolsPipe::ReadLoop(int fd) {
  std::string buffer;
  std::vector<char> chunk(1 << 20);
  while (true) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) break;  // we stop: nothing more is delivered
    ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      ::close(fd);
      if (on_closed_) on_closed_();
      return;
    }
    buffer.append(chunk.data(), static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end; (end = buffer.find('\0', start)) != std::string::npos; start = end + 1)
      on_message_(buffer.substr(start, end - start));
    buffer.erase(0, start);
  }
  ::close(fd);
}

void DevToolsPipe::CloseCommands() {
  std::lock_guard lock(write_mutex_);
  CloseFd(command_fd_);
}

void DevToolsPipe::Stop() {
  if (stop_fd_[1] >= 0) {
    const char wake = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_fd_[1], &wake, 1);
  }
  if (reader_.joinable()) reader_.join();
  CloseCommands();
  if (pid_ > 0) {
    // The closed pipe ends the browser; one that does not end within the bound is killed.
    if (!WaitForExit(pid_, 5000)) {
      ::kill(pid_, SIGKILL);
      WaitForExit(pid_, 5000);
    }
    pid_ = -1;
  }
  CloseFd(stop_fd_[0]);
  CloseFd(stop_fd_[1]);
}

}  // namespace tmx::engine::chromium
