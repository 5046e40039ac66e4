// The PostgreSQL catalog and database information against the private
// server, and the SQL their version branches produce for older servers.
#include "drivers/postgresql/ZDbcPostgreSqlMetadata.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

// Gives each test a schema with a parent table, a child that refers to it and a grant to PUBLIC,
// and reads catalog results back column by column as text.
class PostgreSqlMetadataTest : public PostgreSqlTest {
 protected:
  // CTest runs every test case as a process of its own, in parallel: each
  // works in a schema of its own.
  void SetUp() override {
    PostgreSqlTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // code below would go on without a server.
    if (HasFatalFailure()) return;
    Schema = "tmxmd_" + std::to_string(::getpid());
    Connection = Connect();
    Exec(Connection, "DROP SCHEMA IF EXISTS " + Schema + " CASCADE");
    Exec(Connection, "CREATE SCHEMA " + Schema);
    // Lets the tests create and query their objects without naming the schema. The setting belongs
    // to this session; connections opened separately do not have it.
    Exec(Connection, "SET search_path TO " + Schema + ", public");
    // The columns n and u are a numeric with and without precision, so that the size and scale of
    // both forms can be checked.
    Exec(Connection,
         "CREATE TABLE tmxmd_parent (a int, b int, n numeric(10,2), u numeric, v varchar(20), "
         "PRIMARY KEY (a, b))");
    // The key names y before x, against the order of the columns, so that pairing by column order
    // would give a different result from pairing by key position.
    Exec(Connection,
         "CREATE TABLE tmxmd_child (id int, x int, y int, FOREIGN KEY (y, x) REFERENCES "
         "tmxmd_parent (a, b) ON DELETE CASCADE)");
    Exec(Connection, "CREATE UNIQUE INDEX tmxmd_child_id ON tmxmd_child (id)");
    Exec(Connection, "GRANT SELECT ON tmxmd_parent TO PUBLIC");
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped early, and then Connection is still null.
    if (Connection) {
      Exec(Connection, "DROP SCHEMA IF EXISTS " + Schema + " CASCADE");
      Connection->Close();
    }
    PostgreSqlTest::TearDown();
  }
  // The pointer is borrowed: the Ref returned by GetMetadata ends with this statement, so use the
  // result only while Connection is alive.
  TZPostgreSQLDatabaseMetadata* Metadata() {
    return dynamic_cast<TZPostgreSQLDatabaseMetadata*>(Connection->GetMetadata().get());
  }
  static std::vector<std::string> Column(const Ref<IZResultSet>& RS, int Index) {
    std::vector<std::string> Values;
    // Rewinding first lets a test read several columns of the same result set one after the other.
    RS->BeforeFirst();
    while (RS->Next()) Values.push_back(RS->IsNull(Index) ? "<null>" : U8(RS->GetString(Index)));
    return Values;
  }
  // The schema name in the string type that the metadata calls take.
  UnicodeString S() const { return U16(Schema); }
  std::string Schema;
  Ref<IZConnection> Connection;
};

using Texts = std::vector<std::string>;

TEST_F(PostgreSqlMetadataTest, TablesListOnlyUserTablesUnderEitherStringSetting) {
  for (const char* Properties : {"", "standard_conforming_strings=off"}) {
    // The string setting is fixed when connecting, so each round needs a connection of its own. It
    // does not have the fixture's search_path, and the empty schema argument must still find the
    // table.
    Ref<IZConnection> C = Connect(Properties);
    Ref<IZResultSet> Tables = C->GetMetadata()->GetTables(u"", u"", u"%", {u"TABLE"});
    const Texts Names = Column(Tables, 3);
    EXPECT_NE(std::find(Names.begin(), Names.end(), "tmxmd_parent"), Names.end()) << Properties;
    EXPECT_EQ(std::find(Names.begin(), Names.end(), "pg_class"), Names.end()) << Properties;
    EXPECT_EQ(std::find(Names.begin(), Names.end(), "pg_statistic"), Names.end()) << Properties;
    Ref<IZResultSet> System = C->GetMetadata()->GetTables(u"", u"pg_catalog", u"pg_class", {u"SYSTEM TABLE"});
    // Exactly one row: the catalog table is found once its schema and type are asked for.
    EXPECT_EQ(Column(System, 4), Texts{"SYSTEM TABLE"}) << Properties;
    C->Close();
  }
}

TEST_F(PostgreSqlMetadataTest, ColumnsReportSizesAndScales) {
  Ref<IZResultSet> Columns = Connection->GetMetadata()->GetColumns(u"", S(), u"tmxmd_parent", u"");
  EXPECT_EQ(Column(Columns, 4), (Texts{"a", "b", "n", "u", "v"}));
  // PostgreSQL stores numeric(10,2) as the modifier 10 * 65536 + 2 + 4 = 655366; less 4, the high
  // half is the size 10 and the low half the scale 2. A numeric without precision has the modifier
  // -1, which must give null in both columns. Integers report their 4 bytes.
  EXPECT_EQ(Column(Columns, 7), (Texts{"4", "4", "10", "<null>", "20"}));
  EXPECT_EQ(Column(Columns, 9), (Texts{"<null>", "<null>", "2", "<null>", "<null>"}));  // no scale of -5
  // The two key columns are not nullable although the table does not say so: PRIMARY KEY implies
  // it.
  EXPECT_EQ(Column(Columns, 18), (Texts{"NO", "NO", "YES", "YES", "YES"}));
}

TEST_F(PostgreSqlMetadataTest, MultiColumnForeignKeysArePairedByPosition) {
  Ref<IZResultSet> Keys = Connection->GetMetadata()->GetImportedKeys(u"", S(), u"tmxmd_child");
  // The key is (y, x) to (a, b), so the first row pairs a with y and the second pairs b with x.
  EXPECT_EQ(Column(Keys, 4), (Texts{"a", "b"}));  // PKCOLUMN_NAME
  EXPECT_EQ(Column(Keys, 8), (Texts{"y", "x"}));  // FKCOLUMN_NAME
  EXPECT_EQ(Column(Keys, 9), (Texts{"1", "2"}));
  EXPECT_EQ(Column(Keys, 11), (Texts{"0", "0"}));  // DELETE_RULE cascade
  EXPECT_EQ(Column(Keys, 10), (Texts{"3", "3"}));  // UPDATE_RULE no action
  // One row for each column of the key, so the child table is listed twice.
  EXPECT_EQ(Column(Connection->GetMetadata()->GetExportedKeys(u"", S(), u"tmxmd_parent"), 7),
            (Texts{"tmxmd_child", "tmxmd_child"}));
  EXPECT_EQ(Column(Connection->GetMetadata()->GetPrimaryKeys(u"", S(), u"tmxmd_parent"), 4),
            (Texts{"a", "b"}));
  // Only unique indexes are asked for, and the child has no primary key that would add another
  // one.
  EXPECT_EQ(Column(Connection->GetMetadata()->GetIndexInfo(u"", S(), u"tmxmd_child", true, false), 6),
            Texts{"tmxmd_child_id"});
}

TEST_F(PostgreSqlMetadataTest, AclTextsStopAtTheGrantorAndReadTheGrantOption) {
  UnicodeString Grantee;
  std::vector<TZACLPrivilege> Privileges;
  // The grantee stands before the equals sign, then come the privilege letters, and an asterisk
  // makes the letter before it grantable. Reading must stop at the slash: the letters w and r in
  // "owner" would otherwise count as privileges.
  ASSERT_TRUE(ParseACLItem(u"joe=r*w/owner", Grantee, Privileges));
  EXPECT_EQ(U8(Grantee), "joe");
  ASSERT_EQ(Privileges.size(), 2u);
  EXPECT_TRUE(Privileges[0].Letter == u'r' && Privileges[0].Grantable);
  EXPECT_TRUE(Privileges[1].Letter == u'w' && !Privileges[1].Grantable);
  // An empty grantee means PUBLIC.
  ASSERT_TRUE(ParseACLItem(u"=r/owner", Grantee, Privileges));
  EXPECT_EQ(U8(Grantee), "PUBLIC");
  EXPECT_FALSE(ParseACLItem(u"garbage", Grantee, Privileges));
  // An element with a space is quoted inside the array text, and the quotes are not part of the
  // item.
  EXPECT_EQ(ParseACLArray(u"{a=r/b,\"x y=w/b\"}"), (std::vector<UnicodeString>{u"a=r/b", u"x y=w/b"}));

  Ref<IZResultSet> Privs = Connection->GetMetadata()->GetTablePrivileges(u"", S(), u"tmxmd_parent");
  const Texts Grantees = Column(Privs, 5), Names = Column(Privs, 6), Grantable = Column(Privs, 7);
  ASSERT_FALSE(Names.empty());
  // Every privilege letter the server reports, the owner's included, must have a name.
  for (const std::string& Name : Names) EXPECT_NE(Name, "UNKNOWN") << ::testing::PrintToString(Names);
  bool PublicSelect = false;
  // The last PUBLIC row decides, which is enough here because the fixture grants PUBLIC a single
  // privilege on the table.
  for (std::size_t i = 0; i < Names.size(); ++i)
    if (Grantees[i] == "PUBLIC") PublicSelect = Names[i] == "SELECT" && Grantable[i] == "NO";
  EXPECT_TRUE(PublicSelect);
}

// A column's privileges include the grants made on that column alone, and a
// privilege granted both ways is listed once.
TEST_F(PostgreSqlMetadataTest, ColumnPrivilegesIncludeColumnLevelGrants) {
  Exec(Connection, "GRANT UPDATE (v) ON tmxmd_parent TO PUBLIC");
  Exec(Connection, "GRANT SELECT (v) ON tmxmd_parent TO PUBLIC");
  // Collects what PUBLIC may do on one column. Sorting makes the comparison independent of the row
  // order, while duplicates are kept so that a privilege listed twice fails the test.
  auto PublicPrivileges = [&](const char16_t* ColumnName) {
    Ref<IZResultSet> Privs =
        Connection->GetMetadata()->GetColumnPrivileges(u"", S(), u"tmxmd_parent", ColumnName);
    const Texts Grantees = Column(Privs, 6), Names = Column(Privs, 7);
    Texts Public;
    for (std::size_t i = 0; i < Names.size(); ++i)
      if (Grantees[i] == "PUBLIC") Public.push_back(Names[i]);
    std::sort(Public.begin(), Public.end());
    return Public;
  };
  // SELECT on v is granted on the table and on the column but appears once; n has just the table's
  // grant.
  EXPECT_EQ(PublicPrivileges(u"v"), (Texts{"SELECT", "UPDATE"}));
  EXPECT_EQ(PublicPrivileges(u"n"), (Texts{"SELECT"}));
}

TEST_F(PostgreSqlMetadataTest, CharacterSetsAreReadWithoutCreatingAnything) {
  for (int Round = 0; Round < 2; ++Round) {
    // Without this the second round could be answered from the cache and would not query the
    // server again.
    Connection->GetMetadata()->ClearCache();
    const Texts Names = Column(Connection->GetMetadata()->GetCharacterSets(), 1);
    EXPECT_NE(std::find(Names.begin(), Names.end(), "UTF8"), Names.end());
  }
  EXPECT_EQ(Scalar(Connection, "select count(*) from pg_proc where proname = 'get_encodings'"), "0");
}

TEST_F(PostgreSqlMetadataTest, SequencesQuoteTheirNames) {
  Exec(Connection, "CREATE SEQUENCE \"tmxmd_seq'q\"");
  // Here the name is given bare, as the catalog stores it, while the SQL around it needs the
  // quoted identifier.
  EXPECT_EQ(Column(Connection->GetMetadata()->GetSequences(u"", S(), u"tmxmd_seq'q"), 3),
            Texts{"tmxmd_seq'q"});
  Exec(Connection, "DROP SEQUENCE \"tmxmd_seq'q\"");
}

TEST_F(PostgreSqlMetadataTest, DatabaseInformationFollowsTheServerVersion) {
  Ref<IZDatabaseInfo> Info = Connection->GetMetadata()->GetDatabaseInfo();
  EXPECT_EQ(U8(Info->GetDriverName()), "Tramontix Database Connectivity Driver for PostgreSQL");
  EXPECT_EQ(Info->GetMaxTableNameLength(), 64);
  EXPECT_GT(Info->GetMaxColumnsInIndex(), 0);
  EXPECT_TRUE(Info->SupportsUnionAll());
  EXPECT_FALSE(Info->SupportsTransactionIsolationLevel(tiRepeatableRead));
  const std::string Keywords = U8(Info->GetSQLKeywords());
  // 370 commas separate 371 keywords; the checks of both ends catch a list that is cut off or out
  // of order.
  EXPECT_EQ(std::count(Keywords.begin(), Keywords.end(), ','), 370);
  EXPECT_EQ(Keywords.rfind("abort,absolute,", 0), 0u);
  EXPECT_EQ(Keywords.substr(Keywords.size() - 8), "yes,zone");
  auto* PG = dynamic_cast<TZPostgreSQLConnection*>(Connection.get());
  // This changes only the version the connection object believes in, not the server. Info was
  // fetched before, so its answers have to be worked out on each call and not fixed when it was
  // created.
  PG->SetServerVersion(7, 0, 0);
  EXPECT_FALSE(Info->SupportsSchemasInTableDefinitions());
  EXPECT_FALSE(Info->SupportsUnionAll());
  EXPECT_TRUE(Info->SupportsSelectForUpdate());
  EXPECT_EQ(U8(Info->GetServerVersion()), "7.0");
  PG->SetServerVersion(6, 4, 0);
  EXPECT_TRUE(Info->SupportsOrderByUnrelated());
  EXPECT_FALSE(Info->SupportsSelectForUpdate());
  EXPECT_EQ(Info->GetMaxStatementLength(), 16348);
}

TEST_F(PostgreSqlMetadataTest, OlderServersGetTheirOwnCatalogTexts) {
  auto* PG = dynamic_cast<TZPostgreSQLConnection*>(Connection.get());
  TZPostgreSQLDatabaseMetadata* MD = Metadata();
  // The quote is escaped with a backslash, which a current server reads as an escape only in a
  // literal with the E prefix. For version 8.0 below, the same text goes without the prefix.
  EXPECT_EQ(U8(MD->EscapeString(u"O'Neil")), "E'O\\'Neil'");
  PG->SetServerVersion(8, 0, 0);
  EXPECT_EQ(U8(MD->EscapeString(u"O'Neil")), "'O\\'Neil'");
  PG->SetServerVersion(7, 2, 0);
  // Results cached earlier would be returned without building the query text for the version just
  // set.
  MD->ClearCache();
  // The pre-schema texts still run on this server, so they are run for real.
  const Texts Names = Column(MD->GetTables(u"", u"", u"tmxmd%", {u"TABLE"}), 3);
  EXPECT_NE(std::find(Names.begin(), Names.end(), "tmxmd_child"), Names.end());
  EXPECT_NE(std::find(Names.begin(), Names.end(), "tmxmd_parent"), Names.end());
  EXPECT_NE(U8(MD->LastQuery()).find("FROM pg_class c WHERE true"), std::string::npos);
  MD->GetSchemas();
  // Servers of this age have no schemas, so a single empty name stands in for the list.
  EXPECT_EQ(U8(MD->LastQuery()), "SELECT ''::text AS TABLE_SCHEM ORDER BY TABLE_SCHEM");
  MD->GetPrimaryKeys(u"", u"", u"tmxmd_parent");
  EXPECT_NE(U8(MD->LastQuery()).find(" FROM pg_class ct, pg_class ci, pg_attribute a, pg_index i"),
            std::string::npos);
  MD->GetTypeInfo();
  EXPECT_EQ(U8(MD->LastQuery()), " SELECT typname FROM pg_type ");
  // Before 7.4 keys come from the referential-integrity triggers, whose
  // columns this server no longer has: only the text is checked.
  PG->SetServerVersion(7, 3, 0);
  // The call fails on the server, but its text must still be available from LastQuery for the
  // checks below.
  EXPECT_THROW(MD->GetImportedKeys(u"", u"s'1", u"tmxmd_child"), EZSQLException);
  const std::string Keys = U8(MD->LastQuery());
  // The SQL holds two backslashes before each underscore: the string literal turns them into one,
  // and LIKE then takes the underscore as itself and not as a wildcard.
  EXPECT_NE(Keys.find("p1.proname LIKE 'RI\\\\_FKey\\\\_%\\\\_upd'"), std::string::npos) << Keys;
  EXPECT_NE(
      Keys.find(" AND n2.nspname = 's\\'1' AND c2.relname='tmxmd_child' ORDER BY pnspname, prelname, keyseq"),
      std::string::npos)
      << Keys;
}

}  // namespace
}  // namespace tmx::test
