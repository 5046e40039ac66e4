// Posts and reverts of a query dataset that is sorted, filtered or keeps
// cached updates, on a real server: after each step the rows shown are the
// rows the server's WHERE and ORDER BY give, the table holds what was
// posted, and the current record is the posted one (or, when the filter
// leaves it out, the record that takes its place). Each server's test file
// gives its connection protocol.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/QueryRows.h"

namespace tmx::test {

template <class ServerTest>
class PostTest : public ServerTest {
 protected:
  virtual std::string Protocol() const = 0;

  void SetUp() override {
    ServerTest::SetUp();
    if (this->HasFatalFailure()) return;
    Table = "ds_posts_" + std::to_string(::getpid());
    Connection = std::make_unique<TZConnection>();
    ConfigureServerConnection(*Connection, this->Server, Protocol());
    Connection->Connect();
  }
  void TearDown() override {
    Query.reset();
    DropTables(Connection.get(), {Table});
    Connection.reset();
    ServerTest::TearDown();
  }

  // The table afresh: v holds distinct values, so that the sort by v is one
  // order on both sides.
  void Reset() {
    Query.reset();
    Connection->ExecuteDirect("DROP TABLE IF EXISTS " + Table);
    Connection->ExecuteDirect("CREATE TABLE " + Table + " (id INT NOT NULL PRIMARY KEY, v INT)");
    Connection->ExecuteDirect("INSERT INTO " + Table + " VALUES (1, 40), (2, 10), (3, 30), (4, 200), (5, 20)");
  }
  void Open(const std::string& Sort, const std::string& Filter, bool CachedUpdates = false) {
    Query = OpenShapedQuery(*Connection, "SELECT id, v FROM " + Table + " ORDER BY id", Sort, Filter,
                            CachedUpdates);
  }

  // The ids the server gives for the dataset's filter and sort (both are
  // written in SQL the same way here).
  std::vector<int> ServerIds(const std::string& Where, const std::string& OrderBy) {
    TZQuery Server;
    Server.SetConnection(Connection.get());
    Server.SQL().SetText("SELECT id FROM " + Table + " WHERE " + (Where.empty() ? "1 = 1" : Where) +
                         " ORDER BY " + (OrderBy.empty() ? "id" : OrderBy));
    Server.Open();
    return Ids(Server);
  }
  int ServerCount(const std::string& Where) { return ServerRowCount(*Connection, Table, Where); }
  int CurrentId() { return Query->Eof() && Query->Bof() ? 0 : Query->FieldByName("id")->AsInteger(); }
  // The rows the dataset shows, in its order, leaving the cursor where it
  // stood.
  std::vector<int> ShownIds() {
    const TBookmark Mark = Query->Bookmark();
    std::vector<int> Out = Ids(*Query);
    if (!Mark.empty() && Query->BookmarkValid(Mark)) Query->GotoBookmark(Mark);
    return Out;
  }

  enum class TStep { Edit, Append, Insert };
  struct TCase {
    const char* Name;
    const char* Sort;
    const char* Filter;
    TStep Step;
    int At;     // the position (1-based, in the dataset's order) of the record edited or inserted before
    int Value;  // the v posted
  };

  // Starts the case's step on the record at its position (a new record
  // gets id 9) and sets its v; answers the id of the record the cursor
  // stood on.
  int StartStep(const TCase& Case) {
    int Current = 0;
    if (Case.Step == TStep::Append) {
      Query->Append();
    } else {
      Query->First();
      Query->MoveBy(Case.At - 1);
      Current = CurrentId();
      if (Case.Step == TStep::Insert)
        Query->Insert();
      else
        Query->Edit();
    }
    if (Case.Step != TStep::Edit) Query->FieldByName("id")->SetAsInteger(9);
    Query->FieldByName("v")->SetAsInteger(Case.Value);
    return Current;
  }

  // A sorted and filtered dataset: a record edited, appended or inserted is
  // posted, inside the filter or out of it. The rows shown and their order
  // are the server's for that WHERE and ORDER BY, the table holds the posted
  // row and no other changed, and the current record is the posted one or,
  // when the filter leaves it out, the one in its place: after an edit the
  // record that follows it (the last when none follows), after an append
  // the last record, after an insert the record it was inserted before.
  void SortedFilteredPostKeepsItsRows() {
    const TCase Cases[] = {
        {"edit out of the filter, first", "v", "v < 100", TStep::Edit, 1, 500},
        {"edit out of the filter, middle", "v", "v < 100", TStep::Edit, 2, 500},
        {"edit out of the filter, last", "v", "v < 100", TStep::Edit, 4, 500},
        {"edit out of the filter, descending", "v DESC", "v < 100", TStep::Edit, 4, 500},
        {"edit of the only row out of the filter", "v", "v < 15", TStep::Edit, 1, 500},
        {"edit inside the filter to another place", "v", "v < 100", TStep::Edit, 1, 35},
        {"append out of the filter", "v", "v < 100", TStep::Append, 0, 500},
        {"append out of a filter that shows no row", "v", "v > 1000", TStep::Append, 0, 500},
        {"append inside the filter", "v", "v < 100", TStep::Append, 0, 25},
        {"insert out of the filter", "v", "v < 100", TStep::Insert, 2, 500},
        {"insert inside the filter", "v DESC", "v < 100", TStep::Insert, 3, 5},
    };
    for (const auto& Case : Cases) {
      SCOPED_TRACE(Case.Name);
      Reset();
      Open(Case.Sort, Case.Filter);
      const std::vector<int> Before = ShownIds();
      const int PostedId = Case.Step == TStep::Edit ? Before.at(static_cast<std::size_t>(Case.At - 1)) : 9;
      const std::string Untouched = "v = CASE id WHEN 1 THEN 40 WHEN 2 THEN 10 WHEN 3 THEN 30 WHEN 4 THEN 200 "
                                    "WHEN 5 THEN 20 END";
      const int InsertedBefore = StartStep(Case);
      Query->Post();
      // The table: the posted row holds its value, every other row its own.
      EXPECT_EQ(ServerCount("id = " + std::to_string(PostedId) + " AND v = " + std::to_string(Case.Value)), 1);
      EXPECT_EQ(ServerCount("id <> " + std::to_string(PostedId) + " AND " + Untouched),
                Case.Step == TStep::Edit ? 4 : 5);
      const std::vector<int> Expected = ServerIds(Case.Filter, std::string(Case.Sort) + ", id");
      const bool Shown = std::find(Expected.begin(), Expected.end(), PostedId) != Expected.end();
      int ExpectedCurrent = PostedId;
      if (!Shown) {
        if (Expected.empty())
          ExpectedCurrent = 0;
        else if (Case.Step == TStep::Edit)
          ExpectedCurrent = Expected.at(static_cast<std::size_t>(std::min<int>(Case.At, Expected.size()) - 1));
        else if (Case.Step == TStep::Append)
          ExpectedCurrent = Expected.back();
        else
          ExpectedCurrent = InsertedBefore;
      }
      EXPECT_EQ(CurrentId(), ExpectedCurrent);
      EXPECT_EQ(Query->RecordCount(), static_cast<int>(Expected.size()));
      EXPECT_EQ(ShownIds(), Expected);
    }
  }

  // Under cached updates RevertRecord takes back the current record's
  // pending change: a reverted appended or inserted row leaves the dataset
  // (the cursor stays at its place), a reverted edit shows the row as it
  // was, back at its sorted place, and ApplyUpdates then writes nothing of
  // it. The rows shown are the server's after ApplyUpdates.
  void RevertedRecordLeavesNoTrace() {
    const TCase Cases[] = {
        {"append", "", "", TStep::Append, 0, 15},
        {"append, sorted", "v", "", TStep::Append, 0, 15},
        {"append, filtered", "", "v < 100", TStep::Append, 0, 15},
        {"append, sorted and filtered", "v DESC", "v < 100", TStep::Append, 0, 15},
        {"insert in the middle", "", "", TStep::Insert, 3, 15},
        {"insert, sorted and filtered", "v", "v < 100", TStep::Insert, 2, 15},
        {"edit", "", "", TStep::Edit, 2, 99},
        {"edit, sorted and filtered", "v", "v < 100", TStep::Edit, 3, 99},
    };
    for (const auto& Case : Cases) {
      SCOPED_TRACE(Case.Name);
      Reset();
      Open(Case.Sort, Case.Filter, true);
      const std::vector<int> Before = ShownIds();
      const int EditedId = StartStep(Case);
      Query->Post();
      // The posted record's place (a sorted dataset has moved it).
      const int Position = Query->RecNo();
      ASSERT_EQ(Query->RecordCount(), static_cast<int>(Before.size()) + (Case.Step == TStep::Edit ? 0 : 1));
      if (Case.Step != TStep::Edit) {
        ASSERT_EQ(CurrentId(), 9);
      }
      Query->RevertRecord();
      EXPECT_EQ(Query->RecordCount(), static_cast<int>(Before.size()));
      EXPECT_EQ(ShownIds(), Before);
      // An edited record stays current; in the place of a row that went,
      // the record that took it.
      EXPECT_EQ(CurrentId(), Case.Step == TStep::Edit
                                 ? EditedId
                                 : Before.at(static_cast<std::size_t>(std::min<int>(Position, Before.size()) - 1)));
      Query->ApplyUpdates();
      EXPECT_FALSE(Query->UpdatesPending());
      const std::string OrderBy = Case.Sort[0] == '\0' ? "id" : std::string(Case.Sort) + ", id";
      EXPECT_EQ(ServerIds(Case.Filter, OrderBy), Before);
      EXPECT_EQ(ServerCount("id = 9 OR v = 99"), 0);
      EXPECT_EQ(Query->RecordCount(), static_cast<int>(Before.size()));
      EXPECT_EQ(ShownIds(), Before);
    }
  }

  std::string Table;
  std::unique_ptr<TZConnection> Connection;
  std::unique_ptr<TZQuery> Query;
};

}  // namespace tmx::test
