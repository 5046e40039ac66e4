/*
 * Answers questions about a SQL Anywhere database's tables, columns, keys, procedures and types in
 * fixed column layouts. Most operations call a server procedure: ComposeObjectString prepares the
 * names, Query runs the call, and Answer copies the rows into an in-memory result set. Procedure
 * columns and table columns need work on single rows and run that loop themselves; table columns
 * are then corrected by a second query for computed columns. Copy lists pair a target position
 * with a source column name, so they must change together with the layouts.
 */
#include "drivers/sqlanywhere/ZDbcASAMetadata.h"

#include <map>
#include <tuple>

#include "drivers/sqlanywhere/ZDbcASA.h"
#include "drivers/sqlanywhere/ZDbcASAUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcCatalogCall.h"

namespace tmx {

namespace {

UnicodeString TrimmedLower(const UnicodeString& S) {
  // Characters up to and including the space are cut from both ends, control characters among
  // them, and only A to Z are lowered. " AutoIncrement " gives "autoincrement"; a blank string
  // gives an empty one.
  std::size_t B = 0, E = S.size();
  while (B < E && S[B] <= u' ') ++B;
  while (E > B && S[E - 1] <= u' ') --E;
  UnicodeString R = S.substr(B, E - B);
  for (char16_t& C : R)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  return R;
}

// The three procedures of keys answer the same columns.
const TZCatalogColumnCopies& KeyCopies() {
  // An entry holds the position in the answer, the column name in the procedure's result and the
  // kind of conversion. Positions 1 and 5 are not listed, so nothing is copied into them.
  static const TZCatalogColumnCopies Copies = {
      {2, u"PKTABLE_SCHEM", cckText},  {3, u"PKTABLE_NAME", cckText}, {4, u"PKCOLUMN_NAME", cckText},
      {6, u"FKTABLE_SCHEM", cckText},  {7, u"FKTABLE_NAME", cckText}, {8, u"FKCOLUMN_NAME", cckText},
      {9, u"KEY_SEQ", cckSmall},       {10, u"UPDATE_RULE", cckSmall}, {11, u"DELETE_RULE", cckSmall},
      {12, u"FK_NAME", cckText},       {13, u"PK_NAME", cckText},     {14, u"DEFERRABILITY", cckInt}};
  return Copies;
}

}  // namespace

// ---------------------------------------------------------------------------
// TZASADatabaseInfo
// ---------------------------------------------------------------------------

namespace {

// Designated initialisers must keep the order in which the structure declares its members, and
// members left out keep their defaults. SearchStringEscape is used by this file too:
// ConvertEscapes reads its first character and MarkComputedColumns puts it into an ESCAPE clause,
// so it must not be empty.
constexpr TZDatabaseCapabilities ASACapabilities{
    .DatabaseProductName = u"Sybase ASA",
    .DatabaseProductVersion = u"7.0+",
    .DriverName = u"Tramontix Database Connectivity Driver for Sybase ASA",
    .SupportsMixedCaseQuotedIdentifiers = false,
    .SupportsIntegrityEnhancementFacility = true,
    .SupportsSchemasInDataManipulation = true,
    .SupportsSchemasInProcedureCalls = true,
    .SupportsSchemasInTableDefinitions = true,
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
    .MaxCharLiteralLength = 32768,
    .MaxColumnNameLength = 128,
    .MaxColumnsInIndex = 1000000,
    .MaxColumnsInOrderBy = 1000000,
    .MaxColumnsInSelect = 1000000,
    .MaxColumnsInTable = 1000000,
    .MaxCursorNameLength = 128,
    .MaxSchemaNameLength = 128,
    .MaxProcedureNameLength = 128,
    .MaxTableNameLength = 128,
    .MaxUserNameLength = 30,
    .DoesMaxRowSizeIncludeBlobs = false,
    .NullsAreSortedAtStart = true,
    .UsesLocalFiles = false,
    .StoresMixedCaseQuotedIdentifiers = true,
    .DefaultTransactionIsolation = tiReadUncommitted,
    .SchemaTerm = u"OWNER",
    .ProcedureTerm = u"PROCEDURE",
    .CatalogTerm = u"",
    .CatalogSeparator = u"",
    .SQLKeywords =
        u"add,all,alter,and,any,as,asc,backup,begin,between,bigint,binary,bit,bottom,break,by,call,"
        u"capability,cascade,case,cast,char,char_convert,character,check,checkpoint,close,comment,commit,"
        u"connect,constraint,contains,continue,convert,create,cross,cube,current,cursor,date,dbspace,"
        u"deallocate,dec,decimal,declare,default,delete,deleting,desc,distinct,do,double,drop,dynamic,else,"
        u"elseif,encrypted,end,endif,escape,exception,exec,execute,existing,exists,externlogin,fetch,first,"
        u"float,for,foreign,forward,from,full,goto,grant,group,having,holdlock,identified,if,in,index,inner,"
        u"inout,insensitive,insert,inserting,install,instead,int,integer,integrated,into,iq,is,isolation,"
        u"join,key,left,like,lock,login,long,match,membership,message,mode,modify,natural,new,no,noholdlock,"
        u"not,notify,null,numeric,of,off,on,open,option,options,or,order,others,out,outer,over,passthrough,"
        u"precision,prepare,primary,print,privileges,proc,procedure,publication,raiserror,readtext,real,"
        u"reference,references,release,remote,remove,rename,reorganize,resource,restore,restrict,return,"
        u"revoke,right,rollback,rollup,save,savepoint,schedule,scroll,select,sensitive,session,set,setuser,"
        u"share,smallint,some,sqlcode,sqlstate,start,stop,subtrans,subtransaction,synchronize,syntax_error,"
        u"table,temporary,then,time,timestamp,tinyint,to,top,tran,trigger,truncate,tsequal,union,unique,"
        u"unknown,unsigned,update,updating,user,using,validate,values,varbinary,varchar,variable,varying,"
        u"view,wait,waitfor,when,where,while,with,with_lparen,work,writetext",
    .NumericFunctions =
        u"ABS,ACOS,ASIN,ATAN,ATN2,CEILING,COS,COT,DEGREES,EXP,FLOOR,LOG,LOG10,MOD,PI,POWER,RADIANS,RAND,"
        u"REMAINDER,ROUND,SIGN,SIN,SQRT,TAN,TRUNCATE,TRUNCNUM",
    .StringFunctions =
        u"ASCII,BYTE_LENGTH,BYTE_SUBSTR,CHAR,CHARINDEX,CHAR_LENGTH,COMPARE,CSCONVERT,DIFFERENCE,INSERTSTR,"
        u"LCASE,LEFT,LENGTH,LOCATE,LOWER,LTRIM,PATINDEX,REPEAT,REPLACE,REPLICATE,RIGHT,RTRIM,SIMILAR,"
        u"SORTKEY,SOUNDEX,SPACE,STR,STRING,STRTOUUID,STUFF,SUBSTRING,TRIM,UCASE,UPPER,UUIDTOSTR",
    .SystemFunctions =
        u"CONNECTION_PROPERTY,DATALENGTH,DB_ID,DB_NAME,DB_PROPERTY,EVENT_CONDITION,EVENT_CONDITION_NAME,"
        u"EVENT_PARAMETER,NEXT_CONNECTION,NEXT_DATABASE,PROPERTY,PROPERTY_DESCRIPTION,PROPERTY_NAME,"
        u"PROPERTY_NUMBER,Col_length,Col_name,Datalength,Index_col,Object_id,Object_name,Suser_id,"
        u"Suser_name,Tsequal,User_id,User_name,ARGN,COALESCE,ESTIMATE,ESTIMATE_SOURCE,EXPERIENCE_ESTIMATE,"
        u"EXPLANATION,GET_IDENTITY,GRAPHICAL_PLAN,GRAPHICAL_ULPLAN,GREATER,IDENTITY,IFNULL,INDEX_ESTIMATE,"
        u"ISNULL,LESSER,LONG_ULPLAN,NEWID,NULLIF,NUMBER,PLAN,REWRITE,SHORT_ULPLAN,SQLDIALECT,TRACEBACK,"
        u"TRANSACTSQL,VAREXISTS,WATCOMSQL,TEXTPTR",
    .TimeDateFunctions =
        u"DATE,DATEADD,DATEDIFF,DATEFORMAT,DATENAME,DATEPART,DATETIME,DAY,DAYNAME,DAYS,DOW,GETDATE,HOUR,"
        u"HOURS,MINUTE,MINUTES,MONTH,MONTHNAME,MONTHS,NOW,QUARTER,SECOND,SECONDS,TODAY,WEEKS,YEARS,YMD",
    .SearchStringEscape = u"\\",
    .ExtraNameCharacters = u"@#$",
};

}  // namespace

TZASADatabaseInfo::TZASADatabaseInfo(TZAbstractDatabaseMetadata* Metadata)
    : TZAbstractDatabaseInfo(Metadata, ASACapabilities) {}

// ---------------------------------------------------------------------------
// TZASADatabaseMetadata: arguments
// ---------------------------------------------------------------------------

TZASADatabaseMetadata::TZASADatabaseMetadata(TZAbstractConnection* Connection, const TZURL* Url)
    : TZAbstractDatabaseMetadata(Connection, Url) {}

const std::vector<UnicodeString>& TZASADatabaseMetadata::TablesTypes() {
  // Created on first use and then shared. UncachedGetTableTypes returns these names in this order
  // without asking the server.
  static const std::vector<UnicodeString> Types = {u"TABLE", u"BASE", u"SYSTEM", u"VIEW", u"GLOBAL TEMPORARY"};
  return Types;
}

Ref<IZDatabaseInfo> TZASADatabaseMetadata::CreateDatabaseInfo() {
  return MakeRef<TZASADatabaseInfo>(this);
}

UnicodeString TZASADatabaseMetadata::ConvertEscapes(const UnicodeString& Pattern) {
  // Only the first character of the escape string counts; the loop below compares single
  // characters.
  const char16_t Escape = GetDatabaseInfo()->GetSearchStringEscape()[0];
  UnicodeString R;
  for (std::size_t i = 0; i < Pattern.size(); ++i) {
    // Rewrites an escaped wildcard as a bracketed one: my\_tab% becomes my[_]tab%, where the
    // underscore is literal and the percent sign still matches anything. An escape before another
    // character, or at the very end of the pattern, is copied unchanged. The length test keeps the
    // look-ahead inside the string.
    if (Pattern[i] == Escape && i + 1 < Pattern.size() && (Pattern[i + 1] == u'_' || Pattern[i + 1] == u'%')) {
      R += u'[';
      R += Pattern[i + 1];
      R += u']';
      // The wildcard was written inside the brackets already, so it is stepped over.
      ++i;
    } else {
      R += Pattern[i];
    }
  }
  return R;
}

// A quoted name is unquoted, then its escaped wildcards are put in brackets;
// the name travels as a value of the call.
TZCatalogArgument TZASADatabaseMetadata::ComposeObjectString(const UnicodeString& S, const UnicodeString& NullText) {
  // An empty name means no restriction was given, and the caller's constant goes out in its place.
  // UncachedGetUDTs, for example, passes '%' here.
  if (S.empty()) return TZCatalogArgument::Constant(NullText);
  // Unquoting has to come first, so that the conversion works on the bare name and the surrounding
  // quotes do not become part of the pattern.
  return TZCatalogArgument::Value(ConvertEscapes(UnquotedCatalogName(S, GetIdentifierConvertor().get())));
}

// The list "'a','b'" as one value of the call.
TZCatalogArgument TZASADatabaseMetadata::TypeList(const std::vector<UnicodeString>& Values) {
  // The procedure has one parameter for the whole list, so the inner quotes and commas are part of
  // the value: TABLE and VIEW travel together as 'TABLE','VIEW'.
  UnicodeString List;
  for (const UnicodeString& V : Values)
    AppendSepString(List, SQLQuotedStr(V.data(), static_cast<std::int32_t>(V.size()), u'\''), u",");
  return CatalogNameArgument(List);
}

// ---------------------------------------------------------------------------
// Copying rows
// ---------------------------------------------------------------------------

Ref<IZResultSet> TZASADatabaseMetadata::Query(const TZCatalogCall& Call) {
  // The caller owns the returned result set and closes it once the rows are copied.
  return Call.Prepare(*GetConnection())->ExecuteQueryPrepared();
}

std::int16_t TZASADatabaseMetadata::ConvertCatalogCode(TZCatalogCopyKind Kind, std::int16_t Code) {
  // Only columns copied as cckSqlType hold JDBC type numbers that need translating; other small
  // numbers pass through unchanged. The translation also depends on the connection's CPType
  // setting, so the same server code can give different types on differently configured
  // connections.
  if (Kind != cckSqlType) return Code;
  return static_cast<std::int16_t>(ConvertASAJDBCToSqlType(Code, ConSettings()->CPType));
}

Ref<IZVirtualResultSet> TZASADatabaseMetadata::Answer(const TZCatalogCall& Call, const TZMetadataColumnDefs& Layout,
                                                      const TZCatalogColumnCopies& Copies) {
  // The in-memory set is filled completely before the source is closed, so the answer does not
  // depend on an open cursor at the server.
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(Layout);
  Ref<IZResultSet> Source = Query(Call);
  TZCatalogResultSetRows Rows(*Source);
  CopyCatalogRows(Rows, *Result, Copies);
  Source->Close();
  // Inserting leaves the cursor on a row. Rewinding lets the caller's first Next reach the first
  // one.
  Result->BeforeFirst();
  return Result;
}

// ---------------------------------------------------------------------------
// Catalog operations
// ---------------------------------------------------------------------------

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetProcedures(const UnicodeString& Catalog,
                                                              const UnicodeString& SchemaPattern,
                                                              const UnicodeString& ProcedureNamePattern) {
  // Arguments are matched by position, here catalog, schema, name. The order differs between
  // procedures: sp_jdbc_tables and sp_jdbc_columns take the table first and the catalog third.
  return Answer(TZCatalogCall{u"exec sp_jdbc_stored_procedures", {ComposeObjectString(Catalog), ComposeObjectString(SchemaPattern),
                            ComposeObjectString(ProcedureNamePattern)}},
                ProceduresColumnsDynArray(),
                {{2, u"PROCEDURE_SCHEM", cckText},
                 {3, u"PROCEDURE_NAME", cckText},
                 {7, u"REMARKS", cckText},
                 {8, u"PROCEDURE_TYPE", cckSmall}});
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetProcedureColumns(const UnicodeString& Catalog,
                                                                    const UnicodeString& SchemaPattern,
                                                                    const UnicodeString& ProcedureNamePattern,
                                                                    const UnicodeString& ColumnNamePattern) {
  // A procedure that returns no value has no return-value rows.
  bool NoReturnValue = false;
  // Looks up the procedure's type; a type other than 2 means that rows of kind 5 are dropped
  // below. Without a name pattern, or when no procedure is found, the flag stays false and those
  // rows are kept.
  if (!ProcedureNamePattern.empty()) {
    Ref<IZResultSet> Procedures = GetProcedures(Catalog, SchemaPattern, ProcedureNamePattern);
    if (Procedures->Next()) NoReturnValue = Procedures->GetSmallByName(u"PROCEDURE_TYPE") != 2;
    Procedures->Close();
  }
  // Position 5 is missing on purpose: the column kind is translated and stored by the loop below.
  static const TZCatalogColumnCopies Copies = {
      {2, u"PROCEDURE_SCHEM", cckText}, {3, u"PROCEDURE_NAME", cckText}, {4, u"COLUMN_NAME", cckText},
      {6, u"DATA_TYPE", cckSqlType},       {7, u"TYPE_NAME", cckText},      {8, u"PRECISION", cckInt},
      {9, u"LENGTH", cckInt},           {10, u"SCALE", cckSmall},        {11, u"RADIX", cckSmall},
      {12, u"NULLABLE", cckSmall},      {13, u"REMARKS", cckText}};
  // Indexed by the procedure's COLUMN_TYPE, whose codes 0 to 5 follow JDBC: 1 is an input
  // parameter, 4 an output parameter and 5 the return value. Reordering the entries would mislabel
  // parameters.
  static const TZProcedureColumnType Kinds[] = {pctUnknown, pctIn, pctInOut, pctResultSet, pctOut, pctReturn};
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(ProceduresColColumnsDynArray());
  Ref<IZResultSet> Source = Query(TZCatalogCall{u"exec sp_jdbc_getprocedurecolumns", {ComposeObjectString(Catalog), ComposeObjectString(SchemaPattern),
                                          ComposeObjectString(ProcedureNamePattern),
                                          ComposeObjectString(ColumnNamePattern)}});
  // Reads from the current row of Source, so the loop moves Source itself and the copy picks up
  // whichever row it stands on.
  TZCatalogResultSetRows Rows(*Source);
  while (Source->Next()) {
    const std::int16_t Kind = Source->GetSmallByName(u"COLUMN_TYPE");
    // Skipped before MoveToInsertRow, so no half-filled row is begun for it.
    if (Kind == 5 && NoReturnValue) continue;
    Result->MoveToInsertRow();
    // The range test protects the array index; a code outside 0 to 5 is reported as pctUnknown.
    Result->UpdateSmall(5, static_cast<std::int16_t>(Kind >= 0 && Kind <= 5 ? Kinds[Kind] : pctUnknown));
    CopyCatalogRow(Rows, *Result, Copies);
    Result->InsertRow();
  }
  Source->Close();
  Result->BeforeFirst();
  return Result;
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetTables(const UnicodeString& Catalog,
                                                          const UnicodeString& SchemaPattern,
                                                          const UnicodeString& TableNamePattern,
                                                          const TStringDynArray& Types) {
  // Table, schema, catalog is the order this procedure takes, the reverse of
  // sp_jdbc_stored_procedures. The wanted table types follow as one list.
  return Answer(TZCatalogCall{u"exec sp_jdbc_tables", {ComposeObjectString(TableNamePattern),
                                                    ComposeObjectString(SchemaPattern), ComposeObjectString(Catalog),
                                                    TypeList(std::vector<UnicodeString>(Types.begin(), Types.end()))}},
                TableColumnsDynArray(),
                {{2, u"TABLE_SCHEM", cckText}, {3, u"TABLE_NAME", cckText}, {4, u"TABLE_TYPE", cckText},
                 {5, u"REMARKS", cckText}});
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetSchemas() {
  // The alias TABLE_SCHEM is what the copy list looks up, so renaming it in the query would break
  // the copy.
  return Answer(TZCatalogCall{u"select TABLE_SCHEM=name  from sysusers where suid >= -2 order by name", {}}, SchemaColumnsDynArray(),
                {{1, u"TABLE_SCHEM", cckText}});
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetTableTypes() {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableTypeColumnsDynArray());
  // Needs no server call: one row is built from each name in the fixed list.
  for (const UnicodeString& Type : TablesTypes()) {
    Result->MoveToInsertRow();
    Result->UpdateString(1, Type);
    Result->InsertRow();
  }
  Result->BeforeFirst();
  return Result;
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetColumns(const UnicodeString& Catalog,
                                                           const UnicodeString& SchemaPattern,
                                                           const UnicodeString& TableNamePattern,
                                                           const UnicodeString& ColumnNamePattern) {
  // Positions 1 and 7 are not copied, and 19 to 24 have no source column; the loop sets those from
  // the row's content or to fixed values.
  static const TZCatalogColumnCopies Copies = {
      {2, u"TABLE_SCHEM", cckText},       {3, u"TABLE_NAME", cckText},         {4, u"COLUMN_NAME", cckText},
      {5, u"DATA_TYPE", cckSqlType},         {6, u"TYPE_NAME", cckText},          {8, u"BUFFER_LENGTH", cckInt},
      {9, u"DECIMAL_DIGITS", cckInt},     {10, u"NUM_PREC_RADIX", cckSmallAsInt}, {11, u"NULLABLE", cckSmall},
      {12, u"REMARKS", cckText},          {13, u"COLUMN_DEF", cckText},        {14, u"SQL_DATA_TYPE", cckSmall},
      {15, u"SQL_DATETIME_SUB", cckSmall}, {16, u"CHAR_OCTET_LENGTH", cckInt}, {17, u"ORDINAL_POSITION", cckInt},
      {18, u"IS_NULLABLE", cckText}};
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColColumnsDynArray());
  Ref<IZResultSet> Source = Query(TZCatalogCall{u"exec sp_jdbc_columns", {ComposeObjectString(TableNamePattern), ComposeObjectString(SchemaPattern),
                                          ComposeObjectString(Catalog), ComposeObjectString(ColumnNamePattern)}});
  TZCatalogResultSetRows Rows(*Source);
  while (Source->Next()) {
    Result->MoveToInsertRow();
    CopyCatalogRow(Rows, *Result, Copies);
    // An autoincrement column is recognised by its default, which is the word itself. Trimming and
    // lowering make " AUTOINCREMENT" count as well.
    Result->UpdateBoolean(19, TrimmedLower(Source->GetStringByName(u"COLUMN_DEF")) == u"autoincrement");
    // Decided from the column's name by the identifier convertor, not from the data the column
    // holds.
    Result->UpdateBoolean(20, GetIdentifierConvertor()->IsCaseSensitive(Source->GetStringByName(u"COLUMN_NAME")));
    // These four start with the values of an ordinary column. MarkComputedColumns later reverses
    // 22, 23 and 24 for computed ones, so the two places must be kept in step.
    Result->UpdateBoolean(21, false);
    Result->UpdateBoolean(22, true);
    Result->UpdateBoolean(23, true);
    Result->UpdateBoolean(24, false);
    Result->InsertRow();
  }
  Source->Close();
  // Runs once all rows are in place, because it searches the finished result and changes rows in
  // it. It moves the cursor, so the rewind has to come after it.
  MarkComputedColumns(*Result, SchemaPattern, TableNamePattern, ColumnNamePattern);
  Result->BeforeFirst();
  return Result;
}

// Corrects the rows of computed columns, which are not told apart in the copied data. One query
// collects the computed columns matching the same patterns into a map; a pass over Result then
// updates the rows found there. No rows are added or removed. There is no catalog parameter, so
// the search covers the current database.
void TZASADatabaseMetadata::MarkComputedColumns(IZVirtualResultSet& Result, const UnicodeString& SchemaPattern,
                                                const UnicodeString& TableNamePattern,
                                                const UnicodeString& ColumnNamePattern) {
  // Each pattern, unquoted, is a value compared with LIKE and the escape.
  const UnicodeString Escape = u" ESCAPE '" + GetDatabaseInfo()->GetSearchStringEscape() + u"'";
  // Holds the arguments in the order of the "?" marks in the SQL text. Like adds an argument and
  // returns its text in one step, so its calls must stay in the order in which the conditions are
  // written.
  std::vector<TZCatalogArgument> Patterns;
  auto Like = [&](const UnicodeString& Name, const UnicodeString& Default) {
    Patterns.push_back(CatalogNameArgument(UnquotedCatalogName(Name, GetIdentifierConvertor().get()), Default));
    // A given pattern turns into a parameter, an absent one into literal text. The schema pattern
    // "dba" yields ? ESCAPE '\', while an empty one yields '%' and has no mark in the text.
    return Patterns.back().IsValue ? u"?" + Escape : Default;
  };
  UnicodeString SQL =
      u"select USER_NAME(t.creator) as owner_name,t.table_name,c.column_name,c.column_id,c.nulls "
      u"from SYS.SYSCOLUMN as c join SYS.SYSTABLE as t on c.table_id=t.table_id where t.table_name like ";
  // Unlike the two patterns below, an empty table pattern does not match everything: LIKE NULL is
  // never true in SQL, so no computed column is found and the rows stay as they are.
  SQL += Like(TableNamePattern, u"NULL");
  SQL += u" and USER_NAME(t.creator) like ";
  SQL += Like(SchemaPattern, u"'%'");
  SQL += u" and c.column_name like ";
  SQL += Like(ColumnNamePattern, u"'%'");
  // SYSCOLUMN marks computed columns with the type 'C', so ordinary columns never enter the map.
  SQL += u" and c.column_type='C' order by USER_NAME(t.creator) asc,t.table_name asc,c.column_id asc";
  // Patterns may match columns of several tables: each computed column is
  // found by its owner, table and name, never by its position alone.
  std::map<std::tuple<UnicodeString, UnicodeString, UnicodeString>, bool> NotNull;
  Ref<IZResultSet> Computed = PrepareWithValues(*GetConnection(), SQL, Patterns)->ExecuteQueryPrepared();
  // The stored value is true when the column refuses nulls, which the catalog shows as "N". A
  // nullable computed column is entered too, with false, because its other flags still need
  // changing.
  while (Computed->Next())
    NotNull[{Computed->GetStringByName(u"owner_name"), Computed->GetStringByName(u"table_name"),
             Computed->GetStringByName(u"column_name")}] = Computed->GetStringByName(u"nulls") == u"N";
  Computed->Close();
  // Many tables have no computed columns, and the pass over the result is then spared.
  if (NotNull.empty()) return;
  // The cursor still stands where the inserts left it, so the pass has to start from the front.
  Result.BeforeFirst();
  while (Result.Next()) {
    // Positions 2, 3 and 4 hold schema, table and column name, the same three parts as the key.
    // The comparison is exact, including case.
    auto It = NotNull.find({Result.GetString(2), Result.GetString(3), Result.GetString(4)});
    if (It == NotNull.end()) continue;
    // Reverses the values given to ordinary columns, since a computed column's content comes from
    // its expression and cannot be assigned.
    Result.UpdateBoolean(22, false);
    Result.UpdateBoolean(23, false);
    Result.UpdateBoolean(24, true);
    // Position 11 is NULLABLE and 18 is IS_NULLABLE, and both must tell the same story. For a
    // nullable computed column the values reported by the procedure are kept.
    if (It->second) {
      Result.UpdateSmall(11, 0);
      Result.UpdateString(18, u"NO");
    }
    // Stores the changes made to the current row before the loop moves on to the next.
    Result.UpdateRow();
  }
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetTablePrivileges(const UnicodeString& Catalog,
                                                                   const UnicodeString& SchemaPattern,
                                                                   const UnicodeString& TableNamePattern) {
  // The order is catalog, schema, table again. IS_GRANTABLE is copied as text, not turned into a
  // flag.
  return Answer(TZCatalogCall{u"exec sp_jdbc_gettableprivileges", {ComposeObjectString(Catalog), ComposeObjectString(SchemaPattern),
                            ComposeObjectString(TableNamePattern)}},
                TablePrivColumnsDynArray(),
                {{2, u"TABLE_SCHEM", cckText},
                 {3, u"TABLE_NAME", cckText},
                 {4, u"GRANTOR", cckText},
                 {5, u"GRANTEE", cckText},
                 {6, u"PRIVILEGE", cckText},
                 {7, u"IS_GRANTABLE", cckText}});
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetColumnPrivileges(const UnicodeString& Catalog,
                                                                    const UnicodeString& Schema,
                                                                    const UnicodeString& Table,
                                                                    const UnicodeString& ColumnNamePattern) {
  // Schema and table are prepared like patterns here too: the table name my\_tab arrives as
  // my[_]tab and so matches only a real underscore.
  return Answer(TZCatalogCall{u"exec sp_jdbc_getcolumnprivileges", {ComposeObjectString(Catalog), ComposeObjectString(Schema), ComposeObjectString(Table),
                            ComposeObjectString(ColumnNamePattern)}},
                TableColPrivColumnsDynArray(),
                {{2, u"TABLE_SCHEM", cckText},
                 {3, u"TABLE_NAME", cckText},
                 {4, u"COLUMN_NAME", cckText},
                 {5, u"GRANTOR", cckText},
                 {6, u"GRANTEE", cckText},
                 {7, u"PRIVILEGE", cckText},
                 {8, u"IS_GRANTABLE", cckText}});
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetPrimaryKeys(const UnicodeString& Catalog,
                                                               const UnicodeString& Schema,
                                                               const UnicodeString& Table) {
  // KEY_SEQ gives a column's place within the key. A key over several columns comes back as
  // several rows sharing one PK_NAME.
  return Answer(TZCatalogCall{u"exec sp_jdbc_primarykey", {ComposeObjectString(Catalog), ComposeObjectString(Schema), ComposeObjectString(Table)}},
                PrimaryKeyColumnsDynArray(),
                {{2, u"TABLE_SCHEM", cckText},
                 {3, u"TABLE_NAME", cckText},
                 {4, u"COLUMN_NAME", cckText},
                 {5, u"KEY_SEQ", cckSmall},
                 {6, u"PK_NAME", cckText}});
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetImportedKeys(const UnicodeString& Catalog,
                                                                const UnicodeString& Schema,
                                                                const UnicodeString& Table) {
  // The table given is the one holding the foreign keys, and the rows name the primary keys it
  // refers to. UncachedGetExportedKeys asks from the other side, with the table being referred to.
  return Answer(TZCatalogCall{u"exec sp_jdbc_importkey", {ComposeObjectString(Catalog), ComposeObjectString(Schema), ComposeObjectString(Table)}},
                ImportedKeyColumnsDynArray(), KeyCopies());
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetExportedKeys(const UnicodeString& Catalog,
                                                                const UnicodeString& Schema,
                                                                const UnicodeString& Table) {
  return Answer(TZCatalogCall{u"exec sp_jdbc_exportkey", {ComposeObjectString(Catalog), ComposeObjectString(Schema), ComposeObjectString(Table)}},
                ExportedKeyColumnsDynArray(), KeyCopies());
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetCrossReference(
    const UnicodeString& PrimaryCatalog, const UnicodeString& PrimarySchema, const UnicodeString& PrimaryTable,
    const UnicodeString& ForeignCatalog, const UnicodeString& ForeignSchema, const UnicodeString& ForeignTable) {
  // The first three arguments describe the table with the primary key, the last three the table
  // referring to it. Exchanging the two groups would ask for the opposite relation.
  return Answer(TZCatalogCall{u"exec sp_jdbc_getcrossreferences", {ComposeObjectString(PrimaryCatalog), ComposeObjectString(PrimarySchema),
                            ComposeObjectString(PrimaryTable), ComposeObjectString(ForeignCatalog),
                            ComposeObjectString(ForeignSchema), ComposeObjectString(ForeignTable)}},
                CrossRefColumnsDynArray(), KeyCopies());
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetIndexInfo(const UnicodeString& Catalog,
                                                             const UnicodeString& Schema,
                                                             const UnicodeString& Table, bool Unique,
                                                             bool Approximate) {
  // Flags are sent as quoted constants, not as values of the call. The text comes from
  // BoolStrInts, at index 1 for true and 0 for false.
  auto Flag = [](bool B) { return TZCatalogArgument::Constant(u"'" + UnicodeString(BoolStrInts[B ? 1 : 0]) + u"'"); };
  // NON_UNIQUE is copied as a flag, while the numbering and statistics columns stay numeric. Its
  // sense is opposite to the Unique argument, which restricts the answer to unique indexes.
  return Answer(TZCatalogCall{u"exec sp_jdbc_getindexinfo", {ComposeObjectString(Catalog), ComposeObjectString(Schema), ComposeObjectString(Table),
                            Flag(Unique), Flag(Approximate)}},
                IndexInfoColumnsDynArray(),
                {{2, u"TABLE_SCHEM", cckText},
                 {3, u"TABLE_NAME", cckText},
                 {4, u"NON_UNIQUE", cckFlag},
                 {5, u"INDEX_QUALIFIER", cckText},
                 {6, u"INDEX_NAME", cckText},
                 {7, u"TYPE", cckSmall},
                 {8, u"ORDINAL_POSITION", cckSmall},
                 {9, u"COLUMN_NAME", cckText},
                 {10, u"ASC_OR_DESC", cckText},
                 {11, u"CARDINALITY", cckInt},
                 {12, u"PAGES", cckInt},
                 {13, u"FILTER_CONDITION", cckText}});
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetVersionColumns(const UnicodeString& Catalog,
                                                                  const UnicodeString& Schema,
                                                                  const UnicodeString& Table) {
  // Position 1 is SCOPE in this layout, so the copy starts there and not at 2 as in the table
  // lists. DATA_TYPE is translated from its JDBC number.
  return Answer(TZCatalogCall{u"exec sp_jdbc_getversioncolumns", {ComposeObjectString(Catalog), ComposeObjectString(Schema), ComposeObjectString(Table)}},
                TableColVerColumnsDynArray(),
                {{1, u"SCOPE", cckSmall},
                 {2, u"COLUMN_NAME", cckText},
                 {3, u"DATA_TYPE", cckSqlType},
                 {4, u"TYPE_NAME", cckText},
                 {5, u"COLUMN_SIZE", cckInt},
                 {6, u"BUFFER_LENGTH", cckInt},
                 {7, u"DECIMAL_DIGITS", cckInt},
                 {8, u"PSEUDO_COLUMN", cckSmall}});
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetTypeInfo() {
  // The call takes no arguments, and all 18 positions of the list are filled from the procedure.
  // The yes-or-no properties, such as CASE_SENSITIVE and AUTO_INCREMENT, are copied as flags.
  return Answer(TZCatalogCall{u"exec sp_jdbc_datatype_info", {}}, TypeInfoColumnsDynArray(),
                {{1, u"TYPE_NAME", cckText},
                 {2, u"DATA_TYPE", cckSqlType},
                 {3, u"PRECISION", cckInt},
                 {4, u"LITERAL_PREFIX", cckText},
                 {5, u"LITERAL_SUFFIX", cckText},
                 {6, u"CREATE_PARAMS", cckText},
                 {7, u"NULLABLE", cckSmall},
                 {8, u"CASE_SENSITIVE", cckFlag},
                 {9, u"SEARCHABLE", cckSmall},
                 {10, u"UNSIGNED_ATTRIBUTE", cckFlag},
                 {11, u"FIXED_PREC_SCALE", cckFlag},
                 {12, u"AUTO_INCREMENT", cckFlag},
                 {13, u"LOCAL_TYPE_NAME", cckText},
                 {14, u"MINIMUM_SCALE", cckSmall},
                 {15, u"MAXIMUM_SCALE", cckSmall},
                 {16, u"SQL_DATA_TYPE", cckSmall},
                 {17, u"SQL_DATETIME_SUB", cckSmall},
                 {18, u"NUM_PREC_RADIX", cckSmall}});
}

Ref<IZResultSet> TZASADatabaseMetadata::UncachedGetUDTs(const UnicodeString& Catalog,
                                                        const UnicodeString& SchemaPattern,
                                                        const UnicodeString& TypeNamePattern,
                                                        const TIntegerDynArray& Types) {
  std::vector<UnicodeString> Numbers;
  // Turns the type numbers into text so that TypeList can quote them: 2000 and 2002 are sent as
  // '2000','2002'. Widening each char on its own is exact, because std::to_string gives only ASCII
  // digits and a minus sign.
  for (int T : Types) {
    UnicodeString N;
    for (char C : std::to_string(T)) N += static_cast<char16_t>(C);
    Numbers.push_back(N);
  }
  // Empty schema and type patterns are sent as '%', which matches every name; the catalog keeps
  // the default constant of ComposeObjectString. TYPE_CAT is copied into position 1 here, unlike
  // the catalog position of the table lists.
  return Answer(TZCatalogCall{u"exec sp_jdbc_getudts", {ComposeObjectString(Catalog), ComposeObjectString(SchemaPattern, u"'%'"),
                            ComposeObjectString(TypeNamePattern, u"'%'"), TypeList(Numbers)}},
                UDTColumnsDynArray(),
                {{1, u"TYPE_CAT", cckText},
                 {2, u"TYPE_SCHEM", cckText},
                 {3, u"TYPE_NAME", cckText},
                 {4, u"JAVA_CLASS", cckText},
                 {5, u"DATA_TYPE", cckSqlType},
                 {6, u"REMARKS", cckText}});
}

}  // namespace tmx
