#include "drivers/ado/ZDbcAdoMetadata.h"

#include <algorithm>

#include "drivers/ado/ZDbcAdo.h"
#include "drivers/ado/ZDbcAdoUtils.h"
#include "src/dbc/ZDbcConnection.h"

namespace tmx {

using namespace ado;

namespace {

// Field Index of the recordset's current row as text; empty for NULL.
UnicodeString TextAt(const Recordset& R, int Index) {
  if (Index >= R.ColumnCount()) return UnicodeString();
  const OleVariant& V = R.CurrentValue(Index);
  return V.IsNullOrEmpty() ? UnicodeString() : V.AsString();
}

bool IsNullAt(const Recordset& R, int Index) {
  return Index >= R.ColumnCount() || R.CurrentValue(Index).IsNullOrEmpty();
}

std::int64_t IntAt(const Recordset& R, int Index) {
  return IsNullAt(R, Index) ? 0 : R.CurrentValue(Index).AsInt64();
}

// Copies the text column From of R into column To of Result (NULL stays
// NULL).
void CopyText(const Recordset& R, int From, IZVirtualResultSet& Result, int To) {
  if (IsNullAt(R, From))
    Result.UpdateNull(To);
  else
    Result.UpdateString(To, TextAt(R, From));
}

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
  FQuotesFromUrl = Metadata->GetURL().find(u"identifier_quotes") != UnicodeString::npos;
}

void TZAdoDatabaseInfo::InitilizePropertiesFromDBInfo(ado::Connection& Connection) {
  FInfo = Connection.Info();
  // The data source's own quote: a name quoted in brackets means nothing to
  // most ODBC sources.
  if (!FQuotesFromUrl && !FInfo.IdentifierQuote.empty() && FInfo.IdentifierQuote != u" ")
    FIdentifierQuotes = FInfo.IdentifierQuote;
}

bool TZAdoDatabaseInfo::SupportsTransactionIsolationLevel(TZTransactIsolationLevel Level) {
  if (Level == tiNone) return true;
  return (FInfo.SupportedIsolationLevels & static_cast<std::uint32_t>(AdoIsolationLevel(Level))) != 0;
}

TZTransactIsolationLevel TZAdoDatabaseInfo::GetDefaultTransactionIsolation() {
  return LevelOfAdo(FInfo.DefaultIsolationLevel);
}

UnicodeString TZAdoDatabaseInfo::GetSearchStringEscape() {
  return FInfo.SearchStringEscape.empty() ? UnicodeString(u"/") : FInfo.SearchStringEscape;
}

// ---------------------------------------------------------------------------
// TZAdoDatabaseMetadata
// ---------------------------------------------------------------------------

Ref<IZDatabaseInfo> TZAdoDatabaseMetadata::CreateDatabaseInfo() {
  return MakeRef<TZAdoDatabaseInfo>(this);
}

ado::Connection* TZAdoDatabaseMetadata::AdoConnection() {
  Ref<IZAdoConnection> C = Supports<IZAdoConnection>(GetConnection());
  if (C->IsClosed()) C->Open();
  return C->GetAdoConnection();
}

bool TZAdoDatabaseMetadata::SchemaSupported(SchemaEnum Schema) {
  if (!FSupportedSchemasInitialized) {
    FSupportedSchemas = AdoConnection()->SupportedSchemas();
    FSupportedSchemasInitialized = true;
  }
  return std::find(FSupportedSchemas.begin(), FSupportedSchemas.end(), Schema) != FSupportedSchemas.end();
}

std::unique_ptr<Recordset> TZAdoDatabaseMetadata::AdoOpenSchema(
    SchemaEnum Schema, const std::vector<UnicodeString>& Restrictions) {
  // A schema the data source does not answer gives the empty answer.
  if (!SchemaSupported(Schema)) return nullptr;
  return AdoConnection()->OpenSchema(Schema, Restrictions);
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetTables(const UnicodeString& Catalog,
                                                          const UnicodeString& SchemaPattern,
                                                          const UnicodeString& TableNamePattern,
                                                          const TStringDynArray& Types) {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColumnsDynArray());
  UnicodeString TypeList;
  for (const UnicodeString& T : Types) TypeList += (TypeList.empty() ? u"" : u",") + T;
  auto R = AdoOpenSchema(adSchemaTables,
                         {Catalog, SchemaPattern, DecomposeObjectString(TableNamePattern), TypeList});
  for (bool On = R && !R->Eof(); On; R->MoveNext(), On = !R->Eof()) {
    Result->MoveToInsertRow();
    for (int Column = 0; Column < 5; ++Column) CopyText(*R, Column, *Result, Column + 1);
    Result->InsertRow();
  }
  Result->BeforeFirst();
  return Result;
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetColumns(const UnicodeString& Catalog,
                                                           const UnicodeString& SchemaPattern,
                                                           const UnicodeString& TableNamePattern,
                                                           const UnicodeString& ColumnNamePattern) {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColColumnsDynArray());
  auto R = AdoOpenSchema(adSchemaColumns, {Catalog, SchemaPattern, DecomposeObjectString(TableNamePattern),
                                           DecomposeObjectString(ColumnNamePattern)});
  const TZControlsCodePage CPType = FConSettings->CPType;
  for (bool On = R && !R->Eof(); On; R->MoveNext(), On = !R->Eof()) {
    Result->MoveToInsertRow();
    for (int Column = 0; Column < 4; ++Column) CopyText(*R, Column, *Result, Column + 1);
    // The ODBC catalog columns: DATA_TYPE (4), TYPE_NAME, COLUMN_SIZE,
    // BUFFER_LENGTH, DECIMAL_DIGITS, NUM_PREC_RADIX, NULLABLE (10), REMARKS,
    // COLUMN_DEF, SQL_DATA_TYPE, SQL_DATETIME_SUB, CHAR_OCTET_LENGTH,
    // ORDINAL_POSITION (16), IS_NULLABLE.
    const DataTypeEnum AdoType = AdoTypeOfSqlType(static_cast<short>(IntAt(*R, 4)), false);
    const UnicodeString TypeName = TextAt(*R, 5);
    const bool Long = AdoType == adLongVarChar || AdoType == adLongVarWChar || AdoType == adLongVarBinary;
    Result->UpdateSmall(5, static_cast<std::int16_t>(ConvertAdoToSqlType(AdoType, CPType)));
    Result->UpdateString(6, TypeName);
    Result->UpdateInt(7, static_cast<std::int32_t>(IntAt(*R, 6)));
    Result->UpdateInt(8, static_cast<std::int32_t>(IntAt(*R, 7)));
    Result->UpdateInt(9, static_cast<std::int32_t>(IntAt(*R, 8)));
    Result->UpdateInt(10, static_cast<std::int32_t>(IntAt(*R, 9)));
    Result->UpdateSmall(11, static_cast<std::int16_t>(IntAt(*R, 10)));
    CopyText(*R, 11, *Result, 12);
    CopyText(*R, 12, *Result, 13);
    Result->UpdateInt(14, static_cast<std::int32_t>(IntAt(*R, 13)));
    Result->UpdateInt(15, static_cast<std::int32_t>(IntAt(*R, 14)));
    Result->UpdateInt(16, static_cast<std::int32_t>(IntAt(*R, 15)));
    Result->UpdateInt(17, static_cast<std::int32_t>(IntAt(*R, 16)));
    CopyText(*R, 17, *Result, 18);
    const UnicodeString Name = TextAt(*R, 3);
    // The catalog functions do not tell a generated column; left open, the
    // result set's own column description answers.
    Result->UpdateNull(19);
    Result->UpdateBoolean(20, GetIdentifierConvertor()->IsCaseSensitive(Name));
    Result->UpdateBoolean(21, !Long);
    Result->UpdateBoolean(22, true);
    Result->UpdateBoolean(23, true);
    Result->UpdateBoolean(24, false);
    Result->InsertRow();
  }
  Result->BeforeFirst();
  return Result;
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetPrimaryKeys(const UnicodeString& Catalog,
                                                               const UnicodeString& Schema,
                                                               const UnicodeString& Table) {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(PrimaryKeyColumnsDynArray());
  auto R = AdoOpenSchema(adSchemaPrimaryKeys, {Catalog, Schema, DecomposeObjectString(Table)});
  for (bool On = R && !R->Eof(); On; R->MoveNext(), On = !R->Eof()) {
    Result->MoveToInsertRow();
    for (int Column = 0; Column < 4; ++Column) CopyText(*R, Column, *Result, Column + 1);
    Result->UpdateSmall(5, static_cast<std::int16_t>(IntAt(*R, 4)));
    CopyText(*R, 5, *Result, 6);
    Result->InsertRow();
  }
  Result->BeforeFirst();
  return Result;
}

Ref<IZResultSet> TZAdoDatabaseMetadata::UncachedGetProcedures(const UnicodeString& Catalog,
                                                              const UnicodeString& SchemaPattern,
                                                              const UnicodeString& ProcedureNamePattern) {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(ProceduresColumnsDynArray());
  auto R = AdoOpenSchema(adSchemaProcedures,
                         {Catalog, SchemaPattern, DecomposeObjectString(ProcedureNamePattern)});
  // The ODBC columns: PROCEDURE_CAT, _SCHEM, _NAME, NUM_INPUT_PARAMS,
  // NUM_OUTPUT_PARAMS, NUM_RESULT_SETS, REMARKS, PROCEDURE_TYPE.
  for (bool On = R && !R->Eof(); On; R->MoveNext(), On = !R->Eof()) {
    Result->MoveToInsertRow();
    for (int Column = 0; Column < 3; ++Column) CopyText(*R, Column, *Result, Column + 1);
    CopyText(*R, 6, *Result, 7);
    Result->UpdateSmall(8, static_cast<std::int16_t>(IntAt(*R, 7)));
    Result->InsertRow();
  }
  Result->BeforeFirst();
  return Result;
}

}  // namespace tmx
