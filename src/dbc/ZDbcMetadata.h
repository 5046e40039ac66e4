// Database metadata base: catalog answers as cached virtual result sets with
// fixed column layouts, the pattern helpers drivers compose catalog queries
// with, the default database info, the identifier convertor and the virtual
// (code-filled) result sets.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "src/core/ZSelectSchema.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

// Answers questions about a database's catalog as result sets with fixed columns, and reports what
// the database can do. A public getter of the metadata class goes through the answer cache; on a
// miss, a protected Uncached method, meant for drivers to override, supplies the rows, usually
// copied from a driver query into a virtual result set with one of the shared layouts. The info
// object and the identifier convertor are counted by the metadata and point back at it uncounted,
// so neither keeps it alive. Initialize has to run after construction, before the info object is
// asked for.
class TZURL;
class TZAbstractConnection;
class TZAbstractDatabaseMetadata;

// ---------------------------------------------------------------------------
// Column layouts of the answers
// ---------------------------------------------------------------------------

struct TZMetadataColumnDef {
  UnicodeString Name;
  TZSQLType SQLType;
  int Length;
};
using TZMetadataColumnDefs = std::vector<TZMetadataColumnDef>;

// How one column of a catalog answer is filled from a driver's row: as text,
// small or int; cckSmallAsInt a small kept as int; cckBool any non-zero value,
// cckFlag the value 1; cckNullableText "NO", "YES" or else as ntNoNulls,
// ntNullable, unknown; cckSqlType and cckProcedureColumnType the driver's code
// turned into the library's by the metadata's ConvertCatalogCode.
enum TZCatalogCopyKind {
  // The kind decides both how the value is read from the driver's row and how it is written, so it
  // has to suit the target column's type in the layout as well as the driver's column.
  cckText,
  cckSmall,
  // Needed where a value may pass 32767, the largest a 16-bit small holds: 40000 is read correctly
  // as an int but does not fit the small kinds.
  cckInt,
  // For a layout column that is an int while the driver delivers a small: the read is 16 bits wide
  // and only the stored value is widened.
  cckSmallAsInt,
  // Differs from cckFlag for values other than 0 and 1. A driver's 2 gives true here and false
  // under cckFlag; 0 gives false under both.
  cckBool,
  cckFlag,
  cckNullableText,
  // Goes through ConvertCatalogCode, whose base version hands the code back as it is. A driver
  // with its own numbering has to override that method, or its raw codes end up in the answer.
  cckSqlType,
  cckProcedureColumnType
};

// A column of a driver's catalog row: by name, or by position from 0 for
// drivers whose rows have no names.
struct TZCatalogSource {
  // Implicit on purpose, so that a copy table can hold a bare literal where a source is expected.
  // Only the pointer is stored, so the text has to outlive the source; a string literal does.
  TZCatalogSource(const char16_t* AName) : Name(AName) {}  // NOLINT: a name is a source
  TZCatalogSource(int AIndex) : Index(AIndex) {}           // NOLINT: a position is a source
  // Tells the two forms apart: it is non-null for a source made from a name and null for one made
  // from a position. Index cannot serve for that test, because it is 0 both for a named source and
  // for the first position.
  const char16_t* Name = nullptr;
  int Index = 0;
};

// One column of a catalog answer (from 1) and where and how it is read.
struct TZCatalogColumnCopy {
  // Counts from 1, while a position in Source counts from 0. An entry {3, u"TABLE_NAME", cckText}
  // reads the driver's column TABLE_NAME as text into column 3 of the answer; {3, 2, cckText} does
  // the same from the third value of a row without names.
  int Target;
  TZCatalogSource Source;
  TZCatalogCopyKind Kind;
};
using TZCatalogColumnCopies = std::vector<TZCatalogColumnCopy>;

// The rows of a driver's catalog answer as the catalog copy reads them.
class TZCatalogRows {
 public:
  // Virtual because the copy code sees only this interface, and a driver's reader may be destroyed
  // through it.
  virtual ~TZCatalogRows() = default;
  // Moves to the following row and returns false when there is none. The getters below refer to
  // the row reached this way, so a new reader needs one call before the first read.
  virtual bool Next() = 0;
  // Asked separately because the getters return plain values with no room for a NULL. A reader of
  // a nullable column has to ask this first, or a NULL and a real 0 look alike.
  virtual bool IsNull(const TZCatalogSource& Column) = 0;
  virtual UnicodeString GetString(const TZCatalogSource& Column) = 0;
  virtual std::int16_t GetSmall(const TZCatalogSource& Column) = 0;
  virtual std::int32_t GetInt(const TZCatalogSource& Column) = 0;
};

// A driver's catalog result set, its columns read by name.
class TZCatalogResultSetRows : public TZCatalogRows {
 public:
  // Keeps a plain reference and takes no count, so the result set has to outlive this reader. The
  // reader also shares the result set's cursor: a Next on either one moves both.
  explicit TZCatalogResultSetRows(IZResultSet& Source) : FSource(Source) {}
  bool Next() override { return FSource.Next(); }
  // The lookups all pass through NameOf, so one override there renames a column for the NULL test
  // and for each getter alike. Only the name of a source is used, so sources given by position do
  // not work with this reader.
  bool IsNull(const TZCatalogSource& Column) override { return FSource.IsNullByName(NameOf(Column)); }
  UnicodeString GetString(const TZCatalogSource& Column) override { return FSource.GetStringByName(NameOf(Column)); }
  std::int16_t GetSmall(const TZCatalogSource& Column) override { return FSource.GetSmallByName(NameOf(Column)); }
  std::int32_t GetInt(const TZCatalogSource& Column) override { return FSource.GetIntByName(NameOf(Column)); }

 protected:
  // The result set's name of a column; drivers whose procedures name columns
  // otherwise than the standard answer override it.
  virtual UnicodeString NameOf(const TZCatalogSource& Column) { return Column.Name; }

 private:
  // Private, so a derived reader changes the column names through NameOf and not the way rows are
  // fetched.
  IZResultSet& FSource;
};

// The layout functions return a reference to a shared list instead of a copy, so the caller must
// not expect a list of its own. The order of the entries is part of the contract: entry 0
// describes column 1 of the answer. Inserting or moving an entry shifts the Target numbers of the
// drivers' copy tables and breaks copies made by position, so a new column is least disruptive at
// the end.
const TZMetadataColumnDefs& CharacterSetsColumnsDynArray();
const TZMetadataColumnDefs& CollationCharSetColumnsDynArray();
const TZMetadataColumnDefs& TriggersColumnsDynArray();
const TZMetadataColumnDefs& ProceduresColumnsDynArray();
const TZMetadataColumnDefs& ProceduresColColumnsDynArray();
const TZMetadataColumnDefs& TableColumnsDynArray();
const TZMetadataColumnDefs& SchemaColumnsDynArray();
const TZMetadataColumnDefs& CatalogColumnsDynArray();
const TZMetadataColumnDefs& TableTypeColumnsDynArray();
const TZMetadataColumnDefs& TableColColumnsDynArray();
const TZMetadataColumnDefs& TableColPrivColumnsDynArray();
const TZMetadataColumnDefs& TablePrivColumnsDynArray();
const TZMetadataColumnDefs& BestRowIdentColumnsDynArray();
const TZMetadataColumnDefs& TableColVerColumnsDynArray();
const TZMetadataColumnDefs& PrimaryKeyColumnsDynArray();
const TZMetadataColumnDefs& ImportedKeyColumnsDynArray();
const TZMetadataColumnDefs& ExportedKeyColumnsDynArray();
const TZMetadataColumnDefs& CrossRefColumnsDynArray();
const TZMetadataColumnDefs& TypeInfoColumnsDynArray();
const TZMetadataColumnDefs& IndexInfoColumnsDynArray();
const TZMetadataColumnDefs& SequenceColumnsDynArray();
const TZMetadataColumnDefs& UDTColumnsDynArray();

// ---------------------------------------------------------------------------
// Virtual result sets
// ---------------------------------------------------------------------------

class TZVirtualResultSet : public TZAbstractCachedResultSet, public virtual IZVirtualResultSet {
 public:
  // For rows that belong to a statement; the other constructor takes the column list directly and
  // needs no statement, which suits answers made up entirely in code.
  TZVirtualResultSet(const UnicodeString& SQL, const Ref<IZStatement>& Statement, PZConSettings ConSettings)
      : TZAbstractCachedResultSet(SQL, Statement, ConSettings) {}
  TZVirtualResultSet(const TZColumnInfoList& ColumnsInfo, const UnicodeString& SQL, PZConSettings ConSettings)
      : TZAbstractCachedResultSet(ColumnsInfo, SQL, ConSettings) {}
  ~TZVirtualResultSet() override;

  // The qualified call names the TZAbstractResultSet version, so any override in the classes
  // between is bypassed and the value is set directly. The same holds for SetConcurrency. This
  // lets the code that fills the set make it scrollable and updatable.
  void SetType(TZResultSetType Value) override { TZAbstractResultSet::SetType(Value); }
  void SetConcurrency(TZResultSetConcurrency Value) override { TZAbstractResultSet::SetConcurrency(Value); }
  // Moves the row at CurrentRowNo (1-based) to NewRowNo, with its pending
  // initial copy.
  void ChangeRowNo(int CurrentRowNo, int NewRowNo);

 protected:
  // Empty because the code that fills the set supplies the values; there is no table whose column
  // defaults could be looked up.
  void CalculateRowDefaults(TZRowAccessor*) override {}
  // Empty because the rows exist only in memory. An update or insert ends in the row cache and
  // sends nothing to the database.
  void PostRowUpdates(TZRowAccessor*, TZRowAccessor*) override {}
};

// The metadata's answers: Close and ResetCursor keep the rows (the cursor
// rewinds), so that cached answers survive their readers.
class TZUnCloseableResultSet : public TZVirtualResultSet {
 public:
  using TZVirtualResultSet::TZVirtualResultSet;
  ~TZUnCloseableResultSet() override;

  // Readers commonly close a result set when they are done. If that dropped the rows, the next
  // caller served from the cache would find an empty answer, so this override keeps them and
  // rewinds the cursor.
  void Close() override;
  void ResetCursor() override;

 private:
  bool fDoClose = false;
};

// One catalog query of a driver's metadata on a statement of its own; the
// statement (and with it the query result) closes when the reader goes.
class TZCatalogQuery {
 public:
  // The statement passed in should not be shared with other code, because the destructor closes it
  // and would end the other user's work too.
  TZCatalogQuery(const Ref<IZStatement>& Statement, const UnicodeString& SQL);
  ~TZCatalogQuery();
  // A copy would hold the same statement, and the first of the two to be destroyed would close it
  // under the other. Copying is therefore forbidden.
  TZCatalogQuery(const TZCatalogQuery&) = delete;
  TZCatalogQuery& operator=(const TZCatalogQuery&) = delete;

  // Also returns false when there is no result set at all, so a loop of the form while
  // (Query.Next()) simply runs zero times in that case.
  bool Next() { return FResultSet && FResultSet->Next(); }
  // This and the value getters below use FResultSet without the null test that Next makes. They
  // may be called only after Next has returned true, which proves that a result set exists and
  // stands on a row.
  bool IsNull(int Column) { return FResultSet->IsNull(Column); }
  UnicodeString String(int Column) { return FResultSet->GetString(Column); }
  RawByteString Raw(int Column) { return FResultSet->GetRawByteString(Column); }
  std::int32_t Int(int Column) { return FResultSet->GetInt(Column); }
  std::int64_t Long(int Column) { return FResultSet->GetLong(Column); }
  // For code that wants the result set itself, for instance to wrap it in a
  // TZCatalogResultSetRows. Even a counted copy of this reference does not keep the rows readable:
  // the result closes with this object, so reading has to finish while it lives.
  const Ref<IZResultSet>& ResultSet() const { return FResultSet; }

 private:
  // Declared before FResultSet, so it is initialized first and released last; the result set
  // reference is gone before the statement reference is dropped.
  Ref<IZStatement> FStatement;
  Ref<IZResultSet> FResultSet;
};

// ---------------------------------------------------------------------------
// Identifier convertor
// ---------------------------------------------------------------------------

class TZDefaultIdentifierConvertor : public TZAbstractObject, public virtual IZIdentifierConvertor {
 public:
  // Metadata is not counted (it outlives the convertor); nullptr answers as
  // a database with the default info.
  explicit TZDefaultIdentifierConvertor(IZDatabaseMetadata* Metadata) : FMetadata(Metadata) {}

  // New in this class and not part of the overridden interface methods, so a driver with other
  // rules for identifier characters can change this one test.
  virtual bool IsSpecialCase(const UnicodeString& Value);
  bool IsCaseSensitive(const UnicodeString& Value) override;
  bool IsQuoted(const UnicodeString& Value) override;
  // TestKeyWords lets the caller choose whether the database's keywords count in the verdict. A
  // name that is plain by its letters may still need quotes because it is a reserved word.
  TZIdentifierCase GetIdentifierCase(const UnicodeString& Value, bool TestKeyWords) override;
  UnicodeString Quote(const UnicodeString& Value) override;
  UnicodeString ExtractQuote(const UnicodeString& Value) override;

 protected:
  // The place where a null FMetadata turns into the default info. Code in this class or a derived
  // one should ask here and not dereference FMetadata, which may legitimately be null.
  Ref<IZDatabaseInfo> Info();

  // Counting it would form a ring, since the metadata holds its convertor by a counted reference
  // in FIC. The price is that a convertor made with a metadata object must not be used after that
  // object is gone.
  IZDatabaseMetadata* FMetadata;
};

// ---------------------------------------------------------------------------
// Database info
// ---------------------------------------------------------------------------

// The fixed answers of a database's information, one field per question,
// named after its getter (without "Get"). A driver answers from one constexpr
// table of these written with designated initializers (in this order); a
// field it leaves out keeps the answer given here. Answers that depend on the
// server or the connection stay overrides of the getters.
struct TZDatabaseCapabilities {
  // Texts are plain pointers so that the struct stays an aggregate that fits in a constexpr table;
  // the getters build a UnicodeString from them on each call. Adding a constructor to the struct
  // would end its use with designated initializers. As an example, a table {.DriverName = u"X",
  // .SupportsUnion = true} changes two answers and still says false for SupportsUnionAll.
  const char16_t* DatabaseProductName = u"";
  const char16_t* DatabaseProductVersion = u"";
  const char16_t* DriverName = u"Tramontix Database Connectivity Driver";
  int DriverMajorVersion = 1;
  int DriverMinorVersion = 0;
  bool AllProceduresAreCallable = true;
  bool AllTablesAreSelectable = true;
  // Unquoted and quoted names are answered separately: by default mixed case counts as supported
  // only for quoted names. A driver for a database that treats both alike has to set one of the
  // two fields.
  bool SupportsMixedCaseIdentifiers = false;
  bool SupportsMixedCaseQuotedIdentifiers = true;
  bool SupportsAlterTableWithAddColumn = true;
  bool SupportsAlterTableWithDropColumn = true;
  bool SupportsColumnAliasing = true;
  bool SupportsConvert = false;
  bool SupportsTableCorrelationNames = true;
  bool SupportsDifferentTableCorrelationNames = false;
  bool SupportsExpressionsInOrderBy = true;
  bool SupportsOrderByUnrelated = true;
  bool SupportsGroupBy = true;
  bool SupportsGroupByUnrelated = true;
  bool SupportsGroupByBeyondSelect = false;
  bool SupportsLikeEscapeClause = true;
  bool SupportsMultipleResultSets = true;
  bool SupportsMultipleTransactions = true;
  bool SupportsNonNullableColumns = true;
  bool RoundsDecimalsToTheirScale = true;
  bool SupportsMinimumSQLGrammar = true;
  bool SupportsCoreSQLGrammar = true;
  bool SupportsExtendedSQLGrammar = true;
  bool SupportsANSI92EntryLevelSQL = true;
  bool SupportsANSI92IntermediateSQL = true;
  bool SupportsANSI92FullSQL = true;
  bool SupportsIntegrityEnhancementFacility = false;
  bool SupportsOuterJoins = true;
  bool SupportsFullOuterJoins = true;
  bool SupportsLimitedOuterJoins = true;
  // The schema and catalog answers below are independent, one for each kind of SQL text. Setting
  // this one does not imply the others, so a driver with full schema support has to set all five
  // schema fields, and likewise the five for catalogs.
  bool SupportsSchemasInDataManipulation = false;
  bool SupportsSchemasInProcedureCalls = false;
  bool SupportsSchemasInTableDefinitions = false;
  bool SupportsSchemasInIndexDefinitions = false;
  bool SupportsSchemasInPrivilegeDefinitions = false;
  bool SupportsCatalogsInDataManipulation = false;
  bool SupportsCatalogsInProcedureCalls = false;
  bool SupportsCatalogsInTableDefinitions = false;
  bool SupportsCatalogsInIndexDefinitions = false;
  bool SupportsCatalogsInPrivilegeDefinitions = false;
  bool SupportsOverloadPrefixInStoredProcedureName = false;
  bool SupportsParameterBinding = true;
  // From here to SupportsOpenCursorsAcrossRollback the defaults are false, unlike most of the
  // fields above. A driver that forgets stored procedures, subqueries or unions in its table
  // therefore denies them, even if the server has them.
  bool SupportsPositionedDelete = false;
  bool SupportsPositionedUpdate = false;
  bool SupportsSelectForUpdate = false;
  bool SupportsStoredProcedures = false;
  bool SupportsSubqueriesInComparisons = false;
  bool SupportsSubqueriesInExists = false;
  bool SupportsSubqueriesInIns = false;
  bool SupportsSubqueriesInQuantifieds = false;
  bool SupportsCorrelatedSubqueries = false;
  bool SupportsUnion = false;
  bool SupportsUnionAll = false;
  bool SupportsOpenCursorsAcrossCommit = false;
  bool SupportsOpenCursorsAcrossRollback = false;
  bool SupportsOpenStatementsAcrossCommit = true;
  bool SupportsOpenStatementsAcrossRollback = true;
  bool SupportsTransactions = true;
  // Belongs with the next field: this one says that data definition and data manipulation can both
  // take part in a transaction, the next that only manipulation can. A driver that sets the next
  // one to true should set this to false, or the two answers contradict each other.
  bool SupportsDataDefinitionAndDataManipulationTransactions = true;
  bool SupportsDataManipulationTransactionsOnly = false;
  bool SupportsBatchUpdates = true;
  bool SupportsNonEscapedSearchStrings = false;
  bool SupportsMilliSeconds = true;
  bool SupportsUpdateAutoIncrementFields = true;
  bool SupportsArrayBindings = false;
  // The limits from here to MaxUserNameLength default to 0, and the getters return that number
  // unchanged. A caller must not take 0 as a real maximum and cut names or statements down to
  // nothing.
  int MaxBinaryLiteralLength = 0;
  int MaxCharLiteralLength = 0;
  int MaxColumnNameLength = 0;
  int MaxColumnsInGroupBy = 0;
  int MaxColumnsInIndex = 0;
  int MaxColumnsInOrderBy = 0;
  int MaxColumnsInSelect = 0;
  int MaxColumnsInTable = 0;
  int MaxConnections = 0;
  int MaxCursorNameLength = 0;
  int MaxIndexLength = 0;
  int MaxSchemaNameLength = 0;
  int MaxProcedureNameLength = 0;
  int MaxCatalogNameLength = 0;
  int MaxRowSize = 0;
  int MaxStatementLength = 0;
  int MaxStatements = 0;
  int MaxTableNameLength = 0;
  int MaxTablesInSelect = 0;
  int MaxUserNameLength = 0;
  // Describes the driver as a whole, from a table shared by all its connections. A read-only state
  // that differs between connections needs an override of the getter.
  bool IsReadOnly = false;
  bool IsCatalogAtStart = false;
  bool DoesMaxRowSizeIncludeBlobs = true;
  // All four placement fields are false by default, so nothing is promised about where NULLs sort
  // until a driver sets the one that fits.
  bool NullsAreSortedHigh = false;
  bool NullsAreSortedLow = false;
  bool NullsAreSortedAtStart = false;
  bool NullsAreSortedAtEnd = false;
  bool NullPlusNonNullIsNull = true;
  bool UsesLocalFiles = true;
  bool UsesLocalFilePerTable = false;
  bool StoresUpperCaseIdentifiers = false;
  bool StoresLowerCaseIdentifiers = false;
  // The only one of the six storage fields that is true by default. A driver for a database that
  // folds names to upper case must set StoresUpperCaseIdentifiers to true and this one to false;
  // setting only the first makes both getters answer true.
  bool StoresMixedCaseIdentifiers = true;
  bool StoresUpperCaseQuotedIdentifiers = false;
  bool StoresLowerCaseQuotedIdentifiers = false;
  bool StoresMixedCaseQuotedIdentifiers = false;
  // Tells only which level is the default. Which levels are accepted is a separate question that
  // this table does not cover; see SupportsTransactionIsolationLevel.
  TZTransactIsolationLevel DefaultTransactionIsolation = tiReadCommitted;
  // By default a data definition statement is reported as ending the running transaction. A driver
  // whose server can roll such statements back should set this to false, so that callers do not
  // assume their earlier changes are already committed.
  bool DataDefinitionCausesTransactionCommit = true;
  bool DataDefinitionIgnoredInTransactions = false;
  const char16_t* SchemaTerm = u"Schema";
  const char16_t* ProcedureTerm = u"Procedure";
  const char16_t* CatalogTerm = u"Catalog";
  const char16_t* CatalogSeparator = u".";
  const char16_t* SQLKeywords = u"";
  const char16_t* NumericFunctions = u"";
  const char16_t* StringFunctions = u"";
  const char16_t* SystemFunctions = u"";
  const char16_t* TimeDateFunctions = u"";
  const char16_t* SearchStringEscape = u"%";
  const char16_t* ExtraNameCharacters = u"";
};

// Turns the capability table into the getters of IZDatabaseInfo: most of them just return the
// field of the same name through FCapabilities. To change a fixed answer, a driver changes its
// table; to give an answer that depends on the server, it overrides the getter, which then wins
// over the table. A new question needs the field, the getter and the interface method together.
class TZAbstractDatabaseInfo : public RefCounted, public virtual IZDatabaseInfo {
 public:
  explicit TZAbstractDatabaseInfo(TZAbstractDatabaseMetadata* Metadata);
  // None of the constructors takes both quotes and a table. A driver that needs both can pass its
  // table to the base and assign the protected FIdentifierQuotes in its own constructor.
  TZAbstractDatabaseInfo(TZAbstractDatabaseMetadata* Metadata, const UnicodeString& IdentifierQuotes);
  // Answers from the driver's table, which outlives every info object.
  TZAbstractDatabaseInfo(TZAbstractDatabaseMetadata* Metadata, const TZDatabaseCapabilities& Capabilities);
  ~TZAbstractDatabaseInfo() override;

  UnicodeString GetDatabaseProductName() override { return FCapabilities->DatabaseProductName; }
  UnicodeString GetDatabaseProductVersion() override { return FCapabilities->DatabaseProductVersion; }
  UnicodeString GetDriverName() override { return FCapabilities->DriverName; }
  UnicodeString GetDriverVersion() override;
  int GetDriverMajorVersion() override { return FCapabilities->DriverMajorVersion; }
  int GetDriverMinorVersion() override { return FCapabilities->DriverMinorVersion; }
  // Empty here because the version is known only from a live server; there is no field for it, so
  // a driver that can find it out overrides this getter.
  UnicodeString GetServerVersion() override { return UnicodeString(); }
  bool AllProceduresAreCallable() override { return FCapabilities->AllProceduresAreCallable; }
  bool AllTablesAreSelectable() override { return FCapabilities->AllTablesAreSelectable; }
  bool SupportsMixedCaseIdentifiers() override { return FCapabilities->SupportsMixedCaseIdentifiers; }
  bool SupportsMixedCaseQuotedIdentifiers() override {
    return FCapabilities->SupportsMixedCaseQuotedIdentifiers;
  }
  bool SupportsAlterTableWithAddColumn() override { return FCapabilities->SupportsAlterTableWithAddColumn; }
  bool SupportsAlterTableWithDropColumn() override { return FCapabilities->SupportsAlterTableWithDropColumn; }
  bool SupportsColumnAliasing() override { return FCapabilities->SupportsColumnAliasing; }
  bool SupportsConvert() override { return FCapabilities->SupportsConvert; }
  // Not tied to SupportsConvert. A driver that sets that field to true must also override this
  // method, or each single pair of types is still refused.
  bool SupportsConvertForTypes(TZSQLType, TZSQLType) override { return false; }
  bool SupportsTableCorrelationNames() override { return FCapabilities->SupportsTableCorrelationNames; }
  bool SupportsDifferentTableCorrelationNames() override {
    return FCapabilities->SupportsDifferentTableCorrelationNames;
  }
  bool SupportsExpressionsInOrderBy() override { return FCapabilities->SupportsExpressionsInOrderBy; }
  bool SupportsOrderByUnrelated() override { return FCapabilities->SupportsOrderByUnrelated; }
  bool SupportsGroupBy() override { return FCapabilities->SupportsGroupBy; }
  bool SupportsGroupByUnrelated() override { return FCapabilities->SupportsGroupByUnrelated; }
  bool SupportsGroupByBeyondSelect() override { return FCapabilities->SupportsGroupByBeyondSelect; }
  bool SupportsLikeEscapeClause() override { return FCapabilities->SupportsLikeEscapeClause; }
  bool SupportsMultipleResultSets() override { return FCapabilities->SupportsMultipleResultSets; }
  bool SupportsMultipleTransactions() override { return FCapabilities->SupportsMultipleTransactions; }
  bool SupportsNonNullableColumns() override { return FCapabilities->SupportsNonNullableColumns; }
  bool RoundsDecimalsToTheirScale() override { return FCapabilities->RoundsDecimalsToTheirScale; }
  bool SupportsMinimumSQLGrammar() override { return FCapabilities->SupportsMinimumSQLGrammar; }
  bool SupportsCoreSQLGrammar() override { return FCapabilities->SupportsCoreSQLGrammar; }
  bool SupportsExtendedSQLGrammar() override { return FCapabilities->SupportsExtendedSQLGrammar; }
  bool SupportsANSI92EntryLevelSQL() override { return FCapabilities->SupportsANSI92EntryLevelSQL; }
  bool SupportsANSI92IntermediateSQL() override { return FCapabilities->SupportsANSI92IntermediateSQL; }
  bool SupportsANSI92FullSQL() override { return FCapabilities->SupportsANSI92FullSQL; }
  bool SupportsIntegrityEnhancementFacility() override {
    return FCapabilities->SupportsIntegrityEnhancementFacility;
  }
  bool SupportsOuterJoins() override { return FCapabilities->SupportsOuterJoins; }
  bool SupportsFullOuterJoins() override { return FCapabilities->SupportsFullOuterJoins; }
  bool SupportsLimitedOuterJoins() override { return FCapabilities->SupportsLimitedOuterJoins; }
  bool SupportsSchemasInDataManipulation() override {
    return FCapabilities->SupportsSchemasInDataManipulation;
  }
  bool SupportsSchemasInProcedureCalls() override { return FCapabilities->SupportsSchemasInProcedureCalls; }
  bool SupportsSchemasInTableDefinitions() override {
    return FCapabilities->SupportsSchemasInTableDefinitions;
  }
  bool SupportsSchemasInIndexDefinitions() override {
    return FCapabilities->SupportsSchemasInIndexDefinitions;
  }
  bool SupportsSchemasInPrivilegeDefinitions() override {
    return FCapabilities->SupportsSchemasInPrivilegeDefinitions;
  }
  bool SupportsCatalogsInDataManipulation() override {
    return FCapabilities->SupportsCatalogsInDataManipulation;
  }
  bool SupportsCatalogsInProcedureCalls() override { return FCapabilities->SupportsCatalogsInProcedureCalls; }
  bool SupportsCatalogsInTableDefinitions() override {
    return FCapabilities->SupportsCatalogsInTableDefinitions;
  }
  bool SupportsCatalogsInIndexDefinitions() override {
    return FCapabilities->SupportsCatalogsInIndexDefinitions;
  }
  bool SupportsCatalogsInPrivilegeDefinitions() override {
    return FCapabilities->SupportsCatalogsInPrivilegeDefinitions;
  }
  bool SupportsOverloadPrefixInStoredProcedureName() override {
    return FCapabilities->SupportsOverloadPrefixInStoredProcedureName;
  }
  bool SupportsParameterBinding() override { return FCapabilities->SupportsParameterBinding; }
  bool SupportsPositionedDelete() override { return FCapabilities->SupportsPositionedDelete; }
  bool SupportsPositionedUpdate() override { return FCapabilities->SupportsPositionedUpdate; }
  bool SupportsSelectForUpdate() override { return FCapabilities->SupportsSelectForUpdate; }
  bool SupportsStoredProcedures() override { return FCapabilities->SupportsStoredProcedures; }
  bool SupportsSubqueriesInComparisons() override { return FCapabilities->SupportsSubqueriesInComparisons; }
  bool SupportsSubqueriesInExists() override { return FCapabilities->SupportsSubqueriesInExists; }
  bool SupportsSubqueriesInIns() override { return FCapabilities->SupportsSubqueriesInIns; }
  bool SupportsSubqueriesInQuantifieds() override { return FCapabilities->SupportsSubqueriesInQuantifieds; }
  bool SupportsCorrelatedSubqueries() override { return FCapabilities->SupportsCorrelatedSubqueries; }
  bool SupportsUnion() override { return FCapabilities->SupportsUnion; }
  bool SupportsUnionAll() override { return FCapabilities->SupportsUnionAll; }
  bool SupportsOpenCursorsAcrossCommit() override { return FCapabilities->SupportsOpenCursorsAcrossCommit; }
  bool SupportsOpenCursorsAcrossRollback() override {
    return FCapabilities->SupportsOpenCursorsAcrossRollback;
  }
  bool SupportsOpenStatementsAcrossCommit() override {
    return FCapabilities->SupportsOpenStatementsAcrossCommit;
  }
  bool SupportsOpenStatementsAcrossRollback() override {
    return FCapabilities->SupportsOpenStatementsAcrossRollback;
  }
  bool SupportsTransactions() override { return FCapabilities->SupportsTransactions; }
  // Accepts whatever level it is given and has no field in the table. A driver for a database with
  // fewer levels has to override it, or callers will request a level the server cannot provide.
  bool SupportsTransactionIsolationLevel(TZTransactIsolationLevel) override { return true; }
  bool SupportsDataDefinitionAndDataManipulationTransactions() override {
    return FCapabilities->SupportsDataDefinitionAndDataManipulationTransactions;
  }
  bool SupportsDataManipulationTransactionsOnly() override {
    return FCapabilities->SupportsDataManipulationTransactionsOnly;
  }
  // Like the concurrency test below, this says yes to any argument; restrictions of a driver can
  // only be expressed by an override.
  bool SupportsResultSetType(TZResultSetType) override { return true; }
  bool SupportsResultSetConcurrency(TZResultSetType, TZResultSetConcurrency) override { return true; }
  bool SupportsBatchUpdates() override { return FCapabilities->SupportsBatchUpdates; }
  bool SupportsNonEscapedSearchStrings() override { return FCapabilities->SupportsNonEscapedSearchStrings; }
  bool SupportsMilliSeconds() override { return FCapabilities->SupportsMilliSeconds; }
  bool SupportsUpdateAutoIncrementFields() override {
    return FCapabilities->SupportsUpdateAutoIncrementFields;
  }
  bool SupportsArrayBindings() override { return FCapabilities->SupportsArrayBindings; }
  int GetMaxBinaryLiteralLength() override { return FCapabilities->MaxBinaryLiteralLength; }
  int GetMaxCharLiteralLength() override { return FCapabilities->MaxCharLiteralLength; }
  int GetMaxColumnNameLength() override { return FCapabilities->MaxColumnNameLength; }
  int GetMaxColumnsInGroupBy() override { return FCapabilities->MaxColumnsInGroupBy; }
  int GetMaxColumnsInIndex() override { return FCapabilities->MaxColumnsInIndex; }
  int GetMaxColumnsInOrderBy() override { return FCapabilities->MaxColumnsInOrderBy; }
  int GetMaxColumnsInSelect() override { return FCapabilities->MaxColumnsInSelect; }
  int GetMaxColumnsInTable() override { return FCapabilities->MaxColumnsInTable; }
  int GetMaxConnections() override { return FCapabilities->MaxConnections; }
  int GetMaxCursorNameLength() override { return FCapabilities->MaxCursorNameLength; }
  int GetMaxIndexLength() override { return FCapabilities->MaxIndexLength; }
  int GetMaxSchemaNameLength() override { return FCapabilities->MaxSchemaNameLength; }
  int GetMaxProcedureNameLength() override { return FCapabilities->MaxProcedureNameLength; }
  int GetMaxCatalogNameLength() override { return FCapabilities->MaxCatalogNameLength; }
  int GetMaxRowSize() override { return FCapabilities->MaxRowSize; }
  int GetMaxStatementLength() override { return FCapabilities->MaxStatementLength; }
  int GetMaxStatements() override { return FCapabilities->MaxStatements; }
  int GetMaxTableNameLength() override { return FCapabilities->MaxTableNameLength; }
  int GetMaxTablesInSelect() override { return FCapabilities->MaxTablesInSelect; }
  int GetMaxUserNameLength() override { return FCapabilities->MaxUserNameLength; }
  bool IsReadOnly() override { return FCapabilities->IsReadOnly; }
  bool IsCatalogAtStart() override { return FCapabilities->IsCatalogAtStart; }
  bool DoesMaxRowSizeIncludeBlobs() override { return FCapabilities->DoesMaxRowSizeIncludeBlobs; }
  bool NullsAreSortedHigh() override { return FCapabilities->NullsAreSortedHigh; }
  bool NullsAreSortedLow() override { return FCapabilities->NullsAreSortedLow; }
  bool NullsAreSortedAtStart() override { return FCapabilities->NullsAreSortedAtStart; }
  bool NullsAreSortedAtEnd() override { return FCapabilities->NullsAreSortedAtEnd; }
  bool NullPlusNonNullIsNull() override { return FCapabilities->NullPlusNonNullIsNull; }
  bool UsesLocalFiles() override { return FCapabilities->UsesLocalFiles; }
  bool UsesLocalFilePerTable() override { return FCapabilities->UsesLocalFilePerTable; }
  bool StoresUpperCaseIdentifiers() override { return FCapabilities->StoresUpperCaseIdentifiers; }
  bool StoresLowerCaseIdentifiers() override { return FCapabilities->StoresLowerCaseIdentifiers; }
  bool StoresMixedCaseIdentifiers() override { return FCapabilities->StoresMixedCaseIdentifiers; }
  bool StoresUpperCaseQuotedIdentifiers() override { return FCapabilities->StoresUpperCaseQuotedIdentifiers; }
  bool StoresLowerCaseQuotedIdentifiers() override { return FCapabilities->StoresLowerCaseQuotedIdentifiers; }
  bool StoresMixedCaseQuotedIdentifiers() override { return FCapabilities->StoresMixedCaseQuotedIdentifiers; }
  TZTransactIsolationLevel GetDefaultTransactionIsolation() override {
    return FCapabilities->DefaultTransactionIsolation;
  }
  bool DataDefinitionCausesTransactionCommit() override {
    return FCapabilities->DataDefinitionCausesTransactionCommit;
  }
  bool DataDefinitionIgnoredInTransactions() override {
    return FCapabilities->DataDefinitionIgnoredInTransactions;
  }
  // Comes from the info object and not from the capability table, so it can differ between two
  // info objects that share one table.
  UnicodeString GetIdentifierQuoteString() override { return FIdentifierQuotes; }
  // Returns a plain pointer, which the caller must neither free nor keep beyond the life of the
  // info object.
  TStringList* GetIdentifierQuoteKeywordsSorted() override;
  UnicodeString GetSchemaTerm() override { return FCapabilities->SchemaTerm; }
  UnicodeString GetProcedureTerm() override { return FCapabilities->ProcedureTerm; }
  UnicodeString GetCatalogTerm() override { return FCapabilities->CatalogTerm; }
  UnicodeString GetCatalogSeparator() override { return FCapabilities->CatalogSeparator; }
  UnicodeString GetSQLKeywords() override { return FCapabilities->SQLKeywords; }
  UnicodeString GetNumericFunctions() override { return FCapabilities->NumericFunctions; }
  UnicodeString GetStringFunctions() override { return FCapabilities->StringFunctions; }
  UnicodeString GetSystemFunctions() override { return FCapabilities->SystemFunctions; }
  UnicodeString GetTimeDateFunctions() override { return FCapabilities->TimeDateFunctions; }
  UnicodeString GetSearchStringEscape() override { return FCapabilities->SearchStringEscape; }
  UnicodeString GetExtraNameCharacters() override { return FCapabilities->ExtraNameCharacters; }

 protected:
  // Uncounted because the metadata already holds this object through FDatabaseInfo, and a counted
  // reference back would keep both alive for good. A caller may hold the info longer than the
  // metadata; from then on this pointer must not be followed.
  TZAbstractDatabaseMetadata* FMetadata;  // not owned
  // Owned here, so the list is freed together with the info object.
  std::unique_ptr<TStringList> FIdentifierQuoteKeywords;
  UnicodeString FIdentifierQuotes;

 private:
  // Shared by all info objects that were given no table of their own. As a static constexpr member
  // it lives for the whole program, so pointing at it is valid at any time.
  static constexpr TZDatabaseCapabilities DefaultCapabilities{};
  // Holds an address, not a copy. A driver's table therefore has to be a static or constexpr
  // object at namespace or class level; a temporary would also bind to the constructor's reference
  // and leave this pointer dangling. The initializer covers the constructors that receive no
  // table.
  const TZDatabaseCapabilities* FCapabilities = &DefaultCapabilities;
};

// ---------------------------------------------------------------------------
// Database metadata base
// ---------------------------------------------------------------------------

// Lives inside its connection and counts on it; the connection owns it.
class TZAbstractDatabaseMetadata : public AggregatedObject, public virtual IZDatabaseMetadata {
 public:
  // Two-step construction: the info object is made by the virtual
  // CreateDatabaseInfo, so drivers call Initialize() after their constructor
  // (CreateMetadata<T> does both).
  TZAbstractDatabaseMetadata(TZAbstractConnection* Connection, const TZURL* Url);
  ~TZAbstractDatabaseMetadata() override;
  // Inside the base constructor a virtual call would reach the base's CreateDatabaseInfo and not
  // the driver's, because the derived part does not exist yet. The complete object is therefore
  // built first and initialized second. The raw pointer returned is meant for the connection,
  // which owns the metadata.
  template <class T, class... Args>
  static T* CreateMetadata(Args&&... args) {
    T* Result = new T(std::forward<Args>(args)...);
    // By now the object has its final type T, so virtual calls made from here reach the driver's
    // overrides.
    Result->Initialize();
    return Result;
  }
  // Not virtual and called once, after the outermost constructor. A driver class that is itself a
  // base for others should leave the call to CreateMetadata, or the more derived override of
  // CreateDatabaseInfo is missed.
  void Initialize();

  UnicodeString GetURL() override;
  UnicodeString GetUserName() override;
  // Returns the same info object to each caller, with a count of its own. Before Initialize has
  // run there is no info object, so the reference is still null.
  Ref<IZDatabaseInfo> GetDatabaseInfo() override { return FDatabaseInfo; }
  // This getter and those that follow are the public side of the catalog answers. A driver
  // normally overrides the Uncached method with the same parameters instead; an override at this
  // level replaces the cache handling along with the query.
  Ref<IZResultSet> GetTriggers(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                               const UnicodeString& TableNamePattern,
                               const UnicodeString& TriggerNamePattern) override;
  Ref<IZResultSet> GetCollationAndCharSet(const UnicodeString& Catalog, const UnicodeString& Schema,
                                          const UnicodeString& TableName,
                                          const UnicodeString& ColumnName) override;
  Ref<IZResultSet> GetCharacterSets() override;
  Ref<IZResultSet> GetProcedures(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                 const UnicodeString& ProcedureNamePattern) override;
  Ref<IZResultSet> GetProcedureColumns(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                       const UnicodeString& ProcedureNamePattern,
                                       const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> GetTables(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                             const UnicodeString& TableNamePattern, const TStringDynArray& Types) override;
  Ref<IZResultSet> GetSchemas() override;
  Ref<IZResultSet> GetCatalogs() override;
  Ref<IZResultSet> GetTableTypes() override;
  Ref<IZResultSet> GetColumns(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                              const UnicodeString& TableNamePattern,
                              const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> GetColumnPrivileges(const UnicodeString& Catalog, const UnicodeString& Schema,
                                       const UnicodeString& Table,
                                       const UnicodeString& ColumnNamePattern) override;
  Ref<IZResultSet> GetTablePrivileges(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                      const UnicodeString& TableNamePattern) override;
  Ref<IZResultSet> GetBestRowIdentifier(const UnicodeString& Catalog, const UnicodeString& Schema,
                                        const UnicodeString& Table, int Scope, bool Nullable) override;
  Ref<IZResultSet> GetVersionColumns(const UnicodeString& Catalog, const UnicodeString& Schema,
                                     const UnicodeString& Table) override;
  Ref<IZResultSet> GetPrimaryKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                  const UnicodeString& Table) override;
  Ref<IZResultSet> GetImportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                   const UnicodeString& Table) override;
  Ref<IZResultSet> GetExportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                   const UnicodeString& Table) override;
  Ref<IZResultSet> GetCrossReference(const UnicodeString& PrimaryCatalog, const UnicodeString& PrimarySchema,
                                     const UnicodeString& PrimaryTable, const UnicodeString& ForeignCatalog,
                                     const UnicodeString& ForeignSchema,
                                     const UnicodeString& ForeignTable) override;
  Ref<IZResultSet> GetTypeInfo() override;
  Ref<IZResultSet> GetIndexInfo(const UnicodeString& Catalog, const UnicodeString& Schema,
                                const UnicodeString& Table, bool Unique, bool Approximate) override;
  Ref<IZResultSet> GetSequences(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                const UnicodeString& SequenceNamePattern) override;
  Ref<IZResultSet> GetUDTs(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                           const UnicodeString& TypeNamePattern, const TIntegerDynArray& Types) override;
  // Gives out a counted reference although FConnection itself is not counted. While the caller
  // holds it, the connection stays alive, and with it this metadata object, whose life depends on
  // the connection.
  Ref<IZConnection> GetConnection() override;
  Ref<IZIdentifierConvertor> GetIdentifierConvertor() override;
  void ClearCache() override;
  // The key has to be the exact text under which the answer was stored, so build it with the
  // matching CacheKey function and the same arguments. Any difference in a pattern or a flag names
  // another entry.
  void ClearCache(const UnicodeString& Key) override;
  // Takes a table name and not a cache key. One table can appear in several answers, such as its
  // columns, keys and indexes, which a caller would otherwise have to clear key by key.
  void ForgetTable(const UnicodeString& Table) override;
  // A caller that keeps something derived from these answers can store this number and compare it
  // later. Test for a difference and not for a greater value, since an unsigned counter wraps
  // round to 0.
  unsigned GetCacheGeneration() override { return FCacheGeneration; }
  // Needed when an exact name is passed where a pattern is expected. In a SQL LIKE pattern the
  // underscore matches any single character, so the name order_item would also find orderXitem
  // unless its underscore is escaped.
  UnicodeString AddEscapeCharToWildcards(const UnicodeString& Pattern) override;
  UnicodeString NormalizePatternCase(const UnicodeString& Pattern) override;

  // Cache keys, one per answer.
  static UnicodeString GetTriggersCacheKey(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                           const UnicodeString& TableNamePattern,
                                           const UnicodeString& TriggerNamePattern);
  static UnicodeString GetCollationAndCharSetCacheKey(const UnicodeString& Catalog,
                                                      const UnicodeString& Schema,
                                                      const UnicodeString& TableName,
                                                      const UnicodeString& ColumnName);
  // The answers without parameters have a constant key. These texts must differ from each other
  // and from the keys built with arguments, because all answers share one cache and a clash would
  // return rows of the wrong layout.
  static UnicodeString GetCharacterSetsCacheKey() { return u"get-charactersets"; }
  static UnicodeString GetProceduresCacheKey(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                             const UnicodeString& ProcedureNamePattern);
  static UnicodeString GetProcedureColumnsCacheKey(const UnicodeString& Catalog,
                                                   const UnicodeString& SchemaPattern,
                                                   const UnicodeString& ProcedureNamePattern,
                                                   const UnicodeString& ColumnNamePattern);
  // The requested table types are part of the key because they change the rows: a request for
  // views only must not be served from an earlier answer listing all tables.
  static UnicodeString GetTablesCacheKey(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                         const UnicodeString& TableNamePattern, const TStringDynArray& Types);
  static UnicodeString GetSchemasCacheKey() { return u"get-schemas"; }
  static UnicodeString GetCatalogsCacheKey() { return u"get-catalogs"; }
  static UnicodeString GetTableTypesCacheKey() { return u"get-table-types"; }
  static UnicodeString GetColumnsCacheKey(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                          const UnicodeString& TableNamePattern,
                                          const UnicodeString& ColumnNamePattern);
  static UnicodeString GetColumnPrivilegesCacheKey(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                   const UnicodeString& Table,
                                                   const UnicodeString& ColumnNamePattern);
  static UnicodeString GetTablePrivilegesCacheKey(const UnicodeString& Catalog,
                                                  const UnicodeString& SchemaPattern,
                                                  const UnicodeString& TableNamePattern);
  // Scope and Nullable take part in the key for the same reason as the names do: calls that differ
  // only in them may have different answers.
  static UnicodeString GetBestRowIdentifierCacheKey(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                    const UnicodeString& Table, int Scope, bool Nullable);
  static UnicodeString GetVersionColumnsCacheKey(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                 const UnicodeString& Table);
  static UnicodeString GetPrimaryKeysCacheKey(const UnicodeString& Catalog, const UnicodeString& Schema,
                                              const UnicodeString& Table);
  static UnicodeString GetImportedKeysCacheKey(const UnicodeString& Catalog, const UnicodeString& Schema,
                                               const UnicodeString& Table);
  static UnicodeString GetExportedKeysCacheKey(const UnicodeString& Catalog, const UnicodeString& Schema,
                                               const UnicodeString& Table);
  // All six names are needed, and their order matters: swapping the primary and the foreign table
  // asks a different question and must lead to another entry.
  static UnicodeString GetCrossReferenceCacheKey(const UnicodeString& PrimaryCatalog,
                                                 const UnicodeString& PrimarySchema,
                                                 const UnicodeString& PrimaryTable,
                                                 const UnicodeString& ForeignCatalog,
                                                 const UnicodeString& ForeignSchema,
                                                 const UnicodeString& ForeignTable);
  static UnicodeString GetTypeInfoCacheKey() { return u"get-type-info"; }
  static UnicodeString GetIndexInfoCacheKey(const UnicodeString& Catalog, const UnicodeString& Schema,
                                            const UnicodeString& Table, bool Unique, bool Approximate);
  static UnicodeString GetSequencesCacheKey(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                            const UnicodeString& SequenceNamePattern);
  static UnicodeString GetUDTsCacheKey(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                       const UnicodeString& TypeNamePattern, const TIntegerDynArray& Types);

  // The cache keeps a counted reference to the set it is given. A set whose Close drops its rows
  // would be spoiled by its first reader, so the answers stored should be of the kind that
  // survives closing.
  void AddResultSetToCache(const UnicodeString& Key, const Ref<IZResultSet>& ResultSet);
  Ref<IZResultSet> GetResultSetFromCache(const UnicodeString& Key);
  // A pure lookup: being const, it neither loads a missing answer nor changes the cache.
  bool HasKey(const UnicodeString& Key) const;
  // Writes into a list supplied by the caller, who owns it; no key list is kept here.
  void GetCacheKeys(TStrings* List) const;

  // Empty answer of a layout, scrollable and updatable, for drivers to fill.
  virtual Ref<IZVirtualResultSet> ConstructVirtualResultSet(const TZMetadataColumnDefs& ColumnsDefs);
  // Copies every row of a driver's query result into Dest (by position).
  Ref<IZResultSet> CopyToVirtualResultSet(const Ref<IZResultSet>& SrcResultSet,
                                          const Ref<IZVirtualResultSet>& DestResultSet);
  // Fills Dest's current row from the current row of Rows as Copies say; a
  // NULL stays NULL.
  void CopyCatalogRow(TZCatalogRows& Rows, IZVirtualResultSet& Dest, const TZCatalogColumnCopies& Copies);
  // Appends every (further) row of Rows to Dest, each filled as Copies say.
  void CopyCatalogRows(TZCatalogRows& Rows, IZVirtualResultSet& Dest, const TZCatalogColumnCopies& Copies);
  // The library's code of a driver's SQL type or procedure column kind (as
  // read by cckSqlType, cckProcedureColumnType); the code itself here.
  virtual std::int16_t ConvertCatalogCode(TZCatalogCopyKind Kind, std::int16_t Code);
  virtual UnicodeString ConstructNameCondition(const UnicodeString& Pattern, const UnicodeString& Column);
  // The value between single quotes, embedded quotes doubled.
  virtual UnicodeString EscapeString(const UnicodeString& Value);
  // Virtual, like the other text helpers, so that a driver with its own quoting or name rules can
  // adapt the SQL built from the caller's arguments.
  virtual UnicodeString DecomposeObjectString(const UnicodeString& Value);
  // The sense is negative: true means that the pattern is a plain name. In a condition, take care
  // not to negate it twice.
  bool HasNoWildcards(const UnicodeString& Pattern);
  UnicodeString StripEscape(const UnicodeString& Pattern);
  Ref<IZStatement> GetStatement();
  // Borrowed, as FUrl is; the caller must not delete it.
  const TZURL* Url() const { return FUrl; }
  PZConSettings ConSettings() const { return FConSettings; }
  // Stores the pointer only, so the settings have to stay alive for as long as this object may use
  // them. Result sets made earlier are not touched by a new value.
  void SetConSettings(PZConSettings Value) { FConSettings = Value; }

 protected:
  // A driver overrides this to supply its own info class. It runs during Initialize, when the
  // driver's constructor has finished, so the override may use the driver's own fields.
  virtual Ref<IZDatabaseInfo> CreateDatabaseInfo();
  // Virtual so that a driver can have other wildcard characters. A call from the base constructor
  // would miss the override, the same reason that moves CreateDatabaseInfo out of construction.
  virtual void FillWildcards();

  // The Uncached methods are where a driver does its work: each takes the parameters of the public
  // getter of the same name and returns a newly made answer. The rows have to follow the layout
  // that belongs to the question, since callers read them by the layout's names and positions. The
  // answer may be cached and read again later, so it must not depend on a driver statement staying
  // open.
  virtual Ref<IZResultSet> UncachedGetTables(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                             const UnicodeString& TableNamePattern,
                                             const TStringDynArray& Types);
  virtual Ref<IZResultSet> UncachedGetSchemas();
  virtual Ref<IZResultSet> UncachedGetCatalogs();
  virtual Ref<IZResultSet> UncachedGetTableTypes();
  virtual Ref<IZResultSet> UncachedGetColumns(const UnicodeString& Catalog,
                                              const UnicodeString& SchemaPattern,
                                              const UnicodeString& TableNamePattern,
                                              const UnicodeString& ColumnNamePattern);
  virtual Ref<IZResultSet> UncachedGetTablePrivileges(const UnicodeString& Catalog,
                                                      const UnicodeString& SchemaPattern,
                                                      const UnicodeString& TableNamePattern);
  virtual Ref<IZResultSet> UncachedGetColumnPrivileges(const UnicodeString& Catalog,
                                                       const UnicodeString& Schema,
                                                       const UnicodeString& Table,
                                                       const UnicodeString& ColumnNamePattern);
  virtual Ref<IZResultSet> UncachedGetPrimaryKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                  const UnicodeString& Table);
  virtual Ref<IZResultSet> UncachedGetImportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                   const UnicodeString& Table);
  virtual Ref<IZResultSet> UncachedGetExportedKeys(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                   const UnicodeString& Table);
  virtual Ref<IZResultSet> UncachedGetCrossReference(const UnicodeString& PrimaryCatalog,
                                                     const UnicodeString& PrimarySchema,
                                                     const UnicodeString& PrimaryTable,
                                                     const UnicodeString& ForeignCatalog,
                                                     const UnicodeString& ForeignSchema,
                                                     const UnicodeString& ForeignTable);
  // Unique and Approximate also appear in the cache key, so an override may let both shape the
  // rows without mixing up stored answers.
  virtual Ref<IZResultSet> UncachedGetIndexInfo(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                const UnicodeString& Table, bool Unique, bool Approximate);
  virtual Ref<IZResultSet> UncachedGetSequences(const UnicodeString& Catalog,
                                                const UnicodeString& SchemaPattern,
                                                const UnicodeString& SequenceNamePattern);
  virtual Ref<IZResultSet> UncachedGetTriggers(const UnicodeString& Catalog,
                                               const UnicodeString& SchemaPattern,
                                               const UnicodeString& TableNamePattern,
                                               const UnicodeString& TriggerNamePattern);
  virtual Ref<IZResultSet> UncachedGetCollationAndCharSet(const UnicodeString& Catalog,
                                                          const UnicodeString& Schema,
                                                          const UnicodeString& TableName,
                                                          const UnicodeString& ColumnName);
  virtual Ref<IZResultSet> UncachedGetCharacterSets();
  virtual Ref<IZResultSet> UncachedGetProcedures(const UnicodeString& Catalog,
                                                 const UnicodeString& SchemaPattern,
                                                 const UnicodeString& ProcedureNamePattern);
  virtual Ref<IZResultSet> UncachedGetProcedureColumns(const UnicodeString& Catalog,
                                                       const UnicodeString& SchemaPattern,
                                                       const UnicodeString& ProcedureNamePattern,
                                                       const UnicodeString& ColumnNamePattern);
  virtual Ref<IZResultSet> UncachedGetBestRowIdentifier(const UnicodeString& Catalog,
                                                        const UnicodeString& Schema,
                                                        const UnicodeString& Table, int Scope, bool Nullable);
  virtual Ref<IZResultSet> UncachedGetVersionColumns(const UnicodeString& Catalog,
                                                     const UnicodeString& Schema, const UnicodeString& Table);
  virtual Ref<IZResultSet> UncachedGetTypeInfo();
  virtual Ref<IZResultSet> UncachedGetUDTs(const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
                                           const UnicodeString& TypeNamePattern,
                                           const TIntegerDynArray& Types);

  // The cached-answer road: empty answer when metadata use is off, else the
  // cache, else Uncached() stored under Key.
  template <class F>
  Ref<IZResultSet> Cached(const UnicodeString& Key, const TZMetadataColumnDefs& Layout, F&& Uncached);
  // Has the full set of columns but no rows. A caller can still look up columns and run its loop
  // zero times, so it needs no special case for a missing answer.
  Ref<IZResultSet> EmptyAnswer(const TZMetadataColumnDefs& Layout);

  void InitBuf(char16_t FirstChar);
  // Value is passed by reference and so receives the text collected in the buffer; the caller
  // keeps using the same string across several flushes.
  void FlushBuf(UnicodeString& Value);

  // This object counts on its connection, so a counted reference here would make the connection
  // hold itself and never be released.
  IZConnection* FConnection;  // not counted: the connection owns this object
  // Has to stay valid for the whole life of this object, since Url() hands the same pointer on to
  // the drivers.
  const TZURL* FUrl;          // not owned
  // A plain vector does not keep keys unique by itself, so code that adds an entry has to deal
  // with an existing one of the same key. Removing an entry ends only the cache's own hold: a
  // reader that still has a counted reference keeps its rows.
  std::vector<std::pair<UnicodeString, Ref<IZResultSet>>> FCachedResultSets;
  // Null until Initialize has run.
  Ref<IZDatabaseInfo> FDatabaseInfo;
  unsigned FCacheGeneration = 0;
  // Counted in this direction only; the convertor's own pointer to the metadata is not, which
  // keeps the two from holding each other alive.
  Ref<IZIdentifierConvertor> FIC;
  // Eight bits give 0 to 255, exactly the valid positions of fBuf, so the index cannot point past
  // the array. It can wrap, though: one step after 255 it is 0 again and new characters would
  // overwrite the start, so a full buffer has to be flushed before more is added.
  std::uint8_t fCurrentBufIndex = 0;
  // One buffer for the whole object, so only one text can be under construction at a time. A
  // helper that uses it must not call another that does so before flushing, and two threads must
  // not build text on one metadata object together. Its size is tied to the type of
  // fCurrentBufIndex; enlarging it needs a wider index.
  char16_t fBuf[256] = {};
  PZConSettings FConSettings = nullptr;
  UnicodeString FDatabase;
  // Each entry is a single UTF-16 unit, so a wildcard of several characters cannot be expressed
  // here.
  std::vector<char16_t> WildcardsArray;
};

}  // namespace tmx
