// The EXECUTE BLOCK text of a batch: its exact form, the rows one block
// holds, and a row too large for any block raising instead of overrunning.
#include <gtest/gtest.h>

#include "drivers/firebird/ZDbcFirebirdExecuteBlock.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

// A parameter descriptor as the server would describe it.
struct TParam {
  // The server's type code without its nullable bit, which Describe adds: SQL_LONG goes in as 496
  // and stands in the descriptor as 497.
  int SqlType;
  // Length in bytes, not characters: 200 bytes at four per UTF-8 character come out as
  // VARCHAR(50).
  int Length;
  int Scale = 0;
  // Read by type: for texts it picks the character set (4 gives UTF8, 1 gives OCTETS), for scaled
  // numbers 1 gives NUMERIC and 2 DECIMAL.
  int SubType = 0;
};

// Builds parameter descriptors by hand, so that only the last test needs a server. Describe has to
// run before Block, which dereferences Sqlda.
class FirebirdExecuteBlockTest : public ::testing::Test {
 protected:
  void SetUp() override { Driver = MakeRef<TZFirebird30PlainDriver>(); }

  void Describe(const std::vector<TParam>& Params) {
    Sqlda = std::make_unique<TZSQLDA>(nullptr);
    // AllocateSQLDA takes no count, so the number of parameters is stored first; the loop then
    // fills that many entries.
    Sqlda->GetData()->sqld = static_cast<ISC_SHORT>(Params.size());
    Sqlda->AllocateSQLDA();
    for (std::size_t i = 0; i < Params.size(); ++i) {
      XSQLVAR& V = Sqlda->Var(static_cast<int>(i));
      V.sqltype = static_cast<ISC_SHORT>(Params[i].SqlType | 1);
      V.sqllen = static_cast<ISC_SHORT>(Params[i].Length);
      V.sqlscale = static_cast<ISC_SHORT>(Params[i].Scale);
      V.sqlsubtype = static_cast<ISC_SHORT>(Params[i].SubType);
    }
  }

  std::string Block(const std::vector<std::string>& Tokens, int Rows, TZIbSqlStatementType Type,
                    TZExecuteBlockPlan& Plan) {
    // IsParam runs parallel to Tokens and marks exact "?" tokens only. Their number has to equal
    // the described fields, as GetFieldCount is passed on for one row.
    std::vector<bool> IsParam;
    for (const std::string& T : Tokens) IsParam.push_back(T == "?");
    return GetExecuteBlockString(*Sqlda, IsParam, Sqlda->GetFieldCount(), Rows, Tokens, Driver.get(), Plan,
                                 Type, 10 * 1024 * 1024);
  }

  Ref<TZFirebird30PlainDriver> Driver;
  std::unique_ptr<TZSQLDA> Sqlda;
};

// P1_2 is the second parameter of the third row. The header lists the parameters row by row, which
// is also the order their values must be bound in.
TEST_F(FirebirdExecuteBlockTest, InsertOfThreeRowsWithTwoParameters) {
  Describe({{SQL_LONG, 4}, {SQL_LONG, 4}});
  TZExecuteBlockPlan Plan;
  const std::string Text =
      Block({"INSERT INTO T (A, B) VALUES (", "?", ", ", "?", ")"}, 3, TZIbSqlStatementType::stInsert, Plan);
  EXPECT_EQ(Text,
            "EXECUTE BLOCK(P0_0 INTEGER=?,P1_0 INTEGER=?,P0_1 INTEGER=?,P1_1 INTEGER=?,P0_2 INTEGER=?,P1_2 "
            "INTEGER=?)AS BEGIN\r\n"
            "INSERT INTO T (A, B) VALUES (:P0_0, :P1_0);\r\n"
            "INSERT INTO T (A, B) VALUES (:P0_1, :P1_1);\r\n"
            "INSERT INTO T (A, B) VALUES (:P0_2, :P1_2);\r\n"
            "end");
  EXPECT_EQ(Plan.RowsInBlock, 3);
}

TEST_F(FirebirdExecuteBlockTest, TypeTokensFollowTheDescribedTypes) {
  Describe({{SQL_VARYING, 200, 0, 4},
            {SQL_TEXT, 5, 0, 1},
            {SQL_INT64, 8, -2, 1},
            {SQL_SHORT, 2, -1, 2},
            {SQL_BLOB, 8, 0, 1},
            {32764, 1},
            {SQL_TYPE_DATE, 4}});
  TZExecuteBlockPlan Plan;
  Block({"X ", "?", "?", "?", "?", "?", "?", "?"}, 1, TZIbSqlStatementType::stInsert, Plan);
  EXPECT_EQ(Plan.TypeTokens,
            (std::vector<std::string>{" VARCHAR(50) CHARACTER SET UTF8 = ?",
                                      " CHAR(5) CHARACTER SET OCTETS = ?", " NUMERIC(18,2)=?",
                                      " DECIMAL(4,1)=?", " BLOB SUB_TYPE TEXT=?", " BOOLEAN=?", " DATE=?"}));
}

// The server refuses a block that names one table more than 256 times.
TEST_F(FirebirdExecuteBlockTest, BlocksStayWithinTheServersContexts) {
  Describe({{SQL_LONG, 4}});
  TZExecuteBlockPlan Plan;
  // 300 rows are asked for and the plan says how many were taken: 127, which is 255 halved and
  // rounded down, leaving 173 to later blocks. The insert gets 255.
  Block({"UPDATE T SET A = A + 1 WHERE ID = ", "?"}, 300, TZIbSqlStatementType::stUpdate, Plan);
  EXPECT_EQ(Plan.RowsInBlock, 127);
  TZExecuteBlockPlan InsertPlan;
  Block({"INSERT INTO T VALUES (", "?", ")"}, 300, TZIbSqlStatementType::stInsert, InsertPlan);
  EXPECT_EQ(InsertPlan.RowsInBlock, 255);
}

TEST_F(FirebirdExecuteBlockTest, BlocksNeverGrowPastTheLimit) {
  Describe({{SQL_VARYING, 400, 0, 4}, {SQL_VARYING, 400, 0, 4}});
  // The long name is repeated in each row's statement, so every row adds over 300 characters to
  // the text.
  const std::string Long(300, 'x');
  for (int Rows : {1, 50, 100, 1000}) {
    TZExecuteBlockPlan Plan;
    const std::string Text = Block({"INSERT INTO " + Long + " VALUES (", "?", ",", "?", ")"}, Rows,
                                   TZIbSqlStatementType::stInsert, Plan);
    EXPECT_LE(Text.size(), MaxExecuteBlockLength) << Rows;
    // A caller advances by RowsInBlock, so a result of 0 would keep its loop from ending.
    EXPECT_GE(Plan.RowsInBlock, 1);
    EXPECT_LE(Plan.RowsInBlock, Rows);
  }
  // A statement whose one row alone needs more than a block can hold.
  TZExecuteBlockPlan Plan;
  // The first token alone is as long as a whole block may be, which leaves no room for the header
  // or the parameters.
  EXPECT_THROW(
      Block({std::string(MaxExecuteBlockLength, 'y'), "?", "?"}, 2, TZIbSqlStatementType::stInsert, Plan),
      EZSQLException);
}

// A statement with RETURNING cannot run inside a block; the word counts
// only where it is SQL, not in texts, quoted names or comments.
TEST_F(FirebirdExecuteBlockTest, StatementsWithReturningAreRefused) {
  Describe({{SQL_LONG, 4}});
  struct Case {
    std::vector<std::string> Tokens;
    bool Refused;
  };
  const Case Cases[] = {
      {{"INSERT INTO T VALUES (", "?", ") RETURNING ID"}, true},
      {{"insert into t values (", "?", ")\nreturning id"}, true},
      {{"UPDATE T SET A = 1 WHERE ID = ", "?", " Returning A"}, true},
      {{"INSERT INTO T (RETURNING_AT) VALUES (", "?", ")"}, false},
      {{"INSERT INTO T VALUES (", "?", ", 'RETURNING')"}, false},
      {{"INSERT INTO T VALUES (", "?", ", 'it''s RETURNING')"}, false},
      {{"INSERT INTO \"RETURNING\" VALUES (", "?", ")"}, false},
      {{"INSERT INTO T VALUES (", "?", ") /* RETURNING */"}, false},
      {{"INSERT INTO T VALUES (", "?", ") -- RETURNING\n"}, false},
  };
  // stInsert is passed even for the UPDATE case, so the refusal has to come from the tokens.
  for (const Case& C : Cases) {
    TZExecuteBlockPlan Plan;
    if (C.Refused)
      EXPECT_THROW(Block(C.Tokens, 2, TZIbSqlStatementType::stInsert, Plan), EZSQLException) << C.Tokens[2];
    else
      EXPECT_EQ(Block(C.Tokens, 2, TZIbSqlStatementType::stInsert, Plan).find("SUSPEND"), std::string::npos)
          << C.Tokens[2];
  }
}

TEST_F(FirebirdExecuteBlockTest, BlockRunsOnTheServerInFullChunksAndARemainder) {
  ServerAddress Server;
  ASSERT_TRUE(RequireFirebird(Server));
  RegisterFirebirdDriver();
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(FirebirdUrl(Server, Server.database)));
  Connection->Open();
  ExecDirect(Connection, "RECREATE TABLE T_BLOCK (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
  Native(Connection).GetActiveTransaction()->Commit();
  Describe({{SQL_LONG, 4}, {SQL_VARYING, 80, 0, 4}});
  const std::vector<std::string> Tokens{"INSERT INTO T_BLOCK VALUES (", "?", ", ", "?", ")"};
  TZExecuteBlockPlan Plan;
  Plan.MaxRowsPerBatch = 4;  // full chunks of 4 rows: 10 rows are 4 + 4 + 2
  int Done = 0;
  std::vector<int> BlockRows;
  while (Done < 10) {
    // The same Plan goes into each call and carries the limit of 4 along, while the rows asked for
    // shrink: 10, 6, 2.
    const std::string Text = Block(Tokens, 10 - Done, TZIbSqlStatementType::stInsert, Plan);
    // The block is a statement of its own, its parameters bound row by row.
    Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(U16(Text));
    for (int i = 0; i < Plan.RowsInBlock; ++i) {
      // Two parameters per row in header order: with i = 3 they are numbers 7 and 8.
      Statement->SetInt(2 * i + 1, Done + i);
      Statement->SetString(2 * i + 2, U16("row " + std::to_string(Done + i)));
    }
    Statement->ExecuteUpdatePrepared();
    Statement->Close();
    BlockRows.push_back(Plan.RowsInBlock);
    Done += Plan.RowsInBlock;
  }
  EXPECT_EQ(BlockRows, (std::vector<int>{4, 4, 2}));
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_BLOCK"), 10);
  // The name is compared with the row's own ID, so values bound to a wrong row are noticed even
  // when the count is right.
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_BLOCK WHERE NAME = 'row ' || ID"), 10);
}

}  // namespace
}  // namespace tmx::test
