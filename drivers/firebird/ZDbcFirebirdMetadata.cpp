/*
 * Answers questions about a Firebird or InterBase database, such as its tables, columns, keys and
 * procedures, by querying the server's RDB$ catalog tables. A request turns its name patterns into
 * SQL conditions through ConstructNameCondition and runs the query; the rows are then either
 * copied as they come by CopiedAnswer or translated one by one into a virtual result set that
 * Finished rewinds and locks. The Fill methods read query columns by number, so a SELECT list and
 * its Fill method have to change together. The database information object parses the server's
 * version text into a product flag and a number, and the choice between catalog queries rests on
 * these.
 */
#include "drivers/firebird/ZDbcFirebirdMetadata.h"

#include <ibase.h>

#include "drivers/firebird/ZDbcFirebird.h"
#include "drivers/firebird/ZDbcFirebirdUtils.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcConnection.h"

namespace tmx {

namespace {

// RDB$FIELD_TYPE codes the catalog answers look at.
constexpr int FbSmallint = 7;
// The type codes are compared with RDB$FIELD_TYPE as the catalog stores it, which is a different
// numbering from the SQL_ codes of the client library's XSQLVAR.
constexpr int FbInteger = 8;
constexpr int FbDate = 12;
constexpr int FbTime = 13;
constexpr int FbChar = 14;
constexpr int FbBigint = 16;
constexpr int FbTimestamp = 35;
constexpr int FbVarchar = 37;

// Versions are written as one number, major times 1000000 plus minor times 1000, so that 2.5 is
// 2005000 and plain comparison orders them.
constexpr int Firebird20 = 2000000;
constexpr int Firebird21 = 2001000;
constexpr int Firebird25 = 2005000;
constexpr int Firebird30 = 3000000;

// The decimal value of a text of digits only; false for anything else.
bool DigitsValue(const UnicodeString& Text, int& Value) {
  // Six digits at most keep the value below 1000000, far from an int overflow. On false, Value may
  // hold the digits read so far ("1a" leaves 1), so a caller may use it only after true.
  if (Text.empty() || Text.size() > 6) return false;
  Value = 0;
  for (char16_t C : Text) {
    if (C < u'0' || C > u'9') return false;
    Value = Value * 10 + (C - u'0');
  }
  return true;
}

bool Contains(const UnicodeString& Text, const char16_t* Part) {
  return Text.find(Part) != UnicodeString::npos;
}

// A filled answer: rewound and read-only.
Ref<IZResultSet> Finished(const Ref<IZVirtualResultSet>& Result) {
  // Filling leaves the cursor among the inserted rows; after the rewind a reader's first Next
  // lands on row one.
  Result->BeforeFirst();
  // The lock comes last, because the rows above were written through the set's own update methods.
  Result->SetConcurrency(rcReadOnly);
  return Ref<IZResultSet>(Result);
}

// A foreign-key rule of RDB$REF_CONSTRAINTS as the ordinal of TZImportedKey.
UnicodeString GetRuleTypeString(const UnicodeString& Column, const UnicodeString& Alias) {
  // The numbers are taken from the enumeration while the text is built, so the SQL follows any
  // renumbering. A rule that is NULL or unknown matches no WHEN and falls to the ELSE value.
  return u"CASE " + Column + u" WHEN 'RESTRICT' THEN " + IntToUnicode(int(ikRestrict)) +
         u" WHEN 'NO ACTION' THEN " + IntToUnicode(int(ikNoAction)) + u" WHEN 'CASCADE' THEN " +
         IntToUnicode(int(ikCascade)) + u" WHEN 'SET DEFAULT' THEN " + IntToUnicode(int(ikSetDefault)) +
         u" WHEN 'SET NULL' THEN " + IntToUnicode(int(ikSetNull)) + u" ELSE " +
         IntToUnicode(int(ikNotDeferrable)) + u" END AS " + Alias;
}

// Takes a table alias, not a column. The initially deferred test comes first because such a
// constraint is deferrable too; with the tests swapped it would be reported as initially
// immediate.
UnicodeString GetDereferabilityTypeString(const UnicodeString& Alias) {
  return u"CASE " + Alias + u".RDB$INITIALLY_DEFERRED" + u" WHEN 'YES' THEN " +
         IntToUnicode(int(ikInitiallyDeferred)) + u" ELSE CASE " + Alias + u".RDB$DEFERRABLE" +
         u" WHEN 'YES' THEN " + IntToUnicode(int(ikInitiallyImmediate)) + u" ELSE " +
         IntToUnicode(int(ikNotDeferrable)) + u" END " + u" END AS DEFERRABILITY";
}

// A column default as the catalog keeps its source ("DEFAULT 'NOW'"): the
// keyword removed, and NOW on a date or time column as the SQL function.
RawByteString ColumnDefault(const RawByteString& Source, int FieldType) {
  // Eight characters are the keyword and the one character after it, so a text that is no longer
  // than that holds no value and is returned unchanged, as is one that does not start with the
  // keyword.
  if (Source.size() <= 8 || !SameText(Source.data(), "DEFAULT", 7)) return Source;
  RawByteString Value = Source.substr(8);
  // The length of 13 is 8 for the keyword and its blank plus 5 for the quoted NOW. It makes sure
  // that NOW is the whole default and not just the beginning of a longer expression.
  if (Source.size() == 13 && (SameText(Value.data(), "'NOW'", 5) || SameText(Value.data(), "\"NOW\"", 5))) {
    // On other types the quoted word stays as it is: for a VARCHAR column 'NOW' is ordinary text.
    if (FieldType == FbDate) return "CURRENT_DATE";
    if (FieldType == FbTime) return "CURRENT_TIME";
    if (FieldType == FbTimestamp) return "CURRENT_TIMESTAMP";
  }
  return Value;
}

// At most 255 bytes of a remark; a UTF-8 character is not cut in two.
RawByteString ShortRemark(RawByteString Text, bool Utf8) {
  if (Text.size() <= 254) return Text;
  // End is the index of the first byte to drop. If that byte continues a character, the cut moves
  // back to the character's first byte: with a three-byte character starting at index 254, the
  // byte at 255 is a continuation, End becomes 254 and the whole character goes.
  std::size_t End = 255;
  if (Utf8)
    while (End > 0 && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80) --End;
  Text.resize(End);
  return Text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Database information
// ---------------------------------------------------------------------------

TZInterbase6DatabaseInfo::TZInterbase6DatabaseInfo(TZAbstractDatabaseMetadata* Metadata)
    : TZAbstractDatabaseInfo(Metadata) {}

bool TZInterbase6DatabaseInfo::SupportsNextValueFor() {
  return IsFirebirdFrom(Firebird20);
}

// ConstructNameCondition depends on this answer: where it is false, a search with wildcards is
// refused with an exception.
bool TZInterbase6DatabaseInfo::SupportsTrim() {
  return IsFirebirdFrom(Firebird20);
}

bool TZInterbase6DatabaseInfo::SupportsBinaryInSQL() {
  return IsFirebirdFrom(Firebird25);
}

// Firebird 3.0 and later get 10 MB, 160 times the 64 KB that other servers are given.
int TZInterbase6DatabaseInfo::GetMaxSQLDASize() {
  return IsFirebirdFrom(Firebird30) ? 10485760 : 65536;
}

// There are just two answers: a server whose version text does not contain the word Firebird is
// named Interbase.
UnicodeString TZInterbase6DatabaseInfo::GetDatabaseProductName() {
  return FIsFireBird ? u"Firebird" : u"Interbase";
}

// A stored version text marks the work as done, so the server is asked once. An empty reply leaves
// the mark unset and the next call asks again. The connection is checked before anything is
// stored, so a failure changes nothing here.
void TZInterbase6DatabaseInfo::CollectServerInformations() {
  if (!FServerVersion.empty()) return;
  Ref<IZInterbase6Connection> Connection = Supports<IZInterbase6Connection>(FMetadata->GetConnection());
  if (!Connection) throw EZSQLException("The connection is not a Firebird connection");
  SetServerVersion(GetISC_StringInfo(Connection->GetPlainDriver().get(), Connection->GetDBHandle(),
                                     isc_info_version, Connection->GetConSettings()));
}

// Splits the version text into the product flag, the product's version text and the comparable
// number. For "LI-V5.0.1.1469 Firebird 5.0" the word Firebird starts at index 15, so the product
// version begins at 15 + 1 + 8 = 24 and reads "5.0", which gives major 5 and minor 0.
void TZInterbase6DatabaseInfo::SetServerVersion(const UnicodeString& VersionText) {
  FServerVersion = VersionText;
  // The search is case-sensitive, and the result must be known before the next line, which picks
  // the word to look for by it.
  FIsFireBird = Contains(VersionText, u"Firebird");
  const UnicodeString Product = FIsFireBird ? u"Firebird" : u"Interbase";
  const std::size_t At = VersionText.find(Product);
  // The product word and the one character after it are skipped.
  const std::size_t Start = (At == UnicodeString::npos ? 0 : At + 1) + Product.size();
  FProductVersion = Start < VersionText.size() ? VersionText.substr(Start) : UnicodeString();
  // "3.0" (or "2.5 ..."): major before the first point, minor up to a blank
  // or a further point. A text that holds no such numbers leaves the host
  // version at 0, so the connection works as with the oldest server.
  FHostVersion = 0;
  const std::size_t Dot = FProductVersion.find(u'.');
  if (Dot == UnicodeString::npos) return;
  // Anything behind the minor number is ignored: "2.5.9" ends at the second point and is encoded
  // as 2.5 with a release of 0, so versions that differ only in the release compare as equal.
  const std::size_t MinorEnd = FProductVersion.find_first_of(u" .", Dot + 1);
  int Major = 0, Minor = 0;
  // Both parts have to be pure digits; if either fails, the 0 set above stays and no half-read
  // version is stored.
  if (DigitsValue(FProductVersion.substr(0, Dot), Major) &&
      DigitsValue(FProductVersion.substr(
                      Dot + 1, MinorEnd == UnicodeString::npos ? UnicodeString::npos : MinorEnd - Dot - 1),
                  Minor))
    FHostVersion = EncodeSQLVersioning(Major, Minor, 0);
}

// The compiler joins the literal pieces as they stand, so MAXIMUM_ and SEGMENT form one word
// across a break. Each other piece ends in a comma, and a new piece needs one as well or two
// keywords would run together.
UnicodeString TZInterbase6DatabaseInfo::GetSQLKeywords() {
  return u"ACTIVE,AFTER,ASCENDING,BASE_NAME,BEFORE,BLOB,CACHE,CHECK_POINT_LENGTH,COMPUTED,CONDITIONAL,"
         u"CONTAINING,"
         u"CSTRING,DATABASE,RDB$DB_KEY,DEBUG,DESCENDING,DO,ENTRY_POINT,EXIT,FILE,FILTER,FUNCTION,GDSCODE,"
         u"GENERATOR,"
         u"GEN_ID,GROUP_COMMIT_WAIT_TIME,IF,INACTIVE,INPUT_TYPE,LOGFILE,LOG_BUFFER_SIZE,MANUAL,MAXIMUM_"
         u"SEGMENT,MERGE,"
         u"MESSAGE,MODULE_NAME,NCHAR,NUM_LOG_BUFFERS,OUTPUT_TYPE,OVERFLOW,PAGE,PAGES,PAGE_SIZE,PARAMETER,"
         u"PASSWORD,"
         u"PLAN,POST_EVENT,PROTECTED,RAW_PARTITIONS,RESERV,RESERVING,RETAIN,RETURNING_VALUES,RETURNS,SEGMENT,"
         u"SHADOW,"
         u"SHARED,SINGULAR,SNAPSHOT,SORT,STABILITY,STARTS,STARTING,STATISTICS,SUB_TYPE,SUSPEND,TRIGGER,"
         u"VARIABLE,"
         u"RECORD_VERSION,WAIT,WHILE,WORK,POSITION,USER,CURRENCY,OPTION,DATE,START,END,READ,PARENT,TYPE,DEC,"
         u"TIME,"
         u"MIN,MAX,DETERMINISTIC,OVER,RETURN,SCROLL,SQLSTATE";
}

// ---------------------------------------------------------------------------
// Catalog metadata
// ---------------------------------------------------------------------------

// A catalog query on a plain statement of the connection.
class TZInterbase6DatabaseMetadata::TQuery : public TZCatalogQuery {
 public:
  // Values are read by column number counted from 1, in the order of the SELECT list.
  TQuery(TZInterbase6DatabaseMetadata& Owner, const UnicodeString& SQL)
      : TZCatalogQuery(Owner.GetStatement(), SQL) {}
};

TZInterbase6DatabaseMetadata::TZInterbase6DatabaseMetadata(TZAbstractConnection* Connection, const TZURL* Url)
    : TZAbstractDatabaseMetadata(Connection, Url) {}

TZInterbase6DatabaseMetadata::~TZInterbase6DatabaseMetadata() = default;

Ref<IZDatabaseInfo> TZInterbase6DatabaseMetadata::CreateDatabaseInfo() {
  // The information object gets this metadata object as its way back to the connection, which
  // CollectServerInformations asks for.
  return MakeRef<TZInterbase6DatabaseInfo>(this);
}

// The callers in this class use the result without a null test, so whatever CreateDatabaseInfo
// builds has to support IZInterbaseDatabaseInfo.
Ref<IZInterbaseDatabaseInfo> TZInterbase6DatabaseMetadata::InterbaseInfo() {
  return Supports<IZInterbaseDatabaseInfo>(GetDatabaseInfo());
}

// The product is tested along with the number, because InterBase counts its versions separately
// and a high number there says nothing about this catalog column. An unreadable Firebird version
// counts as 0 and gives false.
bool TZInterbase6DatabaseMetadata::HasParameterNullFlag() {
  Ref<IZInterbaseDatabaseInfo> Info = InterbaseInfo();
  return Info->HostIsFireBird() && Info->GetHostVersion() >= Firebird21;
}

// Selects the reduced catalog queries for columns and procedure parameters. It looks at the
// server's full version text, not at the parsed number.
bool TZInterbase6DatabaseMetadata::IsInterbase5() {
  const UnicodeString Version = GetDatabaseInfo()->GetServerVersion();
  if (Contains(Version, u"Interbase 5")) return true;
  // Firebird 5 reports "V5." as well ("LI-V5.0.1.1469 Firebird 5.0"); its
  // catalog is the full one.
  return Contains(Version, u"V5.") && !InterbaseInfo()->HostIsFireBird();
}

// Without connection settings, UTF-16 is assumed. The result goes into each conversion of a
// catalog type to an SQL type in this class.
TZControlsCodePage TZInterbase6DatabaseMetadata::ControlsCodePage() const {
  return FConSettings != nullptr ? FConSettings->CPType : cCP_UTF16;
}

// Switches the metadata to UTF-8 without touching the connection: the settings are copied into a
// member, changed there, and FConSettings is then pointed at the copy. The conversion functions
// are set last, once the code page and the encoding flag they are set up for are in place.
void TZInterbase6DatabaseMetadata::SetUTF8CodePageInfo() {
  Ref<IZInterbase6Connection> Connection = Supports<IZInterbase6Connection>(GetConnection());
  // The copy has to come before the changes below, since it would overwrite them.
  if (FConSettings != nullptr) FMetaConSettings = *FConSettings;
  FMetaConSettings.ClientCodePage = Connection->GetPlainDriver()->ValidateCharEncoding(u"UTF8");
  FMetaConSettings.AutoEncode = true;
  FConSettings = &FMetaConSettings;
  SetConvertFunctions(FConSettings);
}

UnicodeString TZInterbase6DatabaseMetadata::ConstructNameCondition(const UnicodeString& Pattern,
                                                                   const UnicodeString& Column) {
  // An empty pattern, a lone % and a plain name need no special treatment for this server and go
  // to the inherited method, so they work on servers without TRIM as well.
  if (Pattern.empty() || Pattern == u"%" || HasNoWildcards(Pattern))
    return TZAbstractDatabaseMetadata::ConstructNameCondition(Pattern, Column);
  if (!InterbaseInfo()->SupportsTrim())
    throw EZSQLException(
        "Wildcard searches are not suported with Firebird 1.5 and 1.0. Use "
        "IZDatabaseMetadata.AddEscapeCharToWildcards to escape wildcards in table names.");
  // Catalog names are stored as CHAR and padded with blanks, and LIKE compares those blanks too.
  // Without the trim a pattern such as %_ID would miss a name that ends in _ID, because blanks
  // follow it.
  UnicodeString Condition =
      TZAbstractDatabaseMetadata::ConstructNameCondition(Pattern, u"trim(" + Column + u")");
  // The server's LIKE knows no escape character unless the clause names one.
  const UnicodeString Escape = GetDatabaseInfo()->GetSearchStringEscape();
  // The clause is added only when the pattern really contains the escape string, as after a call
  // to AddEscapeCharToWildcards.
  if (Pattern.find(Escape) != UnicodeString::npos) Condition += u" ESCAPE " + EscapeString(Escape);
  return Condition;
}

Ref<IZResultSet> TZInterbase6DatabaseMetadata::CopiedAnswer(const UnicodeString& SQL,
                                                            const TZMetadataColumnDefs& Layout) {
  // The rows are copied while Query is still alive; the virtual set that is returned keeps them
  // after the query is gone. SELECT list and Layout are paired here, so a column added to one
  // needs its place in the other.
  TQuery Query(*this, SQL);
  return CopyToVirtualResultSet(Query.ResultSet(), ConstructVirtualResultSet(Layout));
}

// ---- Tables and table types ----

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetTables(const UnicodeString&, const UnicodeString&,
                                                                 const UnicodeString& TableNamePattern,
                                                                 const TStringDynArray& Types) {
  // The condition is built before any SQL is run, so a pattern this server cannot search for
  // raises without a query having been sent.
  const UnicodeString TableCond = ConstructNameCondition(TableNamePattern, u"RDB$RELATION_NAME");
  // WHERE 1=1 gives the optional conditions something to attach to. In the CASE the view test
  // comes first, so a view that also has the system flag is reported as VIEW.
  UnicodeString SQL =
      u"SELECT DISTINCT NULL AS TABLE_CAT, NULL AS TABLE_SCHEM, RDB$RELATION_NAME AS TABLE_NAME,  CASE WHEN "
      u"RDB$VIEW_SOURCE IS NOT NULL THEN 'VIEW'       WHEN RDB$SYSTEM_FLAG = 1 THEN 'SYSTEM TABLE'       "
      u"ELSE "
      u"'TABLE' END AS TABLE_TYPE,  RDB$DESCRIPTION AS REMARKS FROM RDB$RELATIONS  WHERE 1=1" +
      AppendCondition(TableCond);
  // No types asked for means no filter, so tables, views and system tables all come back.
  if (!Types.empty()) {
    UnicodeString Terms;
    // The terms are joined by OR, one per requested type. A name other than VIEW or SYSTEM TABLE
    // selects ordinary user tables; there is no error for an unknown one.
    for (const UnicodeString& Type : Types) {
      if (!Terms.empty()) Terms += u" OR ";
      if (Type == u"VIEW")
        Terms += u"RDB$VIEW_SOURCE IS NOT NULL";
      else if (Type == u"SYSTEM TABLE")
        Terms += u"RDB$SYSTEM_FLAG = 1";
      else
        Terms += u"(RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_SOURCE IS NULL)";
    }
    // The parentheses keep the OR terms together. Without them AND would bind tighter, and the
    // second and later terms would ignore the table name condition.
    SQL += u" AND (" + Terms + u")";
  }
  SQL += u"ORDER BY RDB$RELATION_NAME";
  return CopiedAnswer(SQL, TableColumnsDynArray());
}

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetTableTypes() {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableTypeColumnsDynArray());
  // These are the three names that the CASE in UncachedGetTables produces, so a caller can hand
  // them back there as a type filter; a change has to be made in both places.
  for (const char16_t* Type : {u"TABLE", u"VIEW", u"SYSTEM TABLE"}) {
    Result->MoveToInsertRow();
    Result->UpdateString(1, Type);
    Result->InsertRow();
  }
  return Finished(Result);
}

// ---- Columns ----

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetColumns(const UnicodeString&, const UnicodeString&,
                                                                  const UnicodeString& TableNamePattern,
                                                                  const UnicodeString& ColumnNamePattern) {
  const UnicodeString TableCond = ConstructNameCondition(TableNamePattern, u"a.RDB$RELATION_NAME");
  const UnicodeString ColumnCond = ConstructNameCondition(ColumnNamePattern, u"a.RDB$FIELD_NAME");
  // Columns 18 and 19, the column's own description and its domain's null
  // flag, come after the catalog's usual 17: a comment on the column and a
  // NOT NULL domain show through them.
  UnicodeString SQL;
  // Both variants return the same 19 columns in the same order, since FillColumnRow reads them by
  // number. The InterBase 5 one fills two places differently: NULL stands for the default value,
  // and the scale is repeated where the precision belongs. The type name is joined with LEFT JOIN,
  // so a column whose type has no name in RDB$TYPES is still listed.
  if (IsInterbase5())
    SQL =
        u"SELECT a.RDB$RELATION_NAME, a.RDB$FIELD_NAME, a.RDB$FIELD_POSITION, a.RDB$NULL_FLAG,  null as "
        u"RDB$DEFAULT_VALUE, b.RDB$FIELD_LENGTH, b.RDB$FIELD_SCALE,c.RDB$TYPE_NAME, b.RDB$FIELD_TYPE, "
        u"b.RDB$FIELD_SUB_TYPE, b.RDB$DESCRIPTION, b.RDB$CHARACTER_LENGTH, b.RDB$FIELD_SCALE as "
        u"RDB$FIELD_PRECISION, a.RDB$DEFAULT_SOURCE, b.RDB$DEFAULT_SOURCE as RDB$DEFAULT_SOURCE_DOMAIN, "
        u"b.RDB$COMPUTED_SOURCE , b.RDB$CHARACTER_SET_ID, a.RDB$DESCRIPTION, b.RDB$NULL_FLAG FROM "
        u"RDB$RELATION_FIELDS a JOIN RDB$FIELDS b ON (b.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE) LEFT JOIN "
        u"RDB$TYPES c ON b.RDB$FIELD_TYPE = c.RDB$TYPE and c.RDB$FIELD_NAME = 'RDB$FIELD_TYPE' WHERE 1=1 ";
  else
    SQL =
        u" SELECT a.RDB$RELATION_NAME, a.RDB$FIELD_NAME, a.RDB$FIELD_POSITION, a.RDB$NULL_FLAG, "
        u"a.RDB$DEFAULT_VALUE, b.RDB$FIELD_LENGTH, b.RDB$FIELD_SCALE, c.RDB$TYPE_NAME, b.RDB$FIELD_TYPE, "
        u"b.RDB$FIELD_SUB_TYPE, b.RDB$DESCRIPTION, b.RDB$CHARACTER_LENGTH, b.RDB$FIELD_PRECISION, "
        u"a.RDB$DEFAULT_SOURCE, b.RDB$DEFAULT_SOURCE as RDB$DEFAULT_SOURCE_DOMAIN,b.RDB$COMPUTED_SOURCE , "
        u"b.RDB$CHARACTER_SET_ID, a.RDB$DESCRIPTION, b.RDB$NULL_FLAG FROM RDB$RELATION_FIELDS a JOIN "
        u"RDB$FIELDS b ON (b.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE) LEFT JOIN RDB$TYPES c ON (b.RDB$FIELD_TYPE "
        u"= c.RDB$TYPE and c.RDB$FIELD_NAME = 'RDB$FIELD_TYPE') WHERE 1=1 ";
  // The order by relation and position keeps each table's columns together and in their declared
  // sequence.
  SQL += AppendCondition(TableCond) + AppendCondition(ColumnCond) +
         u" ORDER BY a.RDB$RELATION_NAME, a.RDB$FIELD_POSITION";
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColColumnsDynArray());
  TQuery Query(*this, SQL);
  while (Query.Next()) FillColumnRow(*Result, Query);
  return Finished(Result);
}

// Translates one catalog row into one row of the column answer. The numbers in Query calls refer
// to the SELECT list of UncachedGetColumns, those in Result calls to the layout of the answer, and
// the two do not match: query column 3, the position, goes out as column 17.
void TZInterbase6DatabaseMetadata::FillColumnRow(IZVirtualResultSet& Result, TQuery& Query) {
  const int FieldType = Query.Int(9);
  // For character types the conversion wants the character set, which is query column 17; the
  // others pass their real subtype from column 10.
  int SubType = IsCharacterFieldType(FieldType) ? Query.Int(17) : Query.Int(10);
  const int Scale = Query.Int(7);
  // An ordinary column has no computed source, or an empty one. The flag is used twice: for the
  // subtype below and to make the column read-only at the end.
  const bool Computed = !Query.IsNull(16) && !Query.Raw(16).empty();
  // A computed BIGINT with a scale counts as NUMERIC.
  if (Computed && FieldType == FbBigint && Scale < 0) SubType = 1;
  const UnicodeString ColumnName = Query.String(2);
  // NOT NULL on the column itself or on its domain.
  const bool NotNull = Query.Int(4) != 0 || Query.Int(19) != 0;

  Result.MoveToInsertRow();
  Result.UpdateString(3, Query.String(1));
  Result.UpdateString(4, ColumnName);
  // The conversion uses the subtype after the correction for computed columns, so that step has to
  // stay above this one.
  Result.UpdateSmall(5, static_cast<std::int16_t>(
                            ConvertInterbase6ToSqlType(FieldType, SubType, Scale, ControlsCodePage())));
  // Starts with the catalog's own name for the type and replaces it below where SQL uses another
  // word.
  UnicodeString TypeName = Query.String(8);
  // The three integer types also store scaled numbers, and the subtype tells which: an INTEGER
  // with subtype 1 and scale -2 is shown as NUMERIC with 2 decimals.
  if (FieldType == FbSmallint || FieldType == FbInteger || FieldType == FbBigint) {
    if (SubType == 1)
      TypeName = u"NUMERIC";
    else if (SubType == 2)
      TypeName = u"DECIMAL";
    else if (FieldType == FbSmallint)
      TypeName = u"SMALLINT";
    else if (FieldType == FbInteger)
      TypeName = u"INTEGER";
    Result.UpdateInt(7, Query.Int(13));
    // The catalog keeps the scale as a negative power of ten; the answer wants the number of
    // decimals, so -2 goes out as 2.
    Result.UpdateInt(9, -Scale);
  } else if (FieldType == FbChar || FieldType == FbVarchar) {
    if (FieldType == FbVarchar) TypeName = u"VARCHAR";
    Result.UpdateInt(7, Query.Int(6));
  }
  Result.UpdateString(6, TypeName);
  Result.UpdateInt(10, 10);
  // Nullability is reported twice, as a code here and as YES or NO in column 18. Both come from
  // the same flag and must not drift apart.
  Result.UpdateSmall(11, NotNull ? ntNoNulls : ntNullable);
  // A comment on the column itself (the relation field's description) wins
  // over the one of its domain.
  const int RemarkColumn = !Query.IsNull(18) && !Query.Raw(18).empty() ? 18 : 11;
  if (!Query.IsNull(RemarkColumn)) {
    // Whether the remark may be cut at any byte depends on the client code page; with no settings
    // or no code page it is cut at byte 255 without looking for character bounds.
    const bool Utf8 = FConSettings != nullptr && FConSettings->ClientCodePage != nullptr &&
                      FConSettings->ClientCodePage->Encoding == ceUTF8;
    Result.UpdateRawByteString(12, ShortRemark(Query.Raw(RemarkColumn), Utf8));
  }
  // The column's own default comes first and its domain's is the fallback. If both are NULL or
  // empty, column 13 is left unset, which tells a missing default from a given one.
  const int DefaultColumn = !Query.IsNull(14) && !Query.Raw(14).empty() ? 14 : 15;
  if (!Query.IsNull(DefaultColumn) && !Query.Raw(DefaultColumn).empty())
    Result.UpdateRawByteString(13, ColumnDefault(Query.Raw(DefaultColumn), FieldType));
  Result.UpdateInt(14, FieldType);
  // The catalog keeps the length of character columns in bytes.
  if (IsCharacterFieldType(FieldType)) Result.UpdateInt(16, Query.Int(6));
  // The catalog counts positions from 0, the answer from 1.
  Result.UpdateInt(17, Query.Int(3) + 1);
  Result.UpdateString(18, NotNull ? u"NO" : u"YES");
  Result.UpdateBoolean(19, false);
  Result.UpdateBoolean(20, FIC->IsCaseSensitive(ColumnName));
  Result.UpdateBoolean(21, true);
  // A computed column and the row address cannot be assigned to. Columns 22 and 23 say that the
  // column can be written, column 24 says the opposite, so the three are set from one flag.
  const bool Writable = !Computed && ColumnName != u"RDB$DB_KEY";
  Result.UpdateBoolean(22, Writable);
  Result.UpdateBoolean(23, Writable);
  Result.UpdateBoolean(24, !Writable);
  Result.InsertRow();
}

// ---- Privileges ----

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetTablePrivileges(
    const UnicodeString&, const UnicodeString&, const UnicodeString& TableNamePattern) {
  const UnicodeString TableCond = ConstructNameCondition(TableNamePattern, u"a.RDB$RELATION_NAME");
  // The test for a NULL field name keeps only grants on the whole table; grants on single columns
  // are answered by UncachedGetColumnPrivileges. The privilege is returned as the catalog's
  // letter, such as S, and a grant counts as grantable only where user and grantor are the same.
  const UnicodeString SQL =
      u"SELECT NULL AS TABLE_CAT, NULL AS TABLE_SCHEM,  a.RDB$RELATION_NAME as TABLE_NAME, a.RDB$GRANTOR AS "
      u"GRANTOR,  "
      u"a.RDB$USER AS GRANTEE, a.RDB$PRIVILEGE AS PRIVILEGE, CASE WHEN a.RDB$USER = a.RDB$GRANTOR THEN 'YES' "
      u"ELSE "
      u"'NO' END AS IS_GRANTABLE FROM RDB$USER_PRIVILEGES a, RDB$TYPES b WHERE a.RDB$OBJECT_TYPE = "
      u"b.RDB$TYPE AND "
      u" b.RDB$TYPE_NAME IN ('RELATION', 'VIEW', 'COMPUTED_FIELD', "
      u"'FIELD' "
      u") AND a.RDB$FIELD_NAME IS NULL " +
      AppendCondition(TableCond) + u" ORDER BY a.RDB$RELATION_NAME, a.RDB$PRIVILEGE";
  return CopiedAnswer(SQL, TablePrivColumnsDynArray());
}

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetColumnPrivileges(
    const UnicodeString&, const UnicodeString&, const UnicodeString& Table,
    const UnicodeString& ColumnNamePattern) {
  // The caller names one table here, not a pattern, so the wildcard characters in it are escaped.
  // Otherwise the underscore in MY_TAB would also match MYXTAB.
  const UnicodeString TableCond =
      ConstructNameCondition(AddEscapeCharToWildcards(Table), u"a.RDB$RELATION_NAME");
  // A grant names its column, or (a grant on the whole table) stands for
  // every column of the relation.
  const UnicodeString ColumnCond = ConstructNameCondition(AddEscapeCharToWildcards(ColumnNamePattern),
                                                          u"COALESCE(a.RDB$FIELD_NAME, RF.RDB$FIELD_NAME)");
  // The LEFT JOIN brings in the relation's columns only for a grant without a field name, so
  // SELECT granted on a table with columns A and B becomes two rows. If the same user also holds
  // SELECT on A by a grant of its own, the table-wide row for A is dropped and the separate one
  // stays. The result is sorted by column name and then by privilege.
  const UnicodeString SQL =
      u"SELECT NULL AS TABLE_CAT, NULL AS TABLE_SCHEM,  a.RDB$RELATION_NAME AS TABLE_NAME, "
      u"COALESCE(a.RDB$FIELD_NAME, RF.RDB$FIELD_NAME) AS COLUMN_NAME, a.RDB$GRANTOR AS GRANTOR, a.RDB$USER "
      u"AS "
      u"GRANTEE,  CASE a.RDB$PRIVILEGE WHEN 'S' THEN 'SELECT'                       WHEN 'I' THEN 'INSERT'   "
      u"       "
      u"             WHEN 'U' THEN 'UPDATE'                       WHEN 'D' THEN 'DELETE'                     "
      u"  WHEN "
      u"'R' THEN 'REFERENCE'  ELSE NULL END AS PRIVILEGE,  CASE WHEN a.RDB$GRANTOR = a.RDB$USER THEN 'YES' "
      u"ELSE 'NO' "
      u"END AS IS_GRANTABLE FROM RDB$USER_PRIVILEGES a  INNER JOIN RDB$TYPES b on a.RDB$OBJECT_TYPE = "
      u"b.RDB$TYPE  "
      u"LEFT JOIN RDB$RELATION_FIELDS RF ON RF.RDB$RELATION_NAME = a.RDB$RELATION_NAME AND a.RDB$FIELD_NAME "
      u"IS NULL "
      u"WHERE b.RDB$FIELD_NAME='RDB$OBJECT_TYPE'" +
      AppendCondition(TableCond) + AppendCondition(ColumnCond) +
      u" and b.RDB$TYPE_NAME IN ('RELATION', 'VIEW', 'COMPUTED_FIELD', 'FIELD' ) AND"
      // Only the privileges that name a column operation (not EXECUTE or a role's membership).
      u" a.RDB$PRIVILEGE IN ('S', 'I', 'U', 'D', 'R') AND"
      // A column-level grant counts as it stands; a table-level one for every
      // column that the same grantee does not hold the same privilege on by
      // a grant of its own.
      u" (a.RDB$FIELD_NAME IS NOT NULL OR NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES c WHERE"
      u" c.RDB$RELATION_NAME = a.RDB$RELATION_NAME AND c.RDB$FIELD_NAME = RF.RDB$FIELD_NAME AND c.RDB$USER ="
      u" a.RDB$USER AND c.RDB$PRIVILEGE = a.RDB$PRIVILEGE))"
      u" ORDER BY 4, 7";
  return CopiedAnswer(SQL, TableColPrivColumnsDynArray());
}

// ---- Keys ----

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetPrimaryKeys(const UnicodeString&,
                                                                      const UnicodeString&,
                                                                      const UnicodeString& Table) {
  const UnicodeString TableCond =
      ConstructNameCondition(AddEscapeCharToWildcards(Table), u"a.RDB$RELATION_NAME");
  // The constraint leads to its index, and the index segments name the key's columns. Rows are
  // sorted by column name and not by place in the key, so a reader that needs the key's order has
  // to use KEY_SEQ: a key (B, A) comes back as A with 2, then B with 1.
  const UnicodeString SQL =
      u"SELECT NULL AS TABLE_CAT, NULL AS TABLE_SCHEM, a.RDB$RELATION_NAME AS TABLE_NAME, b.RDB$FIELD_NAME "
      u"AS "
      u"COLUMN_NAME, b.RDB$FIELD_POSITION+1 AS KEY_SEQ, a.RDB$INDEX_NAME AS PK_NAME FROM "
      u"RDB$RELATION_CONSTRAINTS a "
      u"JOIN RDB$INDEX_SEGMENTS b ON (a.RDB$INDEX_NAME = b.RDB$INDEX_NAME) WHERE RDB$CONSTRAINT_TYPE = "
      u"'PRIMARY KEY'" +
      AppendCondition(TableCond) + u" ORDER BY a.RDB$RELATION_NAME, b.RDB$FIELD_NAME";
  return CopiedAnswer(SQL, PrimaryKeyColumnsDynArray());
}

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetImportedKeys(const UnicodeString& Catalog,
                                                                       const UnicodeString& Schema,
                                                                       const UnicodeString& Table) {
  // Imported and exported keys are the same join seen from its two ends. Here the table is passed
  // as the foreign side and the primary side stays empty.
  return UncachedGetCrossReference(u"", u"", u"", Catalog, Schema, Table);
}

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetExportedKeys(const UnicodeString& Catalog,
                                                                       const UnicodeString& Schema,
                                                                       const UnicodeString& Table) {
  // The mirror image of UncachedGetImportedKeys: the table is the referenced side, and the foreign
  // side stays empty.
  return UncachedGetCrossReference(Catalog, Schema, Table, u"", u"", u"");
}

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetCrossReference(
    const UnicodeString&, const UnicodeString&, const UnicodeString& PrimaryTable, const UnicodeString&,
    const UnicodeString&, const UnicodeString& ForeignTable) {
  // Table names are escaped before the condition is built, so an underscore in them is compared
  // literally; an empty name arrives here from the imported and exported key requests.
  const UnicodeString PrimaryCond =
      ConstructNameCondition(AddEscapeCharToWildcards(PrimaryTable), u"RELC_PK.RDB$RELATION_NAME");
  const UnicodeString ForeignCond =
      ConstructNameCondition(AddEscapeCharToWildcards(ForeignTable), u"RELC_FK.RDB$RELATION_NAME");
  // The path runs from the foreign key constraint to its index columns, through
  // RDB$REF_CONSTRAINTS to the constraint it refers to, and on to that one's index columns.
  // Without the test on equal positions a key of two columns would give four rows instead of two.
  // Each row is one pair of columns, numbered from 1 by KEY_SEQ.
  const UnicodeString SQL =
      u"SELECT NULL AS PKTABLE_CAT, NULL AS PKTABLE_SCHEM, RELC_PK.RDB$RELATION_NAME AS PKTABLE_NAME, "
      u"IS_PK.RDB$FIELD_NAME AS PKCOLUMN_NAME, NULL AS FKTABLE_CAT, NULL AS FKTABLE_SCHEM, "
      u"RELC_FK.RDB$RELATION_NAME "
      u"as FKTABLE_NAME, IS_FK.RDB$FIELD_NAME AS FKCOLUMN_NAME, IS_FK.RDB$FIELD_POSITION+1 AS KEY_SEQ, " +
      GetRuleTypeString(u"REFC_FK.RDB$UPDATE_RULE", u"UPDATE_RULE") + u", " +
      GetRuleTypeString(u"REFC_FK.RDB$DELETE_RULE", u"DELETE_RULE") + u", " +
      u"RELC_FK.RDB$CONSTRAINT_NAME AS FK_NAME, " + u"RELC_PK.RDB$INDEX_NAME as PK_NAME, " +
      GetDereferabilityTypeString(u"RELC_FK") + u" FROM RDB$RELATION_CONSTRAINTS RELC_FK" +
      u" INNER JOIN RDB$INDEX_SEGMENTS IS_FK ON IS_FK.RDB$INDEX_NAME = RELC_FK.RDB$INDEX_NAME" +
      u" INNER JOIN RDB$REF_CONSTRAINTS REFC_FK ON RELC_FK.RDB$CONSTRAINT_NAME = "
      u"REFC_FK.RDB$CONSTRAINT_NAME" +
      u" INNER JOIN RDB$RELATION_CONSTRAINTS RELC_PK ON RELC_PK.RDB$CONSTRAINT_NAME = "
      u"REFC_FK.RDB$CONST_NAME_UQ" +
      u" INNER JOIN RDB$INDEX_SEGMENTS IS_PK ON IS_PK.RDB$INDEX_NAME = RELC_PK.RDB$INDEX_NAME" +
      // The key's columns pair up by their position in the two indexes.
      u" AND IS_PK.RDB$FIELD_POSITION = IS_FK.RDB$FIELD_POSITION" +
      u" WHERE RELC_FK.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' " + AppendCondition(PrimaryCond) +
      AppendCondition(ForeignCond) + u" ORDER BY RELC_FK.RDB$RELATION_NAME, IS_FK.RDB$FIELD_POSITION";
  return CopiedAnswer(SQL, CrossRefColumnsDynArray());
}

// ---- Indexes and version columns ----

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetIndexInfo(const UnicodeString&,
                                                                    const UnicodeString&,
                                                                    const UnicodeString& Table, bool Unique,
                                                                    bool) {
  const UnicodeString TableCond =
      ConstructNameCondition(AddEscapeCharToWildcards(Table), u"I.RDB$RELATION_NAME");
  // The clause ends in AND because it stands in front of the relation name test, which is present
  // in each variant of the query.
  const UnicodeString UniqueClause = Unique ? u" I.RDB$UNIQUE_FLAG = 1 AND" : u"";
  // The page count is that of the index's own relation: the page-type test
  // is parenthesised so that it does not admit every relation's pages.
  const UnicodeString SQL =
      u"SELECT I.RDB$RELATION_NAME, I.RDB$UNIQUE_FLAG, I.RDB$INDEX_NAME, ISGMT.RDB$FIELD_POSITION,\t"
      u"ISGMT.RDB$FIELD_NAME, I.RDB$INDEX_TYPE, I.RDB$SEGMENT_COUNT, COUNT (DISTINCT P.RDB$PAGE_NUMBER) FROM "
      u"RDB$INDICES I JOIN RDB$INDEX_SEGMENTS ISGMT ON I.RDB$INDEX_NAME = ISGMT.RDB$INDEX_NAME JOIN "
      u"RDB$RELATIONS R "
      u"ON (R.RDB$RELATION_NAME = I.RDB$RELATION_NAME) JOIN RDB$PAGES P ON (P.RDB$RELATION_ID = "
      u"R.RDB$RELATION_ID "
      u"AND (P.RDB$PAGE_TYPE = 7 OR P.RDB$PAGE_TYPE = 6)) WHERE" +
      UniqueClause + u" I.RDB$RELATION_NAME != ''" + AppendCondition(TableCond) + u" GROUP BY" +
      u" I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, I.RDB$UNIQUE_FLAG," +
      u" ISGMT.RDB$FIELD_POSITION, ISGMT.RDB$FIELD_NAME, I.RDB$INDEX_TYPE," +
      u" I.RDB$SEGMENT_COUNT ORDER BY 1,2,3,4";
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(IndexInfoColumnsDynArray());
  TQuery Query(*this, SQL);
  // One row comes out per index column, so an index on two columns gives two rows with the same
  // index name and page count.
  while (Query.Next()) {
    Result->MoveToInsertRow();
    Result->UpdateString(3, Query.String(1));
    // The catalog says whether the index is unique, while the answer's column says whether it is
    // not, hence the negation.
    Result->UpdateBoolean(4, !Query.ResultSet()->GetBoolean(2));
    Result->UpdateString(6, Query.String(3));
    Result->UpdateSmall(7, 0);
    // Index segments are counted from 0 in the catalog and from 1 in the answer.
    Result->UpdateSmall(8, static_cast<std::int16_t>(Query.Int(4) + 1));
    Result->UpdateString(9, Query.String(5));
    // This is the query's page count. DISTINCT is needed in it because it keeps a page from being
    // counted more than once within a group.
    Result->UpdateInt(12, Query.Int(8));
    Result->InsertRow();
  }
  return Finished(Result);
}

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetVersionColumns(const UnicodeString&,
                                                                         const UnicodeString&,
                                                                         const UnicodeString&) {
  // The row's address, the server's own pseudo-column of every relation.
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColVerColumnsDynArray());
  // No query is run and the table name is not looked at: the same single row is returned for any
  // table, even for one that does not exist.
  Result->MoveToInsertRow();
  Result->UpdateString(2, u"RDB$DB_KEY");
  Result->UpdateSmall(3, static_cast<std::int16_t>(stBytes));
  Result->UpdateString(4, u"CHAR");
  Result->UpdateInt(5, 8);
  Result->UpdateInt(6, 8);
  Result->UpdateSmall(8, 2);  // vcPseudo
  Result->InsertRow();
  return Finished(Result);
}

// ---- Procedures ----

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetProcedures(
    const UnicodeString&, const UnicodeString&, const UnicodeString& ProcedureNamePattern) {
  const UnicodeString ProcCond = ConstructNameCondition(ProcedureNamePattern, u"RDB$PROCEDURE_NAME");
  // PROCEDURE_TYPE comes out as 1 for a procedure without outputs and as 2 otherwise: two output
  // parameters give 2, while 0 and NULL both give 1. The leading NULL columns hold the places of
  // values this server has no counterpart for.
  const UnicodeString SQL =
      u"SELECT NULL AS PROCEDURE_CAT, NULL AS PROCEDURE_SCHEM, RDB$PROCEDURE_NAME AS PROCEDURE_NAME, NULL AS "
      u"PROCEDURE_OVERLOAD, NULL AS RESERVED1, NULL AS RESERVED2, RDB$DESCRIPTION AS REMARKS, "
      // The server keeps 0 (older ones NULL) for a procedure without outputs.
      u"IIF(COALESCE(RDB$PROCEDURE_OUTPUTS, 0) = 0, " +
      IntToUnicode(1) + u", " + IntToUnicode(2) + u") AS PROCEDURE_TYPE FROM RDB$PROCEDURES WHERE 1=1" +
      AppendCondition(ProcCond);
  return CopiedAnswer(SQL, ProceduresColumnsDynArray());
}

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetProcedureColumns(
    const UnicodeString&, const UnicodeString&, const UnicodeString& ProcedureNamePattern,
    const UnicodeString& ColumnNamePattern) {
  const UnicodeString ProcCond = ConstructNameCondition(ProcedureNamePattern, u"P.RDB$PROCEDURE_NAME");
  const UnicodeString ParamCond = ConstructNameCondition(ColumnNamePattern, u"PP.RDB$PARAMETER_NAME");
  UnicodeString SQL;
  // Both variants return 12 columns in the same order for FillProcedureColumnRow. Where the
  // parameter has no null flag of its own, column 11 repeats the domain's flag from column 8, so
  // the reader can test both on any server.
  if (IsInterbase5())
    SQL =
        u" SELECT P.RDB$PROCEDURE_NAME, PP.RDB$PARAMETER_NAME, PP.RDB$PARAMETER_TYPE, F.RDB$FIELD_TYPE, "
        u"F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_SCALE, F.RDB$FIELD_LENGTH, F.RDB$NULL_FLAG, PP.RDB$DESCRIPTION, "
        u"F.RDB$FIELD_SCALE as RDB$FIELD_PRECISION, F.RDB$NULL_FLAG, F.RDB$CHARACTER_SET_ID FROM "
        u"RDB$PROCEDURES P JOIN "
        u"RDB$PROCEDURE_PARAMETERS PP ON P.RDB$PROCEDURE_NAME=PP.RDB$PROCEDURE_NAME JOIN RDB$FIELDS F ON "
        u"PP.RDB$FIELD_SOURCE=F.RDB$FIELD_NAME  WHERE 1=1 ";
  else
    // A parameter declared NOT NULL itself (rather than by its domain) has
    // the flag in the parameter's row, which Firebird keeps from 2.1 on.
    SQL =
        u" SELECT P.RDB$PROCEDURE_NAME, PP.RDB$PARAMETER_NAME, PP.RDB$PARAMETER_TYPE, F.RDB$FIELD_TYPE, "
        u"F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_SCALE, F.RDB$FIELD_LENGTH, F.RDB$NULL_FLAG, PP.RDB$DESCRIPTION, "
        u"F.RDB$FIELD_PRECISION, " +
        UnicodeString(HasParameterNullFlag() ? u"PP" : u"F") +
        u".RDB$NULL_FLAG,  F.RDB$CHARACTER_SET_ID  FROM RDB$PROCEDURES P JOIN "
        u"RDB$PROCEDURE_PARAMETERS PP ON P.RDB$PROCEDURE_NAME = PP.RDB$PROCEDURE_NAME  JOIN RDB$FIELDS F ON "
        u"PP.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME  WHERE 1=1 ";
  // The parameter type sorts before the number, so the inputs (0) of a procedure come before its
  // outputs (1), each group in its declared order.
  SQL += AppendCondition(ProcCond) + AppendCondition(ParamCond) + u" ORDER BY  P.RDB$PROCEDURE_NAME," +
         u" PP.RDB$PARAMETER_TYPE, PP.RDB$PARAMETER_NUMBER";
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(ProceduresColColumnsDynArray());
  TQuery Query(*this, SQL);
  while (Query.Next()) FillProcedureColumnRow(*Result, Query);
  return Finished(Result);
}

// The counterpart of FillColumnRow for parameters, with its own column numbers: here the field
// type is query column 4 and the character set column 12.
void TZInterbase6DatabaseMetadata::FillProcedureColumnRow(IZVirtualResultSet& Result, TQuery& Query) {
  const int FieldType = Query.Int(4);
  const int SubType = IsCharacterFieldType(FieldType) ? Query.Int(12) : Query.Int(5);
  // The catalog has 0 for an input and 1 for an output; any other value is passed on as unknown.
  const int ParameterType = Query.Int(3);
  Result.MoveToInsertRow();
  Result.UpdateRawByteString(3, Query.Raw(1));
  Result.UpdateRawByteString(4, Query.Raw(2));
  Result.UpdateSmall(5, ParameterType == 0 ? pctIn : ParameterType == 1 ? pctOut : pctUnknown);
  Result.UpdateSmall(6, static_cast<std::int16_t>(ConvertInterbase6ToSqlType(FieldType, SubType, Query.Int(6),
                                                                             ControlsCodePage())));
  // The type goes out as its catalog number in text form, "37" for a VARCHAR, where FillColumnRow
  // gives a name.
  Result.UpdateString(7, IntToUnicode(FieldType));
  Result.UpdateInt(8, Query.Int(10));
  Result.UpdateSmall(10, static_cast<std::int16_t>(Query.Int(6)));
  Result.UpdateSmall(11, 10);
  // One set flag is enough: column 8 is the domain's NOT NULL and column 11 the parameter's own
  // where the server keeps it.
  Result.UpdateSmall(12, Query.Int(8) != 0 || Query.Int(11) != 0 ? ntNoNulls : ntNullable);
  if (!Query.IsNull(9)) Result.UpdateRawByteString(13, Query.Raw(9));
  Result.InsertRow();
}

// ---- Triggers, sequences, types and character sets ----

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetTriggers(const UnicodeString&, const UnicodeString&,
                                                                   const UnicodeString& TableNamePattern,
                                                                   const UnicodeString& TriggerNamePattern) {
  const UnicodeString TriggerCond = ConstructNameCondition(TriggerNamePattern, u"RDB$TRIGGER_NAME");
  const UnicodeString TableCond = ConstructNameCondition(TableNamePattern, u"RDB$RELATION_NAME");
  // There is no test on the system flag, so the server's own triggers are listed along with the
  // user's unless a pattern shuts them out.
  const UnicodeString SQL =
      u"SELECT NULL AS TRIGGER_CAT, NULL AS TRIGGER_SCHEM, RDB$TRIGGER_NAME, RDB$RELATION_NAME, "
      u"RDB$TRIGGER_TYPE, "
      u"RDB$TRIGGER_INACTIVE, RDB$TRIGGER_SOURCE, RDB$DESCRIPTION FROM RDB$TRIGGERS WHERE 1=1" +
      AppendCondition(TriggerCond) + AppendCondition(TableCond);
  return CopiedAnswer(SQL, TriggersColumnsDynArray());
}

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetSequences(
    const UnicodeString&, const UnicodeString&, const UnicodeString& SequenceNamePattern) {
  const UnicodeString SequenceCond = ConstructNameCondition(SequenceNamePattern, u"RDB$GENERATOR_NAME");
  // A NULL flag marks a user generator just as 0 does. Comparing with 0 alone would lose those
  // rows, since NULL = 0 is not true, and the parentheses keep the OR from escaping the name
  // condition appended after it.
  const UnicodeString SQL =
      u"SELECT NULL AS SEQUENCE_CAT, NULL AS SEQUENCE_SCHEM, RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE "
      u"(RDB$SYSTEM_FLAG IS NULL OR RDB$SYSTEM_FLAG = 0)" +
      AppendCondition(SequenceCond);
  return CopiedAnswer(SQL, SequenceColumnsDynArray());
}

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetTypeInfo() {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TypeInfoColumnsDynArray());
  // RDB$TYPES explains the codes of many catalog fields, so the filter picks out the names that
  // belong to field types.
  TQuery Query(*this,
               u"SELECT RDB$TYPE, RDB$TYPE_NAME FROM RDB$TYPES WHERE RDB$FIELD_NAME = 'RDB$FIELD_TYPE'");
  while (Query.Next()) {
    Result->MoveToInsertRow();
    Result->UpdateRawByteString(1, Query.Raw(2));
    // Scale 0: the integer types are integers here, not scaled numbers.
    Result->UpdateSmall(
        2, static_cast<std::int16_t>(ConvertInterbase6ToSqlType(Query.Int(1), 0, 0, ControlsCodePage())));
    // From here on the values are the same for each type; only the name and the converted SQL type
    // are taken from the catalog.
    Result->UpdateInt(3, 9);
    Result->UpdateSmall(7, 0);
    Result->UpdateBoolean(8, false);
    Result->UpdateSmall(9, 0);
    Result->UpdateBoolean(11, false);
    Result->UpdateBoolean(12, false);
    Result->UpdateInt(18, 10);
    Result->InsertRow();
  }
  return Finished(Result);
}

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetCharacterSets() {
  // The request takes no pattern, so the whole table is returned, in whatever order the server
  // delivers it.
  return CopiedAnswer(u"SELECT RDB$CHARACTER_SET_NAME, RDB$CHARACTER_SET_ID FROM RDB$CHARACTER_SETS",
                      CharacterSetsColumnsDynArray());
}

Ref<IZResultSet> TZInterbase6DatabaseMetadata::UncachedGetCollationAndCharSet(
    const UnicodeString& Catalog, const UnicodeString& SchemaPattern, const UnicodeString& TableNamePattern,
    const UnicodeString& ColumnNamePattern) {
  // The database name is the first that is not empty: the catalog, then the schema, then the
  // connection's own database. It goes into the answer and does not select another database for
  // the queries.
  const UnicodeString DBName = !Catalog.empty()         ? Catalog
                               : !SchemaPattern.empty() ? SchemaPattern
                                                        : FDatabase;
  const UnicodeString TableCond = ConstructNameCondition(TableNamePattern, u"R.RDB$RELATION_NAME");
  const UnicodeString ColumnCond = ConstructNameCondition(ColumnNamePattern, u"R.RDB$FIELD_NAME");
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(CollationCharSetColumnsDynArray());
  // A question about one column needs both names. With either of them empty, the database's
  // default character set is answered instead.
  if (!DBName.empty() && !TableNamePattern.empty() && !ColumnNamePattern.empty()) {
    TQuery Query(
        *this,
        u"SELECT C.RDB$CHARACTER_SET_NAME, C.RDB$DEFAULT_COLLATE_NAME, C.RDB$CHARACTER_SET_ID, "
        u"C.RDB$BYTES_PER_CHARACTER FROM RDB$RELATION_FIELDS R right join RDB$FIELDS F on "
        u"R.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME left join RDB$CHARACTER_SETS C on C.RDB$CHARACTER_SET_ID = "
        u"F.RDB$CHARACTER_SET_ID left join RDB$TYPES T on F.RDB$FIELD_TYPE = T.RDB$TYPE where "
        u"C.RDB$CHARACTER_SET_NAME <> 'NONE' AND T.RDB$FIELD_NAME='RDB$FIELD_TYPE'" +
            AppendCondition(ColumnCond) + AppendCondition(TableCond) + u" order by R.RDB$FIELD_POSITION");
    // Only the first match is used, so a pattern that fits several columns answers for the one
    // with the lowest position. A column without a character set, or with the set NONE, gives no
    // row here and falls through to the database's default below.
    if (Query.Next()) {
      FillCollationRow(*Result, Query, false, DBName, TableNamePattern, ColumnNamePattern);
      return Finished(Result);
    }
  }
  // The LEFT JOIN returns a row even if the database names no known character set; its values are
  // then NULL, and FillCollationRow leaves those places unset.
  TQuery Query(*this,
               u"SELECT D.RDB$CHARACTER_SET_NAME, CS.RDB$DEFAULT_COLLATE_NAME, CS.RDB$CHARACTER_SET_ID, "
               u"CS.RDB$BYTES_PER_CHARACTER FROM RDB$DATABASE D LEFT JOIN RDB$CHARACTER_SETS CS on "
               u"D.RDB$CHARACTER_SET_NAME = CS.RDB$CHARACTER_SET_NAME");
  if (Query.Next()) FillCollationRow(*Result, Query, true, DBName, TableNamePattern, ColumnNamePattern);
  return Finished(Result);
}

// Serves both queries of UncachedGetCollationAndCharSet, which return the same four columns. The
// database form fills in the database name in columns 1 and 2, the other form the column name in
// 4; the table name is written in both.
void TZInterbase6DatabaseMetadata::FillCollationRow(IZVirtualResultSet& Result, TQuery& Query,
                                                    bool DatabaseForm, const UnicodeString& DBName,
                                                    const UnicodeString& Table, const UnicodeString& Column) {
  Result.MoveToInsertRow();
  if (DatabaseForm) {
    Result.UpdateString(1, DBName);
    Result.UpdateString(2, DBName);
  } else {
    Result.UpdateString(4, Column);
  }
  Result.UpdateString(3, Table);
  // The order changes between query and answer: the collation, second in the query, goes to column
  // 5, and the character set name, first in the query, to column 6.
  if (!Query.IsNull(2)) Result.UpdateString(5, Query.String(2));
  if (!Query.IsNull(1)) Result.UpdateString(6, Query.String(1));
  if (!Query.IsNull(3)) Result.UpdateSmall(7, static_cast<std::int16_t>(Query.Int(3)));
  if (!Query.IsNull(4)) Result.UpdateSmall(8, static_cast<std::int16_t>(Query.Int(4)));
  Result.InsertRow();
}

}  // namespace tmx
