// The SQLite statement analyser: the generic analyser with SQLite's section
// names, select options, joins and from-clause words.
#pragma once

#include "src/core/ZGenericSqlAnalyser.h"

namespace tmx {

class TZSQLiteStatementAnalyser : public TZGenericStatementAnalyser {
 public:
  TZSQLiteStatementAnalyser();
};

}  // namespace tmx
