/*
 * Breaks an SQL text into sections at its main keywords and derives the columns and tables of a
 * SELECT from them. TokenizeQuery makes the token list, SplitSections cuts it into named sections,
 * and DefineSelectSchemaFromSections passes the SELECT and FROM tokens to FillFieldRefs and
 * FillTableRefs, which add to one schema. These two are tolerant scanners, not a grammar: what
 * they cannot name is skipped. The keyword lists held by the analyser steer where sections,
 * options and joins begin. Helpers that take TokenIndex by reference move the caller's position.
 */
#include "src/core/ZGenericSqlAnalyser.h"

namespace tmx {

namespace {

// Changes ASCII letters alone, so keyword matching does not depend on the locale.
UnicodeString UpperText(const UnicodeString& s) {
  UnicodeString r = s;
  for (char16_t& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}

bool SameTextAscii(const UnicodeString& a, const UnicodeString& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

bool IsName(TZTokenType type) {
  return type == ttQuotedIdentifier || type == ttWord;
}

}  // namespace

// Searches in order, ignoring ASCII case, and returns -1 if nothing matches.
int TZKeywordList::IndexOf(const UnicodeString& value) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (SameTextAscii(FItems[i], value)) return static_cast<int>(i);
  return -1;
}

const TZKeywordList& GenericSectionNames() {
  // The star stands for the gap between two words and must match what CheckForKeyword builds.
  // UPDATE is also a section of its own, but FOR UPDATE is tried from FOR onward and so is found
  // as one keyword.
  static const TZKeywordList list{u"SELECT",     u"UPDATE", u"DELETE",   u"INSERT", u"FROM",
                                  u"WHERE",      u"INTO",   u"GROUP*BY", u"HAVING", u"ORDER*BY",
                                  u"FOR*UPDATE", u"LIMIT",  u"OFFSET"};
  return list;
}

const TZKeywordList& GenericSelectOptions() {
  static const TZKeywordList list{u"DISTINCT", u"ALL"};
  return list;
}

const TZKeywordList& GenericFromJoins() {
  static const TZKeywordList list{u"NATURAL", u"RIGHT", u"LEFT", u"INNER", u"OUTER", u"JOIN"};
  return list;
}

const TZKeywordList& GenericFromClauses() {
  static const TZKeywordList list{u"ON"};
  return list;
}

TZGenericStatementAnalyser::TZGenericStatementAnalyser()
    : FSectionNames(GenericSectionNames()),
      FSelectOptions(GenericSelectOptions()),
      FFromJoins(GenericFromJoins()),
      FFromClauses(GenericFromClauses()) {}

std::unique_ptr<TZTokenList> TZGenericStatementAnalyser::TokenizeQuery(IZTokenizer& Tokenizer,
                                                                       const UnicodeString& SQL,
                                                                       bool Cleanup) {
  // Cleanup drops comments and unifies whitespace, which suits analysis. Without it both stay in
  // the list, as a caller needs who wants to compose the text again.
  const TZTokenOptions options =
      Cleanup ? TZTokenOptions{toSkipComments, toSkipEOF, toUnifyWhitespaces} : TZTokenOptions{toSkipEOF};
  return Tokenizer.TokenizeBufferToList(SQL, options);
}

// Tests whether a keyword of up to three words starts at TokenIndex. WordCount counts tokens,
// including the whitespace and comments between words: "GROUP BY" gives the keyword GROUP*BY and
// the count 3. The caller's index does not move.
bool TZGenericStatementAnalyser::CheckForKeyword(const TZTokenList& Tokens, int TokenIndex,
                                                 const TZKeywordList& Keywords, UnicodeString& Keyword,
                                                 int& WordCount) {
  Keyword.clear();
  WordCount = 0;
  for (int words = 0; words < 3 && TokenIndex < Tokens.Count() && Tokens.Types(TokenIndex) == ttWord;
       ++words) {
    if (!Keyword.empty()) Keyword += u'*';
    Keyword += UpperText(Tokens[TokenIndex]);
    ++WordCount;
    // The first match wins, so a list entry that is the beginning of a longer one would hide the
    // longer one.
    if (Keywords.Contains(Keyword)) return true;
    ++TokenIndex;
    while (TokenIndex < Tokens.Count() &&
           (Tokens.Types(TokenIndex) == ttWhitespace || Tokens.Types(TokenIndex) == ttComment)) {
      ++TokenIndex;
      ++WordCount;
    }
  }
  // Drops the words gathered in vain, because SplitSections uses both outputs even when the first
  // check fails.
  Keyword.clear();
  WordCount = 0;
  return false;
}

TZStatementSectionList TZGenericStatementAnalyser::SplitSections(const TZTokenList& Tokens) {
  TZStatementSectionList result;
  UnicodeString keyword;
  int wordCount = 0;
  CheckForKeyword(Tokens, 0, FSectionNames, keyword, wordCount);
  int tokenIndex = 0;
  // Starts as true so that a section is opened in any case. If the text does not begin with a
  // keyword, this section has an empty name and no tokens yet, and elements is set before the loop
  // below adds to it.
  bool foundSection = true;
  TZTokenList* elements = nullptr;
  while (tokenIndex < Tokens.Count()) {
    if (foundSection) {
      auto list = std::make_unique<TZTokenList>();
      for (int i = 0; i < wordCount; ++i) list->Add(Tokens.Token(tokenIndex + i));
      // Taken before the move: the section takes over the list, and the pointer relies on the list
      // object staying where it is.
      elements = list.get();
      result.push_back(std::make_unique<TZStatementSection>(keyword, std::move(list)));
      tokenIndex += wordCount;
    }
    foundSection = CheckForKeyword(Tokens, tokenIndex, FSectionNames, keyword, wordCount);
    if (!foundSection && tokenIndex < Tokens.Count()) {
      // A bracket section goes whole: keywords inside parentheses start no section.
      int bracketCount = 0;
      // Runs at least once, so one token is consumed even outside brackets and the outer loop
      // always advances. An unclosed bracket takes the rest of the text.
      do {
        const UnicodeString& token = Tokens[tokenIndex];
        if (token == u"(")
          ++bracketCount;
        else if (token == u")")
          --bracketCount;
        elements->Add(Tokens.Token(tokenIndex));
        ++tokenIndex;
      } while (bracketCount > 0 && tokenIndex < Tokens.Count());
    }
  }
  return result;
}

// Adds no separators; the spacing comes from the whitespace tokens in the list.
UnicodeString TZGenericStatementAnalyser::ComposeTokens(const TZTokenList& Tokens) {
  UnicodeString r;
  for (const TZToken& t : Tokens.Items()) r += t.Value;
  return r;
}

UnicodeString TZGenericStatementAnalyser::ComposeSections(const TZStatementSectionList& Sections) {
  UnicodeString r;
  for (const auto& s : Sections) r += ComposeTokens(s->Tokens());
  return r;
}

// Compares exactly, which works because SplitSections stores names in capitals. If a name occurs
// twice, as with SELECT in a UNION, the first section is returned. The pointer belongs to Sections
// and ends with it.
const TZTokenList* TZGenericStatementAnalyser::FindSectionTokens(const TZStatementSectionList& Sections,
                                                                 const UnicodeString& Name) {
  for (const auto& s : Sections)
    if (s->Name() == Name) return &s->Tokens();
  return nullptr;
}

// Moves TokenIndex past the bracket that closes the one it stands on, nested pairs included, or to
// the end if none does. False means there was no opening bracket and no move; at the end of the
// list it returns true.
bool TZGenericStatementAnalyser::SkipBracketTokens(const TZTokenList& Tokens, int& TokenIndex) {
  if (TokenIndex >= Tokens.Count()) return true;
  if (Tokens[TokenIndex] != u"(") return false;
  int bracketCount = 1;
  ++TokenIndex;
  while (TokenIndex < Tokens.Count() && bracketCount > 0) {
    if (Tokens[TokenIndex] == u"(")
      ++bracketCount;
    else if (Tokens[TokenIndex] == u")")
      --bracketCount;
    ++TokenIndex;
  }
  return true;
}

// Whitespace and comments are passed as well, so true means that the position moved, not that an
// option was found.
bool TZGenericStatementAnalyser::SkipOptionTokens(const TZTokenList& Tokens, int& TokenIndex,
                                                  const TZKeywordList& Options) {
  bool passed = false;
  while (TokenIndex < Tokens.Count()) {
    const TZTokenType type = Tokens.Types(TokenIndex);
    if (type != ttWhitespace && type != ttComment && !Options.Contains(UpperText(Tokens[TokenIndex]))) break;
    ++TokenIndex;
    passed = true;
  }
  return passed;
}

// Looks ahead from a word inside an expression to tell whether it starts a column of its own. It
// allows a dotted name and one more word after whitespace before the comma, as in "t.id x,". The
// end of the list without a comma counts as no.
bool TZGenericStatementAnalyser::CheckNextTokenForCommaAndWhiteSpaces(const TZTokenList& Tokens,
                                                                      int TokenIndex) {
  bool allowWord = false, hadWhitespace = false, success = false;
  for (int i = TokenIndex + 1; i < Tokens.Count() && !success; ++i) {
    const TZTokenType type = Tokens.Types(i);
    const UnicodeString& value = Tokens[i];
    if (type == ttSymbol || type == ttWhitespace) {
      if (value == u",") {
        success = true;
      } else if (value == u"." && !hadWhitespace) {
        allowWord = true;
      } else if (type == ttWhitespace && !hadWhitespace) {
        hadWhitespace = true;
        allowWord = true;
      }
    } else if (IsName(type) && allowWord) {
      allowWord = false;
    } else {
      break;
    }
  }
  if (!success) return false;
  int previous = TokenIndex - 1;
  while (previous >= 0 && Tokens.Types(previous) == ttWhitespace) --previous;
  // The token before the word, whitespace aside, must not be a plain word, and index 0 does not
  // count, since the section keyword stands there.
  return previous > 0 && Tokens.Types(previous) != ttWord;
}

// Reads the column list token by token, collecting the parts of a name until a comma completes the
// column. Anything that is not a plain name switches to the expression branch.
void TZGenericStatementAnalyser::FillFieldRefs(IZSelectSchema& SelectSchema,
                                               const TZTokenList& SelectTokens) {
  UnicodeString catalog, schema, table, field, alias;
  bool readField = true, lastWasBracketSection = false, lastWasSymbol = false, hadWhitespace = false;
  auto clearElements = [&] {
    catalog.clear();
    schema.clear();
    table.clear();
    field.clear();
    alias.clear();
    readField = true;
    lastWasBracketSection = false;
    lastWasSymbol = false;
  };
  auto addField = [&] {
    SelectSchema.AddField(std::make_unique<TZFieldRef>(true, catalog, schema, table, field, alias, nullptr));
  };

  const int count = SelectTokens.Count();
  // Token 0 is the word SELECT itself; DISTINCT, ALL and the whitespace around them are skipped
  // next.
  int tokenIndex = 1;
  SkipOptionTokens(SelectTokens, tokenIndex, FSelectOptions);
  clearElements();
  while (tokenIndex < count) {
    const UnicodeString& currentValue = SelectTokens[tokenIndex];
    const UnicodeString currentUpper = UpperText(currentValue);
    const TZTokenType type = SelectTokens.Types(tokenIndex);
    if (type == ttWhitespace || currentUpper == u"AS") {
      // Whitespace before a name changes nothing; once a field is read, whitespace or AS closes
      // the name, and the next word is the alias.
      readField = readField && field.empty() && currentUpper != u"AS";
    } else if (readField && (IsName(type) || currentValue == u"*")) {
      // Each new part shifts the earlier ones up a level. For s.t.f the field is first s, then t
      // with table s, and finally f with table t and schema s.
      catalog = schema;
      schema = table;
      table = field;
      field = currentValue;
    } else if (readField && currentValue == u".") {
      // separates the parts of a name
    } else if (!readField && IsName(type)) {
      alias = currentValue;
    } else if (currentValue == u",") {
      if (!field.empty()) addField();
      clearElements();
    } else {
      // An expression: only an alias after it names the column.
      clearElements();
      hadWhitespace = false;
      bool lastWasComma = false;
      while (tokenIndex < count && !lastWasComma) {
        const UnicodeString& token = SelectTokens[tokenIndex];
        const TZTokenType tokenType = SelectTokens.Types(tokenIndex);
        if (token == u"(") {
          // Skipped as a whole, so the commas in COALESCE(a, b) do not end the column.
          SkipBracketTokens(SelectTokens, tokenIndex);
          lastWasBracketSection = true;
        } else if (hadWhitespace && IsName(tokenType)) {
          if (!lastWasBracketSection && !lastWasSymbol &&
              CheckNextTokenForCommaAndWhiteSpaces(SelectTokens, tokenIndex))
            break;  // the word begins the next column
          // A later word replaces an earlier one. In "COUNT(x) AS n" the word AS is taken first
          // and then overwritten by n.
          alias = token;
          ++tokenIndex;
        } else if (tokenType != ttWhitespace && tokenType != ttComment && token != u",") {
          // Another token after the word shows that it was part of the expression, not its alias.
          alias.clear();
          if (tokenType == ttSymbol) lastWasSymbol = true;
          ++tokenIndex;
        } else {
          if (tokenType == ttWhitespace) hadWhitespace = true;
          lastWasComma = token == u",";
          ++tokenIndex;
        }
      }
      // Without an alias the expression adds no field: "a + 1, b" yields b alone.
      if (!alias.empty()) {
        SelectSchema.AddField(std::make_unique<TZFieldRef>(false, u"", u"", u"", u"", alias, nullptr));
        clearElements();
      }
      // Balances the increment below, so that scanning resumes right after the comma, or on the
      // word that begins the next column.
      --tokenIndex;
    }
    ++tokenIndex;
  }
  // The last column has no comma after it.
  if (!field.empty()) addField();
}

// Reads the table list in the same manner. A table is held back until a comma, a join word or the
// end, because its alias may still follow.
void TZGenericStatementAnalyser::FillTableRefs(IZSelectSchema& SelectSchema, const TZTokenList& FromTokens) {
  UnicodeString catalog, schema, table, alias;
  bool readTable = true;
  auto clearElements = [&] {
    catalog.clear();
    schema.clear();
    table.clear();
    alias.clear();
    readTable = true;
  };
  auto addTable = [&] {
    if (!table.empty()) SelectSchema.AddTable(std::make_unique<TZTableRef>(catalog, schema, table, alias));
  };

  const int count = FromTokens.Count();
  int tokenIndex = 1;
  clearElements();
  while (tokenIndex < count) {
    UnicodeString currentValue = FromTokens[tokenIndex];
    UnicodeString currentUpper = UpperText(currentValue);
    TZTokenType type = FromTokens.Types(tokenIndex);
    if (FFromJoins.Contains(currentUpper)) {
      addTable();
      clearElements();
      // Passes the whole run, such as LEFT OUTER JOIN with its whitespace. The position is then
      // already on the next token, hence the continue without an increment.
      SkipOptionTokens(FromTokens, tokenIndex, FFromJoins);
      continue;
    }
    if (FFromClauses.Contains(currentUpper)) {
      // The join condition runs to the next join word or comma. A condition
      // word at the very end has nothing after it: stop there.
      if (++tokenIndex >= count) break;
      currentValue = FromTokens[tokenIndex];
      currentUpper = UpperText(currentValue);
      // Brackets are jumped over, so a comma or join word inside them does not end the condition.
      while (tokenIndex < count && !FFromJoins.Contains(currentUpper) && currentValue != u",") {
        if (currentValue == u"(")
          SkipBracketTokens(FromTokens, tokenIndex);
        else
          ++tokenIndex;
        if (tokenIndex < count) {
          currentValue = FromTokens[tokenIndex];
          currentUpper = UpperText(currentValue);
        }
      }
      if (tokenIndex < count && FFromJoins.Contains(currentUpper)) {
        // Steps back because the increment at the end of the loop would otherwise pass the join
        // word. After a comma no step is needed: currentValue is the comma, and the check below
        // adds the table.
        --tokenIndex;
        currentValue = FromTokens[tokenIndex];
      }
    } else if (type == ttWhitespace || currentUpper == u"AS") {
      readTable = readTable && table.empty() && currentUpper != u"AS";
    } else if (readTable && IsName(type)) {
      table = currentValue;
    } else if (readTable && currentValue == u".") {
      // Here the dot does the shifting: in s.t it moves s to the schema and empties the table for
      // t.
      catalog = schema;
      schema = table;
      table.clear();
    } else if (!readTable && type == ttWord) {
      alias = currentValue;
    }
    if (currentValue == u",") {
      addTable();
      clearElements();
    }
    // A nested SELECT is passed whole, so its tables are not added to this level.
    if (currentValue == u"(")
      SkipBracketTokens(FromTokens, tokenIndex);
    else
      ++tokenIndex;
  }
  addTable();
}

Ref<IZSelectSchema> TZGenericStatementAnalyser::DefineSelectSchemaFromSections(
    const TZStatementSectionList& Sections) {
  // A schema needs both SELECT and FROM. The result is null for fewer sections, for other
  // statements, and for a SELECT without FROM.
  if (Sections.size() < 2) return nullptr;
  const bool startsWithSelect =
      Sections[0]->Name() == u"SELECT" || (Sections[0]->Name().empty() && Sections[1]->Name() == u"SELECT");
  if (!startsWithSelect) return nullptr;
  const TZTokenList* selectTokens = FindSectionTokens(Sections, u"SELECT");
  const TZTokenList* fromTokens = FindSectionTokens(Sections, u"FROM");
  if (!selectTokens || !fromTokens) return nullptr;
  Ref<TZSelectSchema> schema = MakeRef<TZSelectSchema>();
  FillFieldRefs(*schema, *selectTokens);
  FillTableRefs(*schema, *fromTokens);
  return schema;
}

Ref<IZSelectSchema> TZGenericStatementAnalyser::DefineSelectSchemaFromQuery(IZTokenizer& Tokenizer,
                                                                            const UnicodeString& SQL) {
  // Uses Cleanup, so the scanners meet no comments.
  std::unique_ptr<TZTokenList> tokens = TokenizeQuery(Tokenizer, SQL, true);
  TZStatementSectionList sections = SplitSections(*tokens);
  return DefineSelectSchemaFromSections(sections);
}

}  // namespace tmx
