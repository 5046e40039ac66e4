// Rows read ahead of the program: a result's rows taken from the client
// library by a thread of their own into blocks, while the program works
// through the rows already taken, so that the transfer and the program's
// work overlap. The drivers supply where the rows come from (IZRowSource);
// the blocks, the thread and the lending of the connection are common.
//
// While the reader takes rows, the client's connection handle is the
// reader's: client libraries allow one caller at a time on a connection.
// The handle is lent to the reader (TZHandleGate) and every other call on it
// first has the reader take the remaining rows, and waits until it has.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace tmx {

class IZHandleBorrower {
 public:
  virtual ~IZHandleBorrower() = default;
  // Takes every remaining row now and returns once the handle is free.
  virtual void ReadToEnd() = 0;
};

// Connection handles lent to readers, by address.
class TZHandleGate {
 public:
  // Handle is Borrower's until Return: calls on it from any other thread, or
  // from this one outside a TZHandleGate::TReading scope, wait.
  static void Lend(const void* Handle, std::shared_ptr<IZHandleBorrower> Borrower);
  static void Return(const void* Handle);
  // Called before each call on Handle: returns at once when Handle is not
  // lent, or lent to the calling reader.
  static void Await(const void* Handle) {
    if (FLentCount.load(std::memory_order_acquire) != 0 && Handle != nullptr) AwaitLent(Handle);
  }
  // Whether any handle is lent: lets a caller skip working out the handle.
  static bool AnyLent() { return FLentCount.load(std::memory_order_acquire) != 0; }

  // Marks the calling thread as the reader while it lives: its own calls on
  // the lent handle go through.
  class TReading {
   public:
    TReading();
    ~TReading();
    TReading(const TReading&) = delete;
    TReading& operator=(const TReading&) = delete;
  };

 private:
  static void AwaitLent(const void* Handle);

  // How many handles are lent: the calls of a program that reads nothing
  // ahead pass with one load.
  static inline std::atomic<int> FLentCount{0};
};

// Rows copied out of the client's buffers, a row's values side by side in
// chunks that never move, each value ended by a zero (as the text protocols'
// clients end them); per value its length (NullLength for NULL). Unpack
// gives a row back as a value pointer (nullptr for NULL) and a length per
// column.
class TZRowBlock {
 public:
  static constexpr std::size_t Rows = 1024;
  static constexpr std::uint32_t NullLength = UINT32_MAX;

  // Blocks taken on the reader's thread map their chunks from the system
  // and give them back when let go: from the heap, they would stay in that
  // thread's own arena, which the program's allocations never reuse (an
  // editable read of a million rows peaked at 290 MB that way, 170 MB so).
  explicit TZRowBlock(bool MappedChunks) : FMappedChunks(MappedChunks) {}

  std::size_t Count() const { return FCount; }

  void Reserve(std::size_t Columns) {
    FRowBytes.reserve(Rows);
    FLengths.reserve(Rows * Columns);
  }

  // Empties the block for new rows, keeping its chunks to be filled again.
  void Reset() {
    FCount = 0;
    FRowBytes.clear();
    FLengths.clear();
    FChunkIndex = 0;
    FChunkUsed = 0;
  }

  template <class TLength>
  void Add(const char* const* Values, const TLength* Lengths, std::size_t Columns) {
    std::size_t Bytes = 0;
    for (std::size_t I = 0; I < Columns; ++I)
      if (Values[I] != nullptr) Bytes += Lengths[I] + 1;
    char* P = Allocate(Bytes);
    FRowBytes.push_back(P);
    for (std::size_t I = 0; I < Columns; ++I) {
      if (Values[I] == nullptr) {
        FLengths.push_back(NullLength);
        continue;
      }
      std::memcpy(P, Values[I], Lengths[I]);
      P[Lengths[I]] = '\0';
      P += Lengths[I] + 1;
      FLengths.push_back(static_cast<std::uint32_t>(Lengths[I]));
    }
    ++FCount;
  }

  template <class TLength>
  void Unpack(std::size_t Row, std::size_t Columns, char** Values, TLength* Lengths) const {
    char* P = FRowBytes[Row];
    const std::uint32_t* Length = FLengths.data() + Row * Columns;
    for (std::size_t I = 0; I < Columns; ++I) {
      if (Length[I] == NullLength) {
        Values[I] = nullptr;
        Lengths[I] = 0;
        continue;
      }
      Values[I] = P;
      Lengths[I] = Length[I];
      P += Length[I] + 1;
    }
  }

 private:
  static constexpr std::size_t HeapChunkBytes = 64 * 1024;
  static constexpr std::size_t MappedChunkBytes = 256 * 1024;

  // A chunk and how it goes back.
  struct TChunkRelease {
    std::size_t Size;
    bool Mapped;
    void operator()(char* P) const {
      if (Mapped)
        munmap(P, Size);
      else
        delete[] P;
    }
  };

  char* Allocate(std::size_t Bytes);

  const bool FMappedChunks;
  std::size_t FCount = 0;
  std::vector<char*> FRowBytes;
  std::vector<std::uint32_t> FLengths;
  std::vector<std::unique_ptr<char, TChunkRelease>> FChunks;
  std::size_t FChunkIndex = 0;  // the chunk being filled
  std::size_t FChunkUsed = 0;
};

// Where a reader's rows come from: one result of a client connection.
class IZRowSource {
 public:
  virtual ~IZRowSource() = default;
  // Adds the result's next rows to Block until it is full; false once the
  // rows ended (after the last one, or on a failure the source keeps).
  virtual bool ReadBlock(TZRowBlock& Block) = 0;
  // Reads the rows left without keeping them: the connection is free only
  // after its result's last row.
  virtual void ReadOut() = 0;
  // The rows ended: keeps the client's failure, if any (OutOfMemory: the
  // reader ran out of memory for them), for the program's thread, which may
  // use the connection for other statements before it reaches the end.
  virtual void Finish(bool OutOfMemory) = 0;
  // Called on the reader's own thread as it begins and ends (some client
  // libraries keep per-thread state).
  virtual void ThreadInit() {}
  virtual void ThreadEnd() {}
};

// Takes the rows of a source into blocks: the first block on the program's
// thread when it asks for rows (a result that ends there needs no thread),
// the rest on a thread of its own. The connection's handle is lent to it
// from Start (the result is pending on the connection) until its last row
// was taken. With MaxBlocksAhead the reader keeps at most that many blocks
// not yet read, and waits on the program beyond that, until a call on the
// connection has it take every remaining row. A client that serves other
// calls on a connection while one of its results is read is given no
// handle (nullptr): nothing is lent, and no call waits on the reader.
class TZRowReader final : public IZHandleBorrower {
 public:
  // What a streamed read keeps ahead of the program at most (some hundred
  // kilobytes for rows of a hundred bytes).
  static constexpr std::size_t StreamedBlocksAhead = 8;

  static std::shared_ptr<TZRowReader> Start(const void* Handle, std::unique_ptr<IZRowSource> Source,
                                            std::size_t Columns, std::size_t MaxBlocksAhead = 0);

  TZRowReader(const void* Handle, std::unique_ptr<IZRowSource> Source, std::size_t Columns,
              std::size_t MaxBlocksAhead);
  ~TZRowReader() override;

  // The next block of rows, waiting for it; nullptr after the last one.
  std::unique_ptr<TZRowBlock> NextBlock();
  // Gives back a block whose rows were read, for the reader to fill again:
  // its memory is then neither mapped nor faulted in anew.
  void Recycle(std::unique_ptr<TZRowBlock> Block);
  // Whether a block of rows is still to come, waiting until that is known.
  bool HasMoreRows();
  // Called before any other use of the connection: the rows not yet taken
  // are taken now (on this thread when no reader runs), so the connection
  // is free when this returns.
  void ReadToEnd() override;
  // Ends the reading early: the rows left are read out without being kept.
  void Stop();

  IZRowSource& Source() { return *FSource; }

 private:
  enum class TState { Pending, Reading, Ended };

  // Blocks given back and kept for reuse at most: the program gives back
  // one block as it takes the next.
  static constexpr std::size_t MaxSpareBlocks = 2;

  bool ReadBlock(TZRowBlock& Block);
  void StartThread();
  // A block to fill: a spare one, or a new one.
  std::unique_ptr<TZRowBlock> EmptyBlock();
  void ReadRest();
  // Waits while the program has MaxBlocksAhead blocks to read; false once
  // the reading is to stop.
  bool AwaitRoom();
  void ReadOut();
  void Finish();

  const void* FHandle;
  std::unique_ptr<IZRowSource> FSource;
  const std::size_t FColumns;
  const std::size_t FMaxBlocksAhead;
  std::mutex FLock;
  std::condition_variable FChanged;
  TState FState = TState::Pending;
  std::deque<std::unique_ptr<TZRowBlock>> FBlocks;
  std::vector<std::unique_ptr<TZRowBlock>> FSpareBlocks;
  bool FUnbounded = false;  // a call on the connection waits for the last row
  std::atomic<bool> FStopping{false};
  bool FOutOfMemory = false;
  std::thread FThread;
};

// The program's side of a read ahead: the reader, and for a forward-only
// read the block being read and its next row.
class TZRowsAhead {
 public:
  void Start(std::shared_ptr<TZRowReader> Reader) {
    Stop();
    FReader = std::move(Reader);
  }
  bool Active() const { return FReader != nullptr; }

  // Moves onto the next row, given as a value pointer (nullptr for NULL)
  // and a length per column; false after the last one.
  template <class TLength>
  bool NextRow(std::size_t Columns, char** Values, TLength* Lengths) {
    if (!FBlock || FBlockNext == FBlock->Count()) {
      if (FBlock && FReader) FReader->Recycle(std::move(FBlock));
      FBlock = FReader ? FReader->NextBlock() : nullptr;
      FBlockNext = 0;
      if (!FBlock) return false;
    }
    FBlock->Unpack(FBlockNext++, Columns, Values, Lengths);
    return true;
  }
  // Whether a row follows the current one, waiting until that is known.
  bool HasMoreRows() {
    if (FBlock && FBlockNext < FBlock->Count()) return true;
    return FReader && FReader->HasMoreRows();
  }
  // The next block whole, for a read that keeps its rows.
  std::unique_ptr<TZRowBlock> NextBlock() { return FReader ? FReader->NextBlock() : nullptr; }
  // Ends the reading (the rows left read out) and lets the rows go; the
  // reader is handed back for a last look at its source.
  std::shared_ptr<TZRowReader> Stop() {
    std::shared_ptr<TZRowReader> Reader = std::move(FReader);
    if (Reader) Reader->Stop();
    FBlock.reset();
    FBlockNext = 0;
    return Reader;
  }

 private:
  std::shared_ptr<TZRowReader> FReader;
  std::unique_ptr<TZRowBlock> FBlock;
  std::size_t FBlockNext = 0;
};

}  // namespace tmx
