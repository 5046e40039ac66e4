// The catalog answers over a fixture schema with an attached database (and
// names that need quoting), and the resolver on rowid and non-rowid keys.
#include "drivers/sqlite/ZDbcSqLiteMetadata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "tests/drivers/sqlite/SqLiteTestSupport.h"

namespace tmx::test {
namespace {

// Each test gets its own main database file with a second file attached as "other", so a lookup
// can be checked both for finding what is in its catalog and for leaving out what is in the other.
// The tables differ in their keys on purpose: a row id, a two-column key, a BIGINT key and none at
// all.
class SQLiteMetadataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Connection = OpenSQLite(SQLiteUrl(Folder.File("main.db")));
    // Order matters: an index or view needs its table first, and "other" must be attached before
    // remote can be created in it. Inside a quoted SQL name a doubled quote stands for one, so the
    // column of "it's" is really named q"col and its index ix'"q.
    for (const std::string& SQL : std::vector<std::string>{
             "CREATE TABLE person (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL DEFAULT 'x', born DATE)",
             "CREATE UNIQUE INDEX person_name ON person (name)",
             "CREATE INDEX person_born ON person (born DESC)", "CREATE VIEW adults AS SELECT * FROM person",
             "CREATE TABLE pair (a INT, b TEXT, PRIMARY KEY (b, a))",  // key order differs from column order
             "CREATE TABLE big (id BIGINT PRIMARY KEY, v TEXT)", "CREATE TABLE bare (v TEXT)",
             "CREATE TABLE \"it's\" (\"q\"\"col\" INTEGER PRIMARY KEY)",
             "CREATE INDEX \"ix'\"\"q\" ON \"it's\" (\"q\"\"col\")",
             "ATTACH DATABASE '" + Folder.File("other.db") + "' AS other",
             "CREATE TABLE other.remote (k INTEGER PRIMARY KEY, w REAL)"})
      ExecSQL(Connection.get(), SQL);
    Metadata = Connection->GetMetadata();
  }
  // Collects one named column over all rows as UTF-8 text, so numbers and flags are compared as
  // strings too.
  static std::vector<std::string> Column(IZResultSet* RS, const char16_t* Name) {
    std::vector<std::string> Values;
    // Rewinding first lets a test call this several times on one result set, once per column;
    // without it the second call would start after the last row and return nothing.
    RS->BeforeFirst();
    while (RS->Next()) Values.push_back(U8(RS->GetStringByName(Name)));
    return Values;
  }
  using Strings = std::vector<std::string>;

  // Members are destroyed in reverse order, so the metadata and connection references are released
  // before the folder that holds the database files.
  TTempFolder Folder;
  Ref<IZConnection> Connection;
  Ref<IZDatabaseMetadata> Metadata;
};

TEST_F(SQLiteMetadataTest, TablesByTypeAndCatalog) {
  // Everything in the main database, the view included; remote is absent because an empty catalog
  // does not reach into the attached one.
  const Strings All{"person", "adults", "pair", "big", "bare", "it's"};
  // The order of the returned tables is not part of the check, so both sides are sorted before
  // comparing.
  auto Sorted = [](Strings S) {
    std::sort(S.begin(), S.end());
    return S;
  };
  EXPECT_EQ(Sorted(Column(Metadata->GetTables(u"", u"", u"", {}).get(), u"TABLE_NAME")), Sorted(All));
  // The type filter ignores case: lower-case "view" finds the view, whose own type is reported as
  // "VIEW".
  EXPECT_EQ(Column(Metadata->GetTables(u"", u"", u"", {u"view"}).get(), u"TABLE_NAME"), Strings{"adults"});
  EXPECT_EQ(Column(Metadata->GetTables(u"", u"", u"", {u"VIEW"}).get(), u"TABLE_TYPE"), Strings{"VIEW"});
  EXPECT_EQ(Column(Metadata->GetTables(u"", u"", u"it's", {}).get(), u"TABLE_NAME"), Strings{"it's"});
  EXPECT_EQ(Column(Metadata->GetTables(u"", u"", u"pe%", {u"TABLE"}).get(), u"TABLE_NAME"),
            Strings{"person"});
  // A type SQLite does not have gives an empty result, not an error.
  EXPECT_EQ(Column(Metadata->GetTables(u"", u"", u"", {u"SYNONYM"}).get(), u"TABLE_NAME"), Strings{});
  Ref<IZResultSet> Remote = Metadata->GetTables(u"other", u"", u"", {});
  EXPECT_EQ(Column(Remote.get(), u"TABLE_NAME"), Strings{"remote"});
  EXPECT_EQ(Column(Remote.get(), u"TABLE_CAT"), Strings{"other"});
  // A catalog value that would end the quoted name is a name, not SQL.
  EXPECT_THROW(Metadata->GetTables(u"x\".sqlite_master --", u"", u"", {}), EZSQLException);
}

TEST_F(SQLiteMetadataTest, ColumnsWithTypesNullabilityDefaultsAndRowId) {
  Ref<IZResultSet> Columns = Metadata->GetColumns(u"", u"", u"person", u"");
  EXPECT_EQ(Column(Columns.get(), u"COLUMN_NAME"), (Strings{"id", "name", "born"}));
  EXPECT_EQ(Column(Columns.get(), u"TYPE_NAME"), (Strings{"INTEGER", "VARCHAR", "DATE"}));
  // The declared VARCHAR(40) is split into the type name VARCHAR and the size 40; a type declared
  // without a length reports 0.
  EXPECT_EQ(Column(Columns.get(), u"COLUMN_SIZE"), (Strings{"0", "40", "0"}));
  // A primary key alone does not make a column non-nullable here: id has no NOT NULL of its own
  // and reports YES.
  EXPECT_EQ(Column(Columns.get(), u"IS_NULLABLE"), (Strings{"YES", "NO", "YES"}));
  // The default is returned as its SQL text, so the quotes around x belong to the value; a column
  // without a default reads as empty.
  EXPECT_EQ(Column(Columns.get(), u"COLUMN_DEF"), (Strings{"", "'x'", ""}));
  EXPECT_EQ(Column(Columns.get(), u"ORDINAL_POSITION"), (Strings{"1", "2", "3"}));
  EXPECT_EQ(Column(Columns.get(), u"AUTO_INCREMENT"), (Strings{"True", "False", "False"}));
  // Only a sole key column declared exactly INTEGER is the row id.
  EXPECT_EQ(Column(Metadata->GetColumns(u"", u"", u"big", u"").get(), u"AUTO_INCREMENT"),
            (Strings{"False", "False"}));
  EXPECT_EQ(Column(Metadata->GetColumns(u"", u"", u"pair", u"").get(), u"AUTO_INCREMENT"),
            (Strings{"False", "False"}));
  EXPECT_EQ(Column(Metadata->GetColumns(u"", u"", u"it's", u"").get(), u"COLUMN_NAME"), Strings{"q\"col"});
  // The attached database may be named in the schema argument as well as in the catalog argument,
  // and either way it is reported as TABLE_CAT. A column pattern of "%" alone is accepted because
  // it limits nothing.
  Ref<IZResultSet> Remote = Metadata->GetColumns(u"", u"other", u"remote", u"%");
  EXPECT_EQ(Column(Remote.get(), u"COLUMN_NAME"), (Strings{"k", "w"}));
  EXPECT_EQ(Column(Remote.get(), u"TABLE_CAT"), (Strings{"other", "other"}));
  EXPECT_EQ(Column(Metadata->GetColumns(u"other", u"", u"remote", u"").get(), u"COLUMN_NAME"),
            (Strings{"k", "w"}));
}

TEST_F(SQLiteMetadataTest, ColumnPatternsThatCannotBeAnswered) {
  // Each case has a wildcard in just one argument, so the message shows which check refused it. As
  // a pattern "pers_n" would match person, yet it must raise instead of answering for that table.
  const struct {
    const char16_t *Schema, *Table, *Column;
    const char* Message;
  } Cases[] = {
      {u"o%", u"person", u"", "can not do schema wildcard searches"},
      {u"", u"pers_n", u"", "can not do table wildcard searches"},
      {u"", u"person", u"id%", "cannot limit the returned columns by a pattern"},
  };
  for (const auto& C : Cases) {
    try {
      Metadata->GetColumns(u"", C.Schema, C.Table, C.Column);
      ADD_FAILURE() << C.Message;
    } catch (const EZSQLException& E) {
      // Only a part of the text is compared, so a prefix in front of the message does not matter.
      EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
    }
  }
  // An escaped wildcard is a plain character of the name: no such table.
  EXPECT_EQ(Column(Metadata->GetColumns(u"", u"", u"pers/_n", u"").get(), u"COLUMN_NAME").size(), 0u);
}

TEST_F(SQLiteMetadataTest, PrimaryKeysInKeyOrder) {
  Ref<IZResultSet> Pair = Metadata->GetPrimaryKeys(u"", u"", u"pair");
  EXPECT_EQ(Column(Pair.get(), u"COLUMN_NAME"), (Strings{"a", "b"}));
  // The key is declared as (b, a) but the rows come as a, b; KEY_SEQ carries the place in the key,
  // so a has 2 and b has 1.
  EXPECT_EQ(Column(Pair.get(), u"KEY_SEQ"), (Strings{"2", "1"}));
  Ref<IZResultSet> Bare = Metadata->GetPrimaryKeys(u"", u"", u"bare");
  // A table without a declared key answers with the built-in rowid, and its sequence 0 sets it
  // apart from declared keys, which count from 1.
  EXPECT_EQ(Column(Bare.get(), u"COLUMN_NAME"), Strings{"rowid"});
  EXPECT_EQ(Column(Bare.get(), u"KEY_SEQ"), Strings{"0"});
  EXPECT_EQ(Column(Metadata->GetPrimaryKeys(u"", u"other", u"remote").get(), u"COLUMN_NAME"), Strings{"k"});
  EXPECT_EQ(Column(Metadata->GetPrimaryKeys(u"", u"", u"it's").get(), u"COLUMN_NAME"), Strings{"q\"col"});
}

TEST_F(SQLiteMetadataTest, IndexesWithoutAutomaticOnes) {
  Ref<IZResultSet> All = Metadata->GetIndexInfo(u"", u"", u"person", false, false);
  // Keyed by index name, so row order does not matter; each index of person covers one column and
  // therefore gives one row.
  std::map<std::string, std::string> NonUnique;
  All->BeforeFirst();
  while (All->Next())
    NonUnique[U8(All->GetStringByName(u"INDEX_NAME"))] = U8(All->GetStringByName(u"NON_UNIQUE"));
  EXPECT_EQ(NonUnique,
            (std::map<std::string, std::string>{{"person_born", "True"}, {"person_name", "False"}}));
  // With the fourth argument true only unique indexes remain, which drops person_born.
  EXPECT_EQ(Column(Metadata->GetIndexInfo(u"", u"", u"person", true, false).get(), u"INDEX_NAME"),
            Strings{"person_name"});
  // "pair" has only the automatic index of its key.
  EXPECT_EQ(Column(Metadata->GetIndexInfo(u"", u"", u"pair", false, false).get(), u"INDEX_NAME"), Strings{});
  Ref<IZResultSet> Quoted = Metadata->GetIndexInfo(u"", u"", u"it's", false, false);
  EXPECT_EQ(Column(Quoted.get(), u"INDEX_NAME"), Strings{"ix'\"q"});
  EXPECT_EQ(Column(Quoted.get(), u"COLUMN_NAME"), Strings{"q\"col"});
}

TEST_F(SQLiteMetadataTest, FixedAnswers) {
  Ref<IZResultSet> Types = Metadata->GetTypeInfo();
  const Strings Names = Column(Types.get(), u"TYPE_NAME");
  // An assertion that stops the test, because the fixed positions 4 and 21 read below need all 22
  // rows.
  ASSERT_EQ(Names.size(), 22u);
  EXPECT_EQ(Names.front(), "BOOLEAN");
  const Strings Auto = Column(Types.get(), u"AUTO_INCREMENT");
  // Together with the next check this pins the flag to INTEGER and to no other type.
  EXPECT_EQ(std::count(Auto.begin(), Auto.end(), "True"), 1);
  EXPECT_EQ(Auto[4], "True");                                 // INTEGER
  EXPECT_EQ(Column(Types.get(), u"LITERAL_PREFIX")[21], "");  // TEXT
  Ref<IZResultSet> Sets = Metadata->GetCharacterSets();
  EXPECT_EQ(Column(Sets.get(), u"CHARACTER_SET_NAME"), (Strings{"UTF-8", "UTF-16le", "UTF-16be", "UTF-16"}));
  EXPECT_EQ(Column(Metadata->GetTableTypes().get(), u"TABLE_TYPE"), (Strings{"TABLE", "VIEW"}));
  Ref<IZDatabaseInfo> Info = Metadata->GetDatabaseInfo();
  EXPECT_EQ(Info->GetDriverName(), u"Tramontix Database Connectivity Driver for SQLite");
  EXPECT_EQ(Info->GetSearchStringEscape(), u"/");
  EXPECT_TRUE(Info->SupportsTransactionIsolationLevel(tiSerializable));
  EXPECT_FALSE(Info->SupportsTransactionIsolationLevel(tiReadCommitted));
}

// Edits through the resolver: a row inserted without its row id gets the
// library's; a table whose key is no row id keeps the key it was given.
TEST_F(SQLiteMetadataTest, ResolverFillsOnlyTheRowId) {
  // The seed fixes the outcome: SQLite gives a new row the largest row id plus one, so the insert
  // below must get 41.
  ExecSQL(Connection.get(), "INSERT INTO person (id, name) VALUES (40, 'seed')");
  ExecSQL(Connection.get(), "INSERT INTO big VALUES (7, 'seed')");
  auto Updatable = [this](const char16_t* SQL) {
    Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(SQL);
    // Has to be set before the statement is executed, since the result set is opened with the
    // concurrency the statement has then.
    Statement->SetResultSetConcurrency(rcUpdatable);
    return Statement->ExecuteQueryPrepared();
  };
  Ref<IZResultSet> People = Updatable(u"SELECT id, name FROM person");
  // Column 1 is deliberately left unset; after InsertRow the current row must already show the id
  // the library chose.
  People->MoveToInsertRow();
  People->UpdateString(2, u"new");
  People->InsertRow();
  EXPECT_EQ(People->GetLong(1), 41);
  People->Close();
  Ref<IZResultSet> Big = Updatable(u"SELECT id, v FROM big");
  Big->MoveToInsertRow();
  Big->UpdateLong(1, 1000);
  Big->UpdateString(2, u"given");
  Big->InsertRow();
  // The seed row has the hidden row id 1, so the new row gets 2; had that been copied into the
  // key, this would read 2 instead of 1000.
  EXPECT_EQ(Big->GetLong(1), 1000);
  Big->BeforeFirst();
  while (Big->Next())
    if (Big->GetLong(1) == 7) {
      Big->UpdateString(2, u"changed");
      Big->UpdateRow();
    }
  Big->Close();
  // A fresh query reads what the edits stored in the table, not what the updatable result set
  // holds.
  Ref<IZStatement> Check = Connection->CreateStatement();
  // Joining id and v checks both in one string. Sorting is by the numeric id, so 7 comes before
  // 1000, whereas as text "1000given" would come first.
  Ref<IZResultSet> RS = Check->ExecuteQuery(u"SELECT id || v FROM big ORDER BY id");
  Strings Rows;
  while (RS->Next()) Rows.push_back(U8(RS->GetString(1)));
  EXPECT_EQ(Rows, (Strings{"7changed", "1000given"}));
}

}  // namespace
}  // namespace tmx::test
