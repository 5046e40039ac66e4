// The client-library binding: library lists per protocol, driver options,
// the embedded server's arguments, character sets and the loaded library.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>

#include "drivers/mysql/ZPlainMySqlDriver.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

// Checks what the MySQL plain drivers report about themselves, then what a loaded client library
// answers through them. Four tests build driver objects and read their lists, arguments and
// character sets without calling Initialize. The last test calls Initialize first, so it needs a
// client library installed on the machine. Names turns a loader's locations into UTF-8 text in
// their given order, which lets the tests compare whole lists.
std::vector<std::string> Names(TZMySQLPlainDriver& Driver) {
  std::vector<std::string> Result;
  for (const UnicodeString& Name : Driver.Loader()->Locations()) Result.push_back(U8(Name));
  return Result;
}

TEST(MySqlPlainDriver, LibraryListsInOrderOfPreference) {
  Ref<TZMySQL5PlainDriver> Five = MakeRef<TZMySQL5PlainDriver>();
  EXPECT_EQ(Names(*Five),
            (std::vector<std::string>{"libmysqlclient.so.21", "libmysqlclient.so.20", "libmysqlclient.so.18",
                                      "libmysqlclient.so.16", "libmysqlclient.so.15", "libmariadb.so.3",
                                      "libmysqlclient.so"}));
  Ref<TZMariaDB10PlainDriver> Ten = MakeRef<TZMariaDB10PlainDriver>();
  EXPECT_EQ(Names(*Ten), Names(*Five)) << "MariaDB-10 tries the list of mysql-5";
  Ref<TZMariaDB5PlainDriver> MariaDB5 = MakeRef<TZMariaDB5PlainDriver>();
  EXPECT_EQ(Names(*MariaDB5), (std::vector<std::string>{"libmariadb.so.3"}));
  Ref<TZMySQLD5PlainDriver> Embedded = MakeRef<TZMySQLD5PlainDriver>();
  EXPECT_EQ(Names(*Embedded), (std::vector<std::string>{"libmariadbd.so.19", "libmysqld.so"}));
  EXPECT_TRUE(Embedded->IsEmbeddedDriver());
  EXPECT_FALSE(Five->IsEmbeddedDriver());
}

TEST(MySqlPlainDriver, LibraryOptionIsTriedFirst) {
  Ref<TZMySQL41PlainDriver> Driver = MakeRef<TZMySQL41PlainDriver>();
  TStringList Options;
  Options.Add("Library=/opt/client/libmine.so");
  Driver->SetDriverOptions(&Options);
  // The option's path goes in front of the built-in names, and this checks the first entry alone.
  EXPECT_EQ(Names(*Driver).front(), "/opt/client/libmine.so");
  EXPECT_TRUE(Driver->ServerArgsRaw().empty()) << "only the embedded variants build server arguments";
}

TEST(MySqlPlainDriver, EmbeddedServerArguments) {
  char Exe[PATH_MAX];
  // readlink returns a length and writes no terminating zero, so Path is built from the pointer
  // and Len together.
  const ssize_t Len = readlink("/proc/self/exe", Exe, sizeof(Exe) - 1);
  ASSERT_GT(Len, 0);
  const std::string Path(Exe, static_cast<std::size_t>(Len));

  Ref<TZMySQLD5PlainDriver> Driver = MakeRef<TZMySQLD5PlainDriver>();
  TStringList None;
  // An option that is no server argument leaves the list at its default: the program's own path,
  // as in argv, then the data directory.
  None.Add("other=1");
  Driver->SetDriverOptions(&None);
  EXPECT_EQ(Driver->ServerArgsRaw(), (std::vector<RawByteString>{Path, "--datadir=./data/"}));

  TStringList Own;
  // Setting options again replaces the earlier arguments, so the default data directory is gone.
  // The second name is in lower case to show that case does not matter.
  Own.Add("ServerArgument1=--datadir=/var/tmx");
  Own.Add("serverargument2=--skip-grant-tables");
  Driver->SetDriverOptions(&Own);
  EXPECT_EQ(Driver->ServerArgsRaw(),
            (std::vector<RawByteString>{Path, "--datadir=/var/tmx", "--skip-grant-tables"}));
}

TEST(MySqlPlainDriver, CharacterSetsPerVariant) {
  Ref<TZMySQL41PlainDriver> Old = MakeRef<TZMySQL41PlainDriver>();
  Ref<TZMySQL5PlainDriver> Five = MakeRef<TZMySQL5PlainDriver>();
  for (const char16_t* Name : {u"utf8mb4", u"utf16", u"utf32"}) {
    // A name the variant lacks still yields an entry that can be read, with an empty Name.
    EXPECT_EQ(Old->ValidateCharEncoding(Name)->Name, UnicodeString()) << U8(Name);
    EXPECT_EQ(Five->ValidateCharEncoding(Name)->Name, UnicodeString(Name));
  }
  EXPECT_EQ(Five->ValidateCharEncoding(u"armscii8")->CP, 20127);
  EXPECT_EQ(Five->ValidateCharEncoding(u"utf32")->CP, 12000);
  EXPECT_EQ(Five->ValidateCharEncoding(u"hp8")->ZAlias, UnicodeString(u"utf8"));
  EXPECT_EQ(Five->ValidateCharEncoding(37)->Name, UnicodeString(u"utf8mb4"));
}

TEST(MySqlPlainDriver, LoadedLibraryAnswers) {
  Ref<TZMySQL41PlainDriver> Old = MakeRef<TZMySQL41PlainDriver>();
  Old->Initialize();
  // The null statement is harmless here because the empty slot answers -1 without a library call.
  EXPECT_EQ(Old->stmt_next_result(nullptr), -1) << "4.1 leaves the slot empty";
  Ref<TZMySQL5PlainDriver> Five = MakeRef<TZMySQL5PlainDriver>();
  Five->Initialize();
  EXPECT_NE(Five->Api().mysql_stmt_next_result, nullptr);
  // Client versions are major * 10000 + minor * 100 + patch: 10.0.0 gives 100000, while a 3.x
  // number stays below 40000.
  EXPECT_GE(Five->GetClientVersion(), 100000u) << "the interface version, not the package's 3.x";
  MYSQL* Handle = Five->Init(nullptr);
  ASSERT_NE(Handle, nullptr);
  EXPECT_TRUE(Five->IsMariaDBDriver());
  char Out[32];
  // Escaping works without a connection handle. The three bytes of a'b become four, since the
  // quote gains a backslash.
  EXPECT_EQ(Five->EscapeString(nullptr, Out, "a'b", 3), 4u);
  EXPECT_EQ(std::string(Out, 4), "a\\'b");
  Five->Close(Handle);
  // A clone keeps the variant it was made from, shown for two classes that share one library list.
  EXPECT_EQ(U8(Five->Clone()->GetProtocol()), "mysql-5");
  EXPECT_EQ(U8(MakeRef<TZMariaDB10PlainDriver>()->Clone()->GetProtocol()), "MariaDB-10");
}

}  // namespace
}  // namespace tmx::test
