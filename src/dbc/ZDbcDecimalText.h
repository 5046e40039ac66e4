// Decimal parameter values as plain digits: the exact text of a decimal or
// currency value for servers and client decimal types that read no exponent
// ("100000" where the shortest text is "1e+05").
#pragma once

#include "src/dbc/ZDbcIntfs.h"

namespace tmx {

// Number text with its exponent worked into the digits ("1e+05" becomes
// "100000", "-1.5e-3" "-0.0015"); text without an exponent, or that is no
// number, comes back unchanged.
RawByteString PlainDecimalText(const RawByteString& NumberText);

// The exact text of a numeric parameter value of Type (every digit its value
// has, plain digits); NaN and the infinities are refused.
RawByteString DecimalParamText(IZClientVariantManager* ClientVarManager, TZVariant& Value, TZSQLType Type);

}  // namespace tmx
