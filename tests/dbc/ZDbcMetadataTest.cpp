// Database metadata base, database info, identifier convertor and virtual
// result sets.
#include <string>
#include <tuple>
#include <vector>

#include "tests/dbc/CacheFixture.h"

namespace tmx::test {
namespace {

using TCol = TRecordingMetadata::TColumn;

// Gives each test a fresh recording connection whose catalog describes one table with the columns
// id, name and photo. The row counts and column names expected below follow from these three.
class DatabaseMetadata : public DbcTest {
 protected:
  void SetUp() override {
    DbcTest::SetUp();
    Open();
  }
  // SetUp calls this without properties. A test may call it again to get a connection with other
  // URL properties, which also replaces Catalog, so switches set earlier on the old catalog are
  // gone.
  void Open(const std::string& Properties = std::string()) {
    Connection = RecordingConnection(Properties);
    Catalog = Connection->Catalog;
    Catalog->TableColumns = {{u"id", stInteger}, {u"name", stString}, {u"photo", stBinaryStream}};
  }
  void TearDown() override {
    // Catalog is a plain pointer obtained from the connection, so it is cleared before the
    // connection is released.
    Catalog = nullptr;
    Connection.reset();
    DbcTest::TearDown();
  }
  // Counts from the current position and leaves the cursor after the last row. A row already
  // fetched with Next is not counted again.
  int RowCount(const Ref<IZResultSet>& RS) {
    int N = 0;
    while (RS->Next()) ++N;
    return N;
  }

  Ref<TRecordingConnection> Connection;
  TRecordingMetadata* Catalog = nullptr;
};

TEST_F(DatabaseMetadata, AnswersAreCachedByKeyAndSurviveClose) {
  Ref<IZResultSet> First = Catalog->GetColumns(u"", u"", u"t", u"");
  EXPECT_EQ(RowCount(First), 3);
  // Closing the first answer must not empty the cached one: the second call still yields three
  // rows without a second query.
  First->Close();
  Ref<IZResultSet> Second = Catalog->GetColumns(u"", u"", u"t", u"");
  EXPECT_EQ(RowCount(Second), 3);
  EXPECT_EQ(Catalog->ColumnsQueries, 1);
  const UnicodeString Key = TZAbstractDatabaseMetadata::GetColumnsCacheKey(u"", u"", u"t", u"");
  EXPECT_TRUE(Catalog->HasKey(Key));
  // Once the key is dropped, the same call has to query again, which raises the count to 2.
  Catalog->ClearCache(Key);
  Catalog->GetColumns(u"", u"", u"t", u"");
  EXPECT_EQ(Catalog->ColumnsQueries, 2);
  // The empty catalog and schema still take their places, hence the three colons before the
  // pattern. An extra colon sets off the list of types.
  EXPECT_EQ(TZAbstractDatabaseMetadata::GetTablesCacheKey(u"", u"", u"T%", {u"TABLE", u"VIEW"}),
            u"get-tables:::T%::TABLE:VIEW");
  // Flags are written into the key as -1 for true and 0 for false.
  EXPECT_EQ(TZAbstractDatabaseMetadata::GetIndexInfoCacheKey(u"c", u"s", u"t", true, false),
            u"get-index-info:c:s:t:-1:0");
}

TEST_F(DatabaseMetadata, WithoutMetadataUseAnswersAreEmptyAndUncached) {
  // With metadata switched off the caller still gets the full column layout, just without rows.
  // Keeping the answer out of the cache means it cannot be served later when metadata is in use.
  Connection->SetUseMetadata(false);
  Ref<IZResultSet> RS = Catalog->GetColumns(u"", u"", u"t", u"");
  EXPECT_EQ(RS->GetMetaData()->GetColumnCount(), 24);
  EXPECT_EQ(RS->GetMetaData()->GetColumnLabel(24), u"READONLY");
  EXPECT_EQ(RowCount(RS), 0);
  EXPECT_EQ(Catalog->ColumnsQueries, 0);
  EXPECT_FALSE(Catalog->HasKey(TZAbstractDatabaseMetadata::GetColumnsCacheKey(u"", u"", u"t", u"")));
}

TEST_F(DatabaseMetadata, LayoutsHaveTheirFixedColumns) {
  const std::pair<const TZMetadataColumnDefs*, std::size_t> Cases[] = {
      {&TableColColumnsDynArray(), 24},    {&PrimaryKeyColumnsDynArray(), 6},
      {&ImportedKeyColumnsDynArray(), 14}, {&TypeInfoColumnsDynArray(), 18},
      {&IndexInfoColumnsDynArray(), 13},   {&ProceduresColColumnsDynArray(), 13},
      {&BestRowIdentColumnsDynArray(), 8}, {&TriggersColumnsDynArray(), 8},
      {&UDTColumnsDynArray(), 6}};
  for (const auto& [Defs, Count] : Cases) EXPECT_EQ(Defs->size(), Count);
  // The layout arrays count from 0 and result set columns from 1, so index 4 here is the column
  // read as GetSmall(5) elsewhere in these tests.
  EXPECT_EQ(TableColColumnsDynArray()[4].Name, u"DATA_TYPE");
  EXPECT_EQ(IndexInfoColumnsDynArray()[8].Name, u"COLUMN_NAME");
}

TEST_F(DatabaseMetadata, NameConditionsAreEscapedLiterals) {
  // A lone percent sign or an empty pattern matches any name, so no condition is produced.
  EXPECT_EQ(Catalog->ConstructNameCondition(u"%", u"TABLE_NAME"), u"");
  EXPECT_EQ(Catalog->ConstructNameCondition(u"", u"TABLE_NAME"), u"");
  EXPECT_EQ(Catalog->ConstructNameCondition(u"ORDERS", u"TABLE_NAME"), u"TABLE_NAME = 'ORDERS'");
  // A wildcard switches the comparison from = to like.
  EXPECT_EQ(Catalog->ConstructNameCondition(u"ORD%", u"TABLE_NAME"), u"TABLE_NAME like 'ORD%'");
  // A quote inside a name is doubled, so it cannot end the literal.
  EXPECT_EQ(Catalog->ConstructNameCondition(u"O'Brien", u"TABLE_NAME"), u"TABLE_NAME = 'O''Brien'");
  // All four quotes inside the value are doubled before the outer pair is added, so the text
  // remains a single literal.
  EXPECT_EQ(Catalog->EscapeString(u"a' OR '1'='1"), u"'a'' OR ''1''=''1'");
  // On a database that stores upper case the pattern is raised too, otherwise "orders" would not
  // equal the stored ORDERS.
  Catalog->Switches.StoresUpper = true;
  EXPECT_EQ(Catalog->ConstructNameCondition(u"orders", u"TABLE_NAME"), u"TABLE_NAME = 'ORDERS'");
  // 62 characters are accepted and 63 are refused.
  const UnicodeString Max(62, u'a');
  EXPECT_NO_THROW(Catalog->ConstructNameCondition(Max, u"T"));
  try {
    Catalog->ConstructNameCondition(Max + u"a", u"T");
    ADD_FAILURE();
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(), "Pattern is too long");
  }
}

TEST_F(DatabaseMetadata, WildcardHelpers) {
  // The escape is a single backslash; the literal doubles it for C++.
  Catalog->Switches.Escape = u"\\";
  // An escaped underscore stands for itself, so the name counts as free of wildcards.
  EXPECT_TRUE(Catalog->HasNoWildcards(u"A\\_B"));
  EXPECT_FALSE(Catalog->HasNoWildcards(u"A_B"));
  EXPECT_EQ(Catalog->StripEscape(u"A\\_B"), u"A_B");
  EXPECT_EQ(Catalog->StripEscape(u"A\\\\B"), u"A\\B");
  EXPECT_EQ(Catalog->AddEscapeCharToWildcards(u"A_B%"), u"A\\_B\\%");
  // The escape character is escaped as well. Otherwise StripEscape could not restore the name: A\B
  // becomes A\\B and strips back to A\B.
  EXPECT_EQ(Catalog->AddEscapeCharToWildcards(u"A\\B"), u"A\\\\B");
  // When searches take no escapes, the text must come back unchanged, since added backslashes
  // would become part of the name.
  Catalog->Switches.NonEscapedSearch = true;
  EXPECT_EQ(Catalog->AddEscapeCharToWildcards(u"A_B%"), u"A_B%");
}

TEST_F(DatabaseMetadata, BestRowIdentifier) {
  // The three rounds follow the order of preference: the primary key, then a unique index, then
  // the table's columns.
  Catalog->PrimaryKey = {u"id"};
  Ref<IZResultSet> RS = Catalog->GetBestRowIdentifier(u"", u"", u"t", 0, true);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetSmall(1), 2);
  EXPECT_EQ(RS->GetString(2), u"id");
  EXPECT_EQ(RS->GetSmall(3), stInteger);
  EXPECT_EQ(RS->GetSmall(8), 1);
  EXPECT_FALSE(RS->Next());

  // Answers are cached by their arguments, and the next call repeats them, so without clearing,
  // the changed key could go unnoticed.
  Catalog->ClearCache();
  Catalog->PrimaryKey = {};
  Catalog->UniqueIndex = {u"name"};
  RS = Catalog->GetBestRowIdentifier(u"", u"", u"t", 0, true);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetString(2), u"name");
  EXPECT_FALSE(RS->Next());

  Catalog->ClearCache();
  Catalog->UniqueIndex = {};
  RS = Catalog->GetBestRowIdentifier(u"", u"", u"t", 0, true);
  std::vector<UnicodeString> Names;
  while (RS->Next()) Names.push_back(RS->GetString(2));
  // With neither key nor index the columns themselves identify the row. The binary stream column
  // photo is left out.
  EXPECT_EQ(Names, (std::vector<UnicodeString>{u"id", u"name"}));
}

TEST_F(DatabaseMetadata, CopyToVirtualResultSetKeepsValuesAndNulls) {
  Ref<IZResultSet> Src = Catalog->GetColumns(u"", u"", u"t", u"");
  Ref<IZVirtualResultSet> Dest = Catalog->ConstructVirtualResultSet(TableColColumnsDynArray());
  Ref<IZResultSet> Copy = Catalog->CopyToVirtualResultSet(Src, Dest);
  EXPECT_EQ(Copy->GetConcurrency(), rcReadOnly);
  ASSERT_TRUE(Copy->Next());
  EXPECT_EQ(Copy->GetString(4), u"id");
  EXPECT_EQ(Copy->GetSmall(5), stInteger);
  EXPECT_TRUE(Copy->IsNull(13));
  // One of the three rows was consumed by Next above, so two are left.
  EXPECT_EQ(RowCount(Copy), 2);
}

// A driver's catalog rows copied by column name into the standard answer: each
// target filled from its mapped source as its kind says, a NULL source left
// NULL (also after a row that had a value there), unmapped targets NULL.
TEST_F(DatabaseMetadata, CatalogCopyFollowsTheColumnMapAndKinds) {
  // The source has its own column names and order, so values can reach the right targets only
  // through the map. CODE feeds two targets of different kinds, and so does MARK.
  Ref<IZVirtualResultSet> Src = Catalog->ConstructVirtualResultSet(
      {{u"NAME", stString, 32}, {u"CODE", stSmall, 0}, {u"SIZE", stInteger, 0}, {u"MARK", stSmall, 0},
       {u"IS_NULLABLE", stString, 8}});
  struct TSourceRow {
    const char16_t* Name;
    std::int16_t Code;
    std::int32_t Size;
    std::int16_t Mark;
    const char16_t* Nullable;
  };
  // The third row leaves its first four columns unset and therefore NULL. It comes after filled
  // rows so that a value carried over from the row before would be noticed.
  for (const TSourceRow& Row : {TSourceRow{u"id", 4, 70000, 2, u"NO"}, TSourceRow{u"name", 12, 0, 1, u"YES"},
                                TSourceRow{nullptr, 0, 0, 0, u"maybe"}}) {
    Src->MoveToInsertRow();
    if (Row.Name != nullptr) {
      Src->UpdateString(1, Row.Name);
      Src->UpdateSmall(2, Row.Code);
      Src->UpdateInt(3, Row.Size);
      Src->UpdateSmall(4, Row.Mark);
    }
    Src->UpdateString(5, Row.Nullable);
    Src->InsertRow();
  }
  Src->BeforeFirst();
  Ref<IZVirtualResultSet> Dest = Catalog->ConstructVirtualResultSet(TableColColumnsDynArray());
  // One reader over Src serves both copies. The first copy runs to the end of the rows, so Src is
  // rewound before the second.
  TZCatalogResultSetRows Rows(*Src);
  // Each entry names the target column by position, the source column by name and the kind of
  // conversion.
  Catalog->CopyCatalogRows(Rows, *Dest,
                           {{4, u"NAME", cckText}, {5, u"CODE", cckSqlType}, {7, u"SIZE", cckInt},
                            {9, u"CODE", cckSmallAsInt}});
  Src->BeforeFirst();
  Ref<IZVirtualResultSet> Kinds = Catalog->ConstructVirtualResultSet(TableColColumnsDynArray());
  Catalog->CopyCatalogRows(Rows, *Kinds,
                           {{11, u"IS_NULLABLE", cckNullableText}, {20, u"MARK", cckBool}, {21, u"MARK", cckFlag}});

  Dest->BeforeFirst();
  ASSERT_TRUE(Dest->Next());
  EXPECT_EQ(Dest->GetString(4), u"id");
  EXPECT_EQ(Dest->GetSmall(5), 4);  // the code itself where the driver does not convert
  // 70000 does not fit 16 bits, so this also shows that the value is not narrowed on its way.
  EXPECT_EQ(Dest->GetInt(7), 70000);
  EXPECT_EQ(Dest->GetInt(9), 4);
  // Column 1 is not in the map and stays NULL.
  EXPECT_TRUE(Dest->IsNull(1));
  ASSERT_TRUE(Dest->Next());
  EXPECT_EQ(Dest->GetString(4), u"name");
  ASSERT_TRUE(Dest->Next());
  for (int Column : {4, 5, 7, 9}) EXPECT_TRUE(Dest->IsNull(Column)) << Column;
  EXPECT_FALSE(Dest->Next());

  Kinds->BeforeFirst();
  // The rows carry the marks 2, 1 and NULL. A mark of 2 is true as cckBool but false as cckFlag, 1
  // is true for both, and NULL reads as false. The texts NO, YES and maybe give the three
  // nullability values.
  const std::vector<std::tuple<std::int16_t, bool, bool>> Expected = {
      {ntNoNulls, true, false}, {ntNullable, true, true}, {ntNullableUnknown, false, false}};
  for (const auto& [Nullable, Bool, Flag] : Expected) {
    ASSERT_TRUE(Kinds->Next());
    EXPECT_EQ(Kinds->GetSmall(11), Nullable);
    EXPECT_EQ(Kinds->GetBoolean(20), Bool);  // any non-zero value
    EXPECT_EQ(Kinds->GetBoolean(21), Flag);  // the value 1 only
  }
  // GetBoolean answers false for NULL too, so the NULL has to be checked on its own.
  EXPECT_TRUE(Kinds->IsNull(20));  // the third row's mark is NULL
}

// ---------------------------------------------------------------------------
// Database info
// ---------------------------------------------------------------------------

TEST_F(DatabaseMetadata, InfoDefaults) {
  Ref<IZDatabaseInfo> Info = Catalog->GetDatabaseInfo();
  EXPECT_EQ(Info->GetDriverVersion(), u"1.0");
  EXPECT_EQ(Info->GetIdentifierQuoteString(), u"\"");
  EXPECT_EQ(Info->GetDefaultTransactionIsolation(), tiReadCommitted);
  EXPECT_EQ(Info->GetSearchStringEscape(), u"%");
  TStringList* Words = Info->GetIdentifierQuoteKeywordsSorted();
  EXPECT_GE(Words->IndexOf("values"), 0);
  // IndexOf finds one match at most, so the loop counts the entries to show that the word is
  // listed once.
  int Values = 0;
  for (int I = 0; I < Words->Count(); ++I) Values += Words->Get(I) == "values" ? 1 : 0;
  EXPECT_EQ(Values, 1);

  // An info object without metadata behind it must still answer with the default quotes.
  TZAbstractDatabaseInfo Plain(nullptr);
  EXPECT_EQ(Plain.GetIdentifierQuoteString(), u"\"");
}

TEST_F(DatabaseMetadata, UrlPropertyOverridesTheQuotes) {
  Open("identifier_quotes=[]");
  EXPECT_EQ(Catalog->GetDatabaseInfo()->GetIdentifierQuoteString(), u"[]");
}

TEST_F(DatabaseMetadata, KeywordsFollowTheStoredCase) {
  Catalog->Switches.StoresUpper = true;
  // A new info object is built after the switch is set, so its keyword list is made under the
  // upper-case rule and not taken from an object created earlier.
  TRecordingInfo Upper(Catalog, &Catalog->Switches);
  TStringList* Words = Upper.GetIdentifierQuoteKeywordsSorted();
  bool HasUpper = false, HasLower = false;
  for (int I = 0; I < Words->Count(); ++I) {
    HasUpper = HasUpper || Words->Get(I) == "SELECT";
    HasLower = HasLower || Words->Get(I) == "select";
  }
  EXPECT_TRUE(HasUpper);
  EXPECT_FALSE(HasLower);
}

// ---------------------------------------------------------------------------
// Identifier convertor
// ---------------------------------------------------------------------------

TEST_F(DatabaseMetadata, IdentifierCases) {
  Ref<IZIdentifierConvertor> IC = Catalog->GetIdentifierConvertor();
  // The name "_1" has no letter and so no case, as has the empty name. A leading digit, a space or
  // a letter outside ASCII makes a name special, whatever the case of its other letters.
  const std::pair<const char16_t*, TZIdentifierCase> Cases[] = {
      {u"Name", icMixed},   {u"name", icLower},     {u"NAME", icUpper},        {u"_1", icNone},
      {u"1abc", icSpecial}, {u"my col", icSpecial}, {u"caf\u00e9", icSpecial}, {u"", icNone}};
  for (const auto& [Value, Case] : Cases) EXPECT_EQ(IC->GetIdentifierCase(Value, false), Case) << Utf8(Value);
  // The second argument turns the keyword check on: the same word is special with it and plain
  // lower case without it.
  EXPECT_EQ(IC->GetIdentifierCase(u"select", true), icSpecial);
  EXPECT_EQ(IC->GetIdentifierCase(u"select", false), icLower);
}

TEST_F(DatabaseMetadata, QuotingOnAMixedCaseDatabase) {
  Ref<IZIdentifierConvertor> IC = Catalog->GetIdentifierConvertor();
  EXPECT_FALSE(IC->IsCaseSensitive(u"name"));
  EXPECT_FALSE(IC->IsCaseSensitive(u"Name"));
  // In this setting letter case alone is no reason to quote. A space, a keyword or a quote
  // character inside the name is.
  EXPECT_EQ(IC->Quote(u"name"), u"name");
  EXPECT_EQ(IC->Quote(u"Name"), u"Name");
  EXPECT_EQ(IC->Quote(u"my col"), u"\"my col\"");
  EXPECT_EQ(IC->Quote(u"order"), u"\"order\"");
  // The inner quote is doubled, so it cannot end the quoted name early: a"b becomes "a""b".
  // ExtractQuote below reverses this.
  EXPECT_EQ(IC->Quote(u"a\"b"), u"\"a\"\"b\"");
  // Even a lone quote character counts as quoted, so code that strips quotes has to cope with a
  // text of length 1.
  EXPECT_TRUE(IC->IsQuoted(u"\""));
  EXPECT_TRUE(IC->IsQuoted(u"\"x\""));
  EXPECT_EQ(IC->ExtractQuote(u"\"My \"\"Col\"\"\""), u"My \"Col\"");
}

TEST_F(DatabaseMetadata, QuotingOnAnUpperCaseDatabase) {
  Catalog->Switches.StoresUpper = true;
  Ref<IZIdentifierConvertor> IC = Catalog->GetIdentifierConvertor();
  // Left bare, the lower-case name would be read as NAME on such a database, so it needs quotes,
  // while NAME can stay bare.
  EXPECT_EQ(IC->Quote(u"name"), u"\"name\"");
  EXPECT_EQ(IC->Quote(u"NAME"), u"NAME");
  // A bare name is raised to the stored case; a quoted one keeps the case it was written in.
  EXPECT_EQ(IC->ExtractQuote(u"name"), u"NAME");
  EXPECT_EQ(IC->ExtractQuote(u"\"name\""), u"name");
}

TEST_F(DatabaseMetadata, TwoCharacterQuotes) {
  Open("identifier_quotes=[]");
  Ref<IZIdentifierConvertor> IC = Catalog->GetIdentifierConvertor();
  // With two characters in the property, the first opens the name and the second closes it.
  EXPECT_EQ(IC->Quote(u"my col"), u"[my col]");
  EXPECT_EQ(IC->ExtractQuote(u"[my col]"), u"my col");
}

// ---------------------------------------------------------------------------
// Virtual result sets
// ---------------------------------------------------------------------------

TEST_F(DatabaseMetadata, VirtualResultSetsMoveRowsAndStayOpen) {
  TZColumnInfoList Columns = MakeColumns({stInteger});
  Ref<TZUnCloseableResultSet> RS =
      MakeRef<TZUnCloseableResultSet>(Columns, u"", Connection->GetConSettings());
  RS->SetConcurrency(rcUpdatable);
  RS->SetCachedUpdates(true);
  for (int I = 1; I <= 3; ++I) {
    RS->MoveToInsertRow();
    RS->UpdateInt(1, I);
    RS->InsertRow();
  }
  // Row 3 is moved to place 1 and the others shift down, giving 3, 1, 2. An exchange of the two
  // places would give 3, 2, 1.
  RS->ChangeRowNo(3, 1);
  std::vector<int> Values;
  RS->BeforeFirst();
  while (RS->Next()) Values.push_back(RS->GetInt(1));
  EXPECT_EQ(Values, (std::vector<int>{3, 1, 2}));
  RS->Close();
  // Close keeps the rows of this class, and resetting the cursor starts again before the first
  // one, which is now 3.
  RS->ResetCursor();
  EXPECT_TRUE(RS->Next());
  EXPECT_EQ(RS->GetInt(1), 3);
  RS->SetCachedUpdates(false);
  // Leaving cached mode must not keep the three inserted rows as pending changes.
  EXPECT_FALSE(RS->IsPendingUpdates());
}

// A driver answers from one table of its capabilities: the fields it names
// give its answers, the others the framework's defaults.
constexpr TZDatabaseCapabilities TableCapabilities{
    .DatabaseProductName = u"Table DB",
    .SupportsUnion = true,
    .MaxRowSize = 8060,
    .DefaultTransactionIsolation = tiSerializable,
    .SchemaTerm = u"owner",
};

// Hands the table to the base class and overrides nothing, so the answers in the test come from
// the table or the defaults. No metadata object is needed for that.
class TTableInfo : public TZAbstractDatabaseInfo {
 public:
  TTableInfo() : TZAbstractDatabaseInfo(nullptr, TableCapabilities) {}
};

// The same without a table, which makes it the measure for the defaults.
class TPlainInfo : public TZAbstractDatabaseInfo {
 public:
  TPlainInfo() : TZAbstractDatabaseInfo(nullptr) {}
};

TEST(DatabaseInfoTable, NamedFieldsAnswerAndTheOthersKeepTheDefaults) {
  auto Table = MakeRef<TTableInfo>();
  EXPECT_EQ(Table->GetDatabaseProductName(), u"Table DB");
  EXPECT_TRUE(Table->SupportsUnion());
  EXPECT_EQ(Table->GetMaxRowSize(), 8060);
  EXPECT_EQ(Table->GetDefaultTransactionIsolation(), tiSerializable);
  EXPECT_EQ(Table->GetSchemaTerm(), u"owner");
  auto Plain = MakeRef<TPlainInfo>();
  // These fields are set in the table to something else: union support, row size 8060, the term
  // owner and serializable isolation. The different answers here show that the table's values do
  // not leak into other info objects.
  EXPECT_FALSE(Plain->SupportsUnion());
  EXPECT_EQ(Plain->GetMaxRowSize(), 0);
  EXPECT_EQ(Plain->GetSchemaTerm(), u"Schema");
  EXPECT_EQ(Plain->GetDefaultTransactionIsolation(), tiReadCommitted);
  // Fields the table leaves out answer as the plain info does.
  EXPECT_EQ(Table->GetDriverName(), Plain->GetDriverName());
  EXPECT_EQ(Table->GetSearchStringEscape(), u"%");
  // Comparing with the plain info instead of a literal keeps this check valid if the default
  // itself changes.
  EXPECT_EQ(Table->SupportsMixedCaseQuotedIdentifiers(), Plain->SupportsMixedCaseQuotedIdentifiers());
  EXPECT_EQ(Table->GetIdentifierQuoteString(), u"\"");
}

}  // namespace
}  // namespace tmx::test
