/*
 * Answers metadata questions about an ADO data source by opening schema rowsets and copying their
 * columns into virtual result sets. Most UncachedGet methods give Answer a schema, restrictions by
 * position and a list of column copies; Answer opens the rowset through AdoOpenSchema, wraps it in
 * TAdoSchemaRows and lets CopyCatalogRows fill the result. Table types come from a fixed list, and
 * the column answer gets a second pass for derived flags. TZAdoDatabaseInfo answers from a stored
 * DataSourceInfo, which InitilizePropertiesFromDBInfo must load before isolation levels, versions
 * and the search escape are those of the source.
 */
#include "drivers/ado/ZDbcAdoMetadata.h"

#include <algorithm>

#include "drivers/ado/ZDbcAdo.h"
#include "drivers/ado/ZDbcAdoUtils.h"
#include "src/core/ZFastCode.h"
#include "src/dbc/ZDbcConnection.h"

namespace tmx {

using namespace ado;

namespace {

// Field Index of the recordset's current row as text; empty for NULL.
UnicodeString TextAt(const Recordset& R, int Index) {
  // A rowset may have fewer columns than the copy lists ask for; a column past its end reads as
  // NULL instead of failing.
  if (Index >= R.ColumnCount()) return UnicodeString();
  const OleVariant& V = R.CurrentValue(Index);
  return V.IsNullOrEmpty() ? UnicodeString() : V.AsString();
}

bool IsNullAt(const Recordset& R, int Index) {
  return Index >= R.ColumnCount() || R.CurrentValue(Index).IsNullOrEmpty();
}

std::int64_t IntAt(const Recordset& R, int Index) {
  // NULL and absent columns read as 0, so a caller that must tell them from a real 0 has to ask
  // IsNullAt.
  return IsNullAt(R, Index) ? 0 : R.CurrentValue(Index).AsInt64();
}

// The reverse of AdoIsolationLevel: adXactChaos and unknown values both become tiNone.
TZTransactIsolationLevel LevelOfAdo(int AdoLevel) {
  switch (AdoLevel) {
    case adXactReadUncommitted:
      return tiReadUncommitted;
    case adXactReadCommitted:
      return tiReadCommitted;
    case adXactRepeatableRead:
      return tiRepeatableRead;
    case adXactSerializable:
      return tiSerializable;
    default:
      return tiNone;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TZAdoDatabaseInfo
// ---------------------------------------------------------------------------

TZAdoDatabaseInfo::TZAdoDatabaseInfo(TZAbstractDatabaseMetadata* Metadata)
    : TZAbstractDatabaseInfo(Metadata, u"[]") {
  // Metadata may be null, in which case no URL is consulted. FQuotesFromUrl records that the user
  // chose the quotes, so that opening the connection does not replace them; until then the
  // brackets given to the base class apply.
  const TZURL* Url = Metadata != nullptr ? Metadata->Url() : nullptr;
  FQuotesFromUrl = Url != nullptr && Url->Properties()->IndexOfName("identifier_quotes") >= 0;
}

void TZAdoDatabaseInfo::InitilizePropertiesFromDBInfo(ado::Connection& Connection) {
  InitilizePropertiesFromDBInfo(Connection.Info());
}

// Keeps the whole description, since the isolation, version and escape methods read it later. ODBC
// reports a single blank as the quote when a source cannot quote identifiers; a blank or empty
// quote leaves the present one in place.
void TZAdoDatabaseInfo::InitilizePropertiesFromDBInfo(const ado::DataSourceInfo& Info) {
  FInfo = Info;
  // The data source's own quote: a name quoted in brackets means nothing to
  // most ODBC sources.
  if (!FQuotesFromUrl && !FInfo.IdentifierQuote.empty() && FInfo.IdentifierQuote != u" ")
    FIdentifierQuotes = FInfo.IdentifierQuote;
}

bool TZAdoDatabaseInfo::SupportsTransactionIsolationLevel(TZTransactIsolationLevel Level) {
  // tiNone is answered before the mask is read, because it stands for no particular level and
  // needs no bit from the source.
  if (Level == tiNone) return true;
  // The mask holds one bit for each ADO isolation level, so a level is supported when its own
  // constant shares a bit with it.
  return (FInfo.SupportedIsolationLevels & static_cast<std::uint32_t>(AdoIsolationLevel(Level))) != 0;
}

TZTransactIsolationLevel TZAdoDatabaseInfo::GetDefaultTransactionIsolation() {
  return LevelOfAdo(FInfo.DefaultIsolationLevel);
}

// The provider version reads "MM.mm.bbbb".
int TZAdoDatabaseInfo::GetDriverMajorVersion() {
  // Takes the two characters before the first point: "03.51.0000" gives 3.
  return UnicodeToInt(FInfo.DriverVersion.substr(0, 2));
}

int TZAdoDatabaseInfo::GetDriverMinorVersion() {
  // Skips "MM." and takes the next two characters, so "03.51.0000" gives 51. The start is held to
  // the text's length because substr throws when it begins past the end.
  return UnicodeToInt(FInfo.DriverVersion.substr(std::min<std::size_t>(3, FInfo.DriverVersion.size()), 2));
}

// This list and the three function lists after it are constant: they do not depend on the data
// source and need no connection.
UnicodeString TZAdoDatabaseInfo::GetNumericFunctions() {
  return u"ABS,ACOS,ASIN,ATAN,ATN2,CEILING,COS,COT,DEGREES,EXP,FLOOR,LOG,LOG10,PI,POWER,RADIANS,RAND,ROUND,"
         u"SIGN,SIN,SQUARE,SQRT,TAN";
}

UnicodeString TZAdoDatabaseInfo::GetStringFunctions() {
  return u"ASCII,CHAR,CHARINDEX,DIFFERENCE,LEFT,LEN,LOWER,LTRIM,NCHAR,PATINDEX,REPLACE,QUOTENAME,REPLICATE,"
         u"REVERSE,RIGHT,RTRIM,SOUNDEX,SPACE,STR,STUFF,SUBSTRING,UNICODE,UPPER";
}

UnicodeString TZAdoDatabaseInfo::GetSystemFunctions() {
  return u"APP_NAME,CASE,CAST,CONVERT,COALESCE,CURRENT_TIMESTAMP,CURRENT_USER,DATALENGTH,@@ERROR,"
         u"FORMATMESSAGE,GETANSINULL,HOST_ID,HOST_NAME,IDENT_INCR,IDENT_SEED,@@IDENTITY,IDENTITY,ISDATE,"
         u"ISNULL,ISNUMERIC,NEWID,NULLIF,PARSENAME,PERMISSIONS,@@ROWCOUNT,SESSION_USER,STATS_DATE,"
         u"SYSTEM_USER,@@TRANCOUNT,USER_NAME";
}

UnicodeString TZAdoDatabaseInfo::GetTimeDateFunctions() {
  return u"DATEADD,DATEDIFF,DATENAME,DATEPART,DAY,GETDATE,MONTH,YEAR";
}

UnicodeString TZAdoDatabaseInfo::GetSearchStringEscape() {
  // Falls back to "/" when the source reports no escape of its own, or when its description has
  // not been loaded yet.
  return FInfo.SearchStringEscape.empty() ? UnicodeString(u"/") : FInfo.SearchStringEscape;
}

// ---------------------------------------------------------------------------
// TZAdoDatabaseMetadata
// ---------------------------------------------------------------------------

Ref<IZDatabaseInfo> TZAdoDatabaseMetadata::CreateDatabaseInfo() {
  return MakeRef<TZAdoDatabaseInfo>(this);
}

// Opens a closed connection on demand, so a metadata question can be the first use of a
// connection. The pointer returned still belongs to the connection and must not be deleted.
ado::Connection* TZAdoDatabaseMetadata::AdoConnection() {
  Ref<IZAdoConnection> C = Supports<IZAdoConnection>(GetConnection());
  if (C->IsClosed()) C->Open();
  return C->GetAdoConnection();
}

bool TZAdoDatabaseMetadata::SchemaSupported(SchemaEnum Schema) {
  // The source is asked once and the list kept for the life of this object. The flag is set after
  // the call, so a failure that raises leaves the next question to ask again.
  if (!FSupportedSchemasInitialized) {
    FSupportedSchemas = AdoConnection()->SupportedSchemas();
    FSupportedSchemasInitialized = true;
  }
  return std::find(FSupportedSchemas.begin(), FSupportedSchemas.end(), Schema) != FSupportedSchemas.end();
}

namespace {

// Whether the restrictions name the table that the schema's ODBC catalog call
// requires: one table for keys, statistics, privileges of columns and row
// versions; the primary or the foreign table for foreign keys.
bool NamesItsTable(SchemaEnum Schema, const std::vector<UnicodeString>& Restrictions) {
  // Restrictions go by position: 0 to 2 are catalog, schema and table, and for foreign keys 3 to 5
  // are the same for the foreign side. A list that ends early counts as not naming the table.
  auto Named = [&](std::size_t i) { return i < Restrictions.size() && !Restrictions[i].empty(); };
  switch (Schema) {
    case adSchemaPrimaryKeys:
    case adSchemaStatistics:
    case adSchemaColumnPrivileges:
    case adSchemaRowVersionColumns:
      return Named(2);
    case adSchemaForeignKeys:
      // Either side is enough: exported keys fill position 2, imported keys position 5, a cross
      // reference may fill both.
      return Named(2) || Named(5);
    default:
      return true;
  }
}

}  // namespace

// A null result means no rows, not an error, and TAdoSchemaRows accepts it. The recordset
// otherwise belongs to the caller, who must keep it while rows are read.
std::unique_ptr<Recordset> TZAdoDatabaseMetadata::AdoOpenSchema(
    SchemaEnum Schema, const std::vector<UnicodeString>& Restrictions) {
  // A schema the data source does not answer gives the empty answer, and so
  // does a question that names none of the tables the catalog call needs:
  // ODBC refuses those calls outright, where the caller asked about nothing.
  if (!SchemaSupported(Schema) || !NamesItsTable(Schema, Restrictions)) return nullptr;
  return AdoConnection()->OpenSchema(Schema, Restrictions);
}

namespace {

// The library's kind of a procedure column from the ODBC one.
int ProcedureColumnTypeOf(std::int64_t OdbcType) {
  // Codes outside 1 to 5 become pctUnknown instead of raising, so one odd row does not spoil the
  // whole answer.
  switch (OdbcType) {
    case 1:
      return pctIn;  // SQL_PARAM_INPUT
    case 2:
      return pctInOut;  // SQL_PARAM_INPUT_OUTPUT
    case 3:
      return pctResultSet;  // SQL_RESULT_COL
    case 4:
      return pctOut;  // SQL_PARAM_OUTPUT
    case 5:
      return pctReturn;  // SQL_RETURN_VALUE
    default:
      return pctUnknown;
  }
}

// A schema rowset (none: no rows), its columns read by position.
class TAdoSchemaRows : public TZCatalogRows {
 public:
  // The recordset is borrowed: whoever creates this object must keep the recordset alive until the
  // last row is read.
  explicit TAdoSchemaRows(Recordset* R) : FRecordset(R) {}
  bool Next() override {
    if (FRecordset == nullptr) return false;
    // A newly opened recordset already stands on its first row, so the first call must not move,
    // or that row would be lost. Later calls move first and then test for the end.
    if (FStarted) FRecordset->MoveNext();
    FStarted = true;
    return !FRecordset->Eof();
  }
  // This and the getters below use the recordset without a null check; they may be called only
  // after Next has returned true, which it never does without a recordset.
  bool IsNull(const TZCatalogSource& Column) override { return IsNullAt(*FRecordset, Column.Index); }
  UnicodeString GetString(const TZCatalogSource& Column) override { return TextAt(*FRecordset, Column.Index); }
  std::int16_t GetSmall(const TZCatalogSource& Column) override {
    return static_cast<std::int16_t>(IntAt(*FRecordset, Column.Index));
  }
  std::int32_t GetInt(const TZCatalogSource& Column) override {
    return static_cast<std::int32_t>(IntAt(*FRecordset, Column.Index));
  }

 private:
  Recordset* FRecordset;
  bool FStarted = false;
};

// The first Count columns of the answer as text from the rowset's first Count.
TZCatalogColumnCopies TextColumns(int Count) {
  // Answer columns count from 1 and rowset columns from 0, hence i + 1 beside i: TextColumns(2)
  // gives {1, 0} and {2, 1}. Callers append the columns that are not text.
  TZCatalogColumnCopies Copies;
  for (int i = 0; i < Count; ++i) Copies.push_back({i + 1, i, cckText});
  return Copies;
}

// The ODBC foreign-key rowset has the library's columns in its order.
const TZCatalogColumnCopies& ForeignKeyCopies() {
  // Built once and shared by the imported, exported and cross-reference answers, which differ in
  // their restrictions alone. The small numbers are the key sequence, the update and delete rules
  // and the deferrability.
  static const TZCatalogColumnCopies Copies = {{1, 0, cckText},
                                               {2, 1, cckText},
                                               {3, 2, cckText},
                                               {4, 3, cckText},
                                               {5, 4, cckText},
                                               {6, 5, cckText},
                                               {7, 6, cckText},
                                               {8, 7, cckText},
                                               {9, 8, cckSmall},
                                               {10, 9, cckSmall},
                                               {11, 10, cckSmall},
                                               {12, 11, cckText},
                                               {13, 12, cckText},
                                               {14, 13, cckSmall}};
  return Copies;
}

}  // namespace

std::int16_t TZAdoDatabaseMetadata::ConvertCatalogCode(TZCatalogCopyKind Kind, std::int16_t Code) {
  // A procedure column's kind has its own numbering and must be mapped before the test below,
  // which returns codes of other kinds unchanged.
  if (Kind == cckProcedureColumnType) return static_cast<std::int16_t>(ProcedureColumnTypeOf(Code));
  if (Kind != cckSqlType) return Code;
  // An SQL type takes two steps, from the ODBC code to the ADO type and from there to the
  // library's type, with the connection's CPType deciding the second step.
  return static_cast<std::int16_t>(ConvertAdoToSqlType(AdoTypeOfSqlType(Code, false), FConSettings->CPType));
}

Ref<IZResultSet> TZAdoDatabaseMetadata::Answer(const TZMetadataColumnDefs& Columns, SchemaEnum Schema,
                                               const std::vector<UnicodeString>& Restrictions,
                                               const TZCatalogColumnCopies& Copies) {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(Columns);
  // R must outlive Rows, which only borrows it. Once the rows are copied the rowset is released on
  // return, and the answer stands by itself.
  std::unique_ptr<Recordset> R = AdoOpenSchema(Schema, Restrictions);
  TAdoSchemaRows Rows(R.get());
  CopyCatalogRows(Rows, *Result, Copies);
  // Puts the cursor back before the first row, so that the caller's first Next finds it.
  Result->BeforeFirst();
  return Result;
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetTables(const UnicodeString& Catalog,
                                                          const UnicodeString& SchemaPattern,
                                                          const UnicodeString& TableNamePattern,
                                                          const TStringDynArray& Types) {
  UnicodeString TypeList;
  // Joins the types by commas, without one at the start: TABLE and VIEW give "TABLE,VIEW". No
  // types give an empty restriction.
  for (const UnicodeString& T : Types) TypeList += (TypeList.empty() ? u"" : u",") + T;
  return Answer(TableColumnsDynArray(), adSchemaTables,
                {Catalog, SchemaPattern, DecomposeObjectString(TableNamePattern), TypeList}, TextColumns(5));
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetSchemas() {
  // The schema name is in the rowset's second column, hence source 1 for the answer's first
  // column; the catalog answer below reads source 0.
  return Answer(SchemaColumnsDynArray(), adSchemaSchemata, {}, {{1, 1, cckText}});
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetCatalogs() {
  return Answer(CatalogColumnsDynArray(), adSchemaCatalogs, {}, {{1, 0, cckText}});
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetTableTypes() {
  // Offered without asking the data source, so a type listed here may have no tables there.
  static const char16_t* const TableTypes[] = {u"ALIAS",           u"TABLE",      u"SYNONYM",
                                               u"SYSTEM TABLE",    u"VIEW",       u"GLOBAL TEMPORARY",
                                               u"LOCAL TEMPORARY", u"SYSTEM VIEW"};
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableTypeColumnsDynArray());
  for (const char16_t* Type : TableTypes) {
    // Each row is written through the insert row: move to it, fill the column, then insert.
    // Skipping InsertRow would lose the value.
    Result->MoveToInsertRow();
    Result->UpdateString(1, Type);
    Result->InsertRow();
  }
  Result->BeforeFirst();
  return Result;
}

// The ODBC privilege rowsets have the library's columns in its order.
Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetTablePrivileges(const UnicodeString& Catalog,
                                                                   const UnicodeString& SchemaPattern,
                                                                   const UnicodeString& TableNamePattern) {
  return Answer(TablePrivColumnsDynArray(), adSchemaTablePrivileges,
                {Catalog, SchemaPattern, DecomposeObjectString(TableNamePattern)}, TextColumns(7));
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetColumnPrivileges(const UnicodeString& Catalog,
                                                                    const UnicodeString& Schema,
                                                                    const UnicodeString& Table,
                                                                    const UnicodeString& ColumnNamePattern) {
  // The table must be named: with an empty one NamesItsTable stops the call and the answer has no
  // rows. The column pattern may stay empty.
  return Answer(TableColPrivColumnsDynArray(), adSchemaColumnPrivileges,
                {Catalog, Schema, DecomposeObjectString(Table), DecomposeObjectString(ColumnNamePattern)},
                TextColumns(8));
}

// The ODBC row-version columns have the library's columns in its order.
Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetVersionColumns(const UnicodeString& Catalog,
                                                                  const UnicodeString& Schema,
                                                                  const UnicodeString& Table) {
  // Like the column privileges, this needs a named table to return rows. The third column passes
  // through ConvertCatalogCode, so callers see the library's type numbers and not ODBC's.
  return Answer(TableColVerColumnsDynArray(), adSchemaRowVersionColumns,
                {Catalog, Schema, DecomposeObjectString(Table)},
                {{1, 0, cckSmall},
                 {2, 1, cckText},
                 {3, 2, cckSqlType},
                 {4, 3, cckText},
                 {5, 4, cckInt},
                 {6, 5, cckInt},
                 {7, 6, cckSmall},
                 {8, 7, cckSmall}});
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetColumns(const UnicodeString& Catalog,
                                                           const UnicodeString& SchemaPattern,
                                                           const UnicodeString& TableNamePattern,
                                                           const UnicodeString& ColumnNamePattern) {
  // The ODBC columns: the library's first 18 in its order; AUTO_INCREMENT
  // is left open (the catalog functions do not tell a generated column, so
  // the result set's own description answers); the others are derived.
  TZCatalogColumnCopies Copies = TextColumns(4);
  // Column 5 is copied as cckSqlType, so that it holds the library's type by the time the second
  // pass reads it.
  Copies.insert(Copies.end(), {{5, 4, cckSqlType},
                               {6, 5, cckText},
                               {7, 6, cckInt},
                               {8, 7, cckInt},
                               {9, 8, cckInt},
                               {10, 9, cckInt},
                               {11, 10, cckSmall},
                               {12, 11, cckText},
                               {13, 12, cckText},
                               {14, 13, cckInt},
                               {15, 14, cckInt},
                               {16, 15, cckInt},
                               {17, 16, cckInt},
                               {18, 17, cckText}});
  // The steps of Answer are repeated here because the second pass needs the updatable
  // IZVirtualResultSet, while Answer returns the plain interface.
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColColumnsDynArray());
  std::unique_ptr<Recordset> R =
      AdoOpenSchema(adSchemaColumns, {Catalog, SchemaPattern, DecomposeObjectString(TableNamePattern),
                                      DecomposeObjectString(ColumnNamePattern)});
  TAdoSchemaRows Rows(R.get());
  CopyCatalogRows(Rows, *Result, Copies);
  Result->BeforeFirst();
  // CASE_SENSITIVE, SEARCHABLE (long columns are not), WRITABLE,
  // DEFINITELYWRITABLE, READONLY.
  while (Result->Next()) {
    // This is the library's type already, converted during the copy; comparing ODBC codes with the
    // stream types here would give wrong flags.
    const auto Type = static_cast<TZSQLType>(Result->GetSmall(5));
    const bool Long = Type == stAsciiStream || Type == stUnicodeStream || Type == stBinaryStream;
    // Case sensitivity is judged from the column's name in column 4 by the connection's identifier
    // convertor, not from the data.
    Result->UpdateBoolean(20, GetIdentifierConvertor()->IsCaseSensitive(Result->GetString(4)));
    Result->UpdateBoolean(21, !Long);
    // The catalog rowset is not consulted for these three: columns are reported as writable, and
    // never as read-only, whatever the source allows.
    Result->UpdateBoolean(22, true);
    Result->UpdateBoolean(23, true);
    Result->UpdateBoolean(24, false);
    // Stores the flags of the current row, and has to come before the loop moves on.
    Result->UpdateRow();
  }
  // The loop has left the cursor behind the last row, so it must be reset a second time.
  Result->BeforeFirst();
  return Result;
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetPrimaryKeys(const UnicodeString& Catalog,
                                                               const UnicodeString& Schema,
                                                               const UnicodeString& Table) {
  TZCatalogColumnCopies Copies = TextColumns(4);
  // After the four names come the column's position within the key, as a small number, and the
  // key's own name.
  Copies.insert(Copies.end(), {{5, 4, cckSmall}, {6, 5, cckText}});
  return Answer(PrimaryKeyColumnsDynArray(), adSchemaPrimaryKeys,
                {Catalog, Schema, DecomposeObjectString(Table)}, Copies);
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetImportedKeys(const UnicodeString& Catalog,
                                                                const UnicodeString& Schema,
                                                                const UnicodeString& Table) {
  // The given table is the one that holds the references, so it goes to the foreign side at
  // positions 3 to 5. The primary side stays empty, which leaves the referenced tables open.
  return Answer(ImportedKeyColumnsDynArray(), adSchemaForeignKeys,
                {u"", u"", u"", Catalog, Schema, DecomposeObjectString(Table)}, ForeignKeyCopies());
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetExportedKeys(const UnicodeString& Catalog,
                                                                const UnicodeString& Schema,
                                                                const UnicodeString& Table) {
  // The mirror of the imported keys: the given table is the referenced one, at positions 0 to 2.
  // The foreign side is left off, which NamesItsTable treats as unnamed.
  return Answer(ExportedKeyColumnsDynArray(), adSchemaForeignKeys,
                {Catalog, Schema, DecomposeObjectString(Table)}, ForeignKeyCopies());
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetCrossReference(const UnicodeString& PrimaryCatalog,
                                                                  const UnicodeString& PrimarySchema,
                                                                  const UnicodeString& PrimaryTable,
                                                                  const UnicodeString& ForeignCatalog,
                                                                  const UnicodeString& ForeignSchema,
                                                                  const UnicodeString& ForeignTable) {
  // Names both sides, so the answer is limited to the keys between the two tables. One table name
  // is enough for the call to be made; with both empty the answer has no rows.
  return Answer(CrossRefColumnsDynArray(), adSchemaForeignKeys,
                {PrimaryCatalog, PrimarySchema, DecomposeObjectString(PrimaryTable), ForeignCatalog,
                 ForeignSchema, DecomposeObjectString(ForeignTable)},
                ForeignKeyCopies());
}

// Unique becomes the fourth restriction, "unique" or empty. The last parameter has no name because
// it is ignored: asking for approximate statistics changes nothing.
Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetIndexInfo(const UnicodeString& Catalog,
                                                             const UnicodeString& Schema,
                                                             const UnicodeString& Table, bool Unique, bool) {
  // The ODBC statistics rowset has the library's columns in its order.
  return Answer(IndexInfoColumnsDynArray(), adSchemaStatistics,
                {Catalog, Schema, DecomposeObjectString(Table), Unique ? u"unique" : u""},
                {{1, 0, cckText},
                 {2, 1, cckText},
                 {3, 2, cckText},
                 {4, 3, cckBool},
                 {5, 4, cckText},
                 {6, 5, cckText},
                 {7, 6, cckSmall},
                 {8, 7, cckSmall},
                 {9, 8, cckText},
                 {10, 9, cckText},
                 {11, 10, cckInt},
                 {12, 11, cckInt},
                 {13, 12, cckText}});
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetProcedures(const UnicodeString& Catalog,
                                                              const UnicodeString& SchemaPattern,
                                                              const UnicodeString& ProcedureNamePattern) {
  // The ODBC columns: PROCEDURE_CAT, _SCHEM, _NAME, NUM_INPUT_PARAMS,
  // NUM_OUTPUT_PARAMS, NUM_RESULT_SETS, REMARKS, PROCEDURE_TYPE.
  TZCatalogColumnCopies Copies = TextColumns(3);
  // The three counts at source positions 3 to 5 are passed over, so answer columns 4 to 6 are not
  // filled; remarks and type follow at 6 and 7.
  Copies.insert(Copies.end(), {{7, 6, cckText}, {8, 7, cckSmall}});
  return Answer(ProceduresColumnsDynArray(), adSchemaProcedures,
                {Catalog, SchemaPattern, DecomposeObjectString(ProcedureNamePattern)}, Copies);
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetProcedureColumns(const UnicodeString& Catalog,
                                                                    const UnicodeString& SchemaPattern,
                                                                    const UnicodeString& ProcedureNamePattern,
                                                                    const UnicodeString& ColumnNamePattern) {
  // The ODBC columns: the library's in its order, with TYPE_NAME and
  // BUFFER_LENGTH between.
  TZCatalogColumnCopies Copies = TextColumns(4);
  // Two columns hold codes that must be translated: the kind of the column, where ODBC's 4 becomes
  // pctOut, and its data type. The kinds of copy select the matching branch of ConvertCatalogCode.
  Copies.insert(Copies.end(), {{5, 4, cckProcedureColumnType},
                               {6, 5, cckSqlType},
                               {7, 6, cckText},
                               {8, 7, cckInt},
                               {9, 8, cckInt},
                               {10, 9, cckSmall},
                               {11, 10, cckSmall},
                               {12, 11, cckSmall},
                               {13, 12, cckText}});
  return Answer(ProceduresColColumnsDynArray(), adSchemaProcedureParameters,
                {Catalog, SchemaPattern, DecomposeObjectString(ProcedureNamePattern),
                 DecomposeObjectString(ColumnNamePattern)},
                Copies);
}

// Takes no restrictions, so the types come back as the source lists them. The second column is
// converted to the library's type, and several source types may therefore share one number.
Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetTypeInfo() {
  // The ODBC type rowset has the library's columns in its order.
  return Answer(TypeInfoColumnsDynArray(), adSchemaProviderTypes, {},
                {{1, 0, cckText},
                 {2, 1, cckSqlType},
                 {3, 2, cckInt},
                 {4, 3, cckText},
                 {5, 4, cckText},
                 {6, 5, cckText},
                 {7, 6, cckSmall},
                 {8, 7, cckBool},
                 {9, 8, cckSmall},
                 {10, 9, cckBool},
                 {11, 10, cckBool},
                 {12, 11, cckBool},
                 {13, 12, cckText},
                 {14, 13, cckSmall},
                 {15, 14, cckSmall},
                 {16, 15, cckInt},
                 {17, 16, cckInt},
                 {18, 17, cckInt}});
}

}  // namespace tmx
