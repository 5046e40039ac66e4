// The query dataset on the real MariaDB server: opening, lazy fetching,
// navigation, fields, parameters, locate, edits written at once, and the
// chatbot's own uses of the query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "datasets/ZSequence.h"
#include "platform/classes/DateUtils.h"
#include "platform/dataset/DBHooks.h"
#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/ServerLock.h"
#include "tests/datasets/UserLocale.h"
#include "tests/platform/dataset/MemoryDataSet.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

// Drives a TZQuery through its public calls and checks the effects on the dataset and, by separate
// queries on the same connection, in the server's tables. SetUp rebuilds ds_query_t with the same
// three rows before each test, so tests may change or drop it and still count from three. Open
// loads a text into Query; Names and DatasetIds walk Query and leave it at its end, while
// CountRows and ServerIds ask the server and leave Query where it stands. Tests that need other
// tables create and drop them on their own, under the lock that SetUp takes.
class ZQueryMySQLTest : public MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here. Leaving now keeps the members null, which TearDown allows for.
    if (HasFatalFailure()) return;
    // The tests of this file share their tables; parallel runs take turns.
    Lock = std::make_unique<TServerLock>(Connect(), "ds_query_t");
    // The connection is made after the lock is held, so no parallel run can drop or fill the table
    // while this test is using it.
    Connection = std::make_unique<TZConnection>();
    ConfigureChatbotConnection(*Connection, Server);
    Connection->Connect();
    Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_query_t");
    Connection->ExecuteDirect(
        "CREATE TABLE ds_query_t (id INT NOT NULL PRIMARY KEY, name VARCHAR(40), price DECIMAL(10,2), "
        "born DATETIME, note TEXT, pic BLOB, flag TINYINT(1))");
    // Tests rely on where the NULLs are. Row 1 has a value in every column, row 2 lacks born, note
    // and pic, and row 3 lacks price, pic and flag. The capital in 'Bia' separates case-sensitive
    // searches from the others, and 'três' carries a character of two bytes in UTF-8.
    Connection->ExecuteDirect(
        "INSERT INTO ds_query_t VALUES (1,'ana',1.50,'2024-02-29 10:11:12','first',X'0001',1),"
        "(2,'Bia',2.25,NULL,NULL,NULL,0),(3,'caio',NULL,'1999-12-31 23:59:59','três',NULL,NULL)");
    Query = std::make_unique<TZQuery>();
    Query->SetConnection(Connection.get());
  }
  // Undoes SetUp in reverse: the query goes before the connection it uses, and the table is
  // dropped while the lock is still held. A test may have destroyed or disconnected the
  // connection, hence the guard; a table left behind that way is dropped by the next SetUp.
  void TearDown() override {
    Query.reset();
    if (Connection && Connection->Connected()) Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_query_t");
    Connection.reset();
    Lock.reset();
    MySqlTest::TearDown();
  }

  // A changed text closes an active query by itself, so Open may follow an earlier Open without a
  // Close between them. Parameters have to be set after the text, so tests with parameters call
  // SetText and Open themselves.
  void Open(const std::string& SQL) {
    Query->SQL().SetText(SQL);
    Query->Open();
  }
  // Starts at the first row wherever Query stood and lists only the rows it shows, so a filter or
  // a sort is reflected. Query is left at its end; a test that goes on from a certain row must
  // move there again.
  std::vector<std::string> Names() {
    std::vector<std::string> Out;
    for (Query->First(); !Query->Eof(); Query->Next()) Out.push_back(Query->FieldByName("name")->AsString());
    return Out;
  }
  // Counts in the server's table, so a change still waiting in Query's cache is not counted. The
  // connection is shared, so rows written in a transaction that is still open are counted. Where
  // goes into the SQL as it stands.
  int CountRows(const std::string& Where = "1=1") {
    TZQuery Count;
    Count.SetConnection(Connection.get());
    Count.SQL().SetText("SELECT COUNT(*) AS n FROM ds_query_t WHERE " + Where);
    Count.Open();
    return Count.Fields()[0]->AsInteger();
  }

  // The ids a query of the server returns, in its order.
  std::vector<int> ServerIds(const std::string& SQL) {
    TZQuery Server;
    Server.SetConnection(Connection.get());
    Server.SQL().SetText(SQL);
    Server.Open();
    std::vector<int> Ids;
    // A query just opened stands on its first row, so the loop needs no First; an empty result is
    // at Eof at once and gives an empty list.
    for (; !Server.Eof(); Server.Next()) Ids.push_back(Server.Fields()[0]->AsInteger());
    return Ids;
  }
  // The ids of the query's rows, in the order it shows them.
  std::vector<int> DatasetIds() {
    std::vector<int> Ids;
    for (Query->First(); !Query->Eof(); Query->Next()) Ids.push_back(Query->FieldByName("id")->AsInteger());
    return Ids;
  }

  // A detail table with the given rows (id, master_id, item) and a detail
  // query on it that follows Query through Source.
  void OpenDetail(TZQuery& Detail, TDataSource& Source, const std::string& Rows,
                  TZDatasetOptions Options = 0) {
    // Dropped first because a test that ended early may have left the table behind; TearDown drops
    // only ds_query_t.
    Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_query_d");
    Connection->ExecuteDirect(
        "CREATE TABLE ds_query_d (id INT PRIMARY KEY, master_id INT, item VARCHAR(20))");
    // With no rows the INSERT is left out, since VALUES with nothing after it is a syntax error.
    if (!Rows.empty()) Connection->ExecuteDirect("INSERT INTO ds_query_d VALUES " + Rows);
    // The master is opened before the detail, so the detail has a current master row to take its
    // key from when it opens.
    Open("SELECT id, name FROM ds_query_t ORDER BY id");
    Source.SetDataSet(Query.get());
    Detail.SetConnection(Connection.get());
    // The given options are added to those a new query already has, instead of replacing them.
    Detail.SetOptions(Detail.Options() | Options);
    Detail.SQL().SetText("SELECT * FROM ds_query_d ORDER BY id");
    // The link is by fields, not by a parameter: the detail's SQL selects the whole table, and the
    // dataset shows only the rows whose master_id equals the master's id. Detail.RecordCount
    // therefore counts the matching rows alone.
    Detail.SetMasterSource(&Source);
    Detail.SetMasterFields("id");
    Detail.SetLinkedFields("master_id");
    Detail.Open();
  }

  // Members are destroyed in reverse order of declaration, so the order here gives the same
  // sequence as TearDown: query, connection, lock.
  std::unique_ptr<TServerLock> Lock;
  std::unique_ptr<TZConnection> Connection;
  std::unique_ptr<TZQuery> Query;
};

TEST_F(ZQueryMySQLTest, OpensOnTheFirstRowAndReadsEveryFieldKind) {
  Open("SELECT * FROM ds_query_t ORDER BY id");
  EXPECT_EQ(Query->State(), dsBrowse);
  EXPECT_EQ(Query->FieldCount(), 7);
  EXPECT_EQ(Query->Fields()[0]->AsInteger(), 1);
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "ana");
  // A currency is held in ten-thousandths, so the column's 1.50 is 15000. As text the same value
  // loses the trailing zero and reads 1.5.
  EXPECT_EQ(Query->FieldByName("price")->AsCurrency().Scaled, 15000);
  EXPECT_EQ(Query->FieldByName("price")->AsString(), "1.5");
  EXPECT_EQ(Query->FieldByName("born")->AsDateTime(), EncodeDateTime(2024, 2, 29, 10, 11, 12, 0));
  EXPECT_EQ(Query->FieldByName("note")->AsString(), "first");
  // The first byte is zero, so a value cut at a terminating zero would come back empty.
  EXPECT_EQ(Query->FieldByName("pic")->AsBytes(), (TBytes{0, 1}));
  Query->Last();
  EXPECT_EQ(Query->FieldByName("note")->AsString(), "três");
  // A NULL number reads as empty text rather than as 0, so only IsNull tells NULL from a real
  // value.
  EXPECT_TRUE(Query->FieldByName("price")->IsNull());
  EXPECT_EQ(Query->FieldByName("price")->AsString(), "");
  EXPECT_TRUE(Query->FieldByName("pic")->IsNull());
}

TEST_F(ZQueryMySQLTest, FetchesLazilyAndCountsRows) {
  Open("SELECT * FROM ds_query_t ORDER BY id");
  EXPECT_EQ(Query->RecNo(), 1);
  // The count fetches the rows not read yet, so it gives the full 3 although only the first row
  // has been visited.
  EXPECT_EQ(Query->RecordCount(), 3);
  EXPECT_EQ(Names(), (std::vector<std::string>{"ana", "Bia", "caio"}));
  Query->Next();  // at the end: end of data, no error
  EXPECT_TRUE(Query->Eof());
  // Names ended with the last row, id 3, still current behind the end mark, so one step back gives
  // id 2 and not id 3.
  Query->Prior();
  EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 2);
  // Record numbers start at 1.
  Query->SetRecNo(1);
  EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 1);
}

TEST_F(ZQueryMySQLTest, TheRowCountTellsAnEmptyResultFromAFullOne) {
  Open("SELECT * FROM ds_query_t WHERE id > 100");
  EXPECT_EQ(Query->RecordCount(), 0);
  EXPECT_TRUE(Query->Eof());
  // Without a current row a field still reads, as empty text, so callers need no check for an
  // empty result before reading.
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "");
  Query->Close();
  Open("SELECT * FROM ds_query_t");
  EXPECT_EQ(Query->RecordCount(), 3);
}

TEST_F(ZQueryMySQLTest, AFieldReadOnAClosedDatasetReadsAsEmptyText) {
  Open("SELECT name FROM ds_query_t ORDER BY id");
  auto* Name = new TStringField(Query.get());  // a persistent field outlives the open
  Query->Close();
  // The field is set up while the query is closed and joined to it last, with its name and size in
  // place. 160 is the size the query itself gives VARCHAR(40): 40 characters of up to 4 bytes.
  Name->SetFieldName("name");
  Name->SetSize(160);
  Name->SetDataSet(Query.get());
  EXPECT_EQ(Name->AsString(), "");
  Query->Open();
  // The same field object now reads the first row, and goes back to empty text once the query is
  // closed again.
  EXPECT_EQ(Name->AsString(), "ana");
  Query->Close();
  EXPECT_EQ(Name->AsString(), "");
}

TEST_F(ZQueryMySQLTest, DuplicateLabelsGetNumberedFieldNames) {
  Open("SELECT id, id, name FROM ds_query_t");
  EXPECT_EQ(Query->Fields()[0]->FieldName(), "id");
  // The first column keeps its label and the second gets a suffix, so FieldByName can reach both.
  EXPECT_EQ(Query->Fields()[1]->FieldName(), "id_1");
}

TEST_F(ZQueryMySQLTest, ParametersBindByNameAndKeepTheirValuesAcrossSqlChanges) {
  Query->SQL().SetText("SELECT name FROM ds_query_t WHERE id = :id OR name = :name");
  ASSERT_EQ(Query->Params().Count(), 2);
  // The two conditions match different rows, id 2 and 'caio' with id 3, so a count of 2 shows that
  // both values reached their places.
  Query->ParamByName("id").SetAsInteger(2);
  Query->ParamByName("name").SetAsString("caio");
  Query->Open();
  EXPECT_EQ(Query->RecordCount(), 2);
  // The new text keeps :id and drops :name. The parameter that remains keeps its 2, so the query
  // opens on 'Bia' without being set again, and asking for the other one raises.
  Query->SQL().SetText("SELECT name FROM ds_query_t WHERE id = :id");
  EXPECT_FALSE(Query->Active());  // a changed text closes the dataset
  ASSERT_EQ(Query->Params().Count(), 1);
  EXPECT_EQ(Query->ParamByName("id").AsInteger(), 2);
  Query->Open();
  EXPECT_EQ(Query->Fields()[0]->AsString(), "Bia");
  EXPECT_THROW(Query->ParamByName("name"), EDatabaseError);
}

// A small-integer parameter whose value does not fit raises instead of
// sending its low bits (70000 as 4464), and changes no row.
TEST_F(ZQueryMySQLTest, ASmallIntegerParameterOutOfRangeRaises) {
  Query->SQL().SetText("UPDATE ds_query_t SET flag = 0 WHERE id = :id");
  // The reference is taken after the text is set, because a new text changes the parameter list;
  // the text stays the same for the rest of the test.
  TParam& Id = Query->ParamByName("id");
  // The value first: setting it chooses the integer type.
  const auto Run = [&](int Value, TFieldType Type) {
    Id.SetAsInteger(Value);
    Id.SetDataType(Type);
    Query->ExecSQL();
  };
  // 70000 is above the 32767 of a signed 16-bit number, -1 is below the 0 of an unsigned one, and
  // -32769 is one below the signed minimum of -32768.
  EXPECT_THROW(Run(70000, ftSmallint), Exception);
  EXPECT_THROW(Run(-1, ftWord), Exception);
  EXPECT_THROW(Run(-32769, ftSmallint), Exception);
  Run(1, ftSmallint);
  // Row 1 starts with flag 1, so writing 0 really changes it and counts as 1 whether the server
  // counts matched or changed rows.
  EXPECT_EQ(Query->RowsAffected(), 1);
}

// A string field wider than the field buffer's 8 KB floor reads whole when
// its value fills it, its last byte included (2100 four-byte characters fill
// a VARCHAR(2100) field of 8400 bytes).
TEST_F(ZQueryMySQLTest, AFullWideStringFieldReadsItsLastByte) {
  Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_query_wide");
  // The character set is named because four-byte characters need utf8mb4, whatever the default of
  // the database is.
  Connection->ExecuteDirect("CREATE TABLE ds_query_wide (v VARCHAR(2100)) DEFAULT CHARSET=utf8mb4");
  std::string Text;
  for (int I = 0; I < 2100; ++I) Text += "\xF0\x9F\x98\x80";  // U+1F600
  Connection->ExecuteDirect("INSERT INTO ds_query_wide VALUES ('" + Text + "')");
  Query->SQL().SetText("SELECT v FROM ds_query_wide");
  Query->Open();
  // The last-byte check means something only if the value fills the field exactly. With another
  // size the comparison below could pass without touching the end of the buffer, so the test stops
  // here.
  ASSERT_EQ(Query->Fields()[0]->Size(), 8400);
  EXPECT_EQ(Query->Fields()[0]->AsString(), Text);
  Query->Close();
  Connection->ExecuteDirect("DROP TABLE ds_query_wide");
}

TEST_F(ZQueryMySQLTest, AParameterLoadedFromAFileIsWrittenAsALargeObject) {
  const std::string Path = testing::TempDir() + "ds_query_blob.bin";
  {
    // The stream lives in a block of its own, so it is closed and its bytes are in the file before
    // the parameter loads it.
    std::ofstream Out(Path, std::ios::binary);
    // The bytes run from 0 to 255 again and again. A write that stopped at a zero byte or
    // converted the data as text would change the length or the values; byte 255 must be 255 and
    // byte 256 must be 0 again.
    for (int I = 0; I < 3000; ++I) Out.put(static_cast<char>(I % 256));
  }
  Query->SQL().SetText("UPDATE ds_query_t SET pic = :pic WHERE id = 2");
  Query->ParamByName("pic").LoadFromFile(Path, ftBlob);
  Query->ExecSQL();
  EXPECT_EQ(Query->RowsAffected(), 1);
  std::remove(Path.c_str());
  Open("SELECT pic FROM ds_query_t WHERE id = 2");
  const TBytes Pic = Query->Fields()[0]->AsBytes();
  ASSERT_EQ(Pic.size(), 3000u);
  EXPECT_EQ(Pic[255], 255);
  EXPECT_EQ(Pic[256], 0);
}

TEST_F(ZQueryMySQLTest, LocateOnAnIntegerFieldWithATextOfDigits) {
  Open("SELECT * FROM ds_query_t ORDER BY id");
  // The key is text and the field an integer: "3" is taken as the number 3. "7" is a number no row
  // has and "abc" is none at all; both are plain misses that return false instead of raising.
  EXPECT_TRUE(Query->Locate("id", Variant(std::string("3")), SetOf(loCaseInsensitive)));
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "caio");
  EXPECT_FALSE(Query->Locate("id", Variant(std::string("7")), SetOf(loCaseInsensitive)));
  EXPECT_FALSE(Query->Locate("id", Variant(std::string("abc")), SetOf(loCaseInsensitive)));
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "caio");  // a miss does not move
  EXPECT_TRUE(Query->Locate("name", Variant(std::string("BIA")), SetOf(loCaseInsensitive)));
  EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 2);
  // Without loCaseInsensitive 'BIA' no longer matches 'Bia'. With loPartialKey the key has to
  // match only the start of the value, so 'ca' finds 'caio'.
  EXPECT_FALSE(Query->Locate("name", Variant(std::string("BIA")), 0));
  EXPECT_TRUE(Query->Locate("name", Variant(std::string("ca")), SetOf(loPartialKey)));
  // Two key fields need two values; a single value raises instead of being matched against the
  // first field alone.
  EXPECT_THROW(Query->Locate("id;name", Variant(1), 0), EZDatabaseError);
  // Lookup returns the wanted field of the row it finds, and Null when no row matches.
  EXPECT_EQ(Query->Lookup("id", Variant(1), "name").AsString(), "ana");
  EXPECT_TRUE(Query->Lookup("id", Variant(9), "name").IsNull());
}

// A data grid moves by record number or by a search: the row being edited
// is posted before the move, never dropped or written into the next row.
TEST_F(ZQueryMySQLTest, MovingByRecordNumberOrLocatePostsTheRowBeingEdited) {
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  Query->Edit();
  Query->FieldByName("name")->SetAsString("first");
  // The move to row 2 first writes the name typed into row 1, so the query is back in dsBrowse and
  // shows 'Bia' unchanged.
  Query->SetRecNo(2);
  EXPECT_EQ(Query->State(), dsBrowse);
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "Bia");
  Query->Edit();
  Query->FieldByName("name")->SetAsString("second");
  EXPECT_TRUE(Query->Locate("id", Variant(3), 0));
  EXPECT_EQ(Query->State(), dsBrowse);
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "caio");
  // A new row follows the same rule: leaving it by SetRecNo inserts it.
  Query->Append();
  Query->FieldByName("id")->SetAsInteger(4);
  Query->FieldByName("name")->SetAsString("fourth");
  Query->SetRecNo(1);
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "first");
  // One count covers all four writes: 'first' and 'second' took the places of ana and Bia, 'caio'
  // was only visited, and 'fourth' was added. An edit that was dropped or that landed in the next
  // row would make it less than 4.
  EXPECT_EQ(CountRows("name IN ('first', 'second', 'caio', 'fourth')"), 4);
  EXPECT_EQ(CountRows(), 4);
}

TEST_F(ZQueryMySQLTest, EditPostWritesAtOnceAndAFailedPostKeepsTheEdit) {
  Open("SELECT id, name, price FROM ds_query_t ORDER BY id");
  Query->Next();
  Query->Edit();
  Query->FieldByName("name")->SetAsString("beatriz");
  Query->FieldByName("price")->SetAsString("9.75");
  Query->Post();
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "beatriz");
  // Asked of the server, so it shows that Post itself wrote the row, without ApplyUpdates.
  EXPECT_EQ(CountRows("name = 'beatriz' AND price = 9.75"), 1);

  Query->Edit();
  Query->FieldByName("id")->SetAsInteger(1);  // the key of another row
  Query->FieldByName("name")->SetAsString("dup");
  // The primary key refuses a second id 1. The failed post leaves the query in dsEdit with the
  // typed values, so they can be corrected and posted again.
  EXPECT_THROW(Query->Post(), EZDatabaseError);
  EXPECT_EQ(Query->State(), dsEdit);
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "dup");
  // Cancel goes back to the values of the last successful post, 'beatriz', and not to the 'Bia'
  // read when the query was opened.
  Query->Cancel();
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "beatriz");
  EXPECT_EQ(CountRows("name = 'dup'"), 0);
}

// A decimal wider than the field's 80-bit value keeps every digit in the
// record: an edit of another field finds the row (a table without a key is
// searched by every column) and leaves the decimal as it was, and a value
// set through the field is stored as that value.
TEST_F(ZQueryMySQLTest, AWideDecimalKeepsEveryDigitThroughEdits) {
  Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_query_w");
  Connection->ExecuteDirect("CREATE TABLE ds_query_w (v DECIMAL(65,20), note VARCHAR(20))");
  Connection->ExecuteDirect("INSERT INTO ds_query_w VALUES (-9999999999999999999999999999.99999999, 'a')");
  // CountRows is tied to ds_query_t, so this test counts in its own table.
  auto Count = [&](const std::string& Where) {
    TZQuery Counter;
    Counter.SetConnection(Connection.get());
    Counter.SQL().SetText("SELECT COUNT(*) AS n FROM ds_query_w WHERE " + Where);
    Counter.Open();
    return Counter.Fields()[0]->AsInteger();
  };
  Open("SELECT v, note FROM ds_query_w");
  // Near 1e28 neighbouring doubles are 2^41, about 2.2e12, apart, so the tolerance of 1e13 allows
  // for the rounding of the cast. The exact digits are checked by the server further down.
  EXPECT_NEAR(static_cast<double>(Query->FieldByName("v")->AsExtended()), -1e28, 1e13);
  Query->Edit();
  Query->FieldByName("note")->SetAsString("b");
  Query->Post();
  // The server compares the literal as a decimal, digit by digit. Had the edit of note written v
  // back from the field's rounded value, or failed to find the row, the count would be 0.
  EXPECT_EQ(Count("note = 'b' AND v = -9999999999999999999999999999.99999999"), 1);
  Query->Edit();
  // 2.5 has an exact binary form, so the stored decimal can be compared for equality.
  Query->FieldByName("v")->SetAsFloat(2.5);
  Query->Post();
  EXPECT_EQ(Count("note = 'b' AND v = 2.5"), 1);
  Query->Close();
  Connection->ExecuteDirect("DROP TABLE ds_query_w");
}

TEST_F(ZQueryMySQLTest, EditingAnEmptyDatasetStartsAnInsert) {
  Open("SELECT id, name FROM ds_query_t WHERE id > 100");
  // There is no row to edit, so Edit begins a new one, and the post sends an INSERT instead of an
  // UPDATE that would match nothing.
  Query->Edit();
  EXPECT_EQ(Query->State(), dsInsert);
  Query->FieldByName("id")->SetAsInteger(101);
  Query->FieldByName("name")->SetAsString("nova");
  Query->Post();
  EXPECT_EQ(Query->State(), dsBrowse);
  // The new row belongs to the dataset at once, without the query being opened again.
  EXPECT_EQ(Query->RecordCount(), 1);
  EXPECT_EQ(CountRows("id = 101 AND name = 'nova'"), 1);
}

TEST_F(ZQueryMySQLTest, InsertAppendAndDeleteWriteAtOnce) {
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  Query->Append();
  Query->FieldByName("id")->SetAsInteger(4);
  Query->FieldByName("name")->SetAsString("duda");
  Query->Post();
  EXPECT_EQ(Names(), (std::vector<std::string>{"ana", "Bia", "caio", "duda"}));
  EXPECT_EQ(CountRows(), 4);
  Query->First();
  // After a delete the next row becomes current, so 'Bia' shows without a move.
  Query->Delete();
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "Bia");
  EXPECT_EQ(CountRows(), 3);
  EXPECT_EQ(CountRows("id = 1"), 0);
}

TEST_F(ZQueryMySQLTest, ExecSqlRunsStatementsWithoutRowsAndClosesAnOpenDataset) {
  Open("SELECT * FROM ds_query_t");
  // The changed text already closes the open dataset, and ExecSQL leaves it closed. Ids 2 and 3
  // meet the condition, so two rows are affected and one stays.
  Query->SQL().SetText("DELETE FROM ds_query_t WHERE id >= :min");
  Query->ParamByName("min").SetAsInteger(2);
  Query->ExecSQL();
  EXPECT_FALSE(Query->Active());
  EXPECT_EQ(Query->RowsAffected(), 2);
  EXPECT_EQ(CountRows(), 1);
}

TEST_F(ZQueryMySQLTest, WithoutConnectionOrSqlOpeningFailsClearly) {
  // This query has no connection, so opening it must raise with that reason and leave it closed.
  TZQuery Lone;
  Lone.SQL().SetText("SELECT 1");
  try {
    Lone.Open();
    FAIL();
  } catch (const EZDatabaseError& E) {
    EXPECT_STREQ(E.what(), "Database connection component is not assigned");
  }
  EXPECT_FALSE(Lone.Active());
  // The other case: the connection is there but the text is empty.
  Query->SQL().Clear();
  EXPECT_THROW(Query->Open(), EZDatabaseError);
}

TEST_F(ZQueryMySQLTest, ADisconnectedConnectionIsConnectedOnOpenAndDisconnectClosesTheQuery) {
  Connection->Disconnect();
  // Opening connects the connection on its own, so the caller need not do it first.
  Open("SELECT * FROM ds_query_t");
  EXPECT_TRUE(Connection->Connected());
  // Disconnecting closes the query but leaves its text and its connection set, so the next Open
  // alone connects again and reads the three rows.
  Connection->Disconnect();
  EXPECT_FALSE(Query->Active());
  Query->Open();
  EXPECT_EQ(Query->RecordCount(), 3);
}

TEST_F(ZQueryMySQLTest, FiltersHideRowsAndLocateSeesOnlyVisibleOnes) {
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  Query->SetFilter("id >= 2");
  Query->SetFiltered(true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Bia", "caio"}));
  // Row 1 exists but is hidden, so the search misses it. Record numbers count visible rows too: id
  // 3 is number 2 here.
  EXPECT_FALSE(Query->Locate("id", Variant(1), 0));
  EXPECT_TRUE(Query->Locate("id", Variant(3), 0));
  EXPECT_EQ(Query->RecNo(), 2);
  Query->SetFiltered(false);
  EXPECT_EQ(Query->RecordCount(), 3);
  int Calls = 0;
  Query->OnFilterRecord = [&](TDataSet* D, bool& Accept) {
    ++Calls;
    // Accept is set before the exception is thrown, so row 3 already has its answer, true, when
    // the handler fails. That is why 'caio' stays visible at the end.
    Accept = D->FieldByName("name")->AsString() != "ana";
    if (D->FieldByName("id")->AsInteger() == 3) throw Exception("handler failed");
  };
  // The text filter is emptied so that the event alone decides which rows show.
  Query->SetFilter("");
  // Without a handler of the program the event's exception reaches the caller.
  EXPECT_THROW(Query->SetFiltered(true), Exception);
  Query->SetFiltered(false);
  // With one, the handler gets it, and the row keeps the decision as it stood.
  std::vector<std::string> Reported;
  // The handler belongs to no single dataset, so it checks which one reports. It returns normally
  // after noting the message, which lets filtering go on with the remaining rows.
  SetDataSetExceptionHandler([&](TDataSet* D, std::exception_ptr E) {
    EXPECT_EQ(D, Query.get());
    try {
      std::rethrow_exception(E);
    } catch (const std::exception& Error) {
      Reported.push_back(Error.what());
    }
  });
  Calls = 0;
  Query->SetFiltered(true);
  // The handler refers to local variables of this test, so it is taken off as soon as the
  // filtering is done and cannot be called after they are gone.
  SetDataSetExceptionHandler(nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Bia", "caio"}));
  // One call for each row in all: the walk by Names did not ask the event again.
  EXPECT_EQ(Calls, 3);
  EXPECT_EQ(Reported, std::vector<std::string>{"handler failed"});
}

// Forward-only reading, on a result the server streams (nothing can be read
// again) and on one the client stores.
TEST_F(ZQueryMySQLTest, AForwardOnlyQueryReadsOnceInOrderAndRefusesToGoBack) {
  for (const char* UseResult : {"true", "false"}) {
    SCOPED_TRACE(std::string("useresult=") + UseResult);
    // A new query for each round, so the useresult property, the event and the filter of the
    // former round do not carry over.
    Query = std::make_unique<TZQuery>();
    Query->SetConnection(Connection.get());
    Query->Properties().Add(std::string("useresult=") + UseResult);
    Query->SetUniDirectional(true);
    Open("SELECT id, name, price, born FROM ds_query_t ORDER BY id");
    // The mode is fixed while the query is open; it can only be chosen before Open.
    EXPECT_THROW(Query->SetUniDirectional(false), EDatabaseError);
    // No row cache behind it, so nothing to edit.
    EXPECT_EQ(Supports<IZCachedResultSet>(Query->DbcResultSet()), nullptr);
    EXPECT_FALSE(Query->CanModify());
    EXPECT_THROW(Query->Edit(), EDatabaseError);
    // Not yet moved: First reads the first row again.
    Query->First();
    EXPECT_EQ(Query->FieldByName("name")->AsString(), "ana");
    EXPECT_EQ(Query->RecordCount(), 1);  // only what was read
    Query->Next();
    EXPECT_EQ(Query->FieldByName("name")->AsString(), "Bia");
    // Moving back is refused, and the record stays.
    for (auto Back : {+[](TZQuery& Q) { Q.Prior(); }, +[](TZQuery& Q) { Q.First(); }}) {
      // Both ways of going back must raise and must leave the current record alone, so each
      // attempt is followed by a check that 'Bia' still shows.
      try {
        Back(*Query);
        ADD_FAILURE() << "no exception";
      } catch (const EZDatabaseError& E) {
        EXPECT_STREQ(E.what(), "Operation is not allowed in FORWARD ONLY mode");
      }
      EXPECT_FALSE(Query->IsEmpty());
      EXPECT_EQ(Query->FieldByName("name")->AsString(), "Bia");
    }
    // The last record would be read by stepping back from past the end.
    EXPECT_THROW(Query->Last(), EDatabaseError);
    EXPECT_EQ(Query->FieldByName("name")->AsString(), "Bia");
    // Its old value is the value itself.
    const TDataSetState Former = Query->SetTempState(dsOldValue);
    const std::string Old = Query->FieldByName("name")->AsString();
    // Restored before anything is compared, since every field read depends on the state: left in
    // dsOldValue, the reads below would ask for old values.
    Query->RestoreState(Former);
    EXPECT_EQ(Old, "Bia");
    std::vector<std::string> Rest;
    // 'Bia' has been read already, so the loop begins with Next, and 'caio' is all that is left.
    for (Query->Next(); !Query->Eof(); Query->Next()) Rest.push_back(Query->FieldByName("name")->AsString());
    EXPECT_EQ(Rest, std::vector<std::string>{"caio"});
    Query->Next();
    EXPECT_TRUE(Query->Eof());
    // Past the last row, the last record stays on show with its values.
    EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 3);
    EXPECT_EQ(Query->FieldByName("name")->AsString(), "caio");
    EXPECT_TRUE(Query->FieldByName("price")->IsNull());
    EXPECT_EQ(Query->FieldByName("born")->AsDateTime(), EncodeDateTime(1999, 12, 31, 23, 59, 59, 0));
    Query->Close();

    // A filter event reads each row once as it arrives.
    std::vector<int> Seen;
    Query->OnFilterRecord = [&](TDataSet* D, bool& Accept) {
      // The ids are noted as the event sees them, which makes a second call for the same row
      // visible as a repeated number.
      Seen.push_back(D->FieldByName("id")->AsInteger());
      Accept = D->FieldByName("id")->AsInteger() != 2;
    };
    Query->SetFiltered(true);
    Query->Open();
    std::vector<std::string> Visible;
    // No First here: the loop takes the rows from where Open left the query, which is the only
    // direction this mode reads in.
    for (; !Query->Eof(); Query->Next()) Visible.push_back(Query->FieldByName("name")->AsString());
    EXPECT_EQ(Visible, (std::vector<std::string>{"ana", "caio"}));
    // Id 2 went through the event although it is not among the visible rows, so the event ran
    // three times for two rows shown.
    EXPECT_EQ(Seen, (std::vector<int>{1, 2, 3}));
    Query->Close();

    // The next row filtered out, the record on show keeps its values.
    Query->OnFilterRecord = [](TDataSet* D, bool& Accept) { Accept = D->FieldByName("id")->AsInteger() != 3; };
    Query->Open();
    // The first Next shows 'Bia'. The second reads id 3, which the filter refuses, and finds no
    // row after it, so the query is at Eof. Reading id 3 must not have overwritten the record on
    // show: its price is NULL and its born is set, the opposite of the row 2 values checked here.
    Query->Next();
    Query->Next();
    EXPECT_TRUE(Query->Eof());
    EXPECT_EQ(Query->FieldByName("name")->AsString(), "Bia");
    EXPECT_DOUBLE_EQ(Query->FieldByName("price")->AsFloat(), 2.25);
    EXPECT_TRUE(Query->FieldByName("born")->IsNull());
    Query->Close();
  }
}

TEST_F(ZQueryMySQLTest, SortsByFieldsWithTheirDirectionsAndRestoresTheFetchOrder) {
  // In lower case all names compare by their letters alone, so the expected order does not depend
  // on how the user's locale places capitals.
  Connection->ExecuteDirect("UPDATE ds_query_t SET name = 'bia' WHERE id = 2");
  // A second 'ana' makes two equal names, so the id in the sort list has something to decide.
  Connection->ExecuteDirect("INSERT INTO ds_query_t (id, name) VALUES (4, 'ana')");
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  Query->SetSortedFields("name desc, id asc");
  // One field goes down and the other up, so neither an ascending nor a descending sort type would
  // describe the order.
  EXPECT_EQ(Query->SortType(), stIgnored);
  std::vector<int> Ids;
  for (Query->First(); !Query->Eof(); Query->Next()) Ids.push_back(Query->FieldByName("id")->AsInteger());
  // Names descending give caio and bia, then the two rows named ana by ascending id: 3, 2, 1, 4.
  EXPECT_EQ(Ids, (std::vector<int>{3, 2, 1, 4}));
  // The index names and the sorted fields are one setting: a name given without a direction is
  // read back with its default, "name Asc".
  Query->SetIndexFieldNames("name");
  EXPECT_EQ(Query->IndexFieldNames(), "name Asc");
  Query->SetReadOnly(true);
  Query->Close();
  Query->Open();
  Query->SetSortedFields("id desc");
  EXPECT_EQ(Query->Fields()[0]->AsInteger(), 1);  // the current row stays current
  // First goes to the start of the sorted order, where the highest id now stands.
  Query->First();
  EXPECT_EQ(Query->Fields()[0]->AsInteger(), 4);
  // An empty list ends the sort and brings back the order in which the rows were fetched.
  Query->SetSortedFields("");
  Ids.clear();
  for (Query->First(); !Query->Eof(); Query->Next()) Ids.push_back(Query->FieldByName("id")->AsInteger());
  EXPECT_EQ(Ids, (std::vector<int>{1, 2, 3, 4}));
}

// Integer, 64-bit and double columns with NULLs, extremes and equal keys,
// sorted by the dataset in either direction (the rows read where the
// stored result keeps them), in the order the server's
// ORDER BY gives (NULL first ascending, last descending; each sort starts
// from the fetch order by id, so equal keys stay in id order), also after a
// posted edit changed a key.
TEST_F(ZQueryMySQLTest, SortsNumbersAsTheServerOrdersThem) {
  Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_query_n");
  // One column of each number type the sort handles, all of them nullable: the rows hold both ends
  // of the BIGINT range, very large and very small doubles, and repeated keys.
  Connection->ExecuteDirect(
      "CREATE TABLE ds_query_n (id INT NOT NULL PRIMARY KEY, big BIGINT, amount DOUBLE, grp INT)");
  Connection->ExecuteDirect(
      "INSERT INTO ds_query_n VALUES (1,10,2.5,3),(2,NULL,-1.25,NULL),(3,-7,2.5,1),"
      "(4,9223372036854775807,NULL,3),(5,-9223372036854775808,0,1),(6,10,-0.5,NULL),(7,0,1e300,3),"
      "(8,-1,-1e-300,1)");
  // The id is added because a server may return equal keys in any order. With it the answer is
  // definite and matches ties that keep the dataset's fetch order.
  const auto ServerOrder = [&](const std::string& OrderBy) {
    return ServerIds("SELECT id FROM ds_query_n ORDER BY " + OrderBy + ", id");
  };
  const char* Orders[] = {"big",       "big desc",  "amount",  "amount desc", "grp, amount desc",
                          "grp desc, big", "grp, big desc, amount"};
  Open("SELECT id, big, amount, grp FROM ds_query_n ORDER BY id");
  for (const char* Order : Orders) {
    SCOPED_TRACE(Order);
    // Without this reset the new sort would begin from the order of the one before, and equal keys
    // would keep that order instead of the order by id.
    Query->SetSortedFields("");
    Query->SetSortedFields(Order);
    EXPECT_EQ(DatasetIds(), ServerOrder(Order));
  }
  ASSERT_TRUE(Query->Locate("id", Variant(3), 0));
  Query->Edit();
  // Row 3 was tied with row 1 at 2.5 and now has the smallest amount. Its big goes from -7 to 11,
  // past every value but the maximum, so the row has to move in both orders.
  Query->FieldByName("amount")->SetAsFloat(-100);
  Query->FieldByName("big")->SetAsFloat(11);
  Query->Post();
  for (const char* Order : Orders) {
    SCOPED_TRACE(std::string("after the edit: ") + Order);
    Query->SetSortedFields("");
    Query->SetSortedFields(Order);
    EXPECT_EQ(DatasetIds(), ServerOrder(Order));
  }
  Query->Close();
  Connection->ExecuteDirect("DROP TABLE ds_query_n");
}

// Text sorts and compares by the user's locale (its accents, case, symbols
// and scripts), in the sort and the filter alike, NULL before every text.
// MariaDB has no collation of ICU's locales: the server gives the rows and
// their texts, and the locale's own comparison orders them.
TEST_F(ZQueryMySQLTest, SortsAndFiltersTextByTheUsersLocale) {
  Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_query_s");
  Connection->ExecuteDirect(
      "CREATE TABLE ds_query_s (id INT NOT NULL PRIMARY KEY, "
      "s VARCHAR(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin)");
  Connection->ExecuteDirect(
      "INSERT INTO ds_query_s VALUES (1,'e'),(2,'\xC3\xA9'),(3,'f'),(4,'E'),(5,'~'),(6,'\xE6\x97\xA5'),"
      "(7,'\xC3\x9F'),(8,'t'),(9,'a '),(10,'a'),(11,''),(12,'Z'),(13,'_'),(14,'\xC3\x89-'),(15,NULL),"
      "(16,'\xF0\x9F\x98\x80'),(17,'\xEF\xBD\x81')");
  // The optional keeps the NULL of row 15 apart from the empty text of row 11; they sort to
  // different places, and a filter treats them differently.
  std::vector<std::pair<int, std::optional<std::string>>> Rows;
  {
    TZQuery Server;
    Server.SetConnection(Connection.get());
    Server.SQL().SetText("SELECT id, s FROM ds_query_s ORDER BY id");
    Server.Open();
    for (; !Server.Eof(); Server.Next())
      Rows.emplace_back(Server.FieldByName("id")->AsInteger(),
                        Server.FieldByName("s")->IsNull() ? std::nullopt
                                                          : std::optional(Server.FieldByName("s")->AsString()));
  }
  // NULL first ascending and last descending; ties by id.
  const auto Ordered = [&](bool Descending) {
    auto Sorted = Rows;
    std::stable_sort(Sorted.begin(), Sorted.end(), [&](const auto& A, const auto& B) {
      // When either text is missing, A goes first only if exactly one of them is NULL and it is on
      // the right side for the direction. Two NULLs compare as equal, which the sort needs for a
      // consistent order.
      if (!A.second || !B.second) return Descending ? A.second && !B.second : !A.second && B.second;
      const int C = UserLocaleCompare(*A.second, *B.second);
      return Descending ? C > 0 : C < 0;
    });
    std::vector<int> Out;
    for (const auto& Row : Sorted) Out.push_back(Row.first);
    return Out;
  };
  Open("SELECT id, s FROM ds_query_s ORDER BY id");
  Query->SetSortedFields("s, id");
  EXPECT_EQ(DatasetIds(), Ordered(false)) << UserLocaleTag();
  Query->SetSortedFields("s DESC, id");
  EXPECT_EQ(DatasetIds(), Ordered(true)) << UserLocaleTag();
  Query->SetSortedFields("");
  // Each filter: s against a literal, with the signs of the comparison the
  // locale must give for the rows it keeps.
  const struct {
    const char* Filter;
    const char* Literal;
    // The signs are those of s against Literal, whichever side the filter writes it on: a filter
    // with the literal first and a > keeps the rows whose s is smaller, sign -1. They are matched
    // as exact numbers, so UserLocaleCompare has to answer with -1, 0 or 1.
    std::vector<int> Signs;
  } Filters[] = {
      {"s >= ''", "", {0, 1}},           {"s > ''", "", {1}},
      {"s >= '\xC3\xA9'", "\xC3\xA9", {0, 1}}, {"s < 'f'", "f", {-1}},
      {"s > '~'", "~", {1}},             {"'\xC3\x89-' > s", "\xC3\x89-", {-1}},
      {"s < '\xEF\xBD\x81'", "\xEF\xBD\x81", {-1}}, {"s <= 'a'", "a", {-1, 0}},
  };
  for (const auto& Case : Filters) {
    std::vector<int> Expected;
    for (const auto& [Id, Text] : Rows)
      if (Text && std::count(Case.Signs.begin(), Case.Signs.end(), UserLocaleCompare(*Text, Case.Literal)) > 0)
        Expected.push_back(Id);
    // The NULL row is excluded in the filter because Expected has only rows with a text; what a
    // comparison with NULL gives is not the question here.
    Query->SetFilter(std::string("s IS NOT NULL AND ") + Case.Filter);
    Query->SetFiltered(true);
    EXPECT_EQ(DatasetIds(), Expected) << Case.Filter << " in " << UserLocaleTag();
    Query->SetFiltered(false);
  }
  Query->Close();
  Connection->ExecuteDirect("DROP TABLE ds_query_s");
}

TEST_F(ZQueryMySQLTest, ADetailFollowsItsMasterRow) {
  // The source is declared before the detail that points to it, so the detail is destroyed first.
  TDataSource Source(nullptr);
  TZQuery Detail;
  OpenDetail(Detail, Source, "(1,1,'a1'),(2,1,'a2'),(3,2,'b1')");
  // The master rows 1, 2 and 3 have two, one and no details, so each move must give another count,
  // down to an empty detail that raises nothing.
  EXPECT_EQ(Detail.RecordCount(), 2);
  Query->Next();
  EXPECT_EQ(Detail.RecordCount(), 1);
  EXPECT_EQ(Detail.FieldByName("item")->AsString(), "b1");
  Query->Next();
  EXPECT_EQ(Detail.RecordCount(), 0);
  Detail.Close();
  Connection->ExecuteDirect("DROP TABLE ds_query_d");
}

// A detail whose parameters follow the master is read again at every change
// of the master's record, which would drop its pending cached updates: the
// master's move is refused before it happens (the master stays, the detail
// keeps the master's rows and its edits, the error says why), and goes once
// the updates are applied.
TEST_F(ZQueryMySQLTest, AMasterStaysWhileItsParameterLinkedDetailHoldsCachedUpdates) {
  Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_query_d");
  Connection->ExecuteDirect("CREATE TABLE ds_query_d (id INT PRIMARY KEY, master_id INT, item VARCHAR(20))");
  Connection->ExecuteDirect("INSERT INTO ds_query_d VALUES (1,1,'a1'),(2,1,'a2'),(3,2,'b1')");
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  TDataSource Source(nullptr);
  Source.SetDataSet(Query.get());
  TZQuery Detail;
  Detail.SetConnection(Connection.get());
  // Here the link is the parameter :id, filled from the master's field of that name, so a move of
  // the master means running the detail's SQL again. OpenDetail links by fields instead and would
  // not show this behaviour.
  Detail.SQL().SetText("SELECT * FROM ds_query_d WHERE master_id = :id ORDER BY id");
  Detail.SetDataSource(&Source);
  Detail.SetCachedUpdates(true);
  Detail.Open();
  // Checks the master's place and the detail's rows together. The walk leaves Detail at its end,
  // so whoever edits next has to choose a row first.
  auto ExpectDetailOfMaster = [&](int MasterId, int Rows) {
    EXPECT_EQ(Query->FieldByName("id")->AsInteger(), MasterId);
    EXPECT_EQ(Detail.RecordCount(), Rows);
    for (Detail.First(); !Detail.Eof(); Detail.Next())
      EXPECT_EQ(Detail.FieldByName("master_id")->AsInteger(), MasterId);
  };
  const std::vector<std::function<void()>> Moves{[&] { Query->Next(); }, [&] { Query->Last(); },
                                                 [&] { Query->Refresh(); },
                                                 [&] { Query->Locate("id", Variant(2), 0); }};
  // An edit posted into the cache, and one still in progress (posted by the
  // master's move, then refused the same way).
  for (bool PostFirst : {true, false}) {
    SCOPED_TRACE(PostFirst ? "posted edit" : "edit in progress");
    // Back to the first detail row, since the checks of the former round ended past the last one.
    Detail.First();
    Detail.Edit();
    // In the second round the edit is left open. The first move posts it into the cache before
    // being refused, so the moves after it meet a posted change.
    Detail.FieldByName("item")->SetAsString(PostFirst ? "posted" : "in progress");
    if (PostFirst) Detail.Post();
    for (const auto& Move : Moves) {
      try {
        Move();
        // Only notes the failure and goes on, so the remaining moves are still tried.
        ADD_FAILURE() << "the master moved away from the detail's cached updates";
      } catch (const EDatabaseError& E) {
        EXPECT_NE(std::string(E.what()).find("cached updates"), std::string::npos) << E.what();
      }
      // A refused move must leave no trace: the master is on row 1 as before, with its two detail
      // rows and the update still pending.
      ExpectDetailOfMaster(1, 2);
      EXPECT_TRUE(Detail.UpdatesPending());
    }
  }
  Detail.First();
  EXPECT_EQ(Detail.FieldByName("item")->AsString(), "in progress");
  // Once written, the updates no longer hold the master back, and Next reaches row 2 with its
  // single detail.
  Detail.ApplyUpdates();
  Query->Next();
  ExpectDetailOfMaster(2, 1);
  Detail.Close();
  TZQuery Check;
  Check.SetConnection(Connection.get());
  // The edit left in progress in the second round is the one that reached the server, replacing
  // the text posted in the first.
  Check.SQL().SetText("SELECT COUNT(*) FROM ds_query_d WHERE id = 1 AND item = 'in progress'");
  Check.Open();
  EXPECT_EQ(Check.Fields()[0]->AsInteger(), 1);
  Check.Close();
  Connection->ExecuteDirect("DROP TABLE ds_query_d");
}

TEST_F(ZQueryMySQLTest, CachedUpdatesWaitForApplyUpdatesAndAreDoneInAutoCommitMode) {
  Query->SetCachedUpdates(true);
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  Query->Edit();
  Query->FieldByName("name")->SetAsString("cached");
  // With cached updates on, Post ends the edit in the dataset only; the server still has the old
  // name until ApplyUpdates.
  Query->Post();
  EXPECT_TRUE(Query->UpdatesPending());
  EXPECT_EQ(CountRows("name = 'cached'"), 0);
  Query->ApplyUpdates();
  EXPECT_EQ(CountRows("name = 'cached'"), 1);
  // Written in auto-commit mode: nothing stays pending to be written twice.
  EXPECT_FALSE(Query->UpdatesPending());
  // The row is changed behind the dataset. If the second ApplyUpdates sent the old change again,
  // it would overwrite this name.
  Connection->ExecuteDirect("UPDATE ds_query_t SET name = 'changed meanwhile' WHERE id = 1");
  Query->ApplyUpdates();
  EXPECT_EQ(CountRows("name = 'changed meanwhile'"), 1);
}

TEST_F(ZQueryMySQLTest, CachedUpdatesWrittenInATransactionStayPendingUntilCommitted) {
  for (TZTransactIsolationLevel Level : {tiReadCommitted, tiSerializable, tiRepeatableRead}) {
    // The level is chosen while disconnected, so the new session starts with it. All three levels
    // must behave alike.
    Connection->Disconnect();
    Connection->SetTransactIsolationLevel(Level);
    Connection->Connect();
    Query->SetCachedUpdates(true);
    Open("SELECT id, name FROM ds_query_t ORDER BY id");
    Query->Edit();
    Query->FieldByName("name")->SetAsString("in auto-commit");
    Query->Post();
    Query->ApplyUpdates();
    EXPECT_FALSE(Query->UpdatesPending()) << Level;

    Connection->StartTransaction();
    Query->Edit();
    Query->FieldByName("name")->SetAsString("in transaction");
    Query->Post();
    Query->ApplyUpdates();
    // The rows are written but not committed, so they stay pending: should the transaction be
    // undone, the cache still knows what has to be written again.
    EXPECT_TRUE(Query->UpdatesPending()) << Level;
    Connection->Rollback();
    EXPECT_EQ(CountRows("name = 'in transaction'"), 0) << Level;
    // After the rollback nobody will apply this change again, so the pending mark is cleared by
    // hand and the next round starts with nothing waiting.
    Query->CommitUpdates();
    EXPECT_FALSE(Query->UpdatesPending()) << Level;
    Query->Close();
  }
}

TEST_F(ZQueryMySQLTest, CancelUpdatesRestoresEditedRowsAndDropsInsertedOnes) {
  Query->SetCachedUpdates(true);
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  Query->Edit();
  Query->FieldByName("name")->SetAsString("edited");
  Query->Post();
  Query->Append();
  Query->FieldByName("id")->SetAsInteger(9);
  Query->FieldByName("name")->SetAsString("inserted");
  Query->Post();
  // The inserted row counts in the dataset although the server does not have it yet.
  EXPECT_EQ(Query->RecordCount(), 4);
  // One call undoes both kinds of change: row 1 gets its name back and row 9 disappears. The
  // server's count never moved from three.
  Query->CancelUpdates();
  EXPECT_FALSE(Query->UpdatesPending());
  EXPECT_EQ(Names(), (std::vector<std::string>{"ana", "Bia", "caio"}));
  EXPECT_EQ(CountRows(), 3);
}

TEST_F(ZQueryMySQLTest, SwitchingCachedUpdatesOffWritesThePendingOnes) {
  Query->SetCachedUpdates(true);
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  // The delete waits in the cache, so the server still has three rows until the mode is switched
  // off.
  Query->Delete();
  EXPECT_EQ(CountRows(), 3);
  Query->SetCachedUpdates(false);
  EXPECT_EQ(CountRows(), 2);
  EXPECT_FALSE(Query->UpdatesPending());
}

// A keyless MyISAM table whose stamps keep microseconds: none of its rows
// can be found alone, so a cached edit of one is refused when cached
// updates are switched off. The insert pending before it is written, the
// edit stays pending and the updates stay cached, so the next post waits in
// the cache instead of meeting the refused edit first.
TEST_F(ZQueryMySQLTest, ARefusedSwitchOffKeepsTheUpdatesCached) {
  Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_query_m");
  Connection->ExecuteDirect("CREATE TABLE ds_query_m (id INT, stamp DATETIME(6)) ENGINE=MyISAM");
  Connection->ExecuteDirect(
      "INSERT INTO ds_query_m VALUES (1, '2024-01-02 03:04:05.123456'), (2, '2024-01-02 03:04:05.654321')");
  // Fills in only the id, so stamp stays NULL. Whether the post writes at once or waits depends on
  // the mode of the query at that moment.
  const auto Append = [this](int Id) {
    Query->Append();
    Query->FieldByName("id")->SetAsInteger(Id);
    Query->Post();
  };
  Query->SetCachedUpdates(true);
  Open("SELECT id, stamp FROM ds_query_m ORDER BY id");
  // Appended before the edit, so it comes first among the pending updates and is written before
  // the edit is refused.
  Append(3);
  Query->First();
  Query->Edit();
  Query->FieldByName("id")->SetAsInteger(10);
  Query->Post();
  try {
    Query->SetCachedUpdates(false);
    ADD_FAILURE() << "the edit of a row no condition finds alone was written";
  } catch (const EZDatabaseError& E) {
    // The message has to name the column that makes the row impossible to find, so that the user
    // can tell why.
    EXPECT_NE(std::string(E.what()).find("column stamp"), std::string::npos) << E.what();
  }
  EXPECT_TRUE(Query->CachedUpdates());
  EXPECT_TRUE(Query->UpdatesPending());
  // Id 3 is there and id 10 is not: the insert was written and the edit refused. MyISAM has no
  // transactions, so the written insert stays although the switch failed.
  EXPECT_EQ(ServerIds("SELECT id FROM ds_query_m ORDER BY id"), (std::vector<int>{1, 2, 3}));
  // The updates are still cached, so this post meets no refusal, and the server's rows stay as
  // they were.
  EXPECT_NO_THROW(Append(5));
  EXPECT_EQ(ServerIds("SELECT id FROM ds_query_m ORDER BY id"), (std::vector<int>{1, 2, 3}));
  ASSERT_TRUE(Query->Locate("id", Variant(10), 0));
  // Taking back the refused edit leaves only the insert of 5 to write, so the switch now succeeds.
  // Id 3 appears once in the result, so it was not sent a second time.
  Query->RevertRecord();
  Query->SetCachedUpdates(false);
  EXPECT_FALSE(Query->UpdatesPending());
  EXPECT_EQ(ServerIds("SELECT id FROM ds_query_m ORDER BY id"), (std::vector<int>{1, 2, 3, 5}));
  Query->Close();
  Connection->ExecuteDirect("DROP TABLE ds_query_m");
}

TEST_F(ZQueryMySQLTest, OldValuesShowTheRowBeforeItsPendingChange) {
  Query->SetCachedUpdates(true);
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  Query->Edit();
  Query->FieldByName("name")->SetAsString("new");
  Query->Post();
  // In the state dsOldValue a field reads the row as it was before its pending change. The former
  // state is kept and put back, after which the same field gives 'new' again.
  const TDataSetState Former = Query->SetTempState(dsOldValue);
  const std::string Old = Query->FieldByName("name")->AsString();
  Query->RestoreState(Former);
  EXPECT_EQ(Old, "ana");
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "new");
  EXPECT_EQ(Query->UpdateStatus(), usModified);
  Query->CancelUpdates();
}

TEST_F(ZQueryMySQLTest, ChangingUpdateModeClosesAndAReadOnlyQueryRefusesEdits) {
  Open("SELECT id, name FROM ds_query_t");
  // A changed update mode closes the query, so it has to be opened again before use.
  Query->SetUpdateMode(umUpdateAll);
  EXPECT_FALSE(Query->Active());
  Query->SetReadOnly(true);
  Query->Open();
  EXPECT_THROW(Query->Edit(), EDatabaseError);
  // Setting a field is refused as well, so a caller cannot change the record by leaving out Edit.
  EXPECT_THROW(Query->FieldByName("name")->SetAsString("x"), EDatabaseError);
}

TEST_F(ZQueryMySQLTest, ASequenceThatCannotBeReachedFailsThePostInsteadOfWritingKeyZero) {
  TZSequence Sequence;
  Sequence.SetSequenceName("ds_query_seq");
  Connection->Disconnect();  // MySQL has no sequence object: the component meets that at first use
  Sequence.SetConnection(Connection.get());
  Query->SetSequence(&Sequence);
  Query->SetSequenceField("id");
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  Query->Append();
  Query->FieldByName("name")->SetAsString("no key");
  // The id was left empty, so the post asks the sequence for it. The failure must stop the insert
  // and leave the new row in dsInsert.
  EXPECT_ANY_THROW(Query->Post());
  EXPECT_EQ(Query->State(), dsInsert);
  Query->Cancel();
  // A row with key 0 would mean that the insert went out without the key it needed.
  EXPECT_EQ(CountRows("id = 0"), 0);
  // A key given by hand is kept without asking the sequence.
  Query->Append();
  Query->FieldByName("id")->SetAsInteger(50);
  Query->FieldByName("name")->SetAsString("manual");
  Query->Post();
  EXPECT_EQ(CountRows("id = 50"), 1);
}

TEST_F(ZQueryMySQLTest, SettingTheSameSqlKeepsTheQueryOpenAndRefreshKeepsTheRow) {
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  Query->Next();
  Query->SQL().SetText(Query->SQL().Text());
  EXPECT_TRUE(Query->Active());
  // Changes a column the query does not select, and in another row, so all the fields of row 2
  // still match when the refresh looks for it.
  Connection->ExecuteDirect("UPDATE ds_query_t SET price = 7 WHERE id = 3");
  Query->Refresh();  // found again by all its data fields
  EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 2);
  // With a key named in the properties, a row whose other fields changed is found again.
  Query->Properties().Add("KeyFields=id");
  // The name no longer matches, so a search by all fields would miss the row; the id alone still
  // finds it.
  Connection->ExecuteDirect("UPDATE ds_query_t SET name = 'refreshed' WHERE id = 2");
  // The refresh scrolls once itself and once more as it finds the row again.
  std::vector<std::string> Scrolls;
  Query->BeforeScroll = [&](TDataSet* D) { Scrolls.push_back("before " + D->FieldByName("id")->AsString()); };
  Query->AfterScroll = [&](TDataSet* D) { Scrolls.push_back("after " + D->FieldByName("id")->AsString()); };
  Query->Refresh();
  EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 2);
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "refreshed");
  EXPECT_EQ(Scrolls, (std::vector<std::string>{"before 2", "before 2", "after 2"}));
  // A row gone is not found again: after the search the refresh scrolls to
  // where the cursor lands.
  Connection->ExecuteDirect("DELETE FROM ds_query_t WHERE id = 2");
  // Emptied so that the four entries counted below belong to this refresh alone.
  Scrolls.clear();
  Query->Refresh();
  ASSERT_EQ(Scrolls.size(), 4u);
  // rfind with position 0 asks whether the text starts with these words. The id after them is left
  // out, since the test does not fix which row the cursor lands on.
  EXPECT_EQ(Scrolls[2].rfind("before ", 0), 0u);
  EXPECT_EQ(Scrolls[3].rfind("after ", 0), 0u);
}

TEST_F(ZQueryMySQLTest, UnsignedBigIntegersKeepTheirValue) {
  Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_query_b");
  Connection->ExecuteDirect(
      "CREATE TABLE ds_query_b (id INT PRIMARY KEY, big BIGINT UNSIGNED, u INT UNSIGNED)");
  // 4294967295 is 2^32 - 1; squeezed into a signed 32-bit integer it would read as -1.
  Connection->ExecuteDirect("INSERT INTO ds_query_b VALUES (1, 4294967295, 4294967295)");
  Open("SELECT * FROM ds_query_b");
  EXPECT_EQ(Query->FieldByName("big")->AsLargeInt(), 4294967295LL);
  EXPECT_EQ(Query->FieldByName("u")->AsLargeInt(), 4294967295LL);
  EXPECT_EQ(Query->FieldByName("u")->AsString(), "4294967295");
  Query->Edit();
  // 4000000000 is above the signed 32-bit maximum of 2147483647, so the write needs the wider
  // value as much as the read does.
  Query->FieldByName("u")->SetAsLargeInt(4000000000LL);
  Query->Post();
  EXPECT_EQ(CountRows(), 3);
  // Closed and opened again, so the value checked next comes from the server and not from the row
  // just edited.
  Query->Close();
  Query->Open();
  EXPECT_EQ(Query->FieldByName("u")->AsLargeInt(), 4000000000LL);
  Query->Close();
  Connection->ExecuteDirect("DROP TABLE ds_query_b");
}

// A BIGINT UNSIGNED beyond 2^63 - 1 is no 64-bit field value: the query
// opens, the other rows read and edit, and that value's read, a filter and
// a sort over it raise instead of giving a wrapped number.
TEST_F(ZQueryMySQLTest, UnsignedBigIntegerBeyondTheSignedRangeRaisesOnItsRead) {
  Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_query_b");
  Connection->ExecuteDirect("CREATE TABLE ds_query_b (id INT PRIMARY KEY, big BIGINT UNSIGNED)");
  // Row 1 holds 2^63 - 1, the largest value that fits a signed 64-bit field. Row 2 holds 2^64 - 1,
  // which would wrap to -1.
  Connection->ExecuteDirect("INSERT INTO ds_query_b VALUES (1, 9223372036854775807), (2, 18446744073709551615)");
  Open("SELECT * FROM ds_query_b ORDER BY id");
  EXPECT_EQ(Query->FieldByName("big")->AsLargeInt(), 9223372036854775807LL);
  ASSERT_TRUE(Query->Locate("id", Variant(2), 0));
  EXPECT_THROW(Query->FieldByName("big")->AsLargeInt(), std::exception);
  EXPECT_THROW(Query->FieldByName("big")->AsString(), std::exception);
  // Setting the text and switching the filter on are both inside the check, since the value is
  // read only when rows are filtered.
  EXPECT_THROW(Query->SetFilter("big > 0"); Query->SetFiltered(true), std::exception);
  // Switched off again so that the following steps see all the rows.
  Query->SetFiltered(false);
  // A refused sort leaves the order as it was: an edit posted after it does
  // not sort by the value again.
  EXPECT_THROW(Query->SetSortedFields("big"), std::exception);
  // The refused sort must not stay behind as the query's order.
  EXPECT_EQ(Query->IndexFieldNames(), "");
  ASSERT_TRUE(Query->Locate("id", Variant(1), 0));
  Query->Edit();
  Query->FieldByName("big")->SetAsLargeInt(5);
  Query->Post();
  Query->Close();
  Open("SELECT big FROM ds_query_b WHERE id = 1");
  EXPECT_EQ(Query->FieldByName("big")->AsLargeInt(), 5);
  Query->Close();
  Connection->ExecuteDirect("DROP TABLE ds_query_b");
}

TEST_F(ZQueryMySQLTest, CalculatedFieldsAreSearchedAndSortedThroughARowCopy) {
  Open("SELECT id, name FROM ds_query_t");
  // The first open fills the field definitions. The loop then creates lasting fields from them, so
  // id and name stand beside the calculated field when the query opens again.
  Query->Close();
  for (int I = 0; I < Query->FieldDefs().Count(); ++I)
    Query->FieldDefs()[I].CreateField(Query.get(), Query.get());
  auto* Twice = new TIntegerField(Query.get());
  Twice->SetFieldName("twice");
  Twice->SetFieldKind(fkCalculated);
  Twice->SetDataSet(Query.get());
  // The calculated field has no column behind it, so its value exists only once this event has run
  // for a record. Searching or sorting by it must run the event for rows other than the current
  // one: 4 belongs to id 2, and 6 to id 3.
  Query->OnCalcFields = [](TDataSet* D) {
    D->FieldByName("twice")->SetAsInteger(D->FieldByName("id")->AsInteger() * 2);
  };
  Query->Open();
  EXPECT_EQ(Twice->AsInteger(), 2);
  EXPECT_TRUE(Query->Locate("twice", Variant(4), 0));
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "Bia");
  EXPECT_EQ(Query->Lookup("twice", Variant(6), "name").AsString(), "caio");
  Query->SetSortedFields("twice desc");
  Query->First();
  EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 3);
  EXPECT_EQ(Twice->AsInteger(), 6);
}

// A calculated currency field takes a float as the decimal it was written
// as (0.00015 rounds half away from zero to 0.0002, where the binary value
// times 10,000 is 1.4999...), and refuses one beyond the currency range
// instead of storing a wrapped number.
TEST_F(ZQueryMySQLTest, ACalculatedCurrencyFieldTakesTheWrittenDecimalOrRefusesWhatItCannotHold) {
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  Query->Close();
  for (int I = 0; I < Query->FieldDefs().Count(); ++I)
    Query->FieldDefs()[I].CreateField(Query.get(), Query.get());
  auto* Price = new TCurrencyField(Query.get());
  Price->SetFieldName("price");
  Price->SetFieldKind(fkCalculated);
  Price->SetDataSet(Query.get());
  std::vector<std::string> Refused;
  Query->OnCalcFields = [&](TDataSet* D) {
    try {
      // A currency counts ten-thousandths in 64 bits: 1e15 would need 1e19, above the limit of
      // about 9.22e18. The exception is caught here so that the event can go on and set a value
      // that fits.
      D->FieldByName("price")->SetAsFloat(1e15);
    } catch (const EDatabaseError& E) {
      Refused.push_back(E.what());
    }
    D->FieldByName("price")->SetAsFloat(0.00015);
  };
  Query->Open();
  // A scaled value of 2 is 0.0002, the written 0.00015 rounded to four places.
  EXPECT_EQ(Price->AsCurrency(), Currency::FromScaled(2));
  // The test stops here if nothing was refused, because front() of an empty vector is undefined.
  ASSERT_FALSE(Refused.empty());
  EXPECT_NE(Refused.front().find("out of the range of a currency"), std::string::npos) << Refused.front();
}

TEST_F(ZQueryMySQLTest, LargeTextAndBinaryFieldsAreWrittenThroughTheirStreams) {
  Open("SELECT id, note, pic FROM ds_query_t ORDER BY id");
  Query->Edit();
  Query->FieldByName("note")->SetAsString("resposta com acentuação");
  Query->FieldByName("pic")->SetAsBytes(TBytes{9, 8, 7});
  Query->Post();
  EXPECT_EQ(Query->FieldByName("note")->AsString(), "resposta com acentuação");
  // Both values are compared on the server, so the accents and the raw bytes have to arrive there
  // unchanged.
  EXPECT_EQ(CountRows("note = 'resposta com acentuação' AND pic = X'090807'"), 1);
  Query->Edit();
  Query->FieldByName("note")->Clear();
  Query->Post();
  // Two rows: row 1, just cleared, and row 2, whose note was NULL from the start.
  EXPECT_EQ(CountRows("note IS NULL"), 2);
  // A blob stream of a field that is not a large object is empty.
  EXPECT_EQ(Query->CreateBlobStream(Query->FieldByName("id"), bmRead)->Size(), 0);
}

TEST_F(ZQueryMySQLTest, AnUpdateObjectWritesTheChangesInPlaceOfTheDriver) {
  TZUpdateSQL Update(nullptr);
  // The '!' comes only from this statement, so finding it on the server shows that the update
  // object wrote the row. :name takes the new value, and :OLD_id the id the row had before the
  // edit.
  Update.ModifySQL()->SetText("UPDATE ds_query_t SET name = CONCAT(:name, '!') WHERE id = :OLD_id");
  Query->SetUpdateObject(&Update);
  EXPECT_EQ(Update.DataSet(), Query.get());
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  Query->Edit();
  Query->FieldByName("name")->SetAsString("via update sql");
  Query->Post();
  EXPECT_EQ(CountRows("name = 'via update sql!'"), 1);
  // Update is a local variable and goes before the fixture's query does, so it is taken off here.
  // Removing it this way leaves the query open.
  Query->SetUpdateObject(nullptr);
  EXPECT_TRUE(Query->Active());
}

TEST_F(ZQueryMySQLTest, DestroyingTheUpdateObjectClosesTheQuery) {
  auto Update = std::make_unique<TZUpdateSQL>(nullptr);
  Query->SetUpdateObject(Update.get());
  Open("SELECT id, name FROM ds_query_t");
  // Destroyed while the query still uses it: the query has to close and forget the pointer, or its
  // next post would go through an object that is gone.
  Update.reset();
  EXPECT_FALSE(Query->Active());
  EXPECT_EQ(Query->UpdateObject(), nullptr);
}

TEST_F(ZQueryMySQLTest, RefreshCurrentRowRereadsTheRowFromTheServer) {
  TZUpdateSQL Update(nullptr);
  Update.RefreshSQL()->SetText("SELECT id, name FROM ds_query_t WHERE id = :OLD_id");
  Query->SetUpdateObject(&Update);
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  // Changed past the dataset, so the record on show is out of date until RefreshSQL reads it again
  // by its old id.
  Connection->ExecuteDirect("UPDATE ds_query_t SET name = 'from server' WHERE id = 1");
  Query->RefreshCurrentRow(false);
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "from server");
  Query->Edit();
  // Rereading the row during an edit would overwrite what the user is typing, so it raises.
  EXPECT_THROW(Query->RefreshCurrentRow(false), EZDatabaseError);
  Query->Cancel();
  Query->Close();
  Query->SetUpdateObject(nullptr);
}

TEST_F(ZQueryMySQLTest, ADetailThatUpdatesItsMasterFirstWritesAfterTheMasterPost) {
  TDataSource Source(nullptr);
  TZQuery Detail;
  // The detail table starts empty, so each row counted in it later comes from this test's own
  // append.
  OpenDetail(Detail, Source, "", SetOf(doUpdateMasterFirst));
  Query->Edit();
  Query->FieldByName("name")->SetAsString("master");
  Detail.Append();
  EXPECT_EQ(Detail.FieldByName("master_id")->AsInteger(), 1);  // a new detail takes the master's key
  Detail.FieldByName("id")->SetAsInteger(10);
  Detail.FieldByName("item")->SetAsString("d1");
  // The master is still in edit, so the detail's row is held back. Neither table has changed on
  // the server, as the two counts below show.
  Detail.Post();
  EXPECT_EQ(CountRows("name = 'master'"), 0);
  TZQuery Count;
  Count.SetConnection(Connection.get());
  Count.SQL().SetText("SELECT COUNT(*) FROM ds_query_d");
  Count.Open();
  EXPECT_EQ(Count.Fields()[0]->AsInteger(), 0);  // kept until the master posts
  Count.Close();
  // Posting the master writes its row and then the detail's row that was waiting for it.
  Query->Post();
  EXPECT_EQ(CountRows("name = 'master'"), 1);
  // Opened again, because the closed query's first count was taken before the master was posted.
  Count.Open();
  EXPECT_EQ(Count.Fields()[0]->AsInteger(), 1);
  // Holding the row back must not leave the detail in cached mode, where later posts would wait
  // for ApplyUpdates.
  EXPECT_FALSE(Detail.CachedUpdates());
  Count.Close();
  Detail.Close();
  Connection->ExecuteDirect("DROP TABLE ds_query_d");
}

TEST_F(ZQueryMySQLTest, ProviderOperationsReachTheServer) {
  Query->SQL().SetText("SELECT id, name FROM ds_query_t WHERE id > 1");
  // The query is not open: the table name comes from its text alone.
  EXPECT_EQ(Query->PSGetTableName(), "ds_query_t");
  EXPECT_EQ(Query->PSGetQuoteChar(), "`");
  TParams Params;
  Params.CreateParam(ftUnknown, "a", ptInput).SetAsString("ps");
  Params.CreateParam(ftUnknown, "b", ptInput).SetAsInteger(3);
  // The marks take the parameters in their order in the list, 'ps' first and 3 second; their names
  // play no part.
  EXPECT_EQ(Query->PSExecuteStatement("UPDATE ds_query_t SET name = ? WHERE id = ?", &Params), 1);
  EXPECT_EQ(CountRows("name = 'ps'"), 1);
  EXPECT_FALSE(Query->PSInTransaction());
  Query->PSStartTransaction();
  // A provider transaction shows as auto-commit being off, and ending it either way turns
  // auto-commit on again.
  EXPECT_FALSE(Connection->AutoCommit());
  Query->PSExecuteStatement("DELETE FROM ds_query_t", nullptr);
  // Ended with false, the transaction is rolled back, so deleting every row leaves all three in
  // place. Ended with true further down, it is committed and row 3 stays deleted.
  Query->PSEndTransaction(false);
  EXPECT_TRUE(Connection->AutoCommit());
  EXPECT_EQ(CountRows(), 3);
  Query->PSStartTransaction();
  Query->PSExecuteStatement("DELETE FROM ds_query_t WHERE id = 3", nullptr);
  Query->PSEndTransaction(true);
  EXPECT_EQ(CountRows(), 2);
  // 1062 is the server's code for a duplicate key. The driver's own exception passes its code on,
  // while another exception has none and gives -1.
  const EUpdateError Error = Query->PSGetUpdateException(EZSQLException(1062, "duplicate"), nullptr);
  EXPECT_EQ(Error.ErrorCode(), 1062);
  EXPECT_EQ(Error.PreviousError(), 0);
  EXPECT_EQ(Query->PSGetUpdateException(Exception("other"), nullptr).ErrorCode(), -1);
  // A join names two tables, even if both are the same one, so there is no single table to write
  // to and the name is empty.
  Query->SQL().SetText("SELECT * FROM ds_query_t a JOIN ds_query_t b ON a.id = b.id");
  EXPECT_EQ(Query->PSGetTableName(), "");
}

// A provider's delta of one row: the memory rows are its old values; its new
// values are kept beside them, an empty Variant where none was assigned.
class TDeltaDataSet : public TMemoryDataSet {
 public:
  // Makes one memory row from the old values and opens it at once. The new values go by field
  // position, id first and name second, so both lists need two entries.
  TDeltaDataSet(std::vector<Variant> Old, std::vector<Variant> New)
      : TMemoryDataSet({{"id", ftInteger}, {"name", ftString, 40}}, {std::move(Old)}), FNew(std::move(New)) {
    Open();
  }
  Variant GetStateFieldValue(TDataSetState State, const TField* Field) override {
    // The index is not checked against the size, so New must have an entry for every field.
    if (State == dsNewValue) return FNew[static_cast<std::size_t>(Field->Index())];
    return Field->AsVariant();  // the record as browsed holds the old values
  }

 private:
  std::vector<Variant> FNew;
};

// Reads through the driver's result set instead of a dataset, so nothing a query holds in its
// cache can be taken for a row on the server. Each row becomes one text such as "2:Bianca".
std::vector<std::string> ServerRows(TZConnection& C) {
  std::vector<std::string> Rows;
  Ref<IZResultSet> RS =
      C.DbcConnection()->CreateStatement()->ExecuteQuery(u"SELECT id, name FROM ds_query_t ORDER BY id");
  while (RS->Next()) Rows.push_back(U8(RS->GetString(1)) + ":" + U8(RS->GetString(2)));
  RS->Close();
  return Rows;
}

TEST_F(ZQueryMySQLTest, ProviderUpdatesApplyADeltaThroughTheQuery) {
  // Two kinds of nothing: an empty Variant says that the field was not assigned, Null that its
  // value is NULL.
  const Variant Empty, Null = Variant::Null();
  struct Case {
    const char* Name;
    TUpdateKind Kind;
    std::vector<Variant> Old, New;
    bool Applied;
    std::vector<std::string> Rows;
  };
  // The cases run in this order on one table, so each list of rows includes the changes of the
  // cases before it. A case added in the middle changes the lists after it.
  const std::vector<Case> Cases = {
      {"a modified row is found by its old key and takes its new values",
       ukModify, {Variant(2), Variant("Bia")}, {Empty, Variant("Bianca")}, true,
       {"1:ana", "2:Bianca", "3:caio"}},
      {"an inserted row is appended", ukInsert, {Null, Null}, {Variant(4), Variant("davi")}, true,
       {"1:ana", "2:Bianca", "3:caio", "4:davi"}},
      {"a deleted row is found and deleted", ukDelete, {Variant(1), Variant("ana")}, {Empty, Empty}, true,
       {"2:Bianca", "3:caio", "4:davi"}},
      {"a row that is not there is not applied", ukModify, {Variant(9), Variant("x")}, {Empty, Variant("y")},
       false, {"2:Bianca", "3:caio", "4:davi"}},
      {"a write the server refuses is not applied and leaves no edit", ukInsert, {Null, Null},
       {Variant(2), Variant("twice")}, false, {"2:Bianca", "3:caio", "4:davi"}},
  };
  // With the key named, a row is found by id alone. Without it every field would count, as the end
  // of the test shows.
  Query->Properties().Add("KeyFields=id");
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  EXPECT_EQ(Query->PSGetKeyFields(), "id");
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Starts on the last row, which none of the cases changes or deletes, so the name kept here
    // must show again afterwards.
    Query->Last();
    const std::string Current = Query->FieldByName("name")->AsString();
    TDeltaDataSet Delta(C.Old, C.New);
    EXPECT_EQ(Query->PSUpdateRecord(C.Kind, &Delta), C.Applied);
    EXPECT_EQ(ServerRows(*Connection), C.Rows);
    EXPECT_EQ(Query->State(), dsBrowse);
    // The query is back on the record it stood on (unless that one went).
    EXPECT_EQ(Query->FieldByName("name")->AsString(), Current);
  }

  // A closed read-only query is opened live for the update and left as it was.
  Query->Close();
  // Without KeyFields in the properties the key falls back to all the fields, which gives
  // "id;name" once the query is open.
  Query->Properties().Clear();
  Query->SetReadOnly(true);
  EXPECT_EQ(Query->PSGetKeyFields(), "");  // no fields while closed
  TDeltaDataSet Delta({Variant(3), Variant("caio")}, {Empty, Variant("Caio")});
  // The update succeeds although the query is closed and read-only; the checks below see that both
  // settings are as before.
  EXPECT_TRUE(Query->PSUpdateRecord(ukModify, &Delta));
  EXPECT_EQ(ServerRows(*Connection), (std::vector<std::string>{"2:Bianca", "3:Caio", "4:davi"}));
  EXPECT_FALSE(Query->Active());
  EXPECT_TRUE(Query->ReadOnly());
  Query->Open();
  EXPECT_EQ(Query->PSGetKeyFields(), "id;name");
}

TEST_F(ZQueryMySQLTest, APostedRecordOfASortedQueryMovesToItsPlaceAndStaysCurrent) {
  Open("SELECT id, name FROM ds_query_t");
  Query->SetSortedFields("name");
  ASSERT_TRUE(Query->Locate("id", Variant(1), 0));
  Query->Edit();
  // 'zz' sorts after Bia and caio, so the row goes from place 1 to place 3. The cursor must go
  // with it instead of staying at place 1.
  Query->FieldByName("name")->SetAsString("zz");
  Query->Post();
  EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 1);
  EXPECT_EQ(Query->RecNo(), 3);
}

TEST_F(ZQueryMySQLTest, ParametersFollowTheCurrentRowOfTheDataSource) {
  // The alias matters: the detail's :ref is matched with the master's field name, not with the
  // name of the table's column.
  Open("SELECT id AS ref FROM ds_query_t ORDER BY id");
  TDataSource Source(nullptr);
  Source.SetDataSet(Query.get());
  TZQuery Detail;
  Detail.SetConnection(Connection.get());
  Detail.SQL().SetText("SELECT name FROM ds_query_t WHERE id = :ref");
  Detail.SetDataSource(&Source);
  Detail.Open();
  EXPECT_EQ(Detail.Fields()[0]->AsString(), "ana");
  Query->Next();
  EXPECT_EQ(Detail.Fields()[0]->AsString(), "Bia");
  EXPECT_THROW(Query->SetDataSource(&Source), EZDatabaseError);  // it would follow itself
  Detail.Close();
}

TEST_F(ZQueryMySQLTest, RevertRecordAndEmptyDataSetTouchOnlyTheCache) {
  Query->SetCachedUpdates(true);
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  Query->Edit();
  Query->FieldByName("name")->SetAsString("reverted");
  Query->Post();
  // Undoes the one pending change of the current record, which leaves nothing pending in the whole
  // query.
  Query->RevertRecord();
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "ana");
  EXPECT_FALSE(Query->UpdatesPending());
  // Takes the rows out of the dataset only; the server keeps its three. Moving in the emptied
  // dataset gives Eof instead of an error.
  Query->EmptyDataSet();
  EXPECT_TRUE(Query->IsEmpty());
  Query->Next();
  EXPECT_TRUE(Query->Eof());
  EXPECT_EQ(Query->RecordCount(), 0);
  EXPECT_EQ(CountRows(), 3);
}

TEST_F(ZQueryMySQLTest, FindRecordSearchesWithTheFilterWhileFilteringIsOff) {
  Open("SELECT id, name FROM ds_query_t ORDER BY id");
  // The filter is set but never switched on: the Find calls use it for their own search, while the
  // dataset keeps showing all three rows.
  Query->SetFilter("id <> 2");
  EXPECT_TRUE(Query->FindFirst());
  EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 1);
  EXPECT_TRUE(Query->FindNext());
  EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 3);
  // Nothing matches after id 3, and the failed search stays on that row, so FindPrior goes back
  // from there, passing id 2, to id 1.
  EXPECT_FALSE(Query->FindNext());
  EXPECT_TRUE(Query->FindPrior());
  EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 1);
  EXPECT_TRUE(Query->FindLast());
  EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 3);
  EXPECT_FALSE(Query->Filtered());
  EXPECT_EQ(Query->RecordCount(), 3);
}

TEST_F(ZQueryMySQLTest, FetchRowLimitsWhatTheRowCountFetches) {
  // The count fetches no more than two rows and so answers 2. Last has to read to the end, after
  // which the count is the full 3.
  Query->SetFetchRow(2);
  Open("SELECT id FROM ds_query_t ORDER BY id");
  EXPECT_EQ(Query->RecordCount(), 2);
  Query->Last();
  EXPECT_EQ(Query->RecordCount(), 3);
}

TEST_F(ZQueryMySQLTest, DestroyingTheConnectionClosesAndReleasesItsQueries) {
  Open("SELECT id, name FROM ds_query_t");
  // Dropped here because TearDown will have no connection left to drop it with.
  Connection->ExecuteDirect("DROP TABLE ds_query_t");
  Connection.reset();
  EXPECT_FALSE(Query->Active());
  // The query outlives its connection, so it must not keep a pointer to it. Opening it then fails
  // as it does for a query that never had one.
  EXPECT_EQ(Query->Connection(), nullptr);
  EXPECT_THROW(Query->Open(), EZDatabaseError);
}

TEST_F(ZQueryMySQLTest, FieldDefinitionsComeWithoutOpeningAndPersistentFieldsMustMatchThem) {
  Query->SQL().SetText("SELECT id, name, price FROM ds_query_t");
  // Asks the server what the columns are without reading rows, and leaves the query neither open
  // nor prepared.
  Query->InitFieldDefs();
  EXPECT_FALSE(Query->Active());
  EXPECT_FALSE(Query->Prepared());
  ASSERT_EQ(Query->FieldDefs().Count(), 3);
  EXPECT_EQ(Query->FieldDefs()[0].DataType(), ftInteger);
  EXPECT_EQ(Query->FieldDefs()[1].DataType(), ftString);
  EXPECT_EQ(Query->FieldDefs()[1].Size(), 160);  // 40 characters of up to 4 bytes
  // The column is NOT NULL, which makes the field required.
  EXPECT_TRUE(Query->FieldDefs()[0].Required());
  // A date-time field on a text column. The mismatch is found when the query opens, before any
  // value is read through the field, and the query stays closed.
  auto* Wrong = new TDateTimeField(Query.get());
  Wrong->SetFieldName("name");
  Wrong->SetDataSet(Query.get());
  try {
    Query->Open();
    FAIL();
  } catch (const EDatabaseError& E) {
    EXPECT_STREQ(E.what(), "Type mismatch for field 'name', expecting: DateTime actual: String");
  }
  EXPECT_FALSE(Query->Active());
}

TEST_F(ZQueryMySQLTest, WithoutParameterRecognitionHandMadeParametersBindByPosition) {
  // With recognition off the text is not searched for parameters, so the list stays empty until it
  // is filled by hand.
  Query->SetParamCheck(false);
  Query->SQL().SetText("SELECT name FROM ds_query_t WHERE id = ? OR id = ?");
  EXPECT_EQ(Query->Params().Count(), 0);
  Query->Params().CreateParam(ftInteger, "first", ptInput).SetAsInteger(1);
  // An output parameter between the two inputs is passed over when values are bound, so the marks
  // get 1 and 3 and two rows come back. Had 99 taken the second mark, only row 1 would match.
  Query->Params().CreateParam(ftInteger, "out", ptOutput).SetAsInteger(99);
  Query->Params().CreateParam(ftInteger, "second", ptInput).SetAsInteger(3);
  Query->Open();
  EXPECT_EQ(Query->RecordCount(), 2);
}

TEST_F(ZQueryMySQLTest, ADetailKeepsItsRowsWhileTheMasterRowIsEdited) {
  TDataSource Source(nullptr);
  TZQuery Detail;
  OpenDetail(Detail, Source, "(1,1,'a'),(2,1,'b'),(3,2,'c')");
  EXPECT_EQ(Detail.RecordCount(), 2);
  Query->Edit();
  // Master id 2 has a single detail row. The count of 2 below shows that the detail does not
  // follow a value that is still being typed.
  Query->FieldByName("id")->SetAsInteger(2);
  EXPECT_EQ(Detail.RecordCount(), 2);  // the master is being edited
  Query->Cancel();
  // With this option the detail follows each change during the edit: typing 2 shows one row, and
  // cancelling brings back the two rows of id 1.
  Detail.SetOptions(Detail.Options() | SetOf(doAlwaysDetailResync));
  Query->Edit();
  Query->FieldByName("id")->SetAsInteger(2);
  EXPECT_EQ(Detail.RecordCount(), 1);
  Query->Cancel();
  EXPECT_EQ(Detail.RecordCount(), 2);
  Detail.Close();
  Connection->ExecuteDirect("DROP TABLE ds_query_d");
}

TEST_F(ZQueryMySQLTest, BinaryColumnsKeepTheLengthOfTheirValues) {
  Connection->ExecuteDirect("DROP TABLE IF EXISTS ds_query_b");
  Connection->ExecuteDirect("CREATE TABLE ds_query_b (id INT PRIMARY KEY, bin VARBINARY(8))");
  Connection->ExecuteDirect("INSERT INTO ds_query_b VALUES (1, X'00FF10')");
  Open("SELECT * FROM ds_query_b");
  EXPECT_EQ(Query->FieldByName("bin")->DataType(), ftVarBytes);
  // Three bytes come back from a column of up to eight, with no padding, and the zero at the start
  // does not end the value.
  EXPECT_EQ(Query->FieldByName("bin")->AsBytes(), (TBytes{0x00, 0xFF, 0x10}));
  Query->Edit();
  Query->FieldByName("bin")->SetAsBytes(TBytes{1, 2});
  Query->Post();
  EXPECT_EQ(CountRows(), 3);
  Query->Close();
  Query->Open();
  EXPECT_EQ(Query->FieldByName("bin")->AsBytes(), (TBytes{1, 2}));
  Query->Close();
  Connection->ExecuteDirect("DROP TABLE ds_query_b");
}

TEST_F(ZQueryMySQLTest, WithUtf16ControlsTextFieldsAreWideAndKeepEveryCharacter) {
  // The code page of the controls is set while disconnected, and the new session starts with it
  // and with an empty list of properties.
  Connection->Disconnect();
  Connection->SetControlsCodePage(cCP_UTF16);
  TStringList None;
  Connection->SetProperties(&None);
  Connection->Connect();
  Open("SELECT id, name, note FROM ds_query_t ORDER BY id");
  ASSERT_EQ(Query->FieldByName("name")->DataType(), ftWideString);
  Query->Last();
  EXPECT_EQ(Query->FieldByName("note")->AsString(), "três");
  Query->Edit();
  // The last character needs two UTF-16 units and four bytes in UTF-8, so it would not survive a
  // conversion that treats each unit as a character.
  Query->FieldByName("name")->SetAsWideString(u"José \u00e7\u00e3o \U0001F600");
  Query->Post();
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "José ção 😀");
  Query->Close();
  // The first check may be met by the record just posted; opening again reads what the server
  // stored.
  Query->Open();
  Query->Last();
  EXPECT_EQ(Query->FieldByName("name")->AsWideString(), u"José \u00e7\u00e3o \U0001F600");
}

TEST_F(ZQueryMySQLTest, NextResultSetShowsTheNextResultOfAProcedure) {
  Connection->ExecuteDirect("DROP PROCEDURE IF EXISTS ds_query_p");
  Connection->ExecuteDirect(
      "CREATE PROCEDURE ds_query_p() BEGIN SELECT id FROM ds_query_t ORDER BY id; "
      "SELECT name, 'x' AS extra FROM ds_query_t WHERE id = 2; END");
  Open("CALL ds_query_p()");
  EXPECT_EQ(Query->RecordCount(), 3);
  // The query stays active but changes its shape: the first result had one field and three rows,
  // the second has two fields and one row, so the fields have to be built anew.
  ASSERT_TRUE(Query->NextResultSet());
  EXPECT_TRUE(Query->Active());
  EXPECT_EQ(Query->FieldCount(), 2);
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "Bia");
  EXPECT_EQ(Query->RecordCount(), 1);
  Query->Close();
  Connection->ExecuteDirect("DROP PROCEDURE ds_query_p");
}

TEST_F(ZQueryMySQLTest, WithSmartOpenAStatementWithoutRowsOpensNoCursor) {
  Query->SetOptions(Query->Options() | SetOf(doSmartOpen));
  // Open runs the UPDATE, and as it returns no rows the query behaves as an empty dataset without
  // fields instead of raising.
  Open("UPDATE ds_query_t SET name = 'smart' WHERE id = 1");
  EXPECT_TRUE(Query->IsEmpty());
  EXPECT_EQ(Query->FieldCount(), 0);
  Query->Next();
  EXPECT_TRUE(Query->Eof());
  Query->Close();
  EXPECT_EQ(CountRows("name = 'smart'"), 1);
  // The option does not get in the way of a statement that does return rows.
  Open("SELECT id FROM ds_query_t");
  EXPECT_EQ(Query->RecordCount(), 3);
}

// Reconnect ends the session whose result sets the open datasets read: a
// dataset left open says so on its next read or edit instead of reading the
// closed result set, and opened again it reads the new session's rows.
TEST_F(ZQueryMySQLTest, ADatasetLeftOpenOverAReconnectRefusesToReadUntilOpenedAgain) {
  Open("SELECT * FROM ds_query_t ORDER BY id");
  EXPECT_EQ(Query->FieldByName("id")->AsInteger(), 1);
  Connection->Reconnect();
  ASSERT_TRUE(Connection->Connected());
  // The dataset does not open itself again: each move raises, so the program learns that its rows
  // are gone.
  EXPECT_THROW(Query->Next(), EZDatabaseError);
  EXPECT_THROW(Query->Last(), EZDatabaseError);
  EXPECT_THROW(
      {
        Query->Edit();
        Query->FieldByName("name")->SetAsString("zz");
        Query->Post();
      },
      std::exception);
  // Wherever the failed edit stopped, Cancel and Close must still work, or the query could not be
  // opened again.
  EXPECT_NO_THROW(Query->Cancel());
  EXPECT_NO_THROW(Query->Close());
  Query->Open();
  EXPECT_EQ(Names(), (std::vector<std::string>{"ana", "Bia", "caio"}));
}

// Without large objects among the columns, the rows are read from the
// client's stored result: going back before the last row is fetched and on
// again reads each row once, in order, and rows inserted, edited and deleted
// meanwhile keep their changes among them.
TEST_F(ZQueryMySQLTest, RowsReadFromTheStoredResultKeepTheirOrderAndTheirEdits) {
  // The columns note and pic are left out on purpose, since a large object among them would change
  // how the rows are read.
  Open("SELECT id, name, price, born FROM ds_query_t ORDER BY id");
  Query->Next();
  Query->Prior();
  EXPECT_EQ(Query->FieldByName("born")->AsDateTime(), EncodeDateTime(2024, 2, 29, 10, 11, 12, 0));
  // Inserted before the first row while the last one is not fetched yet.
  Query->Insert();
  Query->FieldByName("id")->SetAsInteger(9);
  Query->FieldByName("name")->SetAsString("zoe");
  Query->Post();
  // The new row stands before ana, so two steps from it lead over ana to Bia.
  Query->Next();
  Query->Next();
  ASSERT_EQ(Query->FieldByName("name")->AsString(), "Bia");
  Query->Edit();
  Query->FieldByName("name")->SetAsString("bea");
  // A cancelled edit must show the row's own value again, with nothing of 'bea' left in the
  // record.
  Query->Cancel();
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "Bia");
  Query->Edit();
  Query->FieldByName("price")->SetAsString("3.5");
  Query->Post();
  Query->Next();
  ASSERT_EQ(Query->FieldByName("name")->AsString(), "caio");
  EXPECT_TRUE(Query->FieldByName("price")->IsNull());
  Query->Delete();
  // The inserted row stays in front, where it was put, although its id is the highest: the dataset
  // does not repeat the server's ORDER BY.
  EXPECT_EQ(Names(), (std::vector<std::string>{"zoe", "ana", "Bia"}));
  Query->SetRecNo(3);
  // The third row is Bia with the new price: 3.5 is 35000 ten-thousandths.
  EXPECT_EQ(Query->FieldByName("price")->AsCurrency().Scaled, 35000);
  EXPECT_EQ(CountRows("id = 9 OR (id = 2 AND price = 3.5)"), 2);
  EXPECT_EQ(CountRows("id = 3"), 0);
}

// A record shows its own row's values though a search moved the result set
// (records read their data fields from the result set's row).
TEST_F(ZQueryMySQLTest, TheCurrentRecordReadsItsOwnRowAfterASearchMovedTheResultSet) {
  Open("SELECT id, name, price, born, flag FROM ds_query_t ORDER BY id");
  Query->Next();
  // The lookup reads row 3 while row 2 is current. Row 3 has a NULL price and a born value, the
  // reverse of row 2, so the checks below would fail if the record took its fields from the wrong
  // row.
  EXPECT_EQ(Query->Lookup("id", Variant(3), "name").AsString(), "caio");
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "Bia");
  EXPECT_EQ(Query->FieldByName("price")->AsCurrency().Scaled, 22500);
  EXPECT_TRUE(Query->FieldByName("born")->IsNull());
  EXPECT_FALSE(Query->FieldByName("flag")->AsBoolean());
  // The same holds while the row is being edited, this time with a lookup of an earlier row.
  Query->Edit();
  EXPECT_EQ(Query->Lookup("id", Variant(1), "name").AsString(), "ana");
  EXPECT_EQ(Query->FieldByName("name")->AsString(), "Bia");
  Query->Cancel();
}

}  // namespace
}  // namespace tmx::test
