// The read-only SQL dataset: a dataset of the framework whose rows come from
// one SELECT statement of a connection component. It prepares the statement,
// binds the parameters of its SQL text, opens a result set, describes the
// columns as field definitions, fetches rows on demand into the list of
// visible row numbers, and copies one row at a time into record buffers laid
// out by a row accessor (the buffer header holds the row number and the
// bookmark flag; one slot per field follows).
//
// Filters, locate and lookup, sorting and master-detail work on the list of
// visible row numbers and on the result set's own row cache: rows are never
// copied into the dataset to be searched or sorted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "datasets/ZAbstractConnection.h"
#include "datasets/ZCompiledFilter.h"
#include "datasets/ZDatasetUtils.h"
#include "datasets/ZRowBookmarks.h"
#include "datasets/ZSqlStrings.h"
#include "platform/classes/Classes.h"
#include "platform/dataset/DataLinks.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Params.h"
#include "src/core/ZExpression.h"
#include "src/dbc/ZDbcAbstractResultSet.h"
#include "src/dbc/ZDbcCache.h"
#include "src/dbc/ZDbcCachedResultSet.h"
#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

enum TZDatasetOption {
  doOemTranslate,
  doCalcDefaults,
  doAlwaysDetailResync,
  doSmartOpen,
  doPreferPrepared,
  doDontSortOnPost,
  doUpdateMasterFirst,
  doCachedLobs,
  doAlignMaxRequiredWideStringFieldSize,
  doNoAlignDisplayWidth
};
using TZDatasetOptions = unsigned;  // set of TZDatasetOption

enum TSortType { stAscending, stDescending, stIgnored };

class TZAbstractRODataset;

// Shows the connection's SQL-wait cursor for the life of the guard (none
// without a connection).
class TZSQLWaitCursor {
 public:
  explicit TZSQLWaitCursor(datasets::TZAbstractConnection* Connection) : FConnection(Connection) {
    if (FConnection) FConnection->ShowSQLHourGlass();
  }
  ~TZSQLWaitCursor() {
    if (FConnection) FConnection->HideSQLHourGlass();
  }
  TZSQLWaitCursor(const TZSQLWaitCursor&) = delete;
  TZSQLWaitCursor& operator=(const TZSQLWaitCursor&) = delete;

 private:
  datasets::TZAbstractConnection* FConnection;
};

// The link to DataSource, whose current record gives parameter values.
class TZDataLink : public TMasterDataLink {
 public:
  explicit TZDataLink(TZAbstractRODataset* DataSet);

 protected:
  void ActiveChanged() override;
  // Every change of the source's record re-reads this dataset with new
  // parameters, which would drop its pending cached updates: the change is
  // refused before it happens.
  void CheckBrowseMode() override;
  void RecordChanged(TField* Field) override;

 private:
  TZAbstractRODataset* FDataset;
};

class TZAbstractRODataset : public TDataSet, public datasets::IZConnectedDataSet {
 public:
  explicit TZAbstractRODataset(TComponent* AOwner);
  ~TZAbstractRODataset() override;

  // The connection component (registers the dataset with it).
  datasets::TZAbstractConnection* Connection() const override { return FConnection; }
  void SetConnection(datasets::TZAbstractConnection* Value) override;
  void Close() override { TDataSet::Close(); }

  TZSQLStrings& SQL() { return *FSQL; }
  void SetSQL(const TStrings& Value) { FSQL->Assign(Value); }
  bool ParamCheck() const { return FSQL->ParamCheck(); }
  void SetParamCheck(bool Value);
  char16_t ParamChar() const { return FSQL->ParamChar(); }
  void SetParamChar(char16_t Value);
  TParams& Params() { return *FParams; }
  // Assigns values only, by name.
  void SetParams(const TParams& Value) { FParams->AssignValues(Value); }
  TParam& ParamByName(const std::string& Name) { return FParams->ParamByName(Name); }
  TStringList& Properties() { return *FProperties; }
  void SetProperties(const TStrings& Value) { FProperties->Assign(Value); }
  bool ReadOnly() const { return !FRequestLive; }
  void SetReadOnly(bool Value) { FRequestLive = !Value; }
  int FetchRow() const { return FFetchRow; }
  void SetFetchRow(int Value) { FFetchRow = Value; }
  TUpdateStatusSet ShowRecordTypes() const { return FShowRecordTypes; }
  void SetShowRecordTypes(TUpdateStatusSet Value);
  TZDatasetOptions Options() const { return FOptions; }
  void SetOptions(TZDatasetOptions Value) { FOptions = Value; }

  void Prepare() { SetPrepared(true); }
  void Unprepare() override { SetPrepared(false); }
  bool Prepared() const { return FPrepared; }
  void SetPrepared(bool Value);
  virtual void ExecSQL();
  int RowsAffected() const { return FRowsAffected; }
  virtual void FetchAll();
  virtual bool NextResultSet();
  virtual void RefreshParams();
  // Whether the row cache holds updates not yet applied (none here: a
  // read-only dataset caches none).
  virtual bool HasPendingCachedUpdates() const { return false; }

  const Ref<IZPreparedStatement>& DbcStatement() const { return FStatement; }
  const Ref<IZResultSet>& DbcResultSet() const { return FResultSet; }

  // Filtering, searching and sorting.
  void SetFiltered(bool Value) override;
  void SetFilterText(const std::string& Value) override;
  bool Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
  Variant Lookup(const std::string& KeyFields, const Variant& KeyValues,
                 const std::string& ResultFields) override;
  const std::string& SortedFields() const { return FSortedFields; }
  void SetSortedFields(const std::string& Value);
  TSortType SortType() const { return FSortType; }
  void SetSortType(TSortType Value);
  std::string IndexFieldNames() const;
  void SetIndexFieldNames(const std::string& Value);

  // Master-detail and the parameter source.
  TDataSource* DataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* Value);
  TDataSource* GetDataSource() const override { return DataSource(); }
  TDataSource* MasterSource() const { return FMasterLink->DataSource(); }
  void SetMasterSource(TDataSource* Value);
  const std::string& MasterFields() const { return FMasterLink->FieldNames(); }
  void SetMasterFields(const std::string& Value);
  const std::string& LinkedFields() const { return FLinkedFields; }
  void SetLinkedFields(const std::string& Value);

  bool GetFieldData(TField* Field, void* Buffer) final;
  bool GetFieldData(TField* Field, void* Buffer, bool NativeFormat) final;
  // The exact text a decimal field's record holds (every digit the server
  // sent, or the edit's); false when the field is null.
  bool GetDecimalText(TField* Field, std::string& Text);
  void SetFieldData(TField* Field, const void* Buffer) override;
  void SetFieldData(TField* Field, const void* Buffer, bool NativeFormat) override;
  // An ftExtended field's exact text: the record keeps the decimal's text.
  bool GetFieldDecimalText(TField* Field, std::string& Text) override;
  bool SetFieldDecimalText(TField* Field, const std::string& Text) override;
  // Number text as the field's column will hold it: rounded to the column's
  // declared scale where the server rounds so, so that the field shows what
  // the server keeps ("1e-31" at 30 places is 0, "-0.00" is 0.00).
  std::string DecimalTextOfColumn(const TField* Field, const std::string& Text);
  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  int CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) override;
  bool BookmarkValid(const TBookmark& Bookmark) override;

  TZSQLStrings* SQLStrings() const { return FSQL.get(); }
  // Copies a text of Src to Dest (the operating system has no OEM code page
  // to convert to); the result is the text's length.
  int Translate(const char* Src, char* Dest, bool ToOem) const;

  // The data-provider operations: transactions, the SQL text and parameters,
  // the table and direct statements.
  void PSStartTransaction();
  void PSEndTransaction(bool Commit);
  bool PSInTransaction();
  std::string PSGetQuoteChar();
  bool PSIsSQLSupported() const { return true; }
  bool PSIsSQLBased() const { return true; }
  void PSReset();
  void PSExecute() { ExecSQL(); }
  TParams* PSGetParams() { return FParams.get(); }
  void PSSetParams(const TParams& Value);
  void PSSetCommandText(const std::string& CommandText) { FSQL->SetText(CommandText); }
  // The one table the SQL text reads, or the empty text.
  std::string PSGetTableName();
  int PSExecuteStatement(const std::string& SQL, TParams* Params);
  // The provider applies the updates itself.
  virtual bool PSUpdateRecord(TUpdateKind, TDataSet*) { return false; }
  // The names of the fields that identify a row, separated by ";": the
  // "KeyFields" property, else every data field that can serve as a key.
  std::string PSGetKeyFields();
  EUpdateError PSGetUpdateException(const std::exception& E, const EUpdateError* Prev) const;

 protected:
  // Own operations.
  virtual void CheckSQLQuery();
  virtual void SetStatementParams(const Ref<IZPreparedStatement>& Statement,
                                  const std::vector<std::string>& ParamNames, TParams& Params,
                                  TDataLink* DataLink);
  virtual Ref<IZPreparedStatement> CreateStatement(const UnicodeString& SQL, TStrings& Properties);
  virtual Ref<IZResultSet> CreateResultSet(const UnicodeString& SQL, int MaxRows);
  virtual void InternalPrepare();
  virtual void InternalUnPrepare();

  // Framework operations.
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  int GetRecordSize() override;
  void InternalInitRecord(TRecordBuffer Buffer) override;
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  void ClearCalcFields(TRecordBuffer Buffer) override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
  void InternalGotoBookmark(const void* Bookmark) override;
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() override { return FResultSet != nullptr; }
  void InternalInitFieldDefs() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalRefresh() override;
  void InternalPost() override;
  void InternalAddRecord(TRecordBuffer Buffer, bool Append) override;
  void InternalDelete() override;
  int GetRecordCount() override;
  int GetRecNo() override;
  void SetRecNoImpl(int Value) override;
  // A forward-only result set has no row cache to carry an edit.
  bool GetCanModify() override { return FRequestLive && !IsForwardOnly(); }
  bool IsSequencedImpl() override { return !Filtered(); }
  TUpdateStatus UpdateStatusImpl() override;
  bool FindRecord(bool Restart, bool GoForward) override;
  void CheckFieldCompatibility(TField* Field, const TFieldDef& FieldDef) override;
  bool IsFloatFieldOfNarrowerColumn(TField* Field, const TFieldDef& FieldDef) const;
  void DoOnNewRecord() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // Helpers for the editable dataset.
  void CheckOpened();
  void CheckConnected();
  void CheckBiDirectional();
  [[noreturn]] void RaiseReadOnlyError();
  // The record buffer that field reads and writes use in the current state
  // (inline for browsing, the state every field read of a scan is in).
  bool GetActiveBuffer(PZRowBuffer& RowBuffer) {
    if (State() != dsBrowse) return GetStateBuffer(RowBuffer);
    RowBuffer = IsEmpty() ? nullptr : reinterpret_cast<PZRowBuffer>(ActiveBuffer());
    return RowBuffer != nullptr;
  }
  bool GetStateBuffer(PZRowBuffer& RowBuffer);
  bool FetchOneRow();
  // Asked before every read of the result set: inline for the result set
  // whose class was looked up at open.
  bool ResultSetClosed() const {
    if (FResultSetRowsOf != FResultSet.get()) return OtherResultSetClosed();
    return FResultSetRows != nullptr && FResultSetRows->IsClosed();
  }
  bool OtherResultSetClosed() const;
  void CheckResultSetOpen() {
    if (ResultSetClosed()) RaiseResultSetClosed();
  }
  [[noreturn]] static void RaiseResultSetClosed();
  // Sets FResultSet and looks up once (not on every row) the result set
  // class that tells whether it was closed.
  void TakeResultSet(Ref<IZResultSet> Value);
  bool FetchRows(int RowCount);
  bool FilterRow(int RowNo);
  // Stands the result set on fetched row RowNo: answers the accessor of the
  // row's own buffer in the result set's cache, or null when the row is read
  // through the result set (Moved then tells whether it stands there).
  // Inline: filters and searches ask for every row.
  TZRowAccessor* SelectRow(int RowNo, bool& Moved) {
    if (FCachedRows != nullptr)
      if (TZRowAccessor* Row = FCachedRows->SelectFetchedRow(RowNo)) {
        Moved = true;
        return Row;
      }
    Moved = MoveResultSetTo(RowNo);
    return nullptr;
  }
  // The update status of the row the result set stands on (Row: its
  // accessor, when SelectRow gave one).
  TUpdateStatus RowStatus(TZRowAccessor* Row) {
    return Row == nullptr ? ResultSetRowStatus() : BufferStatus(Row->RowBuffer());
  }
  TUpdateStatus ResultSetRowStatus();
  static TUpdateStatus BufferStatus(PZRowBuffer Buffer) { return BufferStatus(Buffer->UpdateType); }
  static TUpdateStatus BufferStatus(TZRowUpdateType Type) {
    switch (Type) {
      case utModified:
        return usModified;
      case utInserted:
        return usInserted;
      case utDeleted:
        return usDeleted;
      default:
        return usUnmodified;
    }
  }
  // Appends to FCurrentRows the fetched rows From..To that FilterRow passes.
  void AppendFilteredRows(int From, int To);
  // The rows from From on (at most Count, up to To) that FilterRow passes,
  // decided at once from their buffers when that decides them: the offsets
  // from From of those that pass in Passed (PassedCount of them), and the
  // count of rows taken answered; 0 when row From is to be decided by
  // FilterRow.
  int DecideRowBatch(int From, int To, int Count, std::uint32_t* Passed, std::size_t& PassedCount);
  // The compiled filter, compiled on first use (null when the filter is not
  // compiled).
  TZCompiledFilter* CompiledFilter();
  void RereadRows();
  void InternalSort();
  void ApplySortText(const std::string& SortText, bool RefreshWhenUnsorted);
  bool GotoRow(int RowNo);
  void MoveRecNo(int Value);
  // The result-set row a bookmark stands on now (0: none, it ended).
  int RowOfBookmark(const void* Bookmark);
  int RowOfBookmark(std::int32_t Bookmark);
  // Before the rows are numbered anew, each bookmarked row leaves the values
  // it is to be found again by.
  void LeaveBookmarkedRows();
  void TakeKeyFieldValues(std::string& Names, std::vector<Variant>& Values);
  bool ScrollToBookmarkedRow(std::int32_t Mark);
  // Locate's move to Position among the rows shown (0: not found).
  bool ScrollToFound(int Position);
  // Forward-only: the result set is read once, in order, without the driver's
  // row cache and without the old- and new-value buffers.
  bool IsForwardOnly() const { return IsUniDirectional(); }
  // Copies the result set's current row into the accessor's current buffer.
  void FetchFromResultSet();
  // A record buffer read while browsing may hold only its row number: its
  // data fields are then read from the result set's row when asked for
  // (marked in the buffer's update type, which records do not use
  // otherwise). A record to be edited gets its row's values first.
  static constexpr TZRowUpdateType RecordReadInPlace = static_cast<TZRowUpdateType>(0x52454144);
  static bool IsReadInPlace(PZRowBuffer RowBuffer) { return RowBuffer->UpdateType == RecordReadInPlace; }
  // Copies the row of a record read in place into its buffer.
  void CopyRecordReadInPlace(PZRowBuffer RowBuffer);
  bool FetchNextRecordRow();
  void KeepRecordLeftBehind();
  // Writes the accessor's current buffer into the result set's update row.
  void PostToResultSet();
  bool IsSortedDataset() const { return !FSortedFields.empty(); }
  TZFieldRefs DefineKeyFieldRefs();
  // The accessor column of a field (its position + 1). Fields made from the
  // columns stand at their column's place; others are looked up.
  int DefineFieldIndex(const TField* Field) const {
    const int ColumnNo = Field->FieldNo();
    if (ColumnNo >= 1 && static_cast<std::size_t>(ColumnNo) <= FFieldsLookupTable.size() &&
        FFieldsLookupTable[static_cast<std::size_t>(ColumnNo - 1)] == Field)
      return ColumnNo;
    return AddedFieldIndex(Field);
  }
  int AddedFieldIndex(const TField* Field) const;

  int FCurrentRow = 0;
  std::unique_ptr<TZRowAccessor> FRowAccessor;
  PZRowBuffer FOldRowBuffer = nullptr;
  PZRowBuffer FNewRowBuffer = nullptr;
  std::vector<int> FCurrentRows;
  int FFetchCount = 0;
  std::vector<TField*> FFieldsLookupTable;
  // Each field's accessor column, and the columns a row copy reads: found
  // once at open, not on every row.
  std::unordered_map<const TField*, int> FFieldIndices;
  TZColumnCopyPlan FColumnCopyPlan;
  // Whether records are read in place (every column of the copy plan can be
  // read so), and each accessor column's result set column (0: none).
  bool FRecordsReadInPlace = false;
  // Set while a forward-only dataset fetches the row that replaces the record
  // on show (which then needs no copy of its values).
  bool FNextRowReplacesRecord = false;
  std::vector<int> FResultColumns;
  int FRowsAffected = 0;
  bool FRequestLive = false;
  bool FRefreshInProgress = false;
  bool FDoNotCloseResultset = false;
  bool FUseCurrentStatment = false;
  Ref<IZPreparedStatement> FStatement;
  Ref<IZResultSet> FResultSet;
  const TZAbstractResultSet* FResultSetRows = nullptr;  // FResultSet as the class that knows IsClosed
  const IZResultSet* FResultSetRowsOf = nullptr;        // the FResultSet FResultSetRows was taken from
  TZAbstractCachedResultSet* FCachedRows = nullptr;  // FResultSet as the cache whose rows are read directly
  std::vector<TField*> FIndexFields;
  std::unique_ptr<TMasterDataLink> FMasterLink;
  TZRowBookmarks FBookmarks;

 private:
  void UpdateSQLStrings(TObject* Sender);
  Ref<IZConnection> DbcConnection() const;
  int InternalLocate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options);
  std::vector<TField*> DefineFields(const std::string& FieldNames, bool& OnlyDataFields);
  bool EvaluateFilter(TZRowAccessor* Row);
  bool AskFilterRecord(int RowNo);
  // Refuses a change of the filter while OnFilterRecord decides a row: the
  // pass under way would keep some rows by the old filter and some by the
  // new one.
  void CheckFilterNotInUse() const;
  // The buffer of the old-, new- and current-value states.
  PZRowBuffer ValueStateBuffer();
  // The fields' values of the result set's current row: straight from the
  // result set, or, given a scratch buffer, from the row copied into it with
  // its calculated fields.
  TZVariantDynArray ReadRowValues(const TZFieldRefs& Fields, const TIntegerDynArray& Indices,
                                  PZRowBuffer Scratch);
  inline bool FindFieldValue(TField* Field, PZRowBuffer& RowBuffer, int& C, int& Column);
  // Copies the result set's current row into Scratch, the accessor's
  // current buffer afterwards, with its calculated fields.
  void CopyRowWithCalcFields(PZRowBuffer Scratch);
  void MasterChanged(TObject* Sender);
  void MasterDisabled(TObject* Sender);
  bool MoveResultSetTo(int RowNo);
  void WriteStringField(TField* Field, const char* Text);
  void WriteWideStringField(TField* Field, const char16_t* Text);
  void CheckClientCodePageHolds(TField* Field, const UnicodeString& Text) const;
  void ReadStringField(TField* Field, char* Buffer);
  void ReadWideStringField(TField* Field, char16_t* Buffer);
  bool UseRawStrings() const;
  bool CanReadInPlace(const TZColumnCopy& Copy) const;
  // Field's value from the result set's row RowNo, into Buffer as
  // GetFieldData gives it; false for NULL (part of every field read of a
  // record read in place, so built into GetFieldData).
  [[gnu::always_inline]] inline bool ReadFieldInPlace(TField* Field, int Column, int RowNo, void* Buffer);
  // Field's value from the record copied into RowBuffer (accessor column C).
  bool ReadCopiedField(TField* Field, int C, PZRowBuffer RowBuffer, void* Buffer);
  // The checks of a field write, and the field's validation with Buffer (its
  // native value, null for NULL); the accessor is left on the record's
  // buffer. Returns the field's accessor column.
  int BeginFieldWrite(TField* Field, const void* Buffer);
  // What follows a field write: the change event, and the value-state
  // buffers dropped.
  void EndFieldWrite(TField* Field);
  // A money field's value from decimal text, rounded once to the places its
  // column keeps, or an error for a value beyond the currency range.
  static Currency CurrencyAtFieldPlaces(TField* Field, const std::string& Text);
  void SetCurrencyField(TField* Field, Currency Value);
  // A currency field over a column of money reads and writes the currency
  // whole, as its decimal text (false for any other currency field).
  bool HoldsMoney(TField* Field, PZRowBuffer& RowBuffer, int& C, int& Column);
  bool GetMoneyText(TField* Field, std::string& Text);
  bool SetMoneyField(TField* Field, const std::string& Text);
  PZRowBuffer ValueStateRecord();
  // The fields whose values identify a row: the primary key's, else every
  // data field; decided once an opening and kept over refreshes.
  const TZFieldRefs& IdentityFields();
  // Whether IdentityFields are the primary key's.
  bool IdentityIsKey();
  TZFieldRefs KeyFieldsOfResultSet();
  // The identity of fetched row RowNo; false for a deleted row or one with a
  // value the row cannot hold.
  bool IdentityOfRow(int RowNo, TZVariantDynArray& Identity);
  int FractionDigitsOf(TField* Field);
  // The one row holding Identity (fetching as far as needed), or 0 when no
  // row or more than one does.
  int FindRowByIdentity(const TZVariantDynArray& Identity);

  TZFieldRefs FIdentityFields;
  bool FIdentityDefined = false;
  bool FIdentityIsKey = false;

  std::unique_ptr<TZSQLStrings> FSQL;
  std::unique_ptr<TParams> FParams;
  std::unique_ptr<TStringList> FProperties;
  std::unique_ptr<TZDataLink> FDataLink;
  datasets::TZAbstractConnection* FConnection = nullptr;
  int FFetchRow = 0;
  TUpdateStatusSet FShowRecordTypes = SetOf(usUnmodified, usModified, usInserted);
  TZDatasetOptions FOptions = SetOf(doCalcDefaults);
  bool FPrepared = false;
  bool FNativeFormatOverloadCalled = false;
  std::string FLastSQLText;
  std::string FLinkedFields;
  std::string FIndexFieldNames;
  std::string FSortedFields;
  TSortType FSortType = stAscending;
  Ref<IZExpression> FFilterExpression;
  // The filter expression's variables, functions and variant manager, held
  // here so that evaluating a row takes no new reference on them.
  Ref<IZVariablesList> FFilterVariables;
  Ref<IZFunctionsList> FFilterFunctions;
  Ref<IZVariantManager> FFilterVariantManager;
  TZExecutionStack FFilterStack;
  std::vector<TField*> FFilterFieldRefs;
  // The filter compiled for its fields, when its shape allows (else null).
  std::unique_ptr<TZCompiledFilter> FCompiledFilter;
  bool FInitFilterFields = false;
  bool FAskingFilterRecord = false;
};

// Whether the detail column of Field equals the master field's value.
bool CompareKeyFields(TField* Field, IZResultSet* ResultSet, TField* MasterField);
// The exact value of a field on its dataset's current record as decimal
// text (a decimal field of a query dataset: every digit its record holds);
// false when the field is null or its value is no number.
bool FieldDecimalText(TField* Field, std::string& Text);

}  // namespace tmx
