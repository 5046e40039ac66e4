#include "platform/process/ProcessDemand.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace tmx::process {

namespace {

// What a process's (or a thread's) stat file under /proc tells of it: its parent, its state ('R':
// running or waiting to run) and the processor time it has used so far, in clock ticks.
struct ProcStat {
  pid_t parent = 0;
  char state = '?';
  unsigned long long ticks = 0;
};

// False when the file cannot be read (gone).
bool ReadProcStat(const std::string& stat_file, ProcStat& stat) {
  std::FILE* f = std::fopen(stat_file.c_str(), "r");
  if (!f) return false;
  char buffer[1024];
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = '\0';
  // The command name in parentheses may hold spaces: the fields are counted after its end. Fields 3
  // and 4 of the line are the state and the parent; fields 14 and 15 (user and system time) are the
  // 11th and 12th after the parent.
  const char* at = std::strrchr(buffer, ')');
  if (!at) return false;
  int parent = 0;
  char state = '?';
  unsigned long long user = 0, system = 0;
  if (std::sscanf(at + 1, " %c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &state, &parent, &user,
                  &system) != 4)
    return false;
  stat = {parent, state, user + system};
  return true;
}

bool AllDigits(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// How long a thread has run and waited to run so far, as the scheduler's statistics tell (its
// schedstat file: time on a processor, then time it waited on a run queue before each of its turns),
// or its processor time alone where the kernel keeps no such statistics; and whether it runs or waits
// to run now. False when it cannot be read (gone).
bool ReadThreadDemand(const std::string& task_dir, ThreadDemand& demand) {
  ProcStat stat;
  if (!ReadProcStat(task_dir + "/stat", stat)) return false;
  demand.runnable = stat.state == 'R';
  if (std::FILE* f = std::fopen((task_dir + "/schedstat").c_str(), "r")) {
    unsigned long long ran = 0, waited = 0;
    const bool read = std::fscanf(f, "%llu %llu", &ran, &waited) == 2;
    std::fclose(f);
    if (read) {
      demand.ns = ran + waited;
      return true;
    }
  }
  const long per_second = ::sysconf(_SC_CLK_TCK);
  if (per_second <= 0) return false;
  demand.ns = stat.ticks * 1000000000ULL / static_cast<unsigned long long>(per_second);
  return true;
}

}  // namespace

bool ProcessDemand::AnyRunnable() const {
  return std::any_of(threads.begin(), threads.end(), [](const auto& thread) { return thread.second.runnable; });
}

ProcessDemand ProcessTreeDemand(pid_t pid) {
  ProcessDemand demand;
  ProcStat stat;
  if (pid <= 0 || !ReadProcStat("/proc/" + std::to_string(pid) + "/stat", stat)) return demand;
  std::map<pid_t, pid_t> parents;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (AllDigits(name) && ReadProcStat(entry.path().string() + "/stat", stat))
      parents[std::stoi(name)] = stat.parent;
  }
  // A process counts when it is `pid` or one of its ancestors is.
  const auto in_tree = [&](pid_t p) {
    for (int hops = 0; hops < 64 && p > 1; ++hops) {
      if (p == pid) return true;
      auto it = parents.find(p);
      if (it == parents.end()) return false;
      p = it->second;
    }
    return false;
  };
  demand.valid = true;
  for (const auto& [p, up] : parents) {
    if (!in_tree(p)) continue;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(p) + "/task", ec)) {
      const std::string tid = task.path().filename().string();
      ThreadDemand thread;
      if (AllDigits(tid) && ReadThreadDemand(task.path().string(), thread)) demand.threads[std::stoi(tid)] = thread;
    }
  }
  return demand;
}

int64_t DemandMsSince(const ProcessDemand& before, const ProcessDemand& after) {
  if (!before.valid || !after.valid) return -1;
  uint64_t ns = 0;
  // A thread that ended meanwhile takes its share with it (an underestimate); one that began counts
  // whole.
  for (const auto& [tid, now] : after.threads) {
    auto it = before.threads.find(tid);
    const uint64_t then = it == before.threads.end() ? 0 : it->second.ns;
    if (now.ns > then) ns += now.ns - then;
  }
  return static_cast<int64_t>(ns / 1000000);
}

}  // namespace tmx::process
