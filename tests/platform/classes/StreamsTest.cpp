/*
 * Checks streams over three kinds of storage: a memory block, a buffer supplied by the caller, and
 * a file. Most tests write or seek, then compare the whole content through ReadAll. Read and Write
 * may transfer fewer bytes than asked and return the number, while ReadBuffer and WriteBuffer
 * throw when they cannot transfer everything. File tests work on a path kept by the fixture, which
 * removes that file afterwards.
 */
#include "platform/classes/Streams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

namespace tmx {
namespace {

// Rewinds first and leaves the position at the end, so a test that goes on writing at a certain
// place must set the position again.
std::string ReadAll(TStream& s) {
  s.SetPosition(0);
  std::string out(static_cast<size_t>(s.Size()), '\0');
  s.ReadBuffer(out.data(), static_cast<std::int64_t>(out.size()));
  return out;
}

class TempFile : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test runs in parallel processes from sharing a file.
    path_ = (std::filesystem::temp_directory_path() /
             ("tmx_stream_" + std::to_string(getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::string path_;
};

TEST(TMemoryStreamTest, WriteReadSeek) {
  TMemoryStream s;
  EXPECT_EQ(s.Size(), 0);
  s.WriteBuffer("hello world", 11);
  EXPECT_EQ(s.Position(), 11);
  EXPECT_EQ(s.Size(), 11);
  EXPECT_EQ(s.Seek(-5, soEnd), 6);
  char buf[16] = {};
  EXPECT_EQ(s.Read(buf, 100), 5);  // short read at the end
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(s.Read(buf, 1), 0);
  EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
  // The reads ended at 11, so this lands on 5, the space between the words, which the next write
  // replaces.
  s.Seek(-6, soCurrent);
  s.WriteBuffer("_", 1);
  EXPECT_EQ(ReadAll(s), "hello_world");
  EXPECT_EQ(std::memcmp(s.Memory(), "hello_world", 11), 0);
  EXPECT_THROW(s.Seek(-1, soBeginning), EStreamError);
}

TEST(TMemoryStreamTest, PositionsBeyondAnySizeAreRefused) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  TMemoryStream s;
  s.WriteBuffer("ab", 2);
  // With two bytes and the position at 2, adding the largest offset overflows 64 bits, while -3
  // from the end gives -1. Both kinds of result must be refused before the position changes.
  struct Case {
    std::int64_t offset;
    TSeekOrigin origin;
  } refused[] = {
      {kMax, soCurrent}, {kMax, soEnd}, {-3, soEnd}, {std::numeric_limits<std::int64_t>::min(), soEnd}};
  for (const auto& c : refused) {
    s.SetPosition(2);
    EXPECT_THROW(s.Seek(c.offset, c.origin), EStreamError) << c.offset << " from " << c.origin;
    EXPECT_EQ(s.Position(), 2);
  }
  // A position far past the end reads nothing, and a write there cannot fit.
  EXPECT_EQ(s.Seek(kMax - 1, soBeginning), kMax - 1);
  char buf[4];
  EXPECT_EQ(s.Read(buf, 4), 0);
  // Three bytes starting at kMax - 1 would end beyond the largest 64-bit position, so the sum has
  // to be checked before any growth.
  EXPECT_THROW(s.WriteBuffer("xyz", 3), EWriteError);
  EXPECT_EQ(s.Size(), 2);
}

TEST(TMemoryStreamTest, WritingItsOwnBytes) {
  // Appending the stream to itself grows (and moves) the block it reads from.
  TMemoryStream s;
  const std::string big(20000, 'q');
  s.WriteBuffer(big.data(), static_cast<std::int64_t>(big.size()));
  s.WriteBuffer(s.Memory(), s.Size());
  EXPECT_EQ(ReadAll(s), big + big);
  // Overlapping source and target within the block.
  TMemoryStream t;
  t.WriteBuffer("abcdef", 6);
  t.SetPosition(2);
  // Copies "abcd" from offset 0 onto offset 2. A plain forward byte copy would reread bytes it had
  // just written and give "ababab".
  t.WriteBuffer(t.Memory(), 4);
  EXPECT_EQ(ReadAll(t), "ababcd");
}

TEST(TMemoryStreamTest, GrowsShrinksAndZeroFillsGaps) {
  TMemoryStream s;
  s.SetPosition(4);
  s.WriteBuffer("x", 1);  // writing past the end grows the stream
  EXPECT_EQ(ReadAll(s), std::string("\0\0\0\0x", 5));
  std::string big(100000, 'b');
  s.SetPosition(0);
  s.WriteBuffer(big.data(), static_cast<std::int64_t>(big.size()));
  EXPECT_EQ(s.Size(), 100000);
  EXPECT_GE(s.Capacity(), 100000);
  // The position stood far beyond the new end, so shrinking must pull it back to 3.
  s.SetSize(3);
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(ReadAll(s), "bbb");
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Memory(), nullptr);
}

TEST(TMemoryStreamTest, CopyFrom) {
  TMemoryStream source, target;
  source.WriteBuffer("0123456789", 10);
  source.SetPosition(2);
  EXPECT_EQ(target.CopyFrom(source, 3), 3);
  EXPECT_EQ(ReadAll(target), "234");
  target.Clear();
  source.SetPosition(7);
  // The source stands at 7, yet all ten bytes arrive: a count of 0 starts from the beginning,
  // whereas a positive count starts at the current position.
  EXPECT_EQ(target.CopyFrom(source, 0), 10);  // 0 copies everything
  EXPECT_EQ(ReadAll(target), "0123456789");
  source.SetPosition(8);
  EXPECT_THROW(target.CopyFrom(source, 5), EReadError);
}

// A memory stream that shows someone else's block, as a blob stream does.
class LendingStream : public TMemoryStream {
 public:
  void Lend(void* p, std::int64_t n) { SetBorrowedPointer(p, n); }
};

TEST(TMemoryStreamTest, BorrowedBlockIsCopiedBeforeAnyChange) {
  char block[] = "lender";
  {
    LendingStream s;
    s.Lend(block, 6);
    EXPECT_EQ(s.Memory(), block);
    EXPECT_EQ(ReadAll(s), "lender");
    s.SetPosition(0);
    s.WriteBuffer("L", 1);
    EXPECT_NE(s.Memory(), block);
    EXPECT_EQ(ReadAll(s), "Lender");
    s.Lend(block, 6);
    // Growing a borrowed block, like writing to it, must move the content to memory of the
    // stream's own.
    s.SetSize(100);
  }  // destruction must not free the lender's block
  EXPECT_STREQ(block, "lender");
}

TEST(TBufferStreamTest, ReadOnlyAndFixedSize) {
  const char text[] = "abcdef";
  // The cast to a const pointer selects the read-only constructor; the non-const cast further down
  // selects the writable one.
  TBufferStream ro(static_cast<const void*>(text), 6);
  EXPECT_TRUE(ro.ReadOnly());
  EXPECT_EQ(ReadAll(ro), "abcdef");
  EXPECT_EQ(ro.Write("x", 1), 0);
  EXPECT_THROW(ro.WriteBuffer("x", 1), EWriteError);
  EXPECT_THROW(ro.SetSize(2), EStreamError);

  char buffer[4] = {'.', '.', '.', '.'};
  TBufferStream rw(static_cast<void*>(buffer), 4);
  EXPECT_FALSE(rw.ReadOnly());
  rw.SetPosition(2);
  EXPECT_EQ(rw.Write("xyz", 3), 2);  // cut short at the fixed end
  EXPECT_EQ(std::string(buffer, 4), "..xy");
  EXPECT_THROW(rw.WriteBuffer("q", 1), EWriteError);
  EXPECT_EQ(rw.Size(), 4);
  // Asking for the size it already has is accepted, even though the buffer cannot be resized.
  EXPECT_NO_THROW(rw.SetSize(4));
}

using TFileStreamTest = TempFile;

TEST_F(TFileStreamTest, CreateWriteReopenRead) {
  {
    TFileStream f(path_, fmCreate);
    f.WriteBuffer("abc\0def", 7);
    EXPECT_EQ(f.Size(), 7);
    EXPECT_EQ(f.FileName(), path_);
  }
  {
    TFileStream f(path_, fmOpenReadWrite | fmShareDenyNone);
    EXPECT_EQ(ReadAll(f), std::string("abc\0def", 7));
    f.Seek(-3, soEnd);
    // Writing four bytes at offset 4 extends the file from 7 to 8. Cutting it to 5 then keeps
    // "abc", the zero byte and "D", and moves the position from 8 to 5.
    f.WriteBuffer("DEF!", 4);
    f.SetSize(5);
    EXPECT_EQ(f.Position(), 5);
  }
  {
    TFileStream f(path_, fmOpenRead);
    EXPECT_EQ(ReadAll(f), std::string("abc\0D", 5));
    EXPECT_EQ(f.Write("x", 1), 0);  // opened for reading only
  }
  TMemoryStream m;
  m.LoadFromFile(path_);
  EXPECT_EQ(ReadAll(m), std::string("abc\0D", 5));
  m.SaveToFile(path_ + ".copy");
  TFileStream copy(path_ + ".copy", fmOpenRead);
  EXPECT_EQ(copy.Size(), 5);
  // The fixture removes only path_, so the copy is deleted here. POSIX allows this while the
  // stream still has the file open.
  std::filesystem::remove(path_ + ".copy");
}

TEST_F(TFileStreamTest, FailuresNameTheFile) {
  try {
    TFileStream f(path_ + ".missing", fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find("Cannot open file \"" + path_ + ".missing\""), std::string::npos) << e.what();
  }
  try {
    TFileStream f("/nonexistent-dir/x/y.bin", fmCreate);
    FAIL() << "created a file in a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().find("Cannot create file \"/nonexistent-dir/x/y.bin\""), std::string::npos);
  }
  // On POSIX a directory can be opened for reading, so refusing one takes more than a check that
  // the open call succeeded.
  EXPECT_THROW(TFileStream(std::filesystem::temp_directory_path().string(), fmOpenRead), EFOpenError);
}

}  // namespace
}  // namespace tmx
