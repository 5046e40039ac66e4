// Stored-procedure calls against the private server: a selectable
// procedure gives its rows through "SELECT * FROM P(?,?)", an executable
// one its output parameters through "EXECUTE PROCEDURE".
#include <gtest/gtest.h>

#include "drivers/firebird/ZDbcFirebirdCallableStatement.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

class FirebirdCallableTest : public FirebirdConnectedTest {
 protected:
  void SetUp() override {
    FirebirdConnectedTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* SQL : {
             // The procedure lets go of the table before the table is made again.
             "CREATE OR ALTER PROCEDURE P_STORE AS BEGIN END",
             "CREATE OR ALTER PROCEDURE P_TEXT AS BEGIN END",
             "RECREATE TABLE T_CALLS (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(40))",
             "CREATE OR ALTER PROCEDURE P_RANGE (A INTEGER, B INTEGER) RETURNS (N INTEGER, SQUARE BIGINT) AS "
             "BEGIN N = A; WHILE (N <= B) DO BEGIN SQUARE = N * N; SUSPEND; N = N + 1; END END",
             "CREATE OR ALTER PROCEDURE P_STORE (ID INTEGER, NOTE VARCHAR(20)) RETURNS (TOTAL INTEGER, "
             "ECHO VARCHAR(40)) AS BEGIN INSERT INTO T_CALLS (ID, NOTE) VALUES (:ID, :NOTE); "
             "SELECT COUNT(*) FROM T_CALLS INTO :TOTAL; ECHO = 'got ' || NOTE; END",
             "CREATE OR ALTER PROCEDURE P_NOTHING AS BEGIN END",
             "CREATE OR ALTER PROCEDURE P_TEXT (N INTEGER) RETURNS (T BLOB SUB_TYPE TEXT) AS "
             "BEGIN INSERT INTO T_CALLS (ID, NOTE) VALUES (:N, 'text'); T = 'made ' || N || ' here'; END",
         })
      Exec(SQL);
  }
  Ref<IZCallableStatement> Call(const char* Name) { return Connection->PrepareCall(U16(Name)); }
};

TEST_F(FirebirdCallableTest, CallTextFollowsTheProcedureKind) {
  struct Case {
    const char* Name;
    int Inputs;
    bool AskSelect;
    const char* Text;
  };
  const Case Cases[] = {
      {"P_RANGE", 2, true, "SELECT * FROM P_RANGE(?,?)"},
      {"P_RANGE", 2, false, "SELECT * FROM P_RANGE(?,?)"},
      {"P_NOTHING", 0, true, "EXECUTE PROCEDURE P_NOTHING"},
      {"P_STORE", 2, false, "EXECUTE PROCEDURE P_STORE(?,?)"},
  };
  for (const Case& C : Cases) {
    Ref<IZCallableStatement> Statement = Call(C.Name);
    auto& Ib = dynamic_cast<TZInterbase6CallableStatement&>(*Statement);
    for (int i = 1; i <= C.Inputs; ++i) Statement->SetInt(i, i);
    Ib.Prepare(C.AskSelect);
    EXPECT_EQ(Ib.ProcSql(), C.Text) << C.Name;
    Statement->Close();
  }
}

TEST_F(FirebirdCallableTest, SelectableProcedureGivesItsRows) {
  Ref<IZCallableStatement> Statement = Call("P_RANGE");
  Ref<IZResultSet> Held;
  for (auto [From, To] : {std::pair{2, 5}, std::pair{7, 8}, std::pair{1, 1}}) {
    Statement->SetInt(1, From);
    Statement->SetInt(2, To);
    Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
    ASSERT_TRUE(RS);
    if (Held) {
      EXPECT_EQ(RS.get(), Held.get()) << "the held result set reads the new rows";
    }
    Held = RS;
    for (int N = From; N <= To; ++N) {
      ASSERT_TRUE(RS->Next()) << N;
      EXPECT_EQ(RS->GetInt(1), N);
      EXPECT_EQ(RS->GetLong(2), std::int64_t{N} * N);
    }
    if (From == 1) continue;  // left half read: the next call must end the cursor itself
    EXPECT_FALSE(RS->Next());
  }
  Statement->SetInt(1, 3);
  Statement->SetInt(2, 4);
  Ref<IZResultSet> Last = Statement->ExecuteQueryPrepared();
  ASSERT_TRUE(Last->Next());
  EXPECT_EQ(Last->GetInt(1), 3);
  Held.reset();
  Last->Close();
  Statement->Close();
  EXPECT_EQ(Native(Connection).GetActiveTransaction()->GetOpenCursorCount(), 0);
}

TEST_F(FirebirdCallableTest, ExecutableProcedureFillsItsOutputParameters) {
  Ref<IZCallableStatement> Statement = Call("P_STORE");
  Statement->RegisterParamType(1, pctIn);
  Statement->RegisterParamType(2, pctIn);
  Statement->RegisterParamType(3, pctOut);
  Statement->RegisterParamType(4, pctOut);
  Statement->RegisterOutParameter(3, stInteger);
  Statement->RegisterOutParameter(4, stString);
  for (int Id : {1, 2}) {
    Statement->SetInt(1, Id);
    Statement->SetString(2, U16("note " + std::to_string(Id)));
    // Callers that bind every parameter by position give the outputs a
    // value too; the call has no "?" for them.
    Statement->SetNull(3, stInteger);
    Statement->SetNull(4, stString);
    Statement->ExecuteUpdatePrepared();
    EXPECT_EQ(Statement->GetInt(3), Id);
    EXPECT_EQ(U8(Statement->GetString(4)), "got note " + std::to_string(Id));
  }
  // Execute keeps the returned row as its result set as well.
  Statement->SetInt(1, 3);
  Statement->SetString(2, u"three");
  EXPECT_TRUE(Statement->ExecutePrepared());
  EXPECT_EQ(Statement->GetInt(3), 3);
  Ref<IZResultSet> RS = Statement->GetResultSet();
  ASSERT_TRUE(RS);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(U8(RS->GetString(2)), "got three");
  EXPECT_FALSE(RS->Next());
  Statement->Close();
  EXPECT_EQ(QueryInt(Connect(), "SELECT COUNT(*) FROM T_CALLS"), 3) << "the calls' inserts were committed";
}

// The row of an Execute that the caller still holds is closed when the
// call is prepared again in the other form, before its descriptor goes.
TEST_F(FirebirdCallableTest, HeldRowIsClosedWhenTheCallIsPreparedAgain) {
  Ref<IZCallableStatement> Statement = Call("P_STORE");
  Statement->SetInt(1, 1);
  Statement->SetString(2, u"one");
  ASSERT_TRUE(Statement->ExecutePrepared());
  Ref<IZResultSet> Row = Statement->GetResultSet();
  ASSERT_TRUE(Row && Row->Next());
  Statement->SetInt(1, 2);
  Statement->SetString(2, u"two");
  Ref<IZResultSet> Query = Statement->ExecuteQueryPrepared();
  EXPECT_THROW(Row->GetString(2), EZSQLException);
  ASSERT_TRUE(Query && Query->Next());
  EXPECT_EQ(U8(Query->GetString(2)), "got two");
  Statement->Close();
}

// A blob the procedure makes on the fly lives only in the call's
// transaction: under auto-commit it is still readable from the returned row,
// and the call's work is committed all the same.
TEST_F(FirebirdCallableTest, BlobMadeByTheProcedureIsReadable) {
  Ref<IZCallableStatement> Statement = Call("P_TEXT");
  Statement->RegisterParamType(1, pctIn);
  Statement->RegisterParamType(2, pctOut);
  Statement->RegisterOutParameter(2, stAsciiStream);
  Statement->SetInt(1, 7);
  Statement->ExecuteUpdatePrepared();
  EXPECT_EQ(U8(Statement->GetString(2)), "made 7 here");
  EXPECT_EQ(QueryInt(Connect(), "SELECT COUNT(*) FROM T_CALLS WHERE ID = 7"), 1) << "committed";
  Statement->SetInt(1, 8);
  ASSERT_TRUE(Statement->ExecutePrepared());
  Ref<IZResultSet> RS = Statement->GetResultSet();
  ASSERT_TRUE(RS && RS->Next());
  EXPECT_EQ(U8(RS->GetString(1)), "made 8 here");
  Statement->Close();
}

TEST_F(FirebirdCallableTest, UnknownProcedureIsRefused) {
  Ref<IZCallableStatement> Statement = Call("P_MISSING");
  EXPECT_THROW(Statement->ExecuteUpdatePrepared(), EZSQLException);
  Statement->Close();
}

}  // namespace
}  // namespace tmx::test
