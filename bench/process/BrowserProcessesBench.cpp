// A look at a browser's processes (BrowserProcesses::Running: the descendants of this process and
// their marks), measured against a plain read of every process's stat file of the machine, in the
// same run. The browser: a child leading its own group with its mark, and 10 helpers in the group.
// The machine: TMX_BENCH_OTHERS (default 1000) sleeping processes that are not this process's
// descendants (each left to the system by a parent that ended), as a machine busy with other
// builds and test runs holds them. Prints each look's mean time and their ratio (lower is better).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/process/BrowserProcesses.h"

namespace {

std::map<std::string, double> MeanMs;

// Starts a process that sleeps until killed, no descendant of this one: its parent ends at once and
// leaves it to the system. Answers its number, told by its parent through a pipe.
pid_t StartOther() {
  int told[2];
  if (::pipe(told) != 0) return -1;
  const pid_t parent = ::fork();
  if (parent == 0) {
    const pid_t other = ::fork();
    if (other == 0) {
      ::execl("/bin/sleep", "sleep", "3600", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    (void)!::write(told[1], &other, sizeof(other));
    ::_exit(0);
  }
  ::close(told[1]);
  pid_t other = -1;
  if (::read(told[0], &other, sizeof(other)) != sizeof(other)) other = -1;
  ::close(told[0]);
  ::waitpid(parent, nullptr, 0);
  return other;
}

// The browser: a shell leading its group, with the mark, that starts 10 sleeping helpers.
pid_t StartBrowser(const std::string& mark) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::putenv(const_cast<char*>(mark.c_str()));
    ::execl("/bin/sh", "sh", "-c", "for i in 1 2 3 4 5 6 7 8 9 10; do sleep 3600 & done; wait",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  return pid;
}

// The plain read: every process's stat file, and the parent in it.
std::size_t ReadEveryStat() {
  std::size_t found = 0;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = item.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(item.path() / "stat");
    std::string line;
    if (std::getline(stat, line) && line.rfind(')') != std::string::npos) ++found;
  }
  return found;
}

void Mean(benchmark::State& state, const std::string& name, double seconds) {
  MeanMs[name] = 1000.0 * seconds / static_cast<double>(state.iterations());
  state.counters["ms"] = MeanMs[name];
}

}  // namespace

int main(int argc, char** argv) {
  const char* others_text = std::getenv("TMX_BENCH_OTHERS");
  const int others = others_text != nullptr ? std::atoi(others_text) : 1000;
  const std::string mark = tmx::process::NewBrowserMark();
  const pid_t browser = StartBrowser(mark);
  std::vector<pid_t> started;
  for (int i = 0; i < others; ++i) started.push_back(StartOther());
  ::sleep(1);  // the helpers started
  tmx::process::BrowserProcesses processes(browser, mark);

  benchmark::RegisterBenchmark("look at the browser's processes", [&](benchmark::State& state) {
    double seconds = 0;
    std::size_t found = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      found = processes.Running().size();
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["processes"] = static_cast<double>(found);
    Mean(state, "look", seconds);
  });
  benchmark::RegisterBenchmark("read every process's stat", [&](benchmark::State& state) {
    double seconds = 0;
    std::size_t found = 0;
    for (auto _ : state) {
      const auto start = std::chrono::steady_clock::now();
      found = ReadEveryStat();
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["processes"] = static_cast<double>(found);
    Mean(state, "plain", seconds);
  });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("look / plain read of the machine: %.3f (%.3f ms against %.3f ms, %d other processes)\n",
              MeanMs["look"] / MeanMs["plain"], MeanMs["look"], MeanMs["plain"], others);
  ::kill(-browser, SIGKILL);
  ::waitpid(browser, nullptr, 0);
  for (pid_t other : started)
    if (other > 0) ::kill(other, SIGKILL);
  return 0;
}
