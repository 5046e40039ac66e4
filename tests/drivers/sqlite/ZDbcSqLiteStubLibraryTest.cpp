// What only a library without some entry points (or with the key entry
// points) reaches, on the stub library of this test tree, loaded through the
// URL's library location.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "drivers/sqlite/ZPlainSqLiteDriver.h"
#include "tests/drivers/sqlite/SqLiteTestSupport.h"

namespace tmx::test {
namespace {

std::string StubUrl(const std::string& File, const std::string& Properties = std::string()) {
  return SQLiteUrl(
      File, std::string("LibLocation=") + TMX_SQLITE_STUB + (Properties.empty() ? "" : ";" + Properties));
}

std::string LastKeyGiven() {
  void* Stub = dlopen(TMX_SQLITE_STUB, RTLD_NOW | RTLD_NOLOAD);
  if (Stub == nullptr) return "<not loaded>";
  auto LastKey = reinterpret_cast<const char* (*)()>(dlsym(Stub, "tmx_stub_last_key"));
  const std::string Key = LastKey ? LastKey() : "<none>";
  dlclose(Stub);
  return Key;
}

TEST(SQLiteStubLibraryTest, TheLibraryLocationOverridesAndMissingEntryPointsHaveTheirAnswers) {
  Ref<TZSQLite3PlainDriver> Driver = MakeRef<TZSQLite3PlainDriver>();
  Driver->Initialize(U16(TMX_SQLITE_STUB));
  EXPECT_TRUE(Driver->HasKey());
  EXPECT_FALSE(Driver->CompiledWith_SQLITE_ENABLE_COLUMN_METADATA());
  EXPECT_FALSE(Driver->Has_sqlite3_column_table_name());
  sqlite3* Handle = nullptr;
  ASSERT_EQ(Driver->Open(":memory:", Handle), 0);
  EXPECT_EQ(Driver->column_table_name(nullptr, 0), nullptr);
  EXPECT_EQ(Driver->column_origin_name(nullptr, 0), nullptr);
  EXPECT_EQ(Driver->column_database_name(nullptr, 0), nullptr);
  EXPECT_EQ(Driver->ErrorMessage(Handle), "");
  // Without sqlite3_errstr the fixed table answers, even with a handle.
  EXPECT_EQ(Driver->ErrorString(Handle, 5), "database is locked");
  EXPECT_EQ(Driver->ErrorString(Handle, 100), "unknown error");
  // An entry point the stub lacks is refused, never called.
  char* Error = nullptr;
  EXPECT_THROW(Driver->Execute(Handle, "SELECT 1", nullptr, nullptr, Error), Exception);
  EXPECT_EQ(Driver->Close(Handle), 0);
}

TEST(SQLiteStubLibraryTest, AnEncryptedConnectionGivesThePasswordAsKey) {
  TTempFolder Folder;
  Ref<IZConnection> Connection =
      OpenSQLite(StubUrl(Folder.File("secret.db"), "encrypted=true;password=s3cret"));
  EXPECT_EQ(LastKeyGiven(), "s3cret");
  // Without the column-origin entry points the columns are described from
  // the statement alone.
  ExecSQL(Connection.get(), "CREATE TABLE t (a VARCHAR(5))");
  ExecSQL(Connection.get(), "INSERT INTO t VALUES ('x')");
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT a FROM t");
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(1), u"x");
  EXPECT_EQ(RS->GetMetaData()->GetColumnType(1), stUnicodeString);
}

// A key the library refuses leaves the connection closed and its handle
// closed (a leaked handle shows in the leak check of this build).
TEST(SQLiteStubLibraryTest, ARefusedKeyClosesTheHandle) {
  TTempFolder Folder;
  RegisterSQLiteDriver();
  Ref<IZConnection> Connection = DriverManager()->GetConnection(
      U16(StubUrl(Folder.File("secret.db"), "encrypted=true;password=refuse")));
  try {
    Connection->Open();
    FAIL() << "opened";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), SQLITE_NOTADB);
  }
  EXPECT_TRUE(Connection->IsClosed());
}

}  // namespace
}  // namespace tmx::test
