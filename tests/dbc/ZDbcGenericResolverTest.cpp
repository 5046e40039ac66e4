// The generic resolver's SQL for each mode, checked against a recording
// connection: the prepared text (with "?") and the text with the bound values.
#include <string>
#include <vector>

#include "tests/dbc/CacheFixture.h"

namespace tmx::test {
namespace {

using TCol = TRecordingMetadata::TColumn;

// Common ground for the resolver tests. Open builds a new connection, statement and result set,
// Seed fills in rows that count as already stored, and the test then edits rows and reads what the
// recorder noted. The recorder belongs to the connection, so settings such as UpdateCount must be
// made after Open, which replaces it.
class GenericResolver : public DbcTest {
 protected:
  // A cached result set over "SELECT <columns> FROM t" on a connection with
  // the given statement properties; its rows are seeded without posting.
  void Open(const std::vector<TCol>& Table, const std::vector<UnicodeString>& Key,
            const std::vector<std::string>& StatementProperties = {}, const UnicodeString& Select = u"",
            bool UseMetadata = true) {
    Connection = RecordingConnection();
    Connection->SetUseMetadata(UseMetadata);
    Connection->Catalog->TableColumns = Table;
    Connection->Catalog->PrimaryKey = Key;
    TStringList Info;
    for (const std::string& P : StatementProperties) Info.Add(P);
    Statement = Connection->CreateStatementWithParams(&Info);
    Statement->SetResultSetConcurrency(rcUpdatable);
    TZColumnInfoList Columns;
    UnicodeString Names;
    for (const TCol& C : Table) {
      // This Info describes one column and hides the string list of the same name outside the
      // loop.
      auto Info = std::make_unique<TZColumnInfo>();
      Info->ColumnLabel = C.Name;
      Info->ColumnType = C.Type;
      Info->Precision = 50;
      Columns.push_back(std::move(Info));
      Names += (Names.empty() ? u"" : u", ") + C.Name;
    }
    // Runs before the result set is created, so that the set sees the changed descriptions.
    Configure(Columns);
    RS = MakeRef<TZAbstractCachedResultSet>(Statement, Columns,
                                            Select.empty() ? u"SELECT " + Names + u" FROM t" : Select,
                                            Connection->GetConSettings());
    // A fatal assertion inside a helper leaves only the helper; the calling test goes on.
    ASSERT_TRUE(RS->GetResolver());
  }
  // Hook for tests that describe the columns themselves (metadata use off).
  std::function<void(TZColumnInfoList&)> Configure = [](TZColumnInfoList&) {};

  void Seed(const std::vector<std::vector<TZVariant>>& Rows) {
    // In cached mode the inserted rows wait instead of being written to the database.
    RS->SetCachedUpdates(true);
    for (const auto& Row : Rows) {
      RS->MoveToInsertRow();
      for (std::size_t I = 0; I < Row.size(); ++I) RS->UpdateValue(static_cast<int>(I) + 1, Row[I]);
      RS->InsertRow();
    }
    // Ends the pending state of the rows before cached mode is switched off, so they remain as
    // unmodified rows and nothing is posted for them. Changing this order would risk sending the
    // seed rows as inserts.
    RS->DisposeCachedUpdates();
    RS->SetCachedUpdates(false);
    // Leaves the recorder empty, so each expectation sees only what the test itself causes.
    // UpdateCount, DefaultsTable and FailFetch are not touched here and keep their values.
    Recorder().Sql.clear();
    Recorder().Prepared.clear();
    Recorder().Queries.clear();
    Recorder().PrepareCalls = 0;
  }
  TRecorder& Recorder() { return Connection->Recorder; }

  // Releases from the user to the used: the result set refers to the statement, and the statement
  // to the connection.
  void TearDown() override {
    RS.reset();
    Statement.reset();
    Connection.reset();
    DbcTest::TearDown();
  }

  Ref<TRecordingConnection> Connection;
  Ref<IZStatement> Statement;
  Ref<TZAbstractCachedResultSet> RS;
};

const std::vector<TCol> kTable = {{u"id", stInteger}, {u"name", stString}, {u"note", stString}};

TEST_F(GenericResolver, KeyOnlyUpdateSetsTheChangedColumns) {
  Open(kTable, {u"id"});
  Seed({{EncodeInteger(1), EncodeString(u"a"), EncodeNull()}});
  RS->MoveAbsolute(1);
  RS->UpdateString(2, u"b");
  RS->UpdateRow();
  EXPECT_EQ(Recorder().Prepared, (std::vector<std::string>{"UPDATE t SET name=? WHERE id=?"}));
  EXPECT_EQ(Recorder().Sql, (std::vector<std::string>{"UPDATE t SET name='b' WHERE id=1"}));
  // The change was posted at once, so the row no longer counts as updated.
  EXPECT_FALSE(RS->RowUpdated());
}

TEST_F(GenericResolver, UpdateThatChangesNothingRunsNothing) {
  Open(kTable, {u"id"});
  Seed({{EncodeInteger(1), EncodeString(u"a"), EncodeNull()}});
  RS->MoveAbsolute(1);
  // Writes the value the row already has. The resolver finds no changed column, and so there is no
  // SET list and no statement to run.
  RS->UpdateString(2, u"a");
  RS->UpdateRow();
  EXPECT_TRUE(Recorder().Sql.empty());
}

TEST_F(GenericResolver, InsertNamesEveryWritableColumn) {
  // With defaults off, unset columns go in as NULL and no query for default values is made, which
  // the empty Queries list confirms at the end.
  Open(kTable, {u"id"}, {"defaults=false"});
  Seed({});
  RS->MoveToInsertRow();
  RS->UpdateInt(1, 5);
  RS->UpdateString(2, u"it's");
  RS->InsertRow();
  RS->MoveToInsertRow();
  RS->UpdateInt(1, 6);
  RS->InsertRow();
  // Both inserts have the same text, because unset columns are bound as NULL and not left out. It
  // is prepared once and run twice, hence one entry here but two in Sql.
  EXPECT_EQ(Recorder().Prepared, (std::vector<std::string>{"INSERT INTO t (id,name,note) VALUES (?,?,?)"}));
  ASSERT_EQ(Recorder().Sql.size(), 2u);
  EXPECT_EQ(Recorder().Sql[1], "INSERT INTO t (id,name,note) VALUES (6,NULL,NULL)");
  EXPECT_TRUE(Recorder().Queries.empty());
}

TEST_F(GenericResolver, WhereAllDeleteNamesNullsWithIsNull) {
  // This mode compares every column of the row, not just the key. A NULL cannot be matched with
  // "=?", so note appears as IS NULL in the text and takes no parameter.
  Open(kTable, {u"id"}, {"where=ALL"});
  Seed({{EncodeInteger(1), EncodeString(u"a"), EncodeNull()}});
  RS->MoveAbsolute(1);
  RS->DeleteRow();
  EXPECT_EQ(Recorder().Prepared,
            (std::vector<std::string>{"DELETE FROM t WHERE id=? AND name=? AND note IS NULL"}));
  EXPECT_EQ(Recorder().Sql,
            (std::vector<std::string>{"DELETE FROM t WHERE id=1 AND name='a' AND note IS NULL"}));
  EXPECT_TRUE(RS->RowDeleted());
}

TEST_F(GenericResolver, DeleteWithoutKeyComposesTheWhereForEachRow) {
  // Without a primary key all columns locate the row. The text then depends on which of them are
  // NULL: rows 1 and 3 share one text, row 2 needs another.
  Open(kTable, {});
  Seed({{EncodeInteger(1), EncodeString(u"a"), EncodeNull()},
        {EncodeInteger(2), EncodeString(u"b"), EncodeString(u"x")},
        {EncodeInteger(3), EncodeString(u"c"), EncodeNull()}});
  for (int Row = 1; Row <= 3; ++Row) {
    // A deleted row keeps its position, so row 2 is still found at 2 after the first one is gone.
    RS->MoveAbsolute(Row);
    RS->DeleteRow();
  }
  EXPECT_EQ(Recorder().Sql,
            (std::vector<std::string>{"DELETE FROM t WHERE id=1 AND name='a' AND note IS NULL",
                                      "DELETE FROM t WHERE id=2 AND name='b' AND note='x'",
                                      "DELETE FROM t WHERE id=3 AND name='c' AND note IS NULL"}));
  // One statement per distinct text: the first is reused for the third row.
  EXPECT_EQ(Recorder().PrepareCalls, 2);
}

TEST_F(GenericResolver, StatementsAreKeptByTheirFullText) {
  Open(kTable, {u"id"});
  Seed({{EncodeInteger(1), EncodeString(u"a"), EncodeString(u"n")}});
  RS->MoveAbsolute(1);
  RS->UpdateString(2, u"b");
  RS->UpdateRow();
  // The posted name "b" is now the stored value, so this second update sees only note as changed.
  RS->UpdateString(3, u"m");
  RS->UpdateRow();
  // Gives the same text as the first update, so the kept statement runs again with a new value and
  // Prepared stays at two entries.
  RS->UpdateString(2, u"c");
  RS->UpdateRow();
  EXPECT_EQ(Recorder().Prepared,
            (std::vector<std::string>{"UPDATE t SET name=? WHERE id=?", "UPDATE t SET note=? WHERE id=?"}));
  EXPECT_EQ(Recorder().Sql.back(), "UPDATE t SET name='c' WHERE id=1");
}

TEST_F(GenericResolver, KeyNotSelectedFallsBackToSearchableColumns) {
  // The key column id is not among these columns, so it cannot be used in the WHERE. The second
  // flag of a column says whether it can be searched.
  const std::vector<TCol> Table = {
      {u"name", stString}, {u"note", stString, true, false}, {u"body", stAsciiStream}};
  Open(Table, {u"id"});
  Seed({{EncodeString(u"a"), EncodeString(u"n"), EncodeString(u"long")}});
  RS->MoveAbsolute(1);
  // A column that is not searchable may still be changed: note is in the SET list but not in the
  // WHERE.
  RS->UpdateString(2, u"m");
  RS->UpdateRow();
  // note is not searchable, body is a LOB: only name locates the row.
  EXPECT_EQ(Recorder().Sql, (std::vector<std::string>{"UPDATE t SET note='m' WHERE name='a'"}));
}

TEST_F(GenericResolver, UnchangedLargeValuesAreNotSent) {
  const std::vector<TCol> Table = {{u"id", stInteger}, {u"name", stString}, {u"data", stBinaryStream}};
  Open(Table, {u"id"});
  Seed({{EncodeInteger(1), EncodeString(u"a"), EncodeNull()}});
  RS->MoveAbsolute(1);
  // The value goes from NULL to four bytes, so this first update must send it.
  RS->UpdateLob(3, TZAbstractBlob::CreateWithData("blob", 4));
  RS->UpdateRow();
  RS->UpdateString(2, u"b");
  RS->UpdateRow();
  // The second update leaves the (cloned, unchanged) large value out.
  EXPECT_EQ(Recorder().Sql, (std::vector<std::string>{"UPDATE t SET data= <lob:blob> WHERE id=1",
                                                      "UPDATE t SET name='b' WHERE id=1"}));
}

TEST_F(GenericResolver, UpdateAllSetsEveryWritableColumn) {
  // The first flag of a column says whether it can be written. It is false for stamp, which
  // therefore stays out of the SET list even in this mode.
  const std::vector<TCol> Table = {{u"id", stInteger}, {u"name", stString}, {u"stamp", stTimestamp, false}};
  Open(Table, {u"id"}, {"update=all"});
  Seed({{EncodeInteger(1), EncodeString(u"a"), EncodeNull()}});
  RS->MoveAbsolute(1);
  RS->UpdateString(2, u"b");
  RS->UpdateRow();
  // Only name was changed, yet id is set as well. It appears twice, once as a new value and once
  // to locate the row.
  EXPECT_EQ(Recorder().Prepared, (std::vector<std::string>{"UPDATE t SET id=?,name=? WHERE id=?"}));
}

TEST_F(GenericResolver, UpdateCountIsValidatedUnlessSwitchedOff) {
  Open(kTable, {u"id"});
  Seed({{EncodeInteger(1), EncodeString(u"a"), EncodeNull()}});
  // Makes the recorder report that no row was hit, as if the record were no longer there.
  Recorder().UpdateCount = 0;
  RS->MoveAbsolute(1);
  RS->UpdateString(2, u"b");
  try {
    RS->UpdateRow();
    ADD_FAILURE();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "0 record(s) updated. Only one record should have been updated.");
  }
  // The failed post has put the old value back; the "b" is gone from the row.
  EXPECT_EQ(Utf8(RS->GetString(2)), "a");

  // Opens a second set with its own connection and an empty recorder. With the check off, even a
  // count of 2 passes without an exception.
  Open(kTable, {u"id"}, {"ValidateUpdateCount=false"});
  Seed({{EncodeInteger(1), EncodeString(u"a"), EncodeNull()}});
  Recorder().UpdateCount = 2;
  RS->MoveAbsolute(1);
  RS->UpdateString(2, u"b");
  RS->UpdateRow();
  EXPECT_EQ(Recorder().Sql.size(), 1u);
}

TEST_F(GenericResolver, DefaultsAreReadForNewRowsOnly) {
  // The last field is the default expression of the column. It is sent to the database as "SELECT
  // 42" and the result is taken from there, not parsed out of the text.
  const std::vector<TCol> Table = {
      {u"id", stInteger}, {u"name", stString}, {u"qty", stInteger, true, true, u"42"}};
  Open(Table, {u"id"});
  // One integer column with one row, the answer the recorder gives to the query for the default.
  Recorder().DefaultsTable = TMemTable{{stInteger}, {{EncodeInteger(42)}}};
  Seed({{EncodeInteger(1), EncodeString(u"a"), EncodeInteger(3)}});
  // An update that sets qty to NULL keeps the NULL.
  RS->MoveAbsolute(1);
  RS->UpdateNull(3);
  RS->UpdateRow();
  EXPECT_TRUE(Recorder().Queries.empty());
  EXPECT_EQ(Recorder().Sql, (std::vector<std::string>{"UPDATE t SET qty=NULL WHERE id=1"}));
  EXPECT_TRUE(RS->IsNull(3));
  // A new row gets the database's default.
  RS->MoveToInsertRow();
  RS->UpdateInt(1, 2);
  RS->InsertRow();
  EXPECT_EQ(Recorder().Queries, (std::vector<std::string>{"SELECT 42"}));
  // The value read was also put into the row, so the caller sees 42 without setting qty.
  EXPECT_EQ(RS->GetInt(3), 42);
}

TEST_F(GenericResolver, FailedReadOfDefaultsClosesItsStatement) {
  const std::vector<TCol> Table = {{u"id", stInteger}, {u"qty", stInteger, true, true, u"42"}};
  Open(Table, {u"id"});
  Recorder().DefaultsTable = TMemTable{{stInteger}, {{EncodeInteger(42)}}};
  // The query for the default starts, but fetching its row fails, so the insert stops halfway with
  // two objects already open.
  Recorder().FailFetch = true;
  // Taken after Open, so it includes the statement of the fixture; afterwards the number must be
  // the same again.
  const int Registered = Connection->RegisteredStatementCount();
  RS->MoveToInsertRow();
  RS->UpdateInt(1, 2);
  EXPECT_THROW(RS->InsertRow(), EZSQLException);
  EXPECT_EQ(Recorder().Queries, (std::vector<std::string>{"SELECT 42"}));
  // The statement and result set of the failed query did not keep each
  // other (and the connection) alive.
  EXPECT_EQ(Connection->RegisteredStatementCount(), Registered);
}

// Use of metadata is off, so the table names come from the columns as Configure describes them.
// Opening and seeding work with any names; the resolver looks at them only when UpdateRow needs
// SQL. Two different names give the first error, no name at all the second.
TEST_F(GenericResolver, TablesAreCheckedAtTheFirstPost) {
  struct Case {
    std::vector<UnicodeString> Tables;
    const char* Error;
  };
  const Case Cases[] = {
      {{u"t", u"u"}, "Cannot update a complex query with more then one table"},
      {{u"", u""}, "Cannot update this query type"},
  };
  for (const Case& C : Cases) {
    // Holds a reference to the current case, and Open calls it within the same round. Tables is
    // indexed by column, so each case must name as many tables as there are columns.
    Configure = [&](TZColumnInfoList& Columns) {
      for (std::size_t I = 0; I < Columns.size(); ++I) {
        Columns[I]->TableName = C.Tables[I];
        Columns[I]->ColumnName = Columns[I]->ColumnLabel;
        Columns[I]->Writable = true;
        Columns[I]->Searchable = true;
      }
    };
    Open({{u"a", stInteger}, {u"b", stInteger}}, {}, {}, u"", false);
    Seed({{EncodeInteger(1), EncodeInteger(2)}});
    RS->MoveAbsolute(1);
    RS->UpdateInt(1, 5);
    try {
      RS->UpdateRow();
      ADD_FAILURE() << C.Error;
    } catch (const EZSQLException& E) {
      EXPECT_STREQ(E.what(), C.Error);
    }
  }
}

TEST_F(GenericResolver, QuotesNamesThatNeedIt) {
  const std::vector<TCol> Table = {{u"id", stInteger}, {u"order", stString}, {u"my col", stString}};
  // The select is given in full because Open would otherwise join the names without quotes.
  Open(Table, {u"id"}, {}, u"SELECT id, \"order\", \"my col\" FROM t");
  Seed({{EncodeInteger(1), EncodeString(u"a"), EncodeString(u"b")}});
  RS->MoveAbsolute(1);
  RS->UpdateString(2, u"x");
  RS->UpdateString(3, u"y");
  RS->UpdateRow();
  // "order" is an SQL keyword and "my col" contains a space, so both are quoted in the generated
  // text; id needs no quotes and gets none.
  EXPECT_EQ(Recorder().Prepared,
            (std::vector<std::string>{"UPDATE t SET \"order\"=?,\"my col\"=? WHERE id=?"}));
}

TEST_F(GenericResolver, RefreshIsRefused) {
  Open(kTable, {u"id"});
  Seed({{EncodeInteger(1), EncodeString(u"a"), EncodeNull()}});
  // The refusal does not depend on the position: the set stands on an existing row and still
  // raises the error.
  RS->MoveAbsolute(1);
  try {
    RS->RefreshRow();
    ADD_FAILURE();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "The refreshrow method is only supported with an update object");
  }
}

}  // namespace
}  // namespace tmx::test
