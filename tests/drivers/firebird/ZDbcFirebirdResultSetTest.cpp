// The Firebird result set against the private server: every getter over one
// row of many column types (conversions and their errors), the row limit,
// the cursor's registration with its transaction, blobs read on demand or
// whole, the column metadata a row cache relies on, and rows read ahead of
// the program while its connection serves other statements.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "drivers/firebird/ZDbcFirebirdResultSet.h"
#include "platform/classes/DateUtils.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

class FirebirdResultSetTest : public FirebirdConnectedTest {
 protected:
  void SetUp() override {
    FirebirdConnectedTest::SetUp();
    if (HasFatalFailure()) return;
    Exec(
        "RECREATE TABLE T_RS (ID INTEGER NOT NULL PRIMARY KEY, C_CHAR CHAR(5), C_SPACE CHAR(3), "
        "C_OCT CHAR(5) CHARACTER SET OCTETS, C_NUM NUMERIC(9,2), C_HALF NUMERIC(9,2), C_DBL DOUBLE "
        "PRECISION, "
        "C_DATE DATE, C_TIME TIME, C_TS TIMESTAMP, C_OLD TIMESTAMP, C_BOOL BOOLEAN, C_TEXT BLOB SUB_TYPE 1, "
        "C_BIN BLOB SUB_TYPE 0, C_NULL INTEGER, C_BIG BIGINT, C_DTEXT VARCHAR(30), C_DEC NUMERIC(10,2))");
    Exec(
        "INSERT INTO T_RS VALUES (1, 'ab', '   ', 'ab', 1234.56, 0.50, 2.5, '2024-02-29', '13:45:30.250', "
        "'2024-02-29 13:45:30', '1899-12-29 06:00:00', TRUE, 'text blob', x'00FF10', NULL, 5000000000, "
        "'2024-02-29', 12.5)");
  }
  // The one row of T_RS, positioned.
  Ref<IZResultSet> Row() {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Ref<IZResultSet> RS = Statement->ExecuteQuery(
        u"SELECT ID, C_CHAR, C_SPACE, C_OCT, C_NUM, C_HALF, C_DBL, C_DATE, C_TIME, C_TS, C_OLD, C_BOOL, "
        u"C_TEXT, "
        u"C_BIN, C_NULL, C_BIG, C_DTEXT FROM T_RS WHERE ID = 1");
    EXPECT_TRUE(RS->Next());
    return RS;
  }
  // Rows 2 .. Count + 1 with a text and a binary blob each.
  void InsertBlobRows(int Count) {
    for (int Id = 2; Id < Count + 2; ++Id)
      Exec("INSERT INTO T_RS (ID, C_TEXT, C_BIN) VALUES (" + std::to_string(Id) + ", 'text " +
           std::to_string(Id) + "', x'0" + std::to_string(Id % 10) + "')");
  }
  // Open transactions of an attachment, seen from a fresh connection (the
  // monitoring tables are a snapshot per transaction).
  std::int64_t OpenTransactions(std::int64_t Attachment) {
    Ref<IZConnection> Observer = Connect();
    return QueryInt(Observer, "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = " +
                                  std::to_string(Attachment));
  }
};

enum Col {
  cId = 1,
  cChar,
  cSpace,
  cOct,
  cNum,
  cHalf,
  cDbl,
  cDate,
  cTime,
  cTs,
  cOld,
  cBool,
  cText,
  cBin,
  cNull,
  cBig,
  cDText
};

TEST_F(FirebirdResultSetTest, TextGettersFollowTheColumnType) {
  struct Case {
    int Column;
    const char* Bytes;    // GetPAnsiChar, GetRawByteString, GetUTF8String
    const char* Unicode;  // GetUnicodeString
    const char* String;   // GetString (the program's decimal separator)
  };
  const Case Cases[] = {
      {cChar, "ab", "ab", "ab"},
      {cSpace, "", "", ""},
      {cNum, "1234.56", "1234.56", "1234,56"},
      {cHalf, "0.50", "0.50", "0,50"},
      {cDbl, "2.5", "2.5", "2,5"},
      {cBool, "True", "True", "True"},
      {cBig, "5000000000", "5000000000", "5000000000"},
      {cText, "text blob", "text blob", "text blob"},
  };
  Ref<IZResultSet> RS = Row();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Column);
    std::size_t Len = 99;
    const char* P = RS->GetPAnsiChar(C.Column, Len);
    EXPECT_EQ(std::string(P, Len), C.Bytes);
    EXPECT_STREQ(RS->GetPAnsiChar(C.Column), C.Bytes);
    EXPECT_EQ(RS->GetRawByteString(C.Column), C.Bytes);
    EXPECT_EQ(RS->GetUTF8String(C.Column), C.Bytes);
    EXPECT_EQ(U8(RS->GetUnicodeString(C.Column)), C.Unicode);
    EXPECT_EQ(U8(RS->GetString(C.Column)), C.String);
    EXPECT_FALSE(RS->WasNull());
  }
  EXPECT_EQ(RS->GetPAnsiChar(cNull), nullptr);
  EXPECT_TRUE(RS->WasNull());
  EXPECT_EQ(RS->GetString(cNull), UnicodeString());
}

TEST_F(FirebirdResultSetTest, NumericGettersFollowTheConversionTable) {
  struct Case {
    int Column;
    std::int64_t Long;
    double Double;
    std::int64_t Currency;  // scaled by 10,000
    bool Boolean;
  };
  const Case Cases[] = {
      {cNum, 1234, 1234.56, 12345600, true},
      {cHalf, 0, 0.5, 5000, false},  // 0.50 divided down to 0
      {cDbl, 2, 2.5, 25000, true},
      {cBool, 1, 1, 10000, true},
      {cBig, 5000000000, 5e9, 50000000000000, true},
  };
  Ref<IZResultSet> RS = Row();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Column);
    EXPECT_EQ(RS->GetLong(C.Column), C.Long);
    EXPECT_DOUBLE_EQ(RS->GetDouble(C.Column), C.Double);
    EXPECT_EQ(RS->GetCurrency(C.Column).Scaled, C.Currency);
    EXPECT_EQ(RS->GetBoolean(C.Column), C.Boolean);
    if (C.Long <= 0x7fffffff) {
      EXPECT_EQ(RS->GetInt(C.Column), C.Long);
    }
  }
  EXPECT_THROW(RS->GetInt(cBig), EZSQLException) << "a BIGINT beyond 32 bits raises";
  // Text that is no number: the numeric getters raise.
  EXPECT_THROW(RS->GetLong(cChar), EZSQLException);
  EXPECT_THROW(RS->GetInt(cChar), EZSQLException);
  EXPECT_THROW(RS->GetDouble(cChar), EZSQLException);
  EXPECT_THROW(RS->GetCurrency(cChar), EZSQLException);
  EXPECT_FALSE(RS->GetBoolean(cChar));
  EXPECT_EQ(RS->GetLong(cNull), 0);
  EXPECT_TRUE(RS->WasNull());
}

TEST_F(FirebirdResultSetTest, ImpossibleConversionsNameFieldAndType) {
  struct Case {
    const char* Getter;
    std::function<void(IZResultSet&)> Call;
    const char* Message;
  };
  const Case Cases[] = {
      {"GetString(DATE)", [](IZResultSet& RS) { RS.GetString(cDate); },
       "Conversion error for field \"C_DATE\" to SQLType \"SQL_TYPE_DATE\""},
      {"GetPAnsiChar(TIME)", [](IZResultSet& RS) { RS.GetPAnsiChar(cTime); },
       "Conversion error for field \"C_TIME\" to SQLType \"SQL_TYPE_TIME\""},
      {"GetLong(TIMESTAMP)", [](IZResultSet& RS) { RS.GetLong(cTs); },
       "Conversion error for field \"C_TS\" to SQLType \"SQL_TIMESTAMP\""},
      {"GetDouble(BLOB)", [](IZResultSet& RS) { RS.GetDouble(cBin); },
       "Conversion error for field \"C_BIN\" to SQLType \"SQL_BLOB\""},
      {"GetBoolean(binary BLOB)", [](IZResultSet& RS) { RS.GetBoolean(cBin); },
       "Conversion error for field \"C_BIN\" to SQLType \"SQL_BLOB\""},
      {"GetBytes(NUMERIC)", [](IZResultSet& RS) { RS.GetBytes(cNum); },
       "Conversion error for field \"C_NUM\" to SQLType \"SQL_LONG\""},
  };
  Ref<IZResultSet> RS = Row();
  for (const Case& C : Cases) {
    try {
      C.Call(*RS);
      ADD_FAILURE() << C.Getter << " converted";
    } catch (const EZIBConvertError& E) {
      EXPECT_EQ(std::string(E.what()), C.Message) << C.Getter;
    }
  }
  auto* Native = dynamic_cast<TZInterbase6XSQLDAResultSet*>(RS.get());
  ASSERT_NE(Native, nullptr);
  try {
    Native->GetQuad(cNull);
    ADD_FAILURE() << "GetQuad of NULL";
  } catch (const EZIBConvertError& E) {
    EXPECT_STREQ(E.what(), "Invalid State.");
  }
  try {
    Native->GetQuad(cChar);
    ADD_FAILURE() << "GetQuad of CHAR";
  } catch (const EZIBConvertError& E) {
    EXPECT_STREQ(E.what(), "Unsupported data type 452");
  }
  EXPECT_THROW(RS->GetInt(99), EZSQLException) << "no such column";
}

TEST_F(FirebirdResultSetTest, DatesTimesAndPadding) {
  Ref<IZResultSet> RS = Row();
  const TDateTime Day = EncodeDate(2024, 2, 29);
  const TDateTime Time = EncodeTime(13, 45, 30, 250);
  EXPECT_EQ(RS->GetDate(cDate), Day);
  EXPECT_EQ(RS->GetTime(cDate), 0);
  EXPECT_EQ(RS->GetDate(cTime), 0);
  EXPECT_NEAR(RS->GetTime(cTime), Time, 1e-9);
  EXPECT_NEAR(RS->GetTimestamp(cTs), Day + EncodeTime(13, 45, 30, 0), 1e-9);
  EXPECT_EQ(RS->GetDate(cTs), Day);
  // 1899-12-29 06:00 is -1.25: the time counts away from day 0 too.
  EXPECT_NEAR(RS->GetTimestamp(cOld), -1.25, 1e-9);
  EXPECT_EQ(RS->GetDate(cOld), -1);
  EXPECT_NEAR(RS->GetTime(cOld), 0.25, 1e-9);
  EXPECT_EQ(RS->GetDate(cDText), Day) << "text read with the read date format";
  EXPECT_EQ(RS->GetDate(cChar), 0);
  EXPECT_TRUE(RS->WasNull()) << "text that is no date reads as null";
  const TBytes Octets = RS->GetBytes(cOct);
  ASSERT_EQ(Octets.size(), 5u) << "OCTETS keep their padding";
  EXPECT_EQ(Octets[0], 'a');
  EXPECT_EQ(Octets[1], 'b');
  EXPECT_FALSE(RS->GetBlob(cChar)) << "a text column gives no blob";
}

TEST_F(FirebirdResultSetTest, MaxRowsEndsTheCursor) {
  InsertBlobRows(14);
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Statement->SetMaxRows(10);
  Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT ID FROM T_RS ORDER BY ID");
  int Rows = 0;
  while (RS->Next()) ++Rows;
  EXPECT_EQ(Rows, 10);
  EXPECT_FALSE(RS->Next());
  EXPECT_EQ(Native(Connection).GetActiveTransaction()->GetOpenCursorCount(), 0)
      << "the cursor ended at the limit";
  RS->Close();
}

TEST_F(FirebirdResultSetTest, CursorIsRegisteredFromItsExecutionToItsEnd) {
  InsertBlobRows(2);
  Ref<IZIBTransaction> Transaction = Native(Connection).GetActiveTransaction();
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT ID FROM T_RS ORDER BY ID");
  EXPECT_EQ(Transaction->GetOpenCursorCount(), 1) << "open before its first row is fetched";
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(Transaction->GetOpenCursorCount(), 1);
  RS->Close();
  EXPECT_EQ(Transaction->GetOpenCursorCount(), 0) << "closing ends the cursor";

  RS = Statement->ExecuteQuery(u"SELECT ID FROM T_RS ORDER BY ID");
  while (RS->Next()) {
  }
  EXPECT_EQ(Transaction->GetOpenCursorCount(), 0) << "the last row ends the cursor";
  RS->Close();

  RS = Statement->ExecuteQuery(u"SELECT ID FROM T_RS ORDER BY ID");
  ASSERT_TRUE(RS->Next());
  // A reset ends the cursor; the result set stays registered for its
  // statement's next run, whose cursor opens in the same transaction.
  RS->ResetCursor();
  EXPECT_EQ(RS->GetRow(), 0);
  EXPECT_EQ(Transaction->GetOpenCursorCount(), 1);
  RS->Close();
  EXPECT_EQ(Transaction->GetOpenCursorCount(), 0);
}

TEST_F(FirebirdResultSetTest, AnUnreadResultClosesItsCursorForTheNextExecution) {
  Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(u"SELECT ID FROM T_RS");
  Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
  RS->Close();
  RS = Statement->ExecuteQueryPrepared();
  EXPECT_TRUE(RS->Next());
  RS->Close();
}

// An unread cursor is not registered yet, so a commit ends its transaction
// for real and the server closes the cursor; closing the result set then
// must not fail, nor keep the statement from running again.
TEST_F(FirebirdResultSetTest, ACursorTheServerClosedClosesQuietly) {
  Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(u"SELECT ID FROM T_RS");
  Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
  Exec("UPDATE T_RS SET C_CHAR = 'ef' WHERE ID = 1");  // commits under auto-commit
  EXPECT_NO_THROW(RS->Close());
  RS = Statement->ExecuteQueryPrepared();
  EXPECT_TRUE(RS->Next());
  RS->Close();
}

// A cursor opened on a statement handle of the test's own, so that the test
// can drop the handle and choose the cached-LOB mode. An stExecProc
// statement runs with its one row returned at once.
class NativeCursor {
 public:
  NativeCursor(const Ref<IZConnection>& Connection, const std::string& SQL, bool CachedLob,
               TZIbSqlStatementType Type = TZIbSqlStatementType::stSelect)
      : FConnection(Connection), FIb(Native(Connection)), FSqlda(Connection->GetConSettings()) {
    IZInterbasePlainDriver* PD = FIb.GetPlainDriver().get();
    PZConSettings CS = Connection->GetConSettings();
    PD->isc_dsql_allocate_statement(FStatus, FIb.GetDBHandle(), &FServerHandle);
    CheckInterbase6Error(PD, FStatus, CS);
    const auto Dialect = static_cast<unsigned short>(FIb.GetDialect());
    PD->isc_dsql_prepare(FStatus, FIb.GetTrHandle(), &FServerHandle, 0, SQL.c_str(), Dialect, nullptr);
    CheckInterbase6Error(PD, FStatus, CS, lcPrepStmt, SQL);
    PD->isc_dsql_describe(FStatus, &FServerHandle, 1, FSqlda.GetData());
    FSqlda.AllocateSQLDA();
    PD->isc_dsql_describe(FStatus, &FServerHandle, 1, FSqlda.GetData());
    CheckInterbase6Error(PD, FStatus, CS);
    FSqlda.InitFields(false);
    FType = Type;
    Execute();
    Handle = FServerHandle;
    FStatement = Connection->CreateStatement();
    RS = MakeRef<TZInterbase6XSQLDAResultSet>(FStatement, U16(SQL), &FIb, &Handle, &FSqlda, CachedLob, Type);
    RS->Open();
  }
  ~NativeCursor() {
    RS->Close();
    RS.reset();
    FStatement->Close();
    FIb.GetPlainDriver()->isc_dsql_free_statement(FStatus, &FServerHandle, DSQL_drop);
  }

  // Runs the statement (again).
  void Execute() {
    IZInterbasePlainDriver* PD = FIb.GetPlainDriver().get();
    const auto Dialect = static_cast<unsigned short>(FIb.GetDialect());
    if (FType == TZIbSqlStatementType::stExecProc)
      PD->isc_dsql_execute2(FStatus, FIb.GetTrHandle(), &FServerHandle, Dialect, nullptr, FSqlda.GetData());
    else
      PD->isc_dsql_execute(FStatus, FIb.GetTrHandle(), &FServerHandle, Dialect, nullptr);
    CheckInterbase6Error(PD, FStatus, FConnection->GetConSettings(), lcExecute);
  }

  isc_stmt_handle Handle = 0;  // what the result set sees
  Ref<TZInterbase6XSQLDAResultSet> RS;

 private:
  TZIbSqlStatementType FType = TZIbSqlStatementType::stSelect;
  Ref<IZConnection> FConnection;
  IZInterbase6Connection& FIb;
  TZSQLDA FSqlda;
  isc_stmt_handle FServerHandle = 0;
  Ref<IZStatement> FStatement;
  ISC_STATUS_ARRAY FStatus{};
};

TEST_F(FirebirdResultSetTest, ADroppedStatementHandleEndsTheRows) {
  InsertBlobRows(3);
  NativeCursor Cursor(Connection, "SELECT ID FROM T_RS ORDER BY ID", false);
  ASSERT_TRUE(Cursor.RS->Next());
  Cursor.Handle = 0;
  EXPECT_FALSE(Cursor.RS->Next()) << "no fetch on a statement without handle";
}

// A statement run again hands out its reset result set over the new rows;
// closed unread, it still closes that run's cursor.
TEST_F(FirebirdResultSetTest, AResetResultSetClosesTheCursorOfTheNextRun) {
  InsertBlobRows(2);
  NativeCursor Cursor(Connection, "SELECT ID FROM T_RS ORDER BY ID", false);
  ASSERT_TRUE(Cursor.RS->Next());
  Cursor.RS->ResetCursor();
  Cursor.Execute();
  Cursor.RS->ResetCursor();  // unread: the new run's cursor is closed
  ASSERT_NO_THROW(Cursor.Execute()) << "no cursor left open";
  ASSERT_TRUE(Cursor.RS->Next());
  EXPECT_EQ(Cursor.RS->GetInt(1), 1);
}

TEST_F(FirebirdResultSetTest, OpenWithoutStatementHandleRaises) {
  Ref<IZStatement> Statement = Connection->CreateStatement();
  TZSQLDA Sqlda(Connection->GetConSettings());
  isc_stmt_handle Handle = 0;
  auto RS =
      MakeRef<TZInterbase6XSQLDAResultSet>(Statement, u"SELECT 1 FROM RDB$DATABASE", &Native(Connection),
                                           &Handle, &Sqlda, false, TZIbSqlStatementType::stSelect);
  try {
    RS->Open();
    FAIL() << "opened without a statement";
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Cannot retrieve Resultset data");
  }
}

TEST_F(FirebirdResultSetTest, UncachedBlobsReadAfterTheRowMovedOn) {
  InsertBlobRows(2);
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT C_TEXT, C_BIN FROM T_RS WHERE ID > 1 ORDER BY ID");
  ASSERT_TRUE(RS->Next());
  Ref<IZBlob> Text = RS->GetBlob(1);
  Ref<IZBlob> Binary = RS->GetBlob(2);
  ASSERT_TRUE(Supports<IZUnCachedLob>(Text.get())) << "read on first use";
  ASSERT_TRUE(Supports<IZUnCachedLob>(Binary.get()));
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(U8(Text->GetUnicodeString()), "text 2");
  EXPECT_EQ(Binary->GetBytes(), (TBytes{0x02}));
  EXPECT_EQ(U8(RS->GetBlob(1)->GetUnicodeString()), "text 3");
  RS->Close();
}

// A commit while an uncached blob lives keeps the transaction's context
// (commit retaining); the retained transaction ends when the blob goes.
TEST_F(FirebirdResultSetTest, ALiveUncachedBlobKeepsItsTransactionAcrossACommit) {
  InsertBlobRows(1);
  const std::int64_t Attachment = QueryInt(Connection, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
  Connection->SetAutoCommit(false);
  Ref<IZIBTransaction> Before = Native(Connection).GetActiveTransaction();
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT C_TEXT FROM T_RS WHERE ID = 2");
  ASSERT_TRUE(RS->Next());
  Ref<IZBlob> Text = RS->GetBlob(1);
  RS->Close();
  Statement->Close();
  Exec("UPDATE T_RS SET C_CHAR = 'xy' WHERE ID = 1");
  Connection->Commit();
  EXPECT_NE(Native(Connection).GetActiveTransaction().get(), Before.get()) << "a soft commit";
  Before.reset();
  EXPECT_EQ(U8(Text->GetUnicodeString()), "text 2") << "the blob reads in its retained transaction";
  Native(Connection).GetTrHandle();  // the connection's next transaction
  EXPECT_EQ(OpenTransactions(Attachment), 2);
  Text.reset();
  EXPECT_EQ(OpenTransactions(Attachment), 1) << "the retained transaction ended with its blob";
  Ref<IZConnection> Other = Connect();
  EXPECT_EQ(QueryInt(Other, "SELECT COUNT(*) FROM T_RS WHERE C_CHAR = 'xy'"), 1) << "the commit took effect";
}

// A blob that outlives its connection raises when read, and lets go of
// everything when it goes.
TEST_F(FirebirdResultSetTest, ABlobOutlivingItsConnectionRaisesWhenRead) {
  InsertBlobRows(1);
  Ref<IZBlob> Text;
  {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT C_TEXT FROM T_RS WHERE ID = 2");
    ASSERT_TRUE(RS->Next());
    Text = RS->GetBlob(1);
    RS->Close();
    Statement->Close();
  }
  Connection->Close();
  Connection.reset();
  EXPECT_THROW(Text->GetUnicodeString(), EZSQLException);
  Text.reset();
}

TEST_F(FirebirdResultSetTest, CachedLobsAreReadWholeAtGetBlob) {
  InsertBlobRows(1);
  Connection->SetAutoCommit(false);
  Ref<IZIBTransaction> Transaction = Native(Connection).GetActiveTransaction();
  NativeCursor Cursor(Connection, "SELECT C_TEXT, C_BIN, C_CHAR FROM T_RS WHERE ID >= 1 ORDER BY ID", true);
  ASSERT_TRUE(Cursor.RS->Next());
  EXPECT_EQ(U8(Cursor.RS->GetString(1)), "text blob");
  EXPECT_FALSE(Cursor.RS->GetBlob(3)) << "a text column gives no blob";
  ASSERT_TRUE(Cursor.RS->Next());
  Ref<IZBlob> Text = Cursor.RS->GetBlob(1);
  Ref<IZBlob> Binary = Cursor.RS->GetBlob(2);
  EXPECT_FALSE(Supports<IZUnCachedLob>(Text.get()));
  EXPECT_TRUE(Text->IsClob());
  EXPECT_EQ(U8(Text->GetUnicodeString()), "text 2");
  EXPECT_EQ(Binary->GetBytes(), (TBytes{0x02}));
  Cursor.RS->Close();
  Connection->Commit();
  EXPECT_EQ(Native(Connection).GetActiveTransaction().get(), Transaction.get())
      << "cached LOBs do not keep the transaction: a hard commit";
}

TEST_F(FirebirdResultSetTest, MetadataTellsWhichColumnsAreWritable) {
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> RS =
      Statement->ExecuteQuery(u"SELECT ID, C_CHAR, RDB$DB_KEY, ID + 1 AS NEXT_ID, C_DEC FROM T_RS");
  Ref<IZResultSetMetadata> Meta = RS->GetMetaData();
  ASSERT_EQ(Meta->GetColumnCount(), 5);
  EXPECT_EQ(Meta->GetColumnType(5), stBigDecimal);
  EXPECT_EQ(Meta->GetPrecision(5), 18) << "a 64-bit numeric before the catalog is asked";
  EXPECT_EQ(U8(Meta->GetTableName(1)), "T_RS");
  EXPECT_EQ(U8(Meta->GetColumnName(2)), "C_CHAR");
  EXPECT_EQ(U8(Meta->GetColumnLabel(4)), "NEXT_ID");
  EXPECT_TRUE(Meta->IsWritable(1));
  EXPECT_FALSE(Meta->IsReadOnly(2));
  EXPECT_EQ(Meta->GetPrecision(2), 5);
  EXPECT_EQ(Meta->IsNullable(1), ntNoNulls);
  EXPECT_TRUE(Meta->IsReadOnly(3)) << "the record key";
  EXPECT_FALSE(Meta->IsWritable(3));
  EXPECT_TRUE(Meta->IsReadOnly(4)) << "an expression";
  EXPECT_EQ(Meta->GetColumnCodePage(1), zCP_NONE) << "no code page for numbers";
  EXPECT_EQ(Meta->GetPrecision(5), 10) << "the declared precision from the catalog";
  EXPECT_EQ(Meta->GetScale(5), 2);
  RS->Close();
}

// An UPDATE ... RETURNING row names its table and columns, but it is no
// SELECT a row cache could write back through.
TEST_F(FirebirdResultSetTest, ReturnedRowsAreOneRowAndReadOnly) {
  Ref<IZIBTransaction> Transaction = Native(Connection).GetActiveTransaction();
  NativeCursor Cursor(Connection, "UPDATE T_RS SET C_CHAR = 'cd' WHERE ID = 1 RETURNING ID, C_CHAR", false,
                      TZIbSqlStatementType::stExecProc);
  Ref<IZResultSetMetadata> Meta = Cursor.RS->GetMetaData();
  EXPECT_EQ(U8(Meta->GetTableName(2)), "T_RS");
  EXPECT_TRUE(Meta->IsReadOnly(1));
  EXPECT_TRUE(Meta->IsReadOnly(2));
  EXPECT_FALSE(Meta->IsWritable(2));
  ASSERT_TRUE(Cursor.RS->Next());
  EXPECT_EQ(U8(Cursor.RS->GetString(2)), "cd");
  EXPECT_EQ(Transaction->GetOpenCursorCount(), 0) << "no server cursor to register";
  EXPECT_FALSE(Cursor.RS->Next());
  EXPECT_FALSE(Cursor.RS->Next());
}

}  // namespace
}  // namespace tmx::test

namespace tmx::test {
namespace {

// A blob written in segments reports its size, its segments and its kind.
TEST_F(FirebirdResultSetTest, BlobInformationDescribesTheStoredBlob) {
  Ref<IZPreparedStatement> Insert = Connection->PrepareStatement(u"UPDATE T_RS SET C_BIN = ? WHERE ID = 1");
  TBytes Data(100000);
  for (std::size_t i = 0; i < Data.size(); ++i) Data[i] = static_cast<std::uint8_t>(i * 7);
  Insert->SetBytes(1, Data);
  ASSERT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  Insert->Close();

  Connection->SetAutoCommit(false);
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT C_BIN FROM T_RS WHERE ID = 1");
  ASSERT_TRUE(RS->Next());
  ISC_QUAD Id = dynamic_cast<TZInterbase6XSQLDAResultSet&>(*RS).GetQuad(1);
  IZInterbase6Connection& Ib = Native(Connection);
  ISC_STATUS_ARRAY Status{};
  isc_blob_handle Blob = 0;
  ASSERT_EQ(
      Ib.GetPlainDriver()->isc_open_blob2(Status, Ib.GetDBHandle(), Ib.GetTrHandle(), &Blob, &Id, 0, nullptr),
      0);
  TIbBlobInfo Info;
  GetBlobInfo(Ib.GetPlainDriver().get(), &Blob, Info, Connection->GetConSettings());
  Ib.GetPlainDriver()->isc_close_blob(Status, &Blob);
  EXPECT_EQ(Info.TotalSize, 100000u);
  EXPECT_GE(Info.NumSegments, 2) << "written in segments of at most 32767 bytes";
  EXPECT_LE(Info.MaxSegmentSize, 32767);
  EXPECT_GT(Info.MaxSegmentSize, 0);
  EXPECT_EQ(Info.BlobType, 0) << "segmented";
  EXPECT_EQ(RS->GetBlob(1)->GetBytes(), Data);
  RS->Close();
  Connection->Rollback();
}

// Column names and labels come in the attachment's character set, and in
// UTF-8 when the attachment converts nothing (NONE).
TEST_F(FirebirdResultSetTest, ColumnNamesAreDecodedInTheClientCharacterSet) {
  for (const char* CodePage : {"UTF8", "NONE"}) {
    SCOPED_TRACE(CodePage);
    Ref<IZConnection> Other = Connect(std::string("codepage=") + CodePage);
    Ref<IZStatement> Statement = Other->CreateStatement();
    Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT ID AS \"Ação\" FROM T_RS");
    EXPECT_EQ(U8(RS->GetMetaData()->GetColumnLabel(1)), "Ação");
    RS->Close();
    Other->Close();
  }
}

// Rows read ahead of the program: 20,000 of them (many blocks), texts of
// varying lengths and NULLs, read while the same connection runs and commits
// other statements.
class FirebirdReadAheadTest : public FirebirdConnectedTest {
 protected:
  static constexpr int RowCount = 20000;

  void SetUp() override {
    FirebirdConnectedTest::SetUp();
    if (HasFatalFailure()) return;
    Exec("RECREATE TABLE T_AHEAD (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(10,2))");
    Exec("RECREATE TABLE T_AHEAD_LOG (ID INTEGER)");
    Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(RowCount) +
         ") DO BEGIN INSERT INTO T_AHEAD VALUES (:I, IIF(MOD(:I, 7) = 0, NULL, 'n' || :I || "
         "RPAD('', MOD(:I, 25), '.')), :I / 100.00); I = I + 1; END END");
  }
  static std::string Name(int Id) { return "n" + std::to_string(Id) + std::string(Id % 25, '.'); }
  // Checks the current row against the one the table holds at Id.
  static void ExpectRow(IZResultSet& RS, int Id) {
    ASSERT_EQ(RS.GetInt(1), Id);
    if (Id % 7 == 0) {
      EXPECT_TRUE(RS.IsNull(2)) << Id;
    } else {
      EXPECT_EQ(RS.GetUTF8String(2), Name(Id)) << Id;
    }
    EXPECT_EQ(RS.GetCurrency(3).Scaled, std::int64_t{Id} * 100) << Id;
  }
  int OpenCursors() { return Native(Connection).GetActiveTransaction()->GetOpenCursorCount(); }
};

TEST_F(FirebirdReadAheadTest, RowsArriveInOrderWhileTheConnectionRunsOtherStatements) {
  Ref<IZPreparedStatement> Statement =
      Connection->PrepareStatement(u"SELECT ID, NAME, AMOUNT FROM T_AHEAD ORDER BY ID");
  Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
  int Id = 0;
  int Logged = 0;
  while (RS->Next()) {
    ExpectRow(*RS, ++Id);
    if (HasFatalFailure()) return;
    // Under auto-commit each statement commits; the open cursor keeps its
    // transaction (a retained commit) and its rows.
    if (Id == 1 || Id == 1024 || Id == 1025 || Id == 15000) {
      Exec("INSERT INTO T_AHEAD_LOG VALUES (" + std::to_string(Id) + ")");
      EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_AHEAD_LOG"), ++Logged);
      EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_AHEAD WHERE NAME IS NULL"), RowCount / 7);
    }
  }
  EXPECT_EQ(Id, RowCount);
  EXPECT_FALSE(RS->Next());
  EXPECT_EQ(OpenCursors(), 0) << "the last row ends the cursor";

  // Run again amid its rows: the new run's rows from the first.
  RS = Statement->ExecuteQueryPrepared();
  for (int I = 1; I <= 3; ++I) ASSERT_TRUE(RS->Next());
  RS = Statement->ExecuteQueryPrepared();
  Id = 0;
  while (RS->Next()) ExpectRow(*RS, ++Id);
  EXPECT_EQ(Id, RowCount);

  // A row limit past a block's edge.
  Statement->SetMaxRows(1500);
  RS = Statement->ExecuteQueryPrepared();
  Id = 0;
  while (RS->Next()) ExpectRow(*RS, ++Id);
  EXPECT_EQ(Id, 1500);
  EXPECT_EQ(OpenCursors(), 0) << "the limit ends the cursor";
  RS->Close();

  // Closed amid the rows, then the connection closed amid another read.
  Statement->SetMaxRows(0);
  RS = Statement->ExecuteQueryPrepared();
  ASSERT_TRUE(RS->Next());
  RS->Close();
  EXPECT_EQ(OpenCursors(), 0);
  RS = Statement->ExecuteQueryPrepared();
  ASSERT_TRUE(RS->Next());
  Connection->Close();
  EXPECT_NO_THROW(RS->Close());
}

// A failure in a row read ahead is raised where the program reaches that
// row, after the rows before it, also when other statements ran meanwhile.
TEST_F(FirebirdReadAheadTest, AFailureAmidTheRowsRaisesAtItsRow) {
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT ID, 100 / (3000 - ID) FROM T_AHEAD ORDER BY ID");
  int Rows = 0;
  try {
    while (RS->Next()) {
      ASSERT_EQ(RS->GetInt(1), ++Rows);
      if (Rows == 100) Exec("INSERT INTO T_AHEAD_LOG VALUES (1)");
    }
    ADD_FAILURE() << "no failure after " << Rows << " rows";
  } catch (const EZSQLException& E) {
    EXPECT_NE(std::string(E.what()).find("divide by zero"), std::string::npos) << E.what();
  }
  EXPECT_EQ(Rows, 2999);
  EXPECT_FALSE(RS->Next()) << "no row after the failure";
  RS->Close();
  EXPECT_EQ(OpenCursors(), 0);
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_AHEAD_LOG"), 1);
}

// With hard commits, a commit amid the rows ends the cursor on the server:
// the rows fetched before it are given, then the server's refusal of the
// next fetch; the connection goes on.
TEST_F(FirebirdReadAheadTest, AHardCommitAmidTheRowsEndsThemWithTheServersFailure) {
  Ref<IZConnection> Hard = Connect("hard_commit=true");
  Ref<IZStatement> Statement = Hard->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT ID FROM T_AHEAD ORDER BY ID");
  ASSERT_TRUE(RS->Next());
  Ref<IZStatement> Other = Hard->CreateStatement();
  Other->ExecuteUpdate(u"INSERT INTO T_AHEAD_LOG VALUES (1)");  // commits under auto-commit
  int Rows = 1;
  EXPECT_THROW(
      {
        while (RS->Next()) ASSERT_EQ(RS->GetInt(1), ++Rows);
      },
      EZSQLException);
  EXPECT_LT(Rows, RowCount);
  EXPECT_FALSE(RS->Next());
  RS->Close();
  EXPECT_EQ(QueryInt(Hard, "SELECT COUNT(*) FROM T_AHEAD_LOG"), 1);
  Hard->Close();
}

}  // namespace
}  // namespace tmx::test
