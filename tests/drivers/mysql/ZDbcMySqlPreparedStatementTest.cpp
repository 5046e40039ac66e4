// Server-prepared statements on the real MariaDB: every parameter type sent
// in binary form and read back through the prepared result set, long data
// at the chunk boundaries, default values, and the keyword tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "drivers/mysql/ZDbcMySqlPreparedStatement.h"
#include "platform/classes/DateUtils.h"
#include "src/core/ZMessages.h"
#include "src/dbc/ZDbcResultSet.h"
#include "tests/drivers/mysql/MySqlServerFixture.h"

namespace tmx::test {
namespace {

// Sends values through prepared statements to a live server and checks what comes back. The
// fixture builds one wide temporary table per test; a typical test inserts rows through bound
// parameters, then re-reads them with SelectRow, itself a prepared query, so both directions of
// the binary protocol are covered. Columns are addressed by their position in that table, so its
// column order is shared state. The last two tests need no server and call the keyword table and
// the default-value helper directly. Date-times count in days, so one millisecond is 1/86400000.
constexpr double OneMSec = 1.0 / 86400000.0;

// The table is temporary, so it is visible only to the session that created it, and a second
// connection cannot read it. Tests read it with SELECT * and fixed positions (i is 6, c is 14, tm
// is 17, txt is 19, blb is 20), so a new column belongs at the end, and the 24-value insert must
// grow with it.
class MySqlPreparedStatementTest : public MySqlServerTest {
 protected:
  void SetUp() override {
    MySqlServerTest::SetUp();
    Exec(
        "CREATE TEMPORARY TABLE ps_zoo (id INT PRIMARY KEY, b TINYINT, ub TINYINT UNSIGNED, s SMALLINT,"
        " us SMALLINT UNSIGNED, i INT, ui INT UNSIGNED, l BIGINT, ul BIGINT UNSIGNED, f FLOAT, d DOUBLE,"
        " dec1 DECIMAL(10,2), dec2 DECIMAL(30,10), c VARCHAR(50), bin VARBINARY(50), dt DATE, tm TIME(3),"
        " ts DATETIME(3), txt LONGTEXT, blb LONGBLOB, bit1 BIT(1), bit16 BIT(16), yr YEAR, en ENUM('a','b'))"
        " CHARACTER SET utf8mb4");
  }
  // Returns the set already standing on its first row, so callers read columns without calling
  // Next. A missing row is reported by a non-fatal check, because ASSERT cannot be used in a
  // function that returns a value.
  Ref<IZResultSet> SelectRow(int Id) {
    Ref<IZPreparedStatement> Select = Prepare("SELECT * FROM ps_zoo WHERE id = ?");
    Select->SetInt(1, Id);
    Ref<IZResultSet> Rows = Select->ExecuteQueryPrepared();
    EXPECT_TRUE(Rows->Next());
    return Rows;
  }
};

// Cycles through the alphabet from First: Repeated(4, 'y') gives "yzab". The modulo keeps the
// result in a to z whatever First is, so one character is one byte in UTF-8 and Count measures
// both. A shifted or lost piece shows up as a break in the cycle.
std::string Repeated(std::size_t Count, char First) {
  std::string Result(Count, '\0');
  for (std::size_t i = 0; i < Count; ++i) Result[i] = static_cast<char>('a' + (First - 'a' + i) % 26);
  return Result;
}

// Every seventh byte, starting with the first, is zero, so a transfer that treats the data as a C
// string would stop at once. The others are i * 31 cut to a byte: index 8 gives 248, index 9 gives
// 279 - 256 = 23.
TBytes BytesWithNuls(std::size_t Count) {
  TBytes Result(Count);
  for (std::size_t i = 0; i < Count; ++i) Result[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : i * 31);
  return Result;
}

TEST_F(MySqlPreparedStatementTest, EveryParameterTypeTravelsBothWays) {
  const UnicodeString Text = u"a\u00e7\u00e3o \U0001F600";  // four-byte UTF-8 included
  const TBytes Binary = {0, 1, 0, 255};
  const std::string LongText = Repeated(100000, 'A');
  const TBytes LongBinary = BytesWithNuls(70000);
  const TDateTime Date = EncodeDate(2024, 2, 29);
  // 100 hours are written as 100/24 days, which puts the value past four whole days; reading it
  // back as a time of day would drop them.
  const TDateTime Time = 100.0 / 24 + EncodeTime(0, 1, 2, 250);      // beyond 24 hours
  const TDateTime Stamp = EncodeDateTime(1850, 1, 2, 3, 4, 5, 678);  // before 1899: a negative day number

  Ref<IZPreparedStatement> Insert =
      Prepare("INSERT INTO ps_zoo VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  // The insert names no columns, so parameter n fills column n. Most integers sit at the limits of
  // their type, where a wrong width or sign changes the value.
  Insert->SetInt(1, 1);
  Insert->SetShort(2, -128);
  Insert->SetByte(3, 255);
  Insert->SetSmall(4, -32768);
  Insert->SetWord(5, 65535);
  Insert->SetInt(6, std::numeric_limits<std::int32_t>::min());
  Insert->SetUInt(7, 4294967295u);
  Insert->SetLong(8, std::numeric_limits<std::int64_t>::min());
  Insert->SetULong(9, 18446744073709551615ull);  // above 2^63
  Insert->SetFloat(10, 1.5f);
  Insert->SetDouble(11, 1.0 / 3);
  Insert->SetBigDecimal(12, 12345678.91L);
  // Thirty significant digits are far more than a double can hold, so the value is sent as text to
  // reach the DECIMAL(30,10) column unrounded.
  Insert->SetString(13, u"12345678901234567890.1234567890");
  Insert->SetUnicodeString(14, Text);
  Insert->SetBytes(15, Binary);
  Insert->SetDate(16, Date);
  Insert->SetTime(17, Time);
  Insert->SetTimestamp(18, Stamp);
  Insert->SetBlob(19, stAsciiStream,
                  TZAbstractCLob::CreateWithData(LongText.data(), static_cast<std::uint32_t>(LongText.size()),
                                                 zCP_UTF8, Connection->GetConSettings()));
  Insert->SetBlob(
      20, stBinaryStream,
      TZAbstractBlob::CreateWithData(LongBinary.data(), static_cast<std::int32_t>(LongBinary.size())));
  Insert->SetByte(21, 1);
  // 256 is 0x0100 and uses both bytes of the BIT(16) column; with the bytes swapped it would read
  // as 1.
  Insert->SetWord(22, 256);
  Insert->SetInt(23, 2024);
  Insert->SetString(24, u"b");
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);

  Ref<IZResultSet> Row = SelectRow(1);
  EXPECT_EQ(Row->GetShort(2), -128);
  EXPECT_EQ(Row->GetByte(3), 255);
  EXPECT_EQ(Row->GetSmall(4), -32768);
  EXPECT_EQ(Row->GetWord(5), 65535);
  EXPECT_EQ(Row->GetInt(6), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(Row->GetUInt(7), 4294967295u);
  EXPECT_EQ(Row->GetLong(8), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(Row->GetULong(9), 18446744073709551615ull);
  // The text form checks the sign separately: the same 64 bits taken as signed would print as -1.
  EXPECT_EQ(Row->GetString(9), u"18446744073709551615");
  EXPECT_EQ(Row->GetFloat(10), 1.5f);
  // Compared exactly on purpose: 1/3 has no finite decimal form, so a trip through shortened text
  // would change its last bits.
  EXPECT_EQ(Row->GetDouble(11), 1.0 / 3);
  EXPECT_EQ(Row->GetDouble(12), 12345678.91);
  EXPECT_EQ(Row->GetString(13), u"12345678901234567890.1234567890");
  EXPECT_EQ(Row->GetUnicodeString(14), Text);
  EXPECT_EQ(Row->GetBytes(15), Binary);
  EXPECT_EQ(Row->GetDate(16), Date);
  // Day fractions carry rounding errors, so equality is too strict; half a millisecond still tells
  // neighbouring milliseconds apart.
  EXPECT_NEAR(Row->GetTime(17), Time, OneMSec / 2);
  EXPECT_EQ(Row->GetString(17), u"100:01:02.250");
  EXPECT_NEAR(Row->GetTimestamp(18), Stamp, OneMSec / 2);
  EXPECT_EQ(Row->GetString(18), u"1850-01-02 03:04:05.678");
  EXPECT_EQ(U8(Row->GetString(19)), LongText);
  EXPECT_EQ(Row->GetBytes(20), LongBinary);
  EXPECT_EQ(Row->GetBlob(20)->GetBytes(), LongBinary);
  EXPECT_TRUE(Row->GetBoolean(21));
  EXPECT_EQ(Row->GetInt(22), 256);
  EXPECT_EQ(Row->GetInt(23), 2024);
  // A YEAR column read as a date gives the first of January of that year.
  EXPECT_EQ(Row->GetDate(23), EncodeDate(2024, 1, 1));
  EXPECT_EQ(Row->GetString(24), u"b");
  EXPECT_FALSE(Row->Next());
}

TEST_F(MySqlPreparedStatementTest, NullsAndNegativeTimesTravelBothWays) {
  Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO ps_zoo (id, i, c, tm, blb) VALUES (?,?,?,?,?)");
  Insert->SetInt(1, 2);
  Insert->SetNull(2, stInteger);
  Insert->SetNull(3, stString);
  Insert->SetTime(4, -EncodeTime(1, 2, 3, 250));
  Insert->SetNull(5, stBinaryStream);
  Insert->ExecuteUpdatePrepared();

  Ref<IZResultSet> Row = SelectRow(2);
  // Columns 6, 14 and 20 are i, c and blb: a number, a short text and a large object. WasNull
  // speaks of the latest read, so it has to follow GetString directly.
  for (int Column : {6, 14, 20}) {
    EXPECT_TRUE(Row->IsNull(Column)) << Column;
    EXPECT_EQ(Row->GetString(Column), u"") << Column;
    EXPECT_TRUE(Row->WasNull()) << Column;
  }
  EXPECT_NEAR(Row->GetTime(17), -EncodeTime(1, 2, 3, 250), OneMSec / 2);
  EXPECT_EQ(Row->GetString(17), u"-01:02:03.250");
}

TEST_F(MySqlPreparedStatementTest, LongDataAtTheChunkBoundariesArrivesWhole) {
  struct Case {
    int Id;
    std::size_t Size;
    bool Binary;
  };
  // With a chunk size of 4096 the sizes fall one below, exactly on and one above the boundary; 3 *
  // 4096 + 5 = 12293 adds several full chunks with a remainder of 5. Each case has its own id
  // because all rows share one table and its primary key.
  for (const Case& C : {Case{10, 4095, false}, Case{11, 4096, false}, Case{12, 4097, false},
                        Case{13, 4096, true}, Case{14, 4097, true}, Case{15, 3 * 4096 + 5, true}}) {
    SCOPED_TRACE(C.Size);
    Ref<IZPreparedStatement> Insert =
        Prepare("INSERT INTO ps_zoo (id, txt, blb) VALUES (?,?,?)", {"chunk_size=4096"});
    Insert->SetInt(1, C.Id);
    const std::string Text = Repeated(C.Size, 'a');
    const TBytes Bytes = BytesWithNuls(C.Size);
    // One large column carries the value and the other is NULL, so text and binary data are tested
    // apart.
    if (C.Binary) {
      Insert->SetNull(2, stString);
      Insert->SetBytes(3, Bytes);
    } else {
      Insert->SetString(2, W(Text));
      Insert->SetNull(3, stBytes);
    }
    Insert->ExecuteUpdatePrepared();
    Ref<IZResultSet> Row = SelectRow(C.Id);
    if (C.Binary)
      EXPECT_EQ(Row->GetBytes(20), Bytes);
    else
      EXPECT_EQ(U8(Row->GetString(19)), Text);
  }
}

TEST_F(MySqlPreparedStatementTest, NullParameterWithDefaultSendsTheDefaultsValue) {
  struct Case {
    const char16_t* Default;
    const char* Properties;
    const char16_t* Stored;  // nullptr: NULL
  };
  // The first three cases store the default in place of the NULL, stripped of its outer quotes and
  // with doubled quotes inside reduced to one. The last shows that with defaults=false the NULL
  // itself is stored.
  const Case Cases[] = {
      {u"'abc'", "defaults=true", u"abc"},
      {u"12", "defaults=true", u"12"},  // unquoted text keeps every character
      {u"'it''s'", "defaults=true", u"it's"},
      {u"'abc'", "defaults=false", nullptr},
  };
  int Id = 20;
  for (const Case& C : Cases) {
    SCOPED_TRACE(U8(C.Default) + " " + C.Properties);
    Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO ps_zoo (id, c) VALUES (?,?)", {C.Properties});
    Insert->SetInt(1, ++Id);
    // The parameter stays NULL although a default is set for it; the statement property decides
    // which of the two reaches the row.
    Insert->SetNull(2, stString);
    Insert->SetDefaultValue(2, C.Default);
    Insert->ExecuteUpdatePrepared();
    Ref<IZResultSet> Row = SelectRow(Id);
    // IsNull is needed here, since GetString returns an empty string for NULL and could not tell
    // it from an empty default.
    if (C.Stored == nullptr)
      EXPECT_TRUE(Row->IsNull(14));
    else
      EXPECT_EQ(Row->GetString(14), C.Stored);
  }
}

TEST_F(MySqlPreparedStatementTest, BooleanIsSentAsYOrNWhenBitOneIsNoBoolean) {
  Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO ps_zoo (id, c) VALUES (?,?)");
  Insert->SetInt(1, 30);
  // The target is a VARCHAR column, so the row shows the very letter that was sent.
  Insert->SetBoolean(2, true);
  Insert->ExecuteUpdatePrepared();
  Insert->SetInt(1, 31);
  Insert->SetBoolean(2, false);
  Insert->ExecuteUpdatePrepared();
  EXPECT_EQ(SelectRow(30)->GetString(14), u"Y");
  EXPECT_EQ(SelectRow(31)->GetString(14), u"N");
}

TEST_F(MySqlPreparedStatementTest, ParameterThatChangesTypeBetweenExecutionsIsRebound) {
  Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO ps_zoo (id, c) VALUES (?,?)");
  Insert->SetInt(1, 40);
  Insert->SetInt(2, 7);
  Insert->ExecuteUpdatePrepared();
  Insert->SetInt(1, 41);
  // The second execution replaces a small integer with 50 characters, so both the type and the
  // buffer size of the parameter change. The cut to 50 matches the width of column c.
  Insert->SetString(2, W(Repeated(300, 'k').substr(0, 50)));
  Insert->ExecuteUpdatePrepared();
  EXPECT_EQ(SelectRow(40)->GetString(14), u"7");
  EXPECT_EQ(U8(SelectRow(41)->GetString(14)), Repeated(300, 'k').substr(0, 50));
}

TEST_F(MySqlPreparedStatementTest, ParameterCountMustMatchThePlaceholders) {
  Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO ps_zoo (id, c) VALUES (?,?)");
  // Only the first of two placeholders gets a value, so execution must raise before a row is
  // written.
  Insert->SetInt(1, 50);
  try {
    Insert->ExecuteUpdatePrepared();
    FAIL() << "no error";
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), SInvalidInputParameterCount);
  }
}

TEST_F(MySqlPreparedStatementTest, ServerErrorsRaiseWithTheServersCode) {
  // Prepare and SetInt stand outside the try block, so the test also demands that a missing table
  // is reported no earlier than execution. 1146 is the server's code for an unknown table.
  Ref<IZPreparedStatement> Bad = Prepare("SELECT * FROM no_such_table_here WHERE id = ?");
  Bad->SetInt(1, 1);
  try {
    Bad->ExecuteQueryPrepared();
    FAIL() << "no error";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), 1146);
    EXPECT_NE(std::string(E.what()).find("SQL Error: "), std::string::npos);
  }
  Ref<IZPreparedStatement> Update = Prepare("UPDATE ps_zoo SET c = 'x'");
  EXPECT_THROW(Update->ExecuteQueryPrepared(), EZSQLException);  // no result set
}

TEST_F(MySqlPreparedStatementTest, UpdateCountsAndReexecution) {
  Ref<IZPreparedStatement> Insert = Prepare("INSERT INTO ps_zoo (id, i) VALUES (?,?)");
  for (int Id = 60; Id < 65; ++Id) {
    Insert->SetInt(1, Id);
    // Ids 60 to 64 give i = 0 for 60, 62 and 64 and i = 1 for 61 and 63, hence the counts 3 and 2
    // below.
    Insert->SetInt(2, Id % 2);
    EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  }
  Ref<IZPreparedStatement> Update = Prepare("UPDATE ps_zoo SET c = 'odd' WHERE i = ?");
  Update->SetInt(1, 1);
  EXPECT_EQ(Update->ExecuteUpdatePrepared(), 2);
  EXPECT_EQ(Update->GetUpdateCount(), 2);
  Update->SetInt(1, 0);
  // False means that the execution produced no result set; the count of three rows is then read
  // from GetUpdateCount.
  EXPECT_FALSE(Update->ExecutePrepared());
  EXPECT_EQ(Update->GetUpdateCount(), 3);

  Ref<IZPreparedStatement> Select = Prepare("SELECT id FROM ps_zoo WHERE i = ? ORDER BY id");
  // Returning to 0 after 1 shows that a re-executed statement uses the new parameter and keeps no
  // rows from the run before.
  for (int Parity : {0, 1, 0}) {
    Select->SetInt(1, Parity);
    Ref<IZResultSet> Rows = Select->ExecuteQueryPrepared();
    std::string Ids;
    while (Rows->Next()) Ids += std::to_string(Rows->GetInt(1)) + ",";
    EXPECT_EQ(Ids, Parity == 0 ? "60,62,64," : "61,63,");
  }
}

// MariaDB's update count is of the rows a statement changed; counting the
// rows found gives those its WHERE matched, on both protocols. Expected
// values are the server's: COUNT(*) of the WHERE before the statement,
// ROW_COUNT() after it.
TEST_F(MySqlPreparedStatementTest, CountingFoundRowsCountsRowsThatAlreadyHeldWhatWasWritten) {
  // Runs on the same connection as the statements under test, because ROW_COUNT() is kept per
  // session. The set is closed before returning so that the connection is free for the next
  // statement.
  auto AskInt = [this](const std::string& SQL) {
    Ref<IZResultSet> Rows = Connection->CreateStatement()->ExecuteQuery(W(SQL));
    EXPECT_TRUE(Rows->Next());
    const int Result = Rows->GetInt(1);
    Rows->Close();
    return Result;
  };
  struct TCase {
    const char* SQL;
    const char* Where;  // of the rows the statement finds
  };
  // The cases run in order on the same rows. Found against changed is 2 and 0, 2 and 1 (only row
  // 62 differs), 0 and 0, then 1 and 1, so the first two tell the counts apart.
  const TCase Cases[] = {
      {"UPDATE ps_zoo SET c = 'odd' WHERE i = 1", "i = 1"},                     // both rows already hold it
      {"UPDATE ps_zoo SET c = 'even' WHERE id IN (60, 62)", "id IN (60, 62)"},  // one holds it
      {"UPDATE ps_zoo SET c = 'odd' WHERE id = 99", "id = 99"},                 // none found
      {"DELETE FROM ps_zoo WHERE id = 64", "id = 64"},
  };
  // The rows are rebuilt for each protocol, since the cases rewrite row 62 and delete row 64;
  // without that the second round would expect different counts.
  for (const bool ServerPrepared : {false, true}) {
    Exec("DELETE FROM ps_zoo");
    Exec(
        "INSERT INTO ps_zoo (id, i, c) VALUES (60, 0, 'even'), (61, 1, 'odd'), (62, 0, 'x'), (63, 1, 'odd'),"
        " (64, 0, 'x')");
    for (const TCase& Case : Cases) {
      SCOPED_TRACE(std::string(ServerPrepared ? "server-prepared: " : "text protocol: ") + Case.SQL);
      // Counted before the statement runs: after the DELETE its WHERE would match nothing.
      const int Found = AskInt(std::string("SELECT COUNT(*) FROM ps_zoo WHERE ") + Case.Where);
      Ref<IZPreparedStatement> Statement =
          ServerPrepared ? Prepare(Case.SQL) : Connection->PrepareStatement(W(Case.SQL));
      // Makes sure each round uses the intended class; otherwise both could pass on the same
      // protocol.
      EXPECT_EQ(dynamic_cast<TZMySQLPreparedStatement*>(Statement.get()) != nullptr, ServerPrepared);
      EXPECT_EQ(Statement->ExecuteCountingFoundRows(), Found);
      const int Changed = Statement->GetUpdateCount();
      // ROW_COUNT() describes the statement just before it, so no other SQL may run on this
      // connection between the execution and this call.
      EXPECT_EQ(Changed, AskInt("SELECT ROW_COUNT()"));
      Statement->Close();
    }
  }
}

// Checks the class of the returned statement, as both kinds share one interface: the fixture's
// Prepare yields the server-prepared class, a plain PrepareStatement does not, and a connection
// property can switch the choice.
TEST_F(MySqlPreparedStatementTest, ThePropertyChoosesServerPreparation) {
  EXPECT_NE(dynamic_cast<TZMySQLPreparedStatement*>(Prepare("SELECT 1").get()), nullptr);
  EXPECT_EQ(dynamic_cast<TZMySQLPreparedStatement*>(Connection->PrepareStatement(u"SELECT 1").get()),
            nullptr);
  Ref<IZConnection> Preferring = Connect("preferprepared=TRUE");
  // The connection's property counts where the caller gives no list.
  Ref<IZPreparedStatement> Statement = Preferring->PrepareStatementWithParams(u"SELECT 1", nullptr);
  EXPECT_NE(dynamic_cast<TZMySQLPreparedStatement*>(Statement.get()), nullptr);
  Statement.reset();
  Preferring->Close();
}

TEST_F(MySqlPreparedStatementTest, StatementPropertiesAndThePreparableFlag) {
  // Zero is raised to one row, text that is no number falls back to 100, and a valid number is
  // taken as it is.
  const std::pair<const char*, unsigned long> PrefetchCases[] = {
      {"prefetch_rows=0", 1}, {"prefetch_rows=abc", 100}, {"prefetch_rows=7", 7}};
  for (const auto& [Property, Rows] : PrefetchCases) {
    Ref<IZPreparedStatement> Statement = Prepare("SELECT 1", {Property});
    EXPECT_EQ(dynamic_cast<TZMySQLPreparedStatement&>(*Statement).PrefetchRows(), Rows) << Property;
  }
  // The framework marks a statement the server can prepare by its first keywords.
  auto Preparable = [this](const char* SQL) {
    Ref<IZPreparedStatement> Statement = Prepare(SQL);
    return dynamic_cast<TZMySQLPreparedStatement&>(*Statement).IsPraparable();
  };
  // Lower-case keywords match too. For CREATE the second keyword decides: VIEW is accepted,
  // TRIGGER is not.
  EXPECT_TRUE(Preparable("select * from ps_zoo"));
  EXPECT_TRUE(Preparable("CREATE VIEW v AS SELECT 1"));
  EXPECT_FALSE(Preparable("HANDLER ps_zoo OPEN"));
  EXPECT_FALSE(Preparable("CREATE TRIGGER t BEFORE INSERT ON ps_zoo FOR EACH ROW SET @a = 1"));
}

// Versions are coded as major * 10000 + minor * 100 + patch, so 50110 is 5.1.10. The neighbours
// 50109 and 50110 pin the exact step from 15 to 18 entries. A newer version may also add second
// keywords to an existing entry, as the first one shows.
TEST(MySqlPreparableTokens, TheTableFollowsTheClientVersion) {
  EXPECT_TRUE(MySQLPreparableTokensOf(40000).empty());
  EXPECT_EQ(MySQLPreparableTokensOf(40100).size(), 13u);
  EXPECT_EQ(MySQLPreparableTokensOf(50000).size(), 15u);
  EXPECT_EQ(MySQLPreparableTokensOf(50109).size(), 15u);  // 5.1.9
  EXPECT_EQ(MySQLPreparableTokensOf(50110).size(), 18u);  // 5.1.10
  EXPECT_EQ(MySQLPreparableTokensOf(50700).size(), 30u);
  EXPECT_EQ(MySQLPreparableTokensOf(50700)[0].ChildMatches.size(), 2u);  // ALTER TABLE, ALTER USER
  EXPECT_EQ(MySQLPreparableTokensOf(50607)[0].ChildMatches.size(), 1u);
}

// Quotes are removed only when the first and last characters are the same quote and are two
// separate characters: a lone ' stays, while '' becomes empty. Inside a stripped pair a doubled
// quote turns into one, so 'a''b' gives a'b.
TEST(MySqlDefaultValues, OnlyAMatchingPairOfQuotesIsStripped) {
  const std::pair<const char*, const char*> Cases[] = {
      {"'abc'", "abc"},  {"\"abc\"", "abc"},   {"12", "12"}, {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
      {"'a''b'", "a'b"}, {"'abc\"", "'abc\""}, {"'", "'"},   {"''", ""},
  };
  for (const auto& [In, Out] : Cases) EXPECT_EQ(UnquoteMySQLDefault(In), Out) << In;
}

}  // namespace
}  // namespace tmx::test
