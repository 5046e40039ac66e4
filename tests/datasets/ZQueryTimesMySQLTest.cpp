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
      {"t > '23:00:00'", "t < '00:00:00'", "t >= '00:00:00' AND t < '12:00:00'",
       // Literals past a day or below zero, from either side.
       "t >= '-00:00:01'", "t = '100:00:00'", "t < '-24:00:00'", "'838:59:59' = t", "'-61:18:52.930' < t",
       "t <> '24:00:00'", "t > '99:59:59.5'", "t <= '-838:59:59'"});
}

// A key past a day or below zero finds the row holding it, not the row of
// the same time of day (they were read modulo a day without their sign).
TEST_F(ZQueryTimesMySQLTest, LocateFindsAsTheServer) {
  Cases->LocateFindsAsTheServer({"100:00:00", "04:00:00", "-00:00:01", "00:00:01", "838:59:59", "-838:59:59",
                                 "12:34:56", "24:00:00", "-24:00:00", "00:00:00", "99:59:59"});
}

TEST_F(ZQueryTimesMySQLTest, EditOfAnotherColumnKeepsTheTime) {
  Cases->EditOfAnotherColumnKeepsTheTime();
}

// A date or date-time literal compares as a moment on either side (the
// cases: TimeCases.h).
TEST_F(ZQueryTimesMySQLTest, MomentLiteralsCompareAsMomentsOnEitherSide) {
  TTimeCases::MomentLiteralsCompareAsMomentsOnEitherSide(Connection, "DATETIME(3)");
}

// The zero date is a value (the server's "t IS NULL" is false for it, and it
// orders after NULL, before every date), not NULL: the sort and the filter
// follow the server, its read raises naming it, and an edit of another
// column writes the row back with the zero date kept.
TEST_F(ZQueryTimesMySQLTest, TheZeroDateIsNoNull) {
  for (const char* Type : {"DATE", "DATETIME"}) {
    SCOPED_TRACE(Type);
    const std::string Zeros = "ds_zero_" + std::to_string(::getpid());
    Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Zeros);
    Connection.ExecuteDirect("CREATE TABLE " + Zeros + " (id INT, t " + Type + ", s VARCHAR(10))");
    const std::string Zero = std::string(Type) == "DATE" ? "'0000-00-00'" : "'0000-00-00 00:00:00'";
    Connection.ExecuteDirect("INSERT INTO " + Zeros + " VALUES (1, " + Zero + ", 's1'), (2, '0001-01-01', 's2'),"
                             " (3, NULL, 's3'), (4, '1999-01-01', 's4'), (5, " + Zero + ", 's5')");
    TTimeCases Dates(Connection, Zeros, TTimeServer{"", "COALESCE(CAST(t AS CHAR), 'NULL')"});
    Dates.SortAndFilterFollowTheServer({"t IS NULL", "t IS NOT NULL", "t IS NOT NULL AND t < '0001-01-01'",
                                        "t > '1000-01-01'", "t IS NOT NULL AND '1000-01-01' > t"});
    Dates.OpenAll();
    ASSERT_TRUE(Dates.Query->Locate("id", Variant(1), 0));
    EXPECT_FALSE(Dates.Field("t")->IsNull());
    try {
      Dates.Field("t")->AsDateTime();
      ADD_FAILURE() << "the zero date read as a date-time";
    } catch (const std::exception& E) {
      EXPECT_NE(std::string(E.what()).find("zero date"), std::string::npos) << E.what();
    }
    Dates.EditOfAnotherColumnKeepsTheTime();
  }
}

// A value no field holds is written over: the row's other value is no
// longer compared with it (the post raised that the zero date cannot be
// read), and the server keeps what was typed.
TEST_F(ZQueryTimesMySQLTest, AValueNoFieldHoldsIsWrittenOver) {
  struct TCase {
    const char* Type;
    const char* Held;   // the value no field holds
    const char* Typed;  // typed in the field's format
    const char* Text;   // the server's text of it
  };
  for (const TCase& C : {TCase{"DATE", "'0000-00-00'", "02/01/2024", "2024-01-02"},
                         TCase{"DATETIME", "'0000-00-00 00:00:00'", "29/12/1899 18:30:00", "1899-12-29 18:30:00"},
                         TCase{"TIME", "'100:00:00'", "06:07:08", "06:07:08"}}) {
    SCOPED_TRACE(C.Type);
    // A table of its own for each type: the connection keeps what it learnt
    // of a table's columns.
    const std::string Table = "ds_over_" + std::string(C.Type) + "_" + std::to_string(::getpid());
    Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Table);
    Connection.ExecuteDirect("CREATE TABLE " + Table + " (id INT PRIMARY KEY, t " + C.Type + ")");
    Connection.ExecuteDirect("INSERT INTO " + Table + " VALUES (1, " + C.Held + "), (2, " + C.Held + ")");
    TTimeCases Cases(Connection, Table, TTimeServer{"", "CAST(t AS CHAR)"});
    Cases.OpenAll();
    ASSERT_TRUE(Cases.Query->Locate("id", Variant(1), 0));
    Cases.Query->Edit();
    Cases.Field("t")->SetAsString(C.Typed);
    Cases.Query->Post();
    EXPECT_EQ(Cases.ServerText("CAST(t AS CHAR)", 1), C.Text);
    EXPECT_NE(Cases.ServerText("CAST(t AS CHAR)", 2), C.Text);
  }
}

}  // namespace
}  // namespace tmx::test
