// The reading ahead common to the drivers, over a source that makes its
// rows (the drivers' own tests read real servers): every row in order
// across block edges, the bound a streamed read keeps and a call on the
// connection lifting it, an early stop, and memory running out amid rows.
#include "src/dbc/ZDbcReadAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>

namespace tmx::test {
namespace {

// Rows "<n>" and, every third row, a NULL second column; throws bad_alloc
// at row FailAt when it is set.
class TCountingSource final : public IZRowSource {
 public:
  explicit TCountingSource(int Count, int FailAt = -1) : FCount(Count), FFailAt(FailAt) {}

  bool ReadBlock(TZRowBlock& Block) override {
    while (Block.Count() < TZRowBlock::Rows) {
      if (FNext == FCount) return false;
      if (FNext == FFailAt) throw std::bad_alloc();
      const std::string Text = std::to_string(FNext);
      const char* Values[2] = {Text.c_str(), FNext % 3 == 0 ? nullptr : "x"};
      const std::size_t Lengths[2] = {Text.size(), 1};
      Block.Add(Values, Lengths, 2);
      Made.store(++FNext);
    }
    return true;
  }
  void ReadOut() override {
    ReadOutFrom.store(FNext);
    FNext = FCount;
  }
  void Finish(bool OutOfMemory) override {
    ++Finished;
    RanOutOfMemory = OutOfMemory;
  }

  std::atomic<int> Made{0};
  std::atomic<int> ReadOutFrom{-1};
  int Finished = 0;
  bool RanOutOfMemory = false;

 private:
  const int FCount;
  const int FFailAt;
  int FNext = 0;
};

// A connection handle's stand-in: only its address is used.
int HandleOf[4];

struct TRead {
  TRead(int Count, std::size_t MaxBlocksAhead, const void* Handle = &HandleOf[0], int FailAt = -1) {
    auto Owned = std::make_unique<TCountingSource>(Count, FailAt);
    Source = Owned.get();
    // Kept here too: the source outlives the read's own end.
    Reader = TZRowReader::Start(Handle, std::move(Owned), 2, MaxBlocksAhead);
    Rows.Start(Reader);
  }
  ~TRead() { Rows.Stop(); }

  // Reads every row left, checking each; how many were read.
  int ReadAll(int From = 0) {
    int Row = From;
    while (Rows.NextRow(2, Values, Lengths)) {
      EXPECT_EQ(std::string(Values[0], Lengths[0]), std::to_string(Row));
      EXPECT_EQ(Values[1] == nullptr, Row % 3 == 0) << Row;
      if (Values[1] != nullptr) {
        EXPECT_STREQ(Values[1], "x");
      }
      ++Row;
    }
    return Row - From;
  }

  std::shared_ptr<TZRowReader> Reader;
  TZRowsAhead Rows;
  TCountingSource* Source;
  char* Values[2];
  std::size_t Lengths[2];
};

TEST(ReadAheadTest, EveryRowArrivesInOrderAcrossBlockEdges) {
  for (std::size_t MaxBlocksAhead : {0, 2}) {
    for (int Count : {0, 1, 1023, 1024, 1025, 5000}) {
      SCOPED_TRACE(std::to_string(Count) + " rows, " + std::to_string(MaxBlocksAhead) + " blocks ahead");
      TRead Read(Count, MaxBlocksAhead);
      EXPECT_EQ(Read.ReadAll(), Count);
      EXPECT_FALSE(Read.Rows.HasMoreRows());
      EXPECT_EQ(Read.Source->Finished, 1);
      EXPECT_FALSE(Read.Source->RanOutOfMemory);
      EXPECT_FALSE(TZHandleGate::AnyLent());  // the handle is back after the last row
    }
  }
}

// A streamed read keeps a bounded number of blocks ahead of the program;
// a call on its connection has the reader take every remaining row, which
// stay readable.
TEST(ReadAheadTest, ABoundedReadWaitsOnTheProgramUntilTheConnectionIsWanted) {
  constexpr int Count = 100 * 1024;
  TRead Read(Count, 2, &HandleOf[1]);
  ASSERT_TRUE(Read.Rows.HasMoreRows());
  // Whatever the reader's pace, it never holds more than two blocks beyond
  // the one taken, plus the one it fills.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_LE(Read.Source->Made.load(), 4 * 1024);
  EXPECT_TRUE(TZHandleGate::AnyLent());
  TZHandleGate::Await(&HandleOf[2]);  // another connection: passes at once
  EXPECT_LE(Read.Source->Made.load(), 4 * 1024);
  TZHandleGate::Await(&HandleOf[1]);
  EXPECT_EQ(Read.Source->Made.load(), Count);
  EXPECT_FALSE(TZHandleGate::AnyLent());
  EXPECT_EQ(Read.ReadAll(), Count);
  EXPECT_EQ(Read.Source->ReadOutFrom.load(), Count);
}

// A block emptied for reuse fills its chunks again, and takes new ones for
// rows that no longer fit (here rows ten times as long as the first ones,
// one value longer than a whole chunk).
TEST(ReadAheadTest, AReusedBlockKeepsEveryRowItIsGiven) {
  TZRowBlock Block(true);
  for (std::size_t Length : {100, 1000, 300 * 1024, 10}) {
    SCOPED_TRACE(Length);
    Block.Reset();
    const std::size_t Count = Length > 1000 ? 3 : TZRowBlock::Rows;
    for (std::size_t Row = 0; Row < Count; ++Row) {
      const std::string Text(Length, static_cast<char>('a' + Row % 26));
      const char* Values[2] = {Text.c_str(), nullptr};
      const std::size_t Lengths[2] = {Text.size(), 0};
      Block.Add(Values, Lengths, 2);
    }
    ASSERT_EQ(Block.Count(), Count);
    for (std::size_t Row = 0; Row < Count; ++Row) {
      char* Values[2];
      std::size_t Lengths[2];
      Block.Unpack(Row, 2, Values, Lengths);
      ASSERT_EQ(std::string(Values[0], Lengths[0]), std::string(Length, static_cast<char>('a' + Row % 26)))
          << Row;
      ASSERT_EQ(Values[1], nullptr);
    }
  }
}

// A reader given no handle (its client serves other calls meanwhile) lends
// nothing, so no call waits on it, and a bounded one stays bounded.
TEST(ReadAheadTest, AReaderWithoutHandleLendsNothing) {
  constexpr int Count = 100 * 1024;
  TRead Read(Count, 2, nullptr);
  ASSERT_TRUE(Read.Rows.HasMoreRows());
  EXPECT_FALSE(TZHandleGate::AnyLent());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_LE(Read.Source->Made.load(), 4 * 1024);
  EXPECT_EQ(Read.ReadAll(), Count);
  EXPECT_EQ(Read.Source->Finished, 1);
}

// Stopped amid the rows, the rest is read out without being kept and the
// connection given back; a stop before the first row takes nothing.
TEST(ReadAheadTest, AStopReadsTheRestOutAndGivesTheConnectionBack) {
  for (std::size_t MaxBlocksAhead : {0, 2}) {
    TRead Read(50 * 1024, MaxBlocksAhead);
    char* Values[2];
    std::size_t Lengths[2];
    ASSERT_TRUE(Read.Rows.NextRow(2, Values, Lengths));
    Read.Rows.Stop();
    EXPECT_FALSE(TZHandleGate::AnyLent());
    EXPECT_EQ(Read.Source->Finished, 1);
    EXPECT_FALSE(Read.Rows.NextRow(2, Values, Lengths));
  }
  TRead Unread(50 * 1024, 0);
  Unread.Rows.Stop();
  EXPECT_EQ(Unread.Source->Made.load(), 0);
  EXPECT_EQ(Unread.Source->ReadOutFrom.load(), 0);
  EXPECT_FALSE(TZHandleGate::AnyLent());
}

// Memory running out amid the rows (in the first block, read on the
// program's thread, or a later one): the rows taken stay readable, the
// rest is read out, and the source is told, to raise its client's error.
TEST(ReadAheadTest, MemoryRunningOutEndsTheRowsWhereItRanOut) {
  for (int FailAt : {500, 3000}) {
    SCOPED_TRACE(FailAt);
    TRead Read(10000, 0, &HandleOf[3], FailAt);
    EXPECT_EQ(Read.ReadAll(), FailAt);
    EXPECT_TRUE(Read.Source->RanOutOfMemory);
    EXPECT_EQ(Read.Source->ReadOutFrom.load(), FailAt);
    EXPECT_FALSE(TZHandleGate::AnyLent());
  }
}

}  // namespace
}  // namespace tmx::test
