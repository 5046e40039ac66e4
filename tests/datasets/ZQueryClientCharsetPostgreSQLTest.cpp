// Text fields of the query dataset over a PostgreSQL connection whose client
// encoding is LATIN1, ISO-8859-1 (the cases are shared with MariaDB:
// ClientCharsetCases.h).
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "tests/datasets/ChatbotConnection.h"
#include "tests/datasets/ClientCharsetCases.h"
#include "tests/datasets/QueryRows.h"
#include "tests/datasets/UserLocale.h"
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

// Text compares and sorts by the user's locale, in the filter and the sort
// alike, as a column under the server's ICU collation of that locale orders
// it (accents, case, symbols, a character past U+FFFF).
TEST_F(ZQueryClientCharsetPostgreSQLTest, TextComparesByTheUsersLocale) {
  const std::string Table = "ds_locale_" + std::to_string(::getpid());
  const std::string Collation = Table + "_coll";
  Utf8.ExecuteDirect("DROP TABLE IF EXISTS " + Table);
  Utf8.ExecuteDirect("DROP COLLATION IF EXISTS " + Collation);
  Utf8.ExecuteDirect("CREATE COLLATION " + Collation + " (provider = icu, locale = '" + UserLocaleTag() + "')");
  Utf8.ExecuteDirect("CREATE TABLE " + Table + " (id INT, t TEXT COLLATE " + Collation + ")");
  Utf8.ExecuteDirect("INSERT INTO " + Table +
                     " VALUES (1, 'é'), (2, 'É'), (3, 'e'), (4, 'E'), (5, 'ß'), (6, 'z'), (7, '日本'), (8, 'ü'),"
                     " (9, 'a'), (10, 'B'), (11, 'Ａ'), (12, '😀'), (13, 'éa'), (14, 'zé'), (15, '_'), (16, 'a b'),"
                     " (17, '~'), (18, '10'), (19, '9'), (20, 'ab')");
  const auto ServerIds = [&](const std::string& Where, const std::string& Order) {
    TZQuery Server;
    Server.SetConnection(&Utf8);
    Server.SQL().SetText("SELECT id FROM " + Table + " WHERE " + Where + " ORDER BY " + Order);
    Server.Open();
    return Ids(Server);
  };
  TZQuery Query;
  Query.SetConnection(&Utf8);
  Query.SQL().SetText("SELECT * FROM " + Table + " ORDER BY id");
  Query.Open();
  for (const char* Filter : {"t >= 'é'", "t < 'z'", "t > 'Ａ'", "t <= 'zé'", "t > 'E'", "'b' > t", "t < '9'",
                             "t >= 'a b'", "'_' < t"})
    EXPECT_EQ(FilteredIds(Query, Filter), ServerIds(Filter, "id")) << Filter << " in " << UserLocaleTag();
  for (const char* Order : {"t", "t DESC"}) {
    Query.SetSortedFields(Order);
    EXPECT_EQ(Ids(Query), ServerIds("1 = 1", Order)) << Order << " in " << UserLocaleTag();
  }
  Query.Close();
  Utf8.ExecuteDirect("DROP TABLE " + Table);
  Utf8.ExecuteDirect("DROP COLLATION " + Collation);
}

}  // namespace
}  // namespace tmx::test
