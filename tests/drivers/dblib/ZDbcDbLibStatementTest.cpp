// DB-Library statements through the TDS responder: the literals composed
// into batches, the results of a batch in order, result sets of every type
// read back, and remote procedure calls with typed parameters, output values
// and return status.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/classes/DateUtils.h"
#include "src/dbc/ZDbcResultSet.h"
#include "tests/drivers/dblib/DbLibTestSupport.h"

namespace tmx::test {
namespace {

// The tests run statements against an in-process TDS responder and look at both ends: the batch or
// procedure call that arrived there, and the values read back from a prepared answer. A test
// installs a handler with OnBatch or OnRpc, executes, and then compares. Refusals are checked by
// counting what the responder has received, which must not grow. Dates are TDateTime values, days
// since 1899-12-30 with the time as a fraction, so 45351 is 2024-02-29.
constexpr TDateTime Date20240229 = 45351;
constexpr TDateTime Time133007 = (13 * 3600 + 30 * 60 + 7) / 86400.0;

// Base fixture for SQL Server connections. The responder is declared before the connection and so
// outlives it while the connection closes.
class DbLibStatementTest : public ::testing::Test {
 protected:
  // The virtual Properties is called from SetUp, when the object is fully built, so a derived
  // fixture's override takes effect and can change the connection URL.
  void SetUp() override { Connection = Connect(DbLibUrl(Responder, Properties())); }
  virtual std::string Properties() const { return {}; }
  // The batch the responder received for the next execution of Statement.
  std::string SentBy(const std::function<void()>& Execute) {
    // The index of the next batch is fixed before Execute runs, so the first batch sent by it is
    // returned even if others follow. If nothing was sent, a readable text comes back that fails
    // the comparison.
    const std::size_t Before = Responder.Batches().size();
    Execute();
    const auto Batches = Responder.Batches();
    return Batches.size() > Before ? Batches[Before] : std::string("(nothing sent)");
  }

  TdsResponder Responder;
  Ref<IZConnection> Connection;
};

TEST_F(DbLibStatementTest, ParametersBecomeLiteralsThatCannotMergeWithTheirNeighbours) {
  Ref<IZPreparedStatement> S =
      Connection->PrepareStatement(u"INSERT INTO t VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
  S->SetString(1, u"O'Brien");
  S->SetInt(2, -5);
  S->SetDouble(3, 0.1);
  S->SetBytes(4, TBytes{0x0A, 0xFF});
  S->SetNull(5, stInteger);
  S->SetBoolean(6, true);
  S->SetDate(7, Date20240229);
  S->SetTimestamp(8, Date20240229 + Time133007);
  S->SetLong(9, 9223372036854775807LL);
  // An empty byte array is written as NULL, the same as the typed null of parameter 5.
  S->SetBytes(10, TBytes{});
  S->SetDouble(11, -1.25e300);
  // The float is written with the digits a float needs: 0.1f gives 0.1 and not the longer
  // expansion it has as a double.
  S->SetFloat(12, 0.1f);
  EXPECT_EQ(SentBy([&] { S->ExecuteUpdatePrepared(); }),
            "INSERT INTO t VALUES (N'O''Brien',-5,0.1,0x0AFF,NULL,1,'20240229','2024-02-29T13:30:07.000',"
            "9223372036854775807,NULL,-1.25e+300,0.1)");
  // Two neighbours that could merge with a literal. After a minus sign -5 needs a space, because
  // -- starts a comment and would swallow the rest of the line. After an N in the statement the
  // string literal must not bring a second N of its own.
  Ref<IZPreparedStatement> Minus = Connection->PrepareStatement(u"SELECT 1-?, N?");
  Minus->SetInt(1, -5);
  Minus->SetString(2, u"x");
  EXPECT_EQ(SentBy([&] { Minus->ExecuteUpdatePrepared(); }), "SELECT 1- -5, N'x'");
}

TEST_F(DbLibStatementTest, ParametersWithoutALiteralAreRefusedBeforeAnythingIsSent) {
  Ref<IZPreparedStatement> S = Connection->PrepareStatement(u"SELECT ?");
  // Taken once for both attempts: the final comparison shows that neither the NaN nor the text
  // with a zero character led to a batch.
  const std::size_t Before = Responder.Batches().size();
  S->SetDouble(1, std::nan(""));
  EXPECT_THROW(S->ExecuteUpdatePrepared(), EZSQLException);
  // The array has no terminator and holds a zero in the middle, so the length 3 is passed
  // explicitly; a length found by searching for the zero would be 1.
  const char Zero[] = {'a', '\0', 'b'};
  S->SetBlob(1, stAsciiStream, TZAbstractBlob::CreateWithData(Zero, 3));
  EXPECT_NE(MessageOf([&] { S->ExecuteUpdatePrepared(); }).find("Character 0x00 is not allowed"), std::string::npos);
  EXPECT_EQ(Responder.Batches().size(), Before);
}

// Repeats the base fixture with a single-byte code page in the URL.
class DbLibLatin1StatementTest : public DbLibStatementTest {
 protected:
  std::string Properties() const override { return "codepage=ISO-8859-1"; }
};

// The library converts the batch from the connection's character set: a
// literal written in another one would arrive garbled.
TEST_F(DbLibLatin1StatementTest, LiteralsAreWrittenInTheConnectionsCodePage) {
  Ref<IZPreparedStatement> S = Connection->PrepareStatement(u"UPDATE t SET name = ?");
  S->SetString(1, u"Jos\u00e9 Mu\u00f1oz");
  // The recorded batch is compared as UTF-8, so the accented letters show as two bytes each
  // although the connection's code page has them in one. The literal has no N prefix, unlike the
  // strings on the default connection.
  EXPECT_EQ(SentBy([&] { S->ExecuteUpdatePrepared(); }), "UPDATE t SET name = 'Jos\xc3\xa9 Mu\xc3\xb1oz'");
}

TEST_F(DbLibStatementTest, TheResultsOfABatchComeInOrder) {
  Responder.OnBatch([](const std::string& Sql) {
    if (Sql.rfind("UPDATE", 0) == 0) {
      // One batch gives an update count of 3 and then a result set with the rows 11 and 12. The
      // statement methods below each look at this sequence in their own way.
      TdsAnswer A = TdsResponder::Done(3);
      A.Statements.push_back({{}, TdsResultSet{{IntColumn("c")}, {{TdsValue::Of(11)}, {TdsValue::Of(12)}}}, {}});
      return A;
    }
    return TdsResponder::Done();
  });
  Ref<IZStatement> S = Connection->CreateStatement();
  EXPECT_EQ(S->ExecuteUpdate(u"UPDATE t SET c = c + 1 SELECT c FROM t"), 3);
  // ExecuteQuery passes over the count and returns the first result set. One of its two rows is
  // left unread, and the next execution on the same statement must cope with that.
  Ref<IZResultSet> RS = S->ExecuteQuery(u"UPDATE t SET c = c + 1 SELECT c FROM t");
  ASSERT_TRUE(RS);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 11);
  // Execute returns false because the first result is a count. GetMoreResults then moves to the
  // rows and returns true.
  EXPECT_FALSE(S->Execute(u"UPDATE t SET c = c + 1 SELECT c FROM t"));
  EXPECT_EQ(S->GetUpdateCount(), 3);
  ASSERT_TRUE(S->GetMoreResults());
  RS = S->GetResultSet();
  ASSERT_TRUE(RS->Next() && RS->Next());
  EXPECT_EQ(RS->GetInt(1), 12);
  // The end of the results is the pair of false and a count of -1; false alone could also mean
  // another count.
  EXPECT_FALSE(S->GetMoreResults());
  EXPECT_EQ(S->GetUpdateCount(), -1);
  // A batch that yields no count reports none, not the previous one's.
  EXPECT_EQ(S->ExecuteUpdate(u"SET NOCOUNT ON"), -1);
  EXPECT_EQ(S->GetUpdateCount(), -1);
}

TEST_F(DbLibStatementTest, ResultSetsOfEveryTypeReadBack) {
  // Holds two-byte letters, a quote and a character beyond the 16-bit range, which takes a
  // surrogate pair in UTF-16. The literal is split before the d because a hex escape takes as many
  // hex digits as follow, and d is one.
  const std::string Text = "\xc3\xbcn\xc3\xaf'c\xc3\xb6" "d\xc3\xa9 \xf0\x9f\x98\x80";
  std::string Big(70000, '\0');
  // Since 7 and 256 have no common factor, the pattern runs through every byte value, zero
  // included. At 70000 bytes the image is also longer than a 16-bit length can express.
  for (std::size_t I = 0; I < Big.size(); ++I) Big[I] = static_cast<char>(I * 7 % 256);
  std::string LongText;
  // Each line starts with a two-byte and a three-byte character at shifting offsets, so a
  // conversion done in pieces would be caught if it cut a character in two.
  for (int I = 0; I < 3000; ++I) LongText += "\xc3\xa4\xe2\x82\xac line " + std::to_string(I) + "\n";
  const std::string Guid("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10", 16);
  TdsResultSet R;
  // The column order is the index used by the getters below, so a column added in the middle
  // shifts every check after it. For the integers the width alone selects the type.
  R.Columns = {IntColumn("tiny", 1),
               IntColumn("small", 2),
               IntColumn("int", 4),
               IntColumn("big", 8),
               {"bit", TdsType::BitN, 1},
               {"dbl", TdsType::FloatN, 8},
               {"real", TdsType::FloatN, 4},
               {"money", TdsType::MoneyN, 8},
               {"ts", TdsType::DateTimeN, 8},
               {"dec", TdsType::DecimalN, 17, 10, 2},
               TextColumn("str", 100),
               TextColumn("padded", 100),
               {"bin", TdsType::VarBinary, 100},
               {"img", TdsType::Image, 0},
               {"ntext", TdsType::NText, 0},
               {"guid", TdsType::Guid, 16},
               TextColumn("empty", 10)};
  // Mostly values at the edge of their type: 200 fits a tiny column just when it is unsigned.
  // Money counts ten-thousandths, so 123456789100 is 12345678.91, and the decimal with scale 2
  // reaches the same amount from 1234567891. The timestamp is lowered by 2 because the responder
  // counts days from 1900-01-01, which is day 2 of a TDateTime: 45351 becomes 45349.
  R.Rows.push_back({TdsValue::Of(200), TdsValue::Of(-32768), TdsValue::Of(-2147483647 - 1),
                    TdsValue::Of(9223372036854775807LL), TdsValue::Of(1), TdsValue::OfFloat(-1.25e300),
                    TdsValue::OfFloat(0.5), TdsValue::Of(123456789100LL),
                    TdsValue::OfFloat(Date20240229 - 2 + Time133007), TdsValue::Of(1234567891),
                    TdsValue::OfText(Text), TdsValue::OfText("ab  "), TdsValue::OfText(std::string("\x0A\xFF", 2)),
                    TdsValue::OfText(Big), TdsValue::OfText(LongText), TdsValue::OfText(Guid), TdsValue::OfText("")});
  // A second row of default values, as many as there are columns, arrives as NULL in each of them.
  R.Rows.push_back(std::vector<TdsValue>(R.Columns.size()));
  Responder.OnBatch([R](const std::string&) { return TdsResponder::Rows(R); });
  // The statement has no variable of its own, so its reference ends with this line and the result
  // set must remain readable without it.
  Ref<IZResultSet> RS = Connection->CreateStatement()->ExecuteQuery(u"SELECT * FROM types");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetLong(1), 200);
  EXPECT_EQ(RS->GetInt(2), -32768);
  EXPECT_EQ(RS->GetInt(3), -2147483647 - 1);
  EXPECT_EQ(RS->GetLong(4), 9223372036854775807LL);
  EXPECT_TRUE(RS->GetBoolean(5));
  EXPECT_EQ(RS->GetDouble(6), -1.25e300);
  EXPECT_EQ(RS->GetFloat(7), 0.5f);
  EXPECT_EQ(RS->GetCurrency(8).Scaled, 123456789100LL);
  // The tolerance of 1e-8 days is a little under a millisecond.
  EXPECT_NEAR(RS->GetTimestamp(9), Date20240229 + Time133007, 1e-8);
  EXPECT_DOUBLE_EQ(RS->GetDouble(10), 12345678.91);
  EXPECT_EQ(U8(RS->GetString(11)), Text);
  // Trailing spaces belong to the value and must survive the trip.
  EXPECT_EQ(U8(RS->GetString(12)), "ab  ");
  EXPECT_EQ(RS->GetBytes(13), (TBytes{0x0A, 0xFF}));
  EXPECT_EQ(RS->GetBytes(14), TBytes(Big.begin(), Big.end()));
  EXPECT_EQ(U8(RS->GetString(15)), LongText);
  // Just the length is checked: 32 hex digits, four hyphens and two braces make 38.
  EXPECT_EQ(U8(RS->GetString(16)).size(), 38u);
  // An empty string is a value and not NULL. The library reports a length of 0 for both, so this
  // case needs its own check next to the NULL row below.
  EXPECT_FALSE(RS->IsNull(17));
  EXPECT_EQ(U8(RS->GetString(17)), "");
  ASSERT_TRUE(RS->Next());
  for (int I = 1; I <= 17; ++I) EXPECT_TRUE(RS->IsNull(I)) << I;
  EXPECT_FALSE(RS->Next());
  // The metadata is still available after the last row has been read.
  Ref<IZResultSetMetadata> Meta = RS->GetMetaData();
  EXPECT_EQ(U8(Meta->GetColumnLabel(4)), "big");
  EXPECT_EQ(Meta->GetColumnType(4), stLong);
  EXPECT_EQ(Meta->GetColumnType(5), stBoolean);
  EXPECT_EQ(Meta->GetColumnType(8), stCurrency);
  EXPECT_EQ(Meta->GetColumnType(9), stTimestamp);
  EXPECT_EQ(Meta->GetColumnType(14), stBinaryStream);
}

// Numbers of every kind read the same under the operators' locale (the
// locale run of this test sets pt_BR, "," as its decimal separator): the
// library's own conversions to text and to floating values follow the C
// library's numeric locale.
TEST_F(DbLibStatementTest, NumbersReadWithADotWhateverTheDesktopLocale) {
  TdsResultSet R;
  R.Columns = {{"dbl", TdsType::FloatN, 8}, {"real", TdsType::FloatN, 4}, {"money", TdsType::MoneyN, 8},
               {"dec", TdsType::DecimalN, 17, 10, 2}, TextColumn("str", 100)};
  // The decimal has scale 2, so 9999999999 is 99999999.99. The string column is there because
  // turning text into a number also depends on the separator: under a comma locale the C functions
  // would stop at the dot of 12.75 and give 12.
  R.Rows.push_back({TdsValue::OfFloat(-1.25), TdsValue::OfFloat(0.5), TdsValue::Of(123456789100LL),
                    TdsValue::Of(9999999999), TdsValue::OfText("12.75")});
  Responder.OnBatch([R](const std::string&) { return TdsResponder::Rows(R); });
  Ref<IZResultSet> RS = Connection->CreateStatement()->ExecuteQuery(u"SELECT * FROM numbers");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(U8(RS->GetString(1)), "-1.25");
  EXPECT_EQ(U8(RS->GetString(2)), "0.5");
  EXPECT_EQ(U8(RS->GetString(3)), "12345678.91");
  EXPECT_EQ(U8(RS->GetString(4)), "99999999.99");
  EXPECT_EQ(U8(RS->GetString(5)), "12.75");
  const double Doubles[] = {-1.25, 0.5, 12345678.91, 99999999.99, 12.75};
  for (int I = 1; I <= 5; ++I) {
    EXPECT_DOUBLE_EQ(RS->GetDouble(I), Doubles[I - 1]) << I;
    // The expected value is narrowed to float first, as a float cannot hold all the digits of
    // 12345678.91.
    EXPECT_FLOAT_EQ(RS->GetFloat(I), static_cast<float>(Doubles[I - 1])) << I;
  }
  // Currency is scaled by 10000, so 99999999.99 is 999999999900 and the text 12.75 gives 127500.
  EXPECT_EQ(RS->GetCurrency(4).Scaled, 999999999900LL);
  EXPECT_EQ(RS->GetCurrency(5).Scaled, 127500LL);
}

// Column details come from the catalog only when asked for, after the batch's
// results are all read: the process takes no command while it holds results.
// Date-times on both sides of 1899-12-30 read as themselves: before it a
// TDateTime subtracts the time of day, which the day's number plus the time
// would turn into the day after.
TEST_F(DbLibStatementTest, DateTimesBeforeTheEpochKeepTheirDay) {
  struct TCase {
    int Year, Month, Day, Hour, Minute;
  };
  // The second case shows the rule: 1899-12-29 06:00 is day -1 and a quarter, stored as -1.25.
  // Adding the time instead gives -0.75, which reads as 18:00 on 1899-12-30, the moment of the
  // third case. The last case lies on the first day a datetime column can hold.
  const TCase Cases[] = {{1800, 1, 1, 12, 0}, {1899, 12, 29, 6, 0}, {1899, 12, 30, 18, 0},
                         {1900, 1, 1, 12, 30}, {1753, 1, 1, 23, 59}};
  TdsResultSet R;
  R.Columns = {{"ts", TdsType::DateTimeN, 8}};
  for (const TCase& C : Cases) {
    // The responder takes days since 1900-01-01 with the time of day as
    // their fraction.
    const double Days = EncodeDate(C.Year, C.Month, C.Day) - EncodeDate(1900, 1, 1);
    // On this side the fraction is added for early dates too: 1899-12-29 06:00 is -3 + 0.25, so
    // -2.75 is sent. The driver has to turn that into the TDateTime form.
    R.Rows.push_back({TdsValue::OfFloat(Days + (C.Hour * 60 + C.Minute) / 1440.0)});
  }
  Responder.OnBatch([R](const std::string&) { return TdsResponder::Rows(R); });
  Ref<IZResultSet> RS = Connection->CreateStatement()->ExecuteQuery(u"SELECT ts FROM t");
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Year) + "-" + std::to_string(C.Month) + "-" + std::to_string(C.Day));
    ASSERT_TRUE(RS->Next());
    EXPECT_NEAR(RS->GetTimestamp(1), EncodeDateTime(C.Year, C.Month, C.Day, C.Hour, C.Minute, 0, 0), 1e-8);
    // The date alone must be the same day, without a trace of the time.
    EXPECT_EQ(RS->GetDate(1), EncodeDate(C.Year, C.Month, C.Day));
  }
}

TEST_F(DbLibStatementTest, TheCatalogIsNotAskedWhileResultsArePending) {
  Responder.OnBatch([](const std::string& Sql) {
    // Catalog queries would get an empty answer, so a premature one shows up in the count of
    // batches below and not as a failed call.
    if (Sql.find("sp_columns") != std::string::npos || Sql.find("syscolumns") != std::string::npos)
      return TdsResponder::Done();
    // The first result is a numeric column of 19 digits without scale, and a second result set
    // waits behind it.
    TdsAnswer A = TdsResponder::Rows({{{"n", TdsType::NumericN, 17, 19, 0}}, {{TdsValue::Of(12)}}});
    A.Statements.push_back({{}, TdsResultSet{{IntColumn("m")}, {{TdsValue::Of(2)}}}, {}});
    return A;
  });
  Ref<IZStatement> S = Connection->CreateStatement();
  const std::size_t Before = Responder.Batches().size();
  ASSERT_TRUE(S->Execute(u"SELECT n FROM t"));
  // Exactly one more batch: the statement itself, with no catalog query after it.
  EXPECT_EQ(Responder.Batches().size(), Before + 1);
  Ref<IZResultSet> RS = S->GetResultSet();
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetLong(1), 12);
  // The second result set is still intact after the first was opened and read.
  ASSERT_TRUE(S->GetMoreResults());
  ASSERT_TRUE(S->GetResultSet()->Next());
  EXPECT_EQ(S->GetResultSet()->GetInt(1), 2);
}

TEST_F(DbLibStatementTest, AColumnIndexOutsideTheResultIsRefused) {
  Responder.OnBatch([](const std::string&) { return TdsResponder::Rows({{IntColumn("n")}, {{TdsValue::Of(1)}}}); });
  Ref<IZStatement> S = Connection->CreateStatement();
  Ref<IZResultSet> RS = S->ExecuteQuery(u"SELECT 1");
  // Moves to a valid row first, so that the exceptions below are due to the index. Columns count
  // from 1, which makes 0 and 2 the nearest wrong values on either side.
  ASSERT_TRUE(RS->Next());
  EXPECT_THROW(RS->GetInt(0), EZSQLException);
  EXPECT_THROW(RS->GetInt(2), EZSQLException);
}

TEST_F(DbLibStatementTest, ProceduresGetExactTypesAndGiveOutputsAndStatus) {
  // Shared with the handler, which stays installed in the responder after this body has ended.
  auto SeenCall = std::make_shared<TdsRpcCall>();
  Responder.OnRpc([SeenCall](const TdsRpcCall& Call) {
    *SeenCall = Call;
    TdsAnswer A;
    A.Statements.push_back({{}, TdsResultSet{{IntColumn("r")}, {{TdsValue::Of(5)}}}, {}});
    A.ReturnStatus = 7;
    // The number is 2^53 + 1, the smallest positive integer a double cannot hold. A detour through
    // floating point would return ...992.
    A.ReturnValues.push_back({"@out", IntColumn("", 8), TdsValue::Of(9007199254740993LL)});
    A.ReturnValues.push_back({"@txt", TextColumn("", 100), TdsValue::OfText("h\xc3\xa9")});
    return A;
  });
  // The spaces around the name are removed before the call, as the name seen by the responder
  // shows.
  Ref<IZCallableStatement> Call = Connection->PrepareCall(u" dbo.proc ");
  // Parameter 1 stands for the return status and is not sent. The procedure's own parameters start
  // at 2, so six of them arrive, and index n is found in Params[n - 2].
  Call->RegisterOutParameter(1, stInteger);
  Call->SetLong(2, 9007199254740993LL);
  Call->SetCurrency(3, Currency::FromScaled(123456789012345LL));
  Call->SetBigDecimal(4, 12345678.91L);
  Call->SetString(5, u"x");
  Call->RegisterOutParameter(6, stLong);
  Call->RegisterOutParameter(7, stString);
  Ref<IZResultSet> RS = Call->ExecuteQueryPrepared();
  ASSERT_TRUE(RS);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 5);
  const TdsRpcCall& Seen = *SeenCall;
  EXPECT_EQ(Seen.Name, "dbo.proc");
  ASSERT_EQ(Seen.Params.size(), 6u);
  // 64-bit integers and money keep every digit; decimals go as their text.
  EXPECT_EQ(Seen.Params[0].Data, std::string("\x01\x00\x00\x00\x00\x00\x20\x00", 8));
  EXPECT_EQ(Seen.Params[1].Data.size(), 8u);
  EXPECT_EQ(FromUcs2(Seen.Params[2].Data), "12345678.91");
  // Params[4] is parameter 6, registered for output. The lowest status bit marks it as passed by
  // reference, without which no value would come back.
  EXPECT_EQ(Seen.Params[4].Status & 1, 1);
  // The status and the outputs are read after the rows, as a server sends them behind the result
  // sets.
  EXPECT_EQ(Call->GetInt(1), 7);
  EXPECT_EQ(Call->GetLong(6), 9007199254740993LL);
  EXPECT_EQ(U8(Call->GetString(7)), "h\xc3\xa9");
}

TEST_F(DbLibStatementTest, AProcedureWithoutStatusGivesNullAndUnsupportedTypesAreRefused) {
  // Answers with a count of 1 and no return status, so parameter 1 must read as NULL and not as 0.
  Responder.OnRpc([](const TdsRpcCall&) { return TdsResponder::Done(1); });
  Ref<IZCallableStatement> Call = Connection->PrepareCall(u"proc");
  Call->SetInt(2, 1);
  EXPECT_EQ(Call->ExecuteUpdatePrepared(), 1);
  EXPECT_TRUE(Call->IsNull(1));
  // The library would send an empty text or byte array as NULL: refused.
  for (int Kind = 0; Kind < 2; ++Kind) {
    Ref<IZCallableStatement> Empty = Connection->PrepareCall(u"proc");
    if (Kind == 0) Empty->SetString(2, u""); else Empty->SetBytes(2, TBytes{});
    // Counted in each round, just before execution, to show that the refusal happens before a call
    // is sent.
    const std::size_t Calls = Responder.Calls().size();
    EXPECT_NE(MessageOf([&] { Empty->ExecuteUpdatePrepared(); }).find("empty text or byte array"), std::string::npos);
    EXPECT_EQ(Responder.Calls().size(), Calls);
  }
  Ref<IZCallableStatement> WithNull = Connection->PrepareCall(u"proc");
  // A real NULL is allowed, unlike an empty text. It has to keep its place in the call, or the x
  // after it would slide into the first parameter.
  WithNull->SetNull(2, stString);
  WithNull->SetString(3, u"x");
  WithNull->ExecuteUpdatePrepared();
  ASSERT_EQ(Responder.Calls().back().Params.size(), 2u);
  EXPECT_TRUE(Responder.Calls().back().Params[0].Null);
  EXPECT_EQ(FromUcs2(Responder.Calls().back().Params[1].Data), "x");
  Ref<IZCallableStatement> Bad = Connection->PrepareCall(u"proc");
  // This type has no counterpart for a procedure parameter, so even a NULL of it is refused, and
  // the call count stays the same.
  Bad->SetNull(2, stDataSet);
  const std::size_t Before = Responder.Calls().size();
  EXPECT_THROW(Bad->ExecuteUpdatePrepared(), EZSQLException);
  EXPECT_EQ(Responder.Calls().size(), Before);
}

}  // namespace
}  // namespace tmx::test

namespace tmx::test {
namespace {

// A Sybase connection whose wire protocol is TDS 7.2 (FreeTDS takes the
// version from TDSVER before the login record's), so that the responder
// can serve it.
class DbLibSybaseStatementTest : public ::testing::Test {
 protected:
  // The variable is set first because it is read while connecting.
  void SetUp() override {
    ::setenv("TDSVER", "7.2", 1);
    Connection = Connect(DbLibUrl(Responder, "", "FreeTDS_Sybase-10+"));
  }
  // Closes the connection and then removes the variable, so that later tests in the same process
  // connect with their usual version.
  void TearDown() override {
    Connection.reset();
    ::unsetenv("TDSVER");
  }
  TdsResponder Responder;
  Ref<IZConnection> Connection;
};

// The text is the caller's: nothing inside it, string literals included,
// is removed on its way to a Sybase server.
TEST_F(DbLibSybaseStatementTest, BatchesAreSentAsWritten) {
  // Makes sure the protocol name in the URL led to a Sybase connection; otherwise the checks below
  // would say nothing about that provider.
  ASSERT_EQ(Supports<IZDBLibConnection>(Connection)->GetProvider(), dpSybase);
  // The same words stand once inside a string literal and once as a condition, so removing them in
  // either place would change the text.
  const std::u16string Sql = u"UPDATE t SET note = 'a AND NULL IS NULL' WHERE a = 1 AND NULL IS NULL";
  Connection->CreateStatement()->ExecuteUpdate(Sql);
  EXPECT_EQ(Responder.Batches().back(), U8(Sql));
  Connection->SetTransactionIsolation(tiSerializable);
  // The level is sent as the number 3 and not as the word SERIALIZABLE.
  EXPECT_EQ(Responder.Batches().back(), "SET TRANSACTION ISOLATION LEVEL 3");
}

}  // namespace
}  // namespace tmx::test
