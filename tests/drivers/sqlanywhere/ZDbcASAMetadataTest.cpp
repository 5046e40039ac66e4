// Catalog questions: the arguments each catalog procedure receives (read
// from the test library's journal), the copying of their rows from the
// schema or from fixture tables of the procedures' names, computed columns
// from the system tables, and the database information.
#include <gtest/gtest.h>

#include <sstream>

#include "drivers/sqlanywhere/ZDbcASAMetadata.h"
#include "drivers/sqlanywhere/ZDbcASAUtils.h"
#include "tests/drivers/sqlanywhere/ASATestSupport.h"
#include "tests/support/CatalogRows.h"

namespace tmx::test {
namespace {

// Checks a catalog question at both ends: the procedure call the library journals and the rows
// that come back through the metadata object. Opening the connection writes to the journal as
// well, so SetUp clears it last. Where a test needs known rows, it first creates a table with the
// name of the catalog procedure and fills it, and the metadata then reads that table as the
// procedure's result. Without such a table the call is answered from the database's own schema or,
// for a procedure the library lacks, raises an error. ASAColumnsTest extends the fixture with
// column rows and system table entries.
class ASAMetadataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Connection = OpenASA(ASAUrl(Folder.File("metadata.db")));
    Metadata = Connection->GetMetadata();
    Client().ClearJournal();
  }
  static TASATestClient& Client() { return TASATestClient::Main(); }
  void Exec(const std::string& SQL) { ExecSQL(Connection.get(), SQL); }

  // Members are destroyed in reverse order, so the metadata and the connection are released before
  // the folder that holds their database file.
  TTempFolder Folder{"tmx-asa"};
  Ref<IZConnection> Connection;
  Ref<IZDatabaseMetadata> Metadata;
};

TEST_F(ASAMetadataTest, TableArgumentsAreComposedForTheProcedure) {
  Exec("CREATE TABLE t_one (id INT PRIMARY KEY)");
  Exec("CREATE TABLE t_two (id INT)");
  Exec("CREATE TABLE other (id INT)");
  struct TCase {
    UnicodeString Schema, Table;
    TStringDynArray Types;
    const char* Sent;
  };
  // The procedure takes the table before the schema, and an empty argument is sent as null. An
  // escaped underscore becomes [_], while a backslash before another character, as in a\b, stays.
  // The types form one value: TABLE and VIEW are quoted and joined to 'TABLE','VIEW', and quoting
  // that list again doubles every quote inside it.
  const TCase Cases[] = {
      {u"", u"", {}, "exec sp_jdbc_tables null, null, null, null"},
      {u"DBA", u"T%", {u"TABLE"}, "exec sp_jdbc_tables 'T%', 'DBA', null, '''TABLE'''"},
      {u"", u"t\\_o%", {u"TABLE", u"VIEW"}, "exec sp_jdbc_tables 't[_]o%', null, null, '''TABLE'',''VIEW'''"},
      {u"", u"a\\b", {}, "exec sp_jdbc_tables 'a\\b', null, null, null"},
      {u"", u"o'k", {}, "exec sp_jdbc_tables 'o''k', null, null, null"},
      // A quoted name is unquoted; one that only begins like a quoted name
      // stays one value, whatever follows it.
      {u"", u"\"Quoted\"", {}, "exec sp_jdbc_tables 'Quoted', null, null, null"},
      {u"", u"\"t\" exec sp_who --", {}, "exec sp_jdbc_tables '\"t\" exec sp_who --', null, null, null"},
  };
  for (const TCase& C : Cases) {
    // Several cases send similar calls, so each one starts from an empty journal.
    Client().ClearJournal();
    Metadata->GetTables(u"", C.Schema, C.Table, C.Types);
    // The closing line break makes the match reach the end of the call, so extra arguments after
    // the expected ones would fail.
    EXPECT_TRUE(Client().Journaled(std::string(C.Sent) + "\n")) << C.Sent << "\n" << Client().Journal();
    // The names are values of the prepared call, never its text.
    EXPECT_FALSE(Client().Journaled("\nexec sp_who")) << Client().Journal();
  }
  // The journal of the last case also holds the prepared text: the table name is a placeholder
  // there, while the absent arguments are written as null.
  EXPECT_TRUE(Client().Journaled("exec sp_jdbc_tables ?, null, null, null\n")) << Client().Journal();
  // Here the pattern is applied to the real schema: the escaped underscore matches itself, so
  // t_one and t_two are found and other is not.
  EXPECT_EQ(ColumnValues(Metadata->GetTables(u"", u"", u"t\\_%", {}), u"TABLE_NAME"),
            (std::vector<std::string>{"t_one", "t_two"}));
  EXPECT_EQ(ColumnValues(Metadata->GetPrimaryKeys(u"", u"", u"t_one"), u"COLUMN_NAME"),
            std::vector<std::string>{"id"});
}

TEST_F(ASAMetadataTest, TableTypesAndSchemas) {
  EXPECT_EQ(ColumnValues(Metadata->GetTableTypes(), u"TABLE_TYPE"),
            (std::vector<std::string>{"TABLE", "BASE", "SYSTEM", "VIEW", "GLOBAL TEMPORARY"}));
  // The expected order is part of the check: names in capitals come before dbo.
  EXPECT_EQ(ColumnValues(Metadata->GetSchemas(), u"TABLE_SCHEM"),
            (std::vector<std::string>{"DBA", "PUBLIC", "SYS", "dbo"}));
}

TEST_F(ASAMetadataTest, IndexFlagsTravelAsQuotedDigits) {
  Exec("CREATE TABLE sp_jdbc_getindexinfo (TABLE_CAT VARCHAR(128), TABLE_SCHEM VARCHAR(128), "
       "TABLE_NAME VARCHAR(128), NON_UNIQUE SMALLINT, INDEX_QUALIFIER VARCHAR(128), INDEX_NAME VARCHAR(128), "
       "TYPE SMALLINT, ORDINAL_POSITION SMALLINT, COLUMN_NAME VARCHAR(128), ASC_OR_DESC VARCHAR(1), "
       "CARDINALITY INT, PAGES INT, FILTER_CONDITION VARCHAR(128))");
  // The fixture rows differ in NON_UNIQUE, 1 and 0, so both results of the conversion to a boolean
  // are seen.
  Exec("INSERT INTO sp_jdbc_getindexinfo VALUES (NULL, 'DBA', 't', 1, NULL, 'ix_a', 3, 1, 'a', 'A', 10, 1, NULL)");
  Exec("INSERT INTO sp_jdbc_getindexinfo VALUES (NULL, 'DBA', 't', 0, NULL, 'pk', 1, 1, 'id', 'A', 10, 1, NULL)");
  Ref<IZResultSet> RS = Metadata->GetIndexInfo(u"", u"DBA", u"t", true, false);
  // The two flags follow the table name in the order of the method's arguments: true for unique
  // gives '1', false for approximate gives '0'.
  EXPECT_TRUE(Client().Journaled("exec sp_jdbc_getindexinfo null, 'DBA', 't', '1', '0'\n"));
  // Both rows come back although unique indexes were asked for: the flag is passed to the
  // procedure, and the driver does not filter the rows itself.
  EXPECT_EQ(ColumnValues(RS, u"NON_UNIQUE"), (std::vector<std::string>{"True", "False"}));
  EXPECT_EQ(ColumnValues(RS, u"INDEX_NAME"), (std::vector<std::string>{"ix_a", "pk"}));
  EXPECT_EQ(ColumnValues(RS, u"CARDINALITY"), (std::vector<std::string>{"10", "10"}));
}

// Return-value rows are left out for a procedure that returns no value.
TEST_F(ASAMetadataTest, ProcedureColumnsKeepReturnValuesOnlyOfFunctions) {
  Exec("CREATE TABLE sp_jdbc_stored_procedures (PROCEDURE_CAT VARCHAR(128), PROCEDURE_SCHEM VARCHAR(128), "
       "PROCEDURE_NAME VARCHAR(128), REMARKS VARCHAR(128), PROCEDURE_TYPE SMALLINT)");
  Exec("CREATE TABLE sp_jdbc_getprocedurecolumns (PROCEDURE_CAT VARCHAR(128), PROCEDURE_SCHEM VARCHAR(128), "
       "PROCEDURE_NAME VARCHAR(128), COLUMN_NAME VARCHAR(128), COLUMN_TYPE SMALLINT, DATA_TYPE SMALLINT, "
       "TYPE_NAME VARCHAR(128), PRECISION INT, LENGTH INT, SCALE SMALLINT, RADIX SMALLINT, NULLABLE SMALLINT, "
       "REMARKS VARCHAR(128))");
  // Each text gives the column name, its COLUMN_TYPE and its DATA_TYPE. The kinds 1, 3, 4 and 5
  // stand for an in parameter, a result set column, an out parameter and a return value.
  for (const char* Row : {"'a', 1, 4", "'rs', 3, 12", "'o', 4, 8", "'ret', 5, 4"})
    Exec(std::string("INSERT INTO sp_jdbc_getprocedurecolumns VALUES (NULL, 'DBA', 'p', ") + Row +
         ", 'int', 10, 4, 0, 10, 1, NULL)");
  // PROCEDURE_TYPE 1 marks a procedure without a return value, so the row named ret must disappear
  // from the first answer.
  Exec("INSERT INTO sp_jdbc_stored_procedures VALUES (NULL, 'DBA', 'p', NULL, 1)");
  const std::vector<std::string> Names = {"a", "rs", "o", "ret"};
  // The expected kinds are joined into one text in row order, which checks values and order in a
  // single comparison.
  const std::string Kinds = std::to_string(pctIn) + std::to_string(pctResultSet) + std::to_string(pctOut);
  Ref<IZResultSet> RS = Metadata->GetProcedureColumns(u"", u"", u"p", u"");
  // Two calls are needed: the first tells whether the procedure returns a value, the second lists
  // its columns.
  EXPECT_TRUE(Client().Journaled("exec sp_jdbc_stored_procedures null, null, 'p'\n"));
  EXPECT_TRUE(Client().Journaled("exec sp_jdbc_getprocedurecolumns null, null, 'p', null\n"));
  EXPECT_EQ(ColumnValues(RS, u"COLUMN_NAME"), (std::vector<std::string>{"a", "rs", "o"}));
  std::string Got;
  for (const std::string& K : ColumnValues(RS, u"COLUMN_TYPE")) Got += K;
  EXPECT_EQ(Got, Kinds);
  EXPECT_EQ(ColumnValues(RS, u"DATA_TYPE")[0], std::to_string(stInteger));
  // With type 2 the same procedure counts as one that returns a value, so its ret row has to be
  // kept.
  Exec("UPDATE sp_jdbc_stored_procedures SET PROCEDURE_TYPE = 2");
  // The patterns p% and, below, the empty one make these questions different from the one asked
  // before the update.
  EXPECT_EQ(ColumnValues(Metadata->GetProcedureColumns(u"", u"", u"p%", u""), u"COLUMN_NAME"), Names);
  // The row of kind 5 was inserted last, so the last element is the return value.
  EXPECT_EQ(ColumnValues(Metadata->GetProcedureColumns(u"", u"", u"", u""), u"COLUMN_TYPE").back(),
            std::to_string(pctReturn));
}

// Adds the column rows of two tables, t_a with x and y and t_b with p and q, together with the
// system table entries that say which column is computed. The base SetUp has to run first, because
// the inserts need its connection.
class ASAColumnsTest : public ASAMetadataTest {
 protected:
  void SetUp() override {
    ASAMetadataTest::SetUp();
    Exec("CREATE TABLE sp_jdbc_columns (TABLE_CAT VARCHAR(128), TABLE_SCHEM VARCHAR(128), TABLE_NAME VARCHAR(128), "
         "COLUMN_NAME VARCHAR(128), DATA_TYPE SMALLINT, TYPE_NAME VARCHAR(128), COLUMN_SIZE INT, "
         "BUFFER_LENGTH INT, DECIMAL_DIGITS INT, NUM_PREC_RADIX SMALLINT, NULLABLE SMALLINT, REMARKS VARCHAR(128), "
         "COLUMN_DEF VARCHAR(128), SQL_DATA_TYPE SMALLINT, SQL_DATETIME_SUB SMALLINT, CHAR_OCTET_LENGTH INT, "
         "ORDINAL_POSITION INT, IS_NULLABLE VARCHAR(3))");
    // The fields are table, column, data type, type name, default and position. The default of x
    // has spaces around it and mixed case, so the test also covers recognising autoincrement in
    // that form.
    const char* Rows[] = {"'t_a', 'x', 4, 'integer', ' AutoIncrement ', 1", "'t_a', 'y', 4, 'integer', NULL, 2",
                          "'t_b', 'p', 12, 'varchar', NULL, 1", "'t_b', 'q', 12, 'varchar', 'x', 2"};
    for (const char* Row : Rows) {
      // The text is split at every comma, so no field may contain one. Quotes and leading spaces
      // stay in the pieces, which go into the SQL unchanged.
      std::istringstream Parts(Row);
      std::string Table, Column, Type, TypeName, ColumnDef, Ordinal;
      std::getline(Parts, Table, ',');
      std::getline(Parts, Column, ',');
      std::getline(Parts, Type, ',');
      std::getline(Parts, TypeName, ',');
      std::getline(Parts, ColumnDef, ',');
      std::getline(Parts, Ordinal, ',');
      // The data type is used twice, for DATA_TYPE and SQL_DATA_TYPE. Every row says it is
      // nullable, with 1 and 'YES', so a different answer for q can come just from the system
      // tables.
      Exec("INSERT INTO sp_jdbc_columns VALUES (NULL, 'DBA', " + Table + "," + Column + "," + Type + "," + TypeName +
           ", 10, 4, 0, 10, 1, NULL," + ColumnDef + "," + Type + ", NULL, NULL," + Ordinal + ", 'YES')");
    }
    // t_b.q is computed and not null; t_a has no computed column.
    Exec("INSERT INTO SYS.SYSTABLE VALUES (1, 't_a', 1), (2, 't_b', 1)");
    // The first two values are the table's number and the column's position. Both y and q stand at
    // position 2, so a match by position alone would mark y as computed too.
    Exec("INSERT INTO SYS.SYSCOLUMN VALUES (1, 1, 'x', 'R', 'Y'), (1, 2, 'y', 'R', 'Y'), (2, 1, 'p', 'R', 'Y'), "
         "(2, 2, 'q', 'C', 'N')");
  }
};

// Flags of computed columns belong to their own table's column, not to the
// first column of the same position in another table.
TEST_F(ASAColumnsTest, ComputedColumnsAreMatchedByOwnerTableAndName) {
  Ref<IZResultSet> RS = Metadata->GetColumns(u"", u"", u"t\\_%", u"");
  // Just one pattern is given, and it reaches the procedure with the escaped underscore as [_];
  // schema, column and the last argument are null.
  EXPECT_TRUE(Client().Journaled("exec sp_jdbc_columns 't[_]%', null, null, null\n"));
  const auto Q = RowWhere(RS, u"COLUMN_NAME", "q");
  EXPECT_EQ(Q.at("WRITABLE"), "False");
  EXPECT_EQ(Q.at("DEFINITELYWRITABLE"), "False");
  EXPECT_EQ(Q.at("READONLY"), "True");
  // The procedure's row said 1 and 'YES'; the 'N' in the system table overrides both for the
  // computed column.
  EXPECT_EQ(Q.at("NULLABLE"), "0");
  EXPECT_EQ(Q.at("IS_NULLABLE"), "NO");
  for (const char* Other : {"x", "y", "p"}) {
    const auto Row = RowWhere(RS, u"COLUMN_NAME", Other);
    EXPECT_EQ(Row.at("WRITABLE"), "True") << Other;
    EXPECT_EQ(Row.at("READONLY"), "False") << Other;
    EXPECT_EQ(Row.at("IS_NULLABLE"), "YES") << Other;
  }
  // Rows come in the order x, y, p, q. The default of q is the text x, which is not taken for
  // autoincrement.
  EXPECT_EQ(ColumnValues(RS, u"AUTO_INCREMENT"), (std::vector<std::string>{"True", "False", "False", "False"}));
  EXPECT_EQ(ColumnValues(RS, u"SEARCHABLE"), (std::vector<std::string>{"False", "False", "False", "False"}));
  // Index 2 is column p, a varchar with type 12. Its SQL type depends on the connection's CPType,
  // so the expected value is taken from the driver's own conversion.
  EXPECT_EQ(ColumnValues(RS, u"DATA_TYPE")[2],
            std::to_string(ConvertASAJDBCToSqlType(12, Connection->GetConSettings()->CPType)));
}

TEST_F(ASAColumnsTest, WithoutATablePatternNoColumnIsComputed) {
  // The system tables still mark q as computed, but with an empty table pattern the flag is not
  // applied, and all four rows come back as not read-only.
  Ref<IZResultSet> RS = Metadata->GetColumns(u"", u"", u"", u"");
  EXPECT_EQ(ColumnValues(RS, u"READONLY"), (std::vector<std::string>{"False", "False", "False", "False"}));
}

TEST_F(ASAMetadataTest, UserDefinedTypesTakeTheirClassName) {
  Exec("CREATE TABLE sp_jdbc_getudts (TYPE_CAT VARCHAR(128), TYPE_SCHEM VARCHAR(128), TYPE_NAME VARCHAR(128), "
       "JAVA_CLASS VARCHAR(128), DATA_TYPE SMALLINT, REMARKS VARCHAR(128))");
  Exec("INSERT INTO sp_jdbc_getudts VALUES (NULL, 'DBA', 'money', 'java.math.BigDecimal', 2, NULL)");
  Ref<IZResultSet> RS = Metadata->GetUDTs(u"", u"", u"", {});
  // Unlike the other catalog calls, this one sends '%' and not null for an empty schema or type
  // name.
  EXPECT_TRUE(Client().Journaled("exec sp_jdbc_getudts null, '%', '%', null\n"));
  EXPECT_EQ(ColumnValues(RS, u"CLASS_NAME"), std::vector<std::string>{"java.math.BigDecimal"});
  // Type 2 in the fixture row has to arrive as the driver's big decimal type.
  EXPECT_EQ(ColumnValues(RS, u"DATA_TYPE"), std::vector<std::string>{std::to_string(stBigDecimal)});
  Metadata->GetUDTs(u"", u"DBA", u"m%", {2000, 2002});
  // The numeric type codes become quoted digits, joined and quoted once more like the table types:
  // 2000 and 2002 give '2000','2002' before the outer quoting.
  EXPECT_TRUE(Client().Journaled("exec sp_jdbc_getudts null, 'DBA', 'm%', '''2000'',''2002'''\n"));
}

// A procedure the database lacks raises, and nothing is kept: once it
// exists the same question is answered.
TEST_F(ASAMetadataTest, AFailedCatalogCallIsNotCached) {
  // Nothing has created the procedure's table yet, so the call fails.
  EXPECT_THROW(Metadata->GetTablePrivileges(u"", u"", u"t"), EZSQLException);
  Exec("CREATE TABLE sp_jdbc_gettableprivileges (TABLE_CAT VARCHAR(128), TABLE_SCHEM VARCHAR(128), "
       "TABLE_NAME VARCHAR(128), GRANTOR VARCHAR(128), GRANTEE VARCHAR(128), PRIVILEGE VARCHAR(128), "
       "IS_GRANTABLE VARCHAR(3))");
  Exec("INSERT INTO sp_jdbc_gettableprivileges VALUES (NULL, 'DBA', 't', 'DBA', 'PUBLIC', 'SELECT', 'NO')");
  // The arguments are the same as in the failed call on purpose: a kept failure or a kept empty
  // answer would show here.
  EXPECT_EQ(ColumnValues(Metadata->GetTablePrivileges(u"", u"", u"t"), u"PRIVILEGE"),
            std::vector<std::string>{"SELECT"});
}

TEST_F(ASAMetadataTest, DatabaseInformationAnswers) {
  Ref<IZDatabaseInfo> Info = Metadata->GetDatabaseInfo();
  EXPECT_EQ(Info->GetDatabaseProductName(), u"Sybase ASA");
  EXPECT_EQ(Info->GetDriverName(), u"Tramontix Database Connectivity Driver for Sybase ASA");
  EXPECT_EQ(Info->GetSearchStringEscape(), u"\\");
  EXPECT_EQ(Info->GetCatalogTerm(), u"");
  EXPECT_EQ(Info->GetCatalogSeparator(), u"");
  EXPECT_EQ(Info->GetSchemaTerm(), u"OWNER");
  EXPECT_EQ(Info->GetDefaultTransactionIsolation(), tiReadUncommitted);
  EXPECT_TRUE(Info->StoresMixedCaseIdentifiers());
  std::vector<std::string> Keywords;
  // The list is split into whole words, so a keyword that merely occurs inside a longer one does
  // not count as found.
  std::istringstream List(U8(Info->GetSQLKeywords()));
  for (std::string Word; std::getline(List, Word, ',');) Keywords.push_back(Word);
  for (const char* Word : {"restrict", "return", "revoke", "right", "add", "writetext"})
    EXPECT_NE(std::find(Keywords.begin(), Keywords.end(), Word), Keywords.end()) << Word;
  // This joined word would appear if the comma between return and revoke were lost.
  EXPECT_EQ(std::find(Keywords.begin(), Keywords.end(), "returnrevoke"), Keywords.end());
}

TEST(ASADatabaseInfoTest, TheTableOfCapabilitiesAnswers) {
  // The object is built without metadata behind it, so the answers checked here must not need a
  // connection.
  Ref<IZDatabaseInfo> Info = MakeRef<TZASADatabaseInfo>(nullptr);
  EXPECT_EQ(Info->GetDatabaseProductVersion(), u"7.0+");
  EXPECT_FALSE(Info->SupportsMixedCaseQuotedIdentifiers());
  EXPECT_TRUE(Info->SupportsIntegrityEnhancementFacility());
  EXPECT_FALSE(Info->SupportsSchemasInIndexDefinitions());
  EXPECT_EQ(Info->GetMaxCharLiteralLength(), 32768);
  EXPECT_EQ(Info->GetMaxColumnsInIndex(), 1000000);
  EXPECT_EQ(Info->GetMaxUserNameLength(), 30);
  EXPECT_TRUE(Info->NullsAreSortedAtStart());
  EXPECT_FALSE(Info->UsesLocalFiles());
  EXPECT_EQ(Info->GetExtraNameCharacters(), u"@#$");
  // Just the first 24 characters are compared, which ends the expected text in the middle of the
  // fourth name.
  EXPECT_EQ(Info->GetTimeDateFunctions().substr(0, 24), u"DATE,DATEADD,DATEDIFF,DA");
  EXPECT_TRUE(Info->SupportsResultSetConcurrency(rtScrollSensitive, rcUpdatable));
}

}  // namespace
}  // namespace tmx::test
