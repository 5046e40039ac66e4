// The query dataset over SQLite's numbers (the real library, in process):
// fields declared by a caller for its columns, the field of a NUMERIC column
// (SQLite keeps in it an integer of 64 bits as that integer, any other number
// as a double) and keys at the edges of a REAL column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/NumberFieldCases.h"
#include "tests/drivers/sqlite/SqLiteTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryNumbersSQLiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSQLiteDriver();
    ServerAddress File;
    File.database = Folder.File("numbers.db");
    ConfigureServerConnection(Connection, File, "sqlite");
    Connection.Connect();
  }
  void TearDown() override {
    Query.reset();
    Connection.Disconnect();
    DriverManager()->ClearGarbageCollector();
  }
  // SQLite's own answer to a one-value question.
  std::string Ask(const std::string& Select) {
    TZQuery Q;
    Q.SetConnection(&Connection);
    Q.SQL().SetText(Select);
    Q.Open();
    return Q.Fields()[0]->IsNull() ? "NULL" : Q.Fields()[0]->AsString();
  }
  void OpenTable() {
    Query = std::make_unique<TZQuery>();
    Query->SetConnection(&Connection);
    Query->SQL().SetText("SELECT id, n FROM t ORDER BY id");
    Query->Open();
  }
  void GoTo(int Id) {
    ASSERT_TRUE(Query->Locate("id", Variant(static_cast<long long>(Id)), {})) << Id;
  }
  TTempFolder Folder{"tmx-numbers"};
  TZConnection Connection;
  std::unique_ptr<TZQuery> Query;
};

TEST_F(ZQueryNumbersSQLiteTest, FloatFieldDeclaredForAFixedPointColumnOpens) {
  TDeclaredFloatFieldCases(Connection).FloatFieldDeclaredForAFixedPointColumnOpens(
      {"NUMERIC(10,2)", "DECIMAL(15,3)", "REAL"});
}

// Each value as SQLite holds it: an integer by its digits (999999999999999999
// read 1e18 through a double, 2^63 - 1 raised), a double by a text that reads
// back as that double.
TEST_F(ZQueryNumbersSQLiteTest, NumericFieldReadsWhatSQLiteHolds) {
  const char* const Values[] = {"'999999999999999999'", "'9223372036854775807'", "'-9223372036854775808'",
                                "'9007199254740993'",   "12.34",                 "'0.1'",
                                "1e20",                 "'9223372036854775808'", "-2.5e-7"};
  for (const char* Type : {"NUMERIC(18,0)", "NUMERIC(10,2)", "DECIMAL", "NUMERIC"}) {
    SCOPED_TRACE(Type);
    Query.reset();
    Connection.ExecuteDirect("DROP TABLE IF EXISTS t");
    Connection.ExecuteDirect(std::string("CREATE TABLE t (id INTEGER PRIMARY KEY, n ") + Type + ")");
    int Id = 0;
    for (const char* Value : Values)
      Connection.ExecuteDirect("INSERT INTO t VALUES (" + std::to_string(++Id) + ", " + Value + ")");
    OpenTable();
    for (Id = 1; Id <= static_cast<int>(std::size(Values)); ++Id) {
      SCOPED_TRACE(Values[Id - 1]);
      GoTo(Id);
      TField* N = Query->FieldByName("n");
      const std::string Row = " FROM t WHERE id = " + std::to_string(Id);
      if (Ask("SELECT typeof(n)" + Row) == "integer") {
        const std::string Digits = Ask("SELECT CAST(n AS TEXT)" + Row);
        EXPECT_EQ(N->AsString(), Digits);
        EXPECT_EQ(N->AsLargeInt(), std::strtoll(Digits.c_str(), nullptr, 10));
      } else {
        const double Held = std::strtod(Ask("SELECT printf('%!.20e', n)" + Row).c_str(), nullptr);
        EXPECT_EQ(std::strtod(N->AsString().c_str(), nullptr), Held) << N->AsString();
        EXPECT_EQ(N->AsFloat(), Held);
      }
    }
  }
}

// Typed text is stored as the number it is: an integer of 64 bits as that
// integer (9223372036854775807 was written as the double 2^63), and a Locate
// by it lands on its row.
TEST_F(ZQueryNumbersSQLiteTest, NumericFieldWritesTheNumberTyped) {
  Connection.ExecuteDirect("CREATE TABLE t (id INTEGER PRIMARY KEY, n NUMERIC(18,0))");
  Connection.ExecuteDirect("INSERT INTO t VALUES (1, 0), (2, 0), (3, 0), (4, 0)");
  const char* const Typed[] = {"9223372036854775807", "-9223372036854775808", "999999999999999999", "0.25"};
  OpenTable();
  for (int Id = 1; Id <= 4; ++Id) {
    GoTo(Id);
    Query->Edit();
    Query->FieldByName("n")->SetAsString(Typed[Id - 1]);
    Query->Post();
  }
  for (int Id = 1; Id <= 4; ++Id) {
    const std::string Row = " FROM t WHERE id = " + std::to_string(Id);
    EXPECT_EQ(Ask("SELECT typeof(n)" + Row), Id < 4 ? "integer" : "real") << Typed[Id - 1];
    EXPECT_EQ(Ask("SELECT CAST(n AS TEXT)" + Row), Typed[Id - 1]);
    EXPECT_EQ(Query->Locate("n", Variant(std::string(Typed[Id - 1])), {}) ? Query->FieldByName("id")->AsInteger() : 0,
              Id);
  }
}

// A REAL column's keys at its edges, the smallest subnormal among them,
// given as the text SQLite prints of them: Locate lands where SQLite's
// WHERE does.
TEST_F(ZQueryNumbersSQLiteTest, RealLocateFindsTheEdgeDoubles) {
  Connection.ExecuteDirect("CREATE TABLE t (id INTEGER PRIMARY KEY, n REAL)");
  Connection.ExecuteDirect(
      "INSERT INTO t VALUES (1, 4.9406564584124654e-324), (2, -4.9406564584124654e-324), "
      "(3, 2.2250738585072014e-308), (4, 1.7976931348623157e308), (5, 2.2250738585072009e-308)");
  OpenTable();
  for (int Id = 1; Id <= 5; ++Id) {
    const std::string Key = Ask("SELECT printf('%!.20e', n) FROM t WHERE id = " + std::to_string(Id));
    SCOPED_TRACE(Key);
    ASSERT_EQ(Ask("SELECT id FROM t WHERE printf('%!.20e', n) = '" + Key + "'"), std::to_string(Id));
    EXPECT_EQ(Query->Locate("n", Variant(Key), {}) ? Query->FieldByName("id")->AsInteger() : 0, Id);
    EXPECT_EQ(Query->Locate("n", Variant(std::strtod(Key.c_str(), nullptr)), {})
                  ? Query->FieldByName("id")->AsInteger()
                  : 0,
              Id);
  }
}

}  // namespace
}  // namespace tmx::test
