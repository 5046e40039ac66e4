// The Oracle catalog answers, read from the data dictionary of the test
// client library, and the database information.
#include "drivers/oracle/ZDbcOracleMetadata.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/drivers/oracle/OracleTestSupport.h"

namespace tmx::test {
namespace {

// Checks the Oracle catalog result sets against a small known schema, and the fixed answers of the
// database information. The fixture registers procedures in the test client library, opens a
// connection, creates tables, an index and a view, and keeps the connection's metadata object for
// the tests. Column reads one field from the rows that remain, so the result set is used up
// afterwards; tests that need several fields of a row step with Next themselves. The last test
// needs no connection and builds the information object directly.
std::vector<std::string> Column(const Ref<IZResultSet>& RS, const char16_t* Name) {
  std::vector<std::string> Values;
  while (RS->Next()) Values.push_back(U8(RS->GetStringByName(Name)));
  return Values;
}

class OracleMetadataTest : public OracleTest {
 protected:
  void SetUp() override {
    // Comes first because it resets the test library, which must not happen after the
    // registrations, and sets the Url that Open reads.
    OracleTest::SetUp();
    // A signature lists its parameters with their directions, and a leading RETURN makes a
    // function. The last text is the query behind the call; the tests here read the signatures and
    // do not call the procedures.
    Client().RegisterProcedure("TMX_ADD", "A IN NUMBER(10); B IN NUMBER(10); S OUT NUMBER(10)", "SELECT ?1 + ?2");
    Client().RegisterProcedure("TMX_GREET", "RETURN VARCHAR2; NAME IN VARCHAR2", "SELECT 'olá ' || ?1");
    // The part before the dot is the package, so PKG has two members.
    Client().RegisterProcedure("PKG.FIRST", "X IN NUMBER; Y OUT VARCHAR2", "SELECT 'a'");
    Client().RegisterProcedure("PKG.SECOND", "RETURN NUMBER; X IN NUMBER", "SELECT 1");
    C = Open();
    // dept is created before emp, whose foreign key refers to it. The unquoted names are read back
    // in upper case.
    ExecSQL(C.get(),
            "CREATE TABLE dept (id NUMBER(10) PRIMARY KEY, name VARCHAR2(10) NOT NULL, born DATE, notes CLOB)");
    ExecSQL(C.get(),
            "CREATE TABLE emp (id NUMBER(10) PRIMARY KEY, dept NUMBER(10) REFERENCES dept (id) ON DELETE CASCADE, "
            "code RAW(16))");
    // UNIQUE and DESC are both read back by the index test.
    ExecSQL(C.get(), "CREATE UNIQUE INDEX emp_code ON emp (code DESC)");
    ExecSQL(C.get(), "CREATE VIEW dept_names AS SELECT name FROM dept");
    Metadata = C->GetMetadata();
  }

  // Members are destroyed in reverse order, so Metadata is released before the connection, and
  // both before the base fixture's folder.
  Ref<IZConnection> C;
  Ref<IZDatabaseMetadata> Metadata;
};

TEST_F(OracleMetadataTest, TablesAndViewsByKindAndName) {
  // An empty list of kinds sets no limit, so the pattern finds the table and the view alike.
  EXPECT_EQ(Column(Metadata->GetTables(u"", u"", u"DEPT%", {}), u"TABLE_NAME"),
            (std::vector<std::string>{"DEPT", "DEPT_NAMES"}));
  // An empty name matches any name, and the kind is matched without regard to case.
  EXPECT_EQ(Column(Metadata->GetTables(u"", u"", u"", {u"view"}), u"TABLE_NAME"),
            (std::vector<std::string>{"DEPT_NAMES"}));
  EXPECT_EQ(Column(Metadata->GetTables(u"", u"TMX", u"emp", {u"TABLE"}), u"TABLE_SCHEM"),
            (std::vector<std::string>{"TMX"}));
  // An unknown kind gives no rows; it is not treated as no limit.
  EXPECT_TRUE(Column(Metadata->GetTables(u"", u"", u"", {u"NOTHING"}), u"TABLE_NAME").empty());
  EXPECT_EQ(Column(Metadata->GetSchemas(), u"TABLE_SCHEM"), (std::vector<std::string>{"TMX"}));
  EXPECT_EQ(Column(Metadata->GetTableTypes(), u"TABLE_TYPE"),
            (std::vector<std::string>{"TABLE", "SYNONYM", "VIEW", "SEQUENCE"}));
}

// A name with a quote is a value in the dictionary query, never its end.
TEST_F(OracleMetadataTest, NamesWithQuotesStayInsideTheirLiteral) {
  // If the quote ended the literal, the condition 'A'='A' would hold for each row and the list
  // would not be empty.
  EXPECT_TRUE(Column(Metadata->GetTables(u"", u"", u"X' OR 'A'='A", {}), u"TABLE_NAME").empty());
  EXPECT_TRUE(Column(Metadata->GetColumns(u"", u"", u"DEPT' OR 'A'='A", u""), u"COLUMN_NAME").empty());
  // Here a literal ended early would turn the rest of the query into a comment.
  EXPECT_TRUE(Column(Metadata->GetPrimaryKeys(u"", u"", u"x'--"), u"COLUMN_NAME").empty());
  // An overlong name is refused with an exception instead of giving an empty result; 63 characters
  // is over twice the reported limit of 30.
  EXPECT_THROW(Metadata->GetTables(u"", u"", UnicodeString(63, u'A'), {}), EZSQLException);
}

TEST_F(OracleMetadataTest, ColumnsReportTypesSizesAndNullability) {
  Ref<IZResultSet> RS = Metadata->GetColumns(u"", u"", u"DEPT", u"");
  // Rows are expected in the order the columns were declared. NUMBER(10) needs the 64-bit type, as
  // ten digits go beyond 2147483647. ID is not nullable although the table says only PRIMARY KEY,
  // which implies it.
  struct {
    const char* Name;
    TZSQLType Type;
    int Size, Buffer, Octets;
    bool Nullable;
  } Expected[] = {{"ID", stLong, 10, 8, 0, false},
                  {"NAME", stUnicodeString, 10, 22, 20, false},
                  {"BORN", stTimestamp, 0, 8, 0, true},
                  {"NOTES", stUnicodeStream, 0, 0, 0, true}};
  for (const auto& E : Expected) {
    ASSERT_TRUE(RS->Next()) << E.Name;
    EXPECT_EQ(U8(RS->GetStringByName(u"COLUMN_NAME")), E.Name);
    EXPECT_EQ(RS->GetSmallByName(u"DATA_TYPE"), E.Type) << E.Name;
    EXPECT_EQ(RS->GetIntByName(u"COLUMN_SIZE"), E.Size) << E.Name;
    // Lengths are compared for the string column alone: VARCHAR2(10) gives 10 * 2 = 20 octets and
    // a buffer of 20 + 2 = 22. The Buffer and Octets values of the other rows are not checked.
    if (E.Type == stUnicodeString) {
      EXPECT_EQ(RS->GetIntByName(u"BUFFER_LENGTH"), E.Buffer);
      EXPECT_EQ(RS->GetIntByName(u"CHAR_OCTET_LENGTH"), E.Octets);
    }
    EXPECT_EQ(RS->GetSmallByName(u"NULLABLE"), E.Nullable ? ntNullable : ntNoNulls) << E.Name;
    EXPECT_EQ(U8(RS->GetStringByName(u"IS_NULLABLE")), E.Nullable ? "YES" : "NO");
    EXPECT_TRUE(RS->GetBooleanByName(u"WRITABLE"));
  }
  EXPECT_FALSE(RS->Next());
}

TEST_F(OracleMetadataTest, KeysAndIndexes) {
  EXPECT_EQ(Column(Metadata->GetPrimaryKeys(u"", u"", u"DEPT"), u"COLUMN_NAME"), (std::vector<std::string>{"ID"}));
  Ref<IZResultSet> Imported = Metadata->GetImportedKeys(u"", u"", u"EMP");
  ASSERT_TRUE(Imported->Next());
  EXPECT_EQ(U8(Imported->GetStringByName(u"PKTABLE_NAME")), "DEPT");
  EXPECT_EQ(U8(Imported->GetStringByName(u"PKCOLUMN_NAME")), "ID");
  // This DEPT is the column of emp, while PKTABLE_NAME above is the table of the same name.
  EXPECT_EQ(U8(Imported->GetStringByName(u"FKCOLUMN_NAME")), "DEPT");
  // 0 is the value for the ON DELETE CASCADE of the fixture's foreign key.
  EXPECT_EQ(Imported->GetSmallByName(u"DELETE_RULE"), 0);
  // 7 is the value for a key declared without a DEFERRABLE clause.
  EXPECT_EQ(Imported->GetSmallByName(u"DEFERRABILITY"), 7);
  EXPECT_FALSE(Imported->Next());
  // The same foreign key, seen from the table it refers to.
  EXPECT_EQ(Column(Metadata->GetExportedKeys(u"", u"", u"DEPT"), u"FKTABLE_NAME"),
            (std::vector<std::string>{"EMP"}));
  // Only the first row is examined, so the test does not settle whether the primary key's index is
  // listed too.
  Ref<IZResultSet> Index = Metadata->GetIndexInfo(u"", u"", u"EMP", true, false);
  ASSERT_TRUE(Index->Next());
  EXPECT_EQ(U8(Index->GetStringByName(u"INDEX_NAME")), "EMP_CODE");
  EXPECT_FALSE(Index->GetBooleanByName(u"NON_UNIQUE"));
  EXPECT_EQ(U8(Index->GetStringByName(u"ASC_OR_DESC")), "D");
  EXPECT_EQ(Index->GetSmallByName(u"TYPE"), 3);
}

TEST_F(OracleMetadataTest, ProceduresAndTheirColumns) {
  // The pattern applies to the procedure name, so the members of PKG stay out.
  Ref<IZResultSet> Procs = Metadata->GetProcedures(u"", u"", u"TMX%");
  ASSERT_TRUE(Procs->Next());
  EXPECT_EQ(U8(Procs->GetStringByName(u"PROCEDURE_NAME")), "TMX_ADD");
  // 1 marks a procedure without a result; TMX_GREET, registered with RETURN, reads as 2.
  EXPECT_EQ(Procs->GetSmallByName(u"PROCEDURE_TYPE"), 1);
  ASSERT_TRUE(Procs->Next());
  EXPECT_EQ(U8(Procs->GetStringByName(u"PROCEDURE_NAME")), "TMX_GREET");
  EXPECT_EQ(Procs->GetSmallByName(u"PROCEDURE_TYPE"), 2);
  EXPECT_FALSE(Procs->Next());

  // A function: its parameters, then its result.
  Ref<IZResultSet> Greet = Metadata->GetProcedureColumns(u"", u"", u"TMX_GREET", u"");
  ASSERT_TRUE(Greet->Next());
  EXPECT_EQ(U8(Greet->GetStringByName(u"COLUMN_NAME")), "NAME");
  EXPECT_EQ(Greet->GetSmallByName(u"COLUMN_TYPE"), pctIn);
  ASSERT_TRUE(Greet->Next());
  // The signature gives the result no name and puts it first, yet it is reported last under this
  // fixed name.
  EXPECT_EQ(U8(Greet->GetStringByName(u"COLUMN_NAME")), "ReturnValue");
  EXPECT_EQ(Greet->GetSmallByName(u"COLUMN_TYPE"), pctReturn);
  EXPECT_FALSE(Greet->Next());
  // An OUT parameter such as S keeps its declared place and name, unlike a function's result.
  EXPECT_EQ(Column(Metadata->GetProcedureColumns(u"", u"", u"TMX_ADD", u""), u"COLUMN_NAME"),
            (std::vector<std::string>{"A", "B", "S"}));
  // A whole package: every member, its names prefixed.
  EXPECT_EQ(Column(Metadata->GetProcedureColumns(u"", u"", u"PKG", u""), u"COLUMN_NAME"),
            (std::vector<std::string>{"FIRST.X", "FIRST.Y", "SECOND.X", "SECOND.ReturnValue"}));
  // A schema that is no user names the package.
  EXPECT_EQ(Column(Metadata->GetProcedureColumns(u"", u"PKG", u"SECOND", u""), u"COLUMN_NAME"),
            (std::vector<std::string>{"X", "ReturnValue"}));
}

TEST_F(OracleMetadataTest, DatabaseInformation) {
  Ref<IZDatabaseInfo> Info = Metadata->GetDatabaseInfo();
  EXPECT_EQ(Info->GetDriverName(), u"Tramontix Database Connectivity Driver for Oracle");
  EXPECT_TRUE(Info->StoresUpperCaseIdentifiers());
  // True with an open connection; the test below gets false from an object that has none.
  EXPECT_TRUE(Info->SupportsNonEscapedSearchStrings());
  EXPECT_TRUE(Info->SupportsArrayBindings());
  EXPECT_FALSE(Info->SupportsTransactionIsolationLevel(tiReadUncommitted));
  EXPECT_EQ(Info->GetDefaultTransactionIsolation(), tiReadCommitted);
  EXPECT_EQ(Info->GetMaxTableNameLength(), 30);
  EXPECT_EQ(Info->GetExtraNameCharacters(), u"$#");
}

TEST(OracleDatabaseInfoTest, TheTableOfCapabilitiesAnswers) {
  // Built over a null pointer, so the answers checked here have to come without a connection to
  // ask.
  Ref<IZDatabaseInfo> Info = MakeRef<TZOracleDatabaseInfo>(nullptr);
  EXPECT_EQ(Info->GetDatabaseProductName(), u"Oracle");
  EXPECT_TRUE(Info->SupportsGroupByBeyondSelect());
  EXPECT_FALSE(Info->SupportsPositionedDelete());
  EXPECT_TRUE(Info->SupportsDataManipulationTransactionsOnly());
  EXPECT_EQ(Info->GetMaxStatementLength(), 65535);
  EXPECT_EQ(Info->GetMaxRowSize(), 2000);
  EXPECT_EQ(Info->GetSystemFunctions(), u"USER");
  EXPECT_EQ(Info->GetSearchStringEscape(), u"//");
  EXPECT_EQ(Info->GetSchemaTerm(), u"schema");
  // Answers that depend on their argument or on the client stay its own.
  EXPECT_FALSE(Info->SupportsResultSetType(rtScrollInsensitive));
  // With no client to ask, the answer falls back to false.
  EXPECT_FALSE(Info->SupportsNonEscapedSearchStrings());
}

}  // namespace
}  // namespace tmx::test
