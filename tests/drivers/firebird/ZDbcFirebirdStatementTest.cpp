// Statements and result sets against the private server: one round trip
// per type family, update counts, NULLs, and numeric values that do not fit
// their column raising instead of wrapping.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "drivers/firebird/ZDbcFirebirdStatement.h"
#include "platform/classes/DateUtils.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcResultSet.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

TZVariant TextValue(const char* V) {
  TZVariant R;
  R.VType = vtUnicodeString;
  R.VUnicodeString = U16(V);
  return R;
}

// Text bound into a column and what it reads back as (NAN: refused).
struct TextCase {
  const char* Column;
  const char* Text;
  double Stored;
};

class FirebirdStatementTest : public FirebirdConnectedTest {
 protected:
  void SetUp() override {
    FirebirdConnectedTest::SetUp();
    if (HasFatalFailure()) return;
    Exec(
        "RECREATE TABLE T_TYPES (ID INTEGER NOT NULL PRIMARY KEY, C_SMALL SMALLINT, C_INT INTEGER, "
        "C_BIG BIGINT, C_NUM4 NUMERIC(4,2), C_NUM9 NUMERIC(9,2), C_NUM18 NUMERIC(18,4), C_DBL DOUBLE "
        "PRECISION, "
        "C_FLT FLOAT, C_CHAR CHAR(5), C_VAR VARCHAR(50), C_OCT CHAR(4) CHARACTER SET OCTETS, C_BOOL BOOLEAN, "
        "C_DATE DATE, C_TIME TIME, C_TS TIMESTAMP, C_BLOB BLOB SUB_TYPE 0, C_TEXT BLOB SUB_TYPE 1)");
  }
  Ref<IZPreparedStatement> Insert(const std::string& Columns, int Count) {
    std::string Marks;
    for (int i = 0; i < Count; ++i) Marks += i ? ", ?" : "?";
    return Connection->PrepareStatement(U16("INSERT INTO T_TYPES (" + Columns + ") VALUES (" + Marks + ")"));
  }
  // A commit trigger that refuses the commit of a transaction that asked
  // for it (RefuseCommit); other transactions commit as before.
  void CreateCommitRefusal() {
    Exec("CREATE OR ALTER EXCEPTION E_COMMIT_REFUSED 'commit refused'");
    Exec(
        "CREATE OR ALTER TRIGGER TR_REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
        "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT') = '1') THEN EXCEPTION E_COMMIT_REFUSED; "
        "END");
  }
  void DropCommitRefusal() { Exec("DROP TRIGGER TR_REFUSE_COMMIT"); }
  // The connection's current transaction refuses to commit (On) or not.
  void RefuseCommit(const Ref<IZConnection>& In, bool On) {
    QueryInt(In, std::string("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT', '") +
                     (On ? "1" : "0") + "') FROM RDB$DATABASE");
  }
  Ref<IZResultSet> Select(const std::string& SQL) {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Ref<IZResultSet> RS = Statement->ExecuteQuery(U16(SQL));
    EXPECT_TRUE(RS->Next()) << SQL;
    return RS;
  }

  // Each text into its column in a row of its own: refused text raises,
  // accepted text reads back (through Read) as the case says.
  template <std::size_t N>
  void ExpectTextStored(const TextCase (&Cases)[N], const std::function<double(IZResultSet&)>& Read) {
    int Id = 0;
    for (const TextCase& C : Cases) {
      Ref<IZPreparedStatement> Ins = Insert(std::string("ID, ") + C.Column, 2);
      Ins->SetInt(1, ++Id);
      Ins->SetValue(2, TextValue(C.Text));
      if (std::isnan(C.Stored)) {
        EXPECT_THROW(Ins->ExecuteUpdatePrepared(), EZSQLException) << C.Column << " \"" << C.Text << "\"";
        continue;
      }
      ASSERT_EQ(Ins->ExecuteUpdatePrepared(), 1) << C.Column << " \"" << C.Text << "\"";
      Ref<IZResultSet> RS =
          Select(std::string("SELECT ") + C.Column + " FROM T_TYPES WHERE ID = " + std::to_string(Id));
      EXPECT_NEAR(Read(*RS), C.Stored, 1e-9) << C.Column << " \"" << C.Text << "\"";
      RS->Close();
    }
  }
};

TEST_F(FirebirdStatementTest, EveryTypeFamilyRoundTrips) {
  Ref<IZPreparedStatement> Ins = Insert(
      "ID, C_SMALL, C_INT, C_BIG, C_NUM9, C_NUM18, C_DBL, C_FLT, C_CHAR, C_VAR, C_OCT, C_BOOL, C_DATE, "
      "C_TIME, C_TS, C_BLOB, C_TEXT",
      17);
  const TDateTime Date = EncodeDate(2024, 2, 29);
  const TDateTime Time = EncodeTime(13, 45, 30, 250);
  Ins->SetInt(1, 1);
  Ins->SetSmall(2, -32768);
  Ins->SetInt(3, 2147483647);
  Ins->SetLong(4, -9000000000000000000LL);
  Ins->SetDouble(5, 1234.56);
  Ins->SetString(6, u"-12345678901234.5678");
  Ins->SetDouble(7, 2.5e-300);
  Ins->SetFloat(8, 1.5f);
  Ins->SetString(9, u"ab");
  Ins->SetString(10, u"Jos\u00e9 \u20ac");
  Ins->SetBytes(11, TBytes{0, 1, 2, 255});
  Ins->SetBoolean(12, true);
  Ins->SetDate(13, Date);
  Ins->SetTime(14, Time);
  Ins->SetTimestamp(15, Date + Time);
  TBytes Big(100000);
  for (std::size_t i = 0; i < Big.size(); ++i) Big[i] = static_cast<std::uint8_t>(i * 7);
  Ins->SetBytes(16, Big);
  Ins->SetString(17, u"long text \u00e9");
  EXPECT_EQ(Ins->ExecuteUpdatePrepared(), 1);

  Ref<IZResultSet> RS = Select(
      "SELECT C_SMALL, C_INT, C_BIG, C_NUM9, C_NUM18, C_DBL, C_FLT, C_CHAR, C_VAR, C_OCT, C_BOOL, C_DATE, "
      "C_TIME, "
      "C_TS, C_BLOB, C_TEXT FROM T_TYPES WHERE ID = 1");
  EXPECT_EQ(RS->GetSmall(1), -32768);
  EXPECT_EQ(RS->GetInt(2), 2147483647);
  EXPECT_EQ(RS->GetLong(3), -9000000000000000000LL);
  EXPECT_DOUBLE_EQ(RS->GetDouble(4), 1234.56);
  EXPECT_EQ(RS->GetInt(4), 1234);
  EXPECT_EQ(U8(RS->GetUnicodeString(4)), "1234.56");
  EXPECT_EQ(U8(RS->GetUnicodeString(5)), "-12345678901234.5678");
  EXPECT_DOUBLE_EQ(RS->GetDouble(6), 2.5e-300);
  EXPECT_FLOAT_EQ(RS->GetFloat(7), 1.5f);
  EXPECT_EQ(U8(RS->GetString(8)), "ab") << "CHAR padding is not part of the value";
  EXPECT_EQ(U8(RS->GetString(9)), "Jos\u00e9 \u20ac");
  EXPECT_EQ(RS->GetBytes(10), (TBytes{0, 1, 2, 255}));
  EXPECT_TRUE(RS->GetBoolean(11));
  EXPECT_DOUBLE_EQ(RS->GetDate(12), Date);
  EXPECT_NEAR(RS->GetTime(13), Time, 1e-9);
  EXPECT_NEAR(RS->GetTimestamp(14), Date + Time, 1e-9);
  EXPECT_EQ(RS->GetBytes(15), Big);
  Ref<IZBlob> Text = RS->GetBlob(16);
  EXPECT_TRUE(Text->IsClob());
  EXPECT_EQ(U8(Text->GetUnicodeString()), "long text \u00e9");
  EXPECT_FALSE(RS->Next());
  RS->Close();
}

// A result set the caller still holds is closed when its statement is
// prepared anew: its rows came through the descriptors the new text
// replaces, so reading it raises instead of reading freed memory.
TEST_F(FirebirdStatementTest, HeldResultSetOfAnEarlierTextIsClosed) {
  Ref<IZStatement> Statement = Connection->CreateStatement();
  ASSERT_TRUE(Statement->Execute(u"SELECT 1, 'one' FROM RDB$DATABASE"));
  Ref<IZResultSet> First = Statement->GetResultSet();
  ASSERT_TRUE(First->Next());
  ASSERT_TRUE(Statement->Execute(u"SELECT 2 FROM RDB$DATABASE"));
  EXPECT_THROW(First->GetString(2), EZSQLException);
  Ref<IZResultSet> Second = Statement->GetResultSet();
  ASSERT_TRUE(Second->Next());
  EXPECT_EQ(Second->GetInt(1), 2);
  Statement->Close();
  EXPECT_THROW(Second->GetInt(1), EZSQLException);
}

// Single-precision values read as text show the digits a float holds, not
// the noise of their widening to double.
TEST_F(FirebirdStatementTest, FloatTextShowsTheFloatsOwnDigits) {
  const struct {
    float Stored;
    const char* Text;
  } Cases[] = {{1.1f, "1.1"}, {-0.3f, "-0.3"}, {16777216.0f, "16777216"}, {3.4e38f, "3.4E38"}, {0.0f, "0"}};
  int Id = 0;
  for (const auto& C : Cases) {
    Ref<IZPreparedStatement> Ins = Insert("ID, C_FLT", 2);
    Ins->SetInt(1, ++Id);
    Ins->SetFloat(2, C.Stored);
    Ins->ExecuteUpdatePrepared();
    Ref<IZResultSet> RS = Select("SELECT C_FLT FROM T_TYPES WHERE ID = " + std::to_string(Id));
    EXPECT_EQ(U8(RS->GetUnicodeString(1)), C.Text) << C.Stored;
    EXPECT_FLOAT_EQ(RS->GetFloat(1), C.Stored);
    RS->Close();
  }
}

TEST_F(FirebirdStatementTest, NullsAndUpdateCounts) {
  Ref<IZPreparedStatement> Ins = Insert("ID, C_INT, C_VAR", 3);
  for (int Id = 1; Id <= 3; ++Id) {
    Ins->SetInt(1, Id);
    Ins->SetNull(2, stInteger);
    Ins->SetNull(3, stString);
    EXPECT_EQ(Ins->ExecuteUpdatePrepared(), 1);
  }
  Ref<IZResultSet> RS = Select("SELECT C_INT, C_VAR FROM T_TYPES WHERE ID = 2");
  EXPECT_EQ(RS->GetInt(1), 0);
  EXPECT_TRUE(RS->WasNull());
  EXPECT_TRUE(RS->IsNull(2));
  RS->Close();
  Ref<IZStatement> Update = Connection->CreateStatement();
  EXPECT_EQ(Update->ExecuteUpdate(u"UPDATE T_TYPES SET C_INT = 5 WHERE ID >= 2"), 2);
  EXPECT_EQ(Update->ExecuteUpdate(u"DELETE FROM T_TYPES"), 3);
}

TEST_F(FirebirdStatementTest, AutoCommitMakesEachStatementVisible) {
  Ref<IZPreparedStatement> Ins = Insert("ID", 1);
  Ins->SetInt(1, 9);
  Ins->ExecuteUpdatePrepared();
  Ref<IZConnection> Other = Connect();
  EXPECT_EQ(QueryInt(Other, "SELECT COUNT(*) FROM T_TYPES WHERE ID = 9"), 1);
}

TEST_F(FirebirdStatementTest, NumbersThatDoNotFitRaise) {
  struct Case {
    const char* Column;
    TZVariant Value;
  };
  auto Int = [](std::int64_t V) {
    TZVariant R;
    R.VType = vtInteger;
    R.VInteger = V;
    return R;
  };
  auto Text = [](const char* V) {
    TZVariant R;
    R.VType = vtUnicodeString;
    R.VUnicodeString = U16(V);
    return R;
  };
  auto Float = [](double V) {
    TZVariant R;
    R.VType = vtFloat;
    R.VFloat = V;
    return R;
  };
  const Case Refused[] = {
      {"C_SMALL", Int(70000)},
      {"C_SMALL", Int(-32769)},
      {"C_INT", Int(1LL << 31)},
      {"C_NUM4", Int(400)},
      {"C_NUM4", Float(327.68)},
      {"C_NUM4", Text("-327.685")},
      {"C_NUM9", Text("12,34x")},
      {"C_NUM9", Text("abc")},
      {"C_NUM9", Text("")},
      {"C_SMALL", Text("1.5.2")},
      {"C_BIG", Text("99999999999999999999")},
      // Floats beyond 64 bits once scaled (they once became INT64_MIN).
      {"C_BIG", Float(1e20)},
      {"C_BIG", Float(-1e19)},
      {"C_BIG", Float(9.3e18)},
      {"C_NUM18", Float(1e19)},
      {"C_NUM18", Float(1e36)},
      // Digits past anything 128 bits hold once scaled.
      {"C_NUM18", Text("123456789012345678901234567890123456789")},
      {"C_NUM18", Text("99999999999999999999999999999999.5")},
      {"C_SMALL", Text("1000000000000000000000000000000000000000000000000")},
  };
  int Id = 100;
  for (const Case& C : Refused) {
    Ref<IZPreparedStatement> Ins = Insert(std::string("ID, ") + C.Column, 2);
    Ins->SetInt(1, ++Id);
    Ins->SetValue(2, C.Value);
    EXPECT_THROW(Ins->ExecuteUpdatePrepared(), EZSQLException) << C.Column << " " << Id;
  }
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_TYPES"), 0) << "nothing wrapped was stored";

  // Text into a scaled column is a decimal number with the column's scale.
  struct Accepted {
    const char* Column;
    TZVariant Value;
    const char* Stored;
  };
  const Accepted Stored[] = {
      {"C_NUM9", Text("12.34"), "12.34"},
      {"C_NUM9", Text("-0.005"), "-0.01"},
      {"C_NUM9", Text(" 7 "), "7.00"},
      {"C_NUM4", Text("99.994"), "99.99"},
      {"C_NUM4", Float(-99.99), "-99.99"},
      {"C_SMALL", Text("32767"), "32767"},
      {"C_NUM18", Int(123), "123.0000"},
      // NUMERIC(4,2) is stored in 16 bits: the server keeps what they hold.
      {"C_NUM4", Text("327.67"), "327.67"},
      {"C_NUM9", Text("1234567.891"), "1234567.89"},
      {"C_NUM18", Text("0000000000000000000000000000000000001.5"), "1.5000"},
      {"C_BIG", Float(9.0e18), "9000000000000000000"},
      // Floats round half away from zero: 1.15 is 1.149999... and times 100
      // 114.999..., which truncation would store as 1.14.
      {"C_NUM9", Float(1.15), "1.15"},
      {"C_NUM9", Float(-1.15), "-1.15"},
      {"C_SMALL", Float(2.5), "3"},
      {"C_SMALL", Float(-2.5), "-3"},
  };
  for (const Accepted& A : Stored) {
    Ref<IZPreparedStatement> Ins = Insert(std::string("ID, ") + A.Column, 2);
    Ins->SetInt(1, ++Id);
    Ins->SetValue(2, A.Value);
    ASSERT_EQ(Ins->ExecuteUpdatePrepared(), 1) << A.Column;
    Ref<IZResultSet> RS =
        Select(std::string("SELECT ") + A.Column + " FROM T_TYPES WHERE ID = " + std::to_string(Id));
    EXPECT_EQ(U8(RS->GetUnicodeString(1)), A.Stored) << A.Column;
    RS->Close();
  }
}

// A double into a scaled column stands for the decimal it was written as
// (its shortest text), which is rounded once as the server rounds that
// decimal into the column: 1.005, 1.00499999999999989... in binary, goes
// into two places as 1.01, where its binary value times 100 rounded to 100.
// (The server's own cast of a double rounds its product with the power of
// ten: -1234567.005 into two places is -1234567.00 there.)
TEST_F(FirebirdStatementTest, FloatsIntoScaledColumnsRoundTheirShortestText) {
  const struct {
    const char* Column;
    const char* Type;
    const char* Double;  // its shortest text
  } Cases[] = {
      {"C_NUM4", "NUMERIC(4,2)", "1.005"},        {"C_NUM4", "NUMERIC(4,2)", "-1.005"},
      {"C_NUM4", "NUMERIC(4,2)", "12.345"},       {"C_NUM4", "NUMERIC(4,2)", "0.125"},
      {"C_NUM4", "NUMERIC(4,2)", "1.0049999999999997"},
      {"C_NUM9", "NUMERIC(9,2)", "2.675"},        {"C_NUM9", "NUMERIC(9,2)", "-1234567.005"},
      {"C_NUM9", "NUMERIC(9,2)", "0.285"},        {"C_NUM18", "NUMERIC(18,4)", "85062.87645"},
      {"C_NUM18", "NUMERIC(18,4)", "-0.00015"},   {"C_NUM18", "NUMERIC(18,4)", "1.00005"},
  };
  int Id = 200;
  for (const auto& C : Cases) {
    Ref<IZPreparedStatement> Ins = Insert(std::string("ID, ") + C.Column, 2);
    Ins->SetInt(1, ++Id);
    Ins->SetDouble(2, std::strtod(C.Double, nullptr));
    ASSERT_EQ(Ins->ExecuteUpdatePrepared(), 1) << C.Column;
    Ref<IZResultSet> RS = Select(std::string("SELECT ") + C.Column + ", CAST(" + C.Double + " AS " + C.Type +
                                 ") FROM T_TYPES WHERE ID = " + std::to_string(Id));
    EXPECT_EQ(U8(RS->GetUnicodeString(1)), U8(RS->GetUnicodeString(2))) << C.Column << " " << C.Double;
    RS->Close();
  }
}

// Text into floating-point columns reads "." as the decimal separator and
// refuses what is no number, instead of storing 0.
TEST_F(FirebirdStatementTest, TextIntoFloatColumnsIsParsedOrRefused) {
  const TextCase Cases[] = {
      {"C_DBL", "1.5", 1.5}, {"C_DBL", " -2.25e3 ", -2250}, {"C_DBL", "+7", 7},     {"C_FLT", "0.375", 0.375},
      {"C_DBL", "1,5", NAN}, {"C_DBL", "abc", NAN},         {"C_DBL", "", NAN},     {"C_DBL", "1.5x", NAN},
      {"C_DBL", "nan", NAN}, {"C_DBL", "1e999", NAN},       {"C_FLT", "1e39", NAN}, {"C_FLT", "two", NAN},
  };
  ExpectTextStored(Cases, [](IZResultSet& RS) { return RS.GetDouble(1); });
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_TYPES"), 4) << "no refused text was stored";
}

// Text into DATE, TIME and TIMESTAMP columns: a third character ":" makes a
// time, a text of the date format's length a date, a longer one a
// timestamp, all in the connection's write formats ("YYYY-MM-DD" and
// "HH:NN:SS.ZZZ"); bad text raises.
TEST_F(FirebirdStatementTest, TextIntoDateColumnsFollowsTheWriteFormats) {
  const TDateTime Day = EncodeDate(2024, 2, 29);
  const TDateTime Time = EncodeTime(13, 45, 30, 0);
  const TextCase Cases[] = {
      {"C_DATE", "2024-02-29", Day},
      {"C_DATE", "2024-02-29 13:45:30", Day},
      {"C_TS", "2024-02-29 13:45:30", Day + Time},
      {"C_TS", "2024-02-29 13:45:30.250", Day + EncodeTime(13, 45, 30, 250)},
      {"C_TS", "2024-02-29", Day},
      {"C_TIME", "13:45:30", Time},
      {"C_TIME", "13:45:30.5", EncodeTime(13, 45, 30, 500)},
      {"C_TIME", "2024-02-29 13:45:30", Time},
      {"C_DATE", "13:45:30", NAN},
      {"C_DATE", "", NAN},
      {"C_TS", "", NAN},
      {"C_DATE", "tomorrow", NAN},
      {"C_TS", "not a timestamp at all", NAN},
      {"C_TIME", "ab:cd", NAN},
  };
  ExpectTextStored(Cases, [](IZResultSet& RS) { return RS.GetTimestamp(1); });
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_TYPES"), 8) << "no refused text was stored";
}

// A Boolean is 1 or 0 in text and number columns, and a BOOLEAN there.
TEST_F(FirebirdStatementTest, BooleansInEveryKindOfColumn) {
  struct Case {
    const char* Column;
    bool Value;
    const char* Stored;
  };
  const Case Cases[] = {{"C_VAR", true, "1"},      {"C_VAR", false, "0"},    {"C_CHAR", true, "1    "},
                        {"C_INT", true, "1"},      {"C_NUM9", true, "1.00"}, {"C_BOOL", true, "TRUE"},
                        {"C_BOOL", false, "FALSE"}};
  int Id = 0;
  for (const Case& C : Cases) {
    Ref<IZPreparedStatement> Ins = Insert(std::string("ID, ") + C.Column, 2);
    Ins->SetInt(1, ++Id);
    Ins->SetBoolean(2, C.Value);
    ASSERT_EQ(Ins->ExecuteUpdatePrepared(), 1) << C.Column;
    Ref<IZResultSet> RS = Select(std::string("SELECT CAST(") + C.Column +
                                 " AS VARCHAR(10)) FROM T_TYPES WHERE ID = " + std::to_string(Id));
    EXPECT_EQ(U8(RS->GetString(1)), C.Stored) << C.Column << " " << C.Value;
    RS->Close();
  }
}

// "? IS NULL" describes its parameter as the NULL type: only the null
// indicator goes, and the entry keeps that type for the next run.
TEST_F(FirebirdStatementTest, ParameterOnlyTestedForNull) {
  Ref<IZPreparedStatement> Test =
      Connection->PrepareStatement(u"SELECT COUNT(*) FROM RDB$DATABASE WHERE ? IS NULL");
  struct Step {
    TZVariant Value;
    int Count;
  };
  TZVariant Int;
  Int.VType = vtInteger;
  Int.VInteger = 5;
  const Step Steps[] = {
      {NullVariant, 1}, {Int, 0}, {TextValue("x"), 0}, {NullVariant, 1}, {TextValue(""), 0}};
  for (const Step& S : Steps) {
    Test->SetValue(1, S.Value);
    Ref<IZResultSet> RS = Test->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(1), S.Count) << "value kind " << S.Value.VType;
    RS->Close();
  }
  Test->Close();
}

// Types a Firebird 3 server never describes (D_FLOAT, the InterBase
// BOOLEAN) are written in the client library's layout.
TEST_F(FirebirdStatementTest, DescriptorLayoutsOfOlderTypes) {
  struct Case {
    int SqlType;
    int Length;
    TZVariant Value;
    std::vector<std::uint8_t> Bytes;
  };
  TZVariant Double;
  Double.VType = vtFloat;
  Double.VFloat = 1.5;
  auto Boolean = [](bool B) {
    TZVariant R;
    R.VType = vtBoolean;
    R.VBoolean = B;
    return R;
  };
  const double OneAndAHalf = 1.5;
  std::vector<std::uint8_t> DoubleBytes(8);
  std::memcpy(DoubleBytes.data(), &OneAndAHalf, 8);
  const Case Cases[] = {
      {SQL_D_FLOAT, 8, Double, DoubleBytes},
      {590, 2, Boolean(true), {0xFF, 0xFF}},
      {590, 2, Boolean(false), {0, 0}},
      {32764, 1, Boolean(true), {1}},
  };
  IZInterbase6Connection& Ib = Native(Connection);
  auto VariantManager = MakeRef<TZClientVariantManager>(Connection->GetConSettings());
  const TZIBParamContext Context{&Ib, VariantManager.get(), Connection->GetConSettings()};
  for (const Case& C : Cases) {
    TZSQLDA Sqlda(Connection->GetConSettings());
    Sqlda.GetData()->sqld = 1;
    Sqlda.AllocateSQLDA();
    Sqlda.Var(0).sqltype = static_cast<ISC_SHORT>(C.SqlType);
    Sqlda.Var(0).sqllen = static_cast<ISC_SHORT>(C.Length);
    Sqlda.InitFields(true);
    BindSQLDAParameter(Context, Sqlda, 0, C.Value);
    const auto* Data = reinterpret_cast<const std::uint8_t*>(Sqlda.Var(0).sqldata);
    EXPECT_EQ(std::vector<std::uint8_t>(Data, Data + C.Bytes.size()), C.Bytes) << C.SqlType;
    EXPECT_FALSE(Sqlda.IsNull(0));
  }
  // The NULL type of "? IS NULL" takes the indicator only: it stays that
  // type, without data, whatever value comes.
  TZSQLDA Sqlda(Connection->GetConSettings());
  Sqlda.GetData()->sqld = 1;
  Sqlda.AllocateSQLDA();
  Sqlda.Var(0).sqltype = 32766;
  Sqlda.Var(0).sqllen = 0;
  Sqlda.InitFields(true);
  for (const TZVariant& Value : {TextValue("some text"), Double, NullVariant, Boolean(true)}) {
    BindSQLDAParameter(Context, Sqlda, 0, Value);
    EXPECT_EQ(Sqlda.Var(0).sqltype, 32766 | 1) << Value.VType;
    EXPECT_EQ(Sqlda.Var(0).sqllen, 0) << Value.VType;
    EXPECT_EQ(Sqlda.IsNull(0), Value.VType == vtNull);
  }
}

TEST_F(FirebirdStatementTest, GetIntOfAWideValueRaises) {
  Ref<IZPreparedStatement> Ins = Insert("ID, C_BIG", 2);
  Ins->SetInt(1, 1);
  Ins->SetLong(2, 5000000000LL);
  Ins->ExecuteUpdatePrepared();
  Ref<IZResultSet> RS = Select("SELECT C_BIG FROM T_TYPES");
  EXPECT_EQ(RS->GetLong(1), 5000000000LL);
  EXPECT_THROW(RS->GetInt(1), EZSQLException);
  RS->Close();
}

// A commit while a forward-only cursor is open keeps the cursor's
// transaction (commit retaining): the cursor reads on, new work runs in a
// new transaction, and the old one ends with the cursor.
TEST_F(FirebirdStatementTest, CommitKeepsAnOpenCursorReading) {
  Ref<IZPreparedStatement> Ins = Insert("ID, C_VAR", 2);
  for (int Id = 1; Id <= 5; ++Id) {
    Ins->SetInt(1, Id);
    Ins->SetString(2, U16("v" + std::to_string(Id)));
    Ins->ExecuteUpdatePrepared();
  }
  Connection->SetAutoCommit(false);
  Ref<IZStatement> Reader = Connection->CreateStatement();
  Ref<IZResultSet> RS = Reader->ExecuteQuery(u"SELECT ID FROM T_TYPES ORDER BY ID");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 1);
  Ref<IZIBTransaction> CursorTransaction = Native(Connection).GetActiveTransaction();
  EXPECT_EQ(CursorTransaction->GetOpenCursorCount(), 1);
  Exec("UPDATE T_TYPES SET C_VAR = 'changed' WHERE ID = 5");
  Connection->Commit();
  EXPECT_NE(Native(Connection).GetActiveTransaction().get(), CursorTransaction.get());
  int Read = 1;
  while (RS->Next()) ++Read;
  EXPECT_EQ(Read, 5) << "the cursor read on after the commit";
  EXPECT_EQ(CursorTransaction->GetOpenCursorCount(), 0) << "the cursor let go of its transaction at its end";
  Ref<IZConnection> Other = Connect();
  EXPECT_EQ(QueryInt(Other, "SELECT COUNT(*) FROM T_TYPES WHERE C_VAR = 'changed'"), 1)
      << "the commit took effect";
  RS->Close();
  Reader->Close();
}

// A soft commit the server refuses (here by a commit trigger) leaves the
// work in the transaction that holds it: it stays the active one, so a
// retry commits the work and new statements do not run apart from it.
TEST_F(FirebirdStatementTest, RefusedCommitWithAnOpenCursorKeepsTheWork) {
  CreateCommitRefusal();
  Ref<IZPreparedStatement> Ins = Insert("ID", 1);
  for (int Id = 1; Id <= 3; ++Id) {
    Ins->SetInt(1, Id);
    Ins->ExecuteUpdatePrepared();
  }
  Connection->SetAutoCommit(false);
  Ref<IZStatement> Reader = Connection->CreateStatement();
  Ref<IZResultSet> RS = Reader->ExecuteQuery(u"SELECT ID FROM T_TYPES ORDER BY ID");
  ASSERT_TRUE(RS->Next());
  Ref<IZIBTransaction> Work = Native(Connection).GetActiveTransaction();
  Exec("UPDATE T_TYPES SET C_VAR = 'pending' WHERE ID = 3");
  RefuseCommit(Connection, true);
  EXPECT_THROW(Connection->Commit(), EZSQLException);
  EXPECT_EQ(Native(Connection).GetActiveTransaction().get(), Work.get()) << "the work is still pending here";
  RefuseCommit(Connection, false);
  Connection->Commit();
  EXPECT_EQ(QueryInt(Connect(), "SELECT COUNT(*) FROM T_TYPES WHERE C_VAR = 'pending'"), 1);
  int Read = 1;
  while (RS->Next()) ++Read;
  EXPECT_EQ(Read, 3);
  RS->Close();
  Reader->Close();
  Connection->SetAutoCommit(true);
  DropCommitRefusal();
}

// A commit refused at close is reported, yet the connection is let go of:
// its transaction is rolled back and the attachment detached, so opening
// it again starts afresh rather than in the refused transaction.
TEST_F(FirebirdStatementTest, CloseWithARefusedCommitStillDetaches) {
  CreateCommitRefusal();
  RefuseCommit(Connection, true);
  EXPECT_THROW(Connection->Close(), EZSQLException);
  EXPECT_TRUE(Connection->IsClosed());
  EXPECT_EQ(*Native(Connection).GetDBHandle(), 0u) << "the attachment was let go of";
  Connection->Open();
  EXPECT_EQ(QueryInt(Connection,
                     "SELECT COUNT(*) FROM RDB$DATABASE "
                     "WHERE RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE_COMMIT') IS NULL"),
            1)
      << "a new transaction";
  DropCommitRefusal();
}

// Under auto-commit, a cursor executed but not yet read survives the commit
// of other statements' work: it is registered with its transaction from the
// execution on, also when a held result set is handed out again.
TEST_F(FirebirdStatementTest, AnUnreadCursorSurvivesOtherStatementsCommits) {
  for (int Id = 1; Id <= 3; ++Id) Exec("INSERT INTO T_TYPES (ID) VALUES (" + std::to_string(Id) + ")");
  Ref<IZPreparedStatement> Query =
      Connection->PrepareStatement(u"SELECT ID FROM T_TYPES WHERE ID <= ? ORDER BY ID");
  for (int Run = 0; Run < 2; ++Run) {
    Query->SetInt(1, 3);
    Ref<IZResultSet> RS = Query->ExecuteQueryPrepared();
    Exec("INSERT INTO T_TYPES (ID) VALUES (" + std::to_string(10 + Run) + ")");
    int Read = 0;
    while (RS->Next()) EXPECT_EQ(RS->GetInt(1), ++Read);
    EXPECT_EQ(Read, 3) << Run;
  }
  Query->Close();
  EXPECT_EQ(Native(Connection).GetActiveTransaction()->GetOpenCursorCount(), 0);
}

// Dates and times in text columns: a date alone is its midnight, text that
// is no date reads as NULL rather than as a made-up value.
TEST_F(FirebirdStatementTest, DatesReadFromTextColumns) {
  Exec("INSERT INTO T_TYPES (ID, C_VAR) VALUES (1, '2024-02-29')");
  Exec("INSERT INTO T_TYPES (ID, C_VAR) VALUES (2, 'no date')");
  Ref<IZResultSet> RS = Select("SELECT C_VAR FROM T_TYPES WHERE ID = 1");
  EXPECT_DOUBLE_EQ(RS->GetTimestamp(1), EncodeDate(2024, 2, 29));
  EXPECT_DOUBLE_EQ(RS->GetDate(1), EncodeDate(2024, 2, 29));
  RS->Close();
  RS = Select("SELECT C_VAR FROM T_TYPES WHERE ID = 2");
  EXPECT_EQ(RS->GetTimestamp(1), 0);
  EXPECT_TRUE(RS->WasNull());
  EXPECT_EQ(RS->GetDate(1), 0);
  EXPECT_TRUE(RS->WasNull());
  EXPECT_EQ(RS->GetTime(1), 0);
  EXPECT_TRUE(RS->WasNull());
  RS->Close();
}

TEST_F(FirebirdStatementTest, ServerErrorsCarryTheirCode) {
  Ref<IZStatement> Statement = Connection->CreateStatement();
  try {
    Statement->ExecuteQuery(u"SELEKT 1 FROM RDB$DATABASE");
    FAIL() << "the server refuses the statement";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), -104);
    EXPECT_NE(std::string(E.what()).find("SELEKT"), std::string::npos) << E.what();
  }
}

// Counts the statement preparations the driver manager is told of.
class PrepareCounter : public RefCounted, public IZLoggingListener {
 public:
  void LogEvent(TZLoggingEvent* Event) override {
    if (Event->Category() == lcPrepStmt) ++Prepares;
  }
  int Prepares = 0;
};

// The plain statement prepares each new text, and the same text again runs
// on the preparation it has.
TEST_F(FirebirdStatementTest, PlainStatementPreparesEachNewTextOnce) {
  Ref<IZStatement> Statement = Connection->CreateStatement();
  ASSERT_NE(dynamic_cast<TZInterbase6Statement*>(Statement.get()), nullptr);
  auto Counter = MakeRef<PrepareCounter>();
  DriverManager()->AddLoggingListener(Counter);
  struct Step {
    const char* SQL;
    int Updated;
    int Prepares;  // after the step
  };
  const Step Steps[] = {
      {"INSERT INTO T_TYPES (ID, C_INT) VALUES (1, 10)", 1, 1},
      {"INSERT INTO T_TYPES (ID, C_INT) VALUES (2, 20)", 1, 2},
      {"UPDATE T_TYPES SET C_INT = C_INT + 1", 2, 3},
      {"UPDATE T_TYPES SET C_INT = C_INT + 1", 2, 3},
      {"DELETE FROM T_TYPES WHERE ID = 2", 1, 4},
  };
  for (const Step& S : Steps) {
    EXPECT_EQ(Statement->ExecuteUpdate(U16(S.SQL)), S.Updated) << S.SQL;
    EXPECT_EQ(Counter->Prepares, S.Prepares) << S.SQL;
  }
  Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT C_INT FROM T_TYPES");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 12);
  EXPECT_FALSE(RS->Next());
  RS->Close();
  DriverManager()->RemoveLoggingListener(Counter);
  Statement->Close();
}

// What Execute answers, and whether a result set follows, by kind.
TEST_F(FirebirdStatementTest, ExecuteAnswersByStatementKind) {
  Exec("CREATE OR ALTER PROCEDURE P_TWICE (A INTEGER) RETURNS (R INTEGER) AS BEGIN R = A * 2; END");
  Exec("INSERT INTO T_TYPES (ID, C_INT) VALUES (1, 1)");
  struct Case {
    const char* SQL;
    bool Answer;
    bool ResultSet;
  };
  const Case Cases[] = {
      {"INSERT INTO T_TYPES (ID) VALUES (2)", false, false},
      {"UPDATE T_TYPES SET C_INT = 3 WHERE ID = 2", false, false},
      {"DELETE FROM T_TYPES WHERE ID = 2", false, false},
      {"SELECT C_INT FROM T_TYPES WHERE ID = 1 FOR UPDATE", false, false},
      {"SELECT C_INT FROM T_TYPES", true, true},
      {"EXECUTE PROCEDURE P_TWICE(21)", true, true},
      {"RECREATE TABLE T_KIND_DDL (X INTEGER)", true, false},
  };
  for (const Case& C : Cases) {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    EXPECT_EQ(Statement->Execute(U16(C.SQL)), C.Answer) << C.SQL;
    Ref<IZResultSet> RS = Statement->GetResultSet();
    EXPECT_EQ(static_cast<bool>(RS), C.ResultSet) << C.SQL;
    if (RS) {
      ASSERT_TRUE(RS->Next()) << C.SQL;
      EXPECT_EQ(RS->GetInt(1), std::string(C.SQL).find("P_TWICE") != std::string::npos ? 42 : 1) << C.SQL;
      RS->Close();
    }
    Statement->Close();
  }
  // A locking select hands out no rows, and can run again.
  Ref<IZPreparedStatement> Lock = Connection->PrepareStatement(u"SELECT C_INT FROM T_TYPES FOR UPDATE");
  for (int Run = 0; Run < 2; ++Run) {
    EXPECT_FALSE(Lock->ExecutePrepared());
    EXPECT_FALSE(Lock->ExecuteQueryPrepared());
  }
  Lock->Close();
}

TEST_F(FirebirdStatementTest, ExecuteUpdateOnSelectCountsAndClosesTheCursor) {
  Exec(
      "INSERT INTO T_TYPES (ID) SELECT 1 FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE UNION ALL "
      "SELECT 3 FROM RDB$DATABASE");
  Connection->SetAutoCommit(false);
  Ref<IZPreparedStatement> Select = Connection->PrepareStatement(u"SELECT ID FROM T_TYPES WHERE ID >= ?");
  for (int From : {1, 3, 2}) {
    Select->SetInt(1, From);
    EXPECT_EQ(Select->ExecuteUpdatePrepared(), 0) << "no row was fetched, so none counted";
    EXPECT_EQ(Native(Connection).GetActiveTransaction()->GetOpenCursorCount(), 0);
  }
  // The cursor is closed: the same statement opens it again for a query.
  Select->SetInt(1, 2);
  Ref<IZResultSet> RS = Select->ExecuteQueryPrepared();
  int Rows = 0;
  while (RS->Next()) ++Rows;
  EXPECT_EQ(Rows, 2);
  RS->Close();
  Connection->Commit();
}

TEST_F(FirebirdStatementTest, ExecuteUpdateOfCommitAndRollbackAnswersMinusOne) {
  Connection->SetAutoCommit(false);
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Statement->ExecuteUpdate(u"INSERT INTO T_TYPES (ID) VALUES (1)");
  EXPECT_EQ(Statement->ExecuteUpdate(u"COMMIT"), -1);
  Statement->ExecuteUpdate(u"INSERT INTO T_TYPES (ID) VALUES (2)");
  EXPECT_EQ(Statement->ExecuteUpdate(u"ROLLBACK"), -1);
  Statement->Close();
  Ref<IZConnection> Other = Connect();
  EXPECT_EQ(QueryInt(Other, "SELECT COUNT(*) FROM T_TYPES WHERE ID = 1"), 1)
      << "COMMIT ended the transaction";
  EXPECT_EQ(QueryInt(Other, "SELECT COUNT(*) FROM T_TYPES WHERE ID = 2"), 0) << "ROLLBACK undid the insert";
}

// Read-only forward-only rows come from the cursor itself; asked for
// scrolling or edits, the statement hands out a row cache over it.
TEST_F(FirebirdStatementTest, QueriesGiveTheResultSetTheStatementAsksFor) {
  Exec("INSERT INTO T_TYPES (ID, C_INT) VALUES (1, 5)");
  struct Case {
    TZResultSetType Type;
    TZResultSetConcurrency Concurrency;
    bool Cached;
  };
  const Case Cases[] = {{rtForwardOnly, rcReadOnly, false},
                        {rtScrollInsensitive, rcReadOnly, true},
                        {rtForwardOnly, rcUpdatable, true}};
  for (const Case& C : Cases) {
    Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(u"SELECT ID, C_INT FROM T_TYPES");
    Statement->SetResultSetType(C.Type);
    Statement->SetResultSetConcurrency(C.Concurrency);
    Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
    ASSERT_TRUE(RS);
    EXPECT_EQ(dynamic_cast<TZCachedResultSet*>(RS.get()) != nullptr, C.Cached);
    EXPECT_EQ(RS->GetConcurrency(), C.Concurrency);
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(RS->GetInt(2), 5);
    EXPECT_FALSE(RS->Next());
    RS->Close();
    Statement->Close();
  }
  Ref<IZStatement> Statement = Connection->CreateStatement();
  EXPECT_FALSE(Statement->ExecuteQuery(u"INSERT INTO T_TYPES (ID) VALUES (2)")) << "an insert gives no rows";
  EXPECT_EQ(QueryInt(Connection, "SELECT COUNT(*) FROM T_TYPES"), 2);
}

// A scrollable result set is registered with the transaction as the open
// cursor: a commit reads it to its end, keeps its position and commits hard.
TEST_F(FirebirdStatementTest, CommitReadsAScrollableResultSetToItsEnd) {
  Exec(
      "INSERT INTO T_TYPES (ID) SELECT 1 FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE UNION ALL "
      "SELECT 3 FROM RDB$DATABASE");
  Connection->SetAutoCommit(false);
  Ref<IZPreparedStatement> Select = Connection->PrepareStatement(u"SELECT ID FROM T_TYPES ORDER BY ID");
  Select->SetResultSetType(rtScrollInsensitive);
  Ref<IZResultSet> RS = Select->ExecuteQueryPrepared();
  ASSERT_TRUE(RS->Next());
  ASSERT_TRUE(RS->Next());
  Ref<IZIBTransaction> Transaction = Native(Connection).GetActiveTransaction();
  EXPECT_EQ(Transaction->GetOpenCursorCount(), 1);
  Connection->Commit();
  EXPECT_EQ(Native(Connection).GetActiveTransaction().get(), Transaction.get()) << "a hard commit";
  EXPECT_EQ(Transaction->GetOpenCursorCount(), 0);
  EXPECT_EQ(RS->GetRow(), 2);
  EXPECT_EQ(RS->GetInt(1), 2);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 3);
  EXPECT_TRUE(RS->First());
  EXPECT_EQ(RS->GetInt(1), 1);
  RS->Close();
  Select->Close();
}

// The text is converted once and kept as chunks with the markers apart.
TEST_F(FirebirdStatementTest, TextIsCachedAsChunksAroundTheMarkers) {
  struct Case {
    const char* SQL;
    std::vector<std::string> Chunks;
  };
  const Case Cases[] = {
      {"SELECT 1 FROM RDB$DATABASE", {"SELECT 1 FROM RDB$DATABASE"}},
      {"SELECT ? FROM RDB$DATABASE", {"SELECT ", "?", " FROM RDB$DATABASE"}},
      {"UPDATE T_TYPES SET C_VAR = '?' WHERE ID = ?", {"UPDATE T_TYPES SET C_VAR = '?' WHERE ID = ", "?"}},
      {"INSERT INTO T_TYPES (ID, C_VAR) VALUES (?,?) /* ? */",
       {"INSERT INTO T_TYPES (ID, C_VAR) VALUES (", "?", ",", "?", ") /* ? */"}},
  };
  for (const Case& C : Cases) {
    Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(U16(C.SQL));
    auto& Ib = dynamic_cast<TZInterbase6PreparedStatement&>(*Statement);
    const std::vector<std::string> Chunks(Ib.CachedQueryRaw().begin(), Ib.CachedQueryRaw().end());
    EXPECT_EQ(Chunks, C.Chunks) << C.SQL;
    for (std::size_t i = 0; i < Ib.CachedQueryRaw().size(); ++i)
      EXPECT_EQ(Ib.IsParamIndex()[i], Ib.CachedQueryRaw()[i] == "?") << C.SQL << " chunk " << i;
    Statement->Close();
  }
}

// A database of character set NONE, attached with the client code page
// WIN1252 (and so again with character set NONE); dropped at the end.
class FirebirdNoneDatabaseTest : public FirebirdTest {
 protected:
  void SetUp() override {
    FirebirdTest::SetUp();
    if (HasFatalFailure()) return;
    const std::string Path = EnvOr("TMX_FB_DATA_DIR") + "/stmt_none_" + std::to_string(::getpid()) + ".fdb";
    Ref<IZConnection> Created = DriverManager()->GetConnection(
        U16(FirebirdUrl(Server, Path, "firebird", "createNewDatabase=" + Path + ";hard_commit=true")));
    Created->Open();
    Created->Close();
    Latin = DriverManager()->GetConnection(U16(FirebirdUrl(Server, Path, "firebird", "ResetCodePage=1")));
    Latin->Open();
    ASSERT_EQ(Latin->GetConSettings()->ClientCodePage->ID, 0);
  }
  void TearDown() override {
    if (Latin) {
      Latin->SetAutoCommit(false);
      Native(Latin).GetActiveTransaction()->CloseTransaction();
      IZInterbase6Connection& Ib = Native(Latin);
      ISC_STATUS_ARRAY Status{};
      EXPECT_EQ(Ib.GetPlainDriver()->isc_drop_database(Status, Ib.GetDBHandle()), 0);
      *Ib.GetDBHandle() = 0;
      Latin.reset();
    }
    FirebirdTest::TearDown();
  }
  Ref<IZConnection> Latin;
};

// The server takes names as UTF-8, while literals follow the connection's
// own code page.
TEST_F(FirebirdNoneDatabaseTest, QuotedNamesAreSentInUtf8) {
  Ref<IZPreparedStatement> Statement =
      Latin->PrepareStatement(u"SELECT '\u00e9' AS \"\u00e9\" FROM RDB$DATABASE");
  auto& Ib = dynamic_cast<TZInterbase6PreparedStatement&>(*Statement);
  std::string Text;
  for (const RawByteString& Chunk : Ib.CachedQueryRaw()) Text += Chunk;
  EXPECT_EQ(Text, "SELECT '\xe9' AS \"\xc3\xa9\" FROM RDB$DATABASE");
  Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetMetaData()->GetColumnCount(), 1);
  RS->Close();
  Statement->Close();
}

// Nothing is converted by the server: a text parameter goes in its
// column's character set.
TEST_F(FirebirdNoneDatabaseTest, TextParametersTakeTheirColumnsCharacterSet) {
  Ref<IZStatement> Ddl = Latin->CreateStatement();
  Ddl->ExecuteUpdate(
      u"CREATE TABLE T_NONE (ID INTEGER, C_UTF8 VARCHAR(10) CHARACTER SET UTF8, C_RAW VARCHAR(10))");
  Ddl->Close();
  Ref<IZPreparedStatement> Insert =
      Latin->PrepareStatement(u"INSERT INTO T_NONE (ID, C_UTF8, C_RAW) VALUES (?, ?, ?)");
  Insert->SetInt(1, 1);
  Insert->SetString(2, u"caf\u00e9");
  Insert->SetString(3, u"caf\u00e9");
  EXPECT_EQ(Insert->ExecuteUpdatePrepared(), 1);
  Insert->Close();
  EXPECT_EQ(QueryInt(Latin, "SELECT OCTET_LENGTH(C_UTF8) FROM T_NONE"), 5) << "UTF-8 in the UTF8 column";
  EXPECT_EQ(QueryInt(Latin, "SELECT OCTET_LENGTH(C_RAW) FROM T_NONE"), 4)
      << "the client's bytes in a NONE column";
  Ref<IZStatement> Select = Latin->CreateStatement();
  Ref<IZResultSet> RS = Select->ExecuteQuery(u"SELECT C_UTF8, C_RAW FROM T_NONE");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(U8(RS->GetString(1)), "caf\u00e9");
  EXPECT_EQ(U8(RS->GetString(2)), "caf\u00e9");
  RS->Close();
  Select->Close();
}

TEST_F(FirebirdStatementTest, QueryRunAgainReusesTheHeldResultSet) {
  Exec(
      "INSERT INTO T_TYPES (ID) SELECT 1 FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE UNION ALL "
      "SELECT 3 FROM RDB$DATABASE");
  Ref<IZPreparedStatement> Select =
      Connection->PrepareStatement(u"SELECT ID FROM T_TYPES WHERE ID >= ? ORDER BY ID");
  Select->SetInt(1, 1);
  Ref<IZResultSet> First = Select->ExecuteQueryPrepared();
  ASSERT_TRUE(First->Next());
  EXPECT_EQ(First->GetInt(1), 1);
  for (int From : {2, 3}) {
    Select->SetInt(1, From);  // the first cursor was left half read
    Ref<IZResultSet> Again = Select->ExecuteQueryPrepared();
    EXPECT_EQ(Again.get(), First.get());
    std::vector<int> Ids;
    while (Again->Next()) Ids.push_back(Again->GetInt(1));
    EXPECT_EQ(Ids.size(), static_cast<std::size_t>(4 - From));
    EXPECT_EQ(Ids.empty() ? 0 : Ids.front(), From);
  }
  First->Close();
  EXPECT_EQ(Native(Connection).GetActiveTransaction()->GetOpenCursorCount(), 0);
}

// Execute and ExecuteQuery on one statement: each ends the cursor the other
// left half read before running again.
TEST_F(FirebirdStatementTest, ExecuteAndQueryTakeTurnsOnOneStatement) {
  Exec("INSERT INTO T_TYPES (ID) SELECT 1 FROM RDB$DATABASE UNION ALL SELECT 2 FROM RDB$DATABASE");
  Ref<IZPreparedStatement> Select = Connection->PrepareStatement(u"SELECT ID FROM T_TYPES ORDER BY ID");
  Ref<IZResultSet> Query = Select->ExecuteQueryPrepared();
  ASSERT_TRUE(Query->Next());
  ASSERT_TRUE(Select->ExecutePrepared());
  Ref<IZResultSet> Last = Select->GetResultSet();
  ASSERT_TRUE(Last);
  ASSERT_TRUE(Last->Next());
  EXPECT_EQ(Last->GetInt(1), 1) << "the rows start again";
  Ref<IZResultSet> Again = Select->ExecuteQueryPrepared();
  int Rows = 0;
  while (Again->Next()) ++Rows;
  EXPECT_EQ(Rows, 2);
  Again->Close();
  Select->Close();
  EXPECT_EQ(Native(Connection).GetActiveTransaction()->GetOpenCursorCount(), 0);
}

// The statement's "cachedlob" setting decides whether its rows' blobs are
// read whole or on first use.
TEST_F(FirebirdStatementTest, CachedLobSettingReachesTheRows) {
  Exec("INSERT INTO T_TYPES (ID, C_TEXT) VALUES (1, 'text')");
  for (const char* Setting : {"true", "false"}) {
    TStringList Info;
    Info.SetValue("cachedlob", Setting);
    Ref<IZPreparedStatement> Statement =
        Connection->PrepareStatementWithParams(u"SELECT C_TEXT FROM T_TYPES", &Info);
    Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next());
    Ref<IZBlob> Text = RS->GetBlob(1);
    EXPECT_EQ(static_cast<bool>(Supports<IZUnCachedLob>(Text.get())), std::string(Setting) == "false")
        << Setting;
    EXPECT_EQ(U8(Text->GetUnicodeString()), "text");
    Text.reset();
    RS->Close();
    Statement->Close();
  }
}

}  // namespace
}  // namespace tmx::test
