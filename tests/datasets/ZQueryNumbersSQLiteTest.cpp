// The query dataset over SQLite's numbers (the real library, in process):
// fields declared by a caller for its columns, the field of a NUMERIC column
// (SQLite keeps in it an integer of 64 bits as that integer, any other number
// as a double) and keys at the edges of a REAL column.
#include <gtest/gtest.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/NumberFieldCases.h"
#include "tests/datasets/SQLiteFileDataset.h"
#include "tests/drivers/sqlite/SqLiteTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryNumbersSQLiteTest : public SQLiteFileDatasetTest {
 protected:
  ZQueryNumbersSQLiteTest() : SQLiteFileDatasetTest("tmx-numbers", "numbers.db") {}
  // SQLite's own answer to a one-value question.
  std::string Ask(const std::string& Select) {
    TZQuery Q;
    Q.SetConnection(&Connection);
    Q.SQL().SetText(Select);
    Q.Open();
    return Q.Fields()[0]->IsNull() ? "NULL" : Q.Fields()[0]->AsString();
  }
  void OpenTable() { OpenQuery("SELECT id, n FROM t ORDER BY id"); }
  void GoTo(int Id) {
    ASSERT_TRUE(Query->Locate("id", Variant(static_cast<long long>(Id)), {})) << Id;
  }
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

// Money typed into its field is kept at its column's places: a currency's
// four when the column declares none (12.5 and 13.75 were stored as 13 and
// 14), the places declared otherwise, each rounded half away from zero;
// more places than a currency's are a decimal field's. (Expected: the
// typed numbers rounded by hand, read back by SQLite's own CAST.)
TEST_F(ZQueryNumbersSQLiteTest, MoneyKeepsItsColumnsPlaces) {
  struct TMoneyCase {
    const char* Type;
    TFieldType Field;
    const char* Typed;
    const char* Stored;
  };
  const TMoneyCase Cases[] = {
      {"MONEY", ftBCD, "12.5", "12.5"},          {"MONEY", ftBCD, "13.75", "13.75"},
      {"MONEY", ftBCD, "-0.0001", "-0.0001"},    {"MONEY", ftBCD, "2.00005", "2.0001"},
      {"SMALLMONEY", ftBCD, "7.1234", "7.1234"}, {"MONEY(10,2)", ftBCD, "13.755", "13.76"},
      {"MONEY(10,2)", ftBCD, "-1.005", "-1.01"}, {"MONEY(10)", ftBCD, "12.5", "13.0"},
      {"MONEY(20,6)", ftExtended, "1.234567", "1.234567"},
  };
  int Table = 0;
  for (const TMoneyCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Type) + " typed " + C.Typed);
    // A table of its own for each case: the connection keeps what it learnt
    // of a table's columns.
    const std::string Name = "money" + std::to_string(++Table);
    Connection.ExecuteDirect("CREATE TABLE " + Name + " (id INTEGER PRIMARY KEY, n " + C.Type + ")");
    Connection.ExecuteDirect("INSERT INTO " + Name + " VALUES (1, 0)");
    TZQuery Q;
    Q.SetConnection(&Connection);
    Q.SQL().SetText("SELECT id, n FROM " + Name);
    Q.Open();
    TField* N = Q.FieldByName("n");
    EXPECT_EQ(N->DataType(), C.Field);
    Q.Edit();
    N->SetAsString(C.Typed);
    Q.Post();
    EXPECT_EQ(Ask("SELECT CAST(CAST(n AS REAL) AS TEXT) FROM " + Name), C.Stored);
  }
}

// Generated number text (TMX_SQLITE_SEED=<n> replays it; the seed is
// printed): digits of every length, exponents down to the subnormals, texts
// a hair from the midpoint of two doubles, integers around 2^63.
std::vector<std::string> GeneratedNumberTexts(std::uint64_t Seed, int Count) {
  std::vector<std::string> Texts = {"4.94065645841246544288e-324", "-5555554890071250.33737297850853e-30",
                                    "2.4703282292062327e-324",     "2.4703282292062328e-324",
                                    "9223372036854775807",         "9223372036854775808",
                                    "-9223372036854775809",        "0.1",
                                    "123456789012345678901234567890", "1e-5"};
  std::mt19937_64 Rng(Seed);
  std::uniform_int_distribution<int> Digits(1, 30), Exponent(-340, 270), Digit(0, 9), Kind(0, 2);
  std::uniform_int_distribution<std::uint64_t> Bits;
  char Buf[128];
  for (int i = 0; i < Count; ++i) {
    std::string T = Bits(Rng) % 2 ? "-" : "";
    switch (Kind(Rng)) {
      case 0: {  // a mantissa of random digits and an exponent
        const int N = Digits(Rng);
        for (int d = 0; d < N; ++d) T += static_cast<char>('0' + (d == 0 ? 1 + Digit(Rng) % 9 : Digit(Rng)));
        if (N > 1 && Bits(Rng) % 2) T.insert(T.size() - static_cast<std::size_t>(N - 1), ".");
        T += "e" + std::to_string(Exponent(Rng));
        break;
      }
      case 1: {  // near the midpoint of a double and the next one
        double D;
        do {
          const std::uint64_t B = Bits(Rng);
          std::memcpy(&D, &B, sizeof D);
        } while (!std::isfinite(D) || D == 0);
        const long double Mid = (static_cast<long double>(D) + std::nextafter(D, INFINITY)) / 2;
        std::snprintf(Buf, sizeof Buf, "%.*Le", 17 + Digit(Rng), std::fabs(Mid));
        T += Buf;
        break;
      }
      default:  // an integer around 2^53 or 2^63
        T += std::to_string((Bits(Rng) % 2 ? std::uint64_t{1} << 53 : std::uint64_t{1} << 63) - 8 + Bits(Rng) % 16);
    }
    Texts.push_back(T);
  }
  return Texts;
}

// Number text typed into a NUMERIC column's field is stored as SQLite keeps
// that number in such a column: an integer of 64 bits as that integer, any
// other number as its nearest double (the C library's reading of the text;
// SQLite's own reading of text misses it now and then, which is why the
// text does not go to it).
TEST_F(ZQueryNumbersSQLiteTest, NumericFieldStoresTheNearestDoubleOfTypedText) {
  const char* Given = std::getenv("TMX_SQLITE_SEED");
  const std::uint64_t Seed = Given != nullptr ? std::strtoull(Given, nullptr, 10) : std::random_device{}();
  std::printf("typed numbers: TMX_SQLITE_SEED=%" PRIu64 "\n", Seed);
  const std::vector<std::string> Texts = GeneratedNumberTexts(Seed, 300);
  Connection.ExecuteDirect("CREATE TABLE t (id INTEGER PRIMARY KEY, n NUMERIC)");
  OpenTable();
  for (std::size_t i = 0; i < Texts.size(); ++i) {
    Query->Append();
    Query->FieldByName("id")->SetAsInteger(static_cast<int>(i + 1));
    Query->FieldByName("n")->SetAsString(Texts[i]);
    Query->Post();
  }
  int SQLiteMissed = 0;
  for (std::size_t i = 0; i < Texts.size(); ++i) {
    const std::string& Text = Texts[i];
    SCOPED_TRACE("TMX_SQLITE_SEED=" + std::to_string(Seed) + " typed " + Text);
    const std::string Row = " FROM t WHERE id = " + std::to_string(i + 1);
    errno = 0;
    char* End = nullptr;
    const long long Integer = std::strtoll(Text.c_str(), &End, 10);
    const bool IsInt64 = *End == '\0' && errno == 0;
    const double Nearest = std::strtod(Text.c_str(), nullptr);
    if (IsInt64) {
      EXPECT_EQ(Ask("SELECT typeof(n)" + Row), "integer");
      EXPECT_EQ(Ask("SELECT CAST(n AS TEXT)" + Row), std::to_string(Integer));
      continue;
    }
    const std::string Type = Ask("SELECT typeof(n)" + Row);
    // SQLite keeps an integral double that fits 64 bits as that integer.
    const double Stored = Type == "integer" ? std::strtod(Ask("SELECT CAST(n AS TEXT)" + Row).c_str(), nullptr)
                                            : std::strtod(Ask("SELECT printf('%!.20e', n)" + Row).c_str(), nullptr);
    EXPECT_TRUE(Type == "real" || Type == "integer") << Type;
    EXPECT_EQ(Stored, Nearest) << Type;
    const double SQLiteReading =
        std::strtod(Ask("SELECT printf('%!.20e', CAST('" + Text + "' AS REAL))").c_str(), nullptr);
    if (SQLiteReading != Nearest) ++SQLiteMissed;
  }
  std::printf("typed numbers: %d of %zu texts SQLite's own CAST reads off the nearest double\n", SQLiteMissed,
              Texts.size());
}

// A NUMERIC column holding text that is no number (SQLite keeps any text
// in it): the dataset opens with every row, the other columns and rows read,
// and only a read of that value raises.
TEST_F(ZQueryNumbersSQLiteTest, NumericTextThatIsNoNumberRaisesOnlyWhenRead) {
  Connection.ExecuteDirect("CREATE TABLE t (id INTEGER PRIMARY KEY, n NUMERIC)");
  Connection.ExecuteDirect("INSERT INTO t VALUES (1, 1.5), (2, 'abc'), (3, 7)");
  OpenTable();
  EXPECT_EQ(Query->RecordCount(), 3);
  GoTo(2);
  EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 2);
  EXPECT_THROW(Query->FieldByName("n")->AsString(), std::exception);
  EXPECT_THROW(Query->FieldByName("n")->AsFloat(), std::exception);
  GoTo(3);
  EXPECT_EQ(Query->FieldByName("n")->AsString(), "7");
  GoTo(1);
  EXPECT_EQ(Query->FieldByName("n")->AsFloat(), 1.5);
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
