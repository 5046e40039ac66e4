// The update SQL component over the fake driver: which parameters receive
// a column's default expression.
#include "datasets/ZSqlUpdate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/dbc/ZDbcCachedResultSet.h"
#include "tests/datasets/DatasetsFixture.h"

namespace tmx::test {
namespace {

// Columns "id" and "grupo"; grupo has the default expression 5.
class TDefaultsMetadata : public TMemResultSetMetadata {
 public:
  TDefaultsMetadata() : TMemResultSetMetadata({stInteger, stInteger}) {}
  UnicodeString GetColumnLabel(int ColumnIndex) override { return ColumnIndex == 1 ? u"id" : u"grupo"; }
  UnicodeString GetDefaultValue(int ColumnIndex) override { return ColumnIndex == 2 ? u"5" : u""; }
};

class TDefaultsResultSet : public TMemResultSet {
 public:
  using TMemResultSet::TMemResultSet;
  Ref<IZResultSetMetadata> GetMetaData() override { return Metadata; }
  Ref<TDefaultsMetadata> Metadata = MakeRef<TDefaultsMetadata>();
};

using ZSqlUpdateTest = DatasetsTest;

TEST_F(ZSqlUpdateTest, DefaultsGoOnlyToNullColumnsOfAnInsert) {
  Connection->Connect();
  TZUpdateSQL Update;
  Update.ModifySQL()->SetText("update t set grupo = :grupo where id = :OLD_id");
  Update.InsertSQL()->SetText("insert into t values (:id, :grupo)");
  Ref<IZStatement> Statement = Dbc()->CreateStatement();
  Ref<IZResultSet> Native = MakeRef<TDefaultsResultSet>(
      Statement, TMemTable{{stInteger, stInteger}, {{EncodeInteger(1), EncodeInteger(7)}}});
  TZColumnInfoList Columns;
  for (const char16_t* Label : {u"id", u"grupo"}) {
    auto Column = std::make_unique<TZColumnInfo>();
    Column->ColumnType = stInteger;
    Column->ColumnLabel = Column->ColumnName = Label;
    Columns.push_back(std::move(Column));
  }
  Ref<TZCachedResultSet> Rows = MakeRef<TZCachedResultSet>(
      Columns, Native, u"select id, grupo from t", Ref<IZCachedResolver>(&Update), Dbc()->GetConSettings());
  Rows->SetConcurrency(rcUpdatable);
  ASSERT_TRUE(Rows->Next());
  // A NULL the user sets in an update reaches the server as NULL.
  Rows->UpdateNull(2);
  Rows->UpdateRow();
  EXPECT_TRUE(Driver->Log.Defaults.empty());
  // An insert leaves the unassigned column to its default.
  Rows->MoveToInsertRow();
  Rows->UpdateInt(1, 2);
  Rows->InsertRow();
  EXPECT_EQ(Driver->Log.Defaults, std::vector<std::string>{"2=5"});
  ASSERT_EQ(Driver->Log.Executed.size(), 2u);
  EXPECT_EQ(Driver->Log.Executed[0], "update t set grupo = NULL where id = 1");
  Rows->Close();
}

}  // namespace
}  // namespace tmx::test
