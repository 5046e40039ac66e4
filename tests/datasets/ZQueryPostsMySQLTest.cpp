// Posts and reverts of a sorted, filtered or cached query dataset on the
// real MariaDB server (the cases: PostCases.h).
#include "tests/datasets/HeldValuePostCases.h"
#include "tests/datasets/PostCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryPostsMySQLTest : public PostTest<MySqlTest> {
 protected:
  std::string Protocol() const override { return "mysql-5"; }
};

TEST_F(ZQueryPostsMySQLTest, SortedFilteredPostKeepsItsRows) {
  SortedFilteredPostKeepsItsRows();
}
TEST_F(ZQueryPostsMySQLTest, RevertedRecordLeavesNoTrace) {
  RevertedRecordLeavesNoTrace();
}

// MariaDB counts the rows an UPDATE changed; a row found that already held
// every value written is posted all the same, on both protocols, on a table
// that takes a statement back (found by its key or by every column) and on
// one that cannot (MyISAM, found by its key).
THeldValueServer MySqlHeldValues() {
  return {"DATETIME(3)",
          "TIME(6)",
          {{"keyed", true, ""}, {"keyless", false, ""}, {"keyed MyISAM", true, " ENGINE=MyISAM"}},
          {{"text protocol", {}}, {"binary protocol", {"preferprepared=true"}}}};
}
TEST_F(ZQueryPostsMySQLTest, PostOfValuesTheRowHoldsFindsItsRow) {
  THeldValuePostCases(*Connection, MySqlHeldValues()).PostOfValuesTheRowHoldsFindsItsRow();
}
// The server's words on the rows an UPDATE found come in its messages'
// language.
TEST_F(ZQueryPostsMySQLTest, PostOfValuesTheRowHoldsFindsItsRowInEveryLanguage) {
  for (const char* Language : {"pt_BR", "de_DE", "ja_JP", "zh_CN", "ko_KR"}) {
    SCOPED_TRACE(Language);
    Connection->ExecuteDirect(std::string("SET lc_messages = '") + Language + "'");
    THeldValuePostCases(*Connection, MySqlHeldValues()).PostOfValuesTheRowHoldsFindsItsRow();
  }
}

}  // namespace
}  // namespace tmx::test
