// The MySQL database information and catalog answers against the real
// server: tables, columns, defaults, keys, foreign keys, indexes,
// privileges, procedures and their parameters.
#include <gtest/gtest.h>

#include <map>

#include "drivers/mysql/ZDbcMySqlMetadata.h"
#include "src/dbc/ZDbcConnection.h"
#include "tests/drivers/mysql/PrivateDatabase.h"
#include "tests/support/CatalogRows.h"

namespace tmx::test {
namespace {

using Strings = std::vector<std::string>;

// Creates a small set of tables and routines in a private database for each test, then compares
// the catalog answers with what was declared. The names are chosen for their edge cases: meta_a_b
// and meta_axb differ only where an underscore could act as a wildcard, and we'ird`name holds both
// kinds of quote. Later tests ask for the same objects through patterns, keys, privileges and
// parameters, so a change to a declaration in SetUp changes the expected values in several of
// them.
class MySqlMetadataTest : public PrivateDatabaseTest {
 protected:
  const char* Prefix() const override { return "meta"; }
  void SetUp() override {
    PrivateDatabaseTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it is checked here
    // before anything is connected.
    if (HasFatalFailure()) return;
    Connection = Connect();
    // The order matters: old objects are dropped first, and meta_parent is created before
    // meta_child, whose foreign key refers to it.
    for (const char* SQL :
         {"DROP TABLE IF EXISTS meta_child, meta_parent, meta_cols, `we'ird``name`, UPPERT, meta_a_b, "
          "meta_axb",
          "DROP PROCEDURE IF EXISTS meta_p1", "DROP PROCEDURE IF EXISTS meta_p2",
          "DROP FUNCTION IF EXISTS meta_f1",
          "CREATE TABLE meta_parent (id INT NOT NULL, sub INT NOT NULL, name VARCHAR(20), "
          "PRIMARY KEY (id, sub), UNIQUE KEY uq_name (name)) ENGINE=InnoDB",
          "CREATE TABLE meta_child (cid INT AUTO_INCREMENT PRIMARY KEY, pid INT, psub INT, "
          "CONSTRAINT fk_child FOREIGN KEY (pid, psub) REFERENCES meta_parent (id, sub) "
          "ON DELETE CASCADE ON UPDATE SET NULL, KEY ix_pid (pid)) ENGINE=InnoDB",
          "CREATE TABLE meta_cols (id INT AUTO_INCREMENT PRIMARY KEY, v20 VARCHAR(20) DEFAULT 'it''s \\\\ "
          "x', "
          "c3 CHAR(3) NOT NULL DEFAULT '', i INT DEFAULT NULL, i0 INT NOT NULL, "
          "d DATE DEFAULT '2020-01-02', ts DATETIME DEFAULT CURRENT_TIMESTAMP, b1 BIT(1), "
          "dec2 DECIMAL(10,2) UNSIGNED, t TEXT)",
          "CREATE TABLE `we'ird``name` (`k'ey` INT PRIMARY KEY)", "CREATE TABLE UPPERT (UP INT)",
          "CREATE TABLE meta_a_b (x INT)", "CREATE TABLE meta_axb (x INT)",
          "CREATE PROCEDURE meta_p1(IN a INT, OUT b DECIMAL(10,2)) BEGIN SET b = a; END",
          "CREATE PROCEDURE meta_p2(IN a INT, INOUT `my x` VARCHAR(10)) BEGIN END",
          "CREATE FUNCTION meta_f1(x INT) RETURNS INT(11) DETERMINISTIC RETURN x + 1"})
      Exec(Connection, SQL);
    Metadata = Connection->GetMetadata();
    // The tables have just been made anew, so no answer remembered from before may be served.
    Metadata->ClearCache();
  }
  void TearDown() override {
    // The metadata reference goes before the connection it was taken from is closed.
    Metadata.reset();
    // Connection is still empty when SetUp left early.
    if (Connection) Connection->Close();
    PrivateDatabaseTest::TearDown();
  }
  // Gives the first column of the first row as text. A NULL and an empty answer come back as
  // different marker texts, so a test can tell them apart from each other and from an empty
  // string.
  std::string Scalar(const std::string& SQL) {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Ref<IZResultSet> RS = Statement->ExecuteQuery(U16(SQL));
    std::string Value = RS->Next() ? (RS->IsNull(1) ? "<null>" : U8(RS->GetString(1))) : "<no row>";
    RS->Close();
    Statement->Close();
    return Value;
  }

  Ref<IZConnection> Connection;
  // Belongs to Connection and is set together with it in SetUp; TearDown releases it first.
  Ref<IZDatabaseMetadata> Metadata;
};

TEST_F(MySqlMetadataTest, DatabaseInfo) {
  Ref<IZDatabaseInfo> Info = Metadata->GetDatabaseInfo();
  EXPECT_EQ(U8(Info->GetDatabaseProductName()), "MySQL");
  EXPECT_EQ(U8(Info->GetDriverName()), "Tramontix Database Connectivity Driver for MySQL");
  EXPECT_EQ(U8(Info->GetIdentifierQuoteString()), "`");
  EXPECT_EQ(U8(Info->GetSearchStringEscape()), "\\");
  EXPECT_TRUE(Info->SupportsOrderByUnrelated());
  EXPECT_TRUE(Info->SupportsUnionAll());
  EXPECT_TRUE(Info->SupportsCatalogsInDataManipulation());
  EXPECT_FALSE(Info->SupportsTransactionIsolationLevel(tiNone));
  EXPECT_TRUE(Info->SupportsTransactionIsolationLevel(tiSerializable));
  // The answer about data manipulation follows the connection's current isolation level: false
  // under tiNone, true once tiReadCommitted is set, although Info was fetched before either
  // change.
  Connection->SetTransactionIsolation(tiNone);
  EXPECT_FALSE(Info->SupportsDataManipulationTransactionsOnly());
  Connection->SetTransactionIsolation(tiReadCommitted);
  EXPECT_TRUE(Info->SupportsDataManipulationTransactionsOnly());
  // rfind with start position 0 can match only at the beginning, so this is a prefix test and the
  // rest of the list stays free.
  EXPECT_EQ(U8(Info->GetNumericFunctions()).rfind("ABS,ACOS,", 0), 0u);
}

TEST_F(MySqlMetadataTest, TablesByPatternAndByEscapedName) {
  // The procedures meta_p1 and meta_p2 match the pattern too, but must not show up among the
  // tables.
  EXPECT_EQ(ColumnValues(Metadata->GetTables(u"", u"", u"meta_p%", {}), u"TABLE_NAME"),
            Strings{"meta_parent"});
  // "_" is a wildcard unless escaped.
  EXPECT_EQ(ColumnValues(Metadata->GetTables(u"", u"", u"meta_a_b", {}), u"TABLE_NAME"),
            (Strings{"meta_a_b", "meta_axb"}));
  // With the underscores escaped the name matches literally, so meta_axb drops out of the answer
  // that the unescaped pattern gave.
  EXPECT_EQ(ColumnValues(Metadata->GetTables(u"", u"", Metadata->AddEscapeCharToWildcards(u"meta_a_b"), {}),
                         u"TABLE_NAME"),
            Strings{"meta_a_b"});
  // The name is passed as it is, with a single backtick; the doubled one in SetUp is only SQL
  // quoting. The lone apostrophe must not break the query built from it.
  Ref<IZResultSet> Weird = Metadata->GetTables(u"", u"", u"we'ird`name", {});
  EXPECT_EQ(ColumnValues(Weird, u"TABLE_NAME"), Strings{"we'ird`name"});
  EXPECT_EQ(ColumnValues(Weird, u"TABLE_CAT"), Strings{Server.database});
  EXPECT_EQ(ColumnValues(Weird, u"TABLE_TYPE"), Strings{"TABLE"});
  // A name that is no table gives an empty answer, not an error.
  EXPECT_TRUE(ColumnValues(Metadata->GetTables(u"", u"", u"no_such'table", {}), u"TABLE_NAME").empty());
  // Upper-case names are names of their own on this server.
  EXPECT_EQ(ColumnValues(Metadata->GetColumns(u"", u"", u"UPPERT", u""), u"COLUMN_NAME"), Strings{"UP"});
  Strings Catalogs = ColumnValues(Metadata->GetCatalogs(), u"TABLE_CAT");
  // The server may hold other databases, so only membership is checked, not the whole list.
  EXPECT_NE(std::find(Catalogs.begin(), Catalogs.end(), Server.database), Catalogs.end());
  EXPECT_EQ(ColumnValues(Metadata->GetTableTypes(), u"TABLE_TYPE"), Strings{"TABLE"});
}

TEST_F(MySqlMetadataTest, ColumnsTypesSizesAndNullability) {
  // An empty column pattern asks for all columns, which come in the order of their declaration.
  Ref<IZResultSet> Columns = Metadata->GetColumns(u"", u"", u"meta_cols", u"");
  EXPECT_EQ(ColumnValues(Columns, u"COLUMN_NAME"),
            (Strings{"id", "v20", "c3", "i", "i0", "d", "ts", "b1", "dec2", "t"}));
  EXPECT_EQ(ColumnValues(Columns, u"ORDINAL_POSITION"),
            (Strings{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));

  auto Id = RowWhere(Columns, u"COLUMN_NAME", "id");
  EXPECT_EQ(Id["AUTO_INCREMENT"], "True");
  EXPECT_EQ(Id["NULLABLE"], "0");
  EXPECT_EQ(Id["IS_NULLABLE"], "NO");
  // DATA_TYPE carries the number of the TZSQLType value as text, so it is compared with the enum
  // constant and not with a type name.
  EXPECT_EQ(Id["DATA_TYPE"], std::to_string(stInteger));
  EXPECT_EQ(Id["TYPE_NAME"], "int");

  // Octet sizes depend on the client character set. At 4 bytes a character, VARCHAR(20) gives 80
  // octets and a buffer of 81, one more than the octets.
  const int Width = Connection->GetClientCodePageInformations()->CharWidth;
  auto V20 = RowWhere(Columns, u"COLUMN_NAME", "v20");
  EXPECT_EQ(V20["COLUMN_SIZE"], "20");
  // The byte sizes are checked only when the column is reported as stString; with another string
  // type the test leaves them open.
  if (V20["DATA_TYPE"] == std::to_string(stString)) {
    EXPECT_EQ(V20["BUFFER_LENGTH"], std::to_string(Width * 20 + 1));
    EXPECT_EQ(V20["CHAR_OCTET_LENGTH"], std::to_string(Width * 20));
  }
  EXPECT_EQ(V20["NULLABLE"], "1");
  EXPECT_EQ(V20["AUTO_INCREMENT"], "False");

  auto Dec = RowWhere(Columns, u"COLUMN_NAME", "dec2");
  EXPECT_EQ(Dec["DECIMAL_DIGITS"], "2");
  EXPECT_EQ(Dec["TYPE_NAME"], "decimal");
  // A column of a pattern only.
  EXPECT_EQ(ColumnValues(Metadata->GetColumns(u"", u"", u"meta_cols", u"i%"), u"COLUMN_NAME"),
            (Strings{"id", "i", "i0"}));
}

TEST_F(MySqlMetadataTest, ColumnDefaultsAreValidLiteralsOfTheirValues) {
  Ref<IZResultSet> Columns = Metadata->GetColumns(u"", u"", u"meta_cols", u"");
  auto Default = [&](const char* Column) { return RowWhere(Columns, u"COLUMN_NAME", Column)["COLUMN_DEF"]; };
  // Quoted and escaped: the server reads back the very value.
  EXPECT_EQ(Scalar("SELECT " + Default("v20")), "it's \\ x");
  // An empty string default is the two-character literal '', which keeps it apart from having no
  // default.
  EXPECT_EQ(Default("c3"), "''");
  // An explicit DEFAULT NULL on i and the missing default on i0 give the same answer.
  EXPECT_EQ(Default("i"), "<null>");
  EXPECT_EQ(Default("i0"), "<null>");
  EXPECT_EQ(Default("d"), "'2020-01-02'");
  // Only the 17 characters of current_timestamp are compared, so a server may add something after
  // them, such as parentheses.
  EXPECT_EQ(Default("ts").substr(0, 17), "current_timestamp") << "an expression stays unquoted";
}

TEST_F(MySqlMetadataTest, ChangingTheBitSettingRereadsDependentColumns) {
  auto* MySQL = dynamic_cast<IZMySQLDatabaseMetadata*>(Metadata.get());
  ASSERT_NE(MySQL, nullptr);
  // The setting is put into a known state first, so the comparison does not hang on its default.
  MySQL->SetMySQL_FieldType_Bit_1_IsBoolean(false);
  const std::string Before =
      RowWhere(Metadata->GetColumns(u"", u"", u"meta_cols", u""), u"COLUMN_NAME", "b1")["DATA_TYPE"];
  // The same question is asked before and after this change. If the remembered column answer
  // survived it, b1 would keep its old type and both checks below would fail.
  MySQL->SetMySQL_FieldType_Bit_1_IsBoolean(true);
  const std::string After =
      RowWhere(Metadata->GetColumns(u"", u"", u"meta_cols", u""), u"COLUMN_NAME", "b1")["DATA_TYPE"];
  EXPECT_EQ(After, std::to_string(stBoolean));
  EXPECT_NE(Before, After);
  MySQL->SetMySQL_FieldType_Bit_1_IsBoolean(false);
}

TEST_F(MySqlMetadataTest, PrimaryKeysAndIndexes) {
  // The key spans two columns, so it gives two rows, numbered from 1 in the order they have in the
  // key.
  Ref<IZResultSet> Keys = Metadata->GetPrimaryKeys(u"", u"", u"meta_parent");
  EXPECT_EQ(ColumnValues(Keys, u"COLUMN_NAME"), (Strings{"id", "sub"}));
  EXPECT_EQ(ColumnValues(Keys, u"KEY_SEQ"), (Strings{"1", "2"}));
  EXPECT_EQ(ColumnValues(Keys, u"TABLE_NAME"), (Strings{"meta_parent", "meta_parent"}));
  EXPECT_EQ(ColumnValues(Metadata->GetPrimaryKeys(u"", u"", u"we'ird`name"), u"COLUMN_NAME"),
            Strings{"k'ey"});

  Ref<IZResultSet> Index = Metadata->GetIndexInfo(u"", u"", u"meta_parent", false, false);
  auto Primary = RowWhere(Index, u"INDEX_NAME", "PRIMARY");
  EXPECT_EQ(Primary["NON_UNIQUE"], "False");
  // PRIMARY has a row for id and another for sub; the row found by name is expected to be the one
  // for the first key column.
  EXPECT_EQ(Primary["COLUMN_NAME"], "id");
  EXPECT_EQ(RowWhere(Index, u"INDEX_NAME", "uq_name")["COLUMN_NAME"], "name");
  // ix_pid is not unique, so this also shows that passing false for the first flag lets non-unique
  // indexes into the answer.
  EXPECT_EQ(RowWhere(Metadata->GetIndexInfo(u"", u"", u"meta_child", false, false), u"INDEX_NAME",
                     "ix_pid")["NON_UNIQUE"],
            "True");

  // Each lambda has a type of its own. The unary plus turns them into plain function pointers of
  // one type, which the braced list needs.
  for (auto Call : {+[](IZDatabaseMetadata& M) { M.GetPrimaryKeys(u"", u"", u""); },
                    +[](IZDatabaseMetadata& M) { M.GetImportedKeys(u"", u"", u""); },
                    +[](IZDatabaseMetadata& M) { M.GetIndexInfo(u"", u"", u"", false, false); }}) {
    try {
      Call(*Metadata);
      // Reached only if the call returned. It records the failure without leaving the loop, so the
      // remaining calls are tried as well.
      ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
      EXPECT_STREQ(E.what(), "Table is not specified");
    }
  }
}

TEST_F(MySqlMetadataTest, ForeignKeysFromBothSides) {
  // One foreign key over two columns gives two rows that pair by position: pid with id, psub with
  // sub. Every value that belongs to the constraint as a whole is therefore expected twice.
  Ref<IZResultSet> Imported = Metadata->GetImportedKeys(u"", u"", u"meta_child");
  EXPECT_EQ(ColumnValues(Imported, u"PKTABLE_NAME"), (Strings{"meta_parent", "meta_parent"}));
  EXPECT_EQ(ColumnValues(Imported, u"PKCOLUMN_NAME"), (Strings{"id", "sub"}));
  EXPECT_EQ(ColumnValues(Imported, u"FKCOLUMN_NAME"), (Strings{"pid", "psub"}));
  EXPECT_EQ(ColumnValues(Imported, u"KEY_SEQ"), (Strings{"1", "2"}));
  EXPECT_EQ(ColumnValues(Imported, u"FK_NAME"), (Strings{"fk_child", "fk_child"}));
  EXPECT_EQ(ColumnValues(Imported, u"PKTABLE_CAT"), (Strings{Server.database, Server.database}));
  EXPECT_EQ(ColumnValues(Imported, u"UPDATE_RULE"), (Strings{"2", "2"})) << "SET NULL";
  EXPECT_EQ(ColumnValues(Imported, u"DELETE_RULE"), (Strings{"0", "0"})) << "CASCADE";
  EXPECT_EQ(ColumnValues(Imported, u"DEFERRABILITY"), (Strings{"7", "7"}));

  Ref<IZResultSet> Exported = Metadata->GetExportedKeys(u"", u"", u"meta_parent");
  EXPECT_EQ(ColumnValues(Exported, u"FKTABLE_NAME"), (Strings{"meta_child", "meta_child"}));
  // meta_child refers to another table but nothing refers to it, so it exports no key.
  EXPECT_TRUE(ColumnValues(Metadata->GetExportedKeys(u"", u"", u"meta_child"), u"FK_NAME").empty());

  // The referenced table comes first and the referring one second. With meta_cols in the first
  // place there is no key between the two, and the answer is empty.
  EXPECT_EQ(ColumnValues(Metadata->GetCrossReference(u"", u"", u"meta_parent", u"", u"", u"meta_child"),
                         u"FKCOLUMN_NAME"),
            (Strings{"pid", "psub"}));
  EXPECT_TRUE(ColumnValues(Metadata->GetCrossReference(u"", u"", u"meta_cols", u"", u"", u"meta_child"),
                           u"FKCOLUMN_NAME")
                  .empty());
}

TEST_F(MySqlMetadataTest, TableAndColumnPrivileges) {
  // SQL needs the user and the host quoted separately, while the catalog answer is expected as
  // user@host without quotes.
  const std::string Grantee = "'" + Server.user + "'@'localhost'";
  Exec(Connection, "GRANT SELECT, INSERT ON " + Server.database + ".meta_parent TO " + Grantee);
  // The grant on one column must appear only in the column answer: the table answer is expected to
  // hold Insert and Select but no Update.
  Exec(Connection, "GRANT UPDATE (name) ON " + Server.database + ".meta_parent TO " + Grantee);
  Ref<IZResultSet> Tables = Metadata->GetTablePrivileges(u"", u"", u"meta_parent");
  Strings Privileges = ColumnValues(Tables, u"PRIVILEGE");
  // Sorted because the order in which the privileges are listed does not matter here.
  std::sort(Privileges.begin(), Privileges.end());
  EXPECT_EQ(Privileges, (Strings{"Insert", "Select"}));
  EXPECT_EQ(ColumnValues(Tables, u"GRANTEE").at(0), Server.user + "@localhost");
  EXPECT_EQ(ColumnValues(Tables, u"TABLE_CAT").at(0), Server.database);

  Ref<IZResultSet> Columns = Metadata->GetColumnPrivileges(u"", u"", u"meta_parent", u"");
  EXPECT_EQ(ColumnValues(Columns, u"COLUMN_NAME"), Strings{"name"});
  EXPECT_EQ(ColumnValues(Columns, u"PRIVILEGE"), Strings{"Update"});
  EXPECT_EQ(ColumnValues(Columns, u"TABLE_NAME"), Strings{"meta_parent"});
  // MySQL keeps grants with the account and does not remove them when a table is dropped, so the
  // test takes back what it gave.
  Exec(Connection,
       "REVOKE SELECT, INSERT, UPDATE (name) ON " + Server.database + ".meta_parent FROM " + Grantee);
}

TEST_F(MySqlMetadataTest, ProceduresAndTheirParameters) {
  Ref<IZResultSet> Procedures = Metadata->GetProcedures(u"", u"", u"meta_%");
  EXPECT_EQ(ColumnValues(Procedures, u"PROCEDURE_NAME"), (Strings{"meta_f1", "meta_p1", "meta_p2"}));
  // The function is marked 2 and the procedures 1, in the same order as the names above.
  EXPECT_EQ(ColumnValues(Procedures, u"PROCEDURE_TYPE"), (Strings{"2", "1", "1"}));

  Ref<IZResultSet> Params = Metadata->GetProcedureColumns(u"", u"", u"meta_%", u"");
  EXPECT_EQ(ColumnValues(Params, u"PROCEDURE_NAME"),
            (Strings{"meta_f1", "meta_f1", "meta_p1", "meta_p1", "meta_p2", "meta_p2"}));
  // One list of names per routine: "a" stays "a" in both procedures.
  EXPECT_EQ(ColumnValues(Params, u"COLUMN_NAME"), (Strings{"x", "$1", "a", "b", "a", "my x"}));
  EXPECT_EQ(ColumnValues(Params, u"COLUMN_TYPE"),
            (Strings{std::to_string(pctIn), std::to_string(pctReturn), std::to_string(pctIn),
                     std::to_string(pctOut), std::to_string(pctIn), std::to_string(pctInOut)}));
  auto B = RowWhere(Params, u"COLUMN_NAME", "b");
  EXPECT_EQ(B["DATA_TYPE"], std::to_string(stDouble));
  // DECIMAL(10,2) is reported with precision 22 on this road, while the INFORMATION_SCHEMA test
  // below expects 10 for the same parameter.
  EXPECT_EQ(B["PRECISION"], "22");
  EXPECT_EQ(B["SCALE"], "2");
  EXPECT_EQ(B["NULLABLE"], "2");
  // The return value of meta_f1 has no name of its own and appears as $1 here; the
  // INFORMATION_SCHEMA road calls it ReturnValue.
  EXPECT_EQ(RowWhere(Params, u"COLUMN_NAME", "$1")["DATA_TYPE"], std::to_string(stInteger));
  EXPECT_EQ(RowWhere(Params, u"COLUMN_NAME", "my x")["TYPE_NAME"], "varchar");
}

TEST_F(MySqlMetadataTest, TypesVersionColumnsCharacterSetsAndCollations) {
  Strings Types = ColumnValues(Metadata->GetTypeInfo(), u"TYPE_NAME");
  // ASSERT rather than EXPECT, because front and back below must not be called on an empty list.
  ASSERT_EQ(Types.size(), 33u);
  EXPECT_EQ(Types.front(), "BIT");
  EXPECT_EQ(Types.back(), "TIMESTAMP");
  EXPECT_EQ(RowWhere(Metadata->GetTypeInfo(), u"TYPE_NAME", "VARCHAR")["LITERAL_PREFIX"], "'");
  EXPECT_EQ(RowWhere(Metadata->GetTypeInfo(), u"TYPE_NAME", "INTEGER")["AUTO_INCREMENT"], "True");

  // The DATETIME column that defaults to the current time does not count as a version column, so
  // the answer is empty.
  Ref<IZResultSet> Version = Metadata->GetVersionColumns(u"", u"", u"meta_cols");
  EXPECT_TRUE(ColumnValues(Version, u"COLUMN_NAME").empty());

  Strings Sets = ColumnValues(Metadata->GetCharacterSets(), u"CHARACTER_SET_NAME");
  EXPECT_NE(std::find(Sets.begin(), Sets.end(), "utf8mb4"), Sets.end());

  // Sets the character set explicitly, so the expected collation does not depend on the server's
  // defaults. latin1 takes one byte a character, hence the size 1.
  Exec(Connection,
       "ALTER TABLE meta_cols MODIFY v20 VARCHAR(20) CHARACTER SET latin1 COLLATE latin1_swedish_ci");
  auto Row =
      RowWhere(Metadata->GetCollationAndCharSet(u"", u"", u"meta_cols", u"v20"), u"COLLATION_COLUMN", "v20");
  EXPECT_EQ(Row["COLLATION_NAME"], "latin1_swedish_ci");
  EXPECT_EQ(Row["CHARACTER_SET_NAME"], "latin1");
  EXPECT_EQ(Row["CHARACTER_SET_SIZE"], "1");
}

// The INFORMATION_SCHEMA road of the routine questions, which MySQL 8 takes;
// MariaDB has the same tables, so it can be asked here too.
class InformationSchemaMetadata : public TZMySQLDatabaseMetadata {
 public:
  using TZMySQLDatabaseMetadata::GetProcedureColumnsFromInformationSchema;
  using TZMySQLDatabaseMetadata::GetProceduresFromInformationSchema;
  using TZMySQLDatabaseMetadata::TZMySQLDatabaseMetadata;
};

TEST_F(MySqlMetadataTest, RoutinesFromInformationSchema) {
  // Building a metadata object by hand takes the concrete connection class and its URL, which the
  // interface reference does not offer.
  auto* Owner = dynamic_cast<TZAbstractConnection*>(Connection.get());
  ASSERT_NE(Owner, nullptr);
  // Separate from the fixture's Metadata. As a local it is destroyed at the end of the test body,
  // before TearDown closes the connection it was built on.
  std::unique_ptr<InformationSchemaMetadata> Own(
      TZAbstractDatabaseMetadata::CreateMetadata<InformationSchemaMetadata>(Owner, &Owner->URL()));
  // The calls below pass an empty catalog, so the object is told which database the routines live
  // in.
  Own->SetDataBaseName(U16(Server.database));
  Ref<IZResultSet> Procedures = Own->GetProceduresFromInformationSchema(u"", u"", u"meta_%");
  // Filled from column 3 of the answer, which holds the routine name. The order is compared as
  // well, so the rows must come sorted by name.
  Strings Names;
  while (Procedures->Next()) Names.push_back(U8(Procedures->GetString(3)));
  Procedures->Close();
  EXPECT_EQ(Names, (Strings{"meta_f1", "meta_p1", "meta_p2"}));

  Ref<IZResultSet> Params = Own->GetProcedureColumnsFromInformationSchema(u"", u"", u"meta_%");
  auto B = RowWhere(Params, u"COLUMN_NAME", "b");
  EXPECT_EQ(B["PROCEDURE_NAME"], "meta_p1");
  EXPECT_EQ(B["COLUMN_TYPE"], std::to_string(pctOut));
  EXPECT_EQ(B["DATA_TYPE"], std::to_string(stDouble));
  EXPECT_EQ(B["PRECISION"], "10");
  EXPECT_EQ(B["SCALE"], "2");
  auto Return = RowWhere(Params, u"COLUMN_NAME", "ReturnValue");
  EXPECT_EQ(Return["PROCEDURE_NAME"], "meta_f1");
  EXPECT_EQ(Return["COLUMN_TYPE"], std::to_string(pctReturn));
  EXPECT_EQ(Return["DATA_TYPE"], std::to_string(stInteger));
  // For a character parameter the precision is its declared length, here VARCHAR(10).
  EXPECT_EQ(RowWhere(Params, u"COLUMN_NAME", "my x")["PRECISION"], "10");
}

TEST(MySqlParamDeclarations, ListsAreCutAtTopLevelCommas) {
  // Joins mode, name and type with bars, so one string shows exactly where a declaration was cut.
  auto Text = [](const std::vector<TZMySQLParamDeclaration>& Declarations) {
    Strings R;
    for (const auto& D : Declarations) R.push_back(U8(D.Mode + u"|" + D.Name + u"|" + D.TypeText));
    return R;
  };
  // The comma inside DECIMAL(10,2) sits in parentheses and must not end the declaration; outer
  // blanks are dropped.
  EXPECT_EQ(Text(DecomposeMySQLParamList(u" IN a INT, OUT b DECIMAL(10,2) ", u"")),
            (Strings{"IN|a|INT", "OUT|b|DECIMAL(10,2)"}));
  // A parameter without a mode counts as IN, the comma within ENUM does not cut, and a line break
  // is plain space. The name keeps its backticks and CHARSET is cut from the type. The second
  // argument becomes an entry of its own with mode RETURNS, an empty name and its whole text,
  // unsigned included.
  EXPECT_EQ(Text(DecomposeMySQLParamList(u"x ENUM('a','b'),\n  INOUT `my x` VARCHAR(10) CHARSET utf8mb4",
                                         u"int(11) unsigned")),
            (Strings{"IN|x|ENUM('a','b')", "INOUT|`my x`|VARCHAR(10)", "RETURNS||int(11) unsigned"}));
  // Without a return type no RETURNS entry is added, so an empty list stays empty.
  EXPECT_TRUE(DecomposeMySQLParamList(u"", u"").empty());
}

TEST(MySqlParamDeclarations, InformationSchemaTypes) {
  struct Case {
    const char16_t* Name;
    std::int64_t Precision, Scale, Length;
    TZSQLType Type;
    // The precision expected back; -1 stands for types that report none, even when one was passed
    // in, as with int and its 10.
    std::int64_t OutPrecision;
  };
  // The decimal cases show that size decides the type: 10 digits with scale 2 become stDouble and
  // keep precision 10, while 30 digits become stBigDecimal with -1. varchar takes its precision
  // from the length, 40, and an unsupported name gives stUnknown instead of an error.
  for (const Case& C :
       {Case{u"int", 10, 0, 0, stInteger, -1}, Case{u"DECIMAL", 10, 2, 0, stDouble, 10},
        Case{u"decimal", 30, 0, 0, stBigDecimal, -1}, Case{u"varchar", 0, 0, 40, stUnicodeString, 40},
        Case{u"longblob", 0, 0, 0, stBinaryStream, -1}, Case{u"year", 0, 0, 0, stWord, -1},
        Case{u"geometry", 0, 0, 0, stUnknown, -1}}) {
    // Left without a value on purpose of the call: MysqlTypeToTramontix has to set both outputs
    // for every name, the unknown one included.
    TZSQLType Type;
    std::int64_t Precision;
    MysqlTypeToTramontix(C.Name, C.Precision, C.Scale, C.Length, Type, Precision);
    EXPECT_EQ(Type, C.Type) << U8(C.Name);
    EXPECT_EQ(Precision, C.OutPrecision) << U8(C.Name);
  }
}

}  // namespace
}  // namespace tmx::test
