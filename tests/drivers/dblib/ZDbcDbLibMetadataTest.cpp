// The DB-Library catalog through the TDS responder: the catalog procedures'
// calls and the copying of their rows, syscolumns paired with the right
// rows, quoted catalog names, the identifier case of each collation, and the
// identity an inserted row receives.
#include <gtest/gtest.h>

#include "drivers/dblib/ZDbcDbLibMetadata.h"
#include "tests/drivers/dblib/DbLibTestSupport.h"

namespace tmx::test {
namespace {

// These tests drive the metadata classes of the DB-Library driver against an in-process responder,
// which records the batches it gets and answers from a handler the test installs. The builders
// shape rows as the catalog procedures would return them, a handler picks an answer by looking for
// a procedure or table name in the batch, and the assertions then check the text that was sent and
// the rows the driver made of the answer. Handlers must be installed before the metadata call they
// serve. The fixtures open a new connection for each test, one kind for SQL Server and one for
// Sybase, and the last test needs no connection.
TdsColumn Small(const std::string& Name) {
  return IntColumn(Name, 2);
}

// The columns of sp_columns, ODBC style.
TdsResultSet SpColumns(const std::vector<std::vector<std::string>>& Rows) {
  // Builds an sp_columns answer from short rows of seven strings. What the tests don't vary is
  // filled with constants, so a row must have all seven entries, and entries 3 and 6 must be
  // numeric because std::stoi throws on anything else.
  TdsResultSet R;
  R.Columns = {TextColumn("TABLE_QUALIFIER"), TextColumn("TABLE_OWNER"), TextColumn("TABLE_NAME"),
               TextColumn("COLUMN_NAME"),     Small("DATA_TYPE"),         TextColumn("TYPE_NAME"),
               IntColumn("PRECISION"),        IntColumn("LENGTH"),        Small("SCALE"),
               Small("RADIX"),                Small("NULLABLE"),          TextColumn("REMARKS"),
               TextColumn("COLUMN_DEF"),      Small("SQL_DATA_TYPE"),     Small("SQL_DATETIME_SUB"),
               IntColumn("CHAR_OCTET_LENGTH"), IntColumn("ORDINAL_POSITION"), TextColumn("IS_NULLABLE"),
               IntColumn("SS_DATA_TYPE", 1)};
  // Each row: owner, table, column, ODBC type, type name, IS_NULLABLE, SS_DATA_TYPE.
  int Position = 0;
  for (const auto& Row : Rows) {
    // The values must stay in the order of R.Columns above, nineteen of them, since cells are
    // matched to columns by place.
    R.Rows.push_back({TdsValue::OfText("db"), TdsValue::OfText(Row[0]), TdsValue::OfText(Row[1]),
                      TdsValue::OfText(Row[2]), TdsValue::Of(std::stoi(Row[3])), TdsValue::OfText(Row[4]),
                      TdsValue::Of(10), TdsValue::Of(4), TdsValue::Of(0), TdsValue::Of(10), TdsValue::Of(1),
                      TdsValue::NullValue(), TdsValue::NullValue(), TdsValue::Of(0), TdsValue::NullValue(),
                      TdsValue::NullValue(), TdsValue::Of(++Position), TdsValue::OfText(Row[5]),
                      TdsValue::Of(std::stoi(Row[6]))});
  }
  return R;
}

// syscolumns rows: owner, table, column, status, iscomputed.
TdsResultSet SysColumns(const std::vector<std::tuple<std::string, std::string, std::string, int, int>>& Rows) {
  // The tuple names the owner first, as the tests read best, while the answer carries the column
  // name second and table and owner last. The two status fields go through unchanged: 0x80 in
  // status marks an identity column in these tests, and a computed value of 1 an expression
  // column.
  TdsResultSet R;
  R.Columns = {Small("colid"), TextColumn("name"), IntColumn("type", 1), Small("status"), IntColumn("iscomputed"),
               TextColumn("tname"), TextColumn("sname")};
  int Id = 0;
  for (const auto& [Owner, Table, Column, Status, Computed] : Rows)
    R.Rows.push_back({TdsValue::Of(++Id), TdsValue::OfText(Column), TdsValue::Of(56), TdsValue::Of(Status),
                      TdsValue::Of(Computed), TdsValue::OfText(Table), TdsValue::OfText(Owner)});
  return R;
}

// Connects to the responder and keeps the metadata twice: as the general interface, and as the
// DB-Library base class for the helpers that the interface does not offer.
class DbLibMetadataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Connection = Connect(DbLibUrl(Responder));
    Metadata = Connection->GetMetadata();
    // Base is a plain pointer into the object that Metadata owns, so it is valid just as long as
    // Metadata is. The fatal assertion stops a test before it could use a null Base.
    Base = dynamic_cast<TZDbLibBaseDatabaseMetadata*>(Metadata.get());
    ASSERT_NE(Base, nullptr);
  }
  // Returns the newest recorded batch, so it suits calls whose last action is the statement under
  // test. There must be at least one batch, as back() on an empty list is undefined.
  std::string LastBatch() const { return Responder.Batches().back(); }

  // Members are destroyed in reverse order, so the responder, declared first, is still there to
  // serve the connection while that one closes.
  TdsResponder Responder;
  Ref<IZConnection> Connection;
  Ref<IZDatabaseMetadata> Metadata;
  TZDbLibBaseDatabaseMetadata* Base = nullptr;
};

TEST_F(DbLibMetadataTest, TablesComeFromSpTablesWithTheirOdbcColumnNames) {
  // This handler ignores the text and gives the same single row to whatever is sent, so the text
  // has to be checked separately through LastBatch.
  Responder.OnBatch([](const std::string&) {
    return TdsResponder::Rows({{TextColumn("TABLE_QUALIFIER"), TextColumn("TABLE_OWNER"), TextColumn("TABLE_NAME"),
                                TextColumn("TABLE_TYPE"), TextColumn("REMARKS")},
                               {{TdsValue::OfText("db"), TdsValue::OfText("dbo"), TdsValue::OfText("orders"),
                                 TdsValue::OfText("TABLE"), TdsValue::NullValue()}}});
  });
  Ref<IZResultSet> Tables = Metadata->GetTables(u"", u"", u"", {});
  // Empty catalog, schema and table names and an empty type list each become null, which the
  // procedure takes as no restriction.
  EXPECT_EQ(LastBatch(), "exec sp_tables null, null, null, null");
  ASSERT_TRUE(Tables->Next());
  EXPECT_EQ(U8(Tables->GetString(1)), "db");
  EXPECT_EQ(U8(Tables->GetString(2)), "dbo");
  EXPECT_EQ(U8(Tables->GetString(3)), "orders");
  EXPECT_EQ(U8(Tables->GetString(4)), "TABLE");
  EXPECT_FALSE(Tables->Next());
  Metadata->GetTables(u"", u"", u"o'x", {u"TABLE", u"VIEW"});
  // The type list is itself a list of quoted names inside one string literal, so its quotes are
  // doubled: 'TABLE','VIEW' becomes N'''TABLE'',''VIEW'''. The table name o'x goes through the
  // same doubling.
  EXPECT_EQ(LastBatch(), "exec sp_tables N'o''x', null, null, N'''TABLE'',''VIEW'''");
  // The table types are answered by the driver itself. The count taken here must be unchanged
  // afterwards, which shows that no batch was sent for them.
  const std::size_t Before = Responder.Batches().size();
  Ref<IZResultSet> Types = Metadata->GetTableTypes();
  std::vector<std::string> Names;
  while (Types->Next()) Names.push_back(U8(Types->GetString(1)));
  EXPECT_EQ(Names, (std::vector<std::string>{"SYSTEM TABLE", "TABLE", "VIEW"}));
  EXPECT_EQ(Responder.Batches().size(), Before);
}

// Patterns may match several tables and owners: every row is completed from
// its own column's syscolumns entry, whatever the order of the answers.
TEST_F(DbLibMetadataTest, SyscolumnsCompleteTheRowsOfTheirOwnTableAndOwner) {
  // The two answers differ on purpose in order and in length. The first sp_columns row is
  // dbo.a.id, while the first syscolumns row is dbo.b.id with the identity bit, so pairing by
  // position would make a.id an identity column. The memo column has no syscolumns row at all.
  Responder.OnBatch([](const std::string& Sql) {
    if (Sql.find("sp_columns") != std::string::npos)
      return TdsResponder::Rows(SpColumns({{"dbo", "a", "id", "4", "int", "NO", "56"},
                                           {"dbo", "a", "x", "4", "int", "YES", "56"},
                                           {"dbo", "b", "id", "4", "int", "NO", "56"},
                                           {"sales", "b", "id", "4", "int", "NO", "56"},
                                           {"dbo", "b", "memo", "-1", "text", "YES", "35"}}));
    if (Sql.find("syscolumns") != std::string::npos)
      return TdsResponder::Rows(SysColumns({{"dbo", "b", "id", 0x80, 0},
                                            {"dbo", "a", "id", 0, 0},
                                            {"sales", "b", "id", 0, 0},
                                            {"dbo", "a", "x", 0, 1}}));
    return TdsResponder::Done();
  });
  // The pattern % leaves the table open, so one call returns columns of a and b, and b exists
  // under two owners.
  Ref<IZResultSet> Columns = Metadata->GetColumns(u"", u"", u"%", u"");
  struct Row {
    std::string Owner, Table, Column;
    bool AutoIncrement, Writable, Searchable;
  };
  std::vector<Row> Rows;
  // Writable is column 22 and Searchable column 21, so the indexes are not ascending here: they
  // follow the member order of Row, which is filled by position.
  while (Columns->Next())
    Rows.push_back({U8(Columns->GetString(2)), U8(Columns->GetString(3)), U8(Columns->GetString(4)),
                    Columns->GetBoolean(19), Columns->GetBoolean(22), Columns->GetBoolean(21)});
  ASSERT_EQ(Rows.size(), 5u);
  // Looks a row up by its full name, because the test makes no claim about the order of the
  // result. A name that is not found gives Row{}, with empty strings and all three flags false.
  const auto Find = [&](const std::string& Owner, const std::string& Table, const std::string& Column) {
    for (const Row& R : Rows)
      if (R.Owner == Owner && R.Table == Table && R.Column == Column) return R;
    return Row{};
  };
  EXPECT_FALSE(Find("dbo", "a", "id").AutoIncrement);
  EXPECT_TRUE(Find("dbo", "a", "id").Writable);
  // The computed column x is neither writable nor searchable, though its status bits are 0 like
  // those of a.id.
  EXPECT_FALSE(Find("dbo", "a", "x").Writable);
  EXPECT_FALSE(Find("dbo", "a", "x").Searchable);
  EXPECT_TRUE(Find("dbo", "b", "id").AutoIncrement);
  EXPECT_FALSE(Find("dbo", "b", "id").Writable);
  // Owner sales has a table b with a column id just like dbo, but without the identity bit.
  // Matching by table and column alone would give it the flag of dbo.b.id.
  EXPECT_FALSE(Find("sales", "b", "id").AutoIncrement);
  // With no syscolumns row for memo, this flag cannot come from there.
  EXPECT_FALSE(Find("dbo", "b", "memo").Searchable);
}

// A catalog or schema name goes into the procedure's name in brackets, so
// that no name can end the statement.
TEST_F(DbLibMetadataTest, CatalogAndSchemaNamesAreQuotedInProcedureCalls) {
  Metadata->GetColumns(u"my db", u"x]; DROP TABLE t --", u"t", u"");
  // The schema appears twice under two different rules. As part of the procedure's name its ] is
  // doubled inside brackets, and as an argument it stands in a string literal, where ] has no
  // meaning and is left alone.
  EXPECT_EQ(Responder.Batches()[Responder.Batches().size() - 1],
            "exec [my db].[x]]; DROP TABLE t --].sp_columns N't', N'x]; DROP TABLE t --', N'my db', null");
  Metadata->GetProcedures(u"db", u"dbo", u"p%");
  EXPECT_EQ(LastBatch(), "exec [db].[dbo].sp_stored_procedures N'p%', N'dbo', N'db'");
  EXPECT_EQ(U8(Base->GetSP_Prefix(u"master", u"dbo")), "[master].[dbo].");
  // With both names empty the prefix keeps its two dots, which is why an unrestricted call reads
  // "exec ..sp_columns". INFORMATION_SCHEMA gives no prefix at all, even with a catalog named.
  EXPECT_EQ(U8(Base->GetSP_Prefix(u"", u"")), "..");
  EXPECT_EQ(U8(Base->GetSP_Prefix(u"db", u"INFORMATION_SCHEMA")), "");
}

// A catalog name is a value of the call whatever it looks like: through the
// real library, a table name that closes a quote and starts a statement is
// sent inside one string literal, so no second statement runs; a quoted
// name is unquoted first.
TEST_F(DbLibMetadataTest, CatalogNamesAreValuesNeverStatementText) {
  // The first name starts with a double quote but does not end with one, so it is no quoted name
  // and is sent whole, quotes included. The second is quoted at both ends and loses its quotes.
  // The third has a single quote, which is doubled.
  const struct {
    const char16_t* Table;
    const char* Sent;
  } Cases[] = {
      {u"\"t\" exec sp_who --", "exec ..sp_columns N'\"t\" exec sp_who --', null, null, null"},
      {u"\"t\"", "exec ..sp_columns N't', null, null, null"},
      {u"t' exec sp_who --", "exec ..sp_columns N't'' exec sp_who --', null, null, null"},
  };
  for (const auto& C : Cases) {
    // The count before the call is the index of the first batch the call sends, so the check does
    // not depend on how many batches follow it.
    const std::size_t Before = Responder.Batches().size();
    Metadata->GetColumns(u"", u"", C.Table, u"");
    const auto Batches = Responder.Batches();
    ASSERT_GT(Batches.size(), Before) << C.Sent;
    EXPECT_EQ(Batches[Before], C.Sent);
    // A search with rfind from position 0 gives 0 just when the text begins with the word. The
    // loop covers follow-up batches of the same call too.
    for (std::size_t I = Before; I < Batches.size(); ++I) EXPECT_NE(Batches[I].rfind("exec sp_who", 0), 0u);
  }
}

TEST_F(DbLibMetadataTest, PatternsAndNamesForTheCatalogProcedures) {
  // The escape character turns a wildcard into a bracket class: /_ becomes [_] and /% becomes [%].
  // A slash before another character, as in /d, or at the end of the text stays as it is.
  EXPECT_EQ(U8(Base->ConvertEscapes(u"a/_b/%c/d/")), "a[_]b[%]c/d/");
  // An empty name is written straight into the call, as null or as the default given in the second
  // argument. A name with content leaves a ? in the call and travels in Text, still unescaped; the
  // quote in it's is doubled when the literal is composed.
  EXPECT_EQ(U8(Base->ComposeObjectString(u"").Placeholder()), "null");
  EXPECT_EQ(U8(Base->ComposeObjectString(u"", u"'%'").Placeholder()), "'%'");
  EXPECT_EQ(U8(Base->ComposeObjectString(u"it's").Placeholder()), "?");
  EXPECT_EQ(U8(Base->ComposeObjectString(u"it's").Text), "it's");
  // A quoted name is unquoted and becomes a value like any other.
  EXPECT_EQ(U8(Base->ComposeObjectString(u"\"Quoted Name\"").Text), "Quoted Name");
  EXPECT_TRUE(Base->ComposeObjectString(u"\"Quoted Name\"").IsValue);
  Metadata->GetIndexInfo(u"", u"", u"T", true, false);
  // The two flags arrive as letters: true as 'Y' and false as 'E'. The null arguments stand for
  // the empty schema and catalog.
  EXPECT_EQ(LastBatch(), "exec sp_statistics N'T', null, null, '%', 'Y', 'E'");
  Metadata->GetImportedKeys(u"", u"", u"T");
  // Imported and exported keys use the same procedure and differ in the place of the table: the
  // fourth argument names the referencing table, the first the referenced one. Swapping them would
  // return the keys of the other direction.
  EXPECT_EQ(LastBatch(), "exec sp_fkeys null, null, null, N'T', null, null");
  Metadata->GetExportedKeys(u"", u"", u"T");
  EXPECT_EQ(LastBatch(), "exec sp_fkeys N'T', null, null, null, null, null");
}

TEST_F(DbLibMetadataTest, TheCollationDecidesTheCaseOfIdentifiers) {
  // The case rules are on the driver's own interface, which the general one has to be asked for.
  auto Info = Supports<IZDbLibDatabaseInfo>(Metadata->GetDatabaseInfo());
  ASSERT_TRUE(Info);
  const struct {
    const char16_t* Collation;
    bool Mixed;
  } Cases[] = {{u"SQL_Latin1_General_CP1_CI_AS", false},
               {u"Latin1_General_BIN2", true},
               {u"Latin1_General_CS_AS", true},
               {u"latin1_general_ci_as", true},
               {u"unknown", true}};
  for (const auto& C : Cases) {
    // The same object takes each collation in turn, so a call must replace what the one before it
    // set: the second case has to turn false back to true.
    Info->InitIdentifierCase(C.Collation);
    EXPECT_EQ(Info->SupportsMixedCaseIdentifiers(), C.Mixed) << U8(C.Collation);
    EXPECT_EQ(Info->StoresMixedCaseIdentifiers(), C.Mixed) << U8(C.Collation);
  }
  EXPECT_EQ(U8(Info->GetDriverName()), "Tramontix Database Connectivity Driver for Microsoft SQL Server");
}

// The identity is read in the insert's own batch: in a later one the
// server's scope is gone, and @@IDENTITY could name a trigger's row.
TEST_F(DbLibMetadataTest, AnInsertedRowGetsItsIdentityFromTheInsertsOwnBatch) {
  // The handler outlives this body (the connection closes in the fixture).
  auto Insert = std::make_shared<std::string>();
  Responder.OnBatch([Insert](const std::string& Sql) {
    // The query that opens the result set is matched by its beginning. The batch that inserts also
    // holds the word SELECT, so a plain search for that word would not tell the two apart.
    if (Sql.rfind("SELECT id, name FROM t", 0) == 0) {
      TdsResultSet R{{{"id", TdsType::IntN, 4, 0, 0, true}, TextColumn("name")},
                     {{TdsValue::Of(1), TdsValue::OfText("one")}}};
      return TdsResponder::Rows(R);
    }
    if (Sql.find("sp_columns") != std::string::npos)
      return TdsResponder::Rows(SpColumns({{"dbo", "t", "id", "4", "int identity", "NO", "56"},
                                           {"dbo", "t", "name", "12", "varchar", "YES", "39"}}));
    if (Sql.find("syscolumns") != std::string::npos)
      return TdsResponder::Rows(SysColumns({{"dbo", "t", "id", 0x80, 0}, {"dbo", "t", "name", 0, 0}}));
    if (Sql.rfind("INSERT", 0) == 0) {
      *Insert = Sql;
      // The answer has two parts in the order a server gives them: a count of one inserted row,
      // then a result set with one unnamed cell. The cell is a decimal of 38 digits without scale,
      // the type SCOPE_IDENTITY() returns, so the driver has to convert 42 to the integer type of
      // id.
      TdsAnswer A = TdsResponder::Done(1);
      A.Statements.push_back({{}, TdsResultSet{{{"", TdsType::DecimalN, 17, 38, 0}}, {{TdsValue::Of(42)}}}, {}});
      return A;
    }
    return TdsResponder::Done();
  });
  Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(u"SELECT id, name FROM t");
  // The concurrency has to be set before execution, because the insert row used below needs an
  // updatable result set.
  Statement->SetResultSetConcurrency(rcUpdatable);
  Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
  RS->MoveToInsertRow();
  // The id column is given no value, so the 42 read after InsertRow can come from nowhere but the
  // insert's answer.
  RS->UpdateString(2, u"two");
  RS->InsertRow();
  EXPECT_NE(Insert->find("INSERT INTO "), std::string::npos) << *Insert;
  EXPECT_NE(Insert->find(" SELECT SCOPE_IDENTITY()"), std::string::npos) << *Insert;
  EXPECT_EQ(RS->GetInt(1), 42);
  EXPECT_EQ(U8(RS->GetString(2)), "two");
}

}  // namespace
}  // namespace tmx::test

namespace tmx::test {
namespace {

// Builds a procedure-columns answer whose nullability column varies in name and type: the SQL
// Server test passes text under IS_NULLABLE, the Sybase test a number under NULLABLE. The column's
// type follows from the value, text when Text has content and a two-byte integer otherwise.
TdsResultSet ProcedureColumns(const std::string& NullableColumn, TdsValue Nullable) {
  TdsResultSet R;
  R.Columns = {TextColumn("PROCEDURE_QUALIFIER"), TextColumn("PROCEDURE_OWNER"), TextColumn("PROCEDURE_NAME"),
               TextColumn("PROCEDURE_CAT"),       TextColumn("PROCEDURE_SCHEM"), TextColumn("COLUMN_NAME"),
               IntColumn("COLUMN_TYPE", 2),       IntColumn("DATA_TYPE", 2),     TextColumn("TYPE_NAME"),
               IntColumn("PRECISION"),            IntColumn("LENGTH"),           IntColumn("SCALE", 2),
               IntColumn("RADIX", 2),             TdsColumn{NullableColumn, Nullable.Text.empty() ? TdsType::IntN : TdsType::NVarChar, Nullable.Text.empty() ? 2 : 10},
               TextColumn("REMARKS")};
  // Both rows describe the same parameter and differ just in COLUMN_TYPE, so a difference in the
  // mapped kind must come from that number.
  for (int Kind : {0, 5})
    R.Rows.push_back({TdsValue::OfText("db"), TdsValue::OfText("dbo"), TdsValue::OfText("p"), TdsValue::OfText("db"),
                      TdsValue::OfText("dbo"), TdsValue::OfText("@a"), TdsValue::Of(Kind), TdsValue::Of(4),
                      TdsValue::OfText("int"), TdsValue::Of(10), TdsValue::Of(4), TdsValue::Of(0), TdsValue::Of(10),
                      Nullable, TdsValue::NullValue()});
  return R;
}

TEST_F(DbLibMetadataTest, ProcedureColumnsMapTheParameterKinds) {
  Responder.OnBatch([](const std::string&) {
    return TdsResponder::Rows(ProcedureColumns("IS_NULLABLE", TdsValue::OfText("NO")));
  });
  Ref<IZResultSet> Columns = Metadata->GetProcedureColumns(u"", u"", u"p", u"");
  ASSERT_TRUE(Columns->Next());
  // Kind 0 maps to 0 and kind 5 to 4. The text NO in the nullability column becomes the number 0
  // in column 12.
  EXPECT_EQ(Columns->GetSmall(5), 0);  // unknown
  EXPECT_EQ(Columns->GetSmall(12), 0);
  ASSERT_TRUE(Columns->Next());
  EXPECT_EQ(Columns->GetSmall(5), 4);  // return value
  EXPECT_EQ(U8(Columns->GetString(3)), "p");
}

// A Sybase connection over TDS 7.2 (see DbLibSybaseStatementTest).
class DbLibSybaseMetadataTest : public ::testing::Test {
 protected:
  // FreeTDS reads TDSVER while it connects, so the variable must be set before Connect.
  void SetUp() override {
    ::setenv("TDSVER", "7.2", 1);
    Connection = Connect(DbLibUrl(Responder, "", "FreeTDS_Sybase-10+"));
    Metadata = Connection->GetMetadata();
  }
  // The connection is released before the variable is removed. The environment belongs to the
  // whole process, so without the removal later tests would also connect with this version.
  void TearDown() override {
    Metadata.reset();
    Connection.reset();
    ::unsetenv("TDSVER");
  }
  std::string LastBatch() const { return Responder.Batches().back(); }
  TdsResponder Responder;
  Ref<IZConnection> Connection;
  Ref<IZDatabaseMetadata> Metadata;
};

TEST_F(DbLibSybaseMetadataTest, TheJdbcProceduresGetTheirArgumentsInTheirOrder) {
  Metadata->GetColumns(u"", u"", u"\"My Table\"", u"");
  // GetColumns sends two batches here, the procedure call and a lookup by table name, so each is
  // counted instead of looking at the last one. Both carry the unquoted name, and Sybase literals
  // have no N prefix.
  EXPECT_EQ(CountBatches(Responder, "sp_jdbc_columns 'My Table', null, null, null"), 1);
  EXPECT_EQ(CountBatches(Responder, "where o.name like 'My Table'"), 1);
  Metadata->GetPrimaryKeys(u"", u"", u"\"My Table\"");
  // The table is the last argument here, while sp_jdbc_columns takes it first.
  EXPECT_EQ(LastBatch(), "exec sp_jdbc_primarykey null, null, 'My Table'");
  Metadata->GetIndexInfo(u"", u"", u"t", true, false);
  // The same two flags that SQL Server gets as 'Y' and 'E' are sent as '1' and '0'.
  EXPECT_EQ(LastBatch(), "exec sp_jdbc_getindexinfo null, null, 't', '1', '0'");
  Metadata->GetUDTs(u"", u"", u"", {});
  // An empty schema and an empty type name become the pattern '%', whereas the empty catalog stays
  // null.
  EXPECT_EQ(LastBatch(), "exec sp_jdbc_getudts null, '%', '%', null");
  Metadata->GetTables(u"", u"", u"", {u"TABLE", u"VIEW"});
  EXPECT_EQ(LastBatch(), "exec sp_jdbc_tables null, null, null, '''TABLE'',''VIEW'''");
  Responder.OnBatch([](const std::string&) {
    return TdsResponder::Rows(ProcedureColumns("NULLABLE", TdsValue::Of(1)));
  });
  Ref<IZResultSet> Columns = Metadata->GetProcedureColumns(u"", u"", u"p", u"");
  ASSERT_TRUE(Columns->Next());
  // The first row has kind 0, which the SQL Server test reads as 0; on Sybase the same number is
  // reported as 1.
  EXPECT_EQ(Columns->GetSmall(5), 1);  // input
  EXPECT_EQ(Columns->GetSmall(12), 1);
}

// Both servers answer from one table under their own product names.
TEST(DbLibDatabaseInfoTest, EachProductAnswersTheSharedTableUnderItsNames) {
  // Both objects are made with a null metadata, so the values checked below have to come from the
  // classes alone, without a connection.
  const struct {
    Ref<IZDatabaseInfo> Info;
    const char16_t* Product;
    const char16_t* Version;
  } Cases[] = {{MakeRef<TZMsSqlDatabaseInfo>(nullptr), u"MS SQL", u"7+"},
               {MakeRef<TZSybaseDatabaseInfo>(nullptr), u"Sybase", u"12+"}};
  for (const auto& C : Cases) {
    // Names the product in a failure message, as the checks are the same lines for both.
    SCOPED_TRACE(U8(C.Product));
    EXPECT_EQ(C.Info->GetDatabaseProductName(), C.Product);
    EXPECT_EQ(C.Info->GetDatabaseProductVersion(), C.Version);
    EXPECT_EQ(C.Info->GetMaxRowSize(), 8060);
    EXPECT_EQ(C.Info->GetMaxBinaryLiteralLength(), 16000);
    EXPECT_EQ(C.Info->GetSchemaTerm(), u"owner");
    EXPECT_EQ(C.Info->GetCatalogTerm(), u"database");
    EXPECT_EQ(C.Info->GetSearchStringEscape(), u"/");
    EXPECT_TRUE(C.Info->SupportsCatalogsInDataManipulation());
    EXPECT_FALSE(C.Info->SupportsOpenStatementsAcrossCommit());
    EXPECT_FALSE(C.Info->DataDefinitionCausesTransactionCommit());
    EXPECT_TRUE(C.Info->UsesLocalFiles());
    EXPECT_EQ(C.Info->GetTimeDateFunctions(), u"DATEADD,DATEDIFF,DATENAME,DATEPART,DAY,GETDATE,MONTH,YEAR");
  }
  EXPECT_EQ(MakeRef<TZSybaseDatabaseInfo>(nullptr)->GetDriverName(),
            u"Tramontix Database Connectivity Driver for Sybase ASE Server");
}

}  // namespace
}  // namespace tmx::test
