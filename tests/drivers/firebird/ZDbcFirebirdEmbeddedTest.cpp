// The embedded engine (the client library's Engine12 provider) in this test
// process, on database files in a folder of its own that no server holds
// open, with its own lock folder.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

class FirebirdEmbeddedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char Template[] = "/tmp/tmx-fb-embedded-XXXXXX";
    ASSERT_NE(mkdtemp(Template), nullptr);
    Folder = Template;
    std::filesystem::create_directory(Folder + "/lock");
    // Read by the engine when the library first starts it in this process.
    setenv("FIREBIRD_LOCK", (Folder + "/lock").c_str(), 1);
    RegisterFirebirdDriver();
  }
  void TearDown() override {
    DriverManager()->ClearGarbageCollector();
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  }

  std::string Url(const std::string& File, const std::string& Properties) {
    return "zdbc:firebirdd-3.0:///" + Folder + "/" + File + "?username=SYSDBA;" + Properties;
  }

  std::string Folder;
};

TEST_F(FirebirdEmbeddedTest, CreatesAttachesAndKeepsData) {
  const std::string File = "embedded.fdb";
  {
    Ref<IZConnection> Created = DriverManager()->GetConnection(
        U16(Url(File, "createNewDatabase=" + Folder + "/" + File + ";isc_dpb_lc_ctype=UTF8")));
    Created->Open();
    EXPECT_TRUE(std::filesystem::exists(Folder + "/" + File));
    EXPECT_EQ(dynamic_cast<TZInterbase6Connection&>(*Created).DatabaseCharacterSet(), "UTF8");
    Created->SetAutoCommit(false);
    ExecDirect(Created, "CREATE TABLE T_EMBEDDED (ID INTEGER)");
    Created->Commit();
    ExecDirect(Created, "INSERT INTO T_EMBEDDED VALUES (5)");
    Created->Commit();
    Created->Close();
  }
  Ref<IZConnection> Again = DriverManager()->GetConnection(U16(Url(File, "")));
  Again->Open();
  EXPECT_GE(Again->GetHostVersion(), 3000000);
  EXPECT_EQ(Again->PingServer(), 0);
  EXPECT_EQ(QueryInt(Again, "SELECT SUM(ID) FROM T_EMBEDDED"), 5);
  EXPECT_EQ(QueryInt(Again,
                     "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$REMOTE_PROTOCOL IS NULL "
                     "AND MON$ATTACHMENT_ID = CURRENT_CONNECTION"),
            1)
      << "the attachment is local to this process";
}

TEST_F(FirebirdEmbeddedTest, MissingFileRaises) {
  Ref<IZConnection> Connection = DriverManager()->GetConnection(U16(Url("absent.fdb", "")));
  EXPECT_THROW(Connection->Open(), EZSQLException);
}

}  // namespace
}  // namespace tmx::test
