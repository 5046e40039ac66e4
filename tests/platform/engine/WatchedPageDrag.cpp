// The page's drag of the Chromium back end (ChromiumPageDrag.cpp, built here whole) with each reading's
// thread noted: the DevTools client's calls of ReadPageDrag come here, which notes the thread and reads
// with the back end's own reader, renamed. Built into the pipe's test only; the engine library has no
// such note.
#define ReadPageDrag ReadPageDragUnwatched
#include "platform/engine/chromium/ChromiumPageDrag.cpp"
#undef ReadPageDrag

#include <mutex>

#include "tests/platform/engine/WatchedPageDrag.h"

namespace {

std::mutex read_threads_mutex;
std::vector<std::thread::id> read_threads;

}  // namespace

namespace tmx::engine::chromium {

PageDragStart ReadPageDrag(std::string_view message) {
  {
    std::lock_guard lock(read_threads_mutex);
    read_threads.push_back(std::this_thread::get_id());
  }
  return ReadPageDragUnwatched(message);
}

}  // namespace tmx::engine::chromium

namespace tmx::test {

std::vector<std::thread::id> TakePageDragReadThreads() {
  std::lock_guard lock(read_threads_mutex);
  return std::exchange(read_threads, {});
}

}  // namespace tmx::test
