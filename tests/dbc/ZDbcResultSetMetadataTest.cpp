// Result-set metadata: table facts loaded from the catalog on first demand,
// star columns, expressions, writability of auto-increment columns, types
// and unique labels.
#include <string>
#include <vector>

#include "tests/dbc/CacheFixture.h"

namespace tmx::test {
namespace {

using TCol = TRecordingMetadata::TColumn;

// Connection, statement and result set are members so that they stay alive behind the metadata
// Describe returns, and a test can go on changing Connection->Catalog after that call.
class ResultSetMetadata : public DbcTest {
 protected:
  // A result set over SQL whose driver reported the given labels and types.
  Ref<IZResultSetMetadata> Describe(const UnicodeString& SQL,
                                    const std::vector<std::pair<UnicodeString, TZSQLType>>& Reported,
                                    bool UseMetadata = true) {
    Connection = RecordingConnection();
    Connection->SetUseMetadata(UseMetadata);
    Connection->Catalog->TableColumns = Catalog;
    Connection->Catalog->TableName = u"customers";
    Statement = Connection->CreateStatement();
    TZColumnInfoList Columns;
    for (const auto& [Label, Type] : Reported) {
      auto Info = std::make_unique<TZColumnInfo>();
      Info->ColumnLabel = Label;
      Info->ColumnType = Type;
      // Differs from the catalog's customers, so GetTableName shows which of the two sources
      // answered.
      Info->TableName = u"driver_table";
      Columns.push_back(std::move(Info));
    }
    RS = MakeRef<TZAbstractCachedResultSet>(Statement, Columns, SQL, Connection->GetConSettings());
    return RS->GetMetaData();
  }
  void TearDown() override {
    // Released in the reverse of the order Describe made them, and before the base class takes
    // down its own part.
    RS.reset();
    Statement.reset();
    Connection.reset();
    DbcTest::TearDown();
  }
  int CatalogQueries() { return Connection->Catalog->ColumnsQueries; }

  // id is the auto-increment column; photo is the one whose flags make IsWritable false in the
  // star test.
  std::vector<TCol> Catalog = {{u"id", stInteger, true, true, u"", true},
                               {u"name", stString},
                               {u"photo", stBinaryStream, false, false}};
  Ref<TRecordingConnection> Connection;
  Ref<IZStatement> Statement;
  Ref<TZAbstractCachedResultSet> RS;
};

// Type and label come from what the driver reported, so the count is still 0 after them; the table
// name is the first question that needs the catalog. Asked earlier, it would hide a query the
// other two had made.
TEST_F(ResultSetMetadata, TableFactsLoadOnceAndOnlyWhenAsked) {
  Ref<IZResultSetMetadata> M =
      Describe(u"SELECT id, name FROM customers", {{u"id", stInteger}, {u"name", stString}});
  EXPECT_EQ(M->GetColumnType(2), stString);
  EXPECT_EQ(M->GetColumnLabel(1), u"id");
  EXPECT_EQ(CatalogQueries(), 0);
  EXPECT_EQ(M->GetTableName(1), u"customers");
  EXPECT_EQ(CatalogQueries(), 1);
  EXPECT_TRUE(M->IsWritable(2));
  EXPECT_TRUE(M->IsSearchable(2));
  EXPECT_EQ(M->GetColumnName(2), u"name");
  EXPECT_TRUE(M->IsAutoIncrement(1));
  EXPECT_EQ(CatalogQueries(), 1);
}

TEST_F(ResultSetMetadata, AFailedCatalogQueryIsTriedAgain) {
  Ref<IZResultSetMetadata> M =
      Describe(u"SELECT id, name FROM customers", {{u"id", stInteger}, {u"name", stString}});
  Connection->Catalog->FailColumns = true;
  EXPECT_THROW(M->GetTableName(1), EZSQLException);
  Connection->Catalog->FailColumns = false;
  EXPECT_EQ(M->GetTableName(1), u"customers");
  // The attempt that raised is counted too: one failed and one good query make 2. A remembered
  // failure would have left the count at 1.
  EXPECT_EQ(CatalogQueries(), 2);
}

TEST_F(ResultSetMetadata, WithoutMetadataUseTheDriverValuesStand) {
  Ref<IZResultSetMetadata> M =
      Describe(u"SELECT id, name FROM customers", {{u"id", stInteger}, {u"name", stString}}, false);
  EXPECT_EQ(M->GetTableName(1), u"driver_table");
  EXPECT_EQ(CatalogQueries(), 0);
}

TEST_F(ResultSetMetadata, ExpressionsAreReadOnlyWithoutTable) {
  Ref<IZResultSetMetadata> M = Describe(u"SELECT COUNT(*) AS n FROM customers", {{u"n", stLong}});
  EXPECT_TRUE(M->IsReadOnly(1));
  EXPECT_FALSE(M->IsWritable(1));
  // Not even driver_table is passed on: n is computed, so it has neither a table nor a column
  // name.
  EXPECT_EQ(M->GetTableName(1), u"");
  EXPECT_EQ(M->GetColumnName(1), u"");
}

// The star stands for the catalog's columns in their order, so result column 3 is photo, and one
// query serves both names and writability.
TEST_F(ResultSetMetadata, StarIsReplacedByTheTableColumns) {
  Ref<IZResultSetMetadata> M = Describe(
      u"SELECT * FROM customers", {{u"id", stInteger}, {u"name", stString}, {u"photo", stBinaryStream}});
  EXPECT_EQ(M->GetColumnName(1), u"id");
  EXPECT_EQ(M->GetColumnName(3), u"photo");
  EXPECT_FALSE(M->IsWritable(3));
  EXPECT_EQ(CatalogQueries(), 1);
}

TEST_F(ResultSetMetadata, AutoIncrementColumnsFollowTheDatabase) {
  Ref<IZResultSetMetadata> M = Describe(u"SELECT id FROM customers", {{u"id", stInteger}});
  // Set after Describe yet still in time, because nothing has asked for the table facts so far.
  Connection->Catalog->Switches.AutoIncrementWritable = false;
  EXPECT_FALSE(M->IsWritable(1));
  EXPECT_FALSE(M->IsDefinitelyWritable(1));
  EXPECT_TRUE(M->IsReadOnly(1));
}

TEST_F(ResultSetMetadata, DriverTypeOfTextWinsUnknownTakesTheCatalogs) {
  Catalog = {{u"id", stInteger}, {u"name", stString}};
  Ref<IZResultSetMetadata> M =
      Describe(u"SELECT id, name FROM customers", {{u"id", stUnknown}, {u"name", stUnicodeString}});
  // Loads the catalog, so the types below are settled between both sources: stUnknown gives way to
  // stInteger, while stUnicodeString stands against the catalog's stString.
  EXPECT_EQ(M->GetTableName(1), u"customers");
  EXPECT_EQ(M->GetColumnType(1), stInteger);
  EXPECT_EQ(M->GetColumnType(2), stUnicodeString);
}

TEST_F(ResultSetMetadata, NamesMatchWithoutRegardToCase) {
  Ref<IZResultSetMetadata> M = Describe(u"SELECT NAME FROM customers", {{u"NAME", stString}});
  EXPECT_EQ(M->GetColumnName(1), u"name");
  EXPECT_EQ(M->GetTableName(1), u"customers");
}

TEST_F(ResultSetMetadata, UniqueLabels) {
  Ref<IZResultSetMetadata> M = Describe(
      u"SELECT 1",
      {{u"ID", stInteger}, {u"ID", stInteger}, {u"ID", stInteger}, {u"", stInteger}, {u"", stInteger}},
      false);
  // The first of equal labels stays as it is and repeats count up from _1; an empty label becomes
  // Column and then follows the same rule.
  const UnicodeString Expected[] = {u"ID", u"ID_1", u"ID_2", u"Column", u"Column_1"};
  for (int I = 1; I <= 5; ++I) EXPECT_EQ(M->GetColumnLabel(I), Expected[I - 1]);
}

}  // namespace
}  // namespace tmx::test
