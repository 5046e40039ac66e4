// Every MariaDB column type with its edge values, read through the driver and
// compared value by value with what the server's own command-line client
// prints for the same query ("mariadb --batch --raw").
#include <gtest/gtest.h>

#include "src/dbc/ZDbcIntegerConversion.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "drivers/mysql/ZDbcMySqlResultSet.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

// Column definitions and one row of values per edge: minimums, maximums,
// NULLs, and special values (zero dates, negative and long times, four-byte
// text, binary data with NUL bytes).
const char* const ZooColumns[] = {"c_tiny TINYINT",
                                  "c_utiny TINYINT UNSIGNED",
                                  "c_small SMALLINT",
                                  "c_usmall SMALLINT UNSIGNED",
                                  "c_med MEDIUMINT",
                                  "c_umed MEDIUMINT UNSIGNED",
                                  "c_int INT",
                                  "c_uint INT UNSIGNED",
                                  "c_big BIGINT",
                                  "c_ubig BIGINT UNSIGNED",
                                  "c_dec DECIMAL(10,2)",
                                  "c_udec5 DECIMAL(5,0) UNSIGNED",
                                  "c_dec30 DECIMAL(30,0)",
                                  "c_dec65 DECIMAL(65,30)",
                                  "c_float FLOAT",
                                  "c_double DOUBLE",
                                  "c_bit1 BIT(1)",
                                  "c_bit64 BIT(64)",
                                  "c_date DATE",
                                  "c_dt DATETIME(6)",
                                  "c_ts TIMESTAMP NULL",
                                  "c_time TIME",
                                  "c_time6 TIME(6)",
                                  "c_year YEAR",
                                  "c_char CHAR(10)",
                                  "c_varchar VARCHAR(20)",
                                  "c_bin BINARY(4)",
                                  "c_varbin VARBINARY(8)",
                                  "c_tblob TINYBLOB",
                                  "c_blob BLOB",
                                  "c_mblob MEDIUMBLOB",
                                  "c_lblob LONGBLOB",
                                  "c_ttext TINYTEXT",
                                  "c_text TEXT",
                                  "c_mtext MEDIUMTEXT",
                                  "c_ltext LONGTEXT",
                                  "c_enum ENUM('a','b')",
                                  "c_set SET('x','y','z')",
                                  "c_json JSON",
                                  "c_geo POINT"};

// Each string is a whole parenthesised VALUES list with one literal per entry of ZooColumns, in
// the same order. A new column therefore needs a value in each of these rows. SetUp relies on the
// opening parenthesis being the first character.
const char* const ZooRows[] = {
    "(-128, 0, -32768, 0, -8388608, 0, -2147483648, 0, -9223372036854775808, 0, -99999999.99, 0, "
    "-999999999999999999999999999999, -99999999999999999999999999999999999.999999999999999999999999999999, "
    "-3.40282e38, -1.7976931348623157e308, 0, 0, '1000-01-01', '1000-01-01 00:00:00.000000', "
    "'1970-01-01 00:00:01', '-838:59:59', '-838:59:59.000000', 1901, '', '', x'00000000', x'', x'', x'', "
    "x'', "
    "x'', '', '', '', '', 'a', '', '[]', POINT(0,0))",
    "(127, 255, 32767, 65535, 8388607, 16777215, 2147483647, 4294967295, 9223372036854775807, "
    "18446744073709551615, 99999999.99, 99999, 999999999999999999999999999999, "
    "99999999999999999999999999999999999.999999999999999999999999999999, 3.40282e38, 1.7976931348623157e308, "
    "1, 18446744073709551615, '9999-12-31', '9999-12-31 23:59:59.999999', '2038-01-19 03:14:07', "
    "'838:59:59', "
    "'838:59:59.999999', 2155, 'ten chars!', '😀𝄞 four bytes', x'00FF0041', x'0001000200', x'00', "
    "x'410042', x'00ff', x'deadbeef00', 'ä', 'long \\\\ text', '€', '😀', 'b', 'x,y,z', "
    "'{\"k\": [1, \"ü\"]}', POINT(-1.5, 2.25))",
    "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
    "NULL, "
    "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
    "NULL, "
    "NULL, NULL, NULL, NULL)",
    "(0, 1, 0, 1, 0, 1, 0, 1, 0, 9223372036854775808, 0.01, 65536, 0, 0.000000000000000000000000000001, 1.5, "
    "-2.2250738585072014e-308, 0, 9223372036854775808, '0000-00-00', '0000-00-00 00:00:00', "
    "'0000-00-00 00:00:00', '100:00:00', '-01:30:00.500000', 0, 'x', 'quote''s', x'7F', x'0000', x'00', "
    "x'00', x'00', x'00', 'a', 'b', 'c', 'd', '', 'x', 'null', POINT(1e10, -1e-10))"};

constexpr int ZooColumnCount = sizeof(ZooColumns) / sizeof(ZooColumns[0]);

// What the client printed: one field per column; NULL when it printed NULL.
struct TCliField {
  // Derived from the printed text, so a text value spelled NULL in capitals would be taken for a
  // null. The JSON value 'null' in the last row is lower case and stays a value.
  bool Null = false;
  std::string Bytes;
};
using TCliRow = std::vector<TCliField>;

// Keeps the values in an ordinary table, not a temporary one, because the command-line client
// reads them through a session of its own and could not see another session's temporary table.
class MySqlTypeZooTest : public MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    // The same character set as the client is given in RunClient, so that four-byte texts reach
    // both sides as the same UTF-8 bytes.
    Connection = Connect("codepage=utf8mb4");
    // Without strict mode the server takes the zero dates and the empty text for c_enum, which is
    // not one of its members; a strict session would refuse that row.
    Exec(Connection, "SET SESSION sql_mode=''");
    std::string DDL = "CREATE TABLE IF NOT EXISTS type_zoo (row_no INT PRIMARY KEY";
    for (const char* Column : ZooColumns) DDL += std::string(", ") + Column;
    // Runs before the CREATE built above. With a table left by an interrupted run, IF NOT EXISTS
    // would keep the old columns and the inserts would meet old rows.
    Exec(Connection, "DROP TABLE IF EXISTS type_zoo");
    Exec(Connection, DDL + ") DEFAULT CHARSET=utf8mb4");
    for (std::size_t i = 0; i < std::size(ZooRows); ++i) {
      std::string Values = ZooRows[i];
      // Drops the row's own parenthesis and puts the row number in front: for i = 0, "(-128, 0,
      // ..." is sent as "(1, -128, 0, ...". The numbers give both readers one order to sort by.
      Exec(Connection, "INSERT INTO type_zoo VALUES (" + std::to_string(i + 1) + ", " + Values.substr(1));
    }
  }
  void TearDown() override {
    // An ordinary table outlives the session, so it is dropped here, while the connection is still
    // there to do it.
    Exec(Connection, "DROP TABLE IF EXISTS type_zoo");
    MySqlTest::TearDown();
  }

  // Runs Query with the command-line client and splits its raw output.
  std::vector<TCliRow> RunClient(const std::string& Query) {
    // The query stands between double quotes in a shell command, so it must hold no double quote,
    // dollar sign, backquote or backslash. Without column names the first line printed is already
    // a row, and --raw leaves the bytes of the values unescaped.
    const std::string Command = "mariadb --no-defaults --default-character-set=utf8mb4 -h " + Server.host +
                                " -P " + std::to_string(Server.port) + " -u " + Server.user + " -p" +
                                Server.password + " " + Server.database +
                                " --batch --raw --skip-column-names -e \"" + Query + "\"";
    // If popen fails the pointer is null: nothing is read, pclose is not called, and the empty
    // result fails the caller's row count.
    std::unique_ptr<FILE, int (*)(FILE*)> Pipe(popen(Command.c_str(), "r"), pclose);
    std::string Out;
    char Buf[4096];
    std::size_t N;
    while (Pipe && (N = std::fread(Buf, 1, sizeof(Buf), Pipe.get())) > 0) Out.append(Buf, N);
    std::vector<TCliRow> Rows;
    std::size_t Start = 0;
    // Nothing is escaped in the output, so a tab or newline byte inside a value would split it.
    // The rows above must produce neither.
    while (Start < Out.size()) {
      std::size_t End = Out.find('\n', Start);
      if (End == std::string::npos) End = Out.size();
      TCliRow Row;
      std::size_t FieldStart = Start;
      while (true) {
        std::size_t Tab = Out.find('\t', FieldStart);
        // A tab beyond End belongs to a later row. In "1\t2\n3\t4" the first line ends at 3; the
        // search from 2 finds the tab at 5, so the field stops at 3 and reads "2".
        const std::size_t FieldEnd = Tab == std::string::npos || Tab > End ? End : Tab;
        TCliField Field;
        Field.Bytes = Out.substr(FieldStart, FieldEnd - FieldStart);
        Field.Null = Field.Bytes == "NULL";
        Row.push_back(Field);
        // Tested after the field is stored, so an empty last column still counts as a field.
        if (FieldEnd == End) break;
        FieldStart = FieldEnd + 1;
      }
      Rows.push_back(Row);
      Start = End + 1;
    }
    return Rows;
  }

  // Compares one value of the current row, by the column's type, with the
  // client's text.
  static void ExpectValue(IZResultSet* RS, int Column, const TCliField& Expected, bool TextProtocol) {
    SCOPED_TRACE("column " + std::to_string(Column) + " expected '" + Expected.Bytes + "'");
    if (Expected.Null) {
      EXPECT_TRUE(RS->IsNull(Column));
      return;
    }
    // The type the driver reports picks the getter, so the comparison follows the driver's mapping
    // and not the declaration in ZooColumns.
    const TZSQLType Type = RS->GetMetaData()->GetColumnType(Column);
    const std::string& Text = Expected.Bytes;
    // The zero date: the client prints it, no date-time holds it.
    if ((Type == stDate || Type == stTimestamp) && Text.rfind("0000-00-00", 0) == 0) {
      EXPECT_FALSE(RS->IsNull(Column));
      EXPECT_THROW(RS->GetTimestamp(Column), EZValueNotHeld);
      return;
    }
    EXPECT_FALSE(RS->IsNull(Column));
    // Only the text protocol delivers values as the characters the client prints. This also checks
    // the digits of wide decimals, which the comparison as double below cannot.
    if (TextProtocol) {
      EXPECT_EQ(RS->GetRawByteString(Column), Text) << "raw text";
    }
    switch (Type) {
      case stShort:
      case stSmall:
      case stInteger:
      case stLong:
        EXPECT_EQ(RS->GetLong(Column), std::strtoll(Text.c_str(), nullptr, 10));
        break;
      case stByte:
      case stWord:
      case stLongWord:
      case stULong:
        // A BIT(64) of 0 is printed as eight NUL bytes, where strtoull would find no digits at
        // all; such values are compared byte by byte.
        if (Text.find_first_not_of("0123456789") == std::string::npos)
          EXPECT_EQ(RS->GetULong(Column), std::strtoull(Text.c_str(), nullptr, 10));
        else  // BIT values: the client prints their bytes
          EXPECT_EQ(RS->GetBytes(Column), TBytes(Text.begin(), Text.end()));
        break;
      case stBoolean:
        // BIT(1) is printed as one raw byte. The count and character constructor is needed because
        // a literal "\0" would convert to an empty string.
        EXPECT_EQ(RS->GetBoolean(Column), Text != std::string(1, '\0'));
        break;
      case stFloat:
      case stDouble:
      case stBigDecimal:
      case stCurrency: {
        const double Value = std::strtod(Text.c_str(), nullptr);
        // The tolerance is relative, as a FLOAT carries only about seven digits: 1.5 may differ by
        // 1.5e-6. The small constant keeps it above zero when the value is 0.
        EXPECT_NEAR(RS->GetDouble(Column), Value, std::fabs(Value) * 1e-6 + 1e-300);
        break;
      }
      case stTime: {
        TDateTime Value = 0;
        ASSERT_TRUE(MySQLTimeTextToDateTime(Text.data(), Text.size(), Value));
        // The unit is days, so 1e-8 allows about 0.86 milliseconds.
        EXPECT_NEAR(RS->GetTime(Column), Value, 1e-8);
        break;
      }
      case stDate:
      case stTimestamp:
        // Nineteen characters cover "9999-12-31 23:59:59" and leave out the fraction, whose number
        // of places may differ. A plain date has ten and is compared whole.
        EXPECT_EQ(U8(RS->GetString(Column)).substr(0, 19), Text.substr(0, 19));
        break;
      case stBytes:
      case stBinaryStream:
        EXPECT_EQ(RS->GetBytes(Column), TBytes(Text.begin(), Text.end()));
        break;
      default:
        // The text goes through the driver's Unicode string and back to UTF-8, so characters such
        // as 😀 have to survive both conversions.
        EXPECT_EQ(U8(RS->GetString(Column)), Text);
        break;
    }
  }

  Ref<IZConnection> Connection;
};

// Sends one SELECT through the client and then through both protocols of the driver, matching rows
// and columns by position.
TEST_F(MySqlTypeZooTest, EveryTypeReadsAsTheClientPrintsIt) {
  std::string Select = "SELECT ";
  for (int i = 0; i < ZooColumnCount; ++i) {
    std::string Name = ZooColumns[i];
    // Cuts the definition at its first space: "c_dec DECIMAL(10,2)" gives "c_dec".
    Name = Name.substr(0, Name.find(' '));
    // The point is asked for as well-known binary, so its bytes are compared and not the form the
    // server stores.
    Select += (i ? ", " : "") + (Name == "c_geo" ? "ST_AsBinary(c_geo)" : Name);
  }
  Select += " FROM type_zoo ORDER BY row_no";
  const std::vector<TCliRow> Expected = RunClient(Select);
  ASSERT_EQ(Expected.size(), std::size(ZooRows)) << "the client printed no rows";
  // Together with the row count this keeps Expected[Row][Column - 1] in range below, and it would
  // show a value that had been split at a tab.
  for (const TCliRow& Row : Expected) ASSERT_EQ(Row.size(), static_cast<std::size_t>(ZooColumnCount));

  const struct {
    const char* Name;
    const char* Properties;
  } Protocols[] = {{"text", "preferprepared=false"}, {"prepared", "preferprepared=true"}};
  for (const auto& Protocol : Protocols) {
    SCOPED_TRACE(Protocol.Name);
    TStringList Info;
    Info.Add(Protocol.Properties);
    Ref<IZPreparedStatement> Statement = Connection->PrepareStatementWithParams(U16(Select), &Info);
    Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
    // Judged by the result set received, not by the property asked for. Only the pass named "text"
    // insists on the answer; the other one checks raw text just when it was given such a result
    // set.
    const bool TextProtocol = dynamic_cast<TZAbstractMySQLResultSet*>(RS.get()) != nullptr;
    if (std::string(Protocol.Name) == "text") {
      ASSERT_TRUE(TextProtocol);
    }
    for (std::size_t Row = 0; Row < Expected.size(); ++Row) {
      SCOPED_TRACE("row " + std::to_string(Row + 1));
      ASSERT_TRUE(RS->Next());
      for (int Column = 1; Column <= ZooColumnCount; ++Column)
        ExpectValue(RS.get(), Column, Expected[Row][Column - 1], TextProtocol);
    }
    // The loop above stops at the client's row count, so a surplus row from the driver shows up
    // here.
    EXPECT_FALSE(RS->Next());
    RS->Close();
  }
}

}  // namespace
}  // namespace tmx::test
