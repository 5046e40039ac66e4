#include "platform/process/BrowserProcesses.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace tmx::process {

namespace {

constexpr const char* kMarkName = "TRAMONTIX_NAVEGADOR";
constexpr const char* kQtHelper = "QtWebEngineProcess";

struct Entry {
  pid_t pid = -1;
  pid_t parent = -1;
  pid_t group = -1;
  bool running = false;  // neither a zombie nor gone
  bool stopped = false;  // held (SIGSTOP): it ends by itself no more than it runs
};

// The whole of `path`, a file of /proc (whose size its file system does not tell); empty when it cannot be
// read. Plain reads: a look reads a few hundred such files, and a stream's own work on each made a look
// long on a busy machine.
std::string ReadWhole(const std::string& path) {
  std::string content;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return content;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

bool ReadEntry(pid_t pid, Entry& entry) {
  const std::string line = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  // "pid (comm) state ppid pgrp ...": the name may hold blanks and parentheses.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  char state = 0;
  int parent = -1, group = -1;
  if (std::sscanf(line.c_str() + close + 1, " %c %d %d", &state, &parent, &group) != 3) return false;
  entry.pid = pid;
  entry.parent = parent;
  entry.group = group;
  entry.running = state != 'Z' && state != 'X';
  entry.stopped = state == 'T' || state == 't';
  return true;
}

// Adds the children of process `pid` (zombies among them) to `children`: each of its threads' own,
// since a child belongs to the thread that started it.
void AddChildren(pid_t pid, std::vector<pid_t>& children) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
  DIR* const dir = ::opendir(tasks.c_str());
  if (dir == nullptr) return;
  while (const dirent* task = ::readdir(dir)) {
    if (task->d_name[0] < '0' || task->d_name[0] > '9') continue;
    const std::string list = ReadWhole(tasks + task->d_name + "/children");
    const char* at = list.c_str();
    for (char* end = nullptr;; at = end) {
      const long child = std::strtol(at, &end, 10);
      if (end == at) break;
      children.push_back(static_cast<pid_t>(child));
    }
  }
  ::closedir(dir);
}

// Every process under this one (zombies included), by its number. The tree is walked down from this
// process, so that a look reads the files of this process's descendants only: reading every
// process's of the machine made a look take seconds on a busy machine with many processes.
std::map<pid_t, Entry> Descendants() {
  std::map<pid_t, Entry> found;
  std::vector<pid_t> parents{::getpid()};
  for (std::size_t i = 0; i < parents.size(); ++i) {
    std::vector<pid_t> children;
    AddChildren(parents[i], children);
    for (pid_t child : children) {
      Entry entry;
      // A child that has gone since its parent's list was read, its number maybe another's by now,
      // is not taken.
      if (ReadEntry(child, entry) && entry.parent == parents[i] && found.emplace(child, entry).second)
        parents.push_back(child);
    }
  }
  return found;
}

// Whether `line`, a process's /proc command line, runs `program` (a file name): its first argument is
// that program, by itself or at the end of an absolute path. A Chromium helper that renames itself
// writes its executable's path and its arguments, blanks between them, over its first argument, and a
// path may hold blanks too: so the name counts where a NUL, a blank or the end follows it, with no NUL
// before it.
bool RunsProgram(const std::string& line, const std::string& program) {
  const std::size_t first_end = line.find('\0');
  for (std::size_t at = line.find(program); at != std::string::npos && at < first_end;
       at = line.find(program, at + 1)) {
    const std::size_t after = at + program.size();
    const bool whole_name = at == 0 || (line[0] == '/' && line[at - 1] == '/');
    if (whole_name && (after == line.size() || line[after] == '\0' || line[after] == ' ')) return true;
  }
  return false;
}

// Qt WebEngine's helper, by its program's name: its command line is readable whatever the helper's
// sandbox (its environment and executable link are not, once it makes itself undumpable).
bool RunsQtHelper(pid_t pid) {
  return RunsProgram(ReadWhole("/proc/" + std::to_string(pid) + "/cmdline"), kQtHelper);
}

// The browser's mark `pid` carries in its environment ("NAME=value"); empty when none, or when its
// environment cannot be read (a helper that made itself undumpable: its group tells it).
std::string MarkOf(pid_t pid) {
  const std::string environment = ReadWhole("/proc/" + std::to_string(pid) + "/environ");
  const std::string name = std::string(kMarkName) + "=";
  for (std::size_t at = 0; at < environment.size();) {
    const std::size_t end = std::min(environment.find('\0', at), environment.size());
    if (environment.compare(at, name.size(), name) == 0) return environment.substr(at, end - at);
    at = end + 1;
  }
  return {};
}

// A mark of a browser of this process: "NAME=<this process>/<browser>".
bool OneOfOurs(const std::string& mark) {
  return mark.rfind(std::string(kMarkName) + "=" + std::to_string(::getpid()) + "/", 0) == 0;
}

}  // namespace

std::string CommandLine(pid_t pid) {
  std::string line = ReadWhole("/proc/" + std::to_string(pid) + "/cmdline");
  while (!line.empty() && line.back() == '\0') line.pop_back();
  for (char& c : line)
    if (c == '\0') c = ' ';
  return line;
}

void AdoptOrphans() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

std::string NewBrowserMark() {
  static std::atomic<unsigned> browsers{0};
  return std::string(kMarkName) + "=" + std::to_string(::getpid()) + "/" + std::to_string(++browsers);
}

BrowserProcesses::BrowserProcesses(pid_t group, std::string mark) : group_(group), mark_(std::move(mark)) {
  if (group_ > 0) groups_.insert(group_);
}

std::vector<pid_t> BrowserProcesses::Running() {
  std::vector<pid_t> running;
  for (const auto& entry : RunningEntries()) running.push_back(entry.pid);
  return running;
}

bool BrowserProcesses::AnyMayEndByItself() {
  const auto running = RunningEntries();
  return std::any_of(running.begin(), running.end(), [](const auto& entry) { return !entry.stopped; });
}

std::vector<BrowserProcesses::Process> BrowserProcesses::RunningEntries() {
  const Clock::time_point start = Clock::now();
  std::vector<Process> running = RunningEntriesUntimed();
  last_look_ = Clock::now() - start;
  return running;
}

std::vector<BrowserProcesses::Process> BrowserProcesses::RunningEntriesUntimed() {
  const std::map<pid_t, Entry> under = Descendants();
  const pid_t own = ::getpgrp();
  std::set<pid_t> marked;
  for (const auto& [pid, entry] : under) {
    if (!entry.running) continue;
    const std::string mark = MarkOf(pid);
    if (group_ == 0 ? !OneOfOurs(mark) : mark_.empty() || mark != mark_) continue;
    marked.insert(pid);
    marked_.insert(pid);
    // A child browser: a child of this process leading a group of its own, with its mark; and its
    // crash handler, which leads a session of its own, where the processes it starts stay.
    if (entry.group == pid && pid != own) groups_.insert(pid);
  }
  std::vector<Process> running;
  for (const auto& [pid, entry] : under)
    if (entry.running && (marked.count(pid) || groups_.count(entry.group) || (group_ == 0 && RunsQtHelper(pid))))
      running.push_back({pid, entry.stopped});
  return running;
}

int BrowserProcesses::EndNew() {
  int ended = 0;
  for (pid_t pid : Running()) {
    if (!ended_.insert(pid).second) continue;  // ended before, still on its way out
    ::kill(pid, SIGKILL);
    ++ended;
  }
  ended_total_ += ended;
  return ended;
}

bool BrowserProcesses::ReapOrphans() {
  const pid_t self = ::getpid();
  bool all = true;
  // One of a child browser's that ended by itself once its parent was gone is this process's to
  // reap: nobody else waits for it. One whose parent is still another of the browser's comes here
  // when that one ends.
  for (const auto& [pid, entry] : Descendants()) {
    if (entry.running || !(groups_.count(entry.group) || marked_.count(pid))) continue;
    if (entry.parent == self && ::waitpid(pid, nullptr, WNOHANG) == pid)
      marked_.erase(pid);
    else
      all = false;
  }
  return all;
}

bool BrowserProcesses::AllGone() {
  const bool orphans_reaped = ReapOrphans();
  const std::map<pid_t, Entry> under = Descendants();
  for (auto it = ended_.begin(); it != ended_.end();) {
    const pid_t reaped = ::waitpid(*it, nullptr, WNOHANG);
    // Reaped here, or no longer under this process: reaped by its own parent, and its number is no
    // longer its own.
    if (reaped == *it || (reaped < 0 && errno == ECHILD && !under.count(*it)))
      it = ended_.erase(it);
    else
      ++it;
  }
  return orphans_reaped && ended_.empty();
}

namespace {

// The looks at the processes of one wait. A look reads the files of every descendant of this
// process, which a busy machine makes take up to a second: a look that would end past its time (as
// long as the longest of this wait's looks and of the last one before it, `last`) is not begun.
class Looks {
 public:
  using Clock = BrowserProcesses::Clock;
  Looks(const std::function<void()>& between, Clock::duration& last)
      : between_(between), last_(last), longest_(last) {}
  bool Before(Clock::time_point until) const { return Clock::now() + longest_ < until; }
  template <class Look>
  auto Timed(Look&& look) {
    const Clock::time_point start = Clock::now();
    auto answer = look();
    last_ = Clock::now() - start;
    longest_ = std::max(longest_, last_);
    return answer;
  }
  void Pause() const {
    if (between_) between_();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

 private:
  const std::function<void()>& between_;
  Clock::duration& last_;
  Clock::duration longest_;
};

}  // namespace

bool BrowserProcesses::AwaitOwnEnd(Clock::time_point until, const std::function<void()>& between) {
  Looks looks(between, last_look_);
  while (true) {
    // Whether any runs, then the reaping: one that ended between the two looks is reaped by the second.
    const bool running = looks.Timed([this] { return AnyMayEndByItself() | !ReapOrphans(); });
    if (!running) return true;
    if (!looks.Before(until)) return false;
    looks.Pause();
  }
}

int BrowserProcesses::End(Clock::time_point grace, Clock::time_point deadline,
                          const std::function<void()>& between) {
  Looks looks(between, last_look_);
  // A stopped process never ends by itself: it is not waited for.
  while (looks.Before(grace) && looks.Timed([this] { return AnyMayEndByItself(); })) looks.Pause();
  int ended = looks.Timed([this] { return EndNew(); });
  while (looks.Before(deadline)) {
    if (looks.Timed([this] { return AllGone(); })) {
      if (!looks.Before(deadline)) break;
      const int more = looks.Timed([this] { return EndNew(); });  // one the browser started meanwhile
      if (more == 0) break;
      ended += more;
      continue;
    }
    looks.Pause();
  }
  return ended;
}

}  // namespace tmx::process
