/*
 * Turns SQL texts into keyword sections and into schemas of table and field references, then
 * compares the results with lists of plain strings. The fixture holds a tokenizer, an analyser and
 * an identifier convertor, and its helpers flatten sections, fields and tables into text. A query
 * is tokenized, split into sections and read into a schema, in that order. Linking comes last
 * because it changes the schema in place, so lists taken before and after it can differ. The
 * closing tests build table references and a schema by hand, without SQL.
 */
#include "src/core/ZGenericSqlAnalyser.h"

#include <gtest/gtest.h>

#include "src/core/ZGenericSqlToken.h"
#include "tests/core/TokenTestUtil.h"

namespace tmx {
namespace {

using test::Narrow;

// Identifiers quoted with double quotes; case classes by the letters used.
class TestConvertor : public RefCounted, public IZIdentifierConvertor {
 public:
  // A name with a quote, blank or other special character is icSpecial, so the answer for it is
  // false even when its letters mix cases.
  bool IsCaseSensitive(const UnicodeString& v) override { return GetIdentifierCase(v, false) == icMixed; }
  // The length test guards front() and back() against an empty string and keeps a lone quote
  // character from serving as both ends.
  bool IsQuoted(const UnicodeString& v) override {
    return v.size() >= 2 && v.front() == u'"' && v.back() == u'"';
  }
  // Returns at the first character outside ASCII letters, digits and underscore. Digits and
  // underscores set neither flag, so "a_1" is icLower, "aB" is icMixed, and "12" or an empty
  // string is icNone.
  TZIdentifierCase GetIdentifierCase(const UnicodeString& v, bool) override {
    bool lower = false, upper = false;
    for (char16_t c : v) {
      if (c >= u'a' && c <= u'z')
        lower = true;
      else if (c >= u'A' && c <= u'Z')
        upper = true;
      else if (!(c >= u'0' && c <= u'9') && c != u'_')
        return icSpecial;
    }
    return lower && upper ? icMixed : lower ? icLower : upper ? icUpper : icNone;
  }
  UnicodeString Quote(const UnicodeString& v) override { return u"\"" + v + u"\""; }
  // Unquoted text passes through unchanged. For "ab" with its quotes the size is 4, so substr(1,
  // 2) leaves the two letters.
  UnicodeString ExtractQuote(const UnicodeString& v) override {
    return IsQuoted(v) ? v.substr(1, v.size() - 2) : v;
  }
};

class AnalyserTest : public ::testing::Test {
 protected:
  // The reference is empty when the statement yields no schema, so tests check it before they
  // dereference it.
  Ref<IZSelectSchema> Schema(const std::u16string& sql) {
    return analyser->DefineSelectSchemaFromQuery(*tokenizer, sql);
  }
  std::vector<std::string> SectionNames(const std::u16string& sql, bool cleanup = true) {
    auto tokens = analyser->TokenizeQuery(*tokenizer, sql, cleanup);
    std::vector<std::string> names;
    for (const auto& s : analyser->SplitSections(*tokens)) names.push_back(Narrow(s->Name()));
    return names;
  }
  // "catalog.schema.table.field AS alias", with "expr" for expressions and
  // " ->table" when linked to a table.
  static std::vector<std::string> Fields(IZSelectSchema& schema) {
    std::vector<std::string> r;
    for (int i = 0; i < schema.GetFieldCount(); ++i) {
      TZFieldRef* f = schema.GetField(i);
      // Empty parts keep their dots, so an unqualified a prints as "...a" and x.id as "..x.id";
      // the dots show which parts were missing.
      std::string s = f->IsField()
                          ? Narrow(f->Catalog() + u"." + f->Schema() + u"." + f->Table() + u"." + f->Field())
                          : "expr";
      if (!f->Alias().empty()) s += " AS " + Narrow(f->Alias());
      // FullName leaves out empty leading parts, unlike the dotted text above, so the table s.x
      // prints as "->s.x" and not as "->.s.x".
      if (f->TableRef()) s += " ->" + Narrow(f->TableRef()->FullName());
      r.push_back(s);
    }
    return r;
  }
  static std::vector<std::string> Tables(IZSelectSchema& schema) {
    std::vector<std::string> r;
    for (int i = 0; i < schema.GetTableCount(); ++i) {
      TZTableRef* t = schema.GetTable(i);
      std::string s = Narrow(t->Catalog() + u"." + t->Schema() + u"." + t->Table());
      if (!t->Alias().empty()) s += " " + Narrow(t->Alias());
      r.push_back(s);
    }
    return r;
  }

  // GoogleTest builds a new fixture object for each test, so no tokenizer or analyser state passes
  // from one test to the next.
  Ref<TZGenericSQLTokenizer> tokenizer = MakeRef<TZGenericSQLTokenizer>();
  Ref<TZGenericStatementAnalyser> analyser = MakeRef<TZGenericStatementAnalyser>();
  Ref<TestConvertor> convertor = MakeRef<TestConvertor>();
};

using Names = std::vector<std::string>;

TEST_F(AnalyserTest, SplitsSectionsByKeywords) {
  EXPECT_EQ(SectionNames(u"SELECT a, b FROM t"), (Names{"SELECT", "FROM"}));
  // Names come out in upper case for lower-case input, and a two-word keyword has "*" between its
  // words.
  EXPECT_EQ(SectionNames(u"select a from t where x = 1 group by a having 1 order by a limit 1 offset 2"),
            (Names{"SELECT", "FROM", "WHERE", "GROUP*BY", "HAVING", "ORDER*BY", "LIMIT", "OFFSET"}));
  // The leading blanks stand before any keyword and land in a first section with an empty name.
  EXPECT_EQ(SectionNames(u"  SELECT 1"), (Names{"", "SELECT"}));
  // SELECT and FROM inside the parentheses open no sections; the text before ORDER BY stays
  // together as one unnamed section.
  EXPECT_EQ(SectionNames(u"x = (SELECT a FROM t) ORDER BY 1"), (Names{"", "ORDER*BY"}));
  EXPECT_EQ(SectionNames(u""), Names{});
}

TEST_F(AnalyserTest, MultiWordKeywordSpansWhitespaceAndComments) {
  auto raw = analyser->TokenizeQuery(*tokenizer, u"GROUP /* c */ BY a", false);
  auto sections = analyser->SplitSections(*raw);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(Narrow(sections[0]->Name()), "GROUP*BY");
  EXPECT_EQ(sections[0]->Tokens().Count(), 7);  // 5 keyword tokens, " ", "a"
  auto clean = analyser->TokenizeQuery(*tokenizer, u"GROUP /* c */ BY a", true);
  auto cleanSections = analyser->SplitSections(*clean);
  // Cleanup drops the comment and leaves one blank between GROUP and BY, so the count falls from 7
  // to 5.
  EXPECT_EQ(cleanSections[0]->Tokens().Count(), 5);  // GROUP, " ", BY, " ", a
  // The sections come from the raw token list, which still has the comment and its spacing, so
  // composing them gives back the input exactly.
  EXPECT_EQ(Narrow(analyser->ComposeSections(sections)), "GROUP /* c */ BY a");
  auto clone = sections[0]->Clone();
  EXPECT_EQ(clone->Tokens().Count(), 7);
  // Index 2 is the comment, after GROUP at 0 and a blank at 1, so the clone must carry token types
  // as well as the count.
  EXPECT_EQ(clone->Tokens().Types(2), ttComment);
}

TEST_F(AnalyserTest, SimpleSelect) {
  auto schema = Schema(u"SELECT a, b FROM t");
  ASSERT_TRUE(schema);
  EXPECT_EQ(Fields(*schema), (Names{"...a", "...b"}));
  EXPECT_EQ(Tables(*schema), (Names{"..t"}));
  schema->LinkReferences(convertor.get());
  EXPECT_EQ(Fields(*schema), (Names{"...a", "...b"}));
  // A name without a qualifier gives linking nothing to match, even with a single table in FROM,
  // so the field stays unlinked.
  EXPECT_FALSE(schema->GetField(0)->Linked());
}

TEST_F(AnalyserTest, JoinsAliasesAndLinking) {
  auto schema = Schema(u"select DISTINCT x.id AS n, y.* FROM s.x x INNER JOIN y ON x.k = y.k ORDER BY 1");
  ASSERT_TRUE(schema);
  // Before linking, the qualifier is kept as written: x is the alias here, and the schema part is
  // still empty.
  EXPECT_EQ(Fields(*schema), (Names{"..x.id AS n", "..y.*"}));
  EXPECT_EQ(Tables(*schema), (Names{".s.x x", "..y"}));
  schema->LinkReferences(convertor.get());
  // Linking resolves the alias x to the table s.x and fills in the field's schema; y has no alias
  // and is found by its name.
  EXPECT_EQ(Fields(*schema), (Names{".s.x.id AS n ->s.x", "..y.* ->y"}));
  EXPECT_TRUE(schema->GetField(0)->Linked());
  // Compares pointers: the field refers to the schema's own table entry, not to a copy.
  EXPECT_EQ(schema->GetField(0)->TableRef(), schema->GetTable(0));
}

TEST_F(AnalyserTest, SelectListForms) {
  // An expression without an alias yields no field, while one with an alias is kept as "expr". A
  // subselect in FROM counts as a table named by its alias, and TOP 10 is skipped. The quotes
  // around Q and T stay because these schemas are not linked.
  struct {
    std::u16string sql;
    Names fields;
    Names tables;
  } cases[] = {
      {u"SELECT COUNT(*) FROM t", {}, {"..t"}},
      {u"SELECT COUNT(*) AS c FROM t", {"expr AS c"}, {"..t"}},
      {u"SELECT TOP 10 a, b FROM t", {"...a", "...b"}, {"..t"}},
      {u"SELECT a FROM (SELECT a FROM t) d", {"...a"}, {"..d"}},
      {u"SELECT a + 1 total, b FROM t", {"expr AS total", "...b"}, {"..t"}},
      {u"SELECT c.s.t.f FROM t", {"c.s.t.f"}, {"..t"}},
      {u"SELECT a b FROM t1, t2 AS x", {"...a AS b"}, {"..t1", "..t2 x"}},
      {u"SELECT a FROM t LEFT OUTER JOIN u ON (t.k = u.k) WHERE 1", {"...a"}, {"..t", "..u"}},
      {u"SELECT \"Q\" FROM \"T\"", {"...\"Q\""}, {"..\"T\""}},
  };
  for (const auto& c : cases) {
    auto schema = Schema(c.sql);
    // ASSERT ends the whole test at the first case without a schema, since the lines below
    // dereference it.
    ASSERT_TRUE(schema) << Narrow(c.sql);
    EXPECT_EQ(Fields(*schema), c.fields) << Narrow(c.sql);
    EXPECT_EQ(Tables(*schema), c.tables) << Narrow(c.sql);
  }
}

TEST_F(AnalyserTest, ConditionWordAtTheEndOfFromStopsThere) {
  // The condition is missing in both texts: one ends after ON, the other goes straight on to
  // WHERE. The tables read so far must be kept, and WHERE must not be taken for a table.
  for (const char16_t* sql : {u"SELECT a FROM t JOIN u ON", u"SELECT a FROM t JOIN u ON WHERE x = 1"}) {
    auto schema = Schema(sql);
    ASSERT_TRUE(schema) << Narrow(sql);
    EXPECT_EQ(Tables(*schema), (Names{"..t", "..u"})) << Narrow(sql);
  }
}

TEST_F(AnalyserTest, EveryCutOfAStatementIsReadWithoutError) {
  const std::u16string sql =
      u"select distinct top 5 x.id as n, (select max(k) from z) m, count(*) c, y.* "
      u"from s.x x left outer join (select a from t) y on (x.k = y.k) and x.a = 1, u as w "
      u"inner join v on v.k = w.k where x.id in (1, 2) group /* g */ by n order by 1 for update";
  // The bound is inclusive, so both the empty text and the whole statement are tried, and cuts
  // fall inside words, comments and parentheses.
  for (std::size_t n = 0; n <= sql.size(); ++n) {
    const std::u16string cut = sql.substr(0, n);
    for (bool cleanup : {true, false}) {
      auto tokens = analyser->TokenizeQuery(*tokenizer, cut, cleanup);
      EXPECT_NO_THROW({
        auto sections = analyser->SplitSections(*tokens);
        if (!cleanup) {
          // Checked for raw tokens only, because cleanup removes comments and could not give the
          // cut back.
          EXPECT_EQ(analyser->ComposeSections(sections), cut);
        }
        if (auto schema = analyser->DefineSelectSchemaFromSections(sections))
          schema->LinkReferences(convertor.get());
      }) << Narrow(cut);
    }
  }
}

TEST_F(AnalyserTest, StatementsWithoutSchema) {
  // An empty reference results when SELECT is missing, when FROM is missing, and for empty text.
  EXPECT_FALSE(Schema(u"UPDATE t SET a = 1"));
  EXPECT_FALSE(Schema(u"SELECT 1"));
  EXPECT_FALSE(Schema(u"SELECT a WHERE 1"));
  EXPECT_FALSE(Schema(u""));
}

TEST_F(AnalyserTest, StarExpandsPerTable) {
  auto schema = Schema(u"SELECT * FROM a, b");
  ASSERT_TRUE(schema);
  // Linking works without a convertor too. The bare * is replaced by one field for each table, in
  // table order, each linked to its table.
  schema->LinkReferences(nullptr);
  EXPECT_EQ(Fields(*schema), (Names{"..a.* ->a", "..b.* ->b"}));
}

TEST_F(AnalyserTest, ConvertIdentifiersDropsQuotesOfPlainNames) {
  auto schema = Schema(u"SELECT \"abc\", \"MiXed\" FROM \"t\"");
  ASSERT_TRUE(schema);
  // With a convertor, linking also removes quotes a name can do without: abc and t lose theirs,
  // while MiXed keeps them because its letters mix cases.
  schema->LinkReferences(convertor.get());
  EXPECT_EQ(Fields(*schema), (Names{"...abc", "...\"MiXed\""}));
  EXPECT_EQ(Tables(*schema), (Names{"..t"}));
}

TEST(SelectSchemaTest, TableFullName) {
  EXPECT_EQ(TZTableRef(u"", u"", u"t", u"").FullName(), u"t");
  EXPECT_EQ(TZTableRef(u"", u"s", u"t", u"").FullName(), u"s.t");
  EXPECT_EQ(TZTableRef(u"c", u"s", u"t", u"").FullName(), u"c.s.t");
  // The empty schema keeps its dot when a catalog is present; without it the catalog would read as
  // a schema.
  EXPECT_EQ(TZTableRef(u"c", u"", u"t", u"").FullName(), u"c..t");
}

TEST(SelectSchemaTest, LookupsAndLinkingByIndexAndName) {
  Ref<TZSelectSchema> schema = MakeRef<TZSelectSchema>();
  // Tables 0 and 1 share schema and name and differ in catalog and alias, and table 2 has no
  // schema, so the lookups below reach different fallbacks.
  schema->AddTable(std::make_unique<TZTableRef>(u"", u"s", u"t", u"x"));
  schema->AddTable(std::make_unique<TZTableRef>(u"c", u"s", u"t", u""));
  schema->AddTable(std::make_unique<TZTableRef>(u"", u"", u"u", u""));
  EXPECT_EQ(schema->FindTableByFullName(u"c", u"s", u"t"), schema->GetTable(1));
  // No table has catalog z, so schema and name decide, and the first table that fits is returned.
  EXPECT_EQ(schema->FindTableByFullName(u"z", u"s", u"t"), schema->GetTable(0));
  EXPECT_EQ(schema->FindTableByFullName(u"z", u"q", u"u"), schema->GetTable(2));  // schema-less table
  // Both tables named t have schema s, so unlike the schema-less u they are not found under
  // another schema.
  EXPECT_EQ(schema->FindTableByFullName(u"", u"q", u"t"), nullptr);
  EXPECT_EQ(schema->FindTableByFullName(u"z", u"", u"u"), schema->GetTable(2));
  // Table 0 answers to its alias and table 2, which has none, to its name. The comparison is
  // exact, so "T" does not find t.
  EXPECT_EQ(schema->FindTableByShortName(u"x"), schema->GetTable(0));
  EXPECT_EQ(schema->FindTableByShortName(u"u"), schema->GetTable(2));
  EXPECT_EQ(schema->FindTableByShortName(u"T"), nullptr);

  TestConvertor conv;
  schema->AddField(std::make_unique<TZFieldRef>(true, u"", u"", u"", u"a", u"", nullptr));
  schema->AddField(std::make_unique<TZFieldRef>(true, u"", u"", u"", u"b", u"", nullptr));
  schema->AddField(std::make_unique<TZFieldRef>(true, u"", u"", u"", u"id", u"", schema->GetTable(0)));
  // The field has a table but starts as not linked, so the later lookup of x.id has to find it by
  // name.
  schema->GetField(2)->SetLinked(false);
  EXPECT_EQ(schema->FindFieldByShortName(u"b"), schema->GetField(1));
  EXPECT_EQ(schema->FindFieldByShortName(u""), nullptr);
  // The index counts from 1 while GetField counts from 0, so index 2 means GetField(1).
  EXPECT_EQ(schema->LinkFieldByIndexAndShortName(2, u"b", &conv), schema->GetField(1));
  EXPECT_TRUE(schema->GetField(1)->Linked());
  // Index 5 is past the three fields, and b was linked by the call above, so it is not handed out
  // a second time by name.
  EXPECT_EQ(schema->LinkFieldByIndexAndShortName(5, u"b", &conv), nullptr);
  // Already linked at its position: returned unchanged.
  EXPECT_EQ(schema->LinkFieldByIndexAndShortName(2, u"zz", &conv), schema->GetField(1));
  // By qualified name (table alias + field) and by quoted name.
  EXPECT_EQ(schema->LinkFieldByIndexAndShortName(9, u"x.id", &conv), schema->GetField(2));
  EXPECT_EQ(schema->LinkFieldByIndexAndShortName(9, u"\"a\"", &conv), schema->GetField(0));
  // The first field is linked by now, yet an empty name still gives null and not the field at that
  // index.
  EXPECT_EQ(schema->LinkFieldByIndexAndShortName(1, u"", &conv), nullptr);

  // Inserting at 0 shifts the named fields up by one, and deleting the new field brings a back to
  // position 0.
  schema->InsertField(0, std::make_unique<TZFieldRef>(false, u"", u"", u"", u"", u"e", nullptr));
  EXPECT_EQ(schema->GetFieldCount(), 4);
  schema->DeleteField(schema->GetField(0));
  EXPECT_EQ(schema->GetFieldCount(), 3);
  EXPECT_EQ(schema->GetField(0)->Field(), u"a");
}

}  // namespace
}  // namespace tmx
