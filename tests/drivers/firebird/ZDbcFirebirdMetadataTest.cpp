// The Firebird database information and catalog answers on the private
// server: the server's version text, the driver's dialect objects, the
// metadata's own UTF-8 text settings on a NONE database, and tables,
// columns, keys, indexes, privileges, procedures and sequences of a small
// schema.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "drivers/firebird/ZDbcFirebirdMetadata.h"
#include "drivers/firebird/ZFirebirdToken.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"
#include "tests/support/CatalogRows.h"

namespace tmx::test {
namespace {

using FirebirdMetadataTest = FirebirdTest;

// The version and feature questions sit on the driver's own interface; the caller tests the
// returned reference before using it.
Ref<IZInterbaseDatabaseInfo> InfoOf(const Ref<IZConnection>& Connection) {
  return Supports<IZInterbaseDatabaseInfo>(Connection->GetMetadata()->GetDatabaseInfo());
}

TEST_F(FirebirdMetadataTest, ServerVersionComesFromTheServersVersionText) {
  Ref<IZConnection> Connection = Connect();
  Ref<IZInterbaseDatabaseInfo> Info = InfoOf(Connection);
  ASSERT_TRUE(Info);
  // Read while the connection opened: "LI-V3.0.x.y Firebird 3.0".
  const std::string Version = U8(Info->GetServerVersion());
  EXPECT_NE(Version.find("Firebird 3.0"), std::string::npos) << Version;
  EXPECT_TRUE(Info->HostIsFireBird());
  EXPECT_EQ(U8(Info->GetDatabaseProductName()), "Firebird");
  // Only the leading part is compared, so a longer version text would pass too; the host version
  // likewise holds just major and minor, 3 * 1,000,000.
  EXPECT_EQ(U8(Info->GetDatabaseProductVersion()).substr(0, 3), "3.0");
  EXPECT_EQ(Info->GetHostVersion(), 3000000);
  EXPECT_TRUE(Info->SupportsTrim());
  EXPECT_TRUE(Info->SupportsNextValueFor());
  EXPECT_TRUE(Info->SupportsBinaryInSQL());
  EXPECT_EQ(Info->GetMaxSQLDASize(), 10 * 1024 * 1024);
  // Asked again, nothing changes.
  Info->CollectServerInformations();
  EXPECT_EQ(U8(Info->GetServerVersion()), Version);
  Connection->Close();
}

TEST_F(FirebirdMetadataTest, DriverHandsOutTheFirebirdDialect) {
  Ref<IZDriver> Driver = FirebirdDriver();
  Ref<IZTokenizer> Tokenizer = Driver->GetTokenizer();
  EXPECT_NE(dynamic_cast<TZInterbaseTokenizer*>(Tokenizer.get()), nullptr);
  EXPECT_NE(dynamic_cast<TZInterbaseStatementAnalyser*>(Driver->GetStatementAnalyser().get()), nullptr);
  // Two dashes are no comment here.
  const TZTokenDynArray Tokens = Tokenizer->TokenizeBuffer(u"a--b", {toSkipEOF});
  // The letters and the two dashes make four tokens; toSkipEOF leaves out the end mark, which
  // would be a fifth.
  EXPECT_EQ(Tokens.size(), 4u);
}

TEST_F(FirebirdMetadataTest, NoneDatabaseGivesTheMetadataUtf8Settings) {
  // The process id keeps test programs that run at the same time from using one file.
  const std::string Path = EnvOr("TMX_FB_DATA_DIR") + "/meta_none_" + std::to_string(::getpid()) + ".fdb";
  Ref<IZConnection> Created = DriverManager()->GetConnection(
      U16(FirebirdUrl(Server, Path, "firebird", "createNewDatabase=" + Path + ";hard_commit=true")));
  // Opening creates the database, with no character set named. It is closed again so that the
  // settings under test come from a second, ordinary connection that asks for UTF8.
  Created->Open();
  Created->Close();

  Ref<IZConnection> Connection =
      DriverManager()->GetConnection(U16(FirebirdUrl(Server, Path, "firebird", "codepage=UTF8")));
  Connection->Open();
  auto& Metadata = dynamic_cast<TZInterbase6DatabaseMetadata&>(*Connection->GetMetadata());
  ASSERT_NE(Metadata.ConSettings(), nullptr);
  // The metadata must hold a settings object of its own, because the two differ in the checks
  // below: code page ID 0 on the connection, another one on the metadata.
  EXPECT_NE(Metadata.ConSettings(), Connection->GetConSettings());
  EXPECT_EQ(Metadata.ConSettings()->ClientCodePage->CP, zCP_UTF8);
  EXPECT_EQ(U8(Metadata.ConSettings()->ClientCodePage->Name), "UTF8");
  EXPECT_TRUE(Metadata.ConSettings()->AutoEncode);
  // The connection takes column text as raw bytes (the ID of NONE); the
  // metadata keeps the character set's own record.
  EXPECT_EQ(Connection->GetConSettings()->ClientCodePage->ID, 0);
  EXPECT_NE(Metadata.ConSettings()->ClientCodePage->ID, 0);

  IZInterbase6Connection& Ib = Native(Connection);
  // Auto-commit goes off and the transaction is closed before the database is dropped through the
  // client library. Dropping also ends the attachment, so the handle is zeroed afterwards and the
  // connection has nothing left to detach.
  Connection->SetAutoCommit(false);
  Ib.GetActiveTransaction()->CloseTransaction();
  ISC_STATUS_ARRAY Status{};
  EXPECT_EQ(Ib.GetPlainDriver()->isc_drop_database(Status, Ib.GetDBHandle()), 0);
  *Ib.GetDBHandle() = 0;
}

// Checks a table of rows: the first of Columns finds each row by its value,
// the others must hold the listed texts ("<null>" for null).
void ExpectRows(const Ref<IZResultSet>& RS, const std::vector<std::string>& Columns,
                const std::vector<std::vector<std::string>>& Rows) {
  // Rows are found by value, so their order and any further rows in the result do not matter.
  for (const std::vector<std::string>& Expected : Rows) {
    SCOPED_TRACE(Expected.front());
    auto Row = RowWhere(RS, U16(Columns.front()).c_str(), Expected.front());
    // ASSERT leaves this helper only: the rows after a missing one go unchecked, while the calling
    // test runs on.
    ASSERT_FALSE(Row.empty()) << "no row";
    for (std::size_t I = 1; I < Columns.size(); ++I) EXPECT_EQ(Row[Columns[I]], Expected[I]) << Columns[I];
  }
}

// The schema lives in a database of its own: DDL of other test programs on
// the shared database would conflict with it.
class FirebirdCatalogTest : public FirebirdTest {
 protected:
  // googletest builds a new fixture object for each test, so the path is held in a function-local
  // static that all of them share. Empty means that the database has not been created yet.
  static std::string& DatabasePath() {
    static std::string Path;
    return Path;
  }
  // Kept beside the path because TearDownTestSuite is static and cannot reach the Server of a
  // fixture object.
  static ServerAddress& DatabaseServer() {
    static ServerAddress Address;
    return Address;
  }
  static void TearDownTestSuite() {
    if (DatabasePath().empty()) return;
    Ref<IZConnection> Connection = DriverManager()->GetConnection(
        U16(FirebirdUrl(DatabaseServer(), DatabasePath(), "firebird", "hard_commit=true")));
    Connection->Open();
    IZInterbase6Connection& Ib = Native(Connection);
    ISC_STATUS_ARRAY Status{};
    // Clean-up after the last test, so the return value is not tested, unlike in the test of the
    // NONE database.
    Ib.GetPlainDriver()->isc_drop_database(Status, Ib.GetDBHandle());
    *Ib.GetDBHandle() = 0;
    // Cleared so that a repeated run in the same process creates the database anew instead of
    // connecting to the dropped one.
    DatabasePath().clear();
  }

  void SetUp() override {
    FirebirdTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that method only, so the failure has to be
    // asked for here before Server is used.
    if (HasFatalFailure()) return;
    if (DatabasePath().empty()) {
      const std::string Path =
          EnvOr("TMX_FB_DATA_DIR") + "/meta_catalog_" + std::to_string(::getpid()) + ".fdb";
      // This connection serves only to create the file. UTF8 becomes the database's character set,
      // which the character set tests below rely on.
      DriverManager()
          ->GetConnection(
              U16(FirebirdUrl(Server, Path, "firebird",
                              "createNewDatabase=" + Path + ";isc_dpb_lc_ctype=UTF8;hard_commit=true")))
          ->Open();
      // Stored after Open has succeeded: if it throws, the path stays empty, the next test tries
      // again and the suite's teardown has nothing to drop.
      DatabasePath() = Path;
      DatabaseServer() = Server;
    }
    Connection = DriverManager()->GetConnection(U16(FirebirdUrl(Server, DatabasePath())));
    Connection->Open();
    // Every test rebuilds the schema. Dependents go first: FBN_EXEC and FBN_NOTES before the
    // domain FBN_COUNT they use, the child before the parent its foreign key names. Triggers and
    // indexes are dropped along with their tables.
    for (const char* SQL :
         {"DROP PROCEDURE FBM_PROC", "DROP PROCEDURE FBN_EXEC", "DROP TABLE FBM_CHILD",
          "DROP TABLE FBM_PARENT", "DROP TABLE FBN_NOTES", "DROP DOMAIN FBN_COUNT", "DROP SEQUENCE FBM_SEQ"})
      try {
        // Tried one by one, so that a missing object does not keep the rest from being dropped; on
        // a new database all of them are missing.
        Exec(SQL);
      } catch (const EZSQLException&) {
        // Not there yet.
      }
    // The reverse order holds here: the parent table before the child, FBN_COUNT before the table
    // and the procedure that take it. The tests name these objects exactly, so a change of a
    // column, grant or trigger has to be followed in their expected lists.
    for (const char* SQL :
         {"CREATE TABLE FBM_PARENT (ID INTEGER NOT NULL, SUB INTEGER NOT NULL, NAME VARCHAR(20), "
          "PRIMARY KEY (ID, SUB))",
          "CREATE TABLE FBM_CHILD (CID INTEGER NOT NULL PRIMARY KEY, PID INTEGER, PSUB INTEGER, "
          "AMOUNT NUMERIC(10,2), CREATED TIMESTAMP DEFAULT 'NOW', DOUBLED COMPUTED BY (AMOUNT * 2), "
          "CONSTRAINT FBM_FK FOREIGN KEY (PID, PSUB) REFERENCES FBM_PARENT (ID, SUB) "
          "ON DELETE CASCADE ON UPDATE SET NULL)",
          "CREATE UNIQUE INDEX FBM_IX_NAME ON FBM_PARENT (NAME)", "GRANT SELECT ON FBM_CHILD TO ALICE",
          "GRANT UPDATE (AMOUNT) ON FBM_CHILD TO BOB",
          "CREATE PROCEDURE FBM_PROC (A INTEGER, B VARCHAR(10)) RETURNS (R INTEGER) AS BEGIN R = A; "
          "SUSPEND; END",
          "CREATE SEQUENCE FBM_SEQ",
          // Triggers of two tables, one of them inactive.
          "CREATE TRIGGER FBM_CHILD_BI FOR FBM_CHILD ACTIVE BEFORE INSERT AS BEGIN END",
          "CREATE TRIGGER FBM_CHILD_AU FOR FBM_CHILD INACTIVE AFTER UPDATE AS BEGIN END",
          "CREATE TRIGGER FBM_PARENT_BD FOR FBM_PARENT ACTIVE BEFORE DELETE AS BEGIN END",
          // A NOT NULL domain with a default and a comment; columns that take
          // it with and without a comment of their own.
          "CREATE DOMAIN FBN_COUNT AS INTEGER DEFAULT 7 NOT NULL", "COMMENT ON DOMAIN FBN_COUNT IS 'a count'",
          "CREATE TABLE FBN_NOTES (ID BIGINT, QTY FBN_COUNT, SPARE FBN_COUNT, "
          "RAW_TEXT VARCHAR(10) CHARACTER SET NONE, NOTE VARCHAR(10) NOT NULL)",
          "COMMENT ON COLUMN FBN_NOTES.ID IS 'the key'", "COMMENT ON COLUMN FBN_NOTES.QTY IS 'items ordered'",
          // An executable procedure: no outputs; parameters NOT NULL by their
          // domain, NOT NULL themselves, and nullable.
          "CREATE PROCEDURE FBN_EXEC (N FBN_COUNT, M INTEGER NOT NULL, K INTEGER) AS BEGIN END"})
      Exec(SQL);
    Metadata = Connection->GetMetadata();
    // Answers stored before the schema was rebuilt must not be given to the test.
    Metadata->ClearCache();
  }
  // The metadata reference is given up before its connection closes. Connection is still null when
  // SetUp ended early, hence the check.
  void TearDown() override {
    Metadata.reset();
    if (Connection) Connection->Close();
    FirebirdTest::TearDown();
  }
  void Exec(const char* SQL) { Connection->CreateStatement()->ExecuteUpdate(U16(SQL)); }

  Ref<IZConnection> Connection;
  Ref<IZDatabaseMetadata> Metadata;
};

TEST_F(FirebirdCatalogTest, TablesAndColumns) {
  // The empty type list sets no limit on the type. FBM% leaves out FBN_NOTES, and the names come
  // sorted, the child first although it was created second.
  Ref<IZResultSet> Tables = Metadata->GetTables(u"", u"", u"FBM%", {});
  EXPECT_EQ(ColumnValues(Tables, u"TABLE_NAME"), (std::vector<std::string>{"FBM_CHILD", "FBM_PARENT"}));
  EXPECT_EQ(ColumnValues(Tables, u"TABLE_TYPE"), (std::vector<std::string>{"TABLE", "TABLE"}));
  // An escaped wildcard matches itself only: the server needs the ESCAPE clause.
  EXPECT_EQ(ColumnValues(Metadata->GetTables(u"", u"", u"FBM\\_P%", {}), u"TABLE_NAME"),
            (std::vector<std::string>{"FBM_PARENT"}));
  EXPECT_EQ(RowWhere(Metadata->GetTables(u"", u"", u"RDB$RELATIONS", {}), u"TABLE_NAME",
                     "RDB$RELATIONS")["TABLE_TYPE"],
            "SYSTEM TABLE");

  // A lower-case name finds the upper-case table, and the columns keep their declared order.
  Ref<IZResultSet> Columns = Metadata->GetColumns(u"", u"", u"fbm_child", u"");
  EXPECT_EQ(ColumnValues(Columns, u"COLUMN_NAME"),
            (std::vector<std::string>{"CID", "PID", "PSUB", "AMOUNT", "CREATED", "DOUBLED"}));
  auto Cid = RowWhere(Columns, u"COLUMN_NAME", "CID");
  EXPECT_EQ(Cid["NULLABLE"], "0");
  EXPECT_EQ(Cid["IS_NULLABLE"], "NO");
  EXPECT_EQ(Cid["TYPE_NAME"], "INTEGER");
  EXPECT_EQ(Cid["ORDINAL_POSITION"], "1");
  auto Amount = RowWhere(Columns, u"COLUMN_NAME", "AMOUNT");
  EXPECT_EQ(Amount["TYPE_NAME"], "NUMERIC");
  EXPECT_EQ(Amount["DECIMAL_DIGITS"], "2");
  // The size is the declared precision of NUMERIC(10,2), not the bytes it is stored in.
  EXPECT_EQ(Amount["COLUMN_SIZE"], "10");
  EXPECT_EQ(Amount["IS_NULLABLE"], "YES");
  EXPECT_EQ(RowWhere(Columns, u"COLUMN_NAME", "CREATED")["COLUMN_DEF"], "CURRENT_TIMESTAMP");
  auto Doubled = RowWhere(Columns, u"COLUMN_NAME", "DOUBLED");
  // COMPUTED BY was given no type of its own; the server derives NUMERIC from AMOUNT * 2.
  EXPECT_EQ(Doubled["TYPE_NAME"], "NUMERIC");
  EXPECT_EQ(Doubled["READONLY"], "True");
  EXPECT_EQ(Doubled["WRITABLE"], "False");
  // One column by a pattern.
  EXPECT_EQ(ColumnValues(Metadata->GetColumns(u"", u"", u"FBM_CHILD", u"P%"), u"COLUMN_NAME"),
            (std::vector<std::string>{"PID", "PSUB"}));
}

// Keys of two columns are used because a join that ignores the position in the key would yield
// four rows, pairing PID with SUB as well.
TEST_F(FirebirdCatalogTest, KeysPairTheirColumns) {
  Ref<IZResultSet> Primary = Metadata->GetPrimaryKeys(u"", u"", u"FBM_PARENT");
  EXPECT_EQ(ColumnValues(Primary, u"COLUMN_NAME"), (std::vector<std::string>{"ID", "SUB"}));
  EXPECT_EQ(ColumnValues(Primary, u"KEY_SEQ"), (std::vector<std::string>{"1", "2"}));

  Ref<IZResultSet> Imported = Metadata->GetImportedKeys(u"", u"", u"FBM_CHILD");
  EXPECT_EQ(ColumnValues(Imported, u"PKCOLUMN_NAME"), (std::vector<std::string>{"ID", "SUB"}));
  EXPECT_EQ(ColumnValues(Imported, u"FKCOLUMN_NAME"), (std::vector<std::string>{"PID", "PSUB"}));
  // The rules follow the usual metadata codes: 2 for SET NULL on update, 0 for CASCADE on delete.
  EXPECT_EQ(ColumnValues(Imported, u"UPDATE_RULE"), (std::vector<std::string>{"2", "2"}));
  EXPECT_EQ(ColumnValues(Imported, u"DELETE_RULE"), (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(ColumnValues(Imported, u"FK_NAME"), (std::vector<std::string>{"FBM_FK", "FBM_FK"}));
  EXPECT_EQ(ColumnValues(Metadata->GetExportedKeys(u"", u"", u"FBM_PARENT"), u"FKCOLUMN_NAME"),
            (std::vector<std::string>{"PID", "PSUB"}));
}

TEST_F(FirebirdCatalogTest, IndexesCountTheirOwnRelationsPages) {
  Ref<IZResultSet> Indexes = Metadata->GetIndexInfo(u"", u"", u"FBM_PARENT", true, false);
  // Two indexes: FBM_IX_NAME with NAME, then the primary key with ID and SUB. The position starts
  // again at 1 for each index, hence 1, 1, 2.
  EXPECT_EQ(ColumnValues(Indexes, u"COLUMN_NAME"), (std::vector<std::string>{"NAME", "ID", "SUB"}));
  EXPECT_EQ(ColumnValues(Indexes, u"ORDINAL_POSITION"), (std::vector<std::string>{"1", "1", "2"}));
  EXPECT_EQ(ColumnValues(Indexes, u"NON_UNIQUE"), (std::vector<std::string>{"False", "False", "False"}));
  // The page count depends on the server, so the expected number is asked for at run time by a
  // separate query. DISTINCT counts each page once.
  const std::int64_t Pages = QueryInt(
      Connection,
      "SELECT COUNT(DISTINCT P.RDB$PAGE_NUMBER) FROM RDB$PAGES P JOIN RDB$RELATIONS R ON P.RDB$RELATION_ID = "
      "R.RDB$RELATION_ID WHERE R.RDB$RELATION_NAME = 'FBM_PARENT' AND P.RDB$PAGE_TYPE IN (6, 7)");
  EXPECT_EQ(ColumnValues(Indexes, u"PAGES").front(), std::to_string(Pages));
  // Without Unique the foreign key's index of the child shows too.
  EXPECT_EQ(ColumnValues(Metadata->GetIndexInfo(u"", u"", u"FBM_CHILD", false, false), u"COLUMN_NAME").size(),
            3u);
}

TEST_F(FirebirdCatalogTest, PrivilegesOfTablesAndColumns) {
  Ref<IZResultSet> Table = Metadata->GetTablePrivileges(u"", u"", u"FBM_CHILD");
  const std::vector<std::string> Grantees = ColumnValues(Table, u"GRANTEE");
  // Counted by name, so further grantees do not disturb the test. BOB holds a grant on one column
  // only and must not show among the table's.
  EXPECT_EQ(std::count(Grantees.begin(), Grantees.end(), "ALICE"), 1);
  EXPECT_EQ(std::count(Grantees.begin(), Grantees.end(), "BOB"), 0);

  // A column-level grant is listed, and a column pattern matches.
  Ref<IZResultSet> Amount = Metadata->GetColumnPrivileges(u"", u"", u"FBM_CHILD", u"AMOUNT");
  std::vector<std::string> Rows;
  Amount->BeforeFirst();
  while (Amount->Next())
    Rows.push_back(U8(Amount->GetStringByName(u"COLUMN_NAME")) + " " +
                   U8(Amount->GetStringByName(u"GRANTEE")) + " " + U8(Amount->GetStringByName(u"PRIVILEGE")));
  EXPECT_NE(std::find(Rows.begin(), Rows.end(), "AMOUNT BOB UPDATE"), Rows.end());
  // ALICE was granted SELECT on the whole table; the answer spreads that over the columns.
  EXPECT_NE(std::find(Rows.begin(), Rows.end(), "AMOUNT ALICE SELECT"), Rows.end());
  Ref<IZResultSet> All = Metadata->GetColumnPrivileges(u"", u"", u"FBM_CHILD", u"");
  const std::vector<std::string> Columns = ColumnValues(All, u"COLUMN_NAME");
  const std::vector<std::string> Users = ColumnValues(All, u"GRANTEE");
  // Columns and Users were read from the same result set, so equal indexes belong to one row.
  // BOB's only grant is UPDATE on AMOUNT.
  for (std::size_t I = 0; I < Users.size(); ++I)
    if (Users[I] == "BOB") {
      EXPECT_EQ(Columns[I], "AMOUNT");
    }
  EXPECT_EQ(std::count(Users.begin(), Users.end(), "ALICE"), 6);  // SELECT on each column
}

TEST_F(FirebirdCatalogTest, ProceduresSequencesAndVersionColumns) {
  Ref<IZResultSet> Procedures = Metadata->GetProcedures(u"", u"", u"FBM%");
  EXPECT_EQ(ColumnValues(Procedures, u"PROCEDURE_NAME"), (std::vector<std::string>{"FBM_PROC"}));
  EXPECT_EQ(ColumnValues(Procedures, u"PROCEDURE_TYPE"), (std::vector<std::string>{"2"}));
  Ref<IZResultSet> Parameters = Metadata->GetProcedureColumns(u"", u"", u"FBM_PROC", u"");
  EXPECT_EQ(ColumnValues(Parameters, u"COLUMN_NAME"), (std::vector<std::string>{"A", "B", "R"}));
  // 1 marks an input and 3 an output parameter; the inputs come first.
  EXPECT_EQ(ColumnValues(Parameters, u"COLUMN_TYPE"), (std::vector<std::string>{"1", "1", "3"}));
  // This column carries the catalog's numeric type code, 8 for INTEGER and 37 for VARCHAR, not a
  // type name.
  EXPECT_EQ(ColumnValues(Parameters, u"TYPE_NAME"), (std::vector<std::string>{"8", "37", "8"}));
  EXPECT_EQ(ColumnValues(Parameters, u"LENGTH"), (std::vector<std::string>{"<null>", "<null>", "<null>"}));

  const std::vector<std::string> Sequences =
      ColumnValues(Metadata->GetSequences(u"", u"", u""), u"SEQUENCE_NAME");
  EXPECT_NE(std::find(Sequences.begin(), Sequences.end(), "FBM_SEQ"), Sequences.end());
  // rfind from position 0 can only match at the start, which makes it a prefix test: no system
  // sequence may be listed.
  for (const std::string& Name : Sequences) EXPECT_NE(Name.rfind("RDB$", 0), 0u) << Name;

  Ref<IZResultSet> Version = Metadata->GetVersionColumns(u"", u"", u"FBM_PARENT");
  EXPECT_EQ(ColumnValues(Version, u"COLUMN_NAME"), (std::vector<std::string>{"RDB$DB_KEY"}));
}

TEST_F(FirebirdCatalogTest, CharacterSetsOfTheDatabaseAndOfAColumn) {
  Ref<IZResultSet> Database = Metadata->GetCollationAndCharSet(u"", u"", u"", u"");
  ASSERT_TRUE(Database->Next());
  const std::string DatabaseSet = U8(Database->GetStringByName(u"CHARACTER_SET_NAME"));
  EXPECT_FALSE(DatabaseSet.empty());
  EXPECT_TRUE(Database->IsNull(Database->FindColumn(u"COLLATION_COLUMN")));
  // NAME was declared without a character set and so takes the database's; the row is still the
  // column's own, with its name filled in.
  Ref<IZResultSet> Column = Metadata->GetCollationAndCharSet(u"db", u"", u"FBM_PARENT", u"NAME");
  ASSERT_TRUE(Column->Next());
  EXPECT_EQ(U8(Column->GetStringByName(u"COLLATION_COLUMN")), "NAME");
  EXPECT_EQ(U8(Column->GetStringByName(u"CHARACTER_SET_NAME")), DatabaseSet);
  const std::vector<std::string> Sets = ColumnValues(Metadata->GetCharacterSets(), u"CHARACTER_SET_NAME");
  EXPECT_NE(std::find(Sets.begin(), Sets.end(), "UTF8"), Sets.end());
  EXPECT_FALSE(ColumnValues(Metadata->GetTypeInfo(), u"TYPE_NAME").empty());
}

// QTY and SPARE share one domain and differ only in the comment: QTY has its own, SPARE shows the
// domain's. ID and RAW_TEXT take no domain and stay nullable without a default.
TEST_F(FirebirdCatalogTest, ColumnsTakeWhatTheirDomainGives) {
  Ref<IZResultSet> Columns = Metadata->GetColumns(u"", u"", u"FBN_NOTES", u"");
  // The column's own comment comes before the domain's; the domain's default
  // and NOT NULL hold for every column that takes it.
  ExpectRows(Columns, {"COLUMN_NAME", "TYPE_NAME", "COLUMN_DEF", "NULLABLE", "IS_NULLABLE", "REMARKS"},
             {
                 {"ID", "INT64", "<null>", "1", "YES", "the key"},
                 {"QTY", "INTEGER", "7", "0", "NO", "items ordered"},
                 {"SPARE", "INTEGER", "7", "0", "NO", "a count"},
                 {"RAW_TEXT", "VARCHAR", "<null>", "1", "YES", "<null>"},
                 {"NOTE", "VARCHAR", "<null>", "0", "NO", "<null>"},
             });
  EXPECT_EQ(RowWhere(Columns, u"COLUMN_NAME", "ID")["DATA_TYPE"], std::to_string(stLong));
}

TEST_F(FirebirdCatalogTest, TriggersByTableAndName) {
  // Sorts what it finds, so the order of the listing is not part of the check.
  const auto Names = [&](const char16_t* Table, const char16_t* Trigger) {
    std::vector<std::string> Found =
        ColumnValues(Metadata->GetTriggers(u"", u"", Table, Trigger), u"TRIGGER_NAME");
    std::sort(Found.begin(), Found.end());
    return Found;
  };
  using Names_t = std::vector<std::string>;
  EXPECT_EQ(Names(u"FBM_CHILD", u""), (Names_t{"FBM_CHILD_AU", "FBM_CHILD_BI"}));
  EXPECT_EQ(Names(u"", u"FBM_CHILD_B%"), (Names_t{"FBM_CHILD_BI"}));
  // An unescaped _ would match any character; escaped it stands for itself, and the three names
  // still fit.
  EXPECT_EQ(Names(u"FBM%", u"FBM\\_%"), (Names_t{"FBM_CHILD_AU", "FBM_CHILD_BI", "FBM_PARENT_BD"}));
  // Both conditions hold at once.
  EXPECT_EQ(Names(u"FBM_PARENT", u"FBM_CHILD%"), Names_t{});

  // TRIGGER_TYPE is the server's own code: 1 before insert, 4 after update,
  // 5 before delete.
  Ref<IZResultSet> Triggers = Metadata->GetTriggers(u"", u"", u"FBM%", u"FBM%");
  ExpectRows(Triggers, {"TRIGGER_NAME", "TRIGGER_RELATION", "TRIGGER_TYPE", "TRIGGER_INACTIVE"},
             {
                 {"FBM_CHILD_BI", "FBM_CHILD", "1", "0"},
                 {"FBM_CHILD_AU", "FBM_CHILD", "4", "1"},
                 {"FBM_PARENT_BD", "FBM_PARENT", "5", "0"},
             });
  for (const std::string& Source : ColumnValues(Triggers, u"TRIGGER_SOURCE"))
    EXPECT_NE(Source.find("BEGIN END"), std::string::npos) << Source;
}

TEST_F(FirebirdCatalogTest, ProceduresWithAndWithoutOutputs) {
  // FB% takes in both families, FBM_PROC with an output and FBN_EXEC without.
  Ref<IZResultSet> Procedures = Metadata->GetProcedures(u"", u"", u"FB%");
  EXPECT_EQ(RowWhere(Procedures, u"PROCEDURE_NAME", "FBM_PROC")["PROCEDURE_TYPE"], "2");
  EXPECT_EQ(RowWhere(Procedures, u"PROCEDURE_NAME", "FBN_EXEC")["PROCEDURE_TYPE"], "1");

  // NOT NULL by the parameter's domain or on the parameter itself.
  Ref<IZResultSet> Exec = Metadata->GetProcedureColumns(u"", u"", u"FBN_EXEC", u"");
  EXPECT_EQ(ColumnValues(Exec, u"COLUMN_NAME"), (std::vector<std::string>{"N", "M", "K"}));
  EXPECT_EQ(ColumnValues(Exec, u"NULLABLE"), (std::vector<std::string>{"0", "0", "1"}));
  EXPECT_EQ(ColumnValues(Exec, u"DATA_TYPE"), (std::vector<std::string>(3, std::to_string(stInteger))));
  EXPECT_EQ(ColumnValues(Metadata->GetProcedureColumns(u"", u"", u"FBM_PROC", u"A"), u"NULLABLE"),
            (std::vector<std::string>{"1"}));
}

TEST_F(FirebirdCatalogTest, CharacterSetFallsBackToTheDatabase) {
  // All arguments empty: one row for the database, named after it.
  Ref<IZResultSet> Database = Metadata->GetCollationAndCharSet(u"", u"", u"", u"");
  // UTF8 was given when SetUp created the database. Its path stands in for catalog and schema, and
  // the empty table argument comes back as an empty text while the column is null.
  EXPECT_EQ(ColumnValues(Database, u"CHARACTER_SET_NAME"), (std::vector<std::string>{"UTF8"}));
  EXPECT_EQ(ColumnValues(Database, u"COLLATION_CATALOG"), (std::vector<std::string>{DatabasePath()}));
  EXPECT_EQ(ColumnValues(Database, u"COLLATION_SCHEMA"), (std::vector<std::string>{DatabasePath()}));
  EXPECT_EQ(ColumnValues(Database, u"COLLATION_TABLE"), (std::vector<std::string>{""}));
  EXPECT_EQ(ColumnValues(Database, u"COLLATION_COLUMN"), (std::vector<std::string>{"<null>"}));

  // A column without a character set of its own, or one that does not exist,
  // gives the database's row under the table asked for.
  const std::pair<const char16_t*, const char16_t*> DatabaseCases[] = {
      {u"FBN_NOTES", u"RAW_TEXT"},  // character set NONE
      {u"FBN_NOTES", u"ID"},        // not a text at all
      {u"FBN_NO_SUCH_TABLE", u"X"},
  };
  // In the fallback row catalog and table echo the arguments while the column stays null, which
  // tells it apart from a column's own row.
  for (const auto& [Table, Column] : DatabaseCases) {
    SCOPED_TRACE(U8(Column));
    Ref<IZResultSet> RS = Metadata->GetCollationAndCharSet(u"db", u"", Table, Column);
    EXPECT_EQ(ColumnValues(RS, u"COLLATION_TABLE"), (std::vector<std::string>{U8(Table)}));
    EXPECT_EQ(ColumnValues(RS, u"COLLATION_CATALOG"), (std::vector<std::string>{"db"}));
    EXPECT_EQ(ColumnValues(RS, u"COLLATION_COLUMN"), (std::vector<std::string>{"<null>"}));
    EXPECT_EQ(ColumnValues(RS, u"CHARACTER_SET_NAME"), (std::vector<std::string>{"UTF8"}));
  }
  // NOTE takes the database's character set by default, so its own row is found; there the catalog
  // is null and not the "db" passed in.
  Ref<IZResultSet> Note = Metadata->GetCollationAndCharSet(u"db", u"", u"FBN_NOTES", u"NOTE");
  EXPECT_EQ(ColumnValues(Note, u"COLLATION_COLUMN"), (std::vector<std::string>{"NOTE"}));
  EXPECT_EQ(ColumnValues(Note, u"COLLATION_CATALOG"), (std::vector<std::string>{"<null>"}));
}

TEST_F(FirebirdCatalogTest, TypeInfoKeepsIntegersIntegers) {
  Ref<IZResultSet> Types = Metadata->GetTypeInfo();
  // Each catalog name with the type it has to map to; SHORT, LONG and INT64 must stay integers and
  // not turn into decimals.
  const std::pair<const char*, TZSQLType> Cases[] = {
      {"SHORT", stSmall}, {"LONG", stInteger},        {"INT64", stLong},      {"DOUBLE", stDouble},
      {"FLOAT", stFloat}, {"TIMESTAMP", stTimestamp}, {"BOOLEAN", stBoolean},
  };
  for (const auto& [Name, Type] : Cases) {
    SCOPED_TRACE(Name);
    auto Row = RowWhere(Types, u"TYPE_NAME", Name);
    EXPECT_EQ(Row["DATA_TYPE"], std::to_string(Type));
  }
  // Precision and radix are the same for every listed type, 9 and 10, whatever its real range.
  for (const std::string& Precision : ColumnValues(Types, u"PRECISION")) EXPECT_EQ(Precision, "9");
  for (const std::string& Radix : ColumnValues(Types, u"NUM_PREC_RADIX")) EXPECT_EQ(Radix, "10");
}

}  // namespace
}  // namespace tmx::test
