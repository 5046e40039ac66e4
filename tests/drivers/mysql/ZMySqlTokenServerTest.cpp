// The MySQL tokenizer where the server reads the same text: parameter
// markers are found exactly where the server sees SQL, not in strings,
// names or comments, and "--" without a blank is a minus sign.
#include <gtest/gtest.h>

#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

using MySqlTokenServerTest = MySqlTest;

TEST_F(MySqlTokenServerTest, MarkersOutsideStringsNamesAndComments) {
  Ref<IZConnection> Connection = Connect();
  for (const char* Properties : {"", "preferprepared=true"}) {
    SCOPED_TRACE(Properties);
    TStringList Info;
    if (*Properties != '\0') Info.Add(Properties);
    Ref<IZPreparedStatement> Statement = Connection->PrepareStatementWithParams(
        U16("SELECT '?', \"?\", 5--?, ? AS `?` # ?\n-- ?\n/* ? */"), &Info);
    Statement->SetInt(1, 3);
    Statement->SetInt(2, 7);
    Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
    ASSERT_TRUE(RS->Next());
    EXPECT_EQ(U8(RS->GetString(1)), "?");
    EXPECT_EQ(U8(RS->GetString(2)), "?");
    EXPECT_EQ(RS->GetInt(3), 8) << "5 - -3";
    EXPECT_EQ(RS->GetInt(4), 7);
    RS->Close();
    Statement->Close();
  }
  Connection->Close();
}

}  // namespace
}  // namespace tmx::test
