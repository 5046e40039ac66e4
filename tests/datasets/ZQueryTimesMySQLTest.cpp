// The query dataset over MariaDB TIME values past a day and below zero
// (they read modulo a day without their sign: 100:00:00 as 04:00:00,
// -00:00:01 as 00:00:01, and the sort and filter followed). The cases are
// shared: TimeCases.h.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/datasets/ServerCasesTest.h"
#include "tests/datasets/TimeCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryTimesMySQLTest : public ServerCasesTest<MySqlTest, TTimeCases> {
 protected:
  std::string Protocol() const override { return "mysql-5"; }
  std::unique_ptr<TTimeCases> MakeCases() override {
    const std::string Table = "ds_times_" + std::to_string(::getpid());
    Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Table);
    Connection.ExecuteDirect("CREATE TABLE " + Table + " (id INT, t TIME, s VARCHAR(10))");
    Connection.ExecuteDirect("INSERT INTO " + Table +
                             " VALUES (1, '100:00:00', 's1'), (2, '-00:00:01', 's2'), (3, '838:59:59', 's3'),"
                             " (4, '-838:59:59', 's4'), (5, '12:34:56', 's5'), (6, '00:00:00', 's6'),"
                             " (7, '23:59:59', 's7'), (8, '24:00:00', 's8'), (9, '-24:00:00', 's9')");
    return std::make_unique<TTimeCases>(Connection, Table, TTimeServer{"TIME_TO_SEC(t)", "CAST(t AS CHAR)"});
  }
};

TEST_F(ZQueryTimesMySQLTest, TimeOfDayReadsAndOtherTimesRaise) {
  Cases->TimeOfDayReadsAndOtherTimesRaise("CAST('x' AS BINARY(1)) AS x");
}

TEST_F(ZQueryTimesMySQLTest, SortAndFilterFollowTheServer) {
  Cases->SortAndFilterFollowTheServer(
      {"t > '23:00:00'", "t < '00:00:00'", "t >= '00:00:00' AND t < '12:00:00'"});
}

TEST_F(ZQueryTimesMySQLTest, EditOfAnotherColumnKeepsTheTime) {
  Cases->EditOfAnotherColumnKeepsTheTime();
}

// A date or date-time literal compares as a moment from either side of the
// comparison, as in the server's WHERE (on the left it was compared as text
// with the moment's text in the program's format).
TEST_F(ZQueryTimesMySQLTest, MomentLiteralsCompareAsMomentsOnEitherSide) {
  for (const char* Type : {"DATE", "DATETIME(3)"}) {
    SCOPED_TRACE(Type);
    const std::string Moments = "ds_moments_" + std::to_string(::getpid());
    Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Moments);
    Connection.ExecuteDirect("CREATE TABLE " + Moments + " (id INT, t " + Type + ", s VARCHAR(10))");
    Connection.ExecuteDirect("INSERT INTO " + Moments +
                             " VALUES (1, '1956-09-06', 's1'), (2, '2081-03-15', 's2'), (3, '1899-12-30', 's3'),"
                             " (4, '9999-12-31', 's4'), (5, '0001-01-01', 's5'), (6, '2000-02-29', 's6')");
    TTimeCases Dates(Connection, Moments, TTimeServer{});
    Dates.SortAndFilterFollowTheServer({"'1956-09-06' <> t", "'1956-09-06' = t", "'2081-03-15' < t",
                                        "'1899-12-30' >= t", "'9999-12-31' = t", "'0001-01-01' < t",
                                        "t <> '1956-09-06'", "'2000-02-29' <= t AND '9999-12-31' > t"});
  }
}

}  // namespace
}  // namespace tmx::test
