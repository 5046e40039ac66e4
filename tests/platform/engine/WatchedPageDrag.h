// The threads a page's drag was read on (ReadPageDrag), in order, for the tests of the DevTools client
// that build its sources themselves: WatchedPageDrag.cpp stands in for ChromiumPageDrag.cpp there.
#pragma once

#include <thread>
#include <vector>

namespace tmx::test {

// The threads of the readings so far, and starts over.
std::vector<std::thread::id> TakePageDragReadThreads();

}  // namespace tmx::test
