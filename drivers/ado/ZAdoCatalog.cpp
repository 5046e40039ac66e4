// The catalog side of the ADO object model's connection: the data source's
// information answers and the schema rowsets, through ODBC's catalog
// functions.
#include <limits>
#include <utility>
#include <vector>

#include "drivers/ado/ZAdoOdbc.h"

namespace tmx::ado {

namespace {

// The ODBC information answers in the data-source properties' values.
int IdentifierCaseOf(SQLUSMALLINT OdbcCase) {
  // The two numberings differ, so the answer cannot be passed through: ODBC counts 1 to 4, while
  // the result uses one bit per case, so SQL_IC_SENSITIVE (3) becomes 4 and SQL_IC_MIXED (4)
  // becomes 8.
  switch (OdbcCase) {
    case SQL_IC_UPPER:
      return 1;
    case SQL_IC_LOWER:
      return 2;
    case SQL_IC_SENSITIVE:
      return 4;
    case SQL_IC_MIXED:
      return 8;
    default:
      return 0;
  }
}

int UsageOf(SQLUINTEGER OdbcUsage) {
  // ODBC has a bit for procedure calls between the first two tested here, and it has no
  // counterpart in the result. The later bits therefore move down by one: 0x05 (data statements
  // and table definitions) becomes 3.
  return ((OdbcUsage & SQL_CU_DML_STATEMENTS) ? 1 : 0) | ((OdbcUsage & SQL_CU_TABLE_DEFINITION) ? 2 : 0) |
         ((OdbcUsage & SQL_CU_INDEX_DEFINITION) ? 4 : 0) |
         ((OdbcUsage & SQL_CU_PRIVILEGE_DEFINITION) ? 8 : 0);
}

int SqlSupportOf(SQLUSMALLINT OdbcGrammar, SQLUINTEGER Sql92, bool Integrity) {
  // The result is cumulative: each grammar level includes the bits of the levels below it, giving
  // 1, 3 or 7.
  int Result = OdbcGrammar == SQL_OSC_MINIMUM ? 1 : OdbcGrammar == SQL_OSC_CORE ? 3 : 7;
  if (Integrity) Result |= 8;
  // Each SQL-92 level also sets the bits of the lower levels, even if the driver reports just its
  // highest one. Core grammar with integrity support and the intermediate level gives 3 | 8 | 0x10
  // | 0x20 | 0x40 = 0x7B.
  if (Sql92 &
      (SQL_SC_SQL92_ENTRY | SQL_SC_FIPS127_2_TRANSITIONAL | SQL_SC_SQL92_INTERMEDIATE | SQL_SC_SQL92_FULL))
    Result |= 0x10;
  if (Sql92 & (SQL_SC_FIPS127_2_TRANSITIONAL | SQL_SC_SQL92_INTERMEDIATE | SQL_SC_SQL92_FULL)) Result |= 0x20;
  if (Sql92 & (SQL_SC_SQL92_INTERMEDIATE | SQL_SC_SQL92_FULL)) Result |= 0x40;
  if (Sql92 & SQL_SC_SQL92_FULL) Result |= 0x80;
  return Result;
}

int TransactionDdlOf(SQLUSMALLINT OdbcCapable) {
  // SQL_TC_NONE has no case of its own and falls to 0, the value for no transactions.
  switch (OdbcCapable) {
    case SQL_TC_DML:
      return 1;
    case SQL_TC_DDL_COMMIT:
      return 2;
    case SQL_TC_DDL_IGNORE:
      return 4;
    case SQL_TC_ALL:
      return 8;
    default:
      return 0;
  }
}

int NullCollationOf(SQLUSMALLINT OdbcCollation) {
  // SQL_NC_HIGH is itself zero in ODBC, so a zero answer gives 2; the default is reached by values
  // outside the four cases.
  switch (OdbcCollation) {
    case SQL_NC_END:
      return 1;
    case SQL_NC_HIGH:
      return 2;
    case SQL_NC_LOW:
      return 4;
    case SQL_NC_START:
      return 8;
    default:
      return 0;
  }
}

int SubqueriesOf(SQLUINTEGER OdbcSubqueries) {
  // ODBC keeps the correlated flag in its highest bit (0x10), the result in its lowest, so the
  // other four move up by one: comparison plus correlated, 0x11, becomes 3.
  return ((OdbcSubqueries & SQL_SQ_CORRELATED_SUBQUERIES) ? 1 : 0) |
         ((OdbcSubqueries & SQL_SQ_COMPARISON) ? 2 : 0) | ((OdbcSubqueries & SQL_SQ_EXISTS) ? 4 : 0) |
         ((OdbcSubqueries & SQL_SQ_IN) ? 8 : 0) | ((OdbcSubqueries & SQL_SQ_QUANTIFIED) ? 0x10 : 0);
}

int GroupByOf(SQLUSMALLINT OdbcGroupBy) {
  // SQL_GB_NOT_SUPPORTED falls to the default and gives 0.
  switch (OdbcGroupBy) {
    case SQL_GB_GROUP_BY_EQUALS_SELECT:
      return 1;
    case SQL_GB_GROUP_BY_CONTAINS_SELECT:
      return 2;
    case SQL_GB_NO_RELATION:
      return 4;
    case SQL_GB_COLLATE:
      return 8;
    default:
      return 0;
  }
}

// Prepared statements survive only where the cursors are preserved.
int PrepareBehaviorOf(SQLUSMALLINT OdbcBehavior) {
  return OdbcBehavior == SQL_CB_PRESERVE ? 2 : 1;
}

}  // namespace

// Asks the driver for one fact at a time. A failed query yields an empty text or zero instead of
// an error, so a driver that does not know one kind still fills in the rest.
void Connection::ReadInfo() {
  SQLHDBC D = FHandles->Dbc;
  auto Text = [&](SQLUSMALLINT Kind) {
    SQLWCHAR Buf[256] = {0};
    SQLSMALLINT Len = 0;
    // The buffer length is given in bytes, as SQLGetInfoW expects for text, not in characters. The
    // cast below relies on SQLWCHAR being 16 bits wide.
    if (!Succeeded(SQLGetInfoW(D, Kind, Buf, sizeof Buf, &Len))) return UnicodeString();
    return UnicodeString(reinterpret_cast<const char16_t*>(Buf));
  };
  auto Number = [&](SQLUSMALLINT Kind) -> SQLUINTEGER {
    SQLUINTEGER N = 0;
    if (!Succeeded(SQLGetInfoW(D, Kind, &N, sizeof N, nullptr))) return 0;
    return N;
  };
  // The driver writes through an untyped pointer, in the width that belongs to the information
  // kind. Use this helper for 16-bit kinds and Number for 32-bit ones; a 32-bit answer written
  // here would overrun the variable.
  auto Small = [&](SQLUSMALLINT Kind) -> SQLUSMALLINT {
    SQLUSMALLINT N = 0;
    if (!Succeeded(SQLGetInfoW(D, Kind, &N, sizeof N, nullptr))) return 0;
    return N;
  };
  // Starts from a fresh record so that no answer from an earlier call remains.
  FInfo = DataSourceInfo();
  FInfo.DbmsName = Text(SQL_DBMS_NAME);
  FInfo.DbmsVersion = Text(SQL_DBMS_VER);
  FInfo.DriverName = Text(SQL_DRIVER_NAME);
  FInfo.DriverVersion = Text(SQL_DRIVER_VER);
  FInfo.IdentifierQuote = Text(SQL_IDENTIFIER_QUOTE_CHAR);
  FInfo.SearchStringEscape = Text(SQL_SEARCH_PATTERN_ESCAPE);
  FInfo.SupportedIsolationLevels = AdoIsolationBits(Number(SQL_TXN_ISOLATION_OPTION));
  FInfo.DefaultIsolationLevel = static_cast<int>(AdoIsolationBits(Number(SQL_DEFAULT_TXN_ISOLATION)));
  // SQL_TC_NONE is zero, so a failed query also counts as no transaction support.
  FInfo.SupportsTransactions = Small(SQL_TXN_CAPABLE) != SQL_TC_NONE;
  FInfo.SupportsMultipleResults = Text(SQL_MULT_RESULT_SETS) == u"Y";
  FInfo.IdentifierCase = IdentifierCaseOf(Small(SQL_IDENTIFIER_CASE));
  FInfo.QuotedIdentifierCase = IdentifierCaseOf(Small(SQL_QUOTED_IDENTIFIER_CASE));
  FInfo.MaxIdentifierLength = Small(SQL_MAX_COLUMN_NAME_LEN);
  SQLUSMALLINT Supported = SQL_FALSE;
  FInfo.SupportsParameterDescription =
      Succeeded(SQLGetFunctions(D, SQL_API_SQLDESCRIBEPARAM, &Supported)) && Supported == SQL_TRUE;
  FInfo.CatalogTerm = Text(SQL_CATALOG_TERM);
  FInfo.SchemaTerm = Text(SQL_SCHEMA_TERM);
  FInfo.ProcedureTerm = Text(SQL_PROCEDURE_TERM);
  // The provider's commands take parameters where the source binds them
  // (arrays of them run set by set).
  FInfo.SupportsMultipleParamSets =
      Succeeded(SQLGetFunctions(D, SQL_API_SQLBINDPARAMETER, &Supported)) && Supported == SQL_TRUE;
  FInfo.SupportsMultipleStorageObjects = (Number(SQL_GETDATA_EXTENSIONS) & SQL_GD_ANY_ORDER) != 0;
  FInfo.CatalogUsage = UsageOf(Number(SQL_CATALOG_USAGE));
  FInfo.SchemaUsage = UsageOf(Number(SQL_SCHEMA_USAGE));
  // The driver's size is unsigned; without the cap, anything above 2147483647 would turn negative
  // in the int.
  FInfo.MaxRowSize =
      static_cast<int>(std::min<SQLUINTEGER>(Number(SQL_MAX_ROW_SIZE), std::numeric_limits<int>::max()));
  FInfo.MaxRowSizeIncludesBlob = Text(SQL_MAX_ROW_SIZE_INCLUDES_LONG) == u"Y";
  FInfo.SqlSupport =
      SqlSupportOf(Small(SQL_ODBC_SQL_CONFORMANCE), Number(SQL_SQL_CONFORMANCE), Text(SQL_INTEGRITY) == u"Y");
  FInfo.TransactionDdl = TransactionDdlOf(Small(SQL_TXN_CAPABLE));
  FInfo.ConcatNullIsNull = Small(SQL_CONCAT_NULL_BEHAVIOR) == SQL_CB_NULL;
  FInfo.NullCollation = NullCollationOf(Small(SQL_NULL_COLLATION));
  FInfo.Subqueries = SubqueriesOf(Number(SQL_SUBQUERIES));
  FInfo.GroupBy = GroupByOf(Small(SQL_GROUP_BY));
  FInfo.OrderByColumnsInSelect = Text(SQL_ORDER_BY_COLUMNS_IN_SELECT) == u"Y";
  FInfo.PrepareAbortBehavior = PrepareBehaviorOf(Small(SQL_CURSOR_ROLLBACK_BEHAVIOR));
  FInfo.PrepareCommitBehavior = PrepareBehaviorOf(Small(SQL_CURSOR_COMMIT_BEHAVIOR));
}

std::vector<SchemaEnum> Connection::SupportedSchemas() {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  std::vector<SchemaEnum> Result;
  // Keep this table in step with the switch in OpenSchema, which has a case for each schema
  // listed. Catalogs and schemata depend on SQLTables because OpenSchema gets both from special
  // calls of that function.
  const std::pair<SchemaEnum, SQLUSMALLINT> Functions[] = {
      {adSchemaTables, SQL_API_SQLTABLES},
      {adSchemaColumns, SQL_API_SQLCOLUMNS},
      {adSchemaPrimaryKeys, SQL_API_SQLPRIMARYKEYS},
      {adSchemaProcedures, SQL_API_SQLPROCEDURES},
      {adSchemaProcedureParameters, SQL_API_SQLPROCEDURECOLUMNS},
      {adSchemaCatalogs, SQL_API_SQLTABLES},
      {adSchemaSchemata, SQL_API_SQLTABLES},
      {adSchemaForeignKeys, SQL_API_SQLFOREIGNKEYS},
      {adSchemaStatistics, SQL_API_SQLSTATISTICS},
      {adSchemaProviderTypes, SQL_API_SQLGETTYPEINFO},
      {adSchemaTablePrivileges, SQL_API_SQLTABLEPRIVILEGES},
      {adSchemaColumnPrivileges, SQL_API_SQLCOLUMNPRIVILEGES},
      {adSchemaRowVersionColumns, SQL_API_SQLSPECIALCOLUMNS}};
  for (const auto& [Schema, Function] : Functions) {
    SQLUSMALLINT Supported = SQL_FALSE;
    if (Succeeded(SQLGetFunctions(FHandles->Dbc, Function, &Supported)) && Supported == SQL_TRUE)
      Result.push_back(Schema);
  }
  return Result;
}

// Restrictions are positional and follow the argument order of the ODBC function called, usually
// catalog, schema, then object name. The rows are loaded into the returned recordset before the
// cursor is closed.
std::unique_ptr<Recordset> Connection::OpenSchema(SchemaEnum Schema,
                                                  const std::vector<UnicodeString>& Restrictions) {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  auto H = std::make_shared<OdbcHandles>();
  H->Parent = FHandles;
  Check(SQLAllocHandle(SQL_HANDLE_STMT, FHandles->Dbc, &H->Stmt), SQL_HANDLE_DBC, FHandles->Dbc,
        "SQLAllocHandle");
  // A missing or empty restriction becomes a null pointer, meaning no restriction. An empty string
  // would be different: ODBC takes it in the catalog or schema position as a request for objects
  // that have none.
  auto Arg = [&](std::size_t i) -> SQLWCHAR* {
    return i < Restrictions.size() && !Restrictions[i].empty() ? const_cast<SQLWCHAR*>(W(Restrictions[i]))
                                                               : nullptr;
  };
  auto Len = [&](std::size_t i) -> SQLSMALLINT { return Arg(i) != nullptr ? SQL_NTS : 0; };
  SQLRETURN R;
  switch (Schema) {
    case adSchemaTables:
      R = SQLTablesW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2), Arg(3), Len(3));
      break;
    case adSchemaColumns:
      R = SQLColumnsW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2), Arg(3), Len(3));
      break;
    case adSchemaPrimaryKeys:
      R = SQLPrimaryKeysW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2));
      break;
    case adSchemaProcedures:
      R = SQLProceduresW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2));
      break;
    case adSchemaCatalogs:
      // ODBC lists catalogs when the catalog is "%" and both schema and table are empty strings.
      // Null pointers in their place would make this an ordinary table search.
      R = SQLTablesW(H->Stmt, const_cast<SQLWCHAR*>(W(u"%")), SQL_NTS, const_cast<SQLWCHAR*>(W(u"")), 0,
                     const_cast<SQLWCHAR*>(W(u"")), 0, nullptr, 0);
      break;
    case adSchemaSchemata:
      // The same convention with "%" in the schema position lists the schemas.
      R = SQLTablesW(H->Stmt, const_cast<SQLWCHAR*>(W(u"")), 0, const_cast<SQLWCHAR*>(W(u"%")), SQL_NTS,
                     const_cast<SQLWCHAR*>(W(u"")), 0, nullptr, 0);
      break;
    case adSchemaForeignKeys:
      // The first three restrictions name the table holding the primary key, the next three the
      // table holding the foreign key. Giving just the second group finds the keys which that
      // table declares.
      R = SQLForeignKeysW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2), Arg(3), Len(3), Arg(4),
                          Len(4), Arg(5), Len(5));
      break;
    case adSchemaStatistics:
      // The fourth restriction acts as a switch: any non-empty text limits the result to unique
      // indexes, whatever it says. SQL_QUICK asks for cardinality and page counts only if they are
      // readily available.
      R = SQLStatisticsW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2),
                         Arg(3) != nullptr ? SQL_INDEX_UNIQUE : SQL_INDEX_ALL, SQL_QUICK);
      break;
    case adSchemaProviderTypes:
      // Lists every type of the source; restrictions are ignored here.
      R = SQLGetTypeInfoW(H->Stmt, SQL_ALL_TYPES);
      break;
    case adSchemaProcedureParameters:
      R = SQLProcedureColumnsW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2), Arg(3), Len(3));
      break;
    case adSchemaTablePrivileges:
      R = SQLTablePrivilegesW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2));
      break;
    case adSchemaColumnPrivileges:
      R = SQLColumnPrivilegesW(H->Stmt, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2), Arg(3), Len(3));
      break;
    case adSchemaRowVersionColumns:
      R = SQLSpecialColumnsW(H->Stmt, SQL_ROWVER, Arg(0), Len(0), Arg(1), Len(1), Arg(2), Len(2),
                             SQL_SCOPE_CURROW, SQL_NULLABLE);
      break;
    default:
      // R has no value on this path, so Raise must not return.
      Raise("The provider does not support the schema rowset " + std::to_string(Schema));
  }
  Check(R, SQL_HANDLE_STMT, H->Stmt, "OpenSchema");
  auto Result = std::make_unique<Recordset>();
  Result->FConnection = this;
  int Affected = -1;
  // Has to run before SQL_CLOSE, which discards the cursor's pending rows. Affected is needed for
  // the call, but its result is not used.
  Result->LoadResults(H->Stmt, Affected);
  SQLFreeStmt(H->Stmt, SQL_CLOSE);
  return Result;
}

}  // namespace tmx::ado
