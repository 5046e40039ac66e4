/*
 * Checks how log events become text lines and how the raw buffer under such text building collects
 * its pieces. Events are built with a fixed timestamp, formatted by the default or a given
 * formatter, and compared with complete lines. The buffer tests append strings and single
 * characters through ToBuff and compare the result with a plain concatenation. A final FlushBuff
 * is needed wherever small pieces may still be waiting in the buffer.
 */
#include "src/dbc/ZDbcLogging.h"

#include <gtest/gtest.h>

#include "platform/classes/DateUtils.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {
namespace {

// Overwrites the timestamp with a fixed one, so the expected lines can be spelled out in full.
TZLoggingEvent EventAt(TZLoggingCategory Category, const RawByteString& Protocol, const RawByteString& Msg,
                       int ErrorCode = 0, const RawByteString& Error = RawByteString()) {
  TZLoggingEvent Event(Category, Protocol, Msg, ErrorCode, Error);
  Event.SetTimestamp(EncodeDateTime(2024, 8, 27, 13, 5, 9, 0));
  return Event;
}

struct FormatCase {
  TZLoggingCategory Category;
  const char* Protocol;
  int ErrorCode;
  const char* Error;
  const char* Expected;
};

TEST(ZDbcLoggingTest, FormatsOneLinePerEvent) {
  // An empty protocol drops its part of the line. The error part appears when either the code is
  // non-zero or the text is non-empty, and then both are written: code 0 with "lost" gives
  // "errcode: 0, error: lost", and -5 without text ends in an empty error. A category outside the
  // enumeration is written as Other.
  const FormatCase Cases[] = {
      {lcExecute, "mysql", 0, "", "2024-08-27 13:05:09 cat: Execute, proto: mysql, msg: select 1"},
      {lcExecute, "", 0, "", "2024-08-27 13:05:09 cat: Execute, msg: select 1"},
      {lcExecute, "mysql", 1064, "syntax",
       "2024-08-27 13:05:09 cat: Execute, proto: mysql, msg: select 1, errcode: 1064, error: syntax"},
      {lcConnect, "pg", 0, "lost",
       "2024-08-27 13:05:09 cat: Connect, proto: pg, msg: select 1, errcode: 0, error: lost"},
      {lcOther, "", -5, "", "2024-08-27 13:05:09 cat: Other, msg: select 1, errcode: -5, error: "},
      {lcBindPrepStmt, "", 0, "", "2024-08-27 13:05:09 cat: Bind prepared, msg: select 1"},
      {lcUnprepStmt, "", 0, "", "2024-08-27 13:05:09 cat: Unprepare prepared, msg: select 1"},
      {static_cast<TZLoggingCategory>(42), "", 0, "", "2024-08-27 13:05:09 cat: Other, msg: select 1"},
  };
  for (const FormatCase& Case : Cases) {
    const TZLoggingEvent Event =
        EventAt(Case.Category, Case.Protocol, "select 1", Case.ErrorCode, Case.Error);
    EXPECT_EQ(DefaultLoggingFormatter()->Format(Event), Case.Expected);
    EXPECT_EQ(Event.AsString(), Case.Expected) << "AsString without a formatter uses the default one";
  }
}

TEST(ZDbcLoggingTest, LongMessagesAreWrittenWhole) {
  // The lengths sit just below, at and just above 256, with one far beyond, so a cut or lost
  // character at that edge would show.
  for (std::size_t Len : {255u, 256u, 257u, 1000u}) {
    const RawByteString Msg(Len, 'q');
    const RawByteString Line = EventAt(lcExecute, "p", Msg).AsString();
    EXPECT_EQ(Line, "2024-08-27 13:05:09 cat: Execute, proto: p, msg: " + Msg);
  }
}

// Puts the message in brackets without changing its case and leaves out the other fields, so its
// output cannot be mistaken for the default line.
class UpperFormatter : public RefCounted, public IZLoggingFormatter {
 public:
  RawByteString Format(const TZLoggingEvent& Event) override { return "[" + Event.Message() + "]"; }
};

TEST(ZDbcLoggingTest, AsStringUsesTheGivenFormatter) {
  Ref<UpperFormatter> Formatter = MakeRef<UpperFormatter>();
  EXPECT_EQ(EventAt(lcExecute, "p", "m").AsString(Formatter.get()), "[m]");
}

TEST(ZDbcLoggingTest, RawBufferAppendsInOrder) {
  // Pieces below, at and above the staging size, single bytes at the edge.
  RawByteString Expected;
  RawByteString Result;
  TRawBuff Buff;
  // The running total goes 10, 255, 256, so the third piece lands exactly on the edge. Then come a
  // piece of 256, an empty one, one of 300 and a short rest.
  const std::size_t Sizes[] = {10, 245, 1, 256, 0, 300, 3};
  char Fill = 'a';
  for (std::size_t Size : Sizes) {
    // A new letter for each piece makes a swapped or repeated piece visible.
    const RawByteString Piece(Size, Fill++);
    ToBuff(Piece, Buff, Result);
    Expected += Piece;
  }
  for (int i = 0; i < 600; ++i) {
    ToBuff(static_cast<char>('0' + i % 10), Buff, Result);
    Expected += static_cast<char>('0' + i % 10);
  }
  // Moves what is still staged into the result, which could otherwise lack its tail.
  FlushBuff(Buff, Result);
  EXPECT_EQ(Result, Expected);
  EXPECT_EQ(Buff.Pos, 0);
}

TEST(ZDbcLoggingTest, RawBufferPassesLargePiecesStraightThrough) {
  RawByteString Result;
  TRawBuff Buff;
  ToBuff(RawByteString(300, 'x'), Buff, Result);
  // No flush comes before this check: the large piece must reach the result at once and leave
  // nothing staged.
  EXPECT_EQ(Result.size(), 300u);
  EXPECT_EQ(Buff.Pos, 0);
}

}  // namespace
}  // namespace tmx
