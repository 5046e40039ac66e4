// The EXECUTE BLOCK text that runs many rows of one statement in a single
// call: one declared parameter per row and parameter, the statement repeated
// once per row, as many rows as the server's limits allow.
#pragma once

#include <string>
#include <vector>

#include "drivers/firebird/ZDbcFirebirdSqlda.h"
#include "drivers/firebird/ZDbcFirebirdUtils.h"

namespace tmx {

// The batch state a statement keeps between blocks: the parameters' type
// tokens and memory per row (computed once), the rows one block may hold
// (0 until computed) and the rows the last block holds.
struct TZExecuteBlockPlan {
  std::vector<std::string> TypeTokens;
  int MemPerRow = 0;
  int MaxRowsPerBatch = 0;
  int RowsInBlock = 0;
};

// The longest block text the server takes in one statement.
inline constexpr std::size_t MaxExecuteBlockLength = 32740;

// The rows one block holds when RemainingRows are asked for, without the
// text; the first call fixes the plan's type tokens and limits.
int GetExecuteBlockRows(const TZSQLDA& Params, const std::vector<bool>& IsParamIndex, int ParamCount,
                        int RemainingRows, const std::vector<std::string>& Tokens,
                        IZInterbasePlainDriver* PlainDriver, TZExecuteBlockPlan& Plan,
                        TZIbSqlStatementType StatementType, int XSQLDAMaxSize);

// Builds the block for up to RemainingRows rows of the statement whose SQL
// pieces are Tokens (IsParamIndex marks the "?" pieces). Plan.RowsInBlock
// tells how many rows it holds. A single row whose block would not fit the
// server's limit raises: a block never grows past what was sized for it.
// Both raise for a statement with RETURNING, which no block can run.
std::string GetExecuteBlockString(const TZSQLDA& Params, const std::vector<bool>& IsParamIndex,
                                  int ParamCount, int RemainingRows, const std::vector<std::string>& Tokens,
                                  IZInterbasePlainDriver* PlainDriver, TZExecuteBlockPlan& Plan,
                                  TZIbSqlStatementType StatementType, int XSQLDAMaxSize);

}  // namespace tmx
