/*
 * Fills the word lists that the generic analyser works from with SQLite's keywords; in entries
 * such as "GROUP*BY" a star joins two keywords into one section name.
 */
#include "drivers/sqlite/ZSqLiteAnalyser.h"

namespace tmx {

TZSQLiteStatementAnalyser::TZSQLiteStatementAnalyser() {
  FSectionNames = ArrayToStrings({u"SELECT", u"UPDATE", u"DELETE", u"INSERT", u"FROM", u"WHERE", u"INTO",
                                  u"GROUP*BY", u"HAVING", u"ORDER*BY", u"OFFSET", u"LIMIT"});
  FSelectOptions = ArrayToStrings({u"DISTINCT", u"ALL"});
  FFromJoins =
      ArrayToStrings({u"NATURAL", u"RIGHT", u"LEFT", u"FULL", u"INNER", u"OUTER", u"JOIN", u"CROSS"});
  FFromClauses = ArrayToStrings({u"ON", u"USING"});
}

}  // namespace tmx
