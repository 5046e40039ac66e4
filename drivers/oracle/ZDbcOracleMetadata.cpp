/*
 * Answers metadata questions about an Oracle database by querying its data dictionary views and
 * reshaping the rows into the library's common column layouts. Name patterns become SQL
 * conditions, and an empty condition drops out of the WHERE clause. Where a select list already
 * follows the target layout, the rows are copied across; columns, indexes and procedures need
 * translated values, so their rows are built one at a time. Procedure arguments may take several
 * queries, because a name can mean a routine or a package, and a helper struct carries the state
 * from one query to the next.
 */
#include "drivers/oracle/ZDbcOracleMetadata.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "drivers/oracle/ZDbcOracleUtils.h"
#include "src/core/ZEncoding.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

// Folds only the ASCII letters a to z, whose capitals lie 32 code points lower; any other
// character passes through unchanged, whatever the locale.
UnicodeString Upper(const UnicodeString& S) {
  UnicodeString R = S;
  for (char16_t& C : R)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
  return R;
}

// Decimal digits are plain ASCII, so reading them as UTF-8 cannot fail or change them.
UnicodeString Num(long long N) {
  return ZRawToUnicode(std::to_string(N), zCP_UTF8);
}

// The non-empty conditions joined by " AND ", after Prefix.
UnicodeString Joined(const std::vector<UnicodeString>& Conditions, const UnicodeString& Prefix) {
  UnicodeString Result;
  for (const UnicodeString& C : Conditions) {
    if (C.empty()) continue;
    // Result is empty only until the first condition is added, so the prefix appears once and just
    // when it is needed. With the prefix " Where ", the conditions {"", "A", "B"} give " Where A
    // AND B", and a list of empty ones gives an empty string, so the query runs unfiltered.
    Result += Result.empty() ? Prefix : UnicodeString(u" AND ");
    Result += C;
  }
  return Result;
}

// For a query that has no WHERE of its own yet.
UnicodeString CreateWhere(const std::vector<UnicodeString>& Conditions) {
  return Joined(Conditions, u" Where ");
}

// For a query that already ends inside a WHERE clause: the text starts with " AND ", so it can
// only follow an existing condition.
UnicodeString CreateExtraWhere(const std::vector<UnicodeString>& Conditions) {
  return Joined(Conditions, u" AND ");
}

// One kind of object that the table list can return. Name is both compared with the types a caller
// asks for and returned as a table type. Select ends before any WHERE, and the two column fields
// name the view's real columns, because a WHERE clause cannot use the select list's aliases.
struct TZTableKind {
  const char16_t* Name;
  const char16_t* Select;
  const char16_t* NameColumn;
  const char16_t* OwnerColumn;
};

// The selects are joined by UNION, so they must keep the same number, order and types of columns.
// The order of the entries is also the order in which the table types are returned.
constexpr TZTableKind TableKinds[] = {
    {u"TABLE",
     u"SELECT NULL AS TABLE_CAT, OWNER AS TABLE_SCHEM, TABLE_NAME, 'TABLE' AS TABLE_TYPE, NULL AS REMARKS FROM "
     u"SYS.ALL_TABLES",
     u"TABLE_NAME", u"OWNER"},
    {u"SYNONYM",
     u"SELECT NULL AS TABLE_CAT, OWNER AS TABLE_SCHEM, SYNONYM_NAME AS TABLE_NAME, 'SYNONYM' AS TABLE_TYPE, NULL AS "
     u"REMARKS FROM SYS.ALL_SYNONYMS",
     u"SYNONYM_NAME", u"OWNER"},
    {u"VIEW",
     u"SELECT NULL AS TABLE_CAT, OWNER AS TABLE_SCHEM, VIEW_NAME AS TABLE_NAME, 'VIEW' AS TABLE_TYPE, NULL AS "
     u"REMARKS FROM SYS.ALL_VIEWS",
     u"VIEW_NAME", u"OWNER"},
    {u"SEQUENCE",
     u"SELECT NULL AS TABLE_CAT, SEQUENCE_OWNER AS TABLE_SCHEM, SEQUENCE_NAME AS TABLE_NAME, 'SEQUENCE' AS "
     u"TABLE_TYPE, NULL AS REMARKS FROM SYS.ALL_SEQUENCES",
     u"SEQUENCE_NAME", u"SEQUENCE_OWNER"},
};

}  // namespace

// ---------------------------------------------------------------------------
// TZOracleDatabaseInfo
// ---------------------------------------------------------------------------

namespace {

// Designated initializers must stand in the order in which TZDatabaseCapabilities declares its
// members, so a new entry has to go in its proper place. A member not named here takes its
// default.
constexpr TZDatabaseCapabilities OracleCapabilities{
    .DatabaseProductName = u"Oracle",
    .DriverName = u"Tramontix Database Connectivity Driver for Oracle",
    .SupportsGroupByBeyondSelect = true,
    .SupportsIntegrityEnhancementFacility = true,
    .SupportsSchemasInDataManipulation = true,
    .SupportsSchemasInProcedureCalls = true,
    .SupportsSchemasInTableDefinitions = true,
    .SupportsSchemasInIndexDefinitions = true,
    .SupportsSchemasInPrivilegeDefinitions = true,
    .SupportsSelectForUpdate = true,
    .SupportsStoredProcedures = true,
    .SupportsSubqueriesInComparisons = true,
    .SupportsSubqueriesInExists = true,
    .SupportsSubqueriesInIns = true,
    .SupportsSubqueriesInQuantifieds = true,
    .SupportsCorrelatedSubqueries = true,
    .SupportsUnion = true,
    .SupportsUnionAll = true,
    .SupportsOpenStatementsAcrossCommit = false,
    .SupportsOpenStatementsAcrossRollback = false,
    .SupportsDataManipulationTransactionsOnly = true,
    .SupportsArrayBindings = true,
    .MaxBinaryLiteralLength = 1000,
    .MaxCharLiteralLength = 2000,
    .MaxColumnNameLength = 30,
    .MaxColumnsInIndex = 32,
    .MaxColumnsInTable = 1000,
    .MaxSchemaNameLength = 30,
    .MaxProcedureNameLength = 30,
    .MaxRowSize = 2000,
    .MaxStatementLength = 65535,
    .MaxTableNameLength = 30,
    .MaxUserNameLength = 30,
    .StoresUpperCaseIdentifiers = true,
    .StoresMixedCaseIdentifiers = false,
    .StoresMixedCaseQuotedIdentifiers = true,
    .SchemaTerm = u"schema",
    .ProcedureTerm = u"procedure",
    .CatalogTerm = u"",
    .CatalogSeparator = u"",
    .SQLKeywords =
        u"ACCESS,ADD,AUDIT,CLUSTER,COMMENT,COMPRESS,CONNECT,DATE,EXCLUSIVE,FILE,IDENTIFIED,IMMEDIATE,"
        u"INCREMENT,INITIAL,INTERSECT,LEVEL,LOCK,LONG,MAXEXTENTS,MINUS,MODE,NOAUDIT,NOCOMPRESS,NOWAIT,"
        u"OFFLINE,ONLINE,PCTFREE,PRIOR",
    .NumericFunctions =
        u"ABS,ACOS,ASIN,ATAN,ATAN2,CEILING,COS,EXP,FLOOR,LOG,LOG10,MOD,PI,POWER,ROUND,SIGN,SIN,SQRT,TAN,"
        u"TRUNCATE",
    .StringFunctions = u"ASCII,CHAR,CONCAT,LCASE,LENGTH,LTRIM,REPLACE,RTRIM,SOUNDEX,SUBSTRING,UCASE",
    .SystemFunctions = u"USER",
    .TimeDateFunctions = u"CURDATE,CURTIME,DAYOFMONTH,HOUR,MINUTE,MONTH,NOW,SECOND,YEAR",
    .SearchStringEscape = u"//",
    .ExtraNameCharacters = u"$#",
};

}  // namespace

TZOracleDatabaseInfo::TZOracleDatabaseInfo(TZAbstractDatabaseMetadata* Metadata)
    : TZAbstractDatabaseInfo(Metadata, OracleCapabilities) {}

// The answer depends on the client library, not on the server, and needs a live connection object:
// without metadata or a connection it is false. The comparison is strict, so a client version of
// exactly 10000000 also gives false.
bool TZOracleDatabaseInfo::SupportsNonEscapedSearchStrings() {
  Ref<IZConnection> Connection = FMetadata ? FMetadata->GetConnection() : nullptr;
  return Connection && Connection->GetClientVersion() > 10000000;
}

// ---------------------------------------------------------------------------
// TZOracleDatabaseMetadata
// ---------------------------------------------------------------------------

Ref<IZDatabaseInfo> TZOracleDatabaseMetadata::CreateDatabaseInfo() {
  return MakeRef<TZOracleDatabaseInfo>(this);
}

// The statement is a temporary that this method lets go as soon as it returns, so the result set
// itself has to keep alive whatever it still reads from. Each call uses a new statement and does
// not disturb a result set opened by an earlier one.
Ref<IZResultSet> TZOracleDatabaseMetadata::Query(const UnicodeString& SQL) {
  return GetConnection()->CreateStatement()->ExecuteQuery(SQL);
}

// Builds one select for each kind asked for and joins them with UNION, so a single query covers
// them. Types {"table", "view"} give two selects, each filtered by the same two patterns. The
// catalog is ignored, as the selects return NULL for it.
Ref<IZResultSet> TZOracleDatabaseMetadata::UncachedGetTables(const UnicodeString&, const UnicodeString& SchemaPattern,
                                                             const UnicodeString& TableNamePattern,
                                                             const TStringDynArray& Types) {
  // An empty list of types means every kind. The caller's spelling is upper-cased first because
  // the kind names are in capitals, so "view" finds VIEW.
  auto Included = [&](const char16_t* Kind) {
    if (Types.empty()) return true;
    return std::any_of(Types.begin(), Types.end(), [&](const UnicodeString& T) { return Upper(T) == Kind; });
  };
  UnicodeString SQL;
  for (const TZTableKind& Kind : TableKinds) {
    if (!Included(Kind.Name)) continue;
    if (!SQL.empty()) SQL += u" UNION ";
    // The filter is added to each select separately, since a WHERE clause applies only to its own
    // branch of a UNION and the column names differ between the views.
    SQL += Kind.Select + CreateWhere({ConstructNameCondition(SchemaPattern, Kind.OwnerColumn),
                                      ConstructNameCondition(TableNamePattern, Kind.NameColumn)});
  }
  // No kind asked for is one of the four: no rows.
  if (SQL.empty()) return Ref<IZResultSet>(ConstructVirtualResultSet(TableColumnsDynArray()));
  return CopyToVirtualResultSet(Query(SQL), ConstructVirtualResultSet(TableColumnsDynArray()));
}

// In Oracle a schema belongs to a user of the same name, so the list of users serves as the list
// of schemas.
Ref<IZResultSet> TZOracleDatabaseMetadata::UncachedGetSchemas() {
  return CopyToVirtualResultSet(Query(u"SELECT USERNAME AS TABLE_SCHEM FROM SYS.ALL_USERS"),
                                ConstructVirtualResultSet(SchemaColumnsDynArray()));
}

// Needs no query: the rows come from the same table that drives UncachedGetTables, so the types
// listed here are the ones that method can find.
Ref<IZResultSet> TZOracleDatabaseMetadata::UncachedGetTableTypes() {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableTypeColumnsDynArray());
  for (const TZTableKind& Kind : TableKinds) {
    Result->MoveToInsertRow();
    Result->UpdateString(1, Kind.Name);
    Result->InsertRow();
  }
  // Inserting leaves the cursor among the new rows; rewinding lets the caller's first Next reach
  // the first one.
  Result->BeforeFirst();
  return Ref<IZResultSet>(Result);
}

Ref<IZResultSet> TZOracleDatabaseMetadata::UncachedGetColumns(const UnicodeString&, const UnicodeString& SchemaPattern,
                                                              const UnicodeString& TableNamePattern,
                                                              const UnicodeString& ColumnNamePattern) {
  // The loop below reads these columns by position, from OWNER as 1 to COLUMN_ID as 10. A column
  // added anywhere but at the end shifts the numbers there.
  const UnicodeString SQL =
      u"SELECT OWNER, TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE,  "
      u"DATA_DEFAULT, COLUMN_ID FROM SYS.ALL_TAB_COLUMNS" +
      CreateWhere({ConstructNameCondition(SchemaPattern, u"OWNER"),
                   ConstructNameCondition(TableNamePattern, u"TABLE_NAME"),
                   ConstructNameCondition(ColumnNamePattern, u"COLUMN_NAME")}) +
      u" order by COLUMN_ID";
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColColumnsDynArray());
  Ref<IZResultSet> Rows = Query(SQL);
  // Without connection settings the types are mapped for UTF-16 controls and a character counts as
  // one byte. The lower bound of 1 keeps a code page with no width set from turning the string
  // sizes below into zero.
  const TZControlsCodePage CPType = FConSettings ? FConSettings->CPType : cCP_UTF16;
  const int Width =
      FConSettings && FConSettings->ClientCodePage ? std::max(FConSettings->ClientCodePage->CharWidth, 1) : 1;
  while (Rows->Next()) {
    const UnicodeString TypeName = Rows->GetString(4);
    const int Length = Rows->GetInt(5);
    const int Precision = Rows->GetInt(6);
    const int Scale = Rows->GetInt(7);
    const TZSQLType Type = ConvertOracleTypeToSQLType(TypeName, Precision, Scale, CPType);
    // For strings and bytes the declared length is the meaningful size; for other types it is the
    // precision. The flag decides what goes into column 7 and whether column 9 gets a scale.
    const bool Sized = Type == stString || Type == stUnicodeString || Type == stBytes;
    Result->MoveToInsertRow();
    Result->UpdateString(2, Rows->GetString(1));
    Result->UpdateString(3, Rows->GetString(2));
    Result->UpdateString(4, Rows->GetString(3));
    Result->UpdateSmall(5, static_cast<std::int16_t>(Type));
    Result->UpdateString(6, TypeName);
    Result->UpdateInt(7, Sized ? Length : Precision);
    // Column 8 is the buffer size and column 16 the size of the data alone, so for strings the
    // buffer has room for one more unit. With Length 20 and Width 4, a stString gets 81 and 80; a
    // stUnicodeString gets 42 and 40, at two bytes a character. Bytes need no extra room, and
    // other types take the fixed size of their SQL type.
    if (Type == stString)
      Result->UpdateInt(8, Width * Length + 1);
    else if (Type == stUnicodeString)
      Result->UpdateInt(8, (Length + 1) * 2);
    else if (Type == stBytes)
      Result->UpdateInt(8, Length);
    else
      Result->UpdateInt(8, ZSQLTypeToBuffSize(Type));
    if (!Sized) Result->UpdateInt(9, Scale);
    if (Type == stString) Result->UpdateInt(16, Width * Length);
    if (Type == stUnicodeString) Result->UpdateInt(16, Length * 2);
    if (Type == stBytes) Result->UpdateInt(16, Length);
    // Only "N" counts as not null; any other value is reported as nullable. Columns 11 and 18
    // state the same fact as a number and as a word, so both are taken from this one flag.
    const bool NotNull = Upper(Rows->GetString(8)) == u"N";
    Result->UpdateSmall(11, NotNull ? ntNoNulls : ntNullable);
    Result->UpdateString(18, NotNull ? u"NO" : u"YES");
    // A column without a default leaves 13 unset, which keeps it apart from one whose default is
    // an empty text.
    if (!Rows->IsNull(9)) Result->UpdateString(13, Rows->GetString(9));
    Result->UpdateInt(17, Rows->GetInt(10));
    Result->UpdateBoolean(20, GetIdentifierConvertor()->IsCaseSensitive(Rows->GetString(3)));
    Result->UpdateBoolean(21, true);
    // A BFILE column holds just a locator to a file outside the database, and the file's content
    // cannot be changed through it, so flags 22 and 24 are turned round for this type.
    const bool IsFile = TypeName == u"BFILE";
    Result->UpdateBoolean(22, !IsFile);
    Result->UpdateBoolean(23, true);
    Result->UpdateBoolean(24, IsFile);
    Result->InsertRow();
  }
  Rows->Close();
  Result->BeforeFirst();
  // Set after the last insert, so the caller gets a finished set that it can read but not edit.
  Result->SetConcurrency(rcReadOnly);
  return Ref<IZResultSet>(Result);
}

Ref<IZResultSet> TZOracleDatabaseMetadata::UncachedGetTablePrivileges(const UnicodeString&,
                                                                      const UnicodeString& SchemaPattern,
                                                                      const UnicodeString& TableNamePattern) {
  // The aliases rename the view's columns to the names of the target layout, so the rows can be
  // copied without translation.
  const UnicodeString SQL =
      u"SELECT NULL AS TABLE_CAT, TABLE_SCHEMA AS TABLE_SCHEM, TABLE_NAME, GRANTOR, GRANTEE, PRIVILEGE, GRANTABLE AS "
      u"IS_GRANTABLE FROM SYS.ALL_TAB_PRIVS " +
      CreateWhere({ConstructNameCondition(SchemaPattern, u"TABLE_SCHEMA"),
                   ConstructNameCondition(TableNamePattern, u"TABLE_NAME")});
  return CopyToVirtualResultSet(Query(SQL), ConstructVirtualResultSet(TablePrivColumnsDynArray()));
}

Ref<IZResultSet> TZOracleDatabaseMetadata::UncachedGetColumnPrivileges(const UnicodeString&,
                                                                       const UnicodeString& Schema,
                                                                       const UnicodeString& Table,
                                                                       const UnicodeString& ColumnNamePattern) {
  const UnicodeString SQL =
      u"SELECT NULL AS TABLE_CAT, TABLE_SCHEMA AS TABLE_SCHEM, TABLE_NAME, COLUMN_NAME, GRANTOR, GRANTEE, PRIVILEGE, "
      u"GRANTABLE AS IS_GRANTABLE FROM SYS.ALL_COL_PRIVS" +
      CreateWhere({ConstructNameCondition(Schema, u"TABLE_SCHEMA"), ConstructNameCondition(Table, u"TABLE_NAME"),
                   ConstructNameCondition(ColumnNamePattern, u"COLUMN_NAME")});
  return CopyToVirtualResultSet(Query(SQL), ConstructVirtualResultSet(TableColPrivColumnsDynArray()));
}

Ref<IZResultSet> TZOracleDatabaseMetadata::UncachedGetPrimaryKeys(const UnicodeString&, const UnicodeString& Schema,
                                                                  const UnicodeString& Table) {
  // Constraint names are unique only within a schema, so the join compares the owner as well as
  // the name; otherwise equally named constraints of two schemas would mix their columns. Sorting
  // by POSITION returns the columns of a composite key in key order.
  const UnicodeString SQL =
      u"SELECT NULL AS TABLE_CAT, A.OWNER AS TABLE_SCHEM, A.TABLE_NAME, B.COLUMN_NAME, B.POSITION AS KEY_SEQ, "
      u"A.INDEX_NAME AS PK_NAME FROM ALL_CONSTRAINTS A, ALL_CONS_COLUMNS B WHERE A.CONSTRAINT_TYPE = 'P' AND "
      u"A.CONSTRAINT_NAME = B.CONSTRAINT_NAME AND A.OWNER = B.OWNER" +
      CreateExtraWhere({ConstructNameCondition(Schema, u"A.OWNER"), ConstructNameCondition(Table, u"A.TABLE_NAME")}) +
      u" ORDER BY A.INDEX_NAME, B.POSITION";
  return CopyToVirtualResultSet(Query(SQL), ConstructVirtualResultSet(PrimaryKeyColumnsDynArray()));
}

// Shared by the three foreign key questions, which differ in the names they fill in, the sort
// order and the column layout. An empty name adds no condition, so that side of the relation stays
// open. The query starts at the foreign key's columns, follows R_OWNER and R_CONSTRAINT_NAME to
// the primary key, then fetches that key's columns. The CASE turns the delete rule into a number:
// 'CASCADE' gives 0, 'SET NULL' gives 2, and an unlisted rule gives 7. Oracle has no update rule,
// hence the NULL.
Ref<IZResultSet> TZOracleDatabaseMetadata::InternalGetCrossReference(
    const UnicodeString& PrimarySchema, const UnicodeString& PrimaryTable, const UnicodeString& ForeignSchema,
    const UnicodeString& ForeignTable, const UnicodeString& OrderBy, const TZMetadataColumnDefs& ColumnsDefs) {
  UnicodeString SQL =
      u"select null as PKTABLE_CAT, ACPK.OWNER as PKTABLE_SCHEM, ACPK.TABLE_NAME as PKTABLE_NAME, CCPK.COLUMN_NAME as "
      u"PKCOLUMN_NAME, null as FKTABLE_CAT, ACFK.OWNER as FKTABLE_SCHEM, ACFK.TABLE_NAME as FKTABLE_NAME, "
      u"CCFK.COLUMN_NAME as FKCOLUMN_NAME, CCFK.POSITION as KEY_SEQ, null as UPDATE_RULE, case ACFK.DELETE_RULE   "
      u"when 'RESTRICT' then 1  when 'NO ACTION' then 3  when 'CASCADE' then 0  when 'SET DEFAULT' then 4  when 'SET "
      u"NULL' then 2  else 7 end as DELETE_RULE, ACFK.CONSTRAINT_NAME as FK_NAME, ACPK.CONSTRAINT_NAME as PK_NAME, "
      u"case ACFK.DEFERRABLE  when 'NOT DEFERRABLE' then 7  else 5 end as DEFERRABILITY from ALL_CONS_COLUMNS CCFK "
      u"join ALL_CONSTRAINTS ACFK on ACFK.OWNER = CCFK.OWNER and ACFK.CONSTRAINT_NAME = CCFK.CONSTRAINT_NAME join "
      u"ALL_CONSTRAINTS ACPK on ACPK.OWNER = ACFK.R_OWNER and ACPK.CONSTRAINT_NAME = ACFK.R_CONSTRAINT_NAME join "
      u"ALL_CONS_COLUMNS CCPK ON CCPK.OWNER = ACPK.OWNER and CCPK.CONSTRAINT_NAME = ACPK.CONSTRAINT_NAME where "
      u"ACFK.CONSTRAINT_TYPE='R' and ACPK.CONSTRAINT_TYPE='P'";
  const std::pair<const char16_t*, const UnicodeString*> Conditions[] = {{u"ACPK.OWNER", &PrimarySchema},
                                                                         {u"ACPK.TABLE_NAME", &PrimaryTable},
                                                                         {u"ACFK.OWNER", &ForeignSchema},
                                                                         {u"ACFK.TABLE_NAME", &ForeignTable}};
  for (const auto& [Column, Name] : Conditions) {
    // The names here are exact, not patterns, so their wildcards are escaped first. Otherwise the
    // underscore in MY_TAB would stand for any character and also match a table called MYXTAB.
    const UnicodeString Condition = ConstructNameCondition(AddEscapeCharToWildcards(*Name), Column);
    if (!Condition.empty()) SQL += u" and " + Condition;
  }
  SQL += OrderBy;
  return CopyToVirtualResultSet(Query(SQL), ConstructVirtualResultSet(ColumnsDefs));
}

// Fixes the foreign side and leaves the primary side open, which finds the keys that this table
// refers to. The rows are sorted by the table referred to.
Ref<IZResultSet> TZOracleDatabaseMetadata::UncachedGetImportedKeys(const UnicodeString&, const UnicodeString& Schema,
                                                                   const UnicodeString& Table) {
  return InternalGetCrossReference(u"", u"", Schema, Table, u"order by ACPK.OWNER, ACPK.TABLE_NAME, CCPK.POSITION",
                                   ImportedKeyColumnsDynArray());
}

// The mirror of UncachedGetImportedKeys: the primary side is fixed, which finds the tables that
// refer to this one, sorted by those tables.
Ref<IZResultSet> TZOracleDatabaseMetadata::UncachedGetExportedKeys(const UnicodeString&, const UnicodeString& Schema,
                                                                   const UnicodeString& Table) {
  return InternalGetCrossReference(Schema, Table, u"", u"", u"order by ACFK.OWNER, ACFK.TABLE_NAME, CCFK.POSITION",
                                   ExportedKeyColumnsDynArray());
}

Ref<IZResultSet> TZOracleDatabaseMetadata::UncachedGetCrossReference(
    const UnicodeString&, const UnicodeString& PrimarySchema, const UnicodeString& PrimaryTable, const UnicodeString&,
    const UnicodeString& ForeignSchema, const UnicodeString& ForeignTable) {
  return InternalGetCrossReference(PrimarySchema, PrimaryTable, ForeignSchema, ForeignTable,
                                   u"order by ACFK.OWNER, ACFK.TABLE_NAME, CCFK.POSITION", CrossRefColumnsDynArray());
}

// Filters by the owner of the table rather than of the index, because an index may lie in another
// schema than its table. The last parameter is unnamed and has no effect on the query.
Ref<IZResultSet> TZOracleDatabaseMetadata::UncachedGetIndexInfo(const UnicodeString&, const UnicodeString& Schema,
                                                                const UnicodeString& Table, bool Unique, bool) {
  UnicodeString SQL =
      u"SELECT A.OWNER, A.TABLE_NAME, A.UNIQUENESS,  A.INDEX_NAME, B.COLUMN_POSITION, B.COLUMN_NAME, B.DESCEND FROM "
      u"ALL_INDEXES A, ALL_IND_COLUMNS B WHERE A.OWNER=B.INDEX_OWNER AND A.INDEX_NAME=B.INDEX_NAME AND "
      u"A.TABLE_OWNER=B.TABLE_OWNER AND A.TABLE_NAME=B.TABLE_NAME" +
      CreateExtraWhere(
          {ConstructNameCondition(Schema, u"A.TABLE_OWNER"), ConstructNameCondition(Table, u"A.TABLE_NAME")});
  if (Unique) SQL += u" AND A.UNIQUENESS='UNIQUE'";
  // Descending order puts 'UNIQUE' before 'NONUNIQUE', so unique indexes come first. Sorting then
  // by index name and column position keeps the columns of one index together and in order.
  SQL += u" ORDER BY A.UNIQUENESS DESC, A.INDEX_NAME, B.COLUMN_POSITION";
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(IndexInfoColumnsDynArray());
  Ref<IZResultSet> Rows = Query(SQL);
  while (Rows->Next()) {
    Result->MoveToInsertRow();
    Result->UpdateString(2, Rows->GetString(1));
    Result->UpdateString(3, Rows->GetString(2));
    // The column holds the opposite of the dictionary's word: it is false for 'UNIQUE' and true
    // for anything else.
    Result->UpdateBoolean(4, Upper(Rows->GetString(3)) != u"UNIQUE");
    Result->UpdateString(6, Rows->GetString(4));
    Result->UpdateSmall(7, 3);
    Result->UpdateSmall(8, Rows->GetSmall(5));
    Result->UpdateString(9, Rows->GetString(6));
    Result->UpdateString(10, Rows->GetString(7) == u"ASC" ? u"A" : u"D");
    Result->UpdateInt(11, 0);
    Result->UpdateInt(12, 0);
    Result->InsertRow();
  }
  Rows->Close();
  Result->BeforeFirst();
  Result->SetConcurrency(rcReadOnly);
  return Ref<IZResultSet>(Result);
}

Ref<IZResultSet> TZOracleDatabaseMetadata::UncachedGetProcedures(const UnicodeString&,
                                                                 const UnicodeString& SchemaPattern,
                                                                 const UnicodeString& ProcedureNamePattern) {
  // The condition 1=1 is true for every row; it is there so that each filter below can simply be
  // added with AND, whether or not another one came before it.
  UnicodeString SQL =
      u"select NULL AS PROCEDURE_CAT, OWNER AS PROCEDURE_SCHEM, OBJECT_NAME, PROCEDURE_NAME AS PROCEDURE_NAME, "
      u"OVERLOAD AS PROCEDURE_OVERLOAD, OBJECT_TYPE AS PROCEDURE_TYPE FROM ALL_PROCEDURES WHERE 1=1";
  for (const UnicodeString& Condition :
       {ConstructNameCondition(ProcedureNamePattern,
                               u"decode(procedure_name,null,object_name,object_name||'.'||procedure_name)"),
        ConstructNameCondition(SchemaPattern, u"owner")})
    if (!Condition.empty()) SQL += u" AND " + Condition;
  // The decode gives 0 for the current user's own objects and 1 for others, so one's own
  // procedures come first.
  SQL += u" ORDER BY decode(owner,user,0,1),owner,object_name,procedure_name,overload";
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(ProceduresColumnsDynArray());
  Ref<IZResultSet> Rows = Query(SQL);
  Ref<IZIdentifierConvertor> Convertor = GetIdentifierConvertor();
  while (Rows->Next()) {
    Result->MoveToInsertRow();
    Result->UpdateString(2, Rows->GetString(2));
    // The package and its member are quoted separately, so the dot between them remains a
    // separator and does not become part of one quoted name.
    UnicodeString Name = Convertor->Quote(Rows->GetString(3));
    if (!Rows->IsNull(4) && !Rows->GetString(4).empty()) Name += u"." + Convertor->Quote(Rows->GetString(4));
    Result->UpdateString(3, Name);
    if (!Rows->IsNull(5)) Result->UpdateString(4, Rows->GetString(5));
    const UnicodeString Kind = Rows->GetString(6);
    // The type is that of the object, so a member of a package, whose object is the package, gets
    // 0 even when it is a function.
    Result->UpdateSmall(8, Kind == u"FUNCTION" ? 2 : Kind == u"PROCEDURE" ? 1 : 0);
    Result->InsertRow();
  }
  Rows->Close();
  Result->BeforeFirst();
  Result->SetConcurrency(rcReadOnly);
  return Ref<IZResultSet>(Result);
}

namespace {

// The working state of one procedure-columns question.
struct TZProcedureColumnsReader {
  TZOracleDatabaseMetadata* Metadata;
  // Condition and Query wrap the metadata object's own methods, so this struct can build filters
  // and run SQL without being a member of that class.
  std::function<UnicodeString(const UnicodeString&, const UnicodeString&)> Condition;
  std::function<Ref<IZResultSet>(const UnicodeString&)> Query;
  Ref<IZIdentifierConvertor> Convertor;
  TZControlsCodePage CPType;
  Ref<IZVirtualResultSet> Result;
  // SchemaName limits the owner in ColumnSQL. UncachedGetProcedureColumns clears it when the name
  // turns out to be a package.
  UnicodeString ProcedureNamePattern, SchemaName;
  // Names given out so far for the whole question, across procedures and overloads, so that no two
  // rows of the result share a name.
  std::vector<UnicodeString> UsedNames;
  // ColumnSQL sets both from the name asked for, and InsertRow overwrites them with the values of
  // the current row. A caller that wants to know how the name was split must read them before any
  // row is inserted.
  UnicodeString PackageCompare, ObjectName;

  // Builds the argument query for a name that can be read in two ways. "PKG.RUN" matches object
  // RUN in package PKG, or anything in a package called RUN, as when the first part is really a
  // schema; a plain "RUN" matches a standalone routine RUN or the members of a package RUN. Op
  // chooses the rows: ">" takes the arguments, "=" the return value, which Oracle keeps at
  // position 0. Only the first dot splits the name.
  UnicodeString ColumnSQL(const UnicodeString& ProcName, const char16_t* Op) {
    UnicodeString C1, C2, C3;
    const std::size_t Dot = ProcName.find(u'.');
    if (Dot != UnicodeString::npos) {
      const UnicodeString Package = ProcName.substr(0, Dot), Member = ProcName.substr(Dot + 1);
      C1 = Condition(Package, u"package_name");
      C2 = Condition(Member, u"object_name");
      C3 = Condition(Member, u"package_name");
      PackageCompare = u"= '" + Convertor->ExtractQuote(Package) + u"'";
      ObjectName = Convertor->ExtractQuote(Member);
    } else {
      C1 = u"package_name IS NULL";
      C2 = Condition(ProcName, u"object_name");
      C3 = Condition(ProcName, u"package_name");
      PackageCompare = u"IS NULL";
      ObjectName = Convertor->ExtractQuote(ProcName);
    }
    // A bare "%" or an empty part has no condition: it matches every name.
    if (C2.empty()) C2 = u"1=1";
    if (C3.empty()) C3 = u"1=1";
    // AND binds tighter than OR, so the first two conditions form one reading and C3 the other.
    // The outer brackets are needed to make the position and owner filters apply to both.
    UnicodeString SQL = u"select * from all_arguments where (" + C1 + u" AND " + C2 + u" OR " + C3 + u")" +
                        u"AND POSITION " + Op + u" 0";
    const UnicodeString Owner = Condition(SchemaName, u"OWNER");
    if (!Owner.empty()) SQL += u" AND " + Owner;
    return SQL + u" ORDER BY POSITION";
  }

  UnicodeString NextName(const UnicodeString& Name, bool NoName, const UnicodeString& RowPackage) {
    // When the question names a whole package, the routine's name is put in front, so argument ID
    // of RUN becomes RUN.ID and does not clash with an ID of another member. This relies on
    // InsertRow having set ObjectName for the current row.
    const UnicodeString Candidate =
        !RowPackage.empty() && RowPackage == ProcedureNamePattern ? ObjectName + u"." + Name : Name;
    auto Used = [&](const UnicodeString& N) { return std::find(UsedNames.begin(), UsedNames.end(), N) != UsedNames.end(); };
    UnicodeString Chosen = Candidate;
    // An unnamed argument always gets a number, a named one only on a clash: a second ReturnValue
    // becomes ReturnValue1, the next ReturnValue2. The loop ends because the list of used names is
    // finite.
    if (NoName || Used(Candidate))
      for (int i = 1;; ++i) {
        Chosen = Candidate + Num(i);
        if (!Used(Chosen)) break;
      }
    UsedNames.push_back(Chosen);
    return Chosen;
  }

  // Reads by column name, because the query is a "select *" whose column order is not fixed here.
  // IsResult marks a row from position 0: it gets a made-up name and the kind pctReturn, whatever
  // its IN_OUT says.
  void InsertRow(IZResultSet* Row, bool IsResult) {
    const UnicodeString Package = Row->GetStringByName(u"PACKAGE_NAME");
    // Both fields must be set before NextName runs below, since it may build the name from
    // ObjectName.
    PackageCompare = Package;
    ObjectName = Row->GetStringByName(u"OBJECT_NAME");
    const UnicodeString Argument = Row->GetStringByName(u"ARGUMENT_NAME");
    const UnicodeString InOut = Row->GetStringByName(u"IN_OUT");
    const int Precision = Row->GetIntByName(u"DATA_PRECISION");
    const int Scale = Row->GetIntByName(u"DATA_SCALE");
    const UnicodeString TypeName = Row->GetStringByName(u"DATA_TYPE");
    Result->MoveToInsertRow();
    Result->UpdateString(3, ObjectName);
    Result->UpdateString(4, IsResult ? NextName(u"ReturnValue", false, Package)
                                     : NextName(Argument, Argument.empty(), Package));
    TZProcedureColumnType Kind = pctReturn;
    if (!IsResult)
      Kind = InOut == u"IN" ? pctIn : InOut == u"OUT" ? pctOut : InOut == u"IN/OUT" ? pctInOut : pctUnknown;
    Result->UpdateSmall(5, static_cast<std::int16_t>(Kind));
    Result->UpdateSmall(6, static_cast<std::int16_t>(ConvertOracleTypeToSQLType(TypeName, Precision, Scale, CPType)));
    Result->UpdateString(7, TypeName);
    Result->UpdateInt(8, Precision);
    Result->UpdateSmall(10, static_cast<std::int16_t>(Scale));
    Result->UpdateSmall(11, 10);
    // The dictionary tells no nullability of arguments.
    Result->UpdateSmall(12, ntNullableUnknown);
    Result->InsertRow();
  }

  // Writes the rows of an open query and closes it. FirstRowRead says that the caller has already
  // stepped onto the first row to inspect it; that row is inserted before Next moves on, or it
  // would be lost. ResultPass says that the rows are return values already. Otherwise a second
  // query fetches those, so a return value follows the arguments.
  void AddColumns(const Ref<IZResultSet>& Rows, bool FirstRowRead, bool ResultPass, const UnicodeString& ProcName) {
    if (FirstRowRead) InsertRow(Rows.get(), ResultPass);
    while (Rows->Next()) InsertRow(Rows.get(), ResultPass);
    Rows->Close();
    if (ResultPass) return;
    Ref<IZResultSet> Results = Query(ColumnSQL(ProcName, u"="));
    while (Results->Next()) InsertRow(Results.get(), true);
    Results->Close();
  }

  // Expands a package into its members. The rows passed in served only to recognise the package
  // and are closed unread. Grouping lists an overloaded member once, which is enough, because the
  // query for its name returns the arguments of all its overloads.
  void GetMoreProcedures(const Ref<IZResultSet>& Rows) {
    Rows->Close();
    UnicodeString SQL = u"select object_name from user_arguments ";
    const UnicodeString Package = Condition(ProcedureNamePattern, u"package_name");
    if (!Package.empty()) SQL += u" WHERE " + Package;
    SQL += u" GROUP BY object_name order by object_name";
    // The names are collected and the list is closed before the queries for the single members
    // start, so the two are not open together.
    std::vector<UnicodeString> Members;
    Ref<IZResultSet> List = Query(SQL);
    while (List->Next()) Members.push_back(List->GetString(1));
    List->Close();
    for (const UnicodeString& Member : Members) {
      const UnicodeString ProcName = ProcedureNamePattern + u"." + Convertor->Quote(Member);
      AddColumns(Query(ColumnSQL(ProcName, u">")), false, false, ProcName);
    }
  }
};

}  // namespace

// Finds out what the name stands for, then lets the reader collect the rows. A non-empty catalog
// is used in place of the schema pattern. The order of the tests matters: a name with a dot is
// queried as it stands, a plain name is checked for being a package, and only when no arguments
// are found does the search turn to return values.
Ref<IZResultSet> TZOracleDatabaseMetadata::UncachedGetProcedureColumns(const UnicodeString& Catalog,
                                                                       const UnicodeString& SchemaPattern,
                                                                       const UnicodeString& ProcedureNamePattern,
                                                                       const UnicodeString&) {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(ProceduresColColumnsDynArray());
  // The values are matched to the reader's fields by position, so a change in the order of its
  // fields must be repeated here.
  TZProcedureColumnsReader R{this,
                             [this](const UnicodeString& P, const UnicodeString& C) {
                               return ConstructNameCondition(P, C);
                             },
                             [this](const UnicodeString& SQL) { return Query(SQL); },
                             GetIdentifierConvertor(),
                             FConSettings ? FConSettings->CPType : cCP_UTF16,
                             Result,
                             ProcedureNamePattern,
                             Catalog.empty() ? SchemaPattern : Catalog,
                             {},
                             {},
                             {}};
  UnicodeString ProcName = ProcedureNamePattern;
  if (!R.SchemaName.empty()) {
    Ref<IZResultSet> Check =
        Query(u"SELECT COUNT(*) FROM ALL_USERS WHERE " + ConstructNameCondition(R.SchemaName, u"username"));
    const int Count = Check->Next() ? Check->GetInt(1) : 0;
    Check->Close();
    // A schema that is no user names the package.
    if (Count <= 0) {
      // With schema PKG, name RUN and no user called PKG, the search goes on for PKG.RUN. The
      // schema is cleared because it would otherwise filter by an owner that does not exist.
      ProcName = R.SchemaName + u"." + ProcedureNamePattern;
      R.SchemaName.clear();
    }
  }
  // Without a name there is nothing to look for, and the caller gets an empty set.
  if (ProcName.empty()) return Ref<IZResultSet>(Result);
  Ref<IZResultSet> Params = Query(R.ColumnSQL(ProcName, u">"));
  // Both fields were set by the ColumnSQL call just above. They show that the name had a dot and a
  // member after it, so the rows can be taken without inspecting the first one.
  if (R.PackageCompare != u"IS NULL" && !R.ObjectName.empty()) {
    R.AddColumns(Params, false, false, ProcName);
  } else if (Params->Next()) {
    // The first row tells which reading matched: if its package has the name asked for, that name
    // is a package and its members are listed one by one. Otherwise it is a standalone routine,
    // and the row already read is passed on with FirstRowRead set.
    if (Params->GetStringByName(u"PACKAGE_NAME") == R.ObjectName)
      R.GetMoreProcedures(Params);
    else
      R.AddColumns(Params, true, false, ProcName);
  } else {
    Params->Close();
    // A function without parameters has no row above position 0, so its return value is looked up
    // directly. The same check for a package follows, and ResultPass keeps AddColumns from running
    // this query again.
    Ref<IZResultSet> Results = Query(R.ColumnSQL(ProcName, u"="));
    if (Results->Next()) {
      if (Results->GetStringByName(u"PACKAGE_NAME") == R.ObjectName)
        R.GetMoreProcedures(Results);
      else
        R.AddColumns(Results, true, true, ProcName);
    } else {
      // Neither arguments nor a return value were found, as for a procedure without parameters, so
      // the result stays empty.
      Results->Close();
    }
  }
  Result->BeforeFirst();
  Result->SetConcurrency(rcReadOnly);
  return Ref<IZResultSet>(Result);
}

}  // namespace tmx
