/*
 * Answers questions about a MySQL or MariaDB server: its version and features, and its tables,
 * columns, keys, privileges and routines. Most UncachedGet methods follow one path:
 * GetCatalogAndNamePattern settles the database and name, a TQuery runs a SHOW or catalog SELECT,
 * its rows are copied into a virtual result set, and Finished rewinds and locks that set. Routines
 * come from one of two sources, chosen by server kind and version. Shared state is small: the
 * detected server kind, remembered table storage, and the list of cached column answers that
 * depend on how BIT(1) is read.
 */
#include "drivers/mysql/ZDbcMySqlMetadata.h"

#include <algorithm>

#include "drivers/mysql/ZDbcMySqlUtils.h"
#include "src/core/ZFastCode.h"
#include "src/core/ZMessages.h"
#include "src/core/ZMiscUtils.h"
#include "src/core/ZSysUtils.h"
#include "src/core/ZURL.h"
#include "src/core/ZVariables.h"
#include "src/dbc/ZDbcConnection.h"
#include "src/dbc/ZDbcUtils.h"

namespace tmx {

namespace {

// Changes A to Z by adding 32, so u'A' (65) becomes u'a' (97). Other characters, accented letters
// included, stay as they are.
UnicodeString LowerAscii(UnicodeString S) {
  for (char16_t& C : S)
    if (C >= u'A' && C <= u'Z') C = static_cast<char16_t>(C + 32);
  return S;
}

// Counts the space and every character below it as blank, so tabs and line breaks in a routine's
// declaration separate words too.
bool IsBlank(char16_t C) {
  return C <= u' ';
}

// For a text of blanks alone the first loop runs up to the end and the result is empty.
UnicodeString Trimmed(const UnicodeString& S) {
  std::size_t First = 0, Last = S.size();
  while (First < Last && IsBlank(S[First])) ++First;
  while (Last > First && IsBlank(S[Last - 1])) --Last;
  return S.substr(First, Last - First);
}

// The pieces of S between the separator characters (empty pieces kept).
std::vector<UnicodeString> SplitAt(const UnicodeString& S, const UnicodeString& Separators) {
  // There is at least one piece: an empty text gives one empty piece, so taking front() of the
  // result is valid. "a,,b" gives "a", "" and "b".
  std::vector<UnicodeString> Parts;
  std::size_t Start = 0;
  for (;;) {
    const std::size_t Next = S.find_first_of(Separators, Start);
    Parts.push_back(S.substr(Start, Next == UnicodeString::npos ? UnicodeString::npos : Next - Start));
    if (Next == UnicodeString::npos) return Parts;
    Start = Next + 1;
  }
}

std::string ToUtf8(const UnicodeString& S) {
  return ZConvertStringToUTF8(S, zCP_UTF8);
}

// The three stream types are treated alike for default values and for buffer sizes.
bool IsStreamType(TZSQLType Type) {
  return Type == stAsciiStream || Type == stUnicodeStream || Type == stBinaryStream;
}

// The column types whose defaults are written as quoted literals.
bool IsQuotedDefaultType(TZSQLType Type) {
  return Type == stString || Type == stUnicodeString || IsStreamType(Type) || Type == stDate ||
         Type == stTime || Type == stTimestamp;
}

// The length test keeps a lone quote from counting as both the opening and the closing one.
bool IsQuotedLiteral(const UnicodeString& S) {
  return S.size() >= 2 && S.front() == u'\'' && S.back() == u'\'';
}

// A foreign-key rule of INFORMATION_SCHEMA as a TZImportedKey ordinal.
std::int16_t ImportedKeyRule(const UnicodeString& Rule) {
  // NO ACTION has no line of its own: it shares the final answer with any rule not recognised.
  const UnicodeString R = AsciiUpperCase(Rule);
  if (R == u"CASCADE") return ikCascade;
  if (R == u"RESTRICT") return ikRestrict;
  if (R == u"SET NULL") return ikSetNull;
  if (R == u"SET DEFAULT") return ikSetDefault;
  return ikNoAction;
}

// One row of the fixed type list. UncachedGetTypeInfo emits the rows in array order and leaves the
// precision null where it is -1.
struct TZMySQLTypeInfoRow {
  const char16_t* Name;
  TZSQLType Type;
  int Precision;  // -1: none
};

constexpr TZMySQLTypeInfoRow MySQLTypeInfo[] = {
    {u"BIT", stByte, 1},
    {u"BOOL", stBoolean, -1},
    {u"TINYINT", stSmall, 4},
    {u"BIGINT", stLong, 16},
    {u"MEDIUMBLOB", stBinaryStream, 16777215},
    {u"LONG VARBINARY", stBinaryStream, 16777215},
    {u"LONGBLOB", stBinaryStream, 65535},
    {u"BLOB", stBinaryStream, 65535},
    {u"TINYBLOB", stBinaryStream, 255},
    {u"VARBINARY", stBytes, 255},
    {u"BINARY", stBytes, 255},
    {u"LONG VARCHAR", stString, 16777215},
    {u"MEDIUMTEXT", stAsciiStream, 16777215},
    {u"LONGTEXT", stAsciiStream, 2147483647},
    {u"TEXT", stAsciiStream, 65535},
    {u"TINYTEXT", stAsciiStream, 255},
    {u"CHAR", stString, 255},
    {u"VARCHAR", stString, 255},
    {u"NUMERIC", stBigDecimal, 17},
    {u"DECIMAL", stBigDecimal, 17},
    {u"INTEGER", stInteger, 10},
    {u"INT", stInteger, 10},
    {u"MEDIUMINT", stInteger, 7},
    {u"SMALLINT", stSmall, 4},
    {u"DOUBLE", stDouble, 17},
    {u"FLOAT", stFloat, 10},
    {u"REAL", stFloat, 10},
    {u"ENUM", stString, 65535},
    {u"SET", stString, 64},
    {u"DATE", stDate, -1},
    {u"TIME", stTime, -1},
    {u"DATETIME", stTimestamp, -1},
    {u"TIMESTAMP", stTimestamp, -1},
};

// A filled answer: rewound and read-only.
Ref<IZResultSet> Finished(const Ref<IZVirtualResultSet>& Result) {
  // Inserting rows moves the cursor, so it is put back for the caller's first Next(). Call this
  // last, since the set becomes read-only here.
  Result->BeforeFirst();
  Result->SetConcurrency(rcReadOnly);
  return Ref<IZResultSet>(Result);
}

// Enters the thread's silent mode for MySQL errors for its lifetime.
class TSilentMySQLErrors {
 public:
  // Tying the mode to an object's lifetime leaves it on each way out of the block, including by an
  // exception.
  TSilentMySQLErrors() { EnterSilentMySQLError(); }
  ~TSilentMySQLErrors() { LeaveSilentMySQLError(); }
  // A copy would leave the silent mode a second time, so copying is ruled out.
  TSilentMySQLErrors(const TSilentMySQLErrors&) = delete;
  TSilentMySQLErrors& operator=(const TSilentMySQLErrors&) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------
// TZMySQLDatabaseInfo
// ---------------------------------------------------------------------------

TZMySQLDatabaseInfo::TZMySQLDatabaseInfo(TZAbstractDatabaseMetadata* Metadata)
    : TZAbstractDatabaseInfo(Metadata, u"`") {}

// Takes the version the connection reports if it is 4.1 or higher. For anything lower it asks the
// server itself and replaces the numbers if the answer has at least two parts.
void TZMySQLDatabaseInfo::GetVersion(int& Major, int& Minor) {
  Ref<IZConnection> Connection = FMetadata->GetConnection();
  int Sub = 0;
  DecodeSQLVersioning(Connection->GetHostVersion(), Major, Minor, Sub);
  if (Major > 4 || (Major == 4 && Minor > 0)) return;
  Ref<IZStatement> Statement = Connection->CreateStatement();
  Ref<IZResultSet> ResultSet = Statement->ExecuteQuery(UnicodeString(u"SELECT VERSION()"));
  if (ResultSet->Next()) {
    // "4.0.18-log" splits into 4, 0, 18 and log, of which the first two are used. A part that is
    // not a number counts as 0.
    const std::vector<UnicodeString> Parts = SplitAt(ResultSet->GetString(1), u".-");
    if (Parts.size() >= 2) {
      Major = UnicodeToIntDef(Parts[0], 0);
      Minor = UnicodeToIntDef(Parts[1], 0);
    }
  }
  ResultSet->Close();
  Statement->Close();
}

bool TZMySQLDatabaseInfo::SupportsOrderByUnrelated() {
  int Major = 0, Minor = 0;
  GetVersion(Major, Minor);
  return Major > 4;
}

// True from version 3.22 on: 3.21 fails the minor test, while 4.0 passes on the major number
// alone.
bool TZMySQLDatabaseInfo::SupportsCatalogsInDataManipulation() {
  int Major = 0, Minor = 0;
  GetVersion(Major, Minor);
  return Major > 3 || (Major == 3 && Minor > 21);
}

bool TZMySQLDatabaseInfo::SupportsUnionAll() {
  int Major = 0, Minor = 0;
  GetVersion(Major, Minor);
  return Major > 3;
}

// The answer follows the connection's current isolation level, so it can change while the
// connection lives.
bool TZMySQLDatabaseInfo::SupportsDataManipulationTransactionsOnly() {
  return FMetadata->GetConnection()->GetTransactionIsolation() != tiNone;
}

// Fractional seconds came with MySQL 5.6.4. A closed connection is assumed to support them, and
// that test stands first so the version is not asked for without a connection.
bool TZMySQLDatabaseInfo::SupportsMilliSeconds() {
  Ref<IZConnection> Connection = FMetadata->GetConnection();
  return Connection->IsClosed() || Connection->GetHostVersion() >= EncodeSQLVersioning(5, 6, 4);
}

// One comma-separated list built from adjacent literals, which the compiler joins without a
// separator. A word may therefore span two of them, as STRAIGHT_ and JOIN do, and each literal
// that ends with a whole word needs its comma, except for the last.
UnicodeString TZMySQLDatabaseInfo::GetSQLKeywords() {
  return u"AUTO_INCREMENT,BINARY,BLOB,ENUM,INFILE,LOAD,MEDIUMINT,OPTION,OUTFILE,REPLACE,SET,TEXT,UNSIGNED,"
         u"ZEROFILL,ACCESSIBLE,ADD,ALL,ANALYZE,AND,ASC,ASENSITIVE,BEFORE,BETWEEN,BIGINT,BOTH,CALL,CASCADE,"
         u"CASE,CHANGE,CHARACTER,CHECK,COLLATE,CONDITION,CONSTRAINT,CONTINUE,CONVERT,CROSS,CURSOR,DATABASE,"
         u"DATABASES,DAY_HOUR,DAY_MICROSECOND,DAY_MINUTE,DAY_SECOND,DEC,DECIMAL,DECLARE,DEFAULT,DELAYED,DESC,"
         u"DESCRIBE,DETERMINISTIC,DISTINCT,DISTINCTROW,DIV,DOUBLE,DUAL,EACH,ELSE,ELSEIF,ENCLOSED,ESCAPED,"
         u"EXISTS,EXIT,EXPLAIN,FALSE,FETCH,FLOAT,FLOAT4,FLOAT8,FORCE,FOREIGN,FULLTEXT,GENERAL,GRANT,"
         u"HIGH_PRIORITY,HOUR_MICROSECOND,HOUR_MINUTE,HOUR_SECOND,IF,IGNORE,IGNORE_SERVER_IDS,IN,INNER,INOUT,"
         u"INSENSITIVE,INT,INT1,INT2,INT3,INT4,INT8,INTERVAL,ITERATE,JOIN,KEYS,KILL,LEADING,LEAVE,LEFT,LIKE,"
         u"LIMIT,LINEAR,LINES,LOCK,LONG,LONGBLOB,LONGTEXT,LOOP,LOW_PRIORITY,MASTER_HEARTBEAT_PERIOD,"
         u"MASTER_SSL_VERIFY_SERVER_CERT,MATCH,MAXVALUE,MEDIUMBLOB,MEDIUMTEXT,MIDDLEINT,MINUTE_MICROSECOND,"
         u"MINUTE_SECOND,MOD,MODIFIES,NATURAL,NOT,NO_WRITE_TO_BINLOG,NUMERIC,OPTIMIZE,OPTIONALLY,OR,OUT,"
         u"OUTER,"
         u"PRECISION,PROCEDURE,PURGE,RANGE,READ,READS,READ_ONLY,READ_WRITE,REAL,REFERENCES,REGEXP,RELEASE,"
         u"RENAME,REPEAT,REQUIRE,RESIGNAL,SIGNAL,RESTRICT,RETURN,REVOKE,RIGHT,RLIKE,SCHEMA,SCHEMAS,"
         u"SECOND_MICROSECOND,SENSITIVE,SEPARATOR,SHOW,SLOW,SMALLINT,SPATIAL,SPECIFIC,SQL,SQLEXCEPTION,"
         u"SQLSTATE,SQLWARNING,SQL_BIG_RESULT,SQL_CALC_FOUND_ROWS,SQL_SMALL_RESULT,SSL,STARTING,STRAIGHT_"
         u"JOIN,"
         u"TERMINATED,THEN,TINYBLOB,TINYINT,TINYTEXT,TO,TRAILING,TRIGGER,TRUE,UNDO,UNION,UNIQUE,UNLOCK,USAGE,"
         u"USE,USING,UTC_DATE,UTC_TIME,UTC_TIMESTAMP,VARBINARY,VARCHARACTER,VARYING,WHEN,WHILE,WITH,WRITE,"
         u"X509,XOR,YEAR_MONTH,ACCESSIBLE,LINEAR,MASTER_SSL_VERIFY_SERVER_CERT,RANGE,READ_ONLY,READ_WRITE";
}

UnicodeString TZMySQLDatabaseInfo::GetNumericFunctions() {
  return u"ABS,ACOS,ASIN,ATAN,ATAN2,BIT_COUNT,CEILING,COS,COT,DEGREES,EXP,FLOOR,LOG,LOG10,MAX,MIN,MOD,PI,POW,"
         u"POWER,RADIANS,RAND,ROUND,SIN,SQRT,TAN,TRUNCATE,BIT_COUNT,CEIL,CRC32,LN,LOG2,SIGN,UUID";
}

// The same joining of literals applies here: EXPORT_ and SET form one function name.
UnicodeString TZMySQLDatabaseInfo::GetStringFunctions() {
  return u"ASCII,CHAR,CHAR_LENGTH,CHARACTER_LENGTH,CONCAT,ELT,FIELD,FIND_IN_SET,INSTR,INTERVAL,LCASE,LEFT,"
         u"LENGTH,LOCATE,LOWER,LTRIM,MID,POSITION,OCTET_LENGTH,REPEAT,REPLACE,REVERSE,RIGHT,RTRIM,SPACE,"
         u"SOUNDEX,SUBSTRING,SUBSTRING_INDEX,TRIM,UCASE,UPPER,AES_DECRYPT,AES_ENCRYPT,BIN,BIT_LENGTH,CHARSET,"
         u"COERCIBILITY,COLLATION,COMPRESS,CONCAT_WS,DECODE,DES_DECRYPT,DES_ENCRYPT,ENCODE,ENCRYPT,EXPORT_"
         u"SET,"
         u"FORMAT,HEX,LOAD_FILE,LPAD,MAKE_SET,MD5,OCT,ORD,QUOTE,RPAD,STRCMP,SHA,SHA1,SUBSTR,UNHEX,"
         u"EXTRACTVALUE,"
         u"UPDATEXML,UNCOMPRESS,UNCOMPRESSED_LENGTH";
}

// CURRENT_ and USER belong together as one name, so nothing may be put between these two literals.
UnicodeString TZMySQLDatabaseInfo::GetSystemFunctions() {
  return u"USER,SYSTEM_USER,SESSION_USER,PASSWORD,LAST_INSERT_ID,VERSION,BENCHMARK,CONNECTION_ID,CURRENT_"
         u"USER,"
         u"DEFAULT,FOUND_ROWS,GET_LOCK,INET_ATON,INET_NTOA,IS_FREE_LOCK,IS_USED_LOCK,MASTER_POS_WAIT,"
         u"NAME_CONST,OLD_PASSWORD,RELEASE_LOCK,ROW_COUNT,SCHEMA,SLEEP";
}

UnicodeString TZMySQLDatabaseInfo::GetTimeDateFunctions() {
  return u"DAYOFWEEK,WEEKDAY,DAYOFMONTH,DAYOFYEAR,MONTH,DAYNAME,MONTHNAME,QUARTER,WEEK,YEAR,HOUR,MINUTE,"
         u"SECOND,PERIOD_ADD,PERIOD_DIFF,TO_DAYS,FROM_DAYS,DATE_FORMAT,TIME_FORMAT,CURDATE,CURRENT_DATE,"
         u"CURTIME,CURRENT_TIME,NOW,SYSDATE,CURRENT_TIMESTAMP,UNIX_TIMESTAMP,FROM_UNIXTIME,SEC_TO_TIME,"
         u"TIME_TO_SEC,ADDDATE,ADDTIME,CONVERT_TZ,DATE_ADD,DATE_SUB,DATE,DATEDIFF,GET_FORMAT,LAST_DAY,"
         u"LOCALTIME,LOCALTIMESTAMP,MAKEDATE,MAKETIME,MICROSECOND,STR_TO_DATE,SUBDATE,SUBTIME,TIMEDIFF,"
         u"TIMESTAMP,TIMESTAMPADD,TIMESTAMPDIFF,UTC_DATE,UTC_TIME,UTC_TIMESTAMP,WEEKOFYEAR,YEARWEEK";
}

// ---------------------------------------------------------------------------
// Parameter declarations of mysql.proc
// ---------------------------------------------------------------------------

namespace {

// The items of a comma-separated list, re-joined where a comma stands
// inside parentheses: "DECIMAL(10", "2)" is one item.
std::vector<UnicodeString> DecomposeParamFromList(const UnicodeString& List) {
  // Depth counts the parentheses still open after each piece. For "a INT, b DECIMAL(10,2)" the
  // pieces are "a INT", " b DECIMAL(10" and "2)", with depths 0, 1 and 0, so two declarations come
  // out.
  std::vector<UnicodeString> Result;
  UnicodeString Current;
  int Depth = 0;
  bool First = true;
  for (const UnicodeString& Item : SplitAt(List, u",")) {
    // The split removed this comma; inside parentheses it belongs to the type and is put back.
    if (!First && Depth > 0) Current += u',';
    // No parenthesis is open, so the previous item is complete and a new one begins.
    if (Depth == 0) Current.clear();
    First = false;
    Current += Item;
    for (char16_t C : Item) Depth += C == u'(' ? 1 : C == u')' ? -1 : 0;
    // A closing parenthesis without a partner must not leave a negative depth, because items are
    // accepted at depth 0 and the following ones would be lost.
    if (Depth < 0) Depth = 0;
    if (Depth == 0) {
      UnicodeString Declaration = Trimmed(Current);
      if (!Declaration.empty()) Result.push_back(std::move(Declaration));
    }
  }
  // If a parenthesis was never closed, the collected rest is still returned as one item.
  if (Depth > 0 && !Trimmed(Current).empty()) Result.push_back(Trimmed(Current));
  return Result;
}

// The words of a declaration; a backquoted name is one word.
std::vector<UnicodeString> DeclarationWords(const UnicodeString& Declaration) {
  // Splits at blanks outside backquotes and leaves the quotes on the word: "`my col` INT" gives
  // "`my col`" and "INT".
  std::vector<UnicodeString> Words;
  std::size_t I = 0;
  while (I < Declaration.size()) {
    while (I < Declaration.size() && IsBlank(Declaration[I])) ++I;
    if (I >= Declaration.size()) break;
    const std::size_t Start = I;
    if (Declaration[I] == u'`') {
      for (++I; I < Declaration.size(); ++I) {
        if (Declaration[I] != u'`') continue;
        // Two backquotes in a row stand for one inside the name, so they do not end it. Both are
        // stepped over and stay in the word.
        if (I + 1 < Declaration.size() && Declaration[I + 1] == u'`') {
          ++I;
          continue;
        }
        ++I;
        break;
      }
    } else {
      while (I < Declaration.size() && !IsBlank(Declaration[I])) ++I;
    }
    Words.push_back(Declaration.substr(Start, I - Start));
  }
  return Words;
}

// The type words, without a character set or collation clause.
UnicodeString TypeTextOf(const std::vector<UnicodeString>& Words, std::size_t First) {
  // Joins the words with single blanks and stops at the first character set or collation word:
  // VARCHAR(20) CHARSET utf8 gives VARCHAR(20). If First lies past the end, the text is empty.
  UnicodeString Type;
  for (std::size_t I = First; I < Words.size(); ++I) {
    const UnicodeString Upper = AsciiUpperCase(Words[I]);
    if (Upper == u"CHARSET" || Upper == u"CHARACTER" || Upper == u"COLLATE") break;
    if (!Type.empty()) Type += u' ';
    Type += Words[I];
  }
  return Type;
}

// ParseDeclaration uses this to tell a leading mode from a parameter name, without regard to case.
bool IsParamMode(const UnicodeString& Word) {
  const UnicodeString Upper = AsciiUpperCase(Word);
  return Upper == u"IN" || Upper == u"OUT" || Upper == u"INOUT";
}

// Reads one declaration in three forms. A return type is all type and has no name; "INOUT x INT"
// gives mode INOUT, name x and type INT; "x INT" has no mode and counts as IN. A quoted name still
// has its backquotes here.
TZMySQLParamDeclaration ParseDeclaration(const UnicodeString& Declaration, bool IsReturn) {
  const std::vector<UnicodeString> Words = DeclarationWords(Declaration);
  TZMySQLParamDeclaration Result;
  if (IsReturn) {
    Result.Mode = u"RETURNS";
    Result.TypeText = TypeTextOf(Words, 0);
  } else if (!Words.empty() && IsParamMode(Words[0])) {
    Result.Mode = AsciiUpperCase(Words[0]);
    if (Words.size() > 1) Result.Name = Words[1];
    Result.TypeText = TypeTextOf(Words, 2);
  } else {
    Result.Mode = u"IN";
    if (!Words.empty()) Result.Name = Words[0];
    Result.TypeText = TypeTextOf(Words, 1);
  }
  return Result;
}

// Compares exactly, which works because ParseDeclaration stores the mode in upper case.
TZProcedureColumnType ProcedureColumnType(const UnicodeString& Mode) {
  if (Mode == u"OUT") return pctOut;
  if (Mode == u"INOUT") return pctInOut;
  if (Mode == u"IN") return pctIn;
  if (Mode == u"RETURNS") return pctReturn;
  return pctUnknown;
}

// Unique names within one routine: a taken name (or one whose numbering is
// forced) gets the first free suffix 1, 2, 3, ...
UnicodeString GetNextName(std::vector<UnicodeString>& Names, const UnicodeString& Name, bool ForceNumbering) {
  // Compares names exactly, so two names that differ in case count as different.
  auto Taken = [&Names](const UnicodeString& N) {
    return std::find(Names.begin(), Names.end(), N) != Names.end();
  };
  UnicodeString Result = Name;
  if (ForceNumbering || Taken(Result)) {
    // A second "a" in the same routine becomes "a1". With forced numbering even the first "$"
    // becomes "$1". The chosen name is recorded below, so the next call sees it as taken.
    for (int Suffix = 1;; ++Suffix) {
      const std::string Digits = std::to_string(Suffix);
      Result = Name + UnicodeString(Digits.begin(), Digits.end());
      if (!Taken(Result)) break;
    }
  }
  Names.push_back(Result);
  return Result;
}

}  // namespace

// Puts the parameters first and the return type after them. A procedure has an empty Returns text,
// which yields no entry.
std::vector<TZMySQLParamDeclaration> DecomposeMySQLParamList(const UnicodeString& Params,
                                                             const UnicodeString& Returns) {
  std::vector<TZMySQLParamDeclaration> Result;
  for (const UnicodeString& Declaration : DecomposeParamFromList(Trimmed(Params)))
    Result.push_back(ParseDeclaration(Declaration, false));
  for (const UnicodeString& Declaration : DecomposeParamFromList(Trimmed(Returns)))
    Result.push_back(ParseDeclaration(Declaration, true));
  return Result;
}

void MysqlTypeToTramontix(const UnicodeString& TypeName, std::int64_t NumericPrecision,
                          std::int64_t NumericScale, std::int64_t CharacterMaximumLength, TZSQLType& SQLType,
                          std::int64_t& Precision) {
  const UnicodeString T = LowerAscii(TypeName);
  // These defaults hold for any name not matched below: the type stays unknown, and a precision of
  // -1 tells the caller to leave the size null.
  Precision = -1;
  SQLType = stUnknown;
  if (T == u"tinyint") {
    SQLType = stShort;
  } else if (T == u"smallint") {
    SQLType = stSmall;
  } else if (T == u"mediumint" || T == u"integer" || T == u"int") {
    SQLType = stInteger;
  } else if (T == u"bigint") {
    SQLType = stLong;
  } else if (T == u"float") {
    SQLType = stFloat;
  } else if (T == u"double") {
    SQLType = stDouble;
  } else if (T == u"decimal" || T == u"numeric") {
    // Without a fraction, an integer type that holds every value.
    SQLType = NumericScale != 0 ? stDouble
                                : MySQLIntegerTypeForDigits(
                                      static_cast<int>(std::max<std::int64_t>(NumericPrecision, 1)), true);
    if (NumericScale != 0) Precision = NumericPrecision;
  } else if (T == u"varchar" || T == u"char" || T == u"set" || T == u"enum") {
    SQLType = stUnicodeString;
    // For text types the size is the length in characters, not in bytes.
    Precision = CharacterMaximumLength;
  } else if (T == u"date") {
    SQLType = stDate;
  } else if (T == u"time") {
    SQLType = stTime;
  } else if (T == u"year") {
    SQLType = stWord;
  } else if (T == u"timestamp" || T == u"datetime") {
    SQLType = stTimestamp;
  } else if (EndsWith(T, u"blob")) {
    SQLType = stBinaryStream;
  } else if (EndsWith(T, u"text") || T == u"json") {
    SQLType = stUnicodeStream;
  } else if (T == u"varbinary" || T == u"binary") {
    SQLType = stBytes;
    Precision = CharacterMaximumLength;
  } else if (T == u"bit") {
    SQLType = stULong;
    // For BIT the precision is the number of bits.
    Precision = NumericPrecision;
  }
}

// ---------------------------------------------------------------------------
// TZMySQLDatabaseMetadata
// ---------------------------------------------------------------------------

// One catalog statement and its result; the statement closes with it.
class TZMySQLDatabaseMetadata::TQuery : public TZCatalogQuery {
 public:
  // Creates the statement with the metadata's own FInfo, so the UseResult setting made in the
  // constructor applies to each catalog query.
  TQuery(TZMySQLDatabaseMetadata& Owner, const UnicodeString& SQL)
      : TZCatalogQuery(Owner.GetConnection()->CreateStatementWithParams(&Owner.FInfo), SQL) {}

  // The column of that label; raises when the server gave none.
  int Column(const char16_t* Name) {
    // Looking a column up by label keeps the callers independent of the order in which the server
    // sends its columns. Positions start at 1, so anything lower means the label was not found.
    const int Index = ResultSet()->FindColumn(Name);
    if (Index < 1) throw EZSQLException("Column with name \"" + ToUtf8(Name) + "\" was not found");
    return Index;
  }
};

TZMySQLDatabaseMetadata::TZMySQLDatabaseMetadata(TZAbstractConnection* Connection, const TZURL* Url)
    : TZAbstractDatabaseMetadata(Connection, Url) {
  // The connection's properties are copied first, so that the UseResult value set below wins over
  // one given by the user. Without a URL, FInfo holds that setting alone.
  if (Url != nullptr) FInfo.Assign(*Url->Properties());
  // Catalog rows are streamed; every query here is read to its end before the next.
  FInfo.SetValue("UseResult", "True");
}

TZMySQLDatabaseMetadata::~TZMySQLDatabaseMetadata() = default;

Ref<IZDatabaseInfo> TZMySQLDatabaseMetadata::CreateDatabaseInfo() {
  return MakeRef<TZMySQLDatabaseInfo>(this);
}

// Strips the quotes from a quoted name and returns any other unchanged; letter case is left alone
// either way.
UnicodeString TZMySQLDatabaseMetadata::NormalizePatternCase(const UnicodeString& Pattern) {
  return FIC->IsQuoted(Pattern) ? FIC->ExtractQuote(Pattern) : Pattern;
}

UnicodeString TZMySQLDatabaseMetadata::EscapeString(const UnicodeString& Value) {
  // Escaping depends on the live connection, so a closed one is opened here. Building a condition
  // can therefore cause a connect.
  if (FConnection->IsClosed()) FConnection->Open();
  // The client's escape knows the connection's character set and SQL mode.
  const UnicodeString Literal = FConnection->GetEscapeString(Value);
  // The client's answer is used only if it is a complete quoted literal; otherwise the value is
  // quoted here by the general routine.
  return IsQuotedLiteral(Literal) ? Literal : SQLQuotedStr(Value, u'\'');
}

// Quotes an identifier with backquotes, whereas EscapeString makes a string literal. SHOW needs
// both: one for database and table names, the other for the LIKE pattern.
UnicodeString TZMySQLDatabaseMetadata::QuoteName(const UnicodeString& Name) {
  return SQLQuotedStr(Name, u'`');
}

// Makes an exact comparison, for places where % and _ in a name must not act as wildcards.
UnicodeString TZMySQLDatabaseMetadata::NameEquals(const UnicodeString& Column, const UnicodeString& Name) {
  return Column + u" = " + EscapeString(NormalizePatternCase(Name));
}

// Has to run before GetCatalogAndNamePattern, which would turn an empty table name into "%".
void TZMySQLDatabaseMetadata::CheckTableGiven(const UnicodeString& Table) {
  if (Table.empty()) throw Exception(STableIsNotSpecified);
}

void TZMySQLDatabaseMetadata::GetCatalogAndNamePattern(const UnicodeString& Catalog,
                                                       const UnicodeString& SchemaPattern,
                                                       const UnicodeString& NamePattern,
                                                       UnicodeString& OutCatalog,
                                                       UnicodeString& OutNamePattern) {
  // The first non-empty text of catalog, schema and current database is taken. MySQL has a single
  // level of databases, so catalog and schema mean the same thing.
  OutCatalog = NormalizePatternCase(!Catalog.empty()         ? Catalog
                                    : !SchemaPattern.empty() ? SchemaPattern
                                                             : FDatabase);
  OutNamePattern = NormalizePatternCase(NamePattern.empty() ? UnicodeString(u"%") : NamePattern);
}

void TZMySQLDatabaseMetadata::SetMySQL_FieldType_Bit_1_IsBoolean(bool Value) {
  // Leaving early for an unchanged value keeps the cached answers.
  if (Value == FMySQL_FieldType_Bit_1_IsBoolean) return;
  // Answers built under the old setting may report a wrong type for some columns. They were noted
  // by UncachedGetColumns, and just those are removed from the cache; the rest stays.
  FMySQL_FieldType_Bit_1_IsBoolean = Value;
  for (auto It = FBoolCachedResultSets.rbegin(); It != FBoolCachedResultSets.rend(); ++It) {
    // Entries are found by the identity of the result set, not by key. One that has already left
    // the cache is passed over.
    const auto Entry = std::find_if(FCachedResultSets.begin(), FCachedResultSets.end(),
                                    [&](const auto& Cached) { return Cached.second == *It; });
    if (Entry != FCachedResultSets.end()) FCachedResultSets.erase(Entry);
  }
  FBoolCachedResultSets.clear();
}

// The two lists kept by this class have to be emptied along with the base class's cache, or they
// would describe answers and tables that are no longer current.
void TZMySQLDatabaseMetadata::ClearCache() {
  FBoolCachedResultSets.clear();
  FTableStorages.clear();
  TZAbstractDatabaseMetadata::ClearCache();
}

// A table may have been altered whatever the key names.
void TZMySQLDatabaseMetadata::ClearCache(const UnicodeString& Key) {
  FTableStorages.clear();
  TZAbstractDatabaseMetadata::ClearCache(Key);
}

// Tells whether the table's engine supports transactions and how many columns the table has.
// Answers are remembered per database and table, both after normalization, until either ClearCache
// runs.
TZMySQLTableStorage TZMySQLDatabaseMetadata::GetTableStorage(const UnicodeString& Catalog,
                                                             const UnicodeString& Table) {
  CheckTableGiven(Table);
  UnicodeString LCatalog, LTable;
  GetCatalogAndNamePattern(Catalog, UnicodeString(), Table, LCatalog, LTable);
  const auto Key = std::make_pair(LCatalog, LTable);
  if (const auto It = FTableStorages.find(Key); It != FTableStorages.end()) return It->second;
  TZMySQLTableStorage Result;
  {
    // The engine is joined from the left, so a table without a matching engine still gives a row,
    // and COALESCE turns the missing value into 0. TakesBack is then false.
    TQuery Query(*this,
                 u"SELECT COALESCE(e.TRANSACTIONS = 'YES', 0), (SELECT COUNT(*) FROM "
                 u"information_schema.COLUMNS c WHERE c.TABLE_SCHEMA = t.TABLE_SCHEMA AND "
                 u"c.TABLE_NAME = t.TABLE_NAME) FROM information_schema.TABLES t LEFT JOIN "
                 u"information_schema.ENGINES e ON e.ENGINE = t.ENGINE WHERE " +
                     NameEquals(u"t.TABLE_SCHEMA", LCatalog) + u" AND " +
                     NameEquals(u"t.TABLE_NAME", LTable));
    if (Query.Next()) {
      Result.TakesBack = Query.Int(1) != 0;
      Result.ColumnCount = Query.Int(2);
    }
    // The rows are streamed, so the rest must be read before the connection can take another
    // statement.
    while (Query.Next()) {
    }
  }
  // A table that was not found is stored as well, with the default values, so asking again costs
  // no second query.
  FTableStorages.emplace(Key, Result);
  return Result;
}

void TZMySQLDatabaseMetadata::DetectServerType() {
  // Set before the queries run, so detection is tried once: a failure or an unclear answer is not
  // followed by another attempt.
  FKnowServerType = true;
  // The version text is tried first. If it contains neither name, as with a plain "8.0.30", the
  // version comment decides. A text that names either one ends the search.
  for (const char16_t* Variable : {u"version", u"version_comment"}) {
    TQuery Query(*this, UnicodeString(u"show variables like '") + Variable + u"'");
    // SHOW VARIABLES returns the name in column 1 and the value in column 2. No row gives an empty
    // text, which matches neither name.
    const UnicodeString Value = Query.Next() ? LowerAscii(Query.String(2)) : UnicodeString();
    while (Query.Next()) {
    }
    FIsMariaDB = Value.find(u"mariadb") != UnicodeString::npos;
    FIsMySQL = Value.find(u"mysql") != UnicodeString::npos;
    if (FIsMariaDB || FIsMySQL) return;
  }
}

// Detection is put off until someone asks, so connections that do not need the answer save the
// queries.
bool TZMySQLDatabaseMetadata::isMySQL() {
  if (!FKnowServerType) DetectServerType();
  return FIsMySQL;
}

bool TZMySQLDatabaseMetadata::isMariaDB() {
  if (!FKnowServerType) DetectServerType();
  return FIsMariaDB;
}

// ---- Tables, catalogs, table types ----

Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetTables(const UnicodeString& Catalog,
                                                            const UnicodeString& SchemaPattern,
                                                            const UnicodeString& TableNamePattern,
                                                            const TStringDynArray&) {
  // The table type filter in the last parameter is not used: each row gets the type TABLE,
  // whatever was asked for.
  UnicodeString LCatalog, TablePattern;
  GetCatalogAndNamePattern(Catalog, SchemaPattern, TableNamePattern, LCatalog, TablePattern);
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColumnsDynArray());
  // Adds one row. Columns that are not set here, such as the schema in column 2, stay null.
  auto AddTable = [&](const UnicodeString& Name) {
    Result->MoveToInsertRow();
    Result->UpdateString(1, LCatalog);
    Result->UpdateString(3, Name);
    Result->UpdateString(4, u"TABLE");
    Result->InsertRow();
  };
  bool Found = false;
  {
    // The block closes this query before the one below is sent on the same connection.
    TQuery Query(*this, u"SHOW TABLES FROM " + QuoteName(LCatalog) + u" LIKE " + EscapeString(TablePattern));
    while (Query.Next()) {
      AddTable(Query.String(1));
      Found = true;
    }
  }
  // With "%" an empty answer simply means an empty database, and there is no name to try. For a
  // definite pattern the escapes are removed and the result is used as a literal name.
  if (!Found && TablePattern != u"%") {
    // A name the LIKE missed may still be a table; ask for its columns.
    const UnicodeString Name = StripEscape(TablePattern);
    // An error here means that there is no such table, which is a valid answer. It is therefore
    // swallowed, and the result stays empty.
    try {
      TSilentMySQLErrors Silent;
      TQuery Query(*this, u"SHOW COLUMNS FROM " + QuoteName(LCatalog) + u"." + QuoteName(Name));
      if (Query.Next()) AddTable(Name);
      while (Query.Next()) {
      }
    } catch (const EZMySQLSilentException&) {
    } catch (const EZSQLException&) {
    }
  }
  return Finished(Result);
}

// SHOW DATABASES gives the names in a single column, which is copied into the catalog layout.
Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetCatalogs() {
  TQuery Query(*this, UnicodeString(u"SHOW DATABASES"));
  return CopyToVirtualResultSet(Query.ResultSet(), ConstructVirtualResultSet(CatalogColumnsDynArray()));
}

Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetTableTypes() {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableTypeColumnsDynArray());
  Result->MoveToInsertRow();
  Result->UpdateString(1, u"TABLE");
  Result->InsertRow();
  return Finished(Result);
}

// ---- Columns ----

UnicodeString TZMySQLDatabaseMetadata::ColumnDefault(TQuery& Query, int DefaultColumn, TZSQLType Type,
                                                     const UnicodeString& BaseType,
                                                     const UnicodeString& Detail, bool& HasDefault) {
  // HasDefault tells "no default" apart from a default that is an empty text; both come back as an
  // empty string.
  HasDefault = false;
  if (Query.IsNull(DefaultColumn)) return {};
  UnicodeString Value = Query.String(DefaultColumn);
  if (Value.empty()) {
    // An empty default means something for text, SET and ENUM columns. For others, such as a
    // number or a date, it is treated as no default.
    if (!IsStreamType(Type) && !EndsWith(BaseType, u"char") && BaseType != u"set" && BaseType != u"enum")
      return {};
    if (BaseType == u"enum") {
      // For an ENUM the first member stands in for an empty default. With Detail 'small','large'
      // the value becomes small, without its quotes.
      Value = SplitAt(Detail, u",").front();
      if (IsQuotedLiteral(Value)) Value = Value.substr(1, Value.size() - 2);
    }
  }
  HasDefault = true;
  // A Y/N enumeration read as boolean has its default changed to match: y or Y becomes 1, anything
  // else 0.
  if (Type == stBoolean && BaseType == u"enum") return Value == u"y" || Value == u"Y" ? u"1" : u"0";
  if (!IsQuotedDefaultType(Type)) return Value;
  // This is an expression and not a text; in quotes it would become an invalid date. Testing the
  // beginning also covers CURRENT_TIMESTAMP(6).
  if (AsciiUpperCase(Value).rfind(u"CURRENT_TIMESTAMP", 0) == 0) return Value;
  // The server gives the defaults of TEXT and BLOB columns as literals already.
  if (IsStreamType(Type) && IsQuotedLiteral(Value)) return Value;
  return EscapeString(Value);
}

// Writes one row for each column of one table. DependsOnBit1 is set here but not cleared, so over
// several tables it tells whether any of them had such a column.
void TZMySQLDatabaseMetadata::FillColumnRows(IZVirtualResultSet& Result, TQuery& Query,
                                             const UnicodeString& Catalog, const UnicodeString& Table,
                                             bool& DependsOnBit1) {
  // The positions are found before the first row is read. SHOW FULL COLUMNS has more columns than
  // the plain SHOW COLUMNS, which shifts the ones after Type.
  const int FieldColumn = Query.Column(u"Field");
  const int TypeColumn = Query.Column(u"Type");
  const int NullColumn = Query.Column(u"Null");
  const int ExtraColumn = Query.Column(u"Extra");
  const int DefaultColumn = Query.Column(u"Default");
  // Bytes per character in the client's code page; without settings, one byte is assumed.
  const int CharWidth = FConSettings != nullptr && FConSettings->ClientCodePage != nullptr
                            ? FConSettings->ClientCodePage->CharWidth
                            : 1;
  int Position = 1;
  while (Query.Next()) {
    const UnicodeString Field = Query.String(FieldColumn);
    // Starts as the full type text, such as varchar(20). The conversion below takes it by
    // reference and leaves the bare type name, with the text from the parentheses in Detail where
    // that is needed.
    UnicodeString BaseType = Query.String(TypeColumn);
    UnicodeString Detail;
    TZSQLType Type = stUnknown;
    int Size = 0, Scale = 0;
    ConvertMySQLColumnInfoFromString(BaseType, FConSettings, Detail, Type, Size, Scale,
                                     FMySQL_FieldType_Bit_1_IsBoolean);
    // These are the columns whose type follows the BIT(1) setting: bit(1) and an enumeration of
    // exactly Y and N in either order. They make the whole answer depend on that setting.
    if ((BaseType == u"bit" && Detail == u"1") ||
        (BaseType == u"enum" && (Detail == u"'Y','N'" || Detail == u"'N','Y'")))
      DependsOnBit1 = true;

    Result.MoveToInsertRow();
    Result.UpdateString(1, Catalog);
    Result.UpdateString(2, UnicodeString());
    Result.UpdateString(3, Table);
    Result.UpdateString(4, Field);
    Result.UpdateSmall(5, static_cast<std::int16_t>(Type));
    Result.UpdateString(6, BaseType);
    Result.UpdateInt(7, Size);
    Result.UpdateInt(9, Scale);
    const bool Nullable = Query.String(NullColumn) == u"YES";
    Result.UpdateSmall(11, Nullable ? 1 : 0);
    Result.UpdateString(12, Query.String(ExtraColumn));
    bool HasDefault = false;
    const UnicodeString Default = ColumnDefault(Query, DefaultColumn, Type, BaseType, Detail, HasDefault);
    if (HasDefault) Result.UpdateString(13, Default);
    // Size counts characters, while columns 8 and 16 count bytes. With 4 bytes per character, a
    // size of 20 gives 80 in column 16 and 81 in column 8, which has room for the terminator.
    if (Type == stString) {
      Result.UpdateInt(8, CharWidth * Size + 1);
      Result.UpdateInt(16, CharWidth * Size);
    } else if (Type == stUnicodeString) {
      // UTF-16 takes two bytes per unit, so a size of 20 gives 42 with the terminator and 40
      // without.
      Result.UpdateInt(8, Size * 2 + 2);
      Result.UpdateInt(16, Size * 2);
    } else if (Type == stBytes || IsStreamType(Type)) {
      // Binary and stream data has no terminator, so the size is used unchanged.
      Result.UpdateInt(8, Size);
    } else {
      Result.UpdateInt(8, ZSQLTypeToBuffSize(Type));
    }
    // Counts from 1 within the rows of this query. With a column pattern it is therefore the
    // position among the matching columns, not in the table.
    Result.UpdateInt(17, Position++);
    Result.UpdateString(18, Nullable ? u"YES" : u"NO");
    // Compares the whole Extra text, after trimming and without regard to case.
    Result.UpdateBoolean(19, LowerAscii(Trimmed(Query.String(ExtraColumn))) == u"auto_increment");
    Result.UpdateBoolean(20, FIC->IsCaseSensitive(Field));
    Result.UpdateBoolean(21, true);
    Result.UpdateBoolean(22, true);
    Result.UpdateBoolean(23, true);
    Result.UpdateBoolean(24, false);
    Result.InsertRow();
  }
}

Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetColumns(const UnicodeString& Catalog,
                                                             const UnicodeString& SchemaPattern,
                                                             const UnicodeString& TableNamePattern,
                                                             const UnicodeString& ColumnNamePattern) {
  // The name pattern resolved here is the one for columns. The table pattern goes to GetTables,
  // which resolves the database from the same arguments.
  UnicodeString LCatalog, ColumnPattern;
  GetCatalogAndNamePattern(Catalog, SchemaPattern, ColumnNamePattern, LCatalog, ColumnPattern);
  std::vector<UnicodeString> Tables;
  if (Ref<IZResultSet> TableList = GetTables(Catalog, SchemaPattern, TableNamePattern, {})) {
    // GetTables may hand out a cached set whose cursor others have moved, so it is rewound before
    // reading and again afterwards. The names are copied first, so the column queries do not
    // depend on that set.
    TableList->BeforeFirst();
    while (TableList->Next()) Tables.push_back(TableList->GetString(3));
    TableList->BeforeFirst();
  }
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColColumnsDynArray());
  bool DependsOnBit1 = false;
  for (const UnicodeString& Table : Tables) {
    // One query per table. It is declared inside the loop, so each one is closed before the next
    // table's query is sent.
    TQuery Query(*this, u"SHOW FULL COLUMNS FROM " + QuoteName(LCatalog) + u"." + QuoteName(Table) +
                            u" LIKE " + EscapeString(ColumnPattern));
    FillColumnRows(*Result, Query, LCatalog, Table, DependsOnBit1);
  }
  Ref<IZResultSet> Answer = Finished(Result);
  // Remembered so that changing the BIT(1) setting can drop this answer from the cache.
  if (DependsOnBit1) FBoolCachedResultSets.push_back(Answer);
  return Answer;
}

// ---- Privileges ----

namespace {

// Calls Add with each trimmed privilege of a comma-separated list.
template <class F>
void ForEachPrivilege(const UnicodeString& List, F&& Add) {
  // "Select, Insert" leads to two calls. An empty list gives one empty piece, which is skipped, so
  // a row without privileges produces no output.
  for (const UnicodeString& Privilege : SplitAt(List, u","))
    if (!Trimmed(Privilege).empty()) Add(Trimmed(Privilege));
}

// An empty user or host matches anyone in the grant tables and is shown as %. User bob without a
// host becomes bob@%.
UnicodeString Grantee(const UnicodeString& User, const UnicodeString& Host) {
  return (User.empty() ? UnicodeString(u"%") : User) + u"@" + (Host.empty() ? UnicodeString(u"%") : Host);
}

}  // namespace

Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetTablePrivileges(const UnicodeString& Catalog,
                                                                     const UnicodeString& SchemaPattern,
                                                                     const UnicodeString& TableNamePattern) {
  UnicodeString LCatalog, TablePattern;
  GetCatalogAndNamePattern(Catalog, SchemaPattern, TableNamePattern, LCatalog, TablePattern);
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TablePrivColumnsDynArray());
  // WHERE 1=1 gives the optional conditions something to attach to, so any of them can be missing
  // without breaking the statement.
  TQuery Query(*this, u"SELECT host,db,table_name,grantor,user,table_priv from mysql.tables_priv WHERE 1=1" +
                          AppendCondition(ConstructNameCondition(LCatalog, u"db")) +
                          AppendCondition(ConstructNameCondition(TablePattern, u"table_name")));
  while (Query.Next()) {
    const UnicodeString Grantor = Query.String(4);
    const UnicodeString GranteeText = Grantee(Query.String(5), Query.String(1));
    // One row of the grant table becomes one output row for each privilege. The query stays on its
    // row meanwhile, so the function can go on reading from it.
    ForEachPrivilege(Query.String(6), [&](const UnicodeString& Privilege) {
      Result->MoveToInsertRow();
      Result->UpdateString(1, Query.String(2));
      Result->UpdateString(3, Query.String(3));
      Result->UpdateString(4, Grantor);
      Result->UpdateString(5, GranteeText);
      Result->UpdateString(6, Privilege);
      Result->InsertRow();
    });
  }
  return Finished(Result);
}

Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetColumnPrivileges(
    const UnicodeString& Catalog, const UnicodeString& Schema, const UnicodeString& Table,
    const UnicodeString& ColumnNamePattern) {
  UnicodeString LCatalog, ColumnPattern;
  GetCatalogAndNamePattern(Catalog, Schema, ColumnNamePattern, LCatalog, ColumnPattern);
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TableColPrivColumnsDynArray());
  // The grantor is taken from tables_priv, while the column name and its privileges come from
  // columns_priv. The table is compared exactly and just the column name is treated as a pattern.
  TQuery Query(*this,
               u"SELECT c.host, c.db, t.grantor, c.user, c.table_name, c.column_name, c.column_priv FROM "
               u"mysql.columns_priv c, mysql.tables_priv t WHERE c.host=t.host AND c.db=t.db AND "
               u"c.table_name=t.table_name" +
                   AppendCondition(ConstructNameCondition(LCatalog, u"c.db")) +
                   AppendCondition(Table.empty() ? UnicodeString() : NameEquals(u"c.table_name", Table)) +
                   AppendCondition(ConstructNameCondition(ColumnPattern, u"c.column_name")));
  while (Query.Next()) {
    const UnicodeString GranteeText = Grantee(Query.String(4), Query.String(1));
    ForEachPrivilege(Query.String(7), [&](const UnicodeString& Privilege) {
      Result->MoveToInsertRow();
      Result->UpdateString(1, Query.String(2));
      // The table name is taken from the row when the caller gave none, since rows of several
      // tables can then occur.
      Result->UpdateString(3, Table.empty() ? Query.String(5) : Table);
      Result->UpdateString(4, Query.String(6));
      Result->UpdateString(5, Query.String(3));
      Result->UpdateString(6, GranteeText);
      Result->UpdateString(7, Privilege);
      Result->InsertRow();
    });
  }
  return Finished(Result);
}

// ---- Keys and indexes ----

Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetPrimaryKeys(const UnicodeString& Catalog,
                                                                 const UnicodeString& Schema,
                                                                 const UnicodeString& Table) {
  // An index belongs to one table, so an empty name is refused here instead of being widened to
  // "%".
  CheckTableGiven(Table);
  UnicodeString LCatalog, LTable;
  GetCatalogAndNamePattern(Catalog, Schema, Table, LCatalog, LTable);
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(PrimaryKeyColumnsDynArray());
  TQuery Query(*this, u"SHOW KEYS FROM " + QuoteName(LCatalog) + u"." + QuoteName(LTable));
  const int KeyName = Query.Column(u"Key_name");
  const int ColumnName = Query.Column(u"Column_name");
  const int SeqInIndex = Query.Column(u"Seq_in_index");
  while (Query.Next()) {
    if (AsciiUpperCase(Query.String(KeyName)).rfind(u"PRI", 0) != 0) continue;
    Result->MoveToInsertRow();
    Result->UpdateString(1, LCatalog);
    Result->UpdateString(2, UnicodeString());
    Result->UpdateString(3, LTable);
    Result->UpdateString(4, Query.String(ColumnName));
    // The position of the column within the key. A key over two columns gives two rows, numbered 1
    // and 2.
    Result->UpdateSmall(5, static_cast<std::int16_t>(Query.Long(SeqInIndex)));
    Result->InsertRow();
  }
  return Finished(Result);
}

// Shared by the imported, exported and cross-reference questions, which differ in their conditions
// and order. Conditions is appended to an existing WHERE, so it has to be empty or begin with its
// own AND, as AppendCondition makes it.
Ref<IZResultSet> TZMySQLDatabaseMetadata::ForeignKeys(const UnicodeString& Conditions,
                                                      const UnicodeString& OrderBy) {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(ImportedKeyColumnsDynArray());
  // Current servers keep foreign keys in INFORMATION_SCHEMA only.
  TQuery Query(*this,
               u"SELECT KCU.REFERENCED_TABLE_SCHEMA, KCU.REFERENCED_TABLE_NAME, KCU.REFERENCED_COLUMN_NAME, "
               u"KCU.TABLE_SCHEMA, KCU.TABLE_NAME, KCU.COLUMN_NAME, KCU.ORDINAL_POSITION, RC.UPDATE_RULE, "
               u"RC.DELETE_RULE, KCU.CONSTRAINT_NAME, RC.UNIQUE_CONSTRAINT_NAME "
               u"FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE KCU "
               u"JOIN INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS RC "
               u"ON RC.CONSTRAINT_SCHEMA = KCU.CONSTRAINT_SCHEMA AND RC.TABLE_NAME = KCU.TABLE_NAME "
               u"AND RC.CONSTRAINT_NAME = KCU.CONSTRAINT_NAME "
               u"WHERE KCU.REFERENCED_TABLE_NAME IS NOT NULL" +
                   Conditions + u" ORDER BY " + OrderBy);
  // The columns of the SELECT are ordered parent, child, rules, names. Output columns 2 and 6 are
  // skipped and stay null, because the database is reported as the catalog.
  while (Query.Next()) {
    Result->MoveToInsertRow();
    Result->UpdateString(1, Query.String(1));
    Result->UpdateString(3, Query.String(2));
    Result->UpdateString(4, Query.String(3));
    Result->UpdateString(5, Query.String(4));
    Result->UpdateString(7, Query.String(5));
    Result->UpdateString(8, Query.String(6));
    Result->UpdateSmall(9, static_cast<std::int16_t>(Query.Long(7)));
    // The rules arrive as words such as CASCADE and are stored as numbers.
    Result->UpdateSmall(10, ImportedKeyRule(Query.String(8)));
    Result->UpdateSmall(11, ImportedKeyRule(Query.String(9)));
    Result->UpdateString(12, Query.String(10));
    // The name of the parent's unique key can be null, and it then stays null in the answer.
    if (!Query.IsNull(11)) Result->UpdateString(13, Query.String(11));
    Result->UpdateSmall(14, ikNotDeferrable);
    Result->InsertRow();
  }
  return Finished(Result);
}

// The given table is the one that holds the foreign keys, so the conditions are on the child side
// and the rows are ordered by parent table.
Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetImportedKeys(const UnicodeString& Catalog,
                                                                  const UnicodeString& Schema,
                                                                  const UnicodeString& Table) {
  CheckTableGiven(Table);
  UnicodeString LCatalog, LTable;
  GetCatalogAndNamePattern(Catalog, Schema, Table, LCatalog, LTable);
  return ForeignKeys(AppendCondition(NameEquals(u"KCU.TABLE_SCHEMA", LCatalog)) +
                         AppendCondition(NameEquals(u"KCU.TABLE_NAME", LTable)),
                     u"KCU.REFERENCED_TABLE_SCHEMA, KCU.REFERENCED_TABLE_NAME, KCU.CONSTRAINT_NAME, "
                     u"KCU.ORDINAL_POSITION");
}

// The mirror image of the imported keys: the given table is the one referred to, and the rows are
// ordered by the tables that refer to it.
Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetExportedKeys(const UnicodeString& Catalog,
                                                                  const UnicodeString& Schema,
                                                                  const UnicodeString& Table) {
  CheckTableGiven(Table);
  UnicodeString LCatalog, LTable;
  GetCatalogAndNamePattern(Catalog, Schema, Table, LCatalog, LTable);
  return ForeignKeys(AppendCondition(NameEquals(u"KCU.REFERENCED_TABLE_SCHEMA", LCatalog)) +
                         AppendCondition(NameEquals(u"KCU.REFERENCED_TABLE_NAME", LTable)),
                     u"KCU.TABLE_SCHEMA, KCU.TABLE_NAME, KCU.CONSTRAINT_NAME, KCU.ORDINAL_POSITION");
}

Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetCrossReference(const UnicodeString& PrimaryCatalog,
                                                                    const UnicodeString& PrimarySchema,
                                                                    const UnicodeString& PrimaryTable,
                                                                    const UnicodeString& ForeignCatalog,
                                                                    const UnicodeString& ForeignSchema,
                                                                    const UnicodeString& ForeignTable) {
  // The foreign table is required, whereas the primary table may be empty.
  CheckTableGiven(ForeignTable);
  UnicodeString PCatalog, PTable, FCatalog, FTable;
  GetCatalogAndNamePattern(PrimaryCatalog, PrimarySchema, PrimaryTable, PCatalog, PTable);
  GetCatalogAndNamePattern(ForeignCatalog, ForeignSchema, ForeignTable, FCatalog, FTable);
  UnicodeString Conditions = AppendCondition(NameEquals(u"KCU.REFERENCED_TABLE_SCHEMA", PCatalog));
  // For an empty primary table PTable holds "%", which an exact comparison would take literally
  // and match nothing. The condition is left out instead, so any parent table in the primary
  // catalog is accepted.
  if (!PrimaryTable.empty()) Conditions += AppendCondition(NameEquals(u"KCU.REFERENCED_TABLE_NAME", PTable));
  Conditions += AppendCondition(NameEquals(u"KCU.TABLE_SCHEMA", FCatalog)) +
                AppendCondition(NameEquals(u"KCU.TABLE_NAME", FTable));
  return ForeignKeys(Conditions,
                     u"KCU.TABLE_SCHEMA, KCU.TABLE_NAME, KCU.CONSTRAINT_NAME, KCU.ORDINAL_POSITION");
}

// The two unnamed flags have no influence: all indexes are listed, unique or not, with one row for
// each indexed column.
Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetIndexInfo(const UnicodeString& Catalog,
                                                               const UnicodeString& Schema,
                                                               const UnicodeString& Table, bool, bool) {
  CheckTableGiven(Table);
  UnicodeString LCatalog, LTable;
  GetCatalogAndNamePattern(Catalog, Schema, Table, LCatalog, LTable);
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(IndexInfoColumnsDynArray());
  TQuery Query(*this, u"SHOW INDEX FROM " + QuoteName(LCatalog) + u"." + QuoteName(LTable));
  const int TableColumn = Query.Column(u"Table");
  const int NonUnique = Query.Column(u"Non_unique");
  const int KeyName = Query.Column(u"Key_name");
  const int SeqInIndex = Query.Column(u"Seq_in_index");
  const int ColumnName = Query.Column(u"Column_name");
  const int Collation = Query.Column(u"Collation");
  const int Cardinality = Query.Column(u"Cardinality");
  while (Query.Next()) {
    Result->MoveToInsertRow();
    Result->UpdateString(1, LCatalog);
    Result->UpdateString(3, Query.String(TableColumn));
    // The server sends 0 for a unique index, so true here means that duplicates are allowed.
    Result->UpdateBoolean(4, Query.Long(NonUnique) != 0);
    Result->UpdateString(6, Query.String(KeyName));
    Result->UpdateSmall(7, 3);
    Result->UpdateSmall(8, static_cast<std::int16_t>(Query.Long(SeqInIndex)));
    Result->UpdateString(9, Query.String(ColumnName));
    // Both values can be null, for instance the collation of an index that is not sorted. The test
    // keeps a null from turning into an empty text or a zero.
    if (!Query.IsNull(Collation)) Result->UpdateString(10, Query.String(Collation));
    if (!Query.IsNull(Cardinality)) Result->UpdateInt(11, static_cast<std::int32_t>(Query.Long(Cardinality)));
    Result->UpdateInt(12, 0);
    Result->InsertRow();
  }
  return Finished(Result);
}

// ---- Types, version columns, character sets, collations ----

Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetTypeInfo() {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(TypeInfoColumnsDynArray());
  for (const TZMySQLTypeInfoRow& Row : MySQLTypeInfo) {
    Result->MoveToInsertRow();
    Result->UpdateString(1, Row.Name);
    Result->UpdateSmall(2, static_cast<std::int16_t>(Row.Type));
    // The value -1 marks a type without a precision, and the field stays null.
    if (Row.Precision >= 0) Result->UpdateInt(3, Row.Precision);
    // Values of these types are written in single quotes, so the quote is reported as both the
    // prefix and the suffix of a literal. For other types the two fields stay null.
    if (Row.Type == stString || Row.Type == stBytes || Row.Type == stDate || Row.Type == stTime ||
        Row.Type == stTimestamp || Row.Type == stAsciiStream || Row.Type == stBinaryStream) {
      Result->UpdateString(4, u"'");
      Result->UpdateString(5, u"'");
    }
    Result->UpdateSmall(7, 1);
    Result->UpdateBoolean(8, false);
    Result->UpdateSmall(9, 0);
    Result->UpdateBoolean(11, false);
    Result->UpdateBoolean(12, UnicodeString(Row.Name) == u"INTEGER");
    Result->UpdateInt(18, 10);
    Result->InsertRow();
  }
  return Finished(Result);
}

Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetVersionColumns(const UnicodeString&,
                                                                    const UnicodeString&,
                                                                    const UnicodeString&) {
  // MySQL has no columns that change on every update of a row.
  return EmptyAnswer(TableColVerColumnsDynArray());
}

Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetCharacterSets() {
  // No name filter is needed: the answer covers all character sets of the server.
  TQuery Query(*this, UnicodeString(u"SELECT CHARACTER_SET_NAME FROM INFORMATION_SCHEMA.CHARACTER_SETS"));
  return CopyToVirtualResultSet(Query.ResultSet(), ConstructVirtualResultSet(CharacterSetsColumnsDynArray()));
}

Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetCollationAndCharSet(const UnicodeString& Catalog,
                                                                         const UnicodeString& Schema,
                                                                         const UnicodeString& TableName,
                                                                         const UnicodeString& ColumnName) {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(CollationCharSetColumnsDynArray());
  // The same order of choice as in GetCatalogAndNamePattern, but the text is used as given,
  // without stripping quotes.
  const UnicodeString LCatalog = !Catalog.empty() ? Catalog : !Schema.empty() ? Schema : FDatabase;
  const UnicodeString SchemaCondition = ConstructNameCondition(LCatalog, u"TABLE_SCHEMA");
  // Without a usable database condition no query is run and the answer has no rows.
  if (!SchemaCondition.empty()) {
    UnicodeString SQL;
    // The question is answered at the narrowest level given: a column if both names are present,
    // otherwise a table, otherwise the defaults of the database. A column name without a table
    // name leads to the database level.
    if (!TableName.empty() && !ColumnName.empty()) {
      SQL =
          u"SELECT CLMS.COLLATION_NAME, CLMS.CHARACTER_SET_NAME, CS.MAXLEN FROM INFORMATION_SCHEMA.COLUMNS "
          u"CLMS "
          u"LEFT JOIN INFORMATION_SCHEMA.CHARACTER_SETS CS ON CS.DEFAULT_COLLATE_NAME = CLMS.COLLATION_NAME "
          u"WHERE 1=1" +
          AppendCondition(SchemaCondition) +
          AppendCondition(ConstructNameCondition(TableName, u"TABLE_NAME")) +
          AppendCondition(ConstructNameCondition(ColumnName, u"COLUMN_NAME"));
    } else if (!TableName.empty()) {
      SQL =
          u"SELECT TBLS.TABLE_COLLATION, CS.CHARACTER_SET_NAME, CS.MAXLEN FROM INFORMATION_SCHEMA.TABLES "
          u"TBLS "
          u"LEFT JOIN INFORMATION_SCHEMA.CHARACTER_SETS CS ON TBLS.TABLE_COLLATION = CS.DEFAULT_COLLATE_NAME "
          u"WHERE 1=1" +
          AppendCondition(SchemaCondition) +
          AppendCondition(ConstructNameCondition(TableName, u"TABLE_NAME"));
    } else {
      SQL =
          u"SELECT S.DEFAULT_COLLATION_NAME, S.DEFAULT_CHARACTER_SET_NAME, CS.MAXLEN FROM "
          u"INFORMATION_SCHEMA.SCHEMATA S LEFT JOIN INFORMATION_SCHEMA.CHARACTER_SETS CS ON "
          u"CS.DEFAULT_COLLATE_NAME = S.DEFAULT_COLLATION_NAME WHERE 1=1 " +
          AppendCondition(ConstructNameCondition(LCatalog, u"SCHEMA_NAME"));
    }
    TQuery Query(*this, SQL);
    // One row is reported even if the names, used as patterns, match several objects; the
    // remaining rows are read and dropped.
    if (Query.Next()) {
      Result->MoveToInsertRow();
      Result->UpdateString(1, LCatalog);
      Result->UpdateString(2, LCatalog);
      if (!TableName.empty()) Result->UpdateString(3, TableName);
      if (!ColumnName.empty()) Result->UpdateString(4, ColumnName);
      if (!Query.IsNull(1)) Result->UpdateString(5, Query.String(1));
      if (!Query.IsNull(2)) Result->UpdateString(6, Query.String(2));
      // The character set is joined through its default collation. For any other collation the
      // join finds nothing, and the maximum length stays null.
      if (!Query.IsNull(3)) Result->UpdateSmall(8, static_cast<std::int16_t>(Query.Long(3)));
      Result->InsertRow();
    }
    while (Query.Next()) {
    }
  }
  return Finished(Result);
}

// ---- Stored routines ----

bool TZMySQLDatabaseMetadata::ServerRoutinesInInformationSchema() {
  // MySQL 8.0 removed the mysql.proc table, so its routines must be read from INFORMATION_SCHEMA.
  // The version alone is not enough: MariaDB still has that table, and its 10.x numbers would pass
  // the test too.
  return isMySQL() && GetConnection()->GetHostVersion() >= EncodeSQLVersioning(8, 0, 0);
}

Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetProcedures(const UnicodeString& Catalog,
                                                                const UnicodeString& SchemaPattern,
                                                                const UnicodeString& ProcedureNamePattern) {
  Ref<IZResultSet> Rows =
      ServerRoutinesInInformationSchema()
          ? GetProceduresFromInformationSchema(Catalog, SchemaPattern, ProcedureNamePattern)
          : GetProceduresFromProcTable(Catalog, SchemaPattern, ProcedureNamePattern);
  // The rows are copied before their source is closed. Both sources deliver the same columns in
  // the same order, so one copy serves either.
  Ref<IZResultSet> Result =
      CopyToVirtualResultSet(Rows, ConstructVirtualResultSet(ProceduresColumnsDynArray()));
  // Fetched while the result set is still open, since the statement has to be closed after it.
  Ref<IZStatement> Statement = Rows->GetStatement();
  Rows->Close();
  if (Statement) Statement->Close();
  return Result;
}

namespace {

// Picks the first non-empty text. Callers choose the priority through the order of the arguments,
// with the current database last.
UnicodeString SchemaOf(const UnicodeString& First, const UnicodeString& Second, const UnicodeString& Third) {
  return !First.empty() ? First : !Second.empty() ? Second : Third;
}

}  // namespace

Ref<IZResultSet> TZMySQLDatabaseMetadata::GetProceduresFromInformationSchema(
    const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
    const UnicodeString& ProcedureNamePattern) {
  // The column order must stay equal to that of the query on mysql.proc. The type is given as a
  // number: 1 for a procedure, 2 for a function and 0 for anything else.
  const UnicodeString SQL =
      u"select   ROUTINE_CATALOG as PROCEDURE_CAT,   ROUTINE_SCHEMA as PROCEDURE_SCHEM,   ROUTINE_NAME as "
      u"PROCEDURE_NAME,   null as RESERVED1,   null as RESERVED2,   null as RESERVED3,   ROUTINE_COMMENT as "
      u"REMARKS,   case ROUTINE_TYPE when 'FUNCTION' then 2 when 'PROCEDURE' then 1 else 0 end as "
      u"PROCEDURE_TYPE from information_schema.ROUTINES R where 1=1" +
      AppendCondition(
          ConstructNameCondition(SchemaOf(SchemaPattern, Catalog, FDatabase), u"R.ROUTINE_SCHEMA")) +
      AppendCondition(ConstructNameCondition(ProcedureNamePattern, u"R.ROUTINE_NAME")) +
      u" ORDER BY R.ROUTINE_SCHEMA, R.ROUTINE_NAME";
  return GetStatement()->ExecuteQuery(SQL);
}

Ref<IZResultSet> TZMySQLDatabaseMetadata::GetProceduresFromProcTable(
    const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
    const UnicodeString& ProcedureNamePattern) {
  // The constant 'def' is the catalog name that INFORMATION_SCHEMA reports for each routine, so
  // callers see the same value from both sources.
  const UnicodeString SQL =
      u"SELECT   'def' AS PROCEDURE_CAT,   p.db AS PROCEDURE_SCHEM,   p.name AS PROCEDURE_NAME,   NULL AS "
      u"RESERVED1,   NULL AS RESERVED2,   NULL AS RESERVED3,   p.comment AS REMARKS,   case p.type when "
      u"'FUNCTION' then 2 when 'PROCEDURE' then 1 else 0 end as PROCEDURE_TYPE FROM mysql.proc p WHERE 1=1" +
      AppendCondition(ConstructNameCondition(SchemaOf(SchemaPattern, Catalog, FDatabase), u"p.db")) +
      AppendCondition(ConstructNameCondition(ProcedureNamePattern, u"p.name")) + u" ORDER BY p.db, p.name";
  return GetStatement()->ExecuteQuery(SQL);
}

Ref<IZResultSet> TZMySQLDatabaseMetadata::UncachedGetProcedureColumns(
    const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
    const UnicodeString& ProcedureNamePattern, const UnicodeString&) {
  // The pattern for column names is not used, so all parameters of the matching routines are
  // returned.
  return ServerRoutinesInInformationSchema()
             ? GetProcedureColumnsFromInformationSchema(Catalog, SchemaPattern, ProcedureNamePattern)
             : GetProcedureColumnsFromProcTable(Catalog, SchemaPattern, ProcedureNamePattern);
}

Ref<IZResultSet> TZMySQLDatabaseMetadata::GetProcedureColumnsFromProcTable(
    const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
    const UnicodeString& ProcedureNamePattern) {
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(ProceduresColColumnsDynArray());
  // Older servers store the parameters as the text of the declaration. It is fetched here together
  // with the return type and then taken apart row by row.
  TQuery Query(
      *this,
      u"SELECT 'def' AS PROCEDURE_CAT, p.db AS PROCEDURE_SCHEM, p.name AS PROCEDURE_NAME, p.param_list AS "
      u"PARAMS, p.comment AS REMARKS, 2 AS PROCEDURE_TYPE, p.returns AS RETURN_VALUES  from mysql.proc p "
      u"where 1=1" +
          AppendCondition(ConstructNameCondition(SchemaOf(Catalog, SchemaPattern, FDatabase), u"p.db")) +
          AppendCondition(ConstructNameCondition(ProcedureNamePattern, u"p.name")) +
          u" ORDER BY p.db, p.name");
  while (Query.Next()) {
    const UnicodeString Schema = Query.String(2);
    const UnicodeString Routine = Query.String(3);
    // Each routine numbers its own names.
    std::vector<UnicodeString> Names;
    // One output row per declaration. "a INT, OUT b INT" with an empty return type gives a as
    // input and b as output; for a function the return value follows the parameters.
    for (const TZMySQLParamDeclaration& Param : DecomposeMySQLParamList(Query.String(4), Query.String(7))) {
      UnicodeString TypeName = Param.TypeText;
      UnicodeString Detail;
      TZSQLType Type = stUnknown;
      int Size = 0, Scale = 0;
      // TypeName goes in as the declared text and comes back as the bare type name, which is what
      // column 7 receives.
      ConvertMySQLColumnInfoFromString(TypeName, FConSettings, Detail, Type, Size, Scale,
                                       FMySQL_FieldType_Bit_1_IsBoolean);
      const TZProcedureColumnType Kind = ProcedureColumnType(Param.Mode);
      // A declared name loses its quotes and is made unique within the routine. A return value has
      // no name and is numbered from "$1". Any other declaration without a name is called
      // ReturnValue.
      UnicodeString Name;
      if (!Param.Name.empty())
        Name = GetNextName(Names, DecomposeObjectString(Param.Name), false);
      else if (Kind == pctReturn)
        Name = GetNextName(Names, u"$", true);
      else
        Name = u"ReturnValue";
      Result->MoveToInsertRow();
      Result->UpdateString(1, u"def");
      Result->UpdateString(2, Schema);
      Result->UpdateString(3, Routine);
      Result->UpdateString(4, Name);
      Result->UpdateSmall(5, static_cast<std::int16_t>(Kind));
      Result->UpdateSmall(6, static_cast<std::int16_t>(Type));
      Result->UpdateString(7, TypeName);
      Result->UpdateInt(8, Size);
      Result->UpdateSmall(10, static_cast<std::int16_t>(Scale));
      Result->UpdateSmall(12, ntNullableUnknown);
      Result->InsertRow();
    }
  }
  return Finished(Result);
}

Ref<IZResultSet> TZMySQLDatabaseMetadata::GetProcedureColumnsFromInformationSchema(
    const UnicodeString& Catalog, const UnicodeString& SchemaPattern,
    const UnicodeString& ProcedureNamePattern) {
  // Used in both halves of the union below, so the two are filtered alike.
  const UnicodeString Conditions =
      AppendCondition(
          ConstructNameCondition(SchemaOf(SchemaPattern, Catalog, FDatabase), u"P.SPECIFIC_SCHEMA")) +
      AppendCondition(ConstructNameCondition(ProcedureNamePattern, u"P.SPECIFIC_NAME"));
  const UnicodeString Columns =
      u"  DATA_TYPE as TYPE_NAME,   CHARACTER_OCTET_LENGTH as LENGTH,   NUMERIC_SCALE as SCALE,   "
      u"NUMERIC_PRECISION,   CHARACTER_MAXIMUM_LENGTH from information_schema.PARAMETERS P ";
  // These numbers go into column 5 unchanged. The reader of mysql.proc writes
  // TZProcedureColumnType values there, so the two sets of codes have to agree. A null mode
  // belongs to the return value of a function.
  const UnicodeString Mode =
      u"case when PARAMETER_MODE = 'IN' then 1 when PARAMETER_MODE = 'INOUT' then 2 when PARAMETER_MODE = "
      u"'OUT' "
      u"then 3 when PARAMETER_MODE is null then 4 else 0 end as COLUMN_TYPE, ";
  // The closing parenthesis at the end belongs to the half that this text finishes; each half
  // opens its own.
  const UnicodeString Order = u" ORDER BY P.SPECIFIC_SCHEMA, P.SPECIFIC_NAME, P.ORDINAL_POSITION)";
  // Ordinal position 0 is the return value of a function, and parameters count from 1. The second
  // half gives the return value, which has no name in the catalog, the fixed name ReturnValue.
  // Both halves must list the same columns in the same order.
  TQuery Query(*this,
               u"(select   SPECIFIC_CATALOG as PROCEDURE_CAT,   SPECIFIC_SCHEMA as PROCEDURE_SCHEM,   "
               u"SPECIFIC_NAME as PROCEDURE_NAME,   PARAMETER_NAME as COLUMN_NAME,   " +
                   Mode + Columns + u"where (P.ORDINAL_POSITION > 0)" + Conditions + Order +
                   u" union all (select   SPECIFIC_CATALOG as PROCEDURE_CAT,   SPECIFIC_SCHEMA as "
                   u"PROCEDURE_SCHEM,   SPECIFIC_NAME as PROCEDURE_NAME,   'ReturnValue' as COLUMN_NAME, " +
                   Mode + Columns + u"where (P.ORDINAL_POSITION = 0)" + Conditions + Order);
  Ref<IZVirtualResultSet> Result = ConstructVirtualResultSet(ProceduresColColumnsDynArray());
  while (Query.Next()) {
    Result->MoveToInsertRow();
    // The first four columns have the same positions in the query and in the answer; nulls are
    // left as nulls.
    for (int Column = 1; Column <= 4; ++Column)
      if (!Query.IsNull(Column)) Result->UpdateString(Column, Query.String(Column));
    Result->UpdateSmall(5, static_cast<std::int16_t>(Query.Long(5)));
    TZSQLType Type = stUnknown;
    std::int64_t Precision = -1;
    // The arguments are precision, scale and length, taken from columns 9, 8 and 10. Each is null
    // where it does not apply to the type, and 0 is passed instead.
    MysqlTypeToTramontix(Query.String(6), Query.IsNull(9) ? 0 : Query.Long(9),
                         Query.IsNull(8) ? 0 : Query.Long(8), Query.IsNull(10) ? 0 : Query.Long(10), Type,
                         Precision);
    Result->UpdateSmall(6, static_cast<std::int16_t>(Type));
    Result->UpdateString(7, Query.String(6));
    // A negative value means the type has no size of its own, as with INT, and the field stays
    // null.
    if (Precision >= 0) Result->UpdateInt(8, static_cast<std::int32_t>(Precision));
    // The length in bytes, kept apart from the size in column 8, which for text is in characters.
    // A VARCHAR(20) with 4 bytes per character has 20 there and 80 here.
    if (!Query.IsNull(7)) Result->UpdateInt(9, static_cast<std::int32_t>(Query.Long(7)));
    if (!Query.IsNull(8)) Result->UpdateSmall(10, static_cast<std::int16_t>(Query.Long(8)));
    Result->UpdateSmall(12, ntNullableUnknown);
    Result->InsertRow();
  }
  return Finished(Result);
}

}  // namespace tmx
