#include "src/dbc/ZDbcSchemaChange.h"

#include <algorithm>
#include <array>

#include "src/core/ZTokenizer.h"

namespace tmx {

namespace {

char16_t UpperAscii(char16_t C) {
  return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C;
}

UnicodeString UpperAscii(UnicodeString S) {
  for (char16_t& C : S) C = UpperAscii(C);
  return S;
}

constexpr std::array<const char16_t*, 6> ChangeWords = {u"CREATE", u"RECREATE", u"DROP",
                                                        u"ALTER",  u"RENAME",   u"TRUNCATE"};

bool IsChangeWord(const UnicodeString& Upper) {
  return std::any_of(ChangeWords.begin(), ChangeWords.end(), [&](const char16_t* W) { return Upper == W; });
}

// Quotes of every dialect: "x", `x`, [x]; a doubled closing quote is one.
UnicodeString Unquoted(const UnicodeString& Name) {
  if (Name.size() < 2) return Name;
  const char16_t Open = Name.front();
  const char16_t Close = Open == u'[' ? u']' : Open;
  if ((Open != u'"' && Open != u'`' && Open != u'[') || Name.back() != Close) return Name;
  UnicodeString Result;
  for (std::size_t I = 1; I + 1 < Name.size(); ++I) {
    Result += Name[I];
    if (Name[I] == Close && I + 2 < Name.size() && Name[I + 1] == Close) ++I;
  }
  return Result;
}

// A quoted name in a name's place: some tokenizers read "x" or `x` as text.
bool IsQuotedName(const TZToken& T) {
  return T.TokenType == ttQuotedIdentifier ||
         (T.TokenType == ttQuoted && !T.Value.empty() && (T.Value[0] == u'"' || T.Value[0] == u'`'));
}

bool IsName(const TZToken& T) {
  return T.TokenType == ttWord || T.TokenType == ttKeyword || IsQuotedName(T);
}

// One statement's words, read from its start.
class TStatementReader {
 public:
  explicit TStatementReader(std::vector<TZToken> Tokens) : FTokens(std::move(Tokens)) {}

  bool AtEnd() const { return FPos >= FTokens.size(); }
  UnicodeString PeekUpper() const { return AtEnd() ? UnicodeString() : UpperAscii(FTokens[FPos].Value); }
  bool Skip(const char16_t* Word) {
    if (PeekUpper() != Word) return false;
    ++FPos;
    return true;
  }
  void SkipAny(std::initializer_list<const char16_t*> Words) {
    while (std::any_of(Words.begin(), Words.end(), [&](const char16_t* W) { return PeekUpper() == W; })) ++FPos;
  }
  // Moves past the next Word; false when the statement has none.
  bool SkipPast(const char16_t* Word) {
    while (!AtEnd())
      if (UpperAscii(FTokens[FPos++].Value) == Word) return true;
    return false;
  }
  // A name, maybe qualified (a.b.c, each part quoted or not): its last
  // part, unquoted; empty when the next token is no name.
  UnicodeString ReadName() {
    UnicodeString Last;
    while (!AtEnd() && IsName(FTokens[FPos])) {
      const TZToken& T = FTokens[FPos++];
      // Some tokenizers keep a dotted or quoted name in one word.
      Last = Unquoted(T.Value);
      if (!IsQuotedName(T) && Last.size() == T.Value.size()) {
        const std::size_t Dot = Last.rfind(u'.');
        if (Dot != UnicodeString::npos) Last = Unquoted(Last.substr(Dot + 1));
      }
      if (AtEnd() || FTokens[FPos].Value != u".") break;
      ++FPos;
    }
    return Last;
  }

 private:
  std::vector<TZToken> FTokens;
  std::size_t FPos = 0;
};

// The tables one statement changes; false when it changes the schema in a
// way whose tables cannot be told.
bool ReadChangedTables(TStatementReader& R, std::vector<UnicodeString>& Tables) {
  const auto Name = [&] {
    const UnicodeString N = R.ReadName();
    if (!N.empty()) Tables.push_back(N);
    return !N.empty();
  };
  const auto Names = [&] {  // name [, name]...
    do
      if (!Name()) return false;
    while (R.Skip(u","));
    return true;
  };
  const UnicodeString Verb = R.PeekUpper();
  R.Skip(Verb.c_str());
  if (Verb == u"RENAME") {  // RENAME TABLE a TO b [, c TO d]...
    if (!R.Skip(u"TABLE")) return false;
    do
      if (!Name() || !R.Skip(u"TO") || !Name()) return false;
    while (R.Skip(u","));
    return true;
  }
  if (Verb == u"TRUNCATE") {
    R.Skip(u"TABLE");
    R.Skip(u"ONLY");
    return Names();
  }
  if (Verb == u"DROP") {
    R.SkipAny({u"TEMPORARY"});
    if (!R.Skip(u"TABLE")) return false;
    if (R.Skip(u"IF")) R.Skip(u"EXISTS");
    return Names();
  }
  if (Verb == u"ALTER") {
    if (!R.Skip(u"TABLE")) return false;
    if (R.Skip(u"IF")) R.Skip(u"EXISTS");
    R.Skip(u"ONLY");
    if (!Name()) return false;
    // ALTER TABLE a RENAME [TO|AS] b: b is made as well (a column's new
    // name taken for a table's only costs a catalog question).
    while (R.SkipPast(u"RENAME")) {
      R.SkipAny({u"TO", u"AS"});
      const UnicodeString Next = R.PeekUpper();
      if (Next != u"COLUMN" && Next != u"INDEX" && Next != u"KEY" && Next != u"CONSTRAINT") Name();
    }
    return true;
  }
  // CREATE [OR REPLACE|OR ALTER] [GLOBAL|LOCAL] [TEMPORARY|TEMP|UNLOGGED|
  // VIRTUAL] TABLE [IF NOT EXISTS] name; CREATE [UNIQUE] INDEX ... ON name.
  if (R.Skip(u"OR")) R.SkipAny({u"REPLACE", u"ALTER"});
  R.SkipAny({u"GLOBAL", u"LOCAL", u"TEMPORARY", u"TEMP", u"UNLOGGED", u"VIRTUAL"});
  if (R.Skip(u"TABLE")) {
    if (R.Skip(u"IF")) {
      R.Skip(u"NOT");
      R.Skip(u"EXISTS");
    }
    return Name();
  }
  if (Verb != u"CREATE") return false;
  R.SkipAny({u"UNIQUE", u"ASC", u"ASCENDING", u"DESC", u"DESCENDING", u"CLUSTERED", u"NONCLUSTERED"});
  if (!R.Skip(u"INDEX")) return false;
  return R.SkipPast(u"ON") && Name();
}

}  // namespace

bool MayChangeSchema(const UnicodeString& SQL) {
  // Each change word starts with one of these letter pairs.
  for (std::size_t I = 0; I + 1 < SQL.size(); ++I) {
    const char16_t A = UpperAscii(SQL[I]), B = UpperAscii(SQL[I + 1]);
    if ((A == u'C' && B == u'R') || (A == u'R' && B == u'E') || (A == u'D' && B == u'R') ||
        (A == u'A' && B == u'L') || (A == u'T' && B == u'R'))
      for (const char16_t* W : ChangeWords) {
        const std::size_t N = std::char_traits<char16_t>::length(W);
        if (I + N > SQL.size()) continue;
        bool Same = true;
        for (std::size_t K = 0; K < N && Same; ++K) Same = UpperAscii(SQL[I + K]) == W[K];
        if (Same) return true;
      }
  }
  return false;
}

TZSchemaChange AnalyseSchemaChange(const UnicodeString& SQL, IZTokenizer* Tokenizer) {
  TZSchemaChange Result;
  if (!MayChangeSchema(SQL)) return Result;
  const TZTokenDynArray Tokens =
      Tokenizer->TokenizeBuffer(SQL, TZTokenOptions{toSkipWhitespaces, toSkipComments, toSkipEOF});
  std::vector<TZToken> Statement;
  const auto Read = [&] {
    if (!Statement.empty() && IsChangeWord(UpperAscii(Statement.front().Value))) {
      Result.Any = true;
      TStatementReader R(std::move(Statement));
      if (!ReadChangedTables(R, Result.Tables)) Result.Unknown = true;
    }
    Statement.clear();
  };
  for (const TZToken& T : Tokens) {
    if (T.TokenType == ttSymbol && T.Value == u";")
      Read();
    else
      Statement.push_back(T);
  }
  Read();
  return Result;
}

namespace {

// LIKE with % and _, the escape making its next character plain; ASCII
// letters compare without case (a name's case may be folded either way).
bool LikeMatches(const UnicodeString& Pattern, std::size_t P, const UnicodeString& Name, std::size_t N,
                 char16_t Escape) {
  while (P < Pattern.size()) {
    char16_t C = Pattern[P];
    if (C == u'%') {
      for (std::size_t K = N; K <= Name.size(); ++K)
        if (LikeMatches(Pattern, P + 1, Name, K, Escape)) return true;
      return false;
    }
    if (N >= Name.size()) return false;
    if (C == Escape && P + 1 < Pattern.size()) C = Pattern[++P];
    else if (C == u'_') {
      ++P;
      ++N;
      continue;
    }
    if (UpperAscii(C) != UpperAscii(Name[N])) return false;
    ++P;
    ++N;
  }
  return N == Name.size();
}

}  // namespace

bool CatalogNameMayBe(const UnicodeString& Name, const UnicodeString& Table, char16_t Escape) {
  if (Name.empty()) return true;
  const UnicodeString Plain = Unquoted(Name);
  if (Plain.size() != Name.size()) return UpperAscii(Plain) == UpperAscii(Table);
  return LikeMatches(Plain, 0, Table, 0, Escape);
}

}  // namespace tmx
