// The query dataset over integers, decimals and floats at the edges of
// their types on a real server, the same cases for every server: a field
// answers the exact value or raises, never another number; a detail row, a
// parameter and a refresh carry the exact value too. The expected values
// are the ones the server itself holds (counted by the server).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "platform/dataset/DataLinks.h"
#include "tests/datasets/TableCases.h"

namespace tmx::test {

// What differs between the servers.
struct TNumberRoadServer {
  // A decimal of 65 digits, 30 of them after the point.
  std::string WideDecimal;
  // An integer of one byte on MariaDB, of two on PostgreSQL.
  std::string SmallInteger;
  std::string Double;
};

class TNumberRoadCases : public TTableCases {
 public:
  // Keys that differ only in their 30th decimal.
  static constexpr const char* KeyOne = "1.000000000000000000000000000002";
  static constexpr const char* KeyTwo = "1.000000000000000000000000000001";

  TNumberRoadCases(TZConnection& Connection, const TNumberRoadServer& Server)
      : TTableCases(Connection, "ds_numroad_" + std::to_string(::getpid())), FDetail(FTable + "_d") {
    FConnection.ExecuteDirect("DROP TABLE IF EXISTS " + FDetail + ", " + FTable);
    FConnection.ExecuteDirect("CREATE TABLE " + FTable +
                              " (id INT NOT NULL PRIMARY KEY, b BIGINT, i INT, d " + Server.WideDecimal +
                              ", d18 DECIMAL(18,4), f " + Server.Double + ", t " + Server.SmallInteger + ")");
    FConnection.ExecuteDirect(
        "INSERT INTO " + FTable + " VALUES (1, 4294967297, 1, " + KeyOne +
        ", 12345678901234.5678, 1e34, 44),"
        " (2, 9007199254740993, 2, " +
        KeyTwo +
        ", 99999999999999.9999, 0.5, 45),"
        " (3, -9223372036854775808, 3, 99999999999999999999999999999999999, -12345678901234.5678, -1.25, 0),"
        " (4, 9223372036854775807, 4, -0.00005, 0.0001, 12.34565, -1),"
        " (5, NULL, NULL, NULL, NULL, NULL, NULL)");
    FConnection.ExecuteDirect("CREATE TABLE " + FDetail + " (id INT NOT NULL PRIMARY KEY, k " +
                              Server.WideDecimal + ", bk BIGINT)");
  }
  ~TNumberRoadCases() { DropTables("DROP TABLE IF EXISTS " + FDetail + ", " + FTable); }

  void GoTo(int Id) {
    OpenAllUnlessOpen();
    for (Query->First(); !Query->Eof(); Query->Next())
      if (!Field("id")->IsNull() && Field("id")->AsLargeInt() == Id) return;
    ADD_FAILURE() << "no row " << Id;
  }

  // A 64-bit integer reads exactly as a 64-bit integer and as text; as a
  // 32-bit integer it is that integer or an error (4294967297 read 1,
  // INT64_MAX -1).
  void IntegersNarrowOrRaise() {
    const struct {
      int Id;
      std::int64_t Value;
      const char* Text;
    } Rows[] = {{1, 4294967297LL, "4294967297"},
                {2, 9007199254740993LL, "9007199254740993"},
                {3, std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
                {4, std::numeric_limits<std::int64_t>::max(), "9223372036854775807"}};
    for (const auto& Row : Rows) {
      GoTo(Row.Id);
      EXPECT_EQ(Field("b")->AsLargeInt(), Row.Value) << Row.Text;
      EXPECT_EQ(Field("b")->AsString(), Row.Text);
      EXPECT_THROW(Field("b")->AsInteger(), EDatabaseError) << Row.Text;
      EXPECT_EQ(Field("i")->AsInteger(), Row.Id);
    }
    GoTo(4);
    Query->Edit();
    Field("b")->SetAsLargeInt(2147483647);
    EXPECT_EQ(Field("b")->AsInteger(), 2147483647);
    Query->Cancel();
  }

  // AsCurrency is the exact value to four places (a currency's), from the
  // decimal's text, or an error where a currency cannot hold the value; a
  // float is taken as the decimal it was written as.
  void CurrencyIsExactOrRaises() {
    const struct {
      int Id;
      const char* Column;
      std::int64_t Scaled;  // 0 with Raises
      bool Raises;
    } Cases[] = {
        {1, "d18", 123456789012345678LL, false},  // ...5678 read ...5680 through a double
        {2, "d18", 999999999999999999LL, false},  // read 1e14
        {3, "d18", -123456789012345678LL, false},
        {4, "d18", 1, false},
        {4, "d", -1, false},  // -0.00005: half away from zero
        {1, "d", 10000, false},
        {4, "f", 123457, false},  // 12.34565 as written
        {2, "f", 5000, false},
        {3, "d", 0, true},  // 1e35 - 1
        {1, "f", 0, true},  // 1e34
        {2, "b", 0, true},  // 2^53 + 1
        {4, "b", 0, true},
        {1, "i", 10000, false},
    };
    OpenAll();
    for (const auto& Case : Cases) {
      GoTo(Case.Id);
      if (Case.Raises) {
        EXPECT_THROW(Field(Case.Column)->AsCurrency(), EDatabaseError)
            << Case.Column << " of row " << Case.Id;
      } else {
        EXPECT_EQ(Field(Case.Column)->AsCurrency().Scaled, Case.Scaled)
            << Case.Column << " of row " << Case.Id;
      }
    }
    GoTo(5);
    EXPECT_EQ(Field("d")->AsCurrency().Scaled, 0) << "NULL";
  }

  // A detail appended under a master takes the master's key as it is, every
  // digit: the server holds the key of the master row, not its neighbour's
  // (a decimal went as a double: 1.000...001 and 2^53 + 1 were written as
  // 1 and 2^53).
  void DetailTakesTheMasterKeyExactly() {
    const struct {
      std::string MasterSQL;
      const char *MasterField, *DetailField, *Held;
      // Whether the row is posted too: under a decimal master a BIGINT
      // detail row is compared by the link, which is not what is tested.
      bool Posted;
    } Links[] = {
        {"SELECT * FROM " + FTable + " ORDER BY id", "d", "k", KeyTwo, true},
        {"SELECT id, CAST(b AS DECIMAL(30,0)) AS bd FROM " + FTable + " ORDER BY id", "bd", "bk",
         "9007199254740993", false},
    };
    int Id = 1;
    for (const auto& Link : Links) {
      SCOPED_TRACE(Link.MasterField);
      // No detail row yet: the link's own comparison is not what is tested.
      FConnection.ExecuteDirect("DELETE FROM " + FDetail);
      Query->Close();
      Query->SQL().SetText(Link.MasterSQL);
      Query->Open();
      TDataSource Source(nullptr);
      Source.SetDataSet(Query.get());
      TZQuery Details;
      Details.SetConnection(&FConnection);
      Details.SQL().SetText("SELECT * FROM " + FDetail + " ORDER BY id");
      Details.SetMasterSource(&Source);
      Details.SetMasterFields(Link.MasterField);
      Details.SetLinkedFields(Link.DetailField);
      Details.Open();
      GoTo(2);
      Details.Append();
      Details.FieldByName("id")->SetAsInteger(++Id);
      EXPECT_EQ(Details.FieldByName(Link.DetailField)->AsString(), Link.Held);
      if (!Link.Posted) {
        Details.Cancel();
        continue;
      }
      Details.Post();
      Details.Close();
      EXPECT_EQ(Count(FDetail, "id = " + std::to_string(Id) + " AND " + Link.DetailField + " = " + Link.Held),
                1);
    }
  }

  // A refresh while cached updates are pending is refused and keeps them:
  // they are written when applied.
  void RefreshKeepsPendingCachedUpdates() {
    Query->SetCachedUpdates(true);
    OpenAll();
    GoTo(1);
    Query->Edit();
    Field("i")->SetAsInteger(11);
    Query->Post();
    ASSERT_TRUE(Query->UpdatesPending());
    EXPECT_THROW(Query->Refresh(), EZDatabaseError);
    EXPECT_TRUE(Query->UpdatesPending());
    Query->ApplyUpdates();
    Query->CommitUpdates();
    EXPECT_EQ(Count("id = 1 AND i = 11"), 1);
    Query->SetCachedUpdates(false);
    // Without pending updates the refresh reads the rows again.
    EXPECT_NO_THROW(Query->Refresh());
  }

  // A one-byte integer parameter is its value or an error (300 was bound as
  // 44 and found the row holding 44).
  void SmallIntegerParametersRaiseOutOfRange() {
    const struct {
      TFieldType Type;
      int Value;
      bool Raises;
    } Cases[] = {{ftShortint, 300, true}, {ftShortint, -129, true}, {ftByte, 300, true}, {ftByte, -1, true},
                 {ftShortint, 44, false}, {ftShortint, -1, false},  {ftByte, 45, false}};
    for (const auto& Case : Cases) {
      TZQuery ByValue;
      ByValue.SetConnection(&FConnection);
      ByValue.SQL().SetText("SELECT id FROM " + FTable + " WHERE t = :t");
      TParam& Param = ByValue.Params().ParamByName("t");
      Param.SetDataType(Case.Type);
      Param.SetValue(Variant(Case.Value));
      const std::string Label =
          std::to_string(Case.Value) + (Case.Type == ftByte ? " as a byte" : " as a shortint");
      if (Case.Raises) {
        EXPECT_THROW(ByValue.Open(), Exception) << Label;
        continue;
      }
      ByValue.Open();
      ASSERT_EQ(ByValue.RecordCount(), 1) << Label;
    }
  }

  // Float text is decimal, as a person types it: hexadecimal text is no
  // number (it was written as 16 and 0.25).
  void FloatTextIsDecimalOnly() {
    GoTo(2);
    Query->Edit();
    for (const char* Text : {"0x10", "0x1p-2", "0X1P3", "1e", "--1"})
      EXPECT_THROW(Field("f")->SetAsString(Text), EConvertError) << Text;
    Field("f")->SetAsString("1.5e3");
    Query->Post();
    EXPECT_EQ(Count("id = 2 AND f = 1500"), 1);
  }

  // A decimal typed with more places than its column's shows, before the
  // post, what the server then holds: the value at the column's scale (it
  // showed "-0.00" and "1e-31" while the server held 0).
  void DecimalShowsWhatItsColumnHolds() {
    const struct {
      const char* Typed;
      const char* Shown;
    } Cases[] = {{"-0.00", "0.00"},
                 {"1e-31", "0.000000000000000000000000000000"},
                 {"-0.0000000000000000000000000000005", "-0.000000000000000000000000000001"},
                 {"2.5", "2.5"}};
    for (const auto& Case : Cases) {
      GoTo(4);
      Query->Edit();
      Field("d")->SetAsString(Case.Typed);
      EXPECT_EQ(Field("d")->AsString(), Case.Shown) << Case.Typed;
      Query->Post();
      EXPECT_EQ(Count(std::string("id = 4 AND d = ") + Case.Shown), 1) << Case.Typed;
    }
  }

 private:
  void OpenAllUnlessOpen() {
    if (!Query->Active()) OpenAll();
  }

  std::string FDetail;
};

// A float field declared for a narrower column, on a table of its own (one
// statement each, so that every server runs them, SQLite included).
class TDeclaredFloatFieldCases : public TTableCases {
 public:
  explicit TDeclaredFloatFieldCases(TZConnection& Connection)
      : TTableCases(Connection, "ds_floatdecl_" + std::to_string(::getpid())) {}
  ~TDeclaredFloatFieldCases() { DropTables("DROP TABLE IF EXISTS " + FTable); }

  // A float field a caller declares for a column of fixed places narrow
  // enough for a double, or for a single-precision column (each of Types),
  // opens as it always did, and reads and writes the column's values as
  // doubles.
  void FloatFieldDeclaredForAFixedPointColumnOpens(const std::vector<std::string>& Types) {
    const std::string& Table = FTable;
    for (const std::string& Type : Types) {
      SCOPED_TRACE(Type);
      FConnection.ExecuteDirect("DROP TABLE IF EXISTS " + Table);
      FConnection.ExecuteDirect("CREATE TABLE " + Table + " (id INT PRIMARY KEY, n " + Type + ")");
      FConnection.ExecuteDirect("INSERT INTO " + Table + " VALUES (1, 12.25), (2, -0.5), (3, NULL)");
      TZQuery Floats;
      Floats.SetConnection(&FConnection);
      Floats.SQL().SetText("SELECT id, n FROM " + Table + " ORDER BY id");
      auto* Id = new TIntegerField(&Floats);
      Id->SetFieldName("id");
      Id->SetDataSet(&Floats);
      auto* N = new TFloatField(&Floats);
      N->SetFieldName("n");
      N->SetDataSet(&Floats);
      ASSERT_NO_THROW(Floats.Open());
      for (const double Expected : {12.25, -0.5}) {
        EXPECT_EQ(N->AsFloat(), Expected);
        Floats.Next();
      }
      EXPECT_TRUE(N->IsNull());
      Floats.First();
      Floats.Edit();
      N->SetAsFloat(98.75);
      Floats.Post();
      Floats.Close();
      EXPECT_EQ(Count(Table, "id = 1 AND n = 98.75"), 1);
    }
  }
};

}  // namespace tmx::test
