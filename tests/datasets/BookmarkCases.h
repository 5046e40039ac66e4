// Bookmarks of a query dataset over a real server, with a second session
// changing the table between the steps: after Refresh (and the dataset's own
// Append or Insert, a sort, a filter, cached updates) a bookmark lands on the
// row it was taken on, as the server holds that row now, or is no longer
// valid and GotoBookmark refuses with "Bookmark was not found". What is
// expected is asked of the server by the row's key, never of the dataset.
// Each server's test file gives its connection protocol.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "platform/dataset/DataLinks.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/QueryRows.h"

namespace tmx::test {

template <class ServerTest>
class BookmarkTest : public ServerTest {
 protected:
  virtual std::string Protocol() const = 0;
  // Whether the other session's writes wait for the dataset to have read
  // all its rows (a file lock held by an unfinished read).
  virtual bool WritesWaitForReaders() const { return false; }

  void SetUp() override {
    ServerTest::SetUp();
    if (this->HasFatalFailure()) return;
    Table = "ds_bookmarks_" + std::to_string(::getpid());
    Connection = Connect();
    Other = Connect();
  }
  void TearDown() override {
    Query.reset();
    Other.reset();
    DropTables(Connection.get(), {Table});
    Connection.reset();
    ServerTest::TearDown();
  }
  std::unique_ptr<TZConnection> Connect() {
    auto C = std::make_unique<TZConnection>();
    ConfigureServerConnection(*C, this->Server, Protocol());
    C->Connect();
    return C;
  }

  // Rows 10, 20, .., 50, each with v equal to its id.
  void CreateKeyedTable() {
    Query.reset();
    Connection->ExecuteDirect("DROP TABLE IF EXISTS " + Table);
    Connection->ExecuteDirect("CREATE TABLE " + Table + " (id INT NOT NULL PRIMARY KEY, v INT)");
    Connection->ExecuteDirect("INSERT INTO " + Table +
                              " VALUES (10, 10), (20, 20), (30, 30), (40, 40), (50, 50)");
  }
  void Open(const std::string& Sort, const std::string& Filter, bool CachedUpdates) {
    Query =
        OpenShapedQuery(*Connection, "SELECT * FROM " + Table + " ORDER BY 1", Sort, Filter, CachedUpdates);
  }
  // The other session's change; where it would wait for the dataset's read,
  // the dataset reads its rows first.
  void OtherRuns(const std::string& SQL) {
    if (SQL.empty()) return;
    if (WritesWaitForReaders()) Query->FetchAll();
    Other->ExecuteDirect(SQL);
  }
  void OtherRuns(const std::vector<std::string>& Statements) {
    for (const std::string& SQL : Statements) OtherRuns(SQL);
  }
  int ServerCount(const std::string& Where) { return ServerRowCount(*Other, Table, Where); }
  std::vector<int> ServerIds(const std::string& OrderBy) {
    TZQuery Server;
    Server.SetConnection(Other.get());
    Server.SQL().SetText("SELECT id FROM " + Table + " ORDER BY " + OrderBy);
    Server.Open();
    return Ids(Server);
  }
  std::string ServerValue(const std::string& Column, const std::string& Where) {
    TZQuery Server;
    Server.SetConnection(Other.get());
    Server.SQL().SetText("SELECT " + Column + " FROM " + Table + " WHERE " + Where);
    Server.Open();
    return Server.Fields()[0]->AsString();
  }
  void MarkRow(const std::string& Field, const Variant& Key, TBookmark& Mark) {
    ASSERT_TRUE(Query->Locate(Field, Key, 0));
    Mark = Query->Bookmark();
    ASSERT_FALSE(Mark.empty());
  }
  // GotoBookmark refuses with its message and leaves the cursor where it
  // stood.
  void ExpectNotFound(const TBookmark& Mark) {
    const TBookmark Before = Query->Bookmark();
    try {
      Query->GotoBookmark(Mark);
      ADD_FAILURE() << "GotoBookmark landed on the row " << Query->Fields()[0]->AsString();
    } catch (const std::exception& E) {
      EXPECT_STREQ(E.what(), "Bookmark was not found");
    }
    if (!Before.empty()) {
      EXPECT_EQ(Query->CompareBookmarks(Query->Bookmark(), Before), 0);
    }
  }

  // The bookmark is valid exactly when its row is Kept, and then lands on
  // the row whose Field is Value.
  void ExpectBookmark(const TBookmark& Mark, bool Kept, const std::string& Field, int Value) {
    EXPECT_EQ(Query->BookmarkValid(Mark), Kept);
    if (!Kept) return ExpectNotFound(Mark);
    Query->GotoBookmark(Mark);
    EXPECT_EQ(Query->FieldByName(Field)->AsInteger(), Value);
  }

  enum class TOwn { None, Append, Insert };
  struct TCase {
    const char* Name;
    const char* Sort;    // of the dataset
    const char* Filter;  // of the dataset, written as SQL too
    bool CachedUpdates;
    TOwn Own;    // the dataset's own new row (id 5 appended, 25 inserted), posted after the mark
    int Marked;  // the id of the row marked
    std::vector<std::string> OtherSQL;  // the other session's changes, after the mark
  };

  // Each case: mark a row, the dataset's own post, the other session's
  // change, Refresh (then, a second time round, Last); the row current
  // before the Refresh is current after it, and the bookmark lands on
  // the marked row as the server holds it, when the server still has it
  // inside the filter, and is no longer valid otherwise.
  void BookmarkFindsItsRowAfterRefresh() {
    const std::string T = Table;
    const TCase Cases[] = {
        {"a row inserted before it", "", "", false, TOwn::None, 30, {"INSERT INTO " + T + " VALUES (5, 5)"}},
        {"a row deleted before it", "", "", false, TOwn::None, 30, {"DELETE FROM " + T + " WHERE id = 20"}},
        {"a row deleted before it, sorted", "v", "", false, TOwn::None, 30,
         {"DELETE FROM " + T + " WHERE id = 20"}},
        {"a row inserted before it, sorted descending", "v DESC", "", false, TOwn::None, 30,
         {"INSERT INTO " + T + " VALUES (15, 45)"}},
        {"the marked row deleted", "", "", false, TOwn::None, 30, {"DELETE FROM " + T + " WHERE id = 30"}},
        {"the marked row deleted, sorted", "v", "", false, TOwn::None, 30,
         {"DELETE FROM " + T + " WHERE id = 30"}},
        {"its other values updated", "", "", false, TOwn::None, 30,
         {"INSERT INTO " + T + " VALUES (5, 5)", "UPDATE " + T + " SET v = 33 WHERE id = 30"}},
        {"its other values updated, sorted past a row", "v", "", false, TOwn::None, 30,
         {"UPDATE " + T + " SET v = 44 WHERE id = 30", "DELETE FROM " + T + " WHERE id = 10"}},
        {"a row inserted before it, filtered", "", "v < 45", false, TOwn::None, 30,
         {"INSERT INTO " + T + " VALUES (5, 5)"}},
        {"its values updated out of the filter", "", "v < 45", false, TOwn::None, 30,
         {"INSERT INTO " + T + " VALUES (5, 5)", "UPDATE " + T + " SET v = 99 WHERE id = 30"}},
        {"a row deleted before it, sorted and filtered", "v DESC", "v > 15", false, TOwn::None, 40,
         {"DELETE FROM " + T + " WHERE id = 20"}},
        {"own append", "", "", false, TOwn::Append, 30, {}},
        {"own append and a row deleted after it", "v", "", false, TOwn::Append, 30,
         {"DELETE FROM " + T + " WHERE id = 40"}},
        {"own insert", "", "", false, TOwn::Insert, 40, {}},
        {"own insert, filtered", "", "v > 15", false, TOwn::Insert, 40,
         {"INSERT INTO " + T + " VALUES (15, 15)"}},
        {"cached updates, own append", "", "", true, TOwn::Append, 30,
         {"INSERT INTO " + T + " VALUES (7, 7)"}},
        {"cached updates, sorted, own insert", "v DESC", "", true, TOwn::Insert, 30,
         {"DELETE FROM " + T + " WHERE id = 40"}},
        {"cached updates, the marked row deleted", "", "", true, TOwn::Append, 30,
         {"DELETE FROM " + T + " WHERE id = 30"}},
    };
    for (const bool ThenLast : {false, true})
      for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Name) + (ThenLast ? ", then Last" : ""));
        EachCaseReported([&] { RefreshCase(Case, ThenLast); });
      }
  }
  void RefreshCase(const TCase& Case, bool ThenLast) {
    CreateKeyedTable();
    Open(Case.Sort, Case.Filter, Case.CachedUpdates);
    TBookmark Mark;
    MarkRow("id", Variant(static_cast<long long>(Case.Marked)), Mark);
    PostOwnRow(Case.Own, Case.CachedUpdates);
    const int Current = Query->FieldByName("id")->AsInteger();
    OtherRuns(Case.OtherSQL);
    Query->Refresh();
    const auto Where = [&Case](int Id) {
      return "id = " + std::to_string(Id) + (Case.Filter[0] != '\0' ? " AND " + std::string(Case.Filter) : "");
    };
    // The current row stays current while the server holds it inside the
    // filter, whatever else of it changed.
    if (!ThenLast && ServerCount(Where(Current)) == 1) {
      EXPECT_EQ(Query->FieldByName("id")->AsInteger(), Current) << "the current row after Refresh";
    }
    if (ThenLast) Query->Last();
    const bool Kept = ServerCount(Where(Case.Marked)) == 1;
    ExpectBookmark(Mark, Kept, "id", Case.Marked);
    if (Kept) {
      EXPECT_EQ(Query->FieldByName("v")->AsString(), ServerValue("v", Where(Case.Marked)));
    }
  }
  // A case's error is its failure, and the next case runs.
  template <typename Case>
  static void EachCaseReported(Case&& Run) {
    try {
      Run();
    } catch (const std::exception& E) {
      ADD_FAILURE() << E.what();
    }
  }

  void PostOwnRow(TOwn Own, bool CachedUpdates) {
    if (Own == TOwn::None) return;
    const int Id = Own == TOwn::Append ? 5 : 25;
    if (Own == TOwn::Append) {
      Query->Append();
    } else {
      ASSERT_TRUE(Query->Locate("id", Variant(30LL), 0));
      Query->Insert();
    }
    Query->FieldByName("id")->SetAsInteger(Id);
    Query->FieldByName("v")->SetAsInteger(Id);
    Query->Post();
    if (CachedUpdates) {
      Query->ApplyUpdates();
      Query->CommitUpdates();
    }
    ASSERT_EQ(ServerCount("id = " + std::to_string(Id)), 1);
  }

  // Mark, Refresh, GotoBookmark, Delete: the marked row leaves the table and
  // every other row stays.
  void DeleteAfterRefreshDeletesTheMarkedRow() {
    for (const char* Sort : {"", "v DESC"}) {
      SCOPED_TRACE(std::string("sorted by ") + Sort);
      CreateKeyedTable();
      Open(Sort, "", false);
      TBookmark Mark;
      MarkRow("id", Variant(40LL), Mark);
      OtherRuns("INSERT INTO " + Table + " VALUES (5, 5)");
      Query->Refresh();
      ASSERT_TRUE(Query->BookmarkValid(Mark));
      Query->GotoBookmark(Mark);
      Query->Delete();
      EXPECT_EQ(ServerCount("id = 40"), 0);
      EXPECT_EQ(ServerCount("id IN (5, 10, 20, 30, 50)"), 5);
    }
  }

  // Two bookmarks taken before a Refresh keep the order of their rows in
  // the server's order (the dataset's sort), and a bookmark of a row gone
  // compares as missing.
  void BookmarksCompareInTheServersOrder() {
    for (const char* Sort : {"", "v DESC"}) {
      SCOPED_TRACE(std::string("sorted by ") + Sort);
      CreateKeyedTable();
      Open(Sort, "", false);
      TBookmark Mark20, Mark40, Mark50;
      MarkRow("id", Variant(20LL), Mark20);
      MarkRow("id", Variant(40LL), Mark40);
      MarkRow("id", Variant(50LL), Mark50);
      OtherRuns("INSERT INTO " + Table + " VALUES (5, 5)");
      OtherRuns("DELETE FROM " + Table + " WHERE id = 50");
      OtherRuns("UPDATE " + Table + " SET v = 45 WHERE id = 20");
      Query->Refresh();
      const std::vector<int> Order = ServerIds(Sort[0] == '\0' ? "id" : Sort);
      const auto Position = [&](int Id) { return std::find(Order.begin(), Order.end(), Id) - Order.begin(); };
      const int Expected = Position(20) < Position(40) ? -1 : 1;
      EXPECT_EQ(Query->CompareBookmarks(Mark20, Mark40), Expected);
      EXPECT_EQ(Query->CompareBookmarks(Mark40, Mark20), -Expected);
      EXPECT_EQ(Query->CompareBookmarks(Mark40, Mark40), 0);
      EXPECT_EQ(Query->CompareBookmarks(Mark20, Mark50), 0);
      EXPECT_FALSE(Query->BookmarkValid(Mark50));
    }
  }

  // Without a key a row is known by all its values: a row the other session
  // changed or deleted, and a row that another row equals in every value,
  // is no longer found; an unchanged row is found past new rows.
  void KeylessRowIsKnownByAllItsValues() {
    struct TKeylessCase {
      const char* Name;
      int Marked;  // the a of the row marked (the first such row)
      std::string OtherSQL;
    };
    const std::string T = Table;
    const TKeylessCase Cases[] = {
        {"rows inserted before it", 3, "INSERT INTO " + T + " VALUES (0, 'w'), (0, 'w')"},
        {"a row deleted before it", 3, "DELETE FROM " + T + " WHERE a = 1"},
        {"the marked row deleted", 3, "DELETE FROM " + T + " WHERE a = 3"},
        {"its value changed", 3, "UPDATE " + T + " SET b = 'zz' WHERE a = 3"},
        {"a row equal to it in every value", 2, ""},
        {"a row equal to it in every value appears", 1, "INSERT INTO " + T + " VALUES (1, 'x')"},
    };
    for (const auto& Case : Cases) {
      SCOPED_TRACE(Case.Name);
      EachCaseReported([&] {
        Query.reset();
        Connection->ExecuteDirect("DROP TABLE IF EXISTS " + Table);
        Connection->ExecuteDirect("CREATE TABLE " + Table + " (a INT, b VARCHAR(10))");
        Connection->ExecuteDirect("INSERT INTO " + Table + " VALUES (1, 'x'), (2, 'y'), (2, 'y'), (3, 'z')");
        Open("", "", false);
        TBookmark Mark;
        MarkRow("a", Variant(static_cast<long long>(Case.Marked)), Mark);
        const std::string Values =
            "a = " + std::to_string(Case.Marked) + " AND b = '" + Query->FieldByName("b")->AsString() + "'";
        OtherRuns(Case.OtherSQL);
        Query->Refresh();
        // Found only when exactly one row of the table holds its values.
        ExpectBookmark(Mark, ServerCount(Values) == 1, "a", Case.Marked);
      });
    }
  }

  // A bookmark survives a change of sort and filter (invalid while the
  // filter hides its row), the dataset's own Append and Insert, and the
  // sort cleared (which refreshes an editable dataset).
  void BookmarkSurvivesSortFilterAndOwnPosts() {
    CreateKeyedTable();
    Open("", "", false);
    TBookmark Mark;
    MarkRow("id", Variant(30LL), Mark);
    Query->SetSortedFields("v DESC");
    Query->SetFilter("v <> 30");
    Query->SetFiltered(true);
    ExpectBookmark(Mark, false, "id", 30);
    Query->SetFiltered(false);
    PostOwnRow(TOwn::Append, false);
    PostOwnRow(TOwn::Insert, false);
    ExpectBookmark(Mark, true, "id", 30);
    Query->SetSortedFields("");
    ExpectBookmark(Mark, true, "id", 30);
  }

  // A detail's bookmark under its master: by the master link a row hidden
  // while the master stands elsewhere is found again when the master comes
  // back; by parameters (a Refresh for each master row) the row is gone
  // from the detail's rows under another master, and the bookmark with it.
  void DetailBookmarkFollowsItsMaster() {
    const std::string Masters = Table + "_m";
    CreateKeyedTable();
    Connection->ExecuteDirect("DROP TABLE IF EXISTS " + Masters);
    Connection->ExecuteDirect("CREATE TABLE " + Masters + " (id INT NOT NULL PRIMARY KEY)");
    Connection->ExecuteDirect("INSERT INTO " + Masters + " VALUES (30), (40)");
    for (const bool ParameterLink : {false, true}) {
      SCOPED_TRACE(ParameterLink ? "parameter link" : "master link");
      TZQuery Master;
      Master.SetConnection(Connection.get());
      Master.SQL().SetText("SELECT id FROM " + Masters + " ORDER BY id");
      Master.Open();
      // The master holds no unfinished read while the other session writes.
      Master.FetchAll();
      TDataSource Source(nullptr);
      Source.SetDataSet(&Master);
      Query = std::make_unique<TZQuery>();
      Query->SetConnection(Connection.get());
      if (ParameterLink) {
        Query->SQL().SetText("SELECT * FROM " + Table + " WHERE v = :id ORDER BY id");
        Query->SetDataSource(&Source);
      } else {
        Query->SQL().SetText("SELECT * FROM " + Table + " ORDER BY id");
        Query->SetMasterSource(&Source);
        Query->SetMasterFields("id");
        Query->SetLinkedFields("v");
      }
      Query->Open();
      TBookmark Mark;
      MarkRow("id", Variant(30LL), Mark);
      OtherRuns("INSERT INTO " + Table + " VALUES (5, 5)");
      Master.Next();
      ExpectBookmark(Mark, false, "id", 30);
      Master.First();
      ExpectBookmark(Mark, !ParameterLink, "id", 30);
      Query.reset();
      Connection->ExecuteDirect("DELETE FROM " + Table + " WHERE id = 5");
    }
    DropTables(Connection.get(), {Masters});
  }

  // A row the dataset's own post left as the program set it, whose
  // identity (its key, or every column without one) the server holds in
  // another form: the value at the column's precision, read back as another
  // double (a moment summed another way) or other text ("17.4" for "17.40").
  struct TPostedCase {
    const char* Name;
    std::string Columns;                 // after "tag INT"
    std::vector<std::string> Rows;       // inserted first: "(1, ...)"
    std::function<void(TZQuery&)> Set;   // the new row's values but tag
  };
  virtual std::vector<TPostedCase> PostedCases() const { return {}; }

  // The posted row is on the server, so after Refresh and after the sort is
  // cleared (which refreshes) it is the current row and its bookmark finds
  // it.
  void OwnPostIsFoundAsTheServerHoldsIt() {
    for (const TPostedCase& Case : PostedCases())
      for (const bool SortCleared : {false, true}) {
        SCOPED_TRACE(std::string(Case.Name) + (SortCleared ? ", the sort cleared" : ", Refresh"));
        EachCaseReported([&] {
          Query.reset();
          Connection->ExecuteDirect("DROP TABLE IF EXISTS " + Table);
          Connection->ExecuteDirect("CREATE TABLE " + Table + " (tag INT, " + Case.Columns + ")");
          for (const std::string& Row : Case.Rows) Connection->ExecuteDirect("INSERT INTO " + Table + " VALUES " + Row);
          Open("", "", false);
          Query->Append();
          Query->FieldByName("tag")->SetAsInteger(99);
          Case.Set(*Query);
          Query->Post();
          ASSERT_EQ(ServerCount("tag = 99"), 1);
          const TBookmark Mark = Query->Bookmark();
          if (SortCleared) {
            Query->SetIndexFieldNames("tag DESC");
            Query->SetIndexFieldNames("");
          } else {
            Query->Refresh();
          }
          EXPECT_EQ(Query->FieldByName("tag")->AsInteger(), 99) << "the current row";
          ExpectBookmark(Mark, true, "tag", 99);
        });
      }
  }

  std::string Table;
  std::unique_ptr<TZConnection> Connection;
  std::unique_ptr<TZConnection> Other;
  std::unique_ptr<TZQuery> Query;
};

}  // namespace tmx::test
