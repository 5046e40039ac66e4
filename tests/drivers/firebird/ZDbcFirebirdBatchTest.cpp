// Array-bound parameters run as EXECUTE BLOCK statements in full chunks and
// a remainder inside one transaction: all rows arrive, and a failure in the
// last chunk under auto-commit leaves none.
#include <gtest/gtest.h>

#include "drivers/firebird/ZDbcFirebirdStatement.h"
#include "src/dbc/ZDbcResultSet.h"
#include "src/dbc/ZDbcUtils.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

class FirebirdBatchTest : public FirebirdConnectedTest {
 protected:
  void SetUp() override {
    FirebirdConnectedTest::SetUp();
    if (HasFatalFailure()) return;
    Exec("RECREATE TABLE T_BATCH (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30))");
  }
};

TEST_F(FirebirdBatchTest, RowsOfArraysArriveInChunksAndARemainder) {
  // An INSERT block holds at most 255 rows (600 rows: two full chunks and a
  // remainder of 90), an UPDATE block 127 (four chunks and 92).
  const int Rows = 600;
  TIntegerDynArray Ids(Rows);
  TStringDynArray Names(Rows);
  for (int i = 0; i < Rows; ++i) {
    Ids[static_cast<std::size_t>(i)] = i + 1;
    Names[static_cast<std::size_t>(i)] = U16("name " + std::to_string(i + 1));
  }
  Ref<IZPreparedStatement> Insert =
      Connection->PrepareStatement(u"INSERT INTO T_BATCH (ID, NAME) VALUES (?, ?)");
  Insert->SetDataArray(1, &Ids, stInteger);
  Insert->SetDataArray(2, &Names, stUnicodeString, vtUnicodeString);
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), Rows);
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_BATCH WHERE NAME = 'name ' || ID"), Rows);

  TStringDynArray NewNames(Rows);
  for (int i = 0; i < Rows; ++i) NewNames[static_cast<std::size_t>(i)] = U16("new " + std::to_string(i + 1));
  Ref<IZPreparedStatement> Update = Connection->PrepareStatement(u"UPDATE T_BATCH SET NAME = ? WHERE ID = ?");
  Update->SetDataArray(1, &NewNames, stUnicodeString, vtUnicodeString);
  Update->SetDataArray(2, &Ids, stInteger);
  EXPECT_EQ(Update->ExecuteUpdatePrepared(), Rows);
  Ref<IZConnection> Other = Connect();
  EXPECT_EQ(QueryInt(Other, "SELECT COUNT(*) FROM T_BATCH WHERE NAME = 'new ' || ID"), Rows);
  EXPECT_TRUE(Connection->GetAutoCommit()) << "auto-commit is back on after the batch";
}

TEST_F(FirebirdBatchTest, FailureInTheRemainderRollsBackEveryChunkUnderAutoCommit) {
  const int Rows = 600;
  TIntegerDynArray Ids(Rows);
  for (int i = 0; i < Rows; ++i) Ids[static_cast<std::size_t>(i)] = i + 1;
  Ids.back() = 1;  // a duplicate key in the last block
  TStringDynArray Names(Rows, u"x");
  Ref<IZPreparedStatement> Insert =
      Connection->PrepareStatement(u"INSERT INTO T_BATCH (ID, NAME) VALUES (?, ?)");
  Insert->SetDataArray(1, &Ids, stInteger);
  Insert->SetDataArray(2, &Names, stUnicodeString, vtUnicodeString);
  EXPECT_THROW(Insert->ExecuteUpdatePrepared(), EZSQLException);
  EXPECT_TRUE(Connection->GetAutoCommit());
  Ref<IZConnection> Other = Connect();
  EXPECT_EQ(QueryInt(Other, "SELECT COUNT(*) FROM T_BATCH"), 0);
}

TEST_F(FirebirdBatchTest, NullIndicatorsMakeNulls) {
  TIntegerDynArray Ids{1, 2, 3};
  TStringDynArray Names{u"a", u"b", u"c"};
  TBooleanDynArray Nulls{false, true, false};
  Ref<IZPreparedStatement> Insert =
      Connection->PrepareStatement(u"INSERT INTO T_BATCH (ID, NAME) VALUES (?, ?)");
  Insert->SetDataArray(1, &Ids, stInteger);
  Insert->SetDataArray(2, &Names, stUnicodeString, vtUnicodeString);
  Insert->SetNullArray(2, stBoolean, &Nulls);
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 3);
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_BATCH WHERE NAME IS NULL"), 1);
  EXPECT_EQ(QueryInt(Connection, "SELECT ID FROM T_BATCH WHERE NAME IS NULL"), 2);
}

// Every kind of null-indicator array: numbers mean NULL when not 0, text
// when it reads as true, bytes and streams when empty, a GUID array marks
// every row; a kind without a meaning raises before anything runs.
TEST_F(FirebirdBatchTest, NullIndicatorsOfEveryKind) {
  const TIntegerDynArray Ints{0, 7, 0};
  const TByteDynArray Bytes8{1, 0, 0};
  const TInt64DynArray Longs{0, 0, -1};
  const TSingleDynArray Singles{1, 1, 0};
  const TDoubleDynArray Doubles{0, 0.5, 0};
  const TCurrencyDynArray Money{Currency{0}, Currency{0}, Currency{1}};
  const TRawByteStringDynArray Raw{"true", "no", "1"};
  const TStringDynArray Wide{u"FALSE", u"TRUE", u"0"};
  const char* const Texts[] = {"TRUE", "false", ""};
  const TZCharRecDynArray Records{TZCharRec{4, Texts[0], zCP_UTF8}, TZCharRec{5, Texts[1], zCP_UTF8},
                                  TZCharRec{0, Texts[2], zCP_UTF8}};
  const TBytesDynArray ByteArrays{TBytes{}, TBytes{1}, TBytes{}};
  const std::uint8_t One = 1;
  const TInterfaceDynArray Streams{Ref<IInterface>(TZAbstractBlob::CreateWithData(nullptr, -1)),
                                   Ref<IInterface>(TZAbstractBlob::CreateWithData(&One, 1)),
                                   Ref<IInterface>()};
  const TGUIDDynArray Guids(3);
  struct Case {
    const void* Nulls;
    TZSQLType Type;
    TZVariantType VariantType;
    const char* NullRows;  // one flag per row
  };
  const Case Cases[] = {
      {&Ints, stInteger, vtNull, "010"},         {&Bytes8, stByte, vtNull, "100"},
      {&Longs, stLong, vtNull, "001"},           {&Singles, stFloat, vtNull, "110"},
      {&Doubles, stDouble, vtNull, "010"},       {&Money, stCurrency, vtNull, "001"},
      {&Raw, stString, vtRawByteString, "101"},  {&Wide, stUnicodeString, vtUnicodeString, "010"},
      {&Records, stString, vtCharRec, "100"},    {&ByteArrays, stBytes, vtNull, "101"},
      {&Streams, stBinaryStream, vtNull, "101"}, {&Guids, stGUID, vtNull, "111"},
  };
  int From = 0;
  for (const Case& C : Cases) {
    TIntegerDynArray Ids{From + 1, From + 2, From + 3};
    TStringDynArray Names{u"a", u"b", u"c"};
    Ref<IZPreparedStatement> Insert =
        Connection->PrepareStatement(u"INSERT INTO T_BATCH (ID, NAME) VALUES (?, ?)");
    Insert->SetDataArray(1, &Ids, stInteger);
    Insert->SetDataArray(2, &Names, stUnicodeString, vtUnicodeString);
    Insert->SetNullArray(2, C.Type, C.Nulls, C.VariantType);
    EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 3) << SQLTypeEnumName(C.Type);
    std::string NullRows;
    for (int Id = From + 1; Id <= From + 3; ++Id)
      NullRows += QueryInt(Connection, "SELECT COUNT(*) FROM T_BATCH WHERE NAME IS NULL AND ID = " +
                                           std::to_string(Id)) == 1
                      ? '1'
                      : '0';
    EXPECT_EQ(NullRows, C.NullRows) << SQLTypeEnumName(C.Type);
    Insert->Close();
    From += 3;
  }
  // An indicator array of data sets has no meaning: refused, nothing stored.
  TIntegerDynArray Ids{1001, 1002};
  TStringDynArray Names{u"a", u"b"};
  const TInterfaceDynArray DataSets(2);
  Ref<IZPreparedStatement> Insert =
      Connection->PrepareStatement(u"INSERT INTO T_BATCH (ID, NAME) VALUES (?, ?)");
  Insert->SetDataArray(1, &Ids, stInteger);
  Insert->SetDataArray(2, &Names, stUnicodeString, vtUnicodeString);
  Insert->SetNullArray(2, stDataSet, &DataSets);
  try {
    Insert->ExecuteUpdatePrepared();
    ADD_FAILURE() << "a data-set indicator array was taken";
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Unsupported parameter type");
  }
  EXPECT_EQ(QueryInt(Connect(), "SELECT COUNT(*) FROM T_BATCH WHERE ID > 1000"), 0);
}

// Element kinds beyond numbers and program strings: streams into blobs,
// GUIDs (text, or their 16 bytes in an OCTETS column, as a single GUID),
// character records converted from their code page, and byte strings into
// OCTETS columns as they are.
class FirebirdBatchElementTest : public FirebirdBatchTest {
 protected:
  void SetUp() override {
    FirebirdBatchTest::SetUp();
    if (HasFatalFailure()) return;
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Statement->ExecuteUpdate(
        u"RECREATE TABLE T_ELEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40) CHARACTER SET UTF8, "
        u"OCT CHAR(16) CHARACTER SET OCTETS, VOCT VARCHAR(20) CHARACTER SET OCTETS, DATA BLOB SUB_TYPE 0, "
        u"MEMO BLOB SUB_TYPE 1 CHARACTER SET UTF8)");
    Statement->Close();
  }
  // Two rows (ids First and First + 1) of one array into Column.
  void Run(const std::string& Column, int First, const void* Values, TZSQLType Type,
           TZVariantType VariantType = vtNull) {
    TIntegerDynArray Ids{First, First + 1};
    Ref<IZPreparedStatement> Insert =
        Connection->PrepareStatement(U16("INSERT INTO T_ELEMS (ID, " + Column + ") VALUES (?, ?)"));
    Insert->SetDataArray(1, &Ids, stInteger);
    Insert->SetDataArray(2, Values, Type, VariantType);
    EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 2) << Column;
    Insert->Close();
  }
  TBytes Bytes(const std::string& Column, int Id) {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Ref<IZResultSet> RS =
        Statement->ExecuteQuery(U16("SELECT " + Column + " FROM T_ELEMS WHERE ID = " + std::to_string(Id)));
    EXPECT_TRUE(RS->Next()) << Column << " " << Id;
    TBytes Result = RS->GetBytes(1);
    RS->Close();
    return Result;
  }
  std::string Text(const std::string& Column, int Id) {
    const TBytes B = Bytes(Column, Id);
    return std::string(B.begin(), B.end());
  }
};

TEST_F(FirebirdBatchElementTest, StreamsGuidsRecordsAndBytes) {
  TBytes Big(20000);
  for (std::size_t i = 0; i < Big.size(); ++i) Big[i] = static_cast<std::uint8_t>(i * 13);
  const std::uint8_t Small[] = {0, 1, 2, 255};
  const TInterfaceDynArray Binary{
      Ref<IInterface>(TZAbstractBlob::CreateWithData(Small, 4)),
      Ref<IInterface>(TZAbstractBlob::CreateWithData(Big.data(), static_cast<std::int32_t>(Big.size())))};
  Run("DATA", 1, &Binary, stBinaryStream);
  EXPECT_EQ(Bytes("DATA", 1), TBytes(Small, Small + 4));
  EXPECT_EQ(Bytes("DATA", 2), Big);

  const std::string Cafe = "caf\xc3\xa9";
  const TInterfaceDynArray Memos{
      Ref<IInterface>(TZAbstractCLob::CreateWithData(Cafe.data(), 5, zCP_UTF8, Connection->GetConSettings())),
      Ref<IInterface>(TZAbstractCLob::CreateWithData(u"\u20ac 5", 3, Connection->GetConSettings()))};
  Run("MEMO", 3, &Memos, stAsciiStream);
  EXPECT_EQ(QueryInt(Connection, "SELECT OCTET_LENGTH(MEMO) FROM T_ELEMS WHERE ID = 3"), 5);
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_ELEMS WHERE ID = 3 AND MEMO = 'caf\xc3\xa9'"), 1);
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_ELEMS WHERE ID = 4 AND MEMO = '\xe2\x82\xac 5'"), 1);
  // A text lob into a binary blob is its text, without the terminator
  // the lob keeps after it.
  Run("DATA", 19, &Memos, stAsciiStream);
  EXPECT_EQ(QueryInt(Connection, "SELECT OCTET_LENGTH(DATA) FROM T_ELEMS WHERE ID = 19"), 5);

  const TGUIDDynArray Guids{MakeGuid("01234567-89AB-CDEF-0123-456789ABCDEF"),
                            MakeGuid("FEDCBA98-7654-3210-FEDC-BA9876543210")};
  Run("NAME", 5, &Guids, stGUID);
  EXPECT_EQ(Text("NAME", 5), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(Text("NAME", 6), "{FEDCBA98-7654-3210-FEDC-BA9876543210}");
  Run("OCT", 7, &Guids, stGUID);
  Ref<IZPreparedStatement> Single =
      Connection->PrepareStatement(u"INSERT INTO T_ELEMS (ID, OCT) VALUES (?, ?)");
  Single->SetInt(1, 9);
  Single->SetGUID(2, Guids[0]);
  Single->ExecuteUpdatePrepared();
  Single->Close();
  EXPECT_EQ(Bytes("OCT", 7), Bytes("OCT", 9)) << "an array GUID is stored as a single one";
  EXPECT_EQ(Bytes("OCT", 7).size(), 16u);

  // Records of another code page are converted into UTF-8 text ...
  const char Latin[] = "caf\xe9";
  const TZCharRecDynArray Records{TZCharRec{4, Latin, 1252}, TZCharRec{5, Cafe.data(), zCP_UTF8}};
  Run("NAME", 11, &Records, stString, vtCharRec);
  EXPECT_EQ(Text("NAME", 11), Cafe);
  EXPECT_EQ(Text("NAME", 12), Cafe);
  // ... and go as their bytes into OCTETS, like raw and UTF-8 strings.
  Run("VOCT", 13, &Records, stString, vtCharRec);
  EXPECT_EQ(Text("VOCT", 13), "caf\xe9");
  EXPECT_EQ(Text("VOCT", 14), Cafe);
  const TRawByteStringDynArray Raw{std::string("\x01\x00\xff", 3), Cafe};
  Run("VOCT", 15, &Raw, stString, vtRawByteString);
  EXPECT_EQ(Text("VOCT", 15), std::string("\x01\x00\xff", 3));
  Run("VOCT", 17, &Raw, stString, vtUTF8String);
  EXPECT_EQ(Text("VOCT", 18), Cafe);
}

// OCTETS take bytes: text that exists only as characters is refused.
TEST_F(FirebirdBatchElementTest, CharactersIntoOctetsAreRefused) {
  const TStringDynArray Wide{u"a", u"b"};
  const char16_t WideText[] = u"ab";
  const TZCharRecDynArray Utf16{TZCharRec{2, WideText, zCP_UTF16}, TZCharRec{2, WideText, zCP_UTF16}};
  const TZCharRecDynArray Ascii{TZCharRec{1, "a", zCP_us_ascii}, TZCharRec{1, "b", zCP_us_ascii}};
  struct Case {
    const void* Values;
    TZSQLType Type;
    TZVariantType VariantType;
  };
  const Case Cases[] = {{&Wide, stUnicodeString, vtUnicodeString},
                        {&Wide, stString, vtString},
                        {&Utf16, stUnicodeString, vtCharRec},
                        {&Ascii, stString, vtCharRec}};
  for (const Case& C : Cases) {
    TIntegerDynArray Ids{1, 2};
    Ref<IZPreparedStatement> Insert =
        Connection->PrepareStatement(u"INSERT INTO T_ELEMS (ID, VOCT) VALUES (?, ?)");
    Insert->SetDataArray(1, &Ids, stInteger);
    Insert->SetDataArray(2, C.Values, C.Type, C.VariantType);
    try {
      Insert->ExecuteUpdatePrepared();
      ADD_FAILURE() << "taken: variant type " << C.VariantType;
    } catch (const Exception& E) {
      EXPECT_STREQ(E.what(), "Unsupported String Variant");
    }
    Insert->Close();
  }
  EXPECT_EQ(QueryInt(Connect(), "SELECT COUNT(*) FROM T_ELEMS"), 0);
  // The same program strings go into a text column of a character set.
  Run("NAME", 1, &Wide, stUnicodeString, vtUnicodeString);
  EXPECT_EQ(Text("NAME", 2), "b");
}

// Ids From .. From + Count - 1 and their names, as bound arrays.
struct BatchRows {
  BatchRows(int From, int Count)
      : Ids(static_cast<std::size_t>(Count)), Names(static_cast<std::size_t>(Count)) {
    for (int i = 0; i < Count; ++i) {
      Ids[static_cast<std::size_t>(i)] = From + i;
      Names[static_cast<std::size_t>(i)] = U16("n" + std::to_string(From + i));
    }
  }
  void BindTo(IZPreparedStatement& Statement) {
    Statement.SetDataArray(1, &Ids, stInteger);
    Statement.SetDataArray(2, &Names, stUnicodeString, vtUnicodeString);
  }
  TIntegerDynArray Ids;
  TStringDynArray Names;
};

// The blocks stay prepared while the row counts repeat: a batch of whole
// chunks prepares no remainder, the same size again prepares nothing new,
// and only the block whose row count changed is prepared again.
TEST_F(FirebirdBatchTest, BlockStatementsAreKeptWhileTheRowCountsRepeat) {
  Ref<IZPreparedStatement> Insert =
      Connection->PrepareStatement(u"INSERT INTO T_BATCH (ID, NAME) VALUES (?, ?)");
  auto& Ib = dynamic_cast<TZInterbase6PreparedStatement&>(*Insert);
  int Next = 1, Stored = 0;
  auto Run = [&](int Rows) {
    BatchRows Batch(Next, Rows);
    Batch.BindTo(*Insert);
    EXPECT_EQ(Insert->ExecuteUpdatePrepared(), Rows);
    Next += Rows;
    Stored += Rows;
    EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_BATCH WHERE NAME = 'n' || ID"), Stored);
  };
  // A first batch larger than a chunk tells the chunk size.
  Run(1000);
  const int Chunk = Ib.PreparedRowsOfArray(true);
  ASSERT_GT(Chunk, 1);
  ASSERT_LT(Chunk, 1000);
  EXPECT_EQ(Ib.PreparedRowsOfArray(false), 1000 % Chunk);

  Ref<IZPreparedStatement> Whole =
      Connection->PrepareStatement(u"INSERT INTO T_BATCH (ID, NAME) VALUES (?, ?)");
  auto& W = dynamic_cast<TZInterbase6PreparedStatement&>(*Whole);
  for (int Round = 0; Round < 2; ++Round) {
    BatchRows Batch(Next, 3 * Chunk);
    Batch.BindTo(*Whole);
    EXPECT_EQ(Whole->ExecuteUpdatePrepared(), 3 * Chunk);
    Next += 3 * Chunk;
    Stored += 3 * Chunk;
    EXPECT_EQ(W.BatchStatement(false), nullptr) << "three whole chunks need no remainder block";
    EXPECT_EQ(W.PreparedRowsOfArray(true), Chunk);
  }
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_BATCH"), Stored);

  const TZInterbase6PreparedStatement* FullBlock = Ib.BatchStatement(true);
  const TZInterbase6PreparedStatement* Remainder = Ib.BatchStatement(false);
  Run(1000);
  EXPECT_EQ(Ib.BatchStatement(true), FullBlock) << "the same size re-uses the full-chunk block";
  EXPECT_EQ(Ib.BatchStatement(false), Remainder) << "and the remainder block";
  Run(Chunk + 3);
  EXPECT_EQ(Ib.BatchStatement(true), FullBlock);
  EXPECT_EQ(Ib.PreparedRowsOfArray(false), 3) << "a new remainder of 3 rows";
  Run(2);
  EXPECT_EQ(Ib.BatchStatement(true), FullBlock) << "a batch below a chunk leaves the full block as it is";
  EXPECT_EQ(Ib.PreparedRowsOfArray(false), 2);
}

// Under auto-commit a failure in a later chunk leaves no row of the
// earlier ones; with auto-commit off the caller's transaction stays open.
TEST_F(FirebirdBatchTest, FailureInALaterChunkLeavesNoRowOfTheEarlierOnes) {
  Ref<IZPreparedStatement> Insert =
      Connection->PrepareStatement(u"INSERT INTO T_BATCH (ID, NAME) VALUES (?, ?)");
  BatchRows Batch(1, 600);
  Batch.Ids[300] = 1;  // a duplicate key in the second chunk
  Batch.BindTo(*Insert);
  EXPECT_THROW(Insert->ExecuteUpdatePrepared(), EZSQLException);
  EXPECT_TRUE(Connection->GetAutoCommit());
  EXPECT_EQ(QueryInt(Connect(), "SELECT COUNT(*) FROM T_BATCH"), 0);

  Connection->SetAutoCommit(false);
  ExecDirect(Connection, "INSERT INTO T_BATCH (ID, NAME) VALUES (5000, 'mine')");
  EXPECT_THROW(Insert->ExecuteUpdatePrepared(), EZSQLException);
  EXPECT_FALSE(Connection->GetAutoCommit());
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_BATCH WHERE ID = 5000"), 1)
      << "the caller's own work is neither committed nor rolled back";
  Connection->Rollback();
}

// A statement run once with single values and then with arrays declares
// its block parameters as the server described them, not as the last
// single value was sent.
TEST_F(FirebirdBatchTest, ArraysAfterSingleValuesKeepTheDescribedTypes) {
  Ref<IZPreparedStatement> Insert =
      Connection->PrepareStatement(u"INSERT INTO T_BATCH (ID, NAME) VALUES (?, ?)");
  Insert->SetInt(1, 1);
  Insert->SetString(2, u"ab");
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  TIntegerDynArray Ids{2, 3};
  TStringDynArray Names{u"a longer name", u"the longest name of all"};
  Insert->SetDataArray(1, &Ids, stInteger);
  Insert->SetDataArray(2, &Names, stUnicodeString, vtUnicodeString);
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 2);
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_BATCH WHERE NAME = 'the longest name of all'"), 1);
}

// A statement with RETURNING cannot run inside an EXECUTE BLOCK: the batch
// is refused before any row is written.
TEST_F(FirebirdBatchTest, BatchOfAStatementWithReturningIsRefused) {
  BatchRows Rows(1, 3);
  Ref<IZPreparedStatement> Insert =
      Connection->PrepareStatement(u"INSERT INTO T_BATCH (ID, NAME) VALUES (?, ?) returning ID");
  Rows.BindTo(*Insert);
  try {
    Insert->ExecuteUpdatePrepared();
    ADD_FAILURE() << "the batch ran";
  } catch (const EZSQLException& E) {
    EXPECT_NE(std::string(E.what()).find("RETURNING"), std::string::npos) << E.what();
  }
  EXPECT_EQ(QueryInt(Connect(), "SELECT COUNT(*) FROM T_BATCH"), 0);
}

// A block the server refuses to prepare is not kept for the next batch of
// the same size, which would otherwise run it unprepared.
TEST_F(FirebirdBatchTest, ARefusedBlockIsNotKept) {
  // A parameter only tested for NULL has no type a block could declare.
  Ref<IZPreparedStatement> Update =
      Connection->PrepareStatement(u"UPDATE T_BATCH SET NAME = 'x' WHERE ? IS NULL AND ID = ?");
  auto& Ib = dynamic_cast<TZInterbase6PreparedStatement&>(*Update);
  TIntegerDynArray Flags{1, 2, 3};
  TIntegerDynArray Ids{1, 2, 3};
  for (int Attempt = 0; Attempt < 2; ++Attempt) {
    Update->SetDataArray(1, &Flags, stInteger);
    Update->SetDataArray(2, &Ids, stInteger);
    EXPECT_THROW(Update->ExecuteUpdatePrepared(), EZSQLException) << Attempt;
    EXPECT_EQ(Ib.BatchStatement(false), nullptr) << Attempt;
    EXPECT_EQ(Ib.PreparedRowsOfArray(false), 0) << Attempt;
  }
  EXPECT_TRUE(Connection->GetAutoCommit());
}

}  // namespace
}  // namespace tmx::test
