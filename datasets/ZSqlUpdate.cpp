/*
 * Writes a changed row of the row cache back with SQL supplied by the user. PostUpdates picks the
 * modify, insert or delete text, ExecuteStatements runs its statements in order, and after an edit
 * or insert RefreshRow may read the row back with the refresh text. FillStatement does the binding
 * for both: a placeholder takes a column of the old or new row image, or failing that a value from
 * FParams. FParams is derived from the names in the four texts and rebuilt when they change.
 * Defaults and generated keys are left to the row cache's native resolver.
 */
#include "datasets/ZSqlUpdate.h"

#include "datasets/ZAbstractConnection.h"
#include "datasets/ZAbstractDataset.h"
#include "datasets/ZDatasetUtils.h"
#include "datasets/ZSequence.h"
#include "src/core/ZEncoding.h"
#include "src/core/ZMessages.h"
#include "src/core/ZSysUtils.h"
#include "src/core/ZVariables.h"
#include "src/dbc/ZDbcGenericResolver.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

// Prefix must be given in upper case, since only the name's letters are raised before comparing.
bool HasPrefix(const std::string& Name, const char* Prefix) {
  const std::size_t Len = std::char_traits<char>::length(Prefix);
  if (Name.size() < Len) return false;
  for (std::size_t i = 0; i < Len; ++i)
    if (std::toupper(static_cast<unsigned char>(Name[i])) != Prefix[i]) return false;
  return true;
}

void Raise(const TNotifyEvent& Event, TObject* Sender) {
  if (Event) Event(Sender);
}

// Default is the text used when the statement has no setting of that name.
bool StatementFlag(IZCachedResultSet* Sender, const char16_t* Name, const char16_t* Default) {
  return StrToBoolEx(DefineStatementParameter(Sender->GetStatement().get(), Name, Default));
}

}  // namespace

// The row change being written: the row cache, the update kind and both row
// images, with the statement settings read once.
struct TZUpdateSQL::TRowImages {
  IZCachedResultSet* Sender;
  TZRowUpdateType UpdateType;
  // Old and New may be the same accessor, as in RefreshCurrentRow.
  TZRowAccessor* Old;
  TZRowAccessor* New;
  bool Defaults;
};

TZUpdateSQL::TZUpdateSQL(TComponent* AOwner)
    : TComponent(AOwner),
      FDeleteSQL(std::make_unique<TZSQLStrings>()),
      FInsertSQL(std::make_unique<TZSQLStrings>()),
      FModifySQL(std::make_unique<TZSQLStrings>()),
      FRefreshSQL(std::make_unique<TZSQLStrings>()),
      FParams(std::make_unique<TParams>(this)) {
  // An edit of one of the texts can add or remove names, so each reports to RebuildParams.
  for (TZSQLStrings* SQL : {FDeleteSQL.get(), FInsertSQL.get(), FModifySQL.get(), FRefreshSQL.get()})
    SQL->OnChange = [this](TObject*) { RebuildParams(); };
}

TZUpdateSQL::~TZUpdateSQL() {
  Destroying();
  // The handlers capture this and are detached before the members go.
  for (TZSQLStrings* SQL : {FDeleteSQL.get(), FInsertSQL.get(), FModifySQL.get(), FRefreshSQL.get()})
    SQL->OnChange = nullptr;
  // The dataset holds a pointer to this component and must let go of it now.
  if (auto* Editable = dynamic_cast<TZAbstractDataset*>(FDataSet)) Editable->SetUpdateObject(nullptr);
}

TZSQLStrings* TZUpdateSQL::SQL(TUpdateKind UpdateKind) const {
  switch (UpdateKind) {
    case ukModify:
      return FModifySQL.get();
    case ukInsert:
      return FInsertSQL.get();
    default:
      return FDeleteSQL.get();
  }
}

void TZUpdateSQL::SetSQL(TUpdateKind UpdateKind, const TStrings* Value) {
  SQL(UpdateKind)->Assign(*Value);
}

void TZUpdateSQL::SetDataSet(TDataSet* Value) {
  FDataSet = Value;
  for (TZSQLStrings* SQL : {FDeleteSQL.get(), FInsertSQL.get(), FModifySQL.get()}) SQL->SetDataset(Value);
}

void TZUpdateSQL::SetParamCheck(bool Value) {
  if (Value == FParamCheck) return;
  FParamCheck = Value;
  for (TZSQLStrings* SQL : {FDeleteSQL.get(), FInsertSQL.get(), FModifySQL.get()}) SQL->SetParamCheck(Value);
  // The texts re-parse on this option without raising OnChange, so the shared list is rebuilt by
  // hand.
  RebuildParams();
}

void TZUpdateSQL::SetMultiStatements(bool Value) {
  if (Value == FMultiStatements) return;
  FMultiStatements = Value;
  for (TZSQLStrings* SQL : {FDeleteSQL.get(), FInsertSQL.get(), FModifySQL.get()})
    SQL->SetMultiStatements(Value);
  RebuildParams();
}

// Values survive every edit of the texts as long as their names stay.
void TZUpdateSQL::RebuildParams() {
  // One parameter serves a name in all four texts: the first text that has it creates it, and the
  // FindParam test keeps later ones from adding a duplicate. Values are saved before the clear and
  // restored by name.
  TParams Old(nullptr);
  Old.Assign(*FParams);
  FParams->Clear();
  for (TZSQLStrings* SQL : {FModifySQL.get(), FInsertSQL.get(), FDeleteSQL.get(), FRefreshSQL.get()})
    for (int i = 0; i < SQL->ParamCount(); ++i)
      if (FParams->FindParam(SQL->ParamNames(i)) == nullptr)
        FParams->CreateParam(ftUnknown, SQL->ParamNames(i), ptUnknown);
  FParams->AssignValues(Old);
}

// ---------------------------------------------------------------- resolver

// The row cache's own resolver, unless that is this component (a row cache
// built with it as its only resolver): passing the call on would loop.
IZCachedResolver* TZUpdateSQL::NativeResolver(IZCachedResultSet* Sender) {
  Ref<IZCachedResolver> Native = Sender->GetNativeResolver();
  return Native.get() == static_cast<IZCachedResolver*>(this) ? nullptr : Native.get();
}

void TZUpdateSQL::CalculateDefaults(IZCachedResultSet* Sender, TZRowAccessor* RowAccessor) {
  // Without a native resolver the row keeps the values it has.
  if (IZCachedResolver* Native = NativeResolver(Sender)) Native->CalculateDefaults(Sender, RowAccessor);
}

void TZUpdateSQL::UpdateAutoIncrementFields(IZCachedResultSet* Sender, TZRowUpdateType UpdateType,
                                            TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor,
                                            IZCachedResolver* Resolver) {
  if (IZCachedResolver* Native = NativeResolver(Sender))
    Native->UpdateAutoIncrementFields(Sender, UpdateType, OldRowAccessor, NewRowAccessor, Resolver);
}

bool TZUpdateSQL::RowChanged(TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor) const {
  int Count = NewRowAccessor->ColumnCount();
  // The row can have more columns than the dataset has fields; only the leading ones up to the
  // field count are compared. Columns count from 1.
  if (FDataSet) Count = std::min(Count, FDataSet->FieldCount());
  for (int i = 1; i <= Count; ++i) {
    const TCompareFunc Equals = NewRowAccessor->GetCompareFunc(i, ckEquals);
    if (NewRowAccessor->CompareBuffer(OldRowAccessor->RowBuffer(), NewRowAccessor->RowBuffer(), i, Equals) !=
        0)
      return true;
  }
  return false;
}

void TZUpdateSQL::PostUpdates(IZCachedResultSet* Sender, TZRowUpdateType UpdateType,
                              TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor) {
  // A row inserted in the cache and deleted before being written has nothing on the server to
  // delete.
  if (UpdateType == utDeleted && OldRowAccessor->RowBuffer()->UpdateType == utInserted) return;
  // Only three kinds get past this line, which lets the choices below treat whatever is neither an
  // edit nor an insert as a delete.
  if (UpdateType != utModified && UpdateType != utInserted && UpdateType != utDeleted) return;
  // An edit that changed no compared column sends nothing and raises no events.
  if (UpdateType == utModified && !RowChanged(OldRowAccessor, NewRowAccessor)) return;
  TZSQLStrings* Text = UpdateType == utModified   ? FModifySQL.get()
                       : UpdateType == utInserted ? FInsertSQL.get()
                                                  : FDeleteSQL.get();
  const TNotifyEvent& Before = UpdateType == utModified   ? BeforeModifySQL
                               : UpdateType == utInserted ? BeforeInsertSQL
                                                          : BeforeDeleteSQL;
  const TNotifyEvent& After = UpdateType == utModified   ? AfterModifySQL
                              : UpdateType == utInserted ? AfterInsertSQL
                                                         : AfterDeleteSQL;
  // Raised ahead of the hourglass and of the first look at the statements, so a handler can still
  // alter the SQL text or Params for this row.
  Raise(Before, this);
  datasets::TZAbstractConnection* Connection = nullptr;
  // The cast gives null for a missing dataset or one without a connection; the hourglass is then
  // left out.
  if (auto* Query = dynamic_cast<datasets::IZConnectedDataSet*>(FDataSet)) Connection = Query->Connection();
  if (Connection) Connection->ShowSQLHourGlass();
  TRowImages Rows{Sender, UpdateType, OldRowAccessor, NewRowAccessor,
                  StatementFlag(Sender, u"defaults", u"true")};
  try {
    // The refresh comes after the write so that it can pick up what the server changed. If either
    // throws, the hourglass is hidden, the error goes on and the After event is not raised.
    ExecuteStatements(*Text, Rows);
    if (UpdateType == utModified || UpdateType == utInserted) RefreshRow(Rows);
  } catch (...) {
    if (Connection) Connection->HideSQLHourGlass();
    throw;
  }
  if (Connection) Connection->HideSQLHourGlass();
  Raise(After, this);
}

void TZUpdateSQL::ExecuteStatements(TZSQLStrings& SQL, TRowImages& Rows) {
  const bool ValidateCount = StatementFlag(Rows.Sender, u"ValidateUpdateCount", u"true");
  IZConnection* Connection = Rows.Sender->GetStatement()->GetConnection().get();
  for (int I = 0; I < SQL.StatementCount(); ++I) {
    Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(SQL.Statements(I)->SQL());
    // Binding happens before the per-statement event, so a handler that changes Params there no
    // longer affects this statement.
    FillStatement(Statement.get(), *SQL.Statements(I), Rows);
    bool Execute = true;
    const TZBeforeSQLStatementEvent& Before = Rows.UpdateType == utModified   ? BeforeModifySQLStatement
                                              : Rows.UpdateType == utInserted ? BeforeInsertSQLStatement
                                                                              : BeforeDeleteSQLStatement;
    if (Before) Before(this, I, Execute);
    // A handler that clears Execute skips the run, the count check and the After event of this
    // statement; the loop goes on with the next one.
    if (!Execute) continue;
    const int Count = ExecuteCounting(Statement.get(), Rows.UpdateType);
    // With ValidateUpdateCount on, which is the default, each statement must report exactly one
    // row. If the second of two statements reports 0, the error names 0 and the first has already
    // run; nothing is undone here.
    if (ValidateCount && Count != 1) {
      throw EZSQLException(FormatMessage(SInvalidUpdateCount, std::to_string(Count)));
    }
    if (Rows.UpdateType == utInserted) {
      // Generated keys are fetched only if the handler asks for it and the defaults setting is on.
      // The call ends at the native resolver.
      bool UpdateAutoIncFields = false;
      if (AfterInsertSQLStatement) AfterInsertSQLStatement(this, I, UpdateAutoIncFields);
      if (UpdateAutoIncFields && Rows.Defaults)
        UpdateAutoIncrementFields(Rows.Sender, Rows.UpdateType, Rows.Old, Rows.New, this);
    } else {
      const TZAfterSQLStatementEvent& After =
          Rows.UpdateType == utModified ? AfterModifySQLStatement : AfterDeleteSQLStatement;
      if (After) After(this, I);
    }
  }
}

// An edit is checked by the rows its statement found, a row that already
// held every value written included; an insert's or a delete's count is the
// server's own (what MariaDB says of a multi-row INSERT is no count of rows
// found).
int TZUpdateSQL::ExecuteCounting(IZPreparedStatement* Statement, TZRowUpdateType UpdateType) {
  return UpdateType == utModified ? Statement->ExecuteCountingFoundRows()
                                  : Statement->ExecuteUpdatePrepared();
}

// Binds each placeholder from the row images or from Params. Column
// defaults are given to the statement only for an inserted row: a NULL that
// the user set in an update must reach the server as NULL.
void TZUpdateSQL::FillStatement(IZPreparedStatement* Statement, const TZSQLStatement& SQL, TRowImages& Rows) {
  Ref<IZResultSetMetadata> Metadata = Rows.Sender->GetMetaData();
  const bool ApplyDefaults = Rows.Defaults && Rows.UpdateType == utInserted;
  for (int P = 0; P < SQL.ParamCount(); ++P) {
    const int Index = P + 1;
    const std::string WholeName = SQL.ParamNames(P);
    std::string ColumnName = WholeName;
    bool OldValue = false;
    // The prefix selects the row image, without regard to letter case: "OLD_id" reads column id of
    // the old row, while "NEW_id" and plain "id" read the new one.
    if (HasPrefix(WholeName, "NEW_")) {
      ColumnName = WholeName.substr(4);
    } else if (HasPrefix(WholeName, "OLD_")) {
      ColumnName = WholeName.substr(4);
      OldValue = true;
    }
    const int Column = Rows.Sender->FindColumn(U16(ColumnName));
    // Columns come before parameters: FParams is asked, under the full name with its prefix, only
    // when no column matches. If that fails too, the placeholder is left unbound.
    if (Column < 1) {
      if (TParam* Param = FParams->FindParam(WholeName)) SetStatementParam(Index, Statement, *Param);
      continue;
    }
    TZRowAccessor* Row = OldValue ? Rows.Old : Rows.New;
    // The default is handed over in addition to the value: the NULL itself is still bound by the
    // next call.
    if (ApplyDefaults && Row->IsNull(Column))
      Statement->SetDefaultValue(Index, Metadata->GetDefaultValue(Column));
    SetStatementParamFromRow(Statement, Index, Metadata->GetColumnType(Column), Row, Column);
  }
}

// ----------------------------------------------------------------- refresh

std::string TZUpdateSQL::RefreshTextForInsert() const {
  const std::string Text = FRefreshSQL->Text();
  auto* Editable = dynamic_cast<TZAbstractDataset*>(FDataSet);
  // The rewrite needs the option, an editable dataset, a sequence and a sequence field; otherwise
  // the text is used as it stands.
  if (!FUseSequenceFieldForRefreshSQL || Editable == nullptr || Editable->Sequence() == nullptr ||
      Editable->SequenceField().empty())
    return Text;
  // For sequence field "id" the marker is "OLD_ID", so in "WHERE id = :old_id" the colon and the
  // name give way to the sequence's current-value expression. This lets the refresh find a row by
  // the key the insert has just drawn.
  const UnicodeString Marker = u"OLD_" + AsciiUpperCase(U16(Editable->SequenceField()));
  const UnicodeString Replacement = U16(Editable->Sequence()->GetCurrentValueSQL());
  // Working on tokens leaves the same characters inside a string literal alone. Only the end token
  // is skipped, so comments and spacing pass through.
  TZTokenDynArray Tokens = FModifySQL->GetTokenizer()->TokenizeBuffer(U16(Text), {toSkipEOF});
  UnicodeString Result;
  for (std::size_t i = 0; i < Tokens.size(); ++i) {
    const bool IsMarker =
        Tokens[i].Value == u":" && i + 1 < Tokens.size() && AsciiUpperCase(Tokens[i + 1].Value) == Marker;
    if (IsMarker) {
      Result += Replacement;
      ++i;
    } else {
      Result += Tokens[i].Value;
    }
  }
  return U8(Result);
}

void TZUpdateSQL::RefreshRow(TRowImages& Rows) {
  if (FRefreshSQL->StatementCount() == 0) return;
  // The rewritten text is put into FRefreshSQL itself to have it parsed, so the user's text is
  // saved here and restored on both ways out. Each real change of the text also runs RebuildParams
  // through OnChange.
  const std::string Saved = FRefreshSQL->Text();
  try {
    if (Rows.UpdateType == utInserted) FRefreshSQL->SetText(RefreshTextForInsert());
    // Counted again because the text may just have been replaced. Only a text of exactly one
    // statement is run.
    if (FRefreshSQL->StatementCount() == 1) {
      IZConnection* Connection = Rows.Sender->GetStatement()->GetConnection().get();
      Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(FRefreshSQL->Statements(0)->SQL());
      FillStatement(Statement.get(), *FRefreshSQL->Statements(0), Rows);
      Ref<IZResultSet> Result = Statement->ExecuteQueryPrepared();
      CopyRefreshResultAndClose(Statement.get(), Result.get(), Rows.Sender, Rows.New);
    }
  } catch (...) {
    FRefreshSQL->SetText(Saved);
    throw;
  }
  FRefreshSQL->SetText(Saved);
}

void TZUpdateSQL::RefreshCurrentRow(IZCachedResultSet* Sender, TZRowAccessor* RowAccessor) {
  if (FRefreshSQL->StatementCount() != 1) return;
  // Both images are the same row, so OLD_ and NEW_ names read alike. Posing as an edit keeps
  // FillStatement from applying column defaults.
  TRowImages Rows{Sender, utModified, RowAccessor, RowAccessor, StatementFlag(Sender, u"defaults", u"true")};
  IZConnection* Connection = Sender->GetStatement()->GetConnection().get();
  Ref<IZPreparedStatement> Statement = Connection->PrepareStatement(FRefreshSQL->Statements(0)->SQL());
  FillStatement(Statement.get(), *FRefreshSQL->Statements(0), Rows);
  Ref<IZResultSet> Result = Statement->ExecuteQueryPrepared();
  CopyRefreshResultAndClose(Statement.get(), Result.get(), Sender, RowAccessor);
}

// The statement and its result set hold each other: both are closed, also
// when the copy fails, so that neither outlives the refresh.
void TZUpdateSQL::CopyRefreshResultAndClose(IZPreparedStatement* Statement, IZResultSet* ResultSet,
                                            IZCachedResultSet* Sender, TZRowAccessor* RowAccessor) {
  try {
    CopyRefreshResult(ResultSet, Sender, RowAccessor);
  } catch (...) {
    ResultSet->Close();
    Statement->Close();
    throw;
  }
  ResultSet->Close();
  Statement->Close();
}

void TZUpdateSQL::CopyRefreshResult(IZResultSet* ResultSet, IZCachedResultSet* Sender,
                                    TZRowAccessor* RowAccessor) {
  // A forward-only result set cannot be moved back to its first row, so it is stepped with Next.
  // Rows after the first are not read.
  const bool HasRow = ResultSet->GetType() == rtForwardOnly ? ResultSet->Next() : ResultSet->First();
  // A refresh that finds no row is an error, not an empty row.
  if (!HasRow) throw EZDatabaseError(SUpdateSQLNoResult);
  Ref<IZResultSetMetadata> Metadata = ResultSet->GetMetaData();
  for (int i = 1; i <= Metadata->GetColumnCount(); ++i) {
    // Columns are matched by label, not by position. A label unknown to the row cache is ignored,
    // and cached columns that the query does not return keep their values.
    const int Column = Sender->FindColumn(Metadata->GetColumnLabel(i));
    if (Column < 1) continue;
    if (ResultSet->IsNull(i)) {
      // NULL is settled first, so the branches below deal with real values only.
      RowAccessor->SetNull(Column);
      continue;
    }
    const TZSQLType Type = Metadata->GetColumnType(i);
    const TZSQLType RowType = RowAccessor->GetColumnType(Column);
    // Relies on the stream types standing last in the type enumeration. Both sides must be streams
    // for the blob to be handed over whole; a stream meeting a plain column goes through GetValue
    // instead.
    const bool Streams = Type >= stAsciiStream && RowType >= stAsciiStream;
    if (Streams) {
      RowAccessor->SetBlob(Column, ResultSet->GetBlob(i));
    } else if (Type == stString || Type == stUnicodeString) {
      // Text is fetched in the form the row stores, bytes or UTF-16, and passed with its length.
      if (RowAccessor->IsRaw()) {
        std::size_t Len = 0;
        const char* P = ResultSet->GetPAnsiChar(i, Len);
        RowAccessor->SetPAnsiChar(Column, P, &Len);
      } else {
        std::size_t Len = 0;
        const char16_t* P = ResultSet->GetPWideChar(i, Len);
        RowAccessor->SetPWideChar(Column, P, &Len);
      }
    } else {
      // Numbers, dates and the remaining types travel as a generic value, which the accessor
      // stores under its own column type.
      RowAccessor->SetValue(Column, ResultSet->GetValue(i));
    }
  }
}

}  // namespace tmx
