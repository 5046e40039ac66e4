// The child browser and the pipe that carries its DevTools protocol: commands go to its fd 3, replies
// and events come from its fd 4, each message a JSON text ended by a NUL byte. The browser ends when
// its command pipe closes, so it never outlives this process: the kernel closes our end when we end.
//
// A browser that closes its end of the pipe without our asking is ended at once, alive or not.
//
// Neither side of the pipe holds the caller: a message sent is queued and written by the pipe's own
// writer thread, and replies are read by its reader thread. A browser that stops reading its commands
// for a bound has failed: it is killed, and the pipe reports it closed, as when the browser ends by
// itself. A message larger than kMaxMessageBytes (a page may log one huge value) is skipped to its end
// without being kept, and logged once; one that does not end within kMaxSkippedBytes is the browser's
// failure, as above.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/BrowserProcesses.h"

namespace tmx::engine::chromium {

// The largest message of the browser that is delivered (the page's document, a frame, a console line...).
constexpr size_t kMaxMessageBytes = size_t{64} << 20;
// The longest message skipped before the browser is taken for failed: no page makes one so long.
constexpr size_t kMaxSkippedBytes = size_t{1} << 30;
// What is kept of each end of a message skipped, to tell what it was.
constexpr size_t kKeptEnds = 256;
// How long the browser may read nothing of what is queued for it.
constexpr int kStallBoundMs = 10000;
// How long the processes a browser left, once ended, are waited for.
constexpr int kHelpersGoneMs = 5000;

// The first line `program` writes to its standard output when run with `args`, read within `bound_ms`;
// empty when none came in time (the program is then killed) or it cannot be run.
std::string FirstOutputLine(const std::string& program, const std::vector<std::string>& args, int bound_ms);

// The version `program --version` tells ("Chromium 156.0.8078.129 built on Debian": "156.0.8078.129"),
// asked within `bound_ms`; empty when it tells none. An answer is kept in `cache_file` (none: empty) for
// the program as it is on disk (its modification time and size), so that it is asked once per binary.
std::string ProgramVersion(const std::string& program, const std::string& cache_file, int bound_ms);

class DevToolsPipe {
 public:
  using Clock = std::chrono::steady_clock;

  // `on_message` gets each message's text, `on_skipped` the first and last kKeptEnds bytes of each
  // message skipped (or less, when it has fewer), `on_closed` once when the browser closed its end (it
  // ended, crashed or failed as above); all run on the pipe's reader thread, which reads nothing more
  // while `on_message` runs (the browser then waits to write).
  DevToolsPipe(std::function<void(std::string)> on_message,
               std::function<void(const std::string& head, const std::string& tail)> on_skipped,
               std::function<void()> on_closed, int stall_bound_ms = kStallBoundMs);
  ~DevToolsPipe();
  DevToolsPipe(const DevToolsPipe&) = delete;
  DevToolsPipe& operator=(const DevToolsPipe&) = delete;

  // Starts `program` with `args`, its standard error into `log_file` (empty: ours); false with the
  // reason in `error` when it cannot be started.
  bool Start(const std::string& program, const std::vector<std::string>& args, const std::string& log_file,
             std::string& error);
  // Queues one message, never waiting for the browser; one whose writing has not begun by `deadline` is
  // dropped (its call has failed by then). False when the pipe is closed.
  bool Send(std::string message, Clock::time_point deadline);
  // The browser failed otherwise (it answers nothing): it is killed, and the pipe reports it closed.
  void Kill(const std::string& why);
  // Closes the command pipe, lets the browser end within a bound, then kills what is left of it (a
  // stopped one too, whose wait still lets the program in). Of a browser that
  // failed before (killed, or gone without our asking), or that ran but did not end within that
  // bound, every process it left (its helpers, stopped ones too: platform/process/BrowserProcesses.h)
  // is ended and reaped as well: the browser that replaces it must not leave them behind, nor the
  // engine's end leave them to this process. Those of a browser that ends at our asking are given
  // the same bound, from its end, to end by themselves, and are reaped; what is left of them then is
  // ended and reaped the same way.
  // `while_waiting` (when set) is called between the looks at the browser's end, on this thread.
  // Nothing is waited for past `deadline` (the caller's own bound): a browser not gone by then is
  // killed all the same, and left to be reaped by whoever ends what is left of the program's
  // browsers (platform/process/BrowserProcesses.h reaps the group it led).
  void Stop(const std::function<void()>& while_waiting = {}, Clock::time_point deadline = Clock::time_point::max());
  pid_t pid() const { return pid_; }
  // When the reader last took bytes of the browser (milliseconds of the steady clock; 0: never): a
  // browser in the middle of a long message is not silent, though no message has ended yet.
  int64_t LastReadMs() const { return last_read_ms_; }
  // Whether bytes of the browser wait in the pipe for the reader: the browser has spoken, and it is
  // our reader that is behind (a busy machine gives this process next to no processor time).
  bool Unread();

 private:
  struct Outgoing {
    std::string bytes;  // the message and its NUL
    Clock::time_point deadline;
  };
  void ReadLoop(int fd);
  // Reader thread: the bytes of one read; false when the browser failed (it is killed).
  bool Take(const char* data, size_t size);
  void WriteLoop();
  // Writes `bytes` whole; false when the pipe closed, we stop, or the browser stalled (it is killed).
  bool WriteWhole(const std::string& bytes);
  void CloseCommands();
  // The browser is reaped: what is left of its processes is ended and reaped.
  void EndHelpers(process::BrowserProcesses& processes, const std::function<void()>& while_waiting,
                  Clock::time_point deadline);
  // Looks at the browser's processes while it runs, so that each is known as its own once it has
  // ended: its crash handler leaves for a session of its own, and its mark cannot be read once it
  // has ended. Taken when the browser first answers, before it is killed and before its end.
  void NoteProcesses();

  std::function<void(std::string)> on_message_;
  std::function<void(const std::string&, const std::string&)> on_skipped_;
  std::function<void()> on_closed_;
  const int stall_bound_ms_;
  std::atomic<int64_t> last_read_ms_{0};
  std::mutex queue_mutex_;
  std::condition_variable queue_cv_;
  std::deque<Outgoing> queue_;
  bool closed_ = true;  // nothing more is queued or written
  int command_fd_ = -1;  // our end of the browser's fd 3, non-blocking
  int stop_fd_[2] = {-1, -1};  // wakes the reader and the writer when we stop
  pid_t pid_ = -1;
  std::atomic<bool> failed_{false};  // killed, or gone without our asking, before Stop
  std::string mark_;  // in the browser's environment (process::NewBrowserMark)
  std::mutex processes_mutex_;
  std::optional<process::BrowserProcesses> processes_;  // of the browser started; under processes_mutex_
  bool noted_ = false;  // the reader looked at them once the browser answered
  // The reader's message so far, and how much of a message too long it has skipped (0: none), with its
  // first and last kKeptEnds bytes.
  std::string incoming_;
  size_t skipped_ = 0;
  std::string skipped_head_, skipped_tail_;
  void KeepTail(const char* data, size_t size);
  // The reader's end of the browser's replies while it reads them (-1 once closed), under
  // reply_fd_mutex_: looked at from other threads, it is not closed under them.
  std::mutex reply_fd_mutex_;
  int reply_fd_ = -1;
  std::thread reader_;
  std::thread writer_;
};

}  // namespace tmx::engine::chromium
