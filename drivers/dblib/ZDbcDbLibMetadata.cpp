/*
 * Answers the catalog questions of a DB-Library connection (tables, columns, keys, indexes,
 * procedures, types) by running the server's own catalog procedures and copying their rows into
 * virtual result sets with a fixed layout. A typical method builds a TZCatalogCall and hands it to
 * Answer with the layout and a copy list that pairs target columns with source names; Answer runs
 * Query, then CopyRows, then rewinds. The lists are shared by both server families, and SourceName
 * turns their names into the Microsoft spelling when a row is read. The column listings need a
 * second step: CompleteColumns queries syscolumns and adds flags to rows already copied, so the
 * first result set must be closed before it starts. The capability tables supply the server limits
 * and the escape character that the pattern code relies on.
 */
#include "drivers/dblib/ZDbcDbLibMetadata.h"

#include <map>
#include <tuple>

#include "drivers/dblib/ZDbcDbLib.h"
#include "drivers/dblib/ZDbcDbLibUtils.h"
#include "drivers/dblib/ZSybaseToken.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcCatalogCall.h"

namespace tmx {

namespace {

// These are the rows UncachedGetTableTypes returns, in this order; no server query stands behind
// them.
const char16_t* const TableTypes[3] = {u"SYSTEM TABLE", u"TABLE", u"VIEW"};

// Folds only A to Z, by adding 32 ('I', 73, becomes 'i', 105), so the result does not depend on
// the locale. Other characters pass through unchanged, which is enough for comparing with a plain
// ASCII word.
UnicodeString LowerAscii(UnicodeString S) {
  for (char16_t& C : S)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  return S;
}

// The counterpart of LowerAscii. It normalises server type names, so that "money" and "MONEY"
// compare alike in the column listing.
UnicodeString UpperAscii(UnicodeString S) {
  for (char16_t& C : S)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
  return S;
}

// Turns the server's text into the numeric nullability code: "NO" gives 0, "YES" gives 1, and
// anything else, an empty text included, gives 2 for unknown. The comparison is exact, so "yes" in
// lower case would also give 2.
std::int16_t NullableOf(const UnicodeString& IsNullable) {
  return IsNullable == u"NO" ? 0 : IsNullable == u"YES" ? 1 : 2;
}

// Each entry names the target column (counted from 1), the source column and the kind of
// conversion. The source names are written in the Sybase spelling; on Microsoft servers SourceName
// reads TABLE_CAT as TABLE_QUALIFIER and TABLE_SCHEM as TABLE_OWNER, so one list serves both.
const TZCatalogColumnCopies& TableCopies() {
  static const TZCatalogColumnCopies C = {
      {1, u"TABLE_CAT", cckText}, {2, u"TABLE_SCHEM", cckText}, {3, u"TABLE_NAME", cckText},
      {4, u"TABLE_TYPE", cckText}, {5, u"REMARKS", cckText}};
  return C;
}

// Shared by both families: only the _CAT and _SCHEM names differ between the servers, and
// SourceName resolves those.
const TZCatalogColumnCopies& PrimaryKeyCopies() {
  static const TZCatalogColumnCopies C = {{1, u"TABLE_CAT", cckText},   {2, u"TABLE_SCHEM", cckText},
                                               {3, u"TABLE_NAME", cckText},  {4, u"COLUMN_NAME", cckText},
                                               {5, u"KEY_SEQ", cckSmall},    {6, u"PK_NAME", cckText}};
  return C;
}

// With deferrability the list has 14 entries, without it 13. The Microsoft caller asks for the
// short list and fills column 14 itself, because it takes no such column from sp_fkeys.
const TZCatalogColumnCopies& KeyCopies(bool WithDeferrability) {
  static const TZCatalogColumnCopies Base = {
      {1, u"PKTABLE_CAT", cckText},   {2, u"PKTABLE_SCHEM", cckText}, {3, u"PKTABLE_NAME", cckText},
      {4, u"PKCOLUMN_NAME", cckText}, {5, u"FKTABLE_CAT", cckText},   {6, u"FKTABLE_SCHEM", cckText},
      {7, u"FKTABLE_NAME", cckText},  {8, u"FKCOLUMN_NAME", cckText}, {9, u"KEY_SEQ", cckSmall},
      {10, u"UPDATE_RULE", cckSmall}, {11, u"DELETE_RULE", cckSmall}, {12, u"FK_NAME", cckText},
      {13, u"PK_NAME", cckText}};
  // Built once, on the first call, as a copy of Base with one more entry. Base has to be declared
  // above it, since the initialiser reads it.
  static const TZCatalogColumnCopies Sybase = [] {
    TZCatalogColumnCopies C = Base;
    C.push_back({14, u"DEFERRABILITY", cckInt});
    return C;
  }();
  return WithDeferrability ? Sybase : Base;
}

// The two families return the same index data, but name two of the columns differently.
const TZCatalogColumnCopies& IndexCopies(bool MsSql) {
  static const TZCatalogColumnCopies Ms = {
      {1, u"TABLE_CAT", cckText},        {2, u"TABLE_SCHEM", cckText}, {3, u"TABLE_NAME", cckText},
      {4, u"NON_UNIQUE", cckFlag},       {5, u"INDEX_QUALIFIER", cckText}, {6, u"INDEX_NAME", cckText},
      {7, u"TYPE", cckSmall},            {8, u"SEQ_IN_INDEX", cckSmall}, {9, u"COLUMN_NAME", cckText},
      {10, u"COLLATION", cckText},       {11, u"CARDINALITY", cckInt}, {12, u"PAGES", cckInt},
      {13, u"FILTER_CONDITION", cckText}};
  static const TZCatalogColumnCopies Syb = [] {
    TZCatalogColumnCopies C = Ms;
    // The positions count from 0 while the target columns count from 1: C[7] is the entry for
    // column 8 and C[9] the one for column 10. Inserting an entry earlier in Ms would make these
    // two lines rename the wrong columns.
    C[7].Source = u"ORDINAL_POSITION";
    C[9].Source = u"ASC_OR_DESC";
    return C;
  }();
  return MsSql ? Ms : Syb;
}

// Here the Sybase list is the base, and the Microsoft one is derived from it by renaming a single
// source.
const TZCatalogColumnCopies& TypeInfoCopies(bool MsSql) {
  static const TZCatalogColumnCopies Syb = {
      {1, u"TYPE_NAME", cckText},         {2, u"DATA_TYPE", cckSqlType},     {3, u"PRECISION", cckInt},
      {4, u"LITERAL_PREFIX", cckText},    {5, u"LITERAL_SUFFIX", cckText},    {6, u"CREATE_PARAMS", cckText},
      {7, u"NULLABLE", cckSmall},         {8, u"CASE_SENSITIVE", cckFlag},    {9, u"SEARCHABLE", cckSmall},
      {10, u"UNSIGNED_ATTRIBUTE", cckFlag}, {11, u"FIXED_PREC_SCALE", cckFlag}, {12, u"AUTO_INCREMENT", cckFlag},
      {13, u"LOCAL_TYPE_NAME", cckText},  {14, u"MINIMUM_SCALE", cckSmall},   {15, u"MAXIMUM_SCALE", cckSmall},
      {16, u"SQL_DATA_TYPE", cckSmall},   {17, u"SQL_DATETIME_SUB", cckSmall}, {18, u"NUM_PREC_RADIX", cckSmall}};
  static const TZCatalogColumnCopies Ms = [] {
    TZCatalogColumnCopies C = Syb;
    // C[10] is the entry for target column 11: Microsoft's procedure reports the fixed precision
    // and scale flag under the name MONEY.
    C[10].Source = u"MONEY";
    return C;
  }();
  return MsSql ? Ms : Syb;
}

// Columns 4 to 6 have no source and stay unset. Column 8 is left to the callers: the Microsoft
// method writes a constant there, the Sybase method appends its own entry for it.
const TZCatalogColumnCopies& ProcedureCopies() {
  static const TZCatalogColumnCopies C = {{1, u"PROCEDURE_CAT", cckText},
                                               {2, u"PROCEDURE_SCHEM", cckText},
                                               {3, u"PROCEDURE_NAME", cckText},
                                               {7, u"REMARKS", cckText}};
  return C;
}

// The Microsoft method copies this list and replaces the entry at position 11 (target column 12),
// so the order of the entries matters.
const TZCatalogColumnCopies& ProcedureColumnCopies() {
  static const TZCatalogColumnCopies C = {
      {1, u"PROCEDURE_CAT", cckText},   {2, u"PROCEDURE_SCHEM", cckText}, {3, u"PROCEDURE_NAME", cckText},
      {4, u"COLUMN_NAME", cckText},     {5, u"COLUMN_TYPE", cckProcedureColumnType}, {6, u"DATA_TYPE", cckSqlType},
      {7, u"TYPE_NAME", cckText},       {8, u"PRECISION", cckInt},        {9, u"LENGTH", cckInt},
      {10, u"SCALE", cckSmall},         {11, u"RADIX", cckSmall},         {12, u"NULLABLE", cckSmall},
      {13, u"REMARKS", cckText}};
  return C;
}

}  // namespace

// ---------------------------------------------------------------------------
// TZDbLibDatabaseInfo
// ---------------------------------------------------------------------------

namespace {

// What Microsoft SQL Server and Sybase servers answer alike, under the
// product's own names.
constexpr TZDatabaseCapabilities DbLibCapabilities(const char16_t* ProductName,
                                                   const char16_t* ProductVersion,
                                                   const char16_t* DriverName) {
  // The function is constexpr, so the tables below are constants built at compile time. Designated
  // initialisers must follow the order in which the structure declares its fields, and a field not
  // named here keeps its default. SearchStringEscape has a use inside this driver too:
  // ConvertEscapes and the LIKE clauses of the Microsoft column query take their escape character
  // from it.
  return {
      .DatabaseProductName = ProductName,
      .DatabaseProductVersion = ProductVersion,
      .DriverName = DriverName,
      .SupportsGroupByBeyondSelect = true,
      .SupportsSchemasInDataManipulation = true,
      .SupportsSchemasInProcedureCalls = true,
      .SupportsSchemasInTableDefinitions = true,
      .SupportsSchemasInIndexDefinitions = true,
      .SupportsSchemasInPrivilegeDefinitions = true,
      .SupportsCatalogsInDataManipulation = true,
      .SupportsCatalogsInProcedureCalls = true,
      .SupportsCatalogsInTableDefinitions = true,
      .SupportsCatalogsInIndexDefinitions = true,
      .SupportsCatalogsInPrivilegeDefinitions = true,
      .SupportsPositionedDelete = true,
      .SupportsPositionedUpdate = true,
      .SupportsSelectForUpdate = true,
      .SupportsStoredProcedures = true,
      .SupportsSubqueriesInComparisons = true,
      .SupportsSubqueriesInExists = true,
      .SupportsSubqueriesInIns = true,
      .SupportsSubqueriesInQuantifieds = true,
      .SupportsCorrelatedSubqueries = true,
      .SupportsUnion = true,
      .SupportsUnionAll = true,
      .SupportsOpenCursorsAcrossCommit = true,
      .SupportsOpenCursorsAcrossRollback = true,
      .SupportsOpenStatementsAcrossCommit = false,
      .SupportsOpenStatementsAcrossRollback = false,
      .MaxBinaryLiteralLength = 16000,
      .MaxCharLiteralLength = 8000,
      .MaxColumnNameLength = 128,
      .MaxColumnsInIndex = 16,
      .MaxColumnsInSelect = 4096,
      .MaxColumnsInTable = 1024,
      .MaxCursorNameLength = 128,
      .MaxIndexLength = 900,
      .MaxSchemaNameLength = 128,
      .MaxProcedureNameLength = 128,
      .MaxCatalogNameLength = 128,
      .MaxRowSize = 8060,
      .MaxTableNameLength = 128,
      .MaxTablesInSelect = 256,
      .MaxUserNameLength = 128,
      .DoesMaxRowSizeIncludeBlobs = false,
      .StoresMixedCaseQuotedIdentifiers = true,
      .DataDefinitionCausesTransactionCommit = false,
      .SchemaTerm = u"owner",
      .ProcedureTerm = u"procedure",
      .CatalogTerm = u"database",
      .NumericFunctions =
          u"ABS,ACOS,ASIN,ATAN,ATN2,CEILING,COS,COT,DEGREES,EXP,FLOOR,LOG,LOG10,PI,POWER,RADIANS,RAND,ROUND,"
          u"SIGN,SIN,SQUARE,SQRT,TAN",
      .StringFunctions =
          u"ASCII,CHAR,CHARINDEX,DIFFERENCE,LEFT,LEN,LOWER,LTRIM,NCHAR,PATINDEX,REPLACE,QUOTENAME,REPLICATE,"
          u"REVERSE,RIGHT,RTRIM,SOUNDEX,SPACE,STR,STUFF,SUBSTRING,UNICODE,UPPER",
      .SystemFunctions =
          u"APP_NAME,CASE,CAST,CONVERT,COALESCE,CURRENT_TIMESTAMP,CURRENT_USER,DATALENGTH,@@ERROR,"
          u"FORMATMESSAGE,GETANSINULL,HOST_ID,HOST_NAME,IDENT_INCR,IDENT_SEED,@@IDENTITY,IDENTITY,ISDATE,"
          u"ISNULL,ISNUMERIC,NEWID,NULLIF,PARSENAME,PERMISSIONS,@@ROWCOUNT,SESSION_USER,STATS_DATE,"
          u"SYSTEM_USER,@@TRANCOUNT,USER_NAME",
      .TimeDateFunctions = u"DATEADD,DATEDIFF,DATENAME,DATEPART,DAY,GETDATE,MONTH,YEAR",
      .SearchStringEscape = u"/",
      .ExtraNameCharacters = u"@$#",
  };
}

// The table for an info object built from the metadata alone, with no server family known: product
// name and version are empty, and the limits are the same as in the two tables below.
constexpr TZDatabaseCapabilities AnyDbLibCapabilities =
    DbLibCapabilities(u"", u"", u"Tramontix Abstract Database Connectivity Driver for DbLib Server");
constexpr TZDatabaseCapabilities MsSqlCapabilities =
    DbLibCapabilities(u"MS SQL", u"7+", u"Tramontix Database Connectivity Driver for Microsoft SQL Server");
constexpr TZDatabaseCapabilities SybaseCapabilities =
    DbLibCapabilities(u"Sybase", u"12+", u"Tramontix Database Connectivity Driver for Sybase ASE Server");

}  // namespace

// Delegates to the constructor that takes a table. The tables are constants of the whole program,
// so they outlive every info object built on them.
TZDbLibDatabaseInfo::TZDbLibDatabaseInfo(TZAbstractDatabaseMetadata* Metadata)
    : TZDbLibDatabaseInfo(Metadata, AnyDbLibCapabilities) {}

TZMsSqlDatabaseInfo::TZMsSqlDatabaseInfo(TZAbstractDatabaseMetadata* Metadata)
    : TZDbLibDatabaseInfo(Metadata, MsSqlCapabilities) {}

TZSybaseDatabaseInfo::TZSybaseDatabaseInfo(TZAbstractDatabaseMetadata* Metadata)
    : TZDbLibDatabaseInfo(Metadata, SybaseCapabilities) {}

// Derives the identifier case from the name of a collation. "SQL_Latin1_General_CP1_CI_AS"
// contains "_CI_" and gives icLower; "Latin1_General_BIN" gives icSpecial; a name with none of the
// marks, such as the "unknown" that GetServerCollation returns for Sybase, gives icMixed. The
// marks are matched with their case, and "_CI_" is tested first, so it wins over a binary mark in
// the same name.
void TZDbLibDatabaseInfo::InitIdentifierCase(const UnicodeString& Collation) {
  if (Collation.find(u"_CI_") != UnicodeString::npos)
    fCaseIdentifiers = icLower;
  else if (Collation.find(u"_BIN") != UnicodeString::npos || Collation.find(u"bin_") != UnicodeString::npos)
    fCaseIdentifiers = icSpecial;
  else
    fCaseIdentifiers = icMixed;
}

// ---------------------------------------------------------------------------
// TZDbLibBaseDatabaseMetadata: helpers
// ---------------------------------------------------------------------------

UnicodeString TZDbLibBaseDatabaseMetadata::QuotedPart(const UnicodeString& Name) {
  // An empty part stays empty instead of becoming "[]", so that GetSP_Prefix can leave a part out
  // between its dots.
  if (Name.empty()) return Name;
  // A name in brackets or double quotes is unquoted first, then quoted
  // again: pasted as it stands, "[a]; exec x --]" would end the name.
  TZSybaseQuoteState Quotes;
  UnicodeString Bare = Name;
  // The length test matters for a name that is one lone double quote: its first and last character
  // are the same, and without the test it would pass for a quoted name. Such a name is treated as
  // bare text.
  if (Bare.size() >= 2 && Bare.front() == u'[' && Bare.back() == u']')
    Bare = Quotes.DecodeString(Bare, u'[');
  else if (Bare.size() >= 2 && Bare.front() == u'"' && Bare.back() == u'"')
    Bare = Quotes.DecodeString(Bare, u'"');
  // Whatever form the name came in, it leaves in brackets: both my db and "my db" in double quotes
  // become [my db].
  return Quotes.EncodeString(Bare, u'[');
}

// Builds the qualifier put before a procedure's name. Catalog "db" and schema "dbo" give
// "[db].[dbo].", catalog "db" alone gives "[db]..", and two empty names give "..". The result
// becomes part of the SQL text and cannot be sent as a value, which is why both parts go through
// QuotedPart.
UnicodeString TZDbLibBaseDatabaseMetadata::GetSP_Prefix(const UnicodeString& Catalog, const UnicodeString& Schema) {
  // INFORMATION_SCHEMA holds views and no catalog procedures, so a request for it calls the
  // procedure without a qualifier. The test ignores ASCII case.
  if (LowerAscii(Catalog) == u"information_schema" || LowerAscii(Schema) == u"information_schema")
    return UnicodeString();
  return QuotedPart(Catalog) + u"." + QuotedPart(Schema) + u".";
}

// Whatever the name looks like, it is a value of the call; a quoted one is
// unquoted first.
TZCatalogArgument TZDbLibBaseDatabaseMetadata::ComposeObjectString(const UnicodeString& Value,
                                                                   const UnicodeString& NullText) {
  // For an empty name, NullText goes into the call as SQL text, not as a string value. That is why
  // callers who want a wildcard pass it with its quotes, as '%'.
  if (Value.empty()) return TZCatalogArgument::Constant(NullText);
  return TZCatalogArgument::Value(UnquotedCatalogName(Value, GetIdentifierConvertor().get()));
}

// Rewrites escaped wildcards in the form Transact-SQL patterns understand on their own, for
// procedures that are called without an escape character. With "/" as the escape, "my/_tab%"
// becomes "my[_]tab%": the underscore is now literal, and the percent sign is still a wildcard.
UnicodeString TZDbLibBaseDatabaseMetadata::ConvertEscapes(const UnicodeString& Pattern) {
  const char16_t Escape = GetDatabaseInfo()->GetSearchStringEscape()[0];
  UnicodeString R;
  for (std::size_t I = 0; I < Pattern.size(); ++I) {
    // Only an escape directly before "_" or "%" is converted. One before another character, or at
    // the very end of the pattern, is copied like ordinary text; the bounds test comes before the
    // read of the next character.
    if (Pattern[I] == Escape && I + 1 < Pattern.size() && (Pattern[I + 1] == u'_' || Pattern[I + 1] == u'%')) {
      R += u'[';
      R += Pattern[I + 1];
      R += u']';
      // Steps over the wildcard just written inside the brackets; otherwise the next round would
      // add it a second time, as a live wildcard.
      ++I;
    } else {
      R += Pattern[I];
    }
  }
  return R;
}

// Removes the identifier quotes from a name and returns an unquoted or empty name as it is. The
// Microsoft column query uses it because LIKE compares with the bare names stored in the system
// tables.
UnicodeString TZDbLibBaseDatabaseMetadata::DecomposeObjectString(const UnicodeString& Value) {
  if (Value.empty()) return Value;
  auto Convertor = GetIdentifierConvertor();
  return Convertor->IsQuoted(Value) ? Convertor->ExtractQuote(Value) : Value;
}

// Maps a name from the copy lists to the column name the server uses. On Microsoft servers
// PKTABLE_CAT loses its last 4 characters and becomes PKTABLE_QUALIFIER, and TABLE_SCHEM loses 6
// and becomes TABLE_OWNER. The other names, and every name on Sybase, are returned unchanged.
UnicodeString TZDbLibBaseDatabaseMetadata::SourceName(const char16_t* Name) const {
  const UnicodeString N = Name;
  if (!IsMsSql()) return N;
  if (EndsWith(N, UnicodeString(u"_CAT"))) return N.substr(0, N.size() - 4) + u"_QUALIFIER";
  if (EndsWith(N, UnicodeString(u"_SCHEM"))) return N.substr(0, N.size() - 6) + u"_OWNER";
  return N;
}

// The first result set of an executed statement, past the counts of any
// statements before it (nullptr when it has none).
Ref<IZResultSet> TZDbLibBaseDatabaseMetadata::FirstResultSet(const Ref<IZPreparedStatement>& Statement) {
  // A false answer means the first result is an update count and not a set of rows. The loop then
  // steps on until a result set turns up or the count is -1, which marks the end of the results;
  // without the -1 test, a statement that returns no rows at all would keep it running forever.
  if (!Statement->ExecutePrepared())
    while (!Statement->GetMoreResults() && Statement->GetUpdateCount() != -1) {
    }
  return Statement->GetResultSet();
}

// Prepares and runs a catalog call. The answer can be nullptr when the procedure returned no
// result set, so callers test it before reading.
Ref<IZResultSet> TZDbLibBaseDatabaseMetadata::Query(const TZCatalogCall& Call) {
  return FirstResultSet(Call.Prepare(*GetConnection()));
}

// Connects the shared row copier to this driver: the copier asks for a column by its name in the
// copy list, and this class answers with the server's name for it.
class TZDbLibBaseDatabaseMetadata::TCatalogRows : public TZCatalogResultSetRows {
 public:
  TCatalogRows(IZResultSet& Source, const TZDbLibBaseDatabaseMetadata& Metadata)
      : TZCatalogResultSetRows(Source), FMetadata(Metadata) {}

 protected:
  UnicodeString NameOf(const TZCatalogSource& Column) override { return FMetadata.SourceName(Column.Name); }

 private:
  // A reference is enough, since the reader is a local of CopyRows and lives no longer than that
  // call on the same metadata object.
  const TZDbLibBaseDatabaseMetadata& FMetadata;
};

// Translates the two coded kinds of catalog value. ODBC type codes go through
// ConvertODBCToSqlType, whose answer also depends on the connection's code page setting; procedure
// column kinds go through the small tables below; a code of any other kind is returned as it came.
std::int16_t TZDbLibBaseDatabaseMetadata::ConvertCatalogCode(TZCatalogCopyKind Kind, std::int16_t Code) {
  if (Kind == cckSqlType) return static_cast<std::int16_t>(ConvertODBCToSqlType(Code, ConSettings()->CPType));
  if (Kind != cckProcedureColumnType) return Code;
  // Microsoft and Sybase read the ODBC parameter kinds 0 and 1 apart.
  static const std::int16_t Ms[6] = {0, 1, 2, 0, 2, 4};
  // The tables differ only at code 0, which stays 0 for Microsoft and becomes 1 for Sybase. For
  // both, 3 becomes 0, 4 becomes 2 and 5 becomes 4.
  static const std::int16_t Syb[6] = {1, 1, 2, 0, 2, 4};
  // The range test runs before the table is indexed, so a negative code, or one above 5, gives 0
  // instead of reading outside the table.
  return Code >= 0 && Code <= 5 ? (IsMsSql() ? Ms : Syb)[Code] : 0;
}

// Copies a server result into a new virtual result set of the given layout and closes the source.
// It does not rewind: Answer does that for plain listings, and methods that edit the rows
// afterwards rewind for themselves.
Ref<IZVirtualResultSet> TZDbLibBaseDatabaseMetadata::CopyRows(const Ref<IZResultSet>& Source,
                                                              const TZMetadataColumnDefs& Layout,
                                                              const TZCatalogColumnCopies& Copies) {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(Layout);
  // Without a result set the caller still gets a valid answer with all its columns and no rows.
  if (!Source) return Result;
  TCatalogRows Rows(*Source, *this);
  CopyCatalogRows(Rows, *Result, Copies);
  // The rows are now held in Result, so the source can go. It has to be closed here because a
  // caller may send its next query on the same connection, as the Sybase column listing does with
  // CompleteColumns.
  Source->Close();
  return Result;
}

// The whole path of a plain listing: run the call, copy its rows, and leave the cursor before the
// first row, where a caller's first Next expects it.
Ref<IZVirtualResultSet> TZDbLibBaseDatabaseMetadata::Answer(const TZCatalogCall& Call,
                                                            const TZMetadataColumnDefs& Layout,
                                                            const TZCatalogColumnCopies& Copies) {
  Ref<IZVirtualResultSet> Result = CopyRows(Query(Call), Layout, Copies);
  Result->BeforeFirst();
  return Result;
}

// Fills the answer from the constant list, one inserted row for each type, without asking the
// server.
Ref<IZResultSet> TZDbLibBaseDatabaseMetadata::UncachedGetTableTypes() {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableTypeColumnsDynArray());
  for (const char16_t* Type : TableTypes) {
    Result->MoveToInsertRow();
    Result->UpdateString(1, Type);
    Result->InsertRow();
  }
  Result->BeforeFirst();
  return Ref<IZResultSet>(Result);
}

Ref<IZResultSet> TZDbLibBaseDatabaseMetadata::UncachedGetTablePrivileges(const UnicodeString& Catalog,
                                                                         const UnicodeString& SchemaPattern,
                                                                         const UnicodeString& TableNamePattern) {
  static const TZCatalogColumnCopies Copies = {
      {1, u"TABLE_CAT", cckText}, {2, u"TABLE_SCHEM", cckText}, {3, u"TABLE_NAME", cckText}, {4, u"GRANTOR", cckText},
      {5, u"GRANTEE", cckText},   {6, u"PRIVILEGE", cckText},   {7, u"IS_GRANTABLE", cckText}};
  // The two procedures take the same three arguments in opposite order: table, owner, catalog for
  // Microsoft, and catalog, schema, table for Sybase. The arguments are positional, so swapping
  // them would raise no error here and would merely search for the wrong names.
  const TZCatalogCall Call =
      IsMsSql() ? TZCatalogCall{u"exec sp_table_privileges", {ComposeObjectString(TableNamePattern),
                                                               ComposeObjectString(SchemaPattern),
                                                               ComposeObjectString(Catalog)}}
                : TZCatalogCall{u"exec sp_jdbc_gettableprivileges", {ComposeObjectString(Catalog),
                                                                      ComposeObjectString(SchemaPattern),
                                                                      ComposeObjectString(TableNamePattern)}};
  return Answer(Call, TablePrivColumnsDynArray(), Copies);
}

Ref<IZResultSet> TZDbLibBaseDatabaseMetadata::UncachedGetColumnPrivileges(const UnicodeString& Catalog,
                                                                          const UnicodeString& Schema,
                                                                          const UnicodeString& Table,
                                                                          const UnicodeString& ColumnNamePattern) {
  static const TZCatalogColumnCopies Copies = {
      {1, u"TABLE_CAT", cckText}, {2, u"TABLE_SCHEM", cckText}, {3, u"TABLE_NAME", cckText}, {4, u"COLUMN_NAME", cckText},
      {5, u"GRANTOR", cckText},   {6, u"GRANTEE", cckText},     {7, u"PRIVILEGE", cckText},  {8, u"IS_GRANTABLE", cckText}};
  // Microsoft's procedure takes the table first, Sybase's the catalog first, and the column
  // pattern comes last in both. For Sybase an empty column pattern is sent as '%', so that it
  // matches every column.
  const TZCatalogCall SQL =
      IsMsSql() ? TZCatalogCall{u"exec " + GetSP_Prefix(Catalog, Schema) + u"sp_column_privileges", {ComposeObjectString(Table), ComposeObjectString(Schema), ComposeObjectString(Catalog),
                              ComposeObjectString(ColumnNamePattern)}}
                : TZCatalogCall{u"exec sp_jdbc_getcolumnprivileges", {ComposeObjectString(Catalog), ComposeObjectString(Schema), ComposeObjectString(Table),
                              ComposeObjectString(ColumnNamePattern, u"'%'")}};
  return Answer(SQL, TableColPrivColumnsDynArray(), Copies);
}

Ref<IZResultSet> TZDbLibBaseDatabaseMetadata::UncachedGetVersionColumns(const UnicodeString& Catalog,
                                                                        const UnicodeString& Schema,
                                                                        const UnicodeString& Table) {
  const bool Ms = IsMsSql();
  // Not static, unlike the other lists in this class, because the source names depend on the
  // server family of this object. Microsoft's LENGTH fills both column 5 and column 6, where
  // Sybase has a separate source for each.
  const TZCatalogColumnCopies Copies = {{1, u"SCOPE", cckSmall},
                                             {2, u"COLUMN_NAME", cckText},
                                             {3, u"DATA_TYPE", cckSqlType},
                                             {4, u"TYPE_NAME", cckText},
                                             {5, Ms ? u"LENGTH" : u"COLUMN_SIZE", cckInt},
                                             {6, Ms ? u"LENGTH" : u"BUFFER_LENGTH", cckInt},
                                             {7, Ms ? u"SCALE" : u"DECIMAL_DIGITS", cckSmall},
                                             {8, u"PSEUDO_COLUMN", cckSmall}};
  // The 'V' asks sp_special_columns for the columns the server changes whenever a row is updated;
  // the procedure can also report the columns that best identify a row. Sybase has a procedure of
  // its own for this, which needs no such switch.
  const TZCatalogCall SQL =
      Ms ? TZCatalogCall{u"exec sp_special_columns", {ComposeObjectString(Table), ComposeObjectString(Schema), ComposeObjectString(Catalog), u"'V'"}}
         : TZCatalogCall{u"exec sp_jdbc_getversioncolumns", {ComposeObjectString(Catalog), ComposeObjectString(Schema), ComposeObjectString(Table)}};
  return Answer(SQL, TableColVerColumnsDynArray(), Copies);
}

// The flags syscolumns gives each column, keyed by owner, table and column:
// patterns may match columns of several tables and owners, and a row is
// completed only from its own column's entry.
void TZDbLibBaseDatabaseMetadata::CompleteColumns(IZVirtualResultSet& Result, const UnicodeString& SQL,
                                                  const std::vector<TZCatalogArgument>& Values,
                                                  bool MsSql) {
  struct TFlags {
    bool AutoIncrement = false;
    bool Computed = false;
    std::int16_t Type = 0;
  };
  std::map<std::tuple<UnicodeString, UnicodeString, UnicodeString>, TFlags> Flags;
  // When the query yields no result set, the map stays empty and the rows below keep the values
  // they already have.
  if (Ref<IZResultSet> Rows = FirstResultSet(PrepareWithValues(*GetConnection(), SQL, Values))) {
    while (Rows->Next()) {
      TFlags F;
      // Bit 0x80 of the status marks an identity column: a status of 0x88 masks to 0x80 and sets
      // the flag, 0x08 masks to 0 and does not.
      F.AutoIncrement = (Rows->GetSmallByName(u"status") & 0x80) != 0;
      // The family test must come first: the Sybase query does not select iscomputed, and asking a
      // row for a column it lacks would fail.
      F.Computed = MsSql && Rows->GetIntByName(u"iscomputed") != 0;
      F.Type = Rows->GetSmallByName(u"type");
      // The key is schema, table, column, in the order in which the lookup below reads columns 2,
      // 3 and 4 of the result. Both sides have to change together, or no row would find its flags.
      Flags[{Rows->GetStringByName(u"sname"), Rows->GetStringByName(u"tname"), Rows->GetStringByName(u"name")}] = F;
    }
    Rows->Close();
  }
  Result.BeforeFirst();
  while (Result.Next()) {
    auto It = Flags.find({Result.GetString(2), Result.GetString(3), Result.GetString(4)});
    // A row with no entry is left exactly as it was copied, since flags must not be guessed for
    // it.
    if (It == Flags.end()) continue;
    const TFlags& F = It->second;
    const bool Writable = !F.AutoIncrement && !F.Computed;
    Result.UpdateBoolean(19, F.AutoIncrement);
    // For Microsoft the caller has already set column 21 from the server's type, so here it can
    // only be withdrawn: a null becomes false, and so does the value of a computed column. For
    // Sybase nothing was set before, and the value comes from the type alone, false for image and
    // text.
    if (MsSql)
      Result.UpdateBoolean(21, !Result.IsNull(21) && Result.GetBoolean(21) && !F.Computed);
    else
      Result.UpdateBoolean(21, F.Type != tdsImage && F.Type != tdsText);
    // An identity or computed column cannot be assigned by the client, so columns 22 and 23 turn
    // false for it and column 24, their opposite, turns true. The three are set together so that
    // they never contradict each other.
    Result.UpdateBoolean(22, Writable);
    Result.UpdateBoolean(23, Writable);
    Result.UpdateBoolean(24, !Writable);
    // An identity column is reported as nullable whatever the procedure said. Column 11 holds the
    // code and column 18 the text of the same fact, so both are changed: 1 is the code NullableOf
    // gives for "YES".
    if (F.AutoIncrement) {
      Result.UpdateSmall(11, 1);
      Result.UpdateString(18, u"YES");
    }
    Result.UpdateRow();
  }
  // Leaves the cursor before the first row. The Sybase listing returns the result straight after
  // this call and relies on it.
  Result.BeforeFirst();
}

// ---------------------------------------------------------------------------
// TZMsSqlDatabaseMetadata
// ---------------------------------------------------------------------------

Ref<IZDatabaseInfo> TZMsSqlDatabaseMetadata::CreateDatabaseInfo() {
  return MakeRef<TZMsSqlDatabaseInfo>(this);
}

Ref<IZResultSet> TZMsSqlDatabaseMetadata::UncachedGetProcedures(const UnicodeString& Catalog,
                                                                const UnicodeString& SchemaPattern,
                                                                const UnicodeString& ProcedureNamePattern) {
  // The catalog appears twice: in the prefix it selects the database whose procedure runs, and as
  // the last argument it filters the rows.
  const TZCatalogCall SQL = TZCatalogCall{u"exec " + GetSP_Prefix(Catalog, SchemaPattern) + u"sp_stored_procedures", {ComposeObjectString(ProcedureNamePattern), ComposeObjectString(SchemaPattern),
                                    ComposeObjectString(Catalog)}};
  Ref<IZVirtualResultSet> Result = CopyRows(Query(SQL), ProceduresColumnsDynArray(), ProcedureCopies());
  Result->BeforeFirst();
  while (Result->Next()) {
    // The shared list has no source for column 8, so every row gets the constant 0 here; the
    // Sybase method copies PROCEDURE_TYPE instead.
    Result->UpdateSmall(8, 0);
    Result->UpdateRow();
  }
  Result->BeforeFirst();
  return Result;
}

Ref<IZResultSet> TZMsSqlDatabaseMetadata::UncachedGetProcedureColumns(const UnicodeString& Catalog,
                                                                      const UnicodeString& SchemaPattern,
                                                                      const UnicodeString& ProcedureNamePattern,
                                                                      const UnicodeString& ColumnNamePattern) {
  // A copy, not a reference: the next line changes an entry, and the shared list also serves the
  // Sybase method.
  TZCatalogColumnCopies Copies = ProcedureColumnCopies();
  // Position 11 is the entry for target column 12. Microsoft's IS_NULLABLE is a text and not a
  // number, so the kind of conversion changes along with the source name.
  Copies[11] = {12, u"IS_NULLABLE", cckNullableText};
  return Answer(TZCatalogCall{u"exec " + GetSP_Prefix(Catalog, SchemaPattern) + u"sp_sproc_columns", {ComposeObjectString(ProcedureNamePattern), ComposeObjectString(SchemaPattern),
                            ComposeObjectString(Catalog), ComposeObjectString(ColumnNamePattern)}},
                ProceduresColColumnsDynArray(), Copies);
}

Ref<IZResultSet> TZMsSqlDatabaseMetadata::UncachedGetTables(const UnicodeString& Catalog,
                                                            const UnicodeString& SchemaPattern,
                                                            const UnicodeString& TableNamePattern,
                                                            const TStringDynArray& Types) {
  // Builds a list such as 'TABLE','VIEW': each type is quoted, with a comma between them and none
  // in front of the first. No types at all leave the list empty.
  UnicodeString TypeList;
  for (const UnicodeString& T : Types) {
    if (!TypeList.empty()) TypeList += u",";
    TypeList += SQLQuotedStr(T, u'\'');
  }
  // sp_tables expects its type filter as one string that contains the quoted names, so the whole
  // list makes one argument and not one for each type.
  const TZCatalogArgument TypeArg = CatalogNameArgument(TypeList);
  // The table and schema are patterns and have their escaped wildcards converted; the catalog is a
  // plain name and is passed without that step.
  return Answer(TZCatalogCall{u"exec sp_tables", {ComposeObjectString(ConvertEscapes(TableNamePattern)),
                                             ComposeObjectString(ConvertEscapes(SchemaPattern)),
                                             ComposeObjectString(Catalog), TypeArg}},
                TableColumnsDynArray(), TableCopies());
}

Ref<IZResultSet> TZMsSqlDatabaseMetadata::UncachedGetSchemas() {
  // The names come from a direct query and not from a catalog procedure. The loop below reads them
  // by position, so the alias plays no part in the copy.
  Ref<IZResultSet> Source = Query(TZCatalogCall{u"select name as TABLE_OWNER from sysusers where islogin = 1", {}});
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(SchemaColumnsDynArray());
  // The test of Source covers a query without a result set: the loop is skipped, and the method
  // returns an empty list.
  while (Source && Source->Next()) {
    Result->MoveToInsertRow();
    Result->UpdateString(1, Source->GetString(1));
    Result->InsertRow();
  }
  if (Source) Source->Close();
  Result->BeforeFirst();
  return Result;
}

Ref<IZResultSet> TZMsSqlDatabaseMetadata::UncachedGetCatalogs() {
  // No other method shares this mapping, so its one-entry list is written in place: DATABASE_NAME
  // fills the only column copied.
  return Answer(TZCatalogCall{u"exec sp_databases", {}}, CatalogColumnsDynArray(), {{1, u"DATABASE_NAME", cckText}});
}

// Lists columns in two passes. sp_columns supplies the rows, which are copied by hand here because
// several values need more than a plain copy; then CompleteColumns adds what only syscolumns
// knows, such as the identity and computed flags.
Ref<IZResultSet> TZMsSqlDatabaseMetadata::UncachedGetColumns(const UnicodeString& Catalog,
                                                             const UnicodeString& SchemaPattern,
                                                             const UnicodeString& TableNamePattern,
                                                             const UnicodeString& ColumnNamePattern) {
  const TZCatalogCall SQL = TZCatalogCall{u"exec " + GetSP_Prefix(Catalog, SchemaPattern) + u"sp_columns", {ComposeObjectString(ConvertEscapes(TableNamePattern)),
                                    ComposeObjectString(ConvertEscapes(SchemaPattern)), ComposeObjectString(Catalog),
                                    ComposeObjectString(ConvertEscapes(ColumnNamePattern))}};
  Ref<IZResultSet> Source = Query(SQL);
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColColumnsDynArray());
  const TZControlsCodePage CPType = ConSettings()->CPType;
  // Supports gives an empty reference when the connection is not a DB-Library one. In that case,
  // or with another provider, SS_DATA_TYPE is not read and column 21 stays null, which
  // CompleteColumns turns into false for the rows it matches.
  auto Connection = Supports<IZDBLibConnection>(GetConnection());
  const bool MsProvider = Connection && Connection->GetProvider() == dpMsSQL;
  // Counts the rows so that the second query can be skipped when there is nothing to complete.
  int Rows = 0;
  while (Source && Source->Next()) {
    ++Rows;
    Result->MoveToInsertRow();
    Result->UpdateString(1, Source->GetStringByName(u"TABLE_QUALIFIER"));
    Result->UpdateString(2, Source->GetStringByName(u"TABLE_OWNER"));
    Result->UpdateString(3, Source->GetStringByName(u"TABLE_NAME"));
    const UnicodeString Column = Source->GetStringByName(u"COLUMN_NAME");
    Result->UpdateString(4, Column);
    const TZSQLType T = ConvertODBCToSqlType(Source->GetSmallByName(u"DATA_TYPE"), CPType);
    const UnicodeString N = UpperAscii(Source->GetStringByName(u"TYPE_NAME"));
    // The ODBC code alone is too coarse for three types, so the upper-cased type name refines it.
    // A uniqueidentifier arriving as bytes becomes stGUID, a double whose type name begins with
    // MONEY becomes stCurrency (rfind from position 0 tests only the start), and a string whose
    // type is exactly DATE becomes stDate. Each rule also checks the converted type, so a name
    // alone changes nothing.
    TZSQLType Type = T;
    if (T == stBytes && N == u"UNIQUEIDENTIFIER") Type = stGUID;
    else if (T == stDouble && N.rfind(u"MONEY", 0) == 0) Type = stCurrency;
    else if (T == stString && N == u"DATE") Type = stDate;
    // A type with no counterpart leaves column 5 null rather than storing the code of stUnknown.
    if (Type != stUnknown) Result->UpdateSmall(5, static_cast<std::int16_t>(Type));
    Result->UpdateString(6, N);
    Result->UpdateInt(7, Source->GetIntByName(u"LENGTH"));
    Result->UpdateInt(8, Source->GetIntByName(u"LENGTH"));
    Result->UpdateInt(9, Source->GetIntByName(u"SCALE"));
    Result->UpdateInt(10, Source->GetSmallByName(u"RADIX"));
    // Read once and used twice, so that the code in column 11 and the text in column 18 start from
    // the same value.
    const UnicodeString IsNullable = Source->GetStringByName(u"IS_NULLABLE");
    Result->UpdateSmall(11, NullableOf(IsNullable));
    Result->UpdateString(12, Source->GetStringByName(u"REMARKS"));
    Result->UpdateString(13, Source->GetStringByName(u"COLUMN_DEF"));
    Result->UpdateInt(14, Source->GetSmallByName(u"SQL_DATA_TYPE"));
    Result->UpdateInt(15, Source->GetSmallByName(u"SQL_DATETIME_SUB"));
    Result->UpdateInt(16, Source->GetIntByName(u"CHAR_OCTET_LENGTH"));
    Result->UpdateInt(17, Source->GetIntByName(u"ORDINAL_POSITION"));
    Result->UpdateString(18, IsNullable);
    Result->UpdateBoolean(20, GetIdentifierConvertor()->IsCaseSensitive(Column));
    if (MsProvider) {
      const std::int16_t SSType = Source->GetSmallByName(u"SS_DATA_TYPE");
      // Image and text columns get false here. CompleteColumns later reads this value back and may
      // still turn it to false for a computed column.
      Result->UpdateBoolean(21, SSType != tdsImage && SSType != tdsText);
    }
    Result->InsertRow();
  }
  // Must come before CompleteColumns, which sends another query on the same connection.
  if (Source) Source->Close();
  if (Rows > 0) {
    // In this query the LIKE clauses name the escape character themselves, so the patterns are
    // passed without ConvertEscapes. With "/", the pattern "my/_tab" matches only the name my_tab.
    const UnicodeString Escape = GetDatabaseInfo()->GetSearchStringEscape();
    const TZCatalogArgument Table = ComposeObjectString(DecomposeObjectString(TableNamePattern));
    const TZCatalogArgument Schema = ComposeObjectString(DecomposeObjectString(SchemaPattern));
    // The placeholder is the text that stands for the argument in the SQL; the values themselves
    // travel separately in the list at the end of the call.
    const UnicodeString T = Table.Placeholder(), S = Schema.Placeholder();
    // Each pattern is used twice in the SQL, once for LIKE and once for the null test, so each
    // argument is listed twice, in the order of the text: table, table, schema, schema. An
    // argument that is null matches every name through its "is null" half, because LIKE with null
    // is never true. The condition number=0 leaves out the entries that belong to procedures.
    CompleteColumns(*Result,
                    u"select c.colid, c.name, c.type, c.prec, c.scale, c.colstat, c.status, c.iscomputed, "
                    u"o.name as tname, s.name as sname from syscolumns c inner join sys.sysobjects o on "
                    u"(o.id = c.id) inner join sys.schemas s on (o.uid = s.schema_id) where c.number=0 and (o.name "
                    u"like " + T + u" escape '" + Escape + u"' or (" + T + u" is null)) and (s.name like " +
                        S + u" escape '" + Escape + u"' or (" + S + u" is null)) order by colid",
                    {Table, Table, Schema, Schema}, true);
  }
  Result->BeforeFirst();
  return Result;
}

Ref<IZResultSet> TZMsSqlDatabaseMetadata::UncachedGetPrimaryKeys(const UnicodeString& Catalog,
                                                                 const UnicodeString& Schema,
                                                                 const UnicodeString& Table) {
  // sp_pkeys takes its arguments from the innermost name outwards: table, owner, catalog.
  return Answer(TZCatalogCall{u"exec sp_pkeys", {ComposeObjectString(Table), ComposeObjectString(Schema), ComposeObjectString(Catalog)}},
                PrimaryKeyColumnsDynArray(), PrimaryKeyCopies());
}

Ref<IZResultSet> TZMsSqlDatabaseMetadata::UncachedGetImportedKeys(const UnicodeString& Catalog,
                                                                  const UnicodeString& Schema,
                                                                  const UnicodeString& Table) {
  // Imported keys are those of the given table as the referencing side, so the table goes in as
  // the foreign half and the primary half stays open.
  return UncachedGetCrossReference(u"", u"", u"", Catalog, Schema, Table);
}

Ref<IZResultSet> TZMsSqlDatabaseMetadata::UncachedGetExportedKeys(const UnicodeString& Catalog,
                                                                  const UnicodeString& Schema,
                                                                  const UnicodeString& Table) {
  // The mirror image of the imported keys: the table is the referenced side, and the foreign half
  // stays open.
  return UncachedGetCrossReference(Catalog, Schema, Table, u"", u"", u"");
}

Ref<IZResultSet> TZMsSqlDatabaseMetadata::UncachedGetCrossReference(
    const UnicodeString& PrimaryCatalog, const UnicodeString& PrimarySchema, const UnicodeString& PrimaryTable,
    const UnicodeString& ForeignCatalog, const UnicodeString& ForeignSchema, const UnicodeString& ForeignTable) {
  // One sp_fkeys call serves this method and both the imported and the exported keys. The primary
  // half comes before the foreign half, and each is ordered table, owner, catalog.
  Ref<IZVirtualResultSet> Result =
      Answer(TZCatalogCall{u"exec sp_fkeys", {ComposeObjectString(PrimaryTable), ComposeObjectString(PrimarySchema),
                                         ComposeObjectString(PrimaryCatalog), ComposeObjectString(ForeignTable),
                                         ComposeObjectString(ForeignSchema), ComposeObjectString(ForeignCatalog)}},
             CrossRefColumnsDynArray(), KeyCopies(false));
  // Answer has already put the cursor before the first row, so the loop can start at once. It sets
  // column 14, which the short Microsoft key list does not fill, to 0 in every row, and the cursor
  // is then rewound for the caller.
  while (Result->Next()) {
    Result->UpdateSmall(14, 0);
    Result->UpdateRow();
  }
  Result->BeforeFirst();
  return Result;
}

Ref<IZResultSet> TZMsSqlDatabaseMetadata::UncachedGetIndexInfo(const UnicodeString& Catalog,
                                                               const UnicodeString& Schema,
                                                               const UnicodeString& Table, bool Unique,
                                                               bool Approximate) {
  // The '%' accepts an index of any name. 'Y' limits the answer to unique indexes. 'Q' takes
  // cardinality and page counts only where they are readily available, while 'E' asks for exact
  // figures and can cost the server more work.
  return Answer(TZCatalogCall{u"exec sp_statistics", {ComposeObjectString(Table), ComposeObjectString(Schema),
                                                 ComposeObjectString(Catalog), u"'%'", Unique ? u"'Y'" : u"'N'",
                                                 Approximate ? u"'Q'" : u"'E'"}},
                IndexInfoColumnsDynArray(), IndexCopies(true));
}

Ref<IZResultSet> TZMsSqlDatabaseMetadata::UncachedGetTypeInfo() {
  // Called without an argument, sp_datatype_info lists all data types of the server.
  return Answer(TZCatalogCall{u"exec sp_datatype_info", {}}, TypeInfoColumnsDynArray(), TypeInfoCopies(true));
}

// ---------------------------------------------------------------------------
// TZSybaseDatabaseMetadata
// ---------------------------------------------------------------------------

Ref<IZDatabaseInfo> TZSybaseDatabaseMetadata::CreateDatabaseInfo() {
  return MakeRef<TZSybaseDatabaseInfo>(this);
}

// Like DecomposeObjectString, it returns the bare name for a quoted one and everything else
// unchanged. The test for empty comes first, so the convertor is never asked about an empty name.
UnicodeString TZSybaseDatabaseMetadata::RemoveQuotesFromIdentifier(const UnicodeString& Value) {
  auto Convertor = GetIdentifierConvertor();
  return !Value.empty() && Convertor->IsQuoted(Value) ? Convertor->ExtractQuote(Value) : Value;
}

Ref<IZResultSet> TZSybaseDatabaseMetadata::UncachedGetProcedures(const UnicodeString& Catalog,
                                                                 const UnicodeString& SchemaPattern,
                                                                 const UnicodeString& ProcedureNamePattern) {
  // Works on a copy because an entry is appended. Sybase supplies PROCEDURE_TYPE for column 8, so
  // no second pass over the rows is needed, unlike in the Microsoft method.
  TZCatalogColumnCopies Copies = ProcedureCopies();
  Copies.push_back({8, u"PROCEDURE_TYPE", cckSmall});
  return Answer(TZCatalogCall{u"exec sp_jdbc_stored_procedures", {ComposeObjectString(Catalog),
                                                             ComposeObjectString(SchemaPattern),
                                                             ComposeObjectString(ProcedureNamePattern)}},
                ProceduresColumnsDynArray(), Copies);
}

Ref<IZResultSet> TZSybaseDatabaseMetadata::UncachedGetTables(const UnicodeString& Catalog,
                                                             const UnicodeString& SchemaPattern,
                                                             const UnicodeString& TableNamePattern,
                                                             const TStringDynArray& Types) {
  UnicodeString TypeList;
  for (const UnicodeString& T : Types) {
    if (!TypeList.empty()) TypeList += u",";
    TypeList += SQLQuotedStr(T, u'\'');
  }
  // This procedure and sp_jdbc_columns take the name first and the catalog third; the other
  // sp_jdbc procedures called with names here begin with the catalog.
  return Answer(TZCatalogCall{u"exec sp_jdbc_tables", {ComposeObjectString(TableNamePattern),
                                                  ComposeObjectString(SchemaPattern), ComposeObjectString(Catalog),
                                                  ComposeObjectString(TypeList)}},
                TableColumnsDynArray(), TableCopies());
}

Ref<IZResultSet> TZSybaseDatabaseMetadata::UncachedGetSchemas() {
  // The source name is used as written: for Sybase, SourceName does not rewrite TABLE_SCHEM.
  return Answer(TZCatalogCall{u"exec sp_jdbc_getschemas", {}}, SchemaColumnsDynArray(), {{1, u"TABLE_SCHEM", cckText}});
}

Ref<IZResultSet> TZSybaseDatabaseMetadata::UncachedGetCatalogs() {
  return Answer(TZCatalogCall{u"exec sp_jdbc_getcatalogs", {}}, CatalogColumnsDynArray(), {{1, u"TABLE_CAT", cckText}});
}

Ref<IZResultSet> TZSybaseDatabaseMetadata::UncachedGetColumns(const UnicodeString& Catalog,
                                                              const UnicodeString& SchemaPattern,
                                                              const UnicodeString& TableNamePattern,
                                                              const UnicodeString& ColumnNamePattern) {
  // Both arguments are kept in variables because they are used twice: in the procedure call, and
  // as values of the syscolumns query that completes its rows.
  const TZCatalogArgument Table = ComposeObjectString(RemoveQuotesFromIdentifier(TableNamePattern));
  const TZCatalogArgument Schema = ComposeObjectString(RemoveQuotesFromIdentifier(SchemaPattern));
  const TZCatalogCall SQL =
      TZCatalogCall{u"exec " + GetSP_Prefix(Catalog, SchemaPattern) + u"sp_jdbc_columns", {Table, Schema, ComposeObjectString(RemoveQuotesFromIdentifier(Catalog)),
              ComposeObjectString(RemoveQuotesFromIdentifier(ColumnNamePattern))}};
  // Only columns 1 to 18 come from the procedure. The flags from column 19 on are added by
  // CompleteColumns, which may also overwrite columns 11 and 18.
  static const TZCatalogColumnCopies Copies = {
      {1, u"TABLE_CAT", cckText},        {2, u"TABLE_SCHEM", cckText},        {3, u"TABLE_NAME", cckText},
      {4, u"COLUMN_NAME", cckText},      {5, u"DATA_TYPE", cckSqlType},      {6, u"TYPE_NAME", cckText},
      {7, u"COLUMN_SIZE", cckInt},       {8, u"BUFFER_LENGTH", cckInt},       {9, u"DECIMAL_DIGITS", cckInt},
      {10, u"NUM_PREC_RADIX", cckSmall}, {11, u"NULLABLE", cckSmall},         {12, u"REMARKS", cckText},
      {13, u"COLUMN_DEF", cckText},      {14, u"SQL_DATA_TYPE", cckSmall},    {15, u"SQL_DATETIME_SUB", cckSmall},
      {16, u"CHAR_OCTET_LENGTH", cckInt}, {17, u"ORDINAL_POSITION", cckInt},  {18, u"IS_NULLABLE", cckText}};
  // CopyRows rather than Answer: CompleteColumns still has to edit the rows, and it rewinds the
  // result itself.
  Ref<IZVirtualResultSet> Result = CopyRows(Query(SQL), TableColColumnsDynArray(), Copies);
  // The text and the list of values grow together: each placeholder added to Where has its
  // argument at the same position in Values, and a new condition has to extend both.
  UnicodeString Where = u" where o.name like " + Table.Placeholder();
  std::vector<TZCatalogArgument> Values = {Table};
  // Without a schema pattern the condition is left out altogether, so tables of every owner match;
  // the owner is still part of the key, which keeps tables of the same name apart.
  if (!SchemaPattern.empty()) {
    Where += u" and user_name(o.uid) like " + Schema.Placeholder();
    Values.push_back(Schema);
  }
  // The aliases name, tname and sname are the names under which CompleteColumns reads its key, so
  // they must stay as they are. The final false tells it that this query has no iscomputed column.
  CompleteColumns(*Result,
                  u"select c.colid, c.name, c.type, c.prec, c.scale, c.status, o.name as tname, user_name(o.uid) as "
                  u"sname from syscolumns c inner join sysobjects o on (o.id = c.id)" +
                      Where + u" order by colid",
                  Values, false);
  return Result;
}

Ref<IZResultSet> TZSybaseDatabaseMetadata::UncachedGetPrimaryKeys(const UnicodeString& Catalog,
                                                                  const UnicodeString& Schema,
                                                                  const UnicodeString& Table) {
  // The order is catalog, schema, table, the reverse of Microsoft's sp_pkeys.
  return Answer(TZCatalogCall{u"exec sp_jdbc_primarykey", {ComposeObjectString(RemoveQuotesFromIdentifier(Catalog)),
                            ComposeObjectString(RemoveQuotesFromIdentifier(Schema)),
                            ComposeObjectString(RemoveQuotesFromIdentifier(Table))}},
                PrimaryKeyColumnsDynArray(), PrimaryKeyCopies());
}

Ref<IZResultSet> TZSybaseDatabaseMetadata::UncachedGetImportedKeys(const UnicodeString& Catalog,
                                                                   const UnicodeString& Schema,
                                                                   const UnicodeString& Table) {
  // Sybase has separate procedures for imported and exported keys, so the cross reference call is
  // not reused as it is for Microsoft. The long key list also copies DEFERRABILITY into column 14.
  return Answer(TZCatalogCall{u"exec sp_jdbc_importkey", {ComposeObjectString(Catalog), ComposeObjectString(Schema), ComposeObjectString(Table)}},
                ImportedKeyColumnsDynArray(), KeyCopies(true));
}

Ref<IZResultSet> TZSybaseDatabaseMetadata::UncachedGetExportedKeys(const UnicodeString& Catalog,
                                                                   const UnicodeString& Schema,
                                                                   const UnicodeString& Table) {
  return Answer(TZCatalogCall{u"exec sp_jdbc_exportkey", {ComposeObjectString(Catalog), ComposeObjectString(Schema), ComposeObjectString(Table)}},
                ExportedKeyColumnsDynArray(), KeyCopies(true));
}

Ref<IZResultSet> TZSybaseDatabaseMetadata::UncachedGetIndexInfo(const UnicodeString& Catalog,
                                                                const UnicodeString& Schema,
                                                                const UnicodeString& Table, bool Unique,
                                                                bool Approximate) {
  // The two switches are sent as '1' and '0', where Microsoft's procedure takes letters, and there
  // is no argument for an index name.
  return Answer(TZCatalogCall{u"exec sp_jdbc_getindexinfo", {ComposeObjectString(Catalog), ComposeObjectString(Schema),
                                                        ComposeObjectString(Table), Unique ? u"'1'" : u"'0'",
                                                        Approximate ? u"'1'" : u"'0'"}},
                IndexInfoColumnsDynArray(), IndexCopies(false));
}

Ref<IZResultSet> TZSybaseDatabaseMetadata::UncachedGetProcedureColumns(const UnicodeString& Catalog,
                                                                       const UnicodeString& SchemaPattern,
                                                                       const UnicodeString& ProcedureNamePattern,
                                                                       const UnicodeString& ColumnNamePattern) {
  // Uses the shared list unchanged: Sybase delivers NULLABLE as a number, so column 12 needs no
  // conversion from text.
  return Answer(TZCatalogCall{u"exec sp_jdbc_getprocedurecolumns", {ComposeObjectString(Catalog), ComposeObjectString(SchemaPattern),
                            ComposeObjectString(ProcedureNamePattern), ComposeObjectString(ColumnNamePattern)}},
                ProceduresColColumnsDynArray(), ProcedureColumnCopies());
}

Ref<IZResultSet> TZSybaseDatabaseMetadata::UncachedGetCrossReference(
    const UnicodeString& PrimaryCatalog, const UnicodeString& PrimarySchema, const UnicodeString& PrimaryTable,
    const UnicodeString& ForeignCatalog, const UnicodeString& ForeignSchema, const UnicodeString& ForeignTable) {
  // The primary half comes first, as in sp_fkeys, but inside each half the order is catalog,
  // schema, table.
  return Answer(TZCatalogCall{u"exec sp_jdbc_getcrossreferences", {ComposeObjectString(PrimaryCatalog), ComposeObjectString(PrimarySchema),
                            ComposeObjectString(PrimaryTable), ComposeObjectString(ForeignCatalog),
                            ComposeObjectString(ForeignSchema), ComposeObjectString(ForeignTable)}},
                CrossRefColumnsDynArray(), KeyCopies(true));
}

Ref<IZResultSet> TZSybaseDatabaseMetadata::UncachedGetUDTs(const UnicodeString& Catalog,
                                                           const UnicodeString& SchemaPattern,
                                                           const UnicodeString& TypeNamePattern,
                                                           const TIntegerDynArray& Types) {
  // Builds the filter from the numeric type codes, each in quotes: the codes 2000 and 2002 give
  // '2000','2002'.
  UnicodeString TypeList;
  for (int T : Types) {
    if (!TypeList.empty()) TypeList += u",";
    const std::string N = std::to_string(T);
    // The digits and a minus sign are plain ASCII, so widening the text character by character
    // gives the same text in UTF-16.
    TypeList += u"'" + UnicodeString(N.begin(), N.end()) + u"'";
  }
  static const TZCatalogColumnCopies Copies = {{1, u"TYPE_CAT", cckText},   {2, u"TYPE_SCHEM", cckText},
                                                    {3, u"TYPE_NAME", cckText},  {4, u"JAVA_CLASS", cckText},
                                                    {5, u"DATA_TYPE", cckSqlType}, {6, u"REMARKS", cckText}};
  // Empty schema and type name patterns are sent as '%' and so match everything, while an empty
  // catalog or type list uses the default text of ComposeObjectString.
  return Answer(TZCatalogCall{u"exec sp_jdbc_getudts", {ComposeObjectString(Catalog),
                                                   ComposeObjectString(SchemaPattern, u"'%'"),
                                                   ComposeObjectString(TypeNamePattern, u"'%'"),
                                                   ComposeObjectString(TypeList)}},
                UDTColumnsDynArray(), Copies);
}

Ref<IZResultSet> TZSybaseDatabaseMetadata::UncachedGetTypeInfo() {
  // Passing false selects the unmodified list, which reads FIXED_PREC_SCALE under its own name.
  return Answer(TZCatalogCall{u"exec sp_jdbc_datatype_info", {}}, TypeInfoColumnsDynArray(), TypeInfoCopies(false));
}

}  // namespace tmx
