/*
 * Fills the generic analyser's word lists with MySQL's own in the constructor.
 */
#include "drivers/mysql/ZMySqlAnalyser.h"

namespace tmx {

TZMySQLStatementAnalyser::TZMySQLStatementAnalyser() {
  // Entries of several words are one string with an asterisk between them, as in GROUP*BY, so a
  // new section name must be written that way too.
  FSectionNames = ArrayToStrings({u"SELECT", u"UPDATE", u"DELETE", u"INSERT", u"FROM", u"WHERE", u"INTO",
                                  u"GROUP*BY", u"HAVING", u"ORDER*BY", u"FOR*UPDATE", u"LIMIT", u"OFFSET",
                                  u"PROCEDURE", u"LOCK*IN*SHARE"});
  FSelectOptions = ArrayToStrings({u"DISTINCT", u"ALL", u"DISTINCTROW", u"STRAIGHT_JOIN", u"SQL_SMALL_RESULT",
                                   u"SQL_BIG_RESULT", u"SQL_BUFFER_RESULT", u"HIGH_PRIORITY"});
  FFromJoins = ArrayToStrings(
      {u"NATURAL", u"RIGHT", u"LEFT", u"INNER", u"OUTER", u"JOIN", u"STRAIGHT_JOIN", u"CROSS"});
  // Index hints after a table name are skipped like a join condition.
  FFromClauses = ArrayToStrings({u"ON", u"USING", u"USE", u"IGNORE"});
}

}  // namespace tmx
