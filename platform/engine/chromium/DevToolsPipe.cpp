#include "platform/engine/chromium/DevToolsPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/EngineLog.h"
#include "platform/engine/capi/EngineTypes.h"
#include "platform/process/BrowserProcesses.h"

extern char** environ;

namespace tmx::engine::chromium {

namespace {

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

using Clock = std::chrono::steady_clock;

// At most `bound_ms` from now, and no later than `deadline`.
Clock::time_point Within(int bound_ms, Clock::time_point deadline) {
  return std::min(Clock::now() + std::chrono::milliseconds(bound_ms), deadline);
}

// Whether `pid` is held (SIGSTOP, or a tracer's stop): /proc/PID/stat's state 'T' or 't'.
bool Stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'T' || line[close + 2] == 't');
}

// Waits for `pid` to end until `deadline`, calling `between` (when set) between its looks; true when
// it ended (and was reaped).
bool WaitForExit(pid_t pid, Clock::time_point deadline, const std::function<void()>& between = {}) {
  while (true) {
    // Nothing is looked at past the deadline: a process that ended then is left for its reaper (its
    // parent's end of the browser's processes), whether it happened to end a moment before or after.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    if (between) between();
    ::usleep(10000);
  }
}

std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// How long a browser whose command pipe closed is given to end by itself.
constexpr int kOwnEndMs = 5000;
// How long a killed browser is waited for, to reap it.
constexpr int kKilledGoneMs = 5000;

// Ends `pid` at once and reaps it, waiting no later than `deadline`.
void KillAndReap(pid_t pid, Clock::time_point deadline = Clock::time_point::max(),
                 const std::function<void()>& between = {}) {
  ::kill(pid, SIGKILL);
  WaitForExit(pid, Within(kKilledGoneMs, deadline), between);
}

// This process's environment, with `mark` (of its child browser) in place of any it inherited.
std::vector<std::string> BrowserEnvironment(const std::string& mark) {
  const std::string name = mark.substr(0, mark.find('=') + 1);
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::string(*entry).rfind(name, 0) != 0) entries.emplace_back(*entry);
  entries.push_back(mark);
  return entries;
}

}  // namespace

std::string FirstOutputLine(const std::string& program, const std::vector<std::string>& args, int bound_ms) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv = Argv(program, args);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return {};
  }
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  bool complete = false;
  while (!complete && line.size() < 4096) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd fd = {out[0], POLLIN, 0};
    if (left <= 0 || ::poll(&fd, 1, static_cast<int>(left)) == 0) break;
    char chunk[256];
    const ssize_t n = ::read(out[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      complete = true;  // it ended: what it wrote is all
      break;
    }
    line.append(chunk, static_cast<size_t>(n));
    complete = line.find('\n') != std::string::npos;
  }
  ::close(out[0]);
  // A program that answered ends by itself; one that did not is not waited for.
  if (!complete || !WaitForExit(pid, Within(1000, Clock::time_point::max()))) KillAndReap(pid);
  return complete ? line.substr(0, line.find('\n')) : std::string();
}

namespace {

// What identifies the program as it is on disk; empty when it is not there.
std::string Stamp(const std::string& program) {
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0) return {};
  return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
         std::to_string(st.st_size);
}

// Whether `text` is a version as the browser tells it ("156.0.8078.129"): one to four numbers of at
// most six digits, between dots. It picks the back end and goes into the agent text, so nothing else
// is taken for one, whether the browser answered it or the cache kept it.
bool IsVersion(const std::string& text) {
  int parts = 1, digits = 0;
  for (const char c : text) {
    if (c == '.') {
      if (digits == 0 || ++parts > 4) return false;
      digits = 0;
    } else if (c < '0' || c > '9' || ++digits > 6) {
      return false;
    }
  }
  return digits > 0;
}

// The cache is a few lines, one per program: its stamp's two words, its version, its path.
constexpr size_t kMaxCacheBytes = 4096;
struct CacheLine {
  std::string stamp, version, path;
};

// The cache's lines that hold a version. Read only when it is a regular file of at most kMaxCacheBytes,
// opened without waiting: whatever else stands at its path (a FIFO, a device, a huge file) would hold
// the start for ever or fill memory; it is then not believed, and written anew.
std::vector<CacheLine> ReadCache(const std::string& cache_file) {
  const int fd = ::open(cache_file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return {};
  char text[kMaxCacheBytes + 1];
  size_t size = 0;
  struct stat st {};
  const bool readable =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kMaxCacheBytes;
  // One byte past the bound tells a file that grew meanwhile.
  while (readable && size < sizeof text) {
    const ssize_t n = ::read(fd, text + size, sizeof text - size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    size += static_cast<size_t>(n);
  }
  ::close(fd);
  if (!readable || size > kMaxCacheBytes) {
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__,
             cache_file + " is no regular file of at most " + std::to_string(kMaxCacheBytes) +
                 " bytes: it is not read, and is written anew");
    return {};
  }
  std::vector<CacheLine> lines;
  std::istringstream in(std::string(text, size));
  std::string mtime, bytes, version, path;
  while (in >> mtime >> bytes >> version && std::getline(in >> std::ws, path))
    if (IsVersion(version)) lines.push_back({mtime + " " + bytes, version, path});
  return lines;
}

void KeepVersion(const std::string& cache_file, std::vector<CacheLine> lines, const std::string& program,
                 const std::string& stamp, const std::string& version) {
  std::erase_if(lines, [&](const CacheLine& line) { return line.path == program; });
  lines.push_back({stamp, version, program});
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(cache_file).parent_path(), ec);
  // Written whole beside it and renamed over it: another process reading it never sees half of it.
  const std::string temporary = cache_file + "." + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const auto& line : lines) out << line.stamp << ' ' << line.version << ' ' << line.path << '\n';
    if (!out) return;
  }
  std::filesystem::rename(temporary, cache_file, ec);
  if (ec) std::filesystem::remove(temporary, ec);
}

}  // namespace

std::string ProgramVersion(const std::string& program, const std::string& cache_file, int bound_ms) {
  const std::string stamp = Stamp(program);
  if (stamp.empty()) return {};
  const std::vector<CacheLine> cached = cache_file.empty() ? std::vector<CacheLine>() : ReadCache(cache_file);
  for (const CacheLine& line : cached)
    if (line.path == program && line.stamp == stamp) return line.version;
  const std::string text = FirstOutputLine(program, {"--version"}, bound_ms);
  if (text.empty())
    WriteLog(CEF_LOG_ERROR, __FILE__, __LINE__,
             program + " --version did not answer within " + std::to_string(bound_ms) + " ms");
  // The second word, when it is a version.
  const size_t start = text.find(' ');
  if (start == std::string::npos) return {};
  const std::string version = text.substr(start + 1, text.find(' ', start + 1) - start - 1);
  if (!IsVersion(version)) return {};
  if (!cache_file.empty()) KeepVersion(cache_file, cached, program, stamp, version);
  return version;
}

DevToolsPipe::DevToolsPipe(std::function<void(std::string)> on_message,
                           std::function<void(const std::string&, const std::string&)> on_skipped,
                           std::function<void()> on_closed, int stall_bound_ms)
    : on_message_(std::move(on_message)),
      on_skipped_(std::move(on_skipped)),
      on_closed_(std::move(on_closed)),
      stall_bound_ms_(stall_bound_ms) {}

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
  std::vector<char*> argv = Argv(program, args);
  // The browser leads a process group of its own, which every process it starts keeps: so they are
  // known and ended with it (platform/process/BrowserProcesses.h), and orphans come back to us.
  process::AdoptOrphans();
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  mark_ = process::NewBrowserMark();
  const std::vector<std::string> environment = BrowserEnvironment(mark_);
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  int rc = ::posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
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
  {
    std::lock_guard lock(processes_mutex_);
    processes_.emplace(pid_, mark_);
    noted_ = false;
  }
  // Our end never blocks the writer past the stall bound: it waits in poll, where stopping wakes it.
  ::fcntl(commands[1], F_SETFL, ::fcntl(commands[1], F_GETFL) | O_NONBLOCK);
  command_fd_ = commands[1];
  // A browser that went away must not end this process with SIGPIPE on our next write.
  ::signal(SIGPIPE, SIG_IGN);
  {
    std::lock_guard lock(queue_mutex_);
    closed_ = false;
  }
  {
    std::lock_guard lock(reply_fd_mutex_);
    reply_fd_ = replies[0];
  }
  reader_ = std::thread([this, fd = replies[0]] { ReadLoop(fd); });
  writer_ = std::thread([this] { WriteLoop(); });
  return true;
}

bool DevToolsPipe::Send(std::string message, Clock::time_point deadline) {
  message.push_back('\0');
  std::lock_guard lock(queue_mutex_);
  if (closed_) return false;
  queue_.push_back({std::move(message), deadline});
  queue_cv_.notify_one();
  return true;
}

void DevToolsPipe::WriteLoop() {
  std::unique_lock lock(queue_mutex_);
  while (true) {
    queue_cv_.wait(lock, [this] { return closed_ || !queue_.empty(); });
    if (closed_) return;
    Outgoing next = std::move(queue_.front());
    queue_.pop_front();
    // Its call has failed by now: the browser must not act on it late.
    if (next.deadline < Clock::now()) continue;
    lock.unlock();
    const bool written = WriteWhole(next.bytes);
    lock.lock();
    if (!written) {
      closed_ = true;
      queue_.clear();
      return;
    }
  }
}

bool DevToolsPipe::WriteWhole(const std::string& bytes) {
  size_t done = 0;
  auto progress = Clock::now();
  while (done < bytes.size()) {
    const ssize_t n = ::write(command_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      progress = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno != EAGAIN) return false;  // the browser closed its end
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(progress + std::chrono::milliseconds(stall_bound_ms_) -
                                                              Clock::now());
    if (left.count() <= 0) {
      Kill("the browser read none of its commands for " + std::to_string(stall_bound_ms_) + " ms");
      return false;
    }
    pollfd fds[2] = {{command_fd_, POLLOUT, 0}, {stop_fd_[0], POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    if (fds[1].revents) return false;  // we stop
  }
  return true;
}

void DevToolsPipe::ReadLoop(int fd) {
  std::vector<char> chunk(1 << 20);
  bool closed = false;
  while (!closed) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) break;  // we stop: nothing more is delivered
    ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    closed = n <= 0 || !Take(chunk.data(), static_cast<size_t>(n));
    if (!closed && !noted_) {
      noted_ = true;
      NoteProcesses();
    }
  }
  {
    std::lock_guard lock(reply_fd_mutex_);
    ::close(fd);
    reply_fd_ = -1;
  }
  if (!closed) return;
  // The browser closed its end without our asking: whether it ended or lives on without its pipe, it is
  // of no more use, and ended now, so that stopping it later does not wait for it to end by itself.
  // Stop reaps it, after this thread ended: until then the number still names it.
  if (pid_ > 0) {
    failed_ = true;
    ::kill(pid_, SIGKILL);
  }
  if (on_closed_) on_closed_();
}

bool DevToolsPipe::Unread() {
  std::lock_guard lock(reply_fd_mutex_);
  int waiting = 0;
  return reply_fd_ >= 0 && ::ioctl(reply_fd_, FIONREAD, &waiting) == 0 && waiting > 0;
}

bool DevToolsPipe::Take(const char* data, size_t size) {
  last_read_ms_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  // Each byte is looked at once, however many reads a long message takes.
  while (size > 0) {
    const char* end = static_cast<const char*>(std::memchr(data, '\0', size));
    const size_t part = end ? static_cast<size_t>(end - data) : size;
    if (skipped_ == 0 && incoming_.size() + part > kMaxMessageBytes) {
      // Too long to deliver: what came of it goes, and so does the rest as it comes; its ends are kept.
      skipped_ = incoming_.size();
      skipped_head_ = incoming_.substr(0, kKeptEnds);
      skipped_tail_.clear();
      KeepTail(incoming_.data(), incoming_.size());
      std::string().swap(incoming_);
    }
    if (skipped_ > 0) {
      skipped_ += part;
      KeepTail(data, part);
    } else {
      incoming_.append(data, part);
    }
    if (!end) break;
    if (skipped_ > 0) {
      WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__,
               "DevTools: a message of the browser of " + std::to_string(skipped_) + " bytes, longer than " +
                   std::to_string(kMaxMessageBytes) + ", was skipped");
      skipped_ = 0;
      if (on_skipped_) on_skipped_(skipped_head_, skipped_tail_);
    } else {
      on_message_(std::move(incoming_));
      incoming_.clear();
    }
    data = end + 1;
    size -= part + 1;
  }
  if (skipped_ > kMaxSkippedBytes) {
    Kill("the browser sent a message longer than " + std::to_string(kMaxSkippedBytes) + " bytes");
    return false;
  }
  return true;
}

void DevToolsPipe::KeepTail(const char* data, size_t size) {
  if (size >= kKeptEnds) {
    skipped_tail_.assign(data + size - kKeptEnds, kKeptEnds);
    return;
  }
  skipped_tail_.append(data, size);
  if (skipped_tail_.size() > kKeptEnds) skipped_tail_.erase(0, skipped_tail_.size() - kKeptEnds);
}

void DevToolsPipe::Kill(const std::string& why) {
  WriteLog(CEF_LOG_ERROR, __FILE__, __LINE__, "DevTools: " + why + "; the browser is ended");
  // The process is reaped by Stop only, after both threads ended: the number still names it here.
  if (pid_ > 0) {
    failed_ = true;
    NoteProcesses();
    ::kill(pid_, SIGKILL);
  }
}

void DevToolsPipe::NoteProcesses() {
  std::lock_guard lock(processes_mutex_);
  if (processes_) processes_->Running();
}

void DevToolsPipe::CloseCommands() {
  CloseFd(command_fd_);
}

void DevToolsPipe::EndHelpers(process::BrowserProcesses& processes, const std::function<void()>& while_waiting,
                              Clock::time_point deadline) {
  const int ended = processes.End(Clock::now(), Within(kHelpersGoneMs, deadline), while_waiting);
  if (ended > 0)
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__,
             "DevTools: " + std::to_string(ended) + " processes the browser left were ended");
}

void DevToolsPipe::Stop(const std::function<void()>& while_waiting, Clock::time_point deadline) {
  {
    std::lock_guard lock(queue_mutex_);
    closed_ = true;
    queue_.clear();
    queue_cv_.notify_all();
  }
  if (stop_fd_[1] >= 0) {
    const char wake = 1;
    [[maybe_unused]] ssize_t n = ::write(stop_fd_[1], &wake, 1);
  }
  if (reader_.joinable()) reader_.join();
  if (writer_.joinable()) writer_.join();
  // Its processes as they run before its end (a stopped one is killed below, its helpers left to the
  // program's end).
  if (pid_ > 0 && !failed_ && !Stopped(pid_)) NoteProcesses();
  // Taken out of the lock: the waits below let the program in.
  std::optional<process::BrowserProcesses> processes;
  {
    std::lock_guard lock(processes_mutex_);
    if (processes_) processes.emplace(std::move(*processes_));
    processes_.reset();
  }
  if (!processes && pid_ > 0) processes.emplace(pid_, mark_);
  CloseCommands();
  if (pid_ > 0) {
    // The closed pipe ends the browser; one that does not end within the bound is killed. A stopped one
    // is waited for all the same (the wait lets the program in, whose wait window keeps painting); its
    // helpers, held still with it, are the program's end's to end and count. One that runs but does not
    // end within the bound has failed: the processes it left (now ours, and not reaped by anyone else)
    // are ended and reaped.
    // A browser that ended at our asking leaves its helpers to end by themselves once it has gone.
    // They come to this process, which adopts orphans, and nobody else ends or reaps them: they are
    // given the same bound, from the browser's end, to end by themselves, and are reaped; what is left
    // of them then is ended and reaped, so that none outlives the engine's end.
    if (WaitForExit(pid_, Within(kOwnEndMs, deadline), while_waiting)) {
      if (!failed_ && !processes->AwaitOwnEnd(Within(kOwnEndMs, deadline), while_waiting))
        EndHelpers(*processes, while_waiting, deadline);
    } else {
      if (!Stopped(pid_)) failed_ = true;
      KillAndReap(pid_, deadline, while_waiting);
      // Of a stopped browser, the helpers that run end by themselves once it is gone, and are reaped;
      // those held still with it are left to the program's end, which ends and counts them.
      if (!failed_) processes->AwaitOwnEnd(Within(kOwnEndMs, deadline), while_waiting);
    }
    if (failed_) EndHelpers(*processes, while_waiting, deadline);
    pid_ = -1;
  }
  CloseFd(stop_fd_[0]);
  CloseFd(stop_fd_[1]);
}

}  // namespace tmx::engine::chromium
