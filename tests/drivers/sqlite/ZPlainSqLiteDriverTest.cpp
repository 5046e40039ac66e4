// The library binding on Debian's libsqlite3 and the driver's shared
// routines: error texts, the type mapping and the version number.
#include "drivers/sqlite/ZPlainSqLiteDriver.h"

#include <gtest/gtest.h>

#include "drivers/sqlite/ZDbcSqLiteUtils.h"
#include "src/core/ZMiscUtils.h"
#include "tests/drivers/sqlite/SqLiteTestSupport.h"

namespace tmx {
namespace {

// With no location given, Initialize works from the loader's own list of names, the one checked in
// the next test, so whatever starts here needs libsqlite3 installed.
Ref<TZSQLite3PlainDriver> LoadedDriver() {
  Ref<TZSQLite3PlainDriver> Driver = MakeRef<TZSQLite3PlainDriver>();
  Driver->Initialize();
  return Driver;
}

// Nothing is loaded here: the names, the protocol and the code pages are answered before
// Initialize. The vector comparison also fixes the order, so the name with the ABI number has to
// stay ahead of the plain one, which systems often install only with the development files.
TEST(SQLitePlainDriverTest, TriesTheVersionedLibraryFirstAndNamesItself) {
  Ref<TZSQLite3PlainDriver> Driver = MakeRef<TZSQLite3PlainDriver>();
  const std::vector<UnicodeString> Expected{u"libsqlite3.so.0", u"libsqlite3.so"};
  EXPECT_EQ(Driver->Loader()->Locations(), Expected);
  EXPECT_EQ(Driver->GetProtocol(), u"sqlite-3");
  EXPECT_EQ(Driver->GetDescription(), u"Native Plain Driver for SQLite 3");
  const TStringDynArray Pages = Driver->GetSupportedClientCodePages(true, cCP_UTF16);
  ASSERT_EQ(Pages.size(), 4u);
  EXPECT_EQ(Pages[0], u"UTF-8");
  EXPECT_EQ(Driver->ValidateCharEncoding(u"utf-16be")->CP, zCP_UTF16BE);
}

TEST(SQLitePlainDriverTest, ALibraryLocationThatDoesNotLoadRaises) {
  Ref<TZSQLite3PlainDriver> Driver = MakeRef<TZSQLite3PlainDriver>();
  // A given location is not backed up by the default names: falling back to them would load the
  // installed library and raise nothing.
  EXPECT_THROW(Driver->Initialize(u"/nonexistent/libsqlite3.so.0"), Exception);
}

// Debian's library is built without encryption: the key calls answer
// SQLITE_MISUSE without calling anything, never success, and the connection
// refuses "encrypted" and its Key and ReKey (see the connection tests).
TEST(SQLitePlainDriverTest, MissingKeyEntryPointsAnswerMisuse) {
  Ref<TZSQLite3PlainDriver> Driver = LoadedDriver();
  EXPECT_FALSE(Driver->HasKey());
  EXPECT_FALSE(Driver->HasReKey());
  EXPECT_EQ(Driver->Key(nullptr, "k", 1), SQLITE_MISUSE);
  EXPECT_EQ(Driver->ReKey(nullptr, "k", 1), SQLITE_MISUSE);
  // 21 is the number of SQLITE_MISUSE, so these two answer a missing entry point as the key calls
  // do. The null handles are harmless only because no library function is reached.
  EXPECT_EQ(Driver->FunctionType(nullptr, "f", 1), 21);
  EXPECT_EQ(Driver->LastStatementChanges(nullptr), 21);
  EXPECT_TRUE(Driver->CompiledWith_SQLITE_ENABLE_COLUMN_METADATA());
}

TEST(SQLitePlainDriverTest, ErrorTexts) {
  Ref<TZSQLite3PlainDriver> Driver = LoadedDriver();
  sqlite3* Handle = nullptr;
  ASSERT_EQ(Driver->Open(":memory:", Handle), 0);
  // The code passed in picks the text, not the handle's last result: Open has just succeeded, yet
  // 7 and 5 give their own messages.
  EXPECT_EQ(Driver->ErrorString(Handle, 0), "not an error");
  EXPECT_EQ(Driver->ErrorString(Handle, 7), "out of memory");
  EXPECT_EQ(Driver->ErrorString(Handle, 5), "database is locked");  // the library's own text
  // Without a handle the driver's fixed table answers. 100 and -1 fall outside it on either side
  // and must give the fallback text, not an index out of range.
  EXPECT_EQ(Driver->ErrorString(nullptr, 26), "file is encrypted or is not a database");
  EXPECT_EQ(Driver->ErrorString(nullptr, 100), "unknown error");
  EXPECT_EQ(Driver->ErrorString(nullptr, -1), "unknown error");
  EXPECT_EQ(Driver->ErrorMessage(nullptr), "");
  sqlite3_stmt* Stmt = nullptr;
  // The length -1 lets the library read up to the terminating zero. A failed prepare leaves Stmt
  // null, so there is nothing to finalize and Close can still answer 0.
  EXPECT_NE(Driver->Prepare_v2(Handle, "SELEKT", -1, Stmt, nullptr), 0);
  EXPECT_NE(Driver->ErrorMessage(Handle).find("SELEKT"), std::string::npos);
  EXPECT_EQ(Driver->Close(Handle), 0);
}

TEST(SQLiteUtilsTest, CheckRaisesWithTheCodeAndTheText) {
  Ref<TZSQLite3PlainDriver> Driver = LoadedDriver();
  // SQLITE_ROW (100) and SQLITE_DONE (101) are not zero but report a normal step, so a plain test
  // against zero would raise on every row read.
  EXPECT_NO_THROW(CheckSQLiteError(Driver.get(), nullptr, SQLITE_ROW, lcOther, "x", nullptr, false));
  EXPECT_NO_THROW(CheckSQLiteError(Driver.get(), nullptr, SQLITE_DONE, lcOther, "x", nullptr, false));
  try {
    CheckSQLiteError(Driver.get(), nullptr, SQLITE_BUSY, lcOther, "x", nullptr, false);
    FAIL() << "no exception";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), 5);
    EXPECT_STREQ(E.what(), "SQL Error: database is locked");
  }
}

// One declaration with its expected results. UndefinedLength stands in when the text declares no
// length: "VARCHAR" becomes a stream with 0, but a string of precision 255 with 255. Name is what
// the conversion leaves in its in-out argument, in upper case and without the bracketed size.
struct TypeCase {
  const char* Declared;
  int UndefinedLength;
  TZControlsCodePage CPType;
  TZSQLType Type;
  int Precision, Decimals;
  const char* Name;
};

TEST(SQLiteUtilsTest, DeclaredTypesMapToColumnTypes) {
  // The declared width picks the integer type: 2 gives stByte, 4 stSmall, 9 stInteger, and 11 or
  // no width stLong. "NUMERIC(10" lacks its closing bracket, so it is not split and ends as a text
  // stream, like the empty declaration. The code page decides between the plain and the Unicode
  // kinds of text.
  const TypeCase Cases[] = {
      {"VARCHAR(50)", 0, cCP_UTF8, stString, 50, 0, "VARCHAR"},
      {"varchar", 0, cCP_UTF8, stAsciiStream, 0, 0, "VARCHAR"},
      {"VARCHAR", 255, cCP_UTF8, stString, 255, 0, "VARCHAR"},
      {"NUMERIC(10, 2)", 0, cCP_UTF8, stBigDecimal, 10, 2, "NUMERIC"},
      {"NUMERIC(10", 0, cCP_UTF8, stAsciiStream, 0, 0, "NUMERIC(10"},
      {"INT(2)", 0, cCP_UTF8, stByte, 2, 0, "INT"},
      {"INT(4)", 0, cCP_UTF8, stSmall, 4, 0, "INT"},
      {"INT(11)", 0, cCP_UTF8, stLong, 11, 0, "INT"},
      {"INT", 0, cCP_UTF8, stLong, 0, 0, "INT"},
      {"MEDIUMINT", 0, cCP_UTF8, stLong, 0, 0, "MEDIUMINT"},
      {"INT(9)", 0, cCP_UTF8, stInteger, 9, 0, "INT"},
      {"INTEGER", 0, cCP_UTF8, stLong, 0, 0, "INTEGER"},
      {"TINYINT(1)", 0, cCP_UTF8, stShort, 1, 0, "TINYINT"},
      {"LONG VARCHAR", 0, cCP_UTF8, stAsciiStream, 0, 0, "LONG VARCHAR"},
      {"VARBINARY(16)", 0, cCP_UTF8, stBytes, 16, 0, "VARBINARY"},
      // Money keeps its declared places, a currency's four when it declares
      // none; more places than a currency holds are an exact decimal's.
      {"SMALLMONEY", 0, cCP_UTF8, stCurrency, 0, 4, "SMALLMONEY"},
      {"money", 0, cCP_UTF8, stCurrency, 0, 4, "MONEY"},
      {"MONEY(10,2)", 0, cCP_UTF8, stCurrency, 10, 2, "MONEY"},
      {"MONEY(10)", 0, cCP_UTF8, stCurrency, 10, 0, "MONEY"},
      {"MONEY(20,6)", 0, cCP_UTF8, stBigDecimal, 20, 6, "MONEY"},
      {"DATETIME", 0, cCP_UTF8, stTimestamp, 0, 0, "DATETIME"},
      {"BOOLEAN", 0, cCP_UTF8, stBoolean, 0, 0, "BOOLEAN"},
      {"BLOB", 0, cCP_UTF8, stBinaryStream, 0, 0, "BLOB"},
      {"", 0, cCP_UTF8, stAsciiStream, 0, 0, ""},
      {"TEXT", 0, cCP_UTF16, stUnicodeStream, 0, 0, "TEXT"},
      {"CHAR(10)", 0, cCP_UTF16, stUnicodeString, 10, 0, "CHAR"},
  };
  for (const TypeCase& C : Cases) {
    RawByteString Name = C.Declared;
    // No case expects -1, so a conversion that left either output unwritten for a type without a
    // size would fail here.
    int Precision = -1, Decimals = -1;
    EXPECT_EQ(ConvertSQLiteTypeToSQLType(Name, C.UndefinedLength, Precision, Decimals, C.CPType), C.Type)
        << C.Declared;
    EXPECT_EQ(Precision, C.Precision) << C.Declared;
    EXPECT_EQ(Decimals, C.Decimals) << C.Declared;
    EXPECT_EQ(Name, C.Name) << C.Declared;
  }
}

// The parts are read as whole numbers, not as a decimal: "3.40" is minor version 40, and the
// absent third part counts as 0.
TEST(SQLiteUtilsTest, VersionTextToNumber) {
  EXPECT_EQ(ConvertSQLiteVersionToSQLVersion("3.39.4"), EncodeSQLVersioning(3, 39, 4));
  EXPECT_EQ(ConvertSQLiteVersionToSQLVersion("3.40"), EncodeSQLVersioning(3, 40, 0));
}

}  // namespace
}  // namespace tmx
