/*
 * Answers questions about a database's catalog as result sets and caches the answers. Each public
 * getter builds a text key and passes it, with a column layout and a loader, to Cached, which
 * returns the stored answer or runs the loader and stores its result. The base loaders give empty
 * answers, except the best row identifier, which is worked out from keys, indexes and columns. The
 * identifier convertor folds and quotes names by the rules of the database info, and the pattern
 * code turns search patterns into SQL conditions. Initialize must run before names or patterns are
 * handled.
 */
#include "src/dbc/ZDbcMetadata.h"

#include "src/dbc/ZDbcSchemaChange.h"

#include "src/core/ZMessages.h"
#include "src/core/ZSysUtils.h"
#include "src/core/ZURL.h"
#include "src/dbc/ZDbcConnection.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

UnicodeString FromUtf8(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}

// Folds only a to z, using the fixed distance of 32 between the cases, so accented letters, digits
// and wildcards stay as they are. S is taken by value, which gives a private copy to change in
// place.
UnicodeString AsciiUpper(UnicodeString S) {
  for (char16_t& C : S)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
  return S;
}

// The mirror of AsciiUpper, with the same limit to plain Latin letters: 'A' (65) becomes 'a' (97).
UnicodeString AsciiLower(UnicodeString S) {
  for (char16_t& C : S)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  return S;
}

// Indexed with a bool when a cache key is built: false gives "0" and true gives "-1".
// ClearCache(Key) compares whole keys, so a caller that spells a key by hand must use the same two
// texts.
const UnicodeString kBoolKey[2] = {u"0", u"-1"};

UnicodeString IntText(std::int64_t V) {
  return FromUtf8(std::to_string(V));
}

}  // namespace

// ---------------------------------------------------------------------------
// Column layouts
// ---------------------------------------------------------------------------

#define TMX_LAYOUT(Name, ...)                               \
  const TZMetadataColumnDefs& Name() {                      \
    static const TZMetadataColumnDefs Defs = {__VA_ARGS__}; \
    return Defs;                                            \
  }

// Each layout is a function-local static, built on the first call and then shared by reference.
// The order of the entries is a contract: readers address columns by 1-based position, so
// inserting a column in the middle shifts the numbers used with GetString(4) and the like. The
// third value becomes the column's Precision in ConstructVirtualResultSet; the numeric and boolean
// columns carry 0 there.
TMX_LAYOUT(CharacterSetsColumnsDynArray, {u"CHARACTER_SET_NAME", stString, 35},
           {u"CHARACTER_SET_ID", stSmall, 0})
TMX_LAYOUT(CollationCharSetColumnsDynArray, {u"COLLATION_CATALOG", stString, 35},
           {u"COLLATION_SCHEMA", stString, 35}, {u"COLLATION_TABLE", stString, 35},
           {u"COLLATION_COLUMN", stString, 35}, {u"COLLATION_NAME", stString, 35},
           {u"CHARACTER_SET_NAME", stString, 35}, {u"CHARACTER_SET_ID", stSmall, 0},
           {u"CHARACTER_SET_SIZE", stSmall, 0})
TMX_LAYOUT(TriggersColumnsDynArray, {u"TRIGGER_CAT", stString, 255}, {u"TRIGGER_SCHEM", stString, 255},
           {u"TRIGGER_NAME", stString, 255}, {u"TRIGGER_RELATION", stString, 255},
           {u"TRIGGER_TYPE", stSmall, 0}, {u"TRIGGER_INACTIVE", stSmall, 0},
           {u"TRIGGER_SOURCE", stString, 3000}, {u"TRIGGER_DESCRIPTION", stString, 255})
TMX_LAYOUT(ProceduresColumnsDynArray, {u"PROCEDURE_CAT", stString, 255}, {u"PROCEDURE_SCHEM", stString, 255},
           {u"PROCEDURE_NAME", stString, 255}, {u"PROCEDURE_OVERLOAD", stString, 255},
           {u"RESERVED1", stString, 255}, {u"RESERVED2", stString, 255}, {u"REMARKS", stString, 255},
           {u"PROCEDURE_TYPE", stSmall, 0})
TMX_LAYOUT(ProceduresColColumnsDynArray, {u"PROCEDURE_CAT", stString, 255},
           {u"PROCEDURE_SCHEM", stString, 255}, {u"PROCEDURE_NAME", stString, 255},
           {u"COLUMN_NAME", stString, 255}, {u"COLUMN_TYPE", stSmall, 0}, {u"DATA_TYPE", stSmall, 0},
           {u"TYPE_NAME", stString, 255}, {u"PRECISION", stInteger, 0}, {u"LENGTH", stInteger, 0},
           {u"SCALE", stSmall, 0}, {u"RADIX", stSmall, 0}, {u"NULLABLE", stSmall, 0},
           {u"REMARKS", stString, 255})
TMX_LAYOUT(TableColumnsDynArray, {u"TABLE_CAT", stString, 255}, {u"TABLE_SCHEM", stString, 255},
           {u"TABLE_NAME", stString, 255}, {u"TABLE_TYPE", stString, 255}, {u"REMARKS", stString, 255})
TMX_LAYOUT(SchemaColumnsDynArray, {u"TABLE_SCHEM", stString, 255})
TMX_LAYOUT(CatalogColumnsDynArray, {u"TABLE_CAT", stString, 255})
TMX_LAYOUT(TableTypeColumnsDynArray, {u"TABLE_TYPE", stString, 255})
TMX_LAYOUT(TableColColumnsDynArray, {u"TABLE_CAT", stString, 255}, {u"TABLE_SCHEM", stString, 255},
           {u"TABLE_NAME", stString, 255}, {u"COLUMN_NAME", stString, 255}, {u"DATA_TYPE", stSmall, 0},
           {u"TYPE_NAME", stString, 255}, {u"COLUMN_SIZE", stInteger, 0}, {u"BUFFER_LENGTH", stInteger, 0},
           {u"DECIMAL_DIGITS", stInteger, 0}, {u"NUM_PREC_RADIX", stInteger, 0}, {u"NULLABLE", stSmall, 0},
           {u"REMARKS", stString, 255}, {u"COLUMN_DEF", stString, 255}, {u"SQL_DATA_TYPE", stInteger, 0},
           {u"SQL_DATETIME_SUB", stInteger, 0}, {u"CHAR_OCTET_LENGTH", stInteger, 0},
           {u"ORDINAL_POSITION", stInteger, 0}, {u"IS_NULLABLE", stString, 255},
           {u"AUTO_INCREMENT", stBoolean, 0}, {u"CASE_SENSITIVE", stBoolean, 0},
           {u"SEARCHABLE", stBoolean, 0}, {u"WRITABLE", stBoolean, 0}, {u"DEFINITELYWRITABLE", stBoolean, 0},
           {u"READONLY", stBoolean, 0})
TMX_LAYOUT(TableColPrivColumnsDynArray, {u"TABLE_CAT", stString, 255}, {u"TABLE_SCHEM", stString, 255},
           {u"TABLE_NAME", stString, 255}, {u"COLUMN_NAME", stString, 255}, {u"GRANTOR", stString, 255},
           {u"GRANTEE", stString, 255}, {u"PRIVILEGE", stString, 255}, {u"IS_GRANTABLE", stString, 255})
TMX_LAYOUT(TablePrivColumnsDynArray, {u"TABLE_CAT", stString, 255}, {u"TABLE_SCHEM", stString, 255},
           {u"TABLE_NAME", stString, 255}, {u"GRANTOR", stString, 255}, {u"GRANTEE", stString, 255},
           {u"PRIVILEGE", stString, 255}, {u"IS_GRANTABLE", stString, 255})
TMX_LAYOUT(BestRowIdentColumnsDynArray, {u"SCOPE", stSmall, 0}, {u"COLUMN_NAME", stString, 255},
           {u"DATA_TYPE", stSmall, 0}, {u"TYPE_NAME", stString, 255}, {u"COLUMN_SIZE", stInteger, 0},
           {u"BUFFER_LENGTH", stInteger, 0}, {u"DECIMAL_DIGITS", stSmall, 0}, {u"PSEUDO_COLUMN", stSmall, 0})
const TZMetadataColumnDefs& TableColVerColumnsDynArray() {
  // Version columns share the layout object of the best row identifier, so a column added to one
  // shows up in both.
  return BestRowIdentColumnsDynArray();
}
// UncachedGetBestRowIdentifier reads COLUMN_NAME from here as column 4, so that position must
// hold.
TMX_LAYOUT(PrimaryKeyColumnsDynArray, {u"TABLE_CAT", stString, 255}, {u"TABLE_SCHEM", stString, 255},
           {u"TABLE_NAME", stString, 255}, {u"COLUMN_NAME", stString, 255}, {u"KEY_SEQ", stSmall, 0},
           {u"PK_NAME", stString, 255})
TMX_LAYOUT(ImportedKeyColumnsDynArray, {u"PKTABLE_CAT", stString, 255}, {u"PKTABLE_SCHEM", stString, 255},
           {u"PKTABLE_NAME", stString, 255}, {u"PKCOLUMN_NAME", stString, 255},
           {u"FKTABLE_CAT", stString, 255}, {u"FKTABLE_SCHEM", stString, 255},
           {u"FKTABLE_NAME", stString, 255}, {u"FKCOLUMN_NAME", stString, 255}, {u"KEY_SEQ", stSmall, 0},
           {u"UPDATE_RULE", stSmall, 0}, {u"DELETE_RULE", stSmall, 0}, {u"FK_NAME", stString, 255},
           {u"PK_NAME", stString, 255}, {u"DEFERRABILITY", stSmall, 0})
const TZMetadataColumnDefs& ExportedKeyColumnsDynArray() {
  // Exported keys describe the same primary and foreign key pairs as imported keys, seen from the
  // other table, so one layout serves both.
  return ImportedKeyColumnsDynArray();
}
const TZMetadataColumnDefs& CrossRefColumnsDynArray() {
  // A cross reference also lists primary and foreign key pairs, so it takes the imported key
  // layout too.
  return ImportedKeyColumnsDynArray();
}
// Nothing in the base fills these columns; they fix the shape of the empty answer that GetTypeInfo
// gives when no rows are supplied.
TMX_LAYOUT(TypeInfoColumnsDynArray, {u"TYPE_NAME", stString, 255}, {u"DATA_TYPE", stSmall, 0},
           {u"PRECISION", stInteger, 0}, {u"LITERAL_PREFIX", stString, 255},
           {u"LITERAL_SUFFIX", stString, 255}, {u"CREATE_PARAMS", stString, 255}, {u"NULLABLE", stSmall, 0},
           {u"CASE_SENSITIVE", stBoolean, 0}, {u"SEARCHABLE", stSmall, 0},
           {u"UNSIGNED_ATTRIBUTE", stBoolean, 0}, {u"FIXED_PREC_SCALE", stBoolean, 0},
           {u"AUTO_INCREMENT", stBoolean, 0}, {u"LOCAL_TYPE_NAME", stString, 255},
           {u"MINIMUM_SCALE", stSmall, 0}, {u"MAXIMUM_SCALE", stSmall, 0}, {u"SQL_DATA_TYPE", stInteger, 0},
           {u"SQL_DATETIME_SUB", stInteger, 0}, {u"NUM_PREC_RADIX", stInteger, 0})
TMX_LAYOUT(IndexInfoColumnsDynArray, {u"TABLE_CAT", stString, 255}, {u"TABLE_SCHEM", stString, 255},
           {u"TABLE_NAME", stString, 255}, {u"NON_UNIQUE", stBoolean, 0}, {u"INDEX_QUALIFIER", stString, 255},
           {u"INDEX_NAME", stString, 255}, {u"TYPE", stSmall, 0}, {u"ORDINAL_POSITION", stSmall, 0},
           {u"COLUMN_NAME", stString, 255}, {u"ASC_OR_DESC", stString, 255}, {u"CARDINALITY", stInteger, 0},
           {u"PAGES", stInteger, 0}, {u"FILTER_CONDITION", stString, 255})
TMX_LAYOUT(SequenceColumnsDynArray, {u"SEQUENCE_CAT", stString, 255}, {u"SEQUENCE_SCHEM", stString, 255},
           {u"SEQUENCE_NAME", stString, 255})
TMX_LAYOUT(UDTColumnsDynArray, {u"TYPE_CAT", stString, 255}, {u"TYPE_SCHEM", stString, 255},
           {u"TYPE_NAME", stString, 255}, {u"CLASS_NAME", stString, 255}, {u"DATA_TYPE", stSmall, 0},
           {u"REMARKS", stString, 255})

#undef TMX_LAYOUT

// ---------------------------------------------------------------------------
// Virtual result sets
// ---------------------------------------------------------------------------

TZVirtualResultSet::~TZVirtualResultSet() = default;

// Moves one row to another place and shifts the rows between. Row numbers are 1-based. With rows
// A, B, C, D, a move from 1 to 3 first takes A out, leaving B, C, D, and then inserts it at index
// 2, giving B, C, A, D, so the row ends up exactly at NewRowNo.
void TZVirtualResultSet::ChangeRowNo(int CurrentRowNo, int NewRowNo) {
  auto Move = [](std::vector<PZRowBuffer>& List, int From, int To) {
    const int Count = static_cast<int>(List.size());
    // Both numbers are checked before the list is touched, so a bad number leaves that list as it
    // was. The message shows the 0-based index: row 0 is reported as -1.
    if (From < 1 || From > Count)
      throw Exception(FormatSQLMessage("List index out of bounds (%d)", From - 1));
    if (To < 1 || To > Count) throw Exception(FormatSQLMessage("List index out of bounds (%d)", To - 1));
    // Only the pointer is taken out and put back; the row buffer itself is neither copied nor
    // freed.
    PZRowBuffer Row = List[static_cast<std::size_t>(From - 1)];
    List.erase(List.begin() + (From - 1));
    List.insert(List.begin() + (To - 1), Row);
  };
  Move(FRowsList, CurrentRowNo, NewRowNo);
  // The list of initial rows has to follow the same move, or the two lists would no longer agree
  // on which row stands where. It must have a row at both positions as well.
  Move(FInitialRowsList, CurrentRowNo, NewRowNo);
}

// Setting fDoClose first is what lets the Close below do its work; without it Close would return
// at once and the base class would not be closed here. Exceptions are swallowed because one that
// left a destructor would end the program.
TZUnCloseableResultSet::~TZUnCloseableResultSet() {
  fDoClose = true;
  try {
    Close();
  } catch (...) {
  }
}

// Ignores callers until the destructor sets fDoClose. Cached answers are handed out again and
// again, so a reader that closes its answer when done must not destroy the rows for the next
// reader.
void TZUnCloseableResultSet::Close() {
  if (fDoClose) TZVirtualResultSet::Close();
}

// Rewinds instead of releasing anything, so the rows remain for another pass. During destruction,
// when fDoClose is set, it does nothing.
void TZUnCloseableResultSet::ResetCursor() {
  if (!fDoClose) BeforeFirst();
}

// ---------------------------------------------------------------------------
// Identifier convertor
// ---------------------------------------------------------------------------

Ref<IZDatabaseInfo> TZDefaultIdentifierConvertor::Info() {
  // The convertor can work without metadata, or before the metadata has its database info. Both
  // cases fall through to the shared default below.
  if (FMetadata != nullptr) {
    Ref<IZDatabaseInfo> Result = FMetadata->GetDatabaseInfo();
    if (Result) return Result;
  }
  // Built once for the process with no metadata, so it has no URL to read and quotes with a double
  // quote. Every convertor without its own info shares this one object.
  static Ref<IZDatabaseInfo> Default = MakeRef<TZAbstractDatabaseInfo>(nullptr);
  return Default;
}

// Sorts a name by the letters it contains. Digits and underscores do not count, so "abc_1" is
// icLower, "Abc" is icMixed and "_1" is icNone. An empty name is icNone too. With TestKeyWords
// set, a reserved word is reported as icSpecial, which makes Quote put quotes round it.
TZIdentifierCase TZDefaultIdentifierConvertor::GetIdentifierCase(const UnicodeString& Value,
                                                                 bool TestKeyWords) {
  if (Value.empty()) return icNone;
  // A leading digit is enough to make a name special, so "1abc" is icSpecial while "abc1" is
  // icLower.
  if (Value[0] >= u'0' && Value[0] <= u'9') return icSpecial;
  bool Upper = false, Lower = false;
  for (char16_t C : Value) {
    // The scan ends at an embedded zero character; what follows it has no influence on the result.
    if (C == 0) break;
    if ((C >= u'0' && C <= u'9') || C == u'_') continue;
    if (C >= u'A' && C <= u'Z') {
      Upper = true;
    } else if (C >= u'a' && C <= u'z') {
      Lower = true;
    } else {
      // Anything outside plain letters, digits and underscore ends the scan here: a space, a dot,
      // a '%', an accented letter. The keyword test is then skipped, as the answer is already
      // icSpecial.
      return icSpecial;
    }
  }
  TZIdentifierCase Result = Upper && Lower ? icMixed : Upper ? icUpper : Lower ? icLower : icNone;
  // The keyword list is kept in one case, upper if the database stores upper case and lower
  // otherwise, so the name is brought to that case before the lookup. On a database that does not
  // store upper case, "Select" becomes "select", is found, and turns from icMixed into icSpecial.
  // Names already in the right case are used unchanged.
  if (TestKeyWords && Result != icNone) {
    Ref<IZDatabaseInfo> DbInfo = Info();
    UnicodeString Stored;
    if (DbInfo->StoresUpperCaseIdentifiers() && Result != icUpper)
      Stored = AsciiUpper(Value);
    else if (DbInfo->StoresUpperCaseIdentifiers() || Result == icLower)
      Stored = Value;
    else
      Stored = AsciiLower(Value);
    // The list holds UTF-8 text, so the UTF-16 name is converted before it is looked up.
    TStringList* Keywords = DbInfo->GetIdentifierQuoteKeywordsSorted();
    if (Keywords != nullptr && Keywords->IndexOf(ZConvertStringToUTF8(Stored, zCP_UTF8)) >= 0)
      Result = icSpecial;
  }
  return Result;
}

bool TZDefaultIdentifierConvertor::IsSpecialCase(const UnicodeString& Value) {
  return GetIdentifierCase(Value, true) == icSpecial;
}

// Tells whether a name would be changed by the server's case folding, or is special, and so needs
// quotes. A lower-case name is at risk where upper case is stored: "users" gives true there and
// false on a server that stores lower case. Names with no letters, icNone, have nothing to fold
// and give false.
bool TZDefaultIdentifierConvertor::IsCaseSensitive(const UnicodeString& Value) {
  Ref<IZDatabaseInfo> DbInfo = Info();
  switch (GetIdentifierCase(Value, true)) {
    case icLower:
      return DbInfo->StoresUpperCaseIdentifiers();
    case icUpper:
      return DbInfo->StoresLowerCaseIdentifiers();
    case icMixed:
      return !DbInfo->StoresMixedCaseIdentifiers();
    case icSpecial:
      // This covers odd characters, leading digits and, because the keyword test is on, reserved
      // words.
      return true;
    default:
      return false;
  }
}

// Compares only the two ends of the value with the two ends of the quote string. With a
// one-character quote string both ends are the same character; with "[]" the value must begin with
// '[' and end with ']'. An empty quote string means that nothing counts as quoted.
bool TZDefaultIdentifierConvertor::IsQuoted(const UnicodeString& Value) {
  const UnicodeString Q = Info()->GetIdentifierQuoteString();
  return !Value.empty() && !Q.empty() && Value.front() == Q.front() && Value.back() == Q.back();
}

// Leaves a name bare when the server would read it unchanged, so the SQL stays free of needless
// quotes. Otherwise the length of the quote string decides: one character is used on both sides,
// two are the opening and the closing one. With any other length the name is returned unquoted.
UnicodeString TZDefaultIdentifierConvertor::Quote(const UnicodeString& Value) {
  if (!IsCaseSensitive(Value)) return Value;
  const UnicodeString Q = Info()->GetIdentifierQuoteString();
  if (Q.size() == 1) return SQLQuotedStr(Value, Q[0]);
  if (Q.size() == 2) return SQLQuotedStr(Value.data(), static_cast<std::int32_t>(Value.size()), Q[0], Q[1]);
  return Value;
}

// Gives the name as the server stores it. Quotes are removed and the inner text keeps its case,
// since quoting is what preserves case. An unquoted name is folded: where upper case is stored,
// "Customers" becomes "CUSTOMERS", while "\"Customers\"" becomes "Customers".
UnicodeString TZDefaultIdentifierConvertor::ExtractQuote(const UnicodeString& Value) {
  if (IsQuoted(Value)) {
    const UnicodeString Q = Info()->GetIdentifierQuoteString();
    if (Q.size() == 1) return SQLDequotedStr(Value, Q[0]);
    if (Q.size() == 2) return SQLDequotedStr(Value, Q[0], Q[1]);
    return Value;
  }
  Ref<IZDatabaseInfo> DbInfo = Info();
  switch (GetIdentifierCase(Value, true)) {
    case icLower:
      return DbInfo->StoresUpperCaseIdentifiers() ? AsciiUpper(Value) : Value;
    case icUpper:
      return DbInfo->StoresLowerCaseIdentifiers() ? AsciiLower(Value) : Value;
    case icMixed:
      if (DbInfo->StoresMixedCaseIdentifiers()) return Value;
      return DbInfo->StoresUpperCaseIdentifiers() ? AsciiUpper(Value) : AsciiLower(Value);
    default:
      // icSpecial and icNone end here. A special name, which includes a reserved word, is returned
      // exactly as given.
      return Value;
  }
}

// ---------------------------------------------------------------------------
// Database info
// ---------------------------------------------------------------------------

TZAbstractDatabaseInfo::TZAbstractDatabaseInfo(TZAbstractDatabaseMetadata* Metadata)
    : TZAbstractDatabaseInfo(Metadata, u"\"") {}

// Only the address of Capabilities is kept, so the caller's table must live at least as long as
// this object; a temporary would leave the pointer dangling.
TZAbstractDatabaseInfo::TZAbstractDatabaseInfo(TZAbstractDatabaseMetadata* Metadata,
                                               const TZDatabaseCapabilities& Capabilities)
    : TZAbstractDatabaseInfo(Metadata) {
  FCapabilities = &Capabilities;
}

// The quote characters come from the first source that has them: the identifier_quotes property of
// the URL, then the argument, then a double quote. The property wins as soon as its name is
// present, whatever its value.
TZAbstractDatabaseInfo::TZAbstractDatabaseInfo(TZAbstractDatabaseMetadata* Metadata,
                                               const UnicodeString& IdentifierQuotes)
    : FMetadata(Metadata) {
  const TZURL* Url = nullptr;
  // A null Metadata is allowed and is used for the shared default info of the identifier
  // convertor. The URL may be null as well, and then only the argument and the fallback count.
  if (Metadata != nullptr) Url = Metadata->Url();
  if (Url != nullptr && Url->Properties()->IndexOfName("identifier_quotes") >= 0)
    FIdentifierQuotes = FromUtf8(Url->Properties()->Values("identifier_quotes"));
  else if (!IdentifierQuotes.empty())
    FIdentifierQuotes = IdentifierQuotes;
  else
    FIdentifierQuotes = u"\"";
}

TZAbstractDatabaseInfo::~TZAbstractDatabaseInfo() = default;

// Joins the two numbers with a dot: major 8 and minor 0 give "8.0".
UnicodeString TZAbstractDatabaseInfo::GetDriverVersion() {
  return IntText(GetDriverMajorVersion()) + u"." + IntText(GetDriverMinorVersion());
}

// Builds the reserved word list on first use and keeps it, so later changes to the functions that
// supply the words have no effect on this object. The info object owns the list; callers must not
// delete it.
TStringList* TZAbstractDatabaseInfo::GetIdentifierQuoteKeywordsSorted() {
  if (FIdentifierQuoteKeywords) return FIdentifierQuoteKeywords.get();
  auto List = std::make_unique<TStringList>();
  // Duplicates are ignored only in a sorted list, so both settings are needed. The words overlap,
  // and "values" alone stands twice in the first group below.
  List->SetSorted(true);
  List->SetDuplicates(dupIgnore);
  // Must match the folding in GetIdentifierCase, which looks a name up in upper case on such a
  // database and in lower case on the others.
  const bool Upper = StoresUpperCaseIdentifiers();
  auto Append = [&](const UnicodeString& Words) {
    // Words is one comma-separated text. Folding the whole text before the split is enough,
    // because the folding leaves commas alone.
    AppendSplitString(List.get(), Upper ? AsciiUpper(Words) : AsciiLower(Words), u",");
  };
  Append(
      u"insert,update,delete,select,drop,create,for,from,set,values,where,order,group,by,having,into,as,"
      u"table,"
      u"index,primary,key,on,is,null,char,varchar,integer,number,alter,column,value,values,current,top,login,"
      u"status,version");
  // Function names are added to the reserved words too, so a column that is named like a function
  // is quoted.
  Append(GetSQLKeywords());
  Append(GetNumericFunctions());
  Append(GetStringFunctions());
  Append(GetSystemFunctions());
  Append(GetTimeDateFunctions());
  // Stored only when complete: if one of the calls above throws, the member stays empty and the
  // next call builds the list afresh.
  FIdentifierQuoteKeywords = std::move(List);
  return FIdentifierQuoteKeywords.get();
}

// ---------------------------------------------------------------------------
// Catalog queries
// ---------------------------------------------------------------------------

TZCatalogQuery::TZCatalogQuery(const Ref<IZStatement>& Statement, const UnicodeString& SQL)
    : FStatement(Statement), FResultSet(FStatement->ExecuteQuery(SQL)) {}

// Closes the statement with the query object, so a catalog query needs no close of its own. A
// failure is swallowed, which also keeps a destructor that runs during another exception from
// ending the program.
TZCatalogQuery::~TZCatalogQuery() {
  try {
    FStatement->Close();
  } catch (...) {
    // The rows were read; a failing close loses nothing.
  }
}

// ---------------------------------------------------------------------------
// Database metadata: construction and plain access
// ---------------------------------------------------------------------------

TZAbstractDatabaseMetadata::TZAbstractDatabaseMetadata(TZAbstractConnection* Connection, const TZURL* Url)
    : AggregatedObject(static_cast<IZConnection*>(Connection)),
      FConnection(static_cast<IZConnection*>(Connection)),
      FUrl(Url) {
  // The connection and the URL may both be null: the database name then stays empty, and
  // FConSettings is null, which ConstructVirtualResultSet and CopyToVirtualResultSet allow for.
  if (Url != nullptr) FDatabase = FromUtf8(Url->Database());
  FConSettings = Connection != nullptr ? Connection->GetConSettings() : nullptr;
}

// The second step of construction, to be run before the object is used. It sets FIC, FDatabaseInfo
// and the wildcards, which the constructor leaves alone and which the name and pattern methods use
// without a check. Calls that a derived class overrides would not reach that class from the base
// constructor, which is why this is a method of its own.
void TZAbstractDatabaseMetadata::Initialize() {
  FIC = GetIdentifierConvertor();
  FDatabaseInfo = CreateDatabaseInfo();
  FillWildcards();
}

// Releases the convertor and the database info, both created with a pointer to this object, and
// the cached answers while the rest of the object still stands.
TZAbstractDatabaseMetadata::~TZAbstractDatabaseMetadata() {
  FIC.reset();
  FCachedResultSets.clear();
  FDatabaseInfo.reset();
}

UnicodeString TZAbstractDatabaseMetadata::GetURL() {
  // A missing URL gives an empty text, not an error; GetUserName does the same.
  return FUrl != nullptr ? FromUtf8(FUrl->URL()) : UnicodeString();
}
UnicodeString TZAbstractDatabaseMetadata::GetUserName() {
  return FUrl != nullptr ? FromUtf8(FUrl->UserName()) : UnicodeString();
}
Ref<IZConnection> TZAbstractDatabaseMetadata::GetConnection() {
  return Ref<IZConnection>(FConnection);
}

Ref<IZIdentifierConvertor> TZAbstractDatabaseMetadata::GetIdentifierConvertor() {
  // Makes a new convertor on each call. Initialize keeps one in FIC for the methods of this class;
  // other callers get their own.
  return MakeRef<TZDefaultIdentifierConvertor>(static_cast<IZDatabaseMetadata*>(this));
}

Ref<IZDatabaseInfo> TZAbstractDatabaseMetadata::CreateDatabaseInfo() {
  return MakeRef<TZAbstractDatabaseInfo>(this);
}

Ref<IZStatement> TZAbstractDatabaseMetadata::GetStatement() {
  // A fresh statement each time, so a query made for one answer does not disturb the result of
  // another.
  return GetConnection()->CreateStatement();
}

UnicodeString TZAbstractDatabaseMetadata::EscapeString(const UnicodeString& Value) {
  // Embedded quotes are doubled so that a name cannot end the literal.
  return SQLQuotedStr(Value, u'\'');
}

// Removes quotes but never folds case: the plain name "Users" comes back as "Users". This differs
// from calling ExtractQuote directly, which would fold an unquoted name to the case the database
// stores.
UnicodeString TZAbstractDatabaseMetadata::DecomposeObjectString(const UnicodeString& Value) {
  if (!Value.empty() && FIC->IsQuoted(Value)) return FIC->ExtractQuote(Value);
  return Value;
}

void TZAbstractDatabaseMetadata::FillWildcards() {
  // The two wildcards of SQL LIKE: '_' for one character and '%' for any run. HasNoWildcards and
  // AddEscapeCharToWildcards both work from this list, so a character added here is recognised and
  // escaped as well.
  WildcardsArray = {u'_', u'%'};
}

// ---------------------------------------------------------------------------
// The cache
// ---------------------------------------------------------------------------

void TZAbstractDatabaseMetadata::AddResultSetToCache(const UnicodeString& Key,
                                                     const Ref<IZResultSet>& ResultSet) {
  // Loaders leave the cursor wherever their last step put it, so it goes back before the first row
  // and the caller's first Next gives row one. A null answer is accepted and stored too.
  if (ResultSet) ResultSet->BeforeFirst();
  for (auto& Entry : FCachedResultSets) {
    // A key has at most one entry: an existing answer is replaced where it stands, and a new key
    // goes to the end.
    if (Entry.first == Key) {
      Entry.second = ResultSet;
      return;
    }
  }
  FCachedResultSets.emplace_back(Key, ResultSet);
}

// Returns null both for an unknown key and for a key stored with a null answer; HasKey tells the
// two apart.
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetResultSetFromCache(const UnicodeString& Key) {
  for (auto& Entry : FCachedResultSets) {
    if (Entry.first != Key) continue;
    // Every hit returns the same object, not a copy, so this rewind also moves the cursor of
    // anyone still reading that answer. A caller that needs the rows for longer should read them
    // out first.
    if (Entry.second) Entry.second->BeforeFirst();
    return Entry.second;
  }
  return nullptr;
}

// True also for a key whose stored answer is null. Cached relies on this so as not to ask the
// database again for an answer it already knows to be missing.
bool TZAbstractDatabaseMetadata::HasKey(const UnicodeString& Key) const {
  for (const auto& Entry : FCachedResultSets)
    if (Entry.first == Key) return true;
  return false;
}

void TZAbstractDatabaseMetadata::GetCacheKeys(TStrings* List) const {
  // The caller's list is emptied first, so whatever it held is lost even when the cache has no
  // entries.
  List->Clear();
  for (const auto& Entry : FCachedResultSets) List->Add(ZConvertStringToUTF8(Entry.first, zCP_UTF8));
}

// Drops the cache's references and advances the generation, by which a holder of older metadata
// can see that it is out of date. Callers that still hold a Ref keep their result set alive.
void TZAbstractDatabaseMetadata::ClearCache() {
  FCachedResultSets.clear();
  ++FCacheGeneration;
}

namespace {

// The positions of table names (or patterns) in the key of an answer that
// tells of tables; none for the other answers (types, procedures, ...).
std::vector<std::size_t> TableFieldsOfKey(const UnicodeString& Kind) {
  static const char16_t* const TableKinds[] = {
      u"get-trigger",         u"get-CollationAndCharSet", u"get-tables",       u"get-columns",
      u"get-column-privileges", u"get-table-privileges",  u"get-best-row-identifier",
      u"get-version-columns", u"get-primary-keys",        u"get-imported-keys", u"get-exported-keys",
      u"get-index-info"};
  // Fields are counted from 0 after splitting at ':'. Here they are kind, primary catalog, schema,
  // table, then foreign catalog, schema, table, which puts the two tables at 3 and 6. In the other
  // kinds listed above the order is kind, catalog, schema, table, hence 3. A new kind of answer
  // that tells of tables has to be added to the list, or ForgetTable will leave it in the cache.
  if (Kind == u"get-cross-reference") return {3, 6};
  for (const char16_t* K : TableKinds)
    if (Kind == K) return {3};
  return {};
}

std::vector<UnicodeString> KeyFields(const UnicodeString& Key) {
  // Starts with one empty field, so the result is never empty and front() is valid even for an
  // empty key. Each ':' opens another field: "get-tables:db::users::VIEW" gives "get-tables",
  // "db", "", "users", "" and "VIEW".
  std::vector<UnicodeString> Fields(1);
  for (char16_t C : Key)
    if (C == u':')
      Fields.emplace_back();
    else
      Fields.back() += C;
  return Fields;
}

}  // namespace

// A key names its tables as the caller asked (quoted, a pattern, another
// case): every answer that may be of Table goes.
void TZAbstractDatabaseMetadata::ForgetTable(const UnicodeString& Table) {
  // The early return skips nothing that matters, since ClearCache drops all entries and advances
  // the generation itself.
  if (Table.find(u':') != UnicodeString::npos) return ClearCache();  // its keys cannot be read apart
  const UnicodeString EscapeText = FDatabaseInfo->GetSearchStringEscape();
  // If the database names no escape character, a backslash is used for reading the patterns in the
  // keys.
  const char16_t Escape = EscapeText.empty() ? u'\\' : EscapeText.front();
  const auto MayTellOf = [&](const UnicodeString& Key) {
    const std::vector<UnicodeString> Fields = KeyFields(Key);
    const std::vector<std::size_t> Positions = TableFieldsOfKey(Fields.front());
    // Answers of other kinds have no positions, so the loop does not run and they stay. A key with
    // fewer fields than expected is dropped, because its table cannot be ruled out. For a cross
    // reference, a match on either of its two tables is enough.
    for (std::size_t P : Positions)
      if (P >= Fields.size() || CatalogNameMayBe(Fields[P], Table, Escape)) return true;
    return false;
  };
  std::erase_if(FCachedResultSets, [&](const auto& Entry) { return MayTellOf(Entry.first); });
  // Advanced even when no entry matched, since the table itself has changed and metadata held
  // outside the cache may tell of it.
  ++FCacheGeneration;
}

// Removes the one entry whose key is exactly equal and returns at once, as erasing invalidates the
// iterator and no second entry can have that key. An unknown key is ignored, and the generation
// does not change.
void TZAbstractDatabaseMetadata::ClearCache(const UnicodeString& Key) {
  for (auto It = FCachedResultSets.begin(); It != FCachedResultSets.end(); ++It) {
    if (It->first == Key) {
      FCachedResultSets.erase(It);
      return;
    }
  }
}

// An answer with the right columns and no rows, so callers can read its metadata and loop over it
// without a special case.
Ref<IZResultSet> TZAbstractDatabaseMetadata::EmptyAnswer(const TZMetadataColumnDefs& Layout) {
  return Ref<IZResultSet>(ConstructVirtualResultSet(Layout));
}

// The one path all public getters take. With metadata switched off on the connection it gives an
// empty answer of Layout and leaves the cache untouched, so switching it on later still loads the
// real one. Otherwise it looks in the cache and runs Uncached only for a key not seen before.
// Layout plays no part in a loaded answer; the loader picks its own columns.
template <class F>
Ref<IZResultSet> TZAbstractDatabaseMetadata::Cached(const UnicodeString& Key,
                                                    const TZMetadataColumnDefs& Layout, F&& Uncached) {
  if (!GetConnection()->UseMetadata()) return EmptyAnswer(Layout);
  Ref<IZResultSet> Result = GetResultSetFromCache(Key);
  // Both tests are needed: a null Result may be a stored null, and then the loader must not run
  // again.
  if (!Result && !HasKey(Key)) {
    // The loader may call other cached getters and so add entries to the cache, as the best row
    // identifier does. That is harmless because no iterator or reference into the cache is held
    // here. If the loader throws, nothing is stored and the next call tries again.
    Result = Uncached();
    AddResultSetToCache(Key, Result);
  }
  return Result;
}

// ---------------------------------------------------------------------------
// Cache keys
// ---------------------------------------------------------------------------

UnicodeString TZAbstractDatabaseMetadata::GetTriggersCacheKey(const UnicodeString& Catalog,
                                                              const UnicodeString& SchemaPattern,
                                                              const UnicodeString& TableNamePattern,
                                                              const UnicodeString& TriggerNamePattern) {
  // In all these keys the names go in as the caller wrote them, without folding or removing
  // quotes. "users" and "USERS" therefore get separate entries even where the database treats them
  // as one table. The table must stay in the fourth field, where TableFieldsOfKey expects it, and
  // the word in front must match its list.
  return u"get-trigger:" + Catalog + u":" + SchemaPattern + u":" + TableNamePattern + u":" +
         TriggerNamePattern;
}
UnicodeString TZAbstractDatabaseMetadata::GetCollationAndCharSetCacheKey(const UnicodeString& Catalog,
                                                                         const UnicodeString& Schema,
                                                                         const UnicodeString& TableName,
                                                                         const UnicodeString& ColumnName) {
  return u"get-CollationAndCharSet:" + Catalog + u":" + Schema + u":" + TableName + u":" + ColumnName;
}
UnicodeString TZAbstractDatabaseMetadata::GetProceduresCacheKey(const UnicodeString& Catalog,
                                                                const UnicodeString& SchemaPattern,
                                                                const UnicodeString& ProcedureNamePattern) {
  // Here the fourth field is a procedure, not a table. The kind is missing from TableFieldsOfKey
  // for that reason, so a changed table leaves procedure answers in the cache.
  return u"get-procedures:" + Catalog + u":" + SchemaPattern + u":" + ProcedureNamePattern;
}
UnicodeString TZAbstractDatabaseMetadata::GetProcedureColumnsCacheKey(
    const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
    const UnicodeString& ProcedureNamePattern, const UnicodeString& ColumnNamePattern) {
  return u"get-procedure-columns:" + Catalog + u":" + SchemaPattern + u":" + ProcedureNamePattern + u":" +
         ColumnNamePattern;
}
UnicodeString TZAbstractDatabaseMetadata::GetTablesCacheKey(const UnicodeString& Catalog,
                                                            const UnicodeString& SchemaPattern,
                                                            const UnicodeString& TableNamePattern,
                                                            const TStringDynArray& Types) {
  // The closing ':' and the one before each type leave an empty field between: table "users" with
  // the types TABLE and VIEW ends in "users::TABLE:VIEW". With no types the key ends in "users:".
  // The order of the types counts, so the same types in another order make another entry.
  UnicodeString Key = u"get-tables:" + Catalog + u":" + SchemaPattern + u":" + TableNamePattern + u":";
  for (const UnicodeString& T : Types) Key += u":" + T;
  return Key;
}
UnicodeString TZAbstractDatabaseMetadata::GetColumnsCacheKey(const UnicodeString& Catalog,
                                                             const UnicodeString& SchemaPattern,
                                                             const UnicodeString& TableNamePattern,
                                                             const UnicodeString& ColumnNamePattern) {
  return u"get-columns:" + Catalog + u":" + SchemaPattern + u":" + TableNamePattern + u":" +
         ColumnNamePattern;
}
UnicodeString TZAbstractDatabaseMetadata::GetColumnPrivilegesCacheKey(
    const UnicodeString& Catalog, const UnicodeString& Schema, const UnicodeString& Table,
    const UnicodeString& ColumnNamePattern) {
  return u"get-column-privileges:" + Catalog + u":" + Schema + u":" + Table + u":" + ColumnNamePattern;
}
UnicodeString TZAbstractDatabaseMetadata::GetTablePrivilegesCacheKey(const UnicodeString& Catalog,
                                                                     const UnicodeString& SchemaPattern,
                                                                     const UnicodeString& TableNamePattern) {
  return u"get-table-privileges:" + Catalog + u":" + SchemaPattern + u":" + TableNamePattern;
}
UnicodeString TZAbstractDatabaseMetadata::GetBestRowIdentifierCacheKey(const UnicodeString& Catalog,
                                                                       const UnicodeString& Schema,
                                                                       const UnicodeString& Table, int Scope,
                                                                       bool Nullable) {
  // Scope and Nullable belong to the key although the base loader ignores both, so a loader that
  // does heed them cannot get an answer made for other values. For scope 2 and nullable true the
  // key ends in ":2:-1".
  return u"get-best-row-identifier:" + Catalog + u":" + Schema + u":" + Table + u":" + IntText(Scope) + u":" +
         kBoolKey[Nullable];
}
UnicodeString TZAbstractDatabaseMetadata::GetVersionColumnsCacheKey(const UnicodeString& Catalog,
                                                                    const UnicodeString& Schema,
                                                                    const UnicodeString& Table) {
  return u"get-version-columns:" + Catalog + u":" + Schema + u":" + Table;
}
UnicodeString TZAbstractDatabaseMetadata::GetPrimaryKeysCacheKey(const UnicodeString& Catalog,
                                                                 const UnicodeString& Schema,
                                                                 const UnicodeString& Table) {
  return u"get-primary-keys:" + Catalog + u":" + Schema + u":" + Table;
}
UnicodeString TZAbstractDatabaseMetadata::GetImportedKeysCacheKey(const UnicodeString& Catalog,
                                                                  const UnicodeString& Schema,
                                                                  const UnicodeString& Table) {
  return u"get-imported-keys:" + Catalog + u":" + Schema + u":" + Table;
}
UnicodeString TZAbstractDatabaseMetadata::GetExportedKeysCacheKey(const UnicodeString& Catalog,
                                                                  const UnicodeString& Schema,
                                                                  const UnicodeString& Table) {
  return u"get-exported-keys:" + Catalog + u":" + Schema + u":" + Table;
}
UnicodeString TZAbstractDatabaseMetadata::GetCrossReferenceCacheKey(const UnicodeString& PrimaryCatalog,
                                                                    const UnicodeString& PrimarySchema,
                                                                    const UnicodeString& PrimaryTable,
                                                                    const UnicodeString& ForeignCatalog,
                                                                    const UnicodeString& ForeignSchema,
                                                                    const UnicodeString& ForeignTable) {
  // The only key with two tables. Moving either of them means changing the positions 3 and 6 in
  // TableFieldsOfKey.
  return u"get-cross-reference:" + PrimaryCatalog + u":" + PrimarySchema + u":" + PrimaryTable + u":" +
         ForeignCatalog + u":" + ForeignSchema + u":" + ForeignTable;
}
UnicodeString TZAbstractDatabaseMetadata::GetIndexInfoCacheKey(const UnicodeString& Catalog,
                                                               const UnicodeString& Schema,
                                                               const UnicodeString& Table, bool Unique,
                                                               bool Approximate) {
  // Both flags shape the answer and so are part of the key: unique and not approximate ends in
  // ":-1:0". The best row identifier asks with just these two values and shares the entry with
  // anyone else who does.
  return u"get-index-info:" + Catalog + u":" + Schema + u":" + Table + u":" + kBoolKey[Unique] + u":" +
         kBoolKey[Approximate];
}
UnicodeString TZAbstractDatabaseMetadata::GetSequencesCacheKey(const UnicodeString& Catalog,
                                                               const UnicodeString& SchemaPattern,
                                                               const UnicodeString& SequenceNamePattern) {
  return u"get-sequences:" + Catalog + u":" + SchemaPattern + u":" + SequenceNamePattern;
}
UnicodeString TZAbstractDatabaseMetadata::GetUDTsCacheKey(const UnicodeString& Catalog,
                                                          const UnicodeString& SchemaPattern,
                                                          const UnicodeString& TypeNamePattern,
                                                          const TIntegerDynArray& Types) {
  UnicodeString Key = u"get-udts:" + Catalog + u":" + SchemaPattern + u":" + TypeNamePattern + u":";
  // Each type number is added as decimal text after an empty field, in the manner of
  // GetTablesCacheKey, so the order of the numbers makes a difference here as well.
  for (std::int32_t T : Types) Key += u":" + IntText(T);
  return Key;
}

// ---------------------------------------------------------------------------
// Cached answers
// ---------------------------------------------------------------------------

Ref<IZResultSet> TZAbstractDatabaseMetadata::GetTriggers(const UnicodeString& Catalog,
                                                         const UnicodeString& SchemaPattern,
                                                         const UnicodeString& TableNamePattern,
                                                         const UnicodeString& TriggerNamePattern) {
  // The getters from here on share one shape: key, layout for the switched-off case, loader. The
  // lambdas capture by reference, which is sound because Cached runs them before it returns and
  // does not keep them. The arguments of the key and of the loader must be the same; one left out
  // of the key would let two different questions share an answer.
  return Cached(GetTriggersCacheKey(Catalog, SchemaPattern, TableNamePattern, TriggerNamePattern),
                TriggersColumnsDynArray(), [&] {
                  return UncachedGetTriggers(Catalog, SchemaPattern, TableNamePattern, TriggerNamePattern);
                });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetCollationAndCharSet(const UnicodeString& Catalog,
                                                                    const UnicodeString& Schema,
                                                                    const UnicodeString& TableName,
                                                                    const UnicodeString& ColumnName) {
  return Cached(GetCollationAndCharSetCacheKey(Catalog, Schema, TableName, ColumnName),
                CollationCharSetColumnsDynArray(),
                [&] { return UncachedGetCollationAndCharSet(Catalog, Schema, TableName, ColumnName); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetCharacterSets() {
  // This question has no arguments, so its key is fixed and the cache holds at most one such
  // answer.
  return Cached(GetCharacterSetsCacheKey(), CharacterSetsColumnsDynArray(),
                [&] { return UncachedGetCharacterSets(); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetProcedures(const UnicodeString& Catalog,
                                                           const UnicodeString& SchemaPattern,
                                                           const UnicodeString& ProcedureNamePattern) {
  return Cached(GetProceduresCacheKey(Catalog, SchemaPattern, ProcedureNamePattern),
                ProceduresColumnsDynArray(),
                [&] { return UncachedGetProcedures(Catalog, SchemaPattern, ProcedureNamePattern); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetProcedureColumns(const UnicodeString& Catalog,
                                                                 const UnicodeString& SchemaPattern,
                                                                 const UnicodeString& ProcedureNamePattern,
                                                                 const UnicodeString& ColumnNamePattern) {
  return Cached(GetProcedureColumnsCacheKey(Catalog, SchemaPattern, ProcedureNamePattern, ColumnNamePattern),
                ProceduresColColumnsDynArray(), [&] {
                  return UncachedGetProcedureColumns(Catalog, SchemaPattern, ProcedureNamePattern,
                                                     ColumnNamePattern);
                });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetTables(const UnicodeString& Catalog,
                                                       const UnicodeString& SchemaPattern,
                                                       const UnicodeString& TableNamePattern,
                                                       const TStringDynArray& Types) {
  // Types are both in the key and passed on to the loader, so asking for tables and asking for
  // views are two separate loads.
  return Cached(GetTablesCacheKey(Catalog, SchemaPattern, TableNamePattern, Types), TableColumnsDynArray(),
                [&] { return UncachedGetTables(Catalog, SchemaPattern, TableNamePattern, Types); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetSchemas() {
  return Cached(GetSchemasCacheKey(), SchemaColumnsDynArray(), [&] { return UncachedGetSchemas(); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetCatalogs() {
  return Cached(GetCatalogsCacheKey(), CatalogColumnsDynArray(), [&] { return UncachedGetCatalogs(); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetTableTypes() {
  return Cached(GetTableTypesCacheKey(), TableTypeColumnsDynArray(), [&] { return UncachedGetTableTypes(); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetColumns(const UnicodeString& Catalog,
                                                        const UnicodeString& SchemaPattern,
                                                        const UnicodeString& TableNamePattern,
                                                        const UnicodeString& ColumnNamePattern) {
  // A pattern is cached as a pattern: an answer for "%" is not used to serve a later request for
  // one table, which loads its own entry.
  return Cached(GetColumnsCacheKey(Catalog, SchemaPattern, TableNamePattern, ColumnNamePattern),
                TableColColumnsDynArray(), [&] {
                  return UncachedGetColumns(Catalog, SchemaPattern, TableNamePattern, ColumnNamePattern);
                });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetColumnPrivileges(const UnicodeString& Catalog,
                                                                 const UnicodeString& Schema,
                                                                 const UnicodeString& Table,
                                                                 const UnicodeString& ColumnNamePattern) {
  return Cached(GetColumnPrivilegesCacheKey(Catalog, Schema, Table, ColumnNamePattern),
                TableColPrivColumnsDynArray(),
                [&] { return UncachedGetColumnPrivileges(Catalog, Schema, Table, ColumnNamePattern); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetTablePrivileges(const UnicodeString& Catalog,
                                                                const UnicodeString& SchemaPattern,
                                                                const UnicodeString& TableNamePattern) {
  return Cached(GetTablePrivilegesCacheKey(Catalog, SchemaPattern, TableNamePattern),
                TablePrivColumnsDynArray(),
                [&] { return UncachedGetTablePrivileges(Catalog, SchemaPattern, TableNamePattern); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetBestRowIdentifier(const UnicodeString& Catalog,
                                                                  const UnicodeString& Schema,
                                                                  const UnicodeString& Table, int Scope,
                                                                  bool Nullable) {
  // On a miss the base loader calls GetPrimaryKeys, GetColumns and perhaps GetIndexInfo, so one
  // call can leave up to four entries in the cache.
  return Cached(GetBestRowIdentifierCacheKey(Catalog, Schema, Table, Scope, Nullable),
                BestRowIdentColumnsDynArray(),
                [&] { return UncachedGetBestRowIdentifier(Catalog, Schema, Table, Scope, Nullable); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetVersionColumns(const UnicodeString& Catalog,
                                                               const UnicodeString& Schema,
                                                               const UnicodeString& Table) {
  return Cached(GetVersionColumnsCacheKey(Catalog, Schema, Table), TableColVerColumnsDynArray(),
                [&] { return UncachedGetVersionColumns(Catalog, Schema, Table); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetPrimaryKeys(const UnicodeString& Catalog,
                                                            const UnicodeString& Schema,
                                                            const UnicodeString& Table) {
  return Cached(GetPrimaryKeysCacheKey(Catalog, Schema, Table), PrimaryKeyColumnsDynArray(),
                [&] { return UncachedGetPrimaryKeys(Catalog, Schema, Table); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetImportedKeys(const UnicodeString& Catalog,
                                                             const UnicodeString& Schema,
                                                             const UnicodeString& Table) {
  return Cached(GetImportedKeysCacheKey(Catalog, Schema, Table), ImportedKeyColumnsDynArray(),
                [&] { return UncachedGetImportedKeys(Catalog, Schema, Table); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetExportedKeys(const UnicodeString& Catalog,
                                                             const UnicodeString& Schema,
                                                             const UnicodeString& Table) {
  return Cached(GetExportedKeysCacheKey(Catalog, Schema, Table), ExportedKeyColumnsDynArray(),
                [&] { return UncachedGetExportedKeys(Catalog, Schema, Table); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetCrossReference(const UnicodeString& PrimaryCatalog,
                                                               const UnicodeString& PrimarySchema,
                                                               const UnicodeString& PrimaryTable,
                                                               const UnicodeString& ForeignCatalog,
                                                               const UnicodeString& ForeignSchema,
                                                               const UnicodeString& ForeignTable) {
  // The order, primary side first, is the same for the key and for the loader; exchanging the two
  // sides asks another question and makes another entry.
  return Cached(GetCrossReferenceCacheKey(PrimaryCatalog, PrimarySchema, PrimaryTable, ForeignCatalog,
                                          ForeignSchema, ForeignTable),
                CrossRefColumnsDynArray(), [&] {
                  return UncachedGetCrossReference(PrimaryCatalog, PrimarySchema, PrimaryTable,
                                                   ForeignCatalog, ForeignSchema, ForeignTable);
                });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetTypeInfo() {
  return Cached(GetTypeInfoCacheKey(), TypeInfoColumnsDynArray(), [&] { return UncachedGetTypeInfo(); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetIndexInfo(const UnicodeString& Catalog,
                                                          const UnicodeString& Schema,
                                                          const UnicodeString& Table, bool Unique,
                                                          bool Approximate) {
  return Cached(GetIndexInfoCacheKey(Catalog, Schema, Table, Unique, Approximate), IndexInfoColumnsDynArray(),
                [&] { return UncachedGetIndexInfo(Catalog, Schema, Table, Unique, Approximate); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetSequences(const UnicodeString& Catalog,
                                                          const UnicodeString& SchemaPattern,
                                                          const UnicodeString& SequenceNamePattern) {
  return Cached(GetSequencesCacheKey(Catalog, SchemaPattern, SequenceNamePattern), SequenceColumnsDynArray(),
                [&] { return UncachedGetSequences(Catalog, SchemaPattern, SequenceNamePattern); });
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::GetUDTs(const UnicodeString& Catalog,
                                                     const UnicodeString& SchemaPattern,
                                                     const UnicodeString& TypeNamePattern,
                                                     const TIntegerDynArray& Types) {
  return Cached(GetUDTsCacheKey(Catalog, SchemaPattern, TypeNamePattern, Types), UDTColumnsDynArray(),
                [&] { return UncachedGetUDTs(Catalog, SchemaPattern, TypeNamePattern, Types); });
}

// ---------------------------------------------------------------------------
// Uncached answers of the base: empty answers of their layouts
// ---------------------------------------------------------------------------

Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetTables(const UnicodeString&, const UnicodeString&,
                                                               const UnicodeString&, const TStringDynArray&) {
  // The base knows no catalog tables, so a driver that supplies no loader of its own gives zero
  // rows here and in the methods that follow, never null. Each must return the layout its public
  // getter passes to Cached, so the columns do not depend on whether metadata is switched on.
  return EmptyAnswer(TableColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetSchemas() {
  return EmptyAnswer(SchemaColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetCatalogs() {
  return EmptyAnswer(CatalogColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetTableTypes() {
  return EmptyAnswer(TableTypeColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetColumns(const UnicodeString&, const UnicodeString&,
                                                                const UnicodeString&, const UnicodeString&) {
  return EmptyAnswer(TableColColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetTablePrivileges(const UnicodeString&,
                                                                        const UnicodeString&,
                                                                        const UnicodeString&) {
  return EmptyAnswer(TablePrivColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetColumnPrivileges(const UnicodeString&,
                                                                         const UnicodeString&,
                                                                         const UnicodeString&,
                                                                         const UnicodeString&) {
  return EmptyAnswer(TableColPrivColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetPrimaryKeys(const UnicodeString&,
                                                                    const UnicodeString&,
                                                                    const UnicodeString&) {
  return EmptyAnswer(PrimaryKeyColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetImportedKeys(const UnicodeString&,
                                                                     const UnicodeString&,
                                                                     const UnicodeString&) {
  return EmptyAnswer(ImportedKeyColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetExportedKeys(const UnicodeString&,
                                                                     const UnicodeString&,
                                                                     const UnicodeString&) {
  return EmptyAnswer(ExportedKeyColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetCrossReference(
    const UnicodeString&, const UnicodeString&, const UnicodeString&, const UnicodeString&,
    const UnicodeString&, const UnicodeString&) {
  // The names are ignored, yet Cached still stores one empty answer for each different set of
  // them.
  return EmptyAnswer(CrossRefColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetIndexInfo(const UnicodeString&, const UnicodeString&,
                                                                  const UnicodeString&, bool, bool) {
  return EmptyAnswer(IndexInfoColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetSequences(const UnicodeString&, const UnicodeString&,
                                                                  const UnicodeString&) {
  return EmptyAnswer(SequenceColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetTriggers(const UnicodeString&, const UnicodeString&,
                                                                 const UnicodeString&, const UnicodeString&) {
  return EmptyAnswer(TriggersColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetCollationAndCharSet(const UnicodeString&,
                                                                            const UnicodeString&,
                                                                            const UnicodeString&,
                                                                            const UnicodeString&) {
  return EmptyAnswer(CollationCharSetColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetCharacterSets() {
  return EmptyAnswer(CharacterSetsColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetProcedures(const UnicodeString&, const UnicodeString&,
                                                                   const UnicodeString&) {
  return EmptyAnswer(ProceduresColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetProcedureColumns(const UnicodeString&,
                                                                         const UnicodeString&,
                                                                         const UnicodeString&,
                                                                         const UnicodeString&) {
  return EmptyAnswer(ProceduresColColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetVersionColumns(const UnicodeString&,
                                                                       const UnicodeString&,
                                                                       const UnicodeString&) {
  // Goes through the version column function, not the layout it borrows, so the two could be given
  // separate columns later without a change here.
  return EmptyAnswer(TableColVerColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetTypeInfo() {
  return EmptyAnswer(TypeInfoColumnsDynArray());
}
Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetUDTs(const UnicodeString&, const UnicodeString&,
                                                             const UnicodeString&, const TIntegerDynArray&) {
  return EmptyAnswer(UDTColumnsDynArray());
}

Ref<IZResultSet> TZAbstractDatabaseMetadata::UncachedGetBestRowIdentifier(const UnicodeString& Catalog,
                                                                          const UnicodeString& Schema,
                                                                          const UnicodeString& Table, int,
                                                                          bool) {
  // Finds the columns that identify a row, in three steps: the primary key, else the first unique
  // index, else every column that can reasonably be compared. The scope and nullable arguments
  // have no effect here. An unknown table yields no columns and so an empty answer.
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(BestRowIdentColumnsDynArray());
  std::vector<UnicodeString> KeyNames;
  if (Ref<IZResultSet> Keys = GetPrimaryKeys(Catalog, Schema, Table)) {
    while (Keys->Next()) KeyNames.push_back(Keys->GetString(4));
    // Close has no effect on answers built by ConstructVirtualResultSet, so the cached rows stay
    // readable. The names were copied into KeyNames, so the rest does not depend on this cursor.
    Keys->Close();
  }
  if (KeyNames.empty()) {
    // The flags ask for unique indexes only, and for exact, not approximate, information.
    if (Ref<IZResultSet> Index = GetIndexInfo(Catalog, Schema, Table, true, false)) {
      UnicodeString IndexName;
      bool First = true;
      while (Index->Next()) {
        if (First) {
          IndexName = Index->GetString(6);
          First = false;
        }
        // Columns 6 and 9 are INDEX_NAME and COLUMN_NAME. The first row decides which index is
        // used, and rows of other indexes are passed over: with rows (ix_a, x), (ix_a, y), (ix_b,
        // z) the key becomes x and y. Mixing two indexes would demand more columns than are
        // needed.
        if (Index->GetString(6) == IndexName) KeyNames.push_back(Index->GetString(9));
      }
      Index->Close();
    }
  }
  // GetColumns takes patterns while Schema and Table are plain names, so their wildcards are
  // escaped. Without this "order_items" would also match a table called "orderXitems", and its
  // columns would get into the answer. GetPrimaryKeys and GetIndexInfo take names and need no
  // escaping.
  Ref<IZResultSet> Columns =
      GetColumns(Catalog, AddEscapeCharToWildcards(Schema), AddEscapeCharToWildcards(Table), u"");
  if (Columns) {
    while (Columns->Next()) {
      const UnicodeString Name = Columns->GetString(4);
      if (!KeyNames.empty()) {
        bool Found = false;
        // The comparison is exact, case included, as both names come from the catalog. The rows
        // follow the order of the table's columns, not the order of the key.
        for (const UnicodeString& K : KeyNames) Found = Found || K == Name;
        if (!Found) continue;
      } else {
        const auto Type = static_cast<TZSQLType>(Columns->GetSmall(5));
        // Only without any key: binary and stream columns are left out, as their values are poor
        // material for comparing rows. All the others together stand for the row.
        if (Type == stBytes || Type == stAsciiStream || Type == stUnicodeStream || Type == stBinaryStream)
          continue;
      }
      Result->MoveToInsertRow();
      // Columns 1 and 8, SCOPE and PSEUDO_COLUMN, are the same in every row. The rest are copied
      // from the column answer, whose numbers differ: its columns 4 to 9 go to 2 to 7 here.
      Result->UpdateSmall(1, 2);
      Result->UpdateString(2, Name);
      Result->UpdateSmall(3, Columns->GetSmall(5));
      Result->UpdateString(4, Columns->GetString(6));
      Result->UpdateInt(5, Columns->GetInt(7));
      Result->UpdateInt(6, Columns->GetInt(8));
      // DECIMAL_DIGITS is an integer column in the column layout but a small one in this layout,
      // so the value is narrowed to 16 bits.
      Result->UpdateSmall(7, static_cast<std::int16_t>(Columns->GetInt(9)));
      Result->UpdateSmall(8, 1);
      Result->InsertRow();
    }
    Columns->Close();
  }
  return Ref<IZResultSet>(Result);
}

// ---------------------------------------------------------------------------
// Building and copying answers
// ---------------------------------------------------------------------------

Ref<IZVirtualResultSet> TZAbstractDatabaseMetadata::ConstructVirtualResultSet(
    const TZMetadataColumnDefs& Defs) {
  // Turns a layout into an empty in-memory result set that can be filled. Columns keep the order
  // of Defs, so the first definition is column 1.
  TZColumnInfoList List;
  for (const TZMetadataColumnDef& Def : Defs) {
    auto Info = std::make_unique<TZColumnInfo>();
    Info->ColumnLabel = Def.Name;
    Info->ColumnType = Def.SQLType;
    Info->Precision = Def.Length;
    List.push_back(std::move(Info));
  }
  // The result set needs settings even if the metadata was made without a connection, so a shared
  // dummy stands in for them.
  PZConSettings CS = FConSettings != nullptr ? FConSettings : &ConSettingsDummy();
  // The kind that ignores Close is chosen because these answers normally end up in the cache and
  // are read many times.
  Ref<TZUnCloseableResultSet> Result = MakeRef<TZUnCloseableResultSet>(List, u"", CS);
  Result->SetType(rtScrollInsensitive);
  // Must be updatable, or the loaders could not insert their rows. Scrolling in both directions
  // lets the cache rewind it.
  Result->SetConcurrency(rcUpdatable);
  return Ref<IZVirtualResultSet>(Result);
}

// Copies the remaining rows of Src into Dest, column by column under the same number, so Dest
// needs at least as many columns as Src, with types that accept the values. Src is read from its
// current position and is not closed here. The Ref returned is Dest itself.
Ref<IZResultSet> TZAbstractDatabaseMetadata::CopyToVirtualResultSet(const Ref<IZResultSet>& Src,
                                                                    const Ref<IZVirtualResultSet>& Dest) {
  Dest->SetType(rtScrollInsensitive);
  Dest->SetConcurrency(rcUpdatable);
  Ref<IZResultSetMetadata> Metadata = Src->GetMetaData();
  // Decides once how text is carried over. The narrow path copies raw bytes, which is right only
  // if all string fields share the client code page and that page is not UTF-16. In all other
  // cases, missing settings included, text goes through UTF-16. The null tests come first and
  // guard the members used after them.
  const bool Wide = FConSettings == nullptr || FConSettings->ClientCodePage == nullptr ||
                    !FConSettings->ClientCodePage->IsStringFieldCPConsistent ||
                    FConSettings->ClientCodePage->Encoding == ceUTF16;
  const int Count = Metadata->GetColumnCount();
  while (Src->Next()) {
    Dest->MoveToInsertRow();
    for (int I = 1; I <= Count; ++I) {
      // Nothing is written for a null, so the column keeps what MoveToInsertRow gave it.
      if (Src->IsNull(I)) continue;
      switch (Metadata->GetColumnType(I)) {
        case stBoolean:
          Dest->UpdateBoolean(I, Src->GetBoolean(I));
          break;
        case stByte:
          Dest->UpdateByte(I, Src->GetByte(I));
          break;
        case stShort:
          Dest->UpdateShort(I, Src->GetShort(I));
          break;
        case stWord:
          Dest->UpdateWord(I, Src->GetWord(I));
          break;
        case stSmall:
          Dest->UpdateSmall(I, Src->GetSmall(I));
          break;
        case stLongWord:
          Dest->UpdateUInt(I, Src->GetUInt(I));
          break;
        case stInteger:
          Dest->UpdateInt(I, Src->GetInt(I));
          break;
        case stULong:
          Dest->UpdateULong(I, Src->GetULong(I));
          break;
        case stLong:
          Dest->UpdateLong(I, Src->GetLong(I));
          break;
        case stFloat:
          Dest->UpdateFloat(I, Src->GetFloat(I));
          break;
        case stDouble:
          Dest->UpdateDouble(I, Src->GetDouble(I));
          break;
        case stCurrency:
          Dest->UpdateCurrency(I, Src->GetCurrency(I));
          break;
        case stBigDecimal:
          Dest->UpdateBigDecimal(I, Src->GetBigDecimal(I));
          break;
        case stString:
        case stUnicodeString:
        case stAsciiStream:
        case stUnicodeStream: {
          // The length travels with the pointer, so text with embedded zero characters is copied
          // whole. The pointer is used at once, before another read from Src can make it stale.
          std::size_t Len = 0;
          if (Wide) {
            const char16_t* P = Src->GetPWideChar(I, Len);
            Dest->UpdatePWideChar(I, P, &Len);
          } else {
            const char* P = Src->GetPAnsiChar(I, Len);
            Dest->UpdatePAnsiChar(I, P, &Len);
          }
          break;
        }
        case stBytes:
        case stGUID:
        case stBinaryStream:
          // GUIDs and binary streams are copied as raw bytes too, not as text.
          Dest->UpdateBytes(I, Src->GetBytes(I));
          break;
        case stDate:
          Dest->UpdateDate(I, Src->GetDate(I));
          break;
        case stTime:
          Dest->UpdateTime(I, Src->GetTime(I));
          break;
        case stTimestamp:
          Dest->UpdateTimestamp(I, Src->GetTimestamp(I));
          break;
        default:
          // This continue belongs to the column loop: a type without a case is left unset, and the
          // null test below the switch is skipped for it.
          continue;
      }
      // Some values prove to be null only when they are read or converted, after IsNull said
      // otherwise. The value just written is then turned into a real null.
      if (Src->WasNull()) Dest->UpdateNull(I);
    }
    Dest->InsertRow();
  }
  // The copy is finished by rewinding it and making it read-only, so readers start at the first
  // row and cannot change shared data. The order matters: the inserts above need it updatable.
  Dest->BeforeFirst();
  Dest->SetConcurrency(rcReadOnly);
  return Ref<IZResultSet>(Dest);
}

void TZAbstractDatabaseMetadata::CopyCatalogRow(TZCatalogRows& Rows, IZVirtualResultSet& Dest,
                                                const TZCatalogColumnCopies& Copies) {
  // Fills the current insert row by a table of source column, target column and kind of
  // conversion. The caller must call MoveToInsertRow before and InsertRow after, which leaves room
  // to set further columns of the same row by hand.
  for (const TZCatalogColumnCopy& C : Copies) {
    // A null source leaves its target unset whatever the kind, so even cckNullableText gives no
    // "unknown" code for it.
    if (Rows.IsNull(C.Source)) continue;
    switch (C.Kind) {
      case cckText:
        Dest.UpdateString(C.Target, Rows.GetString(C.Source));
        break;
      case cckSmall:
        Dest.UpdateSmall(C.Target, Rows.GetSmall(C.Source));
        break;
      case cckInt:
        Dest.UpdateInt(C.Target, Rows.GetInt(C.Source));
        break;
      case cckSmallAsInt:
        // Read as a 16-bit value but written to an integer column, for catalogs whose column is
        // narrower than that of the layout.
        Dest.UpdateInt(C.Target, Rows.GetSmall(C.Source));
        break;
      case cckBool:
        // Any value but 0 is true here, while cckFlag below accepts only 1. A source value of 2 is
        // true as cckBool and false as cckFlag.
        Dest.UpdateBoolean(C.Target, Rows.GetInt(C.Source) != 0);
        break;
      case cckFlag:
        Dest.UpdateBoolean(C.Target, Rows.GetSmall(C.Source) == 1);
        break;
      case cckNullableText: {
        const UnicodeString Text = Rows.GetString(C.Source);
        // The comparison is exact: "NO" and "YES" give definite codes, and every other text, "yes"
        // in lower case or an empty one included, gives ntNullableUnknown.
        Dest.UpdateSmall(C.Target, static_cast<std::int16_t>(Text == u"NO"    ? ntNoNulls
                                                             : Text == u"YES" ? ntNullable
                                                                              : ntNullableUnknown));
        break;
      }
      case cckSqlType:
      case cckProcedureColumnType:
        // Both kinds hold codes of the server's own, so they pass through ConvertCatalogCode,
        // which is told the kind and can map the two differently.
        Dest.UpdateSmall(C.Target, ConvertCatalogCode(C.Kind, Rows.GetSmall(C.Source)));
        break;
    }
  }
}

void TZAbstractDatabaseMetadata::CopyCatalogRows(TZCatalogRows& Rows, IZVirtualResultSet& Dest,
                                                 const TZCatalogColumnCopies& Copies) {
  // Takes the rows from the current position to the end and inserts one row for each. Dest must be
  // updatable; it is not rewound here, which AddResultSetToCache does later.
  while (Rows.Next()) {
    Dest.MoveToInsertRow();
    CopyCatalogRow(Rows, Dest, Copies);
    Dest.InsertRow();
  }
}

std::int16_t TZAbstractDatabaseMetadata::ConvertCatalogCode(TZCatalogCopyKind, std::int16_t Code) {
  // The base passes codes through unchanged, which fits only a catalog that already uses the codes
  // of the layout.
  return Code;
}

// ---------------------------------------------------------------------------
// Patterns
// ---------------------------------------------------------------------------

UnicodeString TZAbstractDatabaseMetadata::ConstructNameCondition(const UnicodeString& Pattern,
                                                                 const UnicodeString& Column) {
  // Gives the condition for one column, or an empty text when the pattern restricts nothing. The
  // limit applies to the pattern as passed, with its quotes and escape characters: 62 characters
  // are accepted and 63 throw.
  if (Pattern.size() > 62) throw EZSQLException(SPattern2Long);
  // The caller has to leave out the AND for an empty result, as there is no condition to join.
  if (Pattern.empty() || Pattern == u"%") return UnicodeString();
  const UnicodeString Work = NormalizePatternCase(Pattern);
  // Without an active wildcard an equality is enough. It knows no escape characters, so they are
  // removed first: with backslash as escape, "order\_items" on TABLE_NAME becomes TABLE_NAME =
  // 'order_items'. Escaping the quotes comes last, so it sees the final text.
  if (HasNoWildcards(Work)) return Column + u" = " + EscapeString(StripEscape(Work));
  // LIKE needs the escape characters, so they stay in. The pattern "user%" gives TABLE_NAME like
  // 'user%'. A '%' makes the text icSpecial, so NormalizePatternCase leaves its case alone.
  return Column + u" like " + EscapeString(Work);
}

bool TZAbstractDatabaseMetadata::HasNoWildcards(const UnicodeString& Pattern) {
  const UnicodeString Escape = FDatabaseInfo->GetSearchStringEscape();
  // Zero stands for "no escape character", and then every wildcard counts as active.
  const char16_t EscapeChar = Escape.empty() ? u'\0' : Escape[0];
  for (std::size_t I = 0; I < Pattern.size(); ++I) {
    const char16_t C = Pattern[I];
    // The wildcards are single-byte characters, so anything above 255 cannot be one and is passed
    // over.
    if (C > 255) continue;
    bool Wildcard = false;
    for (char16_t W : WildcardsArray) Wildcard = Wildcard || (W & 0xFF) == C;
    // A wildcard is active unless the escape character stands right before it; at index 0 nothing
    // can stand before it. With backslash as escape, "a_b" gives false and "a\_b" gives true. An
    // empty pattern has no wildcards and gives true.
    if (Wildcard && (I == 0 || Pattern[I - 1] != EscapeChar || EscapeChar == u'\0')) return false;
  }
  return true;
}

UnicodeString TZAbstractDatabaseMetadata::StripEscape(const UnicodeString& Pattern) {
  const UnicodeString Escape = FDatabaseInfo->GetSearchStringEscape();
  if (Pattern.empty() || Escape.empty()) return Pattern;
  const char16_t EscapeChar = Escape[0];
  UnicodeString Result;
  // Remembers that the last character was a dropped escape, so the next one is kept whatever it
  // is. This turns a doubled escape into a single one: with backslash, "a\\b" becomes "a\b". A
  // lone escape at the very end is dropped.
  bool PreviousRemoved = false;
  for (char16_t C : Pattern) {
    if (C == EscapeChar && !PreviousRemoved) {
      PreviousRemoved = true;
      continue;
    }
    PreviousRemoved = false;
    Result.push_back(C);
  }
  return Result;
}

// Makes a plain name fit for a parameter that expects a pattern, so it matches only itself. With a
// backslash as escape, "a_b\c" becomes "a\_b\\c". The name is returned unchanged if the database
// takes unescaped search strings or has no escape.
UnicodeString TZAbstractDatabaseMetadata::AddEscapeCharToWildcards(const UnicodeString& Pattern) {
  if (FDatabaseInfo->SupportsNonEscapedSearchStrings()) return Pattern;
  const UnicodeString Escape = FDatabaseInfo->GetSearchStringEscape();
  if (Escape.empty()) return Pattern;
  UnicodeString Result;
  for (std::size_t I = 0; I < Pattern.size();) {
    // An escape already in the name is doubled, so that it is read as an ordinary character. It is
    // tested before the wildcards and skipped as a whole. Near the end compare sees a shorter
    // piece, which cannot be equal, so it does not read past the name.
    if (Pattern.compare(I, Escape.size(), Escape) == 0) {
      Result += Escape + Escape;
      I += Escape.size();
      continue;
    }
    bool Wildcard = false;
    for (char16_t W : WildcardsArray) Wildcard = Wildcard || W == Pattern[I];
    if (Wildcard) Result += Escape;
    Result.push_back(Pattern[I]);
    ++I;
  }
  return Result;
}

UnicodeString TZAbstractDatabaseMetadata::NormalizePatternCase(const UnicodeString& Pattern) {
  // Quoted text loses its quotes and keeps its case, as the quotes ask for an exact name.
  if (FIC->IsQuoted(Pattern)) return FIC->ExtractQuote(Pattern);
  // The keyword test is off, so a reserved word is folded like any other name: "order" becomes
  // "ORDER" where upper case is stored. With the test on it would be icSpecial and keep the wrong
  // case.
  switch (FIC->GetIdentifierCase(Pattern, false)) {
    case icLower:
      return FDatabaseInfo->StoresUpperCaseIdentifiers() ? AsciiUpper(Pattern) : Pattern;
    case icUpper:
      return FDatabaseInfo->StoresLowerCaseIdentifiers() ? AsciiLower(Pattern) : Pattern;
    case icMixed:
      if (FDatabaseInfo->StoresLowerCaseIdentifiers()) return Pattern;
      return FDatabaseInfo->StoresUpperCaseIdentifiers() ? AsciiUpper(Pattern) : AsciiLower(Pattern);
    default:
      // Patterns with '%', an escape character or other special characters end here and keep the
      // caller's case. '_' alone does not count as special, so "user_1" is still folded.
      return Pattern;
  }
}

// Starts a new piece of text with FirstChar already in it, so the fill count is 1. Characters
// still waiting in the buffer are overwritten, so they must be flushed first.
void TZAbstractDatabaseMetadata::InitBuf(char16_t FirstChar) {
  fBuf[0] = FirstChar;
  fCurrentBufIndex = 1;
}

// Appends the first fCurrentBufIndex characters to Value, after what it already holds, and marks
// the buffer empty. The count gives the length, as the buffer has no end mark, and a second call
// in a row adds nothing.
void TZAbstractDatabaseMetadata::FlushBuf(UnicodeString& Value) {
  if (fCurrentBufIndex == 0) return;
  Value.append(fBuf, fCurrentBufIndex);
  fCurrentBufIndex = 0;
}

}  // namespace tmx
