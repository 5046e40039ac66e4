// The remaining functions of filter expressions: EMPTY, MIN, MAX, SUM, IIF,
// CASEF.
#pragma once

#include "src/core/ZFunctions.h"

namespace tmx {

TMX_EXPRESSION_FUNCTION(TZEmptyFunction);
TMX_EXPRESSION_FUNCTION(TZMinFunction);
TMX_EXPRESSION_FUNCTION(TZMaxFunction);
TMX_EXPRESSION_FUNCTION(TZSumFunction);
TMX_EXPRESSION_FUNCTION(TZIIFFunction);
TMX_EXPRESSION_FUNCTION(TZCASEFFunction);

void AddOtherFunctions(IZFunctionsList& List);

}  // namespace tmx
