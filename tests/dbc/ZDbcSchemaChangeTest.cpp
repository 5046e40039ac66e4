// Which tables a statement text changes, read with the generic SQL
// tokenizer, and which cached catalog names may stand for a table. The
// expected answers are read off the statements by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/ZEncoding.h"
#include "src/core/ZGenericSqlToken.h"
#include "src/dbc/ZDbcSchemaChange.h"

namespace tmx {
namespace {

std::string U8(const UnicodeString& S) {
  return ZConvertStringToUTF8(S, zCP_UTF8);
}
UnicodeString U16(const std::string& S) {
  return ZConvertUTF8ToString(S, zCP_UTF8);
}

TEST(ZDbcSchemaChangeTest, StatementsNameTheTablesTheyChange) {
  // Any says that the text changes the schema at all, Unknown that some change could not be tied
  // to a table. Both can hold beside a filled Tables, as in the last case, where the procedure is
  // unknown but t is still named.
  struct TCase {
    const char* SQL;
    bool Any;
    bool Unknown;
    std::vector<std::string> Tables;
  };
  // Keywords inside a quoted text, a comment or a longer name do not count. Names lose their
  // quotes and schema, so s.b gives b. RENAME TO adds the new table name, but RENAME COLUMN x TO y
  // must not add y. CREATE INDEX names its table after ON, while DROP INDEX has none and is
  // unknown.
  const TCase Cases[] = {
      {"SELECT * FROM created_at", false, false, {}},
      {"UPDATE t SET v = 'DROP TABLE x'", false, false, {}},
      {"-- drop table x\nINSERT INTO t VALUES (1)", false, false, {}},
      {"DROP TABLE t", true, false, {"t"}},
      {"drop table if exists a, s.b", true, false, {"a", "b"}},
      {"DROP TEMPORARY TABLE t", true, false, {"t"}},
      {"CREATE TABLE \"Mixed Case\" (a INT)", true, false, {"Mixed Case"}},
      {"CREATE GLOBAL TEMPORARY TABLE IF NOT EXISTS t (a INT)", true, false, {"t"}},
      {"create or replace table t as select 1", true, false, {"t"}},
      {"RECREATE TABLE t (a INT NOT NULL PRIMARY KEY)", true, false, {"t"}},
      {"ALTER TABLE s.t DROP CONSTRAINT t_pk", true, false, {"t"}},
      {"ALTER TABLE ONLY t ADD PRIMARY KEY (a, b)", true, false, {"t"}},
      {"ALTER TABLE a RENAME TO b", true, false, {"a", "b"}},
      {"ALTER TABLE a RENAME COLUMN x TO y", true, false, {"a"}},
      {"RENAME TABLE a TO b, c TO d", true, false, {"a", "b", "c", "d"}},
      {"TRUNCATE TABLE t", true, false, {"t"}},
      {"TRUNCATE t", true, false, {"t"}},
      {"CREATE UNIQUE INDEX t_ab ON t (a, b)", true, false, {"t"}},
      {"DROP INDEX t_ab", true, true, {}},
      {"CREATE VIEW v AS SELECT * FROM t", true, true, {}},
      {"ALTER SEQUENCE s RESTART", true, true, {}},
      {"DROP TABLE", true, true, {}},
      {"INSERT INTO t VALUES (1); DROP TABLE t; CREATE TABLE t (a INT, b INT)", true, false, {"t", "t"}},
      {"CREATE TABLE t (a INT); CREATE PROCEDURE p AS BEGIN END", true, true, {"t"}},
  };
  TZGenericSQLTokenizer Tokenizer;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.SQL);
    const TZSchemaChange Change = AnalyseSchemaChange(U16(Case.SQL), &Tokenizer);
    EXPECT_EQ(Change.Any, Case.Any);
    EXPECT_EQ(Change.Unknown, Case.Unknown);
    std::vector<std::string> Tables;
    for (const UnicodeString& T : Change.Tables) Tables.push_back(U8(T));
    // Compares order and repeats as well: a table dropped and created again is listed twice.
    EXPECT_EQ(Tables, Case.Tables);
  }
}

// The cached name is the pattern and the table the plain text: % and _ are wildcards, case and
// enclosing quotes are ignored, and an empty name fits. So "my_tabl_" matches, its last _ taking
// the e, but "my\_tabl" has an escaped, literal _ and nothing left for the e. "myxtable" fails
// because the table's own _ is no wildcard.
TEST(ZDbcSchemaChangeTest, CatalogNamesThatMayStandForATable) {
  struct TCase {
    const char* Name;
    bool Maybe;
  };
  // The table is my_table; the escape character is "\".
  const TCase Cases[] = {
      {"", true},          {"my_table", true},    {"MY_TABLE", true},  {"\"my_table\"", true},
      {"`My_Table`", true}, {"my\\_table", true}, {"my%", true},       {"%", true},
      {"my_tabl_", true},  {"my_tables", false},  {"other", false},    {"\"my_tablex\"", false},
      {"myxtable", false}, {"my\\_tabl", false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(CatalogNameMayBe(U16(Case.Name), u"my_table", u'\\'), Case.Maybe);
  }
}

}  // namespace
}  // namespace tmx
