// The query dataset over a table of decimals on a real server, the same
// cases for every server: DECIMAL(10,2), DECIMAL(38,10) (wider than any
// floating value), NUMERIC without scale and VARCHAR columns; rows with an
// all-NULL row and two wide values that differ only in their last digit.
// The table has no key: an edit finds its row by every column, so a value
// that changed on its way back finds no row or two.
#pragma once

#include <gtest/gtest.h>

#include <langinfo.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "tests/datasets/TableCases.h"

namespace tmx::test {

class TDecimalTableCases : public TTableCases {
 public:
  // Wide values of the table (38 digits, 10 of them after the point).
  static constexpr const char* WideA = "9999999999999999999999999999.9999999999";
  static constexpr const char* WideB = "9999999999999999999999999999.9999999998";

  explicit TDecimalTableCases(TZConnection& Connection)
      : TTableCases(Connection, "ds_dec_" + std::to_string(::getpid())) {
    FConnection.ExecuteDirect("DROP TABLE IF EXISTS " + FTable);
    FConnection.ExecuteDirect(
        "CREATE TABLE " + FTable +
        " (id INT, d2 DECIMAL(10,2), wide DECIMAL(38,10), num NUMERIC, note VARCHAR(40))");
    FConnection.ExecuteDirect("INSERT INTO " + FTable + " VALUES (1, 1.50, " + WideA +
                              ", 1234567890, 'a'), (2, 2.25, " + WideB +
                              ", 1234567891, 'b'), (NULL, NULL, NULL, NULL, NULL), "
                              "(4, -0.01, -1234567890123456789012345678.0123456789, -1, 'd'), "
                              "(5, 0.00, 0.0000000001, 0, 'e')");
  }
  ~TDecimalTableCases() { DropTables("DROP TABLE IF EXISTS " + FTable); }

  // Puts the query on the row of `Id` (0: the all-NULL row).
  void GoTo(int Id) {
    for (Query->First(); !Query->Eof(); Query->Next())
      if (Id == 0 ? Field("id")->IsNull() : !Field("id")->IsNull() && Field("id")->AsInteger() == Id) return;
    ADD_FAILURE() << "no row " << Id;
  }

  // A NULL in every number column reads as NULL, on the first pass and
  // the next, and the rows around it keep their values.
  void NullDecimalsStayNull() {
    OpenAll();
    for (int Pass = 0; Pass < 2; ++Pass) {
      int Rows = 0;
      for (Query->First(); !Query->Eof(); Query->Next()) ++Rows;
      EXPECT_EQ(Rows, 5) << "pass " << Pass;
      GoTo(0);
      for (const char* Name : {"id", "d2", "wide", "num", "note"}) {
        EXPECT_TRUE(Field(Name)->IsNull()) << Name << ", pass " << Pass;
        EXPECT_EQ(Field(Name)->AsString(), "") << Name << ", pass " << Pass;
      }
      GoTo(4);
      EXPECT_EQ(Field("wide")->AsString(), "-1234567890123456789012345678.0123456789") << "pass " << Pass;
    }
    // A filter copies every row it tests.
    Query->SetFilter("note = 'e'");
    Query->SetFiltered(true);
    Query->First();
    EXPECT_EQ(Query->RecordCount(), 1);
    EXPECT_EQ(Field("wide")->AsString(), "0.0000000001");
  }

  // Without a text column the records are read in place from the result
  // set's row: the same exact text, the same NULL.
  void ReadInPlaceGivesTheSameText() {
    Query->Close();
    Query->SQL().SetText("SELECT id, d2, wide, num FROM " + FTable + " ORDER BY id");
    Query->Open();
    GoTo(1);
    EXPECT_EQ(Field("wide")->AsString(), WideA);
    GoTo(0);
    EXPECT_TRUE(Field("wide")->IsNull());
    EXPECT_EQ(Field("wide")->AsString(), "");
    GoTo(4);
    EXPECT_EQ(Field("wide")->AsString(), "-1234567890123456789012345678.0123456789");
  }

  // A wide decimal's text is the record's own, every digit: shown, edited,
  // written back, and handed to a parameter. A value that reaches the field
  // as a floating number is written as that number.
  void WideDecimalTextIsExact() {
    OpenAll();
    GoTo(1);
    EXPECT_EQ(Field("wide")->AsString(), WideA);
    EXPECT_NEAR(static_cast<double>(Field("wide")->AsExtended()), 1e28, 1e13);
    GoTo(2);
    EXPECT_EQ(Field("wide")->AsString(), WideB);

    // The parameter takes the field's exact value: one row, not both.
    TZQuery ByWide;
    ByWide.SetConnection(&FConnection);
    ByWide.SQL().SetText("SELECT note FROM " + FTable + " WHERE wide = :w");
    ByWide.Params().ParamByName("w").AssignField(Field("wide"));
    ByWide.Open();
    EXPECT_EQ(ByWide.RecordCount(), 1);
    EXPECT_EQ(ByWide.FieldByName("note")->AsString(), "b");
    ByWide.Close();

    // What is typed is what is written; the row is found by its exact
    // values although its neighbour differs only in the last digit.
    GoTo(1);
    Query->Edit();
    Field("wide")->SetAsString("1234567890123456789012345678.5");
    EXPECT_EQ(Field("wide")->AsString(), "1234567890123456789012345678.5");
    Query->Post();
    EXPECT_EQ(Count("wide = 1234567890123456789012345678.5 AND note = 'a'"), 1);
    EXPECT_EQ(Count(std::string("wide = ") + WideB + " AND note = 'b'"), 1);

    // An edit of another column of the row next to it leaves its wide value.
    GoTo(2);
    Query->Edit();
    Field("note")->SetAsString("b2");
    Query->Post();
    EXPECT_EQ(Count(std::string("wide = ") + WideB + " AND note = 'b2'"), 1);

    // A floating value is written as that value.
    GoTo(5);
    Query->Edit();
    Field("wide")->SetAsFloat(2.5);
    Query->Post();
    EXPECT_EQ(Count("wide = 2.5 AND note = 'e'"), 1);

    OpenAll();
    GoTo(1);
    EXPECT_EQ(Field("wide")->AsString(), "1234567890123456789012345678.5000000000");
  }

  // Number text is read in the process's locale (the tests run once more
  // under pt_BR, whose decimal separator is ","), whole: thousands grouped
  // by the other convention are no number (under the C locale "1,500" was
  // read as 1.5). A wide value typed with the separator is written exactly.
  void NumberTextIsReadWhole() {
    const bool Comma = std::string_view(nl_langinfo(RADIXCHAR)) == ",";
    OpenAll();
    GoTo(1);
    Query->Edit();
    for (const char* Name : {"d2", "wide"}) {
      EXPECT_THROW(Field(Name)->SetAsString(Comma ? "1.500" : "1,500"), EConvertError) << Name;
      EXPECT_THROW(Field(Name)->SetAsString("12.5x"), EConvertError) << Name;
    }
    Field("d2")->SetAsString(Comma ? "7,25" : "7.25");
    Field("wide")->SetAsString(Comma ? "-1234567890123456789012345678,25"
                                     : "-1234567890123456789012345678.25");
    Query->Post();
    EXPECT_EQ(Count("d2 = 7.25 AND wide = -1234567890123456789012345678.25 AND note = 'a'"), 1);
  }

  // A post the server refuses leaves nothing behind its Cancel: the next
  // post, of another row, is written, and so is a corrected post of the
  // refused row.
  void RefusedPostLeavesNothingPending(const char* OutOfRange) {
    OpenAll();
    GoTo(1);
    Query->Edit();
    Field("wide")->SetAsString(OutOfRange);
    EXPECT_THROW(Query->Post(), EZDatabaseError);
    Query->Cancel();
    EXPECT_EQ(Field("wide")->AsString(), WideA);

    GoTo(2);
    Query->Edit();
    Field("note")->SetAsString("b3");
    EXPECT_NO_THROW(Query->Post());
    EXPECT_EQ(Count("note = 'b3'"), 1);

    GoTo(1);
    Query->Edit();
    Field("note")->SetAsString("a3");
    EXPECT_NO_THROW(Query->Post());
    EXPECT_EQ(Count(std::string("note = 'a3' AND wide = ") + WideA), 1);
  }
};

}  // namespace tmx::test
