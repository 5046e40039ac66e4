// Stored procedures and functions on the real MariaDB through the callable
// statement: input and output parameters, functions, several result sets and
// their navigation, update counts and the texts a call runs.
#include <gtest/gtest.h>

#include <string>

#include "drivers/mysql/ZDbcMySqlCallableStatement.h"
#include "src/core/ZMessages.h"
#include "tests/drivers/mysql/MySqlServerFixture.h"

namespace tmx::test {
namespace {

// Adds three known rows to the connected fixture. The tests follow one path: Call makes a
// statement from a routine's name, parameters are registered and set, the statement runs, and the
// results are read from it or from its result sets.
class MySqlCallableStatementTest : public MySqlServerTest {
 protected:
  // The base comes first because it opens the connection that Exec uses. The temporary table
  // belongs to that session, so the routines must be called on the same connection to see it.
  void SetUp() override {
    MySqlServerTest::SetUp();
    Exec("CREATE TEMPORARY TABLE cs_rows (id INT PRIMARY KEY, v INT)");
    Exec("INSERT INTO cs_rows VALUES (1,10),(2,20),(3,30)");
  }

  // Takes the bare name of the routine; the statement builds the SQL of the call from the
  // registered parameters.
  Ref<IZCallableStatement> Call(const char16_t* Routine) { return Connection->PrepareCall(Routine); }

  // Index counts from 0 here, while RegisterParamType, the setters and the getters count from 1:
  // Name with 0 describes the parameter that SetInt(1, ...) fills.
  static void Name(const Ref<IZCallableStatement>& Statement, int Index, const char16_t* Type,
                   const char16_t* ParamName, int Size) {
    Supports<IZParamNamedCallableStatement>(Statement)->RegisterParamTypeAndName(Index, Type, ParamName, Size,
                                                                                 0);
  }
};

// Covers the three directions in one call: a only goes in, b only comes out, c does both. With 5
// and 21 the body gives 'x5' and 21 * 2 = 42.
TEST_F(MySqlCallableStatementTest, ProcedureFillsItsOutputParameters) {
  CreateRoutine(
      "PROCEDURE", "cs_params",
      "(IN a INT, OUT b VARCHAR(20), INOUT c INT) BEGIN SET b = CONCAT('x', a); SET c = c * 2; END");
  Ref<IZCallableStatement> Statement = Call(u"cs_params");
  Statement->RegisterParamType(1, pctIn);
  Statement->RegisterParamType(2, pctOut);
  Statement->RegisterParamType(3, pctInOut);
  Name(Statement, 0, u"int", u"a", 10);
  Name(Statement, 1, u"varchar", u"b", 20);
  Name(Statement, 2, u"int", u"c", 10);
  Statement->RegisterOutParameter(2, stString);
  Statement->RegisterOutParameter(3, stInteger);
  Statement->SetInt(1, 5);
  Statement->SetNull(2, stString);
  Statement->SetInt(3, 21);
  Statement->ExecuteUpdatePrepared();
  EXPECT_EQ(Statement->GetString(2), u"x5");
  EXPECT_EQ(Statement->GetInt(3), 42);

  // Again with new values: the variables are overwritten.
  Statement->SetInt(1, 7);
  Statement->SetInt(3, 4);
  // The outputs can be read in two ways, through the statement's getters and as a row of the
  // returned result set. With 7 and 4 they are 'x7' and 8.
  Ref<IZResultSet> Outputs = Statement->ExecuteQueryPrepared();
  ASSERT_TRUE(Outputs);
  EXPECT_EQ(Statement->GetString(2), u"x7");
  EXPECT_EQ(Statement->GetInt(3), 8);
  EXPECT_TRUE(Outputs->Next());  // handed out before its first row
  // Column 1 is parameter 2, since the row holds output parameters only and a is an input.
  EXPECT_EQ(Outputs->GetString(1), u"x7");
}

// No procedure p is created and nothing is executed: both texts follow from the registrations
// alone.
TEST_F(MySqlCallableStatementTest, TheTextsOfACall) {
  Ref<IZCallableStatement> Statement = Call(u"p");
  Statement->RegisterParamType(1, pctIn);
  Statement->RegisterParamType(2, pctOut);
  Name(Statement, 0, u"int", u"a", 10);
  Name(Statement, 1, u"varchar", u"b", 20);
  Statement->RegisterOutParameter(2, stString);
  Statement->SetInt(1, 3);
  auto* Native = dynamic_cast<TZMySQLCallableStatement*>(Statement.get());
  ASSERT_NE(Native, nullptr);
  // Each parameter, inputs included, is passed as a user variable named after it. The second text
  // then reads back just the output b, cast by its registered type and size (varchar, 20) and
  // labelled with its name.
  EXPECT_EQ(Native->GetCallSQL(), "CALL p(@a, @b)");
  EXPECT_EQ(Native->GetOutParamSQL(), "SELECT  CAST(@b AS CHAR(20)) AS b");
}

// Type names match in upper and lower case. The size enters only the character and binary casts,
// and an empty result, as for double, means there is no cast type.
TEST_F(MySqlCallableStatementTest, CastTypesFollowTheTypeNames) {
  const std::pair<const char16_t*, const char*> Cases[] = {
      {u"VARCHAR", "CHAR(20)"},
      {u"set", "CHAR(20)"},
      {u"datetime", "DATETIME"},
      {u"timestamp", "DATETIME"},
      {u"date", "DATE"},
      {u"time", "TIME"},
      {u"bigint", "SIGNED"},
      {u"year", "SIGNED"},
      {u"varbinary", "BINARY(20)"},
      {u"double", ""},
  };
  for (const auto& [Type, Cast] : Cases)
    EXPECT_EQ(TZMySQLCallableStatement::CastTypeOf(Type, 20), Cast) << U8(Type);
}

// Positions may be named far apart and in any order: 1500 comes before 1024, with nothing named
// below them. Only the negative index is expected to fail.
TEST_F(MySqlCallableStatementTest, ParameterNamesBeyondAThousandPositions) {
  Ref<IZCallableStatement> Statement = Call(u"p");
  Name(Statement, 1500, u"int", u"far", 10);
  EXPECT_NO_THROW(Name(Statement, 1024, u"int", u"edge", 10));
  try {
    Name(Statement, -1, u"int", u"bad", 10);
    FAIL() << "no error";
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "List index out of bounds (-1)");
  }
}

// The return value takes position 1, so the function's own argument x moves to 2. No parameter is
// named here, and the result column is still labelled ReturnValue.
TEST_F(MySqlCallableStatementTest, FunctionDeliversItsReturnValue) {
  CreateRoutine("FUNCTION", "cs_twice", "(x INT) RETURNS INT RETURN x * 2");
  Ref<IZCallableStatement> Statement = Call(u"cs_twice");
  Statement->RegisterParamType(1, pctReturn);
  Statement->RegisterParamType(2, pctIn);
  Statement->RegisterOutParameter(1, stInteger);
  Statement->SetInt(2, 5);
  Ref<IZResultSet> Result = Statement->ExecuteQueryPrepared();
  EXPECT_EQ(Statement->GetInt(1), 10);
  ASSERT_TRUE(Result->Next());
  EXPECT_EQ(Result->GetInt(1), 10);
  EXPECT_EQ(Result->GetMetaData()->GetColumnLabel(1), u"ReturnValue");
}

TEST_F(MySqlCallableStatementTest, EveryResultSetOfACallIsKeptAndWalked) {
  CreateRoutine("PROCEDURE", "cs_two_results",
                "() BEGIN SELECT id FROM cs_rows ORDER BY id; SELECT 'y' AS s; END");
  Ref<IZCallableStatement> Statement = Call(u"cs_two_results");
  Statement->ExecuteQueryPrepared();
  ASSERT_EQ(Statement->GetResultSetCount(), 2);
  Ref<IZResultSet> First = Statement->GetFirstResultSet();
  // True on the first of the two sets, as EOR is on the last one below.
  EXPECT_TRUE(Statement->BOR());
  int Count = 0;
  while (First->Next()) ++Count;
  EXPECT_EQ(Count, 3);
  Ref<IZResultSet> Second = Statement->GetNextResultSet();
  EXPECT_TRUE(Statement->EOR());
  ASSERT_TRUE(Second->Next());
  EXPECT_EQ(Second->GetString(1), u"y");
  EXPECT_EQ(Statement->GetNextResultSet(), Second);  // stays on the last
  // The same object comes back, so moving on to the second set did not discard the first.
  EXPECT_EQ(Statement->GetPreviousResultSet(), First);
  // After the step back to First, one more set lies ahead.
  EXPECT_TRUE(Statement->GetMoreResults());
  // The indexes count from 0, so with two sets -1 and 2 are the nearest values outside the range.
  for (int Index : {-1, 2}) {
    try {
      Statement->GetResultSetByIndex(Index);
      FAIL() << Index;
    } catch (const EZSQLException& E) {
      EXPECT_EQ(std::string(E.what()), "List index out of bounds (" + std::to_string(Index) + ")");
    }
  }
  // The connection is free for the next command.
  Ref<IZResultSet> Rows = Connection->CreateStatement()->ExecuteQuery(u"SELECT COUNT(*) FROM cs_rows");
  ASSERT_TRUE(Rows->Next());
  EXPECT_EQ(Rows->GetInt(1), 3);
}

// The UPDATE touches the three rows of cs_rows. Counting it twice would give 6, and reading the
// count afterwards must repeat the 3.
TEST_F(MySqlCallableStatementTest, ACallWithoutOutputParametersCountsItsUpdateOnce) {
  CreateRoutine("PROCEDURE", "cs_touch_all", "() BEGIN UPDATE cs_rows SET v = v + 1; END");
  Ref<IZCallableStatement> Statement = Call(u"cs_touch_all");
  EXPECT_EQ(Statement->ExecuteUpdatePrepared(), 3);
  EXPECT_EQ(Statement->GetUpdateCount(), 3);
}

// Preparing a call to a procedure that does not exist raises nothing, which is why it stands
// outside the try. The error comes from the server on execution, and its code, 1305 for an unknown
// routine, is kept in the exception.
TEST_F(MySqlCallableStatementTest, ServerErrorsOfTheCallRaise) {
  Ref<IZCallableStatement> Statement = Call(u"cs_no_such_procedure");
  try {
    Statement->ExecuteUpdatePrepared();
    FAIL() << "no error";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), 1305);
  }
}

}  // namespace
}  // namespace tmx::test
