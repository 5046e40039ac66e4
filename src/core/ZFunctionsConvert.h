// The conversion functions of filter expressions: VAL, DTOS, CTOD,
// FORMATDATETIME.
#pragma once

#include "src/core/ZFunctions.h"

namespace tmx {

TMX_EXPRESSION_FUNCTION(TZValFunction);
TMX_EXPRESSION_FUNCTION(TZDtosFunction);
TMX_EXPRESSION_FUNCTION(TZCtodFunction);
TMX_EXPRESSION_FUNCTION(TZFormatDateTimeFunction);

// The text of a decimal number with "." as separator, optional sign,
// fraction and exponent; 0 when the text is not such a number.
Extended ValText(const UnicodeString& Text);

void AddConvertFunctions(IZFunctionsList& List);

}  // namespace tmx
