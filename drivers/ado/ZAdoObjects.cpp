// The ADO object model over ODBC: properties, fields, recordsets, parameters,
// commands and connections (values in ZAdoValues.cpp, the ODBC helpers in
// ZAdoOdbc.cpp, the catalog side of the connection in ZAdoCatalog.cpp).
#include "drivers/ado/ZAdoObjects.h"

#include <algorithm>
#include <limits>

#include "drivers/ado/ZAdoOdbc.h"
#include "platform/classes/SysUtils.h"
#include "src/core/ZEncoding.h"

namespace tmx::ado {

namespace {

// Lowers ASCII capitals of S but not of Prefix, so Prefix must be given in lower case.
// "PostgreSQL" matches "postgres", while an S shorter than Prefix fails at the first missing
// character. An empty Prefix matches everything.
bool StartsWithNoCase(const UnicodeString& S, const char* Prefix) {
  for (std::size_t i = 0; Prefix[i] != 0; ++i) {
    if (i >= S.size()) return false;
    char16_t C = S[i];
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
    if (C != static_cast<unsigned char>(Prefix[i])) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Properties, fields
// ---------------------------------------------------------------------------

const Property* Properties::Find(const UnicodeString& Name) const {
  // The name comparison is exact, case included, and the first match wins. The pointer refers into
  // FItems, so it must not be kept past a change to that collection.
  for (const Property& P : FItems)
    if (P.Name == Name) return &P;
  return nullptr;
}

// A Field holds no data of its own, just its owner and a column index. Name, Type and the other
// descriptive getters all come through here, so they work without a current row.
const FieldInfo& Field::Info() const {
  return FOwner->Column(FIndex);
}
const UnicodeString& Field::Name() const {
  return Info().Name;
}
DataTypeEnum Field::Type() const {
  return Info().Type;
}
int Field::DefinedSize() const {
  return Info().DefinedSize;
}
int Field::Precision() const {
  return Info().Precision;
}
int Field::NumericScale() const {
  return Info().NumericScale;
}
const Properties& Field::GetProperties() const {
  return Info().Props;
}
// Reads the owner's current row at the time of the call, so the same Field gives another value
// after the cursor moves. It raises when the cursor is at BOF or EOF.
const OleVariant& Field::Value() const {
  return FOwner->CurrentValue(FIndex);
}

int Field::ActualSize() const {
  const OleVariant& V = Value();
  if (V.IsNullOrEmpty()) return 0;
  if (V.IsByteArray()) return static_cast<int>(V.AsBytes().size());
  // Text is counted in UTF-16 units, not bytes: "abc" gives 3. Values that are neither text nor
  // bytes report the column's defined size instead of a measured one.
  if (V.vt() == VT_BSTR) return static_cast<int>(V.RawString().size());
  return Info().DefinedSize;
}

int Fields::Count() const {
  return FOwner->ColumnCount();
}

Field Fields::Item(int Index) const {
  if (Index < 0 || Index >= Count())
    Raise("Item cannot be found in the collection: " + std::to_string(Index));
  return Field(FOwner, Index);
}

// ---------------------------------------------------------------------------
// Recordset
// ---------------------------------------------------------------------------

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

// Runs the command and takes over the contents of the recordset it returns. The three integer
// arguments are accepted but have no effect here. Because Close comes first, a failing Execute
// leaves this object closed and empty rather than showing old rows.
void Recordset::Open(Command& Source, int, int, int) {
  Close();
  if (FConnection == nullptr) FConnection = Source.ActiveConnection();
  int Affected = -1;
  std::unique_ptr<Recordset> First = Source.Execute(Affected, adOptionUnspecified);
  // The members are moved out one by one because this object keeps its own FConnection and
  // FMaxRecords. The later results of the command come along through FNext.
  FNext = std::move(First->FNext);
  FAffected = First->FAffected;
  FColumns = std::move(First->FColumns);
  FRows = std::move(First->FRows);
  FOpen = First->FOpen;
  // Execute does not know this object's limit, so the rows have already been read in full and the
  // surplus is cut here. Results chained in FNext are not cut. A limit of 0 or less means no
  // limit.
  if (FMaxRecords > 0 && static_cast<int>(FRows.size()) > FMaxRecords)
    FRows.resize(static_cast<std::size_t>(FMaxRecords));
  FPosition = 0;
}

// Also discards the unread further results. FConnection and FMaxRecords stay, so the object can be
// opened again with the same settings.
void Recordset::Close() {
  FOpen = false;
  FNext.reset();
  FColumns.clear();
  FRows.clear();
  FPosition = -1;
}

// With no rows, position 0 equals the row count, which is the EOF position. An empty recordset
// therefore raises nothing here.
void Recordset::MoveFirst() {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  FPosition = 0;
}

void Recordset::MoveNext() {
  if (Eof()) Raise("Either BOF or EOF is True, or the current record has been deleted");
  ++FPosition;
}

// NumRecords counts from the first row, the last row or, for other Start values, the current
// position. With 10 rows, Move(-2, adBookmarkLast) gives 9 - 2 = 7, which AbsolutePosition reports
// as 8. Move(5) from position 8 gives 13 and is clamped to 10, that is EOF.
void Recordset::Move(int NumRecords, int Start) {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  const int Count = static_cast<int>(FRows.size());
  const int From = Start == adBookmarkFirst ? 0 : Start == adBookmarkLast ? Count - 1 : FPosition;
  // Moving past either end leaves the cursor at BOF or EOF, as ADO does.
  FPosition = std::clamp(From + NumRecords, -1, Count);
}

namespace {

// -1, 0 or 1 as A sorts before, with or after B: NULL first, numbers by
// value, text by its characters, bytes by their values.
int CompareValues(const OleVariant& A, const OleVariant& B) {
  // Null and empty count as the same value here, so two of them tie.
  const bool NullA = A.IsNullOrEmpty(), NullB = B.IsNullOrEmpty();
  if (NullA || NullB) return NullA == NullB ? 0 : NullA ? -1 : 1;
  // The raw strings are compared unit by unit, without locale or case folding, so "Z" sorts before
  // "a".
  if (A.vt() == VT_BSTR && B.vt() == VT_BSTR) {
    const int C = A.RawString().compare(B.RawString());
    return C < 0 ? -1 : C > 0 ? 1 : 0;
  }
  if (A.IsByteArray() && B.IsByteArray())
    return A.AsBytes() < B.AsBytes() ? -1 : A.AsBytes() == B.AsBytes() ? 0 : 1;
  if (A.vt() == VT_DECIMAL && B.vt() == VT_DECIMAL) {
    // Two decimals are compared as long double, as a plain double could make neighbouring large
    // values look equal. A decimal paired with another kind falls through to the double comparison
    // below.
    const long double X = A.RawDecimal().ToLongDouble(), Y = B.RawDecimal().ToLongDouble();
    return X < Y ? -1 : X > Y ? 1 : 0;
  }
  const double X = A.AsDouble(), Y = B.AsDouble();
  return X < Y ? -1 : X > Y ? 1 : 0;
}

}  // namespace

// Parses a comma-separated list of column names, each with an optional ASC or DESC, then reorders
// FRows in memory. "Name DESC, Id" gives the keys Name descending and Id ascending. An unknown
// column raises before the rows are touched, so a bad criteria string leaves the order as it was.
void Recordset::Sort(const UnicodeString& Criteria) {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  struct TKey {
    int Column;
    bool Descending;
  };
  std::vector<TKey> Keys;
  std::size_t At = 0;
  // The bound is inclusive so that the part after the last comma is still read. That part sets End
  // to Criteria.size(), which puts At one past it and ends the loop. Empty parts are skipped, and
  // an empty string yields no keys.
  while (At <= Criteria.size()) {
    std::size_t End = Criteria.find(u',', At);
    if (End == UnicodeString::npos) End = Criteria.size();
    UnicodeString Part = Criteria.substr(At, End - At);
    At = End + 1;
    auto Trim = [](UnicodeString& T) {
      while (!T.empty() && T.front() == u' ') T.erase(0, 1);
      while (!T.empty() && T.back() == u' ') T.pop_back();
    };
    Trim(Part);
    if (Part.empty()) continue;
    bool Descending = false;
    // Just the last word can be a direction, and it is removed only when it is ASC or DESC. A
    // column named "Order Date" therefore keeps its full name, and "Order Date DESC" loses its
    // last word.
    const std::size_t Space = Part.rfind(u' ');
    if (Space != UnicodeString::npos) {
      UnicodeString Word = Part.substr(Space + 1);
      for (char16_t& C : Word) C = static_cast<char16_t>(C >= u'a' && C <= u'z' ? C - 32 : C);
      if (Word == u"DESC" || Word == u"ASC") {
        Descending = Word == u"DESC";
        Part.erase(Space);
        Trim(Part);
      }
    }
    // The name must match exactly, case included. When two columns share a name, the leftmost one
    // is used.
    int Column = -1;
    for (int i = 0; i < ColumnCount() && Column < 0; ++i)
      if (FColumns[static_cast<std::size_t>(i)].Name == Part) Column = i;
    if (Column < 0) Raise("Item cannot be found in the collection: " + Utf8(Part));
    Keys.push_back({Column, Descending});
  }
  // The stable sort keeps rows with equal keys in their previous order. With no keys the
  // comparison returns false throughout and the order does not change.
  std::stable_sort(FRows.begin(), FRows.end(), [&Keys](const auto& L, const auto& R) {
    for (const TKey& K : Keys) {
      const int C =
          CompareValues(L[static_cast<std::size_t>(K.Column)], R[static_cast<std::size_t>(K.Column)]);
      // The first differing key decides. Descending reverses the whole comparison, so nulls, which
      // come first in ascending order, come last.
      if (C != 0) return K.Descending ? C > 0 : C < 0;
    }
    return false;
  });
  // The old position would now point at some other row, so the cursor restarts at the first one.
  FPosition = 0;
}

// Positions are stored from 0 and reported from 1; -1 stands for no current row.
int Recordset::AbsolutePosition() const {
  if (Bof() || Eof()) return -1;
  return FPosition + 1;
}

// Returns a reference into FRows rather than a copy. It must not be used after Close, Open or
// Sort, which replace or reorder the rows.
const OleVariant& Recordset::CurrentValue(int Index) const {
  if (Bof() || Eof()) Raise("Either BOF or EOF is True, or the current record has been deleted");
  const auto& Row = FRows[static_cast<std::size_t>(FPosition)];
  if (Index < 0 || Index >= static_cast<int>(Row.size())) Raise("Item cannot be found in the collection");
  return Row[static_cast<std::size_t>(Index)];
}

// Loads the first result into this object and each later one into a new Recordset, linked through
// FNext in the order the statement gives them. RecordsAffected reports the first result alone;
// NextRecordset hands out the counts of the others.
void Recordset::LoadResults(SQLHSTMT Stmt, int& RecordsAffected) {
  LoadCurrent(Stmt);
  RecordsAffected = FAffected;
  // The further results are read at once: the statement is then free, and
  // a failure of a later statement of the text raises here.
  Recordset* Tail = this;
  for (;;) {
    const SQLRETURN R = SQLMoreResults(Stmt);
    if (R == SQL_NO_DATA) break;
    FConnection->Check(R, SQL_HANDLE_STMT, Stmt, "SQLMoreResults");
    auto Next = std::make_unique<Recordset>();
    // LoadCurrent checks return codes through FConnection, so it must be set before the call. The
    // row limit is passed on for the same reason: FetchRows reads it from the object being filled.
    Next->FConnection = FConnection;
    Next->FMaxRecords = FMaxRecords;
    Next->LoadCurrent(Stmt);
    Tail->FNext = std::move(Next);
    Tail = Tail->FNext.get();
  }
}

// Takes the statement's current result. One with columns is described and then fetched, in that
// order, because FetchRows chooses how to read a value from FColumns. One without columns, such as
// an UPDATE, leaves the recordset closed and carries just a row count.
void Recordset::LoadCurrent(SQLHSTMT Stmt) {
  SQLSMALLINT Cols = 0;
  FConnection->Check(SQLNumResultCols(Stmt, &Cols), SQL_HANDLE_STMT, Stmt, "SQLNumResultCols");
  FOpen = Cols > 0;
  FPosition = 0;
  // Stays -1 for a result with rows, and also when the driver cannot give a count, so -1 means
  // unknown rather than none.
  FAffected = -1;
  if (!FOpen) {
    SQLLEN Count = -1;
    if (Succeeded(SQLRowCount(Stmt, &Count))) FAffected = static_cast<int>(Count);
    return;
  }
  DescribeColumns(Stmt);
  FetchRows(Stmt);
}

// Fills one FieldInfo per column from the statement's metadata. It needs an executed statement
// positioned on a result with columns, and it runs before the first fetch.
void Recordset::DescribeColumns(SQLHSTMT S) {
  SQLSMALLINT Cols = 0;
  SQLNumResultCols(S, &Cols);
  FColumns.assign(static_cast<std::size_t>(Cols), FieldInfo());
  // ODBC numbers columns from 1 and FColumns from 0, hence the c - 1.
  for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(Cols); ++c) {
    FieldInfo& F = FColumns[c - 1];
    SQLWCHAR Name[512] = {0};
    SQLSMALLINT NameLen = 0, SqlType = 0, Digits = 0, Nullable = 0;
    SQLULEN Size = 0;
    FConnection->Check(SQLDescribeColW(S, c, Name, 512, &NameLen, &SqlType, &Size, &Digits, &Nullable),
                       SQL_HANDLE_STMT, S, "SQLDescribeCol");
    F.Name = reinterpret_cast<const char16_t*>(Name);
    // The sign is asked for first because the ADO type depends on it: the same SQL integer type
    // maps to a signed or an unsigned kind.
    F.Unsigned = ColumnNumber(S, c, SQL_DESC_UNSIGNED) == SQL_TRUE;
    F.Type = AdoTypeOfSqlType(SqlType, F.Unsigned);
    // Drivers can report very large sizes for long text and binary columns. Capping at the largest
    // int keeps the cast from turning them negative.
    F.DefinedSize = static_cast<int>(std::min<SQLULEN>(Size, std::numeric_limits<int>::max()));
    // For numeric columns the size given by SQLDescribeCol is already the number of digits; the
    // other types need the separate descriptor field.
    F.Precision = F.Type == adNumeric ? static_cast<int>(Size)
                                      : static_cast<int>(ColumnNumber(S, c, SQL_DESC_PRECISION));
    F.NumericScale = Digits;
    const SQLLEN Updatable = ColumnNumber(S, c, SQL_DESC_UPDATABLE);
    // A column whose nullability the driver does not know also gets the 0x20 bit, since the test
    // is for anything other than SQL_NO_NULLS.
    F.Flags = (Updatable == SQL_ATTR_WRITE               ? 0x4u
               : Updatable == SQL_ATTR_READWRITE_UNKNOWN ? 0x8u
                                                         : 0u) |
              (Nullable != SQL_NO_NULLS ? 0x20u : 0u) | (IsLongType(F.Type) ? 0x80u : 0u);
    F.Props.Add(u"BASECOLUMNNAME", OleVariant::FromString(ColumnText(S, c, SQL_DESC_BASE_COLUMN_NAME)));
    F.Props.Add(u"BASETABLENAME", OleVariant::FromString(ColumnText(S, c, SQL_DESC_BASE_TABLE_NAME)));
    F.Props.Add(u"BASESCHEMANAME", OleVariant::FromString(ColumnText(S, c, SQL_DESC_SCHEMA_NAME)));
    F.Props.Add(u"BASECATALOGNAME", OleVariant::FromString(ColumnText(S, c, SQL_DESC_CATALOG_NAME)));
    F.Props.Add(u"ISAUTOINCREMENT",
                OleVariant::FromBool(ColumnNumber(S, c, SQL_DESC_AUTO_UNIQUE_VALUE) == SQL_TRUE));
    F.Props.Add(u"ISCASESENSITIVE",
                OleVariant::FromBool(ColumnNumber(S, c, SQL_DESC_CASE_SENSITIVE) == SQL_TRUE));
  }
}

// Reads the whole result into memory, so moving, sorting and reading values later need no
// statement. The column type from DescribeColumns decides the C type asked for and the kind of
// variant stored.
void Recordset::FetchRows(SQLHSTMT S) {
  // Some ODBC drivers write numbers as text with the process's decimal
  // separator (the desktop's: "99999999,99" under pt_BR); read in the "C"
  // locale they write the "." every reader here expects.
  const TCNumericLocaleScope CLocale;
  FRows.clear();
  for (;;) {
    // Checked before the fetch, so a limit of 100 never asks the driver for row 101.
    if (FMaxRecords > 0 && static_cast<int>(FRows.size()) >= FMaxRecords) break;
    const SQLRETURN R = SQLFetch(S);
    if (R == SQL_NO_DATA) break;
    FConnection->Check(R, SQL_HANDLE_STMT, S, "SQLFetch");
    std::vector<OleVariant> Row(FColumns.size());
    for (std::size_t i = 0; i < FColumns.size(); ++i) {
      const FieldInfo& F = FColumns[i];
      // Columns are read in rising order, because many ODBC drivers refuse SQLGetData for a column
      // before the last one read.
      const auto Col = static_cast<SQLUSMALLINT>(i + 1);
      OleVariant& V = Row[i];
      // The starting value is what remains when a getter below returns false, so those branches
      // need no else.
      V = OleVariant::Null();
      if (IsIntegerType(F.Type)) {
        // Unsigned 64-bit values get their own path: 18446744073709551615 does not fit the signed
        // type used for the other integers.
        if (F.Type == adUnsignedBigInt) {
          SQLUBIGINT U = 0;
          if (GetFixed(S, Col, SQL_C_UBIGINT, U, FConnection)) V = OleVariant::FromUInt64(U);
        } else {
          SQLBIGINT I = 0;
          if (GetFixed(S, Col, SQL_C_SBIGINT, I, FConnection))
            V = OleVariant::FromIntegerKind(IntegerKindOf(F.Type), I);
        }
      } else if (F.Type == adSingle || F.Type == adDouble) {
        double D = 0;
        if (GetFixed(S, Col, SQL_C_DOUBLE, D, FConnection)) {
          V = OleVariant::FromDouble(D);
        }
      } else if (F.Type == adBoolean) {
        // As text: some sources keep other values than 0 and 1 in a
        // Boolean column, and the text says which.
        std::string Bytes;
        if (GetWholeData(S, Col, SQL_C_WCHAR, Bytes, FConnection)) {
          const OleVariant T = OleVariant::FromString(WideOf(Bytes));
          V = OleVariant::FromBool(T.AsBool());
        }
      } else if (IsBinaryType(F.Type)) {
        std::string Bytes;
        if (GetWholeData(S, Col, SQL_C_BINARY, Bytes, FConnection))
          V = OleVariant::FromBytes(std::vector<std::uint8_t>(Bytes.begin(), Bytes.end()));
      } else {
        std::string Bytes;
        if (GetWholeData(S, Col, SQL_C_WCHAR, Bytes, FConnection)) {
          const UnicodeString Text = WideOf(Bytes);
          // The text is stored first and replaced only if a conversion below succeeds, so a failed
          // one loses nothing.
          V = OleVariant::FromString(Text);
          if (F.Type == adNumeric) {
            // Held as DECIMAL when it fits 96 bits, else kept as its text.
            try {
              V = OleVariant::FromDecimal(TDecimal::FromText(Utf8(Text)));
            } catch (const EOleException&) {
            }
          } else if (F.Type == adDBDate || F.Type == adDBTime || F.Type == adDBTimeStamp) {
            // A text that is no date stays text: reading it as a date raises.
            double D;
            if (ParseDateTimeText(Utf8(Text), D)) V = OleVariant::FromDate(D);
          }
        }
      }
    }
    FRows.push_back(std::move(Row));
  }
}

// Hands over the next result together with the rest of the chain behind it, so the caller
// continues on the returned object. After the call this recordset has no next one, and a second
// call returns null with a count of -1.
std::unique_ptr<Recordset> Recordset::NextRecordset(int& RecordsAffected) {
  // The count must be read before the move empties FNext.
  RecordsAffected = FNext ? FNext->FAffected : -1;
  return std::move(FNext);
}

// ---------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------

Parameter& Parameters::Item(int Index) {
  if (Index < 0 || Index >= Count())
    Raise("Item cannot be found in the collection: " + std::to_string(Index));
  return *FItems[static_cast<std::size_t>(Index)];
}

void Parameters::Delete(int Index) {
  // Called for its range check alone: a bad index raises here, before erase would use it.
  Item(Index);
  FItems.erase(FItems.begin() + Index);
}

// Replaces the parameter list, including values already set, with what the data source reports.
// Procedures are looked up in the catalog, and other text is prepared and its markers are
// described. The list is emptied first because both describing methods append to it.
void Parameters::Refresh() {
  FItems.clear();
  if (FOwner->CommandType() == adCmdStoredProc)
    FOwner->DescribeProcedureParameters();
  else {
    auto H = FOwner->PrepareStatement();
    FOwner->DescribeTextParameters(*H);
    // DescribeTextParameters has already prepared the text on H. Keeping it lets the next Execute
    // skip SQLPrepare.
    if (FOwner->Prepared()) FOwner->FStatement = H;
  }
}

// ---------------------------------------------------------------------------
// Command
// ---------------------------------------------------------------------------

Command::Command() : FParameters(this) {}
Command::~Command() = default;

void Command::SetCommandText(const UnicodeString& Text) {
  // A kept statement holds the old text in prepared form and must go when the text changes.
  // Setting the same text again keeps it and saves a new prepare.
  if (Text != FText) FStatement.reset();
  FText = Text;
}

void Command::SetPrepared(bool Value) {
  if (!Value) FStatement.reset();
  FPrepared = Value;
}

// Only builds the parameter; it takes part in an execution once it has been appended to the
// command's Parameters.
std::shared_ptr<Parameter> Command::CreateParameter(const UnicodeString& Name, DataTypeEnum Type,
                                                    ParameterDirectionEnum Direction, int Size,
                                                    const OleVariant& Value) {
  auto P = std::make_shared<Parameter>();
  P->Name = Name;
  P->Type = Type;
  P->Direction = Direction;
  P->Size = Size;
  P->Value = Value;
  return P;
}

// Gives the text that is sent to the driver. For a procedure GetTotal with a return value and two
// arguments it builds "{? = call GetTotal(?,?)}", and with no parameters "{call GetTotal}". The
// markers follow the order of the list, which is also the order BindParameters binds in.
UnicodeString Command::ProviderText() const {
  if (FCommandType != adCmdStoredProc) return FText;
  // A stored procedure runs through the call escape, one marker per
  // parameter; a return value takes the marker before the call.
  UnicodeString Call = u"{";
  // A return value is recognised only as the first parameter. First then skips it, so it gets no
  // second marker between the parentheses.
  int First = 0;
  if (FParameters.Count() > 0 &&
      const_cast<Parameters&>(FParameters).Item(0).Direction == adParamReturnValue) {
    Call += u"? = ";
    First = 1;
  }
  Call += u"call " + FText;
  if (FParameters.Count() > First) {
    Call += u"(";
    for (int i = First; i < FParameters.Count(); ++i) Call += i == First ? u"?" : u",?";
    Call += u")";
  }
  return Call + u"}";
}

// Returns a statement handle ready for use, but does not prepare any text despite its name;
// Execute and DescribeTextParameters do that. It raises without an open connection.
std::shared_ptr<OdbcHandles> Command::PrepareStatement() {
  if (FConnection == nullptr || FConnection->State() != adStateOpen)
    Raise("Operation is not allowed when the object is closed");
  // Reusing the kept statement requires closing its cursor and dropping its bindings. The old
  // bindings point into the buffers of the previous execution, which BindParameters is about to
  // replace.
  if (FStatement) {
    SQLFreeStmt(FStatement->Stmt, SQL_CLOSE);
    SQLFreeStmt(FStatement->Stmt, SQL_RESET_PARAMS);
    return FStatement;
  }
  auto H = std::make_shared<OdbcHandles>();
  H->Parent = FConnection->Handles();
  SQLHSTMT Stmt = SQL_NULL_HSTMT;
  FConnection->Check(SQLAllocHandle(SQL_HANDLE_STMT, FConnection->ConnectionHandle(), &Stmt), SQL_HANDLE_DBC,
                     FConnection->ConnectionHandle(), "SQLAllocHandle");
  H->Stmt = Stmt;
  return H;
}

namespace {

// The buffers bound to one execution's parameters; they live until the
// next execution.
struct BindBuffers {
  std::vector<std::string> Data;
  std::vector<SQLLEN> Ind;
};

// ODBC has no separate direction for a return value, so it is bound as an output. Unknown
// directions count as input, in line with ReadOutputParameters, which skips them.
SQLSMALLINT OdbcDirection(ParameterDirectionEnum D) {
  switch (D) {
    case adParamOutput:
      return SQL_PARAM_OUTPUT;
    case adParamInputOutput:
      return SQL_PARAM_INPUT_OUTPUT;
    case adParamReturnValue:
      return SQL_PARAM_OUTPUT;
    default:
      return SQL_PARAM_INPUT;
  }
}

}  // namespace

namespace {

// The text an input/output value is bound with.
std::string ParameterText(const OleVariant& V, DataTypeEnum T) {
  if (T == adBoolean) return V.AsBool() ? "1" : "0";
  if (T == adDBDate || T == adDBTime || T == adDBTimeStamp || T == adDate)
    return DateTimeText(V.AsDate(), T == adDBDate ? 0 : T == adDBTime ? 1 : 2);
  if (T == adSingle || T == adDouble) return LongDoubleToText(V.AsDouble(), 17);
  return Utf8(V.AsString());
}

// An output value from its text, in the kind of its type; a text that does
// not read as that kind stays text.
OleVariant ParameterValue(const std::string& Text, DataTypeEnum T) {
  // Kept as the fallback: a conversion that throws EOleException ends at the return below with the
  // unconverted text.
  const OleVariant AsText = OleVariant::FromString(PRawToUnicode(Text.data(), Text.size(), zCP_UTF8));
  try {
    if (T == adBoolean) return OleVariant::FromBool(AsText.AsBool());
    if (T == adUnsignedBigInt) return OleVariant::FromUInt64(AsText.AsUInt64());
    if (IsIntegerType(T)) return OleVariant::FromIntegerKind(IntegerKindOf(T), AsText.AsInt64());
    if (T == adSingle || T == adDouble) return OleVariant::FromDouble(AsText.AsDouble());
    if (T == adCurrency || T == adDecimal || T == adNumeric)
      return OleVariant::FromDecimal(TDecimal::FromText(Text));
    if (T == adDBDate || T == adDBTime || T == adDBTimeStamp || T == adDate)
      return OleVariant::FromDate(AsText.AsDate());
  } catch (const EOleException&) {
  }
  return AsText;
}

}  // namespace

// Copies each value into a buffer and gives the driver the address of that buffer and of its
// length indicator. The driver reads them at SQLExecute and writes output values back into them,
// so they must outlive this method; FBindBuffers keeps them. ReadOutputParameters later decodes
// the same buffers by index.
void Command::BindParameters(OdbcHandles& H) {
  auto Buffers = std::make_shared<BindBuffers>();
  const int N = FParameters.Count();
  // Both vectors get their final size before the first bind. Growing them later would move the
  // elements and leave the driver with addresses that are no longer valid.
  Buffers->Data.resize(static_cast<std::size_t>(N));
  Buffers->Ind.resize(static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) {
    Parameter& P = FParameters.Item(i);
    std::string& Data = Buffers->Data[static_cast<std::size_t>(i)];
    SQLLEN& Ind = Buffers->Ind[static_cast<std::size_t>(i)];
    const SQLSMALLINT Dir = OdbcDirection(P.Direction);
    const bool Output = Dir != SQL_PARAM_INPUT;
    SQLSMALLINT CType = SQL_C_WCHAR, SqlType = SQL_WVARCHAR, Digits = 0;
    SQLULEN ColumnSize = 0;
    const OleVariant& V = P.Value;
    const DataTypeEnum T = P.Type;
    auto Put = [&](const void* Src, std::size_t Len) { Data.assign(static_cast<const char*>(Src), Len); };
    if (T == adBoolean) {
      CType = SQL_C_BIT;
      SqlType = SQL_BIT;
      // A null value still gets a placeholder here and in the number branches; the indicator set
      // further down is what tells the driver it is NULL.
      const unsigned char B = !V.IsNullOrEmpty() && V.AsBool() ? 1 : 0;
      Put(&B, 1);
    } else if (T == adUnsignedBigInt) {
      CType = SQL_C_UBIGINT;
      SqlType = SQL_BIGINT;
      const SQLUBIGINT U = V.IsNullOrEmpty() ? 0 : V.AsUInt64();
      Put(&U, sizeof U);
    } else if (IsIntegerType(T)) {
      CType = SQL_C_SBIGINT;
      SqlType = SQL_BIGINT;
      const SQLBIGINT I = V.IsNullOrEmpty() ? 0 : V.AsInt64();
      Put(&I, sizeof I);
    } else if (T == adSingle || T == adDouble) {
      CType = SQL_C_DOUBLE;
      SqlType = SQL_DOUBLE;
      const double D = V.IsNullOrEmpty() ? 0 : V.AsDouble();
      Put(&D, sizeof D);
    } else if (T == adCurrency || T == adDecimal || T == adNumeric) {
      CType = SQL_C_CHAR;
      SqlType = SQL_DECIMAL;
      if (!V.IsNullOrEmpty() && V.vt() == VT_BSTR) {
        // A decimal given as its text, past what the 96-bit decimal holds:
        // the source reads every digit of it.
        Data = Utf8(V.AsString());
        const std::size_t Point = Data.find('.');
        // The scale is the number of characters after the point: "12.345" has 6 characters with
        // the point at index 2, so 6 - 2 - 1 = 3. Text without a point has scale 0.
        Digits = static_cast<SQLSMALLINT>(Point == std::string::npos ? 0 : Data.size() - Point - 1);
      } else {
        const TDecimal D = V.IsNullOrEmpty() ? TDecimal() : V.AsDecimal();
        Data = D.ToText();
        Digits = static_cast<SQLSMALLINT>(D.Scale);
      }
      // At least 38 digits are declared whatever the value's length, so "12.345" is sent with
      // column size 38.
      ColumnSize = std::max<SQLULEN>(Data.size(), 38);
    } else if (T == adDBDate || T == adDBTime || T == adDBTimeStamp || T == adDate) {
      // Dates travel as ISO text, which every source reads whatever its
      // column type.
      CType = SQL_C_CHAR;
      SqlType = SQL_VARCHAR;
      Data = V.IsNullOrEmpty() ? std::string()
                               : DateTimeText(V.AsDate(), T == adDBDate   ? 0
                                                          : T == adDBTime ? 1
                                                                          : 2);
    } else if (IsBinaryType(T)) {
      CType = SQL_C_BINARY;
      SqlType = SQL_VARBINARY;
      if (!V.IsNullOrEmpty()) {
        const auto& B = V.AsBytes();
        Data.assign(B.begin(), B.end());
      }
      // Values above 8000 bytes, and text above 4000 characters in the branch below, are declared
      // as the long SQL types rather than the plain variable-length ones.
      if (Data.size() > 8000) SqlType = SQL_LONGVARBINARY;
    } else {
      const UnicodeString S = V.IsNullOrEmpty() ? UnicodeString() : V.AsString();
      Put(S.data(), S.size() * sizeof(char16_t));
      if (S.size() > 4000) SqlType = SQL_WLONGVARCHAR;
    }
    // Replaces the C type and the data chosen above but keeps SqlType and Digits, so the driver
    // still knows the SQL type of the parameter. Binary outputs stay binary.
    if (Output && !IsBinaryType(T)) {
      // Output values travel as UTF-8 text, which every driver writes as
      // such (not every one fills a wide or a number buffer as asked).
      CType = SQL_C_CHAR;
      ColumnSize = 0;
      Data = V.IsNullOrEmpty() ? std::string() : ParameterText(V, T);
    }
    // Taken before the buffer grows: this is the length of the real input, while Data.size()
    // becomes the room offered for the output.
    const std::size_t Used = Data.size();
    // An output buffer has at least 8192 bytes. A Size of 50 asks for 102 and gets 8192, while a
    // Size of 5000 gets 10002.
    if (Output) Data.resize(std::max<std::size_t>(Data.size(), std::max(P.Size * 2 + 2, 8192)));
    // ODBC wants the size of wide text in characters, so "abc" held in 6 bytes gives 3. Other
    // types use the larger of the data and the declared Size. The minimum of 1 covers empty
    // values, as a column size of 0 is refused by some drivers.
    if (ColumnSize == 0)
      ColumnSize = std::max<SQLULEN>(1, CType == SQL_C_WCHAR
                                            ? Used / sizeof(char16_t)
                                            : std::max<std::size_t>(Used, static_cast<std::size_t>(P.Size)));
    // Tells NULL apart from an empty value, which has length 0. For outputs the driver overwrites
    // it with the length it returns.
    Ind = V.IsNullOrEmpty() ? SQL_NULL_DATA : static_cast<SQLLEN>(Used);
    // An empty input still needs a buffer of nonzero length to bind; the indicator keeps the extra
    // byte from being sent as data.
    if (Data.empty()) Data.resize(1);
    FConnection->Check(
        SQLBindParameter(H.Stmt, static_cast<SQLUSMALLINT>(i + 1), Dir, CType, SqlType, ColumnSize, Digits,
                         Data.data(), static_cast<SQLLEN>(Data.size()), &Ind),
        SQL_HANDLE_STMT, H.Stmt, "SQLBindParameter");
  }
  FBindBuffers = Buffers;
}

// Turns the buffers the driver wrote into parameter values. It must run after the last result has
// been read, since ODBC sets output parameters only then. The buffers are matched by index, so the
// list must be the one that was bound.
void Command::ReadOutputParameters() {
  auto* Buffers = static_cast<BindBuffers*>(FBindBuffers.get());
  if (Buffers == nullptr) return;
  for (int i = 0; i < FParameters.Count(); ++i) {
    Parameter& P = FParameters.Item(i);
    if (P.Direction == adParamInput || P.Direction == adParamUnknown) continue;
    const std::string& Data = Buffers->Data[static_cast<std::size_t>(i)];
    const SQLLEN Ind = Buffers->Ind[static_cast<std::size_t>(i)];
    if (Ind == SQL_NULL_DATA) {
      P.Value = OleVariant::Null();
      continue;
    }
    // The indicator can exceed the buffer when the driver had more data than room, or be negative
    // when the length is unknown. Clamping to the range 0 to Data.size() keeps the read inside the
    // buffer.
    const std::size_t Len =
        std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLLEN>(Ind, 0)), Data.size());
    if (IsBinaryType(P.Type))
      P.Value = OleVariant::FromBytes(
          std::vector<std::uint8_t>(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(Len)));
    else
      P.Value = ParameterValue(Data.substr(0, Len), P.Type);
  }
}

// Prepares the text on H and appends one parameter per marker. The caller empties the list first.
// The direction is not set here, because SQLDescribeParam does not report one.
void Command::DescribeTextParameters(OdbcHandles& H) {
  const UnicodeString Text = ProviderText();
  FConnection->Check(SQLPrepareW(H.Stmt, const_cast<SQLWCHAR*>(W(Text)), SQL_NTS), SQL_HANDLE_STMT, H.Stmt,
                     "SQLPrepare");
  SQLSMALLINT Count = 0;
  FConnection->Check(SQLNumParams(H.Stmt, &Count), SQL_HANDLE_STMT, H.Stmt, "SQLNumParams");
  for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(Count); ++i) {
    auto P = std::make_shared<Parameter>();
    SQLSMALLINT SqlType = SQL_WVARCHAR, Digits = 0, Nullable = 0;
    SQLULEN Size = 0;
    // Not every driver can describe parameters, and one that can may still fail for a particular
    // marker. Such a parameter becomes wide text and keeps the default size.
    if (FConnection->Info().SupportsParameterDescription &&
        Succeeded(SQLDescribeParam(H.Stmt, i, &SqlType, &Size, &Digits, &Nullable))) {
      P->Type = AdoTypeOfSqlType(SqlType, false);
      P->Size = static_cast<int>(std::min<SQLULEN>(Size, std::numeric_limits<int>::max()));
      P->Precision = static_cast<int>(std::min<SQLULEN>(Size, 255));
      P->NumericScale = Digits;
    } else {
      P->Type = adVarWChar;
    }
    // Markers have no names of their own, so they are called Param1, Param2 and so on in marker
    // order.
    P->Name = u"Param" + PRawToUnicode(std::to_string(i).c_str(), std::to_string(i).size(), zCP_UTF8);
    FParameters.Append(P);
  }
}

// Reads the procedure's parameters from the catalog through SQLProcedureColumns, one row per
// parameter, and appends them in the order received.
void Command::DescribeProcedureParameters() {
  auto H = PrepareStatement();
  SQLHSTMT S = H->Stmt;
  // "schema.name" or "name".
  UnicodeString Schema, Name = FText;
  // The last dot splits the name: "dbo.GetTotal" gives schema "dbo" and name "GetTotal". Without a
  // dot the schema is passed as null, which does not restrict the search.
  const std::size_t Dot = FText.rfind(u'.');
  if (Dot != UnicodeString::npos) {
    Schema = FText.substr(0, Dot);
    Name = FText.substr(Dot + 1);
  }
  FConnection->Check(
      SQLProcedureColumnsW(S, nullptr, 0, Schema.empty() ? nullptr : const_cast<SQLWCHAR*>(W(Schema)),
                           Schema.empty() ? 0 : SQL_NTS, const_cast<SQLWCHAR*>(W(Name)), SQL_NTS, nullptr, 0),
      SQL_HANDLE_STMT, S, "SQLProcedureColumns");
  for (;;) {
    const SQLRETURN R = SQLFetch(S);
    if (R == SQL_NO_DATA) break;
    FConnection->Check(R, SQL_HANDLE_STMT, S, "SQLFetch");
    std::string Bytes;
    auto P = std::make_shared<Parameter>();
    // The columns are fixed by ODBC: 4 is the name, 5 the kind, 6 the SQL type, 8 the size and 10
    // the decimal digits. They are read in rising order, as many drivers require.
    if (GetWholeData(S, 4, SQL_C_WCHAR, Bytes, FConnection)) P->Name = WideOf(Bytes);
    SQLSMALLINT ColType = 0, DataType = 0, Scale = 0;
    SQLINTEGER Size = 0;
    GetFixed(S, 5, SQL_C_SSHORT, ColType, FConnection);
    GetFixed(S, 6, SQL_C_SSHORT, DataType, FConnection);
    GetFixed(S, 8, SQL_C_SLONG, Size, FConnection);
    GetFixed(S, 10, SQL_C_SSHORT, Scale, FConnection);
    // The catalog also lists the columns of result sets a procedure returns. They are not
    // parameters and would add markers to the call.
    if (ColType == SQL_RESULT_COL) continue;
    P->Direction = ColType == SQL_PARAM_OUTPUT         ? adParamOutput
                   : ColType == SQL_PARAM_INPUT_OUTPUT ? adParamInputOutput
                   : ColType == SQL_RETURN_VALUE       ? adParamReturnValue
                                                       : adParamInput;
    P->Type = AdoTypeOfSqlType(DataType, false);
    P->Size = Size;
    P->Precision = std::min(Size, 255);
    P->NumericScale = Scale;
    FParameters.Append(P);
  }
  SQLFreeStmt(S, SQL_CLOSE);
}

// Steps through the remaining results without reading their rows. The loop must run to the end: it
// makes later statements of a batch report their errors, and it lets the driver fill in output
// parameters.
void Command::DrainResults(void* Stmt) {
  for (;;) {
    const SQLRETURN R = SQLMoreResults(Stmt);
    if (R == SQL_NO_DATA) return;
    FConnection->Check(R, SQL_HANDLE_STMT, Stmt, "SQLMoreResults");
  }
}

// Gets a statement, prepares it if needed, binds, runs, loads the results into memory and then
// reads the output values. The returned recordset does not depend on the statement, which is free
// again on return. It is never null, but it is closed when there were no columns or the caller
// asked for no records.
std::unique_ptr<Recordset> Command::Execute(int& RecordsAffected, int Options) {
  // The driver turns number parameters into text, and the results and
  // output values it reads into ours, with the C library: in the "C" locale,
  // whatever the desktop's.
  const TCNumericLocaleScope CLocale;
  RecordsAffected = -1;
  std::shared_ptr<OdbcHandles> H;
  const bool Bound = FParameters.Count() > 0;
  // Both branches fetch a handle; the difference is that a kept statement is already prepared, so
  // SQLPrepare is skipped.
  if (FPrepared && FStatement) {
    H = PrepareStatement();
  } else {
    H = PrepareStatement();
    // Text with parameters is prepared even when the command is not marked Prepared, but then the
    // handle is not kept for another execution.
    if (FPrepared || Bound) {
      const UnicodeString Text = ProviderText();
      FConnection->Check(SQLPrepareW(H->Stmt, const_cast<SQLWCHAR*>(W(Text)), SQL_NTS), SQL_HANDLE_STMT,
                         H->Stmt, "SQLPrepare");
      if (FPrepared) FStatement = H;
    }
  }
  if (Bound) BindParameters(*H);
  SQLRETURN R;
  if (FPrepared || Bound) {
    R = SQLExecute(H->Stmt);
  } else {
    const UnicodeString Text = ProviderText();
    R = SQLExecDirectW(H->Stmt, const_cast<SQLWCHAR*>(W(Text)), SQL_NTS);
  }
  // An UPDATE or DELETE that matches no row can answer SQL_NO_DATA. That is a success with no
  // results to load, handled separately below.
  if (R != SQL_NO_DATA) FConnection->Check(R, SQL_HANDLE_STMT, H->Stmt, "SQLExecute");
  auto Result = std::make_unique<Recordset>();
  Result->FConnection = FConnection;
  if (R == SQL_NO_DATA) {
    SQLLEN Count = 0;
    SQLRowCount(H->Stmt, &Count);
    RecordsAffected = static_cast<int>(Count);
  } else if (Options == adExecuteNoRecords) {
    // Every result is passed over; the count is the first one's.
    SQLSMALLINT Cols = 0;
    SQLNumResultCols(H->Stmt, &Cols);
    SQLLEN Count = -1;
    // The count is taken only when the first result has no columns; for a SELECT it stays -1. It
    // must be read before DrainResults moves past that result.
    if (Cols == 0 && Succeeded(SQLRowCount(H->Stmt, &Count))) RecordsAffected = static_cast<int>(Count);
    DrainResults(H->Stmt);
  } else {
    Result->LoadResults(H->Stmt, RecordsAffected);
  }
  // Every result has been read: output values are final and the statement
  // is free for the next execution.
  if (Bound) ReadOutputParameters();
  SQLFreeStmt(H->Stmt, SQL_CLOSE);
  return Result;
}

// ---------------------------------------------------------------------------
// Connection
// ---------------------------------------------------------------------------

Connection::Connection() = default;

Connection::~Connection() {
  try {
    Close();
  } catch (...) {
    // A destructor reports nothing.
  }
}

void* Connection::EnvironmentHandle() const {
  return FHandles ? FHandles->Env : nullptr;
}

void* Connection::ConnectionHandle() const {
  return FHandles ? FHandles->Dbc : nullptr;
}

// Turns a failing ODBC return code into an exception with the driver's message and native error
// number. SQL_NO_DATA passes silently, so callers that care must test for it themselves. Handle
// must be the one the failed call worked on, or its parent for a failed allocation, as the
// diagnostics are kept there.
void Connection::Check(short Return, short HandleType, void* Handle, const char* What) const {
  if (Succeeded(Return) || Return == SQL_NO_DATA) return;
  // An invalid handle has no diagnostics to read, so it is reported before they are asked for.
  if (Return == SQL_INVALID_HANDLE) Raise(std::string(What) + ": invalid handle");
  int Native = 0;
  const std::string Message = OdbcDiagnostics(HandleType, Handle, &Native);
  throw EOleException(Message.empty() ? std::string(What) + " failed" : Message, Native);
}

int Connection::State() const {
  return FOpen ? adStateOpen : adStateClosed;
}

// Connects and then sets up the session. The handles stay in a local until the driver has
// connected, so a failure up to that point leaves this object closed with FHandles untouched.
void Connection::Open(const UnicodeString& ConnectionString, const UnicodeString& UserId,
                      const UnicodeString& Password, int) {
  if (FOpen) Raise("Operation is not allowed when the object is open");
  auto H = std::make_shared<OdbcHandles>();
  if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &H->Env)))
    Raise("SQLAllocHandle(ENV) failed");
  // ODBC requires the version to be set on the environment before a connection handle is allocated
  // from it.
  Check(SQLSetEnvAttr(H->Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
        SQL_HANDLE_ENV, H->Env, "SQLSetEnvAttr");
  Check(SQLAllocHandle(SQL_HANDLE_DBC, H->Env, &H->Dbc), SQL_HANDLE_ENV, H->Env, "SQLAllocHandle");
  // The access mode is set before connecting. Its result is not checked, because a driver may not
  // support it; MakeReadOnly adds a statement of its own after the connection is made.
  if (FMode == adModeRead)
    SQLSetConnectAttrW(H->Dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
  UnicodeString Text = ConnectionString;
  // Values are braced so that ";" or "=" in them cannot end or change the
  // string; "}" is doubled inside braces.
  auto Braced = [](const UnicodeString& V) {
    // For example, the value "a}b;c" becomes "{a}}b;c}".
    UnicodeString R = u"{";
    for (char16_t C : V) {
      R += C;
      if (C == u'}') R += u'}';
    }
    return R + u"}";
  };
  // A separator is added only where one is needed: "DSN=Sales" with user "ann" becomes
  // "DSN=Sales;UID={ann}", and a string that already ends in ";" gets no second one.
  if (!UserId.empty())
    Text += (Text.empty() || Text.back() == u';' ? u"" : u";") + (u"UID=" + Braced(UserId));
  if (!Password.empty())
    Text += (Text.empty() || Text.back() == u';' ? u"" : u";") + (u"PWD=" + Braced(Password));
  SQLWCHAR Out[1024];
  SQLSMALLINT OutLen = 0;
  Check(SQLDriverConnectW(H->Dbc, nullptr, const_cast<SQLWCHAR*>(W(Text)), SQL_NTS, Out, 1024, &OutLen,
                          SQL_DRIVER_NOPROMPT),
        SQL_HANDLE_DBC, H->Dbc, "SQLDriverConnect");
  *H->Connected = true;
  FHandles = H;
  // Must be set before the steps below: MakeReadOnly runs a Command, which refuses a connection
  // that is not open, and ApplyIsolation does nothing on a closed one.
  FOpen = true;
  FInTransaction = false;
  ReadInfo();
  try {
    // Both steps consult FInfo, the first for the DBMS name and the second for the supported
    // levels, so they follow ReadInfo.
    if (FMode == adModeRead) MakeReadOnly();
    ApplyIsolation();
  } catch (...) {
    // A connection that could not be made read-only or given its isolation level is closed rather
    // than left open with other settings than were asked for.
    Close();
    throw;
  }
}

// Not every ODBC driver keeps its access mode: the session itself is made
// read-only where the data source has a statement for it.
void Connection::MakeReadOnly() {
  const char16_t* Statement = IsMySql()        ? u"SET SESSION TRANSACTION READ ONLY"
                              : IsPostgreSql() ? u"SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"
                              : IsSQLite()     ? u"PRAGMA query_only = ON"
                                               : nullptr;
  // Other data sources get no statement, and for them the access mode set before connecting is all
  // there is.
  if (Statement == nullptr) return;
  int Affected = 0;
  Execute(Statement, Affected, adExecuteNoRecords);
}

bool Connection::IsMySql() const {
  // MariaDB counts as MySQL here, for the read-only statement as well as for the last insert id.
  return StartsWithNoCase(FInfo.DbmsName, "mysql") || StartsWithNoCase(FInfo.DbmsName, "mariadb");
}

bool Connection::IsPostgreSql() const {
  return StartsWithNoCase(FInfo.DbmsName, "postgres");
}

bool Connection::IsSQLite() const {
  return StartsWithNoCase(FInfo.DbmsName, "sqlite");
}

// Called by Open, by SetIsolationLevel outside a transaction, and by EndTransaction for a level
// that had to wait. FIsolationLevel is tested as a bit mask against the levels the source
// supports.
void Connection::ApplyIsolation() {
  if (!FOpen) return;
  const SQLUINTEGER Level = OdbcIsolationOf(FIsolationLevel);
  // Chaos and levels the source does not list leave its own level in force.
  if (Level == 0 || (FInfo.SupportedIsolationLevels & static_cast<std::uint32_t>(FIsolationLevel)) == 0)
    return;
  Check(SQLSetConnectAttrW(FHandles->Dbc, SQL_ATTR_TXN_ISOLATION,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(Level)), 0),
        SQL_HANDLE_DBC, FHandles->Dbc, "SQLSetConnectAttr(TXN_ISOLATION)");
}

// Within a transaction the level waits for its end: ODBC sets no level
// while work is pending.
void Connection::SetIsolationLevel(int Value) {
  FIsolationLevel = Value;
  // On a closed connection the value is just stored, and Open applies it. Inside a transaction
  // this flag makes EndTransaction apply it.
  FIsolationPending = FOpen && FInTransaction;
  if (FOpen && !FInTransaction) ApplyIsolation();
}

// ODBC has no call to begin a transaction: switching autocommit off makes the next statement start
// one. Transactions do not nest here, so a second call raises and the returned level is 1.
int Connection::BeginTrans() {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  if (FInTransaction) Raise("The connection already has a transaction");
  Check(SQLSetConnectAttrW(FHandles->Dbc, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
        SQL_HANDLE_DBC, FHandles->Dbc, "SQLSetConnectAttr(AUTOCOMMIT)");
  // Set after the attribute call has succeeded, so a failure leaves the connection in its previous
  // state.
  FInTransaction = true;
  return 1;
}

void Connection::EndTransaction(bool Commit) {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  if (!FInTransaction) Raise("No transaction is active");
  Check(SQLEndTran(SQL_HANDLE_DBC, FHandles->Dbc, Commit ? SQL_COMMIT : SQL_ROLLBACK), SQL_HANDLE_DBC,
        FHandles->Dbc, Commit ? "SQLEndTran(COMMIT)" : "SQLEndTran(ROLLBACK)");
  // Reached only when the commit or rollback succeeded. After a failed commit the flag stays set,
  // so the caller can still call RollbackTrans.
  FInTransaction = false;
  Check(SQLSetConnectAttrW(FHandles->Dbc, SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
        SQL_HANDLE_DBC, FHandles->Dbc, "SQLSetConnectAttr(AUTOCOMMIT)");
  // Runs after autocommit is back on, when no work is pending. The flag is cleared first, so a
  // failing ApplyIsolation is not repeated at the end of the next transaction.
  if (FIsolationPending) {
    FIsolationPending = false;
    ApplyIsolation();
  }
}

void Connection::CommitTrans() {
  EndTransaction(true);
}

void Connection::RollbackTrans() {
  EndTransaction(false);
}

// Does nothing when already closed, so the destructor can call it without checking. The state is
// changed before the disconnect is checked: even if Close raises, the object counts as closed.
void Connection::Close() {
  if (!FOpen) return;
  FOpen = false;
  // Work still pending is rolled back, never left to the driver's choice.
  FIsolationPending = false;
  if (FInTransaction) {
    FInTransaction = false;
    // Must come before SQLDisconnect, which ODBC refuses while a transaction is open.
    SQLEndTran(SQL_HANDLE_DBC, FHandles->Dbc, SQL_ROLLBACK);
  }
  const SQLRETURN R = SQLDisconnect(FHandles->Dbc);
  *FHandles->Connected = false;
  // The local owner keeps the handle alive for Check, which reads the diagnostics from it, while
  // the object itself already has no handles.
  auto H = std::move(FHandles);
  Check(R, SQL_HANDLE_DBC, H->Dbc, "SQLDisconnect");
}

// Runs the text through a temporary Command without parameters, so it is executed directly and not
// prepared. The recordset can outlive that Command because its rows are already in memory.
std::unique_ptr<Recordset> Connection::Execute(const UnicodeString& SQL, int& RecordsAffected, int Options) {
  Command C;
  C.SetActiveConnection(this);
  C.SetCommandText(SQL);
  return C.Execute(RecordsAffected, Options);
}

UnicodeString Connection::DefaultDatabase() {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  SQLWCHAR Buf[512] = {0};
  SQLINTEGER Len = 0;
  // The buffer length is given in bytes here, not characters, hence sizeof Buf. A source that
  // cannot name its current catalog yields an empty string instead of an error.
  const SQLRETURN R = SQLGetConnectAttrW(FHandles->Dbc, SQL_ATTR_CURRENT_CATALOG, Buf, sizeof Buf, &Len);
  if (!Succeeded(R)) return UnicodeString();
  return UnicodeString(reinterpret_cast<const char16_t*>(Buf));
}

void Connection::SetDefaultDatabase(const UnicodeString& Catalog) {
  if (!FOpen) Raise("Operation is not allowed when the object is closed");
  Check(
      SQLSetConnectAttrW(FHandles->Dbc, SQL_ATTR_CURRENT_CATALOG, const_cast<SQLWCHAR*>(W(Catalog)), SQL_NTS),
      SQL_HANDLE_DBC, FHandles->Dbc, "SQLSetConnectAttr(CURRENT_CATALOG)");
}

// Asks the server through this same connection, because these functions keep their value per
// session. It should be called right after the insert, before another one replaces the value. On
// PostgreSQL, lastval() itself fails if the session has not used a sequence yet.
std::int64_t Connection::LastInsertId() {
  const char16_t* Query = IsMySql()        ? u"SELECT LAST_INSERT_ID()"
                          : IsSQLite()     ? u"SELECT last_insert_rowid()"
                          : IsPostgreSql() ? u"SELECT lastval()"
                                           : nullptr;
  if (Query == nullptr) Raise("The data source has no last insert id of the connection");
  int Affected = 0;
  std::unique_ptr<Recordset> R = Execute(Query, Affected, adOptionUnspecified);
  if (R->State() != adStateOpen || R->Eof()) Raise("The data source answered no last insert id");
  // A freshly loaded recordset stands on its first row, so the value can be read without moving.
  // It is converted to an integer before R and its rows are destroyed.
  return R->GetFields().Item(0).Value().AsInt64();
}

}  // namespace tmx::ado
