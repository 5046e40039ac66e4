// The result set's getters on each of the library's storage classes: the
// short roads taken for the usual values (a plain time stamp, a double that
// is not 0, an integer that fits) give what the general readers give, with
// the same null flag.
#include "drivers/sqlite/ZDbcSqLiteResultSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/sqlite/ZDbcSqLiteUtils.h"
#include "src/core/ZDateTimeText.h"
#include "tests/drivers/sqlite/SqLiteTestSupport.h"

namespace tmx::test {
namespace {

class SQLiteResultSetTest : public ::testing::Test {
 protected:
  void Open(const std::string& Properties = std::string()) {
    Connection = OpenSQLite(SQLiteUrl(Folder.File("test.db"), Properties));
    ExecSQL(Connection.get(), "CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v)");
    ExecSQL(Connection.get(), "DELETE FROM t");
  }
  // Stores each SQL expression as the value of one row, in order.
  void Store(const std::vector<std::string>& Values) {
    for (std::size_t i = 0; i < Values.size(); ++i)
      ExecSQL(Connection.get(), "INSERT INTO t VALUES (" + std::to_string(i + 1) + ", " + Values[i] + ")");
  }
  Ref<IZResultSet> Query(const char16_t* SQL) {
    Statement = Connection->CreateStatement();
    return Statement->ExecuteQuery(SQL);
  }

  TTempFolder Folder;
  Ref<IZConnection> Connection;
  Ref<IZStatement> Statement;
};

// Text and blobs read as the general reader reads their bytes under the
// connection's read format, failures as NULL: with the default format
// (plain stamps on the short road) and with formats that do not take them
// as they stand (a format of the date alone drops the time). Numbers are
// Julian days.
TEST_F(SQLiteResultSetTest, TimestampsReadAsTheGeneralReaderReadsTheirText) {
  const std::vector<std::string> Texts = {
      "'2024-08-27 13:05:09'", "'2024-02-29 23:59:59'", "'2023-02-29 10:00:00'", "'2024-08-27 13:05:60'",
      "'2024-08-27 24:00:00'", "'0000-01-01 00:00:00'", "'1899-12-29 06:00:00'", "'2024-08-27T13:05:09'",
      "'2024-08-27 13:05:09.5'", "'2024-08-27 13:05:0x'", "'27.08.2024 13:05:09'",
      "'2024-08-27 13:05:09' || char(0) || 'x'", "CAST('2024-08-27 13:05:09' AS BLOB)", "x''", "''"};
  for (const char* Properties :
       {"", "DatetimeReadFormat=YYYY-MM-DD", "DatetimeReadFormat=DD.MM.YYYY HH:NN:SS"}) {
    SCOPED_TRACE(Properties);
    Open(Properties);
    Store(Texts);
    const TZFormatSettings& Read = Connection->GetConSettings()->ReadFormatSettings;
    Ref<IZResultSet> RS = Query(u"SELECT v, v FROM t ORDER BY id");
    for (const std::string& Text : Texts) {
      ASSERT_TRUE(RS->Next());
      std::size_t Len = 0;
      const char* Bytes = RS->GetPAnsiChar(2, Len);
      bool Failed = false;
      const TDateTime Expected = RawSQLTimeStampToDateTime(Bytes, Len, Read, Failed);
      EXPECT_EQ(RS->GetTimestamp(1), Failed ? 0 : Expected) << Text;
      EXPECT_EQ(RS->WasNull(), Failed) << Text;
    }
    EXPECT_FALSE(RS->Next());
  }
  Open();
  Store({"2451545", "2451544.5", "NULL"});
  Ref<IZResultSet> RS = Query(u"SELECT v FROM t ORDER BY id");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetTimestamp(1), 2451545 - JulianDayOfDateZero);
  EXPECT_FALSE(RS->WasNull());
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetTimestamp(1), 2451544.5 - JulianDayOfDateZero);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetTimestamp(1), 0);
  EXPECT_TRUE(RS->WasNull());
}

// Zero of every storage class is a value; only NULL sets the null flag.
// Integers outside 32 bits are refused, not cut to their low bits. Off a
// row there is no value.
TEST_F(SQLiteResultSetTest, NumbersKeepTheirNullFlagAndRange) {
  Open();
  struct Case {
    const char* Value;
    double Double;
    bool Null;
    std::int64_t Long;
    bool FitsInt;
    bool NoNumber = false;  // text that is no number: the numeric getters raise
  };
  const Case Cases[] = {
      {"0.0", 0, false, 0, true},           {"0", 0, false, 0, true},
      {"NULL", 0, true, 0, true},           {"'0'", 0, false, 0, true},
      {"'abc'", 0, false, 0, true, true},         {"x'00'", 0, false, 0, true},
      {"2.5", 2.5, false, 2, true},         {"-2.9", -2.9, false, -2, true},
      {"'42'", 42, false, 42, true},        {"2147483647", 2147483647.0, false, 2147483647, true},
      {"-2147483648", -2147483648.0, false, -2147483648LL, true},
      {"2147483648", 2147483648.0, false, 2147483648LL, false},
      {"-4294967297", -4294967297.0, false, -4294967297LL, false},
  };
  std::vector<std::string> Values;
  for (const Case& C : Cases) Values.push_back(C.Value);
  Store(Values);
  Ref<IZResultSet> RS = Query(u"SELECT v FROM t ORDER BY id");
  EXPECT_THROW(RS->GetInt(1), EZSQLException);  // before the first row
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Value);
    ASSERT_TRUE(RS->Next());
    if (C.NoNumber) {
      EXPECT_THROW(RS->GetDouble(1), EZSQLException);
      EXPECT_THROW(RS->GetLong(1), EZSQLException);
      EXPECT_THROW(RS->GetInt(1), EZSQLException);
      continue;
    }
    EXPECT_EQ(RS->GetDouble(1), C.Double);
    EXPECT_EQ(RS->WasNull(), C.Null);
    EXPECT_EQ(RS->GetLong(1), C.Long);
    EXPECT_EQ(RS->WasNull(), C.Null);
    if (C.FitsInt) {
      EXPECT_EQ(RS->GetInt(1), C.Long);
      EXPECT_EQ(RS->WasNull(), C.Null);
    } else {
      EXPECT_THROW(RS->GetInt(1), EZSQLException);
    }
  }
  EXPECT_FALSE(RS->Next());
  EXPECT_THROW(RS->GetDouble(1), EZSQLException);  // after the last row
}

// The row limit ends the rows like their end does: no value after it, and
// the statement runs again from its first row; a closed result set has no
// more rows.
TEST_F(SQLiteResultSetTest, TheRowLimitEndsTheRowsAndTheStatementRunsAgain) {
  Open();
  Store({"10", "20", "30"});
  Ref<IZPreparedStatement> Limited = Connection->PrepareStatement(u"SELECT v FROM t ORDER BY id");
  Limited->SetMaxRows(2);
  for (int Run = 0; Run < 2; ++Run) {
    Ref<IZResultSet> RS = Limited->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(1), 10);
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(1), 20);
    EXPECT_FALSE(RS->Next());
    EXPECT_THROW(RS->GetInt(1), EZSQLException);
    EXPECT_FALSE(RS->Next());
    RS->Close();
  }
  Ref<IZResultSet> RS = Query(u"SELECT v FROM t ORDER BY id");
  ASSERT_TRUE(RS->Next());
  RS->Close();
  EXPECT_FALSE(RS->Next());
}

}  // namespace
}  // namespace tmx::test
