// The Oracle statement analyser: the generic analyser with Oracle's section
// names (hierarchical queries included), select options, joins and
// from-clause words.
#pragma once

#include "src/core/ZGenericSqlAnalyser.h"

namespace tmx {

class TZOracleStatementAnalyser : public TZGenericStatementAnalyser {
 public:
  TZOracleStatementAnalyser();
};

}  // namespace tmx
