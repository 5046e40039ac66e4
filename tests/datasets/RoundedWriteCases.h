// A number written into a decimal column of fewer places than the value has,
// through each setter of a field: the server holds what it makes of the
// value's own decimal (a currency's four places, a double's shortest text,
// the text typed), rounded once. The expected value is the server's CAST of
// that decimal into the column's type, the same for every server.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "tests/datasets/TableCases.h"

namespace tmx::test {

class TRoundedWriteCases : public TTableCases {
 public:
  // TextType: the server's type of a number's text in a CAST.
  TRoundedWriteCases(TZConnection& Connection, std::string TextType)
      : TTableCases(Connection, "ds_roundwr_" + std::to_string(::getpid())), FTextType(std::move(TextType)) {
    Drop();
    // Firebird keeps these in 16, 32 and 64 bits; MariaDB's and
    // PostgreSQL's drivers read those of up to 15 digits as doubles.
    FConnection.ExecuteDirect("CREATE TABLE " + FTable +
                              " (id INT NOT NULL PRIMARY KEY, s NUMERIC(4,2), i DECIMAL(9,3), l NUMERIC(12,2),"
                              " w DECIMAL(15,2), q NUMERIC(18,3))");
    FConnection.ExecuteDirect("INSERT INTO " + FTable + " (id) VALUES (1)");
  }
  ~TRoundedWriteCases() {
    Query.reset();
    Drop();
  }

  // Each value is posted and read back by the server: 85062.8765 as
  // currency into a DECIMAL(9,3) was posted as 85062.876 (Firebird: cut
  // through its double), 1.005 as a double into a NUMERIC(4,2) as 1.00,
  // 3792764448278.6249 as currency into a DECIMAL(15,2) as ...278.63
  // (MariaDB, PostgreSQL: rounded through a double's text).
  void WritesRoundOnceAsTheServerRoundsTheValue() {
    const std::map<std::string, std::string> Types = {
        {"s", "DECIMAL(4,2)"}, {"i", "DECIMAL(9,3)"}, {"l", "DECIMAL(12,2)"}, {"w", "DECIMAL(15,2)"}, {"q", "DECIMAL(18,3)"}};
    const auto Money = [](std::int64_t Scaled) {
      return [Scaled](TField* F) { F->SetAsCurrency(Currency::FromScaled(Scaled)); };
    };
    const auto Float = [](double V) { return [V](TField* F) { F->SetAsFloat(V); }; };
    const auto Text = [](const char* V) { return [V](TField* F) { F->SetAsString(V); }; };
    // Decimal: the value's own decimal, as the server is given it (no more
    // than 19 digits: Firebird reads an exact literal into 64 bits).
    const struct {
      const char* Column;
      const char* Decimal;
      std::function<void(TField*)> Set;
    } Cases[] = {
        {"i", "85062.8765", Money(850628765)},
        {"i", "-85062.8765", Money(-850628765)},
        {"s", "12.345", Money(123450)},
        {"s", "-12.345", Money(-123450)},
        {"s", "1.005", Money(10050)},
        {"l", "1.005", Money(10050)},
        {"q", "85062.8765", Money(850628765)},
        {"l", "-9223372036.8545", Money(-92233720368545)},
        // More digits than a double's shortest text keeps (...278.625).
        {"w", "3792764448278.6249", Money(37927644482786249)},
        {"w", "-6317299287118.3449", Money(-63172992871183449)},
        {"s", "1.005", Float(1.005)},
        {"i", "2.6745", Float(2.6745)},
        {"i", "85062.8765", Float(85062.8765)},
        {"l", "2.675", Float(2.675)},
        {"s", "0.005", Float(0.005)},
        {"i", "-0.0005", Float(-0.0005)},
        {"s", "1.0049999999999997", Float(1.0049999999999997)},
        {"s", "1.005", Text("1.005")},
        {"i", "85062.8765", Text("85062.8765")},
        {"s", "1.004999999999999999", Text("1.004999999999999999")},
        {"i", "85062.87649999999999", Text("85062.87649999999999")},
        {"i", "-0.0004999999999999999", Text("-0.0004999999999999999")},
        {"l", "1.004999999999999999", Text("1.004999999999999999")},
        {"q", "85062.87649999999999", Text("85062.87649999999999")},
    };
    Query->Close();
    Query->SQL().SetText("SELECT * FROM " + FTable);
    Query->Open();
    for (const auto& Case : Cases) {
      SCOPED_TRACE(std::string(Case.Column) + " <- " + Case.Decimal);
      const std::string Expected =
          ServerText(std::string("CAST(") + Case.Decimal + " AS " + Types.at(Case.Column) + ")");
      // The column is emptied first: MariaDB counts a row written with the
      // value it holds as no row updated.
      Query->Edit();
      Field(Case.Column)->Clear();
      Query->Post();
      Query->Edit();
      Case.Set(Field(Case.Column));
      Query->Post();
      EXPECT_EQ(ServerText(Case.Column), Expected);
    }
  }

 private:
  // The server's text of an expression over the table's row.
  std::string ServerText(const std::string& Expression) {
    TZQuery Server;
    Server.SetConnection(&FConnection);
    Server.SQL().SetText("SELECT CAST(" + Expression + " AS " + FTextType + ") AS v FROM " + FTable);
    Server.Open();
    return Server.FieldByName("v")->AsString();
  }
  void Drop() {
    try {
      FConnection.ExecuteDirect("DROP TABLE " + FTable);
    } catch (...) {
      // It was not there.
    }
  }

  std::string FTextType;
};

}  // namespace tmx::test
