// Column descriptions of a result set (TZColumnInfo) and the metadata object
// that answers questions about them, loading what the server did not say
// (table, writability, default) from the catalog on first demand.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "src/core/ZSelectSchema.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

class TZAbstractResultSet;

// One column of a result set. Drivers derive their own descriptions from it.
class TZColumnInfo {
 public:
  TZColumnInfo() = default;
  virtual ~TZColumnInfo() = default;
  // A copy of the same class (drivers override it for their own fields).
  virtual std::unique_ptr<TZColumnInfo> Clone() const { return std::make_unique<TZColumnInfo>(*this); }

  bool AutoIncrement = false;
  bool CaseSensitive = false;
  bool Searchable = false;
  bool Currency = false;
  TZColumnNullableType Nullable = ntNullableUnknown;
  bool Signed = false;
  int ColumnDisplaySize = 0;
  int CharOctedLength = 0;
  UnicodeString ColumnLabel;
  UnicodeString ColumnName;
  UnicodeString SchemaName;
  int Precision = 0;
  int Scale = 0;
  UnicodeString TableName;
  UnicodeString CatalogName;
  TZSQLType ColumnType = stUnknown;
  bool ReadOnly = true;
  bool Writable = false;
  bool DefinitelyWritable = false;
  UnicodeString DefaultValue;
  UnicodeString DefaultExpression;
  std::uint16_t ColumnCodePage = zCP_NONE;

  UnicodeString GetColumnTypeName() const;
};

// The owning list of column descriptions a result set keeps.
using TZColumnInfoList = std::vector<std::unique_ptr<TZColumnInfo>>;

// A deep copy of every description of From appended to To.
void CopyColumnsInfo(const TZColumnInfoList& From, TZColumnInfoList& To);

// The metadata of one result set. It lives inside the result set and counts
// on it: holding its interface keeps the result set alive.
class TZAbstractResultSetMetadata : public AggregatedObject, public virtual IZResultSetMetadata {
 public:
  TZAbstractResultSetMetadata(const Ref<IZDatabaseMetadata>& Metadata, const UnicodeString& SQL,
                              TZAbstractResultSet* ParentResultSet);
  ~TZAbstractResultSetMetadata() override;

  int GetColumnCount() override;
  bool IsAutoIncrement(int ColumnIndex) override;
  bool IsCaseSensitive(int ColumnIndex) override;
  bool IsSearchable(int ColumnIndex) override;
  bool IsCurrency(int ColumnIndex) override;
  TZColumnNullableType IsNullable(int ColumnIndex) override;
  bool IsSigned(int ColumnIndex) override;
  int GetColumnDisplaySize(int ColumnIndex) override;
  UnicodeString GetColumnLabel(int ColumnIndex) override;
  UnicodeString GetColumnName(int ColumnIndex) override;
  std::uint16_t GetColumnCodePage(int ColumnIndex) override;
  UnicodeString GetSchemaName(int ColumnIndex) override;
  int GetPrecision(int ColumnIndex) override;
  virtual int GetCharOctedLength(int ColumnIndex);
  int GetScale(int ColumnIndex) override;
  UnicodeString GetTableName(int ColumnIndex) override;
  UnicodeString GetCatalogName(int ColumnIndex) override;
  TZSQLType GetColumnType(int ColumnIndex) override;
  UnicodeString GetColumnTypeName(int ColumnIndex) override;
  bool IsReadOnly(int ColumnIndex) override;
  bool IsWritable(int ColumnIndex) override;
  bool IsDefinitelyWritable(int ColumnIndex) override;
  UnicodeString GetDefaultValue(int ColumnIndex) override;
  bool HasDefaultValue(int ColumnIndex) override;

  // Loads the table facts of every column (drivers may call it early).
  virtual void LoadColumns();
  bool Loaded() const { return FLoaded; }

 protected:
  virtual void SetAutoIncrementFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns);
  virtual void SetCaseSensitiveFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns);
  virtual void SetColumnCodePageFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns);
  virtual void SetColumnNullableFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns);
  virtual void SetDefaultValueFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns);
  virtual void SetDefinitelyWritableFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns);
  virtual void SetIsSearchableFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns);
  virtual void SetColumnPrecisionFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns);
  virtual void SetReadOnlyFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns);
  virtual void SetColumnScaleFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns);
  virtual void SetColumnTypeFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns);
  virtual void SetWritableFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns);
  virtual void LoadColumn(int ColumnIndex, TZColumnInfo& ColumnInfo, IZSelectSchema* SelectSchema);
  virtual void ClearColumn(TZColumnInfo& ColumnInfo);
  // For drivers whose columns already name their table and origin: when the
  // driver's analyser reads the SQL as a SELECT, every column is cleared and
  // filled from the catalog's row of its table and name.
  void LoadColumnsFromCatalog();
  void FillColumnFromCatalog(TZColumnInfo& Column);

  void SetMetadata(const Ref<IZDatabaseMetadata>& Value);
  Ref<IZResultSet> GetTableColumns(TZTableRef* TableRef);
  bool ReadColumnByName(const UnicodeString& FieldName, TZTableRef* TableRef, TZColumnInfo& ColumnInfo);
  bool ReadColumnByRef(TZFieldRef* FieldRef, TZColumnInfo& ColumnInfo);
  void ReplaceStarColumns(IZSelectSchema* SelectSchema);
  void FillColumInfoFromGetColumnsRS(TZColumnInfo& ColumnInfo, IZResultSet* TableColumns,
                                     const UnicodeString& ColumnName);
  TZColumnInfo& ColumnInfo(int ColumnIndex);
  TZColumnInfo& LoadedColumnInfo(int ColumnIndex);
  // Whether auto-increment columns may be written on this database.
  bool AutoIncrementWritable();

  bool FLoaded = true;
  Ref<IZDatabaseMetadata> FMetadata;
  std::vector<UnicodeString> FColumnsLabels;
  bool FLabelsBuilt = false;
  UnicodeString FSQL;
  std::map<UnicodeString, Ref<IZResultSet>> FTableColumns;
  Ref<IZIdentifierConvertor> FIdentifierConvertor;
  TZAbstractResultSet* FResultSet;  // the controller; not counted
  PZConSettings FConSettings = nullptr;
};

}  // namespace tmx
