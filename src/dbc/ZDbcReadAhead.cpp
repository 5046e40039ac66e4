/*
 * Reads a result's rows ahead of their consumer, moving to a second thread once the result
 * outgrows its first block. TZRowReader fills blocks from its source and queues them under FLock
 * for NextBlock; the state goes from Pending through Reading to Ended, and whoever takes it out of
 * Pending starts the reading. A non-null handle stays lent in a process-wide list from Start until
 * Finish. AwaitLent makes the borrower of a handle read to its end, so that the handle is free
 * again when the call returns.
 */
#include "src/dbc/ZDbcReadAhead.h"

#include <system_error>
#include <utility>

namespace tmx {

// ---------------------------------------------------------------------------
// TZHandleGate
// ---------------------------------------------------------------------------

namespace {

// The shared pointer keeps the borrower alive for as long as its handle is lent.
struct TLending {
  const void* Handle;
  std::shared_ptr<IZHandleBorrower> Borrower;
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

// Counts the TReading scopes open on this thread. While it is not zero AwaitLent returns at once;
// otherwise a source call that reached the gate would wait for an end that only this same thread
// can bring about.
thread_local int ReadingDepth = 0;

}  // namespace

void TZHandleGate::Lend(const void* Handle, std::shared_ptr<IZHandleBorrower> Borrower) {
  std::lock_guard<std::mutex> Guard(LendingsLock());
  Lendings().push_back({Handle, std::move(Borrower)});
  FLentCount.fetch_add(1, std::memory_order_release);
}

void TZHandleGate::Return(const void* Handle) {
  std::lock_guard<std::mutex> Guard(LendingsLock());
  auto& List = Lendings();
  auto It =
      std::find_if(List.begin(), List.end(), [Handle](const TLending& L) { return L.Handle == Handle; });
  if (It == List.end()) return;
  List.erase(It);
  FLentCount.fetch_sub(1, std::memory_order_release);
}

// Copies the shared pointer under the lock, so the borrower outlives the removal of its list entry
// by Return during the wait.
void TZHandleGate::AwaitLent(const void* Handle) {
  if (ReadingDepth != 0) return;
  std::shared_ptr<IZHandleBorrower> Borrower;
  {
    std::lock_guard<std::mutex> Guard(LendingsLock());
    for (const TLending& L : Lendings())
      if (L.Handle == Handle) Borrower = L.Borrower;
  }
  // Outside the lock: the reader's end returns the handle.
  if (Borrower) Borrower->ReadToEnd();
}

TZHandleGate::TReading::TReading() {
  ++ReadingDepth;
}

TZHandleGate::TReading::~TReading() {
  --ReadingDepth;
}

// ---------------------------------------------------------------------------
// TZRowBlock
// ---------------------------------------------------------------------------

char* TZRowBlock::Allocate(std::size_t Bytes) {
  // A reset block fills its chunks again in turn before it takes a new one.
  while (FChunkIndex < FChunks.size() && FChunkUsed + Bytes > FChunks[FChunkIndex].get_deleter().Size) {
    // What is left of the skipped chunk stays unused until the block is reset.
    ++FChunkIndex;
    FChunkUsed = 0;
  }
  if (FChunkIndex == FChunks.size()) {
    // A request larger than the standard chunk gets a chunk of exactly its own size.
    const std::size_t Size = std::max(FMappedChunks ? MappedChunkBytes : HeapChunkBytes, Bytes);
    char* Chunk;
    if (FMappedChunks) {
      void* P = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (P == MAP_FAILED) throw std::bad_alloc();
      Chunk = static_cast<char*>(P);
    } else {
      Chunk = new char[Size];
    }
    FChunks.emplace_back(Chunk, TChunkRelease{Size, FMappedChunks});
    FChunkUsed = 0;
  }
  char* P = FChunks[FChunkIndex].get() + FChunkUsed;
  FChunkUsed += Bytes;
  return P;
}

// ---------------------------------------------------------------------------
// TZRowReader
// ---------------------------------------------------------------------------

std::shared_ptr<TZRowReader> TZRowReader::Start(const void* Handle, std::unique_ptr<IZRowSource> Source,
                                                std::size_t Columns, std::size_t MaxBlocksAhead) {
  auto Reader = std::make_shared<TZRowReader>(Handle, std::move(Source), Columns, MaxBlocksAhead);
  // Lending needs a shared pointer to the finished reader, so it happens here and not in the
  // constructor.
  if (Handle != nullptr) TZHandleGate::Lend(Handle, Reader);
  return Reader;
}

TZRowReader::TZRowReader(const void* Handle, std::unique_ptr<IZRowSource> Source, std::size_t Columns,
                         std::size_t MaxBlocksAhead)
    : FHandle(Handle), FSource(std::move(Source)), FColumns(Columns), FMaxBlocksAhead(MaxBlocksAhead) {}

TZRowReader::~TZRowReader() {
  if (FThread.joinable()) FThread.join();
}

// Meant for a single consumer: the lock is released between HasMoreRows and the pop, and a second
// taker could empty the queue in that gap.
std::unique_ptr<TZRowBlock> TZRowReader::NextBlock() {
  if (!HasMoreRows()) return nullptr;
  std::lock_guard<std::mutex> Lock(FLock);
  std::unique_ptr<TZRowBlock> Block = std::move(FBlocks.front());
  FBlocks.pop_front();
  // Wakes a reader waiting in AwaitRoom for the place just freed.
  FChanged.notify_all();
  return Block;
}

void TZRowReader::Recycle(std::unique_ptr<TZRowBlock> Block) {
  Block->Reset();
  std::lock_guard<std::mutex> Lock(FLock);
  if (FSpareBlocks.size() < MaxSpareBlocks) FSpareBlocks.push_back(std::move(Block));
}

std::unique_ptr<TZRowBlock> TZRowReader::EmptyBlock() {
  {
    std::lock_guard<std::mutex> Lock(FLock);
    if (!FSpareBlocks.empty()) {
      std::unique_ptr<TZRowBlock> Block = std::move(FSpareBlocks.back());
      FSpareBlocks.pop_back();
      return Block;
    }
  }
  return std::make_unique<TZRowBlock>(true);
}

bool TZRowReader::HasMoreRows() {
  std::unique_lock<std::mutex> Lock(FLock);
  if (FState == TState::Pending) {
    // Small results end within the first block: no thread for them.
    FState = TState::Reading;
    // The source is read without the lock; the Reading state already keeps a concurrent ReadToEnd
    // from starting a second read.
    Lock.unlock();
    auto First = std::make_unique<TZRowBlock>(false);
    bool More = ReadBlock(*First);
    Lock.lock();
    // Empty blocks are not queued, so a non-empty queue means there are rows.
    if (First->Count() != 0) FBlocks.push_back(std::move(First));
    Lock.unlock();
    if (More) {
      StartThread();
    } else {
      ReadOut();
      Finish();
    }
    Lock.lock();
  }
  FChanged.wait(Lock, [this] { return !FBlocks.empty() || FState == TState::Ended; });
  return !FBlocks.empty();
}

void TZRowReader::ReadToEnd() {
  std::unique_lock<std::mutex> Lock(FLock);
  // Lifts the limit on queued blocks. The caller may be the very consumer that would have made
  // room, and waiting for Ended with a full queue would then never finish.
  FUnbounded = true;
  FChanged.notify_all();
  if (FState == TState::Pending) {
    FState = TState::Reading;
    Lock.unlock();
    // The calling thread reads everything itself; the blocks stay queued for NextBlock.
    ReadRest();
    return;
  }
  FChanged.wait(Lock, [this] { return FState == TState::Ended; });
}

void TZRowReader::Stop() {
  {
    std::lock_guard<std::mutex> Lock(FLock);
    // Set under the lock, so AwaitRoom cannot miss the change between testing its condition and
    // going to sleep.
    FStopping.store(true, std::memory_order_relaxed);
    FChanged.notify_all();
  }
  // With FStopping set no further block is begun, but ReadOut and Finish still run and the handle
  // is returned.
  ReadToEnd();
  // Ended is announced before the thread has left ThreadEnd, hence the join.
  if (FThread.joinable()) FThread.join();
  std::lock_guard<std::mutex> Lock(FLock);
  FBlocks.clear();
  FSpareBlocks.clear();
}

// Returns whether more rows may follow; the block can hold rows even when the result is false.
bool TZRowReader::ReadBlock(TZRowBlock& Block) {
  TZHandleGate::TReading Reading;
  try {
    Block.Reserve(FColumns);
    return FSource->ReadBlock(Block);
  } catch (const std::bad_alloc&) {
    // The rows taken stay readable; the read ends there with the client's
    // own error for it.
    FOutOfMemory = true;
    return false;
  }
}

void TZRowReader::StartThread() {
  try {
    FThread = std::thread([this] {
      // Runs on the new thread itself, paired with ThreadEnd after the last source call.
      FSource->ThreadInit();
      ReadRest();
      FSource->ThreadEnd();
    });
  } catch (const std::system_error&) {
    // No thread to be had: the rest is taken now, as a stored result is.
    ReadRest();
  }
}

// False means stop. With a limit of 2 and two blocks queued it waits until NextBlock takes one; a
// limit of 0 never waits.
bool TZRowReader::AwaitRoom() {
  std::unique_lock<std::mutex> Lock(FLock);
  if (FMaxBlocksAhead != 0)
    FChanged.wait(Lock, [this] {
      return FBlocks.size() < FMaxBlocksAhead || FUnbounded || FStopping.load(std::memory_order_relaxed);
    });
  return !FStopping.load(std::memory_order_relaxed);
}

void TZRowReader::ReadRest() {
  bool More = true;
  while (More && AwaitRoom()) {
    std::unique_ptr<TZRowBlock> Block = EmptyBlock();
    More = ReadBlock(*Block);
    if (Block->Count() == 0) continue;
    std::lock_guard<std::mutex> Lock(FLock);
    FBlocks.push_back(std::move(Block));
    FChanged.notify_all();
  }
  ReadOut();
  Finish();
}

void TZRowReader::ReadOut() {
  TZHandleGate::TReading Reading;
  FSource->ReadOut();
}

void TZRowReader::Finish() {
  {
    TZHandleGate::TReading Reading;
    FSource->Finish(FOutOfMemory);
  }
  // The handle goes back before Ended is announced, so whoever wakes from ReadToEnd finds it no
  // longer lent.
  if (FHandle != nullptr) TZHandleGate::Return(FHandle);
  std::lock_guard<std::mutex> Lock(FLock);
  FState = TState::Ended;
  FChanged.notify_all();
}

}  // namespace tmx
