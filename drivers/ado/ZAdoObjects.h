// The ADO-like object model the ADO driver works with, and its provider over
// ODBC. There is no COM here: Connection, Command, Recordset, Fields,
// Parameters and the variant they exchange are plain C++ classes with the
// members the driver calls, and every failure raises EOleException with the
// description the ODBC driver reported. The connection string of Open is an
// ODBC connection string; the Recordset is always a client-side cursor that
// holds its whole result in memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Types.h"
#include "src/core/ZClasses.h"

namespace tmx::ado {

// The variant kinds (VARTYPE) the model exchanges.
enum VARTYPE : std::uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_ARRAY = 0x2000,
};

// ADO's data types (DataTypeEnum) as fields and parameters report them.
enum DataTypeEnum : int {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBSTR = 8,
  adBoolean = 11,
  adDecimal = 14,
  adTinyInt = 16,
  adUnsignedTinyInt = 17,
  adUnsignedSmallInt = 18,
  adUnsignedInt = 19,
  adBigInt = 20,
  adUnsignedBigInt = 21,
  adGUID = 72,
  adBinary = 128,
  adChar = 129,
  adWChar = 130,
  adNumeric = 131,
  adDBDate = 133,
  adDBTime = 134,
  adDBTimeStamp = 135,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205,
};

enum ParameterDirectionEnum : int {
  adParamUnknown = 0,
  adParamInput = 1,
  adParamOutput = 2,
  adParamInputOutput = 3,
  adParamReturnValue = 4,
};

enum CommandTypeEnum : int { adCmdUnspecified = -1, adCmdText = 1, adCmdStoredProc = 4 };
enum ExecuteOptionEnum : int { adOptionUnspecified = -1, adAsyncFetch = 32, adExecuteNoRecords = 128 };
// The schema rowsets the provider answers (SchemaEnum values), through the
// ODBC catalog functions; their columns carry the ODBC catalog names
// (TABLE_CAT, TABLE_SCHEM, TABLE_NAME, COLUMN_NAME, ...).
enum SchemaEnum : int {
  adSchemaCatalogs = 1,
  adSchemaColumns = 4,
  adSchemaProcedures = 16,
  adSchemaTables = 20,
  adSchemaPrimaryKeys = 28,
  adSchemaProcedureParameters = 26,
  adSchemaForeignKeys = 27,
  adSchemaStatistics = 19,
  adSchemaProviderTypes = 22,
  adSchemaSchemata = 17,
  adSchemaColumnPrivileges = 13,
  adSchemaTablePrivileges = 14,
  // The provider's own rowset: the columns that change whenever their row
  // changes (ODBC's special columns of row versions).
  adSchemaRowVersionColumns = 0x1000,
};
enum ObjectStateEnum : int { adStateClosed = 0, adStateOpen = 1 };
enum ConnectModeEnum : int { adModeUnknown = 0, adModeRead = 1 };
enum CursorLocationEnum : int { adUseServer = 2, adUseClient = 3 };
enum PositionEnum : int { adBookmarkFirst = 1, adBookmarkLast = 2 };
enum IsolationLevelEnum : int {
  adXactChaos = 0x10,
  adXactReadUncommitted = 0x100,
  adXactReadCommitted = 0x1000,
  adXactRepeatableRead = 0x10000,
  adXactSerializable = 0x100000,
};

// The one error class of the model (the "COM error"): a failed member
// call, with the provider's description and its native error code. It is a
// database error of the library, so callers that catch those catch it.
class EOleException : public EZSQLException {
 public:
  explicit EOleException(const std::string& Message, int ErrorCode = 0)
      : EZSQLException(ErrorCode, Message) {}
  const char* ClassName() const noexcept override { return "EOleException"; }
};

// DECIMAL: a 96-bit unsigned magnitude, a sign and a scale (digits after
// the point, 0 to 28).
struct TDecimal {
  std::uint8_t Scale = 0;
  bool Negative = false;
  std::uint32_t Hi32 = 0;
  std::uint64_t Lo64 = 0;

  // Parses "-123.45"; raises EOleException for text that is no number or
  // does not fit 96 bits.
  static TDecimal FromText(const std::string& Text);
  std::string ToText() const;
  long double ToLongDouble() const;
  // The integral part as a signed or unsigned 64-bit value; raises
  // EOleException when it does not fit.
  std::int64_t ToInt64() const;
  std::uint64_t ToUInt64() const;
};

// A variant of the kinds above. A byte array is VT_ARRAY | VT_UI1.
class OleVariant {
 public:
  OleVariant() = default;
  static OleVariant Null();
  static OleVariant FromBool(bool V);
  static OleVariant FromInt(std::int32_t V);
  static OleVariant FromInt64(std::int64_t V);
  static OleVariant FromUInt64(std::uint64_t V);
  static OleVariant FromDouble(double V);
  static OleVariant FromCurrency(std::int64_t Scaled);
  static OleVariant FromDate(double V);
  static OleVariant FromDecimal(const TDecimal& V);
  static OleVariant FromString(const UnicodeString& V);
  static OleVariant FromBytes(std::vector<std::uint8_t> V);
  // A value of an integer kind (VT_I1 to VT_UINT) kept in 64 bits.
  static OleVariant FromIntegerKind(VARTYPE Kind, std::int64_t V);

  VARTYPE vt() const { return FType; }
  bool IsNullOrEmpty() const { return FType == VT_NULL || FType == VT_EMPTY; }
  bool IsByteArray() const { return FType == (VT_ARRAY | VT_UI1); }

  // The value in the kind the getter names, converted from the held kind;
  // raises EOleException when the value does not convert or does not fit.
  bool AsBool() const;
  std::int64_t AsInt64() const;
  std::uint64_t AsUInt64() const;
  double AsDouble() const;
  std::int64_t AsCurrency() const;  // scaled by 10,000
  double AsDate() const;
  TDecimal AsDecimal() const;
  UnicodeString AsString() const;
  const std::vector<std::uint8_t>& AsBytes() const;

  // The stored value as its kind holds it.
  std::int64_t RawInt() const { return FInt; }
  std::uint64_t RawUInt() const { return static_cast<std::uint64_t>(FInt); }
  double RawDouble() const { return FDouble; }
  const TDecimal& RawDecimal() const { return FDecimal; }
  const UnicodeString& RawString() const { return FString; }

 private:
  VARTYPE FType = VT_EMPTY;
  std::int64_t FInt = 0;  // integers, Boolean (0/-1), currency
  double FDouble = 0;     // floats and dates
  TDecimal FDecimal;
  UnicodeString FString;
  std::vector<std::uint8_t> FBytes;
};

// One column property ("BASECOLUMNNAME", "BASETABLENAME", "ISAUTOINCREMENT",
// "KEYCOLUMN", ...).
struct Property {
  UnicodeString Name;
  OleVariant Value;
};

class Properties {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  const Property& Item(int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }
  // nullptr when there is no property of that name.
  const Property* Find(const UnicodeString& Name) const;
  void Add(const UnicodeString& Name, const OleVariant& Value) { FItems.push_back({Name, Value}); }

 private:
  std::vector<Property> FItems;
};

// A column of a recordset: its description and, through the recordset, the
// current row's value. Column attributes that OLE DB reports as flags are
// kept too (DBCOLUMNFLAGS_WRITE 0x4, _WRITEUNKNOWN 0x8, _ISNULLABLE 0x20,
// _ISLONG 0x80).
struct FieldInfo {
  UnicodeString Name;
  DataTypeEnum Type = adEmpty;
  int DefinedSize = 0;
  int Precision = 0;
  int NumericScale = 0;
  std::uint32_t Flags = 0;
  bool Unsigned = false;
  Properties Props;
};

class Recordset;
class Field {
 public:
  Field(const Recordset* Owner, int Index) : FOwner(Owner), FIndex(Index) {}
  const UnicodeString& Name() const;
  DataTypeEnum Type() const;
  int DefinedSize() const;
  int Precision() const;
  int NumericScale() const;
  const Properties& GetProperties() const;
  const FieldInfo& Info() const;
  // The value of the current row; raises when the cursor is at BOF or EOF.
  const OleVariant& Value() const;
  // The value's length in bytes (characters for text).
  int ActualSize() const;

 private:
  const Recordset* FOwner;
  int FIndex;
};

class Fields {
 public:
  explicit Fields(const Recordset* Owner) : FOwner(Owner) {}
  int Count() const;
  Field Item(int Index) const;

 private:
  const Recordset* FOwner;
};

class Connection;
class Command;

// A parameter of a command: what is bound before execution and, for output
// parameters, what the call gave back.
class Parameter {
 public:
  UnicodeString Name;
  DataTypeEnum Type = adEmpty;
  ParameterDirectionEnum Direction = adParamInput;
  int Size = 0;
  int Precision = 0;
  int NumericScale = 0;
  int Attributes = 0;
  OleVariant Value;
};

class Parameters {
 public:
  explicit Parameters(Command* Owner) : FOwner(Owner) {}
  int Count() const { return static_cast<int>(FItems.size()); }
  Parameter& Item(int Index);
  void Append(std::shared_ptr<Parameter> P) { FItems.push_back(std::move(P)); }
  void Delete(int Index);
  void Clear() { FItems.clear(); }
  // Asks the provider for the command's parameters (prepared text: one per
  // placeholder; stored procedure: the procedure's, with their directions).
  void Refresh();

 private:
  Command* FOwner;
  std::vector<std::shared_ptr<Parameter>> FItems;
};

// What the provider's driver says about the data source (the information
// answers of ODBC, read at Open), in the data-source properties' own terms:
// the ODBC answers are translated into the OLE DB values below.
struct DataSourceInfo {
  UnicodeString DbmsName;       // DBPROP_DBMSNAME
  UnicodeString DbmsVersion;    // DBPROP_DBMSVER
  UnicodeString DriverName;     // DBPROP_PROVIDERFRIENDLYNAME
  UnicodeString DriverVersion;  // DBPROP_PROVIDERVER ("03.51.0000")
  UnicodeString IdentifierQuote;
  UnicodeString SearchStringEscape;
  UnicodeString CatalogTerm;                   // DBPROP_CATALOGTERM
  UnicodeString SchemaTerm;                    // DBPROP_SCHEMATERM
  UnicodeString ProcedureTerm;                 // DBPROP_PROCEDURETERM
  std::uint32_t SupportedIsolationLevels = 0;  // DBPROP_SUPPORTEDTXNISOLEVELS: ADO isolation bits
  int DefaultIsolationLevel = 0;               // ADO isolation bits
  bool SupportsTransactions = false;
  bool SupportsParameterDescription = false;
  bool SupportsMultipleResults = false;         // DBPROP_MULTIPLERESULTS
  bool SupportsMultipleParamSets = false;       // DBPROP_MULTIPLEPARAMSETS
  bool SupportsMultipleStorageObjects = false;  // DBPROP_MULTIPLESTORAGEOBJECTS
  // DBPROP_IDENTIFIERCASE and DBPROP_QUOTEDIDENTIFIERCASE: 1 upper, 2 lower,
  // 4 case-sensitive, 8 mixed.
  int IdentifierCase = 0;
  int QuotedIdentifierCase = 0;
  int MaxIdentifierLength = 0;
  // DBPROP_CATALOGUSAGE and DBPROP_SCHEMAUSAGE: 1 data manipulation, 2 table
  // definitions, 4 index definitions, 8 privilege definitions.
  int CatalogUsage = 0;
  int SchemaUsage = 0;
  int MaxRowSize = 0;                   // DBPROP_MAXROWSIZE
  bool MaxRowSizeIncludesBlob = false;  // DBPROP_MAXROWSIZEINCLUDESBLOB
  // DBPROP_SQLSUPPORT: 1 ODBC minimum, 2 core, 4 extended, 8 integrity
  // enhancement, 0x10 SQL-92 entry, 0x20 FIPS transitional, 0x40 SQL-92
  // intermediate, 0x80 SQL-92 full.
  int SqlSupport = 0;
  // DBPROP_SUPPORTEDTXNDDL: 0 none, 1 data manipulation only, 2 definitions
  // commit, 4 definitions ignored, 8 both in transactions.
  int TransactionDdl = 0;
  bool ConcatNullIsNull = false;  // DBPROP_CONCATNULLBEHAVIOR
  // DBPROP_NULLCOLLATION: 1 at the end, 2 high, 4 low, 8 at the start.
  int NullCollation = 0;
  // DBPROP_SUBQUERIES: 1 correlated, 2 in comparisons, 4 in EXISTS, 8 in
  // IN, 0x10 quantified.
  int Subqueries = 0;
  // DBPROP_GROUPBY: 0 none, 1 equals the select list, 2 contains it, 4 no
  // relation to it, 8 collate.
  int GroupBy = 0;
  bool OrderByColumnsInSelect = false;  // DBPROP_ORDERBYCOLUMNSINSELECT
  // DBPROP_PREPAREABORTBEHAVIOR and DBPROP_PREPARECOMMITBEHAVIOR: 1 the
  // prepared statements are lost, 2 they are kept.
  int PrepareAbortBehavior = 0;
  int PrepareCommitBehavior = 0;
};

struct OdbcHandles;

// A rowset in memory: the rows of one result with its columns, a cursor
// over them, and the way on to the next result of the same execution.
class Recordset {
 public:
  Recordset();
  ~Recordset();

  void SetMaxRecords(int Value) { FMaxRecords = Value; }
  int MaxRecords() const { return FMaxRecords; }
  void SetActiveConnection(Connection* C) { FConnection = C; }
  // Runs the command and takes its first result (options as Execute's).
  void Open(Command& Source, int CursorType, int LockType, int Options);
  int State() const { return FOpen ? adStateOpen : adStateClosed; }
  void Close();

  // BOF and EOF of ADO (EOF is a C macro).
  bool Bof() const { return !FOpen || FRows.empty() || FPosition < 0; }
  bool Eof() const { return !FOpen || FRows.empty() || FPosition >= static_cast<int>(FRows.size()); }
  void MoveFirst();
  void MoveNext();
  // Moves NumRecords from Start (adBookmarkFirst: the first row,
  // adBookmarkLast: the last row, otherwise the current row).
  void Move(int NumRecords, int Start = 0);
  // 1-based position; -1 when not on a row.
  int AbsolutePosition() const;
  int RecordCount() const { return static_cast<int>(FRows.size()); }
  // Orders the rows by the fields named in Criteria ("name [ASC|DESC], ..."),
  // NULL first, equal rows in their order; the cursor goes to the first row.
  // An unknown field raises.
  void Sort(const UnicodeString& Criteria);
  Fields GetFields() const { return Fields(this); }
  // The next result of the same execution, or nullptr when there is none;
  // RecordsAffected gets its row count (-1 for rows).
  std::unique_ptr<Recordset> NextRecordset(int& RecordsAffected);

  // The provider's side (filled by Command::Execute).
  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  const FieldInfo& Column(int Index) const { return FColumns.at(static_cast<std::size_t>(Index)); }
  const OleVariant& CurrentValue(int Index) const;

 private:
  friend class Command;
  friend class Connection;
  // Reads every result of the executed statement Stmt: the first here, the
  // others chained behind it; RecordsAffected gets the first one's count.
  void LoadResults(void* Stmt, int& RecordsAffected);
  void LoadCurrent(void* Stmt);
  void DescribeColumns(void* Stmt);
  void FetchRows(void* Stmt);

  Connection* FConnection = nullptr;
  std::unique_ptr<Recordset> FNext;  // the next result of the same execution
  int FAffected = -1;                // this result's row count (-1: it has rows)
  std::vector<FieldInfo> FColumns;
  std::vector<std::vector<OleVariant>> FRows;
  int FPosition = -1;
  int FMaxRecords = 0;
  bool FOpen = false;
};

class Command {
 public:
  Command();
  ~Command();

  void SetActiveConnection(Connection* C) { FConnection = C; }
  Connection* ActiveConnection() const { return FConnection; }
  void SetCommandText(const UnicodeString& Text);
  const UnicodeString& CommandText() const { return FText; }
  void SetCommandType(int Type) { FCommandType = Type; }
  int CommandType() const { return FCommandType; }
  // Preparing compiles the text at the provider before the next execution.
  void SetPrepared(bool Value);
  bool Prepared() const { return FPrepared; }
  Parameters& GetParameters() { return FParameters; }
  std::shared_ptr<Parameter> CreateParameter(const UnicodeString& Name, DataTypeEnum Type,
                                             ParameterDirectionEnum Direction, int Size,
                                             const OleVariant& Value);
  // Runs the command with its parameters. Returns the first result as an
  // open recordset, a closed one when the first result has no rows;
  // RecordsAffected gets its row count (-1 when it has rows).
  std::unique_ptr<Recordset> Execute(int& RecordsAffected, int Options);

 private:
  friend class Parameters;
  friend class Recordset;
  std::shared_ptr<OdbcHandles> PrepareStatement();
  void BindParameters(OdbcHandles& H);
  void ReadOutputParameters();
  // Passes over the further results of Stmt; a failed one raises.
  void DrainResults(void* Stmt);
  UnicodeString ProviderText() const;
  void DescribeTextParameters(OdbcHandles& H);
  void DescribeProcedureParameters();

  Connection* FConnection = nullptr;
  UnicodeString FText;
  int FCommandType = adCmdText;
  bool FPrepared = false;
  Parameters FParameters;
  std::shared_ptr<OdbcHandles> FStatement;  // the compiled statement while prepared
  std::shared_ptr<void> FBindBuffers;       // buffers bound for the last execution
};

class Connection {
 public:
  Connection();
  ~Connection();

  void SetMode(int Value) { FMode = Value; }
  int Mode() const { return FMode; }
  // Opens the data source with an ODBC connection string; a user id or
  // password given here is added to it (UID, PWD).
  void Open(const UnicodeString& ConnectionString, const UnicodeString& UserId, const UnicodeString& Password,
            int Options = -1);
  void Close();
  int State() const;
  void SetCursorLocation(int Value) { FCursorLocation = Value; }
  int CursorLocation() const { return FCursorLocation; }
  // Applies at once when open, at Open when closed, and when the current
  // transaction ends while one is begun (its pending work stays pending).
  void SetIsolationLevel(int Value);
  int IsolationLevel() const { return FIsolationLevel; }
  int BeginTrans();
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const { return FInTransaction; }
  // Runs SQL text; with adExecuteNoRecords every result is discarded.
  std::unique_ptr<Recordset> Execute(const UnicodeString& SQL, int& RecordsAffected, int Options);
  UnicodeString DefaultDatabase();
  void SetDefaultDatabase(const UnicodeString& Catalog);
  const DataSourceInfo& Info() const { return FInfo; }
  // The key the last insert of this connection generated (the database's own
  // per-connection answer, never a value a trigger produced); raises when the
  // data source has no such answer.
  std::int64_t LastInsertId();
  // A schema rowset; an empty restriction does not restrict (catalog,
  // schema, object name and, for tables, the table types joined by ",";
  // foreign keys: the primary side's catalog, schema and table, then the
  // foreign side's; statistics: catalog, schema, table, then "unique" for
  // unique indexes only; column privileges: catalog, schema, table, column
  // pattern; row version columns: catalog, schema, table).
  std::unique_ptr<Recordset> OpenSchema(SchemaEnum Schema, const std::vector<UnicodeString>& Restrictions);
  // The schema rowsets this data source answers.
  std::vector<SchemaEnum> SupportedSchemas();

  // The provider's side.
  std::shared_ptr<OdbcHandles> Handles() const { return FHandles; }
  void* EnvironmentHandle() const;
  void* ConnectionHandle() const;
  // Raises EOleException with the handle's diagnostics when Return failed.
  void Check(short Return, short HandleType, void* Handle, const char* What) const;
  bool IsMySql() const;
  bool IsPostgreSql() const;
  bool IsSQLite() const;

 private:
  void ReadInfo();
  void MakeReadOnly();
  void ApplyIsolation();
  void EndTransaction(bool Commit);

  std::shared_ptr<OdbcHandles> FHandles;
  int FMode = adModeUnknown;
  int FCursorLocation = adUseServer;
  int FIsolationLevel = adXactReadCommitted;
  bool FOpen = false;
  bool FInTransaction = false;
  bool FIsolationPending = false;  // a level set within the transaction
  DataSourceInfo FInfo;
};

// The ADO data type of an ODBC SQL data type (the DATA_TYPE of the catalog
// answers).
DataTypeEnum AdoTypeOfSqlType(short SqlType, bool Unsigned);

// The description of the last ODBC diagnostics of a handle.
std::string OdbcDiagnostics(short HandleType, void* Handle, int* NativeError = nullptr);

}  // namespace tmx::ado
