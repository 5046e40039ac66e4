// The query dataset over PostgreSQL date and time values that no time of day
// or date-time holds: TIME 24:00:00 (it read 00:00:00), TIMESTAMP and DATE
// outside the years 1 to 9999 and infinity (they read as NULL). The time
// cases are shared: TimeCases.h.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/datasets/ServerCasesTest.h"
#include "tests/datasets/TimeCases.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryTimesPostgreSQLTest : public ServerCasesTest<PostgreSqlTest, TTimeCases> {
 protected:
  std::string Protocol() const override { return "postgresql"; }
  std::unique_ptr<TTimeCases> MakeCases() override {
    Table = "ds_times_" + std::to_string(::getpid());
    Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Table);
    Connection.ExecuteDirect("CREATE TABLE " + Table + " (id INT, t TIME, s VARCHAR(10))");
    Connection.ExecuteDirect("INSERT INTO " + Table +
                             " VALUES (1, '24:00:00', 's1'), (2, '23:59:59', 's2'), (3, '00:00:00', 's3'),"
                             " (4, '12:34:56', 's4')");
    return std::make_unique<TTimeCases>(
        Connection, Table, TTimeServer{"CAST(EXTRACT(EPOCH FROM t) AS bigint)", "CAST(t AS text)"});
  }
  std::string Table;
};

TEST_F(ZQueryTimesPostgreSQLTest, TimeOfDayReadsAndOtherTimesRaise) {
  Cases->TimeOfDayReadsAndOtherTimesRaise("CAST('x' AS bytea) AS x");
}

TEST_F(ZQueryTimesPostgreSQLTest, SortAndFilterFollowTheServer) {
  Cases->SortAndFilterFollowTheServer({"t > '23:00:00'", "t < '12:00:00'"});
}

// 24:00:00 finds its row, not that of 00:00:00; times with milliseconds
// find theirs (the driver and the key reckon a day's fraction by roads of
// their own).
TEST_F(ZQueryTimesPostgreSQLTest, LocateFindsAsTheServer) {
  Cases->LocateFindsAsTheServer({"24:00:00", "00:00:00", "23:59:59", "12:34:56"});
  const std::string Millis = Table + "_ms";
  Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Millis);
  Connection.ExecuteDirect("CREATE TABLE " + Millis + " (id INT, t TIME(3), s VARCHAR(10))");
  Connection.ExecuteDirect("INSERT INTO " + Millis +
                           " VALUES (1, '02:31:40.799', 's1'), (2, '17:46:21.978', 's2'), (3, '18:50:33.43', 's3'),"
                           " (4, '11:08:38.349', 's4'), (5, '11:32:39.869', 's5'), (6, '24:00:00', 's6')");
  TTimeCases Times(Connection, Millis, TTimeServer{});
  Times.LocateFindsAsTheServer({"02:31:40.799", "17:46:21.978", "18:50:33.43", "11:08:38.349", "11:32:39.869",
                                "24:00:00", "00:00:00"});
}

TEST_F(ZQueryTimesPostgreSQLTest, EditOfAnotherColumnKeepsTheTime) {
  Cases->EditOfAnotherColumnKeepsTheTime();
}

// A date-time outside the years 1 to 9999, or infinity, raises on its read
// (it read as NULL) and the record's other fields read; the dates within
// read as the server counts them. Records read in place (the error names
// the value as the server writes it) and copied.
TEST_F(ZQueryTimesPostgreSQLTest, DateTimesOutsideTheCalendarRaiseOnTheirRead) {
  const std::string Stamps = Table + "_ts";
  Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Stamps);
  Connection.ExecuteDirect("CREATE TABLE " + Stamps + " (id INT, ts TIMESTAMP, d DATE, s VARCHAR(10))");
  Connection.ExecuteDirect(
      "INSERT INTO " + Stamps +
      " VALUES (1, '2024-02-29 10:11:12', '2024-02-29', 's1'),"
      " (2, '10000-01-01', '10000-01-01', 's2'), (3, '4713-01-01 BC', '4713-01-01 BC', 's3'),"
      " (4, 'infinity', '-infinity', 's4'), (5, '0001-01-01', '9999-12-31', 's5')");
  for (const char* Columns : {"id, ts, d, s", "id, ts, d, s, CAST('x' AS bytea) AS x"}) {
    SCOPED_TRACE(Columns);
    TZQuery Query;
    Query.SetConnection(&Connection);
    Query.SQL().SetText(std::string("SELECT ") + Columns + " FROM " + Stamps + " ORDER BY id");
    ASSERT_NO_THROW(Query.Open());
    int Rows = 0;
    for (Query.First(); !Query.Eof(); Query.Next()) {
      ++Rows;
      const int Id = Query.FieldByName("id")->AsInteger();
      for (const char* Name : {"ts", "d"}) {
        const std::string Held =
            Cases->ServerText(std::string("CASE WHEN isfinite(") + Name + ") AND EXTRACT(YEAR FROM " + Name +
                                  ") BETWEEN 1 AND 9999 THEN 'yes' ELSE 'no' END",
                              Id, Stamps);
        SCOPED_TRACE(std::string(Name) + " of " + std::to_string(Id));
        TField* Field = Query.FieldByName(Name);
        EXPECT_FALSE(Field->IsNull());
        if (Held == "yes") {
          // Days since 1899-12-30, counted by the server.
          const double Days =
              std::stod(Cases->ServerText(std::string("EXTRACT(EPOCH FROM CAST(") + Name +
                                              " AS timestamp) - TIMESTAMP '1899-12-30') / 86400",
                                          Id, Stamps));
          EXPECT_NEAR(Field->AsDateTime(), Days, 1e-9);
        } else {
          for (const auto& Read :
               std::vector<std::function<void()>>{[&] { Field->AsDateTime(); }, [&] { Field->AsString(); }}) {
            try {
              Read();
              ADD_FAILURE() << "a date-time outside the calendar was read";
            } catch (const std::exception& E) {
              EXPECT_NE(std::string(E.what()).find("date-time"), std::string::npos) << E.what();
            }
          }
        }
      }
      EXPECT_EQ(Query.FieldByName("s")->AsString(), "s" + std::to_string(Id));
    }
    EXPECT_EQ(Rows, 5);
  }
  Connection.ExecuteDirect("DROP TABLE " + Stamps);
}

// A date or date-time literal compares as a moment on either side (the
// cases: TimeCases.h).
TEST_F(ZQueryTimesPostgreSQLTest, MomentLiteralsCompareAsMomentsOnEitherSide) {
  TTimeCases::MomentLiteralsCompareAsMomentsOnEitherSide(Connection, "TIMESTAMP(3)");
}

// A date or timestamp outside the years 1 to 9999, or infinity, takes its
// place in the sort and the filter as the server orders it (a filter or
// sort over the column raised for the whole dataset); only a read of that
// value raises.
TEST_F(ZQueryTimesPostgreSQLTest, DateTimesOutsideTheCalendarSortAndFilterAsTheServer) {
  for (const char* Type : {"DATE", "TIMESTAMP(3)"}) {
    SCOPED_TRACE(Type);
    const std::string Moments = Table + "_out";
    Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Moments);
    Connection.ExecuteDirect("CREATE TABLE " + Moments + " (id INT, t " + Type + ", s VARCHAR(10))");
    Connection.ExecuteDirect(
        "INSERT INTO " + Moments +
        " VALUES (1, '10000-01-01', 's1'), (2, '4713-01-01 BC', 's2'), (3, '2000-01-01', 's3'),"
        " (4, 'infinity', 's4'), (5, '-infinity', 's5'), (6, '0001-12-31 BC', 's6'), (7, '0001-01-01', 's7'),"
        " (8, '9999-12-31', 's8'), (9, '12000-06-30', 's9'), (10, '0044-03-15 BC', 's10')");
    TTimeCases Dates(Connection, Moments, TTimeServer{});
    Dates.SortAndFilterFollowTheServer({"t > '2000-01-01'", "t < '1900-01-01'", "'2000-01-01' < t",
                                        "t <> '2000-01-01'", "t >= '0001-01-01' AND t <= '9999-12-31'",
                                        "t = t", "s = 's3' OR t < '0002-01-01'"});
    // Locate and Lookup by such a moment, written as the server writes it,
    // find its row (they found none).
    const std::string Midnight = std::string(Type) == "DATE" ? "" : " 00:00:00";
    Dates.LocateFindsAsTheServer({"10000-01-01" + Midnight, "4713-01-01" + Midnight + " BC",
                                  "0001-12-31" + Midnight + " BC", "12000-06-30" + Midnight,
                                  "0044-03-15" + Midnight + " BC", "2000-01-01" + Midnight, "0001-01-01" + Midnight,
                                  "9999-12-31" + Midnight, "20000-01-01" + Midnight});
    Dates.OpenAll();
    ASSERT_TRUE(Dates.Query->Locate("id", Variant(1), 0));
    EXPECT_THROW(Dates.Field("t")->AsDateTime(), std::exception);
    EXPECT_EQ(Dates.Field("s")->AsString(), "s1");
  }
}

// A master link over such moments joins as the server does: each value
// matches its equals, though neither side can be read as a date-time.
TEST_F(ZQueryTimesPostgreSQLTest, DateTimesOutsideTheCalendarLinkDetailsAsTheServer) {
  for (const char* Type : {"DATE", "TIMESTAMP(3)"}) {
    SCOPED_TRACE(Type);
    const std::string Moments = Table + "_link";
    Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Moments);
    Connection.ExecuteDirect("CREATE TABLE " + Moments + " (id INT, t " + Type + ", s VARCHAR(10))");
    Connection.ExecuteDirect("INSERT INTO " + Moments +
                             " VALUES (1, '10000-01-01', 's1'), (2, '4713-01-01 BC', 's2'), (3, '2000-01-01', 's3'),"
                             " (4, '10000-01-01', 's4'), (5, '0001-12-31 BC', 's5'), (6, '4713-01-01 BC', 's6'),"
                             " (7, NULL, 's7'), (8, '12000-06-30', 's8')");
    TTimeCases Dates(Connection, Moments, TTimeServer{});
    std::vector<std::vector<int>> Expected;
    for (int Id = 1; Id <= 8; ++Id)
      Expected.push_back(Dates.ServerIds("t = (SELECT t FROM " + Moments + " WHERE id = " + std::to_string(Id) + ")", "id"));
    TZQuery Master;
    Master.SetConnection(&Connection);
    Master.SQL().SetText("SELECT * FROM " + Moments + " ORDER BY id");
    Master.Open();
    EXPECT_EQ(DetailIdsByLink(Connection, Master, Moments, "t", "t", false), Expected);
  }
}

}  // namespace
}  // namespace tmx::test
