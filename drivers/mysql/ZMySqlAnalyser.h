// The MySQL statement analyser: the generic analyser with MySQL's section
// names, select options, joins and from-clause words.
#pragma once

#include "src/core/ZGenericSqlAnalyser.h"

namespace tmx {

class TZMySQLStatementAnalyser : public TZGenericStatementAnalyser {
 public:
  TZMySQLStatementAnalyser();
};

}  // namespace tmx
