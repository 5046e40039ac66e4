// The ADO driver end to end over ODBC: transactions under every isolation
// level, the cursor's absolute moves, values at the edges of their types,
// the emulated statement's literals, several connections' catalogs, the
// resolver's key and stored procedures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "drivers/ado/ZAdoObjects.h"
#include "drivers/ado/ZDbcAdo.h"
#include "drivers/ado/ZDbcAdoMetadata.h"
#include "drivers/ado/ZDbcAdoStatement.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZFastCode.h"
#include "src/dbc/ZDbcIntfs.h"
#include "tests/drivers/ado/AdoTestSupport.h"
#include "tests/support/DriverTestSupport.h"

namespace tmx::test {
namespace {

// Checks the driver against live data sources: a source function yields an ODBC connection text,
// the fixture's Connect turns it into an ADO URL and an open connection, and Exec and Count run
// plain SQL beside the interface under test. The temporary folder is a function-local static, so
// SQLite connections in one run share a single database file, and server tables outlive a
// connection too. Tests that use tables or procedures therefore drop leftovers before creating
// their own. What one connection committed is usually judged through a second one, since a
// connection also sees its own pending rows.
const TTempFolder& Folder() {
  static const TTempFolder F("tmx-ado");
  return F;
}

// Has the same signature as the MariaDB and PostgreSQL sources, so Connect and the tables of test
// cases can take any of them as a function pointer. It needs no server and so has no failing case:
// the result is true each time.
bool SQLiteSource(std::string& Text) {
  Text = SQLiteOdbc(Folder().File("driver.db"));
  return true;
}

class AdoDriverTest : public ::testing::Test {
 protected:
  // Runs before each test, so both calls are repeated within one process. The ADO driver has to be
  // registered before a test asks the driver manager for a connection by its ADO URL.
  void SetUp() override {
    UseTestOdbcDrivers();
    RegisterAdoDriver();
  }
  void TearDown() override { DriverManager()->ClearGarbageCollector(); }

  // Returns a connection that is already open. A test that must set something before Open, such as
  // read-only or manual mode, has to go to the driver manager itself. Properties is the part of
  // the URL that carries options, and by default it switches parameter defaults on.
  static Ref<IZConnection> Connect(bool (*Source)(std::string&),
                                   const std::string& Properties = "defaults=true") {
    std::string Text;
    // A non-fatal check, because googletest's fatal assertions return without a value and so
    // cannot stand in a function that returns one. If the source is unavailable, the test goes on
    // with whatever Text holds.
    EXPECT_TRUE(Source(Text));
    Ref<IZConnection> C = DriverManager()->GetConnection(U16(AdoUrl(Text, Properties)));
    C->Open();
    return C;
  }
  static void Exec(const Ref<IZConnection>& C, const std::string& SQL) {
    Ref<IZStatement> S = C->CreateStatement();
    S->ExecuteUpdate(U16(SQL));
    S->Close();
  }
  // Table is pasted in right after FROM, so callers may append a condition, as in "ado_tx WHERE id
  // = 1". A missing row gives -1, which no real count can equal, so it is not mistaken for an
  // empty table.
  static int Count(const Ref<IZConnection>& C, const std::string& Table) {
    Ref<IZResultSet> RS = C->CreateStatement()->ExecuteQuery(U16("SELECT COUNT(*) FROM " + Table));
    return RS->Next() ? RS->GetInt(1) : -1;
  }
};

// Under isolation "none" too, Commit ends the transaction that was begun:
// the row is there for another connection, and a closed connection's
// pending row is gone.
TEST_F(AdoDriverTest, ABegunTransactionIsEndedUnderEveryIsolationLevel) {
  for (TZTransactIsolationLevel Level : {tiNone, tiReadCommitted, tiSerializable}) {
    SCOPED_TRACE(Level);
    Ref<IZConnection> C = Connect(MariaDbOdbc);
    Exec(C, "DROP TABLE IF EXISTS ado_tx");
    Exec(C, "CREATE TABLE ado_tx (id INT PRIMARY KEY) ENGINE=InnoDB");
    C->SetTransactionIsolation(Level);
    // Manual mode starts only after the table exists, because MariaDB commits implicitly on data
    // definition. From here row 1 is committed, row 2 is rolled back and row 3 is still pending
    // when the connection closes.
    C->SetAutoCommit(false);
    Exec(C, "INSERT INTO ado_tx VALUES (1)");
    C->Commit();
    Exec(C, "INSERT INTO ado_tx VALUES (2)");
    C->Rollback();
    Exec(C, "INSERT INTO ado_tx VALUES (3)");
    // Closing with row 3 uncommitted is the point of this step: the pending insert must be
    // discarded and not committed on the way out. The count over ids 2 and 3 below covers both the
    // rollback and this close.
    C->Close();
    // A fresh connection sees committed rows only, so finding row 1 here proves that Commit
    // reached the server and did not merely succeed on the client.
    Ref<IZConnection> Other = Connect(MariaDbOdbc);
    EXPECT_EQ(Count(Other, "ado_tx WHERE id = 1"), 1);
    EXPECT_EQ(Count(Other, "ado_tx WHERE id IN (2, 3)"), 0);
    // Switching to auto-commit commits.
    Other->SetAutoCommit(false);
    Exec(Other, "INSERT INTO ado_tx VALUES (4)");
    Other->SetAutoCommit(true);
    // Asked through a third connection, since Other would see row 4 even if it were still pending.
    EXPECT_EQ(Count(Connect(MariaDbOdbc), "ado_tx WHERE id = 4"), 1);
    Exec(Other, "DROP TABLE ado_tx");
  }
}

// Positive rows count from the first and negative ones from the last. With three rows, -1 lands on
// id 3, -2 on id 2 and -3 on id 1, while 0, 4 and -4 name no row and return false.
TEST_F(AdoDriverTest, AbsoluteMovesCountBackFromTheLastRow) {
  Ref<IZConnection> C = Connect(SQLiteSource);
  Exec(C, "DROP TABLE IF EXISTS ado_rows");
  Exec(C, "CREATE TABLE ado_rows (id INT)");
  for (int i = 1; i <= 3; ++i) Exec(C, "INSERT INTO ado_rows VALUES (" + std::to_string(i) + ")");
  Ref<IZResultSet> RS = C->CreateStatement()->ExecuteQuery(u"SELECT id FROM ado_rows ORDER BY id");
  // The order of the moves matters: valid moves follow failed ones, 3 after 0 and 2 after -4, so a
  // move off the rows must not leave the cursor unable to come back.
  const struct {
    int Row;
    bool On;
    int Id;
  } Moves[] = {{1, true, 1}, {-1, true, 3}, {-2, true, 2},  {-3, true, 1}, {0, false, 0},
               {3, true, 3}, {4, false, 0}, {-4, false, 0}, {2, true, 2}};
  for (const auto& M : Moves) {
    SCOPED_TRACE(M.Row);
    EXPECT_EQ(RS->MoveAbsolute(M.Row), M.On);
    if (M.On) {
      EXPECT_EQ(RS->GetInt(1), M.Id);
    }
  }
  // The last move left the cursor on row 2. Without going back before the first row, Next would
  // find only row 3 and Seen would be 1.
  RS->BeforeFirst();
  int Seen = 0;
  while (RS->Next()) ++Seen;
  EXPECT_EQ(Seen, 3);
  // An empty result has no first row.
  Ref<IZResultSet> Empty = C->CreateStatement()->ExecuteQuery(u"SELECT id FROM ado_rows WHERE id > 10");
  EXPECT_FALSE(Empty->Next());
}

TEST_F(AdoDriverTest, ValuesAtTheEdgesOfTheirTypesKeepTheirValueOrRaise) {
  Ref<IZConnection> C = Connect(MariaDbOdbc);
  Exec(C, "DROP TABLE IF EXISTS ado_edges");
  Exec(C, "CREATE TABLE ado_edges (id INT PRIMARY KEY, u BIGINT UNSIGNED, d DECIMAL(30,2))");
  Ref<IZPreparedStatement> Insert = C->PrepareStatement(u"INSERT INTO ado_edges VALUES (?, ?, ?)");
  Insert->SetInt(1, 1);
  // The largest unsigned 64-bit value goes in through a parameter. A path through a signed integer
  // would turn it into -1, and one through a double would round it up to 2^64.
  Insert->SetULong(2, UINT64_MAX);
  Insert->SetNull(3, stBigDecimal);
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  // This value is 2^64 + 5.5, written as SQL text so that no parameter conversion touches it. A
  // reader that kept only the low 64 bits would answer 5, which the checks below would catch.
  Exec(C, "UPDATE ado_edges SET d = 18446744073709551621.50 WHERE id = 1");
  // Both values sit exactly on a limit: 9223372036854775808 is 2^63, one more than a signed 64-bit
  // integer holds, and its negative is the smallest value that does fit.
  Exec(C, "INSERT INTO ado_edges VALUES (2, 9223372036854775808, -9223372036854775808)");
  Ref<IZResultSet> RS = C->CreateStatement()->ExecuteQuery(u"SELECT u, d FROM ado_edges ORDER BY id");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetULong(1), UINT64_MAX);
  // The column holds 2^64 - 1, which has no signed 64-bit form, so the getter must raise and not
  // return -1.
  EXPECT_THROW(RS->GetLong(1), EZSQLException);
  // A decimal beyond 64 bits: every bit read, no sign flipped, no silent
  // wrap into a smaller type.
  EXPECT_NEAR(static_cast<double>(RS->GetBigDecimal(2)), 18446744073709551621.5, 1e5);
  // Guards the sign and the size together: a wrapped or negated value would fall far below 1.8e19,
  // while the true one is about 1.84e19.
  EXPECT_GT(RS->GetDouble(2), 1.8e19);
  EXPECT_THROW(RS->GetLong(2), EZSQLException);
  EXPECT_THROW(RS->GetULong(2), EZSQLException);
  EXPECT_EQ(RS->GetString(2), u"18446744073709551621.50");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetULong(1), 9223372036854775808ull);
  EXPECT_EQ(RS->GetLong(2), INT64_MIN);
  // The same value that GetLong returns exactly is far outside a 32-bit integer, so the narrower
  // getter must raise instead of truncating to the low bits, which are all zero and would read as
  // 0.
  EXPECT_THROW(RS->GetInt(2), EZSQLException);
  Exec(C, "DROP TABLE ado_edges");
}

TEST_F(AdoDriverTest, ATextThatIsNoDateReadsAsNullNotAsADate) {
  Ref<IZConnection> C = Connect(SQLiteSource);
  Exec(C, "DROP TABLE IF EXISTS ado_dates");
  Exec(C, "CREATE TABLE ado_dates (id INT, d TIMESTAMP)");
  // SQLite does not enforce the declared column type, so the second row really stores the words as
  // text. That lets a single column hold both a valid timestamp and an unreadable one.
  Exec(C, "INSERT INTO ado_dates VALUES (1, '2024-02-29 13:30:07'), (2, 'not a date')");
  Ref<IZResultSet> RS = C->CreateStatement()->ExecuteQuery(u"SELECT d FROM ado_dates ORDER BY id");
  ASSERT_TRUE(RS->Next());
  // The whole part counts days from 1899-12-30, which makes 2024-02-29 day 45351. The time is the
  // fraction of a day: 13:30:07 is 48607 seconds, and 48607 / 86400 is about 0.5626.
  EXPECT_DOUBLE_EQ(RS->GetTimestamp(1), 45351 + (13 * 3600 + 30 * 60 + 7) / 86400.0);
  ASSERT_TRUE(RS->Next());
  // Zero alone would be ambiguous, since it is also a valid day number, so the null flag has to be
  // set as well. WasNull speaks of the latest read and is therefore asked right after each getter.
  EXPECT_EQ(RS->GetTimestamp(1), 0);
  EXPECT_TRUE(RS->WasNull());
  EXPECT_EQ(RS->GetDate(1), 0);
  EXPECT_TRUE(RS->WasNull());
  // The stored text stays readable as a string: only the conversion to a date yields null, not the
  // column itself.
  EXPECT_EQ(RS->GetString(1), u"not a date");
}

// The emulated statement: a GUID given as text is written only when it is
// one; strings have their quotes doubled.
class TGuidTextStatement : public TZAdoEmulatedPreparedStatement {
 public:
  using TZAdoEmulatedPreparedStatement::TZAdoEmulatedPreparedStatement;
  // Stores plain text under the GUID type through the inherited SetInParam. The text thus reaches
  // the code that writes literals unparsed, which is what lets the test hand it something that is
  // no GUID.
  void SetGuidText(int ParameterIndex, const UnicodeString& Text) {
    TZVariant V;
    FClientVariantManger->SetAsUnicodeString(V, Text);
    SetInParam(ParameterIndex, stGUID, V);
  }
};

TEST_F(AdoDriverTest, EmulatedLiteralsAreSafe) {
  Ref<IZConnection> C = Connect(SQLiteSource);
  Exec(C, "DROP TABLE IF EXISTS ado_lit");
  Exec(C, "CREATE TABLE ado_lit (id INT, g VARCHAR(40), s VARCHAR(40))");
  // The setters count parameters from 1 while GetParamAsString counts from 0. The GUID set as
  // parameter 2 is therefore read back at index 1, and the name set as parameter 3 at index 2.
  auto Emulated = MakeRef<TGuidTextStatement>(C, u"INSERT INTO ado_lit VALUES (?, ?, ?)", nullptr);
  Emulated->SetInt(1, 1);
  Emulated->SetGuidText(2, u"{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  Emulated->SetString(3, u"O'Brien");
  EXPECT_EQ(Emulated->GetParamAsString(1), u"'{6B29FC40-CA47-1067-B31D-00DD010662DA}'");
  EXPECT_EQ(Emulated->GetParamAsString(2), u"'O''Brien'");
  EXPECT_EQ(Emulated->ExecuteUpdatePrepared(), 1);
  // Pasted between quotes unchecked, this text would close its literal after x, complete the value
  // list and append a DROP TABLE. Reading the literal and executing the statement must each raise,
  // so that neither path hands the text on.
  Emulated->SetGuidText(2, u"x', 'y'); DROP TABLE ado_lit; --");
  EXPECT_THROW(Emulated->GetParamAsString(1), EZSQLException);
  EXPECT_THROW(Emulated->ExecuteUpdatePrepared(), EZSQLException);
  Emulated->Close();
  // A count of 1 shows that the table still exists, that the first insert kept both its values,
  // and that the refused run added no matching row.
  EXPECT_EQ(Count(C, "ado_lit WHERE s = 'O''Brien' AND g = '{6B29FC40-CA47-1067-B31D-00DD010662DA}'"), 1);
}

// The key an inserted row gets is the one its own insert generated on this
// connection, not the one a trigger's insert produced.
TEST_F(AdoDriverTest, TheResolverTakesTheKeyOfItsOwnInsert) {
  Ref<IZConnection> C = Connect(MariaDbOdbc);
  Exec(C, "DROP TABLE IF EXISTS ado_main");
  Exec(C, "DROP TABLE IF EXISTS ado_audit");
  Exec(C, "CREATE TABLE ado_main (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20)) ENGINE=InnoDB");
  // The audit keys start at 5000, far from the small keys of the main table. If the driver picked
  // up the key of the trigger's insert, the test would see a number in the 5000s and not 2.
  Exec(C,
       "CREATE TABLE ado_audit (id INT AUTO_INCREMENT PRIMARY KEY, note VARCHAR(20)) ENGINE=InnoDB "
       "AUTO_INCREMENT=5000");
  Exec(C,
       "CREATE TRIGGER ado_main_audit AFTER INSERT ON ado_main FOR EACH ROW "
       "INSERT INTO ado_audit (note) VALUES (NEW.name)");
  Exec(C, "INSERT INTO ado_main (name) VALUES ('first')");
  Ref<IZPreparedStatement> Select = C->PrepareStatement(u"SELECT id, name FROM ado_main");
  // Set before the query runs, because the result set that comes out of it must accept inserted
  // rows.
  Select->SetResultSetConcurrency(rcUpdatable);
  Ref<IZResultSet> RS = Select->ExecuteQueryPrepared();
  RS->MoveToInsertRow();
  // The id column is left untouched on purpose, so the server generates it. The first row already
  // holds 1, so after InsertRow the current row must show 2, although the trigger has just
  // generated an audit key as well.
  RS->UpdateString(2, u"second");
  RS->InsertRow();
  EXPECT_EQ(RS->GetInt(1), 2);
  RS->MoveToInsertRow();
  // Here the caller supplies the key. The row must keep 40, and no generated value may be written
  // over it.
  RS->UpdateInt(1, 40);
  RS->UpdateString(2, u"given");
  RS->InsertRow();
  EXPECT_EQ(RS->GetInt(1), 40);
  RS->Close();
  EXPECT_EQ(Count(C, "ado_main WHERE id = 2 AND name = 'second'"), 1);
  // Three rows entered the main table, one by plain SQL and two through the result set, and the
  // trigger wrote one audit row for each. This confirms that the trigger really fired in the cases
  // checked above.
  EXPECT_EQ(Count(C, "ado_audit WHERE id >= 5000"), 3);
  Exec(C, "DROP TABLE ado_main");
  Exec(C, "DROP TABLE ado_audit");
}

// Each metadata object knows its own data source's schema rowsets: a second
// connection to another source changes nothing for the first.
TEST_F(AdoDriverTest, EachConnectionAnswersItsOwnCatalog) {
  Ref<IZConnection> Lite = Connect(SQLiteSource);
  Exec(Lite, "DROP TABLE IF EXISTS ado_cat_lite");
  Exec(Lite, "CREATE TABLE ado_cat_lite (k INTEGER PRIMARY KEY, v TEXT)");
  Ref<IZResultSet> First = Lite->GetMetadata()->GetTables(u"", u"", u"ado_cat_lite", {});
  ASSERT_TRUE(First->Next());
  // The second source is opened only after the first has answered a catalog question. The first is
  // asked again further down, so anything the two metadata objects shared by mistake would show up
  // there.
  Ref<IZConnection> Maria = Connect(MariaDbOdbc);
  Exec(Maria, "DROP TABLE IF EXISTS ado_cat_maria");
  Exec(Maria, "CREATE TABLE ado_cat_maria (a INT PRIMARY KEY, b VARCHAR(5))");
  EXPECT_TRUE(Maria->GetMetadata()->GetTables(u"", u"", u"ado_cat_maria", {})->Next());
  // SchemaSupported is asked on the concrete ADO class, not on the general metadata interface,
  // hence the casts. A null result means the connection returned another metadata class, and the
  // assertions below stop the test before it is used.
  auto* LiteMeta = dynamic_cast<TZAdoDatabaseMetadata*>(Lite->GetMetadata().get());
  auto* MariaMeta = dynamic_cast<TZAdoDatabaseMetadata*>(Maria->GetMetadata().get());
  ASSERT_NE(LiteMeta, nullptr);
  ASSERT_NE(MariaMeta, nullptr);
  EXPECT_TRUE(LiteMeta->SchemaSupported(ado::adSchemaPrimaryKeys));
  EXPECT_TRUE(MariaMeta->SchemaSupported(ado::adSchemaColumns));
  Ref<IZResultSet> Keys = Lite->GetMetadata()->GetPrimaryKeys(u"", u"", u"ado_cat_lite");
  ASSERT_TRUE(Keys->Next());
  EXPECT_EQ(Keys->GetStringByName(u"COLUMN_NAME"), u"k");
  Ref<IZResultSet> Columns = Maria->GetMetadata()->GetColumns(u"", u"", u"ado_cat_maria", u"");
  ASSERT_TRUE(Columns->Next());
  EXPECT_EQ(Columns->GetStringByName(u"COLUMN_NAME"), u"a");
  // DATA_TYPE carries the library's own type constants, not the codes of ODBC or OLE DB. Callers
  // can compare it directly with values such as stInteger.
  EXPECT_EQ(Columns->GetIntByName(u"DATA_TYPE"), stInteger);
  ASSERT_TRUE(Columns->Next());
  EXPECT_EQ(Columns->GetIntByName(u"DATA_TYPE"), stUnicodeString);
  EXPECT_FALSE(Columns->Next());
  // Only the asked table types.
  EXPECT_FALSE(Maria->GetMetadata()->GetTables(u"", u"", u"ado_cat_maria", {u"VIEW"})->Next());
  Exec(Maria, "DROP TABLE ado_cat_maria");
}

TEST_F(AdoDriverTest, SeveralResultsOfOneBatchComeInOrder) {
  Ref<IZConnection> C = Connect(MariaDbOdbc);
  Exec(C, "DROP TABLE IF EXISTS ado_multi");
  Exec(C, "CREATE TABLE ado_multi (id INT)");
  Exec(C, "INSERT INTO ado_multi VALUES (1), (2)");
  Ref<IZStatement> S = C->CreateStatement();
  // Execute returns false because the first result of the batch is an update count and not a
  // result set. The statement is then positioned on that count, which is read before moving on.
  ASSERT_FALSE(
      S->Execute(u"UPDATE ado_multi SET id = id + 10; SELECT id FROM ado_multi ORDER BY id; "
                 u"SELECT 'x'"));
  EXPECT_EQ(S->GetUpdateCount(), 2);
  // Each call steps to the next result and returns true when it has rows. The order is the update
  // count, the ids, the single text, and then false at the end. GetResultSet must be fetched anew
  // after each step.
  ASSERT_TRUE(S->GetMoreResults());
  Ref<IZResultSet> Rows = S->GetResultSet();
  ASSERT_TRUE(Rows->Next());
  // The update ran before this query in the same batch, so the lowest id is already 1 + 10 = 11.
  EXPECT_EQ(Rows->GetInt(1), 11);
  ASSERT_TRUE(S->GetMoreResults());
  ASSERT_TRUE(S->GetResultSet()->Next());
  EXPECT_EQ(S->GetResultSet()->GetString(1), u"x");
  EXPECT_FALSE(S->GetMoreResults());
  // A query after statements that change rows yields its rows.
  Ref<IZResultSet> Q = S->ExecuteQuery(u"UPDATE ado_multi SET id = 1; SELECT COUNT(*) FROM ado_multi");
  ASSERT_TRUE(Q);
  ASSERT_TRUE(Q->Next());
  EXPECT_EQ(Q->GetInt(1), 2);
  Exec(C, "DROP TABLE ado_multi");
}

TEST_F(AdoDriverTest, StoredProceduresGiveTheirOutputParameters) {
  Ref<IZConnection> C = Connect(MariaDbOdbc);
  Exec(C, "DROP PROCEDURE IF EXISTS ado_add");
  Exec(C,
       "CREATE PROCEDURE ado_add(IN a INT, IN b INT, OUT total INT, OUT label VARCHAR(20)) "
       "BEGIN SET total = a + b; SET label = CONCAT('sum ', a + b); END");
  // Only the procedure's name is given. Parameters are numbered by their place in the declaration,
  // inputs and outputs together, so the inputs are 1 and 2 and the outputs 3 and 4.
  Ref<IZCallableStatement> Call = C->PrepareCallWithParams(u"ado_add", nullptr);
  Call->SetInt(1, 2);
  Call->SetInt(2, 40);
  Call->RegisterOutParameter(3, stInteger);
  Call->RegisterOutParameter(4, stString);
  Call->ExecuteUpdatePrepared();
  EXPECT_EQ(Call->GetInt(3), 42);
  EXPECT_EQ(Call->GetString(4), u"sum 42");
  // Refers to the latest read, the label in parameter 4, which the procedure set to a real text.
  EXPECT_FALSE(Call->WasNull());
  Call->Close();
  Exec(C, "DROP PROCEDURE ado_add");
}

// The catalog questions of the library answered from the data source's
// schema rowsets: keys both ways, indexes, procedures and their columns,
// types, catalogs.
TEST_F(AdoDriverTest, CatalogQuestionsAreAnsweredFromTheSchemaRowsets) {
  Ref<IZConnection> C = Connect(MariaDbOdbc);
  // The child goes first, here and in the clean-up at the end, because its foreign key would make
  // the server refuse to drop the parent.
  Exec(C, "DROP TABLE IF EXISTS ado_child");
  Exec(C, "DROP TABLE IF EXISTS ado_parent");
  Exec(C, "DROP PROCEDURE IF EXISTS ado_proc");
  Exec(C,
       "CREATE TABLE ado_parent (id INT PRIMARY KEY, code VARCHAR(10), UNIQUE KEY ado_code (code)) "
       "ENGINE=InnoDB");
  Exec(C,
       "CREATE TABLE ado_child (id INT PRIMARY KEY, parent INT, CONSTRAINT ado_fk FOREIGN KEY (parent) "
       "REFERENCES ado_parent (id) ON DELETE SET NULL) ENGINE=InnoDB");
  Exec(C, "CREATE PROCEDURE ado_proc(IN a INT, OUT b VARCHAR(10)) BEGIN SET b = 'x'; END");
  Ref<IZDatabaseMetadata> M = C->GetMetadata();
  // The questions below are limited to the connection's own database, so tables or procedures of
  // the same name elsewhere on the server cannot add rows.
  const UnicodeString Catalog = C->GetCatalog();

  Ref<IZResultSet> Imported = M->GetImportedKeys(Catalog, u"", u"ado_child");
  ASSERT_TRUE(Imported->Next());
  EXPECT_EQ(Imported->GetStringByName(u"PKTABLE_NAME"), u"ado_parent");
  EXPECT_EQ(Imported->GetStringByName(u"FKCOLUMN_NAME"), u"parent");
  EXPECT_EQ(Imported->GetIntByName(u"DELETE_RULE"), 2);  // set null
  // The child has a single foreign key over a single column, and each key column makes one row, so
  // a second row would mean a duplicate or a foreign match.
  EXPECT_FALSE(Imported->Next());
  Ref<IZResultSet> Exported = M->GetExportedKeys(Catalog, u"", u"ado_parent");
  ASSERT_TRUE(Exported->Next());
  EXPECT_EQ(Exported->GetStringByName(u"FKTABLE_NAME"), u"ado_child");
  EXPECT_TRUE(M->GetCrossReference(Catalog, u"", u"ado_parent", Catalog, u"", u"ado_child")->Next());

  Ref<IZResultSet> Indexes = M->GetIndexInfo(Catalog, u"", u"ado_parent", true, true);
  std::vector<UnicodeString> Names;
  // ODBC's statistics call can include a row about the table itself, which has no index name, so
  // rows with a null name are skipped. The names are then searched and not compared by position,
  // because the primary key's index can be listed too.
  while (Indexes->Next())
    if (!Indexes->IsNullByName(u"INDEX_NAME")) Names.push_back(Indexes->GetStringByName(u"INDEX_NAME"));
  EXPECT_NE(std::find(Names.begin(), Names.end(), u"ado_code"), Names.end());

  Ref<IZResultSet> Procedures = M->GetProcedures(Catalog, u"", u"ado_proc");
  ASSERT_TRUE(Procedures->Next());
  EXPECT_EQ(Procedures->GetStringByName(u"PROCEDURE_NAME"), u"ado_proc");
  // An empty column pattern asks for all parameters. They come in the order of declaration: a as
  // an input, then b as an output.
  Ref<IZResultSet> Params = M->GetProcedureColumns(Catalog, u"", u"ado_proc", u"");
  ASSERT_TRUE(Params->Next());
  EXPECT_EQ(Params->GetStringByName(u"COLUMN_NAME"), u"a");
  EXPECT_EQ(Params->GetIntByName(u"COLUMN_TYPE"), pctIn);
  EXPECT_EQ(Params->GetIntByName(u"DATA_TYPE"), stInteger);
  ASSERT_TRUE(Params->Next());
  EXPECT_EQ(Params->GetIntByName(u"COLUMN_TYPE"), pctOut);

  Ref<IZResultSet> Types = M->GetTypeInfo();
  bool HasInteger = false;
  while (Types->Next()) HasInteger = HasInteger || Types->GetIntByName(u"DATA_TYPE") == stInteger;
  EXPECT_TRUE(HasInteger);
  bool HasOwnCatalog = false;
  Ref<IZResultSet> Catalogs = M->GetCatalogs();
  while (Catalogs->Next()) HasOwnCatalog = HasOwnCatalog || Catalogs->GetString(1) == Catalog;
  EXPECT_TRUE(HasOwnCatalog);

  Exec(C, "DROP TABLE ado_child");
  Exec(C, "DROP TABLE ado_parent");
  Exec(C, "DROP PROCEDURE ado_proc");
}

TEST_F(AdoDriverTest, AProcedureWithoutRowsGivesItsOutputValuesAsOneRow) {
  Ref<IZConnection> C = Connect(MariaDbOdbc);
  Exec(C, "DROP PROCEDURE IF EXISTS ado_pair");
  Exec(C,
       "CREATE PROCEDURE ado_pair(IN a INT, OUT twice BIGINT, OUT note VARCHAR(20)) "
       "BEGIN SET twice = a * 2; SET note = 'ok'; END");
  Ref<IZCallableStatement> Call = C->PrepareCallWithParams(u"ado_pair", nullptr);
  Call->SetInt(1, 21);
  Call->RegisterOutParameter(2, stLong);
  Call->RegisterOutParameter(3, stString);
  Ref<IZResultSet> RS = Call->ExecuteQueryPrepared();
  ASSERT_TRUE(RS);
  // Only the output parameters become columns, so numbering shifts by the one input: parameter 2,
  // twice, is column 1, and parameter 3, note, is column 2. With an input of 21 the row holds 42
  // and ok.
  ASSERT_EQ(RS->GetMetaData()->GetColumnCount(), 2);
  EXPECT_EQ(RS->GetMetaData()->GetColumnLabel(1), u"twice");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetLong(1), 42);
  EXPECT_EQ(RS->GetString(2), u"ok");
  EXPECT_FALSE(RS->Next());
  // An index past the output parameters reads as NULL.
  EXPECT_TRUE(Call->IsNull(9) || Call->WasNull());
  Call->Close();
  Exec(C, "DROP PROCEDURE ado_pair");
}

// Decimal output values keep all their bits and their sign.
TEST_F(AdoDriverTest, DecimalOutputValuesKeepEveryBitAndTheirSign) {
  Ref<IZConnection> C = Connect(MariaDbOdbc);
  Exec(C, "DROP PROCEDURE IF EXISTS ado_dec");
  Exec(C,
       "CREATE PROCEDURE ado_dec(OUT wide DECIMAL(30,2), OUT small DECIMAL(10,2), OUT whole DECIMAL(25,0)) "
       "BEGIN SET wide = 18446744073709551621.50; SET small = -123.45; SET whole = 9223372036854775808; END");
  Ref<IZCallableStatement> Call = C->PrepareCallWithParams(u"ado_dec", nullptr);
  Call->RegisterOutParameter(1, stBigDecimal);
  Call->RegisterOutParameter(2, stBigDecimal);
  // The third output is 2^63, just past the signed 64-bit range, so it is registered as unsigned.
  // Taken as signed it would turn into the most negative value.
  Call->RegisterOutParameter(3, stULong);
  Call->ExecuteUpdatePrepared();
  EXPECT_NEAR(static_cast<double>(Call->GetBigDecimal(1)), 18446744073709551621.5, 1e5);
  EXPECT_GT(Call->GetDouble(1), 0);
  EXPECT_DOUBLE_EQ(Call->GetDouble(2), -123.45);
  EXPECT_EQ(Call->GetULong(3), 9223372036854775808ull);
  // Runs the same call again, this time asking for rows. The procedure has no inputs, so here the
  // column numbers equal the parameter numbers, and column 3 must give the same value as the
  // getter on the call.
  Ref<IZResultSet> Row = Call->ExecuteQueryPrepared();
  ASSERT_TRUE(Row && Row->Next());
  EXPECT_EQ(Row->GetULong(3), 9223372036854775808ull);
  Call->Close();
  Exec(C, "DROP PROCEDURE ado_dec");
}

// The connection opens with defaults on in both passes, so what varies is the statement's own
// setting. The second pass shows that the setting given with the statement wins over the
// connection's.
TEST_F(AdoDriverTest, NullParametersTakeTheirDefaultUnlessDefaultsAreOff) {
  for (const char* Defaults : {"true", "false"}) {
    SCOPED_TRACE(Defaults);
    Ref<IZConnection> C = Connect(SQLiteSource);
    Exec(C, "DROP TABLE IF EXISTS ado_def");
    Exec(C, "CREATE TABLE ado_def (id INT, n INT)");
    TStringList Info;
    Info.Add(std::string("defaults=") + Defaults);
    Ref<IZPreparedStatement> Insert =
        C->PrepareStatementWithParams(u"INSERT INTO ado_def VALUES (?, ?)", &Info);
    Insert->SetInt(1, 1);
    // The default is given as text. With defaults on, the null set on the next line is replaced by
    // 7; with defaults off, it is stored as a null.
    Insert->SetDefaultValue(2, u"7");
    Insert->SetNull(2, stInteger);
    Insert->ExecuteUpdatePrepared();
    Insert->SetInt(1, 2);
    // A default of NULL must end as a real null and not as the word, so row 2 looks the same in
    // both passes. Setting it on the reused statement also has to replace the earlier default of
    // 7.
    Insert->SetDefaultValue(2, u"NULL");
    Insert->SetNull(2, stInteger);
    Insert->ExecuteUpdatePrepared();
    EXPECT_EQ(Count(C, "ado_def WHERE id = 1 AND n = 7"), std::string(Defaults) == "true" ? 1 : 0);
    EXPECT_EQ(Count(C, "ado_def WHERE id = 2 AND n IS NULL"), 1);
  }
}

TEST_F(AdoDriverTest, AFailedOpenRaisesAndLeavesTheConnectionClosed) {
  Ref<IZConnection> C =
      DriverManager()->GetConnection(u"zdbc:ado:Driver=NoSuchOdbcDriver;Database=x?defaults=true");
  // Asking for the connection does not contact the data source yet, so the unknown driver name is
  // reported only by Open.
  EXPECT_THROW(C->Open(), EZSQLException);
  EXPECT_TRUE(C->IsClosed());
  Ref<IZConnection> Lite = Connect(SQLiteSource);
  // Each byte becomes two upper-case hexadecimal digits with its leading zero kept: 1 gives 01 and
  // 171 gives AB. An empty array leaves just the prefix.
  EXPECT_EQ(Lite->GetBinaryEscapeString(TBytes{1, 171}), u"0x01AB");
  EXPECT_EQ(Lite->GetBinaryEscapeString(TBytes{}), u"0x");
}

TEST_F(AdoDriverTest, ArrayBoundParametersRunOncePerRow) {
  Ref<IZConnection> C = Connect(PostgreSqlOdbc);
  Exec(C, "DROP TABLE IF EXISTS ado_batch");
  Exec(C, "CREATE TABLE ado_batch (id INTEGER PRIMARY KEY, name VARCHAR(20))");
  TIntegerDynArray Ids = {1, 2, 3};
  // The name with an accented letter checks the encoding along the way: it is bound as UTF-16 and
  // then looked up through a separate SQL text.
  TStringDynArray Names = {u"um", u"dois", u"três"};
  Ref<IZPreparedStatement> Insert = C->PrepareStatement(u"INSERT INTO ado_batch (id, name) VALUES (?, ?)");
  // Each call binds a whole column of values, and the arrays have equal length. Element n of both
  // forms row n, so the third row pairs 3 with the third name. One execution inserts all rows and
  // returns their total.
  Insert->SetDataArray(1, &Ids, stInteger);
  Insert->SetDataArray(2, &Names, stUnicodeString, vtUnicodeString);
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 3);
  EXPECT_EQ(Count(C, "ado_batch WHERE name = 'três' AND id = 3"), 1);
  EXPECT_EQ(Count(C, "ado_batch"), 3);
  Exec(C, "DROP TABLE ado_batch");
}

TEST_F(AdoDriverTest, PostgreSqlNumbersWiderThanADecimalKeepEveryDigit) {
  Ref<IZConnection> C = Connect(PostgreSqlOdbc);
  Exec(C, "DROP TABLE IF EXISTS ado_wide");
  Exec(C, "CREATE TABLE ado_wide (n NUMERIC(45,0))");
  // The number has 45 digits, while an OLE Automation decimal holds at most 29. Reading it
  // therefore cannot go through that type without loss.
  Exec(C, "INSERT INTO ado_wide VALUES (123456789012345678901234567890123456789012345)");
  Ref<IZResultSet> RS = C->CreateStatement()->ExecuteQuery(u"SELECT n FROM ado_wide");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), u"123456789012345678901234567890123456789012345");
  // Only closeness is asked of the numeric form. Neighbouring doubles near 1.2e44 lie about 2e28
  // apart, so 1e30 leaves room for rounding, while the string check above demands each digit.
  EXPECT_NEAR(static_cast<double>(RS->GetBigDecimal(1)), 1.2345678901234568e44, 1e30);
  EXPECT_THROW(RS->GetLong(1), EZSQLException);
  Exec(C, "DROP TABLE ado_wide");
}

TEST_F(AdoDriverTest, AReadOnlyConnectionRefusesWrites) {
  Ref<IZConnection> Writer = Connect(MariaDbOdbc);
  Exec(Writer, "DROP TABLE IF EXISTS ado_ro");
  Exec(Writer, "CREATE TABLE ado_ro (id INT) ENGINE=InnoDB");
  std::string Text;
  ASSERT_TRUE(MariaDbOdbc(Text));
  Ref<IZConnection> Reader = DriverManager()->GetConnection(U16(AdoUrl(Text)));
  // Read-only is set before Open, which is why this connection is not made with Connect. The table
  // has to come from a separate writer, as this connection could not create it.
  Reader->SetReadOnly(true);
  Reader->Open();
  // Reading must still work, so that the refusal below is known to concern the write and not the
  // connection as a whole.
  EXPECT_EQ(Count(Reader, "ado_ro"), 0);
  EXPECT_THROW(Exec(Reader, "INSERT INTO ado_ro VALUES (1)"), EZSQLException);
  Exec(Writer, "DROP TABLE ado_ro");
}

// What the connection sends is logged once each: the connect, the
// transactions it begins and ends, a failed open as one error entry.
TEST_F(AdoDriverTest, TheConnectionLogsWhatItSends) {
  auto Listener = MakeRef<TRecordingListener>();
  // The listener is added to the driver manager that the whole program shares, so it must be
  // removed at the end, or it would go on recording the tests that follow. The inner block lets
  // the connection references go before that.
  DriverManager()->AddLoggingListener(Listener);
  {
    std::string Text;
    ASSERT_TRUE(SQLiteSource(Text));
    Ref<IZConnection> C = DriverManager()->GetConnection(U16(AdoUrl(Text)));
    // Manual mode is chosen before opening, so Open itself has to begin the first transaction, and
    // the log shows one BEGIN already.
    C->SetAutoCommit(false);
    C->Open();
    EXPECT_EQ(Listener->Count(std::to_string(lcConnect) + "|CONNECT TO \""), 1);
    EXPECT_EQ(Listener->Count("|BEGIN TRANSACTION|"), 1);
    C->Commit();
    EXPECT_EQ(Listener->Count("|COMMIT|"), 1);
    // In manual mode a commit is followed at once by the next transaction, which brings the count
    // to two. That second one is still open at Close, which explains the single ROLLBACK below.
    EXPECT_EQ(Listener->Count("|BEGIN TRANSACTION|"), 2);
    C->Close();
    EXPECT_EQ(Listener->Count("|ROLLBACK|"), 1);
    EXPECT_EQ(Listener->Count("CLOSE CONNECTION TO \""), 1);
    Ref<IZConnection> Bad =
        DriverManager()->GetConnection(u"zdbc:ado:Driver=NoSuchOdbcDriver;Database=x?defaults=true");
    // Remembers the log's length so that the failed open can be measured alone: exactly one entry
    // may be added, and it is the last line.
    const std::size_t Before = Listener->Lines.size();
    EXPECT_THROW(Bad->Open(), EZSQLException);
    ASSERT_EQ(Listener->Lines.size(), Before + 1);
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(Listener->Lines.back().rfind(std::to_string(lcConnect) + "|CONNECT TO", 0), 0u);
  }
  DriverManager()->RemoveLoggingListener(Listener);
}

// The database information answers what each data source said of itself.
TEST_F(AdoDriverTest, DatabaseInformationComesFromTheDataSource) {
  const struct {
    bool (*Source)(std::string&);
    const char16_t* Product;
    const char16_t* Quote;
  } Rows[] = {{MariaDbOdbc, u"MariaDB", u"`"},
              {PostgreSqlOdbc, u"PostgreSQL", u"\""},
              {SQLiteSource, u"SQLite", u"\""}};
  for (const auto& Row : Rows) {
    Ref<IZConnection> C = Connect(Row.Source);
    Ref<IZDatabaseInfo> Info = C->GetMetadata()->GetDatabaseInfo();
    const UnicodeString Product = Info->GetDatabaseProductName();
    SCOPED_TRACE(std::string(Product.begin(), Product.end()));
    // The product name need only contain the expected word, so additions around it do not matter.
    // The identifier quote below is compared exactly.
    EXPECT_NE(Product.find(Row.Product), UnicodeString::npos);
    EXPECT_FALSE(Info->GetDatabaseProductVersion().empty());
    EXPECT_EQ(Info->GetIdentifierQuoteString(), Row.Quote);
    EXPECT_TRUE(Info->SupportsTransactions());
    EXPECT_TRUE(Info->SupportsTransactionIsolationLevel(tiSerializable));
    // The provider's name: the ODBC driver's library.
    EXPECT_NE(Info->GetDriverName().find(u".so"), UnicodeString::npos);
  }
  // The catalog is the data source's current database.
  ServerAddress Server;
  ASSERT_TRUE(RequireMySql(Server));
  Ref<IZConnection> Maria = Connect(MariaDbOdbc);
  EXPECT_EQ(Maria->GetCatalog(), U16(Server.database));
  // Setting the database that is already current must leave the answer unchanged.
  Maria->SetCatalog(U16(Server.database));
  EXPECT_EQ(Maria->GetCatalog(), U16(Server.database));
}

// The data source's information properties answer the capability
// questions: each source's own documented behaviour comes through.
TEST_F(AdoDriverTest, DataSourcePropertiesAnswerTheCapabilityQuestions) {
  Ref<IZDatabaseInfo> Maria = Connect(MariaDbOdbc)->GetMetadata()->GetDatabaseInfo();
  EXPECT_EQ(Maria->GetCatalogTerm(), u"database");
  EXPECT_EQ(Maria->GetProcedureTerm(), u"stored procedure");
  EXPECT_TRUE(Maria->NullsAreSortedLow());
  EXPECT_FALSE(Maria->NullsAreSortedHigh());
  EXPECT_TRUE(Maria->SupportsGroupByUnrelated());
  EXPECT_TRUE(Maria->SupportsCorrelatedSubqueries());
  EXPECT_TRUE(Maria->SupportsCatalogsInDataManipulation());
  // Data definition commits the work before it.
  EXPECT_TRUE(Maria->DataDefinitionCausesTransactionCommit());
  EXPECT_FALSE(Maria->SupportsDataDefinitionAndDataManipulationTransactions());
  // The provider version reads "MM.mm.bbbb".
  const UnicodeString Version = Maria->GetDriverVersion();
  ASSERT_GE(Version.size(), 5u);
  // In a version such as 03.02.0001, the two characters from position 0 give major 3 and the two
  // from position 3, past the dot, give minor 2. The length check above guarantees that both
  // pieces exist.
  EXPECT_EQ(Maria->GetDriverMajorVersion(), UnicodeToInt(Version.substr(0, 2)));
  EXPECT_EQ(Maria->GetDriverMinorVersion(), UnicodeToInt(Version.substr(3, 2)));

  Ref<IZDatabaseInfo> Postgres = Connect(PostgreSqlOdbc)->GetMetadata()->GetDatabaseInfo();
  EXPECT_EQ(Postgres->GetSchemaTerm(), u"schema");
  // PostgreSQL treats nulls as larger than other values and MariaDB as smaller, so the two servers
  // must give opposite answers. A fixed answer in the driver would fail on one of them.
  EXPECT_TRUE(Postgres->NullsAreSortedHigh());
  EXPECT_TRUE(Postgres->SupportsSchemasInDataManipulation());
  // Data definition takes part in transactions.
  EXPECT_TRUE(Postgres->SupportsDataDefinitionAndDataManipulationTransactions());
  EXPECT_FALSE(Postgres->DataDefinitionCausesTransactionCommit());

  Ref<IZDatabaseInfo> SQLite = Connect(SQLiteSource)->GetMetadata()->GetDatabaseInfo();
  EXPECT_TRUE(SQLite->NullsAreSortedAtStart());
  EXPECT_FALSE(SQLite->NullsAreSortedAtEnd());
  EXPECT_TRUE(SQLite->SupportsParameterBinding());
  // A provider version that does not begin with two digits has no major
  // version to answer.
  EXPECT_THROW(SQLite->GetDriverMajorVersion(), Exception);
}

// The table types are the eight fixed ones, in their order.
TEST_F(AdoDriverTest, TableTypesAreTheEightKindsOfAnAdoSource) {
  Ref<IZResultSet> Types = Connect(SQLiteSource)->GetMetadata()->GetTableTypes();
  std::vector<UnicodeString> Names;
  while (Types->Next()) Names.push_back(Types->GetStringByName(u"TABLE_TYPE"));
  // Compared as a whole list, so a missing, additional or reordered type fails the test.
  EXPECT_EQ(Names, (std::vector<UnicodeString>{u"ALIAS", u"TABLE", u"SYNONYM", u"SYSTEM TABLE", u"VIEW",
                                               u"GLOBAL TEMPORARY", u"LOCAL TEMPORARY", u"SYSTEM VIEW"}));
}

// A catalog question that names no table answers no rows: ODBC refuses the
// keys, statistics, column-privilege and row-version calls without a table,
// which the caller must not see as a failure of the source.
TEST_F(AdoDriverTest, CatalogQuestionsWithoutATableAnswerNoRows) {
  Ref<IZDatabaseMetadata> M = Connect(SQLiteSource)->GetMetadata();
  const std::pair<const char*, std::function<Ref<IZResultSet>()>> Questions[] = {
      {"primary keys", [&] { return M->GetPrimaryKeys(u"", u"", u""); }},
      {"index info", [&] { return M->GetIndexInfo(u"", u"", u"", false, false); }},
      {"version columns", [&] { return M->GetVersionColumns(u"", u"", u""); }},
      {"column privileges", [&] { return M->GetColumnPrivileges(u"", u"", u"", u""); }},
      {"imported keys", [&] { return M->GetImportedKeys(u"", u"", u""); }},
      {"exported keys", [&] { return M->GetExportedKeys(u"", u"", u""); }},
  };
  for (const auto& [Name, Ask] : Questions) {
    SCOPED_TRACE(Name);
    Ref<IZResultSet> Rows;
    // Three things are checked in turn: the call does not raise, it returns a result set and not
    // null, and that result set is empty. The first two are fatal because the later steps would
    // use the missing object.
    ASSERT_NO_THROW(Rows = Ask());
    ASSERT_TRUE(Rows);
    EXPECT_FALSE(Rows->Next());
  }
}

// Table and column privileges and the row-version columns come from the
// data source's catalog; a source without one of those answers gives the
// empty answer with the standard columns.
TEST_F(AdoDriverTest, PrivilegesAndVersionColumnsComeFromTheCatalog) {
  ServerAddress Server;
  ASSERT_TRUE(RequireMySql(Server));
  Ref<IZConnection> Maria = Connect(MariaDbOdbc);
  Exec(Maria, "DROP TABLE IF EXISTS ado_priv");
  Exec(Maria,
       "CREATE TABLE ado_priv (id INT PRIMARY KEY, name VARCHAR(10), stamp TIMESTAMP NOT NULL DEFAULT "
       "CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP)");
  // Grants outlive a dropped table: they are revoked at the end.
  Exec(Maria, "GRANT SELECT ON ado_priv TO CURRENT_USER");
  // Update is granted on the one column and select on the whole table. The column question must
  // return only the column grant, which is why a second row is ruled out below.
  Exec(Maria, "GRANT UPDATE (name) ON ado_priv TO CURRENT_USER");
  Ref<IZDatabaseMetadata> M = Maria->GetMetadata();
  Ref<IZResultSet> Tables = M->GetTablePrivileges(Maria->GetCatalog(), u"", u"ado_priv");
  ASSERT_TRUE(Tables->Next());
  EXPECT_EQ(Tables->GetStringByName(u"TABLE_NAME"), u"ado_priv");
  EXPECT_EQ(Tables->GetStringByName(u"PRIVILEGE"), u"SELECT");
  // Searched and not compared, because a MariaDB grantee names the host along with the user.
  EXPECT_NE(Tables->GetStringByName(u"GRANTEE").find(U16(Server.user)), UnicodeString::npos);
  Ref<IZResultSet> Columns = M->GetColumnPrivileges(Maria->GetCatalog(), u"", u"ado_priv", u"name");
  ASSERT_TRUE(Columns->Next());
  EXPECT_EQ(Columns->GetStringByName(u"COLUMN_NAME"), u"name");
  EXPECT_EQ(Columns->GetStringByName(u"PRIVILEGE"), u"UPDATE");
  EXPECT_FALSE(Columns->Next());
  // A timestamp that every update sets is the row's version.
  Ref<IZResultSet> Versions = M->GetVersionColumns(Maria->GetCatalog(), u"", u"ado_priv");
  ASSERT_TRUE(Versions->Next());
  EXPECT_EQ(Versions->GetStringByName(u"COLUMN_NAME"), u"stamp");
  EXPECT_EQ(Versions->GetIntByName(u"DATA_TYPE"), stTimestamp);
  EXPECT_FALSE(Versions->Next());
  Exec(Maria, "REVOKE SELECT ON ado_priv FROM CURRENT_USER");
  Exec(Maria, "REVOKE UPDATE (name) ON ado_priv FROM CURRENT_USER");
  Exec(Maria, "DROP TABLE ado_priv");

  Ref<IZConnection> Postgres = Connect(PostgreSqlOdbc);
  Exec(Postgres, "DROP TABLE IF EXISTS ado_priv");
  Exec(Postgres, "CREATE TABLE ado_priv (id INT PRIMARY KEY, name VARCHAR(10))");
  M = Postgres->GetMetadata();
  Tables = M->GetTablePrivileges(Postgres->GetCatalog(), u"public", u"ado_priv");
  // An owner holds several privileges and their order is not relied on, so the rows are scanned
  // for one that matches in all three columns. The name compared is the MySQL account's, so the
  // test needs the PostgreSQL table to be owned by a user of the same name.
  bool OwnerSelects = false;
  while (Tables->Next())
    OwnerSelects = OwnerSelects || (Tables->GetStringByName(u"GRANTEE") == U16(Server.user) &&
                                    Tables->GetStringByName(u"PRIVILEGE") == u"SELECT" &&
                                    Tables->GetStringByName(u"IS_GRANTABLE") == u"YES");
  EXPECT_TRUE(OwnerSelects);
  // The PostgreSQL ODBC driver has no column privileges.
  Columns = M->GetColumnPrivileges(Postgres->GetCatalog(), u"public", u"ado_priv", u"name");
  // Even without rows the result must have its eight columns, so that callers can look columns up
  // by name without treating this source differently.
  EXPECT_EQ(Columns->GetMetaData()->GetColumnCount(), 8);
  EXPECT_FALSE(Columns->Next());
  Versions = M->GetVersionColumns(Postgres->GetCatalog(), u"public", u"ado_priv");
  ASSERT_TRUE(Versions->Next());
  // This is PostgreSQL's system column holding the transaction that wrote the row version. It
  // changes with each update, although the table never declares it.
  EXPECT_EQ(Versions->GetStringByName(u"COLUMN_NAME"), u"xmin");
  Exec(Postgres, "DROP TABLE ado_priv");
}

// Changing the isolation level in manual mode neither commits nor discards
// the pending work: it stays the caller's, and the level begins with the
// next transaction.
TEST_F(AdoDriverTest, ChangingTheIsolationLevelKeepsThePendingWork) {
  Ref<IZConnection> C = Connect(MariaDbOdbc);
  Exec(C, "DROP TABLE IF EXISTS ado_iso");
  Exec(C, "CREATE TABLE ado_iso (id INT PRIMARY KEY) ENGINE=InnoDB");
  Ref<IZConnection> Other = Connect(MariaDbOdbc);
  // Asks the server for the session's level, so the test sees what is really in force and not what
  // the connection object remembers.
  auto Level = [&C] {
    Ref<IZResultSet> RS = C->CreateStatement()->ExecuteQuery(u"SELECT @@SESSION.tx_isolation");
    return RS->Next() ? RS->GetUnicodeString(1) : UnicodeString();
  };
  C->SetTransactionIsolation(tiReadCommitted);
  C->SetAutoCommit(false);
  Exec(C, "INSERT INTO ado_iso VALUES (1)");
  // Row 1 is pending at this moment. The other connection must still count 0, which rules out a
  // commit, and this one must count 1, which rules out a rollback.
  C->SetTransactionIsolation(tiSerializable);
  EXPECT_EQ(Count(Other, "ado_iso"), 0);
  EXPECT_EQ(Count(C, "ado_iso"), 1);
  C->Rollback();
  EXPECT_EQ(Count(C, "ado_iso"), 0);
  // The rollback ended the old transaction, so the level asked for earlier must now be in force
  // for the next one.
  EXPECT_EQ(Level(), u"SERIALIZABLE");
  Exec(C, "INSERT INTO ado_iso VALUES (2)");
  // The same change again, but ended by Commit: row 2 must survive and become visible to the other
  // connection, and the new level must follow.
  C->SetTransactionIsolation(tiRepeatableRead);
  C->Commit();
  EXPECT_EQ(Count(Other, "ado_iso WHERE id = 2"), 1);
  EXPECT_EQ(Level(), u"REPEATABLE-READ");
  C->SetAutoCommit(true);
  Exec(C, "DROP TABLE ado_iso");
}

// Decimal and currency parameters keep every digit, whatever their size
// (never through a double, never in a form the decimal reader refuses).
TEST_F(AdoDriverTest, DecimalAndCurrencyParametersKeepEveryDigit) {
  for (auto Source : {MariaDbOdbc, PostgreSqlOdbc}) {
    Ref<IZConnection> C = Connect(Source);
    Exec(C, "DROP TABLE IF EXISTS ado_dec");
    Exec(C, "CREATE TABLE ado_dec (id INT PRIMARY KEY, v DECIMAL(24,6))");
    Ref<IZPreparedStatement> Insert = C->PrepareStatement(u"INSERT INTO ado_dec VALUES (?, ?)");
    // Set fills parameter 2 in the way under test, and Stored is the literal that the server
    // compares with the column. The cases cover round numbers and small fractions, down to the
    // last of the column's six decimals, where a general number format could switch to an
    // exponent.
    const struct {
      std::function<void(IZPreparedStatement*)> Set;
      const char* Stored;
    } Cases[] = {
        {[](IZPreparedStatement* S) { S->SetCurrency(2, Currency::FromScaled(9007199254740993LL)); },
         "900719925474.0993"},
        {[](IZPreparedStatement* S) { S->SetBigDecimal(2, 12345678901234.567891L); },
         "12345678901234.567891"},
        {[](IZPreparedStatement* S) { S->SetBigDecimal(2, 100000); }, "100000"},
        {[](IZPreparedStatement* S) { S->SetBigDecimal(2, 2000000); }, "2000000"},
        {[](IZPreparedStatement* S) { S->SetBigDecimal(2, 0.0001L); }, "0.0001"},
        {[](IZPreparedStatement* S) { S->SetBigDecimal(2, -1e-6L); }, "-0.000001"},
    };
    int Id = 0;
    for (const auto& Case : Cases) {
      SCOPED_TRACE(Case.Stored);
      // Ids follow the order of the cases from 1, so id 1 is the currency value that is read back
      // after the loop.
      Insert->SetInt(1, ++Id);
      Case.Set(Insert.get());
      EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
      // The comparison happens on the server, against a literal written in the SQL text. A digit
      // lost on the way in therefore cannot be hidden by the same loss on the way out.
      EXPECT_EQ(Count(C, "ado_dec WHERE id = " + std::to_string(Id) + " AND v = " + Case.Stored), 1);
    }
    Ref<IZResultSet> RS = C->CreateStatement()->ExecuteQuery(u"SELECT v FROM ado_dec WHERE id = 1");
    ASSERT_TRUE(RS->Next());
    // The scaled number is 2^53 + 1, the first whole number that a double cannot hold. With four
    // implied decimals it stands for 900719925474.0993, and a detour through a double could change
    // the last digit.
    EXPECT_EQ(RS->GetCurrency(1).Scaled, 9007199254740993LL);
    Exec(C, "DROP TABLE ado_dec");
  }
}

}  // namespace
}  // namespace tmx::test
