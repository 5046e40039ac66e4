// The Chromium back end's DevTools pipe reading one long message (a page's console line of 16.8 MB)
// against a raw read of the same bytes from the same writer, in the same run. The writer is a shell
// that writes the message on its fd 4, as the browser does, and waits for its command pipe to close.
// Items are the message's bytes; the pipe's rate should stay near the raw read's (the pipe scans each
// byte once for the message's end, however many reads the message takes).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/chromium/DevToolsPipe.h"

extern char** environ;

namespace {

constexpr size_t kMessageBytes = 16800000;

// A console message of kMessageBytes text, written on fd 4 and ended by a NUL; then the command pipe
// (fd 3) is read until it closes.
std::vector<std::string> WriterArgs() {
  return {"-c",
          "printf '{\"method\":\"Runtime.consoleAPICalled\",\"params\":{\"text\":\"' >&4;"
          " head -c " + std::to_string(kMessageBytes) + " /dev/zero | tr '\\0' c >&4;"
          " printf '\"}}\\0' >&4; cat <&3 >/dev/null"};
}

void BM_LongMessage_DevToolsPipe(benchmark::State& state) {
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable arrived;
    size_t size = 0;
    tmx::engine::chromium::DevToolsPipe pipe(
        [&](std::string text) {
          std::lock_guard lock(mutex);
          size = text.size();
          arrived.notify_all();
        },
        [](const std::string&, const std::string&) {}, [] {});
    std::string error;
    if (!pipe.Start("/bin/sh", WriterArgs(), "", error)) return state.SkipWithError(error.c_str());
    std::unique_lock lock(mutex);
    arrived.wait(lock, [&] { return size > 0; });
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMessageBytes));
}
BENCHMARK(BM_LongMessage_DevToolsPipe)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same writer read straight into one buffer until the message's NUL, nothing else done.
void BM_LongMessage_RawRead(benchmark::State& state) {
  const std::vector<std::string> args = WriterArgs();
  for (auto _ : state) {
    int commands[2], replies[2];
    if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(replies, O_CLOEXEC) != 0)
      return state.SkipWithError("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
    posix_spawn_file_actions_adddup2(&actions, replies[1], 4);
    std::vector<char*> argv = {const_cast<char*>("/bin/sh"), const_cast<char*>(args[0].c_str()),
                               const_cast<char*>(args[1].c_str()), nullptr};
    pid_t pid = -1;
    ::posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(commands[0]);
    ::close(replies[1]);
    std::string buffer;
    std::vector<char> chunk(1 << 20);
    for (ssize_t n; (n = ::read(replies[0], chunk.data(), chunk.size())) > 0;) {
      buffer.append(chunk.data(), static_cast<size_t>(n));
      if (std::memchr(chunk.data(), '\0', static_cast<size_t>(n))) break;
    }
    benchmark::DoNotOptimize(buffer.size());
    ::close(commands[1]);
    ::close(replies[0]);
    ::waitpid(pid, nullptr, 0);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMessageBytes));
}
BENCHMARK(BM_LongMessage_RawRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
