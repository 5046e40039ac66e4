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

// A date or date-time literal compares as a moment on either side (the
// cases: TimeCases.h).
TEST_F(ZQueryTimesMySQLTest, MomentLiteralsCompareAsMomentsOnEitherSide) {
  TTimeCases::MomentLiteralsCompareAsMomentsOnEitherSide(Connection, "DATETIME(3)");
}

}  // namespace
}  // namespace tmx::test
