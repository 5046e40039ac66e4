// Generators through the connection's sequence object: the SQL it reads
// them with, and the values the server hands out.
#include <gtest/gtest.h>

#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

class FirebirdSequenceTest : public FirebirdConnectedTest {
 protected:
  void SetUp() override {
    FirebirdConnectedTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the statements below would run on a fixture that is not ready.
    if (HasFatalFailure()) return;
    // Recreating both sequences gives each test the same starting values, since generator steps
    // are not undone by a rollback.
    for (const char* SQL :
         {"RECREATE SEQUENCE G_TMX", "ALTER SEQUENCE G_TMX RESTART WITH 10", "RECREATE SEQUENCE \"g_lower\""})
      Exec(SQL);
  }
};

TEST_F(FirebirdSequenceTest, ValueTextsFollowTheBlockSize) {
  struct Case {
    const char* Name;
    int BlockSize;
    const char* Current;
    const char* Next;
  };
  // Only a block size of 1 gives NEXT VALUE FOR; other sizes, negative ones too, become the step
  // of GEN_ID. A step of 0 reads the value without moving it.
  const Case Cases[] = {
      {"G_TMX", 1, " GEN_ID(G_TMX, 0) ", " NEXT VALUE FOR G_TMX "},
      {"G_TMX", 10, " GEN_ID(G_TMX, 0) ", " GEN_ID(G_TMX, 10) "},
      {"g_lower", 1, " GEN_ID(\"g_lower\", 0) ", " NEXT VALUE FOR \"g_lower\" "},
      {"g_lower", -2, " GEN_ID(\"g_lower\", 0) ", " GEN_ID(\"g_lower\", -2) "},
  };
  for (const Case& C : Cases) {
    Ref<IZSequence> Sequence = Connection->CreateSequence(U16(C.Name), C.BlockSize);
    EXPECT_EQ(U8(Sequence->GetCurrentValueSQL()), C.Current) << C.Name << " " << C.BlockSize;
    EXPECT_EQ(U8(Sequence->GetNextValueSQL()), C.Next) << C.Name << " " << C.BlockSize;
  }
}

TEST_F(FirebirdSequenceTest, ValuesComeFromTheServer) {
  Ref<IZSequence> Sequence = Connection->CreateSequence(u"G_TMX", 1);
  EXPECT_EQ(Sequence->GetCurrentValue(), 10);
  EXPECT_EQ(Sequence->GetNextValue(), 11);
  EXPECT_EQ(Sequence->GetCurrentValue(), 11);
  // The new size applies to the sequence object already in use: 11 + 5 = 16.
  Sequence->SetBlockSize(5);
  EXPECT_EQ(Sequence->GetNextValue(), 16);
  EXPECT_EQ(QueryInt(Connection, "SELECT GEN_ID(G_TMX, 0) FROM RDB$DATABASE"), 16);

  // Unlike G_TMX this one was not restarted at 10, so its first step gives 1.
  Ref<IZSequence> Lower = Connection->CreateSequence(u"g_lower", 1);
  EXPECT_EQ(Lower->GetNextValue(), 1) << "a name in lower case is quoted";
  EXPECT_EQ(Lower->GetCurrentValue(), 1);
}

}  // namespace
}  // namespace tmx::test
