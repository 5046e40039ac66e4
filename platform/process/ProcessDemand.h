// How much the threads of a process and of the processes below it have run or waited to run: a
// stopped or hung process does neither, a working one does one or the other however little of a
// processor a busy machine gives it. Tells a slow process from one that hangs, without a clock.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>

namespace tmx::process {

// How long each thread of a process and of the processes below it (the browser's renderers, which
// build a page's drag) has run or waited to run so far, in nanoseconds, and whether it runs or waits to
// run now, by thread id; not valid when the process cannot be read (gone).
struct ThreadDemand {
  uint64_t ns = 0;
  bool runnable = false;
};
struct ProcessDemand {
  bool valid = false;
  std::map<pid_t, ThreadDemand> threads;
  bool AnyRunnable() const;
};
ProcessDemand ProcessTreeDemand(pid_t pid);
// The milliseconds of running and waiting to run between two readings of a tree; -1 when either is not
// valid.
int64_t DemandMsSince(const ProcessDemand& before, const ProcessDemand& after);

}  // namespace tmx::process
