// An edit that writes values the row already holds, as its columns keep
// them: a moment within half a millisecond of the one a column of
// milliseconds holds, a time of day set as the fraction of a day that its
// milliseconds are, a text with the trailing blank a CHAR column drops. The server finds the row and changes nothing in it; the
// post is done all the same (MariaDB counts the rows an UPDATE changed, not
// the rows it found). Each server's test file gives its types and tables.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/datasets/TableCases.h"

namespace tmx::test {

// A server's side of the cases.
struct THeldValueServer {
  std::string MomentType;  // of milliseconds: "DATETIME(3)"
  std::string TimeType;    // of microseconds: "TIME(6)"
  // What follows "CREATE TABLE t (...)" for each table tried, and whether
  // that table has the primary key id.
  struct TTable {
    const char* Name;
    bool Keyed;
    std::string Options;
  };
  std::vector<TTable> Tables;
  // Ways the dataset is opened (its properties), each tried on every table.
  struct TOpening {
    const char* Name;
    std::vector<std::string> Properties;
  };
  std::vector<TOpening> Openings;
};

class THeldValuePostCases : public TTableCases {
 public:
  THeldValuePostCases(TZConnection& Connection, THeldValueServer Server)
      : TTableCases(Connection, "ds_heldpost_" + std::to_string(::getpid())), FServer(std::move(Server)) {}
  ~THeldValuePostCases() { DropTables("DROP TABLE IF EXISTS " + FTable); }

  // Row 1 holds 1850-06-16 00:00 (before 1899-12-30: its day counts back),
  // 16:17:46.875, 2001-01-01 12:00:00.250 and 'ab'; row 2 other values. Each case
  // edits row 1 to what it holds, alone or beside a change of another of its
  // moments, posted at once or through cached updates: the post raises
  // nothing, row 1 holds what it held (with the change, if any) and row 2 is
  // untouched, as the server answers.
  void PostOfValuesTheRowHoldsFindsItsRow() {
    // 58666875 ms is 16:17:46.875; the program's moments reckoned by hand.
    const double HeldTime = 58666875 / 86400000.0;
    const double BeforeMidnight = -18095.9999999999;           // 1850-06-16 00:00:00.000 to the millisecond
    const double WithinMillisecond = 36892.5 + 250.4 / 86400000.0;  // 2001-01-01 12:00:00.250
    struct TCase {
      const char* Name;
      std::function<void()> Set;
      const char* Row1;  // what row 1 holds then (null: what it held)
    };
    const std::string Held =
        "m = '1850-06-16 00:00:00.000' AND x = '16:17:46.875' AND w = '2001-01-01 12:00:00.250' AND c = 'ab'";
    const std::vector<TCase> Cases = {
        {"a time of day set as the fraction of a day it is", [=, this] { Field("x")->SetAsDateTime(HeldTime); }, nullptr},
        {"a moment just before the midnight the row holds", [=, this] { Field("m")->SetAsDateTime(BeforeMidnight); },
         nullptr},
        {"a moment within the millisecond the row holds", [=, this] { Field("w")->SetAsDateTime(WithinMillisecond); },
         nullptr},
        {"a text with the trailing blank its CHAR column drops", [=, this] { Field("c")->SetAsString("ab "); }, nullptr},
        {"every one of them",
         [=, this] {
           Field("m")->SetAsDateTime(BeforeMidnight);
           Field("x")->SetAsDateTime(HeldTime);
           Field("w")->SetAsDateTime(WithinMillisecond);
           Field("c")->SetAsString("ab ");
         },
         nullptr},
        {"held values beside a change",
         [=, this] {
           Field("m")->SetAsDateTime(BeforeMidnight);
           Field("x")->SetAsDateTime(HeldTime);
           Field("c")->SetAsString("ab ");
           Field("w")->SetAsDateTime(36892.75);
         },
         "m = '1850-06-16 00:00:00.000' AND x = '16:17:46.875' AND w = '2001-01-01 18:00:00.000' AND c = 'ab'"},
    };
    for (const THeldValueServer::TTable& Table : FServer.Tables) {
      SCOPED_TRACE(Table.Name);
      for (const THeldValueServer::TOpening& Opening : FServer.Openings) {
        SCOPED_TRACE(Opening.Name);
        for (const bool Cached : {false, true}) {
          SCOPED_TRACE(Cached ? "cached updates" : "posted at once");
          for (const TCase& Case : Cases) {
            SCOPED_TRACE(Case.Name);
            MakeTable(Table);
            Open(Opening, Cached);
            ASSERT_TRUE(Query->Locate("id", Variant(1), 0));
            Query->Edit();
            Case.Set();
            try {
              Query->Post();
              if (Cached) Query->ApplyUpdates();
            } catch (const std::exception& E) {
              ADD_FAILURE() << "the post raised: " << E.what();
            }
            EXPECT_EQ(Count(std::string("id = 1 AND ") + (Case.Row1 != nullptr ? Case.Row1 : Held.c_str())), 1);
            EXPECT_EQ(Count("id = 2 AND m = '2001-01-01 00:00:00.000' AND x = '08:08:17.875' AND "
                            "w = '2001-01-02 00:00:00.000' AND c = 'cd'"),
                      1);
            EXPECT_EQ(Count("1 = 1"), 2);
          }
        }
      }
    }
  }

 private:
  void MakeTable(const THeldValueServer::TTable& Table) {
    Query->Close();
    FConnection.ExecuteDirect("DROP TABLE IF EXISTS " + FTable);
    FConnection.ExecuteDirect("CREATE TABLE " + FTable + " (id INT" + (Table.Keyed ? " NOT NULL PRIMARY KEY" : "") +
                              ", m " + FServer.MomentType + ", x " + FServer.TimeType + ", w " +
                              FServer.MomentType + ", c CHAR(4))" + Table.Options);
    FConnection.ExecuteDirect("INSERT INTO " + FTable +
                              " VALUES (1, '1850-06-16 00:00:00.000', '16:17:46.875', '2001-01-01 12:00:00.250', 'ab'),"
                              " (2, '2001-01-01 00:00:00.000', '08:08:17.875', '2001-01-02 00:00:00.000', 'cd')");
  }
  void Open(const THeldValueServer::TOpening& Opening, bool Cached) {
    Query->Close();
    Query->Properties().Clear();
    for (const std::string& P : Opening.Properties) Query->Properties().Add(P);
    Query->SetCachedUpdates(Cached);
    OpenAll();
  }

  THeldValueServer FServer;
};

}  // namespace tmx::test
