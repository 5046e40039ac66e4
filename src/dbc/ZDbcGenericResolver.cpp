/*
 * Turns a changed row of a cached result set into an INSERT, UPDATE or DELETE with bound
 * parameters and, unless the count check is switched off, insists that one row was reached.
 * PostUpdates has the Define methods choose the columns, the Form methods write the text while
 * they trim and extend the same parameter list, and FillStatement bind that list by position. The
 * where columns and the primary key are kept from row to row until the metadata's cache generation
 * moves. FormWhereClause leaves FWhereIsUnique behind for ExecuteReachingOneRow, so composing has
 * to come before executing. CalculateDefaults works apart from this and fills null columns from a
 * SELECT of their default expressions.
 */
#include "src/dbc/ZDbcGenericResolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/core/ZEncoding.h"
#include "src/core/ZFunctionsDateTime.h"
#include "src/core/ZMessages.h"
#include "src/core/ZSelectSchema.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcDecimalText.h"
#include "src/dbc/ZDbcIntegerConversion.h"
#include "src/dbc/ZDbcSQLLiterals.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

// Changes a to z alone, so the result depends on no locale. S is a copy; the caller's string stays
// as it was.
UnicodeString ToUpperAscii(UnicodeString S) {
  for (char16_t& C : S)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
  return S;
}

// The large-object types, which CheckKeyColumn keeps out of a condition over all columns.
bool IsLob(TZSQLType T) {
  return T == stAsciiStream || T == stUnicodeStream || T == stBinaryStream;
}

}  // namespace

// Shares ownership of the metadata: with Counted true, FMetadataHolder keeps it alive for as long
// as the resolver lives.
TZGenericCachedResolver::TZGenericCachedResolver(const Ref<IZStatement>& Statement,
                                                 const Ref<IZResultSetMetadata>& Metadata)
    : TZGenericCachedResolver(Statement, Metadata.get(), true) {}

// Keeps the metadata as a bare pointer without a reference. MetadataGone has to be called before
// that metadata is destroyed, or FMetadata would dangle.
Ref<TZGenericCachedResolver> TZGenericCachedResolver::CreateForOwner(const Ref<IZStatement>& Statement,
                                                                     IZResultSetMetadata* OwnMetadata) {
  return Ref<TZGenericCachedResolver>::Adopt(new TZGenericCachedResolver(Statement, OwnMetadata, false));
}

TZGenericCachedResolver::TZGenericCachedResolver(const Ref<IZStatement>& Statement,
                                                 IZResultSetMetadata* Metadata, bool Counted)
    : FStatement(Statement), FMetadata(Metadata) {
  // The holder is also the mark of a counted resolver: MetadataGone does nothing while it is set.
  if (Counted) FMetadataHolder = Metadata;
  FConnection = Statement->GetConnection();
  FDatabaseMetadata = FConnection->GetMetadata();
  FIdentifierConvertor = FDatabaseMetadata->GetIdentifierConvertor();
  // These three options are read once, here; changing the statement's parameters later does not
  // reach a resolver that exists already.
  FCalcDefaults = StrToBoolEx(DefineStatementParameter(Statement.get(), u"defaults", u"true"));
  FUpdateAll = ToUpperAscii(DefineStatementParameter(Statement.get(), u"update", u"changed")) == u"ALL";
  FWhereAll = ToUpperAscii(DefineStatementParameter(Statement.get(), u"where", u"keyonly")) == u"ALL";
}

// Takes effect for the very metadata this resolver points to, and just when it holds no reference
// to it. From then on CheckMetadata throws where a dead pointer would have been followed.
void TZGenericCachedResolver::MetadataGone(const IZResultSetMetadata* Metadata) {
  if (FMetadata == Metadata && !FMetadataHolder) FMetadata = nullptr;
}

// Called first by PostUpdates, CalculateDefaults and RefreshCurrentRow, because the methods behind
// them use FMetadata without a test of their own.
void TZGenericCachedResolver::CheckMetadata() const {
  if (FMetadata == nullptr) throw EZSQLException("The result set of this resolver is closed");
}

// An exception that leaves a destructor ends the program, so a failing Close is swallowed and the
// remaining statements still get their turn.
TZGenericCachedResolver::~TZGenericCachedResolver() {
  auto CloseQuietly = [](Ref<IZPreparedStatement>& S) {
    if (!S) return;
    try {
      S->Close();
    } catch (...) {
    }
    S.reset();
  };
  CloseQuietly(InsertStatement);
  CloseQuietly(UpdateStatement);
  CloseQuietly(DeleteStatement);
  if (FControlStatement) {
    try {
      FControlStatement->Close();
    } catch (...) {
    }
    FControlStatement.reset();
  }
  // The latest UPDATE and DELETE statements are in this map as well, so Close reaches them a
  // second time through the map's own reference.
  for (auto& Entry : FStatements) CloseQuietly(Entry.second);
  FStatements.clear();
  FMetadataHolder.reset();
  FDatabaseMetadata.reset();
}

// ---------------------------------------------------------------------------
// Names and column sets
// ---------------------------------------------------------------------------

void TZGenericCachedResolver::CopyResolveParameters(const TZResolverParameters& FromList,
                                                    TZResolverParameters& ToList) {
  // Appends and does not clear: an UPDATE's list holds its SET entries first and the where entries
  // behind them, in the order of the question marks. Unnamed columns are skipped, and
  // FormWhereClause relies on that when it counts back from the end. The default expression is not
  // carried over.
  for (const TZResolverParameter& P : FromList) {
    if (P.ColumnName.empty()) continue;
    ToList.push_back({P.ColumnIndex, P.ColumnName, P.ColumnType, P.NewValue, UnicodeString()});
  }
}

// Schema and catalog are put in front only where the server takes them in data manipulation:
// catalog C, schema S and table T give C.S.T, or S.T when catalogs are not supported, each part
// passed through Quote. An empty table gives an empty name even when a schema is known, which
// DefineTableName takes as a column of no table.
UnicodeString TZGenericCachedResolver::ComposeFullTableName(const UnicodeString& Catalog,
                                                            const UnicodeString& Schema,
                                                            const UnicodeString& Table) {
  if (Table.empty()) return UnicodeString();
  UnicodeString Result = FIdentifierConvertor->Quote(Table);
  Ref<IZDatabaseInfo> Info = FDatabaseMetadata->GetDatabaseInfo();
  if (!Schema.empty() && Info->SupportsSchemasInDataManipulation())
    Result = FIdentifierConvertor->Quote(Schema) + u"." + Result;
  if (!Catalog.empty() && Info->SupportsCatalogsInDataManipulation())
    Result = FIdentifierConvertor->Quote(Catalog) + u"." + Result;
  return Result;
}

// Finds the one table the query may be written back to. Columns without a table are passed over,
// so T, none, T gives T; a second, different name (a join) is refused, and so is a query in which
// no column has a table.
UnicodeString TZGenericCachedResolver::DefineTableName() {
  UnicodeString Result;
  for (int I = 1; I <= FMetadata->GetColumnCount(); ++I) {
    const UnicodeString Name = ComposeFullTableName(FMetadata->GetCatalogName(I), FMetadata->GetSchemaName(I),
                                                    FMetadata->GetTableName(I));
    if (Name.empty()) continue;
    if (Result.empty())
      Result = Name;
    else if (Result != Name)
      throw EZSQLException(SCanNotUpdateComplexQuery);
  }
  if (Result.empty()) throw EZSQLException(SCanNotUpdateThisQueryType);
  return Result;
}

// A column without a table or without a name, such as an expression, is not written, whatever
// IsWritable answers for it.
bool TZGenericCachedResolver::WritableColumnOfTable(int I) {
  return !FMetadata->GetTableName(I).empty() && !FMetadata->GetColumnName(I).empty() &&
         FMetadata->IsWritable(I);
}

void TZGenericCachedResolver::DefineInsertColumns(TZResolverParameters& Columns) {
  // The list depends on the metadata alone and so is built once. A flag marks it as built instead
  // of a test for emptiness, so a query without writable columns is not scanned again for each
  // row.
  if (!FInsertColumnsDefined) {
    for (int I = 1; I <= FMetadata->GetColumnCount(); ++I)
      if (WritableColumnOfTable(I))
        FInsertColumns.push_back({I, FMetadata->GetColumnName(I), FMetadata->GetColumnType(I), true, {}});
    FInsertColumnsDefined = true;
  }
  CopyResolveParameters(FInsertColumns, Columns);
}

void TZGenericCachedResolver::DefineUpdateColumns(TZResolverParameters& Columns,
                                                  TZRowAccessor* OldRowAccessor,
                                                  TZRowAccessor* NewRowAccessor) {
  // A value the row could not hold on either side was left as it was read:
  // it is not written back, whichever columns are.
  const auto LeftAsRead = [&](int I) {
    return OldRowAccessor->IsValueNotHeld(I) && NewRowAccessor->IsValueNotHeld(I);
  };
  // With the "update" option at "all", each writable column is written, changed or not. The list
  // of these is built once, since it depends on the metadata alone.
  if (FUpdateAll) {
    if (!FUpdateColumnsDefined) {
      for (int I = 1; I <= FMetadata->GetColumnCount(); ++I)
        if (WritableColumnOfTable(I))
          FUpdateColumns.push_back({I, FMetadata->GetColumnName(I), FMetadata->GetColumnType(I), true, {}});
      FUpdateColumnsDefined = true;
    }
    // Filtering starts behind whatever Columns held before. It works on the copy and not on
    // FUpdateColumns, because the next row may well hold the value that this one does not.
    const std::size_t First = Columns.size();
    CopyResolveParameters(FUpdateColumns, Columns);
    Columns.erase(std::remove_if(Columns.begin() + static_cast<std::ptrdiff_t>(First), Columns.end(),
                                 [&](const TZResolverParameter& P) { return LeftAsRead(P.ColumnIndex); }),
                  Columns.end());
    return;
  }
  // Only the columns whose value changed, so unchanged large values are not
  // sent again.
  for (int I = 1; I <= FMetadata->GetColumnCount(); ++I) {
    if (!WritableColumnOfTable(I) || LeftAsRead(I)) continue;
    // A value written over one the row could not hold (or the other way) is
    // a change: the two are never compared.
    if (OldRowAccessor->IsValueNotHeld(I) != NewRowAccessor->IsValueNotHeld(I)) {
      Columns.push_back({I, FMetadata->GetColumnName(I), FMetadata->GetColumnType(I), true, {}});
      continue;
    }
    const int Diff = OldRowAccessor->CompareBuffer(OldRowAccessor->RowBuffer(), NewRowAccessor->RowBuffer(),
                                                   I, NewRowAccessor->GetCompareFunc(I, ckEquals));
    // A row in which nothing changed leaves Columns empty; FormUpdateStatement then gives no text
    // and PostUpdates sends nothing.
    if (Diff != 0 || ZeroSignChanged(I, OldRowAccessor, NewRowAccessor)) Columns.push_back({I, FMetadata->GetColumnName(I), FMetadata->GetColumnType(I), true, {}});
  }
}

// -0 and 0 compare equal, but a 0 typed over a -0 (or the other way) is a
// change the server must be given: it keeps the sign.
bool TZGenericCachedResolver::ZeroSignChanged(int I, TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor) {
  const TZSQLType T = FMetadata->GetColumnType(I);
  // Just the two binary floating types are looked at for a signed zero; for the others the
  // comparison above has the last word.
  if (T != stFloat && T != stDouble) return false;
  bool OldNull = false, NewNull = false;
  const double Old = OldRowAccessor->GetDouble(I, OldNull), New = NewRowAccessor->GetDouble(I, NewNull);
  // The sign has to be read with signbit, since -0.0 == 0.0 is true: an old -0.0 and a new 0.0
  // give true here, two equal zeros give false. A null on either side is no matter of signs and is
  // left to CompareBuffer.
  return !OldNull && !NewNull && Old == 0 && New == 0 && std::signbit(Old) != std::signbit(New);
}

// Whether a column may stand in a condition over all columns: it needs a table and a name, has to
// be searchable, and must be neither of unknown type nor a large object, which many servers refuse
// to compare with "=".
bool TZGenericCachedResolver::CheckKeyColumn(int I) {
  const TZSQLType T = FMetadata->GetColumnType(I);
  return !FMetadata->GetTableName(I).empty() && !FMetadata->GetColumnName(I).empty() &&
         FMetadata->IsSearchable(I) && T != stUnknown && !IsLob(T);
}

// Fills FWhereColumns on the first call and merely copies it on later ones, until
// ForgetKeyOfChangedTable empties it. NewValue is false in these entries, so FillStatement binds
// them from the old row.
void TZGenericCachedResolver::DefineWhereAllColumns(TZResolverParameters& Columns, bool IgnoreKeyColumn) {
  if (!FWhereColumns.empty()) {
    CopyResolveParameters(FWhereColumns, Columns);
    return;
  }
  for (int I = 1; I <= FMetadata->GetColumnCount(); ++I)
    if (IgnoreKeyColumn || CheckKeyColumn(I))
      FWhereColumns.push_back({I, FMetadata->GetColumnName(I), FMetadata->GetColumnType(I), false, {}});
  // When no column passes CheckKeyColumn, one more pass takes them all. It cannot call itself
  // again, because this test needs IgnoreKeyColumn to be false. Unnamed columns that get in this
  // way are skipped by CopyResolveParameters and by FormWhereClause alike.
  if (FWhereColumns.empty() && !IgnoreKeyColumn) {
    DefineWhereAllColumns(Columns, true);
    return;
  }
  FWhereColumnsDefined = true;
  CopyResolveParameters(FWhereColumns, Columns);
}

// Gives the key's columns by their positions in the result set, asked from the catalog once and
// remembered. An empty list means that no key can be used: the table has none, the catalog gave no
// answer, or the query does not select each column of it.
const TZResolverParameters& TZGenericCachedResolver::PrimaryKeyColumns() {
  if (FPrimaryKeyKnown) return FPrimaryKey;
  // Set ahead of the early return below, so that an empty answer is remembered too and the catalog
  // is not asked again for each row.
  FPrimaryKeyKnown = true;
  UnicodeString Table, Schema, Catalog;
  // The first column that has a table stands for the whole query; DefineWhereKeyColumns has called
  // DefineTableName before, which refuses a query over several tables.
  for (int I = 1; I <= FMetadata->GetColumnCount(); ++I) {
    if (FMetadata->GetTableName(I).empty()) continue;
    Table = FMetadata->GetTableName(I);
    Schema = FMetadata->GetSchemaName(I);
    Catalog = FMetadata->GetCatalogName(I);
    break;
  }
  Ref<IZResultSet> Keys = FDatabaseMetadata->GetPrimaryKeys(FIdentifierConvertor->Quote(Catalog),
                                                            FIdentifierConvertor->Quote(Schema),
                                                            FIdentifierConvertor->Quote(Table));
  if (!Keys) return FPrimaryKey;
  Keys->BeforeFirst();
  while (Keys->Next()) {
    const UnicodeString KeyColumn = Keys->GetString(4);
    int Found = 0;
    for (int I = 1; I <= FMetadata->GetColumnCount() && Found == 0; ++I)
      if (FMetadata->GetTableName(I) == Table && FMetadata->GetColumnName(I) == KeyColumn) Found = I;
    // Part of a key does not find one row: with a key of (A, B) and only A selected, several rows
    // may share the same A. The columns gathered so far are dropped, and the where falls back to
    // all columns.
    if (Found == 0) {
      FPrimaryKey.clear();
      break;
    }
    // The type can stay unknown, because FillStatement and MomentWindow take a column's type from
    // FMetadata and not from this entry.
    FPrimaryKey.push_back({Found, KeyColumn, stUnknown, false, {}});
  }
  return FPrimaryKey;
}

bool TZGenericCachedResolver::IsPrimaryKeyColumn(int ColumnIndex) {
  const TZResolverParameters& Key = PrimaryKeyColumns();
  return std::any_of(Key.begin(), Key.end(), [&](const TZResolverParameter& K) { return K.ColumnIndex == ColumnIndex; });
}

// The key is the one the connection knows now: a table made again or
// altered through the connection (its catalog answers forgotten) is asked
// for its key again.
void TZGenericCachedResolver::ForgetKeyOfChangedTable() {
  const unsigned Generation = FDatabaseMetadata->GetCacheGeneration();
  if (Generation == FKeyGeneration) return;
  FKeyGeneration = Generation;
  FPrimaryKey.clear();
  FPrimaryKeyKnown = false;
  // The where columns may be a copy of the old key, so they go along with it and
  // DefineWhereKeyColumns chooses again. The insert and update lists come from FMetadata and stay.
  FWhereColumns.clear();
  FWhereColumnsDefined = false;
  FWhereIsPrimaryKey = false;
}

// Appends the where columns to Columns: the primary key, or all comparable columns when the
// "where" option is "all" or no key can be used. It has to run before FormWhereClause, which goes
// through FWhereColumns and expects their entries at the end of Columns.
void TZGenericCachedResolver::DefineWhereKeyColumns(TZResolverParameters& Columns) {
  ForgetKeyOfChangedTable();
  if (!FWhereColumnsDefined) {
    // Called for its check alone: it throws for a query of several tables, or of none, before a
    // key is asked for.
    DefineTableName();
    if (!FWhereAll) {
      FWhereColumns = PrimaryKeyColumns();
      FWhereIsPrimaryKey = !FWhereColumns.empty();
    }
    // Without a key the flag stays false here; DefineWhereAllColumns sets it once it has filled
    // the list.
    FWhereColumnsDefined = !FWhereColumns.empty();
  }
  if (FWhereColumns.empty())
    DefineWhereAllColumns(Columns, false);
  else
    CopyResolveParameters(FWhereColumns, Columns);
}

// Gathers the columns that are still null and have a default expression; the row accessor's own
// expression goes before the one in the metadata. Columns without either are left out, so the
// SELECT made from this list has one expression for each entry, in the same order.
void TZGenericCachedResolver::DefineCalcColumns(TZResolverParameters& Columns, TZRowAccessor* RowAccessor) {
  for (int I = 1; I <= FMetadata->GetColumnCount(); ++I) {
    if (!RowAccessor->IsNull(I) || FMetadata->GetTableName(I).empty()) continue;
    UnicodeString Default = RowAccessor->GetColumnDefaultExpression(I);
    if (Default.empty()) Default = FMetadata->GetDefaultValue(I);
    if (Default.empty()) continue;
    Columns.push_back({I, FMetadata->GetColumnName(I), FMetadata->GetColumnType(I), true, Default});
  }
}

// ---------------------------------------------------------------------------
// Statement texts
// ---------------------------------------------------------------------------

UnicodeString TZGenericCachedResolver::FormWhereClause(TZResolverParameters& Columns,
                                                       TZRowAccessor* OldRowAccessor) {
  // The where parameters are the last entries of Columns, one per named
  // where column (unnamed ones have no parameter and no condition).
  std::size_t Named = 0;
  for (const TZResolverParameter& W : FWhereColumns)
    if (!W.ColumnName.empty()) ++Named;
  // Three SET columns and two named where columns make five entries, so Pos starts at 5 - 2 = 3,
  // the first where entry. From here on Pos has to point at the entry of the column being looked
  // at, or values would be bound to the wrong question marks.
  std::size_t Pos = Columns.size() - Named;
  // Takes out the parameter of a condition that has no question mark. Pos is not moved afterwards,
  // since the next column's entry slides into its place.
  const auto Drop = [&] { Columns.erase(Columns.begin() + static_cast<std::ptrdiff_t>(Pos)); };
  // Begins with the best case, a where over the primary key, and is taken back below by each
  // condition that could match more than one value.
  FWhereIsUnique = FWhereIsPrimaryKey && !FWhereAll;
  UnicodeString Condition;
  const auto Add = [&](const UnicodeString& Part) { Condition += (Condition.empty() ? u"" : u" AND ") + Part; };
  // Values the row does not hold and the server has no text of: each may
  // stay out only beside the whole primary key, each key column compared
  // for equality.
  std::vector<const TZResolverParameter*> Unfound;
  std::vector<int>& Inexact = FInexactWhereColumns;
  // The list is a member and still holds the columns of the row composed before.
  Inexact.clear();
  for (const TZResolverParameter& W : FWhereColumns) {
    if (W.ColumnName.empty()) continue;
    const UnicodeString Name = FIdentifierConvertor->Quote(W.ColumnName);
    if (OldRowAccessor->IsValueNotHeld(W.ColumnIndex)) {
      // An empty answer means that no condition can be formed for the value. Whether that is
      // tolerable is decided after the loop, because key columns may still follow.
      const UnicodeString Found = FormNotHeldCondition(W, Name, OldRowAccessor);
      if (Found.empty())
        Unfound.push_back(&W);
      else
        Add(Found);
      Drop();
    } else if (OldRowAccessor->IsNull(W.ColumnIndex)) {
      // In SQL a comparison with NULL by "=" is never true, so this condition is text without a
      // parameter. Several rows may be null in the column, and so the where no longer counts as
      // unique.
      Add(FormNullCondition(W, Name));
      Drop();
      FWhereIsUnique = false;
      Inexact.push_back(W.ColumnIndex);
    } else if (const TMomentWindow Window = MomentWindow(W.ColumnIndex, OldRowAccessor);
               Window != TMomentWindow::Exact) {
      // The row holds the moment's whole milliseconds; the server may keep
      // microseconds: the moment is the one within a millisecond either way
      // (in the last millisecond of a day no time of day lies above it).
      Columns[Pos].ShiftMs = -1;
      // A held 12:00:00.123 is looked for above 12:00:00.122 and below 12:00:00.124, which finds a
      // server's 12:00:00.123456. The upper bound's parameter goes directly behind the lower one,
      // as its question mark does; Pos is moved once here and once more below, past both.
      if (Window == TMomentWindow::Around) {
        Add(u"(" + Name + u">? AND " + Name + u"<?)");
        TZResolverParameter Upper = Columns[Pos];
        Upper.ShiftMs = 1;
        Columns.insert(Columns.begin() + static_cast<std::ptrdiff_t>(Pos) + 1, Upper);
        ++Pos;
      } else {
        Add(Name + u">?");
      }
      ++Pos;
      FWhereIsUnique = false;
      Inexact.push_back(W.ColumnIndex);
    } else {
      // Exact is an answer of FormValueCondition: false says that the comparison may match other
      // values too, which costs the where its uniqueness.
      bool Exact = true;
      Add(FormValueCondition(W, Name, Exact));
      if (!Exact) {
        FWhereIsUnique = false;
        Inexact.push_back(W.ColumnIndex);
      }
      ++Pos;
    }
  }
  if (!Unfound.empty()) {
    // With key ID and a column X the row does not hold, ID=? finds the row and X can stay out. If
    // ID is itself the value not held, or was compared as a null, within a window or inexactly,
    // the row is refused before anything runs.
    const bool KeyFindsTheRow = WhereHoldsPrimaryKey() && std::none_of(Inexact.begin(), Inexact.end(),
                                                                        [&](int C) { return IsPrimaryKeyColumn(C); });
    for (const TZResolverParameter* W : Unfound)
      if (!KeyFindsTheRow || IsPrimaryKeyColumn(W->ColumnIndex)) RaiseValueNotComparable(W->ColumnName);
  }
  return Condition.empty() ? UnicodeString() : u" WHERE " + Condition;
}

// Differs from FWhereIsPrimaryKey in that a where over all columns counts too, when the whole key
// is among them. The test for an empty key is needed because all_of over an empty list is true.
bool TZGenericCachedResolver::WhereHoldsPrimaryKey() {
  const TZResolverParameters& Key = PrimaryKeyColumns();
  return !Key.empty() && std::all_of(Key.begin(), Key.end(), [&](const TZResolverParameter& K) {
    return std::any_of(FWhereColumns.begin(), FWhereColumns.end(),
                       [&](const TZResolverParameter& W) { return W.ColumnIndex == K.ColumnIndex; });
  });
}

// A time is a duration, shifted by plain arithmetic (a moment's shift
// would read -00:00:01 as 00:00:01 of 1899-12-30); only a time of day is
// compared within its millisecond, whose bounds every server takes as a
// time: a duration below zero or past a day (MariaDB's) is compared as it
// is.
static TDateTime ShiftedTime(TDateTime Value, int ShiftMs) {
  // The value counts days, and a day has 86400000 milliseconds, so a shift of 1 adds about
  // 0.0000000116. The divisor has to be a floating number: in whole numbers the quotient would be
  // 0.
  return Value + ShiftMs / 86400000.0;
}

TZGenericCachedResolver::TMomentWindow TZGenericCachedResolver::MomentWindow(int ColumnIndex,
                                                                             TZRowAccessor* OldRowAccessor) {
  const TZSQLType Type = FMetadata->GetColumnType(ColumnIndex);
  // Not read afterwards: FormWhereClause has sorted out null values before it asks for a window.
  bool IsNull = false;
  if (Type == stTime) {
    const TDateTime Value = OldRowAccessor->GetTime(ColumnIndex, IsNull);
    // Midnight less a millisecond falls below zero, so 00:00:00 is compared as it is. Noon gets a
    // bound on either side. Where one more millisecond reaches 24:00, which is 1 as a value, the
    // lower bound stands alone.
    if (ShiftedTime(Value, -1) < 0 || Value > 1) return TMomentWindow::Exact;
    return ShiftedTime(Value, 1) < 1 ? TMomentWindow::Around : TMomentWindow::FromBelow;
  }
  if (Type != stTimestamp) return TMomentWindow::Exact;
  const TDateTime Value = OldRowAccessor->GetTimestamp(ColumnIndex, IsNull);
  // The first or last millisecond of the years a date-time text holds (1 to
  // 9999): its neighbour has no text, so it is compared as it is.
  const auto InTheYears = [](TDateTime Moment) {
    const int Year = DecodeDateParts(Moment).Year;
    return Year >= 1 && Year <= 9999;
  };
  try {
    // Both neighbours are tried, because FillStatement will later bind exactly these two shifted
    // values. For the last millisecond of 9999 the upper one would fall into the year 10000, so
    // the answer is Exact.
    return InTheYears(IncTime(Value, 0, 0, 0, -1)) && InTheYears(IncTime(Value, 0, 0, 0, 1)) ? TMomentWindow::Around
                                                                                             : TMomentWindow::Exact;
  } catch (const std::exception&) {
    return TMomentWindow::Exact;  // the first or last millisecond a date-time holds: compared as it is
  }
}

// Raised while the text of the statement is still being composed, which is why the message can say
// that nothing was written.
void TZGenericCachedResolver::RaiseValueNotComparable(const UnicodeString& ColumnName) {
  throw EZSQLException("The row cannot be written back: its value of column " +
                       ZConvertStringToUTF8(ColumnName, zCP_UTF8) +
                       " is none the row holds exactly, so no condition finds that row alone; nothing was written");
}

// Knows no condition for any such value, so FormWhereClause counts the column as unfound, and the
// row goes through only if its primary key finds it.
UnicodeString TZGenericCachedResolver::FormNotHeldCondition(const TZResolverParameter&, const UnicodeString&,
                                                            TZRowAccessor*) {
  return UnicodeString();
}

// The condition has to contain one question mark, no more and no fewer, since FormWhereClause
// keeps the column's parameter and moves on by one entry.
UnicodeString TZGenericCachedResolver::FormValueCondition(const TZResolverParameter&,
                                                          const UnicodeString& QuotedName, bool& Exact) {
  Exact = true;
  return QuotedName + u"=?";
}

// The condition must contain no question mark, because FormWhereClause drops the column's
// parameter after it.
UnicodeString TZGenericCachedResolver::FormNullCondition(const TZResolverParameter&,
                                                         const UnicodeString& QuotedName) {
  return QuotedName + u" IS NULL";
}

// For writable columns A and B of table T the text is INSERT INTO T (A,B) VALUES (?,?). It lists
// them whether the row has values for them or not, so it is the same for each row and PostUpdates
// can keep one statement for all of them.
UnicodeString TZGenericCachedResolver::FormInsertStatement(TZResolverParameters& Columns, TZRowAccessor*) {
  const UnicodeString Table = DefineTableName();
  DefineInsertColumns(Columns);
  if (Columns.empty()) return UnicodeString();
  UnicodeString Names, Marks;
  for (std::size_t I = 0; I < Columns.size(); ++I) {
    if (I > 0) {
      Names += u",";
      Marks += u",";
    }
    Names += FIdentifierConvertor->Quote(Columns[I].ColumnName);
    Marks += u"?";
  }
  return u"INSERT INTO " + Table + u" (" + Names + u") VALUES (" + Marks + u")";
}

// With A changed and key ID the text is UPDATE T SET A=? WHERE ID=?, and Columns holds A, bound
// from the new row, and then ID, bound from the old one.
UnicodeString TZGenericCachedResolver::FormUpdateStatement(TZResolverParameters& Columns,
                                                           TZRowAccessor* OldRowAccessor,
                                                           TZRowAccessor* NewRowAccessor) {
  const UnicodeString Table = DefineTableName();
  DefineUpdateColumns(Columns, OldRowAccessor, NewRowAccessor);
  if (Columns.empty()) return UnicodeString();
  UnicodeString Result = u"UPDATE " + Table + u" SET ";
  for (std::size_t I = 0; I < Columns.size(); ++I) {
    if (I > 0) Result += u",";
    Result += FIdentifierConvertor->Quote(Columns[I].ColumnName) + u"=?";
  }
  // The where entries may join Columns only after the loop above, which runs over the whole list
  // and would otherwise write them into the SET part as well.
  DefineWhereKeyColumns(Columns);
  return Result + FormWhereClause(Columns, OldRowAccessor);
}

UnicodeString TZGenericCachedResolver::FormDeleteStatement(TZResolverParameters& Columns,
                                                           TZRowAccessor* OldRowAccessor) {
  UnicodeString Result = u"DELETE FROM " + DefineTableName();
  // Each parameter of a DELETE belongs to its WHERE, so all of them are bound from the old row.
  DefineWhereKeyColumns(Columns);
  return Result + FormWhereClause(Columns, OldRowAccessor);
}

// Default expressions 0 and 'x' give SELECT 0,'x'. An entry without an expression would become
// NULL, so that the result columns keep the positions of Columns.
UnicodeString TZGenericCachedResolver::FormCalculateStatement(const TZResolverParameters& Columns) {
  if (Columns.empty()) return UnicodeString();
  UnicodeString Result = u"SELECT ";
  for (std::size_t I = 0; I < Columns.size(); ++I) {
    if (I > 0) Result += u",";
    Result += Columns[I].DefaultValue.empty() ? UnicodeString(u"NULL") : Columns[I].DefaultValue;
  }
  return Result;
}

// ---------------------------------------------------------------------------
// Statements and binding
// ---------------------------------------------------------------------------

Ref<IZPreparedStatement> TZGenericCachedResolver::CreateResolverStatement(const UnicodeString& SQL) {
  TStrings* Params = FStatement->GetParameters();
  const std::string Prefer = Params != nullptr ? Params->Values("preferprepared") : std::string();
  // With the option on, the new statement gets a list of its own that carries just preferprepared
  // and chunk_size; the statement's other parameters are not handed on.
  if (!StrToBoolEx(RawByteString(Prefer))) return FConnection->PrepareStatement(SQL);
  TStringList List;
  List.SetValue("preferprepared", "true");
  std::string ChunkSize;
  // The connection's chunk_size goes before the statement's. When neither has one, the empty value
  // is handed on.
  if (FConnection->GetParameters() != nullptr) ChunkSize = FConnection->GetParameters()->Values("chunk_size");
  if (ChunkSize.empty() && Params != nullptr) ChunkSize = Params->Values("chunk_size");
  List.SetValue("chunk_size", ChunkSize);
  return FConnection->PrepareStatementWithParams(SQL, &List);
}

// Keeps one prepared statement for each different text. The text of an UPDATE varies with the
// columns changed and with the nulls in its WHERE, so rows of the same shape share a statement.
// Entries stay until the destructor closes them.
Ref<IZPreparedStatement> TZGenericCachedResolver::StatementFor(const UnicodeString& SQL) {
  auto It = FStatements.find(SQL);
  if (It != FStatements.end()) return It->second;
  Ref<IZPreparedStatement> Result = CreateResolverStatement(SQL);
  FStatements.emplace(SQL, Result);
  return Result;
}

namespace {

void SetDecimalParamFromRow(IZPreparedStatement* Statement, int Index, TZRowAccessor* Row, int Column,
                            bool& IsNull) {
  // A null binds nothing here; IsNull goes back to SetStatementParamFromRow, which binds the NULL.
  const RawByteString Text = Row->GetRawByteString(Column, IsNull);
  if (!IsNull) SetDecimalTextParam(Statement, Index, Text);
}

}  // namespace

// A decimal travels as a floating value when that holds it whole (every
// driver binds it as a number), otherwise as its exact text, a decimal
// parameter still: the driver reads it into the column's type (as plain
// text, SQLite's own reading missed the nearest double).
void SetDecimalTextParam(IZPreparedStatement* Statement, int Index, const RawByteString& Text) {
  const RawByteString Plain = PlainDecimalText(Text);
  const Extended Value = FloatFromNumberText<Extended>(Plain.data(), Plain.size(), Index);
  // A round trip decides: the value is written out again and compared with the text as a number,
  // so that "1.50" and "1.5" count as equal. "0.5" comes back the same and travels as a number; a
  // text of forty significant digits does not come back whole and travels as text.
  if (std::isfinite(Value) &&
      CompareDecimalText(PlainDecimalText(FloatToSQLText(Value, TZNonFiniteFloatTexts{})), Plain) == 0)
    Statement->SetBigDecimal(Index, Value);
  else if (IsPlainDecimalText(Plain))
    Statement->SetDecimalText(Index, Plain);
  else  // too many digits to write plain: the server reads the text
    Statement->SetRawByteString(Index, Plain);
}

// Reads the row with the getter of the column's type and binds with the matching setter, so that
// the value takes no detour through another type. A type without a case is left unbound.
void SetStatementParamFromRow(IZPreparedStatement* Statement, int Index, TZSQLType Type, TZRowAccessor* Row,
                              int Column) {
  bool IsNull = false;
  switch (Type) {
    case stBoolean:
      Statement->SetBoolean(Index, Row->GetBoolean(Column, IsNull));
      break;
    case stByte:
      Statement->SetByte(Index, Row->GetByte(Column, IsNull));
      break;
    case stShort:
      Statement->SetShort(Index, Row->GetShort(Column, IsNull));
      break;
    case stWord:
      Statement->SetWord(Index, Row->GetWord(Column, IsNull));
      break;
    case stSmall:
      Statement->SetSmall(Index, Row->GetSmall(Column, IsNull));
      break;
    case stLongWord:
      Statement->SetUInt(Index, Row->GetUInt(Column, IsNull));
      break;
    case stInteger:
      Statement->SetInt(Index, Row->GetInt(Column, IsNull));
      break;
    case stULong:
      Statement->SetULong(Index, Row->GetULong(Column, IsNull));
      break;
    case stLong:
      Statement->SetLong(Index, Row->GetLong(Column, IsNull));
      break;
    case stFloat:
      Statement->SetFloat(Index, Row->GetFloat(Column, IsNull));
      break;
    case stDouble:
      Statement->SetDouble(Index, Row->GetDouble(Column, IsNull));
      break;
    case stCurrency:
      Statement->SetCurrency(Index, Row->GetCurrency(Column, IsNull));
      break;
    case stBigDecimal:
      SetDecimalParamFromRow(Statement, Index, Row, Column, IsNull);
      break;
    case stString:
    case stUnicodeString:
      Statement->SetCharRec(Index, Row->GetCharRec(Column, IsNull));
      break;
    case stBytes:
      Statement->SetBytes(Index, Row->GetBytes(Column, IsNull));
      break;
    case stGUID: {
      const TBytes Bytes = Row->GetBytes(Column, IsNull);
      // A null has to leave before the length is checked, or a null without bytes would raise an
      // error instead of being bound as NULL.
      if (IsNull) break;
      if (Bytes.size() != 16)
        throw EZSQLException("The rowaccessor did not return 16 bytes while trying to set a GUID.");
      TGUID Guid;
      std::memcpy(&Guid, Bytes.data(), 16);
      Statement->SetGUID(Index, Guid);
      break;
    }
    case stDate:
      Statement->SetDate(Index, Row->GetDate(Column, IsNull));
      break;
    case stTime:
      Statement->SetTime(Index, Row->GetTime(Column, IsNull));
      break;
    case stTimestamp:
      Statement->SetTimestamp(Index, Row->GetTimestamp(Column, IsNull));
      break;
    case stAsciiStream:
    case stUnicodeStream:
    case stBinaryStream: {
      Ref<IZBlob> Blob = Row->GetBlob(Column, IsNull);
      if (!IsNull) Statement->SetBlob(Index, Type, Blob);
      break;
    }
    default:
      return;
  }
  // Many cases above have by now called their setter with whatever the getter gave for a null;
  // this call comes last and so replaces it.
  if (IsNull) Statement->SetNull(Index, Type);
}

void TZGenericCachedResolver::FillStatement(IZPreparedStatement* Statement,
                                            const TZResolverParameters& Params, TZRowAccessor* OldRowAccessor,
                                            TZRowAccessor* NewRowAccessor) {
  for (std::size_t P = 0; P < Params.size(); ++P) {
    const int C = Params[P].ColumnIndex;
    // Parameters are numbered from 1 in the order of the list, which is the order of the question
    // marks in the text.
    const int N = static_cast<int>(P) + 1;
    // Values to be written come from the new row and where values from the old one: the server
    // still has the row as it was read, so a condition with new values would miss it.
    TZRowAccessor* A = Params[P].NewValue ? NewRowAccessor : OldRowAccessor;
    if (FCalcDefaults) Statement->SetDefaultValue(N, FMetadata->GetDefaultValue(C));
    const TZSQLType Type = FMetadata->GetColumnType(C);
    // A shifted entry is a bound of a moment window. FormWhereClause makes those just for times
    // and timestamps that are not null, so neither a null nor another type needs handling here.
    if (Params[P].ShiftMs != 0) {
      bool IsNull = false;
      if (Type == stTime)
        Statement->SetTime(N, ShiftedTime(A->GetTime(C, IsNull), Params[P].ShiftMs));
      else
        Statement->SetTimestamp(N, IncTime(A->GetTimestamp(C, IsNull), 0, 0, 0, Params[P].ShiftMs));
      continue;
    }
    if (A->IsNull(C)) {
      Statement->SetNull(N, Type);
      continue;
    }
    SetStatementParamFromRow(Statement, N, Type, A, C);
  }
}

bool TZGenericCachedResolver::ValidateUpdateCount(IZCachedResultSet* Sender) {
  Ref<IZStatement> Statement = Sender != nullptr ? Sender->GetStatement() : Ref<IZStatement>();
  if (!Statement || Statement->GetParameters() == nullptr) return true;
  TStrings* Params = Statement->GetParameters();
  // The check is on by default: without a sender, a statement, its parameters or this entry the
  // answer is true. Only an entry that is there can switch it off.
  if (Params->IndexOfName("ValidateUpdateCount") < 0) return true;
  return StrToBoolEx(RawByteString(Params->Values("ValidateUpdateCount")));
}

// ---------------------------------------------------------------------------
// Posting and defaults
// ---------------------------------------------------------------------------

void TZGenericCachedResolver::PostUpdates(IZCachedResultSet* Sender, TZRowUpdateType UpdateType,
                                          TZRowAccessor* OldRowAccessor, TZRowAccessor* NewRowAccessor) {
  CheckMetadata();
  // The row was inserted and deleted again before it was posted, so the server has never had it
  // and there is nothing to delete.
  if (UpdateType == utDeleted && OldRowAccessor->RowBuffer()->UpdateType == utInserted) return;
  Ref<IZPreparedStatement> Statement;
  TZResolverParameters* Params = nullptr;
  switch (UpdateType) {
    case utModified: {
      // The Form methods append to the list, so the previous row's parameters have to go first.
      FUpdateParams.clear();
      const UnicodeString SQL = FormUpdateStatement(FUpdateParams, OldRowAccessor, NewRowAccessor);
      // No column changed, so there is no statement to run and no count to check.
      if (SQL.empty()) return;
      UpdateStatement = StatementFor(SQL);
      Statement = UpdateStatement;
      Params = &FUpdateParams;
      break;
    }
    case utInserted:
      FWhereIsUnique = true;
      // Text and parameter list are the same for each inserted row, so both are made once and kept
      // together; clearing FInsertParams without the statement would leave its question marks
      // unbound.
      if (!InsertStatement) {
        FInsertParams.clear();
        InsertStatement = CreateResolverStatement(FormInsertStatement(FInsertParams, NewRowAccessor));
      }
      Statement = InsertStatement;
      Params = &FInsertParams;
      break;
    case utDeleted:
      // The WHERE depends on the row's values (a NULL, a value found by the
      // server's text of it), a key's too: it is composed for every row.
      FDeleteParams.clear();
      DeleteStatement = StatementFor(FormDeleteStatement(FDeleteParams, OldRowAccessor));
      Statement = DeleteStatement;
      Params = &FDeleteParams;
      break;
    default:
      return;
  }
  FillStatement(Statement.get(), *Params, OldRowAccessor, NewRowAccessor);
  // The user who switched the count check off takes what the statement does.
  if (!ValidateUpdateCount(Sender)) {
    Statement->ExecuteUpdatePrepared();
    return;
  }
  // An INSERT has no WHERE that could reach other rows, so it runs directly, without a savepoint,
  // and its count is compared with 1 afterwards.
  if (UpdateType == utInserted) {
    const int Count = Statement->ExecuteUpdatePrepared();
    if (Count != 1) throw EZSQLException(FormatSQLMessage(SInvalidUpdateCount, Count));
    return;
  }
  ExecuteReachingOneRow(Statement.get());
}

// A row is written back only through a condition that finds it alone, by
// values it holds exactly: the primary key as the connection knows it now,
// else every column. Whatever the resolver believes of that condition, the
// UPDATE or DELETE runs where it can be taken back (a transaction of its
// own in auto-commit, a savepoint in the user's transaction, whose earlier
// work stays) and is taken back when its count is not one. A table that
// cannot take a statement back (TableTakesBack) is written only through a
// condition that reaches one row at most, and otherwise refused before
// anything runs.
void TZGenericCachedResolver::ExecuteReachingOneRow(IZPreparedStatement* Statement) {
  if (TableTakesBack()) {
    const int Count = ExecuteTakingBack(Statement);
    if (Count != 1) RaiseCountNotOne(Count, true);
    return;
  }
  if (!FWhereIsUnique)
    throw EZSQLException(
        "The row cannot be written back: its table cannot take a statement back, and no condition of values the "
        "row holds exactly reaches that row alone; nothing was written");
  // There is no way back here: a count other than 1 can still be reported, but the change stands,
  // which is why RaiseCountNotOne is told false.
  const int Count = Statement->ExecuteCountingFoundRows();
  if (Count != 1) RaiseCountNotOne(Count, false);
}

void TZGenericCachedResolver::RaiseCountNotOne(int Count, bool TakenBack) {
  throw EZSQLException(UpdateCountMessage(Count, TakenBack));
}

// The message says what the database holds now: a change taken back wrote
// nothing, whatever number of rows its statement reached.
std::string TZGenericCachedResolver::UpdateCountMessage(int Count, bool TakenBack) {
  // A count of 0 gets the plain message either way, as no row was reached. A count of 3 that was
  // taken back is told as three rows reached and nothing written; one that stands is told as the
  // plain wrong count.
  if (Count == 0 || !TakenBack) return FormatSQLMessage(SInvalidUpdateCount, Count);
  return FormatSQLMessage("%d record(s) reached by the change of one record; the change was taken back and "
                          "nothing was written.",
                          Count);
}

// In a transaction of its own when the connection commits each statement,
// else behind a point of the running transaction.
int TZGenericCachedResolver::ExecuteTakingBack(IZPreparedStatement* Statement) {
  // Remembered before the switch below, because afterwards GetAutoCommit no longer tells whose
  // transaction this is.
  const bool OwnTransaction = FConnection->GetAutoCommit();
  if (OwnTransaction)
    FConnection->SetAutoCommit(false);
  else
    RunSQL(SavepointTexts().Set);
  // The try begins after the transaction or the savepoint has been opened: if opening fails, there
  // is nothing to take back.
  try {
    // Rows found are counted, not rows altered: a server that counts altered rows would answer 0
    // for an UPDATE whose values are there already, and a good change would be taken back.
    const int Count = Statement->ExecuteCountingFoundRows();
    // On success in auto-commit there is no separate Commit; switching auto-commit on again is
    // relied on to end the transaction and keep the change.
    if (Count != 1)
      TakeBack(OwnTransaction);
    else if (OwnTransaction)
      FConnection->SetAutoCommit(true);
    else
      RunSQL(SavepointTexts().Release);
    return Count;
  } catch (...) {
    // Also reached when TakeBack, the commit or the release failed inside the try, so this may be
    // a second attempt.
    TakeBackQuietly(OwnTransaction);
    throw;
  }
}

// The first failure is the one to report, not one of taking back.
void TZGenericCachedResolver::TakeBackQuietly(bool OwnTransaction) noexcept {
  try {
    TakeBack(OwnTransaction);
    return;
  } catch (...) {
  }
  // When the rollback failed, TakeBack did not get as far as switching auto-commit on again. That
  // is tried once more here, so that the user's connection does not stay in manual commit. In the
  // user's own transaction the setting was never touched.
  if (!OwnTransaction) return;
  try {
    FConnection->SetAutoCommit(true);
  } catch (...) {
  }
}

void TZGenericCachedResolver::TakeBack(bool OwnTransaction) {
  if (!OwnTransaction) {
    // Rolling back to a savepoint undoes the work after it but leaves the savepoint itself in
    // place; the release that follows removes it, so they do not pile up over many rows.
    RunSQL(SavepointTexts().RollBackTo);
    RunSQL(SavepointTexts().Release);
    return;
  }
  // With auto-commit on already, no transaction of this resolver is open any more and a rollback
  // would have nothing to act on.
  if (!FConnection->GetAutoCommit()) FConnection->Rollback();
  FConnection->SetAutoCommit(true);
}

// One statement serves every savepoint text of the resolver's life.
void TZGenericCachedResolver::RunSQL(const UnicodeString& SQL) {
  // An empty savepoint text skips its step, so a server that has no release statement can leave
  // that text empty.
  if (SQL.empty()) return;
  if (!FControlStatement) FControlStatement = FConnection->CreateStatement();
  FControlStatement->ExecuteUpdate(SQL);
}

void TZGenericCachedResolver::CalculateDefaults(IZCachedResultSet*, TZRowAccessor* RowAccessor) {
  CheckMetadata();
  if (!FCalcDefaults) return;
  TZResolverParameters Columns;
  // Takes just the columns that are null now, so values the user has entered are not replaced.
  DefineCalcColumns(Columns, RowAccessor);
  const UnicodeString SQL = FormCalculateStatement(Columns);
  if (SQL.empty()) return;
  Ref<IZStatement> Statement = FConnection->CreateStatement();
  Ref<IZResultSet> ResultSet;
  // The statement and its result set hold each other until closed: close
  // them on every path, also when reading the defaults fails.
  struct TCloser {
    // References and not copies: the result set is assigned after Closer has been made, and the
    // destructor has to see it.
    Ref<IZStatement>& Statement;
    Ref<IZResultSet>& ResultSet;
    ~TCloser() {
      try {
        if (ResultSet) ResultSet->Close();
        Statement->Close();
      } catch (...) {
      }
    }
  } Closer{Statement, ResultSet};
  ResultSet = Statement->ExecuteQuery(SQL);
  if (ResultSet && ResultSet->Next()) {
    const int Count = ResultSet->GetMetaData()->GetColumnCount();
    // Result column J belongs to entry J - 1 of Columns, as FormCalculateStatement wrote one
    // expression for each entry in order. The second bound keeps a result with more columns from
    // reading past the list.
    for (int J = 1; J <= Count && J <= static_cast<int>(Columns.size()); ++J) {
      const int C = Columns[static_cast<std::size_t>(J - 1)].ColumnIndex;
      // The try stands inside the loop, so a default that fails to convert costs its own column
      // and the remaining ones are still filled.
      try {
        switch (Columns[static_cast<std::size_t>(J - 1)].ColumnType) {
          case stBoolean:
            RowAccessor->SetBoolean(C, ResultSet->GetBoolean(J));
            break;
          case stByte:
            RowAccessor->SetByte(C, ResultSet->GetByte(J));
            break;
          case stShort:
            RowAccessor->SetShort(C, ResultSet->GetShort(J));
            break;
          case stWord:
            RowAccessor->SetWord(C, ResultSet->GetWord(J));
            break;
          case stSmall:
            RowAccessor->SetSmall(C, ResultSet->GetSmall(J));
            break;
          case stLongWord:
            RowAccessor->SetUInt(C, ResultSet->GetUInt(J));
            break;
          case stInteger:
            RowAccessor->SetInt(C, ResultSet->GetInt(J));
            break;
          case stULong:
            RowAccessor->SetULong(C, ResultSet->GetULong(J));
            break;
          case stLong:
            RowAccessor->SetLong(C, ResultSet->GetLong(J));
            break;
          case stFloat:
            RowAccessor->SetFloat(C, ResultSet->GetFloat(J));
            break;
          case stDouble:
            RowAccessor->SetDouble(C, ResultSet->GetDouble(J));
            break;
          case stCurrency:
            RowAccessor->SetCurrency(C, ResultSet->GetCurrency(J));
            break;
          case stBigDecimal: {
            // The decimal is carried over as text, so digits that a floating value would round
            // away reach the row.
            std::size_t Len = 0;
            const char* P = ResultSet->GetPAnsiChar(J, Len);
            RowAccessor->SetPAnsiChar(C, P, &Len);
            break;
          }
          case stString:
          case stUnicodeString:
          case stAsciiStream:
          case stUnicodeStream: {
            std::size_t Len = 0;
            // The text is fetched in the form the row accessor works in, as bytes for a raw one
            // and as UTF-16 otherwise.
            if (RowAccessor->IsRaw()) {
              const char* P = ResultSet->GetPAnsiChar(J, Len);
              RowAccessor->SetPAnsiChar(C, P, &Len);
            } else {
              const char16_t* P = ResultSet->GetPWideChar(J, Len);
              RowAccessor->SetPWideChar(C, P, &Len);
            }
            break;
          }
          case stBytes:
          case stGUID:
            RowAccessor->SetBytes(C, ResultSet->GetBytes(J));
            break;
          case stDate:
            RowAccessor->SetDate(C, ResultSet->GetDate(J));
            break;
          case stTime:
            RowAccessor->SetTime(C, ResultSet->GetTime(J));
            break;
          case stTimestamp:
            RowAccessor->SetTimestamp(C, ResultSet->GetTimestamp(J));
            break;
          default:
            break;
        }
        // WasNull speaks of the value read last, so it has to be asked before the next getter. A
        // default that turns out null puts NULL back over the empty value the setter has just
        // stored.
        if (ResultSet->WasNull()) RowAccessor->SetNull(C);
      } catch (...) {
        // A default that cannot be written leaves the column as it was.
      }
    }
  }
  // Closed openly here, so that an error in closing reaches the caller; Closer swallows its own.
  // Closer still runs on return and calls Close once more.
  if (ResultSet) ResultSet->Close();
  Statement->Close();
}

void TZGenericCachedResolver::RefreshCurrentRow(IZCachedResultSet*, TZRowAccessor*) {
  // Comes first so that a closed result set is reported as closed and not as a refresh that is
  // unsupported.
  CheckMetadata();
  throw EZSQLException(SRefreshRowOnlySupportedWithUpdateObject);
}

bool TZGenericCachedResolver::GeneratedValueLeftOpen(TZRowAccessor* OldRowAccessor, int ColumnIndex) {
  bool IsNull = false;
  // Null and 0 both count as left open, a value such as 7 does not. The null test comes first, so
  // GetLong is asked only for a value that is there and its IsNull needs no look.
  return OldRowAccessor->IsNull(ColumnIndex) || OldRowAccessor->GetLong(ColumnIndex, IsNull) == 0;
}

}  // namespace tmx
