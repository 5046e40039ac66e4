// The child browser and the pipe that carries its DevTools protocol: commands go to its fd 3, replies
// and events come from its fd 4, each message a JSON text ended by a NUL byte. The browser ends when
// its command pipe closes, so it never outlives this process: the kernel closes our end when we end.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tmx::engine::chromium {

class DevToolsPipe {
 public:
  // `on_message` gets each message's text, `on_closed` once when the browser closed its end (it ended
  // or crashed); both run on the pipe's reader thread.
  DevToolsPipe(std::function<void(std::string)> on_message, std::function<void()> on_closed);
  ~DevToolsPipe();
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;

  // Starts `program` with `args`, its standard error into `log_file` (empty: ours); false with the
  // reason in `error` when it cannot be started.
  bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& log_file,
             std::string& error);
  // Sends one message; false when the pipe is closed.
  bool Send(const std::string& message);
  // Closes the command pipe, lets the browser end within a bound, then kills what is left of it.
  void Stop();
  pid_t pid() const { return pid_; }

 private:
  void ReadLoop(int fd);
  void CloseCommands();

  std::function<void(std::string)> on_message_;
  std::function<void()> on_closed_;
  std::mutex write_mutex_;
  int command_fd_ = -1;  // our end of the browser's fd 3
  int stop_fd_[2] = {-1, -1};  // wakes the reader when we stop
  pid_t pid_ = -1;
  std::thread reader_;
};

}  // namespace tmx::engine::chromium
