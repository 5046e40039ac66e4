/*
 * Answers questions about a result set's columns from the TZColumnInfo list that the result set
 * owns, adding facts from the catalog when they are first needed. Accessors for table, name,
 * writability, default and similar facts go through LoadedColumnInfo, which runs LoadColumns once;
 * the others read the driver's values directly. LoadColumns parses the SQL into a select schema,
 * expands stars, matches each result column to a table field and copies the matching GetColumns
 * row into the description through a chain of overridable setters. Catalog answers are cached per
 * table, and their cursors are shared, so each scan has to rewind first. FLoaded is the switch
 * between the two states, and the constructor sets it at once when the catalog is not to be used.
 */
#include "src/dbc/ZDbcResultSetMetadata.h"

#include <stdexcept>

#include "src/core/ZGenericSqlAnalyser.h"
#include "src/core/ZMatchPattern.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcMetadata.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

// Column numbers of a GetColumns answer read here.
constexpr int kTableCat = 1, kTableSchem = 2, kTableName = 3, kColumnName = 4, kDataType = 5, kNullable = 11,
              kColumnDef = 13, kAutoIncrement = 19, kCaseSensitive = 20, kSearchable = 21, kWritable = 22,
              kDefinitelyWritable = 23, kReadOnly = 24;

// Kinds for which the catalog's type must not replace one the driver already reported; see
// SetColumnTypeFromGetColumnsRS.
bool IsTextOrBinaryKind(TZSQLType Type) {
  return Type == stString || Type == stUnicodeString || Type == stBytes || Type == stAsciiStream ||
         Type == stUnicodeStream || Type == stBinaryStream;
}

}  // namespace

UnicodeString TZColumnInfo::GetColumnTypeName() const {
  return DefineColumnTypeName(ColumnType);
}

// Clone is virtual, so a driver's derived description keeps its class when it overrides Clone. To
// keeps its existing entries. From and To must be different lists, because push_back may
// reallocate the vector being iterated.
void CopyColumnsInfo(const TZColumnInfoList& From, TZColumnInfoList& To) {
  for (const auto& Info : From) To.push_back(Info->Clone());
}

// The parent is passed to AggregatedObject as the controller and also kept as a plain pointer, so
// it must not be null: its settings are read here.
TZAbstractResultSetMetadata::TZAbstractResultSetMetadata(const Ref<IZDatabaseMetadata>& Metadata,
                                                         const UnicodeString& SQL,
                                                         TZAbstractResultSet* ParentResultSet)
    : AggregatedObject(static_cast<IZResultSet*>(ParentResultSet)), FResultSet(ParentResultSet) {
  SetMetadata(Metadata);
  FSQL = SQL;
  // Starting as loaded means LoadedColumnInfo never calls LoadColumns, so the driver's own values
  // are returned as they are. This also protects LoadColumns, which dereferences FMetadata without
  // a check.
  FLoaded = !FMetadata || !FMetadata->GetConnection() || !FMetadata->GetConnection()->UseMetadata();
  FConSettings = ParentResultSet->GetConSettings();
}

TZAbstractResultSetMetadata::~TZAbstractResultSetMetadata() {
  FIdentifierConvertor.reset();
  FTableColumns.clear();
  FMetadata.reset();
}

// Keeps the identifier convertor in step with the metadata, with a default one standing in when
// there is none. It resets neither FLoaded nor the cached table answers, so columns already loaded
// stay as they were.
void TZAbstractResultSetMetadata::SetMetadata(const Ref<IZDatabaseMetadata>& Value) {
  FMetadata = Value;
  if (FMetadata)
    FIdentifierConvertor = FMetadata->GetIdentifierConvertor();
  else
    FIdentifierConvertor = MakeRef<TZDefaultIdentifierConvertor>(nullptr);
}

// Maps the 1-based column number to the 0-based list and throws when it is out of range. The
// message shows the 0-based value: with 3 columns, asking for column 4 reports 3 and asking for
// column 0 reports -1. The reference points to an object owned by the list and lasts only as long
// as that entry.
TZColumnInfo& TZAbstractResultSetMetadata::ColumnInfo(int ColumnIndex) {
  TZColumnInfoList& List = FResultSet->ColumnsInfo();
  if (ColumnIndex < 1 || ColumnIndex > static_cast<int>(List.size()))
    throw Exception(FormatSQLMessage("List index out of bounds (%d)", ColumnIndex - 1));
  return *List[static_cast<std::size_t>(ColumnIndex - 1)];
}

// The first call loads the facts of all columns, not just the requested one, and does so before
// the index is checked. LoadColumns may therefore query the catalog even for an index that then
// throws.
TZColumnInfo& TZAbstractResultSetMetadata::LoadedColumnInfo(int ColumnIndex) {
  if (!FLoaded) LoadColumns();
  return ColumnInfo(ColumnIndex);
}

int TZAbstractResultSetMetadata::GetColumnCount() {
  return static_cast<int>(FResultSet->ColumnsInfo().size());
}
bool TZAbstractResultSetMetadata::IsAutoIncrement(int I) {
  return LoadedColumnInfo(I).AutoIncrement;
}
bool TZAbstractResultSetMetadata::IsCaseSensitive(int I) {
  return LoadedColumnInfo(I).CaseSensitive;
}
bool TZAbstractResultSetMetadata::IsSearchable(int I) {
  return LoadedColumnInfo(I).Searchable;
}
bool TZAbstractResultSetMetadata::IsCurrency(int I) {
  return ColumnInfo(I).Currency;
}
TZColumnNullableType TZAbstractResultSetMetadata::IsNullable(int I) {
  return LoadedColumnInfo(I).Nullable;
}
bool TZAbstractResultSetMetadata::IsSigned(int I) {
  return ColumnInfo(I).Signed;
}
int TZAbstractResultSetMetadata::GetColumnDisplaySize(int I) {
  return ColumnInfo(I).ColumnDisplaySize;
}
UnicodeString TZAbstractResultSetMetadata::GetColumnName(int I) {
  return LoadedColumnInfo(I).ColumnName;
}
// Does not trigger loading, yet loading may rewrite the code page, so the answer can differ before
// and after the first call that goes through LoadedColumnInfo.
std::uint16_t TZAbstractResultSetMetadata::GetColumnCodePage(int I) {
  return ColumnInfo(I).ColumnCodePage;
}
UnicodeString TZAbstractResultSetMetadata::GetSchemaName(int I) {
  return LoadedColumnInfo(I).SchemaName;
}
int TZAbstractResultSetMetadata::GetPrecision(int I) {
  return ColumnInfo(I).Precision;
}
int TZAbstractResultSetMetadata::GetCharOctedLength(int I) {
  return ColumnInfo(I).CharOctedLength;
}
int TZAbstractResultSetMetadata::GetScale(int I) {
  return ColumnInfo(I).Scale;
}
UnicodeString TZAbstractResultSetMetadata::GetTableName(int I) {
  return LoadedColumnInfo(I).TableName;
}
UnicodeString TZAbstractResultSetMetadata::GetCatalogName(int I) {
  return LoadedColumnInfo(I).CatalogName;
}
// Like the code page, this is the driver's value until something else loads the columns; the
// catalog may then replace it.
TZSQLType TZAbstractResultSetMetadata::GetColumnType(int I) {
  return ColumnInfo(I).ColumnType;
}
UnicodeString TZAbstractResultSetMetadata::GetColumnTypeName(int I) {
  return ColumnInfo(I).GetColumnTypeName();
}
bool TZAbstractResultSetMetadata::IsReadOnly(int I) {
  return LoadedColumnInfo(I).ReadOnly;
}
bool TZAbstractResultSetMetadata::IsWritable(int I) {
  return LoadedColumnInfo(I).Writable;
}
bool TZAbstractResultSetMetadata::IsDefinitelyWritable(int I) {
  return LoadedColumnInfo(I).DefinitelyWritable;
}
UnicodeString TZAbstractResultSetMetadata::GetDefaultValue(int I) {
  return LoadedColumnInfo(I).DefaultValue;
}
// A default that the catalog gives as an empty string cannot be told from no default here.
bool TZAbstractResultSetMetadata::HasDefaultValue(int I) {
  return !LoadedColumnInfo(I).DefaultValue.empty();
}

// Builds labels for all columns at once and serves later calls from the cache. A repeated label
// gets the number of earlier equal ones as a suffix: ID, ID, ID becomes ID, ID_1, ID_2. Empty
// labels become Column, Column_1 and so on.
UnicodeString TZAbstractResultSetMetadata::GetColumnLabel(int ColumnIndex) {
  ColumnInfo(ColumnIndex);  // the index check
  const std::size_t Count = FResultSet->ColumnsInfo().size();
  // Only a changed column count causes a rebuild; a label edited later in the list is not noticed.
  if (!FLabelsBuilt || FColumnsLabels.size() != Count) {
    FColumnsLabels.clear();
    const TZColumnInfoList& List = FResultSet->ColumnsInfo();
    for (std::size_t I = 0; I < List.size(); ++I) {
      const UnicodeString& Label = List[I]->ColumnLabel;
      // Counts equal labels before this one, comparing the raw labels and not the names already
      // made unique.
      int Same = 0;
      for (std::size_t J = 0; J < I; ++J)
        if (List[J]->ColumnLabel == Label) ++Same;
      UnicodeString Unique = Label.empty() ? UnicodeString(u"Column") : Label;
      if (Same > 0) Unique += u"_" + ZConvertUTF8ToString(std::to_string(Same), zCP_UTF8);
      FColumnsLabels.push_back(Unique);
    }
    FLabelsBuilt = true;
  }
  return FColumnsLabels[static_cast<std::size_t>(ColumnIndex - 1)];
}

// ---------------------------------------------------------------------------
// Loading table facts
// ---------------------------------------------------------------------------

Ref<IZResultSet> TZAbstractResultSetMetadata::GetTableColumns(TZTableRef* TableRef) {
  // One catalog query serves all columns of the same table, since the answer is cached under the
  // table's full name. A null answer is cached too, so callers must check for it.
  const UnicodeString Key = TableRef->FullName();
  auto It = FTableColumns.find(Key);
  if (It != FTableColumns.end()) return It->second;
  UnicodeString TableName = TableRef->Table();
  Ref<IZStatement> Statement = FResultSet->GetStatement();
  // The connection of the result set's statement is preferred for escaping, with FMetadata as the
  // fallback; the query itself still goes to FMetadata.
  Ref<IZDatabaseMetadata> EscapeMetadata = FMetadata;
  if (Statement && Statement->GetConnection()) EscapeMetadata = Statement->GetConnection()->GetMetadata();
  // GetColumns takes a name pattern, so wildcard characters inside a real table name have to be
  // escaped or other tables could match as well.
  if (EscapeMetadata) TableName = EscapeMetadata->AddEscapeCharToWildcards(TableName);
  Ref<IZResultSet> Result = FMetadata->GetColumns(TableRef->Catalog(), TableRef->Schema(), TableName, u"");
  FTableColumns[Key] = Result;
  return Result;
}

// Resets origin and writability to "unknown source, read-only", so a column that no catalog row
// matches is not offered for writing. Label, type, code page and the other facts survive;
// LoadColumn relies on the label afterwards.
void TZAbstractResultSetMetadata::ClearColumn(TZColumnInfo& Info) {
  Info.ReadOnly = true;
  Info.Writable = false;
  Info.DefinitelyWritable = false;
  Info.CatalogName.clear();
  Info.SchemaName.clear();
  Info.TableName.clear();
  Info.ColumnName.clear();
}

// Looks for an exact name first and ignores case only in a second pass. With columns Id and ID in
// that order, the name ID finds the second one, while id finds Id, the first match. Returns false
// with Info untouched when the name is empty, the table has no answer or nothing matches.
bool TZAbstractResultSetMetadata::ReadColumnByName(const UnicodeString& FieldName, TZTableRef* TableRef,
                                                   TZColumnInfo& Info) {
  if (FieldName.empty()) return false;
  Ref<IZResultSet> TableColumns = GetTableColumns(TableRef);
  if (!TableColumns) return false;
  // The cached answer keeps the position of the previous search, so it is rewound before each
  // pass.
  TableColumns->BeforeFirst();
  bool Found = false;
  while (TableColumns->Next()) {
    if (TableColumns->GetString(kColumnName) == FieldName) {
      Found = true;
      break;
    }
  }
  if (!Found) {
    const UnicodeString Upper = LocaleUpperCase(FieldName);
    TableColumns->BeforeFirst();
    while (TableColumns->Next()) {
      if (LocaleUpperCase(TableColumns->GetString(kColumnName)) == Upper) {
        Found = true;
        break;
      }
    }
  }
  // The cursor still stands on the matching row, which is what the fill reads from.
  if (Found) FillColumInfoFromGetColumnsRS(Info, TableColumns.get(), FieldName);
  return Found;
}

// Copies the current row of TableColumns, so the caller must have positioned it. The name is
// stored as the catalog spells it, which may differ in case from the SQL; the last parameter is
// there for the signature and is not used.
void TZAbstractResultSetMetadata::FillColumInfoFromGetColumnsRS(TZColumnInfo& Info, IZResultSet* TableColumns,
                                                                const UnicodeString&) {
  Info.CatalogName = TableColumns->GetString(kTableCat);
  Info.SchemaName = TableColumns->GetString(kTableSchem);
  Info.TableName = TableColumns->GetString(kTableName);
  Info.ColumnName = TableColumns->GetString(kColumnName);
  // Late fallback for when the result set had no settings at construction; the code page setter
  // below needs them.
  if (FConSettings == nullptr && FResultSet->GetStatement())
    FConSettings = FResultSet->GetStatement()->GetConnection()->GetConSettings();
  // The order matters: the code page depends on the type settled here, and the three writability
  // setters depend on the auto-increment flag set before them.
  SetColumnTypeFromGetColumnsRS(Info, TableColumns);
  SetColumnCodePageFromGetColumnsRS(Info, TableColumns);
  SetColumnPrecisionFromGetColumnsRS(Info, TableColumns);
  SetColumnScaleFromGetColumnsRS(Info, TableColumns);
  SetColumnNullableFromGetColumnsRS(Info, TableColumns);
  SetAutoIncrementFromGetColumnsRS(Info, TableColumns);
  SetCaseSensitiveFromGetColumnsRS(Info, TableColumns);
  SetIsSearchableFromGetColumnsRS(Info, TableColumns);
  SetWritableFromGetColumnsRS(Info, TableColumns);
  SetDefinitelyWritableFromGetColumnsRS(Info, TableColumns);
  SetReadOnlyFromGetColumnsRS(Info, TableColumns);
  SetDefaultValueFromGetColumnsRS(Info, TableColumns);
}

// Numeric, date and other plain kinds from the catalog win over the driver's type. A text or
// binary kind is taken only when the type is still stUnknown: a column reported as stString stays
// so even if the catalog says stAsciiStream. NULL, zero and negative values change nothing.
void TZAbstractResultSetMetadata::SetColumnTypeFromGetColumnsRS(TZColumnInfo& Info, IZResultSet* RS) {
  if (RS->IsNull(kDataType)) return;
  const int Type = RS->GetSmall(kDataType);
  if (Type <= 0) return;
  const auto SQLType = static_cast<TZSQLType>(Type);
  if (IsTextOrBinaryKind(SQLType) && Info.ColumnType != stUnknown) return;
  Info.ColumnType = SQLType;
}

// Text columns take the client code page, or zCP_UTF16 for a UTF-16 client, but only when the
// settings declare string fields consistent; otherwise the driver's value stays. Columns of other
// types, binary ones included, get zCP_NONE.
void TZAbstractResultSetMetadata::SetColumnCodePageFromGetColumnsRS(TZColumnInfo& Info, IZResultSet*) {
  const TZSQLType T = Info.ColumnType;
  if (T == stString || T == stUnicodeString || T == stAsciiStream || T == stUnicodeStream) {
    if (FConSettings != nullptr && FConSettings->ClientCodePage != nullptr &&
        FConSettings->ClientCodePage->IsStringFieldCPConsistent)
      Info.ColumnCodePage =
          FConSettings->ClientCodePage->Encoding == ceUTF16 ? zCP_UTF16 : FConSettings->ClientCodePage->CP;
  } else {
    Info.ColumnCodePage = zCP_NONE;
  }
}

// Precision and scale stay as the driver reported them unless a subclass overrides these two.
void TZAbstractResultSetMetadata::SetColumnPrecisionFromGetColumnsRS(TZColumnInfo&, IZResultSet*) {}
void TZAbstractResultSetMetadata::SetColumnScaleFromGetColumnsRS(TZColumnInfo&, IZResultSet*) {}

// Here and in the setters below, a NULL in the catalog means "not known" and leaves the present
// value alone.
void TZAbstractResultSetMetadata::SetColumnNullableFromGetColumnsRS(TZColumnInfo& Info, IZResultSet* RS) {
  if (!RS->IsNull(kNullable)) Info.Nullable = static_cast<TZColumnNullableType>(RS->GetSmall(kNullable));
}

void TZAbstractResultSetMetadata::SetAutoIncrementFromGetColumnsRS(TZColumnInfo& Info, IZResultSet* RS) {
  if (!RS->IsNull(kAutoIncrement)) Info.AutoIncrement = RS->GetBoolean(kAutoIncrement);
}

void TZAbstractResultSetMetadata::SetCaseSensitiveFromGetColumnsRS(TZColumnInfo& Info, IZResultSet* RS) {
  if (!RS->IsNull(kCaseSensitive)) Info.CaseSensitive = RS->GetBoolean(kCaseSensitive);
}

void TZAbstractResultSetMetadata::SetIsSearchableFromGetColumnsRS(TZColumnInfo& Info, IZResultSet* RS) {
  if (!RS->IsNull(kSearchable)) Info.Searchable = RS->GetBoolean(kSearchable);
}

// Missing metadata or database info counts as permission, so the catalog's own flags then decide.
bool TZAbstractResultSetMetadata::AutoIncrementWritable() {
  if (!FMetadata) return true;
  Ref<IZDatabaseInfo> Info = FMetadata->GetDatabaseInfo();
  return !Info || Info->SupportsUpdateAutoIncrementFields();
}

// An auto-increment column that the database does not let anyone update is not writable, whatever
// the row says. The next two setters apply the same rule, so the three flags agree for such a
// column.
void TZAbstractResultSetMetadata::SetWritableFromGetColumnsRS(TZColumnInfo& Info, IZResultSet* RS) {
  if (Info.AutoIncrement && !AutoIncrementWritable()) {
    Info.Writable = false;
  } else if (!RS->IsNull(kWritable)) {
    Info.Writable = RS->GetBoolean(kWritable);
  }
}

void TZAbstractResultSetMetadata::SetDefinitelyWritableFromGetColumnsRS(TZColumnInfo& Info, IZResultSet* RS) {
  if (Info.AutoIncrement && !AutoIncrementWritable()) {
    Info.DefinitelyWritable = false;
  } else if (!RS->IsNull(kDefinitelyWritable)) {
    Info.DefinitelyWritable = RS->GetBoolean(kDefinitelyWritable);
  }
}

void TZAbstractResultSetMetadata::SetReadOnlyFromGetColumnsRS(TZColumnInfo& Info, IZResultSet* RS) {
  if (Info.AutoIncrement && !AutoIncrementWritable()) {
    Info.ReadOnly = true;
  } else if (!RS->IsNull(kReadOnly)) {
    Info.ReadOnly = RS->GetBoolean(kReadOnly);
  }
}

void TZAbstractResultSetMetadata::SetDefaultValueFromGetColumnsRS(TZColumnInfo& Info, IZResultSet* RS) {
  if (!RS->IsNull(kColumnDef)) Info.DefaultValue = RS->GetString(kColumnDef);
}

// Clears Info even when it then returns false, so after a failed match the column is left
// read-only and without a table.
bool TZAbstractResultSetMetadata::ReadColumnByRef(TZFieldRef* FieldRef, TZColumnInfo& Info) {
  ClearColumn(Info);
  if (FieldRef != nullptr && FieldRef->TableRef() != nullptr && FieldRef->IsField())
    return ReadColumnByName(FieldRef->Field(), FieldRef->TableRef(), Info);
  return false;
}

// Tries the field linked by position or label first, then searches the tables of the query by
// name. ColumnIndex is 1-based, or -1 when positions cannot be relied on.
void TZAbstractResultSetMetadata::LoadColumn(int ColumnIndex, TZColumnInfo& Info,
                                             IZSelectSchema* SelectSchema) {
  TZFieldRef* FieldRef =
      SelectSchema->LinkFieldByIndexAndShortName(ColumnIndex, Info.ColumnLabel, FIdentifierConvertor.get());
  if (ReadColumnByRef(FieldRef, Info)) return;
  // A linked entry that is not a plain field, such as an expression, has no table column behind
  // it; searching by name could wrongly tie it to a column of the same name.
  if (FieldRef != nullptr && !FieldRef->IsField()) return;
  // Without a linked field the label is the only name left to search by.
  const UnicodeString Name =
      FIdentifierConvertor->ExtractQuote(FieldRef != nullptr ? FieldRef->Field() : Info.ColumnLabel);
  // Tables are tried in schema order and the first match wins, so a name found in several tables
  // goes to the earliest one.
  for (int I = 0; I < SelectSchema->GetTableCount(); ++I)
    if (ReadColumnByName(Name, SelectSchema->GetTable(I), Info)) return;
}

// Replaces each star that has a table reference by one field per catalog column. For x, t.*, y
// with t holding a and b, the star is at 1; inserting a and b moves it to 3, and deleting it there
// leaves y at 3, which is the next index examined.
void TZAbstractResultSetMetadata::ReplaceStarColumns(IZSelectSchema* SelectSchema) {
  int I = 0;
  while (I < SelectSchema->GetFieldCount()) {
    TZFieldRef* Current = SelectSchema->GetField(I);
    if (Current->Field() == u"*" && Current->TableRef() != nullptr) {
      TZTableRef* TableRef = Current->TableRef();
      Ref<IZResultSet> TableColumns = GetTableColumns(TableRef);
      if (TableColumns) {
        TableColumns->BeforeFirst();
        while (TableColumns->Next()) {
          SelectSchema->InsertField(I, std::make_unique<TZFieldRef>(
                                           true, TableRef->Catalog(), TableRef->Schema(), TableRef->Table(),
                                           TableColumns->GetString(kColumnName), u"", TableRef));
          ++I;
        }
      }
      // Runs even when the table gave no columns, so the star then vanishes without a replacement
      // and the field count no longer fits the result set.
      SelectSchema->DeleteField(SelectSchema->GetField(I));
    } else {
      ++I;
    }
  }
}

// Needs a non-null FMetadata.
void TZAbstractResultSetMetadata::LoadColumns() {
  Ref<IZConnection> Connection = FMetadata->GetConnection();
  Ref<IZDriver> Driver = Connection ? Connection->GetDriver() : Ref<IZDriver>();
  Ref<IZTokenizer> Tokenizer = Driver ? Driver->GetTokenizer() : Ref<IZTokenizer>();
  Ref<IZStatementAnalyser> Analyser = Driver ? Driver->GetStatementAnalyser() : Ref<IZStatementAnalyser>();
  // Without a driver to read the SQL with, the driver's values stand.
  Ref<IZSelectSchema> SelectSchema;
  if (Tokenizer && Analyser) SelectSchema = Analyser->DefineSelectSchemaFromQuery(*Tokenizer, FSQL);
  if (SelectSchema) {
    // References are linked before the stars are expanded, because ReplaceStarColumns skips a star
    // without a table reference.
    SelectSchema->LinkReferences(FIdentifierConvertor.get());
    ReplaceStarColumns(SelectSchema.get());
    TZColumnInfoList& List = FResultSet->ColumnsInfo();
    // Compared after expansion: t.*, u.x with three columns in t gives 4 fields, so a result set
    // of 4 columns is matched by position. If the counts differ, positions could point to the
    // wrong field and -1 is passed instead.
    const bool FillByIndices = SelectSchema->GetFieldCount() == static_cast<int>(List.size());
    for (std::size_t I = 0; I < List.size(); ++I)
      LoadColumn(FillByIndices ? static_cast<int>(I) + 1 : -1, *List[I], SelectSchema.get());
  }
  // Set last and also when no schema was found, so parsing is not repeated on each access; an
  // exception on the way leaves it unset and the next access tries again.
  FLoaded = true;
}

// Queries the catalog for this column alone, without the per-table cache, and accepts only an
// exact name match. Info stays as it is when no row matches.
void TZAbstractResultSetMetadata::FillColumnFromCatalog(TZColumnInfo& Column) {
  const UnicodeString TablePattern =
      FMetadata->AddEscapeCharToWildcards(FIdentifierConvertor->Quote(Column.TableName));
  Ref<IZResultSet> TableColumns =
      FMetadata->GetColumns(Column.CatalogName, Column.SchemaName, TablePattern, UnicodeString());
  if (!TableColumns) return;
  TableColumns->BeforeFirst();
  while (TableColumns->Next())
    if (TableColumns->GetString(4) == Column.ColumnName) {
      FillColumInfoFromGetColumnsRS(Column, TableColumns.get(), Column.ColumnName);
      break;
    }
}

// An alternative to LoadColumns that tolerates missing metadata. Without a driver, or when the
// analyser returns no schema, the columns keep the driver's values.
void TZAbstractResultSetMetadata::LoadColumnsFromCatalog() {
  Ref<IZConnection> Connection = FMetadata ? FMetadata->GetConnection() : Ref<IZConnection>();
  Ref<IZDriver> Driver = Connection ? Connection->GetDriver() : Ref<IZDriver>();
  if (Driver) {
    Ref<IZTokenizer> Tokenizer = Driver->GetTokenizer();
    Ref<IZStatementAnalyser> Analyser = Driver->GetStatementAnalyser();
    // Only whether a schema came back matters; its content is not used.
    if (Analyser->DefineSelectSchemaFromQuery(*Tokenizer, FSQL)) {
      for (int i = 1; i <= GetColumnCount(); ++i) {
        TZColumnInfo& Column = ColumnInfo(i);
        ClearColumn(Column);
        if (!Column.TableName.empty()) FillColumnFromCatalog(Column);
      }
    }
  }
  // Set on all paths, so later accessors do not start LoadColumns on top of this.
  FLoaded = true;
}

}  // namespace tmx
