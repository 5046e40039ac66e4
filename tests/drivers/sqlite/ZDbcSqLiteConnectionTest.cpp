// The SQLite connection on files in a temporary folder: opening (and
// creating), the PRAGMA properties, the busy timeout, manual transactions
// seen from a second connection, and the failures that must leave no handle
// open.
#include "drivers/sqlite/ZDbcSqLite.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/drivers/sqlite/SqLiteTestSupport.h"

namespace tmx::test {
namespace {

class SQLiteConnectionTest : public ::testing::Test {
 protected:
  std::string Url(const std::string& Properties = std::string()) const {
    return SQLiteUrl(Folder.File("test.db"), Properties);
  }
  std::int64_t Pragma(IZConnection* Connection, const std::string& Name) {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Ref<IZResultSet> RS = Statement->ExecuteQuery(U16("PRAGMA " + Name));
    return RS && RS->Next() ? RS->GetLong(1) : -1;
  }
  int Count(IZConnection* Connection) {
    Ref<IZStatement> Statement = Connection->CreateStatement();
    Ref<IZResultSet> RS = Statement->ExecuteQuery(u"SELECT COUNT(*) FROM t");
    return RS->Next() ? RS->GetInt(1) : -1;
  }

  TTempFolder Folder;
};

TEST_F(SQLiteConnectionTest, BothProtocolsOpenAndCreateTheFile) {
  for (const char* Protocol : {"sqlite", "sqlite-3"}) {
    const std::string File = Folder.File(std::string(Protocol) + ".db");
    ASSERT_FALSE(std::filesystem::exists(File));
    Ref<IZConnection> Connection = OpenSQLite(SQLiteUrl(File, "", Protocol));
    EXPECT_FALSE(Connection->IsClosed());
    ExecSQL(Connection.get(), "CREATE TABLE t (a INT)");
    Connection->Close();
    EXPECT_TRUE(std::filesystem::exists(File)) << Protocol;
  }
}

TEST_F(SQLiteConnectionTest, PropertiesBecomePragmas) {
  Ref<IZConnection> Defaults = OpenSQLite(Url());
  EXPECT_EQ(Pragma(Defaults.get(), "cache_size"), 10000);
  EXPECT_EQ(Pragma(Defaults.get(), "foreign_keys"), 0);
  Defaults->Close();
  Ref<IZConnection> Set = OpenSQLite(Url("cache_size=123;synchronous=OFF;foreign_keys=yes;codepage=UTF-16"));
  EXPECT_EQ(Pragma(Set.get(), "cache_size"), 123);
  EXPECT_EQ(Pragma(Set.get(), "synchronous"), 0);
  EXPECT_EQ(Pragma(Set.get(), "foreign_keys"), 1);
  // The library speaks UTF-8 whatever the property asks for.
  EXPECT_EQ(Set->GetClientCodePageInformations()->Name, u"UTF-8");
  Set->Close();
  Ref<IZConnection> Off = OpenSQLite(Url("foreign_keys=off"));
  EXPECT_EQ(Pragma(Off.get(), "foreign_keys"), 0);
}

TEST_F(SQLiteConnectionTest, ManualTransactionsAreSeenFromASecondConnectionOnlyAfterCommit) {
  Ref<IZConnection> Writer = OpenSQLite(Url());
  ExecSQL(Writer.get(), "CREATE TABLE t (a INT)");
  Ref<IZConnection> Reader = OpenSQLite(Url("busytimeout=0"));
  Writer->SetAutoCommit(false);
  ExecSQL(Writer.get(), "INSERT INTO t VALUES (1)");
  EXPECT_EQ(Count(Reader.get()), 0);
  // The writer holds the write lock; without a busy timeout the second
  // writer fails at once with "database is locked".
  try {
    ExecSQL(Reader.get(), "INSERT INTO t VALUES (2)");
    FAIL() << "the second writer was not refused";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), SQLITE_BUSY);
  }
  Writer->Commit();
  EXPECT_EQ(Count(Reader.get()), 1);
  ExecSQL(Writer.get(), "INSERT INTO t VALUES (3)");
  Writer->Rollback();
  EXPECT_EQ(Count(Reader.get()), 1);
  // Leaving manual mode commits what is pending.
  ExecSQL(Writer.get(), "INSERT INTO t VALUES (4)");
  Writer->SetAutoCommit(true);
  EXPECT_EQ(Count(Reader.get()), 2);
  EXPECT_THROW(Writer->Commit(), Exception);
  // A new isolation level in manual mode keeps the pending work pending.
  Writer->SetAutoCommit(false);
  ExecSQL(Writer.get(), "INSERT INTO t VALUES (5)");
  Writer->SetTransactionIsolation(tiReadUncommitted);
  EXPECT_EQ(Count(Reader.get()), 2);
  Writer->Commit();
  EXPECT_EQ(Count(Reader.get()), 3);
}

// With a busy timeout the second writer waits for the lock instead of
// failing: the first commits from another thread while it waits.
TEST_F(SQLiteConnectionTest, BusyTimeoutWaitsForTheLock) {
  Ref<IZConnection> Writer = OpenSQLite(Url());
  ExecSQL(Writer.get(), "CREATE TABLE t (a INT)");
  Ref<IZConnection> Waiter = OpenSQLite(Url("busytimeout=60000"));
  Writer->SetAutoCommit(false);
  ExecSQL(Writer.get(), "INSERT INTO t VALUES (1)");
  std::thread Committer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Writer->Commit();
  });
  EXPECT_NO_THROW(ExecSQL(Waiter.get(), "INSERT INTO t VALUES (2)"));
  Committer.join();
  EXPECT_EQ(Count(Waiter.get()), 2);
}

// A library without the key entry point cannot encrypt: the connection
// refuses instead of writing the database in clear, and closes its handle
// (a leaked handle shows in the leak check of this build).
TEST_F(SQLiteConnectionTest, EncryptedWithoutKeyEntryPointRefusesAndWritesNothing) {
  RegisterSQLiteDriver();
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(Url("encrypted=true;password=secret")));
  EXPECT_THROW(Connection->Open(), EZSQLException);
  EXPECT_TRUE(Connection->IsClosed());
  const auto Size = std::filesystem::exists(Folder.File("test.db"))
                        ? std::filesystem::file_size(Folder.File("test.db"))
                        : 0;
  EXPECT_EQ(Size, 0u);
}

// Key and ReKey on a library without them raise instead of answering done.
TEST_F(SQLiteConnectionTest, KeyAndReKeyWithoutTheEntryPointsRaise) {
  Ref<IZConnection> Connection = OpenSQLite(Url());
  auto* SQLite = dynamic_cast<TZSQLiteConnection*>(Connection.get());
  ASSERT_NE(SQLite, nullptr);
  EXPECT_THROW(SQLite->Key(u"secret"), EZSQLException);
  EXPECT_THROW(SQLite->ReKey(u"secret"), EZSQLException);
}

TEST_F(SQLiteConnectionTest, AFailedOpenRaisesAndLeavesTheConnectionClosed) {
  RegisterSQLiteDriver();
  Ref<IZConnection> Connection =
      DriverManager()->GetConnection(U16(SQLiteUrl(Folder.File("missing/folder/test.db"))));
  try {
    Connection->Open();
    FAIL() << "opened";
  } catch (const EZSQLException& E) {
    EXPECT_EQ(E.ErrorCode(), SQLITE_CANTOPEN);
    EXPECT_STREQ(E.what(), "SQL Error: unable to open database file");
  }
  EXPECT_TRUE(Connection->IsClosed());
  // A file that is no database: the first statement fails, not the open.
  std::ofstream(Folder.File("junk.db")) << std::string(4096, 'x');
  EXPECT_THROW(OpenSQLite(SQLiteUrl(Folder.File("junk.db"))), EZSQLException);
}

TEST_F(SQLiteConnectionTest, VersionsComeFromTheLibrary) {
  Ref<IZConnection> Connection = OpenSQLite(Url());
  EXPECT_GE(Connection->GetClientVersion(), 3000000);
  EXPECT_EQ(Connection->GetHostVersion(), Connection->GetClientVersion());
}

}  // namespace
}  // namespace tmx::test
