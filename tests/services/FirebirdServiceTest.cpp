// The Firebird server of the tests answers on loopback with the private SYSDBA
// password, and its test database is writable.
#include <gtest/gtest.h>
#include <ibase.h>

#include <string>

#include "tests/support/TestEnv.h"

namespace {

// A version-1 database parameter block with user name and password.
std::string LoginBlock(const tmx::test::ServerAddress& server) {
  // The block opens with its version byte, then holds items of one tag byte, one length byte and
  // the text. A user "SYSDBA" becomes the tag, 6 and the six letters. A single length byte means a
  // text may have at most 255 bytes.
  std::string dpb(1, static_cast<char>(isc_dpb_version1));
  auto add = [&dpb](char tag, const std::string& text) {
    dpb += tag;
    dpb += static_cast<char>(text.size());
    dpb += text;
  };
  add(isc_dpb_user_name, server.user);
  add(isc_dpb_password, server.password);
  return dpb;
}

std::string Message(const ISC_STATUS* status) {
  char buffer[1024];
  std::string text;
  // fb_interpret moves the cursor on at each call and returns 0 after the last message, so a copy
  // is walked and the caller's pointer stays put.
  const ISC_STATUS* cursor = status;
  while (fb_interpret(buffer, sizeof buffer, &cursor) > 0) text += std::string(buffer) + "; ";
  return text;
}

class FirebirdService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmx::test::RequireFirebird(server_));
    const std::string name = server_.host + "/" + std::to_string(server_.port) + ":" + server_.database;
    const std::string dpb = LoginBlock(server_);
    ISC_STATUS_ARRAY status{};
    ASSERT_EQ(isc_attach_database(status, 0, name.c_str(), &db_, static_cast<short>(dpb.size()), dpb.data()),
              0)
        << Message(status);
  }
  void TearDown() override {
    ISC_STATUS_ARRAY status{};
    // Runs even when SetUp failed, hence the check: db_ is still 0 if nothing was attached.
    if (db_) isc_detach_database(status, &db_);
  }
  void Run(const char* sql) {
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    ASSERT_EQ(isc_start_transaction(status, &tr, 1, &db_, 0, nullptr), 0) << Message(status);
    EXPECT_EQ(isc_dsql_execute_immediate(status, &db_, &tr, 0, sql, 3, nullptr), 0) << Message(status);
    // Rolled back whether the statement worked or not, so the table is never committed and a later
    // run can create it again.
    ISC_STATUS_ARRAY rollbackStatus{};
    isc_rollback_transaction(rollbackStatus, &tr);
  }

  tmx::test::ServerAddress server_;
  isc_db_handle db_ = 0;
};

TEST_F(FirebirdService, AttachesWithThePrivatePassword) {
  EXPECT_NE(db_, 0u);
}

TEST_F(FirebirdService, RefusesAWrongPassword) {
  tmx::test::ServerAddress wrong = server_;
  // SetUp has already attached with the right password, so a refusal here comes from the added
  // letter, not from a server that is down.
  wrong.password += "x";
  const std::string name = server_.host + "/" + std::to_string(server_.port) + ":" + server_.database;
  const std::string dpb = LoginBlock(wrong);
  ISC_STATUS_ARRAY status{};
  isc_db_handle other = 0;
  EXPECT_NE(isc_attach_database(status, 0, name.c_str(), &other, static_cast<short>(dpb.size()), dpb.data()),
            0);
}

TEST_F(FirebirdService, TestDatabaseIsWritable) {
  Run("CREATE TABLE T_SERVICE_PROBE (ID INTEGER)");
}

}  // namespace
