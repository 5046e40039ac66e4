/*
 * Keeps one process-wide list of lent handles and has callers on a lent handle wait for its
 * reader. Lend and Return change the list and the atomic count under one lock, while Await tests
 * the count without it. A per-thread depth lets the reader's own calls through.
 */
#include "drivers/mysql/ZMySqlHandleGate.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace tmx {

namespace {

struct TLending {
  MYSQL* Handle;
  std::shared_ptr<IZMySQLHandleBorrower> Borrower;
};

std::mutex& LendingsLock() {
  static std::mutex Lock;
  return Lock;
}

// Few handles are lent at once (one per connection reading ahead): a list.
std::vector<TLending>& Lendings() {
  static std::vector<TLending> List;
  return List;
}

thread_local int ReadingDepth = 0;

}  // namespace

void TZMySQLHandleGate::Lend(MYSQL* Handle, std::shared_ptr<IZMySQLHandleBorrower> Borrower) {
  std::lock_guard<std::mutex> Guard(LendingsLock());
  Lendings().push_back({Handle, std::move(Borrower)});
  FLentCount.fetch_add(1, std::memory_order_release);
}

void TZMySQLHandleGate::Return(MYSQL* Handle) {
  std::lock_guard<std::mutex> Guard(LendingsLock());
  auto& List = Lendings();
  auto It =
      std::find_if(List.begin(), List.end(), [Handle](const TLending& L) { return L.Handle == Handle; });
  // An unknown handle leaves the count alone, so a second Return cannot take it below zero.
  if (It == List.end()) return;
  List.erase(It);
  FLentCount.fetch_sub(1, std::memory_order_release);
}

void TZMySQLHandleGate::AwaitLent(MYSQL* Handle) {
  if (ReadingDepth != 0) return;
  // The shared pointer keeps the borrower alive after the lock is released, even when Return
  // erases its entry meanwhile.
  std::shared_ptr<IZMySQLHandleBorrower> Borrower;
  {
    std::lock_guard<std::mutex> Guard(LendingsLock());
    for (const TLending& L : Lendings())
      if (L.Handle == Handle) Borrower = L.Borrower;
  }
  // Outside the lock: the reader's end returns the handle.
  if (Borrower) Borrower->ReadToEnd();
}

TZMySQLHandleGate::TReading::TReading() {
  ++ReadingDepth;
}

TZMySQLHandleGate::TReading::~TReading() {
  --ReadingDepth;
}

}  // namespace tmx
