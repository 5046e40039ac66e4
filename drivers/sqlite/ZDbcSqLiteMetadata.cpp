#include "drivers/sqlite/ZDbcSqLiteMetadata.h"

#include <vector>

#include "drivers/sqlite/ZDbcSqLite.h"
#include "drivers/sqlite/ZDbcSqLiteUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

struct TZSQLiteTypeInfo {
  const char16_t* Name;
  TZSQLType Type;
  int Precision;  // -1: none
};

// The size is written out, so a new type needs the 22 changed too. A number larger than the list
// would leave entries with a null Name, which UncachedGetTypeInfo would hand on.
constexpr TZSQLiteTypeInfo TypeInfos[22] = {{u"BOOLEAN", stBoolean, -1},    {u"TINYINT", stByte, 2},
                                            {u"SMALLINT", stSmall, 4},      {u"MEDIUMINT", stInteger, 9},
                                            {u"INTEGER", stInteger, 9},     {u"BIGINT", stLong, 16},
                                            {u"REAL", stFloat, -1},         {u"FLOAT", stFloat, -1},
                                            {u"NUMERIC", stBigDecimal, -1}, {u"DECIMAL", stBigDecimal, -1},
                                            {u"NUMBER", stBigDecimal, -1},  {u"DOUBLE", stDouble, -1},
                                            {u"CHAR", stString, -1},        {u"VARCHAR", stUnicodeString, -1},
                                            {u"BINARY", stBytes, -1},       {u"VARBINARY", stBytes, -1},
                                            {u"DATE", stDate, -1},          {u"TIME", stTime, -1},
                                            {u"DATETIME", stTimestamp, -1}, {u"TIMESTAMP", stTimestamp, -1},
                                            {u"BLOB", stBinaryStream, -1},  {u"TEXT", stUnicodeStream, -1}};

// The same words that UPPER(TYPE) yields in UncachedGetTables and that its Types argument is
// compared with; the two places must change together.
const char16_t* const TableTypes[2] = {u"TABLE", u"VIEW"};

struct TZSQLiteEncoding {
  const char16_t* Name;
  int Id;
};
constexpr TZSQLiteEncoding Encodings[4] = {{u"UTF-8", 1}, {u"UTF-16le", 2}, {u"UTF-16be", 3}, {u"UTF-16", 4}};

// Decides whether UncachedGetTypeInfo fills the literal prefix and suffix columns. For a type that
// falls to the default, such as stInteger, both stay unset.
bool HasLiteralQuotes(TZSQLType Type) {
  switch (Type) {
    case stString:
    case stUnicodeString:
    case stBytes:
    case stDate:
    case stTime:
    case stTimestamp:
    case stAsciiStream:
    case stBinaryStream:
      return true;
    default:
      return false;
  }
}

// Relies on the declaration order of TZSQLType: whatever stands between stByte and stLong counts
// as an integer, so a type inserted there is taken too.
bool IsIntegerType(TZSQLType Type) {
  return Type >= stByte && Type <= stLong;
}

UnicodeString Literal(const UnicodeString& Value) {
  return SQLQuotedStr(Value, u'\'');
}

// Shifts only a to z (97 to 122) down by 32 and leaves other characters alone, so the result does
// not depend on a locale. The argument is a copy; the caller's string stays as it was.
UnicodeString UpperAscii(UnicodeString S) {
  for (char16_t& C : S)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
  return S;
}

// Strips spaces and all control characters below them, tabs and line ends included. On a blank
// text First runs up to Last, and the result is empty.
UnicodeString Trimmed(const UnicodeString& S) {
  std::size_t First = 0, Last = S.size();
  while (First < Last && S[First] <= u' ') ++First;
  while (Last > First && S[Last - 1] <= u' ') --Last;
  return S.substr(First, Last - First);
}

// One row of PRAGMA table_info.
struct TZTableColumn {
  // Counted from 0; UncachedGetColumns adds 1 for the ordinal position.
  int Cid;
  UnicodeString Name;
  // The declared type as UTF-8 bytes, in the spelling of the CREATE statement.
  RawByteString Type;
  bool NotNull;
  // Kept beside Default because the text alone cannot tell a NULL default from an empty one.
  bool DefaultIsNull;
  UnicodeString Default;
  // 0 for a column outside the primary key, otherwise its position in the key, counted from 1.
  int Pk;
};

std::vector<TZTableColumn> ReadTableColumns(IZResultSet* Rows) {
  std::vector<TZTableColumn> Result;
  while (Rows && Rows->Next())
    Result.push_back({Rows->GetInt(1), Rows->GetString(2), Rows->GetRawByteString(3), Rows->GetInt(4) != 0,
                      Rows->IsNull(5), Rows->GetString(5), Rows->GetInt(6)});
  return Result;
}

// The row id of a table is a column only when it is the sole primary-key
// column and declared exactly INTEGER; any other key (composite, BIGINT,
// TEXT) is an ordinary column that gets no row id on insert.
int RowIdColumn(const std::vector<TZTableColumn>& Columns) {
  // Found alone is not enough: for the key (A INTEGER, B TEXT) it ends as 0, but KeyColumns is 2
  // and the answer is -1.
  int Found = -1, KeyColumns = 0;
  for (std::size_t I = 0; I < Columns.size(); ++I) {
    if (Columns[I].Pk == 0) continue;
    ++KeyColumns;
    // The whole declaration is compared, in any case and with blanks cut off: "integer" matches,
    // while "INT" and "INTEGER(10)" do not.
    if (UpperAscii(Trimmed(ZConvertUTF8ToString(Columns[I].Type, zCP_UTF8))) == u"INTEGER")
      Found = static_cast<int>(I);
  }
  return KeyColumns == 1 ? Found : -1;
}

// The indexes the library makes for keys and unique constraints: named
// "(table autoindex n)" by old libraries, "sqlite_autoindex_table_n" now.
bool IsAutomaticIndex(const UnicodeString& Name) {
  // The old form is looked for anywhere in the name. The new one counts only at the very start, as
  // rfind with position 0 can match nowhere else.
  return Name.find(u" autoindex ") != UnicodeString::npos || Name.rfind(u"sqlite_autoindex_", 0) == 0;
}

}  // namespace

UnicodeString SQLiteQuotedName(const UnicodeString& Name) {
  return SQLQuotedStr(Name, u'"');
}

UnicodeString TZSQLiteDatabaseInfo::GetSQLKeywords() {
  // Adjacent literals are joined into one list, so each piece but the last must end with a comma;
  // otherwise two keywords would run together.
  return u"ALL,AND,BETWEEN,CASE,CHECK,COLLATE,COMMIT,CONSTRAINT,DEFAULT,DEFERRABLE,DISTINCT,ELSE,EXCEPT,"
         u"FOREIGN,"
         u"GLOB,IN,INTERSECT,ISNULL,LIMIT,NOT,NOTNULL,REFERENCES,ROLLBACK,THEN,TRANSACTION,UNION,UNIQUE,"
         u"USING,"
         u"WHEN,ABORT,AFTER,ASC,ATTACH,BEFORE,BEGIN,DEFERRED,CASCADE,CLUSTER,CONFLICT,COPY,CROSS,DATABASE,"
         u"DELIMITERS,DESC,DETACH,EACH,END,EXPLAIN,FAIL,FULL,IGNORE,IMMEDIATE,INITIALLY,INNER,INSTEAD,LEFT,"
         u"MATCH,NATURAL,OF,OFFSET,OUTER,PRAGMA,RAISE,REPLACE,RESTRICT,RIGHT,ROW,STATEMENT,TEMP,TEMPORARY,"
         u"TRIGGER,VACUUM,VIEW";
}

Ref<IZDatabaseInfo> TZSQLiteDatabaseMetadata::CreateDatabaseInfo() {
  return MakeRef<TZSQLiteDatabaseInfo>(this);
}

Ref<IZResultSet> TZSQLiteDatabaseMetadata::Pragma(const UnicodeString& Schema, const char16_t* Pragma,
                                                  const UnicodeString& Name) {
  UnicodeString SQL = u"PRAGMA ";
  if (!Schema.empty()) SQL += SQLiteQuotedName(Schema) + u".";
  SQL += UnicodeString(Pragma) + u"(" + Literal(Name) + u")";
  return GetStatement()->ExecuteQuery(SQL);
}

Ref<IZResultSet> TZSQLiteDatabaseMetadata::UncachedGetTables(const UnicodeString& Catalog,
                                                             const UnicodeString&,
                                                             const UnicodeString& TableNamePattern,
                                                             const TStringDynArray& Types) {
  // An empty Types list asks for everything. Otherwise the caller's words match in any ASCII case,
  // so "view" selects views; an unknown word selects nothing.
  const auto Included = [&Types](const char16_t* Name) {
    if (Types.empty()) return true;
    for (const UnicodeString& T : Types)
      if (UpperAscii(T) == Name) return true;
    return false;
  };
  UnicodeString Condition;
  if (Included(u"TABLE")) Condition = u"TYPE='table'";
  // The parentheses are needed because AND binds tighter than OR: without them the name filter
  // added later would apply to views only, and every table would be listed.
  if (Included(u"VIEW"))
    Condition = Condition.empty() ? u"TYPE='view'" : u"(" + Condition + u" OR TYPE='view')";
  // Built before the early return, so that a request for other types gets an empty result set with
  // the usual columns.
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColumnsDynArray());
  // Neither tables nor views asked for: nothing to answer.
  if (Condition.empty()) return Ref<IZResultSet>(Result);
  // The catalog is echoed as a literal, and UPPER turns SQLite's "table" into the "TABLE" callers
  // know.
  UnicodeString SQL =
      u"SELECT " + Literal(Catalog) +
      u" AS TABLE_CAT, NULL AS TABLE_SCHEM, TBL_NAME AS TABLE_NAME, UPPER(TYPE) AS TABLE_TYPE, "
      u"NULL AS REMARKS FROM ";
  if (!Catalog.empty()) SQL += SQLiteQuotedName(Catalog) + u".";
  // The escape character must stay the one GetSearchStringEscape reports, as callers escape their
  // patterns with it. SQLite's LIKE ignores the case of ASCII letters by default.
  SQL += u"SQLITE_MASTER WHERE " + Condition + u" AND TBL_NAME LIKE " +
         Literal(ToLikeString(TableNamePattern)) + u" ESCAPE '/'";
  return CopyToVirtualResultSet(GetStatement()->ExecuteQuery(SQL), Result);
}

Ref<IZResultSet> TZSQLiteDatabaseMetadata::UncachedGetTableTypes() {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableTypeColumnsDynArray());
  for (const char16_t* Type : TableTypes) {
    Result->MoveToInsertRow();
    Result->UpdateString(1, Type);
    Result->InsertRow();
  }
  // Puts the cursor ahead of the first row; the caller's first Next would otherwise start from
  // where the inserts left it.
  Result->BeforeFirst();
  return Ref<IZResultSet>(Result);
}

Ref<IZResultSet> TZSQLiteDatabaseMetadata::UncachedGetColumns(const UnicodeString& Catalog,
                                                              const UnicodeString& SchemaPattern,
                                                              const UnicodeString& TableNamePattern,
                                                              const UnicodeString& ColumnNamePattern) {
  if (!HasNoWildcards(SchemaPattern))
    throw EZSQLException(
        "UncachedGetColumns for SQLite can not do schema wildcard searches currently. Please provide a "
        "schema "
        "name.");
  if (!HasNoWildcards(TableNamePattern))
    throw EZSQLException(
        "UncachedGetColumns for SQLite can not do table wildcard searches currently. Please provide a table "
        "name.");
  if (!ColumnNamePattern.empty() && ColumnNamePattern != u"%")
    throw EZSQLException("UncachedGetColumns for SQLite cannot limit the returned columns by a pattern.");
  // The database: the schema argument, else the catalog (the name of an
  // attached database, as result sets report it).
  const UnicodeString Schema = SchemaPattern.empty() ? Catalog : StripEscape(SchemaPattern);
  const UnicodeString TableName = NormalizePatternCase(StripEscape(TableNamePattern));
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColColumnsDynArray());
  // Stays 0 when the connection does not offer the SQLite interface; text columns without a length
  // then count as streams.
  int UndefinedLength = 0;
  if (Ref<IZSQLiteConnection> Connection = Supports<IZSQLiteConnection>(GetConnection()))
    UndefinedLength = Connection->GetUndefinedVarcharAsStringLength();
  Ref<IZResultSet> Rows = Pragma(Schema, u"table_info", TableName);
  const std::vector<TZTableColumn> Columns = ReadTableColumns(Rows.get());
  if (Rows) Rows->Close();
  const int RowId = RowIdColumn(Columns);
  // The same fallback as in the result set's Open, so that a column gets the same type here as
  // when it is selected.
  const TZControlsCodePage CPType = FConSettings ? FConSettings->CPType : cCP_UTF16;
  for (std::size_t I = 0; I < Columns.size(); ++I) {
    const TZTableColumn& C = Columns[I];
    // The conversion works on a copy, and column 6 gets that copy as it stands after the call.
    RawByteString TypeName = C.Type;
    int Precision = 0, Decimals = 0;
    const TZSQLType Type = ConvertSQLiteTypeToSQLType(TypeName, UndefinedLength, Precision, Decimals, CPType);
    Result->MoveToInsertRow();
    if (!Schema.empty()) Result->UpdateString(1, Schema);
    Result->UpdateString(3, TableName);
    Result->UpdateString(4, C.Name);
    Result->UpdateSmall(5, static_cast<std::int16_t>(Type));
    Result->UpdateString(6, ZConvertUTF8ToString(TypeName, zCP_UTF8));
    Result->UpdateInt(7, Precision);
    // The buffer size in bytes. A precision of 10 gives 41 for stString (4 per character and 1
    // more), 22 for stUnicodeString (11 units of 2) and 10 for stBytes. Stream types have no fixed
    // size, so the column stays unset.
    if (Type == stString)
      Result->UpdateInt(8, Precision * 4 + 1);
    else if (Type == stUnicodeString)
      Result->UpdateInt(8, (Precision + 1) * 2);
    else if (Type == stBytes)
      Result->UpdateInt(8, Precision);
    else if (Type != stAsciiStream && Type != stUnicodeStream && Type != stBinaryStream)
      Result->UpdateInt(8, ZSQLTypeToBuffSize(Type));
    Result->UpdateInt(9, Decimals);
    Result->UpdateInt(10, 0);
    Result->UpdateSmall(11, C.NotNull ? 0 : 1);
    if (!C.DefaultIsNull && !C.Default.empty()) Result->UpdateString(13, C.Default);
    // The text's own bytes, without the extra unit counted in column 8: a precision of 10 gives 40
    // here and 20 for stUnicodeString.
    if (Type == stString) Result->UpdateInt(16, Precision * 4);
    if (Type == stUnicodeString) Result->UpdateInt(16, Precision * 2);
    Result->UpdateInt(17, C.Cid + 1);
    Result->UpdateString(18, C.NotNull ? u"NO" : u"YES");
    // A RowId of -1 equals no index, so a table without a row id column reports no auto-increment
    // at all.
    Result->UpdateBoolean(19, static_cast<int>(I) == RowId && IsIntegerType(Type));
    Result->UpdateBoolean(20, GetIdentifierConvertor()->IsCaseSensitive(C.Name));
    Result->UpdateBoolean(21, true);
    Result->UpdateBoolean(22, true);
    Result->UpdateBoolean(23, true);
    Result->UpdateBoolean(24, false);
    Result->InsertRow();
  }
  Result->BeforeFirst();
  return Ref<IZResultSet>(Result);
}

Ref<IZResultSet> TZSQLiteDatabaseMetadata::UncachedGetPrimaryKeys(const UnicodeString& Catalog,
                                                                  const UnicodeString& Schema,
                                                                  const UnicodeString& Table) {
  const UnicodeString Database = Schema.empty() ? Catalog : Schema;
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(PrimaryKeyColumnsDynArray());
  // The lookup uses the normalized name, while the rows report Table just as the caller wrote it.
  // Table is a plain name here, so no escapes are stripped.
  Ref<IZResultSet> Rows = Pragma(Database, u"table_info", NormalizePatternCase(Table));
  const std::vector<TZTableColumn> Columns = ReadTableColumns(Rows.get());
  if (Rows) Rows->Close();
  bool Any = false;
  // Rows come in table order, not key order: for columns A, B and PRIMARY KEY (B, A) they are A
  // with 2, then B with 1. Readers must order by column 5.
  const auto AddRow = [&](const UnicodeString& Name, int KeySeq) {
    Result->MoveToInsertRow();
    if (!Database.empty()) Result->UpdateString(1, Database);
    Result->UpdateString(3, Table);
    Result->UpdateString(4, Name);
    Result->UpdateSmall(5, static_cast<std::int16_t>(KeySeq));
    Result->InsertRow();
    Any = true;
  };
  // The pk value is the column's position within the key.
  for (const TZTableColumn& C : Columns)
    if (C.Pk != 0) AddRow(C.Name, C.Pk);
  // Without a declared key the row id stands in, with sequence 0 to tell it from real key columns,
  // which start at 1. This also happens when table_info gave no rows.
  if (!Any) AddRow(u"rowid", 0);
  Result->BeforeFirst();
  return Ref<IZResultSet>(Result);
}

Ref<IZResultSet> TZSQLiteDatabaseMetadata::UncachedGetIndexInfo(const UnicodeString& Catalog,
                                                                const UnicodeString& Schema,
                                                                const UnicodeString& Table, bool Unique,
                                                                bool) {
  const UnicodeString Database = Schema.empty() ? Catalog : Schema;
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(IndexInfoColumnsDynArray());
  struct TIndex {
    UnicodeString Name;
    bool Unique;
  };
  // The names are gathered first, so that index_list is closed before the index_info queries
  // begin.
  std::vector<TIndex> Indexes;
  {
    Ref<IZResultSet> List = Pragma(Database, u"index_list", Table);
    while (List && List->Next()) {
      const TIndex Index{List->GetString(2), List->GetInt(3) != 0};
      if (IsAutomaticIndex(Index.Name)) continue;
      // With Unique set only unique indexes are kept; without it both kinds are listed.
      if (Unique && !Index.Unique) continue;
      Indexes.push_back(Index);
    }
    if (List) List->Close();
  }
  for (const TIndex& Index : Indexes) {
    Ref<IZResultSet> Info = Pragma(Database, u"index_info", Index.Name);
    while (Info && Info->Next()) {
      Result->MoveToInsertRow();
      if (!Database.empty()) Result->UpdateString(1, Database);
      Result->UpdateString(3, Table);
      // The layout asks whether the index is non-unique, hence the negation.
      Result->UpdateBoolean(4, !Index.Unique);
      Result->UpdateString(6, Index.Name);
      Result->UpdateSmall(8, static_cast<std::int16_t>(Info->GetInt(1) + 1));
      Result->UpdateString(9, Info->GetString(3));
      Result->UpdateString(10, u"A");
      Result->UpdateInt(11, 0);
      Result->UpdateInt(12, 0);
      Result->InsertRow();
    }
    if (Info) Info->Close();
  }
  Result->BeforeFirst();
  return Ref<IZResultSet>(Result);
}

Ref<IZResultSet> TZSQLiteDatabaseMetadata::UncachedGetTypeInfo() {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TypeInfoColumnsDynArray());
  for (const TZSQLiteTypeInfo& T : TypeInfos) {
    Result->MoveToInsertRow();
    Result->UpdateString(1, T.Name);
    Result->UpdateSmall(2, static_cast<std::int16_t>(T.Type));
    // Types marked -1 leave the precision unset instead of reporting -1 as a number.
    if (T.Precision != -1) Result->UpdateInt(3, T.Precision);
    if (HasLiteralQuotes(T.Type)) {
      Result->UpdateString(4, u"'");
      Result->UpdateString(5, u"'");
    }
    Result->UpdateSmall(7, 1);
    Result->UpdateBoolean(8, false);
    Result->UpdateSmall(9, 0);
    Result->UpdateBoolean(10, false);
    Result->UpdateBoolean(11, false);
    // INTEGER is the only declaration RowIdColumn accepts, so the two must agree. Building a
    // UnicodeString makes == compare the text, not two pointers.
    Result->UpdateBoolean(12, UnicodeString(T.Name) == u"INTEGER");
    Result->UpdateInt(18, 10);
    Result->InsertRow();
  }
  Result->BeforeFirst();
  return Ref<IZResultSet>(Result);
}

Ref<IZResultSet> TZSQLiteDatabaseMetadata::UncachedGetCharacterSets() {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(CharacterSetsColumnsDynArray());
  for (const TZSQLiteEncoding& E : Encodings) {
    Result->MoveToInsertRow();
    Result->UpdateString(1, E.Name);
    // The numbers come from the Encodings table and must fit 16 bits.
    Result->UpdateSmall(2, static_cast<std::int16_t>(E.Id));
    Result->InsertRow();
  }
  Result->BeforeFirst();
  return Ref<IZResultSet>(Result);
}

}  // namespace tmx
