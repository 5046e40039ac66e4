// The ADO database information over the three ODBC sources of the tests:
// each data-source information property reaches the capability answers
// that read it, as each database documents itself; and the schemas list.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "drivers/ado/ZAdoObjects.h"
#include "drivers/ado/ZDbcAdo.h"
#include "drivers/ado/ZDbcAdoMetadata.h"
#include "src/core/ZEncoding.h"
#include "tests/drivers/ado/AdoTestSupport.h"
#include "tests/support/DriverTestSupport.h"

namespace tmx::test {
namespace {

const TTempFolder& Folder() {
  static const TTempFolder F("tmx-ado-info");
  return F;
}

bool SQLiteSource(std::string& Text) {
  Text = SQLiteOdbc(Folder().File("info.db"));
  return true;
}

class AdoDatabaseInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTestOdbcDrivers();
    RegisterAdoDriver();
  }
  void TearDown() override { DriverManager()->ClearGarbageCollector(); }
  static Ref<IZConnection> Connect(bool (*Source)(std::string&)) {
    std::string Text;
    EXPECT_TRUE(Source(Text));
    Ref<IZConnection> C = DriverManager()->GetConnection(U16(AdoUrl(Text, "")));
    C->Open();
    return C;
  }
};

// One row per source; each column an answer read from one data-source
// property, as the database (or its ODBC driver) describes itself.
TEST_F(AdoDatabaseInfoTest, EachSourcesPropertiesReachTheirAnswers) {
  struct Row {
    const char* Name;
    bool (*Source)(std::string&);
    const char16_t* Product;  // DBPROP_DBMSNAME
    const char16_t* VersionStart;  // DBPROP_DBMSVER
    std::set<TZTransactIsolationLevel> Levels;  // DBPROP_SUPPORTEDTXNISOLEVELS
    bool MultipleResults;  // DBPROP_MULTIPLERESULTS
    int IdentifierCase;  // DBPROP_IDENTIFIERCASE: 1 upper, 2 lower, 4 sensitive, 8 mixed
    bool RowSizeIncludesBlobs;  // DBPROP_MAXROWSIZEINCLUDESBLOB
    bool CoreGrammar, Sql92Intermediate;  // DBPROP_SQLSUPPORT
    bool ConcatNullIsNull;  // DBPROP_CONCATNULLBEHAVIOR
    bool OrderByUnrelated;  // DBPROP_ORDERBYCOLUMNSINSELECT
    bool GroupByBeyondSelect;  // DBPROP_GROUPBY
    std::vector<UnicodeString> SomeSchemas;
  };
  const std::set<TZTransactIsolationLevel> AllLevels = {tiReadUncommitted, tiReadCommitted, tiRepeatableRead,
                                                        tiSerializable};
  const Row Rows[] = {
      {"MariaDB", MariaDbOdbc, u"MariaDB", u"10.", AllLevels, true, 8, true, true, true, true, true, true, {}},
      // The PostgreSQL ODBC driver reports a concatenation with NULL as not
      // NULL, and GROUP BY as the select list's columns only.
      {"PostgreSQL", PostgreSqlOdbc, u"PostgreSQL", u"15.", AllLevels, true, 2, true, true, false, false, false,
       false, {u"public"}},
      {"SQLite", SQLiteSource, u"SQLite", u"3.", {tiSerializable}, false, 4, false, false, false, true, true, false,
       {}},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    Ref<IZConnection> C = Connect(R.Source);
    Ref<IZDatabaseInfo> I = C->GetMetadata()->GetDatabaseInfo();
    EXPECT_EQ(I->GetDatabaseProductName(), R.Product);
    EXPECT_EQ(I->GetDatabaseProductVersion().rfind(R.VersionStart, 0), 0u) << U8(I->GetDatabaseProductVersion());
    EXPECT_EQ(I->GetServerVersion(), I->GetDatabaseProductVersion());
    for (TZTransactIsolationLevel Level : AllLevels)
      EXPECT_EQ(I->SupportsTransactionIsolationLevel(Level), R.Levels.count(Level) == 1) << int(Level);
    EXPECT_TRUE(I->SupportsTransactions());
    EXPECT_EQ(I->SupportsMultipleResultSets(), R.MultipleResults);
    // Every source reads the columns of a row in any order.
    EXPECT_TRUE(dynamic_cast<TZAdoDatabaseInfo&>(*I).SupportsMultipleStorageObjects());
    EXPECT_EQ(I->StoresUpperCaseIdentifiers(), R.IdentifierCase == 1);
    EXPECT_EQ(I->StoresLowerCaseIdentifiers(), R.IdentifierCase == 2);
    EXPECT_EQ(I->SupportsMixedCaseIdentifiers(), R.IdentifierCase == 4);
    EXPECT_EQ(I->StoresMixedCaseIdentifiers(), R.IdentifierCase == 8);
    // A quoted name keeps its case in all three (DBPROP_QUOTEDIDENTIFIERCASE).
    EXPECT_TRUE(I->SupportsMixedCaseQuotedIdentifiers());
    EXPECT_FALSE(I->StoresUpperCaseQuotedIdentifiers() || I->StoresLowerCaseQuotedIdentifiers() ||
                 I->StoresMixedCaseQuotedIdentifiers());
    // No row size limit (DBPROP_MAXROWSIZE).
    EXPECT_EQ(I->GetMaxRowSize(), 0);
    EXPECT_EQ(I->DoesMaxRowSizeIncludeBlobs(), R.RowSizeIncludesBlobs);
    EXPECT_TRUE(I->SupportsMinimumSQLGrammar());
    EXPECT_TRUE(I->SupportsANSI92EntryLevelSQL());
    EXPECT_EQ(I->SupportsCoreSQLGrammar(), R.CoreGrammar);
    EXPECT_EQ(I->SupportsANSI92IntermediateSQL(), R.Sql92Intermediate);
    EXPECT_FALSE(I->SupportsANSI92FullSQL());
    EXPECT_EQ(I->NullPlusNonNullIsNull(), R.ConcatNullIsNull);
    EXPECT_EQ(I->SupportsOrderByUnrelated(), R.OrderByUnrelated);
    EXPECT_TRUE(I->SupportsGroupBy());
    EXPECT_EQ(I->SupportsGroupByBeyondSelect(), R.GroupByBeyondSelect);
    // Prepared statements outlive commit and rollback
    // (DBPROP_PREPARECOMMITBEHAVIOR, DBPROP_PREPAREABORTBEHAVIOR).
    EXPECT_TRUE(I->SupportsOpenStatementsAcrossCommit());
    EXPECT_TRUE(I->SupportsOpenStatementsAcrossRollback());
    std::vector<UnicodeString> Schemas;
    Ref<IZResultSet> RS = C->GetMetadata()->GetSchemas();
    while (RS->Next()) Schemas.push_back(RS->GetStringByName(u"TABLE_SCHEM"));
    for (const UnicodeString& Schema : R.SomeSchemas)
      EXPECT_NE(std::find(Schemas.begin(), Schemas.end(), Schema), Schemas.end()) << U8(Schema);
    if (R.SomeSchemas.empty()) {
      EXPECT_TRUE(Schemas.empty());
    }
  }
}

// How the grouping level of DBPROP_GROUPBY answers the two questions: a
// GROUP BY that may hold all of the select list and more goes beyond it,
// and one that goes beyond it, or has no relation to it, names a column
// outside it.
TEST_F(AdoDatabaseInfoTest, TheGroupingLevelAnswersUnrelatedAndBeyondTheSelectList) {
  struct Level {
    int GroupBy;
    bool Supported, Unrelated, BeyondSelect;
  };
  const Level Levels[] = {{0, false, false, false},  // not supported
                          {1, true, false, false},   // the select list exactly
                          {2, true, true, true},     // contains the select list
                          {4, true, true, true},     // no relation
                          {8, true, true, true}};    // with COLLATE
  for (const Level& L : Levels) {
    SCOPED_TRACE(L.GroupBy);
    ado::DataSourceInfo Properties;
    Properties.GroupBy = L.GroupBy;
    Ref<TZAdoDatabaseInfo> Info = MakeRef<TZAdoDatabaseInfo>(nullptr);
    Info->InitilizePropertiesFromDBInfo(Properties);
    EXPECT_EQ(Info->SupportsGroupBy(), L.Supported);
    EXPECT_EQ(Info->SupportsGroupByUnrelated(), L.Unrelated);
    EXPECT_EQ(Info->SupportsGroupByBeyondSelect(), L.BeyondSelect);
  }
}

}  // namespace
}  // namespace tmx::test
