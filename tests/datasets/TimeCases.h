// A TIME column holding values a time of day is not (MariaDB's durations
// past a day and below zero, PostgreSQL's 24:00:00) through the query
// dataset on a real server: each expected value is the server's own (its
// count of seconds, its text, its ORDER BY and WHERE).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/dataset/DatabaseError.h"
#include "tests/datasets/QueryRows.h"
#include "tests/datasets/TableCases.h"

namespace tmx::test {

// What the server calls a TIME's seconds and its text.
struct TTimeServer {
  std::string Seconds;  // "TIME_TO_SEC(t)"
  std::string Text;     // "CAST(t AS CHAR)"
};

class TTimeCases : public TTableCases {
 public:
  // Table: "id INT, t TIME, s VARCHAR(10)" (no key: a row written back is
  // found by every column), rows of no NULL time, s = "s<id>".
  TTimeCases(TZConnection& Connection, std::string Table, TTimeServer Server)
      : TTableCases(Connection, std::move(Table)), FServer(std::move(Server)) {}
  ~TTimeCases() { DropTables("DROP TABLE IF EXISTS " + FTable); }

  // The ids of the server's rows of a query.
  std::vector<int> ServerIds(const std::string& Where, const std::string& Order) {
    TZQuery Server;
    Server.SetConnection(&FConnection);
    Server.SQL().SetText("SELECT id FROM " + FTable + " WHERE " + Where + " ORDER BY " + Order);
    Server.Open();
    return Ids(Server);
  }
  // The server's text of an expression over the row of an id.
  std::string ServerText(const std::string& Expression, int Id) { return ServerText(Expression, Id, FTable); }
  std::string ServerText(const std::string& Expression, int Id, const std::string& Table) {
    TZQuery Text;
    Text.SetConnection(&FConnection);
    Text.SQL().SetText("SELECT " + Expression + " FROM " + Table + " WHERE id = " + std::to_string(Id));
    Text.Open();
    return Text.Fields()[0]->AsString();
  }

  // A time of day reads as the server's seconds; any other value raises on
  // every read, naming the value as the server writes it, while the other
  // fields of its record read. Records read in place, and copied (a blob
  // among the columns).
  void TimeOfDayReadsAndOtherTimesRaise(const std::string& CopiedColumn) {
    for (const std::string& Columns : {std::string("id, t, s"), "id, t, s, " + CopiedColumn}) {
      SCOPED_TRACE(Columns);
      Query->Close();
      Query->SQL().SetText("SELECT " + Columns + " FROM " + FTable + " ORDER BY id");
      Query->Open();
      int Rows = 0;
      for (Query->First(); !Query->Eof(); Query->Next()) {
        ++Rows;
        const int Id = Field("id")->AsInteger();
        const long long Seconds = std::stoll(ServerText(FServer.Seconds, Id));
        const std::string Text = ServerText(FServer.Text, Id);
        SCOPED_TRACE(Text);
        EXPECT_FALSE(Field("t")->IsNull());
        if (Seconds >= 0 && Seconds < 86400) {
          EXPECT_EQ(std::llround(Field("t")->AsDateTime() * 86400), Seconds);
        } else {
          for (const auto& Read : std::vector<std::function<void()>>{[&] { Field("t")->AsDateTime(); },
                                                                     [&] { Field("t")->AsString(); }}) {
            try {
              Read();
              ADD_FAILURE() << "a time outside a day was read";
            } catch (const EDatabaseError& E) {
              EXPECT_NE(std::string(E.what()).find(Text), std::string::npos) << E.what();
            }
          }
        }
        EXPECT_EQ(Field("id")->AsInteger(), Id);
        EXPECT_EQ(Field("s")->AsString(), "s" + std::to_string(Id));
      }
      EXPECT_EQ(Rows, static_cast<int>(ServerIds("1 = 1", "id").size()));
    }
  }

  // The dataset's sort and filter order and compare the values as the
  // server does.
  void SortAndFilterFollowTheServer(const std::vector<std::string>& Filters) {
    OpenAll();
    for (const char* Order : {"t", "t DESC"}) {
      SCOPED_TRACE(Order);
      Query->SetSortedFields(Order);
      EXPECT_EQ(Ids(*Query), ServerIds("1 = 1", std::string(Order) + ", id")) << Order;
      Query->SetSortedFields("");
    }
    for (const std::string& Filter : Filters)
      EXPECT_EQ(FilteredIds(*Query, Filter), ServerIds(Filter, "id")) << Filter;
  }

  // Locate and Lookup by each key, given as text, find the first row the
  // server's "t = key" finds (or none).
  void LocateFindsAsTheServer(const std::vector<std::string>& Keys) {
    OpenAll();
    for (const std::string& Key : Keys) {
      const std::vector<int> Server = ServerIds("t = '" + Key + "'", "id");
      const int Expected = Server.empty() ? 0 : Server.front();
      Query->First();
      EXPECT_EQ(Query->Locate("t", Variant(Key), 0) ? Field("id")->AsInteger() : 0, Expected) << "Locate " << Key;
      const Variant Found = Query->Lookup("t", Variant(Key), "id");
      EXPECT_EQ(Found.IsNull() ? 0 : Found.AsInteger(), Expected) << "Lookup " << Key;
    }
  }

  // A date or date-time literal compares as a moment from either side of
  // the comparison, as in the server's WHERE (on the left it was compared as
  // text with the moment's text in the program's format); over a DATE column
  // and one of MomentType.
  static void MomentLiteralsCompareAsMomentsOnEitherSide(TZConnection& Connection, const std::string& MomentType) {
    for (const std::string& Type : {std::string("DATE"), MomentType}) {
      SCOPED_TRACE(Type);
      const std::string Moments = "ds_moments_" + std::to_string(::getpid());
      Connection.ExecuteDirect("DROP TABLE IF EXISTS " + Moments);
      Connection.ExecuteDirect("CREATE TABLE " + Moments + " (id INT, t " + Type + ", s VARCHAR(10))");
      Connection.ExecuteDirect("INSERT INTO " + Moments +
                               " VALUES (1, '1956-09-06', 's1'), (2, '2081-03-15', 's2'), (3, '1899-12-30', 's3'),"
                               " (4, '9999-12-31', 's4'), (5, '0001-01-01', 's5'), (6, '2000-02-29', 's6')");
      TTimeCases Dates(Connection, Moments, TTimeServer{});
      Dates.SortAndFilterFollowTheServer({"'1956-09-06' <> t", "'1956-09-06' = t", "'2081-03-15' < t",
                                          "'1899-12-30' >= t", "'9999-12-31' = t", "'0001-01-01' < t",
                                          "t <> '1956-09-06'", "'2000-02-29' <= t AND '9999-12-31' > t"});
    }
  }

  // Another column of each record is edited and written back (the record
  // found by its time among the other columns); the time stays as it was.
  void EditOfAnotherColumnKeepsTheTime() {
    OpenAll();
    std::vector<std::string> Before;
    for (Query->First(); !Query->Eof(); Query->Next())
      Before.push_back(ServerText(FServer.Text, Field("id")->AsInteger()));
    int I = 0;
    for (Query->First(); !Query->Eof(); Query->Next(), ++I) {
      const int Id = Field("id")->AsInteger();
      Query->Edit();
      Field("s")->SetAsString("e" + std::to_string(Id));
      Query->Post();
      EXPECT_EQ(ServerText(FServer.Text, Id), Before[static_cast<std::size_t>(I)]) << Id;
      EXPECT_EQ(ServerText("s", Id), "e" + std::to_string(Id));
    }
  }

 private:
  TTimeServer FServer;
};

}  // namespace tmx::test
