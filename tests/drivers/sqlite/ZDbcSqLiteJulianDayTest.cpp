// Moments stored as Julian day numbers, read and written as SQLite's own
// date functions take them. A seeded generator makes the numbers and the
// date-time values (TMX_SQLITE_SEED=<n> replays a run; the seed is printed);
// SQLite's strftime, asked through SQL, gives every expected moment; a
// number SQLite reads as no moment is a value the row holds, never NULL.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/classes/DateUtils.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "tests/drivers/sqlite/SqLiteTestSupport.h"

namespace tmx::test {
namespace {

constexpr std::int64_t MsPerDay = 86400000;

std::uint64_t RunSeed() {
  static const std::uint64_t Seed = [] {
    const char* Given = std::getenv("TMX_SQLITE_SEED");
    const std::uint64_t S = Given != nullptr ? std::strtoull(Given, nullptr, 10) : std::random_device{}();
    std::printf("Julian days: TMX_SQLITE_SEED=%" PRIu64 "\n", S);
    return S;
  }();
  return Seed;
}

// A date-time value (days since 1899-12-30, the fraction the time of day
// whatever the sign) split into its day and its milliseconds into that day.
void SplitDateTime(TDateTime Value, std::int64_t& Day, std::int64_t& Ms) {
  const double Whole = std::trunc(Value);
  Day = static_cast<std::int64_t>(Whole);
  Ms = std::llround(std::fabs(Value - Whole) * MsPerDay);
  if (Ms == MsPerDay) {  // rounded up to the next midnight, on either side of 1899-12-30
    Ms = 0;
    ++Day;
  }
}

std::string DateText(std::int64_t Day) {
  int Y, M, D;
  DecodeDate(static_cast<TDateTime>(Day), Y, M, D);
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d", Y, M, D);
  return Buf;
}

std::string TimeText(std::int64_t Ms) {
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%02d:%02d:%02d.%03d", static_cast<int>(Ms / 3600000),
                static_cast<int>(Ms / 60000 % 60), static_cast<int>(Ms / 1000 % 60), static_cast<int>(Ms % 1000));
  return Buf;
}

// "YYYY-MM-DD HH:MM:SS.SSS" of a date-time value, as strftime writes it.
std::string StampText(TDateTime Value) {
  std::int64_t Day, Ms;
  SplitDateTime(Value, Day, Ms);
  return DateText(Day) + " " + TimeText(Ms);
}

// Text of a double that reads back as it, for SQL.
std::string Literal(double Value) {
  char Buf[40];
  std::snprintf(Buf, sizeof Buf, "%.17g", Value);
  return Buf;
}

class SQLiteJulianDayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Connection = OpenSQLite(SQLiteUrl(Folder.File("test.db")));
    ExecSQL(Connection.get(), "CREATE TABLE m (id INTEGER PRIMARY KEY, d DATE, t TIME, ts DATETIME)");
  }
  Ref<IZResultSet> Query(const std::string& SQL, TZResultSetType Type = rtForwardOnly) {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Statement->SetResultSetType(Type);
    return Statement->ExecuteQuery(U16(SQL));
  }
  static std::string Text(IZResultSet* RS, int ColumnIndex) {
    std::size_t Len = 0;
    const char* P = RS->GetPAnsiChar(ColumnIndex, Len);
    return P ? std::string(P, Len) : std::string("NULL");
  }

  TTempFolder Folder;
  Ref<IZConnection> Connection;
};

// Numbers of every region SQLite tells apart: before and after 1899-12-30,
// times of day alone, the edges of its range, milliseconds at a half.
std::vector<double> GeneratedJulianDays(std::mt19937_64& Rng, int Count) {
  std::vector<double> Days = {0,         0.25,      0.75,       0.5,          1.9999999999,  2400000.75,
                              2415018.25, 2415018.5, 2415018.49999999, 2415017.75, 2451544.5,     1721425.5,
                              1721425.49, 1721424.75, 5373484.4999999, 5373484.49999999999, 5373484.5,
                              -0.25,     -1e-9,     1700000000, 1e300,        -2400000.5,    std::nan("")};
  std::uniform_real_distribution<double> All(0, 5373484.6), Near(2300000, 2500000), Times(0, 2);
  std::uniform_int_distribution<std::int64_t> WholeDay(0, 5373485), Ms(0, MsPerDay - 1);
  for (int i = 0; i < Count; ++i) {
    switch (i % 5) {
      case 0:
        Days.push_back(All(Rng));
        break;
      case 1:
        Days.push_back(Near(Rng));
        break;
      case 2:
        Days.push_back(Times(Rng));
        break;
      case 3:
        Days.push_back(static_cast<double>(WholeDay(Rng)));
        break;
      default:  // a millisecond and a half from the start of a day
        Days.push_back(static_cast<double>(WholeDay(Rng)) + (static_cast<double>(Ms(Rng)) + 0.5) / MsPerDay);
    }
  }
  return Days;
}

// Each number stored in a DATE, a TIME and a DATETIME column reads as
// SQLite's date(), time() and its date and time to the millisecond give it:
// NULL only where SQLite holds NULL; an error naming the column where SQLite
// reads a number as no date (below 0 or past its last day) and for a year
// before 1 (which no date-time holds), and the same through the row cache
// (which flags such a value and raises on its read).
TEST_F(SQLiteJulianDayTest, NumbersReadAsSQLiteReadsThem) {
  std::mt19937_64 Rng(RunSeed());
  const std::vector<double> Days = GeneratedJulianDays(Rng, 1500);
  ExecSQL(Connection.get(), "BEGIN");
  for (std::size_t i = 0; i < Days.size(); ++i) {
    const std::string V = std::isnan(Days[i]) ? "NULL" : Literal(Days[i]);
    ExecSQL(Connection.get(), "INSERT INTO m VALUES (" + std::to_string(i) + ", " + V + ", " + V + ", " + V + ")");
  }
  ExecSQL(Connection.get(), "COMMIT");
  for (TZResultSetType Type : {rtForwardOnly, rtScrollInsensitive}) {
    SCOPED_TRACE(Type == rtForwardOnly ? "forward" : "row cache");
    Ref<IZResultSet> RS = Query(
        "SELECT d, t, ts, date(d), strftime('%H:%M:%f', t), strftime('%Y-%m-%d %H:%M:%f', ts), "
        "CAST(d AS TEXT) FROM m ORDER BY id",
        Type);
    int Judged = 0;
    while (RS->Next()) {
      const std::string Stored = Text(RS.get(), 7);
      SCOPED_TRACE("TMX_SQLITE_SEED=" + std::to_string(RunSeed()) + " stored " + Stored);
      const std::string Date = Text(RS.get(), 4), Time = Text(RS.get(), 5), Stamp = Text(RS.get(), 6);
      const bool NoMoment = Stored != "NULL" && Date == "NULL";
      const bool Held = !NoMoment && (Date == "NULL" || Date.compare(0, 4, "0000") > 0);
      if (!Held) {
        EXPECT_THROW(RS->GetDate(1), EZValueNotHeld);
        EXPECT_THROW(RS->GetTimestamp(3), EZValueNotHeld);
      } else {
        const TDateTime D = RS->GetDate(1);
        EXPECT_EQ(RS->WasNull() ? "NULL" : DateText(static_cast<std::int64_t>(D)), Date);
        if (!RS->WasNull()) {
          EXPECT_EQ(D, std::trunc(D));
        }
        const TDateTime S = RS->GetTimestamp(3);
        EXPECT_EQ(RS->WasNull() ? "NULL" : StampText(S), Stamp);
      }
      if (NoMoment) {
        EXPECT_THROW(RS->GetTime(2), EZValueNotHeld);
      } else {
        const TDateTime T = RS->GetTime(2);
        EXPECT_EQ(RS->WasNull() ? "NULL" : TimeText(std::llround(T * MsPerDay)), Time);
      }
      ++Judged;
    }
    EXPECT_EQ(Judged, static_cast<int>(Days.size()));
  }
}

// A date-time value written with "BindDoubleDateTimeValues" is a Julian day
// number that SQLite reads as that moment to the millisecond (the oracle:
// SQLite's own arithmetic from 1899-12-30 by the value's whole days and the
// seconds of its fraction, which SQLite rounds to the millisecond), and
// reads back as the value: every year 1 to 9999, before 1899-12-30 too, and
// just before a midnight on either side of it (the next day's midnight).
TEST_F(SQLiteJulianDayTest, DateTimesWriteJulianDaysSQLiteReadsAsThem) {
  std::mt19937_64 Rng(RunSeed() + 1);
  std::uniform_int_distribution<std::int64_t> Day(-693593, 2958465), Near(-30000, 30000), Ms(0, MsPerDay - 1);
  std::vector<TDateTime> Values = {-1.75,         -0.25,         -1,           0,
                                   0.75,          -693593,       2958465.99999998843, -15018.25,
                                   -1.9999999999, -0.9999999999, 1.9999999999, -2.0000000001,
                                   -15018.99999999, -693592.9999999999};
  for (int i = 0; i < 1500; ++i) {
    const std::int64_t D = i % 2 ? Day(Rng) : Near(Rng);
    const double Fraction = static_cast<double>(Ms(Rng)) / MsPerDay;
    Values.push_back(D >= 0 ? static_cast<double>(D) + Fraction : static_cast<double>(D) - Fraction);
  }
  TStringList Info;
  Info.Add("BindDoubleDateTimeValues=true");
  Ref<IZPreparedStatement> Insert =
      Connection->PrepareStatementWithParams(u"INSERT INTO m VALUES (?, ?, ?, ?)", &Info);
  ExecSQL(Connection.get(), "BEGIN");
  for (std::size_t i = 0; i < Values.size(); ++i) {
    Insert->SetInt(1, static_cast<int>(i));
    Insert->SetDate(2, std::trunc(Values[i]));
    Insert->SetTime(3, std::fabs(Values[i] - std::trunc(Values[i])));
    Insert->SetTimestamp(4, Values[i]);
    Insert->ExecuteUpdatePrepared();
  }
  ExecSQL(Connection.get(), "COMMIT");
  Ref<IZResultSet> RS = Query(
      "SELECT id, typeof(ts), strftime('%Y-%m-%d %H:%M:%f', ts), date(d), strftime('%H:%M:%f', t), ts FROM m "
      "ORDER BY id");
  std::size_t Row = 0;
  for (; RS->Next(); ++Row) {
    ASSERT_LT(Row, Values.size());
    const TDateTime Value = Values[Row];
    SCOPED_TRACE("TMX_SQLITE_SEED=" + std::to_string(RunSeed()) + " value " + Literal(Value));
    // SQLite's own moment of that day and time.
    const double Whole = std::trunc(Value);
    const std::string Days = "'" + Literal(Whole) + " days'";
    const std::string Seconds = "'" + Literal(std::fabs(Value - Whole) * 86400) + " seconds'";
    // The date and the time columns were given the day and the time of day
    // apart (a time just before midnight rounds to midnight of no next day).
    Ref<IZResultSet> Oracle = Query("SELECT strftime('%Y-%m-%d %H:%M:%f', '1899-12-30', " + Days + ", " + Seconds +
                                    "), date('1899-12-30', " + Days + "), strftime('%H:%M:%f', '1899-12-30', " +
                                    Seconds + ")");
    ASSERT_TRUE(Oracle->Next());
    const std::string Expected = Text(Oracle.get(), 1);
    EXPECT_EQ(Text(RS.get(), 2), "real");
    EXPECT_EQ(Text(RS.get(), 3), Expected);
    EXPECT_EQ(Text(RS.get(), 4), Text(Oracle.get(), 2));
    EXPECT_EQ(Text(RS.get(), 5), Text(Oracle.get(), 3));
    EXPECT_EQ(StampText(RS->GetTimestamp(6)), Expected);
  }
  EXPECT_EQ(Row, Values.size());
}

}  // namespace
}  // namespace tmx::test
