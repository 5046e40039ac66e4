/*
 * Keeps the rows of a result set in memory so that they can be revisited, compared, edited and
 * written back through a resolver. A row's number is its place in FRowsList, whose entry is the
 * live buffer, or null while the source still holds the values. Edits gather in FUpdatedRow or
 * FInsertedRow; UpdateRow and InsertRow carry them to a live row and pair it with a before-image
 * in the pending lists. PostUpdates sends those pairs out, and cancelling copies the before-images
 * back. The derived class fills rows from another result set, while fetching or on demand.
 */
#include "src/dbc/ZDbcCachedResultSet.h"

#include <algorithm>
#include <cmath>

#include "src/core/ZMessages.h"
#include "src/dbc/ZDbcGenericResolver.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

// ---------------------------------------------------------------------------
// Construction, opening, closing
// ---------------------------------------------------------------------------

TZAbstractCachedResultSet::TZAbstractCachedResultSet(const UnicodeString& SQL,
                                                     const Ref<IZStatement>& Statement,
                                                     PZConSettings ConSettings)
    : TZAbstractResultSet(Statement, SQL, nullptr, ConSettings) {}

// With no statement behind it, Open creates no generic resolver here, so posting raises until
// SetResolver supplies one. The column descriptions must be copied before Open, which lays out the
// row accessors from them.
TZAbstractCachedResultSet::TZAbstractCachedResultSet(const TZColumnInfoList& ColumnsInfo,
                                                     const UnicodeString& SQL, PZConSettings ConSettings)
    : TZAbstractResultSet(nullptr, SQL, nullptr, ConSettings) {
  CopyColumnsInfo(ColumnsInfo, FColumnsInfo);
  TZAbstractCachedResultSet::Open();
}

// Opens from the given columns like the constructor above, but with a statement, so Open may
// create the generic resolver when the result set is updatable.
TZAbstractCachedResultSet::TZAbstractCachedResultSet(const Ref<IZStatement>& Statement,
                                                     const TZColumnInfoList& ColumnsInfo,
                                                     const UnicodeString& SQL, PZConSettings ConSettings)
    : TZAbstractResultSet(Statement, SQL, nullptr, ConSettings) {
  CopyColumnsInfo(ColumnsInfo, FColumnsInfo);
  TZAbstractCachedResultSet::Open();
}

// Exceptions from closing are swallowed, since one that left a destructor would end the program.
TZAbstractCachedResultSet::~TZAbstractCachedResultSet() {
  try {
    if (!FClosed) TZAbstractCachedResultSet::Close();
  } catch (...) {
  }
  // A resolver the caller kept must not read this object's metadata later.
  for (const Ref<IZCachedResolver>& Resolver : {FResolver, FNativeResolver})
    if (auto* Generic = dynamic_cast<TZGenericCachedResolver*>(Resolver.get()))
      Generic->MetadataGone(static_cast<IZResultSetMetadata*>(MetadataObject()));
  // AfterClose resets FRowAccessor, so this branch is for a close that did not get that far. The
  // buffers have to go back before the accessor does, because its slabs are released with it.
  if (FRowAccessor) {
    DisposeRows();
    FRowAccessor->DisposeBuffer(FUpdatedRow);
    FRowAccessor->DisposeBuffer(FInsertedRow);
    FRowAccessor->DisposeBuffer(FSourceRowImage);
  }
  FResolver.reset();
  FNativeResolver.reset();
}

// Builds the accessors and the three working buffers, then opens the base. FColumnsInfo must be
// complete by now, because the row layout is computed from it. Calling this on an open result set
// raises.
void TZAbstractCachedResultSet::Open() {
  if (!FClosed) throw EZSQLException(SResultsetIsAlreadyOpened);
  FRowsList.clear();
  FInitialRowsList.clear();
  FCurrentRowsList.clear();
  FRowAccessor = std::make_unique<TZRowAccessor>(FColumnsInfo, FConSettings);
  // The cache's rows lie together, in the order they are fetched.
  FRowAccessor->KeepRowsInSlabs();
  // These two accessors share the layout of FRowAccessor but allocate nothing here. Posting points
  // them at the before-image and the live row of a pending entry, which leaves the reader's own
  // current buffer alone.
  FOldRowAccessor = std::make_unique<TZRowAccessor>(FColumnsInfo, FConSettings);
  FNewRowAccessor = std::make_unique<TZRowAccessor>(FColumnsInfo, FConSettings);
  FUpdatedRow = FRowAccessor->AllocBuffer();
  FInsertedRow = FRowAccessor->AllocBuffer();
  // One shared buffer stands in for whichever unfetched row is being read. FImageSourceRowNo tells
  // which source row it holds, and 0 means none.
  FSourceRowImage = FRowAccessor->AllocBuffer();
  FSourceRowImage->Index = -1;
  FImageSourceRowNo = 0;
  FSourceRowNos.clear();
  FSelectedRow = nullptr;
  FNextRowIndex = 0;
  // The generic resolver needs a statement (its connection writes the rows).
  if (!FResolver && GetConcurrency() == rcUpdatable && GetStatement()) {
    // GetMetaData is virtual, so a derived class may answer with the metadata of its source. The
    // comparison below finds out whether the answer is this object's own.
    Ref<IZResultSetMetadata> Metadata = GetMetaData();
    // Over this object's own metadata the resolver must not count on us.
    if (Metadata.get() == static_cast<IZResultSetMetadata*>(MetadataObject()))
      FResolver = TZGenericCachedResolver::CreateForOwner(GetStatement(), Metadata.get());
    else
      FResolver = MakeRef<TZGenericCachedResolver>(GetStatement(), Metadata);
  }
  TZAbstractResultSet::Open();
}

// Adds the references held through the resolvers to those the base counts. The native resolver is
// looked at only when it is a different object, otherwise a shared one would be counted twice.
int TZAbstractCachedResultSet::StatementReferences(const IZStatement* Statement) const {
  int Result = TZAbstractResultSet::StatementReferences(Statement);
  if (auto* Generic = dynamic_cast<TZGenericCachedResolver*>(FResolver.get()))
    Result += Generic->HoldsStatement(Statement) ? 1 : 0;
  if (FNativeResolver != FResolver)
    if (auto* Generic = dynamic_cast<TZGenericCachedResolver*>(FNativeResolver.get()))
      Result += Generic->HoldsStatement(Statement) ? 1 : 0;
  return Result;
}

// Frees the live rows and the before-images, then drops every pointer to them. FCurrentRowsList is
// just cleared: its pointers are rows already freed through FRowsList. The working buffers
// survive, so the cache can be filled again.
void TZAbstractCachedResultSet::DisposeRows() {
  for (PZRowBuffer Row : FRowsList) FRowAccessor->DisposeBuffer(Row);
  for (PZRowBuffer Row : FInitialRowsList) FRowAccessor->DisposeBuffer(Row);
  FRowsList.clear();
  FSourceRowNos.clear();
  FInitialRowsList.clear();
  FCurrentRowsList.clear();
  FSelectedRow = nullptr;
  FImageSourceRowNo = 0;
  FRowAccessor->SetRowBuffer(nullptr);
}

void TZAbstractCachedResultSet::ResetCursor() {
  if (FRowAccessor) DisposeRows();
  TZAbstractResultSet::ResetCursor();
}

// The rows and working buffers are disposed while FRowAccessor still exists, and the pointers are
// nulled so that the destructor finds nothing left to free. Calling it twice does no harm, as the
// second call finds no accessor.
void TZAbstractCachedResultSet::AfterClose() {
  TZAbstractResultSet::AfterClose();
  if (FRowAccessor) {
    DisposeRows();
    FRowAccessor->DisposeBuffer(FUpdatedRow);
    FRowAccessor->DisposeBuffer(FInsertedRow);
    FRowAccessor->DisposeBuffer(FSourceRowImage);
    FUpdatedRow = nullptr;
    FInsertedRow = nullptr;
    FSourceRowImage = nullptr;
    FRowAccessor.reset();
    FOldRowAccessor.reset();
    FNewRowAccessor.reset();
  }
}

// The first resolver ever set is also remembered as the native one; later calls replace FResolver
// alone.
void TZAbstractCachedResultSet::SetResolver(const Ref<IZCachedResolver>& Resolver) {
  FResolver = Resolver;
  if (!FNativeResolver) FNativeResolver = Resolver;
}

// Switching off writes what is pending first: a change the resolver
// refuses leaves the updates cached, with it and those after it pending
// (written at once, every later post would meet it first).
void TZAbstractCachedResultSet::SetCachedUpdates(bool Value) {
  // PostUpdates runs before the flag changes, so when it raises, FCachedUpdates is still true.
  if (FCachedUpdates == Value) return;
  if (!Value) PostUpdates();
  FCachedUpdates = Value;
}

// ---------------------------------------------------------------------------
// Checks and bookkeeping
// ---------------------------------------------------------------------------

void TZAbstractCachedResultSet::CheckAvailable() {
  CheckClosed();
  if (!FRowAccessor || FRowAccessor->RowBuffer() == nullptr) throw EZSQLException(SRowDataIsNotAvailable);
}

// Needs a current buffer as well as an updatable result set, so off the rows the error is the one
// for missing row data, even when the result set is read-only.
void TZAbstractCachedResultSet::CheckUpdatable() {
  CheckAvailable();
  if (GetConcurrency() != rcUpdatable) RaiseReadOnlyException();
}

// The base has no source to read from. A class that calls AddSourceRow must override this, since
// RowAt and LoadSourceRowImage rely on it to fill the buffer.
void TZAbstractCachedResultSet::CopySourceRow(int, PZRowBuffer) {
  throw EZSQLException(SRowDataIsNotAvailable);
}

// Appends a row whose values stay with the source. Rows added with buffers of their own do not
// touch FSourceRowNos, so it is first padded with zeros to keep both lists aligned. With three
// source rows and one inserted row, FRowsList has 4 entries and FSourceRowNos 3; adding source row
// 4 pads to 4 and then stores it as row 5.
void TZAbstractCachedResultSet::AddSourceRow(int SourceRowNo) {
  FSourceRowNos.resize(FRowsList.size(), 0);
  FRowsList.push_back(nullptr);
  FSourceRowNos.push_back(SourceRowNo);
}

// Returns the live buffer at a zero-based position, and on first need gives a source row a buffer
// of its own. From then on the row is answered from the cache. Anything that changes, compares or
// marks a row must go through here, because the shared image may not be written to.
PZRowBuffer TZAbstractCachedResultSet::RowAt(std::size_t Pos) {
  if (FRowsList[Pos] != nullptr) return FRowsList[Pos];
  PZRowBuffer Row = FRowAccessor->AllocBuffer();
  // The list entry is set only after the copy succeeded. On failure it stays null, and the next
  // call tries the source again.
  try {
    CopySourceRow(FSourceRowNos[Pos], Row);
  } catch (...) {
    FRowAccessor->DisposeBuffer(Row);
    throw;
  }
  Row->Index = GetNextRowIndex();
  Row->UpdateType = utUnmodified;
  FRowsList[Pos] = Row;
  // A reader of the row's image reads its own buffer from now on.
  if (FSelectedRow == FSourceRowImage && FRowNo >= 1 && static_cast<std::size_t>(FRowNo - 1) == Pos) {
    if (FRowAccessor->RowBuffer() == FSourceRowImage) FRowAccessor->SetRowBuffer(Row);
    FSelectedRow = Row;
  }
  return Row;
}

// Takes a row number counted from 1, unlike RowAt, and raises outside 1 to the number of rows.
PZRowBuffer TZAbstractCachedResultSet::RowBufferAt(int RowNo) {
  if (RowNo < 1 || static_cast<std::size_t>(RowNo) > FRowsList.size())
    throw EZSQLException(FormatSQLMessage(SColumnIsNotAccessable, RowNo));
  return RowAt(static_cast<std::size_t>(RowNo - 1));
}

// Fills the shared image with the selected source row, or returns at once when it already holds
// that row, so reading ten columns of one row copies it once.
void TZAbstractCachedResultSet::LoadSourceRowImage() {
  const int SourceRowNo = SelectedSourceRowNo();
  if (FImageSourceRowNo == SourceRowNo) return;
  // The image counts as empty until the copy is done. Were the old number kept, a copy that failed
  // halfway would later pass for the earlier row.
  FImageSourceRowNo = 0;
  FRowAccessor->ClearBuffer(FSourceRowImage, true);
  CopySourceRow(SourceRowNo, FSourceRowImage);
  // The image is not a cached row, so it carries -1 instead of a number from GetNextRowIndex.
  FSourceRowImage->Index = -1;
  FImageSourceRowNo = SourceRowNo;
}

// Searches by the Index in the row header and not by address, so that a before-image, a live row
// and the copy in FUpdatedRow all lead to the same pending entry. Gives the zero-based position,
// or -1. Every entry is dereferenced, so the list must hold no null; FRowsList may, and must not
// be passed.
int TZAbstractCachedResultSet::LocateRow(const std::vector<PZRowBuffer>& List, int RowIndex) {
  for (std::size_t I = 0; I < List.size(); ++I)
    if (List[I]->Index == RowIndex) return static_cast<int>(I);
  return -1;
}

// Records a row as pending, before it is changed. A row already pending is left alone, so the
// before-image keeps the state ahead of the first change: for a value going 1, 2, 3 it still holds
// 1. The copy belongs to FInitialRowsList; the live pointer beside it is only borrowed. The
// matching relies on the copy carrying the Index of the row.
void TZAbstractCachedResultSet::AppendRow(PZRowBuffer Row) {
  if (LocateRow(FInitialRowsList, Row->Index) >= 0) return;
  PZRowBuffer Copy = FRowAccessor->AllocBuffer();
  FRowAccessor->CopyBuffer(Row, Copy);
  FInitialRowsList.push_back(Copy);
  FCurrentRowsList.push_back(Row);
}

// Switches the current row to FUpdatedRow before its first edit, so the live row stays untouched
// until UpdateRow. Later edits find FUpdatedRow selected and go on in it. On the insert row the
// current buffer is not the selected row, so nothing happens and the write lands in FInsertedRow.
void TZAbstractCachedResultSet::PrepareRowForUpdates() {
  if (FSelectedRow != nullptr && FRowAccessor->RowBuffer() == FSelectedRow && FSelectedRow != FUpdatedRow) {
    // Fetched before anything is switched: RowAt may raise while reading the source, and it moves
    // a reader from the image to the new buffer by looking at FSelectedRow. The edit starts from
    // the live values even if the before-image was being shown.
    PZRowBuffer Live = RowAt(static_cast<std::size_t>(FRowNo - 1));
    FSelectedRow = FUpdatedRow;
    FRowAccessor->SetRowBuffer(FUpdatedRow);
    FRowAccessor->CloneFrom(Live);
  }
}

// Drops one pending entry and frees its before-image. The live row is not freed, as FRowsList
// still owns it. Both lists must lose the same position, since entry K of one belongs to entry K
// of the other.
void TZAbstractCachedResultSet::RemovePending(std::size_t K) {
  PZRowBuffer Initial = FInitialRowsList[K];
  // A reader looking at the initial copy goes back to the live row.
  if (FSelectedRow == Initial) FSelectedRow = FCurrentRowsList[K];
  // The accessor is moved off the before-image before that buffer is disposed; otherwise the next
  // getter would read freed memory.
  if (FRowAccessor->RowBuffer() == Initial) FRowAccessor->SetRowBuffer(FCurrentRowsList[K]);
  FRowAccessor->DisposeBuffer(Initial);
  FInitialRowsList.erase(FInitialRowsList.begin() + static_cast<std::ptrdiff_t>(K));
  FCurrentRowsList.erase(FCurrentRowsList.begin() + static_cast<std::ptrdiff_t>(K));
}

// Treats the oldest pending change as done. A deleted row keeps utDeleted and its place in
// FRowsList, so the numbers of the rows after it do not shift. Any other row becomes unmodified.
void TZAbstractCachedResultSet::AcceptFirstPending() {
  PZRowBuffer Live = FCurrentRowsList[0];
  if (Live->UpdateType != utDeleted) {
    Live->UpdateType = utUnmodified;
    // The reader may be on FUpdatedRow, a separate copy with the same Index. It needs the same
    // mark, or a later UpdateRow would copy the old state back over the live row.
    if (FSelectedRow != nullptr && FSelectedRow->Index == Live->Index)
      FSelectedRow->UpdateType = utUnmodified;
  }
  RemovePending(0);
}

// Undoes the current operation after PostUpdates raised. Before is the state ahead of this
// operation when the row was already pending, and null when this operation made it pending.
void TZAbstractCachedResultSet::RestoreAfterFailedPost(int RowNo, PZRowBuffer Before) {
  const std::size_t Pos = static_cast<std::size_t>(RowNo - 1);
  if (Before != nullptr) {
    // An earlier change of the row is still pending: the row keeps its
    // pending entry (and live buffer) and only this operation is undone,
    // unless the row was written before another pending row failed.
    PZRowBuffer Live = FRowsList[Pos];
    // A row no longer in the pending list has been posted, so its live values match what was
    // written and must stay.
    if (LocateRow(FInitialRowsList, Live->Index) >= 0) FRowAccessor->CopyBuffer(Before, Live);
    FSelectedRow = Live;
    FRowAccessor->SetRowBuffer(Live);
    return;
  }
  // The entry made by this operation is still last: AppendRow adds at the end, while posting
  // removes from the front and stops at the first failure. Its before-image becomes the live row,
  // so ownership passes to FRowsList and the image is popped without being disposed.
  PZRowBuffer Restored = FInitialRowsList.back();
  FRowAccessor->DisposeBuffer(FRowsList[Pos]);
  FRowsList[Pos] = Restored;
  FInitialRowsList.pop_back();
  FCurrentRowsList.pop_back();
  FSelectedRow = Restored;
  FRowAccessor->SetRowBuffer(Restored);
}

void TZAbstractCachedResultSet::CalculateRowDefaults(TZRowAccessor* RowAccessor) {
  if (!FResolver) throw EZSQLException(SResolverIsNotSpecified);
  FResolver->CalculateDefaults(this, RowAccessor);
}

// The UpdateType of the new row tells the resolver whether to insert, update or delete.
void TZAbstractCachedResultSet::PostRowUpdates(TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor) {
  if (!FResolver) throw EZSQLException(SResolverIsNotSpecified);
  FResolver->PostUpdates(this, NewRowAccessor->RowBuffer()->UpdateType, OldRowAccessor, NewRowAccessor);
}

// ---------------------------------------------------------------------------
// Posting
// ---------------------------------------------------------------------------

void TZAbstractCachedResultSet::PostUpdates() {
  CheckClosed();
  // The front entry is taken each time instead of an index, because AcceptFirstPending removes it.
  // Of three entries where the second fails, the first is gone and two remain.
  while (!FInitialRowsList.empty()) {
    FOldRowAccessor->SetRowBuffer(FInitialRowsList[0]);
    FNewRowAccessor->SetRowBuffer(FCurrentRowsList[0]);
    // Defaults fill only rows that are new; an updated row keeps its NULLs.
    if (FCurrentRowsList[0]->UpdateType == utInserted) CalculateRowDefaults(FNewRowAccessor.get());
    PostRowUpdates(FOldRowAccessor.get(), FNewRowAccessor.get());
    // AcceptFirstPending frees the before-image, so the accessor must let go of it first.
    FOldRowAccessor->SetRowBuffer(nullptr);
    AcceptFirstPending();
  }
}

// Sends all pending changes but leaves them in the lists. That keeps both outcomes open:
// DisposeCachedUpdates accepts them afterwards, and CancelUpdates puts the old values back in
// memory. Calling it twice without either sends the changes twice.
void TZAbstractCachedResultSet::PostUpdatesCached() {
  CheckClosed();
  for (std::size_t I = 0; I < FInitialRowsList.size(); ++I) {
    FOldRowAccessor->SetRowBuffer(FInitialRowsList[I]);
    FNewRowAccessor->SetRowBuffer(FCurrentRowsList[I]);
    if (FCurrentRowsList[I]->UpdateType == utInserted) CalculateRowDefaults(FNewRowAccessor.get());
    PostRowUpdates(FOldRowAccessor.get(), FNewRowAccessor.get());
  }
}

// Accepts the pending changes in memory without sending anything to the resolver.
void TZAbstractCachedResultSet::DisposeCachedUpdates() {
  while (!FInitialRowsList.empty()) AcceptFirstPending();
}

// Restores every pending row from its before-image, without calling the resolver. Rows stay in
// FRowsList, so row numbers do not change.
void TZAbstractCachedResultSet::CancelUpdates() {
  CheckClosed();
  while (!FInitialRowsList.empty()) {
    PZRowBuffer Initial = FInitialRowsList[0];
    PZRowBuffer Live = FCurrentRowsList[0];
    // An inserted row has no earlier state to return to. Its before-image is marked deleted and
    // copied over the live row, so the row keeps its number and from then on reports RowDeleted.
    if (Live->UpdateType == utInserted) Initial->UpdateType = utDeleted;
    FRowAccessor->CopyBuffer(Initial, Live);
    // An edit in progress on this row is overwritten too; otherwise a later UpdateRow would bring
    // the cancelled values back.
    if (FSelectedRow == FUpdatedRow && FUpdatedRow->Index == Live->Index)
      FRowAccessor->CopyBuffer(Initial, FUpdatedRow);
    RemovePending(0);
  }
}

// Does for the current row what CancelUpdates does for all of them, including the deleted mark on
// an inserted row. Returns quietly when the cursor is on no row or the row has no pending change.
// Edits still in FUpdatedRow for a row that was never posted or recorded are therefore left as
// they are.
void TZAbstractCachedResultSet::RevertRecord() {
  CheckClosed();
  if (FRowNo < 1 || FRowNo > FLastRowNo || FSelectedRow == nullptr) return;
  const int K = LocateRow(FInitialRowsList, FSelectedRow->Index);
  if (K < 0) return;
  PZRowBuffer Initial = FInitialRowsList[static_cast<std::size_t>(K)];
  PZRowBuffer Live = RowAt(static_cast<std::size_t>(FRowNo - 1));
  if (Live->UpdateType == utInserted) Initial->UpdateType = utDeleted;
  FRowAccessor->CopyBuffer(Initial, Live);
  if (FSelectedRow == FUpdatedRow) FRowAccessor->CopyBuffer(Initial, FUpdatedRow);
  RemovePending(static_cast<std::size_t>(K));
}

// Lets the getters read the values from before the first pending change, while FRowNo stays.
// Without a pending change the current buffer remains selected. Off the rows the buffer is
// cleared, so getters raise. MoveToCurrentRow leads back to the live row.
void TZAbstractCachedResultSet::MoveToInitialRow() {
  CheckClosed();
  if (FRowNo >= 1 && FRowNo <= FLastRowNo && FSelectedRow != nullptr) {
    const int K = LocateRow(FInitialRowsList, FSelectedRow->Index);
    if (K < 0) return;
    FSelectedRow = FInitialRowsList[static_cast<std::size_t>(K)];
    FRowAccessor->SetRowBuffer(FSelectedRow);
  } else if (FRowAccessor) {
    FRowAccessor->SetRowBuffer(nullptr);
  }
}

// ---------------------------------------------------------------------------
// Row operations
// ---------------------------------------------------------------------------

TZAbstractCachedResultSet::TPendingRowImage::TPendingRowImage(TZAbstractCachedResultSet& Owner,
                                                              PZRowBuffer Row)
    : FAccessor(Owner.FRowAccessor.get()) {
  // Only a post at once can fail and undo, and only a row that is already
  // pending lacks an image of its own at the end of the pending lists.
  if (Owner.FCachedUpdates || LocateRow(Owner.FInitialRowsList, Row->Index) < 0) return;
  // When the copy below raises, the destructor does not run, because the object was never fully
  // built. The buffer is therefore given back by hand in the handler.
  FBuffer = FAccessor->AllocBuffer();
  try {
    FAccessor->CopyBuffer(Row, FBuffer);
  } catch (...) {
    FAccessor->DisposeBuffer(FBuffer);
    throw;
  }
}

TZAbstractCachedResultSet::TPendingRowImage::~TPendingRowImage() {
  FAccessor->DisposeBuffer(FBuffer);
}

// Turns the contents of FInsertedRow into a new last row. In immediate mode the row joins
// FRowsList only after the post succeeded, so a refused insert leaves no gap in the numbering.
void TZAbstractCachedResultSet::InsertRow() {
  CheckClosed();
  PZRowBuffer Saved = FRowAccessor->RowBuffer();
  FRowAccessor->Alloc();
  PZRowBuffer NewRow = FRowAccessor->RowBuffer();
  FRowAccessor->MoveFrom(FInsertedRow);
  // The header fields are set after the move and before AppendRow, which looks the row up by Index
  // and copies the header into the before-image.
  NewRow->UpdateType = utInserted;
  NewRow->Index = GetNextRowIndex();
  AppendRow(NewRow);
  if (!FCachedUpdates) {
    try {
      PostUpdates();
    } catch (const std::exception& E) {
      // The new entry is still the last one, because posting removes from the front. Both of its
      // buffers are freed here: the live row is not in FRowsList yet, so nothing else would do it.
      FRowAccessor->DisposeBuffer(FInitialRowsList.back());
      FRowAccessor->DisposeBuffer(FCurrentRowsList.back());
      FInitialRowsList.pop_back();
      FCurrentRowsList.pop_back();
      FRowAccessor->SetRowBuffer(Saved);
      RaiseSQLException(E);
    }
  }
  FRowsList.push_back(NewRow);
  FLastRowNo = static_cast<int>(FRowsList.size());
  MoveAbsolute(FLastRowNo);
}

// Carries the edits in FUpdatedRow to the live row and posts them unless updates are cached.
// Without any prepared edit it does nothing.
void TZAbstractCachedResultSet::UpdateRow() {
  CheckUpdatable();
  if (FRowNo < 1 || FRowNo > FLastRowNo) throw EZSQLException(SCanNotUpdateEmptyRow);
  const std::size_t Pos = static_cast<std::size_t>(FRowNo - 1);
  // A row still read from the source is unmodified, with no update prepared.
  if (FRowsList[Pos] != nullptr && FRowsList[Pos]->UpdateType == utDeleted)
    throw EZSQLException(SCanNotUpdateDeletedRow);
  if (FSelectedRow != FUpdatedRow) return;
  // Must come before AppendRow. The image is taken only if the row is already pending, and after
  // AppendRow every row would look so.
  const TPendingRowImage Before(*this, FRowsList[Pos]);
  AppendRow(FRowsList[Pos]);
  FSelectedRow = FRowsList[Pos];
  FRowAccessor->CopyBuffer(FUpdatedRow, FSelectedRow);
  FRowAccessor->SetRowBuffer(FSelectedRow);
  // An inserted row that has not been posted keeps utInserted, so it is still sent as one insert
  // with the edited values instead of as an update of a row the database does not have.
  if (FSelectedRow->UpdateType == utUnmodified) FSelectedRow->UpdateType = utModified;
  if (!FCachedUpdates) {
    try {
      PostUpdates();
    } catch (const std::exception& E) {
      RestoreAfterFailedPost(FRowNo, Before.Get());
      RaiseSQLException(E);
    }
  }
}

// Marks the current row deleted and posts it unless updates are cached. The row stays in FRowsList
// with its number.
void TZAbstractCachedResultSet::DeleteRow() {
  CheckUpdatable();
  if (FRowNo < 1 || FRowNo > FLastRowNo || FSelectedRow == nullptr)
    throw EZSQLException(SCanNotDeleteEmptyRow);
  // A pending insert is taken back instead of being sent as a delete, since the database has never
  // seen the row.
  if (FSelectedRow->UpdateType == utInserted) {
    RevertRecord();
    return;
  }
  const std::size_t Pos = static_cast<std::size_t>(FRowNo - 1);
  // If the shared image was selected, this also moves FSelectedRow to the new buffer. The deleted
  // mark set below then lands on this row and not on the image.
  RowAt(Pos);  // the deleted row keeps its values for the resolver
  const TPendingRowImage Before(*this, FRowsList[Pos]);
  AppendRow(FRowsList[Pos]);
  FSelectedRow->UpdateType = utDeleted;
  // With an edit in progress the mark was set on FUpdatedRow, so it is copied to the live row,
  // together with the edited values. The before-image keeps the original ones.
  if (FSelectedRow == FUpdatedRow) FRowAccessor->CopyBuffer(FUpdatedRow, FRowsList[Pos]);
  if (!FCachedUpdates) {
    try {
      PostUpdates();
    } catch (const std::exception& E) {
      RestoreAfterFailedPost(FRowNo, Before.Get());
      RaiseSQLException(E);
    }
  }
}

void TZAbstractCachedResultSet::RefreshRow() {
  if (!FResolver) throw EZSQLException(SResolverIsNotSpecified);
  // The refreshed values go to the row's own buffer.
  if (OnSourceRow()) RowAt(static_cast<std::size_t>(FRowNo - 1));
  FResolver->RefreshCurrentRow(this, FRowAccessor.get());
}

// Selecting the same row again points back at its live buffer or the source image, which abandons
// FUpdatedRow. Its old contents are replaced when the next edit begins.
void TZAbstractCachedResultSet::CancelRowUpdates() {
  MoveAbsolute(FRowNo);
}

// Only the accessor moves. FRowNo and FSelectedRow stay, which is how MoveToCurrentRow finds its
// way back and how PrepareRowForUpdates recognises the insert row.
void TZAbstractCachedResultSet::MoveToInsertRow() {
  CheckClosed();
  FRowAccessor->SetRowBuffer(FInsertedRow);
}

void TZAbstractCachedResultSet::MoveToCurrentRow() {
  CheckClosed();
  const bool OnRow = FRowNo >= 1 && FRowNo <= FLastRowNo;
  // Back from the row's initial copy (MoveToInitialRow) to the row itself.
  if (OnRow && FSelectedRow != nullptr &&
      std::find(FInitialRowsList.begin(), FInitialRowsList.end(), FSelectedRow) != FInitialRowsList.end())
    FSelectedRow = RowAt(static_cast<std::size_t>(FRowNo - 1));
  // FSelectedRow may be FUpdatedRow here, so an edit begun before the visit to the insert row goes
  // on.
  FRowAccessor->SetRowBuffer(OnRow ? FSelectedRow : nullptr);
}

// Positions run from 0, before the first row, to FLastRowNo + 1, after the last. With 3 rows, 1 to
// 3 select a row and return true; 0 and 4 move there but return false; 5 is refused and the
// position stays. Moving drops edits not yet taken over by UpdateRow.
bool TZAbstractCachedResultSet::MoveAbsolute(int Row) {
  if (FClosed || Row < 0 || Row > FLastRowNo + 1) return false;
  FRowNo = Row;
  if (Row == 0 || Row == FLastRowNo + 1) {
    FSelectedRow = nullptr;
    FRowAccessor->SetRowBuffer(nullptr);
    return false;
  }
  // A row kept by the source is read through the image, filled when a
  // getter needs it.
  FSelectedRow = FRowsList[static_cast<std::size_t>(Row - 1)];
  if (FSelectedRow == nullptr) FSelectedRow = FSourceRowImage;
  FRowAccessor->SetRowBuffer(FSelectedRow);
  return true;
}

namespace {

// A row without a buffer of its own is kept by the source, unmodified.
bool RowIs(const std::vector<PZRowBuffer>& Rows, int RowNo, int LastRowNo, TZRowUpdateType Type) {
  if (RowNo < 1 || RowNo > LastRowNo) return false;
  const PZRowBuffer Row = Rows[static_cast<std::size_t>(RowNo - 1)];
  return (Row != nullptr ? Row->UpdateType : utUnmodified) == Type;
}

}  // namespace

// This and the two tests below look at the live row in FRowsList, so edits still waiting in
// FUpdatedRow do not count as an update.
bool TZAbstractCachedResultSet::RowUpdated() {
  return RowIs(FRowsList, FRowNo, FLastRowNo, utModified);
}
bool TZAbstractCachedResultSet::RowInserted() {
  return RowIs(FRowsList, FRowNo, FLastRowNo, utInserted);
}
bool TZAbstractCachedResultSet::RowDeleted() {
  return RowIs(FRowsList, FRowNo, FLastRowNo, utDeleted);
}

// Rows compared get buffers of their own (sorting copies the rows it sorts).
int TZAbstractCachedResultSet::CompareRows(int Row1, int Row2, const TIntegerDynArray& ColumnIndices,
                                           const TCompareFuncs& CompareFuncs) {
  CheckClosed();
  // Both pointers stay valid through the comparison: filling the second row allocates a buffer of
  // its own and does not move the first.
  PZRowBuffer Buffer1 = RowBufferAt(Row1);
  PZRowBuffer Buffer2 = RowBufferAt(Row2);
  return FRowAccessor->CompareBuffers(Buffer1, Buffer2, ColumnIndices, CompareFuncs);
}

TCompareFuncs TZAbstractCachedResultSet::GetCompareFuncs(const TIntegerDynArray& ColumnIndices,
                                                         const TComparisonKindArray& CompareKinds) {
  CheckClosed();
  return FRowAccessor->GetCompareFuncs(ColumnIndices, CompareKinds);
}

// ---------------------------------------------------------------------------
// Getters: through the row accessor on the current buffer. The current
// buffer and the column index are checked first, so a getter off the rows
// raises instead of reading stray memory.
// ---------------------------------------------------------------------------

#define TMX_READ(Expr)                           \
  CheckAvailable();                              \
  FRowAccessor->IsNull(ColumnIndex); /* index */ \
  if (OnSourceRow()) LoadSourceRowImage();       \
  return FRowAccessor->Expr

// The first call is there for its index check, and its result is dropped. It comes before the
// image is loaded, so a wrong index raises without moving the source. Only the second call reads
// the answer.
bool TZAbstractCachedResultSet::IsNull(int ColumnIndex) {
  CheckAvailable();
  FRowAccessor->IsNull(ColumnIndex);  // the index
  if (OnSourceRow()) LoadSourceRowImage();
  return FRowAccessor->IsNull(ColumnIndex);
}

// The text is kept in FUniTemp, so the pointer is good until that string changes. An empty text
// and a NULL both give the empty string; LastWasNull tells them apart.
const char16_t* TZAbstractCachedResultSet::GetPChar(int ColumnIndex) {
  FUniTemp = GetString(ColumnIndex);
  return FUniTemp.empty() ? PEmptyUnicodeString : FUniTemp.c_str();
}

// The getters from here on share one path: check the buffer and the index, load the image if the
// row is still with the source, then let the accessor convert the value and set LastWasNull.
const char* TZAbstractCachedResultSet::GetPAnsiChar(int ColumnIndex, std::size_t& Len) {
  TMX_READ(GetPAnsiChar(ColumnIndex, LastWasNull, Len));
}
const char16_t* TZAbstractCachedResultSet::GetPWideChar(int ColumnIndex, std::size_t& Len) {
  TMX_READ(GetPWideChar(ColumnIndex, LastWasNull, Len));
}
UnicodeString TZAbstractCachedResultSet::GetString(int ColumnIndex) {
  TMX_READ(GetString(ColumnIndex, LastWasNull));
}
AnsiString TZAbstractCachedResultSet::GetAnsiString(int ColumnIndex) {
  TMX_READ(GetAnsiString(ColumnIndex, LastWasNull));
}
UTF8String TZAbstractCachedResultSet::GetUTF8String(int ColumnIndex) {
  TMX_READ(GetUTF8String(ColumnIndex, LastWasNull));
}
RawByteString TZAbstractCachedResultSet::GetRawByteString(int ColumnIndex) {
  TMX_READ(GetRawByteString(ColumnIndex, LastWasNull));
}
UnicodeString TZAbstractCachedResultSet::GetUnicodeString(int ColumnIndex) {
  TMX_READ(GetUnicodeString(ColumnIndex, LastWasNull));
}
bool TZAbstractCachedResultSet::GetBoolean(int ColumnIndex) {
  TMX_READ(GetBoolean(ColumnIndex, LastWasNull));
}
std::uint8_t TZAbstractCachedResultSet::GetByte(int ColumnIndex) {
  TMX_READ(GetByte(ColumnIndex, LastWasNull));
}
std::int8_t TZAbstractCachedResultSet::GetShort(int ColumnIndex) {
  TMX_READ(GetShort(ColumnIndex, LastWasNull));
}
std::uint16_t TZAbstractCachedResultSet::GetWord(int ColumnIndex) {
  TMX_READ(GetWord(ColumnIndex, LastWasNull));
}
std::int16_t TZAbstractCachedResultSet::GetSmall(int ColumnIndex) {
  TMX_READ(GetSmall(ColumnIndex, LastWasNull));
}
std::uint32_t TZAbstractCachedResultSet::GetUInt(int ColumnIndex) {
  TMX_READ(GetUInt(ColumnIndex, LastWasNull));
}
std::int32_t TZAbstractCachedResultSet::GetInt(int ColumnIndex) {
  TMX_READ(GetInt(ColumnIndex, LastWasNull));
}
std::uint64_t TZAbstractCachedResultSet::GetULong(int ColumnIndex) {
  TMX_READ(GetULong(ColumnIndex, LastWasNull));
}
std::int64_t TZAbstractCachedResultSet::GetLong(int ColumnIndex) {
  TMX_READ(GetLong(ColumnIndex, LastWasNull));
}
float TZAbstractCachedResultSet::GetFloat(int ColumnIndex) {
  TMX_READ(GetFloat(ColumnIndex, LastWasNull));
}
double TZAbstractCachedResultSet::GetDouble(int ColumnIndex) {
  TMX_READ(GetDouble(ColumnIndex, LastWasNull));
}
Currency TZAbstractCachedResultSet::GetCurrency(int ColumnIndex) {
  TMX_READ(GetCurrency(ColumnIndex, LastWasNull));
}
Extended TZAbstractCachedResultSet::GetBigDecimal(int ColumnIndex) {
  TMX_READ(GetBigDecimal(ColumnIndex, LastWasNull));
}
TBytes TZAbstractCachedResultSet::GetBytes(int ColumnIndex) {
  TMX_READ(GetBytes(ColumnIndex, LastWasNull));
}
TDateTime TZAbstractCachedResultSet::GetDate(int ColumnIndex) {
  TMX_READ(GetDate(ColumnIndex, LastWasNull));
}
TDateTime TZAbstractCachedResultSet::GetTime(int ColumnIndex) {
  TMX_READ(GetTime(ColumnIndex, LastWasNull));
}
TDateTime TZAbstractCachedResultSet::GetTimestamp(int ColumnIndex) {
  TMX_READ(GetTimestamp(ColumnIndex, LastWasNull));
}
Ref<IZBlob> TZAbstractCachedResultSet::GetBlob(int ColumnIndex) {
  TMX_READ(GetBlob(ColumnIndex, LastWasNull));
}

// Unlike the check inside the accessor this one needs no current row, so column settings can be
// reached while the cursor is off the rows. It uses FRowAccessor, so callers run CheckClosed
// first.
void TZAbstractCachedResultSet::CheckColumnIndex(int ColumnIndex) {
  if (ColumnIndex < 1 || ColumnIndex > FRowAccessor->ColumnCount())
    throw EZSQLException(FormatSQLMessage(SColumnIsNotAccessable, ColumnIndex));
}

UnicodeString TZAbstractCachedResultSet::GetDefaultExpression(int ColumnIndex) {
  CheckClosed();
  CheckColumnIndex(ColumnIndex);
  return FRowAccessor->GetColumnDefaultExpression(ColumnIndex);
}

#undef TMX_READ

// ---------------------------------------------------------------------------
// Updaters
// ---------------------------------------------------------------------------

#define TMX_WRITE(Expr)              \
  CheckAvailable();                  \
  FRowAccessor->IsNull(ColumnIndex); \
  PrepareRowForUpdates();            \
  FRowAccessor->Expr

// The updaters share one path. The index is checked before PrepareRowForUpdates, so a wrong one
// does not start an edit. The first write copies the live row to FUpdatedRow, and later ones
// change that copy. Concurrency is not tested here; UpdateRow does it.
void TZAbstractCachedResultSet::UpdateNull(int ColumnIndex) {
  TMX_WRITE(SetNull(ColumnIndex));
}
void TZAbstractCachedResultSet::UpdateBoolean(int ColumnIndex, bool Value) {
  TMX_WRITE(SetBoolean(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateByte(int ColumnIndex, std::uint8_t Value) {
  TMX_WRITE(SetByte(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateShort(int ColumnIndex, std::int8_t Value) {
  TMX_WRITE(SetShort(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateWord(int ColumnIndex, std::uint16_t Value) {
  TMX_WRITE(SetWord(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateSmall(int ColumnIndex, std::int16_t Value) {
  TMX_WRITE(SetSmall(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateUInt(int ColumnIndex, std::uint32_t Value) {
  TMX_WRITE(SetUInt(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateInt(int ColumnIndex, std::int32_t Value) {
  TMX_WRITE(SetInt(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateULong(int ColumnIndex, std::uint64_t Value) {
  TMX_WRITE(SetULong(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateLong(int ColumnIndex, std::int64_t Value) {
  TMX_WRITE(SetLong(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateFloat(int ColumnIndex, float Value) {
  TMX_WRITE(SetFloat(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateDouble(int ColumnIndex, double Value) {
  TMX_WRITE(SetDouble(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateCurrency(int ColumnIndex, Currency Value) {
  TMX_WRITE(SetCurrency(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateBigDecimal(int ColumnIndex, Extended Value) {
  TMX_WRITE(SetBigDecimal(ColumnIndex, Value));
}
// A null pointer is passed on as an empty text, not as NULL; UpdateNull is the way to store NULL.
void TZAbstractCachedResultSet::UpdatePChar(int ColumnIndex, const char16_t* Value) {
  TMX_WRITE(SetString(ColumnIndex, Value != nullptr ? UnicodeString(Value) : UnicodeString()));
}
void TZAbstractCachedResultSet::UpdatePAnsiChar(int ColumnIndex, const char* Value) {
  TMX_WRITE(SetPAnsiChar(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdatePAnsiChar(int ColumnIndex, const char* Value, std::size_t* Len) {
  TMX_WRITE(SetPAnsiChar(ColumnIndex, Value, Len));
}
void TZAbstractCachedResultSet::UpdatePWideChar(int ColumnIndex, const char16_t* Value) {
  // The accessor's setter takes a length, so it is counted here up to the zero unit. A null
  // pointer counts as 0, because measuring it would read through it.
  const std::size_t Len = Value != nullptr ? std::char_traits<char16_t>::length(Value) : 0;
  TMX_WRITE(SetPWideChar(ColumnIndex, Value, &Len));
}
void TZAbstractCachedResultSet::UpdatePWideChar(int ColumnIndex, const char16_t* Value, std::size_t* Len) {
  TMX_WRITE(SetPWideChar(ColumnIndex, Value, Len));
}
void TZAbstractCachedResultSet::UpdateString(int ColumnIndex, const UnicodeString& Value) {
  TMX_WRITE(SetString(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateAnsiString(int ColumnIndex, const AnsiString& Value) {
  TMX_WRITE(SetAnsiString(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateUTF8String(int ColumnIndex, const UTF8String& Value) {
  TMX_WRITE(SetUTF8String(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateRawByteString(int ColumnIndex, const RawByteString& Value) {
  TMX_WRITE(SetRawByteString(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateUnicodeString(int ColumnIndex, const UnicodeString& Value) {
  TMX_WRITE(SetUnicodeString(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateBytes(int ColumnIndex, const TBytes& Value) {
  TMX_WRITE(SetBytes(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateDate(int ColumnIndex, TDateTime Value) {
  TMX_WRITE(SetDate(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateTime(int ColumnIndex, TDateTime Value) {
  TMX_WRITE(SetTime(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateTimestamp(int ColumnIndex, TDateTime Value) {
  TMX_WRITE(SetTimestamp(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateAsciiStream(int ColumnIndex, TStream* Value) {
  TMX_WRITE(SetAsciiStream(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateUnicodeStream(int ColumnIndex, TStream* Value) {
  TMX_WRITE(SetUnicodeStream(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateBinaryStream(int ColumnIndex, TStream* Value) {
  TMX_WRITE(SetBinaryStream(ColumnIndex, Value));
}
void TZAbstractCachedResultSet::UpdateLob(int ColumnIndex, const Ref<IZBlob>& Value) {
  TMX_WRITE(SetBlob(ColumnIndex, Value));
}

#undef TMX_WRITE

// The expression is stored with FNewRowAccessor, the accessor that posting hands to the resolver
// when it calculates the defaults of an inserted row.
void TZAbstractCachedResultSet::UpdateDefaultExpression(int ColumnIndex, const UnicodeString& Value) {
  CheckClosed();
  CheckColumnIndex(ColumnIndex);
  FNewRowAccessor->SetColumnDefaultExpression(ColumnIndex, Value);
}

// ---------------------------------------------------------------------------
// TZCachedResultSet
// ---------------------------------------------------------------------------

namespace {

// Decides in which form strings travel from the source to the rows. They go as 8-bit text only if
// the client code page is ANSI or UTF-8 and string fields are consistently in it; otherwise, or
// when the settings are absent, they go as UTF-16.
bool AssignStringsAsRaw(PZConSettings ConSettings) {
  if (ConSettings == nullptr || ConSettings->ClientCodePage == nullptr) return false;
  const TZCodePage& CP = *ConSettings->ClientCodePage;
  return (CP.Encoding == ceAnsi || CP.Encoding == ceUTF8) && CP.IsStringFieldCPConsistent;
}

}  // namespace

// The resolver is set before Open, which creates a generic one only when it finds none. ResultSet
// must not be null, as its statement is asked for at once.
TZCachedResultSet::TZCachedResultSet(const Ref<IZResultSet>& ResultSet, const UnicodeString& SQL,
                                     const Ref<IZCachedResolver>& Resolver, PZConSettings ConSettings)
    : TZAbstractCachedResultSet(SQL, ResultSet->GetStatement(), ConSettings), FResultSet(ResultSet) {
  FResolver = Resolver;
  FNativeResolver = Resolver;
  FAssignStringsAsRaw = AssignStringsAsRaw(ConSettings);
  TZCachedResultSet::Open();
}

TZCachedResultSet::TZCachedResultSet(const TZColumnInfoList& ColumnsInfo, const Ref<IZResultSet>& ResultSet,
                                     const UnicodeString& SQL, const Ref<IZCachedResolver>& Resolver,
                                     PZConSettings ConSettings)
    : TZAbstractCachedResultSet(SQL, ResultSet->GetStatement(), ConSettings), FResultSet(ResultSet) {
  FResolver = Resolver;
  FNativeResolver = Resolver;
  FAssignStringsAsRaw = AssignStringsAsRaw(ConSettings);
  CopyColumnsInfo(ColumnsInfo, FColumnsInfo);
  // The base Open is called directly because this class's own Open would discard the given columns
  // and rebuild them from the source. The column types must then be taken separately.
  TZAbstractCachedResultSet::Open();
  TakeColumnTypes();
}

// Copies the column types into a flat list for the loop that runs over each copied row. It has to
// be called again whenever FColumnsInfo is rebuilt, or rows would be read with the getters of the
// old columns.
void TZCachedResultSet::TakeColumnTypes() {
  FColumnTypes.clear();
  for (const auto& Info : FColumnsInfo) FColumnTypes.push_back(Info->ColumnType);
}

// Closing happens here because virtual calls made from the base destructor no longer reach the
// overrides of this class, among them the AfterClose that closes the source.
TZCachedResultSet::~TZCachedResultSet() {
  try {
    if (!FClosed) TZCachedResultSet::Close();
  } catch (...) {
  }
}

// The source result set may hold the same statement, so its references are added when it can be
// asked for them.
int TZCachedResultSet::StatementReferences(const IZStatement* Statement) const {
  int Result = TZAbstractCachedResultSet::StatementReferences(Statement);
  if (auto* Source = dynamic_cast<TZAbstractResultSet*>(FResultSet.get()))
    Result += Source->StatementReferences(Statement);
  return Result;
}

// Describes the columns from the metadata of the source, counted from 1, before the base lays out
// the rows from that description.
void TZCachedResultSet::Open() {
  FColumnsInfo.clear();
  Ref<IZResultSetMetadata> Metadata = FResultSet->GetMetaData();
  for (int I = 1; I <= Metadata->GetColumnCount(); ++I) {
    auto Info = std::make_unique<TZColumnInfo>();
    Info->Currency = Metadata->IsCurrency(I);
    Info->Signed = Metadata->IsSigned(I);
    Info->ColumnDisplaySize = Metadata->GetColumnDisplaySize(I);
    Info->ColumnLabel = Metadata->GetColumnLabel(I);
    Info->Precision = Metadata->GetPrecision(I);
    Info->Scale = Metadata->GetScale(I);
    Info->ColumnType = Metadata->GetColumnType(I);
    Info->ColumnCodePage = Metadata->GetColumnCodePage(I);
    FColumnsInfo.push_back(std::move(Info));
  }
  TZAbstractCachedResultSet::Open();
  TakeColumnTypes();
}

// Switches to keeping unmodified rows in the source, so that fetching stores row numbers and
// values are read when asked for. It has no effect once a row is cached or after closing. The
// source must be able to return to earlier rows with MoveAbsolute.
void TZCachedResultSet::ReadUnmodifiedRowsFromSource() {
  if (!FRowsList.empty() || FClosed) return;
  for (const auto& Info : FColumnsInfo)
    switch (Info->ColumnType) {
      case stArray:
      case stDataSet:
      case stAsciiStream:
      case stUnicodeStream:
      case stBinaryStream:
        // A single column of these types leaves the mode off, so every row is copied in full when
        // fetched.
        return;
      default:
        break;
    }
  FReadsSourceRows = true;
}

// The source is closed last, after the cached rows are gone. It is taken out of the member first,
// so FResultSet no longer refers to it while it closes.
void TZCachedResultSet::AfterClose() {
  FSourceRowsRead = 0;
  FSourceRowNo = 0;
  TZAbstractCachedResultSet::AfterClose();
  if (FResultSet) {
    Ref<IZResultSet> Source = std::move(FResultSet);
    Source->Close();
  }
}

// The source is rewound and its counters are zeroed together with dropping the cached rows, so the
// next Fetch starts again at source row 1.
void TZCachedResultSet::ResetCursor() {
  if (FClosed) return;
  if (FResultSet) FResultSet->ResetCursor();
  FSourceRowsRead = 0;
  FSourceRowNo = 0;
  TZAbstractCachedResultSet::ResetCursor();
}

// The columns are described by the source, so there is no answer once it has been released.
Ref<IZResultSetMetadata> TZCachedResultSet::GetMetaData() {
  return FResultSet ? FResultSet->GetMetaData() : Ref<IZResultSetMetadata>();
}

// Rows arrive on demand, so the last row number is known only after everything was fetched. The
// same holds for the three methods below.
bool TZCachedResultSet::IsAfterLast() {
  FetchAll();
  return TZAbstractCachedResultSet::IsAfterLast();
}
void TZCachedResultSet::AfterLast() {
  FetchAll();
  TZAbstractCachedResultSet::AfterLast();
}
bool TZCachedResultSet::IsLast() {
  FetchAll();
  return TZAbstractCachedResultSet::IsLast();
}
bool TZCachedResultSet::Last() {
  FetchAll();
  return TZAbstractCachedResultSet::Last();
}

// Fetches as many rows as the move needs. A target beyond FMaxRows is refused without moving.
bool TZCachedResultSet::MoveAbsolute(int Row) {
  if (FMaxRows > 0 && Row > FMaxRows) return false;
  if (Row < 0) {
    FetchAll();
    // Negative rows count from the end. With 5 rows, -1 becomes 5 and -5 becomes 1; -6 becomes 0,
    // and anything lower is raised to 0, the place before the first row.
    Row = FLastRowNo + Row + 1;
    if (Row < 0) Row = 0;
  } else {
    while (FLastRowNo < Row && Fetch()) {
    }
  }
  return TZAbstractCachedResultSet::MoveAbsolute(Row);
}

// Copies a string in the form chosen by FAssignStringsAsRaw, which avoids a conversion on the way.
// A NULL is not handled here: CopyCurrentSourceRow asks WasNull afterwards and sets it.
void TZCachedResultSet::StringFieldAssignFromResultSet(int ColumnIndex) {
  std::size_t Len = 0;
  if (FAssignStringsAsRaw) {
    const char* P = FResultSet->GetPAnsiChar(ColumnIndex, Len);
    FRowAccessor->SetPAnsiChar(ColumnIndex, P, &Len);
  } else {
    const char16_t* P = FResultSet->GetPWideChar(ColumnIndex, Len);
    FRowAccessor->SetPWideChar(ColumnIndex, P, &Len);
  }
}

// A decimal is kept as the exact text its source reads, every digit.
// Text that is no number (SQLite keeps any text in a numeric column) is
// flagged like a value the row cannot hold: the row is fetched, and only a
// read of that value raises.
void TZCachedResultSet::DecimalFieldAssignFromResultSet(int ColumnIndex) {
  std::size_t Len = 0;
  const char* P = FResultSet->GetPAnsiChar(ColumnIndex, Len);
  // A source answers no text for a NULL, which is no number to keep.
  if (P == nullptr) return FRowAccessor->SetNull(ColumnIndex);
  try {
    FRowAccessor->SetPAnsiChar(ColumnIndex, P, &Len);
  } catch (const EZValueNotHeld&) {
    FRowAccessor->SetValueNotHeld(ColumnIndex);
  }
}

// Reads one more row from the source and appends it to the cache. The result tells whether the
// source had a row, not whether one was kept. The reader's current buffer is the same afterwards,
// also after an exception.
bool TZCachedResultSet::Fetch() {
  if (!FResultSet || FClosed) return false;
  // Rows read from the source may have moved it since its last row read.
  if (FReadsSourceRows && FSourceRowNo != FSourceRowsRead) {
    // Next continues from wherever the source stands. If 10 rows were fetched and a getter went
    // back to row 3, the source returns to row 10 first, so that Next gives row 11 and not row 4
    // again.
    FResultSet->MoveAbsolute(FSourceRowsRead);
    FSourceRowNo = FSourceRowsRead;
  }
  const bool Result = FResultSet->Next();
  // Past its last row the source stands on no row.
  FSourceRowNo = Result ? ++FSourceRowsRead : FSourceRowsRead + 1;
  // Rows beyond FMaxRows are read from the source but not kept. With a limit of 2 the third call
  // still returns true and adds nothing, so FetchAll runs to the end of the source.
  if (!Result || (FMaxRows >= 1 && FLastRowNo >= FMaxRows)) return Result;
  if (FReadsSourceRows) {
    AddSourceRow(FSourceRowNo);
    FLastRowNo = static_cast<int>(FRowsList.size());
    return Result;
  }
  PZRowBuffer Saved = FRowAccessor->RowBuffer();
  PZRowBuffer Row = FRowAccessor->AllocBuffer();
  FRowAccessor->SetRowBuffer(Row);
  // The row enters FRowsList only when complete. If a column raises, its buffer is freed and the
  // accessor is set back, so no half-filled row is left behind.
  try {
    Row->Index = GetNextRowIndex();
    Row->UpdateType = utUnmodified;
    CopyCurrentSourceRow();
  } catch (...) {
    FRowAccessor->DisposeBuffer(Row);
    FRowAccessor->SetRowBuffer(Saved);
    throw;
  }
  FRowsList.push_back(Row);
  FLastRowNo = static_cast<int>(FRowsList.size());
  FRowAccessor->SetRowBuffer(Saved);
  return Result;
}

void TZCachedResultSet::PositionSource(int SourceRowNo) {
  if (FSourceRowNo == SourceRowNo) return;
  // The position counts as unknown until the move succeeds. After a failure the 0 matches no
  // source row, so the next read moves again instead of trusting a stale number.
  FSourceRowNo = 0;
  if (!FResultSet || !FResultSet->MoveAbsolute(SourceRowNo)) throw EZSQLException(SRowDataIsNotAvailable);
  FSourceRowNo = SourceRowNo;
}

void TZCachedResultSet::CopySourceRow(int SourceRowNo, PZRowBuffer Row) {
  // Done before the buffers are swapped, so a failed move needs nothing undone.
  PositionSource(SourceRowNo);
  PZRowBuffer Saved = FRowAccessor->RowBuffer();
  FRowAccessor->SetRowBuffer(Row);
  try {
    CopyCurrentSourceRow();
  } catch (...) {
    FRowAccessor->SetRowBuffer(Saved);
    throw;
  }
  FRowAccessor->SetRowBuffer(Saved);
}

// Each column is read by the getter of its own type; the getter's NULL
// (WasNull) covers values the source reads as NULL, such as a zero date.
void TZCachedResultSet::CopyCurrentSourceRow() {
  IZResultSet* Src = FResultSet.get();
  TZRowAccessor* A = FRowAccessor.get();
  for (int I = 1; I <= static_cast<int>(FColumnTypes.size()); ++I) {
    switch (FColumnTypes[static_cast<std::size_t>(I - 1)]) {
      case stBoolean:
        A->SetBoolean(I, Src->GetBoolean(I));
        break;
      case stByte:
        A->SetByte(I, Src->GetByte(I));
        break;
      case stShort:
        A->SetShort(I, Src->GetShort(I));
        break;
      case stWord:
        A->SetWord(I, Src->GetWord(I));
        break;
      case stSmall:
        A->SetSmall(I, Src->GetSmall(I));
        break;
      case stLongWord:
        A->SetUInt(I, Src->GetUInt(I));
        break;
      case stInteger:
        A->SetInt(I, Src->GetInt(I));
        break;
      case stULong:
        A->SetULong(I, Src->GetULong(I));
        break;
      case stLong:
        A->SetLong(I, Src->GetLong(I));
        break;
      case stFloat:
        A->SetFloat(I, Src->GetFloat(I));
        break;
      case stDouble:
        A->SetDouble(I, Src->GetDouble(I));
        break;
      case stCurrency:
      case stDate:
      case stTime:
      case stTimestamp:
        // When the value was flagged, the NULL test at the end of the loop is skipped, because
        // SetNull would clear the flag and turn an unreadable value into a NULL.
        if (!CopyHeldSourceValue(I, FColumnTypes[static_cast<std::size_t>(I - 1)])) continue;
        break;
      case stBigDecimal:
        DecimalFieldAssignFromResultSet(I);
        break;
      case stString:
      case stUnicodeString:
        StringFieldAssignFromResultSet(I);
        break;
      case stBytes:
      case stGUID:
        A->SetBytes(I, Src->GetBytes(I));
        break;
      case stDataSet:
        A->SetDataSet(I, Src->GetDataSet(I));
        break;
      case stAsciiStream:
      case stUnicodeStream:
      case stBinaryStream:
        A->SetBlob(I, Src->GetBlob(I));
        break;
      default:
        // No getter was called for this column, so WasNull would still speak of the column before
        // it.
        continue;
    }
    // Must directly follow the column's getter, since WasNull reports on the last value read. The
    // setter above has stored whatever the getter returned for NULL, and this replaces it.
    if (Src->WasNull()) A->SetNull(I);
  }
}

// A value the source cannot read (a PostgreSQL money beyond the currency
// range, a date past the year 9999) is flagged in the row instead of failing
// the fetch: the other rows and columns read as usual, and a read of that
// value raises. False when flagged.
bool TZCachedResultSet::CopyHeldSourceValue(int ColumnIndex, TZSQLType Type) {
  IZResultSet* Src = FResultSet.get();
  TZRowAccessor* A = FRowAccessor.get();
  try {
    switch (Type) {
      case stCurrency:
        A->SetCurrency(ColumnIndex, Src->GetCurrency(ColumnIndex));
        break;
      case stDate:
        A->SetDate(ColumnIndex, Src->GetDate(ColumnIndex));
        break;
      case stTime:
        A->SetTime(ColumnIndex, Src->GetTime(ColumnIndex));
        break;
      // The caller passes four types, so what remains here is stTimestamp.
      default:
        A->SetTimestamp(ColumnIndex, Src->GetTimestamp(ColumnIndex));
        break;
    }
  } catch (const EZValueNotHeld& E) {
    // The day count that came with the error is kept in the row, so it can be given again when the
    // flagged value is read.
    A->SetValueNotHeld(ColumnIndex, E.KeptDays);
    return false;
  }
  return true;
}

void TZCachedResultSet::FetchAll() {
  while (Fetch()) {
  }
}

// ---------------------------------------------------------------------------
// Direct reads of rows kept by the source
// ---------------------------------------------------------------------------

// A decimal's text is the source's own, as its copy would keep it.
bool TZCachedResultSet::ReadsSourceText(int ColumnIndex, bool Raw) {
  return (Raw && ReadsSourceAs(ColumnIndex, stBigDecimal)) ||
         (Raw == FAssignStringsAsRaw &&
          (ReadsSourceAs(ColumnIndex, stString) || ReadsSourceAs(ColumnIndex, stUnicodeString)));
}

const char* TZCachedResultSet::GetPAnsiChar(int ColumnIndex, std::size_t& Len) {
  if (!ReadsSourceText(ColumnIndex, true)) return TZAbstractCachedResultSet::GetPAnsiChar(ColumnIndex, Len);
  const char* P = FResultSet->GetPAnsiChar(ColumnIndex, Len);
  LastWasNull = FResultSet->WasNull();
  if (LastWasNull) Len = 0;
  // NULL gives a null pointer with length 0. A present value for which the source returns no
  // pointer gives the empty string instead, so callers can tell the two apart by the pointer
  // alone.
  return LastWasNull ? nullptr : P != nullptr ? P : PEmptyAnsiString;
}

// The UTF-16 counterpart of GetPAnsiChar, with the same answers for NULL and for an empty text.
const char16_t* TZCachedResultSet::GetPWideChar(int ColumnIndex, std::size_t& Len) {
  if (!ReadsSourceText(ColumnIndex, false)) return TZAbstractCachedResultSet::GetPWideChar(ColumnIndex, Len);
  const char16_t* P = FResultSet->GetPWideChar(ColumnIndex, Len);
  LastWasNull = FResultSet->WasNull();
  if (LastWasNull) Len = 0;
  return LastWasNull ? nullptr : P != nullptr ? P : PEmptyUnicodeString;
}

// Reads straight from the source when ReadsSourceAs allows it for the column's own type, and
// otherwise through the cached row, which also does the conversions. Adjust gives the value the
// form the row would have stored, so both ways answer alike.
#define TMX_READ_SOURCE(Type, Getter, Adjust)                                             \
  if (!ReadsSourceAs(ColumnIndex, Type)) return TZAbstractCachedResultSet::Getter(ColumnIndex); \
  return SourceValue(Adjust(FResultSet->Getter(ColumnIndex)))

namespace {

// Stands in as Adjust for types that need no change.
template <class T>
T Same(T Value) {
  return Value;
}
// What a date column keeps of a date-time (a time column keeps its
// duration, as the row does).
TDateTime DayOf(TDateTime Value) {
  // Cuts toward zero: 45000.75 becomes 45000 and -1.25 becomes -1.
  return std::trunc(Value);
}

}  // namespace

// Each getter below names the one column type it may read directly. GetInt on an stLong column,
// for example, takes the way through the row, where the accessor converts the value.
bool TZCachedResultSet::GetBoolean(int ColumnIndex) {
  TMX_READ_SOURCE(stBoolean, GetBoolean, Same);
}
std::uint8_t TZCachedResultSet::GetByte(int ColumnIndex) {
  TMX_READ_SOURCE(stByte, GetByte, Same);
}
std::int8_t TZCachedResultSet::GetShort(int ColumnIndex) {
  TMX_READ_SOURCE(stShort, GetShort, Same);
}
std::uint16_t TZCachedResultSet::GetWord(int ColumnIndex) {
  TMX_READ_SOURCE(stWord, GetWord, Same);
}
std::int16_t TZCachedResultSet::GetSmall(int ColumnIndex) {
  TMX_READ_SOURCE(stSmall, GetSmall, Same);
}
std::uint32_t TZCachedResultSet::GetUInt(int ColumnIndex) {
  TMX_READ_SOURCE(stLongWord, GetUInt, Same);
}
std::int32_t TZCachedResultSet::GetInt(int ColumnIndex) {
  TMX_READ_SOURCE(stInteger, GetInt, Same);
}
std::uint64_t TZCachedResultSet::GetULong(int ColumnIndex) {
  TMX_READ_SOURCE(stULong, GetULong, Same);
}
std::int64_t TZCachedResultSet::GetLong(int ColumnIndex) {
  TMX_READ_SOURCE(stLong, GetLong, Same);
}
float TZCachedResultSet::GetFloat(int ColumnIndex) {
  TMX_READ_SOURCE(stFloat, GetFloat, Same);
}
double TZCachedResultSet::GetDouble(int ColumnIndex) {
  TMX_READ_SOURCE(stDouble, GetDouble, Same);
}
Currency TZCachedResultSet::GetCurrency(int ColumnIndex) {
  TMX_READ_SOURCE(stCurrency, GetCurrency, Same);
}
Extended TZCachedResultSet::GetBigDecimal(int ColumnIndex) {
  TMX_READ_SOURCE(stBigDecimal, GetBigDecimal, Same);
}
// An stGUID column is also copied as bytes when a row is cached, but it is not read directly here;
// it goes through the row.
TBytes TZCachedResultSet::GetBytes(int ColumnIndex) {
  TMX_READ_SOURCE(stBytes, GetBytes, Same);
}
TDateTime TZCachedResultSet::GetDate(int ColumnIndex) {
  // The source may return a time of day along with the date, so DayOf removes it.
  TMX_READ_SOURCE(stDate, GetDate, DayOf);
}
TDateTime TZCachedResultSet::GetTime(int ColumnIndex) {
  TMX_READ_SOURCE(stTime, GetTime, Same);
}
TDateTime TZCachedResultSet::GetTimestamp(int ColumnIndex) {
  TMX_READ_SOURCE(stTimestamp, GetTimestamp, Same);
}

#undef TMX_READ_SOURCE

}  // namespace tmx
