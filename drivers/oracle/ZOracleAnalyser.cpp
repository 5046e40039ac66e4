/*
 * Fills the keyword lists inherited from the generic analyser with Oracle's vocabulary and adds no
 * parsing logic of its own. An asterisk separates the words of a multi-word section name, as in
 * GROUP*BY.
 */
#include "drivers/oracle/ZOracleAnalyser.h"

namespace tmx {

TZOracleStatementAnalyser::TZOracleStatementAnalyser() {
  FSectionNames = ArrayToStrings({u"SELECT", u"UPDATE", u"DELETE", u"INSERT", u"FROM", u"WHERE", u"INTO",
                                  u"GROUP*BY", u"HAVING", u"ORDER*BY", u"ORDER*SIBLINGS*BY", u"FOR*UPDATE",
                                  u"START*WITH", u"CONNECT*BY"});
  FSelectOptions = ArrayToStrings({u"DISTINCT", u"ALL", u"UNIQUE"});
  FFromJoins =
      ArrayToStrings({u"NATURAL", u"RIGHT", u"LEFT", u"FULL", u"INNER", u"OUTER", u"JOIN", u"CROSS"});
  FFromClauses = ArrayToStrings({u"ON", u"USING"});
}

}  // namespace tmx
