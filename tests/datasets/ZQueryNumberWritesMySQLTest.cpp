// The query dataset's numbers on MariaDB, each answer the server's own:
// writes and links over fixed-places doubles (DOUBLE(m,d)), a double's typed
// text rounded once, AsCurrency of them, BIGINT UNSIGNED refusing negatives
// and keeping values past 2^63, a
// float field over a wide decimal, integers against floats and the division
// of a decimal of no places in a filter, and AsInteger of a fraction.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "platform/classes/CheckedNumbers.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/QueryRows.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryNumberWritesMySQLTest : public MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    if (HasFatalFailure()) return;
    Table = "ds_numwr_" + std::to_string(::getpid());
    Connection = std::make_unique<TZConnection>();
    ConfigureServerConnection(*Connection, Server, "mysql-5");
    Connection->Connect();
  }
  void TearDown() override {
    DropTables(Connection.get(), {Table, Table + "_d"});
    Connection.reset();
    MySqlTest::TearDown();
  }
  void Make(const std::string& Name, const std::string& Columns, const std::string& Rows) {
    Connection->ExecuteDirect("DROP TABLE IF EXISTS " + Name);
    Connection->ExecuteDirect("CREATE TABLE " + Name + " (id INT NOT NULL PRIMARY KEY, " + Columns + ")");
    Connection->ExecuteDirect("INSERT INTO " + Name + " VALUES " + Rows);
  }
  std::unique_ptr<TZQuery> Open(const std::string& SQL) {
    auto Q = std::make_unique<TZQuery>();
    Q->SetConnection(Connection.get());
    Q->SQL().SetText(SQL);
    Q->Open();
    return Q;
  }
  // The server's text of Expression in row Id.
  std::string ServerText(const std::string& Expression, int Id) {
    auto Q = Open("SELECT CAST(" + Expression + " AS CHAR) AS t FROM " + Table + " WHERE id = " + std::to_string(Id));
    return Q->FieldByName("t")->AsString();
  }

  std::string Table;
  std::unique_ptr<TZConnection> Connection;
};

// A write to one column of a row of fixed-places doubles posts that column
// alone: the others keep what the server holds, however many digits.
TEST_F(ZQueryNumberWritesMySQLTest, WriteToOneColumnLeavesTheOthers) {
  Make(Table, "a DOUBLE(20,4), b DOUBLE(20,4), c DOUBLE(20,4)",
       "(1, 1234567890123456.7, 1, 9999999999999999.9999), (2, -98765432109876.5432, 2, 0.00005)");
  for (int Id = 1; Id <= 2; ++Id) {
    const std::string A = ServerText("a", Id), C = ServerText("c", Id);
    auto Q = Open("SELECT * FROM " + Table + " ORDER BY id");
    ASSERT_TRUE(Q->Locate("id", Variant(Id), 0));
    Q->Edit();
    Q->FieldByName("b")->SetAsFloat(1.5);
    Q->Post();
    EXPECT_EQ(ServerText("a", Id), A);
    EXPECT_EQ(ServerText("c", Id), C);
    EXPECT_EQ(ServerText("b", Id), "1.5000");
  }
}

// Text typed into a double field is rounded once, to the double nearest it,
// as the server rounds the same text written into the column: texts just
// past the half way between two doubles.
TEST_F(ZQueryNumberWritesMySQLTest, DoubleTextIsRoundedOnce) {
  Make(Table, "v DOUBLE, w DOUBLE", "(1, 0, 0)");
  auto Q = Open("SELECT * FROM " + Table + " ORDER BY id");
  for (const char* Text : {"100000000000000000000000.748", "100000000000000000000000.5000001",
                           "-100000000000000000000000.33335", "9007199254740993.0000001", "0.1"}) {
    Connection->ExecuteDirect("UPDATE " + Table + " SET w = '" + std::string(Text) + "' WHERE id = 1");
    ASSERT_TRUE(Q->Locate("id", Variant(1), 0));
    Q->Edit();
    Q->FieldByName("v")->SetAsString(Text);
    Q->Post();
    EXPECT_EQ(ServerText("v", 1), ServerText("w", 1)) << Text;
  }
}

// A detail linked by a parameter to a fixed-places double selects the rows
// the server joins for the master's value, large values included.
TEST_F(ZQueryNumberWritesMySQLTest, ParameterLinkSelectsWhatTheServerJoins) {
  const std::string Values = "(1, 1234567890123456.7), (2, 9999999999999999.9999), (3, -98765432109876.5432), "
                             "(4, 12.3456), (5, 922337203685.4775)";
  Make(Table, "v DOUBLE(20,4)", Values);
  Make(Table + "_d", "v DOUBLE(20,4)", Values);
  auto Master = Open("SELECT * FROM " + Table + " ORDER BY id");
  const auto Got = DetailIdsByLink(*Connection, *Master, Table + "_d", "v", "v", true);
  for (int Id = 1; Id <= 5; ++Id) {
    auto Server = Open("SELECT d.id FROM " + Table + "_d d, " + Table + " m WHERE m.id = " + std::to_string(Id) +
                       " AND d.v = m.v ORDER BY d.id");
    EXPECT_EQ(Got[static_cast<std::size_t>(Id - 1)], Ids(*Server)) << "master " << Id;
  }
}

// AsCurrency of a fixed-places double is the currency of the value the
// server prints, every place of it.
TEST_F(ZQueryNumberWritesMySQLTest, CurrencyKeepsEveryPlace) {
  Make(Table, "v DOUBLE(20,4)", "(1, 922337203685.4775), (2, -98765432109.8765), (3, 12345678901234.5678), (4, 0.0001)");
  auto Q = Open("SELECT * FROM " + Table + " ORDER BY id");
  for (int Id = 1; Id <= 4; ++Id) {
    ASSERT_TRUE(Q->Locate("id", Variant(Id), 0));
    const std::string Text = ServerText("v", Id);
    EXPECT_EQ(CurrencyDecimalText(Q->FieldByName("v")->AsCurrency()), CurrencyDecimalText(*CurrencyOfDecimalText(Text)))
        << Text;
  }
}

// A BIGINT UNSIGNED takes no negative value: each setter raises and the
// server keeps its value.
TEST_F(ZQueryNumberWritesMySQLTest, UnsignedBigintRefusesNegativesAndKeepsLargeValues) {
  Make(Table, "u BIGINT UNSIGNED, n INT",
       "(1, 18446744073709551615, 1), (2, 9223372036854775808, 2), (3, 5, 3), (4, 12345678901234567890, 4)");
  auto Q = Open("SELECT * FROM " + Table + " ORDER BY id");
  const std::function<void(TField*)> Negatives[] = {
      [](TField* F) { F->SetAsString("-789737740"); },  [](TField* F) { F->SetAsLargeInt(-1); },
      [](TField* F) { F->SetAsInteger(-5); },           [](TField* F) { F->SetAsFloat(-9.486848848186518e17); },
      [](TField* F) { F->SetAsCurrency(Currency::FromScaled(-10000)); },
  };
  for (const auto& Set : Negatives) {
    ASSERT_TRUE(Q->Locate("id", Variant(3), 0));
    Q->Edit();
    EXPECT_THROW(
        {
          Set(Q->FieldByName("u"));
          Q->Post();
        },
        std::exception);
    Q->Cancel();
    EXPECT_EQ(ServerText("u", 3), "5");
  }
}

// A row holding a BIGINT UNSIGNED past 2^63 is read whole by the driver's
// editable result set and posts an edit of another column, or of the value
// itself set again as read: the server keeps what it held.
TEST_F(ZQueryNumberWritesMySQLTest, UnsignedBigintPast2To63IsWrittenBackAsRead) {
  Make(Table, "u BIGINT UNSIGNED, n INT",
       "(1, 18446744073709551615, 1), (2, 9223372036854775808, 2), (3, 5, 3), (4, 12345678901234567890, 4)");
  Ref<IZPreparedStatement> S =
      Connection->DbcConnection()->PrepareStatement(U16("SELECT id, u, n FROM " + Table + " ORDER BY id"));
  S->SetResultSetConcurrency(rcUpdatable);
  S->SetResultSetType(rtScrollInsensitive);
  Ref<IZResultSet> RS = S->ExecuteQueryPrepared();
  for (int Id = 1; Id <= 4; ++Id) {
    ASSERT_TRUE(RS->Next());
    const std::string U = ServerText("u", Id);
    EXPECT_EQ(std::to_string(RS->GetULong(2)), U);
    if (Id % 2 == 0) RS->UpdateULong(2, RS->GetULong(2));
    RS->UpdateInt(3, 10 + Id);
    RS->UpdateRow();
    EXPECT_EQ(ServerText("u", Id), U);
    EXPECT_EQ(ServerText("n", Id), std::to_string(10 + Id));
  }
  RS->Close();
  S->Close();
}

// A float field a caller declares over a decimal too wide for a double
// opens; each value reads as the double nearest the server's text of it,
// and a double written is what the server then holds.
TEST_F(ZQueryNumberWritesMySQLTest, FloatFieldOverAWideDecimalReadsTheNearestDouble) {
  for (const std::string Type : {"DECIMAL(38,10)", "DECIMAL(65,30)"}) {
    SCOPED_TRACE(Type);
    Make(Table, "n " + Type,
         "(1, 1234567890123456789.0123456789), (2, -0.1), (3, 9999999999999999999999999999.9999999999), "
         "(4, 0.0000000001), (5, NULL)");
    auto Q = std::make_unique<TZQuery>();
    Q->SetConnection(Connection.get());
    Q->SQL().SetText("SELECT id, n FROM " + Table + " ORDER BY id");
    auto* Id = new TIntegerField(Q.get());
    Id->SetFieldName("id");
    Id->SetDataSet(Q.get());
    auto* N = new TFloatField(Q.get());
    N->SetFieldName("n");
    N->SetDataSet(Q.get());
    ASSERT_NO_THROW(Q->Open());
    for (int Row = 1; Row <= 4; ++Row, Q->Next())
      EXPECT_EQ(N->AsFloat(), std::strtod(ServerText("n", Row).c_str(), nullptr)) << Row;
    EXPECT_TRUE(N->IsNull());
    Q->First();
    Q->Edit();
    N->SetAsFloat(98.75);
    Q->Post();
    EXPECT_EQ(std::strtod(ServerText("n", 1).c_str(), nullptr), 98.75);
  }
}

// In a filter an integer on the left of a comparison compares with a float
// by value, and a decimal of no places, which has an integer field, divides
// as integers do, the quotient truncated toward zero (7 / 2 is 3): the rows
// are those the server's WHERE selects with its integer division (DIV).
TEST_F(ZQueryNumberWritesMySQLTest, FilterComparesIntegersAndDividesIntegerDecimalsTruncating) {
  Make(Table, "i INT, f DOUBLE, d DECIMAL(18,0)",
       "(1, 1, 1.5, 7), (2, 2, 1.99999, -7), (3, 72, 72.5, 1), (4, -1, -1.5, 3), (5, 9, 9, 5), (6, 0, 0.4, 0)");
  auto Q = Open("SELECT * FROM " + Table + " ORDER BY id");
  const struct {
    const char* Filter;
    const char* Where;
  } Cases[] = {
      {"i = 1.5", "i = 1.5"},       {"i = f", "i = f"},           {"i < f", "i < f"},
      {"i >= f", "i >= f"},         {"72 >= f", "72 >= f"},       {"72 < f", "72 < f"},
      {"-1 > f", "-1 > f"},         {"0 = f", "0 = f"},           {"9 <> f", "9 <> f"},
      {"d / 2 = 3.5", "d DIV 2 = 3.5"}, {"d / 2 = 3", "d DIV 2 = 3"}, {"d / 2 > 2", "d DIV 2 > 2"},
      {"d / 2 < -3", "d DIV 2 < -3"}, {"d / 2 = -3", "d DIV 2 = -3"}, {"d / 5 = 0", "d DIV 5 = 0"},
      {"d / 4 = -1", "d DIV 4 = -1"}, {"d / -2 >= -0.5", "d DIV -2 >= -0.5"},
      {"d / 2.0 = 3.5", "d / 2.0 = 3.5"},
  };
  for (const auto& Case : Cases) {
    auto Server = Open("SELECT id FROM " + Table + " WHERE " + Case.Where + " ORDER BY id");
    EXPECT_EQ(FilteredIds(*Q, Case.Filter), Ids(*Server)) << Case.Filter;
  }
}

// AsInteger and AsLargeInt of a decimal with a fraction round its exact
// value half away from zero, as the server's CAST of it to an integer does;
// a value no integer of the accessor's width holds raises.
TEST_F(ZQueryNumberWritesMySQLTest, IntegerOfADecimalRoundsAsTheServersCast) {
  Make(Table, "n DECIMAL(38,20)",
       "(1, 0.49999999999999999999), (2, 2.5), (3, -2.5), (4, -0.50000000000000000001), "
       "(5, 2147483647.49999999999999999999), (6, 2147483647.5), (7, 9007199254740993.5), "
       "(8, 123456789012345678.49999999999999999999), (9, -0.49999999999999999999)");
  auto Q = Open("SELECT * FROM " + Table + " ORDER BY id");
  for (int Id = 1; Id <= 9; ++Id) {
    ASSERT_TRUE(Q->Locate("id", Variant(Id), 0));
    const std::string Cast = ServerText("CAST(n AS SIGNED)", Id);
    TField* N = Q->FieldByName("n");
    EXPECT_EQ(std::to_string(N->AsLargeInt()), Cast) << N->AsString();
    const long long Value = std::strtoll(Cast.c_str(), nullptr, 10);
    if (Value >= INT32_MIN && Value <= INT32_MAX)
      EXPECT_EQ(std::to_string(N->AsInteger()), Cast) << N->AsString();
    else
      EXPECT_THROW(N->AsInteger(), std::exception) << N->AsString();
  }
}

}  // namespace
}  // namespace tmx::test
