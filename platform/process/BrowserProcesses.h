// The processes of the browsers this program starts, known one way by every road that ends them: the
// program's close, the engine's end, and the replacement of a browser that froze.
//
// A browser's process is a live descendant of this program (the program adopts the orphans of its
// descendants from its start, so a helper whose parent was ended stays under it) that
//  - runs Qt WebEngine's helper (the Qt WebEngine back end's browser is this process itself), or
//  - belongs to a child browser: the Chromium back end starts Debian's Chromium as the leader of a
//    process group of its own, with a mark of that browser in its environment (NewBrowserMark).
//    Every process it starts stays in its group, even once the browser is gone, or carries its
//    environment (a crash handler that leaves for a session of its own).
// What else the program starts (a program the operator opens from it) is never one.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tmx::process {

// From now on an orphan of this process's descendants comes to this process, not to the system's
// first one. Called at the start of the program and of the engine.
void AdoptOrphans();

// The environment entry ("NAME=value") a child browser of this process is started with, beside
// leading a process group of its own: a new one at each call, so that each browser has its own.
std::string NewBrowserMark();

// The command line of `pid`, its arguments separated by blanks (readable whatever the process's
// sandbox); empty when it is gone.
std::string CommandLine(pid_t pid);

// One knowledge of a browser's processes, and their end: each process counted once, however many
// looks see it, and reaped. Not shared between threads without the caller's lock.
class BrowserProcesses {
 public:
  using Clock = std::chrono::steady_clock;

  // Every browser of this program; or only the child browser that leads `group`, started with
  // `mark`.
  BrowserProcesses() = default;
  BrowserProcesses(pid_t group, std::string mark);

  // The browser's processes that run now. A child browser seen running is remembered: its
  // processes are known by its group after it has gone; so is a process seen with its mark, whose
  // mark cannot be read once it has ended.
  std::vector<pid_t> Running();
  // Ends (SIGKILL: a stopped process too) those that run and were not ended before by this object;
  // answers how many it ended now.
  int EndNew();
  // Whether every process this object ended is gone, and every one of the browser's that ended is
  // reaped, reaping those that came to this process.
  bool AllGone();
  // Gives the browser's processes until `grace` to end by themselves (none while every one left is
  // stopped: a stopped process does not end by itself), ends what is left, and waits
  // until `deadline` for every one ended to be gone; `between` (when set) runs between looks. A
  // look that would end past its time, as long as the longest of its looks and the last look
  // before it took, is not begun. Answers how many it ended.
  int End(Clock::time_point grace, Clock::time_point deadline, const std::function<void()>& between = {});
  // Gives the browser's processes that run, and are not stopped, until `until` to end by themselves,
  // reaping each as it comes to this process; ends none. Answers whether every one has, and was
  // reaped (a stopped one aside). `between` and the looks as in End.
  bool AwaitOwnEnd(Clock::time_point until, const std::function<void()>& between = {});
  // How many this object has ended in all.
  int Ended() const { return ended_total_; }

 private:
  struct Process {
    pid_t pid;
    bool stopped;
  };
  // Timed into last_look_, whoever looks (the close's watch too).
  std::vector<Process> RunningEntries();
  std::vector<Process> RunningEntriesUntimed();
  // Whether a process of the browser's runs that is not stopped.
  bool AnyMayEndByItself();
  // Reaps the child browsers' processes that came to this process and have ended by themselves;
  // answers whether every ended one of them was reaped (one whose parent is another of them is not
  // yet this process's).
  bool ReapOrphans();

  const pid_t group_ = 0;
  const std::string mark_;
  std::set<pid_t> groups_;  // child browsers' groups seen
  std::set<pid_t> marked_;  // processes seen with a browser's mark (a crash handler's session is its own)
  std::set<pid_t> ended_;   // ended and not yet gone
  int ended_total_ = 0;
  // How long the last look of this object took. A busy machine makes a look take up to a second, and
  // one look longer than the one before: a wait takes the longest of its own looks and of the last
  // one before it, not the last alone, nor none at its first. A slow look long ago counts for
  // nothing (the object may live for weeks).
  Clock::duration last_look_{};
};

}  // namespace tmx::process
