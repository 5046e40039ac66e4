// Array-bound parameters run as EXECUTE BLOCK statements in full chunks and
// a remainder inside one transaction: all rows arrive, and a failure in the
// last chunk under auto-commit leaves none.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tmx::test
