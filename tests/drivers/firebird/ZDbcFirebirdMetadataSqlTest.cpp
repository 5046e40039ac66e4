// The Firebird catalog metadata without a server: the server version's
// parsing and the features it switches, the name conditions, the SQL each
// catalog question sends (InterBase and older Firebird servers by a set
// version text), and the rows built from catalog rows that a fake
// connection hands back.
#include <gtest/gtest.h>

#include "drivers/firebird/ZDbcFirebirdMetadata.h"
#include "tests/dbc/CacheFixture.h"

namespace tmx::test {
namespace {

// Text columns read as raw UTF-8 bytes, as the driver's result sets give them.
class TRawMemResultSet : public TMemResultSet {
 public:
  using TMemResultSet::TMemResultSet;
  RawByteString GetRawByteString(int ColumnIndex) override { return Utf8(GetString(ColumnIndex)); }
};

// Records every catalog query and answers it with the rows of Table.
class TCatalogStatement : public TFakeStatement {
 public:
  TCatalogStatement(const Ref<IZConnection>& Connection, TRecorder* Recorder)
      : TFakeStatement(Connection, nullptr), FRecorder(Recorder) {}
  using TFakeStatement::ExecuteQuery;
  // Answers whatever SQL arrives with the same prepared rows, so a test has to set the table
  // before it asks. The base call is made for what it does to the statement; its result is dropped
  // in favour of the table.
  Ref<IZResultSet> ExecuteQuery(const RawByteString& SQL) override {
    FRecorder->Queries.push_back(SQL);
    TZAbstractStatement::ExecuteQuery(SQL);
    Ref<IZResultSet> Result = MakeRef<TRawMemResultSet>(Ref<IZStatement>(this), FRecorder->DefaultsTable);
    SetLastResultSet(Result);
    return Result;
  }

 private:
  // Borrowed: it points at the connection's Recorder member, so the statement must not be used
  // after the connection is gone.
  TRecorder* FRecorder;
};

// Pairs the real catalog class with recording statements, so the SQL is built by the code under
// test and goes no further than the recorder.
class TCatalogConnection : public TFakeConnection {
 public:
  explicit TCatalogConnection(const TZURL* Url) : TFakeConnection(Url) {}
  TRecorder Recorder;
  // A plain pointer to the object handed to SetMetadataObject, for reaching the class's own
  // methods. It is set during creation and is good only while the connection lives.
  TZInterbase6DatabaseMetadata* Catalog = nullptr;

 protected:
  void InternalCreate() override {
    Catalog = TZAbstractDatabaseMetadata::CreateMetadata<TZInterbase6DatabaseMetadata>(this, &URL());
    SetMetadataObject(Catalog);
  }
  Ref<IZStatement> CreateRegularStatement(TStrings*) override {
    return MakeRef<TCatalogStatement>(Ref<IZConnection>(this), &Recorder);
  }
};

class FirebirdMetadataSql : public DbcTest {
 protected:
  void SetUp() override {
    DbcTest::SetUp();
    TZURL Url("zdbc:fake://localhost/db");
    Connection = TZAbstractConnection::CreateConnection<TCatalogConnection>(&Url);
    Connection->Open();
    Catalog = Connection->Catalog;
    SetVersion(u"LI-V3.0.11.33703 Firebird 3.0");
  }
  // The raw pointer is cleared before the connection behind it is released.
  void TearDown() override {
    Catalog = nullptr;
    Connection.reset();
    DbcTest::TearDown();
  }
  // Takes on another server by its version text alone. The cache is emptied first, because the
  // tests repeat the same question after a change of version and a stored answer would send no
  // query. The cast to a reference throws std::bad_cast if the information object is of another
  // class.
  void SetVersion(const char16_t* Text) {
    Catalog->ClearCache();
    dynamic_cast<TZInterbase6DatabaseInfo&>(*Catalog->InterbaseInfo()).SetServerVersion(Text);
  }
  std::string LastQuery() const {
    return Connection->Recorder.Queries.empty() ? std::string() : Connection->Recorder.Queries.back();
  }
  bool LastQueryHas(const std::string& Part) const { return LastQuery().find(Part) != std::string::npos; }

  Ref<TCatalogConnection> Connection;
  TZInterbase6DatabaseMetadata* Catalog = nullptr;
};

struct VersionCase {
  const char16_t* Text;
  bool Firebird;
  // Major and minor number only; empty when no version could be read from the text.
  const char* ProductVersion;
  // Major times 1,000,000 plus minor times 1,000: 2.5 gives 2005000. The later parts do not count,
  // so 3.0.11 stays 3000000.
  int HostVersion;
  bool NextValueFor, Trim, BinaryInSQL;
  int MaxSQLDASize;
};

TEST_F(FirebirdMetadataSql, ServerVersionTextsSwitchTheFeatures) {
  const VersionCase Cases[] = {
      {u"LI-V3.0.11.33703 Firebird 3.0", true, "3.0", 3000000, true, true, true, 10485760},
      {u"WI-V2.5.9.27139 Firebird 2.5", true, "2.5", 2005000, true, true, true, 65536},
      {u"WI-V2.1.7.18553 Firebird 2.1", true, "2.1", 2001000, true, true, false, 65536},
      {u"WI-V1.5.6.5026 Firebird 1.5", true, "1.5", 1005000, false, false, false, 65536},
      // Whatever its number, a server that is not Firebird has none of them.
      {u"WI-V6.5.0.28 Interbase 6.5", false, "6.5", 6005000, false, false, false, 65536},
      // A text without a version number leaves the oldest answers.
      {u"WI-V7.1 Interbase", false, "", 0, false, false, false, 65536},
  };
  for (const VersionCase& C : Cases) {
    SetVersion(C.Text);
    Ref<IZInterbaseDatabaseInfo> Info = Catalog->InterbaseInfo();
    SCOPED_TRACE(Utf8(C.Text));
    EXPECT_EQ(Info->HostIsFireBird(), C.Firebird);
    EXPECT_EQ(Utf8(Info->GetDatabaseProductName()), C.Firebird ? "Firebird" : "Interbase");
    EXPECT_EQ(Utf8(Info->GetDatabaseProductVersion()), C.ProductVersion);
    EXPECT_EQ(Info->GetServerVersion(), C.Text);
    EXPECT_EQ(Info->GetHostVersion(), C.HostVersion);
    EXPECT_EQ(Info->SupportsNextValueFor(), C.NextValueFor);
    EXPECT_EQ(Info->SupportsTrim(), C.Trim);
    EXPECT_EQ(Info->SupportsBinaryInSQL(), C.BinaryInSQL);
    EXPECT_EQ(Info->GetMaxSQLDASize(), C.MaxSQLDASize);
  }
}

TEST_F(FirebirdMetadataSql, FixedAnswers) {
  Ref<IZDatabaseInfo> Info = Catalog->GetDatabaseInfo();
  EXPECT_EQ(Utf8(Info->GetDriverName()), "Tramontix Database Connectivity Driver for Interbase and Firebird");
  EXPECT_TRUE(Info->StoresUpperCaseIdentifiers());
  EXPECT_FALSE(Info->StoresMixedCaseIdentifiers());
  EXPECT_EQ(Info->GetDefaultTransactionIsolation(), tiSerializable);
  EXPECT_FALSE(Info->SupportsTransactionIsolationLevel(tiReadUncommitted));
  EXPECT_TRUE(Info->SupportsTransactionIsolationLevel(tiNone));
  EXPECT_TRUE(Info->SupportsResultSetConcurrency(rtScrollInsensitive, rcReadOnly));
  EXPECT_FALSE(Info->SupportsResultSetConcurrency(rtScrollInsensitive, rcUpdatable));
  EXPECT_EQ(Utf8(Info->GetSearchStringEscape()), "\\");
  const std::string Keywords = Utf8(Info->GetSQLKeywords());
  // Keywords are separated by commas, so their number is the commas plus one.
  EXPECT_EQ(std::count(Keywords.begin(), Keywords.end(), ',') + 1, 91);
  // SCROLL,SQLSTATE has 15 characters, so this holds only if the list ends there, with no trailing
  // comma.
  EXPECT_EQ(Keywords.rfind("SCROLL,SQLSTATE"), Keywords.size() - 15);
}

// A pattern becomes one of three things: no condition, an equality, or a LIKE on the trimmed
// column. Trimming matters because catalog names are blank-padded CHARs: an equality ignores the
// padding, a LIKE does not.
TEST_F(FirebirdMetadataSql, NameConditions) {
  EXPECT_EQ(Utf8(Catalog->ConstructNameCondition(u"", u"N")), "");
  EXPECT_EQ(Utf8(Catalog->ConstructNameCondition(u"%", u"N")), "");
  EXPECT_EQ(Utf8(Catalog->ConstructNameCondition(u"people", u"N")), "N = 'PEOPLE'");
  EXPECT_EQ(Utf8(Catalog->ConstructNameCondition(u"PEO%", u"N")), "trim(N) like 'PEO%'");
  // An escaped wildcard needs the ESCAPE clause, the server has no default.
  EXPECT_EQ(Utf8(Catalog->ConstructNameCondition(u"MY\\_T%", u"N")), "trim(N) like 'MY\\_T%' ESCAPE '\\'");
  // Escaping turns MY_T into MY\_T, which has no live wildcard left, so the result is an equality
  // with the escape taken out again.
  EXPECT_EQ(Utf8(Catalog->ConstructNameCondition(Catalog->AddEscapeCharToWildcards(u"MY_T"), u"N")),
            "N = 'MY_T'");
  // A quote cannot end the literal.
  EXPECT_EQ(Utf8(Catalog->ConstructNameCondition(u"\"it's\"", u"N")), "N = 'it''s'");
  EXPECT_EQ(Utf8(Catalog->ConstructNameCondition(u"X' OR '1'='1%", u"N")),
            "trim(N) like 'X'' OR ''1''=''1%'");

  // Without TRIM only the LIKE form is lost: a lone % still means no condition, and an exact name
  // still gives an equality.
  SetVersion(u"WI-V1.5.6.5026 Firebird 1.5");
  EXPECT_EQ(Utf8(Catalog->ConstructNameCondition(u"%", u"N")), "");
  EXPECT_EQ(Utf8(Catalog->ConstructNameCondition(u"PEOPLE", u"N")), "N = 'PEOPLE'");
  // Caught by hand to compare the message, which tells the caller how to go on. ADD_FAILURE covers
  // the case that nothing is raised.
  try {
    Catalog->ConstructNameCondition(u"PEO%", u"N");
    ADD_FAILURE() << "a wildcard without TRIM was accepted";
  } catch (const EZSQLException& E) {
    EXPECT_STREQ(E.what(),
                 "Wildcard searches are not suported with Firebird 1.5 and 1.0. Use "
                 "IZDatabaseMetadata.AddEscapeCharToWildcards to escape wildcards in table names.");
  }
  EXPECT_TRUE(Connection->Recorder.Queries.empty());
  // The pattern has to be refused before anything is sent, which the empty recorder proves.
  EXPECT_THROW(Catalog->GetTables(u"", u"", u"PEO%", {}), EZSQLException);
  EXPECT_TRUE(Connection->Recorder.Queries.empty());
}

TEST_F(FirebirdMetadataSql, TablesOfTheAskedTypes) {
  // Each asked type adds one condition in the order given, joined by OR inside one pair of
  // brackets so that a name condition still applies to all of them. Spacing is compared literally,
  // including the missing blank before ORDER BY.
  Catalog->GetTables(u"", u"", u"", {u"VIEW", u"TABLE"});
  EXPECT_TRUE(
      LastQueryHas("FROM RDB$RELATIONS  WHERE 1=1 AND (RDB$VIEW_SOURCE IS NOT NULL OR (RDB$SYSTEM_FLAG = 0 "
                   "AND RDB$VIEW_SOURCE IS "
                   "NULL))ORDER BY RDB$RELATION_NAME"))
      << LastQuery();
  Catalog->GetTables(u"", u"", u"T%", {u"SYSTEM TABLE"});
  EXPECT_TRUE(
      LastQueryHas("WHERE 1=1 AND trim(RDB$RELATION_NAME) like 'T%' AND (RDB$SYSTEM_FLAG = 1)ORDER BY"))
      << LastQuery();
}

TEST_F(FirebirdMetadataSql, ColumnsAndProcedureParametersOfInterbase5) {
  Catalog->GetColumns(u"", u"", u"T", u"");
  EXPECT_TRUE(LastQueryHas("a.RDB$DEFAULT_VALUE, b.RDB$FIELD_LENGTH")) << LastQuery();
  EXPECT_TRUE(LastQueryHas("WHERE 1=1  AND a.RDB$RELATION_NAME = 'T' ORDER BY a.RDB$RELATION_NAME"))
      << LastQuery();
  Catalog->GetProcedureColumns(u"", u"", u"P", u"");
  EXPECT_TRUE(LastQueryHas("PP.RDB$DESCRIPTION, F.RDB$FIELD_PRECISION,")) << LastQuery();

  SetVersion(u"WI-V5.6 Interbase 5.6");
  Catalog->GetColumns(u"", u"", u"T", u"");
  // The old form puts null, or the scale, under the name of the column it does without, so the
  // names in the select list stay the same.
  EXPECT_TRUE(LastQueryHas("null as RDB$DEFAULT_VALUE")) << LastQuery();
  EXPECT_TRUE(LastQueryHas("b.RDB$FIELD_SCALE as RDB$FIELD_PRECISION")) << LastQuery();
  Catalog->GetProcedureColumns(u"", u"", u"P", u"");
  EXPECT_TRUE(LastQueryHas("F.RDB$FIELD_SCALE as RDB$FIELD_PRECISION")) << LastQuery();
  EXPECT_TRUE(
      LastQueryHas("AND P.RDB$PROCEDURE_NAME = 'P' ORDER BY  P.RDB$PROCEDURE_NAME, PP.RDB$PARAMETER_TYPE"))
      << LastQuery();
}

// The short queries need major version 5 and a server that is not Firebird. Firebird 5.0 shares
// the number and must get the full ones, while a text that names no product counts as Interbase.
TEST_F(FirebirdMetadataSql, OnlyInterbase5TakesItsShortCatalogQueries) {
  const std::pair<const char16_t*, bool> Cases[] = {
      {u"WI-V5.6 Interbase 5.6", true},
      {u"WI-V5.5.0.742", true},  // the bare version text of an old server
      {u"LI-V5.0.1.1469 Firebird 5.0", false},
      {u"WI-V5.0.0.1306 Firebird 5.0", false},
      {u"LI-V4.0.5.3140 Firebird 4.0", false},
      {u"LI-V3.0.11.33703 Firebird 3.0", false},
      {u"WI-V6.5.0.28 Interbase 6.5", false},
  };
  for (const auto& [Text, Interbase5] : Cases) {
    SCOPED_TRACE(Utf8(Text));
    SetVersion(Text);
    Catalog->GetColumns(u"", u"", u"T", u"");
    EXPECT_EQ(LastQueryHas("null as RDB$DEFAULT_VALUE"), Interbase5) << LastQuery();
    Catalog->GetProcedureColumns(u"", u"", u"P", u"");
    EXPECT_EQ(LastQueryHas("F.RDB$FIELD_SCALE as RDB$FIELD_PRECISION"), Interbase5) << LastQuery();
  }
}

// The flag is read from the parameter itself from Firebird 2.1 on and from its domain otherwise.
// Interbase 7.5 shows that the number alone does not decide.
TEST_F(FirebirdMetadataSql, ParameterNullFlagOfServersThatKeepIt) {
  const std::pair<const char16_t*, bool> Cases[] = {
      {u"LI-V3.0.11.33703 Firebird 3.0", true}, {u"WI-V2.1.7.18553 Firebird 2.1", true},
      {u"WI-V2.0.7.13318 Firebird 2.0", false}, {u"WI-V1.5.6.5026 Firebird 1.5", false},
      {u"WI-V7.5.1.80 Interbase 7.5", false},
  };
  for (const auto& [Text, Kept] : Cases) {
    SCOPED_TRACE(Utf8(Text));
    SetVersion(Text);
    Catalog->GetProcedureColumns(u"", u"", u"P", u"");
    EXPECT_EQ(LastQueryHas("F.RDB$FIELD_PRECISION, PP.RDB$NULL_FLAG,  F.RDB$CHARACTER_SET_ID"), Kept)
        << LastQuery();
    EXPECT_EQ(LastQueryHas("F.RDB$FIELD_PRECISION, F.RDB$NULL_FLAG,  F.RDB$CHARACTER_SET_ID"), !Kept)
        << LastQuery();
  }
}

TEST_F(FirebirdMetadataSql, IndexPagesAreCountedForTheIndexRelationOnly) {
  // Unique adds the flag condition. The brackets round the two page types matter: without them AND
  // would bind first, and pages of type 6 would be joined for every relation.
  Catalog->GetIndexInfo(u"", u"", u"MY_T", true, false);
  EXPECT_TRUE(
      LastQueryHas("ON (P.RDB$RELATION_ID = R.RDB$RELATION_ID AND (P.RDB$PAGE_TYPE = 7 OR "
                   "P.RDB$PAGE_TYPE = 6)) WHERE I.RDB$UNIQUE_FLAG = 1 AND I.RDB$RELATION_NAME != '' AND "
                   "I.RDB$RELATION_NAME = 'MY_T' GROUP BY"))
      << LastQuery();
}

TEST_F(FirebirdMetadataSql, ColumnPrivilegesMatchColumnLevelGrants) {
  // The same % that made a LIKE for GetTables is an ordinary character here, so C% can only match
  // a column of that very name.
  Catalog->GetColumnPrivileges(u"", u"", u"T_1", u"C%");
  // The names are literal; the column is the grant's own or the relation's.
  EXPECT_TRUE(
      LastQueryHas("AND a.RDB$RELATION_NAME = 'T_1' AND COALESCE(a.RDB$FIELD_NAME, RF.RDB$FIELD_NAME) = "
                   "'C%'"))
      << LastQuery();
  EXPECT_TRUE(LastQueryHas("(a.RDB$FIELD_NAME IS NOT NULL OR NOT EXISTS")) << LastQuery();
}

TEST_F(FirebirdMetadataSql, ProceduresKeepTheirPatternWhole) {
  // Text after the wildcard must survive, and trimming is what lets 'P%D' match a blank-padded
  // name. The type comes from the output count, null counting as zero: 1 without outputs, 2 with.
  Catalog->GetProcedures(u"", u"", u"P%D");
  EXPECT_TRUE(
      LastQueryHas("IIF(COALESCE(RDB$PROCEDURE_OUTPUTS, 0) = 0, 1, 2) AS PROCEDURE_TYPE FROM RDB$PROCEDURES "
                   "WHERE 1=1 AND trim(RDB$PROCEDURE_NAME) like 'P%D'"))
      << LastQuery();
  // The null test has to stand next to the zero test, as NULL = 0 is not true in SQL.
  Catalog->GetSequences(u"", u"", u"");
  EXPECT_TRUE(LastQueryHas("WHERE (RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG = 0)")) << LastQuery();
}

TEST_F(FirebirdMetadataSql, AnswersWithoutAQuery) {
  Ref<IZResultSet> Types = Catalog->GetTableTypes();
  std::vector<std::string> Names;
  while (Types->Next()) Names.push_back(Utf8(Types->GetString(1)));
  EXPECT_EQ(Names, (std::vector<std::string>{"TABLE", "VIEW", "SYSTEM TABLE"}));

  // The table is not looked up: even a name that does not exist gets its one row, and the recorder
  // stays empty.
  Ref<IZResultSet> Version = Catalog->GetVersionColumns(u"", u"", u"NO_SUCH_TABLE");
  ASSERT_TRUE(Version->Next());
  EXPECT_EQ(Utf8(Version->GetString(2)), "RDB$DB_KEY");
  EXPECT_EQ(Version->GetSmall(3), stBytes);
  EXPECT_EQ(Version->GetSmall(8), 2);
  EXPECT_FALSE(Version->Next());
  EXPECT_TRUE(Connection->Recorder.Queries.empty());
}

// Catalog rows of GetColumns: relation, field, position, null flag, default
// value, length, scale, type name, type, subtype, description, character
// length, precision, default source, domain default source, computed
// source, character set, the column's own description, the domain's null flag.
TZVariant Int(std::int64_t Value) {
  return EncodeInteger(Value);
}
TZVariant Text(const std::string& Value) {
  return EncodeString(Utf16(Value));
}
// The defaults describe a nullable column with no default, comment or computed source. Length,
// precision and character set are the same for every row. The arguments are not in row order:
// Computed comes before Description here and after it in the row.
std::vector<TZVariant> ColumnRow(const char* Name, int Type, int SubType, int Scale, const char* TypeName,
                                 TZVariant NullFlag = EncodeNull(), TZVariant DefaultSource = EncodeNull(),
                                 TZVariant Computed = EncodeNull(), TZVariant Description = EncodeNull(),
                                 TZVariant OwnDescription = EncodeNull(),
                                 TZVariant DomainNullFlag = EncodeNull()) {
  return {Text("T"),      Text(Name), Int(0),       NullFlag,       EncodeNull(),  Int(20), Int(Scale),
          Text(TypeName), Int(Type),  Int(SubType), Description,    Int(20),       Int(18), DefaultSource,
          EncodeNull(),   Computed,   Int(4),       OwnDescription, DomainNullFlag};
}

TEST_F(FirebirdMetadataSql, ColumnRowsFromTheCatalog) {
  // One type for each value of ColumnRow, 19 in all; a value added there needs one more here.
  std::vector<TZSQLType> Types(19, stString);
  // Longer than the 255 characters that come back as the remark, to show the cut.
  const std::string LongRemark(300, 'r');
  Connection->Recorder.DefaultsTable = TMemTable{
      Types,
      {ColumnRow("AMOUNT", 16, 0, -2, "INT64", EncodeNull(), EncodeNull(), Text("(A * 2)")),
       ColumnRow("CREATED", 35, 0, 0, "TIMESTAMP", Int(1), Text("DEFAULT 'NOW'")),
       ColumnRow("N", 8, 0, 0, "LONG", EncodeNull(), Text("DEFAULT 0"), EncodeNull(), Text(LongRemark)),
       ColumnRow("WORD", 37, 0, 0, "VARYING", Int(0), Text("default \"now\"")),
       ColumnRow("RDB$DB_KEY", 14, 1, 0, "TEXT"),
       // The column's own comment before its domain's; a NOT NULL domain.
       ColumnRow("QTY", 8, 0, 0, "LONG", EncodeNull(), EncodeNull(), EncodeNull(), Text("a count"),
                 Text("items ordered"), Int(1)),
       ColumnRow("SPARE", 8, 0, 0, "LONG", Int(0), EncodeNull(), EncodeNull(), Text("a count"), Text(""),
                 Int(1))}};
  Ref<IZResultSet> RS = Catalog->GetColumns(u"", u"", u"T", u"");
  ASSERT_TRUE(RS->Next());  // a computed BIGINT with a scale is NUMERIC
  EXPECT_EQ(Utf8(RS->GetString(6)), "NUMERIC");
  EXPECT_EQ(RS->GetSmall(5), stBigDecimal);
  EXPECT_EQ(RS->GetInt(9), 2);
  EXPECT_TRUE(RS->GetBoolean(24));
  EXPECT_FALSE(RS->GetBoolean(22));
  ASSERT_TRUE(RS->Next());
  // The word DEFAULT is stripped and 'NOW' on a timestamp is rewritten. On the text column further
  // down only the keyword goes, there written in lower case.
  EXPECT_EQ(Utf8(RS->GetString(13)), "CURRENT_TIMESTAMP");
  EXPECT_EQ(RS->GetSmall(11), ntNoNulls);
  EXPECT_EQ(Utf8(RS->GetString(18)), "NO");
  EXPECT_EQ(RS->GetInt(17), 1);
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(Utf8(RS->GetString(13)), "0");
  EXPECT_EQ(Utf8(RS->GetString(6)), "INTEGER");
  EXPECT_EQ(RS->GetString(12).size(), 255u);
  EXPECT_EQ(RS->GetSmall(11), ntNullable);
  EXPECT_EQ(Utf8(RS->GetString(18)), "YES");
  ASSERT_TRUE(RS->Next());  // NOW on a text column stays the quoted word
  EXPECT_EQ(Utf8(RS->GetString(13)), "\"now\"");
  EXPECT_EQ(Utf8(RS->GetString(6)), "VARCHAR");
  EXPECT_EQ(RS->GetSmall(5), stUnicodeString);  // its character set decides, not its subtype
  EXPECT_EQ(RS->GetInt(7), 20);
  // A null flag of 0 is nullable, in both columns that say so.
  EXPECT_EQ(RS->GetSmall(11), ntNullable);
  EXPECT_EQ(Utf8(RS->GetString(18)), "YES");
  EXPECT_TRUE(RS->IsNull(9));
  ASSERT_TRUE(RS->Next());
  // RDB$DB_KEY is reported like the computed column, although its row has no computed source.
  EXPECT_TRUE(RS->GetBoolean(24));
  EXPECT_FALSE(RS->GetBoolean(23));
  ASSERT_TRUE(RS->Next());
  EXPECT_EQ(Utf8(RS->GetString(12)), "items ordered");
  // The column's own flag is null here and 0 in the next row, yet the domain's 1 makes both NOT
  // NULL: either flag is enough.
  EXPECT_EQ(RS->GetSmall(11), ntNoNulls);
  EXPECT_EQ(Utf8(RS->GetString(18)), "NO");
  ASSERT_TRUE(RS->Next());  // an empty comment of its own shows the domain's
  EXPECT_EQ(Utf8(RS->GetString(12)), "a count");
  EXPECT_EQ(RS->GetSmall(11), ntNoNulls);
  EXPECT_FALSE(RS->Next());
}

}  // namespace
}  // namespace tmx::test
