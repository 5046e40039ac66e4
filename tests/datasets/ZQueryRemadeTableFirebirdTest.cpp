// A table made again or altered under a connection that wrote to it, on the
// real Firebird server (the cases: RemadeTableCases.h).
#include "tests/datasets/RemadeTableCases.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

class ZQueryRemadeTableFirebirdTest : public RemadeTableTest<FirebirdTest> {
 protected:
  std::string Protocol() const override { return "firebird"; }
  bool OtherStays() const override { return false; }
};

TEST_F(ZQueryRemadeTableFirebirdTest, TableMadeAgainIsWrittenByItsNewKey) {
  TableMadeAgainIsWrittenByItsNewKey();
}

// The unseen change cannot be staged here: the connection's transaction
// (a snapshot, kept across its auto-commits) never sees a table made after
// it began, and under read committed the server refuses the other
// connection's DROP of a table this connection wrote to ("object in use").
// The conformance suite takes writes reaching two rows back on Firebird.
TEST_F(ZQueryRemadeTableFirebirdTest, WriteReachingTwoRowsIsTakenBack) {
  GTEST_SKIP() << "another connection cannot remake a table this Firebird connection wrote to";
}

}  // namespace
}  // namespace tmx::test
