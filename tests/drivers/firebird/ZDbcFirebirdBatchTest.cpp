// Array-bound parameters run as EXECUTE BLOCK statements in full chunks and
// a remainder inside one transaction: all rows arrive, and a failure in the
// last chunk under auto-commit leaves none.
#include <gtest/gtest.h>

#include "drivers/firebird/ZDbcFirebirdStatement.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

class FirebirdBatchTest : public FirebirdTest {
 protected:
  void SetUp() override {
    FirebirdTest::SetUp();
    if (HasFatalFailure()) return;
    Connection = Connect();
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Statement->ExecuteUpdate(u"RECREATE TABLE T_BATCH (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30))");
    Statement->Close();
  }
  void TearDown() override {
    Connection.reset();
    FirebirdTest::TearDown();
  }
  Ref<IZConnection> Connection;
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

}  // namespace
}  // namespace tmx::test
