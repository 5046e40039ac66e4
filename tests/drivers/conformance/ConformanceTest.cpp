#include "tests/drivers/conformance/ConformanceTest.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcPooled.h"
#include "src/dbc/ZDbcResultSet.h"
#include "tests/support/DriverTestSupport.h"

namespace tmx::test {

namespace {

constexpr TDateTime Date20240229 = 45351;  // 2024-02-29
constexpr TDateTime Time133007 = (13 * 3600 + 30 * 60 + 7) / 86400.0;

// A text with two-, three- and four-byte characters, long enough to leave
// any small-buffer path.
UnicodeString LongText() {
  UnicodeString Text;
  for (int i = 0; i < 5000; ++i) Text += u"ä€😀 line " + U16(std::to_string(i)) + u"\n";
  return Text;
}

TBytes LongBytes() {
  TBytes Bytes(70000);
  for (std::size_t i = 0; i < Bytes.size(); ++i) Bytes[i] = static_cast<std::uint8_t>(i * 7 % 256);
  return Bytes;
}

// Changes the isolation level of a connection in manual mode: the level is
// answered at once.
void ChangeIsolationLevel(IZConnection* C) {
  const TZTransactIsolationLevel Level =
      C->GetTransactionIsolation() == tiReadCommitted ? tiSerializable : tiReadCommitted;
  C->SetTransactionIsolation(Level);
  EXPECT_EQ(C->GetTransactionIsolation(), Level);
}

// SQL of conf_types (its drop) for the table conf_types_<Suffix> beside it.
std::string SiblingTableSQL(std::string SQL, const std::string& Suffix) {
  const std::string Name = "conf_types", Sibling = Name + "_" + Suffix;
  for (std::size_t At = SQL.find(Name); At != std::string::npos; At = SQL.find(Name, At + Sibling.size()))
    SQL.replace(At, Name.size(), Sibling);
  return SQL;
}

// A currency's literal, written here from its ten-thousandths.
std::string CurrencyLiteral(std::int64_t Scaled) {
  const auto Magnitude = Scaled < 0 ? 0 - static_cast<std::uint64_t>(Scaled) : static_cast<std::uint64_t>(Scaled);
  char Fraction[8];
  std::snprintf(Fraction, sizeof Fraction, ".%04u", static_cast<unsigned>(Magnitude % 10000));
  return (Scaled < 0 ? "-" : "") + std::to_string(Magnitude / 10000) + Fraction;
}

}  // namespace

void ConformanceTest::SetUp() {
  Context().RegisterDriver();
  ASSERT_TRUE(Context().ServerUrl(Url));
  Table = "conf_types_" + std::to_string(getpid());
  Connection = Connect();
  CreateTypeTable(Connection.get());
}

void ConformanceTest::TearDown() {
  if (Connection && !Connection->IsClosed()) Exec(Connection.get(), Context().DropTypeTableSQL);
  Connection.reset();
  DriverManager()->ClearGarbageCollector();
}

Ref<IZConnection> ConformanceTest::Connect(const std::string& Properties) {
  const std::string Full = Properties.empty() ? Url : Url + ";" + Properties;
  Ref<IZConnection> Result = DriverManager()->GetConnection(U16(Full));
  Result->Open();
  return Result;
}

std::string ConformanceTest::Sql(std::string SQL) const {
  static const std::string Placeholder = "conf_types";
  for (std::size_t At = SQL.find(Placeholder); At != std::string::npos;
       At = SQL.find(Placeholder, At + Table.size()))
    SQL.replace(At, Placeholder.size(), Table);
  return SQL;
}

void ConformanceTest::Exec(IZConnection* Connection, const std::string& SQL) const {
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Statement->ExecuteUpdate(U16(Sql(SQL)));
  Statement->Close();
}

Ref<IZResultSet> ConformanceTest::Select(IZConnection* Connection, const std::string& SQL) const {
  Ref<IZStatement> Statement = Connection->CreateStatement();
  return Statement->ExecuteQuery(U16(Sql(SQL)));
}

Ref<IZPreparedStatement> ConformanceTest::Prepare(IZConnection* Connection, const std::string& SQL,
                                                  TStrings* Info) const {
  return Connection->PrepareStatementWithParams(U16(Sql(SQL)), Info);
}

int ConformanceTest::CountRows(IZConnection* Connection, const std::string& Where) const {
  Ref<IZResultSet> RS = Select(Connection, "SELECT COUNT(*) FROM conf_types WHERE " + Where);
  return RS->Next() ? RS->GetInt(1) : -1;
}

void ConformanceTest::CreateTypeTable(IZConnection* C) {
  Exec(C, Context().DropTypeTableSQL);
  Exec(C, Context().TypeTableDDL);
}

TEST_P(ConformanceTest, ConnectsAndCloses) {
  EXPECT_FALSE(Connection->IsClosed());
  Ref<IZConnection> Other = Connect();
  Other->Close();
  EXPECT_TRUE(Other->IsClosed());
  Other->Open();
  EXPECT_FALSE(Other->IsClosed());
}

TEST_P(ConformanceTest, ServerErrorsRaiseAndTheConnectionStaysUsable) {
  Ref<IZStatement> Statement = Connection->CreateStatement();
  EXPECT_THROW(Statement->ExecuteUpdate(U16(Context().InvalidSQL)), EZSQLException);
  Ref<IZPreparedStatement> Prepared = Prepare(Connection.get(), Context().InvalidSQL);
  EXPECT_THROW(Prepared->ExecuteUpdatePrepared(), EZSQLException);
  EXPECT_EQ(CountRows(Connection.get(), "1=1"), 0);
}

// Every type family written through parameters and read back through a
// plain and a prepared statement; then every column NULL.
TEST_P(ConformanceTest, TypeFamiliesRoundTripAndNulls) {
  for (const char* Props : {"", "preferprepared=true"}) {
    if (*Props && !Context().Supports(TDriverFeature::ServerPrepared)) continue;
    SCOPED_TRACE(*Props ? Props : "text");
    CreateTypeTable(Connection.get());
    TStringList Info;
    if (*Props) Info.Add(Props);
    Ref<IZPreparedStatement> Insert = Prepare(
        Connection.get(),
        "INSERT INTO conf_types (id, c_int, c_big, c_dbl, c_dec, c_str, c_date, c_time, c_ts, c_bool, "
        "c_blob, c_clob) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
        &Info);
    Insert->SetInt(1, 1);
    Insert->SetInt(2, -2147483647 - 1);
    Insert->SetLong(3, 9223372036854775807LL);
    Insert->SetDouble(4, -1.25e300);
    Insert->SetBigDecimal(5, 12345678.91L);
    Insert->SetString(6, u"ünï'cödé 😀");
    Insert->SetDate(7, Date20240229);
    Insert->SetTime(8, Time133007);
    Insert->SetTimestamp(9, Date20240229 + Time133007);
    Insert->SetBoolean(10, true);
    Insert->SetBlob(11, stBinaryStream, TZAbstractBlob::CreateWithData(LongBytes().data(), 70000));
    const UnicodeString Text = LongText();
    Insert->SetBlob(12, stUnicodeStream, TZAbstractCLob::CreateWithData(Text.data(), Text.size(), nullptr));
    EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
    for (int i = 1; i <= 12; ++i) Insert->SetNull(i, stUnknown);
    Insert->SetInt(1, 2);
    EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);

    Ref<IZPreparedStatement> Read =
        Prepare(Connection.get(),
                "SELECT c_int, c_big, c_dbl, c_dec, c_str, c_date, c_time, c_ts, c_bool, c_blob, c_clob FROM "
                "conf_types WHERE id = ?",
                &Info);
    Read->SetInt(1, 1);
    Ref<IZResultSet> RS = Read->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(1), -2147483647 - 1);
    EXPECT_EQ(RS->GetLong(2), 9223372036854775807LL);
    EXPECT_DOUBLE_EQ(RS->GetDouble(3), -1.25e300);
    EXPECT_EQ(RS->GetCurrency(4).Scaled, 123456789100LL);
    EXPECT_EQ(RS->GetString(5), UnicodeString(u"ünï'cödé 😀"));
    EXPECT_EQ(RS->GetDate(6), Date20240229);
    EXPECT_NEAR(RS->GetTime(7), Time133007, 1e-9);
    EXPECT_NEAR(RS->GetTimestamp(8), Date20240229 + Time133007, 1e-9);
    EXPECT_TRUE(RS->GetBoolean(9));
    Ref<IZBlob> Blob = RS->GetBlob(10);
    ASSERT_TRUE(Blob);
    EXPECT_EQ(Blob->GetBytes(), LongBytes());
    Ref<IZBlob> Clob = RS->GetBlob(11);
    ASSERT_TRUE(Clob);
    EXPECT_EQ(Clob->GetUnicodeString(), Text);
    for (int i = 1; i <= 11; ++i) EXPECT_FALSE(RS->IsNull(i)) << i;
    RS->Close();

    Read->SetInt(1, 2);
    RS = Read->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next());
    for (int i = 1; i <= 11; ++i) {
      EXPECT_TRUE(RS->IsNull(i)) << i;
      EXPECT_EQ(RS->GetLong(i), 0) << i;
      EXPECT_TRUE(RS->WasNull()) << i;
    }
    EXPECT_FALSE(RS->GetBlob(10) && !RS->GetBlob(10)->IsEmpty());
    RS->Close();
  }
}

TEST_P(ConformanceTest, PreparedStatementRunsAgainWithNewParameters) {
  Ref<IZPreparedStatement> Insert =
      Prepare(Connection.get(), "INSERT INTO conf_types (id, c_str) VALUES (?, ?)");
  for (int i = 1; i <= 3; ++i) {
    Insert->SetInt(1, i);
    Insert->SetString(2, U16("row " + std::to_string(i)));
    EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  }
  Ref<IZPreparedStatement> Query = Prepare(Connection.get(), "SELECT c_str FROM conf_types WHERE id = ?");
  for (int i : {3, 1}) {
    Query->SetInt(1, i);
    Ref<IZResultSet> RS = Query->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(U8(RS->GetString(1)), "row " + std::to_string(i));
    EXPECT_FALSE(RS->Next());
  }
}

// Statement texts whose values, written into the SQL by a driver that
// composes its text, would merge with their neighbours: each changes
// exactly the rows it names, on the text and on the prepared road.
TEST_P(ConformanceTest, ValuesNeverMergeWithTheTextAround) {
  struct TCase {
    const char* Name;
    const char* SQL;
    std::function<void(IZPreparedStatement*)> Bind;
    const char* ChangedRow;  // the one row the statement changed
  };
  const std::vector<TCase> Cases = {
      {"minus a negative number", "UPDATE conf_types SET c_int = c_int-? WHERE id = ?",
       [](IZPreparedStatement* S) {
         S->SetInt(1, -5);
         S->SetInt(2, 2);
       },
       "id = 2 AND c_int = 105"},
      {"minus a negative exponent", "UPDATE conf_types SET c_dbl = c_dbl-? WHERE id = ?",
       [](IZPreparedStatement* S) {
         S->SetDouble(1, -1e-5);
         S->SetInt(2, 2);
       },
       "id = 2 AND c_dbl > 1.5"},
      {"a negative number in a condition", "UPDATE conf_types SET c_int = 7 WHERE c_int >= 0-? AND id = ?",
       [](IZPreparedStatement* S) {
         S->SetInt(1, -100);
         S->SetInt(2, 3);
       },
       "id = 3 AND c_int = 7"},
      {"a text holding comment markers", "UPDATE conf_types SET c_str = ? WHERE id = ?",
       [](IZPreparedStatement* S) {
         S->SetString(1, u"x' -- /* #");
         S->SetInt(2, 1);
       },
       "id = 1 AND c_str = 'x'' -- /* #'"},
  };
  for (const char* Props : {"", "preferprepared=true"}) {
    if (*Props && !Context().Supports(TDriverFeature::ServerPrepared)) continue;
    for (const TCase& Case : Cases) {
      SCOPED_TRACE(std::string(Case.Name) + (*Props ? " (server prepared)" : ""));
      CreateTypeTable(Connection.get());
      for (int Id = 1; Id <= 3; ++Id)
        Exec(Connection.get(), "INSERT INTO conf_types (id, c_int, c_dbl, c_str) VALUES (" +
                                   std::to_string(Id) + ", 100, 1.5, 'a')");
      TStringList Info;
      if (*Props) Info.Add(Props);
      Ref<IZPreparedStatement> Statement = Prepare(Connection.get(), Case.SQL, &Info);
      Case.Bind(Statement.get());
      EXPECT_EQ(Statement->ExecuteUpdatePrepared(), 1);
      Statement->Close();
      EXPECT_EQ(CountRows(Connection.get(), Case.ChangedRow), 1);
      EXPECT_EQ(CountRows(Connection.get(), "c_int = 100 AND c_dbl = 1.5 AND c_str = 'a'"), 2);
    }
  }
}

// A double written as text is the shortest text that reads back as the same
// double: it reads back equal, and a WHERE on the value finds its row.
TEST_P(ConformanceTest, DoublesReadBackAsTheSameDouble) {
  if (!Context().Supports(TDriverFeature::ExactDoubles)) GTEST_SKIP() << "doubles rounded by the client layer";
  const std::vector<double> Values = {0.1 + 0.2, 1.0 / 7, -1.25e300, 1e-300, 123456789.12345679,
                                      1.7976931348623157e308, -0.000123456789012345};
  for (const char* Props : {"", "preferprepared=true"}) {
    if (*Props && !Context().Supports(TDriverFeature::ServerPrepared)) continue;
    SCOPED_TRACE(*Props ? "server prepared" : "text");
    CreateTypeTable(Connection.get());
    TStringList Info;
    if (*Props) Info.Add(Props);
    Ref<IZPreparedStatement> Insert =
        Prepare(Connection.get(), "INSERT INTO conf_types (id, c_dbl) VALUES (?, ?)", &Info);
    for (std::size_t i = 0; i < Values.size(); ++i) {
      Insert->SetInt(1, static_cast<int>(i) + 1);
      Insert->SetDouble(2, Values[i]);
      EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
    }
    Ref<IZPreparedStatement> Find =
        Prepare(Connection.get(), "SELECT id, c_dbl FROM conf_types WHERE c_dbl = ?", &Info);
    Ref<IZPreparedStatement> Change =
        Prepare(Connection.get(), "UPDATE conf_types SET c_int = 1 WHERE id = ? AND c_dbl = ?", &Info);
    for (std::size_t i = 0; i < Values.size(); ++i) {
      SCOPED_TRACE(Values[i]);
      Find->SetDouble(1, Values[i]);
      Ref<IZResultSet> RS = Find->ExecuteQueryPrepared();
      ASSERT_TRUE(RS->Next());
      EXPECT_EQ(RS->GetInt(1), static_cast<int>(i) + 1);
      EXPECT_EQ(RS->GetDouble(2), Values[i]);
      EXPECT_FALSE(RS->Next());
      RS->Close();
      Change->SetInt(1, static_cast<int>(i) + 1);
      Change->SetDouble(2, Values[i]);
      EXPECT_EQ(Change->ExecuteUpdatePrepared(), 1);
    }
  }
}

// Exact decimals and currency keep every digit they have.
TEST_P(ConformanceTest, DecimalsKeepEveryDigit) {
  Ref<IZPreparedStatement> Insert =
      Prepare(Connection.get(), "INSERT INTO conf_types (id, c_dec) VALUES (?, ?)");
  Insert->SetInt(1, 1);
  Insert->SetCurrency(2, Currency::FromScaled(999999999900LL));  // 99999999.99
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  Insert->SetInt(1, 2);
  Insert->SetBigDecimal(2, -12345678.91L);
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  Ref<IZResultSet> RS = Select(Connection.get(), "SELECT c_dec FROM conf_types ORDER BY id");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetCurrency(1).Scaled, 999999999900LL);
  EXPECT_EQ(CountRows(Connection.get(), "c_dec = 99999999.99"), 1);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetCurrency(1).Scaled, -123456789100LL);
  EXPECT_EQ(CountRows(Connection.get(), "c_dec = -12345678.91"), 1);
}

// Decimal and currency parameters of more digits than a double holds are
// stored whole (a value through a double, or in a form the server reads
// otherwise, would lose or refuse digits).
TEST_P(ConformanceTest, WideDecimalParametersKeepEveryDigit) {
  if (!Context().WideDecimals) GTEST_SKIP() << "the store keeps no decimal wider than a double";
  auto Wide = [](const std::string& SQL) { return SiblingTableSQL(SQL, "wide"); };
  Exec(Connection.get(), Wide(Context().DropTypeTableSQL));
  Exec(Connection.get(), "CREATE TABLE conf_types_wide (id INTEGER NOT NULL PRIMARY KEY, v DECIMAL(18,4))");
  const struct {
    std::function<void(IZPreparedStatement*)> Set;
    const char* Stored;
  } Cases[] = {
      {[](IZPreparedStatement* S) { S->SetCurrency(2, Currency::FromScaled(9007199254740993LL)); },
       "900719925474.0993"},
      {[](IZPreparedStatement* S) { S->SetBigDecimal(2, 12345678901234.5678L); }, "12345678901234.5678"},
      {[](IZPreparedStatement* S) { S->SetBigDecimal(2, -99999999999999.9999L); }, "-99999999999999.9999"},
      {[](IZPreparedStatement* S) { S->SetBigDecimal(2, 100000); }, "100000"},
      {[](IZPreparedStatement* S) { S->SetBigDecimal(2, 0.0001L); }, "0.0001"},
  };
  Ref<IZPreparedStatement> Insert =
      Prepare(Connection.get(), "INSERT INTO conf_types_wide (id, v) VALUES (?, ?)");
  int Id = 0;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Stored);
    Insert->SetInt(1, ++Id);
    Case.Set(Insert.get());
    EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
    Ref<IZResultSet> RS = Select(Connection.get(), "SELECT COUNT(*) FROM conf_types_wide WHERE id = " +
                                                       std::to_string(Id) + " AND v = " + Case.Stored);
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(1), 1);
    RS->Close();
  }
  Insert->Close();
  Exec(Connection.get(), Wide(Context().DropTypeTableSQL));
}

// Currency parameters keep every place to the ends of the currency's range,
// written and looked up: past 2^53 ten-thousandths a value through a double
// loses its last places (-922337013685476.25 was written as ...476.20). The
// row must equal what the server makes of the value's literal (its places,
// its range); a seeded run
// adds amounts of every size (TMX_CURRENCY_SEED replays one).
TEST_P(ConformanceTest, CurrencyParametersKeepEveryPlace) {
  if (Context().CurrencyType.empty()) GTEST_SKIP() << "the store keeps no currency wider than a double";
  std::vector<std::int64_t> Values = {INT64_MAX, INT64_MIN, -INT64_MAX, -9223370136854762500LL,
                                      9223370136854762500LL, 0, 1, -1, 50000};
  for (std::int64_t Last = 0; Last < 10; ++Last) {
    Values.push_back(9007199254740990LL + Last);        // about 2^53 ten-thousandths
    Values.push_back(-9007199254741000LL - Last);
    Values.push_back(-9223370136854762500LL - Last);    // the amount a sweep found cut
    Values.push_back(INT64_MAX - 10 + Last);
  }
  const char* SeedText = std::getenv("TMX_CURRENCY_SEED");
  const std::uint64_t Seed = SeedText != nullptr ? std::strtoull(SeedText, nullptr, 10) : std::random_device{}();
  std::printf("currency seed %llu (TMX_CURRENCY_SEED replays it)\n", static_cast<unsigned long long>(Seed));
  std::mt19937_64 Random(Seed);
  for (int i = 0; i < 40; ++i) {
    // A uniform 64-bit value, shifted so that every size turns up.
    const auto Bits = static_cast<std::int64_t>(Random());
    Values.push_back(Bits >> (Random() % 40));
  }
  auto Money = [](const std::string& SQL) { return SiblingTableSQL(SQL, "money"); };
  Exec(Connection.get(), Money(Context().DropTypeTableSQL));
  Exec(Connection.get(),
       "CREATE TABLE conf_types_money (id INTEGER NOT NULL PRIMARY KEY, v " + Context().CurrencyType + ")");
  Ref<IZPreparedStatement> Insert = Prepare(Connection.get(), "INSERT INTO conf_types_money (id, v) VALUES (?, ?)");
  Ref<IZPreparedStatement> Find =
      Prepare(Connection.get(), "SELECT COUNT(*) FROM conf_types_money WHERE id = ? AND v = ?");
  for (std::size_t I = 0; I < Values.size(); ++I) {
    const std::string Literal = CurrencyLiteral(Values[I]);
    SCOPED_TRACE(Literal);
    const int Id = static_cast<int>(I) + 1;
    Insert->SetInt(1, Id);
    Insert->SetCurrency(2, Currency::FromScaled(Values[I]));
    EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
    Ref<IZResultSet> Stored = Select(Connection.get(), "SELECT COUNT(*) FROM conf_types_money WHERE id = " +
                                                           std::to_string(Id) + " AND v = CAST('" + Literal +
                                                           "' AS " + Context().CurrencyType + ")");
    ASSERT_TRUE(Stored->Next());
    EXPECT_EQ(Stored->GetInt(1), 1) << "the row holds other than the literal";
    Stored->Close();
    Find->SetInt(1, Id);
    Find->SetCurrency(2, Currency::FromScaled(Values[I]));
    Ref<IZResultSet> Found = Find->ExecuteQueryPrepared();
    ASSERT_TRUE(Found->Next());
    EXPECT_EQ(Found->GetInt(1), 1);
    Found->Close();
    // Read back as the server keeps the literal (MONEY keeps two places).
    Ref<IZResultSet> Row = Select(Connection.get(), "SELECT v, CAST('" + Literal + "' AS " +
                                                        Context().CurrencyType +
                                                        ") FROM conf_types_money WHERE id = " + std::to_string(Id));
    ASSERT_TRUE(Row->Next());
    EXPECT_EQ(Row->GetCurrency(1).Scaled, Row->GetCurrency(2).Scaled);
    Row->Close();
  }
  Insert->Close();
  Find->Close();
  Exec(Connection.get(), Money(Context().DropTypeTableSQL));
}

// Decimals of 28 digits and more keep every digit on every road: read
// forward-only, through the row cache, and written back by its resolver
// (which finds each row of a table without a key by every column, the
// decimal's exact value among them). A getter whose type cannot hold one
// raises.
TEST_P(ConformanceTest, WideDecimalsKeepEveryDigitOnEveryRoad) {
  if (Context().WideDecimalType.empty()) GTEST_SKIP() << "the store keeps no decimal of 28 digits";
  const struct {
    const char* Value;
    bool FitsLong, FitsCurrency;
  } Cases[] = {
      {"-9999999999999999999999999999.99999999", false, false},
      {"1234567890123456789.01234567", true, false},
      {"1000000000000000", true, false},
      {"12345678901234567890123456789012345678", false, false},
      {"-0.00000000000000000001", true, true},
      {"-123456789012345678901234567890123456789012345.123456789", false, false},
  };
  const std::string Table = "conf_types_exact";
  Exec(Connection.get(), "DROP TABLE IF EXISTS " + Table);
  Exec(Connection.get(), "CREATE TABLE " + Table + " (id INTEGER NOT NULL, v " + Context().WideDecimalType +
                             ", n INTEGER NOT NULL)");
  for (std::size_t I = 0; I < std::size(Cases); ++I)
    Exec(Connection.get(), "INSERT INTO " + Table + " (id, v, n) VALUES (" + std::to_string(I) + ", " +
                               Cases[I].Value + ", 0)");
  auto Open = [&](TZResultSetType Type, TZResultSetConcurrency Concurrency) {
    Ref<IZPreparedStatement> Statement = Prepare(Connection.get(), "SELECT id, v, n FROM " + Table + " ORDER BY id");
    Statement->SetResultSetType(Type);
    Statement->SetResultSetConcurrency(Concurrency);
    return Statement->ExecuteQueryPrepared();
  };
  auto CheckGetters = [&](IZResultSet* RS, std::size_t I) {
    SCOPED_TRACE(Cases[I].Value);
    if (Cases[I].FitsLong)
      EXPECT_NO_THROW(RS->GetLong(2));
    else
      EXPECT_THROW(RS->GetLong(2), EZSQLException);
    if (Cases[I].FitsCurrency)
      EXPECT_EQ(RS->GetCurrency(2).Scaled, 0);
    else
      EXPECT_THROW(RS->GetCurrency(2), EZSQLException);
  };
  // The forward road: the server's own text.
  std::vector<std::string> Texts;
  Ref<IZResultSet> RS = Open(rtForwardOnly, rcReadOnly);
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    ASSERT_TRUE(RS->Next());
    Texts.push_back(U8(RS->GetString(2)));
    EXPECT_EQ(CompareDecimalText(Texts.back(), Cases[I].Value), 0) << Texts.back();
    CheckGetters(RS.get(), I);
  }
  RS->Close();
  // The roads through the row cache (scrollable, updatable) answer the same
  // text, read again after scrolling.
  for (const TZResultSetConcurrency Concurrency : {rcReadOnly, rcUpdatable}) {
    SCOPED_TRACE(Concurrency == rcUpdatable ? "updatable" : "scrollable");
    RS = Open(rtScrollInsensitive, Concurrency);
    for (int Pass = 0; Pass < 2; ++Pass) {
      for (std::size_t I = 0; I < std::size(Cases); ++I) {
        ASSERT_TRUE(Pass == 0 ? RS->Next() : RS->MoveAbsolute(static_cast<int>(I) + 1));
        EXPECT_EQ(U8(RS->GetString(2)), Texts[I]);
        std::size_t Len = 0;
        const char* P = RS->GetPAnsiChar(2, Len);
        EXPECT_EQ(std::string(P, Len), Texts[I]);
        CheckGetters(RS.get(), I);
      }
    }
    RS->Close();
  }
  if (!Context().Supports(TDriverFeature::Catalog)) return;
  // Written back: every row found by its exact decimal, and a new decimal
  // stored whole.
  const char* NewValue = "-98765432109876543210987654321.12345678";
  RS = Open(rtScrollInsensitive, rcUpdatable);
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    ASSERT_TRUE(RS->Next());
    RS->UpdateInt(3, static_cast<int>(I) + 100);
    if (I == 0) RS->UpdateString(2, U16(NewValue));
    RS->UpdateRow();
  }
  RS->Close();
  RS = Open(rtForwardOnly, rcReadOnly);
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(3), static_cast<int>(I) + 100) << Cases[I].Value;
    EXPECT_EQ(CompareDecimalText(U8(RS->GetString(2)), I == 0 ? NewValue : Cases[I].Value), 0)
        << U8(RS->GetString(2));
  }
  RS->Close();
  Exec(Connection.get(), "DROP TABLE " + Table);
}

// An integer getter answers the value when it fits (a fraction truncated)
// and raises when it does not; never a silently wrong number.
TEST_P(ConformanceTest, IntegerGettersConvertWhatFitsAndRaiseOtherwise) {
  struct TCase {
    const char* Name;
    const char* Column;
    const char* Value;  // as SQL text
    std::function<void(IZResultSet*)> Check;
  };
  const std::vector<TCase> Cases = {
      {"a decimal with zero fraction", "c_dec", "42.00",
       [](IZResultSet* RS) {
         EXPECT_EQ(RS->GetInt(1), 42);
         EXPECT_EQ(RS->GetLong(1), 42);
       }},
      {"a decimal with a fraction", "c_dec", "12.5",
       [](IZResultSet* RS) {
         EXPECT_EQ(RS->GetInt(1), 12);
         EXPECT_EQ(RS->GetLong(1), 12);
         EXPECT_EQ(RS->GetSmall(1), 12);
       }},
      {"a 64-bit integer beyond 32 bits", "c_big", "4294967301",
       [](IZResultSet* RS) {
         EXPECT_EQ(RS->GetLong(1), 4294967301LL);
         EXPECT_THROW(RS->GetInt(1), EZSQLException);
         EXPECT_THROW(RS->GetUInt(1), EZSQLException);
       }},
      {"a negative double", "c_dbl", "-12.5",
       [](IZResultSet* RS) {
         EXPECT_EQ(RS->GetInt(1), -12);
         EXPECT_THROW(RS->GetULong(1), EZSQLException);
         EXPECT_THROW(RS->GetByte(1), EZSQLException);
       }},
      {"a double beyond 64 bits", "c_dbl", "1e300",
       [](IZResultSet* RS) {
         EXPECT_THROW(RS->GetLong(1), EZSQLException);
         EXPECT_THROW(RS->GetInt(1), EZSQLException);
       }},
      {"a 32-bit integer beyond 16 bits", "c_int", "70000",
       [](IZResultSet* RS) {
         EXPECT_EQ(RS->GetInt(1), 70000);
         EXPECT_THROW(RS->GetSmall(1), EZSQLException);
         EXPECT_THROW(RS->GetWord(1), EZSQLException);
       }},
      {"number text", "c_str", "'42.00'", [](IZResultSet* RS) { EXPECT_EQ(RS->GetInt(1), 42); }},
  };
  for (const char* Props : {"", "preferprepared=true"}) {
    if (*Props && !Context().Supports(TDriverFeature::ServerPrepared)) continue;
    for (const TCase& Case : Cases) {
      SCOPED_TRACE(std::string(Case.Name) + (*Props ? " (server prepared)" : ""));
      CreateTypeTable(Connection.get());
      Exec(Connection.get(),
           std::string("INSERT INTO conf_types (id, ") + Case.Column + ") VALUES (1, " + Case.Value + ")");
      TStringList Info;
      if (*Props) Info.Add(Props);
      Ref<IZPreparedStatement> Read = Prepare(
          Connection.get(), std::string("SELECT ") + Case.Column + " FROM conf_types WHERE id = ?", &Info);
      Read->SetInt(1, 1);
      Ref<IZResultSet> RS = Read->ExecuteQueryPrepared();
      ASSERT_TRUE(RS->Next());
      Case.Check(RS.get());
      RS->Close();
      Read->Close();
    }
  }
}

// The floating and currency getters over number text, on the forward road
// and through the row cache: the whole text is one number in C's decimal
// syntax with "." as its point (blanks around), or the getter raises the
// conversion error; never 0, nor the part that looked like a number.
// Currency is exact to four places, rounded half away from zero beyond
// them, and raises beyond its range.
TEST_P(ConformanceTest, NumberTextIsReadWholeOrRaises) {
  constexpr double NoNumber = NAN;
  constexpr std::int64_t Raises = INT64_MIN;
  const struct {
    const char* Text;
    double Value;
    std::int64_t Scaled;
  } Cases[] = {{"12.5", 12.5, 125000},
               {" 7 ", 7, 70000},
               {"-1e3", -1000, -10000000},
               {"+2.5E-1", 0.25, 2500},
               {"12.50000000", 12.5, 125000},
               {"12.34567", 12.34567, 123457},
               {"-12.34567", -12.34567, -123457},
               {"1e30", 1e30, Raises},
               {"12abc", NoNumber, Raises},
               {"0x10", NoNumber, Raises},
               {"", NoNumber, Raises},
               {"7\n", NoNumber, Raises},
               {"1,5", NoNumber, Raises},
               {"1,000", NoNumber, Raises},
               {"2E2E", NoNumber, Raises},
               {"1e+-5", NoNumber, Raises}};
  Ref<IZPreparedStatement> Insert = Prepare(Connection.get(), "INSERT INTO conf_types (id, c_str) VALUES (?, ?)");
  int Id = 0;
  for (const auto& Case : Cases) {
    Insert->SetInt(1, ++Id);
    Insert->SetString(2, U16(Case.Text));
    EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  }
  Insert->Close();
  for (const TZResultSetType Type : {rtForwardOnly, rtScrollInsensitive}) {
    Ref<IZPreparedStatement> Read = Prepare(Connection.get(), "SELECT c_str FROM conf_types ORDER BY id");
    Read->SetResultSetType(Type);
    Ref<IZResultSet> RS = Read->ExecuteQueryPrepared();
    for (const auto& Case : Cases) {
      SCOPED_TRACE(std::string("[") + Case.Text + (Type == rtForwardOnly ? "] forward" : "] cached"));
      ASSERT_TRUE(RS->Next());
      if (RS->IsNull(1)) continue;  // a store that keeps the empty text as NULL
      if (std::isnan(Case.Value)) {
        EXPECT_THROW(RS->GetDouble(1), EZSQLException);
        EXPECT_THROW(RS->GetFloat(1), EZSQLException);
        EXPECT_THROW(RS->GetBigDecimal(1), EZSQLException);
      } else {
        EXPECT_EQ(RS->GetDouble(1), Case.Value);
        // Values a binary fraction holds exactly read the same in every width.
        if (Case.Value == static_cast<float>(Case.Value)) {
          EXPECT_EQ(RS->GetFloat(1), static_cast<float>(Case.Value));
          EXPECT_EQ(RS->GetBigDecimal(1), static_cast<Extended>(Case.Value));
        }
      }
      if (Case.Scaled == Raises)
        EXPECT_THROW(RS->GetCurrency(1), EZSQLException);
      else
        EXPECT_EQ(RS->GetCurrency(1).Scaled, Case.Scaled);
    }
    RS->Close();
    Read->Close();
  }
}

// Date and time getters over text: text that is no date reads as NULL;
// midnight and the calendar's first day (both 0) are values.
TEST_P(ConformanceTest, DateTextIsAValueOrNull) {
  struct TCase {
    const char* Text;
    std::function<TDateTime(IZResultSet*)> Get;
    bool Null;
  };
  const auto Date = [](IZResultSet* RS) { return RS->GetDate(1); };
  const auto Time = [](IZResultSet* RS) { return RS->GetTime(1); };
  const auto Stamp = [](IZResultSet* RS) { return RS->GetTimestamp(1); };
  const std::vector<TCase> Cases = {
      {"no date", Date, true},     {"no date", Stamp, true},
      {"1899-12-30", Date, false}, {"1899-12-30 00:00:00", Stamp, false},
      {"00:00:00", Time, false},
  };
  for (const char* Props : {"", "preferprepared=true"}) {
    if (*Props && !Context().Supports(TDriverFeature::ServerPrepared)) continue;
    TStringList Info;
    if (*Props) Info.Add(Props);
    for (const TCase& Case : Cases) {
      SCOPED_TRACE(std::string(Case.Text) + (*Props ? " (server prepared)" : ""));
      CreateTypeTable(Connection.get());
      Exec(Connection.get(),
           std::string("INSERT INTO conf_types (id, c_str) VALUES (1, '") + Case.Text + "')");
      Ref<IZPreparedStatement> Read =
          Prepare(Connection.get(), "SELECT c_str FROM conf_types WHERE id = ?", &Info);
      Read->SetInt(1, 1);
      Ref<IZResultSet> RS = Read->ExecuteQueryPrepared();
      ASSERT_TRUE(RS->Next());
      EXPECT_EQ(Case.Get(RS.get()), 0);
      EXPECT_EQ(RS->WasNull(), Case.Null);
      RS->Close();
      Read->Close();
    }
  }
}

TEST_P(ConformanceTest, TransactionsCommitAndRollBack) {
  if (!Context().Supports(TDriverFeature::Transactions)) GTEST_SKIP() << "no transactions";
  Connection->SetAutoCommit(false);
  Exec(Connection.get(), "INSERT INTO conf_types (id) VALUES (1)");
  Connection->Rollback();
  EXPECT_EQ(CountRows(Connection.get(), "id = 1"), 0);
  Exec(Connection.get(), "INSERT INTO conf_types (id) VALUES (2)");
  Connection->Commit();
  Connection->SetAutoCommit(true);
  Ref<IZConnection> Other = Connect();
  EXPECT_EQ(CountRows(Other.get(), "id = 2"), 1);
}

// The one transaction contract: switching from manual mode to auto-commit
// commits the pending work; closing a connection with pending work rolls it
// back; changing the isolation level neither commits nor discards it (the
// new level governs the transactions that follow). Each case leaves a row
// pending, ends the manual mode its way and tells whether another
// connection then sees the row.
TEST_P(ConformanceTest, TheTransactionContract) {
  if (!Context().Supports(TDriverFeature::Transactions)) GTEST_SKIP() << "no transactions";
  struct TCase {
    const char* Name;
    std::function<void(IZConnection*)> End;
    bool Kept;
  };
  const std::vector<TCase> Cases = {
      {"changing the isolation level then rollback",
       [](IZConnection* C) {
         ChangeIsolationLevel(C);
         C->Rollback();
       },
       false},
      {"changing the isolation level then commit",
       [](IZConnection* C) {
         ChangeIsolationLevel(C);
         C->Commit();
       },
       true},
      {"changing the isolation level then closing",
       [](IZConnection* C) {
         ChangeIsolationLevel(C);
         C->Close();
       },
       false},
      {"switching to auto-commit", [](IZConnection* C) { C->SetAutoCommit(true); }, true},
      {"closing", [](IZConnection* C) { C->Close(); }, false},
      {"commit then close",
       [](IZConnection* C) {
         C->Commit();
         C->Close();
       },
       true},
      {"rollback then switching to auto-commit",
       [](IZConnection* C) {
         C->Rollback();
         C->SetAutoCommit(true);
       },
       false},
  };
  int Id = 0;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ++Id;
    Ref<IZConnection> Worker = Connect();
    Worker->SetAutoCommit(false);
    Exec(Worker.get(), "INSERT INTO conf_types (id) VALUES (" + std::to_string(Id) + ")");
    Case.End(Worker.get());
    Worker.reset();
    // A new connection: its view starts after the worker ended.
    Ref<IZConnection> Observer = Connect();
    EXPECT_EQ(CountRows(Observer.get(), "id = " + std::to_string(Id)), Case.Kept ? 1 : 0);
  }
}

// Commit and Rollback have no transaction to end in auto-commit mode: they
// raise and change nothing.
TEST_P(ConformanceTest, CommitAndRollbackRaiseInAutoCommitMode) {
  if (!Context().Supports(TDriverFeature::Transactions)) GTEST_SKIP() << "no transactions";
  ASSERT_TRUE(Connection->GetAutoCommit());
  for (const auto& [Name, End] : std::vector<std::pair<const char*, std::function<void()>>>{
           {"commit", [&] { Connection->Commit(); }}, {"rollback", [&] { Connection->Rollback(); }}}) {
    SCOPED_TRACE(Name);
    try {
      End();
      ADD_FAILURE() << "no exception";
    } catch (const EZSQLException& E) {
      EXPECT_STREQ(E.what(), "Invalid operation in AutoCommit mode");
    }
    EXPECT_TRUE(Connection->GetAutoCommit());
  }
  Exec(Connection.get(), "INSERT INTO conf_types (id) VALUES (1)");
  Ref<IZConnection> Observer = Connect();
  EXPECT_EQ(CountRows(Observer.get(), "id = 1"), 1);
}

// A pooled connection is lent again as a fresh session: nothing its last
// borrower left in the session reaches the next one. One connection at most
// in the pool, so that every borrower gets the same one.
TEST_P(ConformanceTest, APooledConnectionIsLentWithAFreshSession) {
  if (Context().SessionStateSQL.empty()) GTEST_SKIP() << "no session state to probe";
  RegisterPooledConnectionDriver();
  ASSERT_EQ(Url.rfind("zdbc:", 0), 0u) << Url;
  const UnicodeString PooledUrl = U16("zdbc:pooled." + Url.substr(5) + ";MaxConnections=1");
  for (int Borrower = 1; Borrower <= 3; ++Borrower) {
    SCOPED_TRACE(Borrower);
    Ref<IZConnection> Pooled = DriverManager()->GetConnection(PooledUrl);
    auto Fresh = [&] {
      Ref<IZResultSet> RS = Select(Pooled.get(), Context().FreshSessionSQL);
      return RS->Next() ? RS->GetInt(1) : -1;
    };
    EXPECT_TRUE(Pooled->GetAutoCommit());
    EXPECT_EQ(Fresh(), 1);
    Ref<IZStatement> Statement = Pooled->CreateStatement();
    Statement->Execute(U16(Sql(Context().SessionStateSQL)));
    Statement->Close();
    EXPECT_EQ(Fresh(), 0) << "the probe sees the state it is to see";
    Pooled->SetAutoCommit(false);
    Pooled->Close();
  }
  UnregisterPooledConnectionDriver();
}

// A statement the caller gave is run or refused, never skipped: a text of
// two statements runs both or raises, and the error of the second is raised.
TEST_P(ConformanceTest, EveryStatementOfATextRunsOrTheCallRaises) {
  Ref<IZConnection> Multi = Connect(Context().SeveralResultsProperties);
  Ref<IZStatement> Statement = Multi->CreateStatement();
  bool Raised = false;
  try {
    Statement->ExecuteUpdate(
        U16(Sql("INSERT INTO conf_types (id) VALUES (1); INSERT INTO conf_types (id) VALUES (2)")));
  } catch (const EZSQLException&) {
    Raised = true;
  }
  const int Rows = CountRows(Multi.get(), "id IN (1, 2)");
  EXPECT_TRUE(Rows == 2 || (Raised && Rows < 2)) << Rows << " rows, raised " << Raised;
  EXPECT_THROW(
      Statement->ExecuteUpdate(U16(Sql("INSERT INTO conf_types (id) VALUES (3); " + Context().InvalidSQL))),
      EZSQLException);
  Statement->Close();
  // The connection goes on working after the refused text.
  EXPECT_GE(CountRows(Multi.get(), "1=1"), 0);
}

TEST_P(ConformanceTest, SeveralResultsOfOneCall) {
  if (!Context().Supports(TDriverFeature::SeveralResults)) GTEST_SKIP() << "one result per call";
  Ref<IZConnection> Multi = Connect(Context().SeveralResultsProperties);
  Exec(Multi.get(), "INSERT INTO conf_types (id, c_int) VALUES (1, 10)");
  Ref<IZStatement> Statement = Multi->CreateStatement();
  EXPECT_FALSE(Statement->Execute(U16(Sql(Context().SeveralResultsSQL))));
  EXPECT_EQ(Statement->GetUpdateCount(), 1);
  ASSERT_TRUE(Statement->GetMoreResults());
  Ref<IZResultSet> RS = Statement->GetResultSet();
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 11);
  EXPECT_FALSE(Statement->GetMoreResults());
  Statement->Close();
}

// Updates, inserts and deletes posted through an updatable result set reach
// the table. The catalog tells which columns can be written.
TEST_P(ConformanceTest, EditsAreWrittenBackThroughTheResolver) {
  if (!Context().Supports(TDriverFeature::Catalog)) GTEST_SKIP() << "no catalog";
  // One row per statement: not every server takes several rows in VALUES.
  Exec(Connection.get(), "INSERT INTO conf_types (id, c_int, c_str) VALUES (1, 1, 'one')");
  Exec(Connection.get(), "INSERT INTO conf_types (id, c_int, c_str) VALUES (2, 2, 'two')");
  Ref<IZPreparedStatement> Statement =
      Prepare(Connection.get(), "SELECT id, c_int, c_str FROM conf_types ORDER BY id");
  Statement->SetResultSetConcurrency(rcUpdatable);
  Statement->SetResultSetType(rtScrollInsensitive);
  Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
  ASSERT_EQ(RS->GetConcurrency(), rcUpdatable);
  ASSERT_TRUE(RS->Next());
  RS->UpdateString(3, u"uno");
  RS->UpdateRow();
  ASSERT_TRUE(RS->Next());
  RS->DeleteRow();
  RS->MoveToInsertRow();
  RS->UpdateInt(1, 3);
  RS->UpdateInt(2, 3);
  RS->UpdateString(3, u"tres");
  RS->InsertRow();
  RS->Close();
  Ref<IZConnection> Other = Connect();
  EXPECT_EQ(CountRows(Other.get(), "id = 1 AND c_str = 'uno'"), 1);
  EXPECT_EQ(CountRows(Other.get(), "id = 2"), 0);
  EXPECT_EQ(CountRows(Other.get(), "id = 3 AND c_str = 'tres'"), 1);
}

namespace {

using TContent = std::vector<std::vector<std::string>>;

// The whole table as the server's text, each row led by "T" for the case's
// row and "F" for the others, in a fixed order.
TContent ReachContent(IZConnection* Connection, const TRowReachCase& Case,
                      const std::function<Ref<IZResultSet>(IZConnection*, const std::string&)>& Select) {
  Ref<IZResultSet> RS = Select(Connection, "SELECT CASE WHEN " + Case.Row + " THEN 'T' ELSE 'F' END, " +
                                               Case.Content + " FROM conf_types_reach");
  TContent Rows;
  const int Columns = RS->GetMetaData()->GetColumnCount();
  while (RS->Next()) {
    std::vector<std::string> Row;
    for (int I = 1; I <= Columns; ++I) Row.push_back(RS->IsNull(I) ? "NULL" : U8(RS->GetString(I)));
    Rows.push_back(Row);
  }
  RS->Close();
  std::sort(Rows.begin(), Rows.end());
  return Rows;
}

// What the table holds after the case's row alone was edited or deleted.
TContent ReachedAlone(TContent Rows, bool Delete) {
  for (auto Row = Rows.begin(); Row != Rows.end(); ++Row) {
    if ((*Row)[0] != "T") continue;
    if (Delete) {
      Rows.erase(Row);
    } else {
      Row->back() = "edited";
    }
    break;
  }
  std::sort(Rows.begin(), Rows.end());
  return Rows;
}

}  // namespace

// The case's table afresh, and its content.
TContent ConformanceTest::CreateReachTable(const TRowReachCase& Case) {
  try {
    Exec(Connection.get(), "DROP TABLE conf_types_reach");
  } catch (const std::exception&) {
    // Not there yet.
  }
  Exec(Connection.get(), Case.DDL);
  for (const std::string& Row : Case.Rows) Exec(Connection.get(), Row);
  // The table of the last case had the same name: its columns are asked anew.
  Connection->GetMetadata()->ClearCache();
  return ReachContent(Connection.get(), Case,
                      [this](IZConnection* C, const std::string& SQL) { return Select(C, SQL); });
}

Ref<IZPreparedStatement> ConformanceTest::PrepareReachEdits(const TRowReachCase& Case) {
  TStringList Info;
  if (!Case.Properties.empty()) Info.Add(Case.Properties);
  Ref<IZPreparedStatement> Statement = Prepare(Connection.get(), Case.Select, &Info);
  Statement->SetResultSetConcurrency(rcUpdatable);
  Statement->SetResultSetType(rtScrollInsensitive);
  return Statement;
}

void ConformanceTest::CheckRowReach(const TRowReachCase& Case, bool Delete, bool AutoCommit) {
  const auto Query = [this](IZConnection* C, const std::string& SQL) { return Select(C, SQL); };
  const TContent Before = CreateReachTable(Case);
  ASSERT_EQ(std::count_if(Before.begin(), Before.end(), [](const auto& Row) { return Row[0] == "T"; }), 1)
      << "the case's condition finds one row";
  std::string Error;
  {
    Ref<IZPreparedStatement> Statement = PrepareReachEdits(Case);
    Connection->SetAutoCommit(AutoCommit);
    Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->MoveAbsolute(Case.Position));
    try {
      if (Delete) {
        RS->DeleteRow();
      } else {
        RS->UpdateString(1, u"edited");
        RS->UpdateRow();
      }
    } catch (const std::exception& E) {
      Error = E.what();
    }
    RS->Close();
    Statement->Close();
    EXPECT_EQ(Connection->GetAutoCommit(), AutoCommit) << "the post left the transaction mode as it was";
    if (!AutoCommit) {
      Connection->Commit();
      Connection->SetAutoCommit(true);
    }
  }
  Ref<IZConnection> Other = Connect();
  const TContent After = ReachContent(Other.get(), Case, Query);
  Other->Close();
  if (Case.Refusal.empty()) {
    EXPECT_EQ(Error, "");
    EXPECT_EQ(After, ReachedAlone(Before, Delete));
  } else {
    EXPECT_NE(Error.find(Case.Refusal), std::string::npos) << Error;
    EXPECT_EQ(After, Before) << "a refused post wrote nothing";
  }
  Exec(Connection.get(), "DROP TABLE conf_types_reach");
}

// One result set deletes the case's row, then every other row: each
// statement's WHERE is its own row's (one kept from an earlier row would
// find another, or none).
void ConformanceTest::CheckDeletesInTurn(const TRowReachCase& Case) {
  const std::size_t Rows = CreateReachTable(Case).size();
  {
    // Let go of before the table is dropped (its statements hold it).
    Ref<IZPreparedStatement> Statement = PrepareReachEdits(Case);
    Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->MoveAbsolute(Case.Position));
    RS->DeleteRow();
    std::size_t Deleted = 1;
    RS->BeforeFirst();
    while (RS->Next())
      if (!RS->RowDeleted()) {
        RS->DeleteRow();
        ++Deleted;
      }
    EXPECT_EQ(Deleted, Rows);
    RS->Close();
    Statement->Close();
  }
  Ref<IZConnection> Other = Connect();
  EXPECT_EQ(ReachContent(Other.get(), Case,
                         [this](IZConnection* C, const std::string& SQL) { return Select(C, SQL); }),
            TContent());
  Other->Close();
  Exec(Connection.get(), "DROP TABLE conf_types_reach");
}

// An edit or delete reaches its own row and no other, whatever the row
// holds; where the row cannot be found exactly the post is refused and
// nothing is written, in either transaction mode. The server's own text of
// the table after each post is the oracle.
TEST_P(ConformanceTest, AnEditReachesOnlyItsOwnRow) {
  if (Context().RowReachCases.empty()) GTEST_SKIP() << "no cases";
  for (const TRowReachCase& Case : Context().RowReachCases)
    for (const bool Delete : {false, true})
      for (const bool AutoCommit : {true, false}) {
        SCOPED_TRACE(Case.Name + (Delete ? ", delete" : ", edit") + (AutoCommit ? ", auto-commit" : ", manual"));
        CheckRowReach(Case, Delete, AutoCommit);
      }
  for (const TRowReachCase& Case : Context().RowReachCases)
    if (Case.Refusal.empty()) {
      SCOPED_TRACE(Case.Name + ", every row deleted, this one first");
      CheckDeletesInTurn(Case);
    }
}

// A table dropped and made again with another key through the same
// connection: the connection forgets the key it had learnt, and the edit of
// a row finds that row alone by the new key (the old one reached two rows).
// The other connection's count is the oracle.
TEST_P(ConformanceTest, AnEditFindsItsRowByTheKeyOfATableMadeAgain) {
  const auto Create = [&](const std::string& Key) {
    Exec(Connection.get(), "CREATE TABLE conf_types_remade (a INT NOT NULL, b INT NOT NULL, v VARCHAR(20), "
                           "PRIMARY KEY (" + Key + "))");
  };
  const auto Insert = [&](const std::string& Values) {
    Exec(Connection.get(), "INSERT INTO conf_types_remade VALUES (" + Values + ")");
  };
  const auto EditFirst = [&] {
    Ref<IZPreparedStatement> Statement =
        Prepare(Connection.get(), "SELECT a, b, v FROM conf_types_remade ORDER BY a, b");
    Statement->SetResultSetConcurrency(rcUpdatable);
    Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
    std::string Error;
    try {
      RS->Next();
      RS->UpdateString(3, u"edited");
      RS->UpdateRow();
    } catch (const std::exception& E) {
      Error = E.what();
    }
    RS->Close();
    Statement->Close();
    return Error;
  };
  try {
    Exec(Connection.get(), "DROP TABLE conf_types_remade");
  } catch (const std::exception&) {
    // It was not there.
  }
  Create("a");
  Insert("1, 1, 'x'");
  ASSERT_EQ(EditFirst(), "");
  Exec(Connection.get(), "DROP TABLE conf_types_remade");
  Create("a, b");
  Insert("1, 1, 'x'");
  Insert("1, 2, 'y'");
  EXPECT_EQ(EditFirst(), "");
  Ref<IZConnection> Other = Connect();
  Ref<IZResultSet> RS = Select(Other.get(), "SELECT a, b FROM conf_types_remade WHERE v = 'edited'");
  std::vector<std::string> Edited;
  while (RS->Next()) Edited.push_back(U8(RS->GetString(1)) + "," + U8(RS->GetString(2)));
  RS->Close();
  Other->Close();
  EXPECT_EQ(Edited, std::vector<std::string>{"1,1"});
  Exec(Connection.get(), "DROP TABLE conf_types_remade");
}

TEST_P(ConformanceTest, InsertedRowsGetTheirGeneratedKey) {
  if (!Context().Supports(TDriverFeature::AutoIncrementFill)) GTEST_SKIP() << "no generated keys";
  Exec(Connection.get(), "INSERT INTO conf_types (id, c_str) VALUES (100, 'seed')");
  Ref<IZPreparedStatement> Statement = Prepare(Connection.get(), "SELECT id, c_str FROM conf_types");
  Statement->SetResultSetConcurrency(rcUpdatable);
  Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
  RS->MoveToInsertRow();
  RS->UpdateString(2, u"generated");
  RS->InsertRow();
  EXPECT_GT(RS->GetInt(1), 100);
  const int Id = RS->GetInt(1);
  RS->Close();
  EXPECT_EQ(CountRows(Connection.get(), "c_str = 'generated' AND id = " + std::to_string(Id)), 1);
}

// Names are asked for and compared as the database stores the unquoted
// names of the DDL (upper case on some servers), through the metadata's own
// normalisation, as a user of the library does.
TEST_P(ConformanceTest, CatalogKnowsTheTypeTable) {
  if (!Context().Supports(TDriverFeature::Catalog)) GTEST_SKIP() << "no catalog";
  Ref<IZDatabaseMetadata> Metadata = Connection->GetMetadata();
  auto Stored = [&](const std::string& Name) { return U8(Metadata->NormalizePatternCase(U16(Name))); };
  Ref<IZResultSet> Tables = Metadata->GetTables(u"", u"", U16(TypeTable()), {});
  ASSERT_TRUE(Tables->Next());
  EXPECT_EQ(U8(Tables->GetStringByName(u"TABLE_NAME")), Stored(TypeTable()));
  // A table pattern: the name's wildcard characters ("_") escaped.
  Ref<IZResultSet> Columns =
      Metadata->GetColumns(u"", u"", Metadata->AddEscapeCharToWildcards(U16(Stored(TypeTable()))), u"");
  std::vector<std::string> Names;
  while (Columns->Next()) Names.push_back(U8(Columns->GetStringByName(u"COLUMN_NAME")));
  std::vector<std::string> Expected;
  for (const char* Name : {"id", "c_int", "c_big", "c_dbl", "c_dec", "c_str", "c_date", "c_time", "c_ts",
                           "c_bool", "c_blob", "c_clob"})
    Expected.push_back(Stored(Name));
  EXPECT_EQ(Names, Expected);
  Ref<IZResultSet> Keys = Metadata->GetPrimaryKeys(u"", u"", U16(Stored(TypeTable())));
  ASSERT_TRUE(Keys->Next());
  EXPECT_EQ(U8(Keys->GetStringByName(u"COLUMN_NAME")), Stored("id"));
}

}  // namespace tmx::test
