// Text fields of the query dataset over a PostgreSQL connection whose client
// encoding is LATIN1, ISO-8859-1 (the cases are shared with MariaDB:
// ClientCharsetCases.h).
#include <gtest/gtest.h>

#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/ClientCharsetCases.h"
#include "tests/drivers/postgresql/PostgreSqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryClientCharsetPostgreSQLTest : public PostgreSqlTest {
 protected:
  void SetUp() override {
    PostgreSqlTest::SetUp();
    if (HasFatalFailure()) return;
    ConfigureChatbotConnection(Utf8, Server);
    Utf8.SetProtocol("postgresql");
    Utf8.SetClientCodepage("UTF8");
    Utf8.Connect();
    ConfigureServerConnection(Latin1, Server, "postgresql");
  }
  void TearDown() override {
    Latin1.Disconnect();
    Utf8.Disconnect();
    PostgreSqlTest::TearDown();
  }

  TZConnection Utf8;
  TZConnection Latin1;
  const TClientCharset Charset{Utf8, Latin1, "LATIN1", ""};
};

TEST_F(ZQueryClientCharsetPostgreSQLTest, TextsTheCharsetHoldsReadAndWriteExactly) {
  TClientCharsetCases::TextsTheCharsetHoldsReadAndWriteExactly(
      Charset, {"Ação à vista", "ÉÍÓÚ ñ ü ç ÿ", "× ÷ ¿ « » ©", "plain ascii"});
}

// The euro sign and the curly quotes are in Windows-1252 but not in
// ISO-8859-1, where 0x80-0x9F are control characters.
TEST_F(ZQueryClientCharsetPostgreSQLTest, ATextTheCharsetCannotHoldIsRefused) {
  TClientCharsetCases::ATextTheCharsetCannotHoldIsRefused(Charset, "José", {"€", "“sim”", "日本", "😀"});
}

}  // namespace
}  // namespace tmx::test
