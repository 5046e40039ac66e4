// The driver's shared helpers: version texts, connect strings, type codes,
// the status-vector check and the server's dates and times as TDateTime.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/classes/DateUtils.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

TEST(FirebirdUtils, VersionTextsGiveTheVersion) {
  EXPECT_EQ(ParseFirebirdVersionText("WI-V2.5.2.26540 Firebird 2.5"), 2005002);
  EXPECT_EQ(ParseFirebirdVersionText("LI-V6.3.11.33637 Firebird 3.0"), 3000011)
      << "Firebird 3 clients call themselves 6.3 in the first numbers";
  EXPECT_EQ(ParseFirebirdVersionText("LI-V4.0.2.2816 Firebird 4.0"), 4000002);
  EXPECT_EQ(ParseFirebirdVersionText("WI-V6.5.0.28 InterBase"), -1);
}

TEST(FirebirdUtils, ConnectStrings) {
  struct Case {
    const char* Host;
    int Port;
    const char* Protocol;
    int ClientVersion;
    const char* Expected;
  };
  const Case Cases[] = {
      {"db", 3050, "inet", 3000000, "inet://db:3050//data/x.fdb"},
      {"db", 3050, "INET", 2005000, "db/3050:/data/x.fdb"},
      {"db", 3050, "", 3000000, "db/3050:/data/x.fdb"},
      {"db", 0, "", 2005000, "db:/data/x.fdb"},
      {"", 0, "", 3000000, "/data/x.fdb"},
      {"", 0, "wnet", 2005000, "\\\\.\\/data/x.fdb"},
      {"srv", 3051, "wnet", 2005000, "\\\\srv@3051\\/data/x.fdb"},
      {"", 0, "inet", 2005000, "localhost:/data/x.fdb"},
      {"srv", 0, "wnet", 3000000, "wnet://srv//data/x.fdb"},
      {"", 0, "xnet", 3000000, "xnet:///data/x.fdb"},
      {"srv", 0, "local", 3000000, "/data/x.fdb"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(ConstructConnectionString(C.Host, C.Port, "/data/x.fdb", C.Protocol, true, C.ClientVersion),
              C.Expected)
        << C.Host << " " << C.Port << " " << C.Protocol << " " << C.ClientVersion;
  EXPECT_EQ(ConstructConnectionString("db", 3050, "/d.fdb", "inet", false, 3000000), "db/3050:/d.fdb")
      << "fb_protocol counts only for a Firebird client";
}

// The arguments after the type code are subtype, scale and code page. The scale decides between
// integer and fractional types, and the subtype separates bytes from text.
TEST(FirebirdUtils, TypeCodes) {
  // The lowest bit of an SQLDA type only marks a nullable column, so SQL_SHORT + 1 must map like
  // SQL_SHORT.
  EXPECT_EQ(ConvertSqlDaTypeToSqlType(SQL_SHORT + 1, 0, 2, cCP_UTF8), stDouble);
  EXPECT_EQ(ConvertSqlDaTypeToSqlType(SQL_INT64, 0, 0, cCP_UTF8), stLong);
  EXPECT_EQ(ConvertSqlDaTypeToSqlType(SQL_INT64, 0, 2, cCP_UTF8), stBigDecimal);
  EXPECT_EQ(ConvertSqlDaTypeToSqlType(SQL_VARYING, 1, 0, cCP_UTF16), stBytes);
  EXPECT_EQ(ConvertSqlDaTypeToSqlType(SQL_VARYING, 53, 0, cCP_UTF16), stUnicodeString);
  EXPECT_EQ(ConvertSqlDaTypeToSqlType(SQL_BLOB, 1, 0, cCP_UTF16), stUnicodeStream);
  EXPECT_EQ(ConvertSqlDaTypeToSqlType(32764, 0, 0, cCP_UTF8), stBoolean);
  EXPECT_EQ(ConvertSqlDaTypeToSqlType(590, 0, 0, cCP_UTF8), stBoolean);
  EXPECT_EQ(ConvertInterbase6ToSqlType(16, 0, 2, cCP_UTF8), stBigDecimal);
  // The code page matters for text blobs: subtype 1 gives an ASCII stream under UTF-8, but a
  // Unicode stream under UTF-16 in the SQLDA case above.
  EXPECT_EQ(ConvertInterbase6ToSqlType(261, 1, 0, cCP_UTF8), stAsciiStream);
  EXPECT_EQ(ConvertInterbase6ToSqlType(261, 0, 0, cCP_UTF8), stBinaryStream);
  EXPECT_EQ(ConvertInterbase6ToSqlType(99, 0, 0, cCP_UTF8), stUnknown);
  EXPECT_STREQ(GetNameSqlType(SQL_INT64 + 1), "SQL_INT64");
  EXPECT_STREQ(GetNameSqlType(32764), "SQL_BOOLEAN_FB");
  EXPECT_STREQ(GetNameSqlType(1), "Unknown");
}

// A client library that cannot put a failure into words.
class TSpeechlessPlainDriver : public TZFirebird30PlainDriver {
 public:
  // Returning 0 tells the caller that no message is left. The other entry points are inherited, so
  // the SQL code can still be found.
  ISC_LONG isc_interprete(ISC_SCHAR* Buffer, const ISC_STATUS**) override {
    Buffer[0] = 0;
    return 0;
  }
};

TEST(FirebirdUtils, FailedStatusRaisesEvenWithoutText) {
  // Both vectors begin with the same tag, as isc_arg_gds is 1; the zero in the second element is
  // what makes this one a success.
  ISC_STATUS Success[] = {1, 0, 0};
  ISC_STATUS Failure[] = {isc_arg_gds, isc_bad_db_handle, isc_arg_end};
  Ref<TZFirebird30PlainDriver> Real = MakeRef<TZFirebird30PlainDriver>();
  Real->Initialize();
  EXPECT_TRUE(StatusSucceeded(Success));
  EXPECT_FALSE(StatusSucceeded(Failure));
  EXPECT_EQ(CheckInterbase6Error(Real.get(), Success, nullptr), 0);
  try {
    CheckInterbase6Error(Real.get(), Failure, nullptr, lcOther, "SELECT 1");
    FAIL() << "a failure must raise";
  } catch (const EZSQLException& E) {
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(std::string(E.what()).rfind("SQL Error: ", 0), 0u) << E.what();
    EXPECT_NE(std::string(E.what()).find("The SQL: SELECT 1; "), std::string::npos) << E.what();
    EXPECT_EQ(E.ErrorCode(), -904) << "the SQL code of a bad handle";
  }
  Ref<TSpeechlessPlainDriver> Speechless = MakeRef<TSpeechlessPlainDriver>();
  Speechless->Initialize();
  try {
    CheckInterbase6Error(Speechless.get(), Failure, nullptr);
    FAIL() << "a failure without text must raise all the same";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), -904);
    EXPECT_EQ(std::string(E.what()).rfind("SQL Error: Unknown error. Error Code: -904.", 0), 0u) << E.what();
  }
}

// The dates and times computed without the library equal the library's
// decoded fields encoded, at the calendar's ends, around 1899-12-30 and over
// the whole range; what the calendar has not (and the encoders refuse) is
// left to the library's road.
TEST(FirebirdUtils, DatesAndTimesAsTheDecodedFieldsGiveThem) {
  Ref<TZFirebird30PlainDriver> Library = MakeRef<TZFirebird30PlainDriver>();
  Library->Initialize();
  constexpr ISC_DATE FirstDay = -678575, LastDay = 2973483;  // 0001-01-01, 9999-12-31
  // Day 15018 is 1899-12-30, where TDateTime is zero, so its neighbours test both signs. Days
  // 15078 and 15079 are 28 February and 1 March 1900, which had no leap day; 51603 is 29 February
  // 2000, which did.
  std::vector<ISC_DATE> Dates = {FirstDay, FirstDay + 1, LastDay - 1, LastDay, 0, 15017, 15018, 15019,
                                 -100841, -100840, 15078, 15079, 51603, 51604};
  // Steps of 997 days add 3664 dates across the range without testing each of its 3.6 million
  // days.
  for (ISC_DATE D = FirstDay; D <= LastDay; D += 997) Dates.push_back(D);
  for (ISC_DATE Date : Dates) {
    tm Fields{};
    Library->isc_decode_sql_date(&Date, &Fields);
    TDateTime Computed = -1;
    ASSERT_TRUE(TryIscDateToDateTime(Date, Computed)) << Date;
    // The comparison is exact, with no tolerance, so the direct computation must yield the very
    // same double as EncodeDate. The tm fields count years from 1900 and months from 0, hence the
    // two corrections.
    EXPECT_EQ(Computed, EncodeDate(Fields.tm_year + 1900, Fields.tm_mon + 1, Fields.tm_mday)) << Date;
  }
  // One day beyond either end falls in year 0 or year 10000, which EncodeDate refuses.
  for (ISC_DATE Date : {FirstDay - 1, LastDay + 1, FirstDay - 400000, LastDay + 400000}) {
    tm Fields{};
    Library->isc_decode_sql_date(&Date, &Fields);
    TDateTime Computed = 0;
    EXPECT_FALSE(TryIscDateToDateTime(Date, Computed)) << Date;
    EXPECT_THROW(EncodeDate(Fields.tm_year + 1900, Fields.tm_mon + 1, Fields.tm_mday), EConvertError) << Date;
  }

  // ISC_TIME counts ten-thousandths of a second: 24 * 3600 * 10000 = 864000000, so the last valid
  // value is one less.
  constexpr ISC_TIME DayEnd = 864000000;
  // Values 9, 10 and 11 surround the first whole millisecond, and 35999999 and 36000000 surround
  // one o'clock.
  std::vector<ISC_TIME> Times = {0, 1, 9, 10, 11, 9999, 10000, 35999999, 36000000, DayEnd - 10, DayEnd - 1};
  for (ISC_TIME T = 0; T < DayEnd; T += 86413) Times.push_back(T);
  for (ISC_TIME Time : Times) {
    tm Fields{};
    Library->isc_decode_sql_time(&Time, &Fields);
    TDateTime Computed = -1;
    ASSERT_TRUE(TryIscTimeToDateTime(Time, Computed)) << Time;
    // The tm fields hold no fraction, so milliseconds are taken from the raw value and the last
    // digit is cut, not rounded: 9999 gives 999.
    EXPECT_EQ(Computed, EncodeTime(Fields.tm_hour, Fields.tm_min, Fields.tm_sec,
                                   static_cast<int>((Time % 10000) / 10)))
        << Time;
  }
  // The end of the day is itself out of range, and the last value is the largest a 32-bit unsigned
  // time can hold.
  for (ISC_TIME Time : {DayEnd, DayEnd + 10000, ISC_TIME(0xFFFFFFFF)}) {
    tm Fields{};
    Library->isc_decode_sql_time(&Time, &Fields);
    TDateTime Computed = 0;
    EXPECT_FALSE(TryIscTimeToDateTime(Time, Computed)) << Time;
    EXPECT_THROW(EncodeTime(Fields.tm_hour, Fields.tm_min, Fields.tm_sec, static_cast<int>((Time % 10000) / 10)),
                 EConvertError)
        << Time;
  }
}

}  // namespace
}  // namespace tmx::test
