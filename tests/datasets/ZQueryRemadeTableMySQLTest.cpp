// A table made again or altered under a connection that wrote to it, on the
// real MySQL server (the cases: RemadeTableCases.h).
#include "tests/datasets/RemadeTableCases.h"
#include "tests/drivers/mysql/MySqlTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryRemadeTableMySQLTest : public RemadeTableTest<MySqlTest> {
 protected:
  std::string Protocol() const override { return "mysql-5"; }
  std::vector<std::string> AlterKeySQL() const override {
    return {"ALTER TABLE " + Table + " DROP PRIMARY KEY, ADD PRIMARY KEY (a, b)"};
  }
};

TEST_F(ZQueryRemadeTableMySQLTest, TableMadeAgainIsWrittenByItsNewKey) {
  TableMadeAgainIsWrittenByItsNewKey();
}
TEST_F(ZQueryRemadeTableMySQLTest, WriteReachingTwoRowsIsTakenBack) {
  WriteReachingTwoRowsIsTakenBack();
}

// A MyISAM table made again by another connection, unseen: the old key's
// WHERE reaches two rows and nothing can take that back. The error says how
// many rows were written, never that nothing was; the server keeps both.
TEST_F(ZQueryRemadeTableMySQLTest, AWriteNothingCanTakeBackIsReportedAsWritten) {
  const std::string MyISAM = " ENGINE=MyISAM";
  Connection.ExecuteDirect(CreateSQL("a") + MyISAM);
  Connection.ExecuteDirect(InsertSQL(1, 1, "x"));
  ASSERT_EQ(EditFirst("learnt"), "");
  OnOther({"DROP TABLE " + Table, CreateSQL("a, b") + MyISAM, InsertSQL(1, 1, "x"), InsertSQL(1, 2, "y")});
  EXPECT_EQ(EditFirst("edited"), "2 record(s) updated. Only one record should have been updated.");
  EXPECT_EQ(ServerTable(), "1,1,edited;1,2,edited;");
}

}  // namespace
}  // namespace tmx::test
