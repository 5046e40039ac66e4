// Text fields of the query dataset over a MariaDB connection in latin1, the
// server's name for Windows-1252 (the cases are shared with PostgreSQL:
// ClientCharsetCases.h).
#include <gtest/gtest.h>

#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/ClientCharsetCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryClientCharsetMySQLTest : public MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    if (HasFatalFailure()) return;
    ConfigureChatbotConnection(Utf8, Server);
    Utf8.SetClientCodepage("utf8mb4");
    Utf8.Connect();
    ConfigureServerConnection(Latin1, Server);
    ConfigureServerConnection(Ascii, Server);
  }
  void TearDown() override {
    Ascii.Disconnect();
    Latin1.Disconnect();
    Utf8.Disconnect();
    MySqlTest::TearDown();
  }

  TZConnection Utf8;
  TZConnection Latin1;
  TZConnection Ascii;
  const TClientCharset Charset{Utf8, Latin1, "latin1", " CHARACTER SET utf8mb4"};
  const TClientCharset AsciiCharset{Utf8, Ascii, "ascii", " CHARACTER SET utf8mb4"};
};

// The letters of Portuguese and Spanish, and the signs Windows-1252 adds to
// ISO-8859-1 (the euro, œ, Ÿ, the curly quotes).
TEST_F(ZQueryClientCharsetMySQLTest, TextsTheCharsetHoldsReadAndWriteExactly) {
  TClientCharsetCases::TextsTheCharsetHoldsReadAndWriteExactly(
      Charset, {"Ação à vista", "ÉÍÓÚ ñ ü ç", "€ 12,50 œ Ÿ “sim”", "plain ascii"});
}

TEST_F(ZQueryClientCharsetMySQLTest, ATextTheCharsetCannotHoldIsRefused) {
  TClientCharsetCases::ATextTheCharsetCannotHoldIsRefused(Charset, "José", {"日本", "😀", "ő"});
}

// A client in US-ASCII takes 8-bit text as it comes: text beyond ASCII is
// refused there too (it went to the server as the controls' UTF-8 bytes).
TEST_F(ZQueryClientCharsetMySQLTest, ATextAnAsciiClientCannotHoldIsRefused) {
  TClientCharsetCases::ATextTheCharsetCannotHoldIsRefused(AsciiCharset, "Jose", {"é", "日本"});
}

}  // namespace
}  // namespace tmx::test
