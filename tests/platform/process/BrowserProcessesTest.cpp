// The browser's processes as the close and the engine know them, over real
// processes this test starts: a child browser leading its group with the
// mark and its helpers, Qt WebEngine's helper (as started, and renamed as
// Chromium's helpers rename themselves), and processes that are none
// of the browser's though they look close to it.
#include "platform/process/BrowserProcesses.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProcessTree.h"

extern char** environ;

namespace tmx::process {
namespace {

using Clock = BrowserProcesses::Clock;

// Far past what a busy machine takes to end and reap a few processes.
constexpr auto kBound = std::chrono::seconds(60);

std::vector<pid_t> Sorted(std::vector<pid_t> pids) {
  std::sort(pids.begin(), pids.end());
  return pids;
}

// This process's environment, with `mark` when given.
struct Environment {
  std::vector<std::string> entries;
  std::vector<char*> pointers;
  explicit Environment(const std::string& mark) {
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    if (!mark.empty()) entries.push_back(mark);
    for (std::string& entry : entries) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
  }
};

enum class Group { Own, New, NewSession };

// Runs `argv` (argv[0] as the process shows it, `program` as it is run)
// in a child, in the group asked, with `mark` in its environment when
// given; its standard input and output are the pipes given (none: kept).
pid_t Start(const std::string& program, std::vector<std::string> argv, Group group, const std::string& mark = {},
            int in = -1, int out = -1) {
  Environment environment(mark);
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (group == Group::New) ::setpgid(0, 0);
    if (group == Group::NewSession) ::setsid();
    if (in >= 0) ::dup2(in, 0);
    if (out >= 0) ::dup2(out, 1);
    ::execve(program.c_str(), args.data(), environment.pointers.data());
    ::_exit(127);
  }
  return pid;
}

// A child browser: a shell leading its group with the mark, which starts
// `helpers` processes and ends when told.
struct ChildBrowser {
  std::string mark = NewBrowserMark();
  pid_t leader = -1;
  std::vector<pid_t> helpers;
  int release = -1;

  explicit ChildBrowser(int count) {
    int ready[2], told[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(told), 0);
    const std::string script = "i=0; while [ $i -lt " + std::to_string(count) +
                               " ]; do sleep 600 </dev/null >/dev/null & i=$((i+1)); done; echo ready; read x";
    leader = Start("/bin/sh", {"sh", "-c", script}, Group::New, mark, told[0], ready[1]);
    ::close(ready[1]);
    ::close(told[0]);
    release = told[1];
    char line[16] = {};
    EXPECT_GT(::read(ready[0], line, sizeof line), 0);
    ::close(ready[0]);
    helpers = test::ChildPids(leader);
    EXPECT_EQ(helpers.size(), static_cast<std::size_t>(count));
  }
  // Every process of it stopped (SIGSTOP), as a frozen browser's; answers them.
  std::vector<pid_t> Freeze() const {
    std::vector<pid_t> processes = helpers;
    processes.push_back(leader);
    for (pid_t pid : processes) ::kill(pid, SIGSTOP);
    return processes;
  }
  // The browser ends by itself; its helpers are left to this process.
  void End() {
    EXPECT_EQ(::write(release, "\n", 1), 1);
    ::close(release);
    release = -1;
    int status = 0;
    EXPECT_EQ(::waitpid(leader, &status, 0), leader);
  }
  ~ChildBrowser() {
    if (release >= 0) ::close(release);
  }
};

bool Gone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

void KillAndReap(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

// What is the browser's: its child browser's group (the leader with its
// mark, its helpers, and those helpers once their browser has gone and left
// them to this process), a process with its mark in a session of its own (a
// crash handler), and Qt WebEngine's helper; nothing else that this process
// started: a plain child, a child with a group and session of its own (a
// program opened through a starter that went away), a child leading a group
// with another program's mark. Of two child browsers, each one's are its
// own. Ending them ends and reaps those, one count each, and leaves the rest
// running.
TEST(BrowserProcessesTest, OnlyTheChildBrowsersAndQtWebEnginesHelperAreTheBrowsersAndEnded) {
  AdoptOrphans();
  ChildBrowser browser(3);
  ChildBrowser other(1);
  const pid_t handler = Start("/bin/sleep", {"sleep", "600"}, Group::NewSession, browser.mark);
  const pid_t qt = Start("/bin/sleep", {"/usr/lib/qt6/libexec/QtWebEngineProcess", "600"}, Group::Own);
  // A helper that renamed itself: its path and arguments, blanks between them, in its first argument.
  const pid_t renamed =
      Start("/bin/sleep", {"/usr/lib/qt6/libexec/QtWebEngineProcess --type=zygote --no-sandbox", "600"}, Group::Own);
  const std::vector<pid_t> unrelated = {
      Start("/bin/sleep", {"sleep", "600"}, Group::Own),
      Start("/bin/sleep", {"sleep", "600"}, Group::NewSession),
      Start("/bin/sleep", {"sleep", "600"}, Group::New, "TRAMONTIX_NAVEGADOR=1/1"),
      Start("/bin/sleep", {"/usr/lib/qt6/libexec/QtWebEngineProcessX", "600"}, Group::Own),
      Start("/bin/sleep", {"sleep --after QtWebEngineProcess", "600"}, Group::Own),
  };
  // Until its program runs, a child shows this test's command line and environment.
  const auto shows = [](pid_t pid, const std::string& text) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string first;
    std::getline(in, first, '\0');
    return first.find(text) != std::string::npos;
  };
  for (pid_t pid : {qt, renamed})
    for (const auto until = Clock::now() + kBound; !shows(pid, "QtWebEngineProcess") && Clock::now() < until;)
      ::usleep(1000);
  for (pid_t pid : unrelated)
    for (const auto until = Clock::now() + kBound;
         !shows(pid, "sleep") && !shows(pid, "QtWebEngineProcess") && Clock::now() < until;)
      ::usleep(1000);
  for (const auto until = Clock::now() + kBound; !shows(handler, "sleep") && Clock::now() < until;) ::usleep(1000);

  const auto own = [](const ChildBrowser& b, bool leader) {
    std::vector<pid_t> pids = b.helpers;
    if (leader) pids.push_back(b.leader);
    return pids;
  };
  BrowserProcesses all;
  std::vector<pid_t> expected = own(browser, true);
  for (pid_t pid : own(other, true)) expected.push_back(pid);
  expected.push_back(handler);
  expected.push_back(qt);
  expected.push_back(renamed);
  EXPECT_EQ(Sorted(all.Running()), Sorted(expected));
  std::vector<pid_t> first = own(browser, true);
  first.push_back(handler);
  EXPECT_EQ(Sorted(BrowserProcesses(browser.leader, browser.mark).Running()), Sorted(first))
      << "one browser's own are its only";
  EXPECT_EQ(Sorted(BrowserProcesses(other.leader, other.mark).Running()), Sorted(own(other, true)));

  // The browsers end by themselves; their helpers, left to this process, are still known as theirs.
  browser.End();
  other.End();
  expected = own(browser, false);
  for (pid_t pid : own(other, false)) expected.push_back(pid);
  expected.push_back(handler);
  expected.push_back(qt);
  expected.push_back(renamed);
  EXPECT_EQ(Sorted(all.Running()), Sorted(expected));
  first = own(browser, false);
  first.push_back(handler);
  EXPECT_EQ(Sorted(BrowserProcesses(browser.leader, browser.mark).Running()), Sorted(first));

  const auto now = Clock::now();
  EXPECT_EQ(all.End(now, now + kBound), static_cast<int>(expected.size()));
  EXPECT_EQ(all.Ended(), static_cast<int>(expected.size()));
  for (pid_t pid : expected) EXPECT_TRUE(Gone(pid)) << pid << " was not reaped";
  for (pid_t pid : unrelated) EXPECT_FALSE(Gone(pid)) << pid << ", none of the browser's, was ended";
  EXPECT_TRUE(all.Running().empty());
  KillAndReap(unrelated);
}

// Every process of a browser stopped (a frozen browser): ended at one look,
// each is counted once by every look after it, whether it is gone by then
// or still on its way out, and each is reaped.
TEST(BrowserProcessesTest, EachProcessIsCountedOnceHoweverManyLooksSeeIt) {
  AdoptOrphans();
  ChildBrowser browser(4);
  const std::vector<pid_t> processes = browser.Freeze();

  BrowserProcesses all;
  EXPECT_EQ(all.EndNew(), 5);
  EXPECT_EQ(all.EndNew(), 0);
  EXPECT_EQ(all.EndNew(), 0);
  const auto now = Clock::now();
  EXPECT_EQ(all.End(now, now + kBound), 0);
  EXPECT_EQ(all.Ended(), 5);
  for (pid_t pid : processes) EXPECT_TRUE(Gone(pid)) << pid << " was not reaped";
}

// Every process of a browser stopped: none of them ends by itself, so the
// time given them for that is not waited through; they are ended at once
// (no look between them comes while every one is still stopped).
TEST(BrowserProcessesTest, StoppedProcessesAreNotWaitedForToEndByThemselves) {
  AdoptOrphans();
  ChildBrowser browser(2);
  const std::vector<pid_t> processes = browser.Freeze();
  const auto allStopped = [&processes] {
    for (pid_t pid : processes) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      const std::size_t close = line.rfind(')');
      if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'T') return false;
    }
    return true;
  };
  for (const auto until = Clock::now() + kBound; !allStopped() && Clock::now() < until;) ::usleep(1000);
  ASSERT_TRUE(allStopped());

  int looksWhileAllStopped = 0;
  BrowserProcesses all;
  const auto now = Clock::now();
  EXPECT_EQ(all.End(now + kBound, now + 2 * kBound, [&] { looksWhileAllStopped += allStopped() ? 1 : 0; }), 3);
  EXPECT_EQ(looksWhileAllStopped, 0) << "waited for stopped processes to end by themselves";
  for (pid_t pid : processes) EXPECT_TRUE(Gone(pid)) << pid << " was not reaped";
}

// The helpers a browser that ended at its program's asking leaves behind
// end by themselves once it has gone; they come to this process, which waits
// for them and reaps them, and ends none: one that ends while waited for is
// reaped and the wait ends; a stopped one is not waited for; one that still
// runs at the bound is left running (the program's end counts what it ends).
// Nothing else of this process's is touched.
TEST(BrowserProcessesTest, TheHelpersOfABrowserThatEndedAreWaitedForAndReapedAndNoneIsEnded) {
  AdoptOrphans();
  const pid_t unrelated = Start("/bin/sleep", {"sleep", "600"}, Group::Own);
  struct Case {
    const char* name;
    bool endThem;   // the helpers end by themselves during the wait
    bool stopOne;   // one of them is stopped
    bool answer;
  };
  for (const Case& c : {Case{"helpers that end by themselves", true, false, true},
                        Case{"a stopped helper beside those that end", true, true, true},
                        Case{"helpers that outlive the bound", false, false, false}}) {
    SCOPED_TRACE(c.name);
    ChildBrowser browser(3);
    const std::vector<pid_t> helpers = browser.helpers;
    const pid_t stopped = c.stopOne ? helpers.front() : -1;
    if (stopped > 0) ::kill(stopped, SIGSTOP);
    browser.End();
    BrowserProcesses processes(browser.leader, browser.mark);
    int looks = 0;
    // The helpers end (as when their browser's socket closes) only once the wait has looked twice.
    const auto between = [&] {
      if (++looks == 2 && c.endThem)
        for (pid_t pid : helpers)
          if (pid != stopped) ::kill(pid, SIGTERM);
    };
    const auto until = Clock::now() + (c.endThem ? kBound : std::chrono::milliseconds(300));
    EXPECT_EQ(processes.AwaitOwnEnd(until, between), c.answer);
    EXPECT_EQ(processes.Ended(), 0);
    std::vector<pid_t> left;
    for (pid_t pid : helpers) {
      if (pid == stopped || !c.endThem) {
        EXPECT_FALSE(Gone(pid)) << pid << " was ended";
        left.push_back(pid);
      } else {
        EXPECT_TRUE(Gone(pid)) << pid << " was not reaped";
      }
    }
    KillAndReap(left);
  }
  EXPECT_FALSE(Gone(unrelated)) << "none of the browser's, it was ended";
  KillAndReap({unrelated});
}

// A process belongs to the thread that started it: the engine starts its
// browser, and Qt WebEngine its helper, from threads of their own. Those
// started from a thread that still runs are found, ended and reaped as those
// the main thread started.
TEST(BrowserProcessesTest, ProcessesStartedFromAnotherThreadAreTheBrowsersToo) {
  AdoptOrphans();
  std::promise<void> done;
  std::promise<std::pair<std::unique_ptr<ChildBrowser>, pid_t>> started;
  std::thread starter([&] {
    auto browser = std::make_unique<ChildBrowser>(2);
    const pid_t qt = Start("/bin/sleep", {"/usr/lib/qt6/libexec/QtWebEngineProcess", "600"}, Group::Own);
    started.set_value({std::move(browser), qt});
    done.get_future().wait();  // the thread runs on while it is looked at
  });
  auto [browser, qt] = started.get_future().get();
  const pid_t unrelated = Start("/bin/sleep", {"sleep", "600"}, Group::Own);
  // Until its program runs, the helper shows this test's command line.
  for (const auto until = Clock::now() + kBound; Clock::now() < until;) {
    std::ifstream in("/proc/" + std::to_string(qt) + "/cmdline");
    std::string first;
    std::getline(in, first, '\0');
    if (first.find("QtWebEngineProcess") != std::string::npos) break;
    ::usleep(1000);
  }

  std::vector<pid_t> expected = browser->helpers;
  expected.push_back(browser->leader);
  EXPECT_EQ(Sorted(BrowserProcesses(browser->leader, browser->mark).Running()), Sorted(expected));
  expected.push_back(qt);
  BrowserProcesses all;
  EXPECT_EQ(Sorted(all.Running()), Sorted(expected));
  const auto now = Clock::now();
  EXPECT_EQ(all.End(now, now + kBound), static_cast<int>(expected.size()));
  std::vector<pid_t> left;
  for (pid_t pid : expected)
    if (!Gone(pid)) left.push_back(pid);
  EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left) << " were not reaped";
  EXPECT_FALSE(Gone(unrelated)) << "none of the browser's, it was ended";
  KillAndReap(left);
  done.set_value();
  starter.join();
  KillAndReap({unrelated});
}

}  // namespace
}  // namespace tmx::process
