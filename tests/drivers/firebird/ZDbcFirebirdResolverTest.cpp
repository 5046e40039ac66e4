// Rows edited through an updatable result set reach a real table through
// the Firebird resolver, which calculates default values from the one-row
// system table.
#include <gtest/gtest.h>

#include "drivers/firebird/ZDbcFirebird.h"
#include "tests/drivers/firebird/FirebirdTestSupport.h"

namespace tmx::test {
namespace {

// The resolver's calculation text, opened up for the test.
class ResolverProbe : public TZInterbase6CachedResolver {
 public:
  using TZInterbase6CachedResolver::FormCalculateStatement;
  using TZInterbase6CachedResolver::TZInterbase6CachedResolver;
};

class FirebirdResolverTest : public FirebirdConnectedTest {
 protected:
  void SetUp() override {
    FirebirdConnectedTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the statements below would run without a proper fixture.
    if (HasFatalFailure()) return;
    // RECREATE replaces a table left by an earlier run. The default of 7 differs from both stored
    // quantities, so a 7 read later can only come from the default.
    Exec("RECREATE TABLE T_EDIT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), QTY INTEGER DEFAULT 7)");
    Exec("INSERT INTO T_EDIT (ID, NAME, QTY) VALUES (1, 'one', 1)");
    Exec("INSERT INTO T_EDIT (ID, NAME, QTY) VALUES (2, 'two', 2)");
  }
};

TEST_F(FirebirdResolverTest, DefaultsAreCalculatedFromTheSystemTable) {
  Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(u"SELECT ID, NAME FROM T_EDIT");
  Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
  // The probe needs a live statement and the result set's metadata, so both stay open until the
  // cases are done.
  auto Probe = MakeRef<ResolverProbe>(Ref<IZStatement>(Statement), RS->GetMetaData());
  struct Case {
    std::vector<const char16_t*> Defaults;
    const char* Text;
  };
  const Case Cases[] = {
      {{}, ""},
      {{u"CURRENT_DATE"}, "SELECT CURRENT_DATE FROM RDB$DATABASE"},
      {{u"7", u""}, "SELECT 7,NULL FROM RDB$DATABASE"},
      // A default's own text may hold the word; nothing of it is cut.
      {{u"'FROM HERE'", u"1"}, "SELECT 'FROM HERE',1 FROM RDB$DATABASE"},
  };
  for (const Case& C : Cases) {
    // Only DefaultValue is filled in. An empty default still takes its place as NULL, which keeps
    // the calculated values aligned with their columns; no columns at all give an empty text.
    TZResolverParameters Columns;
    for (const char16_t* Default : C.Defaults) {
      TZResolverParameter Column;
      Column.DefaultValue = Default;
      Columns.push_back(Column);
    }
    EXPECT_EQ(U8(Probe->FormCalculateStatement(Columns)), C.Text);
  }
  RS->Close();
  Statement->Close();
}

TEST_F(FirebirdResolverTest, EditsOfAnUpdatableResultSetReachTheTable) {
  Ref<IZPreparedStatement> Statement =
      Connection->PrepareStatement(u"SELECT ID, NAME, QTY FROM T_EDIT ORDER BY ID");
  // Concurrency has to be requested before the execution that creates the result set.
  Statement->SetResultSetConcurrency(rcUpdatable);
  Ref<IZResultSet> RS = Statement->ExecuteQueryPrepared();
  // Stops here if the result set came back read-only, since the edits below would then mean
  // nothing.
  ASSERT_EQ(RS->GetConcurrency(), rcUpdatable);
  ASSERT_TRUE(RS->Next());
  RS->UpdateString(2, u"uno");
  RS->UpdateRow();
  ASSERT_TRUE(RS->Next());
  RS->DeleteRow();
  // QTY is left unset on the insert row, so the resolver has to calculate it.
  RS->MoveToInsertRow();
  RS->UpdateInt(1, 3);
  RS->UpdateString(2, u"tres");
  RS->InsertRow();
  EXPECT_EQ(RS->GetInt(3), 7) << "the new row got the column's default";
  RS->Close();
  Statement->Close();
  // A second connection sees only committed rows, so these counts check the table and not the
  // result set's own cache.
  Ref<IZConnection> Other = Connect();
  // QTY = 1 also shows that the update left the unedited column alone.
  EXPECT_EQ(QueryInt(Other, "SELECT COUNT(*) FROM T_EDIT WHERE ID = 1 AND NAME = 'uno' AND QTY = 1"), 1);
  EXPECT_EQ(QueryInt(Other, "SELECT COUNT(*) FROM T_EDIT WHERE ID = 2"), 0);
  EXPECT_EQ(QueryInt(Other, "SELECT QTY FROM T_EDIT WHERE ID = 3 AND NAME = 'tres'"), 7);
}

}  // namespace
}  // namespace tmx::test
