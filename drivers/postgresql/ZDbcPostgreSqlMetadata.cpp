/*
 * Answers catalog questions about a PostgreSQL database by running SQL on its system catalogs and
 * reshaping the rows into the fixed column layouts of the metadata result sets. The usual path is:
 * ask ServerAtLeast which SQL text the server understands, add optional name filters, run the text
 * through Query, then either copy the rows one to one or translate them row by row and hand the
 * set to Finished. Type OIDs are turned into names by the connection and from names into SQL
 * types, so the open connection is needed throughout. Two caches are involved: the general one of
 * the base class, keyed by names, and a list of column sets keyed by table OID, which must be
 * emptied together with it. Privileges and procedure arguments arrive as PostgreSQL array text and
 * pass through the small parsers here.
 */
#include "drivers/postgresql/ZDbcPostgreSqlMetadata.h"

#include <algorithm>
#include <set>

#include "drivers/postgresql/ZDbcPostgreSql.h"
#include "drivers/postgresql/ZDbcPostgreSqlUtils.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"
#include "src/core/ZSysUtils.h"

namespace tmx {

namespace {

// The order here is the row order of UncachedGetTableTypes. The spellings must stay equal to the
// ones TableTypeSQLExpression compares with, because a type name it does not know yields no filter
// and so selects no tables.
const char16_t* const TableTypes[] = {u"TABLE",
                                      u"VIEW",
                                      u"INDEX",
                                      u"SEQUENCE",
                                      u"SYSTEM TABLE",
                                      u"SYSTEM TOAST TABLE",
                                      u"SYSTEM TOAST INDEX",
                                      u"SYSTEM VIEW",
                                      u"SYSTEM INDEX",
                                      u"TEMPORARY TABLE",
                                      u"TEMPORARY INDEX"};

// Last step for each set that is filled by hand: puts the cursor before the first row so the
// caller's first Next lands on it, then makes the set read-only. It must come after the last
// InsertRow, since the rows are added through the set's update methods.
Ref<IZResultSet> Finished(const Ref<IZVirtualResultSet>& Result) {
  Result->BeforeFirst();
  Result->SetConcurrency(rcReadOnly);
  return Ref<IZResultSet>(Result);
}

// An empty condition stays empty instead of leaving a dangling AND, so optional name patterns can
// be appended without a test at each call. The text it is added to must already have a WHERE
// clause.
UnicodeString AndCondition(const UnicodeString& Condition) {
  return Condition.empty() ? UnicodeString() : u" AND " + Condition;
}

// Works on its own copy and shifts only A to Z by 32, so "Bob" becomes "bob" while letters outside
// ASCII stay as they are. The order of sorted ACL items therefore does not depend on a locale.
UnicodeString LowerAscii(UnicodeString S) {
  for (char16_t& C : S)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  return S;
}

// Patterns on system names use "!" as the LIKE escape: no backslash, so they
// mean the same whatever standard_conforming_strings says.
constexpr const char16_t* SystemSchema = u"LIKE 'pg!_%' ESCAPE '!'";
// A bare "_" in LIKE matches any character, so it is escaped to mean a real underscore. This one
// matches per-session schemas such as pg_temp_3.
constexpr const char16_t* TempSchema = u"LIKE 'pg!_temp!_%' ESCAPE '!'";
// Matches relation names such as pg_toast_16384. It is applied to c.relname, whereas the schema
// named exactly pg_toast is compared with "=" where schemas exist.
constexpr const char16_t* ToastName = u"LIKE 'pg!_toast!_%' ESCAPE '!'";

}  // namespace

// ---------------------------------------------------------------------------
// Database information
// ---------------------------------------------------------------------------

IZPostgreSQLConnection* TZPostgreSQLDatabaseInfo::PGConnection() {
  // A static cast cannot go down from IZConnection, because the PostgreSQL interface inherits it
  // virtually; hence dynamic_cast. It gives null for a connection of another kind, and the callers
  // here use the pointer without a test. The pointer holds no reference, so it must not outlive
  // the connection.
  return dynamic_cast<IZPostgreSQLConnection*>(FMetadata->GetConnection().get());
}

// Compares major first and looks at minor only when the majors are equal: for a required 8.4, a
// 9.0 server passes although 0 < 4, and an 8.3 server does not.
bool TZPostgreSQLDatabaseInfo::HasMinimumServerVersion(int MajorVersion, int MinorVersion) {
  IZPostgreSQLConnection* Connection = PGConnection();
  const int Major = Connection->GetServerMajorVersion();
  return Major > MajorVersion ||
         (Major == MajorVersion && Connection->GetServerMinorVersion() >= MinorVersion);
}

// Joins major and minor with a dot, for example "9.6"; the sub-version is not part of the text.
// Digits and the dot are plain ASCII, so the fixed code page is enough for the conversion.
UnicodeString TZPostgreSQLDatabaseInfo::GetServerVersion() {
  IZPostgreSQLConnection* Connection = PGConnection();
  return ZRawToUnicode(IntToRaw(std::int64_t(Connection->GetServerMajorVersion())) + "." +
                           IntToRaw(std::int64_t(Connection->GetServerMinorVersion())),
                       zCP_us_ascii);
}

// One comma-separated list without spaces. The adjacent literals are joined by the language with
// nothing between them, so each piece except the last must end in a comma, or two keywords would
// melt into one.
UnicodeString TZPostgreSQLDatabaseInfo::GetSQLKeywords() {
  return u"abort,absolute,access,action,add,admin,after,aggregate,all,also,alter,always,analyse,analyze,and,"
         u"any,array,asc,assertion,assignment,asymmetric,at,authorization,backward,before,begin,between,"
         u"bigint,"
         u"binary,bit,boolean,both,cache,called,cascade,cascaded,case,cast,catalog,chain,character,"
         u"characteristics,check,checkpoint,class,close,cluster,coalesce,collate,column,comment,commit,"
         u"committed,concurrently,configuration,connect,connection,constraint,constraints,content,continue,"
         u"conversion,convert,copy,cost,createdb,createrole,createuser,cross,csv,current,current_catalog,"
         u"current_date,current_role,current_schema,current_time,current_timestamp,current_user,cursor,cycle,"
         u"data,database,day,deallocate,dec,decimal,declare,default,defaults,deferrable,deferred,definer,"
         u"delimiter,delimiters,desc,dictionary,disable,discard,distinct,do,document,domain,double,each,else,"
         u"enable,encoding,encrypted,end,end-exec,enum,escape,except,excluding,exclusive,exec,execute,exists,"
         u"explain,external,extract,false,family,fetch,first,float,following,for,force,foreign,forward,"
         u"freeze,"
         u"full,function,global,grant,granted,greatest,handler,header,hold,hour,identity,if,ilike,immediate,"
         u"immutable,implicit,in,including,increment,indexes,inherit,inherits,initially,inner,inout,input,"
         u"insensitive,instead,int,intersect,interval,invoker,isnull,isolation,join,lancompiler,language,"
         u"large,"
         u"last,lc_collate,lc_ctype,leading,least,left,level,like,limit,listen,load,local,localtime,"
         u"localtimestamp,location,lock,login,mapping,match,maxvalue,minute,minvalue,mode,month,move,name,"
         u"names,national,natural,nchar,new,next,no,nocreatedb,nocreaterole,nocreateuser,noinherit,nologin,"
         u"none,nosuperuser,not,nothing,notify,notnull,nowait,nullif,nulls,numeric,object,of,off,offset,oids,"
         u"old,only,operator,option,options,or,out,outer,over,overlaps,overlay,owned,owner,parser,partial,"
         u"partition,password,placing,plans,position,preceding,precision,prepare,prepared,preserve,prior,"
         u"privileges,procedural,procedure,quote,range,read,real,reassign,recheck,recursive,references,"
         u"reindex,"
         u"relative,release,rename,repeatable,replace,replica,reset,restart,restrict,return,returning,"
         u"returns,"
         u"revoke,right,role,rollback,row,rows,rule,savepoint,schema,scroll,search,second,security,sequence,"
         u"serializable,server,session,session_user,setof,share,show,similar,simple,smallint,some,stable,"
         u"standalone,start,statement,statistics,stdin,stdout,storage,strict,strip,substring,superuser,"
         u"symmetric,sysid,system,tablespace,temp,template,temporary,text,then,time,timestamp,to,trailing,"
         u"transaction,treat,trigger,trim,true,truncate,trusted,type,unbounded,uncommitted,unencrypted,union,"
         u"unique,unknown,unlisten,until,user,using,vacuum,valid,validator,value,variadic,varying,verbose,"
         u"version,view,volatile,when,whitespace,window,with,without,work,wrapper,write,xml,xmlattributes,"
         u"xmlconcat,xmlelement,xmlforest,xmlparse,xmlpi,xmlroot,xmlserialize,year,yes,zone";
}

// Runs SQL on a statement of its own and returns the first column of the first row; further rows
// are ignored. No result set or no row raises an exception, so a caller cannot mistake a missing
// answer for 0.
int TZPostgreSQLDatabaseInfo::FirstIntOf(const UnicodeString& SQL) {
  Ref<IZStatement> Statement = FMetadata->GetConnection()->CreateStatement();
  Ref<IZResultSet> RS = Statement->ExecuteQuery(SQL);
  if (!RS || !RS->Next()) throw Exception(SUnknownError);
  const int Result = RS->GetInt(1);
  RS->Close();
  Statement->Close();
  return Result;
}

// Identifiers are stored in the catalog type "name", so the declared length of that type is what
// is asked for. From 7.3 on the join with pg_namespace pins the lookup to pg_catalog, as a user
// schema may hold another type of the same name.
int TZPostgreSQLDatabaseInfo::GetMaxNameLength() {
  return FirstIntOf(HasMinimumServerVersion(7, 3)
                        ? u" SELECT t.typlen FROM pg_catalog.pg_type t, pg_catalog.pg_namespace n WHERE "
                          u"t.typnamespace=n.oid AND t.typname='name' AND n.nspname='pg_catalog' "
                        : u" SELECT typlen FROM pg_type WHERE typname='name' ");
}

int TZPostgreSQLDatabaseInfo::GetMaxIndexKeys() {
  // Since 8.0 the server names its limit; oidvector's storage length is no
  // longer fixed there (it reads -1), so the division below gives nothing.
  if (HasMinimumServerVersion(8, 0)) return FirstIntOf(u"SELECT current_setting('max_index_keys')::int");
  // For older servers the limit is derived from storage: oidvector holds one OID per index key, so
  // its length divided by that of its element type gives the count, for instance 128 / 4 = 32.
  // Both middle parts end so that the shared tail can follow directly, one with "AND " and the
  // other with "WHERE ".
  UnicodeString SQL = u" SELECT t1.typlen/t2.typlen FROM ";
  SQL += HasMinimumServerVersion(7, 3)
             ? u" pg_catalog.pg_namespace n, pg_catalog.pg_type t1, pg_catalog.pg_type t2 WHERE "
               u"t1.typnamespace=n.oid AND n.nspname='pg_catalog' AND "
             : u" pg_type t1, pg_type t2 WHERE ";
  SQL += u" t1.typelem=t2.oid AND t1.typname='oidvector' ";
  return FirstIntOf(SQL);
}

// ---------------------------------------------------------------------------
// Catalog metadata: helpers
// ---------------------------------------------------------------------------

Ref<IZDatabaseInfo> TZPostgreSQLDatabaseMetadata::CreateDatabaseInfo() {
  // The info object is given this metadata object and gets at the connection through it, which is
  // how its version tests and its limit queries reach the server.
  return MakeRef<TZPostgreSQLDatabaseInfo>(this);
}

// Same cast as in the database info class and with the same conditions: null for a foreign
// connection, and a pointer that does not keep the connection alive.
IZPostgreSQLConnection* TZPostgreSQLDatabaseMetadata::PGConnection() {
  return dynamic_cast<IZPostgreSQLConnection*>(GetConnection().get());
}

// The version switch for the SQL texts below. The thresholds follow the catalogs: 7.3 brought
// schemas and pg_catalog, 7.4 information_schema, 8.0 the array of all argument types as it is
// used here, and 8.4 column ACLs. A text with the wrong branch fails on the server with an unknown
// relation or column.
bool TZPostgreSQLDatabaseMetadata::ServerAtLeast(int Major, int Minor) {
  Ref<IZPostgreSQLDatabaseInfo> Info = Supports<IZPostgreSQLDatabaseInfo>(GetDatabaseInfo());
  return Info->HasMinimumServerVersion(Major, Minor);
}

// The text is stored before it is run, so FLastQuery holds the failing SQL too when ExecuteQuery
// raises.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::Query(const UnicodeString& SQL) {
  FLastQuery = SQL;
  return GetStatement()->ExecuteQuery(SQL);
}

// Backslash before quote and backslash; the E prefix where the server reads it.
UnicodeString TZPostgreSQLDatabaseMetadata::EscapeString(const UnicodeString& Value) {
  // The result includes the quotes, so callers append it as it is. On 8.1 and later O'Brien
  // becomes E'O\'Brien' and a\b becomes E'a\\b'; the E makes the backslash an escape whatever
  // standard_conforming_strings says. Older servers read backslashes that way in plain literals.
  UnicodeString Result = ServerAtLeast(8, 1) ? u"E'" : u"'";
  for (char16_t C : Value) {
    if (C == u'\'' || C == u'\\') Result += u'\\';
    Result += C;
  }
  return Result + u"'";
}

// The base class knows nothing of the list keyed by OID, which holds its own references to column
// sets. Without the second step GetColumnsByTableOID would go on serving columns from before the
// clearing.
void TZPostgreSQLDatabaseMetadata::ClearCache() {
  TZAbstractDatabaseMetadata::ClearCache();
  fZPGTableOIDArray.clear();
}

// An entry of the OID list is stored with an OID and a result set but without a table name to
// match, so the whole list goes. The other tables are simply queried again at their next lookup.
void TZPostgreSQLDatabaseMetadata::ForgetTable(const UnicodeString& Table) {
  TZAbstractDatabaseMetadata::ForgetTable(Table);
  fZPGTableOIDArray.clear();
}

// ---------------------------------------------------------------------------
// Tables, schemas, catalogs, table types
// ---------------------------------------------------------------------------

UnicodeString TZPostgreSQLDatabaseMetadata::TableTypeSQLExpression(const UnicodeString& TableType,
                                                                   bool UseNamespace) {
  // Builds the WHERE fragment for one table type. With schemas the system test looks at the schema
  // name, without them at the relation name, since system relations could then be told only by
  // their pg_ prefix. "TABLE" with schemas gives: c.relkind = 'r' AND n.nspname NOT LIKE 'pg!_%'
  // ESCAPE '!'.
  const UnicodeString Name = UseNamespace ? u"n.nspname " : u"c.relname ";
  const UnicodeString System = Name + SystemSchema;
  const UnicodeString NotSystem = Name + u"NOT " + SystemSchema;
  const UnicodeString Temp = Name + TempSchema;
  if (TableType == u"TABLE") return u" c.relkind = 'r' AND " + NotSystem + u" ";
  if (TableType == u"VIEW")
    return UseNamespace ? u" c.relkind = 'v' AND n.nspname <> 'pg_catalog' "
                        : u" c.relkind = 'v' AND " + NotSystem;
  if (TableType == u"INDEX") return u" c.relkind = 'i' AND " + NotSystem + u" ";
  if (TableType == u"SEQUENCE") return u" c.relkind = 'S' ";
  // The system types differ in kind between the two server generations: an exact schema name here,
  // name prefixes in the other branch.
  if (UseNamespace) {
    if (TableType == u"SYSTEM TABLE") return u" c.relkind = 'r' AND n.nspname = 'pg_catalog' ";
    if (TableType == u"SYSTEM TOAST TABLE") return u" c.relkind = 'r' AND n.nspname = 'pg_toast' ";
    if (TableType == u"SYSTEM TOAST INDEX") return u" c.relkind = 'i' AND n.nspname = 'pg_toast' ";
    if (TableType == u"SYSTEM VIEW") return u" c.relkind = 'v' AND n.nspname = 'pg_catalog' ";
    if (TableType == u"SYSTEM INDEX") return u" c.relkind = 'i' AND n.nspname = 'pg_catalog' ";
  } else {
    // Without schemas, toast and temporary relations share the pg_ prefix with real system tables,
    // so both prefixes have to be excluded to keep the types apart.
    const UnicodeString SystemTable =
        u" AND " + System + u" AND c.relname NOT " + ToastName + u" AND c.relname NOT " + TempSchema + u" ";
    if (TableType == u"SYSTEM TABLE") return u" c.relkind = 'r'" + SystemTable;
    if (TableType == u"SYSTEM TOAST TABLE")
      return u" c.relkind = 'r' AND c.relname " + UnicodeString(ToastName);
    if (TableType == u"SYSTEM TOAST INDEX")
      return u" c.relkind = 'i' AND c.relname " + UnicodeString(ToastName);
    if (TableType == u"SYSTEM VIEW") return u" c.relkind = 'v' AND " + System;
    if (TableType == u"SYSTEM INDEX") return u" c.relkind = 'i'" + SystemTable;
  }
  if (TableType == u"TEMPORARY TABLE") return u" c.relkind = 'r' AND " + Temp + u" ";
  if (TableType == u"TEMPORARY INDEX") return u" c.relkind = 'i' AND " + Temp + u" ";
  // An unknown type yields an empty text; the caller leaves it out of its OR list rather than
  // failing.
  return UnicodeString();
}

// Combines a SELECT that names each relation's type with a WHERE that admits the requested types.
// The CASE expression in the SQL and TableTypeSQLExpression describe the same classification
// twice, so a new type has to be added to both.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetTables(const UnicodeString& Catalog,
                                                                 const UnicodeString& SchemaPattern,
                                                                 const UnicodeString& TableNamePattern,
                                                                 const TStringDynArray& Types) {
  const bool UseNamespace = ServerAtLeast(7, 3);
  UnicodeString SQL, OrderBy;
  if (UseNamespace) {
    // The outer CASE asks whether the schema is a system one. If so, pg_catalog,
    // information_schema and pg_toast have their own type names, and what is left with a pg_
    // prefix counts as temporary: an ordinary table in pg_temp_3 becomes 'TEMPORARY TABLE'. In
    // other schemas relkind alone decides. Relation kinds not listed get a null type.
    SQL =
        UnicodeString(
            u" SELECT dn.nspname AS TABLE_CAT, n.nspname AS TABLE_SCHEM, c.relname AS TABLE_NAME,   CASE "
            u"(n.nspname ") +
        SystemSchema +
        u")   OR (n.nspname='information_schema') WHEN true THEN CASE n.nspname    WHEN 'pg_catalog' THEN "
        u"CASE "
        u"c.relkind      WHEN 'r' THEN 'SYSTEM TABLE'     WHEN 'v' THEN 'SYSTEM VIEW'      WHEN 'i' THEN "
        u"'SYSTEM "
        u"INDEX'      ELSE NULL    END    WHEN 'information_schema' THEN CASE c.relkind      WHEN 'r' THEN "
        u"'SYSTEM TABLE'     WHEN 'v' THEN 'SYSTEM VIEW'      WHEN 'i' THEN 'SYSTEM INDEX'      ELSE NULL    "
        u"END "
        u"   WHEN 'pg_toast' THEN CASE c.relkind      WHEN 'r' THEN 'SYSTEM TOAST TABLE'      WHEN 'i' THEN "
        u"'SYSTEM TOAST INDEX'      ELSE NULL    END    ELSE CASE c.relkind \tWHEN 'r' THEN 'TEMPORARY "
        u"TABLE' "
        u"\tWHEN 'i' THEN 'TEMPORARY INDEX' \tELSE NULL    END  END  WHEN false THEN CASE c.relkind    WHEN "
        u"'r' "
        u"THEN 'TABLE'    WHEN 'i' THEN 'INDEX'    WHEN 'S' THEN 'SEQUENCE'    WHEN 'v' THEN 'VIEW'    ELSE "
        u"NULL  END  ELSE NULL  END  AS TABLE_TYPE, d.description AS REMARKS  FROM pg_catalog.pg_namespace "
        u"n, "
        u"pg_catalog.pg_class c  LEFT JOIN pg_catalog.pg_description d ON (c.oid = d.objoid AND d.objsubid = "
        u"0) "
        u" LEFT JOIN pg_catalog.pg_class dc ON (d.classoid=dc.oid AND dc.relname='pg_class')  LEFT JOIN "
        u"pg_catalog.pg_namespace dn ON (dn.oid=dc.relnamespace AND dn.nspname='pg_catalog')  WHERE "
        u"c.relnamespace = n.oid " +
        AndCondition(ConstructNameCondition(Catalog, u"dn.nspname")) +
        AndCondition(ConstructNameCondition(SchemaPattern, u"n.nspname"));
    OrderBy = u" ORDER BY TABLE_TYPE,TABLE_SCHEM,TABLE_NAME";
  } else {
    // Without schemas the same decision is nested by name prefix: first pg_, then within it
    // pg_toast_, then pg_temp_, and what remains is a system relation. "WHERE true" gives the
    // conditions appended later something to follow with their AND.
    SQL =
        UnicodeString(u"SELECT NULL AS TABLE_CAT, NULL AS TABLE_SCHEM, c.relname AS TABLE_NAME, ") +
        u" CASE c.relname " + SystemSchema + u" WHEN true THEN CASE c.relname " + ToastName +
        u" WHEN true THEN CASE c.relkind   WHEN 'r' THEN 'SYSTEM TOAST TABLE'   WHEN 'i' THEN 'SYSTEM TOAST "
        u"INDEX'   ELSE NULL END WHEN false THEN CASE c.relname " +
        TempSchema +
        u"   WHEN true THEN CASE c.relkind     WHEN 'r' THEN 'TEMPORARY TABLE'     WHEN 'i' THEN 'TEMPORARY "
        u"INDEX'     ELSE NULL   END   WHEN false THEN CASE c.relkind     WHEN 'r' THEN 'SYSTEM TABLE'     "
        u"WHEN "
        u"'v' THEN 'SYSTEM VIEW'     WHEN 'i' THEN 'SYSTEM INDEX'     ELSE NULL   END   ELSE NULL END ELSE "
        u"NULL "
        u"END WHEN false THEN CASE c.relkind   WHEN 'r' THEN 'TABLE'   WHEN 'i' THEN 'INDEX'   WHEN 'S' THEN "
        u"'SEQUENCE'   WHEN 'v' THEN 'VIEW'   ELSE NULL END ELSE NULL  END  AS TABLE_TYPE, NULL AS REMARKS "
        u"FROM "
        u"pg_class c WHERE true ";
    OrderBy = u" ORDER BY TABLE_TYPE,TABLE_NAME ";
  }
  SQL += AndCondition(ConstructNameCondition(TableNamePattern, u"c.relname"));
  TStringDynArray LTypes = Types;
  // No requested types means these three, not all types; indexes, sequences and system relations
  // must be asked for by name.
  if (LTypes.empty()) LTypes = {u"TABLE", u"VIEW", u"TEMPORARY TABLE"};
  // Starting from false lets each type add itself with OR. If none of the requested names is known
  // the clause stays "(false)" and the result is empty, instead of the filter vanishing and
  // returning everything.
  SQL += u" AND (false";
  for (const UnicodeString& Type : LTypes) {
    const UnicodeString Expression = TableTypeSQLExpression(Type, UseNamespace);
    if (!Expression.empty()) SQL += u" OR (" + Expression + u")";
  }
  SQL += u")" + OrderBy;
  return CopyToVirtualResultSet(Query(SQL), ConstructVirtualResultSet(TableColumnsDynArray()));
}

Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetSchemas() {
  // Hides pg_toast and the per-session temporary schemas, while pg_catalog and information_schema
  // stay in the list. A server without schemas is answered with a single row that holds an empty
  // name.
  const UnicodeString SQL =
      ServerAtLeast(7, 3)
          ? UnicodeString(
                u"SELECT nspname AS TABLE_SCHEM FROM pg_catalog.pg_namespace WHERE nspname <> "
                u"'pg_toast' AND nspname NOT ") +
                TempSchema + u" ORDER BY TABLE_SCHEM"
          : UnicodeString(u"SELECT ''::text AS TABLE_SCHEM ORDER BY TABLE_SCHEM");
  return CopyToVirtualResultSet(Query(SQL), ConstructVirtualResultSet(SchemaColumnsDynArray()));
}

Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetCatalogs() {
  // Lists the databases of the whole server, not just the connected one, because pg_database is
  // shared between them.
  const UnicodeString SQL =
      ServerAtLeast(7, 3) ? u"SELECT datname AS TABLE_CAT FROM pg_catalog.pg_database ORDER BY TABLE_CAT"
                          : u"SELECT datname AS TABLE_CAT FROM pg_database ORDER BY TABLE_CAT";
  return CopyToVirtualResultSet(Query(SQL), ConstructVirtualResultSet(CatalogColumnsDynArray()));
}

// Needs no query: the fixed list is the answer for each server version.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetTableTypes() {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableTypeColumnsDynArray());
  for (const char16_t* Type : TableTypes) {
    Result->MoveToInsertRow();
    Result->UpdateString(1, Type);
    Result->InsertRow();
  }
  return Finished(Result);
}

// ---------------------------------------------------------------------------
// Columns
// ---------------------------------------------------------------------------

Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetColumns(const UnicodeString& Catalog,
                                                                  const UnicodeString& SchemaPattern,
                                                                  const UnicodeString& TableNamePattern,
                                                                  const UnicodeString& ColumnNamePattern) {
  return InternalUncachedGetColumns(Catalog, SchemaPattern, TableNamePattern, ColumnNamePattern,
                                    UnicodeString());
}

// Shared by the lookup by name patterns and the lookup by OID. A non-empty TableOID replaces the
// name filters altogether; it is put into the SQL unquoted, so it must be decimal digits, as
// GetColumnsByTableOID makes it. The row loop reads the query by position, which ties it to the
// order of both select lists below.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::InternalUncachedGetColumns(
    const UnicodeString& Catalog, const UnicodeString& SchemaPattern, const UnicodeString& TableNamePattern,
    const UnicodeString& ColumnNamePattern, const UnicodeString& TableOID) {
  IZPostgreSQLConnection* Connection = PGConnection();
  UnicodeString SQL;
  if (ServerAtLeast(7, 3)) {
    SQL =
        u"SELECT "
        u"n.nspname,c.relname,a.attname,a.atttypid,a.attnotnull,a.atttypmod,a.attlen,a.attnum,pg_get_expr("
        u"def.adbin, def.adrelid) as adsrc,dsc.description, dn.nspname as cnspname FROM "
        u"pg_catalog.pg_namespace n "
        u" JOIN pg_catalog.pg_class c ON (c.relnamespace = n.oid)  JOIN pg_catalog.pg_attribute a ON "
        u"(a.attrelid=c.oid)  LEFT JOIN pg_catalog.pg_attrdef def ON (a.attrelid=def.adrelid AND a.attnum = "
        u"def.adnum) LEFT JOIN pg_catalog.pg_description dsc ON (c.oid=dsc.objoid AND a.attnum = "
        u"dsc.objsubid)  "
        u"LEFT JOIN pg_catalog.pg_class dc ON (dc.oid=dsc.classoid AND dc.relname='pg_class')  LEFT JOIN "
        u"pg_catalog.pg_namespace dn ON (dc.relnamespace=dn.oid AND dn.nspname='pg_catalog') ";
    // By OID only attnum > 0 applies, which leaves out system columns such as ctid but keeps
    // dropped ones, so their attribute numbers still have a row. The search by name removes
    // dropped columns.
    if (!TableOID.empty()) {
      SQL += u" WHERE a.attnum > 0 AND c.oid = " + TableOID;
    } else {
      SQL += u" WHERE a.attnum > 0 AND NOT a.attisdropped" +
             AndCondition(ConstructNameCondition(Catalog, u"dn.nspname")) +
             AndCondition(ConstructNameCondition(SchemaPattern, u"n.nspname"));
      // Limits the answer to tables that the search path reaches without a schema prefix, so a
      // table hidden by a namesake earlier in the path does not add its columns.
      if (Connection->CheckFieldVisibility()) SQL += u" AND pg_table_is_visible (c.oid) ";
    }
  } else {
    // The nulls stand in for the schema, default and description that this branch does not read,
    // so that the eleven positions used by the loop mean the same in both texts. The nspname alias
    // is also needed by the common ORDER BY.
    SQL =
        u"SELECT NULL::text AS "
        u"nspname,c.relname,a.attname,a.atttypid,a.attnotnull,a.atttypmod,a.attlen,a.attnum,"
        u"NULL AS adsrc,NULL AS description, NULL::text AS cnspname FROM pg_class c, pg_attribute a ";
    SQL += TableOID.empty() ? UnicodeString(u" WHERE a.attrelid=c.oid AND a.attnum > 0 ")
                            : u" WHERE a.attrelid=c.oid AND a.attnum > 0 AND c.oid = " + TableOID;
  }
  if (TableOID.empty())
    SQL += AndCondition(ConstructNameCondition(TableNamePattern, u"c.relname")) +
           AndCondition(ConstructNameCondition(ColumnNamePattern, u"a.attname"));
  // Attribute number comes last in the order, so the columns of one table stay together and appear
  // in the order of their definition.
  SQL += u" ORDER BY nspname,relname,attnum";

  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColColumnsDynArray());
  Ref<IZResultSet> RS = Query(SQL);
  PZConSettings CS = GetConnection()->GetConSettings();
  // The widest character of the client code page in bytes, used to size buffers for byte strings.
  // Without settings or a code page one byte per character is assumed.
  const int MaxBytes = CS && CS->ClientCodePage ? CS->ClientCodePage->CharWidth : 1;
  while (RS->Next()) {
    const auto TypeOid = static_cast<std::uint32_t>(RS->GetLong(4));
    const int TypMod = RS->GetInt(6);
    const UnicodeString TypeName = Connection->GetTypeNameByOid(TypeOid);
    // A first mapping from the type name alone. It is not written to the row yet, because the
    // varchar branch below may still change it.
    TZSQLType SQLType = PostgreSQLToSQLType(CS, Connection->IsOidAsBlob(), TypeName);
    Result->MoveToInsertRow();
    if (!RS->IsNull(11)) Result->UpdateString(1, RS->GetString(11));
    if (!RS->IsNull(1)) Result->UpdateString(2, RS->GetString(1));
    Result->UpdateString(3, RS->GetString(2));
    Result->UpdateString(4, RS->GetString(3));
    Result->UpdateString(6, TypeName);
    // Column 8 starts at 0 and is overwritten only where a branch below can tell a buffer length.
    Result->UpdateInt(8, 0);
    int ColumnSize = 0;
    if (TypeName == u"bpchar" || TypeName == u"varchar" || TypeName == u"enum") {
      // The modifier of character types is the declared length plus 4: varchar(20) stores 24, and
      // 24 - 4 gives 20. A modifier of -1 means no length was declared and leaves the precision at
      // 0.
      int Precision = TypMod != -1 ? TypMod - 4 : 0;
      // For varchar without a length the connection's configured substitute length is used. If
      // that is 0 as well, the column is treated as unbounded text by mapping it again through OID
      // 25, PostgreSQL's text type.
      if (TypMod == -1 && TypeName == u"varchar") {
        Precision = Connection->GetUndefinedVarcharAsStringLength();
        if (Precision == 0) SQLType = PostgreSQLToSQLType(CS, Connection->IsOidAsBlob(), std::uint32_t(25));
      }
      ColumnSize = Precision;
      // Buffer lengths include room for a terminator. With a precision of 20 and a code page of up
      // to 4 bytes per character, a byte string needs 20 * 4 + 1 = 81 bytes, and a UTF-16 string
      // (20 + 1) * 2 = 42.
      if (Precision > 0 && SQLType == stString) Result->UpdateInt(8, Precision * MaxBytes + 1);
      if (Precision > 0 && SQLType == stUnicodeString) Result->UpdateInt(8, (Precision + 1) * 2);
      Result->UpdateInt(7, ColumnSize);
    } else if (TypeName == u"uuid") {
      // A uuid is 16 bytes in binary form whatever its text looks like; the reported column size
      // comes from the catalog's attlen.
      Result->UpdateInt(8, 16);
      ColumnSize = RS->GetInt(7);
      Result->UpdateInt(7, ColumnSize);
    } else if (TypeName == u"numeric" || TypeName == u"decimal") {
      // An unconstrained numeric (no modifier) has neither precision nor scale.
      if (TypMod != -1) {
        // Precision and scale are packed in one modifier as precision * 65536 + scale + 4.
        // numeric(10,2) stores 655366; less 4 that is 655362, which divides into 10 with remainder
        // 2. Both lines must take off the 4 first, or the scale would come out as 6.
        ColumnSize = (TypMod - 4) / 65536;
        Result->UpdateInt(7, ColumnSize);
        Result->UpdateInt(9, (TypMod - 4) % 65536);
      }
      Result->UpdateInt(10, 10);
    } else if (TypeName == u"bit" || TypeName == u"varbit") {
      // Unlike the character types, bit types store the declared length in the modifier with
      // nothing added, so bit(8) has 8 and no 4 is subtracted.
      ColumnSize = TypMod;
      Result->UpdateInt(7, ColumnSize);
      Result->UpdateInt(10, 2);
    } else {
      // For the remaining types attlen is the size: 4 for int4, 8 for int8, and a negative number
      // for types of variable length.
      ColumnSize = RS->GetInt(7);
      Result->UpdateInt(7, ColumnSize);
      Result->UpdateInt(10, 2);
    }
    // Written only now, after the branches, so that a varchar remapped to text reports its final
    // type.
    Result->UpdateSmall(5, static_cast<std::int16_t>(SQLType));
    const bool NotNull = RS->GetBoolean(5);
    // Nullability is given twice, as text and as a code; both come from attnotnull and must agree.
    Result->UpdateString(18, NotNull ? u"NO" : u"YES");
    Result->UpdateInt(11, NotNull ? ntNoNulls : ntNullable);
    if (!RS->IsNull(10)) Result->UpdateString(12, RS->GetString(10));
    if (!RS->IsNull(9)) Result->UpdateString(13, RS->GetString(9));
    // Repeats the size worked out above, so it stays 0 for a numeric without a modifier.
    Result->UpdateInt(16, ColumnSize);
    Result->UpdateInt(17, RS->GetInt(8));
    // Tells whether the name depends on its letter case and so has to be quoted to be found again.
    Result->UpdateBoolean(20, GetIdentifierConvertor()->IsCaseSensitive(RS->GetString(3)));
    Result->UpdateBoolean(21, true);
    Result->UpdateBoolean(22, true);
    Result->UpdateBoolean(23, true);
    Result->UpdateBoolean(24, false);
    Result->InsertRow();
  }
  RS->Close();
  return Finished(Result);
}

// Looks in the OID list first and queries only on a miss. The caller gets the cached object
// itself, not a copy, so callers asking for the same OID share one cursor. That is why a hit is
// rewound before it is returned.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::GetColumnsByTableOID(std::uint32_t OID) {
  for (const TZPGTableOID& Entry : fZPGTableOIDArray)
    if (Entry.OID == OID) {
      Entry.ColumnRS->BeforeFirst();
      return Entry.ColumnRS;
    }
  Ref<IZResultSet> Result =
      InternalUncachedGetColumns(UnicodeString(), UnicodeString(), UnicodeString(), UnicodeString(),
                                 ZRawToUnicode(IntToRaw(std::uint64_t(OID)), zCP_us_ascii));
  // The first row supplies catalog, schema and table name, from which the key for the general
  // cache is made. The name is quoted and its wildcards escaped, so a name like my_table is keyed
  // as that one table and not as a pattern. The empty last part stands for no column filter. A
  // table without rows has no names to make a key of and skips this step.
  if (Result->Next()) {
    const UnicodeString Key = GetColumnsCacheKey(
        Result->GetString(1), Result->GetString(2),
        AddEscapeCharToWildcards(GetIdentifierConvertor()->Quote(Result->GetString(3))), UnicodeString());
    Result->BeforeFirst();
    // An entry already stored under the name is kept rather than replaced.
    if (!HasKey(Key)) AddResultSetToCache(Key, Result);
  }
  // The test with Next has moved the cursor, so it is put back before the set is stored and
  // returned. An empty set is stored too, which saves asking again for an OID that gave nothing.
  Result->BeforeFirst();
  fZPGTableOIDArray.push_back({OID, Result});
  return Result;
}

// ---------------------------------------------------------------------------
// Keys and indexes
// ---------------------------------------------------------------------------

Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetPrimaryKeys(const UnicodeString&,
                                                                      const UnicodeString& Schema,
                                                                      const UnicodeString& Table) {
  // The key columns are read from the attributes of the index, not of the table: the join is on
  // ci.oid. Their attnum is therefore the position within the key, so a primary key on (b, a)
  // reports b as 1 and a as 2 whatever the order in the table.
  UnicodeString Select, From, Extra;
  if (ServerAtLeast(7, 3)) {
    Select = u"SELECT NULL AS TABLE_CAT, n.nspname AS TABLE_SCHEM,";
    From =
        u" FROM pg_catalog.pg_namespace n, pg_catalog.pg_class ct, pg_catalog.pg_class ci, "
        u"pg_catalog.pg_attribute a, pg_catalog.pg_index i";
    // Schema name and schema filter exist only in this branch; on older servers Extra stays empty
    // and the Schema argument has no effect.
    Extra = u" AND ct.relnamespace = n.oid" + AndCondition(ConstructNameCondition(Schema, u"n.nspname"));
  } else {
    Select = u"SELECT NULL AS TABLE_CAT, NULL AS TABLE_SCHEM,";
    From = u" FROM pg_class ct, pg_class ci, pg_attribute a, pg_index i";
  }
  const UnicodeString SQL = Select + u" ct.relname AS TABLE_NAME, a.attname AS COLUMN_NAME," +
                            u" a.attnum AS KEY_SEQ, ci.relname AS PK_NAME" + From +
                            u" WHERE ct.oid=i.indrelid AND ci.oid=i.indexrelid" +
                            u" AND a.attrelid=ci.oid AND i.indisprimary" +
                            AndCondition(ConstructNameCondition(Table, u"ct.relname")) + Extra +
                            u" ORDER BY table_name, pk_name, key_seq";
  return CopyToVirtualResultSet(Query(SQL), ConstructVirtualResultSet(PrimaryKeyColumnsDynArray()));
}

// Common query behind imported, exported and cross-reference keys. Conditions must begin with "
// and", because it is appended to an open WHERE clause, and may be empty. The joins go from the
// constraint to its own columns (fk), to its rules (rf) and to the referenced key's columns (pk);
// position_in_unique_constraint pairs the columns of a composite key, so that each row links one
// column with its counterpart.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::ForeignKeys(const UnicodeString& Conditions,
                                                           const UnicodeString& OrderBy) {
  const UnicodeString SQL =
      u"SELECT pk.table_catalog, pk.table_schema, pk.table_name, pk.column_name, fk.table_catalog, "
      u"fk.table_schema, fk.table_name, fk.column_name, fk.ordinal_position, rf.update_rule, rf.delete_rule, "
      u"fk.constraint_name, rf.unique_constraint_name, tc.is_deferrable FROM "
      u"information_schema.table_constraints "
      u"AS tc JOIN information_schema.key_column_usage AS fk ON fk.constraint_schema = tc.constraint_schema "
      u"AND "
      u"fk.constraint_name = tc.constraint_name JOIN information_schema.referential_constraints AS rf ON "
      u"rf.constraint_schema = tc.constraint_schema AND rf.constraint_name = tc.constraint_name JOIN "
      u"information_schema.key_column_usage AS pk ON pk.constraint_schema = rf.unique_constraint_schema AND "
      u"pk.constraint_name = rf.unique_constraint_name AND pk.ordinal_position = "
      u"fk.position_in_unique_constraint "
      u"WHERE tc.constraint_type = 'FOREIGN KEY'" +
      Conditions + OrderBy;
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(CrossRefColumnsDynArray());
  Ref<IZResultSet> RS = Query(SQL);
  // Column names repeat in the select list (table_name occurs for both sides), so the values are
  // read by position.
  while (RS->Next()) {
    Result->MoveToInsertRow();
    // These positions are the same in the query and in the layout, so the values go straight
    // across. Positions 1 and 5, the two catalogs, are left out and stay null.
    for (int Column : {2, 3, 4, 6, 7, 8}) Result->UpdateString(Column, RS->GetString(Column));
    Result->UpdateSmall(9, static_cast<std::int16_t>(RS->GetInt(9)));
    // The rules come as words such as "SET NULL" and are stored as number codes.
    Result->UpdateSmall(10, static_cast<std::int16_t>(GetRuleType(RS->GetString(10))));
    Result->UpdateSmall(11, static_cast<std::int16_t>(GetRuleType(RS->GetString(11))));
    Result->UpdateString(12, RS->GetString(12));
    Result->UpdateString(13, RS->GetString(13));
    Result->UpdateSmall(14, static_cast<std::int16_t>(RS->GetString(14) == u"NO" ? 7 : 5));
    Result->InsertRow();
  }
  RS->Close();
  return Finished(Result);
}

namespace {

// Column = the literal of Name (exact names, not patterns), when Name is given.
UnicodeString NameIs(TZPostgreSQLDatabaseMetadata& Metadata, const UnicodeString& Column,
                     const UnicodeString& Name) {
  // An empty name means no restriction and adds nothing. Otherwise the text starts with " and ",
  // so several calls can be joined by plain concatenation. The comparison is an equality, which
  // makes "%" and "_" in a name ordinary characters.
  return Name.empty() ? UnicodeString() : u" and " + Column + u" = " + Metadata.EscapeString(Name);
}

}  // namespace

Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetImportedKeys(const UnicodeString& Catalog,
                                                                       const UnicodeString& Schema,
                                                                       const UnicodeString& Table) {
  // information_schema came with 7.4; before that the keys are rebuilt from the constraint
  // triggers. The table asked about is the referencing side, so it fills the last two arguments
  // and the primary side stays open.
  if (!ServerAtLeast(7, 4)) return TriggerForeignKeys(UnicodeString(), UnicodeString(), Schema, Table);
  return ForeignKeys(NameIs(*this, u"fk.table_catalog", Catalog) + NameIs(*this, u"fk.table_schema", Schema) +
                         NameIs(*this, u"fk.table_name", Table),
                     u" order by pk.table_name, fk.constraint_name, fk.ordinal_position");
}

Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetExportedKeys(const UnicodeString& Catalog,
                                                                       const UnicodeString& Schema,
                                                                       const UnicodeString& Table) {
  // The mirror of the imported keys: the table asked about is the referenced side, so it goes into
  // the first two arguments here and into the pk filters below, and the rows are sorted by the
  // referencing table.
  if (!ServerAtLeast(7, 4)) return TriggerForeignKeys(Schema, Table, UnicodeString(), UnicodeString());
  return ForeignKeys(NameIs(*this, u"pk.table_catalog", Catalog) + NameIs(*this, u"pk.table_schema", Schema) +
                         NameIs(*this, u"pk.table_name", Table),
                     u" order by fk.table_name, fk.constraint_name, fk.ordinal_position");
}

Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetCrossReference(const UnicodeString& PrimaryCatalog,
                                                                         const UnicodeString& PrimarySchema,
                                                                         const UnicodeString& PrimaryTable,
                                                                         const UnicodeString& ForeignCatalog,
                                                                         const UnicodeString& ForeignSchema,
                                                                         const UnicodeString& ForeignTable) {
  return ForeignKeys(
      NameIs(*this, u"pk.table_catalog", PrimaryCatalog) + NameIs(*this, u"pk.table_schema", PrimarySchema) +
          NameIs(*this, u"pk.table_name", PrimaryTable) + NameIs(*this, u"fk.table_catalog", ForeignCatalog) +
          NameIs(*this, u"fk.table_schema", ForeignSchema) + NameIs(*this, u"fk.table_name", ForeignTable),
      u" order by fk.table_name, fk.constraint_name, fk.ordinal_position");
}

namespace {

// The referential action of a trigger function named RI_FKey_<action>_upd/_del.
int TriggerRule(const UnicodeString& Function) {
  // "RI_FKey_" takes 8 characters and "_upd" or "_del" 4, so the action is what lies between:
  // RI_FKey_cascade_upd has 19 characters, and the 19 - 12 = 7 from position 8 are "cascade".
  // Names of 12 characters or fewer leave no action and count as no action, 3, as do unknown ones.
  // The codes agree with those of GetRuleType.
  if (Function.size() <= 12) return 3;
  const UnicodeString Action = Function.substr(8, Function.size() - 12);
  if (Action == u"cascade") return 0;
  if (Action == u"setnull") return 2;
  if (Action == u"setdefault") return 4;
  if (Action == u"restrict") return 1;
  return 3;
}

// The trigger arguments, separated by backslash and "000".
std::vector<UnicodeString> TriggerArguments(const UnicodeString& Args) {
  // Splits at each zero byte, which the server's text form shows as the four characters \000,
  // hence the step of 4. The rest after the last separator is added as well, so arguments that end
  // with a separator give an empty last item, and an empty text gives one empty item.
  std::vector<UnicodeString> Result;
  std::size_t Start = 0, Found;
  while ((Found = Args.find(u"\\000", Start)) != UnicodeString::npos) {
    Result.push_back(Args.substr(Start, Found - Start));
    Start = Found + 4;
  }
  Result.push_back(Args.substr(Start));
  return Result;
}

}  // namespace

// Rebuilds foreign keys from the triggers that enforce them. On the referenced table c1 there is
// one trigger for updates (t1) and one for deletes (t2), both pointing to the referencing table
// c2; the names of their functions carry the rules. The attributes of the primary key's index
// supply one row per key column. Empty arguments leave their side unrestricted.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::TriggerForeignKeys(const UnicodeString& PrimarySchema,
                                                                  const UnicodeString& PrimaryTable,
                                                                  const UnicodeString& ForeignSchema,
                                                                  const UnicodeString& ForeignTable) {
  const bool UseNamespace = ServerAtLeast(7, 3);
  UnicodeString SQL = UseNamespace ? u"SELECT DISTINCT n1.nspname as pnspname,n2.nspname as fnspname,"
                                   : u"SELECT DISTINCT NULL::text as pnspname, NULL::text as fnspname,";
  SQL +=
      u" c1.relname as prelname, c2.relname as frelname, t1.tgconstrname, a.attnum as keyseq, ic.relname as "
      u"fkeyname, t1.tgdeferrable, t1.tginitdeferred, t1.tgnargs,t1.tgargs, p1.proname as updaterule, "
      u"p2.proname as deleterule";
  SQL += UseNamespace
             ? u" FROM pg_catalog.pg_namespace n1 JOIN pg_catalog.pg_class c1 ON (c1.relnamespace = n1.oid) "
               u"JOIN "
               u"pg_catalog.pg_index i ON (c1.oid=i.indrelid) JOIN pg_catalog.pg_class ic ON "
               u"(i.indexrelid=ic.oid) "
               u"JOIN pg_catalog.pg_attribute a ON (ic.oid=a.attrelid), pg_catalog.pg_namespace n2 JOIN "
               u"pg_catalog.pg_class c2 ON (c2.relnamespace=n2.oid), pg_catalog.pg_trigger t1 JOIN "
               u"pg_catalog.pg_proc p1 ON (t1.tgfoid=p1.oid), pg_catalog.pg_trigger t2 JOIN "
               u"pg_catalog.pg_proc p2 "
               u"ON (t2.tgfoid=p2.oid)"
             : u" FROM pg_class c1 JOIN pg_index i ON (c1.oid=i.indrelid) JOIN pg_class ic ON "
               u"(i.indexrelid=ic.oid) "
               u"JOIN pg_attribute a ON (ic.oid=a.attrelid), pg_class c2, pg_trigger t1 JOIN pg_proc p1 ON "
               u"(t1.tgfoid=p1.oid), pg_trigger t2 JOIN pg_proc p2 ON (t2.tgfoid=p2.oid)";
  // In the C++ literal each double backslash is one, and EscapeString doubles it again for the SQL
  // literal. LIKE thus receives RI\_FKey\_%\_upd, where the underscores are literal and only "%"
  // is a wildcard.
  SQL += u" WHERE (t1.tgrelid=c1.oid AND t1.tgisconstraint AND t1.tgconstrrelid=c2.oid AND p1.proname LIKE " +
         EscapeString(u"RI\\_FKey\\_%\\_upd") +
         u") AND (t2.tgrelid=c1.oid AND t2.tgisconstraint AND t2.tgconstrrelid=c2.oid  AND p2.proname LIKE " +
         EscapeString(u"RI\\_FKey\\_%\\_del") + u") AND i.indisprimary";
  if (UseNamespace && !PrimarySchema.empty()) SQL += u" AND n1.nspname = " + EscapeString(PrimarySchema);
  if (UseNamespace && !ForeignSchema.empty()) SQL += u" AND n2.nspname = " + EscapeString(ForeignSchema);
  if (!PrimaryTable.empty()) SQL += u" AND c1.relname=" + EscapeString(PrimaryTable);
  if (!ForeignTable.empty()) SQL += u" AND c2.relname=" + EscapeString(ForeignTable);
  SQL += u" ORDER BY ";
  // Sorts by the side that was not fixed: with a given primary table the rows differ in their
  // foreign tables. In both cases the key position comes last, which keeps composite keys in
  // order.
  if (!PrimaryTable.empty())
    SQL += UseNamespace ? u"fnspname, frelname" : u"frelname";
  else
    SQL += UseNamespace ? u"pnspname, prelname" : u"prelname";
  SQL += u", keyseq";
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(CrossRefColumnsDynArray());
  Ref<IZResultSet> RS = Query(SQL);
  while (RS->Next()) {
    const int KeySeq = RS->GetInt(6);
    const std::vector<UnicodeString> Args = TriggerArguments(RS->GetString(11));
    // Reads past the end give an empty name instead of an access out of range, should a trigger
    // carry fewer arguments than the key position asks for.
    auto Arg = [&Args](std::size_t i) { return i < Args.size() ? Args[i] : UnicodeString(); };
    Result->MoveToInsertRow();
    Result->UpdateString(2, RS->GetString(1));
    Result->UpdateString(3, RS->GetString(3));
    // Arguments 0 to 3 are the constraint name, the two tables and the match type; after them come
    // column pairs, referencing column first. For key position 1 the pair is at 4 and 5, so 2 * 1
    // + 3 = 5 is the referenced column here and 2 * 1 + 2 = 4 the referencing one below; position
    // 2 reads 7 and 6.
    Result->UpdateString(4, Arg(2 * KeySeq + 3));
    Result->UpdateString(6, RS->GetString(2));
    Result->UpdateString(7, RS->GetString(4));
    Result->UpdateString(8, Arg(2 * KeySeq + 2));
    Result->UpdateSmall(9, static_cast<std::int16_t>(KeySeq));
    // The update rule comes from the function of the update trigger, the delete rule in the next
    // column from that of the delete trigger.
    Result->UpdateSmall(10, static_cast<std::int16_t>(TriggerRule(RS->GetString(12))));
    Result->UpdateSmall(11, static_cast<std::int16_t>(TriggerRule(RS->GetString(13))));
    // A constraint without a name of its own is stored as "<unnamed>"; the full argument text then
    // serves as its name.
    Result->UpdateString(12, Arg(0) == u"<unnamed>" ? RS->GetString(11) : Arg(0));
    Result->UpdateString(13, RS->GetString(7));
    // 7 stands for not deferrable, 5 for deferrable and initially deferred, 6 for deferrable but
    // initially immediate. The second flag matters only when the first is set.
    Result->UpdateSmall(14, static_cast<std::int16_t>(!RS->GetBoolean(8) ? 7 : RS->GetBoolean(9) ? 5 : 6));
    Result->InsertRow();
  }
  RS->Close();
  return Finished(Result);
}

// One row per index column, with the position taken from the index's own attributes as for primary
// keys. Table is matched exactly through an escaped literal and not as a pattern. Cardinality and
// pages are the server's stored estimates, so they can lag behind the table's real contents.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetIndexInfo(const UnicodeString&,
                                                                    const UnicodeString& Schema,
                                                                    const UnicodeString& Table, bool Unique,
                                                                    bool) {
  UnicodeString Select, From, Extra;
  if (ServerAtLeast(7, 3)) {
    Select = u"SELECT NULL AS TABLE_CAT, n.nspname AS TABLE_SCHEM,";
    From =
        u" FROM pg_catalog.pg_namespace n, pg_catalog.pg_class ct, pg_catalog.pg_class ci, "
        u"pg_catalog.pg_index i, "
        u"pg_catalog.pg_attribute a, pg_catalog.pg_am am";
    // Empty Schema means any schema, so equally named tables of several schemas can all contribute
    // rows.
    Extra = u" AND n.oid = ct.relnamespace";
    if (!Schema.empty()) Extra += u" AND n.nspname = " + EscapeString(Schema);
  } else {
    Select = u"SELECT NULL AS TABLE_CAT, NULL AS TABLE_SCHEM,";
    From = u" FROM pg_class ct, pg_class ci, pg_index i, pg_attribute a, pg_am am";
  }
  // The index type is 1 for the clustered index whatever its method, 2 for a hash index and 3 for
  // any other. NON_UNIQUE is the negated catalog flag, and since false sorts before true the
  // unique indexes come first.
  UnicodeString SQL =
      Select + u" ct.relname AS TABLE_NAME, NOT i.indisunique" +
      u" AS NON_UNIQUE, NULL AS INDEX_QUALIFIER, ci.relname AS INDEX_NAME," +
      u" CASE i.indisclustered WHEN true THEN 1 ELSE CASE am.amname WHEN 'hash' THEN 2 ELSE 3 END END "
      u"AS TYPE," +
      u" a.attnum AS ORDINAL_POSITION, a.attname AS COLUMN_NAME," +
      u" NULL AS ASC_OR_DESC, ci.reltuples AS CARDINALITY," +
      u" ci.relpages AS PAGES, NULL AS "
      u"FILTER_CONDITION" +
      From + u" WHERE ct.oid=i.indrelid AND ci.oid=i.indexrelid" +
      u" AND a.attrelid=ci.oid AND ci.relam=am.oid" + Extra + u" AND ct.relname = " + EscapeString(Table);
  // Adds a restriction only when unique indexes alone are wanted; false means all indexes, not the
  // non-unique ones.
  if (Unique) SQL += u" AND i.indisunique";
  SQL += u" ORDER BY NON_UNIQUE, TYPE, INDEX_NAME, ORDINAL_POSITION";
  return CopyToVirtualResultSet(Query(SQL), ConstructVirtualResultSet(IndexInfoColumnsDynArray()));
}

// ---------------------------------------------------------------------------
// Privileges
// ---------------------------------------------------------------------------

UnicodeString GetPrivilegeName(char16_t Letter) {
  // Letter case matters: d is DELETE but D is TRUNCATE, t is TRIGGER but T is CREATE TEMP, x is
  // REFERENCES but X is EXECUTE. A letter that is not listed still gets a name, so its row is
  // shown as UNKNOWN instead of being lost.
  switch (Letter) {
    case u'a':
      return u"INSERT";
    case u'r':
      return u"SELECT";
    case u'w':
      return u"UPDATE";
    case u'd':
      return u"DELETE";
    case u'D':
      return u"TRUNCATE";
    case u'R':
      return u"RULE";
    case u'x':
      return u"REFERENCES";
    case u't':
      return u"TRIGGER";
    case u'X':
      return u"EXECUTE";
    case u'U':
      return u"USAGE";
    case u'C':
      return u"CREATE";
    case u'T':
      return u"CREATE TEMP";
    default:
      return u"UNKNOWN";
  }
}

// Takes the words as information_schema spells them, in capitals. The codes are those TriggerRule
// gives for the older servers, so results from both paths can be read alike; 7 marks a word that
// is not known.
int GetRuleType(const UnicodeString& Rule) {
  if (Rule == u"RESTRICT") return 1;
  if (Rule == u"NO ACTION") return 3;
  if (Rule == u"CASCADE") return 0;
  if (Rule == u"SET DEFAULT") return 4;
  if (Rule == u"SET NULL") return 2;
  return 7;
}

// Splits PostgreSQL's array text at the commas outside double quotes. Besides ACLs it serves the
// argument types, names and modes of procedures. "{23,25}" gives 23 and 25: the comma at index 3
// ends the first item, and the closing brace is cut from the last. An empty text gives no items,
// but "{}" gives one empty item, which callers have to tolerate.
std::vector<UnicodeString> ParseACLArray(const UnicodeString& Value) {
  std::vector<UnicodeString> List;
  if (Value.empty()) return List;
  bool InQuotes = false;
  std::size_t Start = 1;
  for (std::size_t i = 1; i + 1 < Value.size(); ++i) {
    // A quote after a backslash belongs to the item's text and does not end the quoted part.
    // Without this state a name holding a comma, as in {"a,b",c}, would be cut in two.
    if (Value[i] == u'"' && Value[i - 1] != u'\\') InQuotes = !InQuotes;
    if (Value[i] == u',' && !InQuotes) {
      List.push_back(Value.substr(Start, i - Start));
      Start = i + 1;
    }
  }
  // No comma follows the last item, so it is added here, without the closing brace.
  List.push_back(Value.size() > Start ? Value.substr(Start, Value.size() - 1 - Start) : UnicodeString());
  // Only the enclosing quotes go; backslash escapes inside an item remain as the server wrote
  // them.
  for (UnicodeString& Item : List)
    if (Item.size() >= 2 && Item.front() == u'"' && Item.back() == u'"')
      Item = Item.substr(1, Item.size() - 2);
  return List;
}

// Reads one item of the form grantee=letters/grantor. "alice=r*w/bob" gives alice with r,
// grantable, and w, not grantable; "=r/bob" has no name before the sign and means PUBLIC. Without
// "=" the result is false, the list is empty and Grantee keeps its earlier value, so it must not
// be used then. That also disposes of the empty item of "{}".
bool ParseACLItem(const UnicodeString& Item, UnicodeString& Grantee,
                  std::vector<TZACLPrivilege>& Privileges) {
  Privileges.clear();
  const std::size_t Eq = Item.find(u'=');
  if (Eq == UnicodeString::npos) return false;
  Grantee = Eq == 0 ? UnicodeString(u"PUBLIC") : Item.substr(0, Eq);
  // The letters end at "/", after which the grantor is named; "*" after a
  // letter is its grant option.
  for (std::size_t i = Eq + 1; i < Item.size() && Item[i] != u'/'; ++i) {
    if (Item[i] == u'*') {
      // The star marks the letter before it, which is the last one stored; a star with no letter
      // before it is ignored.
      if (!Privileges.empty()) Privileges.back().Grantable = true;
    } else {
      Privileges.push_back({Item[i], false});
    }
  }
  return true;
}

namespace {

// One row per privilege of every ACL item of Acl (Columns: the layout's
// first column positions of schema ... column name, then grantor). With
// Seen, a grantee's privilege already given a row is skipped (a column's
// privileges come from its table's and its own grants).
void AddPrivilegeRows(IZVirtualResultSet* Result, std::vector<UnicodeString> Items, bool Sorted,
                      const std::vector<UnicodeString>& LeadingValues, const UnicodeString& Owner,
                      std::set<UnicodeString>* Seen = nullptr) {
  // Sorted makes the row order independent of the order in which the grants were made. The list is
  // taken by value, so sorting does not touch the caller's copy.
  if (Sorted)
    std::sort(Items.begin(), Items.end(),
              [](const UnicodeString& A, const UnicodeString& B) { return LowerAscii(A) < LowerAscii(B); });
  UnicodeString Grantee;
  std::vector<TZACLPrivilege> Privileges;
  for (const UnicodeString& Item : Items) {
    // Grantee and Privileges are reused from item to item; a malformed item is skipped before
    // either is read.
    if (!ParseACLItem(Item, Grantee, Privileges)) continue;
    for (const TZACLPrivilege& P : Privileges) {
      // The zero character separates the name from the letter in the key. The insert both tests
      // and records: its second value is false when the pair was there already.
      if (Seen && !Seen->insert(Grantee + u'\0' + P.Letter).second) continue;
      Result->MoveToInsertRow();
      // The number of leading values decides where the rest lands: with schema and table the owner
      // goes to column 4, with a column name added to 5. The list must therefore match the layout
      // of the result it is used for.
      int Column = 2;  // the catalog stays null
      for (const UnicodeString& Value : LeadingValues) Result->UpdateString(Column++, Value);
      Result->UpdateString(Column++, Owner);
      Result->UpdateString(Column++, Grantee);
      Result->UpdateString(Column++, GetPrivilegeName(P.Letter));
      // The owner can pass on privileges without an explicit grant option, so the owner's own rows
      // say YES even without a star.
      Result->UpdateString(Column, P.Grantable || Grantee == Owner ? u"YES" : u"NO");
      Result->InsertRow();
    }
  }
}

}  // namespace

// Reads the ACL of each ordinary table (relkind 'r') together with its owner and unfolds it into
// one row per grantee and privilege. Views and sequences are not included. A table whose ACL is an
// empty text adds no rows.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetTablePrivileges(
    const UnicodeString&, const UnicodeString& SchemaPattern, const UnicodeString& TableNamePattern) {
  UnicodeString SQL =
      ServerAtLeast(7, 3)
          ? u"SELECT n.nspname,c.relname,u.usename,c.relacl  FROM pg_catalog.pg_namespace n, "
            u"pg_catalog.pg_class "
            u"c, pg_catalog.pg_user u WHERE c.relnamespace = n.oid  AND u.usesysid = c.relowner AND "
            u"c.relkind = "
            u"'r' " +
                AndCondition(ConstructNameCondition(SchemaPattern, u"n.nspname"))
          : UnicodeString(
                u"SELECT NULL::text AS nspname,c.relname,u.usename,c.relacl  FROM pg_class c, pg_user u "
                u"WHERE u.usesysid = c.relowner  AND c.relkind = 'r' ");
  // Both texts already end in a WHERE clause, which the appended condition relies on, and both
  // name the first column nspname, which the sort relies on.
  SQL += AndCondition(ConstructNameCondition(TableNamePattern, u"c.relname")) + u" ORDER BY nspname, relname";
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TablePrivColumnsDynArray());
  Ref<IZResultSet> RS = Query(SQL);
  while (RS->Next())
    AddPrivilegeRows(Result.get(), ParseACLArray(RS->GetString(4)), true,
                     {RS->GetString(1), RS->GetString(2)}, RS->GetString(3));
  RS->Close();
  return Finished(Result);
}

// Each column can be reachable through grants on the whole table and through its own, so two ACLs
// are read per row: the table's from column 4 and the column's from column 6. Before 8.4 the
// second is a null in the same position, which lets the loop stay the same for all versions.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetColumnPrivileges(
    const UnicodeString&, const UnicodeString& Schema, const UnicodeString& Table,
    const UnicodeString& ColumnNamePattern) {
  // Column-level grants (8.4 and later) are in the column's own ACL.
  const UnicodeString ColumnAcl = ServerAtLeast(8, 4) ? u"a.attacl" : u"NULL::text";
  UnicodeString SQL =
      ServerAtLeast(7, 3)
          ? u"SELECT n.nspname,c.relname,u.usename,c.relacl,a.attname," + ColumnAcl +
                u"  FROM pg_catalog.pg_namespace n, "
                u"pg_catalog.pg_class c, pg_catalog.pg_user u, pg_catalog.pg_attribute a  WHERE "
                u"c.relnamespace = "
                u"n.oid "
                u"AND u.usesysid = c.relowner  AND c.oid = a.attrelid AND c.relkind = 'r' AND a.attnum > 0 "
                u"AND "
                u"NOT "
                u"a.attisdropped" +
                AndCondition(ConstructNameCondition(Schema, u"n.nspname"))
          : UnicodeString(
                u"SELECT NULL::text AS nspname,c.relname,u.usename,c.relacl,a.attname,NULL FROM pg_class c, "
                u"pg_user u,pg_attribute a  WHERE u.usesysid = c.relowner AND c.oid = a.attrelid  AND "
                u"a.attnum > 0 AND c.relkind = 'r'");
  SQL += AndCondition(ConstructNameCondition(Table, u"c.relname")) +
         AndCondition(ConstructNameCondition(ColumnNamePattern, u"a.attname")) + u" ORDER BY attname";
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColPrivColumnsDynArray());
  Ref<IZResultSet> RS = Query(SQL);
  while (RS->Next()) {
    // A new set for each column. One kept across rows would suppress the same grantee and
    // privilege for the columns that follow.
    std::set<UnicodeString> Seen;
    const std::vector<UnicodeString> Leading = {Schema, Table, RS->GetString(5)};
    // Both calls share Seen, and the table's grants go first; a privilege found again in the
    // column's own ACL then adds no second row.
    AddPrivilegeRows(Result.get(), ParseACLArray(RS->GetString(4)), false, Leading, RS->GetString(3), &Seen);
    AddPrivilegeRows(Result.get(), ParseACLArray(RS->GetString(6)), false, Leading, RS->GetString(3), &Seen);
  }
  RS->Close();
  return Finished(Result);
}

// ---------------------------------------------------------------------------
// Sequences, character sets, procedures, version columns, types
// ---------------------------------------------------------------------------

Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetSequences(
    const UnicodeString&, const UnicodeString& SchemaPattern, const UnicodeString& SequenceNamePattern) {
  // Sequences are relations of kind 'S', so pg_class is enough and the sequences themselves are
  // not opened. Catalog and the layout's further columns are left null.
  UnicodeString SQL =
      u" SELECT nspname, relname FROM pg_catalog.pg_namespace n, pg_catalog.pg_class ct WHERE relkind = 'S' "
      u"AND "
      u"n.oid = ct.relnamespace";
  // The names are literals, escaped like every other.
  if (!SequenceNamePattern.empty()) SQL += u" AND relname = " + EscapeString(SequenceNamePattern);
  if (!SchemaPattern.empty()) SQL += u" AND nspname = " + EscapeString(SchemaPattern);
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(SequenceColumnsDynArray());
  Ref<IZResultSet> RS = Query(SQL);
  while (RS->Next()) {
    Result->MoveToInsertRow();
    Result->UpdateString(2, RS->GetString(1));
    Result->UpdateString(3, RS->GetString(2));
    Result->InsertRow();
  }
  RS->Close();
  return Finished(Result);
}

// The encodings the server knows, read with a plain SELECT: nothing is
// created in the user's database.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetCharacterSets() {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(CharacterSetsColumnsDynArray());
  // Tries the codes 0 to 255 and keeps those with a name: pg_encoding_to_char answers an unused
  // code with an empty text, which the WHERE clause removes.
  Ref<IZResultSet> RS = Query(
      u"SELECT e AS enc_code, pg_encoding_to_char(e) AS enc_name FROM generate_series(0, 255) AS e WHERE "
      u"pg_encoding_to_char(e) <> '' ORDER BY e");
  while (RS->Next()) {
    Result->MoveToInsertRow();
    // The order is swapped on purpose: the query gives the code first, the layout wants the name
    // first.
    Result->UpdateString(1, RS->GetString(2));
    Result->UpdateSmall(2, static_cast<std::int16_t>(RS->GetInt(1)));
    Result->InsertRow();
  }
  RS->Close();
  return Finished(Result);
}

// One row per entry of pg_proc, so overloaded functions appear once for each signature under the
// same name. On servers without schemas the schema pattern is not used.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetProcedures(
    const UnicodeString&, const UnicodeString& SchemaPattern, const UnicodeString& ProcedureNamePattern) {
  UnicodeString SQL;
  if (ServerAtLeast(7, 3)) {
    SQL = UnicodeString(
              u"SELECT NULL AS PROCEDURE_CAT, n.nspname AS PROCEDURE_SCHEM, p.proname AS PROCEDURE_NAME, "
              u"NULL AS RESERVED1, NULL AS RESERVED2, NULL AS RESERVED3, d.description AS REMARKS, 2 AS "
              u"PROCEDURE_TYPE ") +
          u" FROM pg_catalog.pg_namespace n, pg_catalog.pg_proc p  " +
          u" LEFT JOIN pg_catalog.pg_description d ON (p.oid=d.objoid) " +
          u" LEFT JOIN pg_catalog.pg_class c ON (d.classoid=c.oid AND" +
          u" c.relname='pg_proc') LEFT JOIN pg_catalog.pg_namespace pn ON" +
          u" (c.relnamespace=pn.oid AND pn.nspname='pg_catalog') " + u" WHERE p.pronamespace=n.oid" +
          AndCondition(ConstructNameCondition(SchemaPattern, u"n.nspname")) +
          AndCondition(ConstructNameCondition(ProcedureNamePattern, u"p.proname")) +
          u" ORDER BY PROCEDURE_SCHEM, PROCEDURE_NAME";
  } else {
    SQL =
        u"SELECT NULL AS PROCEDURE_CAT, NULL AS PROCEDURE_SCHEM, p.proname AS PROCEDURE_NAME, NULL AS "
        u"RESERVED1, "
        u"NULL AS RESERVED2, NULL AS RESERVED3, NULL AS REMARKS, 2 AS PROCEDURE_TYPE FROM pg_proc p";
    // This text has no WHERE clause yet, so AndCondition would produce invalid SQL; the clause is
    // added only when there is a condition.
    const UnicodeString Condition = ConstructNameCondition(ProcedureNamePattern, u"p.proname");
    if (!Condition.empty()) SQL += u" WHERE " + Condition;
    SQL += u" ORDER BY PROCEDURE_NAME";
  }
  return CopyToVirtualResultSet(Query(SQL), ConstructVirtualResultSet(ProceduresColumnsDynArray()));
}

namespace {

// The argument type OIDs of proargtypes ("23 25") or proallargtypes ("{23,25}").
std::vector<UnicodeString> ArgumentTypes(IZResultSet* RS) {
  // proallargtypes includes OUT arguments and is null when a function has only IN arguments;
  // proargtypes, a list separated by spaces, is then complete. Testing column 6 first keeps OUT
  // arguments from being missed.
  if (!RS->IsNull(6)) return ParseACLArray(RS->GetString(6));
  std::vector<UnicodeString> Types;
  UnicodeString Item;
  // The space added at the end makes the loop store the last item as well: "23 25" becomes "23 25
  // " and yields both. Empty items are not stored, so an empty text or repeated blanks add
  // nothing.
  for (char16_t C : RS->GetString(4) + u" ") {
    if (C == u' ' || C == u'\t' || C == u'\n' || C == u'\r') {
      if (!Item.empty()) Types.push_back(Item);
      Item.clear();
    } else {
      Item += C;
    }
  }
  return Types;
}

TZProcedureColumnType ArgumentKind(const std::vector<UnicodeString>& Modes, std::size_t i) {
  // The server leaves the modes out when all arguments are IN, so a missing or empty mode means
  // IN.
  if (i >= Modes.size() || Modes[i].empty()) return pctIn;
  const char16_t M = Modes[i][0];
  // b is both directions, i is in and v a variadic input; o is out and t a column of a returned
  // table. A letter in neither group ends as pctUnknown.
  const bool In = M == u'b' || M == u'i' || M == u'v';
  const bool Out = M == u'b' || M == u'o' || M == u't';
  return In && Out ? pctInOut : In ? pctIn : Out ? pctOut : pctUnknown;
}

}  // namespace

// Lists the arguments of each matching function and then, if none of them returns a value, its
// result. The three SQL texts differ by server version but are read by one loop, so their
// positions matter: the arrays for types, names and modes are at 6, 7 and 8 from 7.3 on, with
// nulls where the server does not have them.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetProcedureColumns(
    const UnicodeString&, const UnicodeString& SchemaPattern, const UnicodeString& ProcedureNamePattern,
    const UnicodeString&) {
  const UnicodeString Conditions = AndCondition(ConstructNameCondition(SchemaPattern, u"n.nspname")) +
                                   AndCondition(ConstructNameCondition(ProcedureNamePattern, u"p.proname"));
  UnicodeString SQL;
  if (ServerAtLeast(8, 0))
    SQL =
        u"SELECT n.nspname,p.proname,p.prorettype,p.proargtypes,t.typtype,p.proallargtypes,p.proargnames,"
        u"p.proargmodes,t.typrelid FROM pg_catalog.pg_proc p, pg_catalog.pg_namespace n, pg_catalog.pg_type "
        u"t "
        u"WHERE p.pronamespace=n.oid AND p.prorettype=t.oid" +
        Conditions + u" ORDER BY n.nspname, p.proname";
  else if (ServerAtLeast(7, 3))
    SQL =
        u"SELECT n.nspname,p.proname,p.prorettype,p.proargtypes,t.typtype,NULL AS proallargtypes,NULL AS "
        u"proargnames,NULL AS proargmodes,t.typrelid FROM pg_catalog.pg_proc p, pg_catalog.pg_namespace n, "
        u"pg_catalog.pg_type t WHERE p.pronamespace=n.oid AND p.prorettype=t.oid" +
        Conditions + u" ORDER BY n.nspname, p.proname";
  else
    SQL =
        u"SELECT NULL AS nspname,p.proname,p.prorettype,p.proargtypes, NULL AS proallargtypes,NULL AS "
        u"proargnames,NULL AS proargmodes,t.typtype,t.typrelid FROM pg_proc p, pg_type t WHERE "
        u"p.prorettype=t.oid" +
        AndCondition(ConstructNameCondition(ProcedureNamePattern, u"p.proname")) + u" ORDER BY p.proname";
  IZPostgreSQLConnection* Connection = PGConnection();
  PZConSettings CS = GetConnection()->GetConSettings();
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(ProceduresColColumnsDynArray());
  // Writes one row of the layout. The type is given twice, as the mapped SQL type and as the
  // server's name, both from the same OID. Nullability is set to unknown because a function does
  // not declare it for its arguments.
  auto AddRow = [&](const UnicodeString& Schema, const UnicodeString& Proc, const UnicodeString& Name,
                    TZProcedureColumnType Kind, std::uint32_t TypeOid) {
    const UnicodeString TypeName = Connection->GetTypeNameByOid(TypeOid);
    Result->MoveToInsertRow();
    Result->UpdateString(2, Schema);
    Result->UpdateString(3, Proc);
    Result->UpdateString(4, Name);
    Result->UpdateSmall(5, static_cast<std::int16_t>(Kind));
    Result->UpdateSmall(
        6, static_cast<std::int16_t>(PostgreSQLToSQLType(CS, Connection->IsOidAsBlob(), TypeName)));
    Result->UpdateString(7, TypeName);
    Result->UpdateSmall(12, static_cast<std::int16_t>(ntNullableUnknown));
    Result->InsertRow();
  };
  Ref<IZResultSet> RS = Query(SQL);
  // The typtype and typrelid columns sit at 5 and 9 (7.x texts put typtype at 8).
  const int TypTypeColumn = ServerAtLeast(7, 3) ? 5 : 8;
  while (RS->Next()) {
    const UnicodeString Schema = RS->GetString(1), Proc = RS->GetString(2);
    const std::vector<UnicodeString> Types = ArgumentTypes(RS.get());
    const std::vector<UnicodeString> Names =
        RS->IsNull(7) ? std::vector<UnicodeString>() : ParseACLArray(RS->GetString(7));
    // In the oldest text position 8 holds typtype and not the modes, so it must not be parsed as
    // an array there.
    const std::vector<UnicodeString> Modes =
        RS->IsNull(8) || TypTypeColumn == 8 ? std::vector<UnicodeString>() : ParseACLArray(RS->GetString(8));
    bool HasOut = false;
    // Types leads the loop; names and modes are parallel lists that may be shorter or empty, which
    // the index tests here and in ArgumentKind allow for.
    for (std::size_t i = 0; i < Types.size(); ++i) {
      const TZProcedureColumnType Kind = ArgumentKind(Modes, i);
      HasOut = HasOut || Kind == pctOut || Kind == pctInOut;
      // Unnamed arguments are called by their position as in SQL function bodies, counted from 1:
      // the first is $1.
      const UnicodeString Name = i < Names.size() && !Names[i].empty()
                                     ? Names[i]
                                     : u"$" + ZRawToUnicode(IntToRaw(std::uint64_t(i + 1)), zCP_us_ascii);
      // The OID arrives as text; text that is not a number becomes 0 instead of raising an error.
      AddRow(Schema, Proc, Name, Kind, static_cast<std::uint32_t>(UnicodeToIntDef(Types[i], 0)));
    }
    // With OUT or INOUT arguments the values returned are already listed, so the return type would
    // repeat them.
    if (HasOut) continue;
    const UnicodeString TypType = RS->GetString(TypTypeColumn);
    // "c" is a composite type. Its fields are the attributes of the relation in typrelid (column
    // 9), and each becomes a result-set column of the function.
    if (TypType == u"c") {
      // Run directly on the statement and not through Query, so FLastQuery keeps the text of the
      // main query.
      Ref<IZResultSet> Attributes = GetStatement()->ExecuteQuery(
          u"SELECT a.attname,a.atttypid FROM pg_catalog.pg_attribute a WHERE a.attrelid=" + RS->GetString(9) +
          u" ORDER BY a.attnum");
      while (Attributes->Next())
        AddRow(Schema, Proc, Attributes->GetString(1), pctResultSet,
               static_cast<std::uint32_t>(Attributes->GetLong(2)));
      Attributes->Close();
    } else if (TypType != u"p") {
      AddRow(Schema, Proc, u"returnValue", pctReturn, static_cast<std::uint32_t>(RS->GetLong(3)));
    }
  }
  RS->Close();
  return Finished(Result);
}

// Gives the same single row for each table, without a query. ctid is the physical place of a row
// version and changes when the row is updated, so it can show that a row was modified. The 2 in
// column 8 marks it as a pseudo-column, not one that the table declares.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetVersionColumns(const UnicodeString&,
                                                                         const UnicodeString&,
                                                                         const UnicodeString&) {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColVerColumnsDynArray());
  Result->MoveToInsertRow();
  Result->UpdateString(2, u"ctid");
  Result->UpdateSmall(3, static_cast<std::int16_t>(PostgreSQLToSQLType(GetConnection()->GetConSettings(),
                                                                       false, UnicodeString(u"tid"))));
  Result->UpdateString(4, u"tid");
  Result->UpdateSmall(8, 2);
  Result->InsertRow();
  return Finished(Result);
}

// One row for each entry of pg_type, which includes array types and the row types of tables as
// well as the basic ones. Only the name and the mapped SQL type come from the server; the other
// columns are the same constants for each type.
Ref<IZResultSet> TZPostgreSQLDatabaseMetadata::UncachedGetTypeInfo() {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TypeInfoColumnsDynArray());
  Ref<IZResultSet> RS = Query(ServerAtLeast(7, 3) ? u" SELECT typname FROM pg_catalog.pg_type "
                                                  : u" SELECT typname FROM pg_type ");
  PZConSettings CS = GetConnection()->GetConSettings();
  // Read once before the loop, since the setting applies to the whole connection.
  const bool OidAsBlob = PGConnection()->IsOidAsBlob();
  while (RS->Next()) {
    Result->MoveToInsertRow();
    Result->UpdateString(1, RS->GetString(1));
    Result->UpdateSmall(2, static_cast<std::int16_t>(PostgreSQLToSQLType(CS, OidAsBlob, RS->GetString(1))));
    Result->UpdateInt(3, 9);
    Result->UpdateSmall(7, 0);
    Result->UpdateBoolean(8, false);
    Result->UpdateSmall(9, 0);
    Result->UpdateBoolean(11, false);
    Result->UpdateBoolean(12, false);
    Result->UpdateInt(18, 10);
    Result->InsertRow();
  }
  RS->Close();
  return Finished(Result);
}

// The concrete metadata class is named only here, as the template argument; the caller receives it
// as the abstract base class.
TZAbstractDatabaseMetadata* CreatePostgreSQLMetadata(TZPostgreSQLConnection* Connection, const TZURL* Url) {
  return TZAbstractDatabaseMetadata::CreateMetadata<TZPostgreSQLDatabaseMetadata>(Connection, Url);
}

}  // namespace tmx
