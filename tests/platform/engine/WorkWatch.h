// Whether a test's wait for an event is still worth it, told without a clock of the test's own: the
// threads of this process (but the one that waits) and of every process under it (a child browser and
// its renderers, a scripted peer) are looked at about once a second, and work when they ran or waited to
// run meanwhile (platform/process/ProcessDemand.h). A busy machine gives them little of a processor, but
// they still work; a hang does not. A wait goes on as long as they work, and gives up once nothing has
// worked for a minute, or at a ceiling below the test's own.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "platform/process/ProcessDemand.h"

namespace tmx::test {

class WorkWatch {
 public:
  using Clock = std::chrono::steady_clock;

  explicit WorkWatch(Clock::duration ceiling = std::chrono::minutes(4))
      : ceiling_(Clock::now() + ceiling), last_work_(Clock::now()), last_look_(last_work_), before_(Others()) {}

  // False once nothing has worked for a minute, or past the ceiling.
  bool StillWorking() {
    const auto now = Clock::now();
    if (now - last_look_ >= std::chrono::seconds(1)) {
      process::ProcessDemand after = Others();
      if (process::DemandMsSince(before_, after) >= kWorkingMsPerLook || after.AnyRunnable()) last_work_ = now;
      before_ = std::move(after);
      last_look_ = now;
    }
    return now - last_work_ <= std::chrono::minutes(1) && now <= ceiling_;
  }

 private:
  // What the threads of this process (but the one that asks) and of the processes under it have run or
  // waited to run.
  static process::ProcessDemand Others() {
    process::ProcessDemand demand = process::ProcessTreeDemand(::getpid());
    demand.threads.erase(::gettid());
    return demand;
  }
  // Far above what threads waiting on a pipe or a condition take, far below what a working one does.
  static constexpr int64_t kWorkingMsPerLook = 50;

  const Clock::time_point ceiling_;
  Clock::time_point last_work_, last_look_;
  process::ProcessDemand before_;
};

}  // namespace tmx::test
